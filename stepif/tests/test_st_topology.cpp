// Topology records: texts, reading forms, shells, edge runs and loops.

#include "entities/st_top.h"
#include "st_entity_test_support.h"

#include <gtest/gtest.h>

namespace {

// Checks how topology records are read from text, linked to each other, turned into curves and
// written back. A case reads its records into the fixture's chart, looks nodes up by file number
// and follows their pointers between shells, faces, bounds, loops, edges and vertices. Once the
// chart is compacted, nodes are found by zero-based position instead, so lookups by file number
// have to come first. Failures are compared by the error code a call posts, some while reading and
// others only when a curve or check is asked for.
class Topology : public st_chart_test {};

// Two vertices on the x axis and the straight edge between them: #1..#7.
const char* const straight_edge =
    "#1=CARTESIAN_POINT('',(0.,0.,0.));\n#2=CARTESIAN_POINT('',(2.,0.,0.));\n"
    "#3=VERTEX_POINT('',#1);\n#4=VERTEX_POINT('',#2);\n"
    "#5=DIRECTION('',(1.,0.,0.));\n#6=VECTOR('',#5,1.);\n#7=LINE('',#1,#6);\n";

}  // namespace

TEST_F(Topology, RecordTextsAndReadingForms)
{
    // The numbers run from #1 to #22 without a gap, so compacting leaves the written numbers as
    // they were read. FACE_SURFACE and OPEN_SHELL are second spellings that share the nodes of
    // ADVANCED_FACE and CLOSED_SHELL.
    read(std::string(straight_edge) +
         "#8=EDGE_CURVE('e',#3,#4,#7,.T.);\n"
         "#9=ORIENTED_EDGE('',*,*,#8,.F.);\n"
         "#10=EDGE_LOOP('',(#9));\n"
         "#11=FACE_OUTER_BOUND('',#10,.T.);\n"
         "#12=FACE_BOUND('',#10,.F.);\n"
         "#13=AXIS2_PLACEMENT_3D('',#1,$,$);\n#14=PLANE('',#13);\n"
         "#15=ADVANCED_FACE('',(#11,#12),#14,.F.);\n"
         "#16=FACE_SURFACE('',(#11),#14,.T.);\n"
         "#17=CLOSED_SHELL('',(#15,#16));\n"
         "#18=OPEN_SHELL('',());\n"
         "#19=ORIENTED_CLOSED_SHELL('',*,#17,.F.);\n"
         "#20=POLY_LOOP('',(#1,#2,#1));\n"
         "#21=VERTEX_LOOP('',#3);\n#22=FACE_BOUND('',#21,.T.);\n");
    EXPECT_STREQ(at<ST_RecNode>(18)->name().long_name(), "CLOSED_SHELL");
    // A face bound at a single point: its loop has no edge.
    EXPECT_EQ(at<ST_VertexLoopNode>(21)->loop_vertex, at<ST_VertexNode>(3));
    EXPECT_EQ(at<ST_FaceBound>(22)->bound, at<ST_LoopBase>(21));
    // An empty array is a valid answer for a vertex loop, whereas a POLY_LOOP with too few points
    // asserts.
    EXPECT_EQ(at<ST_FaceBound>(22)->bound->curves().size(), 0);
    EXPECT_STREQ(at<ST_RecNode>(16)->name().long_name(), "ADVANCED_FACE");
    EXPECT_EQ(at<ST_FaceBound>(11)->outer, 1);
    EXPECT_EQ(at<ST_FaceBound>(12)->outer, 0);
    EXPECT_EQ(at<ST_AdvancedFace>(15)->owner, at<ST_ShellBase>(17));  // the shell's link
    EXPECT_EQ(at<ST_AdvancedFace>(15)->face_geometry, static_cast<ST_Surface3D*>(at<ST_PlaneNode>(14)));
    EXPECT_EQ(at<ST_EdgeNode>(8)->edge_geometry, static_cast<ST_Curve3D*>(at<ST_LineNode>(7)));
    auto* oriented = at<ST_OrientedClosedShellNode>(19);
    EXPECT_EQ(oriented->orientation(), 0);
    EXPECT_EQ(oriented->face_count(), 2);
    // The oriented node itself is the answer, not the shell #17 it refers to, so its .F.
    // orientation stays within reach.
    EXPECT_EQ(st_shell_of(oriented), oriented);
    chart.compact();
    struct expected {
        long record;
        const char* text;
    };
    // Names are not carried over: 'e' on #8 and the empty names alike come out as 'NONE'. #16 and
    // #18 show the second spellings written under the keyword of their node type.
    const expected cases[] = {
        {3, "#3 = VERTEX_POINT ( 'NONE', #1 ) ;\n"},
        {8, "#8 = EDGE_CURVE ( 'NONE', #3, #4, #7, .T. ) ;\n"},
        {9, "#9 = ORIENTED_EDGE ( 'NONE', *, *, #8, .F. ) ;\n"},
        {10, "#10 = EDGE_LOOP ( 'NONE', ( #9 ) ) ;\n"},
        {11, "#11 = FACE_OUTER_BOUND ( 'NONE', #10, .T. ) ;\n"},
        {12, "#12 = FACE_BOUND ( 'NONE', #10, .F. ) ;\n"},
        {15, "#15 = ADVANCED_FACE ( 'NONE', ( #11, #12 ), #14, .F. ) ;\n"},
        {16, "#16 = ADVANCED_FACE ( 'NONE', ( #11 ), #14, .T. ) ;\n"},
        {17, "#17 = CLOSED_SHELL ( 'NONE', ( #15, #16 ) ) ;\n"},
        {18, "#18 = CLOSED_SHELL ( 'NONE', ( ) ) ;\n"},
        {19, "#19 = ORIENTED_CLOSED_SHELL ( 'NONE', *, #17, .F. ) ;\n"},
        {20, "#20 = POLY_LOOP ( 'NONE', ( #1, #2, #1 ) ) ;\n"},
        {21, "#21 = VERTEX_LOOP ( 'NONE', #3 ) ;\n"},
    };
    for (const expected& c : cases)
        EXPECT_EQ(st_written(chart, chart.rec_node(c.record - 1)), c.text);
    // A face bound made by the export with the outer flag writes FACE_OUTER_BOUND.
    auto* made = static_cast<ST_FaceBound*>(chart.create_node("FACE_BOUND"));
    // No bound is set, so its reference is written as $. The text is searched from the equals sign
    // on because the number given to the new record is not fixed here.
    made->outer = 1;
    EXPECT_NE(st_written(chart, made).find(" = FACE_OUTER_BOUND ( 'NONE', $, .T. ) ;\n"), std::string::npos);
}

TEST_F(Topology, EdgesRunFromStartToEndAndOrientedEdgesTurnThemRound)
{
    read(std::string(straight_edge) +
         "#8=EDGE_CURVE('',#3,#4,#7,.T.);\n"
         "#9=EDGE_CURVE('',#4,#3,#7,.F.);\n"
         "#10=ORIENTED_EDGE('',*,*,#8,.T.);\n"
         "#11=ORIENTED_EDGE('',*,*,#8,.F.);\n"
         "#12=ORIENTED_EDGE('',*,*,#9,.F.);\n");
    struct expected {
        long record;
        FH_Pt3 start, end;
    };
    // #11 turns edge #8 round, giving x = 2 to x = 0. #12 takes edge #9, which already runs from 2
    // to 0, and its own .F. turns that into 0 to 2, the same run as #10.
    const expected cases[] = {
        {10, {0, 0, 0}, {2, 0, 0}},
        {11, {2, 0, 0}, {0, 0, 0}},
        {12, {0, 0, 0}, {2, 0, 0}},  // same_sense .F. reversed, then turned round
    };
    for (const expected& c : cases) {
        SCOPED_TRACE(c.record);
        const FH_Bs3Curve run = at<ST_OrientedEdge>(c.record)->curve();
        EXPECT_EQ(run.degree(), 1);  // a line's run is a segment
        EXPECT_EQ(run.evaluate(run.start()), c.start);
        EXPECT_EQ(run.evaluate(run.end()), c.end);
    }
    const FH_Bs3Curve backwards = at<ST_EdgeNode>(9)->curve();
    EXPECT_EQ(backwards.evaluate(backwards.start()), FH_Pt3(2, 0, 0));  // from edge_start whatever the sense
    EXPECT_EQ(backwards.evaluate(backwards.end()), FH_Pt3(0, 0, 0));
    // edge_start() does not follow the orientation: #11 still answers #3, at x = 0, although its
    // curve() starts at x = 2. Code that walks a loop has to allow for this.
    EXPECT_EQ(at<ST_OrientedEdge>(11)->edge_start(), at<ST_VertexNode>(3));
    EXPECT_EQ(at<ST_EdgeNode>(8)->sanity(), 1);
    EXPECT_EQ(at<ST_EdgeNode>(9)->sanity(), 1);
    EXPECT_EQ(chart.sanity(), 1);
}

TEST_F(Topology, StraightEdgesOffTheirLineAndLoopsWithTooFewPointsAreAssertions)
{
    read(std::string(straight_edge) +
         "#8=CARTESIAN_POINT('',(0.,1.,0.));\n#9=VERTEX_POINT('',#8);\n"
         "#10=EDGE_CURVE('',#3,#9,#7,.T.);\n"
         "#11=POLY_LOOP('',(#1,#2));\n"
         "#12=POLY_LOOP('',(#1,#2,#8));\n");
    // Edge #10 ends at (0,1,0), but line #7 stays on y = 0. sanity() posts an assertion for this
    // instead of just answering 0.
    EXPECT_EQ(st_posted([&] { at<ST_EdgeNode>(10)->sanity(); }), "BL_ASSERTION_FAILURE");
    EXPECT_EQ(st_posted([&] { at<ST_PolyLoopNode>(11)->curves(); }), "BL_ASSERTION_FAILURE");
    const BL_Array<FH_Bs3Curve> triangle = at<ST_PolyLoopNode>(12)->curves();
    ASSERT_EQ(triangle.size(), 3);
    EXPECT_EQ(triangle[2].evaluate(triangle[2].start()), FH_Pt3(0, 1, 0));
    EXPECT_EQ(triangle[2].evaluate(triangle[2].end()), FH_Pt3(0, 0, 0));  // the third segment closes the triangle
    // Segments over the parameters 0 to 1.
    EXPECT_EQ(triangle[0].degree(), 1);
    EXPECT_EQ(triangle[0].start(), 0.0);
    EXPECT_EQ(triangle[0].end(), 1.0);
    EXPECT_EQ(triangle[0].evaluate(0.5), FH_Pt3(1, 0, 0));
}

TEST_F(Topology, GeometryWithoutViewIsKeptAndRefusedOnlyWhenConverted)
{
    // A pcurve is a curve the library keeps without a curve view.
    read(std::string(straight_edge) +
         "#8=PCURVE('',$,$);\n"
         "#9=EDGE_CURVE('',#3,#4,#8,.T.);\n"
         "#10=AXIS2_PLACEMENT_3D('',#1,$,$);\n");
    auto* edge = at<ST_EdgeNode>(9);
    // The typed pointer stays null for a curve without a view, while edge_geometry_node still
    // holds the record. The text written below needs that second pointer, or the reference to #8
    // would be lost.
    EXPECT_EQ(edge->edge_geometry, nullptr);
    EXPECT_EQ(edge->edge_geometry_node, chart.rec_node(8));
    EXPECT_EQ(st_posted([&] { edge->curve(); }), "ST_UNSUPPORTED_CURVE_TYPE");
    EXPECT_EQ(edge->sanity(), 0);
    chart.compact();
    EXPECT_EQ(st_written(chart, edge), "#9 = EDGE_CURVE ( 'NONE', #3, #4, #8, .T. ) ;\n");
}

TEST_F(Topology, WrongKindsOfReferencesAreRefused)
{
    // Each text has a reference of the wrong kind, such as a loop that lists a point where an
    // oriented edge belongs. The record referred to exists, so it is its kind that is refused, not
    // a missing number.
    const char* const cases[] = {
        "#1=CARTESIAN_POINT('',(0.,0.,0.));\n#2=EDGE_LOOP('',(#1));\n",
        "#1=CARTESIAN_POINT('',(0.,0.,0.));\n#2=VERTEX_LOOP('',#1);\n",
        "#1=CARTESIAN_POINT('',(0.,0.,0.));\n#2=FACE_BOUND('',#1,.T.);\n",
        "#1=CARTESIAN_POINT('',(0.,0.,0.));\n#2=CLOSED_SHELL('',(#1));\n",
        "#1=CLOSED_SHELL('',());\n#2=ORIENTED_CLOSED_SHELL('',*,#2,.T.);\n",  // an oriented shell of itself
        "#1=CARTESIAN_POINT('',(0.,0.,0.));\n#2=VERTEX_POINT('',#1);\n#3=EDGE_CURVE('',#2,#1,$,.T.);\n",
        // An edge whose geometry is a point, or a surface.
        "#1=CARTESIAN_POINT('',(0.,0.,0.));\n#2=VERTEX_POINT('',#1);\n#3=EDGE_CURVE('',#2,#2,#1,.T.);\n",
        ("#1=CARTESIAN_POINT('',(0.,0.,0.));\n#2=VERTEX_POINT('',#1);\n#4=AXIS2_PLACEMENT_3D('',#1,$,$);\n"
         "#5=PLANE('',#4);\n#3=EDGE_CURVE('',#2,#2,#5,.T.);\n"),
    };
    for (const char* data : cases) {
        SCOPED_TRACE(data);
        // A fresh chart for each text keeps the records of a refused read out of the next one.
        ST_NodeChart other;
        EXPECT_EQ(st_posted([&] { st_read_text(st_file_around(data), other); }), "BL_MALFORMED_PTR");
    }
    // Nodes built by hand pass no reader check, so the conversion has to catch what is absent. An
    // edge with nothing set posts BL_MALFORMED_PTR, unlike one with a kept pcurve, which posts
    // ST_UNSUPPORTED_CURVE_TYPE.
    ST_EdgeNode lonely;
    EXPECT_EQ(st_posted([&] { lonely.curve(); }), "BL_MALFORMED_PTR");
    ST_LoopNode gap;
    gap.edge_list.add(nullptr);
    EXPECT_EQ(st_posted([&] { gap.curves(); }), "BL_MALFORMED_PTR");
}
