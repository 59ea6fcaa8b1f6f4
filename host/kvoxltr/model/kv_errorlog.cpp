/*
 * Collects posted errors and failed assertions in one process-wide log that stands in as the
 * BL_Error manager from install until close, which puts the previous manager back.
 */
#include "kv_errorlog.h"

namespace {

std::unique_ptr<KV_ErrorLogHandler>& installed_log()
{
    static std::unique_ptr<KV_ErrorLogHandler> log;
    return log;
}

}  // namespace

KV_ErrorLogHandler::KV_ErrorLogHandler(const char* name, const KV_ProcName& path, int mode)
    : name_(name ? name : ""), path_(path.text().str()), mode_(mode)
{
}

KV_ErrorLogHandler::~KV_ErrorLogHandler()
{
    if (!closed_ && BL_Error::Mgr() == this)
        BL_Error::install(previous_manager_);
}

KV_ErrorLogHandler* KV_ErrorLogHandler::install(const char* name, const KV_ProcName& path, int mode)
{
    std::unique_ptr<KV_ErrorLogHandler>& log = installed_log();
    // Closing the old log first restores the manager beneath it; otherwise the new log would save
    // as previous the very object the reset destroys.
    if (log && !log->closed_)
        log->close(0);
    log.reset(new KV_ErrorLogHandler(name, path, mode));
    log->previous_manager_ = BL_Error::install(log.get());
    return log.get();
}

KV_ErrorLogHandler* KV_ErrorLogHandler::errApp()
{
    const std::unique_ptr<KV_ErrorLogHandler>& log = installed_log();
    return log && !log->closed_ ? log.get() : nullptr;
}

const KV_ErrorLogHandler* KV_ErrorLogHandler::last()
{
    // Unlike errApp, this also returns a closed log, so its entries can be read until the next
    // install.
    return installed_log().get();
}

void KV_ErrorLogHandler::post(const BL_Error& error)
{
    if (!closed_)
        entries_.push_back({error.code(), error.number(), error.message(), error.where()});
}

void KV_ErrorLogHandler::close(int ok)
{
    // The first close decides the result; later calls change nothing.
    if (closed_)
        return;
    closed_ = true;
    ok_ = ok ? 1 : 0;
    // A manager installed on top of this log is left in place.
    if (BL_Error::Mgr() == this)
        BL_Error::install(previous_manager_);
}

void KV_ErrorLogHandler::report(const char* file, int line, const char* condition)
{
    assertions_.push_back(std::string(file) + ":" + std::to_string(line) + " (" + condition + ")");
}
