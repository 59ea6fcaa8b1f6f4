// Derived points, lines and planes built from geometry records, their
// factories, and internal records that carry them.

#include "test_application.h"

#include "model/geometry_cache3.h"
#include "placement/derived_geometry3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace kit_reference;

// Each case builds geometry caches over local records, hands them to a derived point, line or
// plane, and reads back both the returned number and the value left in the object. The number is
// 0.0 where the sources determine nothing, such as parallel lines or coincident points, and
// otherwise tells how well they do, up to 1.0 for right angles. The derived objects keep pointers
// to the caches given to them, so the caches have to live at least as long. The last case turns
// this round: caches read derived objects, and the application double counts that it is never
// asked.
class DerivedGeometry3 : public kit_test {
protected:
    test_application app;
};

TEST_F(DerivedGeometry3, Points)
{
    // The two lines are skew: l2 passes 2 above the x axis at x = 3.
    test_geometry l1{ZEM3_LINE, {0, 0, 0}, {1, 0, 0}}, l2{ZEM3_LINE, {3, 0, 2}, {0, 1, 0}};
    test_geometry parallel{ZEM3_LINE, {0, 1, 1}, {-1, 0, 0}}, plane{ZEM3_PLANE, {0, 0, 5}, {0, 0, 1}};
    test_geometry tilted{ZEM3_LINE, {1, 1, 0}, {0, 0.6, 0.8}}, circle{ZEM3_CIRCLE, {4, 4, 4}, {0, 0, 1}, 1.0};
    geometry_cache3 g1(&l1), g2(&l2), gp(&parallel), gq(&plane), gt(&tilted), gc(&circle);
    derived_point p;
    EXPECT_NEAR(p.build_from(&g1, &g2, nullptr), 1.0, 1e-15);
    // The point is the foot of the common perpendicular on l1, not the midpoint (3, 0, 1).
    EXPECT_NEAR(distance(p.value.point, vector3(3, 0, 0)), 0.0, 1e-14);  // on the first line
    EXPECT_EQ(p.build_from(&g1, &gp, nullptr), 0.0);
    // A line and a plane are exchanged: the point where the line meets it.
    EXPECT_NEAR(p.build_from(&gt, &gq, nullptr), 0.8, 1e-15);
    // The plane was passed second but is stored first, so source0 need not be the caller's first
    // argument.
    EXPECT_EQ(p.source0, &gq);
    // The line climbs 0.8 per unit from z = 0, so it reaches z = 5 at 5 / 0.8 = 6.25, where y = 1
    // + 0.6 * 6.25 = 4.75.
    EXPECT_NEAR(distance(p.value.point, vector3(1, 1 + 0.6 * 6.25, 5)), 0.0, 1e-13);
    EXPECT_EQ(p.build_from(&gc, nullptr, nullptr), 1.0);
    EXPECT_EQ(p.value.point.x, 4.0);
    test_geometry x{ZEM3_PLANE, {1, 0, 0}, {1, 0, 0}}, y{ZEM3_PLANE, {0, 2, 0}, {0, 1, 0}};
    geometry_cache3 gx(&x), gy(&y);
    EXPECT_NEAR(p.build_from(&gx, &gy, &gq), 1.0, 1e-15);
    EXPECT_NEAR(distance(p.value.point, vector3(1, 2, 5)), 0.0, 1e-14);
    EXPECT_EQ(p.build_from(&gx, &gx, &gq), 0.0);
}

TEST_F(DerivedGeometry3, Lines)
{
    const double lin = current_context3().res_linear;
    // b is half the linear resolution above a, so the two count as one point, while c is 3 away.
    test_geometry a{ZEM3_POINT, {1, 1, 1}}, b{ZEM3_POINT, {1, 1, 1 + 0.5 * lin}}, c{ZEM3_POINT, {1, 1, 4}};
    geometry_cache3 ga(&a), gb(&b), gc(&c);
    derived_line l;
    EXPECT_EQ(l.build_from2(&ga, &gb), 0.0);
    EXPECT_EQ(l.build_from2(&gc, &ga), 1.0);
    // The direction runs from the second source (z = 1) to the first (z = 4), and the first
    // supplies the line's point.
    EXPECT_NEAR(l.value.direction.z, 1.0, 1e-15);
    EXPECT_EQ(l.value.point.z, 4.0);
    test_geometry l1{ZEM3_LINE, {0, 0, 0}, {1, 0, 0}}, l2{ZEM3_LINE, {5, 0, 3}, {-1, 0, 0}};
    test_geometry same{ZEM3_LINE, {7, 0, 0}, {1, 0, 0}}, skew{ZEM3_LINE, {0, 0, 2}, {0, 1, 0}};
    geometry_cache3 g1(&l1), g2(&l2), gs(&same), gk(&skew);
    // Parallel distinct: through the first line's point, towards the first
    // line from the second, perpendicular to both.
    EXPECT_EQ(l.build_from2(&g1, &g2), 1.0);
    EXPECT_EQ(l.value.point.x, 0.0);
    // From l2 to l1 is (-5, 0, -3); the part along the lines is dropped, which leaves (0, 0, -1).
    EXPECT_NEAR(distance(l.value.direction, vector3(0, 0, -1)), 0.0, 1e-15);
    // Here the separation (7, 0, 0) lies wholly along the line, so no perpendicular part remains
    // to give a direction.
    EXPECT_EQ(l.build_from2(&g1, &gs), 0.0);
    EXPECT_EQ(l.build_from2(&g1, &gk), 1.0);
    EXPECT_NEAR(std::fabs(l.value.direction.z), 1.0, 1e-15);
    test_geometry p1{ZEM3_PLANE, {0, 0, 1}, {0, 0, 1}}, p2{ZEM3_PLANE, {2, 0, 0}, {1, 0, 0}};
    geometry_cache3 gp1(&p1), gp2(&p2);
    EXPECT_NEAR(l.build_from2(&gp1, &gp2), 1.0, 1e-15);
    // The planes z = 1 and x = 2 fix only x and z of the point; y may lie anywhere along the line.
    EXPECT_NEAR(l.value.point.x, 2.0, 1e-14);
    EXPECT_NEAR(l.value.point.z, 1.0, 1e-14);
    EXPECT_EQ(l.build_from2(&gp1, &gp1), 0.0);
}

TEST_F(DerivedGeometry3, Planes)
{
    test_geometry a{ZEM3_POINT, {0, 0, 0}}, b{ZEM3_POINT, {1, 0, 0}}, c{ZEM3_POINT, {2, 0, 0}}, d{ZEM3_POINT, {0, 1, 0}};
    geometry_cache3 ga(&a), gb(&b), gc(&c), gd(&d);
    derived_plane p;
    EXPECT_EQ(p.setup(&ga, &gb, &gc, 1), 0.0);  // collinear
    EXPECT_EQ(p.setup(&ga, &gb, &gd, 1), 1.0);
    EXPECT_NEAR(std::fabs(p.value.direction.z), 1.0, 1e-15);
    test_geometry l1{ZEM3_LINE, {0, 0, 0}, {1, 0, 0}}, l2{ZEM3_LINE, {3, 0, 2}, {1, 0, 0}};
    geometry_cache3 g1(&l1), g2(&l2);
    // Mode 1: the plane containing both lines; mode 2: midway, the separation as normal.
    EXPECT_EQ(p.setup(&g1, &g2, nullptr, 1), 1.0);
    // The plane holds the direction x and the separation z, so its normal is y with either sign.
    EXPECT_NEAR(std::fabs(p.value.direction.y), 1.0, 1e-15);
    EXPECT_EQ(p.value.point.z, 0.0);
    EXPECT_EQ(p.setup(&g1, &g2, nullptr, 2), 1.0);
    EXPECT_NEAR(std::fabs(p.value.direction.z), 1.0, 1e-15);
    EXPECT_NEAR(p.value.point.z, 1.0, 1e-15);
    // Midway between the root points (0, 0, 0) and (3, 0, 2) is (1.5, 0, 1).
    EXPECT_NEAR(p.value.point.x, 1.5, 1e-15);
    // Unmatched sources: no plane, and the factories make nothing.
    geometry_cache3 empty;
    p.value.direction.set(9, 9, 9);
    EXPECT_EQ(p.setup(&empty, &empty, nullptr, 1), 0.0);
    // The unique_ptr frees the object should a factory return one after all.
    EXPECT_EQ(std::unique_ptr<derived_geometry>(new_derived_plane1(&empty, &empty)), nullptr);
    EXPECT_EQ(std::unique_ptr<derived_geometry>(new_derived_plane3(&ga, &gb, &gc)), nullptr);
    std::unique_ptr<derived_geometry> made(new_derived_plane2(&g1, &g2));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind(), ZEM3_PLANE);
    EXPECT_EQ(made->mode, 2);
    // The address of the caller's cache is kept, not a copy; g1 is declared earlier and so
    // outlives made.
    EXPECT_EQ(made->source0, &g1);
}

TEST_F(DerivedGeometry3, InternalRecordsReadTheirObjectsAndNeverTheApplication)
{
    std::unique_ptr<derived_geometry> point(new_derived_point_at(1, 2, 3));
    // The fourth number of the unit vector is its class word, which the factory has to carry over.
    line3 carrier(vector3(4, 5, 6), unit_vector3(0, 1, 0, 8));
    std::unique_ptr<derived_geometry> line(new_derived_line(carrier));
    ASSERT_NE(point, nullptr);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->result()->direction.class_word, 8);
    geometry_cache3 rp, rl;
    rp.set_internal_data(point.get());
    rl.set_internal_data(line.get());
    rl.set_label(1, 3);
    EXPECT_EQ(rp.kind(), ZEM3_POINT);
    EXPECT_EQ(rl.kind(), ZEM3_LINE);
    EXPECT_EQ(rp.position().z, 3.0);
    EXPECT_EQ(rl.direction().y, 1.0);
    // The label set on the record wins over the 8 that the derived line itself carries.
    EXPECT_EQ(rl.direction().class_word, 3);
    rigid_transform3 m;
    m.set_translation(vector3(1, 0, 0));
    rp.transform(m);
    EXPECT_EQ(rp.position().x, 2.0);
    rp.report_motion();
    EXPECT_EQ(app.total_calls(), 0);
    std::unique_ptr<derived_geometry> set(new derived_set);
    geometry_cache3 rs;
    rs.set_internal_data(set.get());
    EXPECT_EQ(rs.kind(), ZEM3_SET);
    EXPECT_EQ(rs.position().x, 0.0);
    rs.set_internal_data(nullptr);  // nothing for null
    EXPECT_EQ(rs.kind(), ZEM3_SET);
}

}  // namespace
