#pragma once
// The process-bends feature: folds the flat pattern back along every bend
// record of its flatten, old and new, in bend order. It owns the bends made
// from the lines of the bend sketch (the profile feature that follows the
// flatten) and which side of which bend line stays fixed.

#include "moSheetMetalBendGroup_c.h"

#include <map>
#include <vector>

class gcBendData_c;
class moFixedFaceInFlat_c;
class moFlattenBends_c;
class mgPlane_c;
class moOneBend_c;
class moSheetMetal_c;
class suPtrArray;
class utStatus_c;


class KVOSMM_API moProcessBends_c : public moSheetMetalBendGroup_c {
    DECLARE_SERIAL(moProcessBends_c)
public:
    // Radius and allowance follow the sheet-metal feature.
    moProcessBends_c(moModel_c* model, moFlattenBends_c* flatten, moSheetMetal_c* parent);
    moProcessBends_c();
    ~moProcessBends_c() override;

    moFlattenBends_c* getFlatten() const { return m_flatten; }
    void setFlatten(moFlattenBends_c* flatten) { m_flatten = flatten; }
    moFixedFaceInFlat_c* getFixedFaceRecord() const { return m_fixedFace; }
    KVOSMM_LOCAL void setFixedFaceRecord(moFixedFaceInFlat_c* record);
    int getStoredWord() const { return m_storedWord; }
    void setStoredWord(int word) { m_storedWord = word; }
    int getTessellationFlag() const { return m_tessellation; }

    // The flatten's bends in array order, then this feature's own, sorted by
    // order when `sort` is nonzero; answers how many there are (a null array
    // only counts).
    int getAllBends(suPtrArray* bends, int sort);
    // The flatten's bend records in fold sequence: those with an order by
    // order, then the others in list order; every bend is renumbered 1..n
    // silently.
    KVOSMM_LOCAL void orderBends(suPtrArray& records);
    KVOSMM_LOCAL std::vector<gcBendData_c*> foldSequence();

    void setNeedsUpdate(int state, int flag) override;
    void setNeedsReconfigure(int state, int flag) override;
    void getTypeName(CString& text) const override;
    void addParentFeatures(suObList& list) override;
    void notifyChange(CObject* context) override;
    int forceBodyToDumpTessellation() override { return m_tessellation; }
    int removeBend(moOneBend_c* bend) override;
    // Folds the flat body along every bend record of the flatten (those the
    // bend-line pass adds from the sketch included), in bend order.
    gcBody_w* iRegenGeom(gcBody_w* body, int, utStatus_c* status, int) override;
    // The flat plane: the stored flat body's first face (20000 without one).
    KVOSMM_LOCAL void getFlatPlane(utStatus_c& status, mgPlane_c& plane) const;
    // The new bends from the lines of the bend sketch, with their records.
    KVOSMM_LOCAL utStatus_c buildBendsFromLines(gcBody_w* body, double T);
    // Takes out the bends whose sketch lines were deleted (with their
    // records); the others go into the map by line id.
    KVOSMM_LOCAL void pruneDeletedBends(std::map<int, moOneBend_c*>& bends);
    // The dimension references of this feature's own bends on the folded body.
    KVOSMM_LOCAL void updateBendDimensions(gcBody_w* body);
    // While the bend-line pass runs: whether new orders are given by the
    // renumbering walk, and the line orders it found.
    int getRenumberOrders() const { return m_renumberOrders; }
    void setRenumberOrders(int on) { m_renumberOrders = on; }
    std::map<int, int>* getLineOrderMap() const { return m_lineOrderMap; }
    KVOSMM_LOCAL void dropLineOrderMap();
    // An empty map of line orders, to be filled by the renumbering walk.
    KVOSMM_LOCAL void startLineOrderMap();
    // The bend-group record, the fixed face (from 605) and the stored word (from 622).
    void Serialize(CArchive& ar) override;
    // The common pass only; the flatten is found again before this feature.
    void SerializePass2(CArchive& ar) override;

private:
    moFlattenBends_c* m_flatten = nullptr;
    moFixedFaceInFlat_c* m_fixedFace = nullptr;
    int m_storedWord = 0;
    int m_renumberOrders = 0;
    int m_tessellation = 0;
    std::map<int, int>* m_lineOrderMap = nullptr;
};

// Reads a moProcessBends_c (CArchiveException::badClass for another class).
KVOSMM_API CArchive& operator>>(CArchive& ar, moProcessBends_c*& feature);
