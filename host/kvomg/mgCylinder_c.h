#pragma once
// Cones and cylinders: a root point on the axis, a unit axis and a radius (a
// cylinder is a cone of constant radius).

#include "mgPoint_c.h"

class mgXform_c;

class mgCone_c {
public:
    mgCone_c() = default;
    mgCone_c(const mgPoint_c& root, const mgUnitVector_c& axis, double radius)
        : root_(root), axis_(axis), radius_(radius)
    {
    }
    const mgPoint_c& rootPoint() const { return root_; }
    const mgUnitVector_c& axis() const { return axis_; }
    double radius() const { return radius_; }
    void setRootPoint(const mgPoint_c& p) { root_ = p; }
    // Moves the root point and turns the axis; the radius stays.
    mgCone_c& operator*=(const mgXform_c& x);

private:
    mgPoint_c root_;
    mgUnitVector_c axis_;
    double radius_ = 0.0;
};

class mgCylinder_c : public mgCone_c {
public:
    mgCylinder_c() = default;
    mgCylinder_c(const mgPoint_c& root, const mgUnitVector_c& axis, double radius) : mgCone_c(root, axis, radius) {}
};
