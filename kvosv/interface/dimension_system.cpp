/*
 * Passes the public calls of dimension_system on to its system_core and journals them on the way.
 * A typical call checks that there is a core, makes its state current with system_context_guard,
 * lets begin_call() count the call and decide on journalling, then runs the core's method directly
 * or inside the journal writer's wrapper. The call() and call_void() templates hold that sequence,
 * and the public methods supply the name, signatures, arguments and a lambda. The current_system
 * pointers are shared between systems, so guards have to end in the reverse order of their
 * creation. Without a core, a method returns a fixed default or does nothing.
 */
#include "interface/dimension_system.h"

#include "interface/journal_writer.h"
#include "model/system_core.h"

#include <new>

// The guards form a stack linked through previous_. The initialiser reads the old top before the
// body overwrites it with this; in the other order the guard would link to itself. A null state is
// allowed and makes the application and settings null too.
system_context_guard::system_context_guard(system_state* state) : previous_(current_system::guard), state_(state)
{
    current_system::guard = this;
    current_system::state = state;
    current_system::application = state ? state->application : nullptr;
    current_system::settings = state ? state->settings.get() : nullptr;
}

// Pops this guard and derives the pointers again from the state of the guard below. For example,
// if a call on system A leads to a call on system B, the end of B's guard makes A current again
// for the rest of A's call.
system_context_guard::~system_context_guard()
{
    current_system::guard = previous_;
    if (previous_) {
        system_state* s = previous_->state_;
        current_system::state = s;
        current_system::application = s ? s->application : nullptr;
        current_system::settings = s ? s->settings.get() : nullptr;
    } else {
        // The outermost guard clears just the state. The application and settings pointers keep
        // the values of the last system used, which is why delete_dimension_system() has to clear
        // them itself.
        current_system::state = nullptr;
    }
}

// Same path as the other constructor, with res_linear 1e-8 and size 1000.0 as defaults.
dimension_system::dimension_system(void* application)
{
    create_core(1e-8, 1000.0, application);
}

dimension_system::dimension_system(double res_linear, double size, void* application)
{
    create_core(res_linear, size, application);
}

// Builds the core for both constructors. If memory runs out, the object still exists but has no
// core, and later calls give their default results; an exception of another type passes through to
// the caller.
void dimension_system::create_core(double res_linear, double size, void* application)
{
    // Set before the core is built, so that code run by its constructor already finds the
    // application. No guard can do this yet, as the state it needs comes with the core. A null
    // application is replaced by the address of this object.
    current_system::application = application ? application : this;
    try {
        core_.reset(new system_core(this, res_linear, size));
    } catch (const std::bad_alloc&) {
        core_.reset();
    }
}

// The core may be gone already, through an explicit delete_dimension_system() or a failed
// construction, and then nothing is left to do.
dimension_system::~dimension_system()
{
    if (core_)
        delete_dimension_system();
}

// Ends the system but not this object. A second call finds no core and returns, and the other
// methods then behave as they do after a failed construction.
void dimension_system::delete_dimension_system()
{
    if (!core_)
        return;
    // Both pointers are copied now because they are reached through the core, which no longer
    // exists when they are compared below.
    const engine_settings* settings = core_->settings();
    void* application = core_->state->application;
    {
        // Keeps this system current while its core is destroyed. The inner block ends the guard
        // before the comparisons below, so they see the restored pointers: those of an enclosing
        // call's system, or this system's own when there was none.
        system_context_guard guard(core_->state_record());
        if (begin_call())
            core_->journal_out->delete_dimension_system();
        // Has to follow the journal line, since the writer is reached through the core. The guard
        // may end after this because its destructor reads the state of the previous guard, not its
        // own.
        core_.reset();
    }
    // Nothing may read the deleted system's settings or application pointer.
    if (current_system::settings == settings)
        current_system::settings = nullptr;
    // Cleared only on a match, so the pointer of a different application, put back by the guard,
    // survives.
    if (current_system::application == application)
        current_system::application = nullptr;
}

namespace {

// The const applies to the pointer, not to the node: for a result type R of g_node*, const R& is
// g_node* const&, the same form as the status formatters below.
template <class T>
std::string node_text(T* const& node)
{
    return journal_pointer(node);
}
// One formatter for each status type rather than for each method: status_v shares the first with
// status_g, and status_r and status_e share the second with status_d.
std::string g_status_text(const g_node_status& s) { return print_g_status(s); }
std::string d_status_text(const d_node_status& s) { return print_d_status(s); }
std::string check_text(const ZEM_check_status& s) { return print_check_status(s); }
std::string chirality_text(const ZEM_chirality_status& s) { return print_chirality(s); }

// Describes a call that returns a node. The signature is given twice, for the arguments on entry
// and on return. T appears in no parameter, so callers have to name it, as in node_call<g_node>.
template <class T>
journal_call<T*> node_call(const char* name, const char* signature)
{
    return {name, signature, signature, node_text<T>};
}
// For int results that the journal writes as a logical. Without a return_signature the entry
// signature serves for both; a method passes a second one when its arguments are to be written
// differently after the call.
journal_call<int> logical_call(const char* name, const char* signature, const char* return_signature = nullptr)
{
    return {name, signature, return_signature ? return_signature : signature, journal_logical_result};
}
// Differs from logical_call() in the result formatter alone. Choosing between them affects the
// journal text, not the value the caller gets.
journal_call<int> int_call(const char* name, const char* signature, const char* return_signature = nullptr)
{
    return {name, signature, return_signature ? return_signature : signature, journal_int_result};
}
journal_call<double> double_call(const char* name, const char* signature)
{
    return {name, signature, signature, journal_double_result};
}

}  // namespace

// Counts the call and tells whether to journal it. It dereferences core_ without a test, so
// callers check that first; those here also set up their guard before calling it.
bool dimension_system::begin_call()
{
    journal_stream* js = journal_stream::current();
    journal_writer& w = *core_->journal_out;
    // Counted before the journal is looked at, so the number advances for calls that aren't
    // journalled too.
    ++js->call_counter;
    // Comes before on() is asked, so the answer reflects whatever state the file check leaves. The
    // answer is also stored on the stream for other code to read.
    w.check_file();
    js->journalled_call = w.on();
    return js->journalled_call != 0;
}

// The common path for methods with a result. The signatures in jc pair up with the two lists,
// call_args on entry and return_args on return, so a change to a signature needs the same change
// to its list. R is deduced from both nothing_done and jc, which have to agree.
template <class R, class F>
R dimension_system::call(R nothing_done, const journal_call<R>& jc, std::initializer_list<jarg> call_args,
                         std::initializer_list<jarg> return_args, F&& body)
{
    // Without a core the call is neither counted nor journalled, because the writer belongs to the
    // core.
    if (!core_)
        return nothing_done;
    // Lives until the return statement has finished, so the body and the journal wrapper both run
    // with this system current.
    system_context_guard guard(core_->state_record());
    if (begin_call())
        return core_->journal_out->wrap(jc, call_args, return_args, [&] { return body(*core_); });
    return body(*core_);
}

// For methods whose arguments are listed alike on entry and return. Overload resolution picks it
// by the single argument list.
template <class R, class F>
R dimension_system::call(R nothing_done, const journal_call<R>& jc, std::initializer_list<jarg> args, F&& body)
{
    return call(nothing_done, jc, args, args, std::forward<F>(body));
}

// The counterpart of call() for methods without a result. A missing core makes it return silently,
// so the caller gets no sign that nothing was done.
template <class F>
void dimension_system::call_void(const char* name, const char* call_signature, std::initializer_list<jarg> call_args,
                                 const char* return_signature, std::initializer_list<jarg> return_args, F&& body)
{
    if (!core_)
        return;
    system_context_guard guard(core_->state_record());
    if (begin_call())
        core_->journal_out->wrap_void(name, call_signature, call_args, return_signature, return_args,
                                      [&] { body(*core_); });
    else
        body(*core_);
}

template <class F>
void dimension_system::call_void(const char* name, const char* signature, std::initializer_list<jarg> args, F&& body)
{
    call_void(name, signature, args, signature, args, std::forward<F>(body));
}

// The result type is spelled out in call<g_node*> because nullptr alone would deduce a different R
// from the one in node_call. A null result is also what a missing core gives.
g_node* dimension_system::add_g(void* record)
{
    return call<g_node*>(nullptr, node_call<g_node>("add_g", "void*"), {record},
                         [&](system_core& c) { return c.add_g(record); });
}
d_node* dimension_system::add_d(void* record, g_node* g1, g_node* g2)
{
    return call<d_node*>(nullptr, node_call<d_node>("add_d", "void* void* void*"), {record, g1, g2},
                         [&](system_core& c) { return c.add_d(record, g1, g2); });
}
d_node* dimension_system::add_d3(void* record, g_node* g1, g_node* g2, g_node* g3)
{
    return call<d_node*>(nullptr, node_call<d_node>("add_d3", "void* void* void* void*"), {record, g1, g2, g3},
                         [&](system_core& c) { return c.add_d3(record, g1, g2, g3); });
}
// The signature has one word for each argument: five void* for the record and the four nodes. A
// node added to such a method needs its word as well as its place in the list.
d_node* dimension_system::add_d4(void* record, g_node* g1, g_node* g2, g_node* g3, g_node* g4)
{
    return call<d_node*>(nullptr, node_call<d_node>("add_d4", "void* void* void* void* void*"),
                         {record, g1, g2, g3, g4}, [&](system_core& c) { return c.add_d4(record, g1, g2, g3, g4); });
}
r_node* dimension_system::add_r(void* record, g_node* g)
{
    return call<r_node*>(nullptr, node_call<r_node>("add_r", "void* void*"), {record, g},
                         [&](system_core& c) { return c.add_r(record, g); });
}
v_node* dimension_system::add_v(void* variable)
{
    return call<v_node*>(nullptr, node_call<v_node>("add_v", "void*"), {variable},
                         [&](system_core& c) { return c.add_v(variable); });
}
v_node* dimension_system::add_vd(void* variable, d_node* d)
{
    return call<v_node*>(nullptr, node_call<v_node>("add_vd", "void* void*"), {variable, d},
                         [&](system_core& c) { return c.add_vd(variable, d); });
}
v_node* dimension_system::add_vr(void* variable, r_node* r)
{
    return call<v_node*>(nullptr, node_call<v_node>("add_vr", "void* void*"), {variable, r},
                         [&](system_core& c) { return c.add_vr(variable, r); });
}
e_node* dimension_system::add_e(void* record)
{
    return call<e_node*>(nullptr, node_call<e_node>("add_e", "void*"), {record},
                         [&](system_core& c) { return c.add_e(record); });
}
e_node* dimension_system::add_e_value(double value)
{
    return call<e_node*>(nullptr, node_call<e_node>("add_e_value", "dbl"), {value},
                         [&](system_core& c) { return c.add_e_value(value); });
}
e_node* dimension_system::add_e_pointer(void* record, double value)
{
    return call<e_node*>(nullptr, node_call<e_node>("add_e_pointer", "void* dbl"), {record, value},
                         [&](system_core& c) { return c.add_e_pointer(record, value); });
}
// The coefficient is passed on as a pointer and journalled as an address, whereas
// add_v_to_e_value() takes the number itself and journals it as dbl.
int dimension_system::add_v_to_e(double* coefficient, e_node* e, v_node* v)
{
    return call(0, logical_call("add_v_to_e", "void* void* void*"), {coefficient, e, v},
                [&](system_core& c) { return c.add_v_to_e(coefficient, e, v); });
}
int dimension_system::add_v_to_e_value(double coefficient, e_node* e, v_node* v)
{
    return call(0, logical_call("add_v_to_e_value", "dbl void* void*"), {coefficient, e, v},
                [&](system_core& c) { return c.add_v_to_e_value(coefficient, e, v); });
}
int dimension_system::move_to_set(g_node* member, g_node* set)
{
    return call(0, logical_call("move_to_set", "void* void*"), {member, set},
                [&](system_core& c) { return c.move_to_set(member, set); });
}

// From here to change_e_pointer() the methods return nothing and go through call_void(), with one
// signature for entry and return.
void dimension_system::erase_g(g_node* g)
{
    call_void("erase_g", "void*", {g}, [&](system_core& c) { c.erase_g(g); });
}
void dimension_system::erase_d(d_node* d)
{
    call_void("erase_d", "void*", {d}, [&](system_core& c) { c.erase_d(d); });
}
void dimension_system::erase_r(r_node* r)
{
    call_void("erase_r", "void*", {r}, [&](system_core& c) { c.erase_r(r); });
}
void dimension_system::erase_v(v_node* v)
{
    call_void("erase_v", "void*", {v}, [&](system_core& c) { c.erase_v(v); });
}
void dimension_system::erase_e(e_node* e)
{
    call_void("erase_e", "void*", {e}, [&](system_core& c) { c.erase_e(e); });
}
void dimension_system::fix(g_node* g)
{
    call_void("fix", "void*", {g}, [&](system_core& c) { c.fix(g); });
}
void dimension_system::freeze(g_node* g)
{
    call_void("freeze", "void*", {g}, [&](system_core& c) { c.freeze(g); });
}
void dimension_system::changed_d(d_node* d, ZEM_changed_longevity longevity)
{
    call_void("changed_d", "void* longevity", {d, longevity}, [&](system_core& c) { c.changed_d(d, longevity); });
}
void dimension_system::changed_r(r_node* r, ZEM_changed_longevity longevity)
{
    call_void("changed_r", "void* longevity", {r, longevity}, [&](system_core& c) { c.changed_r(r, longevity); });
}
void dimension_system::changed_e(e_node* e, ZEM_changed_longevity longevity)
{
    call_void("changed_e", "void* longevity", {e, longevity}, [&](system_core& c) { c.changed_e(e, longevity); });
}
void dimension_system::change_g_pointer(g_node* g, void* record)
{
    call_void("change_g_pointer", "void* void*", {g, record}, [&](system_core& c) { c.change_g_pointer(g, record); });
}
void dimension_system::change_d_pointer(d_node* d, void* record)
{
    call_void("change_d_pointer", "void* void*", {d, record}, [&](system_core& c) { c.change_d_pointer(d, record); });
}
void dimension_system::change_r_pointer(r_node* r, void* record)
{
    call_void("change_r_pointer", "void* void*", {r, record}, [&](system_core& c) { c.change_r_pointer(r, record); });
}
void dimension_system::change_v_pointer(v_node* v, void* variable)
{
    call_void("change_v_pointer", "void* void*", {v, variable},
              [&](system_core& c) { c.change_v_pointer(v, variable); });
}
void dimension_system::change_e_pointer(e_node* e, void* record)
{
    call_void("change_e_pointer", "void* void*", {e, record}, [&](system_core& c) { c.change_e_pointer(e, record); });
}
// No helper above builds a journal_call for this result type, so it is written out in place. The
// explicit conversion makes the lambda return the enum that call() expects.
ZEM_chirality_status dimension_system::change_chirality(d_node* d, g_node* g)
{
    return call(ZEM_CHIRALITY_UNKNOWN,
                journal_call<ZEM_chirality_status>{"change_chirality", "void* void*", "void* void*", chirality_text},
                {d, g}, [&](system_core& c) { return ZEM_chirality_status(c.change_chirality(d, g)); });
}
void dimension_system::set_non_algebraic(int logical)
{
    call_void("set_non_algebraic", "logical", {logical}, [&](system_core& c) { c.set_non_algebraic(logical); });
}
void dimension_system::set_option(ZEM_option option)
{
    call_void("set_option", "option", {option}, [&](system_core& c) { c.set_option(option); });
}

// G_UNKNOWN stands for a missing core and also fixes R as the status enum. The d, r and e versions
// below do the same with D_UNKNOWN.
g_node_status dimension_system::status_g(g_node* g)
{
    return call(G_UNKNOWN, journal_call<g_node_status>{"status_g", "void*", "void*", g_status_text}, {g},
                [&](system_core& c) { return g_node_status(c.status_g(g)); });
}
g_node_status dimension_system::status_v(v_node* v)
{
    return call(G_UNKNOWN, journal_call<g_node_status>{"status_v", "void*", "void*", g_status_text}, {v},
                [&](system_core& c) { return g_node_status(c.status_v(v)); });
}
d_node_status dimension_system::status_d(d_node* d)
{
    return call(D_UNKNOWN, journal_call<d_node_status>{"status_d", "void*", "void*", d_status_text}, {d},
                [&](system_core& c) { return d_node_status(c.status_d(d)); });
}
d_node_status dimension_system::status_r(r_node* r)
{
    return call(D_UNKNOWN, journal_call<d_node_status>{"status_r", "void*", "void*", d_status_text}, {r},
                [&](system_core& c) { return d_node_status(c.status_r(r)); });
}
d_node_status dimension_system::status_e(e_node* e)
{
    return call(D_UNKNOWN, journal_call<d_node_status>{"status_e", "void*", "void*", d_status_text}, {e},
                [&](system_core& c) { return d_node_status(c.status_e(e)); });
}
int dimension_system::underdefined_status(g_node* g)
{
    return call(0, int_call("underdefined_status", "void*"), {g},
                [&](system_core& c) { return c.underdefined_status(g); });
}
// On entry m, scale1 and scale2 are places for results, so they are journalled as bare addresses.
// The return signature reads the same four arguments as a matrix and two dbl*, which gives their
// contents after the core has run.
int dimension_system::enquire_transform(g_node* g, double (*m)[3], double* scale1, double* scale2)
{
    return call(0, int_call("enquire_transform", "void* void* void* void*", "void* matrix dbl* dbl*"),
                {g, m, scale1, scale2}, [&](system_core& c) { return c.enquire_transform(g, m, scale1, scale2); });
}
// A result of 0.0 can be a real value or the sign of a missing core; the caller can't tell them
// apart.
double dimension_system::value(v_node* v)
{
    return call(0.0, double_call("value", "void*"), {v}, [&](system_core& c) { return c.value(v); });
}
// Like enquire_transform(), this writes out as an address on entry and as a vector on return.
void dimension_system::help_point(g_node* g, d_node* d, double* out)
{
    call_void("help_point", "void* void* void*", {g, d, out}, "void* void* vec", {g, d, out},
              [&](system_core& c) { c.help_point(g, d, out); });
}
double dimension_system::help_parameter(g_node* g, d_node* d)
{
    return call(0.0, double_call("help_parameter", "void* void*"), {g, d},
                [&](system_core& c) { return c.help_parameter(g, d); });
}
// In a signature an array word such as void*[] takes two arguments, the pointer and its length, so
// the return list is longer than the entry list. With capacity 10, void*[] takes nodes and 10, and
// the int after it takes the second 10.
int dimension_system::list_g_nodes(g_node** nodes, int capacity)
{
    return call(0, int_call("list_g_nodes", "void* int", "void*[] int"), {nodes, capacity},
                {nodes, capacity, capacity}, [&](system_core& c) { return c.list_g_nodes(nodes, capacity); });
}
// Two buffers, each with its own capacity. On entry four words match four arguments; on return
// each array word needs an extra length, which makes six. Dropping one of the repeated capacities
// would shift the arguments after it against the signature.
int dimension_system::list_d_nodes(d_node** nodes, int capacity, v_node** variables, int variable_capacity)
{
    return call(0, int_call("list_d_nodes", "void* int void* int", "void*[] int void*[] int"),
                {nodes, capacity, variables, variable_capacity},
                {nodes, capacity, capacity, variables, variable_capacity, variable_capacity},
                [&](system_core& c) { return c.list_d_nodes(nodes, capacity, variables, variable_capacity); });
}
int dimension_system::list_r_nodes(r_node** nodes, int capacity, v_node** variables, int variable_capacity)
{
    return call(0, int_call("list_r_nodes", "void* int void* int", "void*[] int void*[] int"),
                {nodes, capacity, variables, variable_capacity},
                {nodes, capacity, capacity, variables, variable_capacity, variable_capacity},
                [&](system_core& c) { return c.list_r_nodes(nodes, capacity, variables, variable_capacity); });
}
int dimension_system::list_e_nodes(e_node** nodes, int capacity)
{
    return call(0, int_call("list_e_nodes", "void* int", "void*[] int"), {nodes, capacity},
                {nodes, capacity, capacity}, [&](system_core& c) { return c.list_e_nodes(nodes, capacity); });
}
int dimension_system::list_v_nodes(v_node** nodes, int capacity)
{
    return call(0, int_call("list_v_nodes", "void* int", "void*[] int"), {nodes, capacity},
                {nodes, capacity, capacity}, [&](system_core& c) { return c.list_v_nodes(nodes, capacity); });
}
// Without a core the answer is ZEM_CHECK_NOT_EVALUATED, so the caller can tell it from a status
// that means the check was made.
ZEM_check_status dimension_system::check(ZEM_d_type d_type, g_node* g1, g_node* g2, g_node* g3, double* direction,
                                         g_node* line)
{
    const char* signature = "d_type void* void* void* vec void*";
    return call(ZEM_CHECK_NOT_EVALUATED, journal_call<ZEM_check_status>{"check", signature, signature, check_text},
                {d_type, g1, g2, g3, direction, line},
                [&](system_core& c) { return ZEM_check_status(c.check(d_type, g1, g2, g3, direction, line)); });
}
ZEM_check_status dimension_system::check_dimension4(void* record, g_node* g1, g_node* g2, g_node* g3, g_node* g4)
{
    const char* signature = "void* void* void* void* void*";
    return call(ZEM_CHECK_NOT_EVALUATED,
                journal_call<ZEM_check_status>{"check_dimension4", signature, signature, check_text},
                {record, g1, g2, g3, g4},
                [&](system_core& c) { return ZEM_check_status(c.check_dimension4(record, g1, g2, g3, g4)); });
}

// The second count is the length for void*[], not a slip. With two moved nodes the list reads 2
// for int, moved and 2 for void*[], then the mode.
void dimension_system::evaluate(int count, g_node** moved, ZEM_solve_mode mode)
{
    call_void("evaluate", "int void*[] solve_mode", {count, moved, count, mode},
              [&](system_core& c) { c.evaluate(count, moved, mode); });
}
int dimension_system::re_evaluate(int count, g_node** moved, int logical, ZEM_solve_mode mode)
{
    return call(0, logical_call("re_evaluate", "int void*[] logical solve_mode"), {count, moved, count, logical, mode},
                [&](system_core& c) { return c.re_evaluate(count, moved, logical, mode); });
}
// A single matrix goes with all count nodes, so its word takes one argument, while nodes and
// values each bring a length. The result is an output: an address on entry, its contents as
// drag_res* on return.
int dimension_system::transform_and_evaluate(int count, g_node** nodes, double (*matrix)[3], double* values,
                                             ZEM_drag_opt option, ZEM_drag_res* result, ZEM_solve_mode mode)
{
    return call(0,
                logical_call("transform_and_evaluate", "int void*[] matrix dbl[] drag_opt void* solve_mode",
                             "int void*[] matrix dbl[] drag_opt drag_res* solve_mode"),
                {count, nodes, count, matrix, values, count, option, result, mode}, [&](system_core& c) {
                    return c.transform_and_evaluate(count, nodes, matrix, values, option, result, mode);
                });
}
// Takes an array of matrix pointers instead of one matrix, so matrix[] needs a length and the list
// grows from nine arguments to ten.
int dimension_system::transform_and_evaluate2(int count, g_node** nodes, double (**matrices)[3], double* values,
                                              ZEM_drag_opt option, ZEM_drag_res* result, ZEM_solve_mode mode)
{
    return call(0,
                logical_call("transform_and_evaluate2", "int void*[] matrix[] dbl[] drag_opt void* solve_mode",
                             "int void*[] matrix[] dbl[] drag_opt drag_res* solve_mode"),
                {count, nodes, count, matrices, count, values, count, option, result, mode}, [&](system_core& c) {
                    return c.transform_and_evaluate2(count, nodes, matrices, values, option, result, mode);
                });
}
// Adds the drag_trans array with its length. The eight words of the signature, four of them
// arrays, account for the twelve arguments in the list.
int dimension_system::transform_and_evaluate3(int count, g_node** nodes, double (**matrices)[3], double* values,
                                              const ZEM_drag_trans* drag_trans, ZEM_drag_opt option,
                                              ZEM_drag_res* result, ZEM_solve_mode mode)
{
    return call(0,
                logical_call("transform_and_evaluate3",
                             "int void*[] matrix[] dbl[] drag_trans[] drag_opt void* solve_mode",
                             "int void*[] matrix[] dbl[] drag_trans[] drag_opt drag_res* solve_mode"),
                {count, nodes, count, matrices, count, values, count, drag_trans, count, option, result, mode},
                [&](system_core& c) {
                    return c.transform_and_evaluate3(count, nodes, matrices, values, drag_trans, option, result, mode);
                });
}
// Four arrays share one count, so nodes, matrices, first and second are each journalled to that
// length. Six words plus four lengths give the ten arguments.
void dimension_system::move_and_evaluate(int count, g_node** nodes, double (**matrices)[3], double* first,
                                         double* second, ZEM_solve_mode mode)
{
    call_void("move_and_evaluate", "int void*[] matrix[] dbl[] dbl[] solve_mode",
              {count, nodes, count, matrices, count, first, count, second, count, mode},
              [&](system_core& c) { c.move_and_evaluate(count, nodes, matrices, first, second, mode); });
}
void dimension_system::reset(int logical)
{
    call_void("reset", "logical", {logical}, [&](system_core& c) { c.reset(logical); });
}
// With no arguments to write, both signatures are null and both lists empty.
void dimension_system::undo_evaluation()
{
    call_void("undo_evaluation", nullptr, {}, nullptr, {}, [&](system_core& c) { c.undo_evaluation(); });
}
// The three results are journalled as addresses on entry and as int* on return. The name cc keeps
// the third one apart from the lambda's parameter c, which would hide it inside the body.
void dimension_system::constraint_balance(int* a, int* b, int* cc)
{
    call_void("constraint_balance", "void* void* void*", {a, b, cc}, "int* int* int*", {a, b, cc},
              [&](system_core& c) { c.constraint_balance(a, b, cc); });
}

// Repeats the steps of call() by hand because the journal writer has a wrapper of its own for this
// method. A change to the order of those steps in call() has to be made here too.
ZEM_autodim_status dimension_system::autodimension()
{
    if (!core_)
        return ZEM_AUTODIM_NOT_EVALUATED;
    system_context_guard guard(core_->state_record());
    if (begin_call())
        return ZEM_autodim_status(core_->journal_out->autodimension([&] { return core_->autodimension(); }));
    return ZEM_autodim_status(core_->autodimension());
}
// One count serves both node arrays, so it appears three times in the list: once for the int and
// once as the length of each array.
void dimension_system::add_autodimension_mask(ZEM_ad_g_type g_type1, ZEM_ad_g_type g_type2, ZEM_ad_d_type d_type,
                                              ZEM_ad_mask mask, int count, g_node** first, g_node** second,
                                              double* direction, g_node* line)
{
    call_void("add_autodimension_mask", "ad_g_type ad_g_type ad_d_type ad_mask int void*[] void*[] vec void*",
              {g_type1, g_type2, d_type, mask, count, first, count, second, count, direction, line},
              [&](system_core& c) {
                  c.add_autodimension_mask(g_type1, g_type2, d_type, mask, count, first, second, direction, line);
              });
}
void dimension_system::autoconstrain(double linear, double angular, ZEM_d_type d_type)
{
    call_void("autoconstrain", "dbl dbl d_type", {linear, angular, d_type},
              [&](system_core& c) { c.autoconstrain(linear, angular, d_type); });
}
// The digit in the name is the number of nodes passed, from none here to four in
// deduce_constraints4(). The result is journalled as an int, and a missing core gives 0.
int dimension_system::deduce_constraints0(double linear, double angular, ZEM_d_type d_type)
{
    return call(0, int_call("deduce_constraints0", "dbl dbl d_type"), {linear, angular, d_type},
                [&](system_core& c) { return c.deduce_constraints0(linear, angular, d_type); });
}
int dimension_system::deduce_constraints1(double linear, double angular, ZEM_d_type d_type, g_node* g1)
{
    return call(0, int_call("deduce_constraints1", "dbl dbl d_type void*"), {linear, angular, d_type, g1},
                [&](system_core& c) { return c.deduce_constraints1(linear, angular, d_type, g1); });
}
int dimension_system::deduce_constraints2(double linear, double angular, ZEM_d_type d_type, g_node* g1,
                                          g_node* g2)
{
    return call(0, int_call("deduce_constraints2", "dbl dbl d_type void* void*"), {linear, angular, d_type, g1, g2},
                [&](system_core& c) { return c.deduce_constraints2(linear, angular, d_type, g1, g2); });
}
int dimension_system::deduce_constraints3(double linear, double angular, ZEM_d_type d_type, g_node* g1,
                                          g_node* g2, g_node* g3)
{
    return call(0, int_call("deduce_constraints3", "dbl dbl d_type void* void* void*"),
                {linear, angular, d_type, g1, g2, g3},
                [&](system_core& c) { return c.deduce_constraints3(linear, angular, d_type, g1, g2, g3); });
}
int dimension_system::deduce_constraints4(double linear, double angular, ZEM_d_type d_type, g_node* g1,
                                          g_node* g2, g_node* g3, g_node* g4)
{
    return call(0, int_call("deduce_constraints4", "dbl dbl d_type void* void* void* void*"),
                {linear, angular, d_type, g1, g2, g3, g4},
                [&](system_core& c) { return c.deduce_constraints4(linear, angular, d_type, g1, g2, g3, g4); });
}

// The journal wrapper always runs: it decides which lines to write.
int dimension_system::journal()
{
    if (!core_)
        return 0;
    system_context_guard guard(core_->state_record());
    // The result is left unused because the core's journal() runs whether or not journalling is
    // on. The call is still needed: it advances the counter, checks the file and updates the flag
    // on the stream.
    begin_call();
    return core_->journal();
}
// Back on the common path: the file name is journalled as char*, the result as a logical, and 0 is
// returned when there is no core.
int dimension_system::debug_xmit(const char* file_name, int number)
{
    return call(0, logical_call("debug_xmit", "char* int"), {file_name, number},
                [&](system_core& c) { return c.debug_xmit(file_name, number); });
}
