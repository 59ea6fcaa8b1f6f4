/*
 * Grows an axis-aligned box point by point, with count telling an empty box from one whose extent
 * is zero.
 */
#include "model/bounding_box.h"

void bounding_box::clear()
{
    count = 0;
    minx = maxx = miny = maxy = 0.0;
}

void bounding_box::add_point(const vector2& p)
{
    // The first point replaces the zeros of an empty box; otherwise the origin would count as a
    // point.
    if (count == 0) {
        minx = maxx = p.x;
        miny = maxy = p.y;
        count = 1;
        return;
    }
    if (p.x > maxx)
        maxx = p.x;
    if (p.x < minx)
        minx = p.x;
    if (p.y > maxy)
        maxy = p.y;
    if (p.y < miny)
        miny = p.y;
    ++count;
}

double bounding_box::size() const
{
    double ex = maxx - minx;
    double ey = maxy - miny;
    return ex > ey ? ex : ey;
}

vector2 bounding_box::center() const
{
    return {(minx + maxx) * 0.5, (miny + maxy) * 0.5};
}
