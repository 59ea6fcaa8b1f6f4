/*
 * Finds the cylindrical bends of a sheet-metal body by pairing coaxial cylinder faces one sheet
 * thickness apart, and sorts a caller's edges by the bends found. The finder's constructor does
 * all the work: it pairs faces, has gcBendData_c build a record for each pair, joins collinear
 * pieces under one record, then matches the given edges. The finder deletes its records while it
 * still owns them. Two free functions stand beside it: one looks up the faces opposite a planar
 * face across the sheet, the other makes records for chosen cylinder faces that no known record
 * covers.
 */
#include "gcBendFinder.h"

#include "gcBody_w.h"
#include "gcTopology_w.h"

#include <algorithm>
#include <cmath>

namespace {
// Lengths are compared in model units with this slack; the next constant bounds sines and cosines
// of angles, so it has no unit.
constexpr double length_tolerance = 1e-7;
constexpr double direction_tolerance = 1e-6;

gcBendFinder::hook_t test_hook = nullptr;

// Null for a null, dead or non-cylindrical face, so callers use the result both as the type test
// and as the surface.
const gcCylinder_w* cylinder_of(const gcFace_w* face)
{
    return face && face->isValid() && face->isCylindrical() ? static_cast<const gcCylinder_w*>(face->getSurface())
                                                           : nullptr;
}

// The cross product vanishes for opposite axes as well, so two cylinders whose axes run against
// each other still count as coaxial. The second test keeps parallel but offset axes apart.
bool coaxial(const gcCylinder_w& a, const gcCylinder_w& b)
{
    return a.axis().vector().cross(b.axis().vector()).length() < direction_tolerance &&
           mgLine_c(a.origin(), a.axis().vector()).distance(b.origin()) < length_tolerance;
}

mgPoint_c edge_mid(const gcEdge_w* edge)
{
    mgPoint_c p;
    mgUnitVector_c t;
    edge->getMidData(p, t);
    return p;
}

// Unit vector from the axis out to p, or the near-zero vector itself when p lies on the axis,
// which avoids a division by zero.
mgVector_c radial(const gcCylinder_w& c, const mgPoint_c& p)
{
    const mgVector_c r = p - mgLine_c(c.origin(), c.axis().vector()).pointPerp(p);
    return r.isNull(1e-15) ? r : r / r.length();
}

// The radial directions of the face's straight edges along the axis.
std::vector<mgVector_c> edge_directions(const gcFace_w* face, const gcCylinder_w& c)
{
    std::vector<mgVector_c> out;
    gcEntityList_c edges;
    face->getEdges(edges);
    for (gcEnt_w* e : edges.items()) {
        auto* edge = static_cast<gcEdge_w*>(e);
        if (!edge->isLinear())
            continue;
        mgPoint_c s, t;
        edge->getEndPts(s, t);
        const mgVector_c d = t - s;
        // The length is tested first because the parallel test divides by it. The quotient is the
        // sine of the angle between edge and axis, so either edge direction passes.
        if (d.length() > length_tolerance && d.cross(c.axis().vector()).length() / d.length() < direction_tolerance)
            out.push_back(radial(c, edge_mid(edge)));
    }
    return out;
}

// Whether the two faces of coaxial cylinders span the same angles.
bool same_span(const gcFace_w* a, const gcFace_w* b, const gcCylinder_w& c)
{
    const std::vector<mgVector_c> da = edge_directions(a, c), db = edge_directions(b, c);
    if (da.size() != 2 || db.size() != 2)
        return false;
    for (const mgVector_c& u : da)
        if (std::none_of(db.begin(), db.end(), [&](const mgVector_c& v) { return u.dot(v) > 1.0 - direction_tolerance; }))
            return false;
    return true;
}

// The range of the face along the cylinder's axis.
void axial_range(const gcFace_w* face, const gcCylinder_w& c, double& lo, double& hi)
{
    gcEntityList_c verts;
    face->getVerts(verts);
    // A face without vertices keeps the range 0 to 0 and so overlaps nothing; the flag makes the
    // first vertex set both limits instead of mixing with these zeros.
    lo = hi = 0.0;
    bool any = false;
    for (gcEnt_w* v : verts.items()) {
        const double t = (static_cast<gcVertex_w*>(v)->point() - c.origin()).dot(c.axis().vector());
        lo = any ? std::min(lo, t) : t;
        hi = any ? std::max(hi, t) : t;
        any = true;
    }
}

bool overlapping(const gcFace_w* a, const gcFace_w* b, const gcCylinder_w& c)
{
    double a0, a1, b0, b1;
    axial_range(a, c, a0, a1);
    axial_range(b, c, b0, b1);
    // Faces that merely touch end to end do not overlap: ranges 0 to 10 and 10 to 20 give 0, which
    // is not above the tolerance.
    return std::min(a1, b1) - std::max(a0, b0) > length_tolerance;
}

// The cylinder face of `candidates` (not yet used) that is `face`'s partner
// across the sheet: coaxial, spanning the same angles over an overlapping
// range, with radius r + dr (dr > 0: outward, dr < 0: inward); any radius
// difference when T <= 0 (the nearest).
gcFace_w* partner_of(gcFace_w* face, const std::vector<gcFace_w*>& candidates, const std::vector<gcFace_w*>& used,
                     double T, bool outward)
{
    const gcCylinder_w* c = cylinder_of(face);
    gcFace_w* best = nullptr;
    double bestGap = 0.0;
    for (gcFace_w* other : candidates) {
        const gcCylinder_w* o = cylinder_of(other);
        if (other == face || !o || std::find(used.begin(), used.end(), other) != used.end() || !coaxial(*c, *o))
            continue;
        const double gap = outward ? o->radius() - c->radius() : c->radius() - o->radius();
        // Drops equal radii and cylinders on the wrong side, since the gap is measured in the
        // wanted direction and must be positive.
        if (!(gap > length_tolerance))
            continue;
        // With T = 2 the gap may differ from 2 by 2e-6; for thin sheets the fixed length tolerance
        // takes over.
        if (T > 0 && std::fabs(gap - T) > std::max(length_tolerance, T * 1e-6))
            continue;
        if (!same_span(face, other, *c) || !overlapping(face, other, *c))
            continue;
        // Smallest gap wins and the earlier candidate wins a tie. Without a given T, a face of
        // radius 1 facing radii 3 and 5 gets the one of radius 3.
        if (!best || gap < bestGap) {
            best = other;
            bestGap = gap;
        }
    }
    return best;
}

// Asks through the faces that meet at the edge, so the arcs at a bend's ends count as well as its
// tangent lines, on the inner and outer cylinders and on the adjacent pieces.
bool covers(const gcBendData_c* record, const gcEdge_w* edge)
{
    gcEntityList_c faces;
    edge->getFaces(faces);
    auto bounds = [&](const gcBendData_c* r) {
        return (r->getInnerFace() && faces.isIn(r->getInnerFace())) ||
               (r->getOuterFace() && faces.isIn(r->getOuterFace()));
    };
    if (bounds(record))
        return true;
    return std::any_of(record->getAdjBends().begin(), record->getAdjBends().end(), bounds);
}

bool covers_face(const gcBendData_c* record, const gcFace_w* face)
{
    auto has = [&](const gcBendData_c* r) { return r->getInnerFace() == face || r->getOuterFace() == face; };
    return has(record) || std::any_of(record->getAdjBends().begin(), record->getAdjBends().end(), has);
}

// Pieces of one bend: the same axis, radius and thickness, their sides at the same angles.
bool same_bend(const gcBendData_c* a, const gcBendData_c* b)
{
    const gcCylinder_w* ca = cylinder_of(a->getInnerFace());
    const gcCylinder_w* cb = cylinder_of(b->getInnerFace());
    const gcCylinder_w* oa = cylinder_of(a->getOuterFace());
    const gcCylinder_w* ob = cylinder_of(b->getOuterFace());
    if (!ca || !cb || !coaxial(*ca, *cb) || std::fabs(ca->radius() - cb->radius()) > length_tolerance)
        return false;
    if ((oa == nullptr) != (ob == nullptr) || (oa && std::fabs(oa->radius() - ob->radius()) > length_tolerance))
        return false;
    return same_span(a->getInnerFace(), b->getInnerFace(), *ca);
}
}  // namespace

// Looks at the first coedge alone and returns the first record, in list order, that borders its
// edge; null entries in the list are passed over.
gcBendData_c* smCandidateBend_s::findOtherBendEdge(const std::vector<gcBendData_c*>& bends) const
{
    if (!coedge[0] || !coedge[0]->isValid())
        return nullptr;
    for (gcBendData_c* record : bends)
        if (record && covers(record, coedge[0]->edge()))
            return record;
    return nullptr;
}

// One hook serves all finders, as it is kept in a file-level variable; null switches it off.
void gcBendFinder::setTestHook(hook_t hook)
{
    test_hook = hook;
}

// The unnamed third argument has no effect. Without a body no bends or candidates are made, but
// the test hook still runs.
gcBendFinder::gcBendFinder(gcBody_w* body, const gcEntityList_c& edges, double, double T) : m_thickness(T)
{
    if (body) {
        std::vector<gcFace_w*> cylinders;
        for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody())
            if (cylinder_of(f))
                cylinders.push_back(f);
        // Pairs, the smaller radius first so that an outer cylinder is never taken as an inner one.
        std::vector<gcFace_w*> byRadius = cylinders;
        std::stable_sort(byRadius.begin(), byRadius.end(), [](gcFace_w* a, gcFace_w* b) {
            return cylinder_of(a)->radius() < cylinder_of(b)->radius();
        });
        // Both faces of a pair are taken out of play. With T = 2 and coaxial radii 1, 3 and 5,
        // radius 1 takes 3, and 5 is left without a pair.
        std::vector<gcFace_w*> used;
        std::vector<std::pair<gcFace_w*, gcFace_w*>> pairs;
        for (gcFace_w* inner : byRadius) {
            if (std::find(used.begin(), used.end(), inner) != used.end())
                continue;
            if (gcFace_w* outer = partner_of(inner, byRadius, used, T, true)) {
                used.push_back(inner);
                used.push_back(outer);
                pairs.emplace_back(inner, outer);
            }
        }
        // Records in the body's order of the inner cylinders; pieces of one bend join the first.
        for (gcFace_w* inner : cylinders) {
            auto it = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == inner; });
            if (it == pairs.end())
                continue;
            gcBendData_c* record = gcBendData_c::makeCylindrical(it->first, it->second);
            if (!record)
                continue;
            // A record needs a flange face on the outer side of both sides. Until it joins a list
            // nobody else holds it, so it is deleted here.
            if (!record->getBendRegionOtherFace(0) || !record->getBendRegionOtherFace(1)) {
                delete record;
                continue;
            }
            auto first = std::find_if(m_bends.begin(), m_bends.end(),
                                      [&](const gcBendData_c* r) { return same_bend(r, record); });
            // A joined piece belongs to its first record from here on, so m_bends holds one entry
            // per bend and deleting that entry takes the pieces along.
            if (first != m_bends.end())
                (*first)->addAdjBend(record);
            else
                m_bends.push_back(record);
        }
        // Must come before the edges are matched: a given edge may belong to a piece, and its side
        // number k is then used to swap the whole record.
        for (gcBendData_c* record : m_bends)
            record->alignSidesOnAdjacentBends();
        if (!m_bends.empty()) {
            const gcCylinder_w* inner = cylinder_of(m_bends.front()->getInnerFace());
            const gcCylinder_w* outer = cylinder_of(m_bends.front()->getOuterFace());
            // The measured gap of the first bend replaces the given T. Both faces exist here,
            // because records are made from complete pairs.
            m_thickness = outer->radius() - inner->radius();
        }
        // The given edges: bend edges name their bend (their side becomes side
        // 1); other edges are rejected candidates.
        std::vector<gcBendData_c*> named;
        for (gcEnt_w* e : edges.items()) {
            if (!e || !e->isValid())
                continue;
            gcCoEdge_w* given = e->getType() == gcEnt_w::coedgeType ? static_cast<gcCoEdge_w*>(e) : nullptr;
            gcEdge_w* edge = given ? given->edge()
                                   : (e->getType() == gcEnt_w::edgeType ? static_cast<gcEdge_w*>(e) : nullptr);
            if (!edge)
                continue;
            // A bare edge is represented by its own coedge, so that a candidate can hold that
            // coedge and its partner.
            if (!given)
                given = edge->coEdge();
            bool bendEdge = false;
            for (gcBendData_c* record : m_bends) {
                std::vector<gcBendData_c*> pieces{record};
                pieces.insert(pieces.end(), record->getAdjBends().begin(), record->getAdjBends().end());
                for (gcBendData_c* piece : pieces)
                    for (int k = 0; k < 2 && !bendEdge; ++k)
                        if (piece->getInnerEdge(k) == edge) {
                            bendEdge = true;
                            // The first edge given for a bend decides its sides. Should the
                            // opposite edge of the same bend follow, it is recognised as a bend
                            // edge but does not swap the sides back.
                            if (std::find(named.begin(), named.end(), record) == named.end()) {
                                named.push_back(record);
                                if (k == 0)
                                    record->swapFixedAndMoving();
                            }
                        }
                if (bendEdge)
                    break;
            }
            if (bendEdge)
                continue;
            smCandidateBend_s candidate;
            candidate.coedge[0] = given;
            candidate.coedge[1] = given ? given->partner() : nullptr;
            // An edge that borders a bend without being an inner tangent line, such as an end arc
            // or a line on the outer cylinder, gets 20033; an edge away from the found bends gets
            // 0.
            candidate.code = std::any_of(m_bends.begin(), m_bends.end(),
                                         [&](const gcBendData_c* r) { return covers(r, edge); })
                                 ? 20033
                                 : 0;
            m_candidates.push_back(candidate);
        }
        // Bends that no given edge named are listed separately. They stay in m_bends too, so this
        // list must not be used to delete them.
        for (gcBendData_c* record : m_bends)
            if (std::find(named.begin(), named.end(), record) == named.end())
                m_additional.push_back(record);
    }
    // Runs last, so the hook sees the finished results and can change them.
    if (test_hook)
        test_hook(*this);
}

gcBendFinder::~gcBendFinder()
{
    // The adjacent pieces go with their records, and the additional list shares these pointers, so
    // one pass over m_bends is enough.
    if (m_owned)
        for (gcBendData_c* record : m_bends)
            delete record;
}

// Collects planar faces with opposed normals that lie behind the face, by dropping probe points
// along the normal onto each of them. Returns the number found; on 0 the distances, the list and T
// are left as they were. Existing list entries are kept.
int gc_getOFCandidates(gcFace_w* face, gcEdge_w* edge, gcFaceDistances_c& distances, gcEntityList_c& list, double* T,
                       double factor)
{
    if (!face || !face->isValid() || !face->isPlanar())
        return 0;
    mgPlane_c plane;
    static_cast<const gcPlane_w*>(face->getSurface())->getPlane(plane);
    const mgVector_c n = plane.getNormal().vector();
    std::vector<mgPoint_c> probes;
    mgPoint_c p;
    mgUnitVector_c pn;
    if (face->getPointOnSurf(p, pn))
        probes.push_back(p);
    // The second probe catches an opposite face that lies under the edge but not under the face's
    // own sample point.
    if (edge && edge->isValid())
        probes.push_back(edge_mid(edge));
    std::vector<std::pair<double, gcFace_w*>> found;
    for (gcFace_w* g = face->getBody()->getFirstFace(); g; g = g->getNextInBody()) {
        if (g == face || !g->isPlanar())
            continue;
        mgPlane_c other;
        static_cast<const gcPlane_w*>(g->getSurface())->getPlane(other);
        if (other.getNormal().vector().dot(n) > -1.0 + direction_tolerance)
            continue;
        const double d = (plane.getPoint() - other.getPoint()).dot(n);
        if (!(d > length_tolerance))
            continue;
        // One probe landing on the other face is enough. It is moved by exactly d against the
        // normal, so it lies in the other plane before the test for the face's bounds.
        if (std::any_of(probes.begin(), probes.end(), [&](const mgPoint_c& q) { return g->isPointOn(q - n * d, length_tolerance) > 0; }))
            found.emplace_back(d, g);
    }
    if (found.empty())
        return 0;
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const double nearest = found.front().first;
    int count = 0;
    for (const auto& [d, g] : found) {
        // With the nearest face 2 away and a factor of 1.5, faces up to 3 away are taken. A factor
        // below 1 counts as 1, so the nearest face is never lost; the sort allows stopping at the
        // first one beyond.
        if (d > nearest * std::max(factor, 1.0) + length_tolerance)
            break;
        distances[g] = d;
        list.addUnique(g);
        ++count;
    }
    if (T)
        *T = nearest;
    return count;
}

// Appends a new record to made for each chosen cylinder face of this body that is not yet covered,
// and returns how many were added. The unnamed list is not used.
int gc_findPreMadeBends(gcBody_w* body, const std::vector<gcBendData_c*>& bends, const gcEntityList_c& faces,
                        std::vector<gcBendData_c*>& made, std::vector<gcBendData_c*>&, double T)
{
    if (!body)
        return 0;
    std::vector<gcFace_w*> cylinders;
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody())
        if (cylinder_of(f))
            cylinders.push_back(f);
    int count = 0;
    for (gcEnt_w* e : faces.items()) {
        if (!e || !e->isValid() || e->getType() != gcEnt_w::faceType || e->getBody() != body)
            continue;
        auto* face = static_cast<gcFace_w*>(e);
        if (!cylinder_of(face))
            continue;
        auto covered = [&](const gcBendData_c* r) { return covers_face(r, face); };
        // Checking made as well keeps the inner and outer face of one bend, both chosen, from
        // giving two records: the first one's record already covers the second.
        if (std::any_of(bends.begin(), bends.end(), covered) || std::any_of(made.begin(), made.end(), covered))
            continue;
        gcBendData_c* record = nullptr;
        const std::vector<gcFace_w*> none;
        // Tries the face as the inner cylinder first, then as the outer one, and finally alone
        // without an outer face. The empty used list leaves all cylinders of the body open as
        // partners.
        if (gcFace_w* outer = partner_of(face, cylinders, none, T, true))
            record = gcBendData_c::makeCylindrical(face, outer);
        else if (gcFace_w* inner = partner_of(face, cylinders, none, T, false))
            record = gcBendData_c::makeCylindrical(inner, face);
        else
            record = gcBendData_c::makeCylindrical(face, nullptr);
        if (record) {
            made.push_back(record);
            ++count;
        }
    }
    return count;
}
