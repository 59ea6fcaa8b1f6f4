// Contradictions the labelling exposes: a constraint that asks two
// geometries of one connection group to lie apart, or two directions of one
// rigid class to make an angle. The geometry on the paths that tie the two
// ends (and, when both sides reach determined geometry, on the paths to it)
// gets status 1, and the freedom count is no longer counted.

#include "analysis/redundancy3.h"

#include "analysis/analysis_services3.h"
#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "math/constants.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/incidence_entry3.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"
#include "placement/kit_tolerances3.h"

#include <cmath>
#include <set>
#include <vector>

namespace {

// Detects constraints that clash with the labels and rigid classes already assigned, and gives
// status 1 to the geometry behind each clash. Each constraint is compared with the labels of its
// two ends; on a clash a depth-first trace runs from both ends over parallels (mode 0) or identity
// joins (other modes). The two traces share one visited set and must both finish before anything
// is marked. A second pass looks for classes within a set that have come to share a rigid class
// and marks their members in the same way.
class contradiction_trace {
public:
    contradiction_trace(g_node* a, g_node* b, int mode) : mode_(mode), ends_{a, b} {}

    // Traces from start; answers whether some determined node was found.
    bool trace(g_node* start, std::vector<g_node*>& determined)
    {
        struct frame {
            g_node* node;
            incidence_entry3* arrived;
            std::vector<incidence_entry3*> next;
            std::size_t at;
            bool to_end;
            bool to_determined;
        };
        bool found_end = false, found_determined = false;
        std::vector<frame> stack;
        auto enter = [&](g_node* x, incidence_entry3* arrived) {
            // A node is entered once across both traces, so loops end and the second trace skips
            // whatever the first has reached.
            if (!visited_.insert(x).second)
                return false;
            order_.push_back(x);
            const bool det = node_determined3(x) != 0;
            if (det)
                determined.push_back(x);
            // Both ends count as targets, the start included, so a and b get marked even when no
            // path joins them.
            frame f{x, arrived, {}, 0, ends_.count(x) != 0, det};
            for (incidence_entry3_iterator it(x->incidence()); it.current(); it.next())
                if (it.current() != arrived && qualifies(it.current()->constraint))
                    f.next.push_back(it.current());
            stack.push_back(std::move(f));
            return true;
        };
        enter(start, nullptr);
        while (!stack.empty()) {
            frame& f = stack.back();
            if (f.at < f.next.size()) {
                // The position moves on before enter is called, because a push may reallocate the
                // stack and leave f dangling.
                incidence_entry3* e = f.next[f.at++];
                enter(d_node::far_end(e), e->partner);
                continue;
            }
            const frame done = std::move(stack.back());
            stack.pop_back();
            if (done.to_end)
                to_end_.insert(done.node);
            if (done.to_determined)
                to_determined_.insert(done.node);
            // A finished node hands its two findings to the node below it on the stack, so every
            // node on the way to a target learns of it. The start node hands them to the local
            // results.
            bool& caller_end = stack.empty() ? found_end : stack.back().to_end;
            bool& caller_det = stack.empty() ? found_determined : stack.back().to_determined;
            caller_end = caller_end || done.to_end;
            caller_det = caller_det || done.to_determined;
        }
        return found_determined;
    }

    void mark(bool both_determined)
    {
        // Nodes leading to an end are marked in either case; those leading only to determined
        // geometry need both sides to have reached some.
        for (g_node* x : order_)
            if (to_end_.count(x) || (both_determined && to_determined_.count(x)))
                x->set_status(1);
    }

private:
    bool qualifies(d_node* d) const { return mode_ == 0 ? d->kind() == ZEM3_PARALLEL : identical_join3(d) != 0; }

    int mode_;
    std::set<g_node*> ends_;
    std::set<g_node*> visited_;
    std::set<g_node*> to_end_;
    std::set<g_node*> to_determined_;
    std::vector<g_node*> order_;
};

// The angle a constraint asks between its ends' directions.
double angular_value(d_node* d)
{
    if (d->kind() == ZEM3_PERPENDICULAR)
        return kvo_half_pi;
    double v = 0.0;
    // A constraint without a value reads as angle 0, which the caller does not treat as a
    // contradiction.
    return d->value(v) ? v : 0.0;
}

std::vector<g_node*> class_members(rigid_class3* c)
{
    std::vector<g_node*> out;
    c->members.for_each([&](node_link* l) { out.push_back(static_cast<class_member3*>(l)->member); });
    return out;
}

void flag_set_contradictions(set_g_node3* s)
{
    std::vector<rigid_class3*> classes;
    s->classes.classes.for_each([&](node_link* l) { classes.push_back(static_cast<rigid_class3*>(l)); });
    for (std::size_t i = 0; i < classes.size(); ++i)
        for (std::size_t j = i + 1; j < classes.size(); ++j) {
            const std::vector<g_node*> xs = class_members(classes[i]);
            const std::vector<g_node*> ys = class_members(classes[j]);
            // The first members stand for their whole classes. Two classes listed apart whose
            // first members share a rigid class have clashed, and each cross pair is traced:
            // classes of 2 and 3 members give six traces.
            if (xs.empty() || ys.empty() || !xs.front()->same_rigid_class(*ys.front()))
                continue;
            for (g_node* x : xs)
                for (g_node* y : ys)
                    mark_contradiction(x, y, 0);
        }
}

}  // namespace

void mark_contradiction(g_node* a, g_node* b, int mode)
{
    contradiction_trace t(a, b, mode);
    std::vector<g_node*> from_a, from_b;
    t.trace(a, from_a);
    t.trace(b, from_b);
    bool both = false;
    // If the first trace already reached b, the second stops at once and from_b stays empty. Then
    // only the path between the ends is marked.
    if (!from_a.empty())
        for (g_node* d : from_b)
            both = both || d != from_a.front();
    t.mark(both);
}

int constraint_contradicts_labels(d_node* k)
{
    g_node* a = k->first_current();
    g_node* b = k->second_current();
    bool identity = false, direction = false;
    if (k->is_plane_incidence()) {
        identity = a->same_label(*b);
        direction = a->same_rigid_class(*b);
    } else if (k->is_angular() && k->kind() != ZEM3_PARALLEL) {
        // An angle within the tolerance of zero agrees with a shared direction, so only larger
        // ones are checked against the labels.
        if (std::fabs(angular_value(k)) > res_angular3()) {
            identity = a->same_label(*b);
            direction = a->same_rigid_class(*b);
        }
    } else if (k->kind() == ZEM3_DISTANCE) {
        double v = 0.0;
        // The value is read only when the labels match, and a distance within the linear tolerance
        // is no contradiction.
        identity = a->same_label(*b) && k->value(v) && std::fabs(v) > res_linear3();
    }
    if (identity)
        mark_contradiction(a, b, 1);
    if (direction)
        mark_contradiction(a, b, 0);
    return identity || direction ? 1 : 0;
}

int flag_contradictions(node_list3& constraints, node_list3& geometries, dof_count3* count)
{
    const std::vector<d_node*> ds = live_constraints(&constraints);
    int found = 0;
    // The loop does not stop at the first hit, so the geometry of each contradicting constraint
    // gets marked.
    for (d_node* d : ds)
        found |= constraint_contradicts_labels(d);
    // The count may be null; a contradiction then shows in the return value and the status marks.
    if (found && count) {
        count->removed = -999;
        count->contradiction = 1;
    }
    // This pass sets status marks only and does not alter the answer or the count.
    set_iterator3 sets(geometries);
    for (set_g_node3* s = sets.first(); s; s = sets.next())
        flag_set_contradictions(s);
    return found;
}
