#include "moExtrusion_c.h"

#include "moDisplayDim_c.h"

IMPLEMENT_DYNAMIC(moExtrusion_c, moBodyFeature_c)

moExtrusion_c::moExtrusion_c(moModel_c* model, double depth)
    : moBodyFeature_c(model),
      m_depth(new moDisplayDistanceDim_c(model, RUNTIME_CLASS(ParallelPlaneDistanceDim_c), depth, this, 1))
{
}

moExtrusion_c::~moExtrusion_c()
{
    delete m_depth;
}

int moExtrusion_c::linkParameter(moParameter_c* param)
{
    if (!param)
        return 0;
    m_depth->getModelDimH()->useSharedParameter(param);
    return 1;
}
