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

// Points and circles on the fixed points 0 and 1, with the constraints
// that hold them, read back after the solve.
struct circle_sketch_record {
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

    explicit circle_sketch_record(int numeric_path)
    {
        s.system->core()->skip_pass_end_composites = numeric_path;
        SOLVuseNumericalSolving(s.system, 1);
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
    // The gap between the curves of a and b held at its value (len less
    // both radii).
    void gap(int a, int b, double len)
    {
        const double v = len - radius[static_cast<std::size_t>(a)] - radius[static_cast<std::size_t>(b)];
        constraints.push_back({s.distance_record(g[static_cast<std::size_t>(a)], g[static_cast<std::size_t>(b)], v),
                               nullptr, 0, a, b, v});
    }
};

// The sketch of n points for a seed, solved as it is made.
struct henneberg_circle_sketch : circle_sketch_record {
    henneberg_circle_sketch(int n, unsigned seed, int numeric_path) : circle_sketch_record(numeric_path)
    {
        const point_sketch f = henneberg_sketch(n, seed, 0.6);
        std::mt19937 random(seed * 31u + 7u);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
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
            gap(l.a, l.b, l.value);
        }
        for (int i = 0; i < n; ++i)
            if (is_circle[i] && held_by[i] == 2 && !tangent_done[i])
                constraints.push_back({nullptr, s.radius(g[i], radius[i]), 1, i, i, radius[i]});
        s.evaluate();
    }
};

// Two such sketches joined at one circle: a rest of rest_n points on the
// fixed points whose last point is the circle, and a side of side_n points
// (a Henneberg sketch with its first distance kept) whose first point is
// the circle, so that the side hangs on the circle alone and turns about
// it. About a third of the other points are circles held by radius
// dimensions; the hinge circle's radius by its own dimension (hinge_held 0),
// an equal radius to a circle of the side that has a dimension (1), or to
// a circle of the rest that has one (2), or by its dimension with a circle
// of the side held equal to it (3).
struct circle_hinged_sketch : circle_sketch_record {
    circle_hinged_sketch(int rest_n, int side_n, unsigned seed, int hinge_held, int numeric_path)
        : circle_sketch_record(numeric_path)
    {
        const point_sketch rest = henneberg_sketch(rest_n, seed, 0.6);
        point_sketch side = henneberg_sketch(side_n, seed * 7u + 3u, 0.6);
        std::mt19937 random(seed * 131u + 17u + static_cast<unsigned>(hinge_held));
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const int hinge = rest_n - 1;
        // The side turned, then moved so that its first point lies on the
        // hinge's designed place (drawn off by as much as before).
        side.move_rigidly((unit(random) - 0.5) * 1.0, 0.0, 0.0);
        const family_point to = rest.designed[static_cast<std::size_t>(hinge)], from = side.designed[0];
        side.move_rigidly(0.0, to.x - from.x, to.y - from.y);
        std::vector<family_point> drawn(rest.drawn.begin(), rest.drawn.end());
        drawn.insert(drawn.end(), side.drawn.begin() + 1, side.drawn.end());
        const int n = static_cast<int>(drawn.size());
        auto side_id = [&](int i) { return i == 0 ? hinge : rest_n + i - 1; };
        is_circle.assign(static_cast<std::size_t>(n), 0);
        radius.assign(static_cast<std::size_t>(n), 0.0);
        for (int i = 2; i < n; ++i)
            if (i == hinge || unit(random) < 0.3) {
                is_circle[static_cast<std::size_t>(i)] = 1;
                radius[static_cast<std::size_t>(i)] = 0.04 + 0.04 * unit(random);
            }
        // The circle the hinge's radius is tied to: the side's first circle,
        // or the rest's.
        int partner = -1;
        const int low = hinge_held == 2 ? 2 : rest_n, high = hinge_held == 2 ? hinge : n;
        if (hinge_held != 0) {
            for (int i = low; i < high && partner < 0; ++i)
                if (is_circle[static_cast<std::size_t>(i)])
                    partner = i;
            if (partner < 0) {
                partner = low + 1 < high ? low + 1 : low;
                is_circle[static_cast<std::size_t>(partner)] = 1;
            }
            radius[static_cast<std::size_t>(partner)] = radius[static_cast<std::size_t>(hinge)];
        }
        for (int i = 0; i < n; ++i) {
            const family_point& p = drawn[static_cast<std::size_t>(i)];
            const double r = radius[static_cast<std::size_t>(i)];
            g.push_back(is_circle[static_cast<std::size_t>(i)]
                            ? s.add_circle(p.x, p.y, r * (1.0 + 0.02 * (unit(random) - 0.5)))
                            : s.add_point(p.x, p.y));
        }
        s.fix(g[0]);
        s.fix(g[1]);
        for (int i = 2; i < n; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            if (!is_circle[k])
                continue;
            if (i == hinge && (hinge_held == 1 || hinge_held == 2)) {
                constraints.push_back(
                    {s.constrain(ZEM_EQUAL_RADIUS, g[static_cast<std::size_t>(partner)], g[k]), nullptr, 2, partner, i, 0.0});
            } else if (i == partner && hinge_held == 3) {
                constraints.push_back(
                    {s.constrain(ZEM_EQUAL_RADIUS, g[static_cast<std::size_t>(hinge)], g[k]), nullptr, 2, hinge, i, 0.0});
            } else {
                constraints.push_back({nullptr, s.radius(g[k], radius[k]), 1, i, i, radius[k]});
            }
        }
        for (const point_sketch::link& l : rest.links)
            gap(l.a, l.b, l.value);
        for (const point_sketch::link& l : side.links)
            gap(side_id(l.a), side_id(l.b), l.value);
        gap(hinge, side_id(1), side.length(0, 1));
        s.evaluate();
    }
};

// Empty when the two roads agree: every constraint read solved holds within
// 1e-8 on both roads, statuses are equal, and the geometry both read well
// defined is at the same place and radius within 1e-8.
inline std::string compare_circle_roads(circle_sketch_record& merged, circle_sketch_record& numeric)
{
    for (circle_sketch_record* k : {&merged, &numeric})
        for (const circle_sketch_record::held& c : k->constraints)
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
