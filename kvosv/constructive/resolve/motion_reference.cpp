/*
 * Keeps up to two reference nodes with recorded placements and fits a transform from them later.
 * Nodes are offered through add until complete is set, take_transforms can overwrite the recorded
 * placements, and apply compares the geometry as it stands at that moment with them. The nodes are
 * held as plain pointers, so they must still exist when apply runs.
 */
#include "constructive/resolve/motion_reference.h"

#include "geometry/geometry_object_values.h"
#include "geometry/geometry_predicates.h"
#include "geometry/rigid_fit.h"
#include "model/g_node.h"
#include "model/node_geometry.h"

namespace {

void copy_unit_scales(transform2& out, const transform2& t)
{
    out = t;
    out.scale1 = 1.0;
    out.scale2 = 1.0;
}

// Whether node adds nothing to the first reference: the same kind and label
// when both are placed, coinciding geometry otherwise.
int same_as_first(const g_node* first, g_node* node)
{
    if (first->status == 7 && node->status == 7)
        return first->same_kind_and_label(node);
    // A node without a frustum geometry gives 0 here, so it counts as different from the first.
    frustum_geometry* a = first->frustum();
    frustum_geometry* b = node->frustum();
    return a && b && kinds_coincide(seen_of(*a), seen_of(*b)) ? 1 : 0;
}

// The geometry as recorded: held values with the recorded placement.
placed_geometry recorded(frustum_geometry& g, const transform2& t)
{
    placed_geometry p = placed_of(g);
    p.active = t;
    return p;
}

}  // namespace

void motion_reference::copy(const motion_reference& other)
{
    first_node = other.first_node;
    second_node = other.second_node;
    first_set = other.first_set;
    complete = other.complete;
    first_transform = other.first_transform;
    second_transform = other.second_transform;
}

void motion_reference::add(g_node* node, const transform2* t)
{
    // Once complete is set later nodes are ignored, so the order of the calls decides which nodes
    // become references.
    if (complete || !node)
        return;
    frustum_geometry* g = node->frustum();
    const int type = g ? g->type : geometry_type_none;
    if (!first_node) {
        first_node = node;
        first_set = 1;
        if (t)
            copy_unit_scales(first_transform, *t);
        // A first node whose type has three position freedoms completes the record without a
        // second node.
        complete = type_position_freedoms(type) == 3 ? 1 : 0;
        return;
    }
    if (same_as_first(first_node, node))
        return;
    switch (type) {
    case ZEM_POINT:
    case ZEM_LINE:
    case ZEM_CIRCLE:
    case circle_variant_type:
        second_node = node;
        if (t)
            copy_unit_scales(second_transform, *t);
        complete = 1;
        break;
    // These kinds end the recording but leave second_node null, so apply then fits from the first
    // node alone.
    case ZEM_ELLIPSE:
    case ZEM_PARAMETRIC:
    case ZEM_SET:
        complete = 1;
        break;
    default:
        break;
    }
}

void motion_reference::take_transforms(int count, g_node* const* nodes, const transform2* transforms)
{
    // If a recorded node is listed twice, the later transform wins; if it is not listed, its
    // transform stays unchanged.
    for (int i = 0; i < count; ++i) {
        if (first_node && nodes[i] == first_node)
            copy_unit_scales(first_transform, transforms[i]);
        if (second_node && nodes[i] == second_node)
            copy_unit_scales(second_transform, transforms[i]);
    }
}

void motion_reference::apply(transform2& t, int flag) const
{
    frustum_geometry* g1 = first_node ? first_node->frustum() : nullptr;
    if (!g1)
        return;
    const placed_geometry now1 = placed_of(*g1);
    const placed_geometry was1 = recorded(*g1, first_transform);
    frustum_geometry* g2 = second_node ? second_node->frustum() : nullptr;
    // The second pair joins the fit only when one of the two geometries reports kind 0.
    if (g2 && (g1->kind() == 0 || g2->kind() == 0)) {
        const placed_geometry now2 = placed_of(*g2);
        const placed_geometry was2 = recorded(*g2, second_transform);
        fit_transform(t, now1, was1, &now2, &was2, flag);
        return;
    }
    fit_transform(t, now1, was1, nullptr, nullptr, flag);
}
