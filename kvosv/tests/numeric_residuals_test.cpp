// Residual rows and their first derivatives on plain values: closed forms,
// a central-difference check of every row over random geometry, the set
// chain and the scatter into the Jacobian.

#include "numeric_difference_reference.h"

#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/row_derivatives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180.0;

plain_geometry point_at(double x, double y) { return plain_geometry::point({x, y}); }
// The direction goes through as given, with no normalising here. The tests hand in unit vectors
// such as (1, 0) or (cos t, sin t), and the closed forms below count on that length of one.
plain_geometry line_at(double x, double y, double dx, double dy) { return plain_geometry::line({x, y}, {dx, dy}); }

TEST(NumericResiduals, DistanceOfTenBetweenPointsThirteenApart)
{
    // The row holds the bare distance 13 and no target, so the test takes off the 10 itself. The
    // gradient is the unit vector from the second point to the first: (0 - 5, 0 - 12) / 13.
    const row_value r = point_distance_row(point_at(0, 0), point_at(5, 12));
    EXPECT_DOUBLE_EQ(r.value - 10.0, 3.0);
    EXPECT_NEAR(r.gradient[0].position.x, -5.0 / 13.0, 1e-15);
    EXPECT_NEAR(r.gradient[0].position.y, -12.0 / 13.0, 1e-15);
    // The distance depends only on the difference of the two positions, so shifting both points
    // together changes nothing and the two gradients must cancel.
    EXPECT_DOUBLE_EQ(r.gradient[1].position.x, -r.gradient[0].position.x);
    EXPECT_DOUBLE_EQ(r.gradient[1].position.y, -r.gradient[0].position.y);
}

TEST(NumericResiduals, AngleIsBroughtIntoTheHalfTurn)
{
    const double k = 2.5;
    // The second direction is at 350 degrees, which is also -10. Less the target of 10 this gives
    // 340 or -20, and the row has to settle on -20 whichever form it starts from. The weight k
    // multiplies the angle after it has been brought into range.
    const row_value r = angle_row(line_at(0, 0, 1, 0), line_at(0, 0, std::cos(350 * degree), std::sin(350 * degree)),
                                  10 * degree, k);
    EXPECT_NEAR(r.value, k * (-20 * degree), 1e-12);
}

TEST(NumericResiduals, ParallelTargetByConfigurationCode)
{
    // The second line runs against the first, so the angle between the directions is a half turn.
    // Code 2 has the target pi and leaves no residual; code 1 has the target 0 and leaves the
    // whole half turn.
    const plain_geometry a = line_at(0, 0, 1, 0), b = line_at(0, 3, -1, 0);
    const double k = 0.7;
    EXPECT_DOUBLE_EQ(parallel_target(2), pi);
    EXPECT_NEAR(angle_row(a, b, parallel_target(2), k).value, 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(parallel_target(1), 0.0);
    // Only the size is compared: pi and -pi are the same half turn, and rounding may decide which
    // of them comes out.
    EXPECT_NEAR(std::fabs(angle_row(a, b, parallel_target(1), k).value), k * pi, 1e-12);
}

TEST(NumericResiduals, ClosedForms)
{
    // Point 2 above a line through the origin along x: cross((0,2), (1,0)) = -2.
    EXPECT_DOUBLE_EQ(point_line_row(point_at(3, 2), line_at(0, 0, 1, 0), 1.0).value, -2.0);
    EXPECT_DOUBLE_EQ(point_line_row(point_at(3, 2), line_at(0, 0, 1, 0), -1.0).value, 2.0);
    // The second line lies 4 above the first: cross((0,4), (1,0)) = -4. So the offset runs from
    // the first operand to the second here, while in the point-line row it runs from the line, the
    // second operand, to the point.
    EXPECT_DOUBLE_EQ(line_line_distance_row(line_at(0, 0, 1, 0), line_at(0, 4, 1, 0), 1.0).value, -4.0);
    // The last argument picks the coordinate, 0 for x and 1 for y: here 2 - 7 = -5.
    EXPECT_DOUBLE_EQ(position_difference_row(point_at(3, 2), point_at(1, 7), 1).value, -5.0);
    // The squared distance without a root, 3 * 3 + 4 * 4 = 25, which keeps the row smooth even
    // where both points coincide.
    EXPECT_DOUBLE_EQ(drag_row(point_at(3, 4), point_at(0, 0)).value, 25.0);
    // Only the part along the line counts: (5 - 1) * 1 - 3 = 1, and the heights 1 and 9 play no
    // part. Unlike the plain distance row, this one subtracts its target itself.
    EXPECT_DOUBLE_EQ(collinear_distance_row(point_at(5, 1), point_at(1, 9), line_at(0, 0, 1, 0), 1.0, 3.0).value,
                     1.0);
    // A point on the circle where the line touches it: the tangency holds.
    const plain_geometry circle = plain_geometry::circle({0, 0}, 2.0);
    EXPECT_NEAR(tangent_at_point_row(point_at(0, 2), line_at(-1, 2, 1, 0), circle, 1.0).value, 0.0, 1e-15);
    // The midpoint of (1, 3) and (1, -3) is (1, 0), which lies on the axis along x, so row 0
    // vanishes.
    EXPECT_NEAR(symmetry_row(0, point_at(1, 3), point_at(1, -3), line_at(0, 0, 1, 0), {}, 0, 1.0).value, 0.0, 1e-15);
    EXPECT_EQ(symmetry_case_is_angular(2), 1);
    EXPECT_EQ(symmetry_case_is_angular(3), 0);
}

// A random geometry of a type, around the origin.
plain_geometry random_geometry(std::mt19937& gen, int type)
{
    // Radii start at 0.5, so no circle or ellipse shrinks to a point, where derivatives would lose
    // their meaning.
    std::uniform_real_distribution<double> u(-5.0, 5.0), r(0.5, 4.0), a(0.0, 2 * pi);
    const vector2 p{u(gen), u(gen)};
    // Drawn for points and circles as well, which do not use it, so the generator advances by this
    // draw whatever the type.
    const double t = a(gen);
    switch (type) {
    case ZEM_LINE:
        return plain_geometry::line(p, {std::cos(t), std::sin(t)});
    case ZEM_CIRCLE:
        return plain_geometry::circle(p, r(gen));
    case ZEM_ELLIPSE:
        // Braces fix the order of the two draws: the first radius falls in [2.5, 6), the second in
        // [0.5, 4). Their ranges overlap, so the second may be the larger.
        return plain_geometry::ellipse({p, {std::cos(t), std::sin(t)}, r(gen) + 2.0, r(gen)});
    default:
        return plain_geometry::point(p);
    }
}

freedom_frame random_frame(std::mt19937& gen, int type)
{
    std::uniform_real_distribution<double> u(-5.0, 5.0), s(0.5, 3.0);
    freedom_frame f;
    f.geometry = random_geometry(gen, type);
    // The centre is drawn apart from the geometry's own position, so a turn about it also shifts
    // the geometry and the chain rule has that part to get right.
    f.centre = {u(gen), u(gen)};
    f.scale = type == ZEM_LINE || type == ZEM_ELLIPSE ? s(gen) : 1.0;
    // The condition groups as (line and odd draw) ? 1 : 0. The generator is advanced here for
    // lines only, since && stops early for other types.
    f.reversed = type == ZEM_LINE && gen() % 2 ? 1 : 0;
    return f;
}

// One row with the geometry types it takes. The length of types tells how many frames are drawn,
// and row may read that many entries and no more.
struct row_case {
    std::string name;
    std::vector<int> types;
    std::function<row_value(const freedom_frame*)> row;
};

// Slots that need only a position are given circles and ellipses as well as points, so that a row
// which let a radius or an axis leak into its derivatives would disagree with the differences.
std::vector<row_case> row_cases()
{
    // The seam check in EveryRowAgreesWithCentralDifferences repeats this 1.7 as a literal; the
    // two have to change together.
    const double k = 1.7;
    return {
        {"point distance", {ZEM_POINT, ZEM_CIRCLE},
         [](const freedom_frame* f) { return point_distance_row(f[0].geometry, f[1].geometry); }},
        {"position x", {ZEM_ELLIPSE, ZEM_POINT},
         [](const freedom_frame* f) { return position_difference_row(f[0].geometry, f[1].geometry, 0); }},
        {"position y", {ZEM_CIRCLE, ZEM_ELLIPSE},
         [](const freedom_frame* f) { return position_difference_row(f[0].geometry, f[1].geometry, 1); }},
        {"equal radius", {ZEM_CIRCLE, ZEM_CIRCLE},
         [](const freedom_frame* f) { return radius_difference_row(f[0].geometry, f[1].geometry, 0); }},
        {"minor radius", {ZEM_ELLIPSE, ZEM_ELLIPSE},
         [](const freedom_frame* f) { return radius_difference_row(f[0].geometry, f[1].geometry, 1); }},
        {"point line", {ZEM_CIRCLE, ZEM_LINE},
         [](const freedom_frame* f) { return point_line_row(f[0].geometry, f[1].geometry, -1.0); }},
        {"line line distance", {ZEM_LINE, ZEM_LINE},
         [](const freedom_frame* f) { return line_line_distance_row(f[0].geometry, f[1].geometry, 1.0); }},
        {"line line angle", {ZEM_LINE, ZEM_LINE},
         [k](const freedom_frame* f) { return angle_row(f[0].geometry, f[1].geometry, 0.3, k); }},
        {"line ellipse angle", {ZEM_LINE, ZEM_ELLIPSE},
         [k](const freedom_frame* f) { return angle_row(f[0].geometry, f[1].geometry, 2.0, k); }},
        {"ellipse ellipse angle", {ZEM_ELLIPSE, ZEM_ELLIPSE},
         [k](const freedom_frame* f) { return angle_row(f[0].geometry, f[1].geometry, pi, k); }},
        {"drag", {ZEM_POINT, ZEM_LINE},
         [](const freedom_frame* f) { return drag_row(f[0].geometry, f[1].geometry); }},
        {"collinear distance", {ZEM_POINT, ZEM_POINT, ZEM_LINE},
         [](const freedom_frame* f) {
             return collinear_distance_row(f[0].geometry, f[1].geometry, f[2].geometry, -1.0, 2.0);
         }},
        {"tangent line circle", {ZEM_POINT, ZEM_LINE, ZEM_CIRCLE},
         [k](const freedom_frame* f) { return tangent_at_point_row(f[0].geometry, f[1].geometry, f[2].geometry, k); }},
        {"tangent circle line", {ZEM_POINT, ZEM_CIRCLE, ZEM_LINE},
         [k](const freedom_frame* f) { return tangent_at_point_row(f[0].geometry, f[1].geometry, f[2].geometry, k); }},
        {"tangent circle circle", {ZEM_POINT, ZEM_CIRCLE, ZEM_CIRCLE},
         [k](const freedom_frame* f) { return tangent_at_point_row(f[0].geometry, f[1].geometry, f[2].geometry, k); }},
        {"symmetry midpoint", {ZEM_POINT, ZEM_CIRCLE, ZEM_LINE},
         [k](const freedom_frame* f) { return symmetry_row(0, f[0].geometry, f[1].geometry, f[2].geometry, {}, 0, k); }},
        {"symmetry perpendicular", {ZEM_POINT, ZEM_POINT, ZEM_LINE},
         [k](const freedom_frame* f) { return symmetry_row(1, f[0].geometry, f[1].geometry, f[2].geometry, {}, 0, k); }},
        {"symmetry line directions", {ZEM_LINE, ZEM_LINE, ZEM_LINE},
         [k](const freedom_frame* f) { return symmetry_row(2, f[0].geometry, f[1].geometry, f[2].geometry, {}, 2, k); }},
        {"symmetry lines meet", {ZEM_LINE, ZEM_LINE, ZEM_LINE},
         [k](const freedom_frame* f) {
             return symmetry_row(3, f[0].geometry, f[1].geometry, f[2].geometry, {1.0, -2.0}, 2, k);
         }},
        {"symmetry curve directions", {ZEM_ELLIPSE, ZEM_ELLIPSE, ZEM_LINE},
         [k](const freedom_frame* f) { return symmetry_row(4, f[0].geometry, f[1].geometry, f[2].geometry, {}, 0, k); }},
    };
}

// Every analytic freedom derivative of every row agrees with the central
// difference under the freedom step.
TEST(NumericResiduals, EveryRowAgreesWithCentralDifferences)
{
    // A fixed seed repeats the same geometry on every run with one standard library. The
    // distributions are not pinned down by the standard, so another library may draw other values.
    std::mt19937 gen(20261221);
    for (const row_case& c : row_cases()) {
        for (int trial = 0; trial < 25; ++trial) {
            // Three is the largest number of types in any row case; a case with four would need a
            // longer array here.
            freedom_frame frames[3];
            const int n = static_cast<int>(c.types.size());
            for (int j = 0; j < n; ++j)
                frames[j] = random_frame(gen, c.types[j]);
            // At a half turn the angle rows reach 1.7 * pi, about 5.34. A step across that seam
            // would make the value jump by twice as much, so such draws are skipped below. A row
            // of another kind whose value happens to be that close to 5.34 is skipped too.
            const row_value r = c.row(frames);
            // Angles near the seam of bring_angle are not differentiable there.
            if (std::fabs(std::fabs(r.value) - 1.7 * pi) < 1e-3)
                continue;
            const numeric_reference::residual_of f = [&c](const freedom_frame* x) { return c.row(x).value; };
            for (int j = 0; j < n; ++j) {
                double analytic[5];
                // The row gives its gradient by position, direction and the like; this turns it
                // into derivatives by the freedoms of the frame, using its centre, scale and
                // reversal. The row itself reads the geometry alone.
                freedom_partials(frames[j], r.gradient[j], analytic);
                for (int i = 0; i < numeric_reference::freedoms_of(c.types[j]); ++i) {
                    const double reference = numeric_reference::central_difference(f, frames, n, j, i);
                    // The tolerance is absolute near zero and relative for large values: a
                    // reference of 40 allows 4.1e-5.
                    EXPECT_NEAR(analytic[i], reference, 1e-6 * (1.0 + std::fabs(reference)))
                        << c.name << " trial " << trial << " geometry " << j << " freedom " << i;
                }
            }
        }
    }
}

// The tangent-at-point rows on curves, by the freedoms of A, B and C and by
// the curve parameters, over random geometry and parameters.
TEST(NumericResiduals, CurveChainRowsAgreeWithCentralDifferences)
{
    struct chain_case {
        const char* name;
        int c_type;
        int row;  // -1 the curve tangent row, 0 or 1 the curves row's coordinate, 2 their tangent directions
    };
    const chain_case cases[] = {
        {"curve and line", ZEM_LINE, -1},
        {"curve and circle", ZEM_CIRCLE, -1},
        {"two curves x", ZEM_ELLIPSE, 0},
        {"two curves y", ZEM_ELLIPSE, 1},
        {"two curves tangent", ZEM_ELLIPSE, 2},
    };
    std::mt19937 gen(20261222);
    std::uniform_real_distribution<double> angle(0.0, 2 * pi);
    // With a step of 1e-6 the truncation error is of the order of 1e-12 and the rounding error of
    // about 1e-10, both far below the tolerance of 1e-6.
    const double k = 1.7, h = 1e-6;
    for (const chain_case& c : cases) {
        for (int trial = 0; trial < 25; ++trial) {
            freedom_frame frames[3] = {random_frame(gen, ZEM_POINT), random_frame(gen, ZEM_ELLIPSE),
                                       random_frame(gen, c.c_type)};
            const double t0[2] = {angle(gen), angle(gen)};
            // One callable for all three row functions, so the difference code below need not know
            // which is under test. Row 2 does not read f[0]: its difference by the point is zero,
            // and the analytic partials must be zero as well.
            const auto row = [&](const freedom_frame* f, const double* t) {
                if (c.row == 2)
                    return curves_tangent_direction_row(f[1], t[0], f[2], t[1], k);
                return c.row < 0 ? curve_tangent_at_point_row(f[0], f[1], t[0], f[2], k)
                                 : curves_tangent_at_point_row(f[0], f[1], t[0], f[2], t[1], c.row);
            };
            const curve_chain_value v = row(frames, t0);
            // The curve parameters stay at t0 while the freedoms move; the loop over p below does
            // the reverse.
            const numeric_reference::residual_of f = [&](const freedom_frame* x) { return row(x, t0).value; };
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < numeric_reference::freedoms_of(frames[j].geometry.type); ++i) {
                    const double reference = numeric_reference::central_difference(f, frames, 3, j, i);
                    EXPECT_NEAR(v.partials[j][i], reference, 1e-6 * (1.0 + std::fabs(reference)))
                        << c.name << " trial " << trial << " geometry " << j << " freedom " << i;
                }
            // The row with a single curve has one parameter, the rows with two curves have two.
            for (int p = 0; p < (c.row < 0 ? 1 : 2); ++p) {
                double plus[2] = {t0[0], t0[1]}, minus[2] = {t0[0], t0[1]};
                plus[p] += h;
                minus[p] -= h;
                const double reference = (row(frames, plus).value - row(frames, minus).value) / (2.0 * h);
                EXPECT_NEAR(v.parameter[p], reference, 1e-6 * (1.0 + std::fabs(reference)))
                    << c.name << " trial " << trial << " parameter " << p;
            }
        }
    }
}

// Two lines sharing variables, one running opposite: the reversed line's
// offset derivative is negated.
TEST(NumericResiduals, ReversedLineNegatesItsOffset)
{
    freedom_frame f;
    f.geometry = line_at(0, 0, 1, 0);
    // The gradient is taken once and used for both directions, as the reversal enters only in
    // freedom_partials.
    const row_value r = point_line_row(point_at(2, 3), f.geometry, 1.0);
    double plain[5], reversed[5];
    freedom_partials(f, r.gradient[1], plain);
    f.reversed = 1;
    freedom_partials(f, r.gradient[1], reversed);
    // The row is -3 for a point 3 above the line. Lifting the line by one makes it -2, so the
    // derivative is +1 for an offset counted upwards and -1 for the reversed line, which counts it
    // downwards.
    EXPECT_DOUBLE_EQ(plain[0], 1.0);
    EXPECT_DOUBLE_EQ(reversed[0], -1.0);
}

// The set chain against a direct difference: a point member of a set moved
// by the set's freedoms (turn clockwise about the set centre, scaled).
TEST(NumericResiduals, SetChainOfAPointMember)
{
    const plain_geometry member = point_at(3, 1);
    const plain_geometry other = point_at(-2, 4);
    const row_value r = point_distance_row(member, other);
    freedom_frame mf;
    mf.geometry = member;
    double m[5];
    freedom_partials(mf, r.gradient[0], m);
    const vector2 set_centre{1, -1};
    const double set_scale = 2.0;
    double chained[3];
    set_chain(ZEM_POINT, member.position, {}, {}, 1.0, 1, m, set_centre, set_scale, chained);
    freedom_frame sf;
    sf.geometry = plain_geometry::other(ZEM_SET, member.position);
    sf.centre = set_centre;
    sf.scale = set_scale;
    const numeric_reference::residual_of f = [&](const freedom_frame* x) {
        // Only the moved position is used, rebuilt as a point, so the distance row sees the same
        // type as in the analytic call.
        return point_distance_row(point_at(x[0].geometry.position.x, x[0].geometry.position.y), other).value;
    };
    // A set has three freedoms: two shifts and the turn.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(chained[i], numeric_reference::central_difference(f, &sf, 1, 0, i), 1e-6) << i;
}

// The scatter: only free freedoms get a column, an opposite turn is negated,
// small derivatives do not lower a step.
TEST(NumericResiduals, ScatterIntoTheJacobian)
{
    numeric_geometry_entry e;
    e.init(nullptr, 2, 3);  // variables 3 and 4
    geometry_variables v(nullptr);
    v.partials[0] = 0.5;
    v.partials[1] = 2.0;
    v.step_scales[0] = 0.25;
    v.step_scales[1] = 0.125;
    num_matrix j(2, 6);
    num_vector steps(6);
    // Ten lies above both step scales, so a step that ends lower was lowered by the scatter.
    for (int i = 0; i < 6; ++i)
        steps.at(i) = 10.0;
    e.variable_slot(1) = 4;
    // For a line the second freedom is the turn: its derivative 2.0 arrives as -2.0, while the
    // offset's 0.5 and both steps keep their signs.
    e.opposite_rotation = 1;
    scatter_row(j, steps, 1, e, v, ZEM_LINE, 1e-11);
    EXPECT_DOUBLE_EQ(j.at(1, 3), 0.5);
    EXPECT_DOUBLE_EQ(j.at(1, 4), -2.0);
    EXPECT_DOUBLE_EQ(steps.at(3), 0.25);
    EXPECT_DOUBLE_EQ(steps.at(4), 0.125);

    // A frozen freedom: no column and no step; a tiny derivative: no step.
    num_matrix j2(1, 6);
    num_vector steps2(6);
    for (int i = 0; i < 6; ++i)
        steps2.at(i) = 10.0;
    e.set_freedom_state(1, freedom_frozen);
    // Below the threshold of 1e-11 passed to scatter_row: the derivative is still written, but the
    // step stays at 10.
    v.partials[0] = 1e-12;
    scatter_row(j2, steps2, 0, e, v, ZEM_LINE, 1e-11);
    EXPECT_DOUBLE_EQ(j2.at(0, 3), 1e-12);
    EXPECT_DOUBLE_EQ(steps2.at(3), 10.0);
    EXPECT_DOUBLE_EQ(j2.at(0, 4), 0.0);
    EXPECT_DOUBLE_EQ(steps2.at(4), 10.0);

    // The derivative of a row by a variable that is subtracted from it, hence -1 whatever the
    // geometry.
    add_driving_column(j2, 0, 5);
    EXPECT_DOUBLE_EQ(j2.at(0, 5), -1.0);
    // The arguments after the row are the column, a flag for a fixed parameter, the derivative and
    // the step. With the flag at 0 column 2 is written; with 1 in the next call column 1 stays
    // zero.
    add_parameter_column(j2, steps2, 0, 2, 0, 0.75, 0.5);
    add_parameter_column(j2, steps2, 0, 1, 1, 0.75, 0.5);
    EXPECT_DOUBLE_EQ(j2.at(0, 2), 0.75);
    EXPECT_DOUBLE_EQ(steps2.at(2), 0.5);
    EXPECT_DOUBLE_EQ(j2.at(0, 1), 0.0);
    // Pairs with init by hand. The checks above are EXPECTs, which do not leave the function, so
    // this is reached after a failed one too.
    e.release();
}

}  // namespace
