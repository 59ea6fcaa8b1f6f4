// The angle-loop strategy: a grouped angle (or perpendicular) is implied when
// a walk from its first end over parallels and through the members of sets
// comes back to that end with the angles about a common pivot direction
// summing to zero, or reaches pinned nodes from both sides whose angle
// agrees.

#include "placement/strategy_chooser3.h"

#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "math/constants.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"
#include "model/wrap_periodic.h"
#include "placement/kit_tolerances3.h"

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

bool directed(const g_node* g) { return g->has_kind(directed_kinds3); }

// A label of zero counts as +1, so two nodes compare as opposed only when exactly one of their
// labels is negative.
int sense(const g_node* g) { return g->geometry.label(4) < 0 ? -1 : 1; }

rigid_class3* set_class_of(const g_node* g)
{
    return g->set_class_link ? static_cast<class_member3*>(g->set_class_link)->rigid_class() : nullptr;
}

// The members of a rigid class, in order.
std::vector<g_node*> class_members(rigid_class3* c)
{
    std::vector<g_node*> out;
    if (c)
        c->members.for_each([&](node_link* l) { out.push_back(static_cast<class_member3*>(l)->member); });
    return out;
}

// One hop of the walk: the signed angle from first to second about the pivot. The sign is -1 when
// the pivot points against the walk's own pivot, so that the terms of a sum turn about the same
// direction.
struct angle_term3 {
    g_node* pivot = nullptr;
    g_node* first = nullptr;
    g_node* second = nullptr;
    int sign = 1;

    double angle() const
    {
        // Nodes of one rigid class are read from their labels alone, giving exactly 0 or pi. The
        // sign is not needed here, since pi and -pi are the same turn once the sum is wrapped.
        if (first->same_rigid_class(*second))
            return sense(first) == sense(second) ? 0.0 : kvo_pi;
        const unit_vector3 a = first->geometry.direction(), b = second->geometry.direction();
        const unit_vector3 p = pivot->geometry.direction();
        const vector3 va(a.x, a.y, a.z), vb(b.x, b.y, b.z), vp(p.x, p.y, p.z);
        // With sign 1, the pivot along +z, first along +x and second along +y, this is atan2(1, 0)
        // = pi/2; exchanging first and second gives -pi/2.
        return sign * std::atan2(dot3(vp, cross3(va, vb)), dot3(va, vb));
    }
};

// The pivot of a term on a constraint: the first class of the first node's
// set (not either node's own set class) whose first member's class is paired
// with both nodes' classes.
g_node* constraint_pivot(g_node* a, g_node* b)
{
    set_g_node3* s = a->owning_set();
    if (a->same_rigid_class(*b) || !s)
        return nullptr;
    rigid_class3* ca = set_class_of(a);
    rigid_class3* cb = set_class_of(b);
    g_node* found = nullptr;
    s->classes.classes.for_each([&](node_link* l) {
        auto* c = static_cast<rigid_class3*>(l);
        if (found || c == ca || c == cb || !c->members.first3())
            return;
        g_node* m = static_cast<class_member3*>(c->members.first3())->member;
        if (m->classes_paired(*a) && m->classes_paired(*b))
            found = m;
    });
    return found;
}

// Depth-first walk from one start node. The term stack mirrors the current path, while the visited
// marks, failed and first_pinned last for the whole walk.
class angle_loop3 {
public:
    angle_loop3(g_node* start, g_node* pivot) : start_(start), pivot_(pivot)
    {
        // The start counts as visited from the outset, so walk_set_members cannot step onto it;
        // only a parallel can bring the walk back and close it.
        visited_.insert(start);
        if (start->is_active_member())
            visited_sets_.insert(start->owning_set());
    }

    void push(const angle_term3& t) { terms_.push_back(t); }
    void pop() { terms_.pop_back(); }

    // The sum of the term angles from the top down to the term whose first
    // node is stop (all terms without one), wrapped into [-pi, pi].
    double sum_terms(const g_node* stop) const
    {
        double s = 0.0;
        for (auto it = terms_.rbegin(); it != terms_.rend(); ++it) {
            // For the path a-b, b-c, c-b with stop b, the terms c-b and b-c are added and the loop
            // ends, leaving out a-b, which is not part of the closed loop.
            s += it->angle();
            if (stop && it->first == stop)
                break;
        }
        return wrap_periodic(s, -kvo_pi, kvo_pi, res_angular3());
    }

    // 2 the pinned nodes disagree, 1 they agree, 0 no term between them.
    int compare_pinned(g_node* a, double sa, g_node* b, double sb) const
    {
        if (!directed(a) || !directed(b))
            return 0;
        g_node* pinned = nullptr;
        for (g_node* m : class_members(pivot_class()))
            if (!pinned && m->is_pinned(1))
                pinned = m;
        if (!pinned)
            return 0;
        angle_term3 t{pinned, a, b, sense(pinned) != sense(pivot_) ? -1 : 1};
        // Both sums start from the same node, so a to b should measure sb - sa. With sa = pi/6 and
        // sb = pi/2, a measured pi/3 leaves 0 and agrees; a measured pi/2 leaves pi/6 and answers
        // 2.
        const double w = wrap_periodic(t.angle() + sa - sb, -kvo_pi, kvo_pi, res_angular3());
        return std::fabs(w) >= res_angular3() ? 2 : 1;
    }

    // 1 when the walk from n (reached through the entry) did not fail.
    int visit(g_node* n, incidence_entry3* from)
    {
        if (!pivot_)
            return 0;
        const int s = step(n, from);
        // An ended branch is a success unless the walk has failed. Closing does not stop the
        // remaining branches, so a later contradiction still turns the result into 0.
        if (s != 0)
            return failed ? 0 : 1;
        // Set members are walked only after arriving over a constraint. A node reached through its
        // set has a null entry and goes on over parallels alone, so two set steps never follow
        // each other.
        if (from && n->is_active_member() && !walk_set_members(n))
            return 0;
        return walk_parallels(n, from);
    }

    bool closed = false;
    bool failed = false;
    g_node* first_pinned = nullptr;
    double pinned_sum = 0.0;

private:
    rigid_class3* pivot_class() const
    {
        return pivot_->class_link ? static_cast<class_member3*>(pivot_->class_link)->rigid_class() : nullptr;
    }

    // 0 go on from n, 1 this branch ends.
    int step(g_node* n, incidence_entry3* from)
    {
        const double ang = res_angular3();
        // Tested before the visited check, because start_ is itself marked visited and would
        // otherwise be treated as an inner loop.
        if (n == start_) {
            if (std::fabs(sum_terms(nullptr)) <= ang)
                closed = true;
            else
                failed = true;
            return 1;
        }
        if (visited_.count(n)) {
            if (from) {
                if (visited_constraints_.count(from->constraint))
                    return 1;
                visited_constraints_.insert(from->constraint);
            }
            if (std::fabs(sum_terms(n)) > ang)
                failed = true;
            return 1;
        }
        visited_.insert(n);
        if (n->is_active_member())
            visited_sets_.insert(n->owning_set());
        if (n->status() == 1) {
            failed = true;
            return 1;
        }
        if (!n->is_pinned(1))
            return 0;
        // The first pinned node is kept as the reference with its sum from start_. The walk goes
        // on past it, and later pinned nodes fail it only when compare_pinned answers 2.
        if (!first_pinned) {
            first_pinned = n;
            pinned_sum = sum_terms(nullptr);
            return 0;
        }
        if (compare_pinned(first_pinned, pinned_sum, n, sum_terms(nullptr)) == 2) {
            failed = true;
            return 1;
        }
        return 0;
    }

    int walk_set_members(g_node* n)
    {
        set_g_node3* s = n->owning_set();
        for (g_node* m : active_set_members3(s)) {
            if (m == n || m->is_settled() || (m->membership && m->membership->suspended) || visited_.count(m))
                continue;
            if (!directed(n) || !directed(m) || n->status() == 1 || m->status() == 1)
                continue;
            // The hop needs a member of this set that is in the class of the walk's pivot and
            // paired with both nodes; without one the angle cannot join the sum.
            g_node* pivot = nullptr;
            for (g_node* q : active_set_members3(s))
                if (!pivot && q->same_rigid_class(*pivot_) && q->classes_paired(*n) && q->classes_paired(*m))
                    pivot = q;
            if (!pivot)
                continue;
            push({pivot, n, m, sense(pivot) != sense(pivot_) ? -1 : 1});
            const int ok = visit(m, nullptr);
            pop();
            if (!ok)
                return 0;
        }
        return 1;
    }

    int walk_parallels(g_node* n, incidence_entry3* from)
    {
        std::vector<incidence_entry3*> entries;
        for (incidence_entry3_iterator it(n->incidence()); it.current(); it.next())
            entries.push_back(it.current());
        for (incidence_entry3* e : entries) {
            if (e == from || e->constraint->kind() != ZEM3_PARALLEL || e->constraint->common_active_set())
                continue;
            push({pivot_, own_end3(e), partner3(e), 1});
            // The partner entry is the same constraint seen from the other node, which lets that
            // node recognise it as from and not walk straight back.
            const int ok = visit(partner3(e), e->partner);
            pop();
            if (!ok)
                return 0;
        }
        return 1;
    }

    g_node* start_;
    g_node* pivot_;
    std::vector<angle_term3> terms_;
    std::set<g_node*> visited_;
    std::set<set_g_node3*> visited_sets_;
    std::set<d_node*> visited_constraints_;
};

}  // namespace

int angle_loop_walk(d_node* d)
{
    g_node* a = own_end3(d->first_end);
    g_node* b = partner3(d->first_end);
    g_node* pivot = constraint_pivot(a, b);
    if (!pivot)
        return 0;
    angle_loop3 first(a, pivot);
    // The tested angle itself is the first term, so a closed loop summing to zero means that the
    // rest of the path gives the same angle back.
    first.push({pivot, a, b, 1});
    if (!first.visit(b, d->first_end->partner))
        return 0;
    if (first.closed)
        return 1;
    if (!first.first_pinned)
        return 0;
    int remembered = 0;
    for (incidence_entry3_iterator it(a->incidence()); it.current(); it.next()) {
        incidence_entry3* e = it.current();
        if (e->constraint->kind() != ZEM3_PARALLEL || partner3(e) == b)
            continue;
        // A fresh walk for each parallel, so marks of earlier branches do not cut it short and its
        // sums again start at a, as compare_pinned requires.
        angle_loop3 second(a, pivot);
        second.push({pivot, a, partner3(e), 1});
        if (!second.visit(partner3(e), e->partner))
            return 0;
        if (second.first_pinned) {
            const int c = second.compare_pinned(first.first_pinned, first.pinned_sum, second.first_pinned,
                                                second.pinned_sum);
            if (c == 2)
                return 0;
            // Agreement is only noted, because a later parallel may still fail or disagree, and
            // then the answer is 0.
            if (c == 1)
                remembered = 1;
        }
    }
    return remembered;
}
