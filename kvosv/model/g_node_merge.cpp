// Whether nodes may stand at the cut of a merged cluster node: the kinds that
// a replica can be fitted onto, the constraints that tie a node to a
// variable's equations, and the drag state of its rigid set.

#include "model/constraint_node.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_mark.h"
#include "model/pointer_stack.h"

namespace {

// Ellipses, parametric curves, sets and the nodes that are not geometry
// cannot be paired with a point-like node or a line.
int is_unpairable_kind(int k) { return k == 3 || k == 4 || k == 5 || k >= 7; }

}  // namespace

int g_node::can_merge(int flag)
{
    switch (kind()) {
    case 0:
    case 2:
    case 6:
        return 1;
    case 1:
    case 5:
        return flag == 0 ? 1 : 0;
    case 4:
        return flag == 0 && !is_dependent() ? 1 : 0;
    default:
        return 0;
    }
}

int g_node::has_equation_link()
{
    int linked = 0;
    for (incidence_list* list : {incidence.get(), second_incidence.get()})
        for_each_active_entry(list, [&](incidence_entry* e) {
            if (e->constraint && e->constraint->solver_flag)
                linked = 1;
        });
    return linked;
}

int g_node::rigid_set_dragged(int flag)
{
    node_mark mark;
    if (!mark.held())
        return 0;
    pointer_stack nodes;
    collect_rigid_set(mark.bit(), &nodes);
    int dragged = 0;
    for (int i = 0; i < nodes.count(); ++i) {
        void* p = nullptr;
        nodes.get(p, i);
        const int count = static_cast<g_node*>(p)->drag_count();
        if (count == 2 || (count == 1 && flag))
            dragged = 1;
    }
    collect_rigid_set(mark.bit(), nullptr);
    mark.release();
    return dragged;
}

int g_node::can_merge_single(int flag)
{
    return can_merge(flag) && !has_equation_link() && !rigid_set_dragged(0) ? 1 : 0;
}

int g_node::can_merge_with(g_node* u, g_node* w, int flag, int ignore_drag)
{
    if (!u || !w || u->same_kind_and_label2(w))
        return 0;
    const int ku = u->kind();
    const int kw = w->kind();
    if (ku == 0 || ku == 2 || ku == 6) {
        if (is_unpairable_kind(kw))
            return 0;
    } else if (ku == 1) {
        if (kw == 1 && (flag || u->same_parallel_label(w)))
            return 0;
        if (is_unpairable_kind(kw))
            return 0;
    } else {
        return 0;
    }
    if (u->has_equation_link() || w->has_equation_link())
        return 0;
    return ignore_drag || (!u->rigid_set_dragged(1) && !w->rigid_set_dragged(1)) ? 1 : 0;
}
