// The distance-chain strategy: a distance inside one set is implied when a
// walk from its first end along axis joins and at most one more positional
// constraint comes back to the first end's label group with the same
// distance, or when the walks from both ends reach pinned nodes whose own
// relation matches.

#include "placement/strategy_chooser3.h"

#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "placement/kit_tolerances3.h"

#include <cmath>
#include <set>
#include <vector>

namespace {

bool line_like(const g_node* g) { return g->has_kind(axis_line_kinds3); }
bool point_like(const g_node* g) { return g->has_kind(point_like_kinds3); }

// Drops the sign, so distances of 5 and -5 count as equal.
double value_of(d_node* d)
{
    double v = 0.0;
    d->value(v);
    return std::fabs(v);
}

// A depth-first walk over the constraints. chain_ holds the positional constraints on the current
// path, last_ the entry stepped along last, and marked_ the nodes already reached. The marks are
// not cleared, so each walk needs an object of its own.
class distance_walk {
public:
    explicit distance_walk(d_node* d) : start_(d->first_end->current()) {}

    // second is the chain's second constraint at the moment the node was reached, or null when the
    // chain did not hold two.
    struct pinned_met {
        g_node* node;
        d_node* second;
    };

    // Whether the walk may step along the entry's constraint from its node
    // (a positional step goes onto the chain).
    bool accept_step(incidence_entry3* e)
    {
        d_node* d = e->constraint;
        if (d->is_same_kind_pair()) {
            last_ = e;
            return true;
        }
        const bool axis = d->is_axis_like_join() != 0;
        // At most two constraints fit on the chain. When the walk's own constraint is positional
        // it takes the first place, which leaves room for one more.
        if (!axis && !(d->is_positional() && d->ends_in_same_set() && chain_.size() < 2))
            return false;
        g_node* p = own_end3(e);
        g_node* q = partner3(e);
        // The node the walk stood on before p, or null on the first step.
        g_node* s = last_ ? own_end3(last_) : nullptr;
        if (point_like(p)) {
            if (!line_like(q))
                return false;
            // Passing through a point from line to line needs two lines of one rigid class but
            // different labels, joined to the point by constraints of different kinds.
            if (last_ && !(line_like(s) && s->same_rigid_class(*q) && !s->same_label(*q) &&
                           d->kind() != last_->constraint->kind()))
                return false;
        } else if (line_like(p)) {
            if (point_like(q)) {
                // Refuses to return to the label group the walk has just left.
                if (s && s->same_label(*q))
                    return false;
            } else if (!(line_like(q) && q->same_rigid_class(*p) && !(s && line_like(s)))) {
                // A line to line step needs one rigid class and must not follow a step that began
                // on a line.
                return false;
            }
        } else {
            return false;
        }
        if (!axis)
            chain_.push_back(d);
        last_ = e;
        return true;
    }

    // Takes a step back: a positional step leaves the chain again.
    void step_back(incidence_entry3* e)
    {
        d_node* d = e->constraint;
        if (!d->is_same_kind_pair() && !d->is_axis_like_join() && !chain_.empty() && chain_.back() == d)
            chain_.pop_back();
    }

    bool chain_values_equal() const
    {
        return chain_.size() == 2 && std::fabs(value_of(chain_[0]) - value_of(chain_[1])) <= res_linear3();
    }

    // 0 stops the walk here (with a mismatch reported or not), 1 goes on.
    int visit_node(incidence_entry3* e)
    {
        g_node* p = own_end3(e);
        // Tested before the marks, so reaching the start's group always ends this branch, either
        // as found or as a mismatch.
        if (p->same_label(*start_)) {
            if (chain_values_equal())
                found = true;
            else
                mismatch = true;
            return 0;
        }
        if (marked_.count(p))
            return 0;
        marked_.insert(p);
        // A pinned node is noted on the first arrival only, and the walk goes on beyond it.
        if (p->is_pinned(1))
            pinned.push_back({p, chain_.size() == 2 ? chain_[1] : nullptr});
        return 1;
    }

    // Answers 0 only on a mismatch, which ends the whole walk. A find does not end it, so a
    // mismatch on a later branch still makes run fail.
    int walk_from(incidence_entry3* e)
    {
        if (!visit_node(e))
            return mismatch ? 0 : 1;
        g_node* n = own_end3(e);
        std::vector<incidence_entry3*> entries;
        int left = n->degree;
        for (incidence_entry3_iterator it(n->incidence()); it.current() && left > 0; it.next(), --left)
            entries.push_back(it.current());
        for (incidence_entry3* o : entries) {
            if (o == e)
                continue;
            // step_back does not restore last_, so it is saved here; otherwise the next entry
            // would be judged against a branch already left.
            incidence_entry3* saved = last_;
            if (!accept_step(o))
                continue;
            if (!walk_from(o->partner))
                return 0;
            step_back(o);
            last_ = saved;
        }
        return 1;
    }

    // The walk starting at d's entry e.
    bool run(incidence_entry3* e)
    {
        start_ = own_end3(e);
        marked_.insert(start_);
        return accept_step(e) && walk_from(e->partner);
    }

    bool found = false;
    bool mismatch = false;
    std::vector<pinned_met> pinned;

private:
    g_node* start_;
    incidence_entry3* last_ = nullptr;
    std::vector<d_node*> chain_;
    std::set<g_node*> marked_;
};

// stack[0] is the distance under test. It is compared with the given value, or with stack[1],
// which must then exist.
bool chain_value_matches(const std::vector<d_node*>& stack, double given, bool with_given)
{
    const double a = value_of(stack[0]);
    const double b = with_given ? std::fabs(given) : value_of(stack[1]);
    return std::fabs(a - b) <= res_linear3();
}

// 1 match, 0 mismatch, -1 passed over.
int pinned_pair_matches(g_node* a, g_node* b, const std::vector<d_node*>& stack)
{
    if (a->same_label(*b))
        return stack.size() == 2 ? (chain_value_matches(stack, 0.0, false) ? 1 : 0) : -1;
    if (line_like(a) && line_like(b)) {
        if (!a->same_rigid_class(*b) || stack.size() != 1)
            return -1;
        return chain_value_matches(stack, a->geometry.measure(ZEM3_DISTANCE, b->geometry), true) ? 1 : 0;
    }
    if ((point_like(a) && line_like(b)) || (line_like(a) && point_like(b))) {
        const double dist = a->geometry.measure(ZEM3_DISTANCE, b->geometry);
        // A point off the line is compared by its measured distance; a point on the line adds
        // none, so a second constraint must supply the value.
        if (dist >= res_linear3())
            return stack.size() == 1 ? (chain_value_matches(stack, dist, true) ? 1 : 0) : -1;
        return stack.size() == 2 ? (chain_value_matches(stack, 0.0, false) ? 1 : 0) : -1;
    }
    return -1;
}

// The stack holds d plus the second constraint of either walk. If both bring one it has three
// entries, which no rule takes, so the pair is passed over. A single mismatch outweighs any number
// of matches, and without a match the answer is 0.
int compare_walks(d_node* d, const distance_walk& first, const distance_walk& second)
{
    int answer = 0;
    std::vector<d_node*> stack{d};
    for (const distance_walk::pinned_met& a : first.pinned) {
        if (a.second)
            stack.push_back(a.second);
        for (const distance_walk::pinned_met& b : second.pinned) {
            if (b.second)
                stack.push_back(b.second);
            const int m = pinned_pair_matches(a.node, b.node, stack);
            if (b.second)
                stack.pop_back();
            if (m == 0)
                return 0;
            if (m == 1)
                answer = 1;
        }
        if (a.second)
            stack.pop_back();
    }
    return answer;
}

}  // namespace

// The second walk, from the other end, is needed only when the first neither came back nor failed
// but met a pinned node.
int distance_chain_walk(d_node* d)
{
    distance_walk first(d);
    if (!first.run(d->first_end))
        return 0;
    if (first.found)
        return 1;
    if (first.pinned.empty())
        return 0;
    distance_walk second(d);
    if (!second.run(d->first_end->partner))
        return 0;
    if (second.found)
        return 1;
    return !second.pinned.empty() && compare_walks(d, first, second) ? 1 : 0;
}
