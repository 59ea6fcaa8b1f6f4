// The closed-form placement of a line with angular constraints: the leaves of
// one angle, two angles and an angle with a plane, against problems built from
// a known line (angles and distances computed in the test), and their edge
// cases.

#include "line_fixture.h"

#include "math/constants.h"
#include "model/engine_context3.h"
#include "model/rigid_classes3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace line_reference;

// Builds line problems whose answer is known and checks that the placement finds a line that
// satisfies them. A random line is drawn, the entries are measured from it, the line is nudged
// away, and the solver has to bring it back onto every angle and distance. The helpers below pair
// a plane's distance with a right angle to its normal. A second test sets up special positions by
// hand and pins the exact measures, check codes and solve codes.
class LineAnglePlacement3 : public line_placement_test {
public:
    // A plane the line keeps parallel to at a distance: the angle to its normal
    // (a right angle) and the distance, as the analysis pairs them.
    std::vector<line_entry> parallel_plane(const vector3& s, const unit_vector3& u)
    {
        line_entry at = plane_entry(s, u);
        // Both entries refer to the same plane record, the angle first and the distance second.
        return {{at.other, ZEM3_ANGLE, kvo_half_pi}, at};
    }
    line_problem with_plane(const vector3& s, const unit_vector3& u, std::vector<line_entry> rest)
    {
        line_problem pr{parallel_plane(s, u)};
        // The plane's angle and distance stay in front and the other entries follow in the order
        // given, which is the order they are pushed into the placement set.
        pr.entries.insert(pr.entries.end(), rest.begin(), rest.end());
        return pr;
    }
};

// One family of problems: make builds a fresh random problem around the line through s along u. An
// empty also means that each trial has to be solved.
struct angle_pattern_case {
    std::string name;
    std::function<line_problem(LineAnglePlacement3&, const vector3&, const unit_vector3&)> make;
    // Codes a solve may answer besides 0 (the construction does not reach
    // every problem of the family).
    std::set<int> also;
};

// Accepts a fraction from 0 to 1 or exactly one of 2, -1, -2 and -3. The exact comparison suits
// whole values, which a double holds without rounding; 1.5 or -0.5 is refused.
bool measure_in_range(double m)
{
    return (m >= 0.0 && m <= 1.0) || m == 2.0 || m == -1.0 || m == -2.0 || m == -3.0;
}

TEST_F(LineAnglePlacement3, PatternsSolveOntoTheirAnglesAndDistances)
{
    using T = LineAnglePlacement3;
    // Draws a new direction at each call from the fixture's one seeded generator. Adding or
    // reordering cases therefore changes the random problems of the cases after it.
    auto dir = [](T& t) { return t.random_direction(); };
    // The case names list the entries in order: A an angle to a direction, P a point, L a line, Q
    // a plane. In the A Q cases the angle is the one to that plane's own normal.
    const angle_pattern_case cases[] = {
        {"A P P", [dir](T& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.angle_entry(u, dir(t)), t.point_entry(s, u), t.point_entry(s, u)}}; }, {}},
        {"A P P through the first", [dir](T& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.angle_entry(u, dir(t)), t.point_entry(s, u, ZEM3_COINCIDENT), t.point_entry(s, u)}}; }, {}},
        {"A L P", [dir](T& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.angle_entry(u, dir(t)), t.line_entry_for(s, u, dir(t)), t.point_entry(s, u)}}; }, {}},
        {"A L P through the point", [dir](T& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.angle_entry(u, dir(t)), t.line_entry_for(s, u, dir(t)),
                                  t.point_entry(s, u, ZEM3_COINCIDENT)}}; }, {}},
        {"A L L", [dir](T& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.angle_entry(u, dir(t)), t.line_entry_for(s, u, dir(t)), t.line_entry_for(s, u, dir(t))}}; }, {}},
        {"A L L of one class", [dir](T& t, const vector3& s, const unit_vector3& u) {
             // The direction is drawn once and used twice, so the two lines of class 7 are
             // parallel. The final true moves a line across the solution where its side is wrong
             // instead of reversing it, which keeps both pointing the same way.
             const unit_vector3 e = dir(t);
             return line_problem{{t.angle_entry(u, dir(t)), t.line_entry_for(s, u, e, 7, ZEM3_DISTANCE, true),
                                  t.line_entry_for(s, u, e, 7, ZEM3_DISTANCE, true)}}; }, {}},
        {"A L L P of one class", [dir](T& t, const vector3& s, const unit_vector3& u) {
             const unit_vector3 e = dir(t);
             return line_problem{{t.angle_entry(u, dir(t)), t.line_entry_for(s, u, e, 7, ZEM3_DISTANCE, true),
                                  t.line_entry_for(s, u, e, 7, ZEM3_DISTANCE, true), t.point_entry(s, u)}}; }, {}},
        {"A L L L", [dir](T& t, const vector3& s, const unit_vector3& u) {
             const unit_vector3 e = dir(t);
             return line_problem{{t.angle_entry(u, dir(t)), t.line_entry_for(s, u, e, 7, ZEM3_DISTANCE, true),
                                  t.line_entry_for(s, u, e, 7, ZEM3_DISTANCE, true), t.line_entry_for(s, u, dir(t))}}; }, {}},
        {"A A", [dir](T& t, const vector3&, const unit_vector3& u) {
             // Two angles fix only the direction, so s is not used and the position is not
             // checked.
             return line_problem{{t.angle_entry(u, dir(t)), t.angle_entry(u, dir(t))}}; }, {}},
        {"A A P", [dir](T& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.angle_entry(u, dir(t)), t.angle_entry(u, dir(t)), t.point_entry(s, u)}}; }, {}},
        {"A A P P", [dir](T& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.angle_entry(u, dir(t)), t.angle_entry(u, dir(t)), t.point_entry(s, u),
                                  t.point_entry(s, u)}}; }, {}},
        {"A A L", [dir](T& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.angle_entry(u, dir(t)), t.angle_entry(u, dir(t)), t.line_entry_for(s, u, dir(t))}}; }, {}},
        {"A A L P", [dir](T& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.angle_entry(u, dir(t)), t.angle_entry(u, dir(t)), t.line_entry_for(s, u, dir(t)),
                                  t.point_entry(s, u)}}; }, {}},
        {"A A L L", [dir](T& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.angle_entry(u, dir(t)), t.angle_entry(u, dir(t)), t.line_entry_for(s, u, dir(t)),
                                  t.line_entry_for(s, u, dir(t))}}; }, {}},
        {"A A Q", [dir](T& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.angle_entry(u, dir(t)), t.angle_entry(u, dir(t)), t.plane_entry(s, u)}}; }, {}},
        {"A A Q P", [dir](T& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.angle_entry(u, dir(t)), t.angle_entry(u, dir(t)), t.plane_entry(s, u),
                                  t.point_entry(s, u)}}; }, {}},
        {"A A Q L", [dir](T& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.angle_entry(u, dir(t)), t.angle_entry(u, dir(t)), t.plane_entry(s, u),
                                  t.line_entry_for(s, u, dir(t))}}; }, {}},
        {"A A Q Q", [dir](T& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.angle_entry(u, dir(t)), t.angle_entry(u, dir(t)), t.plane_entry(s, u),
                                  t.plane_entry(s, u)}}; }, {}},
        {"A Q", [](T& t, const vector3& s, const unit_vector3& u) {
             return t.with_plane(s, u, {}); }, {}},
        {"A Q P", [](T& t, const vector3& s, const unit_vector3& u) {
             return t.with_plane(s, u, {t.point_entry(s, u)}); }, {}},
        {"A Q P P", [](T& t, const vector3& s, const unit_vector3& u) {
             return t.with_plane(s, u, {t.point_entry(s, u), t.point_entry(s, u)}); }, {}},
        {"A Q L", [dir](T& t, const vector3& s, const unit_vector3& u) {
             return t.with_plane(s, u, {t.line_entry_for(s, u, dir(t))}); }, {}},
        // The line keeps x2 from the point where L2 crosses the plane: only a line
        // across the plane is then at x2 from L2 itself.
        {"A Q L P", [dir](T& t, const vector3& s, const unit_vector3& u) {
             return t.with_plane(s, u, {t.line_entry_for(s, u, dir(t)), t.point_entry(s, u)}); }, {1}},
        {"A Q L P across the plane", [](T& t, const vector3& s, const unit_vector3& u) {
             line_problem pr{t.parallel_plane(s, u)};
             // Entry 0 refers to the plane record, so its direction is the plane's normal. The
             // problem is built in steps because L2 needs this normal, which is random and known
             // only once the plane has been made.
             const vector3 n = t.of(pr.entries[0]).direction;
             pr.entries.push_back(t.line_entry_for(s, u, unit_vector3(n.x, n.y, n.z)));
             pr.entries.push_back(t.point_entry(s, u));
             return pr; }, {}},
        {"A Q L L meeting both", [dir](T& t, const vector3& s, const unit_vector3& u) {
             return t.with_plane(s, u, {t.meeting_line(s, u, dir(t)), t.meeting_line(s, u, dir(t))}); }, {}},
        {"A Q L L meeting one", [dir](T& t, const vector3& s, const unit_vector3& u) {
             return t.with_plane(s, u, {t.meeting_line(s, u, dir(t)), t.line_entry_for(s, u, dir(t))}); }, {}},
        // One angle turns the line parallel to the first plane only: off the
        // second plane's directions it is no closed form (4).
        {"A Q Q", [](T& t, const vector3& s, const unit_vector3& u) {
             return t.with_plane(s, u, {t.plane_entry(s, u)}); }, {4}},
    };
    for (const angle_pattern_case& c : cases) {
        int solved = 0;
        std::string results;  // the answers, for the message
        for (int trial = 0; trial < 20; ++trial) {
            const vector3 s = random_vector(3);
            const unit_vector3 u = random_direction();
            const line_problem pr = c.make(*this, s, u);
            geometry_cache3* placed = line(s, u);
            placement_set set;
            fill(set, placed, pr, 0);
            // Measured while the line still lies on the known solution, before it is nudged.
            EXPECT_TRUE(measure_in_range(line_placement_measure(set))) << c.name;
            const int code = check(placed, pr);
            // Moves the point by up to 1e-3 and the direction by up to 1e-4 in each coordinate, so
            // the solver has real work to do. put_line makes the direction a unit vector again and
            // resets the transforms.
            put_line(placed, s + 1e-3 * random_vector(1), u + 1e-4 * random_vector(1));
            // A negative answer of the check is not passed on as a code for the solver; 0 takes
            // its place.
            const int result = solve(placed, pr, code < 0 ? 0 : code);
            results += std::to_string(result);
            if (result == 0) {
                ++solved;
                expect_holds(pr, placed, c.name + " trial " + std::to_string(trial));
            } else {
                // A code other than 0 is accepted only if the case lists it, and then the line's
                // position is not examined.
                EXPECT_TRUE(c.also.count(result)) << c.name << " answers " << result << " in trial " << trial;
            }
        }
        if (c.also.empty()) {
            // On failure the message shows one code per trial in order: a string that starts 001
            // means the third trial answered 1.
            EXPECT_EQ(solved, 20) << c.name << ": " << results;
        }
    }
}

TEST_F(LineAnglePlacement3, AngularLeafEdgeCases)
{
    {  // A with the angle 0: the direction turns onto A0, the point stays
        geometry_cache3* placed = line({1, 2, 3}, unit_vector3(0.6, 0, 0.8));
        const line_problem pr{{{line({5, 5, 5}, {0, 0, 1}), ZEM3_ANGLE, 0.0}}};
        // A failed ASSERT leaves the whole test, so the blocks after it would not run either.
        ASSERT_EQ(solve(placed, pr, 0), 0);
        EXPECT_NEAR(placed->direction().z, 1.0, 1e-15);
        EXPECT_NEAR(distance(placed->position(), {1, 2, 3}), 0.0, 1e-15);
    }
    {  // A A with both references of one rigid class: -3.0 and -2
        geometry_cache3* placed = line({0, 0, 0}, {1, 0, 0});
        placement_set set;
        // The set is filled by hand so that the measure and the check see the same one. Both
        // references carry class 4, which makes their directions fixed relative to each other.
        set.init(placed, 4, 0, 0);
        set.push(line({0, 0, 0}, {0, 0, 1}, 4), ZEM3_ANGLE, 0.5, 0, nullptr, 0, vector3(), 0);
        set.push(line({1, 0, 0}, {0, 1, 0}, 4), ZEM3_ANGLE, 0.5, 0, nullptr, 0, vector3(), 0);
        EXPECT_EQ(line_placement_measure(set), -3.0);
        EXPECT_EQ(line_placement_check(set), -2);
    }
    {  // A A with parallel references: equal angles take the one angle; cosines
       // apart by res_a or more cannot be met (3, or 4 when the classes are paired)
        geometry_cache3* placed = line({0, 0, 0}, unit_vector3(0.6, 0, 0.8), 2);
        geometry_cache3* a0 = line({0, 0, 0}, {0, 0, 1}, 3);
        geometry_cache3* a1 = line({2, 0, 0}, {0, 0, 1}, 5);
        const line_problem equal{{{a0, ZEM3_ANGLE, 0.3}, {a1, ZEM3_ANGLE, 0.3}}};
        ASSERT_EQ(solve(placed, equal, 0), 0);
        EXPECT_NEAR(angle(placed->direction(), {0, 0, 1}), 0.3, 1e-12);
        // The cosines differ by 1e-11, the default angular resolution of resolution_scope. At 0.3
        // this is an angle of only about 3.4e-11, since the step is divided by sin 0.3 = 0.2955.
        const double apart = std::acos(std::cos(0.3) - 1e-11);
        const line_problem far{{{a0, ZEM3_ANGLE, 0.3}, {a1, ZEM3_ANGLE, apart}}};
        EXPECT_EQ(solve(placed, far, 0), 3);
        pair_table pairs(6);
        // The placed line is of class 2 and the references of classes 3 and 5. With both pairs
        // marked, the same unsolvable problem answers 4 instead of 3.
        pairs.mark_paired(2, 3);
        pairs.mark_paired(2, 5);
        current_context3().pairs = &pairs;
        EXPECT_EQ(solve(placed, far, 0), 4);
        // pairs is local to this block, so the context must let go of it before the block ends.
        // The check above is an EXPECT, which lets this line run even when it fails.
        current_context3().pairs = nullptr;
    }
    {  // A Q: a right angle to the plane's normal puts the line parallel to it at
       // its distance; the angle 0 turns it onto the normal (4)
        geometry_cache3* x = record(ZEM3_PLANE, {0, 0, 1}, {0, 0, 1});
        geometry_cache3* placed = line({3, 0, 7}, unit_vector3(0.6, 0, 0.8));
        // The plane lies at z = 1 with its normal along z, so the distance 2 puts the line at z =
        // 1 + 2 = 3, down from 7.
        const line_problem right{{{x, ZEM3_ANGLE, kvo_half_pi}, {x, ZEM3_DISTANCE, 2.0}}};
        ASSERT_EQ(solve(placed, right, 0), 0);
        EXPECT_NEAR(placed->direction().z, 0.0, 1e-15);
        EXPECT_NEAR(placed->position().z, 3.0, 1e-12);
        // A new line at the same start, because the solve above has already moved the first one.
        geometry_cache3* other = line({3, 0, 7}, unit_vector3(0.6, 0, 0.8));
        const line_problem zero{{{x, ZEM3_ANGLE, 0.0}, {x, ZEM3_DISTANCE, 2.0}}};
        EXPECT_EQ(solve(other, zero, 0), 4);
    }
    {  // A Q L L with neither line met and none of the plane's class: -1.0, -3, 1
        geometry_cache3* x = record(ZEM3_PLANE, {0, 0, 0}, {0, 0, 1}, 1.0, 6);
        geometry_cache3* placed = line({0, 0, 1}, {1, 0, 0});
        placement_set set;
        set.init(placed, 4, 0, 0);
        set.push(x, ZEM3_ANGLE, kvo_half_pi, 0, nullptr, 0, vector3(), 0);
        set.push(x, ZEM3_DISTANCE, 1.0, 0, nullptr, 0, vector3(), 0);
        // Both lines are given by distance and not as intersecting, and they keep class 0 while
        // the plane has class 6, so neither special case applies.
        set.push(line({0, 2, 0}, {0, 1, 1}), ZEM3_DISTANCE, 1.0, 0, nullptr, 0, vector3(), 0);
        set.push(line({0, -2, 0}, {1, 1, 1}), ZEM3_DISTANCE, 1.0, 0, nullptr, 0, vector3(), 0);
        EXPECT_EQ(line_placement_measure(set), -1.0);
        EXPECT_EQ(line_placement_check(set), -3);
        EXPECT_EQ(line_placement_solve(set), 1);
        // With the answer 1 the line is left where it was: its first set transform is still the
        // identity.
        EXPECT_EQ(placed->set_transforms[0].is_identity(), 1);
    }
    {  // A Q Q with the line already parallel to both planes: into both
        geometry_cache3* x = record(ZEM3_PLANE, {0, 0, 0}, {0, 0, 1});
        geometry_cache3* y = record(ZEM3_PLANE, {0, 0, 0}, {0, 1, 0});
        geometry_cache3* placed = line({0, 5, 5}, {1, 0, 0});
        // The line runs along x, at right angles to both normals, so no turn is needed and the
        // second plane can be met as well. The distances then give z = 1 and y = 2 directly, from
        // the start at 5 and 5.
        const line_problem pr{{{x, ZEM3_ANGLE, kvo_half_pi}, {x, ZEM3_DISTANCE, 1.0}, {y, ZEM3_DISTANCE, 2.0}}};
        ASSERT_EQ(solve(placed, pr, 0), 0);
        EXPECT_NEAR(placed->position().z, 1.0, 1e-12);
        EXPECT_NEAR(placed->position().y, 2.0, 1e-12);
    }
}

}  // namespace
