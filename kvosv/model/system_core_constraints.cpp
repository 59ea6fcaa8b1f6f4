// The system core's model operations that add dimensions.

#include "model/system_core.h"

#include "geometry/measurement.h"
#include "interface/frustum.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/dimension_end.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/v_node.h"

// Creates a dimension between two geometries. While evaluation_state is 5 or 6 it creates nothing
// and instead lets the record take over the waiting pending_internal_d_node. Null means nothing
// was added, and each refusal returns before this method resets or marks anything.
d_node* system_core::add_d(void* record, g_node* g1, g_node* g2)
{
    if (!record || !g1 || !g2 || g1 == g2)
        return nullptr;
    int d_type = frustum::dimension_type(record);
    if (!d_type_applies(d_type, g1->kind(), g2->kind()))
        return nullptr;
    if (evaluation_state == 5 || evaluation_state == 6) {
        d_node* pending = pending_internal_d_node;
        if (!pending)
            return nullptr;
        // The record seen through a dimension end, as the pending node's end compares it.
        dimension_end probe(record, nullptr, d_type);
        if (!pending->matches_pending_on_two(&probe, g1, g2))
            return nullptr;
        // The slot is emptied before adopt, so one proposal serves one record; another add_d in
        // the same state gets null until the slot is filled again.
        pending_internal_d_node = nullptr;
        return pending->adopt(record, g1, g2, &d_node_list);
    }
    // State 3 is reset once and moved on to 4, where the reset is skipped, so a run of additions
    // shares a single reset. From any other state each addition resets.
    if (analysis_state == 3) {
        reset(0);
        analysis_state = 4;
    } else if (analysis_state != 4) {
        reset(0);
    }
    deduction_stale = 1;
    balance_valid = 0;
    auto* d = new d_node(nullptr, g1, g2, &d_node_list, d_type, record);
    d->activate();
    return d;
}

d_node* system_core::add_d3(void* record, g_node* g1, g_node* g2, g_node* g3)
{
    // The reset comes before the argument checks here and in add_d4, so even a refused call has
    // reset the system, unlike add_d and add_r.
    reset(0);
    if (!record || !g1 || !g2 || !g3 || g1 == g2 || g1 == g3 || g2 == g3)
        return nullptr;
    const int d_type = frustum::dimension_type(record);
    if (!d3_type_applies(d_type, g1->kind(), g2->kind(), g3->kind()))
        return nullptr;
    deduction_stale = 1;
    balance_valid = 0;
    // Symmetric and midpoint types get a node; any other type answers null, with both flags above
    // already set.
    if (d_type == ZEM_SYMMETRIC)
        return new symmetric_d_node(nullptr, g1, g2, g3, &d_node_list, record);
    if (d_type == ZEM_MIDPOINT)
        return add_midpoint(record, g1, g2, g3);
    return nullptr;
}

d_node* system_core::add_d4(void* record, g_node* g1, g_node* g2, g_node* g3, g_node* g4)
{
    reset(0);
    // Only the two nodes within a pair must differ. This check lets the pairs share a node, as in
    // g1-g2 against g2-g3.
    if (!record || !g1 || !g2 || !g3 || !g4 || g1 == g2 || g3 == g4)
        return nullptr;
    const int d_type = frustum::dimension_type(record);
    if (!d4_type_applies(d_type, {g1->kind(), g1}, {g2->kind(), g2}, {g3->kind(), g3}, {g4->kind(), g4}))
        return nullptr;
    deduction_stale = 1;
    balance_valid = 0;
    return new equal_distance_d_node(g1, g2, g3, g4, &d_node_list, record);
}

d_node* system_core::add_midpoint(void* record, g_node* g1, g_node* g2, g_node* g3)
{
    return new midpoint_d_node(nullptr, g1, g2, g3, &d_node_list, record);
}

r_node* system_core::add_r(void* record, g_node* g)
{
    if (!record || !g)
        return nullptr;
    int d_type = frustum::dimension_type(record);
    // A radius has one geometry, so no_geometry takes the place of the second kind in the test
    // that add_d also uses.
    if (!d_type_applies(d_type, g->kind(), no_geometry))
        return nullptr;
    if (evaluation_state == 5) {
        // Autodimensioning: only the pending radius proposal, when the record
        // stands for it on g, becomes the host's r_node.
        r_node* pending = pending_internal_r_node;
        if (!pending)
            return nullptr;
        dimension_end probe(record, nullptr, d_type);
        if (!pending->matches_pending_on_one(&probe, g))
            return nullptr;
        pending_internal_r_node = nullptr;
        return pending->adopt(record, &r_node_list);
    }
    reset(0);
    deduction_stale = 1;
    balance_valid = 0;
    return new r_node(&r_node_list, g, d_type, record);
}

void system_core::help_point(g_node* g, d_node* d, double* out)
{
    vector2 p;
    // out is written only when d finds a point; otherwise the caller's two doubles keep their old
    // contents.
    if (d && out && d->help_point(g, p)) {
        out[0] = p.x;
        out[1] = p.y;
    }
}

double system_core::help_parameter(g_node* g, d_node* d) { return d ? d->help_parameter(g) : 0.0; }
