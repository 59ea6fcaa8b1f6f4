#include "moProfileFeature_c.h"

#include <cmath>

IMPLEMENT_DYNAMIC(moProfileFeature_c, moModelFeature_c)

moProfileFeature_c::moProfileFeature_c(moModel_c* model, const mgPoint_c& origin, const mgVector_c& normal,
                                       const mgVector_c& xDirection)
    : moModelFeature_c(model)
{
    mgVector_c n = mgUnitVector_c(normal).vector();
    mgVector_c x = xDirection - n * xDirection.dot(n);
    if (x.isNull()) {
        // Any direction normal to the plane will do: the axis least along the normal.
        mgVector_c axis = std::fabs(n.x()) < 0.6 ? mgVector_c(1, 0, 0) : mgVector_c(0, 1, 0);
        x = axis - n * axis.dot(n);
    }
    x = mgUnitVector_c(x).vector();
    mgVector_c y = n.cross(x);
    m_toModel = mgXform_c(mgMatrix_c(x, y, n), origin - mgPoint_c());
    m_toSketch = m_toModel.inverse();
}

void moProfileFeature_c::setSketchXforms(const mgXform_c& modelToSketch, const mgXform_c& sketchToModel)
{
    m_toSketch = modelToSketch;
    m_toModel = sketchToModel;
}
