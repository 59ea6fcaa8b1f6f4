// The system core's model operations on dimensions: adding, erasing, the
// reported statuses and the lists of d_nodes and r_nodes.

#include "model/system_core.h"

#include "geometry/measurement.h"
#include "interface/frustum.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/v_node.h"

namespace {

// The variable bound to a constraint's value, or null.
v_node* bound_variable(constraint_node* c) { return c ? c->variable() : nullptr; }

template <class node_type>
int list_constraints(node_list& list, node_type** nodes, int capacity, v_node** variables, int variable_capacity)
{
    int count = 0;
    list.for_each([&](node_link* n) {
        auto* c = static_cast<node_type*>(n);
        if (nodes && count < capacity)
            nodes[count] = c;
        if (variables && count < variable_capacity)
            variables[count] = bound_variable(c);
        ++count;
    });
    return count;
}

}  // namespace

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
        pending_internal_d_node = nullptr;
        return pending->adopt(record, g1, g2, &d_node_list);
    }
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

r_node* system_core::add_r(void* record, g_node* g)
{
    if (!record || !g)
        return nullptr;
    int d_type = frustum::dimension_type(record);
    if (!d_type_applies(d_type, g->kind(), no_geometry))
        return nullptr;
    if (evaluation_state == 5) {
        // A pending engine-made radius is an r_node candidate of autodimensioning,
        // which keeps it in its own lists; none is pending outside it.
        return nullptr;
    }
    reset(0);
    deduction_stale = 1;
    balance_valid = 0;
    return new r_node(&r_node_list, g, d_type, record);
}

void system_core::erase_d(d_node* d)
{
    if (!d)
        return;
    reset_system(1, 1, 1);
    d->erase();
    deduction_stale = 1;
    balance_valid = 0;
}

void system_core::erase_r(r_node* r)
{
    if (!r)
        return;
    reset_system(0, 1, 1);
    r->erase();
    deduction_stale = 1;
    balance_valid = 0;
}

int system_core::status_d(d_node* d) { return d ? d->reported_status : D_UNKNOWN; }

int system_core::status_r(r_node* r) { return r ? r->reported_status : D_UNKNOWN; }

int system_core::list_d_nodes(d_node** nodes, int capacity, v_node** variables, int variable_capacity)
{
    reset(0);
    return list_constraints(d_node_list, nodes, capacity, variables, variable_capacity);
}

int system_core::list_r_nodes(r_node** nodes, int capacity, v_node** variables, int variable_capacity)
{
    reset(0);
    return list_constraints(r_node_list, nodes, capacity, variables, variable_capacity);
}
