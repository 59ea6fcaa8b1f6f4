#pragma once
// The trace sink of the assembly wrapper: printf-style lines that are
// discarded (a test may install a sink that keeps them).

#include "interface/kvosv3_api.h"

KVOSV3_API void amTrace(const char* format, ...);
