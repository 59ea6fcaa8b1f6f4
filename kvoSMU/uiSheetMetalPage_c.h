#pragma once
// The sheet-metal page (thickness shown, automatic relief and its ratio,
// besides radius and allowance) and the one-bend page (angle, bend sense and
// order of a bend, besides the group page's controls).

#include "uiBendParamPage_c.h"

class moOneBend_c;
class moSheetMetal_c;

class uiSheetMetalPage_c : public uiBendParamPage_c {
public:
    enum : UINT { templateId = 1641, thicknessValue = 225, thicknessLabel = 1017, autoRelief = 1138, reliefRatio = 1692 };
    // Without a feature the page inserts bends.
    uiSheetMetalPage_c(uiModelDoc_c* document, moSheetMetal_c* feature);

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;
    int applyPage(utStatus_c* status) override;
    uoSheetMetalDData_c* sheetRecord() const { return static_cast<uoSheetMetalDData_c*>(record()); }
    double thicknessShown() const { return m_thickness; }
    double ratioShown() const { return m_ratio; }
    int autoReliefShown() const { return m_autoRelief; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    moSheetMetal_c* m_sheet;
    double m_thickness = 0.0, m_ratio = 0.0;
    int m_autoRelief = 0;
};

class uiOneBendPage_c : public uiBendGroupPage_c {
public:
    enum : UINT { templateId = 1591, angleValue = 190, senseCheck = 1697, extraCheck = 2004, orderValue = 1295 };
    uiOneBendPage_c(uiModelDoc_c* document, moOneBend_c* bend);

    BOOL OnInitDialog() override;
    int applyPage(utStatus_c* status) override;
    uoOneBendDData_c* bendRecord() const { return static_cast<uoOneBendDData_c*>(record()); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    moOneBend_c* m_bend;
    // The page's own values (each page keeps its own).
    double m_angle = 1.5707963267948966;
    int m_sense = 0, m_order = 0, m_extra = 0;
};
