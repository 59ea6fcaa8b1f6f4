// The two-constraint placements with a symmetry edge, on value-held geometry
// against analytic references.

#include "constructive/constructions/placement_constraint.h"
#include "constructive/placement/one_constraint.h"
#include "constructive/placement/symmetric_placements.h"
#include "interface/zem_codes.h"
#include "model/dimension_end.h"
#include "model/node_geometry.h"
#include "model/transform2.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double pi = 3.141592653589793;

vector2 dir_deg(double deg) { return {std::cos(deg * pi / 180.0), std::sin(deg * pi / 180.0)}; }

placement_constraint record(frustum_geometry& moving, frustum_geometry& solved, double value,
                            frustum_geometry* partner = nullptr, dimension_end* end = nullptr)
{
    placement_constraint r;
    r.moving = &moving;
    r.solved = &solved;
    r.value = value;
    r.partner = partner;
    r.dimension = end;
    r.moving_at_first_end = 1;
    return r;
}

// The member edge record of member about axis with its partner: the value
// the edge measures.
placement_constraint member_edge(frustum_geometry& member, frustum_geometry& partner, frustum_geometry& axis,
                                 dimension_end* end)
{
    return record(member, partner, symmetry_member_value(partner, axis), &axis, end);
}

struct moved_line {
    vector2 point;
    vector2 direction;
};

moved_line moved(const transform2& t, vector2 p, vector2 d)
{
    t.apply_to_point(p);
    t.apply_to_direction(d);
    return {p, d};
}

// The signed offset of a line from the x axis (its y at x = 0 when it is
// parallel to it).
double offset_from_x_axis(const moved_line& l) { return l.point.y - l.point.x * l.direction.y / l.direction.x; }

}  // namespace

// A member line turned parallel to the axis ends at its partner's distance on
// the other side; turned to cross the axis it crosses where its partner does.
TEST(symmetric_placements, a_member_line_at_an_angle_takes_the_partners_place_on_the_axis)
{
    dimension_end end(nullptr, nullptr, ZEM_SYMMETRIC);
    line_geometry axis({0.0, 0.0}, {1.0, 0.0});
    {
        line_geometry partner({2.0, 4.0}, {1.0, 0.0});
        line_geometry member({1.0, -1.0}, dir_deg(5.0));
        transform2 t;
        ASSERT_EQ(place_member_line_at_angle(member_edge(member, partner, axis, &end), record(member, axis, 0.0), t),
                  2);
        const moved_line m = moved(t, member.point, member.dir);
        EXPECT_NEAR(m.direction.cross({1.0, 0.0}), 0.0, 1e-12);
        EXPECT_NEAR(offset_from_x_axis(m), -4.0, 1e-12);
    }
    {
        line_geometry partner({3.0, 0.0}, dir_deg(-30.0));
        line_geometry member({-1.0, 2.0}, dir_deg(10.0));
        transform2 t;
        ASSERT_EQ(place_member_line_at_angle(member_edge(member, partner, axis, &end),
                                             record(member, axis, -30.0 * pi / 180.0), t),
                  2);
        const moved_line m = moved(t, member.point, member.dir);
        EXPECT_NEAR(std::fabs(m.direction.cross({1.0, 0.0})), 0.5, 1e-12);
        // It crosses the axis at x = 3.
        const double at = m.point.x - m.point.y * m.direction.x / m.direction.y;
        EXPECT_NEAR(at, 3.0, 1e-12);
    }
}

// A geometry that is a member of two symmetries: the image of the first
// partner, then of the second; records that move different geometries
// compose nothing.
TEST(symmetric_placements, a_double_member_takes_both_images_only_for_one_geometry)
{
    dimension_end end1(nullptr, nullptr, ZEM_SYMMETRIC), end2(nullptr, nullptr, ZEM_SYMMETRIC);
    line_geometry a1({0.0, 0.0}, {1.0, 0.0});
    line_geometry a2({0.0, 0.0}, {0.0, 1.0});
    line_geometry p1({0.0, 2.0}, {1.0, 0.0});
    line_geometry p2({5.0, -2.0}, {-1.0, 0.0});
    line_geometry member({1.0, -1.0}, dir_deg(10.0));
    line_geometry other({1.0, -1.0}, dir_deg(40.0));
    transform2 t;
    EXPECT_EQ(place_double_member(member_edge(member, p1, a1, &end1), member_edge(other, p2, a2, &end2), t), -1);
    EXPECT_TRUE(t.is_identity());
    ASSERT_EQ(place_double_member(member_edge(member, p1, a1, &end1), member_edge(member, p2, a2, &end2), t), 2);
    const moved_line m = moved(t, member.point, member.dir);
    EXPECT_NEAR(m.direction.cross({1.0, 0.0}), 0.0, 1e-12);
    EXPECT_NEAR(offset_from_x_axis(m), -2.0, 1e-12);
}

// An axis between two parallel members, turned by its angle: -1 unless the
// turned axis is parallel to them, then through the midpoint of their line
// points.
TEST(symmetric_placements, an_axis_at_an_angle_between_parallel_members)
{
    dimension_end end(nullptr, nullptr, ZEM_SYMMETRIC);
    line_geometry reference({0.0, -7.0}, {1.0, 0.0});
    line_geometry p({0.0, 1.0}, {1.0, 0.0});
    line_geometry q({4.0, 5.0}, {-1.0, 0.0});
    line_geometry axis({0.5, 2.0}, dir_deg(20.0));
    transform2 t;
    EXPECT_EQ(place_axis_at_angle(record(axis, p, 0.0, &q, &end), record(axis, reference, 30.0 * pi / 180.0), t), -1);
    EXPECT_TRUE(t.is_identity());
    ASSERT_EQ(place_axis_at_angle(record(axis, p, 0.0, &q, &end), record(axis, reference, 0.0), t), 2);
    const moved_line m = moved(t, axis.point, axis.dir);
    EXPECT_NEAR(m.direction.cross({1.0, 0.0}), 0.0, 1e-12);
    EXPECT_NEAR(offset_from_x_axis(m), 3.0, 1e-12);
    // The line points' midpoint (2, 3) lies on it.
    EXPECT_NEAR(m.direction.cross(vector2(2.0, 3.0) - m.point), 0.0, 1e-12);
}
