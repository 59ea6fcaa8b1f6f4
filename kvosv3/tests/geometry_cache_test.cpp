// The application geometry record: queries at the set-transform levels, the
// reports to the application, the journalled callbacks, and the record's pair
// tests, through the test application.

#include "test_application.h"

#include "model/geometry_cache3.h"
#include "placement/rigid_transform3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace kit_reference;

// Checks the record that stands between the engine and an application's geometry, comparing its
// answers with values worked out in the test. Each case fills test_geometry values, builds
// geometry_cache3 records on their addresses and reads through them, while app counts the
// callbacks and keeps what was reported. A record refers to the caller's geometry, so that
// geometry must stay alive while the record is used. The level of the current resolution_scope
// decides which transform and radius scale apply; cases that open no scope run at level 1.
class GeometryCache3 : public kit_test {
protected:
    test_application app;

    static test_geometry point(vector3 p) { return {ZEM3_POINT, p, {0, 0, 1}, 1.0}; }
    static test_geometry line(vector3 p, vector3 d) { return {ZEM3_LINE, p, d, 1.0}; }
    static test_geometry plane(vector3 p, vector3 n) { return {ZEM3_PLANE, p, n, 1.0}; }
    static test_geometry round(int kind, vector3 p, vector3 d, double r) { return {kind, p, d, r}; }
    // The transpose of a rotation is its inverse, so this turns by minus the angle under the
    // right-hand rule, the sense the perturbation test needs.
    static matrix3 engine_turn(const vector3& u, double angle) { return transpose(right_handed_rotation(u, angle)); }
    static vector3 apply(const matrix3& m, const vector3& v) { return kit_reference::multiply(m, v); }
    // Sine and cosine come from one angle, 0.8, so the pair describes a true rotation. Axis and
    // translation are random, so expected values must be computed from the returned motion.
    rigid_transform3 some_motion()
    {
        rigid_transform3 m;
        m.set_rotation(random_direction(), std::sin(0.8), std::cos(0.8));
        m.translate(random_vector());
        return m;
    }
};

TEST_F(GeometryCache3, AtLevelZeroEveryQueryAsksTheApplicationAndAnswersItsValues)
{
    // The arguments are the linear resolution, the angular resolution and the level. They hold
    // until the enclosing block ends.
    resolution_scope level0(1e-8, 1e-11, 0);
    test_geometry g = round(ZEM3_CYLINDER, {1, 2, 3}, {0, 3, 4}, 2.5);
    geometry_cache3 record(&g);
    EXPECT_EQ(record.kind(), ZEM3_CYLINDER);
    EXPECT_EQ(app.calls("g_identify"), 1);
    // Each pass must add one callback to every counter, which shows that level 0 keeps no answer
    // from an earlier query.
    for (int i = 1; i <= 3; ++i) {
        const vector3 p = record.position();
        EXPECT_EQ(p.x, 1.0);
        EXPECT_EQ(p.z, 3.0);
        // The axis is given as (0, 3, 4), of length 5, and comes back normalised: 3/5 = 0.6 and
        // 4/5 = 0.8.
        const unit_vector3 d = record.direction();
        EXPECT_EQ(d.y, 0.6);
        EXPECT_EQ(d.z, 0.8);
        EXPECT_EQ(record.radius(), 2.5);
        EXPECT_EQ(app.calls("cylinder_center"), i);
        EXPECT_EQ(app.calls("cylinder_axis"), i);
        EXPECT_EQ(app.calls("cylinder_radius"), i);
    }
    // The application moved its geometry: the record follows at once.
    g.point = vector3(7, 7, 7);
    EXPECT_EQ(record.position().x, 7.0);
    EXPECT_EQ(record.current_transform(), nullptr);
    EXPECT_EQ(record.current_scale(), 0.0);
    EXPECT_EQ(record.scale_is_one(), 0);
    // Level 0 has no transform or scale to change, so these calls must do nothing. The two
    // identity checks at the end show that they did not write into the slots of the higher levels
    // either.
    record.transform(some_motion());
    record.reset_transform();
    record.set_radius_scale(10.0);
    double t = 1.0;
    // All six entries are nonzero, so a step that was applied by mistake would show in the
    // position.
    const double step[6] = {1, 1, 1, 1, 1, 1};
    record.apply_scaled_step(&t, step);
    EXPECT_EQ(record.position().x, 7.0);
    EXPECT_EQ(record.radius(), 2.5);
    EXPECT_EQ(record.set_transforms[0].is_identity(), 1);
    EXPECT_EQ(record.set_transforms[1].is_identity(), 1);
}

TEST_F(GeometryCache3, AtLevelsOneAndTwoTheTransformAndScaleOfThatLevelApply)
{
    test_geometry g = round(ZEM3_CIRCLE, {1, 0, 0}, {0, 0, 1}, 2.0);
    geometry_cache3 record(&g);
    const rigid_transform3 m1 = some_motion(), m2 = some_motion();
    record.transform(m1);  // level 1 by default
    {
        resolution_scope level2(1e-8, 1e-11, 2);
        record.transform(m2);
        // The argument is the wanted radius, not a factor: the application's radius is 2.0, so the
        // scale becomes 1.5 and the record answers 3.0.
        record.set_radius_scale(3.0);
        EXPECT_NEAR(record.radius(), 3.0, 1e-15);
        // The expected point carries m2 alone. Level 2 starts from the application's own position
        // and does not build on the motion of level 1.
        vector3 expected(1, 0, 0);
        m2.apply_to_point(expected);
        EXPECT_NEAR(distance(record.position(), expected), 0.0, 1e-14);
    }
    // Leaving the scope brings back level 1, where m1 and the radius 2.0 must be untouched by what
    // was done at level 2.
    vector3 expected(1, 0, 0);
    m1.apply_to_point(expected);
    EXPECT_NEAR(distance(record.position(), expected), 0.0, 1e-14);
    vector3 axis(0, 0, 1);
    m1.apply_to_direction(axis);
    EXPECT_NEAR(distance(record.direction(), axis), 0.0, 1e-14);
    EXPECT_EQ(record.radius(), 2.0);
    EXPECT_EQ(record.scale_is_one(), 1);
    // Composition: a second motion applies after the first.
    const rigid_transform3 m3 = some_motion();
    record.transform(m3);
    // The expected point already carries m1, so this gives m3(m1(p)). The opposite order would in
    // general give another point.
    m3.apply_to_point(expected);
    EXPECT_NEAR(distance(record.position(), expected), 0.0, 1e-13);
    record.reset_transform();
    EXPECT_EQ(record.position().x, 1.0);
    // Neither a negative nor a zero radius is taken: after both calls the record still answers the
    // application's 2.0.
    record.set_radius_scale(-1.0);
    record.set_radius_scale(0.0);
    EXPECT_EQ(record.radius(), 2.0);
    // Label 1 travels with the direction as its class word, so code that holds just the direction
    // can still read the class.
    record.set_label(1, 9);
    EXPECT_EQ(record.direction().class_word, 9);
}

TEST_F(GeometryCache3, RecordsWithoutPositionOrRadiusAnswerNeutralValues)
{
    // The set is given a point, an axis and a radius on purpose: neutral answers then prove that
    // the record does not read them.
    test_geometry set{ZEM3_SET, {5, 5, 5}, {1, 0, 0}, 4.0};
    test_geometry p = point({1, 2, 3});
    geometry_cache3 set_record(&set), point_record(&p), empty;
    EXPECT_EQ(empty.kind(), no_geometry_kind3);
    // A set and a record without geometry must agree: origin, z axis and class word 0.
    for (geometry_cache3* r : {&set_record, &empty}) {
        EXPECT_EQ(r->position().x, 0.0);
        EXPECT_EQ(r->direction().z, 1.0);
        EXPECT_EQ(r->direction().class_word, 0);
    }
    // The factor is written directly. The neutral radius is 1, so the answer equals the factor: 1
    // * 2 = 2 here and 1 * 3 = 3 for the point.
    set_record.scale[0] = 2.0;
    EXPECT_EQ(set_record.radius(), 2.0);
    point_record.scale[0] = 3.0;
    EXPECT_EQ(point_record.radius(), 3.0);
    EXPECT_EQ(app.calls("sphere_radius") + app.calls("circle_radius") + app.calls("cylinder_radius"), 0);
    {
        // At level 0 the stored factor 3.0 is passed over and the bare neutral radius remains.
        resolution_scope level0(1e-8, 1e-11, 0);
        EXPECT_EQ(point_record.radius(), 1.0);
    }
}

TEST_F(GeometryCache3, KindsOutsideTheTableReadAsNoGeometry)
{
    // The geometry has a nonzero position, so reading 0 shows that an unknown code stops the
    // record from using it. The negative and the large code check both ends of the range.
    for (int kind : {9, -1, 7, 1000}) {
        test_geometry g{kind, {1, 1, 1}, {0, 1, 0}, 2.0};
        geometry_cache3 record(&g);
        EXPECT_EQ(record.kind(), no_geometry_kind3) << kind;
        EXPECT_EQ(record.dof_of_kind(), 0);
        EXPECT_EQ(record.position().x, 0.0);
    }
}

TEST_F(GeometryCache3, OutParametersTheApplicationLeavesUnwrittenReadAsZero)
{
    test_geometry g = round(ZEM3_SPHERE, {4, 5, 6}, {0, 0, 1}, 1.0);
    // The callbacks now return without filling their outputs. Zeros, not the stored 4, 5, 6, show
    // that the outputs have a defined value before the application is called.
    g.writes = false;
    geometry_cache3 record(&g);
    const vector3 p = record.position();
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    EXPECT_EQ(p.z, 0.0);
    test_geometry c = round(ZEM3_CIRCLE, {4, 5, 6}, {1, 0, 0}, 1.0);
    c.writes = false;
    geometry_cache3 circle(&c);
    EXPECT_EQ(circle.direction().z, 1.0);  // a zero vector normalises to z
}

TEST_F(GeometryCache3, KindsClassesAndFreedoms)
{
    struct row {
        int kind, axis_class, dof;
    };
    // The freedoms count placement without the radius. A line has 4, two for its direction and two
    // for its offset, and a cylinder the same; a circle has 3 for the centre and 2 for the axis; a
    // plane has 2 for the normal and 1 along it.
    const row rows[] = {{ZEM3_POINT, 0, 3}, {ZEM3_LINE, 1, 4},     {ZEM3_CIRCLE, 1, 5}, {ZEM3_PLANE, 3, 3},
                        {ZEM3_CYLINDER, 1, 4}, {ZEM3_SPHERE, 0, 3}, {ZEM3_SET, 6, 6}};
    for (const row& r : rows) {
        test_geometry g{r.kind, {}, {0, 0, 1}, 1.0};
        geometry_cache3 record(&g);
        EXPECT_EQ(record.axis_class(), r.axis_class) << r.kind;
        EXPECT_EQ(record.dof_of_kind(), r.dof) << r.kind;
    }
    geometry_cache3 variable;
    // This kind is set by hand, as no application geometry stands behind it.
    variable.set_kind(variable_kind3);
    EXPECT_EQ(variable.dof_of_kind(), 1);
}

TEST_F(GeometryCache3, MotionReportsSendTheMatrixAndChangedRadii)
{
    test_geometry c = round(ZEM3_CYLINDER, {0, 0, 0}, {0, 0, 1}, 2.0);
    test_geometry p = point({1, 1, 1});
    geometry_cache3 cylinder(&c), point_record(&p);
    cylinder.report_motion();
    EXPECT_EQ(app.calls("transform"), 0);
    EXPECT_EQ(app.calls("set_radius"), 0);
    rigid_transform3 tiny;
    // A shift of 0.05 of the linear resolution counts as no motion, so the application is not
    // called for it.
    tiny.set_translation(vector3(0.05 * 1e-8, 0, 0));
    cylinder.transform(tiny);
    cylinder.report_motion();
    EXPECT_EQ(app.calls("transform"), 0);
    const rigid_transform3 m = some_motion();
    // This replaces the tiny shift and does not compose with it, which is why the reported matrix
    // can be compared exactly with that of m.
    cylinder.set_transform(m);
    cylinder.set_radius_scale(2.0 * (1 + 0.5e-11));  // within res_a of scale 1
    cylinder.report_motion();
    ASSERT_EQ(app.calls("transform"), 1);
    EXPECT_EQ(app.calls("set_radius"), 0);
    double expected[16];
    m.get_matrix(expected);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(app.reports.back().values[k], expected[k]) << k;
    cylinder.set_radius_scale(3.0);
    cylinder.report_motion();
    EXPECT_EQ(app.calls("set_radius"), 1);
    // The radius report comes after the matrix, so it is the last one stored. It carries the
    // radius itself, 3.0, and not the factor 1.5.
    EXPECT_NEAR(app.reports.back().values[0], 3.0, 1e-14);
    point_record.set_transform(m);
    point_record.scale[0] = 5.0;
    point_record.report_motion();
    // The cylinder's second report sent its unchanged matrix again, and the point adds the third
    // call. A motion is judged against the identity, not against the last report.
    EXPECT_EQ(app.calls("transform"), 3);
    EXPECT_EQ(app.calls("set_radius"), 1);  // never for a point
}

TEST_F(GeometryCache3, StatusReportsOnlyForChangesOfApplicationRecords)
{
    test_geometry p = point({1, 1, 1});
    geometry_cache3 record(&p), internal;
    // An internal record is the engine's own, so even a real change of its status must not reach
    // the application.
    internal.init_internal();
    // The capture opens after the records are built, so that callbacks made while building them
    // cannot appear in the text compared with the empty string.
    journal_capture journal;
    record.report_g_status(ZEM3_G_FIXED, ZEM3_G_FIXED);
    record.report_underdefined_status(3, 3);
    internal.report_g_status(ZEM3_G_UNKNOWN, ZEM3_G_FIXED);
    EXPECT_EQ(app.calls("g_status") + app.calls("new_underdefined_status"), 0);
    EXPECT_EQ(journal.text(), "");
    record.report_g_status(ZEM3_G_UNKNOWN, ZEM3_G_FIXED);
    record.report_underdefined_status(0, 2);
    EXPECT_EQ(app.calls("g_status"), 1);
    EXPECT_EQ(app.calls("new_underdefined_status"), 1);
    EXPECT_NE(journal.text().find("ZEM3_g_status ( ZEM3_G_UNKNOWN ZEM3_G_FIXED " + journal_pointer(&p) + " )"),
              std::string::npos);
    EXPECT_NE(journal.text().find("ZEM3_new_underdefined_status ( 0 2 " + journal_pointer(&p) + " )"),
              std::string::npos);
}

TEST_F(GeometryCache3, CallbacksAreJournalledBeforeAndAfter)
{
    test_geometry g = line({1, 2, 3}, {0, 0, 1});
    geometry_cache3 record(&g);
    std::string text;
    {
        journal_capture journal;
        // Calls are numbered by a running counter, so the numbers are taken relative to its
        // present value. Identify gets the first number and the position query the next, and both
        // lines of a call share its number.
        const int first = journal_record3::call_counter() + 1;
        record.identify();
        record.position();
        text = journal.text();
        const std::string gp = journal_pointer(&g);
        const std::string n1 = std::to_string(first), n2 = std::to_string(first + 1);
        EXPECT_NE(text.find(n1 + " ZEM3_g_identify ( " + gp + " )\n" + n1 + " ZEM3_g_identify ( " + gp +
                            " ) : ZEM3_LINE\n"),
                  std::string::npos)
            << text;
        // Before the call the output is journalled as an address, since it holds no answer yet;
        // afterwards it is journalled as the values written.
        EXPECT_NE(text.find(n2 + " ZEM3_line_point ( %0x"), std::string::npos) << text;
        EXPECT_NE(text.find(n2 + " ZEM3_line_point ( &( 1 2 3 ) " + gp + " )\n"), std::string::npos) << text;
    }
    // Off: the same calls, nothing written.
    const int before = app.total_calls();
    // The capture ended with its block. The count must still rise by two, so journalling cannot
    // decide whether a callback is made.
    record.identify();
    record.position();
    EXPECT_EQ(app.total_calls(), before + 2);
}

TEST_F(GeometryCache3, SetFreedomsAskTheApplication)
{
    test_geometry set{ZEM3_SET, {}, {0, 0, 1}, 1.0, ZEM3_DOF_ALL};
    test_geometry only{ZEM3_SET, {}, {0, 0, 1}, 1.0, ZEM3_DOF_GEOMETRIES_ONLY};
    geometry_cache3 a(&set), b(&only), empty, internal;
    internal.init_internal();
    EXPECT_EQ(geometry_cache3::set_dof_is_all(&a), 1);
    EXPECT_EQ(geometry_cache3::set_dof_is_all(&b), 0);
    EXPECT_EQ(geometry_cache3::set_dof_is_all(&empty), 0);
    EXPECT_EQ(geometry_cache3::set_dof_is_all(&internal), 0);
    EXPECT_EQ(geometry_cache3::set_dof_is_all(nullptr), 0);
    // Just the two application sets were asked. The empty, internal and null records are answered
    // 0 without a call.
    EXPECT_EQ(app.calls("dof_of_set"), 2);
}

TEST_F(GeometryCache3, ScaledStepsMoveThePlacement)
{
    test_geometry l = line({1, 0, 0}, {0, 0, 1});
    geometry_cache3 record(&l);
    double t = 2.0;
    // For a line the first three entries change the direction and the last three move the point.
    const double step[6] = {0.5, 0, 0, 0.1, 0.2, 0.3};
    record.apply_scaled_step(&t, step);
    unit_vector3 expected;
    // The direction is stretched by t before the step is added: 2 * (0, 0, 1) + (0.5, 0, 0) =
    // (0.5, 0, 2). Its length, about 2.06, goes back into t and the normalised vector becomes the
    // direction.
    expected.set_normalised(vector3(0.5, 0, 2.0));
    EXPECT_NEAR(distance(record.direction(), expected), 0.0, 1e-14);
    EXPECT_NEAR(t, std::hypot(0.5, 2.0), 1e-14);
    EXPECT_NEAR(distance(record.position(), vector3(1.1, 0.2, 0.3)), 0.0, 1e-14);
    test_geometry p = point({0, 0, 0});
    geometry_cache3 point_record(&p);
    // A point is moved by the first three entries; the last three, which moved the line, are
    // ignored.
    point_record.apply_scaled_step(&t, step);
    EXPECT_NEAR(distance(point_record.position(), vector3(0.5, 0, 0)), 0.0, 1e-15);
    test_geometry pl = plane({0, 0, 1}, {0, 0, 1});
    geometry_cache3 plane_record(&pl);
    double tp = 1.0;
    // A plane moves along its normal by the fourth entry, so z goes from 1 to 3.
    const double plane_step[6] = {0, 0, 0, 2.0, 0, 0};
    plane_record.apply_scaled_step(&tp, plane_step);
    EXPECT_NEAR(plane_record.position().z, 3.0, 1e-15);
    test_geometry c = round(ZEM3_CIRCLE, {0, 0, 0}, {0, 0, 1}, 1.0);
    geometry_cache3 circle(&c);
    circle.apply_scaled_step(&t, step);  // circles are not stepped
    EXPECT_EQ(circle.position().x, 0.0);
}

TEST_F(GeometryCache3, PerturbationIsSmallAndRepeatable)
{
    test_geometry c = round(ZEM3_CIRCLE, {1, 2, 3}, {0, 0, 1}, 2.0);
    geometry_cache3 a(&c), b(&c);
    // Two records on one geometry get the same arguments and must agree exactly, so the motion
    // cannot depend on random or shared state.
    a.perturb(100.0, 1, 0);
    b.perturb(100.0, 1, 0);
    EXPECT_EQ(a.position().x, b.position().x);
    // The motion written out: a turn of 0.54321 * 1e-4 * (t + 1) about a fixed
    // axis through the origin, then a translation of a few res_l / sqrt(res_a)
    // per unit of t + 1; the radius grows by 1.92837465 of that unit.
    const double f = 1e-8 / std::sqrt(1e-11), g = 101.0;
    const vector3 axis = (1.0 / length(vector3(1.987654321, 1.546789324456, 1.87644567654))) *
                         vector3(1.987654321, 1.546789324456, 1.87644567654);
    // The turn is about the origin and comes first; translating first would turn the translation
    // as well.
    const vector3 turned = apply(engine_turn(axis, 0.54321 * 1e-4 * g), vector3(1, 2, 3));
    const vector3 expected = turned + vector3(1.23456789 * f * g, 1.87654321 * f * (1 - 0.5 * g), 1.29384756 * f * (1.5 - g));
    EXPECT_NEAR(distance(a.position(), expected), 0.0, 1e-12);
    EXPECT_NEAR(a.radius(), 2.0 + 1.92837465 * f * g, 1e-12);
    geometry_cache3 shifted(&c);
    // With these flags the direction and the radius must stay exactly as the application gave
    // them.
    shifted.perturb(0.0, 0, 1);
    EXPECT_EQ(shifted.direction().z, 1.0);
    EXPECT_EQ(shifted.radius(), 2.0);
}

TEST_F(GeometryCache3, PairTestsAndDeadband)
{
    test_geometry x = line({0, 0, 0}, {1, 0, 0}), y = line({0, 0, 1}, {0, 1, 0}), x2 = line({0, 5, 0}, {-1, 0, 0});
    geometry_cache3 lx(&x), ly(&y), lx2(&x2);
    // The two directions are opposite, and parallel here ignores the sense.
    EXPECT_EQ(lx.directions_parallel(lx2), 1);
    EXPECT_EQ(lx.directions_perpendicular(ly), 1);
    EXPECT_EQ(ly.directions_coplanar(lx, lx2), 1);
    EXPECT_EQ(lx.lines_meet(ly), 0);  // 1 apart
    test_geometry y0 = line({3, 0, 0}, {0, 1, 0});
    geometry_cache3 ly0(&y0);
    EXPECT_EQ(lx.lines_meet(ly0), 1);
    test_geometry a = point({0, 0, 0}), b = point({1, 1, 1}), c = point({2, 2, 2}), d = point({2, 2, 2.1});
    geometry_cache3 pa(&a), pb(&b), pc(&c), pd(&d);
    EXPECT_EQ(pb.points_collinear(pa, pc), 1);
    EXPECT_EQ(pb.points_collinear(pa, pd), 0);
    // Two of the three points are the same, which leaves no line to miss, so the answer is 1.
    EXPECT_EQ(pa.points_collinear(pa, pd), 1);
    // The point lies on the line, yet the answer is 0 because it is not a line itself.
    EXPECT_EQ(lx.lines_meet(pa), 0);
    const double lin = current_context3().res_linear;
    // The dead band reaches a tenth of the linear resolution and includes its ends: 0.1 gives 0,
    // while 0.11 gives the sign.
    EXPECT_EQ(sign_with_deadband(0.1 * lin), 0);
    EXPECT_EQ(sign_with_deadband(-0.1 * lin), 0);
    EXPECT_EQ(sign_with_deadband(0.11 * lin), 1);
    EXPECT_EQ(sign_with_deadband(-0.11 * lin), -1);
}

TEST_F(GeometryCache3, AxialOrderOfPlanesAlongALine)
{
    const double lin = current_context3().res_linear;
    test_geometry axis = line({0, 0, 0}, {0, 0, 1});
    // These planes cut the axis at z = 1 and z = 5. Their normals are opposite, so the order must
    // follow the axis and not the normals.
    test_geometry low = plane({3, 1, 1}, {0, 0, 1}), high = plane({-2, 4, 5}, {0, 0, -1});
    // This plane cuts the axis half a resolution above the low one, which counts as the same place
    // and gives 2.
    test_geometry near = plane({9, 9, 1 + 0.5 * lin}, {0, 0, 1});
    // This plane also meets the axis at z = 5, but it is not perpendicular to it, so no order is
    // given and the answer is 0.
    test_geometry tilted = plane({0, 0, 5}, {0, 0.6, 0.8});
    geometry_cache3 x(&axis), a(&low), b(&high), n(&near), t(&tilted);
    EXPECT_EQ(x.axial_order(a, b), 1);  // a below b along the axis
    EXPECT_EQ(x.axial_order(b, a), -1);
    EXPECT_EQ(x.axial_order(a, n), 2);
    EXPECT_EQ(x.axial_order(a, t), 0);
    test_geometry p = point({0, 0, 7}), off = point({1, 0, 7});
    geometry_cache3 pp(&p), po(&off);
    EXPECT_EQ(x.axial_order(a, pp), 1);
    EXPECT_EQ(x.axial_order(po, a), -1);  // the plane takes the off-axis offset
}

}  // namespace
