/*
 * Ties a radius constraint to its geometry through two slots there: radius_node while it is in
 * force, suspended_radius_node while it is set aside. Whether it is set aside is read off the
 * first slot, not stored here. set_aside_ends and restore_ends move the node between the slots,
 * and check compares the geometry's radius with the value held by the internal dimension.
 */
#include "model/r_node3.h"

#include "analysis/analysis_services3.h"
#include "model/dimension_cache3.h"
#include "model/g_node.h"
#include "placement/derived_geometry3.h"
#include "placement/kit_tolerances3.h"

#include <cmath>

r_node3::r_node3(internal_dimension3* internal, g_node* g, node_list_holder3* owner)
    : constraint_node3(internal, owner, nullptr), geometry(g)
{
    geometry->radius_node = this;
}

void r_node3::remove_and_delete()
{
    if (geometry->radius_node == this)
        geometry->radius_node = nullptr;
    if (geometry->suspended_radius_node == this)
        geometry->suspended_radius_node = nullptr;
    constraint_node3::remove_and_delete();
}

void r_node3::restore_ends()
{
    // If another radius node took the slot meanwhile, it is left in place and this one stays set
    // aside.
    if (ends_set_aside() && !geometry->radius_node) {
        geometry->radius_node = this;
        if (geometry->suspended_radius_node == this)
            geometry->suspended_radius_node = nullptr;
    }
}

int r_node3::set_aside_ends()
{
    if (ends_set_aside())
        return 1;
    if (!geometry->suspended_radius_node) {
        geometry->suspended_radius_node = this;
        if (geometry->radius_node == this)
            geometry->radius_node = nullptr;
    }
    return 0;
}

int r_node3::lies_inside_rigid_body() const
{
    return geometry->is_fixed() || geometry->owning_set() ? 1 : 0;
}

int r_node3::ends_set_aside() const
{
    return geometry->radius_node != this ? 1 : 0;
}

internal_dimension3* r_node3::internal_dimension()
{
    return dimension_ ? dimension_->get_internal_dimension() : nullptr;
}

double r_node3::current_value()
{
    return geometry->geometry.radius();
}

void r_node3::queue_ends(node_list_holder3* queue)
{
    if (!geometry->is_settled())
        geometry->move_to_list(queue, nullptr);
}

int r_node3::value(double& out) const
{
    internal_dimension3* d = dimension_ ? dimension_->internal() : nullptr;
    out = d ? d->value() : 0.0;
    return d ? 1 : 0;
}

int r_node3::check() const
{
    // Without an internal dimension there is nothing to compare, so check answers 0 and holds
    // answers 1.
    double held = 0.0;
    if (!value(held))
        return 0;
    const double deviation = std::fabs(geometry->geometry.radius() - held);
    const double lin = res_linear3();
    // If lin were 0.001, a deviation of 0.000005 would give 0, 0.0005 would give 1 and 0.002 would
    // give 2.
    if (deviation <= 0.01 * lin)
        return 0;
    return deviation <= lin ? 1 : 2;
}
