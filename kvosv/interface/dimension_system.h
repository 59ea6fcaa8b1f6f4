/*
 * Presents one constraint problem to the application, with node pointers as handles. The caller
 * builds the problem with the add methods, solves it with the evaluate family and reads it back
 * through the status, value and list methods. The node types are just declared here, so a caller
 * can pass the pointers around without depending on their layout. The private call templates carry
 * the entry steps that the public methods share, and the single owned core holds the problem they
 * work on.
 */
#pragma once
// The engine's public object: one constraint problem. Every method makes the
// system current for the length of the call, counts the call and runs the
// system core's implementation (through its journal wrapper when journalling
// is on).

#include "interface/journal_writer.h"
#include "interface/zem_codes.h"

#include <memory>

class system_core;
struct system_state;
class g_node;
class d_node;
class r_node;
class v_node;
class e_node;

// Makes a system current for one public call and restores, on leaving, the
// context that was current when it began.
class system_context_guard {
public:
    // Give the guard a name when using it: an unnamed temporary is destroyed at the end of its own
    // statement, before the work it should cover. Being explicit also stops a bare state pointer
    // from turning into such a temporary.
    explicit system_context_guard(system_state* state);
    ~system_context_guard();
    // A copy would hold the same previous_ and restore the same context a second time.
    system_context_guard(const system_context_guard&) = delete;
    system_context_guard& operator=(const system_context_guard&) = delete;

    system_state* state() const { return state_; }

private:
    // Guards nest like a chain, so an inner guard has to be destroyed before the outer one it
    // points to. Block scope gives that order by itself.
    system_context_guard* previous_;
    system_state* state_;
};

class dimension_system {
public:
    // Default resolution 1e-8 and model size 1000. The application pointer is
    // the given one, or this object when none is given.
    explicit dimension_system(void* application = nullptr);
    dimension_system(double res_linear, double size, void* application = nullptr);
    // Needs a body where system_core is a complete type, because the unique_ptr deletes the core
    // there. Defaulting it in this header would not compile for callers that see just the forward
    // declaration.
    ~dimension_system();
    // Declaring the copy operations also keeps the compiler from generating moves. That matters
    // when no application pointer is given: this object's address takes its place and has to stay
    // valid.
    dimension_system(const dimension_system&) = delete;
    dimension_system& operator=(const dimension_system&) = delete;

    // Null when the core could not be built; such a system refuses every call.
    system_core* core() const { return core_.get(); }

    // Deletes the core under the call protocol; the caller frees this object.
    void delete_dimension_system();

    // Records are untyped pointers throughout the add and change methods, so the compiler accepts
    // a record of the wrong kind without a word.
    g_node* add_g(void* record);
    d_node* add_d(void* record, g_node* g1, g_node* g2);
    d_node* add_d3(void* record, g_node* g1, g_node* g2, g_node* g3);
    d_node* add_d4(void* record, g_node* g1, g_node* g2, g_node* g3, g_node* g4);
    r_node* add_r(void* record, g_node* g);
    v_node* add_v(void* variable);
    v_node* add_vd(void* variable, d_node* d);
    v_node* add_vr(void* variable, r_node* r);
    e_node* add_e(void* record);
    e_node* add_e_value(double value);
    e_node* add_e_pointer(void* record, double value);
    // Takes the coefficient by address, while add_v_to_e_value takes the number itself.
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
    void changed_d(d_node* d, ZEM_changed_longevity longevity);
    void changed_r(r_node* r, ZEM_changed_longevity longevity);
    void changed_e(e_node* e, ZEM_changed_longevity longevity);
    void change_g_pointer(g_node* g, void* record);
    void change_d_pointer(d_node* d, void* record);
    void change_r_pointer(r_node* r, void* record);
    void change_v_pointer(v_node* v, void* variable);
    void change_e_pointer(e_node* e, void* record);
    ZEM_chirality_status change_chirality(d_node* d, g_node* g);
    void set_non_algebraic(int logical);
    void set_option(ZEM_option option);

    g_node_status status_g(g_node* g);
    g_node_status status_v(v_node* v);
    d_node_status status_d(d_node* d);
    d_node_status status_r(r_node* r);
    d_node_status status_e(e_node* e);
    int underdefined_status(g_node* g);
    // The parameter m points to rows of three doubles, so a caller's double[3][3] can be passed as
    // it is.
    int enquire_transform(g_node* g, double (*m)[3], double* scale1, double* scale2);
    double value(v_node* v);
    void help_point(g_node* g, d_node* d, double* out);
    double help_parameter(g_node* g, d_node* d);
    int list_g_nodes(g_node** nodes, int capacity);
    // The two arrays have separate capacities; pass the size of each one, not a shared figure.
    int list_d_nodes(d_node** nodes, int capacity, v_node** variables, int variable_capacity);
    int list_r_nodes(r_node** nodes, int capacity, v_node** variables, int variable_capacity);
    int list_e_nodes(e_node** nodes, int capacity);
    int list_v_nodes(v_node** nodes, int capacity);
    ZEM_check_status check(ZEM_d_type d_type, g_node* g1, g_node* g2, g_node* g3, double* direction, g_node* line);
    ZEM_check_status check_dimension4(void* record, g_node* g1, g_node* g2, g_node* g3, g_node* g4);

    void evaluate(int count, g_node** moved, ZEM_solve_mode mode);
    int re_evaluate(int count, g_node** moved, int logical, ZEM_solve_mode mode);
    int transform_and_evaluate(int count, g_node** nodes, double (*matrix)[3], double* values, ZEM_drag_opt option,
                               ZEM_drag_res* result, ZEM_solve_mode mode);
    // An array of pointers, each to the first row of a matrix, so a double[n][3][3] does not
    // convert. For matrices a and b, build double (*list[2])[3] = {a, b} and pass list with a
    // count of 2.
    int transform_and_evaluate2(int count, g_node** nodes, double (**matrices)[3], double* values,
                                ZEM_drag_opt option, ZEM_drag_res* result, ZEM_solve_mode mode);
    int transform_and_evaluate3(int count, g_node** nodes, double (**matrices)[3], double* values,
                                const ZEM_drag_trans* drag_trans, ZEM_drag_opt option, ZEM_drag_res* result,
                                ZEM_solve_mode mode);
    void move_and_evaluate(int count, g_node** nodes, double (**matrices)[3], double* first, double* second,
                           ZEM_solve_mode mode);
    void reset(int logical);
    void undo_evaluation();
    void constraint_balance(int* a, int* b, int* c);

    ZEM_autodim_status autodimension();
    void add_autodimension_mask(ZEM_ad_g_type g_type1, ZEM_ad_g_type g_type2, ZEM_ad_d_type d_type,
                                ZEM_ad_mask mask, int count, g_node** first, g_node** second, double* direction,
                                g_node* line);
    void autoconstrain(double linear, double angular, ZEM_d_type d_type);
    // The digit in these five names is the number of g_node arguments, from none here to four in
    // deduce_constraints4.
    int deduce_constraints0(double linear, double angular, ZEM_d_type d_type);
    int deduce_constraints1(double linear, double angular, ZEM_d_type d_type, g_node* g1);
    int deduce_constraints2(double linear, double angular, ZEM_d_type d_type, g_node* g1, g_node* g2);
    int deduce_constraints3(double linear, double angular, ZEM_d_type d_type, g_node* g1, g_node* g2,
                            g_node* g3);
    int deduce_constraints4(double linear, double angular, ZEM_d_type d_type, g_node* g1, g_node* g2,
                            g_node* g3, g_node* g4);

    int journal();
    int debug_xmit(const char* file_name, int number);

private:
    void create_core(double res_linear, double size, void* application);
    // The call protocol: count the call, note whether it is journalled, and run
    // the implementation directly or through its journal wrapper.
    bool begin_call();
    // R is deduced from both nothing_done and jc, and the two must agree exactly. A plain nullptr
    // next to a journal_call<g_node*> fails to compile; cast it to g_node* first. The braced
    // argument lists live just until the end of the calling expression, so they must not be
    // stored.
    template <class R, class F>
    R call(R nothing_done, const journal_call<R>& jc, std::initializer_list<jarg> call_args,
           std::initializer_list<jarg> return_args, F&& body);
    template <class R, class F>
    R call(R nothing_done, const journal_call<R>& jc, std::initializer_list<jarg> args, F&& body);
    // Each signature is a string of blank-separated type words matched to its list from left to
    // right. Array words such as void*[] use up two arguments, the pointer and then the count.
    template <class F>
    void call_void(const char* name, const char* call_signature, std::initializer_list<jarg> call_args,
                   const char* return_signature, std::initializer_list<jarg> return_args, F&& body);
    template <class F>
    void call_void(const char* name, const char* signature, std::initializer_list<jarg> args, F&& body);

    // Sole owner of the core. Node pointers handed out by this object must not be used once the
    // core is deleted.
    std::unique_ptr<system_core> core_;
};
