// The administrative records: their fixed texts, the CC_DESIGN item lists, and
// the date, time and UTC offset taken from the local clock when written.

#include "entities/st_admin.h"
#include "entities/st_product.h"
#include "st_admin_test_support.h"
#include "st_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Makes the record through the chart's factory under its long name, as a read would. The cast is
// unchecked, so T must be the class registered under that name. The index counts from 0, and the
// record is written with index + 1.
template <class T>
T* make_at(ST_NodeChart& chart, long index)
{
    return static_cast<T*>(chart.create_node(T::descriptor().long_name(), index));
}

// A plain record to refer to, at the index.
ST_RecNode* target_at(ST_NodeChart& chart, long index)
{
    return chart.create_node("APPROVAL_ROLE", index);
}

}  // namespace

TEST(AdministrativeRecords, ApprovalStatusAndApprovalAsWritten)
{
    ST_NodeChart chart;
    auto* status = make_at<ST_ApprovalStatusNode>(chart, 2);
    auto* approval = make_at<ST_ApprovalNode>(chart, 3);
    // The status sits at index 2, so the approval refers to it as #3.
    approval->status = status;
    EXPECT_EQ(st_record_text(status, chart), "#3 = APPROVAL_STATUS ( 'approved' ) ;\n");
    EXPECT_EQ(st_record_text(approval, chart), "#4 = APPROVAL ( #3, 'SOLID MODEL' ) ;\n");
}

// The three targets take indexes 0 to 2 and are written as #1 to #3. The records under test sit at
// 9 to 16 and come out as #10 to #17. Attributes not set here are the fixed texts a newly made
// record writes.
TEST(AdministrativeRecords, FixedTextsAndReferences)
{
    ST_NodeChart chart;
    ST_RecNode* a = target_at(chart, 0);
    ST_RecNode* b = target_at(chart, 1);
    ST_RecNode* c = target_at(chart, 2);
    auto* context = make_at<ST_AppContextNode>(chart, 9);
    auto* protocol = make_at<ST_AppProtDefinitionNode>(chart, 10);
    protocol->application = a;
    auto* dated = make_at<ST_ApprovalDateTimeNode>(chart, 11);
    dated->date_time = a;
    dated->dated_approval = b;
    auto* person = make_at<ST_ApprovalPersonOrgNode>(chart, 12);
    person->person_organization = a;
    person->authorized_approval = b;
    person->role = c;
    auto* role = make_at<ST_ApprovalRoleNode>(chart, 13);
    auto* date_time = make_at<ST_DateAndTimeNode>(chart, 14);
    date_time->date_component = b;
    date_time->time_component = c;
    auto* time_role = make_at<ST_DateTimeRoleNode>(chart, 15);
    // Unlike the approval role, whose text is fixed, this record writes the role it is given.
    time_role->role_name = "creation_date";
    auto* design = make_at<ST_DesignContextNode>(chart, 16);
    design->frame_of_reference = a;
    const struct {
        ST_RecNode* node;
        const char* text;
    } cases[] = {
        {context, "#10 = APPLICATION_CONTEXT ( 'CONFIGURATION CONTROLLED 3D DESIGNS OF MECHANICAL PARTS AND "
                  "ASSEMBLIES' ) ;\n"},
        {protocol, "#11 = APPLICATION_PROTOCOL_DEFINITION ( 'international standard', 'config_control_design', "
                   "1994, #1 ) ;\n"},
        {dated, "#12 = APPROVAL_DATE_TIME ( #1, #2 ) ;\n"},
        {person, "#13 = APPROVAL_PERSON_ORGANIZATION ( #1, #2, #3 ) ;\n"},
        {role, "#14 = APPROVAL_ROLE ( 'APPROVER' ) ;\n"},
        {date_time, "#15 = DATE_AND_TIME ( #2, #3 ) ;\n"},
        {time_role, "#16 = DATE_TIME_ROLE ( 'creation_date' ) ;\n"},
        {design, "#17 = DESIGN_CONTEXT ( 'PRELIMINARY DESIGN', #1, 'design' ) ;\n"},
    };
    // The loop variable c hides the record c above, which is no longer needed by name.
    for (const auto& c : cases)
        EXPECT_EQ(st_record_text(c.node, chart), c.text);
}

TEST(AdministrativeRecords, MissingReferencesAreWrittenUnset)
{
    ST_NodeChart chart;
    auto* dated = make_at<ST_ApprovalDateTimeNode>(chart, 0);
    EXPECT_EQ(st_record_text(dated, chart), "#1 = APPROVAL_DATE_TIME ( $, $ ) ;\n");
}

TEST(AdministrativeRecords, ShortNamesUnderPrimaryIndexOne)
{
    ST_NodeChart chart;
    auto* status = make_at<ST_ApprovalStatusNode>(chart, 0);
    // The primary index is shared by the whole process. It goes back to 0 straight after the text
    // is taken, so that later tests get long names again.
    st_set_primary_index(1);
    const std::string text = st_record_text(status, chart);
    st_set_primary_index(0);
    EXPECT_EQ(text, "#1 = APPSTT ( 'approved' ) ;\n");
}

// Each lambda builds a fresh record and cuts its text at the first parenthesis, so neither the
// number nor the keyword enters the comparison. The expectations then fix which of the optional
// items reach the list.
TEST(AdministrativeRecords, DesignAssignmentItemLists)
{
    ST_NodeChart chart;
    ST_RecNode* r1 = target_at(chart, 0);
    ST_RecNode* r2 = target_at(chart, 1);
    ST_RecNode* r3 = target_at(chart, 2);
    ST_RecNode* r4 = target_at(chart, 3);
    ST_RecNode* r5 = target_at(chart, 4);
    ST_RecNode* r6 = target_at(chart, 5);

    auto dated = [&](ST_RecNode* definition, ST_RecNode* classification) {
        auto* node = make_at<ST_CCDesDateTimeAssNode>(chart, -1);
        node->assigned_date_and_time = r1;
        node->role = r2;
        node->product_definition = definition;
        node->security_classification = classification;
        std::string text = st_record_text(node, chart);
        return text.substr(text.find('('));
    };
    // The product definition wins over the classification. The classification is written when
    // there is no definition, and with neither the list is empty but still there.
    EXPECT_EQ(dated(r3, r4), "( #1, #2, ( #3 ) ) ;\n");
    EXPECT_EQ(dated(nullptr, r4), "( #1, #2, ( #4 ) ) ;\n");
    EXPECT_EQ(dated(nullptr, nullptr), "( #1, #2, ( ) ) ;\n");

    auto approved = [&](ST_RecNode* i1, ST_RecNode* i2, ST_RecNode* i3) {
        auto* node = make_at<ST_CCDesignApprovalNode>(chart, -1);
        node->assigned_approval = r1;
        node->item1 = i1;
        node->item2 = i2;
        node->item3 = i3;
        std::string text = st_record_text(node, chart);
        return text.substr(text.find('('));
    };
    EXPECT_EQ(approved(r2, r3, r4), "( #1, ( #2, #3, #4 ) ) ;\n");
    // The second and third items go together: if either is missing, both are left out and the
    // first stands alone.
    EXPECT_EQ(approved(r2, r3, nullptr), "( #1, ( #2 ) ) ;\n");
    EXPECT_EQ(approved(r2, nullptr, r4), "( #1, ( #2 ) ) ;\n");

    auto by_person = [&](ST_RecNode* formation, ST_RecNode* definition, ST_RecNode* classification,
                         ST_RecNode* product) {
        auto* node = make_at<ST_CCDesPerOrgAssNode>(chart, -1);
        node->assigned_person_and_organization = r1;
        node->role = r2;
        node->formation = formation;
        node->product_definition = definition;
        node->security_classification = classification;
        node->product = product;
        std::string text = st_record_text(node, chart);
        return text.substr(text.find('('));
    };
    // A formation comes first and takes the definition with it if there is one. Without a
    // formation the classification is written, and without that the product.
    EXPECT_EQ(by_person(r3, r4, r5, r6), "( #1, #2, ( #3, #4 ) ) ;\n");
    EXPECT_EQ(by_person(r3, nullptr, r5, r6), "( #1, #2, ( #3 ) ) ;\n");
    EXPECT_EQ(by_person(nullptr, r4, r5, r6), "( #1, #2, ( #5 ) ) ;\n");
    EXPECT_EQ(by_person(nullptr, nullptr, nullptr, r6), "( #1, #2, ( #6 ) ) ;\n");
    // A definition without a formation is not written, even when nothing else is set, so the list
    // stays empty.
    EXPECT_EQ(by_person(nullptr, r4, nullptr, nullptr), "( #1, #2, ( ) ) ;\n");

    auto classified = [&](ST_RecNode* formation, ST_RecNode* usage) {
        auto* node = make_at<ST_CCDesignSecClassNode>(chart, -1);
        node->assigned_security_classification = r1;
        node->formation = formation;
        node->assembly_usage = usage;
        std::string text = st_record_text(node, chart);
        return text.substr(text.find('('));
    };
    // The formation wins over the assembly usage, which is written when there is no formation.
    EXPECT_EQ(classified(r2, r3), "( #1, ( #2 ) ) ;\n");
    EXPECT_EQ(classified(nullptr, r3), "( #1, ( #3 ) ) ;\n");
}

// The sign of the offset goes into the keyword, and hours and minutes are written without one. For
// example, -12600 seconds gives 3, 30 and .BEHIND., while zero counts as .AHEAD.
TEST(AdministrativeRecords, UtcOffsetOfInjectedZones)
{
    const struct {
        long seconds_east;
        const char* text;
    } cases[] = {
        {0, "( 0, 0, .AHEAD. )"},
        {-5 * 3600, "( 5, 0, .BEHIND. )"},
        {5 * 3600 + 30 * 60, "( 5, 30, .AHEAD. )"},
        {-(3 * 3600 + 30 * 60), "( 3, 30, .BEHIND. )"},
        {3600, "( 1, 0, .AHEAD. )"},
    };
    for (const auto& c : cases) {
        // Every case has its own clock and chart, so the record is number 1 each time.
        st_fixed_local_clock clock(c.seconds_east);
        ST_NodeChart chart;
        auto* offset = make_at<ST_CoordUnivTimeOffsetNode>(chart, 0);
        EXPECT_EQ(st_record_text(offset, chart),
                  std::string("#1 = COORDINATED_UNIVERSAL_TIME_OFFSET ") + c.text + " ;\n")
            << c.seconds_east;
    }
}

// The day stands before the month, and 22 cannot be a month, so swapped fields would show. One
// hour east it is 11:00 on the same day.
TEST(AdministrativeRecords, CalendarDateIsYearDayMonthOfTheLocalDate)
{
    // 22 May 1998, 10:00 UTC, one hour east of UTC.
    st_fixed_local_clock clock(3600, 895831200);
    ST_NodeChart chart;
    auto* date = make_at<ST_CalendarDateNode>(chart, 0);
    auto* offset = make_at<ST_CoordUnivTimeOffsetNode>(chart, 1);
    EXPECT_EQ(st_record_text(date, chart), "#1 = CALENDAR_DATE ( 1998, 22, 5 ) ;\n");
    EXPECT_EQ(st_record_text(offset, chart), "#2 = COORDINATED_UNIVERSAL_TIME_OFFSET ( 1, 0, .AHEAD. ) ;\n");
}

// Date and time must both come from the shifted moment. A date taken in UTC would still say 21
// beside a time of 1:30.
TEST(AdministrativeRecords, LocalDateFollowsTheZoneAcrossMidnight)
{
    // 2026-12-21T20:00:00 UTC is already the 22nd at 01:30 five and a half hours east.
    st_fixed_local_clock clock(5 * 3600 + 30 * 60, 1797883200);
    ST_NodeChart chart;
    auto* date = make_at<ST_CalendarDateNode>(chart, 0);
    auto* time = make_at<ST_LocalTimeNode>(chart, 1);
    EXPECT_EQ(st_record_text(date, chart), "#1 = CALENDAR_DATE ( 2026, 22, 12 ) ;\n");
    EXPECT_EQ(st_record_text(time, chart), "#2 = LOCAL_TIME ( 1, 30, 0., $ ) ;\n");
}

TEST(AdministrativeRecords, DateAndOffsetAreTakenWhenWrittenNotWhenMade)
{
    st_fixed_local_clock clock(0);
    ST_NodeChart chart;
    auto* date = make_at<ST_CalendarDateNode>(chart, 0);
    EXPECT_EQ(st_record_text(date, chart), "#1 = CALENDAR_DATE ( 2026, 21, 12 ) ;\n");
    // The same record is written again one day (86400 seconds) later and must give the new day, so
    // it may not remember the first answer.
    st_fixed_local_clock::moment() += 86400;
    EXPECT_EQ(st_record_text(date, chart), "#1 = CALENDAR_DATE ( 2026, 22, 12 ) ;\n");
}

// The machine's zone, with daylight saving: the offset written is the one in
// force at the moment, as for the local time written beside it.
class MachineZone : public ::testing::Test {
protected:
    // TZ belongs to the whole process, so it is saved before a test changes it. The value is
    // copied, because setenv may overwrite what getenv points to, and the flag tells an unset
    // variable from an empty one.
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        had_tz_ = tz != nullptr;
        if (tz)
            saved_tz_ = tz;
    }
    void TearDown() override
    {
        if (had_tz_)
            setenv("TZ", saved_tz_.c_str(), 1);
        else
            unsetenv("TZ");
        // Makes the C library take up the restored TZ. Without it the conversion state could still
        // be that of the last test zone.
        tzset();
        st_install_local_clock(nullptr);
    }
    // Being static, the moment can be read by the clock lambda below without a capture.
    static std::time_t& moment()
    {
        static std::time_t when = 0;
        return when;
    }
    // Sets the zone through TZ and installs just a clock, no zone object, so the offset has to
    // come from the C library. The three records are joined in one text, which shows that offset,
    // time and date agree for the same moment.
    std::string written(const char* tz, std::time_t when)
    {
        setenv("TZ", tz, 1);
        moment() = when;
        st_install_local_clock([] { return moment(); });
        ST_NodeChart chart;
        auto* offset = make_at<ST_CoordUnivTimeOffsetNode>(chart, 0);
        auto* time = make_at<ST_LocalTimeNode>(chart, 1);
        auto* date = make_at<ST_CalendarDateNode>(chart, 2);
        return st_record_text(offset, chart) + st_record_text(time, chart) + st_record_text(date, chart);
    }

private:
    bool had_tz_ = false;
    std::string saved_tz_;
};

// The zone string puts standard time five hours west, with daylight saving from the second Sunday
// in March to the first Sunday in November. One moment on each side of the change shows that the
// offset follows the date: 4 hours in July, 5 in December.
TEST_F(MachineZone, DaylightSavingTimeIsInTheOffset)
{
    // 2026-07-01T12:00:00 UTC: 08:00 EDT (four hours west).
    EXPECT_EQ(written("EST5EDT,M3.2.0,M11.1.0", 1782907200),
              "#1 = COORDINATED_UNIVERSAL_TIME_OFFSET ( 4, 0, .BEHIND. ) ;\n"
              "#2 = LOCAL_TIME ( 8, 0, 0., $ ) ;\n"
              "#3 = CALENDAR_DATE ( 2026, 1, 7 ) ;\n");
    // 2026-12-21T09:05:03 UTC: 04:05:03 EST (five hours west).
    EXPECT_EQ(written("EST5EDT,M3.2.0,M11.1.0", st_test_moment),
              "#1 = COORDINATED_UNIVERSAL_TIME_OFFSET ( 5, 0, .BEHIND. ) ;\n"
              "#2 = LOCAL_TIME ( 4, 5, 3., $ ) ;\n"
              "#3 = CALENDAR_DATE ( 2026, 21, 12 ) ;\n");
}

TEST_F(MachineZone, ZonesWithoutDaylightSaving)
{
    EXPECT_EQ(written("UTC0", st_test_moment),
              "#1 = COORDINATED_UNIVERSAL_TIME_OFFSET ( 0, 0, .AHEAD. ) ;\n"
              "#2 = LOCAL_TIME ( 9, 5, 3., $ ) ;\n"
              "#3 = CALENDAR_DATE ( 2026, 21, 12 ) ;\n");
    // In a TZ string a minus means east of UTC, so -5:30 is written as .AHEAD. and 9:05:03 UTC
    // becomes 14:35:03.
    EXPECT_EQ(written("IST-5:30", st_test_moment),
              "#1 = COORDINATED_UNIVERSAL_TIME_OFFSET ( 5, 30, .AHEAD. ) ;\n"
              "#2 = LOCAL_TIME ( 14, 35, 3., $ ) ;\n"
              "#3 = CALENDAR_DATE ( 2026, 21, 12 ) ;\n");
}

TEST(AdministrativeRecords, ReadKeepsTheNameAndEveryAttribute)
{
    // The clock stands in 2026 and five hours west, so a date or offset taken from it instead of
    // from the file would differ in the minutes or the year.
    st_fixed_local_clock clock(-5 * 3600);
    ST_NodeChart chart;
    st_read_text(st_file_around("#1=APPLICATION_CONTEXT('configuration controlled 3d designs');\n"
                                "#2=APPLICATION_PROTOCOL_DEFINITION('international standard',"
                                "'config_control_design',1994,#1);\n"
                                "#3=APPROVAL(#4,'APPROVED');\n"
                                "#4=APPROVAL_STATUS('approved');\n"
                                "#5=DATE_TIME_ROLE('creation_date');\n"
                                "#6=CC_DESIGN_APPROVAL(#3,(#7,#8));\n"
                                "#7=CALENDAR_DATE(2001,14,3);\n"
                                "#8=COORDINATED_UNIVERSAL_TIME_OFFSET(5,$,.BEHIND.);\n"),
                 chart);
    // ASSERT, because the lines below dereference records by number.
    ASSERT_EQ(chart.rec_list().size(), 8);
    EXPECT_EQ(chart.rec_node(1)->name_copy(), "configuration controlled 3d designs");
    EXPECT_EQ(chart.rec_node(2)->name_copy(), "international standard");
    // The first attribute of an approval is a reference and that of a calendar date a number, so
    // neither record has a name to keep.
    EXPECT_TRUE(chart.rec_node(3)->name_copy().is_null());
    EXPECT_EQ(chart.rec_node(5)->name_copy(), "creation_date");
    EXPECT_TRUE(chart.rec_node(7)->name_copy().is_null());
    EXPECT_EQ(static_cast<ST_AppProtDefinitionNode*>(chart.rec_node(2))->application, chart.rec_node(1));
    EXPECT_EQ(static_cast<ST_ApprovalNode*>(chart.rec_node(3))->status, chart.rec_node(4));
    EXPECT_EQ(static_cast<ST_CCDesignApprovalNode*>(chart.rec_node(6))->assigned_approval, chart.rec_node(3));
    EXPECT_EQ(static_cast<ST_DateTimeRoleNode*>(chart.rec_node(5))->role_name, "creation_date");
    // Written back, the records give the file's texts, not the fixed ones
    // or the clock's.
    chart.compact();
    EXPECT_EQ(st_chart_text(chart),
              "#1 = APPLICATION_CONTEXT ( 'configuration controlled 3d designs' ) ;\n"
              "#2 = APPLICATION_PROTOCOL_DEFINITION ( 'international standard', 'config_control_design', 1994, #1 ) ;\n"
              "#3 = APPROVAL ( #4, 'APPROVED' ) ;\n"
              "#4 = APPROVAL_STATUS ( 'approved' ) ;\n"
              "#5 = DATE_TIME_ROLE ( 'creation_date' ) ;\n"
              "#6 = CC_DESIGN_APPROVAL ( #3, ( #7, #8 ) ) ;\n"
              "#7 = CALENDAR_DATE ( 2001, 14, 3 ) ;\n"
              "#8 = COORDINATED_UNIVERSAL_TIME_OFFSET ( 5, $, .BEHIND. ) ;\n");
}

// What a record keeps of the text it was read from.
TEST(AdministrativeRecords, KeptAttributesTable)
{
    // One file text, the record to look at, and its expected form. Spacing is made uniform on
    // writing, while strings and numbers keep their spelling, such as 'it''s' and 1.E-05.
    // References follow the records: #10 and #20 become #1 and #2.
    struct written_case {
        const char* what;
        const char* data;
        long index;  // of the record looked at, after compact
        const char* text;
    };
    const written_case cases[] = {
        {"blanks, line ends and comments dropped outside strings",
         "#1=APPROVAL_STATUS ( 'a  b' ,\r\n /* note, ( */ 'it''s' ) ;\n", 0,
         "#1 = APPROVAL_STATUS ( 'a  b', 'it''s' ) ;\n"},
        {"string holding parentheses, commas and a reference sign",
         "#1=APPROVAL_ROLE('a),#5(');\n", 0, "#1 = APPROVAL_ROLE ( 'a),#5(' ) ;\n"},
        {"references renumbered", "#10=APPROVAL_STATUS('x');\n#20=APPROVAL(#10,'y');\n", 1,
         "#2 = APPROVAL ( #1, 'y' ) ;\n"},
        {"a reference to a record without class written as missing",
         "#1=APPROVAL_STATUS('x');\n#2=NO_SUCH_ENTITY('z');\n#3=CC_DESIGN_APPROVAL(#1,(#2,#1));\n", 1,
         "#2 = CC_DESIGN_APPROVAL ( #1, ( $, #1 ) ) ;\n"},
        {"no attributes", "#1=APPROVAL_ROLE();\n", 0, "#1 = APPROVAL_ROLE ( ) ;\n"},
        {"typed and nested values", "#1=APPROVAL_ROLE(LENGTH_MEASURE(1.E-05),((1,2),()),*);\n", 0,
         "#1 = APPROVAL_ROLE ( LENGTH_MEASURE ( 1.E-05 ), ( ( 1, 2 ), ( ) ), * ) ;\n"},
    };
    for (const written_case& c : cases) {
        ST_NodeChart chart;
        st_read_text(st_file_around(c.data), chart);
        // In the case with an unknown entity the second record is gone after this, so the third is
        // found at index 1 and written as #2.
        chart.compact();
        EXPECT_EQ(st_record_text(chart.rec_node(c.index), chart), c.text) << c.what;
    }
}

// Differs from a reference to a record that is in the file but has no class, which is kept as $.
// Here no record 9 exists at all, and the read fails.
TEST(AdministrativeRecords, KeptReferenceToAnUndefinedRecordIsRefused)
{
    ST_NodeChart chart;
    EXPECT_EQ(st_posted([&] { st_read_text(st_file_around("#1=APPROVAL(#9,'x');\n"), chart); }),
              "BL_ENTITY_NOT_SUPPORTED");
}

// The bodies are, in order: a list left open, a string left open (the doubled quote does not end
// it), a comment left open, a '#' without digits, and an inner list closed while the outer one is
// not. The '#' has a code of its own.
TEST(AdministrativeRecords, BadBodiesAreRefusedNotKept)
{
    const struct {
        const char* body;
        const char* code;
    } cases[] = {
        {"( 'x', $", "BL_PARSE_ERROR"},            {"( 'it''s, $ )", "BL_PARSE_ERROR"},
        {"( 'x' /* open", "BL_PARSE_ERROR"},       {"( #, 'x' )", "BL_MALINDEXED_RECORDS"},
        {"( ( 'a', ( 'b' ) )", "BL_PARSE_ERROR"},
    };
    for (const auto& c : cases) {
        ST_NodeChart chart;
        st_kept_attributes kept;
        const ST_StrToken token(BL_String(c.body), st_ws::blank);
        EXPECT_EQ(st_posted([&] { kept.read(token, chart); }), c.code) << c.body;
        // After a failure nothing may count as kept, or a later write could give back half a body.
        EXPECT_FALSE(kept.is_kept()) << c.body;
    }
}

// A missing alternate name must be a null pointer, not an empty string. The short name is separate
// and is still there.
TEST(AdministrativeRecords, DescriptorsHaveNoAlternateName)
{
    for (const FH_CatDesc* desc :
         {&ST_AppContextNode::descriptor(), &ST_CCDesPerOrgAssNode::descriptor(), &ST_DesignContextNode::descriptor()})
        EXPECT_EQ(desc->alternate_name(), nullptr);
    EXPECT_STREQ(ST_CCDesPerOrgAssNode::descriptor().short_name(), "CDPAOA");
    EXPECT_STREQ(ST_CoordUnivTimeOffsetNode::free_store().class_name(), "ST_CoordUnivTimeOffsetNode");
}
