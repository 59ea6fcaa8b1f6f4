#pragma once
// The kernel's body: a solid, a sheet or a wire of the geometry kernel, with
// its entities (handles kept across copies and carried through operations),
// its attribute table and the modelling operations the modules call.

#include "gcAttrib_w.h"
#include "gcTopology_w.h"
#include "occt_kernel.h"

#include <map>
#include <memory>
#include <vector>

class KVOGC_API gcBody_w {
public:
    // A body of a kernel shape (its faces and edges get new handles).
    static gcBody_w* fromShape(const occt_shape& shape);
    ~gcBody_w();
    gcBody_w(const gcBody_w&) = delete;
    gcBody_w& operator=(const gcBody_w&) = delete;

    const occt_shape& shape() const { return m_shape; }
    // An independent copy with the same handles and attributes (the two flags
    // are accepted and unused).
    gcBody_w* copy(int, int) const;
    void destroy(int) { delete this; }
    void applyXform(const mgXform_c& x);

    gcFace_w* getFirstFace() const;
    // Calls `test` on every face in order until it answers nonzero; answers that face or null.
    gcFace_w* doForAllFacesIf(int (*test)(gcFace_w* face, void* data), void* data) const;
    int getFaces(gcEntityList_c& list, int flag = 0) const;
    int getEdges(gcEntityList_c& list) const;
    int faceCount() const { return static_cast<int>(m_faces.size()); }
    int getBBox(mgPoint_c& min, mgPoint_c& max) const;
    double volume() const;
    // 0 when the kernel finds the body valid.
    int check() const;
    int isSelfIntersecting() const;
    // The entity of a handle value (of the kind asked), null when none.
    gcEnt_w* getEntFromId(int id, gcEnt_w::entType_e type) const;
    gcFace_w* getFaceFromTrackingId(int id) const;
    gcEdge_w* getEdgeFromTrackingId(int id) const;
    void updateTimeStamp(int stamp, int) { m_stamp = stamp; }
    int getTimeStamp() const { return m_stamp; }

    // Operations in place; 0 on success, nonzero when the kernel failed (the
    // body is then unchanged).
    int subtract(gcBody_w* tool);
    // Unites the bodies into this one (they are consumed) and reports how many
    // separate bodies the result holds. Faces of the pieces stay apart where
    // they meet on one surface, each with its own handle and attributes.
    int uniteMany(std::vector<gcBody_w*>& bodies, int, int& count);
    // Hollows the body to a wall of `thickness` outside it, the faces left open.
    int shellBody(const gcEntityList_c& open, double thickness, int, int, unsigned flag);
    // Mends small defects.
    int mend(int);
    // Cuts the curves (free edges lying on the body's faces) into the faces;
    // the new edges (those the curves made) go to `newEdges`.
    int imprintCurves(int, const std::vector<gcEdge_w*>& curves, const mgVector_c& dir, gcEntityList_c& newEdges);
    // Removes faces. Mend option 1: the neighbours grow over the gap. Option 2:
    // every connected rest, closed by planar caps, comes back as a new body in
    // `pieces` (this body is then left as it was).
    int deleteFaces(const gcEntityList_c& faces, int mendOption, int& error, std::vector<gcBody_w*>* pieces);

    // A sheet made solid: d[0] along the sheet's normal, d[1] against it.
    static gcBody_w* makeThicken(gcBody_w* sheet, const double d[2], int, int, int, unsigned flag, int& status);
    static gcBody_w* createCylindricalSolid(const mgPoint_c& start, const mgVector_c& dir, double radius,
                                            double length);

    // The attribute table (for gcAttrib_w).
    std::vector<std::unique_ptr<gcAttrib_w>>& attributes() { return m_attributes; }
    gcEnt_w* entityOfNode(int node) const;

private:
    friend class gcTopEnt_w;
    friend class gcFace_w;
    friend class gcLoop_w;
    friend class gcCoEdge_w;
    friend class gcEdge_w;
    friend class gcVertex_w;
    friend class gcBoolHelper_c;
    friend class gcSheet_w;
    friend gcBody_w* gc_GenericSweep(gcBody_w*, const mgVector_c&, gcEntityList_c*, gcEntityList_c*, void*);
    friend gcBody_w* gc_SweepOpenWire(const std::vector<gcEdge_w*>&, const mgVector_c&, void*, int);
    friend int gc_mapTopologyFromPlaneToCylinder(const gcFace_w*, const mgXform_c&, gcFace_w*);
    explicit gcBody_w(const occt_shape& shape);
    // gcEdge_w::merge: the edge removed, its faces (and the edges at its ends) joined.
    int mergeEdge(gcEdge_w* edge);
    // Takes `shape` as the body's whole shape: every entity is new.
    void replaceShape(const occt_shape& shape);

    // Takes `op`'s result as this body's shape: entities that came from the
    // old faces and edges (of this body and of `others`) keep their handles
    // and attributes; the rest are new.
    void adopt(const occt_operation& op, const std::vector<const gcBody_w*>& others);
    void reindex(const std::map<int, std::vector<int>>& faceImages, const std::map<int, std::vector<int>>& edgeImages,
                 const std::vector<const gcBody_w*>& others);
    void rebuildDerived();

    occt_shape m_shape;
    occt_body_index m_index;
    std::vector<gcFace_w*> m_faces;  // current, in index order
    std::vector<gcEdge_w*> m_edges;
    std::vector<gcVertex_w*> m_vertices;
    std::vector<std::unique_ptr<gcEnt_w>> m_owned;  // every entity ever made, so addresses stay valid
    std::vector<std::unique_ptr<gcAttrib_w>> m_attributes;
    int m_stamp = 0;
};

class KVOGC_API gcSheet_w {
public:
    // A sheet body of copies of the faces (sewn where they meet).
    static gcBody_w* makeFromFaces(const gcEntityList_c& faces, int, int);
};

class KVOGC_API gcBoolHelper_c {
public:
    enum boolType_e { subtractType = 0, uniteType = 1 };
    // The target combined with the tools into `outCount` bodies in `out`
    // (target and tools are left as they are). 0 on success.
    static int doBodyBoolean(boolType_e type, gcBody_w* target, int nTools, gcBody_w* const* tools, int& outCount,
                             std::vector<gcBody_w*>& out);
};

// The sheet swept along v into a body; its side faces go to `sides`, the two
// faces made from the sheet (start, end) to `caps`. The kernel face id
// (gcFace_w::getId) of a side face is the value of the face-id attribute
// edgeId_ad on the sheet edge it was made from, when that edge carries one;
// the caps' is the handle of the sheet face they were made from.
KVOGC_API gcBody_w* gc_GenericSweep(gcBody_w* sheet, const mgVector_c& v, gcEntityList_c* sides,
                                    gcEntityList_c* caps, void*);
// The chain of free edges swept along v into a sheet body.
KVOGC_API gcBody_w* gc_SweepOpenWire(const std::vector<gcEdge_w*>& wire, const mgVector_c& v, void*, int);

// The kernel's test seams: a log of the operations called (name and the
// numbers a caller passes), and a way to make the n-th call of an operation fail.
KVOGC_API void gc_SetCallLog(bool on);
KVOGC_API const std::vector<std::string>& gc_CallLog();
KVOGC_API void gc_ClearCallLog();
KVOGC_API void gc_FailNthCall(const char* operation, int n);
