#pragma once
// The engine's node for one geometry, variable or internal geometry. It holds
// the geometry object, the incidence lists of the constraints attached to it,
// its fixing state, its internal status with the statuses last reported to the
// application, the five class labels and the evaluation's working fields.
//
// Internal status scale (lower is worse): 0 non-algebraic; 1-3 over defined;
// 4 and 6 not changed; 5 not consistent; 7 and 8 well defined; 9 under
// defined; 10-12 unknown (12: never evaluated).

#include "containers/node_link.h"
#include "model/graph_walk.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/record_pool.h"
#include "model/transform2.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct bounding_box;
class constraint_node;
class d_node;
class r_node;
class incidence_entry;
class incidence_list;
class g_node_list;
class member_list;
class system_core;
class traversal_filter;
class pointer_stack;

// Recomputes the geometry of an internal node from its source node.
class geometry_refresh_hook {
public:
    geometry_refresh_hook();
    virtual ~geometry_refresh_hook();
    geometry_refresh_hook(const geometry_refresh_hook&) = delete;
    geometry_refresh_hook& operator=(const geometry_refresh_hook&) = delete;
    virtual void refresh(node_geometry* geometry) = 0;
    // How many hooks live in this process (of any system): with none, a
    // reset of the reported statuses reads no geometry and makes no calls.
    static long live();
};

// Drag state of a node, made by the drag stage.
struct drag_record {
    int flag = 1;
    int state = 0;
    class g_node* partner = nullptr;
    class g_node* second_partner = nullptr;
    int count = 0;
    // The drag's holds are staged (made after the prune loop and released
    // between resolve loops) rather than made before the analysis.
    int staged = 0;
    // The centre point a staged release made for its drag edge.
    class g_node* centre = nullptr;
    // A translated line staged as by a general drag, so that the analysis
    // places it first; it keeps its fixed direction line.
    int translated_first = 0;
};

enum g_fixing { FIXING_FIXED = 0, FIXING_FROZEN = 1, FIXING_FREE = 2 };

class g_node : public node_link {
public:
    // From the graph's record storage (model/record_pool.h).
    static void* operator new(std::size_t size) { return graph_records::allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { graph_records::release(p, size); }
    // Links the node at the front of owner (none when null) and initialises it.
    // source is the application geometry, or the geometry object to adopt or to
    // stand a proxy for.
    g_node(void* source, g_node_list* owner, int type, int adopt = 0, int proxy = 0);
    // Unlinked and uninitialised, for subclasses that call init themselves.
    g_node();
    ~g_node() override;
    g_node(const g_node&) = delete;
    g_node& operator=(const g_node&) = delete;
    // How many nodes of any system this process has made or deleted so far.
    static unsigned long made_or_deleted_count();

    void init(void* source, int type, int adopt, int proxy);

    // The virtual operations, in their table order.
    virtual void destroy();
    virtual void release_solver_data();
    virtual g_node* source_node() { return nullptr; }
    virtual int is_merged() { return 0; }
    virtual void set_touched() {}
    virtual void clear_touched() {}
    virtual int geometry_is_fixed();
    virtual int composite_kind();
    // 3 for a composite that a chirality change rebuilds (its members'
    // construction is started again); 0 for every other node.
    virtual int construction_kind() { return 0; }
    virtual int flip_solve_mark();
    virtual g_node* linked_node() { return nullptr; }
    virtual g_node* representative() { return this; }
    virtual g_node* identical_representative() { return nullptr; }
    virtual void combine_reported_status(int code);
    virtual void mark_not_changed();
    virtual void mark_not_consistent();
    virtual void spread_not_changed(int clear, g_node* other);
    virtual void spread_not_consistent();
    virtual int has_direction();
    virtual int is_fixed_geometry();
    virtual int placement_freedoms(int& count);
    virtual int propagate_status(int) { return 0; }
    virtual void swap_status();
    virtual void save_status();
    virtual void classify_definition(int mode);
    // A drag of the node by t at the drag stage's option: 1 when applied.
    virtual int apply_drag(int option, const transform2& t);
    virtual void assign_distance_level(int level, g_node* reference, int flag);
    virtual int compare_order(g_node* other);
    virtual void set_source(g_node*) {}
    virtual int analyse_freedoms(g_node** out, int flags);
    virtual int form_composites(g_node_list* solved, g_node_list* geometry, node_list* internal_d_nodes,
                                int* next_number);
    virtual void notify_constraints(g_node_list* list);
    virtual int resolve_node(g_node** out, int flag);
    virtual void close_constraints(int status);
    virtual int start_construction();
    virtual int solve_cluster(int mark, int not_minimum_move, int flag);
    virtual void mark_under_defined();
    virtual void revive_constraints();
    virtual void reset_for_evaluation();
    virtual void count_statistics();
    virtual void prepare_members() {}
    virtual int owns_constraint(constraint_node*) { return 0; }
    virtual void force_status(int code) { status = code; }
    // The one graph walk: from this node, depth first in list order, where
    // the filter lets it go (without a filter, over the nodes that still
    // carry the bits, clearing them). It runs on a stack of its own; a kind
    // of node walks in its own way by answering begin_walk: the entry test
    // (the mark and the filter's visit), then the step that runs its body
    // (model/graph_walk.h), or null to stop there.
    void traverse(traversal_filter* filter, incidence_entry* come_from, std::uint32_t bits);
    virtual std::unique_ptr<walk_step> begin_walk(traversal_filter* filter, incidence_entry* come_from,
                                                  std::uint32_t bits);
    virtual int output_results();
    virtual void report_status();
    virtual void update_transform();
    virtual void notify_hide();
    virtual void notify_show();
    virtual void hide_member_edges() {}
    virtual void show_member_edges() {}
    virtual ::member_list* member_list() { return nullptr; }
    virtual void move_geometry(const transform2& t);
    virtual void reset_geometry_transform();
    virtual int perturb(double step, double scale, int mode);
    virtual int spare_query(int) { return 0; }
    virtual void apply_freedom_step(const double* step, int mode);
    virtual void add_to_bounding_box(bounding_box& box);
    virtual void merge_into(g_node*) {}
    virtual int is_touched() { return 0; }
    virtual void restore_members() {}
    virtual void pass_status_to_members() {}
    virtual void rebuild_member_patterns() {}
    virtual void anchor_fixed_member(g_node_list*, node_list*) {}
    virtual void refresh_value() {}
    virtual int is_variable_node() { return 0; }
    virtual int mark_solved();
    virtual void finish() {}
    virtual int note_change(int level);
    virtual int is_distance_group() { return 0; }
    // A composite takes its exits out of the analysis while it is placed and
    // gives them back when solved; the constraint hooks run with the first
    // pair only. The base tells every constraint of the incidence list.
    virtual void suspend_constraints();
    virtual void resume_constraints();
    virtual void suspend_links() {}
    virtual void resume_links() {}

    // Moved-geometry and drag support: 1 when a ZEM_DEPENDENCE in the
    // incidence list (active or hidden) has this node as its dependent end;
    // the drag record made when missing (always 1).
    int is_dependent();
    int ensure_drag_data(int drag_type);
    void make_drag_data();
    // Dragging. The radius r_node of that d_type that holds this node's
    // radius for a drag (made by the drag, no variable attached), found
    // through the equal-radius links of proxies standing for this node;
    // null when none.
    r_node* find_radius_r_node(int d_type);
    // 1 when the node's centre is tied to fixed geometry (the node itself
    // fixed and not dragged, or reached through concentric constraints).
    int centre_anchored();
    // Drag state 5 on this node and its members, and on the node the drag
    // radius lies on when that is another one.
    void mark_drag_chain(int drag_type);
    // 1 when the drag of this node was not carried out.
    int drag_chain_blocked(int drag_type);
    // The drag of this node by t (null: none) and to the radius value (null:
    // none); a copy still over defined is not moved; copies follow.
    void drag(int drag_type, const transform2* t, const double* value);
    // The staged holds of a drag. prepare_drag (before the prune loop): the
    // drag state, and a fixed direction line for a translated oriented node.
    // stage_drag_freedoms (after it): state 4 for fixed geometry; else
    // state 3 and, by kind and type, the node fixed for the analysis, a fixed
    // partner point or line joined to it, a direction line or a drag radius.
    // apply_drag_option (after each resolve loop, list the main list)
    // releases one hold: 0 nothing released, 1 one released and another
    // remains, 2 the node's holds are released.
    void prepare_drag(int drag_type, int state);
    void stage_drag_freedoms(int drag_type);
    int apply_drag_option(int drag_type, int first, g_node_list* list);
    int apply_set_drag_option(int drag_type, int first, g_node_list* list);
    // The move of a staged node left without holds, spread to what was placed around it.
    void spread_drag_move(const transform2& t);
    // A direction line still holding the node turned to its moved direction.
    void align_direction_line(const transform2& t);
    // The node the direction line holds parallel (a set's oriented member,
    // else this node), or null without a direction line that holds.
    g_node* direction_held_node();
    // The holds' constraints hidden (or a node the staging fixed freed), and
    // the node marked dragged (state 5, members too).
    void apply_drag_constraints(int drag_type);
    void mark_dragged();
    // The helpers of the staging: a fixed direction line joined by a
    // parallel (numbering: fresh labels); a fixed partner point or line (with
    // constraints: joined by its coincident or concentric; answers a set's
    // new origin point member); a drag radius; a drag edge from point (a
    // point: itself) to the partner; the partner's first constraint of d_type
    // and the direction line's parallel.
    g_node* add_direction_line(int numbering);
    g_node* add_drag_partner(int line_shape, int with_constraints);
    void add_drag_radius(int drag_type);
    d_node* add_drag_edge(g_node* point);
    d_node* find_partner_constraint(int d_type);
    d_node* find_direction_constraint();
    void turn_partner_into_point();

    // Kinds: the geometry type code.
    int kind() const { return geometry.kind(); }
    // Kinds 7, 8 and 9.
    int is_not_geometry() const;
    // A geometry node (kinds 0-6) with fixing 0 / 1.
    int is_fixed() const;
    int is_frozen() const;
    // The geometry as an accessor object; null for kinds without one.
    frustum_geometry* frustum() const { return geometry.frustum(); }

    // Geometry refresh.
    void refresh_geometry();
    void update_geometry(const transform2& t);
    void refresh_from_application();

    // Status.
    void set_status(int code) { status = code; }
    int lower_status(int code);
    int g_status() const;
    void combine_status(int code);
    void reset_reported_status();
    int push_status_to_sources();
    int underdefined_status() const { return underdefined; }
    // Reports the status and the underdefined value as cleared.
    void report_cleared_status();
    int mark_well_defined();

    // Fixing; each reports the status change to the application.
    void toggle_fixed();
    void toggle_frozen();
    int effective_fixing();

    // Ownership.
    g_node* owner_node() const;
    system_core* system() const;
    void move_to_list(g_node_list* list);
    g_node* top_node() { return owner_node() ? owner_node() : this; }
    int sort_key();

    // Members array (null-terminated).
    void reserve_members(int count);
    void add_member(g_node* node);
    void remove_member(g_node* node);
    void free_members();
    int member_count() const;

    void ensure_second_incidence();

    // Predicates and counts.
    int all_active_edges_flagged();
    int has_free_radius();
    // A point, or a circle unless it is free with all three freedoms left:
    // the geometry that one rigid partner fixes in place.
    int is_rigid_kind();
    int acts_as_point();
    int pair_is_rigid(g_node* other);
    int triple_is_rigid(g_node* a, g_node* b);
    int second_list_freedoms();
    int free_freedoms();
    int removed_freedoms();
    int radius_constraints();
    int free_count(int argument);

    // Attaching constraints.
    d_node* add_d(g_node* other, int d_type, node_list* list, g_node* axis, int relabel);
    d_node* add_relation(int d_type, g_node* other, node_list* list);
    // A ring d_node of d_type between this node and other (the kind that
    // carries a reduction pattern), linked into list and reset.
    d_node* add_pattern_d_node(int d_type, g_node* other, node_list* list);
    r_node* add_r(node_list* list, int d_type);
    // Radius-like dimensions of d_type on this node and other, bound variables
    // and an equation that makes the two values equal; answers the equation.
    class e_node* add_equal_value_equation(g_node* other, int d_type, g_node_list* variables, node_list* constraints,
                                           node_list* equations);
    // The point joined to this node through identical links, else a new centre point.
    g_node* make_centre_point(node_list* list);
    g_node* new_centre_point(node_list* list);
    // A point node at source's position that follows it on refresh.
    static g_node* make_internal_point(g_node* source, int level, g_node_list* list);
    // For a circle: the radius group it belongs to, made when there is none.
    class radius_group_node* make_radius_group(g_node_list* nodes, node_list* constraints);
    d_node* find_constraint_to(g_node* other, int d_type);
    // A help line already attached to this node (ZEM_COINCIDENT from a point,
    // ZEM_TANGENT otherwise) through point, parallel (d_type ZEM_PARALLEL)
    // or perpendicular to reference and joined to it by a ZEM_PARALLEL, which
    // goes to out; null when none.
    g_node* find_aligned_line(g_node* reference, const vector2& point, d_node** out, int d_type);

    // The substitutes of the resolve step (constructive/composites): a proxy
    // in geometry_nodes takes over a class of this node's constraints, tied to
    // it by internal constraints in internal_d_nodes; the numeric cluster
    // takes over the part around the node (1 made, 0 nothing to take over).
    g_node* make_parallel_proxy(g_node_list* geometry_nodes, node_list* internal_d_nodes);
    g_node* make_equal_radius_proxy(g_node_list* geometry_nodes, node_list* internal_d_nodes, int tie);
    g_node* make_concentric_proxy(g_node_list* geometry_nodes, node_list* internal_d_nodes);
    g_node* make_ellipse_radius_proxy(g_node_list* geometry_nodes, node_list* internal_d_nodes);
    g_node* make_identical_proxy(g_node_list* geometry_nodes, node_list* internal_d_nodes);
    int make_numeric_cluster(g_node_list* placed, g_node_list* geometry_nodes, int* next_number);
    // The rigid set node over the exits the analysis collected: 1 made and
    // committed, 0 refused (the node waits).
    int make_rigid_set_node(g_node_list* placed, g_node_list* geometry_nodes, pointer_stack& exits, int* next_number);
    d_node* find_constraint_of_type(int d_type, int kind);

    // Copies. A fixed copy of this node in list, added to this node's
    // members array; a circle copy is a circle variant (two freedoms), and so
    // is this circle unless it is fixed. Answers the copy.
    g_node* make_copy(g_node_list* list);
    // Whether the node may take part in a merged node (flag 1: the later
    // merge passes), and whether u and w may form a merged pair.
    int can_merge(int flag);
    static int can_merge_with(g_node* u, g_node* w, int flag, int ignore_drag);
    // A cut at this one node: can_merge, no equation link, and no node of its
    // rigid set dragged twice.
    int can_merge_single(int flag);
    // A constraint of an active entry (either list) taken by a variable's
    // equations.
    int has_equation_link();
    // A node of the rigid set dragged twice, or once while flag is set.
    int rigid_set_dragged(int flag);
    // Inside a rigid set: one radius group for the circles of the set around
    // this point or circle; for a line, the parallel constraints between its
    // members made redundant by the set (unless flag) go and the parallel
    // classes are linked (flag: from the first copy too).
    void consolidate_rigid_set(int flag);
    void consolidate_radius_groups(std::uint32_t mark, d_node* came_from = nullptr);
    void consolidate_parallel_links(int flag);

    // Labels: 2 concentric, 4 parallel, 8 identical, 12 and 19 equal radius, 20 fifth.
    int label(int code) const;
    void set_label(int code, int value);
    int primary_label() const;
    int same_identical_label(const g_node* other) const;
    int same_parallel_label(const g_node* other) const;
    int same_concentric_label(const g_node* other) const;
    int same_equal_radius_label(const g_node* other) const;
    int same_equal_radius_label2(const g_node* other) const { return same_equal_radius_label(other); }
    int same_fifth_label(const g_node* other) const;
    int same_fifth_label2(const g_node* other) const { return same_fifth_label(other); }
    int perpendicular_labels(const g_node* other) const;
    int same_kind_and_label(const g_node* other) const;
    int same_kind_and_label2(const g_node* other) const;
    int label_equal(const g_node* other, int selector) const;
    int label_equal2(const g_node* other, int selector) const;
    int label_equal_by_type(const g_node* other, int code) const;

    // Node predicates.
    int same_kind(const g_node* other) const { return kind() == other->kind(); }
    void set_freedoms();
    int radius_count() const;
    int is_curve() const;
    int has_center_point() const;
    int is_oriented();
    int is_mergeable();
    int is_mergeable_point_line();
    int is_point_or_line() const { return kind() == 0 || kind() == 1; }
    // The shape group of the geometry object (0 point-like, 1 line, 3 curve).
    int dispatch_kind() const;

    // Labelling and the floods of the equivalence classes.
    int label_identical(int counter, int pass);
    int label_by_kind(int counter, int& second_counter, int& perpendicular, int pass, int all_members);
    int flood_label(int a, int pass, d_node* from);
    void premark_identical(int m);
    int flood_parallel(int a, int& perpendicular, int pass, d_node* from);
    void premark_parallel(int m);
    int flood_concentric(int a, int pass, d_node* from);
    void premark_concentric(int m);
    int flood_equal_radius(int a, int pass, d_node* from = nullptr);
    int flood_ellipse_class(int code, int a, int pass, d_node* from = nullptr);
    int flood_line_class(int a, d_node* from = nullptr);

    // Graph queries. Stacks receive incidence entries (edges) or nodes.
    g_node* find_fixed_through_rigid(d_node* came_from = nullptr);
    g_node* find_frozen_through_rigid(d_node* came_from = nullptr);
    g_node* find_placed_through_rigid(d_node* came_from = nullptr);
    void collect_foreign_edges(pointer_stack& stack, d_node* came_from = nullptr);
    void collect_edges_of_type(int d_type, pointer_stack& stack, d_node* came_from = nullptr);
    void collect_edges_of_types_limited(int d_type1, int d_type2, pointer_stack& stack, int limit,
                                        d_node* came_from = nullptr);
    void collect_open_edges(pointer_stack& stack, d_node* came_from = nullptr);
    void collect_open_edges_of_type(int d_type, pointer_stack& stack, d_node* came_from = nullptr);
    void collect_open_edges_of_types(int d_type1, int d_type2, pointer_stack& stack, d_node* came_from = nullptr);
    void collect_region_exits(int selector, pointer_stack& stack);
    void collect_region_exits_of_type(int selector, int d_type, pointer_stack& stack);
    void collect_open_region_exits(int selector, pointer_stack& stack);
    void collect_open_region_exits_of_type(int selector, int d_type, pointer_stack& stack);
    // Nodes into nodes, rigid-link entries into entries when given.
    void collect_rigid(pointer_stack& nodes, pointer_stack* entries, d_node* came_from = nullptr);
    void set_mark_through_rigid(std::uint32_t mark, d_node* came_from = nullptr);
    void clear_mark_through_rigid(std::uint32_t mark, d_node* came_from = nullptr);
    void collect_rigid_set(std::uint32_t mark, pointer_stack* stack);
    void collect_second_list_entries(pointer_stack& stack, d_node* came_from = nullptr);
    d_node* find_joining_constraint(g_node* other, int both_ways);
    g_node* find_point_through_identical();
    // The first point other than this node reached through active concentric
    // constraints and rigid links at nodes with a centre (a circle's centre
    // point); null when none.
    g_node* find_identical_partner();
    // Equal-distance groups: whether one of the node's distances to another
    // identical class is a group member; that grouped distance to g; the far
    // end of b's grouped distance in the group of this node's one to a;
    // whether this node's to a and b's to c share a group; the group number
    // of this node's grouped distance to g (0 when none).
    int has_grouped_distance();
    d_node* grouped_distance_to(g_node* g);
    g_node* grouped_distance_partner(g_node* a, g_node* b);
    int same_distance_group(g_node* a, g_node* b, g_node* c);
    int distance_group_number(g_node* g);
    // The first item the walks from this node and from other both meet: with
    // flag a constraint, without it a node (null when none).
    struct reachable_item {
        g_node* node = nullptr;
        constraint_node* constraint = nullptr;
    };
    reachable_item find_common_reachable(g_node* other, int flag, g_node* skip = nullptr);
    // Collects the chain of nodes and constraints that takes this node's
    // freedoms (nodes, boundary nodes, constraints); 0 as soon as a node of
    // the chain has more freedoms taken than it has (what was collected stays).
    int collect_dof_chain(class node_collection& out, int selector, int start = 0, d_node* came_from = nullptr);
    // Under mark, pushes this node and, recursively, the nodes joined to it by
    // the selector's constraints (d_node::test_by_kind); a node already marked
    // answers 1, a node inside a composite fails the collection. With check,
    // the constraints of a node that neither share the selector's label nor
    // have a variable count against its freedoms (running: the count handed
    // down), and a symmetry edge fails the collection. 0 when it fails.
    int collect_linked_nodes(pointer_stack& stack, std::uint32_t mark, int selector, int check, int running = 0,
                             d_node* from = nullptr);
    g_node* common_coincident_line(g_node* other);
    int find_path_to(g_node* target, int selector, pointer_stack& stack, std::uint32_t mark, d_node* came_from = nullptr);
    g_node* find_fixed_through(int selector, std::uint32_t mark);
    int has_angular_constraint_to(g_node* other);
    r_node* radius_group_link();
    int collect_redundant_parallels(pointer_stack& stack, d_node* came_from = nullptr);
    int link_parallel_classes(node_list* constraints);
    int mark_parallel_class(std::uint32_t mark, int clear, d_node* came_from = nullptr);
    void number_depth(int depth);

    // The node's active entries of d_type to other nodes, leaving out
    // satisfied and over-defined constraints (status 4 and 11).
    void collect_active_edges_of_type(int d_type, pointer_stack& stack);
    // The active entries whose constraint is not skip, not a rigid link and
    // leads to a node of another identical class; through rigid links on
    // from the far node.
    void collect_unflagged_edges(pointer_stack& stack, d_node* skip = nullptr);
    // This node when it is fixed geometry, else the first fixed node through rigid links.
    g_node* find_fixed_reachable();

    // Mirror predicates about an axis line (constructive/composites). Whether
    // the node is its own mirror image (all_entries: hidden entries count
    // too); out receives the ZEM_COINCIDENT that puts a point on the axis.
    int coincides_with(g_node* axis, int all_entries, d_node** out);
    int find_coincidence(g_node* axis, int all_entries, d_node** out);
    // A member edge of this node, or of a node rigidly linked to it, whose
    // partner is identical to a and whose axis is identical to b.
    d_node* find_mirror_edge(g_node* a, g_node* b, d_node* skip);
    int has_mirror_edge(g_node* a, g_node* b);
    int is_mirror_of(g_node* image, g_node* axis);
    // The node's mirror image: itself, the partner across a member edge about
    // the axis, or null.
    g_node* mirror_about(g_node* axis);
    // The label class the reflection in the axis maps the node's class to.
    int mirrored_label(g_node* axis);
    // For an axis line: the class a parallel (concentric) class a maps to; 0
    // when the axis does not map it.
    int mirror_parallel_label(int a);
    int mirror_concentric_label(int a);
    // The member edges reached through rigid links and point-point concentric
    // constraints (active ones; _after: the hidden ones); mark guards the path.
    void collect_symmetry_edges(pointer_stack& stack, std::uint32_t mark);
    void collect_symmetry_edges_after(pointer_stack& stack, std::uint32_t mark);

    // Symmetric resolution (constructive/resolve): status 6 (placed with its
    // mirror partner), 7 (a chain of mirrored nodes) or 0; out receives the
    // chain end when given.
    int analyse_symmetry(g_node** out);
    int symmetric_pair_status();
    int symmetric_chain_status();
    // The resolve tests of statuses 6 and 7 (-1, 0 or 1) and their weights
    // (into resolve_weight).
    int symmetric_resolve_test();
    int symmetric_pair_resolve_test();
    void compute_symmetric_weight();
    void compute_symmetric_pair_weight();
    // The constraints of the pair this node forms with its mirror partner
    // (member edges aside; equal radii when asked); edge receives the member
    // edge.
    void collect_symmetry_constraints(pointer_stack& stack, d_node** edge, int with_equal_radius);
    // The entries of a chain of mirrored nodes: other constraints onto
    // others, member edges onto members (either may be null).
    void collect_chain_entries(pointer_stack* others, pointer_stack* members, g_node* skip);
    int symmetry_chain_ok(pointer_stack& stack, std::uint32_t mark, g_node* skip);
    // The mirror composites of statuses 6 and 7 (constructive/composites): 1 made and committed.
    int make_symmetric_composite(g_node_list* placed, g_node_list* main, int* counter);
    int make_symmetric_pair_composite(g_node_list* placed, g_node_list* main, node_list* internal, int* counter);

    // Walks. The first step of a traversal: with a filter, marks the node and
    // lets the filter visit it; without one, clears bits from it. 0 when the
    // walk goes on from the node.
    int traverse_marked(traversal_filter* filter, std::uint32_t bits);
    void clear_mark_region(std::uint32_t bits) { traverse(nullptr, nullptr, bits); }
    void end_traversal(traversal_filter* filter);
    void move_geometry_recursive(const transform2& t);
    void restore_change_level(int flag);
    void spread_not_consistent_pair(g_node* other);
    void spread_not_consistent_from(pointer_stack& entries);

    // The fields the walks read most come first, beside the list links (the
    // first two cache lines of the node's record): the incidence list, the
    // geometry with its type code, the statuses and the labels.
    node_incidence incidence;
    owned_geometry geometry;
    int status = 12;
    int freedoms = 0;
    int fixing = FIXING_FREE;
    int identical_label = 0;
    int parallel_label = 0;
    int concentric_label = 0;
    std::unique_ptr<incidence_list> second_incidence;
    g_node* composite = nullptr;
    int previous_status = 12;
    int solve_mark = 0;
    int equal_radius_label = 0;
    int fifth_label = 0;
    g_node** members = nullptr;
    double resolve_weight = 0.0;
    int level = -1;
    int node_id = 0;
    void* merge_visit = nullptr;
    int solve_state = 0;
    int solve_state_data = 0;
    void* numeric_entry = nullptr;
    int incremental_flag = 0;
    int moved_index = -1;
    // The configuration answer chosen when the node was committed (-1 none),
    // the order in which nodes were committed, and 1 once solving moved it.
    int construction_state = 0;
    int sequence = 0;
    int moved = 0;
    int change_level = 2;
    // Both owned by the node: freed when the evaluation resets or releases them.
    std::unique_ptr<drag_record> drag_data;
    // The drag record's fields; 0 or null without one, and the setters do
    // nothing then.
    int drag_state() const { return drag_data ? drag_data->state : 0; }
    int drag_count() const { return drag_data ? drag_data->count : 0; }
    g_node* drag_partner() const { return drag_data ? drag_data->partner : nullptr; }
    g_node* drag_second_partner() const { return drag_data ? drag_data->second_partner : nullptr; }
    void set_drag_state(int s)
    {
        if (drag_data)
            drag_data->state = s;
    }
    void set_drag_count(int n)
    {
        if (drag_data)
            drag_data->count = n;
    }
    std::unique_ptr<geometry_refresh_hook> refresh_hook;
    int reported_status = 0;
    int previous_reported_status = 0;
    int underdefined = 0;
    int previous_underdefined = 0;

private:
    template <class Test>
    g_node* find_through_rigid(Test test, d_node* came_from);
    void collect_edges(int open, int d_type1, int d_type2, pointer_stack& stack, int limit, d_node* came_from,
                       std::uint32_t mark);
    void region_exits(int open, int selector, int d_type, pointer_stack& stack, std::uint32_t mark, int clear);
    void collect_rigid_marked(pointer_stack& nodes, pointer_stack* entries, std::uint32_t mark, d_node* from);
    g_node* find_point_marked(std::uint32_t mark, int clear);
    int flood_radius_class(int code, int a, int pass, d_node* from);
    void premark_radius_class(int code, int m);
    void merge_class_into(int code, int label_value);
    void make_geometry(void* source, int type, int adopt, int proxy);
    void assign_order_number();
    void report_changes();
};

// The label reached from node's class through the axes of the member
// entries popped from the stack, in turn.
int mirror_label_through(g_node* node, pointer_stack& member_entries);
// Whether a and b correspond through the axis (flag 0: the same kind and label).
int mirror_matches(g_node* a, g_node* b, g_node* axis, int flag);

// Redundant during labelling: pass 1 hides the entries, pass 0 sets status 10 and hides.
void handle_redundant_constraint(d_node* d, int pass);
// Debugging hooks of the passes; they do nothing.
void debug_hook(const char* message, g_node_list* first, g_node_list* second);
void debug_hook0();
// Geometry types 5, 6, 8 and 9.
int is_derived_type(const node_geometry* g);

// The g status reported for a free node of internal status s.
int g_status_of(int s);
// Degrees of freedom of a geometry type.
int type_freedoms_of(int type);
