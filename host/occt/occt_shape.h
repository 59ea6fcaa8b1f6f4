#pragma once
// A shape of the geometry kernel behind the host's stand-ins (OpenCASCADE),
// held through an opaque handle so that the stand-ins and the demo host never
// include the kernel's headers. Copies of a handle refer to one shape.

#include "occt_api.h"

#include "fh_geom.h"

#include <memory>
#include <string>

class KVOOCCT_API occt_shape {
public:
    // The kernel's shape; defined in occt_bridge.h, for the adapter and tests.
    struct data;

    occt_shape() = default;  // null
    explicit occt_shape(std::shared_ptr<const data> shape) : data_(std::move(shape)) {}

    bool is_null() const;
    // The same kernel shape (orientation aside).
    bool same(const occt_shape& other) const;
    const data* get() const { return data_.get(); }

private:
    std::shared_ptr<const data> data_;
};

// What the kernel makes of a shape: its distinct sub-shapes, its volume in the
// shape's own length unit cubed, and whether it passes the kernel's topology
// and geometry checks.
struct occt_measure {
    int solids = 0;
    int shells = 0;
    int faces = 0;
    int edges = 0;
    int vertices = 0;
    double volume = 0.0;
    bool valid = false;
};
// The volume by the kernel's default integration, or, precise, by its
// Gauss-Kronrod integration to a relative 1e-7 (the default one is off by up
// to 1% on swept and B-spline faces).
KVOOCCT_API occt_measure occt_measure_of(const occt_shape& shape, bool precise = false);

// The shape placed by the transform (rotation and translation; the scale must
// be 1): the same topology under a new location.
KVOOCCT_API occt_shape occt_placed(const occt_shape& shape, const FH_Transf& placement);
