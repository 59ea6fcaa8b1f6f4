/*
 * Builds a small sheet-metal feature history in a caller's model and prints what such a model
 * holds. The builder returns the process-bends feature, which is also what the bend printer starts
 * from. The history printer walks the model's features in order and hands each process-bends
 * feature to the bend printer. The face search stands apart: it looks through the faces of a body
 * and needs nothing from the other functions.
 */
#include "sheetmetal_demo_part.h"

#include "gcBody_w.h"
#include "kvosmm_report.h"
#include "moBendAllowData_c.h"
#include "moDisplayDim_c.h"
#include "moFixedFaceInFlat_c.h"
#include "moFlattenBends_c.h"
#include "moModel_c.h"
#include "moOneBend_c.h"
#include "moProcessBends_c.h"
#include "moProfileFeature_c.h"
#include "moSheetMetal_c.h"
#include "suArrays.h"

#include <cstdio>

namespace {
constexpr double pi = 3.14159265358979323846;
}  // namespace

// The order of creation follows the dependencies: the flatten feature takes the sheet-metal
// feature, and the process-bends feature takes both. Each is added to the model before a later one
// refers to it.
moProcessBends_c* build_sheetmetal_demo_part(moModel_c& model)
{
    moBendAllowData_c allowance(moBendAllowData_c::kFactor, 0.45, 0.0, nullptr, nullptr);
    auto* sm = new moSheetMetal_c(&model, nullptr, 2.0, &allowance);
    model.addFeature(sm);
    sm->setThickness(1.5);
    sm->setAutoReliefRatio(0.5);
    auto* fb = new moFlattenBends_c(&model, sm, -1.0, nullptr);
    model.addFeature(fb);
    auto* sketch = new moProfileFeature_c(&model, mgPoint_c(0, 0, 0), mgVector_c(0, 0, 1), mgVector_c(1, 0, 0));
    model.addFeature(sketch);
    auto* pb = new moProcessBends_c(&model, fb, sm);
    model.addFeature(pb);
    // In radians: 90, 45 and 120 degrees.
    const double angles[3] = {pi / 2, pi / 4, 2 * pi / 3};
    // The bend lines run from y = 0 to y = 40 at x = 20, 40 and 60. For i = 1 the line is at x =
    // 40, with angle pi / 4 and 2 as the last argument.
    for (int i = 0; i < 3; ++i)
        kvosmm_add_line_bend(fb, sketch, mgPoint_c(20.0 * (i + 1), 0, 0), mgPoint_c(20.0 * (i + 1), 40, 0), 1,
                             angles[i], i + 1);
    return pb;
}

// The array is filled with untyped pointers, so each is cast back to a bend. They are borrowed and
// not deleted here.
void print_sheetmetal_bends(moProcessBends_c* pb, const char* indent)
{
    suPtrArray bends;
    const int n = pb->getAllBends(&bends, 1);
    std::printf("%s%d bends, in bend order:\n", indent, n);
    for (int i = 0; i < bends.GetSize(); ++i) {
        auto* bend = static_cast<moOneBend_c*>(bends[i]);
        CString name;
        bend->getTypeName(name);
        std::printf("%s  %s %d: type %d, angle %.1f deg, order %d, radius in force %g\n", indent, name.GetString(),
                    bend->getBendId(), bend->getType(), bend->getAngle() * 180.0 / pi, bend->getOrder(),
                    bend->getCommonBendData().getBendRadius());
    }
}

void print_sheetmetal_history(moModel_c& model, const char* indent)
{
    for (int i = 0; i < model.getFeatureCount(); ++i) {
        moFeature_c* f = model.getFeatureAt(i);
        CString type;
        f->getTypeName(type);
        std::printf("%s%s (%s)", indent, type.GetString(), f->GetRuntimeClass()->m_lpszClassName);
        if (f->IsKindOf(RUNTIME_CLASS(moSheetMetal_c))) {
            auto* sm = static_cast<moSheetMetal_c*>(f);
            // The allowance data may be null; the line then shows kind -1 and K-factor 0. A
            // missing thickness dimension likewise prints as 0.
            const moBendAllowData_c* data = sm->getCommonBendData().getAllowanceData();
            std::printf(": bend radius %g, allowance kind %d, K-factor %g, thickness dimension %g, relief ratio %g",
                        sm->getCommonBendData().getBendRadius(), data ? data->getKind() : -1,
                        data ? data->getKfactor() : 0.0, sm->getThicknessDim() ? sm->getThicknessDim()->getValue() : 0.0,
                        sm->getAutoReliefRatio());
        } else if (f->IsKindOf(RUNTIME_CLASS(moFlattenBends_c))) {
            std::printf(": %d bends", static_cast<moFlattenBends_c*>(f)->getBendCount());
        } else if (f->IsKindOf(RUNTIME_CLASS(moProfileFeature_c))) {
            auto* p = static_cast<moProfileFeature_c*>(f);
            std::printf(": %zu lines, editable %d, plane editable %d", p->getSketch()->getLinArr().size(),
                        p->isSketchEditable(), p->isSketchPlaneEditable());
        } else if (f->IsKindOf(RUNTIME_CLASS(moProcessBends_c))) {
            auto* pb = static_cast<moProcessBends_c*>(f);
            std::printf(": follows %s, %d bends of its own", pb->getFlatten() ? "its flatten" : "no flatten",
                        pb->getBendCount());
        }
        std::printf("\n");
        // Done after the line break, so the bend list starts on a line of its own below its
        // feature.
        if (f->IsKindOf(RUNTIME_CLASS(moProcessBends_c)))
            print_sheetmetal_bends(static_cast<moProcessBends_c*>(f), "    ");
    }
}

// Returns the first planar face whose normal matches +Z and which contains the point, both within
// 1e-9. A null body or no match gives null, so callers must check the result.
gcFace_w* sheetmetal_up_face(const gcBody_w* body, const mgPoint_c& p)
{
    for (gcFace_w* f = body ? body->getFirstFace() : nullptr; f; f = f->getNextInBody()) {
        // This test has to come before the cast below, which treats the surface as a plane.
        if (!f->isPlanar())
            continue;
        mgPlane_c plane;
        static_cast<const gcPlane_w*>(f->getSurface())->getPlane(plane);
        if (plane.getNormal().vector().isSameDirection(mgVector_c(0, 0, 1), 1e-9) && f->isPointOn(p, 1e-9) > 0)
            return f;
    }
    return nullptr;
}
