#pragma once
// The entry points of the sheet-metal commands, as the host's command and
// macro framework calls them.

#include "kvosmu_api.h"

class CCmdUI;
class uiModelDoc_c;

// What `InsertBendsAPI` receives: the fields of the host's record, in its
// order (the 32-bit layout of the host is not kept).
struct InsertBendsParams {
    uiModelDoc_c* document;
    double bendRadius;      // below 0: the radius follows the parent's
    const char* tableName;  // the bend table, used when the allowance kind is 0 (null: none)
    double kFactor;         // 0 or more: kind 1 with this K-factor
    double allowance;       // with a negative K-factor, above -1: kind 2 with this value
    int autoRelief;         // nonzero: automatic relief at bend ends
    double reliefRatio;     // its ratio
};

// What `OnUpdateSMCommand` receives: the document and the menu or tool-bar
// item whose state it sets (the command id is the item's).
struct SMCommandUpdate {
    uiModelDoc_c* document;
    CCmdUI* item;
};

// What `OnSMCommand` receives.
struct SMCommandRun {
    uiModelDoc_c* document;
    int commandId;
};

extern "C" {
// Sets the enabled and checked state of a sheet-metal command's item; always 1.
KVOSMU_API int OnUpdateSMCommand(SMCommandUpdate* record);
// Runs a sheet-metal command (flat pattern on and off 33404, before the
// sheet-metal feature and back 33405, bend order 33406); 0 when the document
// is no part document with a sheet-metal feature, else 1.
KVOSMU_API int OnSMCommand(SMCommandRun* record);
// The module's start-up, which the host calls right after loading it (the
// module handle dlopen gave): the resource library "kvosmures" of the language
// folder is loaded and initialised and the sheet-metal classes registered
// with the host's user interface. 0 refuses the load (nothing stays
// registered): the host unloads the module. Unloading takes the registrations back.
KVOSMU_API int KvoSMUAttach(void* module);

// Opens the sheet-metal page to insert bends on the selected face; 1 when
// opened, 0 when refused (with its message).
KVOSMU_API int OnInsertUnbend(uiModelDoc_c* document);
// Inserts bends without a user interface as the record says and records the
// macro line; always 1 (nothing is made without a selected face).
KVOSMU_API int InsertBendsAPI(const InsertBendsParams* params);
}
