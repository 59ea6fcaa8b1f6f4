// Which constraints of a node a closed-form placement uses: the held-back
// choice, duplicates, and the independence tests.

#include "analysis/rigid_solving3.h"

#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/g_node.h"
#include "model/pointer_stack3.h"
#include "placement/kit_tolerances3.h"
#include "placement/vector3.h"

#include <cmath>

namespace {

// Sorts out which of a node's constraints may be used together when it is placed. Each incidence
// entry is read as an own end and a partner across one constraint. The independence tests start
// from the answer 1 and give 0 when a known dependent pattern matches, first over pairs and then
// over lists of exactly three or four. Duplicate removal swaps entries between a used and a held
// list, while the held-back choice flags surplus joins and marks their constraints. The pointer
// stack versions copy the entries into lists and pass them on.
bool is_kind(const g_node* g, int k) { return g->kind() == k; }
bool point_like(const g_node* g) { return g->has_kind(point_like_kinds3); }
bool axial(const g_node* g) { return g->has_kind(axis_line_kinds3); }
bool straight(const g_node* g) { return g->has_kind(axis_kinds3); }
bool surface(const g_node* g) { return g->has_kind(0x38); }
bool basic_kind(const g_node* g)
{
    return is_kind(g, ZEM3_POINT) || is_kind(g, ZEM3_LINE) || is_kind(g, ZEM3_PLANE);
}

// A negative freedoms field means the count has not been worked out, so it is computed here; zero
// is a valid count and is used as it is.
int removed_by(d_node* d)
{
    return d->freedoms >= 0 ? d->freedoms : d->compute_freedoms_removed();
}

// The group of a node: the positional walk over identity joins.
struct group3 {
    // The walk runs during construction, so the lists and the known node can be read at once. The
    // lists are declared before the visitor because it receives their addresses, and so they also
    // outlive it.
    explicit group3(g_node* g) : visitor(g, &attached, &second, nullptr) { visitor.run(1); }
    entry_list3 attached, second;
    positional_visitor3 visitor;
    g_node* known() const { return visitor.known; }
};

// A join fixes the pair of its ends (with one flag for each end).
int fixes_pair(d_node* d, int own_flag, int partner_flag, int option, const g_node* own, const g_node* partner)
{
    // For an end that is not a point, line or plane, the flag picks the kind of join that counts:
    // a concentric join needs the flag set, a coincident one needs it clear. A circle with flag 1
    // is therefore fixed by a concentric join and not by a coincident one.
    const int k = d->kind();
    if (k == ZEM3_CONCENTRIC)
        return (basic_kind(own) || own_flag) && (basic_kind(partner) || partner_flag) ? 1 : 0;
    if (k == ZEM3_COINCIDENT) {
        if (!((basic_kind(own) || !own_flag) && (basic_kind(partner) || !partner_flag)))
            return 0;
        // A drag coincidence counts only when the caller asks for it with option and it removes
        // exactly two freedoms.
        return !d->is_drag() || (option && removed_by(d) == 2) ? 1 : 0;
    }
    return 0;
}

// Two nodes are linked: their groups' known nodes coincide, or (the first
// group holding none) a join from the first group that fixes the pair reaches
// the second's label group.
int linked(g_node* x, g_node* y, int fx, int fy, int option)
{
    group3 gx(x), gy(y);
    // With known geometry on both sides the coordinates decide and no join is searched.
    if (gx.known() && gy.known())
        return gx.known()->geometry.coincides_with(fx, gy.known()->geometry, fy);
    // A known node in the first group alone ends the test with 0, and the search below reads the
    // joins of the first group only, so swapping x and y can change the answer.
    if (gx.known())
        return 0;
    for (incidence_entry3* e : gx.attached)
        if (partner3(e)->same_label(*y) &&
            fixes_pair(e->constraint, fx, fy, option, own_end3(e), partner3(e)))
            return 1;
    return 0;
}

// The nodes reached from a group by joins that fix the pair.
std::vector<g_node*> reached_by_fixing_joins(g_node* g, int option)
{
    // A node reached by two fixing joins is listed twice. The callers look for one match, so
    // repeats do no harm.
    group3 gr(g);
    std::vector<g_node*> out;
    for (incidence_entry3* e : gr.attached)
        if (fixes_pair(e->constraint, 1, 1, option, own_end3(e), partner3(e)))
            out.push_back(partner3(e));
    return out;
}

// The checks run from angular pairs to pairs with equal labels at both ends, and then by the kind
// of the first own end r1. The order matters, because later cases rely on both constraints being
// non-angular.
int pair_independent(g_node* node, incidence_entry3* e1, incidence_entry3* e2, int flag)
{
    (void)node;
    d_node* c1 = e1->constraint;
    d_node* c2 = e2->constraint;
    g_node *r1 = own_end3(e1), *r2 = own_end3(e2), *p1 = partner3(e1), *p2 = partner3(e2);
    const bool a1 = c1->is_angular() != 0, a2 = c2->is_angular() != 0;
    if (flag && (a1 || a2))
        return 1;
    // One angular and one other constraint pass as a pair; triple_independent and
    // quadruple_independent look at such mixtures again.
    if (a1 != a2)
        return 1;
    // Two angular constraints against partners of one direction class turn the node relative to
    // the same direction, so the second adds nothing new.
    if (a1 && a2)
        return share_direction_class3(p1, p2) ? 0 : 1;
    bool to_step4 = false;
    // Both constraints join the same two labels. For a point, a second constraint to the same
    // plane is dependent, while one to another kind of partner passes; for an axis, a plane or an
    // axis as partner is dependent. A plane is not settled here and goes on to its own case.
    if (p1->same_label(*p2) && r1->same_label(*r2)) {
        if (point_like(r1))
            return is_kind(p1, ZEM3_PLANE) ? 0 : 1;
        if (axial(r1))
            return is_kind(p1, ZEM3_PLANE) || axial(p1) ? 0 : 1;
        if (is_kind(r1, ZEM3_PLANE))
            to_step4 = true;
    }
    if (!to_step4 && point_like(r1)) {
        // With the point on the axis pa, a second axis of the same direction class, or a plane
        // whose class is paired with that of pa, is taken as dependent. Either entry may hold the
        // concentric join, so the test is tried both ways round.
        auto one_way = [](g_node* pa, d_node* ca, g_node* pb) {
            if (!axial(pa) || ca->kind() != concentric_pair_type3)
                return false;
            return (axial(pb) && share_direction_class3(pa, pb)) || (is_kind(pb, ZEM3_PLANE) && pb->classes_paired(*pa));
        };
        return one_way(p1, c1, p2) || one_way(p2, c2, p1) ? 0 : 1;
    }
    // If the point is linked to the axis, placing the plane against the axis already settles where
    // it stands against the point.
    if (is_kind(r1, ZEM3_PLANE)) {
        if ((point_like(p1) && axial(p2)) || (axial(p1) && point_like(p2)))
            return linked(p1, p2, 1, 1, 0) ? 0 : 1;
        return 1;
    }
    if (!axial(r1))
        return 1;
    // These extra axis cases apply only when flag is set, and only when the own axis is outside
    // the direction class of the partner axis. A circle must also be paired with the plane's class
    // before the axis and plane count as dependent.
    if (flag) {
        if (axial(p1) && axial(p2))
            return share_direction_class3(p1, p2) && !share_direction_class3(r1, p1) ? 0 : 1;
        g_node* ax = axial(p1) ? p1 : axial(p2) ? p2 : nullptr;
        g_node* pl = is_kind(p1, ZEM3_PLANE) ? p1 : is_kind(p2, ZEM3_PLANE) ? p2 : nullptr;
        if (ax && pl && ax->classes_paired(*pl))
            return !share_direction_class3(ax, r1) && (!is_kind(r1, ZEM3_CIRCLE) || r1->classes_paired(*pl)) ? 0
                                                                                                              : 1;
    }
    // When the own axis shares the direction class of a partner axis, its distance to that axis is
    // also its distance to a point linked to it. Having both constraints would fix the same
    // distance twice.
    g_node* pt = point_like(p1) ? p1 : point_like(p2) ? p2 : nullptr;
    g_node* ax = axial(p1) && share_direction_class3(p1, r1) ? p1
                 : axial(p2) && share_direction_class3(p2, r1) ? p2
                                                               : nullptr;
    if (pt && ax && pt != ax && linked(pt, ax, 1, 1, 0))
        return 0;
    // An own axis that passes through a point linked to a straight partner already meets that
    // partner, so a distance constraint between the two adds nothing. The link is tested with
    // option 1, so drag joins that remove two freedoms count as well.
    auto joined_to_axis = [](d_node* ca, g_node* pa, d_node* cb, g_node* pb) {
        if (!point_like(pa))
            return false;
        if (!(ca->is_axis_like_join() || (ca->is_drag() && removed_by(ca) == 2)))
            return false;
        return straight(pb) && cb->kind() == ZEM3_DISTANCE && linked(pa, pb, 1, 1, 1);
    };
    return joined_to_axis(c1, p1, c2, p2) || joined_to_axis(c2, p2, c1, p1) ? 0 : 1;
}

// The known nodes x and y span a line (points) or are the geometry; g lies on it.
bool lies_on_span(g_node* g, g_node* x, g_node* y)
{
    if (point_like(x) && point_like(y)) {
        const vector3 p = x->geometry.position(), q = y->geometry.position();
        const vector3 d = q - p;
        const double len = std::sqrt(dot3(d, d));
        // Points closer than the linear tolerance span no line, so g is tested against x alone.
        // Leaving here also keeps the divisions by len below away from zero.
        if (len < res_linear3())
            return g->geometry.coincides_with(1, x->geometry, 1) != 0;
        if (!axial(g))
            return false;
        const unit_vector3 u = g->geometry.direction();
        const vector3 w = g->geometry.position() - p;
        const vector3 c = cross3(vector3(u.x, u.y, u.z), d);
        // The cross product over len is the distance of g's position from the line. With p at
        // (0,0,0), q at (2,0,0) and g at (1,3,0) the product has length 6 and off is 3. The other
        // test compares directions by sine, so opposite directions pass too.
        const double off = std::sqrt(dot3(cross3(w, d), cross3(w, d))) / len;
        return std::sqrt(dot3(c, c)) / len < res_angular3() && off < res_linear3();
    }
    return g->geometry.coincides_with(1, x->geometry, 1) && g->geometry.coincides_with(1, y->geometry, 1);
}

// The list must hold three entries. A straight own end is tested for one direction with two point
// partners; other own ends are tested for three positional constraints on one label.
int triple_independent(const entry_list3& l)
{
    g_node* r = own_end3(l[0]);
    if (straight(r)) {
        incidence_entry3 *a = nullptr, *ax = nullptr, *other = nullptr;
        for (incidence_entry3* e : l) {
            d_node* d = e->constraint;
            if (d->is_angular()) {
                if (a)
                    return 1;
                a = e;
            } else if (d->is_axis_like_join() && !ax) {
                ax = e;
            } else if (!other) {
                other = e;
            } else {
                return 1;
            }
        }
        // The pattern needs one angular entry, one axis-like join and one further entry, the last
        // two with point-like partners. If a role is empty, the triple counts as independent.
        if (!a || !ax || !other || !point_like(partner3(ax)) || !point_like(partner3(other)))
            return 1;
        if (!own_end3(ax)->same_label(*own_end3(other)))
            return 1;
        g_node *x = partner3(ax), *y = partner3(other), *pa = partner3(a);
        group3 gx(x), gy(y);
        g_node* from = x;
        g_node* to = y;
        // If only the second point's group holds known geometry, the search starts there and the
        // first point becomes the target.
        if (!gx.known() && gy.known()) {
            from = y;
            to = x;
        }
        // A straight node through both points and in the angular partner's direction class shows
        // that the node, once through one point and turned to that direction, already has its
        // place relative to the other point.
        for (g_node* n : reached_by_fixing_joins(from, 0))
            if (straight(n) && share_direction_class3(n, pa) && linked(n, to, 1, 1, 0))
                return 0;
        // With both points known, the same question is answered from coordinates: known geometry
        // that carries the required direction must lie on the line through the two points.
        if (gx.known() && gy.known()) {
            angular_visitor3 v(pa, 0, 0);
            v.run(1);
            if (v.known && lies_on_span(v.known, gx.known(), gy.known()))
                return 0;
        }
        return 1;
    }
    for (incidence_entry3* e : l)
        if (!e->constraint->is_positional() || !own_end3(e)->same_label(*r))
            return 1;
    g_node *p0 = partner3(l[0]), *p1 = partner3(l[1]), *p2 = partner3(l[2]);
    if (point_like(p0) && point_like(p1) && point_like(p2) &&
        (is_kind(r, ZEM3_PLANE) || point_like(r))) {
        // Three points on one axis are dependent for a plane or a point: once the constraints to
        // two of them hold, the third follows. The axis is sought among the joins of the first
        // point only.
        for (g_node* n : reached_by_fixing_joins(p0, 0))
            if (axial(n) && !n->same_label(*p1) && !n->same_label(*p2) && linked(n, p1, 1, 1, 0) &&
                linked(n, p2, 1, 1, 0))
                return 0;
    }
    if (point_like(r)) {
        g_node* ps[3] = {p0, p1, p2};
        int ia = -1;
        for (int i = 0; i < 3; ++i)
            if (axial(ps[i])) {
                ia = i;
                break;
            }
        // Only the first axial partner takes the role of the axis. An own point 3 away from the
        // axis and 4 along it from a linked point is already 5 from that point, so the axis, the
        // point and a plane of the axis's direction class cannot all be independent.
        if (ia >= 0) {
            g_node* a = ps[ia];
            g_node* rest[2];
            int n = 0;
            for (int i = 0; i < 3; ++i)
                if (i != ia)
                    rest[n++] = ps[i];
            g_node *b = rest[0], *c = rest[1];
            auto plane_of_a = [&](g_node* p) { return is_kind(p, ZEM3_PLANE) && share_direction_class3(p, a); };
            if (point_like(b) && point_like(c) && linked(b, a, 1, 1, 0) && linked(c, a, 1, 1, 0))
                return 0;
            if (point_like(b) && linked(b, a, 1, 1, 0) && plane_of_a(c))
                return 0;
            if (plane_of_a(b) && point_like(c) && linked(c, a, 1, 1, 0))
                return 0;
        }
    }
    return 1;
}

int quadruple_independent(const entry_list3& l)
{
    if (!axial(own_end3(l[0])))
        return 1;
    incidence_entry3 *perp = nullptr, *pt = nullptr, *pl = nullptr, *ax = nullptr;
    // Each role is filled at most once. An entry that fits no open role ends the match, and the
    // four constraints count as independent.
    for (incidence_entry3* e : l) {
        d_node* d = e->constraint;
        g_node* p = partner3(e);
        if (d->kind() == ZEM3_PERPENDICULAR && !perp)
            perp = e;
        else if (!d->is_positional())
            return 1;
        else if (point_like(p) && !pt)
            pt = e;
        else if (is_kind(p, ZEM3_PLANE) && !pl)
            pl = e;
        else if (axial(p) && !ax)
            ax = e;
        else
            return 1;
    }
    if (!perp || !pt || !pl || !ax)
        return 1;
    g_node *q = partner3(perp), *plane = partner3(pl), *axis = partner3(ax);
    // Dependence needs the perpendicular partner, the plane and the axis in one direction class,
    // the axis and point entries on one own label, and the point linked to the axis.
    if (!(share_direction_class3(q, plane) && share_direction_class3(plane, axis)))
        return 1;
    if (!own_end3(ax)->same_label(*own_end3(pt)))
        return 1;
    return linked(partner3(pt), axis, 1, 1, 0) ? 0 : 1;
}

// The same constraint is not its own duplicate, and identity joins and parallel-like constraints
// are left out. Angular kinds other than ZEM3_PARALLEL are compared by the direction classes of
// their ends, the rest by labels.
bool duplicates(incidence_entry3* a, incidence_entry3* b)
{
    d_node* x = a->constraint;
    d_node* y = b->constraint;
    if (x == y || x->kind() != y->kind())
        return false;
    if (identical_join3(x) || identical_join3(y) || x->is_parallel_like() || y->is_parallel_like())
        return false;
    if (x->is_angular() && x->kind() != ZEM3_PARALLEL)
        return share_direction_class3(own_end3(a), own_end3(b)) && share_direction_class3(partner3(a), partner3(b));
    return own_end3(a)->same_label(*own_end3(b)) && partner3(a)->same_label(*partner3(b));
}

bool ordered_first(g_node* x, g_node* y)
{
    // A tie gives false, so drop_duplicates keeps its current choice.
    return x->order_against(y) > 0;
}

}  // namespace

// An empty or single list has no pair to fail and answers 1. Four entries are tested as six pairs
// and then as a whole, not as triples, and longer lists by pairs alone.
int constraints_independent(g_node* node, const entry_list3& list, int flag)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j)
            if (!pair_independent(node, list[i], list[j], flag))
                return 0;
    if (list.size() == 3)
        return triple_independent(list);
    if (list.size() == 4)
        return quadruple_independent(list);
    return 1;
}

// Each positional constraint between two planes, or between axes of different direction classes,
// supplies at most one witness node. Two witnesses in one direction class make the list dependent.
int direction_pairs_independent(const entry_list3& list)
{
    std::vector<g_node*> witnesses;
    for (incidence_entry3* e : list) {
        d_node* d = e->constraint;
        if (!d->is_positional())
            continue;
        g_node *a = own_end3(e), *b = partner3(e);
        if (is_kind(a, ZEM3_PLANE) && is_kind(b, ZEM3_PLANE)) {
            witnesses.push_back(a);
        } else if (axial(a) && axial(b) && !share_direction_class3(a, b)) {
            // The first entry with an end paired to both axes gives the witness; the break stops
            // one axis pair from adding several, which would clash with each other. If no entry
            // qualifies, the pair adds none.
            for (incidence_entry3* f : list) {
                g_node *o = own_end3(f), *q = partner3(f);
                auto paired_both = [&](g_node* g) { return g->classes_paired(*a) && g->classes_paired(*b); };
                if (paired_both(o) || paired_both(q)) {
                    witnesses.push_back(o);
                    break;
                }
            }
        }
    }
    for (std::size_t i = 0; i < witnesses.size(); ++i)
        for (std::size_t j = i + 1; j < witnesses.size(); ++j)
            if (share_direction_class3(witnesses[i], witnesses[j]))
                return 0;
    return 1;
}

int constraints_independent(g_node* node, pointer_stack3* stack, int flag)
{
    // A null stack counts as holding nothing that could depend, so the answer is 1.
    return stack ? constraints_independent(node, entries_of(*stack), flag) : 1;
}

int direction_pairs_independent(pointer_stack3* stack)
{
    return stack ? direction_pairs_independent(entries_of(*stack)) : 1;
}

// Each used entry may be replaced by a better duplicate from held. The used list keeps its length
// and order, and the total number of entries stays the same because displaced ones move to held.
void drop_duplicates(g_node* node, entry_list3& used, entry_list3& held, int keep_angular)
{
    std::vector<bool> taken(held.size(), false);
    std::vector<bool> chosen_used(used.size(), true);
    entry_list3 new_used;
    entry_list3 new_held;
    for (std::size_t i = 0; i < used.size(); ++i) {
        incidence_entry3* u = used[i];
        if (keep_angular && u->constraint->is_angular()) {
            new_used.push_back(u);
            continue;
        }
        incidence_entry3* choice = u;
        int choice_index = -1;
        for (std::size_t j = 0; j < held.size(); ++j) {
            incidence_entry3* h = held[j];
            if (taken[j] || !duplicates(u, h))
                continue;
            // An entry whose own end is the node itself wins over one that only shares its label
            // or class. If both are on the node, one with its ends in the same set wins, and then
            // the order of the partners decides.
            const bool h_own = own_end3(h) == node, c_own = own_end3(choice) == node;
            bool replace = false;
            if (h_own && !c_own) {
                replace = true;
            } else if (h_own && c_own) {
                const bool hs = h->constraint->ends_in_same_set() != 0;
                const bool cs = choice->constraint->ends_in_same_set() != 0;
                replace = (hs && !cs) || (hs == cs && ordered_first(partner3(h), partner3(choice)));
            } else if (!h_own && !c_own) {
                const int order = own_end3(h)->order_against(own_end3(choice));
                replace = order > 0 || (order == 0 && ordered_first(partner3(h), partner3(choice)));
            }
            if (replace) {
                // A better match frees the one chosen before. If h1 beats h0 and h0 beats u, used
                // ends as h1 and held as u, h0.
                if (choice_index >= 0)
                    taken[choice_index] = false;
                choice = h;
                choice_index = static_cast<int>(j);
                taken[j] = true;
            }
        }
        new_used.push_back(choice);
        if (choice != u)
            new_held.push_back(u);
    }
    for (std::size_t j = 0; j < held.size(); ++j)
        if (!taken[j])
            new_held.push_back(held[j]);
    used.swap(new_used);
    held.swap(new_held);
}

int drop_duplicate_constraints(g_node* node, pointer_stack3* used, pointer_stack3* held, int keep_angular)
{
    // If either stack is missing, nothing is changed and 0 is returned.
    if (!used || !held)
        return 0;
    entry_list3 u = entries_of(*used), h = entries_of(*held);
    drop_duplicates(node, u, h, keep_angular);
    fill_stack(*used, u);
    fill_stack(*held, h);
    return 1;
}

// The result has one flag per list entry. Later steps may set or clear flags from earlier ones, so
// the order of the blocks is part of the rule.
std::vector<bool> held_back_constraints(g_node* node, const entry_list3& list)
{
    const std::size_t n = list.size();
    std::vector<bool> held(n, false);
    int w = 0;
    std::vector<std::size_t> centre, surf, axis;
    // These counters keep counting after the index lists reach their limits. A positive c
    // therefore guarantees centre[0], and b equal to 2 or 3 guarantees that many axis indices.
    int c = 0, j = 0, b = 0;
    for (std::size_t i = 0; i < n; ++i) {
        d_node* d = list[i]->constraint;
        g_node* p = partner3(list[i]);
        // A parallel weighs 2 and a perpendicular 1, so the later test w > 1 is met by one
        // parallel or by two perpendiculars.
        if (d->kind() == ZEM3_PARALLEL)
            w += 2;
        else if (d->kind() == ZEM3_PERPENDICULAR)
            w += 1;
        if (!d->is_coincident_or_concentric())
            continue;
        const bool axial_join = d->is_axis_like_join() != 0;
        const bool point_join = d->is_point_like_join() != 0;
        if ((axial_join && point_like(p)) || (point_join && is_kind(node, ZEM3_CIRCLE) && is_kind(p, ZEM3_POINT))) {
            if (centre.size() < 2)
                centre.push_back(i);
            ++c;
        } else if (point_join && surface(p)) {
            if (surf.size() < 2)
                surf.push_back(i);
            ++j;
        } else if ((point_join && (is_kind(p, ZEM3_LINE) || is_kind(p, ZEM3_CIRCLE))) ||
                   (axial_join && (is_kind(p, ZEM3_CYLINDER) || is_kind(p, ZEM3_SPHERE)))) {
            if (axis.size() < 3)
                axis.push_back(i);
            ++b;
        }
    }
    // Of two axis joins on a cylinder, the one to a circle is kept and the other held. With two
    // circles the first is kept, and with none neither is held here.
    if (is_kind(node, ZEM3_CYLINDER) && b == 2) {
        if (is_kind(partner3(list[axis[0]]), ZEM3_CIRCLE))
            held[axis[1]] = true;
        else if (is_kind(partner3(list[axis[1]]), ZEM3_CIRCLE))
            held[axis[0]] = true;
    }
    if (is_kind(node, ZEM3_LINE) || is_kind(node, ZEM3_CIRCLE) || (is_kind(node, ZEM3_CYLINDER) && c > 0)) {
        const bool st = straight(node);
        if (c == 1 && st)
            for (std::size_t i = 0; i < n; ++i)
                if (i != centre[0] && list[i]->constraint->is_point_like_join() && surface(partner3(list[i])))
                    held[i] = true;
        // With the direction settled and one centre point in use, every other positional
        // constraint is held.
        if (c > 0 && st && w > 1)
            for (std::size_t i = 0; i < n; ++i)
                if (i != centre[0] && list[i]->constraint->is_positional())
                    held[i] = true;
        // Two centre points settle a straight node, so the first two such joins are kept and
        // everything else is held, angular constraints included. This pass also clears flags the
        // blocks above set on the kept joins.
        if (c > 1 && st) {
            int kept = 0;
            for (std::size_t i = 0; i < n; ++i) {
                d_node* d = list[i]->constraint;
                if (kept < 2 && d->is_axis_like_join() && point_like(partner3(list[i]))) {
                    held[i] = false;
                    ++kept;
                } else {
                    held[i] = true;
                }
            }
        }
        // Only the first two point-like joins to surfaces escape this pass. It adds flags and
        // clears none, so a join held earlier stays held.
        if (j > 1) {
            int kept = 0;
            for (std::size_t i = 0; i < n; ++i) {
                d_node* d = list[i]->constraint;
                if (!d->is_point_like_join())
                    continue;
                if (kept < 2 && surface(partner3(list[i])))
                    ++kept;
                else
                    held[i] = true;
            }
        }
        // For a line joined to a cylinder, point-like joins to points are released again. This has
        // to follow the passes above, which may have held them.
        if (is_kind(node, ZEM3_LINE)) {
            bool to_cylinder = false;
            for (std::size_t i = 0; i < n; ++i)
                if (list[i]->constraint->is_point_like_join() && is_kind(partner3(list[i]), ZEM3_CYLINDER))
                    to_cylinder = true;
            if (to_cylinder)
                for (std::size_t i = 0; i < n; ++i)
                    if (list[i]->constraint->is_point_like_join() && is_kind(partner3(list[i]), ZEM3_POINT))
                        held[i] = false;
        }
    }
    if (point_like(node) && b == 3) {
        g_node* p[3] = {partner3(list[axis[0]]), partner3(list[axis[1]]), partner3(list[axis[2]])};
        auto par = [&](int x, int y) { return p[x]->geometry.directions_parallel(p[y]->geometry) != 0; };
        auto circle = [&](int x) { return is_kind(p[x], ZEM3_CIRCLE); };
        int hold = -1;
        // Of two parallel partners one is held, a circle by preference. If 0 and 1 are parallel
        // and 0 is a circle, 0 is held, otherwise 1.
        if (par(0, 1)) {
            hold = circle(0) ? 0 : 1;
        } else if (par(1, 2)) {
            hold = circle(1) ? 1 : 2;
        } else if (par(2, 0)) {
            hold = circle(2) ? 2 : 0;
        } else {
            // With no parallel pair, the pair with the clearly longest direction cross product is
            // kept. Lengths 0.9, 0.5 and 0.4 for 01, 12 and 20 hold back partner 2. When neither
            // l01 nor l12 leads both others by more than the tolerance, partner 1 is held.
            const double l01 = p[0]->geometry.direction_cross_length(p[1]->geometry);
            const double l12 = p[1]->geometry.direction_cross_length(p[2]->geometry);
            const double l20 = p[2]->geometry.direction_cross_length(p[0]->geometry);
            const double ra = res_angular3();
            if (l01 - l12 > ra && l01 - l20 > ra)
                hold = 2;
            else if (l12 - l01 > ra && l12 - l20 > ra)
                hold = 0;
            else
                hold = 1;
        }
        held[axis[hold]] = true;
    }
    return held;
}

int g_node::choose_held_back(node_mark3& mark, pointer_stack3& stack)
{
    const entry_list3 list = entries_of(stack);
    const std::vector<bool> held = held_back_constraints(this, list);
    int count = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (held[i]) {
            // Only held constraints are marked; a mark already set on the others is not cleared
            // here.
            list[i]->constraint->set_mark(mark.bit());
            ++count;
        }
    return count;
}

void tally_constraints(g_node* node, const entry_list3& list, constraint_tally3& t)
{
    t = constraint_tally3();
    for (incidence_entry3* e : list) {
        g_node* own = own_end3(e);
        // Own ends are compared with the first entry's, so a single different label is enough to
        // set the flag.
        if (!own->same_label(*own_end3(list.front())))
            t.mixed_labels = 1;
        d_node* d = e->constraint;
        g_node* p = partner3(e);
        const int r = removed_by(d);
        if (d->is_angular()) {
            t.angular_freedoms += r;
            if (d->kind() == ZEM3_PARALLEL)
                ++t.parallels;
            continue;
        }
        t.positional_freedoms += r;
        // Only the first two axes are remembered; later ones still add to axis_partners.
        auto remember_axis = [&](g_node* g) {
            if (!t.first_axis)
                t.first_axis = g;
            else if (!t.second_axis)
                t.second_axis = g;
        };
        // A circle against a straight node is kept out of the axis-like branch, as is every join
        // when the node is a circle. Such a join is counted below if it is also point-like.
        const bool circle_line = (is_kind(own, ZEM3_CIRCLE) && straight(p)) || (is_kind(p, ZEM3_CIRCLE) && straight(own));
        if (d->is_axis_like_join() && !circle_line && !is_kind(node, ZEM3_CIRCLE)) {
            if (point_like(p)) {
                ++t.point_partners;
            } else if (is_kind(p, ZEM3_PLANE)) {
                ++t.plane_partners;
                ++t.plane_or_cylinder_partners;
            } else if (axial(p)) {
                ++t.axis_partners;
                remember_axis(p);
            }
        } else if (d->is_point_like_join()) {
            ++t.point_like_joins;
            if (is_kind(p, ZEM3_POINT)) {
                ++t.point_partners;
            } else if (is_kind(p, ZEM3_PLANE)) {
                ++t.plane_partners;
                ++t.plane_or_cylinder_partners;
            } else if (is_kind(p, ZEM3_CYLINDER)) {
                ++t.plane_or_cylinder_partners;
            } else if (is_kind(p, ZEM3_LINE) || is_kind(p, ZEM3_CIRCLE)) {
                ++t.axis_partners;
                remember_axis(p);
            }
        } else if (d->kind() == ZEM3_INTERSECT) {
            ++t.axis_partners;
        } else if (d->kind() == ZEM3_DISTANCE && d->is_grouped() && is_kind(p, ZEM3_PLANE) &&
                   d->is_active_in_common_set()) {
            // A distance to a plane that is grouped and active in the common set is also counted
            // as a point-like join.
            ++t.in_set_plane_distances;
            ++t.point_like_joins;
        }
    }
}
