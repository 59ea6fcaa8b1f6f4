// Attaching constraints to a node: plain and symmetric d_nodes with the
// label merges they imply, r_nodes, equal-value equations, centre points and
// radius groups, and the constraint lookups.

#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/e_node.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/system_core.h"
#include "model/v_node.h"

#include <memory>

// Creates constraints and keeps the class labels of the nodes consistent with them. add_d builds
// the d_node and, when relabel is set and the constraint is a rigid link, floods the identical
// label; the holds a drag places on its helper points and lines pass 0 to leave labels alone.
// add_relation goes through add_d, then rewrites the labels of a whole class over the node list,
// so that equal labels mean the same class. Each constraint made here is reset right after it is
// built, and the lookups at the end search a node's incidence entries.
d_node* g_node::add_d(g_node* other, int d_type, node_list* list, g_node* axis, int relabel)
{
    d_node* d = d_type == ZEM_SYMMETRIC ? new symmetric_d_node(nullptr, this, other, axis, list, nullptr)
                                        : new d_node(nullptr, this, other, list, d_type);
    d->reset();
    if (relabel && d->is_rigid_link())
        flood_label(other->identical_label, 0, d);
    return d;
}

// Every node of this node's list whose label of code equals this node's takes
// value; for the parallel class the negated class takes -value.
void g_node::merge_class_into(int code, int value)
{
    int own = label(code);
    node_list* ring = list();
    auto relabel = [&](g_node* g) {
        if (code == ZEM_PARALLEL) {
            // The sign of a parallel label separates a direction from its perpendicular. With own
            // 3 and value 5, nodes at 3 go to 5 and nodes at -3 go to -5, so both classes stay
            // perpendicular to each other.
            int l = g->parallel_label;
            if (l == own)
                g->parallel_label = value;
            else if (l == -own)
                g->parallel_label = -value;
        } else if (g->label(code) == own) {
            g->set_label(code, value);
        }
    };
    if (!ring) {
        relabel(this);
        return;
    }
    // Read the own label before any node changes it: this node is in the ring.
    ring->for_each([&](node_link* n) { relabel(static_cast<g_node*>(n)); });
}

d_node* g_node::add_relation(int d_type, g_node* other, node_list* list)
{
    d_node* d = nullptr;
    // Here this node's classes take the labels of other; the relations further down work the other
    // way and relabel other's classes. The node's kind decides which labels must follow.
    if (d_type == ZEM_IDENTICAL) {
        d = add_d(other, ZEM_COINCIDENT, list, nullptr, 1);
        d->add_implied_parallel(list, 0);
        switch (kind()) {
        case 1:
            merge_class_into(ZEM_PARALLEL, other->parallel_label);
            break;
        case 2:
            merge_class_into(ZEM_CONCENTRIC, other->concentric_label);
            merge_class_into(ZEM_EQUAL_RADIUS, other->equal_radius_label);
            break;
        case 3:
            merge_class_into(ZEM_PARALLEL, other->parallel_label);
            merge_class_into(ZEM_CONCENTRIC, other->concentric_label);
            break;
        case 0:
            merge_class_into(ZEM_CONCENTRIC, other->concentric_label);
            break;
        default:
            break;
        }
        return d;
    }
    d = add_d(other, d_type, list, nullptr, 1);
    switch (d_type) {
    case ZEM_CONCENTRIC:
        other->merge_class_into(ZEM_CONCENTRIC, concentric_label);
        break;
    case ZEM_PARALLEL:
        other->merge_class_into(ZEM_PARALLEL, parallel_label);
        break;
    case ZEM_PERPENDICULAR:
        // The negated label records the right angle. If this node has 4 and other has 7, other's
        // class becomes -4, and nodes at -7, perpendicular to other, become 4 and so parallel to
        // this node.
        other->merge_class_into(ZEM_PARALLEL, -parallel_label);
        break;
    case ZEM_EQUAL_RADIUS:
        other->merge_class_into(ZEM_EQUAL_RADIUS, equal_radius_label);
        break;
    default:
        break;
    }
    return d;
}

r_node* g_node::add_r(node_list* list, int d_type)
{
    auto* r = new r_node(list, this, d_type);
    r->reset();
    return r;
}

namespace {

// Keeps an internal point at the position of the node it was made for.
class centre_point_hook : public geometry_refresh_hook {
public:
    // The source is a plain pointer that the hook does not own, so it must still exist whenever
    // refresh runs.
    explicit centre_point_hook(g_node* source_) : source(source_) {}
    void refresh(node_geometry* geometry) override
    {
        frustum_geometry* from = source->frustum();
        // The cast is unchecked: install this hook only on a node whose geometry is a point, as
        // make_internal_point does.
        auto* point = static_cast<point_geometry*>(geometry);
        if (from)
            from->position(point->point, 1);
    }
    g_node* source;
};

}  // namespace

g_node* g_node::make_internal_point(g_node* source, int level, g_node_list* list)
{
    vector2 at;
    if (frustum_geometry* g = source->frustum())
        g->position(at, 1);
    auto* n = new g_node(new point_geometry(at), list, ZEM_POINT, 1);
    n->reset_for_evaluation();
    n->level = level;
    n->refresh_hook = std::make_unique<centre_point_hook>(source);
    return n;
}

g_node* g_node::new_centre_point(node_list* list)
{
    system_core* core = system();
    g_node* point = make_internal_point(this, level, core ? &core->geometry_list : nullptr);
    add_d(point, ZEM_CONCENTRIC, list, nullptr, 1);
    // The point shares this node's centre class but is not identical to the node, so it gets a
    // fresh identical label: a counter at 8 gives 9. Without a system the label is 0.
    point->concentric_label = concentric_label;
    point->identical_label = core ? ++core->identical_label_count : 0;
    return point;
}

// Reuses a point already found through identical relations. Call new_centre_point directly when a
// separate point is needed, as the drag edge does.
g_node* g_node::make_centre_point(node_list* list)
{
    if (g_node* found = find_point_through_identical())
        return found;
    return new_centre_point(list);
}

radius_group_node* g_node::make_radius_group(g_node_list* nodes, node_list* constraints)
{
    if (kind() != ZEM_CIRCLE)
        return nullptr;
    // A circle already linked to a group returns that group, reached through the list owning its
    // member entry; both arguments are then ignored.
    if (r_node* link = radius_group_link()) {
        auto* member = static_cast<radius_member_r_node*>(link);
        return static_cast<radius_group_node*>(member->member_entry->owner_list()->owner);
    }
    auto* group = new radius_group_node(nodes, this);
    auto* member = new radius_member_r_node(constraints, this, group);
    member->reset();
    return group;
}

// d_type is the type to pass over: the result is the first constraint to other of a different
// type, or null.
d_node* g_node::find_constraint_to(g_node* other, int d_type)
{
    d_node* found = nullptr;
    for_each_entry(incidence.get(), [&](incidence_entry* e) {
        d_node* d = e->constraint->as_d_node();
        if (!found && d && e->other_node() == other && d->d_type != d_type)
            found = d;
    });
    return found;
}

d_node* g_node::find_constraint_of_type(int d_type, int kind_)
{
    d_node* found = nullptr;
    for_each_entry(incidence.get(), [&](incidence_entry* e) {
        d_node* d = e->constraint->as_d_node();
        // The far node can be null, so it is tested before its kind is read.
        g_node* far = e->other_node();
        if (!found && d && d->d_type == d_type && far && far->kind() == kind_)
            found = d;
    });
    return found;
}

e_node* g_node::add_equal_value_equation(g_node* other, int d_type, g_node_list* variables, node_list* constraints,
                                         node_list* equations)
{
    r_node* mine = add_r(constraints, d_type);
    r_node* theirs = other->add_r(constraints, d_type);
    auto* v1 = new v_node(nullptr, variables, mine);
    auto* v2 = new v_node(nullptr, variables, theirs);
    auto* e = new e_node(equations, 0.0);
    // The terms give 1 * v1 - 1 * v2 against the constant 0.0, so the values must match: 12.5 and
    // 12.5 cancel.
    const double coefficients[2] = {1.0, -1.0};
    v_node* vs[2] = {v1, v2};
    for (int i = 0; i < 2; ++i)
        e->push_term(new equation_term(coefficients[i], e, vs[i]->terms.get()));
    // Reset comes after both terms have been pushed, so it sees the complete equation.
    e->reset();
    return e;
}

d_node* g_node::add_pattern_d_node(int d_type, g_node* other, node_list* list)
{
    // Unlike add_d, this refuses a null node or list, so callers must be ready for a null result.
    if (!other || !list)
        return nullptr;
    auto* d = new ring_d_node(d_type, this, other, list);
    d->reset();
    return d;
}
