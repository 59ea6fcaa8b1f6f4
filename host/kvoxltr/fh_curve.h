#pragma once
// Curve values of the framework: homogeneous control points, the 3D B-spline
// curve with its evaluation, and the conics (ellipse, hyperbola, parabola).
// Like the other geometry values they keep what they are given; evaluation
// normalises where a direction is needed.

#include "kvoxltr_api.h"
#include "fh_geom.h"
#include "fh_knots.h"

#include <vector>

// The values FH_Curve3D::type answers.
enum FH_CurveType {
    FH_LINE_CURVE = 1,
    FH_ELLIPSE_CURVE = 2,
    FH_BSPLINE_CURVE = 3,
    FH_HYPERBOLA_CURVE = 4,
    FH_PARABOLA_CURVE = 5,
};

// A homogeneous control point (w x, w y, w z, w).
class KVOXLTR_API FH_Pt4 {
public:
    FH_Pt4() = default;
    // The point p with weight w: (w p, w).
    FH_Pt4(const FH_Pt3& p, double w) : x_(p.x() * w), y_(p.y() * w), z_(p.z() * w), w_(w) {}
    static FH_Pt4 homogeneous(double x, double y, double z, double w);

    double x() const { return x_; }
    double y() const { return y_; }
    double z() const { return z_; }
    double w() const { return w_; }
    // The Cartesian point (x / w, y / w, z / w); the weight must not be 0.
    FH_Pt3 point() const;
    bool operator==(const FH_Pt4& o) const { return x_ == o.x_ && y_ == o.y_ && z_ == o.z_ && w_ == o.w_; }

private:
    double x_ = 0.0;
    double y_ = 0.0;
    double z_ = 0.0;
    double w_ = 1.0;
};

using FH_4dCPvector = std::vector<FH_Pt4>;

// A parameter interval of a curve, [low, high]; end condition 3: both ends
// belong to it.
class KVOXLTR_API FH_Domain {
public:
    FH_Domain(double low, double high, int end_condition = 3)
        : low_(low), high_(high), end_condition_(end_condition)
    {
    }
    double low() const { return low_; }
    double high() const { return high_; }
    int end_condition() const { return end_condition_; }

private:
    double low_;
    double high_;
    int end_condition_;
};

class KVOXLTR_API FH_Bs3Curve : public FH_Curve3D {
public:
    FH_Bs3Curve(FH_KnotSeq knots, FH_4dCPvector control_points, int closed);
    // The curve (a line, conic or B-spline) over the domain as a B-spline:
    // exact (lines of degree 1, conics as rational quadratics, B-splines cut
    // by knot insertion). A B-spline's domain is clamped to its range; a
    // domain running backwards gives the curve over it turned round.
    static FH_Bs3Curve create(const FH_Curve3D& curve, const FH_Domain& domain);
    // The run of the curve from the point nearest `start` to the point nearest
    // `end`, along the curve's direction: a line's run is the segment between
    // the two points; a closed curve (an ellipse, a closed B-spline) goes on
    // across its seam, and all the way round when the two points are one; on
    // an open curve a run that goes against the curve is turned round.
    static FH_Bs3Curve create(const FH_Curve3D& curve, const FH_Pt3& start, const FH_Pt3& end);
    // Turns the curve round: the same points, the parameter running the other
    // way over the same range.
    void reverse();
    int type() const override { return FH_BSPLINE_CURVE; }
    FH_CatDesc name() const override;
    // 1 when knots and control points fit together and every weight is
    // positive and finite.
    int sanity() const override;

    const FH_KnotSeq& knots() const { return knots_; }
    int degree() const { return knots_.degree(); }
    const FH_4dCPvector& control_plgn() const { return control_points_; }
    int n_cp() const { return static_cast<int>(control_points_.size()); }
    // Nonzero when the weights differ.
    int is_rational() const;
    // The closed flag: set by the constructor, and by fix_periodicity when the
    // first and the last control point coincide.
    int closed = 0;
    void fix_periodicity();

    // The parameter range (the knot vector's entries degree and n_cp).
    double start() const;
    double end() const;
    // The point at parameter t (clamped to the range); the curve must be sane.
    FH_Pt3 evaluate(double t) const;

private:
    FH_KnotSeq knots_;
    FH_4dCPvector control_points_;
};

// An ellipse: centre, normal, the major-axis vector (its length the major
// radius) and the ratio minor / major. A circle has ratio 1.
class KVOXLTR_API FH_Ellipse : public FH_Curve3D {
public:
    FH_Ellipse(const FH_Pt3& centre, const FH_Pt3& normal, const FH_Pt3& major_axis, double ratio)
        : centre_(centre), normal_(normal), major_axis_(major_axis), ratio_(ratio)
    {
    }
    int type() const override { return FH_ELLIPSE_CURVE; }
    FH_CatDesc name() const override;
    const FH_Pt3& centre() const { return centre_; }
    const FH_Pt3& normal() const { return normal_; }
    const FH_Pt3& major_axis() const { return major_axis_; }
    double ratio() const { return ratio_; }
    // The minor-axis vector: the unit normal x the major-axis vector, times the ratio.
    FH_Pt3 minor_axis() const;
    // centre + cos t major + sin t minor.
    FH_Pt3 evaluate(double t) const;

private:
    FH_Pt3 centre_;
    FH_Pt3 normal_;
    FH_Pt3 major_axis_;
    double ratio_;
};

// A hyperbola: centre, normal, the major-axis vector (length the semi-axis)
// and the imaginary-axis vector (length the imaginary semi-axis).
class KVOXLTR_API FH_Hyperbola : public FH_Curve3D {
public:
    FH_Hyperbola(const FH_Pt3& centre, const FH_Pt3& normal, const FH_Pt3& major_axis, const FH_Pt3& minor_axis)
        : centre_(centre), normal_(normal), major_axis_(major_axis), minor_axis_(minor_axis)
    {
    }
    int type() const override { return FH_HYPERBOLA_CURVE; }
    FH_CatDesc name() const override;
    const FH_Pt3& centre() const { return centre_; }
    const FH_Pt3& normal() const { return normal_; }
    const FH_Pt3& major_axis() const { return major_axis_; }
    const FH_Pt3& minor_axis() const { return minor_axis_; }
    // centre + cosh t major + sinh t minor.
    FH_Pt3 evaluate(double t) const;

private:
    FH_Pt3 centre_;
    FH_Pt3 normal_;
    FH_Pt3 major_axis_;
    FH_Pt3 minor_axis_;
};

// A parabola: vertex, the axis direction, the direction of the tangent at the
// vertex (both as given) and the focal distance.
class KVOXLTR_API FH_Parabola : public FH_Curve3D {
public:
    FH_Parabola(const FH_Pt3& location, const FH_Pt3& ref, const FH_Pt3& third, double focal)
        : location_(location), ref_(ref), third_(third), focal_(focal)
    {
    }
    int type() const override { return FH_PARABOLA_CURVE; }
    FH_CatDesc name() const override;
    const FH_Pt3& location() const { return location_; }
    const FH_Pt3& ref() const { return ref_; }
    const FH_Pt3& third() const { return third_; }
    double focal() const { return focal_; }
    // location + focal (t^2 x + 2 t y), x and y the two directions normalised.
    FH_Pt3 evaluate(double t) const;

private:
    FH_Pt3 location_;
    FH_Pt3 ref_;
    FH_Pt3 third_;
    double focal_;
};

// The parameter of the curve's point nearest p: exact for lines and conics
// (an ellipse's in (-pi, pi]), by search over the range for a B-spline.
KVOXLTR_API double fh_curve_parameter(const FH_Curve3D& curve, const FH_Pt3& p);
