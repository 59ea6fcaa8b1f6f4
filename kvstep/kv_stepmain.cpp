// The add-in's entry points: the install at load and the batch entry, which
// parses its command, loads the resource library and runs a transfer.

#include "kvstep.h"

#include "acc_step/kv_accstepsave.h"
#include "des_step/kv_desstepopen.h"
#include "entities/st_nodechart.h"
#include "kv_steppath.h"
#include "kvif_application.h"
#include "kvoigs.h"
#include "suResource.h"

#include <cstring>
#include <string>

namespace {

// What the batch entry hands back is copied into a buffer of this size.
constexpr std::size_t command_buffer_size = 256;

// The last word of the text (after its last blank), the text cut before that blank.
std::string take_last_word(std::string& text)
{
    const std::size_t blank = text.rfind(' ');
    if (blank == std::string::npos) {
        std::string word = text;
        text.clear();
        return word;
    }
    std::string word = text.substr(blank + 1);
    text.erase(blank);
    return word;
}

// The resource library of the language folder, activated for the messages.
void load_resources()
{
    const std::string path = std::string(su_GetLangDirForDLL(nullptr)) + "/" + "kvostepres" + ".so";
    KV_Message_Mgr::activate(su_LoadResourceDLL(path.c_str(), 0));
}

}  // namespace

int InitUserDLL3(IKvoMain* application)
{
    KvifApplication::Install(application, 1);
    return 97001;
}

int RunKvoStepDLL(char* command, IKvoMain* application)
{
    if (!command || command[0] == '\0')
        return 0;
    std::string rest = command;
    std::string disposition = take_last_word(rest);
    const std::string mode = take_last_word(rest);
    const bool read = mode == "r";
    bool resources = true;
    if (read) {
        const std::size_t blank = rest.rfind(' ');
        resources = (blank == std::string::npos ? rest : rest.substr(blank + 1)) == "0";
    } else {
        st_set_primary_index(0);
    }
    // The path: after the first word, cut after ".step" in its file name;
    // without ".step" the whole remaining text.
    const std::size_t first = rest.find(' ');
    const std::string path = kvst_cut_after_extension(first == std::string::npos ? std::string() : rest.substr(first + 1),
                                                      ".step");
    const KV_ProcName name(path);
    KvifApplication::Install(application, 0);
    if (resources)
        load_resources();
    if (!read) {
        save_step_file(name);
        return 1;
    }
    KvifApplication& app = KvifApplication::TheApp();
    int d1 = 1, d4 = 4, d5 = 5, d8 = 8;
    getDispositions(disposition.c_str(), d1, app.disposition_a, app.disposition_b, d4, d5, app.disposition_c,
                    app.disposition_d, d8);
    open_step_file(name);
    returnDispositions(d1, app.disposition_a, app.disposition_b, d4, d5, app.disposition_c, app.disposition_d, d8,
                       disposition);
    const std::size_t length = std::min(disposition.size(), command_buffer_size - 1);
    std::memcpy(command, disposition.data(), length);
    command[length] = '\0';
    return 1;
}
