// The yes/no tests, ordering and extents on geometry objects made through
// SOLVadd_g, read with the active node transform.

#include "geometry/geometry_object_predicates.h"
#include "geometry/geometry_reports.h"
#include "gcCurve_w.h"
#include "model/bounding_box.h"
#include "tests/geometry_objects_fixture.h"

#include <cmath>

namespace {

// Linear tolerance passed to the predicates. The offsets of 1e-9 used in the tests are inside it
// and have to count as equal.
constexpr double lin = 1e-8;
// Angular tolerance, kept apart from the linear one because directions and positions are judged
// separately.
constexpr double ang = 1e-11;

using geometry_object_predicates = geometry_objects_test;

TEST_F(geometry_object_predicates, directions_and_crossings)
{
    frustum_geometry& l1 = add_new<line>(0, 0, 1, 0);
    frustum_geometry& l2 = add_new<line>(5, 3, -1, 0);  // antiparallel
    frustum_geometry& l3 = add_new<line>(2, 0, 0, 1);
    EXPECT_EQ(are_parallel(l1, l2, lin, ang), 1);
    EXPECT_EQ(are_parallel(l1, l3, lin, ang), 0);
    EXPECT_EQ(are_perpendicular(l1, l3, lin, ang), 1);
    EXPECT_EQ(are_perpendicular(l1, l2, lin, ang), 0);
    EXPECT_EQ(is_perpendicular_to_vector({0, 7}, l1), 1);
    EXPECT_EQ(is_perpendicular_to_vector({1e-3, 7}, l1), 0);  // v is not normalised

    // Set to values that no crossing here produces, so a failed intersection can be seen to leave
    // its output alone.
    vector2 x(9, 9);
    EXPECT_EQ(intersect_lines(l1, l2, x), 0);
    EXPECT_EQ(x.x, 9);  // untouched
    EXPECT_EQ(intersect_lines(l1, l3, x), 1);
    EXPECT_DOUBLE_EQ(x.x, 2);
    EXPECT_DOUBLE_EQ(x.y, 0);

    // The tests look at the geometry where the active transform puts it.
    l3.first_transform.set_translation({1, 0});
    l1.first_transform.rotate(std::atan(1.0));
    // l1 is turned clockwise by pi / 4 into y = -x and l3 is shifted from x = 2 to x = 3, so they
    // cross at (3, -3).
    EXPECT_EQ(intersect_lines(l1, l3, x), 1);
    EXPECT_NEAR(x.x, 3, 1e-12);
    EXPECT_NEAR(x.y, -3, 1e-12);  // a positive angle turns clockwise
    EXPECT_EQ(are_perpendicular(l1, l3, lin, ang), 0);
    // Without an active transform the lines are read as they were added, so they are perpendicular
    // again although both transforms are still set.
    mode(0);
    EXPECT_EQ(are_perpendicular(l1, l3, lin, ang), 1);
}

TEST_F(geometry_object_predicates, identity_by_type)
{
    frustum_geometry& c1 = add_new<circle>(1, 2, 3);
    // Both radii are 3 and the centre is that of c1, so the two cover the same points; the types
    // alone make them differ below.
    frustum_geometry& e1 = add_new<ellipse>(1, 2, 1, 0, 3, 3);
    frustum_geometry& p1 = add_new<point>(1, 2);
    frustum_geometry& p2 = add_new<point>(1, 2 + 1e-9);
    frustum_geometry& l1 = add_new<line>(0, 0, 1, 1);
    frustum_geometry& l2 = add_new<line>(3, 3, -1, -1);
    // Built directly and not added to the system, which the predicates accept just as well. Its
    // type differs from that of c1, yet the two types count as one kind in both argument orders.
    circle_geometry variant({1, 2}, 3);
    variant.type = geometry_type_circle_variant;
    EXPECT_EQ(geometries_identical(c1, variant, lin, ang), 1);
    EXPECT_EQ(geometries_identical(variant, c1, lin, ang), 1);
    EXPECT_EQ(geometries_identical(c1, e1, lin, ang), 0);  // a circle and an ellipse never are
    EXPECT_EQ(geometries_identical(e1, e1, lin, ang), 1);
    EXPECT_EQ(geometries_identical(p1, p2, lin, ang), 1);
    // The second line starts elsewhere on y = x and runs the other way, so neither the base point
    // nor the sense is part of a line's identity.
    EXPECT_EQ(geometries_identical(l1, l2, lin, ang), 1);
    EXPECT_EQ(positions_coincide(p1, c1, lin, ang), 1);
    EXPECT_EQ(kinds_coincide(p1, c1), 1);  // both point-like
    EXPECT_EQ(kinds_coincide(l1, l2), 1);
    EXPECT_EQ(kinds_coincide(l1, p1), 0);
    EXPECT_EQ(kinds_coincide(e1, e1), 1);
    variant.first_transform.set_translation({0, 1});
    EXPECT_EQ(geometries_identical(c1, variant, lin, ang), 0);

    // Incidence: a point on a line, a circle; distance written when asked.
    double d = -1;
    frustum_geometry& on_circle = add_new<point>(4, 2);
    // The point (4, 2) is exactly one radius from the centre (1, 2). It is the second argument
    // here and the first in the next check, so the point is accepted in either place.
    EXPECT_EQ(geometry_on_geometry(c1, on_circle, &d, lin, ang), 1);
    EXPECT_NEAR(d, 0, 1e-15);
    EXPECT_EQ(geometry_on_geometry(on_circle, l1, &d, lin, ang), 0);
    // The distance is written even when the answer is 0: from (4, 2) to the line y = x it is 2 /
    // sqrt(2).
    EXPECT_NEAR(d, std::sqrt(2.0), 1e-12);
    EXPECT_EQ(geometry_on_geometry(l1, c1, &d, lin, ang), 0);  // the lower type is no point
}

TEST_F(geometry_object_predicates, parametric_curves_by_curve_and_placement)
{
    gcSegment_w segment(mgPoint_c(0, 0, 0), mgPoint_c(4, 0, 0));
    parametric_record& r = record<parametric_record>(&segment);
    r.second_limit = 1.0;
    r.open = 1;
    frustum_geometry& c1 = add(r);
    parametric_geometry c2(&r);
    // c2 wraps the same record as c1 without being added to the system, so its values have to be
    // loaded by hand before it is compared.
    c2.refresh();
    // Holds the same segment in a record of its own. Two curves are told apart by their
    // application record, so an equal shape is not enough.
    parametric_record& other = record<parametric_record>(&segment);
    frustum_geometry& c3 = add(other);
    EXPECT_EQ(geometries_identical(c1, c2, lin, ang), 1);
    EXPECT_EQ(geometries_identical(c1, c3, lin, ang), 0);  // another application curve
    c2.first_transform.scale1 = 3;                          // scales do not place a curve
    EXPECT_EQ(same_rigid_placement(c1, c2), 1);
    c2.first_transform.rotate(0.5);
    EXPECT_EQ(geometries_identical(c1, c2, lin, ang), 0);
    c1.first_transform.rotate(0.5);
    // Both curves are now turned by 0.5, so they agree again, even though c2 still has the scale
    // of 3 set above.
    EXPECT_EQ(geometries_identical(c1, c2, lin, ang), 1);
    EXPECT_EQ(kinds_coincide(c1, c2), 1);

    // Every point lies on a parametric curve, at distance 0.
    frustum_geometry& far = add_new<point>(50, 50);
    double d = -1;
    // The point is far off the segment, so the answer does not come from measuring. d starts at -1
    // to show that the 0 is really written.
    EXPECT_EQ(geometry_on_geometry(far, c3, &d, lin, ang), 1);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(are_symmetric(c1, c2, add_new<line>(0, 0, 1, 0), lin, ang), 0);
}

TEST_F(geometry_object_predicates, radii)
{
    frustum_geometry& c1 = add_new<circle>(0, 0, 2);
    frustum_geometry& c2 = add_new<circle>(5, 0, 2 + 1e-9);
    frustum_geometry& e1 = add_new<ellipse>(0, 0, 1, 0, 3, 2);
    // Shares the major radius 3 with e1 but not the minor one, which separates the three tests:
    // the major radii agree, the minor ones do not, and so the radii as a whole do not.
    frustum_geometry& e2 = add_new<ellipse>(0, 0, 0, 1, 3, 2.5);
    frustum_geometry& p = add_new<point>(0, 0);
    // The expected answers are for all radii, major and minor. Two circles answer 0 to the last
    // two, as these are defined for ellipses, and a point has no radius to compare.
    struct {
        frustum_geometry *g1, *g2;
        int radii, major, minor;
    } cases[] = {{&c1, &c2, 1, 0, 0}, {&e1, &e2, 0, 1, 0}, {&e1, &e1, 1, 1, 1}, {&p, &c1, 0, 0, 0},
                 {&e2, &e1, 0, 1, 0}};
    for (auto& c : cases) {
        EXPECT_EQ(radii_equal(*c.g1, *c.g2, lin), c.radii);
        EXPECT_EQ(major_radii_equal(*c.g1, *c.g2, lin), c.major);
        EXPECT_EQ(minor_radii_equal(*c.g1, *c.g2, lin), c.minor);
    }
    // The transformed radii count.
    c2.first_transform.scale1 = 2;
    // The scale doubles the second radius to about 4, against 2 for c1.
    EXPECT_EQ(radii_equal(c1, c2, lin), 0);
}

TEST_F(geometry_object_predicates, midpoints_and_equal_distances)
{
    frustum_geometry& a = add_new<point>(0, 0);
    frustum_geometry& b = add_new<point>(4, 0);
    frustum_geometry& m = add_new<point>(2, 7);  // equidistant, not between
    frustum_geometry& l1 = add_new<line>(0, 1, 1, 0);
    frustum_geometry& l2 = add_new<line>(0, -1, 1, 0);
    frustum_geometry& l3 = add_new<line>(0, 5, 1, 0.1);
    frustum_geometry& c = add_new<circle>(10, 0, 1);
    // m is sqrt(53) from both points, which is enough for an answer of 1.
    EXPECT_EQ(is_midpoint_of(a, b, m, lin), 1);
    EXPECT_EQ(is_midpoint_of(l1, l2, a, lin), 1);
    // The lines are y = 1 and y = -1, so m at height 7 is 6 from one and 8 from the other, while a
    // is 1 from both.
    EXPECT_EQ(is_midpoint_of(l1, l2, m, lin), 0);
    EXPECT_EQ(is_midpoint_of(a, l1, m, lin), 0);  // different types
    // |a b| = 4; the lines 2 apart; the circle 5 from b.
    EXPECT_EQ(distances_equal(l1, l2, a, add_new<point>(0, 2), lin, ang), 1);
    EXPECT_EQ(distances_equal(a, b, l1, l2, lin, ang), 0);
    // The circle's distance is taken to its edge: 6 from b to the centre less the radius 1 gives
    // 5, which equals the distance from (0, 5) to a.
    EXPECT_EQ(distances_equal(b, c, add_new<point>(0, 5), a, lin, ang), 1);
    // The same pair stands on both sides, and the answer is still 0: a pair without a distance is
    // not equal even to itself.
    EXPECT_EQ(distances_equal(l1, l3, l1, l3, lin, ang), 0);  // lines not parallel have no distance
    EXPECT_EQ(geometries_touch(c, add_new<point>(11, 0), lin), 1);
    EXPECT_EQ(geometries_touch(c, b, lin), 0);
}

TEST_F(geometry_object_predicates, symmetry_about_an_axis)
{
    // Reflection in this axis takes y to 2 - y and leaves x, which gives the partners below: 4
    // becomes -2 and 3 becomes -1.
    frustum_geometry& axis = add_new<line>(0, 1, 1, 0);  // y = 1
    frustum_geometry& p1 = add_new<point>(3, 4);
    frustum_geometry& p2 = add_new<point>(3, -2);
    frustum_geometry& c1 = add_new<circle>(-1, 3, 2);
    frustum_geometry& c2 = add_new<circle>(-1, -1, 2);
    // Lies where the mirror image of c1 does but has another radius, so it separates full symmetry
    // from the test on positions alone.
    frustum_geometry& c3 = add_new<circle>(-1, -1, 2.5);
    frustum_geometry& l1 = add_new<line>(0, 3, 1, 1);
    frustum_geometry& l2 = add_new<line>(0, -1, 1, -1);
    frustum_geometry& e1 = add_new<ellipse>(2, 3, 1, 1, 3, 1);
    frustum_geometry& e2 = add_new<ellipse>(2, -1, 1, -1, 3, 1);
    EXPECT_EQ(are_symmetric(p1, p2, axis, lin, ang), 1);
    EXPECT_EQ(are_symmetric(p1, c2, axis, lin, ang), 0);
    EXPECT_EQ(are_symmetric(c1, c2, axis, lin, ang), 1);
    EXPECT_EQ(are_symmetric(c1, c3, axis, lin, ang), 0);
    EXPECT_EQ(are_symmetric(l1, l2, axis, lin, ang), 1);
    // A geometry paired with itself is symmetric if it is its own mirror image, which this sloping
    // line is not.
    EXPECT_EQ(are_symmetric(l1, l1, axis, lin, ang), 0);
    EXPECT_EQ(are_symmetric(e1, e2, axis, lin, ang), 1);
    EXPECT_EQ(are_symmetric(e1, e1, axis, lin, ang), 0);
    EXPECT_EQ(symmetric_offsets(p1, p2, axis, lin, ang), 1);
    EXPECT_EQ(symmetric_offsets(c1, c3, axis, lin, ang), 1);  // positions only
    EXPECT_EQ(symmetric_directions(p1, p2, axis, ang), 1);
    EXPECT_EQ(symmetric_directions(e1, e2, axis, ang), 1);
    EXPECT_EQ(symmetric_directions(e1, e1, axis, ang), 0);
    vector2 m = mirror_point_in_line({3, 4}, axis);
    EXPECT_DOUBLE_EQ(m.x, 3);
    EXPECT_DOUBLE_EQ(m.y, -2);
    // A direction has no position, so the axis height plays no part: (1, 2) becomes (1, -2), while
    // the point above went through 2 - y.
    vector2 v = mirror_direction_in_line({1, 2}, axis);
    EXPECT_DOUBLE_EQ(v.x, 1);
    EXPECT_DOUBLE_EQ(v.y, -2);
    // The axis where its active transform puts it: y = 2 after the move.
    axis.first_transform.set_translation({0, 1});
    EXPECT_EQ(are_symmetric(p1, p2, axis, lin, ang), 0);
    // With the axis at y = 2 the reflection is 4 - y, so the partner of (3, 4) is now (3, 0).
    EXPECT_EQ(are_symmetric(p1, add_new<point>(3, 0), axis, lin, ang), 1);
}

TEST_F(geometry_object_predicates, ordering)
{
    frustum_geometry& p = add_new<point>(0, 0);
    frustum_geometry& p_right = add_new<point>(1, 0);
    frustum_geometry& p_close = add_new<point>(1e-9, 5);
    frustum_geometry& c = add_new<circle>(0, 0, 1);
    frustum_geometry& c_big = add_new<circle>(0, 0, 2);
    frustum_geometry& l = add_new<line>(0, 0, 1, 0);
    frustum_geometry& l_steep = add_new<line>(0, 0, 0, 1);
    frustum_geometry& e = add_new<ellipse>(0, 0, 1, 0, 2, 1);
    frustum_geometry& e_flat = add_new<ellipse>(0, 0, 1, 0, 2, 0.5);
    // The first row shows that a geometry compared with itself gives -1, so a caller cannot wait
    // for 0 to recognise equality. Within one type the larger value comes out greater: the x of a
    // point, the radius of a circle, the minor radius of an ellipse.
    struct {
        frustum_geometry *g1, *g2;
        int order;
    } cases[] = {
        {&p, &p, -1},          {&p, &c, 1},           {&c, &p, -1},          {&l, &p, -1},
        {&p, &l, 1},           {&p_right, &p, 1},     {&p, &p_right, -1},    {&c_big, &c, 1},
        {&c, &c_big, -1},      {&l, &l_steep, 1},     {&l_steep, &l, -1},    {&e, &e_flat, 1},
        {&e_flat, &e, -1},     {&c, &e, 1},           {&e, &c, -1},
    };
    for (auto& k : cases)
        EXPECT_EQ(compare_geometries(k.g1, k.g2), k.order) << k.g1->type << " " << k.g2->type;
    // Within res_linear in x, y decides.
    EXPECT_EQ(compare_geometries(&p_close, &p), 1);
    EXPECT_EQ(compare_geometries(&p, &p_close), -1);
    // Never 0, and antisymmetric between distinct geometries that agree on all
    // compared values: the application pointers decide.
    frustum_geometry& twin = add_new<point>(0, 0);
    // Which of the two comes first depends on where the records lie in memory and can change
    // between runs, so the test fixes the opposite signs and not the order itself.
    EXPECT_EQ(compare_geometries(&p, &twin), -compare_geometries(&twin, &p));
    gcCircle_w curve(mgPoint_c(0, 0, 0), 1);
    // The two records share one curve object, so nothing in the curve can separate them.
    frustum_geometry& k1 = add(record<parametric_record>(&curve));
    frustum_geometry& k2 = add(record<parametric_record>(&curve));
    EXPECT_EQ(compare_geometries(&k1, &k2), -compare_geometries(&k2, &k1));
    EXPECT_EQ(compare_geometries(&k1, &k1), -1);
    EXPECT_EQ(compare_geometries(&e, &k1), -1);  // same kind: the first is no point
    // The moved geometry is compared.
    p.first_transform.set_translation({2, 0});
    // p is now at x = 2 and p_right at x = 1, which turns round the -1 that the same pair gave in
    // the table.
    EXPECT_EQ(compare_geometries(&p, &p_right), 1);
}

TEST_F(geometry_object_predicates, extents_by_type)
{
    // count is the number of points put into the box: one for a point or a line, two opposite
    // corners for a circle or an ellipse. The ellipse has radii 1 and 3 and its box is 3 each way,
    // so it bounds the shape without fitting it tightly.
    struct {
        geometry* r;
        double minx, maxx, miny, maxy;
        int count;
    } cases[] = {
        {&record<point>(1, 2), 1, 1, 2, 2, 1},
        {&record<line>(3, 4, 1, 0), 3, 3, 4, 4, 1},
        {&record<circle>(1, 1, 2), -1, 3, -1, 3, 2},
        {&record<ellipse>(0, 0, 0, 1, 1, 3), -3, 3, -3, 3, 2},
    };
    // The records are owned by the fixture, so the pointers in the table stay valid while each one
    // is added here.
    for (auto& c : cases) {
        bounding_box box;
        add_geometry_to_box(&add(*c.r), box);
        EXPECT_EQ(box.count, c.count);
        EXPECT_DOUBLE_EQ(box.minx, c.minx);
        EXPECT_DOUBLE_EQ(box.maxx, c.maxx);
        EXPECT_DOUBLE_EQ(box.miny, c.miny);
        EXPECT_DOUBLE_EQ(box.maxy, c.maxy);
    }
    // A set adds nothing; a variable the point (v, v).
    bounding_box box;
    add_geometry_to_box(&add(record<set_record>()), box);
    EXPECT_EQ(box.count, 0);
    variable_geometry v(nullptr);
    v.set_start_value(2);
    // The start value of 2 has to be passed over: the box gets the point (5, 5) from the current
    // value.
    v.set_value(5);
    add_geometry_to_box(&v, box);
    EXPECT_EQ(box.count, 1);
    EXPECT_EQ(box.minx, 5);
    EXPECT_EQ(box.maxy, 5);
}

TEST_F(geometry_object_predicates, curve_extents_sample_the_range)
{
    // A bounded segment: five samples over its limits, the last at the end.
    gcSegment_w segment(mgPoint_c(0, 0, 0), mgPoint_c(4, 2, 0));
    parametric_record& r = record<parametric_record>(&segment);
    r.second_limit = 1.0;
    // Marks the curve as one with limits, so the range 0 to 1 is sampled. Without it the limits
    // are ignored, as the closed curve below shows.
    r.open = 1;
    frustum_geometry& s = add(r);
    bounding_box box;
    add_geometry_to_box(&s, box);
    EXPECT_EQ(box.count, 5);
    // The far end (4, 2) is the largest in both coordinates, so these two checks fail if the last
    // sample stops short of the limit.
    EXPECT_DOUBLE_EQ(box.maxx, 4);
    EXPECT_DOUBLE_EQ(box.maxy, 2);
    // Moved by the active transform.
    s.first_transform.set_translation({10, 0});
    // The box gathers everything added to it, so it has to be emptied before each new curve;
    // otherwise the old extent and count would be mixed in.
    box.clear();
    add_geometry_to_box(&s, box);
    EXPECT_DOUBLE_EQ(box.minx, 10);

    // A closed curve has no limits: 0 to 2 pi.
    gcCircle_w full(mgPoint_c(1, 1, 0), 2);
    parametric_record& closed = record<parametric_record>(&full);
    closed.second_limit = 7;  // not looked at without limits
    box.clear();
    add_geometry_to_box(&add(closed), box);
    // A lower bound, so the number of samples can grow without breaking the test.
    EXPECT_GE(box.count, 4);
    // The centre is (1, 1) and the radius 2, so the extremes are 3 and -1. They lie at quarter
    // turns, and with this tolerance the samples have to fall on those angles.
    EXPECT_NEAR(box.maxx, 3, 1e-12);
    EXPECT_NEAR(box.minx, -1, 1e-12);
    EXPECT_NEAR(box.miny, -1, 1e-12);

    // Equal limits end after one sample; reversed limits add nothing.
    parametric_record& point_like = record<parametric_record>(&segment);
    // Halfway along the segment is (2, 1), so the single sample puts the least x at 2.
    point_like.first_limit = point_like.second_limit = 0.5;
    point_like.open = 1;
    box.clear();
    add_geometry_to_box(&add(point_like), box);
    EXPECT_EQ(box.count, 1);
    EXPECT_DOUBLE_EQ(box.minx, 2);
    parametric_record& reversed = record<parametric_record>(&segment);
    // The first limit is raised to 1 and the second is left as it was made, so the range runs
    // backwards and the sampling has to stop before its first point.
    reversed.first_limit = 1;
    reversed.open = 1;
    box.clear();
    add_geometry_to_box(&add(reversed), box);
    EXPECT_EQ(box.count, 0);
}

TEST_F(geometry_object_predicates, only_the_needed_accessors_are_asked)
{
    // Comes before the geometries are added, as the setting reaches later additions; a cached
    // centre or direction would otherwise make the counts depend on the order of the rows.
    caching_off();
    frustum_geometry& c1 = add_new<circle>(-1, 3, 2);
    frustum_geometry& c2 = add_new<circle>(-1, -1, 2);
    frustum_geometry& axis = add_new<line>(0, 1, 1, 0);
    frustum_geometry& l = add_new<line>(0, 0, 1, 0);
    frustum_geometry& e = add_new<ellipse>(0, 0, 1, 0, 2, 1);
    struct {
        const char* what;
        // The tests have different parameters, so each is wrapped in a lambda without captures,
        // which converts to this plain function pointer. Tests of two geometries ignore the third,
        // and their rows fill it with one already in use.
        int (*test)(frustum_geometry&, frustum_geometry&, frustum_geometry&);
        frustum_geometry *g1, *g2, *g3;
        int asked;
    } cases[] = {
        // two centres, the axis point and direction: no radius
        {"offsets", [](frustum_geometry& a, frustum_geometry& b,
                       frustum_geometry& x) { return symmetric_offsets(a, b, x, lin, ang); },
         &c1, &c2, &axis, 4},
        // two centres and the axis direction
        {"directions", [](frustum_geometry& a, frustum_geometry& b,
                          frustum_geometry& x) { return symmetric_directions(a, b, x, ang); },
         &c1, &c2, &axis, 3},
        {"symmetric", [](frustum_geometry& a, frustum_geometry& b,
                         frustum_geometry& x) { return are_symmetric(a, b, x, lin, ang); },
         &c1, &c2, &axis, 6},
        {"parallel", [](frustum_geometry& a, frustum_geometry& b,
                        frustum_geometry&) { return are_parallel(a, b, lin, ang); },
         &l, &axis, &axis, 2},
        {"radii", [](frustum_geometry& a, frustum_geometry& b, frustum_geometry&) { return radii_equal(a, b, lin); },
         &c1, &c2, &c2, 2},
        {"no radius of a point", [](frustum_geometry& a, frustum_geometry& b,
                                    frustum_geometry&) { return radii_equal(a, b, lin); },
         &l, &c2, &c2, 0},
        {"types differ", [](frustum_geometry& a, frustum_geometry& b,
                            frustum_geometry&) { return geometries_identical(a, b, lin, ang); },
         &e, &c2, &c2, 0},
    };
    for (auto& c : cases) {
        // The counter runs on for the whole test, so each row is measured as a difference. The
        // full symmetry test asks 6 times against 4 for the offsets, since it also needs both
        // radii.
        int before = callbacks();
        c.test(*c.g1, *c.g2, *c.g3);
        EXPECT_EQ(callbacks() - before, c.asked) << c.what;
    }
    // A line's extent is its point alone.
    bounding_box box;
    int before = callbacks();
    add_geometry_to_box(&l, box);
    EXPECT_EQ(callbacks() - before, 1);
    // Different types order without reading any value.
    before = callbacks();
    // A line and an ellipse are told apart by type, which the object holds itself, so the
    // application is not asked.
    compare_geometries(&l, &e);
    EXPECT_EQ(callbacks() - before, 0);
}

}  // namespace
