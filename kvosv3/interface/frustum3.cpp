/*
 * Carries the engine's questions and reports to the application's callbacks and brackets them with
 * journal lines. Helpers cover the shapes that recur: a vector written through a pointer, a
 * double, a code, and a report of an old and a new value; functions with other arguments spell out
 * the same sequence. The function pointer is fetched from zem3_callbacks() for each call, so none
 * is kept between calls. Answers go back to the engine as the callback gave them, without a test
 * of range or meaning.
 */
#include "interface/frustum3.h"

#include "interface/callbacks3.h"
#include "interface/journal3.h"

namespace {

using vector_query = void (*)(double*, void*);

// A point or direction query: the out address before the call, its value
// after it, then the geometry.
void vector_call(const char* name, vector_query call, double out[3], void* g)
{
    // A callback that writes nothing, as the interim ones do, thus yields the zero vector instead
    // of leftover values. out must not be null.
    out[0] = out[1] = out[2] = 0.0;
    journal_record3 record(name);
    if (record.active()) {
        record.pointer(out);
        record.pointer(g);
        record.end_record();
    }
    call(out, g);
    if (record.active()) {
        record.vector(out);
        record.pointer(g);
        record.end_record();
    }
}

using radius_query = double (*)(void*);

// Fits callbacks that take one pointer and return a double, whatever the double means;
// dimension_value uses it too.
double radius_call(const char* name, radius_query call, void* g)
{
    journal_record3 record(name);
    if (record.active()) {
        record.pointer(g);
        record.end_record();
    }
    const double r = call(g);
    if (record.active()) {
        record.pointer(g);
        record.results_follow();
        record.real(r);
        record.end_record();
    }
    return r;
}

// A query of one pointer answered by a code.
template <class Call>
int code_call(const char* name, zem3_code_table table, Call call, void* p)
{
    journal_record3 record(name);
    if (record.active()) {
        record.pointer(p);
        record.end_record();
    }
    const int answer = call(p);
    if (record.active()) {
        record.pointer(p);
        record.results_follow();
        // The table affects the journal only. A code it has no name for is written as "ERROR->"
        // and the number, and is still returned unchanged.
        record.code(table, answer);
        record.end_record();
    }
    return answer;
}

// A status report: old and new, then the object; no result.
template <class Call>
void status_call(const char* name, zem3_code_table* table, Call call, int old_value, int new_value, void* p)
{
    journal_record3 record(name);
    // A report has neither answer nor out parameter, so both lines are identical and the second
    // shows that the callback has returned.
    auto items = [&] {
        // A null table means that the values have no names and are written as integers.
        if (table) {
            record.code(*table, old_value);
            record.code(*table, new_value);
        } else {
            record.integer(old_value);
            record.integer(new_value);
        }
        record.pointer(p);
        record.end_record();
    };
    if (record.active())
        items();
    call(old_value, new_value, p);
    if (record.active())
        items();
}

}  // namespace

namespace frustum3 {

int g_identify(void* g)
{
    // The journal gets the callback's own name, with its ZEM3_ prefix, not the name of this
    // function.
    return code_call("ZEM3_g_identify", zem3_code_table::g_type, zem3_callbacks().g_identify, g);
}

void point_point(double out[3], void* g)
{
    vector_call("ZEM3_point_point", zem3_callbacks().point_point, out, g);
}

void line_point(double out[3], void* g)
{
    vector_call("ZEM3_line_point", zem3_callbacks().line_point, out, g);
}

void line_direction(double out[3], void* g)
{
    // The direction is passed on as the callback left it. It is not normalised here, so a zero or
    // non-unit vector reaches the engine as such.
    vector_call("ZEM3_line_direction", zem3_callbacks().line_direction, out, g);
}

void plane_point(double out[3], void* g)
{
    vector_call("ZEM3_plane_point", zem3_callbacks().plane_point, out, g);
}

void plane_normal(double out[3], void* g)
{
    vector_call("ZEM3_plane_normal", zem3_callbacks().plane_normal, out, g);
}

void cylinder_center(double out[3], void* g)
{
    vector_call("ZEM3_cylinder_center", zem3_callbacks().cylinder_center, out, g);
}

void cylinder_axis(double out[3], void* g)
{
    vector_call("ZEM3_cylinder_axis", zem3_callbacks().cylinder_axis, out, g);
}

double cylinder_radius(void* g)
{
    return radius_call("ZEM3_cylinder_radius", zem3_callbacks().cylinder_radius, g);
}

void circle_center(double out[3], void* g)
{
    vector_call("ZEM3_circle_center", zem3_callbacks().circle_center, out, g);
}

void circle_axis(double out[3], void* g)
{
    vector_call("ZEM3_circle_axis", zem3_callbacks().circle_axis, out, g);
}

double circle_radius(void* g)
{
    // A zero or negative radius is not filtered out here; the caller receives it.
    return radius_call("ZEM3_circle_radius", zem3_callbacks().circle_radius, g);
}

void sphere_center(double out[3], void* g)
{
    vector_call("ZEM3_sphere_center", zem3_callbacks().sphere_center, out, g);
}

double sphere_radius(void* g)
{
    return radius_call("ZEM3_sphere_radius", zem3_callbacks().sphere_radius, g);
}

// The matrix is an input, so both lines show its sixteen values by rows, unlike an out vector,
// which is an address in the first line.
int transform(const double m[16], void* g)
{
    journal_record3 record("ZEM3_transform");
    if (record.active()) {
        record.matrix(m);
        record.pointer(g);
        record.end_record();
    }
    const int answer = zem3_callbacks().transform(m, g);
    if (record.active()) {
        record.matrix(m);
        record.pointer(g);
        record.results_follow();
        record.code(zem3_code_table::done_result, answer);
        record.end_record();
    }
    return answer;
}

int set_radius(double r, void* g)
{
    journal_record3 record("ZEM3_set_radius");
    if (record.active()) {
        // With r = 2.5 and a null g, this line ends in "ZEM3_set_radius ( 2.5 NULL )".
        record.real(r);
        record.pointer(g);
        record.end_record();
    }
    const int answer = zem3_callbacks().set_radius(r, g);
    if (record.active()) {
        record.real(r);
        record.pointer(g);
        record.results_follow();
        record.code(zem3_code_table::done_result, answer);
        record.end_record();
    }
    return answer;
}

int dof_of_set(void* g)
{
    return code_call("ZEM3_dof_of_set", zem3_code_table::dof, zem3_callbacks().dof_of_set, g);
}

void g_status(int old_status, int new_status, void* g)
{
    // A named variable is needed because status_call takes the table by address, keeping null for
    // reports without one.
    zem3_code_table table = zem3_code_table::g_node_status;
    status_call("ZEM3_g_status", &table, zem3_callbacks().g_status, old_status, new_status, g);
}

void new_underdefined_status(int old_value, int new_value, void* g)
{
    // No code table is passed, so the two values appear as plain numbers.
    status_call("ZEM3_new_underdefined_status", nullptr, zem3_callbacks().new_underdefined_status, old_value,
                new_value, g);
}

int dimension_type(void* d)
{
    return code_call("ZEM3_dimension_type", zem3_code_table::d_type, zem3_callbacks().dimension_type, d);
}

double dimension_value(void* d)
{
    // Shares the helper used for radii because the signature is the same and the value is
    // journalled as a plain real.
    return radius_call("ZEM3_dimension_value", zem3_callbacks().dimension_value, d);
}

int dimension_align(void* d)
{
    return code_call("ZEM3_dimension_align", zem3_code_table::alignment, zem3_callbacks().dimension_align, d);
}

int dimension_half_space(void* d, void* g)
{
    journal_record3 record("ZEM3_dimension_half_space");
    if (record.active()) {
        record.pointer(d);
        record.pointer(g);
        record.end_record();
    }
    // The dimension comes before the geometry in the call and in both lines. Both are void
    // pointers, so swapping them would compile without a message.
    const int answer = zem3_callbacks().dimension_half_space(d, g);
    if (record.active()) {
        record.pointer(d);
        record.pointer(g);
        record.results_follow();
        record.code(zem3_code_table::half_space, answer);
        record.end_record();
    }
    return answer;
}

int dimension_point(double point[3], void* d, void* g)
{
    // Cleared first because the callback may answer without giving a point: the interim one
    // returns ZEM3_NOT_APPROPRIATE and the point stays 0, 0, 0.
    point[0] = point[1] = point[2] = 0.0;
    journal_record3 record("ZEM3_dimension_point");
    if (record.active()) {
        record.pointer(point);
        record.pointer(d);
        record.pointer(g);
        record.end_record();
    }
    const int answer = zem3_callbacks().dimension_point(point, d, g);
    if (record.active()) {
        record.vector(point);
        record.pointer(d);
        record.pointer(g);
        record.results_follow();
        record.code(zem3_code_table::help_point, answer);
        record.end_record();
    }
    return answer;
}

void* angle_axis(void* d)
{
    journal_record3 record("ZEM3_angle_axis");
    if (record.active()) {
        record.pointer(d);
        record.end_record();
    }
    // Null is a possible answer, meaning no axis; it is passed on and journalled as NULL.
    void* axis = zem3_callbacks().angle_axis(d);
    if (record.active()) {
        record.pointer(d);
        record.results_follow();
        record.pointer(axis);
        record.end_record();
    }
    return axis;
}

void d_status(int old_status, int new_status, void* d)
{
    zem3_code_table table = zem3_code_table::d_node_status;
    status_call("ZEM3_d_status", &table, zem3_callbacks().d_status, old_status, new_status, d);
}

int variable_new_value(double value, void* v)
{
    journal_record3 record("ZEM3_variable_new_value");
    if (record.active()) {
        record.real(value);
        record.pointer(v);
        record.end_record();
    }
    // Both lines show the value offered; how the application responded is seen only in the code
    // after the colon.
    const int answer = zem3_callbacks().variable_new_value(value, v);
    if (record.active()) {
        record.real(value);
        record.pointer(v);
        record.results_follow();
        record.code(zem3_code_table::done_result, answer);
        record.end_record();
    }
    return answer;
}

void v_status(int old_status, int new_status, void* v)
{
    // Variable statuses take their names from the geometry node table, as ZEM3_status_v does.
    zem3_code_table table = zem3_code_table::g_node_status;
    status_call("ZEM3_v_status", &table, zem3_callbacks().v_status, old_status, new_status, v);
}

}  // namespace frustum3
