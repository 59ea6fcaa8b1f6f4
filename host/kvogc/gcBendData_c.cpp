/*
 * Describes a sheet-metal bend: its cylinder faces, the flat faces tangent to them on the fixed
 * side (0) and the moving side (1), and its bend line in the flat. makeCylindrical builds the
 * record from geometry. The tracking calls must mark the faces before an operation, so that
 * updateCoedges can find them again afterwards. Fold data and connecting sheets are computed from
 * the laid-out regions and need both region links set first. Many calls pass on to the adjacent
 * bends, which the record owns along with its links and sheets.
 */
#include "gcBendData_c.h"

#include "gcAttrib_w.h"
#include "gcBody_w.h"
#include "gcTopology_w.h"
#include "occt_kernel.h"
#include "smgRegion_c.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <cmath>
#include <set>

namespace {
// Lengths in the body's units (metres): points closer than this coincide.
constexpr double length_tolerance = 1e-7;
// How far past a bend end and into a flange the relief test looks.
constexpr double probe_step = 1e-6;
// Directions within this of one another (sine or cosine) are parallel.
constexpr double direction_tolerance = 1e-6;

// Counting starts at 1 because a tag of 0 means that the record has none yet. The counter is
// atomic so that two threads cannot draw the same tag.
std::atomic<int> next_tag{1};

// Tracking roles: the mark on a face is tag x 8 + role.
enum role_e { role_inner = 0, role_outer = 1, role_region0 = 2, role_other0 = 4 };

occt_xyz xyz(const mgPoint_c& p)
{
    return {p.x(), p.y(), p.z()};
}

occt_xyz xyz(const mgVector_c& v)
{
    return {v.x(), v.y(), v.z()};
}

// Null stands alike for a missing, invalid or non-cylindrical face, so callers can pass an absent
// outer face without a test of their own.
const gcCylinder_w* cylinder_of(const gcFace_w* face)
{
    return face && face->isValid() && face->isCylindrical() ? static_cast<const gcCylinder_w*>(face->getSurface())
                                                           : nullptr;
}

mgVector_c plane_normal(const gcFace_w* face)
{
    mgPlane_c plane;
    static_cast<const gcPlane_w*>(face->getSurface())->getPlane(plane);
    return plane.getNormal().vector();
}

mgPoint_c edge_mid(const gcEdge_w* edge)
{
    mgPoint_c p;
    mgUnitVector_c t;
    edge->getMidData(p, t);
    return p;
}

// The unit direction from the axis to p, at right angles to the axis.
mgVector_c radial(const mgPoint_c& origin, const mgUnitVector_c& axis, const mgPoint_c& p)
{
    const mgPoint_c foot = mgLine_c(origin, axis.vector()).pointPerp(p);
    const mgVector_c r = p - foot;
    // A point on the axis has no direction, so the near-zero vector is returned as it is instead
    // of being divided by its length.
    return r.isNull(1e-15) ? r : r / r.length();
}

// The straight edges of a cylinder face that run along its axis, in loop order.
std::vector<gcEdge_w*> axial_edges(const gcFace_w* face, const gcCylinder_w* cylinder)
{
    std::vector<gcEdge_w*> out;
    gcEntityList_c coedges;
    face->getCoEdges(coedges);
    for (gcEnt_w* c : coedges.items()) {
        gcEdge_w* edge = static_cast<gcCoEdge_w*>(c)->edge();
        // One edge can be reached through two coedges, as a seam is. It must count once, because
        // makeCylindrical insists on exactly two edges.
        if (!edge->isLinear() || std::find(out.begin(), out.end(), edge) != out.end())
            continue;
        mgPoint_c s, e;
        edge->getEndPts(s, e);
        const mgVector_c d = e - s;
        // Cross product over length is the sine of the angle to the axis. The length test stands
        // first so that a degenerate edge does not cause a division by zero.
        if (d.length() > length_tolerance && d.cross(cylinder->axis().vector()).length() / d.length() < direction_tolerance)
            out.push_back(edge);
    }
    return out;
}

// The planar face across `edge` from the cylinder face, when it is tangent to
// the cylinder there; null otherwise.
gcFace_w* tangent_plane(const gcEdge_w* edge, const gcFace_w* face, const gcCylinder_w* cylinder)
{
    gcFace_w* other = edge->getOtherFace(face);
    if (!other || other == face || !other->isPlanar())
        return nullptr;
    const mgVector_c r = radial(cylinder->origin(), cylinder->axis(), edge_mid(edge));
    // Where a plane is tangent, its normal lies along the radial direction; the inner absolute
    // value accepts either sense. A cosine is flat near 1, so the limit of 1e-6 admits about 0.08
    // degrees here, far more than the same limit admits on the sine in axial_edges.
    return std::fabs(std::fabs(plane_normal(other).dot(r)) - 1.0) < direction_tolerance ? other : nullptr;
}

// The angle of r about the axis, measured from r0, in [0, 2 pi).
double angle_about(const mgUnitVector_c& axis, const mgVector_c& r0, const mgVector_c& r)
{
    // The two dot products are the sine and cosine parts of r in the frame of r0 and the axis. A
    // quarter turn backwards leaves atan2 as -90 degrees and is returned as 270.
    const double a = std::atan2(axis.vector().cross(r0).dot(r), r0.dot(r));
    return a < 0 ? a + 2 * M_PI : a;
}

// The first match in table order wins. Marks whose entity is gone or is not a face are passed
// over, so null means that no face of this body carries the value.
gcFace_w* face_with_mark(gcBody_w* body, const gcAttribDef_c* def, long long value)
{
    std::vector<gcAttrib_w*> marks;
    gcAttrib_w::getAllFromBody(body, def, marks);
    for (gcAttrib_w* a : marks)
        if (a->getValue() == value && a->entity() && a->entity()->getType() == gcEnt_w::faceType)
            return static_cast<gcFace_w*>(a->entity());
    return nullptr;
}

// A null body accepts a valid entity of whichever body; otherwise the entity must also belong to
// the one given.
bool alive(const gcEnt_w* e, const gcBody_w* body)
{
    return e && e->isValid() && (!body || e->getBody() == body);
}
}  // namespace

// Out of line: the record's virtual table and type live in this library only.
gcBendData_c::~gcBendData_c()
{
    // Each adjacent bend deletes its own adjacent bends in turn, so a record must not stand in the
    // lists of two owners.
    for (gcBendData_c* adj : m_adj)
        delete adj;
    delete m_links[0];
    delete m_links[1];
    destroyConnectingSheets();
}

// Returns null unless the inner face is a valid cylinder with exactly two axial edges, each
// bordered by a tangent plane. The outer face is optional: without a cylinder there, the outer
// sides stay null and the thickness is 0. The caller owns the new record until it is handed to
// addAdjBend.
gcBendData_c* gcBendData_c::makeCylindrical(gcFace_w* inner, gcFace_w* outer)
{
    const gcCylinder_w* cylinder = cylinder_of(inner);
    if (!cylinder)
        return nullptr;
    const std::vector<gcEdge_w*> edges = axial_edges(inner, cylinder);
    if (edges.size() != 2)
        return nullptr;
    gcFace_w* regions[2] = {tangent_plane(edges[0], inner, cylinder), tangent_plane(edges[1], inner, cylinder)};
    if (!regions[0] || !regions[1])
        return nullptr;
    auto* record = new gcBendData_c(cylindricalBend);
    record->m_inner = inner;
    record->m_outer = cylinder_of(outer) ? outer : nullptr;
    record->m_axisOrigin = cylinder->origin();
    record->m_axisDir = cylinder->axis();
    record->m_radius = cylinder->radius();
    record->tag();
    for (int k = 0; k < 2; ++k) {
        side_s& s = record->m_side[k];
        s.innerEdge = edges[static_cast<size_t>(k)];
        s.region = regions[k];
        // The coedge is the one in the loop of the flat region face, not the one on the cylinder.
        s.coedge = s.innerEdge->getCoEdgeOnFace(s.region);
    }
    // The span: from side 0's tangent line to side 1's, the way through the face.
    const mgVector_c r0 = radial(cylinder->origin(), cylinder->axis(), edge_mid(edges[0]));
    const mgVector_c r1 = radial(cylinder->origin(), cylinder->axis(), edge_mid(edges[1]));
    mgPoint_c p;
    mgUnitVector_c n;
    inner->getPointOnSurf(p, n);
    const double a1 = angle_about(cylinder->axis(), r0, r1);
    const double am = angle_about(cylinder->axis(), r0, radial(cylinder->origin(), cylinder->axis(), p));
    // The two edges alone leave two arcs possible, so a point on the face picks the right one.
    // With side 1 at 270 degrees and the point at 300, the point lies outside the arc from 0 to
    // 270, and the bend angle is the remaining 90.
    record->m_angle = am < a1 ? a1 : 2 * M_PI - a1;
    record->takeOuterSides();
    return record;
}

// Clears the outer edges and other faces, then matches each axial edge of the outer cylinder to
// the side whose inner edge lies in the same radial direction. The inner edges must therefore be
// current before this is called. A side without a match stays null.
void gcBendData_c::takeOuterSides()
{
    const gcCylinder_w* cylinder = cylinder_of(m_outer);
    for (side_s& s : m_side) {
        s.other = nullptr;
        s.outerEdge = nullptr;
    }
    if (!cylinder || !m_side[0].innerEdge || !m_side[1].innerEdge)
        return;
    for (gcEdge_w* edge : axial_edges(m_outer, cylinder)) {
        const mgVector_c r = radial(m_axisOrigin, m_axisDir, edge_mid(edge));
        for (side_s& s : m_side)
            if (!s.outerEdge && r.dot(radial(m_axisOrigin, m_axisDir, edge_mid(s.innerEdge))) > 1.0 - direction_tolerance) {
                s.outerEdge = edge;
                s.other = tangent_plane(edge, m_outer, cylinder);
            }
    }
}

gcBody_w* gcBendData_c::getBody() const
{
    return m_inner ? m_inner->getBody() : nullptr;
}

gcCoEdge_w* gcBendData_c::getBendCoedge(int side) const
{
    return side == 0 || side == 1 ? m_side[side].coedge : nullptr;
}

gcFace_w* gcBendData_c::getBendRegionFace(int side) const
{
    return side == 0 || side == 1 ? m_side[side].region : nullptr;
}

gcFace_w* gcBendData_c::getBendRegionOtherFace(int side) const
{
    return side == 0 || side == 1 ? m_side[side].other : nullptr;
}

gcEdge_w* gcBendData_c::getInnerEdge(int side) const
{
    return side == 0 || side == 1 ? m_side[side].innerEdge : nullptr;
}

gcEdge_w* gcBendData_c::getOuterEdge(int side) const
{
    return side == 0 || side == 1 ? m_side[side].outerEdge : nullptr;
}

// Positions are measured along the axis from its origin, over the ends of both inner edges, so
// edges of unequal length give the widest extent. End 0 is the lowest value and any other end the
// highest; without valid edges both are 0.
double gcBendData_c::getEndParam(int end) const
{
    double lo = 0.0, hi = 0.0;
    bool any = false;
    for (const side_s& s : m_side) {
        if (!s.innerEdge || !s.innerEdge->isValid())
            continue;
        mgPoint_c a, b;
        s.innerEdge->getEndPts(a, b);
        for (const mgPoint_c& p : {a, b}) {
            const double t = (p - m_axisOrigin).dot(m_axisDir.vector());
            lo = any ? std::min(lo, t) : t;
            hi = any ? std::max(hi, t) : t;
            any = true;
        }
    }
    return end == 0 ? lo : hi;
}

// Takes ownership of the bend. Null, the record itself and a bend already listed are refused,
// since the destructor would otherwise delete a record twice or recurse into itself.
void gcBendData_c::addAdjBend(gcBendData_c* bend)
{
    if (bend && bend != this && std::find(m_adj.begin(), m_adj.end(), bend) == m_adj.end())
        m_adj.push_back(bend);
}

void gcBendData_c::sortAdjBends()
{
    std::stable_sort(m_adj.begin(), m_adj.end(), [this](const gcBendData_c* a, const gcBendData_c* b) {
        auto start = [this](const gcBendData_c* r) {
            // Places the other bend's end 0 on this bend's axis: the offset between the origins
            // plus its own parameter, scaled by how the two axes agree. With an origin offset of
            // 3, a parameter of 2 gives 5 on an axis running the same way and 1 on an opposite
            // one.
            return (r->m_axisOrigin - m_axisOrigin).dot(m_axisDir.vector()) + r->getEndParam(0) *
                                                                                  r->m_axisDir.vector().dot(m_axisDir.vector());
        };
        return start(a) < start(b);
    });
}

// Makes side 0 mean the same side in each piece. The adjacent bend's two inner edges are compared
// with this bend's side 0 by radial direction about this axis; cosines of 0 for its side 0 and 1
// for its side 1 cause a swap.
void gcBendData_c::alignSidesOnAdjacentBends()
{
    if (!m_side[0].innerEdge)
        return;
    const mgVector_c r0 = radial(m_axisOrigin, m_axisDir, edge_mid(m_side[0].innerEdge));
    for (gcBendData_c* adj : m_adj) {
        if (!adj->m_side[0].innerEdge || !adj->m_side[1].innerEdge)
            continue;
        const double own = r0.dot(radial(m_axisOrigin, m_axisDir, edge_mid(adj->m_side[0].innerEdge)));
        const double other = r0.dot(radial(m_axisOrigin, m_axisDir, edge_mid(adj->m_side[1].innerEdge)));
        if (other > own)
            std::swap(adj->m_side[0], adj->m_side[1]);
    }
}

// Adjacent bends are swapped too, so that sides aligned earlier stay aligned. The region links are
// not exchanged.
void gcBendData_c::swapFixedAndMoving()
{
    std::swap(m_side[0], m_side[1]);
    for (gcBendData_c* adj : m_adj)
        std::swap(adj->m_side[0], adj->m_side[1]);
}

// Side 0 of the adjacent bends counts as well, so the answer relies on their sides having been
// aligned with this bend's.
int gcBendData_c::isFixedFace(const gcFace_w* face) const
{
    gcEntityList_c list;
    getAllBendRegionFaces(0, list);
    return face && list.isIn(face);
}

int gcBendData_c::isOtherFixedFace(const gcFace_w* face) const
{
    gcEntityList_c list;
    getAllBendRegionOtherFaces(0, list);
    return face && list.isIn(face);
}

int gcBendData_c::isMovingFace(const gcFace_w* face) const
{
    gcEntityList_c list;
    getAllBendRegionFaces(1, list);
    return face && list.isIn(face);
}

int gcBendData_c::isOtherMovingFace(const gcFace_w* face) const
{
    gcEntityList_c list;
    getAllBendRegionOtherFaces(1, list);
    return face && list.isIn(face);
}

void gcBendData_c::getAllBendRegionFaces(int side, gcEntityList_c& list) const
{
    if (gcFace_w* f = getBendRegionFace(side))
        list.addUnique(f);
    for (const gcBendData_c* adj : m_adj)
        if (gcFace_w* f = adj->getBendRegionFace(side))
            list.addUnique(f);
}

void gcBendData_c::getAllBendRegionOtherFaces(int side, gcEntityList_c& list) const
{
    if (gcFace_w* f = getBendRegionOtherFace(side))
        list.addUnique(f);
    for (const gcBendData_c* adj : m_adj)
        if (gcFace_w* f = adj->getBendRegionOtherFace(side))
            list.addUnique(f);
}

// The gap between the two radii, or 0 when either cylinder is missing. Callers such as
// addAutoRelief take that 0 as a reason to refuse.
double gcBendData_c::thickness() const
{
    const gcCylinder_w* inner = cylinder_of(m_inner);
    const gcCylinder_w* outer = cylinder_of(m_outer);
    return inner && outer ? outer->radius() - inner->radius() : 0.0;
}

int gcBendData_c::howManyIntersectingEnds() const
{
    return m_intersecting[0] + m_intersecting[1];
}

void gcBendData_c::intersectEnds(gcBendData_c* other, double ratio)
{
    if (!other || other == this)
        return;
    // With thicknesses of 1 mm and 2 mm and a ratio of 0.5, an end within 3 mm of the other bend's
    // cylinder faces counts as meeting it. A negative ratio is taken as 0, so the reach is at
    // least the larger thickness.
    const double reach = std::max(thickness(), other->thickness()) * (1.0 + std::max(ratio, 0.0)) + length_tolerance;
    auto near_other = [&](const mgPoint_c& p) {
        for (const gcFace_w* f : {other->m_inner, other->m_outer}) {
            mgPoint_c on;
            if (alive(f, nullptr) && f->closestPointOn(p, on) && on.distance(p) <= reach)
                return true;
        }
        return false;
    };
    for (int e = 0; e < 2; ++e) {
        // An end already marked is left alone; marks are added here and not taken back, so calls
        // for several neighbours add up.
        if (m_intersecting[e])
            continue;
        if (!m_side[0].innerEdge || !m_side[1].innerEdge)
            return;
        const mgPoint_c p0 = tangentEnd(0, e), p1 = tangentEnd(1, e);
        if (!near_other(p0) && !near_other(p1))
            continue;
        m_intersecting[e] = 1;
        // The other's end nearest to this one meets it too.
        if (other->m_side[0].innerEdge) {
            const mgPoint_c mid = p0 + (p1 - p0) * 0.5;
            // Both ends of the other bend are measured from its side 0 edge to the middle of this
            // end; a tie goes to end 0.
            const int near = other->tangentEnd(0, 0).distance(mid) <= other->tangentEnd(0, 1).distance(mid) ? 0 : 1;
            other->m_intersecting[near] = 1;
        }
    }
}

// The flat faces, coedges and inner edges must be valid and in the inner face's body. An absent
// outer face or other face is allowed, but one that is present must pass the same test. A single
// invalid adjacent bend makes the whole record invalid.
int gcBendData_c::isValid() const
{
    gcBody_w* body = getBody();
    if (!alive(m_inner, nullptr) || (m_outer && !alive(m_outer, body)))
        return 0;
    for (const side_s& s : m_side) {
        if (!alive(s.region, body) || !alive(s.coedge, body) || !alive(s.innerEdge, body))
            return 0;
        if (s.other && !alive(s.other, body))
            return 0;
    }
    for (const gcBendData_c* adj : m_adj)
        if (!adj->isValid())
            return 0;
    return 1;
}

void gcBendData_c::startTracking()
{
    // Eight values per tag keep the marks of different records apart: tag 3 gives 24 for the inner
    // face, 25 for the outer, 26 and 27 for the regions and 28 and 29 for the other faces, while
    // tag 4 starts at 32.
    const long long base = static_cast<long long>(m_tag) * 8;
    auto mark = [&](gcFace_w* f, int role) {
        // Not unique, because one flat face can border several bends and must carry the mark of
        // each.
        if (alive(f, nullptr))
            gcAttrib_w::create(f, &gcPointerAttrib_w::trackFace_ad, base + role, false);
    };
    mark(m_inner, role_inner);
    mark(m_outer, role_outer);
    mark(m_side[0].region, role_region0);
    mark(m_side[1].region, role_region0 + 1);
    for (gcBendData_c* adj : m_adj)
        adj->startTracking();
}

void gcBendData_c::startTrackingOFFaces()
{
    const long long base = static_cast<long long>(m_tag) * 8;
    for (int k = 0; k < 2; ++k)
        if (alive(m_side[k].other, nullptr))
            gcAttrib_w::create(m_side[k].other, &gcPointerAttrib_w::trackFace2_ad, base + role_other0 + k, false);
    for (gcBendData_c* adj : m_adj)
        adj->startTrackingOFFaces();
}

bool gc_kernel_seam(const std::string& operation);

// Points the record at the faces and edges of `body`, which may be the body after an operation or
// a copy of it. Faces come first, by mark where needed; edges and coedges are then derived from
// them. On a 0 the record may be partly updated, so it should not be used as if it were whole.
int gcBendData_c::updateCoedges(gcBody_w* body)
{
    if (!body)
        return 0;
    const long long base = static_cast<long long>(m_tag) * 8;
    auto again = [&](gcFace_w*& f, const gcAttribDef_c* def, int role) {
        // A face the record did not have counts as found, which lets a bend without an outer face
        // pass.
        if (!f)
            return true;
        if (!alive(f, body))
            f = face_with_mark(body, def, base + role);
        return f != nullptr;
    };
    if (!again(m_inner, &gcPointerAttrib_w::trackFace_ad, role_inner) ||
        !again(m_outer, &gcPointerAttrib_w::trackFace_ad, role_outer))
        return 0;
    for (int k = 0; k < 2; ++k) {
        side_s& s = m_side[k];
        if (!again(s.region, &gcPointerAttrib_w::trackFace_ad, role_region0 + k))
            return 0;
        gcEdge_w* edge = s.region->commonEdge(m_inner);
        if (!edge)
            return 0;
        s.innerEdge = edge;
        s.coedge = edge->getCoEdgeOnFace(s.region);
        if (!s.coedge)
            return 0;
    }
    if (m_outer) {
        // takeOuterSides sets the other faces to null before it searches, so the old pointers are
        // saved to tell a face that was lost from one that was not there before.
        gcFace_w* others[2] = {m_side[0].other, m_side[1].other};
        takeOuterSides();
        // An other face made anew is found by its mark when the cylinder no longer borders it.
        for (int k = 0; k < 2; ++k)
            if (!m_side[k].other && others[k])
                m_side[k].other = face_with_mark(body, &gcPointerAttrib_w::trackFace2_ad, base + role_other0 + k);
    }
    for (gcBendData_c* adj : m_adj)
        if (!adj->updateCoedges(body))
            return 0;
    return 1;
}

// Finds the other faces again and, for a positive T, checks that each lies T from its flat region
// face. A T of 0 or less skips the measurement, though both other faces must still exist.
int gcBendData_c::updateOFFaces(double T)
{
    if (gc_kernel_seam("updateOFFaces"))
        return 0;
    if (!m_outer || !alive(m_outer, nullptr))
        return 0;
    takeOuterSides();
    for (const side_s& s : m_side) {
        if (!s.other || !s.region || !s.region->isPlanar())
            return 0;
        if (T > 0) {
            mgPoint_c p;
            mgUnitVector_c n;
            s.other->getPointOnSurf(p, n);
            mgPlane_c plane;
            static_cast<const gcPlane_w*>(s.region->getSurface())->getPlane(plane);
            // The distance may carry either sign, so its size is compared. The limit is 1e-7 up to
            // a T of 0.1 and grows in proportion beyond it: a T of 0.002 is held to 1e-7.
            if (std::fabs(std::fabs(plane.distance(p)) - T) > std::max(length_tolerance, T * 1e-6))
                return 0;
        }
    }
    for (gcBendData_c* adj : m_adj)
        if (!adj->updateOFFaces(T))
            return 0;
    return 1;
}

// The direction in the flat face at right angles to the axis, pointing from the bend into the
// flange. Axis and normal fix it except for its sign, which a point on the face decides. The
// region must be planar, since its surface is read as a plane.
mgVector_c gcBendData_c::intoFlange(int side) const
{
    const side_s& s = m_side[side];
    const mgVector_c n = plane_normal(s.region);
    mgVector_c d = m_axisDir.vector().cross(n);
    d = d / d.length();
    mgPoint_c q;
    mgUnitVector_c qn;
    s.region->getPointOnSurf(q, qn);
    return (q - edge_mid(s.innerEdge)).dot(d) < 0 ? -d : d;
}

mgPoint_c gcBendData_c::tangentEnd(int side, int end) const
{
    mgPoint_c a, b;
    m_side[side].innerEdge->getEndPts(a, b);
    const double ta = (a - m_axisOrigin).dot(m_axisDir.vector()), tb = (b - m_axisOrigin).dot(m_axisDir.vector());
    // The edge may run either way along the axis. With a at 3 and b at 1, end 0 gives b and end 1
    // gives a, so ends agree between the two sides whatever the edge directions.
    return (ta <= tb) == (end == 0) ? a : b;
}

// An end needs relief when a flange goes on past it: a point 1e-6 beyond the end and 1e-6 into the
// flange still lies on the flat face. Ends that meet another bend are exempt. An end other than 0
// or 1 asks about both.
int gcBendData_c::needsRelief(int end) const
{
    if (end != 0 && end != 1)
        return needsRelief(0) || needsRelief(1) ? 1 : 0;
    if (m_intersecting[end])
        return 0;
    for (int k = 0; k < 2; ++k) {
        const side_s& s = m_side[k];
        if (!alive(s.region, nullptr) || !s.region->isPlanar() || !alive(s.innerEdge, nullptr))
            continue;
        const mgVector_c out = end == 0 ? -m_axisDir.vector() : m_axisDir.vector();
        const mgPoint_c q = tangentEnd(k, end) + (out + intoFlange(k)) * probe_step;
        if (s.region->isPointOn(q, probe_step / 10) == 1)
            return 1;
    }
    return 0;
}

// Cuts a square notch, ratio times thickness on a side, beside the bend end in each flange that
// runs past it. The body is changed in place and `newBody` is set to null. With no flange to cut,
// the answer is still 1.
int gcBendData_c::addAutoRelief(int end, double ratio, gcBody_w** newBody)
{
    if (newBody)
        *newBody = nullptr;
    const double T = thickness();
    const double w = ratio * T;
    gcBody_w* body = getBody();
    // Written as not greater than zero so that a NaN width is refused too.
    if ((end != 0 && end != 1) || !(w > 0) || !body || !isValid())
        return 0;
    // The ids of the faces before the cut are what later tells the notch walls from the old faces.
    std::set<int> before;
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody())
        before.insert(f->getNodeId());
    const mgVector_c out = end == 0 ? -m_axisDir.vector() : m_axisDir.vector();
    const double margin = T * 0.01;
    // Both tools are built before the first cut, because a cut changes the faces and edges from
    // which the second would be measured.
    std::vector<occt_shape> tools;
    for (int k = 0; k < 2; ++k) {
        const side_s& s = m_side[k];
        const mgPoint_c p = tangentEnd(k, end);
        const mgVector_c d = intoFlange(k);
        if (s.region->isPointOn(p + (out + d) * probe_step, probe_step / 10) != 1)
            continue;
        const mgVector_c n = plane_normal(s.region);
        // The box starts a margin above the flat face and ends a margin below the far side, so
        // that no tool face coincides with a sheet face. For a thickness of 2 mm the margin is
        // 0.02 mm and the box is 2.04 mm deep.
        tools.push_back(occt_box(xyz(p + n * margin), xyz(out * w), xyz(d * w), xyz(n * -(T + 2 * margin))));
    }
    for (const occt_shape& tool : tools) {
        if (tool.is_null())
            return 0;
        gcBody_w* cutter = gcBody_w::fromShape(tool);
        const int failed = cutter ? body->subtract(cutter) : 1;
        if (cutter)
            cutter->destroy(0);
        if (failed)
            return 0;
    }
    int j = 0;
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody())
        if (!before.count(f->getNodeId()))
            gcAttrib_w::create(f, &gcFaceIdAttrib_w::fromEdgeId_ad, 100 * end + j++);
    return 1;
}

void gcBendData_c::setFixedRegionLink(smgRegionLink_c* link)
{
    // The record owns its links. Setting the link it already holds must not delete it, or the
    // stored pointer would be left dangling.
    if (link != m_links[0])
        delete m_links[0];
    m_links[0] = link;
}

void gcBendData_c::setMovingRegionLink(smgRegionLink_c* link)
{
    if (link != m_links[1])
        delete m_links[1];
    m_links[1] = link;
}

smgRegion_c* gcBendData_c::getFixedRegion() const
{
    return m_links[0] ? m_links[0]->getRegion() : nullptr;
}

smgRegion_c* gcBendData_c::getMovingRegion() const
{
    return m_links[1] ? m_links[1]->getRegion() : nullptr;
}

void gcBendData_c::getFixedRegions(std::vector<smgRegion_c*>& list) const
{
    auto add = [&](smgRegion_c* r) {
        // Pieces of one bend can share a fixed region, so each is listed once. What the caller
        // already had in the list is kept.
        if (r && std::find(list.begin(), list.end(), r) == list.end())
            list.push_back(r);
    };
    add(getFixedRegion());
    for (const gcBendData_c* adj : m_adj)
        add(adj->getFixedRegion());
}

int gcBendData_c::isMovingRegion(const smgRegion_c* region) const
{
    if (!region)
        return 0;
    if (getMovingRegion() == region)
        return 1;
    for (const gcBendData_c* adj : m_adj)
        if (adj->getMovingRegion() == region)
            return 1;
    return 0;
}

// Carries the tangent line ends into the flat layout, each side by its own region's transform, and
// drops them onto the fixed region's top plane so that later distances are measured in one plane.
// Index 0 or 1 is the end along the axis.
int gcBendData_c::laidOutEdges(mgPoint_c f[2], mgPoint_c m[2]) const
{
    smgRegion_c* fixed = getFixedRegion();
    smgRegion_c* moving = getMovingRegion();
    if (!fixed || !moving || !m_side[0].innerEdge || !m_side[1].innerEdge || !m_side[0].innerEdge->isValid() ||
        !m_side[1].innerEdge->isValid())
        return 0;
    const mgPlane_c top(fixed->getTopPoint(), fixed->getTopNormal().vector());
    for (int e = 0; e < 2; ++e) {
        f[e] = top.pointPerp(fixed->getXform().apply(tangentEnd(0, e)));
        m[e] = top.pointPerp(moving->getXform().apply(tangentEnd(1, e)));
    }
    return 1;
}

int gcBendData_c::setFoldUpData(double)
{
    mgPoint_c f[2], m[2];
    if (!laidOutEdges(f, m))
        return 0;
    // The bend line runs midway between the two laid-out tangent lines: with the fixed edge at 0
    // and the moving one at 2, it lies at 1.
    m_lineStart = f[0] + (m[0] - f[0]) * 0.5;
    m_lineEnd = f[1] + (m[1] - f[1]) * 0.5;
    m_preBendNormal = mgUnitVector_c(getFixedRegion()->getXform().apply(plane_normal(m_side[0].region)));
    m_hasPreBendNormal = 1;
    // The fold cuts from the face that carries the normal; the line's offset
    // takes it back to the flat plane.
    m_lineOffset = 0.0;
    // When the region face looks away from the top normal, the line is moved one thickness along
    // that face's normal and the offset records the shift. Otherwise the line stays on the top
    // plane with an offset of 0.
    if (getFixedRegion()->getTopNormal().vector().dot(m_preBendNormal.vector()) < 0.0) {
        const mgVector_c down = m_preBendNormal.vector() * thickness();
        m_lineStart = m_lineStart + down;
        m_lineEnd = m_lineEnd + down;
        m_lineOffset = thickness();
    }
    const mgVector_c across = m[0] - f[0];
    if (!across.isNull(1e-15))
        m_fixedToMoving = mgUnitVector_c(across);
    // The extended line runs over every piece, along this one's direction.
    m_extStart = m_lineStart;
    m_extEnd = m_lineEnd;
    const mgVector_c along = m_lineEnd - m_lineStart;
    if (along.isNull(1e-15)) {
        keepFoldUpData();
        return 1;
    }
    const mgVector_c dir = along / along.length();
    // Widens the span by projecting the adjacent lines on this one. A line from 0 to 10 with
    // pieces at -5 to -2 and 12 to 20 gives an extended line from -5 to 20. Pieces without fold
    // data are passed over.
    double lo = 0.0, hi = along.length();
    for (gcBendData_c* adj : m_adj)
        if (adj->setFoldUpData(0.0))
            for (const mgPoint_c& p : {adj->m_lineStart, adj->m_lineEnd}) {
                const double t = (p - m_lineStart).dot(dir);
                lo = std::min(lo, t);
                hi = std::max(hi, t);
            }
    m_extStart = m_lineStart + dir * lo;
    m_extEnd = m_lineStart + dir * hi;
    // Comes last so that the kept copy includes the finished extended line.
    keepFoldUpData();
    return 1;
}

// Builds one flat sheet per bend piece across the gap between its flanges and keeps them all in
// this record. Returns 1 on success, 0 when W is too small to need a sheet, and 2 when a piece
// cannot be laid out or built; then the sheets made so far are destroyed, so no partial set
// remains.
int gcBendData_c::makeConnectingSheets(const smgCSHelper_c& helper)
{
    destroyConnectingSheets();
    m_csW = helper.W;
    m_csBA = helper.BA;
    m_csRelief = helper.reliefFlag;
    if (!(helper.W > length_tolerance))
        return 0;
    std::vector<gcBendData_c*> pieces{this};
    pieces.insert(pieces.end(), m_adj.begin(), m_adj.end());
    for (gcBendData_c* piece : pieces) {
        mgPoint_c f[2], m[2];
        if (!piece->laidOutEdges(f, m)) {
            destroyConnectingSheets();
            return 2;
        }
        // The flanges lie W apart along the whole bend.
        const double tol = std::max(length_tolerance * 10, helper.W * 1e-6);
        // Both ends are measured, since flanges that are W apart at one end could still diverge
        // towards the other.
        if (std::fabs(f[0].distance(m[0]) - helper.W) > tol || std::fabs(f[1].distance(m[1]) - helper.W) > tol) {
            destroyConnectingSheets();
            return 2;
        }
        // The corners go round the rectangle: fixed start, fixed end, moving end, moving start.
        // Taking the moving ends in the same order as the fixed ones would cross the outline.
        const occt_shape face = occt_planar_face({xyz(f[0]), xyz(f[1]), xyz(m[1]), xyz(m[0])});
        gcBody_w* sheet = face.is_null() ? nullptr : gcBody_w::fromShape(face);
        if (!sheet) {
            destroyConnectingSheets();
            return 2;
        }
        // The zone face ids, by the sheet edge each side face is swept from.
        const struct {
            mgPoint_c a, b;
            int code;
        } sides[] = {{f[0], f[1], gcZoneFixedSide},
                     {m[1], m[0], gcZoneMovingSide},
                     {m[0], f[0], gcZoneStartEnd},
                     {f[1], m[1], gcZoneFarEnd}};
        gcEntityList_c edges;
        sheet->getEdges(edges);
        for (gcEnt_w* e : edges.items()) {
            auto* edge = static_cast<gcEdge_w*>(e);
            mgPoint_c s, t;
            edge->getEndPts(s, t);
            // The body's edges may come in another order and direction than the corners, so each
            // is recognised by its end points, tried both ways round.
            for (const auto& side : sides)
                if ((s.isEqual(side.a, length_tolerance * 10) && t.isEqual(side.b, length_tolerance * 10)) ||
                    (s.isEqual(side.b, length_tolerance * 10) && t.isEqual(side.a, length_tolerance * 10)))
                    gcAttrib_w::create(edge, &gcFaceIdAttrib_w::edgeId_ad, side.code);
        }
        m_sheets.push_back(sheet);
    }
    return 1;
}

void gcBendData_c::destroyConnectingSheets()
{
    for (gcBody_w* sheet : m_sheets)
        sheet->destroy(0);
    m_sheets.clear();
}

// Orders faces by the centre of their bounding box, projected on the bend line from its start: a
// box from 2 to 6 along the line sorts at 4. Entities that are not faces, or have no box, sort at
// 0, and equal keys keep their order.
void gcBendData_c::sortFacesFromBendLine(gcEntityList_c& faces) const
{
    const mgVector_c along = m_lineEnd - m_lineStart;
    const mgVector_c dir = along.isNull(1e-15) ? mgVector_c() : along / along.length();
    std::vector<std::pair<double, gcEnt_w*>> keyed;
    for (gcEnt_w* e : faces.items()) {
        double t = 0.0;
        if (e && e->getType() == gcEnt_w::faceType) {
            mgPoint_c lo, hi;
            if (static_cast<gcFace_w*>(e)->getBBox(lo, hi))
                t = ((lo + (hi - lo) * 0.5) - m_lineStart).dot(dir);
        }
        keyed.emplace_back(t, e);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    faces.clear();
    for (const auto& k : keyed)
        faces.add(k.second);
}

// ------------------------------------------------------ the zone and its top faces

namespace {
const gcAttribDef_c top_face_ad("bendTopFace");
}  // namespace

// Draws a number on first use and keeps it, since marks already on bodies refer to the record by
// it.
int gcBendData_c::tag()
{
    if (m_tag == 0)
        m_tag = next_tag++;
    return m_tag;
}

// Gives the bend line as p4 to p5 and its two borders, BA/2 away: p0 and p1 towards the moving
// side, p2 and p3 on the other. With BA 4 and a line at x = 0, moving towards +x, these lie at x =
// 2 and x = -2. On 0 the points are left as they were.
int gcBendData_c::computeBendRegionLines(mgPoint_c& p0, mgPoint_c& p1, mgPoint_c& p2, mgPoint_c& p3, mgPoint_c& p4,
                                         mgPoint_c& p5, double BA, int flip, int extended) const
{
    const mgVector_c n = m_preBendNormal.vector();
    mgVector_c l = m_fixedToMoving.vector();
    if (!m_hasPreBendNormal || n.isNull(1e-12) || l.isNull(1e-12))
        return 0;
    if (flip)
        l = l * -1.0;
    mgPoint_c s = m_lineStart, e = m_lineEnd;
    if (extended && !(m_extEnd - m_extStart).isNull(1e-15)) {
        s = m_extStart;
        e = m_extEnd;
    }
    if ((e - s).isNull(1e-15))
        return 0;
    // Fixes the sense of the line: it runs along the normal crossed with the moving direction. A
    // normal of +z and movement towards +x make it run towards +y. A flip reverses the movement
    // and so the line as well.
    if ((e - s).dot(n.cross(l)) < 0.0)
        std::swap(s, e);
    const mgVector_c half = l * (BA / 2.0);
    p4 = s;
    p5 = e;
    p0 = s + half;
    p1 = e + half;
    p2 = s - half;
    p3 = e - half;
    return 1;
}

void gcBendData_c::wipeTopFaces(gcBody_w* body)
{
    if (!body || m_tag == 0)
        return;
    // The marks are gathered before the first is destroyed, because destroying one removes it from
    // the table that the search walks. Marks of other bends stay.
    std::vector<gcAttrib_w*> marks;
    gcAttrib_w::getAllFromBody(body, &top_face_ad, marks);
    for (gcAttrib_w* a : marks)
        if (a->getValue() == m_tag)
            gcAttrib_w::destroy(a);
}

void gcBendData_c::setTopFaceMark(gcFace_w* face)
{
    // Added without replacing, so a face can be the top face of several bends at once. Drawing the
    // tag here gives a record its number if it has none.
    if (face && face->isValid())
        gcAttrib_w::create(face, &top_face_ad, tag(), false);
}

// Returns the first marked face in body order and, when a list is given, adds each marked face to
// it. Marking can leave several, for example when a marked face is split and both parts carry the
// mark.
gcFace_w* gcBendData_c::getTopFace(gcBody_w* body, gcEntityList_c* list) const
{
    if (!body || m_tag == 0)
        return nullptr;
    gcFace_w* first = nullptr;
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody()) {
        std::vector<gcAttrib_w*> marks;
        gcAttrib_w::getAllFromEntity(f, &top_face_ad, marks);
        if (std::none_of(marks.begin(), marks.end(), [&](const gcAttrib_w* a) { return a->getValue() == m_tag; }))
            continue;
        if (!first)
            first = f;
        if (list)
            list->addUnique(f);
    }
    return first;
}

void gcBendData_c::keepFoldUpData()
{
    m_fup.kept = 1;
    m_fup.lineStart = m_lineStart;
    m_fup.lineEnd = m_lineEnd;
    m_fup.extStart = m_extStart;
    m_fup.extEnd = m_extEnd;
    m_fup.normal = m_preBendNormal;
    m_fup.fixedToMoving = m_fixedToMoving;
}

// Puts back the line, its extension and the directions as setFoldUpData last left them, undoing
// moves made by updateAndMove. Without a kept copy neither this record nor its adjacent bends are
// touched.
void gcBendData_c::updateFromFupData()
{
    if (!m_fup.kept)
        return;
    m_lineStart = m_fup.lineStart;
    m_lineEnd = m_fup.lineEnd;
    m_extStart = m_fup.extStart;
    m_extEnd = m_fup.extEnd;
    m_preBendNormal = m_fup.normal;
    m_fixedToMoving = m_fup.fixedToMoving;
    m_hasPreBendNormal = 1;
    for (gcBendData_c* adj : m_adj)
        adj->updateFromFupData();
}

// Moves the bend line with a body, but only if the line's midpoint lies on one of that body's
// faces. The adjacent bends are tried after this one has moved, each by its own midpoint. The kept
// fold data is not moved.
void gcBendData_c::updateAndMove(const gcBody_w* moving, const mgXform_c& X)
{
    if (!moving)
        return;
    const mgPoint_c mid = m_lineStart + (m_lineEnd - m_lineStart) * 0.5;
    bool onMoving = false;
    for (gcFace_w* f = moving->getFirstFace(); f && !onMoving; f = f->getNextInBody())
        onMoving = f->isPointOn(mid, 1e-7) > 0;
    if (!onMoving)
        return;
    m_lineStart = X.apply(m_lineStart);
    m_lineEnd = X.apply(m_lineEnd);
    m_extStart = X.apply(m_extStart);
    m_extEnd = X.apply(m_extEnd);
    m_preBendNormal = X.apply(m_preBendNormal);
    m_fixedToMoving = X.apply(m_fixedToMoving);
    for (gcBendData_c* adj : m_adj)
        adj->updateAndMove(moving, X);
}
