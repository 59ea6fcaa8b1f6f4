// Two-constraint constructions of points and lines: measured on the sketch as
// drawn, constructed after the solved geometry moved, checked against the
// distances and sides the constraints ask for.
#include "constructive/constructions/placement_constraint.h"
#include "constructive/constructions/two_constraints.h"
#include "interface/zem_codes.h"
#include "model/dimension_end.h"
#include "model/engine_settings.h"
#include "model/node_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Tolerance for distances the constructions must reproduce. Checks whose outcome has a closed
// form, such as an exact position or a preserved length, use the tighter 1e-12.
constexpr double res = 1e-8;  // the default res_linear

vector2 moved(const transform2& t, vector2 p)
{
    return t.apply_to_point(p);
}

vector2 moved_dir(const transform2& t, vector2 d)
{
    return t.apply_to_direction(d);
}

// Bundles one constraint for the measure and construct calls. The record stores the addresses of
// both geometries, so they must outlive it, and a point nudged after the record was made is seen
// through it. The end supplies the side for constraints against a line; the point-to-point
// distances leave it null.
placement_constraint record(frustum_geometry& moving, frustum_geometry& solved, double value,
                            dimension_end* end = nullptr)
{
    placement_constraint r;
    r.moving = &moving;
    r.solved = &solved;
    r.value = value;
    r.dimension = end;
    return r;
}

double distance(const vector2& a, const vector2& b)
{
    return (a - b).length();
}

// Signed distance of x from the line (p, d).
double signed_from(const vector2& x, const vector2& p, const vector2& d)
{
    // Positive when x lies to the right of d. With p at the origin and d = (1, 0), the point (0,
    // -2) gives 2 and (0, 2) gives -2. The tests pair sense 1 with a positive value and sense 2
    // with a negative one.
    return (x - p).cross(d);
}

// Turns a sign into 1 or 0 so two sides can be compared with EXPECT_EQ. Zero counts as not
// negative.
int negative(double v)
{
    return v < 0.0 ? 1 : 0;
}

// Owns the two moving points a1, a2 and the two solved points p1, p2, giving the records stable
// addresses for as long as the sketch is in scope.
struct two_distance_sketch {
    point_geometry a1, a2, p1, p2;
    two_distance_sketch(const vector2& m1, const vector2& m2, const vector2& s1, const vector2& s2)
        : a1(m1), a2(m2), p1(s1), p2(s2)
    {
    }
};

}  // namespace

// Measures the code on the drawn positions, nudges the solved points, then constructs with that
// code and checks that both distances hold and the drawn side survives.
TEST(ConstructiveTwoConstraints, TwoDistancesRoundTrip)
{
    // The fixed seed repeats the same configurations on a given standard library, so the index
    // printed on a failure leads back to its case.
    std::mt19937 gen(20261221);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    std::uniform_real_distribution<double> nudge(-0.05, 0.05);
    // Family 0 allows a rigid motion with rotation, family 1 allows translation alone.
    for (int family = 0; family < 2; ++family) {
        for (int pair = 0; pair < 2; ++pair) {
            int tried = 0;
            for (int i = 0; i < 200; ++i) {
                const vector2 a1(coordinate(gen), coordinate(gen));
                // Pair 0 constrains one moving point twice; pair 1 uses two points at most 5 apart
                // in each coordinate.
                const vector2 a2 = pair ? a1 + vector2(coordinate(gen), coordinate(gen)) * 0.1 : a1;
                two_distance_sketch s(a1, a2, {coordinate(gen), coordinate(gen)}, {coordinate(gen), coordinate(gen)});
                const double d1 = distance(a1, s.p1.point);
                const double d2 = distance(a2, s.p2.point);
                // The sign of this cross product tells the two possible placements apart, so it
                // serves as the reference for the drawn side.
                const double drawn_side = (a1 - s.p1.point).cross(a2 - s.p2.point);
                // Keep away from the tangent configurations, which a nudge may tear apart.
                const double sep = distance(s.p1.point - a1 + a2, s.p2.point);
                // Under translation, a1 lies on two circles of radii d1 and d2 whose centres are
                // sep apart, and they cross twice when sep is between |d1 - d2| and d1 + d2. Two
                // nudges change sep by at most about 0.14, so the margin of 0.5 keeps both
                // crossings. A drawn side near zero is skipped because its sign would not be a
                // stable reference.
                if (std::fabs(drawn_side) < 1.0 || d1 + d2 - sep < 0.5 || sep - std::fabs(d1 - d2) < 0.5)
                    continue;
                // Must run before the nudge: the code has to describe the sketch as drawn, not the
                // moved geometry.
                const int code = measure_configuration(record(s.a1, s.p1, d1), record(s.a2, s.p2, d2), family);
                ASSERT_GE(code, 1);
                ASSERT_LE(code, 4);
                s.p1.point += vector2(nudge(gen), nudge(gen));
                s.p2.point += vector2(nudge(gen), nudge(gen));
                transform2 t;
                const int n =
                    construct_two_constraints(record(s.a1, s.p1, d1), record(s.a2, s.p2, d2), code, t, family);
                ASSERT_EQ(n, 2) << i << " family " << family << " pair " << pair;
                const vector2 b1 = moved(t, a1);
                const vector2 b2 = moved(t, a2);
                EXPECT_NEAR(distance(b1, s.p1.point), d1, res) << i;
                EXPECT_NEAR(distance(b2, s.p2.point), d2, res) << i;
                EXPECT_EQ(negative((b1 - s.p1.point).cross(b2 - s.p2.point)), negative(drawn_side)) << i;

                // The same code with a negative d1: the mirror candidate.
                transform2 m;
                // The distance is still checked against the positive d1, while the side must be
                // the opposite of the drawn one.
                ASSERT_EQ(construct_two_constraints(record(s.a1, s.p1, -d1), record(s.a2, s.p2, d2), code, m,
                                                    family),
                          2);
                const vector2 c1 = moved(m, a1);
                const vector2 c2 = moved(m, a2);
                EXPECT_NEAR(distance(c1, s.p1.point), d1, res) << i;
                EXPECT_NE(negative((c1 - s.p1.point).cross(c2 - s.p2.point)), negative(drawn_side)) << i;
                ++tried;
            }
            // Keeps the test from passing on skipped cases: more than half of the 200 draws must
            // reach the checks.
            EXPECT_GT(tried, 100);
        }
    }
}

TEST(ConstructiveTwoConstraints, TwoDistanceSpecialCases)
{
    for (int family = 0; family < 2; ++family) {
        // Touching circles: the single tangent point, count 2, whatever the code.
        for (int code = 1; code <= 4; ++code) {
            // The centres are 10 apart and the radii are 4 and 6, so the circles meet at (4, 0)
            // alone.
            two_distance_sketch s({3.0, 2.0}, {3.0, 2.0}, {0.0, 0.0}, {10.0, 0.0});
            transform2 t;
            EXPECT_EQ(construct_two_constraints(record(s.a1, s.p1, 4.0), record(s.a2, s.p2, 6.0), code, t, family),
                      2);
            EXPECT_NEAR(distance(moved(t, s.a1.point), {4.0, 0.0}), 0.0, res) << code;
        }
        // Equal distances to coincident solved points: the side of the current position, count 1.
        {
            two_distance_sketch s({1.0, 1.0}, {1.0, 1.0}, {0.0, 0.0}, {0.0, 0.0});
            transform2 t;
            EXPECT_EQ(construct_two_constraints(record(s.a1, s.p1, 5.0), record(s.a2, s.p2, 5.0), 1, t, family), 1);
            // Both circles coincide, so every point on them satisfies the constraints. The current
            // position (1, 1) is pushed out along its own ray from the centre to radius 5, which
            // gives h, about 3.54, in each coordinate.
            const double h = 5.0 / std::sqrt(2.0);
            EXPECT_NEAR(distance(moved(t, s.a1.point), {h, h}), 0.0, 1e-12);
            transform2 u;
            // Concentric circles of radii 5 and 4 have no common point.
            EXPECT_EQ(construct_two_constraints(record(s.a1, s.p1, 5.0), record(s.a2, s.p2, 4.0), 1, u, family), -1);
        }
        // Impossible distances.
        {
            two_distance_sketch s({1.0, 1.0}, {1.0, 1.0}, {0.0, 0.0}, {10.0, 0.0});
            transform2 t;
            // The radii sum to 5, less than the 10 between the centres.
            EXPECT_EQ(construct_two_constraints(record(s.a1, s.p1, 2.0), record(s.a2, s.p2, 3.0), 1, t, family), -1);
            // Here one circle encloses the other: 15 - 2 = 13 exceeds the separation of 10.
            EXPECT_EQ(construct_two_constraints(record(s.a1, s.p1, 2.0), record(s.a2, s.p2, 15.0), 1, t, family),
                      -1);
        }
    }
    // A moving pair parallel to the solved pair: the side of the pair's
    // midpoint from the solved pair's line decides.
    for (int family = 0; family < 2; ++family) {
        // Equal distances of 5 force a shift of 1 in x, since the pair is 4 long and the solved
        // pair 6. The height above or below y = 3 is then sqrt(25 - 1) = 2 sqrt(6), about 4.9.
        two_distance_sketch s({0.0, 0.0}, {4.0, 0.0}, {0.0, 3.0}, {6.0, 3.0});
        const int code = measure_configuration(record(s.a1, s.p1, 5.0), record(s.a2, s.p2, 5.0), family);
        EXPECT_EQ(code, 4);
        // The measured code 4 must keep the pair below the solved line, where it was drawn; code 1
        // must put it above.
        for (int c : {code, 1}) {
            transform2 t;
            ASSERT_EQ(construct_two_constraints(record(s.a1, s.p1, 5.0), record(s.a2, s.p2, 5.0), c, t, family), 2);
            const vector2 b1 = moved(t, s.a1.point);
            const vector2 b2 = moved(t, s.a2.point);
            EXPECT_NEAR(distance(b1, s.p1.point), 5.0, res);
            EXPECT_NEAR(distance(b2, s.p2.point), 5.0, res);
            EXPECT_NEAR(b1.y, c == 4 ? 3.0 - 2.0 * std::sqrt(6.0) : 3.0 + 2.0 * std::sqrt(6.0), 1e-12) << c;
        }
    }
    // A moving pair that no translation can place: the rigid family turns it.
    two_distance_sketch s({0.0, 0.0}, {0.0, 10.0}, {0.0, 0.0}, {20.0, 0.0});
    transform2 t;
    // A translation would need circles of radius 5 whose centres are sqrt(500), about 22.4, apart,
    // so it fails.
    EXPECT_EQ(construct_two_constraints(record(s.a1, s.p1, 5.0), record(s.a2, s.p2, 5.0), 1, t, 1), -1);
    transform2 r;
    // Turning the pair onto the x axis just spans the gap: 5 + 10 + 5 = 20, with the points ending
    // at (5, 0) and (15, 0).
    EXPECT_EQ(construct_two_constraints(record(s.a1, s.p1, 5.0), record(s.a2, s.p2, 5.0), 1, r, 0), 2);
    EXPECT_NEAR(distance(moved(r, s.a1.point), s.p1.point), 5.0, res);
    EXPECT_NEAR(distance(moved(r, s.a2.point), s.p2.point), 5.0, res);
    EXPECT_NEAR(distance(moved(r, s.a1.point), moved(r, s.a2.point)), 10.0, 1e-12) << "rigid";
}

// Covers a line held at signed distances from two points, first with rotation allowed, then two
// lines moved by translation alone.
TEST(ConstructiveTwoConstraints, LinesByTwoPoints)
{
    // Rigid: the line ends at the recorded signed distances from both points.
    struct row {
        vector2 p1, p2;
        double d1, d2;
        int side1, side2;
    };
    const row rows[] = {
        {{0.0, 3.0}, {10.0, 5.0}, 2.0, 1.0, 1, 2},
        {{-4.0, 1.0}, {6.0, -7.0}, 0.5, 3.0, 2, 2},
        {{2.0, 2.0}, {2.5, -9.0}, 1.0, 1.0, 1, 1},
    };
    for (const row& w : rows) {
        line_geometry line({0.0, 0.0}, {std::cos(0.3), std::sin(0.3)});
        point_geometry p1(w.p1), p2(w.p2);
        dimension_end e1(nullptr, nullptr, ZEM_DISTANCE), e2(nullptr, nullptr, ZEM_DISTANCE);
        e1.sense = w.side1;
        e2.sense = w.side2;
        const int code = measure_configuration(record(line, p1, w.d1, &e1), record(line, p2, w.d2, &e2), 0);
        // Code 1 means p1 - p2 runs along the line's drawn direction, code 2 against it. The first
        // two rows give 2 and the third gives 1.
        EXPECT_EQ(code, (w.p1 - w.p2).dot(line.dir) >= 0.0 ? 1 : 2);
        transform2 t;
        ASSERT_EQ(construct_two_constraints(record(line, p1, w.d1, &e1), record(line, p2, w.d2, &e2), code, t, 0), 2);
        const vector2 m = moved(t, line.point);
        const vector2 q = moved_dir(t, line.dir);
        EXPECT_NEAR(signed_from(w.p1, m, q), w.side1 == 1 ? w.d1 : -w.d1, res);
        EXPECT_NEAR(signed_from(w.p2, m, q), w.side2 == 1 ? w.d2 : -w.d2, res);
        // Multiplying by the code's sign lets one check cover both directions: the constructed
        // line must not come out reversed.
        EXPECT_GE((w.p1 - w.p2).dot(q) * (code == 1 ? 1.0 : -1.0), 0.0) << "the drawn sense";
    }

    // A required direction equal to the current one only translates; the
    // opposite one adds a half turn.
    line_geometry line({0.0, 0.0}, {1.0, 0.0});
    point_geometry p1({0.0, -2.0}), p2({10.0, -2.0});
    dimension_end e(nullptr, nullptr, ZEM_DISTANCE);
    e.sense = 1;
    const int code = measure_configuration(record(line, p1, 3.0, &e), record(line, p2, 3.0, &e), 0);
    EXPECT_EQ(code, 2);
    transform2 t;
    // Both points must lie 3 to the right of the line, so keeping the direction (1, 0) lifts it
    // from y = 0 to y = 1.
    ASSERT_EQ(construct_two_constraints(record(line, p1, 3.0, &e), record(line, p2, 3.0, &e), code, t, 0), 2);
    EXPECT_NEAR(t.angle(), 0.0, 1e-15);
    EXPECT_NEAR(moved(t, line.point).y, 1.0, res);
    transform2 flipped;
    // Code 1 asks for the direction (-1, 0). The right-hand side is then above the line, so it has
    // to drop to y = -5 to leave the points 3 away.
    ASSERT_EQ(construct_two_constraints(record(line, p1, 3.0, &e), record(line, p2, 3.0, &e), 1, flipped, 0), 2);
    const vector2 q = moved_dir(flipped, line.dir);
    EXPECT_NEAR(q.x, -1.0, 1e-12);
    EXPECT_NEAR(signed_from(p1.point, moved(flipped, line.point), q), 3.0, res);

    // Translation only: two lines of one corner.
    line_geometry l1({0.0, 0.0}, {1.0, 0.0}), l2({0.0, 0.0}, {0.0, 1.0});
    point_geometry s1({3.0, 5.0}), s2({7.0, 1.0});
    dimension_end f1(nullptr, nullptr, ZEM_DISTANCE), f2(nullptr, nullptr, ZEM_DISTANCE);
    f1.sense = 1;
    f2.sense = 2;
    // Two perpendicular lines under translation have one solution, so there is no choice to record
    // and the code is 0.
    EXPECT_EQ(measure_configuration(record(l1, s1, 2.0, &f1), record(l2, s2, 1.5, &f2), 1), 0);
    transform2 c;
    // The first line fixes the shift in y at 7 and the second fixes the shift in x at 8.5.
    ASSERT_EQ(construct_two_constraints(record(l1, s1, 2.0, &f1), record(l2, s2, 1.5, &f2), 0, c, 1), 2);
    EXPECT_NEAR(signed_from(s1.point, moved(c, l1.point), l1.dir), 2.0, res);
    EXPECT_NEAR(signed_from(s2.point, moved(c, l2.point), l2.dir), -1.5, res);
    // Parallel moving lines already at their distances: zero translation.
    line_geometry m1({0.0, 0.0}, {1.0, 0.0}), m2({0.0, 4.0}, {1.0, 0.0});
    point_geometry o1({1.0, -2.0}), o2({5.0, 3.0});
    dimension_end g1(nullptr, nullptr, ZEM_DISTANCE), g2(nullptr, nullptr, ZEM_DISTANCE);
    g1.sense = 1;
    g2.sense = 1;
    transform2 z;
    ASSERT_EQ(construct_two_constraints(record(m1, o1, 2.0, &g1), record(m2, o2, 1.0, &g2), 0, z, 1), 2);
    // Parallel lines leave sliding along x undetermined; the construction must not add such a
    // slide.
    EXPECT_NEAR(z.translation().length(), 0.0, 1e-12);
}

// Places a point on a line at a given distance from another point, with the two records passed in
// either order. The code picks one of the two crossings of circle and line.
TEST(ConstructiveTwoConstraints, PointWithDistanceAndLine)
{
    struct row {
        vector2 a, p;
        double d;
        int swapped;
    };
    const row rows[] = {
        {{4.0, 3.0}, {0.0, 1.0}, 5.0, 0},
        {{-4.0, 3.0}, {0.0, 1.0}, 5.0, 1},
        {{2.0, -1.0}, {1.0, 2.0}, 3.0, 0},
    };
    const vector2 u = unit_vector({2.0, 1.0});
    for (int family = 0; family < 2; ++family) {
        for (const row& w : rows) {
            point_geometry a(w.a), p(w.p);
            line_geometry line({0.0, -0.5}, u);
            dimension_end on(nullptr, nullptr, ZEM_COINCIDENT);
            on.sense = 1;
            const placement_constraint rd = record(a, p, w.d);
            const placement_constraint rl = record(a, line, 0.0, &on);
            const int code = w.swapped ? measure_configuration(rl, rd, family) : measure_configuration(rd, rl, family);
            // The code has the same meaning in both record orders: 1 when the point is drawn ahead
            // of p along u, 2 when behind.
            EXPECT_EQ(code, (w.a - w.p).dot(u) >= 0.0 ? 1 : 2);
            // The records made above point at p, so the construction sees this move although the
            // code was measured before it.
            p.point += vector2(0.01, -0.02);
            transform2 t;
            const int n = w.swapped ? construct_two_constraints(rl, rd, code, t, family)
                                    : construct_two_constraints(rd, rl, code, t, family);
            ASSERT_EQ(n, 2);
            const vector2 x = moved(t, w.a);
            EXPECT_NEAR(signed_from(x, line.point, u), 0.0, res);
            EXPECT_NEAR(distance(x, p.point), w.d, res);
            EXPECT_EQ(negative((x - p.point).dot(u)), negative((w.a - w.p).dot(u))) << "the drawn side along the line";
        }
        // The line out of reach.
        point_geometry a({0.0, 10.0}), p({0.0, 10.0});
        line_geometry line({0.0, 0.0}, {1.0, 0.0});
        dimension_end on(nullptr, nullptr, ZEM_COINCIDENT);
        transform2 t;
        // The circle of radius 2 around (0, 10) reaches down to y = 8 and misses the line y = 0.
        EXPECT_EQ(construct_two_constraints(record(a, p, 2.0), record(a, line, 0.0, &on), 1, t, family), -1);
    }
}

TEST(ConstructiveTwoConstraints, PointBetweenLines)
{
    for (int family = 0; family < 2; ++family) {
        point_geometry a({1.0, 1.0});
        line_geometry l1({0.0, 0.0}, {1.0, 0.0});
        line_geometry l2({5.0, 0.0}, unit_vector({1.0, 2.0}));
        dimension_end e1(nullptr, nullptr, ZEM_DISTANCE), e2(nullptr, nullptr, ZEM_DISTANCE);
        e1.sense = 2;
        e2.sense = 1;
        const placement_constraint r1 = record(a, l1, 2.0, &e1);
        const placement_constraint r2 = record(a, l2, 3.0, &e2);
        const int code = measure_configuration(r1, r2, family);
        // One point satisfies both signed distances, so the code selects nothing here, yet its
        // value differs: 0 for translation, 1 for the rigid family.
        EXPECT_EQ(code, family ? 0 : 1);
        transform2 t;
        ASSERT_EQ(construct_two_constraints(r1, r2, code, t, family), 2);
        const vector2 x = moved(t, a.point);
        // Sense 2 puts the point above l1 at y = 2; the distance 3 from l2 then gives x of about
        // 9.35.
        EXPECT_NEAR(signed_from(x, l1.point, l1.dir), -2.0, res);
        EXPECT_NEAR(signed_from(x, l2.point, l2.dir), 3.0, res);
    }
}

// Checks the codes and return values for curve partners and for an unsupported combination. The
// resulting transform is not inspected, so a single t is reused throughout.
TEST(ConstructiveTwoConstraints, CurveRowsAndOtherKeys)
{
    line_geometry line({0.0, 0.0}, {1.0, 0.0});
    point_geometry p({1.0, 1.0});
    point_geometry a({2.0, 2.0});
    ellipse_geometry e(nullptr);
    e.set_fixed(1);
    transform2 t;
    for (int family = 0; family < 2; ++family) {
        // A line with a curve and a point (key 13) and the reverse order (key 49):
        // rigid only; the measure reads the line's sense along the curve.
        const int c13 = measure_configuration(record(line, e, 1.0), record(line, p, 1.0), family);
        // Either direction code is accepted for the rigid family, while translation must report
        // -1.
        EXPECT_TRUE(family ? c13 == -1 : (c13 == 1 || c13 == 2)) << c13;
        EXPECT_EQ(construct_two_constraints(record(line, e, 1.0), record(line, p, 1.0), 1, t, family), family ? -1 : 1);
        const int c49 = measure_configuration(record(line, p, 1.0), record(line, e, 1.0), family);
        EXPECT_TRUE(family ? c49 == -1 : (c49 == 1 || c49 == 2)) << c49;
        EXPECT_EQ(construct_two_constraints(record(line, p, 1.0), record(line, e, 1.0), 1, t, family), family ? -1 : 1);
        // A point with an ellipse (key 48): 1 from p at (1, 1) onto the ellipse
        // offset by 1.
        EXPECT_EQ(construct_two_constraints(record(a, p, 1.0), record(a, e, 1.0), 1, t, family), 1);
        // A line with two lines has no row.
        EXPECT_EQ(measure_configuration(record(line, line, 1.0), record(line, line, 1.0), family), -1);
        EXPECT_EQ(construct_two_constraints(record(line, line, 1.0), record(line, line, 1.0), 1, t, family), -1);
    }
}
