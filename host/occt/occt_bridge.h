#pragma once
// The adapter's own view of a handle: the OpenCASCADE shape inside it. For
// the adapter and for tests that build shapes with OpenCASCADE; the other
// libraries and the demo host use the handle only.

#include "occt_shape.h"

#include <TopoDS_Shape.hxx>

struct occt_shape::data {
    TopoDS_Shape shape;
};

KVOOCCT_API occt_shape occt_wrap(const TopoDS_Shape& shape);
// The handle's shape; a null shape for a null handle.
KVOOCCT_API const TopoDS_Shape& occt_unwrap(const occt_shape& shape);
