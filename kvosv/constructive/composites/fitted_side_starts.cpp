// The perturbed pass's starts on the sides that merged pair nodes fit.

#include "constructive/composites/fitted_side_starts.h"

#include "constructive/composites/composite_nodes.h"
#include "constructive/composites/merged_class_node.h"
#include "constructive/composites/merged_cluster_nodes.h"
#include "geometry/geometry_object_moves.h"
#include "interface/zem_codes.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "numeric/subsystem/numeric_subsystem.h"

namespace {

int is_point(g_node* g)
{
    frustum_geometry* f = g && !g->is_not_geometry() ? g->frustum() : nullptr;
    return f && f->type == ZEM_POINT;
}

// A merged pair node whose fit turns its side as well as moving it, from two
// replicated points onto their sources: the fit gives the side's whole
// frame.
int fits_whole_frame(g_node* g)
{
    auto* m = dynamic_cast<merged_pair_node*>(g);
    if (!m || dynamic_cast<merged_class_node*>(g) || m->mode != 0 || !m->first_replicated ||
        !m->second_replicated || !m->first || !m->second)
        return 0;
    return is_point(m->first) && is_point(m->second);
}

int is_plain_point(g_node* g)
{
    return is_point(g) && !g->composite && !g->member_list() && !g->is_merged();
}

}  // namespace

std::unique_ptr<fitted_side_starts> fitted_side_starts::of(g_node_list& placed)
{
    const placed_order index(placed);
    std::unique_ptr<fitted_side_starts> starts;
    for (std::size_t at = 0; at < index.nodes.size(); ++at) {
        if (!fits_whole_frame(index.nodes[at]))
            continue;
        if (!starts)
            starts = std::make_unique<fitted_side_starts>();
        const std::size_t side = starts->frames_.size();
        starts->frames_.emplace_back();
        // A node on two sides stays with the first.
        for (g_node* x : index.moved_side(at)) {
            starts->side_of_.emplace(index.nodes[index.listed(x)], side);
            // A numeric part's members may be listed on their own.
            if (dynamic_cast<numeric_cluster_node*>(x->composite))
                starts->side_of_.emplace(x->composite, side);
        }
    }
    return starts;
}

int fitted_side_starts::leaves(g_node* node, double step, double scale)
{
    auto it = side_of_.find(node);
    if (it == side_of_.end() || node->is_fixed() || node->is_frozen())
        return 0;
    if (is_plain_point(node)) {
        points_[node] = {it->second, step, scale};
        return 2;
    }
    // A numeric part that keeps its shape and floats is the side's frame
    // when nothing took it before.
    frame& f = frames_[it->second];
    auto* cluster = dynamic_cast<numeric_cluster_node*>(node);
    if (!cluster || !cluster->subsystem || !cluster->subsystem->keeps_its_shape || f.start)
        return 0;
    f.start = node;
    f.turned = 1;
    return 1;
}

void fitted_side_starts::starting(g_node* node, const entry_buffer& placing, int dependent)
{
    auto it = points_.find(node);
    if (it == points_.end())
        return;
    const left_point left = it->second;
    points_.erase(it);
    frame& f = frames_[left.side];
    g_node* far0 = placing.size() > 0 ? placing[0]->other_node() : nullptr;
    g_node* far1 = placing.size() > 1 ? placing[1]->other_node() : nullptr;
    // Placed whole by a construction from two other geometries (a start
    // then only picks the root), or from the application.
    if ((placing.size() >= 2 && far0 && far1 && far0 != far1) || (placing.empty() && dependent))
        return;
    if (placing.empty() && !f.start) {
        f.start = node;
        return;
    }
    if (placing.size() == 1 && far0 && far0 == f.start && !f.turned) {
        f.turned = 1;
        return;
    }
    perturb_geometry(*node->frustum(), left.step, left.scale);
}
