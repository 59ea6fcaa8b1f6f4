// The makers of the resolve step's substitutes: each label proxy takes over
// some of this node's active entries and is tied to the node by internal
// constraints; the numeric cluster takes over the local part around the node.

#include "constructive/composites/composite_nodes.h"
#include "interface/zem_codes.h"
#include "model/constraint_node.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "numeric/subsystem/numeric_subsystem.h"

#include <vector>

namespace {

std::vector<incidence_entry*> active_entries_of(g_node* g)
{
    std::vector<incidence_entry*> out;
    for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) { out.push_back(e); });
    return out;
}

// Angle, parallel and perpendicular constraints.
int is_directional(const incidence_entry* e)
{
    d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
    return d && d->is_angular();
}

int has_type(const incidence_entry* e, int d_type) { return e->constraint && e->constraint->d_type == d_type; }

template <class Test>
int move_entries(g_node* from, g_node* to, Test test)
{
    int moved = 0;
    for (incidence_entry* e : active_entries_of(from))
        if (test(e)) {
            e->move_to(to);
            ++moved;
        }
    return moved;
}

incidence_entry* first_active(g_node* g)
{
    incidence_entry* found = nullptr;
    for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) {
        if (!found)
            found = e;
    });
    return found;
}

}  // namespace

g_node* g_node::make_parallel_proxy(g_node_list* geometry_nodes, node_list* internal_d_nodes)
{
    auto* proxy = new parallel_proxy_node(this, geometry_nodes);
    move_entries(this, proxy, is_directional);
    proxy->first_entry = first_active(this);
    proxy->tie = add_d(proxy, ZEM_PARALLEL, internal_d_nodes, nullptr, 0);
    return proxy;
}

g_node* g_node::make_equal_radius_proxy(g_node_list* geometry_nodes, node_list* internal_d_nodes, int tie)
{
    auto* proxy = new equal_radius_proxy_node(this, geometry_nodes);
    move_entries(this, proxy, [](incidence_entry* e) { return has_type(e, ZEM_EQUAL_RADIUS); });
    std::vector<incidence_entry*> second;
    for_each_entry(second_incidence.get(), [&](incidence_entry* e) { second.push_back(e); });
    for (incidence_entry* e : second)
        e->move_to_second_list(proxy);
    if (tie)
        proxy->tie = add_d(proxy, ZEM_EQUAL_RADIUS, internal_d_nodes, nullptr, 0);
    return proxy;
}

g_node* g_node::make_concentric_proxy(g_node_list* geometry_nodes, node_list* internal_d_nodes)
{
    auto* proxy = new concentric_proxy_node(this, geometry_nodes);
    move_entries(this, proxy, [](incidence_entry* e) { return e->circle_end_test(); });
    add_d(proxy, ZEM_CONCENTRIC, internal_d_nodes, nullptr, 0);
    return proxy;
}

g_node* g_node::make_ellipse_radius_proxy(g_node_list* geometry_nodes, node_list* internal_d_nodes)
{
    int D = 0, K = 0, L = 0;
    for (incidence_entry* e : active_entries_of(this)) {
        D += is_directional(e);
        K += has_type(e, 19);
        L += has_type(e, 20);
    }
    auto* proxy = new equal_radius_proxy_node(this, geometry_nodes);
    move_entries(this, proxy, [&](incidence_entry* e) {
        return (D > 1 && is_directional(e)) || (K > 1 && has_type(e, 19)) || (L > 1 && has_type(e, 20));
    });
    // A tied class is the source's own: the proxy carries its label, as the
    // numeric solver shares a direction or a radius by label and writes no row
    // for a parallel or an equal radius (without the label, a parallel the
    // proxy took over would hold nowhere).
    if (D > 1) {
        add_d(proxy, ZEM_PARALLEL, internal_d_nodes, nullptr, 0);
        proxy->parallel_label = parallel_label;
    }
    if (K > 1)
        proxy->tie = add_d(proxy, 19, internal_d_nodes, nullptr, 0);
    if (L > 1) {
        add_d(proxy, 20, internal_d_nodes, nullptr, 0);
        proxy->fifth_label = fifth_label;
    }
    return proxy;
}

g_node* g_node::make_identical_proxy(g_node_list* geometry_nodes, node_list* internal_d_nodes)
{
    auto* proxy = new identical_proxy_node(this, geometry_nodes);
    move_entries(this, proxy, [](incidence_entry* e) {
        g_node* far = e->other_node();
        return !(far && far->is_fixed_geometry());
    });
    std::vector<int> ties;
    const int k = kind();
    if (k == ZEM_POINT)
        ties = {ZEM_COINCIDENT};
    else if (k == ZEM_LINE)
        ties = {ZEM_COINCIDENT, ZEM_PARALLEL};
    else if (k == ZEM_CIRCLE || k == geometry_type_circle_variant)
        ties = {ZEM_CONCENTRIC, ZEM_EQUAL_RADIUS};
    for (int t : ties) {
        d_node* d = new d_node(nullptr, this, proxy, internal_d_nodes, t);
        d->reset();
        d->update_configuration();
    }
    return proxy;
}

int g_node::make_numeric_cluster(g_node_list* placed, g_node_list* geometry_nodes, int* next_number)
{
    auto* s = new local_numeric_subsystem(this);
    s->collect_members();
    if (s->members.empty()) {
        // Nothing to take over: the node waits.
        delete s;
        return 0;
    }
    auto* cluster = new numeric_cluster_node(s, placed);
    if (next_number)
        cluster->sequence = (*next_number)++;
    s->transfer_to_cluster(placed, geometry_nodes);
    return 1;
}
