// Constraint residuals against their derivatives by central differences, the
// exchange rule of the pair order, and the case code of two round
// geometries.

#include "test_application.h"

#include "model/dimension_cache3.h"
#include "model/geometry_cache3.h"
#include "placement/residuals3.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace {

using namespace kit_reference;
using variables = std::array<double, 6>;

// A geometry built from its variables: a class-0 geometry its position; a
// class-1 geometry u = s d and its position; a plane u = s n and its offset
// w, with its point at w n.
struct variable_geometry {
    int kind;
    variables v{};
    // Put into label 1 of the record. Two lines with the same nonzero word are taken as parallel;
    // the default 0 on both claims nothing.
    int class_word = 0;

    // Splits u into a unit direction and its length, which goes out through scale: u = (0,0,2)
    // gives direction (0,0,1) and scale 2. For kinds with a direction u must not be zero, or the
    // division fails to give a direction.
    test_geometry record(double& scale) const
    {
        test_geometry g;
        g.kind = kind;
        g.radius = 1.5;
        const vector3 u(v[0], v[1], v[2]);
        if (kind == ZEM3_POINT || kind == ZEM3_SPHERE) {
            g.point = u;
            scale = 1.0;
        } else if (kind == ZEM3_PLANE) {
            scale = length(u);
            g.direction = (1.0 / scale) * u;
            // The offset runs along the unit normal, so a longer u leaves the plane where it is,
            // while turning u moves the point as well.
            g.point = v[3] * g.direction;
        } else {
            scale = length(u);
            g.direction = (1.0 / scale) * u;
            g.point = vector3(v[3], v[4], v[5]);
        }
        return g;
    }
    // Bounds the variables that are stepped in the difference check; the entries of v beyond it
    // have no effect on the record.
    int variable_count() const
    {
        if (kind == ZEM3_POINT || kind == ZEM3_SPHERE)
            return 3;
        return kind == ZEM3_PLANE ? 4 : 6;
    }
};

// The two application geometries, their records and scales.
struct record_pair {
    // Members are initialised in the order they are declared, not in the order written here. The
    // scales must therefore stay declared before the geometries, or their default of 1.0 would
    // overwrite what record() stored, and the geometries before the records that take their
    // addresses.
    record_pair(const variable_geometry& a, const variable_geometry& b)
        : ga(a.record(s1)), gb(b.record(s2)), ra(&ga), rb(&gb)
    {
        ra.set_label(1, a.class_word);
        rb.set_label(1, b.class_word);
    }
    double s1 = 1.0, s2 = 1.0;
    test_geometry ga, gb;
    geometry_cache3 ra, rb;
};

// Rebuilds both records from the variables on each call, so a step in one component of u changes
// direction and scale together, as the derivative with respect to u requires.
vector3 residual(int type, const variable_geometry& a, const variable_geometry& b, double t)
{
    record_pair p(a, b);
    vector3 out;
    constraint_residual(type, out, p.ra, p.rb, &p.s1, &p.s2, &t);
    return out;
}

// Indexed by residual component, then by variable. All entries start at 0 because the derivative
// code leaves some unwritten, and those must read as zero derivatives.
struct jacobian {
    double rows1[3][6] = {};
    double rows2[3][6] = {};
    double column[3] = {};
};

jacobian derivatives(int type, const variable_geometry& a, const variable_geometry& b, double t)
{
    record_pair p(a, b);
    jacobian j;
    derivative_rows3 r1, r2;
    parameter_column3 c;
    // The row and column structures hold pointers, so the call below writes straight into j.
    for (int k = 0; k < 3; ++k) {
        r1.row[k] = j.rows1[k];
        r2.row[k] = j.rows2[k];
        c.entry[k] = &j.column[k];
    }
    constraint_derivatives(type, r1, r2, c, p.ra, p.rb, &p.s1, &p.s2, &t);
    return j;
}

class Residuals3 : public kit_test {
protected:
    test_application app;

    variable_geometry random_geometry(int kind)
    {
        variable_geometry g{kind};
        const vector3 a = random_vector(3), d = random_direction();
        // Keeps u off unit length but well away from zero, so a derivative that forgets the scale
        // shows up as a mismatch.
        const double s = uniform(0.7, 1.4);
        if (kind == ZEM3_POINT || kind == ZEM3_SPHERE) {
            g.v = {a.x, a.y, a.z, 0, 0, 0};
        } else if (kind == ZEM3_PLANE) {
            g.v = {s * d.x, s * d.y, s * d.z, uniform(-3, 3), 0, 0};
        } else {
            g.v = {s * d.x, s * d.y, s * d.z, a.x, a.y, a.z};
        }
        return g;
    }

    // Every written entry, and every entry left 0, against central differences
    // (entries the Part leaves unwritten on purpose are listed in skip).
    void expect_derivatives(int type, const variable_geometry& a, const variable_geometry& b, double t,
                            bool skip_directions = false)
    {
        const jacobian j = derivatives(type, a, b, t);
        // A central difference errs by about h squared, plus rounding of about 1e-16 / h = 1e-10,
        // both far below the tolerance of 1e-6.
        const double h = 1e-6;
        for (int side = 0; side < 2; ++side) {
            const variable_geometry& g = side == 0 ? a : b;
            for (int k = 0; k < g.variable_count(); ++k) {
                // Variables 0 to 2 are a direction only for lines, planes and the like; for a
                // point or sphere they are the position and are still checked.
                if (skip_directions && k < 3 && g.kind != ZEM3_POINT && g.kind != ZEM3_SPHERE)
                    continue;
                // Four copies, so that one variable of one side moves while the other geometry
                // stays put.
                variable_geometry plus_a = a, minus_a = a, plus_b = b, minus_b = b;
                (side == 0 ? plus_a : plus_b).v[k] += h;
                (side == 0 ? minus_a : minus_b).v[k] -= h;
                const vector3 fp = residual(type, plus_a, plus_b, t), fm = residual(type, minus_a, minus_b, t);
                const double diff[3] = {(fp.x - fm.x) / (2 * h), (fp.y - fm.y) / (2 * h), (fp.z - fm.z) / (2 * h)};
                const double(&rows)[3][6] = side == 0 ? j.rows1 : j.rows2;
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(rows[c][k], diff[c], 1e-6)
                        << "type " << type << " kinds " << a.kind << "," << b.kind << " side " << side << " var "
                        << k << " comp " << c;
            }
        }
        // The parameter column is checked the same way with the geometries held still. For a type
        // whose residual ignores t, the column has to stay 0.
        const vector3 tp = residual(type, a, b, t + h), tm = residual(type, a, b, t - h);
        EXPECT_NEAR(j.column[0], (tp.x - tm.x) / (2 * h), 1e-6);
        EXPECT_NEAR(j.column[1], (tp.y - tm.y) / (2 * h), 1e-6);
        EXPECT_NEAR(j.column[2], (tp.z - tm.z) / (2 * h), 1e-6);
    }
};

TEST_F(Residuals3, DerivativesAgreeWithCentralDifferencesForEveryClassPair)
{
    struct pair_case {
        int type, k1, k2;
    };
    const pair_case cases[] = {
        {ZEM3_DISTANCE, ZEM3_POINT, ZEM3_POINT},      {ZEM3_DISTANCE, ZEM3_SPHERE, ZEM3_POINT},
        {ZEM3_COINCIDENT, ZEM3_LINE, ZEM3_POINT},     {ZEM3_CONCENTRIC, ZEM3_CIRCLE, ZEM3_SPHERE},
        {ZEM3_DISTANCE, ZEM3_LINE, ZEM3_POINT},       {ZEM3_COINCIDENT, ZEM3_CYLINDER, ZEM3_POINT},
        {ZEM3_DISTANCE, ZEM3_LINE, ZEM3_LINE},        {ZEM3_TANGENT, ZEM3_CYLINDER, ZEM3_CIRCLE},
        {ZEM3_DISTANCE, ZEM3_PLANE, ZEM3_POINT},      {ZEM3_DISTANCE, ZEM3_PLANE, ZEM3_LINE},
        {ZEM3_ANGLE, ZEM3_LINE, ZEM3_LINE},           {ZEM3_PERPENDICULAR, ZEM3_PLANE, ZEM3_LINE},
        {ZEM3_PARALLEL, ZEM3_PLANE, ZEM3_PLANE},      {ZEM3_DISTANCE, ZEM3_POINT, ZEM3_PLANE},
        {ZEM3_COINCIDENT, ZEM3_POINT, ZEM3_LINE},     {ZEM3_DISTANCE, ZEM3_POINT, ZEM3_CYLINDER},
    };
    for (const pair_case& c : cases) {
        for (int trial = 0; trial < 20; ++trial) {
            const variable_geometry a = random_geometry(c.k1), b = random_geometry(c.k2);
            expect_derivatives(c.type, a, b, uniform(-2, 2));
        }
    }
}

TEST_F(Residuals3, ParallelPlanesAndSameClassLines)
{
    for (int trial = 0; trial < 20; ++trial) {
        // Two parallel planes: the offsets alone carry the derivative.
        variable_geometry a = random_geometry(ZEM3_PLANE), b = a;
        // The normals are equal, so this shift of the offset is the gap between the planes.
        b.v[3] += uniform(-2, 2);
        if (trial % 2)
            for (int k = 0; k < 3; ++k)
                b.v[k] = -b.v[k];
        const jacobian j = derivatives(ZEM3_DISTANCE, a, b, 0.0);
        EXPECT_EQ(j.rows1[0][3], -1.0);
        // A reversed normal puts the second plane's point at -w along the first normal, so raising
        // w now lowers the residual and the sign flips.
        EXPECT_EQ(j.rows2[0][3], trial % 2 ? -1.0 : 1.0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(j.rows1[0][k], 0.0);
            EXPECT_EQ(j.rows2[0][k], 0.0);
        }
        // Lines of one class word are parallel whatever their directions: the
        // residual is the distance from the first line of the second's point,
        // and only the positions get entries.
        variable_geometry l1 = random_geometry(ZEM3_LINE), l2 = random_geometry(ZEM3_LINE);
        // The two random directions are not parallel; the equal words alone select the parallel
        // rule.
        l1.class_word = l2.class_word = 5;
        const vector3 r = residual(ZEM3_DISTANCE, l1, l2, 0.0);
        double s = 1.0;
        const test_geometry g1 = l1.record(s), g2 = l2.record(s);
        // The cross product takes the first line's u, not its unit direction, so the residual is
        // the distance times the scale: points 2 apart across the line with scale 1.2 give 2.4.
        EXPECT_NEAR(r.x, length(cross3(g1.point - g2.point, vector3(l1.v[0], l1.v[1], l1.v[2]))), 1e-12);
        // The residual does change with the first line's u, but its entries are left at 0 by the
        // parallel rule, so comparing them would fail. The loop below checks that they are exactly
        // 0.
        expect_derivatives(ZEM3_DISTANCE, l1, l2, 0.0, true);
        const jacobian jl = derivatives(ZEM3_DISTANCE, l1, l2, 0.0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(jl.rows1[0][k], 0.0);
            EXPECT_EQ(jl.rows2[0][k], 0.0);
        }
    }
}

TEST_F(Residuals3, ThePairOrderExchangesRows)
{
    for (int trial = 0; trial < 20; ++trial) {
        const variable_geometry line = random_geometry(ZEM3_LINE), point = random_geometry(ZEM3_POINT);
        const double t = uniform(-1, 1);
        const jacobian lp = derivatives(ZEM3_COINCIDENT, line, point, t);
        const jacobian pl = derivatives(ZEM3_COINCIDENT, point, line, t);
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 6; ++k) {
                // Exact equality holds because exchanging the pair must swap the two row sets
                // without changing the arithmetic. The unused columns of the point are compared
                // too and stay 0.
                EXPECT_EQ(lp.rows1[c][k], pl.rows2[c][k]);
                EXPECT_EQ(lp.rows2[c][k], pl.rows1[c][k]);
            }
        const vector3 a = residual(ZEM3_COINCIDENT, line, point, t), b = residual(ZEM3_COINCIDENT, point, line, t);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.z, b.z);
        double s = 1.0;
        test_geometry gl = line.record(s), gp = point.record(s);
        geometry_cache3 rl(&gl), rp(&gp);
        // A start value far from the answer exposes a call that writes nothing.
        double start = 99.0;
        point_line_parameter(start, rp, rl);
        EXPECT_NEAR(start, dot(gl.direction, gp.point - gl.point), 1e-12);
        // The records are given line first here and point first above; both orders are accepted.
        // The step moves the parameter 0.5 further along the unit direction.
        point_line_parameter_step(start, 0.5, rl, rp);
        EXPECT_NEAR(start, dot(gl.direction, gp.point - gl.point) + 0.5, 1e-12);
        double untouched = 3.0;
        // Two points have no line to measure along, so the value must be left as it was.
        point_line_parameter(untouched, rp, rp);
        EXPECT_EQ(untouched, 3.0);
    }
}

TEST_F(Residuals3, DegenerateConfigurationsWriteNothing)
{
    // Skew lines that meet: residual below res_l, no entries.
    variable_geometry a{ZEM3_LINE, {1, 0, 0, 0, 0, 0}}, b{ZEM3_LINE, {0, 1, 0, 3, 0, 0}};
    // The x axis and the line along y through (3,0,0) meet at (3,0,0). At distance 0 the
    // derivative of a distance has no defined direction, hence the zero rows below.
    EXPECT_LT(residual(ZEM3_DISTANCE, a, b, 0).x, 1e-8);
    const jacobian j = derivatives(ZEM3_DISTANCE, a, b, 0);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(j.rows1[0][k], 0.0);
        EXPECT_EQ(j.rows2[0][k], 0.0);
    }
    // A point on the axis under the distance rule.
    variable_geometry cyl{ZEM3_CYLINDER, {0, 0, 1, 0, 0, 0}}, p{ZEM3_POINT, {0, 0, 5, 0, 0, 0}};
    // The point (0,0,5) lies on the z axis, where no radial direction exists to differentiate
    // along.
    const jacobian jp = derivatives(ZEM3_COINCIDENT, cyl, p, 0);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(jp.rows1[0][k], 0.0);
}

TEST_F(Residuals3, CaseCodesOfRoundGeometries)
{
    test_dimension distance{ZEM3_DISTANCE, 1.0};
    distance.help_answer_without = ZEM3_NO_HELP_POINT;
    dimension_cache3 d(&distance, nullptr);
    struct row {
        double separation;
        int expected;
    };
    // The radii are 1 and 2, so their sum is 3 and their difference 1. At 3.0 the spheres touch
    // from outside; at 2.5 they cross with neither centre inside the other; at 1.5 the first
    // centre lies inside the second sphere; at 0.5 the first sphere lies wholly inside the second.
    for (const row& r : {row{3.0, 1}, row{2.5, 2}, row{1.5, 4}, row{0.5, 6}}) {
        test_geometry s1{ZEM3_SPHERE, {0, 0, 0}, {0, 0, 1}, 1.0}, s2{ZEM3_SPHERE, {r.separation, 0, 0}, {0, 0, 1}, 2.0};
        geometry_cache3 g1(&s1), g2(&s2);
        EXPECT_EQ(d.round_pair_case(g1, g2), r.expected) << r.separation;
    }
    // The separation is again 1.5 but the larger radius now comes first, which turns code 4 into
    // 3: the code depends on the order of the pair.
    test_geometry s1{ZEM3_SPHERE, {0, 0, 0}, {0, 0, 1}, 2.0}, s2{ZEM3_SPHERE, {1.5, 0, 0}, {0, 0, 1}, 1.0};
    geometry_cache3 g1(&s1), g2(&s2);
    EXPECT_EQ(d.round_pair_case(g1, g2), 3);
    test_geometry p{ZEM3_POINT, {0, 0, 0}}, q{ZEM3_POINT, {1, 0, 0}};
    geometry_cache3 gp(&p), gq(&q);
    EXPECT_EQ(d.round_pair_case(gp, gq), 0);
    // A circle under a distance that finds help points not appropriate: 0 at once.
    test_dimension inappropriate{ZEM3_DISTANCE, 1.0};
    inappropriate.help_answer_without = ZEM3_NOT_APPROPRIATE;
    dimension_cache3 di(&inappropriate, nullptr);
    test_geometry c{ZEM3_CIRCLE, {0, 0, 0}, {0, 0, 1}, 1.0};
    geometry_cache3 gc(&c);
    EXPECT_EQ(di.round_pair_case(gc, gq), 0);
    // With help points: 10 + bits.
    test_dimension helped{ZEM3_DISTANCE, 1.0};
    // Help points are keyed by the geometry's address, so these must be the same objects that g1
    // and g2 were built from.
    helped.help_point[&s1] = vector3(2, 0, 0);   // on the first sphere towards the second
    helped.help_point[&s2] = vector3(0.5, 0, 0);  // on the second towards the first
    dimension_cache3 dh(&helped, nullptr);
    // o = unit(h1 - h2) = +x; b0: o.(h1 - c1) = 2 > 0; b1: o.(h2 - c2) = -1 < 0; b2: o.(c1 - c2) = -1.5.
    EXPECT_EQ(dh.round_pair_case(g1, g2), 11);
}

}  // namespace
