/*
 * A body feature that owns one depth dimension, created with it, replaced on loading and deleted
 * at the end. Linking rebinds the dimension's handle, so the dimension object stays the same.
 */
#include "moExtrusion_c.h"

#include "moDisplayDim_c.h"

IMPLEMENT_SERIAL(moExtrusion_c, moBodyFeature_c, 0x80000001)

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

void moExtrusion_c::Serialize(CArchive& ar)
{
    moBodyFeature_c::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_depth);
        return;
    }
    auto* depth = static_cast<moDisplayDim_c*>(ar.ReadObject(RUNTIME_CLASS(moDisplayDim_c)));
    if (!depth)
        AfxThrowArchiveException(CArchiveException::badIndex);
    // The old dimension goes only after its replacement has been read and checked, so a failed
    // load leaves `m_depth` valid.
    delete m_depth;
    m_depth = depth;
    m_depth->safeSetFeatureOwner(this, nullptr);
}
