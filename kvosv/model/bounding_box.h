#pragma once
// The extent of a set of points.

#include "model/vector2.h"

#include <cstdint>

struct bounding_box {
    std::int32_t count = 0;
    double minx = 0.0;
    double maxx = 0.0;
    double miny = 0.0;
    double maxy = 0.0;

    void clear();
    void add_point(const vector2& p);
    // The larger of the two extents.
    double size() const;
    vector2 center() const;
    int has_several_points() const { return count > 1 ? 1 : 0; }
};
