/*
 * Rebuilds a part's body by running its history from nothing, and starts such a history from an
 * imported solid, whose faces are numbered here so that later features can name them.
 */
#include "moPart_c.h"

#include "gcBody_w.h"
#include "moSurfaceId_c.h"

IMPLEMENT_DYNAMIC(moPart_c, moModel_c)
IMPLEMENT_DYNAMIC(moImported_c, moBodyFeature_c)

moPart_c::moPart_c() : m_self(this) {}

moPart_c::~moPart_c()
{
    // The features go first: they may still point at the body.
    clearHistory();
    if (m_body)
        m_body->destroy(0);
}

gcBody_w* moPart_c::regenerateBody(utStatus_c& status)
{
    if (m_body)
        m_body->destroy(0);
    // Cleared before the history runs, so that an exception from it leaves no pointer to the
    // destroyed body for the destructor.
    m_body = nullptr;
    m_body = regenerate(nullptr, status, true);
    return m_body;
}

moImported_c::moImported_c(moModel_c* model, const occt_shape& shape) : moBodyFeature_c(model), m_shape(shape) {}

gcBody_w* moImported_c::iRegenGeom(gcBody_w*, int, utStatus_c* status, int)
{
    gcBody_w* body = gcBody_w::fromShape(m_shape);
    if (!body) {
        if (status)
            status->set(0, utStatus_c::error);
        return nullptr;
    }
    int index = 0;
    // Faces get 0, 1, 2 and so on in the body's own order, so an index means the same face after a
    // rebuild while that order holds.
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody())
        moFace::assignId(f, moSurfaceId_c::makeImportedSurfId(this, index++));
    setNeedsUpdate(0, 1);
    return body;
}
