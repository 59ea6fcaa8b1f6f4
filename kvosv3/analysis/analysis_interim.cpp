// Interim: the analysis, evaluation and numeric solving of clusters are not
// built yet. Each entry answers "nothing done" or "cannot place". The drag
// sets keep only what the system core asks of them directly (the dragged
// nodes, their motion and the request test); they label no distances and
// collect no groups.

#include "analysis/analysis_services3.h"
#include "analysis/evaluation_pass3.h"
#include "analysis/merge_pass3.h"
#include "analysis/propagation3.h"

#include "model/g_node.h"
#include "model/r_node3.h"
#include "model/set_g_node3.h"
#include "placement/rigid_transform3.h"

// Steps of the analysis run that are not built yet leave the graph as it is:
// no set-pair pass, no set replicas removed.
void align_classes_across_sets(propagation_context&) {}
void evaluation_pass::remove_set_replicas() {}
int merge_clusters3(node_list_holder3*, node_list_holder3*, node_list_holder3*, node_list_holder3*,
                    node_list_holder3*)
{
    return 0;
}
int collect_cluster3(set_g_node3*, pointer_stack3&, pointer_stack3&) { return 0; }
int cluster_rank_check(pointer_stack3&, double*) { return 0; }


g_node* find_walk_node(g_node*, int index, int, g_node*, int* out_index)
{
    if (out_index)
        *out_index = index;
    return nullptr;
}




g_node* new_numeric_cluster_node3(pointer_stack3&, pointer_stack3&, node_list_holder3*) { return nullptr; }

namespace {

int same_line(const line3& a, const line3& b)
{
    return a.point.x == b.point.x && a.point.y == b.point.y && a.point.z == b.point.z &&
                   a.direction.x == b.direction.x && a.direction.y == b.direction.y &&
                   a.direction.z == b.direction.z
               ? 1
               : 0;
}

}  // namespace

ray_drag_set::ray_drag_set(int mm, const line3& ray, g_node* g) : ray_(ray), node_(g)
{
    minimum_move = mm;
    node_->dragged = 1;
}

int ray_drag_set::accepts(const g_node* g) const
{
    return !minimum_move && g->analysis_words[0] < node_->analysis_words[0] ? 1 : 0;
}

int ray_drag_set::collect_next_group(node_list_holder3*) { return 0; }

void ray_drag_set::mark_distances() { node_->drag_depth = 0; }

void ray_drag_set::flip_signs() { node_->flip_drag_sign(); }

g_node* ray_drag_set::dragged_node() const
{
    return node_->replacement ? node_->replacement : node_;
}

void ray_drag_set::apply_transform(const rigid_transform3& motion, int)
{
    if (!motion.is_identity())
        node_->apply_transform(motion);
}

int ray_drag_set::matches(int mm, const line3& ray, const g_node* g) const
{
    return mm == minimum_move && g == node_ && same_line(ray, ray_) ? 1 : 0;
}

void ray_drag_set::move_onto_ray(const line3& ray)
{
    g_node* g = dragged_node();
    rigid_transform3 motion;
    const unit_vector3 d = g->has_kind(directed_kinds3) ? g->geometry.direction() : ray.direction;
    motion.move_line_onto(g->geometry.position(), d, ray.point, ray.direction, nullptr);
    apply_transform(motion, 0);
}

int ray_drag_set::node_blocked() const
{
    return node_->is_blocked();
}

group_drag_set::group_drag_set(int mm, int n, g_node** nodes)
{
    minimum_move = mm;
    for (int i = 0; i < n; ++i)
        if (nodes[i]) {
            nodes_.push_back(nodes[i]);
            nodes[i]->dragged = 1;
        }
}

group_drag_set* group_drag_set::group_drag_set_from_list(int mm, int n, node_list_holder3*, int, g_node** nodes)
{
    return new group_drag_set(mm, n, nodes);
}

g_node* group_drag_set::item(int index) const
{
    return index >= 0 && index < count() ? nodes_[static_cast<std::size_t>(index)] : nullptr;
}

int group_drag_set::accepts(const g_node* g) const
{
    return !minimum_move && !nodes_.empty() && g->analysis_words[0] < nodes_[0]->analysis_words[0] ? 1 : 0;
}

void group_drag_set::finish()
{
    for (g_node* g : nodes_)
        if (g->radius_node)
            g->radius_node->set_status(g->status());
}

void group_drag_set::mark_distances()
{
    for (g_node* g : nodes_)
        g->drag_depth = 0;
}

void group_drag_set::flip_signs()
{
    for (g_node* g : nodes_)
        g->flip_drag_sign();
}

g_node* group_drag_set::dragged_node() const
{
    g_node* g = item(0);
    return g && g->replacement ? g->replacement : g;
}

void group_drag_set::apply_transform(const rigid_transform3& motion, int)
{
    if (motion.is_identity())
        return;
    for (g_node* g : nodes_)
        g->apply_transform(motion);
}

int group_drag_set::matches(int mm, int n, g_node* const* nodes) const
{
    const std::vector<g_node*>& asked = request.empty() ? nodes_ : request;
    if (mm != minimum_move || n != static_cast<int>(asked.size()))
        return 0;
    for (int i = 0; i < n; ++i)
        if (asked[static_cast<std::size_t>(i)] != nodes[i])
            return 0;
    return 1;
}

int group_drag_set::any_blocked() const
{
    for (g_node* g : nodes_)
        if (!g->is_engine_node() && !g->has_internal_geometry() && g->is_blocked())
            return 1;
    return 0;
}

// Interim: the cuts of the merge passes (proxy copies, grouped relations
// handed back, composites kept or undone) are not built yet: a decomposed
// piece is left as it is.
void merge_pass3::process_components() {}
