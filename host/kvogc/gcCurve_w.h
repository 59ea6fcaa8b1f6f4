#pragma once
// The geometry kernel's curve handle: a point and derivatives at a parameter,
// the end parameters and the end points. The concrete curves are analytic.

#include "mgPoint_c.h"

class gcCurve_w {
public:
    virtual ~gcCurve_w() = default;
    virtual void getParamPnt(double t, mgPoint_c& point) const = 0;
    // First and second derivative vectors at t; either pointer may be null.
    virtual void getParamDerivs(double t, mgVector_c* first, mgVector_c* second) const = 0;
    virtual void getEndParams(double& start, double& end) const = 0;
    void getEndPts(mgPoint_c& start, mgPoint_c& end) const;
};

// The segment from a to b, parameter 0 to 1.
class gcSegment_w : public gcCurve_w {
public:
    gcSegment_w(const mgPoint_c& a, const mgPoint_c& b) : a_(a), b_(b) {}
    void getParamPnt(double t, mgPoint_c& point) const override;
    void getParamDerivs(double t, mgVector_c* first, mgVector_c* second) const override;
    void getEndParams(double& start, double& end) const override;

private:
    mgPoint_c a_, b_;
};

// The circular arc about a centre in the xy plane from angle t0 to t1
// (counter-clockwise); t0 = 0, t1 = 2 pi is a closed circle.
class gcArc_w : public gcCurve_w {
public:
    gcArc_w(const mgPoint_c& centre, double radius, double t0, double t1)
        : centre_(centre), radius_(radius), t0_(t0), t1_(t1)
    {
    }
    void getParamPnt(double t, mgPoint_c& point) const override;
    void getParamDerivs(double t, mgVector_c* first, mgVector_c* second) const override;
    void getEndParams(double& start, double& end) const override;

private:
    mgPoint_c centre_;
    double radius_, t0_, t1_;
};

// The full circle about a centre, parameter 0 to 2 pi; a closed curve: the
// parameter is taken modulo the period, so both end points are the same point.
class gcCircle_w : public gcArc_w {
public:
    gcCircle_w(const mgPoint_c& centre, double radius);
    void getParamPnt(double t, mgPoint_c& point) const override;
};

// The planar cubic (x(t), y(t)) = sum c[k] t^k, k = 0..3, for t in [t0, t1].
class gcCubic_w : public gcCurve_w {
public:
    gcCubic_w(const double cx[4], const double cy[4], double t0, double t1);
    void getParamPnt(double t, mgPoint_c& point) const override;
    void getParamDerivs(double t, mgVector_c* first, mgVector_c* second) const override;
    void getEndParams(double& start, double& end) const override;

private:
    double cx_[4], cy_[4], t0_, t1_;
};
