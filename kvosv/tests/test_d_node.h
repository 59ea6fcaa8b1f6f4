#pragma once
// A d_node made directly on a record, as the core's add operation makes one,
// for tests that build graphs below the SOLV layer.

#include "model/d_node.h"

inline d_node* make_test_d_node(node_list* list, g_node* g1, g_node* g2, int d_type, void* record)
{
    auto* d = new d_node(nullptr, g1, g2, list, d_type, record);
    d->reset();
    return d;
}
