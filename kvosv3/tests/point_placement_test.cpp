// The placement set, and the closed-form placement of a point: for every
// pattern of entry kinds, problems built from a known solution are solved so
// that every constraint holds by distances computed in the test; the check's
// branch code brings a solve back to the same branch and its complement to
// the mirror one.

#include "placement_fixture.h"

#include "interface/zem3_codes.h"
#include "math/constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kit_reference;

// Exercises the placement set as a container, then the point placement that runs on it. Builders
// on a second fixture take a chosen solution, draw geometry around it and record the value each
// constraint has there, which gives a problem with a known answer. The check at the solution
// yields a branch code; run solves from a nearby start with that code and checks the result
// afresh, so codes can be compared before and after. Flipping single bits of the code asks for the
// mirror solutions. Separate tests fix the failure codes, measures and freedoms.
class PlacementSet3 : public placement_test {};

TEST_F(PlacementSet3, EntriesSlotsAndNeutralAnswers)
{
    geometry_cache3* placed = point({0, 0, 0});
    geometry_cache3* a = point({1, 0, 0});
    geometry_cache3* b = record(ZEM3_LINE, {0, 1, 0}, {1, 0, 0});
    placement_set set;
    // Room for two entries only, so that the third one below is turned away: it returns 0 and the
    // count stays at 2.
    set.init(placed, 2, 0, 0);
    EXPECT_EQ(set.push(a, ZEM3_DISTANCE, 1.5, 0, nullptr, 0, vector3(), 0), 1);
    const unit_vector3 dir(0, 0, 1, 4);
    EXPECT_EQ(set.push(b, ZEM3_COINCIDENT, 0.0, 2, &dir, 1, vector3(0, 0, 3), 1), 1);
    EXPECT_EQ(set.add_entry(a, ZEM3_DISTANCE), 0);
    EXPECT_EQ(set.count, 2);
    // The whole entry has to change places, not just the record: side, flags, direction and offset
    // of b are all read back from slot 0, and the 1.5 of a from slot 1.
    set.swap_entries(0, 1);
    EXPECT_EQ(set.other(0), b);
    EXPECT_EQ(set.other_kind(0), ZEM3_LINE);
    EXPECT_EQ(set.side(0), 2);
    EXPECT_EQ(set.end_flag(0), 1);
    EXPECT_EQ(set.is_drag(0), 1);
    EXPECT_EQ(set.direction(0)->class_word, 4);
    vector3 off;
    EXPECT_EQ(set.offset(off, 0).z, 3.0);
    // b itself stands at z = 0, so the 3 comes from the entry's offset.
    EXPECT_EQ(set.point_of(0).z, 3.0);
    EXPECT_EQ(set.value(1), 1.5);
    set.swap_entries(0, 2);  // out of range: nothing
    EXPECT_EQ(set.other(0), b);
    // Beyond the count: neutral answers.
    EXPECT_EQ(set.constraint_kind(2), ZEM3_COINCIDENT);
    // A slot beyond the count answers with 0 or a null pointer, but its constraint kind reads as
    // coincident. The kind alone therefore does not show that a slot is empty; compare the index
    // with the count.
    EXPECT_EQ(set.other_kind(2), 0);
    EXPECT_EQ(set.other(2), nullptr);
    EXPECT_EQ(set.value(-1), 0.0);
    EXPECT_EQ(set.direction(5), nullptr);
    // Writing to a slot out of range must be as harmless as reading one.
    set.set_value(7, 9.0);
    set.clear();
    EXPECT_EQ(set.count, 0);
    // A capacity above four is clamped.
    set.init(placed, 9, 0, 0);
    EXPECT_EQ(set.capacity, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(set.add_entry(a, ZEM3_DISTANCE), 1);
    EXPECT_EQ(set.add_entry(a, ZEM3_DISTANCE), 0);
    EXPECT_EQ(set.count, 4);
    placement_set copy;
    // The copy is given room for one entry, so the second copy_entry returns 0 although the source
    // holds four.
    copy.init_from(set, 1);
    EXPECT_EQ(copy.copy_entry(set, 0), 1);
    EXPECT_EQ(copy.copy_entry(set, 1), 0);
}

TEST_F(PlacementSet3, BranchCodesAndOrders)
{
    int a = 1, b = 0, c = -2, low = 7;
    // Packing shifts the first code up by the given number of bits and adds the second below it: 1
    // and 0 with one bit give 2. A negative code is a failure and comes through unshifted, as the
    // -2 on the next line.
    EXPECT_EQ(pack_branch_codes(&a, &b, 1), 2);
    EXPECT_EQ(pack_branch_codes(&a, &c, 1), -2);
    int three = 3, minus_three = -3;
    // Unpacking reverses this: 3 = 1 * 2 + 1 gives 1 as the result and 1 in low. A negative code
    // is passed to both outputs, so a caller sees the failure whichever one it looks at.
    EXPECT_EQ(unpack_branch_code(&three, &low, 1), 1);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(unpack_branch_code(&minus_three, &low, 1), -3);
    EXPECT_EQ(low, -3);
    // The first argument ranking higher gives 1, lower gives -1 and equal gives 0. Swapping the
    // arguments flips the sign, as a sort needs.
    EXPECT_EQ(kind_class_order(3, 1), 1);
    EXPECT_EQ(kind_class_order(1, 3), -1);
    EXPECT_EQ(kind_class_order(1, 0), 1);
    EXPECT_EQ(kind_class_order(0, 1), -1);
    EXPECT_EQ(kind_class_order(1, 1), 0);
    EXPECT_EQ(compare_d_type_rank(1, 0), 1);
    EXPECT_EQ(compare_d_type_rank(0, 1), -1);
    // The point sort: planes, then lines, then points.
    placement_set set;
    set.init(point({}), 3, 0, 0);
    // The entries go in as point, line, plane, the reverse of the sorted order, so each of the
    // outer two has to move. The check reorders the caller's set in place; slot numbers noted
    // before it no longer point to the same entries.
    set.add_entry(point({1, 0, 0}), ZEM3_DISTANCE);
    set.add_entry(record(ZEM3_LINE, {}, {1, 0, 0}), ZEM3_DISTANCE);
    set.add_entry(record(ZEM3_PLANE, {}, {0, 0, 1}), ZEM3_DISTANCE);
    // A value no check would give, so that the 0 expected below must have been written by the
    // check: three distances use up the three freedoms of a point.
    set.freedoms = 99;
    point_placement_check(set);
    EXPECT_EQ(set.other_kind(0), ZEM3_PLANE);
    EXPECT_EQ(set.other_kind(1), ZEM3_LINE);
    EXPECT_EQ(set.other_kind(2), ZEM3_POINT);
    EXPECT_EQ(set.freedoms, 0);
}

TEST_F(PlacementSet3, EmptySetsAndUnhandledKinds)
{
    geometry_cache3* p = point({1, 2, 3});
    placement_set set;
    set.init(p, 4, 0, 0);
    // With nothing to satisfy, the set measures 2.0, keeps all three freedoms of a point and
    // solves with 0 without moving it.
    EXPECT_EQ(placement_measure(set), 2.0);
    EXPECT_EQ(placement_check(set), 0);
    EXPECT_EQ(set.freedoms, 3);
    EXPECT_EQ(placement_solve(set), 0);
    EXPECT_EQ(p->set_transforms[0].is_identity(), 1);
    // The kind of the placed record chooses the method. A set as the placed record has none here,
    // and each of the three calls reports that with its own code.
    geometry_cache3* set_record = record(ZEM3_SET, {});
    set.init(set_record, 4, 0, 0);
    set.add_entry(point({}), ZEM3_DISTANCE);
    EXPECT_EQ(placement_measure(set), -3.0);
    EXPECT_EQ(placement_check(set), -1);
    EXPECT_EQ(placement_solve(set), 5);
}

// One entry of a generated problem.
struct entry {
    geometry_cache3* other;
    int kind;
    double value;
};

// A bit is listed only where flipping it picks another solution of the same constraints; an empty
// list means no mirror is tried.
struct problem {
    std::vector<entry> entries;
    std::vector<int> flippable;  // bits whose complement is the mirror branch
};

// Each builder returns an entry that the given solution satisfies exactly, because the value is
// measured from the solution and not chosen beforehand.
class PointPlacement3 : public placement_test {
public:
    vector3 on_line_near(const vector3& base, const unit_vector3& d, double t) { return base + t * d; }
    double line_distance(const geometry_cache3* g, const vector3& p)
    {
        const test_geometry& t = *static_cast<const test_geometry*>(g->geometry());
        // The length of the cross product is the distance from the line only while the direction
        // has length one.
        return length(cross3(p - t.point, t.direction));
    }
    entry to_point(const vector3& solution)
    {
        geometry_cache3* a = point(solution + random_vector(3));
        return {a, ZEM3_DISTANCE, distance(solution, a->position())};
    }
    // The value is the distance to the sphere's centre; its radius of 1 does not enter, and
    // expect_holds measures to the centre too.
    entry to_sphere(const vector3& solution)
    {
        geometry_cache3* s = record(ZEM3_SPHERE, solution + random_vector(3), {0, 0, 1}, 1.0);
        return {s, ZEM3_DISTANCE, distance(solution, s->position())};
    }
    // Lines given the same non-zero class number must also be given the same direction, since the
    // class is what tells the placement that they are parallel. A cylinder is built the same way,
    // and its distance is taken from its axis.
    entry to_line(const vector3& solution, const unit_vector3& d, int class_number = 0, int kind = ZEM3_LINE)
    {
        geometry_cache3* l = record(kind, solution + random_vector(3), d, 1.5, class_number);
        return {l, ZEM3_DISTANCE, line_distance(l, solution)};
    }
    // Unlike to_line, the line passes through a point of the caller's choice, for patterns in
    // which lines and points have to meet.
    entry through(const vector3& on, const unit_vector3& d, int class_number, const vector3& solution)
    {
        geometry_cache3* l = record(ZEM3_LINE, on, d, 1.0, class_number);
        return {l, ZEM3_DISTANCE, line_distance(l, solution)};
    }
    entry to_plane(const vector3& solution, const unit_vector3& n, int class_number = 0)
    {
        geometry_cache3* x = record(ZEM3_PLANE, solution + random_vector(3), n, 1.0, class_number);
        // The sign is kept in the value: a solution 2 behind the plane gives -2. These problems
        // are pushed with side 0, so nothing else carries the sign.
        return {x, ZEM3_DISTANCE, dot(n, solution - x->position())};
    }
    entry on_circle(const vector3& solution, int class_number)
    {
        const unit_vector3 axis = random_direction();
        unit_vector3 across;
        across.set_perpendicular(axis);
        const double r = uniform(1, 4);
        // The centre lies r away from the solution at right angles to the axis, which puts the
        // solution on the circle itself.
        geometry_cache3* c = record(ZEM3_CIRCLE, solution - r * across, axis, r, class_number);
        return {c, ZEM3_COINCIDENT, r};
    }

    // Every constraint holds at p: distances computed here.
    void expect_holds(const problem& pr, const vector3& p, const std::string& name)
    {
        for (const entry& e : pr.entries) {
            const test_geometry& g = *static_cast<const test_geometry*>(e.other->geometry());
            switch (g.kind) {
            case ZEM3_POINT:
            case ZEM3_SPHERE:
                EXPECT_NEAR(distance(p, g.point), e.value, 1e-7) << name;
                break;
            case ZEM3_PLANE:
                EXPECT_NEAR(dot(g.direction, p - g.point), e.value, 1e-7) << name;
                break;
            case ZEM3_CIRCLE:
                // A circle takes two conditions: the point lies in its plane, and at the radius
                // from its centre. Either one alone would accept points off the curve.
                EXPECT_NEAR(dot(g.direction, p - g.point), 0.0, 1e-7) << name;
                EXPECT_NEAR(distance(p, g.point), g.radius, 1e-7) << name;
                break;
            default:
                EXPECT_NEAR(line_distance(e.other, p), e.value, 1e-7) << name;
                break;
            }
        }
    }

    // Solves from wherever the placed point stands and leaves it moved. The solve's code goes out
    // through result, while the return value is the branch code of the place reached.
    int run(geometry_cache3* placed, const problem& pr, int code, int& result)
    {
        placement_set set;
        set.init(placed, 4, 0, code);
        for (const entry& e : pr.entries)
            set.push(e.other, e.kind, e.value, 0, nullptr, 0, vector3(), 0);
        result = point_placement_solve(set);
        // The second set starts with code 0 and takes the entries in their first order, so its
        // answer depends on the new position and not on the code requested or on any reordering in
        // the first set.
        placement_set again;
        again.init(placed, 4, 0, 0);
        for (const entry& e : pr.entries)
            again.push(e.other, e.kind, e.value, 0, nullptr, 0, vector3(), 0);
        return point_placement_check(again);
    }
};

// make receives the solution the problem must have; the fixture comes along because its helpers
// draw the random geometry.
struct pattern_case {
    std::string name;
    std::function<problem(PointPlacement3&, const vector3&)> make;
};

TEST_F(PointPlacement3, EveryPatternSolvesOntoItsConstraintsAndKeepsItsBranch)
{
    auto dir = [](PointPlacement3& t) { return t.random_direction(); };
    // In the names P is a point or sphere, L a line, cylinder or circle, and X a plane. The second
    // list of each problem holds bit numbers and not masks: {0, 2} tries the code with its 1
    // flipped, then with its 4 flipped.
    const pattern_case cases[] = {
        {"P", [](PointPlacement3& t, const vector3& s) { return problem{{t.to_point(s)}, {}}; }},
        {"P P", [](PointPlacement3& t, const vector3& s) { return problem{{t.to_point(s), t.to_sphere(s)}, {}}; }},
        {"P P P",
         [](PointPlacement3& t, const vector3& s) { return problem{{t.to_point(s), t.to_point(s), t.to_point(s)}, {1}}; }},
        {"L", [dir](PointPlacement3& t, const vector3& s) { return problem{{t.to_line(s, dir(t))}, {}}; }},
        {"L P", [dir](PointPlacement3& t, const vector3& s) { return problem{{t.to_line(s, dir(t)), t.to_point(s)}, {0}}; }},
        {"L P P",
         [dir](PointPlacement3& t, const vector3& s) {
             // The line crosses the axis through the two points.
             entry a = t.to_point(s), b = t.to_point(s);
             const vector3 pa = a.other->position(), pb = b.other->position();
             // The factor runs from -1 to 2, so the crossing may lie between the two points or
             // beyond either of them.
             const vector3 m = pa + t.uniform(-1, 2) * (pb - pa);
             return problem{{t.through(m, dir(t), 0, s), a, b}, {0, 1}};
         }},
        {"L L of one class",
         [dir](PointPlacement3& t, const vector3& s) {
             // One direction and one class number make the two axes parallel; the cylinder shows
             // that it may stand in for a line.
             const unit_vector3 d = dir(t);
             return problem{{t.to_line(s, d, 7), t.to_line(s, d, 7, ZEM3_CYLINDER)}, {0}};
         }},
        {"L L P through one point",
         [dir](PointPlacement3& t, const vector3& s) {
             entry a = t.to_point(s);
             // Both lines are drawn through the very point the solution keeps a distance from, so
             // all three constraints share that centre.
             const vector3 pa = a.other->position();
             return problem{{t.through(pa, dir(t), 0, s), t.through(pa, dir(t), 0, s), a}, {0, 1, 2}};
         }},
        {"L L P parallel",
         [dir](PointPlacement3& t, const vector3& s) {
             const unit_vector3 d = dir(t);
             return problem{{t.to_line(s, d, 5), t.to_line(s, d, 5), t.to_point(s)}, {0, 1}};
         }},
        {"L L L",
         [dir](PointPlacement3& t, const vector3& s) {
             // Only the last two lines are parallel, sharing class 6; the first has a direction of
             // its own and class 0.
             const unit_vector3 d = dir(t);
             return problem{{t.to_line(s, dir(t), 0), t.to_line(s, d, 6), t.to_line(s, d, 6)}, {0, 2}};
         }},
        {"X", [dir](PointPlacement3& t, const vector3& s) { return problem{{t.to_plane(s, dir(t))}, {}}; }},
        {"X P", [dir](PointPlacement3& t, const vector3& s) { return problem{{t.to_plane(s, dir(t)), t.to_point(s)}, {}}; }},
        {"X P P",
         [dir](PointPlacement3& t, const vector3& s) {
             return problem{{t.to_plane(s, dir(t)), t.to_point(s), t.to_point(s)}, {0}};
         }},
        {"X L", [dir](PointPlacement3& t, const vector3& s) { return problem{{t.to_plane(s, dir(t)), t.to_line(s, dir(t))}, {}}; }},
        {"X L P sharing a class",
         [dir](PointPlacement3& t, const vector3& s) {
             // The plane's normal is also the line's direction, with one class number for both, so
             // the line stands upright on the plane.
             const unit_vector3 n = dir(t);
             return problem{{t.to_plane(s, n, 4), t.to_line(s, n, 4), t.to_point(s)}, {0}};
         }},
        {"X L L of one class",
         [dir](PointPlacement3& t, const vector3& s) {
             const unit_vector3 d = dir(t);
             return problem{{t.to_plane(s, dir(t)), t.to_line(s, d, 9), t.to_line(s, d, 9)}, {0}};
         }},
        {"X X", [dir](PointPlacement3& t, const vector3& s) { return problem{{t.to_plane(s, dir(t)), t.to_plane(s, dir(t))}, {}}; }},
        {"X X P",
         [dir](PointPlacement3& t, const vector3& s) {
             return problem{{t.to_plane(s, dir(t)), t.to_plane(s, dir(t)), t.to_point(s)}, {0}};
         }},
        {"X X L",
         [dir](PointPlacement3& t, const vector3& s) {
             return problem{{t.to_plane(s, dir(t)), t.to_plane(s, dir(t)), t.to_line(s, dir(t))}, {0}};
         }},
        {"X X X",
         [dir](PointPlacement3& t, const vector3& s) {
             return problem{{t.to_plane(s, dir(t)), t.to_plane(s, dir(t)), t.to_plane(s, dir(t))}, {}};
         }},
        {"L on a circle", [](PointPlacement3& t, const vector3& s) { return problem{{t.on_circle(s, 3)}, {}}; }},
        {"L P on a circle", [](PointPlacement3& t, const vector3& s) { return problem{{t.on_circle(s, 3), t.to_point(s)}, {0}}; }},
        {"L L on a circle",
         [](PointPlacement3& t, const vector3& s) {
             entry c = t.on_circle(s, 3);
             // The circle's axis is read back so that the second line can run parallel to it, and
             // it gets the circle's class number 3 to say so.
             const vector3 a = t.geometry_of(c.other).direction;
             return problem{{c, t.to_line(s, unit_vector3(a.x, a.y, a.z), 3)}, {0}};
         }},
        {"X L on a circle",
         [dir](PointPlacement3& t, const vector3& s) { return problem{{t.to_plane(s, dir(t)), t.on_circle(s, 3)}, {0}}; }},
    };
    for (const pattern_case& c : cases) {
        int solved = 0;
        for (int trial = 0; trial < 25; ++trial) {
            const vector3 s = random_vector(3);
            const problem pr = c.make(*this, s);
            geometry_cache3* placed = point(s);
            // The check at the solution, then a start a little off it.
            placement_set at;
            at.init(placed, 4, 0, 0);
            for (const entry& e : pr.entries)
                at.push(e.other, e.kind, e.value, 0, nullptr, 0, vector3(), 0);
            // The code names the branch on which the known solution lies. A negative one would
            // mean that the pattern is not handled, and there would be nothing to solve.
            const int code = point_placement_check(at);
            ASSERT_GE(code, 0) << c.name;
            // The start is only about a thousandth off, so the solve has to move the point yet
            // begins near the branch the code was read from.
            const vector3 start = s + 1e-3 * random_vector(1);
            put(placed, start);
            int result = -9;
            const int after = run(placed, pr, code, result);
            ASSERT_EQ(result, 0) << c.name << " trial " << trial;
            // Kept as a copy, because the mirror runs below move the placed point again.
            const vector3 p = placed->position();
            expect_holds(pr, p, c.name);
            EXPECT_EQ(after, code) << c.name << " keeps its branch";
            for (int bit : pr.flippable) {
                // The last solve left the point on a solution; each mirror run has to begin from
                // the same start as the first one.
                put(placed, start);
                // One bit is flipped and the rest stay: code 1 with bit 1 flipped asks for 3.
                const int mirror = run(placed, pr, code ^ (1 << bit), result);
                if (result != 0)
                    continue;  // the mirror branch need not exist
                if (distance(placed->position(), p) < 1e-6)
                    continue;  // touching constructions: the two branches are one point
                expect_holds(pr, placed->position(), c.name + " mirror");
                // A mirror solution must also check as the branch that was asked for; meeting the
                // constraints alone would not tell the two apart.
                EXPECT_EQ(mirror, code ^ (1 << bit)) << c.name << " mirror of bit " << bit << " trial " << trial;
            }
            // The continue statements above leave out a single bit and not the trial, so a trial
            // without any mirror still counts.
            ++solved;
        }
        EXPECT_EQ(solved, 25) << c.name;
    }
}

TEST_F(PointPlacement3, FailureCodes)
{
    struct failure {
        std::string name;
        std::function<std::vector<entry>(PointPlacement3&)> make;
        int code;
    };
    const failure cases[] = {
        {"spheres 10 apart with radii 3 and 3",
         [](PointPlacement3& t) {
             // The two radii reach 3 + 3 = 6 across a gap of 10, so the spheres have no point in
             // common.
             return std::vector<entry>{{t.point({0, 0, 0}), ZEM3_DISTANCE, 3.0}, {t.point({10, 0, 0}), ZEM3_DISTANCE, 3.0}};
         },
         3},
        {"parallel planes 1 apart at distances 0 and 0",
         [](PointPlacement3& t) {
             // A point at distance 0 from both would need z = 0 and z = 1 at once.
             return std::vector<entry>{{t.record(ZEM3_PLANE, {0, 0, 0}, {0, 0, 1}), ZEM3_DISTANCE, 0.0},
                                       {t.record(ZEM3_PLANE, {0, 0, 1}, {0, 0, 1}), ZEM3_DISTANCE, 0.0}};
         },
         2},
        {"skew lines of two classes at non-zero distances",
         [](PointPlacement3& t) {
             // The directions x and y carry different class numbers and neither distance is zero;
             // this pair is answered with 1, apart from the 3 for spheres out of reach.
             return std::vector<entry>{{t.record(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}, 1, 1), ZEM3_DISTANCE, 1.0},
                                       {t.record(ZEM3_LINE, {0, 0, 5}, {0, 1, 0}, 1, 2), ZEM3_DISTANCE, 1.0}};
         },
         1},
        {"four entries",
         [](PointPlacement3& t) {
             // Four entries fit into the set, so each push succeeds and it is the solve that turns
             // them down.
             std::vector<entry> e;
             for (int i = 0; i < 4; ++i)
                 e.push_back({t.point({double(i), 0, 0}), ZEM3_DISTANCE, 1.0});
             return e;
         },
         5},
    };
    for (const failure& f : cases) {
        geometry_cache3* placed = point({3, 2, 1});
        placement_set set;
        set.init(placed, 4, 0, 0);
        for (const entry& e : f.make(*this))
            set.push(e.other, e.kind, e.value, 0, nullptr, 0, vector3(), 0);
        EXPECT_EQ(point_placement_solve(set), f.code) << f.name;
        // A failed solve must leave the placed point where it was, with its first motion still the
        // identity.
        EXPECT_EQ(placed->set_transforms[0].is_identity(), 1) << f.name << " moved";
    }
    // On top of the point it keeps a distance from: along x.
    geometry_cache3* placed = point({1, 1, 1});
    placement_set set;
    set.init(placed, 4, 0, 0);
    // The point sits on the centre, so there is no direction in which to push it out. The solve
    // takes x: from (1, 1, 1) by 2 to (3, 1, 1).
    set.push(point({1, 1, 1}), ZEM3_DISTANCE, 2.0, 0, nullptr, 0, vector3(), 0);
    EXPECT_EQ(point_placement_solve(set), 0);
    EXPECT_NEAR(distance(placed->position(), vector3(3, 1, 1)), 0.0, 1e-15);
}

// The placed point stays at the origin, so each measure follows from the entries alone. Class
// numbers count for more than directions: two planes both numbered 5 measure -3.0 although their
// normals are perpendicular. For two point distances the measure is the sine between the
// directions to the points, so points on x and y give 1.
TEST_F(PointPlacement3, MeasuresAndFreedoms)
{
    geometry_cache3* placed = point({0, 0, 0});
    // The set is measured before the check, because the check may reorder the entries and fills in
    // the freedoms handed back here.
    auto measure_of = [&](std::vector<entry> es, int* freedoms) {
        placement_set set;
        set.init(placed, 4, 0, 0);
        for (const entry& e : es)
            set.push(e.other, e.kind, e.value, 0, nullptr, 0, vector3(), 0);
        const double m = point_placement_measure(set);
        point_placement_check(set);
        *freedoms = set.freedoms;
        return m;
    };
    int f = 0;
    EXPECT_EQ(measure_of({{point({1, 0, 0}), ZEM3_DISTANCE, 1.0}}, &f), 2.0);
    EXPECT_EQ(f, 2);
    EXPECT_EQ(measure_of({{record(ZEM3_LINE, {0, 1, 0}, {1, 0, 0}), ZEM3_DISTANCE, 1.0}}, &f), 2.0);
    EXPECT_EQ(measure_of({{record(ZEM3_PLANE, {0, 0, 1}, {0, 0, 1}), ZEM3_DISTANCE, 1.0}}, &f), 2.0);
    // On the centre it keeps a distance from: a degenerate gradient.
    EXPECT_EQ(measure_of({{point({0, 0, 0}), ZEM3_DISTANCE, 1.0}, {point({1, 0, 0}), ZEM3_DISTANCE, 1.0}}, &f), 0.0);
    // Two planes of one class.
    EXPECT_EQ(measure_of({{record(ZEM3_PLANE, {0, 0, 1}, {0, 0, 1}, 1, 5), ZEM3_DISTANCE, 1.0},
                          {record(ZEM3_PLANE, {0, 1, 0}, {0, 1, 0}, 1, 5), ZEM3_DISTANCE, 1.0}},
                         &f),
              -3.0);
    // Coincident with a line and another line of its class.
    EXPECT_EQ(measure_of({{record(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}, 1, 2), ZEM3_COINCIDENT, 0.0},
                          {record(ZEM3_LINE, {0, 1, 0}, {1, 0, 0}, 1, 2), ZEM3_DISTANCE, 1.0}},
                         &f),
              -3.0);
    // Coincident with a sphere removes one freedom, with a point all three.
    measure_of({{record(ZEM3_SPHERE, {1, 0, 0}, {0, 0, 1}, 1.0), ZEM3_COINCIDENT, 1.0}}, &f);
    // One freedom of three is gone: the point can still slide over the sphere in two directions.
    EXPECT_EQ(f, 2);
    measure_of({{point({0, 0, 0}), ZEM3_COINCIDENT, 0.0}}, &f);
    EXPECT_EQ(f, 0);
    // Two perpendicular distances to points: the sine of their gradients.
    EXPECT_NEAR(measure_of({{point({1, 0, 0}), ZEM3_DISTANCE, 1.0}, {point({0, 1, 0}), ZEM3_DISTANCE, 1.0}}, &f), 1.0,
                1e-15);
}

}  // namespace
