// Placement moves, one-constraint placements, signed values and the motion
// records, on value-held geometry against analytic references.
#include "constructive/constructions/placement_constraint.h"
#include "constructive/placement/node_moves.h"
#include "constructive/placement/one_constraint.h"
#include "constructive/placement/pair_values.h"
#include "constructive/resolve/motion_reference.h"
#include "interface/zem_codes.h"
#include "model/dimension_end.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "model/pointer_stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// The tests here build points, lines, circles and ellipses on the stack or behind nodes, ask a
// move or placement function for a transform, and compare the moved geometry with positions worked
// out by hand. Most calls receive their input through record(), which joins a moving geometry, a
// solved one, a value and optionally a dimension end. The end carries the side word, sense,
// between calls: recorders write it and placements and value functions read it, so statements
// sharing one end depend on their order. In-place variants write the moving geometry's own
// transform instead of a separate one. The last two tests cover recorded motions, duplicate-free
// collections and drag counts.
constexpr double pi = 3.141592653589793;
constexpr double eps = 1e-12;

vector2 dir_deg(double deg)
{
    return {std::cos(deg * pi / 180.0), std::sin(deg * pi / 180.0)};
}

// The point is taken by value because apply_to_point also changes its argument in place; the copy
// keeps the caller's drawn geometry intact for later comparisons.
vector2 moved_point(const transform2& t, vector2 p)
{
    return t.apply_to_point(p);
}

vector2 moved_dir(const transform2& t, vector2 d)
{
    return t.apply_to_direction(d);
}

// The counter-clockwise angle from a to b in (-pi, pi].
double angle_from(const vector2& a, const vector2& b)
{
    // The cross product carries the sine and the dot product the cosine, so atan2 gives a signed
    // angle without normalising either vector. Comparing directions this way avoids a false 360
    // degree difference between, say, 180 and -180.
    return std::atan2(a.cross(b), a.dot(b));
}

// A dimension end whose help points are given per geometry.
class scripted_end : public dimension_end {
public:
    explicit scripted_end(int d_type = ZEM_DISTANCE, int side = 0) : dimension_end(nullptr, nullptr, d_type)
    {
        sense = side;
    }
    // A geometry without a scripted point falls through to the base class, so a test needs to
    // script just the geometries whose help points matter to it.
    void help_point_on(vector2& out, node_geometry* g) override
    {
        auto it = help.find(g);
        if (it != help.end())
            out = it->second;
        else
            dimension_end::help_point_on(out, g);
    }
    // Keys are addresses, so a scripted point applies to that very object and not to an equal copy
    // of it.
    std::map<node_geometry*, vector2> help;
};

// The record keeps pointers to both geometries and to the end, so they must outlive its use. The
// end may be null for placements that need no side or help point. Passing 0 for first puts the
// moving geometry at the second end, which reverses the sense in which a signed value or angle is
// read.
placement_constraint record(frustum_geometry& moving, frustum_geometry& solved, double value,
                            dimension_end* end = nullptr, int first = 1)
{
    placement_constraint r;
    r.moving = &moving;
    r.solved = &solved;
    r.value = value;
    r.dimension = end;
    r.moving_at_first_end = first;
    return r;
}

}  // namespace

TEST(ConstructiveMoves, TableOfRotationMoves)
{
    struct row {
        const char* name;
        double moving_deg;
        double target_deg;
        int which;  // 0 parallel, 1 parallel with sense, 2 perpendicular with sense
        int code;
        int flag;
        double expected_deg;  // the moving direction afterwards
    };
    // A line has two senses, so a parallel move may take the smaller turn: from 0 to a target at
    // 100 degrees it goes to -80, not 100. At exactly 90 both turns are equally large and the
    // target's own sense wins. The coded rows fix the sense instead, even if that means turning
    // 179 degrees for a target just 1 degree away.
    const row rows[] = {
        {"100 degrees: onto the reversed target", 0.0, 100.0, 0, 0, 0, -80.0},
        {"exactly perpendicular keeps the sense", 0.0, 90.0, 0, 0, 0, 90.0},
        {"code 2 reverses almost aligned lines", 0.0, 1.0, 1, 2, 0, -179.0},
        {"code 1 keeps the sense", 0.0, 1.0, 1, 1, 0, 1.0},
        {"code 0 selects the opposite sense", 0.0, 1.0, 1, 0, 0, -179.0},
    };
    for (const row& r : rows) {
        line_geometry g({1.0, 2.0}, dir_deg(r.moving_deg));
        // The target passes through a different point, so a move that also shifted the line onto
        // it would fail the position check below.
        line_geometry target({-3.0, 4.0}, dir_deg(r.target_deg));
        transform2 t;
        if (r.which == 0)
            align_parallel(g, target, t);
        else
            align_parallel_with_sense(g, target, r.code, t);
        const vector2 d = moved_dir(t, g.dir);
        // The difference is measured as an angle between vectors, so expected values such as -179
        // need no wrapping.
        EXPECT_NEAR(angle_from(dir_deg(r.expected_deg), d), 0.0, 1e-12) << r.name;
        const vector2 p = moved_point(t, g.point);
        EXPECT_NEAR((p - g.point).length(), 0.0, 1e-12) << r.name << ": turns about the line point";
    }
    // 100 degrees is an 80 degree turn.
    line_geometry g({0.0, 0.0}, dir_deg(0.0));
    line_geometry target({0.0, 0.0}, dir_deg(100.0));
    transform2 t;
    align_parallel(g, target, t);
    // The turn itself is -80 degrees; the absolute value checks its size, which a 100 degree turn
    // would fail.
    EXPECT_NEAR(std::fabs(t.angle()), 80.0 * pi / 180.0, 1e-12);
}

TEST(ConstructiveMoves, PerpendicularWithSenseCodeAndEndFlag)
{
    for (double deg : {10.0, 70.0, 135.0, 250.0}) {
        line_geometry g({1.0, 1.0}, dir_deg(5.0));
        line_geometry target({0.0, 3.0}, dir_deg(deg));
        transform2 a, b, plain;
        // Code 3 with end flag 1 and code 1 with end flag 0 must pick the same one of the two
        // normals, so the moved directions are compared as vectors and not merely as parallel
        // lines.
        align_perpendicular_with_sense(g, target, 3, 1, a);
        align_perpendicular_with_sense(g, target, 1, 0, b);
        align_perpendicular(g, target, plain);
        const vector2 da = moved_dir(a, g.dir);
        const vector2 db = moved_dir(b, g.dir);
        EXPECT_NEAR((da - db).length(), 0.0, eps) << deg;
        EXPECT_NEAR(da.dot(target.dir), 0.0, eps) << deg;
        const vector2 dp = moved_dir(plain, g.dir);
        EXPECT_NEAR(dp.dot(target.dir), 0.0, eps) << deg;
        // Of the two normals the plain move takes the nearer. With the line at 5 and the target at
        // 70 degrees the normals lie at 160 and -20, and the turn is 25 degrees to -20 rather than
        // 155 to 160.
        EXPECT_LE(std::fabs(angle_from(g.dir, dp)), pi / 2.0 + eps) << deg << ": never more than a quarter turn";
    }
}

TEST(ConstructiveMoves, MakeIdenticalAndRadiusScales)
{
    circle_geometry c({1.0, 1.0}, 2.0);
    circle_geometry big({5.0, -1.0}, 4.0);
    transform2 t;
    make_identical(c, big, t);
    // The scale is the ratio of the radii, 4 / 2 = 2, and the centre must still land on the
    // target's centre with that scale in place.
    EXPECT_DOUBLE_EQ(t.scale1, 2.0);
    EXPECT_NEAR((moved_point(t, c.centre) - big.centre).length(), 0.0, eps);

    circle_geometry variant({1.0, 1.0}, 2.0);
    // Changing the type alone, with the same centre and radius as above, shows that a circle
    // variant is moved to the target centre but keeps its size.
    variant.type = geometry_type_circle_variant;
    transform2 v;
    make_identical(variant, big, v);
    EXPECT_DOUBLE_EQ(v.scale1, 1.0);
    EXPECT_NEAR((moved_point(v, variant.centre) - big.centre).length(), 0.0, eps);

    // A line ends on the target line with the nearer sense.
    line_geometry l({0.0, 0.0}, dir_deg(170.0));
    // The line at 170 degrees is 10 degrees from the reversed target and 170 from the target
    // itself, so it ends at 180. The target is horizontal at y = 5, which is why checking y alone
    // proves that the point lies on it.
    line_geometry onto({0.0, 5.0}, dir_deg(0.0));
    transform2 lt;
    make_identical(l, onto, lt);
    EXPECT_NEAR(moved_point(lt, l.point).y, 5.0, eps);
    EXPECT_NEAR(angle_from(dir_deg(180.0), moved_dir(lt, l.dir)), 0.0, eps);

    // The radius scale of a circle below the small tolerance leaves t.
    for (double r : {0.0, 1e-17}) {
        circle_geometry tiny({0.0, 0.0}, r);
        transform2 s;
        // The transform starts with a rotation and a scale of 1.5, so a reset to identity would
        // show up as clearly as a wrong scale. A ratio of radii would divide by zero or nearly so
        // here.
        s.rotate(0.3);
        s.scale1 = 1.5;
        const transform2 before = s;
        scale_radius(tiny, big, s);
        EXPECT_EQ(s.scale1, before.scale1) << r;
        EXPECT_EQ(s.scale2, before.scale2) << r;
        EXPECT_EQ(s.tx, before.tx) << r;
        EXPECT_EQ(s.sin, before.sin) << r;
        make_identical(tiny, big, s);
        EXPECT_EQ(s.scale1, before.scale1) << r << ": only the centre moves";
    }
    // A circle just above the small tolerance still scales.
    circle_geometry small({0.0, 0.0}, 1e-10);
    transform2 u;
    scale_radius(small, big, u);
    // The expected factor is 4 / 1e-10 = 4e10. At that size an absolute tolerance of 1.0 is still
    // a very tight relative one.
    EXPECT_NEAR(u.scale1, 4e10, 1.0);
}

TEST(ConstructiveMoves, MovesIntoTheGeometrysOwnTransform)
{
    // The accumulator may be the moving geometry's own active transform.
    line_geometry g({1.0, 0.0}, {1.0, 0.0});
    g.first_transform.rotate(0.7);
    g.first_transform.translate({2.0, -1.0});
    line_geometry target({0.0, 4.0}, dir_deg(20.0));
    // The output aliases state of the input: the move must finish reading where g currently lies
    // before it overwrites the transform that defines that position. The earlier rotation and
    // shift make a wrong order visible.
    make_identical(g, target, *g.active_transform());
    vector2 p, d;
    g.line_point(p, 1);
    g.line_direction(d, 1);
    // The absolute cross product accepts either sense of the target, and the next check accepts
    // any position along it; together they say that the two lines coincide.
    EXPECT_NEAR(std::fabs(d.cross(target.dir)), 0.0, 1e-12);
    EXPECT_NEAR((p - target.point).cross(target.dir), 0.0, 1e-12);
}

TEST(ConstructiveMoves, AnglesAndSides)
{
    line_geometry a({0.0, 0.0}, dir_deg(30.0));
    line_geometry same({4.0, 1.0}, dir_deg(30.0));
    line_geometry opposite({4.0, 1.0}, dir_deg(210.0));
    double out = -1.0;
    // The output starts at -1 so that an exact 0 proves it was written. Opposite directions must
    // give +pi in both argument orders, never -pi.
    EXPECT_EQ(angle_between_directions(a, same, out), 1);
    EXPECT_EQ(out, 0.0);
    angle_between_directions(a, opposite, out);
    EXPECT_NEAR(out, pi, 1e-12);
    angle_between_directions(opposite, a, out);
    EXPECT_NEAR(out, pi, 1e-12);
    // The arguments are in sine, cosine order: (-1, 0) is -90 degrees, which is brought into the
    // positive range as 270 degrees, or 1.5 pi.
    EXPECT_NEAR(positive_angle(-1.0, 0.0), 1.5 * pi, 1e-15);

    point_geometry p({3.0, 7.0});
    point_geometry q({3.0, -2.0});
    line_geometry l({0.0, 0.0}, {1.0, 0.0});
    dimension_end end(nullptr, nullptr, ZEM_DISTANCE);
    EXPECT_EQ(side_of_line(p, q, l, end), 1);
    EXPECT_EQ(end.sense, 1) << "P level with Q along the line";
    // This point lies at 1 along the line and Q at 3, an offset of -2, so the side word becomes 2.
    // Word 2 negates the offset to +2, while word 1 forced afterwards leaves it at -2. The level
    // case above, with offset 0, counts as side 1.
    point_geometry behind({1.0, 0.0});
    side_of_line(behind, q, l, end);
    EXPECT_EQ(end.sense, 2);
    EXPECT_DOUBLE_EQ(signed_side_distance(behind, q, l, end), 2.0);
    end.sense = 1;
    EXPECT_DOUBLE_EQ(signed_side_distance(behind, q, l, end), -2.0);
}

TEST(ConstructivePlacements, PlaceAtAngle)
{
    // End flag 0, 30 degrees: the reference ends 30 degrees clockwise of the moving line.
    line_geometry moving({1.0, 0.0}, dir_deg(80.0));
    line_geometry reference({0.0, 0.0}, dir_deg(10.0));
    scripted_end angle(ZEM_ANGLE);
    transform2 t;
    EXPECT_EQ(place_at_angle(record(moving, reference, 30.0 * pi / 180.0, &angle, 0), t), 1);
    const vector2 dm = moved_dir(t, moving.dir);
    // The reference stays at 10 degrees and must lie 30 degrees clockwise of the moving line, so
    // the moving line goes from 80 to 40 degrees.
    EXPECT_NEAR(angle_from(dm, reference.dir), -30.0 * pi / 180.0, 1e-12);
    // It turns about the crossing point of the two lines.
    const vector2 crossing(0.0, 0.0);
    vector2 x = crossing;
    // the crossing of the moving line (1,0)+k dir80 with the x axis direction 10 degrees
    const vector2 m = moving.point;
    const vector2 dr = reference.dir;
    // Requiring m + k * moving.dir - reference.point to be parallel to dr gives k =
    // (reference.point - m) x dr / (moving.dir x dr). Here that is sin 10 / sin 70, about 0.185.
    // The denominator would vanish for parallel lines; these are 70 degrees apart. The crossing
    // must be a fixed point of the resulting transform.
    x = m + moving.dir * ((reference.point - m).cross(dr) / moving.dir.cross(dr));
    EXPECT_NEAR((moved_point(t, x) - x).length(), 0.0, 1e-12);

    // A parallel (target 0) turns about the moving position although the lines cross.
    scripted_end parallel(ZEM_PARALLEL);
    transform2 u;
    place_at_angle(record(moving, reference, 0.0, &parallel, 1), u);
    EXPECT_NEAR((moved_point(u, moving.point) - moving.point).length(), 0.0, 1e-12);
    EXPECT_NEAR(angle_from(moved_dir(u, moving.dir), reference.dir), 0.0, 1e-12);
}

TEST(ConstructivePlacements, PointsAndLines)
{
    // A value of 0 puts the point on the line whatever the side word.
    for (int side : {0, 1, 2}) {
        point_geometry p({2.0, 3.0});
        line_geometry l({0.0, 1.0}, dir_deg(20.0));
        scripted_end end(ZEM_DISTANCE, side);
        transform2 t;
        EXPECT_EQ(place_point_from_line(record(p, l, 0.0, &end), t), 1);
        EXPECT_NEAR((moved_point(t, p.point) - l.point).cross(l.dir), 0.0, 1e-12) << side;
    }
    // Side 1 puts the point left of the line, side 2 right.
    for (int side : {1, 2}) {
        point_geometry p({2.0, 3.0});
        line_geometry l({0.0, 1.0}, dir_deg(20.0));
        scripted_end end(ZEM_DISTANCE, side);
        transform2 t;
        place_point_from_line(record(p, l, 4.0, &end), t);
        // The cross product of the offset from the line and its direction is the signed distance,
        // since the direction has unit length. Side 1 stands for the positive sign and side 2 for
        // the negative one.
        EXPECT_NEAR((moved_point(t, p.point) - l.point).cross(l.dir), side == 1 ? 4.0 : -4.0, 1e-12);
        double v = 0.0;
        line_geometry placed(l.point, l.dir);
        // The value function takes no transform, so the moved position goes into a new geometry
        // first. Read with the same side word that placed it, the value comes back as +4 on both
        // sides.
        point_geometry at(moved_point(t, p.point));
        EXPECT_EQ(value_point_line(record(at, placed, 4.0, &end), v), 1);
        EXPECT_NEAR(v, 4.0, 1e-12);
        // The line placed from the point: the reference at the signed distance.
        line_geometry ml({5.0, 5.0}, dir_deg(-40.0));
        transform2 u;
        place_line_from_point(record(ml, p, 3.0, &end), u);
        // The roles are swapped here: p is the reference and the line moves, but the offset is
        // still taken from line to point. Using ml.dir unchanged relies on the placement shifting
        // the line without turning it.
        EXPECT_NEAR((p.point - moved_point(u, ml.point)).cross(ml.dir), side == 1 ? 3.0 : -3.0, 1e-12);
    }
    // Parallel lines: signed distance of the second end from the first; crossing lines -1.
    line_geometry a({0.0, 0.0}, dir_deg(30.0));
    line_geometry b({7.0, -1.0}, dir_deg(210.0));
    scripted_end end(ZEM_DISTANCE, 1);
    transform2 t;
    // The lines run at 30 and 210 degrees, opposite but parallel, so a distance between them is
    // defined. As b is at the second end, its offset from a is measured against a's direction and
    // not its own.
    EXPECT_EQ(place_line_from_line(record(b, a, 2.5, &end, 0), t), 1);
    EXPECT_NEAR((moved_point(t, b.point) - a.point).cross(a.dir), 2.5, 1e-12);
    line_geometry crossing({0.0, 0.0}, dir_deg(40.0));
    EXPECT_EQ(place_line_from_line(record(crossing, a, 2.5, &end), t), -1);
}

TEST(ConstructivePlacements, PointOnPointDirections)
{
    // Without circles: 5 along +x.
    point_geometry m({2.0, 2.0});
    point_geometry r({2.0, 2.0});
    transform2 t;
    // The points coincide, so there is no direction to move along and +x is the fallback: (2, 2)
    // goes to (7, 2). No end is passed, so no help point can supply another direction.
    EXPECT_EQ(place_point_from_point(record(m, r, 5.0), t), 1);
    EXPECT_NEAR((moved_point(t, m.point) - vector2(7.0, 2.0)).length(), 0.0, eps);

    // Two concentric circles: along the help point direction (moving to reference).
    circle_geometry cm({2.0, 2.0}, 1.0);
    circle_geometry cr({2.0, 2.0}, 6.0);
    scripted_end end;
    // The centres coincide, so the help points decide: from (2, 3) to (2, 8) is straight up, and 5
    // along that takes the centre to (2, 7).
    end.help[&cm] = vector2(2.0, 3.0);
    end.help[&cr] = vector2(2.0, 8.0);
    transform2 u;
    place_point_from_point(record(cm, cr, 5.0, &end), u);
    EXPECT_NEAR((moved_point(u, cm.centre) - vector2(2.0, 7.0)).length(), 0.0, eps);

    // Apart: the moving point goes along the line from the reference through it.
    point_geometry far({5.0, 6.0});
    transform2 w;
    place_point_from_point(record(far, r, 10.0), w);
    // The offset from the reference is (3, 4), of length 5. Stretched to 10 it is (6, 8), which
    // added to (2, 2) gives (8, 10).
    EXPECT_NEAR((moved_point(w, far.point) - vector2(8.0, 10.0)).length(), 0.0, eps);
}

TEST(ConstructivePlacements, RecordersAndPairValues)
{
    line_geometry l({0.0, 0.0}, {1.0, 0.0});
    point_geometry on({3.0, 0.0});
    // One end serves this whole test. Each recorder replaces the side word left by the one before,
    // and the value calls further down read whatever was recorded last.
    scripted_end end;
    EXPECT_EQ(record_point_line_side(record(on, l, 1.0, &end)), 0);
    EXPECT_EQ(end.sense, 1) << "a plain point on the line records side 1";
    circle_geometry c({3.0, 0.0}, 1.0);
    // The offset crossed with the line direction is -1 for this help point, which is side 2. The
    // centre itself has offset 0 and could not decide a side.
    end.help[&c] = vector2(3.0, 1.0);
    record_point_line_side(record(c, l, 1.0, &end));
    EXPECT_EQ(end.sense, 1) << "a circle on the line: opposite its help point (which is on side 2)";
    point_geometry below({3.0, -2.0});
    // cross(X - p, d) >= 0 is side 1: below a line running along +x.
    record_line_point_side(record(l, below, 1.0, &end));
    EXPECT_EQ(end.sense, 1);
    line_geometry upper({0.0, 2.0}, {1.0, 0.0});
    EXPECT_EQ(record_line_line_side(record(upper, l, 2.0, &end, 0)), 1);
    // The upper line is at the second end, so its offset (0, 2) from l is crossed with l's
    // direction: -2, hence side 2.
    EXPECT_EQ(end.sense, 2);
    line_geometry steep({0.0, 0.0}, dir_deg(120.0));
    record_direction_quadrant(record(l, steep, 0.0, &end));
    EXPECT_EQ(end.sense, 2);

    double v = 0.0;
    EXPECT_EQ(pair_value_dispatch(record(upper, l, 0.0, &end, 0), v), 1);
    // The side word is still 2 at this point, so the signed offset of -2 is read as +2. With word
    // 1 the same pair would have the opposite sign.
    EXPECT_NEAR(v, 2.0, eps);
    EXPECT_EQ(pair_value_dispatch(record(below, on, 0.0, &end), v), 1);
    EXPECT_NEAR(v, 2.0, eps);
    EXPECT_EQ(pair_value_dispatch(record(steep, l, 0.0, &end), v), 0) << "crossing lines";

    // A point and a set: no value, the output untouched.
    frustum_geometry set(ZEM_SET);
    double untouched = 42.0;
    EXPECT_EQ(pair_value_dispatch(record(on, set, 0.0, &end), untouched), 0);
    EXPECT_EQ(untouched, 42.0);
    // A point against an ellipse: its offset along the normal at the nearest
    // point, (2, 0) on the ellipse of semi-axes 2 and 1 about the origin.
    ellipse_geometry e(nullptr);
    e.set_fixed(1);
    EXPECT_EQ(pair_value_dispatch(record(on, e, 0.0, &end), untouched), 1);
    // The point (3, 0) is 1 outside the nearest point (2, 0). The expected sign follows the side
    // word the end holds, with word 2 giving the negative value.
    EXPECT_NEAR(untouched, end.sense == 2 ? -1.0 : 1.0, eps);
}

TEST(ConstructivePlacements, InPlaceAndSymmetryValues)
{
    circle_geometry c({1.0, 1.0}, 2.0);
    circle_geometry target({4.0, 5.0}, 3.0);
    // No transform is passed: the result goes into the circle's own one, and the reads with
    // argument 1 below return the placed radius and centre instead of the drawn ones.
    EXPECT_EQ(make_circle_identical_in_place(record(c, target, 0.0)), 3);
    EXPECT_NEAR(c.circle_radius(1), 3.0, eps);
    vector2 centre;
    c.circle_center(centre, 1);
    EXPECT_NEAR((centre - target.centre).length(), 0.0, eps);

    point_geometry p({2.0, 0.0});
    transform2 t;
    point_geometry ref({1.0, 1.0});
    EXPECT_EQ(place_at_offset(record(p, ref, 0.0), {0.5, -2.0}, t), 2);
    EXPECT_NEAR((moved_point(t, p.point) - vector2(1.5, -1.0)).length(), 0.0, eps);

    line_geometry axis({0.0, 1.0}, {0.0, 1.0});
    line_geometry crossing({-2.0, 0.0}, dir_deg(45.0));
    // The line through (-2, 0) at 45 degrees meets the axis at (0, 2), which is 1 along the axis
    // from its point (0, 1). Crossing lines are thus valued by position along the axis, while a
    // parallel line or a point is valued by its distance from it.
    EXPECT_NEAR(symmetry_member_value(crossing, axis), 1.0, eps);
    line_geometry parallel({3.0, 0.0}, {0.0, 1.0});
    EXPECT_NEAR(symmetry_member_value(parallel, axis), 3.0, eps);
    EXPECT_NEAR(symmetry_member_value(p, axis), 2.0, eps);
}

TEST(ConstructivePlacements, EllipseIdenticalInPlace)
{
    ellipse_geometry e(nullptr);
    e.set_fixed(1);
    e.centre = {1.0, 1.0};
    e.dir = dir_deg(10.0);
    e.major = 3.0;
    e.minor = 1.0;
    ellipse_geometry target(nullptr);
    target.set_fixed(1);
    target.centre = {-2.0, 5.0};
    target.dir = dir_deg(100.0);
    // The major radius must double and the minor grow by 1.5, so one common scale could not
    // satisfy both radius checks.
    target.major = 6.0;
    target.minor = 1.5;
    for (int side : {1, 2}) {
        // The in-place call leaves its result in the ellipse's own transform, so the second round
        // has to start again from the drawn placement.
        e.first_transform.set_identity();
        dimension_end end(nullptr, nullptr, ZEM_INTERNAL_EQUAL_MAJOR_RADIUS);
        end.sense = side;
        EXPECT_EQ(make_ellipse_identical_in_place(record(e, target, 0.0, &end)), 5);
        vector2 c, d;
        e.ellipse_center(c, 1);
        e.ellipse_direction(d, 1);
        EXPECT_NEAR((c - target.centre).length(), 0.0, 1e-12);
        // Side word 1 (odd code) keeps the target's sense, 2 reverses it.
        EXPECT_NEAR(d.dot(target.dir), side == 1 ? 1.0 : -1.0, 1e-12);
        EXPECT_NEAR(e.ellipse_major_radius(1), 6.0, 1e-12);
        EXPECT_NEAR(e.ellipse_minor_radius(1), 1.5, 1e-12);
    }
}

TEST(ConstructiveRecords, MotionReferenceApplyFitsTheRecordedPlacement)
{
    g_node a(new point_geometry(vector2(1.0, 0.0)), nullptr, ZEM_POINT, 1);
    g_node b(new point_geometry(vector2(4.0, 2.0)), nullptr, ZEM_POINT, 1);
    transform2 placement;
    placement.rotate(0.5);
    placement.translate({3.0, -2.0});
    motion_reference m;
    m.add(&a, &placement);
    m.add(&b, &placement);
    ASSERT_EQ(m.is_complete(), 1);
    transform2 t;
    // The nodes have not moved since they were drawn, so apply has to produce the transform that
    // carries them to their recorded placement. Two separate points are needed, because a single
    // point would leave the rotation open.
    m.apply(t, 1);
    for (g_node* n : {&a, &b}) {
        vector2 now, was;
        n->frustum()->position(now, 1);
        was = static_cast<point_geometry*>(n->frustum())->point;
        // This changes was in place, turning the drawn point into the recorded target for the
        // comparison below.
        placement.apply_to_point(was);
        EXPECT_NEAR((t.apply_to_point(now) - was).length(), 0.0, 1e-12);
    }
    // Without a first node nothing happens.
    motion_reference empty;
    transform2 u;
    u.translate({1.0, 1.0});
    empty.apply(u, 1);
    EXPECT_EQ(u.tx, 1.0);
}

TEST(ConstructiveRecords, MotionReferenceAndCollections)
{
    transform2 scaled;
    scaled.rotate(0.4);
    scaled.translate({1.0, 2.0});
    scaled.scale1 = 3.0;
    scaled.scale2 = 0.5;

    auto* ellipse = new ellipse_geometry(nullptr);
    ellipse->set_fixed(1);
    g_node e(ellipse, nullptr, ZEM_ELLIPSE, 1);
    g_node second(new point_geometry(vector2(5.0, 5.0)), nullptr, ZEM_POINT, 1);
    motion_reference m;
    // An ellipse has a centre and a direction, so it fixes a rigid motion by itself and completes
    // the reference. That is why the point added later is not taken as a second node. The scales 3
    // and 0.5 are dropped to 1 on recording.
    m.add(&e, &scaled);
    EXPECT_EQ(m.is_complete(), 1);
    EXPECT_EQ(m.first_transform.scale1, 1.0);
    EXPECT_EQ(m.first_transform.scale2, 1.0);
    m.add(&second, &scaled);
    EXPECT_EQ(m.second_node, nullptr);

    g_node a(new point_geometry(vector2(1.0, 1.0)), nullptr, ZEM_POINT, 1);
    g_node same(new point_geometry(vector2(1.0, 1.0)), nullptr, ZEM_POINT, 1);
    motion_reference r;
    r.add(&a, &scaled);
    // Two coincident points give no direction between them, so the second slot stays open until a
    // point elsewhere arrives.
    r.add(&same, &scaled);
    EXPECT_EQ(r.is_complete(), 0) << "a second node coinciding with the first is ignored";
    EXPECT_EQ(r.second_node, nullptr);
    r.add(&second, &scaled);
    EXPECT_EQ(r.is_complete(), 1);
    EXPECT_EQ(r.second_node, &second);
    EXPECT_EQ(r.second_transform.scale1, 1.0);
    // The nodes are passed in the opposite order to the one in which r holds them, and the fresh
    // transforms still carry scales, which must again end up as 1.
    g_node* nodes[] = {&second, &a};
    const transform2 ts[] = {scaled, scaled};
    r.take_transforms(2, nodes, ts);
    EXPECT_EQ(r.first_transform.scale1, 1.0);
    EXPECT_EQ(r.second_transform.scale2, 1.0);

    pointer_stack s;
    int x = 0, y = 0;
    EXPECT_EQ(s.push_unique(&x), 1);
    EXPECT_EQ(s.push_unique(&y), 1);
    // A pointer already held is refused with 0 and the count stays at 2; only the addresses of x
    // and y matter, not their values.
    EXPECT_EQ(s.push_unique(&x), 0);
    EXPECT_EQ(s.count(), 2);
    node_collection c;
    EXPECT_EQ(c.add_boundary_node(&a), 1);
    EXPECT_EQ(c.add_boundary_node(&a), 0);

    EXPECT_EQ(a.drag_state(), 0);
    a.set_drag_count(3);
    // Without a drag record there is nowhere to store the count, so the call does nothing and the
    // count reads 0. Once a record is attached, the same call stores 3 and leaves the record's
    // flag at 1.
    EXPECT_EQ(a.drag_count(), 0);
    a.drag_data = std::make_unique<drag_record>();
    a.set_drag_count(3);
    EXPECT_EQ(a.drag_count(), 3);
    EXPECT_EQ(a.drag_data->flag, 1);
}
