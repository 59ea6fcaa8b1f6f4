#pragma once
// Bodies of the kernel tests: the bundled bracket and plate, boxes, and
// helpers to find faces by kind and place.

#include "gcBody_w.h"
#include "occt_bridge.h"
#include "occt_builders.h"
#include "occt_kernel.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

constexpr double mm = 0.001;
constexpr double mm3 = 1e-9;

struct body_deleter {
    void operator()(gcBody_w* b) const
    {
        if (b)
            b->destroy(0);
    }
};
using body_ptr = std::unique_ptr<gcBody_w, body_deleter>;

inline body_ptr bracket()
{
    return body_ptr(gcBody_w::fromShape(occt_sheetmetal_bracket()));
}

inline body_ptr plate()
{
    return body_ptr(gcBody_w::fromShape(occt_sheetmetal_plate()));
}

// A box body from `corner` with sides (a, b, c), made by the kernel.
inline body_ptr box(const mgPoint_c& corner, double a, double b, double c)
{
    return body_ptr(gcBody_w::fromShape(
        occt_wrap(BRepPrimAPI_MakeBox(gp_Pnt(corner.x(), corner.y(), corner.z()), a, b, c).Shape())));
}

// The first face answering `test`.
template <class F>
gcFace_w* face_where(const gcBody_w& body, F test)
{
    for (gcFace_w* f = body.getFirstFace(); f; f = f->getNextInBody())
        if (test(f))
            return f;
    return nullptr;
}

// The planar face whose normal is `n` and whose plane passes through p.
inline gcFace_w* planar_face(const gcBody_w& body, const mgVector_c& n, const mgPoint_c& p)
{
    return face_where(body, [&](gcFace_w* f) {
        if (!f->isPlanar())
            return false;
        mgPlane_c plane;
        static_cast<const gcPlane_w*>(f->getSurface())->getPlane(plane);
        return plane.getNormal().vector().isSameDirection(n, 1e-9) && plane.isPointOn(p, 1e-9);
    });
}
