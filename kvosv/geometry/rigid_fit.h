#pragma once
// The rigid placement that carries one geometry onto another (and tests a
// second pair against it), and the comparison of a geometry's two node
// transforms.

#include "geometry/placed_geometry.h"
#include "model/transform2.h"

// Composes into t the placement carrying g1 onto g2; with g3 (g4 then
// required) tests whether the same placement carries g3 onto g4. Answers 1
// when it fits (always without a second pair), 0 when the second pair misses;
// t then already holds the placement. With rotate 0 only translations are
// composed, and ellipses, parametric curves and sets must already agree in
// rotation.
int fit_transform(transform2& t, const placed_geometry& g1, const placed_geometry& g2, const placed_geometry* g3,
                  const placed_geometry* g4, int rotate);

// What differs between a geometry seen through its second node transform and
// through its first: sum of these bits.
enum moved_freedom {
    MOVED_RADIUS = 1,
    MOVED_MAJOR_RADIUS = 2,
    MOVED_MINOR_RADIUS = 4,
    MOVED_DIRECTION = 8,
    MOVED_POSITION = 16
};
// through_second and through_first: the same geometry with its second and its
// first node transform as the active one. Lines, parametric curves and sets
// report a turn as 24.
int moved_freedom_mask(const placed_geometry& through_second, const placed_geometry& through_first);
