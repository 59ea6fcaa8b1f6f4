/*
 * Keeps the one process-wide context, built with its defaults on first use.
 */
#include "model/engine_context3.h"

engine_context3& current_context3()
{
    static engine_context3 context;
    return context;
}
