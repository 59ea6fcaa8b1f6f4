/*
 * Turns the loose edges of an imprint into ordered loops around the metal, collects the faces such
 * loops enclose, and finds faces again by tracking id in the pieces of a cut body. findCutLoops
 * traces from each start coedge with traceCutLoop, which steps through nextLoopCoedge within the
 * plane of the cut sheet, and orientNextCoedge keeps the steps on one side of the cut. The loops
 * then bound the flood in collectEnclosedFaces, so their coedges must lie on the enclosed side.
 * Edge and attribute lists are changed in place as their items are used up.
 */
#include "cutLoops.h"

#include "gcAttrib_w.h"

#include <map>
#include <set>

namespace {
// 200 pi: more than any angle between two directions.
constexpr double no_angle = 628.31853071796;

// A null sheet, one with several faces or one that is not planar gives no plane, and then
// traceCutLoop traces nothing.
int sheet_plane(const gcBody_w* sheet, mgPlane_c& plane)
{
    gcEntityList_c faces;
    if (!sheet || sheet->getFaces(faces) != 1)
        return 0;
    auto* face = static_cast<const gcFace_w*>(faces[0]);
    const auto* surface = dynamic_cast<const gcPlane_w*>(face->getSurface());
    if (!surface)
        return 0;
    surface->getPlane(plane);
    return 1;
}
}  // namespace

utStatus_c& findCutLoops(utStatus_c& status, const gcEntityList_c& coedges, gcEntityList_c& edges,
                         const gcEntityList_c& kept, const gcBody_w* sheet, const mgVector_c& v, int flip,
                         gcEntityList_c& loops)
{
    // A coedge that is invalid or closes no loop is skipped without an error, and status ends ok
    // in any case, so callers have to look at loops themselves.
    for (gcEnt_w* c : coedges.items()) {
        auto* coedge = static_cast<gcCoEdge_w*>(c);
        gcEntityList_c loop;
        if (!coedge || !coedge->isValid() || !traceCutLoop(coedge, flip, sheet, v, edges, loop))
            continue;
        edges.remove(coedge->edge());
        for (gcEnt_w* k : loop.items())
            loops.add(k);
    }
    // Edges still listed here are merged out of the body unless kept has them, so on return edges
    // is a subset of kept.
    for (int i = edges.count() - 1; i >= 0; --i) {
        auto* edge = static_cast<gcEdge_w*>(edges[i]);
        if (kept.isIn(edge))
            continue;
        if (edge->isValid())
            edge->merge(nullptr);
        edges.remove(edge);
    }
    status.setOk();
    return status;
}

int traceCutLoop(gcCoEdge_w* coedge, int flip, const gcBody_w* sheet, const mgVector_c& v, gcEntityList_c& edges,
                 gcEntityList_c& loop)
{
    // With flip the trace starts on the partner, which runs the opposite way on the face across
    // the edge, so the loop describes the other side of the cut.
    gcCoEdge_w* c = flip && coedge ? coedge->partner() : coedge;
    if (!c || !c->edge())
        return 0;
    mgPlane_c plane;
    if (!sheet_plane(sheet, plane))
        return 0;
    mgPoint_c s, e;
    if (c->getEndPts(s, e) != 2)
        return 0;
    const mgVector_c w = e - s;
    if (w.isNull(0.0))
        return 0;
    // nextLoopCoedge measures turns about the plane's normal, so that must point along v x w
    // whichever way the sheet faces. With v (0,0,1) and w (1,0,0) this is (0,1,0), and a sheet
    // normal of (0,-1,0) is replaced.
    const mgVector_c m = v.cross(mgUnitVector_c(w).vector());
    if (!m.isNull(0.0) && plane.getNormal().vector().isOppositeDirection(m))
        plane = mgPlane_c(plane.getPoint(), mgUnitVector_c(m).vector());

    std::vector<gcCoEdge_w*> trace{c};
    bool closed = false;
    // Four steps allow loops of up to four coedges, as round a plain rectangular section: three
    // steps add the other sides and the fourth must return to c. A longer way round counts as not
    // closed.
    for (int step = 0; step < 4; ++step) {
        gcCoEdge_w* k = nextLoopCoedge(trace.back(), plane);
        if (!k)
            break;
        if (k == c) {
            closed = true;
            break;
        }
        trace.push_back(k);
        edges.remove(k->edge());
        if (trace.size() == 5)
            break;
    }
    if (!closed)
        return 0;
    for (gcCoEdge_w* k : trace)
        loop.add(k);
    return 1;
}

gcCoEdge_w* nextLoopCoedge(const gcCoEdge_w* coedge, const mgPlane_c& plane)
{
    mgPoint_c s, e;
    if (!coedge || coedge->getEndPts(s, e) != 2)
        return nullptr;
    const mgVector_c dir = e - s;
    gcVertex_w* end = coedge->getEndVertex();
    gcEntityList_c candidates;
    if (!end || end->getCoEdges(candidates) == 0)
        return nullptr;
    double best = no_angle;
    gcCoEdge_w* chosen = nullptr;
    for (gcEnt_w* item : candidates.items()) {
        auto* k = static_cast<gcCoEdge_w*>(item);
        if (k == coedge)
            continue;
        gcEdge_w* edge = k->edge();
        if (!edge)
            return nullptr;
        if (!edge->isLinear())
            continue;
        mgPoint_c p, q;
        if (k->getEndPts(p, q) != 2)
            return nullptr;
        // Both ends must lie in the sheet's plane and the direction must change; the parallel test
        // also throws out the coedge's own partner. Of the rest, the smallest turn about the
        // normal wins.
        if (!plane.isPointOn(p, -1.0) || !plane.isPointOn(q, -1.0) || (q - p).isParallelTo(dir) ||
            !orientNextCoedge(coedge, k))
            continue;
        const double angle = mg_AngleBetween(dir, q - p, plane.getNormal().vector());
        if (angle < best) {
            best = angle;
            chosen = k;
        }
    }
    return chosen ? orientNextCoedge(coedge, chosen) : nullptr;
}

gcCoEdge_w* orientNextCoedge(const gcCoEdge_w* coedge, gcCoEdge_w* next)
{
    if (!coedge || !next)
        return nullptr;
    const gcCoEdge_w* cp = coedge->partner();
    gcCoEdge_w* kp = next->partner();
    gcFace_w* f1 = coedge->face();
    gcFace_w* f2 = cp ? cp->face() : nullptr;
    gcFace_w* g1 = next->face();
    gcFace_w* g2 = kp ? kp->face() : nullptr;
    // Where a cut passes over a body edge, four different faces meet it, two before the edge and
    // two after. A face common to both cut edges therefore rules the pair out.
    for (gcFace_w* f : {f1, f2})
        for (gcFace_w* g : {g1, g2})
            if (f && f == g)
                return nullptr;
    auto meet = [](const gcFace_w* a, const gcFace_w* b) { return a && b && a->commonEdge(b); };
    // The coedge returned lies on the same side of the cut as `coedge`. If f1 borders g2, that
    // side belongs to kp. The f2 tests look at the opposite side, so f2 bordering g1 also means
    // kp.
    if (meet(f1, g1))
        return next;
    if (meet(f1, g2))
        return kp;
    if (meet(f2, g1))
        return kp;
    if (meet(f2, g2))
        return next;
    return nullptr;
}

int collectEnclosedFaces(const gcEntityList_c& boundary, gcEntityList_c& faces)
{
    std::set<const gcFace_w*> outside;
    std::set<const gcEdge_w*> crossed;
    std::vector<gcCoEdge_w*> start;
    for (gcEnt_w* item : boundary.items()) {
        auto* c = static_cast<gcCoEdge_w*>(item);
        if (!c)
            continue;
        // Faces across the boundary must not be reached, and the boundary edges count as crossed
        // from the start so that the flood does not step over them.
        if (const gcCoEdge_w* p = c->partner())
            outside.insert(p->face());
        crossed.insert(c->edge());
        start.push_back(c);
    }
    if (start.empty())
        return 0;

    // The flood walks levels of coedge lists depth first, on a stack of its
    // own: each level takes its coedges in order and floods the list it
    // gathered at a coedge before taking the next one. A level that reaches
    // an outside face or an edge without a partner answers 0; the faces it
    // collected stay collected.
    struct level_s {
        std::vector<gcCoEdge_w*> list;
        size_t next = 0;
        int count = 0;
    };
    std::vector<gcFace_w*> collected;
    std::set<const gcFace_w*> isCollected;
    std::vector<level_s> stack;
    stack.push_back({start, 0, 0});
    int answer = -1;     // the answer of the level just finished
    int topCount = 0;
    while (!stack.empty()) {
        level_s& level = stack.back();
        if (answer >= 0) {
            level.count += answer;
            answer = -1;
        }
        if (level.next == level.list.size()) {
            answer = level.count;
            stack.pop_back();
            if (stack.empty())
                topCount = answer;
            continue;
        }
        gcCoEdge_w* c = level.list[level.next++];
        gcFace_w* face = c->face();
        if (outside.count(face)) {
            stack.pop_back();
            answer = 0;
            if (stack.empty())
                topCount = 0;
            continue;
        }
        if (isCollected.insert(face).second) {
            collected.push_back(face);
            ++level.count;
        }
        gcEntityList_c edges;
        face->getEdges(edges);
        std::vector<gcCoEdge_w*> nextList;
        bool broken = false;
        for (gcEnt_w* e : edges.items()) {
            auto* edge = static_cast<gcEdge_w*>(e);
            if (crossed.count(edge))
                continue;
            const gcCoEdge_w* mine = edge->getCoEdgeOnFace(face);
            gcCoEdge_w* across = mine ? mine->partner() : nullptr;
            if (!across) {
                broken = true;
                break;
            }
            nextList.push_back(across);
            crossed.insert(edge);
        }
        if (broken) {
            stack.pop_back();
            answer = 0;
            if (stack.empty())
                topCount = 0;
            continue;
        }
        stack.push_back({std::move(nextList), 0, 0});
    }
    // A level that is given up loses its count while its faces stay in collected. With 5 faces
    // collected and a level of 2 given up, topCount is 3 and the region is refused, leaving faces
    // untouched.
    if (topCount == 0 || topCount != static_cast<int>(collected.size()))
        return 0;
    for (gcFace_w* f : collected)
        faces.add(f);
    return topCount;
}

int facesFromTrackingIds(const gcBody_w* body, std::vector<gcAttrib_w*>& edgeIds, std::vector<gcAttrib_w*>& faceIds,
                         gcEntityList_c& faces)
{
    if (!body)
        return 0;
    const size_t n = std::min(edgeIds.size(), faceIds.size());
    // Running from the end lets entry i be erased without moving those still to be visited.
    for (size_t i = n; i-- > 0;) {
        const int edgeId = static_cast<int>(gcPointerAttrib_w::getPointer(edgeIds[i]));
        const int faceId = static_cast<int>(gcPointerAttrib_w::getPointer(faceIds[i]));
        gcEdge_w* edge = edgeIds[i] ? body->getEdgeFromTrackingId(edgeId) : nullptr;
        gcFace_w* face = faceIds[i] ? body->getFaceFromTrackingId(faceId) : nullptr;
        // A pair with neither part in this body stays in the lists, so that the next piece can be
        // searched for it.
        if (!edge && !face)
            continue;
        // The tracked face is the one that survived the deletion, so the face across the edge from
        // it is the cap.
        gcFace_w* answer = edge ? edge->getOtherFace(face) : face;
        if (!answer)
            return 0;
        faces.add(answer);
        if (edgeIds[i])
            gcAttrib_w::destroy(edgeIds[i]);
        if (faceIds[i])
            gcAttrib_w::destroy(faceIds[i]);
        edgeIds.erase(edgeIds.begin() + static_cast<long>(i));
        faceIds.erase(faceIds.begin() + static_cast<long>(i));
    }
    return 1;
}

int edgesOnLine(const gcFace_w* face, const mgLine_c& line, gcEntityList_c* edges)
{
    if (!edges || !face)
        return 0;
    gcEntityList_c all;
    if (face->getEdges(all) == 0)
        return 0;
    for (gcEnt_w* e : all.items()) {
        auto* edge = static_cast<gcEdge_w*>(e);
        // Two end points on the line prove the whole edge only if it is straight; an arc could
        // touch the line at both ends and leave it in between.
        if (!edge->isLinear())
            continue;
        mgPoint_c s, t;
        if (!edge->getEndPts(s, t))
            return 0;
        if (line.isPointOn(s) && line.isPointOn(t))
            edges->add(edge);
    }
    return edges->count() > 0 ? 1 : 0;
}
