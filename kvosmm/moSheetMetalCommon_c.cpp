/*
 * Gives sheet-metal features their common bend data and resolves what they inherit through the
 * chain of parents. Allowances come from the bend data in force, but the thickness is read from
 * the root of the chain. Loading takes two steps: Serialize reads the values by document version,
 * and SerializePass2 then converts old ones and attaches the dimensions.
 */
#include "moSheetMetalCommon_c.h"

#include "moBendAllowData_c.h"
#include "moDisplayDim_c.h"
#include "moSheetMetal_c.h"
#include "sm_archive.h"

IMPLEMENT_DYNAMIC(moSheetMetalCommon_c, moBodyFeature_c)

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
    // A feature without a parent is its own root, so the answer is never null; the links must not
    // form a loop.
    while (at->m_bendData.getParent())
        at = at->m_bendData.getParent();
    return at;
}

namespace {
// The stored thickness of the root; a root that is no sheet-metal feature
// (a broken chain) has none.
double root_thickness(moSheetMetalCommon_c* feature)
{
    moSheetMetalCommon_c* root = feature->getRootSheetMetal();
    return root->IsKindOf(RUNTIME_CLASS(moSheetMetal_c)) ? static_cast<moSheetMetal_c*>(root)->getStoredThickness()
                                                          : 0.0;
}
}  // namespace

double moSheetMetalCommon_c::getBendAllowance(double radius, double angle, utStatus_c& status)
{
    moBendAllowData_c* data = m_bendData.getAllowanceData();
    // Without allowance data the answer is 0.0 and the status is left untouched.
    return data ? data->getBendAllowance(root_thickness(this), angle, radius, status) : 0.0;
}

double moSheetMetalCommon_c::getAllowanceLessSetback(double radius, double angle, utStatus_c& status)
{
    moBendAllowData_c* data = m_bendData.getAllowanceData();
    return data ? data->getAllowanceLessSetback(root_thickness(this), angle, radius, status) : 0.0;
}

void moSheetMetalCommon_c::addParentFeatures(suObList& list)
{
    if (m_bendData.getParent())
        list.addUnique(m_bendData.getParent());
}

void moSheetMetalCommon_c::getDDims(suObList& list)
{
    if (moDisplayDim_c* radius = m_bendData.getOwnRadiusDim())
        list.AddHead(radius);
}

void moSheetMetalCommon_c::Serialize(CArchive& ar)
{
    moBodyFeature_c::Serialize(ar);
    m_bendData.serialize(ar);
    if (ar.IsStoring()) {
        ar << m_compat1 << m_compat2;
        return;
    }
    const int version = sm_document_version(ar);
    // The word is read only to keep the stream in step: version 600 reads and discards one, then
    // sets both members to 0, while 758 reads two real ones.
    if (version >= 471 && version <= 757) {
        int unused;
        ar >> unused;
    }
    if (version >= 758) {
        ar >> m_compat1 >> m_compat2;
    } else {
        m_compat1 = 0;
        m_compat2 = 0;
    }
    moArchiveHelper_c(ar).addLoadedObject(this);
}

void moSheetMetalCommon_c::SerializePass2(CArchive& ar)
{
    const int version = sm_document_version(ar);
    // Conversion comes first, so that the dimensions it makes are attached too.
    if (version < 474)
        m_bendData.convertLegacyValues(this, version);
    m_bendData.attachDims(this);
}
