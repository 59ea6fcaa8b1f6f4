// Dimension ends: value and sign rules, the measuring direction, reading and
// pushing help places, the match of two ends, and the computations on
// geometry objects that read an end's help data.

#include "geometry/configuration_codes.h"
#include "geometry/measurement.h"
#include "interface/callbacks.h"
#include "interface/records.h"
#include "interface/zem_codes.h"
#include "model/dimension_end.h"
#include "model/dimension_end_geometry.h"
#include "model/engine_settings.h"
#include "model/help_location.h"
#include "model/internal_dimension.h"
#include "model/node_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {

// The callbacks below bump these counters, and SetUp zeroes them, so a count read in a test covers
// that test alone.
int value_asked = 0;
int point_updates = 0;
int status_reports = 0;

// Hands back the record's value and counts the question, which lets a test show that a value was
// read without asking the application.
double counting_value(void* d)
{
    ++value_asked;
    return static_cast<dimension*>(d)->value;
}
void counting_point_update(vector2*, void*, void*) { ++point_updates; }
void counting_status(int, int, void*) { ++status_reports; }
// reserved 1: along +x, 2: along -x.
int opposed_direction(void* d, vector2* direction, void**)
{
    int r = static_cast<dimension*>(d)->reserved;
    // Returns before touching the direction, so an undirected record leaves the caller's vector as
    // it was.
    if (r == 0)
        return ZEM_NOT_DIRECTED;
    // The lengths 3 and 2 are not unit, so the x of 1 and -1 expected in the direction test shows
    // that dimension_end normalises what the callback gives.
    direction->set(r == 1 ? 3.0 : -2.0, 0.0);
    return ZEM_FIXED_DIRECTION;
}

// Installs the counting callbacks before each test and resets the callback table afterwards. The
// table outlives the fixture object, so without the reset these functions would stay in place for
// tests that expect the default callbacks.
class dimension_ends : public ::testing::Test {
protected:
    void SetUp() override
    {
        value_asked = point_updates = status_reports = 0;
        zem_callbacks().dimension_value = counting_value;
        zem_callbacks().dimension_point_update = counting_point_update;
        zem_callbacks().d_status = counting_status;
        zem_callbacks().directed_distance = opposed_direction;
    }
    void TearDown() override { reset_zem_callbacks(); }

    static dimension record(int type, double value)
    {
        dimension d;
        d.d_type = type;
        d.value = value;
        return d;
    }
};

// An angle keeps its sign, lengths and radii read as absolute values, and a tangent reads zero
// whatever its record holds.
TEST_F(dimension_ends, values_follow_the_sign_rules)
{
    const double pi = 3.141592653589793;
    struct {
        int type;
        double value;
        double expected;
    } cases[] = {
        {ZEM_ANGLE, -pi / 6, -pi / 6},
        {ZEM_DISTANCE, -5.0, 5.0},
        {ZEM_RADIUS, -10.0, 10.0},
        {ZEM_MAJOR_RADIUS, -2.0, 2.0},
        {ZEM_TANGENT, 4.0, 0.0},
    };
    for (const auto& c : cases) {
        dimension d = record(c.type, c.value);
        dimension_end end(&d, nullptr, c.type);
        EXPECT_DOUBLE_EQ(end.value(), c.expected) << c.type;
        end.offset = 1.0;
        // The offset joins the signed value before the absolute value is taken: a distance of -5
        // with offset 1 reads |-5 + 1| = 4, not 5 + 1 = 6.
        double with_offset = c.type == ZEM_ANGLE ? c.value + 1.0 : std::fabs(c.value + 1.0);
        if (c.type == ZEM_TANGENT)
            with_offset = 0.0;
        EXPECT_DOUBLE_EQ(end.value(), with_offset) << c.type;
    }
}

// A holder takes the place of the record as the source of the value and bypasses the absolute
// value: -5 + 0.5 reads -4.5 although the type is a distance. The record's 7 is not asked for
// while the holder is there.
TEST_F(dimension_ends, a_value_holder_keeps_its_sign)
{
    dimension d = record(ZEM_DISTANCE, 7.0);
    dimension_end end(&d, new internal_dimension(ZEM_DISTANCE, -5.0), ZEM_DISTANCE);
    end.offset = 0.5;
    EXPECT_DOUBLE_EQ(end.value(), -4.5);
    EXPECT_EQ(value_asked, 0);
    end.set_holder_value(2.0);
    EXPECT_DOUBLE_EQ(end.value(), 2.5);
    // With the holder gone the value comes from the record again, while the offset stays on the
    // end: 7 + 0.5 = 7.5.
    end.drop_value_holder_if_application();
    EXPECT_EQ(end.value_holder, nullptr);
    EXPECT_DOUBLE_EQ(end.value(), 7.5);
}

TEST_F(dimension_ends, logical_constraints_read_zero_without_asking)
{
    for (int type : std::initializer_list<int>{ZEM_CONCENTRIC, ZEM_PARALLEL, ZEM_PERPENDICULAR, ZEM_COINCIDENT, ZEM_TANGENT, ZEM_SYMMETRIC,
                     ZEM_EQUAL_RADIUS, ZEM_DEPENDENCE, 19, 20}) {
        // The record holds 3, so a zero cannot have come from it.
        dimension d = record(type, 3.0);
        dimension_end end(&d, nullptr, type);
        EXPECT_EQ(end.value(), 0.0) << type;
    }
    EXPECT_EQ(value_asked, 0);
}

// An end may have no record: it then reads zero, has no direction and reports no status change.
// With a record, a status is reported only when the old and the new one differ.
TEST_F(dimension_ends, without_a_record_nothing_is_asked_or_reported)
{
    dimension_end end(nullptr, nullptr, ZEM_DISTANCE);
    EXPECT_EQ(end.value(), 0.0);
    EXPECT_EQ(end.directed_distance(nullptr, nullptr), 0);
    end.report_status(D_UNKNOWN, D_SOLVED);
    EXPECT_EQ(status_reports, 0);
    dimension d = record(ZEM_DISTANCE, 1.0);
    dimension_end with(&d, nullptr, ZEM_DISTANCE);
    with.report_status(D_SOLVED, D_SOLVED);
    EXPECT_EQ(status_reports, 0);
    with.report_status(D_UNKNOWN, D_SOLVED);
    EXPECT_EQ(status_reports, 1);
}

// Two directed ends match when their directions lie on one line, even if they point opposite ways,
// provided type and value agree too.
TEST_F(dimension_ends, fixed_directions_are_unit_and_opposite_ones_match)
{
    dimension a = record(ZEM_DISTANCE, 4.0), b = record(ZEM_DISTANCE, 4.0), c = record(ZEM_DISTANCE, 4.0);
    a.reserved = 1;
    b.reserved = 2;
    dimension_end ea(&a, nullptr, ZEM_DISTANCE), eb(&b, nullptr, ZEM_DISTANCE), ec(&c, nullptr, ZEM_DISTANCE);
    vector2 d;
    EXPECT_EQ(ea.directed_distance(&d, nullptr), ZEM_FIXED_DIRECTION);
    EXPECT_DOUBLE_EQ(d.x, 1.0);
    EXPECT_EQ(eb.directed_distance(&d, nullptr), ZEM_FIXED_DIRECTION);
    EXPECT_DOUBLE_EQ(d.x, -1.0);
    EXPECT_EQ(ea.matches(eb), 1);
    // Directed against undirected, other values, other types.
    EXPECT_EQ(ea.matches(ec), 0);
    // The end eb was built earlier but sees the new value, because it asks for the record's value
    // when matches runs.
    b.value = 4.1;
    EXPECT_EQ(ea.matches(eb), 0);
    // This end shares record a with ea, so the type given to the constructor is all that tells the
    // two apart.
    dimension_end angle(&a, nullptr, ZEM_ANGLE);
    EXPECT_EQ(ea.matches(angle), 0);
}

TEST_F(dimension_ends, help_points_are_fetched_and_pushed_when_they_moved)
{
    circle c(0.0, 0.0, 2.0);
    point p(5.0, 0.0);
    frustum_geometry gc(&c, ZEM_CIRCLE, 0);
    frustum_geometry gp(&p, ZEM_POINT, 0);
    dimension d = record(ZEM_DISTANCE, 3.0);
    // The help point belongs to the geometry named here, which is why the end finds one on gc and
    // none on gp.
    d.first_geometry = &c;
    d.first_help_point[0] = 2.0;
    d.first_help_valid = 1;
    dimension_end1 end(&d, nullptr, ZEM_DISTANCE, &gc);
    // After this call the end's help place is the record's, (2, 0), and that is also the saved
    // place that later moves are measured from.
    end.clear_cache();
    EXPECT_EQ(end.help_location_count(), 1);
    EXPECT_EQ(end.has_help_location_on(&gc), 1);
    EXPECT_EQ(end.has_help_location_on(&gp), 0);
    vector2 h;
    ASSERT_EQ(end.help_point(&gc, h), 1);
    EXPECT_DOUBLE_EQ(h.x, 2.0);
    EXPECT_EQ(end.help_point(&gp, h), 0);

    // Less than the size tolerance: nothing is sent.
    end.set_help_point(&gc, vector2(2.0 + 0.1 * active_settings().size_tolerance, 0.0));
    // The place moved by a tenth of the tolerance, so the push compares it with the saved one and
    // skips the callback.
    end.push_help_locations();
    EXPECT_EQ(point_updates, 0);
    // The opposite side of the circle is 4 away from the saved (2, 0), far beyond the tolerance,
    // so this push is sent.
    end.set_help_point(&gc, vector2(-2.0, 0.0));
    end.push_help_locations();
    EXPECT_EQ(point_updates, 1);

    // The saved place is where the fetch left it: the record's point matches.
    dimension same = d;
    dimension_end1 other(&same, nullptr, ZEM_DISTANCE, &gc);
    EXPECT_EQ(end.matches(other), 1);
    // The end named other was built before this change and its cache was not cleared, so the
    // changed answer shows that matches reads the second end's record at the time of the call.
    same.first_help_point[0] = 1.0;
    EXPECT_EQ(end.matches(other), 0);
    // A record without a help point on the circle does not match.
    same.first_help_valid = 0;
    EXPECT_EQ(end.matches(other), 0);
}

// Swapping exchanges the present help data for the saved data, so the end returns to the record's
// (0, 1) after being moved to (-1, 0).
TEST_F(dimension_ends, swapping_restores_the_saved_help_point)
{
    circle c(0.0, 0.0, 1.0);
    frustum_geometry gc(&c, ZEM_CIRCLE, 0);
    dimension d = record(ZEM_DISTANCE, 1.0);
    d.first_geometry = &c;
    d.first_help_point[1] = 1.0;
    d.first_help_valid = 1;
    dimension_end1 end(&d, nullptr, ZEM_DISTANCE, &gc);
    end.clear_cache();
    end.set_help_parameter(&gc, 0.5);  // a point location ignores a parameter
    end.set_help_point(&gc, vector2(-1.0, 0.0));
    double t = 0.0;
    // The parameter is stored and can be read back even though the point location made no use of
    // it.
    EXPECT_EQ(end.help_parameter_on(&gc, &t), 1);
    end.swap_help_locations();
    vector2 h;
    end.help_point(&gc, h);
    EXPECT_NEAR(h.x, 0.0, 1e-15);
    EXPECT_NEAR(h.y, 1.0, 1e-15);
    // The record gave no parameter, so the saved side has none and the swap takes the one set
    // above away.
    EXPECT_EQ(end.help_parameter_on(&gc, &t), 0);
}

// The same computation can be asked with geometry objects and an end, or with plain values copied
// out of them, and both forms must agree.
TEST_F(dimension_ends, end_data_and_wrappers_read_the_geometry_objects)
{
    // The gap between the circles is 10 - 1 - 2 = 7, the same as the record's value.
    circle c1(0.0, 0.0, 1.0), c2(10.0, 0.0, 2.0);
    frustum_geometry g1(&c1, ZEM_CIRCLE, 0), g2(&c2, ZEM_CIRCLE, 0);
    dimension d = record(ZEM_DISTANCE, 7.0);
    dimension_end end(&d, nullptr, ZEM_DISTANCE);
    dimension_end_data data = end_data_of(&end, &g1, &g2);
    EXPECT_EQ(data.d_type, ZEM_DISTANCE);
    EXPECT_DOUBLE_EQ(data.value, 7.0);
    EXPECT_EQ(data.help_location_count, 0);
    EXPECT_EQ(data.has_help_on_either(), 0);
    // The object form answers what the value form answers on the same values.
    node_geometry_values v1(&g1), v2(&g2);
    EXPECT_EQ(configuration_code(&g1, &g2, &end), configuration_code(v1.values(), v2.values(), data));
    EXPECT_DOUBLE_EQ(v2.values().plain.radius, 2.0);
    EXPECT_DOUBLE_EQ(v2.values().plain.position.x, 10.0);
    double measured = 0.0;
    ASSERT_EQ(measure_dimension_value(measured, &g1, &g2, &end, configuration_code(&g1, &g2, &end), 0, 0.0),
              measure_dimension_value(measured, v1.values(), v2.values(), data,
                                      configuration_code(v1.values(), v2.values(), data), 0, 0.0));
}

}  // namespace
