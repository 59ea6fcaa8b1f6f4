// The symmetry rules of the prune loop: a symmetry together with the labels
// of its geometry implies simpler relations (identities, parallels,
// perpendiculars, tangencies, incidences with the axis) or further
// symmetries; those are added to the derived constraints. Also the two
// checks on member edges that the coincident-parallel rule runs.

#include "constructive/composites/symmetry_node.h"
#include "evaluation/reduction_rules.h"
#include "evaluation/reduction_support.h"
#include "evaluation/symmetry_patterns.h"
#include "geometry/analysis_tests.h"
#include "geometry/geometry_object_values.h"
#include "geometry/geometry_predicates.h"
#include "geometry/placement_moves.h"
#include "interface/zem_codes.h"
#include "model/abort_poll.h"
#include "model/node_mark.h"
#include "model/system_core.h"
#include "model/system_state.h"

#include <cmath>
#include <utility>
#include <vector>

namespace reduction {

namespace {

// Derives simpler relations from symmetries and the labels of their geometry and appends them to
// the core's internal constraint list. The four rules that take the core leave at once when there
// are no symmetry constraints and answer whether they changed something; the two member edge
// checks write into a list given by the caller. A symmetry that its new relations replace takes
// status 11, a contact it implies takes status 10. New relations are gated by rigidity tests on
// the nodes involved, and numeric side tests choose between arrangements that the labels leave
// open. The last rule feeds its new symmetries back into its own work stack.
int has_symmetries(system_core& core) { return core.state_record()->symmetry_constraints != 0; }

// Null answers no, which lets contact partners be passed in untested.
int is_line(const g_node* g) { return g && g->kind() == ZEM_LINE; }

vector2 unit_direction(g_node* g)
{
    vector2 d;
    if (frustum_geometry* f = g->frustum())
        f->line_direction(d, 1);
    // A direction of zero length is handed back as it is instead of being divided by zero.
    const double n = d.length();
    return n > 0 ? d / n : d;
}

// p and q point closer to the axis direction than across it.
int closer_to_axis(g_node* p, g_node* q, g_node* axis)
{
    const vector2 dp = unit_direction(p);
    const vector2 dq = unit_direction(q);
    const vector2 da = unit_direction(axis);
    // Compares the product of the cosines with that of the sines; absolute values make the sense
    // of the directions irrelevant. For p and q both at 30 degrees to the axis it is 0.75 against
    // 0.25, along; at 60 degrees 0.25 against 0.75, across. Equality counts as along.
    return std::fabs(dp.dot(da) * dq.dot(da)) >= std::fabs(dp.cross(da) * dq.cross(da));
}

// Adds the relation when the pair may take it; answers whether it did.
int relate(g_node* a, int d_type, g_node* b, node_list& list)
{
    // Missing nodes are refused here, so callers need not test partners. An answer of 1 requires
    // that add_relation gave a constraint back.
    if (!a || !b || !a->pair_is_rigid(b))
        return 0;
    return a->add_relation(d_type, b, &list) != nullptr;
}

int identify(g_node* a, g_node* b, node_list& list)
{
    // Nodes that are identical already answer 0; otherwise repeated runs would keep adding the
    // same identity and reporting a change.
    return !identical_nodes(a, b) && relate(a, ZEM_IDENTICAL, b, list);
}

// The centre point of g on the axis, unless it lies there already.
int centre_on_axis(g_node* g, g_node* axis, node_list& list)
{
    g_node* c = g->make_centre_point(&list);
    // A centre that already lies on the axis answers 0, which keeps a repeated run from reporting
    // a change.
    if (!c || c->find_coincidence(axis, 0, nullptr) || !c->pair_is_rigid(axis))
        return 0;
    c->add_d(axis, ZEM_COINCIDENT, &list, nullptr, 0);
    return 1;
}

}  // namespace

// Finds symmetries whose two members are really one geometry. It reads both the main and the
// derived constraint lists but writes new relations to the derived one.
int merge_self_mirror_images(system_core& core)
{
    if (!has_symmetries(core))
        return 0;
    node_list& derived = core.internal_d_node_list;
    int changed = 0;
    for (node_list* l : {&core.d_node_list, &derived})
        for (d_node* d : d_nodes_of(*l)) {
            if (d->d_type != ZEM_INTERNAL_SYMMETRY_AXIS || !first_end_active(d))
                continue;
            g_node* q = d->first_member();
            g_node* r = d->second_member();
            g_node* s = d->axis_node();
            if (!q || !r || !s)
                continue;
            if (q->kind() == ZEM_LINE) {
                // A line equal to its own image is the axis or perpendicular to it, so parallel
                // labels make it the axis. Two parallel lines across the axis are one line: about
                // the y axis y = 3 maps to itself. Parallel alone would not do, as x = 2 maps to x
                // = -2.
                g_node* target = nullptr;
                if (identical_nodes(q, r))
                    target = q->same_parallel_label(s) ? s : nullptr;
                else if (q->same_parallel_label(r) && q->perpendicular_labels(s))
                    target = r;
                // Without a target, or when the pair may not take the relation, the symmetry stays
                // untouched and in force.
                if (!target || !q->pair_is_rigid(target))
                    continue;
                identify(q, target, derived);
                d->set_status_and_hide(11);
                // Concentric mirrored circles share a centre that is its own image: (x, y) equals
                // (-x, y) about the y axis only for x = 0. The identity and the centre on the axis
                // therefore replace the symmetry.
                changed = 1;
            } else if (is_circle_kind(q) && q->same_concentric_label(r)) {
                if (!q->pair_is_rigid(r))
                    continue;
                identify(q, r, derived);
                d->set_status_and_hide(11);
                changed |= centre_on_axis(q, s, derived);
            } else if (q->kind() == ZEM_ELLIPSE && q->same_concentric_label(r) && !identical_nodes(q, r)) {
                // Ellipses sharing a centre are one only if their direction is also its own image,
                // along or across the axis. One tilted by 30 degrees maps to -30 degrees, so there
                // only the centre on the axis follows and the symmetry stays.
                if (q->same_parallel_label(r) && (q->same_parallel_label(s) || q->perpendicular_labels(s)) &&
                    q->pair_is_rigid(r)) {
                    identify(q, r, derived);
                    d->set_status_and_hide(11);
                    changed = 1;
                }
                changed |= centre_on_axis(q, s, derived);
            }
        }
    return changed;
}

namespace {

// A circle s tangent to its own mirror image p about a: the tangency is
// implied; the circle touches the axis from outside, or is its image when
// it touches it from inside.
int tangent_to_own_image(g_node* s, g_node* p, g_node* a, node_list& derived)
{
    // The lookup accepts any partner identical to p, not just the node p itself.
    d_node* own = nullptr;
    for (incidence_entry* e : stack_edges(s, ZEM_TANGENT))
        if (identical_nodes(e->other_node(), p)) {
            own = entry_d(e);
            break;
        }
    if (!own)
        return 0;
    own->set_status_and_hide(10);
    // A tangency of either circle with the axis already expresses the result, so nothing is added,
    // though the implied tangency has been hidden by then.
    if (has_edge_to(s, ZEM_TANGENT, a) || has_edge_to(p, ZEM_TANGENT, a))
        return 0;
    frustum_geometry* fs = s->frustum();
    frustum_geometry* fp = p->frustum();
    // Mirrored circles have equal radii. With radius 5, touching from inside puts the centres 5 -
    // 5 = 0 apart, so they are one circle; touching from outside puts them 10 apart, and each is 5
    // from the axis, hence tangent to it.
    if (fs && fp && contact_side_test(*fs, *fp))
        identify(s, p, derived);
    else
        relate(s, ZEM_TANGENT, a, derived);
    return 1;
}

// Where the symmetries about line x put it when both members of each reach
// fixed geometry over rigid links: the axis between the two fixed
// geometries. Answers 0 when no symmetry places it, when two place it apart,
// or when the fixed geometries coincide (the axis direction is then free).
int forced_axis_position(g_node* x, plain_geometry& out)
{
    // The out argument may already be written when a later symmetry disagrees and the answer
    // becomes 0, so callers may use it only on an answer of 1.
    const engine_settings& s = active_settings();
    int found = 0;
    for (incidence_entry* e : stack_edges(x, ZEM_INTERNAL_SYMMETRY_AXIS)) {
        d_node* d = entry_d(e);
        g_node* p = d->first_member();
        g_node* q = d->second_member();
        g_node* fp = p ? p->find_fixed_through_rigid() : nullptr;
        g_node* fq = q ? q->find_fixed_through_rigid() : nullptr;
        // Both members must lead to fixed geometry of one kind with numeric values, otherwise this
        // symmetry says nothing about the place and the next one is asked.
        if (!fp || !fq || !fp->frustum() || !fq->frustum() || !x->frustum() || fp->kind() != fq->kind())
            continue;
        const placed_geometry a = placed_of(*fp->frustum());
        const placed_geometry b = placed_of(*fq->frustum());
        if (geometries_identical(a.seen(), b.seen(), s.res_linear, s.res_angular))
            return 0;
        // The placement is worked out on a copy; x itself is not moved. The transform found is
        // composed onto the copy's active placement before its seen geometry is read.
        placed_geometry copy = placed_of(*x->frustum());
        transform2 t;
        place_axis_between(copy, a, b, t);
        t.compose_onto(copy.active);
        const plain_geometry here = copy.seen();
        // Symmetries are compared within the linear and angular resolutions, so small numeric
        // differences do not count as two places.
        if (found && !geometries_identical(out, here, s.res_linear, s.res_angular))
            return 0;
        out = here;
        found = 1;
    }
    return found;
}

// Axis lines that fixed members place: each is made parallel (else
// perpendicular) to a fixed line of its list that lies along (across) the
// place it is forced to, unless it is already related to one; two axes forced
// to one place become one line.
void fixed_axis_lines(const std::vector<g_node*>& lines, node_list& derived)
{
    const double angular = active_settings().res_angular;
    std::vector<std::pair<g_node*, plain_geometry>> placed;
    // All places are computed before the first relation is added, so no relation made below can
    // influence them.
    for (g_node* x : lines) {
        plain_geometry at;
        if (forced_axis_position(x, at))
            placed.emplace_back(x, at);
    }
    for (std::size_t i = 0; i < placed.size(); ++i) {
        g_node* x = placed[i].first;
        const vector2 along = placed[i].second.direction;
        g_node* parallel = nullptr;
        g_node* perpendicular = nullptr;
        int related = 0;
        // A node without a list has no fixed lines to compare with and goes straight on to the
        // identity check.
        if (node_list* holder = x->list())
            for (g_node* g : nodes_of(*holder)) {
                if (g == x || !is_fixed_real(g) || g->drag_state() != 0 || !g->is_oriented() || !g->frustum())
                    continue;
                // One existing parallel or perpendicular label to a fixed line settles the
                // direction, and another relation would only repeat it.
                if (g->same_parallel_label(x) || g->perpendicular_labels(x)) {
                    related = 1;
                    break;
                }
                const vector2 d = unit_direction(g);
                // For unit vectors the cross product is the sine and the dot product the cosine of
                // the angle between them: near 0 degrees the cross vanishes, near 90 the dot. The
                // scan goes on after a match, so the last fitting line is the one used.
                if (std::fabs(d.cross(along)) < angular)
                    parallel = g;
                else if (std::fabs(d.dot(along)) < angular)
                    perpendicular = g;
            }
        if (!related && parallel)
            x->add_relation(ZEM_PARALLEL, parallel, &derived);
        else if (!related && perpendicular)
            x->add_relation(ZEM_PERPENDICULAR, perpendicular, &derived);
        const engine_settings& s = active_settings();
        // Starting at i + 1 compares each pair of placed axes once.
        for (std::size_t k = i + 1; k < placed.size(); ++k)
            if (geometries_identical(placed[k].second, placed[i].second, s.res_linear, s.res_angular))
                identify(x, placed[k].first, derived);
    }
}

}  // namespace

// Works in stages: partners of one geometry, circles touching their own image, axes with a common
// mirrored pair, then axes placed by fixed members. The first stage ends the call when it merges
// something, so the others run only once no partners are left to merge.
int identify_common_mirror_images(system_core& core)
{
    if (!has_symmetries(core))
        return 0;
    node_list& derived = core.internal_d_node_list;
    const std::vector<g_node*> geometry = nodes_of(core.geometry_list);
    int changed = 0;
    // One geometry mirrored about one axis onto two partners: the partners are one.
    for (g_node* r : geometry) {
        if (r->is_not_geometry())
            continue;
        const std::vector<incidence_entry*> edges = stack_edges(r, ZEM_INTERNAL_SYMMETRY_MEMBER);
        for (std::size_t i = 0; i < edges.size(); ++i)
            for (std::size_t j = i + 1; j < edges.size(); ++j) {
                // Both edges must share the axis, because one geometry has just one image about a
                // given line. About different axes the partners can differ.
                if (!identical_nodes(entry_d(edges[i])->axis_node(), entry_d(edges[j])->axis_node()))
                    continue;
                g_node* s = edges[i]->other_node();
                g_node* d = edges[j]->other_node();
                // Circle partners are merged only once they carry the same equal radius label.
                if (!s || !d || identical_nodes(s, d) || (is_circle_kind(d) && !s->same_equal_radius_label(d)) ||
                    !s->pair_is_rigid(d))
                    continue;
                s->add_relation(ZEM_IDENTICAL, d, &derived);
                // With s and d one geometry, the second symmetry repeats the first and is replaced
                // by the identity.
                entry_d(edges[j])->set_status_and_hide(11);
                changed = 1;
            }
    }
    if (changed)
        return 1;
    for (g_node* s : geometry) {
        if (!is_circle_kind(s))
            continue;
        for (incidence_entry* e : stack_edges(s, ZEM_INTERNAL_SYMMETRY_MEMBER))
            if (g_node* a = entry_d(e)->axis_node(); a && e->other_node())
                changed |= tangent_to_own_image(s, e->other_node(), a, derived);
    }
    // One geometry with one mirror image about two axes: the axes are one
    // (for lines: parallel axes are one, axes crossing steeply perpendicular).
    node_mark mark;
    // If no mark bit can be held, the two remaining stages are skipped and the result so far is
    // returned.
    if (!mark.held())
        return changed;
    for (g_node* r : geometry) {
        // Marks pile up over the whole loop, so geometry already reached over rigid links is
        // passed over both as r and as partner. A mirrored pair is therefore not handled again
        // from its other end.
        if (r->is_not_geometry() || (r->marks & mark.bit()))
            continue;
        const std::vector<incidence_entry*> edges = stack_edges(r, ZEM_INTERNAL_SYMMETRY_MEMBER);
        if (edges.size() < 2)
            continue;
        r->set_mark_through_rigid(mark.bit());
        for (std::size_t i = 0; i < edges.size(); ++i) {
            g_node* p3 = edges[i]->other_node();
            g_node* f = entry_d(edges[i])->axis_node();
            // Geometry on the axis is its own image. A point at (0, 0) maps to itself about every
            // line through it, so a shared image would not prove the two axes equal.
            if (!p3 || !f || (p3->marks & mark.bit()) || r->coincides_with(f, 0, nullptr))
                continue;
            for (std::size_t j = i + 1; j < edges.size(); ++j) {
                g_node* m = entry_d(edges[j])->axis_node();
                if (!identical_nodes(edges[j]->other_node(), p3) || !m || identical_nodes(m, f) || !f->pair_is_rigid(m))
                    continue;
                // A point and a distinct image have a single perpendicular bisector, so both axes
                // are that line. Two crossing lines have two bisectors at right angles, so for
                // lines the axes are merged only when labelled parallel.
                if (r->kind() != ZEM_LINE || f->same_parallel_label(m)) {
                    f->add_relation(ZEM_IDENTICAL, m, &derived);
                    changed = 1;
                } else if (!f->perpendicular_labels(m) && std::fabs(unit_direction(f).dot(unit_direction(m))) < 0.707) {
                    // The value 0.707 is about the cosine of 45 degrees, so the axes must
                    // currently be more than 45 degrees apart. Lines at 20 and 60 degrees have
                    // bisectors at 40 and 130. Axes closer than that without a parallel label are
                    // left undecided.
                    f->add_relation(ZEM_PERPENDICULAR, m, &derived);
                    changed = 1;
                }
            }
        }
    }
    // Axis lines with no fixed geometry of their own that fixed members place.
    std::vector<g_node*> axes;
    for (g_node* x : geometry) {
        // The marks of the previous stage are still set, so lines reached there are passed over.
        // Marking each accepted line through its rigid links below keeps one representative per
        // rigid group.
        if (!is_line(x) || (x->marks & mark.bit()) || stack_edges(x, ZEM_INTERNAL_SYMMETRY_AXIS).empty() ||
            x->find_fixed_through_rigid())
            continue;
        x->set_mark_through_rigid(mark.bit());
        axes.push_back(x);
    }
    if (!axes.empty())
        fixed_axis_lines(axes, derived);
    // The bit must be taken off the geometry before it is released, or its next holder would find
    // nodes already marked.
    core.geometry_list.clear_mark_recursive(mark.bit());
    mark.release();
    return changed;
}

namespace {

// A mirrored pair of lines p and q about r that are parallel: along the axis
// both are parallel to it; across it they are one line perpendicular to it.
int parallel_mirror_pair(d_node* edge, node_list& derived)
{
    member_view v(edge);
    // A member already related to the axis needs no further relation, which also keeps this rule
    // from firing again on its own result.
    if (!v.complete() || v.m->same_parallel_label(v.a) || v.m->perpendicular_labels(v.a))
        return 0;
    // Measured from the axis, a direction at angle t maps to -t, and the two are parallel only for
    // t = 0 or 90 degrees. Labels cannot tell these apart, so the current geometry decides.
    if (closer_to_axis(v.m, v.p, v.a))
        return relate(v.m, ZEM_PARALLEL, v.a, derived);
    int added = 0;
    if (v.m->kind() == ZEM_LINE)
        added |= identify(v.m, v.p, derived);
    added |= relate(v.m, ZEM_PERPENDICULAR, v.a, derived);
    if (added)
        edge->set_status_and_hide(11);
    return added;
}

int is_contact_type(int t) { return t == ZEM_CONCENTRIC || t == ZEM_COINCIDENT || t == ZEM_TANGENT; }

// Null goes in and comes out, so one test covers both a missing node and a node without numeric
// geometry.
frustum_geometry* fg(g_node* g) { return g ? g->frustum() : nullptr; }

// Contacts c of s and e of p2 (same d_type) at geometries x and y that are
// mirror images about q, other than the excluded ones; parallel and
// perpendicular contacts only when allowed.
int matching_contacts(d_node* a, d_node* b)
{
    if (a->d_type != b->d_type)
        return 0;
    // Two distances match only through a shared group number; group 0 stands for no group and does
    // not match even another 0.
    if (a->d_type == ZEM_DISTANCE)
        return a->group_number() != 0 && a->group_number() == b->group_number();
    return 1;
}

int is_contact_constraint(d_node* d, int allow_directions)
{
    switch (d->d_type) {
    case ZEM_DISTANCE:
        return d->group_number() != 0;
    case ZEM_PARALLEL:
    case ZEM_PERPENDICULAR:
        // Direction contacts count only while the caller still has a direction to settle.
        return allow_directions;
    case ZEM_CONCENTRIC:
    case ZEM_COINCIDENT:
    case ZEM_TANGENT:
        return 1;
    default:
        return 0;
    }
}

// Both ends are set together or both stay null, so testing the first is enough.
struct contact_pair {
    incidence_entry* first = nullptr;
    incidence_entry* second = nullptr;
};

contact_pair find_mirrored_contacts(
    g_node* g1, g_node* g2, g_node* axis, int allow_directions, std::initializer_list<g_node*> excluded)
{
    // Exclusion goes by identity of geometry, so a second node identical to an excluded one is
    // rejected as well. This stops one contact from being counted twice under two nodes.
    auto is_excluded = [&](g_node* x) {
        for (g_node* e : excluded)
            if (identical_nodes(x, e))
                return true;
        return false;
    };
    const std::vector<incidence_entry*> of2 = stack_foreign_edges(g2);
    for (incidence_entry* e1 : stack_foreign_edges(g1)) {
        d_node* c1 = entry_d(e1);
        g_node* x = e1->other_node();
        if (!is_contact_constraint(c1, allow_directions) || !x || identical_nodes(x, g2) || is_excluded(x))
            continue;
        for (incidence_entry* e2 : of2) {
            g_node* y = e2->other_node();
            if (!matching_contacts(c1, entry_d(e2)) || !y || identical_nodes(y, g1) || is_excluded(y))
                continue;
            // The first pair found in edge order is returned; later pairs are not weighed against
            // it.
            if (x->is_mirror_of(y, axis))
                return {e1, e2};
        }
    }
    return {};
}

// s and its partner p2 about q both touch one geometry c: c is the axis or
// perpendicular to it (lines), on it (points), or has its centre on it.
int common_contact(d_node* edge, node_list& derived)
{
    // Members that are one geometry would trivially share all their contacts, so they are refused.
    // The search ends with the first relation made, and further common contacts have to wait for
    // another call.
    member_view v(edge);
    g_node* s = v.m;
    g_node* p2 = v.p;
    g_node* q = v.a;
    if (!v.complete() || identical_nodes(s, p2))
        return 0;
    const std::vector<incidence_entry*> of_p2 = stack_foreign_edges(p2);
    for (incidence_entry* es : stack_foreign_edges(s)) {
        d_node* a = entry_d(es);
        g_node* c = es->other_node();
        // A relation the engine recorded among fixed geometry is never set
        // aside, so the mirrored contact the new relation implies could not
        // go either: such contacts are left out.
        if (!is_contact_type(a->d_type) || a->is_protected() || !c || identical_nodes(c, p2))
            continue;
        for (incidence_entry* ep : of_p2) {
            g_node* e = ep->other_node();
            if (entry_d(ep)->d_type != a->d_type || entry_d(ep)->is_protected() || !e || !e->same_kind(c) ||
                identical_nodes(c, q) || identical_nodes(e, q) || !identical_nodes(e, c) ||
                c->coincides_with(q, 0, nullptr))
                continue;
            frustum_geometry* f_s = fg(s);
            frustum_geometry* f_p = fg(p2);
            frustum_geometry* f_c = fg(c);
            frustum_geometry* f_q = fg(q);
            if (!f_s || !f_p || !f_c || !f_q)
                continue;
            // The side test is wrapped so that it is computed only in the cases that need it.
            auto side = [&] { return third_geometry_side_test(*f_s, *f_p, *f_c, *f_q); };
            switch (c->kind()) {
            case ZEM_LINE:
                if (side() && c->pair_is_rigid(q)) {
                    // A line that is its own image about the y axis is either x = 0 or some y =
                    // constant. The parallel label selects the first, the axis itself; otherwise
                    // the line is made perpendicular.
                    c->add_relation(c->same_parallel_label(q) ? ZEM_IDENTICAL : ZEM_PERPENDICULAR, q, &derived);
                    return 1;
                }
                break;
            case ZEM_POINT:
                // A point that is its own mirror image can only lie on the axis.
                if (side() && c->pair_is_rigid(q)) {
                    c->add_d(q, ZEM_COINCIDENT, &derived, nullptr, 0);
                    return 1;
                }
                break;
            case ZEM_ELLIPSE:
                if (c->find_coincidence(q, 0, nullptr)) {
                    if (!s->is_point_or_line() || !c->pair_is_rigid(q))
                        return 0;
                    c->add_relation(closer_to_axis(c, e, q) ? ZEM_PARALLEL : ZEM_PERPENDICULAR, q, &derived);
                    return 1;
                }
                // An ellipse tilted against the axis is not its own image, so its centre cannot be
                // concluded from this contact.
                if (!c->same_parallel_label(q) && !c->perpendicular_labels(q))
                    break;
                if (side())
                    return centre_on_axis(c, q, derived);
                // After a failed side test the ellipse gets the second attempt that circles use.
                [[fallthrough]];
            default:
                if (!is_circle_kind(c) && c->kind() != ZEM_ELLIPSE)
                    break;
                int holds = 0;
                // A member that is no line, or a line across the axis, needs a second pair of
                // mirrored contacts at c as evidence. The contacts with s and p2 are excluded
                // because they are the ones already in use.
                if (s->kind() != ZEM_LINE || s->perpendicular_labels(q)) {
                    const contact_pair m = find_mirrored_contacts(c, e, q, 0, {s, p2});
                    if (m.first) {
                        g_node* x = m.first->other_node();
                        g_node* y = m.second->other_node();
                        // When both contacts lead to one geometry a single one is tested,
                        // otherwise the two mirrored ones together.
                        if (fg(x) && fg(y))
                            holds = identical_nodes(x, y) ? circle_line_side_test(*f_s, *f_p, *fg(x), *f_c)
                                                          : conic_side_test(*f_s, *f_p, *fg(x), *fg(y), *f_c);
                    }
                } else {
                    // A circle touching two mirrored lines has its centre on one of their two
                    // bisectors, and the side test tells whether that is the axis.
                    holds = side();
                }
                if (holds)
                    return centre_on_axis(c, q, derived);
                break;
            }
        }
    }
    return 0;
}

}  // namespace

int apply_mirror_pair_rules(system_core& core)
{
    if (!has_symmetries(core))
        return 0;
    node_list& derived = core.internal_d_node_list;
    // The edges are copied because both loops append to the list they came from. Symmetries added
    // during this call are not visited.
    const std::vector<d_node*> edges = d_nodes_of(derived);
    int sum = 0;
    for (d_node* d : edges) {
        // An abort answers 0 even if relations have been added by then.
        if (abort_poll(0))
            return 0;
        if (d->d_type != ZEM_INTERNAL_SYMMETRY_AXIS || !first_end_active(d))
            continue;
        g_node* q = d->first_member();
        g_node* r = d->second_member();
        if (q && r && q->is_oriented() && q->same_parallel_label(r))
            if (d_node* m = first_member_edge(d))
                sum += parallel_mirror_pair(m, derived);
    }
    for (d_node* d : edges) {
        if (abort_poll(0))
            return 0;
        // Activity is tested again since the first loop may have replaced symmetries by simpler
        // relations.
        if (d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS && first_end_active(d))
            if (d_node* m = first_member_edge(d))
                sum += common_contact(m, derived);
    }
    return sum > 0;
}

int mirror_pair_axis_relations(d_node* e, g_node* m, g_node* p, node_list& list)
{
    g_node* a = e->axis_node();
    if (!a || !m || !p)
        return 0;
    // Geometry on the axis is its own image, so both members are one. The symmetry is set aside
    // either way, and nothing is counted when they were identical already.
    if (m->coincides_with(a, 1, nullptr) || p->coincides_with(a, 1, nullptr)) {
        const int was = identical_nodes(m, p);
        if (!was)
            relate(m, ZEM_IDENTICAL, p, list);
        e->set_status_and_hide(11);
        return !was;
    }
    if (!m->is_oriented())
        return 0;
    // A line that is its own image and parallel to the axis is the axis. One perpendicular to the
    // axis is its own image too, which is why the parallel label is required.
    if (identical_nodes(m, p) && m->same_parallel_label(a) && m->kind() == ZEM_LINE && m->pair_is_rigid(a)) {
        m->add_relation(ZEM_IDENTICAL, a, &list);
        e->set_status_and_hide(11);
        return 1;
    }
    // Pairs labelled parallel are left to parallel_mirror_pair, which has to choose between along
    // and across.
    if (m->same_parallel_label(p))
        return 0;
    // Mirroring keeps a direction that runs along the axis, so one parallel member makes its
    // partner parallel as well; the next test covers the reverse case.
    if (m->same_parallel_label(a))
        return relate(p, ZEM_PARALLEL, a, list);
    if (p->same_parallel_label(a))
        return relate(m, ZEM_PARALLEL, a, list);
    return 0;
}

// A line perpendicular to the axis maps onto itself. For points (2, 3) and (-2, 3) mirrored about
// the y axis, the perpendicular lines through both are y = 3, one line.
int mirrored_perpendicular_contacts(d_node* e, node_list& list)
{
    member_view v(e);
    if (!v.complete() || identical_nodes(v.m, v.p))
        return 0;
    int count = 0;
    const std::vector<incidence_entry*> of_p = stack_foreign_edges(v.p);
    for (incidence_entry* em : stack_foreign_edges(v.m)) {
        const int t = entry_d(em)->d_type;
        g_node* l1 = em->other_node();
        if (!is_contact_type(t) || !is_line(l1) || identical_nodes(l1, v.p))
            continue;
        for (incidence_entry* ep : of_p) {
            g_node* l2 = ep->other_node();
            if (entry_d(ep)->d_type != t || !is_line(l2) || identical_nodes(l1, v.a) || identical_nodes(l2, v.a) ||
                identical_nodes(l1, l2) || !l1->pair_is_rigid(l2) || !l1->perpendicular_labels(v.a) ||
                !l2->perpendicular_labels(v.a))
                continue;
            // Circles leave a choice that labels do not show: with radius 1 at height 3 the
            // touching lines can be y = 2 or y = 4. The pattern test confirms from the current
            // geometry that both contacts lie on the same side.
            if (!fg(l1) || !fg(l2) || !fg(v.m) || !fg(v.p) || !fg(v.a) ||
                !point_or_circle_pattern_test(*fg(l1), *fg(l2), *fg(v.m), *fg(v.p), *fg(v.a)))
                continue;
            l1->add_relation(ZEM_IDENTICAL, l2, &list);
            ++count;
        }
    }
    return count;
}

namespace {

std::vector<incidence_entry*> member_edges(g_node* g) { return stack_edges(g, ZEM_INTERNAL_SYMMETRY_MEMBER); }

int is_axis_edge(const d_node* d) { return d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS; }

// Decides from labels alone whether the directions of b and o are mirror images about q: both
// along it, both across it, or linked through a symmetry about a perpendicular axis.
int mirror_directions_match(g_node* b, g_node* o, g_node* q)
{
    if ((b->same_parallel_label(q) && o->same_parallel_label(q)) ||
        (b->perpendicular_labels(q) && o->perpendicular_labels(q)))
        return 1;
    // A direction at 30 degrees to q maps to -30 about q and to 150 about the perpendicular axis,
    // which is the same line direction. A symmetry about such an axis therefore proves the match.
    auto across = [&](g_node* x, g_node* y) {
        for (incidence_entry* e : member_edges(x)) {
            g_node* axis = entry_d(e)->axis_node();
            g_node* partner = e->other_node();
            if (axis && partner && axis->perpendicular_labels(q) && partner->same_parallel_label(y))
                return 1;
        }
        return 0;
    };
    // Only the symmetries of the first argument are searched, so both orders have to be tried.
    return across(b, o) || across(o, b);
}

// The symmetric constraint of b and o about q, its axis edge onto the stack.
int add_inferred_symmetry(g_node* b, g_node* o, g_node* q, node_list& list, std::vector<d_node*>& stack)
{
    if (!b->triple_is_rigid(o, q))
        return 0;
    d_node* d = add_symmetric(b, o, q, list);
    g_node* node = d ? d->symmetry_node() : nullptr;
    // Pushing the new axis edge lets the caller examine this symmetry for further consequences in
    // the same run.
    if (auto* s = dynamic_cast<symmetry_node*>(node))
        if (s->axis_edge)
            stack.push_back(s->axis_edge);
    return d != nullptr;
}

// Matching contacts of a member s and its partner p2 about q that lead to
// two geometries b and o of one kind: when their freedoms are taken by the
// mirrored contacts, b and o are symmetric about q too.
int contacts_imply_symmetry(d_node* edge, node_list& list, std::vector<d_node*>& stack)
{
    // For each contact of s with some b and a matching contact of p2 with o, counts how many
    // freedoms of b remain after the contacts known to be mirrored. Up to two more mirrored
    // contacts are sought to use up the rest.
    g_node* s = edge ? edge->first_end_node() : nullptr;
    g_node* p2 = s ? edge->mirror_partner(s) : nullptr;
    g_node* q = edge ? edge->axis_node() : nullptr;
    if (!s || !p2 || !q || !fg(s) || !fg(p2) || !fg(q))
        return 0;
    int count = 0;
    const std::vector<incidence_entry*> of_p2 = stack_foreign_edges(p2);
    for (incidence_entry* es : stack_foreign_edges(s)) {
        d_node* a = entry_d(es);
        g_node* b = es->other_node();
        if (!b || !is_contact_constraint(a, 1))
            continue;
        // Set when the first contact already settles a direction; the search for a second contact
        // then leaves out parallels and perpendiculars.
        int taken = s->is_oriented() && (a->d_type == ZEM_PARALLEL || a->d_type == ZEM_PERPENDICULAR);
        for (incidence_entry* ep : of_p2) {
            g_node* o = ep->other_node();
            // Pairs that are mirror images already are passed over, which keeps the work stack
            // from deriving one symmetry repeatedly. Geometry on the axis is its own image and has
            // no separate partner to find.
            if (!o || !matching_contacts(a, entry_d(ep)) || !b->same_kind(o) || identical_nodes(b, o) ||
                b->is_mirror_of(o, q) || b->coincides_with(q, 1, nullptr) || o->coincides_with(q, 1, nullptr) ||
                !fg(b) || !fg(o))
                continue;
            // A geometry with 3 freedoms, a contact of one equation and a shared radius label
            // leaves 3 - 1 - 1 = 1, so one more equation must be shown to be mirrored.
            int n = type_freedoms_of(b->kind()) - a->equation_count - (b->same_equal_radius_label(o) ? 1 : 0);
            if (n <= 0) {
                count += add_inferred_symmetry(b, o, q, list, stack);
                break;
            }
            g_node* u = nullptr;
            g_node* w = nullptr;
            int second_type = ZEM_PARALLEL;
            if (b->is_oriented() && !taken && mirror_directions_match(b, o, q)) {
                // The axis is its own mirror image, so it stands in for both contact geometries,
                // and the matched direction uses up one freedom.
                u = w = q;
                n -= 1;
                taken = 1;
            } else {
                const contact_pair m = find_mirrored_contacts(b, o, q, !taken, {s, p2});
                if (!m.first)
                    continue;
                u = m.first->other_node();
                w = m.second->other_node();
                second_type = entry_d(m.first)->d_type;
                n -= entry_d(m.first)->equation_count;
                taken = b->is_oriented() && (second_type == ZEM_PARALLEL || second_type == ZEM_PERPENDICULAR);
            }
            if (!fg(u) || !fg(w))
                continue;
            // With the count used up by two contacts, several arrangements may still satisfy them,
            // so the numeric pattern test has to confirm the mirrored one.
            if (n <= 0) {
                const int kind_flag = s->same_kind_and_label(u) || p2->same_kind_and_label(w);
                // A constraint between s and u is looked for first, then one between p2 and w; a
                // tangency found there is passed on to the pattern test.
                d_node* joining = s->find_joining_constraint(u, 0);
                if (!joining)
                    joining = p2->find_joining_constraint(w, 0);
                const int tangency = joining && joining->d_type == ZEM_TANGENT;
                if (!triple_pattern_test(*fg(b), *fg(o), *fg(s), *fg(p2), *fg(u), *fg(w), a->d_type, *fg(q),
                        second_type, kind_flag, tangency))
                    continue;
                count += add_inferred_symmetry(b, o, q, list, stack);
                break;
            }
            const contact_pair third = find_mirrored_contacts(b, o, q, !taken, {s, p2, u, w});
            // The third contact must take exactly what is left. With one freedom remaining, a
            // contact of two equations is refused.
            if (!third.first || entry_d(third.first)->equation_count != n)
                continue;
            g_node* x = third.first->other_node();
            g_node* y = third.second->other_node();
            if (!fg(x) || !fg(y) ||
                !triple_pattern_test2(*fg(b), *fg(o), *fg(s), *fg(p2), *fg(u), *fg(w), *fg(x), *fg(y), *fg(q)))
                continue;
            count += add_inferred_symmetry(b, o, q, list, stack);
            break;
        }
    }
    return count;
}

}  // namespace

// Seeds a work stack with the active axis edges and processes it until no symmetry implies a new
// one. Each symmetry added joins the stack, so whole chains are found in one call.
int infer_symmetries_from_contacts(system_core& core)
{
    if (!core.state_record()->symmetry_constraints || core.geometry_list.empty())
        return 0;
    node_list& list = core.internal_d_node_list;
    std::vector<d_node*> stack;
    for (d_node* d : d_nodes_of(list))
        if (is_axis_edge(d) && first_end_active(d))
            stack.push_back(d);
    int added = 0;
    while (!stack.empty()) {
        // An abort merely ends the loop, and symmetries added before it still count in the answer.
        if (abort_poll(0))
            break;
        d_node* d = stack.back();
        stack.pop_back();
        // An entry may have been set aside between being pushed and being taken, so its activity
        // is tested here again.
        if (first_end_active(d))
            added += contacts_imply_symmetry(first_member_edge(d), list, stack);
    }
    return added > 0;
}

}  // namespace reduction
