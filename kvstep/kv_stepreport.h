#pragma once
// Diagnostic entry points of the STEP add-in for the demo host: read a Part 21
// file into a node chart and describe it; write a small sample file; copy a
// file through the chart (read, write back, read the copy again). Each
// answers 1 on success, 0 with the error (code, number, message, place) in the
// report. What a reading leaves out of the records that refer to it (a
// referenced record or a partial entity without class) is reported as a
// warning line with the code, the records and the entities.

#include "kvstep_api.h"

#include <string>

KVOSTEP_API int kvstep_read_report(const char* path, std::string& report);
KVOSTEP_API int kvstep_write_sample(const char* path, std::string& report);
KVOSTEP_API int kvstep_copy_report(const char* in_path, const char* out_path, std::string& report);
