#pragma once
// The inner object of one 3D constraint problem: it owns every node, keeps
// them in its lists, holds the evaluation phase, the default set into which
// free geometry is gathered (fixed: such geometry is grounded), and the
// degree-of-freedom count. Every public call of its system runs one of its
// operations with the system current.

#include "analysis/analysis_services3.h"
#include "interface/zem3_codes.h"
#include "model/node_base3.h"

#include <memory>
#include <unordered_set>
#include <vector>

class g_node;
class d_node;
class set_g_node3;
class v_node;
class class_registry3;
class lcg_random3;
struct line3;

class system_core3 : public core_counters3 {
public:
    // With the new system current: the resolutions (or their fallback), the
    // lists, the count, a class registry, level 1, the default set and a
    // random generator with state word -1.
    system_core3(double resolution, double size);
    // Resets the evaluation, destroys the sets, then every other node, and
    // frees what the core made for the current values.
    ~system_core3();
    system_core3(const system_core3&) = delete;
    system_core3& operator=(const system_core3&) = delete;

    // Into the current values: the resolution and resolution / size when
    // 1e-20 < resolution < 1e20 and 1e-10 < size < 1e10, else 1e-8 and 1e-11.
    static void apply_resolutions(double resolution, double size);
    void get_resolution(double* resolution, double* size) const;
    void set_resolution(double resolution, double size);
    // n when n is at most 2, else 2.
    static void set_transform_level(int n);

    // Nothing in phase 0; else the evaluation's results and engine-made nodes
    // go, every node is back in the geometry list and the phase is 0.
    void reset_evaluation();
    // Makes the default set when there is none and moves every geometry node
    // that is in no set into it.
    void make_default_set();

    g_node* add_g(void* application_geometry);
    d_node* add_d(void* application_dimension, g_node* g1, g_node* g2);
    v_node* add_vd(void* application_variable, d_node* d);
    int move_to_set(g_node* g, g_node* set);
    void erase_g(g_node* g);
    void erase_d(d_node* d);
    void erase_v(v_node* v);
    void fix(g_node* g);
    int status_g(g_node* g) const;
    int status_d(d_node* d) const;
    int status_v(v_node* v) const;
    int underdefined_status_g(g_node* g) const;
    int enquire_transform(g_node* g, double* out) const;
    double enquire_value(v_node* v) const;
    int list_g_nodes(g_node** out, int size);
    int list_d_nodes(d_node** out, int size);

    // The evaluation drivers.
    void evaluate();
    int re_evaluate(int full);
    int transform_and_evaluate_ray(g_node* g, const double* p, const double* q, ZEM3_solving_mode mode,
                                   ZEM3_dragging_result* result);
    int transform_and_evaluate(int n, g_node** nodes, const double* transform, ZEM3_solving_mode mode,
                               ZEM3_dragging_result* result, int drag_type);
    void reset();
    void undo_evaluation();
    int constraint_balance(int* a, int* b, int* c);

    // The stages of an evaluation (model/evaluation_drivers3.cpp).
    int analyse();
    int prepare();
    void analysis_preparation();
    int place(int n, g_node** dragged);
    int place_all();
    void place_one(node_base3* node);
    void collect(g_node* g);
    // full_rank_only: only a cluster whose system fixes all its freedoms.
    int solve_one_cluster(bool full_rank_only = false);
    void ray_drag_placement();
    int solve(int full);
    // The perturbed and the real pass over the placed nodes (full as solve
    // takes it; set when the perturbed pass ran).
    int solve_passes(int* full);
    // Places and positions everything again with the geometry the real pass
    // could not position taken last in the placement queue; keeps that
    // result when it positions more, else places as before.
    int place_failed_late(int* full);
    void perturbation();
    int solve_pass(int perturbed);
    void classification(int compare);
    void report();
    void report_to_application();
    void setup_levels(int restore);
    void rebuild_internal_geometry();
    void keep_result();
    void undo_motions_pass();
    void swap_pass();
    void save_pass();
    int drag_preparation(const line3* ray, g_node* g, int n, g_node** nodes, int drag_type);
    void drag_finish();
    // The start of both drags: the minimum-move flag, a failed result.
    void begin_drag(ZEM3_solving_mode how, ZEM3_dragging_result* result);
    // The real solve of a prepared drag, its finish and its result.
    int solve_drag(ZEM3_dragging_result* result);
    // The axial-rotation set-up: the drag's nodes (the internal lines and the
    // first node) in out; 0 when the conditions do not hold.
    int axial_rotation_setup(g_node* first, g_node* axis, g_node* out[3]);

    // Whether a handle is one of this core's live application nodes.
    bool is_live(const void* node) const { return node && live_.count(node) != 0; }
    bool is_live_variable(const void* node) const { return node && live_variables_.count(node) != 0; }

    node_list_holder3 geometry{this, this};
    node_list_holder3 unplaced{this, this};
    node_list_holder3 placed{this, this};
    node_list_holder3 constraints{this, this};
    node_list_holder3 analysis{this, this};
    node_list_holder3 radii{this, this};
    std::unique_ptr<dof_count3> dof;
    int phase = 0;
    int mode = 0;
    // Whether a stuck placement loop tries the cluster merge before the
    // numeric solving of one cluster (on unless a caller turns it off).
    int cluster_merge = 1;
    set_g_node3* default_set = nullptr;
    drag_set* drag = nullptr;

    // The process-wide flags of the evaluation drivers.
    static int minimum_move;
    static int closing_placement;

private:
    void forget_constraints_of(g_node* g);
    // Whether a mark request was refused since the driver started.
    bool marks_refused() const;
    // Undoes what a driver that could not mark its walks did; answers 0.
    int abandon();
    // The refused mark requests when the driver started.
    std::int64_t refused_at_start_ = 0;
    // What the last real pass could not position: how many placed nodes,
    // and the application geometry among them.
    std::size_t pass_failures_ = 0;
    std::vector<node_base3*> failed_geometry_;
    // The application's constraints that read not consistent when the
    // current drag's analysis was made (compared by address only).
    std::vector<const void*> inconsistent_before_drag_;
    // Whether an application constraint reads not consistent after a drag
    // that did not read so before it.
    bool drag_left_a_constraint_unsatisfied();

    std::unordered_set<const void*> live_;
    std::unordered_set<const void*> live_variables_;
    std::unique_ptr<class_registry3> classes_;
    std::unique_ptr<lcg_random3> random_;
};

// One entry of the placement queue: a node and its placement key when queued.
struct placement_entry3 {
    node_base3* node;
    double key;
};
// Which of two queued entries is placed first: negative for x, positive for
// y (set nodes first, unless the last dragged node is being placed; then
// dragged geometry; drag depth in minimum-move mode; keys apart by the angular
// resolution, larger first, smaller in minimum-move mode; the nodes' own
// order; the smaller creation number).
int placement_order3(const placement_entry3& x, const placement_entry3& y);
// The i-th factor of the perturbation (from 0): 1.1, 1.2, ..., 2.0, 1.1, ...
double perturbation_factor3(int i);

// The variable nodes of constraint nodes.
v_node* variable_node_of3(d_node* d);
v_node* new_variable_node3(system_core3& core, void* application_variable, d_node* d);
void destroy_variable_node3(v_node* v);
int variable_node_status3(const v_node* v);
double variable_node_value3(const v_node* v);
