#pragma once
// The engine's one graph walk (g_node::traverse, constraint_node::traverse_ends)
// run on a stack of its own. Each node's walk body, and each constraint's
// walk over its ends, is a step that runs on to its next descent and hands
// it back; the walk enters the node it names and carries on with that node's
// step, returning to the one before when it is done. A walk along a chain of
// any length so keeps the caller's stack flat, and asks its filter the same
// questions in the same depth-first order as a recursive walk would.

#include "containers/node_link.h"

#include <cstdint>
#include <memory>

class g_node;
class constraint_node;
class incidence_entry;
class incidence_list;
class traversal_filter;

// Where a walk body goes next: a node, come from an entry or from none; or a
// constraint's ends.
struct walk_descent {
    g_node* node = nullptr;
    incidence_entry* come_from = nullptr;
    constraint_node* ends = nullptr;
};

class walk_step {
public:
    virtual ~walk_step() = default;
    // Runs the body on to its next descent: 1 with it in `next`, 0 when done.
    virtual int next(walk_descent& next) = 0;
};

// Runs the walk whose first body is `first` (null: nothing to walk).
void run_walk(std::unique_ptr<walk_step> first, traversal_filter* filter, std::uint32_t bits);

// node_list::for_each one node at a time: the node after the one taken, and
// whether it was the last, are read when it is taken, before anything is done
// with it.
class list_cursor {
public:
    void start(const node_list* list)
    {
        at_ = list ? list->first() : nullptr;
        stop_ = at_ ? at_->prev() : nullptr;
    }
    node_link* take()
    {
        node_link* n = at_;
        if (n)
            at_ = n == stop_ ? nullptr : n->next();
        return n;
    }

private:
    node_link* at_ = nullptr;
    node_link* stop_ = nullptr;
};

// for_each_active_entry one entry at a time: the count of active entries is
// read at the start, the next entry when one is taken.
class active_entry_cursor {
public:
    void start(const incidence_list* list);
    incidence_entry* take();

private:
    incidence_entry* at_ = nullptr;
    int left_ = 0;
};
