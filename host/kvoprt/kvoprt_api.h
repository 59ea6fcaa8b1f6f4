#pragma once
// What the host's part library (a shared library) exports.
#define KVOPRT_API __attribute__((visibility("default")))
