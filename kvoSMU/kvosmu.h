#pragma once
// The entry points of the sheet-metal commands, as the host's command and
// macro framework calls them.

#include "kvosmu_api.h"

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

extern "C" {
// Opens the sheet-metal page to insert bends on the selected face; 1 when
// opened, 0 when refused (with its message).
KVOSMU_API int OnInsertUnbend(uiModelDoc_c* document);
// Inserts bends without a user interface as the record says and records the
// macro line; always 1 (nothing is made without a selected face).
KVOSMU_API int InsertBendsAPI(const InsertBendsParams* params);
}
