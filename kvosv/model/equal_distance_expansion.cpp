// The equal-distance expansion: every ZEM_EQUAL_DISTANCE becomes two member
// distances of one distance group, whose common distance is one freedom;
// equal distances that share a pair share the group.

#include "interface/zem_codes.h"
#include "model/d_node_kinds.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/system_core.h"
#include "model/v_node.h"

#include <vector>

namespace {

// The group of the pair (a, b): the first of a's active constraints that is
// a group member and ends at b.
distance_group_node* group_of_pair(g_node* a, g_node* b)
{
    distance_group_node* found = nullptr;
    for_each_active_entry(a->incidence.get(), [&](incidence_entry* e) {
        d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
        if (!found && d && d->group_entry() && e->other_node() == b)
            found = d->distance_group_link();
    });
    return found;
}

void make_member(g_node* p, g_node* q, distance_group_node* group, node_list* list)
{
    auto* m = new distance_member_d_node(p, q, group, list);
    m->reset();
    m->add_implied_parallel(list, 1);
}

}  // namespace

int system_core::visit_equal_distance_d_nodes()
{
    std::vector<equal_distance_d_node*> found;
    d_node_list.for_each([&](node_link* n) {
        d_node* d = static_cast<constraint_node*>(n)->as_d_node();
        if (d && d->d_type == ZEM_EQUAL_DISTANCE && d->first_entry && !d->first_entry->hidden)
            found.push_back(static_cast<equal_distance_d_node*>(d));
    });
    int counter = 1;
    for (equal_distance_d_node* q : found) {
        g_node* a = q->first_g_node();
        g_node* b = q->second_g_node();
        g_node* c = q->third;
        g_node* d = q->fourth;
        if (!a || !b || !c || !d)
            continue;
        q->group = nullptr;
        distance_group_node* r = group_of_pair(a, b);
        distance_group_node* s = group_of_pair(c, d);
        if (!r && !s) {
            auto* group = new distance_group_node(&geometry_list, counter++);
            group->reset_for_evaluation();
            make_member(a, b, group, &internal_d_node_list);
            make_member(c, d, group, &internal_d_node_list);
            q->group = group;
        } else if (r && !s) {
            make_member(c, d, r, &internal_d_node_list);
            q->group = r;
        } else if (s && !r) {
            make_member(a, b, s, &internal_d_node_list);
            q->group = s;
        } else {
            if (r != s)
                r->absorb(s);
            q->group = r;
        }
        q->hide_ends();
        q->status = 11;
    }
    return found.empty() ? 0 : 1;
}
