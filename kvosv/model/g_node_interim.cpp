// Interim bodies of g_node operations whose solvers are not built yet: the
// merged cluster nodes. Until the
// merged nodes exist a set that would be decomposed into one is left to the
// numeric solver (0, nothing made), and no ring between set members belongs
// to a merged node.

#include "model/g_node.h"
#include "model/set_g_node.h"

int set_g_node::decompose(int, g_node_list*, g_node_list*, node_list*) { return 0; }

int set_g_node::ring_counts_as_internal(d_node*) { return 0; }

int set_g_node::ring_in_merged_node(d_node*) { return 0; }

void set_g_node::undo_ring(d_node*, g_node_list* list)
{
    prepare_members();
    if (list)
        move_to_list(list);
}
