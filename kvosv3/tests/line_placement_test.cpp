// The closed-form placement of a line: the case tree's answers and freedom
// counts, the entry order, problems built from a known line for every pattern
// against points and lines (distances computed in the test), the branch a
// check records, the motion after a solve and the pair placements.

#include "line_fixture.h"

#include "math/constants.h"
#include "placement/plane_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace line_reference;

class LinePlacement3 : public line_placement_test {};

TEST_F(LinePlacement3, CaseTreeAnswersAndFreedoms)
{
    struct row {
        std::string name;
        std::vector<std::pair<int, int>> entries;  // (other kind, constraint kind)
        double measure;
        int check;  // -9: any code >= 0
        int freedoms;
        int solve;  // -9: not compared
    };
    const row table[] = {
        {"empty", {}, 2.0, 0, 4, 0},
        {"one distance to a point", {{ZEM3_POINT, ZEM3_DISTANCE}}, 2.0, 0, 3, -9},
        {"one coincident point", {{ZEM3_POINT, ZEM3_COINCIDENT}}, 2.0, 0, 2, -9},
        {"one parallel direction", {{ZEM3_LINE, ZEM3_PARALLEL}}, 2.0, 0, 2, -9},
        {"parallel and a coincident point", {{ZEM3_POINT, ZEM3_COINCIDENT}, {ZEM3_PLANE, ZEM3_PARALLEL}}, 2.0, 0, 0, -9},
        {"two distances to points", {{ZEM3_POINT, ZEM3_DISTANCE}, {ZEM3_POINT, ZEM3_DISTANCE}}, -9.0, -9, 2, -9},
        {"a plane at a distance alone", {{ZEM3_PLANE, ZEM3_DISTANCE}}, -3.0, -2, 3, 5},
        {"three points", {{ZEM3_POINT, ZEM3_DISTANCE}, {ZEM3_POINT, ZEM3_DISTANCE}, {ZEM3_POINT, ZEM3_DISTANCE}},
         -1.0, -3, 1, 1},
        {"four lines",
         {{ZEM3_LINE, ZEM3_DISTANCE}, {ZEM3_LINE, ZEM3_DISTANCE}, {ZEM3_LINE, ZEM3_DISTANCE}, {ZEM3_LINE, ZEM3_DISTANCE}},
         -2.0, -1, 0, 5},
        {"line and two points", {{ZEM3_LINE, ZEM3_DISTANCE}, {ZEM3_POINT, ZEM3_DISTANCE}, {ZEM3_POINT, ZEM3_DISTANCE}},
         -2.0, -1, 1, 5},
        {"three angles", {{ZEM3_LINE, ZEM3_ANGLE}, {ZEM3_PLANE, ZEM3_ANGLE}, {ZEM3_LINE, ZEM3_PARALLEL}}, -3.0, -2, 1, 5},
        {"angle, plane and two more planes",
         {{ZEM3_LINE, ZEM3_ANGLE}, {ZEM3_PLANE, ZEM3_DISTANCE}, {ZEM3_PLANE, ZEM3_DISTANCE}, {ZEM3_PLANE, ZEM3_DISTANCE}},
         -2.0, -2, 0, 5},
        {"a set among the entries", {{ZEM3_SET, ZEM3_DISTANCE}}, -2.0, -1, 3, 5},
    };
    for (const row& t : table) {
        geometry_cache3* placed = line({1, 2, 3}, {0, 0, 1});
        placement_set set;
        set.init(placed, 4, 0, 0);
        for (const auto& e : t.entries)
            set.add_entry(record(e.first, random_vector(), random_direction()), e.second);
        set.set_value(0, 0.5);
        if (t.measure != -9.0) {
            EXPECT_EQ(line_placement_measure(set), t.measure) << t.name;
        }
        const int code = line_placement_check(set);
        if (t.check == -9)
            EXPECT_GE(code, 0) << t.name;
        else
            EXPECT_EQ(code, t.check) << t.name;
        EXPECT_EQ(set.freedoms, t.freedoms) << t.name;
        if (t.solve != -9) {
            EXPECT_EQ(line_placement_solve(set), t.solve) << t.name;
            if (t.solve != 0) {
                EXPECT_EQ(placed->set_transforms[0].is_identity(), 1) << t.name << " does not move";
            }
        }
    }
    // An empty set solves without moving (the dispatcher does not even ask).
    geometry_cache3* placed = line({1, 2, 3}, {0, 0, 1});
    placement_set set;
    set.init(placed, 4, 0, 0);
    EXPECT_EQ(line_placement_solve(set), 0);
    EXPECT_EQ(placed->set_transforms[0].is_identity(), 1);
}

TEST_F(LinePlacement3, EntryOrderIsStableByClassDragAndAngle)
{
    geometry_cache3* placed = line({0, 0, 0}, {0, 0, 1});
    geometry_cache3* p1 = point({1, 0, 0});
    geometry_cache3* p2 = point({2, 0, 0});
    geometry_cache3* l1 = line({0, 1, 0}, {1, 0, 0});
    geometry_cache3* l2 = line({0, 2, 0}, {1, 0, 0});
    geometry_cache3* x = record(ZEM3_PLANE, {0, 0, 5}, {0, 0, 1});
    struct pushed {
        geometry_cache3* other;
        int kind;
        int drag;
    };
    struct row {
        std::vector<pushed> in;
        std::vector<geometry_cache3*> out;
    };
    const row table[] = {
        {{{p1, ZEM3_DISTANCE, 0}, {l1, ZEM3_DISTANCE, 0}, {x, ZEM3_ANGLE, 0}}, {x, l1, p1}},
        {{{p1, ZEM3_DISTANCE, 0}, {p2, ZEM3_DISTANCE, 0}}, {p1, p2}},
        {{{p1, ZEM3_DISTANCE, 0}, {p2, ZEM3_DISTANCE, 1}}, {p2, p1}},
        {{{l1, ZEM3_DISTANCE, 0}, {l2, ZEM3_DISTANCE, 0}, {p1, ZEM3_DISTANCE, 1}}, {l1, l2, p1}},
        // An angle to a line is of the direction class and goes first.
        {{{l1, ZEM3_DISTANCE, 0}, {l2, ZEM3_PARALLEL, 0}}, {l2, l1}},
        // Within the direction class: an angular entry before a plane at a distance.
        {{{x, ZEM3_DISTANCE, 0}, {l2, ZEM3_ANGLE, 0}}, {l2, x}},
        {{{l2, ZEM3_ANGLE, 0}, {x, ZEM3_PERPENDICULAR, 0}}, {l2, x}},
        {{{x, ZEM3_DISTANCE, 0}, {l1, ZEM3_DISTANCE, 1}, {l2, ZEM3_ANGLE, 1}}, {l2, x, l1}},
    };
    for (const row& t : table) {
        placement_set set;
        set.init(placed, 4, 0, 0);
        for (const pushed& e : t.in)
            set.push(e.other, e.kind, 0.0, 0, nullptr, 0, vector3(), e.drag);
        order_line_entries(set);
        for (size_t i = 0; i < t.out.size(); ++i)
            EXPECT_EQ(set.other(static_cast<int>(i)), t.out[i]) << "position " << i;
        // A second ordering changes nothing.
        order_line_entries(set);
        for (size_t i = 0; i < t.out.size(); ++i)
            EXPECT_EQ(set.other(static_cast<int>(i)), t.out[i]) << "again at " << i;
    }
}

struct line_pattern_case {
    std::string name;
    // Builds the problem around the solution line (s, u).
    std::function<line_problem(LinePlacement3&, const vector3&, const unit_vector3&)> make;
    // Bits of the code that name no choice for this pattern.
    int moot = 0;
};

TEST_F(LinePlacement3, PatternsSolveOntoTheirDistancesAndKeepTheirBranch)
{
    auto any = [](LinePlacement3& t) { return t.random_direction(); };
    const line_pattern_case cases[] = {
        {"P", [](LinePlacement3& t, const vector3& s, const unit_vector3& u) { return line_problem{{t.point_entry(s, u)}}; }},
        {"P coincident",
         [](LinePlacement3& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.point_entry(s, u, ZEM3_COINCIDENT)}};
         }},
        {"P P",
         [](LinePlacement3& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.point_entry(s, u), t.point_entry(s, u)}};
         }},
        {"P P through the first",
         [](LinePlacement3& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.point_entry(s, u, ZEM3_COINCIDENT), t.point_entry(s, u)}};
         }},
        {"P P through the second",
         [](LinePlacement3& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.point_entry(s, u), t.point_entry(s, u, ZEM3_COINCIDENT)}};
         }},
        {"L",
         [any](LinePlacement3& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.line_entry_for(s, u, any(t))}};
         }},
        {"L parallel",
         [](LinePlacement3& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.line_entry_for(s, u, u)}};
         }},
        {"L P",
         [any](LinePlacement3& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.line_entry_for(s, u, any(t)), t.point_entry(s, u)}};
         }},
        {"L L",
         [any](LinePlacement3& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.line_entry_for(s, u, any(t)), t.line_entry_for(s, u, any(t))}};
         }},
        {"L L of one class, across them",
         [any](LinePlacement3& t, const vector3& s, const unit_vector3& u) {
             const unit_vector3 e = any(t);
             return line_problem{{t.line_entry_for(s, u, e, 7), t.line_entry_for(s, u, e, 7)}};
         }},
        {"L L of one class, along them",
         [](LinePlacement3& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.line_entry_for(s, u, u, 7), t.line_entry_for(s, u, u, 7)}};
         }},
        // Two planes, each parallel to one line, meet in the line through the
        // point (a point at a distance is met only where the planes' normals
        // agree, which random problems miss).
        {"L L P through the point",
         [any](LinePlacement3& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.line_entry_for(s, u, any(t)), t.line_entry_for(s, u, any(t)),
                                  t.point_entry(s, u, ZEM3_COINCIDENT)}};
         }},
        // Parallel lines of one class in one sense: the construction takes
        // both on one side of the plane through the line.
        {"L L P of one class",
         [any](LinePlacement3& t, const vector3& s, const unit_vector3& u) {
             const unit_vector3 e = any(t);
             return line_problem{{t.line_entry_for(s, u, e, 4, ZEM3_DISTANCE, true),
                                  t.line_entry_for(s, u, e, 4, ZEM3_DISTANCE, true), t.point_entry(s, u)}};
         }},
        {"L L L meeting two",
         [any](LinePlacement3& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.meeting_line(s, u, any(t)), t.meeting_line(s, u, any(t)),
                                  t.line_entry_for(s, u, any(t))}};
         }},
        // The third met line is kept at distance 0: its side (bit 0) is no choice.
        {"L L L meeting three",
         [any](LinePlacement3& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.meeting_line(s, u, any(t)), t.meeting_line(s, u, any(t)),
                                  t.meeting_line(s, u, any(t))}};
         },
         1},
        {"L L L meeting the first and the last",
         [any](LinePlacement3& t, const vector3& s, const unit_vector3& u) {
             return line_problem{{t.meeting_line(s, u, any(t)), t.line_entry_for(s, u, any(t)),
                                  t.meeting_line(s, u, any(t))}};
         }},
    };
    for (const line_pattern_case& c : cases) {
        for (int trial = 0; trial < 20; ++trial) {
            const vector3 s = random_vector(3);
            const unit_vector3 u = random_direction();
            const line_problem pr = c.make(*this, s, u);
            geometry_cache3* placed = line(s, u);
            const int code = check(placed, pr);
            ASSERT_GE(code, 0) << c.name << " trial " << trial;
            // Start a little off the solution.
            const vector3 tilt = 1e-4 * random_vector(1);
            put_line(placed, s + 1e-3 * random_vector(1), u + tilt);
            const int result = solve(placed, pr, code);
            ASSERT_EQ(result, 0) << c.name << " trial " << trial;
            expect_holds(pr, placed, c.name + " trial " + std::to_string(trial));
            EXPECT_EQ(check(placed, pr) & ~c.moot, code & ~c.moot) << c.name << " keeps its branch, trial " << trial;
        }
    }
}

TEST_F(LinePlacement3, OnePointAndTwoPointCases)
{
    {  // distance 2 asked for 5: 3 further on the same side, direction kept
        geometry_cache3* placed = line({2, 0, 0}, {0, 0, 1});
        const line_problem pr{{{point({0, 0, 7}), ZEM3_DISTANCE, 5.0}}};
        EXPECT_EQ(solve(placed, pr, 0), 0);
        EXPECT_NEAR(placed->position().x, 5.0, 1e-12);
        EXPECT_NEAR(placed->position().y, 0.0, 1e-12);
        EXPECT_NEAR(placed->direction().z, 1.0, 1e-15);
    }
    {  // through P0 and at distance b from P1 with |P0 P1| within res_l of b: perpendicular
        for (int flag = 0; flag < 2; ++flag) {
            geometry_cache3* placed = line({0, 0, 0}, unit_vector3(0.6, 0.0, 0.8));
            const line_problem pr{{{point({0, 0, 0}), ZEM3_COINCIDENT, 0.0},
                                   {point({4, 0, 0}), ZEM3_DISTANCE, 4.0 + 0.5e-8}}};
            EXPECT_EQ(solve(placed, pr, flag), 0);
            EXPECT_NEAR(dot(placed->direction(), vector3(1, 0, 0)), 0.0, 1e-12) << flag;
            EXPECT_NEAR(point_distance(placed->position(), placed->direction(), {0, 0, 0}), 0.0, 1e-12);
        }
    }
    {  // two distances the present direction can carry: only the point moves
        const unit_vector3 d(0, 0, 1);
        geometry_cache3* placed = line({0.5, 0.5, 0}, d);
        const line_problem pr{{{point({0, 0, 1}), ZEM3_DISTANCE, 1.0}, {point({3, 0, -2}), ZEM3_DISTANCE, 2.5}}};
        EXPECT_EQ(solve(placed, pr, 0), 0);
        EXPECT_NEAR(placed->direction().z, 1.0, 1e-15);
        expect_holds(pr, placed, "two distances");
    }
    {  // two distances the direction cannot carry: it turns
        geometry_cache3* placed = line({0, 5, 0}, {1, 0, 0});
        const line_problem pr{{{point({0, 0, 0}), ZEM3_DISTANCE, 1.0}, {point({0, 0, 4}), ZEM3_DISTANCE, 2.0}}};
        EXPECT_EQ(solve(placed, pr, 0), 0);
        expect_holds(pr, placed, "turned");
    }
    {  // a direction along the join, against it, turns without dividing by its zero sine
        geometry_cache3* placed = line({0, 1, 0}, {0, 0, -1});
        const line_problem pr{{{point({0, 0, 0}), ZEM3_DISTANCE, 1.0}, {point({0, 0, 4}), ZEM3_DISTANCE, 2.0}}};
        EXPECT_EQ(solve(placed, pr, 0), 0);
        const vector3 d = placed->direction();
        EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z));
        expect_holds(pr, placed, "against the join");
    }
    {  // two coincident kinds with distinct points measure 2.0; coinciding points 0.0
        geometry_cache3* placed = line({0, 0, 0}, {0, 0, 1});
        placement_set set;
        set.init(placed, 4, 0, 0);
        set.add_entry(point({0, 0, 1}), ZEM3_COINCIDENT);
        set.add_entry(point({0, 0, 3}), ZEM3_CONCENTRIC);
        EXPECT_EQ(line_placement_measure(set), 2.0);
        set.init(placed, 4, 0, 0);
        set.add_entry(point({1, 0, 0}), ZEM3_DISTANCE);
        set.add_entry(point({1, 0, 0}), ZEM3_DISTANCE);
        EXPECT_EQ(line_placement_measure(set), 0.0);
        // Two distances rate the larger of the join's cosine and the radial
        // spread: along the join 1.0, and across it with the points a quarter
        // turn apart about the line 1.0 as well.
        set.init(placed, 4, 0, 0);
        set.add_entry(point({1, 0, 0}), ZEM3_DISTANCE);
        set.add_entry(point({1, 0, 2}), ZEM3_DISTANCE);
        EXPECT_NEAR(line_placement_measure(set), 1.0, 1e-15);
        set.init(placed, 4, 0, 0);
        set.add_entry(point({1, 0, 0}), ZEM3_DISTANCE);
        set.add_entry(point({0, 1, 0}), ZEM3_DISTANCE);
        EXPECT_NEAR(line_placement_measure(set), 1.0, 1e-15);
        set.init(placed, 4, 0, 0);
        set.add_entry(point({1, 0, 0}), ZEM3_DISTANCE);
        set.add_entry(point({2, 0, 1}), ZEM3_DISTANCE);
        EXPECT_NEAR(line_placement_measure(set), std::sqrt(0.5), 1e-15);
    }
    {  // points too far apart for their distances: 3, nothing moves
        geometry_cache3* placed = line({0, 0, 0}, {0, 0, 1});
        const line_problem pr{{{point({0, 0, 0}), ZEM3_DISTANCE, 1.0}, {point({0, 0, 1}), ZEM3_DISTANCE, 4.0}}};
        EXPECT_EQ(solve(placed, pr, 0), 3);
        EXPECT_EQ(placed->set_transforms[0].is_identity(), 1);
    }
}

TEST_F(LinePlacement3, LineCases)
{
    {  // L with parallel lines at distance 0: onto the line
        geometry_cache3* placed = line({2, 3, 0}, {0, 0, 1});
        const line_problem pr{{{line({1, 1, 5}, {0, 0, -1}), ZEM3_DISTANCE, 0.0}}};
        EXPECT_EQ(solve(placed, pr, 0), 0);
        EXPECT_NEAR(placed->position().x, 1.0, 1e-12);
        EXPECT_NEAR(placed->position().y, 1.0, 1e-12);
    }
    {  // L P whose direction already admits both distances: only the point moves
        const unit_vector3 d(0, 0, 1);
        geometry_cache3* placed = line({1, 1, 0}, d);
        const line_problem pr{{{line({0, 0, 0}, {1, 0, 0}), ZEM3_DISTANCE, 2.0},
                               {point({0, 3, 1}), ZEM3_DISTANCE, 1.5}}};
        EXPECT_EQ(solve(placed, pr, 0), 0);
        EXPECT_NEAR(placed->direction().z, 1.0, 1e-15);
        expect_holds(pr, placed, "L P");
    }
    {  // L L L with no two entries meeting: -2.0, -3, 1
        geometry_cache3* placed = line({0, 0, 0}, {0, 0, 1});
        placement_set set;
        set.init(placed, 4, 0, 0);
        set.push(line({1, 0, 0}, {1, 1, 0}), ZEM3_DISTANCE, 1.0, 0, nullptr, 0, vector3(), 0);
        set.push(line({0, 2, 0}, {0, 1, 1}), ZEM3_INTERSECT, 0.0, 0, nullptr, 0, vector3(), 0);
        set.push(line({0, 0, 3}, {1, 0, 1}), ZEM3_DISTANCE, 1.0, 0, nullptr, 0, vector3(), 0);
        EXPECT_EQ(line_placement_measure(set), -2.0);
        EXPECT_EQ(line_placement_check(set), -3);
        EXPECT_EQ(line_placement_solve(set), 1);
    }
    {  // line_pair_measure with W's point on one of two lines of its class: 1.0
        const line3 w(vector3(0, 0, 0), unit_vector3(0, 0, 1, 3));
        const line3 a(vector3(0, 0, 5), unit_vector3(0, 0, 1, 3));
        const line3 b(vector3(2, 0, 0), unit_vector3(0, 0, 1, 3));
        EXPECT_EQ(line_pair_measure(w, a, b), 1.0);
    }
}

TEST_F(LinePlacement3, ThreeLinesMeetingTheFirstAndTheLastKeepTheMiddleValue)
{
    // Entries 0 and 2 must be met and entry 1 kept at its distance: the line
    // meets L0 and L2 and keeps 2.0 from L1 (not the other way round).
    const vector3 s(0.3, -0.2, 0.5);
    const unit_vector3 u(0.0, 0.6, 0.8);
    geometry_cache3* l0 = line(s + 2.0 * u - vector3(1, 0, 0), {1, 0, 0});
    geometry_cache3* l2 = line(s - 1.5 * u - 0.7 * unit({0.3, 0.1, 1}), {0.3, 0.1, 1});
    const vector3 c = cross(u, unit({1, 1, 0}));
    geometry_cache3* l1 = line(s + 2.0 * unit(c), {1, 1, 0});
    const line_problem pr{{{l0, ZEM3_INTERSECT, 0.0}, {l1, ZEM3_DISTANCE, 2.0}, {l2, ZEM3_INTERSECT, 0.0}}};
    geometry_cache3* placed = line(s, u);
    const int code = check(placed, pr);
    ASSERT_GE(code, 0);
    put_line(placed, s + vector3(1e-3, 0, 0), u);
    ASSERT_EQ(solve(placed, pr, code), 0);
    const vector3 p = placed->position();
    const vector3 d = placed->direction();
    EXPECT_NEAR(line_distance(p, d, of(pr.entries[0]).point, of(pr.entries[0]).direction), 0.0, 1e-9);
    EXPECT_NEAR(line_distance(p, d, of(pr.entries[2]).point, of(pr.entries[2]).direction), 0.0, 1e-9);
    EXPECT_NEAR(line_distance(p, d, of(pr.entries[1]).point, of(pr.entries[1]).direction), 2.0, 1e-9);
}

TEST_F(LinePlacement3, ParallelLinesOfOneClassInTheirOwnPlane)
{
    // The placed line lies in the plane of the two lines: seen along them its
    // foot and theirs are collinear, and the point step stays in that plane.
    const unit_vector3 e(0, 0, 1, 5);
    geometry_cache3* placed = line({0.2, 0, 0}, {0, 0, 1});
    const line_problem pr{{{line({0, 0, 0}, e, 5), ZEM3_DISTANCE, 1.0}, {line({3, 0, 0}, e, 5), ZEM3_DISTANCE, 2.5}}};
    const int code = check(placed, pr);
    ASSERT_GE(code, 0);
    ASSERT_EQ(solve(placed, pr, code), 0);
    expect_holds(pr, placed, "collinear feet");
    // Coinciding lines of one class with a point: the equal distances reach the
    // one-line construction.
    geometry_cache3* again = line({0.5, 0.5, 0}, {1, 0, 0.2});
    const line_problem same{{{line({0, 0, 0}, e, 5), ZEM3_DISTANCE, 1.0},
                             {line({0, 0, 2}, e, 5), ZEM3_DISTANCE, 1.0},
                             {point({0, 3, 0}), ZEM3_DISTANCE, 2.0}}};
    EXPECT_EQ(solve(again, same, 0), 0);
    expect_holds(same, again, "coinciding lines");
}

TEST_F(LinePlacement3, AReversingSolveTurnsAboutTheHalfTurnAxis)
{
    // Two parallel lines of one class along z, the placed line along them:
    // bit 1 of the code asks for the opposite sense, so the line turns end for
    // end. The entries' directions are along z and offer no axis.
    const unit_vector3 e(0, 0, 1, 5);
    geometry_cache3* l0 = line({0, 0, 0}, e, 5);
    geometry_cache3* l1 = line({3, 0, 0}, e, 5);
    geometry_cache3* placed = line({1, 1, 0}, {0, 0, 1});
    const line_problem pr{{{l0, ZEM3_DISTANCE, 1.0}, {l1, ZEM3_DISTANCE, 2.5}}};
    const int code = check(placed, pr);
    ASSERT_GE(code, 0);
    ASSERT_EQ(solve(placed, pr, code | 2), 0);
    EXPECT_NEAR(placed->direction().z, -1.0, 1e-12);
    expect_holds(pr, placed, "reversed");
    // No entry offers an axis off z: the motion chose one itself; it is a half
    // turn all the same.
    EXPECT_TRUE(placed->current_transform()->is_half_turn(nullptr));

    // half_turn_axis picks the direction most nearly perpendicular to the line.
    placement_set set;
    geometry_cache3* z_line = line({0, 0, 0}, {0, 0, 1});
    set.init(z_line, 4, 0, 0);
    set.add_entry(point({5, 5, 5}), ZEM3_DISTANCE);
    set.add_entry(line({0, 0, 0}, {0.1, 0, 1}), ZEM3_DISTANCE);
    set.add_entry(line({0, 0, 0}, {0, 1, 0.05}), ZEM3_DISTANCE);
    set.add_entry(line({0, 0, 0}, {0, 0, 1}), ZEM3_DISTANCE);
    unit_vector3 axis;
    ASSERT_EQ(half_turn_axis(set, axis), 1);
    EXPECT_NEAR(axis.y, 1.0, 1e-12);
    set.init(z_line, 4, 0, 0);
    set.add_entry(point({5, 5, 5}), ZEM3_DISTANCE);
    EXPECT_EQ(half_turn_axis(set, axis), 0);
}

TEST_F(LinePlacement3, ValuesThatAreNoNumbersPlaceNothing)
{
    // A value or a position that is not finite (an application's bad answer)
    // gives no motion: the placers answer as for an unreadable value.
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    for (double bad : {nan, inf, -inf}) {
        geometry_cache3* placed = line({1, 0, 0}, {0, 0, 1});
        placement_set set;
        set.init(placed, 4, 0, 0);
        set.push(point({0, 0, 0}), ZEM3_DISTANCE, bad, 0, nullptr, 0, vector3(), 0);
        EXPECT_EQ(line_placement_measure(set), -3.0);
        EXPECT_EQ(line_placement_check(set), -3);
        EXPECT_EQ(line_placement_solve(set), 5);
        EXPECT_EQ(placed->set_transforms[0].is_identity(), 1);
        geometry_cache3* x = record(ZEM3_PLANE, {0, 0, 0}, {0, 0, 1});
        set.init(x, 4, 0, 0);
        set.push(point({0, 0, 1}), ZEM3_DISTANCE, bad, 0, nullptr, 0, vector3(), 0);
        EXPECT_EQ(plane_placement_measure(set), -3.0);
        EXPECT_EQ(plane_placement_check(set), -3);
        EXPECT_EQ(plane_placement_solve(set), 5);
        EXPECT_EQ(x->set_transforms[0].is_identity(), 1);
        geometry_cache3* c = record(ZEM3_CIRCLE, {0, 0, 0}, {0, 0, 1});
        set.init(c, 4, 0, 0);
        set.push(point({0, 0, 1}), ZEM3_DISTANCE, bad, 0, nullptr, 0, vector3(), 0);
        EXPECT_EQ(circle_placement_solve(set), 5);
        EXPECT_EQ(c->set_transforms[0].is_identity(), 1);
    }
    // A partner whose position is no number: the solve answers without moving.
    geometry_cache3* placed = line({1, 0, 0}, {0, 0, 1});
    placement_set set;
    set.init(placed, 4, 0, 0);
    set.push(point({nan, 0, 0}), ZEM3_DISTANCE, 2.0, 0, nullptr, 0, vector3(), 0);
    EXPECT_NE(line_placement_solve(set), 0);
    EXPECT_EQ(placed->set_transforms[0].is_identity(), 1);
}

TEST_F(LinePlacement3, PairPlacementsOntoAPlane)
{
    geometry_cache3* x = record(ZEM3_PLANE, {0, 0, 2}, {0, 0, 1});
    geometry_cache3* p = point({1, 2, 7});
    EXPECT_EQ(point_pair_placement(p, x), 1);
    EXPECT_NEAR(p->position().z, 2.0, 1e-15);
    EXPECT_NEAR(p->position().x, 1.0, 1e-15);
    geometry_cache3* l = line({1, 2, 7}, unit_vector3(0.6, 0, 0.8));
    EXPECT_EQ(line_pair_placement(l, x), 1);
    EXPECT_NEAR(l->position().z, 2.0, 1e-12);
    EXPECT_NEAR(l->direction().x, 1.0, 1e-12);
    // A line along the normal turns to a perpendicular of it.
    geometry_cache3* n = line({0, 0, 9}, {0, 0, 1});
    EXPECT_EQ(line_pair_placement(n, x), 1);
    EXPECT_NEAR(n->direction().z, 0.0, 1e-12);
    EXPECT_NEAR(n->position().z, 2.0, 1e-12);
    // On the plane already: nothing composed.
    geometry_cache3* q = point({4, 4, 2});
    point_pair_placement(q, x);
    EXPECT_EQ(q->set_transforms[0].is_identity(), 1);
    EXPECT_EQ(pair_placement(l, x), 1);
}

}  // namespace
