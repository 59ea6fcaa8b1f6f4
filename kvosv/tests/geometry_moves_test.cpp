/*
 * Checks the routines that move a placed_geometry: perturbation, composition, scaling, skewed
 * maps, freedom steps, alignment, matching and reflection. Each test builds a plain geometry,
 * wraps it in a placement, calls one or more routines and reads the outcome through seen(), or
 * reads the active transform directly. Expected values come from separate arithmetic on complex
 * numbers or written-out matrices, so a sign error in the library is not copied into the
 * expectation. The recurring trap is the sense of rotation: a positive transform angle turns
 * clockwise, while direction_angle counts counter-clockwise. Settings are reached through one
 * global pointer, which a test that replaces it has to restore.
 */
#include "geometry/geometry_moves.h"

#include "geometry/geometry_predicates.h"
#include "geometry/placement_moves.h"
#include "model/engine_settings.h"
#include "tests/geometry_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace {

constexpr double pi = 3.14159265358979323846;

using complex = std::complex<double>;

// Reflection in the line through a along the unit direction d: a + d^2 conj(z - a).
vector2 reference_mirror(const vector2& p, const vector2& a, const vector2& d)
{
    // The direction enters squared, so d must have unit length, while its sign drops out. With d =
    // (1, 0) the square is 1 and only y flips; with d = (0, 1) it is -1 and only x flips.
    const complex u(d.x, d.y);
    const complex z = complex(a.x, a.y) + u * u * std::conj(complex(p.x - a.x, p.y - a.y));
    return {z.real(), z.imag()};
}

// The point map of a placement written out: (c x + s y + tx, -s x + c y + ty).
vector2 reference_map(const transform2& t, const vector2& p)
{
    // Only the rigid part is written out; scale1 and scale2 do not enter, so radii need checks of
    // their own. With cos = 0 and sin = 1 the point (1, 0) goes to (0, -1), a clockwise quarter
    // turn.
    return {t.cos * p.x + t.sin * p.y + t.tx, -t.sin * p.x + t.cos * p.y + t.ty};
}

// The counter-clockwise angle of a direction.
double direction_angle(const vector2& d)
{
    return std::atan2(d.y, d.x);
}

// Compares component by component. A tolerance of 0.0 demands equal values and is used where a
// call must leave a point untouched.
void expect_near(const vector2& a, const vector2& b, double tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

// Makes a system's settings current for the test's duration.
class settings_scope {
public:
    // Only the address is kept, so the settings object must outlive the scope. Declaring the scope
    // after the settings ensures this, because locals are destroyed in reverse order.
    explicit settings_scope(engine_settings& s) : saved_(current_system::settings) { current_system::settings = &s; }
    ~settings_scope() { current_system::settings = saved_; }
    // A copy would restore the saved pointer a second time, possibly after another scope had
    // installed its own settings.
    settings_scope(const settings_scope&) = delete;
    settings_scope& operator=(const settings_scope&) = delete;

private:
    // Whatever was current before, null included; the destructor puts it back so that later tests
    // see the same state.
    engine_settings* saved_;
};

placed_geometry circle_at(const vector2& c, double r, int type = ZEM_CIRCLE)
{
    return placed_geometry(plain_geometry::circle(c, r, type));
}

// The angle is the counter-clockwise direction of the major axis in radians; a is read back as
// radius and b as minor_radius.
placed_geometry ellipse_at(const vector2& c, double angle, double a, double b)
{
    return placed_geometry(plain_geometry::ellipse(geometry_reference::ellipse_at(c, angle, a, b)));
}

}  // namespace

TEST(geometry_moves, perturbation_constants_with_default_settings)
{
    // The numbers below hold for the default settings only. A pointer left behind by another test
    // would change d, so the test stops here instead of reporting a row of misleading differences.
    ASSERT_EQ(current_system::settings, nullptr);
    transform2 t;
    t.tx = 7.0;  // overwritten: the perturbation starts from the identity
    double first = 0.0;
    double second = 0.0;
    make_perturbation(0.1, 1.0, t, &first, &second);

    // This length, about 1.414e-3, scales the shifts and the radius increments. The first argument
    // 0.1 enters as 1 + 0.1 = 1.1 in most products but as 3 - 1.1 = 1.9 in ty, so tx is about
    // 1.92e-3.
    const double d = std::sqrt(2e-6);
    const double angle = 1.1 * 1.192837465 / 21959.04834;
    // The map turns by the angle whose sine it holds, clockwise.
    EXPECT_NEAR(t.angle(), angle, 4e-20);
    // The angle is about 5.98e-5, and its sine is smaller by angle^3 / 6, about 3.6e-14. The
    // tolerance is tight enough to tell a stored sine from a stored angle.
    EXPECT_NEAR(t.sin, std::sin(angle), 1e-19);
    EXPECT_NEAR(t.cos, std::cos(angle), 3e-16);
    EXPECT_NEAR(t.tx, d * 1.1 * 1.23456789, 1e-18);
    EXPECT_NEAR(t.ty, d * 1.9 * 1.87654321, 1e-18);
    EXPECT_NEAR(first, d * 1.1 * 1.92837465, 1e-18);
    EXPECT_NEAR(second, d * 1.1 * 1.564378219, 1e-18);
    EXPECT_EQ(t.scale1, 1.0);
    EXPECT_EQ(t.scale2, 1.0);

    // D read from the settings as they stand: exactly the documented product.
    const engine_settings& s = active_settings();
    const double d_exact = std::sqrt(s.res_linear * s.size_tolerance / s.small_tolerance);
    // Exact equality depends on rounding, so the factors are multiplied in this grouping on
    // purpose. Regrouping them here or in the library can change the last bit and fail the check.
    EXPECT_EQ(t.tx, 1.0 * (d_exact * 1.1 * 1.23456789));
    EXPECT_EQ(t.ty, 1.0 * (d_exact * (3.0 - 1.1) * 1.87654321));

    // Without the increment pointers only the transform is made.
    transform2 u;
    make_perturbation(0.1, 1.0, u, nullptr, nullptr);
    EXPECT_EQ(u.tx, t.tx);
    EXPECT_EQ(u.sin, t.sin);
}

TEST(geometry_moves, perturbation_scales_and_follows_the_size_tolerance)
{
    engine_settings s(1e-8, 1000.0);
    const double extent = 250.0;
    // The factor small_tolerance cancels in res_linear * size_tolerance / small_tolerance, which
    // leaves 1e-8 * 250 * 5 = 1.25e-5 and d of about 3.54e-3.
    s.size_tolerance = extent * s.small_tolerance * 5.0;
    settings_scope scope(s);
    transform2 t;
    double first = 0.0;
    make_perturbation(0.3, 2.0, t, &first, nullptr);
    const double d = std::sqrt(5.0 * 1e-8 * extent);
    // The second argument, 2.0, multiplies the angle, both shifts and the radius increment alike.
    EXPECT_NEAR(t.angle(), 2.0 * 1.3 * 1.192837465 / 21959.04834, 1e-18);
    EXPECT_NEAR(t.tx, 2.0 * d * 1.3 * 1.23456789, 1e-15);
    EXPECT_NEAR(t.ty, 2.0 * d * 1.7 * 1.87654321, 1e-15);
    EXPECT_NEAR(first, d * 2.0 * 1.3 * 1.92837465, 1e-15);
}

TEST(geometry_moves, perturb_geometry_by_type)
{
    transform2 t;
    double first = 0.0;
    double second = 0.0;
    // Made with the same two numbers that perturb_geometry receives below, so t, first and second
    // predict what it does to each type.
    make_perturbation(0.2, 1.0, t, &first, &second);
    const vector2 c(3.0, -2.0);

    placed_geometry variant = circle_at(c, 4.0, circle_variant_type);
    perturb_geometry(variant, 0.2, 1.0);
    expect_near(variant.seen().position, reference_map(t, c), 1e-14);
    // The point must really have moved. The shift here is about 5e-3, so the floor of 1e-4 rules
    // out a perturbation too small to matter.
    EXPECT_GT((variant.seen().position - c).length(), 1e-4);
    // The circle variant is moved but keeps its radius exactly, whereas the plain circle below
    // also grows by the first increment.
    EXPECT_EQ(variant.seen().radius, 4.0);

    placed_geometry circle = circle_at(c, 4.0);
    perturb_geometry(circle, 0.2, 1.0);
    expect_near(circle.seen().position, reference_map(t, c), 1e-14);
    EXPECT_NEAR(circle.seen().radius, 4.0 + first, 1e-14);

    placed_geometry ellipse = ellipse_at(c, 0.5, 5.0, 2.0);
    perturb_geometry(ellipse, 0.2, 1.0);
    EXPECT_NEAR(ellipse.seen().radius, 5.0 + first, 1e-14);
    EXPECT_NEAR(ellipse.seen().minor_radius, 2.0 + second, 1e-14);
    // The transform turns clockwise, so its angle is subtracted from the counter-clockwise
    // direction.
    EXPECT_NEAR(direction_angle(ellipse.seen().direction), 0.5 - t.angle(), 1e-14);

    placed_geometry point(plain_geometry::point(c));
    perturb_geometry(point, 0.2, 1.0);
    expect_near(point.seen().position, reference_map(t, c), 1e-14);
}

TEST(geometry_moves, compose_applies_after_the_active_transform)
{
    placed_geometry g(plain_geometry::point({1.0, 2.0}));
    g.active.rotate(0.3);
    g.active.translate({1.0, 0.0});
    // Taken before composing, because t has to act on the point where the active transform has
    // already put it. Rotations and shifts do not commute, so composing in the other order would
    // give a different point.
    const vector2 before = g.seen().position;
    transform2 t;
    t.rotate(-1.1);
    t.translate({0.5, 4.0});
    compose_into_node_transform(t, g);
    expect_near(g.seen().position, reference_map(t, before), 1e-14);
}

TEST(geometry_moves, scale_node_by_type)
{
    const uniform_scaling s{2.5, {1.0, -1.0}};
    const vector2 p(4.0, 3.0);
    // Here p - centre is (3, 4), so the image is (1, -1) + (7.5, 10) = (8.5, 9).
    const vector2 expected = s.centre + (p - s.centre) * 2.5;
    // One case per type: whether the position follows the scaling, and the two radii expected
    // afterwards. A circle of radius 2 becomes 5, and ellipse radii 4 and 1 become 10 and 2.5,
    // while the circle variant and the set stay as they are.
    struct row {
        placed_geometry g;
        bool moves;
        double radius;
        double minor;
    };
    row rows[] = {
        {placed_geometry(plain_geometry::point(p)), true, 0.0, 0.0},
        {placed_geometry(plain_geometry::line(p, {1.0, 1.0})), true, 0.0, 0.0},
        {circle_at(p, 2.0), true, 5.0, 0.0},
        {ellipse_at(p, 0.2, 4.0, 1.0), true, 10.0, 2.5},
        {circle_at(p, 2.0, circle_variant_type), false, 2.0, 0.0},
        {placed_geometry(plain_geometry::other(ZEM_SET, p)), false, 0.0, 0.0},
    };
    for (row& r : rows) {
        // A copy taken before the call, so that the direction can be compared with its earlier
        // value.
        const plain_geometry before = r.g.seen();
        scale_node_by(s, r.g);
        const plain_geometry after = r.g.seen();
        // Adds the type number to failure messages, since all rows share the same checks.
        SCOPED_TRACE(before.type);
        expect_near(after.position, r.moves ? expected : p, 1e-14);
        expect_near(after.direction, before.direction, 1e-15);
        EXPECT_NEAR(after.radius, r.radius, 1e-14);
        EXPECT_NEAR(after.minor_radius, r.minor, 1e-14);
    }
    // The two factors bracket the tolerance: a deviation of 0.5e-11 from 1 still counts as the
    // identity, 2e-11 does not.
    EXPECT_EQ(uniform_scaling({1.0 + 0.5e-11, {}}).is_identity(), 1);
    EXPECT_EQ(uniform_scaling({1.0 + 2e-11, {}}).is_identity(), 0);
}

TEST(geometry_moves, map_node_by_follows_the_linear_map)
{
    // The first axis is only stretched, while the second is stretched and sent to a direction 1.2
    // radians counter-clockwise from the first. The two axes start out perpendicular, so the map
    // skews as well as scales.
    skew_scaling m;
    m.axis_1 = unit_vector({2.0, 1.0});
    m.axis_2 = unit_vector({-0.5, 1.0});
    m.scale_1 = 1.7;
    m.scale_2 = 0.6;
    m.cos_angle = std::cos(1.2);
    m.sin_angle = std::sin(1.2);
    // The map as a matrix: columns s1 d1 and s2 d2' over the basis d1, d2.
    const vector2 d1 = m.axis_1;
    const vector2 d2 = m.axis_2;
    const vector2 d2i = d1 * m.cos_angle - d1.perpendicular() * m.sin_angle;
    const double det = d1.x * d2.y - d2.x * d1.y;
    // Solves p = l1 d1 + l2 d2 by Cramer's rule, then rebuilds the point from the scaled images of
    // the two axes. It needs det to be non-zero; here it is 1 up to rounding.
    const auto reference = [&](const vector2& p) {
        const double l1 = (d2.y * p.x - d2.x * p.y) / det;
        const double l2 = (-d1.y * p.x + d1.x * p.y) / det;
        return d1 * (m.scale_1 * l1) + d2i * (m.scale_2 * l2);
    };

    placed_geometry point(plain_geometry::point({2.0, -3.0}));
    map_node_by(m, point);
    expect_near(point.seen().position, reference({2.0, -3.0}), 1e-13);

    const vector2 a(1.0, 4.0);
    const vector2 d = unit_vector({1.0, -2.0});
    placed_geometry line(plain_geometry::line(a, d));
    map_node_by(m, line);
    const plain_geometry moved = line.seen();
    expect_near(moved.position, reference(a), 1e-13);
    // A direction has no position, so its image is the difference of two mapped points. It is
    // normalised again because the unequal scales change its length.
    expect_near(moved.direction, unit_vector(reference(a + d) - reference(a)), 1e-13);

    placed_geometry circle = circle_at(a, 1.0);
    map_node_by(m, circle);
    // Unequal scales would turn a circle into an ellipse, so the circle is expected to stay
    // exactly where it was.
    expect_near(circle.seen().position, a, 0.0);
}

TEST(geometry_moves, freedom_steps_by_type)
{
    // What an entry means depends on the type. The first two are a shift for most types but an
    // offset and a turn for a line; the third is a radius change for a circle and a turn for an
    // ellipse or a set.
    const double v[5] = {0.3, -0.2, 0.05, 0.4, -0.1};
    const double angle_scale = 2.0;

    placed_geometry point(plain_geometry::point({1.0, 1.0}));
    vector2 centre(5.0, 5.0);
    apply_freedom_step(point, centre, angle_scale, v, 2);
    expect_near(point.seen().position, {1.3, 0.8}, 1e-15);
    expect_near(centre, {5.0, 5.0}, 0.0);

    // A line: offset along (dy, -dx) by -v0, then a turn about the centre by
    // -v1 / angle scale in the map's (clockwise) sense: v1 / angle scale
    // counter-clockwise.
    const vector2 d = unit_vector({3.0, 4.0});
    placed_geometry line(plain_geometry::line({0.0, 0.0}, d));
    centre = vector2(2.0, 1.0);
    apply_freedom_step(line, centre, angle_scale, v, 2);
    const double turn = v[1] / angle_scale;
    // The offset comes before the turn. With d = (0.6, 0.8) the perpendicular is (0.8, -0.6), so
    // the line's point first goes to (-0.24, 0.18) and is then turned by -0.1 radians about (2,
    // 1).
    const vector2 shifted = d.perpendicular() * -0.3;
    const complex c0(centre.x, centre.y);
    const complex p = c0 + std::polar(1.0, turn) * (complex(shifted.x, shifted.y) - c0);
    const plain_geometry moved = line.seen();
    expect_near(moved.position, {p.real(), p.imag()}, 1e-14);
    EXPECT_NEAR(direction_angle(moved.direction), direction_angle(d) + turn, 1e-14);
    expect_near(centre, {2.0, 1.0}, 0.0);

    placed_geometry circle = circle_at({0.0, 0.0}, 2.0);
    centre = vector2();
    // With two freedoms only the position changes; the third entry must not reach the radius.
    apply_freedom_step(circle, centre, angle_scale, v, 2);
    EXPECT_EQ(circle.seen().radius, 2.0);
    apply_freedom_step(circle, centre, angle_scale, v, 3);
    // Both calls shift the circle, so (0.3, -0.2) has been added twice, while the radius grew by
    // 0.05 only in the second call.
    expect_near(circle.seen().position, {0.6, -0.4}, 1e-15);
    EXPECT_NEAR(circle.seen().radius, 2.05, 1e-15);

    placed_geometry ellipse = ellipse_at({1.0, 0.0}, 0.0, 3.0, 1.0);
    // The centre coincides with the ellipse's own, so the turn does not displace it and both end
    // at (1.3, -0.2). The radii take the last two entries: 3 + 0.4 and 1 - 0.1.
    centre = vector2(1.0, 0.0);
    apply_freedom_step(ellipse, centre, angle_scale, v, 5);
    const plain_geometry e = ellipse.seen();
    expect_near(centre, {1.3, -0.2}, 1e-15);
    expect_near(e.position, centre, 1e-14);
    EXPECT_NEAR(direction_angle(e.direction), -0.05 / angle_scale, 1e-15);
    EXPECT_NEAR(e.radius, 3.4, 1e-14);
    EXPECT_NEAR(e.minor_radius, 0.9, 1e-14);
    // Four freedoms leave the minor radius alone.
    placed_geometry four = ellipse_at({1.0, 0.0}, 0.0, 3.0, 1.0);
    apply_freedom_step(four, centre, angle_scale, v, 4);
    EXPECT_NEAR(four.seen().radius, 3.4, 1e-14);
    EXPECT_EQ(four.seen().minor_radius, 1.0);

    // A set turns about the record's centre first, then moves with it.
    placed_geometry set(plain_geometry::other(ZEM_SET, {0.0, 0.0}));
    centre = vector2(1.0, 0.0);
    apply_freedom_step(set, centre, angle_scale, v, 3);
    EXPECT_NEAR(set.active.angle(), 0.05 / angle_scale, 1e-15);
    const vector2 origin_image = reference_map(set.active, {0.0, 0.0});
    // The origin turned about (1, 0) by 0.05 / 2 = 0.025 radians clockwise; the shift (0.3, -0.2)
    // is added afterwards. Turning after the shift would give another image.
    const complex turned = complex(1.0, 0.0) + std::polar(1.0, -0.025) * complex(-1.0, 0.0);
    expect_near(origin_image, vector2(turned.real(), turned.imag()) + vector2(0.3, -0.2), 1e-14);
    expect_near(centre, {1.3, -0.2}, 1e-15);

    placed_geometry variable(plain_geometry::other(variable_type, {0.0, 0.0}));
    apply_freedom_step(variable, centre, angle_scale, v, 1);
    EXPECT_EQ(variable.active.is_identity(), 1);
}

TEST(geometry_moves, alignments_on_the_active_transform)
{
    const vector2 p(1.0, 2.0);
    // Lines at 100 degrees: the nearer sense turns by 80 degrees.
    placed_geometry g(plain_geometry::line(p, {1.0, 0.0}));
    placed_geometry other(plain_geometry::line({5.0, 5.0}, {std::cos(100.0 * pi / 180.0), std::sin(100.0 * pi / 180.0)}));
    // Each alignment works on a fresh copy, so that it starts from the direction at 0 degrees and
    // not from an earlier result.
    placed_geometry a = g;
    align_node_parallel(a, other);
    EXPECT_NEAR(direction_angle(a.seen().direction), -80.0 * pi / 180.0, 1e-14);
    expect_near(a.seen().position, p, 1e-14);

    placed_geometry b = g;
    // Sense 1 takes the target's own direction at 100 degrees even though the turn is longer;
    // sense 2 takes the opposite one at -80 degrees.
    align_node_parallel_with_sense(b, other, 1);
    EXPECT_NEAR(direction_angle(b.seen().direction), 100.0 * pi / 180.0, 1e-14);
    placed_geometry c = g;
    align_node_parallel_with_sense(c, other, 2);
    EXPECT_NEAR(direction_angle(c.seen().direction), -80.0 * pi / 180.0, 1e-14);

    // Exactly perpendicular lines keep the target sense.
    placed_geometry up(plain_geometry::line({0.0, 0.0}, {0.0, 1.0}));
    placed_geometry e = g;
    align_node_parallel(e, up);
    expect_near(e.seen().direction, {0.0, 1.0}, 1e-15);

    placed_geometry f = g;
    align_node_perpendicular(f, other);
    EXPECT_NEAR(std::fabs(f.seen().direction.dot(other.seen().direction)), 0.0, 1e-15);
    // The two perpendiculars of 100 degrees are 10 and -170 degrees, and the nearer one is taken.
    EXPECT_NEAR(direction_angle(f.seen().direction), 10.0 * pi / 180.0, 1e-14);

    // Code 3 with end flag 1 is code 1 with end flag 0.
    placed_geometry h1 = g;
    placed_geometry h2 = g;
    align_node_perpendicular_with_sense(h1, other, 3, 1);
    align_node_perpendicular_with_sense(h2, other, 1, 0);
    expect_near(h1.seen().direction, h2.seen().direction, 1e-15);
    // Agreement alone would also hold if neither call had turned the line, so perpendicularity is
    // checked as well.
    EXPECT_NEAR(std::fabs(h1.seen().direction.dot(other.seen().direction)), 0.0, 1e-15);
}

TEST(geometry_moves, radius_scales_and_identical_placements)
{
    placed_geometry circle = circle_at({0.0, 0.0}, 2.0);
    const placed_geometry big = circle_at({3.0, 1.0}, 4.0);
    make_node_identical(circle, big);
    // The radius is matched by the ratio 4 / 2 = 2, held in scale1. The variant below takes over
    // only the position and keeps scale 1.
    EXPECT_NEAR(circle.active.scale1, 2.0, 1e-15);
    EXPECT_EQ(geometries_identical(circle.seen(), big.seen(), 1e-12, 1e-12), 1);

    placed_geometry variant = circle_at({0.0, 0.0}, 2.0, circle_variant_type);
    make_node_identical(variant, big);
    EXPECT_EQ(variant.active.scale1, 1.0);
    expect_near(variant.seen().position, {3.0, 1.0}, 1e-15);

    placed_geometry ellipse = ellipse_at({1.0, 1.0}, 0.3, 4.0, 1.0);
    const placed_geometry target = ellipse_at({-2.0, 5.0}, 1.4, 6.0, 3.0);
    placed_geometry e1 = ellipse;
    // The two radii scale independently: the major by 6 / 4 = 1.5 and the minor by 3 / 1 = 3.
    scale_node_major_radius_to(e1, target);
    scale_node_minor_radius_to(e1, target);
    EXPECT_NEAR(e1.seen().radius, 6.0, 1e-14);
    EXPECT_NEAR(e1.seen().minor_radius, 3.0, 1e-14);
    placed_geometry e2 = ellipse;
    make_node_identical(e2, target);
    EXPECT_EQ(geometries_identical(e2.seen(), target.seen(), 1e-12, 1e-12), 1);

    placed_geometry c2 = circle_at({0.0, 0.0}, 2.0);
    scale_node_radius_to(c2, big);
    translate_node_onto(c2, big);
    EXPECT_EQ(geometries_identical(c2.seen(), big.seen(), 1e-12, 1e-12), 1);

    // A set is laid onto another through the rigid fit, also when it already
    // carries a placement of its own.
    placed_geometry set(plain_geometry::other(ZEM_SET, {0.0, 0.0}));
    set.active.rotate(0.7);
    set.active.translate({1.0, 2.0});
    placed_geometry set_target(plain_geometry::other(ZEM_SET, {0.0, 0.0}));
    set_target.active.rotate(-1.9);
    set_target.active.translate({-4.0, 0.5});
    make_node_identical(set, set_target);
    // Both sets wrap the same plain geometry, so coinciding means having equal transforms, and the
    // coefficients can be compared directly.
    EXPECT_NEAR(set.active.cos, set_target.active.cos, 1e-14);
    EXPECT_NEAR(set.active.sin, set_target.active.sin, 1e-14);
    EXPECT_NEAR(set.active.tx, set_target.active.tx, 1e-14);
    EXPECT_NEAR(set.active.ty, set_target.active.ty, 1e-14);
}

TEST(geometry_moves, move_node_onto_makes_geometries_equal)
{
    // The fixed seed makes the 50 random pairs repeat from run to run, so a failure can be
    // reproduced.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    std::uniform_real_distribution<double> angle(-pi, pi);
    std::uniform_real_distribution<double> size(0.5, 5.0);
    for (int i = 0; i < 50; ++i) {
        const vector2 p1(coordinate(random), coordinate(random));
        const vector2 p2(coordinate(random), coordinate(random));
        const double a1 = angle(random);
        const double a2 = angle(random);
        const double r1 = size(random);
        const double r2 = size(random);
        placed_geometry moving[] = {
            placed_geometry(plain_geometry::point(p1)),
            placed_geometry(plain_geometry::line(p1, {std::cos(a1), std::sin(a1)})),
            circle_at(p1, r1),
            circle_at(p1, r1, circle_variant_type),
            ellipse_at(p1, a1, r1 + 1.0, r1),
        };
        // Entry k is the target for moving[k], so the two arrays must keep the same order of
        // types. The variant's target reuses r1 because its radius is not adapted, and the
        // ellipses use r + 1 and r so that the major axis is well defined.
        const placed_geometry targets[] = {
            placed_geometry(plain_geometry::point(p2)),
            placed_geometry(plain_geometry::line(p2, {std::cos(a2), std::sin(a2)})),
            circle_at(p2, r2),
            circle_at(p2, r1, circle_variant_type),
            ellipse_at(p2, a2, r2 + 1.0, r2),
        };
        for (int k = 0; k < 5; ++k) {
            placed_geometry g = moving[k];
            move_node_onto(g, targets[k], 1);
            SCOPED_TRACE(k);
            EXPECT_EQ(geometries_identical(g.seen(), targets[k].seen(), 1e-10, 1e-12), 1);
            // Same sense for lines and ellipses with flag bit 1 set.
            if (k == 1 || k == 4) {
                EXPECT_GT(g.seen().direction.dot(targets[k].seen().direction), 0.0);
            }
        }
        placed_geometry line = moving[1];
        // With the flag 0 the line must end up opposed to its target. As a1 and a2 are random,
        // this shows that the flag decides the sense and not the starting direction.
        move_node_onto(line, targets[1], 0);
        EXPECT_LT(line.seen().direction.dot(targets[1].seen().direction), 0.0);
    }
    // Parametric curves are left alone.
    placed_geometry curve(plain_geometry::other(ZEM_PARAMETRIC, {1.0, 1.0}));
    move_node_onto(curve, placed_geometry(plain_geometry::other(ZEM_PARAMETRIC, {5.0, 1.0})), 1);
    EXPECT_EQ(curve.active.is_identity(), 1);
}

// A placement's point map has determinant cos^2 + sin^2 and cannot flip handedness. Lines, circles
// and ellipses are symmetric, so a turn and a shift can still reproduce their mirror images as
// sets of points, and that is what is compared.
TEST(geometry_moves, reflections_match_the_mirror_image)
{
    const vector2 a(1.0, -2.0);
    const vector2 d = unit_vector({2.0, 1.0});
    const plain_geometry axis = plain_geometry::line(a, d);
    const vector2 p(4.0, 3.0);

    placed_geometry point(plain_geometry::point(p));
    reflect_node_in_line(point, axis);
    // With p - a = (3, 5), the mirrored offset is (5.8, -0.6), so the point lands at (6.8, -2.6).
    expect_near(point.seen().position, reference_mirror(p, a, d), 1e-13);

    const vector2 u = unit_vector({1.0, 3.0});
    placed_geometry line(plain_geometry::line(p, u));
    reflect_node_in_line(line, axis);
    const plain_geometry l = line.seen();
    // The image passes through the mirror images of two of its points.
    const vector2 m1 = reference_mirror(p, a, d);
    const vector2 m2 = reference_mirror(p + u * 3.0, a, d);
    // The cross product with the unit direction is the distance from the line. Two points at
    // distance zero fix the line without prescribing its sense or its base point.
    EXPECT_NEAR(std::fabs((m1 - l.position).cross(l.direction)), 0.0, 1e-13);
    EXPECT_NEAR(std::fabs((m2 - l.position).cross(l.direction)), 0.0, 1e-13);

    placed_geometry circle = circle_at(p, 2.0);
    reflect_node_in_line(circle, axis);
    expect_near(circle.seen().position, reference_mirror(p, a, d), 1e-13);
    EXPECT_NEAR(circle.seen().radius, 2.0, 1e-15);

    placed_geometry ellipse = ellipse_at(p, 0.4, 3.0, 1.0);
    reflect_node_in_line(ellipse, axis);
    const plain_geometry e = ellipse.seen();
    expect_near(e.position, reference_mirror(p, a, d), 1e-13);
    // The mirror image of a point one unit along the major axis, relative to the new centre. Only
    // parallelism is checked, since an ellipse is unchanged when its axis is reversed.
    const vector2 mirrored_axis = reference_mirror(p + vector2(std::cos(0.4), std::sin(0.4)), a, d) - e.position;
    EXPECT_NEAR(std::fabs(mirrored_axis.cross(e.direction)), 0.0, 1e-13);
    EXPECT_NEAR(e.radius, 3.0, 1e-14);

    // mirror_node of a circle onto the image of another, with its radius.
    placed_geometry small = circle_at({0.0, 0.0}, 1.0);
    const placed_geometry reference = circle_at(p, 2.0);
    // The circle's own centre and radius 1 do not show in the outcome: it takes the mirrored
    // centre and the radius 2 of the reference.
    mirror_node(small, reference, axis, 1);
    expect_near(small.seen().position, reference_mirror(p, a, d), 1e-13);
    EXPECT_NEAR(small.seen().radius, 2.0, 1e-14);

    // Other types (the circle variant included) do not move.
    placed_geometry variant = circle_at(p, 2.0, circle_variant_type);
    reflect_node_in_line(variant, axis);
    EXPECT_EQ(variant.active.is_identity(), 1);
}

TEST(geometry_moves, radius_setters_need_positive_radii)
{
    placed_geometry circle = circle_at({0.0, 0.0}, 2.0);
    circle.set_circle_radius(5.0);
    EXPECT_EQ(circle.active.scale1, 2.5);
    EXPECT_EQ(circle.seen().radius, 5.0);
    // A zero radius is ignored and the earlier factor 5 / 2 = 2.5 stays in force.
    circle.set_circle_radius(0.0);
    EXPECT_EQ(circle.active.scale1, 2.5);
    placed_geometry zero = circle_at({0.0, 0.0}, 0.0);
    // Here the geometry's own radius is zero, so the ratio 3 / 0 would not be finite, and the
    // scale stays at 1.
    zero.set_circle_radius(3.0);
    EXPECT_EQ(zero.active.scale1, 1.0);
    // A scale towards a zero radius is refused rather than made infinite.
    placed_geometry g = zero;
    scale_node_radius_to(g, circle_at({0.0, 0.0}, 3.0));
    EXPECT_EQ(g.active.scale1, 1.0);
}
