// The symmetry rules that make further symmetries: symmetries composed
// through axes that are themselves mirrored, chords of circles centred on an
// axis, mirrored rigid groups and label classes, perpendicular and
// quadrilateral mirror pairs, and symmetries that matching contacts of two
// geometries imply.

#include "constructive/composites/symmetry_node.h"
#include "evaluation/reduction_rules.h"
#include "evaluation/reduction_support.h"
#include "evaluation/symmetry_patterns.h"
#include "geometry/analysis_tests.h"
#include "geometry/geometry_predicates.h"
#include "interface/zem_codes.h"
#include "model/abort_poll.h"
#include "model/node_mark.h"
#include "model/system_core.h"
#include "model/system_state.h"

#include <cmath>
#include <vector>

namespace reduction {

namespace {

// The rules below start from a symmetry's axis edge, which gives both mirrored nodes and the axis,
// and turn to the member edges when they need the symmetries of one node.
int is_axis_edge(const d_node* d) { return d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS; }

std::vector<incidence_entry*> member_edges(g_node* g) { return stack_edges(g, ZEM_INTERNAL_SYMMETRY_MEMBER); }

// A negative d_type collects exits of any type. The result is a separate vector, so callers can
// scan it repeatedly and in nested loops.
std::vector<incidence_entry*> exits_of(g_node* g, int selector, int d_type)
{
    pointer_stack stack;
    if (d_type >= 0)
        g->collect_region_exits_of_type(selector, d_type, stack);
    else
        g->collect_region_exits(selector, stack);
    return popped(stack);
}

// Adds the symmetry of a and b about axis when the three may be related.
int add_symmetry(g_node* a, g_node* b, g_node* axis, node_list& list)
{
    // A missing node or a triple that is not rigid is no error, just no change; the answer is 1
    // only when add_symmetric returned a node.
    if (!a || !b || !axis || !a->triple_is_rigid(b, axis))
        return 0;
    return add_symmetric(a, b, axis, list) != nullptr;
}

// b is a's mirror image about axis; axis itself mirrored about r' onto s
// with a its own image about r': b's image about r' is a's image about s.
int mirror_through_axis(g_node* axis, g_node* a, g_node* b, node_list& list)
{
    // Reflecting about r2 leaves a in place and swaps axis with s, so it carries b onto p2, a's
    // image about s. With r2 the line y = x, axis the x axis and a = (1, 1), s is the y axis, b =
    // (1, -1) and p2 = (-1, 1), which is b with its coordinates swapped.
    int changed = 0;
    for (incidence_entry* e : member_edges(axis)) {
        g_node* r2 = entry_d(e)->axis_node();
        g_node* s = e->other_node();
        // If s were axis itself, a's image about s would be b again and nothing would follow. If a
        // does not lie on r2, the reflection moves a and the argument fails.
        if (!r2 || !s || identical_nodes(s, axis) || !a->coincides_with(r2, 0, nullptr))
            continue;
        g_node* p2 = a->mirror_about(s);
        // The rule relates nodes that exist already, so a missing image ends it. A known pair is
        // skipped so that it does not count as a change again.
        if (!p2 || identical_nodes(p2, b) || identical_nodes(p2, a) || b->is_mirror_of(p2, r2))
            continue;
        changed |= add_symmetry(b, p2, r2, list);
    }
    return changed;
}

// Tries mirror_through_axis and the chain search on each active symmetry. The edges are a copy
// taken before the call, so symmetries added to list here are not visited in this run.
int compose_symmetries(const std::vector<d_node*>& edges, node_list& list)
{
    int changed = 0;
    node_mark mark;
    if (!mark.held())
        return 0;
    std::vector<g_node*> marked;
    for (d_node* d : edges) {
        if (!is_axis_edge(d) || !first_end_active(d))
            continue;
        g_node* r = d->first_member();
        g_node* s = d->second_member();
        g_node* p = d->axis_node();
        g_node* node = d->symmetry_node();
        if (!r || !s || !p || !node)
            continue;
        // Both orders are needed because the rule asks that its second argument lie on the other
        // axis, which may hold for just one of the two members.
        changed |= mirror_through_axis(p, r, s, list);
        changed |= mirror_through_axis(p, s, r, list);
        // The mark on a symmetry node means that a chain search has already started from it or
        // left it marked, so no second search starts there.
        if (node->marks & mark.bit())
            continue;
        node->marks |= mark.bit();
        marked.push_back(node);
        pointer_stack vq;
        pointer_stack vp;
        pointer_stack vr;
        pointer_stack found;
        changed |= propagate_symmetry_chain(p, r, s, node, vq, vp, vr, found, mark.bit(), &list);
        g_node* n = nullptr;
        // Marks on the nodes handed back in found belong to one search and are removed before the
        // next edge.
        while (found.pop(n))
            n->marks &= ~mark.bit();
    }
    // Starting nodes keep the mark through the whole loop and lose it here, before the bit is
    // released; a later holder of the bit would take a leftover mark for its own.
    for (g_node* n : marked)
        n->marks &= ~mark.bit();
    // Symmetry nodes marked by the chain search for the symmetries it met.
    for (d_node* d : d_nodes_of(list))
        if (g_node* n = d->symmetry_node())
            n->marks &= ~mark.bit();
    mark.release();
    return changed;
}

// Signed distance of g's position from line's position, measured along line. With origin (1, 0),
// direction (2, 0) and g at (4, 5) it is (3 * 2 + 5 * 0) / 2 = 3. A direction of length 0 gives 0
// instead of a division by zero.
double offset_along(g_node* g, g_node* line)
{
    vector2 p;
    vector2 origin;
    vector2 dir;
    if (frustum_geometry* f = g->frustum())
        f->position(p, 1);
    if (frustum_geometry* l = line->frustum()) {
        l->position(origin, 1);
        l->line_direction(dir, 1);
    }
    const double n = dir.length();
    return n > 0 ? (p - origin).dot(dir) / n : 0.0;
}

// Through the circles centred on x: a line perpendicular to x meets such a
// circle in two points that are mirror images about x.
int coincident_chords(g_node* x, node_list& list)
{
    // The search goes from a node p on x to a circle z in p's region, to g on z, to a line f
    // through g perpendicular to x, and to a further node l on f that is also on z.
    int changed = 0;
    for (incidence_entry* on : stack_edges(x, ZEM_COINCIDENT)) {
        g_node* p = on->other_node();
        const std::vector<incidence_entry*> exits = exits_of(p, 1, ZEM_COINCIDENT);
        for (incidence_entry* ez : exits) {
            g_node* z = ez->node();
            g_node* g = ez->other_node();
            if (!is_circle_kind(z) || !g)
                continue;
            for (incidence_entry* ef : stack_edges(g, ZEM_COINCIDENT)) {
                g_node* f = ef->other_node();
                if (!f || f->kind() != ZEM_LINE || !f->perpendicular_labels(x))
                    continue;
                for (incidence_entry* el : stack_edges(f, ZEM_COINCIDENT)) {
                    g_node* l = el->other_node();
                    if (!l || identical_nodes(l, g))
                        continue;
                    // l must lie on the very circle z; lying on another circle of the same region
                    // would not make it the second end of this chord.
                    bool through = false;
                    for (incidence_entry* e2 : exits)
                        through = through || (e2->node() == z && identical_nodes(e2->other_node(), l));
                    if (!through || g->is_mirror_of(l, x))
                        continue;
                    // The sides of g and l as seen from the centre tell which of the two
                    // intersections each one is. With the centre at offset 2 and g at 5, l at -1
                    // gives 3 * -3 < 0 and a mirror pair, while l at 5 gives 9 > 0 and the same
                    // point. The choice rests on the current positions.
                    const double oz = offset_along(z, f);
                    if ((offset_along(g, f) - oz) * (offset_along(l, f) - oz) > 0)
                        g->add_relation(ZEM_IDENTICAL, l, &list);
                    else
                        add_symmetric(g, l, x, list);
                    changed = 1;
                }
            }
        }
    }
    return changed;
}

// Runs the chord rule once for each distinct line that serves as an axis. The mark spreads through
// the rigid set, so an axis grouped with an earlier one is not run again.
int circle_chord_axes(system_core& core, const std::vector<d_node*>& edges, node_list& list)
{
    node_mark mark;
    if (!mark.held())
        return 0;
    int changed = 0;
    std::vector<g_node*> axes;
    for (d_node* d : edges) {
        g_node* x = is_axis_edge(d) ? d->axis_node() : nullptr;
        if (!x || x->kind() != ZEM_LINE || (x->marks & mark.bit()))
            continue;
        x->set_mark_through_rigid(mark.bit());
        axes.push_back(x);
        changed |= coincident_chords(x, list);
    }
    // The chord rule needs a line through the centres, not an existing symmetry, so a fixed line
    // perpendicular to the axis can serve too. This is tried just when the loop above found
    // exactly one axis.
    if (axes.size() == 1)
        for (g_node* g : nodes_of(core.geometry_list))
            if (g->kind() == ZEM_LINE && !(g->marks & mark.bit()) && g->fixing == FIXING_FIXED &&
                g->perpendicular_labels(axes[0])) {
                g->set_mark_through_rigid(mark.bit());
                changed |= coincident_chords(g, list);
            }
    core.geometry_list.clear_mark_recursive(mark.bit());
    mark.release();
    return changed;
}

// Geometry rigidly grouped around two mirrored centres is mirrored too.
int mirror_rigid_groups(system_core& core, const std::vector<d_node*>& edges, node_list& list)
{
    int added = 0;
    for (d_node* d : edges) {
        if (!is_axis_edge(d) || !first_end_active(d) || d->is_active_satisfied())
            continue;
        g_node* m1 = d->first_member();
        g_node* m2 = d->second_member();
        g_node* a = d->axis_node();
        if (!m1 || !m2 || !a || !m1->has_center_point())
            continue;
        node_mark mark;
        if (!mark.held())
            return added;
        // With both members and their rigid sets marked, the pairing below passes over them and
        // looks at the other geometry around the two centres.
        m1->set_mark_through_rigid(mark.bit());
        m2->set_mark_through_rigid(mark.bit());
        const std::vector<incidence_entry*> first = exits_of(m1, 1, -1);
        const std::vector<incidence_entry*> second = exits_of(m2, 1, -1);
        std::vector<g_node*> marked;
        // Each u takes the first w around the other centre that has its kind, can be related to it
        // about a and, for circles, has an equal radius label. Both are then marked, so neither
        // enters a second pair for this axis.
        for (incidence_entry* e : first) {
            g_node* u = e->node();
            if ((u->marks & mark.bit()) || u->kind() == ZEM_ELLIPSE)
                continue;
            u->marks |= mark.bit();
            marked.push_back(u);
            for (incidence_entry* f : second) {
                g_node* w = f->node();
                if ((w->marks & mark.bit()) || !w->same_kind(u) || u->is_mirror_of(w, a) ||
                    (is_circle_kind(u) && !u->same_equal_radius_label(w)) || !u->triple_is_rigid(w, a))
                    continue;
                w->marks |= mark.bit();
                marked.push_back(w);
                add_symmetric(u, w, a, list);
                added = 1;
                break;
            }
        }
        // Marks are cleared for each symmetry, so the same geometry can be paired again about
        // another axis.
        for (g_node* n : marked)
            n->marks &= ~mark.bit();
        core.geometry_list.clear_mark_recursive(mark.bit());
        mark.release();
    }
    return added;
}

// The class pass end-kind test of the creating propagation.
int propagates(d_node* d)
{
    // Pair class 0 passes outright, 1 and 3 need attachment class 0, and others fail. This is
    // stricter than symmetry_pair_test in the implication pass, where class 1 passes with any
    // attachment class.
    auto allows = [](d_node* x) {
        const int k = x->pair_class();
        return k == 0 || ((k == 1 || k == 3) && x->attachment_class == 0);
    };
    switch (d->d_type) {
    case ZEM_CONCENTRIC:
    case ZEM_PARALLEL:
    case ZEM_PERPENDICULAR:
        return 1;
    case ZEM_COINCIDENT:
        return !d->is_rigid_link() && allows(d);
    case ZEM_TANGENT:
        return allows(d);
    default:
        return 0;
    }
}

// Images of relations under the known symmetries are created in list. The list is read after the
// sweep over core.d_node_list, so relations made in that sweep can be propagated in turn.
int propagate_relations(system_core& core, node_list& list)
{
    node_mark mark;
    if (!mark.held())
        return 0;
    int changed = 0;
    for (node_list* l : {&core.d_node_list, &list})
        for (d_node* d : d_nodes_of(*l)) {
            if (!first_end_active(d) || (d->marks & mark.bit()) || !propagates(d))
                continue;
            g_node* p = d->first_end_node();
            g_node* q = d->second_end_node();
            if (!p || !q || identical_nodes(p, q))
                continue;
            pointer_stack vp;
            pointer_stack vq;
            pointer_stack found;
            changed |= propagate_through_symmetries(d, d->d_type, p, q, vp, vq, found, mark.bit(), &list);
            constraint_node* c = nullptr;
            while (found.pop(c))
                c->marks &= ~mark.bit();
        }
    // Clearing both lists completely also catches marks on constraints that were not handed back
    // in found.
    for (node_list* l : {&core.d_node_list, &list})
        l->for_each([&](node_link* n) { n->marks &= ~mark.bit(); });
    mark.release();
    return changed;
}

// The members of a's class (over the selector's links), a first.
std::vector<g_node*> class_of(g_node* a, int selector)
{
    std::vector<g_node*> out {a};
    // out grows while it is walked, so the loop uses an index; push_back may move the storage.
    // With a linked to c and c to d, it goes from {a} to {a, c} to {a, c, d}, and the seen test
    // ends the walk on closed loops.
    for (std::size_t i = 0; i < out.size(); ++i)
        for (incidence_entry* e : d_entries(out[i], 0)) {
            d_node* d = entry_d(e);
            g_node* far = e->partner->node();
            if (!d->accepts(selector) || !far)
                continue;
            bool seen = false;
            for (g_node* x : out)
                seen = seen || x == far;
            if (!seen)
                out.push_back(far);
        }
    return out;
}

// b is a's image, so what shares a's centre has an image sharing b's centre. With axis x = 0 and a
// and c centred at (-3, 0), both b and c's image m are centred at (3, 0). Two points with one
// centre are the same point, hence the identity relation.
int mirror_concentric_class(g_node* a, g_node* b, g_node* axis, node_list& list)
{
    if (a->same_concentric_label(b))
        return 0;
    int added = 0;
    for (g_node* c : class_of(a, 1)) {
        g_node* m = c->mirror_about(axis);
        if (!m || m->same_concentric_label(b) || !b->pair_is_rigid(m))
            continue;
        b->add_relation(b->kind() == ZEM_POINT && m->kind() == ZEM_POINT ? ZEM_IDENTICAL : ZEM_CONCENTRIC, m, &list);
        added = 1;
    }
    return added;
}

// Reflection keeps angles between directions. With the axis at 0 degrees, a at 30 and c at 120, b
// is at -30 and m at -120, which is the direction 60, so m is perpendicular to b as c is to a.
int mirror_direction_class(g_node* a, g_node* b, g_node* axis, node_list& list)
{
    if (a->same_parallel_label(b) || a->perpendicular_labels(b))
        return 0;
    int added = 0;
    for (g_node* c : class_of(a, 3)) {
        g_node* m = c->mirror_about(axis);
        if (!m || !b->pair_is_rigid(m))
            continue;
        if (c->same_parallel_label(a) && !b->same_parallel_label(m)) {
            b->add_relation(ZEM_PARALLEL, m, &list);
            added = 1;
        } else if (c->perpendicular_labels(a) && !b->perpendicular_labels(m)) {
            b->add_relation(ZEM_PERPENDICULAR, m, &list);
            added = 1;
        }
    }
    return added;
}

// Carries relations from one member's class to the other member. The reverse direction is tried
// only when the first added nothing.
int mirror_label_classes(const std::vector<d_node*>& edges, node_list& list)
{
    int changed = 0;
    for (d_node* d : edges) {
        if (!is_axis_edge(d) || d->is_active_satisfied())
            continue;
        g_node* q = d->first_member();
        g_node* r = d->second_member();
        g_node* s = d->axis_node();
        if (!q || !r || !s)
            continue;
        if (q->has_center_point()) {
            if (!mirror_concentric_class(q, r, s, list))
                changed |= mirror_concentric_class(r, q, s, list);
            else
                changed = 1;
        } else if (q->is_oriented()) {
            if (!mirror_direction_class(q, r, s, list))
                changed |= mirror_direction_class(r, q, s, list);
            else
                changed = 1;
        }
    }
    return changed;
}

// If q and r are perpendicular, their axis s lies at 45 degrees to both. A member running with s
// is then at 45 degrees to an axis parallel to q or r, and its image is at -45, so the two are
// perpendicular.
int perpendicular_mirror_pairs(const std::vector<d_node*>& edges, node_list& list)
{
    int changed = 0;
    for (d_node* d : edges) {
        if (!is_axis_edge(d) || !first_end_active(d) || !d->first_member() || !d->first_member()->is_oriented())
            continue;
        const member_view v(first_member_edge(d));
        g_node* q = v.m;
        g_node* r = v.p;
        g_node* s = v.a;
        if (!v.complete() || !q->perpendicular_labels(r))
            continue;
        for (incidence_entry* x : exits_of(s, 3, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
            d_node* m = entry_d(x);
            g_node* axis = m->axis_node();
            g_node* member = x->node();
            g_node* partner = x->other_node();
            if (!axis || !member || !partner || !(axis->same_parallel_label(q) || axis->same_parallel_label(r)))
                continue;
            if (!member->perpendicular_labels(partner) && member->pair_is_rigid(partner)) {
                member->add_relation(ZEM_PERPENDICULAR, partner, &list);
                changed = 1;
            }
        }
    }
    return changed;
}

// Two lines that are not parallel and are mirrored onto each other about two axes meet those axes
// in one point. A node on two of the four lines is therefore at that point and belongs on the
// others as well.
int mirror_quadrilaterals(const std::vector<d_node*>& edges, node_list& list)
{
    int changed = 0;
    for (d_node* d : edges) {
        if (!is_axis_edge(d) || !first_end_active(d) || d->is_active_satisfied() || !d->first_member() ||
            d->first_member()->kind() != ZEM_LINE)
            continue;
        d_node* edge = first_member_edge(d);
        g_node* r = edge ? edge->first_end_node() : nullptr;
        g_node* s = r ? edge->mirror_partner(r) : nullptr;
        g_node* a = edge ? edge->axis_node() : nullptr;
        if (!r || !s || !a || r->same_parallel_label(s))
            continue;
        for (incidence_entry* other : member_edges(r)) {
            g_node* p4 = entry_d(other)->axis_node();
            if (entry_d(other) == edge || !p4 || !identical_nodes(other->other_node(), s))
                continue;
            g_node* four[4] = {r, s, a, p4};
            std::vector<incidence_entry*> collected;
            for (g_node* g : four)
                for (incidence_entry* e : stack_edges(g, ZEM_COINCIDENT))
                    collected.push_back(e);
            for (incidence_entry* c : collected) {
                g_node* e = c->other_node();
                int joined[4] = {0, 0, 0, 0};
                for (incidence_entry* x : collected)
                    if (identical_nodes(x->other_node(), e))
                        for (int i = 0; i < 4; ++i)
                            joined[i] |= identical_nodes(x->node(), four[i]);
                // One line proves nothing about the others, and with four there is nothing to add.
                // A node on r and a gives {1, 0, 1, 0}, count 2, so s and p4 are the candidates.
                const int count = joined[0] + joined[1] + joined[2] + joined[3];
                if (count < 2 || count > 3)
                    continue;
                for (int i = 0; i < 4; ++i)
                    if (!joined[i] && e->pair_is_rigid(four[i])) {
                        e->add_d(four[i], ZEM_COINCIDENT, &list, nullptr, 0);
                        changed = 1;
                    }
            }
        }
    }
    return changed;
}

}  // namespace

// Runs every rule even after one has changed something, and answers nonzero if any did.
// d_nodes_of(list) is read anew for each call, so a rule sees the symmetries that earlier ones
// added.
int apply_symmetry_rule_set(system_core& core)
{
    if (!core.state_record()->symmetry_constraints)
        return 0;
    node_list& list = core.internal_d_node_list;
    int changed = compose_symmetries(d_nodes_of(list), list);
    changed |= circle_chord_axes(core, d_nodes_of(list), list);
    changed |= mirror_rigid_groups(core, d_nodes_of(list), list);
    changed |= propagate_relations(core, list);
    changed |= mirror_label_classes(d_nodes_of(list), list);
    changed |= infer_parallels_from_axes(list, &list);
    changed |= perpendicular_mirror_pairs(d_nodes_of(list), list);
    changed |= mirror_quadrilaterals(d_nodes_of(list), list);
    changed |= apply_coincidence_parallelograms(core.d_node_list, &list);
    changed |= apply_coincidence_parallelograms(list, &list);
    return changed;
}

}  // namespace reduction
