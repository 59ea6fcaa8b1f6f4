#pragma once
// MFC sits on Win32: the same integer types.

#include "win32_types.h"

// What the MFC stand-in (a shared library) exports.
#define KVOAFX_API __attribute__((visibility("default")))
