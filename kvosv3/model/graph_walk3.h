#pragma once
// The depth-first walk over the constraint graph that every search is built
// on (parallel classes, coincidence clusters, shared planes, perpendicular
// partners): a marking run with a visitor, then a clearing run from the same
// start. The walk keeps its path on an explicit stack, so long chains cost no
// recursion; nodes are met in the order of a recursive walk.

#include "model/node_mark3.h"

class g_node;
class d_node;
class incidence_entry3;
class pointer_stack3;

class walk_visitor3 {
public:
    virtual ~walk_visitor3() = default;
    // Descend into n?
    virtual int visit(g_node* n) = 0;
    // Follow this entry to the far node?
    virtual int accepts(incidence_entry3* e) = 0;
    // Stop the whole walk?
    virtual int stopped() { return 0; }
};

class graph_walk3 {
public:
    // Steps over the attached entries (the first degree entries) only.
    explicit graph_walk3(const node_mark3& mark) : bit_(mark.bit()) {}
    // Steps over every entry of the incidence list.
    void init(const node_mark3& mark)
    {
        bit_ = mark.bit();
        every_entry_ = true;
    }
    // The marking run: answers 1 when no node was reached a second time.
    int run_with(g_node* start, walk_visitor3* visitor);
    // The clearing run: takes the marks of the marking run off again.
    void run(g_node* start);

private:
    int walk(g_node* start, walk_visitor3* visitor);

    std::uint32_t bit_;
    bool every_entry_ = false;
    int result_ = 1;
};

// The part shared by the collecting visitors: the reference node, three
// stacks (any may be absent), the last pinned node met and whether an active
// set member was met.
class walk_collector3 : public walk_visitor3 {
public:
    walk_collector3(g_node* reference, pointer_stack3* nodes, pointer_stack3* a, pointer_stack3* b, int pin)
        : reference_(reference), nodes_(nodes), a_(a), b_(b), pin_(pin)
    {
    }
    void reset();
    g_node* found() const { return found_; }
    int met_active_member() const { return active_member_; }

protected:
    void collect(g_node* n);
    g_node* reference_;
    pointer_stack3* nodes_;
    pointer_stack3* a_;
    pointer_stack3* b_;
    int pin_;
    g_node* found_ = nullptr;
    int active_member_ = 0;
};

// Walks a cluster over same-kind pairs (and parallel-like constraints when an
// out pointer is given), collecting its free constraints.
class collect_free_d_nodes3 : public walk_collector3 {
public:
    collect_free_d_nodes3(g_node* reference, pointer_stack3* nodes, pointer_stack3* a, pointer_stack3* b,
                          d_node** parallel_like, int pin)
        : walk_collector3(reference, nodes, a, b, pin), parallel_like_(parallel_like)
    {
    }
    int visit(g_node* n) override;
    int accepts(incidence_entry3* e) override;

private:
    bool excluded(const d_node* d, bool with_parallel_like) const;
    d_node** parallel_like_;
};

// Walks a parallel class, summing the freedoms its angular constraints remove.
class sum_freedoms3 : public walk_collector3 {
public:
    sum_freedoms3(g_node* reference, pointer_stack3* nodes, pointer_stack3* a, pointer_stack3* b,
                  int stop_on_positional, int stop_on_set, int pin)
        : walk_collector3(reference, nodes, a, b, pin), stop_on_positional_(stop_on_positional),
          stop_on_set_(stop_on_set)
    {
    }
    int visit(g_node* n) override;
    int accepts(incidence_entry3* e) override;
    int stopped() override;
    void reset_sum();

    int total = 0;
    int positional = 0;

private:
    int stop_on_positional_;
    int stop_on_set_;
};

// Collects the nodes of a parallel class.
class collect_parallel_class3 : public walk_visitor3 {
public:
    explicit collect_parallel_class3(pointer_stack3* nodes) : nodes_(nodes) {}
    int visit(g_node* n) override;
    int accepts(incidence_entry3* e) override;

private:
    pointer_stack3* nodes_;
};

// 1 when a and b are joined by a chain of attached parallel constraints, or
// both are fixed, or each reaches a fixed node that way.
int parallel_chain_search(g_node* a, g_node* b);
