#pragma once
// The base of every constraint of the graph: d_node (two-ended), r_node (on one
// geometry) and e_node (an equation between variables). It holds the internal
// and reported statuses, the dimension-end object standing for the
// application's record, the first incidence entry and the variable binding.

#include "containers/node_link.h"
#include "model/graph_walk.h"
#include "model/record_pool.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class dimension_end;
class incidence_entry;
class numeric_subsystem;
class traversal_filter;
class g_node;
class g_node_list;
class d_node;
class r_node;
class e_node;
class v_node;

// A constraint's end object, with its number of help locations (fixed when
// the object is made) kept beside the pointer: the end steps of the walks over
// every constraint (fetching, keeping, exchanging and sending help places) do
// nothing for an end without help locations, and then leave it unread.
class constraint_end {
public:
    constraint_end() = default;
    ~constraint_end();
    constraint_end(const constraint_end&) = delete;
    constraint_end& operator=(const constraint_end&) = delete;
    constraint_end& operator=(dimension_end* e);
    // How many constraint ends with help locations live in this process (of
    // any system): with none, the walks that update, exchange or send help
    // places change nothing.
    static long live_with_help_places();
    operator dimension_end*() const { return end_; }
    dimension_end* get() const { return end_; }
    dimension_end* operator->() const { return end_; }
    dimension_end& operator*() const { return *end_; }
    // The end's help_location_count(); 0 without an end.
    int help_places() const { return help_places_; }

private:
    dimension_end* end_ = nullptr;
    int help_places_ = 0;
};

class constraint_node : public node_link {
public:
    // From the graph's record storage (model/record_pool.h).
    static void* operator new(std::size_t size) { return graph_records::allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { graph_records::release(p, size); }
    // Status 12, linked at the front of list (none when null).
    explicit constraint_node(node_list* list, int d_type_ = 0);
    ~constraint_node() override;

    // Destroys a bound variable and the end object, then unlinks and deletes the node.
    virtual void erase();
    virtual dimension_end* end() { return end_object; }
    virtual void lower_status(int code);
    virtual int merge_reported_status(int code);
    // Whether merge_reported_status reads statuses beyond this constraint's
    // own (the constraints it stands for, its group or symmetry node): only
    // such a merge can change when it is run again after theirs.
    virtual int merges_other_statuses() const { return 0; }
    virtual void reset();
    virtual void restore_ends() {}
    virtual void mark_dependent() {}
    virtual int unbind_variable(incidence_entry* entry);
    virtual void set_status_and_hide(int) {}
    virtual void construct() {}
    virtual void retire() {}
    // Only kinds counted by d_node::live_notice_kinds revive: with none
    // living, a revive walk changes nothing (the incremental pass skips it).
    virtual void revive() {}
    virtual void requeue_value_holder(g_node_list*) {}
    virtual d_node* as_d_node() { return nullptr; }
    virtual r_node* as_r_node() { return nullptr; }
    virtual e_node* as_e_node() { return nullptr; }
    virtual double residual(void*) { return 0.0; }
    virtual void requeue_ends(g_node_list*) {}
    // The walk over the constraint's ends (g_node::traverse's walk, entered
    // here); a kind of constraint answers begin_walk_ends with the step that
    // walks its ends, or null for none.
    void traverse_ends(traversal_filter* filter, std::uint32_t bits);
    virtual std::unique_ptr<walk_step> begin_walk_ends(traversal_filter*, std::uint32_t) { return nullptr; }
    virtual int measure(double*) { return 0; }
    virtual int measure_through_root(double* out) { return measure(out); }
    virtual int accepts_variable(v_node*) { return 0; }
    virtual void set_status_and_retire(int) {}
    virtual void hide_outside(numeric_subsystem*) {}
    virtual void requeue_if_unbound(g_node_list*) {}
    virtual void requeue_inside(numeric_subsystem*, g_node_list*) {}
    virtual void* numeric_record() { return numeric_link; }
    virtual int value_determined() { return 0; }
    virtual int check_satisfied(int, int) { return 0; }
    virtual int is_scale_invariant() { return 0; }
    virtual void note_change(int) {}
    virtual int matches_pending_on_one(dimension_end*, g_node*) { return 0; }
    virtual int matches_pending_on_two(dimension_end*, g_node*, g_node*) { return 0; }

    int set_status(int code)
    {
        status = code;
        return code;
    }
    void swap_status();
    // Keeps the statuses and the end's help places as the values to go back to.
    void save_status();
    // Before reporting: statuses 3, 5 and 6 become 7, the reported status
    // unknown, and the end reads its help places again.
    void prepare();
    // Tells the application of a changed reported status.
    void report_status();
    int is_angular_d_node();
    int external_status() const;
    // The v_node owning the variable binding entry, or null.
    v_node* variable() const;
    int is_d_node() { return as_d_node() != nullptr; }
    int is_r_node() { return as_r_node() != nullptr; }
    int is_e_node() { return as_e_node() != nullptr; }
    void restore_change_level(int keep);
    // An unmarking walk over the constrained nodes.
    void clear_mark_region(std::uint32_t bits) { traverse_ends(nullptr, bits); }
    void end_traversal(traversal_filter* filter);

    // The fields the walks over constraints read most come first, in the
    // first cache line of the record beside the list links: the statuses,
    // the first entry, and a d_node's flag bits and equation count (read by
    // the rigid-link walks and the freedom counts beside its type; other
    // kinds leave them as they are).
    int status = 12;
    int d_type;
    incidence_entry* first_entry = nullptr;
    int flags = 0;
    int equation_count = 1;
    incidence_entry* variable_link = nullptr;
    int previous_status = 12;
    int saved_status = 0;
    int change_level = 2;
    int solver_flag = 0;
    // Set by the reset of a constraint kind that stands for a driven
    // dimension; such a constraint takes no first step and leaves the local
    // freedom count undecided.
    int hold_word = 0;
    int reported_status = 0;
    int previous_reported_status = 0;
    constraint_end end_object;
    void* numeric_link = nullptr;

protected:
    // The change notice of a dimension: the level kept, the end reports the
    // move to D_UNKNOWN, and a bound variable hears of it too.
    void note_change_of_value(int level);
};

// D_OVER_DEFINED beats D_NON_ALGEBRAIC, D_NOT_CONSISTENT, D_NOT_CHANGED,
// D_SOLVED and D_UNKNOWN in that order; on a tie the second wins.
int winning_d_status(int held, int code);

// The d status reported for internal status s (also a node's status where a
// constraint reports through one).
int external_status_of(int s);
