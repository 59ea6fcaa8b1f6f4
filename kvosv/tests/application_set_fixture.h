#pragma once
// A two-point application set: a rigid body of two points P and Q, held by
// distances from its members to three fixed points, measured where the body
// must end.

#include "interface/dimension_system.h"
#include "model/system_core.h"
#include "sketch_builder.h"

#include <cmath>
#include <vector>

struct xy {
    double x, y;
};

// The body's two points where they must end: the drawn points (0, 0) and
// (4, 0) turned by 0.3 rad and moved by (1, 2).
inline xy placed(xy p)
{
    const double c = std::cos(0.3), s = std::sin(0.3);
    return {c * p.x - s * p.y + 1.0, s * p.x + c * p.y + 2.0};
}

inline double length(xy a, xy b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Fixed A, B, C; the set's members P (drawn at (0, 0)) and Q (at (4, 0));
// distances A-P, B-Q, C-P, the first `count` of them, measured where the
// body must end (C's value lengthened by `stretch` makes it unreachable).
// With `numeric_path` the test switch leaves the set to the numeric step.
struct application_set {
    sketch_builder s;
    g_node* set;
    g_node* p;
    g_node* q;
    std::vector<d_node*> distances;
    const xy fixed[3] = {{-3.0, 0.5}, {7.0, 1.0}, {1.0, 6.0}};

    application_set(int count, double stretch, int numeric_path = 0)
    {
        s.system->core()->skip_pass_end_composites = numeric_path;
        set = s.add_set();
        p = s.add_point(0.0, 0.0);
        q = s.add_point(4.0, 0.0);
        s.add_to_set(p, set);
        s.add_to_set(q, set);
        std::vector<g_node*> anchors;
        for (const xy& f : fixed) {
            anchors.push_back(s.add_point(f.x, f.y));
            s.fix(anchors.back());
        }
        const xy at_p = placed({0.0, 0.0});
        const xy at_q = placed({4.0, 0.0});
        const double values[3] = {length(fixed[0], at_p), length(fixed[1], at_q), length(fixed[2], at_p) + stretch};
        g_node* ends[3] = {p, q, p};
        for (int i = 0; i < count; ++i)
            distances.push_back(s.distance(anchors[i], ends[i], values[i]));
        SOLVuseNumericalSolving(s.system, 1);
    }
    xy at(int i) { return {s.record<point>(1 + i).x, s.record<point>(1 + i).y}; }
};

