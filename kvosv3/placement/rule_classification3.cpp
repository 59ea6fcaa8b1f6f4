// The classification of a rigid set by the placement rules: its active members
// tied outside the set are sorted into rule elements (positional, angular and
// the duplicates of both), and the set is given the letter of the rule that
// can place it (or # when there is nothing to do, 0 when no rule applies).
// Two passes: the second counts parallel axes of one class as separate
// elements and looks at no duplicates for rule N.

#include "placement/rule_elements3.h"

#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/pointer_stack3.h"
#include "model/set_g_node3.h"
#include "model/traversal_filters3.h"
#include "placement/element_reduction3.h"
#include "placement/rigid_fits3.h"
#include "placement/strategy_chooser3.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

int rule_first_pass3 = 0;

namespace {

bool point_like(const g_node* g) { return g->has_kind(point_like_kinds3); }
bool axis_kind(const g_node* g) { return g->has_kind(axis_kinds3); }
bool line_like(const g_node* g) { return g->has_kind(axis_line_kinds3); }
bool plane(const g_node* g) { return g->kind() == ZEM3_PLANE; }

g_node* top_of(pointer_stack3* s)
{
    void* p = nullptr;
    return s && s->get(&p, 0) ? static_cast<g_node*>(p) : nullptr;
}

int triple_code(g_node* first, g_node* second, g_node* third)
{
    return triple_fit_code(first->geometry, second->geometry, third->geometry);
}

std::vector<incidence_entry3*> outside_ties(g_node* member);
int placed_later(g_node* member, std::unordered_map<const set_g_node3*, bool>* reach);

// The rule flags of one pass.
struct rule_pass3 {
    set_g_node3* set;
    rule_elements3& e;
    int all_pinned = 1;
    int triple = 1;
    int m_rule = 1;
    int n_rule = 1;
    int partner = 1;
    // Three or more members are tied positionally, two of them with
    // directions that are not parallel: the set's orientation is theirs.
    bool direction_held = false;

    int positional_size() const { return e.positional->count(); }
    int angular_size() const { return e.angular->count(); }

    int gather();
    void add_angular(g_node* m, bool& duplicate);
    void add_positional(g_node* m, bool& duplicate);
    int rules_still_possible();
    int choose_rule();
    int element_count_rule();
    int positional_count_rule();
    int axis_reference_rule(int& multiple);
    int count_untied(const g_node* reference) const;
    int axis_line_rule();
    int axis_line_rule_with(const g_node* reference) const;
    std::vector<g_node*> axis_line_candidates() const;
};

int rule_pass3::gather()
{
    e.fit_code = 0;
    if (set->status() == 1)
        return 0;
    e.reference = nullptr;
    bool considered = false;
    std::vector<g_node*> members;
    set->members.for_each([&](node_link* l) { members.push_back(static_cast<set_membership3*>(l)->member); });
    // A member tied only to parts still to be placed that are tied to nothing
    // known themselves is left to those parts' rules (they are placed from
    // this set): it is no rule element while another member is tied to what
    // is known or placed, nor once a rule has placed the set (it follows the
    // set). A set tied to nothing else takes it.
    // (Asked once a member: the answer walks the parts still to be placed.)
    std::unordered_set<const g_node*> later;
    std::unordered_map<const set_g_node3*, bool> reach;
    for (g_node* m : members)
        if (m->status() != 7 && m->is_active_member() && placed_later(m, &reach))
            later.insert(m);
    bool ruled = false, tied_elsewhere = false;
    for (g_node* m : members) {
        if (m->stood_for())
            ruled = true;
        if (m->status() != 7 && m->is_active_member() && member_tie_kind(m, nullptr) != 0 && !later.count(m))
            tied_elsewhere = true;
    }
    const bool defer = ruled || tied_elsewhere;
    std::vector<g_node*> positional;
    for (g_node* m : members)
        if (m->status() != 7 && m->is_active_member() && member_tie_kind(m, nullptr) >= 2 &&
            !(defer && later.count(m)))
            positional.push_back(m);
    for (std::size_t i = 0; i < positional.size() && positional.size() >= 3; ++i)
        for (std::size_t j = i + 1; j < positional.size(); ++j)
            if (positional[i]->has_kind(directed_kinds3) && positional[j]->has_kind(directed_kinds3) &&
                !positional[i]->geometry.directions_parallel(positional[j]->geometry))
                direction_held = true;
    for (g_node* m : members) {
        if (m->status() == 7 || !m->is_active_member())
            continue;
        if (defer && later.count(m))
            continue;
        // A member whose ties lead only to parts still to be placed and that
        // repeats a member tied to a part already placed waits too: taken as
        // an element beside that one, the set would be placed from a part
        // that is not placed yet, and a chain of parts closed onto the world
        // would never close.
        if (repeats_a_member_on_a_placed_part(m))
            continue;
        // Once a rule has placed the set, a node the set derived among its
        // members and tied to nothing follows the set: it leaves nothing to do.
        if (ruled && m->list3() == &set->own_nodes) {
            d_node* own_group = nullptr;
            if (member_tie_kind(m, &own_group) == 0 && !own_group)
                continue;
        }
        considered = true;
        if (m->kind() == ZEM3_CIRCLE)
            return 0;
        d_node* grouped = nullptr;
        const int tie = member_tie_kind(m, &grouped);
        if (grouped)
            e.grouped = grouped;
        if (!(tie == 3 && m->is_pinned(1)))
            all_pinned = 0;
        if (tie == 0 && !e.grouped)
            continue;
        bool duplicate = false;
        if (tie == 1)
            add_angular(m, duplicate);
        else if (tie >= 2)
            add_positional(m, duplicate);
        if (duplicate)
            continue;
        if (!all_pinned && !rules_still_possible())
            return 0;
    }
    if (!considered)
        return rule_nothing3;
    return choose_rule();
}

void rule_pass3::add_angular(g_node* m, bool& duplicate)
{
    for (pointer_stack3* s : {e.positional, e.angular})
        for (g_node* x : nodes_from_top(s))
            if (m->same_rigid_class(*x)) {
                if (e.redundant_angular)
                    e.redundant_angular->push(m);
                duplicate = true;
                return;
            }
    // A node the set derived among its members, tied outside only by the
    // engine's own angular joins, repeats what three positional elements
    // already give: their directions fix its direction.
    if (direction_held && m->list3() == &set->own_nodes) {
        bool implied = true;
        for (incidence_entry3* t : outside_ties(m))
            if (!t->constraint->is_internal())
                implied = false;
        if (implied) {
            if (e.redundant_angular)
                e.redundant_angular->push(m);
            duplicate = true;
            return;
        }
    }
    e.angular->push(m);
}

void rule_pass3::add_positional(g_node* m, bool& duplicate)
{
    for (g_node* x : nodes_from_top(e.positional))
        if (elements_duplicate(m, x)) {
            if (e.redundant_positional)
                e.redundant_positional->push(m);
            duplicate = true;
            return;
        }
    e.positional->push(m);
    std::vector<g_node*> above;
    void* p = nullptr;
    while (e.angular->get(&p, 0)) {
        auto* a = static_cast<g_node*>(p);
        e.angular->pop(nullptr);
        if (a->same_rigid_class(*m)) {
            if (e.redundant_angular)
                e.redundant_angular->push(a);
            break;
        }
        above.push_back(a);
    }
    for (auto it = above.rbegin(); it != above.rend(); ++it)
        e.angular->push(*it);
}

int rule_pass3::rules_still_possible()
{
    if (e.grouped)
        return 0;
    if (positional_size() < 4)
        return 1;
    if (triple) {
        if (pick_three_elements(e.positional, e.angular, nullptr, nullptr) != -1)
            return 1;
        triple = 0;
    }
    g_node* top = top_of(e.positional);
    if (m_rule) {
        if (e.reference && tied_to_reference(top, e.reference))
            return 1;
        int multiple = 0;
        if (axis_reference_rule(multiple) != 2) {
            if (!multiple)
                e.reference = nullptr;
            return 1;
        }
        m_rule = 0;
        e.reference = nullptr;
    }
    if (n_rule) {
        if ((e.reference && tied_to_reference(top, e.reference)) || axis_line_rule() != 2)
            return 1;
        n_rule = 0;
        e.reference = nullptr;
    }
    if (!partner)
        return 0;
    if (!elements_share_partner(0, e.positional, e.angular, 0)) {
        partner = 0;
        return 0;
    }
    return 1;
}

int rule_pass3::choose_rule()
{
    if (e.positional_count)
        *e.positional_count = 0;
    if (e.angular_count)
        *e.angular_count = 0;
    if (e.grouped && e.grouped->is_grouped() && static_cast<grouped_d_node3*>(e.grouped)->group_owner)
        return 0;
    int letter = element_count_rule();
    if (letter && !set->reaches_fixed_node(0, nullptr))
        return letter;
    letter = positional_count_rule();
    if (letter && !set->reaches_fixed_node(1, nullptr))
        return letter;
    int multiple = 0;
    if (m_rule && axis_reference_rule(multiple) == 0 && !set->reaches_fixed_node(1, e.reference))
        return rule_axis_reference3;
    if (n_rule && axis_line_rule() == 0 && !set->reaches_fixed_node(1, e.reference))
        return rule_axis_line3;
    return 0;
}

int rule_pass3::element_count_rule()
{
    int a = positional_size(), b = angular_size();
    int c = a + b;
    if (c > 2 && (all_pinned || elements_share_partner(1, e.positional, e.angular, 0))) {
        reduce_elements(&a, e.positional, &b, e.angular);
        c = a + b;
    }
    if (triple && c == 3) {
        pointer_stack3 three;
        for (int i = b - 1; i >= 0; --i) {
            void* p = nullptr;
            e.angular->get(&p, i);
            three.push(p);
        }
        for (int i = a - 1; i >= 0; --i) {
            void* p = nullptr;
            e.positional->get(&p, i);
            three.push(p);
        }
        const std::vector<g_node*> t = nodes_from_top(&three);
        e.fit_code = triple_code(t[0], t[1], t[2]);
        if (e.fit_code == -1)
            return 0;
    } else if (triple && c > 3) {
        e.fit_code = pick_three_elements(e.positional, e.angular, &a, &b);
        if (e.fit_code == -1)
            return 0;
        c = a + b;
    }
    if (e.positional_count)
        *e.positional_count = a;
    if (e.angular_count)
        *e.angular_count = b;
    switch (c) {
    case 1:
        return rule_single3;
    case 2:
        return rule_pair3;
    case 3:
        return rule_triple3;
    default:
        return 0;
    }
}

int rule_pass3::positional_count_rule()
{
    const std::vector<g_node*> p = nodes_from_top(e.positional);
    switch (p.size()) {
    case 1:
        return rule_single_position3;
    case 2:
        return p[0]->is_pinned(1) && p[1]->is_pinned(1) ? 0 : rule_pair_position3;
    case 3:
        if (!plane(p[0]) || !plane(p[1]) || !plane(p[2]))
            return 0;
        e.fit_code = triple_code(p[2], p[1], p[0]);
        return e.fit_code == -1 ? 0 : rule_triple_position3;
    default:
        return 0;
    }
}

int rule_pass3::count_untied(const g_node* reference) const
{
    int untied = 0;
    for (g_node* x : nodes_from_top(e.positional))
        if (x != reference && !tied_to_reference(x, reference))
            ++untied;
    return untied == 0 ? 1 : untied == 1 ? 0 : 2;
}

int rule_pass3::axis_reference_rule(int& multiple)
{
    if (e.reference) {
        multiple = 1;
        return count_untied(e.reference);
    }
    multiple = 0;
    auto take = [&](g_node* x) {
        e.reference = x;
        multiple = 1;
        return count_untied(x);
    };
    g_node *r = nullptr, *q = nullptr;
    int count = 0, alternatives = 0, points = 0;
    for (g_node* x : nodes_from_top(e.positional)) {
        if (line_like(x)) {
            if (!r) {
                r = x;
                count = 1;
            } else if (!x->same_rigid_class(*r)) {
                q = x;
                ++alternatives;
            } else {
                ++count;
            }
        } else if (point_like(x) && ++points > 1) {
            return 2;
        }
        if (count > 1)
            return alternatives > 1 ? 2 : take(r);
        if (alternatives > 1)
            return take(q);
        if (q) {
            const int ur = count_untied(r), uq = count_untied(q);
            if (ur == 2 && uq == 2)
                return 2;
            if (uq == 2)
                return take(r);
            if (ur == 2)
                return take(q);
            e.reference = r;
            multiple = 0;
            return 0;
        }
        if (r && points > 0)
            return take(r);
    }
    if (!r)
        return 1;
    int paired = 0;
    for (g_node* x : nodes_from_top(e.positional))
        if (plane(x) && x->classes_paired(*r))
            ++paired;
    e.reference = r;
    multiple = paired > 1 ? 1 : 0;
    return count_untied(r);
}

std::vector<g_node*> rule_pass3::axis_line_candidates() const
{
    std::vector<g_node*> all = nodes_from_top(e.positional);
    for (g_node* x : nodes_from_top(e.angular))
        all.push_back(x);
    if (rule_first_pass3)
        for (g_node* x : nodes_from_top(e.redundant_positional))
            all.push_back(x);
    return all;
}

int rule_pass3::axis_line_rule_with(const g_node* reference) const
{
    const g_node* untied = nullptr;
    bool on_axis = false;
    for (g_node* x : axis_line_candidates()) {
        if (x == reference)
            continue;
        if (!tied_to_axis(x, reference)) {
            if (x->is_fixed())
                return 2;
            if (!untied)
                untied = x;
            else if (!x->same_label(*untied))
                return 2;
        } else if (point_like(x)) {
            on_axis = true;
        }
    }
    return untied && on_axis ? 0 : 1;
}

int rule_pass3::axis_line_rule()
{
    if (angular_size() > 2)
        return 2;
    if (e.reference)
        return axis_line_rule_with(e.reference);
    for (g_node* x : axis_line_candidates()) {
        if (!axis_kind(x))
            continue;
        const int answer = axis_line_rule_with(x);
        if (answer != 2) {
            e.reference = x;
            return answer;
        }
    }
    return 2;
}

void empty_stack(pointer_stack3* s)
{
    if (s)
        while (s->pop(nullptr)) {
        }
}

// Every duplicate axis of a positional line or cylinder meets the carrier the
// first one shares with it.
int redundant_axes_supported(rule_elements3& e, int mode1)
{
    for (g_node* x : nodes_from_top(e.positional)) {
        if (!axis_kind(x))
            continue;
        g_node* carrier = nullptr;
        for (g_node* y : nodes_from_top(e.redundant_positional)) {
            if (!axis_kind(y) || !y->same_rigid_class(*x))
                continue;
            if (!carrier) {
                carrier = find_common_carrier(x, y, e.positional);
                if (!carrier && !mode1)
                    carrier = find_common_carrier(x, y, e.angular);
                if (!carrier)
                    return 0;
                continue;
            }
            const bool meets = axis_kind(carrier) ? y->geometry.lines_meet(carrier->geometry) != 0
                                                  : y->geometry.coincides_with(1, carrier->geometry, 1) != 0;
            if (!meets)
                return 0;
        }
    }
    return 1;
}

}  // namespace

int is_mode1_case(int letter)
{
    return letter == rule_single_position3 || letter == rule_pair_position3 || letter == rule_triple_position3 ||
                   letter == rule_axis_reference3
               ? 1
               : 0;
}

int member_tie_kind(g_node* member, d_node** grouped)
{
    set_g_node3* set = member->owning_set();
    if (member->is_pinned(0) && set && !set->is_fixed())
        return 3;
    int kind = 0;
    node_link3* first = member->incidence().first3();
    for (node_link3* l = first; l; l = l->next3() == first ? nullptr : l->next3()) {
        auto* entry = static_cast<incidence_entry3*>(l);
        if (entry->state == entry_detached)
            break;
        d_node* d = entry->constraint;
        if (d->is_grouped() && d->group_owner_test()) {
            if (d->common_active_set()) {
                if (grouped)
                    *grouped = d;
                continue;
            }
            d_node* next = d->next_in_group();
            if (next && next->common_active_set())
                continue;
        }
        if (d->common_active_set())
            continue;
        if (d->is_positional())
            return 2;
        if (d->is_angular())
            kind = 1;
    }
    return kind;
}

namespace {

// The member's attached ties to geometry outside its set, in list order.
std::vector<incidence_entry3*> outside_ties(g_node* member)
{
    std::vector<incidence_entry3*> out;
    node_link3* first = member->incidence().first3();
    for (node_link3* l = first; l; l = l->next3() == first ? nullptr : l->next3()) {
        auto* entry = static_cast<incidence_entry3*>(l);
        if (entry->state == entry_detached)
            break;
        if (entry->state == entry_attached && !entry->constraint->common_active_set() && d_node::far_end(entry))
            out.push_back(entry);
    }
    return out;
}

// The set of the tie's far end when that is another part neither fixed nor
// placed (nor the far end itself placed or pinned), else null.
set_g_node3* unplaced_part_across(incidence_entry3* entry, const set_g_node3* own)
{
    const g_node* partner = d_node::far_end(entry);
    set_g_node3* other = partner->owning_set();
    if (!other || other == own || other->is_fixed() || other->is_settled() || partner->is_settled() ||
        partner->is_pinned(0))
        return nullptr;
    return other;
}

// Some attached tie of the member outside its set leads to geometry that is
// not part of a part still to be placed.
bool member_tied_to_known_geometry(g_node* member)
{
    set_g_node3* own = member->owning_set();
    for (incidence_entry3* e : outside_ties(member))
        if (!unplaced_part_across(e, own))
            return true;
    return false;
}

// Some attached tie of the member outside its set leads to another set that
// is placed (or to a placed member of one), the world's excepted.
bool tied_to_placed_part(g_node* member)
{
    set_g_node3* own = member->owning_set();
    for (incidence_entry3* e : outside_ties(member)) {
        const g_node* partner = d_node::far_end(e);
        set_g_node3* other = partner->owning_set();
        if (other && other != own && !other->is_fixed() && (other->is_settled() || partner->is_settled()))
            return true;
    }
    return false;
}

// The set is tied to known geometry, itself or through parts still to be
// placed (`own` left out): a chain of such parts reaches the known geometry
// at its far end. The walk looks at the nearest parts only (it is asked for
// every member of every set classified): a chain closed onto known geometry
// through more parts reads as not reaching it.
constexpr std::size_t parts_walked_to_known_geometry = 8;

bool reaches_known_geometry_without(set_g_node3* set, const set_g_node3* own)
{
    // (A walk of a few parts: a vector is searched faster than a hash set.)
    std::vector<set_g_node3*> seen{set};
    auto met = [&](const set_g_node3* x) {
        return x == own || std::find(seen.begin(), seen.end(), x) != seen.end();
    };
    for (std::size_t i = 0; i < seen.size() && i < parts_walked_to_known_geometry; ++i) {
        set_g_node3* s = seen[i];
        bool known = false;
        s->members.for_each([&](node_link* l) {
            g_node* m = static_cast<set_membership3*>(l)->member;
            node_link3* first = m->incidence().first3();
            for (node_link3* k = first; k && !known; k = k->next3() == first ? nullptr : k->next3()) {
                auto* e = static_cast<incidence_entry3*>(k);
                if (e->constraint->common_active_set() || !d_node::far_end(e))
                    continue;
                // Any tie of any member (placed, taken by a rule or not)
                // to geometry that is not part of a part still to be
                // placed is a tie to known geometry.
                set_g_node3* next = unplaced_part_across(e, s);
                if (!next)
                    known = true;
                else if (!met(next))
                    seen.push_back(next);
            }
        });
        if (known)
            return true;
    }
    return false;
}

// tied_only_to_parts_placed_later with the answers for the parts across kept
// for one classification (the graph does not change meanwhile).
int placed_later(g_node* member, std::unordered_map<const set_g_node3*, bool>* reach)
{
    set_g_node3* own = member->owning_set();
    const std::vector<incidence_entry3*> ties = outside_ties(member);
    for (incidence_entry3* e : ties) {
        set_g_node3* other = unplaced_part_across(e, own);
        if (!other)
            return 0;
        bool reaches = false;
        if (!reach) {
            reaches = reaches_known_geometry_without(other, own);
        } else if (auto it = reach->find(other); it != reach->end()) {
            reaches = it->second;
        } else {
            reaches = reaches_known_geometry_without(other, own);
            reach->emplace(other, reaches);
        }
        if (reaches)
            return 0;
    }
    return ties.empty() ? 0 : 1;
}

}  // namespace

int members_repeat(const g_node* a, const g_node* b)
{
    return a->same_label(*b) || (plane(a) && plane(b) && a->same_rigid_class(*b)) ? 1 : 0;
}

int repeats_a_member_on_a_placed_part(g_node* member)
{
    set_g_node3* own = member->owning_set();
    if (!own || member_tie_kind(member, nullptr) == 0 || member_tied_to_known_geometry(member))
        return 0;
    if (outside_ties(member).empty())
        return 0;
    int found = 0;
    own->members.for_each([&](node_link* l) {
        g_node* x = static_cast<set_membership3*>(l)->member;
        if (!found && x != member && x->status() != 7 && x->is_active_member() && members_repeat(x, member) &&
            tied_to_placed_part(x))
            found = 1;
    });
    return found;
}

int tied_only_to_parts_placed_later(g_node* member)
{
    return placed_later(member, nullptr);
}

int elements_duplicate(const g_node* member, const g_node* element)
{
    if (member->same_label(*element))
        return 1;
    if (!member->same_rigid_class(*element))
        return 0;
    return (plane(member) && plane(element)) || (rule_first_pass3 && axis_kind(member) && axis_kind(element)) ? 1 : 0;
}

int tied_to_reference(const g_node* element, const g_node* reference)
{
    if (!element || !reference)
        return 0;
    if (axis_kind(element) && element->same_rigid_class(*reference))
        return 1;
    return plane(element) && element->classes_paired(*reference) ? 1 : 0;
}

int tied_to_axis(const g_node* element, const g_node* reference)
{
    if (axis_kind(element))
        return element->same_label(*reference);
    if (plane(element))
        return element->same_rigid_class(*reference);
    if (point_like(element))
        return element->geometry.coincides_with(1, reference->geometry, 1) ? 1 : 0;
    return 0;
}

std::vector<incidence_entry3*> attached_entries3(g_node* n)
{
    std::vector<incidence_entry3*> out;
    int left = n->degree;
    for (incidence_entry3_iterator it(n->incidence()); it.current() && left > 0; it.next(), --left)
        out.push_back(it.current());
    return out;
}

g_node* find_common_carrier(g_node* line1, g_node* line2, pointer_stack3* stack)
{
    const std::vector<g_node*> nodes = nodes_from_top(stack);
    for (g_node* x : nodes)
        if (plane(x) && line1->geometry.coincides_with(1, x->geometry, 1) &&
            line2->geometry.coincides_with(1, x->geometry, 1))
            return x;
    g_node* last = nullptr;
    for (g_node* x : nodes)
        if (axis_kind(x) && x != line1 && x != line2 && line1->geometry.lines_meet(x->geometry) &&
            line2->geometry.lines_meet(x->geometry))
            last = x;
    return last;
}

int set_g_node3::rule_case(rule_elements3& e)
{
    rule_first_pass3 = 1;
    int answer = rule_pass3{this, e}.gather();
    if (answer == rule_nothing3 || answer == 0)
        return answer;
    if (answer != rule_axis_line3 && redundant_axes_supported(e, is_mode1_case(answer)))
        return answer;
    for (pointer_stack3* s : {e.positional, e.angular, e.redundant_positional, e.redundant_angular})
        empty_stack(s);
    rule_first_pass3 = 0;
    e.grouped = nullptr;
    return rule_pass3{this, e}.gather();
}

int set_g_node3::classify(int force)
{
    pointer_stack3 positional, angular, redundant;
    rule_elements3 e;
    e.positional = &positional;
    e.angular = &angular;
    e.redundant_positional = &redundant;
    case_code = rule_case(e);
    if (case_code == 0)
        return -1;
    if (case_code == rule_nothing3)
        return 0;
    placement_key = force ? 0.0 : 2.0 + 1.0 / case_code;
    return 1;
}

int set_g_node3::reaches_fixed_node(int angular_stop, g_node* other)
{
    if (!is_pinned(0))
        return 0;
    accept_kind_filter3 filter(this, angular_stop, other);
    std::vector<g_node*> started;
    std::vector<g_node*> members;
    this->members.for_each([&](node_link* l) { members.push_back(static_cast<set_membership3*>(l)->member); });
    for (g_node* m : members) {
        if (filter.found)
            break;
        if (!m->is_active_member() || m->status() == 7)
            continue;
        started.push_back(m);
        m->visit(&filter, nullptr, 0);
    }
    for (g_node* m : started)
        m->visit(nullptr, nullptr, filter.bit());
    filter.mark.release();
    return filter.found ? 1 : 0;
}
