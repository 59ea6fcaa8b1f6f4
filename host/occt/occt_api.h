#pragma once
// What the OpenCASCADE adapter of the host stand-ins (a shared library, one
// copy in the process) exports.

#define KVOOCCT_API __attribute__((visibility("default")))
