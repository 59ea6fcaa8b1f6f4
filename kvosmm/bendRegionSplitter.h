#pragma once
// Cuts a flat sheet-metal body for the fold of one bend: both boundary lines
// of the bend zone imprinted into the body (through the metal), then, each
// time it is asked, a fresh copy of the imprinted body separated along one
// line into the pieces beyond it, or the zone's top faces moved down to the
// neutral layer. Lives for one fold.

#include "gcBendData_c.h"
#include "gcBendFold.h"
#include "gcBody_w.h"
#include "mgPlane_c.h"
#include "utStatus_c.h"

#include <vector>

class gcAttrib_w;

class bendRegionSplitter {
public:
    // The tracking id of the zone's faces while the sides are cut.
    static constexpr int zoneTag = 282828;

    bendRegionSplitter(gcBody_w* body, const mgPoint_c points[6], gcBendData_c* record, const mgUnitVector_c& n,
                       double T);
    ~bendRegionSplitter();
    bendRegionSplitter(const bendRegionSplitter&) = delete;
    bendRegionSplitter& operator=(const bendRegionSplitter&) = delete;

    // Imprints both boundary lines into the body and keeps their cut edges.
    utStatus_c& cutBothSides(utStatus_c& status);
    // The pieces of a copy of `body` beyond the boundary of `side` (0 the
    // moving side's, 1 the fixed side's), each with its cap faces.
    utStatus_c& separateSide(utStatus_c& status, gcBody_w* body, int side, int flip, std::vector<gcBodyCap_c*>& caps);
    // The zone's top faces in a copy of the body moved by -t along n (the copy
    // goes to `scratch`; the caller destroys it).
    utStatus_c& neutralStripFaces(utStatus_c& status, double t, gcEntityList_c& faces,
                                  std::vector<gcBody_w*>& scratch);

    // The two points of line `side` (0, 1: the boundaries, 2: the bend line).
    void sideLinePoints(int side, mgPoint_c& a, mgPoint_c& b) const;
    utStatus_c& cutSide(utStatus_c& status, int side, gcEntityList_c& coedges);
    utStatus_c& markTopFaces(utStatus_c& status, gcBendData_c* record, const gcEntityList_c& cutEdges,
                             gcEntityList_c& topFaces);
    int exitsWithinLine(const gcFace_w* face, const mgPoint_c& s, const mgPoint_c& e) const;
    static int touchesCutEdge(const gcFace_w* face, const gcEntityList_c& cutEdges);
    static void keepClosedCutChains(gcEntityList_c& coedges, const gcEntityList_c& topFaces);
    static int closedChainFrom(gcEdge_w* edge, const gcEntityList_c& edges, gcEntityList_c& closed);
    static gcCoEdge_w* nextChainCoedge(const gcCoEdge_w* coedge, const gcEntityList_c& edges);
    static void mergeUnkeptCutEdges(const gcEntityList_c& made, const gcEntityList_c& kept,
                                    const gcEntityList_c& loops);
    utStatus_c& edgesFromIds(utStatus_c& status, const gcBody_w* body, int side, gcEntityList_c& edges) const;
    int topFaceCoedgesOnLine(gcBody_w* body, const mgLine_c& line, gcEntityList_c& coedges) const;
    static int coedgesOnLine(const gcFace_w* face, const mgLine_c& line, gcEntityList_c& coedges);
    utStatus_c& splitAtCutLoops(utStatus_c& status, gcBody_w* work, const gcBody_w* sheet, const gcEntityList_c& coedges,
                                int flip, const gcEntityList_c& edges, std::vector<gcBodyCap_c*>& caps);

    const std::vector<int>& sideEdgeIds(int side) const { return m_ids[side == 0 ? 0 : 1]; }

private:
    // The body's faces that carry the zone tag, in body order.
    gcEntityList_c taggedFaces() const;

    gcEdge_w* m_centre;
    gcBody_w* m_sheets[2] = {nullptr, nullptr};
    std::vector<int> m_ids[2];
    gcBody_w* m_body;
    mgPoint_c m_points[6];
    gcBendData_c* m_record;
    mgUnitVector_c m_n;
    double m_T;
};
