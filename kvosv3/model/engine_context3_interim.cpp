// Interim: no public call loads a system's values yet, so the current values
// are one process-wide block holding the defaults (1e-8, 1e-11, level 1) that
// tests overwrite; and no pair table exists, so no two classes are paired.

#include "model/engine_context3.h"

engine_context3& current_context3()
{
    static engine_context3 context;
    return context;
}

int current_classes_paired3(int, int) { return 0; }
