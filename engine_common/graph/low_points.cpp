/*
 * Keeps the two lowest reachable vertices of a search vertex up to date, comparing by number.
 */
#include "graph/low_points.h"

void combine_low_points(low_point_vertex& v, const low_point_vertex& w)
{
    const int a = v.low1->number;
    const int b = w.low1->number;
    const int c = w.low2->number;
    if (b < a) {
        // low2 is set first because it needs the old low1: lows 3, 5 with child lows 1, 4 become
        // 1, 3.
        v.low2 = a < c ? v.low1 : w.low2;
        v.low1 = w.low1;
    } else if (b == a) {
        if (v.low2->number >= c)
            v.low2 = w.low2;
    } else if (v.low2->number >= b) {
        v.low2 = w.low1;
    }
}

void update_low_points(low_point_vertex& v, low_point_vertex& w)
{
    if (w.number < v.low1->number) {
        v.low2 = v.low1;
        v.low1 = &w;
    } else if (v.low1->number < w.number && w.number < v.low2->number) {
        v.low2 = &w;
    }
}
