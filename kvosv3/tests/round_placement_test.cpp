// The closed-form placement of circles, cylinders and spheres (the test
// application makes circles and spheres, which the am classes never do): the
// circle through points, the axis placed through the line placer and the slide
// along it, the kind conversions and the radius taken over from a partner.

#include "line_fixture.h"

#include "interface/zem3_codes.h"
#include "math/constants.h"
#include "model/dimension_cache3.h"
#include "placement/round_placement.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace line_reference;

class RoundPlacement3 : public line_placement_test {
public:
    geometry_cache3* circle(const vector3& c, const vector3& axis, double r)
    {
        return record(ZEM3_CIRCLE, c, axis, r);
    }
    // Distance of q from the circle (centre c, unit axis m, radius r).
    static double circle_distance(const vector3& c, const vector3& m, double r, const vector3& q)
    {
        const double h = dot(q - c, m);
        const double radial = length((q - c) - h * m);
        return std::sqrt(h * h + (radial - r) * (radial - r));
    }
};

TEST_F(RoundPlacement3, CircleThroughPointsAndFreedoms)
{
    {  // empty
        geometry_cache3* c = circle({0, 0, 0}, {0, 0, 1}, 2.0);
        placement_set set;
        set.init(c, 4, 0, 0);
        EXPECT_EQ(circle_placement_measure(set), 2.0);
        EXPECT_EQ(circle_placement_check(set), 0);
        EXPECT_EQ(set.freedoms, 5);
        EXPECT_EQ(circle_placement_solve(set), 0);
    }
    for (int trial = 0; trial < 10; ++trial) {
        geometry_cache3* c = circle(random_vector(2), random_direction(), uniform(1, 3));
        const vector3 a = random_vector(3);
        placement_set set;
        set.init(c, 4, 0, 0);
        set.add_entry(point(a), ZEM3_COINCIDENT);
        EXPECT_EQ(circle_placement_measure(set), 2.0);
        EXPECT_EQ(circle_placement_check(set), 0);
        EXPECT_EQ(set.freedoms, 3);
        ASSERT_EQ(circle_placement_solve(set), 0);
        EXPECT_NEAR(circle_distance(c->position(), c->direction(), c->radius(), a), 0.0, 1e-9);
    }
    for (int trial = 0; trial < 10; ++trial) {
        const double r = uniform(2, 3);
        geometry_cache3* c = circle(random_vector(2), random_direction(), r);
        const vector3 a = random_vector(2);
        const vector3 b = a + uniform(0.5, 3.5) * random_direction();
        placement_set set;
        set.init(c, 4, 0, 0);
        set.add_entry(point(a), ZEM3_COINCIDENT);
        set.add_entry(point(b), ZEM3_COINCIDENT);
        const double m = circle_placement_measure(set);
        EXPECT_TRUE(m >= 0.0 && m <= 1.0);
        const int code = circle_placement_check(set);
        EXPECT_GE(code, 0);
        EXPECT_EQ(set.freedoms, 1);
        ASSERT_EQ(circle_placement_solve(set), 0);
        EXPECT_NEAR(circle_distance(c->position(), c->direction(), c->radius(), a), 0.0, 1e-9);
        EXPECT_NEAR(circle_distance(c->position(), c->direction(), c->radius(), b), 0.0, 1e-9);
    }
    {  // two points 2r apart: the centre at their midpoint
        geometry_cache3* c = circle({0, 0, 5}, {1, 0, 0}, 1.5);
        placement_set set;
        set.init(c, 4, 0, 0);
        set.add_entry(point({0, 0, 0}), ZEM3_COINCIDENT);
        set.add_entry(point({3, 0, 0}), ZEM3_COINCIDENT);
        ASSERT_EQ(circle_placement_solve(set), 0);
        EXPECT_NEAR(distance(c->position(), {1.5, 0, 0}), 0.0, 1e-9);
    }
}

TEST_F(RoundPlacement3, CircleAxisThroughTheLinePlacer)
{
    {  // two coincident planes: 0.0, -1, 5
        geometry_cache3* c = circle({0, 0, 0}, {0, 0, 1}, 1.0);
        placement_set set;
        set.init(c, 4, 0, 0);
        set.add_entry(record(ZEM3_PLANE, {0, 0, 1}, {0, 0, 1}), ZEM3_COINCIDENT);
        set.add_entry(record(ZEM3_PLANE, {0, 1, 0}, {0, 1, 0}), ZEM3_COINCIDENT);
        EXPECT_EQ(circle_placement_measure(set), 0.0);
        EXPECT_EQ(circle_placement_check(set), -1);
        EXPECT_EQ(circle_placement_solve(set), 5);
        EXPECT_EQ(c->set_transforms[0].is_identity(), 1);
    }
    {  // a coincident plane and a parallel direction: the axis turns parallel,
       // then the centre slides to the foot of the plane's point on the axis
        geometry_cache3* c = circle({1, 1, 1}, unit_vector3(0.6, 0, 0.8), 1.0);
        geometry_cache3* x = record(ZEM3_PLANE, {2, 3, 4}, {0, 0, 1});
        placement_set set;
        set.init(c, 4, 0, 0);
        set.push(x, ZEM3_COINCIDENT, 0.0, 0, nullptr, 0, vector3(), 0);
        set.push(line({0, 0, 0}, {0, 0, 1}), ZEM3_PARALLEL, 0.0, 0, nullptr, 0, vector3(), 0);
        EXPECT_EQ(circle_placement_check(set), 0);
        EXPECT_EQ(set.freedoms, 2);  // the line's count after a parallel
        ASSERT_EQ(circle_placement_solve(set), 0);
        const vector3 centre = c->position();
        const vector3 axis = c->direction();
        EXPECT_NEAR(axis.z, 1.0, 1e-12);
        vector3 foot;
        line3(centre, c->direction()).project_point(foot, {2, 3, 4});
        EXPECT_NEAR(distance(centre, foot), 0.0, 1e-12);
        EXPECT_NEAR(centre.z, 4.0, 1e-12);
    }
    {  // in a coincident plane, touching a line: the circle passes where the line
       // crosses the plane
        geometry_cache3* c = circle({5, 5, 3}, {0, 0, 1}, 2.0);
        placement_set set;
        set.init(c, 4, 0, 0);
        set.push(record(ZEM3_PLANE, {7, -2, 0}, {0, 0, 1}), ZEM3_COINCIDENT, 0.0, 0, nullptr, 0, vector3(), 0);
        set.push(line({1, 0, 0}, {0.3, 0.2, 1}), tangent_pair_type3, 0.0, 0, nullptr, 0, vector3(), 0);
        ASSERT_EQ(circle_placement_solve(set), 0);
        EXPECT_NEAR(c->position().z, 0.0, 1e-12);
        EXPECT_NEAR(distance(c->position(), {1, 0, 0}), 2.0, 1e-9);
        EXPECT_NEAR(c->direction().z, 1.0, 1e-15);
    }
    {  // another circle crosses the plane twice: the crossing nearer the placed one
        geometry_cache3* placed = circle({0, 4, 1}, {0, 0, 1}, 1.0);
        geometry_cache3* x = record(ZEM3_PLANE, {0, 0, 0}, {0, 0, 1}, 1.0, 3);
        geometry_cache3* other = record(ZEM3_CIRCLE, {0, 0, 0}, {1, 0, 0}, 3.0);
        vector3 crossing;
        ASSERT_EQ(circle_crossing_point(crossing, *placed, *x, *other), 1);
        EXPECT_NEAR(distance(crossing, {0, 3, 0}), 0.0, 1e-12);
        // A circle of the plane's own class, or one that misses the plane: none.
        geometry_cache3* same = record(ZEM3_CIRCLE, {0, 0, 0}, {1, 0, 0}, 3.0, 3);
        EXPECT_EQ(circle_crossing_point(crossing, *placed, *x, *same), 0);
        geometry_cache3* above = record(ZEM3_CIRCLE, {0, 0, 5}, {1, 0, 0}, 3.0);
        EXPECT_EQ(circle_crossing_point(crossing, *placed, *x, *above), 0);
    }
    {  // only line-like and angular entries: one freedom more than the line's
        geometry_cache3* c = circle({1, 1, 1}, {0, 0, 1}, 1.0);
        placement_set set;
        set.init(c, 4, 0, 0);
        set.push(line({0, 0, 0}, {1, 0, 0}), ZEM3_DISTANCE, 2.0, 0, nullptr, 0, vector3(), 0);
        circle_placement_check(set);
        EXPECT_EQ(set.freedoms, 4);
    }
    {  // a coincident cylinder gives its radius when the set adopts radii
        geometry_cache3* c = circle({0, 0, 0}, {0, 0, 1}, 1.0);
        placement_set set;
        set.init(c, 4, 1, 0);
        set.push(record(ZEM3_CYLINDER, {3, 0, 0}, {0, 0, 1}, 2.0), ZEM3_COINCIDENT, 0.0, 0, nullptr, 0, vector3(), 0);
        circle_placement_solve(set);
        EXPECT_NEAR(c->radius(), 2.0, 1e-15);
    }
    {  // the pair placement puts a circle into another plane
        geometry_cache3* c = circle({1, 2, 3}, unit_vector3(0, 0.6, -0.8), 1.0);
        geometry_cache3* x = record(ZEM3_PLANE, {0, 0, 1}, {0, 0, 1});
        EXPECT_EQ(circle_pair_placement(c, x), 1);
        EXPECT_NEAR(c->position().z, 1.0, 1e-12);
        EXPECT_NEAR(c->direction().z, -1.0, 1e-12);  // it kept its sense
    }
}

TEST_F(RoundPlacement3, CylindersAndSpheres)
{
    {  // empty sets
        placement_set set;
        set.init(record(ZEM3_CYLINDER, {}, {0, 0, 1}, 1.0), 4, 0, 0);
        EXPECT_EQ(cylinder_placement_measure(set), 2.0);
        EXPECT_EQ(cylinder_placement_check(set), 0);
        EXPECT_EQ(set.freedoms, 4);
        EXPECT_EQ(cylinder_placement_solve(set), 0);
        set.init(record(ZEM3_SPHERE, {}, {0, 0, 1}, 1.0), 4, 0, 0);
        EXPECT_EQ(sphere_placement_check(set), 0);
        EXPECT_EQ(set.freedoms, 3);
    }
    {  // a coincident line reaches the line placer as a distance with its value
        geometry_cache3* cyl = record(ZEM3_CYLINDER, {3, 0, 0}, {0, 0, 1}, 1.0);
        placement_set set;
        set.init(cyl, 4, 0, 0);
        set.push(line({0, 0, 0}, {0, 0, 1}), ZEM3_COINCIDENT, 1.5, 0, nullptr, 0, vector3(), 0);
        cylinder_placement_check(set);
        EXPECT_EQ(set.constraint_kind(0), ZEM3_DISTANCE);
        EXPECT_EQ(set.value(0), 1.5);
        ASSERT_EQ(cylinder_placement_solve(set), 0);
        EXPECT_NEAR(point_distance({0, 0, 0}, {0, 0, 1}, cyl->position()), 1.5, 1e-12);
    }
    {  // radii taken over in order: a circle of 5, then a cylinder of 7
        geometry_cache3* cyl = record(ZEM3_CYLINDER, {3, 0, 0}, {0, 0, 1}, 1.0);
        placement_set set;
        set.init(cyl, 4, 1, 0);
        set.push(record(ZEM3_CIRCLE, {0, 0, 0}, {0, 0, 1}, 5.0), ZEM3_COINCIDENT, 0.0, 0, nullptr, 0, vector3(), 0);
        set.push(record(ZEM3_CYLINDER, {0, 0, 0}, {0, 0, 1}, 7.0), ZEM3_COINCIDENT, 0.0, 0, nullptr, 0, vector3(), 0);
        cylinder_placement_solve(set);
        EXPECT_NEAR(cyl->radius(), 7.0, 1e-15);
    }
    {  // a sphere keeps its radius unless the set adopts; a coincident point is a distance
        geometry_cache3* s = record(ZEM3_SPHERE, {3, 0, 0}, {0, 0, 1}, 1.0);
        placement_set set;
        set.init(s, 4, 0, 0);
        set.push(record(ZEM3_SPHERE, {0, 0, 0}, {0, 0, 1}, 4.0), ZEM3_COINCIDENT, 0.0, 0, nullptr, 0, vector3(), 0);
        sphere_placement_solve(set);
        EXPECT_NEAR(s->radius(), 1.0, 1e-15);
        set.init(s, 4, 1, 0);
        set.push(record(ZEM3_SPHERE, {0, 0, 0}, {0, 0, 1}, 4.0), ZEM3_COINCIDENT, 0.0, 0, nullptr, 0, vector3(), 0);
        sphere_placement_solve(set);
        EXPECT_NEAR(s->radius(), 4.0, 1e-15);
        geometry_cache3* t = record(ZEM3_SPHERE, {3, 0, 0}, {0, 0, 1}, 1.0);
        set.init(t, 4, 0, 0);
        set.push(point({0, 0, 0}), ZEM3_COINCIDENT, 2.0, 0, nullptr, 0, vector3(), 0);
        sphere_placement_check(set);
        EXPECT_EQ(set.constraint_kind(0), ZEM3_DISTANCE);
        ASSERT_EQ(sphere_placement_solve(set), 0);
        EXPECT_NEAR(length(t->position()), 2.0, 1e-12);
    }
}

}  // namespace
