// Interim bodies of the g_node operations that the drag stage, the
// constructive solver, the geometry moves and the geometry ordering supply.
// Each answers its "nothing done" value until its real body arrives.

#include "model/g_node.h"
#include "model/node_geometry.h"

int g_node::apply_drag() { return 0; }
void g_node::assign_distance_level(int, g_node*, int) {}
int g_node::analyse_freedoms(g_node**, int) { return 0; }
int g_node::form_composites(g_node_list*, g_node_list*, node_list*, int*) { return 0; }
int g_node::resolve_node(g_node** out, int)
{
    if (out)
        *out = nullptr;
    return 0;
}
void g_node::close_constraints(int) {}
int g_node::start_construction() { return 0; }
int g_node::solve_cluster(int, int, int) { return 0; }
int g_node::perturb(double, double, int) { return 0; }
void g_node::apply_freedom_step(const double*, int) {}
void g_node::add_to_bounding_box(bounding_box&) {}
void g_node::spread_not_changed(int, g_node*) {}
void g_node::spread_not_consistent() { mark_not_consistent(); }

// No freedom is seen as moved until the moved-freedom mask of the geometry moves exists.
int g_node::interim_moved_freedom_mask() { return 0; }

// Creation order until the geometry comparison exists: 1 or -1, never 0.
int g_node::interim_compare_geometries(g_node* other)
{
    int a = sort_key();
    int b = other->sort_key();
    if (a != b)
        return a < b ? -1 : 1;
    return this < other ? -1 : 1;
}
