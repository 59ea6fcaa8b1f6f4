#pragma once
// Flat strips and the bend records the fold works from: a box strip in
// metres on z = 0 to T, x from 0 to L, y from 0 to w, bent across its middle
// (the line x = L / 2 on its top face, the fixed side at x < L / 2, the top
// face the bend's inner side).

#include "gcBendData_c.h"
#include "gcBody_w.h"
#include "occt_bridge.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace fold_fixture {
constexpr double mm = 0.001;
constexpr double mm3 = 1e-9;
constexpr double pi = 3.14159265358979323846;

struct body_deleter {
    void operator()(gcBody_w* b) const
    {
        if (b)
            b->destroy(0);
    }
};
using body_ptr = std::unique_ptr<gcBody_w, body_deleter>;

inline body_ptr strip(double L, double w, double T)
{
    return body_ptr(gcBody_w::fromShape(occt_wrap(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), L, w, T).Shape())));
}

// A line bend's record across the strip at x = at (by default its middle),
// with or without its pre-bend normal.
inline std::unique_ptr<gcBendData_c> middle_bend(double L, double w, double T, double angle, double radius,
                                                 double at = -1.0, bool normal = true)
{
    auto record = std::make_unique<gcBendData_c>(gcBendData_c::lineBend);
    const double x = at < 0.0 ? L / 2.0 : at;
    record->setAngle(angle);
    record->setRadius(radius);
    record->setBendLineStart(mgPoint_c(x, 0, T));
    record->setBendLineEnd(mgPoint_c(x, w, T));
    if (normal)
        record->setPreBendNormal(mgUnitVector_c(mgVector_c(0, 0, 1)));
    record->setFixedToMovingDir(mgUnitVector_c(mgVector_c(1, 0, 0)));
    return record;
}
}  // namespace fold_fixture
