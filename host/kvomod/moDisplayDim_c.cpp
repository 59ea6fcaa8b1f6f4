/*
 * Holds a dimension's value in a parameter reached through its handle, so that several dimensions
 * can read and write one number. The handle starts with a parameter of its own and deletes only
 * that one; a shared parameter is merely pointed at. Edits go through `setValue`, which also marks
 * the owner feature, while construction and loading write the parameter directly. Loading restores
 * the value first and then tries to bind to the shared parameter again.
 */
#include "moDisplayDim_c.h"

#include "moFeature_c.h"
#include "moModel_c.h"
#include "moArchiveHelper_c.h"

IMPLEMENT_DYNAMIC(moDimClass_c, CObject)
IMPLEMENT_DYNAMIC(moScalerDim_c, moDimClass_c)
IMPLEMENT_DYNAMIC(ParallelPlaneDistanceDim_c, moDimClass_c)
IMPLEMENT_DYNAMIC(ThreeDRadiusDim_c, moDimClass_c)
IMPLEMENT_DYNAMIC(AngleDim_c, moDimClass_c)
IMPLEMENT_DYNAMIC(moNumberDim_c, moDimClass_c)
IMPLEMENT_SERIAL(moDisplayDim_c, CObject, 0x80000001)
IMPLEMENT_SERIAL(moDisplayDistanceDim_c, moDisplayDim_c, 0x80000001)
IMPLEMENT_SERIAL(moDisplayRadialDim_c, moDisplayDim_c, 0x80000001)
IMPLEMENT_SERIAL(moDisplayAngularDim_c, moDisplayDim_c, 0x80000001)
IMPLEMENT_SERIAL(moDisplayArcDim_c, moDisplayDim_c, 0x80000001)

moDimHandle_c::moDimHandle_c() : m_param(new moParameter_c) {}

moDimHandle_c::~moDimHandle_c()
{
    if (m_owned)
        delete m_param;
}

void moDimHandle_c::useSharedParameter(moParameter_c* shared)
{
    // Also covers binding the handle's own parameter to itself, which would otherwise be deleted
    // below and then kept.
    if (shared == m_param)
        return;
    if (!shared) {
        if (m_owned)
            return;
        // The value is copied before the pointer changes, so leaving a shared parameter at 12.5
        // gives an own one at 12.5.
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
    // Bypasses `setValue` so that the owner is not called: `moExtrusion_c` passes itself here
    // while it is still being constructed.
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

void moDisplayDim_c::safeSetFeatureOwner(moFeature_c* owner, void*)
{
    m_owner = owner;
    // A model that is already set stays, even when the new owner belongs to another.
    if (!m_model && owner)
        m_model = owner->getModelOwner();
}

void moDisplayDim_c::Serialize(CArchive& ar)
{
    moParameter_c* param = m_handle.getParameter();
    if (ar.IsStoring()) {
        // The loading branch reads these fields in the same order, and the sharing flag tells it
        // whether two more strings follow.
        ar << m_number << CString(m_class ? m_class->m_lpszClassName : "") << getValue()
           << static_cast<BYTE>(m_handle.isShared());
        if (m_handle.isShared())
            ar << CString(param->GetRuntimeClass()->m_lpszClassName) << param->getName();
        return;
    }
    CString className;
    double value;
    BYTE shared;
    ar >> m_number >> className >> value >> shared;
    const CRuntimeClass* cls = CRuntimeClass::FromName(className);
    // The name comes from the archive, so it has to lead to a registered dimension class before it
    // is kept.
    if (!cls || !cls->IsDerivedFrom(RUNTIME_CLASS(moDimClass_c)))
        AfxThrowArchiveException(CArchiveException::badClass, className);
    m_class = cls;
    // Set before any binding, so the dimension keeps the stored value when no shared parameter can
    // be had.
    m_handle.getParameter()->setValue(value);
    moArchiveHelper_c helper(ar);
    CObject* model = helper.hasContext() ? helper.getModel() : nullptr;
    if (model && model->IsKindOf(RUNTIME_CLASS(moModel_c)))
        m_model = static_cast<moModel_c*>(model);
    if (!shared)
        return;
    CString paramClass, paramName;
    // Read even without a model to bind to, since otherwise the archive's next object would start
    // at these strings.
    ar >> paramClass >> paramName;
    if (m_model) {
        const CRuntimeClass* pc = CRuntimeClass::FromName(paramClass);
        if (moParameter_c* p = m_model->getSharedParams()->get(pc, paramName, value, nullptr))
            m_handle.useSharedParameter(p);
    }
}
