#include "moCompBEntRef_c.h"

IMPLEMENT_DYNAMIC(moCompBEntRef_c, CObject)
IMPLEMENT_SERIAL(moCompFace_c, moCompBEntRef_c, 0x80000001)
IMPLEMENT_SERIAL(moCompEdge_c, moCompBEntRef_c, 0x80000001)

void moCompBEntRef_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_entityId;
    else
        ar >> m_entityId;
}

moCompBEntRef_c* moCompFace_c::copy() const
{
    auto* c = new moCompFace_c(m_face, getComponent());
    c->setEntityId(getEntityId());
    return c;
}

moCompBEntRef_c* moCompEdge_c::copy() const
{
    auto* c = new moCompEdge_c(m_coedge, getComponent());
    c->setEntityId(getEntityId());
    return c;
}
