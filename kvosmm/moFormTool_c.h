#pragma once
// Form tools: `moFormTool_c` refers to the part whose body is the tool;
// `moFormToolInstance_c` presses a tool body placed at a point into the sheet.

#include "mgPoint_c.h"
#include "moFeature_c.h"
#include "kvosmm_api.h"

class moPart_c;
class moFormTool_c;
class moFormToolInstance_c;

KVOSMM_API CArchive& operator>>(CArchive& ar, moFormTool_c*& tool);
KVOSMM_API CArchive& operator>>(CArchive& ar, moFormToolInstance_c*& instance);

class KVOSMM_API moFormTool_c : public moBodyFeature_c {
    DECLARE_SERIAL(moFormTool_c)
public:
    moFormTool_c() : moBodyFeature_c(nullptr) {}
    moPart_c* getToolPart() const { return m_toolPart; }
    void setToolPart(moPart_c* part) { m_toolPart = part; }

    void getTypeName(CString& text) const override;
    void addParentFeatures(suObList&) override {}
    // Marks itself up to date; the body is left as it comes.
    gcBody_w* iRegenGeom(gcBody_w* body, int, utStatus_c*, int) override;

private:
    moPart_c* m_toolPart = nullptr;
};

class KVOSMM_API moFormToolInstance_c : public moBodyFeature_c {
    DECLARE_SERIAL(moFormToolInstance_c)
public:
    moFormToolInstance_c() : moBodyFeature_c(nullptr) {}
    double getThickness() const { return m_thickness; }
    void setThickness(double thickness) { m_thickness = thickness; }
    gcBody_w* getToolBody() const { return m_toolBody; }
    const mgPoint_c& getPlacement() const { return m_placement; }
    void setPlacement(const mgPoint_c& p) { m_placement = p; }

    void getTypeName(CString& text) const override;
    void addParentFeatures(suObList&) override {}
    gcBody_w* iRegenGeom(gcBody_w* body, int, utStatus_c* status, int) override;

private:
    double m_thickness = 0.0;
    gcBody_w* m_toolBody = nullptr;
    mgPoint_c m_placement;
};
