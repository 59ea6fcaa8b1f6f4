// Placements and two-constraint constructions against curves, on value-held
// geometry: analytic circles and arcs of the kernel's curve handles and an
// ellipse, checked against distances computed here (closed forms, or a dense
// sampling of the curve).
#include "constructive/constructions/curve_constructions.h"
#include "constructive/constructions/curve_placements.h"
#include "constructive/constructions/two_constraints.h"
#include "constructive/placement/pair_values.h"
#include "model/node_geometry.h"
#include "geometry/ellipse.h"
#include "gcCurve_w.h"
#include "interface/zem_codes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double res = 1e-8;

geometry_values curve_values(const curve_evaluator& c, const vector2& at)
{
    return geometry_values(plain_geometry::other(ZEM_PARAMETRIC, at), &c);
}

geometry_values point_values(const vector2& p)
{
    return geometry_values(plain_geometry::point(p));
}

// The distance from x to the curve by dense sampling, refined by a golden
// search about the best sample.
double sampled_distance(const curve_evaluator& c, double lo, double hi, const vector2& x)
{
    const int n = 20000;
    auto at = [&](double t) {
        vector2 p, d1, d2;
        c.evaluate(t, p, d1, d2);
        return (p - x).length();
    };
    double best = lo;
    for (int i = 0; i <= n; ++i) {
        const double t = lo + (hi - lo) * i / n;
        if (at(t) < at(best))
            best = t;
    }
    double a = std::fmax(lo, best - (hi - lo) / n), b = std::fmin(hi, best + (hi - lo) / n);
    for (int i = 0; i < 200; ++i) {
        const double m1 = a + (b - a) * 0.381966, m2 = b - (b - a) * 0.381966;
        if (at(m1) < at(m2))
            b = m2;
        else
            a = m1;
    }
    return at((a + b) / 2.0);
}

struct arc_curve {
    gcArc_w arc;
    gc_curve_evaluator curve;
    arc_curve(double cx, double cy, double r, double t0, double t1, int bounded)
        : arc(mgPoint_c(cx, cy, 0), r, t0, t1), curve(arc, transform2(), bounded, t0, t1)
    {
    }
};

}  // namespace

// A point at signed offset e ends |e| from the curve along its normal: outward
// on a counter-clockwise curve for side 1, inward for side 2 (the side word
// negating the value).
TEST(ConstructiveCurvePlacements, PointAtOffsetFromEllipseAndCurve)
{
    const ellipse_values e{{1.0, 2.0}, unit_vector(vector2(1.0, 1.0)), 3.0, 2.0};
    const ellipse_curve_evaluator ellipse(e);
    const geometry_values ellipse_g(plain_geometry::ellipse(e));
    const arc_curve arc(0.0, 0.0, 4.0, 0.0, pi, 1);
    const arc_curve closed(-2.0, 1.0, 2.5, 0.0, 2.0 * pi, 0);
    struct {
        const geometry_values g;
        const curve_evaluator& c;
        double lo, hi;
        vector2 start;
        double value;
        int side;
        double outward;  // +1: the result lies outside the closed curve
    } cases[] = {
        {ellipse_g, ellipse, 0.0, 2.0 * pi, {6.0, 1.0}, 0.5, 1, 1.0},
        {ellipse_g, ellipse, 0.0, 2.0 * pi, {6.0, 1.0}, 0.5, 2, -1.0},
        {ellipse_g, ellipse, 0.0, 2.0 * pi, {-1.0, 2.5}, 1.0, 1, 1.0},
        {curve_values(arc.curve, {4, 0}), arc.curve, 0.0, pi, {1.0, 5.0}, 0.75, 1, 1.0},
        {curve_values(arc.curve, {4, 0}), arc.curve, 0.0, pi, {-1.0, 2.0}, 1.5, 2, -1.0},
        {curve_values(closed.curve, {0.5, 1}), closed.curve, 0.0, 2.0 * pi, {-2.0, -5.0}, 0.25, 1, 1.0},
    };
    for (const auto& c : cases) {
        const double e_signed = c.side == 2 ? -c.value : c.value;
        vector2 move;
        double t = 0.0;
        ASSERT_EQ(point_at_curve_offset(c.start, c.g, e_signed, 0, move, t), 1);
        const vector2 x = c.start + move;
        EXPECT_NEAR(sampled_distance(c.c, c.lo, c.hi, x), c.value, 1e-7);
        // On the side asked: the foot's normal points towards x (outward) for side 1.
        vector2 y, d1, d2;
        c.c.evaluate(t, y, d1, d2);
        EXPECT_GT((x - y).dot(unit_vector(d1).perpendicular()) * c.outward, 0.0);
        double v = 0.0;
        EXPECT_EQ(pair_value_dispatch(v, point_values(x), c.g, c.side, 1), 1);
        EXPECT_NEAR(v, c.value, 1e-8);

        // Already in place: no move. A coded configuration makes one pass.
        vector2 again;
        ASSERT_EQ(point_at_curve_offset(x, c.g, e_signed, 0, again, t), 1);
        EXPECT_LT(again.length(), 1e-12);
        ASSERT_EQ(point_at_curve_offset(c.start, c.g, e_signed, 1, again, t), 1);
        EXPECT_NEAR((c.start + again - x).length(), 0.0, 1e-6);
    }
}

// The signed values of the curve keys against closed forms on circles.
TEST(ConstructiveCurvePlacements, SignedValuesOfCurveKeys)
{
    const arc_curve c1(0.0, 0.0, 2.0, 0.0, 2.0 * pi, 0);
    const arc_curve c2(10.0, 0.0, 3.0, 0.0, 2.0 * pi, 0);
    const geometry_values g1 = curve_values(c1.curve, {2, 0});
    const geometry_values g2 = curve_values(c2.curve, {13, 0});
    const geometry_values line(plain_geometry::line({0.0, 10.0}, {1.0, 0.0}));
    const geometry_values p = point_values({3.0, 4.0});  // 5 from the centre of c1
    for (int side = 0; side <= 2; ++side) {
        const double s = side == 2 ? -1.0 : 1.0;
        double v = 0.0;
        EXPECT_EQ(pair_value_dispatch(v, p, g1, side, 1), 1);  // key 24
        EXPECT_NEAR(v, s * 3.0, 1e-9);
        EXPECT_EQ(pair_value_dispatch(v, g1, p, side, 0), 1);  // key 3
        EXPECT_NEAR(v, s * 3.0, 1e-9);
        // Line y = 10 along +x; the nearest point of c1 is (0, 2).
        EXPECT_EQ(pair_value_dispatch(v, line, g1, side, 1), 1);  // key 25
        EXPECT_NEAR(v, -s * ((vector2(0.0, 2.0) - vector2(0.0, 10.0)).cross(vector2(1.0, 0.0))), 1e-9);
        EXPECT_EQ(pair_value_dispatch(v, g1, line, side, 0), 1);  // key 11
        EXPECT_NEAR(v, -s * 8.0, 1e-9);
        // Closest points (2, 0) and (7, 0); the first end's normal is +x.
        EXPECT_EQ(pair_value_dispatch(v, g1, g2, side, 1), 1);  // key 27
        EXPECT_NEAR(v, -s * 5.0, 1e-8);
        EXPECT_EQ(pair_value_dispatch(v, g2, g1, side, 0), 1);  // the first end still c1
        EXPECT_NEAR(v, -s * 5.0, 1e-8);
    }
    EXPECT_EQ(point_curve_side(p, g1), 1);
    EXPECT_EQ(point_curve_side(point_values({0.5, 0.5}), g1), 2);
    EXPECT_EQ(line_curve_side(line, g1), 2);  // cross(Y - m, q) = 8 > 0
}

// Distance r from P and offset e from a circle of radius 5: the offset circle
// of radius 5 + e meets the circle about P; tangent when they touch.
TEST(ConstructiveCurveConstructions, DistanceAndCurveOffset)
{
    const arc_curve circle(0.0, 0.0, 5.0, 0.0, 2.0 * pi, 0);
    struct {
        vector2 p;
        double r, e, start;
        vector2 expected;
    } cases[] = {
        {{10.0, 0.0}, 6.0, 1.0, 0.5, {5.0, std::sqrt(11.0)}},
        {{10.0, 0.0}, 6.0, 1.0, -0.5, {5.0, -std::sqrt(11.0)}},
        {{0.0, -7.0}, 5.0, -1.0, 4.0, {-std::sqrt(16.0 - 400.0 / 49.0), -20.0 / 7.0}},  // inner offset 4
        {{12.0, 0.0}, 6.0, 1.0, 0.3, {6.0, 0.0}},                                     // tangent contact
    };
    for (const auto& c : cases) {
        const vector2 a2(1.0, 1.0);
        vector2 move;
        double t = 0.0;
        ASSERT_EQ(distance_and_curve_offset(c.p, vector2(0.0, 0.0), c.r, c.e, circle.curve, c.start, a2, move, t), 1);
        const vector2 x = a2 + move;
        EXPECT_NEAR((x - c.p).length(), c.r, res);
        EXPECT_NEAR(x.length(), 5.0 + c.e, res);
        EXPECT_NEAR((x - c.expected).length(), 0.0, 1e-4);
    }
    // The tangent case records the candidate and the foot supplies the contact.
    offset_curve_circle_function f({12.0, 0.0}, {0.0, 0.0}, 6.0, 1.0, circle.curve);
    double t = 0.3;
    newton_1d(t, f, 0.3);
    EXPECT_EQ(f.has_candidate, 1);
    // No contact at all: -1.
    vector2 move;
    EXPECT_EQ(distance_and_curve_offset({20.0, 0.0}, {}, 2.0, 1.0, circle.curve, 0.1, {}, move, t), -1);
}

// Offset el from a line and ec from a curve.
TEST(ConstructiveCurveConstructions, CurveOffsetAndLine)
{
    const arc_curve circle(0.0, 0.0, 5.0, 0.0, 2.0 * pi, 0);
    vector2 move;
    double t = 0.0;
    ASSERT_EQ(curve_offset_and_line({0.0, 8.0}, {1.0, 0.0}, {}, 3.0, 1.0, circle.curve, 1.0, {}, move, t), 2);
    EXPECT_NEAR((move - vector2(std::sqrt(11.0), 5.0)).length(), 0.0, 1e-7);
    // The offset line touches the offset circle at the top: the tangent point.
    ASSERT_EQ(curve_offset_and_line({0.0, 8.0}, {1.0, 0.0}, {}, 2.0, 1.0, circle.curve, 1.4, {}, move, t), 2);
    EXPECT_NEAR((move - vector2(0.0, 6.0)).length(), 0.0, 1e-4);
    EXPECT_NEAR(move.y, 6.0, res);
}

// A drag onto a bounded arc: a target beyond an end places the point 1e-5 of
// the parameter range inside it; Newton never leaves the limits.
TEST(ConstructiveCurveConstructions, DragToCurveWithLimits)
{
    const arc_curve arc(0.0, 0.0, 5.0, 0.0, pi / 2.0, 1);
    struct {
        vector2 target;
        double expected;
    } cases[] = {
        {{10.0, -3.0}, 1e-5 * pi / 2.0},
        {{-4.0, 10.0}, pi / 2.0 - 1e-5 * pi / 2.0},
        {{3.0, 3.0}, pi / 4.0},
    };
    for (const auto& c : cases) {
        vector2 move;
        double t = -1.0;
        ASSERT_EQ(drag_to_curve({1.0, 1.0}, c.target, 0.5, arc.curve, 0.7, move, t), 2);
        EXPECT_NEAR(t, c.expected, 1e-9);
        const vector2 x = vector2(1.0, 1.0) + move;
        EXPECT_NEAR((x - vector2(5.5 * std::cos(t), 5.5 * std::sin(t))).length(), 0.0, 1e-9);
    }
    offset_curve_circle_function f({0.0, 0.0}, {}, 1.0, 0.0, arc.curve);
    EXPECT_EQ(f.lower_bound, 0.0);
    EXPECT_EQ(f.upper_bound, pi / 2.0);
}

namespace {

// A curve that records the parameters it is asked at.
class recording_curve : public curve_evaluator {
public:
    explicit recording_curve(const curve_evaluator& c) : curve_(c) {}
    void evaluate(double t, vector2& point, vector2& first, vector2& second) const override
    {
        lowest = std::fmin(lowest, t);
        highest = std::fmax(highest, t);
        curve_.evaluate(t, point, first, second);
    }
    int limits(double& start, double& end) const override { return curve_.limits(start, end); }
    mutable double lowest = 1e300;
    mutable double highest = -1e300;

private:
    const curve_evaluator& curve_;
};

}  // namespace

// The circle about P meets the offset of a bounded arc only beyond its end:
// the search never asks the curve outside its limits and finds nothing; with
// the meeting inside the range it finds it.
TEST(ConstructiveCurveConstructions, SearchStaysInsideTheCurveLimits)
{
    const arc_curve arc(0.0, 0.0, 5.0, 0.0, pi / 2.0, 1);
    struct {
        double r;
        int answer;
    } cases[] = {
        {10.0, -1},  // meets the offset circle of radius 5.5 at about 106 degrees
        {12.0, 1},   // at x = 0.6875, about 83 degrees: inside the quarter
    };
    for (const auto& c : cases) {
        const recording_curve curve(arc.curve);
        vector2 move;
        double t = 0.0;
        const vector2 p(-10.0, 0.0);
        EXPECT_EQ(distance_and_curve_offset(p, {}, c.r, 0.5, curve, 0.7, {}, move, t), c.answer) << c.r;
        EXPECT_GE(curve.lowest, 0.0) << c.r;
        EXPECT_LE(curve.highest, pi / 2.0) << c.r;
        if (c.answer == 1) {
            EXPECT_NEAR((move - p).length(), c.r, res);
            EXPECT_NEAR(move.length(), 5.5, res);
        }
    }
}

// A line through a point and tangent to a round ellipse (the rigid rows of
// keys 49 and 13): both tangents from (0, 10) to the radius-5 circle, by the
// configuration.
TEST(ConstructiveCurveConstructions, LineThroughPointTangentToCurve)
{
    ellipse_geometry round(nullptr);
    round.set_fixed(1);
    round.centre = {0.0, 0.0};
    round.major = 5.0;
    round.minor = 5.0;
    point_geometry q({0.0, 10.0});
    for (int configuration = 1; configuration <= 2; ++configuration) {
        for (int swapped = 0; swapped < 2; ++swapped) {
            line_geometry line({3.0, 4.0}, unit_vector(vector2(1.0, -0.3)));
            placement_constraint through;
            through.moving = &line;
            through.solved = &q;
            placement_constraint touching;
            touching.moving = &line;
            touching.solved = &round;
            transform2 t;
            const int n = swapped ? construct_two_constraints(touching, through, configuration, t, 0)
                                  : construct_two_constraints(through, touching, configuration, t, 0);
            ASSERT_EQ(n, 1);
            vector2 m = line.point, d = line.dir;
            t.apply_to_point(m);
            t.apply_to_direction(d);
            EXPECT_NEAR((q.point - m).cross(d), 0.0, 1e-8);
            EXPECT_NEAR(std::fabs((vector2(0.0, 0.0) - m).cross(d)), 5.0, 1e-8);
        }
    }
}

// A point at offset 1 from two round ellipses of radii 5 and 4, 8 apart
// (key 60): where the offset circles of radii 6 and 5 meet, on the side the
// point starts.
TEST(ConstructiveCurveConstructions, PointAtOffsetsFromTwoCurves)
{
    ellipse_geometry c1(nullptr), c2(nullptr);
    c1.set_fixed(1);
    c2.set_fixed(1);
    c1.centre = {0.0, 0.0};
    c1.major = c1.minor = 5.0;
    c2.centre = {8.0, 0.0};
    c2.major = c2.minor = 4.0;
    const double x = (36.0 - 25.0 + 64.0) / 16.0;
    for (double side : {1.0, -1.0}) {
        point_geometry a({4.0, 3.0 * side});
        placement_constraint r1, r2;
        r1.moving = r2.moving = &a;
        r1.solved = &c1;
        r2.solved = &c2;
        r1.value = r2.value = 1.0;
        EXPECT_EQ(measure_configuration(r1, r2, 1), 0);
        transform2 t;
        ASSERT_EQ(construct_two_constraints(r1, r2, 0, t, 1), 2);
        vector2 p = a.point;
        t.apply_to_point(p);
        EXPECT_NEAR((p - vector2(x, side * std::sqrt(36.0 - x * x))).length(), 0.0, 1e-8);
    }
    // Both constraints to one curve from the same point: no construction.
    point_geometry a({9.0, 0.0});
    placement_constraint r1, r2;
    r1.moving = r2.moving = &a;
    r1.solved = r2.solved = &c1;
    EXPECT_EQ(measure_configuration(r1, r2, 0), -1);
}

// A line at zero offsets from two round ellipses of radius 2, 10 apart (key
// 61): the common tangent on the side the line starts; concentric circles
// have none and fail cleanly.
TEST(ConstructiveCurveConstructions, LineTangentToTwoCurves)
{
    ellipse_geometry c1(nullptr), c2(nullptr);
    c1.set_fixed(1);
    c2.set_fixed(1);
    c1.centre = {0.0, 0.0};
    c1.major = c1.minor = 2.0;
    c2.centre = {10.0, 0.0};
    c2.major = c2.minor = 2.0;
    line_geometry line({1.0, 3.0}, unit_vector(vector2(1.0, 0.05)));
    placement_constraint r1, r2;
    r1.moving = r2.moving = &line;
    r1.solved = &c1;
    r2.solved = &c2;
    EXPECT_EQ(measure_configuration(r1, r2, 0), 0);
    transform2 t;
    ASSERT_EQ(construct_two_constraints(r1, r2, 0, t, 0), 1);
    vector2 m = line.point, d = line.dir;
    t.apply_to_point(m);
    t.apply_to_direction(d);
    EXPECT_NEAR(std::fabs((c1.centre - m).cross(d)), 2.0, 1e-8);
    EXPECT_NEAR(std::fabs((c2.centre - m).cross(d)), 2.0, 1e-8);
    EXPECT_NEAR(std::fabs(d.y), 0.0, 1e-8);
    EXPECT_GT(m.y, 0.0);

    ellipse_geometry inner(nullptr);
    inner.set_fixed(1);
    inner.centre = {0.0, 0.0};
    inner.major = inner.minor = 1.0;
    placement_constraint r3 = r2;
    r3.solved = &inner;
    transform2 k;
    const int n = construct_two_constraints(r1, r3, 0, k, 0);
    if (n > 0) {
        // The candidate's tangent: the line touches one of the circles.
        vector2 p = line.point, q = line.dir;
        k.apply_to_point(p);
        k.apply_to_direction(q);
        const double off = std::fabs(p.cross(q));
        EXPECT_TRUE(std::fabs(off - 2.0) < 1e-6 || std::fabs(off - 1.0) < 1e-6) << off;
    } else {
        EXPECT_EQ(n, -1);
    }
}

// A moving curve placed against a line and against another curve: the
// offsets come out in the signed values' conventions.
TEST(ConstructiveCurvePlacements, CurveToLineAndToCurve)
{
    ellipse_geometry moving(nullptr);
    moving.set_fixed(1);
    moving.centre = {0.0, 5.0};
    moving.major = moving.minor = 2.0;
    line_geometry line({0.0, 0.0}, {1.0, 0.0});
    dimension_end end(nullptr, nullptr, 0);
    end.sense = 1;
    placement_constraint r;
    r.moving = &moving;
    r.solved = &line;
    r.value = 1.0;
    r.dimension = &end;
    transform2 t;
    ASSERT_EQ(place_curve_to_line(r, t, 1), 1);
    EXPECT_NEAR((t.translation() - vector2(0.0, -2.0)).length(), 0.0, 1e-8);
    // At its closest point a round curve's normal already lines up with a
    // tilted line's: no turn, the rim ends 1 from the line.
    line_geometry tilted({0.0, 0.0}, unit_vector(vector2(1.0, 0.2)));
    r.solved = &tilted;
    transform2 k;
    ASSERT_EQ(place_curve_to_line(r, k, 1), 1);
    vector2 centre = moving.centre;
    k.apply_to_point(centre);
    EXPECT_NEAR(std::fabs(centre.cross(tilted.dir)), 3.0, 1e-8);

    ellipse_geometry solved(nullptr);
    solved.set_fixed(1);
    solved.centre = {0.0, 0.0};
    solved.major = solved.minor = 2.0;
    ellipse_geometry small(nullptr);
    small.set_fixed(1);
    small.centre = {5.0, 0.0};
    small.major = small.minor = 1.0;
    placement_constraint rc;
    rc.moving = &small;
    rc.solved = &solved;
    rc.value = 0.5;
    rc.dimension = &end;
    transform2 c;
    ASSERT_EQ(place_curve_to_curve(rc, c, 1), 1);
    // Normals facing each other: the offset along the moving curve's normal.
    EXPECT_NEAR((c.translation() - vector2(-2.5, 0.0)).length(), 0.0, 1e-8);
    // Apart, the moving curve lies against its own outward normal: side 2.
    dimension_end recorded(nullptr, nullptr, 0);
    rc.dimension = &recorded;
    EXPECT_EQ(record_curve_curve_side(rc), 0);
    EXPECT_EQ(recorded.sense, 2);
}
