#pragma once
// The host's resource libraries: the language folder of a module (the host
// setting KVO_LANGUAGE_FOLDER, one folder for the installation; empty when
// unset) and loading a resource library from it (a shared library, loaded
// with dlopen).

#include "afx.h"
#include "kvout_api.h"

// The language folder the module's resources live in (the same for every module).
KVOUT_API CString su_GetLangDirForDLL(HMODULE module);
// The loaded library at the path ("/" or "\" between folders), or null when it
// cannot be loaded. A name without an extension gets ".so", as the platform's
// loader gives one; a bare name is not searched for on the library path. The
// flags are the host's (0: load it whole).
KVOUT_API HMODULE su_LoadResourceDLL(const char* path, int flags);
