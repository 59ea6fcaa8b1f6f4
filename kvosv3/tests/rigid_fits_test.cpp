// Rigid fits of one, two and three pairs (targets made by known motions of
// the sources, point sets also checked against Eigen's umeyama), the cases
// that no rigid motion satisfies, the hints, and the frame tests.

#include "test_application.h"

#include "math/constants.h"
#include "model/geometry_cache3.h"
#include "placement/kit_tolerances3.h"
#include "placement/rigid_fits3.h"
#include "placement/rigid_transform3.h"

#include <gtest/gtest.h>

#ifdef KVO_HAVE_EIGEN
#include <Eigen/Geometry>
#endif

#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

using kit_reference::matrix3;

// A known rigid motion x -> R x + t, written out in the test.
struct known_motion {
    matrix3 r;
    vector3 t;
    vector3 point(const vector3& p) const { return kit_reference::multiply(r, p) + t; }
    // A direction turns but does not shift, so t stays out.
    vector3 direction(const vector3& d) const { return kit_reference::multiply(r, d); }
};

// Makes the elements and known motions for the fits. Sources are drawn at random, their targets
// are the images under a known_motion, and a fit is judged either by verify_fit on its pairs or,
// where the pairs leave no freedom, by comparing it with the known motion itself.
class RigidFits3 : public kit_test {
public:
    test_application app;
    // The containers must be deques: element() hands out references, and a cache is built on the
    // address of its record, so growth must not move what is already stored. A vector would leave
    // both dangling when it reallocates. Being declared after records, caches is also destroyed
    // before them.
    std::deque<test_geometry> records;
    std::deque<geometry_cache3> caches;

    const geometry_cache3& element(int kind, vector3 p, vector3 d, double r = 1.0)
    {
        records.emplace_back(kind, p, d, r);
        caches.emplace_back(&records.back());
        return caches.back();
    }
    // A random source of a kind and its image under m.
    std::pair<const geometry_cache3*, const geometry_cache3*> pair_of(int kind, const known_motion& m)
    {
        const vector3 p = random_vector(5.0);
        const unit_vector3 d = random_direction();
        // Source and target get the same radius, since a rigid motion cannot change the size of a
        // circle, cylinder or sphere.
        const geometry_cache3& s = element(kind, p, d, 2.0);
        const geometry_cache3& t = element(kind, m.point(p), m.direction(d), 2.0);
        return {&s, &t};
    }
    known_motion random_motion()
    {
        return {kit_reference::right_handed_rotation(random_direction(), uniform(-3.0, 3.0)), random_vector(4.0)};
    }
    // Whether the fitted motion is m on a few probe points.
    static bool equals(const rigid_transform3& fit, const known_motion& m, double tolerance = 1e-7)
    {
        // Four points that do not lie in one plane determine the motion completely. The origin
        // tests the shift, and the points 3 units out along the axes test the rotation, so
        // agreement here means agreement everywhere up to the tolerance.
        const vector3 probes[] = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {0, 0, 3}};
        for (const vector3& p : probes) {
            vector3 got = p;
            fit.apply_to_point(got);
            if ((got - m.point(p)).length() > tolerance)
                return false;
        }
        return true;
    }
};

const int kinds[] = {ZEM3_POINT, ZEM3_LINE, ZEM3_PLANE};
const char* kind_name(int k)
{
    // Whatever is neither point nor line reads as "plane", so call it with the values from kinds.
    return k == ZEM3_POINT ? "point" : k == ZEM3_LINE ? "line" : "plane";
}

TEST_F(RigidFits3, OneAndTwoPairsCarryEverySourceOntoItsTarget)
{
    for (int trial = 0; trial < 20; ++trial) {
        const known_motion m = random_motion();
        // One pair leaves freedom, such as the spin about a point, so the fit need not equal m. It
        // is enough that it carries the source onto its target.
        for (int k : {ZEM3_POINT, ZEM3_LINE, ZEM3_PLANE, ZEM3_CIRCLE, ZEM3_CYLINDER, ZEM3_SPHERE}) {
            SCOPED_TRACE("one pair of kind " + std::to_string(k));
            const auto a = pair_of(k, m);
            rigid_transform3 fit;
            ASSERT_EQ(fit_transform3(fit, *a.first, *a.second, nullptr, nullptr, nullptr, 0), 1);
            EXPECT_EQ(verify_fit(fit, *a.first, *a.second, 0), 1);
        }
        // Both orders of two different kinds occur, so the fit has to work whichever element comes
        // first.
        for (int k1 : kinds)
            for (int k2 : kinds) {
                SCOPED_TRACE(std::string(kind_name(k1)) + " and " + kind_name(k2));
                const auto a = pair_of(k1, m);
                const auto b = pair_of(k2, m);
                rigid_transform3 fit;
                ASSERT_EQ(fit_transform3(fit, *a.first, *a.second, b.first, b.second, nullptr, 0), 1);
                EXPECT_EQ(verify_fit(fit, *a.first, *a.second, 0), 1);
                EXPECT_EQ(verify_fit(fit, *b.first, *b.second, 0), 1);
                // A point off a line, two skew lines and a line oblique to a
                // plane pin the frame: the motion is the one that made them.
                const bool point_and_line = k1 + k2 == ZEM3_POINT + ZEM3_LINE;
                // The sum of the two kinds makes the test independent of their order. This needs
                // the kind values to be such that no other combination from kinds gives the same
                // sum.
                const bool line_and_plane = k1 + k2 == ZEM3_LINE + ZEM3_PLANE;
                const bool pins = point_and_line || line_and_plane || (k1 == ZEM3_LINE && k2 == ZEM3_LINE);
                // The remaining combinations leave a free motion: two points allow a spin about
                // the line joining them, a point and a plane a turn about the normal through the
                // point, and two planes a slide along their common line. There the fit may differ
                // from m and still be right.
                if (pins) {
                    EXPECT_TRUE(equals(fit, m));
                }
            }
    }
}

TEST_F(RigidFits3, ThreePairsOfEveryKindPinTheFrame)
{
    for (int trial = 0; trial < 10; ++trial) {
        const known_motion m = random_motion();
        // Random elements are in general position, so even three planes pin the frame: their
        // normals are independent and they meet in one point. That is why all 27 combinations can
        // be compared with m directly.
        for (int k1 : kinds)
            for (int k2 : kinds)
                for (int k3 : kinds) {
                    SCOPED_TRACE(std::string(kind_name(k1)) + ", " + kind_name(k2) + ", " + kind_name(k3));
                    const auto a = pair_of(k1, m), b = pair_of(k2, m), c = pair_of(k3, m);
                    rigid_transform3 fit;
                    ASSERT_EQ(fit_three_element_pairs(fit, *a.first, *a.second, *b.first, *b.second, *c.first,
                                                      *c.second),
                              1);
                    EXPECT_TRUE(equals(fit, m));
                    rigid_transform3 again;
                    // The same pairs go through the general entry point, which takes the second
                    // and third pairs by pointer and a flag after each pair. With 0 for the flags
                    // the pairs count in full, so the result must again be m.
                    ASSERT_EQ(
                        fit_three_pairs(again, *a.first, *a.second, 0, b.first, b.second, 0, c.first, c.second, 0), 1);
                    EXPECT_TRUE(equals(again, m));
                }
    }
}

TEST_F(RigidFits3, DirectionPairs)
{
    const known_motion m = random_motion();
    struct row {
        const char* name;
        int first, second, third;  // kinds; -1: none
        // 1 makes the second or third pair count by its direction alone, a line giving its
        // direction and a plane its normal.
        int only2, only3;
    };
    const row rows[] = {
        {"a point and a direction", ZEM3_POINT, ZEM3_LINE, -1, 1, 0},
        {"a point and two directions", ZEM3_POINT, ZEM3_LINE, ZEM3_PLANE, 1, 1},
        {"a line and a direction", ZEM3_LINE, ZEM3_PLANE, -1, 1, 0},
        {"two points and a direction", ZEM3_POINT, ZEM3_POINT, ZEM3_LINE, 0, 1},
        {"a point, a line and a direction", ZEM3_LINE, ZEM3_POINT, ZEM3_PLANE, 0, 1},
        {"a point, a plane and a direction", ZEM3_POINT, ZEM3_PLANE, ZEM3_LINE, 0, 1},
        {"two lines and a direction", ZEM3_LINE, ZEM3_LINE, ZEM3_PLANE, 0, 1},
        {"a line, a plane and a direction", ZEM3_PLANE, ZEM3_LINE, ZEM3_LINE, 0, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto a = pair_of(r.first, m), b = pair_of(r.second, m);
        // A third kind of -1 becomes two null pointers, which fit_three_pairs takes as no third
        // pair.
        const auto c = r.third >= 0 ? pair_of(r.third, m) : std::make_pair(nullptr, nullptr);
        rigid_transform3 fit;
        ASSERT_EQ(fit_three_pairs(fit, *a.first, *a.second, 0, b.first, b.second, r.only2, c.first, c.second, r.only3),
                  1);
        EXPECT_EQ(verify_fit(fit, *a.first, *a.second, 0), 1);
        // The check gets the same flag as the fit. A line used for its direction need not land on
        // the target line, so a full check could fail on a correct fit.
        EXPECT_EQ(verify_fit(fit, *b.first, *b.second, r.only2), 1);
        if (c.first) {
            EXPECT_EQ(verify_fit(fit, *c.first, *c.second, r.only3), 1);
        }
    }

    // A direction along the line adds nothing: the spin comes from the
    // perpendiculars and the line's point lands on the target's own point.
    const unit_vector3 d = random_direction();
    const vector3 p = random_vector();
    const geometry_cache3& ls = element(ZEM3_LINE, p, d);
    const geometry_cache3& lt = element(ZEM3_LINE, m.point(p), m.direction(d));
    // us and ut sit at unrelated random points, so they would not match as full lines. With the
    // flag 1 their positions drop out and their directions agree with the line pair, leaving both
    // the spin about the line and the slide along it undetermined by the pairs.
    const geometry_cache3& us = element(ZEM3_LINE, random_vector(), d);
    const geometry_cache3& ut = element(ZEM3_LINE, random_vector(), m.direction(d));
    rigid_transform3 fit;
    ASSERT_EQ(fit_three_pairs(fit, ls, lt, 0, &us, &ut, 1, nullptr, nullptr, 0), 1);
    vector3 moved = p;
    fit.apply_to_point(moved);
    EXPECT_LT((moved - m.point(p)).length(), 1e-9);
}

#ifdef KVO_HAVE_EIGEN
TEST_F(RigidFits3, PointSetsAgreeWithUmeyama)
{
    for (int trial = 0; trial < 20; ++trial) {
        const known_motion m = random_motion();
        Eigen::Matrix3d src, dst;
        std::vector<std::pair<const geometry_cache3*, const geometry_cache3*>> pairs;
        for (int i = 0; i < 3; ++i) {
            pairs.push_back(pair_of(ZEM3_POINT, m));
            const vector3 s = pairs.back().first->position(), t = pairs.back().second->position();
            src.col(i) << s.x, s.y, s.z;
            dst.col(i) << t.x, t.y, t.z;
        }
        // The last argument switches scaling off, so the reference is a pure rotation and shift
        // like the fit. The points are the columns of src and dst, in matching order.
        const Eigen::Matrix4d reference = Eigen::umeyama(src, dst, false);
        rigid_transform3 fit;
        ASSERT_EQ(fit_three_element_pairs(fit, *pairs[0].first, *pairs[0].second, *pairs[1].first, *pairs[1].second,
                                          *pairs[2].first, *pairs[2].second),
                  1);
        // The probes are not the fitted points. Three points lie in one plane, and a mirrored
        // solution would agree there, so the motion has to be compared elsewhere.
        for (const vector3& probe : {vector3(0, 0, 0), vector3(5, -1, 2), vector3(-3, 4, 7)}) {
            vector3 got = probe;
            fit.apply_to_point(got);
            const Eigen::Vector4d want = reference * Eigen::Vector4d(probe.x, probe.y, probe.z, 1.0);
            EXPECT_NEAR(got.x, want.x(), 1e-7);
            EXPECT_NEAR(got.y, want.y(), 1e-7);
            EXPECT_NEAR(got.z, want.z(), 1e-7);
        }
    }
}
#endif

TEST_F(RigidFits3, PairsNoRigidMotionSatisfies)
{
    const double lin = res_linear3();
    const vector3 z(0, 0, 1), x(1, 0, 0), y(0, 1, 0);
    struct row {
        const char* name;
        // The fixture is passed in so that a row makes its elements when it runs and they stay
        // alive in the fixture's deques.
        std::function<int(RigidFits3&, rigid_transform3&)> fit;
    };
    const row rows[] = {
        {"point pairs 1 and 1 + 2 res_l apart",
         [&](RigidFits3& t, rigid_transform3& out) {
             // The sources are 1 apart and the targets 1 + 2 lin, from z = 5 to z = 6 + 2 lin. The
             // excess of twice the linear resolution is too much for a fit.
             return fit_transform3(out, t.element(ZEM3_POINT, {0, 0, 0}, z), t.element(ZEM3_POINT, {5, 5, 5}, z),
                                   &t.element(ZEM3_POINT, {1, 0, 0}, z),
                                   &t.element(ZEM3_POINT, {5, 5, 6 + 2 * lin}, z), nullptr, 0);
         }},
        {"a line parallel to its plane, farther on the target side",
         [&](RigidFits3& t, rigid_transform3& out) {
             // The line lies 1 above its plane and has to end 2 above it, but a rigid motion keeps
             // that distance.
             return fit_transform3(out, t.element(ZEM3_LINE, {0, 0, 1}, x), t.element(ZEM3_LINE, {0, 0, 2}, x),
                                   &t.element(ZEM3_PLANE, {0, 0, 0}, z), &t.element(ZEM3_PLANE, {0, 0, 0}, z),
                                   nullptr, 0);
         }},
        {"a line parallel to its plane, nearer on the target side",
         [&](RigidFits3& t, rigid_transform3& out) {
             // Here the plane comes first and the target line runs along y instead of x. A quarter
             // turn would settle the direction, but the height of 2 against 1 still rules out a
             // fit.
             return fit_transform3(out, t.element(ZEM3_PLANE, {0, 0, 0}, z), t.element(ZEM3_PLANE, {0, 0, 0}, z),
                                   &t.element(ZEM3_LINE, {0, 0, 2}, x), &t.element(ZEM3_LINE, {0, 0, 1}, y), nullptr,
                                   0);
         }},
        {"three planes, two of them parallel, onto an exact copy",
         [&](RigidFits3& t, rigid_transform3& out) {
             // A shift by (1, 0, 0) carries these planes onto their targets, yet the expected
             // answer is 0. With normals z, z and x a slide along y stays free, so the three pairs
             // do not pin a frame.
             return fit_three_element_pairs(out, t.element(ZEM3_PLANE, {0, 0, 0}, z),
                                            t.element(ZEM3_PLANE, {1, 0, 0}, z), t.element(ZEM3_PLANE, {0, 0, 3}, z),
                                            t.element(ZEM3_PLANE, {1, 0, 3}, z), t.element(ZEM3_PLANE, {0, 0, 0}, x),
                                            t.element(ZEM3_PLANE, {1, 0, 0}, x));
         }},
        {"a direction-only first pair",
         [&](RigidFits3& t, rigid_transform3& out) {
             // The identity would do here, but the first pair must count in full, so the flag 1 on
             // it is refused.
             return fit_three_pairs(out, t.element(ZEM3_LINE, {0, 0, 0}, z), t.element(ZEM3_LINE, {0, 0, 0}, z), 1,
                                    nullptr, nullptr, 0, nullptr, nullptr, 0);
         }},
        {"two lines parallel to each other and to the plane",
         [&](RigidFits3& t, rigid_transform3& out) {
             // The targets equal the sources, and the answer is still 0: the lines and the plane
             // all allow a slide along x, so the position along it is undetermined.
             return fit_three_element_pairs(out, t.element(ZEM3_LINE, {0, 0, 1}, x), t.element(ZEM3_LINE, {0, 0, 1}, x),
                                            t.element(ZEM3_LINE, {0, 1, 1}, x), t.element(ZEM3_LINE, {0, 1, 1}, x),
                                            t.element(ZEM3_PLANE, {0, 0, 0}, z), t.element(ZEM3_PLANE, {0, 0, 0}, z));
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rigid_transform3 out;
        EXPECT_EQ(r.fit(*this, out), 0);
    }

    // A set among the elements: no fit, and the hint is left as it was.
    const geometry_cache3& set = element(ZEM3_SET, {0, 0, 0}, z);
    const geometry_cache3& p = element(ZEM3_POINT, {0, 0, 0}, z);
    rigid_transform3 hint;
    // The hint holds a real turn, so that resetting it to the identity would show up in the
    // comparison below.
    hint.set_rotation(vector3(0, 0, 1), std::sin(0.3), std::cos(0.3));
    const rigid_transform3 before = hint;
    rigid_transform3 out;
    EXPECT_EQ(fit_transform3(out, set, set, &p, &p, &hint, 1), 0);
    EXPECT_EQ(fit_transform3(out, p, p, &set, &set, &hint, 1), 0);
    EXPECT_EQ(fit_three_element_pairs(out, p, p, set, set, p, p), 0);
    double a[16], b[16];
    hint.get_matrix(a);
    before.get_matrix(b);
    // The 16 numbers are compared exactly, so even rewriting the hint with rounding would fail.
    EXPECT_EQ(std::vector<double>(a, a + 16), std::vector<double>(b, b + 16));
}

TEST_F(RigidFits3, Hints)
{
    const vector3 z(0, 0, 1);
    // One point pair without a hint: the pure translation, whatever the
    // output held.
    rigid_transform3 out;
    out.set_rotation(vector3(1, 0, 0), std::sin(1.0), std::cos(1.0));
    ASSERT_EQ(fit_transform3(out, element(ZEM3_POINT, {1, 2, 3}, z), element(ZEM3_POINT, {4, 4, 4}, z), nullptr,
                             nullptr, nullptr, 0),
              1);
    vector3 shift;
    EXPECT_EQ(out.is_translation(&shift), 1);
    // The shift is target minus source: (4, 4, 4) - (1, 2, 3) = (3, 2, 1).
    EXPECT_LT((shift - vector3(3, 2, 1)).length(), 1e-12);

    // A plane pair with a turn about its normal as the hint, the target
    // plane moved by that turn: the fit is the turn.
    rigid_transform3 hint;
    hint.set_rotation(z, std::sin(0.8), std::cos(0.8));
    // The turn is about z through the origin, so turned stays at z = 0 and both elements describe
    // the same plane. The pair leaves the turn about the normal and the slide within the plane
    // open, and the hint decides them.
    vector3 root(2, 1, 0), turned = root;
    hint.apply_to_point(turned);
    ASSERT_EQ(fit_transform3(out, element(ZEM3_PLANE, root, z), element(ZEM3_PLANE, turned, z), nullptr, nullptr,
                             &hint, 1),
              1);
    for (const vector3& probe : {vector3(0, 0, 0), vector3(3, 0, 0), vector3(0, 3, 1)}) {
        vector3 got = probe, want = probe;
        out.apply_to_point(got);
        hint.apply_to_point(want);
        EXPECT_LT((got - want).length(), 1e-9);
    }

    // An opposite line pair without a hint: a half turn through the source
    // point about the fixed perpendicular of its direction, then onto the
    // foot point.
    const unit_vector3 d(0.0, 0.6, 0.8);
    const vector3 p(1, 1, 1);
    const vector3 target_point(4, 0, 0);
    const geometry_cache3& source = element(ZEM3_LINE, p, d);
    const geometry_cache3& target = element(ZEM3_LINE, target_point, vector3(-d.x, -d.y, -d.z));
    ASSERT_EQ(fit_transform3(out, source, target, nullptr, nullptr, nullptr, 0), 1);
    unit_vector3 axis;
    axis.set_perpendicular(d);
    // The reference matrix turns in the opposite sense to the engine, but turns by pi and -pi are
    // the same motion, so no transpose is needed.
    const matrix3 half = kit_reference::right_handed_rotation(axis, kvo_pi);
    // The foot is the point of the target line nearest to p. Here (p - target_point) is (-3, 1,
    // 1), its dot product with d is 0.6 + 0.8 = 1.4, and the foot is (4, 0.84, 1.12).
    const vector3 foot = target_point + dot3(p - target_point, d) * d;
    // With this shift the image of p is half*p + foot - half*p, which is the foot.
    const known_motion expected{half, foot - kit_reference::multiply(half, p)};
    EXPECT_TRUE(equals(out, expected));
}

TEST_F(RigidFits3, FrameTests)
{
    const double lin = res_linear3();
    const vector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    struct row {
        const char* name;
        int kind[3];
        vector3 p[3];
        vector3 d[3];
        // The code is not a yes or no about the frame. In the rows, 0 goes with three planes that
        // fix it and with a set that does not, and -1 goes with collinear points and with skew
        // lines that do fix it.
        int two, three, code;  // -9: not asked
    };
    // A line and a plane fix the frame when the line is oblique: (0.6, 0, 0.8) against z has the
    // dot product 0.8, neither 0 nor 1. A line in or parallel to the plane can still slide along
    // itself, and a line along the normal can still spin.
    const row rows[] = {
        {"a line in its plane", {ZEM3_LINE, ZEM3_PLANE, -1}, {{0, 0, 0}, {0, 0, 0}}, {x, z}, 0, -9, -9},
        {"a line parallel to its plane", {ZEM3_PLANE, ZEM3_LINE, -1}, {{0, 0, 0}, {0, 0, 2}}, {z, y}, 0, -9, -9},
        {"a line along the normal", {ZEM3_LINE, ZEM3_PLANE, -1}, {{0, 0, 0}, {0, 0, 0}}, {z, z}, 0, -9, -9},
        {"an oblique line", {ZEM3_LINE, ZEM3_PLANE, -1}, {{0, 0, 0}, {0, 0, 0}}, {{0.6, 0, 0.8}, z}, 1, -9, -9},
        {"three points, two 0.5 res_l apart",
         {ZEM3_POINT, ZEM3_POINT, ZEM3_POINT},
         {{0, 0, 0}, {0.5 * lin, 0, 0}, {0, 1, 0}},
         {z, z, z},
         -9,
         0,
         -1},
        {"three collinear points",
         {ZEM3_POINT, ZEM3_POINT, ZEM3_POINT},
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
         {z, z, z},
         -9,
         0,
         -1},
        {"a point on the first of two parallel lines",
         {ZEM3_LINE, ZEM3_POINT, ZEM3_LINE},
         {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}},
         {x, z, x},
         -9,
         1,
         1},
        {"three skew lines with coplanar directions",
         {ZEM3_LINE, ZEM3_LINE, ZEM3_LINE},
         {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}},
         {x, y, {0.6, 0.8, 0}},
         -9,
         1,
         -1},
        {"three skew lines with independent directions",
         {ZEM3_LINE, ZEM3_LINE, ZEM3_LINE},
         {{0, 0, 0}, {0, 0, 1}, {3, 0, 2}},
         {x, y, {0.6, 0, 0.8}},
         -9,
         1,
         0},
        {"three planes with independent normals",
         {ZEM3_PLANE, ZEM3_PLANE, ZEM3_PLANE},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
         {x, y, z},
         -9,
         1,
         0},
        {"a set among three",
         {ZEM3_SET, ZEM3_POINT, ZEM3_POINT},
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
         {z, z, z},
         0,
         0,
         0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const geometry_cache3& a = element(r.kind[0], r.p[0], r.d[0]);
        const geometry_cache3& b = element(r.kind[1], r.p[1], r.d[1]);
        if (r.two != -9) {
            EXPECT_EQ(two_elements_fix_frame(a, b), r.two);
        }
        // Two-element rows give no third point or direction, so they must stop before the third
        // element is built.
        if (r.kind[2] < 0)
            continue;
        const geometry_cache3& c = element(r.kind[2], r.p[2], r.d[2]);
        if (r.three != -9) {
            // Points 0.5 res_l apart count as one, which leaves the spin about the line to the
            // third point, just as with collinear points. A point on one of two parallel lines
            // does fix the frame: it stops the slide along them, and the other line stops the
            // spin.
            EXPECT_EQ(three_elements_fix_frame(a, b, c), r.three);
        }
        if (r.code != -9) {
            EXPECT_EQ(triple_fit_code(a, b, c), r.code);
        }
    }
}

}  // namespace
