// The equal-distance rules of the prune loop: duplicated member distances.

#include "evaluation/reduction_rules.h"
#include "evaluation/reduction_support.h"
#include "interface/zem_codes.h"
#include "model/system_core.h"

#include <vector>

namespace reduction {

int mark_implied(system_core& core, d_node* d)
{
    if (d->is_protected() && first_end_active(d))
        return 0;
    d->set_status_and_hide(10);
    if (!d->distance_group_link())
        hide_mirror_images(core, d);
    return 1;
}

int reduce_duplicate_members(system_core& core, g_node* n)
{
    std::vector<incidence_entry*> entries = d_entries(n, 1);
    int distances = 0;
    for (incidence_entry* e : entries)
        distances += e->constraint->d_type == ZEM_DISTANCE;
    if (distances < 2)
        return 0;
    int count = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        incidence_entry* e = entries[i];
        d_node* d = e->constraint->as_d_node();
        if (e->hidden || !d->distance_group_link())
            continue;
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            d_node* d2 = entries[j]->constraint->as_d_node();
            if (d2 == d || !d2->distance_group_link() || d2->status == 10)
                continue;
            if (entries[j]->other_node()->same_identical_label(e->other_node()))
                count += mark_implied(core, d2);
        }
    }
    return count;
}

}  // namespace reduction
