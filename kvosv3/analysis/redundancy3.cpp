// Constraints the solving may leave out: those between determined geometry
// that already hold, angles already met inside a set, and point-on-surface
// joins that other joins to one axis imply.

#include "analysis/redundancy3.h"

#include "analysis/analysis_services3.h"
#include "analysis/evaluation_pass3.h"
#include "analysis/propagation3.h"
#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/incidence_entry3.h"
#include "model/node_base3.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"
#include "placement/kit_tolerances3.h"

#include <cmath>
#include <vector>

namespace {

constexpr std::int32_t surface_kinds = 0x38;
constexpr std::int32_t axis_carrying_kinds = 0x16;

bool is_kind(const g_node* g, int kind) { return g->kind() == kind; }

bool cylinder_or_sphere(const g_node* g) { return is_kind(g, ZEM3_CYLINDER) || is_kind(g, ZEM3_SPHERE); }

}  // namespace

// Callers suspend or set aside constraints, and one adds new ones to the list, while they loop.
// They therefore work on this copy, not on the linked list. The copy is not refreshed, so a loop
// that can meet changed constraints has to test their state again itself.
std::vector<d_node*> live_constraints(node_list3* constraints)
{
    std::vector<d_node*> out;
    if (!constraints)
        return out;
    constraints->for_each([&](node_link* l) {
        d_node* d = static_cast<constraint_node3*>(static_cast<node_link3*>(l))->as_d_node();
        if (d && !d->ends_set_aside())
            out.push_back(d);
    });
    return out;
}

// The two sweeps must be given the same mark, since it is the only thing that tells sweep 1 what
// sweep 0 found. Sweep 0 only suspends, so its constraints are still live and are collected again
// by sweep 1.
void set_aside_determined(node_list3& constraints, node_list3& geometries, node_mark3& mark, int sweep)
{
    for (d_node* k : live_constraints(&constraints)) {
        if (sweep == 0) {
            if (k->kind() == ZEM3_ANGLE || !node_determined3(k->first_current()) ||
                !node_determined3(k->second_current()) || k->check_pair(nullptr, nullptr) == 2)
                continue;
            k->set_mark(mark.bit());
            // A constraint suspended earlier keeps its status here but still carries the mark, so
            // sweep 1 sets it aside with the others.
            if (!k->ends_suspended()) {
                k->suspend_ends();
                k->set_status(4);
            }
        } else if (k->has_mark(mark.bit())) {
            k->set_aside_ends();
            k->set_status(4);
            k->clear_mark(mark.bit());
        }
    }
    // Sweep 0 passes over angles, so they are handled here, by comparing class representatives
    // instead of the constraint's own ends.
    if (sweep == 1)
        park_met_angles(constraints, geometries);
}

// The first loop picks one determined geometry per class number, and the second measures each
// angle between the representatives of its ends' classes. The ends themselves need not be
// determined.
void park_met_angles(node_list3& constraints, node_list3& geometries)
{
    std::vector<g_node*> reps;
    geometry_iterator3 it(geometries);
    for (g_node* g = it.first(); g; g = it.next()) {
        const int c = g->geometry.class_number();
        if (c <= 0 || g->has_internal_geometry() || !node_determined3(g))
            continue;
        if (reps.size() <= static_cast<std::size_t>(c))
            reps.resize(c + 1, nullptr);
        // A later member of the class replaces an earlier one. Which one stays does not matter,
        // because the sign corrections below are taken against whichever is stored.
        reps[c] = g;
    }
    auto rep = [&](const g_node* g) {
        const int c = g->geometry.class_number();
        return c > 0 && static_cast<std::size_t>(c) < reps.size() ? reps[c] : nullptr;
    };
    for (d_node* k : live_constraints(&constraints)) {
        if (k->kind() != ZEM3_ANGLE || !k->common_set())
            continue;
        g_node* s = k->first_current();
        g_node* t = k->second_current();
        g_node* p = rep(s);
        g_node* q = rep(t);
        double v = 0.0;
        if (!p || !q || !k->value(v))
            continue;
        const double m = p->geometry.measure(ZEM3_ANGLE, q->geometry);
        // An end can share the representative's class number without sharing its direction class.
        // Each such end turns the sign of the wanted angle, and two of them cancel out.
        if (!s->same_direction_class(*p))
            v = -v;
        if (!t->same_direction_class(*q))
            v = -v;
        // The expression is sin(v - m), which vanishes when the angles differ by a multiple of pi.
        // With v at 30 degrees and m at 210 it is 0 and the angle is parked; with m at 60 it is
        // -0.5 and the angle stays.
        if (std::fabs(std::sin(v) * std::cos(m) - std::cos(v) * std::sin(m)) < res_angular3()) {
            k->set_aside_ends();
            k->set_status(4);
        }
    }
}

// Looks for a third geometry c carrying an axis, joined to the undetermined end u, and then for
// the same relation between c and the other end f. Kinds are read from the constraint's own nodes,
// while joins and positions come from the current ones.
int is_implied_incidence(d_node* k)
{
    if (!k->is_point_like_join())
        return 0;
    g_node* a_current = k->first_current();
    g_node* b_current = k->second_current();
    g_node* a = k->first_own();
    g_node* b = k->second_own();
    const bool shape = (is_kind(a, ZEM3_POINT) && b->has_kind(surface_kinds)) ||
                       (is_kind(b, ZEM3_POINT) && a->has_kind(surface_kinds));
    const bool a_known = node_determined3(a_current) != 0;
    if (!shape || (a_known && node_determined3(b_current)))
        return 0;
    // When neither end is determined, the first one takes the role of u. Two determined ends have
    // already been answered with 0.
    g_node* u_node = a_known ? b_current : a_current;
    g_node* f_node = a_known ? a_current : b_current;
    g_node* u = a_known ? b : a;
    g_node* f = a_known ? a : b;
    std::vector<incidence_entry3*> entries;
    u_node->incidence().for_each([&](node_link* l) { entries.push_back(static_cast<incidence_entry3*>(l)); });
    for (incidence_entry3* g : entries) {
        g_node* c = d_node::far_end(g);
        if (!c->has_kind(axis_carrying_kinds))
            continue;
        const bool circle = is_kind(c, ZEM3_CIRCLE);
        const bool point_like = circle || cylinder_or_sphere(u);
        if (point_like ? !g->constraint->is_point_like_join() : !g->constraint->is_axis_like_join())
            continue;
        const bool back_point_like = circle || cylinder_or_sphere(f);
        // Positions prove nothing unless f and c are both determined and the join to c is active.
        // Otherwise f must have a join of the right sort to c in the graph.
        if (!node_determined3(f_node) || !node_determined3(c) || g->constraint->ends_suspended()) {
            bool found = false;
            f_node->incidence().for_each([&](node_link* l) {
                auto* e = static_cast<incidence_entry3*>(l);
                if (found || d_node::far_end(e) != c)
                    return;
                found = back_point_like ? e->constraint->is_point_like_join() != 0
                                        : e->constraint->is_axis_like_join() != 0;
            });
            if (found)
                return 1;
        } else if (g->state == entry_attached) {
            // Here no join between f and c is needed: it is enough that their present positions
            // coincide, compared in mode 0 for a point-like relation and mode 1 for an axis-like
            // one.
            const int mode = back_point_like ? 0 : 1;
            if (f_node->geometry.coincides_with(mode, c->geometry, mode))
                return 1;
        }
    }
    return 0;
}

void drop_implied_incidences(node_list3& constraints)
{
    for (d_node* k : live_constraints(&constraints))
        if (!k->ends_suspended() && is_implied_incidence(k))
            k->suspend_ends();
}

namespace {

// The walk is run for the entries it leaves on the stack; its own answer is not used.
std::vector<incidence_entry3*> positional_entries(g_node* g)
{
    pointer_stack3 stack;
    find_linking_node(g, &stack, nullptr, nullptr, 1, nullptr);
    std::vector<incidence_entry3*> out;
    for (int i = 0; i < stack.count(); ++i) {
        void* p = nullptr;
        stack.get(&p, i);
        out.push_back(static_cast<incidence_entry3*>(p));
    }
    return out;
}

}  // namespace

int share_axis_partner(g_node* a, g_node* b)
{
    const std::vector<incidence_entry3*> from_b = positional_entries(b);
    for (incidence_entry3* e : positional_entries(a)) {
        if (!e->constraint->is_axis_like_join())
            continue;
        g_node* r = d_node::far_end(e);
        if (r->kind() != ZEM3_POINT && r->kind() != ZEM3_PLANE)
            continue;
        // Labels are compared, not nodes, so two different points already joined into one
        // connection group count as one partner.
        for (incidence_entry3* f : from_b)
            if (f->constraint->is_axis_like_join() && d_node::far_end(f)->same_label(*r))
                return 1;
    }
    return 0;
}

void drop_redundant_intersections(node_list_holder3& constraints)
{
    for (d_node* k : live_constraints(&constraints)) {
        if (k->kind() != ZEM3_INTERSECT || k->ends_suspended())
            continue;
        g_node* a = k->first_current();
        g_node* b = k->second_current();
        if (a->same_rigid_class(*b)) {
            // Within one rigid class the axes are parallel, and parallel axes that intersect are
            // one axis. The intersection is therefore replaced by a merge or a concentric, except
            // for paired or linked classes, which keep it.
            if (a->classes_paired(*b) || a->classes_linked(*b))
                continue;
            k->suspend_ends();
            propagation_context context;
            context.constraints = &constraints;
            merge_or_join_concentric(context, a, b);
        } else if (share_axis_partner(a, b)) {
            k->suspend_ends();
        }
    }
}
