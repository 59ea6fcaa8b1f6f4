#include "numeric/subsystem/numeric_subsystem_interim.h"

#include "model/d_node.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/pointer_stack.h"
#include "model/traversal_filter.h"
#include "model/v_node.h"
#include "numeric/subsystem/numeric_subsystem.h"


namespace {

int expanded_without_collecting(const g_node* g) { return g->status == 7 || g->status == 0; }

class interim_part_filter : public traversal_filter {
public:
    interim_part_filter(int expand_, pointer_stack& members_, pointer_stack& constraints_, pointer_stack& boundary_,
                        pointer_stack& rings_)
        : expand(expand_), members(members_), constraints(constraints_), boundary(boundary_), rings(rings_)
    {
    }

    int visit(g_node* g) override
    {
        if (expanded_without_collecting(g))
            return 1;
        if (g->fixing != FIXING_FREE || g->is_fixed_geometry()) {
            boundary.push(g);
            return 0;
        }
        if (g->is_variable_node()) {
            constraint_node* bound = static_cast<v_node*>(g)->bound_constraint();
            if (bound && bound->value_determined()) {
                boundary.push(g);
                return 1;
            }
        }
        if (g->owner_node())
            return 1;
        members.push(g);
        for_each_active_entry(g->second_incidence.get(), [&](incidence_entry* e) { constraints.push(e->constraint); });
        return 1;
    }

    int follow_entry(incidence_entry* e) override
    {
        if (e->hidden || !e->partner || e->partner->hidden)
            return 0;
        g_node* here = e->node();
        if (here && expanded_without_collecting(here))
            return 1;
        constraint_node* c = e->constraint;
        d_node* d = c->as_d_node();
        if (d && d->is_protected())
            return 0;
        g_node* other = e->partner->node();
        if (other && other->fixing == FIXING_FREE && !other->is_fixed_geometry() && (other->marks & mark.bit()) &&
            c->first_entry != e)
            return 1;
        if (d && d->is_ring_member() && d->ring_next() && !d->ring_next()->is_bridged_ring_member())
            rings.push(d);
        else
            constraints.push(c);
        return 1;
    }

    int visit_constraint(e_node* e) override
    {
        constraints.push(e);
        return 1;
    }
    int follow_variable(incidence_entry* e) override { return !e->hidden; }
    int follow_variable_use(incidence_entry* e) override { return !e->hidden; }
    int follow_owner(g_node*) override { return 1; }
    int follow_linked(g_node*) override { return expand; }
    int follow_member(g_node*) override { return expand; }
    int follow_second_edge(constraint_node*) override { return expand; }
    g_node* continue_from_edge(incidence_entry* e) override
    {
        d_node* d = expand && e->constraint ? e->constraint->as_d_node() : nullptr;
        d_node* next = d ? d->ring_next() : nullptr;
        if (!next)
            return nullptr;
        return e == d->first_entry ? next->first_g_node() : next->second_g_node();
    }
    int visit_group(incidence_entry* e) override
    {
        members.push(e->node());
        return 1;
    }
    int follow_group_member(incidence_entry*) override { return 1; }

    int expand;
    pointer_stack& members;
    pointer_stack& constraints;
    pointer_stack& boundary;
    pointer_stack& rings;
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

int interim_is_drag_edge(d_node*) { return 0; }

void interim_share_variables(numeric_subsystem&) {}

int interim_symmetry_intersection_active(d_node*) { return 0; }
