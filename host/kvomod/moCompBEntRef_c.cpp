/*
 * Keeps references to faces and edges usable while the part's body is rebuilt. On construction a
 * reference notes the surface ids of the faces involved; on each lookup inside a part it searches
 * the current body for those ids instead of following the stored pointer. The stored pointers
 * serve only references outside a part and are not archived. An edge has no surface id of its own
 * here: it is found as the common edge of two faces.
 */
#include "moCompBEntRef_c.h"

#include "gcBody_w.h"
#include "moPart_c.h"
#include "moSurfaceId_c.h"

// The base has a pure virtual `copy`, so it gets a class record but cannot be created by an
// archive.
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

namespace {
// The part's body, or while the part regenerates the body its features are working on.
gcBody_w* current_body(const moComponent_c* component)
{
    if (!component || !component->part())
        return nullptr;
    const moPart_c* part = component->part();
    return part->getWorkingBody() ? part->getWorkingBody() : part->getBody();
}

// Walks the faces in body order and answers the first whose id has an equal value. Ids are
// compared by content, since a loaded id is a different object from the face's own.
gcFace_w* face_with_id(const gcBody_w* body, const std::shared_ptr<moSurfaceId_c>& id)
{
    if (!body || !id)
        return nullptr;
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody()) {
        std::shared_ptr<moSurfaceId_c> other = moFace::getSurfaceId(f);
        if (other && other->equals(*id))
            return f;
    }
    return nullptr;
}
}  // namespace

moCompFace_c::moCompFace_c(gcFace_w* face, moComponent_c* component)
    : moCompBEntRef_c(component), m_face(face), m_id(moFace::getSurfaceId(face))
{
    if (face)
        setEntityId(face->getNodeId());
}

gcFace_w* moCompFace_c::getFace(int) const
{
    // In a part the face is looked up in the part's current body (the body
    // the reference was made on may be gone); only a reference outside any
    // part answers the face it was made from.
    if (getComponent() && getComponent()->part())
        return face_with_id(current_body(getComponent()), m_id);
    return m_face && m_face->isValid() ? m_face : nullptr;
}

moCompBEntRef_c* moCompFace_c::copy() const
{
    // Built from a null face so that nothing is read from `m_face`, which may be gone; the noted
    // ids are then copied over. The surface id object itself is shared by both references.
    auto* c = new moCompFace_c(nullptr, getComponent());
    c->m_face = m_face;
    c->setEntityId(getEntityId());
    c->m_id = m_id;
    return c;
}

void moCompFace_c::Serialize(CArchive& ar)
{
    moCompBEntRef_c::Serialize(ar);
    if (ar.IsStoring())
        moSurfaceId_c::store(ar, m_id);
    else
        m_id = moSurfaceId_c::load(ar);
}

moCompEdge_c::moCompEdge_c(gcCoEdge_w* coedge, moComponent_c* component) : moCompBEntRef_c(component), m_coedge(coedge)
{
    if (!coedge)
        return;
    setEntityId(coedge->edge()->getNodeId());
    m_faceId = moFace::getSurfaceId(coedge->face());
    // Without a partner `m_otherId` stays empty, and `getCoEdge` inside a part then answers null.
    if (gcCoEdge_w* other = coedge->partner())
        m_otherId = moFace::getSurfaceId(other->face());
}

gcCoEdge_w* moCompEdge_c::getCoEdge() const
{
    if (getComponent() && getComponent()->part()) {
        gcBody_w* body = current_body(getComponent());
        gcFace_w* face = face_with_id(body, m_faceId);
        gcFace_w* other = face_with_id(body, m_otherId);
        // The two faces identify the edge, and `m_faceId` picks the side: the coedge answered is
        // the one on that face, not the one across.
        if (face && other)
            if (gcEdge_w* edge = face->commonEdge(other))
                return edge->getCoEdgeOnFace(face);
        return nullptr;
    }
    return m_coedge && m_coedge->isValid() ? m_coedge : nullptr;
}

moCompBEntRef_c* moCompEdge_c::copy() const
{
    auto* c = new moCompEdge_c(nullptr, getComponent());
    c->m_coedge = m_coedge;
    c->setEntityId(getEntityId());
    c->m_faceId = m_faceId;
    c->m_otherId = m_otherId;
    return c;
}

void moCompEdge_c::Serialize(CArchive& ar)
{
    moCompBEntRef_c::Serialize(ar);
    if (ar.IsStoring()) {
        // The order matters on both sides: swapped ids would still find the edge but answer the
        // coedge of the other face.
        moSurfaceId_c::store(ar, m_faceId);
        moSurfaceId_c::store(ar, m_otherId);
    } else {
        m_faceId = moSurfaceId_c::load(ar);
        m_otherId = moSurfaceId_c::load(ar);
    }
}
