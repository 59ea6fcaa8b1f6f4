// The proxies the analysis and the set rules make for a node: each stands for
// the node in a cluster and is the node's first proxy from then on.

#include "model/engine_nodes3.h"
#include "model/g_node.h"

g_node* g_node::add_proxy_node(node_list_holder3* list, g_node* option)
{
    auto* p = new proxy_g_node3(this, list, option);
    add_proxy(p);
    return p;
}
