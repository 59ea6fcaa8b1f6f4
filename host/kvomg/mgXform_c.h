#pragma once
// 3x3 matrices and the host's transforms: x -> M x + t, with M a rotation
// (possibly scaled). Rotations turn by the right-hand rule about their axis.

#include "mgPoint_c.h"

class mgMatrix_c {
public:
    mgMatrix_c();  // identity
    mgMatrix_c(const mgVector_c& col0, const mgVector_c& col1, const mgVector_c& col2);
    double operator()(int row, int col) const { return m_[row][col]; }
    double& operator()(int row, int col) { return m_[row][col]; }
    mgVector_c operator*(const mgVector_c& v) const;
    mgMatrix_c operator*(const mgMatrix_c& b) const;
    mgMatrix_c operator*(double s) const;
    mgMatrix_c transpose() const;
    double determinant() const;
    // The inverse; false (and identity) when the matrix is singular.
    bool inverse(mgMatrix_c& out) const;

private:
    double m_[3][3];
};

class mgXform_c {
public:
    mgXform_c() = default;  // identity
    mgXform_c(const mgMatrix_c& m, const mgVector_c& t) : m_(m), t_(t) {}
    const mgMatrix_c& matrix() const { return m_; }
    const mgVector_c& translation() const { return t_; }

    mgPoint_c apply(const mgPoint_c& p) const;
    mgVector_c apply(const mgVector_c& v) const { return m_ * v; }
    mgUnitVector_c apply(const mgUnitVector_c& u) const { return mgUnitVector_c(m_ * u.vector()); }
    // a * b applies b first, then a.
    mgXform_c operator*(const mgXform_c& b) const;
    // This motion, then the argument: a *= b makes a := b * a.
    mgXform_c& operator*=(const mgXform_c& b) { return *this = b * *this; }
    // The inverse transform; the identity when the matrix is singular.
    mgXform_c inverse() const;
    bool isIdentity(double tol = mg_DefaultTolerance) const;

private:
    mgMatrix_c m_;
    mgVector_c t_;
};

mgXform_c mg_TranslateXform(const mgVector_c& v);
// A turn by `angle` radians about the axis through the origin.
mgXform_c mg_RotateXform(double angle, const mgVector_c& axis);
// A turn by `angle` radians about the axis through `point`.
mgXform_c mg_RotateAtPoint(const mgPoint_c& point, double angle, const mgVector_c& axis);
// Turns by `angle` about `axis` and then takes `from` to `to`: x -> R (x - from) + to.
mgXform_c mg_PointAngleXform(const mgPoint_c& from, const mgPoint_c& to, double angle, const mgVector_c& axis);
// The transform x -> scale M x + origin (or + translation).
mgXform_c mg_RestoreXform(const mgMatrix_c& m, const mgPoint_c& origin, double scale);
mgXform_c mg_RestoreXform(const mgMatrix_c& m, const mgVector_c& translation, double scale);
// The angle in [0, 2 pi) through which u turns about `axis`, by the right-hand
// rule, onto v's direction, both taken in the plane normal to the axis; 0 when
// either has no component in that plane.
double mg_AngleBetween(const mgVector_c& u, const mgVector_c& v, const mgVector_c& axis);
