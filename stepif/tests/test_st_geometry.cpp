// Points, directions, vectors, lines, planes and axis placements: record
// texts, reading forms, conversions and the export builders.

#include "entities/st_placement.h"
#include "entities/st_surface.h"
#include "st_entity_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The chart's record read from #n (before compacting).
template <class T>
T* node(ST_NodeChart& chart, long n)
{
    // The cast is unchecked, so the caller must name the type that the record's keyword produces.
    // After compact() the same call takes a zero-based position instead of the number in the file.
    return static_cast<T*>(chart.rec_node(n));
}

// Compares coordinate by coordinate, so tol bounds each difference separately and not the distance
// between the points.
void expect_near(const FH_Pt3& a, const FH_Pt3& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

// The rows of the matrix are the frame's x, y and z axes. On points, % is the dot product and *
// the cross product, so unit lengths, zero dot products and x * y = z together rule out skewed,
// scaled and mirrored frames.
void expect_orthonormal(const FH_Transf& t)
{
    const FH_Pt3 x = t.matrix().row(0), y = t.matrix().row(1), z = t.matrix().row(2);
    for (const FH_Pt3& v : {x, y, z})
        EXPECT_NEAR(v.norm(), 1.0, 1e-12);
    EXPECT_NEAR(x % y, 0.0, 1e-12);
    EXPECT_NEAR(y % z, 0.0, 1e-12);
    EXPECT_NEAR(x % z, 0.0, 1e-12);
    expect_near(x * y, z);  // right-handed
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own empty
// chart and record numbers can be reused between tests.
class Geometry : public ::testing::Test {
protected:
    ST_NodeChart chart;
    // Takes the data records alone; st_file_around supplies the rest of the file text. A second
    // call in the same test reads into the same chart.
    void read(const std::string& data) { st_read_text(st_file_around(data), chart); }
};

}  // namespace

TEST_F(Geometry, PointsAndDirectionsReadInEveryFormAndWriteOneText)
{
    // The first two records differ only in name and spacing and must give the same point. The
    // third has two coordinates, and its missing z reads as 0.
    read("#1=CARTESIAN_POINT('',(1.,2.,3.));\n"
         "#2 = CARTESIAN_POINT ( 'NONE', ( 1., 2., 3. ) ) ;\n"
         "#3=CARTESIAN_POINT('p2',(4.5,-6.));\n"
         "#4=DIRECTION('d',(0.,0.,1.));\n");
    EXPECT_EQ(node<ST_PointNode>(chart, 1)->coords(), FH_Pt3(1, 2, 3));
    EXPECT_EQ(node<ST_PointNode>(chart, 2)->coords(), FH_Pt3(1, 2, 3));
    EXPECT_EQ(node<ST_PointNode>(chart, 3)->coords(), FH_Pt3(4.5, -6, 0));
    EXPECT_EQ(node<ST_PointNode>(chart, 3)->name_copy(), "p2");
    EXPECT_EQ(node<ST_DirectionNode>(chart, 4)->ratios(), FH_Pt3(0, 0, 1));
    // Compacting closes the gap at index 0, so the record read as #1 is now rec_node(0) and is
    // written with its index plus one.
    chart.compact();
    EXPECT_EQ(st_written(chart, chart.rec_node(0)), "#1 = CARTESIAN_POINT ( 'NONE',  ( 1., 2., 3. ) ) ;\n");
    // A point of a parameter space is written back with its two coordinates.
    EXPECT_EQ(st_written(chart, chart.rec_node(2)), "#3 = CARTESIAN_POINT ( 'NONE',  ( 4.5, -6. ) ) ;\n");
    // The name 'd' was read but is not written: the text carries 'NONE' whatever the record was
    // called, as it does for 'p2' above.
    EXPECT_EQ(st_written(chart, chart.rec_node(3)), "#4 = DIRECTION ( 'NONE',  ( 0., 0., 1. ) ) ;\n");
    std::string dump;
    BL_OStream out(dump);
    chart.rec_node(0)->debug(out);
    // Searching from the colon onwards pins the layout of the coordinate line and leaves whatever
    // precedes it in the dump open.
    EXPECT_NE(dump.find(":\n\t|   1.000000   2.000000   3.000000 |\n"), std::string::npos) << dump;
    ST_PointNode fresh_owner;
    EXPECT_EQ(fresh_owner.coords(), FH_Pt3());
    // Coordinates must stand in a parenthesised list; bare numbers after the name post an error.
    // This read comes last because it goes into the chart the checks above depend on.
    EXPECT_EQ(st_posted([&] { read("#9=CARTESIAN_POINT('',1.,2.);\n"); }), "BL_NOT_A_REAL");
}

TEST_F(Geometry, VectorsAndLines)
{
    read("#1=CARTESIAN_POINT('',(1.,0.,0.));\n"
         "#2=DIRECTION('',(1.,0.,0.));\n"
         "#3=VECTOR('v',#2,2.);\n"
         "#4=LINE('',#1,#3);\n");
    auto* vector = node<ST_VectorNode>(chart, 3);
    EXPECT_EQ(vector->magnitude, 2.0);
    // The vector is the direction's ratios times the magnitude: (1, 0, 0) * 2 = (2, 0, 0).
    EXPECT_EQ(vector->vector(), FH_Pt3(2, 0, 0));
    auto* line = node<ST_LineNode>(chart, 4);
    ST_Curve3D* view = st_curve_view(line);
    // The view is the ST_Curve3D base of the record itself and not a separate object, and
    // rec_node() leads back from it to the record. The fatal assertion guards the calls through
    // view that follow.
    ASSERT_EQ(view, static_cast<ST_Curve3D*>(line));
    EXPECT_EQ(view->curve_kind(), 0);
    EXPECT_EQ(view->rec_node(), line);
    std::unique_ptr<FH_Curve3D> curve = view->make_fh_curve();
    // Must stop the test on a mismatch, because the static_cast to FH_Line below does no checking
    // of its own.
    ASSERT_EQ(curve->type(), 1);
    const auto& fh_line = static_cast<const FH_Line&>(*curve);
    EXPECT_EQ(fh_line.point(), FH_Pt3(1, 0, 0));
    EXPECT_EQ(fh_line.vector(), FH_Pt3(2, 0, 0));
    chart.compact();
    // The node pointers taken before compact() are still used here: compacting changes the
    // numbering, not the node objects.
    EXPECT_EQ(st_written(chart, vector), "#3 = VECTOR ( 'NONE',  #2 ,2. ) ;\n");
    EXPECT_EQ(st_written(chart, line), "#4 = LINE ( 'NONE', #1, #3 ) ;\n");
    EXPECT_EQ(st_curve_view(chart.rec_node(0)), nullptr);  // a point carries no curve view
}

TEST_F(Geometry, ReferencesToTheWrongKindOfRecordAreRefused)
{
    // VECTOR expects a direction as its second argument. The point #1 exists but is of another
    // kind, so the reference is refused while reading.
    EXPECT_EQ(st_posted([&] { read("#1=CARTESIAN_POINT('',(1.,0.,0.));\n#2=VECTOR('',#1,2.);\n"); }),
              "BL_MALFORMED_PTR");
    ST_LineNode empty;
    // A line with neither point nor vector set posts the same error on conversion instead of
    // producing a curve.
    EXPECT_EQ(st_posted([&] { empty.make_fh_curve(); }), "BL_MALFORMED_PTR");
}

TEST_F(Geometry, ExportBuildersMakeNewRecordsInOrder)
{
    auto* vector = static_cast<ST_VectorNode*>(chart.create_node("VECTOR"));
    // Splits the vector into length and unit direction: (0, 0, 2) becomes magnitude 2 and a new
    // DIRECTION (0, 0, 1). The vector was created first at index 0, so its direction lands at
    // index 1.
    vector->build(chart, FH_Pt3(0, 0, 2));
    EXPECT_EQ(vector->magnitude, 2.0);
    ASSERT_NE(vector->orientation, nullptr);
    EXPECT_EQ(vector->orientation->ratios(), FH_Pt3(0, 0, 1));
    EXPECT_EQ(chart.rec_index(vector->orientation), 1);

    auto* line = static_cast<ST_LineNode*>(chart.create_node("LINE"));
    // The line's direction (0, 3, 0) is stored as magnitude 3 and ratios (0, 1, 0); converting
    // back multiplies them, so the length of the direction survives the round trip.
    line->build(chart, FH_Line(FH_Pt3(1, 2, 3), FH_Pt3(0, 3, 0)));
    auto copy = line->make_fh_curve();
    EXPECT_EQ(static_cast<const FH_Line&>(*copy).vector(), FH_Pt3(0, 3, 0));
    EXPECT_EQ(static_cast<const FH_Line&>(*copy).point(), FH_Pt3(1, 2, 3));

    // The placement's axis is the plane's normal, (1, 0, 0) x (0, 1, 0) = (0, 0, 1), and its
    // reference direction is the plane's first direction.
    ST_Surface3D* plane_view = make_st_surface(chart, FH_Plane(FH_Pt3(0, 0, 5), FH_Pt3(1, 0, 0), FH_Pt3(0, 1, 0)));
    ASSERT_NE(plane_view, nullptr);
    EXPECT_EQ(plane_view->surface_kind(), 1);
    auto* plane = static_cast<ST_PlaneNode*>(plane_view->rec_node());
    ASSERT_NE(plane->position, nullptr);
    EXPECT_EQ(plane->position->axis->ratios(), FH_Pt3(0, 0, 1));
    EXPECT_EQ(plane->position->ref_direction->ratios(), FH_Pt3(1, 0, 0));
    EXPECT_EQ(plane->position->location->coords(), FH_Pt3(0, 0, 5));
    // plane, placement, point, axis, ref_direction in that order
    const long at = chart.rec_index(plane);
    // The offsets are relative to the plane because the vector and line built above already occupy
    // the first records of the chart.
    EXPECT_EQ(chart.rec_index(plane->position), at + 1);
    EXPECT_EQ(chart.rec_index(plane->position->location), at + 2);
    EXPECT_EQ(chart.rec_index(plane->position->axis), at + 3);
    EXPECT_EQ(chart.rec_index(plane->position->ref_direction), at + 4);

    // Reports a type number that make_st_surface has no record for; the builder must then post an
    // assertion failure.
    struct unknown_surface : FH_Surface3D {
        int type() const override { return 99; }
    };
    EXPECT_EQ(st_posted([&] { make_st_surface(chart, unknown_surface()); }), "BL_ASSERTION_FAILURE");
}

TEST_F(Geometry, PlanesConvertWithOrWithoutReferenceDirection)
{
    read("#1=CARTESIAN_POINT('',(0.,0.,1.));\n"
         "#2=DIRECTION('',(0.,0.,2.));\n"
         "#3=DIRECTION('',(3.,0.,0.));\n"
         "#4=AXIS2_PLACEMENT_3D('',#1,#2,#3);\n"
         "#5=PLANE('',#4);\n"
         "#6=AXIS2_PLACEMENT_3D('',#1,#2,$);\n"
         "#7=PLANE('pl',#6);\n");
    auto* with_ref = node<ST_PlaneNode>(chart, 5);
    auto surface = surface_of(with_ref, chart)->make_fh_surface();
    const auto& plane = static_cast<const FH_Plane&>(*surface);
    EXPECT_EQ(plane.origin(), FH_Pt3(0, 0, 1));
    EXPECT_EQ(plane.x_dir(), FH_Pt3(3, 0, 0));  // ratios as stored
    // The second direction is axis x reference, (0, 0, 2) x (3, 0, 0) = (0, 6, 0). Nothing is
    // normalised on this path, unlike in to_transf, so the lengths multiply.
    EXPECT_EQ(plane.y_dir(), FH_Pt3(0, 6, 0));
    auto other = node<ST_PlaneNode>(chart, 7)->make_fh_surface();
    const auto& completed = static_cast<const FH_Plane&>(*other);
    // The placement's link gave it the default reference direction.
    expect_near(completed.x_dir(), FH_Pt3(0, 0, 2).orthogonal());
    chart.compact();
    // Index 6 after compacting is the record read as #7, since the file numbers its records from 1
    // without gaps.
    EXPECT_EQ(st_written(chart, node<ST_PlaneNode>(chart, 6)), "#7 = PLANE ( 'NONE',  #6 ) ;\n");
    // A null record gives a null view, whereas a record of the wrong kind posts an error.
    EXPECT_EQ(surface_of(nullptr, chart), nullptr);
    // A point carries no surface view: a reference to it as a surface is malformed.
    EXPECT_EQ(st_posted([&] { surface_of(chart.rec_node(0), chart); }), "BL_MALFORMED_PTR");
}

TEST_F(Geometry, PlacementTextsAndReadingForms)
{
    read("#4=CARTESIAN_POINT('',(0.,0.,0.));\n"
         "#5=DIRECTION('',(0.,0.,1.));\n"
         "#6=DIRECTION('',(1.,0.,0.));\n"
         "#7=AXIS2_PLACEMENT_3D('any name',#4,#5,#6);\n"
         "#8=AXIS1_PLACEMENT('',#4,#5);\n"
         "#9=AXIS2_PLACEMENT_2D('',#4,#6);\n"
         "#10=AXIS1_PLACEMENT('',#4,$);\n");
    // Seven records are read, but the omitted axis of #10 is completed with a DIRECTION that
    // becomes a record of the chart. The unused numbers below #4 do not count.
    const long records = chart.rec_list().size();
    EXPECT_EQ(records, 8);  // one DIRECTION more than the file holds
    auto* axis1 = node<ST_Axis1PlacementNode>(chart, 10);
    ASSERT_NE(axis1->axis, nullptr);
    EXPECT_EQ(axis1->axis->ratios(), FH_Pt3(0, 0, 1));
    // The added direction goes behind the highest number read, so it cannot collide with a record
    // of the file.
    EXPECT_GT(chart.rec_index(axis1->axis), 10);
    auto* a2 = node<ST_Axis2Placement3DNode>(chart, 7);
    EXPECT_EQ(a2->name_copy(), "any name");
    chart.compact();
    // Compacting renumbers references along with records: #4 to #10 become #1 to #7, so the
    // placement read as #7 with #4, #5, #6 is written as #4 with #1, #2, #3.
    EXPECT_EQ(st_written(chart, a2), "#4 = AXIS2_PLACEMENT_3D ( 'NONE', #1, #2, #3 ) ;\n");
    EXPECT_EQ(st_written(chart, chart.rec_node(4)), "#5 = AXIS1_PLACEMENT ( 'NONE', #1, #2 ) ;\n");
    EXPECT_EQ(st_written(chart, chart.rec_node(5)), "#6 = AXIS2_PLACEMENT_2D ( 'NONE', #1, #3 ) ;\n");
    // The completed axis is written as a real reference, #8, and not as the $ that was read.
    EXPECT_EQ(st_written(chart, axis1), "#7 = AXIS1_PLACEMENT ( 'NONE', #1, #8 ) ;\n");
    ST_NodeChart other;
    // Only a lone $ stands for an omitted axis; trailing characters make it a parse error. A
    // separate chart keeps the failed read away from the records checked above.
    EXPECT_EQ(st_posted([&] {
                  st_read_text(st_file_around("#4=CARTESIAN_POINT('',(0.,0.,0.));\n#20=AXIS1_PLACEMENT('',#4,$x);\n"),
                               other);
              }),
              "BL_PARSE_ERROR");
}

TEST_F(Geometry, ToTransfNormalisesAndRoundTripsThroughFromTransf)
{
    read("#1=CARTESIAN_POINT('',(1.,2.,3.));\n"
         "#2=DIRECTION('',(0.,0.,2.));\n"
         "#3=DIRECTION('',(3.,0.,0.));\n"
         "#4=AXIS2_PLACEMENT_3D('',#1,#2,#3);\n");
    FH_Transf t;
    node<ST_Axis2Placement3DNode>(chart, 4)->to_transf(t);
    // Axis (0, 0, 2) and reference (3, 0, 0) shrink to unit length and give the identity, which is
    // what a default matrix holds.
    EXPECT_EQ(t.matrix(), FH_Matrix3());
    EXPECT_EQ(t.translation(), FH_Pt3(1, 2, 3));
    EXPECT_EQ(t.scale(), 1.0);

    // A rotation about (1, 1, 1) by 120 degrees and a shift, through export and back.
    const FH_Matrix3 rotation(FH_Pt3(0, 1, 0), FH_Pt3(0, 0, 1), FH_Pt3(1, 0, 0));
    const FH_Transf given(rotation, FH_Pt3(-4, 5, 0.25), 1.0, 0, 0, 0);
    auto* placement = static_cast<ST_Axis2Placement3DNode*>(chart.create_node("AXIS2_PLACEMENT_3D"));
    placement->from_transf(chart, given);
    // The axis is taken from row 2 and the reference direction from row 0. Row 1 is not stored;
    // to_transf recovers it as z x x = (1, 0, 0) x (0, 1, 0) = (0, 0, 1).
    EXPECT_EQ(placement->axis->ratios(), FH_Pt3(1, 0, 0));
    EXPECT_EQ(placement->ref_direction->ratios(), FH_Pt3(0, 1, 0));
    FH_Transf back;
    placement->to_transf(back);
    EXPECT_EQ(back.matrix(), rotation);
    EXPECT_EQ(back.translation(), FH_Pt3(-4, 5, 0.25));
    expect_orthonormal(back);
    // set_axes copies without normalising; records are point, axis, ref in order.
    auto* raw = static_cast<ST_Axis2Placement3DNode*>(chart.create_node("AXIS2_PLACEMENT_3D"));
    raw->set_axes(chart, FH_Pt3(1, 1, 1), FH_Pt3(0, 0, 5), FH_Pt3(2, 0, 0));
    EXPECT_EQ(raw->axis->ratios(), FH_Pt3(0, 0, 5));
    EXPECT_EQ(chart.rec_index(raw->axis), chart.rec_index(raw->location) + 1);
    EXPECT_EQ(chart.rec_index(raw->ref_direction), chart.rec_index(raw->location) + 2);
}

TEST_F(Geometry, SkewedOrMissingDirectionsGiveOrthonormalFrames)
{
    read("#1=CARTESIAN_POINT('',(0.,0.,0.));\n"
         "#2=DIRECTION('',(0.,0.,1.));\n"
         "#3=DIRECTION('',(1.,0.,1.));\n"     // not perpendicular to #2
         "#4=DIRECTION('',(0.,0.,0.));\n"     // zero
         "#5=DIRECTION('',(0.,0.,-3.));\n"    // along #2
         "#6=DIRECTION('',(0.,1.,0.));\n"
         "#10=AXIS2_PLACEMENT_3D('',#1,#2,#3);\n"
         "#11=AXIS2_PLACEMENT_3D('',#1,$,#6);\n"
         "#12=AXIS2_PLACEMENT_3D('',#1,#2,$);\n"
         "#13=AXIS2_PLACEMENT_3D('',#1,$,$);\n"
         "#14=AXIS2_PLACEMENT_3D('',$,#4,#4);\n"
         "#15=AXIS2_PLACEMENT_3D('',#1,#2,#5);\n"
         "#16=AXIS2_PLACEMENT_3D('',#1,$,#5);\n");
    // Holds the expected rows 0 and 2 of the matrix. Row 1 needs no entry, because
    // expect_orthonormal already fixes it from the other two.
    struct expected {
        long record;
        FH_Pt3 x, z;
    };
    // For #10, removing the axis part from (1, 0, 1) leaves (1, 0, 0). For #15, (0, 0, -3) lies
    // wholly along the axis, nothing remains after projection, and the default x is expected
    // instead.
    const expected cases[] = {
        {10, {1, 0, 0}, {0, 0, 1}},  // reference direction projected onto the plane
        {11, {0, 1, 0}, {0, 0, 1}},  // missing axis: the z axis
        {12, {1, 0, 0}, {0, 0, 1}},  // missing reference direction: the default
        {13, {1, 0, 0}, {0, 0, 1}},  // both missing: the defaults
        {14, {1, 0, 0}, {0, 0, 1}},  // zero directions, no location
        {15, {1, 0, 0}, {0, 0, 1}},  // reference along the axis
    };
    for (const expected& c : cases) {
        // Adds the record number to any failure message, since all cases share the same checks.
        SCOPED_TRACE(c.record);
        FH_Transf t;
        node<ST_Axis2Placement3DNode>(chart, c.record)->to_transf(t);
        expect_orthonormal(t);
        expect_near(t.matrix().row(0), c.x);
        expect_near(t.matrix().row(2), c.z);
    }
    // The reference (0, 0, -3) lies along the z axis that normally replaces a missing axis. The
    // test fixes no particular frame, only that the completed pair is perpendicular and yields a
    // valid one.
    auto* along = node<ST_Axis2Placement3DNode>(chart, 16);
    ASSERT_NE(along->axis, nullptr);
    EXPECT_NEAR(along->axis->ratios() % along->ref_direction->ratios(), 0.0, 1e-12);
    FH_Transf t;
    along->to_transf(t);
    expect_orthonormal(t);
    // Completed directions are no records: the placement is written as read.
    EXPECT_EQ(chart.rec_list().size(), 13);
    auto* missing_axis = node<ST_Axis2Placement3DNode>(chart, 11);
    // An index of -1 marks a direction outside the chart, which is why the placement is written
    // with $ here. The omitted axis of an AXIS1_PLACEMENT, by contrast, becomes a record.
    EXPECT_EQ(chart.rec_index(missing_axis->axis), -1);
    chart.compact();
    EXPECT_EQ(st_written(chart, missing_axis), "#8 = AXIS2_PLACEMENT_3D ( 'NONE', #1, $, #6 ) ;\n");
}
