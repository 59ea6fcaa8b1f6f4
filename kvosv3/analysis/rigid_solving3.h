#pragma once
// The resolve loop's view of one geometry node: the walks that gather its
// neighbourhood (positional over identity joins, angular over parallels), the
// choice of the node that starts a placement, the constraint tally that the
// case tests count with, the held-back and duplicate choices, and the
// independence tests of a node's constraints.
//
// Constraint lists hold incidence entries: the entry on the node where the
// constraint was gathered (its own end); the partner is the far entry.

#include "model/graph_walk3.h"
#include "model/incidence_entry3.h"

#include <cstdint>
#include <vector>

class d_node;
class g_node;
class incidence_entry3;
class node_list_holder3;
class pointer_stack3;
class set_g_node3;

using entry_list3 = std::vector<incidence_entry3*>;

// The two engine options; both are on and nothing changes them.
constexpr int numeric_fallback_option3 = 1;
constexpr int cluster_merging_option3 = 1;

// Node predicates the analysis asks.
int node_determined3(const g_node* g);
// No freedom of its own, or its owning set has none.
int node_without_freedom3(const g_node* g);
// Determined and, for a dragged node or a set member, resting on a set that is
// neither missing, a member itself, nor dragged (else !flag).
int node_known3(const g_node* g, int flag);
int node_counted_member3(const g_node* g);
// The members behind a set's active membership records, in holder order.
std::vector<g_node*> active_set_members3(const set_g_node3* s);
// Both directed and of one non-zero direction class (the sign is the sense).
int share_direction_class3(const g_node* a, const g_node* b);
// Coincident between two nodes of one kind, or concentric between axis
// compatible ones.
int identical_join3(const d_node* d);
// A parallel between two nodes of one rigid class.
int parallel_in_class3(const d_node* d);

// The node where a gathered entry lies, and the far node.
inline g_node* own_end3(const incidence_entry3* e) { return e->current(); }
inline g_node* partner3(const incidence_entry3* e) { return e->partner->current(); }

// The walk from a start node over identity joins (and, with a holder, over
// parallel-like joins, the last of which it stores there).
class positional_visitor3 : public walk_visitor3 {
public:
    positional_visitor3(g_node* start, entry_list3* attached, entry_list3* second, d_node** linking)
        : start_(start), attached_(attached), second_(second), linking_(linking)
    {
    }
    int visit(g_node* n) override;
    int accepts(incidence_entry3* e) override;
    // With walk: the marking walk, the linking step, the clearing walk; 1.
    // Without: the start node's own constraints alone; 2.
    int run(int walk);
    // The walk run once; 0 when either constraint list is missing.
    int result();
    void reset();

    g_node* start() const { return start_; }
    g_node* known = nullptr;
    int active_member = 0;
    int aborted = 0;
    int computed = 0;
    std::vector<g_node*> visited;

private:
    void gather(g_node* n, bool filter);
    g_node* start_;
    entry_list3* attached_;
    entry_list3* second_;
    d_node** linking_;
};

// The walk from a start node over attached parallels: the angular constraints
// met, the freedoms they remove, whether a positional constraint outside the
// start's label group blocks it. The first option stops at a block, the second
// at a known node.
class angular_visitor3 : public walk_visitor3 {
public:
    angular_visitor3(g_node* start, int first_option, int second_option)
        : start_(start), first_option_(first_option), second_option_(second_option)
    {
    }
    int visit(g_node* n) override;
    int accepts(incidence_entry3* e) override;
    int stopped() override;
    // With walk: the walk, 0. Without: the start node alone, 2.
    int run(int walk);
    int result();
    // No two grouped angular constraints reach one direction class, the result
    // is 1 and the removed freedoms are below (equal to) n, lowered by 2 when a
    // known node or an active set member was met.
    int below(int n);
    int equals(int n);
    void reset();

    entry_list3 attached;
    entry_list3 second;
    std::vector<g_node*> visited;
    g_node* known = nullptr;
    int active_member = 0;
    int blocked = 0;
    int removed = 0;
    int computed = 0;
    int was_stopped = 0;

private:
    void take(g_node* n, int whole_walk);
    int grouped_meet_one_class() const;
    int compare(int n, bool equal);
    g_node* start_;
    int first_option_;
    int second_option_;
};

// The counts of one list of constraints at a node.
struct constraint_tally3 {
    int mixed_labels = 0;
    int point_like_joins = 0;
    int positional_freedoms = 0;
    int angular_freedoms = 0;
    int parallels = 0;
    int point_partners = 0;
    int axis_partners = 0;
    int plane_or_cylinder_partners = 0;
    int plane_partners = 0;
    int in_set_plane_distances = 0;
    g_node* first_axis = nullptr;
    g_node* second_axis = nullptr;
};
void tally_constraints(g_node* node, const entry_list3& list, constraint_tally3& t);

// The node a placement starts from among the visited nodes (positional: the
// scores leave angular constraints out).
g_node* choose_node_to_place(const std::vector<g_node*>& nodes, int positional);
// The score of a candidate: its attached constraints up to the first settled
// one, 10 for one inside a set, 1 for any other.
int placement_score(g_node* n, int positional);

// The held-back constraints of a list for a node (true in the answer).
std::vector<bool> held_back_constraints(g_node* node, const entry_list3& list);
// Keeps one of each family of duplicates in used (the better end first) and
// moves the rest into held; angular ones are left alone with the flag.
void drop_duplicates(g_node* node, entry_list3& used, entry_list3& held, int keep_angular);

// The independence of a node's constraints: every pair, then the triple or
// quadruple test for lists of three or four.
int constraints_independent(g_node* node, const entry_list3& list, int flag);
int direction_pairs_independent(const entry_list3& list);

// The stack forms the other parts call.
int constraints_independent(g_node* node, pointer_stack3* stack, int flag);
int direction_pairs_independent(pointer_stack3* stack);
int drop_duplicate_constraints(g_node* node, pointer_stack3* used, pointer_stack3* held, int keep_angular);

entry_list3 entries_of(const pointer_stack3& s);
void fill_stack(pointer_stack3& s, const entry_list3& list);
