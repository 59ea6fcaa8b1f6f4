#include "moSheetMetalCommon_c.h"

moSheetMetalCommon_c::moSheetMetalCommon_c(moModel_c* model, moSheetMetalCommon_c* parent, double radius,
                                           const moBendAllowData_c* allowData)
    : moBodyFeature_c(model)
{
    m_bendData.init(parent, radius, allowData, this);
}

moSheetMetalCommon_c::moSheetMetalCommon_c() : moBodyFeature_c(nullptr) {}

moSheetMetalCommon_c* moSheetMetalCommon_c::getRootSheetMetal()
{
    moSheetMetalCommon_c* at = this;
    while (at->m_bendData.getParent())
        at = at->m_bendData.getParent();
    return at;
}
