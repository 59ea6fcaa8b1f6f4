// The curve measure row of a curve dimension with ellipse ends against
// central differences by every freedom of both ends and by both parameters.

#include "gcCurve_w.h"
#include "geometry/parametric_curve.h"
#include "geometry/plain_geometry.h"
#include "model/transform2.h"
#include "interface/zem_codes.h"
#include "numeric/terms/row_derivatives.h"
#include "numeric_difference_reference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using numeric_reference::central_difference;
using numeric_reference::freedoms_of;

// The centre and scale are kept apart from the geometry, so a test can give each end its own pair
// and the same geometry can be used in different frames.
freedom_frame frame_of(const plain_geometry& g, const vector2& centre, double scale)
{
    freedom_frame f;
    f.geometry = g;
    f.centre = centre;
    f.scale = scale;
    return f;
}

// The angle is in radians and the direction comes out at unit length: 0.4 gives about (0.921,
// 0.389).
plain_geometry tilted_ellipse(const vector2& c, double angle, double a, double b)
{
    return plain_geometry::ellipse({c, {std::cos(angle), std::sin(angle)}, a, b});
}

// t1 belongs to first and t2 to second. An end that is a point, circle or line still has a
// parameter slot, and the cases fill it with 0.0. u and v are passed on unchanged as 1 or -1.
struct curve_case {
    const char* name;
    plain_geometry first;
    plain_geometry second;
    double t1;
    double t2;
    double u;
    double v;
};

// Takes the row once at the unmoved frames, then rebuilds its derivatives from the row's value
// alone. The two ends have different centres and scales (3 and 5), so a derivative taken with the
// other end's frame would not match.
void expect_matches_differences(const curve_case& c)
{
    freedom_frame frames[2] = {frame_of(c.first, {0.5, -1.0}, 3.0), frame_of(c.second, {2.0, 1.5}, 5.0)};
    const curve_measure_value row = curve_measure_row(frames[0], c.t1, frames[1], c.t2, c.u, c.v);
    // Only the frames vary here; both parameters stay at the case's values, so each difference
    // isolates one freedom of one end.
    const numeric_reference::residual_of value = [&](const freedom_frame* f) {
        return curve_measure_row(f[0], c.t1, f[1], c.t2, c.u, c.v).value;
    };
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < freedoms_of(frames[j].geometry.type); ++i) {
            const double expected = central_difference(value, frames, 2, j, i);
            // The tolerance is absolute near zero and relative for large derivatives: an expected
            // 0 allows 1e-6, an expected 99 allows 1e-4.
            EXPECT_NEAR(row.partials[j][i], expected, 1e-6 * (1.0 + std::fabs(expected)))
                << c.name << " end " << j << " freedom " << i;
        }
    // The parameters are no freedoms of a frame, so they are differenced by hand. With this step
    // the truncation error is of order 1e-12 and the rounding error of order 1e-10 for values near
    // 1, both well below the 1e-6 tolerance.
    const double h = 1e-6;
    const double d1 = (curve_measure_row(frames[0], c.t1 + h, frames[1], c.t2, c.u, c.v).value -
                       curve_measure_row(frames[0], c.t1 - h, frames[1], c.t2, c.u, c.v).value) /
                      (2.0 * h);
    const double d2 = (curve_measure_row(frames[0], c.t1, frames[1], c.t2 + h, c.u, c.v).value -
                       curve_measure_row(frames[0], c.t1, frames[1], c.t2 - h, c.u, c.v).value) /
                      (2.0 * h);
    EXPECT_NEAR(row.parameter[0], d1, 1e-6 * (1.0 + std::fabs(d1))) << c.name;
    EXPECT_NEAR(row.parameter[1], d2, 1e-6 * (1.0 + std::fabs(d2))) << c.name;
}

TEST(curve_rows, curve_measure_rows_match_central_differences)
{
    const plain_geometry e1 = tilted_ellipse({1.0, 2.0}, 0.4, 4.0, 1.5);
    const plain_geometry e2 = tilted_ellipse({-3.0, 0.5}, -1.1, 2.5, 2.0);
    const plain_geometry point = plain_geometry::point({6.0, -2.0});
    const plain_geometry circle = plain_geometry::circle({-1.0, 4.0}, 1.25);
    const plain_geometry line = plain_geometry::line({0.5, -3.0}, {0.6, 0.8});
    // The ellipse appears as first end, as second end and as both, since each position fills a
    // different half of the row. The parameters include negative ones and 5.0, which is beyond pi.
    const curve_case cases[] = {
        {"point and ellipse", point, e1, 0.0, 0.7, 1.0, 1.0},
        {"circle and ellipse, U -1", circle, e1, 0.0, 2.3, -1.0, 1.0},
        {"line and ellipse", line, e1, 0.0, -0.9, 1.0, 1.0},
        {"line and ellipse, V -1", line, e2, 0.0, 1.9, 1.0, -1.0},
        {"ellipse and point", e1, point, 4.1, 0.0, 1.0, 1.0},
        {"ellipse and line", e2, line, 0.3, 0.0, 1.0, 1.0},
        {"two ellipses", e1, e2, 0.8, 3.6, 1.0, 1.0},
        {"two ellipses, U -1", e2, e1, -2.2, 5.0, -1.0, 1.0},
    };
    for (const curve_case& c : cases)
        expect_matches_differences(c);
}

// Differences only show that the derivatives agree with the value; a wrong value with matching
// derivatives would pass them. This case pins the value itself, with its sign, to a number worked
// out by hand.
TEST(curve_rows, point_beyond_the_curve_has_its_offset_along_perp_as_measure)
{
    // A circle of radius 2 as an ellipse: at angle 0 the point (2, 0) with
    // tangent (0, 2); a point at (5, 0) is 3 along perp(n) = (1, 0).
    const plain_geometry e = plain_geometry::ellipse({{0.0, 0.0}, {1.0, 0.0}, 2.0, 2.0});
    const curve_measure_value row = curve_measure_row(frame_of(plain_geometry::point({5.0, 0.0}), {}, 1.0), 0.0,
                                                      frame_of(e, {}, 1.0), 0.0, 1.0, 1.0);
    EXPECT_NEAR(row.value, 3.0, 1e-12);
    // |T| = 2, |C| = 2: the parameter step scale is 0.5; the point's 100.
    EXPECT_NEAR(row.parameter_step_scale[1], 0.5, 1e-12);
    EXPECT_EQ(row.parameter_step_scale[0], 100.0);
}

// The point (1, 1) is at distance 1 from the line y = 0, so a value of exactly 0 shows that the
// pair is not measured at all, not that its ends coincide.
TEST(curve_rows, pairs_without_a_curve_measure_zero)
{
    const freedom_frame p = frame_of(plain_geometry::point({1.0, 1.0}), {}, 1.0);
    const freedom_frame l = frame_of(plain_geometry::line({0.0, 0.0}, {1.0, 0.0}), {}, 1.0);
    const curve_measure_value row = curve_measure_row(p, 0.0, l, 0.0, 1.0, 1.0);
    EXPECT_EQ(row.value, 0.0);
    EXPECT_EQ(row.partials[0][0], 0.0);
    EXPECT_EQ(row.parameter[1], 0.0);
}

// A kernel curve placed by a frame's position and direction.
transform2 placement_of(const plain_geometry& g)
{
    // The sine takes the negated y of the direction: (cos 0.7, sin 0.7) gives cos 0.765 and sin
    // -0.644. The direction has to be of unit length already, as nothing here normalises it.
    transform2 t;
    t.cos = g.direction.x;
    t.sin = -g.direction.y;
    t.tx = g.position.x;
    t.ty = g.position.y;
    return t;
}

TEST(curve_rows, kernel_curve_measure_rows_match_central_differences)
{
    const gcArc_w arc(mgPoint_c(0.5, -0.25, 0.0), 3.0, 0.2, 2.8);
    const double cx[4] = {0.0, 1.0, 0.5, -0.2}, cy[4] = {1.0, -0.5, 0.8, 0.3};
    const gcCubic_w cubic(cx, cy, -1.0, 2.0);
    const gcCurve_w* curves[2] = {&arc, &cubic};
    const plain_geometry placed = plain_geometry::other(ZEM_PARAMETRIC, {1.5, -0.5});
    // Unlike placed, which keeps the direction it is created with, this end is rotated by 0.7, so
    // the rotation part of the placement is exercised too.
    plain_geometry turned = plain_geometry::other(ZEM_PARAMETRIC, {-2.0, 1.0});
    turned.direction = {std::cos(0.7), std::sin(0.7)};
    const plain_geometry others[] = {plain_geometry::point({6.0, -2.0}), plain_geometry::line({0.5, -3.0}, {0.6, 0.8}),
                                     tilted_ellipse({1.0, 2.0}, 0.4, 4.0, 1.5), turned};
    for (const gcCurve_w* curve : curves) {
        for (const plain_geometry& other : others) {
            for (int curve_first = 0; curve_first < 2; ++curve_first) {
                SCOPED_TRACE(testing::Message() << "other type " << other.type << " curve first " << curve_first);
                freedom_frame frames[2] = {frame_of(curve_first ? placed : other, {0.5, -1.0}, 3.0),
                                           frame_of(curve_first ? other : placed, {2.0, 1.5}, 5.0)};
                // The curve under test is evaluated at 1.1 and the other end at 0.6, whichever of
                // them comes first.
                const double t1 = curve_first ? 1.1 : 0.6, t2 = curve_first ? 0.6 : 1.1;
                // Each parametric end is the kernel curve placed by its frame.
                const int k = curve_first ? 0 : 1;
                // The evaluators are rebuilt from the frames on every call. Built once outside,
                // they would stay put while a difference moves the frame, and the derivatives by
                // that end's freedoms would be compared with the wrong values.
                const auto row_at = [&](const freedom_frame* f, double s1, double s2) {
                    const gc_curve_evaluator placed_curve(*curve, placement_of(f[k].geometry), 0);
                    const gc_curve_evaluator other_curve(cubic, placement_of(f[1 - k].geometry), 0);
                    const curve_evaluator* c[2];
                    c[k] = &placed_curve;
                    // Only a parametric other end gets an evaluator; a point, line or ellipse is
                    // described fully by its frame's geometry and passes null.
                    c[1 - k] = other.type == ZEM_PARAMETRIC ? &other_curve : nullptr;
                    return curve_measure_row(f[0], s1, f[1], s2, 1.0, 1.0, c[0], c[1]);
                };
                const curve_measure_value row = row_at(frames, t1, t2);
                // A pair that is not measured gives a zero row, and zero partials would match zero
                // differences. This check keeps such a row from passing unnoticed.
                EXPECT_GT(std::fabs(row.value), 1e-3);
                const numeric_reference::residual_of value = [&](const freedom_frame* f) {
                    return row_at(f, t1, t2).value;
                };
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < freedoms_of(frames[j].geometry.type); ++i) {
                        const double expected = central_difference(value, frames, 2, j, i);
                        EXPECT_NEAR(row.partials[j][i], expected, 1e-6 * (1.0 + std::fabs(expected)))
                            << "end " << j << " freedom " << i;
                    }
                const double h = 1e-6;
                const double d1 = (row_at(frames, t1 + h, t2).value - row_at(frames, t1 - h, t2).value) / (2.0 * h);
                const double d2 = (row_at(frames, t1, t2 + h).value - row_at(frames, t1, t2 - h).value) / (2.0 * h);
                EXPECT_NEAR(row.parameter[0], d1, 1e-6 * (1.0 + std::fabs(d1)));
                EXPECT_NEAR(row.parameter[1], d2, 1e-6 * (1.0 + std::fabs(d2)));
            }
        }
    }
}

}  // namespace
