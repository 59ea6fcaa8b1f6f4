// Carrying the free region around each moved geometry along with the motion
// of its reference nodes: the records made before solving, their settling
// after it, and the moved-geometry numbering.

#include "constructive/resolve/motion_reference.h"
#include "interface/solv_flags.h"
#include "interface/zem_codes.h"
#include "model/abort_poll.h"
#include "model/d_node.h"
#include "model/incidence.h"
#include "model/g_node.h"
#include "model/node_mark.h"
#include "model/system_core.h"
#include "model/traversal_filters.h"

#include <initializer_list>

namespace {

// One region of one pass: the node that started it and the references whose
// motion it follows.
class moved_geometry_record : public node_link {
public:
    // The list link is made first, then the reference is copied, because the one passed in belongs
    // to a filter that dies at the end of its loop turn while the record lives on until settling.
    moved_geometry_record(node_list* list, g_node* start, const motion_reference& r, int pass)
        : node_link(list, nullptr), node(start), pass_flag(pass)
    {
        reference.copy(r);
    }
    // Fits the references' rigid motion and moves the free region by it.
    void settle()
    {
        // The fit gives one rigid transform for the whole region. An identity means the references
        // did not move, so the traversal is skipped.
        transform2 t;
        reference.apply(t, pass_flag);
        if (t.is_rigid_identity() || !node)
            return;
        transform_solved_filter move(t, pass_flag);
        node->traverse(&move, nullptr, 0);
        node->end_traversal(&move);
    }

    g_node* node;
    motion_reference reference;
    int pass_flag;
};

int is_free(g_node* g) { return g->fixing == FIXING_FREE && !g->is_fixed(); }

// 0 when no mark bit is free.
int mark_moved_geometry(int count, g_node** nodes, const transform2* transforms, node_list& list, int pass)
{
    // The mark bit shows which nodes an earlier region of this pass already took, so two moved
    // nodes in one region give one record.
    node_mark m;
    if (!m.held())
        return 0;
    int regions = 0;
    for (int k = 0; k < count; ++k) {
        g_node* q = nodes[k];
        if (!q || (q->marks & m.bit()) || !is_free(q))
            continue;
        // A node with an owner starts a region only if the owner is free and not yet taken.
        if (g_node* owner = q->owner_node())
            if ((owner->marks & m.bit()) || !is_free(owner))
                continue;
        // Regions count from 1, which leaves ordinal 0 to mean no region.
        const int region = ++regions;
        moved_region_filter filter(m, pass, region);
        q->traverse(&filter, nullptr, 0);
        motion_reference& reference = *filter.reference;
        // Gathers the moved nodes of this region until the reference is complete. With A, B, C
        // moved and A's traversal reaching C, region 1 takes A and C, B starts region 2, and C is
        // then skipped as marked.
        for (int j = k; j < count && !reference.is_complete(); ++j) {
            if (!nodes[j] || nodes[j]->ordinal != region)
                continue;
            if (transforms)
                reference.take_transforms(count, nodes, transforms);
            reference.add(nodes[j], transforms ? &transforms[j] : nullptr);
        }
        auto* record = new moved_geometry_record(&list, q, reference, pass);
        // Keeps the records in the order they were made, the order in which settling runs them.
        record->move_to_back();
    }
    node_mark m2;
    for (int k = 0; k < count; ++k) {
        g_node* q = nodes[k];
        if (!q)
            continue;
        if (q->marks & m.bit())
            q->clear_mark_region(m.bit());
        // Ordinals are cleared under a second mark, since the first is already being taken off the
        // same nodes.
        if (q->ordinal && m2.held()) {
            clear_move_mark_filter clear(m2);
            q->traverse(&clear, nullptr, 0);
            q->clear_mark_region(m2.bit());
        }
    }
    m2.release();
    m.release();
    return 1;
}

template <class F>
void for_each_top_node(system_core& core, F f)
{
    for (g_node_list* list : {&core.work_lists[0], &core.work_lists[1], &core.geometry_list})
        list->for_each([&](node_link* n) { f(static_cast<g_node*>(n)); });
}

void set_index_recursive(g_node* g, int index)
{
    g->moved_index = index;
    for (int i = 0; g->members && g->members[i]; ++i)
        set_index_recursive(g->members[i], index);
}

}  // namespace

int system_core::mark_moved_geometries(int count, g_node** moved)
{
    if (abort_poll(0))
        return 0;
    // Nothing is recorded here, but the old numbers are still reset to -1.
    if (solve_mode == ZEM_MINIMUM_MOVE_SOLVE || count <= 0 || !moved) {
        number_moved_geometries(0, nullptr);
        return 1;
    }
    if (!mark_moved_geometry(count, moved, drag_transforms, moved_geometry_list, 1))
        return 0;
    if (abort_poll(0))
        return 0;
    if (!mark_moved_geometry(count, moved, drag_transforms, moved_geometry_list, 0))
        return 0;
    // Numbering comes last, so an early return leaves the previous numbers in place.
    number_moved_geometries(count, moved);
    return 1;
}

int system_core::settle_moved_geometries(int count, g_node** moved, int keep)
{
    // With keep set, the existing records are settled whatever nodes are passed in.
    if (!keep && !same_moved_geometries(count, moved)) {
        while (node_link* n = moved_geometry_list.first())
            n->remove_and_delete();
        mark_moved_geometries(count, moved);
    }
    // Settled moved geometry no longer stands where the last checks found it.
    if (!moved_geometry_list.empty()) {
        checks_take = 0;
        finishes_incremental_pass = 0;
    }
    moved_geometry_list.for_each([](node_link* n) { static_cast<moved_geometry_record*>(n)->settle(); });
    return 1;
}

void system_core::number_moved_geometries(int count, g_node** moved)
{
    // The reset reaches set members too. A node listed twice keeps its later index: at places 0
    // and 2 it holds 2.
    for_each_top_node(*this, [](g_node* g) { set_index_recursive(g, -1); });
    for (int i = 0; i < count && moved; ++i)
        if (moved[i])
            moved[i]->moved_index = i;
}

int system_core::same_moved_geometries(int count, g_node** moved)
{
    for (int i = 0; i < count; ++i)
        if (!moved || !moved[i] || moved[i]->moved_index != i)
            return 0;
    // Matching the first count places is not enough. If three nodes were numbered and two are now
    // passed, the old third still holds 2, which is not below count.
    int same = 1;
    for_each_top_node(*this, [&](g_node* g) {
        if (g->moved_index >= count)
            same = 0;
    });
    return same;
}

// Dependence queries and drag records.

g_node* d_node::dependence_target() const { return d_type == ZEM_DEPENDENCE ? first_g_node() : nullptr; }

g_node* d_node::dependence_source() const { return d_type == ZEM_DEPENDENCE ? second_g_node() : nullptr; }

int g_node::is_dependent()
{
    // Only the target end counts; being the source of a dependence does not make a node dependent.
    int dependent = 0;
    for_each_entry(incidence.get(), [&](incidence_entry* e) {
        if (d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr)
            if (d->dependence_target() == this)
                dependent = 1;
    });
    return dependent;
}

int g_node::ensure_drag_data(int)
{
    // An existing record is kept, as making a new one would destroy it and its contents.
    if (!drag_data)
        make_drag_data();
    return 1;
}

void g_node::make_drag_data() { drag_data = std::make_unique<drag_record>(); }
