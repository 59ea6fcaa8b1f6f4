// The merged single node: making the cut at one node, placing the cut-off
// side onto its source, the requeue test of its commit, and its undo.

#include "constructive/composites/merged_cluster_nodes.h"

#include "constructive/composites/cluster_cuts.h"
#include "constructive/resolve/resolve_analysis.h"
#include "geometry/geometry_object_moves.h"
#include "geometry/geometry_object_predicates.h"
#include "model/d_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/node_mark.h"
#include "model/set_g_node.h"
#include "model/traversal_filters.h"

#include <algorithm>

namespace {

g_node* far_node(incidence_entry* e)
{
    return e->partner ? e->partner->node() : nullptr;
}

// The cluster constraints on the second lists of x's rigid group are taken
// out of the analysis (suspend 1) or given back (0).
void suspend_rigid_group(const std::vector<g_node*>& group, int suspend)
{
    for (g_node* n : group)
        for_each_entry(n->second_incidence.get(), [&](incidence_entry* e) {
            if (d_node* d = e->constraint->as_d_node()) {
                if (suspend)
                    d->suspend_hook();
                else
                    d->resume_hook();
            }
        });
}

// Whether x or y could be placed once x's rigid group is out of the way.
// Every path gives the group back.
int requeue_test(g_node* x, g_node* y)
{
    const std::vector<g_node*> group = rigid_group(x);
    suspend_rigid_group(group, 1);
    const int ready = ready_to_place(x) || ready_to_place(y);
    suspend_rigid_group(group, 0);
    return ready;
}

void move_rigid_set(g_node* g, g_node_list* list)
{
    for (g_node* n : rigid_group(g))
        n->move_to_list(list);
}

}  // namespace

merged_cluster_node::merged_cluster_node(g_node_list* list, int mode_)
    : g_node(nullptr, list, geometry_type_none), mode(mode_)
{
}

merged_single_node::merged_single_node(g_node* replica_, g_node_list* list, int mode_)
    : merged_cluster_node(list, mode_), replica(replica_)
{
}

void merged_single_node::finish_cluster()
{
    if (status == 7)
        status = 9;
}

int merged_single_node::place(int mode_flag, int moved_request)
{
    g_node* q = replica;
    g_node* r = q ? q->source_node() : nullptr;
    frustum_geometry* gq = q ? q->frustum() : nullptr;
    frustum_geometry* gr = r ? r->frustum() : nullptr;
    if (!gq || !gr)
        return 0;
    transform2 t;
    fit_transform(t, *gq, *gr, nullptr, nullptr, 1);
    if (!t.is_rigid_identity()) {
        move_solved_filter move(t, mode, nullptr, mode_flag == 0);
        q->traverse(&move, nullptr, 0);
        q->end_traversal(&move);
        if (moved_request)
            moved = 1;
    }
    const int answer = consistent_sides(q, r, this);
    finish_cluster();
    return answer;
}

int merged_single_node::commit(g_node_list* main)
{
    g_node* r = replica ? replica->source_node() : nullptr;
    if (!r || !requeue_test(replica, r))
        return 0;
    move_rigid_set(replica, main);
    move_rigid_set(r, main);
    return 1;
}

void merged_single_node::undo()
{
    if (replica)
        if (g_node* r = replica->source_node())
            replica->merge_into(r);
    replica = nullptr;
    destroy();
}

g_node* merged_single_node::reseed(d_node** partner)
{
    if (partner)
        *partner = nullptr;
    return replica;
}

merged_single_node* make_single_cut(const cluster_piece& piece, g_node_list* placed, int mode)
{
    g_node* cut = piece.first;
    if (piece.piece_class != cluster_piece::single_cut || !piece.accepted || !cut)
        return nullptr;
    std::vector<incidence_entry*> at_cut;
    for (incidence_entry* e : piece.entries) {
        if (e->node() == cut)
            at_cut.push_back(e);
        else if (e->partner && e->partner->node() == cut)
            at_cut.push_back(e->partner);
    }
    if (at_cut.empty())
        return nullptr;
    g_node* replica = cut->make_copy(static_cast<g_node_list*>(cut->list()));
    for (incidence_entry* e : at_cut)
        e->move_to(replica);
    return new merged_single_node(replica, placed, mode);
}

void spread_mark_by_level(g_node* node, std::uint32_t mark, int level, std::vector<g_node*>* stack)
{
    std::vector<g_node*> todo{node};
    while (!todo.empty()) {
        g_node* n = todo.back();
        todo.pop_back();
        if (stack) {
            if (n->marks & mark)
                continue;
            stack->push_back(n);
            n->marks |= mark;
        } else {
            if (!(n->marks & mark))
                continue;
            n->marks &= ~mark;
        }
        for_each_entry(n->incidence.get(), [&](incidence_entry* e) {
            if (e->hidden && e->partner && e->partner->hidden)
                return;
            d_node* d = e->constraint->as_d_node();
            if (!d || !d->both_ends_simple())
                return;
            g_node* f = far_node(e);
            if (f && (f->sequence >= level || f->sequence == -1))
                todo.push_back(f);
        });
    }
}

int consistent_sides(g_node* x, g_node* y, g_node* merged)
{
    if (x->owner_node() || y->owner_node())
        return 1;
    std::vector<g_node*> xs, ys;
    {
        node_mark mark;
        if (!mark.held())
            return 1;
        spread_mark_by_level(x, mark.bit(), merged->sequence, &xs);
        spread_mark_by_level(x, mark.bit(), merged->sequence, nullptr);
        spread_mark_by_level(y, mark.bit(), merged->sequence, &ys);
        spread_mark_by_level(y, mark.bit(), merged->sequence, nullptr);
        mark.release();
    }
    for (g_node* u : xs) {
        g_node* match = nullptr;
        for (auto it = ys.rbegin(); it != ys.rend(); ++it)
            if ((*it)->representative() == u->representative()) {
                match = *it;
                break;
            }
        if (!match || u->status == 7 || match->status == 7 || u->kind() == 5)
            continue;
        frustum_geometry* gu = u->frustum();
        frustum_geometry* gv = match->frustum();
        if (gu && gv && !kinds_coincide(*gu, *gv))
            return 0;
    }
    return 1;
}
