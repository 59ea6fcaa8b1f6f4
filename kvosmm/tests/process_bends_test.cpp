// The process-bends regeneration: a part's flat pattern folded back along the
// bends its flatten found and the lines of its bend sketch, and the bend-line
// pass that turns those lines into bends.

#include "bendLines.h"
#include "bend_table_fixture.h"
#include "bent_part_fixture.h"
#include "moDisplayDim_c.h"
#include "moFixedFaceInFlat_c.h"
#include "moProcessBends_c.h"
#include "moRefPlane_c.h"
#include "sgSketch.h"
#include "occt_kernel.h"

#include <array>
#include <cmath>

namespace {
using body_ptr_t = std::unique_ptr<gcBody_w, void (*)(gcBody_w*)>;
const mgVector_c up(0, 0, 1);
constexpr double T = 2 * mm, W = 20 * mm;

// A table in metres whose radii (1 and 2 mm) stop below the bends' 3 mm.
std::string small_radii_table()
{
    const bend_grid g{{0.002, 0.003}, {45.0, 90.0, 135.0}, {0.001, 0.002}, [](int, int, int) { return 0.004; }};
    const std::string name = "process-small-radii.btl";
    write_text(name, bend_table_text(g));
    return name;
}

// The process-bends feature after the part's flatten, with its bend sketch
// on the top face's plane (z = T); answers the sketch.
moProfileFeature_c* add_process_bends(bent_part& p, moProcessBends_c*& pb)
{
    pb = new moProcessBends_c(&p.part, p.fb, p.sm);
    p.part.addFeature(pb);
    auto* plane = new moRefPlane_c(nullptr, nullptr);
    plane->setData(new moFixedRefPlnData_c(mgPoint_c(0, 0, T), mgUnitVector_c(0, 0, 1), plane));
    auto* sketch = new moProfileFeature_c(pb, p.part.getSelfComponent(), plane, nullptr, 0);
    pb->addFeature(sketch, nullptr, 0);
    sketch->setSketchXforms();
    return sketch;
}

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

namespace {
// A sketch line on the plate's top face from (x, 0) to (x, 40) mm, permanent.
int sketch_line(moProfileFeature_c* sketch, double x)
{
    sgSketch* sk = sketch->getSketch();
    const mgXform_c& M2S = sketch->getModelToSketchXform();
    const int a = sk->addNewPoint(M2S.apply(mgPoint_c(x, 0, T)), sgPointNormal, 0);
    const int b = sk->addNewPoint(M2S.apply(mgPoint_c(x, 40 * mm, T)), sgPointNormal, 0);
    const int line = sk->addLine(a, b, 0);
    sk->setPermanent(line, true);
    return line;
}

int marker_points(const sgSketch* sk)
{
    int n = 0;
    for (int id : sk->getPntArr())
        n += sk->getPointType(id) == sgPointMarker ? 1 : 0;
    return n;
}
}  // namespace

TEST(ProcessBends, SketchedLinesOnAPlateFoldAboutTheMarkedFace)
{
    bent_part p(occt_sheetmetal_plate());  // 60 x 40 x 2 mm
    gcFace_w* top = p.plane_face(up, mgPoint_c(30 * mm, 20 * mm, T));
    ASSERT_TRUE(top);
    moBendAllowData_c data(moBendAllowData_c::kFactor, 0.5, 0.0, nullptr, nullptr);
    p.make_sheet_metal(top, &data);
    moProcessBends_c* pb = nullptr;
    auto* sketch = add_process_bends(p, pb);
    utStatus_c status;
    gcBody_w* body = p.part.regenerateBody(status);
    // No line yet: the plate as it is, nothing to fold.
    ASSERT_TRUE(body);
    EXPECT_TRUE(status.isOk()) << status.getMessageId();
    EXPECT_EQ(pb->getBendCount(), 0);
    EXPECT_EQ(pb->forceBodyToDumpTessellation(), 0);
    EXPECT_NEAR(body->volume() / (mm * mm * mm), 4800, 1e-6);

    // Three lines across the plate, the marker between the first two.
    const int lines[3] = {sketch_line(sketch, 15 * mm), sketch_line(sketch, 30 * mm), sketch_line(sketch, 50 * mm)};
    sgSketch* sk = sketch->getSketch();
    const int marker =
        sk->addNewPoint(sketch->getModelToSketchXform().apply(mgPoint_c(22 * mm, 20 * mm, T)), sgPointMarker, 0);
    sk->setPermanent(marker, true);
    p.fb->setNeedsUpdate(1, 1);
    body = p.part.regenerateBody(status);
    ASSERT_TRUE(body);
    EXPECT_TRUE(status.isOk()) << status.getMessageId();
    EXPECT_EQ(pb->getLastStatus().getSeverity(), utStatus_c::ok) << pb->getLastStatus().getMessageId();
    // New bends in the order first, second, third, folded at their right angle.
    ASSERT_EQ(pb->getBendCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pb->getBend(i)->getSketchLineId(), lines[i]);
        EXPECT_NEAR(pb->getBend(i)->getAngle(), M_PI / 2, 1e-12);
    }
    EXPECT_EQ(p.fb->getBendDataCount(), 3);
    EXPECT_EQ(pb->forceBodyToDumpTessellation(), 1);
    // At K 0.5 the folded plate keeps the plate's volume; the marked face stays in place.
    EXPECT_EQ(body->check(), 0);
    EXPECT_NEAR(body->volume() / (mm * mm * mm), 4800, 1e-3);
    EXPECT_TRUE(p.plane_face(up, mgPoint_c(22 * mm, 20 * mm, T)));
    int cylinders = 0;
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody())
        cylinders += f->isCylindrical() ? 1 : 0;
    EXPECT_EQ(cylinders, 6);
    // The marker was consumed and the pass's own put on the fixed side.
    EXPECT_EQ(marker_points(sk), 1);
    EXPECT_FALSE(sk->isPoint(marker));
    // Each new bend's angle dimension is placed on its cylindrical face: its
    // plane is normal to the bend axis (along y).
    for (int i = 0; i < 3; ++i) {
        const moDisplayDim_c* angle = pb->getBend(i)->getAngleDim();
        ASSERT_TRUE(angle);
        EXPECT_TRUE(angle->getRefNormal().isParallelTo(mgVector_c(0, 1, 0))) << i;
    }
}

namespace {
// The plate with three sketched bend lines at x = 15, 30 and 50 mm, the
// marker between the first two, under the allowance `data`.
struct three_line_plate {
    explicit three_line_plate(const moBendAllowData_c& data) : p(occt_sheetmetal_plate())
    {
        p.make_sheet_metal(p.plane_face(up, mgPoint_c(30 * mm, 20 * mm, T)), &data);
        sketch = add_process_bends(p, pb);
        for (double x : {15 * mm, 30 * mm, 50 * mm})
            sketch_line(sketch, x);
        sgSketch* sk = sketch->getSketch();
        const int marker =
            sk->addNewPoint(sketch->getModelToSketchXform().apply(mgPoint_c(22 * mm, 20 * mm, T)), sgPointMarker, 0);
        sk->setPermanent(marker, true);
    }
    bent_part p;
    moProcessBends_c* pb = nullptr;
    moProfileFeature_c* sketch = nullptr;
};

int cylinders_in(const gcBody_w* body)
{
    int n = 0;
    for (gcFace_w* f = body ? body->getFirstFace() : nullptr; f; f = f->getNextInBody())
        n += f->isCylindrical() ? 1 : 0;
    return n;
}
}  // namespace

TEST(ProcessBends, RegenerationStatuses)
{
    const moBendAllowData_c kfactor(moBendAllowData_c::kFactor, 0.5, 0.0, nullptr, nullptr);
    {
        SCOPED_TRACE("a null body");
        three_line_plate plate(kfactor);
        utStatus_c status(123, 1);
        EXPECT_EQ(plate.pb->iRegenGeom(nullptr, 0, &status, 0), nullptr);
        EXPECT_EQ(status, utStatus_c(123, 1));
        EXPECT_EQ(plate.pb->forceBodyToDumpTessellation(), 0);
    }
    {
        SCOPED_TRACE("a flatten that did not finish");
        three_line_plate plate(kfactor);
        utStatus_c status;
        gcBody_w* flat = plate.p.part.regenerateBody(status);  // the sketch moved onto the flat plane
        ASSERT_TRUE(flat);
        plate.p.fb->setFlatDone(0);
        std::unique_ptr<gcBody_w, void (*)(gcBody_w*)> body(flat->copy(1, 1), [](gcBody_w* b) { b->destroy(0); });
        utStatus_c own;
        EXPECT_EQ(plate.pb->iRegenGeom(body.get(), 0, &own, 0), body.get());
        EXPECT_EQ(own, utStatus_c(20002, 2));
    }
    // The second of three folds fails: the body with the first fold, a
    // warning unless the cut failed.
    struct {
        const char* what;
        const char* call;
        int nth;
        utStatus_c expected;
    } failures[] = {
        {"the union of the second fold fails", "gc_uniteThreeBodies", 2, utStatus_c(20001, 1)},
        {"the cut of the second fold fails", "gc_imprintTheCut", 3, utStatus_c(20018, 2)},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.what);
        three_line_plate plate(kfactor);
        gc_ClearCallLog();
        gc_FailNthCall(c.call, c.nth);
        utStatus_c status;
        gcBody_w* body = plate.p.part.regenerateBody(status);
        gc_ClearCallLog();
        EXPECT_EQ(plate.pb->getLastStatus(), c.expected);
        ASSERT_TRUE(body);
        EXPECT_EQ(cylinders_in(body), 2);  // one bend folded
        EXPECT_EQ(body->check(), 0);
        EXPECT_NEAR(body->volume() / (mm * mm * mm), 4800, 1e-3);
    }
    for (int which : {0, 1}) {
        SCOPED_TRACE(which == 0 ? "a skip-marked record is not folded" : "a bend in state 1 is not folded");
        // The Z part's flat pattern, its two bends as the flatten found them.
        const double lengths[3] = {40 * mm, 30 * mm, 40 * mm};
        const double angles[2] = {M_PI / 2, -M_PI / 2};
        folded_back z(occt_bent_profile(lengths, angles, 2, W, T, 3 * mm), 0.5, 20 * mm);
        z.p.part.setRollbackPosition(z.pb);
        utStatus_c status;
        gcBody_w* pattern = z.p.part.regenerateBody(status);
        ASSERT_TRUE(pattern);
        ASSERT_EQ(z.p.fb->getBendDataCount(), 2);
        if (which == 0)
            z.p.fb->getBendDataArray()[0]->setSkipMark(1);
        else
            moOneBend_c::fromRecord(z.p.fb->getBendDataArray()[0])->setState(1);
        std::unique_ptr<gcBody_w, void (*)(gcBody_w*)> flat(pattern->copy(1, 1), [](gcBody_w* b) { b->destroy(0); });
        utStatus_c own;
        gcBody_w* body = z.pb->iRegenGeom(flat.get(), 0, &own, 0);
        ASSERT_TRUE(body);
        EXPECT_TRUE(own.isOk()) << own.getMessageId();
        EXPECT_EQ(cylinders_in(body), 2);  // the other bend only
        EXPECT_EQ(body->check(), 0);
        if (body != flat.get())
            body->destroy(0);
    }
    {
        SCOPED_TRACE("an allowance beyond the bend table warns and folds on");
        const CString table(small_radii_table().c_str());
        const moBendAllowData_c data(moBendAllowData_c::bendTable, 0.5, 0.0, &table, nullptr);
        three_line_plate plate(data);
        utStatus_c status;
        gcBody_w* body = plate.p.part.regenerateBody(status);
        ASSERT_TRUE(body);
        EXPECT_EQ(plate.pb->getLastStatus(), utStatus_c(20006, 1));
        EXPECT_EQ(cylinders_in(body), 6);
    }
    {
        SCOPED_TRACE("a bend that cannot number its faces loses the folded body");
        three_line_plate plate(kfactor);
        utStatus_c status;
        plate.p.part.regenerateBody(status);
        // A face of the flat body without an id is left over after the first fold.
        plate.p.part.setRollbackPosition(plate.pb);
        gcBody_w* pattern = plate.p.part.regenerateBody(status);
        ASSERT_TRUE(pattern);
        std::unique_ptr<gcBody_w, void (*)(gcBody_w*)> body(pattern->copy(1, 1), [](gcBody_w* b) { b->destroy(0); });
        gcAttrib_w::destroyAllOnEntity(body->getFirstFace(), &gcFaceIdAttrib_w::faceId_ad);
        utStatus_c own;
        EXPECT_EQ(plate.pb->iRegenGeom(body.get(), 0, &own, 0), nullptr);
        EXPECT_EQ(own, utStatus_c(20001, 2));
    }
}

TEST(ProcessBends, MarkersLinesAndOrdersOfTheBendLinePass)
{
    const moBendAllowData_c kfactor(moBendAllowData_c::kFactor, 0.5, 0.0, nullptr, nullptr);
    {
        SCOPED_TRACE("new bends take orders by level; the fixed line's bend holds the fixed face");
        three_line_plate plate(kfactor);
        utStatus_c status;
        plate.p.part.regenerateBody(status);
        ASSERT_EQ(plate.pb->getBendCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(plate.pb->getBend(i)->getOrder(), i + 1);
        moFixedFaceInFlat_c* fixed = plate.pb->getFixedFaceRecord();
        ASSERT_TRUE(fixed && fixed->getBend());
        EXPECT_EQ(fixed->getBend()->getOwner(), plate.pb);
        // Removing that bend clears the record and marks the flatten for update.
        plate.p.fb->setNeedsUpdate(0, 1);
        EXPECT_EQ(plate.pb->removeBend(fixed->getBend()), 1);
        EXPECT_EQ(plate.pb->getFixedFaceRecord()->getBend(), nullptr);
        EXPECT_NE(plate.p.fb->needsUpdate(0), 0);
        EXPECT_EQ(plate.pb->getBendCount(), 2);
    }
    {
        SCOPED_TRACE("of two markers only the last counts and only it is consumed");
        three_line_plate plate(kfactor);
        sgSketch* sk = plate.sketch->getSketch();
        // A first marker on the face beyond the third line, before the one between the first two.
        const std::vector<int> points = sk->getPntArr();
        const int last = points.back();
        sk->deleteEntity(last);
        const int first = sk->addNewPoint(
            plate.sketch->getModelToSketchXform().apply(mgPoint_c(55 * mm, 20 * mm, T)), sgPointMarker, 0);
        sk->setPermanent(first, true);
        const int second = sk->addNewPoint(
            plate.sketch->getModelToSketchXform().apply(mgPoint_c(22 * mm, 20 * mm, T)), sgPointMarker, 0);
        sk->setPermanent(second, true);
        utStatus_c status;
        gcBody_w* body = plate.p.part.regenerateBody(status);
        ASSERT_TRUE(body);
        EXPECT_TRUE(plate.pb->getLastStatus().isOk()) << plate.pb->getLastStatus().getMessageId();
        EXPECT_TRUE(sk->isPoint(first));
        EXPECT_FALSE(sk->isPoint(second));
        EXPECT_EQ(marker_points(sk), 2);  // the first and the pass's own
        EXPECT_TRUE(plate.p.plane_face(up, mgPoint_c(22 * mm, 20 * mm, T)));  // the marked face stayed
    }
    {
        SCOPED_TRACE("a moved marker off the flat sheet");
        three_line_plate plate(kfactor);
        sgSketch* sk = plate.sketch->getSketch();
        sk->setPoint(sk->getPntArr().back(), plate.sketch->getModelToSketchXform().apply(mgPoint_c(100 * mm, 20 * mm, T)));
        utStatus_c status;
        gcBody_w* body = plate.p.part.regenerateBody(status);
        EXPECT_EQ(plate.pb->getLastStatus(), utStatus_c(20045, 2));
        ASSERT_TRUE(body);
        EXPECT_EQ(cylinders_in(body), 0);
        EXPECT_EQ(plate.pb->getBendCount(), 0);
    }
    {
        SCOPED_TRACE("a down bend: its record runs back along the line, one thickness below");
        bent_part p(occt_sheetmetal_plate());
        p.make_sheet_metal(p.plane_face(up, mgPoint_c(30 * mm, 20 * mm, T)), &kfactor);
        moProcessBends_c* pb = nullptr;
        auto* sketch = add_process_bends(p, pb);
        sketch_line(sketch, 20 * mm);
        utStatus_c status;
        p.part.regenerateBody(status);
        ASSERT_EQ(pb->getBendCount(), 1);
        pb->getBend(0)->setBendSense(0);
        p.fb->setNeedsUpdate(1, 1);
        gcBody_w* body = p.part.regenerateBody(status);
        ASSERT_TRUE(body);
        EXPECT_TRUE(pb->getLastStatus().isOk()) << pb->getLastStatus().getMessageId();
        const gcBendData_c* r = pb->getBend(0)->findBendData(p.fb->getBendDataArray());
        ASSERT_TRUE(r);
        EXPECT_NEAR((r->getBendLineStart() - mgPoint_c(20 * mm, 40 * mm, 0)).length(), 0, 1e-12);
        EXPECT_NEAR((r->getBendLineEnd() - mgPoint_c(20 * mm, 0, 0)).length(), 0, 1e-12);
        EXPECT_NEAR(r->getPreBendNormal().z(), -1, 1e-12);
        // The moving side turned down: below the plate.
        mgPoint_c lo, hi;
        body->getBBox(lo, hi);
        EXPECT_LT(lo.z(), -10 * mm);
        EXPECT_EQ(body->check(), 0);
        EXPECT_NEAR(body->volume() / (mm * mm * mm), 4800, 1e-3);
    }
    {
        SCOPED_TRACE("no flat plane before the flatten ran");
        bent_part p(occt_sheetmetal_plate());
        p.make_sheet_metal(p.plane_face(up, mgPoint_c(30 * mm, 20 * mm, T)), &kfactor);
        moProcessBends_c pb(&p.part, p.fb, p.sm);
        utStatus_c status;
        mgPlane_c plane(mgPoint_c(1, 2, 3), mgVector_c(0, 1, 0));
        pb.getFlatPlane(status, plane);
        EXPECT_EQ(status, utStatus_c(20000, 2));
        EXPECT_NEAR(plane.getPoint().y(), 2, 0);
    }
}

namespace {
// The flat pattern of a bundled bent part (1: bracket, 2: Z) with its
// process-bends feature and bend sketch; lines in mm on the fixed face's plane.
struct bent_with_lines {
    bent_with_lines(int bends, const std::vector<std::array<double, 4>>& lines, const mgPoint_c* marker = nullptr)
        : p(shape(bends))
    {
        const moBendAllowData_c data(moBendAllowData_c::kFactor, 0.5, 0.0, nullptr, nullptr);
        p.make_sheet_metal(p.plane_face(up, mgPoint_c(20 * mm, W / 2, T)), &data);
        sketch = add_process_bends(p, pb);
        sgSketch* sk = sketch->getSketch();
        const mgXform_c& M2S = sketch->getModelToSketchXform();
        for (const auto& l : lines) {
            const int a = sk->addNewPoint(M2S.apply(mgPoint_c(l[0] * mm, l[1] * mm, T)), sgPointNormal, 0);
            const int b = sk->addNewPoint(M2S.apply(mgPoint_c(l[2] * mm, l[3] * mm, T)), sgPointNormal, 0);
            sk->setPermanent(sk->addLine(a, b, 0), true);
        }
        if (marker)
            sk->setPermanent(sk->addNewPoint(M2S.apply(*marker), sgPointMarker, 0), true);
        utStatus_c status;
        body = p.part.regenerateBody(status);
    }
    static occt_shape shape(int bends)
    {
        const double lengths[3] = {40 * mm, 30 * mm, 40 * mm};
        const double angles[2] = {M_PI / 2, -M_PI / 2};
        return occt_bent_profile(lengths, angles, bends, W, T, 3 * mm);
    }
    bent_part p;
    moProcessBends_c* pb = nullptr;
    moProfileFeature_c* sketch = nullptr;
    gcBody_w* body = nullptr;
};
}  // namespace

TEST(ProcessBends, LinesThePassCannotLevel)
{
    // The Z part's flat pattern at K 0.5: the zones from x = 40 to 40 + BA and
    // from 70 + BA to 70 + 2 BA; the last flange from 70 + 2 BA to 110 + 2 BA.
    const double BA = M_PI / 2 * (3 + 0.5 * 2);  // mm
    {
        SCOPED_TRACE("two groups of lines with no face between them");
        bent_with_lines b(2, {{10, 0, 10, 20}, {20, 0, 20, 20}, {100 + BA * 2, 0, 100 + BA * 2, 20},
                              {105 + BA * 2, 0, 105 + BA * 2, 20}});
        EXPECT_EQ(b.pb->getLastStatus(), utStatus_c(20018, 2));
        EXPECT_EQ(b.pb->getBendCount(), 0);
    }
    {
        SCOPED_TRACE("a marker on the flat sheet but on no side face of a line");
        const mgPoint_c marker(20 * mm, 10 * mm, T);
        bent_with_lines b(2, {{100 + BA * 2, 0, 100 + BA * 2, 20}}, &marker);
        EXPECT_EQ(b.pb->getLastStatus(), utStatus_c(20047, 2));
    }
}

TEST(ProcessBends, ALineOffTheStoredFlatBodyKeepsItsSecondSideFixed)
{
    // A plate whose top face is already cut in two at x = 30 mm: the fixed
    // face (x < 30) is the stored flat body; a line at x = 45 lies off it.
    body_ptr_t cut(gcBody_w::fromShape(occt_sheetmetal_plate()), [](gcBody_w* b) { b->destroy(0); });
    std::vector<gcEdge_w*> seam{gcEdge_w::make(mgPoint_c(30 * mm, 0, T), mgPoint_c(30 * mm, 40 * mm, T))};
    gcEntityList_c made;
    ASSERT_EQ(cut->imprintCurves(1, seam, mgVector_c(0, 0, -1), made), 0);
    seam.front()->destroy();
    bent_part p(cut->shape());
    const moBendAllowData_c data(moBendAllowData_c::kFactor, 0.5, 0.0, nullptr, nullptr);
    p.make_sheet_metal(p.plane_face(up, mgPoint_c(15 * mm, 20 * mm, T)), &data);
    moProcessBends_c* pb = nullptr;
    auto* sketch = add_process_bends(p, pb);
    sketch_line(sketch, 45 * mm);
    utStatus_c status;
    gcBody_w* body = p.part.regenerateBody(status);
    ASSERT_TRUE(body);
    EXPECT_TRUE(pb->getLastStatus().isOk()) << pb->getLastStatus().getMessageId();
    ASSERT_EQ(pb->getBendCount(), 1);
    EXPECT_EQ(pb->getBend(0)->getFixedSide(), 0);  // side 1 is fixed
    EXPECT_EQ(pb->getFixedFaceRecord(), nullptr);
    EXPECT_EQ(body->check(), 0);
}

TEST(ProcessBends, ASelfIntersectingResultWarnsUnlessAWarningCameFirst)
{
    for (bool warnedBefore : {false, true}) {
        SCOPED_TRACE(warnedBefore ? "after an allowance warning" : "a clean pass");
        const CString table(small_radii_table().c_str());
        const moBendAllowData_c data = warnedBefore
                                           ? moBendAllowData_c(moBendAllowData_c::bendTable, 0.5, 0.0, &table, nullptr)
                                           : moBendAllowData_c(moBendAllowData_c::kFactor, 0.5, 0.0, nullptr, nullptr);
        three_line_plate plate(data);
        gc_ClearCallLog();
        gc_FailNthCall("isSelfIntersecting", 1);
        utStatus_c status;
        gcBody_w* body = plate.p.part.regenerateBody(status);
        gc_ClearCallLog();
        ASSERT_TRUE(body);
        EXPECT_EQ(plate.pb->getLastStatus(), warnedBefore ? utStatus_c(20006, 1) : utStatus_c(20049, 1));
        EXPECT_EQ(cylinders_in(body), 6);
    }
}

TEST(ProcessBends, ALineWhoseBothSidesBorderKnownBendsIsRefused)
{
    // A line record and a known bend's record on the same imprinted edge:
    // both of the line's sides are side faces of the bend, so the line
    // touches fixed regions on both sides.
    body_ptr_t plate(gcBody_w::fromShape(occt_sheetmetal_plate()), [](gcBody_w* b) { b->destroy(0); });
    std::vector<gcEdge_w*> line{gcEdge_w::make(mgPoint_c(30 * mm, 0, T), mgPoint_c(30 * mm, 40 * mm, T))};
    gcEntityList_c made;
    ASSERT_EQ(plate->imprintCurves(1, line, mgVector_c(0, 0, -1), made), 0);
    line.front()->destroy();
    ASSERT_EQ(made.count(), 1);
    gcBendData_c known(gcBendData_c::cylindricalBend);
    bendLineRecords L, X;
    for (bendLineRecords* list : {&L, &X}) {
        auto r = std::make_unique<bendLineRecord>();
        r->edges.add(made[0]);
        r->bend = &known;  // neither record merges the edge away when freed
        list->push_back(std::move(r));
    }
    utStatus_c status;
    EXPECT_EQ(levelFromExistingBends(1, 0, L, status, X), 0);
    EXPECT_EQ(status, utStatus_c(20027, 2));
    // Through the levelling walk the pass reports the same.
    L.front()->level = -1;
    std::vector<int> ids{7}, sides;
    moProcessBends_c pb;
    utStatus_c walk;
    orderBendLines(walk, &pb, ids, L, -1, -1, nullptr, sides, X);
    EXPECT_EQ(walk, utStatus_c(20027, 2));
}

TEST(ProcessBends, MarkersAtTheStoredPlaceDeletedLinesAndOtherGroupsBends)
{
    const moBendAllowData_c kfactor(moBendAllowData_c::kFactor, 0.5, 0.0, nullptr, nullptr);
    for (double shift : {0.0, 1e-6}) {
        SCOPED_TRACE(shift == 0.0 ? "a marker where the record keeps it has not moved" : "a marker moved by 1 um");
        three_line_plate plate(kfactor);
        utStatus_c status;
        plate.p.part.regenerateBody(status);
        moFixedFaceInFlat_c* record = plate.pb->getFixedFaceRecord();
        ASSERT_TRUE(record && record->getBend());
        moOneBend_c* kept = record->getBend();
        // The record's marker put on the face beyond the third line; a marker
        // placed there is the stored one unless it moved.
        const mgPoint_c beyond = plate.sketch->getModelToSketchXform().apply(mgPoint_c(55 * mm, 20 * mm, T));
        record->setMarker(beyond.x(), beyond.y());
        sgSketch* sk = plate.sketch->getSketch();
        for (int id : sk->getPntArr())
            if (sk->getPointType(id) == sgPointMarker)
                sk->deleteEntity(id);
        const int marker = sk->addNewPoint(mgPoint_c(beyond.x() + shift, beyond.y(), 0), sgPointMarker, 0);
        sk->setPermanent(marker, true);
        plate.p.fb->setNeedsUpdate(1, 1);
        plate.p.part.regenerateBody(status);
        EXPECT_TRUE(plate.pb->getLastStatus().isOk()) << plate.pb->getLastStatus().getMessageId();
        EXPECT_FALSE(sk->isPoint(marker));  // consumed either way
        ASSERT_TRUE(plate.pb->getFixedFaceRecord());
        if (shift == 0.0)
            EXPECT_EQ(plate.pb->getFixedFaceRecord()->getBend(), kept);
        else
            EXPECT_EQ(plate.pb->getFixedFaceRecord()->getBend(), plate.pb->getBend(2));  // the third line's
    }
    {
        SCOPED_TRACE("a sketch without lines consumes no marker; bends of deleted lines go");
        three_line_plate plate(kfactor);
        utStatus_c status;
        plate.p.part.regenerateBody(status);
        ASSERT_EQ(plate.pb->getBendCount(), 3);
        sgSketch* sk = plate.sketch->getSketch();
        for (int id : sk->getLinArr())
            sk->deleteEntity(id);
        const int marker = sk->addNewPoint(mgPoint_c(0.01, 0.01, 0), sgPointMarker, 0);
        sk->setPermanent(marker, true);
        plate.p.fb->setNeedsUpdate(1, 1);
        gcBody_w* body = plate.p.part.regenerateBody(status);
        ASSERT_TRUE(body);
        EXPECT_TRUE(plate.pb->getLastStatus().isOk()) << plate.pb->getLastStatus().getMessageId();
        EXPECT_EQ(plate.pb->getBendCount(), 0);
        EXPECT_EQ(plate.p.fb->getBendDataCount(), 0);
        EXPECT_TRUE(sk->isPoint(marker));
        EXPECT_EQ(cylinders_in(body), 0);
        EXPECT_NEAR(body->volume() / (mm * mm * mm), 4800, 1e-6);
    }
    {
        SCOPED_TRACE("removing a bend that is not the feature's own marks nothing");
        const double lengths[3] = {40 * mm, 30 * mm, 40 * mm};
        const double angles[2] = {M_PI / 2, -M_PI / 2};
        folded_back bracket(occt_bent_profile(lengths, angles, 1, W, T, 3 * mm), 0.5, 20 * mm);
        ASSERT_EQ(bracket.p.fb->getBendCount(), 1);
        bracket.p.fb->setNeedsUpdate(0, 1);
        EXPECT_EQ(bracket.pb->removeBend(bracket.p.fb->getBend(0)), 0);
        EXPECT_EQ(bracket.p.fb->needsUpdate(0), 0);
        EXPECT_EQ(bracket.p.fb->getBendCount(), 1);
    }
}

TEST(ProcessBends, AFailingRenumberingWalkGivesNoOrders)
{
    // Two lines on two separate plates share no face: from the first, the
    // walk by edges never reaches the second, so it gives up and numbers
    // nothing (the bends keep the orders they have).
    gcBendData_c known(gcBendData_c::lineBend);
    std::vector<body_ptr_t> plates;
    bendLineRecords L;
    for (int i = 0; i < 2; ++i) {
        plates.emplace_back(gcBody_w::fromShape(occt_sheetmetal_plate()), [](gcBody_w* b) { b->destroy(0); });
        std::vector<gcEdge_w*> line{gcEdge_w::make(mgPoint_c(20 * mm, 0, T), mgPoint_c(20 * mm, 40 * mm, T))};
        gcEntityList_c made;
        ASSERT_EQ(plates.back()->imprintCurves(1, line, mgVector_c(0, 0, -1), made), 0);
        line.front()->destroy();
        ASSERT_EQ(made.count(), 1);
        auto r = std::make_unique<bendLineRecord>();
        r->edges.add(made[0]);
        r->bend = &known;
        L.push_back(std::move(r));
    }
    moProcessBends_c pb;
    pb.startLineOrderMap();
    renumberLines(&pb, {1, 2}, L);
    EXPECT_EQ(pb.getLineOrderMap(), nullptr);
    EXPECT_EQ(pb.getRenumberOrders(), 0);
    L.clear();
}
