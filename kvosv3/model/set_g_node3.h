#pragma once
// A rigid set: a geometry node of kind 6 whose members move together under
// its transform. Each member points at its set through a membership record in
// the set's member holder, active records before inactive ones.

#include "model/g_node.h"

class set_g_node3;

// The set's member records, with the count of active ones and the set.
class set_member_holder3 : public node_list3 {
public:
    explicit set_member_holder3(set_g_node3* o) : owner(o) {}
    int active_count = 0;
    set_g_node3* owner;
};

class set_membership3 : public node_link3 {
public:
    // Linked first into the set's holder, active and counted; the member's
    // membership word points back at the record.
    set_membership3(set_g_node3* set, g_node* member);
    // The member's word is cleared and the count lowered when active.
    void remove_and_delete() override;

    void activate();
    void deactivate();
    // To another set's holder: active records to the front, inactive ones to
    // the end, the counts of both holders adjusted.
    void move_to(set_g_node3* set);
    set_g_node3* current_set() const { return static_cast<set_member_holder3*>(list3())->owner; }

    int active = 1;
    g_node* member;
    set_g_node3* home = nullptr;
    int suspended = 0;
};

class set_g_node3 : public g_node {
public:
    set_g_node3(void* geometry, node_list_holder3* holder, int internal);
    // Every member leaves the set first.
    void remove_and_delete() override;
    set_g_node3* as_set() override { return this; }

    // 1 when a record was made, 0 when the member already is in this set. A
    // member of another set leaves it first.
    int join_set(g_node* member);
    int remove_member(g_node* member);
    int has_member(const g_node* member) const;
    // Places an active member by the set's rules; answers as g_node::evaluate.
    int place_member(g_node* member, int seed, int option);

    set_member_holder3 members{this};
};
