// Whether an internal constraint the placement rules add is needed: already
// implied by the graph (1, its ends are suspended), already satisfied by
// geometry known to hold (2, set aside), or kept as an equation (0). Also the
// common-partner test of a set's elements that the valued test asks.

#include "placement/strategy_chooser3.h"

#include "analysis/analysis_services3.h"
#include "analysis/direction_chain3.h"
#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "math/constants.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/g_node.h"
#include "model/graph_walk3.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"
#include "model/set_g_node3.h"
#include "model/wrap_periodic.h"
#include "placement/element_reduction3.h"
#include "placement/kit_tolerances3.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

// A walk over parallels (or same-kind pairs) that never crosses one
// constraint, noting whether it reaches a node and the last pinned node.
class chain_walk3 : public walk_visitor3 {
public:
    chain_walk3(int parallel, d_node* skip, g_node* target) : parallel_(parallel), skip_(skip), target_(target) {}
    int visit(g_node* n) override
    {
        if (n == target_)
            reached = 1;
        if (n->is_pinned(1))
            pinned = n;
        return 1;
    }
    int accepts(incidence_entry3* e) override
    {
        d_node* d = e->constraint;
        if (d == skip_ || e->partner->state != entry_attached)
            return 0;
        return parallel_ ? d->kind() == ZEM3_PARALLEL : d->is_same_kind_pair();
    }
    int reached = 0;
    g_node* pinned = nullptr;

private:
    int parallel_;
    d_node* skip_;
    g_node* target_;
};

// Whether the chain walk from start reaches q, looked for breadth first among
// the few nodes nearest start (the steps the walk takes: the attached entries
// of each node, as the walk accepts them). Reaching q answers the test
// whatever the order of the walk, and q mostly lies next to start, while the
// depth-first walk may go through a whole chain of parallels first. 0 when q
// lies farther: the full walk decides.
int reaches_nearby(g_node* start, g_node* q, chain_walk3& walk, std::size_t bound)
{
    if (start == q)
        return 1;
    std::vector<g_node*> seen{start};
    for (std::size_t i = 0; i < seen.size() && seen.size() <= bound; ++i) {
        g_node* n = seen[i];
        auto* e = static_cast<incidence_entry3*>(n->incidence().first3());
        for (int left = n->degree; e && left > 0; --left, e = e->next_entry()) {
            if (!walk.accepts(e))
                continue;
            g_node* far = e->partner->current();
            if (far == q)
                return 1;
            if (std::find(seen.begin(), seen.end(), far) == seen.end())
                seen.push_back(far);
        }
    }
    return 0;
}

// The parallel walk of the logical test: it stops once a pinned node was met.
// A proxy that stands on a pinned node counts as that node: the set rules hand
// a fixed set's ties to the outside over to proxies of its elements, which
// share the elements' fixed geometry but have no fixing of their own; a walk
// that met only the proxy would never see the fixed geometry behind it.
class pinned_stop_walk3 : public sum_freedoms3 {
public:
    pinned_stop_walk3(g_node* reference, pointer_stack3* nodes, pointer_stack3* a)
        : sum_freedoms3(reference, nodes, a, nullptr, 0, 0, 1)
    {
    }
    int visit(g_node* n) override
    {
        const int answer = sum_freedoms3::visit(n);
        if (!found_ && !n->is_pinned(pin_))
            if (g_node* s = n->stood_for(); s && s->is_pinned(pin_) && n->geometry.coincides_with(1, s->geometry, 1))
                found_ = s;
        return answer;
    }
    int stopped() override { return found() || sum_freedoms3::stopped() ? 1 : 0; }
};

std::vector<g_node*> nodes_of(const pointer_stack3& s)
{
    std::vector<g_node*> out;
    for (int i = s.count() - 1; i >= 0; --i) {
        void* p = nullptr;
        s.get(&p, i);
        out.push_back(static_cast<g_node*>(p));
    }
    return out;
}

// The cluster of an element: over same-kind pairs (coincidence) or parallels;
// across a fixed set its members of the element's connection label (or rigid
// class) are walked from as well.
std::vector<g_node*> element_cluster(g_node* element, bool parallel)
{
    std::vector<g_node*> out;
    auto walk_from = [&](g_node* start) {
        pointer_stack3 nodes;
        g_node* pinned = nullptr;
        node_mark3 mark;
        graph_walk3 w(mark);
        if (parallel) {
            sum_freedoms3 v(start, &nodes, nullptr, nullptr, 0, 0, 1);
            w.run_with(start, &v);
            pinned = v.found();
        } else {
            collect_free_d_nodes3 v(start, &nodes, nullptr, nullptr, nullptr, 1);
            w.run_with(start, &v);
            pinned = v.found();
        }
        w.run(start);
        for (g_node* n : nodes_of(nodes))
            if (std::find(out.begin(), out.end(), n) == out.end())
                out.push_back(n);
        return pinned;
    };
    g_node* pinned = walk_from(element);
    set_g_node3* s = pinned ? pinned->owning_set() : nullptr;
    if (!s || !s->is_fixed())
        return out;
    for (g_node* m : active_set_members3(s)) {
        if (m->is_settled() || std::find(out.begin(), out.end(), m) != out.end())
            continue;
        if (parallel ? m->same_rigid_class(*element) : m->same_label(*element))
            walk_from(m);
    }
    return out;
}

bool has_status1(const std::vector<g_node*>& c)
{
    return std::any_of(c.begin(), c.end(), [](g_node* n) { return n->status() == 1; });
}

// Keeps in base the active members whose set holds an active member of the
// second cluster (other than r), and pinned nodes when the second holds one and
// r is not pinned.
bool intersect_clusters(std::vector<g_node*>& base, const std::vector<g_node*>& second, g_node* r)
{
    std::set<g_node*> sets;
    bool pinned_second = false;
    for (g_node* n : second) {
        if (n->is_active_member() && n->owning_set() && n->owning_set() != r)
            sets.insert(n->owning_set());
        if (n->is_pinned(1))
            pinned_second = true;
    }
    const bool keep_pinned = pinned_second && !(r && r->is_pinned(0));
    std::vector<g_node*> kept;
    for (g_node* n : base)
        if ((n->is_active_member() && sets.count(n->owning_set())) || (keep_pinned && n->is_pinned(1)))
            kept.push_back(n);
    base.swap(kept);
    return !base.empty();
}

bool congruent_pair(const std::vector<g_node*>& partners, g_node* x, g_node* y, const std::vector<g_node*>& cx,
                    const std::vector<g_node*>& cy, int angles_only)
{
    auto image = [](g_node* k, const std::vector<g_node*>& c) -> g_node* {
        for (g_node* n : c)
            if ((k->owning_set() && n->owning_set() == k->owning_set()) || (k->is_pinned(1) && n->is_pinned(1)))
                return n;
        return nullptr;
    };
    for (g_node* k : partners) {
        g_node* ix = image(k, cx);
        g_node* iy = image(k, cy);
        if (!ix || !iy || !pair_measures_match(x, y, ix, iy, angles_only))
            return false;
    }
    return true;
}

}  // namespace

int pair_measures_match(g_node* x, g_node* y, g_node* x2, g_node* y2, int angles_only)
{
    const double lin = res_linear3(), ang = res_angular3();
    if (!angles_only) {
        const double a = x->geometry.measure(ZEM3_DISTANCE, y->geometry);
        const double b = x2->geometry.measure(ZEM3_DISTANCE, y2->geometry);
        if (std::fabs(a - b) > lin)
            return 0;
    }
    if (!x->has_kind(directed_kinds3) || !y->has_kind(directed_kinds3))
        return 1;
    const double a = x->geometry.measure(ZEM3_ANGLE, y->geometry);
    double b = x2->geometry.measure(ZEM3_ANGLE, y2->geometry);
    const bool right_a = std::fabs(std::fabs(a) - kvo_half_pi) <= ang;
    const bool right_b = std::fabs(std::fabs(b) - kvo_half_pi) <= ang;
    if (right_a && right_b)
        return 1;
    if (right_a != right_b)
        return 0;
    for (auto [p, q] : {std::pair{x, x2}, {y, y2}})
        if (p != q && (p->status() == 1 || q->status() == 1))
            return 0;
    auto differs = [](g_node* p, g_node* q) {
        const std::int32_t s = p->geometry.label(4), t = q->geometry.label(4);
        return (s > 0) != (t > 0) && s != 0 && t != 0;
    };
    if (differs(x, x2) != differs(y, y2))
        b += kvo_pi;
    const double wa = wrap_periodic(a, -kvo_pi, kvo_pi, ang);
    const double wb = wrap_periodic(b, -kvo_pi, kvo_pi, ang);
    return std::fabs(std::fabs(wa) - std::fabs(wb)) <= ang ? 1 : 0;
}

int elements_share_partner(int congruence, pointer_stack3* positional, pointer_stack3* angular, int pinning_code)
{
    const std::vector<g_node*> pos = nodes_from_top(positional), angs = nodes_from_top(angular);
    std::vector<g_node*> base;
    bool have_base = false;
    g_node* r = nullptr;
    auto take = [&](g_node* element, bool parallel) {
        std::vector<g_node*> c = element_cluster(element, parallel);
        if (has_status1(c))
            return false;
        if (!have_base) {
            base = c;
            have_base = true;
            r = element->owning_set();
            return true;
        }
        return intersect_clusters(base, c, r);
    };
    for (g_node* e : pos)
        if (!take(e, false))
            return 0;
    for (g_node* e : angs)
        if (!take(e, true))
            return 0;
    if (congruence) {
        std::vector<std::vector<g_node*>> pc, ac;
        for (g_node* e : pos)
            pc.push_back(element_cluster(e, false));
        for (g_node* e : angs)
            ac.push_back(element_cluster(e, true));
        for (std::size_t i = 0; i < pos.size(); ++i) {
            for (std::size_t j = i + 1; j < pos.size(); ++j)
                if (!congruent_pair(base, pos[i], pos[j], pc[i], pc[j], 0))
                    return 0;
            for (std::size_t j = 0; j < angs.size(); ++j)
                if (!congruent_pair(base, pos[i], angs[j], pc[i], ac[j], 1))
                    return 0;
        }
        for (std::size_t i = 0; i < angs.size(); ++i)
            for (std::size_t j = i + 1; j < angs.size(); ++j)
                if (!congruent_pair(base, angs[i], angs[j], ac[i], ac[j], 1))
                    return 0;
    }
    if (!pinning_code)
        return 1;
    if (has_status1(base))
        return 0;
    return std::any_of(base.begin(), base.end(), [](g_node* n) { return n->is_pinned(1) != 0; }) ? 2 : 1;
}

int strategy_chain_test(int parallel, d_node* d, g_node* other)
{
    incidence_entry3* e = other ? d->first_end->partner : d->first_end;
    g_node* q = partner3(e);
    g_node* start = own_end3(e);
    chain_walk3 v(parallel, d, q);
    {
        node_mark3 mark;
        if (mark.held() && reaches_nearby(start, q, v, 32))
            return 1;
        graph_walk3 w(mark);
        w.run_with(start, &v);
        w.run(start);
    }
    if (v.reached)
        return 1;
    g_node* s = v.pinned;
    if (!s)
        return 0;
    if (!other)
        return strategy_chain_test(parallel, d, s);
    if (parallel)
        return s->same_rigid_class(*other) && s->geometry.directions_parallel(other->geometry) ? 2 : 0;
    return s->same_label(*other) && s->geometry.coincides_with(1, other->geometry, 1) ? 2 : 0;
}

namespace {

int logical_test_from(std::set<d_node*>& marked, d_node* d, g_node* found)
{
    incidence_entry3* e = found ? d->first_end->partner : d->first_end;
    g_node* r = own_end3(e);
    g_node* other = partner3(e);
    pointer_stack3 leaving;
    g_node* pinned = nullptr;
    {
        node_mark3 mark;
        graph_walk3 w(mark);
        if (d->is_angular()) {
            pinned_stop_walk3 v(r, nullptr, &leaving);
            w.run_with(r, &v);
            pinned = v.found();
        } else {
            collect_free_d_nodes3 v(r, nullptr, &leaving, nullptr, nullptr, 1);
            w.run_with(r, &v);
            pinned = v.found();
        }
        w.run(r);
    }
    if (pinned) {
        if (!found)
            return logical_test_from(marked, d, pinned);
        return pair_measures_match(r, other, pinned, found, d->is_angular()) ? 2 : 0;
    }
    std::vector<d_node*> kept;
    void* p = nullptr;
    while (leaving.pop(&p)) {
        auto* o = static_cast<incidence_entry3*>(p);
        if (o->constraint == d || !d_node::is_consistent_with(e, o))
            continue;
        if (o->constraint->is_grouped() && o->constraint->is_logical())
            kept.push_back(o->constraint);
        else
            return 1;
    }
    if (kept.empty())
        return 0;
    marked.insert(d);
    for (d_node* k : kept)
        marked.insert(k);
    for (d_node* k : kept) {
        d_node* next = k->next_in_group();
        if (!next || next == k)
            continue;
        if (next->common_active_set())
            return 1;
        if (!marked.count(next) && logical_test_from(marked, next, nullptr))
            return 1;
    }
    return 0;
}

}  // namespace

int strategy_test_logical(d_node* d)
{
    std::set<d_node*> marked;
    return logical_test_from(marked, d, nullptr);
}

int strategy_test_valued(d_node* d)
{
    pointer_stack3 ends;
    ends.push(d->first_current());
    ends.push(d->second_current());
    const int angular = d->is_angular();
    const int code = elements_share_partner(1, angular ? nullptr : &ends, angular ? &ends : nullptr, 1);
    return code != 0 ? code : strategy_test_logical(d);
}

int strategy_distance_chain(d_node* d)
{
    if (d->kind() != ZEM3_DISTANCE || !d->ends_in_same_set())
        return 0;
    return distance_chain_walk(d);
}

int strategy_angle_loop(d_node* d)
{
    if (!d->is_grouped() || (d->kind() != ZEM3_ANGLE && d->kind() != ZEM3_PERPENDICULAR))
        return 0;
    return angle_loop_walk(d);
}

int choose_constraint_strategy(d_node* d, int numeric)
{
    if (d->kind() == ZEM3_PARALLEL)
        return strategy_chain_test(1, d, nullptr);
    if (d->is_same_kind_pair())
        return strategy_chain_test(0, d, nullptr);
    const bool logical = d->is_logical() || d->kind() == concentric_pair_type3;
    const int first = logical ? strategy_test_logical(d) : strategy_test_valued(d);
    if (first != 0)
        return first;
    if (strategy_distance_chain(d) || direction_chain_redundant(d) || (numeric && place_numerically(d)) ||
        strategy_angle_loop(d))
        return 1;
    return 0;
}
