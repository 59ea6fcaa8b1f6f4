/*
 * Checks unit-aware dialog exchange, the search for files by extension, and selection lookup by
 * kind. The dialog test drives one dialog both ways, first filling its controls and then reading
 * typed text back, and relies on rejected input leaving the members alone. The file test creates
 * its own folder under the working directory.
 */
#include "moCompBEntRef_c.h"
#include "moModel_c.h"
#include "uiPages.h"
#include "uiSelection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
class value_dialog : public CDialog {
public:
    value_dialog() : CDialog(1) {}
    double length = 2.5;
    int count = 3;
    void DoDataExchange(CDataExchange* pDX) override
    {
        static const moUnit_c mm{"mm", 0.001};
        // The limits are in stored units, so 0.0 to 1.0 allows 0 to 1000 in the control.
        ui_DDX_userUnits(pDX, 10, length, &mm, 0.0, 1.0, 1, 1, 1);
        // Without a unit the scale is 1, so the count is shown and checked as it is.
        ui_DDX_userUnitsInt(pDX, 11, count, nullptr, 0, 10, 0, 1, 1);
    }
};

TEST(UserUnits, ValuesGoToTheControlsInTheUnitAndComeBackValidated)
{
    value_dialog d;
    d.length = 0.0025;
    ASSERT_TRUE(d.UpdateData(FALSE));
    EXPECT_EQ(d.GetDlgItem(10)->text(), "2.5");
    EXPECT_EQ(d.GetDlgItem(11)->text(), "3");
    struct row {
        const char* length;
        const char* count;
        bool ok;
    } rows[] = {{"1000", "10", true}, {"1000.5", "1", false}, {"abc", "1", false}, {"", "1", false},
                {"5", "2.5", false},  {"5", "11", false},     {" 7 ", "0", true},  {"nan", "1", false}};
    for (const row& r : rows) {
        d.GetDlgItem(10)->SetWindowText(r.length);
        d.GetDlgItem(11)->SetWindowText(r.count);
        EXPECT_EQ(d.UpdateData(TRUE), r.ok ? TRUE : FALSE) << r.length << " " << r.count;
    }
    // Comes from the row " 7 ": 7 times 0.001. The nan row after it fails and must not overwrite
    // either member.
    EXPECT_DOUBLE_EQ(d.length, 0.007);
    EXPECT_EQ(d.count, 0);
}

TEST(LanguageFolder, FilesOfAnExtensionAreFoundIgnoringCase)
{
    ::mkdir("lang", 0755);
    for (const char* f : {"b.BTL", "a.btl", "c.txt", "d.btlx", "btl"})
        std::ofstream(std::string("lang/") + f) << "x";
    std::vector<CString> names;
    EXPECT_EQ(su_FindFilesWithExt("lang", "BTL", names), 2);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "a.btl");
    EXPECT_EQ(names[1], "b.BTL");
    // The two earlier names stay in the list; the result counts only what this call found.
    EXPECT_EQ(su_FindFilesWithExt("no-such-folder", "BTL", names), 0);
    ::setenv("KVO_LANGUAGE_FOLDER", "/somewhere", 1);
    EXPECT_EQ(ui_GetLangDir(), "/somewhere");
    ::unsetenv("KVO_LANGUAGE_FOLDER");
    EXPECT_EQ(ui_GetLangDir(), "");
}

TEST(Selection, TheLastObjectOfTheRequestedKind)
{
    uiSelectionMan_c selection;
    EXPECT_EQ(selection.getLastSelectedObj(nullptr, nullptr), nullptr);
    auto* first = new uoSelFace_c(new moCompFace_c(nullptr, nullptr));
    auto* other = new uoSelectedObj_c;
    // The manager owns both objects from here on, so the test does not delete them.
    selection.submit(first);
    selection.submit(other);
    uoSelRequest_c faces(uo_GenSelFACES);
    EXPECT_EQ(selection.getLastSelectedObj(&faces, nullptr), first);
    EXPECT_EQ(selection.getLastSelectedObj(nullptr, nullptr), other);
    // The reference is a fresh copy that belongs to the caller, hence the unique_ptr and the check
    // that it differs from the selection's own face.
    std::unique_ptr<moCompFace_c> ref(first->makePlaneRef(0));
    ASSERT_NE(ref, nullptr);
    EXPECT_NE(ref.get(), first->getFace());
    EXPECT_EQ(other->makePlaneRef(0), nullptr);
    std::vector<uoSelectedObj_c*> all;
    EXPECT_EQ(selection.getAllSelectedObj(all), 2);
}
}  // namespace
