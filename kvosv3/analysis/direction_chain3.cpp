// Chains of separations along one direction.

#include "analysis/direction_chain3.h"

#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/cluster_walks3.h"
#include "model/g_node.h"
#include "model/incidence_entry3.h"
#include "model/node_base3.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"
#include "placement/kit_tolerances3.h"

#include <cmath>
#include <set>
#include <vector>

namespace {

// Decides whether a constraint is implied by others, by adding up signed separations along one
// direction while walking the constraint graph. direction_chain_redundant takes a reference
// direction from the constraint, and a chain_walker follows hops across constraints and between
// members of a set, asking signed_separation for the length of each. A walk notes a return to its
// start and the first determined geometry it meets, and stops when two sums disagree. Walker and
// measuring function share one reference object, which measuring can narrow from a pair to a
// single geometry, so earlier hops affect later ones.
bool point_like(const g_node* g) { return g->kind() == ZEM3_POINT || g->kind() == ZEM3_SPHERE; }
bool is_plane(const g_node* g) { return g->kind() == ZEM3_PLANE; }
bool axial(const g_node* g)
{
    return g->kind() == ZEM3_LINE || g->kind() == ZEM3_CIRCLE || g->kind() == ZEM3_CYLINDER;
}
bool line_or_cylinder(const g_node* g) { return g->kind() == ZEM3_LINE || g->kind() == ZEM3_CYLINDER; }

bool belongs(const g_node* g, const class_pair3& r)
{
    // A point or sphere has a position but no direction to compare, so it fits whatever the
    // reference is.
    if (point_like(g))
        return true;
    if (is_plane(g))
        return r.matches(g);
    return axial(g) && r.matches_either(g);
}

// A determined geometry of the reference's direction: the reference node,
// else a determined member of its rigid class.
g_node* determined_of_direction(g_node* first)
{
    if (node_known3(first, 1))
        return first;
    auto* link = static_cast<class_member3*>(first->class_link);
    if (!link)
        return nullptr;
    // The walk over the members cannot be cut short, so the test on found keeps the first
    // determined member and passes over the rest.
    g_node* found = nullptr;
    link->rigid_class()->members.for_each([&](node_link* l) {
        g_node* m = static_cast<class_member3*>(l)->member;
        if (!found && node_known3(m, 1))
            found = m;
    });
    return found;
}

// A set member the reference reaches through the set: the reference is one
// geometry of the member's set whose class is not paired with the member's.
bool tied_through_set(const g_node* m, const class_pair3& r)
{
    return r.first && !r.second && !r.first->classes_paired(*m) && r.first->owning_set() &&
           r.first->owning_set() == m->owning_set();
}

// The member of q's set lying between two axes q and p, or null.
g_node* member_between(const g_node* q, const g_node* p)
{
    set_g_node3* s = q->owning_set();
    return s ? s->find_member_between(q, p) : nullptr;
}

// Sets up the reference from a constraint entry (its own end q, partner p).
bool set_up_reference(class_pair3& r, incidence_entry3* e)
{
    d_node* d = e->constraint;
    g_node* q = e->current();
    g_node* p = d_node::far_end(e);
    if (d->is_angular() || d->is_same_kind_pair())
        return false;
    // Two nodes without a set would compare equal as null, so the first half of the test is needed
    // to refuse them.
    if (d->kind() == ZEM3_DISTANCE && !(q->owning_set() && q->owning_set() == p->owning_set()))
        return false;
    g_node* candidate = nullptr;
    if (is_plane(q)) {
        // A circle in a point-like join with the plane leaves candidate null, and the entry is
        // then refused below.
        if (!(p->kind() == ZEM3_CIRCLE && d->is_point_like_join()))
            candidate = q;
    } else if (is_plane(p)) {
        if (!(q->kind() == ZEM3_CIRCLE && d->is_point_like_join()))
            candidate = p;
    } else if (line_or_cylinder(q) && line_or_cylinder(p)) {
        // Two axes of two classes that meet: the reference is the pair;
        // otherwise (a distance inside one set) the set's member between
        // them.
        if (!r.first) {
            if (!q->same_rigid_class(*p) && d->kind() == ZEM3_INTERSECT) {
                r.first = q;
                r.second = p;
                return true;
            }
            g_node* m = member_between(q, p);
            if (!m)
                return false;
            r.first = m;
            r.second = nullptr;
            return true;
        }
        // With a reference already in place the entry is only tested against it and never replaces
        // it.
        if (!q->same_rigid_class(*p))
            return r.matches_either(q) && r.matches_either(p);
        g_node* m = member_between(q, p);
        return m && (r.matches(m) || tied_through_set(m, r));
    }
    if (!candidate)
        return false;
    // The first entry fills an empty reference; a later call with a filled one answers whether
    // this entry measures along the same direction.
    if (!r.first) {
        r.first = candidate;
        return true;
    }
    return r.matches(candidate) != 0;
}

// One hop of the current path: the signed length and the node it leaves. Hops of 5, -3 and -2 add
// up to 0, which is what a closed chain must give.
struct chain_step {
    double separation;
    g_node* from;
};

// A depth-first walk with path_ as its stack: each hop is pushed before the recursion and popped
// after it. The visited sets and the results are not reset by run(), so every walk needs a new
// walker.
class chain_walker {
public:
    chain_walker(class_pair3& reference, g_node* start) : reference_(reference), start_(start) {}

    // Walks from the start through the entry's constraint; false when the
    // walk was stopped.
    bool run(incidence_entry3* e)
    {
        visited_.insert(start_);
        double v = 0.0;
        // The result is not tested because signed_separation clears v before it can refuse; an
        // entry that cannot be measured counts as a hop of 0.
        signed_separation(&v, start_, d_node::far_end(e), reference_, e->constraint);
        path_.push_back({v, start_});
        const bool going = visit(d_node::far_end(e), e->partner);
        path_.pop_back();
        return going;
    }

    // 1 agree (or cannot be measured), 2 disagree.
    int compare(g_node* u, double a, g_node* w, double b)
    {
        double s = 0.0;
        // Both callers look only for 2, so the 0 given for a pair that cannot be measured lets the
        // chain stand just as 1 does.
        if (!u->same_label(*w) && !signed_separation(&s, u, w, reference_, nullptr))
            return 0;
        // a and b are both counted from the start, so a plus the separation from u to w must reach
        // b. With u at 3, w at 5 and a separation of 2, 2 + 3 - 5 is 0 and the chains agree.
        return std::fabs(s + a - b) < res_linear3() ? 1 : 2;
    }

    // Read after run(). cycle is 1 once a chain came back to the start with a zero sum; determined
    // is the first known node met and determined_sum its distance from the start.
    int cycle = 0;
    g_node* determined = nullptr;
    double determined_sum = 0.0;

private:
    double sum() const
    {
        double s = 0.0;
        for (const chain_step& p : path_)
            s += p.separation;
        return s;
    }

    bool visit(g_node* n, incidence_entry3* t)
    {
        // The start is tested before visited_, which holds it from the beginning; otherwise its
        // return would be taken for an inner loop and cycle would stay 0.
        if (n == start_) {
            if (std::fabs(sum()) > res_linear3())
                return false;
            cycle = 1;
            return true;
        }
        if (visited_.count(n)) {
            if (t && !constraints_.insert(t->constraint).second)
                return true;
            double back = 0.0;
            // Adds hops from the newest back to the one that left n, which is the loop closed at
            // n. For hops 4 to A, 1 to B, 2 to C and -3 back to A, the sum is -3 + 2 + 1 = 0 and
            // the leading 4 stays out.
            for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
                back += it->separation;
                if (it->from == n)
                    break;
            }
            return std::fabs(back) <= res_linear3();
        }
        set_g_node3* s = n->is_active_member() ? n->owning_set() : nullptr;
        // A set is walked through from the first of its members reached; a later arrival at
        // another member ends the branch without failing it.
        if (s && sets_.count(s)) {
            visited_.insert(n);
            return true;
        }
        if (s)
            sets_.insert(s);
        visited_.insert(n);
        // Later known nodes are only compared with the first one. The walk goes on past a known
        // node, so a contradiction further along still stops it.
        if (node_known3(n, 1)) {
            if (!determined) {
                determined = n;
                determined_sum = sum();
            } else if (compare(determined, determined_sum, n, sum()) == 2) {
                return false;
            }
        }
        return walk_on(n, t);
    }

    bool walk_on(g_node* n, incidence_entry3* t)
    {
        set_g_node3* s = n->is_active_member() ? n->owning_set() : nullptr;
        // t is null when the walk came here from another member, which limits hops inside a set to
        // one level, from the member where the set was entered.
        if (s && t) {
            std::vector<g_node*> members;
            s->members.for_each([&](node_link* l) { members.push_back(static_cast<set_membership3*>(l)->member); });
            for (g_node* m : members) {
                double v = 0.0;
                if (m == n || visited_.count(m) || !signed_separation(&v, n, m, reference_, nullptr))
                    continue;
                path_.push_back({v, n});
                const bool going = walk_on(m, nullptr);
                path_.pop_back();
                if (!going)
                    return false;
            }
        }
        std::vector<incidence_entry3*> entries;
        for (incidence_entry3_iterator it(n->incidence()); it.current(); it.next())
            if (it.current() != t)
                entries.push_back(it.current());
        for (incidence_entry3* x : entries) {
            double v = 0.0;
            g_node* far = d_node::far_end(x);
            // A constraint that does not measure along the reference is passed over; only a
            // contradiction makes the walk fail.
            if (x->constraint->common_active_set() || !signed_separation(&v, n, far, reference_, x->constraint))
                continue;
            path_.push_back({v, n});
            const bool going = visit(far, x->partner);
            path_.pop_back();
            if (!going)
                return false;
        }
        return true;
    }

    // Held by reference, so a pair narrowed during the walk stays narrowed for the caller and for
    // the next walker.
    class_pair3& reference_;
    g_node* start_;
    std::set<g_node*> visited_;
    std::set<d_node*> constraints_;
    std::set<set_g_node3*> sets_;
    std::vector<chain_step> path_;
};

}  // namespace

int signed_separation(double* out, g_node* a, g_node* b, class_pair3& reference, d_node* d)
{
    if (out)
        *out = 0.0;
    if (!reference.first)
        return 0;
    if (!belongs(a, reference) || !belongs(b, reference))
        return 0;
    // Joins that hold both ends at one place along the direction return 1 with *out left at 0;
    // distances and concentric pairs go on to be measured.
    if (d) {
        switch (d->kind()) {
        case ZEM3_DISTANCE:
        case concentric_pair_type3:
            break;
        case ZEM3_COINCIDENT:
            return d->is_axis_like_join() ? 1 : 0;
        case ZEM3_TANGENT:
            return is_plane(a) || is_plane(b) ? 1 : 0;
        case ZEM3_CONCENTRIC:
        case ZEM3_INTERSECT:
            return 1;
        default:
            return 0;
        }
    } else if (a->geometry.coincides_with(0, b->geometry, 0)) {
        return 1;
    }
    const bool determined = node_known3(a, 1) && node_known3(b, 1);
    set_g_node3* set = a->owning_set();
    const bool same_set = set && set == b->owning_set();
    // A separation is read from the current geometry only when both ends are known or share a set;
    // between other nodes it could still change.
    if (!determined && !same_set)
        return 0;
    g_node* r = nullptr;
    if (is_plane(a))
        r = a;
    else if (is_plane(b))
        r = b;
    else if (same_set && a->is_active_member() && b->is_active_member())
        r = set->find_member_in_classes(reference);
    else if (set && axial(a) && axial(b)) {
        // The member between the two axes, of the reference's direction or
        // reached from it through the set.
        g_node* m = set->find_member_between(a, b);
        if (!m || (!reference.matches(m) && !tied_through_set(m, reference)))
            return 0;
        r = m;
    } else if (determined && !reference.second)
        r = determined_of_direction(reference.first);
    if (!r)
        return 0;
    // Must come before the reads of reference.first below, because accepting r can turn a pair
    // into the single geometry that measured.
    reference.accept(r);
    if (out) {
        // r may point against the reference. Turning the sign keeps all hops in one sense: 4 along
        // an opposed r is returned as -4.
        if (r->same_rigid_class(*reference.first)) {
            const double s = a->geometry.separation_along(b->geometry, r->geometry);
            *out = r->same_direction_class(*reference.first) ? s : -s;
        } else {
            *out = a->geometry.separation_along(b->geometry, reference.first->geometry);
        }
    }
    return 1;
}

int direction_chain_redundant(d_node* d)
{
    incidence_entry3* e = d->first_end;
    // The walk has to start at an end that is not known yet; with both ends known there is no
    // chain to look for and the answer is 0.
    if (node_known3(e->current(), 1)) {
        e = e->partner;
        if (node_known3(e->current(), 1))
            return 0;
    }
    class_pair3 reference;
    if (!set_up_reference(reference, e))
        return 0;
    g_node* start = e->current();
    chain_walker first(reference, start);
    if (!first.run(e))
        return 0;
    // Tested only after a completed walk, so a zero-sum chain does not count when another branch
    // contradicts it.
    if (first.cycle)
        return 1;
    if (!first.determined)
        return 0;
    std::vector<incidence_entry3*> others;
    for (incidence_entry3_iterator it(start->incidence()); it.current(); it.next())
        if (it.current() != e)
            others.push_back(it.current());
    bool agreed = false;
    for (incidence_entry3* x : others) {
        d_node* k = x->constraint;
        g_node* far = d_node::far_end(x);
        class_pair3 probe = reference;
        const bool axis_join = k->is_axis_like_join() &&
                               ((is_plane(far) && reference.matches(far)) || (axial(far) && reference.matches_either(far)) ||
                                (is_plane(start) && reference.matches(start)) ||
                                (axial(start) && reference.matches_either(start)));
        // set_up_reference refuses same-kind pairs, so they are let through here, as are axis
        // joins along the reference. For other entries the filled reference turns the call into a
        // test.
        if (!k->is_same_kind_pair() && !axis_join && !set_up_reference(probe, x))
            continue;
        chain_walker second(reference, start);
        if (!second.run(x))
            return 0;
        if (!second.determined)
            continue;
        // Both sums are counted from the same start, so the two known nodes can be compared
        // directly. One disagreement outweighs any agreement found before it.
        if (first.compare(first.determined, first.determined_sum, second.determined, second.determined_sum) == 2)
            return 0;
        agreed = true;
    }
    // The first chain alone proves nothing; at least one other chain from the start must reach
    // known geometry without contradicting it.
    return agreed ? 1 : 0;
}
