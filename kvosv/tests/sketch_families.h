#pragma once
// Point-distance sketch families with designed solutions, shared by the tests
// that compare statuses, the outside-solver comparison and the benchmarks:
// triangulated strips and Henneberg sketches (type I steps: a new point at two
// distances to earlier points; type II edge splits: a distance a-b replaced by
// three distances from the new point to a, b and c). Points 0 and 1 are fixed;
// the distances are measured on the designed positions, which are then drawn
// a little off so that every free point moves.

#include <cmath>
#include <random>
#include <utility>
#include <vector>

struct family_point {
    double x, y;
};

struct point_sketch {
    std::vector<family_point> designed;
    std::vector<family_point> drawn;
    // Pairs of point indices with their designed distance.
    struct link {
        int a, b;
        double value;
    };
    std::vector<link> links;

    double length(int a, int b) const
    {
        return std::hypot(designed[a].x - designed[b].x, designed[a].y - designed[b].y);
    }
    void link_points(int a, int b) { links.push_back({a, b, length(a, b)}); }
    // Every coordinate mapped by a rigid motion: a turn about the origin, then
    // a translation (designed and drawn alike; the distances are kept).
    void move_rigidly(double turn, double tx, double ty)
    {
        const double c = std::cos(turn), s = std::sin(turn);
        for (std::vector<family_point>* v : {&designed, &drawn})
            for (family_point& p : *v)
                p = {c * p.x - s * p.y + tx, s * p.x + c * p.y + ty};
    }
    // Every coordinate and every distance times f.
    void scale(double f)
    {
        for (std::vector<family_point>* v : {&designed, &drawn})
            for (family_point& p : *v)
                p = {p.x * f, p.y * f};
        for (link& l : links)
            l.value *= f;
    }
    // Free points drawn off their designed place by up to `fraction` of
    // `side` in each coordinate, from a seeded generator.
    void draw_off(double side, double fraction, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> off(-fraction * side, fraction * side);
        drawn = designed;
        for (std::size_t i = 2; i < drawn.size(); ++i) {
            drawn[i].x += off(random);
            drawn[i].y += off(random);
        }
    }
};

// Point i at distances to points i - 1 and i - 2; triangles of the given side
// along the x axis.
inline point_sketch triangulated_strip(int n, double side, double fraction = 0.005, unsigned seed = 7)
{
    point_sketch s;
    const double h = side * std::sqrt(3.0) / 2.0;
    for (int i = 0; i < n; ++i)
        s.designed.push_back({0.5 * side * i, (i % 2) * h});
    for (int i = 2; i < n; ++i) {
        s.link_points(i, i - 1);
        s.link_points(i, i - 2);
    }
    s.draw_off(side, fraction, seed);
    return s;
}

// A well-defined Henneberg sketch of n points: partners among the last
// `window` points; an edge split with probability `split`; a step whose angle
// at the new point between two partners is below 25 or above 155 degrees is
// drawn again.
inline point_sketch henneberg_sketch(int n, unsigned seed, double split = 0.2, int window = 8,
                                     double fraction = 0.005)
{
    point_sketch s;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    s.designed = {{0.0, 0.0}, {1.0, 0.0}};
    s.links.push_back({0, 1, 1.0});  // the two fixed points: dropped below
    auto angle_ok = [&](family_point p, int a, int b) {
        const double ax = s.designed[a].x - p.x, ay = s.designed[a].y - p.y;
        const double bx = s.designed[b].x - p.x, by = s.designed[b].y - p.y;
        const double angle = std::acos((ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by))) * 180.0 /
                             3.141592653589793;
        return angle >= 25.0 && angle <= 155.0;
    };
    while (static_cast<int>(s.designed.size()) < n) {
        const int count = static_cast<int>(s.designed.size());
        const int low = std::max(0, count - window);
        std::uniform_int_distribution<int> pick(low, count - 1);
        const bool edge_split = count >= 3 && unit(random) < split;
        // A new point near the recent ones.
        const family_point& last = s.designed[count - 1];
        const family_point p{last.x + 0.3 + 0.7 * unit(random), last.y + (unit(random) - 0.5) * 1.4};
        if (edge_split) {
            // A distance a-b among the recent ones, replaced.
            std::vector<int> candidates;
            for (int k = 0; k < static_cast<int>(s.links.size()); ++k)
                if (s.links[k].a >= low && s.links[k].b >= low && s.links[k].a >= 2 && s.links[k].b >= 0)
                    candidates.push_back(k);
            if (candidates.empty())
                continue;
            const int k = candidates[std::uniform_int_distribution<int>(0, int(candidates.size()) - 1)(random)];
            const int a = s.links[k].a, b = s.links[k].b;
            int c = pick(random);
            if (c == a || c == b || !angle_ok(p, a, b) || !angle_ok(p, a, c) || !angle_ok(p, b, c))
                continue;
            s.designed.push_back(p);
            s.links.erase(s.links.begin() + k);
            s.link_points(count, a);
            s.link_points(count, b);
            s.link_points(count, c);
        } else {
            const int a = pick(random), b = pick(random);
            if (a == b || !angle_ok(p, a, b))
                continue;
            s.designed.push_back(p);
            s.link_points(count, a);
            s.link_points(count, b);
        }
    }
    s.links.erase(s.links.begin());
    s.draw_off(1.0, fraction, seed + 1);
    return s;
}
