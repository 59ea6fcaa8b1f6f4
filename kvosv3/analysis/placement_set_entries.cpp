// Placement set entries from the constraints of a node.

#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/g_node.h"
#include "placement/placement_set.h"

// Returns 0 both when the set is full and when a value cannot be read; only the second sets
// unreadable, and the pushed entry then stays in the set. Without full, the value and side are not
// read.
int placement_set::add_d_node(g_node* placed, g_node* other_node, d_node* d, incidence_entry3* entry, int full,
                              g_node* extra_node)
{
    (void)placed;
    if (count >= capacity)
        return 0;
    const int end = entry != d->first_end ? 1 : 0;
    if (!push(&other_node->geometry, d->kind(), 0.0, 0, nullptr, end, vector3(), d->is_drag()))
        return 0;
    // The side arrays are indexed through slot_, so the new entry is count - 1 mapped to its slot.
    const int k = count - 1;
    extra_[slot_[k]] = extra_node;
    if (!full)
        return 1;
    side_[slot_[k]] = d->side_of(other_node);
    const int t = d->kind();
    if (t == ZEM3_DISTANCE && placed->has_kind(axis_line_kinds3) && other_node->has_kind(axis_line_kinds3)) {
        unit_vector3 along;
        if (g_node::measure_pair(placed, other_node, along, 1)) {
            direction_[slot_[k]].assign_keep_flag(along);
            direction_ref_[slot_[k]] = &direction_[slot_[k]];
        }
    }
    if (t == concentric_pair_type3) {
        vector3 help;
        if (!d->help_vector(help)) {
            unreadable = 1;
            return 0;
        }
        // The help vector changes sign for the second end: (1, 0, 2) is stored as (-1, 0, -2).
        offset_[slot_[k]] = end ? -1.0 * help : help;
        return 1;
    }
    double v = 0.0;
    if (!d->value_with_help(v)) {
        unreadable = 1;
        return 0;
    }
    value_[slot_[k]] = v;
    return 1;
}
