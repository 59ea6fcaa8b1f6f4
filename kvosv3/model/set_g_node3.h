#pragma once
// A rigid set: a geometry node of kind 6 whose members move together under
// its transform. Each member points at its set through a membership record in
// the set's member holder, active records before inactive ones. The ends of
// the constraints that join two sets stand in the join-end holders of both,
// and a merged set gathers several sets for the analysis.

#include "model/g_node.h"
#include "interface/zem3_codes.h"
#include "model/rigid_classes3.h"

#include <vector>

class set_g_node3;
class merged_set3;
class set_join3;
class group_fit3;
struct class_pair3;
class derived_geometry;
struct unit_vector3;
class rigid_transform3;
struct rule_elements3;

// A set's records (members or join ends): active ones first and counted.
class set_record_holder3 : public node_list3 {
public:
    explicit set_record_holder3(set_g_node3* o) : owner(o) {}
    int active_count = 0;
    set_g_node3* owner;
};

// A record in a set's holder: activating it relinks it at the front and
// counts it, deactivating moves it to the end.
class set_record3 : public node_link3 {
public:
    explicit set_record3(set_record_holder3* holder);
    void remove_and_delete() override;

    void activate();
    void deactivate();
    // Into another holder: an active record to the front, an inactive one to
    // the end, the counts of both holders adjusted.
    void move_to(set_record_holder3* holder);
    set_record_holder3* holder() const { return static_cast<set_record_holder3*>(list3()); }
    set_g_node3* current_set() const { return holder()->owner; }

    int active = 1;
};

class set_membership3 : public set_record3 {
public:
    // Linked first into the set's holder, active and counted; the member's
    // membership word points back at the record. The home set is the set,
    // or null when the set is a merged set.
    set_membership3(set_g_node3* set, g_node* member);
    // The member's word is cleared and the count lowered when active.
    void remove_and_delete() override;
    void move_to(set_g_node3* set);
    using set_record3::move_to;

    g_node* member;
    set_g_node3* home = nullptr;
    int suspended = 0;
};

// One end of a join between two sets: the constraint's incidence entry on
// this side, the other end, and the join that owns both.
class set_join_end3 : public set_record3 {
public:
    set_join_end3(set_g_node3* set, incidence_entry3* e, set_join3* j);

    incidence_entry3* entry;
    set_join_end3* partner = nullptr;
    set_join3* join;
};

// A join between two sets (an element of a list of the set tree): made for a
// constraint whose two ends lie in different sets. Destroying it destroys
// both ends.
class set_join3 : public node_link3 {
public:
    set_join3(node_list3* list, incidence_entry3* first, set_g_node3* first_set, incidence_entry3* second,
              set_g_node3* second_set);
    void remove_and_delete() override;

    set_join_end3* ends[2];
};

// The members of a set that are active, not suspended and not settled, in
// holder order; it stops at the first inactive record.
class set_member_iterator3 {
public:
    explicit set_member_iterator3(const set_g_node3* set);
    g_node* first();
    g_node* next();

private:
    g_node* from(node_link3* start);
    const set_g_node3* set_;
    node_link3* at_ = nullptr;
};

// The set nodes of a list, in order.
std::vector<set_g_node3*> sets_in_list3(const node_list3& list);

// The set nodes of a list, in order.
class set_iterator3 : public picking_iterator3<set_g_node3> {
public:
    explicit set_iterator3(const node_list3& list) : picking_iterator3(list, &pick) {}

private:
    static set_g_node3* pick(node_base3* n) { return n->kind() == ZEM3_SET ? n->as_set() : nullptr; }
};

class set_g_node3 : public g_node {
public:
    set_g_node3(void* geometry, node_list_holder3* holder, int internal);
    // Every member leaves the set, every join is destroyed, the own nodes
    // and the classes go; then the g_node destruction.
    void remove_and_delete() override;
    void reset_for_evaluation() override;
    set_g_node3* as_set() override { return this; }
    void classify_placement() override;
    void discard() override;
    void mark_placed() override {}
    // Status 7 becomes 9; answers 1.
    int evaluate(int seed, int option) override;
    // Not for a fixed or settled set; stops at a member tied positionally.
    void perturb_for_retry(double t) override;
    int counts_as_fixed() const override;
    void perturb(double t, int with_radius, int translate_only) override;
    void output_results() override;
    int visit(traversal_filter3* filter, incidence_entry3* arrived, std::uint32_t bit) override;
    virtual void follow_home_sets();

    // 1 when a record was made, 0 when the member already is in this set. A
    // member of another set leaves it first.
    int join_set(g_node* member);
    int remove_member(g_node* member);
    int has_member(const g_node* member) const;
    // Whether the member counts as active: dragged, fixed in a set that is
    // not, or joined by at least one attached constraint.
    int is_active_member_of(const g_node* member) const;
    // The set rules (placement/rule_classification3.cpp): the case letter in
    // the case code and the resolve weight in the placement key; -1 no rule,
    // 0 nothing to do, 1 a rule.
    int classify(int force) override;
    int rule_case(rule_elements3& elements);
    // 1 when a walk from the active members reaches a fixed node outside the
    // set (angular constraints not followed with angular_stop; not on past
    // geometry of other's classes); 0 as well for a set that is not pinned.
    int reaches_fixed_node(int angular_stop, g_node* other);
    // The set placed by its rule (placement/rule_solvers3.cpp): a set with
    // nothing to place settles into the first list, a rule's composite goes
    // into the first list and the set into the second; 1 handled, 0 not. The
    // solve slot takes the core's constraint list from the context.
    int solve(node_list_holder3* first, node_list_holder3* second, int mode, int* counter) override;
    int solve_by_rule(node_list_holder3* first, node_list_holder3* second, node_list_holder3* constraints,
                      int* counter);
    // Places an active member by the set's rules; answers as g_node::evaluate.
    int place_member(g_node* member, int seed, int option);
    // Places an active member whose case is 34 or 35 by the set's rules: 1
    // placed, 0 not.
    int solve_member(g_node* member, node_list_holder3* solved, node_list_holder3* queue, int mode, int* counter);

    // Every record's suspended word cleared; active members (by the rule of
    // is_active_member_of) in front and counted, the others behind.
    void repartition();
    int move_members_out(node_list3* keep, node_list_holder3* target);
    void mark_from_members();
    void report_to_members(int flag);
    void dissolve();
    void take_members(set_g_node3* target, pointer_stack3& records);

    // The set's internal structure (model/set_structure3.cpp): position
    // groups of its members (one kind at one place) and direction classes
    // (parallel directions) with the perpendicular relations between them.
    void build_groups_and_classes();
    void build_position_groups();
    void build_direction_classes();
    // A new member into a group of its own and into a class (the first
    // parallel one unless in_class_only; relations unless skip_relations).
    void add_member_groups(g_node* node, int in_class_only, int skip_relations);
    // The internal members derived from pairs of groups and from
    // perpendicular classes (lines through points, planes through a point and
    // an axis, planes between axes); those a class already has go again.
    void derive_nodes();
    void derive_from_group_pairs();
    void derive_point_plane(g_node* s, g_node* t);
    void derive_from_perpendicular_classes();
    int derive_between_classes(rigid_class3* c1, rigid_class3* c2);
    void drop_redundant_own_nodes();
    // Internal coincidences within and between groups, parallels within
    // classes and solved perpendiculars between related classes, into list
    // (own_list when an own node is joined); 0 for a pinned set.
    int add_internal_joins(node_list_holder3* list, node_list_holder3* own_list);
    // The groups without member links and the empty classes go.
    void release_members();
    // Destroys the replicas among the members that are no longer needed: a
    // replica with no replica of its own whose every constraint end (either
    // incidence list) belongs to a constraint joining it to a node that
    // stands for the same node. One that carries another constraint stays.
    void remove_replicas();
    // What the members (all records; only the fixed ones when asked) fix of
    // the body, as fixed_freedoms_code.
    int fixed_freedoms(int only_fixed) const;
    // Member searches over the direction classes: the first active member of
    // the first class whose first member matches the pair, or is in the
    // node's rigid class; 0 when a class's direction is parallel to u.
    g_node* find_member_in_classes(const class_pair3& pair) const;
    g_node* find_member_like(const g_node* node) const;
    // The first member of the first class along whose direction a and b are
    // ordered (the offset between them lies along it); null when none.
    g_node* find_member_between(const g_node* a, const g_node* b) const;
    int has_direction_class_along(const unit_vector3& u) const;

    set_record_holder3 members{this};
    set_record_holder3 join_ends{this};
    node_list_holder3 own_nodes;
    // The set's position groups (their structure belongs to the set's
    // internal analysis) and its direction classes.
    node_list3 position_groups;
    int position_group_count = 0;
    class_registry3 classes{this};
    merged_set3* absorbing = nullptr;

protected:
    // A new internal member of the own node list carrying the geometry, in
    // the groups and classes; null when there is no geometry.
    g_node* add_own_node(derived_geometry* made, int in_class_only);
    // Reactivates an inactive join end with its partner and restores the
    // constraint they carry.
    static void reopen_join(set_join_end3* end);
    void clear_structure();
};

// A set made from several sets by the analysis: it owns an internal set
// geometry and keeps one group fit per absorbed set.
class merged_set3 : public set_g_node3 {
public:
    explicit merged_set3(node_list_holder3* holder);
    void remove_and_delete() override;
    merged_set3* as_merged_set() override { return this; }
    void discard() override { release(); }
    void follow_home_sets() override { apply_to_sources(); }

    static merged_set3* make_subset(set_g_node3* source, node_list_holder3* holder);
    static merged_set3* merge_sets(pointer_stack3& records, set_g_node3* partner, node_list_holder3* holder);
    void absorb(set_g_node3* source, group_fit3* fit);
    void release();
    void apply_to_sources();
    int fit_groups();

    node_list3 group_fits;
};
