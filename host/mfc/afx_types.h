#pragma once
// MFC sits on Win32: the same integer types.

#include "win32_types.h"
