/*
 * Forwards the application's calls on one constraint system to its core and puts a pair of journal
 * lines around each journalled operation. Operations with an answer go through call and most
 * others through call_void; creation, deletion, the journal switch and ZEM3_get_resolution are
 * written out because their steps or lines differ. They share state_, which is null until creation
 * and again after deletion, and which is tested before the system is used. In both helpers a frame
 * on state_ has to stand before the record and the core are reached, since both are found through
 * the current context.
 */
#include "interface/dimension_system3.h"

#include "interface/journal3.h"
#include "interface/system_context3.h"
#include "interface/transmit3.h"
#include "model/g_node.h"
#include "model/set_g_node3.h"
#include "model/system_core3.h"

#include <algorithm>
#include <vector>

namespace {

// Needs a frame whose system has a core: the pointer is dereferenced without a test, and deletion
// sets it to null once the core is freed.
system_core3& current_core()
{
    return *current_context3().core;
}

// The items of a pointer argument.
auto pointers = [](auto... values) {
    // The pointers are captured by value, and the comma fold writes them from left to right, so
    // the journal shows them in the order given here.
    return [=](journal_record3& r) { (r.pointer(values), ...); };
};

// The items of an array of n node pointers (n at least 0).
template <class Node>
void node_array(journal_record3& r, Node* const* nodes, int n)
{
    // A null array is passed on with its count so that pointer_array can mark it: n = 2 gives
    // "ERROR-> NULL", n = 0 gives "NULL".
    if (!nodes) {
        r.pointer_array(nullptr, n);
        return;
    }
    // An array of Node* cannot be read as an array of void*, so the pointers are converted one by
    // one into a copy.
    std::vector<void*> values(nodes, nodes + n);
    // data() of an empty vector may be null, which would be journalled as NULL; the address of
    // none keeps an empty array visible as "[ ]".
    void* none = nullptr;
    r.pointer_array(n > 0 ? values.data() : &none, n);
}

}  // namespace

// Runs one operation that has an answer: before writes the arguments, body works on the core,
// after writes the second line with the result. Without a system, nothing is returned and none of
// the three runs. Callers name R themselves, because it would otherwise be deduced from the first
// argument alone, as nullptr_t for a nullptr.
template <class R, class Before, class Body, class After>
R ZEM3_dimension_system::call(R nothing, const char* name, Before before, Body body, After after)
{
    if (!state_)
        return nothing;
    // The frame comes first because the record takes its stream from the current context. It is
    // also destroyed last, so the record ends while this system is still current.
    system_context_guard3 frame(state_);
    journal_record3 record(name, this);
    // This line is finished before the body starts, so the lines of callbacks made by the body
    // fall between the two lines of this call.
    if (record.active()) {
        before(record);
        record.end_record();
    }
    R result = body(current_core());
    if (record.active()) {
        after(record, result);
        record.end_record();
    }
    return result;
}

// The same sequence for operations without an answer. One callable serves both lines, so the
// second repeats the arguments and mainly marks where the operation ended.
template <class Before, class Body>
void ZEM3_dimension_system::call_void(const char* name, Before before, Body body)
{
    if (!state_)
        return;
    system_context_guard3 frame(state_);
    journal_record3 record(name, this);
    if (record.active()) {
        before(record);
        record.end_record();
    }
    body(current_core());
    if (record.active()) {
        before(record);
        record.end_record();
    }
}

ZEM3_dimension_system::~ZEM3_dimension_system()
{
    if (state_)
        ZEM3_delete_dimension_system();
}

// Creates the state first and then the core inside a frame on it, so the core's constructor
// already runs with this system current. On a handle that has a system the call changes nothing
// and ignores its arguments.
ZEM3_dimension_system* ZEM3_dimension_system::ZEM3_new_dimension_system2(void* application, double resolution,
                                                                        double size)
{
    if (state_)
        return this;
    // Opened before the new state exists, so the stream comes from whatever context is current at
    // the call. The record keeps that stream for its second line, although the context has changed
    // by then.
    journal_record3 record("ZEM3_new_dimension_system2", this);
    auto items = [&] {
        record.pointer(application);
        record.real(resolution);
        record.real(size);
        record.end_record();
    };
    if (record.active())
        items();
    state_ = new system_state3;
    {
        system_context_guard3 frame(state_);
        engine_context3& context = current_context3();
        // The handle stands in for a null application; ZEM3_journal relies on this to write NULL
        // again in that case.
        context.application = application ? application : this;
        context.core = new system_core3(resolution, size);
        if (record.active())
            items();
    }
    return this;
}

// Frees the core, then the system's share in the journal, then the state. The nested scopes carry
// that order: the record has to end before the journal is switched off, and the frame has to be
// gone before its state is deleted.
void ZEM3_dimension_system::ZEM3_delete_dimension_system()
{
    if (!state_)
        return;
    {
        system_context_guard3 frame(state_);
        {
            journal_record3 record("ZEM3_delete_dimension_system", this);
            if (record.active())
                record.end_record();
            // The core is destroyed while its system is still current; the pointer is cleared
            // right after, so no later step finds the freed object.
            delete current_context3().core;
            current_context3().core = nullptr;
            if (record.active())
                record.end_record();
        }
        journal_switch_off3();
    }
    // Outside every call the current values are this system's: nothing may
    // read what it owned.
    if (!system_context_guard3::top()) {
        // Reached only when no frame is left. If deletion was called from within another call, the
        // current context belongs to that call and stays as it is.
        engine_context3& context = current_context3();
        context.core = nullptr;
        context.pairs = nullptr;
        context.classes = nullptr;
        context.random = nullptr;
        context.journal = nullptr;
        context.constraint_list = nullptr;
        context.second_constraint_list = nullptr;
        context.application = nullptr;
    }
    delete state_;
    // Puts the handle back to fresh: the other members give their "nothing" answers, and
    // ZEM3_new_dimension_system2 can create a system on it again.
    state_ = nullptr;
}

// Toggles journalling, with the context's journal pointer deciding the direction. Records are
// written after switching on or before switching off. That is why call is not used: its record
// would take the stream before the switch and miss the first case.
int ZEM3_dimension_system::ZEM3_journal()
{
    if (!state_)
        return 0;
    system_context_guard3 frame(state_);
    engine_context3& context = current_context3();
    const int was_on = context.journal ? 1 : 0;
    if (!was_on) {
        if (!journal_switch_on3())
            return 0;
        // The journal may start long after creation, so a creation pair is written from the
        // context's present values. The third item is a quotient: res_linear 1e-8 and res_angular
        // 1e-11 give 1000.
        journal_record3 record("ZEM3_new_dimension_system0", this);
        for (int line = 0; line < 2; ++line) {
            record.pointer(context.application == this ? nullptr : context.application);
            record.real(context.res_linear);
            record.real(context.res_linear / context.res_angular);
            record.end_record();
        }
    }
    {
        journal_record3 record("ZEM3_journal", this);
        // Both lines come from one record and so share a call number. The result written is the
        // new setting, TRUE when journalling has just been switched on.
        record.end_record();
        record.results_follow();
        record.boolean(was_on ? 0 : 1);
        record.end_record();
    }
    if (was_on) {
        {
            journal_record3 record("ZEM3_delete_dimension_system0", this);
            record.end_record();
            record.end_record();
        }
        journal_switch_off3();
        return 0;
    }
    // A journal whose records could not be written is off again.
    context.journal = live_journal3(context.journal);
    return context.journal ? 1 : 0;
}

g_node* ZEM3_dimension_system::ZEM3_add_g(void* application_geometry)
{
    // The node's address is known only after the body has run, so it appears in the second line
    // alone, behind the colon.
    return call<g_node*>(
        nullptr, "ZEM3_add_g", pointers(application_geometry),
        [&](system_core3& c) { return c.add_g(application_geometry); },
        [&](journal_record3& r, g_node* g) {
            r.pointer(application_geometry);
            r.results_follow();
            r.pointer(g);
        });
}

d_node* ZEM3_dimension_system::ZEM3_add_d(void* application_dimension, g_node* g1, g_node* g2)
{
    return call<d_node*>(
        nullptr, "ZEM3_add_d", pointers(application_dimension, g1, g2),
        [&](system_core3& c) { return c.add_d(application_dimension, g1, g2); },
        [&](journal_record3& r, d_node* d) {
            pointers(application_dimension, g1, g2)(r);
            r.results_follow();
            r.pointer(d);
        });
}

int ZEM3_dimension_system::ZEM3_move_to_set(g_node* g, g_node* set)
{
    // The core's answer is returned unchanged; in the journal 1 and 0 become TRUE and FALSE, and
    // another value would be written as a number.
    return call<int>(
        0, "ZEM3_move_to_set", pointers(g, set), [&](system_core3& c) { return c.move_to_set(g, set); },
        [&](journal_record3& r, int done) {
            pointers(g, set)(r);
            r.results_follow();
            r.boolean(done);
        });
}

void ZEM3_dimension_system::ZEM3_erase_g(g_node* g)
{
    call_void("ZEM3_erase_g", pointers(g), [&](system_core3& c) { c.erase_g(g); });
}

void ZEM3_dimension_system::ZEM3_erase_d(d_node* d)
{
    call_void("ZEM3_erase_d", pointers(d), [&](system_core3& c) { c.erase_d(d); });
}

ZEM3_g_node_status ZEM3_dimension_system::ZEM3_status_g(g_node* g)
{
    // The status travels as an int so that it can be looked up in the code table, and becomes the
    // enumeration again on return.
    const int status = call<int>(
        ZEM3_G_UNKNOWN, "ZEM3_status_g", pointers(g), [&](system_core3& c) { return c.status_g(g); },
        [&](journal_record3& r, int s) {
            r.pointer(g);
            r.results_follow();
            r.code(zem3_code_table::g_node_status, s);
        });
    return static_cast<ZEM3_g_node_status>(status);
}

ZEM3_d_node_status ZEM3_dimension_system::ZEM3_status_d(d_node* d)
{
    const int status = call<int>(
        ZEM3_D_UNKNOWN, "ZEM3_status_d", pointers(d), [&](system_core3& c) { return c.status_d(d); },
        [&](journal_record3& r, int s) {
            r.pointer(d);
            r.results_follow();
            r.code(zem3_code_table::d_node_status, s);
        });
    return static_cast<ZEM3_d_node_status>(status);
}

void ZEM3_dimension_system::ZEM3_fix(g_node* g)
{
    call_void("ZEM3_fix", pointers(g), [&](system_core3& c) { c.fix(g); });
}

void ZEM3_dimension_system::ZEM3_evaluate()
{
    // There are no arguments to write, but end_record still produces the header and an empty list,
    // so the two lines enclose whatever the evaluation journals.
    call_void("ZEM3_evaluate", [](journal_record3&) {}, [](system_core3& c) { c.evaluate(); });
}

int ZEM3_dimension_system::ZEM3_re_evaluate(int full)
{
    return call<int>(
        0, "ZEM3_re_evaluate", [&](journal_record3& r) { r.boolean(full); },
        [&](system_core3& c) { return c.re_evaluate(full); },
        [&](journal_record3& r, int done) {
            r.boolean(full);
            r.results_follow();
            r.boolean(done);
        });
}

int ZEM3_dimension_system::ZEM3_transform_and_evaluate_ray(g_node* g, double p[3], double q[3],
                                                           ZEM3_solving_mode mode, ZEM3_dragging_result* result)
{
    return call<int>(
        0, "ZEM3_transform_and_evaluate_ray",
        [&](journal_record3& r) {
            r.pointer(g);
            r.double_array(p, 3);
            r.double_array(q, 3);
            r.code(zem3_code_table::solving_mode, mode);
            // Just the address at this point: the caller's variable may be uninitialised until the
            // core has run.
            r.pointer(result);
        },
        [&](system_core3& c) { return c.transform_and_evaluate_ray(g, p, q, mode, result); },
        [&](journal_record3& r, int done) {
            r.pointer(g);
            r.double_array(p, 3);
            r.double_array(q, 3);
            r.code(zem3_code_table::solving_mode, mode);
            // Copied into an int because code_reference takes an int pointer. For a null result
            // the 0 is not used and NULL is written.
            const int value = result ? int(*result) : 0;
            r.code_reference(zem3_code_table::dragging_result, result ? &value : nullptr);
            r.results_follow();
            r.boolean(done);
        });
}

int ZEM3_dimension_system::ZEM3_transform_and_evaluate(int n, g_node** nodes, double (*transform)[4],
                                                       ZEM3_solving_mode mode, ZEM3_dragging_result* result,
                                                       int drag_type)
{
    // Flattens the rows into consecutive values, with row r and column c at 4 * r + c. Null is
    // tested first because a null transform has no element whose address could be taken.
    const double* matrix = transform ? &transform[0][0] : nullptr;
    // Holds the items up to mode, which both lines write the same way. The result is left out
    // because it changes from an address to a value, and drag_type because it comes after it.
    auto arguments = [&](journal_record3& r) {
        r.integer(n);
        // A negative count is journalled as given but lists no nodes: n = -1 with a non-null array
        // shows "-1 [ ]". The core still receives n itself.
        node_array(r, nodes, n > 0 ? n : 0);
        r.matrix(matrix);
        r.code(zem3_code_table::solving_mode, mode);
    };
    return call<int>(
        0, "ZEM3_transform_and_evaluate",
        [&](journal_record3& r) {
            arguments(r);
            r.pointer(result);
            r.code(zem3_code_table::drag_type, drag_type);
        },
        [&](system_core3& c) { return c.transform_and_evaluate(n, nodes, matrix, mode, result, drag_type); },
        [&](journal_record3& r, int done) {
            arguments(r);
            const int value = result ? int(*result) : 0;
            r.code_reference(zem3_code_table::dragging_result, result ? &value : nullptr);
            r.code(zem3_code_table::drag_type, drag_type);
            r.results_follow();
            r.boolean(done);
        });
}

void ZEM3_dimension_system::ZEM3_reset()
{
    call_void("ZEM3_reset", [](journal_record3&) {}, [](system_core3& c) { c.reset(); });
}

void ZEM3_dimension_system::ZEM3_undo_evaluation()
{
    call_void("ZEM3_undo_evaluation", [](journal_record3&) {}, [](system_core3& c) { c.undo_evaluation(); });
}

ZEM3_consbal_result ZEM3_dimension_system::ZEM3_constraint_balance(int* a, int* b, int* c)
{
    const int balance = call<int>(
        ZEM3_CONSBAL_INCOMPLETE, "ZEM3_constraint_balance", pointers(a, b, c),
        [&](system_core3& core) { return core.constraint_balance(a, b, c); },
        [&](journal_record3& r, int code) {
            // Where the first line has addresses, this one has the values behind them, such as
            // "&3"; a null pointer is written as NULL.
            r.int_reference(a);
            r.int_reference(b);
            r.int_reference(c);
            r.results_follow();
            r.code(zem3_code_table::consbal_result, code);
        });
    return static_cast<ZEM3_consbal_result>(balance);
}

int ZEM3_dimension_system::ZEM3_debug_xmit(const char* file_name)
{
    // A null name is journalled as NULL and answers 0 without reaching the writer. The second line
    // does not repeat the name.
    return call<int>(
        0, "ZEM3_debug_xmit", [&](journal_record3& r) { r.string(file_name); },
        [&](system_core3& c) { return file_name ? write_transmit_file3(c, file_name) : 0; },
        [&](journal_record3& r, int done) {
            r.results_follow();
            r.boolean(done);
        });
}

// Neither helper fits here: there is no result to return, yet the second line shows the values
// behind the pointers where the first shows addresses.
void ZEM3_dimension_system::ZEM3_get_resolution(double* resolution, double* size)
{
    if (!state_)
        return;
    system_context_guard3 frame(state_);
    journal_record3 record("ZEM3_get_resolution", this);
    if (record.active()) {
        pointers(resolution, size)(record);
        record.end_record();
    }
    current_core().get_resolution(resolution, size);
    if (record.active()) {
        record.double_reference(resolution);
        record.double_reference(size);
        record.end_record();
    }
}

void ZEM3_dimension_system::ZEM3_set_resolution(double resolution, double size)
{
    call_void(
        "ZEM3_set_resolution",
        [&](journal_record3& r) {
            r.real(resolution);
            r.real(size);
        },
        [&](system_core3& c) { c.set_resolution(resolution, size); });
}

v_node* ZEM3_dimension_system::ZEM3_add_vd(void* application_variable, d_node* d)
{
    return call<v_node*>(
        nullptr, "ZEM3_add_vd", pointers(application_variable, d),
        [&](system_core3& c) { return c.add_vd(application_variable, d); },
        [&](journal_record3& r, v_node* v) {
            pointers(application_variable, d)(r);
            r.results_follow();
            r.pointer(v);
        });
}

void ZEM3_dimension_system::ZEM3_erase_v(v_node* v)
{
    call_void("ZEM3_erase_v", pointers(v), [&](system_core3& c) { c.erase_v(v); });
}

ZEM3_g_node_status ZEM3_dimension_system::ZEM3_status_v(v_node* v)
{
    // Variables share the status codes of geometry nodes, both for the journal names and for the
    // answer of a deleted system.
    const int status = call<int>(
        ZEM3_G_UNKNOWN, "ZEM3_status_v", pointers(v), [&](system_core3& c) { return c.status_v(v); },
        [&](journal_record3& r, int s) {
            r.pointer(v);
            r.results_follow();
            r.code(zem3_code_table::g_node_status, s);
        });
    return static_cast<ZEM3_g_node_status>(status);
}

int ZEM3_dimension_system::ZEM3_underdefined_status_g(g_node* g)
{
    return call<int>(
        0, "ZEM3_underdefined_status_g", pointers(g),
        [&](system_core3& c) { return c.underdefined_status_g(g); },
        [&](journal_record3& r, int value) {
            r.pointer(g);
            r.results_follow();
            r.integer(value);
        });
}

// The first line shows the address of out, the second the matrix in it. With a deleted system the
// body does not run, so out keeps its contents and the answer is 0.
int ZEM3_dimension_system::ZEM3_enquire_transform(g_node* g, double out[16])
{
    return call<int>(
        0, "ZEM3_enquire_transform", pointers(g, out),
        [&](system_core3& c) { return c.enquire_transform(g, out); },
        [&](journal_record3& r, int bits) {
            r.pointer(g);
            r.matrix(out);
            r.results_follow();
            r.integer(bits);
        });
}

double ZEM3_dimension_system::ZEM3_enquire_value(v_node* v)
{
    return call<double>(
        0.0, "ZEM3_enquire_value", pointers(v), [&](system_core3& c) { return c.enquire_value(v); },
        [&](journal_record3& r, double value) {
            r.pointer(v);
            r.results_follow();
            r.real(value);
        });
}

int ZEM3_dimension_system::ZEM3_list_g_nodes(g_node** out, int size)
{
    return call<int>(
        0, "ZEM3_list_g_nodes",
        [&](journal_record3& r) {
            r.pointer(out);
            r.integer(size);
        },
        [&](system_core3& c) { return c.list_g_nodes(out, size); },
        [&](journal_record3& r, int found) {
            // Lists just the entries that fit the array: found = 5 with size = 3 lists three, and
            // a negative size is raised to 0. The full count follows as the result.
            node_array(r, out, std::max(0, std::min(found, size)));
            r.integer(size);
            r.results_follow();
            r.integer(found);
        });
}

int ZEM3_dimension_system::ZEM3_list_d_nodes(d_node** out, int size)
{
    return call<int>(
        0, "ZEM3_list_d_nodes",
        [&](journal_record3& r) {
            r.pointer(out);
            r.integer(size);
        },
        [&](system_core3& c) { return c.list_d_nodes(out, size); },
        [&](journal_record3& r, int found) {
            // The size is repeated beside the list, so a shortened one can be recognised in the
            // journal: the result is then larger than size.
            node_array(r, out, std::max(0, std::min(found, size)));
            r.integer(size);
            r.results_follow();
            r.integer(found);
        });
}

// Takes the core from this system's own state instead of the current context, so it needs no frame
// and leaves the current system alone.
int ZEM3_dimension_system::is_member_of(g_node* g, g_node* set) const
{
    if (!state_ || !state_->values.core)
        return 0;
    const system_core3& core = *state_->values.core;
    // The order matters: owning_set is called on g only after is_live has accepted it, so a handle
    // that is not live answers 0 without that call.
    return core.is_live(g) && core.is_live(set) && g->owning_set() == set ? 1 : 0;
}
