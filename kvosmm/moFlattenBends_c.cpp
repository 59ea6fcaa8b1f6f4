/*
 * Manages the lifetime and the archive side of the flatten feature; the geometry is made in the
 * regeneration. Bend records and regions are held as owning raw pointers: records come in through
 * addBendData and are freed by removeBendData, the clear methods or the destructor. Those lists
 * are not archived. Serialize checks the document version and hands over to the bend group, and
 * the second pass then locks the profile sketch that follows the feature.
 */
#include "moFlattenBends_c.h"

#include "gcBendData_c.h"
#include "gcBody_w.h"
#include "smgRegion_c.h"
#include "moFixedFaceInFlat_c.h"
#include "moSheetMetal_c.h"
#include "moProfileFeature_c.h"
#include "sm_archive.h"
#include "sm_messages.h"
#include "ut_strings.h"

#include <algorithm>

IMPLEMENT_SERIAL(moFlattenBends_c, moSheetMetalBendGroup_c, 0x80000001)

moFlattenBends_c::moFlattenBends_c(moModel_c* model, moSheetMetal_c* parent, double radius,
                                   const moBendAllowData_c* allowData)
    : moSheetMetalBendGroup_c(model, parent, radius, allowData)
{
}

moFlattenBends_c::moFlattenBends_c() = default;

moFlattenBends_c::~moFlattenBends_c()
{
    clearRegions();
    clearBendData();
    if (m_flatBody)
        m_flatBody->destroy(0);
}

int moFlattenBends_c::getFlatNormal(mgUnitVector_c& normal) const
{
    normal = m_flatNormal;
    return 1;
}

void moFlattenBends_c::addBendData(gcBendData_c* record)
{
    if (record)
        m_bendData.push_back(record);
}

void moFlattenBends_c::clearRegions()
{
    for (smgRegion_c* region : m_regions)
        delete region;
    m_regions.clear();
}

void moFlattenBends_c::clearBendData()
{
    for (gcBendData_c* record : m_bendData)
        delete record;
    m_bendData.clear();
}

void moFlattenBends_c::removeBendData(gcBendData_c* record)
{
    // Only a record found in the list is freed, so a null or unlisted pointer is left alone.
    auto it = std::find(m_bendData.begin(), m_bendData.end(), record);
    if (it == m_bendData.end())
        return;
    m_bendData.erase(it);
    delete record;
}

int moFlattenBends_c::removeBend(moOneBend_c* bend)
{
    moSheetMetalCommon_c* root = getRootSheetMetal();
    // The fixed-face record must let go of the bend before the group removes it, or it would keep
    // pointing at a removed bend.
    if (bend && root->IsKindOf(RUNTIME_CLASS(moSheetMetal_c)))
        if (moFixedFaceInFlat_c* fixed = static_cast<moSheetMetal_c*>(root)->getFixedFaceRecord())
            if (fixed->getBend() == bend)
                fixed->clearBend();
    return moSheetMetalBendGroup_c::removeBend(bend);
}

void moFlattenBends_c::getTypeName(CString& text) const
{
    text = ut_String(sm_str_flatten);
}

CArchive& operator>>(CArchive& ar, moFlattenBends_c*& feature)
{
    return afx_extract(ar, feature);
}

void moFlattenBends_c::Serialize(CArchive& ar)
{
    // The version is tested before the group touches any of its data in the archive.
    if (sm_document_version(ar) < sm_oldest_version)
        sm_refuse(ar);
    moSheetMetalBendGroup_c::Serialize(ar);
}

void moFlattenBends_c::SerializePass2(CArchive& ar)
{
    moSheetMetalBendGroup_c::SerializePass2(ar);
    if (moFeature_c* next = getNextFeature(nullptr, RUNTIME_CLASS(moProfileFeature_c))) {
        auto* sketch = static_cast<moProfileFeature_c*>(next);
        sketch->setSketchPlaneEditable(0);
        sketch->setSketchEditable(0);
    }
}
