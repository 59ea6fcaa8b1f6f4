#pragma once
// A sheet-metal part on a bent body made by OpenCASCADE: the body brought in
// through an imported-body feature, then a sheet-metal feature (bend radius
// 3 mm, K-factor 0.45) with a fixed face, its flatten and the sketch after
// it; faces found by their plane, and the flatten's bend search run on the
// part's body.

#include "gcBendData_c.h"
#include "gcBody_w.h"
#include "moBendAllowData_c.h"
#include "moCompBEntRef_c.h"
#include "moFlattenBends_c.h"
#include "moOneBend_c.h"
#include "moPart_c.h"
#include "moProfileFeature_c.h"
#include "moSheetMetal_c.h"
#include "occt_builders.h"

#include <gtest/gtest.h>

#include <memory>

constexpr double mm = 0.001;

class bent_part {
public:
    explicit bent_part(const occt_shape& shape) : imported(new moImported_c(&part, shape))
    {
        part.addFeature(imported);
        utStatus_c status;
        part.regenerateBody(status);
    }
    gcBody_w* body() const { return part.getBody(); }

    // The planar face of normal n on which p lies (inside or on its boundary); null when none.
    gcFace_w* plane_face(const mgVector_c& n, const mgPoint_c& p) const
    {
        for (gcFace_w* f = body()->getFirstFace(); f; f = f->getNextInBody()) {
            if (!f->isPlanar())
                continue;
            mgPlane_c plane;
            static_cast<const gcPlane_w*>(f->getSurface())->getPlane(plane);
            if (plane.getNormal().vector().isSameDirection(n, 1e-9) && f->isPointOn(p, 1e-9) > 0)
                return f;
        }
        return nullptr;
    }
    gcFace_w* cylinder_face() const
    {
        for (gcFace_w* f = body()->getFirstFace(); f; f = f->getNextInBody())
            if (f->isCylindrical())
                return f;
        return nullptr;
    }

    // The sheet-metal features with `fixed` (null: none) as fixed face; a
    // flatten of the given class. The allowance: K-factor 0.45 unless given.
    template <class Flatten = moFlattenBends_c>
    Flatten* make_sheet_metal(gcFace_w* fixed, const moBendAllowData_c* allowance = nullptr)
    {
        moBendAllowData_c data(moBendAllowData_c::kFactor, 0.45, 0.0, nullptr, nullptr);
        moCompFace_c ref(fixed, part.getSelfComponent());
        sm = new moSheetMetal_c(&part, fixed ? &ref : nullptr, 3 * mm, allowance ? allowance : &data);
        part.addFeature(sm);
        auto* flatten = new Flatten(&part, sm, -1.0, nullptr);
        fb = flatten;
        part.addFeature(fb);
        auto* plane = new moRefPlane_c(nullptr, nullptr);
        plane->setData(new moFixedRefPlnData_c(mgPoint_c(0, 0, 0), mgUnitVector_c(0, 1, 0), plane));
        sketch = new moProfileFeature_c(fb, part.getSelfComponent(), plane, nullptr, 0);
        part.addFeature(sketch);
        return flatten;
    }
    utStatus_c find()
    {
        utStatus_c status(-1, -1);
        const utStatus_c answered = fb->findBends(&status, body());
        EXPECT_EQ(answered, status);
        return status;
    }
    gcBendData_c* record(int i) const { return fb->getBendDataArray().at(static_cast<size_t>(i)); }
    moOneBend_c* bend(int i) const { return fb->getBend(i); }

    moPart_c part;
    moImported_c* imported;
    moSheetMetal_c* sm = nullptr;
    moFlattenBends_c* fb = nullptr;
    moProfileFeature_c* sketch = nullptr;
};
