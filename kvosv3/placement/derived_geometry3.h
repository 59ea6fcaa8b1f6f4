#pragma once
// Auxiliary geometry the engine builds from up to three source records (the
// point where a line meets a plane, the line through two points, the plane
// through three points ...), and the dimension record of a constraint the
// engine made itself. A build answers a quality; below the angular resolution
// the construction failed.

#include "placement/carriers3.h"

class geometry_cache3;

class derived_geometry {
public:
    derived_geometry() = default;
    virtual ~derived_geometry() = default;
    derived_geometry(const derived_geometry&) = default;
    derived_geometry& operator=(const derived_geometry&) = default;

    // A ZEM3_g_type code.
    virtual int kind() const { return 0; }
    // Computes the result from the sources; answers the quality.
    virtual double build() { return 0.0; }
    // The result in line layout (point, unit direction), null for kinds that
    // have none.
    virtual const line3* result() const { return nullptr; }

    double build_from(const geometry_cache3* s0, const geometry_cache3* s1, const geometry_cache3* s2);
    // Keeps source2 as it was.
    double build_from2(const geometry_cache3* s0, const geometry_cache3* s1);
    double setup(const geometry_cache3* s0, const geometry_cache3* s1, const geometry_cache3* s2, int mode);

    const geometry_cache3* source0 = nullptr;
    const geometry_cache3* source1 = nullptr;
    const geometry_cache3* source2 = nullptr;
    int mode = 1;
};

// The kinds with a result.
class derived_located : public derived_geometry {
public:
    const line3* result() const override { return &value; }
    line3 value;
};

class derived_point : public derived_located {
public:
    int kind() const override { return 0; }
    double build() override;
};

class derived_line : public derived_located {
public:
    int kind() const override { return 1; }
    double build() override;
};

class derived_plane : public derived_located {
public:
    int kind() const override { return 3; }
    double build() override;
};

class derived_set : public derived_geometry {
public:
    int kind() const override { return 6; }
};

// Factories (null when the build's quality is below the angular resolution);
// the caller owns what they answer.
derived_geometry* new_derived_point_at(double x, double y, double z);
derived_geometry* new_derived_line(const line3& line);
derived_geometry* new_derived_line2(const geometry_cache3* a, const geometry_cache3* b);
derived_geometry* new_derived_plane1(const geometry_cache3* a, const geometry_cache3* b);
derived_geometry* new_derived_plane2(const geometry_cache3* a, const geometry_cache3* b);
derived_geometry* new_derived_plane3(const geometry_cache3* a, const geometry_cache3* b, const geometry_cache3* c);

// The dimension of a constraint the engine made itself: a d_type and a value,
// with the two option words its creator passes (the alignment and the plane
// side case).
class internal_dimension3 {
public:
    internal_dimension3() = default;
    internal_dimension3(int d_type, double value, int option1, int option2) { init(d_type, value, option1, option2); }
    void init(int d_type, double value, int option1, int option2)
    {
        block_.d_type = d_type;
        block_.value = value;
        alignment = option1;
        plane_side_case = option2;
    }

    int d_type() const { return block_.d_type; }
    double value() const { return block_.value; }
    void set_value(double v) { block_.value = v; }

    int alignment = 0;
    int plane_side_case = 0;

private:
    struct value_block {
        int d_type = 0;
        double value = 0.0;
    } block_;
};
