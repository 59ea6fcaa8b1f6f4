#pragma once
// The bend parameter pages: the bend radius and the allowance (bend table,
// K-factor or allowance value) of a sheet-metal feature being inserted or
// edited, with the bend tables of the language folder; the group page adds
// the check boxes that make a feature follow its parent's radius or
// allowance. A page edits its edit record; its OK and Cancel run the command
// that applies the record.

#include "uiPages.h"
#include "uoBendDData_c.h"

#include <vector>

class moBendAllowData_c;
class moSheetMetalCommon_c;
class uiFeatureCommand_c;

// The command a page runs: insert (no feature) or edit definition
// (uiEditSheetMetalCmd_c). A test may install a factory of its own for the
// edit command, to see what a page hands over.
using smu_edit_command_factory = uiFeatureCommand_c* (*)(uiModelDoc_c* document, moSheetMetalCommon_c* feature,
                                                         uoBendDData_c* record);
void smu_set_edit_command_factory(smu_edit_command_factory factory);
uiFeatureCommand_c* smu_make_page_command(uiModelDoc_c* document, moSheetMetalCommon_c* feature, uoBendDData_c* record);

class uiBendParamPage_c : public uiModelessPropPage_c {
public:
    enum : UINT {
        kindTable = 1687, kindKfactor = 1688, kindAllowance = 1691, tableList = 1686, kfactorText = 1685,
        radiusValue = 1293, allowanceValue = 1690
    };
    // With a feature the record is set from the feature's bend data (a copy);
    // the page owns the record.
    uiBendParamPage_c(UINT templateId, uiModelDoc_c* document, moSheetMetalCommon_c* feature, uoBendDData_c* record);
    ~uiBendParamPage_c() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;
    int applyPage(utStatus_c* status) override;
    void cancelPage() override;

    uoBendDData_c* record() const { return m_record; }
    moSheetMetalCommon_c* feature() const { return m_feature; }
    CComboBox& tables() { return m_list; }
    int kind() const { return m_kind; }
    double radiusShown() const { return m_radius; }
    double allowanceShown() const { return m_allowance; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Fills the allowance controls from the allowance in force of the record.
    void fillAllowance();
    // Applies the controls to the record; 0 with a status (when given) on failure.
    int applyAllowance(utStatus_c* status);
    void enableByKind();
    const moUnit_c* lengthUnit() const;

    double m_radius = 0.0;     // the bend radius shown
    double m_allowance = 0.0;  // the allowance value shown

private:
    CComboBox m_list;
    CString m_kText;
    int m_kind = 1;
    uoBendDData_c* m_record;
    moSheetMetalCommon_c* m_feature;
    std::vector<CString> m_files;  // the file of each list entry
};

class uiBendGroupPage_c : public uiBendParamPage_c {
public:
    enum : UINT { useParentRadius = 1717, useParentAllowance = 1716 };
    uiBendGroupPage_c(UINT templateId, uiModelDoc_c* document, moSheetMetalCommon_c* feature, uoBendDData_c* record);

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;
    int applyPage(utStatus_c* status) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // The record follows what the check boxes say; the controls show it.
    void updateFlags();

    int m_parentRadius = 0;
    int m_parentAllowance = 0;
};
