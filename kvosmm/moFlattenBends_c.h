#pragma once
// The flatten: unbends the folded part into its flat pattern. It owns the
// bends found on the part (sub-features) and the kernel's bend records, one
// per bend, which the fold of the process-bends feature reads and extends.

#include "mgPoint_c.h"
#include "moSheetMetalBendGroup_c.h"

#include <vector>

class gcBendData_c;
class moSheetMetal_c;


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
    mgUnitVector_c m_flatNormal;
    gcBody_w* m_flatBody = nullptr;
    int m_tessellation = 0;
    int m_flatDone = 1;
};

// Reads a moFlattenBends_c (CArchiveException::badClass for another class).
KVOSMM_API CArchive& operator>>(CArchive& ar, moFlattenBends_c*& feature);
