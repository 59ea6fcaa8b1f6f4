#pragma once
// Incidence entries: the small links in a g_node's lists that point back to
// the constraints attached to it. A list holds its active entries first and
// its hidden ones after them; a hidden entry no longer counts toward the
// node's degree but stays in place so that it can be shown again.

#include "containers/node_link.h"
#include "model/record_pool.h"

#include <cstddef>

class constraint_node;
class g_node;
class incidence_entry;

class incidence_list : public node_list {
public:
    // From the graph's record storage (model/record_pool.h).
    static void* operator new(std::size_t size) { return graph_records::allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { graph_records::release(p, size); }
    explicit incidence_list(g_node* owner_ = nullptr) : owner(owner_) {}
    // Deletes the entries still in the list.
    ~incidence_list();

    incidence_entry* first_entry() const;
    g_node* owner;
    int active_count = 0;
};

class incidence_entry : public node_link {
public:
    // From the graph's record storage (model/record_pool.h).
    static void* operator new(std::size_t size) { return graph_records::allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { graph_records::release(p, size); }
    // Links the entry at the front of list, active.
    incidence_entry(incidence_list* list, constraint_node* constraint_);
    // When active, the list's active count goes down; then unlinked and deleted.
    void remove_and_delete() override;

    void hide();
    // Null when not hidden.
    incidence_entry* unhide();
    void move_to_list(incidence_list* target);
    incidence_list* owner_list() const { return static_cast<incidence_list*>(list()); }
    // The owner of the entry's list, through its top node.
    g_node* node() const;
    incidence_entry* next_entry() const { return static_cast<incidence_entry*>(next()); }
    // The far node; for a member's entry on a symmetry member edge, the
    // member's mirror partner.
    g_node* other_node() const;
    // From the partner along nodes whose one active entry leads on over a
    // hidden partner, to the entry where the chain ends.
    incidence_entry* chain_end();
    // Into g's incidence list, then the constraint recomputes its configuration.
    void move_to(g_node* g);
    // Into g's second incidence list (made when missing).
    void move_to_second_list(g_node* g);
    // At a circle: the constraint's circle test for it; else 1.
    int circle_end_test();
    // 0 unless g is a circle kind; 1 when this entry's node acts as a point.
    int touches_circle(g_node* g);

    int hidden = 0;
    constraint_node* constraint;
    // The entry at the other end of a two-ended constraint.
    incidence_entry* partner = nullptr;
};

// A node's own incidence list, kept inside the node, so that the step from an
// entry to its node reads the list's owner beside the node's list links. It
// answers as an owning pointer would: null before start() and after reset().
class node_incidence {
public:
    node_incidence() = default;
    node_incidence(const node_incidence&) = delete;
    node_incidence& operator=(const node_incidence&) = delete;

    // The list, empty, owned by owner.
    void start(g_node* owner) { list_.owner = owner; }
    // Deletes the entries; the list is gone.
    void reset()
    {
        while (incidence_entry* e = list_.first_entry())
            e->remove_and_delete();
        list_.owner = nullptr;
    }
    incidence_list* get() const { return list_.owner ? &list_ : nullptr; }
    incidence_list* operator->() const { return get(); }
    incidence_list& operator*() const { return *get(); }
    explicit operator bool() const { return list_.owner != nullptr; }

private:
    mutable incidence_list list_;
};

// Each end of a d_node, in the end g_node's incidence list.
class d_node_entry : public incidence_entry {
public:
    using incidence_entry::incidence_entry;
};

// The end of an r_node, in the g_node's second incidence list.
class r_node_entry : public incidence_entry {
public:
    using incidence_entry::incidence_entry;
};

class radius_member_entry : public incidence_entry {
public:
    using incidence_entry::incidence_entry;
};

class distance_member_entry : public incidence_entry {
public:
    using incidence_entry::incidence_entry;
};

// Calls f(entry) on every entry of list (active first), f may remove the entry.
template <class F>
void for_each_entry(const incidence_list* list, F f)
{
    if (list)
        list->for_each([&](node_link* n) { f(static_cast<incidence_entry*>(n)); });
}

// Calls f(entry) on the active entries of list.
template <class F>
void for_each_active_entry(const incidence_list* list, F f)
{
    if (!list)
        return;
    int left = list->active_count;
    incidence_entry* e = list->first_entry();
    while (e && left-- > 0) {
        incidence_entry* next = e->next_entry();
        f(e);
        e = next;
    }
}
