#pragma once
// Folds a flat sheet-metal body at one bend: the body cut at the two
// boundary lines of the bend zone, the moving side turned about the bend axis
// by the bend angle onto the end of the bend, the zone wrapped onto the
// neutral cylinder (radius BA / A, so that the arc is as long as the flat
// zone) and thickened between the bend's inner and outer cylinders, and the
// three parts united.

#include "bendFaceLists.h"
#include "gcBendData_c.h"
#include "gcBendFold.h"
#include "gcBody_w.h"
#include "mgPlane_c.h"
#include "utStatus_c.h"

#include <vector>

// Folds `body` (left as it is) at the bend of `record`: the folded body, a
// copy of the first moving piece before it moved (null without one), the
// moving transform, the zone's cylinders in lists 0 and 3 and the cross
// faces of a sharp bend in `lists`. Temporary bodies go to `scratch`. The
// caller destroys the folded body, the moving copy and the scratch bodies.
utStatus_c& foldOneBend(utStatus_c& status, gcBody_w* body, gcBendData_c* record, double T, double BA,
                        bendFaceLists& lists, gcBody_w*& folded, gcBody_w*& movingCopy,
                        std::vector<gcBody_w*>& scratch, unsigned thickenFlag, mgXform_c& moving);

// The zone solid of one strip face: the arc sheet about C from E to F
// swept along h, the strip wrapped onto it by `frame`, thickened to the
// bend's radii.
utStatus_c& makeRegionSolid(utStatus_c& status, const mgPoint_c& C, const mgPoint_c& E, const mgPoint_c& F, double Rn,
                            double T, gcBendData_c* record, const gcFace_w* strip, const mgUnitVector_c& h,
                            const gcBody_w* flat, const mgXform_c& frame, unsigned thickenFlag, gcBody_w*& solid);
// The sheet swept from the arc about C from E to F (turning about h) far
// enough along h to cover the flat body and the record's bend line.
utStatus_c& arcSheet(utStatus_c& status, const mgPoint_c& C, const mgPoint_c& E, const mgPoint_c& F,
                     const gcBendData_c* record, const mgUnitVector_c& h, const gcBody_w* flat, gcBody_w*& sheet);
gcBody_w* sweepArcWire(const gcEdge_w* arc, const mgUnitVector_c& h, const gcBody_w* flat, const gcBendData_c* record,
                       utStatus_c& status);
// The thicken distances (along the sheet's normal, against it) that make
// the solid span radii R to R + T about the sheet of radius Rn, or k Rn
// below Rn to T for a sharp bend (R below 1e-8). Answers 1.
int thickenDistances(const gcBody_w* sheet, double T, double R, double Rn, double k, double d[2]);
// Removes each region solid's inner cylinder of radius ri (axis along h);
// per solid the tracking id of the cylinder kept (its handle), or 0, joins
// `ids`. 0 when a solid kept its cylinder or had none.
int removeInnerCylinders(std::vector<gcBody_w*>& regions, double ri, const mgUnitVector_c& h, std::vector<int>& ids);
int removeInnerCylinder(gcBody_w*& body, double ri, const mgUnitVector_c& h, gcFace_w*& kept);
gcFace_w* findCylinderFace(const gcBody_w* body, double radius, const mgUnitVector_c& h);
// The straight edge along the line that covers the feet of every vertex of
// the faces and is at least as long as the box's diagonal; null when a face
// has fewer than three vertices.
gcEdge_w* axisEdgeAcrossFaces(const gcEntityList_c& faces, const mgLine_c& line, const mgPoint_c box[2]);
// Subtracts a cylinder of the radius along the stretch of Q on the body's
// face that holds it, a tenth longer at each end.
utStatus_c& notchAlongAxis(utStatus_c& status, gcBody_w* body, double radius, const gcEdge_w* Q);
// The region solid's inner cylinder (when its radius lies T inside the
// outer one) into list 0 (null when none) and its outer cylinder into list 3.
utStatus_c& classifyRegionCylinders(utStatus_c& status, const gcBody_w* body, double T, double R,
                                    bendFaceLists& lists);
