#pragma once
// Edge-split Henneberg sketches (0.6 of the steps edge splits) with about a
// third of their points circles, shared by the tests and the benchmarks: the
// distances are gaps between the curves; a circle's radius is held by a
// radius dimension, an equal radius to the circle before it, or a tangency
// to a neighbour in place of their distance. Each is solved by the merge or
// by the numeric path alone (the test switch that leaves the pass ends
// making no composites); compare_circle_roads tells where the two disagree.

#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "model/system_core.h"
#include "sketch_builder.h"
#include "sketch_families.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

// The sketch of n points for a seed, solved as it is made.
struct henneberg_circle_sketch {
    struct held {
        d_node* d;
        r_node* r;
        int kind;  // 0 gap distance, 1 radius, 2 equal radius, 3 tangent
        int a, b;
        double value;
    };
    sketch_builder s;
    std::vector<g_node*> g;
    std::vector<int> is_circle;
    std::vector<double> radius;
    std::vector<held> constraints;

    henneberg_circle_sketch(int n, unsigned seed, int numeric_path)
    {
        s.system->core()->skip_pass_end_composites = numeric_path;
        const point_sketch f = henneberg_sketch(n, seed, 0.6);
        std::mt19937 random(seed * 31u + 7u);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        SOLVuseNumericalSolving(s.system, 1);
        is_circle.assign(static_cast<std::size_t>(n), 0);
        radius.assign(static_cast<std::size_t>(n), 0.0);
        for (int i = 0; i < n; ++i) {
            const family_point& p = f.drawn[static_cast<std::size_t>(i)];
            if (i >= 2 && unit(random) < 0.3) {
                is_circle[i] = 1;
                radius[i] = 0.05 + 0.05 * unit(random);
                g.push_back(s.add_circle(p.x, p.y, radius[i] * (1.0 + 0.02 * (unit(random) - 0.5))));
            } else {
                g.push_back(s.add_point(p.x, p.y));
            }
        }
        s.fix(g[0]);
        s.fix(g[1]);
        // 0 a radius dimension, 1 equal to the circle before, 2 a tangency.
        std::vector<int> held_by(static_cast<std::size_t>(n), 0);
        int last = -1;
        for (int i = 0; i < n; ++i) {
            if (!is_circle[i])
                continue;
            const double u = unit(random);
            if (u < 0.2 && last >= 0) {
                radius[i] = radius[last];
                held_by[i] = 1;
                constraints.push_back({s.constrain(ZEM_EQUAL_RADIUS, g[last], g[i]), nullptr, 2, last, i, 0.0});
            } else if (u < 0.35) {
                held_by[i] = 2;
            } else {
                constraints.push_back({nullptr, s.radius(g[i], radius[i]), 1, i, i, radius[i]});
            }
            last = i;
        }
        std::vector<double> shortest(static_cast<std::size_t>(n), 1e9);
        for (const point_sketch::link& l : f.links) {
            shortest[l.a] = std::min(shortest[l.a], l.value);
            shortest[l.b] = std::min(shortest[l.b], l.value);
        }
        // A tangency takes the place of one distance to a circle whose
        // radius is its own, the radius following from that distance.
        std::vector<int> tangent_to(f.links.size(), -1), tangent_done(static_cast<std::size_t>(n), 0);
        for (std::size_t k = 0; k < f.links.size(); ++k) {
            const point_sketch::link& l = f.links[k];
            if (l.a < 2 && l.b < 2)
                continue;
            if (!is_circle[l.a] || !is_circle[l.b])
                continue;
            int t = -1;
            if (held_by[l.b] == 2 && !tangent_done[l.b] && held_by[l.a] != 2)
                t = l.b;
            else if (held_by[l.a] == 2 && !tangent_done[l.a] && held_by[l.b] != 2)
                t = l.a;
            if (t < 0)
                continue;
            const int o = t == l.a ? l.b : l.a;
            if (l.value - radius[o] <= 0.02 || l.value - radius[o] > 0.4 * shortest[t])
                continue;
            radius[t] = l.value - radius[o];
            tangent_done[t] = 1;
            tangent_to[k] = t;
            s.record<circle>(static_cast<std::size_t>(t)).radius = radius[t] * 1.01;
        }
        for (std::size_t k = 0; k < f.links.size(); ++k) {
            const point_sketch::link& l = f.links[k];
            if (l.a < 2 && l.b < 2)
                continue;
            if (const int t = tangent_to[k]; t >= 0) {
                const int o = t == l.a ? l.b : l.a;
                constraints.push_back({s.constrain(ZEM_TANGENT, g[o], g[t]), nullptr, 3, o, t, 0.0});
                continue;
            }
            const double v = l.value - radius[l.a] - radius[l.b];
            constraints.push_back({s.distance_record(g[l.a], g[l.b], v), nullptr, 0, l.a, l.b, v});
        }
        for (int i = 0; i < n; ++i)
            if (is_circle[i] && held_by[i] == 2 && !tangent_done[i])
                constraints.push_back({nullptr, s.radius(g[i], radius[i]), 1, i, i, radius[i]});
        s.evaluate();
    }
    std::array<double, 3> at(int i)
    {
        if (is_circle[i]) {
            const circle& c = s.record<circle>(static_cast<std::size_t>(i));
            return {c.x, c.y, c.radius};
        }
        const point& p = s.record<point>(static_cast<std::size_t>(i));
        return {p.x, p.y, 0.0};
    }
    double residual(const held& c)
    {
        const std::array<double, 3> a = at(c.a), b = at(c.b);
        const double d = std::hypot(a[0] - b[0], a[1] - b[1]);
        switch (c.kind) {
        case 0:
            return std::fabs(d - a[2] - b[2] - c.value);
        case 1:
            return std::fabs(a[2] - c.value);
        case 2:
            return std::fabs(a[2] - b[2]);
        default:
            return std::min(std::fabs(d - a[2] - b[2]), std::fabs(d - std::fabs(a[2] - b[2])));
        }
    }
    int status(const held& c) { return c.d ? s.status(c.d) : s.status(c.r); }
};

// Empty when the two roads agree: every constraint read solved holds within
// 1e-8 on both roads, statuses are equal, and the geometry both read well
// defined is at the same place and radius within 1e-8.
inline std::string compare_circle_roads(henneberg_circle_sketch& merged, henneberg_circle_sketch& numeric)
{
    for (henneberg_circle_sketch* k : {&merged, &numeric})
        for (const henneberg_circle_sketch::held& c : k->constraints)
            if (k->status(c) == D_SOLVED && !(k->residual(c) < 1e-8))
                return std::string(k == &merged ? "merge" : "numeric") + " road: a solved constraint is off by " +
                       std::to_string(k->residual(c));
    for (std::size_t c = 0; c < merged.constraints.size(); ++c)
        if (merged.status(merged.constraints[c]) != numeric.status(numeric.constraints[c]))
            return "constraint " + std::to_string(c) + " reads " + std::to_string(merged.status(merged.constraints[c])) +
                   " by the merge, " + std::to_string(numeric.status(numeric.constraints[c])) + " numerically";
    for (std::size_t i = 0; i < merged.g.size(); ++i) {
        const int a = merged.s.status(merged.g[i]), b = numeric.s.status(numeric.g[i]);
        if (a != b)
            return "geometry " + std::to_string(i) + " reads " + std::to_string(a) + " by the merge, " +
                   std::to_string(b) + " numerically";
        const std::array<double, 3> p = merged.at(static_cast<int>(i)), q = numeric.at(static_cast<int>(i));
        const double off = std::max(std::hypot(p[0] - q[0], p[1] - q[1]), std::fabs(p[2] - q[2]));
        if (a == G_WELL_DEFINED && !(off < 1e-8))
            return "geometry " + std::to_string(i) + " is " + std::to_string(off) + " apart between the roads";
    }
    return {};
}
