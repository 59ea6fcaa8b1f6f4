#pragma once
// The base of the two bend groups (the flatten and the process-bends
// feature): the bends they own as sub-features, and the next bend id.

#include "moSheetMetalCommon_c.h"

class moOneBend_c;

class KVOSMM_API moSheetMetalBendGroup_c : public moSheetMetalCommon_c {
    DECLARE_DYNAMIC(moSheetMetalBendGroup_c)
public:
    ~moSheetMetalBendGroup_c() override = default;

    // The bends, in order of making (the array does not own them).
    suObArray& getBends() { return m_bends; }
    int getBendCount() const { return m_bends.GetSize(); }
    KVOSMM_LOCAL moOneBend_c* getBend(int i) const;
    // The id the next bend takes; taking it moves it on.
    int takeNextBendId() { return m_nextBendId++; }
    int getNextBendId() const { return m_nextBendId; }
    void setNextBendId(int id) { m_nextBendId = id; }
    // A new bend joins the array.
    KVOSMM_LOCAL void addBend(moOneBend_c* bend);

    // Removes a bend of this group: its sketch line, its place in the array,
    // and the bend from the history (deleted state). 0 for a null bend or one
    // that is not a sub-feature of this group.
    virtual int removeBend(moOneBend_c* bend);
    // 1 when a bend of the group has either relief flag set.
    int isUsingAutoRelief() const;

    int isSketchOkAfterEdit() const override { return 0; }
    // The profile feature that follows the group, once.
    void addDependentFeatures(suObArray& list) override;
    // The common part, the bend array (objects; deleted bends are written and
    // then dropped from the array) and the next bend id.
    void Serialize(CArchive& ar) override;
    // The common pass; bends without an owner leave the array.
    void SerializePass2(CArchive& ar) override;

protected:
    moSheetMetalBendGroup_c(moModel_c* model, moSheetMetalCommon_c* parent, double radius,
                            const moBendAllowData_c* allowData)
        : moSheetMetalCommon_c(model, parent, radius, allowData)
    {
    }
    // Loading: the next bend id is -1 until the record is read.
    moSheetMetalBendGroup_c() : m_nextBendId(-1) {}

private:
    suObArray m_bends;
    int m_nextBendId = 0;
};
