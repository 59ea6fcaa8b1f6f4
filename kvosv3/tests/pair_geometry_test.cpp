// Pair geometry of records: freedoms removed, coincidence by kind, the total
// order, measures, separations, 2D projections, and the record builders of
// the carriers.

#include "test_application.h"

#include "math/constants.h"
#include "model/dimension_cache3.h"
#include "model/geometry_cache3.h"
#include "placement/carriers3.h"
#include "placement/derived_geometry3.h"
#include "placement/planar_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace kit_reference;

// Checks what geometry records say about themselves and each other without a graph of nodes,
// against values worked out by hand. Plain test_geometry objects are wrapped in geometry_cache3,
// which is then asked for coincidence, order, measures, offsets and projections, or handed to the
// carriers as their source. The caches are given the addresses of these objects, so each object is
// a local that lives as long as its cache. Tolerances are taken from the current context where a
// case sits on the border.
class PairGeometry3 : public kit_test {
protected:
    test_application app;
};

TEST_F(PairGeometry3, FreedomsRemovedByTypeAndKinds)
{
    struct row {
        int type, k1, k2, expected;
    };
    // The count depends on the kinds as much as on the type. Coincidence removes 3 freedoms
    // between two points but 1 between a point and a cylinder, and a distance removes 1 where a
    // plane meets a set but 0 between a line and a set.
    const row rows[] = {
        {ZEM3_PARALLEL, ZEM3_POINT, ZEM3_PLANE, 2},  {ZEM3_PARALLEL, ZEM3_LINE, ZEM3_LINE, 2},
        {ZEM3_ANGLE, ZEM3_SET, ZEM3_SET, 1},         {ZEM3_PERPENDICULAR, ZEM3_LINE, ZEM3_PLANE, 1},
        {ZEM3_COINCIDENT, ZEM3_POINT, ZEM3_POINT, 3}, {ZEM3_COINCIDENT, ZEM3_POINT, ZEM3_CYLINDER, 1},
        {ZEM3_COINCIDENT, ZEM3_CIRCLE, ZEM3_SPHERE, 3}, {ZEM3_COINCIDENT, ZEM3_CYLINDER, ZEM3_CIRCLE, 2},
        {ZEM3_COINCIDENT, ZEM3_SPHERE, ZEM3_LINE, 2}, {ZEM3_CONCENTRIC, ZEM3_POINT, ZEM3_SPHERE, 3},
        {ZEM3_CONCENTRIC, ZEM3_LINE, ZEM3_CYLINDER, 2}, {ZEM3_CONCENTRIC, ZEM3_PLANE, ZEM3_POINT, 1},
        {concentric_pair_type3, ZEM3_CIRCLE, ZEM3_POINT, 1}, {concentric_pair_type3, ZEM3_SPHERE, ZEM3_POINT, 3},
        {concentric_pair_type3, ZEM3_LINE, ZEM3_CYLINDER, 2}, {ZEM3_DISTANCE, ZEM3_PLANE, ZEM3_SET, 1},
        {ZEM3_DISTANCE, ZEM3_LINE, ZEM3_SET, 0},      {ZEM3_DISTANCE, ZEM3_CIRCLE, ZEM3_SPHERE, 1},
        {ZEM3_TANGENT, ZEM3_CYLINDER, ZEM3_CYLINDER, 1}, {tangent_pair_type3, ZEM3_CIRCLE, ZEM3_CIRCLE, 1},
        {ZEM3_COINCIDENT, ZEM3_PLANE, no_geometry_kind3, 1}, {ZEM3_COINCIDENT, ZEM3_PLANE, variable_kind3, 0},
        {ZEM3_RADIUS, no_geometry_kind3, ZEM3_POINT, 0},
    };
    for (const row& r : rows) {
        // Only the kinds are filled in, since the count must come out without positions,
        // directions or radii.
        geometry_cache3 g1, g2;
        g1.set_kind(r.k1);
        g2.set_kind(r.k2);
        dimension_cache3 d(nullptr, new internal_dimension3(r.type, 1.0, 0, 0));
        EXPECT_EQ(d.freedoms_removed(g1, g2), r.expected) << r.type << " " << r.k1 << " " << r.k2;
    }
}

struct coincidence_case {
    std::string name;
    test_geometry a, b;
    int expected;
};

TEST_F(PairGeometry3, CoincidenceByKind)
{
    // The border rows are built from the tolerance in force: parallel lines exactly this far apart
    // no longer coincide, while half of it still makes them one line. Opposite directions make no
    // difference.
    const double lin = current_context3().res_linear;
    // A circle lies on a sphere when the squared centre distance and the squared circle radius add
    // up to the squared sphere radius: 1 + 3 = 4 fits the radius of 2, while 1 + 2.25 = 3.25 does
    // not. The tilted circle has matching numbers but fails, because its normal does not point
    // along the line of centres.
    const coincidence_case cases[] = {
        {"point at a circle's centre", {ZEM3_POINT, {0, 0, 0}}, {ZEM3_CIRCLE, {0, 0, 0}, {0, 0, 1}, 2.0}, 0},
        {"point on a circle", {ZEM3_POINT, {0, 2, 0}}, {ZEM3_CIRCLE, {0, 0, 0}, {0, 0, 1}, 2.0}, 1},
        {"point at the circle's radius off its plane", {ZEM3_POINT, {0, 0, 2}}, {ZEM3_CIRCLE, {0, 0, 0}, {0, 0, 1}, 2.0}, 0},
        {"lines through one point", {ZEM3_LINE, {0, 0, 0}, {1, 0, 0}}, {ZEM3_LINE, {0, 0, 0}, {0, 1, 0}}, 0},
        {"parallel lines res_l apart", {ZEM3_LINE, {0, 0, 0}, {1, 0, 0}}, {ZEM3_LINE, {0, lin, 0}, {-1, 0, 0}}, 0},
        {"one line twice", {ZEM3_LINE, {0, 0, 0}, {1, 0, 0}}, {ZEM3_LINE, {5, 0.5 * lin, 0}, {-1, 0, 0}}, 1},
        {"line in a plane", {ZEM3_LINE, {0, 0, 1}, {1, 0, 0}}, {ZEM3_PLANE, {3, 3, 1}, {0, 0, -1}}, 1},
        {"ruling of a cylinder", {ZEM3_LINE, {2, 0, 9}, {0, 0, 1}}, {ZEM3_CYLINDER, {0, 0, 0}, {0, 0, 1}, 2.0}, 1},
        {"circle on a sphere", {ZEM3_CIRCLE, {0, 0, 1}, {0, 0, 1}, std::sqrt(3.0)}, {ZEM3_SPHERE, {0, 0, 0}, {0, 0, 1}, 2.0}, 1},
        {"circle off a sphere", {ZEM3_CIRCLE, {0, 0, 1}, {0, 0, 1}, 1.5}, {ZEM3_SPHERE, {0, 0, 0}, {0, 0, 1}, 2.0}, 0},
        {"sphere and circle", {ZEM3_SPHERE, {0, 0, 0}, {0, 0, 1}, 2.0}, {ZEM3_CIRCLE, {0, 0, -1}, {0.6, 0, 0.8}, std::sqrt(3.0)}, 0},
        {"circle in a cylinder", {ZEM3_CIRCLE, {0, 0, 4}, {0, 0, -1}, 2.0}, {ZEM3_CYLINDER, {0, 0, 0}, {0, 0, 1}, 2.0}, 1},
        {"equal spheres", {ZEM3_SPHERE, {1, 1, 1}, {0, 0, 1}, 2.0}, {ZEM3_SPHERE, {1, 1, 1}, {0, 0, 1}, 2.0}, 1},
        {"planes one apart", {ZEM3_PLANE, {0, 0, 0}, {0, 0, 1}}, {ZEM3_PLANE, {0, 0, 1}, {0, 0, 1}}, 0},
        {"sets never", {ZEM3_SET, {0, 0, 0}}, {ZEM3_SET, {0, 0, 0}}, 0},
    };
    for (const coincidence_case& c : cases) {
        // The caches refer to these copies by address, so they have to outlast the check below.
        test_geometry a = c.a, b = c.b;
        geometry_cache3 ga(&a), gb(&b);
        EXPECT_EQ(ga.coincides_with(0, gb, 0), c.expected) << c.name;
    }
    // By class a circle reads as its axis.
    test_geometry circle{ZEM3_CIRCLE, {0, 0, 0}, {0, 0, 1}, 2.0}, axis{ZEM3_LINE, {0, 0, 5}, {0, 0, 1}};
    geometry_cache3 gc(&circle), gl(&axis);
    // With both flags at 1 the circle stands for its axis, which is the z axis and so the same
    // line as the other record. With 0 it is a ring of radius 2 that the line passes through
    // without touching.
    EXPECT_EQ(gc.coincides_with(1, gl, 1), 1);
    EXPECT_EQ(gc.coincides_with(0, gl, 0), 0);
}

TEST_F(PairGeometry3, TheGeometryOrder)
{
    const double lin = current_context3().res_linear;
    test_geometry p{ZEM3_POINT, {9, 9, 9}}, l{ZEM3_LINE, {0, 0, 0}, {1, 0, 0}};
    test_geometry l_same{ZEM3_LINE, {0.5 * lin, 0, 0}, {-1, 0, 0}}, l_other{ZEM3_LINE, {0, 0, 0}, {0, 1, 0}};
    test_geometry q{ZEM3_POINT, {9, 9 + 2 * lin, 0}};
    geometry_cache3 gp(&p), gl(&l), gs(&l_same), go(&l_other), gq(&q);
    // The kind decides before the coordinates do, and swapping the two records flips the sign.
    EXPECT_EQ(gp.order(gl), 1);
    EXPECT_EQ(gl.order(gp), -1);
    // Reversed direction and a small shift along the line itself give the same line, so the order
    // has to be 0.
    EXPECT_EQ(gl.order(gs), 0);
    EXPECT_EQ(gl.order(go), 1);  // |x| larger
    EXPECT_EQ(go.order(gl), -1);
    // x is equal and y differs by twice the tolerance, so y settles it. The z values, 9 against 0,
    // would point the other way but are not reached.
    EXPECT_EQ(gp.order(gq), -1);  // y smaller by more than res_l
}

TEST_F(PairGeometry3, MeasuresAndSeparations)
{
    test_geometry x{ZEM3_LINE, {0, 0, 0}, {1, 0, 0}}, y{ZEM3_LINE, {0, 0, 3}, {0, 1, 0}};
    test_geometry plane{ZEM3_PLANE, {0, 0, -2}, {0, 0, 1}}, circle{ZEM3_CIRCLE, {1, 1, 4}, {0, 0, -1}, 3.0};
    test_geometry tilted{ZEM3_LINE, {0, 0, 5}, {0.6, 0, 0.8}}, p{ZEM3_POINT, {1, 2, 3}};
    geometry_cache3 gx(&x), gy(&y), gq(&plane), gc(&circle), gt(&tilted), gp(&p);
    EXPECT_NEAR(gx.measure(ZEM3_ANGLE, gy), kvo_half_pi, 1e-15);
    EXPECT_NEAR(gx.measure(ZEM3_DISTANCE, gy), 3.0, 1e-15);
    EXPECT_NEAR(gc.measure(ZEM3_DISTANCE, gq), 6.0, 1e-15);  // the centre's distance
    // The tilted line has a component along the plane's normal, so it crosses the plane somewhere
    // and the distance is 0 although its own point lies 7 above.
    EXPECT_EQ(gt.measure(ZEM3_DISTANCE, gq), 0.0);
    // This line runs parallel to the plane, which leaves a real gap of 2, from z = 0 down to z =
    // -2.
    EXPECT_NEAR(gx.measure(ZEM3_DISTANCE, gq), 2.0, 1e-15);
    EXPECT_NEAR(gp.measure(ZEM3_DISTANCE, gx), std::hypot(2.0, 3.0), 1e-15);
    EXPECT_NEAR(gx.separation_along(gy, gq), 3.0, 1e-15);
    // Measured along the plane's normal, from z = -2 up to the point at z = 3.
    EXPECT_NEAR(gq.separation_along(gp, gq), 5.0, 1e-15);
    vector3 offset;
    gp.separation_to(offset, gx);
    // The offset leads from the point (1, 2, 3) to its foot (1, 0, 0) on the x axis. Asked from
    // the line, it comes back with the opposite sign.
    EXPECT_NEAR(distance(offset, vector3(0, -2, -3)), 0.0, 1e-15);
    gx.separation_to(offset, gp);
    EXPECT_NEAR(distance(offset, vector3(0, 2, 3)), 0.0, 1e-15);
    gq.separation_to(offset, gp);
    // With a plane as the first record the offset is zero although the point is 5 away, so a zero
    // offset must not be read as contact.
    EXPECT_EQ(offset.length(), 0.0);
    // The circle's normal is at right angles to the line, and that does not count as opposed. Only
    // the reversed line below does.
    EXPECT_EQ(gx.direction_opposed(gc), 0);
    test_geometry minus_x{ZEM3_LINE, {0, 0, 0}, {-1, 0, 0}};
    geometry_cache3 gm(&minus_x);
    EXPECT_EQ(gx.direction_opposed(gm), 1);
    EXPECT_EQ(gq.other_on_negative_side(gp), 0);
    test_geometry below{ZEM3_POINT, {0, 0, -3}};
    geometry_cache3 gb(&below);
    EXPECT_EQ(gq.other_on_negative_side(gb), 1);
    // The same question asked from the point's side has to agree: z = -3 lies below the plane at z
    // = -2, against its normal.
    EXPECT_EQ(gb.on_negative_side_of(gq), 1);
}

TEST_F(PairGeometry3, ProjectionsIntoAPlane)
{
    planar_frame frame;
    frame.set(unit_vector3(0, 0, 1));
    test_geometry circle{ZEM3_CIRCLE, {0, 0, 5}, {0, 0, 1}, 2.0};
    test_geometry cylinder{ZEM3_CYLINDER, {0, 0, 5}, {0, 0, 1}, 2.0};
    geometry_cache3 gc(&circle), gy(&cylinder);
    // The axis along the frame normal and the query on the centre: no
    // direction to take, the centre's image answers (no division by zero).
    vector2d out(9, 9);
    gc.nearest_point_in_plane(out, vector2d(0, 0), frame);
    EXPECT_EQ(out.x, 0.0);
    EXPECT_EQ(out.y, 0.0);
    gy.nearest_point_in_plane(out, vector2d(0, 0), frame);
    EXPECT_EQ(out.x, 0.0);
    gc.nearest_point_in_plane(out, vector2d(3, 4), frame);
    // Only the length is compared, so the check does not depend on which axes the frame has chosen
    // within its plane.
    EXPECT_NEAR(std::hypot(out.x, out.y), 2.0, 1e-15);
    test_geometry line{ZEM3_LINE, {0, 1, 0}, {1, 0, 0}};
    geometry_cache3 gl(&line);
    // Going through the frame in both directions lets the result be checked in space: the foot of
    // (5, 7) on the line y = 1 is (5, 1).
    const vector2d q = frame.to_plane(vector3(5, 7, 0));
    gl.nearest_point_in_plane(out, q, frame);
    const vector3 back = frame.to_space(out);
    EXPECT_NEAR(back.y, 1.0, 1e-14);
    EXPECT_NEAR(back.x, 5.0, 1e-14);
    vector2d a, b;
    test_geometry small{ZEM3_CIRCLE, {5, 0, 0}, {0, 0, 1}, 1.0};
    geometry_cache3 gs(&small);
    // The circles have radii 2 and 1 with centres 5 apart, so they do not overlap. The checks ask
    // that each returned point lies on its own circle, the first on the large one and the second
    // on the small one.
    gc.closest_points_in_plane(a, b, gs, unit_vector3(0, 0, 1));
    const vector3 on_big = frame.to_space(a), on_small = frame.to_space(b);
    EXPECT_NEAR(std::hypot(on_big.x, on_big.y), 2.0, 1e-14);
    EXPECT_NEAR(std::hypot(on_small.x - 5, on_small.y), 1.0, 1e-14);
}

TEST_F(PairGeometry3, CarrierRecordsFromGeometryRecords)
{
    test_geometry l{ZEM3_LINE, {1, 2, 3}, {0, 0, 2}};
    geometry_cache3 g(&l);
    g.set_label(1, 7);
    line3 forward, reversed;
    forward.set_from_g_node(g);
    // The 1 reverses the direction, and the vector is added to the point, whose x goes from 1 to
    // 2.
    reversed.set_from_g_node_offset(g, 1, vector3(1, 0, 0));
    // The record's direction has length 2, so the carrier must have normalised it.
    EXPECT_EQ(forward.direction.z, 1.0);
    EXPECT_EQ(forward.direction.class_word, 7);
    EXPECT_EQ(reversed.direction.z, -1.0);
    // Reversing the direction leaves the class label as it was, so a carrier still belongs to its
    // class whichever way it points.
    EXPECT_EQ(reversed.direction.class_word, 7);
    EXPECT_EQ(reversed.point.x, 2.0);
    test_geometry c{ZEM3_CIRCLE, {0, 0, 1}, {0, 1, 0}, 3.0};
    geometry_cache3 gc(&c);
    gc.set_label(1, 4);
    circle3 circle;
    circle.set_from_g_node(gc);
    EXPECT_EQ(circle.radius, 3.0);
    EXPECT_EQ(circle.direction.class_word, 4);
    cylinder3 cyl;
    test_geometry y{ZEM3_CYLINDER, {0, 0, 0}, {1, 0, 0}, 2.0};
    geometry_cache3 gy(&y);
    // The cylinder follows the same rule as the line: the axis turns round and the point moves by
    // the offset, while the radius stays.
    cyl.set_from_g_node_offset(gy, 1, vector3(0, 0, 1));
    EXPECT_EQ(cyl.direction.x, -1.0);
    EXPECT_EQ(cyl.radius, 2.0);
    EXPECT_EQ(cyl.point.z, 1.0);
    // Incidence tests by kind read the record.
    test_geometry point{ZEM3_POINT, {5, 2, 3}};
    geometry_cache3 gp(&point);
    EXPECT_EQ(line3(vector3(0, 2, 3), unit_vector3(1, 0, 0)).is_incident_with(gp), 1);
    // The circle lies in the plane y = 0 and the line runs parallel to that plane at y = 1, so
    // they cannot touch.
    EXPECT_EQ(line3(vector3(0, 1, 0), unit_vector3(0, 0, 1)).is_incident_with(gc), 0);
    test_geometry sphere{ZEM3_SPHERE, {0, 0, 0}, {0, 0, 1}, 1.0};
    geometry_cache3 gsph(&sphere);
    // Cutting through is not incidence. This plane passes through the sphere's centre, and the
    // next one crosses the cylinder square to its axis, yet both give 0.
    EXPECT_EQ(plane3(vector3(0, 0, 0), unit_vector3(0, 0, 1)).is_incident_with(gsph), 0);
    EXPECT_EQ(plane3(vector3(0, 0, 0), unit_vector3(1, 0, 0)).is_incident_with(gy), 0);
}

}  // namespace
