#pragma once
// Constraint nodes: the d_node joins two geometry nodes through two incidence
// entries and carries the constraint's status for the application; the r_node
// (model/r_node3.h) holds the radius of one geometry. Both share the dimension
// record, the internal and public status pairs and the variable link.

#include "model/incidence_entry3.h"
#include "model/node_list3.h"

#include <cstdint>

class dimension_cache3;
class internal_dimension3;
class g_node;
class set_g_node3;
class node_list_holder3;
class pointer_stack3;
class d_node;
class r_node3;
class multi_d_node3;
struct core_counters3;
struct vector3;

class constraint_node3 : public node_link3 {
public:
    // Linked at the front of the owner list; a dimension record is made when
    // either dimension is given.
    constraint_node3(internal_dimension3* internal, node_list_holder3* owner, void* application_dimension);
    ~constraint_node3() override;

    // Deletes the dimension record, then unlinks and deletes the node.
    void remove_and_delete() override;
    virtual void reset();
    virtual d_node* as_d_node() { return nullptr; }
    virtual r_node3* as_r_node() { return nullptr; }
    virtual void merge_status(std::int32_t value);
    virtual dimension_cache3* dimension() const { return dimension_; }
    virtual void restore_ends() {}
    virtual int set_aside_ends() { return 0; }
    virtual int lies_inside_rigid_body() const { return 0; }
    virtual int ends_set_aside() const { return 0; }
    virtual int is_satisfied() { return 1; }
    // Whether the public status agrees with the statuses around the node.
    virtual int status_is_consistent();
    virtual internal_dimension3* internal_dimension() = 0;
    virtual void release_internal_dimension();
    virtual double current_value() = 0;
    virtual void retire() { set_status(7); }
    virtual void queue_ends(node_list_holder3* queue) = 0;

    void set_status(std::int32_t code) { status_ = code; }
    int lower_status(std::int32_t code);
    void set_public_status(std::int32_t code) { public_status_ = code; }
    void swap_statuses();
    void commit_statuses();
    void settle();
    void report_status();
    std::int32_t status() const { return status_; }
    std::int32_t previous_status() const { return previous_status_; }
    std::int32_t public_status() const { return public_status_; }
    std::int32_t previous_public_status() const { return previous_public_status_; }
    static std::int32_t public_status_of(std::int32_t code);
    int is_settled() const { return status_ >= 5 && status_ <= 7 ? 1 : 0; }
    int is_internal() const;
    // Sets the ends aside (status 4) while the constraint lies inside one
    // rigid body, takes them back when it no longer does, and reports a change.
    void refresh_rigid_status();
    std::int32_t internal_target_status() const;
    // The counters of the system whose list holds the node, or null.
    core_counters3* system_counter() const;
    void count_change(int by);

    int set_aside = 0;
    void* variable = nullptr;

protected:
    dimension_cache3* dimension_ = nullptr;
    std::int32_t status_ = 10;
    std::int32_t previous_status_ = 10;
    std::int32_t public_status_ = 0;
    std::int32_t previous_public_status_ = 0;
};

// The public status of the variable a constraint is bound to.
std::int32_t variable_public_status3(void* variable_link);

// The rank of a public d status when two are merged (lower wins): over defined
// first, unknown last.
int d_status_rank3(std::int32_t value);

class d_node : public constraint_node3 {
public:
    // Linked into the owner list (an internal node at its end), with two
    // entries made on a and b; the system's change counter goes down.
    d_node(internal_dimension3* internal, g_node* a, g_node* b, node_list_holder3* owner,
           void* application_dimension);

    // Counts a change when not solved, destroys both entries, then the node.
    void remove_and_delete() override;
    void reset() override;
    d_node* as_d_node() override { return this; }
    void merge_status(std::int32_t value) override;
    void restore_ends() override;
    int set_aside_ends() override;
    int ends_set_aside() const override { return first_end->state == entry_set_aside ? 1 : 0; }
    int lies_inside_rigid_body() const override;
    int is_satisfied() override { return check_pair(nullptr, nullptr) != 2 ? 1 : 0; }
    int status_is_consistent() override;
    internal_dimension3* internal_dimension() override;
    double current_value() override;
    void retire() override;
    void queue_ends(node_list_holder3* queue) override;

    virtual int kind() const;
    virtual int angular_class() const;
    virtual int compute_freedoms_removed();
    virtual int is_drag() const { return 0; }
    virtual std::intptr_t compute_member_value();
    virtual int uses_help_point() const;
    virtual int is_grouped() const { return 0; }
    virtual d_node* next_in_group() { return nullptr; }
    virtual int attach_group_ends() { return 0; }
    virtual void detach_group_ends() {}
    virtual void reattach_group_ends() {}
    virtual d_node* origin() { return this; }
    virtual multi_d_node3* as_multi() { return nullptr; }
    // The dimension's value (an angle plus pi when the ends were reversed);
    // 0 when the kind has none.
    virtual int value(double& out);
    virtual g_node* angle_axis();
    virtual int help_vector(vector3& out);
    // Which side of a plane the constraint asks for: 1 or 2, 0 without a
    // dimension.
    virtual int side_of(g_node* g);
    virtual int on_settled();
    virtual void queue_group_ends(node_list_holder3*) {}
    virtual int group_owner_test() const { return 0; }

    // 0 when the constraint holds within 1% of the resolution, 1 within it,
    // 2 when it fails; p and q (both or neither) stand for the ends.
    int check_pair(g_node* p, g_node* q);
    // 1 when the constraint holds for its own ends' geometry.
    int check_satisfied();
    int half_space_case();
    int angle_deviation_class();
    int angle_has_paired_axis();
    int is_rigidifying() const;
    int is_plane_incidence() const;
    int allows_translation(const vector3& v) const;
    d_node* find_parallel_sibling() const;
    d_node* make_parallel_companion(node_list_holder3* list, int force);
    g_node* find_common_plane() const;
    int has_rigid_partner();
    void store_measured_value(int write);
    int own_ends_fixed_or_same_class() const;
    int is_active_in_common_set() const;
    set_g_node3* common_set_own() const;

    incidence_entry3* second_end() const { return first_end->partner; }
    g_node* first_current() const { return first_end->current(); }
    g_node* second_current() const { return second_end()->current(); }
    g_node* first_own() const { return first_end->own_g_node; }
    g_node* second_own() const { return second_end()->own_g_node; }
    // The far end from entry e.
    static g_node* far_end(const incidence_entry3* e) { return e->partner->current(); }

    // End management.
    int suspend_ends();
    int ends_suspended() const;
    int ends_not_detached() const;
    void resume_ends();
    void attach_ends();
    void detach_ends();
    void rebind_ends();
    // A grouped joint's ring: the first member a composite names as its joint
    // and the member after it are destroyed once their end nodes are merged
    // (model/composite_nodes3.cpp).
    void dissolve_joint(g_node* argument);
    void set_solved(int value, int count);
    void refresh_member_value() { member_value = compute_member_value(); }

    // The predicates the graph model and factories ask.
    int is_angular() const { return angular_class() == 1 ? 1 : 0; }
    int is_positional() const { return angular_class() == 0 ? 1 : 0; }
    int is_logical() const;
    int is_logical_non_perpendicular() const;
    int is_coincident_or_concentric() const;
    int is_same_kind_pair() const;
    int is_same_kind_pair_own() const;
    int is_parallel_like() const;
    int is_coincident_on_bounded() const;
    int is_point_like_join() const;
    int is_point_like_join_own() const;
    int is_same_kind_point_join() const;
    int is_axis_like_join() const;
    int is_axis_like_join_own() const;
    static int kinds_compatible(const g_node& a, const g_node& b);
    int is_same_class_pair(int mode) const;
    int freedoms_removed() const { return freedoms; }
    int both_ends_fixed() const;
    // The value checks compare with, on the own ends; 0 when none can be read.
    virtual int value_with_help(double& out);
    // The direction classes of the ends were reversed an odd number of times
    // between own and current node.
    int ends_reversed() const;
    // 1 when entry o's constraint repeats entry e's (model/graph_walk3.cpp).
    static int is_consistent_with(incidence_entry3* e, incidence_entry3* o);
    set_g_node3* common_set() const;
    int ends_in_same_set() const;
    set_g_node3* common_active_set() const;

    incidence_entry3* first_end = nullptr;
    std::intptr_t member_value = 0;
    std::int32_t freedoms = -1;
    std::int32_t skip_checks = 0;
    std::int32_t solved = 0;
};

class multi_d_node3 : public d_node {
public:
    // Over the d_nodes of the entries of a stack (top first).
    multi_d_node3(internal_dimension3* internal, g_node* a, g_node* b, node_list_holder3* owner,
                  pointer_stack3& entries);
    // From an origin: its members when it is a multi_d_node3, else the origin
    // unless it is internal.
    multi_d_node3(internal_dimension3* internal, g_node* a, g_node* b, node_list_holder3* owner, d_node* from);
    ~multi_d_node3() override;
    void merge_status(std::int32_t value) override;
    multi_d_node3* as_multi() override { return this; }

    d_node** members = nullptr;
    int member_count = 0;
};

class derived_d_node3 : public d_node {
public:
    derived_d_node3(g_node* a, g_node* b, d_node* from, node_list_holder3* owner);
    dimension_cache3* dimension() const override;
    int kind() const override;
    int angular_class() const override;
    int compute_freedoms_removed() override;
    void merge_status(std::int32_t value) override;
    d_node* origin() override { return origin_; }

private:
    d_node* origin_;
};

class grouped_d_node3 : public d_node {
public:
    grouped_d_node3(internal_dimension3* internal, g_node* a, g_node* b, node_list_holder3* owner);
    void remove_and_delete() override;
    int is_grouped() const override { return 1; }
    d_node* next_in_group() override { return next_; }
    int attach_group_ends() override;
    void detach_group_ends() override;
    void reattach_group_ends() override { attach_group_ends(); }
    int value(double& out) override;
    int value_with_help(double& out) override;
    int help_vector(vector3& out) override;
    int side_of(g_node* g) override;
    int on_settled() override;
    void queue_group_ends(node_list_holder3* queue) override;
    int group_owner_test() const override;
    // Inserts other after this member in the ring.
    void link_in_group(grouped_d_node3* other);
    // This member when active, else the next one.
    grouped_d_node3* active_member();

    int active = 1;
    // The composite node whose joint this member is, or null.
    g_node* group_owner = nullptr;

private:
    grouped_d_node3* next_ = this;
};

class drag_d_node3 : public d_node {
public:
    using d_node::d_node;
    int is_drag() const override { return 1; }
};
