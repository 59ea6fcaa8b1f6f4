#pragma once
// Diagnostic entry points of the STEP add-in for the demo host: read a Part 21
// file into a node chart and describe it; write a small sample file. Each
// answers 1 on success, 0 with the error (code, number, message, place) in the
// report.

#include "kvstep_api.h"

#include <string>

KVOSTEP_API int kvstep_read_report(const char* path, std::string& report);
KVOSTEP_API int kvstep_write_sample(const char* path, std::string& report);
