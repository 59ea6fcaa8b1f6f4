/*
 * Builds the plain value records the analytic computations take: each builder starts from a
 * default record and fills in the fields its type uses, so the rest keep their defaults.
 */
#include "geometry/plain_geometry.h"

plain_geometry plain_geometry::point(const vector2& p)
{
    plain_geometry g;
    g.type = ZEM_POINT;
    g.position = p;
    return g;
}

plain_geometry plain_geometry::line(const vector2& a, const vector2& d)
{
    plain_geometry g;
    g.type = ZEM_LINE;
    g.position = a;
    g.direction = unit_vector(d);
    return g;
}

plain_geometry plain_geometry::circle(const vector2& c, double r, int type)
{
    plain_geometry g;
    // The type is stored as given; is_circle_type answers 1 for the record only if it is
    // ZEM_CIRCLE or circle_variant_type.
    g.type = type;
    g.position = c;
    g.radius = r;
    return g;
}

plain_geometry plain_geometry::ellipse(const ellipse_values& e)
{
    plain_geometry g;
    g.type = ZEM_ELLIPSE;
    g.position = e.centre;
    g.direction = unit_vector(e.direction);
    g.radius = e.major;
    g.minor_radius = e.minor;
    return g;
}

plain_geometry plain_geometry::other(int type, const vector2& position)
{
    plain_geometry g;
    g.type = type;
    g.position = position;
    return g;
}

int is_circle_type(int type)
{
    return type == ZEM_CIRCLE || type == circle_variant_type ? 1 : 0;
}
