// The flatten's regeneration on bodies OpenCASCADE made: bent brackets and
// Z parts laid out flat to the developed length of their allowance rule,
// the short paths and failures, the unbend transform, a second
// regeneration, and the surface ids of the unbent bend zones.
#include "bent_part_fixture.h"

#include "bend_table_fixture.h"
#include "faceIdAssigner.h"
#include "gcAttrib_w.h"
#include "moFixedFaceInFlat_c.h"
#include "moSurfaceId_c.h"
#include "occt_kernel.h"
#include "smgRegion_c.h"
#include "ut_strings.h"

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <ostream>
#include <tuple>
#include <vector>

namespace {
const mgVector_c up(0, 0, 1);
constexpr double T = 2 * mm, R = 3 * mm, W = 20 * mm;

// The area of the body's planar faces lying in the plane z = z0 facing up.
double area_at(gcBody_w* body, double z0)
{
    double sum = 0.0;
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody()) {
        if (!f->isPlanar())
            continue;
        mgPlane_c plane;
        static_cast<const gcPlane_w*>(f->getSurface())->getPlane(plane);
        if (plane.getNormal().vector().isSameDirection(up, 1e-9) && std::fabs(plane.getPoint().z() - z0) < 1e-9)
            sum += f->getArea(1e-9);
    }
    return sum;
}

int unowned_faces(gcBody_w* body)
{
    int n = 0;
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody())
        n += moFace::featureOwner(f) ? 0 : 1;
    return n;
}

// Each face's surface id as (origin, kind, index, feature class name).
std::multiset<std::tuple<int, int, int, std::string>> face_ids(gcBody_w* body)
{
    std::multiset<std::tuple<int, int, int, std::string>> out;
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody())
        if (moSurfaceId_c::ptr id = moFace::getSurfaceId(f))
            out.emplace(id->origin(), id->kind(), id->index(),
                        id->feature() ? id->feature()->GetRuntimeClass()->m_lpszClassName : "");
    return out;
}

std::string text(UINT id)
{
    return static_cast<const char*>(ut_String(id));
}

// A bend table in metres: thicknesses 2 and 3 mm, radii 2, 3 and 5 mm, angles
// 45, 90 and 135 degrees; the allowance at (2 mm, 3 mm, A) is ba_table(A).
double ba_table(double deg_)
{
    return deg_ == 45 ? 3.0081 * mm : deg_ == 90 ? 6.0161 * mm : 9.0242 * mm;
}
std::string metre_table()
{
    const bend_grid g{{0.002, 0.003}, {45.0, 90.0, 135.0}, {0.002, 0.003, 0.005}, [](int t, int a, int r) {
                          const double row[3] = {45, 90, 135};
                          return r == 1 && t == 0 ? ba_table(row[a]) : 0.001 * (1 + t + a + r);
                      }};
    const std::string name = "metre.btl";
    write_text(name, bend_table_text(g));
    return name;
}

// A table in metres whose radii (1 and 2 mm) stop below the bends' 3 mm.
std::string small_radii_table()
{
    const bend_grid g{{0.002, 0.003}, {45.0, 90.0, 135.0}, {0.001, 0.002}, [](int, int, int) { return 0.004; }};
    const std::string name = "small-radii.btl";
    write_text(name, bend_table_text(g));
    return name;
}

struct flattened {
    explicit flattened(const occt_shape& shape, const moBendAllowData_c* data, double fixedX)
        : p(shape)
    {
        fixed = p.plane_face(up, mgPoint_c(fixedX, W / 2, T));
        p.make_sheet_metal(fixed, data);
        flat = p.part.regenerateBody(status);
    }
    bent_part p;
    gcFace_w* fixed = nullptr;
    utStatus_c status;
    gcBody_w* flat = nullptr;
};

struct layout_row {
    const char* name;
    int bends;  // 1: bracket 40 + 30 mm; 2: Z 40 + 30 + 40 mm
    double deg;
    int kind;
    double K, value;  // K-factor; allowance value (kind 2)
};
const layout_row layout_rows[] = {
    {"bracket_45_K0", 1, 45, 1, 0.0, 0},         {"bracket_45_K033", 1, 45, 1, 0.33, 0},
    {"bracket_45_K05", 1, 45, 1, 0.5, 0},        {"bracket_90_K0", 1, 90, 1, 0.0, 0},
    {"bracket_90_K033", 1, 90, 1, 0.33, 0},      {"bracket_90_K05", 1, 90, 1, 0.5, 0},
    {"bracket_135_K0", 1, 135, 1, 0.0, 0},       {"bracket_135_K033", 1, 135, 1, 0.33, 0},
    {"bracket_135_K05", 1, 135, 1, 0.5, 0},      {"Z_45_K0", 2, 45, 1, 0.0, 0},
    {"Z_90_K033", 2, 90, 1, 0.33, 0},            {"Z_135_K05", 2, 135, 1, 0.5, 0},
    {"bracket_90_value", 1, 90, 2, 0.4, 5.5 * mm}, {"Z_45_value", 2, 45, 2, 0.4, 4.25 * mm},
    {"bracket_90_table", 1, 90, 0, 0.4, 0},      {"Z_135_table", 2, 135, 0, 0.4, 0},
};

void PrintTo(const layout_row& row, std::ostream* os)
{
    *os << row.name;
}

class FlatLayout : public ::testing::TestWithParam<layout_row> {};

// Brackets and Z parts flatten into one valid solid whose faces in the fixed
// face's plane add up to the developed length times the width.
TEST_P(FlatLayout, LaysOutTheDevelopedLengthOfTheAllowanceRule)
{
    const layout_row& x = GetParam();
    const std::string table = metre_table();
    const CString tableName(table.c_str());
    const double A = x.deg * M_PI / 180;
    const double lengths[3] = {40 * mm, 30 * mm, 40 * mm};
    const double angles[2] = {A, -A};
    const occt_shape shape = occt_bent_profile(lengths, angles, x.bends, W, T, R);
    moBendAllowData_c data(x.kind, x.K, x.value, x.kind == 0 ? &tableName : nullptr, nullptr);
    flattened f(shape, &data, 20 * mm);
    ASSERT_NE(f.fixed, nullptr);
    ASSERT_NE(f.flat, nullptr);
    EXPECT_EQ(f.status, utStatus_c()) << f.status.getMessageId();
    const double BA = x.kind == 1 ? A * (R + x.K * T) : x.kind == 2 ? x.value : ba_table(x.deg);
    const double developed = (x.bends == 1 ? 70 * mm : 110 * mm) + x.bends * BA;
    EXPECT_EQ(f.flat->check(), 0);
    EXPECT_EQ(occt_pieces(f.flat->shape()).size(), 1u);
    EXPECT_NEAR(area_at(f.flat, T) / (mm * mm), developed * W / (mm * mm), 1e-6);
    EXPECT_NEAR(f.flat->volume() / (mm * mm * mm), developed * W * T / (mm * mm * mm), 1e-6);
    EXPECT_EQ(unowned_faces(f.flat), 0);
    EXPECT_EQ(f.p.fb->getFlatDone(), 1);
    EXPECT_EQ(f.p.fb->forceBodyToDumpTessellation(), 1);
    EXPECT_EQ(f.p.fb->getBendDataCount(), x.bends);
    ASSERT_EQ(f.p.fb->getBendCount(), x.bends);
    for (int i = 0; i < x.bends; ++i) {
        EXPECT_TRUE(f.p.bend(i)->getUpdateErrorMsg().IsEmpty());
        // The zone's faces carry the bend's ids.
        EXPECT_FALSE(f.p.bend(i)->getPostedFaceIds().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Flatten, FlatLayout, ::testing::ValuesIn(layout_rows),
                         [](const ::testing::TestParamInfo<layout_row>& info) { return std::string(info.param.name); });

// The bundled bracket: the figures of its flat pattern by K-factor.
TEST(Flatten, TheBundledBracketsFlatAreas)
{
    const double K[] = {0.0, 0.33, 0.5};
    const double area[] = {1494.25, 1514.98, 1525.66};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(K[i]);
        moBendAllowData_c data(1, K[i], 0.0, nullptr, nullptr);
        bent_part p(occt_sheetmetal_bracket());
        p.make_sheet_metal(p.plane_face(up, mgPoint_c(0, 0, T)), &data);
        utStatus_c status;
        gcBody_w* flat = p.part.regenerateBody(status);
        ASSERT_NE(flat, nullptr);
        EXPECT_EQ(status, utStatus_c());
        EXPECT_NEAR(area_at(flat, T) / (mm * mm), area[i], 0.005);
        EXPECT_NEAR(flat->volume() / (mm * mm * mm), area[i] * 2, 0.01);
    }
    // At K 0.5 the neutral plane is the middle: the flat keeps the folded volume.
    bent_part p(occt_sheetmetal_bracket());
    EXPECT_NEAR(p.body()->volume() / (mm * mm * mm), 3051.33, 0.005);
}

// The paths that stop early or report.
TEST(Flatten, ShortPathsAndFailures)
{
    enum setup_e { plate, noFixedFace, tracking, badTable, beyondTable, extraBodies, unite };
    struct row {
        const char* name;
        setup_e setup;
        int message, severity;
        const char* body;  // "folded" (the incoming body), "none", "flat", "first piece"
        int ready, tessellation;
    };
    const row rows[] = {
        {"a plate", plate, 0, 0, "folded", 0, 0},
        {"no fixed face", noFixedFace, 20000, 2, "folded", 0, 0},
        {"tracking fails", tracking, 20013, 2, "none", 0, 1},
        {"table not opened", badTable, 20036, 2, "none", 0, 1},
        {"beyond the table", beyondTable, 0, 0, "flat", 1, 1},  // laid out by the K-factor rule
        {"extra bodies", extraBodies, 20054, 1, "flat", 1, 1},
        {"unite fails", unite, 20002, 2, "first piece", 1, 1},
    };
    for (const row& x : rows) {
        SCOPED_TRACE(x.name);
        const CString missing("no-such-folder/none.btl"), small(small_radii_table().c_str());
        moBendAllowData_c data(x.setup == badTable ? 0 : x.setup == beyondTable ? 0 : 1, 0.5, 0.0,
                               x.setup == badTable ? &missing : x.setup == beyondTable ? &small : nullptr, nullptr);
        // Tracking fails on the wide bracket, after its reliefs are cut.
        bent_part p(x.setup == plate      ? occt_sheetmetal_plate()
                    : x.setup == tracking ? occt_sheetmetal_wide_bracket()
                                          : occt_sheetmetal_bracket());
        const double folded = p.body()->volume();
        p.make_sheet_metal(x.setup == noFixedFace ? nullptr : p.plane_face(up, mgPoint_c(0, 0, T)), &data);
        p.fb->setFlatDone(0);  // unchanged by a path that stops before the regions
        gc_ClearCallLog();
        if (x.setup == tracking) {
            p.sm->setAutoRelief(1);
            p.sm->setAutoReliefRatio(0.5);
            gc_FailNthCall("updateOFFaces", 1);
        }
        if (x.setup == unite)
            gc_FailNthCall("uniteMany", 1);
        smgRegion_c::setTestExtraBodies(x.setup == extraBodies ? 1 : 0);
        utStatus_c status;
        gcBody_w* out = p.part.regenerateBody(status);
        smgRegion_c::setTestExtraBodies(0);
        gc_ClearCallLog();
        const utStatus_c& own = p.fb->getLastStatus();
        EXPECT_EQ(own.getMessageId(), x.message);
        EXPECT_EQ(own.getSeverity(), x.severity);
        const std::string body = x.body;
        EXPECT_EQ(out == nullptr, body == "none");
        if (out && body == "folded") {
            EXPECT_NEAR(out->volume(), folded, 1e-15);
        } else if (out && body == "flat") {
            EXPECT_NEAR(area_at(out, T) / (mm * mm), 1525.66, 0.005);
        } else if (out) {  // the first region's slab alone: flange 1, 40 x 20 x 2 mm
            EXPECT_NEAR(out->volume() / (mm * mm * mm), 1600.0, 1e-6);
        }
        EXPECT_EQ(p.fb->getFlatDone(), x.ready);
        EXPECT_EQ(p.fb->forceBodyToDumpTessellation(), x.tessellation);
        if (x.setup == badTable) {
            ASSERT_EQ(p.fb->getBendCount(), 1);
            moOneBend_c* bend = p.bend(0);
            EXPECT_EQ(std::string(bend->getUpdateErrorMsg()), text(20005));
            CString name;
            bend->getTypeName(name);
            EXPECT_EQ(own.getText(), text(20036) + std::string(name));
        }
    }
}

// The unbend transform of the bracket's bend lays the moving bend edge into
// the fixed face's plane, W from the fixed bend edge; a record of another
// kernel type is laid out W less 2 R tan(A/2).
TEST(Flatten, TheUnbendTransform)
{
    for (double deg_ : {45.0, 90.0, 135.0}) {
        SCOPED_TRACE(deg_);
        const double A = deg_ * M_PI / 180;
        bent_part p(occt_bent_sheet(40 * mm, 30 * mm, W, T, R, A));
        p.make_sheet_metal(p.plane_face(up, mgPoint_c(-20 * mm, W / 2, T)));
        ASSERT_EQ(p.find(), utStatus_c());
        gcBendData_c* r = p.record(0);
        p.bend(0)->takeBendData(r);
        mgPoint_c a, b, c, d;
        r->getBendCoedge(0)->getEndPts(c, d);
        r->getBendCoedge(1)->getEndPts(a, b);
        // Signed widths, along the perpendicular from the fixed bend edge to
        // the moving one laid out as a cylindrical bend.
        const mgVector_c along = (d - c) / (d - c).length();
        mgVector_c across;
        double width[2];
        for (int k = 0; k < 2; ++k) {
            r->setType(k == 0 ? gcBendData_c::cylindricalBend : gcBendData_c::formedBend);
            utStatus_c status;
            const mgXform_c X = p.fb->computeUnbendXform(r, &status);
            EXPECT_EQ(status, utStatus_c());
            for (const mgPoint_c& q : {X.apply(a), X.apply(b)}) {
                EXPECT_NEAR(q.z(), T, 1e-12);
                const mgVector_c off = (q - c) - along * (q - c).dot(along);
                if (k == 0)
                    across = off / off.length();
                width[k] = off.dot(across);
            }
            // The moving flange's face turns into the fixed face's direction.
            mgPoint_c at(0, 0, 0);
            mgUnitVector_c n;
            r->getBendRegionFace(1)->getPointOnSurf(at, n);
            EXPECT_TRUE(X.apply(n).vector().isSameDirection(up, 1e-9));
        }
        r->setType(gcBendData_c::cylindricalBend);
        EXPECT_NEAR(width[0], A * (R + 0.45 * T), 1e-12);
        EXPECT_NEAR(width[0] - width[1], 2 * R * std::tan(A / 2), 1e-12);
    }
    // An allowance that fails (a table that does not open) gives the identity with its status.
    const CString missing("no-such-folder/none.btl");
    moBendAllowData_c data(0, 0.5, 0.0, &missing, nullptr);
    bent_part p(occt_sheetmetal_bracket());
    p.make_sheet_metal(p.plane_face(up, mgPoint_c(0, 0, T)), &data);
    ASSERT_EQ(p.find(), utStatus_c());
    utStatus_c status;
    EXPECT_TRUE(p.fb->computeUnbendXform(p.record(0), &status).isIdentity());
    EXPECT_EQ(status, utStatus_c(20005, utStatus_c::error));
}

// A second regeneration makes the same flat body with the same ids and the
// same bend features; an older bend (first compatibility word 0) is laid out
// with relief requested and the older assigner; removing the bend the
// fixed-face record holds clears the record.
TEST(Flatten, RegeneratingAgainAndOlderBends)
{
    bent_part p(occt_sheetmetal_z());
    p.make_sheet_metal(p.plane_face(up, mgPoint_c(20 * mm, W / 2, T)));
    utStatus_c status;
    gcBody_w* flat = p.part.regenerateBody(status);
    ASSERT_NE(flat, nullptr);
    ASSERT_EQ(status, utStatus_c());
    const double area = area_at(flat, T), volume = flat->volume();
    const int faces = flat->faceCount();
    const auto ids = face_ids(flat);
    ASSERT_EQ(p.fb->getBendCount(), 2);
    moOneBend_c *b0 = p.bend(0), *b1 = p.bend(1);
    EXPECT_EQ(p.fb->getBendDataArray()[0]->getConnectingReliefFlag(), 0);
    for (int again = 0; again < 2; ++again) {
        flat = p.part.regenerateBody(status);
        ASSERT_NE(flat, nullptr);
        EXPECT_EQ(status, utStatus_c());
        EXPECT_NEAR(area_at(flat, T), area, 1e-15);
        EXPECT_NEAR(flat->volume(), volume, 1e-18);
        EXPECT_EQ(flat->faceCount(), faces);
        EXPECT_EQ(face_ids(flat), ids);
        ASSERT_EQ(p.fb->getBendCount(), 2);
        EXPECT_EQ(p.bend(0), b0);
        EXPECT_EQ(p.bend(1), b1);
    }
    // The newer assigner gives the zones' end faces bend-end ids; the older one unbend ids only.
    auto bend_end_ids = [](gcBody_w* body) {
        int n = 0;
        for (const auto& id : face_ids(body))
            n += std::get<0>(id) == moSurfaceId_c::bendEnd ? 1 : 0;
        return n;
    };
    EXPECT_GT(bend_end_ids(flat), 0);
    // Older bends.
    b0->setCompatibility(0, 0);
    b1->setCompatibility(0, 0);
    flat = p.part.regenerateBody(status);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(status, utStatus_c());
    EXPECT_NEAR(area_at(flat, T), area, 1e-15);
    EXPECT_EQ(unowned_faces(flat), 0);
    EXPECT_EQ(bend_end_ids(flat), 0);
    for (gcBendData_c* r : p.fb->getBendDataArray())
        EXPECT_EQ(r->getConnectingReliefFlag(), 1);
    // The fixed-face record's bend, removed.
    moFixedFaceInFlat_c* record = p.sm->getFixedFaceRecord();
    ASSERT_NE(record, nullptr);
    moOneBend_c* held = record->getBend();
    ASSERT_TRUE(held == b0 || held == b1);
    p.fb->removeBend(held);
    EXPECT_EQ(record->getBend(), nullptr);
    EXPECT_EQ(record->getSide(), -1);
}
}  // namespace
