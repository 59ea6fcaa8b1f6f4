/*
 * Carries kernel shapes in and out of shared handles, and measures or places a shape through its
 * handle. Functions here reach the shape through occt_unwrap, which turns an empty handle into a
 * reference to one shared null shape, so callers test IsNull and no pointer. Results go back out
 * through occt_wrap, which puts the shape in a new shared block.
 */
#include "occt_bridge.h"
#include "occt_geometry.h"

#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

namespace {

int count(const TopoDS_Shape& shape, TopAbs_ShapeEnum kind)
{
    // The map ignores orientation and keeps a shared sub-shape once: a box has 12 edges, not the
    // 24 its six faces use.
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, kind, map);
    return map.Extent();
}

const TopoDS_Shape null_shape;

}  // namespace

bool occt_shape::is_null() const
{
    return !data_ || data_->shape.IsNull();
}

bool occt_shape::same(const occt_shape& other) const
{
    // The location counts too, so a moved copy is not the same shape.
    return occt_unwrap(*this).IsSame(occt_unwrap(other));
}

occt_shape occt_wrap(const TopoDS_Shape& shape)
{
    return occt_shape(std::make_shared<const occt_shape::data>(occt_shape::data{shape}));
}

const TopoDS_Shape& occt_unwrap(const occt_shape& shape)
{
    return shape.get() ? shape.get()->shape : null_shape;
}

occt_measure occt_measure_of(const occt_shape& handle, bool precise)
{
    occt_measure measure;
    const TopoDS_Shape& shape = occt_unwrap(handle);
    if (shape.IsNull())
        return measure;
    // A kernel failure leaves the values already filled in and marks the shape invalid.
    try {
        measure.solids = count(shape, TopAbs_SOLID);
        measure.shells = count(shape, TopAbs_SHELL);
        measure.faces = count(shape, TopAbs_FACE);
        measure.edges = count(shape, TopAbs_EDGE);
        measure.vertices = count(shape, TopAbs_VERTEX);
        GProp_GProps properties;
        if (precise)
            BRepGProp::VolumePropertiesGK(shape, properties, 1e-7);
        else
            BRepGProp::VolumeProperties(shape, properties);
        measure.volume = properties.Mass();
        measure.valid = BRepCheck_Analyzer(shape).IsValid();
    } catch (const Standard_Failure&) {
        measure.valid = false;
    }
    return measure;
}

occt_shape occt_placed(const occt_shape& handle, const FH_Transf& placement)
{
    const TopoDS_Shape& shape = occt_unwrap(handle);
    if (shape.IsNull())
        return handle;
    return occt_wrap(shape.Moved(TopLoc_Location(occt_trsf(placement))));
}
