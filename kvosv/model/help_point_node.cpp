/*
 * Makes one circle's radius the target of a radius constraint on another. The help node reads the
 * source circle at each request, and the constraint passes that on through value() and target(),
 * so a later change of the source is seen at the next read.
 */
#include "model/help_point_node.h"

#include "interface/zem_codes.h"
#include "model/dimension_end.h"
#include "model/internal_dimension.h"
#include "model/node_geometry.h"

help_point_node::help_point_node(g_node* circle_) : g_node(nullptr, nullptr, geometry_type_none), circle(circle_)
{
    status = 1;
}

double help_point_node::radius() const
{
    frustum_geometry* f = circle ? circle->frustum() : nullptr;
    return f ? f->circle_radius(1) : 0.0;
}

help_point_node* make_help_point(g_node* circle)
{
    if (!circle || circle->kind() != ZEM_CIRCLE || !circle->frustum())
        return nullptr;
    return new help_point_node(circle);
}

// The base is built before the help_point member, so the starting radius is read from the
// parameter.
help_r_node::help_r_node(node_list* list, g_node* circle, help_point_node* help_point_)
    : r_node(list, circle, ZEM_RADIUS, nullptr,
             new internal_dimension(ZEM_RADIUS, help_point_ ? help_point_->radius() : 0.0)),
      help_point(help_point_)
{
    reset();
}

help_r_node::~help_r_node()
{
    // The help node sits in no list, so nothing else here would release it.
    if (help_point)
        help_point->destroy();
}

double help_r_node::value()
{
    // The value holder follows, for the readers of the dimension end.
    const double r = help_point ? help_point->radius() : 0.0;
    if (end_object && end_object->value_holder)
        end_object->value_holder->value = r;
    return r;
}

int help_r_node::target(int* type, double* out)
{
    if (type)
        *type = ZEM_RADIUS;
    if (out)
        *out = value();
    return 1;
}
