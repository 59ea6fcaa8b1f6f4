/*
 * Moves the shared parts of B-spline records between record text, the nodes' lists and framework
 * values. On import the readers append to the caller's lists, st_check_spline_data tests the lists
 * against each other, and st_framework_knots and st_control_polygon turn them into what a
 * framework curve is built from. On export st_record_knots and st_new_control_point go the other
 * way, and the writers print the lists. The functions keep no state between calls.
 */
#include "entities/st_bspline_common.h"

#include "entities/st_geomview.h"
#include "entities/st_nodechart.h"

#include <cmath>
#include <string>

void st_read_control_points(ST_StrToken& token, ST_NodeChart& chart, Cltn<ST_PointNode*>& points, const char* code)
{
    // Entries are consumed until the group is empty, so an empty list adds nothing; the point
    // count is tested later against the degree.
    ST_StrToken group = list_group(token);
    while (!group.is_empty()) {
        ST_PointNode* point = st_node_as<ST_PointNode>(chart.resolve_ref(group.next()));
        // The failing entry has not been added yet, so with a list that started empty the third
        // entry is reported as point 3.
        if (!point)
            BL_Error::post(code, "unset control point " + std::to_string(points.n_obj() + 1));
        points.add(point);
    }
}

void st_write_control_points(BL_OStream& out, const ST_NodeChart& chart, const Cltn<ST_PointNode*>& points)
{
    out << " (";
    for (int i = 0; i < points.n_obj(); ++i) {
        st_write_ref(out, chart, points[i]);
        // Commas go between entries only; the one after the closing parenthesis is left to the
        // caller.
        if (i + 1 < points.n_obj())
            out << ",";
    }
    out << " )";
}

int st_read_knot_type(ST_StrToken& token)
{
    const BL_String word = token.next();
    if (word.str().empty())
        BL_Error::post("BL_PARSE_ERROR", "knot type missing");
    // Words are compared exactly. An unknown word is not kept: it becomes 3 and is written back as
    // the word of code 3.
    for (int code = 0; code < 3; ++code)
        if (word.str() == st_knot_type_word(code))
            return code;
    return 3;
}

void st_write_knot_type(BL_OStream& out, int knot_type)
{
    const char* word = st_knot_type_word(knot_type >= 0 && knot_type < 3 ? knot_type : 3);
    out << " " << word;
}

void st_write_curve_form(BL_OStream& out, int form)
{
    // A form without a word of its own gets the word of code 4, the code
    // ST_BsplineCurveData::from_fh_curve sets.
    const char* word = st_curve_form_word(form);
    out << " " << (word ? word : st_curve_form_word(4)) << ",";
}

void st_read_multiplicities(ST_StrToken& token, Cltn<int>& multiplicities, const char* code)
{
    ST_StrToken group = list_group(token);
    while (!group.is_empty()) {
        const long value = ST_StepParse(group.next()).integer();
        // The range is tested on the long, before the cast, so a huge number in the record cannot
        // wrap into a plausible int.
        if (value < 1 || value > 1000000)
            BL_Error::post(code, "knot multiplicity " + std::to_string(value));
        multiplicities.add(static_cast<int>(value));
    }
}

void st_read_reals(ST_StrToken& token, Cltn<double>& knots)
{
    // Knots and weights are both read here, so no range is tested; st_control_polygon tests the
    // weights.
    ST_StrToken group = list_group(token);
    while (!group.is_empty())
        knots.add(ST_StepParse(group.next()).real());
}

namespace {
template <class T>
void write_list(BL_OStream& out, const Cltn<T>& values)
{
    out << " (";
    for (int i = 0; i < values.n_obj(); ++i) {
        // The separator precedes each value but the first, so an empty list comes out as " ( )".
        if (i)
            out << ",";
        out << values[i];
    }
    out << " )";
}
}  // namespace

void st_write_int_list(BL_OStream& out, const Cltn<int>& values)
{
    write_list(out, values);
}

void st_write_real_list(BL_OStream& out, const Cltn<double>& values)
{
    write_list(out, values);
}

void st_check_spline_data(int degree, int n_points, const Cltn<int>& multiplicities, const Cltn<double>& knots,
                          const char* code)
{
    if (degree < 1)
        BL_Error::post(code, "degree " + std::to_string(degree));
    if (n_points < degree + 1)
        BL_Error::post(code, std::to_string(n_points) + " control points for degree " + std::to_string(degree));
    if (multiplicities.n_obj() != knots.n_obj())
        BL_Error::post(code, std::to_string(knots.n_obj()) + " knots for " + std::to_string(multiplicities.n_obj()) +
                                 " multiplicities");
    long sum = 0;
    for (int m : multiplicities)
        sum += m;
    // Degree 3 with 6 points needs a sum of 6 + 3 + 1 = 10, for instance 4, 1, 1, 4. Both sides
    // are long, so adding many large multiplicities has more room than in an int.
    if (sum != static_cast<long>(n_points) + degree + 1)
        BL_Error::post(code, "multiplicities add up to " + std::to_string(sum) + ", not " +
                                 std::to_string(n_points + degree + 1));
}

void st_quasi_uniform_knots(int degree, int n_distinct, Cltn<int>& multiplicities, Cltn<double>& knots)
{
    multiplicities.clear();
    knots.clear();
    for (int i = 0; i < n_distinct; ++i) {
        // The raised end multiplicities make the curve start and end at its outer control points.
        // Degree 3 with 4 distinct knots gives 4, 1, 1, 4 at 0, 1, 2, 3.
        multiplicities.add(i == 0 || i == n_distinct - 1 ? degree + 1 : 1);
        knots.add(static_cast<double>(i));
    }
}

FH_KnotSeq st_framework_knots(int degree, const Cltn<int>& multiplicities, const Cltn<double>& knots,
                              const char* code)
{
    if (multiplicities.n_obj() != knots.n_obj())
        BL_Error::post(code, std::to_string(knots.n_obj()) + " knots for " + std::to_string(multiplicities.n_obj()) +
                                 " multiplicities");
    FH_KnotSeq sequence(degree);
    const int last = knots.n_obj() - 1;
    // Multiplicities 4, 1, 1, 4 become 3, 1, 1, 3. A lone knot is both first and last; the last >
    // 0 test keeps it from being lowered twice.
    for (int i = 0; i <= last; ++i)
        sequence.add(knots[i], multiplicities[i] - (i == 0 ? 1 : 0) - (i == last && last > 0 ? 1 : 0));
    return sequence;
}

void st_record_knots(const FH_KnotSeq& sequence, Cltn<int>& multiplicities, Cltn<double>& knots)
{
    const int last = sequence.n_brk() - 1;
    for (int i = 0; i <= last; ++i) {
        // Exact inverse of st_framework_knots, including the single raise of a lone knot: 3, 1, 1,
        // 3 becomes 4, 1, 1, 4. Entries are appended, so both lists must be empty on entry.
        multiplicities.add(sequence.mult(i) + (i == 0 ? 1 : 0) + (i == last && last > 0 ? 1 : 0));
        knots.add(sequence.brk(i));
    }
}

FH_4dCPvector st_control_polygon(const Cltn<ST_PointNode*>& points, const Cltn<double>* weights, const char* code)
{
    if (weights && weights->n_obj() != points.n_obj())
        BL_Error::post(code, std::to_string(weights->n_obj()) + " weights for " + std::to_string(points.n_obj()) +
                                 " control points");
    FH_4dCPvector polygon;
    for (int i = 0; i < points.n_obj(); ++i) {
        // The coordinates are read through the pointer below, which relies on post not returning.
        if (!points[i])
            BL_Error::post(code, "unset control point " + std::to_string(i + 1));
        const double w = weights ? (*weights)[i] : 1.0;
        // Written as a negated comparison so that NaN, for which every comparison is false, is
        // refused along with zero and negative weights.
        if (!(w > 0.0) || !std::isfinite(w))
            BL_Error::post(code, "weight " + std::to_string(w));
        polygon.push_back(FH_Pt4(points[i]->coords(), w));
    }
    return polygon;
}

ST_PointNode* st_new_control_point(ST_NodeChart& chart, const FH_Pt4& point, const char* code)
{
    // A homogeneous point of weight 0 lies at infinity and has no Cartesian place to record.
    if (point.w() == 0.0 || !std::isfinite(point.w()))
        BL_Error::post(code, "control point of weight " + std::to_string(point.w()));
    // The chart creates nodes by record name; the cast holds because the name is taken from
    // ST_PointNode's own descriptor.
    auto* node = static_cast<ST_PointNode*>(chart.create_node(ST_PointNode::descriptor().primary_name()));
    BL_ASSERT(node);
    node->coords() = point.point();
    return node;
}

const char* st_knot_type_debug_word(int knot_type)
{
    static const char* const words[] = {" UNIFORM_KNOTS ", " QUASI_UNIFORM_KNOTS ", " PIECEWISE_BEZIER_KNOTS ",
                                        " UNSPECIFIED_KNOTS "};
    return knot_type >= 0 && knot_type < 3 ? words[knot_type] : words[3];
}
