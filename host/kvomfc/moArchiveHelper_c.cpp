/*
 * Takes the loading context from the archive's document, if it is of that class. Without one,
 * asking for the version or model throws a file exception, while adding a loaded object does
 * nothing.
 */
#include "moArchiveHelper_c.h"

IMPLEMENT_DYNAMIC(moArchiveContext_c, CObject)

moArchiveHelper_c::moArchiveHelper_c(CArchive& ar)
    : m_context(ar.m_pDocument && ar.m_pDocument->IsKindOf(RUNTIME_CLASS(moArchiveContext_c))
                    ? static_cast<moArchiveContext_c*>(ar.m_pDocument)
                    : nullptr)
{
}

moArchiveContext_c* moArchiveHelper_c::context() const
{
    if (!m_context)
        AfxThrowFileException(CFileException::genericException, -1);
    return m_context;
}

int moArchiveHelper_c::getVersion() const
{
    const int v = context()->getVersion();
    // A context version of 0 is answered with the current document version.
    return v == 0 ? mo_CurrentDocumentVersion : v;
}

CObject* moArchiveHelper_c::getModel() const
{
    return context()->getModel();
}

void moArchiveHelper_c::addLoadedObject(CObject* object)
{
    if (m_context && object)
        m_context->getLoadedObjects().Add(object);
}
