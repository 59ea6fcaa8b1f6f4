#pragma once
// A geometry read into plain values, with its node transform already applied:
// what the analytic computations need of a point, line, circle or ellipse.
// The computations on geometry objects read their accessors into one of these.

#include "interface/zem_codes.h"
#include "model/vector2.h"

// The engine's own geometry types beside the public ZEM_g_type codes.
constexpr int circle_variant_type = 6;
constexpr int variable_type = 7;

// Centre C, unit major-axis direction u, major radius a, minor radius b
// (nothing requires a >= b).
struct ellipse_values {
    vector2 centre;
    vector2 direction{1.0, 0.0};
    double major = 0.0;
    double minor = 0.0;
};

struct plain_geometry {
    int type = ZEM_POINT;
    vector2 position;             // point, line point, centre
    vector2 direction{1.0, 0.0};  // unit: line direction, ellipse major axis
    double radius = 0.0;          // circle radius, ellipse major radius
    double minor_radius = 0.0;    // ellipse minor radius

    static plain_geometry point(const vector2& p);
    // The direction is made unit length (unit_vector), as the accessors do.
    static plain_geometry line(const vector2& a, const vector2& d);
    static plain_geometry circle(const vector2& c, double r, int type = ZEM_CIRCLE);
    static plain_geometry ellipse(const ellipse_values& e);
    // A geometry of a type these values cannot describe (parametric curve, set,
    // variable), known by its position only.
    static plain_geometry other(int type, const vector2& position);

    ellipse_values as_ellipse() const { return {position, direction, radius, minor_radius}; }
};

// Circle and circle variant.
int is_circle_type(int type);
