/*
 * Adds the sheet-metal fields (thickness, automatic relief and its ratio) and the single-bend
 * fields (angle, sense, order) to the bend parameter pages. Both pages follow one pattern: load
 * members from the feature, let the base class initialise and update the controls, then adjust
 * what is enabled. On OK each copies its members into its own record type before the base class
 * runs the command.
 */
#include "uiSheetMetalPage_c.h"

#include "moOneBend_c.h"
#include "moPart_c.h"
#include "moSheetMetal_c.h"
#include "smu_messages.h"
#include "uiModelDoc_c.h"

namespace {
// A ratio outside this range is no ratio the page shows for a feature without relief.
constexpr double ratio_min = 0.05, ratio_max = 2.0, default_ratio = 0.5;
// Two pi, so the angle box takes 0 to one full turn in radians.
constexpr double full_turn = 6.283185307179586;

const moModel_c* model_of(uiModelDoc_c* document)
{
    return document ? document->getPart() : nullptr;
}
}  // namespace

// The base class takes over the new record and deletes it; its type is the one that the insert
// command's cast relies on.
uiSheetMetalPage_c::uiSheetMetalPage_c(uiModelDoc_c* document, moSheetMetal_c* feature)
    : uiBendParamPage_c(templateId, document, feature, new uoSheetMetalDData_c), m_sheet(feature)
{
}

void uiSheetMetalPage_c::DoDataExchange(CDataExchange* pDX)
{
    uiBendParamPage_c::DoDataExchange(pDX);
    const moModel_c* model = model_of(document());
    DDX_Check(pDX, autoRelief, m_autoRelief);
    ui_DDX_userUnits(pDX, thicknessValue, m_thickness, lengthUnit(), 0.0, 10000.0, 1, 1, 1);
    ui_DDX_userUnits(pDX, reliefRatio, m_ratio, model ? model->getDefaultFloatNumberUnit() : nullptr, ratio_min,
                     ratio_max, 1, 1, 1);
}

BOOL uiSheetMetalPage_c::OnInitDialog()
{
    // The members are set before the base call because that call moves them into the controls.
    if (m_sheet) {
        m_thickness = m_sheet->getThickness();
        m_autoRelief = m_sheet->getAutoRelief();
        m_ratio = m_sheet->getAutoReliefRatio();
        // Without relief a stored ratio may be meaningless: 0 is shown as 0.5, while 1.2 lies
        // within 0.05 to 2 and is kept. With relief on, the stored ratio is shown unchanged.
        if (!m_autoRelief && (m_ratio < ratio_min || m_ratio > ratio_max))
            m_ratio = default_ratio;
    } else {
        m_thickness = 0.0;
        m_autoRelief = 1;
        m_ratio = default_ratio;
    }
    uiBendParamPage_c::OnInitDialog();
    GetDlgItem(thicknessValue)->EnableWindow(FALSE);
    // Thickness is read from an existing feature and cannot be edited; during an insert there is
    // none to show, so the label and the box are hidden.
    for (UINT id : {thicknessLabel, thicknessValue})
        GetDlgItem(id)->ShowWindow(m_sheet ? SW_SHOW : SW_HIDE);
    GetDlgItem(reliefRatio)->EnableWindow(m_autoRelief ? TRUE : FALSE);
    return TRUE;
}

BOOL uiSheetMetalPage_c::OnCommand(UINT id)
{
    if (id == autoRelief) {
        UpdateData(TRUE);
        GetDlgItem(reliefRatio)->EnableWindow(m_autoRelief ? TRUE : FALSE);
        UpdateData(FALSE);
        return TRUE;
    }
    return uiBendParamPage_c::OnCommand(id);
}

int uiSheetMetalPage_c::applyPage(utStatus_c* status)
{
    if (!UpdateData(TRUE)) {
        if (status)
            status->set(smu_msg_out_of_range, utStatus_c::error);
        return 1;
    }
    // The record must be complete before the base call, which builds and runs the command that
    // reads it.
    uoSheetMetalDData_c* r = sheetRecord();
    r->thickness = m_thickness;
    r->autoRelief = m_autoRelief;
    r->reliefRatio = m_ratio;
    return uiBendParamPage_c::applyPage(status);
}

uiOneBendPage_c::uiOneBendPage_c(uiModelDoc_c* document, moOneBend_c* bend)
    : uiBendGroupPage_c(templateId, document, bend, new uoOneBendDData_c), m_bend(bend)
{
}

void uiOneBendPage_c::DoDataExchange(CDataExchange* pDX)
{
    uiBendGroupPage_c::DoDataExchange(pDX);
    const moModel_c* model = model_of(document());
    DDX_Check(pDX, senseCheck, m_sense);
    DDX_Check(pDX, extraCheck, m_extra);
    ui_DDX_userUnits(pDX, angleValue, m_angle, model ? model->getDefaultAngleUnit() : nullptr, 0.0, full_turn, 0, 1, 0);
    ui_DDX_userUnitsInt(pDX, orderValue, m_order, model ? model->getDefaultNumberUnit() : nullptr, 0, 10000, 0, 1, 1);
}

BOOL uiOneBendPage_c::OnInitDialog()
{
    if (m_bend) {
        m_angle = m_bend->getAngle();
        // The check box is the inverse of the stored sense: sense 0 shows as checked, and
        // applyPage turns a checked box back into 0.
        m_sense = m_bend->getBendSense() == 0 ? 1 : 0;
        m_order = m_bend->getOrder();
    }
    uiBendGroupPage_c::OnInitDialog();
    // Without a bend the page behaves as for a line bend, the one type whose angle and sense can
    // be edited.
    const int type = m_bend ? m_bend->getType() : moOneBend_c::lineBend;
    const BOOL line = type == moOneBend_c::lineBend;
    GetDlgItem(angleValue)->EnableWindow(line);
    GetDlgItem(senseCheck)->EnableWindow(line);
    // Has to follow the base call, since updateFlags sets the radius box from the check box and
    // would undo an earlier change.
    if (type == moOneBend_c::faceBend)
        for (UINT id : {static_cast<UINT>(useParentRadius), static_cast<UINT>(radiusValue)})
            GetDlgItem(id)->EnableWindow(FALSE);
    // Hidden, yet m_extra still goes through the record to finishFeatureEdit in the edit command.
    GetDlgItem(extraCheck)->ShowWindow(SW_HIDE);
    return TRUE;
}

int uiOneBendPage_c::applyPage(utStatus_c* status)
{
    if (!UpdateData(TRUE)) {
        if (status)
            status->set(smu_msg_out_of_range, utStatus_c::error);
        return 1;
    }
    // These fields go in first; the base calls then add the parent flags, radius and allowance and
    // run the command.
    uoOneBendDData_c* r = bendRecord();
    r->bendSense = m_sense ? 0 : 1;
    r->angle = m_angle;
    r->order = m_order;
    r->extra = m_extra;
    return uiBendGroupPage_c::applyPage(status);
}
