// Moves of a line with its direction kept.

#include "placement/carriers3.h"

#include "placement/kit_tolerances3.h"

#include <cmath>

int line3::move_to_separation_and_offset(const line3& l, const plane3& p, double a, double b, int negate)
{
    // Two linear conditions on the point: the separation along the common
    // normal u of the two lines, and the offset along the plane's normal;
    // moving along n and along l's direction solves both at once.
    const double ang = res_angular3();
    if (negate)
        a = -a;
    const vector3& n = p.direction;
    const vector3& e = l.direction;
    const vector3 c = cross3(direction, e);
    const double cl = c.length();
    if (cl >= ang) {
        const double g = dot3(n, e);
        if (std::fabs(g) < ang)
            return -1;
        if (g > -ang)
            a = -a;
        const vector3 u = (1.0 / cl) * c;
        const double nu = dot3(n, u);
        if (std::fabs(nu) >= ang) {
            const double t1 = (a + dot3(l.point - point, u)) / nu;
            const double t2 = (dot3(p.point - point, n) + b - t1) / g;
            point = point + t1 * n + t2 * e;
        } else {
            point = point + (a - dot3(point - l.point, u)) * u;
        }
        return 2;
    }
    vector3 foot;
    l.project_point(foot, point);
    point = foot + a * cross3(n, direction);
    const circle3 around(foot, direction, std::fabs(a));
    const plane3 offset_plane(p.point + b * n, p.direction);
    return around.intersect_plane(point, offset_plane) == -1 ? -1 : 2;
}
