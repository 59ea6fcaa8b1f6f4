#pragma once
// The numeric subsystem: one connected part of the sketch that no construction
// places, gathered as free geometry (members), the fixed or placed geometry it
// touches (boundary) and the constraints between them. This header holds the
// records and the steps that run before any numbering: gathering, pruning,
// measuring, ordering, rotation centres, the trial perturbation and lookups.

#include "constructive/resolve/motion_reference.h"
#include "containers/node_link.h"
#include "model/pointer_stack.h"
#include "model/transform2.h"
#include "model/vector2.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class constraint_node;
class constraint_term;
class d_node;
class g_node;
class g_node_list;
class incidence_entry;
class node_geometry;
class term_list;
class num_matrix;
struct band_step_orders;
class num_vector;
struct rank_tolerances;

// Freedom states of a numeric_geometry_entry.
enum freedom_state_code : int {
    freedom_free = 0,
    freedom_no_variable = 1,
    freedom_held = 2,
    freedom_unneeded = 3,
    freedom_frozen = 4
};

// The per-geometry scratch record of the numeric solver; the derivative code
// keeps its partial derivatives and step scales here.
struct geometry_variables {
    explicit geometry_variables(node_geometry* g);

    // Partials 0, step scales res_size, the rotation freedom's scale x pi/8;
    // answers the rotation freedom or -1.
    int reset();
    // The stored type of the geometry, 9 without one.
    int kind() const;
    // The geometry's own kind query, 9 without one.
    int geometry_kind() const;

    node_geometry* geometry;
    vector2 centre;
    double scale = 1.0;
    int reversed = 0;
    int centre_only = 0;
    double partials[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    double step_scales[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    double parameter_derivative = 0.0;
    double parameter_step_scale = 100.0;
};

class numeric_geometry_entry {
public:
    // n freedoms, base code a: every freedom gets code a, state 1 when a < 0.
    void init(g_node* node_, int n, int base_code);
    // Frees the arrays and the variables record unless not the owner.
    void release();

    // Freedom i's code or variable; freedom 0's when i is out of range. An
    // entry without freedoms answers a scratch slot that reads 0 and forgets
    // what is written into it.
    int& variable_slot(int i);
    int freedom_state(int i) const;
    void set_freedom_state(int i, int s);
    int freedom_count() const { return static_cast<int>(codes.size()); }

    int not_owner = 0;
    std::vector<int> codes;
    std::vector<int> states;
    int opposite_rotation = 0;
    int closeness = 0;
    int alias = 0;
    int first_variable = 0;
    g_node* node = nullptr;
    geometry_variables* variables = nullptr;

private:
    int scratch_ = 0;
};

struct numeric_constraint_entry {
    constraint_node* constraint = nullptr;
    int alias = 0;
    constraint_term* term = nullptr;
};


// A list of terms whose owner is the subsystem.
class term_list : public node_list {
public:
    explicit term_list(class numeric_subsystem* owner_) : owner(owner_) {}
    class numeric_subsystem* owner;
};

class numeric_subsystem {
public:
    numeric_subsystem(g_node* seed_, int option_);
    virtual ~numeric_subsystem();
    numeric_subsystem(const numeric_subsystem&) = delete;
    numeric_subsystem& operator=(const numeric_subsystem&) = delete;

    virtual void collect_members();

    void prune_members();
    void measure_members();
    void order_members();
    void perturb(double f);
    void set_rotation_centres();
    void set_rotation_centre(numeric_geometry_entry& entry, g_node* node = nullptr);
    void release_numbering();

    // The numberings: every constraint gets its term and rows, every member
    // freedom a variable index or a negative number. The analysis numbering
    // answers 1; the solve numbering answers the single-curve hold on attempt 0
    // of a one-member subsystem, else 0.
    int number_for_analysis(int mode);
    int number_for_solving(int attempt);
    void set_up_entries();
    void add_geometry_entry(numeric_geometry_entry& entry, int base_code);
    void detect_aliases();
    // Geometry that stands for one node (the represented-node query answers
    // the same node) is moved onto the first entry for it and uses that
    // entry's variables: members onto boundaries, later members onto earlier.
    void detect_geometry_aliases();
    // The list a constraint's term goes into; none when it gets no term.
    term_list* term_list_for(constraint_node* c);
    void copy_shared_freedom(numeric_geometry_entry& entry, int freedom);
    int freedom_needed(g_node* node, int freedom);
    // The members freedom_needed asks, by node and by identical label: set while a
    // numbering gives out the variables (a pass over the members for each freedom
    // made that quadratic in the part), empty otherwise.
    struct identical_members {
        std::unordered_map<const g_node*, std::vector<int>> by_node;
        std::unordered_map<int, std::vector<int>> by_label;
        bool built = false;
    };
    identical_members identical_index;
    int entry_needs_freedom(numeric_geometry_entry& entry, int freedom);
    void set_line_reversal(numeric_geometry_entry& entry, int member_index);
    // The restrictions; each answers 1 when it needs nothing more (hold_scale:
    // 0 when a gauge row is needed).
    int hold_position();
    int hold_rotation();
    int hold_scale();
    int hold_single_curve();

    // Freedoms settled by labels share the earlier entry's variable: codes
    // copied, members moved onto their source. A freedom is shared once.
    void share_by_labels();
    // Mirrored members start as the mirror images of their partners (the
    // parts of the symmetry that act), and points on a symmetry axis start
    // on it; freedoms that an earlier rule shared are left alone.
    void share_by_mirror();
    // The move t of node n, given to every member geometry sharing the
    // freedoms of n's entry (composed whenever it is not the identity).
    void apply_to_sharers(g_node* n, const transform2& t);
    // The closeness verdict of the concentric group of e's node.
    int close_enough(numeric_geometry_entry& e);
    // Boundary onto boundary: codes only.
    void share_codes(numeric_geometry_entry& source, numeric_geometry_entry& target);
    // Onto a member: codes and the member's geometry moved.
    void share_into_member(numeric_geometry_entry& source, numeric_geometry_entry& target);
    // After a trial perturbation: every member whose freedom shares a number
    // with an earlier entry's is moved back onto that entry's geometry.
    void realign_shared();
    void realign_pair_of(numeric_geometry_entry& source, numeric_geometry_entry& member);
    // Whether a path of constraints of the selector's class (d_node::accepts:
    // 1 concentric-like, 2 rigid, 4 equal radius, 5 major, 6 minor radius)
    // joins p to r, aliases followed when the option is clear; always for 3.
    int labels_connected(g_node* p, g_node* r, int selector);
    // The sense code (1, 2 or 3) of the direction path from y to x; 0 when
    // there is no such path.
    int direction_sense(g_node* x, g_node* y);
    // Turns node parallel (perpendicular) to target in the sense a direction
    // path gives, else the nearer way; composes the turn onto t and answers
    // whether it moved.
    int align_parallel_to(g_node* node, g_node* target, transform2& t);
    int align_perpendicular_to(g_node* node, g_node* target, transform2& t);
    // The direction rules of sharing (move 0: codes only). r turned onto
    // target when their labels make them parallel or perpendicular; the set
    // turned by its first oriented member so related; a set source's
    // oriented members shared into r.
    int turn_onto(g_node* r, g_node* target, int move);
    int turn_set_onto(g_node* set, g_node* target, int move);
    void share_from_set(numeric_geometry_entry& source, numeric_geometry_entry& target, int move);
    // Every member that stands for another entry's node is moved onto it.
    void move_aliases_home();

    // The pattern searches of the term choice. The collinear-distance term of
    // a one-equation ZEM_DISTANCE between two points that lie on one line
    // (none without a list or a line; while the drag-as-equation flag is set
    // the side of the line is recorded in the dimension first); the line both
    // points lie on; the tangent-at-point term for a ZEM_COINCIDENT from the
    // entry at its point end, built on the active list (chain_mark set on the
    // coincidences it holds, skip_mark on one it absorbs).
    constraint_term* make_collinear_distance_term(d_node* d, int first_row, term_list* list);
    g_node* find_common_line(g_node* q, g_node* r);
    constraint_term* make_tangent_chain_term(incidence_entry* e, int first_row, std::uint32_t skip_mark,
                                             std::uint32_t chain_mark);
    // The ZEM_COINCIDENT entries at the geometry concentric with n (boundary
    // from the last, then members; a circle's only when they act at its centre).
    void coincidences_at(g_node* n, pointer_stack& stack);
    // The boundary (from the last) and member nodes by concentric label, in the
    // order coincidences_at visits them; set while the terms are made, when
    // every distance asks for its ends' coincidences (neither list changes then).
    const std::unordered_map<int, std::vector<g_node*>>* concentric_places = nullptr;
    // n when it has an entry, else the first member, then boundary node, of
    // n's identical class; none.
    g_node* entry_node_for(g_node* n);
    // Whether s has an active constraint of d_type to target, directly or
    // through the mirror images across symmetries.
    int mirror_related(g_node* s, g_node* target, int d_type);
    // Whether e's constraint is one of this part's (or protected); else e
    // becomes a usable mirror image of it when there is one (0 when none).
    int usable_or_mirrored(incidence_entry*& e, std::uint32_t mark);

    // Freedom table by geometry kind.
    static int freedom_count(int kind);
    static int rotation_freedom(int kind);
    static int is_position_freedom(int kind, int i);
    static int radius_freedom(int kind);
    static int minor_radius_freedom(int kind);
    static int position_freedom(int) { return 0; }

    // Solving: the damped Newton run of a numbered part (1 solved, 0 failed and
    // restored, 2 the rows became dependent and the caller may relax), the
    // Jacobian of every active row with the per-variable step limits, and the
    // pre-move the rank test makes before it asks again (1 when it moved).
    int newton_solve(int relax_allowed, int carry_boundary);
    void build_jacobian(num_matrix& j, num_vector& limits);
    int premove_for_rank();
    // The members get state 6 and the terms with dependent rows are marked
    // over defined; with report set the over-definition spreads along labels.
    void mark_dependent(int report);

    // The analysis: 0 leave the part to the other solvers, 1 every row is
    // independent, 2 some rows are dependent and the part may stand as one
    // over-defined cluster; also kept in outcome. condition (may be null)
    // receives the rank test's condition on outcome 1; near_rank (may be
    // null) perturbs the members first when nonzero and receives the rank
    // test's gap.
    int analyse(double* condition, int allow_over_defined, int check_all, int numbering_mode, int* near_rank);
    // The rank of the rows with the members back where they stood before
    // the analysis moved them: row_count (row_marks and condition written)
    // when every row is independent there, else rank unchanged.
    int rank_where_drawn(int size, const rank_tolerances& tolerances, double& condition, int rank);
    int must_leave();
    int requires_numeric();
    int only_angular_or_rigid();
    // The floating-motion test: 1 when the variables cannot also absorb the
    // free rigid motions of the part.
    int too_few_variables();
    // After the numbering of an analysis whose rows are all independent: 1
    // when the part has no boundary, holds only points (two at least) and
    // lines, its rows fix its scale and its variables exceed its rows by
    // exactly the rigid motions the numbering left free, so that nothing but
    // a rigid motion of the whole can move it (numbering_mode as the
    // analysis's).
    int rigid_when_floating(int numbering_mode);
    // After the numbering of an analysis whose rows are all independent: 1
    // when the part has a boundary, holds only points and lines with every
    // freedom a variable of its own, its rows fix its scale and there are as
    // many rows as variables, so that the part has no freedom of its own and
    // moves only as its boundary does.
    int fixed_by_boundary();
    // Whether every member is a point or a circle (no alias).
    int points_and_circles_only();
    // 1 when the rows fix the scale (hold_scale) and the part has no
    // variable, inequality or objective terms.
    int plain_rows_fix_scale();
    int ring_on_direction_cycle();
    int classify_dependent();
    void spread_over_definition();
    void spread_by_label(int selector);
    // Local kind: 15 worth a local solve, 14 a line with one angle too many,
    // 0 not worth trying.
    int count_freedoms();

    // Outcome operations.
    void move_members_to(g_node_list* list);
    void set_member_states(int state, g_node_list* list);
    void set_node_states(g_node* node, int state);
    void release_members(g_node_list* pending, g_node_list* solved);
    void move_and_mark_dependent(g_node_list* list);
    void transfer_to_cluster(g_node_list* member_list, g_node_list* solved);

    // The steps of the Newton run. Rows of active terms whose first row is -1
    // and of inactive inequality terms take no part.
    int newton_iterate(int relax_allowed, int pseudo_inverse_allowed);
    // The Newton runs' size x size Jacobian, all zeros, with write notes: the one the
    // last run built when it has that size and kept its notes (its noted elements
    // cleared), a new one otherwise. A part solved again and again (the passes, the
    // drag) so clears the few elements its rows write, not size^2.
    num_matrix& newton_jacobian(int size);
    // The drag driver, for parts that hold a drag edge: Newton on the
    // optimality (KKT) system of the objective (the drag edge's squared
    // distance) with every equation row held. 1 converged (the geometry stays
    // moved, the terms are told), 0 failed (the members are restored).
    int constrained_iterate(int relax_allowed, int pseudo_inverse_allowed);
    // Its parts. g = grad f - J^T lambda (answers |g|^2); H = hess f -
    // sum lambda_k hess c_k; K = [H, -J^T; -J, 0]; l = (g, -c); lambda += the
    // multiplier part of t; stationary unless some |g_i| and some multiplier
    // step both exceed the tolerance (res_linear when loose, else the second
    // tolerance).
    double lagrangian_gradient(num_vector& g, const num_matrix& j, const num_vector& lambda);
    void lagrangian_hessian(num_matrix& h, num_vector& d, const num_vector& lambda);
    void assemble_kkt_matrix(const num_matrix& j, const num_matrix& h, num_matrix& k);
    void assemble_kkt_rhs(const num_vector& g, const num_vector& c, num_vector& l);
    void update_multipliers(const num_vector& t, num_vector& lambda);
    int is_stationary(const num_vector& g, const num_vector& t, int loose);
    // No variable of the step moves beyond its scale d: the whole step, the
    // multiplier part with it, shrinks by the smallest ratio below 1.
    void scale_kkt_step(num_vector& t, const num_vector& d);
    // Moves every member by the average placement of the boundary when every
    // boundary geometry has moved.
    void carry_members();
    // The strict tolerances of this run: size with origin x small tolerance,
    // at most res_linear and angle factor x second tolerance.
    void set_iteration_tolerances();
    // Inequality rows active at the start: steps on the inequality rows alone.
    int first_step(num_matrix& j, num_vector& r, num_vector& limits, num_vector& step);
    // r = every active row's residual; answers the sum of squares.
    double residual_norm(num_vector& r);
    // loose: res_linear and angle factor x second tolerance, else the run's.
    int converged(const num_vector& r, int loose);
    void apply_step(const num_vector& step);
    int after_step_update();
    int freeze_small_radii();
    // Shortens a step that would take a radius below its floor; 0 refuses it.
    int bound_radius_step(num_vector& step);
    // 0 nothing changed, 1 activity changed, 2 the inequality rows made more
    // rows than variables, 3 an inequality oscillates.
    int update_inequalities(const num_vector& r, int force);
    int force_oscillating(int relax_allowed);
    int rows_dependent(int mark);
    void perturb_and_retry(double f);
    void commit_terms();

    int contains_geometry(const g_node* node, int with_boundary) const;
    int contains_constraint(const constraint_node* c) const;
    numeric_geometry_entry* entry_by_code(int code);
    g_node* representative(g_node* node);
    g_node* member_representative(int i);
    numeric_geometry_entry* entry_of(g_node* node);
    int first_variable_code(g_node* node);
    geometry_variables* variables_of(g_node* node);
    constraint_term* objective_term() const;

    int member_count() const { return static_cast<int>(members.size()); }
    int constraint_count() const { return static_cast<int>(constraints.size()); }
    int boundary_count() const { return static_cast<int>(boundary.size()); }
    int ring_count() const { return static_cast<int>(rings.size()); }

    g_node* seed;
    std::vector<numeric_geometry_entry> members;
    std::vector<numeric_constraint_entry> constraints;
    std::vector<numeric_geometry_entry> boundary;
    std::vector<d_node*> rings;
    int variable_count = 0;
    int row_count = 0;
    int base_rows = 0;
    int matrix_size = 0;
    int no_variable_count = 0;
    std::unique_ptr<num_matrix> newton_matrix;
    // The band orderings of the last Newton step, kept for the steps after it.
    std::unique_ptr<band_step_orders> band_orders;
    int option;
    int outcome = 0;
    std::vector<int> row_marks;
    int drag_as_equation = 0;
    // Set by the analysis when every member and constraint takes part in the
    // rows' dependency (the part has no independent rest).
    int dependent_throughout = 0;
    // Set by the analysis when rigid_when_floating holds: the part keeps its
    // shape wherever it is put, and its trial pass moves it as one whole.
    int keeps_its_shape = 0;
    // Set by the analysis when fixed_by_boundary holds with every row
    // independent: the trial pass does not move the members (a trial solve
    // from its own start could end on a nearby second solution of the rows).
    int held_by_boundary = 0;
    // Set by the analysis when every row is independent and the part, of
    // points and circles alone, keeps freedoms of its own (more
    // variables than rows) without keeping its shape: its trial pass solves
    // it from where the real pass starts and moves the members at that
    // solution (a trial solve from a moved start could end on a second
    // solution of the rows, and every member it moves would read free).
    int free_of_its_own = 0;
    // Set by the over-defined cluster while it solves: a part with more rows
    // than variables, or with dependent rows, is iterated with least-squares
    // steps (the damped normal equations) instead of judged where it starts.
    int solve_over_determined = 0;
    // The largest part (members) the analysis reads and the clusters solve:
    // the rank test and each least-squares step decompose a dense matrix of
    // the part's variables, in time with their cube and memory with their
    // square (about 7 s at 2,000 variables; hours and 4 GB at 15,000), so a
    // larger part is left where it was drawn. Tests set it lower.
    static int dense_member_limit;
    // Set by the analysis for a part it did not read for that limit.
    int beyond_dense_limit = 0;
    int moved = 0;
    int geometry_flag = 0;
    double size = 0.0;
    double size_with_origin = 0.0;
    // When set, the drag driver takes every row's curvature from differences
    // of its Jacobian row instead of the rows' blocks (the benchmarks' way of
    // timing the blocks against the differences they replace).
    static int difference_curvature;
    double linear_tolerance = 0.0;
    double angular_tolerance = 0.0;
    vector2 centre;
    term_list active_terms{this};
    term_list variable_terms{this};
    term_list inequality_terms{this};
    term_list objective_list{this};
    int variant = 0;

protected:
    // Sizes an entry array from a stack, entry 0 the last pushed.
    static void fill_entries(std::vector<numeric_geometry_entry>& out, const pointer_stack& stack);
    static void fill_constraints(std::vector<numeric_constraint_entry>& out, const pointer_stack& stack);
};

class local_numeric_subsystem : public numeric_subsystem {
public:
    explicit local_numeric_subsystem(g_node* seed_) : numeric_subsystem(seed_, 1) {}
    void collect_members() override;
    // The resolve step's local test: analyse with check all and nothing else.
    int analyse_with(double* condition, int keep_first_angular_);

    int keep_first_angular = 0;
};

// The trial move of one member: a turn by k e about the centre, a shift and
// two radius scales that differ from member to member.
void perturbation_transform(transform2& out, int k, double e, double size, const vector2& centre);
