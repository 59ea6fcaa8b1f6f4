#include "suResource.h"

#include <cstdlib>
#include <dlfcn.h>
#include <string>

CString su_GetLangDirForDLL(HMODULE)
{
    const char* folder = std::getenv("KVO_LANGUAGE_FOLDER");
    return CString(folder ? folder : "");
}

HMODULE su_LoadResourceDLL(const char* path, int)
{
    if (!path || !*path)
        return nullptr;
    std::string file(path);
    for (char& c : file)
        if (c == '\\')
            c = '/';
    const size_t slash = file.find_last_of('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    if (name.empty())
        return nullptr;
    if (name.find('.') == std::string::npos)
        file += ".so";
    // A bare name would make dlopen search the library path: a resource
    // library is only ever taken from the folder it is named in.
    if (file.find('/') == std::string::npos)
        file = "./" + file;
    return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}
