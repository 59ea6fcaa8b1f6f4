// libFuzzer target: mutated TIFF files through the add-in's open request, as
// the host would make it, into a document of the host's automation objects.

#include "afx_message.h"
#include "kvo_host_objects.h"
#include "kvotiff.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

struct fuzz_host {
    KvoHostApplication* app = new KvoHostApplication;
    // In the folder the target runs in (scripts/fuzz gives it a scratch one);
    // removed after each input.
    std::string path = "kvotiff-open-fuzz-" + std::to_string(getpid()) + ".tif";
    std::string command = "x " + path + " a r";

    fuzz_host()
    {
        app->registerRunning();
        auto* view = new KvoHostView(CreateImageWindow(4, 4));
        auto* doc = new KvoHostDocument(view);
        app->setActiveDocument(doc);
        doc->Release();
        view->Release();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz_host host;
    FILE* f = std::fopen(host.path.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    RunKvoTIFDLL(host.command.c_str(), host.app);
    std::remove(host.path.c_str());
    afx_clear_shown_messages();
    return 0;
}
