// Parametric curves as system objects: kernel curves added through
// SOLVadd_g and read through the object evaluator (the application's
// callbacks), placed by the curve constructions and solved through SOLV.
// References: the kernel curve itself, densely sampled and refined by a
// golden search.

#include "constructive/constructions/curve_placements.h"
#include "gcCurve_w.h"
#include "geometry/geometry_object_curves.h"
#include "model/dimension_end.h"
#include "tests/geometry_objects_fixture.h"
#include "tests/geometry_reference.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using geometry_reference::golden_refine;
using geometry_reference::pi;
using curve_objects = geometry_objects_test;

// The least of f over [lo, hi]: dense samples refined by a golden search.
geometry_reference::minimum minimise_on(const std::function<double(double)>& f, double lo, double hi)
{
    const int n = 20000;
    int best = 0;
    double best_value = f(lo);
    for (int i = 1; i <= n; ++i) {
        const double v = f(lo + (hi - lo) * i / n);
        if (v < best_value) {
            best_value = v;
            best = i;
        }
    }
    const double step = (hi - lo) / n;
    return golden_refine(f, std::fmax(lo, lo + (best - 1) * step), std::fmin(hi, lo + (best + 1) * step));
}

vector2 kernel_point(const gcCurve_w& c, double t)
{
    mgPoint_c p;
    c.getParamPnt(t, p);
    return {p.x(), p.y()};
}

// The distance from x to the kernel curve over its parameter range.
double sampled_distance(const gcCurve_w& c, const vector2& x)
{
    double lo = 0.0, hi = 0.0;
    c.getEndParams(lo, hi);
    return minimise_on([&](double t) { return (kernel_point(c, t) - x).length(); }, lo, hi).value;
}

// The seed parameters of two curves that have no closest pair: without help
// locations the search on a parametric first curve finds none and keeps
// (0, 0). Unless the placement may only translate, the second curve's seed
// moves on by the first curve's motion at its seed over the second's speed,
// backwards past the upper limit.
TEST_F(curve_objects, curve_to_curve_shifts_the_second_seed_without_a_closest_pair)
{
    gcCircle_w circle(mgPoint_c(0, 0, 0), 1.0);
    gcSegment_w segment(mgPoint_c(3, -2, 0), mgPoint_c(3, 2, 0));
    parametric_record& moving_record = record<parametric_record>(&circle);
    moving_record.second_limit = 2 * pi;
    parametric_record& solved_record = record<parametric_record>(&segment);
    solved_record.second_limit = 1.0;
    solved_record.open = 1;
    frustum_geometry& moving = add(moving_record);
    frustum_geometry& solved = add(solved_record);
    mode(1);
    dimension_end end(nullptr, nullptr, 0);
    struct row {
        vector2 motion;     // the moving curve's active translation
        int translation_only;
        vector2 expected;   // the translation the placement composes
    };
    // The moving curve's point at 0 is (1, 0) + motion with normal (1, 0);
    // the segment's point at p is (3, -2 + 4p) with normal (1, 0): the
    // placement brings the first onto the second, then 0.5 along the normal.
    const row rows[] = {
        {{0.0, 0.0}, 0, {2.5, -2.0}},     // not moved: the seed stays
        {{0.5, 0.0}, 0, {2.0, -1.5}},     // moved 0.5: p2 = 0.5 / 4
        {{0.5, 0.0}, 1, {2.0, -2.0}},     // translation only: the seed stays
        {{5.0, 0.0}, 0, {-2.5, -7.0}},    // moved 5: 1.25 would pass the limit 1
    };
    for (const row& r : rows) {
        moving.first_transform.set_identity();
        moving.first_transform.set_translation(r.motion);
        placement_constraint c;
        c.moving = &moving;
        c.solved = &solved;
        c.dimension = &end;
        c.value = 0.5;
        transform2 t;
        ASSERT_EQ(place_curve_to_curve(c, t, r.translation_only), 1);
        EXPECT_NEAR(t.sin, 0.0, 1e-12);
        EXPECT_NEAR(t.tx, r.expected.x, 1e-12) << r.motion.x << " " << r.translation_only;
        EXPECT_NEAR(t.ty, r.expected.y, 1e-12) << r.motion.x << " " << r.translation_only;
    }
}

// A point placed at a signed distance from a kernel cubic added as a system
// object: |e| from the curve on the recorded side (side 2: the other side),
// and a point already there moves by 0.
TEST_F(curve_objects, point_at_distance_from_a_system_curve)
{
    const double cx[4] = {0.0, 4.0, 0.0, 0.0};
    const double cy[4] = {0.0, 0.0, 1.0, -0.3};
    gcCubic_w cubic(cx, cy, -1.0, 2.0);
    parametric_record& curve_record = record<parametric_record>(&cubic);
    curve_record.first_limit = -1.0;
    curve_record.second_limit = 2.0;
    curve_record.open = 1;
    frustum_geometry& curve = add(curve_record);
    mode(1);
    for (int side = 1; side <= 2; ++side) {
        frustum_geometry& p = add_new<point>(3.0, 2.5);
        dimension_end end(nullptr, nullptr, 0);
        placement_constraint r;
        r.moving = &p;
        r.solved = &curve;
        r.dimension = &end;
        r.value = 0.75;
        EXPECT_EQ(record_point_curve_side(r), 0);
        // Drawn above the curve running to +x: cross(A - Y, Y') < 0, side 2.
        ASSERT_EQ(end.sense, 2);
        end.sense = side;
        transform2 t;
        ASSERT_EQ(place_point_at_curve_distance(r, t), 1) << side;
        t.compose_onto(p.first_transform);
        vector2 at;
        p.point_position(at, 1);
        EXPECT_NEAR(sampled_distance(cubic, at), 0.75, 1e-7) << side;
        // The side: the sign of cross(A - Y, Y') at the nearest curve point.
        const auto near = minimise_on([&](double u) { return (kernel_point(cubic, u) - at).length(); }, -1.0, 2.0);
        mgVector_c d1;
        cubic.getParamDerivs(near.angle, &d1, nullptr);
        const double cross = (at - kernel_point(cubic, near.angle)).cross(vector2(d1.x(), d1.y()));
        EXPECT_EQ(cross > 0.0 ? 1 : 2, side);
        // Placed again from where it is: no move.
        transform2 again;
        ASSERT_EQ(place_point_at_curve_distance(r, again), 1);
        EXPECT_NEAR(again.translation().length(), 0.0, 1e-9);
    }
}

// A kernel arc added as a moving system object, placed against a fixed line:
// turned so that its normal at the closest point lines up with the line's and
// translated onto the offset; the curve read back through the object (the
// application's callbacks and its active transform) lies 1 from the line.
TEST_F(curve_objects, system_curve_placed_against_a_line)
{
    gcArc_w arc(mgPoint_c(0, 5, 0), 2.0, -2.5, -0.5);
    parametric_record& arc_record = record<parametric_record>(&arc);
    arc_record.first_limit = -2.5;
    arc_record.second_limit = -0.5;
    arc_record.open = 1;
    g_node* node = SOLVadd_g(system_, &arc_record);
    ASSERT_NE(node, nullptr);
    frustum_geometry& curve = *node->frustum();
    frustum_geometry& line_object = add_new<line>(0.0, 0.0, 1.0, 0.0);
    mode(1);
    dimension_end end(nullptr, nullptr, 0);
    end.sense = 1;
    placement_constraint r;
    r.moving = &curve;
    r.solved = &line_object;
    r.dimension = &end;
    r.value = 1.0;
    transform2 t;
    ASSERT_EQ(place_curve_to_line(r, t, 0), 1);
    t.compose_onto(curve.first_transform);
    object_curve_evaluator placed(curve);
    double lo = 0.0, hi = 0.0;
    ASSERT_EQ(placed.limits(lo, hi), 1);
    const auto lowest = minimise_on(
        [&](double u) {
            vector2 y, d1, d2;
            placed.evaluate(u, y, d1, d2);
            return y.y;
        },
        lo, hi);
    // The arc's lowest point (at -pi/2) rests 1 above the line, tangent to
    // a parallel of it.
    EXPECT_NEAR(lowest.value, 1.0, 1e-8);
    EXPECT_NEAR(lowest.angle, -pi / 2, 1e-4);
    EXPECT_NEAR(t.sin, 0.0, 1e-9);
    // A translation-only placement of the placed curve: nothing left to do.
    transform2 again;
    ASSERT_EQ(place_curve_to_line(r, again, 1), 1);
    EXPECT_NEAR(again.translation().length(), 0.0, 1e-8);
}

// A line against a system curve: with a closest parameter (the curve has a
// tangent along the line) it is only translated; without one (no tangent of
// the arc runs along it) it is first turned onto the tangent at the best
// parameter, here the arc's end nearest the line, then put at the offset.
TEST_F(curve_objects, line_to_a_system_curve_turns_only_without_a_closest_parameter)
{
    gcArc_w half(mgPoint_c(0, 0, 0), 2.0, 0.0, pi);
    gcArc_w sixth(mgPoint_c(0, 0, 0), 2.0, 0.0, pi / 3);
    parametric_record& half_record = record<parametric_record>(&half);
    half_record.second_limit = pi;
    half_record.open = 1;
    parametric_record& sixth_record = record<parametric_record>(&sixth);
    sixth_record.second_limit = pi / 3;
    sixth_record.open = 1;
    frustum_geometry& half_curve = add(half_record);
    frustum_geometry& sixth_curve = add(sixth_record);
    mode(1);
    for (int with_tangent = 0; with_tangent < 2; ++with_tangent) {
        frustum_geometry& l = add_new<line>(-1.0, 5.0, 1.0, 0.0);
        dimension_end end(nullptr, nullptr, 0);
        end.sense = 1;
        placement_constraint r;
        r.moving = &l;
        r.solved = with_tangent ? &half_curve : &sixth_curve;
        r.dimension = &end;
        r.value = 0.5;
        transform2 t;
        ASSERT_EQ(place_line_to_curve(r, t), 1) << with_tangent;
        t.compose_onto(l.first_transform);
        vector2 m, q;
        l.line_point(m, 1);
        l.line_direction(q, 1);
        if (with_tangent) {
            EXPECT_NEAR(t.sin, 0.0, 1e-12);
            // The top of the arc, (0, 2), at cross(Y - m, q) = -0.5.
            EXPECT_NEAR((vector2(0.0, 2.0) - m).cross(q), -0.5, 1e-9);
            // A translation-only placement gives the same.
            transform2 k;
            ASSERT_EQ(translate_line_to_curve(r, k), 1);
            EXPECT_NEAR(k.translation().length(), 0.0, 1e-9);
        } else {
            // Turned onto the tangent at the end pi/3 (taken along the line's
            // old direction), 0.5 from the end point.
            const vector2 y(1.0, std::sqrt(3.0));
            const vector2 tangent = vector2(std::sin(pi / 3), -std::cos(pi / 3));
            EXPECT_NEAR((q - tangent).length(), 0.0, 1e-9);
            EXPECT_NEAR((y - m).cross(q), -0.5, 1e-9);
        }
    }
}

// A coded configuration makes exactly one pass: the point goes to the offset
// along the normal at the foot of its start, here inside an ellipse beyond
// the curvature centre, where that pass does not settle the distance.
TEST_F(curve_objects, coded_configuration_makes_one_pass)
{
    frustum_geometry& e = add_new<ellipse>(0.0, 0.0, 1.0, 0.0, 3.0, 1.0);
    mode(1);
    const vector2 a(2.5, 0.05);
    const auto ellipse_point = [](double u) { return vector2(3.0 * std::cos(u), std::sin(u)); };
    const auto foot = minimise_on([&](double u) { return (ellipse_point(u) - a).length(); }, -pi, pi);
    const vector2 y = ellipse_point(foot.angle);
    const vector2 tangent = vector2(-3.0 * std::sin(foot.angle), std::cos(foot.angle)) /
                            std::hypot(3.0 * std::sin(foot.angle), std::cos(foot.angle));
    const vector2 one_pass = y + tangent.perpendicular() * -0.6;  // side 2: inward
    for (int coded = 0; coded < 2; ++coded) {
        frustum_geometry& p = add_new<point>(a.x, a.y);
        dimension_end end(nullptr, nullptr, 0);
        end.sense = 2;
        placement_constraint r;
        r.moving = &p;
        r.solved = &e;
        r.dimension = &end;
        r.value = 0.6;
        r.configuration = coded ? 12 : 0;
        transform2 t;
        ASSERT_EQ(place_point_at_curve_distance(r, t), 1);
        vector2 at = a;
        t.apply_to_point(at);
        const double reached =
            minimise_on([&](double u) { return (ellipse_point(u) - at).length(); }, -pi, pi).value;
        if (coded) {
            EXPECT_NEAR((at - one_pass).length(), 0.0, 1e-6);
            EXPECT_GT(std::fabs(reached - 0.6), 1e-3);  // one pass did not settle it
        } else {
            EXPECT_NEAR(reached, 0.6, 1e-7);
        }
    }
}

// Through SOLV: a fixed kernel arc and a fixed point, a free point at
// distance 1 from the arc and 4 from the point; after SOLVevaluate both
// distances hold (the arc's distance by sampling the kernel curve) and the
// point is well defined.
TEST(curve_objects_sketch, point_at_distances_from_a_system_arc_and_a_point)
{
    gcArc_w arc(mgPoint_c(0, 0, 0), 3.0, 0.0, pi);
    // The distance to the arc is attached where the point was drawn: its
    // help parameter on the arc.
    dimension arc_distance;
    arc_distance.d_type = ZEM_DISTANCE;
    arc_distance.value = 1.0;
    arc_distance.help_parameter = 1.45;
    sketch_builder s;
    auto rec = std::make_unique<parametric_record>(&arc);
    rec->second_limit = pi;
    rec->open = 1;
    g_node* c = s.add(std::move(rec));
    g_node* a = s.add_point(3.0, 7.0);
    g_node* p = s.add_point(0.5, 4.2);
    s.fix(c);
    s.fix(a);
    d_node* to_arc = SOLVadd_d(s.system, &arc_distance, p, c);
    d_node* to_point = s.distance(p, a, 4.0);
    s.evaluate();
    const point& at = s.record<point>(2);
    const vector2 solved{at.x, at.y};
    EXPECT_NEAR(sampled_distance(arc, solved), 1.0, 1e-7);
    EXPECT_NEAR((solved - vector2(3.0, 7.0)).length(), 4.0, 1e-8);
    // The side of the line from the arc's centre to the point it was drawn
    // on: near (0.375, 3.98), not (2.625, 3.02). Parametric curves record
    // no configuration: the branch is the one the search reaches from the
    // dimension's help parameter.
    EXPECT_GT(vector2(3.0, 7.0).cross(solved), 0.0);
    EXPECT_EQ(s.status(p), G_WELL_DEFINED);
    EXPECT_EQ(s.status(to_arc), D_SOLVED);
    EXPECT_EQ(s.status(to_point), D_SOLVED);
}

}  // namespace
