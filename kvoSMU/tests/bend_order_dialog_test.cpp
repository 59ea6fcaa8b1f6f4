// The bend-order dialog: its list in bend order, moving the selected bend up
// and down, OK giving each bend its place as its order (and touching only the
// bends whose order changes), Cancel, and a click highlighting the bend.

#include "kvosmu_fixture.h"

#include "uiBendOrderDlg_c.h"
#include "uoSelBend_c.h"

namespace {
class BendOrderDialog : public sheet_metal_document {
protected:
    void SetUp() override
    {
        sheet_metal_document::SetUp();
        a = add_bend(fb, "A", 1);
        b = add_bend(fb, "B", 2);
        c = add_bend(pb, "C", 3);
        select_feature(pb);
        SMCommandRun run{document.get(), 33406};
        ASSERT_EQ(OnSMCommand(&run), 1);
        ASSERT_EQ(afx_open_dialogs().size(), 1u);
        dialog = static_cast<uiBendOrderDlg_c*>(afx_open_dialogs()[0]);
        for (moOneBend_c* bend : {a, b, c})
            bend->setNeedsUpdate(0, 1);
    }
    std::string listed()
    {
        std::string out;
        for (int i = 0; i < dialog->bends().GetItemCount(); ++i)
            out += dialog->bends().GetItemText(i, 0).str();
        return out;
    }
    void select(int item) { dialog->bends().SetItemState(item, LVIS_SELECTED, LVIS_SELECTED); }
    int selected() { return dialog->bends().GetNextItem(-1, LVNI_SELECTED); }

    moOneBend_c *a = nullptr, *b = nullptr, *c = nullptr;
    uiBendOrderDlg_c* dialog = nullptr;
};

TEST_F(BendOrderDialog, UpAndDownMoveTheSelectedBendWithinTheList)
{
    EXPECT_EQ(listed(), "ABC");
    struct row {
        int select;  // -1: none
        UINT button;
        const char* after;
        int selectedAfter;
    } rows[] = {
        {-1, 2005, "ABC", -1}, {0, 2005, "ABC", 0},  // nothing selected; up on the top item
        {2, 2006, "ABC", 2},                          // down on the bottom item
        {2, 2005, "ACB", 1},  {1, 2005, "CAB", 0},  {0, 2006, "ACB", 1},
    };
    for (const row& r : rows) {
        for (int i = 0; i < 3; ++i)
            dialog->bends().SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
        if (r.select >= 0)
            select(r.select);
        dialog->clickControl(r.button);
        EXPECT_EQ(listed(), r.after) << r.select << " " << r.button;
        EXPECT_EQ(selected(), r.selectedAfter) << r.select << " " << r.button;
        if (r.selectedAfter != r.select) {  // the item moved to takes the focus with the selection
            EXPECT_EQ(dialog->bends().GetItemState(r.selectedAfter, LVIS_FOCUSED), LVIS_FOCUSED);
        }
    }
    // The list's items carry their bends along; nothing changed in the model.
    EXPECT_EQ(dialog->bendAt(1), c);
    EXPECT_EQ(a->getOrder(), 1);
    EXPECT_EQ(c->getOrder(), 3);
    EXPECT_GT(dialog->bends().redrawCount(), 0);
}

TEST_F(BendOrderDialog, OKGivesEachBendItsPlaceAndTouchesOnlyTheBendsThatMoved)
{
    select(2);
    dialog->clickControl(2005);
    EXPECT_EQ(listed(), "ACB");
    dialog->clickControl(IDOK);
    EXPECT_TRUE(afx_open_dialogs().empty());  // the dialog went with its window
    EXPECT_EQ(a->getOrder(), 1);
    EXPECT_EQ(c->getOrder(), 2);
    EXPECT_EQ(b->getOrder(), 3);
    // An order set with notification marks the bend for update; A kept its place.
    EXPECT_EQ(a->needsUpdate(1), 0);
    EXPECT_NE(c->needsUpdate(1), 0);
    EXPECT_NE(b->needsUpdate(1), 0);
}

TEST_F(BendOrderDialog, CancelChangesNoOrder)
{
    select(0);
    dialog->clickControl(2006);
    dialog->clickControl(IDCANCEL);
    EXPECT_TRUE(afx_open_dialogs().empty());
    EXPECT_EQ(a->getOrder(), 1);
    EXPECT_EQ(b->getOrder(), 2);
    EXPECT_EQ(c->getOrder(), 3);
    for (moOneBend_c* bend : {a, b, c})
        EXPECT_EQ(bend->needsUpdate(1), 0);
}

TEST_F(BendOrderDialog, AClickOnTheListHighlightsTheSelectedBend)
{
    std::vector<uoSelectedObj_c*> before, after;
    document->getSelectionMan()->getAllSelectedObj(before);
    dialog->notifyControl(2007, NM_CLICK);  // nothing selected in the list: nothing
    document->getSelectionMan()->getAllSelectedObj(after);
    EXPECT_EQ(after, before);
    select(1);
    dialog->notifyControl(2007, NM_CLICK);
    uoSelectedObj_c* last = document->getSelectionMan()->getLastSelectedObj(nullptr, nullptr);
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(last->IsKindOf(RUNTIME_CLASS(uoSelBend_c)));
    EXPECT_EQ(static_cast<uoSelBend_c*>(last)->getFeature(), b);
    EXPECT_EQ(static_cast<uoSelBend_c*>(last)->getHighlightBodyAnyway(), 1);
    EXPECT_STREQ(RUNTIME_CLASS(uiBendOrderDlg_c)->m_lpszClassName, "uiBendOrderDlg_c");
    EXPECT_EQ(RUNTIME_CLASS(uiBendOrderDlg_c)->m_wSchema, 0xFFFFu);
    EXPECT_EQ(RUNTIME_CLASS(uiBendOrderDlg_c)->m_pBaseClass, RUNTIME_CLASS(uiModelessDialog_c));
    EXPECT_EQ(RUNTIME_CLASS(uiBendOrderDlg_c)->m_pfnCreateObject, nullptr);
}
}  // namespace
