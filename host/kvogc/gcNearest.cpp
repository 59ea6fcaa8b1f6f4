#include "gcNearest.h"

#include "gcBody_w.h"
#include "gcTopology_w.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr double length_tol = 1e-9;

// The parameters t (along s + t (e - s)) where the line crosses the face's
// straight boundary edges, sorted; false when the face is not planar or the
// line leaves its plane.
bool crossings(const mgPoint_c& s, const mgPoint_c& e, const gcFace_w* face, std::vector<double>& ts)
{
    ts.clear();
    if (!face || !face->isPlanar())
        return false;
    mgPlane_c plane;
    static_cast<const gcPlane_w*>(face->getSurface())->getPlane(plane);
    if (!plane.isPointOn(s, length_tol) || !plane.isPointOn(e, length_tol))
        return false;
    const mgVector_c n = plane.getNormal().vector();
    const mgVector_c d = e - s;
    gcEntityList_c edges;
    face->getEdges(edges);
    for (gcEnt_w* x : edges.items()) {
        auto* edge = static_cast<gcEdge_w*>(x);
        mgPoint_c a, b;
        if (!edge->isLinear() || !edge->getEndPts(a, b))
            continue;
        // s + t d = a + u (b - a), both in the plane: solve with the plane's normal.
        const mgVector_c f = b - a;
        const double den = n.dot(d.cross(f));
        if (std::fabs(den) <= 1e-30 * d.length() * f.length())
            continue;  // parallel (an edge along the line is no crossing)
        const mgVector_c w = a - s;
        const double t = n.dot(w.cross(f)) / den;
        const double u = n.dot(w.cross(d)) / den;
        const double tol = length_tol / f.length();
        if (u >= -tol && u <= 1 + tol)
            ts.push_back(t);
    }
    std::sort(ts.begin(), ts.end());
    // A crossing at a vertex is found on both its edges: once is enough.
    const double tt = length_tol / d.length();
    ts.erase(std::unique(ts.begin(), ts.end(), [&](double x, double y) { return std::fabs(x - y) <= tt; }), ts.end());
    return true;
}

mgPoint_c at(const mgPoint_c& s, const mgPoint_c& e, double t)
{
    return s + (e - s) * t;
}

bool counts(const gcFace_w* face, const mgPoint_c& s, const mgPoint_c& e, const mgVector_c* normal, int midOnly)
{
    if (!face || !face->isPlanar())
        return false;
    if (normal) {
        mgPlane_c plane;
        static_cast<const gcPlane_w*>(face->getSurface())->getPlane(plane);
        if (!plane.getNormal().vector().isSameDirection(*normal, 1e-9))
            return false;
    }
    std::vector<double> ts;
    if (!crossings(s, e, face, ts))
        return false;
    if (midOnly)
        return face->isPointOn(at(s, e, 0.5), length_tol) > 0;
    // The stretches of the segment between its ends and crossings: one
    // whose middle lies on the face makes the edge cross it.
    std::vector<double> cuts{0.0, 1.0};
    for (double t : ts)
        if (t > 0 && t < 1)
            cuts.push_back(t);
    std::sort(cuts.begin(), cuts.end());
    for (size_t i = 0; i + 1 < cuts.size(); ++i)
        if (cuts[i + 1] - cuts[i] > length_tol / (e - s).length() &&
            face->isPointOn(at(s, e, (cuts[i] + cuts[i + 1]) / 2), length_tol) > 0)
            return true;
    return false;
}

template <class Faces>
gcFace_w* nearest(const Faces& faces, const gcEdge_w* edge, const mgVector_c* normal, const mgPoint_c* point,
                  gcEntityList_c* list, int midOnly)
{
    mgPoint_c s, e;
    if (!edge || !edge->isLinear() || !edge->getEndPts(s, e) || s.distance(e) <= length_tol)
        return nullptr;
    const mgPoint_c ref = point ? *point : at(s, e, 0.5);
    gcFace_w* best = nullptr;
    double bestDistance = 0.0;
    for (gcFace_w* face : faces) {
        if (!counts(face, s, e, normal, midOnly))
            continue;
        if (list)
            list->addUnique(face);
        mgPoint_c on;
        const double d = face->closestPointOn(ref, on) ? on.distance(ref) : 1e300;
        if (!best || d < bestDistance) {
            best = face;
            bestDistance = d;
        }
    }
    return best;
}
}  // namespace

gcFace_w* gc_findFaceNearestEdge(const gcBody_w* body, const gcEdge_w* edge, const mgVector_c* normal,
                                 const mgPoint_c* point, gcEntityList_c* list, int midOnly)
{
    std::vector<gcFace_w*> faces;
    for (gcFace_w* f = body ? body->getFirstFace() : nullptr; f; f = f->getNextInBody())
        faces.push_back(f);
    return nearest(faces, edge, normal, point, list, midOnly);
}

gcFace_w* gc_findFaceNearestEdgeInFaces(const gcEntityList_c& faces, const gcEdge_w* edge, const mgVector_c* normal,
                                        const mgPoint_c* point, gcEntityList_c* list, int midOnly)
{
    std::vector<gcFace_w*> given;
    for (gcEnt_w* f : faces.items())
        if (f && f->getType() == gcEnt_w::faceType)
            given.push_back(static_cast<gcFace_w*>(f));
    return nearest(given, edge, normal, point, list, midOnly);
}

int gc_findNearestExits(const mgPoint_c& s, const mgPoint_c& e, const gcFace_w* face, mgPoint_c& g0, mgPoint_c& g1)
{
    if (s.distance(e) <= length_tol)
        return 0;
    std::vector<double> ts;
    if (!crossings(s, e, face, ts))
        return 0;
    // The stretches of the line on the face run between consecutive
    // crossings; the one nearest the middle of s and e is taken.
    int best = -1;
    double bestGap = 0.0;
    for (size_t i = 0; i + 1 < ts.size(); ++i) {
        if (face->isPointOn(at(s, e, (ts[i] + ts[i + 1]) / 2), length_tol) <= 0)
            continue;
        const double gap = ts[i] > 0.5 ? ts[i] - 0.5 : ts[i + 1] < 0.5 ? 0.5 - ts[i + 1] : 0.0;
        if (best < 0 || gap < bestGap) {
            best = static_cast<int>(i);
            bestGap = gap;
        }
    }
    if (best < 0)
        return 0;
    g0 = at(s, e, ts[static_cast<size_t>(best)]);
    g1 = at(s, e, ts[static_cast<size_t>(best) + 1]);
    return 1;
}
