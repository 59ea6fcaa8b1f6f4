#pragma once
// The host's resource libraries: the language folder of a module (the host
// setting KVO_LANGUAGE_FOLDER; empty when unset) and loading a resource
// library from it.

#include "afx.h"
#include "kvout_api.h"

// The language folder the module's resources live in (the same for every module).
KVOUT_API CString su_GetLangDirForDLL(HMODULE module);
// The loaded library at the path, or null when it cannot be loaded. The flags
// are the host's (0: load it whole).
KVOUT_API HMODULE su_LoadResourceDLL(const char* path, int flags);
