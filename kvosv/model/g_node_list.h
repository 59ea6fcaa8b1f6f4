#pragma once
// List heads of g_nodes. A g_node finds its owner by asking its list's head
// is_system_list and is_member_list.

#include "containers/node_link.h"

#include <cstdint>
#include <utility>
#include <vector>

struct bounding_box;
class system_core;
class g_node;
namespace read_ahead {
enum class reach;
}

class g_node_list : public node_list {
public:
    explicit g_node_list(system_core* owner = nullptr) : owner_(owner) {}
    virtual ~g_node_list() = default;
    // Read from the kind the list was made as, without a call through the
    // table: every step from an entry to its node asks its list whether it
    // is a member list.
    int is_system_list() const { return kind_ == kind::system ? 1 : 0; }
    int is_member_list() const { return kind_ == kind::member ? 1 : 0; }
    system_core* owner_core() const { return owner_; }
    // Clears one label on every node (not in member lists): 2 concentric, 4 or 5
    // parallel, 8 identical, 12 equal radius.
    void clear_label(int code);

    // Calls f(node) in list order, descending right after each node into its
    // member list when it has one.
    template <class F>
    void for_each_recursive(F f) const;
    // The same visits in the order the nodes lie in memory (member lists
    // still in list order), so that a long walk reads the records one after
    // another; in list order while the list keeps changing between walks.
    // Only for steps that touch the node's own fields, whose end is the same
    // in any order; f must not link or unlink nodes.
    template <class F>
    void for_each_recursive_by_address(F f) const;
    // for_each and for_each_recursive (the same visits in the same order),
    // asking for the records of the nodes a few places on while one is
    // visited (model/read_ahead.h); from the order of the walk before while
    // the list stays as it was. f may unlink the node it is given, no other.
    template <class F>
    void for_each_read_ahead(read_ahead::reach r, F f) const;
    template <class F>
    void for_each_recursive_read_ahead(read_ahead::reach r, F f) const;

    // Reorders the list into descending sort_key order.
    void sort_by_key();

    // The walkers: one operation on every node, members included.
    void set_mark_recursive(std::uint32_t bit);
    void clear_mark_recursive(std::uint32_t bit);
    void clear_ordinals_recursive();
    g_node* reset_for_evaluation();
    void refresh_geometry();
    void count_statistics();
    void reset_reported_status();
    void prepare_members();
    void clear_class_labels();
    void clear_all_labels();
    void clear_identical_labels();
    void clear_touched();
    void reset_geometry_transforms();
    void update_transforms();
    void output_results();
    void report_status();
    void mark_well_defined();
    void swap_status();
    void save_status();
    void notify_hide();
    void notify_show();
    void hide_member_edges();
    void show_member_edges();
    void set_moved_index(int value);
    void restore_change_level(int flag);
    void add_to_bounding_box(bounding_box& box);
    // Not into member lists.
    void finish();

protected:
    enum class kind : unsigned char { system, member, work };
    explicit g_node_list(kind k) : kind_(k), owner_(nullptr) {}

private:
    // This list's nodes in address order; null when the list changed since
    // the walk before (the order is made again only for a list that stays).
    const std::vector<g_node*>* by_address() const;

    kind kind_ = kind::system;
    system_core* owner_;
    mutable std::vector<g_node*> by_address_;
    mutable std::uint64_t by_address_changes_ = ~std::uint64_t{0};
    mutable std::uint64_t last_walk_changes_ = ~std::uint64_t{0};
    // The list order of the last walk that left the list as it was.
    mutable std::vector<g_node*> listed_;
    mutable std::uint64_t listed_changes_ = ~std::uint64_t{0};
};

class member_list : public g_node_list {
public:
    explicit member_list(g_node* owner) : g_node_list(kind::member), owner_node_(owner) {}
    g_node* owner_node() const { return owner_node_; }

private:
    g_node* owner_node_;
};

// The walkers over a system's constraint lists (d_node, r_node, e_node).
namespace constraint_list {

void reset(node_list& list);
void restore_ends(node_list& list);
void prepare(node_list& list);
void swap_status(node_list& list);
void save_status(node_list& list);
void keep_status(node_list& list);
void restore_kept_status(node_list& list);
void restore_change_level(node_list& list, int flag);
void report_status(node_list& list);
void hide_all_ends(node_list& list);
// The equations of the unprotected d_nodes in status 1, 2 or 3.
int overdefining_count(const node_list& list);

}  // namespace constraint_list

// A temporary list held by a pass.
class work_list : public g_node_list {
public:
    work_list() : g_node_list(kind::work) {}
};

#include "model/g_node.h"
#include "model/read_ahead.h"

template <class F>
void g_node_list::for_each_recursive(F f) const
{
    for_each([&](node_link* n) {
        auto* g = static_cast<g_node*>(n);
        f(g);
        if (::member_list* members = g->member_list())
            members->for_each_recursive(f);
    });
}

template <class F>
void g_node_list::for_each_recursive_by_address(F f) const
{
    const std::vector<g_node*>* order = by_address();
    if (!order) {
        for_each_recursive(f);
        return;
    }
    for (g_node* g : *order) {
        f(g);
        if (::member_list* members = g->member_list())
            members->for_each_recursive(f);
    }
}

template <class F>
void g_node_list::for_each_read_ahead(read_ahead::reach r, F f) const
{
    if (listed_changes_ == changes()) {
        // Taken out of the list for the walk (f may unlink its node, and a
        // walk of this list inside f makes an order of its own), and put back
        // when the list stayed as it was.
        const std::uint64_t stamp = listed_changes_;
        std::vector<g_node*> order = std::move(listed_);
        listed_.clear();
        listed_changes_ = ~std::uint64_t{0};
        for (std::size_t i = 0; i < order.size(); ++i) {
            read_ahead::before_step(order, i, r);
            f(order[i]);
        }
        if (changes() == stamp && listed_changes_ == ~std::uint64_t{0}) {
            listed_ = std::move(order);
            listed_changes_ = stamp;
        }
        return;
    }
    // Made aside and kept when the list stayed as it was: a walk of this list
    // inside f makes (and keeps) an order of its own meanwhile.
    const std::uint64_t before = changes();
    std::vector<g_node*> order = std::move(listed_);
    order.clear();
    listed_changes_ = ~std::uint64_t{0};
    for_each([&](node_link* n) {
        auto* g = static_cast<g_node*>(n);
        order.push_back(g);
        f(g);
    });
    if (changes() == before) {
        listed_ = std::move(order);
        listed_changes_ = before;
    }
}

template <class F>
void g_node_list::for_each_recursive_read_ahead(read_ahead::reach r, F f) const
{
    for_each_read_ahead(r, [&](g_node* g) {
        f(g);
        if (::member_list* members = g->member_list())
            members->for_each_recursive(f);
    });
}
