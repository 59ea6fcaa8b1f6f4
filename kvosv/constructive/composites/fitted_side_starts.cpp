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
    // The is_not_geometry test comes before frustum() is asked, so a null node or one that is no
    // geometry answers 0 here and callers need no check of their own.
    frustum_geometry* f = g && !g->is_not_geometry() ? g->frustum() : nullptr;
    return f && f->type == ZEM_POINT;
}

// A merged pair node whose fit turns its side as well as moving it, from two
// replicated points onto their sources: the fit gives the side's whole
// frame.
int fits_whole_frame(g_node* g)
{
    // merged_class_node derives from merged_pair_node, so the first cast accepts it too; the
    // second cast is what keeps class cuts out.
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

// The sizes are read through index_, because the parameter has been moved from by then. This
// relies on index_ being declared before the two vectors in the class, as members are initialised
// in declaration order.
fitted_side_starts::fitted_side_starts(std::unique_ptr<placed_order> index, const g_node_list& placed)
    : index_(std::move(index)), list_(&placed), changes_(placed.changes()),
      side_by_place_(index_->nodes.size(), none), points_(index_->nodes.size())
{
}

// Defined here because the header only forward-declares placed_order, and unique_ptr needs the
// complete type to delete it.
fitted_side_starts::~fitted_side_starts() = default;

std::unique_ptr<fitted_side_starts> fitted_side_starts::of(g_node_list& placed)
{
    auto index = std::make_unique<placed_order>(placed);
    // This reference stays good after index is moved into starts below: the move hands over the
    // pointer, and the placed_order itself stays where it is.
    const placed_order& order = *index;
    std::unique_ptr<fitted_side_starts> starts;
    for (const std::size_t at : order.merged) {
        if (!fits_whole_frame(order.nodes[at]))
            continue;
        if (!starts)
            starts.reset(new fitted_side_starts(std::move(index), placed));
        // A side's number is its position in frames_, so each fitting merged node gets one frame
        // and one number.
        const std::size_t side = starts->frames_.size();
        starts->frames_.emplace_back();
        // A node on two sides stays with the first.
        const std::vector<g_node*>& nodes = order.moved_side(at);
        const std::vector<std::size_t>& places = order.moved_places(at);
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            std::size_t& listed = starts->side_by_place_[places[k]];
            if (listed == none)
                listed = side;
            // A numeric part's members may be listed on their own.
            if (g_node* part = nodes[k]->composite; part && dynamic_cast<numeric_cluster_node*>(part))
                starts->set_side(part, side);
        }
    }
    return starts;
}

const placed_order* fitted_side_starts::order_of(const g_node_list& placed) const
{
    // Places are positions in the list as it was read, so another list or a changed count makes
    // the index stale and the answer null.
    return &placed == list_ && placed.changes() == changes_ ? index_.get() : nullptr;
}

void fitted_side_starts::set_side(g_node* node, std::size_t side)
{
    // A place past the end of side_by_place_ means the node is not listed. Both branches keep the
    // first side given: emplace leaves an existing entry alone.
    const std::size_t at = index_->place_of(node);
    if (at < side_by_place_.size()) {
        if (side_by_place_[at] == none)
            side_by_place_[at] = side;
    } else {
        unlisted_sides_.emplace(node, side);
    }
}

std::size_t fitted_side_starts::side_of(g_node* node, std::size_t& place) const
{
    // The place is handed back even when it is out of range, so that the caller can choose between
    // the vector and the map without a second lookup.
    place = index_->place_of(node);
    if (place < side_by_place_.size())
        return side_by_place_[place];
    auto it = unlisted_sides_.find(node);
    return it == unlisted_sides_.end() ? none : it->second;
}

int fitted_side_starts::leaves(g_node* node, double step, double scale)
{
    std::size_t place = none;
    const std::size_t side = side_of(node, place);
    if (side == none || node->is_fixed() || node->is_frozen())
        return 0;
    if (is_plain_point(node)) {
        // The step is only recorded here; starting() later uses it up or drops it, once the
        // constraints that place the point are known.
        const left_point left{side, step, scale, 1};
        if (place < points_.size())
            points_[place] = left;
        else
            unlisted_points_[node] = left;
        return 2;
    }
    // A numeric part that keeps its shape and floats is the side's frame
    // when nothing took it before.
    frame& f = frames_[side];
    auto* cluster = dynamic_cast<numeric_cluster_node*>(node);
    if (!cluster || !cluster->subsystem || !cluster->subsystem->keeps_its_shape || f.start)
        return 0;
    f.start = node;
    // A part that keeps its shape gives position and direction at once. With start and turned both
    // set, no later point of the side can be taken as its frame in starting().
    f.turned = 1;
    return 1;
}

void fitted_side_starts::starting(g_node* node, const entry_buffer& placing, int dependent)
{
    left_point left{};
    const std::size_t place = index_->place_of(node);
    if (place < points_.size()) {
        if (!points_[place].left)
            return;
        left = points_[place];
        // The record is cleared before anything is decided, so a second call for the same point
        // returns early and cannot perturb it twice.
        points_[place].left = 0;
    } else {
        auto it = unlisted_points_.find(node);
        if (it == unlisted_points_.end())
            return;
        left = it->second;
        unlisted_points_.erase(it);
    }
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
    // For points A, B and C solved in that order: A has no constraint and becomes start, B has one
    // constraint to A and sets turned, C has one constraint to A as well but finds turned set and
    // is perturbed below.
    if (placing.size() == 1 && far0 && far0 == f.start && !f.turned) {
        f.turned = 1;
        return;
    }
    perturb_geometry(*node->frustum(), left.step, left.scale);
}
