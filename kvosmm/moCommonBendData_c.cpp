/*
 * Holds a feature's own bend radius dimension and allowance data, each with a flag that sends
 * readers up the parent links instead. The object owns both and deletes whichever it replaces,
 * while the parent is only pointed to. Loading a document older than 470 takes two passes:
 * serialize keeps the bare radius in m_rawRadius, and convertLegacyValues must follow to build the
 * dimension. Until then getBendRadius gives 0 for a record that uses its own radius.
 */
#include "moCommonBendData_c.h"

#include "moBendAllowData_c.h"
#include "moDisplayDim_c.h"
#include "moSheetMetalCommon_c.h"
#include "sm_archive.h"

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
    // A radius of -1 sets the flag to 1 and the dimension below to 0; a radius of 2.5 clears the
    // flag and gives 2.5. The dimension is made in both cases, so setBendRadius has something to
    // write to later.
    m_useParentRadius = radius < 0.0 ? 1 : 0;
    m_useParentAllowance = allowData ? 0 : 1;
    m_radiusDim = new moDisplayRadialDim_c(parent ? parent->getFiledOwner() : nullptr, RUNTIME_CLASS(ThreeDRadiusDim_c),
                                           radius < 0.0 ? 0.0 : radius, owner, owner ? 1 : -1);
}

double moCommonBendData_c::getBendRadius() const
{
    // The flag is tested as nonzero, so the default -1 also climbs. A record without a parent ends
    // the walk whatever its flag says. Parent links must not form a ring of following records, or
    // the walk would not end.
    const moCommonBendData_c* at = this;
    while (at->m_useParentRadius && at->m_parent)
        at = &at->m_parent->getCommonBendData();
    return at->m_radiusDim ? at->m_radiusDim->getValue() : 0.0;
}

void moCommonBendData_c::setBendRadius(double radius)
{
    // Writes this record's own dimension and leaves the flag alone, so getBendRadius still answers
    // from the parent while the flag is set and a parent exists.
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

void moCommonBendData_c::setOwnAllowanceData(moBendAllowData_c* data)
{
    // Handing back the object already held must not delete it, or m_allowData would dangle.
    if (data == m_allowData)
        return;
    delete m_allowData;
    m_allowData = data;
}

moDisplayDim_c* moCommonBendData_c::getOwnRadiusDim() const
{
    return m_useParentRadius != 1 ? m_radiusDim : nullptr;
}

void moCommonBendData_c::serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteObject(m_radiusDim);
        ar.WriteObject(m_parent);
        ar << static_cast<BYTE>(m_allowData ? 1 : 0);
        if (m_allowData)
            m_allowData->serialize(ar);
        // The two zeros fill the slots that loading reads into reserved from version 482 on.
        ar << m_useParentAllowance << m_useParentRadius << 0 << 0;
        return;
    }
    const int version = sm_document_version(ar);
    delete m_radiusDim;
    m_radiusDim = nullptr;
    if (version >= 470) {
        afx_extract(ar, m_radiusDim);
    } else {
        // No feature is at hand here to own a dimension, so the bare number waits for
        // convertLegacyValues.
        double radius;
        ar >> radius;
        m_rawRadius = radius;
    }
    // The parent is read as any object; one that is no sheet-metal feature
    // cannot be followed, and the record is refused.
    CObject* parent = ar.ReadObject(nullptr);
    if (parent && !parent->IsKindOf(RUNTIME_CLASS(moSheetMetalCommon_c)))
        AfxThrowArchiveException(CArchiveException::badClass, parent->GetRuntimeClass()->m_lpszClassName);
    m_parent = static_cast<moSheetMetalCommon_c*>(parent);
    BYTE hasData;
    ar >> hasData;
    delete m_allowData;
    m_allowData = nullptr;
    if (hasData) {
        m_allowData = new moBendAllowData_c;
        m_allowData->serialize(ar);
    }
    ar >> m_useParentAllowance >> m_useParentRadius;
    // A version 475 record has the dimension object but not these two ints; reading them would eat
    // into the data that follows.
    if (version >= 482) {
        int reserved[2];
        ar >> reserved[0] >> reserved[1];
    }
}

void moCommonBendData_c::convertLegacyValues(moModelFeature_c* feature, int version)
{
    // The optional is tested for presence, so a stored radius of 0 is converted too. The reset
    // keeps a second call from rebuilding the dimension.
    if (version < 470 && m_rawRadius) {
        delete m_radiusDim;
        m_radiusDim = new moDisplayRadialDim_c(feature ? feature->getModelOwner() : nullptr,
                                               RUNTIME_CLASS(ThreeDRadiusDim_c), *m_rawRadius, feature, 1);
        m_rawRadius.reset();
    }
    if (m_allowData)
        m_allowData->convertLegacyValues(feature);
}

void moCommonBendData_c::attachDims(moModelFeature_c* feature)
{
    if (m_radiusDim)
        m_radiusDim->safeSetFeatureOwner(feature, nullptr);
    if (m_allowData)
        m_allowData->attachDims(feature);
}
