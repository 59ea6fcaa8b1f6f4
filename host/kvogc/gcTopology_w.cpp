/*
 * Answers geometric and neighbourhood questions about faces, loops, coedges, edges and vertices.
 * An entity holds little geometry itself: it passes its position m_index to the occt_body_index of
 * its body, and index numbers coming back are looked up in the body's m_faces and m_vertices, so
 * those arrays must stay in index order. Neighbours are reached by walking from loops to coedges
 * to edges and back. A free edge has no body and carries its own shape and index instead, so edge
 * code must test for it before using getBody().
 */
#include "gcBody_w.h"

#include <algorithm>

namespace {
occt_xyz xyz(const mgPoint_c& p)
{
    return {p.x(), p.y(), p.z()};
}

mgPoint_c point(const occt_xyz& p)
{
    return {p.x, p.y, p.z};
}

mgVector_c vector(const occt_xyz& p)
{
    return {p.x, p.y, p.z};
}

// Within this of a face's surface and boundary a point is on the face, unless
// a caller gives its own tolerance.
constexpr double default_point_tolerance = 1e-8;
}  // namespace

// What a free edge owns in place of a body: its shape and an index built over that shape alone.
struct gcEdge_w::free_curve {
    occt_shape shape;
    occt_body_index index;
};

// --------------------------------------------------------------- entities

// Out of line: the classes' virtual tables and types live in this library only.
gcEnt_w::~gcEnt_w() = default;
gcTopEnt_w::~gcTopEnt_w() = default;
gcFace_w::~gcFace_w() = default;
gcLoop_w::~gcLoop_w() = default;
gcCoEdge_w::~gcCoEdge_w() = default;
gcVertex_w::~gcVertex_w() = default;
gcSurface_w::~gcSurface_w() = default;
gcPlane_w::~gcPlane_w() = default;
gcCylinder_w::~gcCylinder_w() = default;

int gcTopEnt_w::closestPointOn(const mgPoint_c& p, mgPoint_c& on) const
{
    occt_shape shape;
    // A free edge has to be told apart before getBody() is used, since it has none. Loops and
    // coedges match no branch, so their shape stays null and the answer is 0 with `on` untouched.
    if (getType() == faceType)
        shape = getBody()->m_index.face(m_index);
    else if (getType() == edgeType)
        shape = static_cast<const gcEdge_w*>(this)->isFree() ? static_cast<const gcEdge_w*>(this)->free_shape()
                                                            : getBody()->m_index.edge(m_index);
    else if (getType() == vertexType)
        shape = getBody()->m_index.vertex(m_index);
    occt_xyz a, b;
    double d;
    if (shape.is_null() || !occt_nearest(shape, occt_vertex(xyz(p)), a, b, d))
        return 0;
    on = point(a);
    return 1;
}

gcFace_w* gcFace_w::getNextInBody() const
{
    const auto& faces = getBody()->m_faces;
    // The face searches for itself on each call, so walking a whole body this way takes time
    // quadratic in its faces. A face that is no longer in the body's list ends the walk with null.
    auto it = std::find(faces.begin(), faces.end(), this);
    return it == faces.end() || it + 1 == faces.end() ? nullptr : *(it + 1);
}

mgUnitVector_c gcFace_w::normal(const mgPoint_c& p) const
{
    return mgUnitVector_c(vector(getBody()->m_index.face_normal_at(m_index, xyz(p))));
}

int gcFace_w::getPointOnSurf(mgPoint_c& p, mgUnitVector_c& n) const
{
    occt_xyz at, normal;
    if (!getBody()->m_index.face_point(m_index, at, normal))
        return 0;
    p = point(at);
    n = mgUnitVector_c(vector(normal));
    return 1;
}

int gcFace_w::isPlanar() const
{
    return getBody()->m_index.face_surface(m_index).kind == occt_plane_surface;
}

int gcFace_w::isCylindrical() const
{
    return getBody()->m_index.face_surface(m_index).kind == occt_cylinder_surface;
}

const gcSurface_w* gcFace_w::getSurface() const
{
    // The surface is built on the first request and kept; the face owns it, so callers must not
    // delete the pointer.
    if (m_surface)
        return m_surface.get();
    const occt_surface s = getBody()->m_index.face_surface(m_index);
    if (s.kind == occt_plane_surface) {
        auto* plane = new gcPlane_w;
        plane->m_plane = mgPlane_c(point(s.origin), vector(s.axis));
        m_surface.reset(plane);
    } else if (s.kind == occt_cylinder_surface) {
        auto* c = new gcCylinder_w;
        c->m_origin = point(s.origin);
        c->m_axis = mgUnitVector_c(vector(s.axis));
        c->m_radius = s.radius;
        c->m_opposite = s.outward ? 0 : 1;
        m_surface.reset(c);
    } else {
        // Other kinds of surface get a plain base object, so the answer is not null but carries no
        // plane or cylinder data. Check isPlanar or isCylindrical before casting it.
        m_surface.reset(new gcSurface_w);
    }
    return m_surface.get();
}

int gcFace_w::isPointOn(const mgPoint_c& p, double tol) const
{
    // A negative tolerance asks for the default; zero is passed on as an exact zero.
    return getBody()->m_index.face_classify(m_index, xyz(p), tol < 0 ? default_point_tolerance : tol);
}

int gcFace_w::isPointOnPlane(const mgPoint_c& p, double tol) const
{
    // This test must come first: the cast below is valid only for the gcPlane_w that getSurface
    // makes for planar faces.
    if (!isPlanar())
        return 0;
    mgPlane_c plane;
    static_cast<const gcPlane_w*>(getSurface())->getPlane(plane);
    return plane.isPointOn(p, tol < 0 ? default_point_tolerance : tol) ? 1 : 0;
}

double gcFace_w::getArea(double) const
{
    return getBody()->m_index.face_area(m_index);
}

int gcFace_w::getNeighbors(int, gcEntityList_c& list, void*, int) const
{
    int n = 0;
    for (gcLoop_w* loop : m_loops)
        for (gcCoEdge_w* c : loop->m_coedges)
            for (int f : getBody()->m_index.edge_faces(c->edge()->m_index)) {
                gcFace_w* other = getBody()->m_faces[static_cast<size_t>(f)];
                // A seam has this same face on both sides and is no neighbour. The count covers
                // only faces newly added, so one that the caller's list already held is not
                // counted.
                if (other != this)
                    n += list.addUnique(other);
            }
    return n;
}

gcEdge_w* gcFace_w::commonEdge(const gcFace_w* other) const
{
    if (!other || other->getBody() != getBody())
        return nullptr;
    // When the two faces share several edges, the first in this face's loop order is the answer.
    for (gcLoop_w* loop : m_loops)
        for (gcCoEdge_w* c : loop->m_coedges)
            for (gcCoEdge_w* k : c->edge()->m_coedges)
                if (k->face() == other)
                    return c->edge();
    return nullptr;
}

int gcFace_w::getEdges(gcEntityList_c& list) const
{
    int n = 0;
    for (gcLoop_w* loop : m_loops)
        for (gcCoEdge_w* c : loop->m_coedges)
            n += list.addUnique(c->edge());
    return n;
}

int gcFace_w::getCoEdges(gcEntityList_c& list) const
{
    int n = 0;
    for (gcLoop_w* loop : m_loops)
        for (gcCoEdge_w* c : loop->m_coedges)
            n += list.addUnique(c);
    return n;
}

int gcFace_w::getLoops(gcEntityList_c& list) const
{
    for (gcLoop_w* loop : m_loops)
        list.add(loop);
    return static_cast<int>(m_loops.size());
}

int gcFace_w::getVerts(gcEntityList_c& list) const
{
    int n = 0;
    const occt_body_index& index = getBody()->m_index;
    for (gcLoop_w* loop : m_loops)
        for (gcCoEdge_w* c : loop->m_coedges)
            for (int end : {0, 1}) {
                const int v = index.edge_vertex(c->edge()->m_index, end);
                // A negative index means that this end of the edge has no vertex.
                if (v >= 0)
                    n += list.addUnique(getBody()->m_vertices[static_cast<size_t>(v)]);
            }
    return n;
}

int gcFace_w::getBBox(mgPoint_c& min, mgPoint_c& max) const
{
    occt_xyz a, b;
    if (!occt_bounding_box(getBody()->m_index.face(m_index), a, b))
        return 0;
    min = point(a);
    max = point(b);
    return 1;
}

void gcFace_w::setTrackingId(int id)
{
    // Zero stands for no id, so it removes the attribute instead of storing a 0.
    if (id == 0)
        removeTrackingId();
    else
        gcAttrib_w::create(this, &gcPointerAttrib_w::trackFace_ad, id);
}

int gcFace_w::getId() const
{
    // An id given by attribute takes precedence over the face's own handle.
    const gcAttrib_w* id = gcAttrib_w::getFromEntity(const_cast<gcFace_w*>(this), &gcFaceIdAttrib_w::kernelFaceId_ad);
    return id ? static_cast<int>(id->getValue()) : getNodeId();
}

int gcFace_w::getTrackingId() const
{
    return static_cast<int>(gcPointerAttrib_w::getPointer(
        gcAttrib_w::getFromEntity(const_cast<gcFace_w*>(this), &gcPointerAttrib_w::trackFace_ad)));
}

void gcFace_w::removeTrackingId()
{
    gcAttrib_w::destroyAllOnEntity(this, &gcPointerAttrib_w::trackFace_ad);
}

void gcFace_w::removeTrackingId(int id)
{
    if (hasTrackingId(id))
        removeTrackingId();
}

int gcFace_w::eraseSeams()
{
    gcBody_w* body = getBody();
    if (!body || !isValid())
        return 0;
    int merged = 0;
    // Each merge makes the body's entities anew: the edges are asked again
    // after every one, until none of this face can go.
    for (bool again = true; again && isValid();) {
        again = false;
        gcEntityList_c edges;
        getEdges(edges);
        for (gcEnt_w* e : edges.items()) {
            auto* edge = static_cast<gcEdge_w*>(e);
            gcFace_w* other = edge->getOtherFace(this);
            // Only faces of like kind are tried. Two faces that are neither planar nor cylindrical
            // also pass here, and mergeEdge's answer then decides.
            if (!other || other == this || other->isPlanar() != isPlanar() ||
                other->isCylindrical() != isCylindrical())
                continue;
            if (body->mergeEdge(edge)) {
                ++merged;
                again = true;
                break;
            }
        }
    }
    return merged;
}

int gcFace_w::getTangeInciFaces(gcEntityList_c& list, int unique) const
{
    int found = 0;
    gcEntityList_c edges;
    getEdges(edges);
    gcEntityList_c seen;
    for (gcEnt_w* e : edges.items()) {
        auto* edge = static_cast<gcEdge_w*>(e);
        gcFace_w* other = edge->getOtherFace(this);
        if (!other || other == this)
            continue;
        mgPoint_c mid;
        mgUnitVector_c tangent;
        if (!edge->getMidData(mid, tangent))
            continue;
        // Tangency is judged at the middle of the edge only, by whether both normals point the
        // same way there.
        if (!normal(mid).vector().isSameDirection(other->normal(mid).vector(), 1e-6))
            continue;
        // A neighbour that meets this face smoothly along two edges counts once. `unique` matters
        // only for entries the caller's list already held, and the returned count includes those
        // as well.
        if (!seen.addUnique(other))
            continue;
        ++found;
        if (unique)
            list.addUnique(other);
        else
            list.add(other);
    }
    return found;
}

int gcLoop_w::getCoEdges(gcEntityList_c& list) const
{
    for (gcCoEdge_w* c : m_coedges)
        list.add(c);
    return static_cast<int>(m_coedges.size());
}

int gcCoEdge_w::getEndPts(mgPoint_c& start, mgPoint_c& end) const
{
    mgPoint_c s, e;
    if (!m_edge->getEndPts(s, e))
        return 0;
    // A coedge running against its edge swaps the ends: for an edge from A to B it starts at B and
    // ends at A.
    start = m_forward ? s : e;
    end = m_forward ? e : s;
    return 2;
}

gcFace_w* gcCoEdge_w::face() const
{
    return m_loop ? m_loop->face() : nullptr;
}

gcVertex_w* gcCoEdge_w::getStartVertex() const
{
    gcBody_w* body = getBody();
    if (!body || !m_edge)
        return nullptr;
    // End 0 is the edge's start and 1 its end, so a reversed coedge starts at end 1.
    const int v = body->m_index.edge_vertex(m_edge->m_index, m_forward ? 0 : 1);
    return v < 0 ? nullptr : body->m_vertices.at(static_cast<size_t>(v));
}

gcVertex_w* gcCoEdge_w::getEndVertex() const
{
    gcBody_w* body = getBody();
    if (!body || !m_edge)
        return nullptr;
    const int v = body->m_index.edge_vertex(m_edge->m_index, m_forward ? 1 : 0);
    return v < 0 ? nullptr : body->m_vertices.at(static_cast<size_t>(v));
}

gcCoEdge_w* gcCoEdge_w::partner() const
{
    // The boundary edge of a sheet has a single coedge and so no partner. Where more than two
    // meet, the first other one is returned.
    for (gcCoEdge_w* c : m_edge->m_coedges)
        if (c != this)
            return c;
    return nullptr;
}

// ------------------------------------------------------------------- edges

gcEdge_w::gcEdge_w(gcBody_w* body, int nodeId) : gcTopEnt_w(body, nodeId) {}

gcEdge_w::~gcEdge_w() = default;

namespace {
// Declared ahead because the makers below use it before its definition.
gcEdge_w* free_edge(const occt_shape& shape);
}  // namespace

occt_shape gcEdge_w::free_shape() const
{
    return m_free ? m_free->shape : occt_shape();
}

gcEdge_w* gcEdge_w::make(const mgPoint_c& s, const mgPoint_c& e)
{
    return free_edge(occt_segment(xyz(s), xyz(e)));
}

gcEdge_w* gcEdge_w::makeCirArc(const mgPoint_c& C, const mgPoint_c& E, const mgPoint_c& F, const mgVector_c& h)
{
    return free_edge(occt_arc(xyz(C), xyz(E), xyz(F), {h.x(), h.y(), h.z()}));
}

gcEdge_w* gcEdge_w::makeTrimmedCurve() const
{
    // The shape is copied, so the new free edge is separate from the edge it came from; the caller
    // must release it with destroy.
    return free_edge(occt_copy(m_free ? m_free->shape : getBody()->m_index.edge(m_index)));
}

int gcEdge_w::merge(void*)
{
    return getBody() && !isFree() ? getBody()->mergeEdge(this) : 0;
}

void gcEdge_w::destroy()
{
    // An edge of a body is owned by the body's m_owned list, and deleting it here would free it
    // twice, so the call does nothing for it.
    if (m_free)
        delete this;
}

namespace {
// A free edge: its own shape and index (edge 0).
gcEdge_w* free_edge(const occt_shape& shape)
{
    // A curve that could not be built gives a null edge, which callers of the makers must expect.
    if (shape.is_null())
        return nullptr;
    return gcEdge_w::makeFree(shape);
}
}  // namespace

gcEdge_w* gcEdge_w::makeFree(const occt_shape& shape)
{
    auto* edge = new gcEdge_w(nullptr, 0);
    edge->m_free.reset(new free_curve{shape, occt_body_index(shape)});
    edge->m_index = 0;
    return edge;
}

const occt_body_index& gcEdge_w::index() const
{
    // Choosing the index here lets the geometry queries below serve free edges and body edges with
    // the same code.
    return m_free ? m_free->index : getBody()->m_index;
}

int gcEdge_w::isLinear() const
{
    return index().edge_kind(m_index) == occt_line_curve;
}

int gcEdge_w::isCircular() const
{
    return index().edge_kind(m_index) == occt_circle_curve;
}

int gcEdge_w::getEndPts(mgPoint_c& start, mgPoint_c& end) const
{
    start = point(index().edge_point(m_index, 0.0));
    end = point(index().edge_point(m_index, 1.0));
    return 1;
}

int gcEdge_w::getMidData(mgPoint_c& p, mgUnitVector_c& tangent) const
{
    const occt_body_index& i = index();
    p = point(i.edge_point(m_index, 0.5));
    // The tangent is the direction of a short chord around the middle, taken from the lower
    // parameter to the higher, so it points from the edge's start towards its end.
    const mgPoint_c a = point(i.edge_point(m_index, 0.499)), b = point(i.edge_point(m_index, 0.501));
    tangent = mgUnitVector_c(b - a);
    return 1;
}

double gcEdge_w::length() const
{
    return index().edge_length(m_index);
}

int gcEdge_w::isOnPlane(const mgPlane_c& plane, double tol) const
{
    // The two ends would settle a straight edge; the middle catches an arc that has both ends on
    // the plane but bulges out of it.
    for (double s : {0.0, 0.5, 1.0})
        if (!plane.isPointOn(point(index().edge_point(m_index, s)), tol))
            return 0;
    return 1;
}

int gcEdge_w::getFaces(gcEntityList_c& list) const
{
    if (m_free)
        return 0;
    int n = 0;
    for (int f : getBody()->m_index.edge_faces(m_index))
        n += list.addUnique(getBody()->m_faces[static_cast<size_t>(f)]);
    return n;
}

gcCoEdge_w* gcEdge_w::coEdge() const
{
    return m_coedges.empty() ? nullptr : m_coedges.front();
}

gcCoEdge_w* gcEdge_w::getCoEdgeOnFace(const gcFace_w* face) const
{
    for (gcCoEdge_w* c : m_coedges)
        if (c->face() == face)
            return c;
    return nullptr;
}

gcFace_w* gcEdge_w::getOtherFace(const gcFace_w* face) const
{
    // The answer is null for a free edge, for a sheet's boundary edge and for a seam, where both
    // coedges lie on the given face.
    for (gcCoEdge_w* c : m_coedges)
        if (c->face() != face)
            return c->face();
    return nullptr;
}

void gcEdge_w::setTrackingId(int id)
{
    // Attributes are kept in a body's table, which a free edge lacks, so the id is dropped and
    // getTrackingId answers 0.
    if (m_free)
        return;
    if (id == 0)
        gcAttrib_w::destroyAllOnEntity(this, &gcPointerAttrib_w::trackEdge_ad);
    else
        gcAttrib_w::create(this, &gcPointerAttrib_w::trackEdge_ad, id);
}

int gcEdge_w::getTrackingId() const
{
    if (m_free)
        return 0;
    return static_cast<int>(gcPointerAttrib_w::getPointer(
        gcAttrib_w::getFromEntity(const_cast<gcEdge_w*>(this), &gcPointerAttrib_w::trackEdge_ad)));
}

mgPoint_c gcVertex_w::point() const
{
    // The leading :: selects the conversion helper at the top; a plain point would name this
    // method.
    return ::point(getBody()->m_index.vertex_point(m_index));
}

int gcVertex_w::getCoEdges(gcEntityList_c& list) const
{
    int n = 0;
    const occt_body_index& index = getBody()->m_index;
    // Every edge of the body is scanned, so the cost grows with the whole body, not with the edges
    // at this vertex. A closed edge that starts and ends here matches once.
    for (gcEdge_w* e : getBody()->m_edges)
        if (index.edge_vertex(e->m_index, 0) == m_index || index.edge_vertex(e->m_index, 1) == m_index)
            for (gcCoEdge_w* c : e->m_coedges)
                n += list.addUnique(c);
    return n;
}
