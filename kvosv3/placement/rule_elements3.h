#pragma once
// The rule elements of a rigid set: the active members tied to geometry
// outside the set, on stacks (index 0 the top), with what the classification
// found out about them. The classification (placement/rule_classification3.cpp)
// fills them, the case solvers place the set from them.

#include <vector>

class d_node;
class g_node;
class incidence_entry3;
class node_list_holder3;
class pointer_stack3;
class set_g_node3;

// The case letters of the set rules (their character codes).
constexpr int rule_nothing3 = '#';
constexpr int rule_single3 = 'F', rule_pair3 = 'G', rule_triple3 = 'H';
constexpr int rule_single_position3 = 'I', rule_pair_position3 = 'J', rule_triple_position3 = 'K';
constexpr int rule_axis_reference3 = 'M', rule_axis_line3 = 'N';

struct rule_elements3 {
    pointer_stack3* positional = nullptr;
    pointer_stack3* angular = nullptr;
    // Members that duplicate an element already taken; either may be absent.
    pointer_stack3* redundant_positional = nullptr;
    pointer_stack3* redundant_angular = nullptr;
    // The counts of a counting rule (both absent, or both present).
    int* positional_count = nullptr;
    int* angular_count = nullptr;
    // The reference element of rules M and N.
    g_node* reference = nullptr;
    // A grouped constraint a composite holds inside the set.
    d_node* grouped = nullptr;
    // The case code of the three elements of H, K or a reduction (-1 they fix
    // nothing).
    int fit_code = 0;
};

// 1 during the first of the two classification passes, 0 during the second.
extern int rule_first_pass3;

// 1 for the letters whose directional elements keep their directions (I, J,
// K, M).
int is_mode1_case(int letter);
// How the member is tied outside its set: 0 not, 1 by angular constraints
// only, 2 positionally, 3 pinned in a set that is not fixed; *grouped the
// held grouped constraint met inside a set.
int member_tie_kind(g_node* member, d_node** grouped);
// 1 when the member has attached ties outside its set and every one leads to
// another set that is neither fixed nor placed and reaches no geometry
// outside such sets, by a tie of its own or through further such sets (this
// member's set left out; the nearest eight sets walked): that set is to be
// placed from this one.
int tied_only_to_parts_placed_later(g_node* member);
// 1 when the member's attached ties outside its set all lead to other sets
// still to be placed, and another active member of its set that repeats it
// (the same connection label, or a plane of the same rigid class) is tied to a
// set already placed: the set is placed from that one, and the sets across
// this member's ties are placed from the set afterwards.
int repeats_a_member_on_a_placed_part(g_node* member);
// 1 when the two members stand for the same freedoms of their set: the same
// connection label, or planes of the same rigid class.
int members_repeat(const g_node* a, const g_node* b);
int elements_duplicate(const g_node* member, const g_node* element);
int tied_to_reference(const g_node* element, const g_node* reference);
int tied_to_axis(const g_node* element, const g_node* reference);
// The first plane of the stack that both lines lie in, else the last line or
// cylinder that meets both; null when none.
g_node* find_common_carrier(g_node* line1, g_node* line2, pointer_stack3* stack);
// The case solver of the letter for the set's elements: proxies, joints and
// the composite, the composite into first and the elements handed on into
// second; 1 when placed, 0 when the solver took everything back (or the
// letter has no solver). *freedoms: what the composite leaves.
int solve_set_by_letter(int letter, set_g_node3* set, rule_elements3& e, node_list_holder3* first,
                        node_list_holder3* second, node_list_holder3* constraints, int* freedoms);
// The node's attached incidence entries, in list order.
std::vector<incidence_entry3*> attached_entries3(g_node* n);
