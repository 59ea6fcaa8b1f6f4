// The identity, coincidence and duplicate rules of the prune loop: relations
// of a constraint with itself, duplicated constraints, points joined through
// centres, concentric circles that touch or share a point, and parallel lines
// through one point or tangent to one circle on one side.

#include "evaluation/reduction_rules.h"
#include "evaluation/reduction_support.h"
#include "evaluation/symmetry_patterns.h"
#include "geometry/analysis_tests.h"
#include "geometry/closest_points.h"
#include "geometry/geometry_object_values.h"
#include "geometry/help_points.h"
#include "interface/zem_codes.h"
#include "constructive/composites/symmetry_node.h"
#include "model/abort_poll.h"
#include "model/dimension_end_geometry.h"
#include "model/node_geometry.h"
#include "model/node_mark.h"
#include "model/pointer_stack.h"
#include "model/system_core.h"
#include "model/system_state.h"
#include "model/engine_settings.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace reduction {

namespace {

// Runs f on every node of list that does not carry a fresh mark, then marks
// the node's rigid class; the mark is cleared and released at the end.
template <class F>
void for_each_unmarked(g_node_list& list, F f)
{
    node_mark mark;
    if (!mark.held())
        return;
    for (g_node* g : nodes_of(list)) {
        if (g->marks & mark.bit())
            continue;
        f(g, mark.bit());
        g->set_mark_through_rigid(mark.bit());
    }
    list.clear_mark_recursive(mark.bit());
    mark.release();
}

d_node* d_of(const incidence_entry* e) { return e->constraint->as_d_node(); }

int has_kind(const g_node* g, int kind) { return g && g->kind() == kind; }

int both_fixed(const g_node* a, const g_node* b) { return a->is_fixed() && b->is_fixed(); }
int both_owned(const g_node* a, const g_node* b) { return a->owner_node() && b->owner_node(); }

}  // namespace

namespace {

// Whether g (or a node rigidly joined to it) has an active coincidence with
// a node identical to target.
int lies_on(g_node* g, g_node* target)
{
    for (incidence_entry* e : stack_edges(g, ZEM_COINCIDENT))
        if (e->other_node()->same_identical_label(target))
            return 1;
    return 0;
}

// A member that is its own mirror image lies on the axis.
void resolve_self_mirror(system_core& core, d_node* edge)
{
    g_node* m = edge->first_end_node();
    g_node* partner = edge->mirror_partner(m);
    g_node* axis = edge->axis_node();
    if (!partner || !axis || !m->same_identical_label(partner))
        return;
    switch (m->kind()) {
    case ZEM_POINT:
        edge->set_status_and_hide(11);
        if (!lies_on(m, axis) && axis->pair_is_rigid(m))
            axis->add_d(m, ZEM_COINCIDENT, &core.internal_d_node_list, nullptr, 1);
        break;
    case ZEM_CIRCLE:
    case ZEM_ELLIPSE: {
        g_node* centre = m->make_centre_point(&core.internal_d_node_list);
        if (m->kind() == ZEM_CIRCLE)
            edge->set_status_and_hide(11);
        if (centre && !lies_on(centre, axis))
            axis->add_d(centre, ZEM_COINCIDENT, &core.internal_d_node_list, nullptr, 1);
        break;
    }
    default:
        break;
    }
}

}  // namespace

void resolve_self_relations(system_core& core, node_list& list)
{
    for_each_d(list, [&](d_node* d) {
        // The type first: it sits in the constraint's own first line.
        if ((d->d_type != ZEM_TANGENT && d->d_type != 16) || !first_end_active(d))
            return;
        if (d->d_type == ZEM_TANGENT && d->first_end_node()->same_identical_label(d->second_end_node()))
            d->set_status_and_hide(11);
        else if (d->d_type == 16)
            resolve_self_mirror(core, d);
    });
}

void hide_duplicate_constraints(system_core& core, g_node_list& list)
{
    for_each_unmarked(list, [&](g_node* p, std::uint32_t mark) {
        if (p->is_not_geometry())
            return;
        for (incidence_entry* e : stack_foreign_edges(p)) {
            if (!is_active(e))
                continue;
            d_node* c = d_of(e);
            if (!c || (c->d_type != ZEM_COINCIDENT && c->d_type != ZEM_TANGENT && c->d_type != 16))
                continue;
            g_node* s = e->other_node();
            if (!s || (s->marks & mark))
                continue;
            for (incidence_entry* f : stack_foreign_edges(s)) {
                if (!is_active(f) || f == e->partner || !is_active(e))
                    continue;
                d_node* c2 = d_of(f);
                if (!c2 || c2 == c || c2->d_type != c->d_type)
                    continue;
                // Across a member edge the far node is the member's partner.
                g_node* back = f->other_node();
                if (!back || !back->same_identical_label(p))
                    continue;
                if (c->d_type == 16) {
                    g_node* a1 = c->axis_node();
                    g_node* a2 = c2->axis_node();
                    if (c2->symmetry_node() == c->symmetry_node() || !a1 || !a2 || !a1->same_identical_label(a2))
                        continue;
                }
                auto curve = [](const d_node* x, int k) {
                    return has_kind(x->first_end_node(), k) || has_kind(x->second_end_node(), k);
                };
                if (c->d_type == ZEM_TANGENT && (curve(c, ZEM_ELLIPSE) || curve(c, ZEM_PARAMETRIC)))
                    continue;
                if (c->d_type == ZEM_COINCIDENT && curve(c, ZEM_PARAMETRIC))
                    continue;
                if (c2->is_protected())
                    c->set_status_and_hide(11);
                else
                    c2->set_status_and_hide(11);
            }
        }
    });
    if (core.state_record()->equal_distance_constraints)
        for_each_unmarked(list, [&](g_node* g, std::uint32_t) {
            if (g->is_point_or_line())
                reduce_duplicate_members(core, g);
        });
}

int identify_common_centres(system_core& core)
{
    int changed = 0;
    for_each_unmarked(core.geometry_list, [&](g_node* p, std::uint32_t) {
        if (p->kind() != ZEM_POINT)
            return;
        for (incidence_entry* e : d_entries(p, 0)) {
            d_node* c = d_of(e);
            if (!is_active(e) || c->d_type != ZEM_CONCENTRIC)
                continue;
            // The points reached from the far node through centre links,
            // each path visiting a node once.
            std::vector<g_node*> points;
            node_mark path;
            if (!path.held())
                return;
            struct walker {
                std::uint32_t bit;
                std::vector<g_node*>& points;
                void run(g_node* n, d_node* from)
                {
                    n->marks |= bit;
                    for (incidence_entry* x : d_entries(n, 0)) {
                        d_node* d = x->constraint->as_d_node();
                        g_node* far = x->other_node();
                        if (d == from || !d->accepts(1) || (far->marks & bit))
                            continue;
                        if (far->kind() == ZEM_POINT)
                            points.push_back(far);
                        else
                            run(far, d);
                    }
                    n->marks &= ~bit;
                }
            } w{path.bit(), points};
            w.run(e->other_node(), c);
            path.release();
            for (g_node* q : points) {
                if (q == p || q->same_identical_label(p) || !p->pair_is_rigid(q))
                    continue;
                p->add_relation(ZEM_IDENTICAL, q, &core.internal_d_node_list);
                changed = 1;
            }
        }
    });
    return changed;
}

int identify_tangent_concentric_circles(system_core& core)
{
    if (!core.state_record()->circles)
        return 0;
    int changed = 0;
    for (g_node* p : nodes_of(core.geometry_list)) {
        if (!is_circle_kind(p))
            continue;
        for (incidence_entry* e : d_entries(p, 0)) {
            if (!is_active(e))
                continue;
            d_node* c = d_of(e);
            g_node* q = e->other_node();
            if (!q->has_center_point() || q->same_identical_label(p) || !p->pair_is_rigid(q))
                continue;
            if (p->same_concentric_label(q) && p->same_equal_radius_label(q)) {
                p->add_relation(ZEM_IDENTICAL, q, &core.internal_d_node_list);
                changed = 1;
            } else if (c->d_type == ZEM_TANGENT && is_circle_kind(q) && p->same_concentric_label(q)) {
                c->set_status_and_hide(10);
                p->add_relation(ZEM_IDENTICAL, q, &core.internal_d_node_list);
                changed = 1;
            } else if (c->d_type == ZEM_COINCIDENT && q->kind() == ZEM_POINT) {
                for (incidence_entry* f : d_entries(q, 0)) {
                    d_node* c2 = d_of(f);
                    g_node* r = f->other_node();
                    if (!is_active(f) || f == e->partner || c2->d_type != ZEM_COINCIDENT || !is_circle_kind(r))
                        continue;
                    if (!r->same_concentric_label(p) || r->same_identical_label(p) || !p->pair_is_rigid(r) ||
                        both_fixed(p, r))
                        continue;
                    c2->set_status_and_hide(10);
                    p->add_relation(ZEM_IDENTICAL, r, &core.internal_d_node_list);
                    changed = 1;
                }
            }
        }
    }
    return changed;
}

namespace {

// Parallel lines through one point, or tangent to one circle on one side,
// are one line: the second incidence is implied. 1 when anything changed.
int coincident_parallel_scan(system_core& core, node_list& list, int& stopped)
{
    int count = 0;
    for_each_d(list, [&](d_node* c) {
        if (stopped)
            return;
        if (abort_poll(0)) {
            stopped = 1;
            count = 0;
            return;
        }
        if (!first_end_active(c))
            return;
        g_node* a = c->first_end_node();
        g_node* b = c->second_end_node();
        if (c->d_type == ZEM_COINCIDENT) {
            g_node* p = has_kind(a, ZEM_POINT) && has_kind(b, ZEM_LINE) ? a : has_kind(b, ZEM_POINT) && has_kind(a, ZEM_LINE) ? b : nullptr;
            if (!p)
                return;
            g_node* l = p == a ? b : a;
            for (incidence_entry* e : stack_edges(p, ZEM_COINCIDENT)) {
                d_node* d = d_of(e);
                g_node* q = e->other_node();
                if (!is_active(e) || d == c || !has_kind(q, ZEM_LINE) || !q->same_parallel_label(l) ||
                    q->same_identical_label(l))
                    continue;
                if (both_fixed(l, q) || !l->pair_is_rigid(q) || both_owned(l, q))
                    continue;
                d_node* other = q->find_constraint_to(l, ZEM_PARALLEL);
                if (other && !other->variable_link)
                    continue;
                l->add_relation(ZEM_IDENTICAL, q, &core.internal_d_node_list);
                d->set_status_and_hide(10);
                ++count;
            }
        } else if (c->d_type == ZEM_TANGENT) {
            g_node* circle = is_circle_kind(a) && has_kind(b, ZEM_LINE) ? a : is_circle_kind(b) && has_kind(a, ZEM_LINE) ? b : nullptr;
            if (!circle)
                return;
            g_node* l = circle == a ? b : a;
            for (incidence_entry* e : stack_edges(circle, ZEM_TANGENT)) {
                d_node* t = d_of(e);
                g_node* q = e->other_node();
                if (!is_active(e) || t == c || !has_kind(q, ZEM_LINE) || !q->same_parallel_label(l) ||
                    q->same_identical_label(l))
                    continue;
                if (both_fixed(l, q) || !l->pair_is_rigid(q) || both_owned(l, q))
                    continue;
                if (q->find_constraint_to(l, ZEM_PARALLEL))
                    continue;
                if (!circle->frustum() || !l->frustum() || !q->frustum() ||
                    !attachment_offset_test({circle->frustum(), l->frustum()}, {circle->frustum(), q->frustum()}))
                    continue;
                l->add_relation(ZEM_IDENTICAL, q, &core.internal_d_node_list);
                t->set_status_and_hide(10);
                ++count;
            }
        } else if (c->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER && a) {
            count += mirror_pair_axis_relations(c, a, c->mirror_partner(a), core.internal_d_node_list);
            if (first_end_active(c))
                count += mirrored_perpendicular_contacts(c, core.internal_d_node_list);
        }
    });
    return count;
}

}  // namespace

int identify_coincident_parallels(system_core& core, node_list& set_aside_b)
{
    int stopped = 0;
    int changed = 0;
    for (node_list* l : {&set_aside_b, &core.d_node_list, &core.internal_d_node_list})
        changed |= coincident_parallel_scan(core, *l, stopped) > 0;
    return changed;
}

namespace {

// The other member edge of the symmetry an edge at x belongs to.
d_node* other_member_edge(d_node* edge, g_node* x)
{
    auto* node = static_cast<::symmetry_node*>(edge->symmetry_node());
    if (!node)
        return nullptr;
    for (d_node* e : {static_cast<d_node*>(node->first_edge), static_cast<d_node*>(node->second_edge)})
        if (e && e != edge && first_end_active(e) && e->first_end_node() != x)
            return e;
    return nullptr;
}

int parallel_symmetry_walk(g_node* x, d_node* arrived, std::uint32_t mark, std::vector<d_node*>& closing)
{
    if (x->marks & mark)
        return 1;
    x->marks |= mark;
    for (incidence_entry* e : d_entries(x, 0)) {
        d_node* edge = d_of(e);
        if (edge == arrived || edge->d_type != 16)
            continue;
        d_node* other = other_member_edge(edge, x);
        if (!other)
            continue;
        g_node* y = other->first_end_node();
        if (y->same_parallel_label(x) && parallel_symmetry_walk(y, other, mark, closing))
            closing.push_back(edge);
    }
    return 0;
}

}  // namespace

void break_parallel_symmetry_cycles(system_core& core)
{
    node_mark mark;
    if (!mark.held())
        return;
    std::vector<d_node*> closing;
    for (g_node* g : nodes_of(core.geometry_list))
        if (g->kind() == ZEM_LINE && !(g->marks & mark.bit()))
            parallel_symmetry_walk(g, nullptr, mark.bit(), closing);
    for (d_node* edge : closing)
        edge->set_status_and_hide(10);
    core.geometry_list.clear_mark_recursive(mark.bit());
    mark.release();
}

namespace {

// Whether g has a coincidence with a node concentric with c (other than c).
int holds_centre_of(g_node* g, g_node* c)
{
    for (incidence_entry* e : stack_edges(g, ZEM_COINCIDENT))
        if (e->other_node() != c && e->other_node()->same_concentric_label(c))
            return 1;
    return 0;
}

// Whether g has a tangency or a coincidence with a node identical to x.
int touches(g_node* g, g_node* x) { return has_edge_to(g, ZEM_TANGENT, x) || has_edge_to(g, ZEM_COINCIDENT, x); }

// Point p on circle c and line l: when l joins the centres of c and of a
// circle d that c touches and p lies on, p is their touching point and its
// incidence on l is implied.
void line_of_centres(system_core& core, g_node* p, g_node* c, g_node* l, incidence_entry* e2)
{
    if (!holds_centre_of(l, c))
        return;
    for (incidence_entry* t : stack_edges(c, ZEM_TANGENT)) {
        g_node* d = t->other_node();
        if (!is_circle_kind(d) || !lies_on(p, d) || !holds_centre_of(l, d))
            continue;
        mark_implied(core, d_of(e2));
        return;
    }
}

// Point p on circle c and line l that c touches: a circle s that c touches
// and that touches l and p touches c at p, so that tangency is implied.
void common_tangent_point(system_core& core, g_node* p, g_node* c, g_node* l)
{
    const std::vector<incidence_entry*> tangents = stack_edges(c, ZEM_TANGENT);
    if (tangents.size() < 2)
        return;
    for (incidence_entry* at_l : tangents) {
        if (!identical_nodes(at_l->other_node(), l))
            continue;
        for (incidence_entry* t : tangents) {
            g_node* sc = t->other_node();
            if (t == at_l || !is_active(t) || !is_circle_kind(sc) || !touches(sc, l) || !touches(sc, p))
                continue;
            mark_implied(core, d_of(t));
            break;
        }
    }
}

// Point p on circle c and line l that c touches, p also on a circle d that
// touches l or c: a line through c's centre perpendicular to l passes
// through p, so its incidence with d's centre is implied.
void perpendicular_through_centres(system_core& core, g_node* p, g_node* c, g_node* l)
{
    g_node* z = c->find_point_through_identical();
    if (!z || !has_edge_to(c, ZEM_TANGENT, l))
        return;
    for (incidence_entry* ed : stack_edges(p, ZEM_COINCIDENT)) {
        g_node* d = ed->other_node();
        if (!is_active(ed) || !is_circle_kind(d) || identical_nodes(d, c) ||
            !(has_edge_to(d, ZEM_TANGENT, l) || has_edge_to(d, ZEM_TANGENT, c)))
            continue;
        for (incidence_entry* eg : stack_edges(z, ZEM_COINCIDENT)) {
            g_node* g = eg->other_node();
            if (!has_kind(g, ZEM_LINE) || !g->perpendicular_labels(l))
                continue;
            for (incidence_entry* f : stack_edges(g, ZEM_COINCIDENT))
                if (is_active(f) && f->other_node() != d && f->other_node()->same_concentric_label(d)) {
                    d_of(f)->set_status_and_hide(10);
                    hide_mirror_images(core, d_of(f), d_of(eg));
                }
        }
    }
}

// The point tests of a point on a circle and a line.
void point_on_circle_and_line(system_core& core, g_node* p)
{
    std::vector<incidence_entry*> on = stack_edges(p, ZEM_COINCIDENT);
    for (incidence_entry* e1 : on) {
        g_node* c = e1->other_node();
        if (!is_circle_kind(c))
            continue;
        for (incidence_entry* e2 : on) {
            g_node* l = e2->other_node();
            if (l->kind() != ZEM_LINE || !is_active(e1) || !is_active(e2))
                continue;
            line_of_centres(core, p, c, l, e2);
            if (is_active(e1) && is_active(e2))
                common_tangent_point(core, p, c, l);
            if (is_active(e1) && is_active(e2))
                perpendicular_through_centres(core, p, c, l);
        }
    }
}

std::vector<incidence_entry*> open_coincidences(g_node* g)
{
    pointer_stack stack;
    g->collect_open_edges_of_type(ZEM_COINCIDENT, stack);
    return popped(stack);
}

// Point p on a circle c and on a line through c's centre meeting c again at
// h (a diameter): a right angle at a third point u of c on a second line
// through p makes the incidence of its other side on h implied.
void diameter_right_angle(system_core& core, g_node* p)
{
    const std::vector<incidence_entry*> at_p = open_coincidences(p);
    if (at_p.size() < 3)
        return;
    for (incidence_entry* e3 : at_p) {
        g_node* p3 = e3->other_node();
        if (!has_kind(p3, ZEM_LINE))
            continue;
        for (incidence_entry* ec : at_p) {
            g_node* c = ec->other_node();
            if (!is_circle_kind(c) || !is_active(ec))
                continue;
            const std::vector<incidence_entry*> on_p3 = open_coincidences(p3);
            for (incidence_entry* ef : on_p3) {
                g_node* f = ef->other_node();
                if (!f->same_concentric_label(c) || f == c || identical_nodes(f, p))
                    continue;
                for (incidence_entry* eh : on_p3) {
                    g_node* h = eh->other_node();
                    if (identical_nodes(h, f) || identical_nodes(h, p) || !has_edge_to(c, ZEM_COINCIDENT, h))
                        continue;
                    for (incidence_entry* eo : at_p) {
                        g_node* o = eo->other_node();
                        if (!has_kind(o, ZEM_LINE) || o == p3 || !is_active(eo))
                            continue;
                        for (incidence_entry* eu : stack_edges(c, ZEM_COINCIDENT)) {
                            g_node* u = eu->other_node();
                            if (identical_nodes(u, p) || identical_nodes(u, h) || !has_edge_to(u, ZEM_COINCIDENT, o))
                                continue;
                            for (incidence_entry* ew : stack_edges(u, ZEM_COINCIDENT)) {
                                g_node* w = ew->other_node();
                                if (!has_kind(w, ZEM_LINE) || !w->perpendicular_labels(o))
                                    continue;
                                for (incidence_entry* x : stack_edges(w, ZEM_COINCIDENT))
                                    if (identical_nodes(x->other_node(), h))
                                        mark_implied(core, d_of(x));
                            }
                        }
                    }
                }
            }
        }
    }
}

// Circle c tangent to r and to line s, r tangent to s, the line through the
// two centres perpendicular to s: the tangency of c and r is implied.
void hide_tangency_on_perpendicular(system_core& core, g_node* c)
{
    std::vector<incidence_entry*> tangents = stack_edges(c, ZEM_TANGENT);
    g_node* z = c->find_point_through_identical();
    if (tangents.size() < 2 || !z)
        return;
    for (incidence_entry* tr : tangents) {
        g_node* r = tr->other_node();
        if (!is_active(tr) || !r->has_center_point())
            continue;
        for (incidence_entry* ts : tangents) {
            g_node* s = ts->other_node();
            if (s->kind() != ZEM_LINE || ts == tr)
                continue;
            int r_touches_s = 0;
            for (incidence_entry* x : stack_edges(r, ZEM_TANGENT))
                r_touches_s |= x->other_node()->same_identical_label(s);
            g_node* z2 = r->find_point_through_identical();
            if (!r_touches_s || !z2 || z2 == z)
                continue;
            g_node* f = z->common_coincident_line(z2);
            if (f && f->perpendicular_labels(s) && is_active(tr)) {
                mark_implied(core, d_of(tr));
                break;
            }
        }
    }
}

// The quarter of the ellipse a curve parameter falls in (even: about the
// major axis, odd: about the minor one).
long quarter_of(double t) { return static_cast<long>(std::floor((t + M_PI / 4) * 2 / M_PI)); }

// Ellipse e through p and touching a concentric circle c that p lies on: at
// a vertex of e the touching point is p, so p's incidence on c is implied
// when a line through p along or across e says which vertex.
void ellipse_vertex_point(system_core& core, g_node* e)
{
    const node_geometry_values ge(e->geometry.get());
    for (incidence_entry* ep : stack_edges(e, ZEM_COINCIDENT)) {
        g_node* p = ep->other_node();
        for (incidence_entry* pc : stack_edges(p, ZEM_COINCIDENT)) {
            g_node* c = pc->other_node();
            if (!is_active(pc) || !is_circle_kind(c) || !c->same_concentric_label(e) || !has_edge_to(e, ZEM_TANGENT, c))
                continue;
            d_node* ec = nullptr;
            for (incidence_entry* t : stack_edges(e, ZEM_TANGENT))
                if (identical_nodes(t->other_node(), c))
                    ec = d_of(t);
            for (incidence_entry* pm : stack_edges(p, ZEM_COINCIDENT)) {
                g_node* m = pm->other_node();
                const int along = has_kind(m, ZEM_LINE) && m->same_parallel_label(e);
                const int across = has_kind(m, ZEM_LINE) && m->perpendicular_labels(e);
                if ((!along && !across) || !ec)
                    continue;
                const node_geometry_values gp(p->geometry.get());
                const node_geometry_values gc(c->geometry.get());
                const dimension_end_data at_p = end_data_of(d_of(pc)->end_object, e->geometry.get(), p->geometry.get());
                const dimension_end_data at_c = end_data_of(ec->end_object, e->geometry.get(), c->geometry.get());
                double t1 = 0;
                double t2 = 0;
                if (!closest_parameters(t1, ge, &at_p, gp) || !closest_parameters(t2, ge, &at_c, gc))
                    continue;
                const long k1 = quarter_of(t1);
                const long k2 = quarter_of(t2);
                const int even = k1 % 2 == 0 && k2 % 2 == 0;
                const int odd = k1 % 2 != 0 && k2 % 2 != 0;
                if ((along && even) || (across && odd)) {
                    mark_implied(core, d_of(pc));
                    break;
                }
            }
        }
    }
}

}  // namespace

void hide_tangent_point_incidences(system_core& core)
{
    for_each_unmarked(core.geometry_list, [&](g_node* g, std::uint32_t) {
        if (g->kind() == ZEM_POINT) {
            point_on_circle_and_line(core, g);
            diameter_right_angle(core, g);
        }
        else if (is_circle_kind(g))
            hide_tangency_on_perpendicular(core, g);
        else if (g->kind() == ZEM_ELLIPSE)
            ellipse_vertex_point(core, g);
    });
}

namespace {

// Tangency cycles: two nodes of one label class (a and b) lead through
// tangencies (and for a point b through coincidences) to two further nodes
// of one class, and so on; when the two walks come back to nodes already on
// their path, the pairs around the loop fix one another and the last
// tangency at a circle is implied. Ordinal words mark the path: positive on
// the first walk, negative on the second.
struct cycle_search {
    system_core& core;
    std::vector<char>& flags;
    d_node* chosen = nullptr;
    int count = 0;

    void unflag(int label)
    {
        if (label > 0 && label < static_cast<int>(flags.size()))
            flags[static_cast<std::size_t>(label)] = 0;
    }
    void offer(g_node* g, d_node* t)
    {
        if (is_circle_kind(g)) {
            chosen = t;
            count = active_entries(g);
        }
    }
    int search(g_node* a, g_node* b, int d, g_node* ra, g_node* rb);
    static int active_entries(const g_node* g) { return g->incidence ? g->incidence->active_count : 0; }
};

int unusable_curve(const g_node* g) { return g->kind() == ZEM_ELLIPSE || g->kind() == ZEM_PARAMETRIC; }
std::size_t tangency_count(g_node* g) { return stack_edges(g, ZEM_TANGENT).size(); }

// Nodes a cycle may pass through as the second of a pair.
int qualifies(g_node* g)
{
    if (unusable_curve(g))
        return 0;
    if (is_circle_kind(g))
        return tangency_count(g) > 1;
    if (g->kind() == ZEM_POINT)
        return !stack_edges(g, ZEM_COINCIDENT).empty();
    if (g->kind() == ZEM_LINE)
        return stack_edges(g, ZEM_COINCIDENT).size() + tangency_count(g) > 1;
    return 0;
}

vector2 centre_of(g_node* g)
{
    vector2 out;
    if (frustum_geometry* f = g->frustum())
        f->circle_center(out, 1);
    return out;
}
double radius_of(g_node* g)
{
    frustum_geometry* f = g->frustum();
    return f && is_circle_kind(g) ? f->circle_radius(1) : 0.0;
}
double dot(const vector2& u, const vector2& v) { return u.x * v.x + u.y * v.y; }
// Offset from p to its nearest point on g.
vector2 offset_to(const vector2& p, g_node* g)
{
    frustum_geometry* f = g->frustum();
    if (!f)
        return {};
    return nearest_point_on_geometry(p, read_plain_geometry(*f), nullptr) - p;
}

// Whether the centres of circles u and v lie on one side of line or circle x;
// -1 for any other kind of x.
int centres_on_one_side(g_node* x, g_node* u, g_node* v)
{
    const vector2 cu = centre_of(u);
    const vector2 cv = centre_of(v);
    if (x->kind() == ZEM_LINE)
        return dot(offset_to(cu, x), offset_to(cv, x)) > 0.0;
    if (is_circle_kind(x)) {
        const vector2 z = centre_of(x);
        const double rho = radius_of(x);
        return ((cu - z).length() - rho) * ((cv - z).length() - rho) > 0.0;
    }
    return -1;
}

// Whether the step from (ra, rb) through (a, b) to (s, s2) keeps the two walks
// in the same configuration.
int configuration_agrees(g_node* ra, g_node* rb, g_node* a, g_node* b, g_node* s, g_node* s2)
{
    if (!ra || !rb)
        return 1;
    if (is_circle_kind(ra) && is_circle_kind(s)) {
        const int side_a = centres_on_one_side(a, ra, s);
        if (side_a < 0)
            return 1;
        if (rb->kind() == ZEM_POINT || s2->kind() == ZEM_POINT)
            return side_a;
        if (!is_circle_kind(rb) || !is_circle_kind(s2))
            return 1;
        const int side_b = centres_on_one_side(b, rb, s2);
        return side_b < 0 || side_b == side_a;
    }
    if (b->kind() == ZEM_POINT)
        return 1;
    const vector2 q = position_of(a);
    const vector2 r = position_of(b);
    const double first = dot(offset_to(r, rb), offset_to(q, ra));
    const double second = dot(offset_to(r, s2), offset_to(q, s));
    return first * second > 0.0;
}

// A cycle closing at its start: the configuration of the first step out of
// the start pair (p, c) seen from (a, b).
int closing_agrees(g_node* a, g_node* b, g_node* p, g_node* c)
{
    for (incidence_entry* ex : d_entries(p, 0)) {
        g_node* x = ex->other_node();
        if (!x || x->ordinal != 2)
            continue;
        for (incidence_entry* ey : d_entries(c, 0)) {
            g_node* y = ey->other_node();
            if (y && y->ordinal == -2)
                return configuration_agrees(a, b, p, c, x, y);
        }
    }
    return 0;
}

// The nodes of g's list that are identical to g.
std::vector<g_node*> identical_in_list(g_node* g)
{
    std::vector<g_node*> out;
    if (auto* list = static_cast<node_list*>(g->list())) {
        list->for_each([&](node_link* n) {
            auto* x = static_cast<g_node*>(n);
            if (x->same_identical_label(g))
                out.push_back(x);
        });
    } else {
        out.push_back(g);
    }
    return out;
}

int cycle_search::search(g_node* a, g_node* b, int d, g_node* ra, g_node* rb)
{
    a->ordinal = d;
    if (b->ordinal == 0)
        b->ordinal = -d;
    if (a->kind() != ZEM_LINE)
        unflag(a->concentric_label);
    for (incidence_entry* ea : d_entries(a, 0)) {
        if (ea->hidden)
            continue;
        d_node* t = entry_d(ea);
        g_node* s = ea->other_node();
        if (!t || !s || t->d_type != ZEM_TANGENT || t->ordinal != 0 || unusable_curve(s) || tangency_count(s) < 2 ||
            (a->kind() == ZEM_LINE && s->kind() == ZEM_LINE))
            continue;
        for (incidence_entry* eb : d_entries(b, 0)) {
            if (eb->hidden || ea->hidden)
                break;
            d_node* t2 = entry_d(eb);
            g_node* s2 = eb->other_node();
            if (!t2 || !s2 || t2 == t)
                continue;
            const int by_coincidence = t2->d_type == ZEM_COINCIDENT;
            if (!(by_coincidence || (b->kind() != ZEM_POINT && t2->d_type == ZEM_TANGENT)))
                continue;
            if (!s->same_kind_and_label(s2) || s->same_identical_label(s2) || !qualifies(s2) ||
                !configuration_agrees(ra, rb, a, b, s, s2))
                continue;
            int hidden_t = 0;
            for (g_node* p : identical_in_list(s)) {
                for (g_node* c : identical_in_list(s2)) {
                    if (p->ordinal > 0 && c->ordinal < 0) {
                        if (c->ordinal != -1 || c->kind() == ZEM_POINT || closing_agrees(a, b, p, c)) {
                            const int r = p->ordinal;
                            if (d - r > 2) {
                                chosen = nullptr;
                                count = 500;
                                offer(a, t);
                                a->ordinal = 0;
                                b->ordinal = 0;
                                return r;
                            }
                        }
                        continue;
                    }
                    if (s->ordinal != 0)
                        continue;
                    t->ordinal = 1;
                    t2->ordinal = 2;
                    s->ordinal = d + 1;
                    if (s2->ordinal == 0)
                        s2->ordinal = -(d + 1);
                    const int r = search(p, c, d + 1, a, b);
                    if (s2->ordinal == -(d + 1))
                        s2->ordinal = 0;
                    s->ordinal = 0;
                    t->ordinal = 0;
                    t2->ordinal = 0;
                    if (r <= 0 || d < r)
                        continue;
                    if (count >= active_entries(a))
                        offer(a, t);
                    if (count >= active_entries(b))
                        offer(b, t2);
                    if (d != r) {
                        a->ordinal = 0;
                        b->ordinal = 0;
                        return r;
                    }
                    // The cycle closes here.
                    if (chosen) {
                        d_node* hide = chosen;
                        chosen = nullptr;
                        hidden_t = hide == t;
                        hide->set_status_and_hide(10);
                        hide_mirror_images(core, hide);
                    }
                    goto next_b;
                }
            }
        next_b:
            if (hidden_t)
                break;
        }
    }
    if (b->ordinal == -a->ordinal)
        b->ordinal = 0;
    a->ordinal = 0;
    return 0;
}

void clear_bucket_ordinals(g_node_list* buckets, int from, int to)
{
    for (int j = from; j < to; ++j)
        buckets[j].for_each([](node_link* n) { n->ordinal = 0; });
}

}  // namespace

int is_tangency_cycle_group(const g_node* first, std::size_t nodes, int j)
{
    if (nodes < 2 || !first)
        return 0;
    return (first->kind() == ZEM_LINE || first->kind() == ZEM_ELLIPSE) && first->parallel_label == j ? 0 : 1;
}

void hide_tangency_cycles(system_core& core, g_node_list* buckets, int count)
{
    if (!buckets || count < 3)
        return;
    const int m = count / 2 + 1;
    std::vector<char> flags(static_cast<std::size_t>(m), 0);
    int flagged = 0;
    for (int j = 1; j < m; ++j) {
        if (!is_tangency_cycle_group(static_cast<const g_node*>(buckets[j].first()),
                                     static_cast<std::size_t>(buckets[j].count()), j))
            continue;
        flags[static_cast<std::size_t>(j)] = 1;
        ++flagged;
    }
    if (flagged < 2)
        return;
    const engine_settings& settings = active_settings();
    const double res = settings.res_linear;
    const double size = settings.res_linear / settings.res_angular;
    cycle_search cycles{core, flags};
    for (;;) {
        double bx = size;
        double by = size;
        int chosen = 0;
        for (int j = 1; j < m; ++j) {
            if (!flags[static_cast<std::size_t>(j)])
                continue;
            auto* first = static_cast<g_node*>(buckets[j].first());
            if (!first)
                continue;
            const vector2 at = position_of(first);
            if (bx - at.x > res) {
                chosen = j;
                bx = at.x;
                by = at.y;
            } else if (std::fabs(bx - at.x) < res && by - at.y > res) {
                chosen = j;
                by = at.y;
            }
        }
        if (!chosen)
            break;
        flags[static_cast<std::size_t>(chosen)] = 0;
        const std::vector<g_node*> bucket = nodes_of(buckets[chosen]);
        for (std::size_t i = 0; i < bucket.size(); ++i) {
            g_node* p4 = bucket[i];
            if (unusable_curve(p4) || tangency_count(p4) < 2)
                continue;
            for (std::size_t k = 0; k < bucket.size(); ++k) {
                g_node* p3 = bucket[k];
                if (p3->same_identical_label(p4) || !qualifies(p3))
                    continue;
                g_node* first = p4;
                g_node* second = p3;
                if (p3->kind() != ZEM_POINT && (radius_of(p4) > radius_of(p3)) != (i < k))
                    std::swap(first, second);
                cycles.chosen = nullptr;
                cycles.count = 0;
                cycles.search(first, second, 1, nullptr, nullptr);
                clear_bucket_ordinals(buckets, 1, count);
            }
        }
    }
    clear_bucket_ordinals(buckets, 0, count);
}

}  // namespace reduction
