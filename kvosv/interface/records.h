#pragma once
// Application records: the host's geometry, dimension and equation objects that
// the engine holds as opaque pointers and reads only through the ZEM_ callbacks.
// The SOLV layer makes the point, line, circle, ellipse and dimension records;
// the host builds parametric, set and equation records itself.

#include "interface/kvosv_api.h"

class gcCurve_w;

class KVOSV_API geometry {
public:
    // Virtual so that deleting a record through geometry* runs the right
    // destructor (the host frees records through SOLVdeleteGeom).
    virtual ~geometry();
    virtual int type() const = 0;
    // Applies a rigid motion given as a 3 by 3 matrix; only the first two rows
    // are read. Nothing in the base class.
    virtual void transform(const double (*m)[3]);
};

class KVOSV_API point : public geometry {
public:
    point(double x_, double y_) : x(x_), y(y_) {}
    int type() const override;
    void transform(const double (*m)[3]) override;
    double x, y;
};

class KVOSV_API line : public geometry {
public:
    line(double x_, double y_, double ux_, double uy_) : x(x_), y(y_), ux(ux_), uy(uy_) {}
    int type() const override;
    void transform(const double (*m)[3]) override;
    double x, y;    // a point on the line
    double ux, uy;  // unit direction
};

class KVOSV_API circle : public geometry {
public:
    circle(double x_, double y_, double r) : x(x_), y(y_), radius(r) {}
    int type() const override;
    void transform(const double (*m)[3]) override;
    double x, y, radius;
};

class KVOSV_API ellipse : public geometry {
public:
    ellipse(double x_, double y_, double ux_, double uy_, double major, double minor)
        : x(x_), y(y_), ux(ux_), uy(uy_), major_radius(major), minor_radius(minor)
    {
    }
    int type() const override;
    void transform(const double (*m)[3]) override;
    double x, y;    // centre
    double ux, uy;  // unit major direction
    double major_radius, minor_radius;
};

// Built by the host: a curve of the geometry kernel with its limits.
class KVOSV_API parametric_record : public geometry {
public:
    explicit parametric_record(gcCurve_w* c) : curve(c) {}
    int type() const override;
    gcCurve_w* curve;
    double first_limit = 0.0;
    double second_limit = 0.0;
    int open = 0;  // 1 when the curve's end points differ
};

// Built by the host: a rigid set; the callbacks read nothing of it.
class KVOSV_API set_record : public geometry {
public:
    int type() const override;
};

// A dimension or logical constraint. Fields keep the host's order; on this
// platform they take their natural alignment.
struct KVOSV_API dimension {
    int d_type = 0;
    double value = 0.0;
    void* first_geometry = nullptr;
    void* second_geometry = nullptr;
    double first_help_point[2] = {0.0, 0.0};
    double second_help_point[2] = {0.0, 0.0};
    int first_help_valid = 0;
    int second_help_valid = 0;
    int directed_kind = 0;  // 1 horizontal, 2 vertical, else not directed
    int reserved = 0;
    double help_parameter = 0.0;
    int ellipse_help_kind = 0;  // 0 none, 1..4 a quadrant point of the ellipse
};

// Built by the host: an equation or inequality with its residual and, when it
// has one, its derivative with respect to a variable.
class KVOSV_API equation {
public:
    using residual_fn = double (*)(equation* record);
    using derivative_fn = double (*)(equation* record, double* variable);
    equation(residual_fn r, derivative_fn d) : residual(r), derivative(d) {}
    virtual ~equation();
    virtual int type() const = 0;  // ZEM_e_type
    residual_fn residual;
    derivative_fn derivative;
};
