// Closest points and the ellipse computations on geometry objects made
// through SOLVadd_g, with help locations as hints and outputs.

#include "geometry/ellipse_objects.h"
#include "geometry/geometry_object_closest.h"
#include "gcCurve_w.h"
#include "model/help_location.h"
#include "tests/geometry_objects_fixture.h"
#include "tests/geometry_reference.h"

#include <cmath>

namespace {

using geometry_reference::minimise_on_turn;
using geometry_reference::pi;
using geometry_object_closest = geometry_objects_test;

// Compares each coordinate by itself, so tol bounds x and y and not the distance. A tol of 0
// demands exact equality and is used where the result involves no rounding.
void expect_near_vector(const vector2& got, const vector2& want, double tol, const char* what = "")
{
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
}

// Returns a copy, so the result stays usable after the scratch vector p is gone.
vector2 location_of(help_location& h)
{
    vector2 p;
    return h.location(p);
}

struct point_at : help_point_location {
    explicit point_at(const vector2& p = {}) { point = p; }
};

TEST_F(geometry_object_closest, points_against_geometry)
{
    frustum_geometry& l = add_new<line>(0, 0, 3, 4);
    frustum_geometry& c = add_new<circle>(2, 1, 3);
    frustum_geometry& e = add_new<ellipse>(1, 1, 1, 0, 3, 1);
    // The direction (3, 4) has length 5, so the foot of (5, 0) lies at 5 * 3 / 25 = 0.6 of it:
    // (1.8, 2.4).
    expect_near_vector(foot_on_line({5, 0}, l), {1.8, 2.4}, 1e-15);
    expect_near_vector(nearest_on_circle({2, 1}, c), {5, 1}, 0);  // the centre: c + (r, 0)
    expect_near_vector(circle_centre_of(c), {2, 1}, 0);
    // The point is 4 above the centre (2, 1) and the radius is 3, which leaves 1. For the ellipse
    // below, (1, 4) is 3 above the centre on the minor axis, so the distance is 3 - 1 = 2.
    EXPECT_DOUBLE_EQ(distance_to_geometry({2, 5}, c), 1);
    EXPECT_NEAR(distance_to_geometry({1, 4}, e), 2, 1e-12);
    // Starts at a value that no check accepts, so the 0 expected afterwards proves that the call
    // wrote its success.
    int failed = 9;
    expect_near_vector(nearest_point_on_geometry({4, 1}, e, &failed), {4, 1}, 1e-12);
    EXPECT_EQ(failed, 0);

    gcSegment_w segment(mgPoint_c(0, 0, 0), mgPoint_c(4, 0, 0));
    parametric_record& r = record<parametric_record>(&segment);
    r.second_limit = 1;
    r.open = 1;
    frustum_geometry& curve = add(r);
    // Taken after the add, so that callbacks made while the curve is added do not count against
    // the two calls below.
    const int before = callbacks();
    EXPECT_EQ(distance_to_geometry({7, 7}, curve), 0);
    expect_near_vector(nearest_point_on_geometry({7, 7}, curve, &failed), {7, 7}, 0);
    EXPECT_EQ(callbacks(), before);  // nothing of the curve is read

    // The moved geometry: the circle translated by (1, 0).
    c.first_transform.set_translation({1, 0});
    expect_near_vector(circle_centre_of(c), {3, 1}, 0);
    // The centre is now (3, 1) and the query lies straight above it, so the nearest point is (3, 1
    // + 3).
    expect_near_vector(nearest_on_circle({3, 10}, c), {3, 4}, 1e-15);
}

TEST_F(geometry_object_closest, pairs_of_geometries)
{
    frustum_geometry& b = add_new<circle>(0, 0, 1);
    frustum_geometry& a = add_new<circle>(1, 0, 1);
    vector2 on_b, on_a;
    int failed = 9;
    // The outputs come in the opposite order to the geometries: the point on b first, then the one
    // on a. Each is the point nearest the other circle's centre, so for overlapping circles the
    // two need not meet.
    project_onto_geometry(on_b, on_a, a, b, &failed);
    expect_near_vector(on_b, {1, 0}, 0);  // each circle passes through the other's centre
    expect_near_vector(on_a, {0, 0}, 0);
    EXPECT_EQ(failed, 0);

    const vector2 d = unit_vector({1, 2});
    // The line starts at (-1, -2) and runs along (1, 2), so it passes through the circle's centre.
    // The foot is then the centre itself and gives no direction towards the circle; the result has
    // to come from the line's perpendicular instead.
    frustum_geometry& through = add_new<line>(-1, -2, d.x, d.y);
    frustum_geometry& c = add_new<circle>(0, 0, 2);
    project_onto_geometry(on_b, on_a, through, c, nullptr);
    expect_near_vector(on_b, 2.0 * d.perpendicular(), 1e-15);  // a quarter turn clockwise
    expect_near_vector(on_a, {0, 0}, 1e-15);

    // A line against a circle is the exchanged pair.
    project_onto_geometry(on_b, on_a, c, add_new<line>(0, 5, 1, 0), nullptr);
    expect_near_vector(on_b, {0, 5}, 1e-15);
    expect_near_vector(on_a, {0, 2}, 1e-15);
}

TEST_F(geometry_object_closest, hints_choose_the_antipode)
{
    frustum_geometry& c = add_new<circle>(0, 0, 1);
    frustum_geometry& p = add_new<point>(3, 0);
    // The nearest point to (3, 0) is (1, 0) and its antipode is (-1, 0). The hint lies on the
    // antipode, so that solution is taken although it is farther from p.
    point_at hint1({-1, 0}), hint2, out1, out2;
    ASSERT_EQ(closest_points_by_type(c, hint1, p, hint2, out1, out2), 1);
    expect_near_vector(location_of(out1), {-1, 0}, 0);
    expect_near_vector(location_of(out2), {3, 0}, 0);
    // The exchanged order, and a hint refined in place.
    point_at in_place({-0.5, 0.1});
    // in_place is both hint and output, so the hint has to be read before the result is written.
    // It is about 0.51 from (-1, 0) and 1.5 from (1, 0), so the antipode is taken again.
    ASSERT_EQ(closest_points_by_type(p, hint2, c, in_place, out2, in_place), 1);
    expect_near_vector(location_of(in_place), {-1, 0}, 0);
    expect_near_vector(location_of(out2), {3, 0}, 0);
    // Without a hint nearer the antipode the nearest point stays.
    point_at near({2, 0});
    ASSERT_EQ(closest_points_by_type(c, near, p, hint2, out1, out2), 1);
    expect_near_vector(location_of(out1), {1, 0}, 0);
}

TEST_F(geometry_object_closest, concentric_circles_follow_their_hints)
{
    frustum_geometry& big = add_new<circle>(1, 1, 2);
    frustum_geometry& small = add_new<circle>(1, 1, 1);
    // The hints lie on opposite sides of the common centre (1, 1), so the points end up 3 apart
    // although the circles are 1 apart. With one centre there is no joining direction, and the
    // hints alone settle the sides.
    point_at h1({1, 4}), h2({1, 0}), out1, out2;
    ASSERT_EQ(closest_points_by_type(big, h1, small, h2, out1, out2), 1);
    expect_near_vector(location_of(out1), {1, 3}, 1e-15);  // on the reference direction
    expect_near_vector(location_of(out2), {1, 0}, 1e-15);  // on its own hint's side
}

TEST_F(geometry_object_closest, lines_and_points_into_help_locations)
{
    frustum_geometry& l = add_new<line>(0, 1, 1, 0);
    frustum_geometry& p = add_new<point>(2, 5);
    frustum_geometry& c = add_new<circle>(0, 4, 1);
    help_point_location h, out1, out2;
    ASSERT_EQ(closest_points_by_type(l, h, p, h, out1, out2), 1);
    expect_near_vector(location_of(out1), {2, 1}, 0);
    expect_near_vector(location_of(out2), {2, 5}, 0);
    // The centre (0, 4) has its foot at (0, 1) on the line y = 1, and the circle's point is the
    // one facing the line, 4 - 1 = 3.
    ASSERT_EQ(closest_points_by_type(l, h, c, h, out1, out2), 1);
    expect_near_vector(location_of(out1), {0, 1}, 1e-15);
    expect_near_vector(location_of(out2), {0, 3}, 1e-15);
}

TEST_F(geometry_object_closest, an_ellipse_end_is_written_by_parameter)
{
    frustum_geometry& e = add_new<ellipse>(0, 0, 1, 0, 3, 1);
    help_parameter_location on_e(&e, 0.0);
    help_point_location hint, on_p;
    // The points cover the general outside case, the inside, the major axis beyond its end and the
    // minor axis beyond its end.
    for (vector2 q : {vector2(5, 2), vector2(0.5, 0.3), vector2(4, 0), vector2(0, -3)}) {
        frustum_geometry& p = add_new<point>(q.x, q.y);
        // Repeats the numbers of e as plain values, so the reference does not depend on the
        // object. It describes the ellipse before the translation further down, which therefore
        // has to wait until the loop is done.
        const ellipse_values v{{0, 0}, {1, 0}, 3, 1};
        const auto best = minimise_on_turn([&](double t) { return (ellipse_point_at(v, t) - q).length(); });
        // Refined from the hint's parameter, near the nearest point.
        on_e.set_parameter(best.angle + 0.2);
        ASSERT_EQ(closest_points_by_type(p, hint, e, on_e, on_p, on_e), 1);
        // The distance is compared and not the parameter: it hardly changes near its minimum and
        // does not depend on which turn the angle is counted in.
        EXPECT_NEAR((location_of(on_e) - q).length(), best.value, 1e-9) << q.x << " " << q.y;
        expect_near_vector(location_of(on_p), q, 0);
        // The search without a hint finds the nearest point as well.
        help_parameter_location found(&e, 5.0);
        point_at other;
        ASSERT_EQ(ellipse_closest_points(e, p, found, other), 1);
        EXPECT_NEAR((location_of(found) - q).length(), best.value, 1e-9) << q.x << " " << q.y;
        expect_near_vector(location_of(other), q, 0);
    }
    // In place from the other side, and with the ellipse moved.
    e.first_transform.set_translation({10, 0});
    frustum_geometry& p = add_new<point>(10, 5);
    // The moved centre is (10, 0) and p lies straight above it, so the answer is the end of the
    // minor axis, (10, 1), at pi / 2. The start is 0.3 past it.
    on_e.set_parameter(pi / 2 + 0.3);
    ASSERT_EQ(closest_points_by_type(e, on_e, p, hint, on_e, on_p), 1);
    EXPECT_NEAR(on_e.parameter(), pi / 2, 1e-9);
    expect_near_vector(location_of(on_e), {10, 1}, 1e-9);
}

TEST_F(geometry_object_closest, pairs_with_a_curve_go_to_the_curve_search)
{
    gcSegment_w segment(mgPoint_c(0, 0, 0), mgPoint_c(4, 0, 0));
    parametric_record& r = record<parametric_record>(&segment);
    r.second_limit = 1;
    r.open = 1;
    frustum_geometry& curve = add(r);
    frustum_geometry& p = add_new<point>(1, 1);
    frustum_geometry& e = add_new<ellipse>(0, 5, 1, 0, 2, 1);
    // The point first or the curve first: the foot (1, 0) at parameter 0.25.
    for (int curve_first : {0, 1}) {
        SCOPED_TRACE(curve_first);
        // The segment runs from (0, 0) to (4, 0) over parameters 0 to 1, so 0.6 starts the search
        // at (2.4, 0), away from the answer.
        help_parameter_location on_curve(&curve, 0.6);
        // Starts away from p, so the later check at (1, 1) proves that the point's end was written
        // too.
        point_at on_p({7, 7});
        const int found = curve_first ? closest_points_by_type(curve, on_curve, p, on_p, on_curve, on_p)
                                      : closest_points_by_type(p, on_p, curve, on_curve, on_p, on_curve);
        ASSERT_EQ(found, 1);
        EXPECT_NEAR(on_curve.parameter(), 0.25, 1e-9);
        expect_near_vector(location_of(on_p), {1, 1}, 1e-12);
    }
    // Against an ellipse the pair found lies on both: the curve end on the
    // segment's parameter range, the ellipse end on the ellipse.
    help_parameter_location on_curve(&curve, 0.25), on_e(&e, 4.0);
    // A search that finds nothing is accepted here; the bounds are checked when a pair is
    // reported. The ellipse's lowest point (0, 4) stands above the segment's start, so the true
    // minimum distance is 4.
    if (ellipse_refine_closest(e, on_e, curve, on_curve, on_e, on_curve)) {
        EXPECT_GE(on_curve.parameter(), -1e-9);
        EXPECT_LE(on_curve.parameter(), 1.0 + 1e-9);
        const double t = on_e.parameter();
        const vector2 q{2 * std::cos(t), 5 + std::sin(t)};
        EXPECT_GE(std::hypot(q.x - 4 * on_curve.parameter(), q.y), 4.0 - 1e-9);  // never nearer than the true minimum
    }
    // A set has no closest points.
    point_at on_p({7, 7});
    frustum_geometry& set = add(record<set_record>());
    EXPECT_EQ(closest_points_by_type(set, on_p, p, on_p, on_p, on_p), 0);
    EXPECT_EQ(closest_points_by_type(e, on_e, set, on_p, on_e, on_p), 0);
}

TEST_F(geometry_object_closest, ellipse_formulas_agree_with_the_evaluator)
{
    frustum_geometry& e = add_new<ellipse>(1, 2, 0.6, 0.8, 3, 1.5);
    e.first_transform.rotate(0.4);
    e.first_transform.set_translation({0.5, -1});
    e.first_transform.scale1 = 1.5;
    // The closed formulas are held against the object's own evaluator, with turn, shift and scale
    // all in force, so a formula that skips one of them fails.
    for (double t : {0.0, 0.7, 2.0, 4.5}) {
        vector2 p, d1;
        e.parametric_evaluator(t, &p, &d1, nullptr, 1);
        expect_near_vector(ellipse_point_at(e, t), p, 1e-13);
        expect_near_vector(ellipse_tangent_at(e, t), d1, 1e-13);
    }
    vector2 a, b;
    ellipse_axes(e, a, b);
    expect_near_vector(ellipse_major_axis(e), a, 0);
    expect_near_vector(ellipse_minor_axis(e), b, 0);
    // scale1 stretches the major radius alone: 3 * 1.5 = 4.5, while the minor radius stays 1.5.
    // The positive cross product below also fixes the side on which the minor axis lies.
    EXPECT_NEAR(a.length(), 4.5, 1e-13);
    EXPECT_NEAR(a.cross(b), 4.5 * 1.5, 1e-12);  // B a quarter turn counter-clockwise of A
    EXPECT_EQ(ellipse_angle_of(e, a), 0.0);
    EXPECT_NEAR(ellipse_angle_of(e, b), pi / 2, 1e-15);
    // Angles are counted from 0 up to a full turn, so the negative minor axis gives 3 pi / 2 and
    // not -pi / 2.
    EXPECT_NEAR(ellipse_angle_of(e, -b), 3 * pi / 2, 1e-15);

    vector2 de_da, dt_da, de_db, dt_db;
    ellipse_angle_frame(e, 0.0, de_da, &dt_da, de_db, &dt_db);
    expect_near_vector(de_da, unit_vector(a), 1e-15);
    vector2 d_aa, d_bb, d_ab, d_at, d_bt;
    ellipse_angle_frame2(e, 1.0, d_aa, d_bb, d_ab, &d_at, &d_bt);
    EXPECT_TRUE(std::isfinite(d_aa.x) && std::isfinite(d_bt.y));

    // The searches on the moved ellipse agree with a dense-sampling reference.
    vector2 c;
    e.ellipse_center(c, 1);
    // The offset is about 5.1 long and the major radius is 4.5, so q is outside however the
    // ellipse is turned.
    const vector2 q = c + vector2(5, 1);
    const auto best = minimise_on_turn([&](double t) { return (ellipse_point_at(e, t) - q).length(); });
    int failed = 9;
    EXPECT_NEAR(ellipse_point_distance(q, e), best.value, 1e-9);
    EXPECT_NEAR(ellipse_signed_distance(q, e), best.value, 1e-9);  // outside: positive
    // The tolerance is wider than for distances: the distance is flat at its minimum, so a tiny
    // error in it corresponds to a much larger one in the angle found by the reference.
    expect_near_vector(ellipse_nearest_point(q, e, &failed), ellipse_point_at(e, best.angle), 1e-6);
    EXPECT_EQ(failed, 0);
    double t = -1;
    ASSERT_EQ(try_ellipse_closest_angle(q, e, t), 1);
    EXPECT_NEAR((ellipse_point_at(e, t) - q).length(), best.value, 1e-9);
    EXPECT_NEAR((ellipse_point_at(e, ellipse_closest_angle(q, e, &failed)) - q).length(), best.value, 1e-9);
    EXPECT_NEAR((ellipse_point_at(e, ellipse_nearest_angle(q, e, &failed)) - q).length(), best.value, 1e-9);
    EXPECT_NEAR((ellipse_point_at(e, ellipse_foot_angle(q, best.angle + 0.1, e, &failed)) - q).length(), best.value,
                1e-9);
    // The chord starts at the centre and runs along the minor axis, so it meets the ellipse one
    // minor radius, 1.5, away.
    const double chord = ellipse_chord_angle(c, unit_vector(b), e, 9.0);
    EXPECT_NEAR((ellipse_point_at(e, chord) - c).length(), 1.5, 1e-12);  // along the minor axis
}

TEST_F(geometry_object_closest, ellipse_pairs_and_refinement)
{
    frustum_geometry& e1 = add_new<ellipse>(0, 0, 1, 0, 2, 1);
    // The major axis points along y, so the minor radius 1 faces e1 and the closest pair is (2, 0)
    // and (5, 0).
    frustum_geometry& e2 = add_new<ellipse>(6, 0, 0, 1, 2, 1);
    double s1 = -1, s2 = -1, t1 = -1, t2 = -1;
    // The pair is found in two steps: the start angles s1 and s2 go into the solver, which writes
    // the final ones to t1 and t2.
    ASSERT_EQ(ellipse_pair_start(e1, e2, s1, s2), 1);
    ASSERT_EQ(ellipse_pair_solve(e1, e2, s1, s2, t1, t2), 1);
    expect_near_vector(ellipse_point_at(e1, t1), {2, 0}, 1e-9);
    expect_near_vector(ellipse_point_at(e2, t2), {5, 0}, 1e-9);

    help_parameter_location on1(&e1, 0.0), on2(&e2, 0.0);
    ASSERT_EQ(ellipse_closest_points(e1, e2, on1, on2), 1);
    expect_near_vector(location_of(on1), {2, 0}, 1e-9);
    expect_near_vector(location_of(on2), {5, 0}, 1e-9);

    vector2 on_e, on_other;
    int failed = 9;
    frustum_geometry& l = add_new<line>(0, 3, 1, 0);
    ellipse_project(on_e, on_other, l, e1, &failed);
    EXPECT_EQ(failed, 0);
    expect_near_vector(on_e, {0, 1}, 1e-12);
    expect_near_vector(on_other, {0, 3}, 1e-12);

    // Against a line from a start opposite the tangent point: turned by pi.
    help_parameter_location start(&e1, 3 * pi / 2 + 0.2);
    help_point_location foot;
    // The line y = 3 is nearest to (0, 1), but the start lies near (0, -1). The refinement stays
    // on the start's side and so returns the far point, with the foot unchanged at (0, 3).
    ASSERT_EQ(ellipse_refine_closest(e1, start, l, foot, start, foot), 1);
    expect_near_vector(location_of(start), {0, -1}, 1e-12);
    expect_near_vector(location_of(foot), {0, 3}, 1e-12);

    // Against a circle: the candidate nearer the other start wins.
    frustum_geometry& c = add_new<circle>(5, 0, 1);
    help_parameter_location from(&e1, 0.1);
    // The x axis cuts this circle at (4, 0) and (6, 0), and side picks the first.
    point_at side({4, 0}), out;
    ASSERT_EQ(ellipse_refine_closest(e1, from, c, side, from, out), 1);
    EXPECT_NEAR(from.parameter(), 0, 1e-9);
    expect_near_vector(location_of(out), {4, 0}, 1e-9);
    // An ellipse pair from its starts, in place.
    help_parameter_location a(&e1, 0.2), b(&e2, pi / 2 + 0.2);
    // On e2 the parameter pi / 2 is the end of the minor axis, (5, 0), so both starts are 0.2 past
    // their answers.
    ASSERT_EQ(ellipse_refine_closest(e1, a, e2, b, a, b), 1);
    expect_near_vector(location_of(a), {2, 0}, 1e-9);
    expect_near_vector(location_of(b), {5, 0}, 1e-9);
}

}  // namespace
