/*
 * Passes engine requests to the application's callback table and journals them on the way. Each
 * wrapper hands two lambdas to query, query_void or report: one makes the callback, the other
 * writes the journal line. All three first go through counted, which numbers the call and decides
 * whether a line is due. When it is, they raise the shared nesting depth, and write_callback_line
 * lowers it again, so the two must stay paired. Queries write after the callback so that answers
 * can be shown; reports write before it.
 */
#include "interface/frustum.h"

#include "interface/journal_stream.h"
#include "interface/zem_codes.h"

#include <cstdio>
#include <string>

namespace {

// Nothing here keeps a copy of an entry, so a wrapper uses what the table holds at that moment.
// Entries are called without a null test and must be set before their wrapper runs.
zem_callback_table& table() { return zem_callbacks(); }

// Counts the call; answers the stream when the call is to be journalled.
journal_stream* counted()
{
    // With no stream there is nothing to count on, and the wrappers fall back to the bare
    // callback.
    journal_stream* js = journal_stream::current();
    if (!js)
        return nullptr;
    // Counting comes before the journalling test, so calls that are not written still use up a
    // number and the journal can show gaps.
    ++js->call_counter;
    return js->journalled_call ? js : nullptr;
}

// Writes "n name( args )" or "n name( args ) : result", indented by the depth
// after it has been decreased for the line.
void write_callback_line(journal_stream* js, int n, const char* name, const char* signature,
                         std::initializer_list<jarg> args, const char* result)
{
    // Pairs with the increment made by query, query_void or report. A path that raises the depth
    // and does not reach this line exactly once would shift the indentation of the lines that
    // follow.
    --js->callbacks.depth;
    // The outermost callback arrives with depth 1, drops to 0 and gets 0 * 12 + 6 = 6 blanks; one
    // nested inside it arrives with 2 and gets 18. Depth must be at least 1 on entry, since a
    // negative value would wrap to a huge length in the unsigned arithmetic.
    std::string text(static_cast<std::size_t>(js->callbacks.depth) * 12 + 6, ' ');
    text += std::to_string(n) + " " + name + "( " + js->format_arguments(signature, args) + " )";
    // format_arguments appends to a buffer kept in the stream and returns a reference to it. The
    // line above has already copied the text, so the buffer is emptied here; otherwise the next
    // line would begin with these arguments.
    js->reset_scratch();
    // A null result means the callback answers nothing, and the line then ends at the closing
    // bracket.
    if (result)
        text += std::string(" : ") + result;
    js->write_line(text);
}

// Queries: call first, then the line shows the filled-in out-parameters.
template <class Call, class Line>
auto query(Call call, Line line) -> decltype(call())
{
    journal_stream* js = counted();
    if (!js)
        return call();
    // The number is saved before the callback runs, because anything counted during the callback
    // advances call_counter. Reading it afterwards would label this line with a later call's
    // number.
    int n = js->call_counter;
    // Raised before the callback, so lines written while it runs are indented one step deeper.
    // They also appear above this call's own line, which is written when the callback has
    // returned.
    ++js->callbacks.depth;
    auto answer = call();
    line(js, n, answer);
    return answer;
}

// Twin of query for callbacks without an answer, since a void result cannot be held in a variable.
// The order of steps is the same.
template <class Call, class Line>
void query_void(Call call, Line line)
{
    journal_stream* js = counted();
    if (!js) {
        call();
        return;
    }
    int n = js->call_counter;
    ++js->callbacks.depth;
    call();
    line(js, n);
}

// Reports: the line first, then the call.
template <class Call, class Line>
void report(Call call, Line line)
{
    journal_stream* js = counted();
    if (js) {
        int n = js->call_counter;
        ++js->callbacks.depth;
        // The line function lowers the depth again before the callback starts. Lines written
        // during a report therefore stand below it at the same indentation, not deeper as with a
        // query.
        line(js, n);
    }
    // Outside the if, so the application is told whether or not a line was written.
    call();
}

std::string dbl_text(double v)
{
    // The longest result has 23 characters, as in -1.234567890123456e-308, so 40 bytes leave room
    // to spare.
    char b[40];
    std::snprintf(b, sizeof b, "%.16g", v);
    return b;
}

// Vector-answering queries share one signature.
void vector_query(const char* name, void (*fn)(vector2*, void*), vector2* out, void* g)
{
    // The word vec makes the journal read through out, which works because the callback has filled
    // it by the time the line is written. A null out is printed as NULL.
    query_void([&] { fn(out, g); },
               [&](journal_stream* js, int n) { write_callback_line(js, n, name, "vec void*", {out, g}, nullptr); });
}

// Shared by the callbacks that take one record and answer a double; the name is passed in just for
// the journal line.
double double_query(const char* name, double (*fn)(void*), void* g)
{
    return query([&] { return fn(g); },
                 [&](journal_stream* js, int n, double r) {
                     // The string from dbl_text is a temporary that lives until this whole call
                     // expression ends, so its c_str stays valid while the line is written. Do not
                     // move the pointer into a variable of its own.
                     write_callback_line(js, n, name, "void*", {g}, dbl_text(r).c_str());
                 });
}

// The signature is a parameter because g_status and v_status print their codes with the g_status
// names, while d_status and e_status use the d_status names.
void status_report(const char* name, const char* signature, void (*fn)(int, int, void*), int a, int b, void* r)
{
    report([&] { fn(a, b, r); },
           [&](journal_stream* js, int n) { write_callback_line(js, n, name, signature, {a, b, r}, nullptr); });
}

// The radius is an input, so it can be printed whatever the answer is; the answer follows as a
// done status.
int set_radius_query(const char* name, int (*fn)(double, void*), double r, void* g)
{
    return query([&] { return fn(r, g); },
                 [&](journal_stream* js, int n, int a) {
                     write_callback_line(js, n, name, "dbl void*", {r, g}, print_done_status(a));
                 });
}

}  // namespace

namespace frustum {

int g_identify(void* g)
{
    return query([&] { return table().g_identify(g); },
                 [&](journal_stream* js, int n, int r) {
                     // The answer is an integer code, turned into its name for the journal; the
                     // engine itself gets the number unchanged.
                     write_callback_line(js, n, "ZEM_g_identify", "void*", {g}, print_g_type(r));
                 });
}

void point_point(vector2* out, void* g) { vector_query("ZEM_point_point", table().point_point, out, g); }
void line_point(vector2* out, void* g) { vector_query("ZEM_line_point", table().line_point, out, g); }
void line_direction(vector2* out, void* g) { vector_query("ZEM_line_direction", table().line_direction, out, g); }
void circle_center(vector2* out, void* g) { vector_query("ZEM_circle_center", table().circle_center, out, g); }
double circle_radius(void* g) { return double_query("ZEM_circle_radius", table().circle_radius, g); }
void ellipse_center(vector2* out, void* g) { vector_query("ZEM_ellipse_center", table().ellipse_center, out, g); }
void ellipse_direction(vector2* out, void* g)
{
    vector_query("ZEM_ellipse_direction", table().ellipse_direction, out, g);
}
double ellipse_major_radius(void* g)
{
    return double_query("ZEM_ellipse_major_radius", table().ellipse_major_radius, g);
}
double ellipse_minor_radius(void* g)
{
    return double_query("ZEM_ellipse_minor_radius", table().ellipse_minor_radius, g);
}

// The three vectors are outputs and are printed after the callback. Any of them that is null shows
// up as NULL.
void parametric_evaluator(vector2* position, vector2* first, vector2* second, void* curve, double t)
{
    query_void([&] { table().parametric_evaluator(position, first, second, curve, t); },
               [&](journal_stream* js, int n) {
                   write_callback_line(js, n, "ZEM_parametric_evaluator", "vec vec vec void* dbl",
                                       {position, first, second, curve, t}, nullptr);
               });
}

void parametric_direction(vector2* out, void* curve)
{
    vector_query("ZEM_parametric_direction", table().parametric_direction, out, curve);
}

int parametric_limits(double* upper, double* lower, void* curve)
{
    return query([&] { return table().parametric_limits(upper, lower, curve); },
                 [&](journal_stream* js, int n, int r) {
                     // A zero answer means the limits may not have been filled in, so the pointers
                     // are printed as addresses. With a nonzero answer dbl* reads the values
                     // through them. Both signatures have three words, so the argument list fits
                     // either one.
                     write_callback_line(js, n, "ZEM_parametric_limits", r ? "dbl* dbl* void*" : "void* void* void*",
                                         {upper, lower, curve}, print_logical(r));
                 });
}

double parametric_period(void* curve) { return double_query("ZEM_parametric_period", table().parametric_period, curve); }

void parametric_regenerate(void* curve)
{
    // A report, so the line is in the journal before the application starts rebuilding the curve.
    report([&] { table().parametric_regenerate(curve); },
           [&](journal_stream* js, int n) {
               write_callback_line(js, n, "ZEM_parametric_regenerate", "void*", {curve}, nullptr);
           });
}

int dimension_type(void* d)
{
    return query([&] { return table().dimension_type(d); },
                 [&](journal_stream* js, int n, int r) {
                     write_callback_line(js, n, "ZEM_dimension_type", "void*", {d}, print_d_type(r));
                 });
}

double dimension_value(void* d) { return double_query("ZEM_dimension_value", table().dimension_value, d); }

int dimension_point(vector2* out, void* d, void* g)
{
    return query([&] { return table().dimension_point(out, d, g); },
                 [&](journal_stream* js, int n, int r) {
                     // ZEM_NOT_DONE alone suppresses reading the point. Any other answer is taken
                     // to mean that out was filled.
                     if (r == ZEM_NOT_DONE)
                         write_callback_line(js, n, "ZEM_dimension_point", "void* void* void*", {out, d, g},
                                             print_done_status(r));
                     else
                         write_callback_line(js, n, "ZEM_dimension_point", "vec void* void*", {out, d, g},
                                             print_done_status(r));
                 });
}

double dimension_parameter(void* d, void* g)
{
    return query([&] { return table().dimension_parameter(d, g); },
                 [&](journal_stream* js, int n, double r) {
                     write_callback_line(js, n, "ZEM_dimension_parameter", "void* void*", {d, g}, dbl_text(r).c_str());
                 });
}

int directed_distance(void* d, vector2* direction, void** line)
{
    return query([&] { return table().directed_distance(d, direction, line); },
                 [&](journal_stream* js, int n, int r) {
                     // The answer decides which outputs may be read: none for ZEM_NOT_DIRECTED,
                     // the direction for ZEM_FIXED_DIRECTION, and the line pointer for every other
                     // code. The void** case dereferences line, so a callback giving such an
                     // answer must have stored a pointer there.
                     const char* signature = r == ZEM_NOT_DIRECTED      ? "void* void* void*"
                                             : r == ZEM_FIXED_DIRECTION ? "void* vec void*"
                                                                        : "void* void* void**";
                     write_callback_line(js, n, "ZEM_directed_distance", signature, {d, direction, line},
                                         print_dir_type(r));
                 });
}

int equation_type(void* e)
{
    return query([&] { return table().equation_type(e); },
                 [&](journal_stream* js, int n, int r) {
                     write_callback_line(js, n, "ZEM_equation_type", "void*", {e}, print_e_type(r));
                 });
}

double equation_residual(void* e) { return double_query("ZEM_equation_residual", table().equation_residual, e); }

int equation_derivative_value(void* e, void* variable, void* second, double* out)
{
    return query([&] { return table().equation_derivative_value(e, variable, second, out); },
                 [&](journal_stream* js, int n, int r) {
                     write_callback_line(js, n, "ZEM_equation_derivative_value",
                                         r == ZEM_DONE ? "void* void* void* dbl*" : "void* void* void* void*",
                                         {e, variable, second, out}, print_done_status(r));
                 });
}

double equation_constant_value(void* e)
{
    return double_query("ZEM_equation_constant_value", table().equation_constant_value, e);
}

// Has its own body because double_query handles callbacks with a single record, and this one takes
// three pointers.
double equation_coefficient_value(void* e, void* variable, void* coefficient)
{
    return query([&] { return table().equation_coefficient_value(e, variable, coefficient); },
                 [&](journal_stream* js, int n, double r) {
                     write_callback_line(js, n, "ZEM_equation_coefficient_value", "void* void* void*",
                                         {e, variable, coefficient}, dbl_text(r).c_str());
                 });
}

namespace {
// Serves both bounds of an inequality. A zero answer says there is no such bound, so out is then
// printed as an address and not read.
int bound_query(const char* name, int (*fn)(double*, void*), double* out, void* e)
{
    return query([&] { return fn(out, e); },
                 [&](journal_stream* js, int n, int r) {
                     write_callback_line(js, n, name, r ? "dbl* void*" : "void* void*", {out, e}, print_logical(r));
                 });
}
}  // namespace

int inequality_minimum(double* out, void* e) { return bound_query("ZEM_inequality_minimum", table().inequality_minimum, out, e); }
int inequality_maximum(double* out, void* e) { return bound_query("ZEM_inequality_maximum", table().inequality_maximum, out, e); }

double variable_start_value(void* variable)
{
    return double_query("ZEM_variable_start_value", table().variable_start_value, variable);
}

int transform(zem_matrix m, void* g)
{
    return query([&] { return table().transform(m, g); },
                 [&](journal_stream* js, int n, int r) {
                     // The matrix is formatted after the callback returns, so the line shows its
                     // contents at that time. It is printed whatever the answer, because it is an
                     // input.
                     write_callback_line(js, n, "ZEM_transform", "matrix void*", {m, g}, print_done_status(r));
                 });
}

int set_radius(double r, void* g) { return set_radius_query("ZEM_set_radius", table().set_radius, r, g); }
int set_major_radius(double r, void* g) { return set_radius_query("ZEM_set_major_radius", table().set_major_radius, r, g); }
int set_minor_radius(double r, void* g) { return set_radius_query("ZEM_set_minor_radius", table().set_minor_radius, r, g); }

void variable_new_value(double v, void* variable)
{
    // Goes through query_void although it hands a value over, so its line is written after the
    // callback and below any lines the callback caused.
    query_void([&] { table().variable_new_value(v, variable); },
               [&](journal_stream* js, int n) {
                   write_callback_line(js, n, "ZEM_variable_new_value", "dbl void*", {v, variable}, nullptr);
               });
}

void dimension_parameter_update(double t, void* d, void* g)
{
    // The parameter comes first here, while dimension_parameter starts with the two records. The
    // signature string has to follow the order of the list beside it.
    report([&] { table().dimension_parameter_update(t, d, g); },
           [&](journal_stream* js, int n) {
               write_callback_line(js, n, "ZEM_dimension_parameter_update", "dbl void* void*", {t, d, g}, nullptr);
           });
}

void dimension_point_update(vector2* p, void* d, void* g)
{
    report([&] { table().dimension_point_update(p, d, g); },
           [&](journal_stream* js, int n) {
               write_callback_line(js, n, "ZEM_dimension_point_update", "vec void* void*", {p, d, g}, nullptr);
           });
}

// These four differ in journal name, signature and table entry alone; status_report does the rest
// and writes each line before its callback.
void g_status(int a, int b, void* g) { status_report("ZEM_g_status", "g_status g_status void*", table().g_status, a, b, g); }
void v_status(int a, int b, void* v) { status_report("ZEM_v_status", "g_status g_status void*", table().v_status, a, b, v); }
void d_status(int a, int b, void* d) { status_report("ZEM_d_status", "d_status d_status void*", table().d_status, a, b, d); }
void e_status(int a, int b, void* e) { status_report("ZEM_e_status", "d_status d_status void*", table().e_status, a, b, e); }

void new_underdefined_status(int a, int b, void* g)
{
    // Unlike the four status reports above, this line follows the callback. Switching to report
    // would change the order and nesting of journal lines. The values are printed as plain
    // integers.
    query_void([&] { table().new_underdefined_status(a, b, g); },
               [&](journal_stream* js, int n) {
                   write_callback_line(js, n, "ZEM_new_underdefined_status", "int int void*", {a, b, g}, nullptr);
               });
}

// Within this namespace an unqualified abort() means this query, not the C library function that
// ends the process.
int abort()
{
    return query([&] { return table().abort(); },
                 [&](journal_stream* js, int n, int r) {
                     // An empty signature takes no arguments, so an answer of 0 reads "ZEM_abort(
                     // ) : 0" with two blanks between the brackets. The answer is printed as a
                     // number, without a name.
                     write_callback_line(js, n, "ZEM_abort", "", {}, std::to_string(r).c_str());
                 });
}

double autodim_weight(int d_type, double value, void* g1, void* g2, vector2* p1, vector2* p2, double t1, double t2)
{
    return query([&] { return table().autodim_weight(d_type, value, g1, g2, p1, p2, t1, t2); },
                 [&](journal_stream* js, int n, double r) {
                     // The eight words match the eight arguments one to one. Adding a parameter
                     // means changing the lambda, the signature and the list together.
                     write_callback_line(js, n, "ZEM_autodim_weight", "d_type dbl void* void* vec vec dbl dbl",
                                         {d_type, value, g1, g2, p1, p2, t1, t2}, dbl_text(r).c_str());
                 });
}

// The direction and line stand between the records and the points. Both direction and line are
// printed whatever dir_type says, a null one as NULL.
double autodim_dir_weight(int dir_type, double value, void* g1, void* g2, vector2* direction, void* line,
                          vector2* p1, vector2* p2, double t1, double t2)
{
    return query([&] { return table().autodim_dir_weight(dir_type, value, g1, g2, direction, line, p1, p2, t1, t2); },
                 [&](journal_stream* js, int n, double r) {
                     write_callback_line(js, n, "ZEM_autodim_dir_weight",
                                         "dir_type dbl void* void* vec void* vec vec dbl dbl",
                                         {dir_type, value, g1, g2, direction, line, p1, p2, t1, t2},
                                         dbl_text(r).c_str());
                 });
}

// Takes g1 and g2 before n1 and n2, the opposite of deduced_constraint. All four are void*, so the
// compiler does not notice a swap.
void automatic_dimension(int d_type, double value, void* g1, void* g2, void* n1, void* n2, vector2* p1,
                         vector2* p2, double t1, double t2)
{
    report([&] { table().automatic_dimension(d_type, value, g1, g2, n1, n2, p1, p2, t1, t2); },
           [&](journal_stream* js, int n) {
               write_callback_line(js, n, "ZEM_automatic_dimension",
                                   "d_type dbl void* void* void* void* vec vec dbl dbl",
                                   {d_type, value, g1, g2, n1, n2, p1, p2, t1, t2}, nullptr);
           });
}

void automatic_dir_dimension(int dir_type, double value, void* g1, void* g2, void* n1, void* n2,
                             vector2* direction, void* line, void* line_node, vector2* p1, vector2* p2, double t1,
                             double t2)
{
    report([&] {
        table().automatic_dir_dimension(dir_type, value, g1, g2, n1, n2, direction, line, line_node, p1, p2, t1, t2);
    },
           [&](journal_stream* js, int n) {
               write_callback_line(js, n, "ZEM_automatic_dir_dimension",
                                   "dir_type dbl void* void* void* void* vec void* void* vec vec dbl dbl",
                                   {dir_type, value, g1, g2, n1, n2, direction, line, line_node, p1, p2, t1, t2},
                                   nullptr);
           });
}

void deduced_class(int d_type, int count, void** nodes, void** records)
{
    report([&] { table().deduced_class(d_type, count, nodes, records); },
           [&](journal_stream* js, int n) {
               // Each void*[] word takes a pointer and a count, which is why four words go with
               // six arguments and count appears three times. Leaving out a repeated count would
               // make the next pointer be read as a length.
               write_callback_line(js, n, "ZEM_deduced_class", "d_type int void*[] void*[]",
                                   {d_type, count, nodes, count, records, count}, nullptr);
           });
}

// The n pointers come first and the matching g pointers after them, in both deduced constraint
// reports.
void deduced_constraint(int d_type, void* n1, void* n2, void* n3, void* g1, void* g2, void* g3, vector2* p1,
                        vector2* p2, double t1, double t2)
{
    report([&] { table().deduced_constraint(d_type, n1, n2, n3, g1, g2, g3, p1, p2, t1, t2); },
           [&](journal_stream* js, int n) {
               write_callback_line(js, n, "ZEM_deduced_constraint",
                                   "d_type void* void* void* void* void* void* vec vec dbl dbl",
                                   {d_type, n1, n2, n3, g1, g2, g3, p1, p2, t1, t2}, nullptr);
           });
}

// Carries four pairs of pointers and no points or parameters, so its signature is one d_type
// followed by eight void* words.
void deduced_constraint4(int d_type, void* n1, void* n2, void* n3, void* n4, void* g1, void* g2, void* g3,
                         void* g4)
{
    report([&] { table().deduced_constraint4(d_type, n1, n2, n3, n4, g1, g2, g3, g4); },
           [&](journal_stream* js, int n) {
               write_callback_line(js, n, "ZEM_deduced_constraint4",
                                   "d_type void* void* void* void* void* void* void* void*",
                                   {d_type, n1, n2, n3, n4, g1, g2, g3, g4}, nullptr);
           });
}

}  // namespace frustum
