#pragma once
// The kernel's searches along a straight line: the planar faces a line lies
// on and crosses, the one nearest a point, and where the line leaves a face.
// A line is a straight edge (a free one, or a body's); only straight
// boundary edges of a face are crossed.

#include "gcEntityList_c.h"
#include "kvogc_api.h"
#include "mgPoint_c.h"

class gcBody_w;
class gcEdge_w;
class gcFace_w;

// Of the body's planar faces whose plane holds the edge and which the edge
// crosses (some stretch of it lies on the face), with `normal` (when given)
// their normal's direction: every one goes to `list` (when given), in body
// order; with `midOnly` nonzero only faces on which the edge's middle lies
// count. The answer is the face nearest to `point` (the edge's middle when
// none is given), null when no face counts.
KVOGC_API gcFace_w* gc_findFaceNearestEdge(const gcBody_w* body, const gcEdge_w* edge, const mgVector_c* normal,
                                           const mgPoint_c* point, gcEntityList_c* list, int midOnly);
// The same among the given faces (in their order).
KVOGC_API gcFace_w* gc_findFaceNearestEdgeInFaces(const gcEntityList_c& faces, const gcEdge_w* edge,
                                                  const mgVector_c* normal, const mgPoint_c* point,
                                                  gcEntityList_c* list, int midOnly);
// Where the line through s and e leaves the face: the ends of the stretch
// of the line on the face nearest to the middle of s and e (the one holding
// it when there is one), g0 its end towards s, g1 towards e. 0 (g0, g1
// untouched) when the points coincide, the face is not planar, the line does
// not lie on its plane or does not cross it.
KVOGC_API int gc_findNearestExits(const mgPoint_c& s, const mgPoint_c& e, const gcFace_w* face, mgPoint_c& g0,
                                  mgPoint_c& g1);
