// The placement rules of a set's active member: it follows its set (35), or is
// joined to the set's geometry through a chain of coincidences or parallels
// (34); the member's solve builds those joins.

#include "placement/member_rules3.h"

#include "placement/rule_elements3.h"
#include "placement/strategy_chooser3.h"

#include "analysis/analysis_services3.h"
#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "math/constants.h"
#include "model/constraint_node3.h"
#include "model/engine_nodes3.h"
#include "model/g_node.h"
#include "model/node_factories3.h"
#include "model/set_g_node3.h"
#include "model/wrap_periodic.h"
#include "placement/kit_tolerances3.h"

#include <cmath>
#include <set>
#include <vector>

namespace {

// Decides whether an active member of a set can be placed by following the set or its partners in
// it, and then carries that placement out. Classifying walks the chain of coincidences or
// parallels from the member, tests that the constraints at its ends lead back to the set and
// already hold, and leaves 34 or 35 in the member's case code. Solving relies on that code: it
// repeats the matching walk, suspends the end constraints, solves the other chain nodes and joins
// the partners found. Classification must therefore come first, and a code other than these two
// makes the solve answer 0.
struct member_chain3 {
    // Nodes in the order they were reached, with the start first, so a size above 1 means the
    // chain left the member.
    std::vector<g_node*> visited;
    // Entries where the walk stopped, held from the chain's side; the partner of each is the node
    // beyond the chain.
    std::vector<incidence_entry3*> ends;
    std::set<g_node*> marked;
};

// The chain walk from start (the coincidence walk, or the parallel walk):
// 1 when the chain is clean, its nodes and end entries gathered.
int walk_member_chain(g_node* start, g_node* node, member_chain3& c, int coincidence, incidence_entry3* came_from)
{
    // A node met again closes a loop in the graph. It counts as clean, which also ends the
    // recursion.
    if (c.marked.count(node))
        return 1;
    c.marked.insert(node);
    c.visited.push_back(node);
    if (coincidence && node->status() == 1)
        return 0;
    for (incidence_entry3* e : attached_entries3(node)) {
        if (e == came_from)
            continue;
        d_node* d = e->constraint;
        g_node* p = partner3(e);
        // Constraints held by the active set are passed over at the start, but on any other node
        // they spoil the chain.
        if (d->common_active_set()) {
            if (node != start)
                return 0;
            continue;
        }
        bool join_step = false;
        if (coincidence) {
            // A positional constraint that is not a same-kind join ends the coincidence walk here.
            // If its far node carries this node's label, both ends are already one place and the
            // chain is refused.
            if (d->is_positional() && !d->is_same_kind_pair()) {
                if (p->same_label(*node))
                    return 0;
                c.ends.push_back(e);
                continue;
            }
            join_step = d->is_same_kind_pair() != 0;
        } else {
            // The parallel walk treats angles in the same way, comparing rigid classes instead of
            // labels.
            if (d->is_angular() && d->kind() != ZEM3_PARALLEL) {
                if (p->same_rigid_class(*node))
                    return 0;
                c.ends.push_back(e);
                continue;
            }
            // Positional constraints do not matter to a parallel chain at the member itself, but
            // further along they would tie a node the chain has to carry.
            if (d->is_positional()) {
                if (node != start)
                    return 0;
                continue;
            }
            join_step = d->kind() == ZEM3_PARALLEL;
        }
        if (!join_step)
            continue;
        // Another active member is not walked through: in the same set it is a good end for the
        // chain, in a different set it makes the chain fail.
        if (p->is_active_member()) {
            if (p->owning_set() != start->owning_set())
                return 0;
            c.ends.push_back(e);
        } else {
            if (p->is_pinned(1))
                return 0;
            // The partner entry is passed on so that the next node does not step straight back
            // over the same constraint.
            if (!walk_member_chain(start, p, c, coincidence, e->partner))
                return 0;
        }
    }
    return 1;
}

bool has_grouped_internal(g_node* member)
{
    for (incidence_entry3* e : attached_entries3(member))
        if (e->constraint->is_grouped() && e->constraint->common_active_set())
            return true;
    return false;
}

// The member is tied only by constraints its set holds (between members of
// one set): at least one attached, none to the outside.
bool held_by_set_only(g_node* member)
{
    const std::vector<incidence_entry3*> attached = attached_entries3(member);
    for (incidence_entry3* e : attached)
        if (!e->constraint->common_active_set())
            return false;
    return !attached.empty();
}

// Depth-first search along parallels or same-kind joins for a member of the set. The node itself
// is tested first, so it can be its own answer; fixed_met records whether a fixed node was passed
// on the way.
g_node* search_partner(g_node* n, set_g_node3* set, int parallel, std::set<g_node*>& seen, bool& fixed_met)
{
    if (seen.count(n))
        return nullptr;
    seen.insert(n);
    if (n->is_active_member() && n->owning_set() == set)
        return n;
    if (n->is_fixed())
        fixed_met = true;
    for (incidence_entry3* e : attached_entries3(n)) {
        d_node* d = e->constraint;
        if (parallel ? d->kind() != ZEM3_PARALLEL : !d->is_same_kind_pair())
            continue;
        if (g_node* found = search_partner(partner3(e), set, parallel, seen, fixed_met))
            return found;
    }
    return nullptr;
}

}  // namespace

g_node* find_set_partner(g_node* node, set_g_node3* set, int parallel)
{
    std::set<g_node*> seen;
    bool fixed_met = false;
    if (g_node* found = search_partner(node, set, parallel, seen, fixed_met))
        return found;
    // Without a fixed node on the way the failed search is final. With one, a member may agree
    // through its label or rigid class though no chain of constraints reaches it.
    if (!fixed_met)
        return nullptr;
    for (g_node* m : active_set_members3(set)) {
        if (m->status() == 7)
            continue;
        if (parallel ? m->same_rigid_class(*node) : m->same_label(*node))
            return m;
    }
    return nullptr;
}

int member_constraint_holds(g_node* member, g_node* partner, d_node* d)
{
    const double ang = res_angular3();
    switch (d->kind()) {
    case ZEM3_PERPENDICULAR: {
        // Wrapped to half a turn either way, 270 degrees becomes -90, and the size alone is
        // compared, so both senses of a right angle hold.
        const double a = wrap_periodic(member->geometry.measure(ZEM3_ANGLE, partner->geometry), -kvo_pi, kvo_pi, ang);
        return std::fabs(std::fabs(a) - kvo_half_pi) <= ang ? 1 : 0;
    }
    case ZEM3_PARALLEL: {
        // The wrap has a period of half a turn, so 180 degrees becomes 0 and opposite directions
        // count as parallel.
        const double a =
            wrap_periodic(member->geometry.measure(ZEM3_ANGLE, partner->geometry), -kvo_half_pi, kvo_half_pi, ang);
        return std::fabs(a) <= ang ? 1 : 0;
    }
    case ZEM3_ANGLE:
        return 0;
    default: {
        // A join without a value (a coincidence, an intersection) holds at
        // distance 0; a valued constraint whose value cannot be read does not.
        double v = 0.0;
        if (!d->value(v) && !d->is_logical())
            return 0;
        return std::fabs(member->geometry.measure(ZEM3_DISTANCE, partner->geometry) - v) <= res_linear3() ? 1 : 0;
    }
    }
}

namespace {

// True when every end constraint is logical, reaches a member of the set and is already met by the
// present geometry. A chain without ends passes.
bool ends_lead_to_partners(g_node* member, set_g_node3* set, const std::vector<incidence_entry3*>& ends,
                           int parallel)
{
    for (incidence_entry3* e : ends) {
        d_node* d = e->constraint;
        if (!d->is_logical())
            return false;
        g_node* partner = find_set_partner(partner3(e), set, parallel);
        if (!partner || !member_constraint_holds(member, partner, d))
            return false;
        // A grouped perpendicular is further tied to the next constraint of its group; if the set
        // does not hold that one, the strategy test must accept the perpendicular.
        if (parallel && d->is_grouped() && d->kind() == ZEM3_PERPENDICULAR) {
            d_node* next = d->next_in_group();
            if (next && !next->common_active_set() && !strategy_test_logical(d))
                return false;
        }
    }
    return true;
}

}  // namespace

// The set is looked at before its pins, since a node may have none. Both the member and its set
// have to be pinned.
int member_held_in_place(g_node* member)
{
    set_g_node3* set = member->owning_set();
    return set && member->is_active_member() && member->is_pinned(1) && set->is_pinned(1) ? 1 : 0;
}

int proxy_of_held_member(g_node* node)
{
    if (!dynamic_cast<proxy_g_node3*>(node))
        return 0;
    g_node* element = node->stood_for();
    return element && member_held_in_place(element) ? 1 : 0;
}

int g_node::set_rule_case()
{
    if (!is_active_member())
        return 0;
    set_g_node3* set = owning_set();
    // While the set is free the member needs a chain to its partners; once the set is pinned, the
    // last part of this method only looks at who holds the member's constraints.
    if (!set->is_pinned(0)) {
        if (is_pinned(0))
            return 0;
        member_chain3 chain;
        if (!walk_member_chain(this, this, chain, 1, nullptr))
            return 0;
        if (!ends_lead_to_partners(this, set, chain.ends, 0))
            return 0;
        // A coincidence chain that reaches beyond the member wins over the parallel walk. Below
        // this point the member is alone in its coincidence chain.
        if (chain.visited.size() > 1)
            return 34;
        const bool grouped = has_grouped_internal(this);
        if (has_kind(directed_kinds3)) {
            member_chain3 parallels;
            // The walk uses a fresh chain, because the marks of the first would end it at once. A
            // member alone in its parallels also needs to be without grouped constraints held by
            // the set.
            if (walk_member_chain(this, this, parallels, 0, nullptr) && (parallels.visited.size() > 1 || !grouped) &&
                ends_lead_to_partners(this, set, parallels.ends, 1))
                return 35;
            return 0;
        }
        return chain.visited.size() > 1 || !grouped ? 34 : 0;
    }
    // A member pinned while its set is not cannot follow it. Otherwise one constraint from outside
    // the set is enough to refuse, as is a grouped one unless member and set are both pinned; a
    // member with no attached entries passes.
    if ((!is_pinned(1) || set->is_pinned(1)) && status() != 1) {
        for (incidence_entry3* e : attached_entries3(this))
            if (!e->constraint->common_active_set() || (e->constraint->is_grouped() && !member_held_in_place(this)))
                return 0;
        return 35;
    }
    return 0;
}

int g_node::classify_for_set(int forced)
{
    // The code is written even when no rule applies, so an old 34 or 35 does not linger and let
    // the solve go ahead.
    case_code = status() == 1 ? 0 : set_rule_case();
    if (case_code == 0)
        return -1;
    if (!forced)
        placement_key = 2.0;
    return 0;
}

namespace {

void schedule_member_partners(g_node* node, set_g_node3* set, node_list_holder3* list, int type)
{
    std::vector<incidence_entry3*> entries;
    // The entries are copied out first, so that the calls in the loop below cannot upset the
    // iteration over the incidence list.
    node->incidence().for_each([&](node_link* l) { entries.push_back(static_cast<incidence_entry3*>(l)); });
    for (incidence_entry3* e : entries) {
        e->constraint->queue_group_ends(list);
        g_node* far = partner3(e);
        if (e->state == entry_attached) {
            if (!(far->is_active_member() && far->owning_set() == set))
                collect_nodes_to_place(far, nullptr, list, 1);
        } else if (e->state == entry_suspended) {
            // Type 1 leaves out suspended partners already sharing the label, type 2 those sharing
            // the rigid class; with type 0 none counts as related and all are collected. Active
            // members are collected in any case.
            const bool related = (type == 1 && far->same_label(*node)) || (type == 2 && far->same_rigid_class(*node));
            if (far->is_active_member() || !related)
                collect_nodes_to_place(far, nullptr, list, 0);
        }
    }
}

// The list that holds the member's constraints (where the joins made for it
// go), or null when it has none.
node_list_holder3* member_constraint_list(g_node* member)
{
    node_link3* first = member->incidence().first3();
    if (!first)
        return nullptr;
    return static_cast<node_list_holder3*>(static_cast<incidence_entry3*>(first)->constraint->list3());
}

void join_member_partners(const std::vector<g_node*>& parallels, const std::vector<g_node*>& coincidences,
                          node_list_holder3* list)
{
    if (!list)
        return;
    // The joins form a star about the first node: A, B and C give A-B and A-C. A repeat of the
    // first node is skipped so that it is not joined to itself, and a single node makes no join.
    for (std::size_t i = 1; i < parallels.size(); ++i)
        if (parallels[i] != parallels[0])
            d_node_factory3::make(parallels[0], parallels[i], ZEM3_PARALLEL, list, 0, nullptr)->set_solved(1, 0);
    for (std::size_t i = 1; i < coincidences.size(); ++i)
        if (coincidences[i] != coincidences[0])
            d_node_factory3::make(coincidences[0], coincidences[i], ZEM3_CONCENTRIC, list, 0, nullptr)
                ->set_solved(1, 0);
}

}  // namespace

int place_member_chain(g_node* member, node_list_holder3* first, node_list_holder3* second, int option, int* counter,
                       node_list_holder3* constraints)
{
    set_g_node3* set = member->owning_set();
    // Code 34 repeats the coincidence walk and 35 the parallel walk. A walk that fails here
    // returns before anything is suspended, so there is nothing to undo.
    const int chain_flag = member->case_code == 34 ? 1 : 0;
    member_chain3 chain;
    if (!walk_member_chain(member, member, chain, chain_flag, nullptr))
        return 0;
    std::vector<g_node*> parallels, coincidences;
    std::vector<d_node*> suspended;
    for (incidence_entry3* e : chain.ends) {
        d_node* d = e->constraint;
        if (d->kind() == ZEM3_PARALLEL)
            parallels.push_back(partner3(e));
        else if (d->is_same_kind_pair())
            coincidences.push_back(partner3(e));
        // The ends are taken off before the chain nodes are solved, so they do not act as attached
        // constraints there. On success they stay suspended, while any failure attaches all of
        // them again.
        d->suspend_ends();
        suspended.push_back(d);
    }
    auto fail = [&]() {
        for (d_node* d : suspended)
            d->attach_ends();
        return 0;
    };
    for (g_node* n : chain.visited) {
        if (n == member)
            continue;
        if (n->is_active_member())
            return fail();
        // Each node counts into a word of its own, which is added to the caller's counter only
        // after its solve succeeded and only if a counter was given.
        int left = 0;
        if (!n->solve(first, second, option, &left))
            return fail();
        if (counter)
            *counter += left;
        schedule_member_partners(n, set, second, chain_flag ? 1 : 2);
    }
    const bool directed = member->has_kind(directed_kinds3);
    // The member is settled here unless it is directed and on a coincidence chain, or has a
    // grouped constraint held by its set; those cases go to the joins at the end.
    if ((!directed || chain_flag == 0) && !has_grouped_internal(member)) {
        for (incidence_entry3* e : attached_entries3(member)) {
            d_node* d = e->constraint;
            if (!d->common_active_set())
                continue;
            if (directed && d->kind() == ZEM3_PARALLEL)
                parallels.push_back(partner3(e));
            else if (d->is_same_kind_pair())
                coincidences.push_back(partner3(e));
        }
        // Constraints the set holds are handed on by the partners' joins
        // below; with no other the placement check has nothing to measure
        // (two parallels of one class would read as a conflict). The member
        // moves with its set: its freedoms are the set's, which the set's own
        // placement counts, so what its check leaves stays in a word of its
        // own.
        int left = 0;
        member->settle(first, second, 1, &left, 0, held_by_set_only(member) ? 1 : 0);
        join_member_partners(parallels, coincidences, constraints);
        // Type 0 matches neither labels nor classes, so partners across suspended constraints are
        // collected too, including those that already agree with the member.
        schedule_member_partners(member, set, second, 0);
        return 1;
    }
    // The placement of the member itself is not run on this path, so its
    // result never stops this step.
    parallels.push_back(member);
    coincidences.push_back(member);
    join_member_partners(parallels, coincidences, constraints);
    if (second)
        member->move_to_list(second, nullptr);
    return 1;
}

int set_g_node3::solve_member(g_node* member, node_list_holder3* first, node_list_holder3* second, int mode,
                              int* counter)
{
    if (member->case_code != 35 && member->case_code != 34)
        return 0;
    // The list is looked up as an argument, before the chain's ends are suspended, because it is
    // read from the member's first incidence entry. The new joins go there.
    if (!place_member_chain(member, first, second, mode, counter, member_constraint_list(member)))
        return 0;
    // The set follows its member into the second list only after the whole step has succeeded.
    if (second)
        move_to_list(second, nullptr);
    return 1;
}
