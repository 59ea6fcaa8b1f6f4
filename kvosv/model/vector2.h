#pragma once
// A 2D point or direction.

struct vector2 {
    double x = 0.0;
    double y = 0.0;

    vector2() = default;
    vector2(double x_, double y_) : x(x_), y(y_) {}

    void set(double x_, double y_)
    {
        x = x_;
        y = y_;
    }
    double length() const;
    vector2 operator+(const vector2& v) const { return {x + v.x, y + v.y}; }
    vector2& operator+=(const vector2& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    vector2 operator-(const vector2& v) const { return {x - v.x, y - v.y}; }
    vector2& operator-=(const vector2& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    vector2 operator*(double f) const { return {x * f, y * f}; }
    vector2& operator*=(double f)
    {
        x *= f;
        y *= f;
        return *this;
    }
    // No guard against a zero divisor, as every caller divides by a checked length.
    vector2 operator/(double d) const { return {x / d, y / d}; }
    vector2& operator/=(double d)
    {
        x /= d;
        y /= d;
        return *this;
    }
    double dot(const vector2& v) const { return x * v.x + y * v.y; }
    double cross(const vector2& v) const { return x * v.y - y * v.x; }
    // A quarter turn clockwise.
    vector2 perpendicular() const { return {y, -x}; }
    void scale_about(double f, const vector2& c)
    {
        x = (x - c.x) * f + c.x;
        y = (y - c.y) * f + c.y;
    }
};

inline vector2 operator-(const vector2& v) { return {-v.x, -v.y}; }
inline vector2 operator*(double f, const vector2& v) { return {f * v.x, f * v.y}; }

// v / |v|; (1, 0) when |v| is below the small tolerance.
vector2 unit_vector(const vector2& v);
