#pragma once
// The inner object of one dimension_system: node lists, counters and
// tolerances, writers and evaluation state. Every public method of
// dimension_system is implemented by the member of the same name here.

#include "interface/zem_codes.h"
#include "model/g_node_list.h"
#include "model/system_state.h"
#include "model/transform2.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class dimension_system;
class fitted_side_starts;
class g_node;
class d_node;
class r_node;
class v_node;
class e_node;
class node_heap;
class journal_writer;
class xmit_writer;
class deduction_workspace;
struct transform2;

// The engine's version, printed in the journal and transmit headers.
extern const char* const zem_version;

class system_core {
public:
    // res_linear and size are validated by engine_settings: either out of range
    // gives the defaults 1e-8 and 1e-11.
    system_core(dimension_system* owner, double res_linear, double size);
    ~system_core();
    system_core(const system_core&) = delete;
    system_core& operator=(const system_core&) = delete;

    system_state* state_record() const { return state.get(); }
    engine_settings* settings() const { return state->settings.get(); }

    // Options and modes.
    void set_option(int option);
    void set_non_algebraic(int logical);
    int set_node_transform_mode(int mode);
    void restore_node_transform_mode();
    void save_node_transform_mode(int mode);

    // The public methods (dimension_system forwards to these).
    g_node* add_g(void* record);
    d_node* add_d(void* record, g_node* g1, g_node* g2);
    d_node* add_d3(void* record, g_node* g1, g_node* g2, g_node* g3);
    d_node* add_d4(void* record, g_node* g1, g_node* g2, g_node* g3, g_node* g4);
    // add_d3's ZEM_MIDPOINT: the midpoint d_node with g3 as the midpoint.
    d_node* add_midpoint(void* record, g_node* g1, g_node* g2, g_node* g3);
    r_node* add_r(void* record, g_node* g);
    v_node* add_v(void* variable);
    v_node* add_vd(void* variable, d_node* d);
    v_node* add_vr(void* variable, r_node* r);
    e_node* add_e(void* record);
    e_node* add_e_value(double value);
    e_node* add_e_pointer(void* record, double value);
    int add_v_to_e(double* coefficient, e_node* e, v_node* v);
    int add_v_to_e_value(double coefficient, e_node* e, v_node* v);
    int move_to_set(g_node* member, g_node* set);

    void erase_g(g_node* g);
    void erase_d(d_node* d);
    void erase_r(r_node* r);
    void erase_v(v_node* v);
    void erase_e(e_node* e);
    void fix(g_node* g);
    void freeze(g_node* g);
    void changed_d(d_node* d, int longevity);
    void changed_r(r_node* r, int longevity);
    void changed_e(e_node* e, int longevity);
    void change_g_pointer(g_node* g, void* record);
    void change_d_pointer(d_node* d, void* record);
    void change_r_pointer(r_node* r, void* record);
    void change_v_pointer(v_node* v, void* variable);
    void change_e_pointer(e_node* e, void* record);
    int change_chirality(d_node* d, g_node* g);

    int status_g(g_node* g);
    int status_v(v_node* v);
    int status_d(d_node* d);
    int status_r(r_node* r);
    int status_e(e_node* e);
    int underdefined_status(g_node* g);
    int enquire_transform(g_node* g, double (*m)[3], double* scale1, double* scale2);
    double value(v_node* v);
    void help_point(g_node* g, d_node* d, double* out);
    double help_parameter(g_node* g, d_node* d);
    int list_g_nodes(g_node** nodes, int capacity);
    int list_d_nodes(d_node** nodes, int capacity, v_node** variables, int variable_capacity);
    int list_r_nodes(r_node** nodes, int capacity, v_node** variables, int variable_capacity);
    int list_e_nodes(e_node** nodes, int capacity);
    int list_v_nodes(v_node** nodes, int capacity);
    int check(int d_type, g_node* g1, g_node* g2, g_node* g3, double* direction, g_node* line);
    int check_dimension4(void* record, g_node* g1, g_node* g2, g_node* g3, g_node* g4);

    void evaluate(int count, g_node** moved, int solve_mode);
    int re_evaluate(int count, g_node** moved, int logical, int solve_mode);
    int transform_and_evaluate(int count, g_node** nodes, double (*matrix)[3], double* values, int option,
                               ZEM_drag_res* result, int solve_mode);
    int transform_and_evaluate2(int count, g_node** nodes, double (**matrices)[3], double* values, int option,
                                ZEM_drag_res* result, int solve_mode);
    int transform_and_evaluate3(int count, g_node** nodes, double (**matrices)[3], double* values,
                                const ZEM_drag_trans* drag_trans, int option, ZEM_drag_res* result,
                                int solve_mode);
    void move_and_evaluate(int count, g_node** nodes, double (**matrices)[3], double* first, double* second,
                           int solve_mode);
    void reset(int logical);
    void undo_evaluation();
    void constraint_balance(int* a, int* b, int* c);

    int autodimension();
    void add_autodimension_mask(int g_type1, int g_type2, int d_type, int mask, int count, g_node** first,
                                g_node** second, double* direction, g_node* line);
    // The stages of autodimensioning (evaluation/autodimension.cpp): each
    // answers 1 to go on. abandon_autodimension is the full reset after an
    // abort: no candidate, trial constraint, heap or mask is left.
    int begin_autodimension();
    int generate_candidates();
    int end_generation();
    int process_candidates();
    void finish_autodimension();
    void abandon_autodimension();
    // Re-analyses and solves with the candidate constraints as they stand,
    // computing statuses without reporting them.
    int trial_evaluation();
    int autodimension_complete();
    // Drops the autodimension masks that name g or one of its members (g is
    // being erased).
    void forget_masks_of(g_node* g);
    void erase_pending_trial();
    // Tries the constraints of d_type that the sketch satisfies within the
    // tolerances between pairs with an under-defined geometry
    // (evaluation/autoconstrain.cpp); the system is reset at the end.
    void autoconstrain(double linear, double angular, int d_type);
    int deduce_constraints0(double linear, double angular, int d_type);
    int deduce_constraints1(double linear, double angular, int d_type, g_node* g1);
    int deduce_constraints2(double linear, double angular, int d_type, g_node* g1, g_node* g2);
    int deduce_constraints3(double linear, double angular, int d_type, g_node* g1, g_node* g2, g_node* g3);
    int deduce_constraints4(double linear, double angular, int d_type, g_node* g1, g_node* g2, g_node* g3,
                            g_node* g4);

    int journal();
    int debug_xmit(const char* file_name, int number);

    // The system reset behind set_option and evaluation: switches for the
    // chirality list, forced undo of reductions and restoring node states.
    void reset_system(int chirality_list, int forced_undo, int restore_node_states);
    // Erases the d_nodes that refer to g other than as an end (symmetry axis,
    // midpoint, second pair of an equal distance).
    void erase_attached_d_nodes(g_node* g);

    // The evaluation driver's stages (evaluation/evaluation_driver.cpp): each
    // answers 1 to go on with the chain or 0 to stop it.
    int begin_evaluation(int mode);
    // Starts a pass on the kept analysis: the geometry read again from the
    // application, every node's and constraint's report made ready anew.
    // keep_constraints: the constraints' statuses are kept (as the values to
    // go back to) in the walk that prepares them, not by
    // keep_and_output_previous(1) before.
    void restart_kept_analysis(int keep_constraints = 0);
    void keep_and_output_previous(int constraints_later = 0);
    void rebuild_work_lists();
    void measure_model();
    void refresh_all_geometry();
    void undo_reductions();
    void dissolve_analysis();
    void abandon_evaluation();
    int prepare_solving();
    // prepared: the system's constraint lists were prepared since the last
    // pass and nothing changed them since (only the candidate lists are then
    // prepared here).
    int clear_pass_marks(int prepared = 0);
    int perturb(int flag);
    int perturb_free_nodes(double scale, int flag);
    void perturb_free_clusters(int step, double scale);
    int solve_nodes(int first_pass, int flag);
    // The order the perturbed pass solved in, kept for the real pass after
    // it while the solved list's changes count reads pass_order_changes (the
    // same nodes in the same places: the merged nodes, their sides and what
    // the order is made from are as they were); prepare_solving and the
    // real pass drop it.
    std::vector<g_node*> pass_order;
    std::uint64_t pass_order_changes = 0;
    int pass_order_kept = 0;
    // The perturbed pass over the placed nodes, then the real pass from the
    // present values (the pair that every classifying solve runs).
    int perturbed_and_real_passes();
    int solve_node(g_node* g, int mark, int flag);
    int classify_definedness(int pass);
    int keep_definedness();
    void propagate_dependence();
    int finish_evaluation(int* out);
    // Every d_node that a reduction set aside settles its status from the
    // constraints and geometry that stand for it.
    void check_radius_relations();
    void compute_statuses();
    int check_consistency();
    void output_all_results();
    void report_g_statuses();
    void report_constraint_statuses();
    void refresh_dependent_geometry();
    void swap_with_previous();
    void activate_and_count();
    void count_balance();
    int set_evaluation_state(int value);
    void set_analysis_state(int value);

    // The resolving pass and the prune loop (evaluation/resolving_pass.cpp).
    int analyse_and_resolve(int count, g_node** moved, int resolve, int prune);
    void collect_circle_free_parts();
    int save_and_prune(int count, g_node** moved, int prune);
    void seed_unsatisfied();
    int prepare_constraints();
    void retire_fixed_constraints();
    void prune_graph(int prune);
    int assign_identical_labels(g_node_list& list);
    int assign_direction_labels(g_node_list& list, int prune, int& extra);
    int add_implied_parallels();
    void hide_protected_constraints();
    int resolve_loop(int pass);
    int process_queue();
    int form_composites_step(g_node* g);
    g_node* pop_best();
    int end_resolving_pass(int pass, int* abort_out);
    int solve_numerically(int option, int pass);
    // Sweeps after which the prune loop gives up: rules that undo each other
    // would otherwise never reach a sweep without change.
    static constexpr int prune_sweep_limit = 10000;
    // Set when the last prune loop stopped at the sweep limit.
    int prune_overrun = 0;
    // The geometry kinds of the nodes while the prune loop runs (bit k for
    // kind k; every bit outside the loop), read as it begins: a rule about
    // lines, circles or ellipses changes nothing where no node is of those
    // kinds, and the loop passes it over. The loop makes no geometry but
    // points, so what it reads at its start holds to its end.
    std::uint32_t pruned_kinds = ~std::uint32_t{0};
    int prune_meets(int kind) const { return kind < 0 || kind > 31 || ((pruned_kinds >> kind) & 1u) != 0; }
    // The refused mark requests when the evaluation began: an evaluation
    // whose walks were refused a mark gives up instead of reporting.
    int refused_marks_at_start = 0;

    // Services of the reduction rules, the moved-geometry records and the
    // saved values that the driver calls (interim answers in
    // evaluation/evaluation_services_interim.cpp until they are built).
    int make_help_lines();
    int visit_equal_distance_d_nodes();
    int expand_midpoints();
    int mark_moved_geometries(int count, g_node** moved);
    int settle_moved_geometries(int count, g_node** moved, int keep);
    // Moved-geometry indices: every node's -1, then moved[i]'s i; and whether
    // the indices still describe exactly this array.
    void number_moved_geometries(int count, g_node** moved);
    int same_moved_geometries(int count, g_node** moved);
    void settle_saved_values(int kept_analysis);
    void drop_saved_values();
    int re_evaluate_stage();
    void apply_drag_options(int resolve);
    // The staged holds of the dragged geometry, before (0) or after (1) the
    // prune loop.
    void stage_drags(int after_prune);
    void transform_dragged_geometries();
    void notify_dragged_geometries();
    // The drag of every form (key: 1 from the first form, else 0): 1 when it
    // ran on the analysis of an earlier drag of the same geometry.
    int drag_and_evaluate(int count, g_node** nodes, double (**matrices)[3], double* values, const int* types,
                          int option, ZEM_drag_res* result, int mode, int key);
    // One pass of that drag; translated_lines: a translated line is placed
    // first (staged as by a general drag); left_out: the geometry whose holds
    // are left out. again_without (when given) is set, and the pass left,
    // when what hangs on such a line could not follow it (1) or a staged
    // geometry's part found no solution (2, its flag set in left_out).
    int drag_pass(int count, g_node** nodes, double (**matrices)[3], double* values, const int* types, int option,
                  ZEM_drag_res* result, int mode, int key, int translated_lines,
                  const std::vector<g_node*>& well_defined, int* again_without, std::vector<char>* left_out);
    int start_move(int count, g_node** nodes, double (**matrices)[3], double* first, double* second);
    void refresh_unmoved();
    // The incremental pass: every node of `order` (the solving order; null:
    // the nodes of `kept` are) whose incremental flag is set solved again,
    // the others keep their solution (the transform of their place in `kept`
    // when given and holding the same nodes in the same order, where the
    // solved ones leave theirs); 0 on an abort.
    int re_solve_flagged(const std::vector<g_node*>* order, std::vector<std::pair<g_node*, transform2>>* kept);
    template <class F>
    int solve_in_order(const std::vector<g_node*>& order, int flag, F after);
    void offset_changed_constraints(double scale);
    // The rule chain of one prune sweep: the first rule answering nonzero
    // (it changed the graph) ends the sweep. A test may replace it.
    int (*prune_rule_chain)(system_core& core, node_list& set_aside_a, node_list& set_aside_b, int prune) = nullptr;

    int analysis_state = 0;
    int evaluation_state = 0;
    g_node_list geometry_list{this};
    g_node_list work_lists[3] = {g_node_list{this}, g_node_list{this}, g_node_list{this}};
    node_list d_node_list;
    node_list internal_d_node_list;
    node_list internal_r_node_list;
    node_list r_node_list;
    node_list e_node_list;
    node_list internal_e_node_list;
    node_list chirality_list;
    node_list moved_geometry_list;
    node_heap* resolve_heap = nullptr;
    g_node_list fourth_work_list{this};
    std::unique_ptr<system_state> state;
    int solve_non_algebraic = 0;
    // Benchmarks and tests of the dense numeric path (no export sets it): the
    // resolving pass places no free geometry that carries constraints and
    // its pass ends make no composites and merge nothing, so the numeric step
    // takes each connected part whole.
    int place_nothing = 0;
    // From the perturbation to the end of the perturbed pass: where that pass
    // starts the geometry on the sides merged pair nodes fit (null when no
    // such side).
    std::unique_ptr<fitted_side_starts> side_starts;
    // Tests only (no export sets it): the pass ends make no scale, triangle or
    // merged composites, so what a resolving pass leaves goes to the numeric
    // step as it is and one sketch can be solved both ways.
    int skip_pass_end_composites = 0;
    // Tests only (no export clears it): with 0 the cluster merge cuts at
    // articulation nodes only, so that one evaluation can be followed with
    // and without its cuts at separation pairs.
    int merge_pair_cuts = 1;
    // Whether the graph holds a circle (or circle variant) anywhere, taken at
    // the start of each resolving loop and 1 outside it. The resolve answer of a point
    // between two joined neighbours uses it to skip collecting rigid groups
    // whose answer cannot depend on them.
    int circle_geometry_present = 1;
    // When it does: the nodes of the connected parts that hold no circle,
    // taken at the same time (empty outside the loop).
    std::unordered_set<const g_node*> circle_free_nodes;
    // And for the parts that hold a few circles: each node's part, the part's
    // circles, and g_node::made_or_deleted_count() when they were taken (a
    // node made since, a composite or a proxy, may stand for or join what
    // they list; one deleted may be one they list).
    std::unordered_map<const g_node*, int> circle_part_of;
    std::vector<std::vector<g_node*>> part_circles;
    unsigned long circle_parts_node_count = 0;
    // Tests only (no export sets it): every two-distance resolve of a point
    // collects both rigid groups in full, the short ways off.
    int resolve_groups_in_full = 0;
    int cache_frustum = 1;
    int analyse_unsolved = 1;
    int analyse_overdefined = 1;
    int balance_valid = 0;
    int solve_mode = ZEM_STANDARD_SOLVE;
    int balance[3] = {0, 0, 0};
    int identical_label_count = 0;
    int label_count = 0;
    int next_node_number = 0;
    xmit_writer* transmit = nullptr;
    std::unique_ptr<journal_writer> journal_out;
    g_node** drag_nodes = nullptr;
    int* drag_options = nullptr;
    int drag_flag = 1;
    transform2* drag_transforms = nullptr;
    // The continue key of the last drag (1 the first form, 0 the others; -1 none).
    int drag_key = -1;
    int drag_count = 0;
    dimension_system* owner;
    int geometry_order_counter = 0;
    deduction_workspace* deduction = nullptr;
    // Set when the graph changed since the deduction workspace was built.
    int deduction_stale = 0;
    int partial_evaluation = 1;
    int incremental_flag = 1;
    // The last incremental solution, each node in solving order with its
    // transform (seen from the geometry every kept-analysis evaluation starts
    // from); empty when unknown.
    std::vector<std::pair<g_node*, transform2>> kept_solutions;
    // Whether the nodes of kept_solutions are the solving order while the
    // solved list's changes count reads kept_order_changes: the last pass
    // solved in that order, and it was the list's own (no merged node listed,
    // so nothing but the list orders it).
    int kept_order_listed = 0;
    std::uint64_t kept_order_changes = 0;
    // What the consistency checks of an incremental pass may take from the
    // last finished evaluation: the count of finished evaluations; the one
    // (0 none), finishing an incremental pass, whose checks found every
    // constraint they examined holding, and the tolerances they checked by.
    // Set by the incremental stage for the next finish only: that it finishes
    // an incremental pass (its checks note the distances that hold between
    // nodes that kept their solutions), and the held evaluation whose noted
    // distances hold still (0 none): this pass kept the same nodes' solutions.
    std::uint64_t finished_evaluations = 0;
    std::uint64_t held_evaluation = 0;
    double held_res_linear = 0.0;
    double held_res_angular = 0.0;
    int finishes_incremental_pass = 0;
    std::uint64_t checks_take = 0;
    // Whether d holds without measuring it again: a distance noted holding by
    // the evaluation the checks take, whose value and reported status stayed
    // as they were.
    int still_holds(d_node* d);
    // Notes d, examined and found holding, when it is a distance between two
    // solved nodes that took their kept transforms, in the finish of an
    // incremental pass.
    void note_held(d_node* d);
    int saved_values_state = 0;
    int incremental_state = 0;
    node_heap* candidate_heap = nullptr;
    g_node_list* candidate_geometry_list = nullptr;
    node_list candidate_lists[2];
    void* mask_tables[2] = {nullptr, nullptr};
    d_node* pending_internal_d_node = nullptr;
    // The radius proposal of autodimensioning a host's add_r may adopt.
    r_node* pending_internal_r_node = nullptr;

private:
    void delete_all(node_list& list);
};
