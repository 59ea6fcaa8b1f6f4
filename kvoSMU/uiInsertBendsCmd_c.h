#pragma once
// Insert bends: the command that turns a part into a sheet-metal part (a
// sheet-metal feature when there is none, a flatten with its sketch, a
// process-bends feature with its sketch) from an edit record, and records the
// macro line.

#include "uiCommands.h"
#include "utStatus_c.h"

#include <string>

class moCompFace_c;
class moFeature_c;
class moPart_c;
class moProfileFeature_c;
class moSheetMetal_c;
class moSheetMetalCommon_c;
class uiModelDoc_c;
class uoSheetMetalDData_c;

class uiInsertBendsCmd_c : public uiInsertFeatureCommand_c {
public:
    // On the document with no feature; the record is not owned.
    uiInsertBendsCmd_c(uiModelDoc_c* document, uoSheetMetalDData_c* record);
    ~uiInsertBendsCmd_c() override;
    // Makes the features on the selected face, records the macro line, finishes.
    utStatus_c onDialogDone(CDialog* page, int action) override;

private:
    uoSheetMetalDData_c* m_record;
};

// The shared creation: the first new feature goes to `first`; answers the status.
utStatus_c insertSheetMetalFeatures(utStatus_c& status, uiModelDoc_c* document, moCompFace_c* face,
                                    uoSheetMetalDData_c* record, moFeature_c** first);
// The bend sketch of a bend-group feature, on the fixed face's plane.
moProfileFeature_c* makeBendSketch(moPart_c* part, moSheetMetal_c* sm, moSheetMetalCommon_c* owner);
// The argument text of the macro line for a record (C locale; the table name
// with its double quotes and backslashes escaped).
std::string smu_macro_arguments(uoSheetMetalDData_c* record);
