#pragma once
// Topology of the cuts a fold makes in a flat body: the small loops that
// imprinted cut lines close around the metal's thickness, the faces such a
// loop encloses, the faces the kernel's tracking ids point at after faces
// were deleted, and the edges of a face along a line. No state is kept
// between calls.

#include "gcBody_w.h"
#include "mgPlane_c.h"
#include "utStatus_c.h"

#include <vector>

class gcAttrib_w;

// Traces a cut loop from every coedge in turn; the edges of a loop's
// coedges leave `edges`, and every edge left there afterwards that is not in
// `kept` is merged away. The loops' coedges go to `loops`. Always OK.
utStatus_c& findCutLoops(utStatus_c& status, const gcEntityList_c& coedges, gcEntityList_c& edges,
                         const gcEntityList_c& kept, const gcBody_w* sheet, const mgVector_c& v, int flip,
                         gcEntityList_c& loops);
// The loop of at most four coedges from `coedge` (its partner when `flip`)
// in the plane of the one-face sheet; 1 and the loop appended to `loop`
// when it closes, else 0 (the edges met on the way have left `edges`).
int traceCutLoop(gcCoEdge_w* coedge, int flip, const gcBody_w* sheet, const mgVector_c& v, gcEntityList_c& edges,
                 gcEntityList_c& loop);
// The coedge that follows `coedge` in the plane: of the straight edges at its
// end lying in the plane, the one turned least from it.
gcCoEdge_w* nextLoopCoedge(const gcCoEdge_w* coedge, const mgPlane_c& plane);
// `next` or its partner: the one whose face meets the face of `coedge` or of
// its partner along an edge; null when the two share a face or none meets.
gcCoEdge_w* orientNextCoedge(const gcCoEdge_w* coedge, gcCoEdge_w* next);
// The faces on the inner side of the boundary coedges, which must separate
// them from the faces across the boundary: their number (added to `faces`),
// 0 when the boundary does not separate or is empty.
int collectEnclosedFaces(const gcEntityList_c& boundary, gcEntityList_c& faces);
// The faces next to tracked entities after an operation: for each pair of
// tracking attributes (on an edge and on a face of the body they were set
// on), the face across the tracked edge from the tracked face in `body`, or
// the tracked face itself without the edge. Pairs found leave both lists and
// their attributes are destroyed; pairs with neither stay. 0 when a face is
// missing, else 1.
int facesFromTrackingIds(const gcBody_w* body, std::vector<gcAttrib_w*>& edgeIds, std::vector<gcAttrib_w*>& faceIds,
                         gcEntityList_c& faces);
// The face's straight edges with both ends on the line, added to `edges`;
// 1 when `edges` holds any afterwards, 0 when none or a straight edge has
// no ends.
int edgesOnLine(const gcFace_w* face, const mgLine_c& line, gcEntityList_c* edges);
