#pragma once
// The factories of the constraints the engine makes itself. Every d_node they
// make has been reset.

class d_node;
class g_node;
class node_list_holder3;

struct d_node_factory3 {
    // An internal constraint of type k with alignment w between a and b: a
    // plain d_node without an origin (or for an internal origin that is no
    // multi node), else a multi node over the origin's constraints.
    static d_node* make(g_node* a, g_node* b, int k, node_list_holder3* owner, int w, d_node* origin);
    // A one-member ring of alternative constraints, active.
    static d_node* make_grouped(g_node* a, g_node* b, node_list_holder3* owner, int k);
};

// 0 unless the constraint joins two geometries of one kind (joins_same_kind);
// then 2 when their directions are opposed, else 1.
int alignment_for(const g_node& a, const g_node& b, int k);
