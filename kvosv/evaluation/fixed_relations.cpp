// The relations among fixed geometry and inside rigid sets that the prune
// loop records before its rules run: identities, directions, centres,
// points on curves and touching curves, each a protected d_node in one of the
// loop's set-aside lists.

#include "evaluation/reduction_rules.h"
#include "evaluation/reduction_support.h"
#include "geometry/geometry_object_predicates.h"
#include "interface/zem_codes.h"
#include "model/node_mark.h"
#include "model/system_core.h"

#include <cstdint>
#include <vector>

namespace reduction {

// Hands the caller's list to add_d as the list for the new relation, then raises protected_flag
// with an OR so that the flags add_d has already set stay.
d_node* add_protected_relation(g_node* a, g_node* b, int d_type, node_list& list)
{
    d_node* d = a->add_d(b, d_type, &list, nullptr, 1);
    d->flags |= d_node::protected_flag;
    return d;
}

namespace {

using group = std::vector<g_node*>;

int has_active_entries(const g_node* g) { return g->incidence && g->incidence->active_count > 0; }

// Both geometries as objects; 0 when either has none.
int with_geometries(g_node* p, g_node* q, frustum_geometry*& gp, frustum_geometry*& gq)
{
    // Both pointers are written even when the answer is 0, so a caller may use gp and gq only
    // after a nonzero result.
    gp = p->frustum();
    gq = q->frustum();
    return gp && gq;
}

// IDENTITIES has a branch of its own in compare_group; DIRECTIONS and CENTRES share the test for
// frozen and fixed nodes and part only after it.
enum comparison { IDENTITIES, DIRECTIONS, CENTRES };

// Whether a node of the group is compared at all.
int takes_part(g_node* g, comparison c, int skip_aside, int all_members)
{
    // Either flag admits every node here. The set members come in with all_members at 1, so for
    // them skip_aside changes nothing in this mode.
    if (c == IDENTITIES)
        return skip_aside || all_members || has_active_entries(g) || is_fixed_real(g);
    // all_members is not consulted for directions and centres: a member with neither an active
    // entry nor fixed geometry takes part only when skip_aside is set.
    if (!(has_active_entries(g) || is_fixed_real(g) || skip_aside))
        return 0;
    return c == DIRECTIONS ? g->is_oriented() : g->has_center_point();
}

// Compares every node that takes part with the ones after it: a relation
// made (or a node that needs none) takes the later node out of the rounds.
void compare_group(const group& nodes, comparison c, node_list& relations, int skip_aside, int all_members)
{
    if (nodes.size() < 2)
        return;
    const engine_settings& s = active_settings();
    // The owner of the first node decides for the whole group, also when with_fixed_members has
    // put members of several sets behind the top-level nodes.
    g_node* owner = nodes.front()->owner_node();
    group left;
    for (g_node* g : nodes)
        if (takes_part(g, c, skip_aside, all_members))
            left.push_back(g);
    // Each round compares the first node p with the rest and keeps only the nodes it could not
    // settle. p itself never goes into kept, so the loop ends. For unfrozen top-level lines A, B
    // parallel to A, C perpendicular to A, D at 30 degrees and E parallel to D, round one relates
    // B and C to A and keeps D and E; round two relates E to D. That makes three relations, and B
    // and C are never compared because both already hang on A.
    while (!left.empty()) {
        g_node* p = left.front();
        group kept;
        for (std::size_t i = 1; i < left.size(); ++i) {
            g_node* q = left[i];
            frustum_geometry* gp = nullptr;
            frustum_geometry* gq = nullptr;
            int drop = 0;
            if (c == IDENTITIES) {
                // Two fixed nodes under an owner need no relation, so q leaves the rounds whether
                // or not the geometries agree.
                if (is_fixed_real(p) && is_fixed_real(q) && owner) {
                    drop = 1;
                } else if (p->kind() == ZEM_POINT && q->kind() == ZEM_POINT) {
                    // Two fixed points within the resolution stay two: a
                    // sketch smaller than the resolution still solves.
                } else if (with_geometries(p, q, gp, gq) &&
                           geometries_identical(*gp, *gq, s.res_linear, s.res_angular)) {
                    add_protected_relation(p, q, ZEM_COINCIDENT, relations);
                    // Identical lines get a direction relation beside the coincidence, so such a
                    // pair yields two d_nodes where other kinds yield one.
                    if (p->kind() == ZEM_LINE)
                        add_protected_relation(p, q, ZEM_PARALLEL, relations);
                    drop = 1;
                }
            } else {
                // Under an owner only the node's own fixing counts; without one the effective
                // fixing is asked. A frozen p drops every q, which empties the group in that
                // round.
                const int frozen = owner ? (p->fixing == FIXING_FROZEN || q->fixing == FIXING_FROZEN)
                                         : (p->effective_fixing() == FIXING_FROZEN ||
                                            q->effective_fixing() == FIXING_FROZEN);
                if (frozen || (owner && is_fixed_real(p) && is_fixed_real(q))) {
                    drop = 1;
                } else if (c == DIRECTIONS) {
                    // Lines of one owner that share an identical label are dropped before any
                    // geometry is compared, and no parallel relation is made.
                    if (owner && p->kind() == ZEM_LINE && q->kind() == ZEM_LINE && p->same_identical_label(q)) {
                        drop = 1;
                    } else if (with_geometries(p, q, gp, gq)) {
                        if (are_parallel(*gp, *gq, s.res_linear, s.res_angular)) {
                            add_protected_relation(p, q, ZEM_PARALLEL, relations);
                            drop = 1;
                        } else if (are_perpendicular(*gp, *gq, s.res_linear, s.res_angular)) {
                            add_protected_relation(p, q, ZEM_PERPENDICULAR, relations);
                            drop = 1;
                        }
                    }
                } else if (with_geometries(p, q, gp, gq)) {
                    // Identical geometry must be tested before the position, since it would pass
                    // that test too and gain a concentric relation. Recording identical pairs is
                    // the job of the IDENTITIES comparison.
                    if (geometries_identical(*gp, *gq, s.res_linear, s.res_angular)) {
                        drop = 1;
                    } else if (positions_coincide(*gp, *gq, s.res_linear, s.res_angular)) {
                        add_protected_relation(p, q, ZEM_CONCENTRIC, relations);
                        drop = 1;
                    }
                }
            }
            if (!drop)
                kept.push_back(q);
        }
        left.swap(kept);
    }
}

struct classes {
    group fixed;     // fixed real geometry, not sets, no drag state
    group dragged;   // the same in drag state 1
    group sets;      // sets without drag state
};

// Sets are sorted out first, so a fixed set lands in sets and not in fixed. Sets in any drag
// state, fixed geometry in a drag state other than 0 or 1, and real geometry that is not fixed
// land in no class.
classes split(const g_node_list& list)
{
    classes out;
    for (g_node* g : nodes_of(list)) {
        if (is_set(g)) {
            if (g->drag_state() == 0)
                out.sets.push_back(g);
        } else if (is_fixed_real(g)) {
            if (g->drag_state() == 0)
                out.fixed.push_back(g);
            else if (g->drag_state() == 1)
                out.dragged.push_back(g);
        }
    }
    return out;
}

// The fixed class with the fixed members of the sets (every member of a
// fixed set) after the top-level nodes.
group with_fixed_members(const classes& c)
{
    // A fixed set of three members adds all three; a set that is not fixed but has one fixed
    // member adds just that one.
    group f = c.fixed;
    for (g_node* set : c.sets)
        for (g_node* m : members_of(set))
            if (is_fixed_real(set) || is_fixed_real(m))
                f.push_back(m);
    return f;
}

// Of each group of nodes joined by rigid constraints only the first.
group first_of_rigid_groups(const group& nodes)
{
    group out;
    node_mark mark;
    // Without a mark the full group goes back: the result stays usable, only with more nodes to
    // compare.
    if (!mark.held())
        return nodes;
    for (g_node* g : nodes) {
        if (g->marks & mark.bit())
            continue;
        out.push_back(g);
        g->set_mark_through_rigid(mark.bit());
    }
    // Clearing runs from every node along the same rigid links that set the mark, so nodes reached
    // outside the group lose it too, before the mark is released.
    for (g_node* g : nodes)
        g->clear_mark_through_rigid(mark.bit());
    mark.release();
    return out;
}

void set_mark_on(g_node* g, std::uint32_t bit) { g->set_mark_through_rigid(bit); }

// Points on curves and touching curves among the nodes of one class.
void relate_incidences(const group& nodes, node_list& relations, g_node_list& list)
{
    if (nodes.size() < 2)
        return;
    const engine_settings& s = active_settings();
    node_mark m1;
    node_mark m2;
    if (!m1.held() || !m2.held()) {
        m1.release();
        m2.release();
        return;
    }
    const std::uint32_t b1 = m1.bit();
    const std::uint32_t b2 = m2.bit();
    for (g_node* q : nodes) {
        // b1 stands on points already handled and on what is rigidly joined to them, so one point
        // speaks for its rigid group.
        if (q->kind() != ZEM_POINT || (q->marks & b1))
            continue;
        set_mark_on(q, b1);
        for (g_node* r : nodes) {
            if (r->marks & b2)
                continue;
            // A pair is skipped only when both ends are flagged; one end that is not is enough to
            // test it.
            if (q->all_active_edges_flagged() && r->all_active_edges_flagged())
                continue;
            frustum_geometry* gq = nullptr;
            frustum_geometry* gr = nullptr;
            if (is_plane_curve(r) && with_geometries(q, r, gq, gr) &&
                geometry_on_geometry(*gq, *gr, nullptr, s.res_linear, s.res_angular)) {
                add_protected_relation(q, r, ZEM_COINCIDENT, relations);
                // Marking the curve's rigid group keeps this point from getting further relations
                // to the same group. The mark is cleared after each point, so the next one starts
                // afresh.
                set_mark_on(r, b2);
            }
        }
        list.clear_mark_recursive(b2);
    }
    // The curve pass below reuses b1. A curve rigidly joined to a handled point still carries it
    // here and would be passed over without this clearing.
    list.clear_mark_recursive(b1);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        g_node* r = nodes[i];
        if (!is_plane_curve(r) || (r->marks & b1))
            continue;
        set_mark_on(r, b1);
        for (std::size_t j = i + 1; j < nodes.size(); ++j) {
            g_node* t = nodes[j];
            if (r->same_identical_label(t) || (t->marks & b2))
                continue;
            if (r->all_active_edges_flagged() && t->all_active_edges_flagged())
                continue;
            // Two lines are left out as they have no tangency to record; a line with a circle goes
            // on to the touch test.
            if (!is_plane_curve(t) || (r->kind() == ZEM_LINE && t->kind() == ZEM_LINE))
                continue;
            frustum_geometry* gr = nullptr;
            frustum_geometry* gt = nullptr;
            if (with_geometries(r, t, gr, gt) && geometries_touch(*gr, *gt, s.res_linear)) {
                add_protected_relation(r, t, ZEM_TANGENT, relations);
                set_mark_on(t, b2);
            }
        }
        list.clear_mark_recursive(b2);
    }
    list.clear_mark_recursive(b1);
    m2.release();
    m1.release();
}

// Inside one set: points on curves and touching curves between the members
// that carry constraints of the host, and from those to the others.
void relate_set_members(g_node* set, node_list& relations)
{
    const engine_settings& s = active_settings();
    group x;
    group y;
    for (g_node* m : members_of(set)) {
        if (m->all_active_edges_flagged() || (m->kind() < 7 && m->fixing == FIXING_FROZEN))
            x.push_back(m);
        else
            y.push_back(m);
    }
    std::vector<std::pair<g_node*, g_node*>> pairs;
    // Pairs within x are never formed. With two members in x and three in y this gives 3 * 2 = 6
    // pairs here and 3 more within y, nine of the ten possible.
    for (g_node* a : y)
        for (g_node* b : x)
            pairs.emplace_back(a, b);
    for (std::size_t i = 0; i < y.size(); ++i)
        for (std::size_t j = i + 1; j < y.size(); ++j)
            pairs.emplace_back(y[i], y[j]);
    for (auto& p : pairs) {
        // With no point in the pair, point is null and the test below stops there. With two
        // points, curve is the second one and its kind rules the pair out.
        g_node* point = p.first->kind() == ZEM_POINT ? p.first : p.second->kind() == ZEM_POINT ? p.second : nullptr;
        g_node* curve = point == p.first ? p.second : p.first;
        frustum_geometry* gp = nullptr;
        frustum_geometry* gc = nullptr;
        if (point && curve->kind() != ZEM_POINT && is_plane_curve(curve) && with_geometries(point, curve, gp, gc) &&
            geometry_on_geometry(*gp, *gc, nullptr, s.res_linear, s.res_angular))
            add_protected_relation(p.first, p.second, ZEM_COINCIDENT, relations);
    }
    for (auto& p : pairs) {
        if (!is_plane_curve(p.first) || !is_plane_curve(p.second))
            continue;
        if (p.first->kind() == ZEM_LINE && p.second->kind() == ZEM_LINE)
            continue;
        frustum_geometry* ga = nullptr;
        frustum_geometry* gb = nullptr;
        if (with_geometries(p.first, p.second, ga, gb) && geometries_touch(*ga, *gb, s.res_linear))
            add_protected_relation(p.first, p.second, ZEM_TANGENT, relations);
    }
}

}  // namespace

void add_fixed_identities(system_core&, g_node_list& list, node_list& relations, int member_flag)
{
    // Old relations go before the test for an empty list, so an empty list still leaves none
    // behind.
    delete_constraints(relations);
    if (list.empty())
        return;
    const classes c = split(list);
    compare_group(with_fixed_members(c), IDENTITIES, relations, 0, 0);
    compare_group(c.dragged, IDENTITIES, relations, 0, 0);
    // Members of fixed sets have already been compared through with_fixed_members.
    for (g_node* set : c.sets)
        if (!is_fixed_real(set))
            compare_group(members_of(set), IDENTITIES, relations, member_flag, 1);
}

// Adds to relations without clearing it, unlike the other two entry points. If the list is shared
// with add_fixed_identities, that one has to run first, or it deletes what is made here.
void add_fixed_directions(system_core&, g_node_list& list, node_list& relations, int member_flag)
{
    if (list.empty())
        return;
    const classes c = split(list);
    // One node per rigid group is enough, as the others keep their direction and centre relative
    // to it.
    const group f = first_of_rigid_groups(with_fixed_members(c));
    for (const group* g : {&f, &c.dragged}) {
        compare_group(*g, DIRECTIONS, relations, 0, 0);
        compare_group(*g, CENTRES, relations, 0, 0);
    }
    for (g_node* set : c.sets) {
        if (is_fixed_real(set))
            continue;
        const group members = members_of(set);
        compare_group(members, DIRECTIONS, relations, member_flag, 0);
        compare_group(members, CENTRES, relations, member_flag, 0);
    }
}

void add_fixed_incidences(system_core& core, g_node_list& list, node_list& relations)
{
    delete_constraints(relations);
    if (list.empty())
        return;
    const classes c = split(list);
    // Every relation made here has a line, circle or ellipse at one end.
    if (core.prune_meets(ZEM_LINE) || core.prune_meets(ZEM_CIRCLE) || core.prune_meets(ZEM_ELLIPSE) ||
        core.prune_meets(geometry_type_circle_variant)) {
        relate_incidences(c.fixed, relations, list);
        relate_incidences(c.dragged, relations, list);
    }
    // Walks the list itself and not c.sets, so sets in a drag state and fixed sets are handled
    // too, whatever prune_meets answered.
    for (g_node* g : nodes_of(list))
        if (is_set(g))
            relate_set_members(g, relations);
}

}  // namespace reduction
