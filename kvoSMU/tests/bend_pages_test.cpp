/*
 * Exercises the sheet-metal property pages as a user would: a page is built on the fixture's
 * document, OnInitDialog fills its controls, texts are set or boxes clicked, and applyPage answers
 * 0 or 1 with a status. A page given no feature inserts one, while a page given a feature hands
 * its record to the command from the installed factory. That command is replaced here by a
 * recorder, so the tests see what a page passes on and that the feature stays as it was. The
 * recorder writes through a file-level pointer that SetUp aims at the fixture's own member.
 */
#include "kvosmu_fixture.h"

#include "kvosmu.h"
#include "moBendAllowData_c.h"
#include "moFlattenBends_c.h"
#include "moOneBend_c.h"
#include "moProcessBends_c.h"
#include "moSheetMetal_c.h"
#include "uiBendParamPage_c.h"
#include "uiCommands.h"
#include "uiSheetMetalPage_c.h"

namespace {
// The edit command installed for edit pages: it keeps a copy of what the page
// handed over.
struct captured_edit {
    // The -1 starts are values an apply does not deliver (apply gives action 1, and a radius of -1
    // is refused), so a check fails if the recorder never ran.
    int runs = 0, action = -1;
    uoOneBendDData_c bend;
    uoSheetMetalDData_c sheet;
    double radius = -1, kfactor = -1;
};
// The factory is a plain function and cannot carry the fixture, so the recorder finds its target
// here. It points into the running fixture from SetUp to TearDown and is null otherwise, and
// onDialogDone dereferences it unchecked.
captured_edit* capture = nullptr;

// Takes the place of the command that would write the record into the feature. It copies values
// out of the record and touches no feature, so any change a test finds in the feature was made by
// the page itself.
class capturing_command : public uiFeatureCommand_c {
public:
    capturing_command(uiModelDoc_c* doc, uoBendDData_c* record) : uiFeatureCommand_c(doc), m_record(record) {}
    utStatus_c onDialogDone(CDialog*, int action) override
    {
        // Counts cancels as well as applies, since both arrive here; action tells them apart.
        ++capture->runs;
        capture->action = action;
        // Sense, angle and order exist only in the one-bend record. For other records
        // captured.bend keeps what an earlier apply left in it.
        if (auto* b = dynamic_cast_free(m_record)) {
            capture->bend.bendSense = b->bendSense;
            capture->bend.angle = b->angle;
            capture->bend.order = b->order;
        }
        capture->radius = m_record->bendData().getBendRadius();
        if (moBendAllowData_c* a = m_record->bendData().getAllowanceData())
            capture->kfactor = a->getKfactor();
        done();
        return {};
    }
    // Tells the recorder which record type to expect. A test sets it before applying a one-bend
    // page and must clear it again before applying a sheet-metal page.
    static bool is_bend;

private:
    // No run-time check happens here despite the name: the static_cast relies on is_bend alone.
    // With the flag set, the record must really be a uoOneBendDData_c, or the reads in
    // onDialogDone are undefined.
    static uoOneBendDData_c* dynamic_cast_free(uoBendDData_c* r) { return is_bend ? static_cast<uoOneBendDData_c*>(r) : nullptr; }
    uoBendDData_c* m_record;
};
bool capturing_command::is_bend = false;

// The feature's common data is ignored because the recorder changes nothing in it.
uiFeatureCommand_c* make_capturing(uiModelDoc_c* doc, moSheetMetalCommon_c*, uoBendDData_c* record)
{
    return new capturing_command(doc, record);
}

class BendPages : public part_document {
protected:
    void SetUp() override
    {
        part_document::SetUp();
        // The target is set before the factory goes in, so no recorder can exist without a place
        // to write.
        capture = &captured;
        smu_set_edit_command_factory(make_capturing);
        // The names probe the listing: extensions in both cases, a stem that itself contains the
        // letters BTL, and a file with another extension that must not appear.
        language_folder("lang", {"STEEL.btl", "ALU.BTL", "SUBTLE.btl", "notes.txt"});
    }
    void TearDown() override
    {
        // Factory and pointer are cleared while the captured member still exists, so nothing can
        // write into a fixture that is gone. The flag is static and would otherwise carry over
        // into the next test.
        smu_set_edit_command_factory(nullptr);
        capturing_command::is_bend = false;
        capture = nullptr;
        part_document::TearDown();
    }
    // A sheet-metal part made by the insert command, with a flatten bend.
    moSheetMetal_c* sheet_metal_part()
    {
        select_top();
        // The radius of 2.0 and the K-factor of 0.45 are the parent values that the tests below
        // expect to find shown and unchanged.
        InsertBendsParams p{document.get(), 2.0, "", 0.45, -1.0, 0, 0.0};
        InsertBendsAPI(&p);
        // Drops messages and recordings left by the insert, so that a test sees what its own steps
        // cause.
        afx_clear_shown_messages();
        ut_GetRecorder().clear();
        // Index 0 is the feature the part starts with; the insert adds the sheet-metal feature at
        // 1 and the flatten at 2, which the tests rely on.
        return static_cast<moSheetMetal_c*>(part->getFeatureAt(1));
    }
    // Reads the list in its shown order, so comparing the result checks the sorting as well as the
    // names.
    std::vector<std::string> entries(uiBendParamPage_c& page)
    {
        std::vector<std::string> out;
        for (int i = 0; i < page.tables().GetCount(); ++i) {
            CString t;
            page.tables().GetLBText(i, t);
            out.push_back(t.str());
        }
        return out;
    }
    captured_edit captured;
};

TEST_F(BendPages, TheBendTablesOfTheLanguageFolderAreListed)
{
    uiSheetMetalPage_c page(document.get(), nullptr);
    page.OnInitDialog();
    // A trailing ".BTL" is left out and nothing else ("SUBTLE" stays whole).
    EXPECT_EQ(entries(page), (std::vector<std::string>{"ALU", "STEEL", "SUBTLE"}));
    CString selected;
    page.tables().GetLBText(page.tables().GetCurSel(), selected);
    EXPECT_EQ(selected, "SUBTLE");  // no table name: the last listed
    // Applying ALU with the table kind stores the path of the file as it is named.
    select_top();
    page.clickControl(uiBendParamPage_c::kindTable);
    // Kind 0 is the table kind, both on the page and later in the feature's allowance data.
    EXPECT_EQ(page.kind(), 0);
    // Entry 0 is shown as ALU, without an extension. The path expected below ends in capital .BTL,
    // so it has to come from the file's real name and not from the shown text with a fixed ending.
    page.tables().SetCurSel(0);
    utStatus_c status;
    EXPECT_EQ(page.applyPage(&status), 0);
    auto* sm = static_cast<moSheetMetal_c*>(part->getFeatureAt(1));
    CString table;
    ASSERT_TRUE(sm->getCommonBendData().getAllowanceData()->getTableName(table));
    EXPECT_EQ(table, ui_GetLangDir() + "/ALU.BTL");
    EXPECT_EQ(sm->getCommonBendData().getAllowanceData()->getKind(), 0);
    // The stored name selects its entry when the feature is edited.
    uiSheetMetalPage_c edit(document.get(), sm);
    edit.OnInitDialog();
    edit.tables().GetLBText(edit.tables().GetCurSel(), selected);
    EXPECT_EQ(selected, "ALU");
}

// STEEL is the middle entry of ALU, STEEL, SUBTLE. The fallback selects the last entry, so a
// stored name that was not recognised would give SUBTLE and fail.
TEST_F(BendPages, AStoredNameSelectsItsEntryWhateverTheSeparator)
{
    for (const char* stored : {"C:\\kvoria\\lang\\STEEL.btl", "/opt/lang/STEEL.btl", "STEEL.btl"}) {
        uiSheetMetalPage_c page(document.get(), nullptr);
        // The name must be in the record before OnInitDialog, because that call chooses the
        // selected entry.
        page.record()->bendData().getAllowanceData()->setTableName(stored);
        page.OnInitDialog();
        CString selected;
        page.tables().GetLBText(page.tables().GetCurSel(), selected);
        EXPECT_EQ(selected, "STEEL") << stored;
    }
}

TEST_F(BendPages, AnEmptyFolderWithTheTableKindFailsTheApply)
{
    // Replaces the folder from SetUp before the page is built, so the list is filled from a folder
    // without tables.
    language_folder("empty", {});
    uiSheetMetalPage_c page(document.get(), nullptr);
    page.OnInitDialog();
    EXPECT_EQ(page.tables().GetCount(), 0);
    page.clickControl(uiBendParamPage_c::kindTable);
    utStatus_c status;
    // 1 means the apply was refused, and the reason is then in status; a completed apply returns
    // 0.
    EXPECT_EQ(page.applyPage(&status), 1);
    EXPECT_EQ(status, utStatus_c(20005, 2));
    EXPECT_EQ(part->getFeatureCount(), 1);  // nothing made
}

TEST_F(BendPages, TheEnableRuleByKind)
{
    uiSheetMetalPage_c page(document.get(), nullptr);
    page.OnInitDialog();
    // Each kind enables its own control and disables the other two.
    struct row {
        UINT click;
        BOOL list, kfactor, allowance;
    } rows[] = {{uiBendParamPage_c::kindTable, TRUE, FALSE, FALSE},
                {uiBendParamPage_c::kindKfactor, FALSE, TRUE, FALSE},
                {uiBendParamPage_c::kindAllowance, FALSE, FALSE, TRUE}};
    // Set once, before the first click, so all three passes show that enabling and disabling leave
    // the text alone.
    page.GetDlgItem(uiBendParamPage_c::kfactorText)->SetWindowText("0.33");
    for (const row& r : rows) {
        page.clickControl(r.click);
        EXPECT_EQ(page.GetDlgItem(uiBendParamPage_c::tableList)->IsWindowEnabled(), r.list) << r.click;
        EXPECT_EQ(page.GetDlgItem(uiBendParamPage_c::kfactorText)->IsWindowEnabled(), r.kfactor) << r.click;
        EXPECT_EQ(page.GetDlgItem(uiBendParamPage_c::allowanceValue)->IsWindowEnabled(), r.allowance) << r.click;
        // The values stay.
        EXPECT_EQ(page.GetDlgItem(uiBendParamPage_c::kfactorText)->text(), "0.33");
    }
}

TEST_F(BendPages, ValuesOutsideTheirRangesOrNotNumbersFailTheExchange)
{
    // No kind enables both the K-factor and the allowance box, yet bad text in either is refused
    // without a kind being clicked. The exchange therefore checks boxes that the chosen kind does
    // not use. "0,45" shows that a decimal comma is not read as a number.
    struct row {
        UINT control;
        const char* text;
    } rows[] = {{uiBendParamPage_c::radiusValue, "10001"}, {uiBendParamPage_c::radiusValue, "-1"},
                {uiBendParamPage_c::allowanceValue, "x"},  {uiBendParamPage_c::kfactorText, "0,45"},
                {uiBendParamPage_c::kfactorText, ""},     {uiSheetMetalPage_c::reliefRatio, "2.5"},
                {uiSheetMetalPage_c::reliefRatio, "0.01"}};
    // With a face selected, the bad text is what remains to stop the insert.
    select_top();
    for (const row& r : rows) {
        // A new page for each row keeps one bad text from causing the next row's failure.
        uiSheetMetalPage_c page(document.get(), nullptr);
        page.OnInitDialog();
        page.GetDlgItem(r.control)->SetWindowText(r.text);
        utStatus_c status;
        EXPECT_EQ(page.applyPage(&status), 1) << r.control << " " << r.text;
        EXPECT_EQ(status, utStatus_c(10235, 2));
    }
    // Checked after the loop, so it covers all the refused applies together.
    EXPECT_EQ(part->getFeatureCount(), 1);
}

TEST_F(BendPages, TheInsertPageAndTheEditPageOfASheetMetalFeature)
{
    uiSheetMetalPage_c insert(document.get(), nullptr);
    insert.OnInitDialog();
    EXPECT_FALSE(insert.GetDlgItem(uiSheetMetalPage_c::thicknessValue)->IsWindowVisible());
    EXPECT_FALSE(insert.GetDlgItem(uiSheetMetalPage_c::thicknessLabel)->IsWindowVisible());
    EXPECT_EQ(insert.GetDlgItem(uiSheetMetalPage_c::autoRelief)->GetCheck(), 1);
    EXPECT_EQ(insert.ratioShown(), 0.5);
    EXPECT_TRUE(insert.GetDlgItem(uiSheetMetalPage_c::reliefRatio)->IsWindowEnabled());
    // The relief box switches the ratio on and off.
    insert.clickControl(uiSheetMetalPage_c::autoRelief);
    EXPECT_FALSE(insert.GetDlgItem(uiSheetMetalPage_c::reliefRatio)->IsWindowEnabled());

    moSheetMetal_c* sm = sheet_metal_part();
    // The setter takes any of these ratios, so the page does the filtering: 1.2 is shown as
    // stored, while 0.0 and 3.0 lie outside the accepted range and are shown as the default 0.5.
    struct row {
        double stored;
        double shown;
    } rows[] = {{0.0, 0.5}, {1.2, 1.2}, {3.0, 0.5}};
    for (const row& r : rows) {
        sm->setAutoReliefRatio(r.stored);
        uiSheetMetalPage_c edit(document.get(), sm);
        edit.OnInitDialog();
        EXPECT_EQ(edit.ratioShown(), r.shown) << r.stored;
        // The part was inserted with the relief off, so the ratio is shown but cannot be edited.
        EXPECT_FALSE(edit.GetDlgItem(uiSheetMetalPage_c::reliefRatio)->IsWindowEnabled());
        EXPECT_TRUE(edit.GetDlgItem(uiSheetMetalPage_c::thicknessValue)->IsWindowVisible());
        EXPECT_FALSE(edit.GetDlgItem(uiSheetMetalPage_c::thicknessValue)->IsWindowEnabled());
    }
    // An edit page applies through the edit command, on a copy of the feature's data.
    uiSheetMetalPage_c edit(document.get(), sm);
    edit.OnInitDialog();
    edit.GetDlgItem(uiBendParamPage_c::radiusValue)->SetWindowText("3.5");
    utStatus_c status;
    EXPECT_EQ(edit.applyPage(&status), 0);
    EXPECT_EQ(captured.runs, 1);
    EXPECT_EQ(captured.action, 1);
    EXPECT_EQ(captured.radius, 3.5);
    EXPECT_EQ(sm->getCommonBendData().getBendRadius(), 2.0);  // the feature is the command's to change
    // Cancelling reaches the command too, with action 2 where the apply gave 1.
    edit.cancelPage();
    EXPECT_EQ(captured.action, 2);
}

// The group page's check boxes: following the parent's allowance shows the
// parent's data and disables the allowance controls; unchecking enables them
// with the parent's values still shown.
TEST_F(BendPages, FollowingTheParentShowsItsDataWithoutWritingIntoIt)
{
    moSheetMetal_c* sm = sheet_metal_part();
    auto* fb = static_cast<moFlattenBends_c*>(part->getFeatureAt(2));
    auto* bend = new moOneBend_c(fb, nullptr, 1);
    // The page below edits a single bend, so its record is the derived type the recorder may cast
    // to.
    capturing_command::is_bend = true;
    uiOneBendPage_c page(document.get(), bend);
    page.OnInitDialog();
    const UINT allowanceControls[] = {uiBendParamPage_c::kindTable, uiBendParamPage_c::tableList,
                                      uiBendParamPage_c::kindKfactor, uiBendParamPage_c::kfactorText,
                                      uiBendParamPage_c::kindAllowance, uiBendParamPage_c::allowanceValue};
    EXPECT_EQ(page.GetDlgItem(uiBendGroupPage_c::useParentAllowance)->GetCheck(), 1);
    for (UINT id : allowanceControls)
        EXPECT_FALSE(page.GetDlgItem(id)->IsWindowEnabled()) << id;
    // The 0.45 was given to the sheet-metal feature, so a bend showing it has received it down the
    // chain through the flatten.
    EXPECT_EQ(page.GetDlgItem(uiBendParamPage_c::kfactorText)->text(), "0.450000");
    EXPECT_FALSE(page.GetDlgItem(uiBendParamPage_c::radiusValue)->IsWindowEnabled());
    EXPECT_EQ(page.radiusShown(), 2.0);
    // Changing the shown K-factor and clicking the radius box, then applying,
    // leaves the parent's allowance alone (the Part wrote it into the parent).
    page.GetDlgItem(uiBendParamPage_c::kfactorText)->SetWindowText("0.9");
    page.clickControl(uiBendGroupPage_c::useParentRadius);
    // The second click returns the box to following the parent: the click handling has run twice,
    // but the state is the same as before.
    page.clickControl(uiBendGroupPage_c::useParentRadius);
    utStatus_c status;
    EXPECT_EQ(page.applyPage(&status), 0);
    EXPECT_EQ(sm->getCommonBendData().getAllowanceData()->getKfactor(), 0.45);
    // Unchecked: the controls come back with the parent's values.
    page.clickControl(uiBendGroupPage_c::useParentAllowance);
    EXPECT_TRUE(page.GetDlgItem(uiBendParamPage_c::kindKfactor)->IsWindowEnabled());
    EXPECT_TRUE(page.GetDlgItem(uiBendParamPage_c::kfactorText)->IsWindowEnabled());
    // The inherited allowance is of the K-factor kind, so the rule by kind keeps the table list
    // disabled even though the bend no longer follows its parent.
    EXPECT_FALSE(page.GetDlgItem(uiBendParamPage_c::tableList)->IsWindowEnabled());
    // The 0.9 typed earlier is gone; the box has been filled again from the parent.
    EXPECT_EQ(page.GetDlgItem(uiBendParamPage_c::kfactorText)->text(), "0.450000");
    page.GetDlgItem(uiBendParamPage_c::kfactorText)->SetWindowText("0.3");
    EXPECT_EQ(page.applyPage(&status), 0);
    EXPECT_EQ(captured.kfactor, 0.3);  // the record's own copy carries it
    EXPECT_EQ(sm->getCommonBendData().getAllowanceData()->getKfactor(), 0.45);
}

TEST_F(BendPages, TheOneBendPageByBendType)
{
    sheet_metal_part();
    auto* fb = static_cast<moFlattenBends_c*>(part->getFeatureAt(2));
    // In index order an edge bend, a face bend and a sketch-line bend, matching the rows below.
    moOneBend_c* bends[3] = {new moOneBend_c(fb, new moCompEdge_c(nullptr, nullptr)),
                             new moOneBend_c(fb, new moCompFace_c(nullptr, nullptr)), new moOneBend_c(fb, nullptr, 1)};
    // Angle and sense can be edited for the sketch-line bend alone, and the face bend cannot
    // switch its parent radius either.
    struct row {
        BOOL angle, sense, parentRadius, radius;
    } rows[] = {{FALSE, FALSE, TRUE, FALSE}, {FALSE, FALSE, FALSE, FALSE}, {TRUE, TRUE, TRUE, FALSE}};
    for (int t = 0; t < 3; ++t) {
        uiOneBendPage_c page(document.get(), bends[t]);
        page.OnInitDialog();
        EXPECT_EQ(page.GetDlgItem(uiOneBendPage_c::angleValue)->IsWindowEnabled(), rows[t].angle) << t;
        EXPECT_EQ(page.GetDlgItem(uiOneBendPage_c::senseCheck)->IsWindowEnabled(), rows[t].sense) << t;
        EXPECT_EQ(page.GetDlgItem(uiBendGroupPage_c::useParentRadius)->IsWindowEnabled(), rows[t].parentRadius) << t;
        EXPECT_FALSE(page.GetDlgItem(uiOneBendPage_c::extraCheck)->IsWindowVisible());
    }
    // Checking the sense box and applying hands bend sense 0 over.
    capturing_command::is_bend = true;
    // A stored order other than 0 makes sure that the 0 checked below was typed into the page.
    bends[2]->setOrder(3, 1);
    uiOneBendPage_c page(document.get(), bends[2]);
    page.OnInitDialog();
    EXPECT_EQ(page.GetDlgItem(uiOneBendPage_c::senseCheck)->GetCheck(), 0);
    page.clickControl(uiOneBendPage_c::senseCheck);
    page.GetDlgItem(uiOneBendPage_c::orderValue)->SetWindowText("0");
    utStatus_c status;
    EXPECT_EQ(page.applyPage(&status), 0);
    EXPECT_EQ(captured.bend.bendSense, 0);
    EXPECT_EQ(captured.bend.order, 0);  // an order of 0 passes the exchange
    // No step sets this angle, so it is a new bend's quarter turn, pi/2 or about 1.5708 radians.
    // The tolerance allows for rounding on the way through the page.
    EXPECT_NEAR(captured.bend.angle, 1.5707963267949, 1e-12);
    // An angle beyond a full turn fails.
    page.GetDlgItem(uiOneBendPage_c::angleValue)->SetWindowText("7");
    EXPECT_EQ(page.applyPage(&status), 1);
    EXPECT_EQ(status, utStatus_c(10235, 2));
}

// Two pages open at once keep their own values: applying one does not apply the other's.
TEST_F(BendPages, TwoPagesOpenAtOnceApplyTheirOwnValues)
{
    moSheetMetal_c* sm = sheet_metal_part();
    auto* fb = static_cast<moFlattenBends_c*>(part->getFeatureAt(2));
    moOneBend_c* a = new moOneBend_c(fb, nullptr, 1);
    moOneBend_c* b = new moOneBend_c(fb, nullptr, 1);
    a->setAngle(0.5);
    b->setAngle(1.0);
    capturing_command::is_bend = true;
    uiOneBendPage_c first(document.get(), a);
    first.OnInitDialog();
    // The second page is filled before the first is applied. If the pages shared storage, the
    // first would now hand over 1.0 instead of 0.5.
    uiOneBendPage_c second(document.get(), b);
    second.OnInitDialog();
    utStatus_c status;
    EXPECT_EQ(first.applyPage(&status), 0);
    EXPECT_EQ(captured.bend.angle, 0.5);
    // The next pages carry a sheet-metal record, which must not be cast to the one-bend type.
    capturing_command::is_bend = false;
    uiSheetMetalPage_c one(document.get(), sm), two(document.get(), sm);
    one.OnInitDialog();
    two.OnInitDialog();
    one.GetDlgItem(uiBendParamPage_c::radiusValue)->SetWindowText("5");
    one.UpdateData(TRUE);
    two.GetDlgItem(uiBendParamPage_c::radiusValue)->SetWindowText("7");
    // The 7 is exchanged after the 5, so values kept in common would make the first page hand over
    // 7.
    two.UpdateData(TRUE);
    EXPECT_EQ(one.applyPage(&status), 0);
    EXPECT_EQ(captured.radius, 5.0);
}
}  // namespace
