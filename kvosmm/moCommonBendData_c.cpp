#include "moCommonBendData_c.h"

#include "moBendAllowData_c.h"
#include "moDisplayDim_c.h"
#include "moSheetMetalCommon_c.h"

moCommonBendData_c::moCommonBendData_c(moSheetMetalCommon_c* parent, double radius, const moBendAllowData_c* allowData)
{
    init(parent, radius, allowData, nullptr);
}

moCommonBendData_c::moCommonBendData_c() = default;

moCommonBendData_c::~moCommonBendData_c()
{
    delete m_allowData;
    delete m_radiusDim;
}

void moCommonBendData_c::init(moSheetMetalCommon_c* parent, double radius, const moBendAllowData_c* allowData,
                              moModelFeature_c* owner)
{
    delete m_allowData;
    m_allowData = nullptr;
    delete m_radiusDim;
    m_radiusDim = nullptr;
    if (allowData) {
        CString name;
        const bool named = allowData->getTableName(name) != 0;
        m_allowData = new moBendAllowData_c(allowData->getKind(), allowData->getKfactor(), allowData->getAllowance(),
                                            named ? &name : nullptr, owner);
    }
    m_parent = parent;
    m_useParentRadius = radius < 0.0 ? 1 : 0;
    m_useParentAllowance = allowData ? 0 : 1;
    m_radiusDim = new moDisplayRadialDim_c(parent ? parent->getFiledOwner() : nullptr, RUNTIME_CLASS(ThreeDRadiusDim_c),
                                           radius < 0.0 ? 0.0 : radius, owner, owner ? 1 : -1);
}

double moCommonBendData_c::getBendRadius() const
{
    const moCommonBendData_c* at = this;
    while (at->m_useParentRadius && at->m_parent)
        at = &at->m_parent->getCommonBendData();
    return at->m_radiusDim ? at->m_radiusDim->getValue() : 0.0;
}

void moCommonBendData_c::setBendRadius(double radius)
{
    if (m_radiusDim)
        m_radiusDim->setValue(radius);
}

moBendAllowData_c* moCommonBendData_c::getAllowanceData() const
{
    const moCommonBendData_c* at = this;
    while (at->m_useParentAllowance && at->m_parent)
        at = &at->m_parent->getCommonBendData();
    return at->m_allowData;
}

void moCommonBendData_c::set(const moCommonBendData_c& other, moSheetMetalCommon_c* owner)
{
    if (&other == this)
        return;
    if (other.m_allowData) {
        delete m_allowData;
        m_allowData = new moBendAllowData_c(*other.m_allowData, owner);
    }
    const double radius = other.m_radiusDim ? other.m_radiusDim->getValue() : 0.0;
    if (!m_radiusDim)
        m_radiusDim = new moDisplayRadialDim_c(owner ? owner->getModelOwner() : nullptr, RUNTIME_CLASS(ThreeDRadiusDim_c),
                                               radius, owner, owner ? 1 : -1);
    m_radiusDim->setValue(radius);
    m_parent = other.m_parent;
    m_useParentAllowance = other.m_useParentAllowance;
    m_useParentRadius = other.m_useParentRadius;
}

moDisplayDim_c* moCommonBendData_c::getOwnRadiusDim() const
{
    return m_useParentRadius != 1 ? m_radiusDim : nullptr;
}
