// The closed-form placement of a plane: the trees' answers and freedoms,
// problems built from a known plane (signed distances and angles computed in
// the test), the tilt constructions and the motion of a reversing solve.

#include "placement_fixture.h"

#include "line_fixture.h"

#include "interface/zem3_codes.h"
#include "math/constants.h"
#include "placement/plane_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace line_reference;

// Tests the closed-form plane placement by working backwards: helpers draw points, lines and
// angles around a known plane, so a solution exists by construction. Each becomes an entry that
// fill pushes into a placement set; the set is measured, checked and solved, and expect_holds
// recomputes every distance and angle from the raw geometry. In the pattern test the check's code,
// taken at the known plane, is handed to the solve that starts a little off it. The other tests
// pin exact answers for kind combinations, limiting tilts and a reversed normal.
struct plane_entry_of {
    geometry_cache3* other;
    int kind;
    double value;
    int side;
};

class PlanePlacement3 : public line_placement_test {
public:
    geometry_cache3* plane(const vector3& p, const vector3& n, int class_number = 0)
    {
        return record(ZEM3_PLANE, p, n, 1.0, class_number);
    }
    // A point at its signed distance from the plane (s, n): the side says which.
    plane_entry_of point_at(const vector3& s, const unit_vector3& n)
    {
        const vector3 q = s + random_vector(3);
        const double d = dot(q - s, n);
        // The entry keeps the size and the sign apart: d = -1.5 is stored as value 1.5 with side
        // 2, and expect_holds turns side 2 back into a minus sign.
        return {point(q), ZEM3_DISTANCE, std::fabs(d), d < 0 ? 2 : 0};
    }
    // Only the direction of the line matters for an angle, so its position is random and unrelated
    // to the plane. The value is measured between n and the drawn direction, which makes n a
    // solution.
    plane_entry_of angle_at(const unit_vector3& n, int class_number = 0)
    {
        const unit_vector3 a = random_direction();
        return {line(random_vector(3), a, class_number), ZEM3_ANGLE, angle(n, a), 0};
    }
    // A line parallel to the plane at its signed distance.
    plane_entry_of line_at(const vector3& s, const unit_vector3& n, int kind = ZEM3_DISTANCE)
    {
        // A cross product with n is perpendicular to n, so the line runs parallel to the plane and
        // has one distance along its whole length.
        const vector3 e = unit(cross(n, random_direction()));
        // Kinds other than a distance put the line in the plane itself, with t = 0 and hence side
        // 0.
        const double t = kind == ZEM3_DISTANCE ? uniform(-3, 3) : 0.0;
        // The second cross product slides the line within its parallel plane. It adds nothing
        // along n, so dot(q - s, n) stays equal to t.
        const vector3 q = s + t * n + cross(n, random_vector(2));
        return {line(q, e), kind, std::fabs(t), t < 0 ? 2 : 0};
    }

    void fill(placement_set& set, geometry_cache3* placed, const std::vector<plane_entry_of>& entries, int code)
    {
        // The set holds four entries at the most, and the last argument is the branch code the
        // solve is to follow; 0 serves where only a measure or check comes next.
        set.init(placed, 4, 0, code);
        for (const plane_entry_of& e : entries)
            set.push(e.other, e.kind, e.value, e.side, nullptr, 0, vector3(), 0);
    }
    // Position and direction are read from the placed record after its solve, while the other side
    // of each constraint comes from its stored test geometry. The constraint kind is tested before
    // the geometry kind, because a line can stand in an angle entry as well as in a distance
    // entry.
    void expect_holds(const std::vector<plane_entry_of>& entries, geometry_cache3* placed, const std::string& name)
    {
        const vector3 p = placed->position();
        const vector3 n = placed->direction();
        for (const plane_entry_of& e : entries) {
            const test_geometry& g = geometry_of(e.other);
            const double sign = e.side >= 2 ? -1.0 : 1.0;
            if (e.kind == ZEM3_ANGLE) {
                EXPECT_NEAR(angle(n, g.direction), e.value, 1e-7) << name << " angle";
            } else if (g.kind == ZEM3_PLANE) {
                EXPECT_NEAR(length(cross(n, g.direction)), 0.0, 1e-9) << name << " parallel";
                // Against another plane the signed distance runs along that plane's normal, from
                // it to the placed one. For lines and points it runs along the placed normal, from
                // the placed plane outwards.
                EXPECT_NEAR(dot(p - g.point, g.direction), sign * e.value, 1e-7) << name << " plane";
            } else if (g.kind == ZEM3_LINE) {
                // The distance below is taken at one point of the line, so it says something about
                // the whole line only if the line is parallel to the plane.
                EXPECT_NEAR(dot(n, g.direction), 0.0, 1e-9) << name << " line parallel";
                EXPECT_NEAR(dot(g.point - p, n), sign * e.value, 1e-7) << name << " line";
            } else {
                EXPECT_NEAR(dot(g.point - p, n), sign * e.value, 1e-7) << name << " point";
            }
        }
    }
};

TEST_F(PlanePlacement3, TreeAnswersAndFreedoms)
{
    // One row gives the expected answers for a list of kinds; -9 marks an answer that is left
    // open, since none of the real codes here has that value.
    struct row {
        std::string name;
        std::vector<std::pair<int, int>> entries;  // (other kind, constraint kind)
        double measure;                             // -9: not compared
        int check;                                  // -9: any code >= 0
        int freedoms;
        int solve;  // -9: not compared
    };
    // An empty set leaves the plane three freedoms and a single point takes one, but the figure is
    // no plain count of entries: four points give -1, while two angles with two distance lines
    // give 0. In these rows a check of -2 goes with solve code 5, whereas -1 goes with 5 or 6, so
    // neither code can be worked out from the other.
    const row table[] = {
        {"empty", {}, 2.0, 0, 3, 0},
        {"one point", {{ZEM3_POINT, ZEM3_DISTANCE}}, 2.0, 0, 2, 0},
        {"three angles", {{ZEM3_LINE, ZEM3_ANGLE}, {ZEM3_LINE, ZEM3_ANGLE}, {ZEM3_PLANE, ZEM3_PARALLEL}}, -3.0, -2, 0, 5},
        {"two angles and a plane", {{ZEM3_LINE, ZEM3_ANGLE}, {ZEM3_LINE, ZEM3_ANGLE}, {ZEM3_PLANE, ZEM3_DISTANCE}},
         -3.0, -1, 0, 6},
        {"two angles, a point and more", {{ZEM3_LINE, ZEM3_ANGLE}, {ZEM3_LINE, ZEM3_ANGLE}, {ZEM3_POINT, ZEM3_DISTANCE},
                                          {ZEM3_POINT, ZEM3_DISTANCE}}, -3.0, -1, 0, 5},
        {"two angles and two distance lines", {{ZEM3_LINE, ZEM3_ANGLE}, {ZEM3_LINE, ZEM3_ANGLE},
                                               {ZEM3_LINE, ZEM3_DISTANCE}, {ZEM3_LINE, ZEM3_DISTANCE}}, -3.0, -2, 0, 5},
        {"an angle and a set", {{ZEM3_LINE, ZEM3_ANGLE}, {ZEM3_SET, ZEM3_DISTANCE}}, 0.0, -1, 1, 6},
        {"an angle, a point and a line", {{ZEM3_LINE, ZEM3_ANGLE}, {ZEM3_POINT, ZEM3_DISTANCE}, {ZEM3_LINE, ZEM3_DISTANCE}},
         -9.0, -9, 0, -9},
        {"four points", {{ZEM3_POINT, ZEM3_DISTANCE}, {ZEM3_POINT, ZEM3_DISTANCE}, {ZEM3_POINT, ZEM3_DISTANCE},
                         {ZEM3_POINT, ZEM3_DISTANCE}}, -3.0, -2, -1, 5},
        {"a line first", {{ZEM3_LINE, ZEM3_DISTANCE}}, -3.0, -2, 2, 5},
        {"a plane first", {{ZEM3_PLANE, ZEM3_DISTANCE}}, -3.0, -2, 2, 5},
        {"a set first", {{ZEM3_SET, ZEM3_DISTANCE}}, -2.0, -1, 2, 6},
    };
    for (const row& t : table) {
        geometry_cache3* placed = plane({1, 2, 3}, {0, 0, 1});
        placement_set set;
        set.init(placed, 4, 0, 0);
        // Entries are added by kind alone over random geometry, so the exact answers in a row must
        // hold for whatever positions and directions are drawn.
        for (const auto& e : t.entries)
            set.add_entry(record(e.first, random_vector(), random_direction()), e.second);
        if (t.measure != -9.0) {
            EXPECT_EQ(plane_placement_measure(set), t.measure) << t.name;
        }
        const int code = plane_placement_check(set);
        if (t.check == -9) {
            EXPECT_GE(code, 0) << t.name;
        } else {
            EXPECT_EQ(code, t.check) << t.name;
        }
        // The freedoms are read before the solve is called, so it has no hand in the figure
        // compared here.
        EXPECT_EQ(set.freedoms, t.freedoms) << t.name;
        if (t.solve != -9) {
            EXPECT_EQ(plane_placement_solve(set), t.solve) << t.name;
        }
    }
}

TEST_F(PlanePlacement3, TwoPointsTiltTheNormal)
{
    {  // distances 1 and 3 with the join 2 long: the normal turns onto the join
        geometry_cache3* placed = plane({5, 5, 5}, unit_vector3(0.6, 0.0, 0.8));
        placement_set set;
        set.init(placed, 4, 0, 0);
        set.push(point({0, 0, 0}), ZEM3_DISTANCE, 1.0, 0, nullptr, 0, vector3(), 0);
        set.push(point({2, 0, 0}), ZEM3_DISTANCE, 3.0, 0, nullptr, 0, vector3(), 0);
        ASSERT_EQ(plane_placement_solve(set), 0);
        EXPECT_NEAR(placed->direction().x, 1.0, 1e-12);
        // With the normal on +x the plane lies at x = -1: the origin is then 1 ahead of it and (2,
        // 0, 0) is 3 ahead. The cosine between normal and join is (3 - 1) / 2 = 1, the last value
        // that still has a solution.
        EXPECT_NEAR(dot(vector3(0, 0, 0) - placed->position(), placed->direction()), 1.0, 1e-12);
    }
    {  // one apart with distances differing by 2: 3, nothing moves
        geometry_cache3* placed = plane({5, 5, 5}, {0, 0, 1});
        placement_set set;
        set.init(placed, 4, 0, 0);
        set.push(point({0, 0, 0}), ZEM3_DISTANCE, 1.0, 0, nullptr, 0, vector3(), 0);
        set.push(point({1, 0, 0}), ZEM3_DISTANCE, 3.0, 0, nullptr, 0, vector3(), 0);
        // Here the cosine would have to be (3 - 1) / 1 = 2, which no normal can give.
        EXPECT_EQ(plane_placement_solve(set), 3);
        EXPECT_EQ(placed->set_transforms[0].is_identity(), 1);
    }
    {  // a plane of its own normal's class at a distance from a parallel one: 2.0
        geometry_cache3* x = plane({0, 0, 0}, {0, 0, 1}, 4);
        geometry_cache3* placed = plane({1, 1, 1}, {0, 0, 1}, 4);
        placement_set set;
        set.init(placed, 4, 0, 0);
        // The same plane is entered twice, as parallel and then at a distance. A distance to a
        // plane as the only entry is refused in the table above.
        set.push(x, ZEM3_PARALLEL, 0.0, 0, nullptr, 0, vector3(), 0);
        set.push(x, ZEM3_DISTANCE, 2.0, 0, nullptr, 0, vector3(), 0);
        EXPECT_EQ(plane_placement_measure(set), 2.0);
        EXPECT_EQ(plane_placement_check(set), 0);
        EXPECT_EQ(set.freedoms, 0);
        ASSERT_EQ(plane_placement_solve(set), 0);
        // The plane moves from z = 1 to z = 2 and not to -2, since side 0 measures along the
        // normal of x.
        EXPECT_NEAR(placed->position().z, 2.0, 1e-12);
    }
}

TEST_F(PlanePlacement3, AReversedNormalTurnsAboutAnAxisAcrossIt)
{
    // Angle pi to z and a right angle to x reverse the normal; the x line offers
    // the axis of the half turn.
    geometry_cache3* placed = plane({0, 0, 0}, {0, 0, 1});
    placement_set set;
    set.init(placed, 4, 0, 0);
    // Only -z makes an angle of pi with z, and it is square to x as well. Old and new normal are
    // then opposite, so their cross product is zero and names no axis to turn about.
    set.push(line({0, 0, 0}, {0, 0, 1}), ZEM3_ANGLE, kvo_pi, 0, nullptr, 0, vector3(), 0);
    set.push(line({0, 3, 0}, {1, 0, 0}), ZEM3_ANGLE, kvo_half_pi, 0, nullptr, 0, vector3(), 0);
    ASSERT_EQ(plane_placement_solve(set), 0);
    EXPECT_NEAR(placed->direction().z, -1.0, 1e-12);
    unit_vector3 axis;
    // The axis is looked at only once the motion is known to be a half turn. A half turn about x
    // equals one about -x, hence the absolute value below.
    ASSERT_TRUE(placed->current_transform()->is_half_turn(&axis));
    EXPECT_NEAR(std::fabs(axis.x), 1.0, 1e-9);
}

// make receives the fixture, whose helpers draw the geometry, and a point and normal that the
// entries it returns must satisfy.
struct plane_pattern_case {
    std::string name;
    std::function<std::vector<plane_entry_of>(PlanePlacement3&, const vector3&, const unit_vector3&)> make;
};

TEST_F(PlanePlacement3, PatternsSolveOntoTheirDistancesAndAngles)
{
    using T = PlanePlacement3;
    // In the names P stands for point_at, A for angle_at and L for line_at, in the order in which
    // the entries are pushed.
    const plane_pattern_case cases[] = {
        {"P", [](T& t, const vector3& s, const unit_vector3& n) { return std::vector<plane_entry_of>{t.point_at(s, n)}; }},
        {"P P", [](T& t, const vector3& s, const unit_vector3& n) {
             return std::vector<plane_entry_of>{t.point_at(s, n), t.point_at(s, n)}; }},
        {"P P P", [](T& t, const vector3& s, const unit_vector3& n) {
             return std::vector<plane_entry_of>{t.point_at(s, n), t.point_at(s, n), t.point_at(s, n)}; }},
        {"A", [](T& t, const vector3&, const unit_vector3& n) { return std::vector<plane_entry_of>{t.angle_at(n)}; }},
        {"A P", [](T& t, const vector3& s, const unit_vector3& n) {
             return std::vector<plane_entry_of>{t.angle_at(n), t.point_at(s, n)}; }},
        {"A P P", [](T& t, const vector3& s, const unit_vector3& n) {
             return std::vector<plane_entry_of>{t.angle_at(n), t.point_at(s, n), t.point_at(s, n)}; }},
        // The angle that keeps the normal across the line: a right one to it.
        {"A L P", [](T& t, const vector3& s, const unit_vector3& n) {
             const plane_entry_of l = t.line_at(s, n);
             return std::vector<plane_entry_of>{{l.other, ZEM3_ANGLE, kvo_half_pi, 0}, l, t.point_at(s, n)}; }},
        {"A A", [](T& t, const vector3&, const unit_vector3& n) {
             return std::vector<plane_entry_of>{t.angle_at(n), t.angle_at(n)}; }},
        {"A A P", [](T& t, const vector3& s, const unit_vector3& n) {
             return std::vector<plane_entry_of>{t.angle_at(n), t.angle_at(n), t.point_at(s, n)}; }},
        {"A A L", [](T& t, const vector3& s, const unit_vector3& n) {
             return std::vector<plane_entry_of>{t.angle_at(n), t.angle_at(n), t.line_at(s, n)}; }},
    };
    for (const plane_pattern_case& c : cases) {
        for (int trial = 0; trial < 20; ++trial) {
            const vector3 s = random_vector(3);
            const unit_vector3 n = random_direction();
            const std::vector<plane_entry_of> entries = c.make(*this, s, n);
            geometry_cache3* placed = plane(s, n);
            placement_set at;
            fill(at, placed, entries, 0);
            const double m = plane_placement_measure(at);
            // The known plane satisfies every entry, so none of the negative measures from the
            // table may appear: the answer lies between 0 and 1 or is exactly 2.
            EXPECT_TRUE((m >= 0.0 && m <= 1.0) || m == 2.0) << c.name << " measure " << m;
            const int code = plane_placement_check(at);
            ASSERT_GE(code, 0) << c.name;
            // The start is shifted by about a thousandth and tilted by about a ten-thousandth:
            // enough to make the solve move the plane, and little enough to stay near the branch
            // whose code was just taken.
            geometry_of(placed).point = s + 1e-3 * random_vector(1);
            geometry_of(placed).direction = unit(n + 1e-4 * random_vector(1));
            // The geometry was rewritten underneath the record, so its motions are reset before
            // the solve starts from the new plane.
            placed->reset_all_transforms();
            placement_set set;
            fill(set, placed, entries, code);
            ASSERT_EQ(plane_placement_solve(set), 0) << c.name << " trial " << trial;
            // Only the constraints are compared, not s and n: with a single point the plane keeps
            // two freedoms and may settle elsewhere.
            expect_holds(entries, placed, c.name + " trial " + std::to_string(trial));
        }
    }
}

}  // namespace
