// The planar frame, 2D values and 2D motions, and their conversions with 3D
// motions that turn about the frame normal.

#include "kit_fixture.h"

#include "placement/planar_frame.h"
#include "placement/rigid_transform3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace kit_reference;

// Builds a frame from a normal, sends vectors through its two conversions and measures the results
// with plain vector arithmetic. The 2D values and motions are tested alone, against a rotation
// formula written out in the test. The last test joins both: a 3D motion about the frame normal
// becomes a 2D one and comes back, and both must move a point alike.
class PlanarFrame : public kit_test {};

TEST_F(PlanarFrame, FramesAreRightHandedAndMapTheNormalToTheOrigin)
{
    std::vector<unit_vector3> normals = {unit_vector3(0, 0, 1)};
    for (int i = 0; i < 100; ++i)
        normals.push_back(random_direction());
    for (const unit_vector3& n : normals) {
        planar_frame f;
        f.set(n);
        unit_vector3 perpendicular;
        perpendicular.set_perpendicular(n);
        EXPECT_EQ(f.axis1().x, perpendicular.x);
        const vector3 c = cross3(f.axis1(), f.axis2());
        EXPECT_NEAR(distance(c, n), 0.0, 1e-14);
        const vector2d of_normal = f.to_plane(n);
        EXPECT_NEAR(of_normal.x, 0.0, 1e-15);
        EXPECT_NEAR(of_normal.y, 0.0, 1e-15);
        const vector3 v = random_vector();
        // Going to the plane drops the part of v along n and coming back cannot restore it, so the
        // expected vector is v minus that part.
        const vector3 back = f.to_space(f.to_plane(v));
        EXPECT_NEAR(distance(back, v - dot(v, n) * n), 0.0, 1e-13);
        const line3 l = f.line_through(f.to_plane(v));
        EXPECT_NEAR(l.distance_to_point(v), 0.0, 1e-13);
    }
    planar_frame keeps;
    keeps.set(unit_vector3(0, 0, 1, 4));
    // The second set brings class 9 with another direction, yet the frame's normal goes on
    // carrying the 4 of the first.
    keeps.set(unit_vector3(1, 0, 0, 9));
    EXPECT_EQ(keeps.normal().class_word, 4);
}

TEST_F(PlanarFrame, TwoDimensionalValues)
{
    // The zero vector has no direction of its own; it normalises to x = 1.
    EXPECT_EQ(vector2d(0, 0).normalised().x, 1.0);
    EXPECT_EQ(vector2d(0, 3).normalised().y, 1.0);
    EXPECT_EQ(vector2d(0.6, 0.8).is_unit(), 1);
    EXPECT_EQ(vector2d(0.6, 0.9).is_unit(), 0);
    const double lin = current_context3().res_linear;
    EXPECT_EQ(vector2d(0.5 * lin, 0).is_zero(), 1);
    EXPECT_EQ(vector2d(0, 2 * lin).is_zero(), 0);
    EXPECT_EQ(vector2d(1, 1).coincides(vector2d(1, 1 + 0.5 * lin)), 1);
}

TEST_F(PlanarFrame, TwoDimensionalMotions)
{
    xform2d a, b, mid;
    a.set_rotation(1, 0);
    b.set_rotation(-1, 0);
    // A quarter turn each way: the motion midway is no turn at all, sine 0 and cosine 1. s and c
    // start at 9 so that get has to write both.
    mid.set_midway(a, b);
    double s = 9, c = 9;
    vector2d t;
    mid.get(s, c, t);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(c, 1.0);
    for (int i = 0; i < 50; ++i) {
        const double alpha = uniform(-3, 3), px = uniform(-5, 5), py = uniform(-5, 5);
        xform2d r;
        // Sine and cosine come in doubled, while the expected values below use the plain ones, so
        // the motion has to scale the pair to length one itself.
        r.set_rotation_about(px, py, 2 * std::sin(alpha), 2 * std::cos(alpha));
        vector2d fixed(px, py);
        r.apply_to_point(fixed);
        EXPECT_NEAR(fixed.x, px, 1e-12);
        EXPECT_NEAR(fixed.y, py, 1e-12);
        vector2d p(uniform(-5, 5), uniform(-5, 5));
        vector2d moved = p;
        r.apply_to_point(moved);
        // The rotation sense: (x, y) -> (c x + s y, -s x + c y) about (px, py).
        const double dx = p.x - px, dy = p.y - py;
        EXPECT_NEAR(moved.x, px + std::cos(alpha) * dx + std::sin(alpha) * dy, 1e-12);
        EXPECT_NEAR(moved.y, py - std::sin(alpha) * dx + std::cos(alpha) * dy, 1e-12);
        xform2d inverse;
        inverse.set_inverse(r);
        inverse.apply_to_point(moved);
        EXPECT_NEAR(moved.x, p.x, 1e-12);
        EXPECT_NEAR(moved.y, p.y, 1e-12);
        xform2d composed = r;
        inverse.compose_onto(composed);
        EXPECT_EQ(composed.is_identity(), 1);
        xform2d turned;
        turned.set_translation(1, 2);
        // The rotation acts after the translation already held: p goes first to p + (1, 2), then
        // turns about (px, py), the order in which the expected point is built.
        turned.rotate_about(px, py, std::sin(alpha), std::cos(alpha));
        vector2d q = p, expected = p;
        turned.apply_to_point(q);
        expected.x += 1;
        expected.y += 2;
        r.apply_to_point(expected);
        EXPECT_NEAR(q.x, expected.x, 1e-12);
        EXPECT_NEAR(q.y, expected.y, 1e-12);
    }
    xform2d untouched;
    untouched.set_translation(3, 4);
    untouched.rotate_about(1, 1, 0, 0);  // names no angle
    untouched.get(s, c, t);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(c, 1.0);
    EXPECT_EQ(t.x, 3.0);
    EXPECT_FALSE(std::isnan(t.y));
    xform2d tiny;
    // A zero sine and cosine have no length to divide by; a motion set from them is the identity.
    tiny.set_rotation_about(1, 1, 0, 0);
    EXPECT_EQ(tiny.is_identity(), 1);
}

TEST_F(PlanarFrame, ConversionsWithThreeDimensionalMotions)
{
    for (int i = 0; i < 50; ++i) {
        planar_frame f;
        f.set(random_direction());
        const double alpha = uniform(-3, 3);
        rigid_transform3 m;
        m.set_rotation(f.normal(), std::sin(alpha), std::cos(alpha));
        // The shift is made from plane coordinates, so it has no component along the normal; a 2D
        // motion could not hold one, and the matrices would differ after the return trip.
        m.translate(f.to_space(vector2d(uniform(-5, 5), uniform(-5, 5))));
        xform2d xf;
        m.get_xform2d(f, xf);
        rigid_transform3 back;
        back.set_from_xform2d(f, xf);
        double ma[16], mb[16];
        m.get_matrix(ma);
        back.get_matrix(mb);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(ma[k], mb[k], 1e-10) << k;
        // The 2D motion acts on plane coordinates as the 3D one on the plane.
        const vector3 v = f.to_space(vector2d(uniform(-5, 5), uniform(-5, 5)));
        vector3 moved = v;
        m.apply_to_point(moved);
        vector2d p = f.to_plane(v);
        xf.apply_to_point(p);
        const vector2d expected = f.to_plane(moved);
        EXPECT_NEAR(p.x, expected.x, 1e-10);
        EXPECT_NEAR(p.y, expected.y, 1e-10);
    }
}

}  // namespace
