#include "geometry/skew_scaling.h"

#include "model/engine_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double pi = 3.14159265358979323846;

// The map written as a matrix, independently of apply: a point's components
// over the basis (d1, d2) by Cramer's rule, recombined over (s1 d1, s2 d2'),
// d2' the unit vector at the angle (c, s) counter-clockwise from d1.
vector2 reference_apply(const skew_scaling& m, const vector2& p)
{
    const vector2 d1 = m.axis_1;
    const vector2 d2 = m.axis_2;
    const double det = d1.x * d2.y - d2.x * d1.y;
    const double l1 = (p.x * d2.y - d2.x * p.y) / det;
    const double l2 = (d1.x * p.y - p.x * d1.y) / det;
    const vector2 turned(m.cos_angle * d1.x - m.sin_angle * d1.y, m.cos_angle * d1.y + m.sin_angle * d1.x);
    return d1 * (m.scale_1 * l1) + turned * (m.scale_2 * l2);
}

vector2 direction_at(double angle)
{
    return {std::cos(angle), std::sin(angle)};
}

// Distance between two geometries after the map: point-point, point-line
// (either order) or two parallel lines (the second's point from the first).
double mapped_distance(const skew_scaling& m, const plain_geometry& g1, const plain_geometry& g2)
{
    const bool line1 = g1.type == ZEM_LINE;
    const bool line2 = g2.type == ZEM_LINE;
    if (!line1 && !line2)
        return (reference_apply(m, g1.position) - reference_apply(m, g2.position)).length();
    const plain_geometry& line = line1 ? g1 : g2;
    const plain_geometry& other = line1 ? g2 : g1;
    const vector2 a = reference_apply(m, line.position);
    const vector2 u = unit_vector(reference_apply(m, line.position + line.direction) - a);
    return std::fabs((reference_apply(m, other.position) - a).cross(u));
}

// A fit problem made from a known map: the geometries, and the distances
// (and angle) that the map gives them.
struct problem {
    int type = 0;
    plain_geometry g[6];
    double a = 0.0;
    double b = 0.0;
    double phi = 0.0;
};

// The kinds of one distance by its two type bits: 0 two points, 1 a point and
// a line, 2 two parallel lines; the line comes second in the pair unless both
// are lines.
void make_pair(int kind, const vector2& p, const vector2& q, const vector2& along, plain_geometry& x,
               plain_geometry& y)
{
    if (kind == 0) {
        x = plain_geometry::point(p);
        y = plain_geometry::point(q);
    } else if (kind == 1) {
        x = plain_geometry::point(p);
        y = plain_geometry::line(q, along);
    } else {
        x = plain_geometry::line(q, along);
        y = plain_geometry::line(p, along);
    }
}

}  // namespace

TEST(geometry_skew_scaling, apply_worked_mapping_and_identity)
{
    skew_scaling m;
    m.axis_1 = {1.0, 0.0};
    m.axis_2 = {0.0, 1.0};
    m.scale_1 = 2.0;
    m.scale_2 = 3.0;
    m.cos_angle = 0.0;
    m.sin_angle = 1.0;
    const vector2 p = m.apply({1.0, 1.0});
    EXPECT_EQ(p.x, 2.0);
    EXPECT_EQ(p.y, 3.0);

    std::mt19937 random(7);
    std::uniform_real_distribution<double> angle(-pi, pi);
    std::uniform_real_distribution<double> coordinate(-20.0, 20.0);
    for (int i = 0; i < 100; ++i) {
        skew_scaling n;
        n.axis_1 = direction_at(angle(random));
        n.axis_2 = direction_at(angle(random));
        if (std::fabs(n.axis_1.cross(n.axis_2)) < 0.05)
            continue;
        const vector2 q(coordinate(random), coordinate(random));
        // Unit factors with the axes' own angle: every point stays.
        n.cos_angle = n.axis_1.dot(n.axis_2);
        n.sin_angle = n.axis_1.cross(n.axis_2);
        const vector2 same = n.apply(q);
        EXPECT_NEAR(same.x, q.x, 1e-12);
        EXPECT_NEAR(same.y, q.y, 1e-12);
        // Any factors and angle: the matrix form.
        n.scale_1 = coordinate(random) / 5.0;
        n.scale_2 = coordinate(random) / 5.0;
        const double phi = angle(random);
        n.cos_angle = std::cos(phi);
        n.sin_angle = std::sin(phi);
        const vector2 image = n.apply(q);
        const vector2 expected = reference_apply(n, q);
        EXPECT_NEAR(image.x, expected.x, 1e-11);
        EXPECT_NEAR(image.y, expected.y, 1e-11);
    }
}

TEST(geometry_skew_scaling, small_routines)
{
    EXPECT_EQ(closer_to_one(2.0, 0.4), 2.0);
    EXPECT_EQ(closer_to_one(2.0, 0.5), 0.5);
    EXPECT_EQ(closer_to_one(0.9, 1.2), 0.9);
    EXPECT_EQ(closer_to_one(3.0, 0.25), 3.0);

    double r1 = 0.0;
    double r2 = 0.0;
    EXPECT_EQ(solve_quadratic_descending(1e-12, 1e-12, 1.0, r1, r2), -1);
    EXPECT_EQ(solve_quadratic_descending(-1.0, 0.0, 4.0, r1, r2), 2);  // -x^2 + 4
    EXPECT_EQ(r1, 2.0);
    EXPECT_EQ(r2, -2.0);
    EXPECT_EQ(solve_quadratic_descending(1.0, 0.0, 1.0, r1, r2), 0);
    EXPECT_EQ(solve_quadratic_descending(0.0, 2.0, -3.0, r1, r2), 1);
    EXPECT_EQ(r1, 1.5);

    EXPECT_EQ(full_turn_angle(0.0, 1.0), 0.0);
    EXPECT_NEAR(full_turn_angle(0.0, -1.0), pi, 1e-15);
    EXPECT_NEAR(full_turn_angle(-1.0, 0.0), 1.5 * pi, 1e-15);
    EXPECT_GE(full_turn_angle(-0.0, 1.0), 0.0);
}

TEST(geometry_skew_scaling, scale_pair_solvers)
{
    // Two plain equations: s1^2 / 4 + s2^2 / 9 = 1 and s1^2 / 2 + s2^2 / 36 = 1
    // hold for s1^2 = 28/13 ... solved by Cramer's rule in the test.
    const scale_equation e1{0.25, 1.0 / 9.0, 0.0};
    const scale_equation e2{0.5, 1.0 / 36.0, 0.0};
    double s1 = 0.0;
    double s2 = 0.0;
    ASSERT_EQ(solve_scale_pair(e1, 1.0, e2, 1.0, s1, s2), 1);
    EXPECT_NEAR(e1.a * s1 * s1 + e1.b * s2 * s2, 1.0, 1e-14);
    EXPECT_NEAR(e2.a * s1 * s1 + e2.b * s2 * s2, 1.0, 1e-14);
    // The same equation twice is singular.
    EXPECT_EQ(solve_scale_pair(e1, 1.0, e1, 1.0, s1, s2), -1);
    // One-coefficient equations give their factors directly.
    ASSERT_EQ(solve_scale_pair({0.25, 0.0, 0.0}, 1.0, {0.0, 1.0 / 16.0, 0.0}, 1.0, s1, s2), 1);
    EXPECT_EQ(s1, 2.0);
    EXPECT_EQ(s2, 4.0);
    // With a cross term: s1 known from the first, s2 from the second.
    ASSERT_EQ(solve_scale_pair({1.0, 0.0, 0.0}, 1.0, {0.5, 0.5, 0.3}, 1.0, s1, s2), 1);
    EXPECT_EQ(s1, 1.0);
    EXPECT_NEAR(0.5 * s1 * s1 + 0.5 * s2 * s2 + 0.3 * s1 * s2, 1.0, 1e-14);

    // Linear with quadratic: s1 + s2 = 3 and s1^2 + s2^2 = 5: (2, 1) or (1, 2);
    // the larger s1 is taken.
    ASSERT_EQ(solve_scale_pair_linear(1.0 / 3.0, 1.0 / 3.0, {0.2, 0.2, 0.0}, 1.0, s1, s2), 1);
    EXPECT_NEAR(s1, 2.0, 1e-14);
    EXPECT_NEAR(s2, 1.0, 1e-14);
    EXPECT_EQ(solve_scale_pair_linear(1e-9, 0.0, {0.2, 0.2, 0.0}, 1.0, s1, s2), -1);
    ASSERT_EQ(solve_scale_pair_linear(0.5, 0.0, {0.0625, 0.25, 0.0}, 1.0, s1, s2), 1);  // s1 = 2, s2^2 = 3
    EXPECT_EQ(s1, 2.0);
    EXPECT_NEAR(s2, std::sqrt(3.0), 1e-14);
}

TEST(geometry_skew_scaling, parallel_axes_answer_minus_one)
{
    // Every type whose two axes can be parallel: types 1, 2, 4 and 8 take the
    // second axis perpendicular to the first.
    const int types[] = {0, 5, 6, 9, 10, 16, 17, 18, 20, 21, 22, 24, 25, 26, 48, 64};
    const vector2 d = unit_vector({3.0, 1.0});
    const vector2 n = d.perpendicular();
    for (int type : types) {
        plain_geometry g[6];
        if (type == 0) {
            g[0] = plain_geometry::point(d * 2.0);
            g[1] = plain_geometry::point({0.0, 0.0});
            g[2] = plain_geometry::point(n + d * -3.0);
            g[3] = plain_geometry::point(n);
        } else {
            make_pair(type >= 48 ? 2 : type & 3, n * 2.0, {0.0, 0.0}, d, g[0], g[1]);
            make_pair(type >= 48 ? 2 : (type >> 2) & 3, n * 5.0 + d, n * -1.0, d * -1.0, g[2], g[3]);
        }
        g[4] = plain_geometry::line({0.0, 0.0}, d);
        g[5] = plain_geometry::line({0.0, 2.0}, d * -1.0);
        skew_scaling m;
        EXPECT_EQ(m.fit(&g[0], &g[1], 2.0, 0, &g[2], &g[3], 3.0, 0, &g[4], &g[5], 0.5, type, 0), -1)
            << "type " << type;
        EXPECT_EQ(m.identity, 0);
        // Nearly parallel, within res_angular, is parallel too.
        g[5] = plain_geometry::line({0.0, 2.0}, d + n * 5e-12);
        if (type >= 16) {
            EXPECT_EQ(m.fit(&g[0], &g[1], 2.0, 0, &g[2], &g[3], 3.0, 0, &g[4], &g[5], 0.5, type, 0), -1)
                << "type " << type;
        }
    }
    // Types 1, 2, 4, 8: the axes are perpendicular whatever the geometry.
    for (int type : {1, 2, 4, 8}) {
        plain_geometry g[4];
        make_pair(type & 3, n * 2.0 + d, {0.0, 0.0}, d, g[0], g[1]);
        make_pair((type >> 2) & 3, n * 5.0 + d, n * -1.0, d, g[2], g[3]);
        skew_scaling m;
        m.fit(&g[0], &g[1], 2.0, 0, &g[2], &g[3], 3.0, 0, nullptr, nullptr, 0.0, type, 0);
        EXPECT_NEAR(std::fabs(m.axis_1.cross(m.axis_2)), 1.0, 1e-15) << "type " << type;
    }
}

TEST(geometry_skew_scaling, unlisted_types_and_missing_geometry)
{
    const plain_geometry p = plain_geometry::point({0.0, 0.0});
    const plain_geometry q = plain_geometry::point({1.0, 0.0});
    const plain_geometry r = plain_geometry::point({0.0, 1.0});
    skew_scaling m;
    m.scale_1 = 7.0;
    m.identity = 1;
    for (int type : {3, 7, 12, 19, 32, 49, 65, -1}) {
        EXPECT_EQ(m.fit(&p, &q, 1.0, 0, &p, &r, 1.0, 0, nullptr, nullptr, 0.0, type, 0), -1);
        EXPECT_EQ(m.scale_1, 7.0);
        EXPECT_EQ(m.identity, 1);
    }
    EXPECT_EQ(m.fit(&p, &q, 1.0, 0, &p, nullptr, 1.0, 0, nullptr, nullptr, 0.0, 0, 0), -1);
    EXPECT_EQ(m.fit(&p, &q, 1.0, 0, &p, &r, 1.0, 0, nullptr, nullptr, 0.0, 16, 0), -1);
    EXPECT_EQ(skew_scaling_fit_none(&p, &q, 1.0, 0, &p, &r, 1.0, 0, nullptr, nullptr, 0.0, 0, 0), 0);
}

TEST(geometry_skew_scaling, values_signs_flips_and_unit_factors)
{
    const plain_geometry p1 = plain_geometry::point({0.0, 2.0});
    const plain_geometry l1 = plain_geometry::line({0.0, 0.0}, {1.0, 0.0});
    const plain_geometry p3 = plain_geometry::point({1.0, 1.0});
    const plain_geometry p4 = plain_geometry::point({4.0, 2.0});

    // -5 is used as 5 with its flip toggled: the same record as 5 with a sense of 2.
    skew_scaling negative;
    skew_scaling flipped;
    const int a1 = negative.fit(&p1, &l1, -5.0, 0, &p3, &p4, 4.0, 0, nullptr, nullptr, 0.0, 1, 0);
    const int a2 = flipped.fit(&p1, &l1, 5.0, 2, &p3, &p4, 4.0, 0, nullptr, nullptr, 0.0, 1, 0);
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(negative.scale_1, flipped.scale_1);
    EXPECT_EQ(negative.scale_2, flipped.scale_2);
    skew_scaling plain;
    ASSERT_EQ(plain.fit(&p1, &l1, 5.0, 0, &p3, &p4, 4.0, 0, nullptr, nullptr, 0.0, 1, 0), 1);
    ASSERT_EQ(a1, 1);
    EXPECT_NEAR(mapped_distance(plain, p1, l1), 5.0, 1e-12);
    EXPECT_NEAR(mapped_distance(negative, p1, l1), 5.0, 1e-12);
    EXPECT_NEAR(mapped_distance(negative, p3, p4), 4.0, 1e-12);
    // The flip puts the point on the other side of the line.
    const auto side = [&](const skew_scaling& m) {
        const vector2 a = m.apply(l1.position);
        return (m.apply(p1.position) - a).cross(m.apply(l1.position + l1.direction) - a);
    };
    EXPECT_LT(side(plain) * side(negative), 0.0);

    // A value of magnitude below res_linear answers 0.
    skew_scaling tiny;
    EXPECT_EQ(tiny.fit(&p1, &l1, 5e-9, 0, &p3, &p4, 4.0, 0, nullptr, nullptr, 0.0, 1, 0), 0);
    EXPECT_EQ(tiny.fit(&p1, &l1, 5.0, 0, &p3, &p4, -5e-9, 0, nullptr, nullptr, 0.0, 1, 0), 0);

    // Type 48: unit factors; identity exactly when the angle is the axes' own.
    const plain_geometry g5 = plain_geometry::line({0.0, 0.0}, {1.0, 0.0});
    const plain_geometry g6 = plain_geometry::line({0.0, 0.0}, direction_at(1.0));
    skew_scaling unit;
    ASSERT_EQ(unit.fit(nullptr, nullptr, 0.0, 0, nullptr, nullptr, 0.0, 0, &g5, &g6, 1.0, 48, 0), 1);
    EXPECT_EQ(unit.scale_1, 1.0);
    EXPECT_EQ(unit.scale_2, 1.0);
    EXPECT_EQ(unit.identity, 1);
    ASSERT_EQ(unit.fit(nullptr, nullptr, 0.0, 0, nullptr, nullptr, 0.0, 0, &g5, &g6, 1.0 + 1e-9, 48, 0), 1);
    EXPECT_EQ(unit.identity, 0);

    // Angle mode, two point distances, one flipped and one not: no map.
    const plain_geometry q1 = plain_geometry::point({0.0, 0.0});
    const plain_geometry q2 = plain_geometry::point({2.0, 0.0});
    skew_scaling mixed;
    EXPECT_EQ(mixed.fit(&q1, &q2, -2.0, 0, &p3, &p4, 3.0, 0, &g5, &g6, 1.2, 16, 0), 0);
    EXPECT_EQ(mixed.fit(&q1, &q2, -2.0, 0, &p3, &p4, -3.0, 0, &g5, &g6, 1.2, 16, 0), 1);
    EXPECT_LT(mixed.scale_1, 0.0);
    EXPECT_LT(mixed.scale_2, 0.0);
}

TEST(geometry_skew_scaling, angle_fit_keeps_factors_at_most_one)
{
    const plain_geometry g5 = plain_geometry::line({0.0, 0.0}, {1.0, 0.0});
    const plain_geometry g6 = plain_geometry::line({0.0, 0.0}, {0.0, 1.0});
    // Stretching x by 4 turns the diagonal to atan(1/4) from the x axis.
    const plain_geometry t1 = plain_geometry::line({0.0, 0.0}, {1.0, 0.0});
    const plain_geometry t2 = plain_geometry::line({0.0, 0.0}, {1.0, 1.0});
    skew_scaling m;
    ASSERT_EQ(m.fit(&t1, &t2, std::atan2(1.0, 4.0), 0, nullptr, nullptr, 0.0, 0, &g5, &g6, pi / 2.0, 64, 0), 1);
    EXPECT_NEAR(m.scale_1, 1.0, 1e-12);
    EXPECT_NEAR(m.scale_2, 0.25, 1e-12);
    // A squeeze is kept as it is.
    ASSERT_EQ(m.fit(&t1, &t2, std::atan2(1.0, 0.5), 0, nullptr, nullptr, 0.0, 0, &g5, &g6, pi / 2.0, 64, 0), 1);
    EXPECT_NEAR(m.scale_1, 0.5, 1e-12);
    EXPECT_EQ(m.scale_2, 1.0);

    // Random lines and factors with perpendicular target axes: the fitted
    // map turns the two lines to the asked angle, factors never above 1.
    std::mt19937 random(64);
    std::uniform_real_distribution<double> angle(-pi, pi);
    std::uniform_real_distribution<double> factor(0.2, 5.0);
    int fitted = 0;
    for (int i = 0; i < 200; ++i) {
        const double base = angle(random);
        const plain_geometry a5 = plain_geometry::line({0.0, 0.0}, direction_at(base));
        const plain_geometry a6 = plain_geometry::line({0.0, 0.0}, direction_at(base + pi / 2.0));
        const vector2 u1 = direction_at(angle(random));
        const vector2 u2 = direction_at(angle(random));
        if (std::fabs(u1.cross(u2)) < 0.1 || std::fabs(u1.dot(u2)) < 0.1)
            continue;
        skew_scaling truth;
        truth.axis_1 = a5.direction;
        truth.axis_2 = a6.direction;
        truth.scale_1 = factor(random);
        truth.cos_angle = 0.0;
        truth.sin_angle = 1.0;
        const vector2 m1 = reference_apply(truth, u1);
        const vector2 m2 = reference_apply(truth, u2);
        const double psi = full_turn_angle(m1.cross(m2), m1.dot(m2));
        const plain_geometry l1 = plain_geometry::line({1.0, 1.0}, u1);
        const plain_geometry l2 = plain_geometry::line({-1.0, 2.0}, u2);
        skew_scaling fit;
        const int answer = fit.fit(&l1, &l2, psi, 0, nullptr, nullptr, 0.0, 0, &a5, &a6, pi / 2.0, 64, 0);
        SCOPED_TRACE(i);
        if (answer != 1)
            continue;
        ++fitted;
        EXPECT_LE(fit.scale_1, 1.0);
        EXPECT_LE(fit.scale_2, 1.0);
        const vector2 f1 = reference_apply(fit, u1);
        const vector2 f2 = reference_apply(fit, u2);
        EXPECT_NEAR(std::remainder(full_turn_angle(f1.cross(f2), f1.dot(f2)) - psi, 2.0 * pi), 0.0, 1e-9);
        // (Another factor may give the same angle: the stretch that turns the
        // lines to it is not unique.)
        EXPECT_EQ(std::max(fit.scale_1, fit.scale_2), 1.0);
    }
    EXPECT_GT(fitted, 150);
}

// Distances (and an angle) measured under a known map are met again by the
// fitted map, for each kind of distance pair, both line modes and both axis modes.
TEST(geometry_skew_scaling, fits_meet_the_distances_of_a_known_map)
{
    struct row {
        int type;
        int line_mode;
    };
    const row rows[] = {{0, 0},  {1, 0},  {1, 1},  {2, 0},  {4, 0},  {4, 1},  {8, 0},  {5, 0},  {6, 0},
                        {9, 0},  {10, 0}, {16, 0}, {17, 0}, {20, 0}, {21, 0}, {22, 0}, {25, 0}, {26, 0}};
    std::mt19937 random(113);
    std::uniform_real_distribution<double> angle(-pi, pi);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    std::uniform_real_distribution<double> factor(0.4, 2.5);
    for (const row& r : rows) {
        const int k1 = r.type & 3;
        const int k2 = (r.type >> 2) & 3;
        const bool angle_mode = r.type >= 16;
        int fitted = 0;
        int tried = 0;
        for (int i = 0; i < 100; ++i) {
            // The axes: the lines of the pairs (or the pairs' own directions).
            vector2 e1 = direction_at(angle(random));
            vector2 e2 = direction_at(angle(random));
            if (std::fabs(e1.cross(e2)) < 0.2)
                continue;
            if (!angle_mode && k1 != 0 && k2 == 0)
                e2 = e1.perpendicular();
            if (!angle_mode && k1 == 0 && k2 != 0)
                e1 = e2.perpendicular();
            problem pr;
            pr.type = r.type;
            const vector2 p(coordinate(random), coordinate(random));
            const vector2 q(coordinate(random), coordinate(random));
            // Type 0 takes its axes from the two point pairs; the fit by area
            // is for a point pair along the line of the other distance.
            const vector2 pp1 = r.type == 0 ? e1 : r.line_mode ? e2 : direction_at(angle(random));
            const vector2 pp2 = r.type == 0 ? e2 : r.line_mode ? e1 : direction_at(angle(random));
            make_pair(k1, k1 == 0 ? p + pp1 * factor(random) * 3.0 : p, k1 == 0 ? p : q, e1, pr.g[0], pr.g[1]);
            const vector2 p2(coordinate(random), coordinate(random));
            const vector2 q2(coordinate(random), coordinate(random));
            make_pair(k2, k2 == 0 ? p2 + pp2 * factor(random) * 3.0 : p2, k2 == 0 ? p2 : q2, e2, pr.g[2], pr.g[3]);
            pr.g[4] = plain_geometry::line({0.0, 0.0}, e1);
            pr.g[5] = plain_geometry::line({0.0, 0.0}, e2);
            pr.phi = angle_mode ? angle(random) : 0.0;
            if (angle_mode && std::fabs(std::sin(pr.phi)) < 0.2)
                continue;

            skew_scaling truth;
            truth.axis_1 = e1;
            truth.axis_2 = e2;
            truth.scale_1 = factor(random);
            truth.scale_2 = factor(random);
            truth.cos_angle = angle_mode ? std::cos(pr.phi) : e1.dot(e2);
            truth.sin_angle = angle_mode ? std::sin(pr.phi) : e1.cross(e2);
            pr.a = mapped_distance(truth, pr.g[0], pr.g[1]);
            pr.b = mapped_distance(truth, pr.g[2], pr.g[3]);
            if (pr.a < 0.1 || pr.b < 0.1)
                continue;
            ++tried;

            // Which side a line distance lies on is the caller's word (a
            // negative value or a flip); the map exists for one of the signs.
            // Point distances are given as they are.
            bool any = false;
            for (int signs = 0; signs < 4; ++signs) {
                if (((signs & 1) && k1 == 0) || ((signs & 2) && k2 == 0))
                    continue;
                const double a = signs & 1 ? -pr.a : pr.a;
                const double b = signs & 2 ? -pr.b : pr.b;
                skew_scaling fit;
                if (fit.fit(&pr.g[0], &pr.g[1], a, 0, &pr.g[2], &pr.g[3], b, 0, &pr.g[4], &pr.g[5], pr.phi, pr.type,
                            r.line_mode) != 1)
                    continue;
                any = true;
                SCOPED_TRACE(i);
                EXPECT_NEAR(mapped_distance(fit, pr.g[0], pr.g[1]), pr.a, 1e-9 * (1.0 + pr.a)) << "type " << r.type;
                EXPECT_NEAR(mapped_distance(fit, pr.g[2], pr.g[3]), pr.b, 1e-9 * (1.0 + pr.b)) << "type " << r.type;
                if (angle_mode) {
                    const vector2 m1 = reference_apply(fit, e1);
                    const vector2 m2 = reference_apply(fit, e2);
                    EXPECT_NEAR(std::remainder(full_turn_angle(m1.cross(m2), m1.dot(m2)) - pr.phi, 2.0 * pi), 0.0,
                                1e-9)
                        << "type " << r.type;
                }
            }
            if (any)
                ++fitted;
        }
        EXPECT_GT(fitted, tried * 9 / 10) << "type " << r.type << " line mode " << r.line_mode;
    }
}
