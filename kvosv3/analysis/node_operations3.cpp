// Node predicates over pairs of geometry nodes.

#include "analysis/analysis_services3.h"

#include "interface/zem3_codes.h"
#include "model/g_node.h"

int neither_is_plane(const g_node& a, const g_node& b)
{
    return a.kind() != ZEM3_PLANE && b.kind() != ZEM3_PLANE ? 1 : 0;
}

int joins_same_kind(const g_node& a, const g_node& b, int k)
{
    if (!a.has_kind(directed_kinds3) || !b.has_kind(directed_kinds3))
        return 0;
    if (k == ZEM3_PARALLEL)
        return 1;
    if (k == ZEM3_COINCIDENT)
        return a.kind() == b.kind() ? 1 : 0;
    return k == ZEM3_DISTANCE && a.kind() == ZEM3_PLANE && b.kind() == ZEM3_PLANE ? 1 : 0;
}
