#pragma once
// 3D math values of the host: points, vectors and unit vectors.

class mgVector_c {
public:
    mgVector_c() = default;
    mgVector_c(double x, double y, double z) : x_(x), y_(y), z_(z) {}
    double x() const { return x_; }
    double y() const { return y_; }
    double z() const { return z_; }
    double length() const;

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

private:
    double x_ = 0.0, y_ = 0.0, z_ = 0.0;
};
