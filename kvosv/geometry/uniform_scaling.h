#pragma once
// A uniform scale about a centre, as the composite nodes compute it.

#include "model/vector2.h"

struct uniform_scaling {
    double scale = 1.0;
    vector2 centre;

    // |scale - 1| below the current res_angular.
    int is_identity() const;
    vector2 apply(const vector2& p) const { return centre + (p - centre) * scale; }
};
