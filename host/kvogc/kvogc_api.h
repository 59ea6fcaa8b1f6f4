#pragma once
// What the host's geometry-kernel library (the shared target of kvogc: one
// copy of its records in the process) exports.

#define KVOGC_API __attribute__((visibility("default")))
