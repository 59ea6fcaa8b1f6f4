/*
 * Lays one flat region of a folded sheet-metal body out and makes it a solid whose faces carry the
 * ids of the folded faces. The transform is composed back through the bends, the first face
 * becomes a sheet, and the sheet is swept. The region's transform must be set before
 * makeSheetToThicken, which reads it, and that call must succeed before sweepRegion, which uses
 * the sheet and the offset word it leaves. The region owns the sheet until it makes another or is
 * destroyed.
 */
#include "smgRegion_c.h"

#include "gcAttrib_w.h"
#include "gcBendData_c.h"
#include "gcBody_w.h"
#include "gcTopology_w.h"

#include <algorithm>
#include <cmath>

namespace {
// Bounds how far the cosine between two directions may be from 1 in size; 1e-6 allows a tilt of
// about 0.0014 rad, or 0.08 degrees.
constexpr double direction_tolerance = 1e-6;

// Read only when a region is constructed, so a change does not reach regions that already exist.
int test_extra_bodies = 0;

// The record and its adjacent bends.
std::vector<gcBendData_c*> pieces_of(gcBendData_c* record)
{
    std::vector<gcBendData_c*> out{record};
    out.insert(out.end(), record->getAdjBends().begin(), record->getAdjBends().end());
    return out;
}

// Does nothing when either face is null or the source carries no id, so callers can pass on a
// failed lookup unchecked.
void copy_face_id(const gcFace_w* from, gcFace_w* to)
{
    if (!from || !to)
        return;
    const gcAttrib_w* id = gcAttrib_w::getFromEntity(const_cast<gcFace_w*>(from), &gcFaceIdAttrib_w::faceId_ad);
    if (!id)
        return;
    gcAttrib_w* copy = gcAttrib_w::create(to, &gcFaceIdAttrib_w::faceId_ad, id->getValue());
    copy->setData(id->getData());
}
}  // namespace

gcBendEnd_c::assignEndIds_t gcBendEnd_c::pAssignEndIds = nullptr;

smgRegion_c::smgRegion_c(gcFace_w* first, gcFace_w* second) : m_faces{first, second}, m_extraBodies(test_extra_bodies)
{
    if (m_extraBodies > 0)
        m_extraWord = 1;
}

smgRegion_c::~smgRegion_c()
{
    destroySheet();
}

void smgRegion_c::setTestExtraBodies(int count)
{
    test_extra_bodies = count;
}

int smgRegion_c::holds(const gcFace_w* a, const gcFace_w* b) const
{
    return (m_faces[0] == a && m_faces[1] == b) || (m_faces[0] == b && m_faces[1] == a) ? 1 : 0;
}

int smgRegion_c::computeFlatXform(const std::vector<smgRegion_c*>& fixed, const std::vector<gcBendData_c*>& records,
                                  mgXform_c& X) const
{
    // Walk back from this region to a fixed one through the bends whose
    // moving side it is; the unbend transforms compose from the fixed end.
    size_t pieces = 0;
    for (gcBendData_c* r : records)
        pieces += pieces_of(r).size();
    mgXform_c chain;
    const smgRegion_c* at = this;
    // A chain without loops passes each bend piece at most once, and the extra round tests the
    // region reached by the last one. The limit also ends the walk when the bends form a ring; X
    // is then left unchanged.
    for (size_t step = 0; step <= pieces; ++step) {
        if (std::find(fixed.begin(), fixed.end(), at) != fixed.end()) {
            X = X * chain;
            return 1;
        }
        const gcBendData_c* via = nullptr;
        for (gcBendData_c* r : records)
            for (gcBendData_c* p : pieces_of(r))
                if (!via && p->getMovingRegion() == at && p->getFixedRegion())
                    via = p;
        if (!via)
            return 0;
        // Each bend nearer the fixed region goes in front: a region behind bend B, itself behind
        // bend A, gets B after the first step and A * B after the second.
        chain = via->getMovingRegionLink()->getXform() * chain;
        at = via->getFixedRegion();
    }
    return 0;
}

// Bends already in the list are neither added again nor counted, so the answer is the number of
// new entries, not the size of the list.
int smgRegion_c::findNbrBends(const std::vector<gcBendData_c*>& records, std::vector<gcBendData_c*>& out) const
{
    int n = 0;
    for (gcBendData_c* r : records)
        for (gcBendData_c* p : pieces_of(r))
            if ((p->getFixedRegion() == this || p->getMovingRegion() == this) &&
                std::find(out.begin(), out.end(), p) == out.end()) {
                out.push_back(p);
                ++n;
            }
    return n;
}

int smgRegion_c::makeSheetToThicken(const mgUnitVector_c& n, double T, const std::vector<gcBendData_c*>&,
                                    gcBody_w** sheet)
{
    // Cleared first, so that every early return leaves the caller a null sheet.
    if (sheet)
        *sheet = nullptr;
    destroySheet();
    gcFace_w* face = m_faces[0];
    if (!face || !face->isValid() || !face->isPlanar())
        return 0;
    mgPlane_c plane;
    static_cast<const gcPlane_w*>(face->getSurface())->getPlane(plane);
    const mgVector_c laid = m_xform.apply(plane.getNormal().vector());
    const double along = laid.dot(n.vector());
    if (std::fabs(std::fabs(along) - 1.0) > direction_tolerance)
        return 0;
    // A laid-out normal against n means the first face lands on the underside, T below the fixed
    // plane; the top point is therefore raised by T, while the sheet itself is not moved here.
    m_offset = along < 0 ? 1 : 0;
    m_topNormal = n;
    m_topPoint = m_xform.apply(plane.getPoint()) + n.vector() * (m_offset ? T : 0.0);
    // Each edge of the sheet remembers the folded face across it (as the
    // face-id attribute edgeId_ad), so that the sweep can tell which folded
    // face each side face stands for.
    gcEntityList_c edges;
    face->getEdges(edges);
    for (gcEnt_w* e : edges.items()) {
        auto* edge = static_cast<gcEdge_w*>(e);
        if (gcFace_w* across = edge->getOtherFace(face))
            gcAttrib_w::create(edge, &gcFaceIdAttrib_w::edgeId_ad, across->getNodeId());
    }
    gcEntityList_c faces;
    faces.add(face);
    m_sheet = gcSheet_w::makeFromFaces(faces, 1, 1);
    // The marks on the folded body's edges are needed only while the sheet is made. They are
    // removed before the result is tested, so a failure leaves none behind.
    for (gcEnt_w* e : edges.items())
        gcAttrib_w::destroyAllOnEntity(e, &gcFaceIdAttrib_w::edgeId_ad);
    if (!m_sheet)
        return 0;
    if (sheet)
        *sheet = m_sheet;
    return 1;
}

void smgRegion_c::placeExtraBodies(const mgXform_c&) {}

int smgRegion_c::numExtraBodies() const
{
    return m_extraBodies;
}

gcBody_w* smgRegion_c::sweepRegion(const mgVector_c& v)
{
    if (!m_sheet)
        return nullptr;
    gcEntityList_c sides, caps;
    gcBody_w* body = gc_GenericSweep(m_sheet, v, &sides, &caps, nullptr);
    if (!body)
        return nullptr;
    // The face at the sheet lies in the fixed face's plane: it stands for the
    // region's face that lands there.
    const gcFace_w* top = m_offset ? m_faces[1] : m_faces[0];
    const gcFace_w* bottom = m_offset ? m_faces[0] : m_faces[1];
    if (caps.count() > 0)
        copy_face_id(top, static_cast<gcFace_w*>(caps[0]));
    if (caps.count() > 1)
        copy_face_id(bottom, static_cast<gcFace_w*>(caps[1]));
    gcBody_w* folded = m_faces[0] ? m_faces[0]->getBody() : nullptr;
    for (gcEnt_w* e : sides.items()) {
        auto* side = static_cast<gcFace_w*>(e);
        // The id is looked up among the folded body's faces; a side face without a match simply
        // gets no surface id.
        gcEnt_w* source = folded ? folded->getEntFromId(side->getId(), gcEnt_w::faceType) : nullptr;
        copy_face_id(static_cast<gcFace_w*>(source), side);
    }
    gcAttrib_w::destroyAllOnBody(body, &gcFaceIdAttrib_w::edgeId_ad);
    return body;
}

int smgRegion_c::spliceInExtraBodies(gcBody_w*)
{
    return 1;
}

void smgRegion_c::destroySheet()
{
    if (m_sheet)
        m_sheet->destroy(0);
    // Cleared so that a later call, such as the one from the destructor, does not destroy the
    // sheet twice.
    m_sheet = nullptr;
}
