// Shape representations and bodies: texts, reading forms, a whole box, the
// export builder and item placements.

#include "entities/st_admindata.h"
#include "entities/st_brepshapenode.h"
#include "entities/st_product.h"
#include "st_entity_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

namespace {

// A millimetre context: #1..#5 (context #5).
const char* const mm_context =
    "#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
    "#2=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));\n"
    "#3=(NAMED_UNIT(*)SI_UNIT($,.STERADIAN.)SOLID_ANGLE_UNIT());\n"
    "#4=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07),#1,'distance_accuracy_value','');\n"
    "#5=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#4))"
    "GLOBAL_UNIT_ASSIGNED_CONTEXT((#1,#2,#3))REPRESENTATION_CONTEXT('ctx','3D'));\n";

// A 10 mm cube written the way other systems write AP203 solids: every edge a
// LINE, every face a PLANE, the loops running round their faces.
std::string box_file()
{
    std::ostringstream data;
    data << mm_context;
    // Numbering starts at 10 to stay clear of #1 to #5, which mm_context has already taken.
    int next = 10;
    // Writes one record and returns the number it was given, so a later record can refer to it.
    // The argument text is built before the call, which means a record refers only to records
    // already written.
    auto record = [&](const std::string& text) {
        data << "#" << next << "=" << text << ";\n";
        return next++;
    };
    auto ref = [](int n) { return "#" + std::to_string(n); };
    // Streams whole numbers and adds the point that a STEP real needs: 10 becomes "10." and -1
    // becomes "-1.". A fraction would come out malformed (0.5 as "0.5."), so keep to small whole
    // coordinates.
    auto xyz = [](double x, double y, double z) {
        std::ostringstream t;
        t << "(" << x << ".," << y << ".," << z << ".)";
        return t.str();
    };
    int point[8], vertex[8];
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5 (binary 101)
        // lies at (10,0,10).
        point[i] = record("CARTESIAN_POINT(''," + xyz(10 * (i & 1), 10 * ((i >> 1) & 1), 10 * ((i >> 2) & 1)) + ")");
        vertex[i] = record("VERTEX_POINT(''," + ref(point[i]) + ")");
    }
    // The corners of a face run counter-clockwise seen from outside, so the right-hand rule gives
    // the normal in the same row below. Face 0 goes 0, 2, 3: first along +y, then along +x, and y
    // cross x is -z. Change the two tables together.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const double normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    // Keyed by the lower and the higher corner, so the two faces that meet at an edge find the
    // same EDGE_CURVE whichever way they walk it. The 24 face sides thus give 12 edge records.
    std::map<std::pair<int, int>, int> edges;
    std::string face_refs;
    for (int f = 0; f < 6; ++f) {
        std::string oriented;
        for (int k = 0; k < 4; ++k) {
            const int a = faces[f][k], b = faces[f][(k + 1) % 4];
            const std::pair<int, int> key(std::min(a, b), std::max(a, b));
            if (!edges.count(key)) {
                const int lo = key.first, hi = key.second;
                // Corners joined by an edge differ in one bit, so the difference is that bit:
                // corners 5 and 7 give 2 and the direction (0,1,0). Going from the lower to the
                // higher corner always points along the positive axis, which agrees with the .T.
                // of the EDGE_CURVE.
                const int d = hi - lo;  // 1, 2 or 4: along x, y or z
                const int dir = record("DIRECTION(''," + xyz(d == 1, d == 2, d == 4) + ")");
                const int vec = record("VECTOR(''," + ref(dir) + ",10.)");
                const int line = record("LINE(''," + ref(point[lo]) + "," + ref(vec) + ")");
                edges[key] = record("EDGE_CURVE(''," + ref(vertex[lo]) + "," + ref(vertex[hi]) + "," + ref(line) +
                                    ",.T.)");
            }
            // The edge itself runs from the lower to the higher corner, so a side walked downwards
            // is marked .F.. Edge 0-1 is .F. in face 0, which goes from 1 to 0, and .T. in face 2,
            // which goes from 0 to 1. The two * stand for the start and end, which are derived
            // from the edge.
            const int oe = record("ORIENTED_EDGE('',*,*," + ref(edges[key]) + (a < b ? ",.T.)" : ",.F.)"));
            oriented += (k ? "," : "") + ref(oe);
        }
        const int loop = record("EDGE_LOOP('',(" + oriented + "))");
        const int bound = record("FACE_OUTER_BOUND(''," + ref(loop) + ",.T.)");
        const int axis = record("DIRECTION(''," + xyz(normals[f][0], normals[f][1], normals[f][2]) + ")");
        // Any corner of the face would do as a point on the plane; the normal is what sets the
        // plane's direction. The third argument, the reference direction, is left out with $.
        const int placement = record("AXIS2_PLACEMENT_3D(''," + ref(point[faces[f][0]]) + "," + ref(axis) + ",$)");
        const int plane = record("PLANE(''," + ref(placement) + ")");
        const int face = record("ADVANCED_FACE('',(" + ref(bound) + ")," + ref(plane) + ",.T.)");
        face_refs += (f ? "," : "") + ref(face);
    }
    const int shell = record("CLOSED_SHELL('',(" + face_refs + "))");
    const int solid = record("MANIFOLD_SOLID_BREP('box',#" + std::to_string(shell) + ")");
    const int origin = record("AXIS2_PLACEMENT_3D(''," + ref(point[0]) + ",$,$)");
    record("ADVANCED_BREP_SHAPE_REPRESENTATION('box shape',(" + ref(solid) + "," + ref(origin) + "),#5)");
    return data.str();
}

// Adds nothing to its base, from which the tests take the chart and the reading helpers.
// GoogleTest makes a new fixture object for each TEST_F.
class Shapes : public st_chart_test {};

}  // namespace

TEST_F(Shapes, BoxReadsIntoOneSolidWithSixFacesTwelveEdgesEightVertices)
{
    read(box_file());
    BL_Array<ST_RecNode*> solids = chart.solid_nodes();
    ASSERT_EQ(solids.size(), 1);
    ST_AdBrepShapeRep* rep = nullptr;
    for (ST_RecNode* node : chart.rec_list())
        if (node->name().match("ADVANCED_BREP_SHAPE_REPRESENTATION"))
            rep = static_cast<ST_AdBrepShapeRep*>(node);
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(rep->rep_name(), "box shape");
    // The record lists two items, the solid and the placement. The placement goes to
    // placement_node and is not counted here.
    ASSERT_EQ(rep->items.n_obj(), 1);
    EXPECT_NE(rep->placement_node, nullptr);
    EXPECT_EQ(rep->is_compound(), 0);
    ST_RepItemBase* item = rep->item(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item, st_rep_item_of(solids[0]));
    EXPECT_EQ(rep->rep_item(), item);
    ASSERT_EQ(item->is_body(), 1);
    auto* body = static_cast<ST_BodyNode*>(item);
    EXPECT_EQ(body->owner, rep);
    // The solid's own record is named 'box', but body_name is expected to hold the name of the
    // representation.
    EXPECT_EQ(body->body_name, "box shape");
    EXPECT_EQ(body->face_count(), 6);
    // Millimetres to metres: the context's length unit is .MILLI. .METRE., so a length of 10 in
    // the file is 0.01 m.
    EXPECT_EQ(ST_UniversalRepContext::of(rep->context)->length_factor(), 0.001);

    // Sets of pointers count distinct nodes. An edge is reached from two faces and a vertex from
    // three, so the totals below hold only if records shared in the file become shared nodes in
    // memory.
    std::set<const ST_AdvancedFace*> faces;
    std::set<const ST_EdgeNode*> edges;
    std::set<const ST_VertexNode*> vertices;
    for (ST_ShellBase* shell : body->shells) {
        EXPECT_EQ(shell->owner, body);
        BL_Array<ST_AdvancedFace*> shell_faces;
        shell->faces(shell_faces);
        for (ST_AdvancedFace* face : shell_faces) {
            faces.insert(face);
            EXPECT_EQ(face->owner, shell);
            ASSERT_NE(face->face_geometry, nullptr);
            EXPECT_EQ(face->face_geometry->surface_kind(), 1);
            for (ST_FaceBound* bound : face->bounds) {
                // The cast relies on box_file() writing an EDGE_LOOP for each bound.
                const auto* loop = static_cast<const ST_LoopNode*>(bound->bound);
                for (const ST_OrientedEdge* oriented : loop->edge_list) {
                    edges.insert(oriented->edge_element);
                    vertices.insert(oriented->edge_start());
                    vertices.insert(oriented->edge_end());
                }
                // The curves of a loop join up end to start.
                const BL_Array<FH_Bs3Curve> runs = bound->bound->curves();
                ASSERT_EQ(runs.size(), 4);
                // The modulo compares the end of the last curve with the start of the first, so
                // the loop must close. The points must be equal exactly, with no tolerance.
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(runs[i].evaluate(runs[i].end()), runs[(i + 1) % 4].evaluate(runs[(i + 1) % 4].start()));
            }
        }
    }
    EXPECT_EQ(faces.size(), 6u);
    EXPECT_EQ(edges.size(), 12u);
    EXPECT_EQ(vertices.size(), 8u);
    EXPECT_EQ(chart.sanity(), 1);  // every straight edge lies on its line

    // Written and read again, the box keeps its topology.
    chart.compact();
    ST_FileHeader header;
    header.set_file_name("box.stp");
    header.set_schema("CONFIG_CONTROL_DESIGN");
    const std::string text = st_write_text(chart, header);
    ST_NodeChart again;
    st_read_text(text, again);
    ASSERT_EQ(again.solid_nodes().size(), 1);
    EXPECT_EQ(static_cast<ST_BodyNode*>(again.solid_nodes()[0])->face_count(), 6);
    again.compact();
    // The second text can match the first byte for byte because both charts were compacted before
    // writing and both are written with the same header.
    EXPECT_EQ(st_write_text(again, header), text);
    // Goes to the working directory of the test and replaces a file of that name left by an
    // earlier run.
    std::FILE* file = std::fopen("box-written.stp", "wb");  // for outside readers
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

TEST_F(Shapes, RecordTextsOfRepresentationsAndBodies)
{
    // The records run from #1 to #20 without a gap, so compacting leaves their numbers as they are
    // and the expected texts below can use the numbers of the input.
    read(std::string(mm_context) +
         "#6=CLOSED_SHELL('',());\n#7=CLOSED_SHELL('',());\n#8=CLOSED_SHELL('',());\n"
         "#9=MANIFOLD_SOLID_BREP('',#6);\n"
         "#10=BREP_WITH_VOIDS('',#6,(#7,#8));\n"
         "#11=BREP_WITH_VOIDS('',#6,());\n"
         "#12=FACETED_BREP('',#6);\n"
         "#13=SHELL_BASED_SURFACE_MODEL('',(#7,$,#8));\n"
         "#14=MANIFOLD_SOLID_BREP('',$);\n"
         "#15=CARTESIAN_POINT('',(0.,0.,0.));\n#16=AXIS2_PLACEMENT_3D('',#15,$,$);\n"
         "#17=ADVANCED_BREP_SHAPE_REPRESENTATION('',(#16,#9),#5);\n"
         "#18=ADVANCED_BREP_SHAPE_REPRESENTATION('two',(#9,#10),#5);\n"
         "#19=FACETED_BREP_SHAPE_REPRESENTATION('f',(#12,#16),#5);\n"
         "#20=MANIFOLD_SURFACE_SHAPE_REPRESENTATION('m',(#13),#5);\n");
    EXPECT_EQ(at<ST_BodyBase>(13)->shells.n_obj(), 2);  // the null entry is not kept
    EXPECT_EQ(at<ST_BodyBase>(14)->face_count(), 0);    // a missing shell counts nothing
    EXPECT_EQ(at<ST_AdBrepShapeRep>(17)->placement_node, at<ST_Axis2Placement3DNode>(16));
    // The placement comes first in the list of #17, yet it is still told apart from the body and
    // kept out of the items.
    EXPECT_EQ(at<ST_AdBrepShapeRep>(17)->items.n_obj(), 1);
    EXPECT_EQ(at<ST_AdBrepShapeRep>(18)->is_compound(), 1);
    // With several items there is no single body to hand out, so the representation stands for
    // itself. The box test shows the other case, where rep_item() is the body.
    EXPECT_EQ(at<ST_AdBrepShapeRep>(18)->rep_item(), at<ST_AdBrepShapeRep>(18));
    // A MANIFOLD_SURFACE_SHAPE_REPRESENTATION is held by the faceted class and answers with that
    // name, although it is written under its own entity name (see the case for #20).
    EXPECT_STREQ(at<ST_RecNode>(20)->name().long_name(), "FACETED_BREP_SHAPE_REPRESENTATION");
    // Shell #7 is used by both #10 and #13; the owner expected is #13, the later of the two
    // records.
    EXPECT_EQ(at<ST_ShellBase>(7)->owner, at<ST_BodyBase>(13));
    chart.compact();
    struct expected {
        long record;
        const char* text;
    };
    // The texts are compared character by character, so the uneven spacing and the line end that
    // BREP_WITH_VOIDS lacks are part of what is checked. An empty name is written 'NONE', the
    // placement of #17 moves behind the body, and the missing shell of #14 stays $.
    const expected cases[] = {
        {9, "#9 = MANIFOLD_SOLID_BREP ( 'NONE', #6 ) ;\n"},
        {10, "#10 = BREP_WITH_VOIDS ( 'NONE', #6, ( #7, #8 ) );"},
        {11, "#11 = BREP_WITH_VOIDS ( 'NONE', #6, ( ) );"},
        {12, "#12 = FACETED_BREP ( 'NONE', #6 ) ;\n"},
        {13, "#13 = SHELL_BASED_SURFACE_MODEL ( 'NONE', ( #7, #8 ) ) ;\n"},
        {14, "#14 = MANIFOLD_SOLID_BREP ( 'NONE', $ ) ;\n"},
        {17, "#17 = ADVANCED_BREP_SHAPE_REPRESENTATION ( 'NONE', ( #9, #16 ), #5 ) ;\n"},
        {18, "#18 = ADVANCED_BREP_SHAPE_REPRESENTATION ( 'two', ( #9, #10 ), #5 ) ;\n"},
        {19, "#19 = FACETED_BREP_SHAPE_REPRESENTATION ( 'NONE', ( #12 , #16 ), #5 ) ;\n"},
        {20, "#20 = MANIFOLD_SURFACE_SHAPE_REPRESENTATION ( 'NONE', ( #13  ), #5 ) ;\n"},
    };
    for (const expected& c : cases) {
        // After compact() the lookup counts from 0 while written numbers count from 1, so record 9
        // is found at 8.
        ST_RecNode* node = chart.rec_node(c.record - 1);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(st_written(chart, node), c.text);
    }
}

TEST_F(Shapes, NamedSingleItemNamesTheRepresentation)
{
    // The representation is called 'rep' here but is written with the name of its one body. The
    // doubled quote is STEP's way of writing an apostrophe and must be doubled again on output.
    read(std::string(mm_context) + "#10=CLOSED_SHELL('',());\n#13=MANIFOLD_SOLID_BREP('O''Neil',#10);\n"
                                   "#21=ADVANCED_BREP_SHAPE_REPRESENTATION('rep',(#13),#5);\n");
    chart.compact();
    // Compacting closes the gaps: after the five context records, #10 becomes #6, #13 becomes #7
    // and #21 becomes #8, which is index 7.
    EXPECT_EQ(st_written(chart, chart.rec_node(7)), "#8 = ADVANCED_BREP_SHAPE_REPRESENTATION ( 'O''Neil', ( #7 ), #5 ) ;\n");
}

TEST_F(Shapes, ItemPlacementScalesOnlyTheTranslationAndComposesThePlacementFirst)
{
    // An assembly representation in millimetres, placed 100 mm along z and
    // turned a quarter about z, with one mapped item shifted 10 mm along x.
    read(std::string(mm_context) +
         "#10=CARTESIAN_POINT('',(0.,0.,100.));\n#11=DIRECTION('',(0.,0.,1.));\n#12=DIRECTION('',(0.,1.,0.));\n"
         "#13=AXIS2_PLACEMENT_3D('',#10,#11,#12);\n"
         "#20=CARTESIAN_POINT('',(10.,0.,0.));\n#21=AXIS2_PLACEMENT_3D('',#20,$,$);\n"
         "#22=CARTESIAN_POINT('',(0.,0.,0.));\n#23=AXIS2_PLACEMENT_3D('',#22,$,$);\n"
         "#30=CLOSED_SHELL('',());\n#31=MANIFOLD_SOLID_BREP('',#30);\n"
         "#32=ADVANCED_BREP_SHAPE_REPRESENTATION('part',(#31),#5);\n"
         "#33=REPRESENTATION_MAP(#23,#32);\n"
         "#34=MAPPED_ITEM('',#33,#21);\n"
         "#40=ADVANCED_BREP_SHAPE_REPRESENTATION('asm',(#34,#13),#5);\n");
    auto* assembly = at<ST_AdBrepShapeRep>(40);
    ASSERT_EQ(assembly->is_compound(), 1);  // a single mapped item is compound
    FH_Transf placed;
    // The item's shift (10,0,0) is turned by the assembly's placement to (0,10,0), then raised by
    // (0,0,100). The sum (0,10,100) mm times 0.001 gives (0, 0.01, 0.1) m.
    assembly->item_placement(placed, 0);
    // x of the item goes to y of the assembly; 10 mm along x becomes 0.01 m along y, 0.1 m up.
    EXPECT_NEAR(placed.translation().x(), 0.0, 1e-15);
    EXPECT_NEAR(placed.translation().y(), 0.01, 1e-15);
    EXPECT_NEAR(placed.translation().z(), 0.1, 1e-15);
    EXPECT_EQ(placed.scale(), 1.0);
    // Row 0 is the image of the x axis, here +y. Its length stays 1, so the factor 0.001 has not
    // reached the matrix.
    EXPECT_NEAR(placed.matrix().row(0).y(), 1.0, 1e-15);  // matrix unscaled
    // Besides filling its argument, the call leaves the assembly's context as the current one, a
    // state that outlives the call.
    EXPECT_EQ(st_current_rep_context(), assembly->context);
    FH_Transf again;
    // A second call must give the same result, so neither the unit factor nor the placement may
    // build up between calls.
    assembly->item_placement(again, 0);
    EXPECT_EQ(again.translation(), placed.translation());
    // Representation #32 holds a plain solid instead of a mapped item, so there is no item
    // placement to work out and an error is posted.
    EXPECT_EQ(st_posted([&] { at<ST_AdBrepShapeRep>(32)->item_placement(again, 0); }), "BL_ASSERTION_FAILURE");
    // Kept to the end because the calls above need the context for the length unit.
    at<ST_AdBrepShapeRep>(40)->context = nullptr;
    EXPECT_EQ(st_posted([&] { assembly->item_placement(again, 0); }), "ST_INCONS_REPRESENTATION_CNTXT");
}

TEST_F(Shapes, BuildMakesTheDefaultContextThenTheRepresentationThenOneSharedPlacement)
{
    auto* shell = static_cast<ST_ShellNode*>(chart.create_node("CLOSED_SHELL"));
    auto* body = static_cast<ST_BodyNode*>(chart.create_node("MANIFOLD_SOLID_BREP"));
    body->shells.add(shell);
    BL_Array<ST_RecNode*> items;
    items.add(body);
    ST_AdBrepShapeRep* rep = ST_AdBrepShapeRep::build(chart, items, FH_Transf());
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(rep->context, chart.current_context());
    // Indexes count from 0: the shell is 0, the body 1 and the context records 2 to 8, with the
    // context itself last.
    EXPECT_EQ(chart.rec_index(rep->context), 8);           // shell, body, seven context records
    EXPECT_EQ(chart.rec_index(rep), 9);
    EXPECT_EQ(chart.rec_index(rep->placement_node), 10);  // then the placement, its point and directions
    EXPECT_EQ(chart.rec_index(rep->placement_node->location), 11);
    EXPECT_EQ(rep->is_compound(), 0);
    EXPECT_EQ(rep->rep_item(), body);
    ST_AdBrepShapeRep* second = ST_AdBrepShapeRep::build(chart, items, FH_Transf());
    // A second build on the same chart takes over the placement of the first, so the two
    // representations refer to one record.
    EXPECT_EQ(second->placement_node, rep->placement_node);
    EXPECT_EQ(st_shared_export_placement(chart), rep->placement_node);
    ST_FileHeader header;
    header.set_file_name("one-body.stp");
    header.set_schema("CONFIG_CONTROL_DESIGN");
    const std::string text = st_write_text(chart, header);
    // Written numbers are the indexes plus one: the body at 1 is #2, the context at 8 is #9 and
    // the placement at 10 is #11.
    EXPECT_NE(text.find("#10 = ADVANCED_BREP_SHAPE_REPRESENTATION ( 'NONE', ( #2, #11 ), #9 ) ;\n"), std::string::npos)
        << text;
    {
        ST_NodeChart next;
        EXPECT_EQ(st_shared_export_placement(next), nullptr);  // every export starts without one
    }
    ST_NodeChart back;
    st_read_text(text, back);
    EXPECT_EQ(back.solid_nodes().size(), 1);
}

TEST(ShapesMutated, DamagedBoxFilesGiveErrorsNeverCrashes)
{
    const std::string good = st_file_around(box_file());
    // The fixed seed repeats the same damage on each run, so a failing round can be found again.
    // Another standard library may draw different positions, as it is free in how it implements
    // the distribution.
    std::mt19937 random(20261221);
    const std::string replacements = "#$*()',.0123456789ET";
    int refused = 0;
    for (int round = 0; round < 200; ++round) {
        std::string text = good;
        // Skips "DATA;" and the character after it, so the header is left whole and the damage
        // falls on the records.
        const std::size_t data = text.find("DATA;") + 6;
        for (int change = 0; change < 3; ++change) {
            // Built anew for each change because an erase shortens the text. The upper bound is
            // inclusive and keeps the last 29 characters, the end of the file, untouched.
            std::uniform_int_distribution<std::size_t> where(data, text.size() - 30);
            const std::size_t at = where(random);
            // About one change in four deletes a character and the others overwrite one. An
            // overwrite can pick the character already there, so a round may carry fewer than
            // three real changes.
            if (random() % 4 == 0)
                text.erase(at, 1);
            else
                text[at] = replacements[random() % replacements.size()];
        }
        ST_NodeChart chart;
        try {
            st_read_text(text, chart);
            // A damaged text may still read without error. The calls from here on then walk the
            // nodes it produced, where missing references would show up.
            chart.sanity();
            for (ST_RecNode* node : chart.solid_nodes()) {
                auto* body = static_cast<ST_BodyBase*>(st_rep_item_of(node));
                body->face_count();
                for (ST_ShellBase* shell : body->shells) {
                    if (!shell)
                        continue;
                    BL_Array<ST_AdvancedFace*> faces;
                    shell->faces(faces);
                    // A null face is replaced by an empty collection, so the inner loop runs zero
                    // times for it.
                    for (ST_AdvancedFace* face : faces)
                        for (ST_FaceBound* bound : face ? face->bounds : Cltn<ST_FaceBound*>())
                            if (bound && bound->bound)
                                bound->bound->curves();
                }
            }
            for (ST_RecNode* node : chart.rec_list())
                if (ST_RepItemBase* item = st_rep_item_of(node))
                    if (item->is_shape_rep()) {
                        // The cast is valid only after is_shape_rep() has said yes, since the
                        // chart also holds items of other kinds.
                        auto* rep = static_cast<ST_BrepShapeRep*>(item);
                        for (int i = 0; i < rep->items.n_obj(); ++i)
                            rep->item(i);
                    }
        } catch (const BL_Error&) {
            // Just the library's own error counts as a refusal; another kind of exception leaves
            // the loop and fails the test.
            ++refused;
        }
    }
    // Not every round has to be refused, but if none were, the damage would have tested nothing.
    EXPECT_GT(refused, 0);
}

TEST_F(Shapes, TextsOfTheProductDefinitionShapeAndItsProduct)
{
    // The full way is #7 to #4 to #5 to #1. The way from #8 stops at once for lack of a
    // definition, and the way from #11 goes through #10 to #9 and stops there for lack of a
    // product.
    read("#1=PRODUCT('K1-PE','K1','key',(#2));\n"
         "#2=MECHANICAL_CONTEXT('',#3,'mechanical');\n"
         "#3=APPLICATION_CONTEXT('design');\n"
         "#4=PRODUCT_DEFINITION('D1','',#5,#6);\n"
         "#5=PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE('1','',#1,.MADE.);\n"
         "#6=DESIGN_CONTEXT('',#3,'design');\n"
         "#7=PRODUCT_DEFINITION_SHAPE('','shape of K1',#4);\n"
         "#8=PRODUCT_DEFINITION_SHAPE('','loose',$);\n"
         "#9=PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE('1','',$,.MADE.);\n"
         "#10=PRODUCT_DEFINITION('D2','',#9,#6);\n"
         "#11=PRODUCT_DEFINITION_SHAPE('','',#10);\n");
    auto* rep = static_cast<ST_AdBrepShapeRep*>(chart.create_node("ADVANCED_BREP_SHAPE_REPRESENTATION"));
    // Without a definition shape (a representation read from a file) both are null.
    EXPECT_EQ(rep->shape_text(), nullptr);
    EXPECT_EQ(rep->product_text(), nullptr);
    // This chart has not been compacted, so the lookup takes the number from the file: 7 is #7.
    // After compact() it would take an index counted from 0.
    rep->definition_shape = chart.rec_node(7);
    EXPECT_STREQ(rep->shape_text(), "shape of K1");
    // The text comes from the product's first field, 'K1-PE', not from the second, 'K1'.
    EXPECT_STREQ(rep->product_text(), "K1-PE");
    // A way without its product definition or its product gives no product.
    rep->definition_shape = chart.rec_node(8);
    // The description belongs to the shape record itself, so it is found even when the way to the
    // product is broken.
    EXPECT_STREQ(rep->shape_text(), "loose");
    EXPECT_EQ(rep->product_text(), nullptr);
    rep->definition_shape = chart.rec_node(11);
    // An empty description gives an empty text, not null; null is kept for having no definition
    // shape of the right kind.
    EXPECT_STREQ(rep->shape_text(), "");
    EXPECT_EQ(rep->product_text(), nullptr);
    // A definition shape that is no PRODUCT_DEFINITION_SHAPE gives neither.
    rep->definition_shape = chart.rec_node(4);
    // Record #4 is a PRODUCT_DEFINITION, so the class of the node has to be checked before its
    // fields are read.
    EXPECT_EQ(rep->shape_text(), nullptr);
    EXPECT_EQ(rep->product_text(), nullptr);
}

TEST_F(Shapes, TextsOfAnExportedRepresentation)
{
    auto* rep = static_cast<ST_AdBrepShapeRep*>(chart.create_node("ADVANCED_BREP_SHAPE_REPRESENTATION"));
    // Links the representation to a new definition shape, with a definition, formation and product
    // behind it, which the casts below follow.
    build_admin_data(chart, rep);
    ASSERT_NE(rep->definition_shape, nullptr);
    // The export sets no description and names its product only when written.
    EXPECT_STREQ(rep->shape_text(), "");
    EXPECT_EQ(rep->product_text(), nullptr);
    auto* shape = static_cast<ST_ProdDefShapeNode*>(rep->definition_shape);
    auto* definition = static_cast<ST_ProductDefinitionNode*>(shape->definition);
    static_cast<ST_ProdDefFormWSSNode*>(definition->formation)->of_product->set_name("bracket");
    // The name set a moment ago is seen at once, so the text is looked up through the links at
    // each call and not stored in the representation.
    EXPECT_STREQ(rep->product_text(), "bracket");
}
