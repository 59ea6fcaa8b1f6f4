// Assembly structure: maps and mapped items (reading, writing, the export
// builder), relationship-based assemblies, containers, shape representations
// of other systems and transformation operators.

#include "entities/st_carttrnsop.h"
#include "entities/st_cntxtdepshprep.h"
#include "st_entity_test_support.h"

#include <gtest/gtest.h>

namespace {

// Millimetres for length and radians for angles, joined in the context #3. It takes up #1 to #3,
// so the records of a test that uses it start at #10 and name #3 as their context.
const char* const mm_context =
    "#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
    "#2=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));\n"
    "#3=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#1,#2))"
    "REPRESENTATION_CONTEXT('',''));\n";

// Adds nothing to st_chart_test, which supplies the chart, `read` and `at` used below. It gives
// the tests their own suite name.
class Assembly : public st_chart_test {};


}  // namespace

// Covers the written form of a map and an item, under the long and the short entity names.
TEST_F(Assembly, MapsAndMappedItemsWriteTheirTexts)
{
    read("#1=CARTESIAN_POINT('',(0.,0.,0.));\n#2=AXIS2_PLACEMENT_3D('',#1,$,$);\n"
         "#3=AXIS2_PLACEMENT_3D('',#1,$,$);\n#4=CLOSED_SHELL('',());\n#5=MANIFOLD_SOLID_BREP('',#4);\n"
         "#6=ADVANCED_BREP_SHAPE_REPRESENTATION('',(#5),$);\n#7=AXIS2_PLACEMENT_3D('',#1,$,$);\n"
         "#8=MANIFOLD_SOLID_BREP('',#4);\n#9=MANIFOLD_SOLID_BREP('',#4);\n#10=MANIFOLD_SOLID_BREP('',#4);\n"
         "#11=ADVANCED_BREP_SHAPE_REPRESENTATION('',(#8),$);\n"
         "#12=REPRESENTATION_MAP(#7,#11);\n#13=MAPPED_ITEM('m',#12,#3);\n");
    // After this a record's index is its file number less one, so #12 is found at index 11 and #13
    // at 12.
    chart.compact();
    EXPECT_EQ(st_written(chart, chart.rec_node(11)), "#12 = REPRESENTATION_MAP ( #7, #11 ) ;\n");
    // The name 'm' that was read is not kept: the item writes 'NONE' in its place.
    EXPECT_EQ(st_written(chart, chart.rec_node(12)), "#13 = MAPPED_ITEM ( 'NONE', #12, #3 ) ;\n");
    // Selects the short entity names. The call takes no chart, so the choice holds for whatever is
    // written next.
    st_set_primary_index(1);
    const std::string short_text = st_written(chart, chart.rec_node(11));
    // Set back straight after the one text is taken, or later tests would get RPRMP where they
    // expect REPRESENTATION_MAP.
    st_set_primary_index(0);
    EXPECT_EQ(short_text, "#12 = RPRMP ( #7, #11 ) ;\n");
}

// Places the same solid twice. The representation and its administration set may be made once
// only, while each placing needs its own map and item.
TEST_F(Assembly, MakeMappedItemWrapsABodyOnceAndSharesThePlacement)
{
    auto* body = static_cast<ST_BodyNode*>(chart.create_node("MANIFOLD_SOLID_BREP"));
    // A plain move by 5 along x, easy to recognise when the placement is read back.
    const FH_Transf shift(FH_Matrix3(), FH_Pt3(5, 0, 0), 1.0, 0, 0, 0);
    auto* first = static_cast<ST_MapppedItemNode*>(body->make_mapped_item(chart, shift));
    auto* second = static_cast<ST_MapppedItemNode*>(body->make_mapped_item(chart, FH_Transf()));
    ASSERT_TRUE(first && second);
    // Wrapping the body records the new representation as its owner. That is how a second call can
    // find and reuse it.
    auto* rep = static_cast<ST_AdBrepShapeRep*>(body->owner);
    ASSERT_NE(rep, nullptr);
    // The second component reuses the representation and its administration set.
    int representations = 0;
    int admin_sets = 0;
    // Counts over the whole chart, since a needless second representation would not be reachable
    // from the items looked at here.
    for (ST_RecNode* node : chart.rec_list()) {
        representations += node->name().match("ADVANCED_BREP_SHAPE_REPRESENTATION");
        admin_sets += node->name().match("SHAPE_DEFINITION_REPRESENTATION");
    }
    EXPECT_EQ(representations, 1);
    EXPECT_EQ(admin_sets, 1);
    EXPECT_NE(rep->definition_shape, nullptr);
    EXPECT_NE(first->mapping_source, second->mapping_source);  // two maps
    // Two maps, one representation: both components lead back to the same solid without copying
    // it.
    EXPECT_EQ(first->mapping_source->mapped_representation, rep);
    EXPECT_EQ(second->mapping_source->mapped_representation, rep);
    EXPECT_EQ(first->mapping_source->mapping_origin, rep->placement_node);
    EXPECT_EQ(second->mapping_source->mapping_origin, st_shared_export_placement(chart));
    EXPECT_EQ(first->rep_item(), body);
    // A single solid behind the map makes this a part and not a subassembly.
    EXPECT_EQ(first->is_compound(), 0);
    FH_Transf placed;
    // The shift has to survive the way through the map's origin and the item's target, the two
    // placements that now hold it.
    first->placement(placed);
    EXPECT_EQ(placed.translation(), FH_Pt3(5, 0, 0));
    // An assembly of the two components: its single-item form is compound.
    BL_Array<ST_RecNode*> items;
    // One item is enough to tell the cases apart: because it is a mapped item and not a solid, the
    // representation built from it counts as compound.
    items.add(first);
    ST_AdBrepShapeRep* assembly = ST_AdBrepShapeRep::build(chart, items, FH_Transf());
    EXPECT_EQ(assembly->is_compound(), 1);
    // Both representations were made in one chart and must use the same placement record.
    EXPECT_EQ(assembly->placement_node, rep->placement_node);
}

// An item's placement is the transform that carries the map's origin onto the item's target. The
// data also has an item with an operator as its target and one with no map.
TEST_F(Assembly, MappedItemsMapTheOriginOntoTheTarget)
{
    read(std::string(mm_context) +
         "#10=CARTESIAN_POINT('',(1.,0.,0.));\n#11=AXIS2_PLACEMENT_3D('',#10,$,$);\n"  // origin at x = 1
         "#12=CARTESIAN_POINT('',(0.,5.,0.));\n#13=AXIS2_PLACEMENT_3D('',#12,$,$);\n"  // target at y = 5
         "#20=CLOSED_SHELL('',());\n#21=MANIFOLD_SOLID_BREP('',#20);\n"
         "#22=ADVANCED_BREP_SHAPE_REPRESENTATION('',(#21),#3);\n"
         "#23=REPRESENTATION_MAP(#11,#22);\n#24=MAPPED_ITEM('',#23,#13);\n"
         "#25=CARTESIAN_TRANSFORMATION_OPERATOR_3D('',$,$,#10,1.,$);\n#26=MAPPED_ITEM('',#23,#25);\n"
         "#27=MAPPED_ITEM('',$,#13);\n");
    FH_Transf placed;
    at<ST_MapppedItemNode>(24)->placement(placed);
    // With the origin at (1,0,0), the target at (0,5,0) and no axes given, the transform moves by
    // (-1,5,0). Testing the origin point itself would expose a transform taken in the wrong
    // direction, which would send it to (2,-5,0).
    EXPECT_EQ(placed.apply(FH_Pt3(1, 0, 0)), FH_Pt3(0, 5, 0));  // the origin lands on the target
    // Item #26 has the same map, but its target is a transformation operator. It can be read, and
    // is refused only when its placement is asked for.
    EXPECT_EQ(st_posted([&] { at<ST_MapppedItemNode>(26)->placement(placed); }), "BL_ENTITY_NOT_SUPPORTED");
    // Without a map there is neither a representation to look in nor an origin to start from, so
    // both questions post the same code.
    EXPECT_EQ(st_posted([&] { at<ST_MapppedItemNode>(27)->rep_item(); }), "BL_MALFORMED_PTR");
    EXPECT_EQ(st_posted([&] { at<ST_MapppedItemNode>(27)->placement(placed); }), "BL_MALFORMED_PTR");
}

// A representation that contains itself through maps would send any walk down the structure round
// without end.
TEST_F(Assembly, RepresentationCyclesAreRefused)
{
    // In the first case #2 goes through map #1 straight back to #2. In the second the way is #2,
    // #1, #4, #3 and back to #2, so looking at a single map is not enough to notice it.
    const char* const cycles[] = {
        // A map of the mapped item itself.
        "#1=REPRESENTATION_MAP($,#2);\n#2=MAPPED_ITEM('',#1,$);\n"
        "#3=ADVANCED_BREP_SHAPE_REPRESENTATION('',(#2),$);\n",
        // Two mapped items that map each other.
        "#1=REPRESENTATION_MAP($,#4);\n#2=MAPPED_ITEM('',#1,$);\n"
        "#3=REPRESENTATION_MAP($,#2);\n#4=MAPPED_ITEM('',#3,$);\n"
        "#5=ADVANCED_BREP_SHAPE_REPRESENTATION('',(#2),$);\n",
    };
    // Each case gets its own chart, so what a refused read leaves behind cannot affect the next.
    for (const char* data : cycles) {
        SCOPED_TRACE(data);
        ST_NodeChart other;
        // The read itself posts the code. A caller never gets as far as asking for items or
        // placements.
        EXPECT_EQ(st_posted([&] { st_read_text(st_file_around(data), other); }), "BL_MALFORMED_PTR");
    }
}

// Follows one file through reading, orienting, the container the import uses, and writing. The
// steps build on each other: orienting changes the relationship that is written at the end.
TEST_F(Assembly, RelationshipsContextDependentShapesAndContainers)
{
    // Relationship #18 names the child #14 first and the parent #10 second, the reverse of what
    // orienting aims for. The numbers #90, #92 and #99 are referred to but not defined anywhere.
    read(std::string(mm_context) +
         "#10=SHAPE_REPRESENTATION('parent',(#11,#99),#3);\n"
         "#11=CARTESIAN_POINT('',(0.,0.,0.));\n"
         "#12=CLOSED_SHELL('',());\n#13=MANIFOLD_SOLID_BREP('',#12);\n"
         "#14=ADVANCED_BREP_SHAPE_REPRESENTATION('child',(#13),#3);\n"
         "#15=AXIS2_PLACEMENT_3D('',#11,$,$);\n#16=AXIS2_PLACEMENT_3D('',#11,$,$);\n"
         "#17=ITEM_DEFINED_TRANSFORMATION('',' ',#15,#16);\n"
         "#18=(REPRESENTATION_RELATIONSHIP('a name, with blanks','and (a) description',#14,#10)"
         "REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(#17)SHAPE_REPRESENTATION_RELATIONSHIP());\n"
         "#19=CONTEXT_DEPENDENT_SHAPE_REPRESENTATION(#18,#30);\n"
         "#20=CONTEXT_DEPENDENT_SHAPE_REPRESENTATION(#18,#30);\n"
         "#21=SHAPE_REPRESENTATION_RELATIONSHIP('srr','',#10,#14);\n"
         "#22=SHAPE_REPRESENTATION_RELATIONSHIP($,$,#14,#10);\n"
         "#23=GEOMETRICALLY_BOUNDED_SURFACE_SHAPE_REPRESENTATION('gb',(#90,#30,#92),#3);\n"
         "#24=SHAPE_REPRESENTATION('no context',(),$);\n"
         "#30=CARTESIAN_POINT('',(0.,0.,0.));\n");
    auto* first = at<ST_CntxtDepShpRepNode>(19);
    auto* second = at<ST_CntxtDepShpRepNode>(20);
    ASSERT_NE(first->representation_relation, nullptr);
    // Both records refer to #18 and must get the same node, not a copy each. The orientation
    // checks below depend on this sharing.
    EXPECT_EQ(first->representation_relation, second->representation_relation);  // one node
    EXPECT_STREQ(first->representation_relation->name().long_name(), "COMPLEX_RELATIONSHIPS");
    EXPECT_EQ(chart.rec_index(first->representation_relation), 18);
    ST_RepRelationship* relation = first->relationship();
    ASSERT_NE(relation, nullptr);
    EXPECT_EQ(relation->rel_name.text, "a name, with blanks");
    EXPECT_EQ(relation->rep_1, chart.rec_node(14));
    // Before orienting, the solid representation stands on the side where brep_rep does not look
    // for it, hence null.
    EXPECT_EQ(relation->brep_rep(), nullptr);
    EXPECT_EQ(relation->shape_rep(), at<ST_ShapeRepNode>(10));
    // Swaps the two sides, so the parent #10 becomes rep_1 and brep_rep can answer with the child
    // #14.
    first->orient_relationship();
    EXPECT_EQ(relation->rep_1, chart.rec_node(10));
    EXPECT_EQ(relation->brep_rep(), at<ST_AdBrepShapeRep>(14));
    EXPECT_EQ(relation->orient(), 0);  // already oriented: unchanged
    EXPECT_EQ(relation->rep_1, chart.rec_node(10));
    // The relationship is shared, so the call through `first` has already turned it for `second`
    // too. Unlike orient, which just returns 0 then, orient_relationship treats having nothing to
    // turn as an error.
    EXPECT_EQ(st_posted([&] { second->orient_relationship(); }), "BL_ASSERTION_FAILURE");
    EXPECT_EQ(at<ST_ShpRepRelNode>(21)->rep_2, chart.rec_node(14));
    // Unset name and description must not upset the reading of the references after them.
    EXPECT_EQ(at<ST_ShpRepRelNode>(22)->rep_1, chart.rec_node(14));  // "$" name and description
    EXPECT_EQ(at<ST_ItemDefXformNode>(17)->transform_item_2, chart.rec_node(16));

    auto* parent = at<ST_ShapeRepNode>(10);
    EXPECT_EQ(parent->rep_text, "parent");
    EXPECT_STREQ(parent->context->name().long_name(), "UNIVERSAL_REPRESENTATION_CONTEXT");
    // The parent and the child both name #3 and share one context object.
    EXPECT_EQ(parent->context, at<ST_AdBrepShapeRep>(14)->context);
    auto* bounded = at<ST_ShapeRepNode>(23);
    // The bounded surface representation is read into the general class, so its node answers to
    // the general name. The entity name of the file is still written back, as the last check
    // shows.
    EXPECT_STREQ(bounded->name().long_name(), "SHAPE_REPRESENTATION");
    EXPECT_EQ(bounded->rep_text, "gb");
    // Items the file does not define are left out, and the chart says so.
    ASSERT_EQ(bounded->items.n_obj(), 1);
    // Of the three items #90, #30 and #92 only #30 exists, so it moves up to position 0.
    EXPECT_EQ(bounded->items[0], chart.rec_node(30));
    // One warning per record and not per item: #90 is named for #23, and #92 is folded into "1
    // more alike".
    ASSERT_EQ(chart.warnings().size(), 2u);
    EXPECT_EQ(chart.warnings()[0].text(), "#99 (not defined) is left out of #10 SHAPE_REPRESENTATION");
    EXPECT_EQ(chart.warnings()[1].text(),
              "#90 (not defined) is left out of #23 GEOMETRICALLY_BOUNDED_SURFACE_SHAPE_REPRESENTATION (and 1 more alike)");
    EXPECT_EQ(at<ST_ShapeRepNode>(24)->context, nullptr);

    // The container the import makes for the parent: item 0 the child 20 mm up.
    std::unique_ptr<ST_ShpRepContainer> container(new ST_ShpRepContainer(parent));
    ASSERT_TRUE(container);
    // The container takes its context and name from the parent. The context matters for the
    // placements, as it holds the length unit.
    EXPECT_EQ(container->context, parent->context);
    EXPECT_EQ(container->rep_name(), "parent");
    container->add_item(chart.rec_node(14), FH_Transf(FH_Matrix3(), FH_Pt3(0, 0, 20), 1.0, 0, 0, 0));
    EXPECT_EQ(container->is_compound(), 1);
    FH_Transf once, twice;
    // The stored 20 is in the file's millimetres and the answer is in metres: 20 * 0.001 = 0.02.
    // Asking twice shows that the scaling works on a copy, since scaling the stored transform in
    // place would give 0.00002 the second time.
    container->item_placement(once, 0);
    container->item_placement(twice, 0);
    EXPECT_NEAR(once.translation().z(), 0.02, 1e-15);
    EXPECT_EQ(twice.translation(), once.translation());  // the stored transform is left alone
    EXPECT_EQ(container->transforms[0].translation(), FH_Pt3(0, 0, 20));
    // There is one item, so index 1 is the first one out of range.
    EXPECT_EQ(st_posted([&] { container->item_placement(once, 1); }), "BL_ASSERTION_FAILURE");
    // A container inside a container answers as a representation item.
    std::unique_ptr<ST_ShpRepContainer> outer(new ST_ShpRepContainer(parent));
    // Only a plain pointer is passed and `container` keeps the ownership. It is declared before
    // `outer` and therefore outlives it.
    outer->add_item(container.get(), FH_Transf());
    EXPECT_EQ(outer->item(0), container.get());

    // Pointers are taken while the file numbers can still be used for lookup. The file has gaps,
    // so compacting gives many records new numbers.
    ST_RecNode* child = chart.rec_node(14);
    ST_RecNode* idt = chart.rec_node(17);
    chart.compact();
    // To be used after compacting, when a record is written under its index plus one.
    auto number = [&](const ST_RecNode* node) { return "#" + std::to_string(chart.rec_index(node) + 1); };
    const long bounded_number = chart.rec_index(bounded) + 1;
    const ST_RecNode* item = bounded->items[0];
    // The parent now comes before the child, although the file had #14 before #10: the turned
    // order is what gets written.
    EXPECT_EQ(st_written(chart, first->representation_relation),
              number(first->representation_relation) +
                  " =( REPRESENTATION_RELATIONSHIP ( 'a name, with blanks', 'and (a) description', " + number(parent) +
                  ", " + number(child) + " ) REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION ( " + number(idt) +
                  " ) SHAPE_REPRESENTATION_RELATIONSHIP ( ) );\n");
    // The context can stay a literal #3, because #1 to #3 have no gap before them and keep their
    // numbers.
    EXPECT_EQ(st_written(chart, bounded), "#" + std::to_string(bounded_number) +
                                              " = GEOMETRICALLY_BOUNDED_SURFACE_SHAPE_REPRESENTATION ( 'gb', ( " + number(item) + " ), #3 ) ;\n");
}

// A shape relationship to a representation of an entity without class (an
// edge-based wireframe beside a solid) reads that side as missing and says
// so; a reference to no record at all is still refused.
TEST_F(Assembly, ARelationshipToARepresentationWithoutClassRelatesNothingAndIsReported)
{
    // Record #11 is defined, but its entity has no class here. That is a different case from a
    // number the file does not define.
    read(std::string(mm_context) +
         "#10=SHAPE_REPRESENTATION('parent',(),#3);\n"
         "#11=EDGE_BASED_WIREFRAME_SHAPE_REPRESENTATION('',(),#3);\n"
         "#12=SHAPE_REPRESENTATION_RELATIONSHIP('','',#10,#11);\n");
    EXPECT_EQ(at<ST_ShpRepRelNode>(12)->rep_1, chart.rec_node(10));
    // The side is left null and the file is still accepted, so users of a relationship have to
    // expect a missing end.
    EXPECT_EQ(at<ST_ShpRepRelNode>(12)->rep_2, nullptr);
    ASSERT_EQ(chart.warnings().size(), 1u);
    EXPECT_EQ(chart.warnings()[0].code, "BL_ENTITY_NOT_SUPPORTED");
    EXPECT_EQ(chart.warnings()[0].text(),
              "#11 EDGE_BASED_WIREFRAME_SHAPE_REPRESENTATION (no class) is left out of #12 SHAPE_REPRESENTATION_RELATIONSHIP");
    // The same relationship pointing at #99, which no record defines. Here the read posts the code
    // instead of leaving a warning, so it needs a chart of its own.
    ST_NodeChart other;
    EXPECT_EQ(st_posted([&] {
                  st_read_text(st_file_around(std::string(mm_context) +
                                              "#10=SHAPE_REPRESENTATION('parent',(),#3);\n"
                                              "#12=SHAPE_REPRESENTATION_RELATIONSHIP('','',#10,#99);\n"),
                               other);
              }),
              "BL_ENTITY_NOT_SUPPORTED");
}

// Checks the unset axes and scale of the operators, which must come back as $ and not as default
// values.
TEST_F(Assembly, TransformationOperatorsReadAndWriteTheirValues)
{
    read("#1=DIRECTION('',(1.,0.,0.));\n#2=DIRECTION('',(0.,1.,0.));\n#3=DIRECTION('',(0.,0.,1.));\n"
         "#4=CARTESIAN_POINT('',(1.,2.,3.));\n"
         "#5=CARTESIAN_TRANSFORMATION_OPERATOR_3D('', $, $, #4, 1.0, $);\n"
         "#6=CARTESIAN_TRANSFORMATION_OPERATOR_2D('op',#1,#2,#4,2.5);\n"
         "#7=CARTESIAN_TRANSFORMATION_OPERATOR_3D('',#1,#2,#4,$,#3);\n");
    auto* three = at<ST_CartTrnsOp3DNode>(5);
    EXPECT_EQ(three->axis1, nullptr);
    EXPECT_EQ(three->axis3, nullptr);
    EXPECT_EQ(three->local_origin, chart.rec_node(4));
    EXPECT_EQ(three->scale, 1.0);
    // An unset scale is marked by a flag of its own. This keeps #7, which is written with $ again,
    // apart from #5, whose given 1.0 is written as 1.
    EXPECT_EQ(at<ST_CartTrnsOp3DNode>(7)->scale_unset, 1);
    // The file has no gaps, so the numbers stay and #5 is now at index 4. The names, 'op'
    // included, are written as 'NONE'.
    chart.compact();
    EXPECT_EQ(st_written(chart, chart.rec_node(4)),
              "#5 = CARTESIAN_TRANSFORMATION_OPERATOR_3D ( 'NONE', $, $, #4, 1., $ ) ;\n");
    EXPECT_EQ(st_written(chart, chart.rec_node(5)),
              "#6 = CARTESIAN_TRANSFORMATION_OPERATOR_2D ( 'NONE', #1, #2, #4, 2.5 ) ;\n");
    EXPECT_EQ(st_written(chart, chart.rec_node(6)),
              "#7 = CARTESIAN_TRANSFORMATION_OPERATOR_3D ( 'NONE', #1, #2, #4, $, #3 ) ;\n");
}
