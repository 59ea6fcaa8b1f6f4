// Product, people, security and time records: written texts, the PRODUCT and
// PERSON numbers, and what a read keeps.

#include "entities/st_product.h"
#include "st_admin_test_support.h"
#include "st_test_support.h"

#include <gtest/gtest.h>

namespace {

// Makes a node of a given class at a chosen index, which the tests then fill by hand and compare
// as written text; the other tests start from file text, look at the nodes and write them back.
// Index n is written as #n+1, so a record read as #1 comes out as #2 unless the chart is compacted
// first. Two things lie outside the chart: the local clock, fixed while an st_fixed_local_clock
// exists, and the running PRODUCT and PERSON numbers, which grow with writing and are therefore
// compared with their value at the start.
template <class T>
T* make_at(ST_NodeChart& chart, long index)
{
    // The entity name comes from T's own descriptor, which is what makes the unchecked cast fit. A
    // null from create_node stays null, so callers must use names and indexes that work.
    return static_cast<T*>(chart.create_node(T::descriptor().long_name(), index));
}

}  // namespace

TEST(ProductRecords, FixedTextsAndReferences)
{
    // Stands before the chart so that the time is fixed both when LOCAL_TIME is made and when it
    // is written.
    st_fixed_local_clock clock(0);
    ST_NodeChart chart;
    // Two simple records serve as targets for the references below and appear as #1 and #2. The
    // reference fields take any ST_RecNode, so the entity need not be the one the schema expects
    // there.
    ST_RecNode* a = chart.create_node("APPROVAL_ROLE", 0);
    ST_RecNode* b = chart.create_node("APPROVAL_ROLE", 1);
    auto* formation = make_at<ST_ProdDefFormWSSNode>(chart, 10);
    formation->of_product = a;
    auto* definition = make_at<ST_ProductDefinitionNode>(chart, 11);
    definition->formation = a;
    definition->frame_of_reference = b;
    auto* category = make_at<ST_ProdCategoryNode>(chart, 12);
    auto* relationship = make_at<ST_ProdCatRelationshipNode>(chart, 13);
    relationship->category = a;
    relationship->sub_category = b;
    auto* related = make_at<ST_ProdRelProdCategoryNode>(chart, 14);
    related->product = a;
    auto* mechanical = make_at<ST_MechContextNode>(chart, 15);
    mechanical->frame_of_reference = a;
    auto* shape = make_at<ST_ProdDefShapeNode>(chart, 16);
    shape->definition = a;
    auto* shape_rep = make_at<ST_ShapeDefRepNode>(chart, 17);
    // Refers to another record of this test: shape is at index 16, hence #17 in the expected text.
    shape_rep->definition = shape;
    shape_rep->used_representation = b;
    auto* organization = make_at<ST_OrganizationNode>(chart, 18);
    auto* person_org = make_at<ST_PersonAndOrgNode>(chart, 19);
    person_org->person = a;
    person_org->organization = b;
    auto* role = make_at<ST_PersonAndOrgRoleNode>(chart, 20);
    role->role_name = "design_owner";
    auto* level = make_at<ST_SecClassLevelNode>(chart, 21);
    auto* classification = make_at<ST_SecurityClassNode>(chart, 22);
    classification->security_level = a;
    auto* time = make_at<ST_LocalTimeNode>(chart, 23);
    time->zone = b;
    // Fields that were not set show their defaults, and these differ by class: many names are
    // 'NONE', an organization has 'UNSPECIFIED', the formation starts with an empty string and
    // ends in .NOT_KNOWN., and the two categories are called 'part' and 'detail'.
    const struct {
        ST_RecNode* node;
        const char* text;
    } cases[] = {
        {formation, "#11 = PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE ( '', 'NONE', #1, .NOT_KNOWN. ) ;\n"},
        {definition, "#12 = PRODUCT_DEFINITION ( 'NONE', 'NONE', #1, #2 ) ;\n"},
        {category, "#13 = PRODUCT_CATEGORY ( 'part', 'NONE' ) ;\n"},
        {relationship, "#14 = PRODUCT_CATEGORY_RELATIONSHIP ( 'NONE', 'NONE', #1, #2 ) ;\n"},
        {related, "#15 = PRODUCT_RELATED_PRODUCT_CATEGORY ( 'detail', '', ( #1 ) ) ;\n"},
        {mechanical, "#16 = MECHANICAL_CONTEXT ( 'NONE', #1, 'mechanical' ) ;\n"},
        {shape, "#17 = PRODUCT_DEFINITION_SHAPE ( 'NONE', 'NONE', #1 ) ;\n"},
        {shape_rep, "#18 = SHAPE_DEFINITION_REPRESENTATION ( #17, #2 ) ;\n"},
        {organization, "#19 = ORGANIZATION ( 'UNSPECIFIED', 'UNSPECIFIED', 'UNSPECIFIED' ) ;\n"},
        {person_org, "#20 = PERSON_AND_ORGANIZATION ( #1, #2 ) ;\n"},
        {role, "#21 = PERSON_AND_ORGANIZATION_ROLE ( 'design_owner' ) ;\n"},
        {level, "#22 = SECURITY_CLASSIFICATION_LEVEL ( 'unclassified' ) ;\n"},
        {classification, "#23 = SECURITY_CLASSIFICATION ( 'NONE', 'NONE', #1 ) ;\n"},
        {time, "#24 = LOCAL_TIME ( 9, 5, 3., #2 ) ;\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(st_record_text(c.node, chart), c.text);
}

TEST(ProductRecords, ShapeDescriptionWrittenWhenSet)
{
    ST_NodeChart chart;
    auto* shape = make_at<ST_ProdDefShapeNode>(chart, 0);
    // A description that is set replaces the default 'NONE', with its quote doubled on writing.
    // The definition is left null and becomes $.
    shape->description = "it's";
    EXPECT_EQ(st_record_text(shape, chart), "#1 = PRODUCT_DEFINITION_SHAPE ( 'NONE', 'it''s', $ ) ;\n");
    // The shape record gives itself as its definition record, even though its own definition field
    // is null here.
    EXPECT_EQ(shape->definition_record(), shape);
}

TEST(ProductRecords, ProductAndPersonNumbersCountWrites)
{
    ST_NodeChart chart;
    auto* product = make_at<ST_ProductNode>(chart, 0);
    auto* person = make_at<ST_PersonNode>(chart, 1);
    // Both counts belong to the process, and other tests may have written such records already.
    // Expected numbers are built from these start values, never from fixed ones.
    const int products = st_products_written();
    const int persons = st_persons_written();
    // The number is taken while writing, so the first write after the start value n gives n + 1.
    // PRODUCT uses it as the whole first attribute, PERSON appends it to 'NONE'.
    const std::string p = std::to_string(products + 1);
    EXPECT_EQ(st_record_text(product, chart), "#1 = PRODUCT ( '" + p + "', 'PART', 'PART DESC', ( $ ) ) ;\n");
    EXPECT_EQ(st_record_text(person, chart),
              "#2 = PERSON ( 'NONE" + std::to_string(persons + 1) + "', 'UNSPECIFIED', $, $, $, $ ) ;\n");
    // Writing the same records again takes the next numbers; making records does not.
    make_at<ST_ProductNode>(chart, 2);
    EXPECT_EQ(st_record_text(product, chart),
              "#1 = PRODUCT ( '" + std::to_string(products + 2) + "', 'PART', 'PART DESC', ( $ ) ) ;\n");
    EXPECT_EQ(st_record_text(person, chart),
              "#2 = PERSON ( 'NONE" + std::to_string(persons + 2) + "', 'UNSPECIFIED', $, $, $, $ ) ;\n");
    // Two writes of a product, so two numbers used; the product made at index 2 was never written
    // and does not count.
    EXPECT_EQ(st_products_written(), products + 2);
}

TEST(ProductRecords, LocalTimeWithoutLeadingZeros)
{
    st_fixed_local_clock clock(0);
    ST_NodeChart chart;
    auto* time = make_at<ST_LocalTimeNode>(chart, 0);
    // Hour, minute and second are written without padding, 5 and not 05. The second is a real and
    // keeps its decimal point, and the unset zone becomes $.
    EXPECT_EQ(st_record_text(time, chart), "#1 = LOCAL_TIME ( 9, 5, 3., $ ) ;\n");
}

TEST(ProductRecords, ReadKeepsTheNameAndTheReferences)
{
    // The clock is fixed to 9, 5, 3 although #10 holds 14, 5, 9: the time read must win over the
    // clock.
    st_fixed_local_clock clock(0);
    ST_NodeChart chart;
    // The references run in both directions and form a loop, as #4 lists #7 among its documents
    // and #7 names #4 as its definition. #8 points to a PERSON as its representation, and the read
    // accepts it without checking the entity.
    st_read_text(st_file_around("#1=PRODUCT('K1-PE','K1','key',(#2));\n"
                                "#2=MECHANICAL_CONTEXT('',#3,'mechanical');\n"
                                "#3=APPLICATION_CONTEXT('design');\n"
                                "#4=PRODUCT_DEFINITION_WITH_ASSOCIATED_DOCUMENTS('D1','',#5,#6,(#7));\n"
                                "#5=PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE('1','',#1,.MADE.);\n"
                                "#6=DESIGN_CONTEXT('',#3,'design');\n"
                                "#7=PRODUCT_DEFINITION_SHAPE('','shape of K1',#4);\n"
                                "#8=SHAPE_DEFINITION_REPRESENTATION(#7,#9);\n"
                                "#9=PERSON('jd','Doe','John',('Q'),$,$);\n"
                                "#10=LOCAL_TIME(14,5,9.,$);\n"),
                 chart);
    ASSERT_EQ(chart.rec_list().size(), 10);
    EXPECT_EQ(chart.rec_node(1)->name_copy(), "K1-PE");
    EXPECT_EQ(static_cast<ST_ProductNode*>(chart.rec_node(1))->frame_of_reference, chart.rec_node(2));
    EXPECT_EQ(static_cast<ST_MechContextNode*>(chart.rec_node(2))->frame_of_reference, chart.rec_node(3));
    auto* with_documents = static_cast<ST_ProductDefinitionNode*>(chart.rec_node(4));
    // The variant with documents has no class of its own here: it is read into the
    // PRODUCT_DEFINITION node, with its name and two references in the usual fields.
    EXPECT_STREQ(with_documents->name().long_name(), "PRODUCT_DEFINITION");
    EXPECT_EQ(with_documents->name_copy(), "D1");
    EXPECT_EQ(with_documents->formation, chart.rec_node(5));
    EXPECT_EQ(with_documents->frame_of_reference, chart.rec_node(6));
    EXPECT_EQ(static_cast<ST_ProdDefFormWSSNode*>(chart.rec_node(5))->of_product, chart.rec_node(1));
    auto* shape = static_cast<ST_ProdDefShapeNode*>(chart.rec_node(7));
    EXPECT_EQ(shape->definition, with_documents);
    EXPECT_EQ(shape->description, "shape of K1");
    auto* shape_rep = static_cast<ST_ShapeDefRepNode*>(chart.rec_node(8));
    EXPECT_EQ(shape_rep->definition, shape);
    EXPECT_EQ(shape_rep->used_representation, chart.rec_node(9));
    // The entity has no name attribute; its first attribute is a reference, so the name must stay
    // null.
    EXPECT_TRUE(shape_rep->name_copy().is_null());
    EXPECT_EQ(chart.rec_node(9)->name_copy(), "jd");
    // Written back as read, with the numbers the records have then; the
    // definition with documents becomes a PRODUCT_DEFINITION and drops its
    // documents. Records read take no PRODUCT or PERSON number.
    const int products = st_products_written();
    const int persons = st_persons_written();
    // Moves the records from indexes 1 to 10 down to 0 to 9, so that they are written as #1 to #10
    // again. Lookups by the old numbers have to come before this call.
    chart.compact();
    EXPECT_EQ(st_chart_text(chart),
              "#1 = PRODUCT ( 'K1-PE', 'K1', 'key', ( #2 ) ) ;\n"
              "#2 = MECHANICAL_CONTEXT ( '', #3, 'mechanical' ) ;\n"
              "#3 = APPLICATION_CONTEXT ( 'design' ) ;\n"
              "#4 = PRODUCT_DEFINITION ( 'D1', '', #5, #6 ) ;\n"
              "#5 = PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE ( '1', '', #1, .MADE. ) ;\n"
              "#6 = DESIGN_CONTEXT ( '', #3, 'design' ) ;\n"
              "#7 = PRODUCT_DEFINITION_SHAPE ( '', 'shape of K1', #4 ) ;\n"
              "#8 = SHAPE_DEFINITION_REPRESENTATION ( #7, #9 ) ;\n"
              "#9 = PERSON ( 'jd', 'Doe', 'John', ( 'Q' ), $, $ ) ;\n"
              "#10 = LOCAL_TIME ( 14, 5, 9., $ ) ;\n");
    EXPECT_EQ(st_products_written(), products);
    EXPECT_EQ(st_persons_written(), persons);
}

TEST(ProductRecords, PropertyRecordsReadWriteBackAsRead)
{
    ST_NodeChart chart;
    // #1 refers forward to #2, whose third attribute is null and whose last is .T., a value that
    // differs from the default .U. of a record made in memory.
    st_read_text(st_file_around("#1=PROPERTY_DEFINITION('mass','',#2);\n#2=SHAPE_ASPECT('a','b',$,.T.);\n"), chart);
    ASSERT_EQ(chart.rec_list().size(), 2);
    EXPECT_EQ(chart.rec_node(1)->name_copy(), "mass");
    EXPECT_EQ(static_cast<ST_PropertyDefinitionNode*>(chart.rec_node(1))->definition, chart.rec_node(2));
    // The chart is not compacted here, so index 1 is written as #2 and its reference to index 2 as
    // #3.
    EXPECT_EQ(st_record_text(chart.rec_node(1), chart), "#2 = PROPERTY_DEFINITION ( 'mass', '', #3 ) ;\n");
    EXPECT_EQ(st_record_text(chart.rec_node(2), chart), "#3 = SHAPE_ASPECT ( 'a', 'b', $, .T. ) ;\n");
}

TEST(ProductRecords, PropertyRecordsMadeWriteTheirNameOnly)
{
    ST_NodeChart chart;
    auto* property = make_at<ST_PropertyDefinitionNode>(chart, 0);
    // Only the name is set. The remaining attributes must still be written to keep the attribute
    // count: an empty description, $ for the missing reference and .U. for the logical.
    property->set_name("mass");
    auto* aspect = make_at<ST_ShapeAspectNode>(chart, 1);
    aspect->set_name("a");
    EXPECT_EQ(st_record_text(property, chart), "#1 = PROPERTY_DEFINITION ( 'mass', '', $ ) ;\n");
    EXPECT_EQ(st_record_text(aspect, chart), "#2 = SHAPE_ASPECT ( 'a', '', $, .U. ) ;\n");
}

TEST(ProductRecords, DebugOfShapeRecordsIsTheRecordAlone)
{
    ST_NodeChart chart;
    auto* shape_rep = make_at<ST_ShapeDefRepNode>(chart, 0);
    std::string text;
    BL_OStream out(text);
    shape_rep->debug(out);
    // The output must be a single line ending in a colon. The first newline being also the last
    // character shows that nothing follows, such as attributes or referenced records.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text[text.size() - 2], ':');
    EXPECT_EQ(text.find('\n'), text.size() - 1);
}
