#pragma once
// Neutral geometry values of the framework: points and vectors, rotation
// matrices, transforms, and the line and plane. They store what they are given
// exactly (no normalisation on construction); the operations that normalise
// say so.

#include "kvoxltr_api.h"
#include "fh_object.h"

// Tolerances of the framework's geometry.
struct KVOXLTR_API FH_Prop {
    // Positions closer than this are one position.
    static double pos_fuzz() { return 1e-8; }
    // Reals closer than this (relative to 1) are equal.
    static double real_fuzz() { return 1e-12; }
};

struct KVOXLTR_API BL_Func {
    static double atan2(double y, double x);
    // |a - b| <= tol.
    static int equal(double a, double b, double tol);
};

class KVOXLTR_API FH_Pt3 {
public:
    FH_Pt3() = default;
    FH_Pt3(double x, double y, double z) : x_(x), y_(y), z_(z) {}

    double x() const { return x_; }
    double y() const { return y_; }
    double z() const { return z_; }
    double operator[](int i) const { return i == 0 ? x_ : (i == 1 ? y_ : z_); }
    void set(double x, double y, double z)
    {
        x_ = x;
        y_ = y;
        z_ = z;
    }

    double norm() const;
    // Scales to length 1; a zero vector stays zero. Answers the length it had.
    double normalize();
    // A unit vector perpendicular to this one: the x axis (the y axis when this
    // is parallel to x) with its component along this vector removed. This is
    // the default reference direction of an axis placement; a zero vector
    // gives the x axis.
    FH_Pt3 orthogonal() const;

    FH_Pt3 operator+(const FH_Pt3& o) const { return {x_ + o.x_, y_ + o.y_, z_ + o.z_}; }
    FH_Pt3 operator-(const FH_Pt3& o) const { return {x_ - o.x_, y_ - o.y_, z_ - o.z_}; }
    FH_Pt3 operator-() const { return {-x_, -y_, -z_}; }
    // Cross product.
    FH_Pt3 operator*(const FH_Pt3& o) const
    {
        return {y_ * o.z_ - z_ * o.y_, z_ * o.x_ - x_ * o.z_, x_ * o.y_ - y_ * o.x_};
    }
    FH_Pt3 operator*(double s) const { return {x_ * s, y_ * s, z_ * s}; }
    // Dot product.
    double operator%(const FH_Pt3& o) const { return x_ * o.x_ + y_ * o.y_ + z_ * o.z_; }
    bool operator==(const FH_Pt3& o) const { return x_ == o.x_ && y_ == o.y_ && z_ == o.z_; }
    bool operator!=(const FH_Pt3& o) const { return !(*this == o); }

private:
    double x_ = 0.0;
    double y_ = 0.0;
    double z_ = 0.0;
};

// A 3x3 matrix of nine doubles in storage order; the three-vector constructor
// stores v1 as the first three values and v3 as the last three (rows).
class KVOXLTR_API FH_Matrix3 {
public:
    // The identity.
    FH_Matrix3();
    FH_Matrix3(const FH_Pt3& v1, const FH_Pt3& v2, const FH_Pt3& v3);
    explicit FH_Matrix3(const double values[9]);

    double operator()(int row, int column) const { return m_[row * 3 + column]; }
    const double* values() const { return m_; }
    FH_Pt3 row(int i) const { return {m_[i * 3], m_[i * 3 + 1], m_[i * 3 + 2]}; }
    // this x other.
    FH_Matrix3 operator*(const FH_Matrix3& other) const;
    FH_Matrix3 transposed() const;
    // The row vector v times this matrix (rows are images of the unit vectors).
    FH_Pt3 apply(const FH_Pt3& v) const;
    bool operator==(const FH_Matrix3& o) const;

private:
    double m_[9];
};

// A rigid transform with a scale: a point p maps to
// scale * (p.x row0 + p.y row1 + p.z row2) + translation, so the matrix rows
// are the images of the axes (an axis placement's x, y and z directions).
class KVOXLTR_API FH_Transf {
public:
    // The identity: identity matrix, zero translation, scale 1, flags 0.
    FH_Transf() = default;
    FH_Transf(const FH_Matrix3& matrix, const FH_Pt3& translation, double scale, int f1, int f2, int f3)
        : matrix_(matrix), translation_(translation), scale_(scale), flags_{f1, f2, f3}
    {
    }

    const FH_Matrix3& matrix() const { return matrix_; }
    const FH_Pt3& translation() const { return translation_; }
    double scale() const { return scale_; }
    int flag(int i) const { return flags_[i]; }
    void set_translation(const FH_Pt3& t) { translation_ = t; }

    FH_Pt3 apply(const FH_Pt3& p) const { return matrix_.apply(p) * scale_ + translation_; }
    FH_Pt3 apply_to_vector(const FH_Pt3& v) const { return matrix_.apply(v) * scale_; }
    // The composition "first, then this": (this.mult(first)).apply(p) ==
    // this.apply(first.apply(p)), so a placement mult an item transform places
    // the item in the placement's frame.
    FH_Transf mult(const FH_Transf& first) const;
    // The inverse of a transform whose matrix is orthonormal and whose scale
    // is not zero.
    FH_Transf inverse() const;

private:
    FH_Matrix3 matrix_;
    FH_Pt3 translation_;
    double scale_ = 1.0;
    int flags_[3] = {0, 0, 0};
};

// Curve and surface bases; the kind of a value is its type().
// Curve types: 1 line, 2 ellipse (circle), 3 B-spline.
class KVOXLTR_API FH_Curve3D : public FH_Object {
public:
    ~FH_Curve3D() override;
    virtual int type() const = 0;
};
// Surface types: 1 plane, 2 sphere, 4 cone, 5 torus, 6 B-spline.
class KVOXLTR_API FH_Surface3D : public FH_Object {
public:
    ~FH_Surface3D() override;
    virtual int type() const = 0;
};

// A line through a point along a vector (the vector's length is kept).
class KVOXLTR_API FH_Line : public FH_Curve3D {
public:
    FH_Line(const FH_Pt3& point, const FH_Pt3& vector) : point_(point), vector_(vector) {}
    int type() const override { return 1; }
    FH_CatDesc name() const override;
    const FH_Pt3& point() const { return point_; }
    const FH_Pt3& vector() const { return vector_; }
    FH_Pt3 evaluate(double t) const { return point_ + vector_ * t; }

private:
    FH_Pt3 point_;
    FH_Pt3 vector_;
};

// A plane through an origin spanned by an x and a y direction, as given.
class KVOXLTR_API FH_Plane : public FH_Surface3D {
public:
    FH_Plane(const FH_Pt3& origin, const FH_Pt3& x, const FH_Pt3& y) : origin_(origin), x_(x), y_(y) {}
    int type() const override { return 1; }
    FH_CatDesc name() const override;
    const FH_Pt3& origin() const { return origin_; }
    const FH_Pt3& x_dir() const { return x_; }
    const FH_Pt3& y_dir() const { return y_; }
    // The unit normal x * y.
    FH_Pt3 normal() const;

private:
    FH_Pt3 origin_;
    FH_Pt3 x_;
    FH_Pt3 y_;
};
