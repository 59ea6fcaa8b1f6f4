// "kvohost step-export FILE [part|assembly]": puts the bundled part (a block
// with a through hole and one rounded edge) or an assembly of two of them side
// by side into the export application object, exports it through the STEP
// add-in's save callback (the one its install registered), and prints the
// file's header and the entities our reader finds; on a failed export, the
// logged code and message.

#include "host_command.h"
#include "step_addin.h"

#include "kv_access.h"
#include "kv_stepreport.h"
#include "occt_builders.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The demo's part and the assembly of two of its blocks, 50 mm apart (the
// model is in metres).
void set_model(bool assembly)
{
    auto part = std::make_shared<KV_AccPart>();
    part->add_body(std::make_shared<IBody>(occt_demo_block()));
    if (!assembly) {
        KV_AccPartMgr::TheMgr().set_part("block", part);
        return;
    }
    auto pair = std::make_shared<KV_AccAssembly>();
    pair->add_component(std::make_shared<KV_AccComponent>("left", part, FH_Transf()));
    pair->add_component(std::make_shared<KV_AccComponent>(
        "right", part, FH_Transf(FH_Matrix3(), FH_Pt3(0.05, 0.0, 0.0), 1.0, 0, 0, 0)));
    KV_AccPartMgr::TheMgr().set_assembly("pair", pair);
}

int export_model(const std::string& path, bool assembly)
{
    const step_addin& addin = load_step_addin();
    if (!addin.save) {
        std::printf("the STEP add-in is not loaded: %s\n", addin.error.c_str());
        return 1;
    }
    set_model(assembly);
    const KV_ErrorLogHandler* before = step_log_before();
    const int answer = addin.save(path.c_str());
    std::printf("stepfilesave(\"%s\") = %d (%s)\n", path.c_str(), answer,
                assembly ? "two blocks side by side" : "the block");
    if (!answer) {
        print_step_log(before);
        return 1;
    }
    std::string report;
    const int read = kvstep_read_report(path.c_str(), report);
    std::printf("%s", report.c_str());
    return read ? 0 : 1;
}

int run_step_export(const host_args& args)
{
    if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "part" && args[1] != "assembly")) {
        std::fprintf(stderr, "usage: kvohost step-export FILE [part|assembly]\n");
        return 2;
    }
    return export_model(args[0], args.size() == 2 && args[1] == "assembly");
}

int demo_step_export()
{
    demo_heading("step-export");
    const int part = export_model("step-export-part.stp", false);
    const int assembly = export_model("step-export-assembly.stp", true);
    return part || assembly ? 1 : 0;
}

host_command_registrar export_registrar(
    {"step-export",
     "export the bundled part (a 40 x 30 x 10 mm block with a 10 mm through hole and\n"
     "one vertical edge rounded with radius 5) or an assembly of two of them side by\n"
     "side through the STEP add-in's save callback; print the file's header and the\n"
     "entities our reader finds, or the logged error",
     230, run_step_export, demo_step_export, "FILE [part|assembly]", "kvohost step-export block.stp assembly"});

}  // namespace
