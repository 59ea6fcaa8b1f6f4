#pragma once
// 3D math values of the host: points, vectors and unit vectors.

// The host's constants: pi, and the length below which two points are one
// (and a vector is null) unless a caller gives its own tolerance.
constexpr double mg_Pi = 3.14159265358979323846;
constexpr double mg_DefaultTolerance = 1e-8;

class mgXform_c;

class mgVector_c {
public:
    mgVector_c() = default;
    mgVector_c(double x, double y, double z) : x_(x), y_(y), z_(z) {}
    double x() const { return x_; }
    double y() const { return y_; }
    double z() const { return z_; }
    double length() const;

    mgVector_c operator+(const mgVector_c& v) const { return {x_ + v.x_, y_ + v.y_, z_ + v.z_}; }
    mgVector_c operator-(const mgVector_c& v) const { return {x_ - v.x_, y_ - v.y_, z_ - v.z_}; }
    mgVector_c operator-() const { return {-x_, -y_, -z_}; }
    mgVector_c operator*(double s) const { return {x_ * s, y_ * s, z_ * s}; }
    mgVector_c operator/(double s) const { return {x_ / s, y_ / s, z_ / s}; }
    friend mgVector_c operator*(double s, const mgVector_c& v) { return v * s; }
    double dot(const mgVector_c& v) const { return x_ * v.x_ + y_ * v.y_ + z_ * v.z_; }
    mgVector_c cross(const mgVector_c& v) const
    {
        return {y_ * v.z_ - z_ * v.y_, z_ * v.x_ - x_ * v.z_, x_ * v.y_ - y_ * v.x_};
    }
    bool operator==(const mgVector_c& v) const { return x_ == v.x_ && y_ == v.y_ && z_ == v.z_; }
    bool operator!=(const mgVector_c& v) const { return !(*this == v); }

    // Shorter than tol.
    bool isNull(double tol = mg_DefaultTolerance) const { return !(length() > tol); }
    // Direction tests: the sine (parallel) or the angle (same, opposite) of the
    // two directions within tol radians; a null vector is parallel to nothing.
    bool isParallelTo(const mgVector_c& v, double tol = mg_DefaultTolerance) const;
    bool isSameDirection(const mgVector_c& v, double tol = mg_DefaultTolerance) const;
    bool isOppositeDirection(const mgVector_c& v, double tol = mg_DefaultTolerance) const;
    bool isPerpendicularTo(const mgVector_c& v, double tol = mg_DefaultTolerance) const;

private:
    double x_ = 0.0, y_ = 0.0, z_ = 0.0;
};

// A vector of length 1. Built from a vector of (near) zero length it is (1, 0, 0).
class mgUnitVector_c {
public:
    mgUnitVector_c() = default;
    explicit mgUnitVector_c(const mgVector_c& v);
    mgUnitVector_c(double x, double y, double z);
    double x() const { return x_; }
    double y() const { return y_; }
    double z() const { return z_; }
    mgVector_c vector() const { return {x_, y_, z_}; }
    operator mgVector_c() const { return vector(); }
    mgUnitVector_c operator-() const;
    bool operator==(const mgUnitVector_c& u) const { return x_ == u.x_ && y_ == u.y_ && z_ == u.z_; }
    bool operator!=(const mgUnitVector_c& u) const { return !(*this == u); }

private:
    double x_ = 1.0, y_ = 0.0, z_ = 0.0;
};

class mgPoint_c {
public:
    mgPoint_c() = default;
    mgPoint_c(double x, double y, double z) : x_(x), y_(y), z_(z) {}
    double x() const { return x_; }
    double y() const { return y_; }
    double z() const { return z_; }
    // Exact comparison of the coordinates.
    bool operator==(const mgPoint_c& p) const { return x_ == p.x_ && y_ == p.y_ && z_ == p.z_; }
    bool operator!=(const mgPoint_c& p) const { return !(*this == p); }
    mgVector_c operator-(const mgPoint_c& p) const { return {x_ - p.x_, y_ - p.y_, z_ - p.z_}; }
    mgPoint_c operator+(const mgVector_c& v) const { return {x_ + v.x(), y_ + v.y(), z_ + v.z()}; }
    mgPoint_c operator-(const mgVector_c& v) const { return {x_ - v.x(), y_ - v.y(), z_ - v.z()}; }
    double distance(const mgPoint_c& p) const { return (*this - p).length(); }
    // Moves the point by the transform (mgXform_c.cpp) or the vector.
    mgPoint_c& operator*=(const mgXform_c& x);
    mgPoint_c& operator+=(const mgVector_c& v) { return *this = *this + v; }
    bool isEqual(const mgPoint_c& p, double tol = mg_DefaultTolerance) const { return !(distance(p) > tol); }

private:
    double x_ = 0.0, y_ = 0.0, z_ = 0.0;
};
