#pragma once
// The placement rules of a set's active member (the case itself is
// g_node::set_rule_case, its solve set_g_node3::solve_member).

class d_node;
class g_node;
class node_list_holder3;
class set_g_node3;

// A member of the set reached from node through parallels (flag 1) or
// same-kind pairs; failing that, past a fixed node, the first active member of
// node's rigid class (or connection label).
g_node* find_set_partner(g_node* node, set_g_node3* set, int parallel);
// The constraint's value holds between the member and the partner.
int member_constraint_holds(g_node* member, g_node* partner, d_node* d);
// Joins the member to its set through its chain (case 34) or its parallels
// (35): 1 placed, 0 not (with the constraints it suspended attached again).
int place_member_chain(g_node* member, node_list_holder3* first, node_list_holder3* second, int option, int* counter,
                       node_list_holder3* constraints);
// A member that keeps its place in an evaluation: held, as its set is (world
// geometry). Such a member is placed as it stands, whatever joins its set's
// rule made between it and the set's other members (in a drag too: a held
// member is never dragged).
int member_held_in_place(g_node* member);
// A proxy a held set's rule made for such a member: it stands where its
// member stands and is placed as it stands, like a passive member.
int proxy_of_held_member(g_node* node);
