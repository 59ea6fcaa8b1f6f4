// "kvohost step-import FILE": reads a STEP file through the STEP add-in's
// open callback into the host's model and prints the parts and assemblies it
// built (names, placements, each body's solids, faces, volume in mm3 and
// validity); on a refusal, the logged code and message.

#include "host_command.h"
#include "step_addin.h"

#include "kv_build.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

std::string quoted_name(const Kv_DesComponent& component)
{
    return "'" + component.saved_name() + "'";
}

// What the import made, in the order made, each with a number to refer to it.
void print_made()
{
    std::map<const Kv_DesComponent*, int> number;
    for (const auto& made : KV_DesPartMgr::TheMgr().made())
        number[made.get()] = static_cast<int>(number.size()) + 1;
    for (const auto& made : KV_DesPartMgr::TheMgr().made()) {
        const Kv_DesComponent& component = *made;
        const char* state = component.released() ? "released"
                            : component.closed()  ? "saved and closed"
                            : component.saved()   ? "saved, open"
                                                  : "open, not saved";
        if (!component.is_assembly()) {
            const auto& part = static_cast<const KV_DesPart&>(component);
            std::printf("  %d part %s (%s)", number[&component], quoted_name(component).c_str(), state);
            if (part.body() && !part.body()->shape().is_null()) {
                const occt_measure measure = occt_measure_of(part.body()->shape(), true);
                std::printf(": %d solid(s), %d shell(s), %d faces, %.6g mm3, %s", measure.solids, measure.shells,
                            measure.faces, measure.solids ? measure.volume * 1e9 : 0.0,
                            measure.valid ? "valid" : "not valid");
            }
            std::printf("\n");
            continue;
        }
        const auto& assembly = static_cast<const KV_DesAssembly&>(component);
        std::printf("  %d assembly %s (%s) of %zu components:\n", number[&component], quoted_name(component).c_str(),
                    state, assembly.components().size());
        for (const KV_DesAssembly::placed& entry : assembly.components()) {
            const FH_Pt3& at = entry.transform.translation();
            std::printf("      %d %s at (%.6g, %.6g, %.6g) mm\n", number[entry.component],
                        quoted_name(*entry.component).c_str(), at.x() * 1e3, at.y() * 1e3, at.z() * 1e3);
        }
    }
}

// The bodies under a component, placed by the transforms down to them.
void add_placed(const Kv_DesComponent& component, const FH_Transf& at, int& solids, double& volume)
{
    if (component.is_assembly()) {
        for (const KV_DesAssembly::placed& entry : static_cast<const KV_DesAssembly&>(component).components())
            add_placed(*entry.component, at.mult(entry.transform), solids, volume);
        return;
    }
    const auto& part = static_cast<const KV_DesPart&>(component);
    if (!part.body() || part.body()->shape().is_null())
        return;
    const occt_measure measure = occt_measure_of(occt_placed(part.body()->shape(), at), true);
    solids += measure.solids;
    if (measure.solids)
        volume += measure.volume;
}

// What stays open (top-level assemblies, parts that are no component), placed.
void print_placed_total()
{
    int solids = 0;
    double volume = 0.0;
    for (const auto& made : KV_DesPartMgr::TheMgr().made())
        if (!made->closed() && !made->released())
            add_placed(*made, FH_Transf(), solids, volume);
    std::printf("  placed: %d solid(s), %.6g mm3\n", solids, volume * 1e9);
}

int import_file(const std::string& path)
{
    const step_addin& addin = load_step_addin();
    if (!addin.open) {
        std::printf("the STEP add-in is not loaded: %s\n", addin.error.c_str());
        return 1;
    }
    KV_DesPartMgr::TheMgr().clear();
    const KV_ErrorLogHandler* before = step_log_before();
    const int answer = addin.open(path.c_str());
    std::printf("stepfileopen(\"%s\") = %d\n", path.c_str(), answer);
    print_made();
    print_placed_total();
    if (!answer) {
        print_step_log(before);
        return 1;
    }
    return 0;
}

int run_step_import(const host_args& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kvohost step-import FILE\n");
        return 2;
    }
    return import_file(args[0]);
}

// The files the export step wrote, read back.
int demo_step_import()
{
    demo_heading("step-import");
    const int part = import_file("step-export-part.stp");
    const int assembly = import_file("step-export-assembly.stp");
    return part || assembly ? 1 : 0;
}

host_command_registrar import_registrar(
    {"step-import",
     "read a STEP file through the STEP add-in's open callback into the host's model\n"
     "and print the parts and assemblies built (names, placements, each body's solids,\n"
     "faces, volume in mm3 and validity), or the logged error",
     240, run_step_import, demo_step_import, "FILE", "kvohost step-import step-export-assembly.stp"});

}  // namespace
