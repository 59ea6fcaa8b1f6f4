#pragma once
// What the assembly wrapper keeps for itself: the count of aliases an object
// shares with its copies, the registry of live systems (so that an object
// outliving its system never calls into it) and the trace sink.

class ZEM3_dimension_system;

// The aliases of one object: their count, and the one the engine knows as
// the application pointer of the node (null when none does).
struct am_share3 {
    int count = 1;
    const void* registered = nullptr;
};

// An alias joins its source's share; leaving answers whether it was the last.
am_share3* am_share_join3(am_share3* share);
bool am_share_leave3(am_share3* share);

void am_register_system3(const ZEM3_dimension_system* s);
void am_unregister_system3(const ZEM3_dimension_system* s);
// s when it is a live system, else null.
ZEM3_dimension_system* am_live_system3(ZEM3_dimension_system* s);

// The sink the trace lines go to (null: discarded).
using am_trace_sink3 = void (*)(const char* line);
void set_am_trace_sink3(am_trace_sink3 sink);
