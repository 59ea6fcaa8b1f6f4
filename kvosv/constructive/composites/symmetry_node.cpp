// The symmetry node and its member and axis edges.

#include "constructive/composites/symmetry_node.h"

#include "constructive/placement/one_constraint.h"
#include "interface/zem_codes.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/rigid_class.h"

#include <initializer_list>

namespace {

// Keeps one symmetry as a node with three edges, and lets each edge answer questions about the
// whole symmetry by asking that node. An edge reaches the node through the partner of its first
// entry, while the node reaches its members and axis through the first ends of the edges. The
// edges must therefore be set before members or axis are asked for; until then those answers are
// null. The part state is shared by all three edges, so pruning or hiding through one of them
// changes what the others report.
g_node* end_of(const d_node* d) { return d ? d->first_g_node() : nullptr; }

}  // namespace

symmetry_node::symmetry_node(d_node* source_, g_node_list* list)
    : g_node(nullptr, list, geometry_type_internal), source(source_)
{
    // With no geometry of its own the node has nothing left to place.
    freedoms = 0;
    identical_label = -1;
}

void symmetry_node::set_edges(symmetry_edge* first, symmetry_edge* second, symmetry_edge* axis_)
{
    first_edge = first;
    second_edge = second;
    axis_edge = axis_;
}

g_node* symmetry_node::axis() const { return end_of(axis_edge); }
g_node* symmetry_node::first_member() const { return end_of(first_edge); }
g_node* symmetry_node::second_member() const { return end_of(second_edge); }

g_node* symmetry_node::partner(const g_node* member) const
{
    g_node* a = first_member();
    g_node* b = second_member();
    if (!member)
        return nullptr;
    // Exact matches come before the comparison by top node: two members inside one set share the
    // same top node, and only this test tells them apart.
    if (member == a)
        return b;
    if (member == b)
        return a;
    // A set member's entry answers its set: compare the entries' own nodes.
    const g_node* top = const_cast<g_node*>(member)->top_node();
    if (a && a->top_node() == top)
        return b;
    if (b && b->top_node() == top)
        return a;
    return nullptr;
}

void symmetry_node::commit(g_node_list* placed, int* counter)
{
    status = 7;
    if (placed)
        move_to_list(placed);
    // Takes the counter's old value: a counter at 5 gives sequence 5 and is left at 6.
    if (counter)
        sequence = (*counter)++;
}

void symmetry_node::hide_all(int code)
{
    for (symmetry_edge* e : {first_edge, second_edge, axis_edge})
        if (e)
            e->d_node::set_status_and_hide(code);
    part_state = 0;
}

// A missing edge, entry or partner counts as not active, just like a hidden one.
int symmetry_node::edges_active() const
{
    for (const symmetry_edge* e : {first_edge, second_edge, axis_edge}) {
        if (!e || !e->first_entry || e->first_entry->hidden)
            return 0;
        if (!e->first_entry->partner || e->first_entry->partner->hidden)
            return 0;
    }
    return 1;
}

void symmetry_node::lower_edge_equations(int by)
{
    for (symmetry_edge* e : {first_edge, second_edge, axis_edge})
        if (e && e->equation_count > by)
            e->equation_count -= by;
}

// For lines and ellipses state 3 becomes 2 and state 1 becomes 0 with all edges hidden; states 2
// and 0 have no intersection part to lose. Without a first member nothing changes.
int symmetry_node::prune_intersection_part()
{
    g_node* m = first_member();
    const int k = m ? m->kind() : -1;
    if (k == ZEM_LINE || k == ZEM_ELLIPSE) {
        const int by = k == ZEM_LINE ? 1 : 2;
        if (part_state == 3) {
            part_state = 2;
            lower_edge_equations(by);
        } else if (part_state == 1) {
            hide_all(10);
            lower_edge_equations(by);
        }
    } else if (k == ZEM_POINT || k == ZEM_CIRCLE || k == geometry_type_circle_variant) {
        // For these kinds the symmetry is not split: losing the intersection part hides the whole
        // of it, even from state 3.
        if (part_state != 0)
            hide_all(10);
    }
    return part_state;
}

// State 3 becomes 1, and state 2 becomes 0 with the edges hidden. States 1 and 0 are left alone,
// so a second call takes no further equation away.
int symmetry_node::prune_angle_part()
{
    if (part_state == 3) {
        part_state = 1;
        lower_edge_equations(1);
    } else if (part_state == 2) {
        hide_all(10);
        lower_edge_equations(1);
    }
    return part_state;
}

int symmetry_node::analyse_freedoms(g_node** out, int)
{
    // Three active edges answer 0; two or fewer, or no incidence list at all, answer 4.
    if (incidence && incidence->active_count > 2)
        return 0;
    if (out)
        *out = this;
    solve_state = 4;
    return 4;
}

int symmetry_node::resolve_node(g_node** out, int)
{
    g_node* found = nullptr;
    if (!out)
        out = &found;
    return analyse_freedoms(out, 1) ? 3 : -1;
}

// Does what commit does, and also closes the edges with status 7 and notifies the constraints once
// the node is numbered and moved.
int symmetry_node::form_composites(g_node_list* solved, g_node_list* geometry_nodes, node_list*, int* next_number)
{
    status = 7;
    close_constraints(7);
    if (next_number)
        sequence = (*next_number)++;
    if (solved)
        move_to_list(solved);
    if (geometry_nodes)
        notify_constraints(geometry_nodes);
    return 1;
}

// There is no geometry to compute, so solving only revives the edges.
int symmetry_node::solve_cluster(int, int, int)
{
    revive_constraints();
    return 1;
}

symmetry_edge::symmetry_edge(int d_type_, g_node* end, ::symmetry_node* owner_, node_list* list)
    : d_node(nullptr, end, owner_, list, d_type_)
{
}

::symmetry_node* symmetry_edge::owner() const
{
    // The constructor makes the symmetry node the second end, so the partner entry lies in that
    // node's list and the cast holds.
    incidence_entry* e = first_entry ? first_entry->partner : nullptr;
    incidence_list* l = e ? e->owner_list() : nullptr;
    return l ? static_cast<::symmetry_node*>(l->owner) : nullptr;
}

void symmetry_edge::reset()
{
    d_node::reset();
    ::symmetry_node* s = owner();
    // The axis edge copies the count the first member edge has at this moment, so that edge must
    // be reset before the axis edge.
    if (d_type == ZEM_INTERNAL_SYMMETRY_AXIS && s && s->first_edge)
        equation_count = s->first_edge->equation_count;
}

// One edge cannot be hidden alone: the request goes to the node, which hides all three.
void symmetry_edge::set_status_and_hide(int code)
{
    if (::symmetry_node* s = owner())
        s->hide_all(code);
}

// The value comes from the mirror partner and the axis, not from the edge's own member. An axis
// edge, or missing geometry, gives 0.0, and the answer is 1 in each case.
int symmetry_edge::measure(double* out)
{
    if (!out)
        return 1;
    *out = 0.0;
    ::symmetry_node* s = owner();
    if (d_type != ZEM_INTERNAL_SYMMETRY_MEMBER || !s)
        return 1;
    g_node* p = s->partner(first_end_node());
    g_node* axis = s->axis();
    if (p && axis && p->frustum() && axis->frustum())
        *out = symmetry_member_value(*p->frustum(), *axis->frustum());
    return 1;
}

dimension_end* symmetry_edge::symmetry_end_object()
{
    ::symmetry_node* s = owner();
    // The end object of the source constraint comes first; the edge's own serves only without a
    // source.
    return s && s->source ? s->source->end_object : end_object;
}

int symmetry_edge::rigid_class()
{
    ::symmetry_node* s = owner();
    if (!s)
        return d_node::rigid_class();
    // The class depends on both members and the axis together, so the three edges of one symmetry
    // agree on it.
    return triple_rigid_class(s->first_member(), s->second_member(), s->axis());
}
