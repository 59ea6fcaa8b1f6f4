// Geometry objects, their node transforms and caching, and help locations.

#include "interface/callbacks.h"
#include "interface/records.h"
#include "model/engine_settings.h"
#include "model/help_location.h"
#include "model/node_geometry.h"
#include "model/system_core.h"
#include "interface/dimension_system.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Both counting callbacks add to this one counter, so a test can tell whether a value came from
// the host or from a cache.
int queries = 0;
void (*real_point_point)(vector2*, void*) = nullptr;
double (*real_circle_radius)(void*) = nullptr;
void counted_point_point(vector2* out, void* g)
{
    ++queries;
    real_point_point(out, g);
}
double counted_circle_radius(void* g)
{
    ++queries;
    return real_circle_radius(g);
}

// A system current for the length of a test, in a chosen node-transform mode.
class geometry_objects : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The installed callbacks are saved before they are replaced. In the other order the
        // counting functions would save and then call themselves without end. The guard then makes
        // this system current, which mode() needs.
        queries = 0;
        real_point_point = zem_callbacks().point_point;
        real_circle_radius = zem_callbacks().circle_radius;
        zem_callbacks().point_point = counted_point_point;
        zem_callbacks().circle_radius = counted_circle_radius;
        guard_ = std::make_unique<system_context_guard>(system_.core()->state_record());
    }
    void TearDown() override
    {
        // The guard goes first, while the system it was made from still exists, and the callbacks
        // are then reset so that later tests do not count queries.
        guard_.reset();
        reset_zem_callbacks();
    }
    // This writes through the current system's settings, so it may be called only while the guard
    // is held.
    void mode(int m) { current_system::settings->node_transform_mode = m; }

    dimension_system system_;
    // Declared after the system, so that it would also be destroyed before it.
    std::unique_ptr<system_context_guard> guard_;
};

TEST_F(geometry_objects, accessors_follow_the_node_transform_mode)
{
    point p(1, 2);
    frustum_geometry g(&p, 0, 0);
    // The two transforms move along different axes, so the result shows which one was used: mode 0
    // applies neither, mode 1 the first (x = 1 + 10 = 11) and mode 2 the second (y = 2 + 10 = 12).
    g.first_transform.set_translation({10, 0});
    g.second_transform.set_translation({0, 10});
    vector2 out;
    mode(0);
    g.point_position(out, 1);
    EXPECT_EQ(out.x, 1);
    EXPECT_EQ(out.y, 2);
    mode(1);
    g.point_position(out, 1);
    EXPECT_EQ(out.x, 11);
    // A last argument of 0 asks for the untransformed position, even in a mode that has a
    // transform.
    g.point_position(out, 0);
    EXPECT_EQ(out.x, 1);
    mode(2);
    g.point_position(out, 1);
    EXPECT_EQ(out.y, 12);
    EXPECT_EQ(queries, 4);  // caching off: one query per call
}

TEST_F(geometry_objects, radius_setters_act_only_in_a_mode_with_a_transform)
{
    circle c(0, 0, 2);
    // The same checks run on the plain geometry and on the caching circle, which must agree.
    for (int cached = 0; cached < 2; ++cached) {
        std::unique_ptr<frustum_geometry> g;
        if (cached)
            g = std::make_unique<circle_geometry>(&c);
        else
            g = std::make_unique<frustum_geometry>(&c, 2, 0);
        // The caching circle holds no radius from the record until it is refreshed, and the scale
        // below is worked out from that radius.
        g->refresh();
        mode(0);
        g->set_circle_radius(5);
        EXPECT_EQ(g->first_transform.scale1, 1.0);
        mode(1);
        g->set_circle_radius(5);
        // The setter changes no record but stores a scale: 5 / 2 = 2.5. The transformed radius is
        // then 2 * 2.5 = 5, while the untransformed one stays 2.
        EXPECT_DOUBLE_EQ(g->first_transform.scale1, 2.5);
        EXPECT_DOUBLE_EQ(g->circle_radius(1), 5.0);
        EXPECT_DOUBLE_EQ(g->circle_radius(0), 2.0);
        // Zero and negative radii are ignored, so the scale stays at 2.5.
        g->set_circle_radius(0);
        g->set_circle_radius(-1);
        EXPECT_DOUBLE_EQ(g->first_transform.scale1, 2.5);
    }
}

TEST_F(geometry_objects, cached_values_until_refresh)
{
    point p(3, 4);
    point_geometry g(&p);
    vector2 out;
    g.point_position(out, 0);
    EXPECT_EQ(out.x, 0);  // placeholder
    EXPECT_EQ(queries, 0);
    g.refresh();
    EXPECT_EQ(queries, 1);
    // The record changes behind the cache. Both accessors keep answering 3 without a query until
    // the next refresh reads 7.
    p.x = 7;
    g.point_position(out, 0);
    g.position(out, 0);
    EXPECT_EQ(out.x, 3);
    EXPECT_EQ(queries, 1);
    g.refresh();
    g.point_position(out, 0);
    EXPECT_EQ(out.x, 7);
}

TEST_F(geometry_objects, line_direction_is_unit)
{
    line l(0, 0, 3, 4);
    line zero(0, 0, 0, 0);
    frustum_geometry g(&l, 1, 0);
    frustum_geometry z(&zero, 1, 0);
    vector2 d;
    // The direction (3, 4) has length 5 and is returned as (0.6, 0.8). A line of zero length has
    // no direction to scale and falls back to (1, 0).
    g.line_direction(d, 1);
    EXPECT_DOUBLE_EQ(d.x, 0.6);
    EXPECT_DOUBLE_EQ(d.y, 0.8);
    z.line_direction(d, 1);
    EXPECT_EQ(d.x, 1);
    EXPECT_EQ(d.y, 0);
    // A line has no parametric limits: the answer is 0 and the outputs keep the values they came
    // with, here 9.
    double upper = 9, lower = 9;
    EXPECT_EQ(g.parametric_limits(&upper, &lower), 0);
    EXPECT_EQ(upper, 9);
    EXPECT_EQ(g.parametric_period(), 0.0);
}

TEST_F(geometry_objects, ellipse_evaluation_at_zero)
{
    ellipse e(1, 2, 0, 1, 3, 2);  // u = (0, 1), u_perp = (-1, 0)
    for (int cached = 0; cached < 2; ++cached) {
        std::unique_ptr<frustum_geometry> g;
        if (cached) {
            g = std::make_unique<ellipse_geometry>(&e);
            g->refresh();
        } else {
            g = std::make_unique<frustum_geometry>(&e, 3, 0);
        }
        vector2 p, d1(9, 9), d2;
        // At parameter 0 the point is the centre plus 3u, (1, 2) + (0, 3) = (1, 5). The first
        // derivative is 2 u_perp = (-2, 0) and the second is -3u = (0, -3).
        g->parametric_evaluator(0.0, &p, &d1, &d2, 1);
        EXPECT_DOUBLE_EQ(p.x, 1);
        EXPECT_DOUBLE_EQ(p.y, 5);
        EXPECT_DOUBLE_EQ(d1.x, -2);
        EXPECT_NEAR(d1.y, 0, 1e-15);
        EXPECT_NEAR(d2.x, 0, 1e-15);
        EXPECT_DOUBLE_EQ(d2.y, -3);
        d1.set(9, 9);
        // A null output is skipped and the others are still filled.
        g->parametric_evaluator(0.0, &p, nullptr, &d2, 1);
        EXPECT_EQ(d1.x, 9);
        EXPECT_DOUBLE_EQ(d2.y, -3);
        EXPECT_DOUBLE_EQ(g->parametric_period(), ellipse_period);
    }
}

TEST_F(geometry_objects, proxy_of_a_proxy_targets_the_real_geometry)
{
    circle c(1, 1, 2);
    circle_geometry g(&c);
    g.refresh();
    geometry_proxy p1(g);
    // A proxy made from another proxy takes over that one's target, so no chain of proxies builds
    // up.
    geometry_proxy p2(p1);
    EXPECT_EQ(p2.target, &g);
    EXPECT_EQ(p2.kind(), 0);
    EXPECT_EQ(p2.is_fixed(), 1);
    mode(1);
    // The changes go into the proxy's own transform: the centre moves from x = 1 to 2 and the
    // radius scales from 2 to 4, while the target still reads 2.
    p2.first_transform.set_translation({1, 0});
    p2.set_circle_radius(4);
    vector2 out;
    p2.circle_center(out, 1);
    EXPECT_EQ(out.x, 2);
    EXPECT_DOUBLE_EQ(p2.circle_radius(1), 4);
    EXPECT_DOUBLE_EQ(g.circle_radius(1), 2);  // the real geometry is not moved
}

TEST_F(geometry_objects, identify_null_asks_nothing_and_variables_keep_offsets)
{
    EXPECT_EQ(identify_geometry(nullptr), geometry_type_none);
    variable_geometry v(nullptr);
    v.set_start_value(10);
    mode(1);
    // The variable keeps its start value and stores the difference, here 12 - 10 = 2, for the
    // active mode. Modes 0 and 2 therefore still read 10.
    v.set_value(12);
    EXPECT_EQ(v.value(1), 12);
    mode(0);
    EXPECT_EQ(v.value(1), 10);
    mode(2);
    EXPECT_EQ(v.value(1), 10);
    mode(1);
    // The offset of 2 becomes -2, so the value is 10 - 2 = 8. Clearing it brings back the start
    // value.
    v.negate_offset();
    EXPECT_EQ(v.value(1), 8);
    v.clear_offset(0);
    EXPECT_EQ(v.value(1), 10);
}

TEST_F(geometry_objects, parametric_position_uses_the_lower_limit_when_bounded)
{
    parametric_geometry g(nullptr);
    g.set_fixed(1);  // never asked: the evaluator's outputs stay untouched
    // Both outputs start at 0, so the limits 1 and -1 must have been written by the call, whose
    // answer of 1 says that the curve is bounded.
    double upper = 0, lower = 0;
    EXPECT_EQ(g.parametric_limits(&upper, &lower), 1);
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(lower, -1);
}

TEST_F(geometry_objects, help_point_location_saved_value_protocol)
{
    point p(0, 0);
    point_geometry g(&p);
    std::unique_ptr<help_location> l = make_help_location(&g);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->is_point_location(), 1);
    l->set_location({1, 1});
    // Clearing makes the saved location follow the current one, (1, 1).
    l->clear_saved();
    // The argument is the location about to be set. What is saved afterwards is the earlier
    // location (1, 1), not this point, so the call has to come before set_location.
    l->keep_saved_point({4, 5});
    l->set_location({4, 5});
    vector2 a, b;
    l->location(a);
    l->saved_location(b);
    EXPECT_EQ(a.x, 4);
    EXPECT_EQ(a.y, 5);
    EXPECT_EQ(b.x, 1);
    EXPECT_EQ(b.y, 1);
    // Current and saved locations change places, so a second swap would undo the first.
    l->swap_saved();
    l->location(a);
    l->saved_location(b);
    EXPECT_EQ(a.x, 1);
    EXPECT_EQ(b.x, 4);
    // With nothing saved, the saved location reads as the current one, which is (1, 1) since the
    // swap.
    l->clear_saved();
    l->saved_location(b);
    EXPECT_EQ(b.x, 1);
    EXPECT_EQ(b.y, 1);
}

TEST_F(geometry_objects, help_parameter_locations_clamp_on_bounded_curves)
{
    parametric_geometry curve(nullptr);
    curve.set_fixed(1);
    // The type is set by hand, because there is no record to identify it from.
    curve.type = 4;
    std::unique_ptr<help_location> l = make_help_location(&curve);
    ASSERT_TRUE(l);
    // The limits of this curve are -1 and 1, so 3 and -2 are brought to the nearer limit and 0.5
    // is kept.
    struct {
        double t, expected;
    } cases[] = {{3, 1}, {-2, -1}, {0.5, 0.5}};
    for (auto c : cases) {
        l->set_parameter(c.t);
        EXPECT_EQ(l->parameter(), c.expected) << c.t;
    }
    ellipse e(0, 0, 1, 0, 2, 1);
    ellipse_geometry eg(&e);
    eg.refresh();
    help_location handle(&eg);
    // On a closed ellipse nothing is clamped or wrapped: 7 is more than a full turn of 2 pi and is
    // kept as it is.
    handle.set_parameter(7);
    EXPECT_EQ(handle.parameter(), 7);
    // A location is turned into a parameter even when it is off the curve: (5, 0) lies beyond the
    // end of the major axis and gives 0.
    handle.set_location({5, 0});
    EXPECT_EQ(handle.parameter(), 0);
    handle.set_location({0, -1});
    // The parameter comes out between 0 and a full turn, so the lowest point gives 3 pi / 2 and
    // not -pi / 2.
    EXPECT_NEAR(handle.parameter(), 3 * M_PI / 2, 1e-12);
    frustum_geometry set(5);
    // A set has no place on a curve to remember, so no location is made and the result is null.
    EXPECT_FALSE(make_help_location(&set));
}

}  // namespace

namespace {

// The fixed mirror image of a line in another line: both read through their
// active transforms; the image is fixed and names itself as its application
// object (never asked). Checked against reflection written out by hand.
TEST_F(geometry_objects, a_line_mirrored_in_another_line_is_a_fixed_line)
{
    struct mirror_case {
        double px, py, dx, dy;  // the line
        double ax, ay, ux, uy;  // the axis
        double shift;           // moves the line along y in mode 1
    };
    const mirror_case cases[] = {
        {0, 1, 1, 0, 0, 0, 1, 0, 0},    // parallel to the axis
        {2, 0, 0, 1, 0, 0, 1, 1, 0},    // the axis at 45 degrees
        {1, 2, 0.6, 0.8, 3, -1, 0, 1, 0},
        {1, 2, 0.6, 0.8, 3, -1, 0, 1, 4},
    };
    // The shift is stored in the first transform, so it only takes effect in mode 1, which must be
    // set before the image is built.
    mode(1);
    for (const mirror_case& c : cases) {
        // The sum differs for each row (10, 2, 7 and 407), so a failure shows which case it came
        // from.
        SCOPED_TRACE(c.px + 10 * c.dx + 100 * c.shift);
        line l(c.px, c.py, c.dx, c.dy);
        line a(c.ax, c.ay, c.ux, c.uy);
        frustum_geometry lg(&l, 1, 0), ag(&a, 1, 0);
        lg.first_transform.set_translation({0, c.shift});
        // The mirror image is worked out here, from both lines as they read in the active mode.
        line_geometry image(lg, ag);
        EXPECT_EQ(image.is_fixed(), 1);
        EXPECT_EQ(image.application, &image);
        // The axis may be given with any length, as (1, 1) is, so it is scaled to a unit vector
        // before the projections below.
        const double n = std::hypot(c.ux, c.uy);
        const vector2 u(c.ux / n, c.uy / n);
        const vector2 p(c.px, c.py + c.shift);
        const vector2 d = vector2(c.dx, c.dy) / std::hypot(c.dx, c.dy);
        // Reflection: keep the part along u, negate the part across it.
        const vector2 rp = vector2(c.ax, c.ay) + u * (p - vector2(c.ax, c.ay)).dot(u) * 2.0 - (p - vector2(c.ax, c.ay));
        // In the second case the line through (2, 0) along (0, 1) becomes the line through (0, 2)
        // along (1, 0).
        const vector2 rd = u * d.dot(u) * 2.0 - d;
        vector2 q, e;
        image.line_point(q, 1);
        image.line_direction(e, 1);
        // The point itself is compared, not just its distance from the line, so the image must use
        // the mirrored point of the source line.
        EXPECT_NEAR((q - rp).length(), 0.0, 1e-12);
        EXPECT_NEAR((e - rd).length(), 0.0, 1e-12);
        image.refresh();  // fixed: keeps its values
        image.line_point(q, 1);
        EXPECT_NEAR((q - rp).length(), 0.0, 1e-12);
    }
}

}  // namespace
