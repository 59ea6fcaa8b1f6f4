#pragma once
// The error log of a transfer. A transfer installs a log, posts to it every
// error that ends it (code, number, message and place), and closes it with
// ok = 1 or 0. Assertions of the framework reach the open log through the
// error manager. The last log stays readable after its close, for the host
// to show what happened.

#include "kvoxltr_model_api.h"

#include "bl_error.h"
#include "kv_procname.h"

#include <memory>
#include <string>
#include <vector>

struct KV_LogEntry {
    std::string code;
    unsigned number = 0;
    std::string message;
    std::string where;
};

class KVOXLTR_MODEL_API KV_ErrorLogHandler : public BL_Error::Manager {
public:
    // A new log for the transfer `name` of the file (mode 0 export, 1 import),
    // installed in place of the previous one; it receives the assertions.
    static KV_ErrorLogHandler* install(const char* name, const KV_ProcName& path, int mode);
    // The installed log while it is open; null before the first install and
    // after its close.
    static KV_ErrorLogHandler* errApp();
    // The log installed last, open or closed; null before the first install.
    static const KV_ErrorLogHandler* last();

    void post(const BL_Error& error);
    // Ends the log (ok 1: the transfer succeeded) and the receiving of assertions.
    void close(int ok);

    void report(const char* file, int line, const char* condition) override;

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    int mode() const { return mode_; }
    const std::vector<KV_LogEntry>& entries() const { return entries_; }
    // "file:line (condition)" of each assertion reported while open.
    const std::vector<std::string>& assertions() const { return assertions_; }
    bool closed() const { return closed_; }
    int ok() const { return ok_; }

    ~KV_ErrorLogHandler() override;

private:
    KV_ErrorLogHandler(const char* name, const KV_ProcName& path, int mode);
    std::string name_;
    std::string path_;
    int mode_;
    std::vector<KV_LogEntry> entries_;
    std::vector<std::string> assertions_;
    bool closed_ = false;
    int ok_ = 0;
    BL_Error::Manager* previous_manager_ = nullptr;
};
