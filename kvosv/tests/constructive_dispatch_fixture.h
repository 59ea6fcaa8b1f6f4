#pragma once
// Shared by the construction dispatch tests.

#include "model/d_node.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "sketch_builder.h"

#include <cmath>

// The entry of d at node g.
inline incidence_entry* entry_at(d_node* d, g_node* g)
{
    incidence_entry* e = d->first_entry;
    return e->node() == g ? e : e->partner;
}

// A free point drawn at (x, y) with distances 5 and sqrt(65) to fixed A (0, 0)
// and B (10, 0): (3, 4) and its mirror image (3, -4) satisfy both.
struct point_at_two_distances {
    sketch_builder s;
    g_node* a;
    g_node* b;
    g_node* p;
    d_node* da;
    d_node* db;
    point_at_two_distances(double x, double y)
    {
        a = s.add_point(0, 0);
        b = s.add_point(10, 0);
        p = s.add_point(x, y);
        s.fix(a);
        s.fix(b);
        da = s.constrain_kept(ZEM_DISTANCE, p, a, 5.0);
        db = s.constrain_kept(ZEM_DISTANCE, p, b, std::sqrt(65.0));
    }
};
