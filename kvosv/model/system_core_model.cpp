// The system core's model operations on geometry nodes.

#include "model/system_core.h"

#include "model/g_node.h"
#include "model/node_geometry.h"
#include "model/set_g_node.h"
#include "model/v_node.h"

g_node* system_core::add_g(void* record)
{
    int type = identify_geometry(record);
    g_node* g = type == ZEM_SET ? new set_g_node(record, &geometry_list) : new g_node(record, &geometry_list, type);
    deduction_stale = 1;
    balance_valid = 0;
    g->refresh_geometry();
    if (analysis_state == 1 || analysis_state == 2) {
        g->reset_for_evaluation();
        g->form_composites(&work_lists[0], &geometry_list, &internal_d_node_list, &next_node_number);
    }
    return g;
}

void system_core::erase_g(g_node* g)
{
    if (!g)
        return;
    reset_system(1, 1, 1);
    g->destroy();
    deduction_stale = 1;
}

void system_core::erase_v(v_node* v) { erase_g(v); }

void system_core::fix(g_node* g)
{
    if (!g)
        return;
    reset(0);
    g->toggle_fixed();
}

void system_core::freeze(g_node* g)
{
    if (!g)
        return;
    reset(0);
    g->toggle_frozen();
}

int system_core::status_g(g_node* g) { return g ? g->reported_status : G_UNKNOWN; }

int system_core::status_v(v_node* v) { return status_g(v); }

int system_core::underdefined_status(g_node* g) { return g ? g->underdefined_status() : 0; }

int system_core::list_g_nodes(g_node** nodes, int capacity)
{
    reset(0);
    int count = 0;
    auto put = [&](g_node* g) {
        if (nodes && count < capacity)
            nodes[count] = g;
        ++count;
    };
    geometry_list.for_each([&](node_link* n) {
        auto* g = static_cast<g_node*>(n);
        if (!g->is_not_geometry())
            put(g);
    });
    geometry_list.for_each([&](node_link* n) {
        auto* g = static_cast<g_node*>(n);
        if (::member_list* members = g->member_list())
            members->for_each([&](node_link* m) { put(static_cast<g_node*>(m)); });
    });
    return count;
}
