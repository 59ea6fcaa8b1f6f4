#pragma once
// The host's string table: message and keyword ids to texts. The modules name
// every text they show or look for by its id; the texts are the host's.

#include "afx.h"
#include "kvout_api.h"

// TRUE with the text of `id`; FALSE (text emptied) for an id the table lacks.
KVOUT_API BOOL ut_LoadString(UINT id, CString& text);
// The text of `id`, empty when the table lacks it.
KVOUT_API CString ut_String(UINT id);
// Adds or replaces the text of `id` (a module's resource library or a test).
KVOUT_API void ut_SetString(UINT id, const char* text);
