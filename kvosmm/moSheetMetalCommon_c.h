#pragma once
// The base of every sheet-metal feature: a body feature with the common bend
// data (radius and allowance, its own or its parent feature's) and the two
// compatibility words of documents made before the words existed.

#include "moCommonBendData_c.h"
#include "moFeature_c.h"

class KVOSMM_API moSheetMetalCommon_c : public moBodyFeature_c {
    DECLARE_DYNAMIC(moSheetMetalCommon_c)
public:
    ~moSheetMetalCommon_c() override = default;

    moCommonBendData_c& getCommonBendData() { return m_bendData; }
    const moCommonBendData_c& getCommonBendData() const { return m_bendData; }
    // The feature at the end of the parent links.
    KVOSMM_LOCAL moSheetMetalCommon_c* getRootSheetMetal();
    // The allowance in force for a bend of this feature (and its allowance
    // less the setback), with the root sheet-metal feature's stored thickness.
    KVOSMM_LOCAL double getBendAllowance(double radius, double angle, utStatus_c& status);
    KVOSMM_LOCAL double getAllowanceLessSetback(double radius, double angle, utStatus_c& status);

    int getCompatibility1() const { return m_compat1; }
    int getCompatibility2() const { return m_compat2; }
    void setCompatibility(int first, int second)
    {
        m_compat1 = first;
        m_compat2 = second;
    }

    void getTypeName(CString& text) const override = 0;
    gcBody_w* iRegenGeom(gcBody_w* body, int, utStatus_c* status, int) override = 0;
    // The parent feature of the common bend data.
    void addParentFeatures(suObList& list) override;
    // The own radius dimension, at the head (none while the radius follows the parent).
    void getDDims(suObList& list) override;
    int showAxisOfCylinderFace(gcFace_w*) override { return 0; }
    // The base record, the common bend data and the two compatibility words
    // (documents older than 758 have neither; 471 to 757 hold a word between).
    void Serialize(CArchive& ar) override;
    // Raw values of documents older than 474 become dimensions; every
    // dimension gets this feature as owner.
    void SerializePass2(CArchive& ar) override;

protected:
    // The feature on `model`, its bend data initialised for (parent, radius,
    // allowance data) with itself as owner.
    moSheetMetalCommon_c(moModel_c* model, moSheetMetalCommon_c* parent, double radius,
                         const moBendAllowData_c* allowData);
    // Loading: no model, default bend data.
    moSheetMetalCommon_c();

private:
    moCommonBendData_c m_bendData;
    int m_compat1 = 1;
    int m_compat2 = 1;
};
