// A point at a distance from a solved point and at an offset from an ellipse:
// normal and critical angles against closed forms, and the round trip of
// measuring the drawn contact's arc, moving P a little and constructing.
#include "constructive/constructions/ellipse_offset.h"
#include "geometry/ellipse.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double res = 1e-8;

vector2 offset_point(const ellipse_values& e, double theta, double offset)
{
    const vector2 x = ellipse_point_at(e, theta);
    return x + unit_vector(ellipse_tangent_at(e, theta)).perpendicular() * offset;
}

double angle_gap(double a, double b)
{
    const double d = std::fabs(normalize_ellipse_angle(a) - normalize_ellipse_angle(b));
    return std::fmin(d, 2.0 * pi - d);
}

}  // namespace

TEST(ConstructiveEllipseOffset, NormalAngles)
{
    const ellipse_values e{{0.0, 0.0}, {1.0, 0.0}, 3.0, 2.0};
    double angles[4];
    // Far outside on the major axis line: the two vertices.
    ASSERT_EQ(ellipse_normal_angles({10.0, 0.0}, e, angles), 2);
    EXPECT_NEAR(angles[0], 0.0, 1e-9);
    EXPECT_NEAR(angles[1], pi, 1e-9);
    // Inside the evolute on the major axis: four, acos(-B) with B = alpha / gamma.
    ASSERT_EQ(ellipse_normal_angles({0.5, 0.0}, e, angles), 4);
    const double c = std::acos(-(0.5 * 3.0) / (4.0 - 9.0));
    EXPECT_NEAR(angles[1], c, 1e-9);
    EXPECT_NEAR(angles[3], 2.0 * pi - c, 1e-9);
    // Off the axes: every angle is a foot of a normal through P.
    const vector2 p(0.8, 0.2);
    const int n = ellipse_normal_angles(p, e, angles);
    EXPECT_EQ(n, 4);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR((p - ellipse_point_at(e, angles[i])).dot(unit_vector(ellipse_tangent_at(e, angles[i]))), 0.0,
                    1e-9);
    // A circle-like ellipse, P at the centre: along P - c and its opposite.
    const ellipse_values round{{1.0, 1.0}, {1.0, 0.0}, 2.0, 2.0};
    const vector2 off(1.0 + 1e-3, 1.0 + 1e-3);
    ASSERT_EQ(ellipse_normal_angles(off, round, angles), 2);
    EXPECT_NEAR(angles[0], pi / 4.0, 1e-6);
    EXPECT_NEAR(angles[1], 5.0 * pi / 4.0, 1e-6);
}

TEST(ConstructiveEllipseOffset, CriticalAnglesAndCodes)
{
    const ellipse_values e{{0.0, 0.0}, {1.0, 0.0}, 3.0, 2.0};
    double order[8];
    int count = 0, cusp = 0;
    // An inner offset beyond b^2/a = 4/3 has cusps: four more angles.
    const int normals = ellipse_critical_angles({0.8, 0.2}, e, -1.6, 1, order, count, cusp);
    EXPECT_EQ(cusp, 1);
    EXPECT_EQ(count, normals + 4);
    for (int i = 1; i < count; ++i)
        EXPECT_LT(order[i - 1], order[i]);
    EXPECT_EQ(ellipse_offset_configuration({0.8, 0.2}, e, -1.6, 0.3), 9);
    // P on the major axis inside (a^2 - b^2)/a = 5/3: 9.
    EXPECT_EQ(ellipse_offset_configuration({1.0, 0.0}, e, 0.5, 0.3), 9);
    // A contact exactly on one of four normal angles: 13.
    double angles[4];
    ASSERT_EQ(ellipse_normal_angles({0.8, 0.2}, e, angles), 4);
    EXPECT_EQ(ellipse_offset_configuration({0.8, 0.2}, e, 0.5, angles[2]), 13);
    // Two normal angles: arcs 1 and 2.
    const int c1 = ellipse_offset_configuration({8.0, 3.0}, e, 0.5, 1.5);
    const int c2 = ellipse_offset_configuration({8.0, 3.0}, e, 0.5, 4.5);
    EXPECT_TRUE((c1 == 1 && c2 == 2) || (c1 == 2 && c2 == 1)) << c1 << " " << c2;
}

// Measure on the drawn sketch, move P slightly, construct: the contact stays
// on the arc drawn, near the drawn contact, and both constraints hold.
TEST(ConstructiveEllipseOffset, RoundTripKeepsTheArc)
{
    const ellipse_values e{{1.0, -2.0}, unit_vector(vector2(2.0, 1.0)), 3.0, 2.0};
    struct {
        vector2 p;
        double offset, theta;
    } cases[] = {
        {{9.0, 3.0}, 0.5, 0.3},    {{9.0, 3.0}, 0.5, 2.6},   // two normal angles
        {{1.0, -1.5}, 0.4, 0.7},   {{1.0, -1.5}, 0.4, 2.0},  // four
        {{1.0, -1.5}, 0.4, 4.0},   {{1.0, -1.5}, 0.4, 5.5},  //
        {{-6.0, 1.0}, -0.5, 1.0},  {{-6.0, 1.0}, -0.5, 4.5},
    };
    for (const auto& c : cases) {
        const vector2 contact = offset_point(e, c.theta, c.offset);
        const double r = (contact - c.p).length();
        const int code = ellipse_offset_configuration(c.p, e, c.offset, c.theta);
        ASSERT_TRUE(code == 1 || code == 2 || (code >= 5 && code <= 8)) << code << " at " << c.theta;
        const vector2 moved = c.p + vector2(0.004, -0.003);
        const vector2 a2(0.0, 0.0);
        vector2 move;
        double theta = 0.0;
        ASSERT_EQ(distance_and_ellipse_offset(moved, {}, r, c.offset, e, code, c.theta, a2, move, theta), 1)
            << c.theta;
        const vector2 x = a2 + move;
        EXPECT_NEAR((x - moved).length(), r, res);
        EXPECT_NEAR((x - offset_point(e, theta, c.offset)).length(), 0.0, res);
        EXPECT_LT(angle_gap(theta, c.theta), 0.05) << c.theta << " -> " << theta;
        // Without the code the construction starts from the current contact.
        ASSERT_EQ(distance_and_ellipse_offset(moved, {}, r, c.offset, e, 9, c.theta, a2, move, theta), 1);
        EXPECT_LT(angle_gap(theta, c.theta), 0.05) << c.theta << " -> " << theta;
    }
}

TEST(ConstructiveEllipseOffset, NormalizedAngles)
{
    EXPECT_EQ(normalize_ellipse_angle(0.0), 0.0);
    EXPECT_NEAR(normalize_ellipse_angle(-0.5), 2.0 * pi - 0.5, 1e-15);
    EXPECT_NEAR(normalize_ellipse_angle(7.0), 7.0 - 2.0 * pi, 1e-15);
    EXPECT_NEAR(normalize_ellipse_angle(2.0 * pi - 1e-16), 0.0, 1e-15);
    const double huge = normalize_ellipse_angle(1e300);
    EXPECT_TRUE(huge >= 0.0 && huge < 2.0 * pi);
    EXPECT_EQ(normalize_ellipse_angle(INFINITY), 0.0);
}

// A contact exactly on a normal angle measures 13; the construction then
// ignores the code and starts from the middle of the arc that begins at
// that angle, where it finds the contact.
TEST(ConstructiveEllipseOffset, ContactOnACriticalAngleStartsInTheNextArc)
{
    const ellipse_values e{{0.0, 0.0}, {1.0, 0.0}, 3.0, 2.0};
    const vector2 p(0.8, 0.2);
    double angles[4];
    ASSERT_EQ(ellipse_normal_angles(p, e, angles), 4);
    for (int i = 0; i < 4; ++i) {
        const double lower = angles[i];
        const double upper = i == 3 ? angles[0] + 2.0 * pi : angles[i + 1];
        // The contact the distance reaches lies in the middle of that arc.
        const double target = (lower + upper) / 2.0;
        const double r = (offset_point(e, target, 0.5) - p).length();
        EXPECT_EQ(ellipse_offset_configuration(p, e, 0.5, lower), 13) << i;
        vector2 move;
        double theta = 0.0;
        ASSERT_EQ(distance_and_ellipse_offset(p, {}, r, 0.5, e, 13, lower, {}, move, theta), 1) << i;
        EXPECT_NEAR((move - p).length(), r, res);
        EXPECT_NEAR((move - offset_point(e, theta, 0.5)).length(), 0.0, res);
        EXPECT_LT(angle_gap(theta, target), 1e-6) << i << ": " << theta << " for " << target;
    }
}

// P on the major axis within (a^2 - b^2)/a of the centre: the measure answers
// 9 and the construction starts from the current contact, on every arc.
TEST(ConstructiveEllipseOffset, PointOnTheMajorAxisStartsFromTheContact)
{
    const ellipse_values e{{0.0, 0.0}, {1.0, 0.0}, 3.0, 2.0};
    const vector2 p(1.0, 0.0);
    for (double theta0 : {0.4, 1.9, 3.6, 5.2}) {
        const int code = ellipse_offset_configuration(p, e, 0.5, theta0);
        EXPECT_EQ(code, 9);
        // The distance the contact reaches after a small move of it.
        const double target = theta0 + 0.02;
        const double r = (offset_point(e, target, 0.5) - p).length();
        vector2 move;
        double theta = 0.0;
        ASSERT_EQ(distance_and_ellipse_offset(p, {}, r, 0.5, e, code, theta0, {}, move, theta), 1) << theta0;
        EXPECT_NEAR((move - p).length(), r, res);
        EXPECT_LT(angle_gap(theta, target), 1e-6) << theta0 << " -> " << theta;
    }
}
