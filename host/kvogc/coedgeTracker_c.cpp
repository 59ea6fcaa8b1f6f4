/*
 * Remembers a coedge, its edge and its face by node id, so that it can be looked up in another
 * body without touching the original.
 */
#include "coedgeTracker_c.h"

#include "gcBody_w.h"
#include "gcTopology_w.h"

coedgeTracker_c::coedgeTracker_c(const gcCoEdge_w* coedge)
{
    if (!coedge)
        return;
    m_coedge = coedge->getNodeId();
    m_edge = coedge->edge() ? coedge->edge()->getNodeId() : 0;
    m_face = coedge->face() ? coedge->face()->getNodeId() : 0;
}

gcCoEdge_w* coedgeTracker_c::getNewCoedge(const gcBody_w* body) const
{
    if (!body || !m_coedge)
        return nullptr;
    if (gcEnt_w* same = body->getEntFromId(m_coedge, gcEnt_w::coedgeType))
        if (same->isValid())
            return static_cast<gcCoEdge_w*>(same);
    // When the coedge itself is gone, both its edge and its face must survive for one to be found.
    auto* edge = static_cast<gcEdge_w*>(body->getEntFromId(m_edge, gcEnt_w::edgeType));
    auto* face = static_cast<gcFace_w*>(body->getEntFromId(m_face, gcEnt_w::faceType));
    if (!edge || !face || !edge->isValid() || !face->isValid())
        return nullptr;
    return edge->getCoEdgeOnFace(face);
}
