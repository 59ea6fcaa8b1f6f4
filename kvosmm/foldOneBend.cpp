/*
 * Folds one bend of a flat body. foldOneBend works on a copy: it cuts the bend zone free, turns
 * the moving side into place, builds a curved solid for each strip of the zone and unites the
 * parts. Each solid is a swept arc sheet that takes the strip's outline and is thickened both
 * ways. A bend with almost no inner radius first gets a small inner cylinder, which is then
 * deleted or, where that fails, kept and matched by notches in the sides. Faces needed after the
 * union are found by tracking ids, which must be set before it.
 */
#include "foldOneBend.h"

#include "bendRegionSplitter.h"
#include "gcNearest.h"
#include "gcOwned.h"
#include "moOneBend_c.h"
#include "occt_kernel.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
enum : int { msg_fold_failed = 20001, msg_no_normal = 20002 };

// Inner radii below this count as sharp. Their solids get a small inner cylinder of another
// radius, since a cylinder of radius zero does not exist.
constexpr double sharp_radius = 1e-8;

// Sets the level to error whatever it was; callers pass the status's own message id to keep a
// callee's message.
utStatus_c& fail(utStatus_c& status, int id)
{
    status.set(id, utStatus_c::error);
    return status;
}

// The caps of one side, freed with the fold.
struct cap_list {
    std::vector<gcBodyCap_c*> caps;
    ~cap_list()
    {
        for (gcBodyCap_c* c : caps)
            delete c;
    }
};

// Bodies destroyed with the fold unless taken.
struct body_list {
    std::vector<gcBody_w*> bodies;
    ~body_list()
    {
        for (gcBody_w* b : bodies)
            if (b)
                b->destroy(0);
    }
};

// Grows the box (lo, hi) to hold x.
void grow_box(mgPoint_c& lo, mgPoint_c& hi, const mgPoint_c& x)
{
    lo = mgPoint_c(std::min(lo.x(), x.x()), std::min(lo.y(), x.y()), std::min(lo.z(), x.z()));
    hi = mgPoint_c(std::max(hi.x(), x.x()), std::max(hi.y(), x.y()), std::max(hi.z(), x.z()));
}

mgVector_c unit(const mgVector_c& v)
{
    return mgUnitVector_c(v).vector();
}
}  // namespace

// `folded` stays null until the last step, but `movingCopy` is set midway and stays set when a
// later step fails, so the caller has to deal with it on failure too.
utStatus_c& foldOneBend(utStatus_c& status, gcBody_w* body, gcBendData_c* record, double T, double BA,
                        bendFaceLists& lists, gcBody_w*& folded, gcBody_w*& movingCopy,
                        std::vector<gcBody_w*>& scratch, unsigned thickenFlag, mgXform_c& moving)
{
    folded = nullptr;
    movingCopy = nullptr;
    if (!body || !record)
        return fail(status, msg_fold_failed);
    const mgVector_c n = record->getPreBendNormal().vector();
    // The test below has the form !(x > limit) so that an angle or a BA that is not a number is
    // refused as well.
    const double A = record->getAngle(), R = record->getRadius();
    // Without a normal there is no side to bend to; without an angle the
    // neutral radius BA / A does not exist.
    if (!record->hasPreBendNormal() || n.isNull(1e-12) || !(std::fabs(A) > 1e-12) || !std::isfinite(A) || !(BA > 0.0))
        return fail(status, msg_no_normal);

    const moOneBend_c* bend = moOneBend_c::fromRecord(record);
    const int flip = bend && bend->getType() == moOneBend_c::lineBend && bend->getFixedSide() == 0 ? 1 : 0;
    mgPoint_c p[6];
    if (!record->computeBendRegionLines(p[0], p[1], p[2], p[3], p[4], p[5], BA, flip, 1))
        return fail(status, msg_fold_failed);
    gcBodyPtr work(body->copy(1, 1));

    bendRegionSplitter splitter(work.get(), p, record, record->getPreBendNormal(), T);
    if (!splitter.cutBothSides(status).isOk())
        return status;
    cap_list mc, fc;
    if (!splitter.separateSide(status, work.get(), 0, 0, mc.caps).isOk())
        return status;
    if (!splitter.separateSide(status, work.get(), 1, 0, fc.caps).isOk())
        return status;

    // The same `flip` went into computeBendRegionLines, so the direction and the lines p have to
    // be turned together.
    mgVector_c l = record->getFixedToMovingDir().vector();
    if (flip)
        l = l * -1.0;
    const mgVector_c hv = p[5] - p[4];
    if (hv.isNull(0.0))
        return fail(status, msg_fold_failed);
    const mgUnitVector_c h(hv);
    const mgVector_c nf = mg_RotateXform(-A, h.vector()).apply(n);

    // p0 goes to the end of the inner arc that starts at p0 - BA l, tangent
    // to l, bending towards n.
    const mgPoint_c q = p[0] - l * BA + l * (R * std::sin(A)) + n * (R * (1.0 - std::cos(A)));
    // Copied before the transform, so the copy is still in the flat position and `moving` is what
    // takes it to the folded one.
    if (!mc.caps.empty())
        movingCopy = mc.caps.front()->getBody()->copy(1, 1);
    // For an angle of 90 degrees, R = 1 and BA = 2, q is p0 - l + n: the side moves in by 1 and up
    // by 1 while it turns.
    moving = mg_PointAngleXform(p[0], q, -A, h.vector());
    for (gcBodyCap_c* cap : mc.caps)
        cap->getBody()->applyXform(moving);

    // BA is the length of the neutral arc. With A = 1.5708, BA = 3.1416 and R = 1.5, Rn is 2 and
    // the neutral layer lies t = 0.5 outside the inner face.
    const double Rn = BA / A, t = Rn - R;
    gcEntityList_c strips;
    if (!splitter.neutralStripFaces(status, t, strips, scratch).isOk() || strips.count() == 0)
        return fail(status, msg_fold_failed);

    // The neutral arc, widened by 0.2 radians past each end.
    const mgPoint_c C = p[2] + n * R;
    // E is F turned by -A about the axis, so the inverse of `widen` pushes E further on while
    // `widen` pushes F back. An arc of 1.571 radians grows to 1.971, which keeps the strip's ends
    // off the border of the sheet.
    mgPoint_c E = C - nf * Rn, F = C - n * Rn;
    const mgXform_c widen = mg_RotateAtPoint(C, 0.2, h.vector());
    E = widen.inverse().apply(E);
    F = widen.apply(F);
    // O is F before widening, because C - n * Rn equals p[2] - n * t. There the flat neutral plane
    // touches the cylinder, so the strip is rolled up from this point.
    const mgPoint_c O = p[2] - n * t;
    const mgXform_c frame = mg_RestoreXform(mgMatrix_c(h.vector(), l, n), mgVector_c(O.x(), O.y(), O.z()), 1.0);

    body_list regions;
    for (gcEnt_w* s : strips.items()) {
        gcBody_w* solid = nullptr;
        if (!makeRegionSolid(status, C, E, F, Rn, T, record, static_cast<gcFace_w*>(s), h, work.get(), frame,
                             thickenFlag, solid)
                 .isOk())
            return fail(status, status.getMessageId());
        if (solid)
            regions.bodies.push_back(solid);
    }

    std::vector<int> ids;
    if (R < sharp_radius) {
        // This has to match makeRegionSolid, which thickens a sharp bend inwards by 0.75 Rn and so
        // leaves a radius of 0.25 Rn. If only one of the factors changes, the cylinder is no
        // longer found.
        const double ri = 0.25 * Rn;
        if (!removeInnerCylinders(regions.bodies, ri, h, ids)) {
            gcEntityList_c kept;
            // The box starts at p[4] and later takes in p[5], so the axis edge has a length even
            // when no cylinder was kept.
            mgPoint_c box[2] = {p[4], p[4]};
            auto grow = [&](const mgPoint_c& x) { grow_box(box[0], box[1], x); };
            for (size_t i = 0; i < regions.bodies.size() && i < ids.size(); ++i)
                if (ids[i])
                    if (gcFace_w* f = regions.bodies[i]->getFaceFromTrackingId(ids[i])) {
                        kept.add(f);
                        mgPoint_c lo, hi;
                        if (f->getBBox(lo, hi)) {
                            grow(lo);
                            grow(hi);
                        }
                    }
            grow(p[5]);
            gcEdgePtr axis(axisEdgeAcrossFaces(kept, mgLine_c(C, h.vector()), box));
            if (!axis)
                return fail(status, msg_fold_failed);
            // A region that keeps its cylinder is hollow near the axis, so the same radius is cut
            // from the caps of both sides to meet it.
            for (cap_list* side : {&mc, &fc})
                for (gcBodyCap_c* cap : side->caps)
                    if (!notchAlongAxis(status, cap->getBody(), ri, axis.get()).isOk())
                        return status;
            // The cuts changed the caps' bodies, so the faces recorded in the caps must be shown
            // to have survived before the union.
            for (cap_list* side : {&mc, &fc})
                for (gcBodyCap_c* cap : side->caps)
                    for (gcEnt_w* f : cap->getFaceList().items())
                        if (!f || !f->isValid())
                            return fail(status, msg_fold_failed);
        }
    }

    // This has to follow the sharp-bend step, which may replace bodies in the list; faces
    // collected earlier could belong to destroyed ones.
    for (gcBody_w* region : regions.bodies)
        if (!classifyRegionCylinders(status, region, T, R, lists).isOk())
            return fail(status, status.getMessageId());

    // The zone's cylinders are found again in the united body by tracking ids.
    for (int k : {0, 3})
        for (gcEnt_w* f : lists.lists[k].items())
            if (f)
                static_cast<gcFace_w*>(f)->setTrackingId(f->getNodeId());
    gcBody_w* united = nullptr;
    if (const int id = gc_uniteThreeBodies(mc.caps, regions.bodies, fc.caps, united))
        return fail(status, id);
    gcBodyPtr result(united);
    for (int k : {0, 3}) {
        gcEntityList_c found;
        // The old face's node id is the search key, so the old faces must stay readable until this
        // loop ends. A face not found is entered as null to keep lists 0 and 3 paired.
        for (gcEnt_w* f : lists.lists[k].items()) {
            gcFace_w* face = f ? united->getFaceFromTrackingId(f->getNodeId()) : nullptr;
            if (face)
                face->removeTrackingId();
            found.add(face);
        }
        lists.lists[k] = found;
    }

    // Entries come in threes: a kept inner cylinder, then its two tangent neighbours, or two nulls
    // when seams were erased or it has no neighbour. Any other number of neighbours fails the
    // fold. An id of 0, or one not found in the united body, adds nothing.
    lists.cross.clear();
    for (int id : ids) {
        if (!id)
            continue;
        gcFace_w* f = united->getFaceFromTrackingId(id);
        if (!f)
            continue;
        const int erased = f->eraseSeams();
        lists.cross.add(f);
        int m = 0;
        if (!erased) {
            gcEntityList_c tangent;
            m = f->getTangeInciFaces(tangent, 1);
            if (m == 2) {
                lists.cross.add(tangent[0]);
                lists.cross.add(tangent[1]);
            } else if (m != 0) {
                return fail(status, msg_fold_failed);
            }
        }
        if (erased || m == 0) {
            lists.cross.add(nullptr);
            lists.cross.add(nullptr);
        }
    }
    folded = result.release();
    status.setOk();
    return status;
}

// The sheet reaches past the strip along the arc and along h, so the outline mapped onto it
// decides the region's shape. On success the caller owns `solid`; on failure it is null.
utStatus_c& makeRegionSolid(utStatus_c& status, const mgPoint_c& C, const mgPoint_c& E, const mgPoint_c& F, double Rn,
                            double T, gcBendData_c* record, const gcFace_w* strip, const mgUnitVector_c& h,
                            const gcBody_w* flat, const mgXform_c& frame, unsigned thickenFlag, gcBody_w*& solid)
{
    solid = nullptr;
    gcBody_w* sheet = nullptr;
    if (!arcSheet(status, C, E, F, record, h, flat, sheet).isOk())
        return fail(status, status.getMessageId());
    gcBodyPtr guard(sheet);
    if (const int id = gc_mapTopologyFromPlaneToCylinder(strip, frame, sheet->getFirstFace()))
        return fail(status, id);
    double d[2];
    thickenDistances(sheet, T, record->getRadius(), Rn, 0.75, d);
    // Starting at 1 makes a call that never writes `made` count as failed. A solid that comes with
    // a nonzero code is destroyed.
    int made = 1;
    solid = gcBody_w::makeThicken(sheet, d, 2, 1, 1, thickenFlag, made);
    if (!solid || made != 0) {
        if (solid)
            solid->destroy(0);
        solid = nullptr;
        return fail(status, msg_fold_failed);
    }
    status.setOk();
    return status;
}

utStatus_c& arcSheet(utStatus_c& status, const mgPoint_c& C, const mgPoint_c& E, const mgPoint_c& F,
                     const gcBendData_c* record, const mgUnitVector_c& h, const gcBody_w* flat, gcBody_w*& sheet)
{
    sheet = nullptr;
    // The kernel's arc is a free edge: it is its own wire.
    gcEdgePtr arc(gcEdge_w::makeCirArc(C, E, F, h.vector()));
    if (!arc)
        return fail(status, msg_fold_failed);
    // sweepArcWire writes the status only when it fails, so an older error left in it would be
    // taken for a failed sweep.
    status.setOk();
    sheet = sweepArcWire(arc.get(), h, flat, record, status);
    if (!status.isOk())
        return status;
    if (!sheet)
        return fail(status, msg_fold_failed);
    return status;
}

gcBody_w* sweepArcWire(const gcEdge_w* arc, const mgUnitVector_c& h, const gcBody_w* flat, const gcBendData_c* record,
                       utStatus_c& status)
{
    mgPoint_c lo, hi;
    if (!arc || !flat || !flat->getBBox(lo, hi)) {
        fail(status, msg_fold_failed);
        return nullptr;
    }
    for (const mgPoint_c& x : {record->getExtendedBendLineStart(), record->getExtendedBendLineEnd()})
        grow_box(lo, hi, x);
    // Starting D behind the arc and sweeping 3 D covers the range from -D to +2 D along h. With D
    // = 100 that is -100 to 200, enough for a body whose box the arc's plane crosses.
    const double D = lo.distance(hi);
    const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const mgVector_c back = h.vector() * -D;
    gcEdgePtr copy(gcEdge_w::makeFree(occt_transformed(arc->free_shape(), identity, {back.x(), back.y(), back.z()})));
    gcBody_w* sheet = copy ? gc_SweepOpenWire({copy.get()}, h.vector() * (3.0 * D), nullptr, 0) : nullptr;
    if (!sheet)
        fail(status, msg_fold_failed);
    return sheet;
}

int thickenDistances(const gcBody_w* sheet, double T, double R, double Rn, double k, double d[2])
{
    // With R = 1.5, T = 1 and Rn = 2 both distances are 0.5, giving radii 1.5 and 2.5. With R = 0,
    // T = 1, Rn = 0.4 and k = 0.75 they are 0.3 inwards and 0.6 outwards, giving 0.1 and 1.
    const double inner = !(R >= sharp_radius) ? k * Rn : Rn - R;
    const double outer = R + T - Rn;
    const gcFace_w* face = sheet ? sheet->getFirstFace() : nullptr;
    const gcSurface_w* surface = face ? face->getSurface() : nullptr;
    // The distances swap places with the sense of the surface, so that the outer one still leads
    // away from the axis.
    if (surface && surface->oppositeSense()) {
        d[0] = inner;
        d[1] = outer;
    } else {
        d[0] = outer;
        d[1] = inner;
    }
    return 1;
}

// The first match wins. The axis must be parallel to h, but its position is not compared.
gcFace_w* findCylinderFace(const gcBody_w* body, double radius, const mgUnitVector_c& h)
{
    for (gcFace_w* f = body ? body->getFirstFace() : nullptr; f; f = f->getNextInBody()) {
        const auto* c = f->isCylindrical() ? dynamic_cast<const gcCylinder_w*>(f->getSurface()) : nullptr;
        if (c && std::fabs(c->radius() - radius) <= 1e-8 && c->axis().vector().isParallelTo(h.vector()))
            return f;
    }
    return nullptr;
}

// Returns 1 when the cylinder was deleted. On 0, `kept` is the cylinder still there, or null when
// none was found.
int removeInnerCylinder(gcBody_w*& body, double ri, const mgUnitVector_c& h, gcFace_w*& kept)
{
    kept = nullptr;
    gcFace_w* c = findCylinderFace(body, ri, h);
    if (!c)
        return 0;
    // A failed deletion may leave the body half changed, so the copy is made first and then takes
    // its place. The caller's pointer changes with it, and faces of the old body are gone, hence
    // the second search.
    gcBody_w* copy = body->copy(1, 1);
    gcEntityList_c faces;
    faces.add(c);
    int error = 0;
    if (body->deleteFaces(faces, 1, error, nullptr) == 0 && error == 0) {
        copy->destroy(0);
        return 1;
    }
    body->destroy(0);
    body = copy;
    c = findCylinderFace(body, ri, h);
    if (c) {
        c->setTrackingId(c->getNodeId());
        kept = c;
    }
    return 0;
}

// Adds one id per region in the order of `regions`, 0 where no cylinder is kept, because
// foldOneBend pairs them by index. One failure makes the result 0, but the remaining regions are
// still handled.
int removeInnerCylinders(std::vector<gcBody_w*>& regions, double ri, const mgUnitVector_c& h, std::vector<int>& ids)
{
    int all = 1;
    for (gcBody_w*& region : regions) {
        gcFace_w* kept = nullptr;
        if (!removeInnerCylinder(region, ri, h, kept))
            all = 0;
        ids.push_back(kept ? kept->getTrackingId() : 0);
    }
    return all;
}

gcEdge_w* axisEdgeAcrossFaces(const gcEntityList_c& faces, const mgLine_c& line, const mgPoint_c box[2])
{
    const mgVector_c dir = line.getDirection().vector();
    const mgPoint_c& root = line.getPoint();
    // The extent of the feet along the line, by their signed distances from the root.
    double lo = 0.0, hi = 0.0;
    bool any = false;
    for (gcEnt_w* f : faces.items()) {
        gcEntityList_c vertices;
        if (static_cast<gcFace_w*>(f)->getVerts(vertices) < 3)
            return nullptr;
        for (gcEnt_w* v : vertices.items()) {
            const double s = (line.pointPerp(static_cast<gcVertex_w*>(v)->point()) - root).dot(dir);
            // The first foot replaces the starting zeros; otherwise feet at 5 and 8 would give an
            // extent from 0 to 8.
            lo = any ? std::min(lo, s) : s;
            hi = any ? std::max(hi, s) : s;
            any = true;
        }
    }
    if (!any) {
        // No faces: the box alone, about the foot of its middle.
        const mgPoint_c mid = box[0] + (box[1] - box[0]) * 0.5;
        lo = hi = (line.pointPerp(mid) - root).dot(dir);
    }
    const mgPoint_c M = root + dir * ((lo + hi) / 2.0);
    // Feet at 2 and 8 with a box diagonal of 10 give the middle 5 and an edge from 0 to 10.
    const double half = std::max(hi - lo, box[0].distance(box[1])) / 2.0;
    if (!(half > 0.0))
        return nullptr;
    return gcEdge_w::make(M - dir * half, M + dir * half);
}

utStatus_c& notchAlongAxis(utStatus_c& status, gcBody_w* body, double radius, const gcEdge_w* Q)
{
    status.setOk();
    // A missing body or edge, or no face near the edge, leaves the body as it is and the status
    // OK.
    gcFace_w* face = body && Q ? gc_findFaceNearestEdge(body, Q, nullptr, nullptr, nullptr, 0) : nullptr;
    if (!face)
        return status;
    mgPoint_c s, e, x0, x1;
    if (!Q->getEndPts(s, e) || !gc_findNearestExits(s, e, face, x0, x1))
        return fail(status, msg_fold_failed);
    const mgVector_c v = x1 - x0;
    const double len = v.length();
    if (!(len > 0.0))
        return fail(status, msg_fold_failed);
    const mgVector_c u = unit(v);
    // The tool sticks out by a tenth at each end so that its end faces do not coincide with the
    // exits: for a length of 10 it starts 1 early and is 12 long.
    const double ext = 0.1 * len;
    gcBody_w* tool = gcBody_w::createCylindricalSolid(x0 - u * ext, u, radius, len + 2.0 * ext);
    if (!tool)
        return fail(status, msg_fold_failed);
    const int failed = body->subtract(tool);
    tool->destroy(0);
    if (failed)
        return fail(status, msg_fold_failed);
    return status;
}

// A lone cylinder counts as the outer one. With more, the first two in the body's face order are
// compared.
utStatus_c& classifyRegionCylinders(utStatus_c& status, const gcBody_w* body, double T, double, bendFaceLists& lists)
{
    if (!body || body->check() != 0)
        return fail(status, msg_fold_failed);
    std::vector<gcFace_w*> cylinders;
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody())
        if (f->isCylindrical())
            cylinders.push_back(f);
    if (cylinders.empty())
        return fail(status, msg_fold_failed);
    gcFace_w* inner = nullptr;
    gcFace_w* outer = cylinders.front();
    if (cylinders.size() >= 2) {
        const double r1 = static_cast<const gcCylinder_w*>(cylinders[0]->getSurface())->radius();
        const double r2 = static_cast<const gcCylinder_w*>(cylinders[1]->getSurface())->radius();
        // The outer cylinder is the larger, whichever comes first; the
        // smaller is the inner one when it lies T inside.
        outer = r1 < r2 ? cylinders[1] : cylinders[0];
        // A cylinder kept in a sharp bend fails this test: with T = 1 and radii 1 and 0.1 the
        // difference is 0.9, so `inner` stays null and foldOneBend reports that cylinder in
        // `cross` instead.
        if (std::min(r1, r2) >= sharp_radius && std::fabs(std::fabs(r1 - r2) - T) <= 1e-8)
            inner = r1 < r2 ? cylinders[0] : cylinders[1];
    }
    // A null inner face is added too, so that both lists grow by one entry per region.
    lists.lists[0].add(inner);
    lists.lists[3].add(outer);
    status.setOk();
    return status;
}
