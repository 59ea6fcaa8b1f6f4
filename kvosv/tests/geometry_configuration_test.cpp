// Configuration codes against the value model of the sign table and closed
// forms worked out here.
#include "geometry/configuration_codes.h"
#include "geometry_reference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using geometry_reference::pi;

plain_geometry circle_at(double x, double r)
{
    return plain_geometry::circle({x, 0.0}, r);
}

// v = s3 D + s1 r1 - s2 r2 of a code.
double model_value(int code, double d, double r1, double r2)
{
    int s1, s2, s3;
    configuration_signs(code, s1, s2, s3);
    return s3 * d + s1 * r1 - s2 * r2;
}

}  // namespace

TEST(GeometryConfiguration, TwoCirclesWithoutHelpPoints)
{
    struct row {
        double r1, r2, d;
        int code;
    } rows[] = {
        {2, 1, 5, 1},   {2, 1, 2.5, 2}, {2, 1, 1.5, 3}, {2, 1, 0.5, 5}, {2, 1, 0, 5},
        {1, 2, 5, 1},   {1, 2, 2.5, 2}, {1, 2, 1.5, 4}, {1, 2, 0.5, 6}, {2, 1, 3, 1},  // touching outside
        {2, 1, 1, 3},                                                                  // touching inside
    };
    const dimension_end_data end;
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.r1 << " " << r.r2 << " " << r.d);
        const int code = configuration_code(circle_at(0, r.r1), circle_at(r.d, r.r2), end);
        EXPECT_EQ(code, r.code);
        // The code's value model answers the (non-negative) gap of that configuration.
        EXPECT_GE(model_value(code, r.d, r.r1, r.r2), -1e-12);
    }
}

TEST(GeometryConfiguration, CircleAndPoint)
{
    const dimension_end_data end;
    EXPECT_EQ(configuration_code(circle_at(0, 2), plain_geometry::point({5, 0}), end), 1);
    EXPECT_EQ(configuration_code(circle_at(0, 2), plain_geometry::point({1, 0}), end), 5);
    EXPECT_EQ(configuration_code(plain_geometry::point({1, 0}), circle_at(0, 2), end), 6);
}

TEST(GeometryConfiguration, NoCircles)
{
    dimension_end_data end;
    const plain_geometry e = plain_geometry::ellipse(geometry_reference::ellipse_at({0, 0}, 0, 3, 1));
    EXPECT_EQ(configuration_code(plain_geometry::point({0, 0}), plain_geometry::line({0, 1}, {1, 0}), end), 0);
    EXPECT_EQ(configuration_code(plain_geometry::point({5, 0}), e, end), 0);
    end.on[1].has_location = 1;
    EXPECT_EQ(configuration_code(plain_geometry::point({5, 0}), e, end), 14);
    EXPECT_EQ(configuration_code(plain_geometry::point({5, 0}), plain_geometry::point({1, 1}), end), 0);
}

TEST(GeometryConfiguration, HelpPointCodesFollowTheValueModel)
{
    // A circle of radius 1 and a point 5 away: the near side measures 4, the far side 6.
    struct row {
        vector2 help;
        int code;
        double value;
    } rows[] = {{{0.9, 0.1}, 16, 4.0}, {{-1.0, 0.2}, 17, 6.0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        dimension_end_data end;
        end.on[0].has_location = 1;
        end.on[0].point = r.help;
        const int code = configuration_code(circle_at(0, 1), plain_geometry::point({5, 0}), end);
        EXPECT_EQ(code, r.code);
        EXPECT_DOUBLE_EQ(model_value(code, 5.0, 1.0, 0.0), r.value);
        // For a tangent dimension a help point counts only on a circle.
        end.d_type = ZEM_TANGENT;
        EXPECT_EQ(configuration_code(circle_at(0, 1), plain_geometry::point({5, 0}), end), r.code);
    }
    // Help on the point only, under a tangent dimension: the plain code.
    dimension_end_data end;
    end.d_type = ZEM_TANGENT;
    end.on[1].has_location = 1;
    end.on[1].point = {5, 0};
    EXPECT_EQ(configuration_code(circle_at(0, 1), plain_geometry::point({5, 0}), end), 1);
}

TEST(GeometryConfiguration, Direction)
{
    vector2 u = configuration_direction({3, 4}, {0, 0}, {9, 9}, {1, 1});
    EXPECT_DOUBLE_EQ(u.x, 0.6);
    u = configuration_direction({1, 1}, {1, 1}, {0, 2}, {0, 0});
    EXPECT_DOUBLE_EQ(u.y, 1.0);
    u = configuration_direction({1, 1}, {1, 1}, {0, 0}, {0, 0});
    EXPECT_DOUBLE_EQ(u.x, std::sqrt(0.5));
    u = configuration_direction({0, 0}, {0, 0}, {0, 0}, {0, 0});
    EXPECT_EQ(u.x, 1.0);
    EXPECT_EQ(u.y, 0.0);
}

TEST(GeometryConfiguration, TargetValues)
{
    dimension_end_data end;
    const plain_geometry l1 = plain_geometry::line({0, 0}, {1, 0});
    const plain_geometry l2 = plain_geometry::line({0, 0}, {0, 1});
    int d_type = -1;
    double value = 9;
    end.d_type = ZEM_PERPENDICULAR;
    struct row {
        int d_type, code;
        double value;
    } logical[] = {
        {ZEM_PERPENDICULAR, 3, -pi / 2}, {ZEM_PERPENDICULAR, 2, pi / 2}, {ZEM_PERPENDICULAR, 0, pi / 2},
        {ZEM_PERPENDICULAR, 4, -pi / 2}, {ZEM_PARALLEL, 1, 0.0},          {ZEM_PARALLEL, 2, pi},
        {ZEM_PARALLEL, 0, pi},           {ZEM_CONCENTRIC, 5, 0.0},         {ZEM_EQUAL_RADIUS, 1, 0.0},
        {ZEM_INTERNAL_OFFSET_POINTS, 1, 0.0},
    };
    for (const row& r : logical) {
        SCOPED_TRACE(testing::Message() << r.d_type << " code " << r.code);
        end.d_type = r.d_type;
        end.value = 42;
        EXPECT_EQ(dimension_target_value(d_type, value, r.code, l1, l2, end), 1);
        EXPECT_EQ(d_type, r.d_type);
        EXPECT_EQ(value, r.value);
    }
    // Distances: the value itself without a code, for angles, between points and lines.
    end.d_type = ZEM_DISTANCE;
    end.value = 4;
    EXPECT_EQ(dimension_target_value(d_type, value, 0, circle_at(0, 2), circle_at(7, 1), end), 1);
    EXPECT_EQ(value, 4.0);
    EXPECT_EQ(dimension_target_value(d_type, value, 1, l1, plain_geometry::point({1, 1}), end), 1);
    EXPECT_EQ(value, 4.0);
    end.sign_flags = 1;
    end.value = -4;
    EXPECT_EQ(dimension_target_value(d_type, value, 0, l1, l2, end), 1);
    EXPECT_EQ(value, 4.0);
    // Circles: the centre distance to reach, and whether the code is the nearest configuration.
    EXPECT_EQ(dimension_target_value(d_type, value, 1, circle_at(0, 2), circle_at(7, 1), end), 1);
    EXPECT_DOUBLE_EQ(value, 7.0);
    EXPECT_EQ(dimension_target_value(d_type, value, 2, circle_at(0, 2), circle_at(7, 1), end), 0);
    EXPECT_DOUBLE_EQ(value, -1.0);
    EXPECT_EQ(dimension_target_value(d_type, value, 16, circle_at(0, 2), circle_at(7, 1), end), 1);
    EXPECT_DOUBLE_EQ(value, 7.0);
}

TEST(GeometryConfiguration, RadiusAndDistanceCombinations)
{
    const double d = 7.5, r1 = 2.0, r2 = 1.25;
    for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17}) {
        SCOPED_TRACE(code);
        const double v = model_value(code, d, r1, r2);
        // The radius of either end from the other radius, the centre distance and the value.
        EXPECT_DOUBLE_EQ(configured_two_radius_offset(code, 1, d, r2, v), r1);
        EXPECT_DOUBLE_EQ(configured_two_radius_offset(code, 0, d, r1, v), r2);
        EXPECT_DOUBLE_EQ(configured_value_with_radius(circle_at(0, r1), code, 1, d, r2), v);
        EXPECT_DOUBLE_EQ(configured_value_with_radius(circle_at(0, r2), code, 0, d, r1), v);
        int s1, s2, s3;
        configuration_signs(code, s1, s2, s3);
        // -s1 (s3 D + s1 r) and -s2 (s2 r - s3 D), D measured to a circle's
        // centre or to the nearest point of other geometry.
        EXPECT_DOUBLE_EQ(configured_circle_distance(circle_at(0, r1), circle_at(d, r2), code, 1),
                         -s1 * (s3 * d + s1 * r1));
        EXPECT_DOUBLE_EQ(configured_circle_distance(circle_at(0, r1), plain_geometry::line({0, 3}, {1, 0}), code, 0),
                         -s2 * (s2 * r1 - s3 * 3.0));
        EXPECT_DOUBLE_EQ(configured_radius_offset(circle_at(0, r2), v, 1, code), -s1 * (v + s2 * r2));
        EXPECT_DOUBLE_EQ(configured_radius_offset(plain_geometry::point({}), v, 0, code), -s2 * (0.0 - v));
    }
}

TEST(GeometryConfiguration, CodedConsistency)
{
    dimension_end_data end;
    const plain_geometry p = plain_geometry::point({5, 0});
    for (int code = 0; code <= 8; ++code)
        EXPECT_EQ(coded_configuration_consistent(p, p, code, end), 1);
    // Circle with a point or line: by the signs alone.
    EXPECT_EQ(coded_configuration_consistent(p, circle_at(0, 1), 16, end), 1);  // s2 = s3
    EXPECT_EQ(coded_configuration_consistent(p, circle_at(0, 1), 13, end), 0);
    EXPECT_EQ(coded_configuration_consistent(circle_at(0, 1), p, 16, end), 1);  // s1 = -s3
    EXPECT_EQ(coded_configuration_consistent(circle_at(0, 1), p, 10, end), 0);
    // Two circles: the help points must be the closest pair.
    end.on[0].has_location = 1;
    end.on[1].has_location = 1;
    end.on[0].point = {1, 0};
    end.on[1].point = {4, 0};
    EXPECT_EQ(coded_configuration_consistent(circle_at(0, 1), circle_at(5, 1), 16, end), 1);
    end.on[0].point = {-1, 0};
    EXPECT_EQ(coded_configuration_consistent(circle_at(0, 1), circle_at(5, 1), 16, end), 0);
    // A parametric curve as the larger type: never.
    EXPECT_EQ(coded_configuration_consistent(p, plain_geometry::other(ZEM_PARAMETRIC, {}), 14, end), 0);
}
