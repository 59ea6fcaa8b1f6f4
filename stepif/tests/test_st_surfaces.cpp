// Elementary, swept, curve-bounded, offset, trimmed, composite, replica and
// point records: record texts, reading forms, conversions (checked by
// evaluating surface points against closed forms) and the export builders.

#include "entities/st_elementary_surface.h"
#include "entities/st_offset_surface.h"
#include "entities/st_swept_surface.h"
#include "st_surface_test_support.h"
#include "st_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Tests surface records in three directions: text read and written again, records converted to
// framework surfaces, and framework surfaces exported to records. expect_texts serves the first,
// comparing single records after compact(). The fixture's read() and convert() serve the second,
// where points are compared with formulas built from C and radial(). The third starts at
// make_st_surface and reads its result back. Most texts begin with the shared placement, which
// occupies #1 to #4, so the records of a case start at #5.
const double pi = 3.14159265358979323846;

std::string written(ST_NodeChart& chart, ST_RecNode* node)
{
    return st_record_written(chart, node);
}

void expect_near(const FH_Pt3& a, const FH_Pt3& b, double tol = 1e-12)
{
    expect_point_near(a, b, tol);
}

// A placement at (1, 2, 3) with axis ratios (0, 0, 2) and ref_direction
// ratios (3, 0, 0): the frame is x = (1, 0, 0), y = (0, 1, 0), z = (0, 0, 1).
const char* const placement =
    "#1=CARTESIAN_POINT('',(1.,2.,3.));\n"
    "#2=DIRECTION('',(0.,0.,2.));\n"
    "#3=DIRECTION('',(3.,0.,0.));\n"
    "#4=AXIS2_PLACEMENT_3D('',#1,#2,#3);\n";
// The same point as #1 in placement; the two must be changed together.
const FH_Pt3 C(1, 2, 3);

// Can use the world's x and y directly because the frame of placement is parallel to the world
// axes; a turned placement would need its own vectors here.
FH_Pt3 radial(double u)
{
    return FH_Pt3(std::cos(u), std::sin(u), 0.0);
}

// Pairs of u and v. Negative values and values above 1 are included, so a formula that holds only
// near the origin fails.
const double params[][2] = {{0.0, 0.0}, {0.7, -1.2}, {2.5, 0.4}, {-1.9, 3.0}};

// The chart lives for one test and keeps its records over several calls of read(), so a later text
// may refer to a record of an earlier one. These tests do not compact it, so records that were
// read keep their file numbers.
class Surfaces : public ::testing::Test {
protected:
    ST_NodeChart chart;
    void read(const std::string& data) { st_read_text(st_file_around(data), chart); }
    template <class T>
    T* node(long n)
    {
        // The cast is unchecked: T has to be the class that belongs to the entity at #n.
        return static_cast<T*>(chart.rec_node(n));
    }
    // Goes from the record to its surface view and from there to a new framework surface, which
    // the caller owns. Errors pass through, so the refusal tests wrap this call in st_posted.
    std::unique_ptr<FH_Surface3D> convert(long n) { return surface_of(chart.rec_node(n), chart)->make_fh_surface(); }
};

// data may leave gaps in its numbering, but record counts after compaction: with #7, #9, #12 and
// #13 behind the placement, the record read as #13 is number 8.
struct text_case {
    const char* data;  // records from #5 on (after the placement)
    long record;       // the record written
    const char* text;
};

// Reads every case into a new chart, so cases can use the same numbers without meeting each other.
void expect_texts(const text_case* begin, const text_case* end)
{
    for (const text_case* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->data);
        ST_NodeChart chart;
        st_read_text(st_file_around(std::string(placement) + c->data), chart);
        // Renumbers without gaps; the expected texts contain these new numbers, in references too.
        chart.compact();
        // After compaction chart positions start at 0 while written numbers start at 1, so record
        // 5 is at position 4.
        EXPECT_EQ(written(chart, chart.rec_node(c->record - 1)), c->text);
    }
}

}  // namespace

// ---- cones, cylinders and curve-bounded surfaces

TEST(SurfaceTexts, ElementaryAndCurveBoundedRecords)
{
    // Short entity names such as CNCSRF are accepted and written in full, and a name that was read
    // comes out as 'NONE'. Angles are written as they were read, without a change of unit. The
    // unknown value .U. is read as false and therefore written as .F.
    const text_case cases[] = {
        {"#5=CONICAL_SURFACE('cone',#4,5.,0.5);\n", 5, "#5 = CONICAL_SURFACE ( 'NONE', #4, 5., 0.5 ) ;\n"},
        {"#5=CNCSRF('',#4,5.,45.);\n", 5, "#5 = CONICAL_SURFACE ( 'NONE', #4, 5., 45. ) ;\n"},
        {"#5 = CYLINDRICAL_SURFACE ( '', #4, 2.5 ) ;\n", 5, "#5 = CYLINDRICAL_SURFACE ( 'NONE', #4, 2.5 ) ;\n"},
        {"#5=CYLSRF('c',#4,1.0E-6);\n", 5, "#5 = CYLINDRICAL_SURFACE ( 'NONE', #4, 1.0E-6 ) ;\n"},
        {"#5=PLANE('',#4);\n#6=CURVE_BOUNDED_SURFACE('b',#5,(#1,#2),.T.);\n", 6,
         "#6 = CURVE_BOUNDED_SURFACE ( 'NONE', #5, ( #1, #2 ),.T. ) ;\n"},
        {"#5=PLANE('',#4);\n#6=CURVE_BOUNDED_SURFACE('',#5,(#1),.U.);\n", 6,
         "#6 = CURVE_BOUNDED_SURFACE ( 'NONE', #5, ( #1 ),.F. ) ;\n"},
        // A missing basis surface is written "$".
        {"#5=CURVE_BOUNDED_SURFACE('',$,(#1),.F.);\n", 5, "#5 = CURVE_BOUNDED_SURFACE ( 'NONE', $, ( #1 ),.F. ) ;\n"},
        {"#5=CONICAL_SURFACE('',$,1.,2.);\n", 5, "#5 = CONICAL_SURFACE ( 'NONE', $, 1., 2. ) ;\n"},
    };
    expect_texts(std::begin(cases), std::end(cases));
}

TEST_F(Surfaces, ConesAndCylindersConvertWithTheirAngleUnit)
{
    // One placement serves four records: an ordinary cone, a cylinder, a cone with its apex at the
    // location, and one whose angle has no usable tangent.
    read(std::string(placement) +
         "#5=CONICAL_SURFACE('',#4,5.,45.);\n"
         "#6=CYLINDRICAL_SURFACE('',#4,2.);\n"
         "#7=CONICAL_SURFACE('',#4,0.,45.);\n"
         "#8=CONICAL_SURFACE('',#4,1.,90.);\n");
    // No current context: degrees. tan 45 = 1.
    auto cone = convert(5);
    ASSERT_EQ(cone->type(), 4);
    const auto& c5 = static_cast<const FH_Cone&>(*cone);
    EXPECT_FALSE(c5.is_cylinder());
    EXPECT_NEAR(c5.sine_angle(), std::sin(pi / 4), 1e-15);
    // With a tangent of 1 the radius changes by as much as the height: v = -1.2 gives a radius of
    // 3.8 at 1.2 below the location.
    for (const auto& p : params)
        expect_near(c5.evaluate(p[0], p[1]), C + radial(p[0]) * (5.0 + p[1]) + FH_Pt3(0, 0, p[1]));

    auto cylinder = convert(6);
    // A cylinder has no framework class of its own; it is an FH_Cone that answers is_cylinder().
    const auto& c6 = static_cast<const FH_Cone&>(*cylinder);
    EXPECT_TRUE(c6.is_cylinder());
    EXPECT_EQ(c6.radius(), 2.0);
    for (const auto& p : params)
        expect_near(c6.evaluate(p[0], p[1]), C + radial(p[0]) * 2.0 + FH_Pt3(0, 0, p[1]));

    // Apex at the location: the converted cone is the same surface, and the
    // record keeps the radius it read.
    auto apex = convert(7);
    // A radius of 0 would leave the cone without a circle to measure from, so the converted centre
    // lies further up the axis, where the radius is 1. At 45 degrees that is one unit, which puts
    // the apex at v = -1.
    const auto& c7 = static_cast<const FH_Cone&>(*apex);
    // The shift belongs to the converted surface only; had the record been changed, it would later
    // be written with a wrong radius.
    EXPECT_EQ(node<ST_ConicalSurfaceNode>(7)->radius, 0.0);
    EXPECT_NEAR(c7.radius(), 1.0, 1e-15);
    expect_near(c7.evaluate(0.3, -1.0), C);
    for (const auto& p : params)
        expect_near(c7.evaluate(p[0], p[1]), C + radial(p[0]) * (1.0 + p[1]) + FH_Pt3(0, 0, 1.0 + p[1]));
    auto again = convert(7);
    // A second conversion must start from the stored values again, or the centre would move up
    // once more.
    expect_near(static_cast<const FH_Cone&>(*again).centre(), c7.centre());

    // A right semi-angle is no cone.
    EXPECT_EQ(st_posted([&] { convert(8); }), "ST_UNSUPPORTED_SURFACE_TYPE");

    // In a context whose plane-angle unit is the radian the same record gives
    // a semi-angle of 45 radians.
    ASSERT_NE(chart.current_context(), nullptr);
    // The current_context() call above is what changes the unit, so it has to come after the
    // conversions in degrees. The same 45. gave a sine of about 0.707 before and gives about 0.851
    // now.
    auto radians = convert(5);
    EXPECT_NEAR(static_cast<const FH_Cone&>(*radians).sine_angle(), std::sin(45.0), 1e-15);
}

TEST_F(Surfaces, ConesAndCylindersExportAndReadBack)
{
    // The radius is not passed by itself: it is the length of the third vector, here 5, which the
    // exported record must show.
    const FH_Cone cylinder(FH_Pt3(0, 0, 1), FH_Pt3(0, 0, 1), FH_Pt3(0, 5, 0), 0.0, 1.0, 0, 1.0);
    // A sine of 0.5 with a cosine of sqrt(0.75) is an angle of 30 degrees, expected below as pi /
    // 6. The third vector has length 3 and must become a unit ref_direction.
    const FH_Cone cone(FH_Pt3(1, 1, 1), FH_Pt3(1, 0, 0), FH_Pt3(0, 0, 3), 0.5, std::sqrt(0.75), 0, 1.0);
    ST_Surface3D* cyl_view = make_st_surface(chart, cylinder);
    ST_Surface3D* cone_view = make_st_surface(chart, cone);
    // The record side tells cylinders (3) from cones (2), although both are type 4 in the
    // framework. The casts below rely on these two values.
    ASSERT_EQ(cyl_view->surface_kind(), 3);
    ASSERT_EQ(cone_view->surface_kind(), 2);
    auto* cyl = static_cast<ST_CylindricalSurfaceNode*>(cyl_view->rec_node());
    auto* con = static_cast<ST_ConicalSurfaceNode*>(cone_view->rec_node());
    EXPECT_EQ(cyl->radius, 5.0);
    EXPECT_NEAR(con->semi_angle, pi / 6, 1e-15);  // radians, as the export's context gives them
    EXPECT_EQ(con->position->ref_direction->ratios(), FH_Pt3(0, 0, 1));
    // surface, placement, point and two directions each
    EXPECT_EQ(chart.rec_list().size(), 10);
    // Exported records fill the chart from position 0, so the text is #1 without any compaction.
    EXPECT_EQ(written(chart, cyl), "#1 = CYLINDRICAL_SURFACE ( 'NONE', #2, 5. ) ;\n");

    ASSERT_NE(chart.current_context(), nullptr);  // radians
    // The cone's angle was exported in radians, so only a conversion that also takes it as radians
    // gives the same points back.
    for (ST_Surface3D* view : {cyl_view, cone_view}) {
        auto back = view->make_fh_surface();
        const FH_Cone& original = view == cyl_view ? cylinder : cone;
        for (const auto& p : params)
            expect_near(static_cast<const FH_Cone&>(*back).evaluate(p[0], p[1]), original.evaluate(p[0], p[1]), 1e-12);
    }
}

TEST_F(Surfaces, CurveBoundedSurfacesTakeTheirBasisViewAndRefuseConversion)
{
    read(std::string(placement) +
         "#5=PLANE('',#4);\n"
         "#6=CURVE_BOUNDED_SURFACE('',#5,(#1,#2),.T.);\n");
    auto* bounded = node<ST_CurveBoundedSurfaceNode>(6);
    // basis_surface is a view and not the record itself, so the comparison goes through
    // rec_node().
    EXPECT_EQ(bounded->basis_surface->rec_node(), chart.rec_node(5));
    EXPECT_EQ(bounded->boundaries.n_obj(), 2);
    EXPECT_EQ(bounded->implicit_outer, 1);
    EXPECT_EQ(bounded->surface_kind(), 9);
    // Reading and inspecting such a record works; only the step to a framework surface is refused.
    EXPECT_EQ(st_posted([&] { bounded->make_fh_surface(); }), "ST_UNSUPPORTED_SURFACE_TYPE");
}

TEST_F(Surfaces, ElementarySurfacesWithoutPositionAreRefused)
{
    // An unset position is accepted while reading, so records like these can be kept and written.
    // The error comes only from the conversion below.
    read("#5=CONICAL_SURFACE('',$,1.,2.);\n#6=CYLINDRICAL_SURFACE('',$,1.);\n"
         "#7=SPHERICAL_SURFACE('',$,1.);\n#8=TOROIDAL_SURFACE('',$,2.,1.);\n");
    for (long n = 5; n <= 8; ++n)
        EXPECT_EQ(st_posted([&] { convert(n); }), "BL_MALFORMED_PTR") << n;
}

// ---- spheres, tori and swept surfaces

TEST(SurfaceTexts, ElementaryAndSweptSurfaceRecords)
{
    // The common start of the swept cases: a direction, a vector and a line as #5 to #7. The sweep
    // vector or the axis follows from #8 on.
    const char* line = "#5=DIRECTION('',(1.,0.,0.));\n#6=VECTOR('',#5,2.);\n#7=LINE('',#1,#6);\n";
    const std::string l(line);
    const std::string sweep = l + "#8=DIRECTION('',(0.,1.,0.));\n#9=VECTOR('',#8,3.);\n";
    const std::string revolve = l + "#8=AXIS1_PLACEMENT('',#1,#2);\n";
    const std::string ext = sweep + "#10=SURFACE_OF_LINEAR_EXTRUSION('e',#7,#9);\n";
    const std::string ext_short = sweep + "#10=SL('',#7,#9);\n";
    const std::string rev = revolve + "#9=SURFACE_OF_REVOLUTION('r',#7,#8);\n";
    const std::string swept = l + "#8=SWEPT_SURFACE('s',#7);\n";
    // The table stores pointers from c_str(), so the strings above need names and must live until
    // expect_texts returns; temporaries would leave the pointers dangling.
    const text_case cases[] = {
        {"#5=SPHERICAL_SURFACE('s',#4,2.5);\n", 5, "#5 = SPHERICAL_SURFACE ( 'NONE', #4, 2.5 ) ;\n"},
        {"#5=SPHSRF('',#4,1.);\n", 5, "#5 = SPHERICAL_SURFACE ( 'NONE', #4, 1. ) ;\n"},
        {"#5=TOROIDAL_SURFACE('t',#4,10.,2.);\n", 5, "#5 = TOROIDAL_SURFACE ( 'NONE', #4, 10., 2. ) ;\n"},
        {"#5=TRDSRF('',#4,3.5,0.25);\n", 5, "#5 = TOROIDAL_SURFACE ( 'NONE', #4, 3.5, 0.25 ) ;\n"},
        {ext.c_str(), 10, "#10 = SURFACE_OF_LINEAR_EXTRUSION ( 'NONE', #7, #9 ) ;\n"},
        {ext_short.c_str(), 10, "#10 = SURFACE_OF_LINEAR_EXTRUSION ( 'NONE', #7, #9 ) ;\n"},
        {rev.c_str(), 9, "#9 = SURFACE_OF_REVOLUTION ( 'NONE', #7, #8 ) ;\n"},
        {swept.c_str(), 8, "#8 = SWEPT_SURFACE ( 'NONE', #7 ) ;\n"},
        {"#5=SWEPT_SURFACE('',$);\n", 5, "#5 = SWEPT_SURFACE ( 'NONE', $ ) ;\n"},
    };
    expect_texts(std::begin(cases), std::end(cases));
}

TEST_F(Surfaces, SpheresAndToriConvertWithDirectionsAsStored)
{
    // #5 and #6 use the full placement with its unnormalised ratios, #8 and #9 one without
    // directions, to show the defaults.
    read(std::string(placement) +
         "#5=SPHERICAL_SURFACE('',#4,2.);\n"
         "#6=TOROIDAL_SURFACE('',#4,10.,3.);\n"
         "#7=AXIS2_PLACEMENT_3D('',#1,$,$);\n"
         "#8=SPHERICAL_SURFACE('',#7,1.);\n"
         "#9=TOROIDAL_SURFACE('',#7,4.,1.);\n");
    auto sphere = convert(5);
    ASSERT_EQ(sphere->type(), 2);
    const auto& s = static_cast<const FH_Sphere&>(*sphere);
    EXPECT_EQ(s.axis(), FH_Pt3(0, 0, 2));  // ratios reach the framework unchanged
    EXPECT_EQ(s.ref(), FH_Pt3(3, 0, 0));
    EXPECT_EQ(s.sense(), 1);
    // v is the latitude: at v = 0 the point is on the equator, 2 from the axis, and the height is
    // 2 sin v.
    for (const auto& p : params)
        expect_near(s.evaluate(p[0], p[1]),
                    C + radial(p[0]) * (2.0 * std::cos(p[1])) + FH_Pt3(0, 0, 2.0 * std::sin(p[1])));

    auto torus = convert(6);
    ASSERT_EQ(torus->type(), 5);
    const auto& t = static_cast<const FH_Torus&>(*torus);
    EXPECT_EQ(t.axis(), FH_Pt3(0, 0, 2));
    EXPECT_EQ(t.ref(), FH_Pt3(3, 0, 0));
    // v runs around the tube: at v = 0 the point is 10 + 3 = 13 from the axis, at the height of
    // the centre.
    for (const auto& p : params)
        expect_near(t.evaluate(p[0], p[1]),
                    C + radial(p[0]) * (10.0 + 3.0 * std::cos(p[1])) + FH_Pt3(0, 0, 3.0 * std::sin(p[1])));

    // A placement without directions gives ref (1, 0, 0) and axis (0, 0, 1).
    auto bare_sphere = convert(8);
    EXPECT_EQ(static_cast<const FH_Sphere&>(*bare_sphere).axis(), FH_Pt3(0, 0, 1));
    EXPECT_EQ(static_cast<const FH_Sphere&>(*bare_sphere).ref(), FH_Pt3(1, 0, 0));
    auto bare_torus = convert(9);
    EXPECT_EQ(static_cast<const FH_Torus&>(*bare_torus).axis(), FH_Pt3(0, 0, 1));
    EXPECT_EQ(static_cast<const FH_Torus&>(*bare_torus).ref(), FH_Pt3(1, 0, 0));
}

TEST_F(Surfaces, SpheresAndToriExportFromTheirThreeVectors)
{
    // The direction vectors have lengths 2 and 3 on purpose of the comparison below: if they were
    // normalised on the way out or in, the exact checks of axis and ref would fail.
    const FH_Sphere sphere(FH_Pt3(1, 2, 3), 4.0, FH_Pt3(0, 2, 0), FH_Pt3(0, 0, 3), 1);
    const FH_Torus torus(FH_Pt3(-1, 0, 0), FH_Pt3(1, 0, 0), 6.0, 1.5, FH_Pt3(0, 0, 1), 1);
    ST_Surface3D* sphere_view = make_st_surface(chart, sphere);
    ASSERT_EQ(sphere_view->surface_kind(), 4);
    // sphere, placement, point, axis, ref_direction
    EXPECT_EQ(chart.rec_list().size(), 5);
    auto* sph = static_cast<ST_SphericalSurfaceNode*>(sphere_view->rec_node());
    EXPECT_EQ(written(chart, sph), "#1 = SPHERICAL_SURFACE ( 'NONE', #2, 4. ) ;\n");
    ST_Surface3D* torus_view = make_st_surface(chart, torus);
    ASSERT_EQ(torus_view->surface_kind(), 5);
    // The torus shares nothing with the sphere, not even equal directions, so it adds five records
    // of its own.
    EXPECT_EQ(chart.rec_list().size(), 10);
    // The torus follows the five records of the sphere, at position 5, and is therefore written as
    // #6.
    EXPECT_EQ(written(chart, torus_view->rec_node()), "#6 = TOROIDAL_SURFACE ( 'NONE', #7, 6., 1.5 ) ;\n");

    // Written and read again, each is built from the same three vectors.
    ST_FileHeader header;
    header.set_file_name("surfaces.stp");
    header.set_schema("CONFIG_CONTROL_DESIGN");
    ST_NodeChart back;
    // Reading into a second chart keeps the exported objects out of the result. There the records
    // stand under their file numbers, so the sphere is at 1 and the torus at 6.
    st_read_text(st_write_text(chart, header), back);
    auto s = surface_of(back.rec_node(1), back)->make_fh_surface();
    const auto& bs = static_cast<const FH_Sphere&>(*s);
    // Exact comparison, without a tolerance: writing and reading must return the same numbers.
    EXPECT_EQ(bs.centre(), sphere.centre());
    EXPECT_EQ(bs.axis(), sphere.axis());
    EXPECT_EQ(bs.ref(), sphere.ref());
    EXPECT_EQ(bs.radius(), 4.0);
    auto t = surface_of(back.rec_node(6), back)->make_fh_surface();
    const auto& bt = static_cast<const FH_Torus&>(*t);
    EXPECT_EQ(bt.centre(), torus.centre());
    EXPECT_EQ(bt.axis(), torus.axis());
    EXPECT_EQ(bt.ref(), torus.ref());
    for (const auto& p : params)
        expect_near(bt.evaluate(p[0], p[1]), torus.evaluate(p[0], p[1]));
}

TEST_F(Surfaces, SweptSurfacesConvertOverTheirCurve)
{
    // #10 and #14 can be converted. #15 to #20 supply the refused forms: a sweep of no particular
    // kind, a trimmed curve, a missing vector and a polyline.
    read(std::string(placement) +
         "#5=DIRECTION('',(1.,0.,0.));\n#6=VECTOR('',#5,2.);\n#7=LINE('',#1,#6);\n"
         "#8=DIRECTION('',(0.,1.,0.));\n#9=VECTOR('',#8,3.);\n"
         "#10=SURFACE_OF_LINEAR_EXTRUSION('',#7,#9);\n"
         "#11=CARTESIAN_POINT('',(0.,0.,0.));\n#12=DIRECTION('',(0.,0.,2.));\n"
         "#13=AXIS1_PLACEMENT('',#11,#12);\n"
         "#14=SURFACE_OF_REVOLUTION('',#7,#13);\n"
         "#15=SWEPT_SURFACE('',#7);\n"
         "#16=TRIMMED_CURVE('',#7,(PARAMETER_VALUE(0.)),(PARAMETER_VALUE(1.)),.T.,.PARAMETER.);\n"
         "#17=SURFACE_OF_LINEAR_EXTRUSION('',#16,#9);\n"
         "#18=SURFACE_OF_LINEAR_EXTRUSION('',#7,$);\n"
         "#19=POLYLINE('',(#1,#11));\n#20=SURFACE_OF_LINEAR_EXTRUSION('',#19,#9);\n");
    auto extrusion = convert(10);
    ASSERT_EQ(extrusion->type(), 7);
    const auto& e = static_cast<const FH_ExtrudedSurface&>(*extrusion);
    // Checked before the cast to FH_Line in the next line.
    ASSERT_EQ(e.curve()->type(), 1);
    const auto& line = static_cast<const FH_Line&>(*e.curve());
    EXPECT_EQ(e.vector(), FH_Pt3(0, 3, 0));
    for (const auto& p : params) {
        // The line's vector has length 2 and the sweep's has length 3, and both lengths count: t =
        // 0.7 and v = -1.2 give x = 1 + 1.4 and y = 2 - 3.6.
        expect_near(e.point_over(line.evaluate(p[0]), p[1]), C + FH_Pt3(2.0 * p[0], 3.0 * p[1], 0));
        // evaluate() finds the curve point itself, whereas point_over() is given it; both must
        // arrive at the same place.
        expect_near(e.evaluate(p[0], p[1]), C + FH_Pt3(2.0 * p[0], 3.0 * p[1], 0));
    }

    auto revolution = convert(14);
    ASSERT_EQ(revolution->type(), 8);
    const auto& r = static_cast<const FH_RevolvedSurface&>(*revolution);
    // The axis keeps its length of 2, yet the angle below is plain v: the length must have no
    // influence on the turn.
    EXPECT_EQ(r.axis(), FH_Pt3(0, 0, 2));  // as stored
    EXPECT_EQ(r.axis_point(), FH_Pt3(0, 0, 0));
    const auto& generatrix = static_cast<const FH_Line&>(*r.curve());
    for (const auto& p : params) {
        // The line point (1 + 2t, 2, 3) turned by v about z.
        const double x = 1.0 + 2.0 * p[0], y = 2.0, v = p[1];
        expect_near(r.point_over(generatrix.evaluate(p[0]), v),
                    FH_Pt3(x * std::cos(v) - y * std::sin(v), x * std::sin(v) + y * std::cos(v), 3.0));
        expect_near(r.evaluate(p[0], v),
                    FH_Pt3(x * std::cos(v) - y * std::sin(v), x * std::sin(v) + y * std::cos(v), 3.0));
    }

    // The code tells which part was refused: the kind of surface for #15, the swept curve for #17
    // and #20, and the missing vector for #18.
    EXPECT_EQ(st_posted([&] { convert(15); }), "ST_UNSUPPORTED_SURFACE_TYPE");
    EXPECT_EQ(st_posted([&] { convert(17); }), "ST_UNSUPPORTED_CURVE_TYPE");
    EXPECT_EQ(st_posted([&] { convert(18); }), "BL_MALFORMED_PTR");
    EXPECT_EQ(st_posted([&] { convert(20); }), "ST_UNSUPPORTED_CURVE_TYPE");
    // A swept curve that is no curve.
    EXPECT_EQ(st_posted([&] { read("#30=SWEPT_SURFACE('',#4);\n"); }), "BL_MALFORMED_PTR");
}

// ---- offset, trimmed, composite, replica and point records

TEST(SurfaceTexts, OffsetTrimmedCompositeReplicaAndPointRecords)
{
    // Several cases let a record refer to a later one, as #5 does to #6, so resolution must not
    // depend on order. In the cases with gaps, #7, #9, #12 and #13 become 5 to 8, and the text
    // kept for TRIMMED_CURVE must change its #9 to #6 as well.
    const text_case cases[] = {
        {"#5=PLANE('',#4);\n#6=OFFSET_SURFACE('o',#5,2.5,.F.);\n", 6,
         "#6 = OFFSET_SURFACE ( 'NONE', #5, 2.5, .F. ) ;\n"},
        {"#5=LINE('',#1,#6);\n#6=VECTOR('',#3,1.);\n#7=OFFSET_CURVE_3D('',#5,-1.,.T.,#2);\n", 7,
         "#7 = OFFSET_CURVE_3D ( 'NONE', #5, -1., .T., #2 ) ;\n"},
        {"#5=PLANE('',#4);\n#6=RECTANGULAR_TRIMMED_SURFACE('',#5,0.,1.,-2.,2.,.T.,.F.);\n", 6,
         "#6 = RECTANGULAR_TRIMMED_SURFACE ( 'NONE', #5, 0., 1., -2., 2., .T., .F. ) ;\n"},
        {"#5=PLANE('',#4);\n#6=SURFACE_PATCH(#5,.CONTINUOUS.,.DISCONTINUOUS.,.T.,.F.);\n", 6,
         "#6 = SURFACE_PATCH ( #5, .CONTINUOUS., .DISCONTINUOUS., .T., .F. ) ;\n"},
        // A leading name is read over and not written.
        {"#5=PLANE('',#4);\n#6=SURFACE_PATCH('p',#5,.CONT_SAME_GRADIENT.,.CONT_SAME_GRADIENT_SAME_CURVATURE.,.F.,.T.);\n",
         6, "#6 = SURFACE_PATCH ( #5, .CONT_SAME_GRADIENT., .CONT_SAME_GRADIENT_SAME_CURVATURE., .F., .T. ) ;\n"},
        {"#5=PLANE('',#4);\n#6=SURFACE_PATCH(#5,.CONTINUOUS.,.CONTINUOUS.,.T.,.T.);\n"
         "#7=SURFACE_PATCH(#5,.CONTINUOUS.,.CONTINUOUS.,.T.,.T.);\n"
         "#8=SURFACE_PATCH(#5,.CONTINUOUS.,.CONTINUOUS.,.T.,.T.);\n"
         "#9=SURFACE_PATCH(#5,.CONTINUOUS.,.CONTINUOUS.,.T.,.T.);\n"
         "#10=RECTANGULAR_COMPOSITE_SURFACE('',((#6,#7),(#8,#9)));\n",
         10, "#10 = RECTANGULAR_COMPOSITE_SURFACE ( 'NONE', ( ( #6, #7 ), ( #8, #9 ) ) ) ;\n"},
        {"#5=LINE('',#1,#6);\n#6=VECTOR('',#3,1.);\n"
         "#7=REPARAMETRISED_COMPOSITE_CURVE_SEGMENT(.CONTINUOUS.,.T.,#5,2.);\n",
         7, "#7 = REPARAMETRISED_COMPOSITE_CURVE_SEGMENT ( .CONTINUOUS., .T., #5, 2. ) ;\n"},
        {"#5=LINE('',#1,#6);\n#6=VECTOR('',#3,1.);\n"
         "#7=REPARAMETRISED_COMPOSITE_CURVE_SEGMENT('seg',.DISCONTINUOUS.,.F.,#5,0.5);\n",
         7, "#7 = REPARAMETRISED_COMPOSITE_CURVE_SEGMENT ( .DISCONTINUOUS., .F., #5, 0.5 ) ;\n"},
        {"#5=PLANE('',#4);\n#6=SURFACE_REPLICA('',#5,#4);\n", 6, "#6 = SURFACE_REPLICA ( 'NONE', #5, #4 ) ;\n"},
        {"#5=LINE('',#1,#6);\n#6=VECTOR('',#3,1.);\n#7=POINT_ON_CURVE('',#5,0.25);\n", 7,
         "#7 = POINT_ON_CURVE ( 'NONE',  #5, 0.25 ) ;\n"},
        {"#5=PLANE('',#4);\n#6=POINT_ON_SURFACE('',#5,1.5,-2.);\n", 6,
         "#6 = POINT_ON_SURFACE ( 'NONE',  #5, 1.5, -2. ) ;\n"},
        // Recognised only: any attributes, written back as read with their
        // references renumbered, so that no reference to them dangles.
        {"#5=OFFSET_CURVE_2D('',#1,2.,.F.);\n", 5, "#5 = OFFSET_CURVE_2D ('',#1,2.,.F.) ;\n"},
        {"#5=TRIMMED_CURVE('',#1,(PARAMETER_VALUE(0.)),(#2),.T.,.PARAMETER.);\n", 5,
         "#5 = TRIMMED_CURVE ('',#1,(PARAMETER_VALUE(0.)),(#2),.T.,.PARAMETER.) ;\n"},
        {"#5=POINT_REPLICA('',#1,#4);\n", 5, "#5 = POINT_REPLICA ('',#1,#4) ;\n"},
        {"#5=OFCR2D();\n", 5, "#5 = OFFSET_CURVE_2D () ;\n"},
        {"#7=VECTOR('',#3,1.);\n#9=LINE('',#1,#7);\n#12=TRIMMED_CURVE('',#9,(#1),(#1),.T.,.CARTESIAN.);\n"
         "#13=SURFACE_OF_LINEAR_EXTRUSION('',#12,#7);\n",
         7, "#7 = TRIMMED_CURVE ('',#6,(#1),(#1),.T.,.CARTESIAN.) ;\n"},
        {"#7=VECTOR('',#3,1.);\n#9=LINE('',#1,#7);\n#12=TRIMMED_CURVE('',#9,(#1),(#1),.T.,.CARTESIAN.);\n"
         "#13=SURFACE_OF_LINEAR_EXTRUSION('',#12,#7);\n",
         8, "#8 = SURFACE_OF_LINEAR_EXTRUSION ( 'NONE', #7, #5 ) ;\n"},
        // Unset references are written "$".
        {"#5=OFFSET_SURFACE('',$,1.,.T.);\n", 5, "#5 = OFFSET_SURFACE ( 'NONE', $, 1., .T. ) ;\n"},
        {"#5=SURFACE_PATCH($,.CONTINUOUS.,.CONTINUOUS.,.U.,.T.);\n", 5,
         "#5 = SURFACE_PATCH ( $, .CONTINUOUS., .CONTINUOUS., .F., .T. ) ;\n"},
    };
    expect_texts(std::begin(cases), std::end(cases));
}

TEST_F(Surfaces, RecognisedRecordsRefuseConversion)
{
    // Every record here can be read; what is tested is that it shows the right kind and still
    // refuses to become a framework object.
    read(std::string(placement) +
         "#5=PLANE('',#4);\n#6=VECTOR('',#3,1.);\n#7=LINE('',#1,#6);\n"
         "#10=OFFSET_SURFACE('',#5,1.,.F.);\n"
         "#11=RECTANGULAR_TRIMMED_SURFACE('',#5,0.,1.,0.,1.,.T.,.T.);\n"
         "#12=SURFACE_PATCH(#5,.CONTINUOUS.,.CONTINUOUS.,.T.,.T.);\n"
         "#13=RECTANGULAR_COMPOSITE_SURFACE('',((#12)));\n"
         "#14=SURFACE_REPLICA('',#5,#4);\n"
         "#15=CURVE_BOUNDED_SURFACE('',#5,(#7),.T.);\n"
         "#16=SWEPT_SURFACE('',#7);\n"
         "#20=OFFSET_CURVE_3D('',#7,1.,.F.,#3);\n"
         "#21=TRIMMED_CURVE('',#7,(PARAMETER_VALUE(0.)),(PARAMETER_VALUE(1.)),.T.,.PARAMETER.);\n"
         "#22=REPARAMETRISED_COMPOSITE_CURVE_SEGMENT(.CONTINUOUS.,.T.,#7,1.);\n"
         "#23=POINT_ON_SURFACE('',#5,0.,0.);\n#24=POINT_ON_CURVE('',#7,0.);\n"
         "#25=OFFSET_CURVE_2D('',#7,1.,.F.);\n#26=POINT_REPLICA('',#1,#4);\n");
    struct kind_case {
        long record;
        int kind;
    };
    // The pairs hold the file number and the expected surface_kind(). The view is fetched first,
    // outside st_posted, so that only the conversion itself can supply the expected error.
    for (const kind_case& c : {kind_case{10, 10}, {11, 12}, {12, 15}, {13, 13}, {14, 16}, {15, 9}, {16, 17}}) {
        SCOPED_TRACE(c.record);
        ST_Surface3D* view = surface_of(chart.rec_node(c.record), chart);
        EXPECT_EQ(view->surface_kind(), c.kind);
        EXPECT_EQ(st_posted([&] { view->make_fh_surface(); }), "ST_UNSUPPORTED_SURFACE_TYPE");
    }
    // Curve kinds are numbered separately from surface kinds: 13 is the offset curve here and the
    // composite surface above.
    for (const kind_case& c : {kind_case{20, 13}, {21, 22}, {22, 20}}) {
        SCOPED_TRACE(c.record);
        ST_Curve3D* view = st_curve_of(chart.rec_node(c.record), chart);
        EXPECT_EQ(view->curve_kind(), c.kind);
        EXPECT_EQ(st_posted([&] { view->make_fh_curve(); }), "ST_UNSUPPORTED_CURVE_TYPE");
    }
    // Plain records carry no geometry view.
    for (long n : {23L, 24L, 25L, 26L}) {
        // Both lookups answer with a null pointer and not with an error, so a caller has to test
        // the result before using it.
        EXPECT_EQ(st_surface_view(chart.rec_node(n)), nullptr) << n;
        EXPECT_EQ(st_curve_view(chart.rec_node(n)), nullptr) << n;
    }
    auto* composite = node<ST_RectCompSurfNode>(13);
    // Must hold before segments[0][0] is read on the next line. The outer list has one row, which
    // contains the single patch #12.
    ASSERT_EQ(composite->segments.n_obj(), 1);
    EXPECT_EQ(composite->segments[0][0], chart.rec_node(12));
    auto* patch = node<ST_SurfPatchNode>(12);
    // Transitions are stored as numbers, and 3 stands for .CONTINUOUS., the value read in #12.
    EXPECT_EQ(patch->u_transition, 3);
    EXPECT_EQ(patch->parent_surface->rec_node(), chart.rec_node(5));
}

TEST_F(Surfaces, BadValuesAreReported)
{
    struct bad {
        const char* data;
        const char* code;
    };
    // These errors come from reading alone, without a conversion. A reference to an existing
    // record of the wrong kind gives BL_MALFORMED_PTR, one to an undefined number such as #9 gives
    // BL_ENTITY_NOT_SUPPORTED. In the composite case the first row is a bare reference where a
    // list is required.
    const bad cases[] = {
        {"#5=PLANE('',#4);\n#6=SURFACE_PATCH(#5,.SMOOTH.,.CONTINUOUS.,.T.,.T.);\n", "BL_PARSE_ERROR"},
        {"#5=CURVE_BOUNDED_SURFACE('',#4,(),.T.);\n", "BL_MALFORMED_PTR"},
        {"#5=OFFSET_SURFACE('',#4,1.,.X.);\n", "BL_MALFORMED_PTR"},  // #4 is no surface
        {"#5=PLANE('',#4);\n#6=OFFSET_SURFACE('',#5,1.,.X.);\n", "BL_MALFORMED_PTR"},
        {"#5=PLANE('',#4);\n#6=OFFSET_SURFACE('',#5,x,.T.);\n", "BL_NOT_A_REAL"},
        {"#5=CONICAL_SURFACE('',#9,1.,2.);\n", "BL_ENTITY_NOT_SUPPORTED"},
        {"#5=CONICAL_SURFACE('',#1,1.,2.);\n", "BL_MALFORMED_PTR"},  // a point is no placement
        {"#5=PLANE('',#4);\n#6=RECTANGULAR_COMPOSITE_SURFACE('',(#5,(#5)));\n", "BL_PARSE_ERROR"},
    };
    for (const bad& c : cases) {
        SCOPED_TRACE(c.data);
        // A new chart per case, because a read that fails midway may leave records whose numbers
        // the next text uses again.
        ST_NodeChart fresh;
        EXPECT_EQ(st_posted([&] { st_read_text(st_file_around(std::string(placement) + c.data), fresh); }), c.code);
    }
}

TEST_F(Surfaces, DebugTextsNameTransitionsWithoutDots)
{
    read(std::string(placement) + "#5=PLANE('',#4);\n#6=SURFACE_PATCH(#5,.CONT_SAME_GRADIENT.,.CONTINUOUS.,.T.,.T.);\n");
    std::string text;
    BL_OStream out(text);
    // Goes through the base record pointer, so it is the patch's own debug() that is tested.
    chart.rec_node(6)->debug(out);
    // Searches for the one line of interest and leaves the rest of the debug text free. The two
    // flags appear as 1, not as .T.
    EXPECT_NE(text.find("\tCONT_SAME_GRADIENT\tCONTINUOUS\t1\t1\n"), std::string::npos) << text;
}
