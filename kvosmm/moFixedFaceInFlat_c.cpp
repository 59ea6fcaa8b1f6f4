/*
 * Records which face stays put in flattening, by an owned face reference or by a bend that is only
 * pointed to, together with a marker point. The two are independent: setting one does not clear
 * the other, and the caller chooses between getFace and getBendSideFace. Saving drops a deleted
 * bend first, so Serialize can change the object even when storing.
 */
#include "moFixedFaceInFlat_c.h"

#include "gcBendData_c.h"
#include "moCompBEntRef_c.h"
#include "moOneBend_c.h"
#include "sm_archive.h"

IMPLEMENT_SERIAL(moFixedFaceInFlat_c, CObject, 0x80000001)

moFixedFaceInFlat_c::moFixedFaceInFlat_c(const moCompBEntRef_c* face)
{
    if (face && face->IsKindOf(RUNTIME_CLASS(moCompFace_c)))
        m_face = static_cast<moCompFace_c*>(face->copy());
}

moFixedFaceInFlat_c::~moFixedFaceInFlat_c()
{
    delete m_face;
}

gcFace_w* moFixedFaceInFlat_c::getFace() const
{
    return m_face ? m_face->getFace(1) : nullptr;
}

void moFixedFaceInFlat_c::setFaceRef(moCompFace_c* face)
{
    // Setting the reference already held must not delete it.
    if (face == m_face)
        return;
    delete m_face;
    m_face = face;
}

void moFixedFaceInFlat_c::clearDeletedBend()
{
    if (m_bend && (m_bend->getState() == moFeature_c::stateDeleted || !m_bend->getFiledOwner()))
        clearBend();
}

CArchive& operator>>(CArchive& ar, moFixedFaceInFlat_c*& record)
{
    return afx_extract(ar, record);
}

void moFixedFaceInFlat_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        clearDeletedBend();
        ar.WriteObject(m_bend);
        ar << m_side;
        ar.WriteObject(m_face);
        ar << m_marker[0] << m_marker[1];
        return;
    }
    const int version = sm_document_version(ar);
    ar >> m_bend >> m_side;
    // Before version 622 the record ends after the side, so the face reference and the marker keep
    // the values they had.
    if (version >= 622) {
        moCompFace_c* face = nullptr;
        afx_extract(ar, face);
        setFaceRef(face);
        ar >> m_marker[0] >> m_marker[1];
    }
}

gcFace_w* moFixedFaceInFlat_c::getBendSideFace(const std::vector<gcBendData_c*>& records) const
{
    if (!m_bend)
        return nullptr;
    const gcBendData_c* record = m_bend->findBendData(records);
    if (!record)
        return nullptr;
    return m_bend->getBendSense() ? record->getBendRegionFace(0) : record->getBendRegionOtherFace(0);
}
