// "kvohost libraries": the deliverables this host has loaded.

#include "host_command.h"

#include <link.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const deliverables[] = {"libkvosv.so", "libkvosv3.so", "libKvoStep.so",
                                    "libkvosmm.so", "libkvoSMU.so", "libkvotiff.so"};

// Callback for dl_iterate_phdr, run once per loaded object. The data pointer carries the caller's
// int counter, and returning 0 keeps the iteration going, where a nonzero value would end it
// early.
int note_library(dl_phdr_info* info, size_t, void* data)
{
    auto* found = static_cast<int*>(data);
    const char* path = info->dlpi_name;
    // The main program is usually reported with an empty name, so there is nothing to compare.
    if (!path || !*path)
        return 0;
    // Only the part after the last slash is compared, and it must match exactly, so a name with a
    // version suffix is not counted.
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    for (const char* d : deliverables) {
        if (std::strcmp(base, d) == 0) {
            std::printf("  %s (%s)\n", d, path);
            ++*found;
        }
    }
    return 0;
}

int run_libraries(const host_args&)
{
    std::printf("deliverables loaded:\n");
    int found = 0;
    dl_iterate_phdr(note_library, &found);
    if (found == 0)
        std::printf("  (none yet)\n");
    return 0;
}

int demo_libraries()
{
    demo_heading("libraries");
    return run_libraries({});
}

host_command_registrar registrar({"libraries", "list the deliverables (lib*.so) the host has loaded, with their paths", 0,
                                  run_libraries, demo_libraries, "", "kvohost libraries"});

}  // namespace
