#include "suResource.h"

#include <cstdlib>
#include <dlfcn.h>

CString su_GetLangDirForDLL(HMODULE)
{
    const char* folder = std::getenv("KVO_LANGUAGE_FOLDER");
    return CString(folder ? folder : "");
}

HMODULE su_LoadResourceDLL(const char* path, int)
{
    if (!path || !*path)
        return nullptr;
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}
