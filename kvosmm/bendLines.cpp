/*
 * Turns the lines of a process-bends sketch into one-bend features and their flatten records. The
 * pass copies the body, imprints the bends the flatten already knows and then the sketch lines,
 * and compares the faces beside the imprints to pick a fixed line and side. orderBendLines sorts
 * the lines outwards from there, and the last steps create or update a bend per line and write its
 * geometry. Sides 0 and 1 are counted relative to the line's own direction, while a bend stores
 * the opposite number of its fixed side. The imprint records must go before the body they mark.
 */
#include "bendLines.h"

#include "gcBendData_c.h"
#include "gcNearest.h"
#include "gcOwned.h"
#include "moFixedFaceInFlat_c.h"
#include "moFlattenBends_c.h"
#include "moOneBend_c.h"
#include "moProcessBends_c.h"
#include "moProfileFeature_c.h"
#include "moRefPlane_c.h"
#include "moSheetMetal_c.h"
#include "moSurfaceId_c.h"
#include "sgSketch.h"

#include <cmath>
#include <map>

namespace {
enum : int {
    msg_zone_failed = 20018,
    msg_no_fixed_line = 20044,
    msg_marker_off_flat = 20045,
    msg_marker_off_sides = 20047,
};

utStatus_c& fail(utStatus_c& status, int id)
{
    status.set(id, utStatus_c::error);
    return status;
}

using edge_ptr = gcEdgePtr;

// Gives a zero vector when there is no edge or no middle data.
mgVector_c mid_direction(const gcEdge_w* e)
{
    mgPoint_c p;
    mgUnitVector_c t;
    return e && e->getMidData(p, t) ? t.vector() : mgVector_c();
}

mgPoint_c mid_point(const gcEdge_w* e)
{
    mgPoint_c p;
    mgUnitVector_c t;
    if (e)
        e->getMidData(p, t);
    return p;
}

// The on-flat flag: the stored flat body's face under the line holds the
// middle of its first imprinted edge.
int lies_on_flat(const gcBody_w* sheet, const gcEdge_w* w, const gcEdge_w* first)
{
    if (!sheet || !w || !first)
        return 0;
    gcFace_w* face = gc_findFaceNearestEdge(sheet, w, nullptr, nullptr, nullptr, 1);
    return face && face->isPointOn(mid_point(first), 1e-8) > 0 ? 1 : 0;
}
}  // namespace

// ----------------------------------------------------------------- records

bendLineRecord::~bendLineRecord()
{
    // A sketch line's imprint is taken back out of the work body.
    if (!bend)
        for (gcEnt_w* e : edges.items())
            if (e->isValid())
                static_cast<gcEdge_w*>(e)->merge(nullptr);
}

int bendLineRecord::lineId() const
{
    // The -1 for a record without a sketch line is the same value that stands for no fixed line in
    // the pass.
    return line ? line->getId() : -1;
}

gcFace_w* bendLineRecord::sideFace(int s) const
{
    gcEdge_w* edge = firstEdge();
    gcCoEdge_w* c = edge ? edge->coEdge() : nullptr;
    if (!c)
        return nullptr;
    gcFace_w* a = c->face();
    gcFace_w* b = c->partner() ? c->partner()->face() : nullptr;
    // An imprinted edge may run against its source line, and same records which. With same = 0,
    // side 0 is the partner's face instead of the coedge's own, so a side number keeps its meaning
    // for the line whichever way the edge runs.
    return (s == 0) == (same != 0) ? a : b;
}

gcEntityList_c bendLineRecord::sideFaces(int s) const
{
    gcEntityList_c faces;
    // Goes over all the imprinted pieces, where sideFace looks at the first one only, so a line
    // crossing several faces reports them all. Pieces that a merge has made invalid are skipped.
    for (gcEnt_w* e : edges.items()) {
        gcCoEdge_w* c = e->isValid() ? static_cast<gcEdge_w*>(e)->coEdge() : nullptr;
        if (!c)
            continue;
        gcFace_w* a = c->face();
        gcFace_w* b = c->partner() ? c->partner()->face() : nullptr;
        gcFace_w* f = (s == 0) == (same != 0) ? a : b;
        if (f)
            faces.add(f);
    }
    return faces;
}

// ------------------------------------------------------------ the marker

int readMarkerPoint(moProcessBends_c* feature, moProfileFeature_c* sketch, const mgXform_c& S2M, mgPoint_c& P,
                    double& x, double& y)
{
    sgSketch* sk = sketch ? sketch->getSketch() : nullptr;
    if (!sk)
        return 0;
    int marker = -1;
    for (int id : sk->getPntArr()) {
        sgPointHandle point(sk, id);
        // With several markers in the sketch, the last permanent one in the point list wins.
        if (!point.isNotPermanent() && point.getType() == sgPointMarker)
            marker = id;
    }
    if (marker < 0)
        return 0;
    sgPointHandle point(sk, marker);
    const mgPoint_c c = point.center();
    x = c.x();
    y = c.y();
    P = S2M.apply(c);
    // The point leaves the sketch once its position has been read; addMarkerPoint puts a new one
    // in later. The caller gets x, y and P even when the answer below is 0.
    point.doDelete();
    if (const moFixedFaceInFlat_c* record = feature->getFixedFaceRecord()) {
        double x0 = 0, y0 = 0;
        record->getMarker(x0, y0);
        // Only a marker that differs from the stored position counts as moved. A stored (0.1, 0.2)
        // read back unchanged gives 0, and a shift of 0.001 in x gives 1. Without a stored record,
        // a marker that is found counts as moved.
        return std::fabs(x - x0) + std::fabs(y - y0) > 2e-8 ? 1 : 0;
    }
    return 1;
}

int markerOnFlatSheet(const mgPoint_c& P, const gcBody_w* sheet)
{
    gcEntityList_c faces;
    // The test needs a flat body of exactly one face; with more, or none, the marker is taken as
    // off the sheet.
    if (!sheet || sheet->getFaces(faces) != 1)
        return 0;
    return static_cast<gcFace_w*>(faces[0])->isPointOn(P, 1e-8) > 0 ? 1 : 0;
}

// ----------------------------------------------------------- imprinting

utStatus_c& imprintLine(utStatus_c& status, const gcEdge_w* w, gcBody_w* body, const mgPlane_c& plane,
                        gcEntityList_c& edges, int keepAll)
{
    edge_ptr c(w ? w->makeTrimmedCurve() : nullptr);
    gcEntityList_c made;
    if (!c || !body || body->imprintCurves(1, {c.get()}, plane.getNormal().vector() * -1.0, made) != 0 ||
        made.count() == 0)
        return fail(status, msg_zone_failed);
    const mgVector_c along = mid_direction(w);
    gcEntityList_c kept;
    for (gcEnt_w* e : made.items()) {
        auto* edge = static_cast<gcEdge_w*>(e);
        if (!edge->isValid())
            continue;
        gcEntityList_c faces;
        // An imprint can leave edges that don't belong to the line. Kept are those in the plane
        // and parallel to the line at their middle; for sketch lines, which pass keepAll = 0, an
        // edge must also lie between two faces, since both sides are needed later.
        const bool off = !edge->isOnPlane(plane, 1e-8) || (!keepAll && edge->getFaces(faces) != 2) ||
                         !mid_direction(edge).isParallelTo(along);
        // Unwanted edges are merged away so that they don't split the faces that are compared
        // afterwards.
        if (off)
            edge->merge(nullptr);
        else
            kept.add(edge);
    }
    // Merges may have taken kept edges with them.
    int n = 0;
    for (gcEnt_w* e : kept.items())
        if (e->isValid()) {
            edges.add(e);
            ++n;
        }
    // A line with no usable piece is an error, so after success the first edge of a record can be
    // relied on.
    if (n == 0)
        return fail(status, msg_zone_failed);
    status.setOk();
    return status;
}

utStatus_c& existingBendRecords(utStatus_c& status, moProcessBends_c* feature, gcBody_w* body,
                                const mgPlane_c& plane, const gcBody_w* sheet, bendLineRecords& X)
{
    status.setOk();
    moFlattenBends_c* flatten = feature->getFlatten();
    if (!flatten)
        return status;
    for (gcBendData_c* r : flatten->getBendDataArray()) {
        const moOneBend_c* bend = moOneBend_c::fromRecord(r);
        // Bends made from sketch lines are left out here, because sketchLineRecords imprints those
        // lines itself.
        if (bend && bend->getType() == moOneBend_c::lineBend)
            continue;
        const mgPoint_c s = r->getExtendedBendLineStart(), e = r->getExtendedBendLineEnd();
        // A line with equal end points has no direction and can't be imprinted.
        if (s.x() == e.x() && s.y() == e.y() && s.z() == e.z())
            return fail(status, msg_zone_failed);
        const mgVector_c offset = plane.getNormal().vector() * r->getLineOffset();
        edge_ptr w(gcEdge_w::make(s + offset, e + offset));
        auto record = std::make_unique<bendLineRecord>();
        if (!imprintLine(status, w.get(), body, plane, record->edges, 1).isOk())
            return fail(status, status.getMessageId());
        record->same = mid_direction(w.get()).isSameDirection(mid_direction(record->firstEdge())) ? 1 : 0;
        record->bend = r;
        record->onFlat = lies_on_flat(sheet, w.get(), record->firstEdge());
        X.push_back(std::move(record));
    }
    return status;
}

utStatus_c& sketchLineRecords(utStatus_c& status, const std::vector<int>& ids, moProfileFeature_c* sketch,
                              gcBody_w* body, const mgPlane_c& plane, const gcBody_w* sheet, bendLineRecords& L)
{
    status.setOk();
    const mgXform_c& S2M = sketch->getSketchToModelXform();
    for (int id : ids) {
        auto record = std::make_unique<bendLineRecord>();
        record->line = std::make_unique<sgLineHandle>(sketch->getSketch(), id);
        edge_ptr w(gcEdge_w::make(S2M.apply(record->line->getStartPt()), S2M.apply(record->line->getEndPt())));
        if (!imprintLine(status, w.get(), body, plane, record->edges, 0).isOk()) {
            // Emptying the list keeps the destructor of the failed record from merging anything.
            record->edges.clear();
            return fail(status, status.getMessageId());
        }
        record->same = mid_direction(w.get()).isSameDirection(mid_direction(record->firstEdge())) ? 1 : 0;
        record->onFlat = lies_on_flat(sheet, w.get(), record->firstEdge());
        L.push_back(std::move(record));
    }
    return status;
}

// ------------------------------------------------- choosing the fixed line

int findMarkedLine(const mgPoint_c& P, const bendLineRecords& L, bendLineRecord*& record, int& side)
{
    std::map<const gcFace_w*, std::pair<bendLineRecord*, int>> owner;
    std::vector<gcFace_w*> faces;
    for (const auto& r : L)
        for (int s = 0; s < 2; ++s) {
            const gcEntityList_c sides = r->sideFaces(s);
            for (gcEnt_w* f : sides.items()) {
                // A face between two lines is entered twice and the later entry stays. If it is
                // side 1 of the first line and side 0 of the second, a marker on it picks the
                // second line with side 0.
                owner[static_cast<gcFace_w*>(f)] = {r.get(), s};
                faces.push_back(static_cast<gcFace_w*>(f));
            }
        }
    for (gcFace_w* f : faces)
        if (f->isPointOn(P, 1e-8) > 0) {
            record = owner[f].first;
            side = owner[f].second;
            return 1;
        }
    return 0;
}

int faceInRecords(const gcFace_w* face, const bendLineRecords& X)
{
    for (const auto& r : X)
        for (int s = 0; s < 2; ++s)
            if (r->sideFaces(s).isIn(face))
                return 1;
    return 0;
}

// Tells whether a side face borders an existing bend. When bend records were imprinted, the face
// must be one of their side faces; otherwise the boundary is searched for a neighbouring face
// owned by a one-bend feature. The line's own edge is passed in so that it can be left out of that
// search.
int sideTouchesBend(const gcFace_w* face, const gcEdge_w* edge, const bendLineRecords& X)
{
    if (!face)
        return 0;
    if (!X.empty())
        return faceInRecords(face, X);
    gcEntityList_c coedges;
    face->getCoEdges(coedges);
    for (gcEnt_w* item : coedges.items()) {
        auto* c = static_cast<gcCoEdge_w*>(item);
        if (c->edge() == edge || !c->partner())
            continue;
        moFeature_c* owner = moFace::featureOwner(c->partner()->face());
        if (owner && owner->IsKindOf(RUNTIME_CLASS(moOneBend_c)))
            return 1;
    }
    return 0;
}

int lineNextToExistingBend(const bendLineRecords& L, bendLineRecord*& record, int& side, const bendLineRecords& X)
{
    // Lines on the flat are tried first, and the others only when none of those touches a bend.
    for (int onFlat : {1, 0})
        for (const auto& r : L) {
            if ((r->onFlat != 0) != (onFlat != 0))
                continue;
            for (int s = 0; s < 2; ++s)
                if (sideTouchesBend(r->sideFace(s), r->firstEdge(), X)) {
                    record = r.get();
                    side = s;
                    return 1;
                }
        }
    return 0;
}

int lineWithLargestFace(const bendLineRecords& L, bendLineRecord*& record, int& side)
{
    double best = -1.0;
    int found = 0;
    for (const auto& r : L)
        for (int s = 0; s < 2; ++s) {
            const gcFace_w* f = r->sideFace(s);
            // A missing face counts as -1, which can't beat the starting value, so 0 is returned
            // only if no area exceeds it. On equal areas the earlier line stays.
            const double area = f ? f->getArea(-1) : -1.0;
            if (area > best) {
                best = area;
                record = r.get();
                side = s;
                found = 1;
            }
        }
    return found;
}

// Puts a marker point into the sketch on side f of line d, and returns its model position in P.
// Every check comes before P or the sketch is changed, so an answer of 0 leaves both as they were.
int addMarkerPoint(moProfileFeature_c* sketch, const bendLineRecords& L, int d, int f, mgPoint_c& P)
{
    if (!sketch || !sketch->getSketch() || (f != 0 && f != 1))
        return 0;
    const bendLineRecord* record = nullptr;
    for (const auto& r : L)
        if (r->lineId() == d)
            record = r.get();
    gcFace_w* face = record ? record->sideFace(f) : nullptr;
    if (!face || !face->isPlanar())
        return 0;
    // The coedge is taken on the chosen face, so its end points follow that face's boundary and
    // not the direction of the sketch line.
    gcCoEdge_w* k = record->firstEdge()->getCoEdgeOnFace(face);
    mgPoint_c a, b;
    if (!k || k->getEndPts(a, b) != 2)
        return 0;
    const mgVector_c v = b - a;
    if (v.isNull(0.0))
        return 0;
    const double len = v.length();
    const mgPoint_c mid = a + v * 0.5;
    const mgVector_c u = mgUnitVector_c(v).vector();
    // The cross product lies in the face and is perpendicular to the edge. An edge parallel to the
    // normal would give no direction, hence the test below.
    mgVector_c w = face->normal(mid).vector().cross(u);
    if (w.isNull(0.0))
        return 0;
    w = mgUnitVector_c(w).vector();
    mgPoint_c D = mid + w * (0.2 * len);
    const mgPoint_c probe = mid + w * 5e-6;
    mgPoint_c g0, g1;
    // The point starts at a fifth of the edge length from the middle and moves closer on a narrow
    // face. With an edge of 0.1 that is 0.02; if the exit is only 0.01 away, the point goes to
    // 0.005. Squared distances are enough for the comparison.
    if (gc_findNearestExits(mid, probe, face, g0, g1) && (g1 - mid).dot(g1 - mid) < (D - mid).dot(D - mid))
        D = mid + (g1 - mid) * 0.5;
    // Holes or an irregular outline can still leave the point off the face.
    if (face->isPointOn(D, 1e-7) <= 0)
        return 0;
    P = D;
    sgSketch* sk = sketch->getSketch();
    const int id = sk->addNewPoint(sketch->getModelToSketchXform().apply(D), sgPointMarker, 0);
    sk->setPermanent(id, true);
    sk->setWord(id, 1);
    return 1;
}

// ------------------------------------------------------------- the pass

utStatus_c moProcessBends_c::buildBendsFromLines(gcBody_w* body, double T)
{
    utStatus_c status;
    // 1-2
    std::map<int, moOneBend_c*> bends;
    // The map is keyed by sketch line id; a later step uses it to tell lines that already have a
    // bend from new ones.
    pruneDeletedBends(bends);
    m_renumberOrders = 1;
    // Automatic numbering is only for bends that have no order yet; a single nonzero order, here
    // or among the flatten's records below, turns it off.
    for (int i = getBendCount() - 1; i >= 0; --i)
        if (getBend(i)->getOrder() != 0)
            m_renumberOrders = 0;
    // 3
    auto* sketch = static_cast<moProfileFeature_c*>(getNextFeature(nullptr, RUNTIME_CLASS(moProfileFeature_c)));
    sgSketch* sk = sketch ? sketch->getSketch() : nullptr;
    std::vector<int> ids;
    if (sk)
        for (int id : sk->getLinArr()) {
            sgLineHandle line(sk, id);
            if (!line.isNotPermanent() && !line.isExternal() && !line.isUnderlyingOffset())
                ids.push_back(id);
        }
    // Every return goes through here, so neither the renumber flag nor the order map outlives one
    // pass.
    auto finish = [&](const utStatus_c& answer) {
        m_renumberOrders = 0;
        delete m_lineOrderMap;
        m_lineOrderMap = nullptr;
        return answer;
    };
    // Without a sketch ids is empty, so this return also protects the uses of sketch, sk and
    // m_flatten below.
    if (ids.empty() || !m_flatten)
        return finish(status);
    // 4
    const mgXform_c S2M = sketch->getSketchToModelXform();
    for (gcBendData_c* record : m_flatten->getBendDataArray())
        if (moOneBend_c* b = moOneBend_c::fromRecord(record))
            if (b->getOrder() != 0)
                m_renumberOrders = 0;
    // The map has to exist before orderBendLines, since renumberLines turns numbering off when it
    // finds none.
    if (m_renumberOrders)
        startLineOrderMap();
    // 5
    mgPoint_c marker(0, 0, 0);
    double mx = 0, my = 0;
    const int moved = readMarkerPoint(this, sketch, S2M, marker, mx, my);
    if (moved && !markerOnFlatSheet(marker, m_flatten->getFlatBody()))
        return finish(fail(status, msg_marker_off_flat));
    // 6
    mgPlane_c plane(mgPoint_c(0, 0, 0), mgUnitVector_c().vector());
    getFlatPlane(status, plane);
    if (!status.isOk())
        return finish(fail(status, status.getMessageId()));
    // 7-9
    gcBodyPtr work(body->copy(0, 0));
    work->mend(1);
    // Declared after work, so on an early return the records are destroyed first and their merges
    // still find the body.
    bendLineRecords X, L;
    if (!existingBendRecords(status, this, work.get(), plane, m_flatten->getFlatBody(), X).isOk())
        return finish(fail(status, status.getMessageId()));
    if (!sketchLineRecords(status, ids, sketch, work.get(), plane, m_flatten->getFlatBody(), L).isOk())
        return finish(fail(status, status.getMessageId()));
    // 10
    bendLineRecord* marked = nullptr;
    int markedSide = -1;
    if (moved && !findMarkedLine(marker, L, marked, markedSide))
        return finish(fail(status, msg_marker_off_sides));
    // 11
    if (m_fixedFace) {
        // A record whose bend or sketch line is gone is dropped here, because from_record follows
        // getBend() without a test.
        moOneBend_c* b = m_fixedFace->getBend();
        const int line = b ? b->getSketchLineId() : -1;
        if (!b || line == -1 || sk->getLinArrI(line) < 0 || !sgLineHandle(sk, line).isValid())
            setFixedFaceRecord(nullptr);
    }
    // 12
    int d = -1, f = -1;
    auto from_record = [&]() {
        d = m_fixedFace->getBend()->getSketchLineId();
        // The bend stores the opposite number, so a stored 1 gives f = 0, the side index that
        // sideFace takes.
        f = 1 - m_fixedFace->getBend()->getFixedSide();
    };
    if (!moved && m_fixedFace)
        from_record();
    bool anyOnFlat = false;
    for (const auto& r : L)
        anyOnFlat = anyOnFlat || r->onFlat;
    // When none of the lines lies on the flat body, d keeps the stored line or stays -1. Otherwise
    // a moved marker comes first, then the stored line, then a line beside an existing bend, and
    // last the line with the largest side face.
    if (anyOnFlat) {
        if (moved) {
            d = marked->lineId();
            f = markedSide;
        }
        if (d == -1) {
            bendLineRecord* found = nullptr;
            int side = -1;
            if (!m_flatten->getBendDataArray().empty())
                lineNextToExistingBend(L, found, side, X);
            if (!found)
                lineWithLargestFace(L, found, side);
            if (found) {
                d = found->lineId();
                f = side;
            } else if (!m_fixedFace && m_flatten->getBendDataArray().empty()) {
                return finish(fail(status, msg_no_fixed_line));
            } else if (m_fixedFace) {
                from_record();
            }
        }
    }
    // 13-16
    mgPoint_c fixedPoint = marker;
    if (d != -1 && !addMarkerPoint(sketch, L, d, f, fixedPoint))
        fixedPoint = moved ? marker : mgPoint_c(0, 0, 0);
    std::vector<int> sides;
    orderBendLines(status, this, ids, L, d, f, d != -1 ? &fixedPoint : nullptr, sides, X);
    // The destructors of the line records merge edges of work, so the records must be cleared
    // before the body is released.
    L.clear();
    X.clear();
    work.reset();
    if (!status.isOk())
        return finish(status);
    // 17
    const std::vector<gcBendData_c*>& records = m_flatten->getBendDataArray();
    if (m_renumberOrders)
        for (size_t i = 0; i < records.size(); ++i)
            if (moOneBend_c* b = moOneBend_c::fromRecord(records[i]))
                b->setOrder(static_cast<int>(i) + 1, 0);
    // Taken before new records are added below, so it counts only the bends that were numbered
    // just above.
    const int m = static_cast<int>(records.size());
    // 18
    for (size_t i = 0; i < ids.size(); ++i) {
        const int k = ids[i], s = sides[i];
        auto it = bends.find(k);
        if (it == bends.end()) {
            auto* handle = new sgLineHandle(sk, k);
            handle->addExternalReference();
            auto* bend = new moOneBend_c(this, handle, s);
            // The new bend also enters the map, where the fixed-face and record steps look it up.
            addBend(bend);
            bends[k] = bend;
        } else {
            it->second->setFixedSide(s);
            // Line orders continue after the existing records: with m = 2, the third line of the
            // walk gets 5.
            if (m_renumberOrders && m_lineOrderMap && m_lineOrderMap->count(k))
                it->second->setOrder(m_lineOrderMap->at(k) + m, 0);
        }
    }
    // 19
    if (d != -1 && bends.count(d)) {
        auto* record = new moFixedFaceInFlat_c(bends[d], 0);
        if (moved) {
            record->setMarker(mx, my);
        } else {
            // Stored in sketch coordinates, the frame in which readMarkerPoint compares positions.
            const mgPoint_c q = sketch->getModelToSketchXform().apply(fixedPoint);
            record->setMarker(q.x(), q.y());
        }
        setFixedFaceRecord(record);
    }
    // 20
    for (int k : ids) {
        moOneBend_c* b = bends[k];
        if (!b || b->getState() == 1)
            continue;
        sgLineHandle line(sk, k);
        mgPoint_c s = S2M.apply(line.getStartPt()), e = S2M.apply(line.getEndPt());
        mgVector_c n = sketch->getRefPlane() ? sketch->getRefPlane()->getNormal().vector() : plane.getNormal().vector();
        // For sense 0 the normal is reversed first, so the shift by T follows the new normal: from
        // z = 0 with normal (0, 0, 1) and T = 0.002, the line goes to z = -0.002. The ends are
        // swapped to keep the fixed-to-moving direction unchanged.
        if (b->getBendSense() == 0) {
            n = n * -1.0;
            std::swap(s, e);
            s = s + n * T;
            e = e + n * T;
        }
        // A record the bend already has is reused, so running the pass again doesn't add a second
        // one.
        gcBendData_c* r = b->findBendData(records);
        if (!r) {
            r = new gcBendData_c(gcBendData_c::lineBend);
            m_flatten->addBendData(r);
        }
        r->setPreBendNormal(mgUnitVector_c(n));
        r->setBendLineStart(s);
        r->setBendLineEnd(e);
        // For a line from (0, 0, 0) to (1, 0, 0) with normal (0, 0, 1) this gives (0, -1, 0). With
        // sense 0 both the normal and s - e change sign, and the product is the same.
        r->setFixedToMovingDir(mgUnitVector_c(n.cross(mgUnitVector_c(s - e).vector())));
        b->fillBendData(r);
    }
    return finish(status);
}
