#pragma once
// The debug transmit file: the whole problem of one system as keyword records.

class system_core3;

// 1 when the file was written, 0 when it could not be.
int write_transmit_file3(system_core3& core, const char* file_name);
