#pragma once
// The base of every graph node that carries a status (geometry, variable and
// the internal point node): its kind and kind bit, the internal status code
// with its previous value, the public status last made known, and its
// creation number.

#include "model/node_list3.h"

#include <cstdint>

class g_node;
class v_node;
class set_g_node3;
class merged_set3;

// Kind-bit masks (the bit of kind k is 1 << k).
constexpr std::int32_t directed_kinds3 = 0x1e;     // line, circle, plane, cylinder
constexpr std::int32_t axis_kinds3 = 0x12;         // line, cylinder
constexpr std::int32_t axis_line_kinds3 = 0x16;    // line, circle, cylinder
constexpr std::int32_t point_like_kinds3 = 0x21;   // point, sphere
constexpr std::int32_t radius_kinds3 = 0x34;       // circle, cylinder, sphere
constexpr std::int32_t geometry_kinds3 = 0x3f;     // kinds 0-5
constexpr int internal_node_kind3 = 8;

// The kind bit of a kind (0 outside 0-8).
std::int32_t kind_bit3(int kind);

// The counters of the system that owns a node list: nodes take their creation
// number from the first, and changes to the graph count in the second.
struct core_counters3 {
    std::int32_t creation_counter = 0;
    std::int32_t change_counter = 0;
    // The list that holds the system's geometry (null for a list of no system).
    node_list3* first_list = nullptr;
};

// A node list of a system (or of a set or composite node); counters is null
// for a list that belongs to no system.
class node_list_holder3 : public node_list3 {
public:
    explicit node_list_holder3(core_counters3* c = nullptr, void* o = nullptr) : counters(c), owner(o) {}
    core_counters3* counters;
    void* owner;
};

// destroy() (node_link3) runs the kind's remove_and_delete, which each kind
// overrides with its own destruction order.
class node_base3 : public node_link3 {
public:
    // Linked at the front of the holder's list; the creation number comes from
    // the holder's system (0 without one).
    explicit node_base3(node_list_holder3* holder);
    ~node_base3() override = default;

    virtual void reset_for_evaluation();
    virtual void reset_reported();
    virtual g_node* as_g_node() { return nullptr; }
    virtual v_node* as_v_node() { return nullptr; }
    virtual set_g_node3* as_set() { return nullptr; }
    virtual merged_set3* as_merged_set() { return nullptr; }
    virtual void set_status(std::int32_t code) { status_ = code; }
    virtual void swap_status();
    virtual void promote_settled();
    virtual void merge_reported(std::int32_t code);
    virtual void commit_status();
    virtual void classify_placement() {}
    virtual node_base3* represented_node() { return this; }
    virtual int is_engine_node() const { return 0; }
    virtual int is_fixed() const { return 0; }
    virtual int radius_fixed() const { return 0; }
    virtual void discard();
    virtual void request_update();
    // The evaluation's operations; each kind implements them.
    virtual int evaluate(int, int) { return 1; }
    virtual void spread_not_changed(int) {}
    virtual void mark_not_consistent() {}
    virtual void report() {}
    virtual int invert() { return 0; }
    virtual int order_against(node_base3*) { return 0; }
    // The placement loop's questions: the readiness class of the node (4 or 3
    // place now, 0 place now or queue, 1 queue, anything else cannot be placed
    // now) and its placement from already placed neighbours (non-zero on
    // success, the freedoms it took added to *freedoms).
    virtual int classify(int) { return -1; }
    virtual int solve(node_list_holder3*, node_list_holder3*, int, int*) { return 0; }

    int kind() const { return kind_; }
    std::int32_t kind_bit() const { return kind_bit_; }
    bool has_kind(std::int32_t mask) const { return (kind_bit_ & mask) != 0; }
    void set_kind(int kind);
    std::int32_t status() const { return status_; }
    std::int32_t previous_status() const { return previous_status_; }
    std::int32_t reported() const { return reported_; }
    std::int32_t previous_reported() const { return previous_reported_; }
    void set_reported(std::int32_t code) { reported_ = code; }
    void commit_reported() { previous_reported_ = reported_; }
    int placed = 0;
    // The key the placement queue orders by (set by the classification) and
    // the drag depth of a minimum-move drag (-1: none).
    double placement_key = 0.0;
    int drag_depth = -1;
    // Set on geometry whose position a fresh evaluation could not find from
    // the order it was placed in: the placement queue takes it after every
    // node it would otherwise rank below (see system_core3::solve).
    int place_late = 0;
    std::int32_t creation_number() const { return creation_number_; }
    std::int32_t analysis_words[4] = {0, 0, 0, 0};

    int is_settled() const { return status_ >= 5 && status_ <= 9 ? 1 : 0; }
    int is_placed() const { return status_ == 8 || status_ == 9 ? 1 : 0; }
    // The ZEM3_g_node_status the node reports for its code.
    std::int32_t public_status() const;
    static std::int32_t public_status_of(std::int32_t code);
    // Stores code when it is below the current one; answers whether it did.
    int lower_status(std::int32_t code);
    // The counters of the system that owns the node's list, or null.
    core_counters3* system_counter() const;

protected:
    int kind_ = internal_node_kind3;
    std::int32_t kind_bit_ = 0x100;
    std::int32_t status_ = 10;
    std::int32_t previous_status_ = 10;
    std::int32_t reported_ = 0;
    std::int32_t previous_reported_ = 0;
    std::int32_t creation_number_ = 0;
};

// Walks a node list in order and yields the nodes that `pick` answers for
// (as what it answers); null at the end.
template <class Node>
class picking_iterator3 {
public:
    using pick_function = Node* (*)(node_base3*);
    picking_iterator3(const node_list3& list, pick_function pick) : list_(&list), pick_(pick) {}
    Node* first() { return from(list_->first3()); }
    Node* next()
    {
        if (!at_)
            return nullptr;
        node_link3* n = at_->next3();
        return from(n == list_->first3() ? nullptr : n);
    }

private:
    Node* from(node_link3* n)
    {
        for (; n; n = n->next3() == list_->first3() ? nullptr : n->next3()) {
            at_ = n;
            if (Node* picked = pick_(static_cast<node_base3*>(n)))
                return picked;
        }
        at_ = nullptr;
        return nullptr;
    }
    const node_list3* list_;
    pick_function pick_;
    node_link3* at_ = nullptr;
};

// The priority rank of a public status when two are merged (lower wins).
int reported_rank3(std::int32_t code);
