// The process-bends regeneration: a part's flat pattern folded back along the
// bends its flatten found.

#include "bent_part_fixture.h"
#include "moProcessBends_c.h"
#include "occt_kernel.h"

#include <cmath>

namespace {
const mgVector_c up(0, 0, 1);
constexpr double T = 2 * mm, W = 20 * mm;

struct folded_back {
    folded_back(const occt_shape& shape, double K, double fixedX) : p(shape)
    {
        volume = occt_volume_of(shape);
        occt_bounding_box(shape, lo, hi);
        fixed = p.plane_face(up, mgPoint_c(fixedX, W / 2, T));
        moBendAllowData_c data(moBendAllowData_c::kFactor, K, 0.0, nullptr, nullptr);
        p.make_sheet_metal(fixed, &data);
        pb = new moProcessBends_c(&p.part, p.fb, p.sm);
        p.part.addFeature(pb);
        body = p.part.regenerateBody(status);
    }
    bent_part p;
    double volume = 0;
    occt_xyz lo, hi;
    gcFace_w* fixed = nullptr;
    moProcessBends_c* pb = nullptr;
    utStatus_c status;
    gcBody_w* body = nullptr;
};

struct fold_back_row {
    const char* name;
    int bends;  // 1: the bracket; 2: the Z part
    double K;
};
const fold_back_row fold_back_rows[] = {
    {"bracket_K0", 1, 0.0}, {"bracket_K033", 1, 0.33}, {"bracket_K05", 1, 0.5},
    {"Z_K0", 2, 0.0},       {"Z_K033", 2, 0.33},       {"Z_K05", 2, 0.5},
};

class FoldBack : public ::testing::TestWithParam<fold_back_row> {};
}  // namespace

TEST_P(FoldBack, TheFlatPatternFoldsBackIntoTheOriginal)
{
    const fold_back_row& row = GetParam();
    const double lengths[3] = {40 * mm, 30 * mm, 40 * mm};
    const double angles[2] = {M_PI / 2, -M_PI / 2};
    folded_back f(occt_bent_profile(lengths, angles, row.bends, W, T, 3 * mm), row.K, 20 * mm);
    ASSERT_TRUE(f.fixed);
    ASSERT_TRUE(f.body) << f.status.getMessageId() << " " << f.pb->getLastStatus().getMessageId();
    EXPECT_TRUE(f.status.isOk()) << f.status.getMessageId();
    EXPECT_EQ(f.pb->getLastStatus().getSeverity(), utStatus_c::ok) << f.pb->getLastStatus().getMessageId();
    EXPECT_EQ(f.pb->forceBodyToDumpTessellation(), 1);
    EXPECT_EQ(f.body->check(), 0);
    EXPECT_NEAR(f.body->volume() / f.volume, 1.0, 1e-6);
    mgPoint_c lo, hi;
    ASSERT_TRUE(f.body->getBBox(lo, hi));
    const double tol = 1e-6;
    EXPECT_NEAR(lo.x(), f.lo.x, tol);
    EXPECT_NEAR(lo.y(), f.lo.y, tol);
    EXPECT_NEAR(lo.z(), f.lo.z, tol);
    EXPECT_NEAR(hi.x(), f.hi.x, tol);
    EXPECT_NEAR(hi.y(), f.hi.y, tol);
    EXPECT_NEAR(hi.z(), f.hi.z, tol);
    if (row.K == 0.5) {
        // At K 0.5 the neutral layer is the middle: the flat pattern has the volume too.
        f.p.part.setRollbackPosition(f.pb);
        utStatus_c s;
        gcBody_w* flat = f.p.part.regenerateBody(s);
        ASSERT_TRUE(flat);
        EXPECT_NEAR(flat->volume() / f.volume, 1.0, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(ProcessBends, FoldBack, ::testing::ValuesIn(fold_back_rows),
                         [](const ::testing::TestParamInfo<fold_back_row>& info) { return info.param.name; });
