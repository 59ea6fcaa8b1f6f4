// Selecting and editing sheet-metal features: the selection class's pop-up,
// deletion and actions; the edit-definition command's page and title by
// class; and what applying or cancelling a page writes into the feature.

#include "kvosmu_fixture.h"

#include "moBendAllowData_c.h"
#include "uiBendParamPage_c.h"
#include "uiSheetMetalPage_c.h"
#include "uoSelBend_c.h"

#include <memory>

namespace {
using FeatureEditing = sheet_metal_document;

// The selection class is chosen from the feature's class by createModelSelFeature. The four
// sheet-metal kinds must give uoSelBend_c, and the sketch is the counter-case.
TEST_F(FeatureEditing, EverySheetMetalFeatureIsSelectedAsABendSelection)
{
    moOneBend_c* bend = add_bend(fb, "A", 1);
    for (moFeature_c* f : std::vector<moFeature_c*>{sm, fb, pb, bend}) {
        std::unique_ptr<uoSelFeature_c> s(uoSelFeature_c::createModelSelFeature(document.get(), nullptr, f, 1, nullptr));
        EXPECT_TRUE(s->IsKindOf(RUNTIME_CLASS(uoSelBend_c))) << f->GetRuntimeClass()->m_lpszClassName;
    }
    std::unique_ptr<uoSelFeature_c> sketch(uoSelFeature_c::createModelSelFeature(document.get(), nullptr, s1, 1, nullptr));
    EXPECT_FALSE(sketch->IsKindOf(RUNTIME_CLASS(uoSelBend_c)));
    EXPECT_STREQ(RUNTIME_CLASS(uoSelBend_c)->m_lpszClassName, "uoSelBend_c");
    // 0xFFFF is the schema MFC gives a class that is not declared serializable.
    EXPECT_EQ(RUNTIME_CLASS(uoSelBend_c)->m_wSchema, 0xFFFFu);
    EXPECT_EQ(RUNTIME_CLASS(uoSelBend_c)->m_pBaseClass, RUNTIME_CLASS(uoSelBodyFeature_c));
    // CreateObject returns null unless the class supports dynamic creation. The object it makes is
    // default-constructed, so it has no feature yet.
    std::unique_ptr<CObject> made(RUNTIME_CLASS(uoSelBend_c)->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<uoSelBend_c*>(made.get())->getFeature(), nullptr);
}

TEST_F(FeatureEditing, TheBendOrderItemIsOfferedOnlyWhenThereAreBendsToOrder)
{
    uiBaseView_c view(document.get());
    // Row order matters: bends stay once added, so the rows without bends must come first. The
    // bends go into the flatten, yet the item appears on the process-bends feature, whose
    // getAllBends counts the flatten's bends too.
    struct row {
        moFeature_c* feature;
        bool withBends;
        std::vector<UINT> items;
    } rows[] = {{pb, false, {}}, {sm, false, {}}, {pb, true, {33406}}, {fb, true, {}}, {sm, true, {}}};
    for (const row& r : rows) {
        // Adds a bend for the first row that needs one; the later rows find a count of 1 and reuse
        // it.
        if (r.withBends && pb->getAllBends(nullptr, 0) == 0)
            add_bend(fb, "A", 1);
        uoSelFeature_c* s = select_feature(r.feature);
        uiPopup_c popup;
        EXPECT_EQ(static_cast<uoSelBend_c*>(s)->doPopup(&view, &popup), 1);
        EXPECT_EQ(popup.items(), r.items) << r.feature->GetRuntimeClass()->m_lpszClassName << " " << r.withBends;
    }
}

TEST_F(FeatureEditing, ABendIsDeletedThroughItsGroupAndTheHostsDelete)
{
    moOneBend_c* a = add_bend(fb, "A", 1);
    moOneBend_c* b = add_bend(fb, "B", 2);
    auto* selection = static_cast<uoSelBend_c*>(select_feature(a));
    EXPECT_EQ(selection->iSupportsAction(uoSelBodyFeature_c::actionDelete, nullptr), 1);
    EXPECT_EQ(selection->iSupportsAction(uoSelBodyFeature_c::actionEditDefinition, nullptr), 1);
    EXPECT_EQ(selection->doDelete(), 1);
    // Deleting marks the bend and does not free it at once, so its state can still be read through
    // the old pointer.
    EXPECT_EQ(a->getState(), moFeature_c::stateDeleted);
    suPtrArray left;
    // The deleted bend must drop out of both views: the combined list of the process-bends feature
    // and the flatten's own count.
    EXPECT_EQ(pb->getAllBends(&left, 1), 1);
    EXPECT_EQ(left[0], b);
    EXPECT_EQ(fb->getBendCount(), 1);
}

TEST_F(FeatureEditing, AProcessBendsFeatureIsDeletedOnlyWithASheetMetalFeatureItDependsOn)
{
    // The same selection object is asked again as more features are selected. Its answer goes from
    // 0 to 1, so it depends on the whole selection at the time of the call and must not be cached.
    auto* alone = static_cast<uoSelBend_c*>(select_feature(pb));
    EXPECT_EQ(alone->iSupportsAction(uoSelBodyFeature_c::actionDelete, nullptr), 0);
    // The restriction concerns deletion; editing is offered for the feature on its own.
    EXPECT_EQ(alone->iSupportsAction(uoSelBodyFeature_c::actionEditDefinition, nullptr), 1);
    // A selected sketch or another process-bends selection does not help.
    select_feature(s1);
    EXPECT_EQ(alone->iSupportsAction(uoSelBodyFeature_c::actionDelete, nullptr), 0);
    // With the sheet-metal feature selected too, it is among that feature's hard children.
    auto* withSheet = static_cast<uoSelBend_c*>(select_feature(sm));
    EXPECT_EQ(alone->iSupportsAction(uoSelBodyFeature_c::actionDelete, nullptr), 1);
    // The sheet-metal feature itself is deleted as the host deletes a feature.
    EXPECT_EQ(withSheet->iSupportsAction(uoSelBodyFeature_c::actionDelete, nullptr), 1);
}

TEST_F(FeatureEditing, EditingOpensThePageThatFitsTheClassWithItsTitle)
{
    moOneBend_c* edge = new moOneBend_c(fb, new moCompEdge_c(nullptr, nullptr));
    moOneBend_c* face = new moOneBend_c(fb, new moCompFace_c(nullptr, nullptr));
    moOneBend_c* line = add_bend(fb, "L", 1);
    // The title tells the three bend types apart while they share page 1591. The flatten and the
    // process-bends feature likewise share page 1543 under different titles.
    struct row {
        moFeature_c* feature;
        UINT title, page;
    } rows[] = {{sm, 20011, 1641}, {edge, 20023, 1591}, {face, 20024, 1591}, {line, 20025, 1591},
                {fb, 20003, 1543}, {pb, 20004, 1543}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.title);
        // Sheets stay open after a row, so without this the count of one below would fail from the
        // second row on.
        ui_CloseAllSheets();
        auto* selection = static_cast<uoSelBend_c*>(select_feature(r.feature));
        EXPECT_EQ(selection->editDefinition(document.get()), 1);  // the command ends itself
        ASSERT_EQ(ui_OpenSheets().size(), 1u);
        const uiModelessPropSheet_c& sheet = *ui_OpenSheets()[0];
        EXPECT_EQ(sheet.titleId(), r.title);
        ASSERT_EQ(sheet.pageCount(), 1);
        EXPECT_EQ(sheet.page(0)->templateId(), r.page);
        // The edit is still pending here: opening the sheet marks the feature as in edit, and
        // applying or cancelling the page clears it.
        EXPECT_EQ(document->featureInEdit(), r.feature);
        EXPECT_EQ(document->featureEditUndo(), nullptr);  // the edit keeps no undo record
    }
}

// Applies the page of the sheet that editing `feature` opened.
class PageEditing : public sheet_metal_document {
protected:
    // Page must be the class that editing this feature opens: uiSheetMetalPage_c for the
    // sheet-metal feature, uiBendGroupPage_c for the flatten, uiOneBendPage_c for a bend. The cast
    // does not check it.
    template <class Page>
    Page* edit(moFeature_c* feature)
    {
        // Closing the earlier sheets makes the new one index 0. Treat a page from a previous call
        // as gone after this.
        ui_CloseAllSheets();
        auto* selection = static_cast<uoSelBend_c*>(select_feature(feature));
        EXPECT_EQ(selection->editDefinition(document.get()), 1);
        return static_cast<Page*>(ui_OpenSheets().at(0)->page(0));
    }
    utStatus_c apply(uiModelessPropPage_c* page)
    {
        utStatus_c status;
        // The 0 says that the page accepted its texts; the status is returned separately so that
        // the test can check it.
        EXPECT_EQ(page->applyPage(&status), 0);
        return status;
    }
};

TEST_F(PageEditing, TheOneBendPageSetsAngleAndSenseOfASketchLineBendOnly)
{
    moOneBend_c* edge = new moOneBend_c(fb, new moCompEdge_c(nullptr, nullptr));
    moOneBend_c* line = add_bend(fb, "L", 1);
    struct row {
        moOneBend_c* bend;
        double angle;
        short sense;
    } rows[] = {{edge, 0.0, 1}, {line, 1.0, 0}};
    for (const row& r : rows) {
        // The edge bend's angle and sense boxes are disabled, but setting them from code still
        // works. The values therefore reach the command, which has to leave this bend's angle and
        // sense alone.
        const double before = r.bend->getAngle();
        auto* page = edit<uiOneBendPage_c>(r.bend);
        page->GetDlgItem(uiOneBendPage_c::angleValue)->SetWindowText("1");
        // A checked box means sense 0, so the line bend goes to 0 while the edge bend keeps its 1.
        page->GetDlgItem(uiOneBendPage_c::senseCheck)->SetCheck(1);
        page->GetDlgItem(uiOneBendPage_c::extraCheck)->SetCheck(1);
        EXPECT_TRUE(apply(page).isOk());
        EXPECT_EQ(r.bend->getAngle(), r.bend == line ? 1.0 : before) << r.bend->getType();
        EXPECT_EQ(r.bend->getBendSense(), r.sense) << r.bend->getType();
        // The hidden box's value goes to the host's finish of the edit.
        ASSERT_FALSE(document->finishedEdits().empty());
        EXPECT_EQ(document->finishedEdits().back().feature, r.bend);
        EXPECT_EQ(document->finishedEdits().back().applied, 1);
        EXPECT_EQ(document->finishedEdits().back().extra, 1);
    }
}

TEST_F(PageEditing, AChangedOrderMovesTheBendAmongTheOthers)
{
    moOneBend_c* a = add_bend(fb, "A", 1);
    moOneBend_c* b = add_bend(fb, "B", 2);
    moOneBend_c* c = add_bend(fb, "C", 3);
    auto* page = edit<uiOneBendPage_c>(c);
    // C moves from 3 to 1, and the bends it passes each move up by one: A from 1 to 2 and B from 2
    // to 3.
    page->GetDlgItem(uiOneBendPage_c::orderValue)->SetWindowText("1");
    EXPECT_TRUE(apply(page).isOk());
    EXPECT_EQ(c->getOrder(), 1);
    EXPECT_EQ(a->getOrder(), 2);
    EXPECT_EQ(b->getOrder(), 3);
    // An unchanged order leaves every bend where it is.
    page = edit<uiOneBendPage_c>(a);
    EXPECT_TRUE(apply(page).isOk());
    EXPECT_EQ(c->getOrder(), 1);
    EXPECT_EQ(a->getOrder(), 2);
    EXPECT_EQ(b->getOrder(), 3);
}

TEST_F(PageEditing, TheSheetMetalPageCopiesTheReliefAndTheRatioOnlyWithIt)
{
    // Preconditions: the checks below mean something only if the relief starts on with a ratio of
    // 0.5.
    ASSERT_EQ(sm->getAutoRelief(), 1);
    ASSERT_EQ(sm->getAutoReliefRatio(), 0.5);
    auto* page = edit<uiSheetMetalPage_c>(sm);
    page->clickControl(uiSheetMetalPage_c::autoRelief);  // off
    // The 1.5 is typed while the relief is off, so it must not be stored and the feature keeps
    // 0.5.
    page->GetDlgItem(uiSheetMetalPage_c::reliefRatio)->SetWindowText("1.5");
    page->GetDlgItem(uiBendParamPage_c::radiusValue)->SetWindowText("3");
    EXPECT_TRUE(apply(page).isOk());
    EXPECT_EQ(sm->getAutoRelief(), 0);
    EXPECT_EQ(sm->getAutoReliefRatio(), 0.5);
    EXPECT_EQ(sm->getCommonBendData().getBendRadius(), 3.0);
    EXPECT_EQ(fb->getCommonBendData().getBendRadius(), 3.0);  // the flatten follows
    page = edit<uiSheetMetalPage_c>(sm);
    // The relief was switched off by the first apply, so the box opens unchecked. With it checked
    // again, the same 1.5 is now stored.
    page->GetDlgItem(uiSheetMetalPage_c::autoRelief)->SetCheck(1);
    page->GetDlgItem(uiSheetMetalPage_c::reliefRatio)->SetWindowText("1.5");
    EXPECT_TRUE(apply(page).isOk());
    EXPECT_EQ(sm->getAutoRelief(), 1);
    EXPECT_EQ(sm->getAutoReliefRatio(), 1.5);
    // The apply has also ended the edit, so no feature is left marked as in edit.
    EXPECT_EQ(document->featureInEdit(), nullptr);
}

TEST_F(PageEditing, AFlattensPageChangesOnlyItsBendDataAndFlags)
{
    auto* page = edit<uiBendGroupPage_c>(fb);
    EXPECT_EQ(page->GetDlgItem(uiBendGroupPage_c::useParentRadius)->GetCheck(), 1);
    page->clickControl(uiBendGroupPage_c::useParentRadius);  // the flatten's own radius
    page->GetDlgItem(uiBendParamPage_c::radiusValue)->SetWindowText("4");
    EXPECT_TRUE(apply(page).isOk());
    EXPECT_EQ(fb->getCommonBendData().getUseParentRadius(), 0);
    EXPECT_EQ(fb->getCommonBendData().getBendRadius(), 4.0);
    // The two flags are independent: giving up the parent's radius leaves the allowance following
    // the parent.
    EXPECT_EQ(fb->getCommonBendData().getUseParentAllowance(), 1);
    // The 4 typed for the flatten must not travel up into the sheet-metal feature.
    EXPECT_EQ(sm->getCommonBendData().getBendRadius(), 2.0);
    EXPECT_EQ(sm->getCommonBendData().getAllowanceData()->getKfactor(), 0.45);
    EXPECT_EQ(sm->getAutoRelief(), 1);
}

TEST_F(PageEditing, CancelEndsTheEditWithoutChange)
{
    auto* page = edit<uiSheetMetalPage_c>(sm);
    page->GetDlgItem(uiBendParamPage_c::radiusValue)->SetWindowText("9");
    // Moves the 9 from the control into the page's data before the cancel. The test thus shows
    // that data already exchanged is dropped, not just text that was never read.
    page->UpdateData(TRUE);
    page->cancelPage();
    EXPECT_EQ(sm->getCommonBendData().getBendRadius(), 2.0);
    EXPECT_EQ(document->featureInEdit(), nullptr);
    ASSERT_FALSE(document->finishedEdits().empty());
    // A cancelled edit is reported as finished as well, with applied 0 where an applied one gives
    // 1.
    EXPECT_EQ(document->finishedEdits().back().feature, sm);
    EXPECT_EQ(document->finishedEdits().back().applied, 0);
}
}  // namespace
