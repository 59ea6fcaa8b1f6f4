/*
 * Drives dialogs, list controls, command items and extension modules without a real window system.
 * Tests call the entry points a user's action would reach, such as clickControl and notifyControl,
 * and then read the members or controls that should have changed. Open dialogs and extension
 * libraries are kept in process-wide lists, so a test that leaves an entry behind would disturb
 * later ones.
 */
#include "afx.h"

#include <gtest/gtest.h>

namespace {
class choice_dialog : public CDialog {
public:
    // The group makes kind an index into its ids, not an id: kind 2 checks control 5, and a click
    // on control 2 gives kind 1.
    choice_dialog() : CDialog(100) { setRadioGroup(1, {1, 2, 5}); }
    int kind = 2, flag = 0, commands = 0;
    CString text = "start";
    CComboBox list;
    // One routine serves both directions: at initialisation it copies members to controls, and
    // UpdateData(TRUE) copies controls to members. DDX_Control instead ties list itself to id 9.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Radio(pDX, 1, kind);
        DDX_Check(pDX, 7, flag);
        DDX_Text(pDX, 8, text);
        DDX_Control(pDX, 9, list);
    }
    // Counts the clicks that get through; returning TRUE reports the command as handled.
    BOOL OnCommand(UINT) override
    {
        ++commands;
        return TRUE;
    }
};

TEST(HeadlessDialog, ExchangesClicksAndLists)
{
    choice_dialog d;
    // Called directly, without Create, since the controls only need their first values from the
    // members.
    d.OnInitDialog();
    EXPECT_EQ(d.GetDlgItem(5)->GetCheck(), 1);
    EXPECT_EQ(d.GetDlgItem(1)->GetCheck(), 0);
    EXPECT_EQ(d.GetDlgItem(8)->text(), "start");
    d.clickControl(2);
    d.clickControl(7);
    d.GetDlgItem(8)->SetWindowText("typed");
    // Until this call the clicks and the typed text live in the controls alone; kind, flag and
    // text still hold 2, 0 and "start".
    ASSERT_TRUE(d.UpdateData(TRUE));
    EXPECT_EQ(d.kind, 1);
    EXPECT_EQ(d.flag, 1);
    EXPECT_EQ(d.text, "typed");
    EXPECT_EQ(d.commands, 2);
    // A disabled control takes no click.
    d.GetDlgItem(7)->EnableWindow(FALSE);
    // Had the click passed, the check would have gone back to 0 and commands to 3.
    d.clickControl(7);
    EXPECT_EQ(d.GetDlgItem(7)->GetCheck(), 1);
    EXPECT_EQ(d.commands, 2);
    // The bound list is the member.
    EXPECT_EQ(d.GetDlgItem(9), &d.list);
    d.list.AddString("STEEL");
    d.list.AddString("STEELX");
    d.list.AddString("ALU");
    EXPECT_EQ(d.list.SelectString(-1, "alu"), 2);
    EXPECT_EQ(d.list.SelectString(-1, "steel"), 0);  // the first that begins so
    // The search starts after the given index, so from 0 it passes over STEEL and reaches STEELX
    // at 1.
    EXPECT_EQ(d.list.SelectString(0, "steel"), 1);
    EXPECT_EQ(d.list.SelectString(-1, "none"), CB_ERR);
    // The failed search for "none" leaves the earlier selection in place.
    EXPECT_EQ(d.list.GetCurSel(), 1);
    // The dialog class names no control 3, yet GetDlgItem still gives one that can be hidden.
    d.GetDlgItem(3)->ShowWindow(SW_HIDE);
    EXPECT_FALSE(d.GetDlgItem(3)->IsWindowVisible());
}
}  // namespace

namespace {
// A modeless dialog that deletes itself when its window goes, as the host's do.
class self_deleting_dialog : public CDialog {
public:
    // The counter lives outside the dialog because it is read after the dialog is gone; it must
    // outlive the object.
    explicit self_deleting_dialog(int* deleted) : CDialog(0), m_deleted(deleted) {}
    ~self_deleting_dialog() override { ++*m_deleted; }
    int inits = 0, notices = 0, oks = 0;
    UINT lastCode = 0;
    CListCtrl list;
    BOOL OnInitDialog() override
    {
        ++inits;
        // The base call runs the data exchange that ties list to control 20, so leaving it out
        // would leave the list unbound.
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 20, list); }
    BOOL OnNotify(UINT id, UINT code) override
    {
        // FALSE reports the notification as not handled; only those of control 20 are counted.
        if (id != 20)
            return FALSE;
        ++notices;
        lastCode = code;
        return TRUE;
    }
    void OnOK() override
    {
        ++oks;
        // This must stay the last statement: the base call destroys the window, which leads to
        // PostNcDestroy and deletes this object, so no member may be touched afterwards.
        CDialog::OnOK();
    }

protected:
    // Requires an object made with new. One with automatic storage would be destroyed a second
    // time at the end of its scope.
    void PostNcDestroy() override { delete this; }

private:
    int* m_deleted;
};

TEST(HeadlessDialog, AModelessDialogIsOpenFromCreateUntilItsWindowIsDestroyed)
{
    int deleted = 0;
    auto* d = new self_deleting_dialog(&deleted);
    EXPECT_TRUE(afx_open_dialogs().empty());
    EXPECT_EQ(d->isCreated(), FALSE);
    CWnd parent;
    ASSERT_EQ(d->Create(777, &parent), TRUE);
    // The refused second call must not initialise again, which is why inits is still 1 below.
    EXPECT_EQ(d->Create(777, &parent), FALSE);  // one window per dialog
    EXPECT_EQ(d->templateId(), 777u);
    EXPECT_EQ(d->parentWindow(), &parent);
    EXPECT_EQ(d->inits, 1);
    ASSERT_EQ(afx_open_dialogs().size(), 1u);
    EXPECT_EQ(afx_open_dialogs()[0], d);
    EXPECT_EQ(d->GetDlgItem(20), &d->list);  // bound at initialisation
    d->notifyControl(20, NM_CLICK);
    EXPECT_EQ(d->notices, 1);
    EXPECT_EQ(d->lastCode, NM_CLICK);
    // OK goes through the message map to OnOK, which destroys the window: the
    // dialog deletes itself.
    d->clickControl(IDOK);
    // From here d points to a deleted object, so only the outside counter and the list of open
    // dialogs are examined.
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(afx_open_dialogs().empty());
    // Cancel on every open dialog, newest first.
    auto* a = new self_deleting_dialog(&deleted);
    auto* b = new self_deleting_dialog(&deleted);
    a->Create(1);
    b->Create(2);
    EXPECT_EQ(afx_open_dialogs().size(), 2u);
    afx_destroy_open_dialogs();
    EXPECT_TRUE(afx_open_dialogs().empty());
    // One deletion from the OK click and two from a and b.
    EXPECT_EQ(deleted, 3);
    // A dialog deleted with its window open leaves the list too.
    {
        // A plain CDialog does not delete itself, so it can live on the stack; its destructor has
        // to take it off the list.
        CDialog plain(5);
        plain.Create(5);
        EXPECT_EQ(afx_open_dialogs().size(), 1u);
    }
    EXPECT_TRUE(afx_open_dialogs().empty());
    EXPECT_STREQ(RUNTIME_CLASS(CDialog)->m_pBaseClass->m_lpszClassName, "CWnd");
}

TEST(HeadlessListCtrl, ItemsTheirDataStatesAndNeighbours)
{
    CListCtrl list;
    EXPECT_EQ(list.InsertItem(0, "b"), 0);
    // Inserting at 0 pushes "b" to index 1, so the order is a, b, and then c.
    EXPECT_EQ(list.InsertItem(0, "a"), 0);
    EXPECT_EQ(list.InsertItem(9, "c"), 2);  // beyond the end: appended
    EXPECT_EQ(list.InsertItem(-1, "x"), -1);
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 0), "a");
    EXPECT_EQ(list.GetItemText(2, 0), "c");
    EXPECT_EQ(list.GetItemText(3, 0), "");
    EXPECT_EQ(list.GetItemText(0, 1), "");
    EXPECT_TRUE(list.SetItemText(1, 0, "B"));
    EXPECT_FALSE(list.SetItemText(5, 0, "z"));
    EXPECT_EQ(list.GetItemText(1, 0), "B");
    int values[3] = {};
    // The addresses of three array elements serve as values that are sure to differ.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(list.SetItemData(i, reinterpret_cast<DWORD_PTR>(&values[i])));
    EXPECT_EQ(list.GetItemData(2), reinterpret_cast<DWORD_PTR>(&values[2]));
    EXPECT_EQ(list.GetItemData(7), 0u);
    // Neighbours and states.
    struct row {
        // Each row gives the start item, the flags and the expected answer. The search begins
        // beyond the start item, so -1 with LVNI_ALL gives item 0, and a start of 5 in a list of
        // three gives -1.
        int from, flags, next;
    } rows[] = {{-1, LVNI_SELECTED, -1}, {1, LVNI_ABOVE, 0}, {0, LVNI_ABOVE, -1}, {1, LVNI_BELOW, 2},
                {2, LVNI_BELOW, -1},     {-1, LVNI_ALL, 0},  {-1, LVNI_ABOVE, -1}, {5, LVNI_BELOW, -1}};
    for (const row& r : rows)
        EXPECT_EQ(list.GetNextItem(r.from, r.flags), r.next) << r.from << " " << r.flags;
    EXPECT_TRUE(list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    EXPECT_EQ(list.GetItemState(2, LVIS_SELECTED), LVIS_SELECTED);
    // The third argument selects the bits to change and the second gives their new values: state 0
    // under the mask LVIS_SELECTED clears the selection and keeps the focus.
    EXPECT_TRUE(list.SetItemState(2, 0, LVIS_SELECTED));
    EXPECT_EQ(list.GetItemState(2, LVIS_SELECTED | LVIS_FOCUSED), LVIS_FOCUSED);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1);
    EXPECT_FALSE(list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_TRUE(list.RedrawItems(0, 1));
    EXPECT_FALSE(list.RedrawItems(4, 5));
    // The refused range 4 to 5 is not counted.
    EXPECT_EQ(list.redrawCount(), 1);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST(HeadlessCmdUI, KeepsWhatTheHandlerSet)
{
    CCmdUI item(33404);
    EXPECT_EQ(item.m_nID, 33404u);
    // -1 means that no handler has set the value yet, which keeps it apart from a deliberate 0.
    EXPECT_EQ(item.enabled(), -1);
    EXPECT_EQ(item.checked(), -1);
    item.Enable(FALSE);
    item.SetCheck(1);
    EXPECT_EQ(item.enabled(), 0);
    EXPECT_EQ(item.checked(), 1);
    item.Enable();
    EXPECT_EQ(item.enabled(), 1);
}

TEST(ExtensionModules, ALibraryIsOnTheChainWhileItsObjectLives)
{
    AFX_EXTENSION_MODULE state;
    int token = 0;
    // The address of a local gives a handle value that is not null and can be compared later.
    auto module = reinterpret_cast<HINSTANCE>(&token);
    EXPECT_EQ(AfxInitExtensionModule(state, module), TRUE);
    EXPECT_EQ(state.bInitialized, TRUE);
    EXPECT_EQ(state.hModule, module);
    // Compared with the size found here, not with zero, so libraries already on the chain do not
    // matter.
    const size_t before = afx_dyn_link_libraries().size();
    {
        CDynLinkLibrary library(state);
        ASSERT_EQ(afx_dyn_link_libraries().size(), before + 1);
        EXPECT_EQ(afx_dyn_link_libraries().back()->m_hModule, module);
    }
    EXPECT_EQ(afx_dyn_link_libraries().size(), before);
}
}  // namespace
