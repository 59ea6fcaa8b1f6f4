#pragma once
// Rigid sets and the copies the constructive solver makes of nodes and sets.

#include "model/g_node.h"
#include "model/g_node_list.h"

#include <vector>

// A rigid set (kind 5) whose members sit in its own member list. Its
// constraints hang on its members; the set is placed whole (one transform
// for every member) or, where that is not possible now, waits for the
// other solvers.
class set_g_node : public g_node {
public:
    set_g_node(void* record, g_node_list* list);
    // For set_copy_node, which initialises the g_node part itself.
    set_g_node();
    // Members still in the list go with the set.
    ~set_g_node() override;

    void destroy() override;
    void release_solver_data() override;
    int is_fixed_geometry() override { return has_fixed_member; }
    int placement_freedoms(int& count) override;
    int propagate_status(int code) override;
    void classify_definition(int mode) override;
    int apply_drag(int option, const transform2& t) override;
    void assign_distance_level(int level, g_node* reference, int flag) override;
    // The member configuration: 0 not handled now, 4 placed whole, 8-13 the
    // decompositions (one group, one group with internal angles, two
    // groups, two groups with internal angles, a line group, two rings).
    int analyse_freedoms(g_node** out, int flags) override;
    int form_composites(g_node_list* solved, g_node_list* geometry, node_list* internal_d_nodes,
                        int* next_number) override;
    void notify_constraints(g_node_list* list) override;
    int resolve_node(g_node** out, int flag) override;
    void close_constraints(int status) override;
    int solve_cluster(int mark, int not_minimum_move, int flag) override;
    void mark_under_defined() override;
    void prepare_members() override;
    // The set's walk: its members (entered from no entry), its members
    // array, the node it copies; never its own incidence lists.
    std::unique_ptr<walk_step> begin_walk(traversal_filter* filter, incidence_entry* come_from,
                                          std::uint32_t bits) override;
    ::member_list* member_list() override { return &members; }
    void move_geometry(const transform2& t) override;
    void reset_geometry_transform() override;
    int perturb(double step, double scale, int mode) override;
    void apply_freedom_step(const double* step, int mode) override;
    void restore_members() override;
    void pass_status_to_members() override;
    void rebuild_member_patterns() override;
    void anchor_fixed_member(g_node_list* nodes, node_list* constraints) override;
    int note_change(int level) override;

    ::member_list members{this};
    int has_fixed_member = 0;
    // Decompositions made since the solver data was last released.
    int decompositions = 0;

protected:
    // The members in list order (the list may change while they are used).
    std::vector<g_node*> member_nodes();
    // The first member with an unprotected active constraint, and that
    // constraint's entry at the member.
    g_node* first_constrained_member(incidence_entry** entry);
    // The set decompositions, codes 8-13 (1 made).
    int decompose(int code, g_node_list* solved, g_node_list* geometry, node_list* internal_d_nodes);
    // A free set held at one group whose constraints all end on members of
    // other free sets that nothing holds either: no set of them can wait for
    // another to be placed, so this one is placed where it stands (1).
    int places_whole_among_free_sets(int code, g_node_list* solved);
    // A ring between set members: whether the merged node it belongs to
    // counts angular constraints as internal, whether it belongs to one, and
    // undoing that merged node (the set then goes to list).
    static int ring_counts_as_internal(d_node* ring);
    static int ring_in_merged_node(d_node* ring);
    void undo_ring(d_node* ring, g_node_list* list);
};

// What a copy adds to the node it is: the node it copies and a touched flag.
template <class Base>
class copy_part : public Base {
public:
    g_node* source_node() override { return source; }
    void set_touched() override { touched = 1; }
    void clear_touched() override { touched = 0; }
    int is_touched() override { return touched; }
    int geometry_is_fixed() override { return 1; }
    g_node* representative() override { return source ? source->representative() : this; }
    void set_source(g_node* node) override { source = node; }
    void combine_reported_status(int code) override;

    g_node* source = nullptr;
    int touched = 0;

protected:
    // Whether this copy and node copy one source (following both chains of
    // sources to their roots).
    int same_root(g_node* node);
    // A frozen copy of a free node passes the freezing to node.
    void pass_frozen(g_node* node);
};

extern template class copy_part<g_node>;
extern template class copy_part<set_g_node>;

// The rigid group around g (both passes of the rigid-set collection under
// one fresh mark, released again), g first.
std::vector<g_node*> rigid_group(g_node* g);

// A fixed stand-in of another node.
class copy_node : public copy_part<g_node> {
public:
    // Made at the front of list over the source's geometry, with the
    // source's labels, level, resolve weight and drag state (a state 4
    // becoming 3).
    copy_node(g_node* source_, g_node_list* list);

    // Hands this copy over to another copy of the same source: the rigid
    // groups around both are matched by representative, the constraints of
    // each matched node of this side move to its partner (rigid ones and
    // internal parallels between identical nodes go), and the matched nodes
    // of this side are destroyed.
    void merge_into(g_node* node) override;
};

// A copy of a set, with its own member list of copies of the set's
// constrained members.
class set_copy_node : public copy_part<set_g_node> {
public:
    set_copy_node(g_node* source_, g_node_list* list);

    void destroy() override;
    void release_solver_data() override { destroy(); }
    void restore_members() override {}
    void merge_into(g_node* node) override;
};
