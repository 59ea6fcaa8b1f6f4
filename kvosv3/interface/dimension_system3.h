#pragma once
// The 3D engine's application interface: one object per constraint problem,
// whose members are the only way in. Every member makes its system current
// for the length of the call, journals the call when the system journals
// (a line before the operation and one after it), runs the system core and
// restores the previous context. A deleted system, and handles that are not
// live nodes of the system, get the members' "nothing" answers.

#include "interface/zem3_codes.h"

class g_node;
class d_node;
class v_node;
struct system_state3;

class ZEM3_dimension_system {
public:
    ZEM3_dimension_system() = default;
    // Deletes the system when the owner has not.
    ~ZEM3_dimension_system();
    ZEM3_dimension_system(const ZEM3_dimension_system&) = delete;
    ZEM3_dimension_system& operator=(const ZEM3_dimension_system&) = delete;

    // Creation on this fresh handle; answers the handle. The application
    // pointer (this handle when null) only feeds the journal.
    ZEM3_dimension_system* ZEM3_new_dimension_system2(void* application, double resolution, double size);
    void ZEM3_delete_dimension_system();

    g_node* ZEM3_add_g(void* application_geometry);
    d_node* ZEM3_add_d(void* application_dimension, g_node* g1, g_node* g2);
    int ZEM3_move_to_set(g_node* g, g_node* set);
    void ZEM3_erase_g(g_node* g);
    void ZEM3_erase_d(d_node* d);
    ZEM3_g_node_status ZEM3_status_g(g_node* g);
    ZEM3_d_node_status ZEM3_status_d(d_node* d);
    void ZEM3_fix(g_node* g);
    void ZEM3_evaluate();
    int ZEM3_re_evaluate(int full);
    int ZEM3_transform_and_evaluate_ray(g_node* g, double p[3], double q[3], ZEM3_solving_mode mode,
                                        ZEM3_dragging_result* result);
    int ZEM3_transform_and_evaluate(int n, g_node** nodes, double (*transform)[4], ZEM3_solving_mode mode,
                                    ZEM3_dragging_result* result, int drag_type);
    void ZEM3_reset();
    void ZEM3_undo_evaluation();
    ZEM3_consbal_result ZEM3_constraint_balance(int* a, int* b, int* c);
    int ZEM3_debug_xmit(const char* file_name);
    // Switches journalling: 1 when it was switched on, 0 when off (or when
    // the journal could not be opened).
    int ZEM3_journal();

    void ZEM3_get_resolution(double* resolution, double* size);
    void ZEM3_set_resolution(double resolution, double size);
    v_node* ZEM3_add_vd(void* application_variable, d_node* d);
    void ZEM3_erase_v(v_node* v);
    ZEM3_g_node_status ZEM3_status_v(v_node* v);
    int ZEM3_underdefined_status_g(g_node* g);
    // The node's set transform at the current level, 4x4 by rows; bit 1: not
    // the identity, bit 2: its scale is not 1. The identity and 0 when no
    // level is current.
    int ZEM3_enquire_transform(g_node* g, double out[16]);
    double ZEM3_enquire_value(v_node* v);
    // The geometry nodes, then the sets but the default set; the first `size`
    // of them are written when out is not null. Answers how many there are.
    int ZEM3_list_g_nodes(g_node** out, int size);
    int ZEM3_list_d_nodes(d_node** out, int size);

    // Whether g is a live geometry node of this system in the live set node
    // `set` (not journalled; the wrapper's own check).
    int is_member_of(g_node* g, g_node* set) const;

    // The system's context block (null after deletion).
    system_state3* state() const { return state_; }

private:
    template <class R, class Before, class Body, class After>
    R call(R nothing, const char* name, Before before, Body body, After after);
    template <class Before, class Body>
    void call_void(const char* name, Before before, Body body);

    system_state3* state_ = nullptr;
};
