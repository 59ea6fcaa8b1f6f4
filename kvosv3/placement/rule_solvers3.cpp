// The case solvers of the set rules: for the letter the classification gave a
// set, proxies stand in for its rule elements (taking over their ties to the
// outside or inside the set), internal constraints join elements, duplicates
// and proxies, and a composite node stands for the set's placement. A solver
// whose composite would not help takes everything back.

#include "placement/rule_elements3.h"

#include "analysis/analysis_services3.h"
#include "analysis/merge_pass3.h"
#include "interface/zem3_codes.h"
#include "model/composite_nodes3.h"
#include "model/constraint_node3.h"
#include "model/engine_context3.h"
#include "model/engine_nodes3.h"
#include "model/g_node.h"
#include "model/node_factories3.h"
#include "model/pointer_stack3.h"
#include "model/set_g_node3.h"
#include "placement/element_reduction3.h"
#include "placement/kit_tolerances3.h"
#include "placement/strategy_chooser3.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

bool point_like(const g_node* g) { return g->has_kind(point_like_kinds3); }
bool axis_kind(const g_node* g) { return g->has_kind(axis_kinds3); }
bool plane(const g_node* g) { return g->kind() == ZEM3_PLANE; }
bool directed(const g_node* g) { return g->has_kind(directed_kinds3); }
// Only an answer of 1 counts as before, so two elements the geometry cannot rank compare false
// both ways and the stable sort in triple() leaves them in the order they came.
bool before(const g_node* a, const g_node* b) { return a->geometry.order(b->geometry) == 1; }
double distance(const g_node* a, const g_node* b) { return a->geometry.measure(ZEM3_DISTANCE, b->geometry); }
// The length over which an angular error of the angular resolution grows to the linear resolution:
// 1e-6 over 1e-9 would give 1000. Multiplying the sine of an angle by it makes the angle
// comparable with distances.
double model_size() { return res_linear3() / res_angular3(); }

// Walks the ring once, stopping when the next link is the first again or null; a node without
// entries gives an empty vector. The result is a copy of the ring's order, which lets callers move
// or destroy entries while they loop over it.
std::vector<incidence_entry3*> all_entries(g_node* n)
{
    std::vector<incidence_entry3*> out;
    node_link3* first = n->incidence().first3();
    for (node_link3* l = first; l; l = l->next3() == first ? nullptr : l->next3())
        out.push_back(static_cast<incidence_entry3*>(l));
    return out;
}

// The entries the tie kind of a member looks at: every entry up to the first
// detached one, attached or suspended.
std::vector<incidence_entry3*> tie_entries(g_node* n)
{
    std::vector<incidence_entry3*> out;
    for (incidence_entry3* entry : all_entries(n)) {
        if (entry->state == entry_detached)
            break;
        out.push_back(entry);
    }
    return out;
}

// One proxy the solver made: the element it stands for, and whether it is a
// plain proxy (the surplus angular elements').
struct made_proxy3 {
    g_node* element;
    g_node* proxy;
    // A plain proxy took over only angular ties and left the memberships alone, so take_back()
    // does not restore memberships for it and forces its removal from the proxy's side.
    bool plain;
};

// One instance serves one set and one letter. Each case method first calls make_proxies(), then
// joins the proxies to each other or to tied elements, and ends either with a composite and
// hand_on() or with take_back(). Everything created on the way is recorded in made_ and joins_,
// since take_back() can undo only what it finds there.
class rule_solver3 {
public:
    rule_solver3(set_g_node3* set, int mode, g_node* reference, node_list_holder3* first, node_list_holder3* second,
                 node_list_holder3* constraints, rule_elements3& e, int angular_count)
        : set_(set), mode_(mode), determined_(set->is_fixed() != 0), reference_(reference), first_(first),
          second_(second), constraints_(constraints), e_(e), angular_count_(angular_count)
    {
    }

    int single();
    int pair();
    int triple();
    int axis_reference();
    int axis_line();

    // Starts as the sum of the proxies' freedoms; each joint a case method subtracts lowers it. It
    // means something only when the case method returned 1, as take_back() does not reset it.
    int freedoms = 0;

private:
    // Elements already tied to the reference get no proxy: the axis cases use them directly as
    // partners of the one element that is not tied. Mode 1 asks about the reference element, mode
    // 0 about the axis. Without a reference nothing is skipped.
    bool skipped(const g_node* x) const
    {
        if (!reference_)
            return false;
        return mode_ == 1 ? tied_to_reference(x, reference_) != 0 : tied_to_axis(x, reference_) != 0;
    }
    // Looks up by the element, not by the proxy, and returns null for an element that was skipped
    // or has not been reached yet. Callers treat that null as a case they cannot solve, or go on
    // with the element itself.
    g_node* proxy_of(g_node* element) const
    {
        for (const made_proxy3& m : made_)
            if (m.element == element)
                return m.proxy;
        return nullptr;
    }
    // In mode 1 a directed proxy keeps its direction, so the two freedoms of the direction do not
    // count: a dof of 3 yields 1. A null proxy counts 0.
    int proxy_freedoms(g_node* p) const { return p ? p->dof() - (mode_ == 1 && directed(p) ? 2 : 0) : 0; }
    // The node a placement test looks at: the proxy of a determined set, else
    // the element.
    g_node* placed_by(g_node* element, g_node* proxy) const { return determined_ ? proxy : element; }

    void make_proxies();
    g_node* make_proxy(g_node* e, int number);
    void join_duplicates(const std::vector<g_node*>& group);
    void join_parallel_proxies();
    d_node* make_join(g_node* a, g_node* b, int d_type);
    // `answer`: the strategy to apply without asking the chooser (1 suspends
    // the ends, 2 sets the joint aside), or -1 to ask it. With `only_tie` the
    // joints are the only ties between the two elements (a pair's): the
    // numerical strategy, which holds the far element where it stands, is not
    // asked whether they are implied.
    d_node* make_joint_pair(g_node* e1, g_node* e2, g_node* p1, g_node* p2, int d_type, int answer = -1,
                            bool only_tie = false);
    int apply_joint_strategy(d_node* d);
    void subtract(d_node* joint)
    {
        if (joint)
            freedoms -= joint->freedoms_removed();
    }
    void hand_on();
    void take_back();
    void remove_proxy(const made_proxy3& m, int force);
    void destroy_made();
    pointer_stack3& proxy_stack();
    int finish_three(d_node* j1, d_node* j2, d_node* j3, g_node* p1, g_node* p2, int kind, g_node* reference);

    set_g_node3* set_;
    int mode_;
    // Read once from the set. When true, the joints within a duplicate group, the parallel joints
    // and the placement tests work on the proxies, otherwise on the elements.
    bool determined_;
    g_node* reference_;
    node_list_holder3* first_;
    node_list_holder3* second_;
    node_list_holder3* constraints_;
    rule_elements3& e_;
    // The solver's own copy: how many angular elements from the top of the stack get full proxies,
    // the rest being surplus. join_duplicates() may raise it, so read it only after the positional
    // elements are done.
    int angular_count_;
    std::vector<made_proxy3> made_;
    // Every joint made by make_join() and make_joint_pair(), for destroy_made(). The parallel
    // constraint of a mode 1 proxy is not here but in the proxy's stored word.
    std::vector<d_node*> joins_;
    std::vector<g_node*> to_place_;
    std::vector<g_node*> proxies_;
    // The directed nodes of mode 0, collected by make_proxies() and consumed by
    // join_parallel_proxies(); mode 1 leaves it empty.
    std::vector<g_node*> directional_;
    pointer_stack3 proxy_stack_;
};

// Splits an element's ties between it and a new proxy. In a pinned set the element stays the
// member and the proxy takes the ties leading outside; otherwise the proxy becomes the active
// member and takes the ties inside the set, while the element keeps those to the outside. The
// number goes to whichever of the two stays in the set.
g_node* rule_solver3::make_proxy(g_node* e, int number)
{
    g_node* p = e->add_proxy_node(second_, nullptr);
    set_g_node3* owner = e->owning_set();
    const bool pinned = owner && owner->is_pinned(0);
    (pinned ? e : p)->geometry.set_label(0, number);
    // Suspended ties move too: left behind, they would still count as the
    // element's ties to the outside, and the next round of the rules would
    // make the element another proxy.
    for (incidence_entry3* entry : tie_entries(e))
        if ((entry->constraint->common_active_set() != nullptr) != pinned)
            entry->move_to(p);
    // The memberships swap so that only one of the two nodes is an active member. take_back()
    // swaps them back.
    if (!pinned) {
        if (e->membership)
            e->membership->suspended = 1;
        if (p->membership)
            p->membership->suspended = 0;
    }
    // In mode 1 the direction is kept, so a parallel constraint binds the proxy to its element. It
    // is stored on the proxy because remove_proxy() has to find and destroy it there.
    if (mode_ == 1 && directed(e)) {
        d_node* d = d_node_factory3::make(e, p, ZEM3_PARALLEL, constraints_, alignment_for(*e, *p, ZEM3_PARALLEL),
                                          nullptr);
        d->set_solved(1, 0);
        p->store_word(d);
    }
    made_.push_back({e, p, false});
    return p;
}

// Handles positional elements with their duplicates first, then the angular ones, then the
// surplus, and joins parallel directions last, when directional_ is complete. It fills proxies_,
// to_place_ and directional_ in that order, and the case methods rely on proxy_of() afterwards.
void rule_solver3::make_proxies()
{
    const std::vector<g_node*> redundant = nodes_from_top(e_.redundant_positional);
    // A redundant member goes to the first positional element it duplicates and to no other;
    // without this a member matching two elements would get two proxies.
    std::set<g_node*> taken;
    for (g_node* x : nodes_from_top(e_.positional)) {
        if (skipped(x))
            continue;
        // The element and all its duplicates share this number as their label.
        const int number = ++replica_g_node3::counter;
        g_node* p = make_proxy(x, number);
        proxies_.push_back(p);
        to_place_.push_back(x);
        // The node that stands for the element in joints: the proxy in a determined set, else the
        // element. The group below must hold one sort or the other throughout, since
        // join_duplicates() maps its nodes back on that assumption.
        g_node* f = x;
        if (determined_) {
            to_place_.push_back(p);
            f = p;
        }
        if (mode_ == 0 && directed(f))
            directional_.push_back(f);
        std::vector<g_node*> group{f};
        for (g_node* h : redundant) {
            if (taken.count(h) || !elements_duplicate(h, f))
                continue;
            taken.insert(h);
            g_node* ph = make_proxy(h, number);
            proxies_.push_back(ph);
            to_place_.push_back(h);
            g_node* g = h;
            if (determined_) {
                to_place_.push_back(ph);
                g = ph;
            }
            if (mode_ == 0 && directed(g))
                directional_.push_back(g);
            group.push_back(g);
        }
        join_duplicates(group);
    }
    // Read only after the loop above, because join_duplicates() may have reordered the angular
    // stack and raised angular_count_.
    const std::vector<g_node*> angular = nodes_from_top(e_.angular);
    // With directions kept there is nothing angular to solve: these elements are queued for
    // placement without a proxy, and no surplus or parallel joints are made.
    if (mode_ == 1) {
        to_place_.insert(to_place_.end(), angular.begin(), angular.end());
        return;
    }
    std::vector<g_node*> surplus;
    for (std::size_t i = 0; i < angular.size(); ++i) {
        g_node* a = angular[i];
        if (skipped(a))
            continue;
        // The index runs over the whole stack, skipped elements included. With a count of 2 and
        // four elements, indices 0 and 1 get full proxies and indices 2 and 3 become surplus.
        if (static_cast<int>(i) >= angular_count_) {
            surplus.push_back(a);
            continue;
        }
        g_node* p = make_proxy(a, ++replica_g_node3::counter);
        proxies_.push_back(p);
        to_place_.push_back(a);
        to_place_.push_back(p);
        if (determined_)
            to_place_.push_back(p);
        directional_.push_back(determined_ ? p : a);
    }
    for (g_node* a : nodes_from_top(e_.redundant_angular))
        if (!skipped(a))
            surplus.push_back(a);
    // A surplus element hands only its angular ties to its proxy. Its direction then takes part
    // through the parallel joints made below, and it gets no number of its own.
    for (g_node* a : surplus) {
        g_node* p = a->add_proxy_node(second_, a);
        a->take_angular_ties(p);
        made_.push_back({a, p, true});
        proxies_.push_back(p);
        to_place_.push_back(p);
        to_place_.push_back(a);
        directional_.push_back(p);
    }
    join_parallel_proxies();
}

// Recording the joint in joins_ is what lets take_back() undo it, so make single joints through
// here rather than through the factory.
d_node* rule_solver3::make_join(g_node* a, g_node* b, int d_type)
{
    d_node* d = d_node_factory3::make(a, b, d_type, constraints_, alignment_for(*a, *b, d_type), nullptr);
    joins_.push_back(d);
    return d;
}

// Joins the nodes of one duplicate group in two passes: first those with equal labels, which
// coincide, then those with different labels, which get a distance. A node once marked is not
// joined again as the second end, so three mutual duplicates 0, 1, 2 give the joints 0-1 and 0-2
// but not 1-2.
void rule_solver3::join_duplicates(const std::vector<g_node*>& group)
{
    std::set<g_node*> marked;
    for (std::size_t i = 0; i < group.size(); ++i)
        for (std::size_t j = i + 1; j < group.size(); ++j) {
            g_node *a = group[i], *b = group[j];
            if (marked.count(b) || !elements_duplicate(a, b) || !a->same_label(*b))
                continue;
            marked.insert(b);
            d_node* d = make_join(a, b, ZEM3_CONCENTRIC);
            // Only a joint that stays in force is marked solved; one that the strategy suspended
            // or set aside keeps the state it was given there.
            if (!apply_joint_strategy(d))
                d->set_solved(1, 0);
        }
    marked.clear();
    for (std::size_t i = 0; i < group.size(); ++i)
        for (std::size_t j = i + 1; j < group.size(); ++j) {
            g_node *a = group[i], *b = group[j];
            if (marked.count(b) || !elements_duplicate(a, b) || a->same_label(*b))
                continue;
            marked.insert(b);
            // Recovers both the element and its proxy whichever of the two the group holds, as
            // make_joint_pair() needs the four nodes. If one is absent the pair is left without a
            // joint.
            g_node* ea = determined_ ? a->stood_for() : a;
            g_node* eb = determined_ ? b->stood_for() : b;
            g_node* pa = determined_ ? a : proxy_of(a);
            g_node* pb = determined_ ? b : proxy_of(b);
            if (!ea || !eb || !pa || !pb)
                continue;
            make_joint_pair(ea, eb, pa, pb, ZEM3_DISTANCE);
            if (!axis_kind(a))
                continue;
            // Two axes at a distance can still turn about each other, so they are also tied to a
            // plane or axis that carries both. Positional elements are searched before angular
            // ones.
            g_node* carrier = find_common_carrier(a, b, e_.positional);
            if (!carrier) {
                carrier = find_common_carrier(a, b, e_.angular);
                if (!carrier)
                    continue;
                const std::vector<g_node*> angular = nodes_from_top(e_.angular);
                // The end of the counted part, clamped because the count may exceed the stack. A
                // carrier found beyond it would become surplus with a plain proxy, so it is moved
                // to the end of the counted part: A, B, C, D with count 1 and carrier C becomes A,
                // C, B, D with count 2.
                const auto first = angular.begin() + std::min<std::ptrdiff_t>(angular_count_, angular.size());
                if (std::find(angular.begin(), first, carrier) == first) {
                    std::vector<g_node*> reordered(angular.begin(), first);
                    reordered.push_back(carrier);
                    for (auto it = first; it != angular.end(); ++it)
                        if (*it != carrier)
                            reordered.push_back(*it);
                    while (e_.angular->pop(nullptr)) {
                    }
                    // Pushed from last to first, because index 0 is the top of the stack.
                    for (auto it = reordered.rbegin(); it != reordered.rend(); ++it)
                        e_.angular->push(*it);
                    ++angular_count_;
                }
            }
            // A carrier whose turn in make_proxies() has not come yet has no proxy, and is then
            // joined as the element itself.
            if (determined_)
                if (g_node* cp = proxy_of(carrier))
                    carrier = cp;
            const int k = axis_kind(carrier) ? ZEM3_INTERSECT : ZEM3_CONCENTRIC;
            for (g_node* x : {a, b}) {
                d_node* d = make_join(x, carrier, k);
                if (!apply_joint_strategy(d))
                    d->set_solved(1, 0);
            }
        }
}

// Ties every later node of a rigid class to the first one of that class, so a class of n nodes
// gets n-1 joints. Skipping marked nodes as first ends avoids joints that would only follow from
// the others.
void rule_solver3::join_parallel_proxies()
{
    std::set<g_node*> marked;
    for (std::size_t i = 0; i < directional_.size(); ++i) {
        g_node* a = directional_[i];
        if (marked.count(a))
            continue;
        for (std::size_t j = i + 1; j < directional_.size(); ++j) {
            g_node* b = directional_[j];
            if (marked.count(b) || !a->same_rigid_class(*b))
                continue;
            marked.insert(b);
            d_node* d = make_join(a, b, ZEM3_PARALLEL);
            // The joint was suspended or set aside here. In a determined set the directions
            // already stand, so a pair that should be parallel and is not can no longer be brought
            // into line and is reported as a contradiction.
            if (!apply_joint_strategy(d))
                d->set_solved(1, 0);
            else if (determined_ && !a->geometry.directions_parallel(b->geometry))
                mark_contradiction(a, b, 0);
        }
    }
}

// Makes the same constraint twice, between the elements and between their proxies, and links the
// two as a group. The strategy is asked for the one that matters to the set, the proxies' in a
// determined set and the elements' otherwise. Returned is the proxies' joint, which the composite
// and the freedom count use.
d_node* rule_solver3::make_joint_pair(g_node* e1, g_node* e2, g_node* p1, g_node* p2, int d_type, int answer,
                                      bool only_tie)
{
    d_node* first = d_node_factory3::make_grouped(e1, e2, constraints_, d_type);
    d_node* second = d_node_factory3::make_grouped(p1, p2, constraints_, d_type);
    joins_.push_back(first);
    joins_.push_back(second);
    first->set_solved(1, 0);
    second->set_solved(1, 0);
    static_cast<grouped_d_node3*>(first)->link_in_group(static_cast<grouped_d_node3*>(second));
    d_node* asked = determined_ ? second : first;
    const int s = answer >= 0 ? answer : choose_constraint_strategy(asked, only_tie ? 0 : 1);
    if (s == 1) {
        // Only the asked joint is suspended; its twin stays as it is. Setting aside, below, takes
        // both out, except for kind 10, which leaves both in force.
        asked->suspend_ends();
    } else if (s == 2 && d_type != 10) {
        for (d_node* d : {first, second}) {
            d->set_status(4);
            d->set_aside_ends();
        }
    }
    return second;
}

// Returns 1 when the joint was taken out of force, 0 when it stays; callers mark it solved only on
// 0.
int rule_solver3::apply_joint_strategy(d_node* d)
{
    switch (choose_constraint_strategy(d)) {
    case 1:
        d->suspend_ends();
        return 1;
    case 2:
        d->set_status(4);
        d->set_aside_ends();
        return 1;
    default:
        return 0;
    }
}

void rule_solver3::hand_on()
{
    for (g_node* n : to_place_)
        collect_nodes_to_place(n, nullptr, second_, 1);
}

// Refills the stack from proxies_ on each call, in reverse, so that index 0 is the proxy made
// first.
pointer_stack3& rule_solver3::proxy_stack()
{
    while (proxy_stack_.pop(nullptr)) {
    }
    for (auto it = proxies_.rbegin(); it != proxies_.rend(); ++it)
        proxy_stack_.push(*it);
    return proxy_stack_;
}

// Everything the solver made goes again: its constraints, then its proxies
// (their entries back on their elements, the memberships as they were).
void rule_solver3::take_back()
{
    // The joints go first: remove_proxy() moves the proxy's remaining entries to the element, and
    // joints still alive would be carried over with them.
    destroy_made();
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        // Undoes the swap of make_proxy(); plain proxies had none.
        if (!determined_ && !it->plain) {
            if (it->element->membership)
                it->element->membership->suspended = 0;
            if (it->proxy->membership)
                it->proxy->membership->suspended = 1;
        }
        remove_proxy(*it, it->plain ? 1 : 0);
    }
    made_.clear();
    proxies_.clear();
}

void rule_solver3::destroy_made()
{
    // Guards against destroying a joint twice should it be recorded twice.
    std::set<d_node*> gone;
    for (auto it = joins_.rbegin(); it != joins_.rend(); ++it)
        if (gone.insert(*it).second)
            (*it)->destroy();
    joins_.clear();
}

void rule_solver3::remove_proxy(const made_proxy3& m, int force)
{
    g_node* e = m.element;
    g_node* p = m.proxy;
    // The parallel constraint between element and proxy from mode 1. It must go before the entries
    // move, or both its ends would land on the element.
    if (void* extra = p->stored_word()) {
        static_cast<node_link3*>(extra)->destroy();
        p->store_word(nullptr);
    }
    set_g_node3* owner = p->owning_set();
    // Which side is cleaned: in a fixed set or for a plain proxy the proxy's entries are examined
    // and its label returns to the element; otherwise the element's own entries are examined.
    const bool from_proxy = (owner && owner->is_fixed()) || force;
    if (from_proxy)
        e->geometry.set_label(0, p->geometry.label(0));
    // Constraints are collected first and destroyed afterwards, as destroying one while walking
    // could invalidate the walk. Doomed are those ending at the proxy itself and those inside a
    // common active set; for a grouped one its partner goes too.
    std::vector<d_node*> doomed;
    for (incidence_entry3* entry : attached_entries3(from_proxy ? p : e)) {
        d_node* d = entry->constraint;
        const bool own_end = d->first_own() == p || d->second_own() == p;
        if (!own_end && !d->common_active_set())
            continue;
        if (d->is_grouped())
            if (d_node* next = d->next_in_group(); next && next != d)
                doomed.push_back(next);
        doomed.push_back(d);
    }
    // Both halves of a group can be collected, each bringing in the other, so the set keeps each
    // from being destroyed twice.
    std::set<d_node*> gone;
    for (d_node* d : doomed)
        if (gone.insert(d).second)
            d->destroy();
    // What survived is what make_proxy() or take_angular_ties() had moved; it returns to the
    // element before the proxy is destroyed.
    for (incidence_entry3* entry : all_entries(p))
        entry->move_to(e);
    e->remove_proxy(p);
    p->destroy();
}

// Places the set by one element: the top positional one, or in mode 0 the top angular one if there
// is no positional. Mode 1 has no such fallback, since its angular elements get no proxies. With
// no joint to subtract, the proxy's freedoms are the whole count.
int rule_solver3::single()
{
    make_proxies();
    g_node* element = nodes_from_top(e_.positional).empty() ? nullptr : nodes_from_top(e_.positional)[0];
    if (!element && mode_ == 0 && !nodes_from_top(e_.angular).empty())
        element = nodes_from_top(e_.angular)[0];
    g_node* p = element ? proxy_of(element) : nullptr;
    if (!p) {
        take_back();
        return 0;
    }
    freedoms = proxy_freedoms(p);
    new composite_node3::with_node(p, first_, mode_, nullptr, freedoms, proxy_stack(), set_);
    hand_on();
    return 1;
}

// Common ending of the pair and axis cases; absent joints and nodes are passed as null. The queued
// nodes are handed on only once the composite exists, so a case that is taken back hands on
// nothing.
int rule_solver3::finish_three(d_node* j1, d_node* j2, d_node* j3, g_node* p1, g_node* p2, int kind,
                               g_node* reference)
{
    new composite_node3::with_three(j1, j2, j3, nullptr, p1, p2, first_, kind, reference, freedoms, freedoms,
                                    proxy_stack(), set_);
    hand_on();
    return 1;
}

// Takes two positional elements, or in mode 0 one positional and one angular, or two angular.
// classify_pair() names the main joint and perhaps an orientation joint beside it. Two lines of 4
// freedoms each, with a distance and an angle that remove one each, leave 8 - 2 = 6.
int rule_solver3::pair()
{
    make_proxies();
    const std::vector<g_node*> pos = nodes_from_top(e_.positional), ang = nodes_from_top(e_.angular);
    g_node *x = nullptr, *y = nullptr;
    if (pos.size() >= 2) {
        x = pos[0];
        y = pos[1];
    } else if (mode_ == 0 && pos.size() == 1 && !ang.empty()) {
        x = pos[0];
        y = ang[0];
    } else if (mode_ == 0 && ang.size() >= 2) {
        x = ang[0];
        y = ang[1];
    }
    g_node* px = x ? proxy_of(x) : nullptr;
    g_node* py = y ? proxy_of(y) : nullptr;
    if (!px || !py) {
        take_back();
        return 0;
    }
    freedoms = proxy_freedoms(px) + proxy_freedoms(py);
    merge_pass3 pass(mode_ == 1 ? 1 : 0);
    int hint = 0, count = 0, orientation = 0;
    const int k = pass.classify_pair(&hint, nullptr, x, y, &count, &orientation, 1);
    d_node *j1 = nullptr, *j2 = nullptr;
    // In mode 1 the directions are kept, so a purely angular joint would say nothing new; j1 then
    // stays null and the pair is accepted without a test.
    if (!(mode_ == 1 && (k == ZEM3_ANGLE || k == ZEM3_PARALLEL || k == ZEM3_PERPENDICULAR))) {
        j1 = make_joint_pair(x, y, px, py, k, -1, true);
        subtract(j1);
    }
    if (mode_ == 0 && count) {
        j2 = make_joint_pair(x, y, px, py, orientation, -1, true);
        subtract(j2);
    }
    // Mode 0 is accepted as it is. In mode 1 the joint must let a placement rule apply to one of
    // the two nodes, otherwise everything is undone.
    if (mode_ == 0 || !j1 || placement_rule_applies(placed_by(x, px)) || placement_rule_applies(placed_by(y, py)))
        return finish_three(j1, j2, nullptr, px, py, mode_, nullptr);
    take_back();
    return 0;
}

// The freedoms an element keeps from its ties to the outside when they are
// all angular and leave its direction a turn (fewer than the two freedoms of
// a direction removed); 0 when any of them is positional, when there are
// none, or when they fix its direction (the fit then takes the element's
// direction as it stands and the element keeps its offset).
int freedoms_left_by_angles(g_node* element)
{
    if (!element->has_kind(directed_kinds3))
        return 0;
    int removed = 0;
    bool any = false;
    for (incidence_entry3* entry : tie_entries(element)) {
        d_node* d = entry->constraint;
        // A constraint within a common active set is not a tie to the outside and does not count.
        if (d->common_active_set())
            continue;
        if (!d->is_angular())
            return 0;
        removed += d->freedoms_removed();
        any = true;
    }
    // With a dof of 3 and one angle removing 1, the result is 2; with two such angles the
    // direction is fixed and the result is 0.
    return any && removed < 2 ? std::max(0, element->dof() - removed) : 0;
}

bool angular_kind(int d_type)
{
    return d_type == ZEM3_ANGLE || d_type == ZEM3_PARALLEL || d_type == ZEM3_PERPENDICULAR;
}

// The pair of a triple whose joint would only repeat an angle the other two
// pairs fix: a purely angular pair (i, i+1) one of whose ends shares a rigid
// class with the third element, while the third element's pair with the
// other end fixes their angle (an angular joint, or an angular second joint
// beside a positional one). Such a joint on the elements over-defines the
// element the two angles meet at (it waits for both and for itself). -1
// when no pair is implied.
int implied_angular_pair(const std::vector<g_node*>& three, const int k[3], const int count[3],
                         const int orientation[3])
{
    // Both tests below also ask that the pair's main joint is not angular, so what implies another
    // pair here is a positional joint with an angular second one. Example: elements 0 and 2 of one
    // rigid class, pair 0 an angle without a second joint, pair 1 a distance with an angle beside
    // it: pair 0 is implied.
    auto fixes_angle = [&](int p) { return angular_kind(k[p]) || (count[p] && angular_kind(orientation[p])); };
    for (int i = 0; i < 3; ++i) {
        if (!angular_kind(k[i]) || count[i])
            continue;
        const int j = (i + 1) % 3, l = (i + 2) % 3;
        // Pair j joins three[j] and the third, pair l the third and three[i].
        if (three[i]->same_rigid_class(*three[l]) && !angular_kind(k[j]) && fixes_angle(j))
            return i;
        if (three[j]->same_rigid_class(*three[l]) && !angular_kind(k[l]) && fixes_angle(l))
            return i;
    }
    return -1;
}

// Takes the counted angular elements first and fills up to three with positional ones. Each pair
// gets its main joint, then in mode 0 a second one where classify_pair() asked for it. Three
// points of 3 freedoms each with three distances removing one each leave 9 - 3 = 6. Once three
// proxies exist the case is not taken back.
int rule_solver3::triple()
{
    make_proxies();
    std::vector<g_node*> three;
    const std::vector<g_node*> ang = nodes_from_top(e_.angular);
    for (int i = 0; i < angular_count_ && i < static_cast<int>(ang.size()) && three.size() < 3; ++i)
        three.push_back(ang[static_cast<std::size_t>(i)]);
    for (g_node* x : nodes_from_top(e_.positional))
        if (three.size() < 3)
            three.push_back(x);
    // Sorted before the proxies are looked up, so that p[i] belongs to three[i] and the pairs
    // depend on the geometry's order rather than on the stacks'.
    std::stable_sort(three.begin(), three.end(), before);
    g_node* p[3] = {nullptr, nullptr, nullptr};
    for (std::size_t i = 0; i < three.size(); ++i)
        p[i] = proxy_of(three[i]);
    if (three.size() < 3 || !p[0] || !p[1] || !p[2]) {
        take_back();
        return 0;
    }
    freedoms = proxy_freedoms(p[0]) + proxy_freedoms(p[1]) + proxy_freedoms(p[2]);
    // An element held by angles alone is placed on its own with the freedoms
    // its angles leave it (its direction on a cone, its offset), which the
    // placement loop counts as kept; the set's fit then carries it where the
    // set puts its proxy, and so takes those freedoms as well.
    if (mode_ == 0 && !determined_)
        for (int i = 0; i < angular_count_ && i < static_cast<int>(ang.size()); ++i)
            freedoms += freedoms_left_by_angles(ang[static_cast<std::size_t>(i)]);
    merge_pass3 pass(mode_ == 1 ? 1 : 0);
    int k[3], hint[3], count[3], orientation[3];
    for (int i = 0; i < 3; ++i) {
        hint[i] = count[i] = orientation[i] = 0;
        // Pair i joins elements i and i + 1, wrapping round: 0-1, 1-2, 2-0. All later arrays use
        // this numbering.
        k[i] = pass.classify_pair(&hint[i], nullptr, three[i], three[(i + 1) % 3], &count[i], &orientation[i], 1);
    }
    // Pairs with the larger hint are joined first. The sequence can matter, because each joint's
    // strategy is chosen as it is made, with the earlier joints already in place.
    int order[3] = {0, 1, 2};
    std::stable_sort(order, order + 3, [&](int a, int b) { return hint[a] > hint[b]; });
    d_node* first_joints[3] = {nullptr, nullptr, nullptr};
    d_node* second_joints[3] = {nullptr, nullptr, nullptr};
    const int implied = mode_ == 0 ? implied_angular_pair(three, k, count, orientation) : -1;
    // An element its ties to the outside leave a turn is placed on its own by
    // them and carried by the set's fit: a joint of the elements on it would
    // only make it wait for the other element, so its ends are suspended.
    bool turning[3] = {false, false, false};
    if (mode_ == 0 && !determined_)
        for (int i = 0; i < 3; ++i)
            turning[i] = freedoms_left_by_angles(three[i]) > 0;
    auto answer_for = [&](int i, int j) { return turning[i] || turning[j] ? 1 : -1; };
    for (int i : order) {
        if (mode_ == 1 && angular_kind(k[i]))
            continue;
        const int j = (i + 1) % 3;
        // The implied pair is set aside outright, and one touching a turning element is suspended;
        // only the others are put to the strategy chooser.
        first_joints[i] =
            make_joint_pair(three[i], three[j], p[i], p[j], k[i], i == implied ? 2 : answer_for(i, j));
        subtract(first_joints[i]);
    }
    // Sorts the order already reached, so pairs with equal counts keep their order by hint.
    std::stable_sort(order, order + 3, [&](int a, int b) { return count[a] > count[b]; });
    for (int i : order) {
        if (mode_ != 0 || !count[i])
            continue;
        const int j = (i + 1) % 3;
        second_joints[i] = make_joint_pair(three[i], three[j], p[i], p[j], orientation[i], answer_for(i, j));
        subtract(second_joints[i]);
    }
    new composite_node3::with_pairs(p, first_joints, second_joints, first_, mode_, nullptr, freedoms, proxy_stack(),
                                    set_);
    hand_on();
    return 1;
}

// Splits the elements into those tied to the reference and the one that is not, u. The shape of
// u's proxy decides which tied elements it is joined to, at most two. If several are untied, the
// last positional one wins; if there is none, no joint is made and the composite rests on the
// reference alone.
int rule_solver3::axis_reference()
{
    make_proxies();
    g_node* r = reference_;
    std::vector<g_node*> tied;
    g_node* u = nullptr;
    for (g_node* x : nodes_from_top(e_.positional)) {
        if (tied_to_reference(x, r))
            tied.push_back(x);
        else
            u = x;
    }
    for (g_node* x : nodes_from_top(e_.angular))
        if (tied_to_reference(x, r))
            tied.push_back(x);
    g_node* p = u ? proxy_of(u) : nullptr;
    freedoms = u && p ? p->dof() - (directed(p) ? 2 : 0) : 0;
    struct joint {
        g_node* partner;
        int d_type;
    };
    std::vector<joint> joints;
    g_node* recorded = nullptr;
    if (p && point_like(p)) {
        // A point on a tied axis needs just that one joint. Otherwise it gets distances to the
        // best pair of tied elements, and with fewer than two of them no joint.
        g_node* on = nullptr;
        for (g_node* t : tied)
            if (axis_kind(t) && p->geometry.coincides_with(1, t->geometry, 1)) {
                on = t;
                break;
            }
        if (on) {
            joints.push_back({on, ZEM3_CONCENTRIC});
        } else {
            double best = -1.0;
            g_node *a = nullptr, *b = nullptr;
            bool planes_met = false;
            for (std::size_t i = 0; i < tied.size(); ++i)
                for (std::size_t j = i + 1; j < tied.size(); ++j) {
                    // Once a pair of planes has been seen, other pairs no longer compete, since
                    // the two values measure different things. The flag given to keep_best_pair()
                    // marks the first such pair.
                    const bool planes = plane(tied[i]) && plane(tied[j]);
                    if (planes_met && !planes)
                        continue;
                    // Planes are rated by the sine of their angle scaled to a length: with a model
                    // size of 1000, perpendicular planes rate 1000, planes at 30 degrees 500 and
                    // parallel ones 0.
                    const double v = planes ? tied[i]->geometry.direction_cross_length(tied[j]->geometry) * model_size()
                                            : distance(tied[i], tied[j]);
                    keep_best_pair(best, a, b, v, tied[i], tied[j], planes && !planes_met ? 1 : 0);
                    planes_met = planes_met || planes;
                }
            if (a && b) {
                // Puts the pair in the geometry's order, so the first joint, and with it the
                // partner passed to the composite, does not depend on the stack order.
                if (before(b, a))
                    std::swap(a, b);
                joints.push_back({a, ZEM3_DISTANCE});
                joints.push_back({b, ZEM3_DISTANCE});
            }
        }
    } else if (p && axis_kind(p)) {
        // A line lying in a tied plane is joined to that plane alone; only if there is none is a
        // tied axis sought.
        g_node* contained = nullptr;
        for (g_node* t : tied)
            if (plane(t) && t->classes_paired(*p) && p->geometry.coincides_with(1, t->geometry, 1)) {
                contained = t;
                break;
            }
        if (contained) {
            joints.push_back({contained, ZEM3_CONCENTRIC});
        } else {
            double best = -1.0;
            g_node* kept = nullptr;
            bool near_met = false;
            for (g_node* t : tied) {
                if (!axis_kind(t))
                    continue;
                const double v = distance(p, t);
                // An axis closer than the linear resolution counts as met. After the first such
                // axis farther ones are ignored, and the kept value decides between an
                // intersection and a distance.
                const bool near = v < res_linear3();
                if (near_met && !near)
                    continue;
                keep_best_single(best, kept, v, t, near && !near_met ? 1 : 0);
                near_met = near_met || near;
            }
            if (kept)
                joints.push_back({kept, best < res_linear3() ? ZEM3_INTERSECT : ZEM3_DISTANCE});
        }
    } else if (p && plane(p)) {
        // A plane gets no joint; the tied axis that comes first in the geometry's order is only
        // passed on as the composite's partner.
        for (g_node* t : tied)
            if (axis_kind(t) && (!recorded || before(t, recorded)))
                recorded = t;
    }
    d_node* made[2] = {nullptr, nullptr};
    for (std::size_t i = 0; i < joints.size() && i < 2; ++i) {
        // The partner is the end of both joints, as a tied element has no proxy.
        made[i] = make_joint_pair(u, joints[i].partner, p, joints[i].partner, joints[i].d_type);
        subtract(made[i]);
    }
    g_node* partner = joints.empty() ? recorded : joints[0].partner;
    // Without a joint there is nothing to test. This also keeps the test from being reached when u
    // and p are null.
    if (!made[0] || placement_rule_applies(placed_by(u, p)))
        return finish_three(made[0], made[1], nullptr, p, partner, 2, r);
    take_back();
    return 0;
}

// Places the set by the axis r and one element u not tied to it. Depending on the proxy's shape up
// to three joints are chosen: k1 to a tied partner, k2 for the position against the axis, k3 for
// the angle to it. A code of -1 means no joint. Unlike axis_reference(), it fails without u.
int rule_solver3::axis_line()
{
    make_proxies();
    g_node* r = reference_;
    std::vector<g_node*> tied;
    g_node* u = nullptr;
    for (pointer_stack3* s : {e_.positional, e_.angular})
        for (g_node* x : nodes_from_top(s))
            if (x != r) {
                if (tied_to_axis(x, r))
                    tied.push_back(x);
                else
                    u = x;
            }
    g_node* p = u ? proxy_of(u) : nullptr;
    if (!p) {
        take_back();
        return 0;
    }
    freedoms = p->dof();
    const double lin = res_linear3();
    g_node* partner1 = nullptr;
    int k1 = -1, k2 = -1, k3 = -1;
    if (point_like(p)) {
        // The first tied plane is taken whatever its distance; without a plane the tied element
        // farthest from the point. The distance to the axis is added in either case.
        for (g_node* t : tied)
            if (plane(t)) {
                partner1 = t;
                k1 = distance(p, t) < lin ? ZEM3_CONCENTRIC : ZEM3_DISTANCE;
                break;
            }
        if (!partner1) {
            double far = -1.0;
            for (g_node* t : tied)
                if (distance(p, t) > far) {
                    far = distance(p, t);
                    partner1 = t;
                }
            if (partner1)
                k1 = ZEM3_DISTANCE;
        }
        k2 = ZEM3_DISTANCE;
    } else if (axis_kind(p)) {
        // A line in the axis's rigid class is settled by its distance and parallelism to the axis,
        // so no partner is needed.
        if (p->same_rigid_class(*r)) {
            k2 = ZEM3_DISTANCE;
            k3 = ZEM3_PARALLEL;
        } else {
            // Partners in order of preference: a tied point on the line, a tied plane containing
            // it, the last tied plane with a paired class, the farthest tied point. If the line
            // passes through a tied point, the position joint to the axis is left out.
            bool through = false;
            for (g_node* t : tied)
                if (point_like(t) && distance(p, t) < lin) {
                    partner1 = t;
                    k1 = ZEM3_CONCENTRIC;
                    through = true;
                    break;
                }
            if (!partner1) {
                g_node* last = nullptr;
                for (g_node* t : tied)
                    if (plane(t) && t->classes_paired(*p)) {
                        last = t;
                        if (p->geometry.coincides_with(1, t->geometry, 1)) {
                            partner1 = t;
                            k1 = ZEM3_CONCENTRIC;
                            break;
                        }
                    }
                if (!partner1 && last) {
                    partner1 = last;
                    k1 = ZEM3_DISTANCE;
                }
            }
            if (!partner1) {
                double far = -1.0;
                for (g_node* t : tied)
                    if (point_like(t) && distance(p, t) > far) {
                        far = distance(p, t);
                        partner1 = t;
                    }
                if (partner1)
                    k1 = ZEM3_DISTANCE;
            }
            if (!through)
                k2 = distance(p, r) >= lin ? ZEM3_DISTANCE : ZEM3_INTERSECT;
            k3 = p->classes_paired(*r) ? ZEM3_PERPENDICULAR : ZEM3_ANGLE;
        }
    } else if (plane(p)) {
        if (p->classes_paired(*r)) {
            k2 = r->geometry.coincides_with(1, p->geometry, 1) ? ZEM3_CONCENTRIC : ZEM3_DISTANCE;
            k3 = ZEM3_PERPENDICULAR;
        } else {
            double nearest = -1.0;
            for (g_node* t : tied) {
                if (!point_like(t))
                    continue;
                const double v = distance(p, t);
                // The first point is taken regardless of the starting value -1, which no distance
                // could undercut. The search stops at a point lying on the plane, as the joint is
                // then a coincidence whichever such point is used.
                if (!partner1 || v < nearest) {
                    nearest = v;
                    partner1 = t;
                }
                if (v < lin)
                    break;
            }
            if (partner1)
                k1 = nearest < lin ? ZEM3_CONCENTRIC : ZEM3_DISTANCE;
            k3 = ZEM3_ANGLE;
        }
    }
    // Every joint is made before the test, since the placement rule is to see u with all of them
    // attached. The axis r, like the partner, stands at the end of both the element's and the
    // proxy's joint.
    d_node *j1 = nullptr, *j2 = nullptr, *j3 = nullptr;
    if (partner1 && k1 >= 0)
        subtract(j1 = make_joint_pair(u, partner1, p, partner1, k1));
    if (k2 >= 0)
        subtract(j2 = make_joint_pair(u, r, p, r, k2));
    if (k3 >= 0)
        subtract(j3 = make_joint_pair(u, r, p, r, k3));
    if (placement_rule_applies(placed_by(u, p)))
        return finish_three(j1, j2, j3, p, partner1, 4, r);
    take_back();
    return 0;
}

}  // namespace

// An absent angular count is read as 0, which makes every angular element that is not skipped
// surplus in mode 0. A letter without a solver returns before *freedoms is written, so callers
// should initialise it and read it only on 1.
int solve_set_by_letter(int letter, set_g_node3* set, rule_elements3& e, node_list_holder3* first,
                        node_list_holder3* second, node_list_holder3* constraints, int* freedoms)
{
    const int mode = is_mode1_case(letter);
    rule_solver3 solver(set, mode, e.reference, first, second, constraints, e, e.angular_count ? *e.angular_count : 0);
    int ok = 0;
    switch (letter) {
    case rule_single3:
    case rule_single_position3:
        ok = solver.single();
        break;
    case rule_pair3:
    case rule_pair_position3:
        ok = solver.pair();
        break;
    case rule_triple3:
    case rule_triple_position3:
        ok = solver.triple();
        break;
    case rule_axis_reference3:
        ok = solver.axis_reference();
        break;
    case rule_axis_line3:
        ok = solver.axis_line();
        break;
    default:
        return 0;
    }
    *freedoms = solver.freedoms;
    return ok;
}

int set_g_node3::solve(node_list_holder3* first, node_list_holder3* second, int, int* counter)
{
    return solve_by_rule(first, second, current_context3().constraint_list, counter);
}

// Classifies the set, runs the solver for its letter and files the set. On 0 the set stays in its
// list and the counter is unchanged, so it can be tried again later. Status 7 marks a set found to
// need nothing; a further call returns 1 at once without counting it again.
int set_g_node3::solve_by_rule(node_list_holder3* first, node_list_holder3* second, node_list_holder3* constraints,
                               int* counter)
{
    if (status() == 7)
        return 1;
    // The stacks and counts live only for this call; e merely points at them.
    pointer_stack3 positional, angular, redundant_positional, redundant_angular;
    int a = 0, b = 0;
    rule_elements3 e;
    e.positional = &positional;
    e.angular = &angular;
    e.redundant_positional = &redundant_positional;
    e.redundant_angular = &redundant_angular;
    e.positional_count = &a;
    e.angular_count = &b;
    // The elements earlier rules of this set took (their proxies are members).
    std::vector<g_node*> taken;
    // Collected before the solver runs, as the proxies it makes would otherwise make every element
    // look already taken.
    members.for_each([&](node_link* l) {
        if (g_node* element = static_cast<set_membership3*>(l)->member->stood_for())
            taken.push_back(element);
    });
    const int letter = rule_case(e);
    if (letter == 0)
        return 0;
    // A rule whose every element repeats one an earlier rule took takes the
    // freedoms that rule took (as a duplicate joined to that element would):
    // it leaves the count as it is.
    bool repeats = !taken.empty();
    for (pointer_stack3* s : {e.positional, e.angular})
        for (g_node* x : nodes_from_top(s))
            if (std::none_of(taken.begin(), taken.end(), [&](g_node* t) { return members_repeat(x, t) != 0; }))
                repeats = false;
    int scratch = 0;
    // Callers that do not count may pass null.
    int* count = counter ? counter : &scratch;
    node_list_holder3* list = first;
    if (letter == rule_nothing3) {
        // Nothing ties the set to outside geometry: it is finished, goes to the first list, and
        // unless fixed adds its own freedoms to the count.
        set_status(7);
        if (!is_fixed())
            *count += dof_status();
    } else {
        // The count falls by the fit code plus what the composite leaves: code 0 with 6 freedoms
        // lowers it by 6, code -1 with 6 freedoms by 5.
        int freedoms = 0;
        if (!solve_set_by_letter(letter, this, e, first, second, constraints, &freedoms))
            return 0;
        // A held set takes nothing from the count, as its proxies, placed
        // where its members stand, add nothing.
        if (!is_pinned(1) && !repeats)
            *count -= e.fit_code + freedoms;
        // A set placed by a composite goes to the second list, where its proxies and elements were
        // also handed on.
        list = second;
    }
    if (list)
        move(list, nullptr);
    return 1;
}
