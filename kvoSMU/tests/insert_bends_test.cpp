#include "kvosmu_fixture.h"

#include "kvosmu.h"
#include "moBendAllowData_c.h"
#include "moFixedFaceInFlat_c.h"
#include "moFlattenBends_c.h"
#include "moProcessBends_c.h"
#include "moProfileFeature_c.h"
#include "moSheetMetal_c.h"
#include "moSurfaceId_c.h"
#include "uiInsertBendsCmd_c.h"
#include "uoBendDData_c.h"
#include "ut_strings.h"

#include <sys/wait.h>

namespace {
using InsertBends = part_document;

InsertBendsParams params(uiModelDoc_c* doc, double radius, const char* table, double k, double allowance, int relief,
                         double ratio)
{
    return {doc, radius, table, k, allowance, relief, ratio};
}

template <class T>
T* nth(moPart_c& part, int i)
{
    return static_cast<T*>(part.getFeatureAt(i));
}

// The first end-to-end path: the plate becomes a sheet-metal part on its top face.
TEST_F(InsertBends, ThePlateBecomesASheetMetalPartAndTheMacroLineIsRecorded)
{
    gcFace_w* top = select_top();
    ASSERT_NE(top, nullptr);
    const moSurfaceId_c::ptr topId = moFace::getSurfaceId(top);
    InsertBendsParams p = params(document.get(), 2.0, "", 0.45, -1.0, 1, 0.5);
    EXPECT_EQ(InsertBendsAPI(&p), 1);
    EXPECT_EQ(history(), (std::vector<std::string>{"moImported_c", "moSheetMetal_c", "moFlattenBends_c",
                                                    "moProfileFeature_c", "moProcessBends_c", "moProfileFeature_c"}));
    auto* sm = nth<moSheetMetal_c>(*part, 1);
    auto* fb = nth<moFlattenBends_c>(*part, 2);
    auto* s1 = nth<moProfileFeature_c>(*part, 3);
    auto* pb = nth<moProcessBends_c>(*part, 4);
    auto* s2 = nth<moProfileFeature_c>(*part, 5);
    EXPECT_EQ(s1->isSketchEditable(), 0);
    EXPECT_EQ(s2->isSketchEditable(), 1);
    EXPECT_EQ(s1->isSketchPlaneEditable(), 0);
    EXPECT_EQ(s1->name(), ut_String(20028) + "1");
    EXPECT_EQ(s2->name(), ut_String(20007));
    EXPECT_EQ(fb->getNextFeature(nullptr, RUNTIME_CLASS(moProfileFeature_c)), s1);
    EXPECT_EQ(pb->getNextFeature(nullptr, RUNTIME_CLASS(moProfileFeature_c)), s2);
    EXPECT_EQ(pb->getFlatten(), fb);
    // SM holds the values; the flatten and the process-bends feature follow it.
    EXPECT_EQ(sm->getCommonBendData().getBendRadius(), 2.0);
    const moBendAllowData_c* data = sm->getCommonBendData().getAllowanceData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getKind(), 1);
    EXPECT_EQ(data->getKfactor(), 0.45);
    EXPECT_EQ(sm->getAutoRelief(), 1);
    EXPECT_EQ(sm->getAutoReliefRatio(), 0.5);
    for (moSheetMetalCommon_c* f : std::vector<moSheetMetalCommon_c*>{fb, pb}) {
        EXPECT_EQ(f->getCommonBendData().getUseParentRadius(), 1);
        EXPECT_EQ(f->getCommonBendData().getAllowanceData(), data);
        EXPECT_EQ(f->getCommonBendData().getBendRadius(), 2.0);
    }
    // The fixed face is the selected one (found again in the regenerated body).
    gcFace_w* fixed = sm->getFixedFace();
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(moFace::getSurfaceId(fixed)->equals(*topId));
    // The bend sketches lie on the fixed face's plane.
    mgPoint_c on = s2->getSketchToModelXform().apply(mgPoint_c(5, 7, 0));
    EXPECT_NEAR(on.z(), 0.002, 1e-12);
    ASSERT_EQ(ut_GetRecorder().texts().size(), 2u);
    EXPECT_EQ(ut_GetRecorder().texts()[0], "Part.InsertBends ");
    EXPECT_EQ(ut_GetRecorder().texts()[1], "2, \"\", 0.45, -1, 1, 0.5\n");
    // The flatten found no bend on the new sheet-metal part.
    ASSERT_EQ(messages(), std::vector<UINT>{20038});
    EXPECT_EQ(afx_shown_messages()[0].type, 0x40u);
    EXPECT_EQ(document->postProcessCount(), 1);
}

TEST_F(InsertBends, TheAllowanceKindFollowsTheParameters)
{
    struct row {
        double k, allowance;
        const char* table;
        int kind;
        double kfactor, value;
        const char* line;
    } rows[] = {
        {0.0, 5.0, "x.btl", 1, 0.0, 0.0, "1.5, \"\", 0, -1, 0, 0.25\n"},
        {-1.0, 0.0, "x.btl", 2, 0.5, 0.0, "1.5, \"\", -1, 0, 0, 0.25\n"},
        {-1.0, 0.75, nullptr, 2, 0.5, 0.75, "1.5, \"\", -1, 0.75, 0, 0.25\n"},
        {-1.0, -1.0, "/tables/STEEL.btl", 0, 0.5, 0.0, "1.5, \"/tables/STEEL.btl\", -1, -1, 0, 0.25\n"},
        {-2.0, -3.0, nullptr, 0, 0.5, 0.0, "1.5, \"\", -1, -1, 0, 0.25\n"},
        {-1.0, -1.0, "say \"hi\"\\x.btl", 0, 0.5, 0.0, "1.5, \"say \\\"hi\\\"\\\\x.btl\", -1, -1, 0, 0.25\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        open(occt_sheetmetal_plate());
        select_top();
        InsertBendsParams p = params(document.get(), 1.5, r.table, r.k, r.allowance, 0, 0.25);
        EXPECT_EQ(InsertBendsAPI(&p), 1);
        auto* sm = nth<moSheetMetal_c>(*part, 1);
        const moBendAllowData_c* data = sm->getCommonBendData().getAllowanceData();
        EXPECT_EQ(data->getKind(), r.kind);
        EXPECT_EQ(data->getKfactor(), r.kfactor);
        EXPECT_EQ(data->getAllowance(), r.value);
        EXPECT_EQ(sm->getAutoRelief(), 0);
        EXPECT_EQ(sm->getReliefRatioDim(), nullptr);  // no relief asked: no ratio set
        ASSERT_EQ(ut_GetRecorder().texts().size(), 2u);
        EXPECT_EQ(ut_GetRecorder().texts()[1], r.line);
    }
}

TEST_F(InsertBends, WithoutASelectedFaceNothingIsMade)
{
    InsertBendsParams p = params(document.get(), 2.0, "", 0.45, -1.0, 1, 0.5);
    EXPECT_EQ(InsertBendsAPI(&p), 1);
    EXPECT_EQ(history(), std::vector<std::string>{"moImported_c"});
    EXPECT_TRUE(ut_GetRecorder().texts().empty());
    EXPECT_EQ(InsertBendsAPI(nullptr), 1);
}

TEST_F(InsertBends, APartWithASheetMetalFeatureGetsOnlyAFlattenAndProcessBendsPair)
{
    select_top();
    InsertBendsParams first = params(document.get(), 2.0, "", 0.45, -1.0, 1, 0.5);
    InsertBendsAPI(&first);
    ut_GetRecorder().clear();
    afx_clear_shown_messages();
    InsertBendsParams second = params(document.get(), 4.0, "", 0.3, -1.0, 0, 0.7);
    EXPECT_EQ(InsertBendsAPI(&second), 1);
    EXPECT_EQ(part->getFeatureCount(), 10);
    auto* sm = nth<moSheetMetal_c>(*part, 1);
    auto* fb2 = nth<moFlattenBends_c>(*part, 6);
    ASSERT_TRUE(fb2->IsKindOf(RUNTIME_CLASS(moFlattenBends_c)));
    EXPECT_EQ(fb2->getCommonBendData().getParent(), sm);
    EXPECT_EQ(fb2->getCommonBendData().getBendRadius(), 2.0);  // SM's own settings apply
    EXPECT_EQ(sm->getCommonBendData().getAllowanceData()->getKfactor(), 0.45);
    // The line still carries the given values.
    EXPECT_EQ(ut_GetRecorder().texts()[1], "4, \"\", 0.3, -1, 0, 0.7\n");
    EXPECT_EQ(messages(), std::vector<UINT>{20041});
}

TEST_F(InsertBends, OnInsertUnbendRefusesOrOpensTheSheetMetalPage)
{
    // No face and no sheet-metal feature.
    EXPECT_EQ(OnInsertUnbend(document.get()), 0);
    EXPECT_EQ(messages(), std::vector<UINT>{20000});
    EXPECT_EQ(OnInsertUnbend(nullptr), 0);
    // A face outside the edit target.
    afx_clear_shown_messages();
    select_top(0);
    EXPECT_EQ(OnInsertUnbend(document.get()), 0);
    EXPECT_EQ(messages(), std::vector<UINT>{10741});
    // A face that is not planar.
    open(occt_sheetmetal_bracket());
    select([](gcFace_w* f) { return f->isCylindrical(); });
    EXPECT_EQ(OnInsertUnbend(document.get()), 0);
    EXPECT_EQ(messages(), std::vector<UINT>{20014});
    // A planar face: the sheet titled 20003 with one sheet-metal page in insert mode.
    open(occt_sheetmetal_plate());
    select_top();
    EXPECT_EQ(OnInsertUnbend(document.get()), 1);
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(ui_OpenSheets().size(), 1u);
    const uiModelessPropSheet_c& sheet = *ui_OpenSheets()[0];
    EXPECT_EQ(sheet.titleId(), 20003u);
    ASSERT_EQ(sheet.pageCount(), 1);
    EXPECT_EQ(sheet.page(0)->templateId(), 1641u);
    EXPECT_FALSE(sheet.page(0)->GetDlgItem(225)->IsWindowVisible());
    // Rolled back to just after a flatten that no process-bends feature follows.
    InsertBendsParams p = params(document.get(), 2.0, "", 0.45, -1.0, 1, 0.5);
    InsertBendsAPI(&p);
    afx_clear_shown_messages();
    part->setRollbackPosition(part->getFeatureAt(3));  // the flatten's sketch
    EXPECT_EQ(OnInsertUnbend(document.get()), 0);
    ASSERT_EQ(afx_shown_messages().size(), 1u);
    EXPECT_EQ(afx_shown_messages()[0].id, 0u);
    EXPECT_EQ(afx_shown_messages()[0].text, ut_String(20055).str());
    EXPECT_EQ(afx_shown_messages()[0].type, 0x30u);
    // Rolled back before the process-bends feature's sketch: a process-bends feature ends the walk.
    part->setRollbackPosition(part->getFeatureAt(5));
    EXPECT_EQ(OnInsertUnbend(document.get()), 1);
}

// The macro line's numbers are written in the C locale whatever the process's.
// A locale with a decimal comma is made from the system's sources into the
// work folder when none is installed; the check runs in a child process, which
// ends without the leak check (the C library keeps what LOCPATH makes it load).
TEST(MacroLine, NumbersAreWrittenWithAPointInAnyLocale)
{
    ::mkdir("locales", 0755);
    if (std::system("localedef -i de_DE -f UTF-8 locales/de_DE.UTF-8 > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no locale with a decimal comma can be made (localedef or its de_DE sources are missing)";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char* cwd = ::getcwd(nullptr, 0);
        ::setenv("LOCPATH", (std::string(cwd) + "/locales").c_str(), 1);
        std::string answer = "no locale";
        if (locale_t comma = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0))) {
            uselocale(comma);
            char probe[16];
            std::snprintf(probe, sizeof probe, "%g", 2.5);
            uoSheetMetalDData_c record;
            record.bendData().setBendRadius(2.5);
            record.autoRelief = 1;
            record.reliefRatio = 0.5;
            answer = std::string(probe) + "|" + smu_macro_arguments(&record);
        }
        (void)!::write(out[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The locale writes a comma; the macro line does not.
    EXPECT_EQ(got, "2,5|2.5, \"\", 0.5, -1, 1, 0.5\n");
}
}  // namespace
