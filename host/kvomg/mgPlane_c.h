#pragma once
// Infinite lines and planes. A tolerance below 0 stands for the default one.

#include "mgPoint_c.h"

class mgLine_c {
public:
    mgLine_c() = default;
    mgLine_c(const mgPoint_c& point, const mgVector_c& direction) : p_(point), d_(direction) {}
    const mgPoint_c& getPoint() const { return p_; }
    const mgUnitVector_c& getDirection() const { return d_; }
    const mgPoint_c& rootPoint() const { return p_; }
    const mgUnitVector_c& direction() const { return d_; }
    void setRootPoint(const mgPoint_c& p) { p_ = p; }
    // Moves the line by the transform.
    mgLine_c& operator*=(const mgXform_c& x);
    // The foot of p on the line.
    mgPoint_c pointPerp(const mgPoint_c& p) const;
    double distance(const mgPoint_c& p) const { return p.distance(pointPerp(p)); }
    bool isPointOn(const mgPoint_c& p, double tol = -1.0) const;

private:
    mgPoint_c p_;
    mgUnitVector_c d_;
};

class mgPlane_c {
public:
    mgPlane_c() : n_(0, 0, 1) {}
    mgPlane_c(const mgPoint_c& point, const mgVector_c& normal) : p_(point), n_(normal) {}
    const mgPoint_c& getPoint() const { return p_; }
    const mgUnitVector_c& getNormal() const { return n_; }
    const mgPoint_c& rootPoint() const { return p_; }
    const mgUnitVector_c& normal() const { return n_; }
    void setRootPoint(const mgPoint_c& p) { p_ = p; }
    // Moves the plane by the transform.
    mgPlane_c& operator*=(const mgXform_c& x);
    // The foot of p on the plane.
    mgPoint_c pointPerp(const mgPoint_c& p) const;
    // Signed distance of p along the normal.
    double distance(const mgPoint_c& p) const { return (p - p_).dot(n_.vector()); }
    bool isPointOn(const mgPoint_c& p, double tol = -1.0) const;
    // The same set of points: parallel normals (either sense) and the other
    // plane's point on this one.
    bool isEquivalent(const mgPlane_c& other, double tol = -1.0) const;

private:
    mgPoint_c p_;
    mgUnitVector_c n_;
};
