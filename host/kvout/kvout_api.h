#pragma once
// What the host's utility library (a shared library, one copy in the process)
// exports.

#define KVOUT_API __attribute__((visibility("default")))
