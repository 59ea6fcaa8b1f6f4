/*
 * Checks the host side of the solver interface without running a solve: records are built and read
 * back through the SOLV functions, then handed to the ZEM callbacks the engine uses to read, move
 * and resize them. Most checks pair a return code with the output, because a refused call must
 * leave the record or output variable as it was; outputs are therefore preloaded with values such
 * as 7, 9 or 42. Tests build their own records, so their order is free. The callback table
 * outlives a single test, and the test that alters it resets it.
 */
#include "interface/callbacks.h"
#include "interface/records.h"
#include "interface/solv.h"

#include "gcCurve_w.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

TEST(records, line_through_a_point_reads_a_unit_direction)
{
    // The vector (3, 4) has length 5, so the stored direction must be (0.6, 0.8); a record that
    // kept the raw vector would fail here.
    std::unique_ptr<line> l(SOLVnewLine(mgPoint_c(0, 0, 0), mgVector_c(3, 4, 0)));
    ASSERT_TRUE(l);
    double dir[2], p[2];
    SOLVline_dir(dir, l.get());
    SOLVline_point(p, l.get());
    EXPECT_DOUBLE_EQ(dir[0], 0.6);
    EXPECT_DOUBLE_EQ(dir[1], 0.8);
    EXPECT_EQ(p[0], 0.0);
    EXPECT_EQ(SOLVtypeG(l.get()), ZEM_LINE);
}

TEST(records, constructors_and_accessors)
{
    // The caller owns what the SOLVnew functions return. Holding it in a unique_ptr ends in a
    // plain delete, so these records must come from new.
    std::unique_ptr<point> p(SOLVnewPoint(mgPoint_c(1.5, -2, 9)));
    std::unique_ptr<circle> c(SOLVnewCircle(mgPoint_c(3, 4, 0), 2.5));
    // The length 2 is normalised away, which is why the direction reads back as (0, 1) below.
    mgUnitVector_c major(mgVector_c(0, 2, 0));
    std::unique_ptr<ellipse> e(SOLVnewEllipse(mgPoint_c(-1, 1, 0), 5, 2, major));
    double out[2];
    SOLVpoint_point(out, p.get());
    EXPECT_EQ(out[0], 1.5);
    EXPECT_EQ(out[1], -2.0);
    SOLVcircle_center(out, c.get());
    EXPECT_EQ(out[0], 3.0);
    EXPECT_EQ(SOLVcircle_radius(c.get()), 2.5);
    SOLVellipse_center(out, e.get());
    EXPECT_EQ(out[0], -1.0);
    SOLVellipseDirection(out, e.get());
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 1.0);
    EXPECT_EQ(SOLVellipseMajorRadius(e.get()), 5.0);
    EXPECT_EQ(SOLVellipseMinorRadius(e.get()), 2.0);
    int types[] = {SOLVtypeG(p.get()), SOLVtypeG(c.get()), SOLVtypeG(e.get())};
    EXPECT_EQ(types[0], ZEM_POINT);
    EXPECT_EQ(types[1], ZEM_CIRCLE);
    EXPECT_EQ(types[2], ZEM_ELLIPSE);
}

// Asking a line or an ellipse for a circle radius answers 0 instead of failing, and an ellipse
// does not pass off one of its own radii, 3 or 1, as the answer.
TEST(records, circle_radius_of_other_kinds_is_zero)
{
    std::unique_ptr<line> l(SOLVnewLine(mgPoint_c(0, 0, 0), mgVector_c(1, 0, 0)));
    mgUnitVector_c u(mgVector_c(1, 0, 0));
    std::unique_ptr<ellipse> e(SOLVnewEllipse(mgPoint_c(0, 0, 0), 3, 1, u));
    EXPECT_EQ(SOLVcircle_radius(l.get()), 0.0);
    EXPECT_EQ(ZEM_circle_radius(e.get()), 0.0);
}

TEST(records, dimension_constructors)
{
    dimension* d = SOLVnewDimension(ZEM_DISTANCE, 12.5);
    dimension* g = SOLVnewLogical(ZEM_PARALLEL);
    EXPECT_EQ(SOLVtypeD(d), ZEM_DISTANCE);
    EXPECT_EQ(ZEM_dimension_value(d), 12.5);
    EXPECT_EQ(SOLVtypeD(g), ZEM_PARALLEL);
    EXPECT_EQ(ZEM_dimension_value(g), 0.0);
    // The callbacks choose their behaviour from these fields, so a fresh record must start with
    // them at zero: no valid help point, no fixed direction, no ellipse quadrant.
    EXPECT_EQ(g->first_help_valid, 0);
    EXPECT_EQ(g->directed_kind, 0);
    EXPECT_EQ(g->ellipse_help_kind, 0);
    SOLVdeleteDim(d);
    SOLVdeleteDim(g);
}

TEST(records, delete_geom_runs_the_records_destructor)
{
    // ASan would report a mismatch or a leak if the record were freed as plain memory.
    SOLVdeleteGeom(SOLVnewPoint(mgPoint_c(0, 0, 0)));
    SOLVdeleteGeom(SOLVnewCircle(mgPoint_c(0, 0, 0), 1));
    // Both delete functions must accept null, so a host can release a record it never created.
    SOLVdeleteGeom(nullptr);
    SOLVdeleteDim(nullptr);
}

struct radius_case {
    double r;
    int answer;
};

// The accepted range is open at zero and closed at 1000: 0.001 and 1000 pass, 0 and 1000.5 do not.
// NAN has its own row because every ordered comparison with it is false, so a check written only
// as "too small or too large" would let it through.
TEST(callbacks, set_radius_accepts_only_zero_to_thousand)
{
    const radius_case cases[] = {{1000, ZEM_DONE}, {0.001, ZEM_DONE}, {1000.5, ZEM_NOT_DONE},
                                 {0, ZEM_NOT_DONE}, {-1, ZEM_NOT_DONE}, {NAN, ZEM_NOT_DONE}};
    for (const radius_case& c : cases) {
        // Fresh records for each case, so the refused rows can be compared with the starting radii
        // 7, 7 and 3. The 0.001 row also shows that the setters do not compare the two ellipse
        // radii: the major one is accepted while the minor is still 3.
        circle rec(0, 0, 7);
        mgUnitVector_c u(mgVector_c(1, 0, 0));
        ellipse e(0, 0, 1, 0, 7, 3);
        EXPECT_EQ(ZEM_set_radius(c.r, &rec), c.answer) << c.r;
        EXPECT_EQ(ZEM_set_major_radius(c.r, &e), c.answer) << c.r;
        EXPECT_EQ(ZEM_set_minor_radius(c.r, &e), c.answer) << c.r;
        if (c.answer == ZEM_DONE) {
            EXPECT_EQ(rec.radius, c.r);
            EXPECT_EQ(e.major_radius, c.r);
            EXPECT_EQ(e.minor_radius, c.r);
        } else {
            EXPECT_EQ(rec.radius, 7.0);  // a refused radius leaves the record
            EXPECT_EQ(e.major_radius, 7.0);
            EXPECT_EQ(e.minor_radius, 3.0);
        }
    }
}

// The setters must look at the record's kind before writing, since a radius stored through the
// wrong type would land in some other field. The coordinates are read back to show that nothing
// was overwritten.
TEST(callbacks, radius_setters_refuse_records_of_another_kind)
{
    line l(1, 2, 0.6, 0.8);
    point p(4, 5);
    circle c(0, 0, 2);
    EXPECT_EQ(ZEM_set_radius(5, &l), ZEM_NOT_DONE);
    EXPECT_EQ(ZEM_set_radius(5, &p), ZEM_NOT_DONE);
    EXPECT_EQ(ZEM_set_major_radius(5, &c), ZEM_NOT_DONE);
    EXPECT_EQ(ZEM_set_minor_radius(5, &l), ZEM_NOT_DONE);
    EXPECT_EQ(l.x, 1.0);
    EXPECT_EQ(l.ux, 0.6);
    EXPECT_EQ(l.uy, 0.8);
    EXPECT_EQ(p.x, 4.0);
    EXPECT_EQ(p.y, 5.0);
    EXPECT_EQ(c.radius, 2.0);
}

TEST(callbacks, transform_moves_points_and_directions)
{
    // A quarter turn clockwise plus a shift held in the third column. The point (1, 2) goes to (2
    // + 10, -1 + 20) = (12, 19).
    const double m[3][3] = {{0, 1, 10}, {-1, 0, 20}, {0, 0, 1}};
    point p(1, 2);
    line l(1, 2, 1, 0);
    circle c(1, 2, 3);
    ellipse e(1, 2, 0, 1, 4, 2);
    for (geometry* g : {static_cast<geometry*>(&p), static_cast<geometry*>(&l), static_cast<geometry*>(&c),
                        static_cast<geometry*>(&e)})
        EXPECT_EQ(ZEM_transform(m, g), ZEM_DONE);
    EXPECT_EQ(p.x, 12.0);
    EXPECT_EQ(p.y, 19.0);
    // Directions take the turn but not the shift: (1, 0) becomes (0, -1), and the ellipse axis (0,
    // 1) becomes (1, 0).
    EXPECT_EQ(l.ux, 0.0);
    EXPECT_EQ(l.uy, -1.0);
    EXPECT_EQ(c.radius, 3.0);
    EXPECT_EQ(e.ux, 1.0);
    EXPECT_EQ(e.uy, 0.0);
    EXPECT_EQ(e.major_radius, 4.0);
}

TEST(callbacks, dimension_point_on_ellipse_quadrants)
{
    // The major axis lies at 45 degrees, so mixing up the axes or their signs changes the result.
    // Kinds 1 to 4 go counterclockwise from the positive major end; kind 2 steps 2 along (-s, s)
    // from the centre (1, 2), about (-0.414, 3.414). Row 0 of the table is only padding, so that
    // kind can be the index.
    const double s = std::sqrt(0.5);
    ellipse e(1, 2, s, s, 4, 2);
    const double expected[5][2] = {{0, 0},
                                   {1 + 4 * s, 2 + 4 * s},
                                   {1 - 2 * s, 2 + 2 * s},
                                   {1 - 4 * s, 2 - 4 * s},
                                   {1 + 2 * s, 2 - 2 * s}};
    for (int kind = 1; kind <= 4; ++kind) {
        dimension d;
        d.ellipse_help_kind = kind;
        vector2 out;
        EXPECT_EQ(ZEM_dimension_point(&out, &d, &e), ZEM_DONE);
        EXPECT_DOUBLE_EQ(out.x, expected[kind][0]) << kind;
        EXPECT_DOUBLE_EQ(out.y, expected[kind][1]) << kind;
        EXPECT_EQ(d.first_help_point[0], out.x);  // stored as the first help point too
        EXPECT_EQ(d.first_help_point[1], out.y);
    }
    dimension odd;
    odd.ellipse_help_kind = 5;
    vector2 untouched(7, 7);
    EXPECT_EQ(ZEM_dimension_point(&untouched, &odd, &e), ZEM_NOT_DONE);
    EXPECT_EQ(untouched.x, 7.0);
}

// The geometry's address selects the help point: the first geometry gets the first one, the second
// gets the second, and an unrelated point is refused. The answer is the stored help point (3, 4),
// not the position (0, 0) of the point itself.
TEST(callbacks, dimension_point_from_help_points)
{
    point a(0, 0), b(1, 1), other(2, 2);
    dimension d;
    d.first_geometry = &a;
    d.second_geometry = &b;
    d.first_help_point[0] = 3;
    d.first_help_point[1] = 4;
    d.second_help_point[0] = 5;
    d.second_help_point[1] = 6;
    vector2 out;
    EXPECT_EQ(ZEM_dimension_point(&out, &d, &a), ZEM_NOT_DONE);  // not valid yet
    d.first_help_valid = 1;
    d.second_help_valid = 1;
    EXPECT_EQ(ZEM_dimension_point(&out, &d, &a), ZEM_DONE);
    EXPECT_EQ(out.x, 3.0);
    EXPECT_EQ(ZEM_dimension_point(&out, &d, &b), ZEM_DONE);
    EXPECT_EQ(out.y, 6.0);
    EXPECT_EQ(ZEM_dimension_point(&out, &d, &other), ZEM_NOT_DONE);
    ZEM_dimension_parameter_update(0.25, &d, &a);
    EXPECT_EQ(ZEM_dimension_parameter(&d, &a), 0.25);
}

TEST(callbacks, directed_distance)
{
    // With kind 0 the direction stays at its preset 9. Kind 1 gives the x axis and kind 2 the y
    // axis, both reported as a fixed direction.
    dimension d;
    vector2 dir(9, 9);
    void* line_out = nullptr;
    EXPECT_EQ(ZEM_directed_distance(&d, &dir, &line_out), ZEM_NOT_DIRECTED);
    EXPECT_EQ(dir.x, 9.0);
    d.directed_kind = 1;
    EXPECT_EQ(ZEM_directed_distance(&d, &dir, &line_out), ZEM_FIXED_DIRECTION);
    EXPECT_EQ(dir.x, 1.0);
    d.directed_kind = 2;
    EXPECT_EQ(ZEM_directed_distance(&d, &dir, &line_out), ZEM_FIXED_DIRECTION);
    EXPECT_EQ(dir.y, 1.0);
}

TEST(callbacks, parametric_curves)
{
    gcCircle_w closed_curve(mgPoint_c(0, 0, 0), 2.0);
    parametric_record closed(&closed_curve);
    ZEM_parametric_regenerate(&closed);
    double upper = -1, lower = -1;
    // The upper limit comes first in the argument list. The return value tells open from closed,
    // not success, so a caller must not take 0 to mean that the limits were left unset; both start
    // at -1 to show the write.
    EXPECT_EQ(ZEM_parametric_limits(&upper, &lower, &closed), 0);  // closed
    EXPECT_EQ(lower, 0.0);
    EXPECT_NEAR(upper, 6.283185307179586, 1e-15);  // but both limits written

    // The segment spans (3, 4) over the parameter range ending at 1, so the unit direction is
    // (0.6, 0.8), the midpoint x is 1 + 0.5 * 3 = 2.5, the first derivative keeps its full length
    // and the second is zero.
    gcSegment_w seg_curve(mgPoint_c(1, 1, 0), mgPoint_c(4, 5, 0));
    parametric_record seg(&seg_curve);
    ZEM_parametric_regenerate(&seg);
    EXPECT_EQ(ZEM_parametric_limits(&upper, &lower, &seg), 1);
    EXPECT_EQ(upper, 1.0);
    vector2 dir;
    ZEM_parametric_direction(&dir, &seg);
    EXPECT_DOUBLE_EQ(dir.x, 0.6);
    EXPECT_DOUBLE_EQ(dir.y, 0.8);
    vector2 p, d1, d2;
    ZEM_parametric_evaluator(&p, &d1, &d2, &seg, 0.5);
    EXPECT_EQ(p.x, 2.5);
    EXPECT_EQ(d1.y, 4.0);
    EXPECT_EQ(d2.x, 0.0);
    // A caller may pass null for the first derivative and still get the second, which starts at 9
    // so that the zero proves it was written.
    vector2 only_point, only_second(9, 9);
    ZEM_parametric_evaluator(&only_point, nullptr, &only_second, &seg, 1.0);
    EXPECT_EQ(only_point.x, 4.0);
    EXPECT_EQ(only_second.x, 0.0);
    EXPECT_EQ(ZEM_parametric_period(&seg), 0.0);
}

TEST(callbacks, degenerate_parametric_direction_is_the_x_axis)
{
    // Both ends coincide, so there is no tangent to normalise; the fallback (1, 0) spares callers
    // a division by zero length.
    gcSegment_w dot(mgPoint_c(2, 2, 0), mgPoint_c(2, 2, 0));
    parametric_record rec(&dot);
    ZEM_parametric_regenerate(&rec);
    vector2 dir;
    ZEM_parametric_direction(&dir, &rec);
    EXPECT_EQ(dir.x, 1.0);
    EXPECT_EQ(dir.y, 0.0);
}

// A minimal equation that hands its static functions to the base as callbacks. The derivative
// depends on the variable it is given, 3 giving 6, so the test can tell that the right pointer
// arrived; without one the base holds null.
struct linear_equation : equation {
    static double residual_of(equation*) { return 2.5; }
    static double derivative_of(equation*, double* v) { return *v * 2; }
    explicit linear_equation(bool with_derivative)
        : equation(residual_of, with_derivative ? derivative_of : nullptr)
    {
    }
    int type() const override { return ZEM_LINEAR_EQUATION; }
};

TEST(callbacks, equations_and_variables)
{
    linear_equation with(true), without(false);
    double variable = 3.0, coefficient = -1.5, out = 42;
    EXPECT_EQ(ZEM_equation_type(&with), ZEM_LINEAR_EQUATION);
    EXPECT_EQ(ZEM_equation_residual(&with), 2.5);
    EXPECT_EQ(ZEM_equation_derivative_value(&with, &variable, nullptr, &out), ZEM_DONE);
    EXPECT_EQ(out, 6.0);
    out = 42;
    EXPECT_EQ(ZEM_equation_derivative_value(&without, &variable, nullptr, &out), ZEM_NOT_DONE);
    EXPECT_EQ(out, 42.0);
    EXPECT_EQ(ZEM_equation_constant_value(&with), 0.0);
    EXPECT_EQ(ZEM_equation_coefficient_value(&with, &variable, &coefficient), -1.5);
    // A plain equation has no bounds: both calls answer 0 and leave the output at 42.
    EXPECT_EQ(ZEM_inequality_minimum(&out, &with), 0);
    EXPECT_EQ(ZEM_inequality_maximum(&out, &with), 0);
    EXPECT_EQ(out, 42.0);
    EXPECT_EQ(ZEM_variable_start_value(&variable), 3.0);
    ZEM_variable_new_value(8.0, &variable);
    EXPECT_EQ(variable, 8.0);
    EXPECT_EQ(ZEM_abort(), 0);
}

TEST(callbacks, table_entries_can_be_replaced_and_reset)
{
    zem_callbacks().abort = [] { return 1; };
    EXPECT_EQ(zem_callbacks().abort(), 1);
    // Without this reset the replaced entry would stay in the table and later users would be told
    // to abort.
    reset_zem_callbacks();
    EXPECT_EQ(zem_callbacks().abort(), 0);
}

}  // namespace
