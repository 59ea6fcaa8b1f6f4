/*
 * Opens the STEP add-in, lets its init function register file types on a host application object,
 * and resolves those registrations to plain function pointers. The init call must come before the
 * callback lookup, which reads the names it registered. The outcome, failure included, is cached
 * for the process. The log functions compare the last error log before and after a transfer to
 * tell whether a new one was made.
 */
#include "step_addin.h"

#include "kv_errorlog.h"
#include "kvo_host_objects.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {

// The callback registered under the file type, found by the name after "@".
void* callback_of(void* library, const KvoHostApplication& app, bool save)
{
    for (const KvoHostApplication::file_type& type : app.fileTypes)
        if (type.save == save) {
            // A callback "library@name" is looked up as "name"; without an "@" the answer is null.
            // Only the first type matching the save flag is tried.
            const std::size_t at = type.callback.find('@');
            return at == std::string::npos ? nullptr : dlsym(library, type.callback.substr(at + 1).c_str());
        }
    return nullptr;
}

step_addin load()
{
    step_addin addin;
    void* library = dlopen("libKvoStep.so", RTLD_NOW);
    if (!library) {
        addin.error = dlerror();
        return addin;
    }
    using init_function = int (*)(IKvoMain*);
    auto init = reinterpret_cast<init_function>(dlsym(library, "InitUserDLL3"));
    if (!init) {
        addin.error = "libKvoStep.so has no InitUserDLL3";
        return addin;
    }
    if (!std::getenv("KVO_LANGUAGE_FOLDER")) {
        Dl_info where{};
        if (dladdr(reinterpret_cast<void*>(init), &where) && where.dli_fname) {
            std::string folder = where.dli_fname;
            folder = folder.substr(0, folder.find_last_of('/'));
            ::setenv("KVO_LANGUAGE_FOLDER", folder.c_str(), 0);
        }
    }
    // The application lives as long as the host.
    auto* app = new KvoHostApplication;
    // KVO_LANGUAGE_FOLDER is settled above, before the add-in's code runs here.
    init(app);
    addin.application = app;
    addin.save = reinterpret_cast<int (*)(const char*)>(callback_of(library, *app, true));
    addin.open = reinterpret_cast<int (*)(const char*)>(callback_of(library, *app, false));
    addin.batch = reinterpret_cast<int (*)(char*, IKvoMain*)>(dlsym(library, "RunKvoStepDLL"));
    if (!addin.save || !addin.open || !addin.batch)
        addin.error = "the add-in registered no save or open callback the host can find";
    return addin;
}

}  // namespace

const step_addin& load_step_addin()
{
    static const step_addin addin = load();
    return addin;
}

const KV_ErrorLogHandler* step_log_before()
{
    return KV_ErrorLogHandler::last();
}

void print_step_log(const KV_ErrorLogHandler* before)
{
    const KV_ErrorLogHandler* log = KV_ErrorLogHandler::last();
    // An unchanged pointer means no new log, so older entries are not printed as this transfer's.
    if (!log || log == before) {
        std::printf("  nothing logged: the file could not be opened\n");
        return;
    }
    for (const KV_LogEntry& entry : log->entries())
        std::printf("  logged %s (%u) \"%s\"%s%s\n", entry.code.c_str(), entry.number, entry.message.c_str(),
                    entry.where.empty() ? "" : " at ", entry.where.c_str());
}
