#pragma once
// The kernel's operations for folding a flat sheet-metal body at one bend:
// the cutting sheet of a bend zone boundary and its imprint, the pieces cut
// off beyond a boundary (body caps), a flat strip wrapped onto a cylinder, and
// the union of the folded parts. Statuses are message ids: 0 when the
// operation succeeded, gcFoldFailed when the kernel could not do it.

#include "gcBody_w.h"
#include "kvogc_api.h"

#include <vector>

enum : int { gcFoldOk = 0, gcFoldFailed = 20001, gcFoldCutFailed = 20018 };

// One piece of a body cut off beyond a bend zone boundary, with the faces
// that close it at the cut (its cap faces). The cap owns its body.
class KVOGC_API gcBodyCap_c {
public:
    gcBodyCap_c(gcBody_w* body, const gcEntityList_c& faces) : m_body(body), m_faces(faces) {}
    ~gcBodyCap_c();
    gcBodyCap_c(const gcBodyCap_c&) = delete;
    gcBodyCap_c& operator=(const gcBodyCap_c&) = delete;
    gcBody_w* getBody() const { return m_body; }
    const gcEntityList_c& getFaceList() const { return m_faces; }

private:
    gcBody_w* m_body;
    gcEntityList_c m_faces;
};

// The planar sheet through the line a-b that holds the direction n: `width`
// across along n, centred on the middle of the sheet metal under the faces
// (whose plane holds a-b and whose normal is n) when the metal is width / 1.1
// thick, so that it cuts through the metal with a twentieth to spare on each
// side; along the line it reaches `width` past a and b. The faces must not be
// empty. 0 and the sheet, or gcFoldCutFailed when a and b coincide or n lies
// along the line.
KVOGC_API int gc_makeCutSheet(const mgPoint_c& a, const mgPoint_c& b, const gcEntityList_c& faces, double width,
                              const mgUnitVector_c& n, gcBody_w*& sheet);
// Imprints where the sheet cuts the body into the body's faces; the edges it
// made go to both lists (the first to be used up, the second kept). 0, or
// gcFoldCutFailed when the sheet does not cut the body or the kernel failed
// (the body is then unchanged).
KVOGC_API int gc_imprintTheCut(gcBody_w* body, const gcBody_w* sheet, gcEntityList_c& made, gcEntityList_c& kept);
// Wraps the outline of the flat strip face onto the cylinder of `cylinder`
// (a face of a sheet body, whose body becomes the wrapped face alone): a point
// at distance u along the frame's second axis and v along its first from the
// frame's origin (the translation) goes to the cylinder at arc length u along
// its circle, turning the way the second axis runs at the origin, and v along
// its axis. The origin must lie on the cylinder.
KVOGC_API int gc_mapTopologyFromPlaneToCylinder(const gcFace_w* strip, const mgXform_c& frame, gcFace_w* cylinder);
// Unites the bodies of the moving caps, the region solids and the fixed caps
// into one new solid (the arguments are left as they are); faces of one
// surface that meet are merged.
KVOGC_API int gc_uniteThreeBodies(const std::vector<gcBodyCap_c*>& moving, const std::vector<gcBody_w*>& regions,
                                  const std::vector<gcBodyCap_c*>& fixed, gcBody_w*& out);
