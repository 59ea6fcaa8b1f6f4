#include "numeric/subsystem/numeric_subsystem_interim.h"

#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/pointer_stack.h"
#include "model/traversal_filter.h"
#include "numeric/subsystem/numeric_subsystem.h"

#include <unordered_set>

namespace {

int inside_composites(d_node* d)
{
    g_node* a = d->first_g_node();
    g_node* b = d->second_g_node();
    return a && b && a->owner_node() && b->owner_node();
}

class interim_part_filter : public traversal_filter {
public:
    interim_part_filter(int expand_, pointer_stack& members_, pointer_stack& constraints_, pointer_stack& boundary_,
                        pointer_stack& rings_)
        : expand(expand_), members(members_), constraints(constraints_), boundary(boundary_), rings(rings_)
    {
    }

    int visit(g_node* g) override
    {
        if (g->is_not_geometry() || g->fixing != FIXING_FREE || g->owner_node()) {
            boundary.push(g);
            return 0;
        }
        members.push(g);
        return 1;
    }

    int follow_entry(incidence_entry* e) override
    {
        constraint_node* c = e->constraint;
        if (seen.insert(c).second) {
            d_node* d = c->as_d_node();
            if (d && d->d_type == ZEM_EQUAL_DISTANCE && d->is_ring_member() && d->ring_next() &&
                !inside_composites(d->ring_next()))
                rings.push(d);
            else
                constraints.push(c);
        }
        return 1;
    }

    // Whether the walk goes on through placed geometry; not yet told apart.
    int expand;
    pointer_stack& members;
    pointer_stack& constraints;
    pointer_stack& boundary;
    pointer_stack& rings;
    std::unordered_set<constraint_node*> seen;
};

}  // namespace

void interim_collect_part(g_node* seed, int expand, pointer_stack& members, pointer_stack& constraints,
                          pointer_stack& boundary, pointer_stack& rings)
{
    if (!seed)
        return;
    interim_part_filter filter(expand, members, constraints, boundary, rings);
    seed->traverse(&filter, nullptr, 0);
    seed->end_traversal(&filter);
}

int interim_collect_dof_chain(g_node*, node_collection&, int) { return 0; }

int interim_members_all_in(g_node*, const numeric_subsystem&) { return 1; }

int interim_circle_end_test(incidence_entry*) { return 0; }

int interim_is_drag_edge(d_node*) { return 0; }
