// The dimension record: type, value, alignment, half spaces and help points
// asked of the application; the configuration code, the plane side case, the
// value satisfaction checks compare with, and status reports.

#include "test_application.h"

#include "math/constants.h"
#include "model/dimension_cache3.h"
#include "model/geometry_cache3.h"
#include "placement/derived_geometry3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The cases wrap application dimensions or internal ones in dimension_cache3 records and compare
// what the records answer with how often the application was asked. An application dimension is
// read through callbacks, which the application double counts by name; an internal one is answered
// from its own fields with no callback. Side, help point and check value enquiries also take the
// two geometry records, and their order can change the answer. A record is built with either an
// application dimension or an internal one, the other argument being null.
class DimensionCache3 : public kit_test {
protected:
    test_application app;
};

TEST_F(DimensionCache3, ValuesTakeTheirSignByType)
{
    test_dimension distance{ZEM3_DISTANCE, -5.0};
    test_dimension angle{ZEM3_ANGLE, -0.5};
    test_dimension radius{ZEM3_RADIUS, -2.0};
    test_dimension parallel{ZEM3_PARALLEL, 3.0};
    dimension_cache3 d(&distance, nullptr), a(&angle, nullptr), r(&radius, nullptr), p(&parallel, nullptr);
    // Distances and radii lose their sign, an angle keeps it, and a parallel reads 0 although its
    // record holds 3.
    EXPECT_EQ(d.value(), 5.0);
    EXPECT_EQ(a.value(), -0.5);
    EXPECT_EQ(r.value(), 2.0);
    EXPECT_EQ(p.value(), 0.0);
    EXPECT_EQ(app.calls("dimension_value"), 3);  // asked again each time, never for a parallel
    EXPECT_EQ(d.value(), 5.0);
    EXPECT_EQ(app.calls("dimension_value"), 4);
    EXPECT_EQ(app.calls("dimension_type"), 4);  // once per record
    dimension_cache3 internal(nullptr, new internal_dimension3(ZEM3_DISTANCE, -5.0, 0, 0));
    // The internal value is returned as stored: -5 keeps its sign, unlike the application distance
    // above.
    EXPECT_EQ(internal.value(), -5.0);
    internal.set_internal_value(7.0);
    EXPECT_EQ(internal.value(), 7.0);
    d.set_internal_value(9.0);  // nothing for an application dimension
    EXPECT_EQ(d.value(), 5.0);
    EXPECT_EQ(a.is_angular(), 1);
    // A parallel counts as angular although it has no value of its own.
    EXPECT_EQ(p.is_angular(), 1);
    EXPECT_EQ(d.is_angular(), 0);
}

TEST_F(DimensionCache3, TypesOutsideTheTableReadAsNoValue)
{
    for (int type : {11, -1, 99}) {
        test_dimension bad{type, 4.0};
        dimension_cache3 d(&bad, nullptr);
        EXPECT_EQ(d.type(), no_value_type3) << type;
        EXPECT_EQ(d.value(), 0.0);
        test_geometry p{ZEM3_POINT, {0, 0, 0}}, q{ZEM3_PLANE, {0, 0, 0}, {0, 0, 1}};
        geometry_cache3 gp(&p), gq(&q);
        EXPECT_EQ(d.freedoms_removed(gp, gq), 0);
        EXPECT_EQ(d.freedoms_removed(gq, gp), 0);
        // Starting from 9 shows that 0 is really written; the call still answers 1, so an unknown
        // type does not count as a failure.
        double v = 9.0;
        EXPECT_EQ(d.value_for_check(v, 1, 3, gp, gq), 1);
        EXPECT_EQ(v, 0.0);
    }
}

TEST_F(DimensionCache3, ConfigurationCodesFromSides)
{
    const double lin = current_context3().res_linear;
    test_geometry point{ZEM3_POINT, {3, 4, 1}}, plane{ZEM3_PLANE, {0, 0, 0}, {0, 0, 1}};
    // A tenth of the linear resolution above the plane counts as lying on it, which gives code 0
    // below.
    test_geometry close{ZEM3_POINT, {3, 4, 0.1 * lin}};
    geometry_cache3 gp(&point), gq(&plane), gc(&close);
    test_dimension tangent{ZEM3_TANGENT};
    dimension_cache3 t(&tangent, nullptr);
    // With the point first the code is 4 times the side: the point at z = 1 is on side 1, giving
    // 4, and the one at z = -2 further down is on side 2, giving 8. With the plane first, side 1
    // gives 1.
    EXPECT_EQ(t.measure_kind(gp, gq, 1, nullptr), 4);
    EXPECT_EQ(t.measure_kind(gq, gp, 1, nullptr), 1);
    EXPECT_EQ(t.measure_kind(gc, gq, 1, nullptr), 0);
    // refresh stores the code that configuration_code then returns, the same 1 as measured
    // directly for this order.
    t.refresh(gq, gp);
    EXPECT_EQ(t.configuration_code(), 1);
    test_geometry below{ZEM3_POINT, {0, 0, -2}};
    geometry_cache3 gb(&below);
    EXPECT_EQ(t.measure_kind(gb, gq, 1, nullptr), 8);
    // A distance with a half space takes the application's half space.
    test_dimension distance{ZEM3_DISTANCE, 1.0};
    distance.half_space[&plane] = ZEM3_HALF_SPACE_NEGATIVE;
    dimension_cache3 d(&distance, nullptr);
    // The point lies above the plane, which alone would give 4, but the negative half space puts
    // it on side 2: 4 x 2 = 8. With the third argument 0 the half space is ignored and the
    // position gives 4 again.
    EXPECT_EQ(d.measure_kind(gp, gq, 1, nullptr), 8);
    EXPECT_EQ(d.measure_kind(gp, gq, 0, nullptr), 4);
    // Two parallel lines: 0 whatever their separation; skew lines 5 x side.
    test_geometry l1{ZEM3_LINE, {0, 0, 0}, {1, 0, 0}}, l2{ZEM3_LINE, {0, 0, 7}, {-1, 0, 0}};
    test_geometry l3{ZEM3_LINE, {0, 0, 2}, {0, 1, 0}};
    geometry_cache3 g1(&l1), g2(&l2), g3(&l3);
    EXPECT_EQ(t.measure_kind(g1, g2, 1, nullptr), 0);
    // separation of l1 from l3 along unit(x cross y) = z: (0 - 2) < 0: side 2.
    EXPECT_EQ(t.measure_kind(g1, g3, 1, nullptr), 10);
    EXPECT_EQ(t.measure_kind(g3, g1, 1, nullptr), 10);  // both factors change sign
    test_geometry l4{ZEM3_LINE, {0, 0, -2}, {0, 1, 0}};
    geometry_cache3 g4(&l4);
    // Now the separation along z is 0 - (-2) = 2, which is positive: side 1, so 5 x 1.
    EXPECT_EQ(t.measure_kind(g1, g4, 1, nullptr), 5);
    test_dimension angle{ZEM3_ANGLE, 0.3};
    dimension_cache3 a(&angle, nullptr);
    // An angle gets no side code, even with the point clearly above the plane.
    EXPECT_EQ(a.measure_kind(gp, gq, 1, nullptr), 0);
}

TEST_F(DimensionCache3, HalfSpacesAndHelpPointsAskOnlyWhereTheyApply)
{
    test_geometry point{ZEM3_POINT, {1, 1, 1}}, plane{ZEM3_PLANE, {0, 0, 0}, {0, 0, 1}};
    geometry_cache3 gp(&point), gq(&plane);
    test_dimension distance{ZEM3_DISTANCE, 1.0};
    distance.half_space[&plane] = ZEM3_HALF_SPACE_POSITIVE;
    distance.half_space[&point] = ZEM3_HALF_SPACE_NEGATIVE;
    dimension_cache3 d(&distance, nullptr);
    // The record does hold a half space for the point, yet the answer is 0 without a callback.
    EXPECT_EQ(d.half_space(gp), 0);
    EXPECT_EQ(app.calls("dimension_half_space"), 0);
    EXPECT_EQ(d.half_space(gq), ZEM3_HALF_SPACE_POSITIVE);
    EXPECT_EQ(app.calls("dimension_half_space"), 1);
    EXPECT_EQ(d.plane_side_case(gq, gp), 1);
    // With a positive half space the order decides: 1 with the plane first, 3 with the point
    // first. A negative one turns the 3 into 4.
    EXPECT_EQ(d.plane_side_case(gp, gq), 3);
    distance.half_space[&plane] = ZEM3_HALF_SPACE_NEGATIVE;
    EXPECT_EQ(d.plane_side_case(gp, gq), 4);
    // The last two arguments are the alignment and the plane side case, which come back unchanged
    // below.
    dimension_cache3 internal(nullptr, new internal_dimension3(ZEM3_DISTANCE, 1.0, 2, 3));
    EXPECT_EQ(internal.plane_side_case(gp, gq), 3);
    EXPECT_EQ(internal.alignment(), 2);
    EXPECT_EQ(internal.half_space(gq), 0);
    // Help points.
    test_dimension none{ZEM3_DISTANCE, 1.0};
    // This is what the application double answers for a geometry that has no help point set up.
    none.help_answer_without = ZEM3_NOT_APPROPRIATE;
    dimension_cache3 no_help(&none, nullptr);
    EXPECT_EQ(no_help.uses_help_point(gp, gq), 0);
    none.help_point[&point] = vector3(1, 2, 3);
    // A help point on one of the two ends is enough, and adding it after the first enquiry still
    // takes effect, so the earlier 0 was not kept.
    EXPECT_EQ(no_help.uses_help_point(gp, gq), 1);
    vector3 out;
    EXPECT_EQ(no_help.dimension_point(out, gp), ZEM3_HELP_POINT);
    EXPECT_EQ(out.y, 2.0);
    // The count is taken here so that the equal counts below prove no further callback was made.
    const int asked = app.calls("dimension_point");
    test_dimension tangent{ZEM3_TANGENT};
    dimension_cache3 t(&tangent, nullptr);
    // For a tangent the answer is 1 without asking.
    EXPECT_EQ(t.uses_help_point(gp, gq), 1);
    EXPECT_EQ(app.calls("dimension_point"), asked);
    geometry_cache3 empty;
    EXPECT_EQ(t.dimension_point(out, empty), ZEM3_NOT_APPROPRIATE);
    EXPECT_EQ(internal.dimension_point(out, gp), ZEM3_NOT_APPROPRIATE);
    EXPECT_EQ(app.calls("dimension_point"), asked);
}

TEST_F(DimensionCache3, AlignmentAndAngleAxis)
{
    // Only the address of this variable matters, as a recognisable handle; its contents are not
    // read here.
    int axis_node = 0;
    test_dimension angle{ZEM3_ANGLE, 0.5, ZEM3_ALIGNMENT_ANTI_ALIGN};
    angle.axis = &axis_node;
    test_dimension distance{ZEM3_DISTANCE, 0.5};
    distance.axis = &axis_node;
    dimension_cache3 a(&angle, nullptr), d(&distance, nullptr);
    EXPECT_EQ(a.alignment(), ZEM3_ALIGNMENT_ANTI_ALIGN);
    EXPECT_EQ(a.angle_axis(), &axis_node);
    // The distance has an axis set up as well, but the record answers null without asking, which
    // leaves the count at 1.
    EXPECT_EQ(d.angle_axis(), nullptr);
    EXPECT_EQ(app.calls("angle_axis"), 1);
}

TEST_F(DimensionCache3, ValuesForChecks)
{
    const double lin = current_context3().res_linear;
    (void)lin;
    test_geometry c1{ZEM3_CIRCLE, {0, 0, 0}, {0, 0, 1}, 2.0}, c2{ZEM3_CIRCLE, {5, 0, 0}, {0, 0, 1}, 1.0};
    test_geometry line{ZEM3_LINE, {0, 0, 0}, {1, 0, 0}}, point{ZEM3_POINT, {1, 1, 1}};
    geometry_cache3 a(&c1), b(&c2), l(&line), p(&point);
    // Starting from -1 makes a value that was never written show up in the comparisons. The
    // arguments same and index are passed straight on: same selects equal or opposite directions,
    // index the configuration case.
    auto check = [](dimension_cache3& d, int same, int index, const geometry_cache3& x, const geometry_cache3& y) {
        double v = -1.0;
        EXPECT_EQ(d.value_for_check(v, same, index, x, y), 1);
        return v;
    };
    dimension_cache3 pair(nullptr, new internal_dimension3(tangent_pair_type3, 0.0, 0, 0));
    // Case 0 adds the radii, 2 + 1 = 3, and case 2 takes their difference, 2 - 1 = 1. A line
    // counts as radius 0, so the next two checks give the radius of the circle alone.
    EXPECT_EQ(check(pair, 1, 0, a, b), 3.0);
    EXPECT_EQ(check(pair, 1, 2, a, b), 1.0);
    EXPECT_EQ(check(pair, 1, 0, l, b), 1.0);
    EXPECT_EQ(check(pair, 1, 0, a, l), 2.0);
    test_dimension concentric{ZEM3_CONCENTRIC};
    dimension_cache3 conc(&concentric, nullptr);
    EXPECT_EQ(check(conc, 1, 3, a, b), 0.0);
    test_dimension perpendicular{ZEM3_PERPENDICULAR};
    dimension_cache3 perp(&perpendicular, nullptr);
    EXPECT_EQ(check(perp, 1, 1, l, l), kvo_half_pi);
    test_dimension parallel{ZEM3_PARALLEL};
    dimension_cache3 par(&parallel, nullptr);
    // Parallel directions of opposite sense are half a turn apart, so the value to compare with is
    // pi; with equal sense it is 0.
    EXPECT_EQ(check(par, 0, 0, l, l), kvo_pi);
    EXPECT_EQ(check(par, 1, 0, l, l), 0.0);
    // A distance between round geometries, case 1 (-1, 1, 1): v - (-1) r_a + r_b.
    test_dimension distance{ZEM3_DISTANCE, 10.0};
    dimension_cache3 dist(&distance, nullptr);
    // Traced: 10 + 2 + 1 = 13. Case 0 in the next check leaves the distance at 10.
    EXPECT_EQ(check(dist, 1, 1, a, b), 13.0);
    EXPECT_EQ(check(dist, 1, 0, a, b), 10.0);
    // Case 2 (1, -1, -1): (v - r_a - r_b) * -1.
    EXPECT_EQ(check(dist, 1, 2, a, b), -7.0);
    // Coincident: 0, except a point or line against a round geometry.
    test_dimension coincident{ZEM3_COINCIDENT};
    dimension_cache3 coin(&coincident, nullptr);
    EXPECT_EQ(check(coin, 1, 4, a, b), 0.0);
    // The point has radius 0 and the circle comes second here, so r_b is its radius 2.
    EXPECT_EQ(check(coin, 1, 4, p, a), 2.0);  // case 4 (1, 1, 1): 0 - 0 + r_b
}

TEST_F(DimensionCache3, StatusReportsOfApplicationDimensionsOnly)
{
    test_dimension distance{ZEM3_DISTANCE, 1.0};
    dimension_cache3 d(&distance, nullptr), internal(nullptr, new internal_dimension3(ZEM3_DISTANCE, 1.0, 0, 0));
    journal_capture journal;
    internal.report_d_status(ZEM3_D_UNKNOWN, ZEM3_D_SOLVED);
    EXPECT_EQ(journal.text(), "");
    EXPECT_EQ(app.calls("d_status"), 0);
    d.report_d_status(ZEM3_D_UNKNOWN, ZEM3_D_SOLVED);
    EXPECT_EQ(app.calls("d_status"), 1);
    // The address differs from run to run, so it is formatted the way the journal does it instead
    // of being written out.
    const std::string line = "ZEM3_d_status ( ZEM3_D_UNKNOWN ZEM3_D_SOLVED " + journal_pointer(&distance) + " )\n";
    const std::string text = journal.text();
    const size_t first = text.find(line);
    // This has to stop the test: npos + 1 wraps to 0, and the next search would start over from
    // the beginning.
    ASSERT_NE(first, std::string::npos) << text;
    // One report writes the line twice, though the application is called only once.
    EXPECT_NE(text.find(line, first + 1), std::string::npos) << text;
}

TEST_F(DimensionCache3, InternalDimensionsMadeOnDemandAndReleased)
{
    test_dimension distance{ZEM3_DISTANCE, 4.0};
    dimension_cache3 d(&distance, nullptr);
    internal_dimension3* made = d.get_internal_dimension();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->d_type(), ZEM3_DISTANCE);
    // The internal dimension takes over the type but starts at 0, not at the application's 4.
    EXPECT_EQ(made->value(), 0.0);
    // A second request returns the same object rather than making another.
    EXPECT_EQ(d.get_internal_dimension(), made);
    d.release_internal_dimension();
    EXPECT_EQ(d.internal(), nullptr);
    dimension_cache3 internal(nullptr, new internal_dimension3(ZEM3_ANGLE, 0.5, 0, 0));
    internal.release_internal_dimension();  // an internal constraint keeps its own
    EXPECT_NE(internal.internal(), nullptr);
}

}  // namespace
