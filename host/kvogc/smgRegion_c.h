#pragma once
// The kernel's flat layout of a sheet-metal body: flat regions (a flange's
// two faces, across the sheet from one another), the links from each side of
// a bend to its region with the bend's unbend transform, the values a bend
// zone's connecting sheets are made with, and a bend end with the hook that
// numbers its faces.

#include "gcEntityList_c.h"
#include "kvogc_api.h"
#include "mgPoint_c.h"
#include "mgXform_c.h"

#include <vector>

class gcBendData_c;
class gcBody_w;
class gcFace_w;

// The kernel face ids (gcFace_w::getId) of the faces of a thickened
// connecting sheet, by the sheet edge they were swept from: where the zone
// meets the fixed and the moving flange, the ends at the start and at the far
// end of the bend line, and further faces at an end (around a relief). The
// two faces made from the sheet itself carry the sheet face's handle.
enum gcZoneFaceId_e : int {
    gcZoneFixedSide = 0,
    gcZoneMovingSide = 1,
    gcZoneStartEnd = 1001,
    gcZoneStartRelief = 1002,
    gcZoneStartReliefCorner = 1500,
    gcZoneFarEnd = 2001,
    gcZoneFarRelief = 2002,
    gcZoneFarReliefCorner = 2500,
};

class KVOGC_API smgRegion_c {
public:
    // A region of a bend-region face and the other face across the sheet from it.
    smgRegion_c(gcFace_w* first, gcFace_w* second);
    // Destroys the sheet it still holds.
    ~smgRegion_c();
    smgRegion_c(const smgRegion_c&) = delete;
    smgRegion_c& operator=(const smgRegion_c&) = delete;

    gcFace_w* getFirstFace() const { return m_faces[0]; }
    gcFace_w* getSecondFace() const { return m_faces[1]; }
    // Whether the region holds these two faces, in either order.
    int holds(const gcFace_w* a, const gcFace_w* b) const;

    // The transform that lays the region out flat.
    void setXform(const mgXform_c& x) { m_xform = x; }
    const mgXform_c& getXform() const { return m_xform; }
    // Composes the unbend transforms along the chain of bends from a fixed
    // region (one of `fixed`, the identity) to this region, onto X; 0 when no
    // chain leads there.
    int computeFlatXform(const std::vector<smgRegion_c*>& fixed, const std::vector<gcBendData_c*>& records,
                         mgXform_c& X) const;
    // The bends (records and their adjacent bends) of which this is the fixed
    // or the moving region, added to `out`; answers how many.
    int findNbrBends(const std::vector<gcBendData_c*>& records, std::vector<gcBendData_c*>& out) const;
    // A sheet of the region's first face; laid out by the region's transform
    // it lands in the fixed face's plane (normal n), or T below it, which sets
    // the offset word (the caller then moves the sheet up by T n). 0 when the
    // face does not land parallel to the plane or no sheet could be made. The
    // region keeps the sheet.
    int makeSheetToThicken(const mgUnitVector_c& n, double T, const std::vector<gcBendData_c*>& neighbours,
                           gcBody_w** sheet);
    gcBody_w* getSheet() const { return m_sheet; }
    int getOffsetWord() const { return m_offset; }
    int getExtraBodyWord() const { return m_extraWord; }
    // The laid-out sheet's plane (the fixed face's plane), once the sheet was made.
    const mgPoint_c& getTopPoint() const { return m_topPoint; }
    const mgUnitVector_c& getTopNormal() const { return m_topNormal; }
    // Material of the flange beyond its slab (none in our regions but through the test seam).
    void placeExtraBodies(const mgXform_c& X);
    int numExtraBodies() const;
    // The sheet swept along v into the region's body: the face at the sheet
    // takes the surface id of the region's face that lies in the fixed face's
    // plane, the far face the other's, each side face that of the folded face
    // it was swept from. Null when the sweep failed.
    gcBody_w* sweepRegion(const mgVector_c& v);
    // Unites the extra bodies into the body; 1 when that went well (or there were none).
    int spliceInExtraBodies(gcBody_w* body);
    void destroySheet();

    // The test seam: every region made from now on reports this many extra bodies (0: none).
    static void setTestExtraBodies(int count);

private:
    gcFace_w* m_faces[2];
    mgXform_c m_xform;
    gcBody_w* m_sheet = nullptr;
    int m_offset = 0;
    int m_extraWord = 0;
    int m_extraBodies = 0;
    mgPoint_c m_topPoint;
    mgUnitVector_c m_topNormal;
};

// One side of a bend: its region and, for the moving side, the bend's unbend transform.
class KVOGC_API smgRegionLink_c {
public:
    explicit smgRegionLink_c(smgRegion_c* region) : m_region(region) {}
    smgRegion_c* getRegion() const { return m_region; }
    void setXform(const mgXform_c& x) { m_xform = x; }
    const mgXform_c& getXform() const { return m_xform; }

private:
    smgRegion_c* m_region;
    mgXform_c m_xform;
};

// What a bend zone's connecting sheets are made with: the flat width, the
// allowance and whether a relief is asked for.
struct KVOGC_API smgCSHelper_c {
    smgCSHelper_c() = default;
    smgCSHelper_c(double w, double ba, int relief) : W(w), BA(ba), reliefFlag(relief) {}
    double W = 0.0;
    double BA = 0.0;
    int reliefFlag = 0;
};

// A bend end: its flag word (set when the end was relieved) and its bend
// record. The kernel numbers the faces it makes at a bend end through the
// hook, which the host installs.
class KVOGC_API gcBendEnd_c {
public:
    gcBendEnd_c(gcBendData_c* record, int flags) : m_record(record), m_flags(flags) {}
    gcBendData_c* getBendData() const { return m_record; }
    int getFlags() const { return m_flags; }

    using assignEndIds_t = int (*)(gcBendEnd_c* end, gcEntityList_c* faces);
    static assignEndIds_t pAssignEndIds;

private:
    gcBendData_c* m_record;
    int m_flags;
};
