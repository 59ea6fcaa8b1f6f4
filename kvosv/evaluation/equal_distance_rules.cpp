// The equal-distance rules of the prune loop: duplicated member distances,
// equal chords that make parallelograms, and a zero distance that makes every
// distance of its group zero.

#include "evaluation/reduction_rules.h"
#include "evaluation/reduction_support.h"
#include "geometry/analysis_tests.h"
#include "interface/zem_codes.h"
#include "model/pointer_stack.h"
#include "model/system_core.h"
#include "model/system_state.h"
#include "model/v_node.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

namespace reduction {

int mark_implied(system_core& core, d_node* d)
{
    if (d->is_protected() && first_end_active(d))
        return 0;
    d->set_status_and_hide(10);
    if (!d->distance_group_link())
        hide_mirror_images(core, d);
    return 1;
}

int reduce_duplicate_members(system_core& core, g_node* n)
{
    const entry_buffer entries = d_entries(n, 1);
    int distances = 0;
    for (incidence_entry* e : entries)
        distances += e->constraint->d_type == ZEM_DISTANCE;
    if (distances < 2)
        return 0;
    int count = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        incidence_entry* e = entries[i];
        d_node* d = e->constraint->as_d_node();
        if (e->hidden || !d->distance_group_link())
            continue;
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            d_node* d2 = entries[j]->constraint->as_d_node();
            if (d2 == d || !d2->distance_group_link() || d2->status == 10)
                continue;
            if (entries[j]->other_node()->same_identical_label(e->other_node()))
                count += mark_implied(core, d2);
        }
    }
    return count;
}

namespace {

// The member distances of a group in list order.
std::vector<d_node*> members_of_group(distance_group_node* g)
{
    std::vector<d_node*> out;
    for_each_entry(g->group_members.get(), [&](incidence_entry* e) {
        if (d_node* d = e->constraint->as_d_node())
            out.push_back(d);
    });
    return out;
}

int points(const d_node* d) { return d->first_end_node()->kind() == ZEM_POINT && d->second_end_node()->kind() == ZEM_POINT; }

frustum_geometry& geo(g_node* g) { return *g->frustum(); }

// 4 both pairs of sides parallel already, 2 the cross lines are to be made
// parallel, 3 the joining lines are, 0 and 1 nothing.
int classify(g_node* a, g_node* b, g_node* c, g_node* d, g_node* ab, g_node* cd, g_node* ac, g_node* bd)
{
    if (ab->same_parallel_label(cd)) {
        if (ac->same_parallel_label(bd))
            return 4;
        return intersection_between_test(geo(ac), geo(a), geo(c), geo(bd), geo(b), geo(d)) ? 0 : 2;
    }
    if (!ac->same_parallel_label(bd) || intersection_between_test(geo(ab), geo(a), geo(b), geo(cd), geo(c), geo(d)))
        return 0;
    return lines_cross_axis_test(geo(ac), geo(bd), geo(ab), geo(cd)) ? 1 : 3;
}

int add_parallel_if_rigid(system_core& core, g_node* x, g_node* y)
{
    if (!x->pair_is_rigid(y) || x->same_parallel_label(y))
        return 0;
    x->add_relation(ZEM_PARALLEL, y, &core.internal_d_node_list);
    return 1;
}

// Equal chords between points give parallels.
int chord_step(system_core& core, distance_group_node* group, std::set<const d_node*>& seen)
{
    std::vector<d_node*> members = members_of_group(group);
    if (members.size() < 2)
        return 0;
    int changed = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        d_node* d1 = members[i];
        seen.insert(d1);
        g_node* a = d1->first_end_node();
        g_node* b = d1->second_end_node();
        if (!points(d1) || a->same_identical_label(b))
            continue;
        g_node* ab = a->common_coincident_line(b);
        if (!ab)
            continue;
        for (std::size_t j = i + 1; j < members.size(); ++j) {
            d_node* d2 = members[j];
            seen.insert(d2);
            g_node* c = d2->first_end_node();
            g_node* d = d2->second_end_node();
            if (!points(d2) || c->same_identical_label(a) || c->same_identical_label(b) ||
                d->same_identical_label(a) || d->same_identical_label(b) || c->same_identical_label(d))
                continue;
            g_node* cd = c->common_coincident_line(d);
            if (!cd || cd->same_identical_label(ab))
                continue;
            auto act = [&](int answer, g_node* o, g_node* t) {
                if (answer == 2)
                    changed |= add_parallel_if_rigid(core, o, t);
                else if (answer == 3)
                    changed |= add_parallel_if_rigid(core, ab, cd);
            };
            g_node* o = a->common_coincident_line(c);
            g_node* t = b->common_coincident_line(d);
            if (o && t)
                act(classify(a, b, c, d, ab, cd, o, t), o, t);
            g_node* u = a->common_coincident_line(d);
            g_node* v = b->common_coincident_line(c);
            if (u && v)
                act(classify(a, b, d, c, ab, cd, u, v), u, v);
        }
    }
    return changed;
}

int coincident_ends(const d_node* d)
{
    g_node* a = d->first_end_node();
    g_node* b = d->second_end_node();
    if (a->kind() == b->kind())
        return a->same_identical_label(b);
    for (incidence_entry* e : d_entries(a, 0))
        if (e->constraint->d_type == ZEM_COINCIDENT && e->other_node()->same_identical_label(b))
            return 1;
    return 0;
}

// One zero distance makes every distance of its group zero.
int zero_distance_step(system_core& core, distance_group_node* group)
{
    std::vector<d_node*> members;
    for (d_node* d : members_of_group(group))
        if (first_end_active(d))
            members.push_back(d);
    d_node* zero = nullptr;
    for (d_node* d : members)
        if (!zero && coincident_ends(d))
            zero = d;
    if (!zero)
        return 0;
    for (d_node* d : members) {
        g_node* b = d->first_end_node();
        g_node* c = d->second_end_node();
        if (b->kind() == c->kind()) {
            if (!b->same_identical_label(c) && b->pair_is_rigid(c))
                b->add_relation(ZEM_IDENTICAL, c, &core.internal_d_node_list);
        } else if (d != zero && b->pair_is_rigid(c)) {
            b->add_d(c, ZEM_COINCIDENT, &core.internal_d_node_list, nullptr, 1);
        }
    }
    for (d_node* d : members)
        d->set_status_and_hide(10);
    return 1;
}

// The member distance at x whose far end is identical to y (an active
// entry); null when none.
d_node* member_to(g_node* x, g_node* y)
{
    for (incidence_entry* e : d_entries(x, 0)) {
        d_node* d = e->constraint->as_d_node();
        if (d->distance_group_link() && e->other_node()->same_identical_label(y))
            return d;
    }
    return nullptr;
}

int distance_entries(g_node* n)
{
    int count = 0;
    for (incidence_entry* e : d_entries(n, 0))
        count += e->constraint->d_type == ZEM_DISTANCE;
    return count;
}

int lies_on(g_node* g, g_node* target)
{
    for (incidence_entry* e : d_entries(g, 0))
        if (e->constraint->d_type == ZEM_COINCIDENT && e->other_node()->same_identical_label(target))
            return 1;
    return 0;
}

std::vector<g_node*> points_on(g_node* n)
{
    std::vector<g_node*> out;
    for (incidence_entry* e : d_entries(n, 0))
        if (e->constraint->d_type == ZEM_COINCIDENT && e->other_node()->kind() == ZEM_POINT)
            out.push_back(e->other_node());
    return out;
}

// The coincident entries of n to points, in stack order (the most recent
// first).
std::vector<incidence_entry*> point_entries(g_node* n)
{
    std::vector<incidence_entry*> out;
    for (incidence_entry* e : stack_edges(n, ZEM_COINCIDENT))
        if (e->other_node() && e->other_node()->kind() == ZEM_POINT)
            out.push_back(e);
    return out;
}

distance_group_node* group_of(g_node* a, g_node* b)
{
    d_node* d = member_to(a, b);
    return d ? d->distance_group_link() : nullptr;
}

// Four points r, e, s, g of circle n whose opposite sides r-e, s-g and s-e,
// r-g and whose diagonals r-s, e-g are members of three groups: a rectangle,
// whose fourth corner lies on the circle through the other three.
int reduce_inscribed_rectangle_points(system_core& core, g_node* n)
{
    const std::vector<incidence_entry*> on = point_entries(n);
    int count = 0;
    for (std::size_t i = 0; i < on.size(); ++i)
        for (std::size_t j = i + 1; j < on.size(); ++j) {
            g_node* r = on[i]->other_node();
            g_node* s = on[j]->other_node();
            distance_group_node* a = identical_nodes(r, s) ? nullptr : group_of(r, s);
            if (!a || on[i]->hidden || on[j]->hidden)
                continue;
            for (std::size_t k = 0; k < on.size(); ++k) {
                g_node* e = on[k]->other_node();
                if (on[k]->hidden || identical_nodes(e, r) || identical_nodes(e, s))
                    continue;
                distance_group_node* b = group_of(r, e);
                distance_group_node* c = group_of(s, e);
                if (!b || !c)
                    continue;
                for (std::size_t l = k + 1; l < on.size(); ++l) {
                    g_node* g = on[l]->other_node();
                    if (on[l]->hidden || identical_nodes(g, r) || identical_nodes(g, s) || identical_nodes(g, e))
                        continue;
                    if (group_of(e, g) == a && group_of(r, g) == c && group_of(s, g) == b)
                        count += mark_implied(core, entry_d(on[l]));
                }
            }
        }
    return count;
}

// A member from line n to a parallel line s, and a member in its group from a
// point p2 on n to a point p3 on s whose joining line is perpendicular to n:
// the second is the width again.
int reduce_width_member(system_core& core, g_node* n)
{
    int count = 0;
    for (incidence_entry* e : d_entries(n, 0)) {
        d_node* d = entry_d(e);
        g_node* s = e->other_node();
        if (!d->distance_group_link() || s->kind() != ZEM_LINE)
            continue;
        for (incidence_entry* f : d_entries(n, 0)) {
            g_node* p2 = f->other_node();
            if (f == e || f->constraint->d_type != ZEM_COINCIDENT || p2->kind() != ZEM_POINT)
                continue;
            g_node* p3 = n->grouped_distance_partner(s, p2);
            if (!p3 || p3->kind() != ZEM_POINT || !lies_on(p3, s))
                continue;
            g_node* joining = p2->common_coincident_line(p3);
            d_node* width = member_to(p2, p3);
            if (joining && joining->perpendicular_labels(n) && width && width != d && first_end_active(width) &&
                width->distance_group_link() == d->distance_group_link())
                count += mark_implied(core, width);
        }
    }
    return count;
}

// The mirror step of reduce_mirrored_members from (x, y): a member of group
// g from x's mirror partner z to y's mirror image about the same axis is
// the mirror image of x-y and implied; the walk goes on from there.
int mirror_step(system_core& core, g_node* x, g_node* y, distance_group_node* g, d_node* start, int depth)
{
    if (depth > 64)
        return 0;
    int count = 0;
    for (incidence_entry* e : stack_edges(x, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
        d_node* edge = entry_d(e);
        g_node* z = edge->mirror_partner(x);
        g_node* axis = edge->axis_node();
        if (!z || !axis || identical_nodes(z, y))
            continue;
        g_node* image = y->mirror_about(axis);
        d_node* m = image ? member_to(z, image) : nullptr;
        if (!m || m == start || m->distance_group_link() != g || !mark_implied(core, m))
            continue;
        ++count;
        count += mirror_step(core, z, image, g, start, depth + 1);
    }
    return count;
}

// Members of one group that are mirror images of a member through
// symmetries are implied.
int reduce_mirrored_members(system_core& core, g_node* n)
{
    int count = 0;
    for (incidence_entry* e : d_entries(n, 0)) {
        d_node* d = entry_d(e);
        g_node* r = e->other_node();
        distance_group_node* g = d->distance_group_link();
        if (!g || identical_nodes(r, n) || e->hidden)
            continue;
        count += mirror_step(core, n, r, g, d, 0);
        count += mirror_step(core, r, n, g, d, 0);
    }
    return count;
}

// The circles g lies on (its coincident entries to circles), and those it
// touches.
std::vector<g_node*> circles_at(g_node* g, int d_type)
{
    std::vector<g_node*> out;
    for (incidence_entry* e : stack_edges(g, d_type))
        if (e->other_node() && is_circle_kind(e->other_node()))
            out.push_back(e->other_node());
    return out;
}

// The equal-radius label of a circle whose radius the member q-s measures:
// a circle through one point whose centre is the other; a circle tangent to
// a line whose centre is the point; a circle tangent to one of two parallel
// lines whose centre lies on the other. 0 when none.
int radius_key(g_node* q, g_node* s)
{
    if (q->kind() > s->kind())
        std::swap(q, s);
    if (q->kind() == ZEM_POINT && s->kind() == ZEM_POINT) {
        for (int way : {0, 1}) {
            g_node* on = way ? s : q;
            g_node* centre = way ? q : s;
            for (g_node* c : circles_at(on, ZEM_COINCIDENT))
                if (c->same_concentric_label(centre) && c->equal_radius_label)
                    return c->equal_radius_label;
        }
        return 0;
    }
    if (q->kind() == ZEM_POINT) {
        for (g_node* c : circles_at(s, ZEM_TANGENT))
            if (c->same_concentric_label(q) && c->equal_radius_label)
                return c->equal_radius_label;
        return 0;
    }
    if (q->kind() == ZEM_LINE && s->kind() == ZEM_LINE && q->same_parallel_label(s))
        for (int way : {0, 1})
            for (g_node* c : circles_at(way ? s : q, ZEM_TANGENT)) {
                g_node* z = c->find_identical_partner();
                if (z && lies_on(z, way ? q : s) && c->equal_radius_label)
                    return c->equal_radius_label;
            }
    return 0;
}

// The equal-radius label of a circle whose diameter the member q-s
// measures: two points of a circle on a line through its centre; two
// parallel lines both tangent to it. 0 when none.
int diameter_key(g_node* q, g_node* s)
{
    if (q->kind() == ZEM_POINT && s->kind() == ZEM_POINT) {
        g_node* l = q->common_coincident_line(s);
        if (!l)
            return 0;
        for (g_node* c : circles_at(q, ZEM_COINCIDENT)) {
            g_node* z = c->find_identical_partner();
            if (lies_on(s, c) && z && lies_on(z, l) && c->equal_radius_label)
                return c->equal_radius_label;
        }
        return 0;
    }
    if (q->kind() == ZEM_LINE && s->kind() == ZEM_LINE && q->same_parallel_label(s))
        for (g_node* c : circles_at(q, ZEM_TANGENT))
            for (g_node* d : circles_at(s, ZEM_TANGENT))
                if (identical_nodes(c, d) && c->equal_radius_label)
                    return c->equal_radius_label;
    return 0;
}

// Members of one group that each measure the radius (or each the diameter)
// of circles of one radius class: the later ones are implied.
int reduce_radius_equal_members(system_core& core, distance_group_node* g)
{
    const std::vector<d_node*> m = members_of_group(g);
    if (m.size() < 2)
        return 0;
    std::vector<int> radius(m.size()), diameter(m.size());
    for (std::size_t i = 0; i < m.size(); ++i) {
        g_node* q = m[i]->first_end_node();
        g_node* s = m[i]->second_end_node();
        radius[i] = q && s ? radius_key(q, s) : 0;
        diameter[i] = q && s ? diameter_key(q, s) : 0;
    }
    std::vector<d_node*> implied;
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (!radius[i] && !diameter[i])
            continue;
        for (std::size_t j = i + 1; j < m.size(); ++j)
            if (first_end_active(m[j]) && ((radius[i] && radius[i] == radius[j]) ||
                                          (diameter[i] && diameter[i] == diameter[j])) &&
                std::find(implied.begin(), implied.end(), m[j]) == implied.end())
                implied.push_back(m[j]);
    }
    int count = 0;
    for (d_node* d : implied)
        count += mark_implied(core, d);
    return count;
}

// Calls f(p, q, g, c) for every pair of active points p before q on line n
// (the entries on) whose distance is a member of group g, and every circle c
// through both.
template <class F>
void for_each_member_chord(const std::vector<incidence_entry*>& on, F f)
{
    for (std::size_t i = 0; i < on.size(); ++i)
        for (std::size_t j = i + 1; j < on.size(); ++j) {
            g_node* p = on[i]->other_node();
            g_node* q = on[j]->other_node();
            distance_group_node* g = on[i]->hidden || on[j]->hidden ? nullptr : group_of(p, q);
            if (!g)
                continue;
            for (g_node* c : circles_at(p, ZEM_COINCIDENT))
                if (lies_on(q, c))
                    f(p, q, g, c);
        }
}

// A chord p-q of circle c on line n through c's centre point: a diameter.
struct diameter_record {
    g_node* circle;
    incidence_entry* centre_on_line;
    distance_group_node* group;
    d_node* chord;
};

// The diameters on line n whose chord is a member of a group.
int collect_diameters_on_line(g_node* n, std::vector<diameter_record>& records)
{
    const std::vector<incidence_entry*> on = point_entries(n);
    int count = 0;
    for_each_member_chord(on, [&](g_node* p, g_node* q, distance_group_node* g, g_node* c) {
        for (incidence_entry* e : on) {
            g_node* p3 = e->other_node();
            if (e->hidden || identical_nodes(p3, p) || identical_nodes(p3, q) || !p3->same_concentric_label(c))
                continue;
            records.push_back({c, e, g, member_to(p, q)});
            ++count;
        }
    });
    return count;
}

// Two diameters of circles of one radius class whose chords are members of
// one group: the first one's centre on its line is implied.
int reduce_equal_diameters(system_core& core, const std::vector<diameter_record>& records)
{
    int count = 0;
    // A chord whose member another rule set aside carries no equality.
    auto live = [](const diameter_record& r) { return !r.centre_on_line->hidden && first_end_active(r.chord); };
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!live(records[i]))
            continue;
        for (std::size_t j = i + 1; j < records.size(); ++j)
            if (live(records[j]) && records[j].group == records[i].group &&
                records[j].circle->same_equal_radius_label(records[i].circle)) {
                count += mark_implied(core, entry_d(records[i].centre_on_line));
                break;
            }
    }
    return count;
}

// g's usable coincident entries (hidden ones too, constraints with status 4
// or 11 left out) to nodes of the kind, in stack order.
std::vector<g_node*> usable_at(g_node* g, int kind)
{
    pointer_stack stack;
    g->collect_active_edges_of_type(ZEM_COINCIDENT, stack);
    std::vector<g_node*> out;
    for (incidence_entry* e : popped(stack))
        if (e->other_node() && e->other_node()->kind() == kind)
            out.push_back(e->other_node());
    return out;
}

int mark_member(system_core& core, g_node* a, g_node* b, distance_group_node* g)
{
    d_node* d = member_to(a, b);
    return d && (!g || d->distance_group_link() == g) ? mark_implied(core, d) : 0;
}

// x's active coincident entry with n; null when none.
incidence_entry* active_entry_on(g_node* x, g_node* n)
{
    for (incidence_entry* e : stack_edges(x, ZEM_COINCIDENT))
        if (identical_nodes(e->other_node(), n))
            return e;
    return nullptr;
}

distance_group_node* member_group(g_node* a, g_node* b)
{
    d_node* d = member_to(a, b);
    return d ? d->distance_group_link() : nullptr;
}

// A rectangle c g v C (sides e, o, A, F with e parallel to A, o to F and o
// perpendicular to e) with c, g and v on circle n: its fourth corner's
// incidence on n is implied when the members of its sides say the same.
int reduce_inscribed_rectangle_corner(system_core& core, g_node* n)
{
    int count = 0;
    for (g_node* c : points_on(n)) {
        pointer_stack usable;
        c->collect_active_edges_of_type(ZEM_COINCIDENT, usable);
        if (usable.count() < 3)
            continue;
        for (g_node* e : usable_at(c, ZEM_LINE))
            for (g_node* g : usable_at(e, ZEM_POINT)) {
                distance_group_node* l = identical_nodes(g, c) || !active_entry_on(g, n) ? nullptr : member_group(c, g);
                if (!l)
                    continue;
                for (g_node* o : usable_at(g, ZEM_LINE)) {
                    if (identical_nodes(o, e) || !o->perpendicular_labels(e))
                        continue;
                    for (g_node* v : usable_at(o, ZEM_POINT)) {
                        if (identical_nodes(v, c) || identical_nodes(v, g) || !active_entry_on(v, n))
                            continue;
                        for (g_node* a : usable_at(v, ZEM_LINE)) {
                            if (!a->same_parallel_label(e) || identical_nodes(a, e) || identical_nodes(a, o))
                                continue;
                            int marked = 0;
                            for (g_node* corner : usable_at(a, ZEM_POINT)) {
                                incidence_entry* d = active_entry_on(corner, n);
                                if (marked || !d || identical_nodes(corner, c) || identical_nodes(corner, g) ||
                                    identical_nodes(corner, v))
                                    continue;
                                int closed = 0;
                                for (g_node* f : usable_at(corner, ZEM_LINE))
                                    closed = closed || (f->same_parallel_label(o) && !identical_nodes(f, e) &&
                                                        !identical_nodes(f, o) && !identical_nodes(f, a) &&
                                                        lies_on(c, f));
                                distance_group_node* h = closed ? member_group(v, corner) : nullptr;
                                if (!h)
                                    continue;
                                distance_group_node* i = member_group(g, v);
                                distance_group_node* b = member_group(corner, c);
                                if (h == l || (i && b && ((b == l && h == i) || (i == l && h == b)))) {
                                    count += mark_implied(core, entry_d(d));
                                    marked = 1;
                                }
                            }
                        }
                    }
                }
            }
    }
    return count;
}

// A parallelogram r p3 A l with sides on line n (r p3), its parallel t (l A)
// and the parallels p2 (r l) and f (p3 A): opposite sides are equal; with
// equal widths every side is; in a rectangle the diagonals are.
int reduce_parallelogram_sides(system_core& core, g_node* n)
{
    int count = 0;
    for (incidence_entry* er : stack_edges(n, ZEM_COINCIDENT)) {
        g_node* r = er->other_node();
        if (!r || r->kind() != ZEM_POINT || !r->has_grouped_distance())
            continue;
        for (g_node* p2 : usable_at(r, ZEM_LINE)) {
            if (identical_nodes(p2, n))
                continue;
            for (incidence_entry* e3 : stack_edges(n, ZEM_COINCIDENT)) {
                g_node* p3 = e3->other_node();
                if (!p3 || p3->kind() != ZEM_POINT || identical_nodes(p3, r))
                    continue;
                d_node* side = member_to(r, p3);
                distance_group_node* g = side ? side->distance_group_link() : nullptr;
                if (!g)
                    continue;
                for (g_node* f : usable_at(p3, ZEM_LINE)) {
                    if (!f->same_parallel_label(p2) || identical_nodes(f, n) || identical_nodes(f, p2))
                        continue;
                    for (g_node* l : usable_at(p2, ZEM_POINT)) {
                        if (identical_nodes(l, r) || identical_nodes(l, p3))
                            continue;
                        for (g_node* t : usable_at(l, ZEM_LINE)) {
                            if (!t->same_parallel_label(n) || identical_nodes(t, n) || identical_nodes(t, p2) ||
                                identical_nodes(t, f))
                                continue;
                            for (g_node* a : usable_at(t, ZEM_POINT)) {
                                if (identical_nodes(a, r) || identical_nodes(a, p3) || identical_nodes(a, l) ||
                                    !lies_on(a, f))
                                    continue;
                                if (n->same_distance_group(t, p2, f)) {
                                    count += mark_member(core, l, a, g);
                                    count += mark_member(core, r, l, g);
                                    count += mark_member(core, p3, a, g);
                                } else {
                                    count += mark_member(core, l, a, g);
                                    d_node* rl = member_to(r, l);
                                    d_node* p3a = member_to(p3, a);
                                    if (rl && p3a && rl->distance_group_link() == p3a->distance_group_link())
                                        count += mark_implied(core, p3a);
                                }
                                if (n->perpendicular_labels(p2) && r->same_distance_group(a, p3, l))
                                    count += mark_member(core, p3, l, nullptr);
                            }
                        }
                    }
                }
            }
        }
    }
    return count;
}

// The points q, r, p2 on line n and v, F, I on its parallel B cut by the
// parallels h (through q and v) and o (through p2 and I): q..p2 spans the
// members q-r and r-p2, and v..I spans v-F and F-I. When those are the same
// two groups, I lies where o crosses B anyway: its incidence on B is implied.
int reduce_parallel_strip_points(system_core& core, g_node* n)
{
    // g's coincident nodes of one kind, in stack order.
    auto coincident = [](g_node* g, int kind) {
        std::vector<g_node*> out;
        for (incidence_entry* e : stack_edges(g, ZEM_COINCIDENT))
            if (e->other_node() && e->other_node()->kind() == kind)
                out.push_back(e->other_node());
        return out;
    };
    auto points = [&](g_node* g) { return coincident(g, ZEM_POINT); };
    auto lines = [&](g_node* g) { return coincident(g, ZEM_LINE); };
    auto any_of = [](g_node* x, std::initializer_list<g_node*> nodes) {
        for (g_node* y : nodes)
            if (identical_nodes(x, y))
                return 1;
        return 0;
    };
    auto still_on = [](g_node* x, g_node* line) { return active_entry_on(x, line) != nullptr; };
    int count = 0;
    const std::vector<g_node*> on_n = points(n);
    for (g_node* q : on_n)
        for (g_node* r : on_n) {
            distance_group_node* g1 = identical_nodes(r, q) ? nullptr : member_group(q, r);
            if (!g1)
                continue;
            for (g_node* p2 : on_n) {
                distance_group_node* g2 = any_of(p2, {q, r}) ? nullptr : member_group(r, p2);
                if (!g2)
                    continue;
                for (g_node* h : lines(q)) {
                    if (identical_nodes(h, n))
                        continue;
                    for (g_node* o : lines(p2)) {
                        if (!o->same_parallel_label(h) || any_of(o, {n, h}))
                            continue;
                        for (g_node* v : points(h)) {
                            if (any_of(v, {q, r, p2}))
                                continue;
                            for (g_node* b : lines(v)) {
                                if (!b->same_parallel_label(n) || any_of(b, {n, h, o}) ||
                                    stack_edges(b, ZEM_COINCIDENT).size() <= 2)
                                    continue;
                                for (g_node* f : points(b)) {
                                    distance_group_node* big = any_of(f, {q, r, p2, v}) ? nullptr : member_group(v, f);
                                    if (!big || (big != g1 && big != g2))
                                        continue;
                                    for (g_node* i : points(b)) {
                                        if (any_of(i, {q, r, p2, v, f}) || !lies_on(i, o))
                                            continue;
                                        distance_group_node* j = member_group(f, i);
                                        if (!j || (big == g1 && j != g2))
                                            continue;
                                        incidence_entry* on_b = active_entry_on(i, b);
                                        // The pattern read from the other line, or
                                        // the other way along, may have set one of
                                        // its incidences aside already.
                                        if (on_b && (big != g2 || j == g1) && still_on(q, n) && still_on(r, n) &&
                                            still_on(p2, n) && still_on(q, h) && still_on(v, h) &&
                                            still_on(p2, o) && still_on(i, o) && still_on(v, b) && still_on(f, b))
                                            count += mark_implied(core, entry_d(on_b));
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    return count;
}

// The tangent lines of circle c parallel to n (not n itself), other than
// skip.
std::vector<g_node*> parallel_tangents(g_node* c, g_node* n, g_node* skip)
{
    std::vector<g_node*> out;
    for (incidence_entry* e : stack_edges(c, ZEM_TANGENT)) {
        g_node* t = e->other_node();
        if (t && t->kind() == ZEM_LINE && t->same_parallel_label(n) && !identical_nodes(t, n) &&
            !identical_nodes(t, skip))
            out.push_back(t);
    }
    return out;
}

int touches_line(g_node* c, g_node* line)
{
    for (incidence_entry* e : stack_edges(c, ZEM_TANGENT))
        if (identical_nodes(e->other_node(), line))
            return 1;
    return 0;
}

// c's active tangent entry to a node identical to line; null when none.
incidence_entry* tangency_to(g_node* c, g_node* line)
{
    for (incidence_entry* e : stack_edges(c, ZEM_TANGENT))
        if (identical_nodes(e->other_node(), line))
            return e;
    return nullptr;
}

// Circles c and v between the parallels n and f, touching f at h and E and
// passing through p3 and o on n: when p3-h and o-E (or p3-o and h-E) are
// members of one group, v's tangency to n is implied, and with both c's too.
int reduce_circles_between_parallels(system_core& core, g_node* n)
{
    int count = 0;
    for (incidence_entry* ep3 : point_entries(n)) {
        g_node* p3 = ep3->other_node();
        if (ep3->hidden)
            continue;
        for (g_node* c : circles_at(p3, ZEM_COINCIDENT)) {
            incidence_entry* c_on_n = tangency_to(c, n);
            if (!c_on_n)
                continue;
            int next_circle = 0;
            for (g_node* f : parallel_tangents(c, n, nullptr)) {
                if (next_circle || stack_edges(f, ZEM_COINCIDENT).size() < 2)
                    continue;
                for (g_node* h : points_on(f)) {
                    if (next_circle || identical_nodes(h, p3) || !lies_on(h, c))
                        continue;
                    distance_group_node* g1 = group_of(p3, h);
                    for (incidence_entry* eo : point_entries(n)) {
                        g_node* o = eo->other_node();
                        distance_group_node* g2 = eo->hidden || identical_nodes(o, p3) ? nullptr : group_of(p3, o);
                        if (next_circle || eo->hidden || identical_nodes(o, p3) || (!g1 && !g2))
                            continue;
                        int next_o = 0;
                        for (g_node* v : circles_at(o, ZEM_COINCIDENT)) {
                            incidence_entry* t = next_o || identical_nodes(v, c) ? nullptr : tangency_to(v, n);
                            if (!t || !touches_line(v, f))
                                continue;
                            for (g_node* e : points_on(f)) {
                                if (next_o || identical_nodes(e, p3) || identical_nodes(e, h) || identical_nodes(e, o) ||
                                    !lies_on(e, v))
                                    continue;
                                const int k1 = g1 && group_of(o, e) == g1;
                                const int k2 = g2 && group_of(h, e) == g2;
                                if (!k1 && !k2)
                                    continue;
                                count += mark_implied(core, entry_d(t));
                                next_o = 1;
                                if (k1 && k2) {
                                    count += mark_implied(core, entry_d(c_on_n));
                                    next_circle = 1;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    return count;
}

// Chords p-q of circle c1 and m-t of circle a on line n, members of one
// group, both circles tangent to one line parallel to n: when the circles
// are of one radius class (or share a second tangent parallel to n) the
// chords are alike and m's incidence on a is implied.
int reduce_tangent_circle_chords(system_core& core, g_node* n)
{
    const std::vector<incidence_entry*> on = point_entries(n);
    int count = 0;
    for_each_member_chord(on, [&](g_node* p, g_node* q, distance_group_node* g, g_node* c1) {
        for (g_node* tangent : parallel_tangents(c1, n, nullptr))
            for (std::size_t k = 0; k < on.size(); ++k)
                for (std::size_t l = k + 1; l < on.size(); ++l) {
                    g_node* m = on[k]->other_node();
                    g_node* t = on[l]->other_node();
                    if (on[k]->hidden || on[l]->hidden || identical_nodes(m, p) || identical_nodes(m, q) ||
                        identical_nodes(t, p) || identical_nodes(t, q) || identical_nodes(t, m) || group_of(m, t) != g)
                        continue;
                    for (incidence_entry* ea : stack_edges(m, ZEM_COINCIDENT)) {
                        g_node* a = ea->other_node();
                        if (ea->hidden || !a || !is_circle_kind(a) || identical_nodes(a, c1) || !lies_on(t, a) ||
                            !touches_line(a, tangent))
                            continue;
                        int alike = c1->same_equal_radius_label(a);
                        for (g_node* other : parallel_tangents(c1, n, tangent))
                            alike = alike || touches_line(a, other);
                        if (alike)
                            count += mark_implied(core, entry_d(ea));
                    }
                }
    });
    return count;
}

// Points of a circle at member distances of one group from its centre: the
// later distances are implied (they are radii).
int reduce_equal_radii_members(system_core& core, g_node* n)
{
    g_node* centre = n->find_identical_partner();
    if (!centre)
        return 0;
    std::vector<g_node*> on = points_on(n);
    int count = 0;
    for (std::size_t i = 0; i < on.size(); ++i) {
        d_node* first = member_to(on[i], centre);
        if (!first)
            continue;
        for (std::size_t j = i + 1; j < on.size(); ++j) {
            if (on[j]->same_identical_label(on[i]))
                continue;
            d_node* second = member_to(on[j], centre);
            if (second && first_end_active(second) && second->distance_group_link() == first->distance_group_link())
                count += mark_implied(core, second);
        }
    }
    return count;
}

// A line's member distance to a parallel line makes its member distance to a
// point on that line implied.
int reduce_point_on_parallel_member(system_core& core, g_node* n)
{
    if (distance_entries(n) < 2)
        return 0;
    int count = 0;
    for (incidence_entry* e : d_entries(n, 0)) {
        d_node* d = e->constraint->as_d_node();
        g_node* r = e->other_node();
        if (!d->distance_group_link() || r->kind() != ZEM_LINE)
            continue;
        for (incidence_entry* f : d_entries(n, 0)) {
            d_node* d2 = f->constraint->as_d_node();
            g_node* p = f->other_node();
            if (f == e || f->hidden || !d2->distance_group_link() || p->kind() != ZEM_POINT || !lies_on(p, r))
                continue;
            count += mark_implied(core, d2);
        }
    }
    return count;
}

// From point n, a member distance to a point r and one of the same group to
// a line through r perpendicular to the line n-r: the second is implied.
int reduce_perpendicular_foot_member(system_core& core, g_node* n)
{
    if (distance_entries(n) < 2)
        return 0;
    int count = 0;
    for (incidence_entry* e : d_entries(n, 0)) {
        d_node* d = e->constraint->as_d_node();
        g_node* r = e->other_node();
        if (!d->distance_group_link() || r->kind() != ZEM_POINT)
            continue;
        g_node* s = n->common_coincident_line(r);
        if (!s)
            continue;
        for (incidence_entry* f : d_entries(n, 0)) {
            d_node* d2 = f->constraint->as_d_node();
            g_node* p3 = f->other_node();
            if (f == e || f->hidden || d2->distance_group_link() != d->distance_group_link() ||
                p3->kind() != ZEM_LINE || !lies_on(r, p3) || !p3->perpendicular_labels(s))
                continue;
            count += mark_implied(core, d2);
        }
    }
    return count;
}

// From point p, a member distance to a point r and one of the same group to
// a line through r: r is the foot of the perpendicular from p on that line.
int point_foot_step(system_core& core, g_node* p)
{
    if (distance_entries(p) < 2)
        return 0;
    int changed = 0;
    for (incidence_entry* e : d_entries(p, 0)) {
        d_node* q = e->constraint->as_d_node();
        g_node* r = e->other_node();
        if (e->hidden || !q->distance_group_link() || r->kind() != ZEM_POINT)
            continue;
        g_node* s = p->common_coincident_line(r);
        if (!s)
            continue;
        for (incidence_entry* f : d_entries(p, 0)) {
            d_node* q2 = f->constraint->as_d_node();
            g_node* l = f->other_node();
            if (f == e || f->hidden || q2->distance_group_link() != q->distance_group_link() ||
                l->kind() != ZEM_LINE || !lies_on(r, l) || l->perpendicular_labels(s) || !s->pair_is_rigid(l))
                continue;
            s->add_relation(ZEM_PERPENDICULAR, l, &core.internal_d_node_list);
            q2->set_status_and_hide(10);
            changed = 1;
        }
    }
    return changed;
}

// Line k at a grouped distance from line r and through s, whose distance of
// that group reaches a point q on r: the line through s and q is the
// perpendicular from s on r, so it is perpendicular to k too.
int line_foot_step(system_core& core, g_node* k)
{
    std::vector<incidence_entry*> entries;
    for (incidence_entry* e : d_entries(k, 0))
        if (e->constraint->d_type == ZEM_DISTANCE || e->constraint->d_type == ZEM_COINCIDENT)
            entries.push_back(e);
    if (entries.size() < 2)
        return 0;
    int changed = 0;
    for (incidence_entry* e : entries) {
        g_node* r = e->other_node();
        if (!e->constraint->as_d_node()->distance_group_link() || r->kind() != ZEM_LINE)
            continue;
        for (incidence_entry* f : entries) {
            if (f == e || f->constraint->d_type != ZEM_COINCIDENT)
                continue;
            g_node* s = f->other_node();
            g_node* q = k->grouped_distance_partner(r, s);
            if (!q || q->kind() != ZEM_POINT || !lies_on(q, r))
                continue;
            g_node* n = s->common_coincident_line(q);
            if (!n || n->perpendicular_labels(k) || !n->pair_is_rigid(k))
                continue;
            k->add_relation(ZEM_PERPENDICULAR, n, &core.internal_d_node_list);
            changed = 1;
        }
    }
    return changed;
}

std::vector<g_node*> lines_through(g_node* g)
{
    std::vector<g_node*> out;
    for (incidence_entry* e : d_entries(g, 0))
        if (e->constraint->d_type == ZEM_COINCIDENT && e->other_node()->kind() == ZEM_LINE)
            out.push_back(e->other_node());
    return out;
}

std::vector<g_node*> nodes_on(g_node* line)
{
    std::vector<g_node*> out;
    for (incidence_entry* e : d_entries(line, 0))
        if (e->constraint->d_type == ZEM_COINCIDENT)
            out.push_back(e->other_node());
    return out;
}

// The groups whose distances geometry makes equal to a member's.
struct group_collector {
    distance_group_node* own;
    std::vector<distance_group_node*> found;

    void take(g_node* a, g_node* b)
    {
        d_node* d = a && b ? a->grouped_distance_to(b) : nullptr;
        distance_group_node* g = d ? d->distance_group_link() : nullptr;
        if (g && g != own && g->group_number != own->group_number &&
            std::find(found.begin(), found.end(), g) == found.end())
            found.push_back(g);
    }
    void two_lines(g_node* b, g_node* c)
    {
        const std::vector<g_node*> on_b = nodes_on(b);
        const std::vector<g_node*> on_c = nodes_on(c);
        for (g_node* r : on_b)
            for (g_node* s : on_c)
                if (g_node* l = r->common_coincident_line(s); l && l->perpendicular_labels(b))
                    take(r, s);
        for (g_node* r : on_b)
            take(r, c);
        for (g_node* s : on_c)
            take(s, b);
    }
    void member(g_node* b, g_node* c)
    {
        const int kb = b->kind();
        const int kc = c->kind();
        if (kb == ZEM_POINT && kc == ZEM_POINT) {
            g_node* p = b->common_coincident_line(c);
            if (!p)
                return;
            for (g_node* s : lines_through(b))
                for (g_node* s2 : lines_through(c))
                    if (s != s2 && s->same_parallel_label(s2) && s->perpendicular_labels(p)) {
                        take(s, s2);
                        two_lines(s, s2);
                    }
            for (g_node* s : lines_through(b)) {
                if (s->perpendicular_labels(p) || s->same_identical_label(p))
                    continue;
                for (g_node* s2 : lines_through(c)) {
                    if (!s2->same_parallel_label(s) || s2->same_identical_label(s))
                        continue;
                    for (g_node* d : nodes_on(s))
                        for (g_node* e : nodes_on(s2))
                            if (!d->same_identical_label(b) && !e->same_identical_label(c))
                                if (g_node* de = d->common_coincident_line(e); de && de->same_parallel_label(p))
                                    take(d, e);
                }
            }
        } else if (kb == ZEM_POINT || (kb == ZEM_LINE && kc == ZEM_POINT)) {
            g_node* point = kb == ZEM_POINT ? b : c;
            g_node* other = kb == ZEM_POINT ? c : b;
            for (g_node* q : lines_through(point))
                if (q->same_parallel_label(other)) {
                    take(q, other);
                    two_lines(q, other);
                    break;
                }
        } else if (kb == ZEM_LINE) {
            two_lines(b, c);
        }
    }
};

// Groups whose distances the geometry makes equal become one group.
int group_merge_step(system_core& core)
{
    int changed = 0;
    std::vector<distance_group_node*> groups;
    for (g_node* g : nodes_of(core.geometry_list))
        if (g->is_distance_group())
            groups.push_back(static_cast<distance_group_node*>(g));
    std::vector<distance_group_node*> gone;
    for (distance_group_node* g : groups) {
        if (std::find(gone.begin(), gone.end(), g) != gone.end())
            continue;
        group_collector collect{g, {}};
        std::vector<d_node*> members;
        for_each_entry(g->group_members.get(), [&](incidence_entry* e) {
            if (d_node* d = e->constraint->as_d_node())
                members.push_back(d);
        });
        for (d_node* m : members)
            if (g_node* b = m->first_end_node(); b && m->second_end_node())
                collect.member(b, m->second_end_node());
        for (distance_group_node* other : collect.found) {
            gone.push_back(other);
            g->absorb(other);
            changed = 1;
        }
    }
    return changed;
}


// The members of group h at x, with their far ends.
std::vector<std::pair<d_node*, g_node*>> members_at(g_node* x, distance_group_node* h)
{
    std::vector<std::pair<d_node*, g_node*>> out;
    for (incidence_entry* e : d_entries(x, 0)) {
        d_node* d = e->constraint->as_d_node();
        if (d->distance_group_link() && (!h || d->distance_group_link() == h))
            out.emplace_back(d, e->other_node());
    }
    return out;
}

// A kite S X U Y with |SX| = |SY| (members of g) and |XU| = |UY| (members of
// another group h) whose sides X U and S Y are parallel, or S X and U Y, is a
// rhombus: the other pair of sides is made parallel and h joins g. Groups
// that join g are listed in gone (they no longer exist).
int merge_rhombus_groups(distance_group_node* g, node_list& list, std::vector<distance_group_node*>& gone)
{
    int changed = 0;
    for (int again = 1; again;) {
        again = 0;
        const std::vector<d_node*> m = members_of_group(g);
        for (std::size_t i = 0; i + 1 < m.size() && !again; ++i) {
            g_node* a = m[i]->first_end_node();
            g_node* b = m[i]->second_end_node();
            g_node* l1 = points(m[i]) ? a->common_coincident_line(b) : nullptr;
            if (!l1)
                continue;
            for (std::size_t j = i + 1; j < m.size() && !again; ++j) {
                g_node* e = m[j]->first_end_node();
                g_node* f = m[j]->second_end_node();
                g_node* l2 = points(m[j]) ? e->common_coincident_line(f) : nullptr;
                if (!l2 || identical_nodes(l2, l1))
                    continue;
                g_node *shared = nullptr, *x = nullptr, *y = nullptr;
                if (identical_nodes(e, a) || identical_nodes(e, b)) {
                    shared = e;
                    y = f;
                } else if (identical_nodes(f, a) || identical_nodes(f, b)) {
                    shared = f;
                    y = e;
                } else {
                    continue;
                }
                x = identical_nodes(shared, a) ? b : a;
                // l1 is the side S X, l2 the side S Y.
                for (const auto& xu : members_at(x, nullptr)) {
                    distance_group_node* h = xu.first->distance_group_link();
                    g_node* u = xu.second;
                    g_node* v = h == g ? nullptr : x->common_coincident_line(u);
                    if (!v)
                        continue;
                    for (const auto& uw : members_at(u, h)) {
                        g_node* k = identical_nodes(uw.second, y) ? u->common_coincident_line(y) : nullptr;
                        if (!k)
                            continue;
                        const int v_along = v->same_parallel_label(l2);
                        const int k_along = l1->same_parallel_label(k);
                        if (v_along && k_along)
                            continue;
                        // The pair that takes the parallel must be free to.
                        g_node* p = v_along ? l1 : k_along ? l2 : nullptr;
                        g_node* q = v_along ? k : k_along ? v : nullptr;
                        if (!p || !p->pair_is_rigid(q))
                            break;
                        p->add_relation(ZEM_PARALLEL, q, &list);
                        g->absorb(h);
                        gone.push_back(h);
                        changed = again = 1;
                        break;
                    }
                    if (again)
                        break;
                }
            }
        }
    }
    return changed;
}
// The direction a member measures along and its class: between two points
// their common line's (its parallel label); with a line end (the first end
// first) the normal of that line, its class the negated label. 0 without.
struct measured {
    int found = 0;
    int class_label = 0;
    vector2 along;
};

measured member_direction(d_node* d)
{
    measured m;
    g_node* a = d->first_end_node();
    g_node* b = d->second_end_node();
    if (!a || !b)
        return m;
    g_node* line = a->kind() == ZEM_LINE ? a : b->kind() == ZEM_LINE ? b : nullptr;
    if (line) {
        if (!line->parallel_label)
            return m;
        const vector2 u = line_direction_of(line);
        m = {1, -line->parallel_label, vector2(-u.y, u.x)};
        return m;
    }
    g_node* common = a->common_coincident_line(b);
    if (!common || !common->parallel_label)
        return m;
    m = {1, common->parallel_label, line_direction_of(common)};
    return m;
}

// Whether a member from x to y measures along the class.
int measures_along(g_node* x, g_node* y, int class_label)
{
    if (x->kind() == ZEM_LINE)
        return x->parallel_label == -class_label;
    if (y->kind() == ZEM_LINE)
        return y->parallel_label == -class_label;
    g_node* common = x->common_coincident_line(y);
    return common && common->parallel_label == class_label;
}

// Another member at one end of d (its first end first) along the class, to
// a node not identical to d's other end; of the given group when one is
// given.
struct companion {
    d_node* member = nullptr;
    g_node* end = nullptr;    // the end of d it shares
    g_node* other = nullptr;  // d's other end
    g_node* far = nullptr;    // the companion's far end
};

companion find_companion(d_node* d, int class_label, distance_group_node* group)
{
    companion c;
    g_node* ends[2] = {d->first_end_node(), d->second_end_node()};
    for (int i = 0; i < 2; ++i) {
        g_node* x = ends[i];
        g_node* other = ends[1 - i];
        for (incidence_entry* e : d_entries(x, 0)) {
            d_node* m = entry_d(e);
            g_node* y = e->other_node();
            if (m == d || !m->distance_group_link() || (group && m->distance_group_link() != group) ||
                identical_nodes(y, other) || !measures_along(x, y, class_label))
                continue;
            c = {m, x, other, y};
            return c;
        }
    }
    return c;
}

// Two members d-e and g-h of one group, each continued by a member of one
// other group (e-Y, h-Z) along its own direction, with the three points of
// each in the same order: the spans d..Y and g..Z are equal, so a member
// closing the second triple as the first is closed follows from the others.
int reduce_ordered_member_pairs(system_core& core, d_node* dn)
{
    const measured md = member_direction(dn);
    distance_group_node* group = dn->distance_group_link();
    if (!md.found || !group)
        return 0;
    int count = 0;
    for (d_node* d2 : members_of_group(group)) {
        if (!first_end_active(d2))
            break;
        if (d2 == dn || !first_end_active(dn))
            continue;
        const measured m2 = member_direction(d2);
        if (!m2.found)
            continue;
        const companion first = find_companion(dn, md.class_label, nullptr);
        if (!first.member)
            continue;
        const companion second = find_companion(d2, m2.class_label, first.member->distance_group_link());
        if (!second.member || identical_nodes(first.end, second.end))
            continue;
        g_node* d = first.other;
        g_node* e = first.end;
        g_node* y = first.far;
        g_node* g = second.other;
        g_node* h = second.end;
        g_node* z = second.far;
        if (!d->frustum() || !e->frustum() || !y->frustum() || !g->frustum() || !h->frustum() || !z->frustum())
            continue;
        if (!same_middle_order_test(*d->frustum(), *e->frustum(), *y->frustum(), md.along.x, md.along.y,
                                    *g->frustum(), *h->frustum(), *z->frustum(), m2.along.x, m2.along.y))
            continue;
        if ((identical_nodes(d, g) && identical_nodes(y, z)) || (identical_nodes(d, z) && identical_nodes(y, g))) {
            if (first_end_active(second.member))
                count += mark_implied(core, second.member);
        } else if (g->same_distance_group(z, d, y) && !d->same_distance_group(e, g, z)) {
            if (d_node* gz = member_to(g, z))
                count += mark_implied(core, gz);
        }
    }
    return count;
}

}  // namespace

int apply_pattern_rules(system_core& core)
{
    if (!core.state_record()->equal_distance_constraints || core.geometry_list.empty())
        return 0;
    int count = 0;
    std::set<const g_node*> visited;
    std::vector<diameter_record> diameters;
    for (g_node* g : nodes_of(core.geometry_list)) {
        if (visited.count(g))
            continue;
        if (g->kind() == ZEM_LINE) {
            if (stack_edges(g, ZEM_COINCIDENT).size() >= 2) {
                count += reduce_parallelogram_sides(core, g);
                count += reduce_circles_between_parallels(core, g);
                collect_diameters_on_line(g, diameters);
            }
            count += reduce_mirrored_members(core, g);
            if (stack_edges(g, ZEM_COINCIDENT).size() >= 4)
                count += reduce_tangent_circle_chords(core, g);
            if (stack_edges(g, ZEM_COINCIDENT).size() >= 3)
                count += reduce_parallel_strip_points(core, g);
            if (!stack_edges(g, ZEM_COINCIDENT).empty())
                count += reduce_width_member(core, g);
            count += reduce_point_on_parallel_member(core, g);
        } else if (is_circle_kind(g)) {
            const std::size_t n = stack_edges(g, ZEM_COINCIDENT).size();
            if (n >= 2)
                count += reduce_equal_radii_members(core, g);
            if (n >= 4) {
                count += reduce_inscribed_rectangle_points(core, g);
                count += reduce_inscribed_rectangle_corner(core, g);
            }
        }
        else if (g->kind() == ZEM_POINT) {
            count += reduce_mirrored_members(core, g);
            count += reduce_perpendicular_foot_member(core, g);
        }
        else if (g->is_distance_group())
            count += reduce_radius_equal_members(core, static_cast<distance_group_node*>(g));
        pointer_stack rigid;
        g->collect_rigid(rigid, nullptr);
        g_node* m = nullptr;
        while (rigid.pop(m))
            visited.insert(m);
    }
    count += reduce_equal_diameters(core, diameters);
    for (d_node* d : d_nodes_of(core.internal_d_node_list))
        if (d->distance_group_link() && first_end_active(d))
            count += reduce_ordered_member_pairs(core, d);
    return count > 0;
}

int apply_equal_distance_rules(system_core& core)
{
    if (!core.state_record()->equal_distance_constraints || core.internal_d_node_list.empty())
        return 0;
    int changed = 0;
    std::set<const d_node*> seen;
    for_each_d(core.internal_d_node_list, [&](d_node* d) {
        distance_group_node* g = d->distance_group_link();
        if (g && !seen.count(d))
            changed |= chord_step(core, g, seen);
    });
    for (g_node* g : nodes_of(core.geometry_list))
        if (g->is_distance_group())
            changed |= zero_distance_step(core, static_cast<distance_group_node*>(g));
    for (g_node* g : nodes_of(core.geometry_list))
        if (g->kind() == ZEM_POINT)
            changed |= point_foot_step(core, g);
    for (g_node* g : nodes_of(core.geometry_list))
        if (g->kind() == ZEM_LINE)
            changed |= line_foot_step(core, g);
    changed |= group_merge_step(core);
    std::vector<distance_group_node*> gone;
    for (g_node* g : nodes_of(core.geometry_list))
        if (std::find(gone.begin(), gone.end(), g) == gone.end() && g->is_distance_group())
            changed |= merge_rhombus_groups(static_cast<distance_group_node*>(g), core.internal_d_node_list, gone);
    return changed;
}

}  // namespace reduction
