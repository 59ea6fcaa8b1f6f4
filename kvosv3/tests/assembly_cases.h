#pragma once
// Small assemblies as a CAD user makes them, described apart from any solver:
// parts with their faces, axes and points where the assembly puts them, the
// mates between them, and what a correct solve leaves free. The checker
// measures each mate on placed geometry with its own vector code, so the same
// description checks our engine (through the parts' transforms) and an outside
// solver (through its solved points).

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace assembly3 {

struct v3 {
    double x = 0, y = 0, z = 0;
};
inline v3 operator+(v3 a, v3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline v3 operator-(v3 a, v3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline v3 operator*(double s, v3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(v3 a, v3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline v3 cross(v3 a, v3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double norm(v3 a) { return std::sqrt(dot(a, a)); }
inline v3 unit(v3 a) { return (1.0 / norm(a)) * a; }
// The angle between two directions, in [0, pi], without the loss of acos near 0.
inline double angle_between(v3 a, v3 b) { return std::atan2(norm(cross(a, b)), dot(a, b)); }
// The angle between two lines (directions up to sign), in [0, pi/2].
inline double line_angle(v3 a, v3 b) { return std::atan2(norm(cross(a, b)), std::fabs(dot(a, b))); }

// A rigid motion x -> r x + t.
struct pose {
    double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    v3 t;
    v3 turn(v3 v) const
    {
        return {r[0][0] * v.x + r[0][1] * v.y + r[0][2] * v.z, r[1][0] * v.x + r[1][1] * v.y + r[1][2] * v.z,
                r[2][0] * v.x + r[2][1] * v.y + r[2][2] * v.z};
    }
    v3 apply(v3 p) const { return turn(p) + t; }
};
// a after b.
inline pose compose(const pose& a, const pose& b)
{
    pose c;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c.r[i][j] = a.r[i][0] * b.r[0][j] + a.r[i][1] * b.r[1][j] + a.r[i][2] * b.r[2][j];
    c.t = a.apply(b.t);
    return c;
}
// A turn by angle (right hand) about the axis through a point.
inline pose turn_about(v3 point, v3 axis, double angle)
{
    const v3 k = unit(axis);
    const double c = std::cos(angle), s = std::sin(angle), d = 1 - c;
    pose p;
    const double kk[3] = {k.x, k.y, k.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p.r[i][j] = d * kk[i] * kk[j] + (i == j ? c : 0.0);
    p.r[0][1] -= s * k.z;
    p.r[0][2] += s * k.y;
    p.r[1][0] += s * k.z;
    p.r[1][2] -= s * k.x;
    p.r[2][0] -= s * k.y;
    p.r[2][1] += s * k.x;
    p.t = point - p.turn(point);
    return p;
}
inline pose shift(v3 t)
{
    pose p;
    p.t = t;
    return p;
}

// A small deterministic generator (the same numbers on every machine).
struct lcg {
    std::uint64_t state;
    explicit lcg(std::uint64_t seed) : state(seed) {}
    double next()  // in [0, 1)
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0);
    }
    double between(double a, double b) { return a + (b - a) * next(); }
};
// A rigid motion of moderate size: a turn of up to `angle` about a random
// axis through a point near `centre`, and a shift of up to `reach`.
inline pose random_motion(lcg& g, double angle, double reach, v3 centre = {})
{
    v3 axis{g.between(-1, 1), g.between(-1, 1), g.between(-1, 1)};
    if (norm(axis) < 0.1)
        axis = {0.3, 0.5, 0.8};
    const v3 at = centre + v3{g.between(-2, 2), g.between(-2, 2), g.between(-2, 2)};
    const pose turn = turn_about(at, axis, g.between(-angle, angle));
    return compose(shift({g.between(-reach, reach), g.between(-reach, reach), g.between(-reach, reach)}), turn);
}

enum class feature_kind { point, plane, cylinder };

// A point, a plane (a point on it and its outward normal) or a cylinder (a
// point on its axis, the axis direction and the radius).
struct feature {
    feature_kind kind = feature_kind::point;
    v3 at;
    v3 dir;
    double radius = 0;
};
inline feature point_at(v3 p) { return {feature_kind::point, p, {}, 0}; }
inline feature plane_at(v3 p, v3 n) { return {feature_kind::plane, p, unit(n), 0}; }
inline feature cylinder_at(v3 p, v3 a, double r) { return {feature_kind::cylinder, p, unit(a), r}; }
inline feature moved(const pose& m, const feature& f)
{
    feature g = f;
    g.at = m.apply(f.at);
    g.dir = m.turn(f.dir);
    return g;
}

// Part 0 is the world: its features are held where they are.
struct part {
    std::string name;
    std::vector<feature> features;
    // The freedoms a correct solve leaves this part (0: well defined).
    int free = 0;
    // A part that the mates fix only up to its mirror image (distances and
    // angles that hold on both sides).
    bool mirror = false;
};

enum class mate_kind { coincident, concentric, distance, angle };
// Normals' sense of a plane coincidence (as the engine's alignment codes).
enum class sense { any = 0, align = 1, anti = 2 };

struct mate {
    std::string name;
    mate_kind kind;
    int part_a, feature_a, part_b, feature_b;
    // The distance, or the angle between the planes in radians (the angle
    // between their normals is pi minus it).
    double value = 0;
    sense alignment = sense::any;
    // How a solver of points states the mate without redundancy beside the
    // others: how many points of the second feature it puts on the first
    // (plane points, axis points); with `in_plane_with` (a world feature),
    // one axis point in the plane through both world axes instead.
    int peer_points = 3;
    int in_plane_with = -1;
};

struct assembly {
    std::string name;
    std::vector<part> parts;
    std::vector<mate> mates;
    // Whether the world is a part held by a fixed constraint instead of
    // geometry outside every part.
    bool world_as_fixed_part = false;
    int free() const
    {
        int n = 0;
        for (std::size_t i = 1; i < parts.size(); ++i)
            n += parts[i].free;
        return n;
    }
};

// Where every feature of every part is after the solve.
using placement = std::vector<std::vector<feature>>;

// How far a mate is from holding: its positional and its angular error.
struct residual {
    double position = 0;
    double angle = 0;
};

inline double plane_gap(const feature& plane, v3 p) { return dot(p - plane.at, plane.dir); }
inline double line_gap(const feature& axis, v3 p)
{
    const v3 d = p - axis.at;
    return norm(d - dot(d, axis.dir) * axis.dir);
}

inline residual measure(const mate& m, const placement& at)
{
    const feature& a = at[m.part_a][m.feature_a];
    const feature& b = at[m.part_b][m.feature_b];
    residual r;
    const double pi = std::acos(-1.0);
    switch (m.kind) {
    case mate_kind::coincident:
        if (a.kind == feature_kind::plane && b.kind == feature_kind::plane) {
            r.position = std::fabs(plane_gap(a, b.at));
            r.angle = m.alignment == sense::align  ? angle_between(a.dir, b.dir)
                      : m.alignment == sense::anti ? pi - angle_between(a.dir, b.dir)
                                                   : line_angle(a.dir, b.dir);
        } else if (a.kind == feature_kind::plane) {
            r.position = std::fabs(plane_gap(a, b.at));
        } else if (b.kind == feature_kind::plane) {
            r.position = std::fabs(plane_gap(b, a.at));
        } else {
            r.position = norm(a.at - b.at);
        }
        break;
    case mate_kind::concentric:
        r.angle = line_angle(a.dir, b.dir);
        r.position = std::max(line_gap(a, b.at), line_gap(b, a.at));
        break;
    case mate_kind::distance:
        if (a.kind == feature_kind::plane && b.kind == feature_kind::plane) {
            r.angle = line_angle(a.dir, b.dir);
            r.position = std::fabs(std::fabs(plane_gap(a, b.at)) - m.value);
        } else if (a.kind == feature_kind::plane) {
            r.position = std::fabs(std::fabs(plane_gap(a, b.at)) - m.value);
        } else if (b.kind == feature_kind::plane) {
            r.position = std::fabs(std::fabs(plane_gap(b, a.at)) - m.value);
        } else {
            r.position = std::fabs(norm(a.at - b.at) - m.value);
        }
        break;
    case mate_kind::angle:
        r.angle = std::fabs(angle_between(a.dir, b.dir) - (pi - m.value));
        break;
    }
    return r;
}

// Every feature of a part moved by one motion per part (the world's first).
inline placement place(const assembly& as, const std::vector<pose>& poses)
{
    placement out(as.parts.size());
    for (std::size_t i = 0; i < as.parts.size(); ++i)
        for (const feature& f : as.parts[i].features)
            out[i].push_back(moved(poses[i], f));
    return out;
}

// The assemblies. Features stand where the assembly puts them; the start
// displaces every part but the world.

const double pi3 = 3.14159265358979323846;

// A plate on a base, located by two pins in two holes: fully defined.
inline assembly two_pin_plate()
{
    assembly a;
    a.name = "two-pin plate";
    a.parts.push_back({"base", {plane_at({0, 0, 0}, {0, 0, 1}), cylinder_at({0, 0, 0}, {0, 0, 1}, 1.0),
                                cylinder_at({6, 0, 0}, {0, 0, 1}, 1.0)}});
    a.parts.push_back({"plate",
                       {plane_at({3, 1, 0}, {0, 0, -1}), cylinder_at({0, 0, 0}, {0, 0, 1}, 1.0),
                        cylinder_at({6, 0, 0}, {0, 0, 1}, 1.0), plane_at({3, 1, 2}, {0, 0, 1})},
                       0});
    a.mates = {{"plate on base", mate_kind::coincident, 0, 0, 1, 0, 0, sense::anti, 3},
               {"first pin", mate_kind::concentric, 0, 1, 1, 1, 0, sense::any, 1},
               {"second pin", mate_kind::concentric, 0, 2, 1, 2, 0, sense::any, 1, 1}};
    return a;
}

// A leaf on a hinge pin with its face on the knuckle's face: one turn left.
// With `angle` the leaf's flat stands at an angle to the base's top: turned
// by `tilt` about the pin from it (150 degrees between the two faces for the
// default 30).
inline assembly hinge(bool with_angle, double tilt = 3.14159265358979323846 / 6)
{
    assembly a;
    a.name = !with_angle ? "hinge"
             : std::fabs(tilt - 3.14159265358979323846 / 6) < 1e-12
                 ? "hinge at an angle"
                 : "hinge turned " + std::to_string(static_cast<int>(std::lround(tilt * 180 / 3.14159265358979323846))) +
                       " degrees";
    a.parts.push_back({"knuckle",
                       {cylinder_at({0, 0, 0}, {1, 0, 0}, 0.5), plane_at({0, 0, 0}, {-1, 0, 0}),
                        plane_at({-2, 0, 0}, {0, 0, 1})}});
    const pose lift = turn_about({0, 0, 0}, {1, 0, 0}, tilt);
    a.parts.push_back({"leaf",
                       {cylinder_at({0, 0, 0}, {1, 0, 0}, 0.5), plane_at({0, 0, 0}, {1, 0, 0}),
                        moved(lift, plane_at({2, 3, 0}, {0, 0, 1})), plane_at({3, 0, 0}, {-1, 0, 0})},
                       with_angle ? 0 : 1, with_angle});
    a.mates = {{"leaf on the pin", mate_kind::concentric, 0, 0, 1, 0, 0, sense::any, 2},
               {"leaf face on the knuckle", mate_kind::coincident, 0, 1, 1, 1, 0, sense::anti, 1}};
    if (with_angle)
        a.mates.push_back({"leaf at its angle to the top", mate_kind::angle, 0, 2, 1, 2, pi3 - tilt, sense::any, 1});
    return a;
}

// Plates stacked each on the one below: each keeps its slide and turn (3).
inline assembly plate_stack(int n)
{
    assembly a;
    a.name = "stack of " + std::to_string(n) + " plates";
    a.parts.push_back({"table", {plane_at({0, 0, 0}, {0, 0, 1})}});
    for (int i = 1; i <= n; ++i) {
        const double z = i - 1.0;
        a.parts.push_back({"plate " + std::to_string(i),
                           {plane_at({1.0 * i, 0.5, z}, {0, 0, -1}), plane_at({1.0 * i, 0.5, z + 1}, {0, 0, 1}),
                            point_at({1.0 * i + 2, 1.5, z + 1})},
                           3});
        a.mates.push_back({"plate " + std::to_string(i) + " down", mate_kind::coincident, i - 1, i == 1 ? 0 : 1, i, 0,
                           0, sense::anti});
    }
    return a;
}

// Links chained on parallel pins, each on the one before, the first on a
// pin of the world: each link keeps its turn about its pin (1).
inline assembly link_chain(int n)
{
    assembly a;
    a.name = "chain of " + std::to_string(n) + " links";
    a.parts.push_back({"frame", {cylinder_at({0, 0, 0}, {0, 0, 1}, 1.0), plane_at({0, 0, 0}, {0, 0, 1})}});
    for (int i = 1; i <= n; ++i) {
        const double x = 5.0 * (i - 1), z = i - 1.0;
        // A bore at each end; the first holds the pin of the link before.
        a.parts.push_back({"link " + std::to_string(i),
                           {cylinder_at({x, 0, z}, {0, 0, 1}, 1.0), cylinder_at({x + 5, 0, z}, {0, 0, 1}, 1.0),
                            plane_at({x + 2.5, 0, z}, {0, 0, -1}), plane_at({x + 2.5, 0, z + 1}, {0, 0, 1})},
                           1});
        const int before = i - 1;
        a.mates.push_back({"link " + std::to_string(i) + " on its pin", mate_kind::concentric, before,
                           i == 1 ? 0 : 1, i, 0, 0, sense::any, 2});
        a.mates.push_back({"link " + std::to_string(i) + " down", mate_kind::coincident, before, i == 1 ? 1 : 3, i, 2,
                           0, sense::anti, 1});
    }
    return a;
}

// A bracket in a corner, on three faces (bottom, back, side): fully defined.
// The corner is a part held by a fixed constraint.
inline assembly corner_bracket()
{
    assembly a;
    a.name = "bracket in a corner";
    a.world_as_fixed_part = true;
    a.parts.push_back({"corner",
                       {plane_at({0, 0, 0}, {0, 0, 1}), plane_at({0, 0, 0}, {1, 0, 0}), plane_at({0, 0, 0}, {0, 1, 0})}});
    a.parts.push_back({"bracket",
                       {plane_at({2, 2, 0}, {0, 0, -1}), plane_at({0, 2, 2}, {-1, 0, 0}), plane_at({2, 0, 2}, {0, -1, 0}),
                        point_at({3, 3, 3})},
                       0});
    a.mates = {{"bottom", mate_kind::coincident, 0, 0, 1, 0, 0, sense::anti, 3},
               {"back", mate_kind::coincident, 0, 1, 1, 1, 0, sense::anti, 2},
               {"side", mate_kind::coincident, 0, 2, 1, 2, 0, sense::anti, 1}};
    return a;
}

// A block held off the floor by a plane offset, on a wall, and with a point
// at a distance from a second wall: fully defined up to the sides the
// distances hold on.
inline assembly offset_block()
{
    assembly a;
    a.name = "offset block";
    a.parts.push_back({"room",
                       {plane_at({0, 0, 0}, {0, 0, 1}), plane_at({0, 0, 0}, {0, 1, 0}), plane_at({0, 0, 0}, {1, 0, 0})}});
    a.parts.push_back({"block",
                       {plane_at({4, 1, 2}, {0, 0, -1}), plane_at({4, 0, 3}, {0, -1, 0}), point_at({3, 1, 3}),
                        plane_at({4, 1, 4}, {0, 0, 1})},
                       0, true});
    a.mates = {{"2 above the floor", mate_kind::distance, 0, 0, 1, 0, 2.0, sense::any, 3},
               {"on the wall", mate_kind::coincident, 0, 1, 1, 1, 0, sense::anti, 2},
               {"3 from the side", mate_kind::distance, 0, 2, 1, 2, 3.0, sense::any, 1}};
    return a;
}

// Two plates on crossed world pins, one upright through the origin, one
// along x through the first's foot: the second plate's point 1 above its pin
// lies on the first plate's face 2 from its pin. Each plate turns and slides
// on its pin; the point on the face takes one of the four freedoms (3).
inline assembly crossed_plates()
{
    assembly a;
    a.name = "plates on crossed pins";
    a.parts.push_back({"frame", {cylinder_at({0, 0, 0}, {0, 0, 1}, 0.5), cylinder_at({5, 0, 0}, {1, 0, 0}, 0.5)}});
    a.parts.push_back({"upright plate", {cylinder_at({0, 0, 0}, {0, 0, 1}, 0.5), plane_at({2, 0, 0}, {1, 0, 0})}, 2});
    a.parts.push_back({"lying plate", {cylinder_at({5, 0, 0}, {1, 0, 0}, 0.5), point_at({2, 0, 1})}, 1});
    a.mates = {{"upright plate on its pin", mate_kind::concentric, 0, 0, 1, 0, 0, sense::any, 2},
               {"lying plate on its pin", mate_kind::concentric, 0, 1, 2, 0, 0, sense::any, 2},
               {"point on the face", mate_kind::coincident, 1, 1, 2, 1, 0, sense::any, 1}};
    return a;
}

// A plate held off the table by a plane offset alone: it keeps its slide and
// its turn in the offset plane (3).
inline assembly plate_off_the_table()
{
    assembly a;
    a.name = "plate off the table";
    a.parts.push_back({"table", {plane_at({0, 0, 0}, {0, 0, 1})}});
    a.parts.push_back({"plate",
                       {plane_at({2, 1, 2}, {0, 0, -1}), plane_at({2, 1, 3}, {0, 0, 1}), point_at({3, 2, 3})},
                       3});
    a.mates = {{"2 above the table", mate_kind::distance, 0, 0, 1, 0, 2.0, sense::any, 3}};
    return a;
}

// The offset block with some of its mates: held off the floor and on the
// wall it keeps its slide along the wall (1); held off the floor with its
// corner point off the side wall it keeps a slide and its turn (2); on the
// floor (a coincidence) with its corner point off the side wall, the same (2).
inline assembly offset_block_with(bool wall, bool corner, bool on_the_floor)
{
    assembly a = offset_block();
    a.parts[1].mirror = false;
    std::vector<mate> kept;
    if (on_the_floor) {
        a.parts[1].features[0].at.z = 0;
        kept.push_back({"on the floor", mate_kind::coincident, 0, 0, 1, 0, 0, sense::anti, 3});
    } else {
        kept.push_back(a.mates[0]);
    }
    if (wall)
        kept.push_back(a.mates[1]);
    if (corner)
        kept.push_back(a.mates[2]);
    a.mates = kept;
    a.parts[1].free = 6 - 3 - (wall ? 2 : 0) - (corner ? 1 : 0);
    a.name = std::string(on_the_floor ? "block on the floor" : "block off the floor") + (wall ? " on a wall" : "") +
             (corner ? " with its corner off the side" : "");
    return a;
}

// A block on the floor and against a wall (two plane coincidences on world
// planes): it keeps its slide along the wall (1).
inline assembly block_against_a_wall()
{
    assembly a;
    a.name = "block against a wall";
    a.parts.push_back({"room", {plane_at({0, 0, 0}, {0, 0, 1}), plane_at({0, 0, 0}, {0, 1, 0})}});
    a.parts.push_back({"block",
                       {plane_at({4, 1, 0}, {0, 0, -1}), plane_at({4, 0, 1}, {0, -1, 0}), point_at({3, 1, 1}),
                        plane_at({4, 1, 2}, {0, 0, 1})},
                       1});
    a.mates = {{"on the floor", mate_kind::coincident, 0, 0, 1, 0, 0, sense::anti, 3},
               {"on the wall", mate_kind::coincident, 0, 1, 1, 1, 0, sense::anti, 2}};
    return a;
}

// A plate standing on three of its points on a base and turning on a pin in a
// hole of the base (the pin's axis along the base's normal, which the three
// points already give): it keeps its turn about the pin (1).
inline assembly plate_on_three_points_and_a_pin()
{
    assembly a;
    a.name = "plate on three points and a pin";
    a.parts.push_back({"base", {plane_at({0, 0, 0}, {0, 0, 1}), cylinder_at({2, 2, 0}, {0, 0, 1}, 0.5)}});
    a.parts.push_back({"plate",
                       {point_at({1, 1, 0}), point_at({4, 1, 0}), point_at({2, 3, 0}),
                        cylinder_at({2, 2, 0}, {0, 0, 1}, 0.5), plane_at({2, 2, 1}, {0, 0, 1})},
                       1});
    a.mates = {{"first foot", mate_kind::coincident, 0, 0, 1, 0, 0, sense::any, 1},
               {"second foot", mate_kind::coincident, 0, 0, 1, 1, 0, sense::any, 1},
               {"third foot", mate_kind::coincident, 0, 0, 1, 2, 0, sense::any, 1},
               {"pin in the hole", mate_kind::concentric, 0, 1, 1, 3, 0, sense::any, 1}};
    return a;
}

// A chain or a stack closed back onto the world: the last part's top face
// on a cover of the world at the height the parts below already give it. The
// cover's mate is implied by the others (stated to a solver of points with no
// equation of its own); every part keeps what it has without the cover.
inline assembly under_a_cover(assembly a)
{
    const int last = static_cast<int>(a.parts.size()) - 1;
    const feature& top = a.parts[last].features[a.parts[last].features[1].kind == feature_kind::plane ? 1 : 3];
    a.name += " under a cover";
    a.parts[0].features.push_back(plane_at(top.at, -1.0 * top.dir));
    a.mates.push_back({"cover", mate_kind::coincident, 0, static_cast<int>(a.parts[0].features.size()) - 1, last,
                       a.parts[last].features[1].kind == feature_kind::plane ? 1 : 3, 0, sense::anti, 0});
    return a;
}

inline std::vector<assembly> typical_assemblies()
{
    return {two_pin_plate(),
            hinge(false),
            hinge(true),
            plate_stack(3),
            link_chain(4),
            corner_bracket(),
            offset_block(),
            block_against_a_wall(),
            plate_on_three_points_and_a_pin(),
            under_a_cover(plate_stack(2)),
            under_a_cover(plate_stack(3)),
            under_a_cover(plate_stack(4)),
            under_a_cover(link_chain(2)),
            under_a_cover(link_chain(3)),
            under_a_cover(link_chain(4)),
            plate_off_the_table(),
            offset_block_with(true, false, false),
            offset_block_with(false, true, false),
            offset_block_with(false, true, true)};
}

// The start of a solve: each part but the world displaced by a motion, a
// turn about a point near the part and a shift.
inline std::vector<pose> fixed_start(const assembly& as)
{
    std::vector<pose> s(as.parts.size());
    for (std::size_t i = 1; i < s.size(); ++i) {
        const v3 near = as.parts[i].features.front().at + v3{1, 1, 0};
        s[i] = compose(shift({0.3, -0.2 * i, 0.25}), turn_about(near, {1.0, 2.0, 3.0 + i}, 0.15));
    }
    return s;
}
inline std::vector<pose> random_start(const assembly& as, std::uint64_t seed, double angle = 0.3, double reach = 0.5)
{
    lcg g(seed);
    std::vector<pose> s(as.parts.size());
    for (std::size_t i = 1; i < s.size(); ++i)
        s[i] = random_motion(g, angle, reach, as.parts[i].features.front().at);
    return s;
}

}  // namespace assembly3
