/*
 * Does the arithmetic behind points, 3x3 matrices and scaled transforms, and gives lines and
 * planes their names and planes their normal. Vectors are rows multiplied from the left, so in a
 * matrix product the left factor acts first; composing and inverting transforms both rest on this.
 * Matrix equality is exact, without a tolerance.
 */
#include "fh_geom.h"

#include <cmath>

double BL_Func::atan2(double y, double x)
{
    return std::atan2(y, x);
}

// A NaN on either side makes the comparison false and the answer 0.
int BL_Func::equal(double a, double b, double tol)
{
    return std::fabs(a - b) <= tol ? 1 : 0;
}

double FH_Pt3::norm() const
{
    return std::sqrt(x_ * x_ + y_ * y_ + z_ * z_);
}

double FH_Pt3::normalize()
{
    const double length = norm();
    // A zero, infinite or NaN length leaves the components as they were; the caller can tell from
    // the returned length.
    if (length > 0.0 && std::isfinite(length)) {
        x_ /= length;
        y_ /= length;
        z_ /= length;
    }
    return length;
}

FH_Pt3 FH_Pt3::orthogonal() const
{
    FH_Pt3 axis = *this;
    if (axis.normalize() == 0.0)
        return {1.0, 0.0, 0.0};
    FH_Pt3 guess(1.0, 0.0, 0.0);
    // Parallel to x within a small angle: the x axis would project to almost nothing.
    if (std::fabs(axis % guess) > 1.0 - 1e-6)
        guess = FH_Pt3(0.0, 1.0, 0.0);
    // Subtracting the projection this way needs axis at unit length, hence the normalize above.
    // For (0, 0, 2) the dot product is 0 and the x axis comes back unchanged.
    FH_Pt3 result = guess - axis * (guess % axis);
    result.normalize();
    return result;
}

FH_Matrix3::FH_Matrix3() : m_{1, 0, 0, 0, 1, 0, 0, 0, 1} {}

FH_Matrix3::FH_Matrix3(const FH_Pt3& v1, const FH_Pt3& v2, const FH_Pt3& v3)
    : m_{v1.x(), v1.y(), v1.z(), v2.x(), v2.y(), v2.z(), v3.x(), v3.y(), v3.z()}
{
}

FH_Matrix3::FH_Matrix3(const double values[9])
{
    for (int i = 0; i < 9; ++i)
        m_[i] = values[i];
}

FH_Matrix3 FH_Matrix3::operator*(const FH_Matrix3& other) const
{
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += m_[i * 3 + k] * other.m_[k * 3 + j];
            r[i * 3 + j] = sum;
        }
    return FH_Matrix3(r);
}

FH_Matrix3 FH_Matrix3::transposed() const
{
    return FH_Matrix3(FH_Pt3(m_[0], m_[3], m_[6]), FH_Pt3(m_[1], m_[4], m_[7]), FH_Pt3(m_[2], m_[5], m_[8]));
}

FH_Pt3 FH_Matrix3::apply(const FH_Pt3& v) const
{
    return row(0) * v.x() + row(1) * v.y() + row(2) * v.z();
}

bool FH_Matrix3::operator==(const FH_Matrix3& o) const
{
    for (int i = 0; i < 9; ++i)
        if (m_[i] != o.m_[i])
            return false;
    return true;
}

FH_Transf FH_Transf::mult(const FH_Transf& first) const
{
    // p -> s (s1 p M1 + t1) M + t = (s s1) p (M1 M) + (s t1 M + t)
    return FH_Transf(first.matrix_ * matrix_, apply(first.translation_), scale_ * first.scale_, flags_[0], flags_[1],
                     flags_[2]);
}

FH_Transf FH_Transf::inverse() const
{
    // The transpose undoes the matrix only while its rows are orthonormal. With the identity
    // matrix, scale 2 and translation (4, 0, 0), the inverse has scale 0.5 and translation (-2, 0,
    // 0).
    const FH_Matrix3 back = matrix_.transposed();
    const double s = scale_ != 0.0 ? 1.0 / scale_ : 1.0;
    return FH_Transf(back, back.apply(translation_) * -s, s, flags_[0], flags_[1], flags_[2]);
}

FH_CatDesc FH_Line::name() const
{
    return FH_CatDesc("FH_Line");
}

FH_CatDesc FH_Plane::name() const
{
    return FH_CatDesc("FH_Plane");
}

FH_Pt3 FH_Plane::normal() const
{
    // Directions with a zero cross product give a zero normal, not a unit one.
    FH_Pt3 n = x_ * y_;
    n.normalize();
    return n;
}

// Out of line, so that the bases' type data live in this library alone.
FH_Curve3D::~FH_Curve3D() = default;
FH_Surface3D::~FH_Surface3D() = default;
