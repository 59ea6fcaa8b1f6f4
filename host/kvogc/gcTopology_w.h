#pragma once
// The kernel's topology as the modules see it: entities of a body (faces,
// loops, coedges, edges, vertices) with handle values that are small
// integers (node ids), never addresses, and their geometry. An entity belongs
// to its body and stays at its address until the body is destroyed; after an
// operation an entity that no longer exists answers isValid 0.

#include "gcEntityList_c.h"
#include "kvogc_api.h"
#include "mgPlane_c.h"
#include "mgXform_c.h"
#include "occt_kernel.h"

#include <memory>
#include <vector>

class gcBody_w;
class gcCoEdge_w;

class gcEdge_w;
class gcFace_w;
class gcLoop_w;
class gcVertex_w;

class KVOGC_API gcEnt_w {
public:
    enum entType_e { bodyType = 0, faceType = 1, loopType = 2, coedgeType = 3, edgeType = 4, vertexType = 5 };
    virtual ~gcEnt_w();
    virtual entType_e getType() const = 0;
    // The handle value: unique among the bodies of the process, kept by copies.
    int getNodeId() const { return m_nodeId; }
    int isValid() const { return m_valid; }
    // The entity's place in its body's kernel index (the kernel's own use).
    int kernelIndex() const { return m_index; }
    gcBody_w* getBody() const { return m_body; }

protected:
    gcEnt_w(gcBody_w* body, int nodeId) : m_body(body), m_nodeId(nodeId) {}

private:
    friend class gcBody_w;
    friend class gcTopEnt_w;
    friend class gcFace_w;
    friend class gcLoop_w;
    friend class gcCoEdge_w;
    friend class gcEdge_w;
    friend class gcVertex_w;
    gcBody_w* m_body;
    int m_nodeId;
    int m_valid = 1;
    int m_index = -1;  // in the body's current index
};

class KVOGC_API gcTopEnt_w : public gcEnt_w {
public:
    ~gcTopEnt_w() override;
    // The point of the entity nearest to p; 0 when there is none.
    int closestPointOn(const mgPoint_c& p, mgPoint_c& on) const;

protected:
    using gcEnt_w::gcEnt_w;
};

// A face's surface, as plain values.
class KVOGC_API gcSurface_w {
public:
    virtual ~gcSurface_w();
    // Nonzero when the face's normal runs against the surface's own.
    int oppositeSense() const { return m_opposite; }

protected:
    int m_opposite = 0;
    friend class gcFace_w;
};

class KVOGC_API gcPlane_w : public gcSurface_w {
public:
    ~gcPlane_w() override;
    // The plane with the face's normal.
    void getPlane(mgPlane_c& plane) const { plane = m_plane; }

private:
    friend class gcFace_w;
    mgPlane_c m_plane;
};

class KVOGC_API gcCylinder_w : public gcSurface_w {
public:
    ~gcCylinder_w() override;
    const mgPoint_c& origin() const { return m_origin; }
    const mgUnitVector_c& axis() const { return m_axis; }
    double radius() const { return m_radius; }

private:
    friend class gcFace_w;
    mgPoint_c m_origin;
    mgUnitVector_c m_axis;
    double m_radius = 0.0;
};

class KVOGC_API gcFace_w : public gcTopEnt_w {
public:
    ~gcFace_w() override;
    entType_e getType() const override { return faceType; }
    // The next face of its body in body order; null after the last.
    gcFace_w* getNextInBody() const;
    // The face's unit normal at the foot of p (as it lies in its body).
    mgUnitVector_c normal(const mgPoint_c& p) const;
    // A point inside the face and the normal there; 0 when none is found.
    int getPointOnSurf(mgPoint_c& p, mgUnitVector_c& n) const;
    int isPlanar() const;
    int isCylindrical() const;
    // The surface (owned by the face): a gcPlane_w, a gcCylinder_w, or a plain surface.
    const gcSurface_w* getSurface() const;
    // 0 off the face, 1 inside, 2 on an edge, 3 at a vertex (tol < 0: the default).
    int isPointOn(const mgPoint_c& p, double tol) const;
    // Nonzero when p lies on the face's plane (a planar face).
    int isPointOnPlane(const mgPoint_c& p, double tol) const;
    // The area; the argument is accepted and unused.
    double getArea(double) const;
    // The faces sharing an edge with this one, in edge order, without repeats;
    // answers how many were added.
    int getNeighbors(int, gcEntityList_c& list, void*, int) const;
    // An edge this face shares with `other`, null when none.
    gcEdge_w* commonEdge(const gcFace_w* other) const;
    int getEdges(gcEntityList_c& list) const;
    int getCoEdges(gcEntityList_c& list) const;
    int getLoops(gcEntityList_c& list) const;
    int getVerts(gcEntityList_c& list) const;
    int getBBox(mgPoint_c& min, mgPoint_c& max) const;
    // The kernel's face id: the code a sweep gave the face (see
    // gc_GenericSweep), else its handle value.
    int getId() const;
    // The tracking id (a pointer attribute on the face; 0 when it has none).
    void setTrackingId(int id);
    int getTrackingId() const;
    int hasTrackingId() const { return getTrackingId() != 0; }
    // Whether the face carries the tracking id `id`; removes it (and only it).
    int hasTrackingId(int id) const { return id != 0 && getTrackingId() == id; }
    void removeTrackingId();
    void removeTrackingId(int id);
    // Merges away the face's edges across which it meets another face of the
    // same surface (seams that operations left inside one smooth surface);
    // answers how many were merged. The face keeps its handle.
    int eraseSeams();
    // The faces that meet this one tangentially along an edge (the same
    // normal at the edge's middle, seen from both faces): added to `list`
    // (without repeats when `unique`); answers how many the face has.
    int getTangeInciFaces(gcEntityList_c& list, int unique) const;

private:
    friend class gcBody_w;
    friend class gcTopEnt_w;
    friend class gcLoop_w;
    friend class gcCoEdge_w;
    friend class gcEdge_w;
    friend class gcVertex_w;
    using gcTopEnt_w::gcTopEnt_w;
    mutable std::unique_ptr<gcSurface_w> m_surface;
    std::vector<gcLoop_w*> m_loops;
};

class KVOGC_API gcLoop_w : public gcEnt_w {
public:
    ~gcLoop_w() override;
    entType_e getType() const override { return loopType; }
    gcFace_w* face() const { return m_face; }
    int isOuter() const { return m_outer; }
    int getCoEdges(gcEntityList_c& list) const;

private:
    friend class gcBody_w;
    friend class gcTopEnt_w;
    friend class gcFace_w;
    friend class gcCoEdge_w;
    friend class gcEdge_w;
    friend class gcVertex_w;
    using gcEnt_w::gcEnt_w;
    gcFace_w* m_face = nullptr;
    int m_outer = 0;
    std::vector<gcCoEdge_w*> m_coedges;
};

class KVOGC_API gcCoEdge_w : public gcEnt_w {
public:
    ~gcCoEdge_w() override;
    entType_e getType() const override { return coedgeType; }
    // The start and end points as the loop runs; answers 2 (0 without vertices).
    int getEndPts(mgPoint_c& start, mgPoint_c& end) const;
    gcEdge_w* edge() const { return m_edge; }
    gcLoop_w* loop() const { return m_loop; }
    gcFace_w* face() const;
    // The coedge of the same edge in the other face's loop, null when none.
    gcCoEdge_w* partner() const;
    // Nonzero when the loop runs the edge along its curve.
    int isForward() const { return m_forward; }
    // The vertices where the coedge starts and ends as the loop runs; null without.
    gcVertex_w* getStartVertex() const;
    gcVertex_w* getEndVertex() const;

private:
    friend class gcBody_w;
    friend class gcTopEnt_w;
    friend class gcFace_w;
    friend class gcLoop_w;
    friend class gcEdge_w;
    friend class gcVertex_w;
    using gcEnt_w::gcEnt_w;
    gcEdge_w* m_edge = nullptr;
    gcLoop_w* m_loop = nullptr;
    int m_forward = 1;
};

class KVOGC_API gcEdge_w : public gcTopEnt_w {
public:
    entType_e getType() const override { return edgeType; }
    // A free straight edge from s to e (no body); destroy() frees it.
    static gcEdge_w* make(const mgPoint_c& s, const mgPoint_c& e);
    // A free circular arc about C from E to F, turning about h by the right-hand rule.
    static gcEdge_w* makeCirArc(const mgPoint_c& C, const mgPoint_c& E, const mgPoint_c& F, const mgVector_c& h);
    // A free edge on the same curve as this one, between its end points.
    gcEdge_w* makeTrimmedCurve() const;
    void destroy();

    int isLinear() const;
    int isCircular() const;
    int getEndPts(mgPoint_c& start, mgPoint_c& end) const;
    // The middle point and the tangent there.
    int getMidData(mgPoint_c& p, mgUnitVector_c& tangent) const;
    double length() const;
    // Nonzero when the edge lies in the plane.
    int isOnPlane(const mgPlane_c& plane, double tol) const;
    int getFaces(gcEntityList_c& list) const;
    // Removes the edge from its body: the faces on either side, on one
    // surface, become one (the first keeps its handle), and so do the edges
    // it joined at its ends. The argument is accepted and unused. 1 when the
    // edge is gone; 0 for a free edge or when its faces lie on different surfaces.
    int merge(void*);
    // A coedge of the edge; the one in `face`'s loops; the face across the edge from `face`.
    gcCoEdge_w* coEdge() const;
    gcCoEdge_w* getCoEdgeOnFace(const gcFace_w* face) const;
    gcFace_w* getOtherFace(const gcFace_w* face) const;
    void setTrackingId(int id);
    int getTrackingId() const;
    // A free edge (not in a body) and its kernel shape (null for a body's edge).
    bool isFree() const { return m_free != nullptr; }
    occt_shape free_shape() const;
    // A free edge of a kernel edge shape.
    static gcEdge_w* makeFree(const occt_shape& shape);

    ~gcEdge_w() override;

private:
    friend class gcBody_w;
    friend class gcTopEnt_w;
    friend class gcFace_w;
    friend class gcLoop_w;
    friend class gcCoEdge_w;
    friend class gcVertex_w;
    gcEdge_w(gcBody_w* body, int nodeId);
    struct free_curve;
    std::unique_ptr<free_curve> m_free;  // a free edge's own curve
    const occt_body_index& index() const;
    std::vector<gcCoEdge_w*> m_coedges;
};

class KVOGC_API gcVertex_w : public gcTopEnt_w {
public:
    ~gcVertex_w() override;
    entType_e getType() const override { return vertexType; }
    mgPoint_c point() const;
    int getCoEdges(gcEntityList_c& list) const;

private:
    friend class gcBody_w;
    friend class gcTopEnt_w;
    friend class gcFace_w;
    friend class gcLoop_w;
    friend class gcCoEdge_w;
    friend class gcEdge_w;
    using gcTopEnt_w::gcTopEnt_w;
};
