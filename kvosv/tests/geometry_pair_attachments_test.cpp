// Candidate attachment pairs between geometry objects made through SOLVadd_g:
// the closed forms of points, lines, circles and ellipses, the scans of
// parametric curves, and the pairs along a measuring direction.

#include "gcCurve_w.h"
#include "geometry/pair_attachments.h"
#include "model/help_location.h"
#include "tests/geometry_objects_fixture.h"
#include "tests/geometry_reference.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using geometry_reference::pi;

// The pairs of one call, owned by the test.
struct pairs {
    std::vector<std::unique_ptr<help_location>> first;
    std::vector<std::unique_ptr<help_location>> second;
    int n = 0;

    vector2 at(int side, int i) const
    {
        vector2 p;
        return (side == 0 ? first : second)[i]->location(p);
    }
    double parameter(int side, int i) const { return (side == 0 ? first : second)[i]->parameter(); }
};

constexpr int room = 20;

pairs take(int n, help_location** a, help_location** b)
{
    pairs p;
    p.n = n;
    for (int i = 0; i < n; ++i) {
        p.first.emplace_back(a[i]);
        p.second.emplace_back(b[i]);
    }
    return p;
}

pairs plain(frustum_geometry& g1, frustum_geometry& g2, int max = room)
{
    help_location* a[room] = {};
    help_location* b[room] = {};
    return take(pair_attachments(g1, g2, a, b, max), a, b);
}

pairs directed(frustum_geometry& g1, frustum_geometry& g2, const vector2& v, int max = room)
{
    help_location* a[room] = {};
    help_location* b[room] = {};
    return take(pair_attachments_directed(g1, g2, a, b, v, max), a, b);
}

void expect_at(const pairs& p, int i, const vector2& first, const vector2& second, double tol, const char* what)
{
    ASSERT_LT(i, p.n) << what;
    EXPECT_NEAR(p.at(0, i).x, first.x, tol) << what << " pair " << i;
    EXPECT_NEAR(p.at(0, i).y, first.y, tol) << what << " pair " << i;
    EXPECT_NEAR(p.at(1, i).x, second.x, tol) << what << " pair " << i;
    EXPECT_NEAR(p.at(1, i).y, second.y, tol) << what << " pair " << i;
}

class pair_attachments_test : public geometry_objects_test {
protected:
    frustum_geometry& curve(gcCurve_w& c, double start, double end, int open)
    {
        parametric_record& r = record<parametric_record>(&c);
        r.first_limit = start;
        r.second_limit = end;
        r.open = open;
        return add(r);
    }
};

// The pairs the closed forms give, in their order, with each array on its
// own geometry whichever order the call names them in.
TEST_F(pair_attachments_test, closed_forms_between_points_lines_and_circles)
{
    frustum_geometry& p = add_new<point>(2, 1);
    frustum_geometry& q = add_new<point>(5, 5);
    frustum_geometry& l = add_new<line>(0, 4, 1, 0);
    frustum_geometry& l2 = add_new<line>(0, 0, 0, 1);
    frustum_geometry& centred = add_new<point>(7, 1);
    frustum_geometry& c = add_new<circle>(7, 1, 2);
    frustum_geometry& c2 = add_new<circle>(13, 1, 1);
    frustum_geometry& set = add_new<set_record>();
    frustum_geometry variable(variable_type);

    struct row {
        const char* what;
        frustum_geometry* g1;
        frustum_geometry* g2;
        int n;
    };
    const row none[] = {
        {"point-line", &p, &l, 0},  {"point-point", &p, &q, 0},   {"line-line", &l, &l2, 0},
        {"set-circle", &set, &c, 0}, {"circle-set", &c, &set, 0}, {"variable-point", &variable, &p, 0},
        {"circle-variable", &c, &variable, 0},
    };
    for (const row& r : none)
        EXPECT_EQ(plain(*r.g1, *r.g2).n, r.n) << r.what;

    // A point at the centre: the nearest point c + (r, 0) and its antipode.
    pairs at_centre = plain(centred, c);
    ASSERT_EQ(at_centre.n, 2);
    expect_at(at_centre, 0, {7, 1}, {9, 1}, 1e-15, "point at the centre");
    expect_at(at_centre, 1, {7, 1}, {5, 1}, 1e-15, "point at the centre");

    // Given circle first: the arrays follow their geometries.
    pairs swapped = plain(c, p);
    ASSERT_EQ(swapped.n, 2);
    expect_at(swapped, 0, {5, 1}, {2, 1}, 1e-12, "circle-point");
    expect_at(swapped, 1, {9, 1}, {2, 1}, 1e-12, "circle-point");

    pairs lc = plain(l, c);
    ASSERT_EQ(lc.n, 2);
    expect_at(lc, 0, {7, 4}, {7, 3}, 1e-12, "line-circle");
    expect_at(lc, 1, {7, 4}, {7, -1}, 1e-12, "line-circle");

    // Nearest, first flipped, second flipped, both flipped.
    pairs cc = plain(c, c2);
    ASSERT_EQ(cc.n, 4);
    expect_at(cc, 0, {9, 1}, {12, 1}, 1e-12, "circle-circle");
    expect_at(cc, 1, {5, 1}, {12, 1}, 1e-12, "circle-circle");
    expect_at(cc, 2, {9, 1}, {14, 1}, 1e-12, "circle-circle");
    expect_at(cc, 3, {5, 1}, {14, 1}, 1e-12, "circle-circle");
}

TEST_F(pair_attachments_test, ellipse_pairs_are_the_feet_of_normals)
{
    frustum_geometry& e = add_new<ellipse>(0, 0, 1, 0, 3, 1);
    frustum_geometry& round = add_new<ellipse>(0, 0, 1, 0, 2, 2);
    frustum_geometry& on_axis = add_new<point>(1, 0);
    frustum_geometry& off = add_new<point>(1, 2);
    frustum_geometry& l = add_new<line>(0, 5, 1, 0);
    frustum_geometry& c = add_new<circle>(8, 0, 1);

    // On the major axis with |G/K| = 3/8: the vertices and the two feet at
    // cos = 3/8, refined to themselves.
    pairs axis = plain(on_axis, e);
    ASSERT_EQ(axis.n, 4);
    const double s = std::sqrt(1.0 - 9.0 / 64.0);
    expect_at(axis, 0, {1, 0}, {3, 0}, 1e-9, "on the axis");
    expect_at(axis, 1, {1, 0}, {-3, 0}, 1e-9, "on the axis");
    expect_at(axis, 2, {1, 0}, {9.0 / 8.0, s}, 1e-9, "on the axis");
    expect_at(axis, 3, {1, 0}, {9.0 / 8.0, -s}, 1e-9, "on the axis");
    // A circle-shaped ellipse: only 0 and pi.
    pairs circular = plain(on_axis, round);
    ASSERT_EQ(circular.n, 2);
    expect_at(circular, 0, {1, 0}, {2, 0}, 1e-9, "round");
    expect_at(circular, 1, {1, 0}, {-2, 0}, 1e-9, "round");

    // Off the axis: every pair is a normal foot (the offset is normal to the
    // ellipse there: E'(t) . (E - P) = 0).
    pairs feet = plain(off, e);
    ASSERT_GE(feet.n, 2);
    ASSERT_LE(feet.n, 4);
    for (int i = 0; i < feet.n; ++i) {
        const double t = feet.parameter(1, i);
        const vector2 tangent(-3 * std::sin(t), std::cos(t));
        EXPECT_NEAR(tangent.dot(feet.at(1, i) - vector2(1, 2)), 0, 1e-9) << i;
    }

    // A line: the ellipse's points where its tangent runs with the line, and
    // their feet on the line.
    pairs le = plain(e, l);
    ASSERT_EQ(le.n, 2);
    expect_at(le, 0, {0, -1}, {0, 5}, 1e-12, "ellipse-line");
    expect_at(le, 1, {0, 1}, {0, 5}, 1e-12, "ellipse-line");

    // A circle whose centre lies on the axis: the four quarter turns, two
    // pairs each; the nearest and the farthest pairs are among them.
    pairs ce = plain(c, e);
    ASSERT_GE(ce.n, 4);
    ASSERT_LE(ce.n, 8);
    int nearest = 0;
    int farthest = 0;
    for (int i = 0; i < ce.n; ++i) {
        const double d = (ce.at(0, i) - ce.at(1, i)).length();
        nearest += std::fabs(d - 4) < 1e-9;
        farthest += std::fabs(d - 12) < 1e-9;
    }
    EXPECT_GE(nearest, 1);
    EXPECT_GE(farthest, 1);
}

// Scans of a parametric curve against a point, a line or a circle.
TEST_F(pair_attachments_test, curve_scans_find_the_extrema_of_the_distance)
{
    gcCircle_w closed(mgPoint_c(0, 0, 0), 1.0);
    gcArc_w arc(mgPoint_c(0, 0, 0), 3.0, 0.2, 1.0);
    frustum_geometry& round = curve(closed, 0.0, 2 * pi, 0);
    frustum_geometry& open = curve(arc, 0.2, 1.0, 1);
    gcSegment_w segment(mgPoint_c(0, 0, 0), mgPoint_c(4, 0, 0));
    frustum_geometry& segment_curve = curve(segment, 0.0, 1.0, 1);
    frustum_geometry& to_end = add_new<point>(4, 3);
    frustum_geometry& p = add_new<point>(3, 0);
    frustum_geometry& far = add_new<point>(10, -10);
    frustum_geometry& c = add_new<circle>(5, 0, 1);

    // The closed curve: the nearest and farthest points, once each; the scan
    // stops once it meets the nearest again a period on.
    pairs closed_scan = plain(p, round);
    ASSERT_EQ(closed_scan.n, 2);
    expect_at(closed_scan, 0, {3, 0}, {1, 0}, 1e-9, "closed curve");
    expect_at(closed_scan, 1, {3, 0}, {-1, 0}, 1e-9, "closed curve");

    // No interior extremum: the start and the sample before the end are the
    // candidates. On the segment the foot from (4, 3) is its end, which both
    // refine to: one pair. On the arc the feet of the normals lie outside it:
    // both refinements fail and nothing is added.
    pairs open_scan = plain(to_end, segment_curve);
    ASSERT_EQ(open_scan.n, 1);
    EXPECT_NEAR(open_scan.parameter(1, 0), 1.0, 1e-9);
    expect_at(open_scan, 0, {4, 3}, {4, 0}, 1e-9, "open curve");
    EXPECT_EQ(plain(far, open).n, 0);

    // A circle against the closed curve: each extremum with the antipode of
    // the circle point; the circle's working place starts at c + (r, 0), which
    // picks that side of the circle first. max = 1 stops before the antipode.
    pairs with_circle = plain(c, round);
    ASSERT_GE(with_circle.n, 2);
    EXPECT_EQ(with_circle.n % 2, 0);
    expect_at(with_circle, 0, {6, 0}, {1, 0}, 1e-9, "circle-curve");
    expect_at(with_circle, 1, {4, 0}, {1, 0}, 1e-9, "circle-curve");
    pairs one = plain(c, round, 1);
    ASSERT_EQ(one.n, 1);
    expect_at(one, 0, {6, 0}, {1, 0}, 1e-9, "max 1");
}

TEST_F(pair_attachments_test, curve_pairs_between_ellipses_and_curves)
{
    frustum_geometry& e1 = add_new<ellipse>(0, 0, 1, 0, 2, 1);
    frustum_geometry& e2 = add_new<ellipse>(6, 0, 1, 0, 2, 1);
    pairs ee = plain(e1, e2);
    ASSERT_GE(ee.n, 1);
    ASSERT_LE(ee.n, room);
    int nearest = 0;
    for (int i = 0; i < ee.n; ++i) {
        nearest += (ee.at(0, i) - vector2(2, 0)).length() < 1e-7 && (ee.at(1, i) - vector2(4, 0)).length() < 1e-7;
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE((ee.at(0, i) - ee.at(0, j)).length() < 1e-8 && (ee.at(1, i) - ee.at(1, j)).length() < 1e-8)
                << "pairs " << j << " and " << i << " repeat";
    }
    EXPECT_EQ(nearest, 1);
    EXPECT_LE(plain(e1, e2, 3).n, 3);
}

TEST_F(pair_attachments_test, directed_pairs_are_extreme_along_the_direction)
{
    frustum_geometry& p = add_new<point>(1, 1);
    frustum_geometry& l = add_new<line>(0, 0, 1, 0);
    frustum_geometry& c = add_new<circle>(5, 0, 2);
    frustum_geometry& c2 = add_new<circle>(0, 9, 1);
    frustum_geometry& e = add_new<ellipse>(0, 0, 1, 0, 3, 1);
    const vector2 x(1, 0);

    frustum_geometry* everything[] = {&p, &l, &c, &e};
    for (frustum_geometry* g : everything) {
        EXPECT_EQ(directed(l, *g, x).n, 0);
        EXPECT_EQ(directed(*g, l, x).n, 0);
    }

    pairs pc = directed(c, p, x);  // circle named first: its array first
    ASSERT_EQ(pc.n, 2);
    expect_at(pc, 0, {7, 0}, {1, 1}, 1e-15, "circle-point");
    expect_at(pc, 1, {3, 0}, {1, 1}, 1e-15, "circle-point");
    pairs pe = directed(p, e, x);
    ASSERT_EQ(pe.n, 2);
    expect_at(pe, 0, {1, 1}, {3, 0}, 1e-12, "point-ellipse");
    expect_at(pe, 1, {1, 1}, {-3, 0}, 1e-12, "point-ellipse");
    pairs cc = directed(c, c2, x);
    ASSERT_EQ(cc.n, 4);
    expect_at(cc, 0, {7, 0}, {1, 9}, 1e-15, "circle-circle");
    expect_at(cc, 1, {3, 0}, {1, 9}, 1e-15, "circle-circle");
    expect_at(cc, 2, {7, 0}, {-1, 9}, 1e-15, "circle-circle");
    expect_at(cc, 3, {3, 0}, {-1, 9}, 1e-15, "circle-circle");
    pairs ce = directed(c, e, vector2(0, 1));
    ASSERT_EQ(ce.n, 4);
    expect_at(ce, 0, {5, 2}, {0, 1}, 1e-12, "circle-ellipse");
    expect_at(ce, 1, {5, -2}, {0, 1}, 1e-12, "circle-ellipse");
    expect_at(ce, 2, {5, 2}, {0, -1}, 1e-12, "circle-ellipse");
    expect_at(ce, 3, {5, -2}, {0, -1}, 1e-12, "circle-ellipse");
}

TEST_F(pair_attachments_test, directed_pairs_with_curves)
{
    // y = t^3 - t over [-2, 2]: extreme along y at t = -1/sqrt 3 and 1/sqrt 3.
    const double cx[4] = {0, 1, 0, 0};
    const double cy[4] = {0, -1, 0, 1};
    const double cx2[4] = {5, 1, 0, 0};
    gcCubic_w cubic(cx, cy, -2.0, 2.0);
    gcCubic_w cubic2(cx2, cy, -2.0, 2.0);
    frustum_geometry& k1 = curve(cubic, -2.0, 2.0, 1);
    frustum_geometry& k2 = curve(cubic2, -2.0, 2.0, 1);
    frustum_geometry& p = add_new<point>(9, 9);
    frustum_geometry& c = add_new<circle>(0, 20, 2);
    const vector2 y(0, 1);
    const double extreme = 1.0 / std::sqrt(3.0);

    auto has_parameter = [](const pairs& r, double t) {
        for (int i = 0; i < r.n; ++i)
            if (std::fabs(r.parameter(1, i) - t) < 1e-7)
                return true;
        return false;
    };
    pairs pk = directed(p, k1, y);
    ASSERT_GE(pk.n, 2);
    EXPECT_TRUE(has_parameter(pk, extreme));
    EXPECT_TRUE(has_parameter(pk, -extreme));
    for (int i = 0; i < pk.n; ++i)
        EXPECT_NEAR((pk.at(0, i) - vector2(9, 9)).length(), 0, 0) << "the point's own location";

    // The circle: the scan with max / 2, then the same curve places with the
    // circle's lower extreme.
    pairs ck = directed(c, k1, y, 8);
    ASSERT_GE(ck.n, 4);
    ASSERT_LE(ck.n, 8);
    ASSERT_EQ(ck.n % 2, 0);
    for (int i = 0; i < ck.n / 2; ++i) {
        expect_at(ck, i, {0, 22}, ck.at(1, i), 1e-15, "upper");
        expect_at(ck, ck.n / 2 + i, {0, 18}, ck.at(1, i), 1e-15, "lower");
    }

    // Two curves with max 20: at most 4 places on each, every combination,
    // the first curve's places outer.
    pairs kk = directed(k1, k2, y);
    ASSERT_GE(kk.n, 4);
    ASSERT_LE(kk.n, 16);
    int inner = 1;
    while (inner < kk.n && std::fabs(kk.parameter(0, inner) - kk.parameter(0, 0)) < 1e-15)
        ++inner;
    ASSERT_EQ(kk.n % inner, 0);
    for (int i = 0; i < kk.n; ++i) {
        EXPECT_DOUBLE_EQ(kk.parameter(0, i), kk.parameter(0, i - i % inner)) << i;
        EXPECT_DOUBLE_EQ(kk.parameter(1, i), kk.parameter(1, i % inner)) << i;
    }
}

}  // namespace
