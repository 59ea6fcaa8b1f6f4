// Circles fixed by three constraints, on value-held geometry: closed-form
// circumcircles and incircles, and recorder-then-solver round trips on random
// sketches checked against the three equations directly.
#include "constructive/placement/one_constraint.h"
#include "constructive/placement/three_circle_solvers.h"
#include "model/dimension_end.h"
#include "model/node_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Tolerance for the lengths compared in TwoLinesAndACentrePoint; the random round trips write
// looser or tighter bounds at the check itself.
constexpr double res = 1e-8;

// Builds the record that ties circle c to a partner. The record keeps addresses, not copies, so c,
// partner and end must outlive it, and a partner moved later is seen through a record already
// built. A value of 0 puts the partner on the rim. The tests also use this helper for centre
// constraints, where value is the distance from the centre to the partner. A null end leaves no
// place for a recorded side.
placement_constraint rim(circle_geometry& c, frustum_geometry& partner, double value = 0.0,
                         dimension_end* end = nullptr)
{
    placement_constraint r;
    r.moving = &c;
    r.solved = &partner;
    r.value = value;
    r.dimension = end;
    return r;
}

struct placed_circle {
    vector2 centre;
    double radius;
};

// Gives the circle a solver's transform leads to, leaving c itself as drawn. The centre goes
// through the whole transform, while the radius takes the scale alone: a drawn radius of 0.3 with
// scale1 = 10/3 becomes 1.
placed_circle after(const circle_geometry& c, const transform2& t)
{
    vector2 centre = c.centre;
    t.apply_to_point(centre);
    return {centre, c.radius * t.scale1};
}

// Closed-form reference that shares no code with the solvers. For (0, 0), (6, 1) and (2, 5), d = 2
// (6 * 5 + 2 * (-1)) = 56 and the squared lengths are 0, 37 and 29, so the centre is (156/56,
// 100/56), about (2.786, 1.786).
vector2 circumcentre(const vector2& a, const vector2& b, const vector2& c)
{
    // Four times the signed area of the triangle abc. It is 0 for collinear points, so the three
    // points must span a real triangle before the divisions below.
    const double d = 2.0 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    const double a2 = a.dot(a), b2 = b.dot(b), c2 = c.dot(c);
    return {(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
            (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
}

}  // namespace

TEST(ConstructiveThreeCircles, CircumcircleByParity)
{
    point_geometry p1({0.0, 0.0}), p2({6.0, 1.0}), p3({2.0, 5.0});
    circle_geometry c({1.0, 1.0}, 1.0);
    // Three points have one circumcircle, so the index chooses no second circle: 1 and 3 must give
    // the same one, while 2 and 4 must give -1.
    for (int index = 1; index <= 4; ++index) {
        transform2 t;
        const int n = solve_circle_ppp(rim(c, p1), rim(c, p2), rim(c, p3), index, t);
        if (index % 2 == 0) {
            EXPECT_EQ(n, -1) << index;
            continue;
        }
        ASSERT_EQ(n, 3);
        // The drawn circle at (1, 1) with radius 1 passes through none of the three points
        // together, so both the translation and the scale have to be right for these checks to
        // hold.
        const placed_circle k = after(c, t);
        const vector2 o = circumcentre(p1.point, p2.point, p3.point);
        EXPECT_NEAR((k.centre - o).length(), 0.0, 1e-9);
        EXPECT_NEAR(k.radius, (o - p1.point).length(), 1e-9);
    }
    // Collinear partners whose rim distances already hold: the identity.
    point_geometry q1({0.0, 0.0}), q2({1.0, 0.0}), q3({3.0, 0.0});
    // Collinear points have no circumcircle to compare with. The transform starts as a translation
    // by (4, 4), so the identity check passes only if the solver overwrites what it was handed.
    transform2 t;
    t.translate({4.0, 4.0});
    EXPECT_EQ(solve_circle_ppp(rim(c, q1), rim(c, q2), rim(c, q3), 1, t), 3);
    EXPECT_TRUE(t.is_identity());
}

// The incircle of the 3-4-5 triangle traversed clockwise (its inside on the
// positive side of each line): radius 1 at (1, 1).
TEST(ConstructiveThreeCircles, IncircleOfThreeLines)
{
    // The distance of the centre from a line is (centre - point).cross(dir), positive on the
    // inside here. For (1, 1) and line b it is (1, -2) x (0.8, -0.6) = -0.6 + 1.6 = 1, and lines a
    // and c give 1 as well.
    line_geometry a({0.0, 0.0}, {0.0, 1.0});
    line_geometry b({0.0, 3.0}, {0.8, -0.6});
    line_geometry c({4.0, 0.0}, {-1.0, 0.0});
    // Drawn off the solution in both place and size, so the result needs a scale of 1/0.3 and a
    // move of the centre. No dimension end is passed, so no recorded side takes part.
    circle_geometry circle({2.0, 0.5}, 0.3);
    transform2 t;
    ASSERT_EQ(solve_circle_lll(rim(circle, a), rim(circle, b), rim(circle, c), 0, t), 3);
    const placed_circle k = after(circle, t);
    EXPECT_NEAR((k.centre - vector2(1.0, 1.0)).length(), 0.0, 1e-9);
    EXPECT_NEAR(k.radius, 1.0, 1e-9);
}

TEST(ConstructiveThreeCircles, TwoLinesAndACentrePoint)
{
    // The signed distance of a centre (x, y) from l1 is y, and from opposite it is 10 - y. Both
    // equal the radius at y = 5, radius 5. A distance of 2 from f = (3, 5) then leaves the two
    // centres (1, 5) and (5, 5), one for each index.
    circle_geometry circle({2.0, 4.0}, 1.0);
    point_geometry f({3.0, 5.0});
    line_geometry l1({0.0, 0.0}, {-1.0, 0.0});
    line_geometry same({0.0, 10.0}, {-1.0, 0.0});
    line_geometry opposite({0.0, 10.0}, {1.0, 0.0});
    placement_constraint centre = rim(circle, f, 2.0);
    transform2 t;
    // With both lines directed alike the signed distances are y and y - 10, which no radius can
    // equal at once, so the solver has to answer -1.
    EXPECT_EQ(solve_circle_ll_centre_p(rim(circle, l1), rim(circle, same), centre, 1, t), -1);
    for (int index = 1; index <= 2; ++index) {
        transform2 k;
        ASSERT_EQ(solve_circle_ll_centre_p(rim(circle, l1), rim(circle, opposite), centre, index, k), 3);
        const placed_circle c = after(circle, k);
        EXPECT_NEAR(c.radius, 5.0, res);
        EXPECT_NEAR(c.centre.y, 5.0, res);
        EXPECT_NEAR((c.centre - f.point).length(), 2.0, res);
    }
}

namespace {

// The tangent of a circle at angle a, directed so that the centre lies on its
// positive side.
line_geometry tangent_line(const vector2& c0, double r0, double a)
{
    // Outward unit normal at the touching point. Turned by a quarter it gives a unit direction,
    // which lets the tests read (centre - point).cross(dir) directly as a distance.
    const vector2 n(std::cos(a), std::sin(a));
    vector2 u(-n.y, n.x);
    const vector2 at = c0 + n * r0;
    // At a = 0 the touching point is c0 + (r0, 0) and u starts as (0, 1). The cross product is
    // then -r0, so u is reversed to (0, -1) and the centre has signed distance +r0.
    if ((c0 - at).cross(u) < 0.0)
        u = -u;
    return line_geometry(at, u);
}

}  // namespace

// Points and lines on the rim: recorder then solver, then a small move.
TEST(ConstructiveThreeCircles, PointsAndLinesRoundTrips)
{
    // A fixed seed repeats the same sketches from run to run with one toolchain. The distributions
    // and the order in which constructor arguments are evaluated are left to the implementation,
    // so another toolchain may draw different sketches from the same seed.
    std::mt19937 gen(2112);
    // Count the moved sketches that were solved in the blocks where a failed solve is tolerated.
    // Without them those blocks could check nothing and still pass.
    int moved_pl = 0, moved_ll = 0, moved_pp = 0;
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    std::uniform_real_distribution<double> coordinate(-20.0, 20.0);
    std::uniform_real_distribution<double> size(1.0, 10.0);
    std::uniform_real_distribution<double> nudge(-0.01, 0.01);
    for (int i = 0; i < 40; ++i) {
        const vector2 c0(coordinate(gen), coordinate(gen));
        const double r0 = size(gen);
        // Neighbouring angles differ by 0.8 to about 2.89, less than pi, so the tangents at a1 and
        // a2, and at a2 and a3, are never parallel. The two gaps sum to less than 5.79, which
        // leaves at least 0.49 between a3 and a1 the other way round.
        const double a1 = angle(gen), a2 = a1 + 0.8 + angle(gen) / 3.0, a3 = a2 + 0.8 + angle(gen) / 3.0;
        auto on_rim = [&](double a) { return c0 + vector2(std::cos(a), std::sin(a)) * r0; };
        // Sense 1 stands for a centre on the positive side of the line, which is how tangent_line
        // directs its result. It is set by hand here because the line is built to have that side.
        dimension_end e2(nullptr, nullptr, 0), e3(nullptr, nullptr, 0);
        e2.sense = 1;
        e3.sense = 1;
        // Two points and a line.
        {
            circle_geometry circle(c0, r0);
            point_geometry p1(on_rim(a1)), p2(on_rim(a2));
            line_geometry l3 = tangent_line(c0, r0, a3);
            // The index names the branch the drawn circle lies on. It is recorded once, before
            // anything moves, and handed to both solves, so the second solve shows that the branch
            // survives a small change.
            const int index = record_circle_ppl(rim(circle, p1), rim(circle, p2), rim(circle, l3, 0.0, &e3));
            transform2 t;
            ASSERT_EQ(solve_circle_ppl(rim(circle, p1), rim(circle, p2), rim(circle, l3, 0.0, &e3), index, t), 3) << i;
            // The drawn circle already meets the three constraints, so a solve on the recorded
            // branch must leave it in place. Another branch would show up as a translation or a
            // scale other than 1.
            EXPECT_NEAR(t.translation().length(), 0.0, 1e-6) << i;
            EXPECT_NEAR(t.scale1, 1.0, 1e-7);
            // p2 stays where it was while p1 and the line move by at most 0.01 in x and y. The
            // circle object is not updated, so the next transform is again measured from the drawn
            // circle.
            p1.point = p1.point + vector2(nudge(gen), nudge(gen));
            l3.point = l3.point + vector2(nudge(gen), nudge(gen));
            transform2 k;
            ASSERT_EQ(solve_circle_ppl(rim(circle, p1), rim(circle, p2), rim(circle, l3, 0.0, &e3), index, k), 3) << i;
            const placed_circle c = after(circle, k);
            EXPECT_NEAR((c.centre - p1.point).length(), c.radius, 1e-7);
            EXPECT_NEAR((c.centre - p2.point).length(), c.radius, 1e-7);
            // The signed distance is compared without an absolute value, so a circle tangent from
            // the wrong side of the line fails.
            EXPECT_NEAR((c.centre - l3.point).cross(l3.dir), c.radius, 1e-7);
            // The equations alone would also accept the other branch. Nearness to the drawn centre
            // is what tells the two apart.
            EXPECT_LT((c.centre - c0).length(), 0.5) << i;
        }
        // A centre line: through a point near the centre, directed so that the
        // centre lies on its positive side at the value.
        std::uniform_real_distribution<double> across(0.5, 3.0);
        const double b = angle(gen);
        const vector2 dir(std::cos(b), std::sin(b));
        line_geometry centre_line(c0 - dir.perpendicular() * across(gen), dir);
        dimension_end ec(nullptr, nullptr, 0);
        ec.sense = 1;
        // Measured from the finished line, so the value fits the drawn centre up to rounding. Its
        // size is the offset drawn from across, 0.5 to 3, because dir is a unit vector.
        const double s_value = (c0 - centre_line.point).cross(dir);
        // A point, a line and a centre line.
        {
            circle_geometry circle(c0, r0);
            point_geometry p1(on_rim(a1));
            line_geometry l2 = tangent_line(c0, r0, a2);
            // The centre line is constrained through the centre, not the rim: the value is the
            // centre's signed distance from it, independent of the radius. The line does not move
            // in this block, so one record serves the recorder and both solves.
            const placement_constraint centre = rim(circle, centre_line, s_value, &ec);
            const int index = record_circle_pl_centre_l(rim(circle, p1), rim(circle, l2, 0.0, &e2), centre);
            transform2 t;
            ASSERT_EQ(solve_circle_pl_centre_l(rim(circle, p1), rim(circle, l2, 0.0, &e2), centre, index, t), 3) << i;
            EXPECT_NEAR(t.translation().length(), 0.0, 1e-6) << i;
            EXPECT_NEAR(t.scale1, 1.0, 1e-7);
            p1.point = p1.point + vector2(nudge(gen), nudge(gen));
            l2.point = l2.point + vector2(nudge(gen), nudge(gen));
            transform2 k;
            // Moving the point and the line can leave no circle on the recorded branch, so a
            // failure here is accepted and successes are counted for the check after the loop.
            if (solve_circle_pl_centre_l(rim(circle, p1), rim(circle, l2, 0.0, &e2), centre, index, k) == 3) {
                ++moved_pl;
                const placed_circle c = after(circle, k);
                EXPECT_NEAR((c.centre - p1.point).length(), c.radius, 1e-7);
                EXPECT_NEAR((c.centre - l2.point).cross(l2.dir), c.radius, 1e-7);
                EXPECT_NEAR((c.centre - centre_line.point).cross(centre_line.dir), s_value, 1e-7);
                EXPECT_LT((c.centre - c0).length(), 0.5) << i;
            }
        }
        // The touching point of a line, the line and a centre point.
        {
            circle_geometry circle(c0, r0);
            line_geometry l2 = tangent_line(c0, r0, a2);
            // p1 is the very point where l2 touches the circle, so the centre is confined to the
            // normal of l2 at p1 and the distance from f picks the place on it.
            point_geometry p1(l2.point);
            dimension_end side(nullptr, nullptr, 0);
            // Derives the sense from the geometry with the coding used in this test: 1 for a
            // centre on the line or on its positive side, 2 for the negative side.
            side.sense = (c0 - l2.point).cross(l2.dir) >= 0.0 ? 1 : 2;
            point_geometry f(c0 + vector2(coordinate(gen), coordinate(gen)) * 0.1);
            // The value is frozen at the drawn distance while the record points at f. When f moves
            // below, the same record then asks for the old distance from the new place.
            placement_constraint centre = rim(circle, f, (c0 - f.point).length());
            const int index = record_circle_pl_centre_p(rim(circle, p1), rim(circle, l2, 0.0, &side), centre);
            transform2 t;
            ASSERT_EQ(solve_circle_pl_centre_p(rim(circle, p1), rim(circle, l2, 0.0, &side), centre, index, t), 3)
                << i << " index " << index;
            EXPECT_NEAR(t.translation().length(), 0.0, 1e-6) << i;
            EXPECT_NEAR(t.scale1, 1.0, 1e-7);
            // The point slides along l2 instead of moving freely, so that it stays on the line and
            // can still be the touching point.
            p1.point = p1.point + l2.dir * nudge(gen);
            f.point = f.point + vector2(nudge(gen), nudge(gen));
            transform2 k;
            // The centre is sought where the normal at p1 meets the circle of radius centre.value
            // round f. When c0 - f is nearly square to that normal the two meeting points almost
            // coincide, and a small move can leave none.
            if (solve_circle_pl_centre_p(rim(circle, p1), rim(circle, l2, 0.0, &side), centre, index, k) == 3) {
                ++moved_pp;
                const placed_circle c = after(circle, k);
                EXPECT_NEAR((c.centre - p1.point).length(), c.radius, 1e-7);
                // The absolute value accepts tangency from either side; the nearness check below
                // is what holds the circle to its drawn place.
                EXPECT_NEAR(std::fabs((c.centre - l2.point).cross(l2.dir)), c.radius, 1e-7);
                EXPECT_NEAR((c.centre - f.point).length(), centre.value, 1e-7);
                EXPECT_LT((c.centre - c0).length(), 0.5) << i;
            }
        }
        // Two points and a centre line, the line well across the chord's
        // bisector (else the centre is ill-conditioned).
        if (std::fabs(dir.dot(unit_vector(on_rim(a1) - on_rim(a2)))) > 0.2) {
            // The centre is where the chord's bisector meets a parallel of the centre line. A dot
            // product above 0.2 means the two directions differ by more than about 11.5 degrees,
            // which is why the moved solve further down can be required to succeed.
            circle_geometry circle(c0, r0);
            point_geometry pa(on_rim(a1)), pb(on_rim(a2));
            // Unlike ec, this end gets no sense by hand. The recorder has to write it through the
            // pointer in centre, and the check for sense 1 confirms that it did.
            dimension_end recorded(nullptr, nullptr, 0);
            placement_constraint centre = rim(circle, centre_line, s_value, &recorded);
            const int index = record_circle_pp_centre_l(rim(circle, pa), rim(circle, pb), centre);
            ASSERT_GT(index, 0) << i;
            EXPECT_EQ(recorded.sense, 1);
            transform2 t;
            ASSERT_EQ(solve_circle_pp_centre_l(rim(circle, pa), rim(circle, pb), centre, index, t), 3) << i;
            EXPECT_NEAR(t.translation().length(), 0.0, 1e-6) << i;
            EXPECT_NEAR(t.scale1, 1.0, 1e-7);
            pa.point = pa.point + vector2(nudge(gen), nudge(gen));
            transform2 k;
            ASSERT_EQ(solve_circle_pp_centre_l(rim(circle, pa), rim(circle, pb), centre, index, k), 3) << i;
            const placed_circle c = after(circle, k);
            EXPECT_NEAR((c.centre - pa.point).length(), c.radius, 1e-7);
            EXPECT_NEAR((c.centre - pb.point).length(), c.radius, 1e-7);
            EXPECT_NEAR((c.centre - centre_line.point).cross(centre_line.dir), s_value, 1e-7);
            EXPECT_LT((c.centre - c0).length(), 0.5) << i;
        }
        // Two lines and a centre line (one solution).
        {
            circle_geometry circle(c0, r0);
            line_geometry l1 = tangent_line(c0, r0, a1), l2 = tangent_line(c0, r0, a2);
            const placement_constraint centre = rim(circle, centre_line, s_value, &ec);
            transform2 t;
            // The two tangencies and the centre line are three linear equations in the centre and
            // the radius, so there is at most one isolated solution and no branch to record: the
            // index is 0. The equations can be close to dependent for some random directions, so
            // either solve may fail. e2 and e3 both hold sense 1 and are simply reused for l1 and
            // l2.
            if (solve_circle_ll_centre_l(rim(circle, l1, 0.0, &e2), rim(circle, l2, 0.0, &e3), centre, 0, t) == 3) {
                EXPECT_NEAR(t.translation().length(), 0.0, 1e-6) << i;
                EXPECT_NEAR(t.scale1, 1.0, 1e-7);
            }
            l1.point = l1.point + vector2(nudge(gen), nudge(gen));
            transform2 k;
            if (solve_circle_ll_centre_l(rim(circle, l1, 0.0, &e2), rim(circle, l2, 0.0, &e3), centre, 0, k) == 3) {
                // No nearness check follows, because a linear system has no second branch to land
                // on; the three equations are the whole test.
                ++moved_ll;
                const placed_circle c = after(circle, k);
                EXPECT_NEAR((c.centre - l1.point).cross(l1.dir), c.radius, 1e-7);
                EXPECT_NEAR((c.centre - l2.point).cross(l2.dir), c.radius, 1e-7);
                EXPECT_NEAR((c.centre - centre_line.point).cross(centre_line.dir), s_value, 1e-7);
            }
        }
        // A point and two lines.
        {
            circle_geometry circle(c0, r0);
            point_geometry p1(on_rim(a1));
            line_geometry l2 = tangent_line(c0, r0, a2), l3 = tangent_line(c0, r0, a3);
            // A circle through a point and tangent to two lines on given sides can still have two
            // solutions, so the sides in e2 and e3 do not settle it and the recorded index is
            // needed.
            const int index =
                record_circle_pll(rim(circle, p1), rim(circle, l2, 0.0, &e2), rim(circle, l3, 0.0, &e3));
            transform2 t;
            ASSERT_EQ(solve_circle_pll(rim(circle, p1), rim(circle, l2, 0.0, &e2), rim(circle, l3, 0.0, &e3), index, t),
                      3)
                << i;
            EXPECT_NEAR(t.translation().length(), 0.0, 1e-6) << i;
            EXPECT_NEAR(t.scale1, 1.0, 1e-7);
            // The point and l2 move while l3 stays, which changes the three equations relative to
            // one another and not just the position of the whole sketch.
            p1.point = p1.point + vector2(nudge(gen), nudge(gen));
            l2.point = l2.point + vector2(nudge(gen), nudge(gen));
            transform2 k;
            ASSERT_EQ(solve_circle_pll(rim(circle, p1), rim(circle, l2, 0.0, &e2), rim(circle, l3, 0.0, &e3), index, k),
                      3)
                << i;
            const placed_circle c = after(circle, k);
            EXPECT_NEAR((c.centre - p1.point).length(), c.radius, 1e-7);
            EXPECT_NEAR((c.centre - l2.point).cross(l2.dir), c.radius, 1e-7);
            EXPECT_NEAR((c.centre - l3.point).cross(l3.dir), c.radius, 1e-7);
            EXPECT_LT((c.centre - c0).length(), 0.5) << i;
        }
    }
    // More than 30 of the 40 sketches must have been solved after the move. A solver that gave up
    // on most of them would pass the conditional checks above but fail here.
    EXPECT_GT(moved_pl, 30);
    EXPECT_GT(moved_pp, 30);
    EXPECT_GT(moved_ll, 30);
}

// Record on the drawn sketch, solve unchanged (translation 0, scale 1), move
// the partners slightly and solve again: the equations hold and the branch
// the sketch showed is kept.
TEST(ConstructiveThreeCircles, RecordThenSolveRoundTrips)
{
    std::mt19937 gen(1221);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    std::uniform_real_distribution<double> coordinate(-20.0, 20.0);
    std::uniform_real_distribution<double> size(1.0, 10.0);
    std::uniform_real_distribution<double> nudge(-0.01, 0.01);
    for (int i = 0; i < 40; ++i) {
        const vector2 c0(coordinate(gen), coordinate(gen));
        const double r0 = size(gen);
        auto on_rim = [&](double a) { return c0 + vector2(std::cos(a), std::sin(a)) * r0; };
        // Three points on the rim.
        {
            // Gaps of 1 to about 2.57 leave at least 1.14 between a3 and a1 the other way round,
            // so the points are well apart and far from collinear, which permits the tight bound
            // of 1e-9 on the scale.
            const double a1 = angle(gen), a2 = a1 + 1.0 + angle(gen) / 4.0, a3 = a2 + 1.0 + angle(gen) / 4.0;
            circle_geometry circle(c0, r0);
            point_geometry p1(on_rim(a1)), p2(on_rim(a2)), p3(on_rim(a3));
            const int index = record_circle_ppp(rim(circle, p1), rim(circle, p2), rim(circle, p3));
            transform2 t;
            ASSERT_EQ(solve_circle_ppp(rim(circle, p1), rim(circle, p2), rim(circle, p3), index, t), 3) << index;
            EXPECT_NEAR(t.translation().length(), 0.0, 1e-7);
            EXPECT_NEAR(t.scale1, 1.0, 1e-9);
            // All three points move independently, so the new circle has a slightly different
            // radius as well as a different centre.
            for (point_geometry* p : {&p1, &p2, &p3})
                p->point = p->point + vector2(nudge(gen), nudge(gen));
            transform2 k;
            ASSERT_EQ(solve_circle_ppp(rim(circle, p1), rim(circle, p2), rim(circle, p3), index, k), 3);
            const placed_circle c = after(circle, k);
            for (point_geometry* p : {&p1, &p2, &p3})
                EXPECT_NEAR((c.centre - p->point).length(), c.radius, 1e-7);
            EXPECT_LT((c.centre - c0).length(), 0.5);
        }
        // Two rim points and a centre point.
        {
            const double a1 = angle(gen), a2 = a1 + 0.5 + angle(gen) / 2.0;
            circle_geometry circle(c0, r0);
            point_geometry pa(on_rim(a1)), pb(on_rim(a2));
            point_geometry f(c0 + vector2(coordinate(gen), coordinate(gen)) * 0.2);
            // The distance is taken from the drawn sketch and kept when f moves, as the record
            // refers to f by address.
            placement_constraint centre = rim(circle, f, (c0 - f.point).length());
            const int index = record_circle_pp_centre_p(rim(circle, pa), rim(circle, pb), centre);
            transform2 t;
            ASSERT_EQ(solve_circle_pp_centre_p(rim(circle, pa), rim(circle, pb), centre, index, t), 3);
            EXPECT_NEAR(t.translation().length(), 0.0, 1e-7);
            EXPECT_NEAR(t.scale1, 1.0, 1e-7);
            pa.point = pa.point + vector2(nudge(gen), nudge(gen));
            f.point = f.point + vector2(nudge(gen), nudge(gen));
            transform2 k;
            // The centre lies on the bisector of pa and pb at the given distance from f. If the
            // bisector only just reaches that circle round f, the move can separate them and no
            // solution is left, so a failure is allowed.
            if (solve_circle_pp_centre_p(rim(circle, pa), rim(circle, pb), centre, index, k) == 3) {
                const placed_circle c = after(circle, k);
                EXPECT_NEAR((c.centre - pa.point).length(), c.radius, 1e-7);
                EXPECT_NEAR((c.centre - pb.point).length(), c.radius, 1e-7);
                EXPECT_NEAR((c.centre - f.point).length(), centre.value, 1e-7);
                EXPECT_LT((c.centre - c0).length(), 0.5);
            }
        }
        // Two tangent lines (the centre on their positive sides) and a centre point.
        {
            // The gap runs from 0.6 to about 3.74 and so passes through pi: nearly parallel
            // tangents on opposite sides of the circle are among the cases drawn.
            const double a1 = angle(gen), a2 = a1 + 0.6 + angle(gen) / 2.0;
            circle_geometry circle(c0, r0);
            // The tangent at angle a, directed so that the centre lies on its positive side.
            auto tangent = [&](double a) {
                const vector2 n(std::cos(a), std::sin(a));
                vector2 u(-n.y, n.x);
                if ((c0 - on_rim(a)).cross(u) < 0.0)
                    u = -u;
                return line_geometry(on_rim(a), u);
            };
            line_geometry l1 = tangent(a1), l2 = tangent(a2);
            dimension_end e1(nullptr, nullptr, 0), e2(nullptr, nullptr, 0);
            e1.sense = 1;
            e2.sense = 1;
            point_geometry f(c0 + vector2(coordinate(gen), coordinate(gen)) * 0.2);
            placement_constraint centre = rim(circle, f, (c0 - f.point).length());
            // Both sides are fixed by the senses, which confines the centre to a line of equal
            // signed distances. That line can meet the circle round f twice, and the index, 1 or
            // 2, says which meeting point was drawn.
            const int index = record_circle_ll_centre_p(rim(circle, l1, 0.0, &e1), rim(circle, l2, 0.0, &e2), centre);
            transform2 t;
            ASSERT_EQ(solve_circle_ll_centre_p(rim(circle, l1, 0.0, &e1), rim(circle, l2, 0.0, &e2), centre, index, t),
                      3);
            EXPECT_NEAR(t.translation().length(), 0.0, 1e-6);
            EXPECT_NEAR(t.scale1, 1.0, 1e-7);
            // Near a double root the two branches meet: not a sketch to move.
            transform2 other;
            // 3 - index turns 1 into 2 and 2 into 1. If the other centre lies within 1 of c0, the
            // sketch is left out, since a small move could merge or remove the roots. The continue
            // ends the whole pass of the loop, so a block added after this one would be skipped
            // too, and the nudges not drawn shift the random numbers of later passes.
            if (solve_circle_ll_centre_p(rim(circle, l1, 0.0, &e1), rim(circle, l2, 0.0, &e2), centre, 3 - index,
                                         other) == 3 &&
                (after(circle, other).centre - c0).length() < 1.0)
                continue;
            l1.point = l1.point + vector2(nudge(gen), nudge(gen));
            f.point = f.point + vector2(nudge(gen), nudge(gen));
            transform2 k;
            // Success is required here, as sketches with close roots have been left out. The
            // message prints the angles, the offset of f and the radius so that a failing sketch
            // can be rebuilt.
            ASSERT_EQ(solve_circle_ll_centre_p(rim(circle, l1, 0.0, &e1), rim(circle, l2, 0.0, &e2), centre, index, k),
                      3)
                << i << " index " << index << " a " << a1 << " " << a2 << " f " << f.point.x - c0.x << " "
                << f.point.y - c0.y << " r0 " << r0;
            const placed_circle c = after(circle, k);
            EXPECT_NEAR((c.centre - l1.point).cross(l1.dir), c.radius, 1e-7);
            EXPECT_NEAR((c.centre - l2.point).cross(l2.dir), c.radius, 1e-7);
            EXPECT_NEAR((c.centre - f.point).length(), centre.value, 1e-7);
            EXPECT_LT((c.centre - c0).length(), 0.5);
        }
    }
}

// Three lines: nothing to record beyond each line's side (the centre's side
// of the line as drawn); solved on the unchanged sketch the circle stays,
// and after the lines move slightly it is tangent to all three on the drawn
// sides, near where it was.
TEST(ConstructiveThreeCircles, ThreeLinesRoundTrips)
{
    std::mt19937 gen(3113);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    std::uniform_real_distribution<double> coordinate(-20.0, 20.0);
    std::uniform_real_distribution<double> size(1.0, 10.0);
    std::uniform_real_distribution<double> nudge(-0.01, 0.01);
    for (int i = 0; i < 40; ++i) {
        const vector2 c0(coordinate(gen), coordinate(gen));
        const double r0 = size(gen);
        // With the sides given, each tangency is linear in the centre and the radius. The system
        // is singular only when two of the normals coincide, and the angles stay at least 0.49
        // apart, so the solves can be required to succeed.
        const double a1 = angle(gen), a2 = a1 + 0.8 + angle(gen) / 3.0, a3 = a2 + 0.8 + angle(gen) / 3.0;
        circle_geometry circle(c0, r0);
        line_geometry l[3] = {tangent_line(c0, r0, a1), tangent_line(c0, r0, a2), tangent_line(c0, r0, a3)};
        // One end for each line, since the recorder stores the side there. The rim records are
        // temporaries rebuilt for each call; the sides last because the records point into this
        // array.
        dimension_end e[3] = {{nullptr, nullptr, 0}, {nullptr, nullptr, 0}, {nullptr, nullptr, 0}};
        for (int j = 0; j < 3; ++j)
            record_point_line_side(rim(circle, l[j], 0.0, &e[j]));
        transform2 t;
        ASSERT_EQ(solve_circle_lll(rim(circle, l[0], 0.0, &e[0]), rim(circle, l[1], 0.0, &e[1]),
                                   rim(circle, l[2], 0.0, &e[2]), 0, t),
                  3)
            << i;
        EXPECT_NEAR(t.translation().length(), 0.0, 1e-7) << i;
        EXPECT_NEAR(t.scale1, 1.0, 1e-9);
        for (line_geometry& k : l) {
            k.point = k.point + vector2(nudge(gen), nudge(gen));
            // A turn of at most 0.01 radian about the line's own point, in addition to the shift,
            // so that the directions are tested as well as the positions.
            const double turn = nudge(gen);
            // Both components are computed from the old direction before the assignment. Updating
            // x first would feed the new x into y and spoil the unit length that the distance
            // checks depend on.
            k.dir = vector2(k.dir.x * std::cos(turn) - k.dir.y * std::sin(turn),
                            k.dir.x * std::sin(turn) + k.dir.y * std::cos(turn));
        }
        transform2 k;
        ASSERT_EQ(solve_circle_lll(rim(circle, l[0], 0.0, &e[0]), rim(circle, l[1], 0.0, &e[1]),
                                   rim(circle, l[2], 0.0, &e[2]), 0, k),
                  3)
            << i;
        const placed_circle c = after(circle, k);
        // The signed comparison requires the circle to be on the recorded side of all three lines,
        // which excludes the other circles tangent to the same lines.
        for (const line_geometry& m : l)
            EXPECT_NEAR((c.centre - m.point).cross(m.dir), c.radius, 1e-7) << i;
        EXPECT_LT((c.centre - c0).length(), 0.5) << i;
    }
}
