/*
 * Builds, combines, inverts and applies transforms, and measures angles about an axis. The
 * transform product and inverse rest on the matrix ones, and a turn about a point is the turn
 * about the origin with a translation worked out to fit. Points take both matrix and translation,
 * while vectors take the matrix alone.
 */
#include "mgXform_c.h"

#include <cmath>

mgMatrix_c::mgMatrix_c()
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m_[r][c] = r == c ? 1.0 : 0.0;
}

mgMatrix_c::mgMatrix_c(const mgVector_c& col0, const mgVector_c& col1, const mgVector_c& col2)
{
    // The vectors become columns, so the matrix takes the x axis to col0, the y axis to col1 and
    // the z axis to col2.
    const mgVector_c* cols[3] = {&col0, &col1, &col2};
    for (int c = 0; c < 3; ++c) {
        m_[0][c] = cols[c]->x();
        m_[1][c] = cols[c]->y();
        m_[2][c] = cols[c]->z();
    }
}

mgVector_c mgMatrix_c::operator*(const mgVector_c& v) const
{
    return {m_[0][0] * v.x() + m_[0][1] * v.y() + m_[0][2] * v.z(),
            m_[1][0] * v.x() + m_[1][1] * v.y() + m_[1][2] * v.z(),
            m_[2][0] * v.x() + m_[2][1] * v.y() + m_[2][2] * v.z()};
}

mgMatrix_c mgMatrix_c::operator*(const mgMatrix_c& b) const
{
    mgMatrix_c out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m_[r][c] = m_[r][0] * b.m_[0][c] + m_[r][1] * b.m_[1][c] + m_[r][2] * b.m_[2][c];
    return out;
}

mgMatrix_c mgMatrix_c::operator*(double s) const
{
    mgMatrix_c out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m_[r][c] = m_[r][c] * s;
    return out;
}

mgMatrix_c mgMatrix_c::transpose() const
{
    mgMatrix_c out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m_[r][c] = m_[c][r];
    return out;
}

double mgMatrix_c::determinant() const
{
    return m_[0][0] * (m_[1][1] * m_[2][2] - m_[1][2] * m_[2][1]) -
           m_[0][1] * (m_[1][0] * m_[2][2] - m_[1][2] * m_[2][0]) +
           m_[0][2] * (m_[1][0] * m_[2][1] - m_[1][1] * m_[2][0]);
}

bool mgMatrix_c::inverse(mgMatrix_c& out) const
{
    // The adjugate over the determinant; a determinant of zero (or not a
    // number) has no inverse.
    double det = determinant();
    // Set before the test so that a failure leaves the identity. The loop below still reads this
    // matrix, so out must be a different object.
    out = mgMatrix_c();
    if (!(std::fabs(det) > 0.0) || !std::isfinite(det))
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Row and column trade places for the adjugate, and the cyclic indexes supply the
            // cofactor's sign. For r = 0, c = 1 they pick rows 2, 0 and columns 1, 2: m21 m02 -
            // m22 m01.
            int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out.m_[r][c] = (m_[r1][c1] * m_[r2][c2] - m_[r1][c2] * m_[r2][c1]) / det;
        }
    return true;
}

mgPoint_c mgXform_c::apply(const mgPoint_c& p) const
{
    mgVector_c v = m_ * mgVector_c(p.x(), p.y(), p.z()) + t_;
    return {v.x(), v.y(), v.z()};
}

mgXform_c mgXform_c::operator*(const mgXform_c& b) const
{
    // Putting b's result into this transform gives M (Mb x + tb) + t, so b's translation goes
    // through this matrix before t is added.
    return {m_ * b.m_, m_ * b.t_ + t_};
}

mgXform_c mgXform_c::inverse() const
{
    mgMatrix_c inv;
    if (!m_.inverse(inv))
        return {};
    // Solves y = M x + t for x. A scale of 2 with translation (4, 0, 0) inverts to a scale of 0.5
    // with translation (-2, 0, 0).
    return {inv, -(inv * t_)};
}

bool mgXform_c::isIdentity(double tol) const
{
    // The tolerance bounds each matrix entry on its own, and then the length of the translation.
    mgMatrix_c id;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(m_(r, c) - id(r, c)) > tol)
                return false;
    return !(t_.length() > tol);
}

mgXform_c mg_TranslateXform(const mgVector_c& v)
{
    return {mgMatrix_c(), v};
}

// A null axis becomes the x axis in the unit vector, so the result is then a turn about x.
mgXform_c mg_RotateXform(double angle, const mgVector_c& axis)
{
    // Rodrigues: R = cos I + sin [k]x + (1 - cos) k k^T for the unit axis k.
    mgUnitVector_c k(axis);
    // For a quarter turn about z, c is about 0 and s and t about 1, so m(1, 0) is 1 and m(0, 1) is
    // -1: the x axis goes to the y axis.
    double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    double x = k.x(), y = k.y(), z = k.z();
    mgMatrix_c m;
    m(0, 0) = c + t * x * x;
    m(0, 1) = t * x * y - s * z;
    m(0, 2) = t * x * z + s * y;
    m(1, 0) = t * x * y + s * z;
    m(1, 1) = c + t * y * y;
    m(1, 2) = t * y * z - s * x;
    m(2, 0) = t * x * z - s * y;
    m(2, 1) = t * y * z + s * x;
    m(2, 2) = c + t * z * z;
    return {m, mgVector_c()};
}

mgXform_c mg_RotateAtPoint(const mgPoint_c& point, double angle, const mgVector_c& axis)
{
    // With the same point as start and target, that point stays where it is.
    return mg_PointAngleXform(point, point, angle, axis);
}

mgXform_c mg_PointAngleXform(const mgPoint_c& from, const mgPoint_c& to, double angle, const mgVector_c& axis)
{
    mgMatrix_c r = mg_RotateXform(angle, axis).matrix();
    mgVector_c f(from.x(), from.y(), from.z()), t(to.x(), to.y(), to.z());
    // R (x - from) + to is R x + (to - R from). For a quarter turn about z with both points at (1,
    // 0, 0), R f is (0, 1, 0) and the translation (1, -1, 0), which brings (1, 0, 0) back to
    // itself.
    return {r, t - r * f};
}

mgPoint_c& mgPoint_c::operator*=(const mgXform_c& x)
{
    return *this = x.apply(*this);
}

mgXform_c mg_RestoreXform(const mgMatrix_c& m, const mgVector_c& translation, double scale)
{
    return mg_RestoreXform(m, mgPoint_c(translation.x(), translation.y(), translation.z()), scale);
}

mgXform_c mg_RestoreXform(const mgMatrix_c& m, const mgPoint_c& origin, double scale)
{
    // The scale touches the matrix only, so (0, 0, 0) lands on the origin given, whatever the
    // scale.
    return {m * scale, mgVector_c(origin.x(), origin.y(), origin.z())};
}

double mg_AngleBetween(const mgVector_c& u, const mgVector_c& v, const mgVector_c& axis)
{
    // Both vectors projected into the plane normal to the axis; the signed
    // angle is atan2 of the sine (along the axis) and the cosine.
    mgVector_c k = mgUnitVector_c(axis).vector();
    mgVector_c pu = u - k * u.dot(k), pv = v - k * v.dot(k);
    // With tolerance 0 a short projection still yields an angle; one of length zero has no
    // direction to measure.
    if (pu.isNull(0.0) || pv.isNull(0.0))
        return 0.0;
    // Both arguments carry the same factor, the product of the two lengths, so nothing needs
    // normalising. From x to -y about z they are -1 and 0, giving -pi/2, which becomes 3 pi/2
    // below.
    double a = std::atan2(k.dot(pu.cross(pv)), pu.dot(pv));
    if (a < 0.0)
        a += 2.0 * mg_Pi;
    // A tiny negative angle such as -1e-20 rounds to exactly 2 pi when 2 pi is added, and the
    // range excludes that value.
    if (a >= 2.0 * mg_Pi)
        a = 0.0;
    return a;
}
