// Curve records: conics, B-spline and Bezier curves (simple and complex,
// explicit and quasi-uniform knots), composite curves and curves on surfaces:
// record texts, refused data, conversions to framework curves (evaluated
// against direct formulas) and the export's records.

#include "entities/st_bspline_curve.h"
#include "entities/st_composite_curve.h"
#include "entities/st_conic.h"
#include "entities/st_curve_on_surface.h"
#include "entities/st_surface.h"
#include "st_raw_lines.h"
#include "st_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Returns the record exactly as the node writes it, trailing newline included. The chart is passed
// along because the number in front comes from the node's place there: the same node prints
// another number after chart.compact().
std::string written(ST_NodeChart& chart, ST_RecNode* node)
{
    std::string text;
    BL_OStream out(text);
    node->write(out, chart);
    return text;
}

// Compares each coordinate with an absolute tolerance. The default suits the small coordinates
// built in this file; a caller with larger ones has to pass a scaled value.
void expect_near(const FH_Pt3& a, const FH_Pt3& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

// A placement #1..#4 at (1, 2, 3) with the given direction ratios.
std::string placement(const char* axis = "0.,0.,1.", const char* ref = "1.,0.,0.")
{
    // The two direction texts are pasted in unchanged, so they must be written as STEP reals
    // ("2.", not "2"). The block takes numbers #1 to #4, so a test's own records start at #5 or
    // later.
    return std::string("#1=CARTESIAN_POINT('',(1.,2.,3.));\n#2=DIRECTION('',(") + axis +
           "));\n#3=DIRECTION('',(" + ref + "));\n#4=AXIS2_PLACEMENT_3D('',#1,#2,#3);\n";
}

// Points #8 .. #8+n-1 along a wavy line.
std::string points(int n, int first = 8)
{
    // Point i is (i, 7i mod 3, i mod 2): the y values run 0, 1, 2, 0, 1, ... and z alternates
    // between 0 and 1, so #12 is (4, 1, 0). No three neighbours lie on a line, and a swapped or
    // dropped control point therefore changes the curve.
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "#" + std::to_string(first + i) + "=CARTESIAN_POINT('',(" + std::to_string(i) + ".," +
                std::to_string((i * 7) % 3) + ".," + std::to_string(i % 2) + ".));\n";
    return text;
}

// Builds the reference list that matches points() for the same n and first: refs(3) gives
// "#8,#9,#10". The separator goes before each entry but the first, which leaves no stray comma.
std::string refs(int n, int first = 8)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += (i ? ",#" : "#") + std::to_string(first + i);
    return text;
}

// Cox-de Boor basis on the full knot vector, the last span closed.
double basis(const std::vector<double>& u, int i, int p, double t, double t_end)
{
    // Spans are half open, so a parameter on an inner knot belongs to one span only. At t_end no
    // half-open span would hold it, so the non-empty span that ends there counts instead: for
    // 0,0,0,0,1,2,3,3,3,3 and t = 3 that is the span from 2 to 3 at i = 5. Without this case the
    // sums at the curve's end would be zero.
    if (p == 0) {
        const double lo = u[static_cast<std::size_t>(i)], hi = u[static_cast<std::size_t>(i + 1)];
        if (t == t_end)
            return lo < hi && hi == t_end ? 1.0 : 0.0;
        return lo <= t && t < hi ? 1.0 : 0.0;
    }
    // The two terms blend the functions of the next lower degree. Repeated knots make a
    // denominator zero; such a term is skipped, which is the usual reading of 0/0 as 0.
    double v = 0.0;
    const double a0 = u[static_cast<std::size_t>(i)], a1 = u[static_cast<std::size_t>(i + p)];
    const double b0 = u[static_cast<std::size_t>(i + 1)], b1 = u[static_cast<std::size_t>(i + p + 1)];
    if (a1 > a0)
        v += (t - a0) / (a1 - a0) * basis(u, i, p - 1, t, t_end);
    if (b1 > b0)
        v += (b1 - t) / (b1 - b0) * basis(u, i + 1, p - 1, t, t_end);
    return v;
}

// The rational curve of the record's points, weights and full knot vector.
FH_Pt3 direct(const std::vector<FH_Pt3>& p, const std::vector<double>& w, const std::vector<double>& u, int degree,
              double t)
{
    // With n points the parameter range ends at u[n]. For 5 points of degree 3 over
    // 0,0,0,0,0.5,2,2,2,2 that is u[5] = 2. The parameter t has to lie inside the range, since the
    // basis functions vanish outside a clamped knot vector and the division below would have no
    // weight to divide by.
    const double t_end = u[p.size()];
    FH_Pt3 sum;
    double weight = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // The weight goes into the basis value once, so numerator and denominator use the same
        // factor. With all weights 1 the denominator sums to 1 and the result is the plain
        // B-spline.
        const double b = basis(u, static_cast<int>(i), degree, t, t_end) * w[i];
        sum = sum + p[i] * b;
        weight += b;
    }
    return sum * (1.0 / weight);
}

// Copies the positions out in list order. Each entry is dereferenced, so the list may not hold a
// null point.
std::vector<FH_Pt3> coords(const Cltn<ST_PointNode*>& list)
{
    std::vector<FH_Pt3> out;
    for (ST_PointNode* p : list)
        out.push_back(p->coords());
    return out;
}

// Reads the text so that every record sits at the index its number is
// written with (index = number - 1), as a compacted gapless file would.
void read_numbered(const std::string& text, ST_NodeChart& chart)
{
    // After plain reading a record's index equals its file number; moving it down by one makes #5
    // sit at index 4, which is the index written as "#5". Without the shift the expected texts in
    // the tests would be off by one.
    st_read_text(text, chart);
    for (ST_RecNode* node : chart.rec_list())
        chart.move_to(node, chart.rec_index(node) - 1);
}

// Record n of a chart read by read_numbered.
ST_RecNode* rec(ST_NodeChart& chart, long n)
{
    return chart.rec_node(n - 1);
}

// GoogleTest builds a new fixture for each test, so each starts with an empty chart. Tests that
// need several files with the same record numbers use local charts beside this one.
class Curves : public ::testing::Test {
protected:
    ST_NodeChart chart;
    void read(const std::string& data) { read_numbered(st_file_around(data), chart); }
    // Reads into a chart of its own, so a refused text leaves the fixture's chart as it was. The
    // result is the posted error's code, or an empty string when the reading succeeds.
    std::string posted_reading(const std::string& data)
    {
        return st_posted([&] {
            ST_NodeChart other;
            read_numbered(st_file_around(data), other);
        });
    }
    // The cast is unchecked: the caller has to know the class of record n from the text it has
    // read.
    template <class T>
    T* at(long n)
    {
        return static_cast<T*>(rec(chart, n));
    }
    // Goes through the curve view, which is null for a record that offers none, such as a PCURVE.
    // The view is not tested here, so n has to name a record that has one.
    std::unique_ptr<FH_Curve3D> convert(long n) { return st_curve_view(rec(chart, n))->make_fh_curve(); }
};

}  // namespace

// Follows one circle through reading, writing and conversion. The framework has no circle type of
// its own here: the result is an ellipse whose ratio is 1 and whose major axis is the reference
// direction times the radius.
TEST_F(Curves, CircleRecordTextAndConversion)
{
    read(placement() + "#5=CIRCLE('round',#4,25.4);\n");
    auto* circle = at<ST_CircleNode>(5);
    EXPECT_EQ(circle->radius, 25.4);
    EXPECT_EQ(circle->name_copy(), "round");
    // The name is read and kept on the node, yet the written record carries 'NONE' in its place.
    EXPECT_EQ(written(chart, circle), "#5 = CIRCLE ( 'NONE', #4, 25.4 ) ;\n");
    EXPECT_EQ(st_curve_view(circle)->curve_kind(), 1);
    auto curve = convert(5);
    ASSERT_EQ(curve->type(), FH_ELLIPSE_CURVE);
    const auto& e = static_cast<const FH_Ellipse&>(*curve);
    EXPECT_EQ(e.centre(), FH_Pt3(1, 2, 3));
    EXPECT_EQ(e.normal(), FH_Pt3(0, 0, 1));
    EXPECT_EQ(e.major_axis(), FH_Pt3(25.4, 0, 0));
    EXPECT_EQ(e.ratio(), 1.0);
    // The angle is measured from the reference direction towards axis x ref, here from x towards
    // y, and z stays at the placement's 3.
    for (double t : {0.0, 1.0, 4.0})
        expect_near(e.evaluate(t), FH_Pt3(1 + 25.4 * std::cos(t), 2 + 25.4 * std::sin(t), 3));
}

// The framework's major axis is the longer one, while the record may give its semi-axes in either
// order. With 10 and 20 the major axis turns to the placement's y direction, (0, 20, 0), and the
// ratio is 10 / 20 = 0.5; with 20 and 10 it stays on x and the ratio is 0.5 again.
TEST_F(Curves, EllipseConversionTable)
{
    // a1 lies along the placement's reference direction and a2 across it; major and ratio are what
    // the framework curve must hold after the longer one is chosen.
    struct Case {
        const char* axis;
        const char* ref;
        double a1, a2;
        FH_Pt3 major;
        double ratio;
    } cases[] = {
        {"0.,0.,1.", "1.,0.,0.", 10, 20, FH_Pt3(0, 20, 0), 0.5},
        {"0.,0.,1.", "1.,0.,0.", 20, 10, FH_Pt3(20, 0, 0), 0.5},
        {"0.,0.,1.", "1.,0.,0.", 10, 10, FH_Pt3(10, 0, 0), 1.0},
        {"0.,0.,5.", "2.,0.,0.", 10, 20, FH_Pt3(0, 20, 0), 0.5},  // non-unit ratios: the same curve
        {"0.,0.,5.", "2.,0.,0.", 20, 10, FH_Pt3(20, 0, 0), 0.5},
    };
    for (const Case& c : cases) {
        // Each row reuses #1 to #5, so it needs a chart of its own.
        ST_NodeChart fresh;
        // std::to_string on a double gives "10.000000", which has the decimal point a STEP real
        // needs.
        read_numbered(st_file_around(placement(c.axis, c.ref) + "#5=ELLIPSE('',#4," + std::to_string(c.a1) + "," +
                                    std::to_string(c.a2) + ");\n"),
                     fresh);
        auto curve = st_curve_view(rec(fresh, 5))->make_fh_curve();
        const auto& e = static_cast<const FH_Ellipse&>(*curve);
        expect_near(e.major_axis(), c.major);
        EXPECT_EQ(e.ratio(), c.ratio);
        expect_near(e.normal(), FH_Pt3(0, 0, 1));
        // Every point satisfies the ellipse's equation in the placement's frame.
        for (double t : {0.3, 2.0}) {
            // After an exchange of axes t = 0 lies on the y direction, so a formula in t would
            // differ between the rows. The equation holds for both orders; z is not part of it,
            // the normal having been compared above.
            const FH_Pt3 d = e.evaluate(t) - FH_Pt3(1, 2, 3);
            EXPECT_NEAR(d.x() * d.x() / (c.a1 * c.a1) + d.y() * d.y() / (c.a2 * c.a2), 1.0, 1e-12);
        }
    }
    // The zero and the negative size are accepted by the reader; it is the conversion that refuses
    // them, so such a file can still be read.
    read(placement() + "#15=ELLIPSE('e',#4,20.,10.);\n#16=ELLIPSE('',#4,0.,10.);\n#17=CIRCLE('',#4,-1.);\n");
    EXPECT_EQ(written(chart, rec(chart, 15)), "#15 = ELLIPSE ( 'NONE', #4, 20., 10. ) ;\n");
    EXPECT_EQ(st_posted([&] { convert(16); }), "ST_UNSUPPORTED_CURVE_TYPE");
    EXPECT_EQ(st_posted([&] { convert(17); }), "ST_UNSUPPORTED_CURVE_TYPE");
    // A node made by hand has no placement. Converting it has to post an error rather than follow
    // the null pointer.
    ST_CircleNode unplaced;
    EXPECT_EQ(st_posted([&] { unplaced.make_fh_curve(); }), "BL_MALFORMED_PTR");
}

// The curves of pcurves: conics in a surface's parameter space, on a 2D
// placement. They read and write back as read (with their 2D point and
// direction); only a 3D placement gives a framework curve.
TEST_F(Curves, ConicsOnTwoDimensionalPlacements)
{
    const std::string placement_2d = "#1=CARTESIAN_POINT('',(1.5,-2.));\n#2=DIRECTION('',(0.,1.));\n"
                                     "#3=AXIS2_PLACEMENT_2D('',#1,#2);\n";
    // The kind numbers are those curve_kind() returns: 1 circle, 2 ellipse, 12 hyperbola, 16
    // parabola. They do not depend on whether the placement is 2D or 3D.
    struct Case {
        const char* record;
        const char* written;
        int kind;
    } cases[] = {
        {"#4=CIRCLE('',#3,3.);\n", "#4 = CIRCLE ( 'NONE', #3, 3. ) ;\n", 1},
        {"#4=ELLIPSE('e',#3,12.,5.);\n", "#4 = ELLIPSE ( 'NONE', #3, 12., 5. ) ;\n", 2},
        {"#4=HYPERBOLA('',#3,2.,1.);\n", "#4 = HYPERBOLA ( 'NONE', #3, 2., 1. ) ;\n", 12},
        {"#4=PARABOLA('',#3,0.5);\n", "#4 = PARABOLA ( 'NONE', #3, 0.5 ) ;\n", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        ST_NodeChart fresh;
        read_numbered(st_file_around(placement_2d + c.record), fresh);
        auto* conic = static_cast<ST_ConicNode*>(rec(fresh, 4));
        // A conic keeps its placement in one of two members by the placement's dimension. Code
        // that uses position must allow for null here, since only position_2d is set.
        EXPECT_EQ(conic->position, nullptr);
        ASSERT_EQ(conic->position_2d, rec(fresh, 3));
        EXPECT_EQ(conic->position_2d->location, rec(fresh, 1));
        EXPECT_EQ(written(fresh, conic), c.written);
        // The point and the direction come back with two coordinates; a third one added on the way
        // out would turn them into 3D records.
        EXPECT_EQ(written(fresh, rec(fresh, 1)), "#1 = CARTESIAN_POINT ( 'NONE',  ( 1.5, -2. ) ) ;\n");
        EXPECT_EQ(written(fresh, rec(fresh, 2)), "#2 = DIRECTION ( 'NONE',  ( 0., 1. ) ) ;\n");
        EXPECT_EQ(written(fresh, rec(fresh, 3)), "#3 = AXIS2_PLACEMENT_2D ( 'NONE', #1, #2 ) ;\n");
        EXPECT_EQ(st_curve_view(conic)->curve_kind(), c.kind);
        // The view exists and reports its kind, so a caller learns only at the conversion that no
        // 3D curve can be made.
        EXPECT_EQ(st_posted([&] { st_curve_view(conic)->make_fh_curve(); }), "ST_UNSUPPORTED_CURVE_TYPE");
    }
    // A position that is no placement is a malformed reference, as before.
    EXPECT_EQ(posted_reading(placement_2d + "#4=CIRCLE('',#1,3.);\n"), "BL_MALFORMED_PTR");
    EXPECT_EQ(posted_reading(placement_2d + "#4=CIRCLE('',#2,3.);\n"), "BL_MALFORMED_PTR");
}

// A pcurve as OpenCASCADE writes it: its definitional representation holds a
// 2D circle in a parametric 2D context; all of it is written back, nothing is
// left out.
TEST_F(Curves, PcurveKeepsItsRepresentationAndTwoDimensionalContext)
{
    // The context record is a complex instance split by line breaks in odd places, as exporters
    // do. The breaks are not kept: the expected text below has plain spaces.
    read(placement() + "#5=PLANE('',#4);\n#6=CARTESIAN_POINT('',(0.,0.));\n#7=DIRECTION('',(1.,0.));\n"
                       "#8=AXIS2_PLACEMENT_2D('',#6,#7);\n#9=CIRCLE('',#8,3.);\n"
                       "#10=( GEOMETRIC_REPRESENTATION_CONTEXT(2) \nPARAMETRIC_REPRESENTATION_CONTEXT() "
                       "REPRESENTATION_CONTEXT('2D SPACE',''\n  ) );\n"
                       "#11=DEFINITIONAL_REPRESENTATION('',(#9),#10);\n#12=PCURVE('',#5,#11);\n");
    // The streamed message is evaluated only when the check fails, that is when at least one
    // warning exists, so index 0 is valid there.
    EXPECT_TRUE(chart.warnings().empty()) << chart.warnings()[0].text();
    EXPECT_EQ(written(chart, rec(chart, 10)), "#10 =( GEOMETRIC_REPRESENTATION_CONTEXT ( 2 ) "
                                              "PARAMETRIC_REPRESENTATION_CONTEXT ( ) REPRESENTATION_CONTEXT ( '2D "
                                              "SPACE', '' ) );\n");
    // These two records come out with their parameters as read: the empty name stays '' and is not
    // replaced by 'NONE', and the spacing differs from that of the conics.
    EXPECT_EQ(written(chart, rec(chart, 11)), "#11 = DEFINITIONAL_REPRESENTATION ('',(#9),#10) ;\n");
    EXPECT_EQ(written(chart, rec(chart, 12)), "#12 = PCURVE ('',#5,#11) ;\n");
    EXPECT_EQ(written(chart, rec(chart, 9)), "#9 = CIRCLE ( 'NONE', #8, 3. ) ;\n");
}

// Checks both open conics, and for the parabola three placements: unit directions (#4), an axis of
// length 2 (#9) and one with both directions left out as $ (#11).
TEST_F(Curves, HyperbolaAndParabola)
{
    read(placement() + "#5=HYPERBOLA('',#4,2.,3.);\n#6=PARABOLA('',#4,0.25);\n" +
         "#7=DIRECTION('',(0.,0.,2.));\n#9=AXIS2_PLACEMENT_3D('',#1,#7,#3);\n#10=PARABOLA('',#9,1.);\n"
         "#11=AXIS2_PLACEMENT_3D('',#1,$,$);\n#12=PARABOLA('',#11,1.);\n");
    EXPECT_EQ(written(chart, rec(chart, 5)), "#5 = HYPERBOLA ( 'NONE', #4, 2., 3. ) ;\n");
    EXPECT_EQ(written(chart, rec(chart, 6)), "#6 = PARABOLA ( 'NONE', #4, 0.25 ) ;\n");
    auto h = convert(5);
    ASSERT_EQ(h->type(), FH_HYPERBOLA_CURVE);
    const auto& hyperbola = static_cast<const FH_Hyperbola&>(*h);
    // The half axes carry the record's sizes: 2 along the reference direction and 3 along axis x
    // ref.
    EXPECT_EQ(hyperbola.major_axis(), FH_Pt3(2, 0, 0));
    EXPECT_EQ(hyperbola.minor_axis(), FH_Pt3(0, 3, 0));
    expect_near(hyperbola.evaluate(0.5), FH_Pt3(1 + 2 * std::cosh(0.5), 2 + 3 * std::sinh(0.5), 3));

    // The third vector is axis x ref and keeps the axis's length: (0,0,2) x (1,0,0) = (0,2,0) for
    // #10. For #12 the omitted directions count as z and x, which gives (0,1,0) as for #6.
    struct Case {
        long record;
        FH_Pt3 third;
    } cases[] = {{6, FH_Pt3(0, 1, 0)}, {10, FH_Pt3(0, 2, 0)}, {12, FH_Pt3(0, 1, 0)}};
    for (const Case& c : cases) {
        auto p = convert(c.record);
        ASSERT_EQ(p->type(), FH_PARABOLA_CURVE);
        const auto& parabola = static_cast<const FH_Parabola&>(*p);
        EXPECT_EQ(parabola.location(), FH_Pt3(1, 2, 3));
        EXPECT_EQ(parabola.ref(), FH_Pt3(1, 0, 0));
        EXPECT_EQ(parabola.third(), c.third);
    }
    EXPECT_EQ(st_curve_view(rec(chart, 6))->curve_kind(), 16);
    EXPECT_EQ(st_curve_view(rec(chart, 5))->curve_kind(), 12);
}

// The export chooses the record from the ratio: 1 gives a CIRCLE, 0.5 an ELLIPSE. Each exported
// conic brings its own placement, point and two directions into the chart.
TEST_F(Curves, ConicsExportAsCircleOrEllipse)
{
    // A circle: ratio 1.
    ST_Curve3D* c = make_st_curve(chart, FH_Ellipse(FH_Pt3(0, 0, 1), FH_Pt3(0, 0, 2), FH_Pt3(0, 10, 0), 1.0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->curve_kind(), 1);
    EXPECT_EQ(static_cast<ST_CircleNode*>(c->rec_node())->radius, 10.0);
    auto* position = static_cast<ST_CircleNode*>(c->rec_node())->position;
    EXPECT_EQ(position->axis->ratios(), FH_Pt3(0, 0, 2));  // the normal as held
    EXPECT_EQ(position->ref_direction->ratios(), FH_Pt3(0, 1, 0));
    // An ellipse of ratio 0.5 keeps both semi-axes.
    const FH_Ellipse flat(FH_Pt3(1, 2, 3), FH_Pt3(0, 0, 1), FH_Pt3(10, 0, 0), 0.5);
    ST_Curve3D* e = make_st_curve(chart, flat);
    EXPECT_EQ(e->curve_kind(), 2);
    auto* ellipse = static_cast<ST_EllipseNode*>(e->rec_node());
    EXPECT_EQ(ellipse->semi_axis_1, 10.0);
    // The second semi-axis is the major length times the ratio, 10 * 0.5 = 5.
    EXPECT_EQ(ellipse->semi_axis_2, 5.0);
    // The circle and its four helper records hold #1 to #5, so the ellipse is #6 and its placement
    // #7.
    EXPECT_EQ(written(chart, ellipse), "#6 = ELLIPSE ( 'NONE', #7, 10., 5. ) ;\n");
    auto back = e->make_fh_curve();
    // The longer semi-axis is written first, so reading it back exchanges no axes and both curves
    // can be compared at the same parameter.
    const auto& round_trip = static_cast<const FH_Ellipse&>(*back);
    for (double t : {0.0, 1.0, 2.5})
        expect_near(round_trip.evaluate(t), flat.evaluate(t));
    // Types without a record are assertions; nothing is made.
    const auto before = chart.rec_list().size();
    EXPECT_EQ(st_posted([&] { make_st_curve(chart, FH_Hyperbola(FH_Pt3(), FH_Pt3(0, 0, 1), FH_Pt3(1, 0, 0),
                                                                FH_Pt3(0, 1, 0))); }),
              "BL_ASSERTION_FAILURE");
    EXPECT_EQ(chart.rec_list().size(), before);
    // A line becomes a LINE.
    EXPECT_EQ(make_st_curve(chart, FH_Line(FH_Pt3(), FH_Pt3(1, 0, 0)))->curve_kind(), 0);
}

// One good record is read and written, then a table of variants shows what the reader refuses and
// what it lets pass.
TEST_F(Curves, BsplineWithKnotsReadsChecksAndWrites)
{
    read(points(4) + "#12=B_SPLINE_CURVE_WITH_KNOTS('b',3,(" + refs(4) +
         "),.UNSPECIFIED.,.F.,.F.,(4,4),(0.,1.),.UNSPECIFIED.);\n");
    auto* b = at<ST_BsplineCurveNode>(12);
    EXPECT_EQ(b->data.degree, 3);
    EXPECT_EQ(b->data.control_points.n_obj(), 4);
    EXPECT_EQ(st_curve_view(b)->curve_kind(), 5);
    EXPECT_EQ(written(chart, b), "#12 = B_SPLINE_CURVE_WITH_KNOTS ( 'NONE', 3, ( #8, #9, #10, #11 ), .UNSPECIFIED., "
                                 ".F., .F., (4,4 ), (0.,1. ), .UNSPECIFIED. ) ;\n");
    // The debug form prints the two logical flags as 0 and the knot type as a word, while the
    // written record has .F. and an enumeration between dots.
    std::string dump;
    BL_OStream debug_out(dump);
    b->debug(debug_out);
    EXPECT_NE(dump.find(" ) UNSPECIFIED 0 0\n\t (4,4 ) (0.,1. ) UNSPECIFIED_KNOTS \n"), std::string::npos) << dump;

    const std::string head = points(5) + "#20=B_SPLINE_CURVE_WITH_KNOTS('',";
    // An empty code means that the text is read without an error. The multiplicities must add up
    // to points + degree + 1: (3,4) gives 7 where 4 + 3 + 1 = 8 is needed. Other rows keep that
    // sum right and break one rule: (4,4) with three knots, (4,0,4) with a zero multiplicity, two
    // points for degree 3 with (3,3).
    struct Case {
        std::string body;
        const char* code;
    } cases[] = {
        {"3,(" + refs(4) + "),.UNSPECIFIED.,.F.,.F.,(3,4),(0.,1.),.UNSPECIFIED.);", "ST_INCONS_SPLINE_CURVE_DATA"},
        {"3,(" + refs(4) + "),.UNSPECIFIED.,.F.,.F.,(4,4),(0.,1.,2.),.UNSPECIFIED.);", "ST_INCONS_SPLINE_CURVE_DATA"},
        {"3,(" + refs(4) + "),.UNSPECIFIED.,.F.,.F.,(4,0,4),(0.,.5,1.),.UNSPECIFIED.);",
         "ST_INCONS_SPLINE_CURVE_DATA"},
        {"0,(" + refs(4) + "),.UNSPECIFIED.,.F.,.F.,(2,2),(0.,1.),.UNSPECIFIED.);", "ST_INCONS_SPLINE_CURVE_DATA"},
        {"3,(#8,$,#10,#11),.UNSPECIFIED.,.F.,.F.,(4,4),(0.,1.),.UNSPECIFIED.);", "ST_INCONS_SPLINE_CURVE_DATA"},
        {"3,(#8,#9),.UNSPECIFIED.,.F.,.F.,(3,3),(0.,1.),.UNSPECIFIED.);", "ST_INCONS_SPLINE_CURVE_DATA"},
        {"3,(" + refs(4) + "),.OVAL.,.F.,.F.,(4,4),(0.,1.),.UNSPECIFIED.);", "BL_PARSE_ERROR"},
        {"3,(" + refs(4) + "),.UNSPECIFIED.,.X.,.F.,(4,4),(0.,1.),.UNSPECIFIED.);", "BL_MALFORMED_PTR"},
        {"3,(" + refs(4) + "),.UNSPECIFIED.,.F.,.F.,(4,4),(0.,1.),);", "BL_PARSE_ERROR"},
        {"3,(" + refs(4) + "),.UNSPECIFIED.,.U.,.F.,(4,4),(0.,1.),.ODD_KNOTS.);", ""},
        {"3,(" + refs(4) + "),.UNSPECIFIED.,.F.,.F.,(4,4),(0.,1.),.PIECEWISE_BEZIER_KNOTS.);", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(posted_reading(head + c.body + "\n"), c.code) << c.body;

    // Rows 9 and 10 are the two accepted variants, picked by position: a row inserted before them
    // shifts these indices.
    ST_NodeChart other;
    read_numbered(st_file_around(head + cases[9].body + "\n"), other);
    auto* odd = static_cast<ST_BsplineCurveNode*>(rec(other, 20));
    EXPECT_EQ(odd->knot_type, 3);  // a word outside the three reads as unspecified
    // The unknown value .U. is stored as 0, the same as .F., so the difference is lost after
    // reading.
    EXPECT_EQ(odd->data.closed, 0);
    ST_NodeChart bezier_knots;
    read_numbered(st_file_around(head + cases[10].body + "\n"), bezier_knots);
    EXPECT_EQ(static_cast<ST_BsplineCurveNode*>(rec(bezier_knots, 20))->knot_type, 2);
}

// The file gives an end knot degree + 1 times, the framework degree times. So (4,1,4) becomes
// (3,1,3) on conversion and the export adds the two back; inner knots keep their count.
TEST_F(Curves, FileMultiplicitiesConvertToTheFrameworkAndBack)
{
    // The spans are of unequal length, 0.5 and 1.5, so a conversion that kept the multiplicities
    // but lost the knot values would show in the evaluation.
    read(points(5) + "#20=B_SPLINE_CURVE_WITH_KNOTS('',3,(" + refs(5) +
         "),.UNSPECIFIED.,.F.,.F.,(4,1,4),(0.,0.5,2.),.UNSPECIFIED.);\n");
    auto curve = convert(20);
    ASSERT_EQ(curve->type(), FH_BSPLINE_CURVE);
    const auto& bs = static_cast<const FH_Bs3Curve&>(*curve);
    ASSERT_EQ(bs.knots().n_brk(), 3);
    EXPECT_EQ(bs.knots().mult(0), 3);
    EXPECT_EQ(bs.knots().mult(1), 1);
    EXPECT_EQ(bs.knots().mult(2), 3);
    EXPECT_EQ(bs.is_rational(), 0);
    EXPECT_EQ(bs.sanity(), 1);
    // The framework's value evaluates as the record's curve.
    const std::vector<FH_Pt3> p = coords(at<ST_BsplineCurveNode>(20)->data.control_points);
    // The direct formula takes the file's knot vector with four-fold ends, 9 knots = 5 points + 3
    // + 1, and all weights 1 for a plain B-spline.
    const std::vector<double> w(5, 1.0), u{0, 0, 0, 0, 0.5, 2, 2, 2, 2};
    // The parameters cover both ends, the inner knot at 0.5 and the inside of each span.
    for (double t : {0.0, 0.25, 0.5, 1.3, 2.0})
        expect_near(bs.evaluate(t), direct(p, w, u, 3, t));

    // Export writes (4,1,4) back.
    ST_NodeChart out;
    ST_Curve3D* view = make_st_curve(out, bs);
    ASSERT_EQ(view->curve_kind(), 5);
    auto* node = static_cast<ST_BsplineCurveNode*>(view->rec_node());
    EXPECT_EQ(node->multiplicities[0], 4);
    EXPECT_EQ(node->multiplicities[1], 1);
    EXPECT_EQ(node->multiplicities[2], 4);
    EXPECT_EQ(written(out, node), "#1 = B_SPLINE_CURVE_WITH_KNOTS ( 'NONE', 3, ( #2, #3, #4, #5, #6 ), "
                                  ".UNSPECIFIED., .F., .F., (4,1,4 ), (0.,0.5,2. ), .UNSPECIFIED. ) ;\n");
    auto again = view->make_fh_curve();
    EXPECT_EQ(static_cast<const FH_Bs3Curve&>(*again).knots(), bs.knots());

    // A framework curve that fails its sanity is an assertion, and nothing is made.
    FH_KnotSeq short_knots(3);
    short_knots.add(0, 3);
    short_knots.add(1, 3);
    FH_Bs3Curve broken(short_knots, {FH_Pt4({0, 0, 0}, 1), FH_Pt4({1, 0, 0}, 1)}, 0);
    const auto before = out.rec_list().size();
    EXPECT_EQ(st_posted([&] { make_st_curve(out, broken); }), "BL_ASSERTION_FAILURE");
    EXPECT_EQ(out.rec_list().size(), before);
}

// A rational curve has no simple record that holds its weights, so it is written as a complex
// instance with a component each for points, knots and weights. The test then reads that text back
// and expects the same curve.
TEST_F(Curves, RationalExportWritesTheComplexRecord)
{
    // Degree 2 with end multiplicity 2 in the framework; the record has to show (3,3).
    FH_KnotSeq knots(2);
    knots.add(0.0, 2);
    knots.add(1.0, 2);
    FH_Bs3Curve arc(knots,
                    {FH_Pt4::homogeneous(0, 0, 0, 1), FH_Pt4::homogeneous(2, 2, 0, 2), FH_Pt4::homogeneous(4, 0, 0, 1)},
                    0);
    // The middle point is given in homogeneous form as (2,2,0) with weight 2. The record stores
    // the divided position (1,1,0) and the weight apart; the other two have weight 1 and stay as
    // they are.
    ST_Curve3D* view = make_st_curve(chart, arc);
    ASSERT_EQ(view->curve_kind(), 6);
    chart.compact();
    ST_FileHeader header;
    const std::string text = st_write_text(chart, header);
    EXPECT_NE(text.find("#1 =( B_SPLINE_CURVE ( 2, ( #2, #3, #4 ), .UNSPECIFIED., .F., .F. ) "
                        " B_SPLINE_CURVE_WITH_KNOTS ( (3,3 ), (0.,1. ), .UNSPECIFIED. ) "
                        " RATIONAL_B_SPLINE_CURVE ( (1.,2.,1. ) ) "
                        " CURVE ( )  BOUNDED_CURVE ( )  REPRESENTATION_ITEM ( '' ) "
                        " GEOMETRIC_REPRESENTATION_ITEM ( )  );\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("#3 = CARTESIAN_POINT ( 'NONE',  ( 1., 1., 0. ) ) ;"), std::string::npos);
    EXPECT_NE(text.find("#4 = CARTESIAN_POINT ( 'NONE',  ( 4., 0., 0. ) ) ;"), std::string::npos);

    // Read back through a record that refers to it: the same curve.
    ST_NodeChart back;
    // Cuts out the records between "DATA;\n", which is 6 characters long, and "ENDSEC;", so that
    // one more record can be appended and the whole wrapped as a new file.
    const std::string data = text.substr(text.find("DATA;\n") + 6);
    read_numbered(st_file_around(data.substr(0, data.find("ENDSEC;")) +
                                "#9=COMPOSITE_CURVE_SEGMENT(.CONTINUOUS.,.T.,#1);\n"),
                 back);
    auto curve = st_curve_view(rec(back, 1))->make_fh_curve();
    const auto& bs = static_cast<const FH_Bs3Curve&>(*curve);
    // Multiplying the stored position by its weight gives the homogeneous point again, (1,1,0) * 2
    // = (2,2,0), with no rounding for these numbers, so exact comparison is right.
    EXPECT_EQ(bs.control_plgn(), arc.control_plgn());
    EXPECT_EQ(bs.knots(), arc.knots());
    for (double t : {0.0, 0.5, 0.8})
        expect_near(bs.evaluate(t), arc.evaluate(t));
    // Homogeneous (0.5 * (2, 2, 0) + 0.25 * (4, 0, 0)) over the weight 0.25 + 1 + 0.25.
    expect_near(bs.evaluate(0.5), FH_Pt3(2.0 / 1.5, 1.0 / 1.5, 0));
}

// This instance has no knots component: QUASI_UNIFORM_CURVE stands for them, and the knots are
// worked out from the number of points and the degree.
TEST_F(Curves, ComplexQuasiUniformCurve)
{
    // The text stops before the closing bracket, so that #20 can add weights and #21 can go
    // without them. The two segments at the end refer to the instances as curves.
    const std::string complex = "(BOUNDED_CURVE()B_SPLINE_CURVE(3,(" + refs(6) +
                                "),.UNSPECIFIED.,.F.,.F.)CURVE()GEOMETRIC_REPRESENTATION_ITEM()QUASI_UNIFORM_CURVE()";
    read(points(6) + "#20=" + complex + "RATIONAL_B_SPLINE_CURVE((1.,2.,1.,1.,0.5,1.))REPRESENTATION_ITEM(''));\n" +
         "#21=" + complex + "REPRESENTATION_ITEM(''));\n#30=COMPOSITE_CURVE_SEGMENT(.CONTINUOUS.,.T.,#20);\n"
         "#31=COMPOSITE_CURVE_SEGMENT(.DISCONTINUOUS.,.F.,#21);\n");
    ST_Curve3D* view = st_curve_view(rec(chart, 20));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->curve_kind(), 6);
    auto curve = view->make_fh_curve();
    const auto& bs = static_cast<const FH_Bs3Curve&>(*curve);
    // Six points of degree 3 give the knots 0 to 6 - 3 = 3, four distinct values. The ends have
    // the framework's multiplicity 3, the inner knots 1.
    ASSERT_EQ(bs.knots().n_brk(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bs.knots().brk(i), i);
        EXPECT_EQ(bs.knots().mult(i), i == 0 || i == 3 ? 3 : 1);
    }
    EXPECT_EQ(bs.is_rational(), 1);
    // The control points belong to one component of the instance, which is reached from the record
    // by its class descriptor.
    const std::vector<FH_Pt3> p = coords(
        static_cast<ST_BspBaseCurveNode*>(rec(chart, 20)->attached(ST_BspBaseCurveNode::descriptor()))
            ->data.control_points);
    // The same knots in the file's counting, with four-fold ends: 10 values = 6 + 3 + 1.
    const std::vector<double> w{1, 2, 1, 1, 0.5, 1}, u{0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    for (double t : {0.0, 0.4, 1.5, 2.9, 3.0})
        expect_near(bs.evaluate(t), direct(p, w, u, 3, t));
    // Converting again gives the same knots.
    EXPECT_EQ(static_cast<const FH_Bs3Curve&>(*view->make_fh_curve()).knots(), bs.knots());
    // Without weights the instance is not converted.
    EXPECT_EQ(st_posted([&] { st_curve_view(rec(chart, 21))->make_fh_curve(); }), "ST_UNSUPPORTED_CURVE_TYPE");
    // The knot source is written back.
    EXPECT_EQ(written(chart, rec(chart, 20)),
              "#20 =( BOUNDED_CURVE ( )  B_SPLINE_CURVE ( 3, ( #8, #9, #10, #11, #12, #13 ), .UNSPECIFIED., .F., "
              ".F. )  CURVE ( )  GEOMETRIC_REPRESENTATION_ITEM ( )  QUASI_UNIFORM_CURVE ( )  "
              "RATIONAL_B_SPLINE_CURVE ( (1.,2.,1.,1.,0.5,1. ) )  REPRESENTATION_ITEM ( '' )  );\n");
    EXPECT_EQ(written(chart, rec(chart, 30)), "#30 = COMPOSITE_CURVE_SEGMENT ( .CONTINUOUS., .T., #20 ) ;\n");
}

// The checks come in two stages. Reading tests a component by itself, such as as many
// multiplicities as knots; whether knots, weights and points fit together is tested only at
// conversion, because these numbers sit in different components.
TEST_F(Curves, ComplexInstanceDataIsCheckedBeforeConversion)
{
    // The base component fixes 4 points and degree 2, so a full knot vector has 4 + 2 + 1 = 7
    // entries, as (3,1,3) gives. The outer bracket is left open for each row to close.
    const std::string base = "(BOUNDED_CURVE()B_SPLINE_CURVE(2,(" + refs(4) + "),.UNSPECIFIED.,.F.,.F.)";
    // In both code fields an empty string means no error. A row with a read_code is not converted,
    // so its convert_code has no effect.
    struct Case {
        std::string rest;
        const char* read_code;
        const char* convert_code;
    } cases[] = {
        {"B_SPLINE_CURVE_WITH_KNOTS((3,2,3),(0.,1.,2.),.UNSPECIFIED.)RATIONAL_B_SPLINE_CURVE((1.,1.,1.,1.)));", "",
         "ST_INCONS_SPLINE_CURVE_DATA"},  // 8 knots for 4 points of degree 2
        {"B_SPLINE_CURVE_WITH_KNOTS((3,1,3),(0.,2.),.UNSPECIFIED.)RATIONAL_B_SPLINE_CURVE((1.,1.,1.,1.)));",
         "ST_INCONS_SPLINE_CURVE_DATA", ""},
        {"B_SPLINE_CURVE_WITH_KNOTS((3,1,3),(0.,1.,2.),.UNSPECIFIED.)RATIONAL_B_SPLINE_CURVE((1.,1.,1.)));", "",
         "ST_INCONS_SPLINE_CURVE_DATA"},  // 3 weights for 4 points
        {"B_SPLINE_CURVE_WITH_KNOTS((3,1,3),(0.,1.,2.),.UNSPECIFIED.)RATIONAL_B_SPLINE_CURVE((1.,0.,1.,1.)));", "",
         "ST_INCONS_SPLINE_CURVE_DATA"},  // zero weight
        {"B_SPLINE_CURVE_WITH_KNOTS((3,1,3),(0.,1.,2.),.UNSPECIFIED.));", "", "ST_UNSUPPORTED_CURVE_TYPE"},
        {"RATIONAL_B_SPLINE_CURVE((1.,1.,1.,1.)));", "", "ST_UNSUPPORTED_CURVE_TYPE"},  // no knot source
        {"B_SPLINE_CURVE_WITH_KNOTS((3,1,3),(0.,0.5,1.),.UNSPECIFIED.)RATIONAL_B_SPLINE_CURVE((1.,1.,2.,1.)));", "",
         ""},
    };
    for (const Case& c : cases) {
        const std::string data = points(4) + "#20=" + base + c.rest + "\n#30=COMPOSITE_CURVE_SEGMENT(.CONTINUOUS.,.T.,#20);\n";
        EXPECT_EQ(posted_reading(data), c.read_code) << c.rest;
        // A refused file leaves no record to convert.
        if (*c.read_code)
            continue;
        ST_NodeChart fresh;
        read_numbered(st_file_around(data), fresh);
        EXPECT_EQ(st_posted([&] { st_curve_view(rec(fresh, 20))->make_fh_curve(); }), c.convert_code) << c.rest;
    }
    // A RATIONAL_B_SPLINE_CURVE written as a simple record has no components.
    read("#5=RATIONAL_B_SPLINE_CURVE(());\n");
    EXPECT_EQ(st_posted([&] { convert(5); }), "ST_UNSUPPORTED_CURVE_TYPE");
}

// The reader leaves a placeholder for a complex instance until something asks for it as a curve.
// The first request builds the curve and later ones have to return the same object, or two owners
// of one edge curve would hold different ones.
TEST_F(Curves, CurveOfClaimsAComplexInstanceOnce)
{
    read(points(3) + "#20=(BOUNDED_CURVE()B_SPLINE_CURVE(2,(" + refs(3) +
         "),.UNSPECIFIED.,.F.,.F.)B_SPLINE_CURVE_WITH_KNOTS((3,3),(0.,1.),.UNSPECIFIED.)CURVE()"
         "GEOMETRIC_REPRESENTATION_ITEM()RATIONAL_B_SPLINE_CURVE((1.,1.,1.))REPRESENTATION_ITEM(''));\n");
    ST_RecNode* placeholder = rec(chart, 20);
    const auto before = chart.rec_list().size();
    ST_Curve3D* first = st_curve_of(placeholder, chart);
    // Uses the second entry point on the same placeholder, so the two functions have to agree on
    // the claimed instance.
    ST_Curve3D* second = curve_of(placeholder, chart);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->curve_kind(), 6);
    // The record count grows by one over both calls, and the list of complex instances holds a
    // single entry.
    EXPECT_EQ(chart.rec_list().size(), before + 1);
    EXPECT_EQ(chart.complex_list().n_obj(), 1);
    // A missing reference gives null without an error, while a record that is no curve, here the
    // point #8, posts one.
    EXPECT_EQ(st_curve_of(nullptr, chart), nullptr);
    EXPECT_EQ(st_posted([&] { st_curve_of(rec(chart, 8), chart); }), "BL_MALFORMED_PTR");
}

// A Bezier record is kept for writing only: it has a view and a kind, but the conversion refuses
// it.
TEST_F(Curves, BezierReadsWritesAndRefusesConversion)
{
    read(points(4) + "#12=BEZIER_CURVE('bz',3,(" + refs(4) + "),.UNSPECIFIED.,.F.,.T.);\n");
    auto* bz = at<ST_BezierCurveNode>(12);
    EXPECT_EQ(bz->data.self_intersect, 1);
    EXPECT_EQ(written(chart, bz), "#12 = BEZIER_CURVE ( 'NONE', 3, ( #8, #9, #10, #11 ), .UNSPECIFIED., .F.,.T. ) ;\n");
    EXPECT_EQ(st_curve_view(bz)->curve_kind(), 15);
    EXPECT_EQ(st_posted([&] { convert(12); }), "ST_UNSUPPORTED_CURVE_TYPE");
}

// A quasi-uniform record gives no knots; they follow from points and degree as in the complex
// form. The plain uniform record is read and written but not converted.
TEST_F(Curves, QuasiUniformAndUniformRecords)
{
    // #20 has 6 points of degree 3, hence knots 0 to 3. #21 has as few points as degree 2 allows,
    // 3, hence only the knots 0 and 1, and its form and closed flag differ from the defaults to
    // show that they are written back.
    read(points(6) + "#20=QUASI_UNIFORM_CURVE('',3,(" + refs(6) + "),.UNSPECIFIED.,.F.,.F.);\n" +
         "#21=QUASI_UNIFORM_CURVE('',2,(#8,#9,#10),.POLYLINE_FORM.,.T.,.F.);\n" +
         "#22=UNIFORM_CURVE('',2,(#8,#9,#10),.UNSPECIFIED.,.F.,.F.);\n");
    auto curve = convert(20);
    const auto& bs = static_cast<const FH_Bs3Curve&>(*curve);
    ASSERT_EQ(bs.knots().n_brk(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bs.knots().brk(i), i);
        EXPECT_EQ(bs.knots().mult(i), i == 0 || i == 3 ? 3 : 1);
    }
    const std::vector<FH_Pt3> p = coords(at<ST_QuasiUniformCurveNode>(20)->data.control_points);
    for (double t : {0.2, 1.0, 2.7})
        expect_near(bs.evaluate(t), direct(p, std::vector<double>(6, 1.0), {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, 3, t));
    auto small = convert(21);
    const auto& quadratic = static_cast<const FH_Bs3Curve&>(*small);
    ASSERT_EQ(quadratic.knots().n_brk(), 2);
    // Degree 2 gives end multiplicity 2 in the framework, where the file's counting would have 3.
    EXPECT_EQ(quadratic.knots().mult(0), 2);
    EXPECT_EQ(quadratic.knots().mult(1), 2);
    EXPECT_EQ(written(chart, rec(chart, 21)),
              "#21 = QUASI_UNIFORM_CURVE ( 'NONE', 2, ( #8, #9, #10 ), .POLYLINE_FORM., .T.,.F. ) ;\n");
    EXPECT_EQ(written(chart, rec(chart, 22)),
              "#22 = UNIFORM_CURVE ( 'NONE', 2, ( #8, #9, #10 ), .UNSPECIFIED., .F.,.F. ) ;\n");
    EXPECT_EQ(st_curve_view(rec(chart, 20))->curve_kind(), 19);
    EXPECT_EQ(st_curve_view(rec(chart, 22))->curve_kind(), 23);
    EXPECT_EQ(st_posted([&] { convert(22); }), "ST_UNSUPPORTED_CURVE_TYPE");
    // As many points as the degree (or fewer) carry no curve.
    EXPECT_EQ(posted_reading(points(3) + "#20=QUASI_UNIFORM_CURVE('',3,(#8,#9,#10),.UNSPECIFIED.,.F.,.F.);\n"),
              "ST_INCONS_SPLINE_CURVE_DATA");
}

// These records are read and written but not converted. The text also has references to records
// defined further down, as #6 to #7, and empty lists in #22 and #26.
TEST_F(Curves, CompositeCurvesSegmentsReplicasAndPolylines)
{
    read(points(3) + placement() + "#5=CIRCLE('',#4,2.);\n#6=LINE('',#1,#7);\n#7=VECTOR('',#2,1.);\n"
         "#17=COMPOSITE_CURVE_SEGMENT(.CONTINUOUS.,.T.,#5);\n#18=COMPOSITE_CURVE_SEGMENT(.CONT_SAME_GRADIENT.,.F.,#6);\n"
         "#19=COMPOSITE_CURVE_SEGMENT(.DISCONTINUOUS.,.T.,#5);\n"
         "#20=COMPOSITE_CURVE('cc',(#17,#18,#19),.U.);\n#21=COMPOSITE_CURVE_ON_SURFACE('',(#17),.T.);\n"
         "#22=BOUNDARY_CURVE('',(),.F.);\n#23=OUTER_BOUNDARY_CURVE('',(#17,#18),.F.);\n"
         "#24=CURVE_REPLICA('',#5,#1);\n#25=POLYLINE('',(#8,#9,#10));\n#26=POLYLINE('',());\n");
    // The .U. of the record comes out as .F., since the unknown value is not kept.
    EXPECT_EQ(written(chart, rec(chart, 20)), "#20 = COMPOSITE_CURVE ( 'NONE', ( #17, #18, #19 ),.F. ) ;\n");
    EXPECT_EQ(written(chart, rec(chart, 21)), "#21 = COMPOSITE_CURVE_ON_SURFACE ( 'NONE', ( #17 ),.T. ) ;\n");
    EXPECT_EQ(written(chart, rec(chart, 22)), "#22 = BOUNDARY_CURVE ( 'NONE', ( ),.F. ) ;\n");
    EXPECT_EQ(written(chart, rec(chart, 23)), "#23 = OUTER_BOUNDARY_CURVE ( 'NONE', ( #17, #18 ),.F. ) ;\n");
    EXPECT_EQ(written(chart, rec(chart, 17)), "#17 = COMPOSITE_CURVE_SEGMENT ( .CONTINUOUS., .T., #5 ) ;\n");
    EXPECT_EQ(written(chart, rec(chart, 18)),
              "#18 = COMPOSITE_CURVE_SEGMENT ( .CONT_SAME_GRADIENT., .F., #6 ) ;\n");
    EXPECT_EQ(written(chart, rec(chart, 24)), "#24 = CURVE_REPLICA ( 'NONE', #5, #1 ) ;\n");
    EXPECT_EQ(written(chart, rec(chart, 25)), "#25 = POLYLINE ( 'NONE', ( #8, #9, #10 ) ) ;\n");
    EXPECT_EQ(written(chart, rec(chart, 26)), "#26 = POLYLINE ( 'NONE', ( ) ) ;\n");
    EXPECT_EQ(at<ST_CompositeCurveNode>(20)->data.segments[1], rec(chart, 18));
    // The transition word is held as a number, 2 for .CONT_SAME_GRADIENT., and written back as the
    // word.
    EXPECT_EQ(at<ST_CompositeCurveSegmentNode>(18)->transition, 2);

    // Each of these records has a view with its own kind number, although the conversion posts the
    // same error for all of them.
    struct Kind {
        long record;
        int kind;
    } kinds[] = {{20, 8}, {21, 10}, {22, 7}, {17, 9}, {24, 11}, {25, 17}};
    for (const Kind& k : kinds) {
        EXPECT_EQ(st_curve_view(rec(chart, k.record))->curve_kind(), k.kind);
        EXPECT_EQ(st_posted([&] { convert(k.record); }), "ST_UNSUPPORTED_CURVE_TYPE") << k.record;
    }
    // An outer boundary curve is written like the others but has no view, so callers that ask for
    // one must expect null.
    EXPECT_EQ(st_curve_view(rec(chart, 23)), nullptr);
    EXPECT_EQ(posted_reading(placement() + "#5=CIRCLE('',#4,2.);\n#17=COMPOSITE_CURVE_SEGMENT(.SMOOTH.,.T.,#5);\n"),
              "BL_PARSE_ERROR");
}

// Covers curves that point at a 3D curve and at surfaces or pcurves. Converting one means
// converting its 3D curve, provided its kind and master representation allow that.
TEST_F(Curves, CurvesOnSurfacesReadTheirReferencesAndWriteThemBack)
{
    // #12 names #99, which no record defines: the reading goes on and leaves a warning, checked
    // further down. #22 mixes a pcurve with a surface, and #21 has a polyline as its 3D curve.
    read(placement() + "#5=PLANE('',#4);\n#6=PLANE('',#4);\n#7=PLANE('',#4);\n#9=VECTOR('',#2,1.);\n"
         "#10=LINE('',#1,#9);\n#11=POLYLINE('',(#1));\n"
         "#12=DEFINITIONAL_REPRESENTATION('',(#10),#99);\n#13=PCURVE('p',#5,#12);\n"
         "#20=SURFACE_CURVE('s',#10,(#5,#6,#7),.CURVE_3D.);\n#21=SURFACE_CURVE('',#11,(#5),.CURVE_3D.);\n"
         "#22=SEAM_CURVE('',#10,(#13,#6),.PCURVE_S1.);\n#23=INTERSECTION_CURVE('',#10,(#5,#6),.PCURVE_S1.);\n"
         "#24=INTERSECTION_CURVE('',#10,(#5,#6),.CURVE_3D.);\n#25=DEGENERATE_PCURVE('d',#5,#12);\n"
         "#26=EVALUATED_DEGENERATE_PCURVE('',#5,#12,#1);\n");
    auto* surface_curve = at<ST_SurfCrvNode>(20);
    // Only two surface entries are held although the record lists three: #5 stays in entry 0 and
    // #7 takes entry 1 from #6. The written record below still names all three.
    EXPECT_EQ(surface_curve->associated_geometry_entry(0), st_surface_view(rec(chart, 5)));
    EXPECT_EQ(surface_curve->associated_geometry_entry(1), st_surface_view(rec(chart, 7)));  // the last one stays
    EXPECT_EQ(surface_curve->master_representation, 1);
    auto line = convert(20);
    EXPECT_EQ(line->type(), FH_LINE_CURVE);
    EXPECT_EQ(static_cast<const FH_Line&>(*line).point(), FH_Pt3(1, 2, 3));
    // The surface curve itself could be converted; the error comes from the polyline underneath.
    EXPECT_EQ(st_posted([&] { convert(21); }), "ST_UNSUPPORTED_CURVE_TYPE");
    EXPECT_EQ(convert(22)->type(), FH_LINE_CURVE);  // a seam's 3D curve
    // #23 and #24 differ only in the master representation: with .PCURVE_S1. the intersection
    // curve is refused, with .CURVE_3D. it converts. The seam #22 converts although it too names
    // .PCURVE_S1.
    EXPECT_EQ(st_posted([&] { convert(23); }), "ST_UNSUPPORTED_CURVE_TYPE");
    EXPECT_EQ(convert(24)->type(), FH_LINE_CURVE);
    EXPECT_EQ(at<ST_SeamCrvNode>(22)->associated_geometry_entry(0), nullptr);  // a pcurve has no surface view

    struct Kind {
        long record;
        int kind;
    } kinds[] = {{20, 14}, {22, 21}, {24, 24}};
    for (const Kind& k : kinds)
        EXPECT_EQ(st_curve_view(rec(chart, k.record))->curve_kind(), k.kind);
    EXPECT_EQ(st_curve_view(rec(chart, 13)), nullptr);

    EXPECT_EQ(written(chart, rec(chart, 20)), "#20 = SURFACE_CURVE ( 'NONE', #10, ( #5, #6, #7 ), .CURVE_3D. ) ;\n");
    EXPECT_EQ(written(chart, rec(chart, 22)), "#22 = SEAM_CURVE ( 'NONE', #10, ( #13, #6 ), .PCURVE_S1. ) ;\n");
    EXPECT_EQ(written(chart, rec(chart, 23)),
              "#23 = INTERSECTION_CURVE ( 'NONE', #10, ( #5, #6 ), .PCURVE_S1. ) ;\n");
    // The pcurves and their definitional representation keep their text; their
    // references follow renumbering. The context the representation names is
    // not defined: it is written as missing, and the chart says so.
    EXPECT_EQ(written(chart, rec(chart, 13)), "#13 = PCURVE ('p',#5,#12) ;\n");
    EXPECT_EQ(written(chart, rec(chart, 12)), "#12 = DEFINITIONAL_REPRESENTATION ('',(#10),$) ;\n");
    ASSERT_EQ(chart.warnings().size(), 1u);
    EXPECT_EQ(chart.warnings()[0].text(), "#99 (not defined) is left out of #12 DEFINITIONAL_REPRESENTATION");
    // The nodes are picked up by their old numbers first; after compact() the same numbers would
    // find other records.
    ST_RecNode* pcurve = rec(chart, 13);
    ST_RecNode* evaluated = rec(chart, 26);
    ST_RecNode* seam = rec(chart, 22);
    chart.compact();  // #9 .. #13, #20 .. #26 become #8 .. #19
    EXPECT_EQ(written(chart, pcurve), "#12 = PCURVE ('p',#5,#11) ;\n");
    EXPECT_EQ(written(chart, evaluated), "#19 = EVALUATED_DEGENERATE_PCURVE ('',#5,#11,#1) ;\n");
    EXPECT_EQ(written(chart, seam), "#15 = SEAM_CURVE ( 'NONE', #9, ( #12, #6 ), .PCURVE_S1. ) ;\n");
}

// The 3D curve is a complex instance, which is claimed through the record that refers to it. The
// converted curve has to carry its weights.
TEST_F(Curves, IntersectionCurveOverAComplexBsplineConverts)
{
    read(points(3) + placement("0.,0.,1.", "1.,0.,0.") + "#5=PLANE('',#4);\n#6=PLANE('',#4);\n" +
         "#20=(BOUNDED_CURVE()B_SPLINE_CURVE(2,(" + refs(3) +
         "),.UNSPECIFIED.,.F.,.F.)B_SPLINE_CURVE_WITH_KNOTS((3,3),(0.,1.),.UNSPECIFIED.)CURVE()"
         "GEOMETRIC_REPRESENTATION_ITEM()RATIONAL_B_SPLINE_CURVE((1.,3.,1.))REPRESENTATION_ITEM(''));\n"
         "#21=INTERSECTION_CURVE('',#20,(#5,#6),.CURVE_3D.);\n#22=PCURVE('',#5,#20);\n");
    auto curve = convert(21);
    ASSERT_EQ(curve->type(), FH_BSPLINE_CURVE);
    // The middle control point's homogeneous weight is the 3 of the record, which shows that the
    // conversion went through the complex instance.
    EXPECT_EQ(static_cast<const FH_Bs3Curve&>(*curve).control_plgn()[1].w(), 3.0);
    // The record holds the claimed curve's view, not the placeholder the reader made first.
    EXPECT_EQ(at<ST_IntersectionCurveNode>(21)->curve_3d, st_curve_view(rec(chart, 20)));
    ST_RecNode* intersection = rec(chart, 21);
    ST_RecNode* pcurve = rec(chart, 22);
    chart.compact();  // #8 .. #10, #20 .. #22 become #7 .. #12
    // The complex instance kept its place; the records referring to it still name it.
    EXPECT_EQ(written(chart, intersection), "#11 = INTERSECTION_CURVE ( 'NONE', #10, ( #5, #6 ), .CURVE_3D. ) ;\n");
    EXPECT_EQ(written(chart, pcurve), "#12 = PCURVE ('',#5,#10) ;\n");
}

// Written text has to be a fixed point: reading it and writing it again gives the same characters.
// The first writing already drops what is not kept, so the comparison starts from its result and
// not from the input.
TEST_F(Curves, AFileOfCurvesRoundTrips)
{
    read(points(5) + placement() + "#5=CIRCLE('',#4,25.4);\n#6=ELLIPSE('',#4,20.,10.);\n" +
         "#20=B_SPLINE_CURVE_WITH_KNOTS('',3,(" + refs(5) +
         "),.UNSPECIFIED.,.F.,.F.,(4,1,4),(0.,0.5,1.),.UNSPECIFIED.);\n"
         "#21=(BOUNDED_CURVE()B_SPLINE_CURVE(2,(#8,#9,#10),.UNSPECIFIED.,.F.,.F.)CURVE()"
         "GEOMETRIC_REPRESENTATION_ITEM()QUASI_UNIFORM_CURVE()RATIONAL_B_SPLINE_CURVE((1.,2.,1.))"
         "REPRESENTATION_ITEM(''));\n"
         "#22=COMPOSITE_CURVE_SEGMENT(.CONTINUOUS.,.T.,#21);\n#23=COMPOSITE_CURVE('',(#22),.F.);\n");
    // Closes the gaps left by the unused numbers, so that read_numbered() finds a text numbered as
    // it expects and both texts number their records alike.
    chart.compact();
    ST_FileHeader header;
    const std::string first = st_write_text(chart, header);
    ST_NodeChart again;
    read_numbered(first, again);
    again.compact();
    EXPECT_EQ(st_write_text(again, header), first);
    // #22 became #14; its parent the complex instance, claimed and converted.
    auto* segment = static_cast<ST_CompositeCurveSegmentNode*>(rec(again, 14));
    // Confirms that number 14 still is the segment before its members are used, since the cast
    // above is unchecked. If records are added to the text, this number has to follow.
    ASSERT_EQ(segment->name().long_name(), std::string("COMPOSITE_CURVE_SEGMENT"));
    auto curve = st_curve_view(segment->parent_curve)->make_fh_curve();
    // Three points of degree 2 give the quasi-uniform knots 0 and 1.
    EXPECT_EQ(static_cast<const FH_Bs3Curve&>(*curve).knots().n_brk(), 2);
}

namespace {

// What direct() needs, for simple and complex records alike. The weights match the points one to
// one, and the knot vector has points + degree + 1 entries.
struct spline_record {
    int degree = 0;
    std::vector<FH_Pt3> points;
    std::vector<double> weights;
    std::vector<double> knot_vector;  // the file's knots, each repeated by its file multiplicity
};

// Repeats each knot by its count: (4,1,4) with (0, 0.5, 2) gives 0,0,0,0,0.5,2,2,2,2. The lists
// run in step, so there must be a multiplicity for each knot.
std::vector<double> expand(const Cltn<int>& multiplicities, const Cltn<double>& knots)
{
    std::vector<double> u;
    for (int i = 0; i < knots.n_obj(); ++i)
        for (int k = 0; k < multiplicities[i]; ++k)
            u.push_back(knots[i]);
    return u;
}

// The record's own description of a B-spline curve, without the framework.
bool spline_of(ST_RecNode* node, spline_record& out)
{
    // A simple record has no weights, so each point gets 1 and one formula serves both forms.
    if (auto* simple = dynamic_cast<ST_BsplineCurveNode*>(node)) {
        out.degree = simple->data.degree;
        out.points = coords(simple->data.control_points);
        out.weights.assign(out.points.size(), 1.0);
        out.knot_vector = expand(simple->multiplicities, simple->knots);
        return true;
    }
    // The parts of a complex instance hang on one record and are fetched by descriptor. Without
    // the points or the weights there is no curve to describe; the function then returns false
    // before it has changed out.
    auto* rational = dynamic_cast<ST_RationalBSpineCurveNode*>(node);
    if (!rational)
        return false;
    auto* base = static_cast<ST_BspBaseCurveNode*>(rational->attached(ST_BspBaseCurveNode::descriptor()));
    auto* weights = static_cast<ST_BspCrvWts*>(rational->attached(ST_BspCrvWts::descriptor()));
    if (!base || !weights)
        return false;
    out.degree = base->data.degree;
    out.points = coords(base->data.control_points);
    out.weights.assign(weights->weights.begin(), weights->weights.end());
    // Explicit knots are used when the instance has them; otherwise they are derived below as for
    // a quasi-uniform curve.
    if (auto* knots = static_cast<ST_BspCrvKnots*>(rational->attached(ST_BspCrvKnots::descriptor()))) {
        out.knot_vector = expand(knots->multiplicities_, knots->knots_);
    } else {
        // Quasi-uniform: 0 .. n - d, the ends d + 1 times.
        const int last = static_cast<int>(out.points.size()) - out.degree;
        out.knot_vector.clear();
        for (int i = 0; i <= last; ++i)
            for (int k = 0; k < (i == 0 || i == last ? out.degree + 1 : 1); ++k)
                out.knot_vector.push_back(i);
    }
    return true;
}

}  // namespace

// Every curve of the shared real files converts, and the framework's value
// evaluates as the record describes it (B-splines against the basis functions
// over the file's own knots, conics against their equations).
TEST(RealFileCurves, EveryConvertibleCurveEvaluatesAsItsRecord)
{
    // All six are needed: the totals at the end count the curves of the whole set.
    const char* files[] = {"flange-bspline.stp", "key-solid.stp", "key-surface-model.stp", "assembly-14products.stp",
                           "face-composite-bound.stp", "flange-analytic.stp"};
    // Counted so that the test cannot pass by finding no curves to check.
    int splines = 0, rationals = 0, conics = 0;
    for (const char* name : files) {
        const std::string text = st_file_text(std::string(KVO_SHARED_TESTDATA) + "/step/" + name);
        // An empty text means the file could not be used. The skip ends the whole test, not just
        // this file, because the totals would no longer fit.
        if (text.empty())
            GTEST_SKIP() << "shared STEP test data not found under " << KVO_SHARED_TESTDATA;
        // A file the library refuses (a record refers to an entity it has no
        // class for) is read with stand-in classes for those entities.
        std::unique_ptr<st_raw_lines> stand_ins;
        for (int attempt = 0; attempt < 2; ++attempt) {
            ST_NodeChart probe;
            // fmemopen() wants a non-const buffer; the stream is opened for reading only, so the
            // text is not changed through it.
            std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
            ST_File_Reader reader(file, probe);
            try {
                reader.read();
                std::fclose(file);
                break;
            } catch (const BL_Error& error) {
                // Closed before the assertions, which return from the test when they fail.
                std::fclose(file);
                ASSERT_EQ(error.code(), "BL_ENTITY_NOT_SUPPORTED") << name << ": " << error.what();
                ASSERT_EQ(attempt, 0) << name << " is refused with stand-ins: " << error.what();
                stand_ins = std::make_unique<st_raw_lines>(text);
            }
        }
        ST_NodeChart chart;
        std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
        ST_File_Reader reader(file, chart);
        reader.read();
        std::fclose(file);
        // The edges that would claim the B-spline instances have no class
        // here: claim them as an edge's reader does.
        for (ST_RecNode* node : chart.rec_list())
            if (node->is_complex() && node->attached(ST_BspBaseCurveNode::descriptor()))
                st_curve_of(node, chart);
        // Claiming adds records to the chart, so this step comes after the claims and not straight
        // after reading.
        chart.post_read();
        for (ST_RecNode* node : chart.rec_list()) {
            ST_Curve3D* view = st_curve_view(node);
            if (!view)
                continue;
            // Kind 5 is the simple B-spline with knots and kind 6 the rational complex one. Other
            // kinds are passed over and not counted.
            const int kind = view->curve_kind();
            if (kind == 5 || kind == 6) {
                spline_record r;
                ASSERT_TRUE(spline_of(node, r)) << name << " #" << node->instance_number();
                auto curve = view->make_fh_curve();
                const auto& bs = static_cast<const FH_Bs3Curve&>(*curve);
                ASSERT_EQ(bs.sanity(), 1) << name << " #" << node->instance_number();
                // The parameter range of a B-spline runs from u[degree] to u[n]. For
                // 0,0,0,0,0.5,2,2,2,2 with 5 points of degree 3 that is u[3] = 0 to u[5] = 2.
                const double a = r.knot_vector[static_cast<std::size_t>(r.degree)];
                const double b = r.knot_vector[r.points.size()];
                EXPECT_EQ(bs.start(), a);
                EXPECT_EQ(bs.end(), b);
                // Fractions of the range: both ends, where the multiplicities matter most, and
                // three values inside it.
                for (double f : {0.0, 0.31, 0.5, 0.77, 1.0}) {
                    const double t = a + f * (b - a);
                    const FH_Pt3 expected = direct(r.points, r.weights, r.knot_vector, r.degree, t);
                    // The tolerance grows with the distance from the origin, because the rounding
                    // error of real coordinates does too.
                    expect_near(bs.evaluate(t), expected, 1e-9 * (1.0 + expected.norm()));
                }
                (kind == 6 ? rationals : splines)++;
            } else if (kind == 1 || kind == 2) {
                auto curve = view->make_fh_curve();
                const auto& e = static_cast<const FH_Ellipse&>(*curve);
                const FH_Pt3 major = e.major_axis(), minor = e.minor_axis();
                for (double t : {0.0, 1.0, 2.5}) {
                    const FH_Pt3 d = e.evaluate(t) - e.centre();
                    // Here % is the dot product. u and v are the point's coordinates in units of
                    // the major and minor axis, so a circle and an ellipse both satisfy u*u + v*v
                    // = 1.
                    const double u = (d % major) / (major % major), v = (d % minor) / (minor % minor);
                    EXPECT_NEAR(u * u + v * v, 1.0, 1e-9);
                    // The offset from the centre has no part along the normal, so the point lies
                    // in the conic's plane.
                    EXPECT_NEAR(d % e.normal(), 0.0, 1e-9 * (1.0 + major.norm()));
                }
                ++conics;
            }
        }
    }
    // These totals belong to the six files listed above and have to be counted anew if that list
    // or the files change. A lower number means that curves lost their view or changed their kind.
    EXPECT_EQ(splines, 50);
    EXPECT_EQ(rationals, 23);
    EXPECT_EQ(conics, 160);
}
