/*
 * Checks the ellipse routines (points, tangents, radius derivatives, nearest points, closest
 * pairs, refinement from a start) against answers worked out separately. The helpers in the first
 * half evaluate an ellipse straight from its centre, direction and two radii, and minimise_on_turn
 * searches one turn of that evaluation for reference distances. The tests then compare the
 * library's answer with the reference, so an error in the library's formulas is not repeated on
 * the expected side. Two fixed ellipses, one longer along its major axis and one along its minor
 * axis, serve as shared read-only input. Failure is reported in two ways: through a failed flag
 * set to 1, or through a return value of 0.
 */
#include "geometry/ellipse.h"

#include "model/engine_settings.h"
#include "tests/geometry_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using geometry_reference::minimise_on_turn;
using geometry_reference::pi;

ellipse_values make_ellipse(vector2 c, double angle, double a, double b)
{
    return geometry_reference::ellipse_at(c, angle, a, b);
}

// A rotated ellipse off the origin with a > b, and one with a < b.
const ellipse_values wide = make_ellipse({1.5, -2.0}, 0.4, 3.0, 1.25);
// Major and minor name the first and second axis, not the longer and shorter one: here major is
// 0.8 and minor 2.2. Code that assumes major >= minor passes with wide and fails with this
// ellipse.
const ellipse_values tall = make_ellipse({-1.0, 0.5}, -1.1, 0.8, 2.2);

// Direct evaluation in the ellipse's own frame, rotated into place.
vector2 local_to_world(const ellipse_values& e, double x, double y)
{
    // The direction must be a unit vector. Local x runs along (ux, uy) and local y along (-uy,
    // ux), a quarter turn counter-clockwise, so lengths survive the mapping only at unit length.
    const double ux = e.direction.x;
    const double uy = e.direction.y;
    return {e.centre.x + x * ux - y * uy, e.centre.y + x * uy + y * ux};
}

// The angle t is the ellipse parameter, not the polar angle about the centre. For wide at t = pi/4
// the local point is (2.12, 0.88), which lies at a polar angle of about 22.6 degrees.
vector2 direct_point(const ellipse_values& e, double t)
{
    return local_to_world(e, e.major * std::cos(t), e.minor * std::sin(t));
}

vector2 direct_unit_tangent(const ellipse_values& e, double t)
{
    const double x = -e.major * std::sin(t);
    const double y = e.minor * std::cos(t);
    // With both radii non-zero this length cannot be zero, since sine and cosine do not vanish
    // together. A zero-size ellipse would divide by zero here, so the degenerate case compares
    // with constants instead.
    const double l = std::hypot(x, y);
    return {(x * e.direction.x - y * e.direction.y) / l, (x * e.direction.y + y * e.direction.x) / l};
}

// Takes the ellipse by value, so the caller's copy keeps its radii while the finite differences
// nudge one radius at a time.
ellipse_values with_radii(ellipse_values e, double a, double b)
{
    e.major = a;
    e.minor = b;
    return e;
}

// Nearest distance from q to the ellipse by minimising over one turn of the parameter, with no use
// of normals or feet. Pass angle to learn where the minimum was found as well.
double reference_distance(const ellipse_values& e, const vector2& q, double* angle = nullptr)
{
    auto m = minimise_on_turn([&](double t) { return (direct_point(e, t) - q).length(); });
    if (angle)
        *angle = m.angle;
    return m.value;
}

double angle_gap(double t1, double t2)
{
    // The remainder lies in [-pi, pi], so whole turns drop out and the gap is at most pi. For 0.1
    // and 2 pi - 0.1 the raw difference is about -6.08, and the gap comes out as 0.2.
    return std::fabs(std::remainder(t1 - t2, 2.0 * pi));
}

// A tolerance of 0.0 asks for equal coordinates, which is used where two library calls must give
// the same value. A NaN coordinate fails at any tolerance.
void expect_near_vector(const vector2& got, const vector2& want, double tol, const char* what)
{
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
}

TEST(geometry_ellipse, formulas_agree_with_direct_evaluation)
{
    for (const ellipse_values& e : {wide, tall}) {
        vector2 a;
        vector2 b;
        ellipse_axes(e, a, b);
        EXPECT_NEAR(a.cross(b), e.major * e.minor, 1e-14);  // B is A turned counter-clockwise
        expect_near_vector(ellipse_major_axis(e), a, 0.0, "major");
        expect_near_vector(ellipse_minor_axis(e), b, 0.0, "minor");
        // The range reaches past a full turn in both directions, so negative angles and angles
        // above 2 pi are covered too.
        for (double t = -7.0; t < 7.0; t += 0.37) {
            expect_near_vector(ellipse_point_at(e, t), direct_point(e, t), 1e-14, "point");
            const double h = 1e-6;
            vector2 fd = (direct_point(e, t + h) - direct_point(e, t - h)) / (2.0 * h);
            // A central difference with h = 1e-6 carries rounding noise of roughly 1e-16 / 1e-6 =
            // 1e-10, far more than its truncation error. That is why the tolerance is 1e-8 here
            // and 1e-14 for the point itself.
            expect_near_vector(ellipse_tangent_at(e, t), fd, 1e-8, "tangent");
            // The angle of a point recovers its angle on [0, 2 pi).
            double back = ellipse_angle_of(e, direct_point(e, t) - e.centre);
            EXPECT_GE(back, 0.0);
            // The upper bound is strict: an angle just below zero that is wrapped by adding 2 pi
            // must not come out as 2 pi itself.
            EXPECT_LT(back, 2.0 * pi);
            EXPECT_LT(angle_gap(back, t), 1e-13);
        }
    }
}

TEST(geometry_ellipse, angle_of_axis_vectors)
{
    const ellipse_values& e = wide;
    EXPECT_EQ(ellipse_angle_of(e, ellipse_major_axis(e)), 0.0);
    EXPECT_DOUBLE_EQ(ellipse_angle_of(e, ellipse_minor_axis(e)), pi / 2.0);
    // The reversed minor axis must give 3 pi / 2 and not -pi / 2, because angles are reported on
    // [0, 2 pi).
    EXPECT_DOUBLE_EQ(ellipse_angle_of(e, -ellipse_minor_axis(e)), 3.0 * pi / 2.0);
    EXPECT_DOUBLE_EQ(ellipse_angle_of(e, -ellipse_major_axis(e)), pi);
    EXPECT_EQ(ellipse_angle_of(e, {1e-9, -1e-9}), 0.0);  // shorter than res_linear
    // A NaN component gives the same answer as a vector that is too short, so a caller cannot tell
    // either of them from a real angle of 0.
    EXPECT_EQ(ellipse_angle_of(e, {NAN, 1.0}), 0.0);
}

TEST(geometry_ellipse, angle_frames_agree_with_finite_differences)
{
    for (const ellipse_values& e : {wide, tall}) {
        const double a = e.major;
        const double b = e.minor;
        for (double t : {0.0, 0.3, 1.2, 2.0, 3.5, 4.9, 6.0}) {
            vector2 de_da, de_db, dt_da, dt_db;
            // Gives the derivatives of the point and of the unit tangent by the two radii, with t
            // held fixed. The tangent outputs are passed by pointer and may be null.
            ellipse_angle_frame(e, t, de_da, &dt_da, de_db, &dt_db);
            const double h = 1e-6;
            auto dpa = (direct_point(with_radii(e, a + h, b), t) - direct_point(with_radii(e, a - h, b), t)) / (2 * h);
            auto dpb = (direct_point(with_radii(e, a, b + h), t) - direct_point(with_radii(e, a, b - h), t)) / (2 * h);
            auto dta = (direct_unit_tangent(with_radii(e, a + h, b), t) -
                        direct_unit_tangent(with_radii(e, a - h, b), t)) / (2 * h);
            auto dtb = (direct_unit_tangent(with_radii(e, a, b + h), t) -
                        direct_unit_tangent(with_radii(e, a, b - h), t)) / (2 * h);
            expect_near_vector(de_da, dpa, 1e-8, "dE/da");
            expect_near_vector(de_db, dpb, 1e-8, "dE/db");
            expect_near_vector(dt_da, dta, 1e-8, "dT/da");
            expect_near_vector(dt_db, dtb, 1e-8, "dT/db");

            // Leaving out dT/da must not disturb dT/db: the value has to equal the one from the
            // full call exactly.
            vector2 only_b;
            ellipse_angle_frame(e, t, de_da, nullptr, de_db, &only_b);
            expect_near_vector(only_b, dt_db, 0.0, "dT/db alone");

            // Second derivatives of the unit tangent by pure finite differences.
            const double k = 1e-4;
            // The unit tangent as a function of offsets from the current radii and angle, so that
            // the stencils below read as plain differences around (0, 0, 0).
            auto tan = [&](double da, double db, double dt) {
                return direct_unit_tangent(with_radii(e, a + da, b + db), t + dt);
            };
            vector2 d_aa, d_bb, d_ab, d_at, d_bt;
            ellipse_angle_frame2(e, t, d_aa, d_bb, d_ab, &d_at, &d_bt);
            // Second differences divide by k squared, so the step has to be larger than the 1e-6
            // used above. With k = 1e-4 the rounding noise is near 1e-16 / 1e-8 = 1e-8, inside the
            // 1e-6 tolerance; with 1e-6 it would be near 1e-4. The mixed derivatives take the four
            // corners and divide by 4 k squared.
            auto faa = (tan(k, 0, 0) - 2.0 * tan(0, 0, 0) + tan(-k, 0, 0)) / (k * k);
            auto fbb = (tan(0, k, 0) - 2.0 * tan(0, 0, 0) + tan(0, -k, 0)) / (k * k);
            auto fab = (tan(k, k, 0) - tan(k, -k, 0) - tan(-k, k, 0) + tan(-k, -k, 0)) / (4 * k * k);
            auto fat = (tan(k, 0, k) - tan(k, 0, -k) - tan(-k, 0, k) + tan(-k, 0, -k)) / (4 * k * k);
            auto fbt = (tan(0, k, k) - tan(0, k, -k) - tan(0, -k, k) + tan(0, -k, -k)) / (4 * k * k);
            expect_near_vector(d_aa, faa, 1e-6, "d2T/da2");
            expect_near_vector(d_bb, fbb, 1e-6, "d2T/db2");
            expect_near_vector(d_ab, fab, 1e-6, "d2T/dadb");
            expect_near_vector(d_at, fat, 1e-6, "d2T/dadt");
            expect_near_vector(d_bt, fbt, 1e-6, "d2T/dbdt");
        }
    }
}

TEST(geometry_ellipse, degenerate_frames_are_zero)
{
    const ellipse_values point_like = make_ellipse({1, 2}, 0.3, 0.0, 0.0);
    // Filled with 9 beforehand, so the zeros expected below show that the call wrote every output
    // and did not just return early.
    vector2 d_aa(9, 9), d_bb(9, 9), d_ab(9, 9), d_at(9, 9), d_bt(9, 9);
    ellipse_angle_frame2(point_like, 0.7, d_aa, d_bb, d_ab, &d_at, &d_bt);
    for (const vector2& v : {d_aa, d_bb, d_ab, d_at, d_bt})
        expect_near_vector(v, {0, 0}, 0.0, "frame2");
    vector2 de_da, de_db, dt_da(9, 9), dt_db(9, 9);
    ellipse_angle_frame(point_like, 0.7, de_da, &dt_da, de_db, &dt_db);
    // The point is linear in the radii, so its derivative by a is cos(t) times the direction even
    // at zero size. Only the unit tangent loses its meaning there, and its derivatives are
    // answered as zero.
    expect_near_vector(de_da, std::cos(0.7) * point_like.direction, 1e-15, "dE/da");
    expect_near_vector(dt_da, {0, 0}, 0.0, "dT/da");
    expect_near_vector(dt_db, {0, 0}, 0.0, "dT/db");
}

TEST(geometry_ellipse, search_functions_derivatives_agree_with_finite_differences)
{
    // The foot function is zero where the line from the point to the ellipse is perpendicular to
    // the tangent. The pair function has two such conditions, one for each unknown angle.
    ellipse_foot_function foot(wide, {4.0, 1.0});
    ellipse_pair_function pair(wide, tall);
    const double h = 1e-6;
    for (double t : {0.1, 1.0, 2.5, 4.0, 5.5}) {
        double f, df, fp, fm, d;
        ASSERT_EQ(foot.evaluate(t, f, df), 1);
        foot.evaluate(t + h, fp, d);
        foot.evaluate(t - h, fm, d);
        EXPECT_NEAR(df, (fp - fm) / (2 * h), 1e-7);
        // f is the offset along the unit tangent.
        EXPECT_NEAR(f, (direct_point(wide, t) - vector2(4.0, 1.0)).dot(direct_unit_tangent(wide, t)), 1e-13);

        // Moves the second angle against the first, from 1.97 at t = 0.1 down to 0.35 at t = 5.5,
        // so the two angles are not tied to one fixed offset.
        const double s = 2.0 - t * 0.3;
        double f1, f2, j11, j12, j21, j22, g1p, g2p, g1m, g2m, x[4];
        ASSERT_EQ(pair.evaluate(t, s, f1, f2, j11, j12, j21, j22), 1);
        // f1 is zero when the two tangents are parallel, and f2 when the gap has no part along the
        // second tangent. Together they say that both points share one normal.
        EXPECT_NEAR(f1, direct_unit_tangent(wide, t).cross(direct_unit_tangent(tall, s)), 1e-14);
        EXPECT_NEAR(f2, (direct_point(wide, t) - direct_point(tall, s)).dot(direct_unit_tangent(tall, s)), 1e-13);
        pair.evaluate(t + h, s, g1p, g2p, x[0], x[1], x[2], x[3]);
        pair.evaluate(t - h, s, g1m, g2m, x[0], x[1], x[2], x[3]);
        // The first index of j names the function and the second the angle: j11 and j21 come from
        // moving t, j12 and j22 from moving s. The array x only takes up the Jacobian values that
        // are not needed.
        EXPECT_NEAR(j11, (g1p - g1m) / (2 * h), 1e-7);
        EXPECT_NEAR(j21, (g2p - g2m) / (2 * h), 1e-7);
        pair.evaluate(t, s + h, g1p, g2p, x[0], x[1], x[2], x[3]);
        pair.evaluate(t, s - h, g1m, g2m, x[0], x[1], x[2], x[3]);
        EXPECT_NEAR(j12, (g1p - g1m) / (2 * h), 1e-7);
        EXPECT_NEAR(j22, (g2p - g2m) / (2 * h), 1e-7);
    }
    const engine_settings& s = active_settings();
    // Converged and acceptable measure the same residuals against different settings. For the foot
    // these are size_tolerance and res_linear; for the pair the first residual goes with
    // small_tolerance or res_angular, the second with size_tolerance or res_linear. The factors
    // 0.5 and 2 stay clear of the limits, and a second residual of 0 shows that the first alone
    // can refuse a pair.
    EXPECT_EQ(foot.converged(0.5 * s.size_tolerance, 0), 1);
    EXPECT_EQ(foot.converged(2.0 * s.size_tolerance, 0), 0);
    EXPECT_EQ(foot.acceptable(0.5 * s.res_linear, 0), 1);
    EXPECT_EQ(pair.converged(0.5 * s.small_tolerance, 0.5 * s.size_tolerance), 1);
    EXPECT_EQ(pair.converged(2.0 * s.small_tolerance, 0.0), 0);
    EXPECT_EQ(pair.acceptable(0.5 * s.res_angular, 0.5 * s.res_linear), 1);
    EXPECT_EQ(pair.acceptable(2.0 * s.res_angular, 0.0), 0);
}

// Test points in the ellipse's frame, made world points: outside all round
// and on both axes, inside near the ellipse and on the shorter axis (where the
// polar start already lies at the nearest foot), and deep inside.
std::vector<vector2> world_points(const ellipse_values& e, const std::vector<vector2>& local)
{
    std::vector<vector2> world;
    for (const vector2& p : local)
        world.push_back(local_to_world(e, p.x, p.y));
    return world;
}

std::vector<vector2> outside_and_near_points(const ellipse_values& e)
{
    // A factor f scales the ellipse about its centre, so 0.95 lies just inside and the others
    // outside. Starting at 0.05 keeps the sweep off the axes, which the loops below add
    // separately.
    std::vector<vector2> local;
    for (double t = 0.05; t < 2 * pi; t += 0.3)
        for (double f : {0.95, 1.05, 1.5, 3.0, 10.0})
            local.push_back({f * e.major * std::cos(t), f * e.minor * std::sin(t)});
    for (double f : {1.2, 2.0, 5.0}) {
        local.push_back({f * e.major, 0.0});
        local.push_back({-f * e.major, 0.0});
        local.push_back({0.0, f * e.minor});
        local.push_back({0.0, -f * e.minor});
    }
    // Inside on the shorter axis.
    const bool major_longer = e.major > e.minor;
    // From inside on the shorter axis the nearest point is the near end of that axis, which the
    // polar start already hits. Inside points on the longer axis are left out because the nearest
    // points there can lie off the axis.
    for (double f : {0.2, 0.5, 0.9}) {
        local.push_back(major_longer ? vector2(0.0, f * e.minor) : vector2(f * e.major, 0.0));
        local.push_back(major_longer ? vector2(0.0, -f * e.minor) : vector2(-f * e.major, 0.0));
    }
    return world_points(e, local);
}

std::vector<vector2> deep_inside_points(const ellipse_values& e)
{
    // Only an ellipse with the longer minor axis gets points on its longer axis. Where the major
    // axis is longer the search answers the vertex, which need not be nearest, so that case has
    // its own test below.
    std::vector<vector2> local;
    for (double t = 0.2; t < 2 * pi; t += 0.45)
        for (double f : {0.3, 0.6})
            local.push_back({f * e.major * std::cos(t), f * e.minor * std::sin(t)});
    // On the longer axis, where that is the minor axis (the chord start applies).
    if (e.minor > e.major)
        for (double f : {0.2, 0.5, -0.7})
            local.push_back({0.0, f * e.minor});
    return world_points(e, local);
}

// Zero at any foot of a normal through q, including the farthest one. It shows that a search ended
// at a foot, not that it found the nearest.
double foot_residual(const ellipse_values& e, const vector2& q, double t)
{
    return (direct_point(e, t) - q).dot(direct_unit_tangent(e, t));
}

TEST(geometry_ellipse, nearest_point_matches_dense_sampling)
{
    for (const ellipse_values& e : {wide, tall}) {
        for (const vector2& q : outside_and_near_points(e)) {
            double ref_angle = 0.0;
            const double ref = reference_distance(e, q, &ref_angle);
            // Preset to a value that is neither 0 nor 1, so the check below also proves that the
            // flag is written on success.
            int failed = 7;
            const vector2 p = ellipse_nearest_point(q, e, &failed);
            EXPECT_EQ(failed, 0);
            // The distance is held to 1e-9 but the position only to 1e-6. Near a minimum the
            // distance is flat, so an angle error d changes it by the order of d squared, and the
            // sampled angle is less exact than the sampled distance.
            EXPECT_NEAR((p - q).length(), ref, 1e-9) << q.x << " " << q.y;
            if (ref > 1e-6)  // at the centre of a circle-like spot the nearest point is not unique
                expect_near_vector(p, direct_point(e, ref_angle), 1e-6, "nearest point");
            EXPECT_NEAR(ellipse_point_distance(q, e), ref, 1e-9);
        }
    }
}

TEST(geometry_ellipse, closest_angle_matches_dense_sampling_inside_too)
{
    for (const ellipse_values& e : {wide, tall}) {
        auto points = outside_and_near_points(e);
        auto deep = deep_inside_points(e);
        points.insert(points.end(), deep.begin(), deep.end());
        for (const vector2& q : points) {
            const double ref = reference_distance(e, q);
            int failed = 7;
            const double t = ellipse_closest_angle(q, e, &failed);
            EXPECT_EQ(failed, 0);
            // Compares distances, not angles, since two feet can be equally near. From local (0,
            // 0.44) in tall the nearest points are a mirrored pair on either side of the long
            // axis.
            EXPECT_NEAR((ellipse_point_at(e, t) - q).length(), ref, 1e-9) << q.x << " " << q.y;
        }
    }
}

// The nearest-angle search starts at the angle of the point about the centre;
// from deep inside that can end at a foot of a normal other than the nearest.
// Whatever it ends at is a foot, and never nearer than the nearest point.
TEST(geometry_ellipse, polar_start_from_deep_inside_ends_at_a_foot)
{
    // Counts the points whose foot is not the nearest. At least one is required at the end;
    // otherwise the inputs would no longer reach the case this test is about.
    int farther = 0;
    for (const ellipse_values& e : {wide, tall})
        for (const vector2& q : deep_inside_points(e)) {
            int failed = 7;
            const double t = ellipse_nearest_angle(q, e, &failed);
            EXPECT_EQ(failed, 0);
            EXPECT_LT(std::fabs(foot_residual(e, q, t)), 1e-12);
            const double ref = reference_distance(e, q);
            const double got = (ellipse_point_at(e, t) - q).length();
            EXPECT_GT(got, ref - 1e-9);
            if (got > ref + 1e-9)
                ++farther;
        }
    EXPECT_GT(farther, 0);
}

TEST(geometry_ellipse, signed_distance_is_positive_outside)
{
    for (const vector2& q : outside_and_near_points(wide)) {
        const double ref = reference_distance(wide, q);
        const vector2 local = q - wide.centre;
        const double x = local.dot(wide.direction) / wide.major;
        const double y = local.dot(-wide.direction.perpendicular()) / wide.minor;
        // The reference distance has no sign, so the side comes from the ellipse equation. A point
        // at factor 0.95 gives 0.9025 and is inside, one at 1.05 gives 1.1025 and is outside. The
        // sign of y does not matter because it is squared.
        const double sign = x * x + y * y > 1.0 ? 1.0 : -1.0;
        EXPECT_NEAR(ellipse_signed_distance(q, wide), sign * ref, 1e-9);
    }
}

// On the major axis closer to the centre than a - b^2/a the nearest points lie
// off the axis, but the foot search from the polar start stops at the vertex,
// which is a foot of a normal too: the search answers the vertex there.
TEST(geometry_ellipse, major_axis_inside_the_evolute_answers_the_vertex)
{
    // For this ellipse the limit a - b^2/a is 3 - 1.5625 / 3, about 2.479. The positions in the
    // loop stay below it and 2.6 lies above it.
    const ellipse_values& e = wide;
    const double a = e.major;
    const double b = e.minor;
    for (double x : {0.0, 0.5, -1.0, 2.0}) {
        const vector2 q = local_to_world(e, x, 0.0);
        // At x = 0 the vertex on the positive side is expected, because a point at the centre has
        // no direction and its angle is taken as 0.
        const vector2 vertex = local_to_world(e, x < 0 ? -a : a, 0.0);
        expect_near_vector(ellipse_nearest_point(q, e), vertex, 1e-12, "vertex");
        int failed = 1;
        expect_near_vector(ellipse_point_at(e, ellipse_closest_angle(q, e, &failed)), vertex, 1e-12, "vertex");
        EXPECT_EQ(failed, 0);
        // The true nearest distance, smaller than the vertex's.
        const double nearest = b * std::sqrt(1.0 - x * x / (a * a - b * b));
        // The nearest points lie where cos t = a x / (a^2 - b^2), which needs |x| <= a - b^2/a.
        // For x = 2 this gives cos t of about 0.807 and a distance of about 0.85, while the vertex
        // is 1.0 away.
        EXPECT_NEAR(reference_distance(e, q), nearest, 1e-9);
        EXPECT_LT(nearest, a - std::fabs(x));
    }
    EXPECT_EQ(ellipse_nearest_angle(e.centre, e, nullptr), 0.0);
    // Beyond a - b^2/a the vertex is the nearest point.
    const vector2 q = local_to_world(e, 2.6, 0.0);
    EXPECT_NEAR(ellipse_point_distance(q, e), 0.4, 1e-12);
    EXPECT_NEAR(reference_distance(e, q), 0.4, 1e-9);
}

TEST(geometry_ellipse, chord_start_is_the_nearer_crossing)
{
    for (const ellipse_values& e : {wide, tall}) {
        const bool major_longer = e.major > e.minor;
        for (double fx : {-0.7, -0.2, 0.1, 0.5})
            for (double fy : {-0.6, 0.3, 0.8}) {
                // Local coordinates along the longer (s) and shorter (r) axes.
                const double longer = major_longer ? e.major : e.minor;
                const double shorter = major_longer ? e.minor : e.major;
                const double s = fx * longer;
                // Scaling by the half chord at s keeps the point inside. For wide with fx = 0.5
                // and fy = 0.3, s is 1.5, the half chord about 1.083 and r about 0.325, so the
                // nearer crossing is at +1.083.
                const double r = fy * shorter * std::sqrt(1.0 - fx * fx);
                const vector2 q = major_longer ? local_to_world(e, s, r) : local_to_world(e, r, s);
                const double reach = shorter * std::sqrt(1.0 - fx * fx);
                const double near_r = r >= 0 ? reach : -reach;
                const vector2 want = major_longer ? local_to_world(e, s, near_r) : local_to_world(e, near_r, s);
                // The chord runs along the shorter axis, whichever of the two that is. The last
                // argument is what comes back when there is no crossing, so 99 would show up as a
                // wrong point.
                const double t = ellipse_chord_angle(q, major_longer ? e.direction.perpendicular() : -e.direction, e, 99.0);
                expect_near_vector(ellipse_point_at(e, t), want, 1e-12, "chord");
            }
    }
    // A chord that misses the ellipse keeps the start.
    EXPECT_EQ(ellipse_chord_angle(wide.centre + vector2(10, 10), wide.direction, wide, 1.25), 1.25);
}

TEST(geometry_ellipse, line_angle_is_the_tangent_point_nearer_the_line)
{
    for (const ellipse_values& e : {wide, tall}) {
        for (double angle : {0.0, 0.4, 1.3, 2.2, 3.0}) {
            const vector2 d(std::cos(angle), std::sin(angle));
            const vector2 n = d.perpendicular();
            for (double offset : {-6.0, 5.0}) {
                // An offset of 5 or 6 exceeds the largest radius, 3, so the line cannot touch the
                // ellipse. The shift of 3 along d checks that the answer does not depend on which
                // point of the line is given.
                const vector2 l0 = e.centre + offset * n + 3.0 * d;  // misses the ellipse
                const double t = ellipse_line_angle(e, l0, d);
                auto m = minimise_on_turn([&](double s) { return std::fabs((direct_point(e, s) - l0).cross(d)); });
                EXPECT_NEAR(std::fabs((ellipse_point_at(e, t) - l0).cross(d)), m.value, 1e-9);
                expect_near_vector(ellipse_point_at(e, t), direct_point(e, m.angle), 1e-6, "tangent point");
            }
            // A line through the centre: both tangent points are equally far; the
            // answer is one of them.
            const double t = ellipse_line_angle(e, e.centre, d);
            EXPECT_LT(std::fabs(ellipse_tangent_at(e, t).cross(d)), 1e-12);
        }
    }
}

TEST(geometry_ellipse, closest_points_against_each_kind_match_dense_sampling)
{
    const ellipse_values& e = wide;
    closest_end on_e;
    closest_end on_o;

    const vector2 q(7.0, 3.0);
    ASSERT_EQ(ellipse_closest_points(e, plain_geometry::point(q), on_e, on_o), 1);
    EXPECT_NEAR((on_e.point - q).length(), reference_distance(e, q), 1e-9);
    // Point and parameter of an end must describe the same place exactly, because callers may
    // carry on with either.
    expect_near_vector(on_e.point, ellipse_point_at(e, on_e.parameter), 0.0, "parameter");
    expect_near_vector(on_o.point, q, 0.0, "point");

    const plain_geometry line = plain_geometry::line({0.0, 4.0}, {1.0, 0.3});
    ASSERT_EQ(ellipse_closest_points(e, line, on_e, on_o), 1);
    auto ml = minimise_on_turn([&](double s) { return distance_to_geometry(direct_point(e, s), line); });
    EXPECT_NEAR((on_e.point - on_o.point).length(), ml.value, 1e-9);
    EXPECT_LT(distance_to_geometry(on_o.point, line), 1e-12);

    for (const plain_geometry& circle : {plain_geometry::circle({8.0, 1.0}, 1.5),
                                         plain_geometry::circle({1.5, 3.0}, 0.5, circle_variant_type)}) {
        ASSERT_EQ(ellipse_closest_points(e, circle, on_e, on_o), 1);
        auto mc = minimise_on_turn([&](double s) { return distance_to_geometry(direct_point(e, s), circle); });
        // The ellipse reaches at most 3 from its centre (1.5, -2), so x stays below 4.5 and y
        // below 1. Both circles lie beyond that, and the expected gap is a true separation, not a
        // crossing.
        EXPECT_NEAR((on_e.point - on_o.point).length(), mc.value, 1e-9);
        EXPECT_NEAR((on_o.point - circle.position).length(), circle.radius, 1e-12);
    }

    // Two ellipses: the smallest distance over the first ellipse of the
    // distance to the second, both by sampling.
    const ellipse_values other = make_ellipse({9.0, 2.5}, 2.0, 2.0, 1.0);
    ASSERT_EQ(ellipse_closest_points(e, plain_geometry::ellipse(other), on_e, on_o), 1);
    // A nested search: every evaluation along the first ellipse runs a whole minimisation over the
    // second.
    auto me = minimise_on_turn([&](double s) { return reference_distance(other, direct_point(e, s)); }, 720);
    EXPECT_NEAR((on_e.point - on_o.point).length(), me.value, 1e-9);
    expect_near_vector(on_o.point, ellipse_point_at(other, on_o.parameter), 0.0, "second parameter");

    // A kind with no closest-pair search is refused with 0, which is not the same as a search that
    // failed to converge.
    EXPECT_EQ(ellipse_closest_points(e, plain_geometry::other(ZEM_SET, {0, 0}), on_e, on_o), 0);
}

TEST(geometry_ellipse, project_writes_the_pair_and_the_failure_flag)
{
    vector2 on_e;
    vector2 on_o;
    int failed = 5;
    ellipse_project(on_e, on_o, plain_geometry::point({7.0, 3.0}), wide, &failed);
    EXPECT_EQ(failed, 0);
    EXPECT_NEAR((on_e - on_o).length(), reference_distance(wide, {7.0, 3.0}), 1e-9);
    ellipse_project(on_e, on_o, plain_geometry::point({NAN, 3.0}), wide, &failed);
    EXPECT_EQ(failed, 1);
    // After a failure the output is still a defined point, the one at angle 0, so the flag is the
    // only sign that it is not an answer.
    expect_near_vector(on_e, ellipse_point_at(wide, 0.0), 0.0, "failure answer");
}

TEST(geometry_ellipse, pair_start_grid)
{
    double t1 = 9.0;
    double t2 = 9.0;
    const ellipse_values other = make_ellipse({9.0, 2.5}, 2.0, 2.0, 1.0);
    ASSERT_EQ(ellipse_pair_start(wide, other, t1, t2), 1);
    // The start is the best qualifying pair of the 0.8 grid, checked by brute force.
    double best = 1e300;
    double b1 = -1;
    double b2 = -1;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            double s1 = i * 0.8;
            double s2 = j * 0.8;
            double gap = (direct_point(wide, s1) - direct_point(other, s2)).length();
            // A limit of 0.7 on the cross product of unit tangents admits pairs within about 44
            // degrees of parallel, since a closest pair has parallel tangents. The strict
            // comparison keeps the first pair found when two gaps are equal.
            if (std::fabs(direct_unit_tangent(wide, s1).cross(direct_unit_tangent(other, s2))) <= 0.7 && gap < best) {
                best = gap;
                b1 = s1;
                b2 = s2;
            }
        }
    EXPECT_DOUBLE_EQ(t1, b1);
    EXPECT_DOUBLE_EQ(t2, b2);
    // Farther apart than res_linear / res_angular: no grid pair, start at 0.
    const ellipse_values far = make_ellipse({5000.0, 0.0}, 0.0, 2.0, 1.0);
    EXPECT_EQ(ellipse_pair_start(wide, far, t1, t2), 0);
    EXPECT_EQ(t1, 0.0);
    EXPECT_EQ(t2, 0.0);
    closest_end a;
    closest_end b;
    const int ok = ellipse_closest_points(wide, plain_geometry::ellipse(far), a, b);
    if (ok) {
        // Here 4998 is the left end of the far ellipse and 1.5 the centre of wide. Wide extends up
        // to 3 to the side of its centre, which the margin of 5 covers. The gap is checked only
        // when the call reports success.
        EXPECT_LT(std::fabs((a.point - b.point).length() - (4998.0 - 1.5)), 5.0);
    }
}

TEST(geometry_ellipse, refine_from_start_locations)
{
    const ellipse_values& e = wide;
    closest_end start;
    closest_end other_start;
    closest_end on_e;
    closest_end on_o;

    // A point: the foot nearest the start (here the far side).
    const vector2 q = local_to_world(e, 4.0, 0.0);
    // The point faces the vertex at angle 0, one unit away, but the start is near the opposite
    // vertex, seven units away. Refinement has to stay with the start and not jump to the nearer
    // foot.
    start.parameter = pi + 0.2;
    ASSERT_EQ(ellipse_refine_closest(e, start, plain_geometry::point(q), other_start, on_e, on_o), 1);
    EXPECT_NEAR(angle_gap(on_e.parameter, pi), 0.0, 1e-12);
    expect_near_vector(on_o.point, q, 0.0, "point");

    // A line: the tangent angle turned by pi towards the start, at most four times.
    const plain_geometry line = plain_geometry::line({0.0, 10.0}, e.direction);
    // The tangent -A sin t + B cos t is parallel to d where tan t = (B x d) / (A x d). With d
    // along the major axis this is about -pi / 2. Adding pi gives the opposite tangent point.
    const double t0 = std::atan2(ellipse_minor_axis(e).cross(e.direction), ellipse_major_axis(e).cross(e.direction));
    for (int turns : {0, 1, 3, 4, 6}) {
        start.parameter = t0 + turns * pi + 0.1;
        ASSERT_EQ(ellipse_refine_closest(e, start, line, other_start, on_e, on_o), 1);
        // The parameter is compared without removing whole turns, so the limit is visible: a start
        // six half turns on is answered at t0 + 4 pi.
        EXPECT_NEAR(on_e.parameter, t0 + std::min(turns, 4) * pi, 1e-12) << turns;
        EXPECT_LT(distance_to_geometry(on_o.point, line), 1e-12);
        EXPECT_LT(std::fabs((on_o.point - on_e.point).dot(e.direction)), 1e-12);
    }

    // A circle whose centre lies on the ellipse: candidates along the normal,
    // the one nearer the other start wins.
    const vector2 c = direct_point(e, 1.0);
    const plain_geometry circle = plain_geometry::circle(c, 0.5);
    const vector2 outward = ellipse_tangent_at(e, 1.0).perpendicular() / ellipse_tangent_at(e, 1.0).length();
    start.parameter = 1.0;
    for (double side : {1.0, -1.0}) {
        // Places the other start one unit off the ellipse on either side. With radius 0.5 the
        // candidates are half a unit along the normal, so the chosen one must change sides with
        // the start.
        other_start.point = c + side * outward;
        ASSERT_EQ(ellipse_refine_closest(e, start, circle, other_start, on_e, on_o), 1);
        EXPECT_NEAR(on_e.parameter, 1.0, 1e-9);
        expect_near_vector(on_o.point, c + (side * 0.5) * outward, 1e-9, "normal candidate");
    }

    // Two ellipses from starts near the closest pair.
    const ellipse_values other = make_ellipse({9.0, 2.5}, 2.0, 2.0, 1.0);
    closest_end ref_e;
    closest_end ref_o;
    ASSERT_EQ(ellipse_closest_points(e, plain_geometry::ellipse(other), ref_e, ref_o), 1);
    start.parameter = ref_e.parameter + 0.1;
    other_start.parameter = ref_o.parameter - 0.1;
    ASSERT_EQ(ellipse_refine_closest(e, start, plain_geometry::ellipse(other), other_start, on_e, on_o), 1);
    expect_near_vector(on_e.point, ref_e.point, 1e-9, "refined pair");
    expect_near_vector(on_o.point, ref_o.point, 1e-9, "refined pair");

    EXPECT_EQ(ellipse_refine_closest(e, start, plain_geometry::other(ZEM_PARAMETRIC, {}), other_start, on_e, on_o), 0);
}

TEST(geometry_ellipse, searches_end_on_non_finite_and_huge_input)
{
    int failed = 0;
    ellipse_nearest_angle({NAN, 0.0}, wide, &failed);
    EXPECT_EQ(failed, 1);
    ellipse_closest_angle({INFINITY, 1.0}, wide, &failed);
    EXPECT_EQ(failed, 1);
    // Squaring 1e300 overflows a double. The search must still end with a finite angle, and
    // whether it reports failure is left open.
    const double t = ellipse_closest_angle({1e300, -1e300}, wide, &failed);
    EXPECT_TRUE(std::isfinite(t));
    const ellipse_values broken = make_ellipse({0, 0}, 0.0, NAN, 1.0);
    ellipse_foot_angle({1, 1}, 0.5, broken, &failed);
    EXPECT_EQ(failed, 1);
    double t1 = 0;
    double t2 = 0;
    EXPECT_EQ(ellipse_pair_solve(wide, broken, 0.25, 0.5, t1, t2), 0);
    // On failure the start angles come back unchanged, so a caller that goes on holds finite
    // values.
    EXPECT_EQ(t1, 0.25);
    EXPECT_EQ(t2, 0.5);
    // A degenerate ellipse has no normal to search along.
    ellipse_foot_angle({1, 1}, 0.5, make_ellipse({0, 0}, 0.0, 0.0, 0.0), &failed);
    EXPECT_EQ(failed, 1);
    double angle = 0.0;
    // The return value runs opposite to the failed flag: 1 means an angle was found and 0 means
    // the search failed.
    EXPECT_EQ(try_ellipse_closest_angle({NAN, NAN}, wide, angle), 0);
    EXPECT_EQ(try_ellipse_closest_angle({7.0, 3.0}, wide, angle), 1);
}

}  // namespace
