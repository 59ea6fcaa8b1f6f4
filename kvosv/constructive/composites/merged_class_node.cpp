// The merged node of a cut at two lines of one parallel class.

#include "constructive/composites/merged_class_node.h"

#include "constructive/composites/cluster_cuts.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/incidence.h"

merged_class_node::merged_class_node(ring_d_node* pair_, g_node* first_, g_node* second_, d_node* direction_,
                                     g_node_list* list)
    : merged_pair_node(pair_, first_, 1, second_, 1, list, 0), direction(direction_)
{
}

void merged_class_node::undo()
{
    if (direction)
        direction->erase();
    direction = nullptr;
    merged_pair_node::undo();
}

merged_class_node* make_class_cut(const cluster_piece& piece, node_list* constraints, g_node_list* placed)
{
    g_node* u = piece.first;
    g_node* w = piece.second;
    if (piece.piece_class != cluster_piece::pair_cut || !piece.accepted || !piece.class_label || !u || !w ||
        u == w || !constraints || u->kind() != ZEM_LINE || w->kind() != ZEM_LINE)
        return nullptr;
    const std::vector<incidence_entry*> at_u = entries_at(piece, u);
    const std::vector<incidence_entry*> at_w = entries_at(piece, w);
    if (at_u.empty() || at_w.empty())
        return nullptr;
    g_node* c = replicate(u, at_u);
    g_node* e = replicate(w, at_w);
    auto* direction = new d_node(nullptr, c, e, constraints, ZEM_PARALLEL);
    direction->reset();
    auto* h = static_cast<ring_d_node*>(u->add_pattern_d_node(ZEM_DISTANCE, w, constraints));
    auto* l = static_cast<ring_d_node*>(c->add_pattern_d_node(ZEM_DISTANCE, e, constraints));
    h->link_into_ring(l);
    return new merged_class_node(l, c, e, direction, placed);
}
