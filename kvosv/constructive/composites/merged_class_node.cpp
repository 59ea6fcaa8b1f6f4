// The merged node of a cut at a parallel class.

#include "constructive/composites/merged_class_node.h"

#include "constructive/composites/cluster_cuts.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/set_g_node.h"

namespace {

// A ring of two pair distances: one between a and b, one between their
// replicas ra and rb; answers the replicas' member.
ring_d_node* distance_ring(g_node* a, g_node* b, g_node* ra, g_node* rb, node_list* constraints)
{
    auto* h = static_cast<ring_d_node*>(a->add_pattern_d_node(ZEM_DISTANCE, b, constraints));
    auto* l = static_cast<ring_d_node*>(ra->add_pattern_d_node(ZEM_DISTANCE, rb, constraints));
    h->link_into_ring(l);
    return l;
}

void erase_ring(ring_d_node* r)
{
    if (!r)
        return;
    if (r->next && r->next != r)
        r->next->erase();
    r->erase();
}

}  // namespace

merged_class_node::merged_class_node(ring_d_node* pair_, g_node* first_, g_node* second_, d_node* direction_,
                                     g_node* third_, ring_d_node* offset_, g_node_list* list)
    : merged_pair_node(pair_, first_, 1, second_, 1, list, 0), direction(direction_), third(third_), offset(offset_)
{
    if (offset)
        offset->owner = this;
    if (offset && offset->next)
        offset->next->owner = this;
}

int merged_class_node::commit(g_node_list* main)
{
    if (!offset)
        return merged_pair_node::commit(main);
    ring_d_node* t = twin();
    if (!pair || !t || !offset->next || offset->next == offset || !third)
        return 0;
    pair->retire();
    offset->retire();
    for (g_node* g : {first, second, third})
        for (g_node* side : {g, g->source_node()})
            if (side)
                for (g_node* n : rigid_group(side))
                    n->move_to_list(main);
    return 1;
}

void merged_class_node::undo()
{
    if (direction)
        direction->erase();
    direction = nullptr;
    erase_ring(offset);
    offset = nullptr;
    if (third)
        if (g_node* source = third->source_node())
            third->merge_into(source);
    third = nullptr;
    merged_pair_node::undo();
}

int taken_equations(merged_class_node* m)
{
    return (m->pair ? m->pair->freedom_count() : 0) + (m->offset ? m->offset->freedom_count() : 0);
}

merged_class_node* make_class_cut(const cluster_piece& piece, node_list* constraints, g_node_list* placed)
{
    if (piece.piece_class != cluster_piece::pair_cut || !piece.accepted || !piece.class_label ||
        piece.class_lines.size() != 2 || !piece.first || !constraints)
        return nullptr;
    g_node* l1 = piece.class_lines[0];
    g_node* l2 = piece.class_lines[1];
    g_node* point = piece.first->kind() == ZEM_LINE ? nullptr : piece.first;
    if (!l1 || !l2 || l1 == l2 || l1->kind() != ZEM_LINE || l2->kind() != ZEM_LINE ||
        (point && point->kind() != ZEM_POINT))
        return nullptr;
    const std::vector<incidence_entry*> at_1 = entries_at(piece, l1);
    const std::vector<incidence_entry*> at_2 = entries_at(piece, l2);
    const std::vector<incidence_entry*> at_p = point ? entries_at(piece, point) : std::vector<incidence_entry*>{};
    if (at_1.empty() || at_2.empty() || (point && at_p.empty()))
        return nullptr;
    g_node* r1 = replicate(l1, at_1);
    g_node* r2 = replicate(l2, at_2);
    auto* direction = new d_node(nullptr, r1, r2, constraints, ZEM_PARALLEL);
    direction->reset();
    if (!point)
        return new merged_class_node(distance_ring(l1, l2, r1, r2, constraints), r1, r2, direction, nullptr, nullptr,
                                     placed);
    g_node* rp = replicate(point, at_p);
    ring_d_node* offset = distance_ring(l1, l2, r1, r2, constraints);
    return new merged_class_node(distance_ring(point, l1, rp, r1, constraints), rp, r1, direction, r2, offset,
                                 placed);
}
