#pragma once
// One bend of a sheet-metal part: a sub-feature of a bend group with its
// angle and order dimensions, the edge, face or sketch line that defines it,
// the bend sense and fixed side the flatten and fold exchange with the
// kernel's bend records, the two relief flags and the bend id.

#include "moSheetMetalCommon_c.h"
#include "suArrays.h"

#include <memory>
#include <optional>
#include <vector>

class gcBendData_c;
struct bendFaceLists;
class gcBody_w;
class gcFace_w;
class gcEntityList_c;
class mgPoint_c;
class moCompEdge_c;
class moCompFace_c;
class moProfileFeature_c;
class moSheetMetalBendGroup_c;
class moSurfaceId_c;
class sgLineHandle;

class KVOSMM_API moOneBend_c : public moSheetMetalCommon_c {
    DECLARE_SERIAL(moOneBend_c)
public:
    enum type_e { edgeBend = 0, faceBend = 1, lineBend = 2 };

    // A bend of `group` on a model entity (an edge or face reference, owned).
    moOneBend_c(moSheetMetalBendGroup_c* group, CObject* entity);
    // A bend of `group` on a line of the bend sketch (handle owned), with its fixed side.
    moOneBend_c(moSheetMetalBendGroup_c* group, sgLineHandle* line, int fixedSide);
    moOneBend_c();
    ~moOneBend_c() override;

    int getType() const;
    int canBeDeletedByUser() const;
    double getAngle() const;
    void setAngle(double angle) { iSetAngle(angle); }
    int getOrder() const;
    // Notify 0 changes the order silently: the bend and its owner keep the
    // update states they had.
    void setOrder(int order, int notify);
    // Moves this bend from order `from` to order `to`, shifting the bends
    // between; 0 when no bend has an order in that range.
    int onChangeBendOrder(int from, int to);

    moDisplayDim_c* getAngleDim() const { return m_angleDim; }
    moDisplayDim_c* getOrderDim() const { return m_orderDim; }
    CObject* getEntity() const { return m_entity; }
    // Takes a new entity (owned; the old one is deleted).
    KVOSMM_LOCAL void setEntity(CObject* entity);
    KVOSMM_LOCAL moCompEdge_c* getEdgeRef() const;
    KVOSMM_LOCAL moCompFace_c* getFaceRef() const;
    sgLineHandle* getSketchLine() const { return m_line; }
    KVOSMM_LOCAL int getSketchLineId() const;
    // The bend a kernel bend record stands for, null when none.
    KVOSMM_LOCAL static moOneBend_c* fromRecord(const gcBendData_c* record);
    short getBendSense() const { return m_sense; }
    void setBendSense(short sense) { m_sense = sense; }
    int getFixedSide() const { return m_fixedSide; }
    void setFixedSide(int side) { m_fixedSide = side; }
    double getReserved() const { return m_reserved; }
    // End 0 or 1; 2 answers 1 when either is set.
    KVOSMM_LOCAL int getRelief(int end) const;
    KVOSMM_LOCAL void setRelief(int end, int value);
    int getBendId() const { return m_bendId; }
    void setBendId(int id) { m_bendId = id; }

    // The kernel's record takes this bend, the bend radius in force and, for
    // a sketch-line bend, the angle and bend sense.
    KVOSMM_LOCAL void fillBendData(gcBendData_c* record);
    // The record's angle and sense become the bend's, and for a face bend its radius.
    KVOSMM_LOCAL void takeBendData(const gcBendData_c* record);
    // The first record of the list whose bend is this one, null when none.
    KVOSMM_LOCAL gcBendData_c* findBendData(const std::vector<gcBendData_c*>& records) const;
    // The ids of a relief's faces: every face of `body` carrying the face-id
    // attribute fromEdgeId_ad (value p) gets the unbend id (this bend, 6,
    // p + 200000 x n), collected into `ids`, and leaves `remaining`. 0 when
    // there is no such face.
    KVOSMM_LOCAL int assignReliefFaceIds(gcBody_w* body, std::vector<std::shared_ptr<moSurfaceId_c>>& ids,
                                         gcEntityList_c* remaining, int n);

    // The bend's cylindrical face on the body: the first face whose surface id
    // is an unbend id of this bend of kind (sense nonzero ? 1 : 0); null when none.
    KVOSMM_LOCAL gcFace_w* findBendFace(gcBody_w* body) const;
    // Places the angle dimension (and an own radius dimension) on the bend's
    // cylindrical face.
    KVOSMM_LOCAL void regenDimRefs(gcBody_w* body);
    // The zone of the bend on the record (the six region points of
    // gcBendData_c::computeBendRegionLines) with the allowance in force; the
    // allowance status, no points when it is not OK.
    KVOSMM_LOCAL utStatus_c computeBendRegion(const gcBendData_c* record, mgPoint_c points[6]);
    // Numbers the faces of the bend's zone on `body` from the lists (a
    // bendFaceLists; any other helper numbers nothing); marks the lists done
    // when every face of the body has an id afterwards, else stops and leaves
    // the done flag 0. Answers the done flag.
    KVOSMM_LOCAL int iAssignFaceIds(gcBody_w* body, moSurfaceIdHelper_c* helper) override;
    // Every face carrying fromEdgeId_ad gets the bend-modified id of the face
    // its value names, which must have a surface id; 0 when one is missing.
    KVOSMM_LOCAL int assignFaceIdsFromEdges(gcBody_w* body, std::vector<std::shared_ptr<moSurfaceId_c>>& ids,
                                            gcEntityList_c& remaining);

    // Draws the bend's line in the profile's sketch between two model points:
    // moves its line when it still exists, else makes one.
    KVOSMM_LOCAL void updateSketchLine(moProfileFeature_c* profile, const mgPoint_c& start, const mgPoint_c& end);
    // Deletes the bend's line from its sketch (when it still exists) and drops the handle.
    KVOSMM_LOCAL void removeSketchLine();

    void getTypeName(CString& text) const override;
    void addParentFeatures(suObList& list) override;
    int getDimMin(moDisplayDim_c* dim, double& min) override;
    void getDDims(suObList& list) override;
    // The edge of its edge reference (when on a face of `body`) or the face of
    // its face reference (when of `body`), each added once.
    KVOSMM_LOCAL void getUserEntities(gcBody_w* body, gcEntityList_c& faces, gcEntityList_c& edges) override;
    // The common part, the sketch of the bend's line, the entity, the angle and
    // order dimensions (raw values before 474), sense, id, reserved word, fixed
    // side (from 479), relief flags (from 599) and the line's own record.
    void Serialize(CArchive& ar) override;
    void SerializePass2(CArchive& ar) override;
    // Bends are regenerated by their group.
    gcBody_w* iRegenGeom(gcBody_w* body, int, utStatus_c*, int) override { return body; }

private:
    void iSetAngle(double angle);
    KVOSMM_LOCAL void makeDims(moSheetMetalBendGroup_c* group, double angle);

    CObject* m_entity = nullptr;
    moDisplayDim_c* m_angleDim = nullptr;
    moDisplayDim_c* m_orderDim = nullptr;
    short m_sense = 1;
    sgLineHandle* m_line = nullptr;
    double m_reserved = -1.0;
    int m_fixedSide = -1;
    int m_relief[2] = {0, 0};
    int m_bendId = -1;
    std::optional<double> m_rawAngle;
    std::optional<DWORD> m_rawOrder;
};

KVOSMM_API CArchive& operator>>(CArchive& ar, moOneBend_c*& bend);
