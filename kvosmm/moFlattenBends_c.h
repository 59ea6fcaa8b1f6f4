#pragma once
// The flatten: unbends the folded part into its flat pattern. It owns the
// bends found on the part (sub-features) and the kernel's bend records, one
// per bend, which the fold of the process-bends feature reads and extends.

#include "mgPoint_c.h"
#include "moSheetMetalBendGroup_c.h"

#include <vector>

class gcBendData_c;
class gcCoEdge_w;
class gcEntityList_c;
class gcFace_w;
class gcBendEnd_c;
class mgPlane_c;
class mgXform_c;
class moSheetMetal_c;
class smgRegion_c;


class KVOSMM_API moFlattenBends_c : public moSheetMetalBendGroup_c {
    DECLARE_SERIAL(moFlattenBends_c)
public:
    moFlattenBends_c(moModel_c* model, moSheetMetal_c* parent, double radius,
                                const moBendAllowData_c* allowData);
    moFlattenBends_c();
    ~moFlattenBends_c() override;

    // The unit normal of the fixed face; answers 1.
    int getFlatNormal(mgUnitVector_c& normal) const;
    void setFlatNormal(const mgUnitVector_c& normal) { m_flatNormal = normal; }

    // The kernel's bend records in bend order (owned).
    const std::vector<gcBendData_c*>& getBendDataArray() const { return m_bendData; }
    int getBendDataCount() const { return static_cast<int>(m_bendData.size()); }
    KVOSMM_LOCAL void addBendData(gcBendData_c* record);
    KVOSMM_LOCAL void clearBendData();
    // Takes the record out of the list and destroys it.
    KVOSMM_LOCAL void removeBendData(gcBendData_c* record);
    KVOSMM_LOCAL void clearRegions();

    // The bend search on the incoming body: the fixed face's plane (the next
    // sketch moved onto it, the flat normal its normal), the thickness across
    // the sheet, the bends of the body matched to the bend features (made,
    // linked or removed) and ordered outward from the fixed face into the
    // bend-data list. Answers the status (also into `status`).
    KVOSMM_LOCAL utStatus_c findBends(utStatus_c* status, gcBody_w* body);
    // The plane of the root's fixed face (normal the face's); 0 with 20000
    // (no face) or 20014 (not planar) in `status`.
    KVOSMM_LOCAL int getFixedFacePlane(utStatus_c* status, mgPlane_c& plane, gcFace_w*& face);
    // Moves the sketch that follows onto the plane.
    KVOSMM_LOCAL void resetNextSketchPlane(const mgPlane_c& plane);
    // The bend feature of a record, found or made on the coedge (face).
    KVOSMM_LOCAL moOneBend_c* bendForEdge(gcCoEdge_w* coedge, gcBendData_c* record);
    KVOSMM_LOCAL moOneBend_c* bendForFace(gcFace_w* face, gcBendData_c* record);
    KVOSMM_LOCAL static moOneBend_c* findExistingBendOwner(const gcBendData_c* record);
    KVOSMM_LOCAL static moOneBend_c* oneBendOwnerOfFace(const gcFace_w* face);
    // The faces next to both, in the first one's neighbour order; answers how many.
    KVOSMM_LOCAL static int commonNeighbours(const gcFace_w* a, const gcFace_w* b, gcEntityList_c& list);
    // Orders the records outward from the fixed face into the bend-data list
    // (which takes those it orders).
    KVOSMM_LOCAL utStatus_c orderBendsFromFixedFace(utStatus_c* status, const std::vector<gcBendData_c*>& records,
                                                    gcFace_w* fixed);
    // The first bend at the fixed face: which of the four face tests took it
    // goes to `test` (1 fixed, 2 other fixed, 3 moving, 4 other moving).
    KVOSMM_LOCAL gcBendData_c* findFirstBend(const std::vector<gcBendData_c*>& records, gcFace_w* fixed,
                                             gcEntityList_c& A, gcEntityList_c& B, int flag, int& test);
    // Tries the four rules on a record; answers the rule that took it (1 to 4) or 0.
    KVOSMM_LOCAL int acceptBend(gcBendData_c* record, gcEntityList_c& A, gcEntityList_c& B);
    KVOSMM_LOCAL void intersectBendEnds(std::vector<gcBendData_c*> records);
    // How the last ordering took each record: the first bend's face test,
    // then each rule, in bend-data order.
    const std::vector<int>& getOrderLog() const { return m_orderLog; }

    // The bend tracking and automatic reliefs on the body the search ran on.
    KVOSMM_LOCAL utStatus_c trackBends(utStatus_c* status, gcBody_w* body);
    KVOSMM_LOCAL void startTrackingFrom(int index);
    KVOSMM_LOCAL utStatus_c updateCoedgesAfter(utStatus_c* status, gcBody_w* body, int index);
    KVOSMM_LOCAL utStatus_c updateBendCoedges(utStatus_c* status, int index, gcBody_w* body);
    KVOSMM_LOCAL int addAutoReliefs(gcBendData_c* record, int index, moOneBend_c* bend, int number);

    // The flat regions and the links of every bend side (owned; rebuilt by each regeneration).
    const std::vector<smgRegion_c*>& getRegions() const { return m_regions; }
    KVOSMM_LOCAL smgRegion_c* findOrMakeRegion(gcFace_w* a, gcFace_w* b);
    KVOSMM_LOCAL int makeRegions();
    KVOSMM_LOCAL smgRegion_c* findFixedRegion();
    // The rigid transform that lays a bend's moving side into the plane of its
    // fixed side, its bend edge the flat width away; the identity with the
    // allowance's status when that is not OK.
    KVOSMM_LOCAL mgXform_c computeUnbendXform(gcBendData_c* record, utStatus_c* status);
    // A connecting sheet swept along v (first list: side faces, second: the
    // two faces made from the sheet); null, lists emptied, when the body fails the check.
    KVOSMM_LOCAL static gcBody_w* thickenConnectingSheet(gcBody_w* sheet, const mgVector_c& v, gcEntityList_c& first,
                                                         gcEntityList_c& second);
    // Faces without an owning feature (counter: also the bend-end faces of code 5, 0).
    KVOSMM_LOCAL static int countUnidedFaces(gcBody_w* body, int* counter);
    KVOSMM_LOCAL static int hasFaceWithoutIds(gcBody_w* body);
    // The one-face sheet of the fixed face as the stored flat body; 0 (20000) without a fixed face.
    KVOSMM_LOCAL int makeFixedFaceSheet(utStatus_c* status);
    // Writes the first bend touching the fixed face into the fixed-face record; 0 (20000) when none does.
    KVOSMM_LOCAL int setFixedFaceBend(utStatus_c* status);
    // The bend takes the cause's message; `out` an error 20036 with the bend's
    // name (withName) or a warning 20037. Answers 0.
    KVOSMM_LOCAL static int reportBendFailure(moOneBend_c* bend, const utStatus_c& cause, utStatus_c* out,
                                              int withName);
    // The kernel's hook for the faces of a bend end.
    KVOSMM_LOCAL static int assignBendEndIds(gcBendEnd_c* end, gcEntityList_c* faces);

    // The one-face sheet of the fixed face the last regeneration made.
    gcBody_w* getFlatBody() const { return m_flatBody; }
    int getFlatDone() const { return m_flatDone; }
    void setFlatDone(int done) { m_flatDone = done; }
    void setTessellationFlag(int on) { m_tessellation = on; }

    // Clears the fixed-face record's reference to the bend first.
    int removeBend(moOneBend_c* bend) override;
    void getTypeName(CString& text) const override;
    int forceBodyToDumpTessellation() override { return m_tessellation; }
    gcBody_w* iRegenGeom(gcBody_w* body, int, utStatus_c* status, int) override;
    // The bend-group record; the working data are rebuilt by the regeneration.
    void Serialize(CArchive& ar) override;
    // The group's pass; the bend sketch that follows is neither editable nor movable.
    void SerializePass2(CArchive& ar) override;

private:
    std::vector<gcBendData_c*> m_bendData;
    std::vector<int> m_orderLog;
    std::vector<smgRegion_c*> m_regions;
    mgUnitVector_c m_flatNormal;
    gcBody_w* m_flatBody = nullptr;
    int m_tessellation = 0;
    int m_flatDone = 1;
};

// Reads a moFlattenBends_c (CArchiveException::badClass for another class).
KVOSMM_API CArchive& operator>>(CArchive& ar, moFlattenBends_c*& feature);
