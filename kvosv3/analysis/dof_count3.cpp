// The degree-of-freedom count: total freedoms, the set freedoms, the set pass
// and the rigid-body profile with its case rules per kind.

#include "analysis/dof_count3.h"

#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/incidence_entry3.h"
#include "model/node_base3.h"
#include "model/set_g_node3.h"
#include "model/set_structure3.h"

#include <algorithm>
#include <set>

namespace {

// Counts the freedoms of a geometry list and how many of them are rigid-body motion. The count
// sums the freedoms of loose geometries and of sets, then compares two values from the set pass:
// what the held geometries fix, and the state a profile reaches once geometries are fed to it.
// That state climbs from 0 through 3, 4 and 5 to 6 as fed elements fix more of the six rigid-body
// freedoms, and it never falls. The rules per kind decide each step by asking whether two elements
// are related, measured on the geometry or read from the constraint graph. Components must be
// built before feeding, because the graph tests read their edges through a per-thread object that
// is filled only while a rule runs.
enum profile_list { points_list = 0, lines_list, cylinders_list, circles_list, planes_list };

bool application_node(const g_node* g)
{
    // Sets are left out because their freedoms are summed separately; letting them through would
    // count them twice.
    return g && !g->geometry.is_internal() && !g->is_engine_node() && g->kind() != ZEM3_SET;
}

bool is_plane(const g_node* g) { return g->kind() == ZEM3_PLANE; }
bool point_like(const g_node* g) { return g->has_kind(point_like_kinds3); }
bool directed(const g_node* g) { return g->has_kind(directed_kinds3); }

// Held: no remaining freedom of its own or through its set.
bool held(const g_node* g) { return node_without_freedom3(g) != 0; }

// The result is a copy, so callers can walk it while relation tests read the same set. Links
// without a member are dropped; suspended members stay in unless the flag asks otherwise.
std::vector<g_node*> members_of(const set_g_node3* s, bool only_unsuspended)
{
    std::vector<g_node*> out;
    s->members.for_each([&](node_link* l) {
        auto* m = static_cast<set_membership3*>(l);
        if (m->member && (!only_unsuspended || !m->suspended))
            out.push_back(m->member);
    });
    return out;
}

std::vector<g_node*> application_nodes(node_list3& list)
{
    std::vector<g_node*> out;
    geometry_iterator3 it(list);
    for (g_node* g = it.first(); g; g = it.next())
        if (application_node(g))
            out.push_back(g);
    return out;
}


// Sorts geometries into point-like, planes and the others.
void sort_by_kind(const std::vector<g_node*>& nodes, std::vector<g_node*> out[3])
{
    // The slots are 0 for point-like, 1 for the others and 2 for planes. Callers pass them on in
    // that order to fixed_freedoms_code, so the indices must not be swapped.
    for (g_node* g : nodes)
        (point_like(g) ? out[0] : is_plane(g) ? out[2] : out[1]).push_back(g);
}

// ---------------------------------------------------------------------------
// Relation tests between an element and a recorded one.

enum relation { rel_same, rel_on, rel_axis, rel_parallel, rel_perpendicular };

// Measures the relation on the current geometry, without looking at constraints. For a point and a
// line rel_on and rel_axis give the same answer here; they differ only in the graph form. rel_same
// also demands equal kinds, so a line never counts as the same as a circle, even if they coincide.
bool geometric(relation r, const g_node* x, const g_node* e)
{
    switch (r) {
    case rel_same:
        return x->kind() == e->kind() && x->geometry.coincides_with(1, e->geometry, 1);
    case rel_on:
        return x->geometry.coincides_with(1, e->geometry, 1) != 0;
    case rel_axis:
        return !is_plane(x) && !is_plane(e) && x->geometry.coincides_with(1, e->geometry, 1);
    case rel_parallel:
        // Elements without a direction fail the test here, before any direction is compared.
        return directed(x) && directed(e) && x->geometry.directions_parallel(e->geometry);
    case rel_perpendicular:
        return directed(x) && directed(e) && x->geometry.directions_perpendicular(e->geometry);
    }
    return false;
}

// E reached from X over attached axis-like joins, never entering a plane.
bool axis_walk(g_node* x, const g_node* e)
{
    // A node enters seen when it is pushed, so loops of joins end and each node is expanded once.
    // An element reaches itself at once, even if it is a plane.
    std::set<g_node*> seen{x};
    std::vector<g_node*> todo{x};
    while (!todo.empty()) {
        g_node* n = todo.back();
        todo.pop_back();
        if (n == e)
            return true;
        for (incidence_entry3_iterator it(n->incidence()); it.current(); it.next()) {
            if (!it.current()->constraint->is_axis_like_join())
                continue;
            // Entering a plane would link separate axes that merely join the same plane.
            g_node* far = d_node::far_end(it.current());
            if (!is_plane(far) && seen.insert(far).second)
                todo.push_back(far);
        }
    }
    return false;
}

}  // namespace

// The relation tests need the components of the running count: each test
// reads the edges of its first element's identity component.
struct profile_relations {
    // Borrowed from the profile for the length of one rule. When null, edges_reach falls back to
    // the joins of the element itself.
    std::vector<rigid_profile::component>* identity = nullptr;

    // Components are matched by label 0 of their start node, so the edges of all nodes walked into
    // the component count for g. If point A is identical to B, and B is joined to line L, then A
    // sees that join too.
    const std::vector<incidence_entry3*>* edges_of(const g_node* g) const
    {
        if (identity)
            for (const rigid_profile::component& c : *identity)
                if (c.start && c.start->geometry.label(0) == g->geometry.label(0))
                    return &c.edges;
        return nullptr;
    }

    bool edges_reach(const g_node* x, const g_node* e) const
    {
        const std::vector<incidence_entry3*>* es = edges_of(x);
        if (es) {
            // The far end is compared by label, so a join to anything identical with e is enough.
            // A component without a matching edge answers false and does not fall back to the scan
            // below.
            for (incidence_entry3* k : *es)
                if (k->constraint->is_point_like_join() && d_node::far_end(k)->same_label(*e))
                    return true;
            return false;
        }
        // No component recorded: the element's own attached joins.
        for (incidence_entry3_iterator it(const_cast<g_node*>(x)->incidence()); it.current(); it.next())
            if (it.current()->constraint->is_point_like_join() && d_node::far_end(it.current())->same_label(*e))
                return true;
        return false;
    }

    // Reads the relation from labels, classes and joins, so it can hold without any measuring.
    // rel_on is not symmetric: it looks at the edges of x, which is why callers must keep the
    // argument order.
    bool graph(relation r, g_node* x, g_node* e) const
    {
        switch (r) {
        case rel_same:
            return x->same_label(*e) != 0;
        case rel_on:
            return edges_reach(x, e);
        case rel_axis:
            return axis_walk(x, e);
        case rel_parallel:
            return x->same_rigid_class(*e) != 0;
        case rel_perpendicular:
            return x->classes_paired(*e) != 0;
        }
        return false;
    }

    // The form that applies to two elements of which at most one is passive,
    // ordered as the test asks.
    bool acting_form(relation r, g_node* a, g_node* b, bool geometric_form) const
    {
        return geometric_form ? geometric(r, a, b) : graph(r, a, b);
    }

    // Exactly one passive member z (at position z_first: 1 when z stands
    // first in the test): members of z's set act for it.
    bool one_passive(relation r, g_node* z, g_node* w, bool z_first, bool skip_points) const
    {
        set_g_node3* s = z->owning_set();
        if (!s)
            return false;
        // Inside one set the members have fixed places relative to each other, so measuring is
        // valid; towards an element outside the set only the graph can tell.
        const bool in_set = w->owning_set() == s;
        for (g_node* m : members_of(s, false)) {
            if (skip_points && point_like(m))
                continue;
            const bool related = z_first ? acting_form(r, m, w, in_set) : acting_form(r, w, m, in_set);
            // Both links are needed: the member must be related to w, and z must be related to
            // that member by measurement. For instance, a passive line z is parallel to an outside
            // line w if some member m is in w's rigid class and z measures parallel to m.
            if (related && (z_first ? geometric(r, z, m) : geometric(r, m, z)))
                return true;
        }
        return false;
    }

    bool holds(relation r, g_node* x, g_node* e) const
    {
        // The cases run from the strongest evidence down. Two determined elements can be measured
        // directly, two non-passive ones have their own constraints in the graph, and passive ones
        // need members of their sets to speak for them.
        if (node_determined3(x) && node_determined3(e))
            return geometric(r, x, e);
        const bool px = x->is_passive_member() != 0, pe = e->is_passive_member() != 0;
        if (!px && !pe)
            return graph(r, x, e);
        // The axis test skips point-like acting members between axes.
        const bool skip = r == rel_axis && !point_like(x) && !point_like(e);
        if (px != pe)
            return px ? one_passive(r, x, e, true, skip) : one_passive(r, e, x, false, skip);
        if (x->owning_set() == e->owning_set())
            return geometric(r, x, e);
        // These two relations go through a member of one set only, tried from either side. The
        // remaining ones can be chained over two members below: x to m1, m1 to m2, m2 to e.
        if (r == rel_on || r == rel_perpendicular)
            return one_passive(r, x, e, true, false) || one_passive(r, e, x, false, false);
        // Two levels: members m1 of x's set that act for x, then members m2
        // of e's set related to m1 that act for e.
        for (g_node* m1 : members_of(x->owning_set(), false)) {
            if ((skip && point_like(m1)) || !geometric(r, x, m1))
                continue;
            for (g_node* m2 : members_of(e->owning_set(), false)) {
                if (skip && point_like(m2) && point_like(m1))
                    continue;
                if (graph(r, m1, m2) && geometric(r, m2, e))
                    return true;
            }
        }
        return false;
    }

    // With no passive element only recorded joins count, even where holds would measure two
    // determined nodes. With one or two passive elements each pair goes through holds, and three
    // passive ones are refused.
    bool on_both(g_node* x, g_node* e1, g_node* e2) const
    {
        const int passive = x->is_passive_member() + e1->is_passive_member() + e2->is_passive_member();
        if (passive == 3)
            return false;
        if (passive)
            return holds(rel_on, x, e1) && holds(rel_on, x, e2);
        return edges_reach(x, e1) && edges_reach(x, e2);
    }
};

namespace {

// One object per thread, so counts on different threads do not disturb each other. The short tests
// below depend on feed having set its identity pointer.
thread_local profile_relations relations;

bool same(g_node* x, g_node* e) { return relations.holds(rel_same, x, e); }
bool on(g_node* x, g_node* e) { return relations.holds(rel_on, x, e); }
bool axis(g_node* x, g_node* e) { return relations.holds(rel_axis, x, e); }
bool parallel(g_node* x, g_node* e) { return relations.holds(rel_parallel, x, e); }
bool perpendicular(g_node* x, g_node* e) { return relations.holds(rel_perpendicular, x, e); }

// Answers null if there is no list or no start node carries the label. The pointer goes into the
// vector and is good only while that vector is unchanged.
const rigid_profile::component* find_component(const std::vector<rigid_profile::component>* cs, int index,
                                               const g_node* x)
{
    if (!cs)
        return nullptr;
    const std::int32_t key = x->geometry.label(index);
    for (const rigid_profile::component& c : *cs)
        if (c.start && c.start->geometry.label(index) == key)
            return &c;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// rigid_profile

bool rigid_profile::shape(int points, int lines, int cylinders, int circles, int planes) const
{
    // The match is exact: shape(1, 0, 0, 0, 1) means one point, one plane and nothing else. The
    // argument order must follow profile_list, since i indexes the lists directly.
    const int want[5] = {points, lines, cylinders, circles, planes};
    for (int i = 0; i < 5; ++i)
        if (static_cast<int>(lists_[i].size()) != want[i])
            return false;
    return true;
}

// A line is preferred to a cylinder if both are recorded. The result may be null, so the rules use
// it only after a shape that guarantees a line or a cylinder.
g_node* rigid_profile::axis_element() const
{
    if (!lists_[lines_list].empty())
        return lists_[lines_list][0];
    return lists_[cylinders_list].empty() ? nullptr : lists_[cylinders_list][0];
}

// Only the lists change here. The state is handed back so that a rule can record and answer in one
// expression; feed is what stores it in state_.
int rigid_profile::record(g_node* x, int state)
{
    const int list = point_like(x)              ? points_list
                     : x->kind() == ZEM3_LINE   ? lines_list
                     : x->kind() == ZEM3_CYLINDER ? cylinders_list
                     : x->kind() == ZEM3_CIRCLE ? circles_list
                                                : planes_list;
    lists_[list].push_back(x);
    return state;
}

void rigid_profile::remove(g_node* x)
{
    for (std::vector<g_node*>& l : lists_)
        l.erase(std::remove(l.begin(), l.end(), x), l.end());
}

// A first point fixes 3 freedoms and a different second one brings 5, leaving the turn about the
// line through both. For three distinct points the state runs 3, 5, 6, while a repeated point
// leaves it as it was and is not recorded again.
int rigid_profile::point_rule(g_node* x)
{
    g_node* e = axis_element();
    const std::vector<g_node*>& p = lists_[points_list];
    switch (state_) {
    case 0:
        return shape(0, 0, 0, 0, 0) ? record(x, 3) : 6;
    case 3:
        if (shape(1, 0, 0, 0, 0))
            return same(x, p[0]) ? 3 : record(x, 5);
        if (shape(0, 0, 0, 0, 1))
            return record(x, 5);
        return 6;
    case 4:
        if (shape(0, 1, 0, 0, 0))
            return record(x, on(x, e) || axis(x, e) ? 5 : 6);
        // A point can lie on a cylinder's surface and still be off its axis, so on is not accepted
        // here as it is for a line.
        if (shape(0, 0, 1, 0, 0))
            return record(x, axis(x, e) ? 5 : 6);
        return 6;
    case 5:
        if (shape(2, 0, 0, 0, 0))
            return same(x, p[0]) || same(x, p[1]) ? 5 : 6;
        if (shape(1, 1, 0, 0, 0))
            return same(x, p[0]) || on(x, e) || axis(x, e) ? 5 : 6;
        if (shape(1, 0, 1, 0, 0))
            return same(x, p[0]) || axis(x, e) ? 5 : 6;
        if (shape(1, 0, 0, 0, 1))
            return same(x, p[0]) ? 5 : 6;
        if (shape(0, 1, 0, 0, 1) || shape(0, 0, 1, 0, 1)) {
            // A plane's direction is its normal. Only an axis along the normal leaves a turn about
            // that axis, which keeps points on it in place; an axis along the plane leaves a slide
            // that moves every point.
            if (!parallel(e, lists_[planes_list][0]))
                return 6;
            return on(x, e) || axis(x, e) ? 5 : 6;
        }
        if (shape(0, 0, 0, 1, 0))
            return axis(x, lists_[circles_list][0]) ? 5 : 6;
        return 6;
    }
    return 6;
}

// The rows a line and a cylinder share at state 5 (an axis and a plane, two
// axes, two planes); 0 when the shape is none of them.
int rigid_profile::axial_rows(g_node* x)
{
    g_node* e = axis_element();
    const std::vector<g_node*>& n = lists_[planes_list];
    // If the axis lies along the plane, the freedom left is a slide along it, and any parallel
    // line maps onto itself. If the axis follows the normal, the freedom left is a turn, so a
    // parallel line beside it moves and gives 6.
    if (shape(0, 1, 0, 0, 1) || shape(0, 0, 1, 0, 1))
        return same(x, e) || axis(x, e) || (parallel(x, e) && !parallel(x, n[0])) ? 5 : 6;
    if (shape(0, 2, 0, 0, 0) || shape(0, 1, 1, 0, 0) || shape(0, 0, 2, 0, 0))
        return parallel(x, e) ? 5 : 6;
    // Two planes that are not parallel leave a slide along their intersection, which is the
    // direction perpendicular to both normals.
    if (shape(0, 0, 0, 0, 2))
        return perpendicular(x, n[0]) && perpendicular(x, n[1]) ? 5 : 6;
    return 0;
}

// A first line fixes 4 freedoms, leaving the turn about it and the slide along it. Each later
// element is judged by whether it is unmoved by the freedoms that remain; if it takes away
// neither, the state stays at 4.
int rigid_profile::line_rule(g_node* x)
{
    g_node* e = axis_element();
    const std::vector<g_node*>& p = lists_[points_list];
    const std::vector<g_node*>& n = lists_[planes_list];
    switch (state_) {
    case 0:
        return shape(0, 0, 0, 0, 0) ? record(x, 4) : 6;
    case 3:
        if (shape(1, 0, 0, 0, 0))
            return record(x, on(x, p[0]) || axis(x, p[0]) ? 5 : 6);
        // A line along the normal leaves the turn about it, a line along the plane leaves the
        // slide, and a slanted line leaves nothing.
        if (shape(0, 0, 0, 0, 1))
            return record(x, parallel(x, n[0]) || perpendicular(x, n[0]) ? 5 : 6);
        return 6;
    case 4:
        if (shape(0, 1, 0, 0, 0) || shape(0, 0, 1, 0, 0)) {
            if (same(x, e))
                return 4;
            return record(x, parallel(x, e) ? 5 : 6);
        }
        return 6;
    case 5:
        if (shape(2, 0, 0, 0, 0))
            return relations.on_both(x, p[0], p[1]) ? 5 : 6;
        if (shape(1, 1, 0, 0, 0) || shape(1, 0, 1, 0, 0))
            return same(x, e) ? 5 : 6;
        if (shape(1, 0, 0, 0, 1)) {
            // Point and plane leave a turn about the normal through the point, so the line must
            // have that direction and also pass through the point.
            if (!parallel(x, n[0]))
                return 6;
            return on(x, p[0]) || axis(x, p[0]) ? 5 : 6;
        }
        // 0 means that the shape is not one of the shared ones; it cannot be mistaken for an
        // answer, as the shared rows give only 5 or 6.
        if (int r = axial_rows(x); r)
            return r;
        if (shape(0, 0, 0, 1, 0)) {
            g_node* c = lists_[circles_list][0];
            return same(x, c) || axis(x, c) ? 5 : 6;
        }
        return 6;
    }
    return 6;
}

// Follows the line rule, but points are tested with axis alone, because a point on the surface
// does not survive a turn about a point on the axis or fix that axis.
int rigid_profile::cylinder_rule(g_node* x)
{
    g_node* e = axis_element();
    const std::vector<g_node*>& p = lists_[points_list];
    const std::vector<g_node*>& n = lists_[planes_list];
    switch (state_) {
    case 0:
        return shape(0, 0, 0, 0, 0) ? record(x, 4) : 6;
    case 3:
        if (shape(1, 0, 0, 0, 0))
            return record(x, axis(x, p[0]) ? 5 : 6);
        if (shape(0, 0, 0, 0, 1))
            return record(x, parallel(x, n[0]) || perpendicular(x, n[0]) ? 5 : 6);
        return 6;
    case 4:
        if (shape(0, 1, 0, 0, 0) || shape(0, 0, 1, 0, 0)) {
            if (same(x, e) || axis(x, e))
                return 4;
            return record(x, parallel(x, e) ? 5 : 6);
        }
        return 6;
    case 5:
        if (shape(2, 0, 0, 0, 0))
            return axis(x, p[0]) && axis(x, p[1]) ? 5 : 6;
        if (shape(1, 1, 0, 0, 0) || shape(1, 0, 1, 0, 0))
            return same(x, e) || axis(x, e) ? 5 : 6;
        if (shape(1, 0, 0, 0, 1)) {
            if (!parallel(x, n[0]))
                return 6;
            return axis(x, p[0]) ? 5 : 6;
        }
        if (int r = axial_rows(x); r)
            return r;
        if (shape(0, 0, 0, 1, 0)) {
            g_node* c = lists_[circles_list][0];
            return same(x, c) || on(x, c) || axis(x, c) ? 5 : 6;
        }
        return 6;
    }
    return 6;
}

// A circle alone fixes 5 freedoms, leaving the turn about its axis. An earlier element that this
// turn leaves in place adds nothing, so the circle takes its place in the lists.
int rigid_profile::circle_rule(g_node* x)
{
    g_node* e = axis_element();
    const std::vector<g_node*>& p = lists_[points_list];
    const std::vector<g_node*>& n = lists_[planes_list];
    switch (state_) {
    case 0:
        return shape(0, 0, 0, 0, 0) ? record(x, 5) : 6;
    case 3:
        if (shape(1, 0, 0, 0, 0)) {
            if (!axis(x, p[0]))
                return 6;
            // Without this the lists would hold a point and a circle, a shape that no rule knows
            // at state 5, and the next element would give 6 even if it were on the circle's axis.
            remove(p[0]);
            return record(x, 5);
        }
        if (shape(0, 0, 0, 0, 1)) {
            if (!parallel(x, n[0]))
                return 6;
            remove(n[0]);
            return record(x, 5);
        }
        return 6;
    case 4:
        if (shape(0, 1, 0, 0, 0) || shape(0, 0, 1, 0, 0)) {
            // Both tests are needed: the circle's axis must have the direction of e and also
            // coincide with it.
            if (!(parallel(x, e) && axis(x, e)))
                return 6;
            remove(e);
            return record(x, 5);
        }
        return 6;
    case 5:
        if (shape(2, 0, 0, 0, 0))
            return axis(x, p[0]) && axis(x, p[1]) ? 5 : 6;
        if (shape(1, 1, 0, 0, 0) || shape(1, 0, 1, 0, 0))
            return axis(x, e) ? 5 : 6;
        if (shape(1, 0, 0, 0, 1)) {
            if (!parallel(x, n[0]))
                return 6;
            return axis(x, p[0]) ? 5 : 6;
        }
        if (shape(0, 1, 0, 0, 1) || shape(0, 0, 1, 0, 1))
            return parallel(x, n[0]) && (on(x, e) || axis(x, e)) ? 5 : 6;
        if (shape(0, 0, 0, 1, 0)) {
            g_node* c = lists_[circles_list][0];
            return same(x, c) || axis(x, c) ? 5 : 6;
        }
        return 6;
    }
    return 6;
}

// A first plane fixes 3 freedoms and parallel ones add none. A second plane at an angle brings 5,
// leaving the slide along the intersection; a point after a plane also brings 5, leaving a turn
// about the normal.
int rigid_profile::plane_rule(g_node* x)
{
    g_node* e = axis_element();
    const std::vector<g_node*>& n = lists_[planes_list];
    switch (state_) {
    case 0:
        return shape(0, 0, 0, 0, 0) ? record(x, 3) : 6;
    case 3:
        if (shape(1, 0, 0, 0, 0))
            return record(x, 5);
        if (shape(0, 0, 0, 0, 1))
            return parallel(x, n[0]) ? 3 : record(x, 5);
        return 6;
    case 4:
        if (shape(0, 1, 0, 0, 0) || shape(0, 0, 1, 0, 0))
            return record(x, parallel(x, e) || perpendicular(x, e) ? 5 : 6);
        return 6;
    case 5:
        if (shape(1, 1, 0, 0, 0) || shape(1, 0, 1, 0, 0))
            return parallel(x, e) ? 5 : 6;
        if (shape(1, 0, 0, 0, 1))
            return parallel(x, n[0]) ? 5 : 6;
        if (shape(0, 0, 0, 1, 0))
            return parallel(x, lists_[circles_list][0]) ? 5 : 6;
        // Two cases keep the remaining freedom: a plane parallel to the recorded one, or both
        // planes running along the axis, so that a slide along it moves neither.
        if (shape(0, 1, 0, 0, 1) || shape(0, 0, 1, 0, 1))
            return parallel(x, n[0]) || (perpendicular(x, e) && perpendicular(n[0], e)) ? 5 : 6;
        if (shape(0, 2, 0, 0, 0) || shape(0, 1, 1, 0, 0) || shape(0, 0, 2, 0, 0))
            return perpendicular(x, e) ? 5 : 6;
        if (shape(0, 0, 0, 0, 2))
            return same(x, n[0]) || same(x, n[1]) ? 5 : 6;
        return 6;
    }
    return 6;
}

// State 6 is final and a null element changes nothing. A set must be fed through its members, as a
// set node itself ends the profile at 6.
int rigid_profile::feed(g_node* x)
{
    if (state_ == 6)
        return 6;
    if (!x)
        return state_;
    if (x->as_set()) {
        state_ = 6;
        return state_;
    }
    set_g_node3* s = x->owning_set();
    const bool free_set = s && static_cast<g_node*>(s) != x && !node_determined3(s);
    // Outside an undetermined set, an element must be found in the components, and a directed one
    // in the direction components as well. Otherwise the graph tests have nothing to go by and the
    // profile ends at 6.
    if (!free_set) {
        const component* c = find_component(identity, 0, x);
        if (!c || (directed(x) && !find_component(direction, 1, x))) {
            state_ = 6;
            return state_;
        }
    }
    relations.identity = identity;
    switch (x->kind()) {
    case ZEM3_POINT:
    case ZEM3_SPHERE:
        state_ = point_rule(x);
        break;
    case ZEM3_LINE:
        state_ = line_rule(x);
        break;
    case ZEM3_CYLINDER:
        state_ = cylinder_rule(x);
        break;
    case ZEM3_CIRCLE:
        state_ = circle_rule(x);
        break;
    case ZEM3_PLANE:
        state_ = plane_rule(x);
        break;
    default:
        state_ = 6;
    }
    // The components belong to the caller, so the pointer must not outlive the rule.
    relations.identity = nullptr;
    return state_;
}

// ---------------------------------------------------------------------------
// Components

void build_dof_components(node_list3& geometries, std::vector<rigid_profile::component>& identity,
                          std::vector<rigid_profile::component>& direction)
{
    identity.clear();
    direction.clear();
    // The members of the sets are application geometry too, wherever their
    // nodes stand while the analysis runs.
    std::vector<g_node*> nodes = application_nodes(geometries);
    for (set_g_node3* s : sets_in_list3(geometries))
        for (g_node* m : members_of(s, false))
            if (application_node(m) && std::find(nodes.begin(), nodes.end(), m) == nodes.end())
                nodes.push_back(m);
    // Shared by all starts, so a node joins just one component and later starts already reached
    // are skipped.
    std::set<g_node*> reached;
    for (g_node* g : nodes) {
        if (!reached.insert(g).second)
            continue;
        rigid_profile::component c;
        c.start = g;
        std::vector<g_node*> todo{g};
        while (!todo.empty()) {
            g_node* n = todo.back();
            todo.pop_back();
            c.nodes.push_back(n);
            for (incidence_entry3_iterator it(n->incidence()); it.current(); it.next()) {
                incidence_entry3* e = it.current();
                d_node* d = e->constraint;
                // Attached identical joins are walked through and merge their two ends. Every
                // other constraint becomes an edge of the component, which edges_reach searches
                // later.
                const bool through = e->partner->state == entry_attached && identical_join3(d);
                g_node* far = d_node::far_end(e);
                if (through) {
                    if (reached.insert(far).second)
                        todo.push_back(far);
                    continue;
                }
                // Parallelism between two nodes with the same label says nothing new, so it is not
                // kept as an edge.
                if (d->kind() == ZEM3_PARALLEL && n->same_label(*far))
                    continue;
                c.edges.push_back(e);
            }
        }
        identity.push_back(std::move(c));
    }
    // The second walk groups directed geometries over parallel constraints, so it needs to visit
    // nodes again that the first has already reached.
    reached.clear();
    for (g_node* g : nodes) {
        if (!directed(g) || !reached.insert(g).second)
            continue;
        rigid_profile::component c;
        c.start = g;
        std::vector<g_node*> todo{g};
        while (!todo.empty()) {
            g_node* n = todo.back();
            todo.pop_back();
            c.nodes.push_back(n);
            for (incidence_entry3_iterator it(n->incidence()); it.current(); it.next()) {
                incidence_entry3* e = it.current();
                g_node* far = d_node::far_end(e);
                if (e->constraint->kind() == ZEM3_PARALLEL && directed(far)) {
                    if (reached.insert(far).second)
                        todo.push_back(far);
                } else if (e->constraint->is_angular()) {
                    c.edges.push_back(e);
                }
            }
        }
        direction.push_back(std::move(c));
    }
}

// ---------------------------------------------------------------------------
// dof_count3

int dof_count3::set_freedoms(set_g_node3* s)
{
    if (node_determined3(s))
        return 0;
    const int six = geometry_cache3::set_dof_is_all(&s->geometry);
    const std::vector<g_node*> all = members_of(s, false);
    if (s->as_merged_set())
        return 6;
    if (six) {
        bool pinned_member = false;
        s->members.for_each([&](node_link* l) {
            auto* m = static_cast<set_membership3*>(l);
            if (m->member && !m->suspended && !m->member->is_settled() && m->member->dof() == 0)
                pinned_member = true;
        });
        // With all six freedoms and no member pinned, the result is 6 without sorting; a pinned
        // member calls for the subtraction below.
        if (!pinned_member)
            return 6;
    }
    std::vector<g_node*> held_members;
    for (g_node* m : all)
        if (held(m))
            held_members.push_back(m);
    std::vector<g_node*> sorted[3], held_sorted[3];
    sort_by_kind(all, sorted);
    sort_by_kind(held_members, held_sorted);
    const int whole = six ? 6 : all.empty() ? 0 : fixed_freedoms_code(sorted[0], sorted[1], sorted[2]);
    const int pinned = held_members.empty() ? 0 : fixed_freedoms_code(held_sorted[0], held_sorted[1], held_sorted[2]);
    return whole - pinned;
}

void dof_count3::set_pass(node_list3& geometries, int* h_out, int* v_out)
{
    int h = 0, v = 0;
    // The results are kept in locals, so every way out has to go through this or the caller's
    // values stay unset.
    auto done = [&]() {
        *h_out = h;
        *v_out = v;
    };
    const std::vector<set_g_node3*> sets = sets_in_list3(geometries);
    for (set_g_node3* s : sets)
        if (node_determined3(s)) {
            h = std::max(h, s->dof_status());
            v = h;
        }
    if (h == 6)
        return done();
    const std::vector<g_node*> nodes = application_nodes(geometries);
    std::vector<g_node*> held_nodes, other_nodes;
    for (g_node* g : nodes)
        (held(g) ? held_nodes : other_nodes).push_back(g);
    if (!held_nodes.empty()) {
        std::vector<g_node*> sorted[3];
        sort_by_kind(held_nodes, sorted);
        h = v = fixed_freedoms_code(sorted[0], sorted[1], sorted[2]);
        if (h == 6)
            return done();
    }
    v = 0;
    for (set_g_node3* s : sets) {
        v = std::max(v, s->dof_status());
        if (v == 6)
            return done();
    }
    // These must outlive the profile, which only keeps pointers to them.
    std::vector<rigid_profile::component> identity, direction;
    build_dof_components(geometries, identity, direction);
    rigid_profile profile;
    profile.identity = &identity;
    profile.direction = &direction;
    // Answers true as soon as the profile is full, since nothing fed later could change it. v
    // always holds the state after the last element fed.
    auto feed_all = [&](const std::vector<g_node*>& xs) {
        for (g_node* x : xs)
            if ((v = profile.feed(x)) == 6)
                return true;
        return false;
    };
    // Held geometries go first, so the profile starts from what is already fixed and the others
    // only add to it.
    if (feed_all(held_nodes) || feed_all(other_nodes))
        return done();
    for (set_g_node3* s : sets)
        if (feed_all(members_of(s, true)))
            return done();
    done();
}

void dof_count3::count(node_list3& geometries)
{
    removed = -999;
    contradiction = 0;
    // A count that finds the profile below the held value reports 0, never
    // the previous count's number.
    rigid_body = 0;
    total = 0;
    for (g_node* n : application_nodes(geometries)) {
        // Members of a set are covered by set_freedoms and would be counted twice here.
        if (n->owning_set())
            continue;
        total += n->dof();
        // These two kinds carry one freedom beyond dof() until determined: a cylinder with dof() 4
        // adds 5 to the total.
        if ((n->kind() == ZEM3_CIRCLE || n->kind() == ZEM3_CYLINDER) && !node_determined3(n))
            total += 1;
    }
    for (set_g_node3* s : sets_in_list3(geometries))
        total += set_freedoms(s);
    int h = 0, v = 0;
    set_pass(geometries, &h, &v);
    // The difference is what the whole arrangement can still move as one body: with 3 fixed by
    // held geometry and a profile of 5, the result is 2.
    if (h >= 0 && v >= h)
        rigid_body = v - h;
}
