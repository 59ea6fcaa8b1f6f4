#pragma once
// The node of one geometry (application or internal): its geometry record,
// its freedoms and fixing, the incidence lists through which it meets its
// constraints, its radius node, set membership, class links and proxies, and
// the operations through which the evaluation places, checks and reports it.

#include "model/geometry_cache3.h"
#include "model/incidence_entry3.h"
#include "model/node_base3.h"

#include <cstdint>
#include <unordered_map>

class d_node;
class r_node3;
class set_membership3;
class traversal_filter3;
class pointer_stack3;
class rigid_transform3;
class placement_set;
class node_mark3;
class rigid_class3;

class g_node : public node_base3 {
public:
    // Linked at the front of the holder's list with the geometry record of the
    // pointer; kind, bit and freedoms from the record.
    g_node(void* geometry, node_list_holder3* holder, int internal);
    ~g_node() override;

    // Destroys, in order: the replacement, the set membership, the set-aside
    // constraints (restored first), every constraint on the node, the links,
    // the proxy array, the radius nodes, an internal geometry of its own; then
    // unlinks and deletes the node.
    void remove_and_delete() override;

    void reset_for_evaluation() override;
    void reset_reported() override;
    g_node* as_g_node() override { return this; }
    void swap_status() override;
    void promote_settled() override;
    void commit_status() override;
    int is_fixed() const override;
    int radius_fixed() const override;
    void discard() override;
    void request_update() override;
    int order_against(node_base3* other) override;

    void classify_placement() override;
    int evaluate(int seed, int option) override;
    void spread_not_changed(int argument) override;
    void mark_not_consistent() override { lower_status(5); }
    void report() override { report_status_and_motion(); }
    int invert() override { return invert_set_transform(); }
    virtual void output_results();

    // The per-node placement (model/g_node_placement.cpp): 1 done or nothing
    // to do, -1 could not place, -2 inconsistent with its constraints.
    int place_node(int seed, int option);
    void choose_direction_sense();
    void seed_from_neighbours(const placement_set& set);
    int place_numerically(pointer_stack3& entries, int option);
    int solve_with(node_list_holder3* list, double* value);
    void report_status_and_motion();
    int invert_set_transform();
    void settle_second_list();

    // The resolve loop (analysis/rigid_classify3.cpp, analysis/placement_step3.cpp):
    // classify answers 3 for a passive member, 1 when a case applies (the
    // measure stored unless forced), else -1 (an active member: its set's
    // answer); solve answers 1 when the node was placed.
    int classify(int forced) override;
    int solve(node_list_holder3* solved, node_list_holder3* queue, int mode, int* counter) override;
    void flip_drag_sign() { drag_sign = -drag_sign; }
    // Status 7, the constraints settled and their partners' entries detached;
    // 0 when the check fails (a result below 0 other than -3).
    int settle(node_list_holder3* solved, node_list_holder3* queue, int mode, int* counter, int split,
               int skip_check);
    // The freedoms the node keeps under its attached constraints, or -1; the
    // check's branch code (the check result) in *out and in branch_code.
    int placement_check(int* out);
    // Queues the partners that may now be placed (variant 1 skips the node's
    // label group, 2 its direction class).
    void queue_neighbours(node_list_holder3* queue, int variant);
    // Moves onto the proxy every attached entry whose constraint is angular
    // and not internal to a set; answers how many.
    int take_angular_ties(g_node* proxy);
    // Marks the held-back constraints of the stack; answers how many.
    int choose_held_back(node_mark3& mark, pointer_stack3& stack);
    int radius_consistent(g_node* reference, node_mark3& mark, int* out, int undo);
    void propagate_radius(double start, g_node* from, node_mark3& mark, int undo);
    // Geometry fixed by determined neighbours (analysis/derived_neighbours3.cpp):
    // the node moved onto it when its constraints there hold (1), or the
    // constraints it makes redundant suspended, with direction joins in owner.
    int place_from_determined_neighbours();
    int settle_redundant_constraints(node_list_holder3* owner);
    // For each set two or more of whose members fix a geometry for the node
    // through its joins: a new internal member carrying it, joined to the node
    // (a parallel, then a concentric); 1 when one was made.
    int derive_set_members(node_list_holder3* owner);
    // Joins inferred through this node (model/path_search3.cpp): between the
    // far ends of the entry and of the stack's entries from position k on
    // (the entries leaving the node's cluster when none is given).
    void infer_joins(incidence_entry3* e0, node_list_holder3* owner, node_list_holder3* queue, pointer_stack3* S,
                     int k);
    void infer_all_joins(node_list_holder3* owner, node_list_holder3* queue, pointer_stack3* S);
    // The set rules for an active member (placement/): the case and its
    // classification.
    int classify_for_set(int forced);
    int set_rule_case();

    std::int32_t case_code = 1;

    virtual void perturb(double t, int with_radius, int translate_only);
    virtual int counts_as_fixed() const { return is_fixed(); }
    virtual g_node* owner_lookup() { return nullptr; }
    virtual g_node* stood_for() { return nullptr; }
    virtual void* stored_word() { return nullptr; }
    virtual void store_word(void*) {}
    virtual void perturb_for_retry(double t);
    virtual void toggle_fixed();
    virtual int skip_evaluation() const { return 0; }
    virtual void set_stood_for(g_node*) {}
    // The traversal over entries, proxies, stood-for node, replacement, owning
    // set and grouped partners; a filter marks, no filter clears `bit`.
    virtual int visit(traversal_filter3* filter, incidence_entry3* arrived, std::uint32_t bit);
    virtual void set_flag() {}
    virtual void clear_flag() {}
    virtual void merge_with(g_node*, g_node*) {}
    virtual int read_flag() const { return 0; }
    virtual void mark_not_changed();
    virtual void lower_to_not_consistent();
    virtual void mark_placed() { set_status(9); }
    // A node settled back at 7 stops the probing walks of composite fits.
    void set_status(std::int32_t code) override
    {
        if (code == 7)
            cluster_motions3::touch(geometry);
        node_base3::set_status(code);
    }
    virtual int attach_group_ends();

    // Freedoms: the signed dof, negated to fix; dof() never below 0.
    int dof() const { return signed_dof_ > 0 ? signed_dof_ : 0; }
    int signed_dof() const { return signed_dof_; }
    // Negates the freedom word (twice restores it).
    void negate_freedoms() { signed_dof_ = -signed_dof_; }
    int has_internal_geometry() const { return geometry.is_internal(); }

    set_g_node3* owning_set() const;
    int is_active_member() const;
    set_g_node3* home_set() const;
    int is_working_member() const;
    int is_passive_member() const;
    int is_set_reference() const;
    int is_pinned(int allow_dragged) const;
    g_node* root_replacement();
    int axis_kinds_compatible(const g_node& other) const;
    int same_label(const g_node& other) const;
    int same_rigid_class(const g_node& other) const;
    int same_direction_class(const g_node& other) const;
    int classes_paired(const g_node& other) const;
    int classes_linked(const g_node& other) const;
    d_node* find_point_like_join(const g_node* other) const;
    d_node* find_join_to(const g_node* other, int allow_parallel, int allow_perpendicular) const;
    g_node* common_plane_neighbour(const g_node* other) const;
    void apply_transform(const rigid_transform3& m) { geometry.transform(m); }
    g_node* top();
    // Applies the motion to the node (unless fixed, counted as fixed or not
    // settled) and, with members, moves each suspended active member of a set
    // with its coincidence component (model/set_g_node3.cpp); answers 1.
    int apply_set_transform(const rigid_transform3& motion, int with_members);
    // 0 when the node is settled; else moves it into the holder when it lies
    // in the first list of the holder's system; answers 1.
    int leave_own_set(node_list_holder3* holder);
    void move_to_list(node_list_holder3* holder, g_node* before) { move(holder, before); }
    g_node* proxy(int i) const { return proxies_ ? proxies_[i] : nullptr; }
    void add_proxy(g_node* p);
    // A new proxy standing for this node, made in the list with the option
    // node (analysis/proxy_node3.cpp), first in the proxy array; never null.
    g_node* add_proxy_node(node_list_holder3* list, g_node* option);
    void remove_proxy(g_node* p);
    // This node when fixed, else the first fixed node reached over attached
    // same-kind point joins, or null.
    g_node* find_fixed_coincident();
    void detach_group_ends();
    int visit_clearing(std::uint32_t bit) { return visit(nullptr, nullptr, bit); }
    // Merges the classes of a and b (the smaller number absorbs) with their
    // pair-table relations, and makes the internal parallel that ties them.
    static d_node* join_rigid_classes(g_node* a, g_node* b, int alignment);
    int pair_axis_direction(g_node* other, unit_vector3& u, int flag);
    // The direction a distance between two axis geometries is measured along
    // (model/g_node_placement.cpp): 1 with it, 0 when there is none.
    static int measure_pair(const g_node* a, const g_node* b, unit_vector3& out, int strict);
    // Same rigid class and joined by a chain of parallels (model/graph_walk3.cpp).
    static int parallel_linked(g_node* a, g_node* b);
    // Both members of one set.
    int in_same_set(const g_node& other) const;
    int visit_marked(traversal_filter3* filter);

    // The cluster walks (model/cluster_walks3.cpp). Coincidence component:
    // with a stack, marks and pushes every node reached over attached
    // same-kind joins; without one, clears the marks again.
    void mark_and_spread_active(std::uint32_t bit, pointer_stack3* stack);
    // As above over every entry not detached at both ends, into nodes whose
    // first analysis word is at least level (or -1).
    void mark_and_spread(std::uint32_t bit, int level, pointer_stack3* stack);
    // Over parallels between directed nodes: 1 when the walk meets a node
    // already marked (marking) or not marked (clearing).
    int parallel_cycle(std::uint32_t bit, int clearing, incidence_entry3* arrived);
    // Ties the node's coincidence component together by parallels, dropping
    // internal parallels that became redundant first (unless use_proxy).
    static void refresh_links(g_node* node, int use_proxy);
    static void refresh_if_directed(g_node* node);
    static int collect_redundant_parallels(g_node* node, pointer_stack3& out, pointer_stack3& visited,
                                           std::uint32_t mark, incidence_entry3* arrived);
    // The parallels made so that every node of the component is joined to the
    // others by parallels; answers how many.
    static int link_component_parallel(g_node* node, node_list_holder3* list);

    // The incidence lists and the suspended-section rule they keep.
    incidence_holder3& incidence() { return incidence_; }
    incidence_holder3& second_holder() { return second_; }
    void place_in_suspended(incidence_entry3* e);
    void leave_suspended(incidence_entry3* e);
    // The factories of internal constraints (model/node_factories3.cpp).
    d_node* make_join(g_node* other, int d_type, node_list_holder3* owner, d_node* origin);
    d_node* make_multi_join(g_node* other, int d_type, node_list_holder3* owner, pointer_stack3& entries);
    int add_coincident_or_concentric(g_node* other, node_list_holder3* owner);
    int add_parallel(g_node* other, node_list_holder3* owner);
    int add_coincidence(g_node* other, node_list_holder3* owner);
    int add_perpendicular(g_node* other, node_list_holder3* owner);
    // Direction joins of the analysis (analysis/class_joins3.cpp): the node
    // that receives perpendiculars for this one's direction (the first one
    // with a perpendicular over parallels and identity joins, else the first
    // determined one met, else null); the move of perpendiculars (and angles
    // inside one set) onto another node; the class join that hands them over.
    g_node* find_direction_anchor();
    void hand_over_perpendiculars(g_node* to);
    static void join_classes_and_hand_over(g_node* x, g_node* y, int hand_over, int option);
    // The labelling floods of the analysis run (analysis/label_floods3.cpp):
    // each labels the group reached from this node through its joins and
    // suspends the joins that close a loop inside the group; 0 when the node
    // takes no label (a set, a kind the label does not apply to, already n).
    int assign_connection_label(std::int32_t n, d_node* arrived);
    int assign_radius_label(std::int32_t n, d_node* arrived);
    int assign_rigid_class(rigid_class3* c, incidence_entry3* arrived);
    // Floods this node's class again (after its members changed).
    void relabel_rigid_class();
    int assign_axis_label(std::int32_t n, std::unordered_map<const g_node*, std::int32_t>& labels);
    // An attached parallel to other of the origin's alignment, or a new one.
    d_node* get_or_make_parallel(g_node* other, node_list_holder3* owner, d_node* origin);
    // The coincident, concentric or perpendicular join the current geometry
    // shows (an existing one, else a new internal one); null when none, or
    // when the two are of axis-compatible kinds and coincide as axes.
    d_node* join_by_current_relation(g_node* other, node_list_holder3* owner);
    // A circle's constraints to geometry in the plane it shares with its
    // centre point move onto that point (until the ends are rebound).
    void move_circle_constraints_to_centre();
    // Drag support (analysis/node_operations3.cpp): depth and distance from
    // the origin on every node reached, the smallest depth kept; the motion of
    // the settled nodes this node spreads to (and its proxies'); 1 when this
    // node or a set above it reports neither fixed, well nor under defined.
    void mark_distances(int depth, g_node* origin);
    void move_and_spread(const rigid_transform3& motion);
    int is_blocked() const;
    double drag_distance = 0.0;
    // Set structure (model/set_structure3.cpp): a radius node for each active
    // round member of a set without one; for a set, what its members fix of
    // the body (0 when absorbed, 6 when the application says all six); the
    // first node of the set reached over same-kind joins (or parallels) other
    // than d, this node when it is a member.
    int add_radius_nodes(node_list_holder3* list);
    int dof_status();
    g_node* reach_set_member(set_g_node3* set, d_node* d);
    g_node* reach_parallel_member(set_g_node3* set, d_node* d);

    geometry_cache3 geometry;
    r_node3* radius_node = nullptr;
    r_node3* suspended_radius_node = nullptr;
    std::int32_t branch_code = 0;
    std::int32_t underdefined_value = 0;
    std::int32_t previous_underdefined_value = 0;
    std::int32_t degree = 0;
    incidence_entry3* first_suspended = nullptr;
    std::int32_t solve_state = 1;
    g_node* replacement = nullptr;
    void* analysis_link = nullptr;
    set_membership3* membership = nullptr;
    std::uint32_t merge_word = 0;
    int dragged = 0;
    int drag_sign = 1;
    // Links owned by the set's position groups and the class registries; the
    // node only clears or destroys them.
    node_link3* position_group_link = nullptr;
    node_link3* class_link = nullptr;
    node_link3* set_class_link = nullptr;

protected:
    // The visit step of a walk: with a filter, marks the node and answers
    // whether the filter accepts it (0 when already marked); without one,
    // clears the bit and answers whether it was set.
    int visit_step(traversal_filter3* filter, std::uint32_t bit);

    std::int32_t signed_dof_ = 0;

private:
    incidence_holder3 incidence_;
    incidence_holder3 second_;
    g_node** proxies_ = nullptr;
};

// The geometry nodes of a list in order (kinds 0-5, and internal nodes that
// are g_nodes); sets and variables are passed over.
class geometry_iterator3 : public picking_iterator3<g_node> {
public:
    explicit geometry_iterator3(const node_list3& list) : picking_iterator3(list, &pick) {}

private:
    static g_node* pick(node_base3* n);
};
