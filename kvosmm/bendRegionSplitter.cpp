/*
 * Cuts a flat sheet body along both boundary lines of one bend's zone and later takes the pieces
 * beyond either line out of copies of it. cutBothSides has to succeed first: it imprints a cut
 * sheet for each side, marks the zone's top faces on the bend records, drops cut edges that form
 * no closed ring and records the node ids of the rest. separateSide builds on that state, finding
 * the edges by id in a fresh copy and tracing loops in the plane of the stored sheet, while
 * neutralStripFaces needs just the top-face marks.
 */
#include "bendRegionSplitter.h"

#include "coedgeTracker_c.h"
#include "cutLoops.h"
#include "gcAttrib_w.h"
#include "gcNearest.h"
#include "gcOwned.h"
#include "moSurfaceId_c.h"

#include <memory>

namespace {
enum : int { msg_zone_failed = 20018 };

utStatus_c& failed(utStatus_c& status)
{
    status.set(msg_zone_failed, utStatus_c::error);
    return status;
}

utStatus_c& kernel_failed(utStatus_c& status, int id)
{
    status.set(id, utStatus_c::error);
    return status;
}

}  // namespace

// The points are three pairs: 0 and 1 for side 0, 2 and 3 for side 1, 4 and 5 for the bend line.
// The body and the record are not owned.
bendRegionSplitter::bendRegionSplitter(gcBody_w* body, const mgPoint_c points[6], gcBendData_c* record,
                                       const mgUnitVector_c& n, double T)
    : m_centre(gcEdge_w::make(points[4], points[5])), m_body(body), m_record(record), m_n(n), m_T(T)
{
    for (int i = 0; i < 6; ++i)
        m_points[i] = points[i];
}

bendRegionSplitter::~bendRegionSplitter()
{
    if (m_centre)
        m_centre->destroy();
    for (gcBody_w* sheet : m_sheets)
        if (sheet)
            sheet->destroy(0);
}

void bendRegionSplitter::sideLinePoints(int side, mgPoint_c& a, mgPoint_c& b) const
{
    if (side < 0 || side > 2)
        return;
    a = m_points[2 * side];
    b = m_points[2 * side + 1];
}

gcEntityList_c bendRegionSplitter::taggedFaces() const
{
    // Goes through the body's tracking attributes instead of a stored face list, because an
    // imprint changes which faces make up the zone. Attributes can sit on other entities or carry
    // other ids, hence the type and tag tests.
    gcEntityList_c faces;
    std::vector<gcAttrib_w*> marks;
    gcAttrib_w::getAllFromBody(m_body, &gcPointerAttrib_w::trackFace_ad, marks);
    for (gcAttrib_w* a : marks) {
        gcEnt_w* e = a->entity();
        if (e && e->getType() == gcEnt_w::faceType && static_cast<gcFace_w*>(e)->hasTrackingId(zoneTag))
            faces.addUnique(e);
    }
    return faces;
}

utStatus_c& bendRegionSplitter::cutBothSides(utStatus_c& status)
{
    gcEntityList_c zone;
    const mgVector_c n = m_n.vector();
    if (!m_body || !m_centre || !gc_findFaceNearestEdge(m_body, m_centre, &n, nullptr, &zone, 0) || zone.count() == 0)
        return failed(status);
    // The tag must be on before the first imprint: cutSide and markTopFaces find the zone's faces
    // only through it.
    for (gcEnt_w* f : zone.items())
        static_cast<gcFace_w*>(f)->setTrackingId(zoneTag);

    gcEntityList_c cuts[2];
    for (int side = 0; side < 2; ++side)
        if (!cutSide(status, side, cuts[side]).isOk())
            return status;
    if (cuts[0].count() == 0 || cuts[1].count() == 0)
        return failed(status);
    gcEntityList_c cutEdges;
    for (const gcEntityList_c& list : cuts)
        for (gcEnt_w* c : list.items())
            cutEdges.add(static_cast<gcCoEdge_w*>(c)->edge());

    gcEntityList_c topFaces;
    if (!markTopFaces(status, m_record, cutEdges, topFaces).isOk())
        return status;
    // The adjacent bends are marked in the same pass because topFaceCoedgesOnLine and
    // neutralStripFaces read the marks of their records as well.
    for (gcBendData_c* adjacent : m_record->getAdjacentBends())
        if (!markTopFaces(status, adjacent, cutEdges, topFaces).isOk())
            return status;
    // The tags come off only now, as markTopFaces still searches among the tagged faces.
    const gcEntityList_c tagged = taggedFaces();
    for (gcEnt_w* f : tagged.items())
        static_cast<gcFace_w*>(f)->removeTrackingId(zoneTag);

    for (gcEntityList_c& list : cuts)
        keepClosedCutChains(list, topFaces);
    for (int side = 0; side < 2; ++side)
        for (gcEnt_w* c : cuts[side].items()) {
            // Merging edges away can invalidate a coedge that is still listed, so each is tested
            // first. The ids are appended and never cleared, which presumes one run per object.
            if (!c->isValid() || !static_cast<gcCoEdge_w*>(c)->edge())
                return failed(status);
            m_ids[side].push_back(static_cast<gcCoEdge_w*>(c)->edge()->getNodeId());
        }
    status.setOk();
    return status;
}

utStatus_c& bendRegionSplitter::cutSide(utStatus_c& status, int side, gcEntityList_c& coedges)
{
    mgPoint_c a, b;
    sideLinePoints(side, a, b);
    const mgVector_c n = m_n.vector();
    gcEntityList_c faces;
    if (!gc_findFaceNearestEdgeInFaces(taggedFaces(), m_centre, &n, nullptr, &faces, 1) || faces.count() == 0)
        return failed(status);
    gcBody_w* sheet = nullptr;
    // The depth is a tenth more than the thickness, so that the sheet passes right through the
    // metal: a T of 2.0 gives 2.2.
    if (const int id = gc_makeCutSheet(a, b, faces, 1.1 * m_T, m_n, sheet))
        return kernel_failed(status, id);
    gcEntityList_c made, kept;
    if (const int id = gc_imprintTheCut(m_body, sheet, made, kept)) {
        sheet->destroy(0);
        return kernel_failed(status, id);
    }
    if (m_sheets[side])
        m_sheets[side]->destroy(0);
    // From here the destructor frees the sheet, which has to stay alive because separateSide needs
    // its plane.
    m_sheets[side] = sheet;

    const mgVector_c along = b - a;
    if (along.isNull(0.0))
        return failed(status);
    const mgLine_c line(a, mgUnitVector_c(along).vector());
    // Searched a second time because the imprint may have split the faces found above, and the new
    // edges belong to the faces that exist now.
    faces.clear();
    if (!gc_findFaceNearestEdgeInFaces(taggedFaces(), m_centre, &n, nullptr, &faces, 1) || faces.count() == 0)
        return failed(status);
    gcEntityList_c starts;
    for (gcEnt_w* f : faces.items()) {
        gcEntityList_c onLine;
        edgesOnLine(static_cast<gcFace_w*>(f), line, &onLine);
        for (gcEnt_w* e : onLine.items())
            if (gcCoEdge_w* c = static_cast<gcEdge_w*>(e)->coEdge())
                starts.add(c);
    }
    if (starts.count() == 0)
        return failed(status);
    gcEntityList_c loops;
    if (!findCutLoops(status, starts, made, kept, sheet, n, 0, loops).isOk())
        return status;
    if (kept.count() < made.count())
        return failed(status);
    mergeUnkeptCutEdges(made, kept, loops);
    for (gcEnt_w* c : loops.items())
        coedges.add(c);
    status.setOk();
    return status;
}

utStatus_c& bendRegionSplitter::markTopFaces(utStatus_c& status, gcBendData_c* record, const gcEntityList_c& cutEdges,
                                             gcEntityList_c& topFaces)
{
    if (!record)
        return failed(status);
    record->wipeTopFaces(m_body);
    const mgPoint_c s = record->getBendLineStart(), e = record->getBendLineEnd();
    gcEdgePtr line(gcEdge_w::make(s, e));
    const mgVector_c n = m_n.vector();
    gcEntityList_c faces;
    if (!line || !gc_findFaceNearestEdgeInFaces(taggedFaces(), line.get(), &n, nullptr, &faces, 0) ||
        faces.count() == 0)
        return failed(status);
    for (int i = faces.count() - 1; i >= 0; --i) {
        auto* face = static_cast<gcFace_w*>(faces[i]);
        if (!(exitsWithinLine(face, s, e) && touchesCutEdge(face, cutEdges)))
            faces.remove(face);
    }
    for (gcEnt_w* f : faces.items()) {
        record->setTopFaceMark(static_cast<gcFace_w*>(f));
        topFaces.add(f);
    }
    status.setOk();
    return status;
}

int bendRegionSplitter::exitsWithinLine(const gcFace_w* face, const mgPoint_c& s, const mgPoint_c& e) const
{
    mgPoint_c exits[2];
    if (!gc_findNearestExits(s, e, face, exits[0], exits[1]))
        return 0;
    for (const mgPoint_c& x : exits) {
        const mgVector_c u = x - s, w = e - x;
        // The product is negative when the exit x lies beyond an end of the line. With s at 0, e
        // at 10 and x at 12, u is 12 and w is -2, giving -24; w is the shorter, so e is the end
        // tested. An exit between the ends, or right on one, passes.
        if (u.dot(w) <= -1e-8) {
            const mgPoint_c& p = w.dot(w) > u.dot(u) ? s : e;
            const int where = face->isPointOn(p, -1.0);
            // An exit beyond the line does not refuse the face by itself; it takes an isPointOn
            // answer of 2 or 3 for the nearer end.
            if (where == 2 || where == 3)
                return 0;
        }
    }
    return 1;
}

int bendRegionSplitter::touchesCutEdge(const gcFace_w* face, const gcEntityList_c& cutEdges)
{
    gcEntityList_c edges;
    if (!face || face->getEdges(edges) == 0)
        return 0;
    for (gcEnt_w* e : edges.items())
        if (cutEdges.isIn(e))
            return 1;
    return 0;
}

// Reduces one side's cut to the closed rings that pass through a top face. Chains start only from
// edges of top faces, so a ring that touches none of them is merged away just like an open chain.
void bendRegionSplitter::keepClosedCutChains(gcEntityList_c& coedges, const gcEntityList_c& topFaces)
{
    gcEntityList_c edges;
    for (gcEnt_w* c : coedges.items())
        edges.addUnique(static_cast<gcCoEdge_w*>(c)->edge());
    std::vector<gcEdge_w*> candidates;
    for (gcEnt_w* f : topFaces.items()) {
        gcEntityList_c faceEdges;
        static_cast<gcFace_w*>(f)->getEdges(faceEdges);
        for (gcEnt_w* e : faceEdges.items())
            if (edges.isIn(e))
                candidates.push_back(static_cast<gcEdge_w*>(e));
    }
    gcEntityList_c closed;
    for (gcEdge_w* c : candidates)
        closedChainFrom(c, edges, closed);
    // The coedge list runs parallel to the edge list only where each coedge
    // has an edge of its own; entries are removed from both by position.
    std::vector<gcEnt_w*> coedgeItems = coedges.items();
    // Counting down keeps the lower positions in edges valid while entries are removed;
    // coedgeItems is a copy, so its positions do not move at all.
    for (int i = edges.count() - 1; i >= 0; --i) {
        auto* edge = static_cast<gcEdge_w*>(edges[i]);
        if (closed.isIn(edge))
            continue;
        edge->merge(nullptr);
        edges.remove(edge);
        if (static_cast<size_t>(i) < coedgeItems.size())
            coedges.remove(coedgeItems[static_cast<size_t>(i)]);
    }
}

int bendRegionSplitter::closedChainFrom(gcEdge_w* edge, const gcEntityList_c& edges, gcEntityList_c& closed)
{
    std::vector<gcEdge_w*> chain{edge};
    const gcCoEdge_w* k = edge->coEdge();
    // The limit is just enough for a ring that uses all the edges: with four, three steps reach
    // the others and the fourth comes back to the start. A walk that circles without meeting its
    // start ends here too, and closed stays as it was.
    for (int step = 0; step < edges.count() && k; ++step) {
        k = nextChainCoedge(k, edges);
        if (!k)
            return 0;
        if (k->edge() == edge) {
            for (gcEdge_w* e : chain)
                closed.addUnique(e);
            return 1;
        }
        chain.push_back(k->edge());
    }
    return 0;
}

gcCoEdge_w* bendRegionSplitter::nextChainCoedge(const gcCoEdge_w* coedge, const gcEntityList_c& edges)
{
    const gcVertex_w* v = coedge ? coedge->getEndVertex() : nullptr;
    if (!v)
        return nullptr;
    for (gcEnt_w* e : edges.items()) {
        gcCoEdge_w* m = static_cast<gcEdge_w*>(e)->coEdge();
        // Leaving out the coedge and its partner stops the walk from turning back along the same
        // edge. Of any other edge, the coedge that starts at v is returned, so the chain runs head
        // to tail; where several edges qualify, the first in list order wins.
        if (!m || m == coedge || m == coedge->partner())
            continue;
        if (m->getStartVertex() == v)
            return m;
        gcCoEdge_w* p = m->partner();
        if (p && p->getStartVertex() == v)
            return p;
    }
    return nullptr;
}

void bendRegionSplitter::mergeUnkeptCutEdges(const gcEntityList_c& made, const gcEntityList_c& kept,
                                             const gcEntityList_c& loops)
{
    // The edges are gathered before any is merged, and each is tested again just before its merge,
    // because merging one may already have removed another.
    std::vector<gcEdge_w*> gone;
    for (gcEnt_w* e : made.items()) {
        auto* edge = static_cast<gcEdge_w*>(e);
        if (kept.isIn(edge) || !edge->isValid())
            continue;
        gcCoEdge_w* c = edge->coEdge();
        if (c && loops.isIn(c))
            continue;
        gone.push_back(edge);
    }
    for (gcEdge_w* edge : gone)
        if (edge->isValid())
            edge->merge(nullptr);
}

utStatus_c& bendRegionSplitter::edgesFromIds(utStatus_c& status, const gcBody_w* body, int side,
                                             gcEntityList_c& edges) const
{
    bool all = body != nullptr;
    for (int id : sideEdgeIds(side)) {
        gcEnt_w* e = body ? body->getEntFromId(id, gcEnt_w::edgeType) : nullptr;
        if (e)
            edges.add(e);
        else
            all = false;
    }
    if (!all)
        return failed(status);
    status.setOk();
    return status;
}

// Faces without an edge on the line are passed over, so 1 does not mean that a coedge was found.
// With none, splitAtCutLoops fails later, as collectEnclosedFaces answers 0 for an empty boundary.
int bendRegionSplitter::topFaceCoedgesOnLine(gcBody_w* body, const mgLine_c& line, gcEntityList_c& coedges) const
{
    gcEntityList_c top;
    if (!m_record->getTopFace(body, &top))
        return 0;
    for (gcEnt_w* f : top.items())
        coedgesOnLine(static_cast<gcFace_w*>(f), line, coedges);
    for (gcBendData_c* adjacent : m_record->getAdjacentBends()) {
        gcEntityList_c more;
        if (!adjacent->getTopFace(body, &more))
            return 0;
        for (gcEnt_w* f : more.items())
            coedgesOnLine(static_cast<gcFace_w*>(f), line, coedges);
    }
    return 1;
}

int bendRegionSplitter::coedgesOnLine(const gcFace_w* face, const mgLine_c& line, gcEntityList_c& coedges)
{
    gcEntityList_c edges;
    if (!edgesOnLine(face, line, &edges))
        return 0;
    for (gcEnt_w* e : edges.items()) {
        // Takes the coedge on this face, not the edge's first one, so that the coedge belongs to a
        // top face and flip has a fixed meaning in separateSide.
        gcCoEdge_w* c = static_cast<gcEdge_w*>(e)->getCoEdgeOnFace(face);
        if (!c)
            return 0;
        coedges.addUnique(c);
    }
    return 1;
}

utStatus_c& bendRegionSplitter::separateSide(utStatus_c& status, gcBody_w* body, int side, int flip,
                                             std::vector<gcBodyCap_c*>& caps)
{
    mgPoint_c a, b;
    sideLinePoints(side, a, b);
    const mgVector_c along = b - a;
    gcEntityList_c coedges;
    if (!body || along.isNull(0.0) ||
        !topFaceCoedgesOnLine(body, mgLine_c(a, mgUnitVector_c(along).vector()), coedges))
        return failed(status);
    // The trackers are made on `body` before the copy and then asked for the matching coedges in
    // it. The cutting happens on the copy, so `body` can serve again for the other side.
    std::vector<coedgeTracker_c> trackers;
    for (gcEnt_w* c : coedges.items())
        trackers.emplace_back(static_cast<gcCoEdge_w*>(c));
    gcBodyPtr work(body->copy(1, 1));
    gcEntityList_c edges;
    if (!edgesFromIds(status, work.get(), side, edges).isOk())
        return status;
    gcEntityList_c tracked;
    for (const coedgeTracker_c& t : trackers) {
        gcCoEdge_w* c = t.getNewCoedge(work.get());
        if (!c)
            return failed(status);
        tracked.add(c);
    }
    return splitAtCutLoops(status, work.get(), m_sheets[side == 0 ? 0 : 1], tracked, flip, edges, caps);
}

utStatus_c& bendRegionSplitter::splitAtCutLoops(utStatus_c& status, gcBody_w* work, const gcBody_w* sheet,
                                                const gcEntityList_c& coedges, int flip, const gcEntityList_c& edges,
                                                std::vector<gcBodyCap_c*>& caps)
{
    gcEntityList_c made = edges, kept = edges, loops;
    if (!findCutLoops(status, coedges, made, kept, sheet, m_n.vector(), flip, loops).isOk())
        return status;
    if (kept.count() < made.count())
        return failed(status);
    gcEntityList_c enclosed;
    if (collectEnclosedFaces(loops, enclosed) == 0)
        return failed(status);
    std::vector<gcAttrib_w*> edgeIds, faceIds;
    for (gcEnt_w* item : coedges.items()) {
        auto* c = static_cast<gcCoEdge_w*>(item);
        gcEdge_w* edge = c->edge();
        if (!edge)
            return failed(status);
        // Pointers to the edges and faces need not lead into the pieces after the deletion, so
        // each gets its node id as tracking id and is looked up by that.
        moEdge_c::assignTrackingId(edge, edge->getNodeId());
        edgeIds.push_back(gcAttrib_w::getFromEntity(edge, &gcPointerAttrib_w::trackEdge_ad));
        // With flip the loops were traced from the partners, so c's own face lies outside the
        // region to be deleted; without flip the partner's face does. facesFromTrackingIds needs
        // this outer face to pick the cap on the other side of the edge.
        const gcCoEdge_w* side = flip ? c : c->partner();
        gcFace_w* face = side ? side->face() : nullptr;
        if (face)
            moFace::assignTrackingId(face, face->getNodeId());
        faceIds.push_back(face ? gcAttrib_w::getFromEntity(face, &gcPointerAttrib_w::trackFace_ad) : nullptr);
    }
    int error = 0;
    std::vector<gcBody_w*> pieces;
    if (work->deleteFaces(enclosed, 2, error, &pieces) != 0 || error != 0) {
        for (gcBody_w* p : pieces)
            p->destroy(0);
        return failed(status);
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        gcEntityList_c capFaces;
        if (!facesFromTrackingIds(pieces[i], edgeIds, faceIds, capFaces)) {
            // Piece i and those after it are freed here. The earlier ones are already in caps and
            // stay there, so a caller can receive caps together with an error.
            for (size_t j = i; j < pieces.size(); ++j)
                pieces[j]->destroy(0);
            return failed(status);
        }
        caps.push_back(new gcBodyCap_c(pieces[i], capFaces));
    }
    status.setOk();
    return status;
}

utStatus_c& bendRegionSplitter::neutralStripFaces(utStatus_c& status, double t, gcEntityList_c& faces,
                                                  std::vector<gcBody_w*>& scratch)
{
    // The faces handed back belong to this copy, so they last only until the caller destroys it.
    // With n along +z and t at 0.5, the copy moves 0.5 down in z.
    gcBody_w* strip = m_body->copy(1, 1);
    gcEntityList_c top;
    m_record->getTopFace(strip, &top);
    for (gcBendData_c* adjacent : m_record->getAdjacentBends())
        if (gcFace_w* f = adjacent->getTopFace(strip, nullptr))
            top.add(f);
    strip->applyXform(mg_TranslateXform(m_n.vector() * -t));
    for (gcEnt_w* f : top.items())
        faces.add(f);
    scratch.push_back(strip);
    status.setOk();
    return status;
}
