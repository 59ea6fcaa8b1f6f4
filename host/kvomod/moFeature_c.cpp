#include "moFeature_c.h"

#include "moModel_c.h"

IMPLEMENT_DYNAMIC(moFeature_c, moConcept_c)
IMPLEMENT_DYNAMIC(moModelFeature_c, moFeature_c)
IMPLEMENT_DYNAMIC(moBodyFeature_c, moModelFeature_c)

moModel_c* moFeature_c::getFiledOwner() const
{
    // Filed means: the owner chain ends at a model.
    const moConcept_c* c = m_owner;
    while (c && c->IsKindOf(RUNTIME_CLASS(moFeature_c)))
        c = static_cast<const moFeature_c*>(c)->getOwner();
    if (!c || !c->IsKindOf(RUNTIME_CLASS(moModel_c)))
        return nullptr;
    return static_cast<moModel_c*>(const_cast<moConcept_c*>(c));
}

void moFeature_c::setNeedsUpdate(int state, int)
{
    m_needsUpdate = state;
}

void moFeature_c::setNeedsReconfigure(int state, int flag)
{
    setNeedsUpdate(state, flag);
}

void moFeature_c::getTypeName(CString& text) const
{
    text = GetRuntimeClass()->m_lpszClassName;
}

gcBody_w* moBodyFeature_c::iRegenGeom(gcBody_w* body, int, utStatus_c*, int)
{
    return body;
}
