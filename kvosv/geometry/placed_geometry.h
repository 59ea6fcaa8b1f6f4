#pragma once
// A geometry as a geometry object holds it, with its active node transform:
// the plain-value form of a moved geometry. seen() answers what the accessors
// answer with the transform applied; the moves change only the transform.

#include "geometry/plain_geometry.h"
#include "model/transform2.h"

// g mapped by t: points by the point map, directions by the direction map
// (made unit), the circle and ellipse major radius times scale1, the ellipse
// minor radius times scale2.
plain_geometry transform_geometry(const plain_geometry& g, const transform2& t);

struct placed_geometry {
    plain_geometry held;  // the values read without the transform
    transform2 active;    // the active node transform

    placed_geometry() = default;
    explicit placed_geometry(const plain_geometry& g, const transform2& t = transform2()) : held(g), active(t) {}

    plain_geometry seen() const { return transform_geometry(held, active); }

    // The radius setters: when the new and the held radius are both above 0,
    // the active scale1 (scale2 for the minor radius) becomes their ratio;
    // nothing otherwise.
    void set_circle_radius(double r);
    void set_major_radius(double r);
    void set_minor_radius(double r);
};
