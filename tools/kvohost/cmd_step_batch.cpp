// "kvohost step-batch COMMAND": runs the STEP add-in's batch entry on the
// command ("FIRST PATH [FLAG] MODE DISPOSITION": mode "r" reads, any other
// writes the active part) and prints what it answers and the command buffer
// afterwards (a read leaves the disposition text KVOIGS returned).

#include "host_command.h"
#include "step_addin.h"

#include "kv_access.h"
#include "kv_build.h"
#include "occt_builders.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

int run_batch(const std::string& command)
{
    const step_addin& addin = load_step_addin();
    if (!addin.batch) {
        std::printf("the STEP add-in is not loaded: %s\n", addin.error.c_str());
        return 1;
    }
    std::vector<char> buffer(256, '\0');
    std::strncpy(buffer.data(), command.c_str(), buffer.size() - 1);
    const KV_ErrorLogHandler* before = step_log_before();
    const int answer = addin.batch(buffer.data(), addin.application);
    std::printf("RunKvoStepDLL(\"%s\") = %d, the buffer afterwards: \"%s\"\n", command.c_str(), answer,
                buffer.data());
    if (answer == 1)
        print_step_log(before);
    return answer == 1 ? 0 : 1;
}

int run_step_batch(const host_args& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kvohost step-batch \"COMMAND\"\n");
        return 2;
    }
    return run_batch(args[0]);
}

// The bundled block written and read back through the batch entry.
int demo_step_batch()
{
    demo_heading("step-batch");
    auto part = std::make_shared<KV_AccPart>();
    part->add_body(std::make_shared<IBody>(occt_demo_block()));
    KV_AccPartMgr::TheMgr().set_part("block", part);
    const int wrote = run_batch("x step-batch.step - w 0,0,0");
    KV_DesPartMgr::TheMgr().clear();
    const int read = run_batch("x step-batch.step 0 r 1,0,0");
    std::printf("  the read built %zu part(s)\n", KV_DesPartMgr::TheMgr().made().size());
    return wrote || read ? 1 : 0;
}

host_command_registrar batch_registrar(
    {"step-batch",
     "run the STEP add-in's batch entry on COMMAND (\"FIRST PATH [FLAG] MODE DISPOSITION\":\n"
     "mode r reads PATH, with the resource library when FLAG is 0; another mode writes\n"
     "the active part) and print its answer and the command buffer afterwards",
     250, run_step_batch, demo_step_batch, "COMMAND", "kvohost step-batch \"x step-batch.step 1 r 0,0,0\""});

}  // namespace
