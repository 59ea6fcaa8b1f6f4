/*
 * Attaches the linked sheet-metal module to the host once: it finds the file that holds
 * KvoSMUAttach, points KVO_LANGUAGE_FOLDER at that file's folder unless it is already set, then
 * calls the attach export. The result is kept, so a refusal is not retried.
 */
#include "sheetmetal_module.h"

#include "kvosmu.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace {
int start()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&KvoSMUAttach), &info) || !info.dli_fname) {
        std::fprintf(stderr, "kvoSMU: the module's file cannot be found\n");
        return 0;
    }
    const std::string file = info.dli_fname;
    if (!std::getenv("KVO_LANGUAGE_FOLDER")) {
        const size_t slash = file.find_last_of('/');
        ::setenv("KVO_LANGUAGE_FOLDER", slash == std::string::npos ? "." : file.substr(0, slash).c_str(), 1);
    }
    // RTLD_NOLOAD answers a handle only for a library already in the process, so no second copy
    // with its own state is loaded.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!module) {
        std::fprintf(stderr, "kvoSMU: %s cannot be opened: %s\n", file.c_str(), dlerror());
        return 0;
    }
    auto attach = reinterpret_cast<int (*)(void*)>(dlsym(module, "KvoSMUAttach"));
    const int answer = attach ? attach(module) : 0;
    if (!answer)
        std::fprintf(stderr, "kvoSMU refused to load: no usable resource library kvosmures in %s\n",
                     std::getenv("KVO_LANGUAGE_FOLDER"));
    // The demo host links the module: the handle only counts a reference.
    dlclose(module);
    return answer;
}
}  // namespace

bool sheetmetal_module_loaded()
{
    static const int loaded = start();
    return loaded == 1;
}
