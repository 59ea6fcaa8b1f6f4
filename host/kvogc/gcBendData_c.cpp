#include "gcBendData_c.h"

// Out of line: the record's virtual table and type live in this library only.
gcBendData_c::~gcBendData_c() = default;
