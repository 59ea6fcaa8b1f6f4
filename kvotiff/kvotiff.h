#pragma once
// Entry points of the TIFF add-in (libkvotiff.so).

#include "kvo_host_interfaces.h"
#include "kvotiff_api.h"
#include "tiff_application.h"

extern "C" {
// -1 when the application object already exists, else 97001.
KVOTIFF_API int InitUserDLL3();
// One request: 1 for an empty command string, else the result of the save
// ("w") or open (any other mode word): 1 success, 0 failure.
KVOTIFF_API int RunKvoTIFDLL(const char* command, IKvoMain* application);
// The application object, or null before the first request.
KVOTIFF_API tiffApplication* getTifApp();
}
