#pragma once
// Surface values of the framework: sphere, cone (the cylinder is a cone of
// zero half angle), torus, surface of linear extrusion and surface of
// revolution. Like the other geometry values they keep what they are given;
// the evaluations build the orthonormal frame they need from the stored
// vectors.
//
// Surface types (FH_Surface3D::type): 1 plane (fh_geom.h), 2 sphere, 4 cone,
// 5 torus, 6 B-spline, 7 surface of linear extrusion, 8 surface of revolution.

#include "kvoxltr_api.h"
#include "fh_curve.h"
#include "fh_geom.h"
#include "fh_knots.h"

#include <memory>

// The frame of an elementary surface: z the axis normalised, x the reference
// vector projected onto the plane normal to z and normalised (the default
// reference direction of the axis when that leaves nothing), y = z x x.
struct KVOXLTR_API FH_SurfaceFrame {
    FH_SurfaceFrame(const FH_Pt3& axis, const FH_Pt3& ref);
    FH_Pt3 x, y, z;
    // cos(u) x + sin(u) y.
    FH_Pt3 radial(double u) const;
};

// A sphere: centre, radius, reference vector, axis and a sense flag.
// Point (u, v): centre + r cos v (cos u x + sin u y) + r sin v z.
class KVOXLTR_API FH_Sphere : public FH_Surface3D {
public:
    FH_Sphere(const FH_Pt3& centre, double radius, const FH_Pt3& ref, const FH_Pt3& axis, int sense)
        : centre_(centre), radius_(radius), ref_(ref), axis_(axis), sense_(sense)
    {
    }
    int type() const override { return 2; }
    FH_CatDesc name() const override;
    const FH_Pt3& centre() const { return centre_; }
    double radius() const { return radius_; }
    const FH_Pt3& ref() const { return ref_; }
    const FH_Pt3& axis() const { return axis_; }
    int sense() const { return sense_; }
    FH_Pt3 evaluate(double u, double v) const;

private:
    FH_Pt3 centre_;
    double radius_;
    FH_Pt3 ref_;
    FH_Pt3 axis_;
    int sense_;
};

// A circular cone: centre, axis, major-axis vector (its length is the radius
// at the centre, its direction the reference direction), the sine and cosine
// of the half angle, a sense flag and the ratio of the minor to the major axis
// (1 for a circular section). The radius grows along the axis for a positive
// sine. Point (u, v): centre + (r + v s / c) (cos u x + sin u y) + v z.
class KVOXLTR_API FH_Cone : public FH_Surface3D {
public:
    FH_Cone(const FH_Pt3& centre, const FH_Pt3& axis, const FH_Pt3& major, double sine, double cosine, int sense,
            double ratio)
        : centre_(centre), axis_(axis), major_(major), sine_(sine), cosine_(cosine), sense_(sense), ratio_(ratio)
    {
    }
    int type() const override { return 4; }
    FH_CatDesc name() const override;
    const FH_Pt3& centre() const { return centre_; }
    const FH_Pt3& axis() const { return axis_; }
    const FH_Pt3& major_axis() const { return major_; }
    double sine_angle() const { return sine_; }
    double cosine_angle() const { return cosine_; }
    int sense() const { return sense_; }
    double ratio() const { return ratio_; }
    double radius() const { return major_.norm(); }
    // Nonzero when the half angle is zero (sine 0 within the real tolerance).
    int is_cylinder() const;
    // Posts BL_ASSERTION_FAILURE for a cosine of 0 (a flat "cone").
    FH_Pt3 evaluate(double u, double v) const;

private:
    FH_Pt3 centre_;
    FH_Pt3 axis_;
    FH_Pt3 major_;
    double sine_;
    double cosine_;
    int sense_;
    double ratio_;
};

// A torus: centre, axis, major and minor radius, reference vector, sense flag.
// Point (u, v): centre + (R + r cos v) (cos u x + sin u y) + r sin v z.
class KVOXLTR_API FH_Torus : public FH_Surface3D {
public:
    FH_Torus(const FH_Pt3& centre, const FH_Pt3& axis, double major_radius, double minor_radius, const FH_Pt3& ref,
             int sense)
        : centre_(centre), axis_(axis), major_(major_radius), minor_(minor_radius), ref_(ref), sense_(sense)
    {
    }
    int type() const override { return 5; }
    FH_CatDesc name() const override;
    const FH_Pt3& centre() const { return centre_; }
    const FH_Pt3& axis() const { return axis_; }
    double major_radius() const { return major_; }
    double minor_radius() const { return minor_; }
    const FH_Pt3& ref() const { return ref_; }
    int sense() const { return sense_; }
    FH_Pt3 evaluate(double u, double v) const;

private:
    FH_Pt3 centre_;
    FH_Pt3 axis_;
    double major_;
    double minor_;
    FH_Pt3 ref_;
    int sense_;
};

// The point of a line, conic or B-spline curve at t; another curve type is
// an assertion.
KVOXLTR_API FH_Pt3 fh_curve_point(const FH_Curve3D& curve, double t);

// A curve swept along a vector; the surface owns its curve.
// Point over the curve point p at v: p + v * vector.
class KVOXLTR_API FH_ExtrudedSurface : public FH_Surface3D {
public:
    FH_ExtrudedSurface(std::unique_ptr<FH_Curve3D> curve, const FH_Pt3& vector)
        : curve_(std::move(curve)), vector_(vector)
    {
    }
    int type() const override { return 7; }
    FH_CatDesc name() const override;
    const FH_Curve3D* curve() const { return curve_.get(); }
    const FH_Pt3& vector() const { return vector_; }
    FH_Pt3 point_over(const FH_Pt3& curve_point, double v) const { return curve_point + vector_ * v; }
    // The point over the curve's point at u (a line, conic or B-spline curve;
    // another curve type is an assertion).
    FH_Pt3 evaluate(double u, double v) const;

private:
    std::unique_ptr<FH_Curve3D> curve_;
    FH_Pt3 vector_;
};

// A curve revolved about an axis line (a point and a direction); the surface
// owns its curve. Point over the curve point p at angle v: p turned by v
// (right hand about the axis) about the line.
class KVOXLTR_API FH_RevolvedSurface : public FH_Surface3D {
public:
    FH_RevolvedSurface(std::unique_ptr<FH_Curve3D> curve, const FH_Pt3& point, const FH_Pt3& axis)
        : curve_(std::move(curve)), point_(point), axis_(axis)
    {
    }
    int type() const override { return 8; }
    FH_CatDesc name() const override;
    const FH_Curve3D* curve() const { return curve_.get(); }
    const FH_Pt3& axis_point() const { return point_; }
    const FH_Pt3& axis() const { return axis_; }
    FH_Pt3 point_over(const FH_Pt3& curve_point, double v) const;
    // The curve's point at u turned by v (curve types as for the extrusion).
    FH_Pt3 evaluate(double u, double v) const;

private:
    std::unique_ptr<FH_Curve3D> curve_;
    FH_Pt3 point_;
    FH_Pt3 axis_;
};

// The control net of a B-spline surface: one row per u index, each row the
// points along v.
using FH_4dCPnet = std::vector<FH_4dCPvector>;

// A tensor-product B-spline surface over a u and a v knot sequence and a
// homogeneous control net; u_closed and v_closed are the closed flags.
class KVOXLTR_API FH_Bs3Surface : public FH_Surface3D {
public:
    FH_Bs3Surface(FH_KnotSeq u_knots, FH_KnotSeq v_knots, FH_4dCPnet net, int u_closed_flag, int v_closed_flag);
    int type() const override { return 6; }
    FH_CatDesc name() const override;
    // 1 when both sequences are sane, the net has u_knots().n_cp() rows of
    // v_knots().n_cp() points each, and every weight is positive and finite.
    int sanity() const override;

    const FH_KnotSeq& u_knots() const { return u_knots_; }
    const FH_KnotSeq& v_knots() const { return v_knots_; }
    int u_degree() const { return u_knots_.degree(); }
    int v_degree() const { return v_knots_.degree(); }
    // All homogeneous points, u-major (the arguments 0, 0, 0 select them all;
    // no other selection is offered).
    const FH_4dCPnet& control_plgn(int = 0, int = 0, int = 0) const { return net_; }
    int n_u_cp() const { return static_cast<int>(net_.size()); }
    // Points of the first row; 0 without rows.
    int n_v_cp() const { return net_.empty() ? 0 : static_cast<int>(net_.front().size()); }
    // Nonzero when the weights differ.
    int is_rational() const;
    // Sets a closed flag when the first and the last row (or column) coincide.
    void fix_periodicity();
    int u_closed = 0;
    int v_closed = 0;

    // The point at (u, v), each clamped to its range; the surface must be sane.
    FH_Pt3 evaluate(double u, double v) const;

private:
    FH_KnotSeq u_knots_;
    FH_KnotSeq v_knots_;
    FH_4dCPnet net_;
};
