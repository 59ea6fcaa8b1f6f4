// Pressing a tool into a sheet with the kernel's own operations: the tool
// minus the sheet, the piece shelled outward with its sheet face (and any
// face marked open) removed, and the shell united with the sheet cut by the
// tool. The union must be one valid solid keeping the hole's wall.

#include "kernel_fixture.h"

#include "gcAttrib_w.h"

#include <vector>

namespace {

struct forming_case {
    const char* name;
    bool open_bottom;     // the tool's bottom face is opened too
    int faces;            // faces of the formed body
    double cup_volume;    // the shell's volume, in mm3 / pi
};

class KernelForming : public ::testing::TestWithParam<forming_case> {};

TEST_P(KernelForming, TheShellOfTheToolUnitesWithTheCutSheetIntoOneSolid)
{
    const forming_case& c = GetParam();
    const double pi = std::acos(-1.0);
    // Plate 60 x 40 x 2 from the origin; tool of radius 5 from z = -4 to 2.
    body_ptr sheet = plate();
    ASSERT_NEAR(sheet->volume() / mm3, 4800, 1e-6);
    const double r = 5 * mm, t = 2 * mm;
    body_ptr tool(gcBody_w::createCylindricalSolid(mgPoint_c(30 * mm, 20 * mm, -4 * mm), mgVector_c(0, 0, 1), r, 6 * mm));
    ASSERT_TRUE(tool);
    long long id = 1;
    for (gcFace_w* f = tool->getFirstFace(); f; f = f->getNextInBody()) {
        gcAttrib_w::create(f, &gcFaceIdAttrib_w::faceId_ad, id++);
        f->setTrackingId(1717);
    }
    gcFace_w* bottom = planar_face(*tool, mgVector_c(0, 0, -1), mgPoint_c(30 * mm, 20 * mm, -4 * mm));
    ASSERT_NE(bottom, nullptr);
    if (c.open_bottom)
        bottom->setTrackingId(17);

    body_ptr cut(sheet->copy(1, 1));
    body_ptr tool_copy(tool->copy(1, 0));
    ASSERT_EQ(cut->subtract(tool_copy.get()), 0);

    body_ptr sheet_copy(sheet->copy(1, 1));
    gcBody_w* sheet_arg = sheet_copy.get();
    std::vector<gcBody_w*> pieces;
    int count = 0;
    ASSERT_EQ(gcBoolHelper_c::doBodyBoolean(gcBoolHelper_c::subtractType, tool.get(), 1, &sheet_arg, count, pieces), 0);
    ASSERT_EQ(count, 1);
    body_ptr piece(pieces[0]);
    EXPECT_NEAR(piece->volume() / mm3, 100 * pi, 1e-6);

    gcEntityList_c open;
    for (gcFace_w* f = piece->getFirstFace(); f; f = f->getNextInBody())
        if (f->getTrackingId() == 0 || f->getTrackingId() == 17)
            open.add(f);
    ASSERT_EQ(open.count(), c.open_bottom ? 2 : 1);
    ASSERT_EQ(piece->shellBody(open, t, 1, 1, 0), 0);
    EXPECT_NEAR(piece->volume() / mm3, c.cup_volume * pi, 1e-6);

    std::vector<gcBody_w*> united;
    gcBody_w* shell_arg = piece.get();
    ASSERT_EQ(gcBoolHelper_c::doBodyBoolean(gcBoolHelper_c::uniteType, cut.get(), 1, &shell_arg, count, united), 0);
    ASSERT_EQ(count, 1);
    body_ptr formed(united[0]);
    EXPECT_EQ(formed->check(), 0);
    EXPECT_EQ(formed->faceCount(), c.faces);
    EXPECT_NEAR(formed->volume() / mm3, 4800 - 50 * pi + c.cup_volume * pi, 1e-6);

    // The hole's wall and the cup's inside are the tool's side, id 1; the cup's
    // floor (facing up into the cup) keeps the bottom's id 3 unless it was opened.
    int side = 0, floor = 0;
    for (gcFace_w* f = formed->getFirstFace(); f; f = f->getNextInBody()) {
        gcAttrib_w* a = gcAttrib_w::getFromEntity(f, &gcFaceIdAttrib_w::faceId_ad);
        if (!a)
            continue;
        if (a->getValue() == 1 && f->isCylindrical())
            ++side;
        mgPoint_c p;
        mgUnitVector_c n;
        f->getPointOnSurf(p, n);
        if (a->getValue() == 3 && f->isPlanar() && n.z() > 0.5)
            ++floor;
    }
    EXPECT_GE(side, 1);
    EXPECT_EQ(floor, c.open_bottom ? 0 : 1);
}

// Closed cup: outer radius 7 from z = -6 to 0 less the tool below the sheet.
// Opened bottom: a tube of radii 5 and 7 from z = -4 to 0, a hole through.
INSTANTIATE_TEST_SUITE_P(Cases, KernelForming,
                         ::testing::Values(forming_case{"closed_cup", false, 10, 49 * 6 - 25 * 4},
                                           forming_case{"open_bottom", true, 9, (49 - 25) * 4}),
                         [](const ::testing::TestParamInfo<forming_case>& i) { return std::string(i.param.name); });

}  // namespace
