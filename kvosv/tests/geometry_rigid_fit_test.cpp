/*
 * Checks the function that finds the rigid motion carrying one placed geometry, or a pair of them,
 * onto targets, and the function that reports as a bit mask which freedoms differ between two
 * placements. Most fits follow one path: build geometry, apply a known motion to make the targets,
 * call fit_transform, then read the result back through the points and directions it moves. A
 * return of 1 is expected when the pairs fit and 0 when they do not. Null third and fourth
 * geometries mean a single pair, and the last argument says whether a turn is permitted.
 */
#include "geometry/rigid_fit.h"

#include "geometry/closest_points.h"
#include "model/engine_settings.h"
#include "tests/geometry_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

// A rigid motion written out: counter-clockwise turn by theta about the
// origin, then the shift.
struct motion {
    double theta;
    vector2 shift;

    vector2 point(const vector2& p) const
    {
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        return vector2(c * p.x - s * p.y, s * p.x + c * p.y) + shift;
    }
    // Subtracting the shift that point() added leaves the turn alone, since a direction must not
    // be translated.
    vector2 direction(const vector2& d) const { return point(d) - shift; }
};

// The motion that a placement makes, read back from where it sends two points.
motion motion_of(const transform2& t)
{
    // The image of the origin is the shift itself. The image of (1, 0) minus that shift is (cos,
    // sin) of the turn, so atan2 gives the counter-clockwise angle without relying on the sign
    // convention of the transform's own fields.
    vector2 o(0.0, 0.0);
    vector2 e(1.0, 0.0);
    t.apply_to_point(o);
    t.apply_to_point(e);
    return {std::atan2(e.y - o.y, e.x - o.x), o};
}

// The best rotation angle of centred point sets (two-dimensional Procrustes):
// atan2 of the summed cross and dot products.
double procrustes_angle(const std::vector<vector2>& from, const std::vector<vector2>& to)
{
    // Centring both sets on their means removes the translation. For a pure turn by theta the sums
    // are then the summed squared lengths times sin(theta) and cos(theta), so the lengths cancel
    // in atan2. Points are paired by index, so both lists need the same non-zero length.
    vector2 cf;
    vector2 ct;
    for (size_t i = 0; i < from.size(); ++i) {
        cf += from[i];
        ct += to[i];
    }
    cf /= static_cast<double>(from.size());
    ct /= static_cast<double>(to.size());
    double cross = 0.0;
    double dot = 0.0;
    for (size_t i = 0; i < from.size(); ++i) {
        cross += (from[i] - cf).cross(to[i] - ct);
        dot += (from[i] - cf).dot(to[i] - ct);
    }
    return std::atan2(cross, dot);
}

double angle_gap(double a, double b)
{
    // remainder brings the difference into [-pi, pi], so angles on either side of the half turn
    // compare as close: pi - 0.01 against -pi + 0.01 gives 0.02, not nearly 2 pi.
    return std::fabs(std::remainder(a - b, 2.0 * pi));
}

void expect_motion(const transform2& t, const motion& m, double tolerance)
{
    // One tolerance serves both radians and lengths. The angle goes through angle_gap because
    // atan2 may return the other end of the range for a turn near pi.
    const motion got = motion_of(t);
    EXPECT_LT(angle_gap(got.theta, m.theta), tolerance);
    EXPECT_NEAR(got.shift.x, m.shift.x, tolerance);
    EXPECT_NEAR(got.shift.y, m.shift.y, tolerance);
}

placed_geometry point_at(const vector2& p)
{
    return placed_geometry(plain_geometry::point(p));
}

placed_geometry line_at(const vector2& p, const vector2& d)
{
    return placed_geometry(plain_geometry::line(p, d));
}

}  // namespace

TEST(geometry_rigid_fit, two_points_alone_translate_only)
{
    transform2 t;
    // A single pair of points cannot determine a turn, so none may appear even though the last
    // argument permits one. The shift is (4 - 1, -2 - 2) = (3, -4), compared exactly.
    EXPECT_EQ(fit_transform(t, point_at({1.0, 2.0}), point_at({4.0, -2.0}), nullptr, nullptr, 1), 1);
    EXPECT_EQ(t.cos, 1.0);
    EXPECT_EQ(t.sin, 0.0);
    EXPECT_EQ(t.tx, 3.0);
    EXPECT_EQ(t.ty, -4.0);
    // Circles fit by their centres.
    transform2 u;
    // The radii 1 and 5 differ on purpose: the fit must still succeed, and scale1 must stay 1
    // instead of absorbing the ratio.
    EXPECT_EQ(fit_transform(u, placed_geometry(plain_geometry::circle({0.0, 0.0}, 1.0)),
                            placed_geometry(plain_geometry::circle({1.0, 1.0}, 5.0)), nullptr, nullptr, 0),
              1);
    EXPECT_EQ(u.tx, 1.0);
    EXPECT_EQ(u.scale1, 1.0);
}

TEST(geometry_rigid_fit, random_rigid_motions_are_recovered)
{
    // The fixed seed repeats the same draws from run to run with a given standard library, and the
    // trace index below identifies the draw that failed.
    std::mt19937 random(2026);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    std::uniform_real_distribution<double> angle(-pi, pi);
    for (int i = 0; i < 200; ++i) {
        const motion m{angle(random), {coordinate(random), coordinate(random)}};
        const vector2 p1(coordinate(random), coordinate(random));
        const vector2 p3(coordinate(random), coordinate(random));
        const double a1 = angle(random);
        // The random part spans 0 to 2.5, so the two directions differ by 0.3 to 2.8 radians. That
        // stays below pi and keeps the crossing of the lines well conditioned enough for the 1e-10
        // tolerance.
        const double a3 = a1 + 0.3 + 2.5 * (angle(random) + pi) / (2.0 * pi);  // never parallel to a1
        const vector2 u1(std::cos(a1), std::sin(a1));
        const vector2 u3(std::cos(a3), std::sin(a3));
        SCOPED_TRACE(i);

        // Two point pairs, checked also against the Procrustes rotation.
        {
            transform2 t;
            const placed_geometry g3 = point_at(p3);
            const placed_geometry g4 = point_at(m.point(p3));
            EXPECT_EQ(fit_transform(t, point_at(p1), point_at(m.point(p1)), &g3, &g4, 1), 1);
            expect_motion(t, m, 1e-10);
            const double reference = procrustes_angle({p1, p3}, {m.point(p1), m.point(p3)});
            EXPECT_LT(angle_gap(motion_of(t).theta, reference), 1e-10);
        }
        // A point with a line.
        {
            transform2 t;
            // The point pair fixes where p1 goes, and the line pair supplies the turn through its
            // direction.
            const placed_geometry g3 = line_at(p3, u3);
            const placed_geometry g4 = line_at(m.point(p3), m.direction(u3));
            EXPECT_EQ(fit_transform(t, point_at(p1), point_at(m.point(p1)), &g3, &g4, 1), 1);
            expect_motion(t, m, 1e-10);
        }
        // Two crossing lines.
        {
            transform2 t;
            const placed_geometry g3 = line_at(p3, u3);
            // The target's base point is slid 2 along the line, and the first target's is slid by
            // -7. A fit that matched base points instead of the lines themselves would therefore
            // give a wrong shift.
            const placed_geometry g4 = line_at(m.point(p3 + u3 * 2.0), m.direction(u3));
            EXPECT_EQ(fit_transform(t, line_at(p1, u1), line_at(m.point(p1 - u1 * 7.0), m.direction(u1)), &g3, &g4, 1),
                      1);
            expect_motion(t, m, 1e-10);
        }
        // A line with a point.
        {
            transform2 t;
            const placed_geometry g3 = point_at(p3);
            const placed_geometry g4 = point_at(m.point(p3));
            // The line pair gives the turn and the offset across the line. Its base point is slid
            // by 3, so only the point pair can settle the position along it.
            EXPECT_EQ(fit_transform(t, line_at(p1, u1), line_at(m.point(p1 + u1 * 3.0), m.direction(u1)), &g3, &g4, 1),
                      1);
            expect_motion(t, m, 1e-10);
        }
        // A second pair that the motion does not carry answers 0.
        {
            transform2 t;
            const placed_geometry g3 = point_at(p3);
            // A rigid motion keeps the distance between p1 and p3, so the 1e-3 displacement makes
            // the pairs incompatible where it changes that distance.
            const placed_geometry g4 = point_at(m.point(p3) + vector2(0.0, 1e-3));
            const placed_geometry g1 = point_at(p1);
            const placed_geometry g2 = point_at(m.point(p1));
            EXPECT_EQ(fit_transform(t, g1, g2, &g3, &g4, 1), 0);
            // Without rotation the same pairs cannot fit either (unless no turn is needed).
            transform2 u;
            const placed_geometry g5 = point_at(m.point(p3));
            // With the turn forbidden, the first pair fixes a pure translation, which misses the
            // second target by 2 sin(theta / 2) times the distance from p1 to p3. That miss
            // vanishes as theta nears 0, hence the guard.
            if (angle_gap(m.theta, 0.0) > 1e-6) {
                EXPECT_EQ(fit_transform(u, g1, g2, &g3, &g5, 0), 0);
            }
        }
    }
}

TEST(geometry_rigid_fit, lines_with_parallel_pairs)
{
    // g1 and g3 parallel, g2 and g4 parallel, g1 and g2 crossing: the turn is
    // about the crossing of g1 and g2, with no translation.
    const placed_geometry g1 = line_at({0.0, 1.0}, {1.0, 0.0});
    const placed_geometry g3 = line_at({0.0, 3.0}, {1.0, 0.0});
    const vector2 u = unit_vector({1.0, 1.0});
    const placed_geometry g2 = line_at({2.0, 0.0}, u);
    transform2 t;
    // g3 lies 2 to the left of g1; the turn keeps it 2 to the left of g2.
    const placed_geometry g4 = line_at(vector2(2.0, 0.0) - u.perpendicular() * 2.0, u);
    EXPECT_EQ(fit_transform(t, g1, g2, &g3, &g4, 1), 1);
    // This line is also 2 away from g2 but on its right, so the fit has to compare signed offsets,
    // not bare distances.
    const placed_geometry wrong_side = line_at(vector2(2.0, 0.0) + u.perpendicular() * 2.0, u);
    transform2 t2;
    EXPECT_EQ(fit_transform(t2, g1, g2, &g3, &wrong_side, 1), 0);
    // The crossing of g1 (y = 1) and g2 (y = x - 2) is (3, 1): a fixed point.
    vector2 x(3.0, 1.0);
    t.apply_to_point(x);
    EXPECT_NEAR(x.x, 3.0, 1e-14);
    EXPECT_NEAR(x.y, 1.0, 1e-14);
    // The direction must arrive as u and not as -u: the sense of a line counts, although both
    // describe the same set of points.
    vector2 d(1.0, 0.0);
    t.apply_to_direction(d);
    EXPECT_NEAR(d.x, u.x, 1e-15);
    EXPECT_NEAR(d.y, u.y, 1e-15);

    // All four parallel: a translation along the normal only.
    const placed_geometry h2 = line_at({5.0, -2.0}, {1.0, 0.0});
    const placed_geometry h4 = line_at({9.0, 0.0}, {1.0, 0.0});
    transform2 s;
    EXPECT_EQ(fit_transform(s, g1, h2, &g3, &h4, 1), 1);
    EXPECT_EQ(s.sin, 0.0);
    EXPECT_NEAR(s.tx, 0.0, 1e-15);
    EXPECT_NEAR(s.ty, -3.0, 1e-15);
    // At y = 0.5 the second pair would need a shift of -2.5 against -3 for the first, so no single
    // translation serves both.
    const placed_geometry h5 = line_at({9.0, 0.5}, {1.0, 0.0});
    transform2 r;
    EXPECT_EQ(fit_transform(r, g1, h2, &g3, &h5, 1), 0);

    // One line alone: turned exactly (not the nearer sense) and moved along its normal.
    transform2 q;
    const placed_geometry back = line_at({0.0, -4.0}, {-1.0, 0.0});
    EXPECT_EQ(fit_transform(q, line_at({2.0, 1.0}, {1.0, 0.0}), back, nullptr, nullptr, 1), 1);
    vector2 e(1.0, 0.0);
    q.apply_to_direction(e);
    EXPECT_NEAR(e.x, -1.0, 1e-15);
    // The base point (2, 1) must land on its own foot on the target line, (2, -4), despite the
    // half turn. Turning about the origin without compensating would change its x.
    vector2 lp(2.0, 1.0);
    q.apply_to_point(lp);
    EXPECT_NEAR(lp.y, -4.0, 1e-14);
    EXPECT_NEAR(lp.x, 2.0, 1e-14);
}

TEST(geometry_rigid_fit, sets_by_their_placements)
{
    placed_geometry g1(plain_geometry::other(ZEM_SET, {0.0, 0.0}));
    placed_geometry g2(plain_geometry::other(ZEM_SET, {0.0, 0.0}));
    g1.active.rotate(0.4);
    g1.active.translate({2.0, 3.0});
    // The angles differ by only 2e-11, yet that must already count as a turn: the fit is refused
    // when turning is forbidden, and the transform is left as the identity.
    g2.active.rotate(0.4 + 2e-11);
    g2.active.translate({-1.0, 5.0});
    transform2 t;
    EXPECT_EQ(fit_transform(t, g1, g2, nullptr, nullptr, 0), 0);
    EXPECT_EQ(t.is_identity(), 1);

    transform2 u;
    EXPECT_EQ(fit_transform(u, g1, g2, nullptr, nullptr, 1), 1);
    // Following g1's placement by the fitted motion must reproduce g2's placement, in both angle
    // and shift.
    transform2 placed = g1.active;
    u.compose_onto(placed);
    EXPECT_NEAR(placed.angle(), g2.active.angle(), 1e-15);
    EXPECT_NEAR(placed.tx, -1.0, 1e-14);
    EXPECT_NEAR(placed.ty, 5.0, 1e-14);

    // Placements either side of the half turn agree within the tolerance.
    placed_geometry h1(plain_geometry::other(ZEM_SET, {0.0, 0.0}));
    placed_geometry h2 = h1;
    // The raw angles differ by almost 2 pi but the wrapped gap is 2e-13, which must be accepted
    // where the 2e-11 above was refused.
    h1.active.rotate(pi - 1e-13);
    h2.active.rotate(-pi + 1e-13);
    transform2 w;
    EXPECT_EQ(fit_transform(w, h1, h2, nullptr, nullptr, 0), 1);
}

TEST(geometry_rigid_fit, ellipses_need_equal_radii)
{
    const auto ellipse = [](const vector2& c, double angle, double a, double b) {
        return placed_geometry(plain_geometry::ellipse(geometry_reference::ellipse_at(c, angle, a, b)));
    };
    transform2 t;
    EXPECT_EQ(fit_transform(t, ellipse({0.0, 0.0}, 0.2, 3.0, 1.0), ellipse({4.0, 1.0}, 2.0, 3.0, 1.0), nullptr,
                            nullptr, 1),
              1);
    vector2 c(0.0, 0.0);
    t.apply_to_point(c);
    EXPECT_NEAR(c.x, 4.0, 1e-14);
    EXPECT_NEAR(c.y, 1.0, 1e-14);
    // The major axis turns from 0.2 to 2.0, a counter-clockwise 1.8, while angle() is expected to
    // give -1.8, hence its minus sign here. An ellipse also maps onto itself after a half turn, so
    // this check rules out 1.8 - pi.
    EXPECT_NEAR(std::remainder(-t.angle() + 0.2 - 2.0, 2.0 * pi), 0.0, 1e-14);  // same sense
    transform2 u;
    EXPECT_EQ(fit_transform(u, ellipse({0.0, 0.0}, 0.2, 3.0, 1.0), ellipse({4.0, 1.0}, 2.0, 3.0, 1.5), nullptr,
                            nullptr, 1),
              0);
    transform2 v;
    // The radii agree, but the axes are 1.8 radians apart and turning is forbidden, so the answer
    // is 0 and no rotation may be left in the result.
    EXPECT_EQ(fit_transform(v, ellipse({0.0, 0.0}, 0.2, 3.0, 1.0), ellipse({4.0, 1.0}, 2.0, 3.0, 1.0), nullptr,
                            nullptr, 0),
              0);
    EXPECT_EQ(v.sin, 0.0);
}

TEST(geometry_rigid_fit, moved_freedom_masks)
{
    // Taking the tolerance from the active settings keeps the point rows at half and twice the
    // limit whatever its value.
    const double lin = active_settings().res_linear;
    // The turn comes before the translation so that `by` ends up as the placement's shift
    // unchanged. The copy leaves the original geometry as the reference.
    const auto shifted = [](const placed_geometry& g, const vector2& by, double turn) {
        placed_geometry h = g;
        h.active.rotate(turn);
        h.active.translate(by);
        return h;
    };
    const placed_geometry point = point_at({1.0, 1.0});
    const placed_geometry line = line_at({0.0, 2.0}, {1.0, 0.0});
    const placed_geometry circle(plain_geometry::circle({1.0, 1.0}, 2.0));
    const placed_geometry variant(plain_geometry::circle({1.0, 1.0}, 2.0, circle_variant_type));
    const placed_geometry ellipse(plain_geometry::ellipse(geometry_reference::ellipse_at({1.0, 1.0}, 0.0, 3.0, 1.0)));
    const placed_geometry set(plain_geometry::other(ZEM_SET, {0.0, 0.0}));
    const placed_geometry variable(plain_geometry::other(variable_type, {0.0, 0.0}));

    placed_geometry bigger = circle;
    bigger.set_circle_radius(2.5);
    placed_geometry ellipse_radii = ellipse;
    ellipse_radii.set_minor_radius(1.5);
    placed_geometry ellipse_major = ellipse;
    ellipse_major.set_major_radius(4.0);

    // `second` is the changed geometry and `first` the reference, in the argument order of the
    // call below. The expected mask adds 1 for a circle's radius, 2 for the major radius, 4 for
    // the minor radius, 8 for a turn and 16 for a move.
    struct row {
        const char* name;
        placed_geometry second;
        placed_geometry first;
        int mask;
    };
    // A move is measured by its effect on the shape: sliding a line along itself gives 0, while an
    // offset across it gives 16. Turned lines and sets are expected to report 24, turn and move
    // together, even with a zero shift. A variable gives 0 however it is placed.
    const row rows[] = {
        {"point unmoved", point, point, 0},
        {"point within res_linear", shifted(point, {lin * 0.5, 0.0}, 0.0), point, 0},
        {"point moved", shifted(point, {lin * 2.0, 0.0}, 0.0), point, 16},
        {"line along itself", shifted(line, {5.0, 0.0}, 0.0), line, 0},
        {"line offset", shifted(line, {0.0, 1e-6}, 0.0), line, 16},
        {"line turned", shifted(line, {0.0, 0.0}, 1e-6), line, 24},
        {"circle radius", bigger, circle, 1},
        {"circle both", shifted(bigger, {0.0, 1.0}, 0.0), circle, 17},
        {"circle variant moved", shifted(variant, {1.0, 0.0}, 0.0), variant, 16},
        {"ellipse turned about its centre", shifted(ellipse, {0.0, 0.0}, 0.0), ellipse, 0},
        {"ellipse minor", ellipse_radii, ellipse, 4},
        {"ellipse major", ellipse_major, ellipse, 2},
        {"set turned", shifted(set, {0.0, 0.0}, 1e-9), set, 24},
        {"set moved", shifted(set, {0.0, 1e-7}, 0.0), set, 16},
        {"variable", shifted(variable, {1.0, 0.0}, 1.0), variable, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(moved_freedom_mask(r.second, r.first), r.mask) << r.name;

    // An ellipse turned about its centre reports a turn only.
    placed_geometry turned = ellipse;
    // Turning about (1, 1), the ellipse's own centre, leaves the centre where it was, so the move
    // bit must stay clear. The sine is passed before the cosine.
    turned.active.rotate_about({1.0, 1.0}, std::sin(0.1), std::cos(0.1));
    EXPECT_EQ(moved_freedom_mask(turned, ellipse), 8);
    placed_geometry all = turned;
    all.active.translate({1.0, 0.0});
    all.set_major_radius(5.0);
    all.set_minor_radius(0.5);
    // Every ellipse freedom has changed: 2 + 4 + 8 + 16 = 30. Bit 1 stays clear because it belongs
    // to a circle's radius.
    EXPECT_EQ(moved_freedom_mask(all, ellipse), 30);
}
