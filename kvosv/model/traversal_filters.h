#pragma once
// The filters of the graph walks that count, move, scale, mark, reset and
// collect nodes. Each lives for one walk: made by the operation that starts
// the walk, handed to the start node's traverse, then ended (the maker clears
// the region and releases the bit), read and destroyed. Terms: a free node
// has fixing FIXING_FREE; a direction constraint is a d_node that answers
// is_angular; both hidden means the entry and its partner are hidden.
// (The two status-spread filters are in spread_filters.h.)

#include "geometry/skew_scaling.h"
#include "geometry/uniform_scaling.h"
#include "model/incidence.h"
#include "model/pointer_stack.h"
#include "model/traversal_filter.h"
#include "model/transform2.h"

#include <memory>

class d_node;
class motion_reference;

// Goes on to the source node and the members only while the node is touched.
class touched_filter : public traversal_filter {
public:
    using traversal_filter::traversal_filter;

    int follow_linked(g_node* node) override;
    int follow_member(g_node* node) override;
};

// Counts the nodes of a cluster that are not free or are fixed geometry.
class fixed_node_counter_filter : public traversal_filter {
public:
    int visit(g_node* node) override;
    int follow_entry(incidence_entry* entry) override;
    int follow_owner(g_node*) override { return 1; }
    int follow_linked(g_node*) override { return 0; }
    int follow_member(g_node*) override { return 0; }

    int count = 0;
    g_node* last = nullptr;
};

// Moves the free part of a solved region by a transform. With test_translation
// set and a pure translation, constraints that keep lines parallel to it are
// not crossed.
class move_solved_filter : public touched_filter {
public:
    move_solved_filter(const transform2& t, int exclude_directions, g_node* reference, int test_translation);

    int visit(g_node* node) override;
    int follow_entry(incidence_entry* entry) override;
    int follow_owner(g_node*) override { return 1; }

    transform2 transform;
    int exclude_directions;
    g_node* reference;
    int pure_translation = 0;
    vector2 translation;
};

class move_solved_filter2 : public move_solved_filter {
public:
    using move_solved_filter::move_solved_filter;
};

// Stamps the region of moved geometry and records its fixed borders in a
// motion reference (owned by the filter).
class moved_region_filter : public traversal_filter {
public:
    moved_region_filter(const node_mark& caller, int admit_directions, int stamp);
    ~moved_region_filter() override;

    int visit(g_node* node) override;
    int follow_entry(incidence_entry* entry) override;
    int visit_constraint(e_node*) override { return 0; }
    int follow_owner(g_node*) override { return 1; }
    int follow_base(g_node*) override { return 1; }

    int admit_directions;
    int stamp;
    motion_reference* reference;
};

// Sets the ordinal of every node of the region back to 0.
class clear_move_mark_filter : public traversal_filter {
public:
    explicit clear_move_mark_filter(const node_mark& caller) : traversal_filter(caller) {}

    int visit(g_node* node) override;
    int follow_owner(g_node*) override { return 1; }
    int follow_base(g_node*) override { return 1; }
};

// Moves the free region by a transform; direction constraints are crossed
// only when the flag is set.
class transform_solved_filter : public traversal_filter {
public:
    transform_solved_filter(const transform2& t, int flag_) : transform(t), flag(flag_) {}

    int visit(g_node* node) override;
    int follow_entry(incidence_entry* entry) override;
    int visit_constraint(e_node*) override { return 0; }
    int follow_owner(g_node*) override { return 1; }
    int follow_base(g_node*) override { return 1; }

    transform2 transform;
    int flag;
};

// Walks everything but direction constraints (and, unless let through,
// constraints hidden at both ends).
class direction_free_filter : public touched_filter {
public:
    explicit direction_free_filter(constraint_node* let_through_ = nullptr) : let_through(let_through_) {}
    direction_free_filter(const node_mark& caller, constraint_node* let_through_)
        : touched_filter(caller), let_through(let_through_)
    {
    }

    int follow_entry(incidence_entry* entry) override;
    int visit_constraint(e_node*) override { return 1; }
    int follow_variable(incidence_entry*) override { return 1; }
    int follow_variable_use(incidence_entry*) override { return 1; }
    int visit_group(incidence_entry*) override { return 1; }
    int follow_group_member(incidence_entry*) override { return 1; }

    constraint_node* let_through;
};

// Scales the region uniformly: geometry through scale_node_by, variables
// (other than angles) by the factor.
class scale_filter : public direction_free_filter {
public:
    scale_filter(const uniform_scaling* scaling_, int flag_);

    int visit(g_node* node) override;
    int visit_group(incidence_entry* entry) override;

    const uniform_scaling* scaling;
    int flag;
    int identity;
};

// Tests whether a region may be merged into one composite; counts the
// constraints that are not scale invariant.
class merge_test_filter : public direction_free_filter {
public:
    explicit merge_test_filter(const node_mark& caller) : direction_free_filter(caller, nullptr) {}

    int visit(g_node* node) override;
    int follow_entry(incidence_entry* entry) override;
    void notice_second_entry(constraint_node* c) override;
    int visit_constraint(e_node* e) override;
    int follow_linked(g_node*) override { return 0; }
    int follow_member(g_node*) override { return 0; }
    int follow_group_member(incidence_entry* entry) override;

    int ok = 1;
    int count = 0;
    constraint_node* last_constraint = nullptr;
    constraint_node* last_second = nullptr;
    int total = 0;
};

// The merge test of point-line regions: at most three other constraints and
// two direction constraints (perpendiculars of one parallel class match).
class merge_test_filter2 : public traversal_filter {
public:
    explicit merge_test_filter2(const node_mark& caller) : traversal_filter(caller) {}

    int visit(g_node* node) override;
    int follow_entry(incidence_entry* entry) override;
    int visit_constraint(e_node*) override
    {
        ok = 0;
        return 1;
    }
    int follow_variable(incidence_entry*) override { return 1; }
    int follow_variable_use(incidence_entry*) override { return 1; }
    int follow_linked(g_node*) override { return 0; }
    int follow_member(g_node*) override { return 0; }

    int ok = 1;
    constraint_node* others[3] = {nullptr, nullptr, nullptr};
    int other_count = 0;
    d_node* directions[2] = {nullptr, nullptr};
    int direction_count = 0;
    int label_value = 0;
};

// Gives every node of the region the owner composite.
class set_owner_filter : public direction_free_filter {
public:
    explicit set_owner_filter(g_node* owner_) : owner(owner_) {}

    int visit(g_node* node) override;
    int follow_entry(incidence_entry* entry) override;
    int follow_linked(g_node*) override { return 0; }
    int follow_member(g_node*) override { return 0; }

    g_node* owner;
};

class set_owner_filter2 : public traversal_filter {
public:
    explicit set_owner_filter2(g_node* owner_) : owner(owner_) {}

    int visit(g_node* node) override;
    int follow_entry(incidence_entry* entry) override { return entry->hidden ? 0 : 1; }
    int follow_linked(g_node*) override { return 0; }
    int follow_member(g_node*) override { return 0; }

    g_node* owner;
};

// Walks a triangle composite: its three constraints, and the others that
// carry no value and are not hidden at both ends.
class triangle_filter : public touched_filter {
public:
    triangle_filter(constraint_node* c1, constraint_node* c2, constraint_node* c3) : sides{c1, c2, c3} {}

    int follow_entry(incidence_entry* entry) override;
    int visit_constraint(e_node*) override { return 1; }
    int follow_variable(incidence_entry*) override { return 1; }
    int follow_variable_use(incidence_entry*) override { return 1; }

    constraint_node* sides[3];

protected:
    int triangle_rule(incidence_entry* entry);
};

// Maps the triangle's geometry through a point mapping.
class triangle_transform_filter : public triangle_filter {
public:
    triangle_transform_filter(constraint_node* c1, constraint_node* c2, constraint_node* c3,
                              const skew_scaling& mapping_, int identity_)
        : triangle_filter(c1, c2, c3), mapping(mapping_), identity(identity_)
    {
    }

    int visit(g_node* node) override;

    skew_scaling mapping;
    int identity;
};

// Lowers the triangle's nodes and constraints to status 1 and resets the
// node transforms.
class triangle_reset_filter : public triangle_filter {
public:
    using triangle_filter::triangle_filter;

    int visit(g_node* node) override;
    int follow_entry(incidence_entry* entry) override;
};

// Marks the triangle's nodes not changed and lowers its constraints to 6.
class triangle_refresh_filter : public triangle_filter {
public:
    using triangle_filter::triangle_filter;

    int visit(g_node* node) override;
    int follow_entry(incidence_entry* entry) override;
};

// Collects a numeric subsystem: members, constraints, boundary nodes and
// ring d_nodes (stacks owned by the filter). The flag follows sources,
// members and rings.
class subsystem_collect_filter : public traversal_filter {
public:
    explicit subsystem_collect_filter(int flag_) : flag(flag_) {}

    int visit(g_node* node) override;
    int follow_entry(incidence_entry* entry) override;
    int visit_constraint(e_node* e) override;
    int follow_variable(incidence_entry* link) override { return link->hidden ? 0 : 1; }
    int follow_variable_use(incidence_entry* link) override { return link->hidden ? 0 : 1; }
    int follow_owner(g_node*) override { return 1; }
    int follow_linked(g_node*) override { return flag; }
    int follow_member(g_node*) override { return flag; }
    g_node* continue_from_edge(incidence_entry* entry) override;
    int follow_second_edge(constraint_node*) override { return flag; }
    int visit_group(incidence_entry* entry) override;
    int follow_group_member(incidence_entry*) override { return 1; }

    int flag;
    pointer_stack members;
    pointer_stack constraints;
    pointer_stack boundary;
    pointer_stack rings;
};

// Resets the statuses (and with the flag the node transforms) of a region
// solved above status 4.
class reset_state_filter : public touched_filter {
public:
    reset_state_filter(g_node* reference_, int flag_) : reference(reference_), flag(flag_) {}

    int visit(g_node* node) override;
    int follow_entry(incidence_entry* entry) override;
    int follow_owner(g_node*) override { return 1; }

    g_node* reference;
    int flag;
};

// Walks the constraints accepted by the selector and pushes the entries of
// the others onto the stack.
class edge_collect_filter : public traversal_filter {
public:
    edge_collect_filter(pointer_stack& stack_, int selector_) : stack(stack_), selector(selector_) {}

    int follow_entry(incidence_entry* entry) override;
    int follow_linked(g_node*) override { return 0; }
    int follow_member(g_node*) override { return 0; }

    pointer_stack& stack;
    int selector;
};

// Moves a cluster: nodes identical to the reference by the transform, the
// others by the transform without its scales.
class cluster_move_filter : public touched_filter {
public:
    cluster_move_filter(const transform2& t, g_node* reference_, int selector_);

    int visit(g_node* node) override;
    int follow_entry(incidence_entry* entry) override;
    int follow_owner(g_node*) override { return 1; }

    transform2 transform;
    transform2 rigid;
    g_node* reference;
    int selector;
};

// Moves the free, unplaced nodes of a component (the perturbation of free
// clusters); without a transform it only walks.
class move_component_filter : public traversal_filter {
public:
    move_component_filter(const node_mark& caller, const transform2* t);

    int visit(g_node* node) override;
    int follow_entry(incidence_entry* entry) override { return entry->hidden ? 0 : 1; }
    int follow_owner(g_node*) override { return 1; }
    int follow_linked(g_node*) override { return 0; }
    int follow_member(g_node*) override { return 0; }

    std::unique_ptr<transform2> transform;
};

// Looks along direction constraints for the reference node (exact) or a
// node of its parallel or perpendicular class.
class find_direction_filter : public traversal_filter {
public:
    find_direction_filter(g_node* reference_, int exact_) : reference(reference_), exact(exact_) {}

    int visit(g_node* node) override;
    int follow_entry(incidence_entry* entry) override;
    int follow_owner(g_node*) override { return 1; }
    int follow_linked(g_node*) override { return 0; }
    int follow_member(g_node*) override { return 0; }

    g_node* reference;
    int exact;
    int found = 0;
};

// Looks along parallels and perpendiculars (and around perpendicular rings)
// for the reference node.
class direction_partner_filter : public traversal_filter {
public:
    explicit direction_partner_filter(g_node* reference_) : reference(reference_) {}

    int visit(g_node* node) override;
    int follow_entry(incidence_entry* entry) override;
    g_node* continue_from_edge(incidence_entry* entry) override;

    g_node* reference;
    int found = 0;
};

// ZEM_EQUAL_RADIUS and the internal equal-radius types 19 and 20.
int is_equal_radius_like(const constraint_node* c);
