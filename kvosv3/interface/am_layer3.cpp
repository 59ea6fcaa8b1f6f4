/*
 * Implements the shared alias count, the registry of live systems and the trace output used by the
 * wrapper classes.
 */
#include "interface/am_layer3.h"

#include "interface/amTrace.h"

#include <cstdarg>
#include <cstdio>
#include <unordered_set>

namespace {

std::unordered_set<const ZEM3_dimension_system*>& live_systems()
{
    // Being local to the function, the set is built on first use, even if that happens during
    // static initialization elsewhere.
    static std::unordered_set<const ZEM3_dimension_system*> systems;
    return systems;
}

am_trace_sink3 trace_sink = nullptr;

}  // namespace

am_share3* am_share_join3(am_share3* share)
{
    ++share->count;
    return share;
}

bool am_share_leave3(am_share3* share)
{
    // After true the share is freed and must not be touched.
    if (--share->count > 0)
        return false;
    delete share;
    return true;
}

void am_register_system3(const ZEM3_dimension_system* s)
{
    if (s)
        live_systems().insert(s);
}

void am_unregister_system3(const ZEM3_dimension_system* s)
{
    live_systems().erase(s);
}

ZEM3_dimension_system* am_live_system3(ZEM3_dimension_system* s)
{
    // The pointer is only looked up, never followed, so a dangling one is fine.
    return s && live_systems().count(s) ? s : nullptr;
}

void set_am_trace_sink3(am_trace_sink3 sink)
{
    trace_sink = sink;
}

void amTrace(const char* format, ...)
{
    if (!trace_sink || !format)
        return;
    char line[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters plus the terminator.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    trace_sink(line);
}
