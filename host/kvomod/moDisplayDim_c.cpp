#include "moDisplayDim_c.h"

#include "moFeature_c.h"
#include "moModel_c.h"

IMPLEMENT_DYNAMIC(moDimClass_c, CObject)
IMPLEMENT_DYNAMIC(moScalerDim_c, moDimClass_c)
IMPLEMENT_DYNAMIC(ParallelPlaneDistanceDim_c, moDimClass_c)
IMPLEMENT_DYNAMIC(ThreeDRadiusDim_c, moDimClass_c)
IMPLEMENT_DYNAMIC(AngleDim_c, moDimClass_c)
IMPLEMENT_DYNAMIC(moNumberDim_c, moDimClass_c)
IMPLEMENT_DYNAMIC(moDisplayDim_c, CObject)
IMPLEMENT_DYNAMIC(moDisplayDistanceDim_c, moDisplayDim_c)
IMPLEMENT_DYNAMIC(moDisplayRadialDim_c, moDisplayDim_c)
IMPLEMENT_DYNAMIC(moDisplayAngularDim_c, moDisplayDim_c)
IMPLEMENT_DYNAMIC(moDisplayArcDim_c, moDisplayDim_c)

moDimHandle_c::moDimHandle_c() : m_param(new moParameter_c) {}

moDimHandle_c::~moDimHandle_c()
{
    if (m_owned)
        delete m_param;
}

void moDimHandle_c::useSharedParameter(moParameter_c* shared)
{
    if (shared == m_param)
        return;
    if (!shared) {
        if (m_owned)
            return;
        auto* own = new moParameter_c;
        own->setValue(m_param->getValue());
        m_param = own;
        m_owned = true;
        return;
    }
    if (m_owned)
        delete m_param;
    m_param = shared;
    m_owned = false;
}

moDisplayDim_c::moDisplayDim_c(moModel_c* model, const CRuntimeClass* dimClass, double value, moFeature_c* owner,
                               int number)
    : m_model(model), m_class(dimClass), m_owner(owner), m_number(number)
{
    m_handle.getParameter()->setValue(value);
}

double moDisplayDim_c::getValue() const
{
    return m_handle.getParameter()->getValue();
}

void moDisplayDim_c::setValue(double value)
{
    m_handle.getParameter()->setValue(value);
    if (m_owner)
        m_owner->setNeedsUpdate(1, 1);
}

void moDisplayDim_c::regenDimRef(const mgVector_c& v, const mgPoint_c& p, const mgVector_c& normal)
{
    m_refVector = v;
    m_refPoint = p;
    m_refNormal = normal;
}
