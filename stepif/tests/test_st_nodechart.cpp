// The node chart: creation by name, references, complex instances and their
// expansion, the current representation context, free stores.

#include "st_test_support.h"

#include <gtest/gtest.h>

namespace {

// Drives one chart from two sides: nodes made directly with create_node and records read from Part
// 21 text with st_read_text. Each test gets a fresh chart, but the default context maker, the
// current representation context, the free stores and the primary index lie outside it, so tests
// that change the maker or the index set them back. A node at chart index n is written as #n+1,
// while its instance number and the references in text that is read use n itself.
class NodeChart : public ::testing::Test {
protected:
    // Declared before the chart, so it is constructed first and destroyed after it.
    st_test_lines lines;
    ST_NodeChart chart;
};

}  // namespace

TEST_F(NodeChart, CreatesByAnyNameAndKeepsNullEntriesForUnknownEntities)
{
    ST_RecNode* a = chart.create_node("TEST_MAP", 5);
    ST_RecNode* b = chart.create_node("TSTMP");  // short name, next free index
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(chart.rec_index(a), 5);
    EXPECT_EQ(chart.rec_index(b), 6);
    EXPECT_EQ(a->instance_number(), 5);
    EXPECT_TRUE(a->name_copy().is_null());
    // An unknown entity is not an error at creation. The index is still taken, with a null entry:
    // holds(9) is true while rec_node(9) is null, and size() counts only the two real nodes.
    EXPECT_EQ(chart.create_node("NO_SUCH_ENTITY", 9), nullptr);
    EXPECT_TRUE(chart.holds(9));
    EXPECT_EQ(chart.rec_node(9), nullptr);
    EXPECT_EQ(chart.rec_list().size(), 2);
    EXPECT_EQ(chart.rec_index(nullptr), -1);
    EXPECT_EQ(chart.solid_nodes().size(), 0);
    EXPECT_EQ(chart.sanity(), 1);
}

TEST_F(NodeChart, ResolvesReferences)
{
    ST_RecNode* a = chart.create_node("TEST_MAP", 3);
    chart.create_node("NO_SUCH_ENTITY", 4);
    EXPECT_EQ(chart.resolve_ref(BL_String("#3")), a);
    EXPECT_EQ(chart.resolve_ref(BL_String("$")), nullptr);
    EXPECT_EQ(chart.resolve_ref(BL_String("*")), nullptr);
    // #4 has an entry without a node and #77 has no entry at all; both end in the same code. Text
    // that is not a # with a non-negative number gets a different code, while $ and * above give
    // null without an error.
    EXPECT_EQ(st_posted([&] { chart.resolve_ref(BL_String("#4")); }), "BL_ENTITY_NOT_SUPPORTED");
    EXPECT_EQ(st_posted([&] { chart.resolve_ref(BL_String("#77")); }), "BL_ENTITY_NOT_SUPPORTED");
    EXPECT_EQ(st_posted([&] { chart.resolve_ref(BL_String("3")); }), "BL_MALINDEXED_RECORDS");
    EXPECT_EQ(st_posted([&] { chart.resolve_ref(BL_String("")); }), "BL_MALINDEXED_RECORDS");
    EXPECT_EQ(st_posted([&] { chart.resolve_ref(BL_String("#-1")); }), "BL_MALINDEXED_RECORDS");
}

TEST_F(NodeChart, ReadsForwardReferencesNamesAndNullFields)
{
    // Record #1 names #3 and #2 before either appears, so references must resolve whatever the
    // order of the records. The uneven blanks and line breaks are deliberate input, and the quoted
    // comma and parentheses must not split the first attribute.
    st_read_text(st_file_around("#1 = TEST_ITEM ( 'a,(b)''s', #3, ( #2, ( #3, #2 ) ), 2.5 ) ;\n"
                                "#2=TEST_ITEM($,*,(),-1.E-3);\n"
                                "#3=TEST_MAP(\n  #2,\n\n  $\n);\n"),
                 chart);
    // static_cast keeps a null pointer null, so the assertion below still catches a missing
    // record. It does not check the class; that rests on the entity names in the text.
    auto* first = static_cast<ST_TestItemNode*>(chart.rec_node(1));
    auto* second = static_cast<ST_TestItemNode*>(chart.rec_node(2));
    ST_RecNode* third = chart.rec_node(3);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->name_copy(), "a,(b)'s");
    EXPECT_EQ(first->ref, third);
    // Nested lists are read flat: ( #2, ( #3, #2 ) ) gives three entries, second, third and second
    // again.
    ASSERT_EQ(first->list.n_obj(), 3);
    EXPECT_EQ(first->list[0], second);
    EXPECT_EQ(first->list[1], third);
    EXPECT_DOUBLE_EQ(first->value, 2.5);
    // "$" as the first attribute: no name, and the token goes to the class.
    EXPECT_TRUE(second->name_copy().is_null());
    EXPECT_EQ(second->ref, nullptr);
    EXPECT_EQ(second->list.n_obj(), 0);
    EXPECT_DOUBLE_EQ(second->value, -1e-3);
    EXPECT_EQ(static_cast<ST_TestMapNode*>(third)->first, second);
    EXPECT_EQ(first->links, 1);  // post_read linked every record once
}

TEST_F(NodeChart, ReferenceToAnEntityWithoutClassIsAnError)
{
    ST_NodeChart other;
    std::string text = st_file_around("#1=TEST_MAP(#2,$);\n#2=TEST_ENTITY_WITHOUT_CLASS('',(0.,0.,0.));\n");
    try {
        st_read_text(text, other);
        FAIL() << "no error";
    } catch (const BL_Error& error) {
        EXPECT_EQ(error.code(), "BL_ENTITY_NOT_SUPPORTED");
        EXPECT_NE(error.where().find("record #1 (line 8)"), std::string::npos) << error.where();
    }
}

TEST_F(NodeChart, ComplexInstancesAreClaimedOnceAndTakeTheRecordsNumber)
{
    // #12 is shared by two users and must end as one typed node. No record refers to #13, so it
    // stays the generic complex node and shows what happens to an instance that is not claimed.
    st_read_text(st_file_around("#1=TEST_USER('u1',#12);\n"
                                "#2=TEST_USER('u2',#12);\n"
                                "#12=(GEOMETRIC_REPRESENTATION_ITEM()REPRESENTATION_ITEM('ctx')\n"
                                "   UNKNOWN_PART(#1,(2,3)));\n"
                                "#13 =( REPRESENTATION_ITEM ( 'alone' ) );\n"),
                 chart);
    auto* u1 = static_cast<ST_TestUserNode*>(chart.rec_node(1));
    auto* u2 = static_cast<ST_TestUserNode*>(chart.rec_node(2));
    ASSERT_TRUE(u1 && u2 && u1->context);
    EXPECT_EQ(u1->context, u2->context);
    ST_RecNode* context = u1->context;
    EXPECT_TRUE(context->name().match("TEST_CONTEXT"));
    EXPECT_EQ(chart.rec_node(12), context);
    EXPECT_EQ(context->instance_number(), 12);
    // Four records give four entries: the typed node stands at index 12 in place of the generic
    // one, not beside it.
    EXPECT_EQ(chart.rec_list().size(), 4);
    // Components moved to the typed node, in file order; the unknown one is
    // skipped, and the chart says so.
    ASSERT_EQ(context->info().entries().n_entry(), 2);
    ASSERT_EQ(chart.warnings().size(), 1u);
    EXPECT_EQ(chart.warnings()[0].text(), "component UNKNOWN_PART (no class) of #12 (a complex instance) is left out");
    auto* item = static_cast<ST_RepItemComp*>(context->attached(ST_RepItemComp::descriptor()));
    ASSERT_NE(item, nullptr);
    // The component keeps its token with the quotes on, unlike name_copy, which returns the bare
    // text.
    EXPECT_EQ(item->item_name(), "'ctx'");
    ST_RecNode* alone = chart.rec_node(13);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->is_complex(), 1);
    EXPECT_TRUE(alone->name().match("ST_COMPLEX_ENTITY"));
    std::string text;
    BL_OStream out(text);
    context->write(out, chart);
    alone->write(out, chart);
    // Index 12 is written as #13 and index 13 as #14, so the numbers differ from those in the text
    // that was read.
    EXPECT_EQ(text,
              "#13 =( GEOMETRIC_REPRESENTATION_ITEM ( )  REPRESENTATION_ITEM ( 'ctx' )  );\n"
              "#14 =( REPRESENTATION_ITEM ( 'alone' )  );\n");
}

TEST_F(NodeChart, PlaceholderWithoutComponentsWritesAnEmptyInstance)
{
    // A complex node made by name has no components yet; writing it gives empty parentheses
    // instead of failing. Index 4 becomes #5.
    ST_RecNode* node = chart.create_node("ST_COMPLEX_ENTITY", 4);
    std::string text;
    BL_OStream out(text);
    node->write(out, chart);
    EXPECT_EQ(text, "#5 =( );\n");
}

TEST_F(NodeChart, CurrentContextIsPerChart)
{
    {
        // The installed maker builds the default context once per chart.
        ST_NodeChart with_default;
        ST_RecNode* made = with_default.current_context();
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->name().long_name(), "UNIVERSAL_REPRESENTATION_CONTEXT");
        EXPECT_EQ(with_default.current_context(), made);
    }
    // A static can be used in the lambda without a capture. It is initialised only once per
    // process, so the assignment below resets the count when the test is run repeatedly.
    static int built = 0;
    built = 0;
    // The installed maker stays in force for later charts too, so the previous one is kept and put
    // back below.
    st_default_context_maker previous = st_install_default_context_maker([](ST_NodeChart& c) {
        ++built;
        return c.create_node("ST_COMPLEX_ENTITY");
    });
    ST_RecNode* context = chart.current_context();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(chart.current_context(), context);
    EXPECT_EQ(built, 1);
    {
        // A second chart must not pick up the context of the first: the maker runs again and the
        // count goes from 1 to 2.
        ST_NodeChart next;
        EXPECT_NE(next.current_context(), context);
        EXPECT_EQ(built, 2);
    }
    st_install_default_context_maker(previous);
    EXPECT_EQ(st_current_rep_context(), nullptr);  // the chart that held it is gone
    ST_RecNode* rep = chart.create_node("TEST_MAP");
    // Both arguments are required; a null on either side raises the same code.
    EXPECT_EQ(st_posted([&] { set_current_context(nullptr, context); }), "ST_INCONS_REPRESENTATION_CNTXT");
    EXPECT_EQ(st_posted([&] { set_current_context(rep, nullptr); }), "ST_INCONS_REPRESENTATION_CNTXT");
    set_current_context(rep, rep);
    EXPECT_EQ(st_current_rep_context(), rep);
}

TEST_F(NodeChart, StoresCarryTheClassNameAndAnExhaustedStoreGivesNoNode)
{
    BL_Free_Store* store = BL_Free_Store::find("ST_TestMapNode");
    ASSERT_EQ(store, &ST_TestMapNode::free_store());
    EXPECT_EQ(store->object_size(), sizeof(ST_TestMapNode));
    EXPECT_NE(BL_Free_Store::find("ST_ComplexEntNode"), nullptr);
    EXPECT_NE(BL_Free_Store::find("ST_RepItemComp"), nullptr);
    const long live = store->live_objects();
    // Makes just the next allocation from this store fail. create_node then returns null and no
    // node joins the list, and the following call succeeds.
    store->fail_next(1);
    EXPECT_EQ(chart.create_node("TEST_MAP", 1), nullptr);
    EXPECT_EQ(chart.rec_list().size(), 0);
    EXPECT_NE(chart.create_node("TEST_MAP", 2), nullptr);
    // Compared with the count taken before, since the store is shared with other charts. Only the
    // successful creation adds to it.
    EXPECT_EQ(store->live_objects(), live + 1);
}

TEST_F(NodeChart, PrimaryIndexOneWritesShortNames)
{
    auto* map = static_cast<ST_TestMapNode*>(chart.create_node("TEST_MAP", 11));
    map->first = chart.create_node("TEST_MAP", 6);
    map->second = chart.create_node("TEST_MAP", 10);
    std::string text;
    BL_OStream out(text);
    map->write(out, chart);
    // The switch is global and changes only the entity name, TEST_MAP to TSTMP; the references
    // stay the same. It goes back to 0 so that later tests write long names.
    st_set_primary_index(1);
    map->write(out, chart);
    st_set_primary_index(0);
    EXPECT_EQ(text, "#12 = TEST_MAP ( #7, #11 ) ;\n#12 = TSTMP ( #7, #11 ) ;\n");
}
