#pragma once
// The STEP add-in as the demo host loads it: libKvoStep.so opened with
// dlopen, installed through InitUserDLL3 with the host's application object,
// and the file-type callbacks it registered found by the names after their
// "@". The language folder (the resource library's) is the add-in's own
// folder unless KVO_LANGUAGE_FOLDER says otherwise.

#include <string>

struct IKvoMain;

struct step_addin {
    int (*save)(const char* path) = nullptr;
    int (*open)(const char* path) = nullptr;
    int (*batch)(char* command, IKvoMain* application) = nullptr;
    IKvoMain* application = nullptr;
    std::string error;  // why the add-in could not be loaded
};

// Loaded once; later calls answer the same.
const step_addin& load_step_addin();

class KV_ErrorLogHandler;

// The error log a transfer will replace: the one in place before it.
const KV_ErrorLogHandler* step_log_before();
// The transfer's logged errors, one line each ("  logged CODE (n) "message" at
// place"); when the transfer made no log of its own (the log in place is still
// `before`), a line saying that the file could not be opened.
void print_step_log(const KV_ErrorLogHandler* before);
