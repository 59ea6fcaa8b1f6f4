/*
 * Gives the host plain functions over dimension_system and the application records. Calls on a
 * system test the pointers they require, then run the matching method inside guarded or
 * guarded_void, so that running out of memory does not reach the host as an exception. The host
 * makes a system and records, adds the records to get nodes, and passes those nodes to the later
 * calls that evaluate, drag, query or erase. Record makers answer null when memory runs out, and
 * the coordinate and radius readers go through the ZEM_ callbacks.
 */
#include "interface/solv.h"

#include "interface/callbacks.h"
#include "interface/dimension_system.h"
#include "interface/solv_flags.h"

#include <cstdio>
#include <new>
#include <vector>

namespace {

// Runs an export's body; an allocation failure anywhere inside answers the
// export's "nothing done" value instead of leaving the library by an exception.
template <class R, class F>
R guarded(R nothing_done, F&& body)
{
    // Only bad_alloc is caught; any other exception passes through to the caller. Nothing is
    // rolled back here either, so whatever the body did before the failure is left to the engine.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return nothing_done;
    }
}

// The caller gets no sign of a failure. Where one matters, as in SOLVdrag, the body writes to a
// variable that was set to the failed value beforehand.
template <class F>
void guarded_void(F&& body)
{
    try {
        body();
    } catch (const std::bad_alloc&) {
    }
}

void copy_out(double* out, const vector2& v)
{
    out[0] = v.x;
    out[1] = v.y;
}

}  // namespace

dimension_system* SOLVnewdimsys()
{
    return new (std::nothrow) dimension_system();
}

void SOLVdeletedimsys(dimension_system* system)
{
    if (!system)
        return;
    // Runs while the object is still whole. Because the guard swallows an allocation failure, the
    // delete below is reached even then.
    guarded_void([&] { system->delete_dimension_system(); });
    delete system;
}

void SOLVconstraint_balance(dimension_system* system, int* a, int* b, int* c)
{
    // All three outputs are required; if one is null, the other two are left untouched as well.
    if (!system || !a || !b || !c)
        return;
    guarded_void([&] { system->constraint_balance(a, b, c); });
}

void report_balance(dimension_system* system)
{
    if (!system)
        return;
    int a = 0, b = 0, c = 0;
    guarded_void([&] { system->constraint_balance(&a, &b, &c); });
    // What remains of a after b and c are taken off decides the message: 10, 6 and 3 leave 1,
    // printed as "Underconstrained by 1 dimensions", while 10, 6 and 4 leave 0, the right number.
    int n = a - b - c;
    if (n < 0)
        std::printf("Overconstrained by %d dimensions\n\n", n);
    else if (n == 0)
        std::printf("Right number of dimensions\n\n");
    else
        std::printf("Underconstrained by %d dimensions\n\n", n);
}

int SOLVxmit(dimension_system* system)
{
    if (!system)
        return 0;
    return guarded(0, [&] { return system->debug_xmit("zemdebug.xmt", 10); });
}

int SOLVjournal(dimension_system* system)
{
    if (!system)
        return 0;
    return guarded(0, [&] { return system->journal(); });
}

void SOLVuseNumericalSolving(dimension_system* system, int logical)
{
    if (!system)
        return;
    guarded_void([&] { system->set_non_algebraic(logical); });
}

int SOLVisEvalOk(dimension_system* system, int capacity)
{
    // A negative capacity must stop here: converted to a vector size it would become huge and
    // raise length_error, which guarded does not catch.
    if (!system || capacity <= 0)
        return 0;
    return guarded(0, [&] {
        std::vector<g_node*> g(capacity);
        int n = system->list_g_nodes(g.data(), capacity);
        // The loop is bounded by both numbers, so a reported count larger than the array cannot
        // lead to a read past its end. The three loops below follow the same rule.
        for (int i = 0; i < n && i < capacity; ++i)
            system->status_g(g[i]);
        std::vector<d_node*> d(capacity);
        n = system->list_d_nodes(d.data(), capacity, nullptr, 0);
        for (int i = 0; i < n && i < capacity; ++i)
            system->status_d(d[i]);
        std::vector<r_node*> r(capacity);
        n = system->list_r_nodes(r.data(), capacity, nullptr, 0);
        for (int i = 0; i < n && i < capacity; ++i)
            system->status_r(r[i]);
        std::vector<e_node*> e(capacity);
        n = system->list_e_nodes(e.data(), capacity);
        for (int i = 0; i < n && i < capacity; ++i)
            system->status_e(e[i]);
        // Reached once every listing and status call has returned. The status values themselves
        // are not examined, so 1 says that the pass completed, and 0 that an argument was refused
        // or memory ran out.
        return 1;
    });
}

g_node* SOLVadd_g(dimension_system* system, void* record)
{
    if (!system || !record)
        return nullptr;
    // The result type is spelled out because a bare nullptr would make guarded deduce nullptr_t,
    // which cannot hold the node pointer.
    return guarded<g_node*>(nullptr, [&] { return system->add_g(record); });
}

d_node* SOLVadd_d(dimension_system* system, void* record, g_node* g1, g_node* g2)
{
    if (!system || !record || !g1 || !g2)
        return nullptr;
    return guarded<d_node*>(nullptr, [&] { return system->add_d(record, g1, g2); });
}

d_node* SOLVadd_d3(dimension_system* system, void* record, g_node* g1, g_node* g2, g_node* g3)
{
    if (!system || !record || !g1 || !g2 || !g3)
        return nullptr;
    return guarded<d_node*>(nullptr, [&] { return system->add_d3(record, g1, g2, g3); });
}

d_node* SOLVadd_d4(dimension_system* system, void* record, g_node* g1, g_node* g2, g_node* g3, g_node* g4)
{
    if (!system || !record || !g1 || !g2 || !g3 || !g4)
        return nullptr;
    return guarded<d_node*>(nullptr, [&] { return system->add_d4(record, g1, g2, g3, g4); });
}

r_node* SOLVadd_r(dimension_system* system, void* record, g_node* g)
{
    if (!system || !record || !g)
        return nullptr;
    return guarded<r_node*>(nullptr, [&] { return system->add_r(record, g); });
}

v_node* SOLVadd_v(dimension_system* system, double* variable, d_node* d)
{
    // The cast selects the void* overload below, which does the checks and the work. Without it
    // this function would call itself without end.
    return SOLVadd_v(system, static_cast<void*>(variable), d);
}

v_node* SOLVadd_v(dimension_system* system, void* variable, d_node* d)
{
    if (!system || !variable || !d)
        return nullptr;
    return guarded<v_node*>(nullptr, [&] { return system->add_vd(variable, d); });
}

v_node* SOLVadd_v(dimension_system* system, double* variable, r_node* r)
{
    // As with the dimension overload, the cast is what leads to the void* version instead of back
    // here.
    return SOLVadd_v(system, static_cast<void*>(variable), r);
}

v_node* SOLVadd_v(dimension_system* system, void* variable, r_node* r)
{
    if (!system || !variable || !r)
        return nullptr;
    return guarded<v_node*>(nullptr, [&] { return system->add_vr(variable, r); });
}

e_node* SOLVadd_e(dimension_system* system, void* record, double value)
{
    if (!system || !record)
        return nullptr;
    // This form passes on both a record and a value; the two overloads below pass on only the
    // record or only the value.
    return guarded<e_node*>(nullptr, [&] { return system->add_e_pointer(record, value); });
}

e_node* SOLVadd_e(dimension_system* system, void* record)
{
    if (!system || !record)
        return nullptr;
    return guarded<e_node*>(nullptr, [&] { return system->add_e(record); });
}

e_node* SOLVadd_e(dimension_system* system, double value)
{
    if (!system)
        return nullptr;
    return guarded<e_node*>(nullptr, [&] { return system->add_e_value(value); });
}

int SOLVadd_v_to_e(dimension_system* system, double* coefficient, e_node* e, v_node* v)
{
    if (!system || !coefficient || !e || !v)
        return 0;
    // The pointer itself is passed on, not the number it points to; the overload below passes the
    // number and so has no coefficient pointer to check.
    return guarded(0, [&] { return system->add_v_to_e(coefficient, e, v); });
}

int SOLVadd_v_to_e(dimension_system* system, double coefficient, e_node* e, v_node* v)
{
    if (!system || !e || !v)
        return 0;
    return guarded(0, [&] { return system->add_v_to_e_value(coefficient, e, v); });
}

void SOLVaddToSet(dimension_system* system, g_node* member, g_node* set)
{
    if (!system || !member)
        return;  // a null set moves the member back to the system
    guarded_void([&] { system->move_to_set(member, set); });
}

void SOLVerase(dimension_system* system, g_node* g)
{
    SOLVeraseG(system, g);
}

void SOLVeraseG(dimension_system* system, g_node* g)
{
    if (system && g)
        guarded_void([&] { system->erase_g(g); });
}

void SOLVeraseD(dimension_system* system, d_node* d)
{
    if (system && d)
        guarded_void([&] { system->erase_d(d); });
}

void SOLVeraseR(dimension_system* system, r_node* r)
{
    if (system && r)
        guarded_void([&] { system->erase_r(r); });
}

void SOLVeraseV(dimension_system* system, v_node* v)
{
    if (system && v)
        guarded_void([&] { system->erase_v(v); });
}

void SOLVeraseE(dimension_system* system, e_node* e)
{
    if (system && e)
        guarded_void([&] { system->erase_e(e); });
}

void SOLVchanged(dimension_system* system, d_node* d, ZEM_changed_longevity longevity)
{
    if (system && d)
        guarded_void([&] { system->changed_d(d, longevity); });
}

void SOLVchanged(dimension_system* system, e_node* e, ZEM_changed_longevity longevity)
{
    if (system && e)
        guarded_void([&] { system->changed_e(e, longevity); });
}

void SOLVfix(dimension_system* system, g_node* g)
{
    if (!system || !g)
        return;
    guarded_void([&] {
        // fix toggles: only a geometry that is not fixed yet is fixed.
        if (system->status_g(g) != G_FIXED)
            system->fix(g);
    });
}

ZEM_chirality_status SOLVflip(dimension_system* system, d_node* d, g_node* g)
{
    // Only the system and the dimension are required. A null g is passed on to change_chirality as
    // it is.
    if (!system || !d)
        return ZEM_CHIRALITY_UNKNOWN;
    return guarded(ZEM_CHIRALITY_UNKNOWN, [&] { return system->change_chirality(d, g); });
}

void SOLVevaluate(dimension_system* system, int flags, int count, g_node** moved)
{
    if (!system)
        return;
    // A null list counts as an empty one, so the evaluation still runs but is given no moved
    // nodes, whatever count said.
    if (!moved)
        count = 0;
    guarded_void([&] { system->evaluate(count, moved, evaluate_solve_mode(flags)); });
}

int SOLVre_evaluate(dimension_system* system, int flags)
{
    if (!system)
        return 0;
    // Always passes an empty node list. The flags are translated as in SOLVevaluate, but here the
    // engine's answer is returned, with 0 also standing for a null system or lack of memory.
    return guarded(0, [&] { return system->re_evaluate(0, nullptr, 1, evaluate_solve_mode(flags)); });
}

int SOLVdrag(dimension_system* system, int flags, int count, g_node** nodes, double* values,
             double (*const matrix)[3])
{
    // With count 0 both arrays may be null. The values pointer is not tested here and goes on to
    // the engine unchanged.
    if (!system || (count > 0 && (!nodes || !matrix)))
        return 0;
    // Read after the call: an evaluation that stops before writing it failed.
    ZEM_drag_res result = ZEM_DRAG_FAILED;
    guarded_void([&] {
        system->transform_and_evaluate(count, nodes, matrix, values, drag_option(flags), &result,
                                       drag_solve_mode(flags));
    });
    // The engine's result is narrowed to yes or no: any outcome other than ZEM_DRAG_SUCCEEDED
    // gives 0, including an allocation failure, which leaves the initial ZEM_DRAG_FAILED in place
    // if nothing was written.
    return result == ZEM_DRAG_SUCCEEDED ? 1 : 0;
}

int SOLVdrag(dimension_system* system, int flags, int count, g_node** nodes, double* values,
             double (**matrices)[3])
{
    // This overload takes a list of matrix pointers where the one above takes a single matrix; the
    // type of the argument alone decides which of them is called.
    if (!system || (count > 0 && (!nodes || !matrices)))
        return 0;
    ZEM_drag_res result = ZEM_DRAG_FAILED;
    guarded_void([&] {
        system->transform_and_evaluate2(count, nodes, matrices, values, drag_option(flags), &result,
                                        drag_solve_mode(flags));
    });
    return result == ZEM_DRAG_SUCCEEDED ? 1 : 0;
}

void SOLVmove_evaluate(dimension_system* system, int flags, int count, g_node** nodes, double (**matrices)[3],
                       double* first, double* second)
{
    // The checks match those of SOLVdrag, but nothing is returned, so a refused call and an
    // allocation failure both pass silently. The first and second pointers are handed on untested.
    if (!system || (count > 0 && (!nodes || !matrices)))
        return;
    guarded_void(
        [&] { system->move_and_evaluate(count, nodes, matrices, first, second, drag_solve_mode(flags)); });
}

void SOLVundoEval(dimension_system* system)
{
    if (system)
        guarded_void([&] { system->undo_evaluation(); });
}

void SOLVreset(dimension_system* system)
{
    if (system)
        guarded_void([&] { system->reset(0); });
}

g_node_status SOLVstatusG(dimension_system* system, g_node* g)
{
    if (!system || !g)
        return G_UNKNOWN;
    // G_UNKNOWN covers a null argument and an allocation failure as well as whatever the engine
    // reports under that value, so it does not tell the caller which one happened.
    return guarded(G_UNKNOWN, [&] { return system->status_g(g); });
}

d_node_status SOLVstatusD(dimension_system* system, d_node* d)
{
    if (!system || !d)
        return D_UNKNOWN;
    return guarded(D_UNKNOWN, [&] { return system->status_d(d); });
}

d_node_status SOLVstatusR(dimension_system* system, r_node* r)
{
    if (!system || !r)
        return D_UNKNOWN;
    // Radius and equation nodes answer with the same status type as dimension nodes, so a host can
    // handle all three alike.
    return guarded(D_UNKNOWN, [&] { return system->status_r(r); });
}

d_node_status SOLVstatusE(dimension_system* system, e_node* e)
{
    if (!system || !e)
        return D_UNKNOWN;
    return guarded(D_UNKNOWN, [&] { return system->status_e(e); });
}

double SOLVvalue(dimension_system* system, v_node* v)
{
    // The 0.0 given for a null argument looks the same as a variable whose value really is zero;
    // callers that care must check their pointers first.
    if (!system || !v)
        return 0.0;
    return guarded(0.0, [&] { return system->value(v); });
}

int SOLVlistG(dimension_system* system, g_node** nodes, int capacity)
{
    if (!system || !nodes)
        return 0;
    // The count is the engine's own and is not cut to capacity here. Callers should limit their
    // loops by both numbers, as SOLVisEvalOk does.
    return guarded(0, [&] { return system->list_g_nodes(nodes, capacity); });
}

int SOLVlistD(dimension_system* system, d_node** nodes, int capacity)
{
    if (!system || !nodes)
        return 0;
    return guarded(0, [&] { return system->list_d_nodes(nodes, capacity, nullptr, 0); });
}

int SOLVlistR(dimension_system* system, r_node** nodes, int capacity)
{
    if (!system || !nodes)
        return 0;
    return guarded(0, [&] { return system->list_r_nodes(nodes, capacity, nullptr, 0); });
}

void SOLVgetHelpPoint(dimension_system* system, g_node* g, d_node* d, double* out)
{
    // When a pointer is null nothing is written, so out keeps its earlier contents; set it
    // beforehand if that matters.
    if (system && g && d && out)
        guarded_void([&] { system->help_point(g, d, out); });
}

point* SOLVnewPoint(const mgPoint_c& p)
{
    // Only x and y are kept, since the records are two-dimensional. The host owns the new record
    // and frees it with SOLVdeleteGeom.
    return new (std::nothrow) point(p.x(), p.y());
}

line* SOLVnewLine(const mgPoint_c& p, const mgVector_c& direction)
{
    // The record holds a unit direction, hence the step through mgUnitVector_c. As z is dropped
    // afterwards, the direction must lie in the xy plane for the stored pair to keep length 1.
    mgUnitVector_c u(direction);
    return new (std::nothrow) line(p.x(), p.y(), u.x(), u.y());
}

circle* SOLVnewCircle(const mgPoint_c& centre, double radius)
{
    return new (std::nothrow) circle(centre.x(), centre.y(), radius);
}

ellipse* SOLVnewEllipse(const mgPoint_c& centre, double major_radius, double minor_radius,
                        mgUnitVector_c& major_direction)
{
    // The direction already arrives as a unit vector and is copied as it is. The radii are not
    // compared or swapped, so the caller must give the major one first.
    return new (std::nothrow) ellipse(centre.x(), centre.y(), major_direction.x(), major_direction.y(),
                                      major_radius, minor_radius);
}

dimension* SOLVnewDimension(ZEM_d_type type, double value)
{
    // The field initialisers leave the rest at zero or null: no geometry, no valid help points and
    // not directed. The host fills in what the constraint needs before the engine reads it.
    dimension* d = new (std::nothrow) dimension();
    if (d) {
        d->d_type = type;
        d->value = value;
    }
    return d;
}

dimension* SOLVnewLogical(ZEM_d_type type)
{
    return SOLVnewDimension(type, 0.0);
}

void SOLVdeleteGeom(geometry* record)
{
    // The virtual destructor lets any kind of geometry be freed here, and null is harmless. The
    // engine keeps only a pointer to the record, so erase the node that refers to it first.
    delete record;
}

void SOLVdeleteDim(dimension* record)
{
    // A dimension does not derive from geometry and has no virtual destructor, so it needs its own
    // delete function.
    delete record;
}

int SOLVtypeG(geometry* record)
{
    return record ? record->type() : -1;
}

ZEM_d_type SOLVtypeD(dimension* record)
{
    // A null record gives -1 cast to the enumeration, matching the -1 of SOLVtypeG; test for it
    // before using the value as a type.
    return record ? ZEM_d_type(record->d_type) : ZEM_d_type(-1);
}

// The record accessors are the callbacks that answer the engine.
#define KVOSV_VECTOR_ACCESSOR(name, callback)   \
    void name(double* out, void* record)        \
    {                                           \
        if (!out || !record)                    \
            return;                             \
        vector2 v;                              \
        callback(&v, record);                   \
        copy_out(out, v);                       \
    }

// Each use defines one exported reader that lets the callback fill a local vector2 and then copies
// it out, so out must have room for two doubles. With a null argument out is left as it was.
KVOSV_VECTOR_ACCESSOR(SOLVpoint_point, ZEM_point_point)
KVOSV_VECTOR_ACCESSOR(SOLVline_point, ZEM_line_point)
KVOSV_VECTOR_ACCESSOR(SOLVline_dir, ZEM_line_direction)
KVOSV_VECTOR_ACCESSOR(SOLVcircle_center, ZEM_circle_center)
KVOSV_VECTOR_ACCESSOR(SOLVellipse_center, ZEM_ellipse_center)
KVOSV_VECTOR_ACCESSOR(SOLVellipseDirection, ZEM_ellipse_direction)
#undef KVOSV_VECTOR_ACCESSOR

double SOLVcircle_radius(void* record)
{
    // The null test comes first so that the callback is never handed a null record; 0.0 then
    // stands for no radius.
    return record ? ZEM_circle_radius(record) : 0.0;
}

double SOLVellipseMajorRadius(void* record)
{
    return record ? ZEM_ellipse_major_radius(record) : 0.0;
}

double SOLVellipseMinorRadius(void* record)
{
    return record ? ZEM_ellipse_minor_radius(record) : 0.0;
}

// The text passed in is ignored. A null argument makes fflush cover every open output stream of
// the process, so messages printed by report_balance are pushed out too.
void SOLVcomment(char*)
{
    // The debug trace stays closed: its trace points only flush the output streams.
    std::fflush(nullptr);
}
