// An ellipse made concentric with a placed geometry and scaled until a
// distance holds (with and without an angle), and an ellipse placed as the
// mirror image of its partner: the scaling steps on values, and the ellipse
// cases of the construction dispatch on sketches, checked against distances
// computed here by dense sampling of the ellipse.

#include "constructive/constructions/dispatch.h"
#include "constructive/placement/concentric_ellipse.h"
#include "interface/dimension_system.h"
#include "model/d_node.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/system_core.h"
#include "constructive_dispatch_fixture.h"
#include "geometry_reference.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using geometry_reference::ellipse_at;
using geometry_reference::minimise_on_turn;
using geometry_reference::pi;

vector2 point_of(const ellipse_values& e, double t) { return geometry_reference::ellipse_point(e, t); }

double sampled_distance(const ellipse_values& e, const vector2& p)
{
    return geometry_reference::sampled_ellipse_distance(e, p);
}

// The least signed offset of the ellipse along n from a line through q.
double sampled_offset(const ellipse_values& e, const vector2& q, const vector2& n)
{
    return minimise_on_turn([&](double t) { return (point_of(e, t) - q).dot(n); }).value;
}

ellipse_values ellipse_of(g_node* g)
{
    ellipse_values e;
    frustum_geometry* f = g->frustum();
    f->ellipse_center(e.centre, 1);
    f->ellipse_direction(e.direction, 1);
    e.major = f->ellipse_major_radius(1);
    e.minor = f->ellipse_minor_radius(1);
    return e;
}

int inside(const ellipse_values& e, const vector2& p)
{
    const vector2 w = p - e.centre;
    const vector2 v(-e.direction.y, e.direction.x);
    const double x = w.dot(e.direction) / e.major;
    const double y = w.dot(v) / e.minor;
    return x * x + y * y < 1.0;
}

// The axis end the contact parameter marks moves onto the offset line: an
// ellipse of semi-axes 2 and 1 whose centre lies 5 on the positive side of
// the line (perp(u) = (0, 1)), value 3, side word 2: the end facing the line
// needs a major radius of 2; the opposite end misses the moved line. The
// minor ends are read from the ellipse's own points, so a negative quarter
// turn marks the same end as its positive twin.
TEST(concentric_ellipse_values, axis_end_onto_line)
{
    const vector2 p{0.0, 0.0};
    const vector2 u{-1.0, 0.0};
    const double v = -3.0;  // value 3 with side word 2
    struct row {
        double major_angle;  // the ellipse's major direction
        double t;            // the contact parameter
        int answer;
        double scale1, scale2;
    };
    const row rows[] = {
        {pi / 2, pi + 0.1, 1, 1.0, 1.0},         // major end facing the line
        {pi / 2, -pi + 0.1, 1, 1.0, 1.0},        // the same end, negative turn
        {pi / 2, 0.2, -1, 1.0, 1.0},             // the opposite major end
        {pi / 2, 2 * pi - 0.1, -1, 1.0, 1.0},    // the opposite end again
        {0.0, 3 * pi / 2 + 0.1, 1, 1.0, 2.0},    // minor end facing the line
        {0.0, -pi / 2 - 0.1, 1, 1.0, 2.0},       // the same end, negative turn
        {0.0, pi / 2, -1, 1.0, 1.0},             // the far minor end
        {0.0, -3 * pi / 2 + 0.1, -1, 1.0, 1.0},  // the far minor end, negative turn
    };
    for (const row& r : rows) {
        const ellipse_values e = ellipse_at({0.0, 5.0}, r.major_angle, 2.0, 1.0);
        double s1 = 1.0, s2 = 1.0, contact = 0.0;
        EXPECT_EQ(scale_ellipse_axis_values_to_line(e, p, u, v, r.t, s1, s2, contact), r.answer) << r.t;
        EXPECT_NEAR(s1, r.scale1, 1e-12) << r.t;
        EXPECT_NEAR(s2, r.scale2, 1e-12) << r.t;
        if (r.answer == 1) {
            EXPECT_LT(std::fabs(contact - r.t), pi / 4) << r.t;  // the nearest quarter turn
            ellipse_values scaled = e;
            scaled.major *= s1;
            scaled.minor *= s2;
            EXPECT_NEAR((point_of(scaled, contact) - p).dot(u.perpendicular()), 3.0, 1e-12) << r.t;
        }
    }
}

// The nearest axis end moves to distance v outside the point.
TEST(concentric_ellipse_values, axis_end_to_point)
{
    const ellipse_values e = ellipse_at({1.0, 1.0}, 0.0, 2.0, 1.0);
    double s1 = 1.0, s2 = 1.0, contact = 0.0;
    ASSERT_EQ(scale_ellipse_axis_values_to_point(e, {7.0, 1.0}, 1.5, 0.1, s1, s2, contact), 1);
    EXPECT_NEAR(s1 * 2.0, 4.5, 1e-12);
    EXPECT_EQ(s2, 1.0);
    EXPECT_EQ(contact, 0.0);
    ASSERT_EQ(scale_ellipse_axis_values_to_point(e, {1.0, -3.0}, 0.5, -pi / 2, s1, s2, contact), 1);
    EXPECT_NEAR(s2, 3.5, 1e-12);
    EXPECT_EQ(scale_ellipse_axis_values_to_point(e, {1.0, 1.0}, 0.5, 0.0, s1, s2, contact), -1);  // the centre
}

// Scaled about its centre until the point lies at the signed distance:
// outside for a positive target, inside for a negative one; the ratio of the
// radii stays.
TEST(concentric_ellipse_values, uniform_scale_to_point)
{
    struct row {
        vector2 p;
        double d;  // the point at signed normal distance -d
        double start;
    };
    const row rows[] = {{{7.0, 1.0}, -1.5, 0.1}, {{1.0, 0.5}, 0.5, 0.3}, {{-3.0, -4.0}, -0.25, 4.0}};
    for (const row& r : rows) {
        const ellipse_values e = ellipse_at({0.0, 0.0}, 0.3, 4.0, 2.0);
        double s1 = 1.0, s2 = 1.0, contact = 0.0;
        ASSERT_EQ(scale_ellipse_values_to_point(e, r.p, r.d, r.start, s1, s2, contact), 1) << r.p.x;
        EXPECT_NEAR(s1, s2, 1e-15);
        ellipse_values scaled = e;
        scaled.major *= s1;
        scaled.minor *= s2;
        EXPECT_NEAR(sampled_distance(scaled, r.p), std::fabs(r.d), 1e-7) << r.p.x;
        EXPECT_EQ(inside(scaled, r.p), r.d > 0.0) << r.p.x;
        EXPECT_NEAR((point_of(scaled, contact) - r.p).length(), std::fabs(r.d), 1e-7);
    }
}

// A contact tangent parallel to the line keeps its parameter: both radii
// scale by the one factor that puts the contact at the offset.
TEST(concentric_ellipse_values, uniform_scale_to_line)
{
    const ellipse_values e = ellipse_at({0.0, 0.0}, 0.0, 4.0, 2.0);
    double s1 = 1.0, s2 = 1.0;
    // The line y = -5 along +x; the contact at -pi/2 goes to y = -4.
    ASSERT_EQ(scale_ellipse_values_to_line(e, {0.0, -5.0}, {1.0, 0.0}, -1.0, -pi / 2, s1, s2), 1);
    EXPECT_NEAR(s1, 2.0, 1e-15);
    EXPECT_NEAR(s2, 2.0, 1e-15);
    // A contact whose radius runs along the line cannot reach it.
    EXPECT_EQ(scale_ellipse_values_to_line(e, {0.0, -5.0}, {1.0, 0.0}, -1.0, 0.0, s1, s2), -1);
    // A target on the centre's side beyond the centre needs a negative scale.
    EXPECT_EQ(scale_ellipse_values_to_line(e, {0.0, -5.0}, {1.0, 0.0}, -6.0, -pi / 2, s1, s2), -1);
    EXPECT_NEAR(s1, 2.0, 1e-15);
}

struct ellipse_sketch {
    sketch_builder s;
    g_node* e;
    // Drawn along (1, 0.1).
    ellipse_sketch() : e(s.add_ellipse(0.3, -0.2, 1.0 / std::hypot(1.0, 0.1), 0.1 / std::hypot(1.0, 0.1), 4.0, 2.0))
    {
    }
    g_node* fixed_point(double x, double y)
    {
        g_node* g = s.add_point(x, y);
        s.fix(g);
        return g;
    }
    g_node* fixed_line(double x, double y, double ux, double uy)
    {
        g_node* g = s.add_line(x, y, ux, uy);
        s.fix(g);
        return g;
    }
};

// Concentric with a fixed point and at a distance from a fixed line or a
// fixed point: moved onto the centre, then scaled; both entry orders.
TEST(constructive_concentric_ellipse, concentric_and_distance_in_either_order)
{
    for (int partner = 0; partner < 2; ++partner) {
        for (int order = 0; order < 2; ++order) {
            ellipse_sketch k;
            g_node* c = k.fixed_point(1.0, 1.0);
            g_node* far = partner ? k.fixed_point(8.0, 3.0) : k.fixed_line(0.0, -6.0, 1.0, 0.0);
            d_node* conc = k.s.constrain_kept(ZEM_CONCENTRIC, k.e, c);
            d_node* dist = k.s.constrain_kept(ZEM_DISTANCE, k.e, far, 1.5);
            system_context_guard guard(k.s.system->core()->state_record());
            incidence_entry* a = entry_at(dist, k.e);
            incidence_entry* b = entry_at(conc, k.e);
            if (order)
                std::swap(a, b);
            EXPECT_EQ(resolve_pair_for_node(a, b, 0), 0);
            const ellipse_values before = ellipse_of(k.e);
            ASSERT_NE(place_from_two(a, b, 0, 0), -1) << partner << order;
            const ellipse_values after = ellipse_of(k.e);
            EXPECT_NEAR((after.centre - vector2(1.0, 1.0)).length(), 0.0, 1e-12);
            EXPECT_NEAR(after.direction.cross(before.direction), 0.0, 1e-12);
            EXPECT_NEAR(after.major / after.minor, 2.0, 1e-12);
            if (partner) {
                EXPECT_NEAR(sampled_distance(after, {8.0, 3.0}), 1.5, 1e-7);
                EXPECT_FALSE(inside(after, {8.0, 3.0}));
            } else {
                // The whole ellipse stays above the line, 1.5 from it.
                EXPECT_NEAR(sampled_offset(after, {0.0, -6.0}, {0.0, 1.0}), 1.5, 1e-7);
            }
        }
    }
}

// A fixed line of the ellipse's own direction class takes the axis form: the
// minor end facing the line moves to the offset and only the minor radius
// changes.
TEST(constructive_concentric_ellipse, distance_to_an_aligned_line_scales_one_axis)
{
    ellipse_sketch k;
    g_node* c = k.fixed_point(1.0, 1.0);
    g_node* l = k.fixed_line(0.0, -6.0, 1.0, 0.0);
    d_node* conc = k.s.constrain_kept(ZEM_CONCENTRIC, k.e, c);
    d_node* dist = k.s.constrain_kept(ZEM_DISTANCE, k.e, l, 1.5);
    k.e->parallel_label = l->parallel_label = 4;
    system_context_guard guard(k.s.system->core()->state_record());
    // Already aligned with the line, as its label says.
    k.e->frustum()->first_transform.rotate_about({0.3, -0.2}, 0.1 / std::hypot(1.0, 0.1),
                                                 1.0 / std::hypot(1.0, 0.1));
    ASSERT_NEAR(ellipse_of(k.e).direction.y, 0.0, 1e-12);
    ASSERT_NE(place_from_two(entry_at(conc, k.e), entry_at(dist, k.e), 0, 0), -1);
    const ellipse_values after = ellipse_of(k.e);
    EXPECT_NEAR(after.major, 4.0, 1e-12);
    EXPECT_NEAR(after.minor, 5.5, 1e-12);
    EXPECT_NEAR(sampled_offset(after, {0.0, -6.0}, {0.0, 1.0}), 1.5, 1e-9);
}

// Turned about its centre to the angle, then moved onto the concentric
// partner; the radii stay.
TEST(constructive_concentric_ellipse, angle_and_concentric_in_either_order)
{
    for (int order = 0; order < 2; ++order) {
        ellipse_sketch k;
        g_node* c = k.fixed_point(-2.0, 3.0);
        g_node* l = k.fixed_line(0.0, -6.0, 1.0, 0.0);
        d_node* conc = k.s.constrain_kept(ZEM_CONCENTRIC, k.e, c);
        d_node* ang = k.s.constrain_kept(ZEM_ANGLE, k.e, l, 0.6);
        system_context_guard guard(k.s.system->core()->state_record());
        incidence_entry* a = entry_at(ang, k.e);
        incidence_entry* b = entry_at(conc, k.e);
        if (order)
            std::swap(a, b);
        EXPECT_EQ(resolve_pair_for_node(a, b, 0), 0);
        ASSERT_NE(place_from_two(a, b, 0, 0), -1) << order;
        const ellipse_values after = ellipse_of(k.e);
        EXPECT_NEAR((after.centre - vector2(-2.0, 3.0)).length(), 0.0, 1e-12);
        EXPECT_NEAR(after.major, 4.0, 1e-12);
        EXPECT_NEAR(after.minor, 2.0, 1e-12);
        double value = 0.0;
        ASSERT_TRUE(ang->measure(&value));
        EXPECT_NEAR(std::fabs(value), 0.6, 1e-9) << order;
    }
}

// A distance, an angle and a concentric constraint in all six orders: the
// same ellipse, with the three constraints holding.
TEST(constructive_concentric_ellipse, three_constraints_in_every_order)
{
    int perm[3] = {0, 1, 2};
    ellipse_values first{};
    int orders = 0;
    do {
        ellipse_sketch k;
        g_node* c = k.fixed_point(1.0, 1.0);
        g_node* q = k.fixed_point(7.0, 4.0);
        g_node* l = k.fixed_line(0.0, -6.0, 1.0, 0.0);
        d_node* d[3] = {k.s.constrain_kept(ZEM_CONCENTRIC, k.e, c), k.s.constrain_kept(ZEM_DISTANCE, k.e, q, 1.0),
                        k.s.constrain_kept(ZEM_ANGLE, k.e, l, 0.4)};
        system_context_guard guard(k.s.system->core()->state_record());
        incidence_entry* e[3] = {entry_at(d[perm[0]], k.e), entry_at(d[perm[1]], k.e), entry_at(d[perm[2]], k.e)};
        EXPECT_EQ(resolve_triple_for_node(e[0], e[1], e[2]), 0);
        ASSERT_EQ(place_from_three(e[0], e[1], e[2], 0), 4) << perm[0] << perm[1] << perm[2];
        const ellipse_values after = ellipse_of(k.e);
        EXPECT_NEAR((after.centre - vector2(1.0, 1.0)).length(), 0.0, 1e-12);
        EXPECT_NEAR(after.major / after.minor, 2.0, 1e-12);
        EXPECT_NEAR(sampled_distance(after, {7.0, 4.0}), 1.0, 1e-7);
        double value = 0.0;
        ASSERT_TRUE(d[2]->measure(&value));
        EXPECT_NEAR(std::fabs(value), 0.4, 1e-9);
        if (orders++ == 0) {
            first = after;
        } else {
            EXPECT_NEAR((after.direction - first.direction).length(), 0.0, 1e-12);
            EXPECT_NEAR(after.major, first.major, 1e-9);
        }
    } while (std::next_permutation(perm, perm + 3));
    EXPECT_EQ(orders, 6);
}

// Three constraints with the distance to a line whose direction class is
// perpendicular to the ellipse's: the axis form. Turned to the angle, moved
// onto the centre, and only the major radius changes, its end facing the
// line at the distance.
TEST(constructive_concentric_ellipse, three_constraints_with_an_aligned_line_scale_one_axis)
{
    ellipse_sketch k;
    g_node* c = k.fixed_point(1.0, 1.0);
    g_node* fd = k.fixed_line(0.0, -6.0, 1.0, 0.0);
    g_node* fa = k.fixed_line(3.0, 3.0, 1.0, 0.0);
    d_node* conc = k.s.constrain_kept(ZEM_CONCENTRIC, k.e, c);
    d_node* dist = k.s.constrain_kept(ZEM_DISTANCE, k.e, fd, 1.5);
    d_node* ang = k.s.constrain_kept(ZEM_ANGLE, k.e, fa, pi / 2);
    k.e->parallel_label = 4;
    fd->parallel_label = -4;
    system_context_guard guard(k.s.system->core()->state_record());
    ASSERT_EQ(place_from_three(entry_at(dist, k.e), entry_at(ang, k.e), entry_at(conc, k.e), 0), 4);
    const ellipse_values after = ellipse_of(k.e);
    EXPECT_NEAR((after.centre - vector2(1.0, 1.0)).length(), 0.0, 1e-12);
    EXPECT_NEAR(std::fabs(after.direction.y), 1.0, 1e-12);
    EXPECT_NEAR(after.major, 5.5, 1e-9);
    EXPECT_NEAR(after.minor, 2.0, 1e-12);
    EXPECT_NEAR(sampled_offset(after, {0.0, -6.0}, {0.0, 1.0}), 1.5, 1e-9);
}

// Three constraints with the distance to a point: when the centre and the
// point both lie on the angle's line (coincidences join them to it), the
// ellipse's axis runs through the point and only the facing axis end moves;
// without them the ellipse is scaled whole.
TEST(constructive_concentric_ellipse, three_constraints_with_the_point_on_the_angle_line)
{
    for (int coincident = 0; coincident < 2; ++coincident) {
        ellipse_sketch k;
        g_node* c = k.fixed_point(1.0, 1.0);
        g_node* fd = k.fixed_point(7.0, 1.0);
        g_node* fa = k.fixed_line(1.0, 1.0, 1.0, 0.0);
        d_node* conc = k.s.constrain_kept(ZEM_CONCENTRIC, k.e, c);
        d_node* dist = k.s.constrain_kept(ZEM_DISTANCE, k.e, fd, 1.5);
        d_node* ang = k.s.constrain_kept(ZEM_ANGLE, k.e, fa, 0.0);
        if (coincident) {
            k.s.constrain_kept(ZEM_COINCIDENT, c, fa);
            k.s.constrain_kept(ZEM_COINCIDENT, fd, fa);
        }
        k.e->parallel_label = 4;
        fa->parallel_label = 4;
        system_context_guard guard(k.s.system->core()->state_record());
        ASSERT_EQ(place_from_three(entry_at(conc, k.e), entry_at(dist, k.e), entry_at(ang, k.e), 0), 4) << coincident;
        const ellipse_values after = ellipse_of(k.e);
        EXPECT_NEAR((after.centre - vector2(1.0, 1.0)).length(), 0.0, 1e-12);
        EXPECT_NEAR(std::fabs(after.direction.x), 1.0, 1e-12);
        EXPECT_NEAR(after.major, 4.5, 1e-9) << coincident;
        EXPECT_NEAR(after.minor, coincident ? 2.0 : 2.25, 1e-9) << coincident;
        EXPECT_NEAR(sampled_distance(after, {7.0, 1.0}), 1.5, 1e-7);
    }
}

// A constraint of three equations between two ellipses about an axis line,
// as the mirror composites relay a symmetric pair.
struct mirror_relay : d_node {
    mirror_relay(g_node* a, g_node* b, g_node* axis_, node_list* list, void* record)
        : d_node(nullptr, a, b, list, ZEM_COINCIDENT, record), relay_axis(axis_)
    {
    }
    g_node* axis_node() override { return relay_axis; }
    g_node* relay_axis;
};

// The ellipse ends as the mirror image of its partner: the centre mirrored,
// the direction along the mirrored direction for sense 1 and against it for
// sense 2 (as drawn), the radii kept. Without an axis node the node waits.
TEST(constructive_concentric_ellipse, mirror_image_of_the_partner)
{
    for (int drawn = 1; drawn <= 2; ++drawn) {
        for (int with_axis = 0; with_axis < 2; ++with_axis) {
            dimension record;
            record.d_type = ZEM_COINCIDENT;
            sketch_builder s;
            // The partner's mirror image about the y axis runs along (-1, 1)
            // normalised; the ellipse is drawn along it or against it.
            const double h = std::hypot(1.0, 1.2);
            const double r2 = std::sqrt(0.5);
            g_node* e = s.add_ellipse(2.5, 0.5, drawn == 1 ? -1.0 / h : 1.0 / h, drawn == 1 ? 1.2 / h : -1.2 / h, 3.0, 1.0);
            g_node* partner = s.add_ellipse(-3.0, 1.0, r2, r2, 2.0, 0.5);
            g_node* axis = s.add_line(0.0, -4.0, 0.0, 1.0);
            s.fix(partner);
            s.fix(axis);
            system_core& core = *s.system->core();
            system_context_guard guard(core.state_record());
            core.reset(0);
            auto* d = new mirror_relay(e, partner, with_axis ? axis : nullptr, &core.d_node_list, &record);
            d->activate();
            d->equation_count = 3;
            incidence_entry* entry = entry_at(d, e);
            if (!with_axis) {
                EXPECT_EQ(construct_for_constraint(entry, 0), -1);
                EXPECT_EQ(place_from_one(entry, 0), -1);
                continue;
            }
            ASSERT_EQ(construct_for_constraint(entry, 0), 0);
            EXPECT_EQ(d->end_object->sense, drawn);
            ASSERT_EQ(place_from_one(entry, 0), 3);
            const ellipse_values after = ellipse_of(e);
            EXPECT_NEAR((after.centre - vector2(3.0, 1.0)).length(), 0.0, 1e-12);
            const vector2 image = vector2(-1.0, 1.0) / std::sqrt(2.0);
            EXPECT_NEAR((after.direction - (drawn == 1 ? image : -image)).length(), 0.0, 1e-12) << drawn;
            EXPECT_NEAR(after.major, 3.0, 1e-12);
            EXPECT_NEAR(after.minor, 1.0, 1e-12);
        }
    }
}


// Through SOLV: a free ellipse concentric with a fixed point, at distance 1
// from another and, in the second sketch, at 0.4 to a fixed line. Both solve
// in closed form with every constraint D_SOLVED; the ratio of the radii stays
// free (the uniform scale keeps it), so the ellipse reads G_UNDER_DEFINED.
TEST(constructive_concentric_ellipse, free_ellipse_solves_through_solv)
{
    for (int with_angle = 0; with_angle < 2; ++with_angle) {
        sketch_builder s;
        g_node* e = s.add_ellipse(0.3, -0.2, 1.0, 0.0, 4.0, 2.0);
        g_node* c = s.add_point(1.0, 1.0);
        g_node* q = s.add_point(7.0, 4.0);
        g_node* l = s.add_line(0.0, -6.0, 1.0, 0.0);
        s.fix(c);
        s.fix(q);
        s.fix(l);
        d_node* conc = s.constrain(ZEM_CONCENTRIC, e, c);
        d_node* dist = s.distance(e, q, 1.0);
        d_node* ang = with_angle ? s.angle(e, l, 0.4) : nullptr;
        s.evaluate();
        const ellipse& er = s.record<ellipse>(0);
        ellipse_values solved;
        solved.centre = {er.x, er.y};
        solved.direction = {er.ux, er.uy};
        solved.major = er.major_radius;
        solved.minor = er.minor_radius;
        EXPECT_NEAR((solved.centre - vector2(1.0, 1.0)).length(), 0.0, 1e-9);
        EXPECT_NEAR(solved.major / solved.minor, 2.0, 1e-9);
        EXPECT_NEAR(sampled_distance(solved, {7.0, 4.0}), 1.0, 1e-7);
        EXPECT_FALSE(inside(solved, {7.0, 4.0}));
        if (with_angle) {
            // The line runs 0.4 counter-clockwise from the major axis.
            EXPECT_NEAR(solved.direction.x, std::cos(0.4), 1e-9);
            EXPECT_NEAR(solved.direction.y, -std::sin(0.4), 1e-9);
            EXPECT_EQ(s.status(ang), D_SOLVED);
        } else {
            EXPECT_NEAR(solved.direction.y, 0.0, 1e-12);
        }
        EXPECT_EQ(s.status(conc), D_SOLVED);
        EXPECT_EQ(s.status(dist), D_SOLVED);
        EXPECT_EQ(s.status(e), G_UNDER_DEFINED);
    }
}

}  // namespace
