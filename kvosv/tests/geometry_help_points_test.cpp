// Dimension help points against closed forms worked out here.
#include "geometry/ellipse.h"
#include "geometry/help_points.h"
#include "geometry_reference.h"
#include "model/engine_settings.h"

#include "gcCurve_w.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using geometry_reference::pi;

const plain_geometry unit_circle = plain_geometry::circle({0, 0}, 1.0);
const plain_geometry far_point = plain_geometry::point({5, 0});
const double not_a_number = std::numeric_limits<double>::quiet_NaN();

dimension_end_data help_on_first(const vector2& p)
{
    dimension_end_data end;
    end.help_location_count = 1;
    end.on[0].has_location = 1;
    end.on[0].point = p;
    return end;
}

void expect_point(const vector2& a, const vector2& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

}  // namespace

TEST(GeometryHelpPoints, HelpLocationValues)
{
    const double cx[4] = {0, 1, 0, 0};
    const double cy[4] = {0, 0, 1, 0};
    gcCubic_w cubic(cx, cy, -1.0, 1.0);
    gc_curve_evaluator bounded(cubic, transform2(), 1);
    const geometry_values curve(plain_geometry::other(ZEM_PARAMETRIC, {}), &bounded);
    closest_end h = fresh_help_location(curve);
    set_help_location_parameter(curve, h, 3);
    EXPECT_EQ(h.parameter, 1.0);
    set_help_location_parameter(curve, h, -2);
    EXPECT_EQ(h.parameter, -1.0);
    set_help_location_parameter(curve, h, 0.5);
    EXPECT_EQ(h.parameter, 0.5);
    expect_point(help_location_point(curve, h), {0.5, 0.25});
    set_help_location_point(curve, h, {9, 9});  // a curve point is not turned into a parameter
    EXPECT_EQ(h.parameter, 0.5);

    const plain_geometry e = plain_geometry::ellipse(geometry_reference::ellipse_at({1, 1}, 0.5, 3, 1));
    closest_end he = fresh_help_location(e);
    set_help_location_parameter(e, he, 7);
    EXPECT_EQ(he.parameter, 7.0);
    set_help_location_point(e, he, vector2(1, 1) + 2.0 * vector2(std::cos(0.5), std::sin(0.5)));
    EXPECT_NEAR(he.parameter, 0.0, 1e-12);

    closest_end hp = fresh_help_location(unit_circle);
    set_help_location_parameter(unit_circle, hp, 2.0);
    EXPECT_EQ(hp.parameter, 0.0);
    EXPECT_EQ(is_point_location_type(ZEM_LINE), 1);
    EXPECT_EQ(is_point_location_type(ZEM_ELLIPSE), 0);
}

TEST(GeometryHelpPoints, HelpLocationOfAnEnd)
{
    closest_end h;
    help_end_data none;
    EXPECT_EQ(dimension_help_location(unit_circle, none, h), 0);
    expect_point(h.point, {0, 0});
    // Snapped onto the geometry; the flipped side of a circle on refresh.
    help_end_data near;
    near.has_location = 1;
    near.point = {2, 0};
    EXPECT_EQ(dimension_help_location(unit_circle, near, h), 1);
    expect_point(h.point, {1, 0});
    EXPECT_EQ(refreshed_help_location(unit_circle, near, 2, 1, h), 1);
    expect_point(h.point, {-1, 0});
    EXPECT_EQ(refreshed_help_location(unit_circle, near, 2, 0, h), 1);
    expect_point(h.point, {1, 0});
    EXPECT_EQ(refreshed_help_location(unit_circle, near, 4, 0, h), 1);
    expect_point(h.point, {-1, 0});
    expect_point(dimension_help_point(plain_geometry::line({0, 3}, {1, 0}), near), {2, 3});
    // An ellipse end by its parameter.
    const plain_geometry e = plain_geometry::ellipse(geometry_reference::ellipse_at({0, 0}, 0, 3, 1));
    help_end_data param;
    param.has_location = 1;
    param.parameter = pi / 2;
    expect_point(dimension_help_point(e, param), {0, 1});
}

TEST(GeometryHelpPoints, ConfigurationMatchWithoutCircles)
{
    const plain_geometry l1 = plain_geometry::line({0, 0}, {1, 0});
    const plain_geometry l2 = plain_geometry::line({0, 2}, {1, 0});
    dimension_end_data end;
    for (int code : {0, 1, 10, 14, 17}) {
        closest_end a, b;
        EXPECT_EQ(configuration_match(l1, l2, end, code, a, b, 0), HELP_POINTS_MATCH);
        EXPECT_EQ(configuration_match(l1, far_point, end, code, a, b, 2), HELP_POINTS_MATCH);
    }
    // Two lines: the answer of the help-point solve, without flips.
    end.on[0].has_location = 1;
    end.on[0].point = {1, 0};
    closest_end a, b, c, d;
    EXPECT_EQ(solve_help_configuration(l1, l2, end, 16, a, b), help_point_solve(l1, l2, end, 16, c, d));
    expect_point(a.point, c.point);
    expect_point(b.point, d.point);
}

TEST(GeometryHelpPoints, ConfigurationMatchModes)
{
    // A circle and a point 5 away; the help point on the near side realises 16
    // (near side, in the dimension's direction).
    const dimension_end_data end;
    closest_end h1, h2;
    h1.point = {1, 0};
    h2.point = {5, 0};
    EXPECT_EQ(configuration_match(unit_circle, far_point, end, 16, h1, h2, 0), HELP_POINTS_MATCH);
    EXPECT_EQ(configuration_match(unit_circle, far_point, end, 17, h1, h2, 0), HELP_POINTS_MISMATCH);
    // Mode 2 moves the circle's point to the far side, where 17's first sign holds.
    EXPECT_EQ(configuration_match(unit_circle, far_point, end, 17, h1, h2, 2), HELP_POINTS_MATCH);
    expect_point(h1.point, {-1, 0});
    // Modes that need a circle at the point end answer 1 and move nothing.
    EXPECT_EQ(configuration_match(unit_circle, far_point, end, 17, h1, h2, 3), HELP_POINTS_MISMATCH);
    expect_point(h2.point, {5, 0});
    // The reversed direction: the far-side point seen from the other way.
    h1.point = {-1, 0};
    EXPECT_EQ(configuration_match(unit_circle, far_point, end, 16, h1, h2, 1), HELP_POINTS_REVERSED);
}

TEST(GeometryHelpPoints, SolveHonoursTheHelpPoint)
{
    closest_end h1, h2;
    // No help points: the closest pair.
    EXPECT_EQ(help_point_solve(unit_circle, far_point, dimension_end_data(), 1, h1, h2), HELP_POINTS_MATCH);
    expect_point(h1.point, {1, 0});
    // A help point on the far side.
    dimension_end_data end = help_on_first({-0.5, 0.1});
    EXPECT_EQ(help_point_solve(unit_circle, far_point, end, 17, h1, h2), HELP_POINTS_MATCH);
    expect_point(h1.point, {-1, 0});
    expect_point(h2.point, {5, 0});
    EXPECT_NEAR(help_point_distance(17, unit_circle, far_point, 1, end), 6.0, 1e-12);
    // The same dimension seen from the point: its help data in the call's order.
    EXPECT_NEAR(help_point_distance(17, far_point, unit_circle, 0, end.exchanged()), 6.0, 1e-12);
    // The first end flipped: the near side.
    end.sign_flags = 2;
    EXPECT_EQ(help_point_solve(unit_circle, far_point, end, 16, h1, h2), HELP_POINTS_MATCH);
    expect_point(h1.point, {1, 0});
    // Two ellipses by their help parameters: the pair refined from them.
    const plain_geometry e1 = plain_geometry::ellipse(geometry_reference::ellipse_at({0, 0}, 0, 2, 1));
    const plain_geometry e2 = plain_geometry::ellipse(geometry_reference::ellipse_at({6, 0}, 0, 2, 1));
    dimension_end_data both;
    both.help_location_count = 2;
    for (int i = 0; i < 2; ++i) {
        both.on[i].has_location = 1;
        both.on[i].parameter_set = 1;
    }
    both.on[0].parameter = 0.1;
    both.on[1].parameter = pi - 0.1;
    closest_end k1 = fresh_help_location(e1), k2 = fresh_help_location(e2);
    EXPECT_EQ(help_point_solve(e1, e2, both, 14, k1, k2), HELP_POINTS_MATCH);
    expect_point(help_location_point(e1, k1), {2, 0}, 1e-8);
    expect_point(help_location_point(e2, k2), {4, 0}, 1e-8);
}

TEST(GeometryHelpPoints, MatchDimensionValue)
{
    const dimension_end_data end = help_on_first({0.9, 0.1});
    closest_end h1, h2;
    EXPECT_EQ(match_dimension_value(unit_circle, far_point, end, 16, 4.0, h1, h2), 1);
    expect_point(h1.point, {1, 0});
    // -6: the far side with the direction reversed.
    EXPECT_EQ(match_dimension_value(unit_circle, far_point, end, 16, -6.0, h1, h2), -1);
    expect_point(h1.point, {-1, 0});
    EXPECT_EQ(match_dimension_value(unit_circle, far_point, end, 16, 6.0, h1, h2), 0);
    // A zero distance to a point on the circle is found by flipping the far
    // side over: the points meet with the direction reversed.
    const plain_geometry touching = plain_geometry::point({1, 0});
    const dimension_end_data off = help_on_first({-1, 0});
    EXPECT_EQ(match_dimension_value(unit_circle, touching, off, 17, 0.0, h1, h2), -1);
    expect_point(h1.point, {1, 0});
    // Touching without circles: a zero value matched by the closest pair when
    // the help parameter attaches elsewhere.
    const plain_geometry e = plain_geometry::ellipse(geometry_reference::ellipse_at({0, 0}, 0, 3, 1));
    dimension_end_data on_ellipse;
    on_ellipse.help_location_count = 1;
    on_ellipse.on[0].has_location = 1;
    on_ellipse.on[0].parameter = -pi / 2;
    closest_end k1 = fresh_help_location(e), k2;
    EXPECT_EQ(match_dimension_value(e, plain_geometry::point({0, 1}), on_ellipse, 14, 0.0, k1, k2), 1);
    EXPECT_NEAR(k1.parameter, pi / 2, 1e-9);
    EXPECT_EQ(match_dimension_value(e, plain_geometry::point({0, 1}), on_ellipse, 14, 2.0, k1, k2), 1);
    EXPECT_NEAR(k1.parameter, -pi / 2, 1e-9);
}

TEST(GeometryHelpPoints, PairSatisfiedAndRefresh)
{
    dimension_end_data end = help_on_first({0.9, 0.1});
    end.value = 4.0;
    EXPECT_EQ(dimension_pair_satisfied(unit_circle, far_point, end, 16, 1), 1);
    end.value = 6.0;
    EXPECT_EQ(dimension_pair_satisfied(unit_circle, far_point, end, 16, 1), 0);
    // Without help points and code: measured from the circle's centre.
    dimension_end_data plain;
    plain.value = 5.0;
    EXPECT_EQ(dimension_pair_satisfied(unit_circle, far_point, plain, 0, 1), 1);
    EXPECT_EQ(dimension_pair_satisfied(far_point, unit_circle, plain, 0, 0), 1);

    closest_end h1, h2;
    EXPECT_EQ(refreshed_dimension_help_points(unit_circle, far_point, plain, 1, 0, 0.0, h1, h2), 0);
    // -4 under code 17: the near side with the direction reversed.
    EXPECT_EQ(refreshed_dimension_help_points(unit_circle, far_point, end, 17, 1, -4.0, h1, h2), 1);
    expect_point(h1.point, {1, 0});
    // Without the value: the configuration of 17 solved for, the far side.
    EXPECT_EQ(refreshed_dimension_help_points(unit_circle, far_point, end, 17, 0, 0.0, h1, h2), 1);
    expect_point(h1.point, {-1, 0});
}

TEST(GeometryHelpPoints, DistanceWithoutHelpPoints)
{
    const plain_geometry line = plain_geometry::line({0, 3}, {1, 0});
    const dimension_end_data none;
    // Without a code a circle is measured from its centre.
    EXPECT_NEAR(help_point_distance(0, unit_circle, line, 1, none), 3.0, 1e-15);
    EXPECT_NEAR(help_point_distance(0, line, unit_circle, 0, none), 3.0, 1e-15);
    // With a code: the closest pair.
    EXPECT_NEAR(help_point_distance(1, unit_circle, line, 1, none), 2.0, 1e-15);
    EXPECT_NEAR(help_point_distance(0, unit_circle, plain_geometry::circle({3, 4}, 2.0), 1, none), 5.0, 1e-15);
    EXPECT_NEAR(help_point_distance(1, unit_circle, plain_geometry::circle({3, 4}, 2.0), 1, none), 2.0, 1e-12);
}

TEST(GeometryHelpPoints, FailedSearchesAnswerTheSentinels)
{
    // A pair whose closest-pair search fails: -(res_linear / res_angular),
    // -1000 with the default settings.
    const plain_geometry e = plain_geometry::ellipse(geometry_reference::ellipse_at({0, 0}, 0, 3, 1));
    const plain_geometry lost = plain_geometry::point({not_a_number, not_a_number});
    EXPECT_DOUBLE_EQ(help_point_distance(0, lost, e, 1, dimension_end_data()), -1000.0);
    // A help-point solve that fails: -res_linear.
    dimension_end_data end = help_on_first({});
    end.on[0].parameter_set = 1;
    gcCircle_w c({not_a_number, 0, 0}, 1.0);
    gc_curve_evaluator lost_curve(c, transform2(), 0);
    const geometry_values curve(plain_geometry::other(ZEM_PARAMETRIC, {}), &lost_curve);
    EXPECT_EQ(help_point_distance(0, curve, e, 1, end), -1e-8);
}

TEST(GeometryHelpPoints, AgreementAndSides)
{
    const plain_geometry e = plain_geometry::ellipse(geometry_reference::ellipse_at({0, 0}, 0, 3, 1));
    EXPECT_EQ(help_points_agree(e, {{}, 0.001}, {{}, 2 * pi - 0.001}), 1);
    EXPECT_EQ(help_points_agree(e, {{}, 0.0}, {{}, 1.0}), 0);
    EXPECT_EQ(help_points_agree(e, {{}, 0.2}, {{}, 0.2 + 4 * pi}), 1);
    EXPECT_EQ(help_points_agree(unit_circle, {{1, 0}, 0}, {{std::cos(0.017), std::sin(0.017)}, 0}), 1);
    EXPECT_EQ(help_points_agree(unit_circle, {{1, 0}, 0}, {{std::cos(0.018), std::sin(0.018)}, 0}), 0);
    EXPECT_EQ(help_points_agree(unit_circle, {{1, 0}, 0}, {{1, 0}, 0}), 1);
    EXPECT_EQ(help_points_agree(plain_geometry::line({0, 0}, {1, 0}), {{1, 0}, 0}, {{9, 0}, 0}), 1);
    EXPECT_EQ(help_points_agree(far_point, {}, {}), 0);

    help_end_data a, b;
    EXPECT_EQ(help_points_same_side(unit_circle, plain_geometry::point({3, 1}), plain_geometry::point({2, -1}), a, b),
              1);
    b.has_location = 1;
    b.point = {-1, 0};
    EXPECT_EQ(help_points_same_side(unit_circle, plain_geometry::point({3, 1}), plain_geometry::point({2, -1}), a, b),
              0);

    dimension_end_data end;
    end.on[0].has_location = 1;
    end.on[0].point = {1, 0};
    EXPECT_EQ(help_points_opposed(unit_circle, plain_geometry::circle({5, 0}, 1), end), 0);
    end.on[1].has_location = 1;
    end.on[1].point = {6, 0};
    EXPECT_EQ(help_points_opposed(unit_circle, plain_geometry::circle({5, 0}, 1), end), 0);
    end.on[1].point = {4, 0};
    EXPECT_EQ(help_points_opposed(unit_circle, plain_geometry::circle({5, 0}, 1), end), 1);
}

TEST(GeometryHelpPoints, TriangleAgreement)
{
    const plain_geometry l1 = plain_geometry::line({0, 0}, {1, 0});
    const plain_geometry l2 = plain_geometry::line({0, 1}, {1, 0});
    const plain_geometry l3 = plain_geometry::line({0, 2}, {1, 0});
    const dimension_end_data none;
    EXPECT_EQ(triangle_help_points_agree(l1, l2, l3, none, none, none, 0, 0, 0), 1);
    // Three circles in a row: the pair (1, 3) attaches on circle 2's far side
    // of nothing, so circle 1's two attachment points agree, as do circle 3's.
    const plain_geometry c1 = plain_geometry::circle({0, 0}, 1), c2 = plain_geometry::circle({4, 0}, 1),
                         c3 = plain_geometry::circle({8, 0}, 1);
    EXPECT_EQ(triangle_help_points_agree(c1, c2, c3, none, none, none, 1, 1, 1), 0);
    // Three circles on a triangle: each circle's two attachments point to
    // different neighbours, more than a degree apart.
    const plain_geometry t3 = plain_geometry::circle({2, 5}, 1);
    EXPECT_EQ(triangle_help_points_agree(c1, c2, t3, none, none, none, 1, 1, 1), 0);
}

TEST(GeometryHelpPoints, CurveParameters)
{
    const plain_geometry e = plain_geometry::ellipse(geometry_reference::ellipse_at({0, 0}, 0, 3, 1));
    dimension_end_data end;
    double t = 9;
    EXPECT_EQ(end_parameter_on_curve(t, e, end, plain_geometry::point({0, 5})), 1);
    EXPECT_NEAR(t, pi / 2, 1e-9);
    end.on[0].has_location = 1;
    end.on[0].parameter = 0.25;
    EXPECT_EQ(end_parameter_on_curve(t, e, end, plain_geometry::point({0, 5})), 1);
    EXPECT_EQ(t, 0.25);
    // Closest parameters from the end's help locations, or the pair search.
    EXPECT_EQ(closest_parameters(t, e, &end, plain_geometry::point({5, 0})), 1);
    EXPECT_NEAR(std::remainder(t, 2 * pi), 0.0, 1e-9);
    EXPECT_EQ(closest_parameters(t, e, nullptr, plain_geometry::point({-5, 0})), 1);
    EXPECT_NEAR(std::remainder(t - pi, 2 * pi), 0.0, 1e-9);

    gcCircle_w circle({8, 0, 0}, 1.0);
    gc_curve_evaluator c(circle, transform2(), 0);
    const geometry_values curve(plain_geometry::other(ZEM_PARAMETRIC, {8, 0}), &c);
    dimension_end_data both;
    both.on[0].has_location = 1;
    both.on[0].parameter = 0.1;
    both.on[1].has_location = 1;
    both.on[1].parameter = pi - 0.1;
    double t1 = 0, t2 = 0;
    EXPECT_EQ(curve_pair_parameters(t1, t2, e, curve, both), 1);
    EXPECT_NEAR(std::remainder(t1, 2 * pi), 0.0, 1e-8);
    EXPECT_NEAR(std::remainder(t2 - pi, 2 * pi), 0.0, 1e-8);
    EXPECT_EQ(end_parameter_on_curve(t, e, dimension_end_data(), curve), 0);
}

TEST(GeometryHelpPoints, SolveBranchesByHelpData)
{
    const plain_geometry e = plain_geometry::ellipse(geometry_reference::ellipse_at({0, 0}, 0, 3, 1));
    const plain_geometry line = plain_geometry::line({0, 4}, {1, 0});
    help_end_data on_ellipse;
    on_ellipse.has_location = 1;
    on_ellipse.parameter = pi / 2;
    on_ellipse.parameter_set = 1;

    // The ellipse end by its parameter, nothing on the line: the foot on the line.
    dimension_end_data end;
    end.on[0] = on_ellipse;
    closest_end h1 = fresh_help_location(e), h2 = fresh_help_location(line);
    ASSERT_EQ(help_point_solve(e, line, end, 14, h1, h2), HELP_POINTS_MATCH);
    EXPECT_EQ(h1.parameter, pi / 2);
    expect_point(h2.point, {0, 4});
    EXPECT_EQ(help_points_attach(e, line, end, 14, h1, h2), 1);
    // The same with the geometries in the other order.
    closest_end k1 = fresh_help_location(line), k2 = fresh_help_location(e);
    ASSERT_EQ(help_point_solve(line, e, end.exchanged(), 14, k1, k2), HELP_POINTS_MATCH);
    expect_point(k1.point, {0, 4});
    EXPECT_EQ(k2.parameter, pi / 2);

    // The ellipse by its parameter, a help point on a circle: the pair refined
    // from both, then compared with the code (the circle's near side: 10 + 2 + 4).
    const plain_geometry circle = plain_geometry::circle({0, 5}, 1.0);
    end.on[1].has_location = 1;
    end.on[1].point = {0.1, 4.2};
    ASSERT_EQ(help_point_solve(e, circle, end, 16, h1, h2), HELP_POINTS_MATCH);
    expect_point(h2.point, {0, 4}, 1e-9);
    // The first sign is not compared on an ellipse: 17 matches as well.
    EXPECT_EQ(help_point_solve(e, circle, end, 17, h1, h2), HELP_POINTS_MATCH);
    EXPECT_EQ(help_point_solve(e, circle, end, 10, h1, h2), HELP_POINTS_REVERSED);
    EXPECT_EQ(help_point_solve(e, circle, end, 12, h1, h2), HELP_POINTS_MISMATCH);

    // Only the point end has a help location and the first geometry is a
    // circle: the circle point nearest it.
    dimension_end_data second;
    second.on[1].has_location = 1;
    second.on[1].point = {5, 0};
    closest_end c1, c2;
    ASSERT_EQ(help_point_solve(unit_circle, far_point, second, 16, c1, c2), HELP_POINTS_MATCH);
    expect_point(c1.point, {1, 0});
    expect_point(c2.point, {5, 0});
}
