#include "moFixedFaceInFlat_c.h"

#include "moCompBEntRef_c.h"
#include "moOneBend_c.h"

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

void moFixedFaceInFlat_c::setFaceRef(moCompFace_c* face)
{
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
