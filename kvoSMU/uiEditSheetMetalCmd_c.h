#pragma once
// Editing a sheet-metal feature's definition: started from the selection, it
// opens the sheet with the page that fits the feature's class; made by a
// page's apply or cancel, it writes the page's edit record into the feature
// or ends the edit without change.

#include "uiCommands.h"

class moSheetMetalCommon_c;
class uoBendDData_c;

class uiEditSheetMetalCmd_c : public uiEditFeatDefCmd_c {
public:
    // The record (not owned) is the page's; none when started from the selection.
    uiEditSheetMetalCmd_c(uiModelDoc_c* document, moSheetMetalCommon_c* feature, uoBendDData_c* record);
    ~uiEditSheetMetalCmd_c() override;
    // An edit through the pages keeps no undo record of its own.
    CObject* createUndoObject() override { return nullptr; }
    // Action 1 applies the record to the feature, any other ends the edit.
    utStatus_c onDialogDone(CDialog* page, int action) override;
    // Opens the property sheet with the feature's page; deletes the command.
    void startRun() override;

private:
    moSheetMetalCommon_c* m_feature;
    uoBendDData_c* m_record;
};
