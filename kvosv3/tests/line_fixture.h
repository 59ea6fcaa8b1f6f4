#pragma once
// Line placement problems: line records of the test application, distances of
// lines from points and lines computed here (not by the kit), and problems
// built from a known solution line.

#include "geometry_reference.h"
#include "placement_fixture.h"

#include "interface/zem3_codes.h"
#include "placement/line_placement.h"

#include <string>
#include <vector>

namespace line_reference {

using geometry_reference::cross;
using geometry_reference::unit;
using kit_reference::distance;
using kit_reference::dot;
using kit_reference::length;

// |(q - p) x d| for unit d.
inline double point_distance(const vector3& p, const vector3& d, const vector3& q)
{
    return length(cross(q - p, unit(d)));
}

// The distance of two lines: through the common normal, or across for
// parallel ones.
inline double line_distance(const vector3& p, const vector3& d, const vector3& q, const vector3& e)
{
    if (length(cross(unit(d), unit(e))) < 1e-9)
        return point_distance(p, d, q);
    return geometry_reference::skew_distance(p, unit(d), q, unit(e));
}

// The angle between two directions, in [0, pi].
inline double angle(const vector3& a, const vector3& b)
{
    return kit_reference::angle_between(a, b);
}

}  // namespace line_reference

// One entry of a line problem, with the value it had at the known solution.
struct line_entry {
    geometry_cache3* other;
    int kind;
    double value;
    int side = 0;
};

struct line_problem {
    std::vector<line_entry> entries;
};

class line_placement_test : public placement_test {
public:
    geometry_cache3* line(const vector3& p, const vector3& d, int class_number = 0)
    {
        return record(ZEM3_LINE, p, d, 1.0, class_number);
    }
    // The application line back at (p, d), its placement the identity.
    void put_line(geometry_cache3* r, const vector3& p, const vector3& d)
    {
        geometry_of(r).point = p;
        geometry_of(r).direction = line_reference::unit(d);
        r->reset_all_transforms();
    }
    // The application geometry of an entry's other.
    const test_geometry& of(const line_entry& e) { return geometry_of(e.other); }

    // A point at distance d from the solution line (s, u), or on it.
    line_entry point_entry(const vector3& s, const unit_vector3& u, int kind = ZEM3_DISTANCE)
    {
        vector3 q = s + uniform(-3, 3) * u + random_vector(3);
        if (kind != ZEM3_DISTANCE)
            q = s + uniform(-3, 3) * u;
        return {point(q), kind, kind == ZEM3_DISTANCE ? line_reference::point_distance(s, u, q) : 0.0};
    }
    // A line at its distance from the solution line, turned (or, with
    // keep_sense, moved across the solution) so that the solution lies at a
    // positive separation along unit(u x e): the side the unsigned values take.
    line_entry line_entry_for(const vector3& s, const unit_vector3& u, unit_vector3 e, int class_number = 0,
                              int kind = ZEM3_DISTANCE, bool keep_sense = false)
    {
        vector3 q = s + random_vector(4);
        const vector3 c = line_reference::cross(u, e);
        if (line_reference::length(c) > 1e-6 && line_reference::dot(s - q, c) < 0) {
            if (keep_sense)
                q = q + (2.0 * line_reference::dot(s - q, c) / line_reference::dot(c, c)) * c;
            else
                e = unit_vector3(-e.x, -e.y, -e.z);
        }
        const double v = kind == ZEM3_INTERSECT ? 0.0 : line_reference::line_distance(s, u, q, e);
        return {line(q, e, class_number), kind, v};
    }
    line_entry meeting_line(const vector3& s, const unit_vector3& u, const unit_vector3& e)
    {
        const vector3 on = s + uniform(-3, 3) * u;
        return {line(on - uniform(-2, 2) * e, e), ZEM3_INTERSECT, 0.0};
    }
    // An angle from a direction (a line record along it) to the solution's.
    line_entry angle_entry(const unit_vector3& u, const unit_vector3& a0, int class_number = 0)
    {
        return {line(random_vector(3), a0, class_number), ZEM3_ANGLE, line_reference::angle(u, a0)};
    }
    // A plane parallel to the solution line, the line on its positive side.
    line_entry plane_entry(const vector3& s, const unit_vector3& u, int class_number = 0)
    {
        const vector3 n = line_reference::unit(line_reference::cross(u, random_direction()));
        const double v = uniform(0.5, 3);
        const vector3 in_plane = line_reference::cross(n, random_vector(2));
        return {record(ZEM3_PLANE, s - v * n + in_plane, n, 1.0, class_number), ZEM3_DISTANCE, v};
    }

    void fill(placement_set& set, geometry_cache3* placed, const line_problem& pr, int code)
    {
        set.init(placed, 4, 0, code);
        for (const line_entry& e : pr.entries)
            set.push(e.other, e.kind, e.value, e.side, nullptr, 0, vector3(), 0);
    }
    int check(geometry_cache3* placed, const line_problem& pr)
    {
        placement_set set;
        fill(set, placed, pr, 0);
        return line_placement_check(set);
    }
    int solve(geometry_cache3* placed, const line_problem& pr, int code)
    {
        placement_set set;
        fill(set, placed, pr, code);
        return line_placement_solve(set);
    }

    // Every distance (or incidence) of the problem holds for the placed line.
    void expect_holds(const line_problem& pr, geometry_cache3* placed, const std::string& name)
    {
        const vector3 p = placed->position();
        const vector3 d = placed->direction();
        for (const line_entry& e : pr.entries) {
            const test_geometry& g = of(e);
            if (e.kind == ZEM3_ANGLE) {
                EXPECT_NEAR(line_reference::angle(d, g.direction), e.value, 1e-7) << name << " angle";
            } else if (g.kind == ZEM3_PLANE) {
                EXPECT_NEAR(line_reference::dot(line_reference::unit(d), g.direction), 0.0, 1e-9) << name << " in plane";
                EXPECT_NEAR(line_reference::dot(p - g.point, g.direction), e.value, 1e-7) << name << " plane";
            } else if (g.kind == ZEM3_POINT)
                EXPECT_NEAR(line_reference::point_distance(p, d, g.point), e.value, 1e-7) << name;
            else
                EXPECT_NEAR(line_reference::line_distance(p, d, g.point, g.direction), e.value, 1e-7) << name;
        }
    }
};
