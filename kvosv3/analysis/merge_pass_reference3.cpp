// The merge passes with a reference body (the position-only pass per rigid
// class of lines and cylinders, the full pass per connection label): the
// nodes of the reference body count as one vertex, a leaf of the graph; the
// depth-first numbering is kept, the low points name a reference vertex
// reached, and every piece hanging between one ordinary vertex and the body
// is split off as a component whose pair is (that vertex, the body). The
// label pass hands back the piece's relation to the body's plane (or a node
// on its axis) as a third grouped pair.

#include "analysis/merge_pass3.h"

#include "analysis/merge_graph3.h"
#include "interface/zem3_codes.h"
#include "model/composite_nodes3.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/geometry_cache3.h"
#include "model/incidence_entry3.h"
#include "model/node_factories3.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"
#include "model/set_g_node3.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

bool axis_or_cylinder(const g_node* g)
{
    return g->has_kind(axis_kinds3);
}

bool line_circle_cylinder(const g_node* g)
{
    return g->has_kind(axis_line_kinds3);
}

bool point_or_sphere(const g_node* g)
{
    return g->kind() == ZEM3_POINT || g->kind() == ZEM3_SPHERE;
}

}  // namespace

// ---- the reference-body variant of the graph steps ----

int merge_pass3::is_reference_vertex(const merge_vertex3* v) const
{
    // The two ground vertices and vertices without a node are never part of the body, so
    // is_reference_node is not asked about them.
    if (!reference_body_ || !v || v == ground1_ || v == ground2_ || !v->node)
        return 0;
    return is_reference_node(v->node);
}

int merge_pass3::same_vertex(const merge_vertex3* a, const merge_vertex3* b) const
{
    if (a == b)
        return 1;
    // Distinct vertices compare equal when both lie in the body, which is how the body acts as a
    // single vertex.
    return reference_body_ && is_reference_vertex(a) && is_reference_vertex(b) ? 1 : 0;
}

void merge_pass3::frond_low(merge_vertex3& v, merge_vertex3& w)
{
    if (!reference_body_) {
        update_low_points(v, w);
        return;
    }
    // With a body, low2 is no second lowest number but a reference vertex that was reached. Such a
    // target leaves low1 alone, so low1 speaks only of ordinary vertices.
    if (is_reference_vertex(&w))
        v.low2 = &w;
    else if (w.number < v.low1->number)
        v.low1 = &w;
}

void merge_pass3::child_low(merge_vertex3& v, merge_vertex3& w)
{
    if (!reference_body_) {
        combine_low_points(v, w);
        return;
    }
    // A reference child is a leaf, so it passes no low point up and is only recorded as the body
    // vertex reached.
    if (is_reference_vertex(&w)) {
        v.low2 = &w;
        return;
    }
    if (w.low1->number < v.low1->number)
        v.low1 = w.low1;
    // A low2 that still points at its own vertex means no body vertex was reached. The child's
    // value is taken over only if v has none and the child has one, so an earlier find is kept.
    if (v.low2 == &v && w.low2 != &w)
        v.low2 = w.low2;
}

// Reorders each adjacency list: edges into the body, then targets that reach below v, then the
// rest, keeping the order within each group. For v numbered 3, targets with lowest numbers 3 and 1
// and one body vertex come out as body, 1, 3.
void merge_pass3::order_reference_adjacency()
{
    for (auto& v : vertices_) {
        std::vector<merge_edge3*> to_body, low_ordinary, rest;
        for (merge_edge3* e : v->adjacency) {
            if (is_reference_vertex(e->target))
                to_body.push_back(e);
            else if (e->target->lowest()->number < v->number)
                low_ordinary.push_back(e);
            else
                rest.push_back(e);
        }
        v->adjacency = to_body;
        v->adjacency.insert(v->adjacency.end(), low_ordinary.begin(), low_ordinary.end());
        v->adjacency.insert(v->adjacency.end(), rest.begin(), rest.end());
        v->last_low_child = nullptr;
        // Later matches overwrite earlier ones, leaving the last ordinary tree child in the new
        // order. The loop must therefore follow the reordering; check_reference_pairs relies on
        // the result.
        for (merge_edge3* e : v->adjacency)
            if (!is_reference_vertex(e->target) && e->target->tree_arc == e)
                v->last_low_child = e->target;
    }
}

// Decides for v and its child w whether the part below w hangs only on v and the body, and if so
// splits it off. The edges of that part must be on top of the edge stack when this is called.
void merge_pass3::check_reference_pairs(merge_vertex3* v, merge_vertex3* w)
{
    merge_vertex3* p = v->parent();
    const bool parent_in_body = p != v && is_reference_vertex(p);
    // The last child of the root, or of a vertex whose parent is in the body, is not split off,
    // since its part is what remains there.
    if (w == v->last_low_child && (v->number == 1 || parent_in_body))
        return;
    merge_vertex3* r = w->second_lowest();
    // A lowest number below v means the part also reaches an ordinary vertex above v: with v
    // numbered 4, a 2 prevents the cut and a 4 allows it. Without a body vertex reached there is
    // no pair to cut at.
    if (w->lowest()->number < v->number || !is_reference_vertex(r))
        return;
    merge_candidate3* c = new_component(merge_candidate3::polygon, merge_candidate3::split);
    while (!estack_.empty()) {
        merge_edge3* e = estack_.back();
        // The part ends at the first edge that neither starts within w's subtree nor leads to w.
        // The tree arc from v to w is thus still taken.
        if (!w->holds(e->source) && e->target != w)
            break;
        take(c, pop_edge());
    }
    // One half of the virtual pair closes the component; the other stays open and stands for the
    // removed part in what is left of the graph.
    auto pair = virtual_pair(v, r);
    add_to(c, pair.first);
    merge_edge3* open = pair.second;
    // When v hangs directly on a root in the body, the open edge goes straight onto the stack and
    // the bond steps below are skipped.
    if (parent_in_body && v->number == 2 && p->number == 1) {
        v->last_low_child = v;
        estack_.push_back(open);
        return;
    }
    if (!(v->number == 1 && v->last_low_child == v)) {
        // An edge from v into the body on top of the stack would run parallel to the open one.
        // Both go into a bond with one half of a new virtual pair, three edges in all, and the
        // other half becomes the open edge.
        if (!estack_.empty() && estack_.back()->source == v && is_reference_vertex(estack_.back()->target)) {
            merge_candidate3* bond = new_component(merge_candidate3::bond, merge_candidate3::split);
            take(bond, pop_edge());
            add_to(bond, open);
            auto fresh = virtual_pair(v, r);
            add_to(bond, fresh.first);
            open = fresh.second;
        }
        // The tree arc from a parent in the body joins the same two ends as the open edge, so both
        // go into a bond. The open edge is then used up and must not be pushed as well.
        if (parent_in_body) {
            merge_candidate3* bond = new_component(merge_candidate3::bond, merge_candidate3::split);
            add_to(bond, open);
            bond_with_tree_arc(bond, v);
            return;
        }
    }
    estack_.push_back(open);
}

// ---- the position-only pass per rigid class of lines and cylinders ----

merge_pass3_c::merge_pass3_c(node_list_holder3* constraint_list, node_list_holder3* work_list,
                             node_list_holder3* queue_list, node_list_holder3* third_list, pointer_stack3* created,
                             pointer_stack3* result, std::uint32_t mark)
    : merge_pass3_b(constraint_list, work_list, queue_list, third_list, created, result, mark)
{
    // Switches the inherited graph steps to their reference-body variant; the base constructors
    // run first, so it is set here.
    reference_body_ = 1;
}

// The body consists of the axis kinds in the reference's rigid class and the planes whose class is
// paired with it. Until a reference is set, no node belongs to it.
int merge_pass3_c::is_reference_node(g_node* g) const
{
    if (!reference_)
        return 0;
    if (axis_or_cylinder(g) && g->same_rigid_class(*reference_))
        return 1;
    return g->kind() == ZEM3_PLANE && g->classes_paired(*reference_) ? 1 : 0;
}

void merge_pass3_c::decompose(g_node* s, std::uint32_t run_mark)
{
    if (!has_live_entry(s)) {
        s->set_mark(run_mark);
        return;
    }
    // The walk uses the pass's own constraint test, so it does not cross angular constraints
    // between different sets, though it does follow set memberships.
    const std::vector<g_node*> piece = walk_piece(s, run_mark, [&](d_node* d) { return accepts_constraint(d) != 0; });
    int highest = 0;
    for (g_node* g : piece)
        if (axis_or_cylinder(g))
            highest = std::max(highest, static_cast<int>(g->geometry.class_number()));
    if (highest <= 0)
        return;
    std::vector<g_node*> fixed, starts;
    std::vector<int> members(static_cast<std::size_t>(highest) + 1, 0);
    std::vector<g_node*> representative(static_cast<std::size_t>(highest) + 1, nullptr);
    for (g_node* g : piece) {
        const int k = g->geometry.class_number();
        if (axis_or_cylinder(g) && k >= 1) {
            ++members[static_cast<std::size_t>(k)];
            representative[static_cast<std::size_t>(k)] = g;
            // Axis kinds with a class number are kept out of the start nodes, whichever class they
            // belong to; they serve only as members and representatives.
            continue;
        }
        (is_fixed_node(g) ? fixed : starts).push_back(g);
    }
    // Puts s last among the free nodes, so it is taken right after the fixed ones. It may then be
    // listed twice, which the mark test in decompose_starts allows for.
    if (starts.empty() || starts.back() != s)
        if (!(axis_or_cylinder(s) && s->geometry.class_number() >= 1))
            starts.push_back(s);
    starts.insert(starts.end(), fixed.begin(), fixed.end());
    if (starts.empty())
        return;
    for (int k = 1; k <= highest; ++k) {
        if (members[static_cast<std::size_t>(k)] <= 1)
            continue;
        reference_ = representative[static_cast<std::size_t>(k)];
        if (!decompose_starts(starts, piece))
            break;
    }
    reference_ = nullptr;
}

// ---- the full pass per connection label ----

merge_pass3_e::merge_pass3_e(node_list_holder3* constraint_list, node_list_holder3* work_list,
                             node_list_holder3* queue_list, node_list_holder3* third_list, pointer_stack3* created,
                             pointer_stack3* result, std::uint32_t mark)
    : merge_pass3_d(constraint_list, work_list, queue_list, third_list, created, result, mark)
{
    reference_body_ = 1;
}

// Three ways into the body: the reference's label, a plane in its rigid class, or a point or
// sphere sharing a label with one of the extra nodes gathered for this label.
int merge_pass3_e::is_reference_node(g_node* g) const
{
    if (!reference_)
        return 0;
    if (g->same_label(*reference_))
        return 1;
    if (g->kind() == ZEM3_PLANE && g->same_rigid_class(*reference_))
        return 1;
    if (point_or_sphere(g))
        for (g_node* x : extra_)
            if (g->same_label(*x))
                return 1;
    return 0;
}

int merge_pass3_e::can_cut_pair(g_node* a, g_node* b) const
{
    if (!open_pair(a, b))
        return 0;
    // One side must be in the body and the other a point or sphere, in either order.
    return (is_reference_node(a) && point_or_sphere(b)) || (is_reference_node(b) && point_or_sphere(a)) ? 1 : 0;
}

void merge_pass3_e::decompose(g_node* s, std::uint32_t run_mark)
{
    if (!has_live_entry(s)) {
        s->set_mark(run_mark);
        return;
    }
    const std::vector<g_node*> piece = walk_piece(s, run_mark, [](d_node*) { return true; });
    int highest = 0;
    for (g_node* g : piece)
        if (line_circle_cylinder(g))
            highest = std::max(highest, static_cast<int>(g->geometry.label(0)));
    if (highest <= 0)
        return;
    std::vector<g_node*> fixed, starts;
    std::map<int, g_node*> representative;
    for (g_node* g : piece) {
        if (node_determined(g)) {
            fixed.push_back(g);
            continue;
        }
        const int k = g->geometry.label(0);
        if (line_circle_cylinder(g) && k >= 1) {
            auto it = representative.find(k);
            // Determined nodes were set aside above, so the map holds only free ones here and the
            // last one met wins.
            if (it == representative.end() || !node_determined(it->second))
                representative[k] = g;
            continue;
        }
        starts.push_back(g);
    }
    // Determined nodes replace free ones as representative. If label 2 is carried by free A, then
    // free B, and determined F, the entry goes from A to B and ends as F.
    for (g_node* g : fixed) {
        const int k = g->geometry.label(0);
        if (line_circle_cylinder(g) && k >= 1)
            representative[k] = g;
    }
    // Tested before the fixed nodes are appended, so only free points and spheres count. Without
    // one the piece is left alone.
    bool some_point = false;
    for (g_node* g : starts)
        some_point = some_point || point_or_sphere(g);
    if (!some_point)
        return;
    if (starts.empty() || starts.back() != s)
        starts.push_back(s);
    starts.insert(starts.end(), fixed.begin(), fixed.end());
    for (auto& [label, rep] : representative) {
        (void)label;
        reference_ = rep;
        plane_ = nullptr;
        extra_.clear();
        const bool known = node_determined(rep);
        // Backwards means fixed nodes first, so a fixed plane is preferred over a free one.
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
            g_node* g = *it;
            if (!plane_ && g->kind() == ZEM3_PLANE && g->same_rigid_class(*rep)) {
                plane_ = g;
                // A free representative takes no extra nodes from this loop, so the search can
                // stop at the first plane. A determined one needs the full pass.
                if (!known)
                    break;
            }
            // Both nodes are determined, so whether they coincide is read from their geometry and
            // no constraint between them is needed.
            if (known && point_or_sphere(g) && node_determined(g) &&
                g->geometry.coincides_with(1, rep->geometry, 1))
                add_extra(g);
        }
        {
            node_mark3 near;
            if (near.held()) {
                pointer_stack3 joined;
                rep->mark_and_spread_active(near.bit(), &joined);
                rep->mark_and_spread_active(near.bit(), nullptr);
                for (int i = 0; i < joined.count(); ++i) {
                    void* p = nullptr;
                    joined.get(&p, i);
                    auto* n = static_cast<g_node*>(p);
                    n->incidence().for_each([&](node_link* l) {
                        auto* e = static_cast<incidence_entry3*>(l);
                        g_node* far = d_node::far_end(e);
                        // For the nodes actively joined to the representative, points and spheres
                        // held by an attached axis-like join also become extra nodes, whether
                        // determined or not.
                        if (e->state == entry_attached && e->constraint->is_axis_like_join() && point_or_sphere(far))
                            add_extra(far);
                    });
                }
            }
        }
        // A label that found neither a plane nor an extra node is skipped.
        if (plane_ || !extra_.empty()) {
            if (!decompose_starts(starts, piece))
                break;
        }
        extra_.clear();
    }
    reference_ = nullptr;
    plane_ = nullptr;
}

void merge_pass3_e::add_extra(g_node* g)
{
    // One node per label is enough, because is_reference_node compares labels and not the nodes
    // themselves.
    for (g_node* x : extra_)
        if (x == g || x->same_label(*g))
            return;
    extra_.push_back(g);
}
