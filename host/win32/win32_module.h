#pragma once
// Loaded modules: a module is a shared library and its handle the one dlopen
// gives; an exported function is found by name.

#include "win32_types.h"

typedef void (*FARPROC)();

// C functions, as the platform's are (found by their plain names).
extern "C" {
// The function `name` exported by `module`; null when the module does not export it.
KVOWIN32_API FARPROC GetProcAddress(HMODULE module, const char* name);
// Unloads a module loaded with dlopen (or the host's loader); TRUE when done.
KVOWIN32_API BOOL FreeLibrary(HMODULE module);
}
