#pragma once
// The base sheet-metal feature: thickness (measured on the part by the
// flatten, shown as a dimension bound to the model's shared thickness),
// bend radius and allowance, automatic relief with its ratio, fixed face.

#include "moSheetMetalCommon_c.h"

class moCompFace_c;
class moDisplayDim_c;
class moFixedFaceInFlat_c;


class KVOSMM_API moSheetMetal_c : public moSheetMetalCommon_c {
    DECLARE_SERIAL(moSheetMetal_c)
public:
    // The root feature: no parent, so `radius` (0 or more) and `allowData`
    // must be given. A given face becomes the fixed face (a copy of it).
    moSheetMetal_c(moModel_c* model, const moCompFace_c* fixedFace, double radius,
                              const moBendAllowData_c* allowData);
    moSheetMetal_c();
    ~moSheetMetal_c() override;

    // The thickness dimension's value once the thickness was measured, else 0.
    double getThickness() const;
    moDisplayDim_c* getThicknessDim() const;
    void setThickness(double thickness);
    // What the flatten measured; the dimension is made from it the first time.
    KVOSMM_LOCAL void setMeasuredThickness(double thickness);
    double getStoredThickness() const { return m_storedThickness; }
    void setStoredThickness(double thickness) { m_storedThickness = thickness; }

    int getAutoRelief() const { return m_autoRelief; }
    void setAutoRelief(int on) { m_autoRelief = on; }
    double getAutoReliefRatio() const;
    void setAutoReliefRatio(double ratio);
    moDisplayDim_c* getReliefRatioDim() const { return m_reliefDim; }

    moFixedFaceInFlat_c* getFixedFaceRecord() const { return m_fixedFace; }
    // The geometric face of the fixed-face record's reference; null without one.
    gcFace_w* getFixedFace() const;
    KVOSMM_LOCAL void setFixedFaceRecord(moFixedFaceInFlat_c* record);

    // Links the thickness to every extrusion of the model; 1 when all linked.
    int linkThicknessToExistingDims();

    void getTypeName(CString& text) const override;
    int getDimMin(moDisplayDim_c* dim, double& min) override;
    void getDDims(suObList& list) override;
    void addParentFeatures(suObList&) override {}
    int forceBodyToDumpTessellation() override { return 0; }
    // Marks the form tools up to date; the body is left as it comes.
    gcBody_w* iRegenGeom(gcBody_w* body, int, utStatus_c* status, int) override;
    void Serialize(CArchive& ar) override;
    void SerializePass2(CArchive& ar) override;

private:
    double m_storedThickness = -1.0;
    moDisplayDim_c* m_thicknessDim = nullptr;
    int m_autoRelief = 0;
    moDisplayDim_c* m_reliefDim = nullptr;
    moFixedFaceInFlat_c* m_fixedFace = nullptr;
};

// Reads a moSheetMetal_c (CArchiveException::badClass for another class).
KVOSMM_API CArchive& operator>>(CArchive& ar, moSheetMetal_c*& feature);
