/*
 * Looks up symbols and closes libraries through the dynamic loader, passing the module handle on
 * as its handle.
 */
#include "win32_module.h"

#include <dlfcn.h>

FARPROC GetProcAddress(HMODULE module, const char* name)
{
    if (!module || !name)
        return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(reinterpret_cast<void*>(module), name));
}

BOOL FreeLibrary(HMODULE module)
{
    return module && dlclose(reinterpret_cast<void*>(module)) == 0 ? TRUE : FALSE;
}
