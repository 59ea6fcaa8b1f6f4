// The circle and tangency rules of the prune loop: the radius to a tangent
// point is perpendicular to the tangent, a parallelogram inscribed in a
// circle is a rectangle, circles between two parallel tangents have their
// centres on the midline, the normal at a tangent point passes through the
// centre, and a right angle in a circle stands on a diameter.

#include "evaluation/reduction_rules.h"
#include "evaluation/reduction_support.h"
#include "geometry/help_points.h"
#include "interface/zem_codes.h"
#include "model/dimension_end_geometry.h"
#include "model/node_mark.h"
#include "model/pointer_stack.h"
#include "model/system_core.h"
#include "model/system_state.h"

#include <vector>

namespace reduction {

namespace {

// The far nodes of g's coincidences of the given kind (-1: any kind).
std::vector<incidence_entry*> on_of_kind(g_node* g, int kind)
{
    // Entries are returned instead of the nodes themselves, because the rules need the constraint
    // behind an incidence to mark it as implied.
    std::vector<incidence_entry*> out;
    for (incidence_entry* e : list_edges(g, ZEM_COINCIDENT))
        if (kind < 0 || e->other_node()->kind() == kind)
            out.push_back(e);
    return out;
}

// The entry of g's coincidence (or, with d_type, other incidence) with a
// node identical to target.
incidence_entry* entry_to(g_node* g, g_node* target, int d_type = ZEM_COINCIDENT)
{
    // Compares identical labels, so another node that stands for the same element is found too.
    // The result is null if there is none.
    for (incidence_entry* e : list_edges(g, d_type))
        if (e->other_node()->same_identical_label(target))
            return e;
    return nullptr;
}

// Searches the coincidences of g, not those of target.
int lies_on(g_node* g, g_node* target) { return entry_to(g, target) != nullptr; }

// Whether the line passes through a node concentric with c.
int through_centre_of(g_node* line, g_node* c)
{
    // c shares its own concentric label, so it is excluded by pointer; a separate node such as the
    // centre point has to be on the line.
    for (incidence_entry* e : list_edges(line, ZEM_COINCIDENT))
        if (e->other_node()->same_concentric_label(c) && e->other_node() != c)
            return 1;
    return 0;
}

// The entry must not be null; results of entry_to need a check first.
d_node* d_of(const incidence_entry* e) { return e->constraint->as_d_node(); }

// The radius to a tangent point: for the tangency of circle r and line s.
int radius_to_tangent_point(system_core& core, d_node* t)
{
    g_node* a = t->first_end_node();
    g_node* b = t->second_end_node();
    // The tangency may name the circle first or second. Any pairing other than one circle with one
    // line leaves r null, and the rule does not apply.
    g_node* r = is_circle_kind(a) && b->kind() == ZEM_LINE ? a : is_circle_kind(b) && a->kind() == ZEM_LINE ? b : nullptr;
    if (!r)
        return 0;
    g_node* s = r == a ? b : a;
    for (incidence_entry* pe : on_of_kind(r, ZEM_POINT)) {
        g_node* p = pe->other_node();
        // A point on both the circle and its tangent line is the touching point.
        if (!lies_on(p, s))
            continue;
        for (incidence_entry* le : on_of_kind(p, ZEM_LINE)) {
            g_node* p4 = le->other_node();
            // Lines that are already perpendicular to s are passed over, so the rule does not add
            // the same relation again on a later round. Parallel or identical lines cannot be the
            // radius, and the pair must be rigid.
            if (!is_active(le) || p4->same_identical_label(s) || p4->same_parallel_label(s) ||
                p4->perpendicular_labels(s) || !s->pair_is_rigid(p4))
                continue;
            if (!through_centre_of(p4, r))
                continue;
            // The perpendicular relation takes the place of an incidence. A line through the
            // centre and perpendicular to s meets s at the touching point, so p4 need not be tied
            // to that point any more and its coincidence is marked as implied.
            s->add_relation(ZEM_PERPENDICULAR, p4, &core.internal_d_node_list);
            mark_implied(core, d_of(le));
            return 1;
        }
    }
    return 0;
}

// A parallelogram inscribed in circle p is a rectangle.
int inscribed_parallelogram(system_core& core, g_node* p)
{
    std::vector<incidence_entry*> points = on_of_kind(p, ZEM_POINT);
    if (points.size() < 4)
        return 0;
    int added = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        g_node* p2 = points[i]->other_node();
        // Set once a rectangle is found at p2; it ends the j and k loops and makes the loop over h
        // skip its remaining lines, so one corner yields at most one relation.
        int next_p2 = 0;
        for (std::size_t j = i + 1; j < points.size() && !next_p2; ++j) {
            g_node* p3 = points[j]->other_node();
            g_node* l1 = p2->common_coincident_line(p3);
            if (!l1)
                continue;
            // k runs over all points, not just those after j, because p3 and d have different
            // parts: l1 is the side to p3, l2 the side to d.
            for (std::size_t k = 0; k < points.size() && !next_p2; ++k) {
                g_node* d = points[k]->other_node();
                if (k == i || k == j)
                    continue;
                g_node* l2 = p2->common_coincident_line(d);
                // A pair that is already perpendicular has nothing to gain, and skipping it keeps
                // the relation from being added twice.
                if (!l2 || l2->perpendicular_labels(l1) || l2->same_identical_label(l1) || !l1->pair_is_rigid(l2))
                    continue;
                for (incidence_entry* he : on_of_kind(d, ZEM_LINE)) {
                    g_node* h = he->other_node();
                    if (next_p2 || !h->same_parallel_label(l1))
                        continue;
                    for (incidence_entry* oe : on_of_kind(h, ZEM_POINT)) {
                        g_node* o = oe->other_node();
                        // The fourth corner must be a further point of the circle on h, the side
                        // through d parallel to l1.
                        if (o->same_identical_label(d) || o->same_identical_label(p3) ||
                            o->same_identical_label(p2) || !lies_on(o, p))
                            continue;
                        g_node* m = p3->common_coincident_line(o);
                        if (m && m->same_parallel_label(l2)) {
                            // Opposite angles add up to 180 degrees in a quadrilateral inscribed
                            // in a circle and are equal in a parallelogram, so each is 90. One
                            // perpendicular pair of sides is enough to state that.
                            l1->add_relation(ZEM_PERPENDICULAR, l2, &core.internal_d_node_list);
                            added = next_p2 = 1;
                            break;
                        }
                    }
                }
            }
        }
    }
    return added;
}

// Circles between two parallel tangents of p have their centres on the
// midline through p's centre.
int centre_on_midline(system_core& core, g_node* p)
{
    std::vector<incidence_entry*> tangents = list_edges(p, ZEM_TANGENT);
    g_node* z = p->find_identical_partner();
    // Without z there is no node from which to find the midline, and one tangent alone has no
    // partner.
    if (tangents.size() < 2 || !z)
        return 0;
    int count = 0;
    for (std::size_t i = 0; i < tangents.size(); ++i) {
        g_node* d = tangents[i]->other_node();
        // A circle p accepts lines and circles as tangents, whereas an ellipse p accepts lines
        // only.
        if (!(d->kind() == ZEM_LINE || (is_circle_kind(p) && is_circle_kind(d))))
            continue;
        for (std::size_t j = i + 1; j < tangents.size(); ++j) {
            g_node* f = tangents[j]->other_node();
            if (!f->same_kind_and_label(d) || f->same_identical_label(d))
                continue;
            for (incidence_entry* he : list_edges(z, ZEM_COINCIDENT)) {
                g_node* h = he->other_node();
                // h runs through the centre z of p, agrees with d and f in kind and label, and is
                // neither of them. That makes it the midline.
                if (!h->same_kind_and_label(d) || h->same_identical_label(d) || h->same_identical_label(f))
                    continue;
                for (incidence_entry* me : list_edges(d, ZEM_TANGENT)) {
                    g_node* m = me->other_node();
                    if (!is_circle_kind(m) || m->same_identical_label(p))
                        continue;
                    // m already touches d; the rule needs its tangency to f as well, since that is
                    // the one to be given up.
                    incidence_entry* fm = entry_to(f, m, ZEM_TANGENT);
                    if (!is_active(fm))
                        continue;
                    // Take tangents at heights 0 and 10 and the midline at 5. A circle touching
                    // the lower line with its centre at height 5 has radius 5, so it reaches
                    // height 10 by itself. The tangency to f therefore follows from the one to d
                    // and the centre on h.
                    count += mark_implied(core, d_of(fm));
                    // If h does not hold the centre of m yet, the incidence that replaces the
                    // tangency has to be made here. The method then returns at once; where the
                    // centre is already on h, the search goes on and further tangencies can be
                    // marked.
                    if (!through_centre_of(h, m)) {
                        g_node* centre = m->make_centre_point(&core.internal_d_node_list);
                        h->add_d(centre, ZEM_COINCIDENT, &core.internal_d_node_list, nullptr, 1);
                        return 1;
                    }
                }
            }
        }
    }
    return count;
}

// The normal at a tangent point passes through the centre.
int normal_at_tangent_point(system_core& core, g_node* p)
{
    int count = 0;
    for (incidence_entry* te : list_edges(p, ZEM_TANGENT)) {
        g_node* t = te->other_node();
        if (t->kind() != ZEM_LINE)
            continue;
        for (incidence_entry* pe : on_of_kind(p, ZEM_POINT)) {
            g_node* pt = pe->other_node();
            // pt lies on both the circle and the line, so it is the touching point.
            if (!lies_on(pt, t))
                continue;
            for (incidence_entry* ne : on_of_kind(pt, ZEM_LINE)) {
                g_node* n = ne->other_node();
                if (!is_active(ne) || !n->perpendicular_labels(t))
                    continue;
                // e stays null when the incidence of the normal with the touching point is
                // protected. The branches below use that to choose what may be given up.
                d_node* e = d_of(ne)->is_protected() ? nullptr : d_of(ne);
                // The normal holds both the touching point and the centre, and given the right
                // angle one of them implies the other. The incidence with the touching point goes
                // first; if it is protected, the one with the centre goes instead.
                if (through_centre_of(n, p)) {
                    if (e) {
                        count += mark_implied(core, e);
                    } else {
                        for (incidence_entry* ce : list_edges(n, ZEM_COINCIDENT))
                            if (ce->other_node()->same_concentric_label(p) && ce->other_node() != p) {
                                count += mark_implied(core, d_of(ce));
                                break;
                            }
                    }
                } else if (e) {
                    // An exchange: the normal gives up the touching point and receives the centre.
                    // Being perpendicular to t and passing through the centre, it still meets the
                    // touching point. With a protected incidence neither step is done, as the
                    // centre would then be one condition too many.
                    mark_implied(core, e);
                    g_node* centre = p->make_centre_point(&core.internal_d_node_list);
                    n->add_d(centre, ZEM_COINCIDENT, &core.internal_d_node_list, nullptr, 1);
                    return 1;
                }
            }
        }
    }
    return count;
}

// A right angle at a point of the circle stands on a diameter.
int right_angle_in_circle(system_core& core, g_node* p)
{
    std::vector<incidence_entry*> points = on_of_kind(p, ZEM_POINT);
    // The vertex and one point on each leg are needed, so fewer than three points cannot form the
    // angle.
    if (points.size() < 3)
        return 0;
    int count = 0;
    for (incidence_entry* ce : points) {
        g_node* c = ce->other_node();
        for (incidence_entry* ee : on_of_kind(c, ZEM_LINE)) {
            g_node* e = ee->other_node();
            // The legs are found in both orders, as e and g run over the same lines.
            for (incidence_entry* ge : on_of_kind(c, ZEM_LINE)) {
                g_node* g = ge->other_node();
                if (!g->perpendicular_labels(e))
                    continue;
                for (incidence_entry* le : points) {
                    g_node* l = le->other_node();
                    if (l->same_identical_label(c) || !lies_on(l, e))
                        continue;
                    for (incidence_entry* tl : on_of_kind(l, ZEM_LINE)) {
                        g_node* t = tl->other_node();
                        // t leaves the end l of the first leg and must be neither leg, so that it
                        // can be the side opposite the right angle.
                        if (t->same_identical_label(e) || t->same_identical_label(g))
                            continue;
                        for (incidence_entry* we : points) {
                            g_node* w = we->other_node();
                            // w is the end of the second leg and lies on t as well, which closes
                            // the triangle. The centre test is repeated for each w because the
                            // lines below add just such an incidence to t.
                            if (w->same_identical_label(c) || w->same_identical_label(l) || !lies_on(w, g) ||
                                !lies_on(w, t) || through_centre_of(t, p))
                                continue;
                            // On a circle of radius 5 about (0, 0), take c = (3, 4), l = (-5, 0)
                            // and w = (5, 0). The legs (-8, -4) and (2, -4) have product -16 + 16
                            // = 0, so the angle is right, and t, the line through l and w,
                            // contains (0, 0).
                            g_node* centre = p->make_centre_point(&core.internal_d_node_list);
                            t->add_d(centre, ZEM_COINCIDENT, &core.internal_d_node_list, nullptr, 1);
                            ++count;
                        }
                    }
                }
            }
        }
    }
    return count;
}

// Calls f for the nodes that no earlier marking has reached and adds up the results. Without a
// free mark f is not called at all and the sum is 0, which callers read as no change.
template <class F>
int walk_unmarked(g_node_list& list, F f)
{
    node_mark mark;
    if (!mark.held())
        return 0;
    int sum = 0;
    for (g_node* g : nodes_of(list)) {
        if (g->marks & mark.bit())
            continue;
        sum += f(g);
        g->set_mark_through_rigid(mark.bit());
    }
    // Clearing comes before the release so that the bit is handed back with no node still carrying
    // it.
    list.clear_mark_recursive(mark.bit());
    mark.release();
    return sum;
}

}  // namespace

int apply_tangent_perpendiculars(system_core& core)
{
    // The state record must exist, as it is dereferenced unchecked. With neither tangencies nor
    // circles in the system both rules would find nothing.
    const system_state& state = *core.state_record();
    if (!state.tangent_constraints && !state.circles)
        return 0;
    int changed = 0;
    // The callback can add relations to internal_d_node_list while that same list is being walked,
    // so for_each_d has to cope with a list that grows.
    for (node_list* l : {&core.d_node_list, &core.internal_d_node_list})
        for_each_d(*l, [&](d_node* d) {
            if (first_end_active(d) && d->d_type == ZEM_TANGENT)
                changed |= radius_to_tangent_point(core, d);
        });
    // The parallelogram rule runs even if the first pass has changed something. The comparison
    // turns the sum into 0 or 1 before it is combined.
    changed |= walk_unmarked(core.geometry_list, [&](g_node* g) {
        return is_circle_kind(g) ? inscribed_parallelogram(core, g) : 0;
    }) > 0;
    return changed;
}

// An ellipse takes part in the midline rule only. The normal of an ellipse does not in general
// pass through the centre, and a right angle in it need not stand on a diameter. The result is
// reduced to 0 or 1.
int apply_circle_centre_rules(system_core& core)
{
    const int sum = walk_unmarked(core.geometry_list, [&](g_node* g) {
        int n = 0;
        if (is_circle_kind(g) || g->kind() == ZEM_ELLIPSE)
            n = centre_on_midline(core, g);
        if (is_circle_kind(g)) {
            n += normal_at_tangent_point(core, g);
            n += right_angle_in_circle(core, g);
        }
        return n;
    });
    return sum > 0;
}

namespace {

dimension_end_data end_between(d_node* d, g_node* a, g_node* b)
{
    return end_data_of(d->end_object, a->geometry.get(), b->geometry.get(), d->d_type);
}

// Returns the first tangency found, or null, without testing whether it is active.
d_node* tangency_between(g_node* a, g_node* b)
{
    for (incidence_entry* e : stack_edges(a, ZEM_TANGENT))
        if (identical_nodes(e->other_node(), b))
            return entry_d(e);
    return nullptr;
}

// p, q and r touch pairwise and a fourth geometry touches all three alike:
// when the three touching points agree, the tangency of q and r is implied.
int hide_third_tangency(system_core& core, g_node* p, d_node* pq, g_node* q)
{
    for (incidence_entry* eqr : stack_edges(q, ZEM_TANGENT)) {
        g_node* r = eqr->other_node();
        d_node* qr = entry_d(eqr);
        // q touches r and p touches q by the choice of arguments; this third tangency closes the
        // ring. It is also the one kept when qr is hidden.
        d_node* rp = r ? tangency_between(r, p) : nullptr;
        if (!rp || !is_active(eqr))
            continue;
        for (incidence_entry* ef : d_entries(r, 0)) {
            const int t = ef->constraint->d_type;
            g_node* f = ef->other_node();
            // f must be a fourth geometry that meets p, q and r with the same type of constraint:
            // a tangent common to all three, or an element on which all three lie.
            if ((t != ZEM_TANGENT && t != ZEM_COINCIDENT) || !f || identical_nodes(f, p) || identical_nodes(f, q) ||
                !has_edge_to(f, t, p) || !has_edge_to(f, t, q))
                continue;
            // The test uses the present geometry values and configurations, since the pattern of
            // constraints alone does not show that the three touching points agree.
            const node_geometry_values gp(p->geometry.get());
            const node_geometry_values gq(q->geometry.get());
            const node_geometry_values gr(r->geometry.get());
            if (!triangle_help_points_agree(gp, gq, gr, end_between(pq, p, q), end_between(qr, q, r),
                    end_between(rp, p, r), pq->configuration, qr->configuration, rp->configuration))
                continue;
            // The search ends after one tangency is hidden, leaving pq and rp to carry the
            // conclusion.
            qr->set_status_and_hide(10);
            hide_mirror_images(core, qr, rp);
            return 1;
        }
    }
    return 0;
}

}  // namespace

// Unlike the rules above, this walk uses no marks, so every node of the list is looked at.
// Circles, ellipses and parametric curves with at least two tangencies can take the part of p.
void hide_mutual_tangencies(system_core& core)
{
    if (!core.state_record()->tangent_constraints)
        return;
    for (g_node* p : nodes_of(core.geometry_list)) {
        const int k = p->kind();
        if (!is_circle_kind(p) && k != ZEM_ELLIPSE && k != ZEM_PARAMETRIC)
            continue;
        const std::vector<incidence_entry*> tangents = stack_edges(p, ZEM_TANGENT);
        if (tangents.size() < 2)
            continue;
        for (incidence_entry* e : tangents) {
            g_node* q = e->other_node();
            // The tangencies were collected before the loop, and an earlier turn may have hidden
            // some of them, so each is tested again here. Lines are not accepted as q.
            if (q && q->kind() != ZEM_LINE && is_active(e))
                hide_third_tangency(core, p, entry_d(e), q);
        }
    }
}

}  // namespace reduction
