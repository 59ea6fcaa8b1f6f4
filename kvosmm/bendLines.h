#pragma once
// The bend-line pass of the process-bends feature: the lines of the bend
// sketch and the bends the flatten knows, imprinted into a copy of the flat
// body, each a record with the faces on its two sides; the marker point that
// tells which side stays fixed; and the breadth-first levelling of the lines
// that gives every line its fixed side and the order new bends are made in.

#include "gcBody_w.h"
#include "mgPlane_c.h"
#include "utStatus_c.h"

#include <memory>
#include <vector>

class gcBendData_c;
class moFixedFaceInFlat_c;
class moProcessBends_c;
class moProfileFeature_c;
class sgLineHandle;

// One line (of the sketch, or of a bend the flatten found) imprinted into the
// work body.
struct bendLineRecord {
    bendLineRecord() = default;
    ~bendLineRecord();
    bendLineRecord(const bendLineRecord&) = delete;
    bendLineRecord& operator=(const bendLineRecord&) = delete;

    std::unique_ptr<sgLineHandle> line;  // null for a bend the flatten found
    gcEntityList_c edges;                // the edges it left, in imprint order
    int level = -1;                      // -1: none yet
    int side = 0;                        // 1: side 0 is fixed; 0: side 1 is fixed
    int same = 0;                        // the first edge runs the way of the line
    gcBendData_c* bend = nullptr;        // the flatten's record (not owned)
    int reserved = 0;
    int onFlat = 0;  // the line lies on the flatten's stored flat body

    int lineId() const;
    gcEdge_w* firstEdge() const { return edges.count() ? static_cast<gcEdge_w*>(edges[0]) : nullptr; }
    // The face on side s of the first edge, and of every edge in order.
    gcFace_w* sideFace(int s) const;
    gcEntityList_c sideFaces(int s) const;
};
using bendLineRecords = std::vector<std::unique_ptr<bendLineRecord>>;

int readMarkerPoint(moProcessBends_c* feature, moProfileFeature_c* sketch, const mgXform_c& S2M, mgPoint_c& P,
                    double& x, double& y);
int markerOnFlatSheet(const mgPoint_c& P, const gcBody_w* sheet);
utStatus_c& imprintLine(utStatus_c& status, const gcEdge_w* w, gcBody_w* body, const mgPlane_c& plane,
                        gcEntityList_c& edges, int keepAll);
utStatus_c& existingBendRecords(utStatus_c& status, moProcessBends_c* feature, gcBody_w* body,
                                const mgPlane_c& plane, const gcBody_w* sheet, bendLineRecords& X);
utStatus_c& sketchLineRecords(utStatus_c& status, const std::vector<int>& ids, moProfileFeature_c* sketch,
                              gcBody_w* body, const mgPlane_c& plane, const gcBody_w* sheet, bendLineRecords& L);
int findMarkedLine(const mgPoint_c& P, const bendLineRecords& L, bendLineRecord*& record, int& side);
int lineNextToExistingBend(const bendLineRecords& L, bendLineRecord*& record, int& side, const bendLineRecords& X);
int sideTouchesBend(const gcFace_w* face, const gcEdge_w* edge, const bendLineRecords& X);
int faceInRecords(const gcFace_w* face, const bendLineRecords& X);
int lineWithLargestFace(const bendLineRecords& L, bendLineRecord*& record, int& side);
int addMarkerPoint(moProfileFeature_c* sketch, const bendLineRecords& L, int d, int f, mgPoint_c& P);

// The levels (breadth first from the fixed region) and fixed sides of the
// lines; the line ids come back in level order with their sides. The
// records are freed.
utStatus_c& orderBendLines(utStatus_c& status, moProcessBends_c* feature, std::vector<int>& ids, bendLineRecords& L,
                           int d, int f, const mgPoint_c* P, std::vector<int>& sides, const bendLineRecords& X);
int firstLevel(bendLineRecords& L, int d, int f, const mgPoint_c* P, int& j, utStatus_c& status,
               const bendLineRecords& X);
int levelsFromMarker(const mgPoint_c* P, bendLineRecords& L, int& j, utStatus_c& status, const bendLineRecords& X);
int levelFromExistingBends(int level, int onFlatWanted, bendLineRecords& L, utStatus_c& status,
                           const bendLineRecords& X);
int touchesLevel(const bendLineRecord& q, const bendLineRecords& L, int limit, int onFlatOnly, int& side);
void renumberLines(moProcessBends_c* feature, const std::vector<int>& ids, bendLineRecords& L);
int firstLevelFromBends(bendLineRecords& L, utStatus_c& status);
int touchesLevelByEdge(const bendLineRecord& q, const bendLineRecords& L, int level, int& side);
