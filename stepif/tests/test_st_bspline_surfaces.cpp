// B-spline, Bezier, uniform and quasi-uniform surface records and the complex
// rational B-spline surface: record texts, reading forms, conversions checked
// by evaluating surface points against closed forms, and the export.

#include "entities/st_bspline_surface.h"
#include "entities/st_elementary_surface.h"
#include "st_surface_test_support.h"
#include "st_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace {

std::string written(ST_NodeChart& chart, ST_RecNode* node)
{
    return st_record_written(chart, node);
}

void expect_near(const FH_Pt3& a, const FH_Pt3& b, double tol = 1e-12)
{
    expect_point_near(a, b, tol);
}

// Formats a number with the same stream class the tests hand to the debug output, so one string
// can serve both as input and as expected text. The stream has to put its output into `text` at
// once, as the string is returned while the stream still exists.
std::string real_text(double v)
{
    std::string text;
    BL_OStream out(text);
    out << v;
    return text;
}

// CARTESIAN_POINT records #1 .. #rows*columns at point(i, j), u-major, and
// the grid text that names them.
struct point_grid {
    // The point records, each ended by a newline, ready to stand in front of a surface record.
    std::string records;
    // The nested list of references to those points, as it appears inside a surface record.
    std::string grid;
};

// Point (i, j) gets the number i * columns + j + 1. For 2 rows and 2 columns the grid reads
// ((#1,#2),(#3,#4)), so #3 is point (1, 0).
template <class F>
point_grid make_grid(int rows, int columns, F point)
{
    point_grid g;
    g.grid = "(";
    int n = 1;
    for (int i = 0; i < rows; ++i) {
        g.grid += i ? ",(" : "(";
        // The number is stepped with the column but not reset with it, so it runs on from one row
        // to the next.
        for (int j = 0; j < columns; ++j, ++n) {
            const FH_Pt3 p = point(i, j);
            g.records += "#" + std::to_string(n) + "=CARTESIAN_POINT('',(" + real_text(p.x()) + "," +
                         real_text(p.y()) + "," + real_text(p.z()) + "));\n";
            // The separator goes before each entry but the first, which keeps a trailing comma out
            // of the list.
            g.grid += (j ? ",#" : "#") + std::to_string(n);
        }
        g.grid += ")";
    }
    g.grid += ")";
    return g;
}

// With z = i * j the four corners do not lie in one plane, so swapped rows and columns or a lost
// point would show. Despite the name, larger grids reach beyond 1.
FH_Pt3 unit_square(int i, int j)
{
    return FH_Pt3(i, j, i * j);
}

// Holds one chart per test. Records are looked up by file number, which is valid as long as the
// chart has not been compacted.
class BsplineSurfaces : public ::testing::Test {
protected:
    ST_NodeChart chart;
    void read(const std::string& data) { st_read_text(st_file_around(data), chart); }
    // Each call converts the record anew and gives the caller a surface of its own. Several tests
    // convert a record twice to compare the results.
    std::unique_ptr<FH_Surface3D> convert(long n) { return surface_of(chart.rec_node(n), chart)->make_fh_surface(); }
    // The type must be 6 for the cast to be valid. The result refers into the surface the pointer
    // owns, so the caller has to keep that pointer for as long as it uses the reference.
    const FH_Bs3Surface& as_bspline(const std::unique_ptr<FH_Surface3D>& s)
    {
        EXPECT_EQ(s->type(), 6);
        return static_cast<const FH_Bs3Surface&>(*s);
    }
};

// The four points of a 1 by 1 patch, numbered from #16 on. Numbers below that are free for the
// filler records of the test.
const char* const patch_points =
    "#16=CARTESIAN_POINT('',(0.,0.,0.));\n#17=CARTESIAN_POINT('',(0.,1.,0.));\n"
    "#18=CARTESIAN_POINT('',(1.,0.,0.));\n#19=CARTESIAN_POINT('',(1.,1.,1.));\n";

// `record` is the number used in the file, which can differ from the surface under test: one case
// writes the record that refers to the surface.
struct text_case {
    const char* data;
    long record;
    const char* text;
};

}  // namespace

// Compares the written form with the read one, exact to the blanks, for simple records and for
// complex instances.
TEST(BsplineSurfaceTexts, RecordsAndComponentsWriteAsRead)
{
    // What is read is not always what is written. Names become 'NONE', a .U. flag becomes .F., and
    // the short keywords BZRSRF and BSSWK come back long. The knot form .ODD_KNOTS. turns into
    // .UNSPECIFIED., while .PIECEWISE_BEZIER_KNOTS. is kept. Each complex instance comes with a
    // record that refers to it, because that record is what claims it during reading.
    const text_case cases[] = {
        {"#20=BEZIER_SURFACE('b',1,1,((#16,#17),(#18,#19)),.UNSPECIFIED.,.F.,.F.,.F.);\n", 20,
         "#20 = BEZIER_SURFACE ( 'NONE', 1, 1, ( ( #16, #17 ), ( #18, #19 ) ), .UNSPECIFIED., .F., .F.,.F. ) ;\n"},
        {"#20=BZRSRF('',1,1,( ( #16 , #17 ) , ( #18 , #19 ) ),.QUADRATIC_SURF.,.T.,.U.,.T.);\n", 20,
         "#20 = BEZIER_SURFACE ( 'NONE', 1, 1, ( ( #16, #17 ), ( #18, #19 ) ), .QUADRATIC_SURF., .T., .F.,.T. ) ;\n"},
        {"#20=B_SPLINE_SURFACE_WITH_KNOTS('',1,1,((#16,#17),(#18,#19)),.UNSPECIFIED.,.F.,.F.,.F.,(2,2),(2,2),"
         "(0.,1.),(-1.,2.5),.UNSPECIFIED.);\n",
         20,
         "#20 = B_SPLINE_SURFACE_WITH_KNOTS ( 'NONE', 1, 1, ( ( #16, #17 ), ( #18, #19 ) ), .UNSPECIFIED., .F., .F., "
         ".F., ( 2, 2 ), ( 2, 2 ), ( 0., 1. ), ( -1., 2.5 ), .UNSPECIFIED. ) ;\n"},
        {"#20=BSSWK('',1,1,((#16,#17),(#18,#19)),.PLANE_SURF.,.F.,.T.,.F.,(2,2),(2,2),(0.,1.),(0.,1.),.ODD_KNOTS.);\n", 20,
         "#20 = B_SPLINE_SURFACE_WITH_KNOTS ( 'NONE', 1, 1, ( ( #16, #17 ), ( #18, #19 ) ), .PLANE_SURF., .F., .T., "
         ".F., ( 2, 2 ), ( 2, 2 ), ( 0., 1. ), ( 0., 1. ), .UNSPECIFIED. ) ;\n"},
        {"#20=BSSWK('',1,1,((#16,#17),(#18,#19)),.PLANE_SURF.,.F.,.T.,.F.,(2,2),(2,2),(0.,1.),(0.,1.),"
         ".PIECEWISE_BEZIER_KNOTS.);\n",
         20,
         "#20 = B_SPLINE_SURFACE_WITH_KNOTS ( 'NONE', 1, 1, ( ( #16, #17 ), ( #18, #19 ) ), .PLANE_SURF., .F., .T., "
         ".F., ( 2, 2 ), ( 2, 2 ), ( 0., 1. ), ( 0., 1. ), .PIECEWISE_BEZIER_KNOTS. ) ;\n"},
        // The complex rational surface: components in the file's order.
        {"#20=(BOUNDED_SURFACE()B_SPLINE_SURFACE(1,1,((#16,#17),(#18,#19)),.UNSPECIFIED.,.F.,.F.,.F.)"
         "B_SPLINE_SURFACE_WITH_KNOTS((2,2),(2,2),(0.,1.),(0.,1.),.UNSPECIFIED.)GEOMETRIC_REPRESENTATION_ITEM()"
         "RATIONAL_B_SPLINE_SURFACE(((1.,0.5),(2.,1.)))REPRESENTATION_ITEM('')SURFACE());\n"
         "#21=PLANE('',$);\n#22=CURVE_BOUNDED_SURFACE('',#20,(#16),.T.);\n",
         20,
         "#20 =( BOUNDED_SURFACE ( )  B_SPLINE_SURFACE ( 1, 1, ( ( #16, #17 ), ( #18, #19 ) ), .UNSPECIFIED., .F., "
         ".F., .F. )  B_SPLINE_SURFACE_WITH_KNOTS ( (2,2 ), (2,2 ), (0.,1. ), (0.,1. ), .UNSPECIFIED. )  "
         "GEOMETRIC_REPRESENTATION_ITEM ( )  RATIONAL_B_SPLINE_SURFACE ( ( (1.,0.5), (2.,1.)) )  "
         "REPRESENTATION_ITEM ( '' )  SURFACE ( )  );\n"},
        // A curve-bounded surface over a complex instance names the record of the instance.
        {"#20=(BOUNDED_SURFACE()B_SPLINE_SURFACE(1,1,((#16,#17),(#18,#19)),.UNSPECIFIED.,.F.,.F.,.F.)"
         "QUASI_UNIFORM_SURFACE()RATIONAL_B_SPLINE_SURFACE(((1.,1.),(1.,1.)))SURFACE());\n"
         "#21=CURVE_BOUNDED_SURFACE('',#20,(#16),.T.);\n",
         21, "#21 = CURVE_BOUNDED_SURFACE ( 'NONE', #20, ( #16 ),.T. ) ;\n"},
        {"#20=(BOUNDED_SURFACE()B_SPLINE_SURFACE(1,1,((#16,#17),(#18,#19)),.UNSPECIFIED.,.F.,.F.,.F.)"
         "QUASI_UNIFORM_SURFACE()RATIONAL_B_SPLINE_SURFACE(((1.,1.),(1.,1.)))SURFACE());\n"
         "#21=CURVE_BOUNDED_SURFACE('',#20,(#16),.T.);\n",
         20,
         "#20 =( BOUNDED_SURFACE ( )  B_SPLINE_SURFACE ( 1, 1, ( ( #16, #17 ), ( #18, #19 ) ), .UNSPECIFIED., .F., "
         ".F., .F. )  QUASI_UNIFORM_SURFACE ( )  RATIONAL_B_SPLINE_SURFACE ( ( (1.,1.), (1.,1.)) )  SURFACE ( )  );\n"},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.data);
        ST_NodeChart chart;
        std::string data;
        // Fills #1 to #15. Without these records compacting would close the gap and the points
        // would no longer be written as #16 to #19.
        for (int n = 1; n < 16; ++n)
            data += "#" + std::to_string(n) + "=DIRECTION('',(0.,0.,1.));\n";
        st_read_text(st_file_around(data + patch_points + c.data), chart);
        chart.compact();
        // With no gaps left, the record with file number n is at index n - 1.
        EXPECT_EQ(written(chart, chart.rec_node(c.record - 1)), c.text);
    }
}

// The same check for the two record types that carry no knots. Here too an unknown flag is written
// as .F. and the short keywords QSUNSR and UNFSRF as their long names.
TEST(BsplineSurfaceTexts, UniformAndQuasiUniformRecords)
{
    const text_case cases[] = {
        {"#5=QUASI_UNIFORM_SURFACE('q',1,1,((#1,#2),(#3,#4)),.UNSPECIFIED.,.F.,.F.,.F.);\n", 5,
         "#5 = QUASI_UNIFORM_SURFACE ( 'NONE', 1, 1, ( ( #1, #2 ), ( #3, #4 ) ), .UNSPECIFIED., .F., .F.,.F. ) ;\n"},
        {"#5=QSUNSR('',1,1,((#1,#2),(#3,#4)),.RULED_SURF.,.T.,.F.,.U.);\n", 5,
         "#5 = QUASI_UNIFORM_SURFACE ( 'NONE', 1, 1, ( ( #1, #2 ), ( #3, #4 ) ), .RULED_SURF., .T., .F.,.F. ) ;\n"},
        {"#5=UNIFORM_SURFACE('',1,1,((#1,#2),(#3,#4)),.UNSPECIFIED.,.F.,.T.,.F.);\n", 5,
         "#5 = UNIFORM_SURFACE ( 'NONE', 1, 1, ( ( #1, #2 ), ( #3, #4 ) ), .UNSPECIFIED., .F., .T.,.F. ) ;\n"},
        {"#5=UNFSRF('',1,1,((#1,#2),(#3,#4)),.SURF_OF_LINEAR_EXTRUSION.,.F.,.F.,.T.);\n", 5,
         "#5 = UNIFORM_SURFACE ( 'NONE', 1, 1, ( ( #1, #2 ), ( #3, #4 ) ), .SURF_OF_LINEAR_EXTRUSION., .F., "
         ".F.,.T. ) ;\n"},
    };
    // The points take #1 to #4 and the surface is #5, so no filler is needed to keep the numbers
    // through compacting.
    const point_grid g = make_grid(2, 2, unit_square);
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.data);
        ST_NodeChart chart;
        st_read_text(st_file_around(g.records + c.data), chart);
        chart.compact();
        EXPECT_EQ(written(chart, chart.rec_node(c.record - 1)), c.text);
    }
}

// The file and the framework count end knots differently. The test converts one way, checks points
// against a formula of its own, and converts back.
TEST_F(BsplineSurfaces, KnotRecordsConvertToTheFrameworkConventionAndBack)
{
    // Degree 3 in u over 4 rows (multiplicities 4, 4: one Bezier span), degree
    // 1 in v over 3 columns (2, 1, 2).
    const point_grid g = make_grid(4, 3, [](int i, int j) { return FH_Pt3(i, j, i * i + j); });
    read(g.records + "#20=B_SPLINE_SURFACE_WITH_KNOTS('',3,1," + g.grid +
         ",.UNSPECIFIED.,.F.,.F.,.F.,(4,4),(2,1,2),(0.,1.),(0.,1.,2.),.UNSPECIFIED.);\n");
    // The lists fit the file's rule that the multiplicities add up to points + degree + 1: 4 + 4 =
    // 4 + 3 + 1 in u and 2 + 1 + 2 = 3 + 1 + 1 in v.
    auto surface = convert(20);
    const FH_Bs3Surface& s = as_bspline(surface);
    // The framework holds one less at either end: (4,4) becomes (3,3) and (2,1,2) becomes (1,1,1),
    // with the inner knot unchanged. The number of breaks is asserted first because the
    // multiplicities are then read by index.
    ASSERT_EQ(s.u_knots().n_brk(), 2);
    EXPECT_EQ(s.u_knots().mult(0), 3);
    EXPECT_EQ(s.u_knots().mult(1), 3);
    ASSERT_EQ(s.v_knots().n_brk(), 3);
    EXPECT_EQ(s.v_knots().mult(0), 1);
    EXPECT_EQ(s.v_knots().mult(1), 1);
    EXPECT_EQ(s.v_knots().mult(2), 1);
    EXPECT_FALSE(s.is_rational());
    // Closed form: a cubic Bezier in u of x = i, z = i^2 (so x = 3u, z = 9u^2 - 3u...),
    // piecewise linear in v.
    auto bernstein = [](int i, double t) {
        // The binomial coefficients of a cubic. The four values add up to 1 for any t.
        const double c[] = {1, 3, 3, 1};
        return c[i] * std::pow(t, i) * std::pow(1 - t, 3 - i);
    };
    // The values include both ends of each range and, for v, points on either side of the inner
    // knot at 1.
    for (double u : {0.0, 0.25, 0.6, 1.0})
        for (double v : {0.0, 0.5, 1.3, 2.0}) {
            FH_Pt3 expected;
            // The knots in v lie at 0, 1 and 2, so the span is also the number of its left column
            // and t the distance from it. For v = 1.3 that is span 1 and t = 0.3; for v = 2 it is
            // span 1 and t = 1.
            const int span = v < 1.0 ? 0 : 1;
            const double t = v - span;
            // Blends the two columns along v first and then weighs the four rows in u. For u = 0.6
            // and v = 1.3 this gives x = 1.8, y = 1.3 and z = 3.96 + 1.3 = 5.26.
            for (int i = 0; i < 4; ++i) {
                const FH_Pt3 a(i, span, i * i + span), b(i, span + 1, i * i + span + 1);
                expected = expected + (a * (1 - t) + b * t) * bernstein(i, u);
            }
            expect_near(s.evaluate(u, v), expected);
        }
    // Exported again: the file's multiplicities come back.
    ST_NodeChart exported;
    // A surface without weights is exported as the simple knot record, kind 6. The rational test
    // below expects kind 7, the complex one.
    ST_Surface3D* view = make_st_surface(exported, s);
    ASSERT_EQ(view->surface_kind(), 6);
    const std::string text = written(exported, view->rec_node());
    EXPECT_NE(text.find(".UNSPECIFIED., .F., .F., .F., ( 4, 4 ), ( 2, 1, 2 ), ( 0., 1. ), ( 0., 1., 2. ), "
                        ".UNSPECIFIED. ) ;\n"),
              std::string::npos)
        << text;
    // 53 is the length of the expected head, which ends just before the first point reference.
    EXPECT_EQ(text.substr(0, 53), "#1 = B_SPLINE_SURFACE_WITH_KNOTS ( 'NONE', 3, 1, ( ( ");
    EXPECT_EQ(exported.rec_list().size(), 13);  // the record and its 12 points, numbered after it
}

// Takes a rational surface from the file to the framework, out to a new chart, through a text and
// back again, and compares both the record and the points.
TEST_F(BsplineSurfaces, RationalSurfacesConvertExportAndReadBackUnchanged)
{
    // A quarter cylinder of radius 2: a rational quadratic arc in u, a line in v.
    const double h = std::sqrt(0.5);
    // The control polygon of a quarter circle of radius 2. The middle point is the corner where
    // the end tangents meet, and with the weight sqrt(0.5) the arc becomes an exact circle.
    const FH_Pt3 arc[] = {FH_Pt3(2, 0, 0), FH_Pt3(2, 2, 0), FH_Pt3(0, 2, 0)};
    const point_grid g = make_grid(3, 2, [&](int i, int j) { return arc[i] + FH_Pt3(0, 0, 3.0 * j); });
    // The weight is formatted once, so the data read and the record expected after the export hold
    // the same digits.
    const std::string w = real_text(h);
    // The offset surface #21 is there to refer to #20, so that the complex instance is claimed
    // while the file is read.
    read(g.records + "#20=(BOUNDED_SURFACE()B_SPLINE_SURFACE(2,1," + g.grid +
         ",.CYLINDRICAL_SURF.,.F.,.F.,.F.)B_SPLINE_SURFACE_WITH_KNOTS((3,3),(2,2),(0.,1.),(0.,1.),"
         ".PIECEWISE_BEZIER_KNOTS.)GEOMETRIC_REPRESENTATION_ITEM()RATIONAL_B_SPLINE_SURFACE(((1.,1.),(" +
         w + "," + w + "),(1.,1.)))REPRESENTATION_ITEM('')SURFACE());\n#21=OFFSET_SURFACE('',#20,0.,.F.);\n");
    auto surface = convert(20);
    const FH_Bs3Surface& s = as_bspline(surface);
    EXPECT_TRUE(s.is_rational());
    EXPECT_EQ(s.n_u_cp(), 3);
    EXPECT_EQ(s.n_v_cp(), 2);
    // The check is against the cylinder itself: distance 2 from the axis, height 3v, and both
    // coordinates not below zero, which limits the arc to its quarter. Ignoring the weights would
    // leave the circle between the ends of the arc.
    for (double u : {0.0, 0.2, 0.5, 0.9, 1.0})
        for (double v : {0.0, 0.4, 1.0}) {
            const FH_Pt3 p = s.evaluate(u, v);
            EXPECT_NEAR(std::hypot(p.x(), p.y()), 2.0, 1e-12);  // on the cylinder
            EXPECT_NEAR(p.z(), 3.0 * v, 1e-12);
            EXPECT_GE(p.x(), -1e-12);
            EXPECT_GE(p.y(), -1e-12);
        }
    // Half way the point weights are 0.25, 0.5 * 0.7071 and 0.25, so x = (0.5 + 0.7071) / 0.8536 =
    // 1.4142, the point at 45 degrees.
    expect_near(s.evaluate(0.5, 0.0), FH_Pt3(std::sqrt(2.0), std::sqrt(2.0), 0));

    // Export: the seven components in attach order, points numbered after the record.
    ST_NodeChart exported;
    ST_Surface3D* view = make_st_surface(exported, s);
    ASSERT_EQ(view->surface_kind(), 7);
    // The surface form and the knot form read from the file are gone, because the export starts
    // from the framework surface alone. The components stand in the order the export attaches them
    // and not in the file's order. Point #4, checked next, is the middle one: it must be (2,2,0)
    // and not its product with the weight, about (1.41,1.41,0).
    EXPECT_EQ(written(exported, view->rec_node()),
              "#1 =( B_SPLINE_SURFACE ( 2, 1, ( ( #2, #3 ), ( #4, #5 ), ( #6, #7 ) ), .UNSPECIFIED., .F., .F., .F. )  "
              "B_SPLINE_SURFACE_WITH_KNOTS ( (3,3 ), (2,2 ), (0.,1. ), (0.,1. ), .UNSPECIFIED. )  "
              "RATIONAL_B_SPLINE_SURFACE ( ( (1.,1.), (" +
                  w + "," + w +
                  "), (1.,1.)) )  SURFACE ( )  BOUNDED_SURFACE ( )  REPRESENTATION_ITEM ( '' )  "
                  "GEOMETRIC_REPRESENTATION_ITEM ( )  );\n");
    // Points are written divided by their weight.
    EXPECT_EQ(static_cast<ST_PointNode*>(exported.rec_node(3))->coords(), FH_Pt3(2, 2, 0));

    // Written and read again (a face-like record claims the complex
    // instance): the same record text, the same surface.
    ST_FileHeader header;
    header.set_file_name("rational.stp");
    header.set_schema("CONFIG_CONTROL_DESIGN");
    std::string text = st_write_text(exported, header);
    // The search for ENDSEC starts at DATA, as the header section has an ENDSEC of its own before
    // that. The number #8 is free: the surface and its six points take #1 to #7.
    text.insert(text.find("ENDSEC;", text.find("DATA;")), "#8=OFFSET_SURFACE('',#1,0.,.F.);\n");
    ST_NodeChart back;
    st_read_text(text, back);
    // Looked up by file number, so this has to come before the chart is compacted. Afterwards the
    // same record is at index 0.
    auto again = surface_of(back.rec_node(1), back)->make_fh_surface();
    back.compact();
    EXPECT_EQ(written(back, back.rec_node(0)), written(exported, view->rec_node()));
    // Equal texts show that the record survived. Comparing points as well makes sure that the
    // weights and knots were read back into the same surface.
    for (double u : {0.1, 0.7})
        for (double v : {0.3, 0.8})
            expect_near(static_cast<const FH_Bs3Surface&>(*again).evaluate(u, v), s.evaluate(u, v));
}

// A quasi-uniform record carries no knots, so the conversion has to derive them from the degree
// and the number of points. The test covers the complex form, the simple form and a grid too small
// for its degree.
TEST_F(BsplineSurfaces, QuasiUniformKnotsAreImpliedAndRebuiltOnEveryConversion)
{
    const point_grid g = make_grid(5, 4, [](int i, int j) { return FH_Pt3(i, j, (i + j) % 2); });
    // Five rows of weights 1, 2, 1, 2, matching the grid of 5 by 4 points.
    std::string weights = "(";
    for (int i = 0; i < 5; ++i)
        weights += std::string(i ? "," : "") + "(1.,2.,1.,2.)";
    weights += ")";
    // The offset surface #29 claims the complex instance #30. For #31 only the grid text of the
    // second make_grid call is used, so its references #1 to #8 lead to the points of the first
    // grid.
    read(g.records + "#30=(BOUNDED_SURFACE()B_SPLINE_SURFACE(3,2," + g.grid +
         ",.UNSPECIFIED.,.F.,.F.,.F.)QUASI_UNIFORM_SURFACE()RATIONAL_B_SPLINE_SURFACE(" + weights +
         ")SURFACE());\n#29=OFFSET_SURFACE('',#30,0.,.F.);\n"
         "#31=QUASI_UNIFORM_SURFACE('',2,1," +
         make_grid(4, 2, [](int, int) { return FH_Pt3(); }).grid.replace(0, 0, "") +
         ",.UNSPECIFIED.,.F.,.F.,.F.);\n"
         "#32=QUASI_UNIFORM_SURFACE('',2,1,((#1,#2),(#3,#4)),.UNSPECIFIED.,.F.,.F.,.F.);\n");
    auto first = convert(30);
    const FH_Bs3Surface& s = as_bspline(first);
    // Implied knots lie at 0, 1, 2 and so on, so a break equals its index. Only the multiplicities
    // differ from case to case and are passed in.
    auto expect_seq = [](const FH_KnotSeq& seq, std::vector<int> mults) {
        ASSERT_EQ(seq.n_brk(), static_cast<int>(mults.size()));
        for (int i = 0; i < seq.n_brk(); ++i) {
            EXPECT_EQ(seq.brk(i), i);
            EXPECT_EQ(seq.mult(i), mults[static_cast<std::size_t>(i)]);
        }
    };
    // Points less degree plus 1 gives the number of knots: 5 - 3 + 1 = 3 in u and 4 - 2 + 1 = 3 in
    // v. In the file's count the multiplicities would be (4,1,4) and (3,1,3), and the framework
    // holds one less at the ends.
    expect_seq(s.u_knots(), {3, 1, 3});
    expect_seq(s.v_knots(), {2, 1, 2});
    // The record stores the derived lists, so a second conversion has to replace them. Appending
    // to them would change the sequences compared here.
    auto second = convert(30);
    EXPECT_EQ(static_cast<const FH_Bs3Surface&>(*second).u_knots(), s.u_knots());
    EXPECT_EQ(static_cast<const FH_Bs3Surface&>(*second).v_knots(), s.v_knots());
    expect_near(static_cast<const FH_Bs3Surface&>(*second).evaluate(0.7, 1.2), s.evaluate(0.7, 1.2));
    // A clamped surface passes through its corner points.
    expect_near(s.evaluate(0.0, 0.0), FH_Pt3(0, 0, 0));
    // The last knot is 2 in both directions, so (2,2) is the far corner: point (4, 3) with z = 7 %
    // 2 = 1.
    expect_near(s.evaluate(2.0, 2.0), FH_Pt3(4, 3, 1));

    // The simple record: u degree 2 over 4 rows gives u knots 0, 1, 2 (2, 1, 2).
    auto simple = convert(31);
    // 4 - 2 + 1 = 3 knots for the four rows and 2 - 1 + 1 = 2 for the two columns.
    expect_seq(as_bspline(simple).u_knots(), {2, 1, 2});
    expect_seq(as_bspline(simple).v_knots(), {1, 1});
    // As many rows as the degree: the two knots 0 and 1, which carry one row
    // too many.
    auto* short_record = static_cast<ST_QuasiUniformSurfaceNode*>(chart.rec_node(32));
    // Two rows of degree 2 call for multiplicities adding up to 2 + 2 + 1 = 5, but the knots 0 and
    // 1 with 3 each make 6, so the conversion refuses the record.
    EXPECT_EQ(st_posted([&] { short_record->make_fh_surface(); }), "ST_INCONS_SPLINE_SURFACE_DATA");
    // The derived lists can still be read after the refusal, in the file's count: 3 at an end for
    // degree 2.
    ASSERT_EQ(short_record->u_knots().n_obj(), 2);
    EXPECT_EQ(short_record->u_knots()[1], 1.0);
    EXPECT_EQ(short_record->u_multiplicities()[0], 3);

    // The written chart carries the quasi-uniform component.
    ST_RecNode* record = surface_of(chart.rec_node(30), chart)->rec_node();
    // The number 30 no longer finds the record after this, as the numbers before it have gaps. The
    // pointer taken above stays valid.
    chart.compact();
    EXPECT_NE(written(chart, record).find(" QUASI_UNIFORM_SURFACE ( ) "), std::string::npos);
}

// Starts from data that converts and spoils one thing at a time. These records can all be read; it
// is the conversion that refuses them.
TEST_F(BsplineSurfaces, InconsistentDataIsRefusedWithTheSplineCode)
{
    const point_grid g = make_grid(5, 4, unit_square);
    // A weight grid of ones in the given shape, to be put beside a point grid of the same or
    // another shape.
    auto weights = [](int rows, int columns) {
        std::string text = "(";
        for (int i = 0; i < rows; ++i) {
            text += i ? ",(" : "(";
            for (int j = 0; j < columns; ++j)
                text += j ? ",1." : "1.";
            text += ")";
        }
        return text + ")";
    };
    const std::string knots = "B_SPLINE_SURFACE_WITH_KNOTS((4,1,4),(3,1,3),(0.,1.,2.),(0.,1.,2.),.UNSPECIFIED.)";
    // Puts a complex record of degrees 3 and 2 together from exchangeable parts. An empty string
    // for a part leaves that component out.
    auto complex = [&](const std::string& grid, const std::string& knot_part, const std::string& weight_part) {
        return "(BOUNDED_SURFACE()B_SPLINE_SURFACE(3,2," + grid + ",.UNSPECIFIED.,.F.,.F.,.F.)" + knot_part +
               weight_part + "SURFACE());\n";
    };
    auto simple = [](const std::string& grid, const std::string& lists) {
        return "B_SPLINE_SURFACE_WITH_KNOTS('',3,2," + grid + ",.UNSPECIFIED.,.F.,.F.,.F.," + lists +
               ",.UNSPECIFIED.);\n";
    };
    // Fits the 5 by 4 grid: 4 + 1 + 4 = 5 + 3 + 1 in u and 3 + 1 + 3 = 4 + 2 + 1 in v.
    const std::string good_lists = "(4,1,4),(3,1,3),(0.,1.,2.),(0.,1.,2.)";
    struct bad {
        std::string record;
        const char* code;
    };
    // The first two entries are the unspoiled simple and complex records, which show that the
    // others fail because of their one change. For instance (3,1,4) adds up to 8 and not 9, and
    // (3,3) to 6 and not 7. The two extreme degrees are the limits of a 32-bit int: the degree has
    // to be checked before it is used in a sum such as points + degree + 1, which would overflow.
    // Missing components and the types without a conversion get the code for an unsupported
    // surface instead.
    const bad cases[] = {
        {simple(g.grid, good_lists), ""},
        {complex(g.grid, knots, "RATIONAL_B_SPLINE_SURFACE(" + weights(5, 4) + ")"), ""},
        // sum of multiplicities is not points + degree + 1
        {simple(g.grid, "(3,1,4),(3,1,3),(0.,1.,2.),(0.,1.,2.)"), "ST_INCONS_SPLINE_SURFACE_DATA"},
        {simple(g.grid, "(4,1,4),(3,3),(0.,1.,2.),(0.,1.)"), "ST_INCONS_SPLINE_SURFACE_DATA"},
        // knots and multiplicities differ in number
        {simple(g.grid, "(4,1,4),(3,1,3),(0.,1.),(0.,1.,2.)"), "ST_INCONS_SPLINE_SURFACE_DATA"},
        // knots that do not increase
        {simple(g.grid, "(4,1,4),(3,1,3),(0.,2.,1.),(0.,1.,2.)"), "ST_INCONS_SPLINE_SURFACE_DATA"},
        // ragged, empty and unset grids
        {simple("((#1,#2,#3,#4),(#5,#6,#7),(#9,#10,#11,#12),(#13,#14,#15,#16),(#17,#18,#19,#20))", good_lists),
         "ST_INCONS_SPLINE_SURFACE_DATA"},
        {simple("((#1,#2,#3,#4),(#5,#6,#7,#8),(#9,#10,#11,#12),(#13,#14,#15,#16),(#17,#18,#19,#20,#1))", good_lists),
         "ST_INCONS_SPLINE_SURFACE_DATA"},
        {simple("()", good_lists), "ST_INCONS_SPLINE_SURFACE_DATA"},
        {simple("((),(),(),(),())", good_lists), "ST_INCONS_SPLINE_SURFACE_DATA"},
        {simple("((#1,#2,#3,#4),(#5,$,#7,#8),(#9,#10,#11,#12),(#13,#14,#15,#16),(#17,#18,#19,#20))", good_lists),
         "ST_INCONS_SPLINE_SURFACE_DATA"},
        // weight grids of another shape, and weights that are not positive
        {complex(g.grid, knots, "RATIONAL_B_SPLINE_SURFACE(" + weights(5, 3) + ")"), "ST_INCONS_SPLINE_SURFACE_DATA"},
        {complex(g.grid, knots, "RATIONAL_B_SPLINE_SURFACE(" + weights(4, 4) + ")"), "ST_INCONS_SPLINE_SURFACE_DATA"},
        {complex(g.grid, knots,
                 "RATIONAL_B_SPLINE_SURFACE(((1.,1.,1.,1.),(1.,1.,1.,1.),(1.,0.,1.,1.),(1.,1.,1.,1.),(1.,1.,1.,1.)))"),
         "ST_INCONS_SPLINE_SURFACE_DATA"},
        {complex(g.grid, knots,
                 "RATIONAL_B_SPLINE_SURFACE(((1.,1.,1.,1.),(1.,1.,1.,1.),(1.,1.,1.),(1.,1.,1.,1.),(1.,1.,1.,1.)))"),
         "ST_INCONS_SPLINE_SURFACE_DATA"},
        // degrees below 1 or beyond any net
        {"B_SPLINE_SURFACE_WITH_KNOTS('',0,2," + g.grid + ",.UNSPECIFIED.,.F.,.F.,.F.," + good_lists + ",.UNSPECIFIED.);\n",
         "ST_INCONS_SPLINE_SURFACE_DATA"},
        {"QUASI_UNIFORM_SURFACE('',2147483647,1," + g.grid + ",.UNSPECIFIED.,.F.,.F.,.F.);\n",
         "ST_INCONS_SPLINE_SURFACE_DATA"},
        {"QUASI_UNIFORM_SURFACE('',-2147483648,1," + g.grid + ",.UNSPECIFIED.,.F.,.F.,.F.);\n",
         "ST_INCONS_SPLINE_SURFACE_DATA"},
        // missing components
        {complex(g.grid, knots, ""), "ST_UNSUPPORTED_SURFACE_TYPE"},
        {complex(g.grid, "", "RATIONAL_B_SPLINE_SURFACE(" + weights(5, 4) + ")"), "ST_UNSUPPORTED_SURFACE_TYPE"},
        {"(BOUNDED_SURFACE()" + knots + "RATIONAL_B_SPLINE_SURFACE(" + weights(5, 4) + ")SURFACE());\n",
         "ST_UNSUPPORTED_SURFACE_TYPE"},
        // never converted
        {"BEZIER_SURFACE('',1,1,((#1,#2),(#3,#4)),.UNSPECIFIED.,.F.,.F.,.F.);\n", "ST_UNSUPPORTED_SURFACE_TYPE"},
        {"UNIFORM_SURFACE('',1,1,((#1,#2),(#3,#4)),.UNSPECIFIED.,.F.,.F.,.F.);\n", "ST_UNSUPPORTED_SURFACE_TYPE"},
    };
    // A fresh chart for each case, with the surface as #40 and an offset surface #41 that refers
    // to it.
    for (const bad& c : cases) {
        SCOPED_TRACE(c.record);
        ST_NodeChart fresh;
        // A complex instance is claimed by a record that refers to it while the file is read.
        st_read_text(st_file_around(g.records + "#40=" + c.record + "#41=OFFSET_SURFACE('',#40,0.,.F.);\n"), fresh);
        // Reading and looking up happen outside st_posted, so the code compared next comes from
        // the conversion alone.
        ST_Surface3D* view = surface_of(fresh.rec_node(40), fresh);
        EXPECT_EQ(st_posted([&] { view->make_fh_surface(); }), c.code);
    }
}

// The counterpart of the test above: faults that are found while the text is read, before there is
// anything to convert.
TEST_F(BsplineSurfaces, BadTextsAreReported)
{
    const point_grid g = make_grid(2, 2, unit_square);
    struct bad {
        const char* record;
        const char* code;
    };
    // An unknown surface form and a flat point list are faults of the text. Reference #9 has no
    // record, as the grid ends at #4. Multiplicities of -1 and 0 are refused in the simple and in
    // the complex form, where #6 is added to claim the instance.
    const bad cases[] = {
        {"BEZIER_SURFACE('',1,1,((#1,#2),(#3,#4)),.CURVED_SURF.,.F.,.F.,.F.);\n", "BL_PARSE_ERROR"},
        {"BEZIER_SURFACE('',1,1,(#1,#2,#3,#4),.UNSPECIFIED.,.F.,.F.,.F.);\n", "BL_PARSE_ERROR"},
        {"BEZIER_SURFACE('',1,1,((#1,#2),(#3,#9)),.UNSPECIFIED.,.F.,.F.,.F.);\n", "BL_ENTITY_NOT_SUPPORTED"},
        // Multiplicities below 1 are refused while reading.
        {"B_SPLINE_SURFACE_WITH_KNOTS('',1,1,((#1,#2),(#3,#4)),.UNSPECIFIED.,.F.,.F.,.F.,(2,-1),(2,2),(0.,1.),"
         "(0.,1.),.UNSPECIFIED.);\n",
         "ST_INCONS_SPLINE_SURFACE_DATA"},
        {"(B_SPLINE_SURFACE(1,1,((#1,#2),(#3,#4)),.UNSPECIFIED.,.F.,.F.,.F.)B_SPLINE_SURFACE_WITH_KNOTS((2,2),"
         "(0,2),(0.,1.),(0.,1.),.UNSPECIFIED.)RATIONAL_B_SPLINE_SURFACE(((1.,1.),(1.,1.))));\n"
         "#6=OFFSET_SURFACE('',#5,0.,.F.);\n",
         "ST_INCONS_SPLINE_SURFACE_DATA"},
        {"QUASI_UNIFORM_SURFACE('',1,1,((#1,#2),(#3,#4)),.UNSPECIFIED.,.X.,.F.,.F.);\n", "BL_MALFORMED_PTR"},
    };
    for (const bad& c : cases) {
        SCOPED_TRACE(c.record);
        ST_NodeChart fresh;
        // Here the read is what runs inside st_posted, so the code must come from it.
        EXPECT_EQ(st_posted([&] { st_read_text(st_file_around(g.records + "#5=" + c.record), fresh); }), c.code);
    }
}

// The export divides each point by its weight, so a point of weight 0 has no coordinates that
// could be written.
TEST_F(BsplineSurfaces, ZeroWeightsAreNotExported)
{
    // Degree 1 with the knots 0 and 1 once each, which in the framework's count fits two points in
    // each direction. The knots are in order, so the weight is the one thing wrong with this
    // surface.
    FH_KnotSeq u(1), v(1);
    u.add(0.0, 1);
    u.add(1.0, 1);
    v = u;
    // The second point is given in homogeneous form, since a weight of 0 cannot be reached by
    // scaling a normal point.
    FH_4dCPnet net = {{FH_Pt4(FH_Pt3(0, 0, 0), 1.0), FH_Pt4::homogeneous(0, 1, 0, 0.0)},
                      {FH_Pt4(FH_Pt3(1, 0, 0), 1.0), FH_Pt4(FH_Pt3(1, 1, 0), 1.0)}};
    const FH_Bs3Surface surface(u, v, net, 0, 0);
    // The surface can be constructed but does not pass its own check. The export has to notice
    // this as well and post the code instead of writing a record.
    EXPECT_FALSE(surface.sanity());
    EXPECT_EQ(st_posted([&] { make_st_surface(chart, surface); }), "ST_INCONS_SPLINE_SURFACE_DATA");
}

// The debug output spells the enumerations out as words, which differ from the dotted forms of the
// file, and prints the flags as digits.
TEST_F(BsplineSurfaces, DebugTextsNameTheEnumerationsInWords)
{
    const point_grid g = make_grid(2, 2, unit_square);
    // The chart is not compacted in this test, so the two records are found under their file
    // numbers 5 and 6.
    read(g.records +
         "#5=B_SPLINE_SURFACE_WITH_KNOTS('',1,1,((#1,#2),(#3,#4)),.UNSPECIFIED.,.F.,.F.,.F.,(2,2),(2,2),(0.,1.),"
         "(0.,1.),.QUASI_UNIFORM_KNOTS.);\n"
         "#6=BEZIER_SURFACE('',1,1,((#1,#2),(#3,#4)),.CYLINDRICAL_SURF.,.F.,.T.,.F.);\n");
    std::string text;
    BL_OStream out(text);
    chart.rec_node(5)->debug(out);
    EXPECT_NE(text.find(" UNSPECIFIED_SURF "), std::string::npos) << text;
    EXPECT_NE(text.find(" QUASI_UNIFORM_KNOTS "), std::string::npos) << text;
    // The stream goes on writing into the same string, so clearing it is enough to keep the first
    // record's words out of the second search.
    text.clear();
    chart.rec_node(6)->debug(out);
    // The digits 0 1 0 are the flags .F., .T., .F. in the order of the record.
    EXPECT_NE(text.find(" CYLINDRICAL_SURF 0 1 0"), std::string::npos) << text;
}
