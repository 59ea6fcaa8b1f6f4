// The export builders of the AP203 product structure: the forty records of an
// administration set and the twenty-five of an assembly usage, as written.
//
// The representation records come from their own families; here small test
// classes stand for them, with links installed for the builders.

#include "entities/st_assemblyusage.h"
#include "st_admin_test_support.h"
#include "st_test_support.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <vector>

namespace {

// The four entity definitions below name this line and SetUp pushes the same object on the
// factory, so both sides must get one instance. A function-local static is built on the first
// call, whatever the order in which other static objects are initialised.
FH_AssemLine& rep_line()
{
    static FH_AssemLine line;
    return line;
}

// Gives the builders a representation with a single link, definition_shape, which test_links reads
// and sets.
class ST_TestBrepRep : public ST_RecNode {
    ST_ENTITY_CLASS(ST_TestBrepRep)
public:
    // The text has to end in one newline and start with the record number, because lines_from
    // splits the chart text by line and parses a number from each one, this record included.
    void write(BL_OStream& out, ST_NodeChart& chart) override
    {
        ST_RecNode::write(out, chart);
        out << " " << descriptor().primary_name() << " ( 'rep' ) ;\n";
    }
    // Null until the setter in test_links stores a shape here. The tests read it directly to see
    // whether build_admin_data made the link.
    ST_RecNode* definition_shape = nullptr;
};

// Derives from ST_TestBrepRep so that the casts in test_links stay valid for it too. It also
// inherits definition_shape, which lets a test check that the field was left null for this entity.
class ST_TestShapeRep : public ST_TestBrepRep {
    ST_ENTITY_CLASS(ST_TestShapeRep)
};

class ST_TestRepMap : public ST_RecNode {
    ST_ENTITY_CLASS(ST_TestRepMap)
public:
    void write(BL_OStream& out, ST_NodeChart& chart) override
    {
        ST_RecNode::write(out, chart);
        out << " " << descriptor().primary_name() << " ( ) ;\n";
    }
    // The representation this map stands for, handed out by the last of the links. A test sets it
    // by hand.
    ST_RecNode* mapped = nullptr;
};

class ST_TestMappedItem : public ST_RecNode {
    ST_ENTITY_CLASS(ST_TestMappedItem)
public:
    void write(BL_OStream& out, ST_NodeChart& chart) override
    {
        ST_RecNode::write(out, chart);
        out << " " << descriptor().primary_name() << " ( ) ;\n";
    }
    // The map this item goes through, handed out by the third link. From here the path runs on to
    // the mapped representation and its definition shape.
    ST_RecNode* source = nullptr;
};

}  // namespace

// The long names given here are the ones the tests pass to chart.create_node. Each cast after such
// a call relies on the name being tied to that very class.
ST_ENTITY_DEFINE(ST_TestBrepRep, rep_line(), "ADVANCED_BREP_SHAPE_REPRESENTATION", "ADBRSR", nullptr)
ST_ENTITY_DEFINE(ST_TestShapeRep, rep_line(), "SHAPE_REPRESENTATION", "SHPRPR", nullptr)
ST_ENTITY_DEFINE(ST_TestRepMap, rep_line(), "REPRESENTATION_MAP", "RPRMP", nullptr)
ST_ENTITY_DEFINE(ST_TestMappedItem, rep_line(), "MAPPED_ITEM", "MPPITM", nullptr)

namespace {

// The entries are matched by position: read a representation's shape, set it, get an item's map,
// get a map's representation. The casts are unchecked, so while these links are installed a test
// may pass the builders only records of the matching test classes.
const st_representation_links test_links = {
    [](const ST_RecNode& rep) { return static_cast<const ST_TestBrepRep&>(rep).definition_shape; },
    [](ST_RecNode& rep, ST_RecNode* shape) { static_cast<ST_TestBrepRep&>(rep).definition_shape = shape; },
    [](const ST_RecNode& item) { return static_cast<const ST_TestMappedItem&>(item).source; },
    [](const ST_RecNode& map) { return static_cast<const ST_TestRepMap&>(map).mapped; },
};

// Fixture for the tests that need the test classes and their links. Both are process-wide
// settings, so each test puts them in place and takes them out again.
class Builders : public ::testing::Test {
protected:
    // The line goes on the factory so that create_node can find the test classes. Installing links
    // returns the ones they replace, which must be kept for TearDown.
    void SetUp() override
    {
        st_entity_factory().push(&rep_line());
        previous_ = st_install_representation_links(test_links);
    }
    // Undoes SetUp in reverse order. Without it the links would stay installed for
    // BuildersInterim, whose item is no ST_TestMappedItem and must not reach the casts.
    void TearDown() override
    {
        st_install_representation_links(previous_);
        st_entity_factory().pop();
    }

    // The records the chart writes from index `from`, one text per record.
    static std::vector<std::string> lines_from(ST_NodeChart& chart, long from)
    {
        // Writing the text is not free of effects: every PRODUCT, PERSON and occurrence record the
        // chart writes takes its number now. Expected numbers therefore have to be worked out
        // before this is called.
        std::vector<std::string> lines;
        std::istringstream text(st_chart_text(chart));
        std::string line;
        // The substring skips the '#' and stol stops at the blank after the digits. A record at
        // index n is written as n + 1, so comparing the number with `from` keeps index `from` and
        // up: with 1, the line of #1 is dropped and #2 is the first kept.
        while (std::getline(text, line))
            if (std::stol(line.substr(1)) > from)
                lines.push_back(line);
        return lines;
    }

    // The next PRODUCT and PERSON numbers, for the expected texts.
    static std::string next_product(int ahead = 1) { return std::to_string(st_products_written() + ahead); }
    // Numbers are handed out on writing, so the count so far plus `ahead` predicts a coming one.
    // With two other PERSON records due first, the wanted number is three ahead.
    static std::string next_person(int ahead = 1) { return std::to_string(st_persons_written() + ahead); }

    // Holds the local time still, which is what lets the expected texts spell out 9, 5, 3. and the
    // calendar date as constants.
    st_fixed_local_clock clock_{0};
    st_representation_links previous_{};
};

}  // namespace

// Checks the whole set at once: its size, the two links to the definition shape, and the text of
// each of its records.
TEST_F(Builders, AdministrationSetOfABrepRepresentation)
{
    ST_NodeChart chart;
    // Created first, so it takes #1 and the set starts at #2. All numbers in the expected texts
    // rest on this.
    auto* rep = static_cast<ST_TestBrepRep*>(chart.create_node("ADVANCED_BREP_SHAPE_REPRESENTATION"));
    ST_ShapeDefRepNode* shape_rep = build_admin_data(chart, rep);
    // One representation plus forty records. Indices count from 0, so the index 9 expected next is
    // record #10, and rec_node(8) is #9, the definition shape that both the representation and the
    // returned record must point to.
    ASSERT_EQ(chart.rec_list().size(), 41);
    EXPECT_EQ(chart.rec_index(shape_rep), 9);
    EXPECT_EQ(rep->definition_shape, chart.rec_node(8));
    EXPECT_EQ(shape_rep->definition, chart.rec_node(8));

    // Both numbers are taken before lines_from writes the chart, as the writing moves the counters
    // on.
    const std::string product = next_product();
    const std::string person = next_person();
    // The order is part of the expectation: references are record numbers, so a builder step that
    // is added, dropped or moved shifts all the numbers after it. Only the PRODUCT and PERSON
    // identifiers vary with what earlier tests have written.
    const std::vector<std::string> expected = {
        "#2 = APPLICATION_CONTEXT ( 'CONFIGURATION CONTROLLED 3D DESIGNS OF MECHANICAL PARTS AND ASSEMBLIES' ) ;",
        "#3 = DESIGN_CONTEXT ( 'PRELIMINARY DESIGN', #2, 'design' ) ;",
        "#4 = MECHANICAL_CONTEXT ( 'NONE', #2, 'mechanical' ) ;",
        "#5 = PRODUCT ( '" + product + "', 'PART', 'PART DESC', ( #4 ) ) ;",
        "#6 = PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE ( '', 'NONE', #5, .NOT_KNOWN. ) ;",
        "#7 = PRODUCT_DEFINITION ( 'NONE', 'NONE', #6, #3 ) ;",
        "#8 = APPLICATION_PROTOCOL_DEFINITION ( 'international standard', 'config_control_design', 1994, #2 ) ;",
        "#9 = PRODUCT_DEFINITION_SHAPE ( 'NONE', 'NONE', #7 ) ;",
        "#10 = SHAPE_DEFINITION_REPRESENTATION ( #9, #1 ) ;",
        "#11 = PRODUCT_RELATED_PRODUCT_CATEGORY ( 'detail', '', ( #5 ) ) ;",
        "#12 = PRODUCT_CATEGORY ( 'part', 'NONE' ) ;",
        "#13 = PRODUCT_CATEGORY_RELATIONSHIP ( 'NONE', 'NONE', #12, #11 ) ;",
        "#14 = SECURITY_CLASSIFICATION_LEVEL ( 'unclassified' ) ;",
        "#15 = SECURITY_CLASSIFICATION ( 'NONE', 'NONE', #14 ) ;",
        "#16 = CC_DESIGN_SECURITY_CLASSIFICATION ( #15, ( #6 ) ) ;",
        "#17 = APPROVAL_STATUS ( 'approved' ) ;",
        "#18 = APPROVAL ( #17, 'SOLID MODEL' ) ;",
        "#19 = CC_DESIGN_APPROVAL ( #18, ( #15, #6, #7 ) ) ;",
        "#20 = COORDINATED_UNIVERSAL_TIME_OFFSET ( 0, 0, .AHEAD. ) ;",
        "#21 = LOCAL_TIME ( 9, 5, 3., #20 ) ;",
        "#22 = CALENDAR_DATE ( 2026, 21, 12 ) ;",
        "#23 = DATE_AND_TIME ( #22, #21 ) ;",
        "#24 = APPROVAL_DATE_TIME ( #23, #18 ) ;",
        "#25 = APPROVAL_ROLE ( 'APPROVER' ) ;",
        "#26 = PERSON ( 'NONE" + person + "', 'UNSPECIFIED', $, $, $, $ ) ;",
        "#27 = ORGANIZATION ( 'UNSPECIFIED', 'UNSPECIFIED', 'UNSPECIFIED' ) ;",
        "#28 = PERSON_AND_ORGANIZATION ( #26, #27 ) ;",
        "#29 = APPROVAL_PERSON_ORGANIZATION ( #28, #18, #25 ) ;",
        "#30 = DATE_TIME_ROLE ( 'creation_date' ) ;",
        "#31 = DATE_TIME_ROLE ( 'classification_date' ) ;",
        "#32 = CC_DESIGN_DATE_AND_TIME_ASSIGNMENT ( #23, #30, ( #7 ) ) ;",
        "#33 = CC_DESIGN_DATE_AND_TIME_ASSIGNMENT ( #23, #31, ( #15 ) ) ;",
        "#34 = PERSON_AND_ORGANIZATION_ROLE ( 'creator' ) ;",
        "#35 = PERSON_AND_ORGANIZATION_ROLE ( 'design_supplier' ) ;",
        "#36 = PERSON_AND_ORGANIZATION_ROLE ( 'classification_officer' ) ;",
        "#37 = PERSON_AND_ORGANIZATION_ROLE ( 'design_owner' ) ;",
        "#38 = CC_DESIGN_PERSON_AND_ORGANIZATION_ASSIGNMENT ( #28, #34, ( #6, #7 ) ) ;",
        "#39 = CC_DESIGN_PERSON_AND_ORGANIZATION_ASSIGNMENT ( #28, #35, ( #6 ) ) ;",
        "#40 = CC_DESIGN_PERSON_AND_ORGANIZATION_ASSIGNMENT ( #28, #36, ( #15 ) ) ;",
        "#41 = CC_DESIGN_PERSON_AND_ORGANIZATION_ASSIGNMENT ( #28, #37, ( #5 ) ) ;",
    };
    // Passing 1 leaves out the representation's own line. Comparing whole vectors also checks that
    // there are exactly forty lines.
    EXPECT_EQ(lines_from(chart, 1), expected);
}

// Shows that identifiers and times are filled in when a record is written and not when the set is
// built.
TEST_F(Builders, SecondWriteTakesNewNumbersAndTheTimeOfWriting)
{
    ST_NodeChart chart;
    build_admin_data(chart, chart.create_node("ADVANCED_BREP_SHAPE_REPRESENTATION"));
    const std::string first = st_chart_text(chart);
    // Sixty seconds turn 9:05:03 into 9:06:03. The set was built before this step, so the new
    // minute in the second text can only come from the time of writing.
    st_fixed_local_clock::moment() += 60;
    // These must be read between the two writes: the first has used up one PRODUCT and one PERSON
    // number, and the second takes the next ones.
    const std::string product = next_product();
    const std::string person = next_person();
    const std::string second = st_chart_text(chart);
    // The record numbers #5 and #26 stay as they were. Just the identifiers inside the records
    // change.
    EXPECT_NE(second.find("#5 = PRODUCT ( '" + product + "',"), std::string::npos);
    EXPECT_NE(second.find("#26 = PERSON ( 'NONE" + person + "',"), std::string::npos);
    EXPECT_NE(second.find("#21 = LOCAL_TIME ( 9, 6, 3., #20 ) ;"), std::string::npos);
    EXPECT_NE(first, second);
}

// The link is one-sided for a plain SHAPE_REPRESENTATION: the set refers to the representation,
// but the representation gets no pointer back to the shape.
TEST_F(Builders, OtherRepresentationsGetNoLink)
{
    ST_NodeChart chart;
    auto* rep = static_cast<ST_TestShapeRep*>(chart.create_node("SHAPE_REPRESENTATION"));
    ST_ShapeDefRepNode* shape_rep = build_admin_data(chart, rep);
    EXPECT_EQ(rep->definition_shape, nullptr);
    EXPECT_EQ(shape_rep->used_representation, rep);
    EXPECT_EQ(st_record_text(shape_rep, chart), "#10 = SHAPE_DEFINITION_REPRESENTATION ( #9, #1 ) ;\n");
}

// With no representation in front, the forty records start at #1 and each number is one lower than
// in the first test: #9 and #8 in place of #10 and #9. The missing reference is written as $.
TEST_F(Builders, WithoutRepresentationTheSetIsStillBuilt)
{
    ST_NodeChart chart;
    ST_ShapeDefRepNode* shape_rep = build_admin_data(chart, nullptr);
    EXPECT_EQ(chart.rec_list().size(), 40);
    EXPECT_EQ(st_record_text(shape_rep, chart), "#9 = SHAPE_DEFINITION_REPRESENTATION ( #8, $ ) ;\n");
}

// Builds two parts with their administration sets, places one in the other through a map, and
// checks the twenty-five records the usage adds.
TEST_F(Builders, AssemblyUsageOfOneComponent)
{
    ST_NodeChart chart;
    // The order of creation fixes every number below. A product definition is the sixth record of
    // its set, so it lies six after the representation: 1 + 6 = #7 here and 42 + 6 = #48 for the
    // part.
    auto* assembly = chart.create_node("ADVANCED_BREP_SHAPE_REPRESENTATION");
    build_admin_data(chart, assembly);  // #2 .. #41, definition #7
    auto* part = chart.create_node("ADVANCED_BREP_SHAPE_REPRESENTATION");  // #42
    build_admin_data(chart, part);       // #43 .. #82, definition #48
    auto* map = static_cast<ST_TestRepMap*>(chart.create_node("REPRESENTATION_MAP"));  // #83
    // Completes the path the links open up: item to map, map to part, part to its definition
    // shape. That is how #48 can turn up as the related definition although only the item is
    // passed in.
    map->mapped = part;
    auto* item = static_cast<ST_TestMappedItem*>(chart.create_node("MAPPED_ITEM"));  // #84
    item->source = map;
    // There are 84 records at this point. As an index, 84 is the first free place and belongs to
    // #85.
    const long before = static_cast<long>(chart.rec_list().size());
    ST_NextAssUsageOccNode* occurrence = build_assembly_usage(chart, assembly, item);
    ASSERT_EQ(chart.rec_list().size(), before + 25);
    // The occurrence is returned although it is the first of the new records and not the last.
    EXPECT_EQ(chart.rec_index(occurrence), before);
    EXPECT_EQ(occurrence->definition_record(), chart.rec_node(6));

    // The two administration sets write their PERSON records first.
    const std::string nauo = std::to_string(st_occurrences_written() + 1);
    const std::string person = next_person(3);
    // The usage carries two separate date groups. The one ending in #95 dates the classification
    // in #108, and the one ending in #99 dates the approval in #100, so the two are not
    // interchangeable.
    const std::vector<std::string> expected = {
        "#85 = NEXT_ASSEMBLY_USAGE_OCCURRENCE ( 'NAUO" + nauo + "', ' ', ' ', #7, #48, $ ) ;",
        "#86 = SECURITY_CLASSIFICATION_LEVEL ( 'unclassified' ) ;",
        "#87 = SECURITY_CLASSIFICATION ( 'NONE', 'NONE', #86 ) ;",
        "#88 = CC_DESIGN_SECURITY_CLASSIFICATION ( #87, ( #85 ) ) ;",
        "#89 = APPROVAL_STATUS ( 'approved' ) ;",
        "#90 = APPROVAL ( #89, 'SOLID MODEL' ) ;",
        "#91 = CC_DESIGN_APPROVAL ( #90, ( #87 ) ) ;",
        "#92 = COORDINATED_UNIVERSAL_TIME_OFFSET ( 0, 0, .AHEAD. ) ;",
        "#93 = LOCAL_TIME ( 9, 5, 3., #92 ) ;",
        "#94 = CALENDAR_DATE ( 2026, 21, 12 ) ;",
        "#95 = DATE_AND_TIME ( #94, #93 ) ;",
        "#96 = COORDINATED_UNIVERSAL_TIME_OFFSET ( 0, 0, .AHEAD. ) ;",
        "#97 = LOCAL_TIME ( 9, 5, 3., #96 ) ;",
        "#98 = CALENDAR_DATE ( 2026, 21, 12 ) ;",
        "#99 = DATE_AND_TIME ( #98, #97 ) ;",
        "#100 = APPROVAL_DATE_TIME ( #99, #90 ) ;",
        "#101 = APPROVAL_ROLE ( 'APPROVER' ) ;",
        "#102 = PERSON ( 'NONE" + person + "', 'UNSPECIFIED', $, $, $, $ ) ;",
        "#103 = ORGANIZATION ( 'UNSPECIFIED', 'UNSPECIFIED', 'UNSPECIFIED' ) ;",
        "#104 = PERSON_AND_ORGANIZATION ( #102, #103 ) ;",
        "#105 = APPROVAL_PERSON_ORGANIZATION ( #104, #90, #101 ) ;",
        "#106 = DATE_TIME_ROLE ( 'classification_date' ) ;",
        "#107 = PERSON_AND_ORGANIZATION_ROLE ( 'classification_officer' ) ;",
        "#108 = CC_DESIGN_DATE_AND_TIME_ASSIGNMENT ( #95, #106, ( #87 ) ) ;",
        "#109 = CC_DESIGN_PERSON_AND_ORGANIZATION_ASSIGNMENT ( #104, #107, ( #87 ) ) ;",
    };
    // The whole chart is written and the first 84 lines are then dropped. The two sets in those
    // lines still use up PERSON numbers, which is why the expected number was taken three ahead.
    EXPECT_EQ(lines_from(chart, before), expected);
}

// Three components of one part in one assembly: they share both product definitions and differ in
// their occurrence numbers.
TEST_F(Builders, OccurrencesAreNumberedInWritingOrder)
{
    ST_NodeChart chart;
    auto* assembly = chart.create_node("ADVANCED_BREP_SHAPE_REPRESENTATION");
    build_admin_data(chart, assembly);
    auto* part = chart.create_node("ADVANCED_BREP_SHAPE_REPRESENTATION");
    build_admin_data(chart, part);
    std::vector<ST_NextAssUsageOccNode*> occurrences;
    // Each pass adds a map, an item and 25 usage records, 27 in all. With the two representations
    // and their two sets the chart ends at 2 + 80 + 81 = 163 lines, the total checked last.
    for (int i = 0; i < 3; ++i) {
        auto* map = static_cast<ST_TestRepMap*>(chart.create_node("REPRESENTATION_MAP"));
        map->mapped = part;
        auto* item = static_cast<ST_TestMappedItem*>(chart.create_node("MAPPED_ITEM"));
        item->source = map;
        occurrences.push_back(build_assembly_usage(chart, assembly, item));
    }
    // Two occurrences of one representation relate the same product definition.
    EXPECT_EQ(occurrences[0]->related, occurrences[2]->related);
    EXPECT_EQ(occurrences[0]->relating, occurrences[1]->relating);
    // Taken before the chart is written, since the writing hands the three numbers out.
    const int first = st_occurrences_written() + 1;
    const std::string text = st_chart_text(chart);
    // The group captures just the digits after NAUO. The dollar is escaped because it stands for
    // the unset last attribute and not for the end of the text.
    const std::regex id("NEXT_ASSEMBLY_USAGE_OCCURRENCE \\( 'NAUO([0-9]+)', ' ', ' ', #[0-9]+, #[0-9]+, \\$ \\)");
    std::vector<int> ids;
    // Matches come in text order, so the collected numbers show the order in which the occurrences
    // were written.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it)
        ids.push_back(std::stoi((*it)[1].str()));
    EXPECT_EQ(ids, (std::vector<int>{first, first + 1, first + 2}));
    // Three sets and three usages: 2 + 3 PERSON records, three PRODUCT records.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 2 * 40 + 3 * 2 + 3 * 25);
}

// An occurrence that came from a file keeps its own identifier instead of getting a new one. Its
// two definitions stand after it in the file, so the references also have to resolve forwards.
TEST_F(Builders, ReadBackTheOccurrenceKeepsItsAttributes)
{
    ST_NodeChart chart;
    st_read_text(st_file_around("#1=NEXT_ASSEMBLY_USAGE_OCCURRENCE('NAUO7',' ',' ',#2,#3,$);\n"
                                "#2=PRODUCT_DEFINITION('NONE','NONE',$,$);\n"
                                "#3=PRODUCT_DEFINITION('NONE','NONE',$,$);\n"),
                 chart);
    // After reading, a record sits at the index equal to its file number, so #1 is at index 1.
    auto* occurrence = static_cast<ST_NextAssUsageOccNode*>(chart.rec_node(1));
    EXPECT_EQ(occurrence->name_copy(), "NAUO7");
    EXPECT_EQ(occurrence->relating, chart.rec_node(2));
    EXPECT_EQ(occurrence->related, chart.rec_node(3));
    // Written back as read; a record read takes no occurrence number.
    const int before = st_occurrences_written();
    // Closes the gap at index 0. Texts are numbered index + 1, so without this step the record
    // read as #1 would not be written as #1 again.
    chart.compact();
    EXPECT_EQ(st_record_text(occurrence, chart),
              "#1 = NEXT_ASSEMBLY_USAGE_OCCURRENCE ( 'NAUO7', ' ', ' ', #2, #3, $ ) ;\n");
    // The counter must not move, or reading and rewriting a file would leave holes in the numbers
    // of later occurrences.
    EXPECT_EQ(st_occurrences_written(), before);
}

// A plain TEST and not a Builders one, so neither the test classes nor their links are in place.
TEST(BuildersInterim, WithoutInstalledLinksTheUsageRelatesNothing)
{
    ST_NodeChart chart;
    // Any existing record will do as the item, because without links nothing looks inside it.
    ST_RecNode* item = chart.create_node("APPROVAL_ROLE");
    ST_NextAssUsageOccNode* occurrence = build_assembly_usage(chart, nullptr, item);
    EXPECT_EQ(occurrence->relating, nullptr);
    EXPECT_EQ(occurrence->related, nullptr);
    // The item and a full usage of 25 records: missing definitions leave the two references null
    // but do not shorten the set.
    EXPECT_EQ(chart.rec_list().size(), 26);
}
