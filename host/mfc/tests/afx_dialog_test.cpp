#include "afx.h"

#include <gtest/gtest.h>

namespace {
class choice_dialog : public CDialog {
public:
    choice_dialog() : CDialog(100) { setRadioGroup(1, {1, 2, 5}); }
    int kind = 2, flag = 0, commands = 0;
    CString text = "start";
    CComboBox list;
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Radio(pDX, 1, kind);
        DDX_Check(pDX, 7, flag);
        DDX_Text(pDX, 8, text);
        DDX_Control(pDX, 9, list);
    }
    BOOL OnCommand(UINT) override
    {
        ++commands;
        return TRUE;
    }
};

TEST(HeadlessDialog, ExchangesClicksAndLists)
{
    choice_dialog d;
    d.OnInitDialog();
    EXPECT_EQ(d.GetDlgItem(5)->GetCheck(), 1);
    EXPECT_EQ(d.GetDlgItem(1)->GetCheck(), 0);
    EXPECT_EQ(d.GetDlgItem(8)->text(), "start");
    d.clickControl(2);
    d.clickControl(7);
    d.GetDlgItem(8)->SetWindowText("typed");
    ASSERT_TRUE(d.UpdateData(TRUE));
    EXPECT_EQ(d.kind, 1);
    EXPECT_EQ(d.flag, 1);
    EXPECT_EQ(d.text, "typed");
    EXPECT_EQ(d.commands, 2);
    // A disabled control takes no click.
    d.GetDlgItem(7)->EnableWindow(FALSE);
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
    EXPECT_EQ(d.list.SelectString(0, "steel"), 1);
    EXPECT_EQ(d.list.SelectString(-1, "none"), CB_ERR);
    EXPECT_EQ(d.list.GetCurSel(), 1);
    d.GetDlgItem(3)->ShowWindow(SW_HIDE);
    EXPECT_FALSE(d.GetDlgItem(3)->IsWindowVisible());
}
}  // namespace
