// Carrier records read from geometry records at the current level.

#include "model/geometry_cache3.h"
#include "placement/carriers3.h"
#include "placement/kit_tolerances3.h"

#include "interface/zem3_codes.h"

#include <cmath>

namespace {

// The reversal comes before normalising, and the record's class number goes along with the
// direction, so the plain and the offset forms both pass it on.
unit_vector3 record_direction(const geometry_cache3& g, int reverse)
{
    unit_vector3 d = g.direction();
    if (reverse)
        d.set(-d.x, -d.y, -d.z);
    unit_vector3 u;
    u.set_normalised_with_flag(d, g.class_number());
    return u;
}

}  // namespace

line3& line3::set_from_g_node(const geometry_cache3& g)
{
    return set(g.position(), record_direction(g, 0));
}

// Only the direction is reversed; the offset is applied as given. Position (1,0,0), direction +z,
// offset (0,0,2) and reverse 1 give the point (1,0,2) with direction -z.
line3& line3::set_from_g_node_offset(const geometry_cache3& g, int reverse, const vector3& offset)
{
    return set(g.position() + offset, record_direction(g, reverse));
}

plane3& plane3::set_from_g_node(const geometry_cache3& g)
{
    return set(g.position(), record_direction(g, 0));
}

plane3& plane3::set_from_g_node_offset(const geometry_cache3& g, int reverse, const vector3& offset)
{
    return set(g.position() + offset, record_direction(g, reverse));
}

circle3& circle3::set_from_g_node(const geometry_cache3& g)
{
    point = g.position();
    // Cleared first, so that no class word from an earlier use of this record is left when
    // assign_keep_flag runs.
    direction.class_word = 0;
    direction.assign_keep_flag(record_direction(g, 0));
    radius = g.radius();
    return *this;
}

sphere3& sphere3::set_from_g_node(const geometry_cache3& g)
{
    centre = g.position();
    radius = g.radius();
    return *this;
}

cylinder3& cylinder3::set_from_g_node(const geometry_cache3& g)
{
    line3::set_from_g_node(g);
    radius = g.radius();
    return *this;
}

cylinder3& cylinder3::set_from_g_node_offset(const geometry_cache3& g, int reverse, const vector3& offset)
{
    line3::set_from_g_node_offset(g, reverse, offset);
    radius = g.radius();
    return *this;
}

carrier3 carrier3::of(const geometry_cache3& g)
{
    carrier3 c;
    // A kind outside point to sphere becomes -1 and leaves the record at its defaults, which the
    // incidence tests answer with 0.
    c.kind = g.kind() >= ZEM3_POINT && g.kind() <= ZEM3_SPHERE ? g.kind() : -1;
    if (c.kind < 0)
        return c;
    c.point = g.position();
    c.direction = record_direction(g, 0);
    if (c.kind == ZEM3_CIRCLE || c.kind == ZEM3_CYLINDER || c.kind == ZEM3_SPHERE)
        c.radius = g.radius();
    return c;
}

int line3::is_incident_with(const geometry_cache3& g) const
{
    return is_incident_with(carrier3::of(g));
}

int plane3::is_incident_with(const geometry_cache3& g) const
{
    return is_incident_with(carrier3::of(g));
}

double line3::signed_separation(const line3& l, const vector3* along) const
{
    unit_vector3 u;
    const vector3 c = along ? *along : cross3(direction, l.direction);
    // Parallel lines have no common normal, so the direction from l towards this point stands in,
    // and the result is a distance without a side: with l the z axis and this line along z through
    // (3,0,0) it is 3.
    if (c.length() < res_angular3())
        l.radial_direction(u, point);
    else
        u.set_normalised(c);
    return dot3(point - l.point, u);
}
