/*
 * Applies one operation, clearing or numbering, to the lists that hold a system's nodes, going
 * down from the geometry list into incidence and member lists. Every public function ends in
 * for_each_list, so clearing and numbering cover the same lists in the same order.
 */
#include "model/constraint_ordinals.h"

#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/system_core.h"

namespace {

// f on every list the walks cover, g_nodes' own lists before their members'.
template <class F>
void for_each_g_node_lists(node_list& nodes, F f)
{
    // The list itself is handled before its nodes are walked, so a set's list is done before the
    // lists of its members.
    f(nodes);
    nodes.for_each([&](node_link* n) {
        auto* g = static_cast<g_node*>(n);
        if (g->incidence)
            f(*g->incidence);
        if (g->second_incidence)
            f(*g->second_incidence);
        // A node without a member list ends the recursion at that node.
        if (::member_list* members = g->member_list())
            for_each_g_node_lists(*members, f);
    });
}

template <class F>
void for_each_list(node_list& geometry, node_list& d, node_list& r, node_list& e, F f)
{
    for_each_g_node_lists(geometry, f);
    f(d);
    f(r);
    f(e);
}

template <class F>
void for_each_system_list(system_core* core, F f)
{
    // A null system makes the call do nothing, and a null g_node comes to the same.
    if (core)
        for_each_list(core->geometry_list, core->d_node_list, core->r_node_list, core->e_node_list, f);
}

}  // namespace

void clear_all_ordinals(system_core* core)
{
    for_each_system_list(core, [](node_list& l) { l.clear_ordinals(); });
}

void number_all(system_core* core)
{
    for_each_system_list(core, [](node_list& l) { l.number(); });
}

void clear_all_ordinals(g_node* any) { clear_all_ordinals(any ? any->system() : nullptr); }

void number_all(g_node* any) { number_all(any ? any->system() : nullptr); }

void clear_all_ordinals(node_list& geometry, node_list& d, node_list& r, node_list& e)
{
    for_each_list(geometry, d, r, e, [](node_list& l) { l.clear_ordinals(); });
}

void number_all(node_list& geometry, node_list& d, node_list& r, node_list& e)
{
    for_each_list(geometry, d, r, e, [](node_list& l) { l.number(); });
}
