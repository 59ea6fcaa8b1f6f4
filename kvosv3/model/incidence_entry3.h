#pragma once
// The two ends of a constraint: one entry in the incidence list of each
// geometry node it joins. An entry's state takes the constraint in and out of
// play: 0 attached, 1 suspended, 2 detached, 3 set aside (kept in the node's
// second list). A node's list holds its attached entries first (exactly its
// degree of them), then the suspended section, then the detached ones.

#include "model/node_list3.h"

#include <cstdint>

class d_node;
class g_node;
class set_g_node3;

// A node's incidence list (or second list) with the node that owns it.
class incidence_holder3 : public node_list3 {
public:
    explicit incidence_holder3(g_node* o) : owner(o) {}
    g_node* owner;
};

enum incidence_state3 : std::int32_t {
    entry_attached = 0,
    entry_suspended = 1,
    entry_detached = 2,
    entry_set_aside = 3
};

class incidence_entry3 : public node_link3 {
public:
    // Linked first in g's incidence list, attached; g's degree grows.
    incidence_entry3(d_node* d, g_node* g);

    void remove_and_delete() override;

    void suspend();
    void attach();
    void detach();
    void set_aside();
    void restore();
    void move_to(g_node* n);

    // The node whose list holds the entry now.
    g_node* current() const { return static_cast<incidence_holder3*>(list3())->owner; }
    // The current node's set, or the node itself.
    g_node* g_node_of() const;
    set_g_node3* owning_set() const;
    incidence_entry3* next_entry() const { return static_cast<incidence_entry3*>(next3()); }

    std::int32_t state = entry_attached;
    incidence_entry3* partner = nullptr;
    d_node* constraint;
    g_node* own_g_node;
};

// The attached entries of a list, in order.
class incidence_entry3_iterator {
public:
    explicit incidence_entry3_iterator(const node_list3& list) : list_(&list)
    {
        auto* f = static_cast<incidence_entry3*>(list.first3());
        current_ = f && f->state == entry_attached ? f : nullptr;
    }
    incidence_entry3* current() const { return current_; }
    void next()
    {
        if (!current_)
            return;
        current_ = current_->next_entry();
        if (current_ == list_->first3() || current_->state != entry_attached)
            current_ = nullptr;
    }

private:
    const node_list3* list_;
    incidence_entry3* current_;
};
