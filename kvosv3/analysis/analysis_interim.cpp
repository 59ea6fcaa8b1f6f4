// Interim: the analysis, evaluation and numeric solving of clusters are not
// built yet. Each entry answers "nothing done" or "cannot place".

#include "analysis/analysis_services3.h"

#include "model/g_node.h"
#include "placement/rigid_transform3.h"

void evaluation_pass::run(int) {}
int merge_clusters3(node_list_holder3*, node_list_holder3*, node_list_holder3*, node_list_holder3*,
                    node_list_holder3*)
{
    return 0;
}
int collect_cluster3(set_g_node3*, pointer_stack3&, pointer_stack3&) { return 0; }
int cluster_rank_check(pointer_stack3&, double*) { return 0; }
// No engine-made point node or replica exists yet: a coincidence group is
// not solved as one, and a direction is not split.
int solve_coincidence_group3(node_list_holder3*, g_node*, int) { return 0; }
g_node* split_direction3(g_node*) { return nullptr; }


g_node* find_walk_node(g_node*, int index, int, g_node*, int* out_index)
{
    if (out_index)
        *out_index = index;
    return nullptr;
}

// A type-0 record moves nothing; the fits of the records with references come
// with the set tree.
int group_fit3::evaluate() { return type == 0 ? 1 : 0; }

// The coincidence component is the node alone until the analysis' spreading
// walks exist.
void g_node::move_with_component(const rigid_transform3& motion)
{
    if (stood_for() && !is_settled())
        return;
    if (is_settled() && !is_fixed() && !is_active_member())
        apply_transform(motion);
    for (int i = 0; proxy(i); ++i)
        proxy(i)->move_with_component(motion);
}
