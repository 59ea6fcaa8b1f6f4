// The demo host's solved sketches, built from small tables of geometry and
// constraints through the SOLV exports.

#include "solved_sketch.h"

#include "interface/records.h"
#include "interface/solv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

// One row of a sketch's geometry table. A row's position is the index by which constraints and set
// members refer to it, so inserting a row shifts every later reference.
struct shape_entry {
    const char* name;
    int type;
    double x, y;  // point, point of the line, centre
    double ux, uy;  // line direction
    double radius;
    bool fixed;
    int set = -1;  // the index of the set (a ZEM_SET entry before it) it is a member of
};

// One row of a constraint table. The indices g1, g2 and g3 go straight into the node array without
// a range check, so they must name rows of the matching shape table; -1 is allowed only where the
// kind does not use the index.
struct constraint_entry {
    const char* text;
    int d_type;  // ZEM_COINCIDENT or ZEM_SYMMETRIC (logical), ZEM_DISTANCE or ZEM_RADIUS
    double value;
    int g1, g2;  // shape indices; g2 unused for a radius
    int g3 = -1;  // the axis of a symmetric pair
    int directed = 0;  // a distance along x (1) or y (2)
};

double gap(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

// What the solved shapes measure for a constraint between a and b: point to
// point, point to line (perpendicular), circle rim to point.
double measure_between(const sketch_shape& a, const sketch_shape& b)
{
    // Swaps the pair so that a lone line always comes second and the branch below needs one form
    // only.
    if (a.type == ZEM_LINE && b.type != ZEM_LINE)
        return measure_between(b, a);
    // The cross product of the offset and the direction, divided by the direction's length, is the
    // perpendicular distance, so the direction need not be a unit vector. A zero direction
    // measures 0 instead of dividing by zero.
    if (b.type == ZEM_LINE) {
        const double n = std::hypot(b.direction[0], b.direction[1]);
        return n > 0.0 ? std::fabs((a.at[0] - b.at[0]) * b.direction[1] - (a.at[1] - b.at[1]) * b.direction[0]) / n
                       : 0.0;
    }
    // A circle is measured to its rim: with the centre 8.5 from a point and radius 2.5, the result
    // is 6. For two circles both radii are taken off.
    const double centres = gap(a.at[0], a.at[1], b.at[0], b.at[1]);
    const double rims = (a.type == ZEM_CIRCLE ? a.radius : 0.0) + (b.type == ZEM_CIRCLE ? b.radius : 0.0);
    return std::fabs(centres - rims);
}

// How far b lies from the mirror image of a in the line.
double mirror_gap(const sketch_shape& a, const sketch_shape& b, const sketch_shape& line)
{
    const double n = std::hypot(line.direction[0], line.direction[1]);
    if (n <= 0.0)
        return 0.0;
    // Projects a onto the unit direction and reflects it about the foot of the perpendicular. For
    // a = (63, 8) and a line through (60, 2) along x: w = (3, 6), along = 3, image = (60 + 6 - 3,
    // 2 + 0 - 6) = (63, -4).
    const double ux = line.direction[0] / n, uy = line.direction[1] / n;
    const double wx = a.at[0] - line.at[0], wy = a.at[1] - line.at[1];
    const double along = wx * ux + wy * uy;
    const double mx = line.at[0] + 2.0 * along * ux - wx, my = line.at[1] + 2.0 * along * uy - wy;
    return gap(mx, my, b.at[0], b.at[1]);
}

// A directed distance measured along x (1) or y (2).
double directed_gap(const sketch_shape& a, const sketch_shape& b, int directed)
{
    // The absolute value drops the side: b at 7 to the left of a measures the same as b at 7 to
    // the right.
    return std::fabs(directed == 1 ? b.at[0] - a.at[0] : b.at[1] - a.at[1]);
}

// Copies the solved values out of a solver record. The caller must set s.type first, since it
// picks the accessors; a set has no position of its own and keeps the zero defaults.
void read_shape(sketch_shape& s, geometry* record)
{
    switch (s.type) {
    case ZEM_POINT:
        SOLVpoint_point(s.at, record);
        break;
    case ZEM_LINE:
        SOLVline_point(s.at, record);
        SOLVline_dir(s.direction, record);
        break;
    case ZEM_CIRCLE:
        SOLVcircle_center(s.at, record);
        s.radius = SOLVcircle_radius(record);
        break;
    default:
        break;
    }
}

// Builds one solver system from the two tables, evaluates it and copies the results into plain
// values, so nothing in the answer refers to solver memory. The array sizes are deduced from the
// tables, and records, nodes and dimensions keep the tables' order, which lets one index serve
// them all.
template <std::size_t NS, std::size_t NC>
solved_sketch solve_sketch(const char* title, const shape_entry (&shapes)[NS], const constraint_entry (&constraints)[NC])
{
    solved_sketch out;
    out.title = title;
    dimension_system* system = SOLVnewdimsys();
    // Without a system the sketch comes back with no shapes but counts as unsolved, so a caller
    // checking unsolved == 0 sees the failure.
    if (!system) {
        out.unsolved = 1;
        return out;
    }
    geometry* records[NS];
    g_node* nodes[NS];
    for (std::size_t i = 0; i < NS; ++i) {
        const shape_entry& e = shapes[i];
        switch (e.type) {
        case ZEM_POINT:
            records[i] = SOLVnewPoint(mgPoint_c(e.x, e.y, 0));
            break;
        case ZEM_LINE:
            records[i] = SOLVnewLine(mgPoint_c(e.x, e.y, 0), mgVector_c(e.ux, e.uy, 0));
            break;
        case ZEM_SET:
            records[i] = new set_record;
            break;
        default:
            records[i] = SOLVnewCircle(mgPoint_c(e.x, e.y, 0), e.radius);
            break;
        }
        nodes[i] = SOLVadd_g(system, records[i]);
        // The set's node must already exist, so a set has to stand before its members in the
        // table; an index that is not smaller than the member's own is ignored.
        if (e.set >= 0 && e.set < static_cast<int>(i))
            SOLVaddToSet(system, nodes[i], nodes[e.set]);
        if (e.fixed)
            SOLVfix(system, nodes[i]);
    }
    dimension* dimensions[NC];
    // Each constraint fills one of these two arrays, a radius the r_nodes and the others the
    // d_nodes. The null left in r_nodes is what later selects the right status call.
    d_node* d_nodes[NC] = {};
    r_node* r_nodes[NC] = {};
    for (std::size_t i = 0; i < NC; ++i) {
        const constraint_entry& c = constraints[i];
        if (c.d_type == ZEM_COINCIDENT) {
            dimensions[i] = SOLVnewLogical(ZEM_COINCIDENT);
            d_nodes[i] = SOLVadd_d(system, dimensions[i], nodes[c.g1], nodes[c.g2]);
        } else if (c.d_type == ZEM_SYMMETRIC) {
            dimensions[i] = SOLVnewLogical(ZEM_SYMMETRIC);
            d_nodes[i] = SOLVadd_d3(system, dimensions[i], nodes[c.g1], nodes[c.g2], nodes[c.g3]);
        } else {
            dimensions[i] = SOLVnewDimension(static_cast<ZEM_d_type>(c.d_type), c.value);
            // Set before the dimension joins the system; 0 stands for an ordinary distance.
            dimensions[i]->directed_kind = c.directed;
            if (c.d_type == ZEM_RADIUS)
                r_nodes[i] = SOLVadd_r(system, dimensions[i], nodes[c.g1]);
            else
                d_nodes[i] = SOLVadd_d(system, dimensions[i], nodes[c.g1], nodes[c.g2]);
        }
    }
    // A set's body is placed by the numerical solver.
    if (std::any_of(std::begin(shapes), std::end(shapes), [](const shape_entry& e) { return e.type == ZEM_SET; }))
        SOLVuseNumericalSolving(system, 1);
    SOLVevaluate(system, 0, 0, nullptr);
    for (std::size_t i = 0; i < NS; ++i) {
        sketch_shape s;
        s.name = shapes[i].name;
        s.type = shapes[i].type;
        read_shape(s, records[i]);
        s.status = SOLVstatusG(system, nodes[i]);
        // The comparison adds 1 or 0, so unsolved counts shapes here and goes on counting
        // dimensions below.
        out.unsolved += s.status != G_FIXED && s.status != G_WELL_DEFINED;
        out.shapes.push_back(s);
    }
    // A second pass, because measuring a constraint needs the solved positions of all the shapes
    // it joins. The measurement is computed from those positions, independently of the status the
    // solver reports.
    for (std::size_t i = 0; i < NC; ++i) {
        const constraint_entry& c = constraints[i];
        sketch_dimension d;
        d.text = c.text;
        d.logical = c.d_type == ZEM_COINCIDENT || c.d_type == ZEM_SYMMETRIC;
        d.first = c.g1;
        // The -1 also keeps a radius out of draw_distances, which skips a dimension without two
        // shapes.
        d.second = c.d_type == ZEM_RADIUS ? -1 : c.g2;
        d.value = d.logical ? 0.0 : dimensions[i]->value;
        if (c.d_type == ZEM_RADIUS)
            d.measured = out.shapes[c.g1].radius;
        else if (c.d_type == ZEM_SYMMETRIC)
            d.measured = mirror_gap(out.shapes[c.g1], out.shapes[c.g2], out.shapes[c.g3]);
        else if (c.directed)
            d.measured = directed_gap(out.shapes[c.g1], out.shapes[c.g2], c.directed);
        else
            d.measured = measure_between(out.shapes[c.g1], out.shapes[c.g2]);
        d.status = r_nodes[i] ? SOLVstatusR(system, r_nodes[i]) : SOLVstatusD(system, d_nodes[i]);
        out.unsolved += d.status != D_SOLVED;
        out.dimensions.push_back(d);
    }
    // Comes after the last status query, since the nodes belong to the system. The geometry and
    // dimension records are not left to this call: they are released one by one afterwards, once
    // no system uses them.
    SOLVdeletedimsys(system);
    for (geometry* r : records)
        SOLVdeleteGeom(r);
    for (dimension* d : dimensions)
        SOLVdeleteDim(d);
    return out;
}

// Writes a square of 2 * half + 1 pixels a side: half 2 gives 5 x 5, half 0 a single pixel. All
// drawing ends here, and the bounds test for each pixel is the only clipping, so callers may pass
// centres outside the image.
void write_block(const sketch_view_mapping& m, int cx, int cy, int half, sketch_pixel_writer write, void* target)
{
    for (int y = cy - half; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x)
            if (x >= 0 && y >= 0 && x < m.width && y < m.height)
                write(target, x, y);
}

// Samples the segment densely enough that neighbouring samples are at most a
// pixel apart.
void draw_segment(const sketch_view_mapping& m, const double a[2], const double b[2], sketch_pixel_writer write,
                  void* target)
{
    const double length = gap(a[0], a[1], b[0], b[1]) * m.scale;
    // Twice the rounded-up pixel length: 10.3 pixels give 22 steps, under half a pixel each. A
    // segment of zero length still gets one step, which keeps the division below valid and draws
    // its single pixel.
    const int steps = std::max(1, static_cast<int>(std::ceil(length)) * 2);
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double p[2] = {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])};
        int x, y;
        m.pixel(p, x, y);
        write_block(m, x, y, 0, write, target);
    }
}

// The end of a distance on shape s towards the point toward: a point itself,
// the rim of a circle on the line of centres.
void distance_end(const sketch_shape& s, const double toward[2], double out[2])
{
    // Starts at the centre or point and moves out by the radius only for a circle: centre (0, 0),
    // radius 2.5, towards (10, 0) ends at (2.5, 0). If both places coincide there is no direction,
    // and the centre stays.
    out[0] = s.at[0];
    out[1] = s.at[1];
    const double n = gap(toward[0], toward[1], s.at[0], s.at[1]);
    if (s.type == ZEM_CIRCLE && n > 0.0) {
        out[0] += s.radius * (toward[0] - s.at[0]) / n;
        out[1] += s.radius * (toward[1] - s.at[1]) / n;
    }
}

void draw_distances(const solved_sketch& k, const sketch_view_mapping& m, sketch_pixel_writer write, void* target)
{
    const int count = static_cast<int>(k.shapes.size());
    for (const sketch_dimension& d : k.dimensions) {
        // Leaves out logical constraints, which have no length to show, and radii, whose second
        // index is -1. The upper bounds guard the indexing just below.
        if (d.logical || d.first < 0 || d.second < 0 || d.first >= count || d.second >= count)
            continue;
        const sketch_shape& a = k.shapes[d.first];
        const sketch_shape& b = k.shapes[d.second];
        // A distance to a line has no single end point on the line, so it gets no segment.
        if (a.type == ZEM_LINE || b.type == ZEM_LINE)
            continue;
        double ea[2], eb[2];
        distance_end(a, b.at, ea);
        distance_end(b, a.at, eb);
        draw_segment(m, ea, eb, write, target);
    }
}

}  // namespace

solved_sketch solve_triangle_sketch()
{
    // B lies at (10, 0) once solved, and C at (3.6, 4.8), as 3.6² + 4.8² = 36 and 6.4² + 4.8² =
    // 64. The mirror image (3.6, -4.8) fits the distances too; C is drawn above L to select the
    // upper one.
    static const shape_entry shapes[] = {
        {"A", ZEM_POINT, 0, 0, 0, 0, 0, true},
        {"L", ZEM_LINE, 0, 0, 1, 0, 0, true},
        {"B", ZEM_POINT, 9, 0.7, 0, 0, 0, false},
        {"C", ZEM_POINT, 2, 3, 0, 0, 0, false},
    };
    static const constraint_entry constraints[] = {
        {"B on L", ZEM_COINCIDENT, 0, 2, 1},
        {"|AB| = 10", ZEM_DISTANCE, 10, 0, 2},
        {"|AC| = 6", ZEM_DISTANCE, 6, 0, 3},
        {"|BC| = 8", ZEM_DISTANCE, 8, 2, 3},
    };
    return solve_sketch("triangle: A and L fixed; B on L, |AB| = 10, |AC| = 6, |BC| = 8", shapes, constraints);
}

solved_sketch solve_circle_sketch()
{
    // The distances are to the rim, so the centre lies 6 + 2.5 = 8.5 from P and 8 + 2.5 = 10.5
    // from Q. That puts it at x = 19.1, with y about 7.91 on the drawn upper side.
    static const shape_entry shapes[] = {
        {"P", ZEM_POINT, 16, 0, 0, 0, 0, true},
        {"Q", ZEM_POINT, 26, 0, 0, 0, 0, true},
        {"K", ZEM_CIRCLE, 20, 2, 0, 0, 1, false},
    };
    static const constraint_entry constraints[] = {
        {"radius K = 2.5", ZEM_RADIUS, 2.5, 2, -1},
        {"|KP| = 6", ZEM_DISTANCE, 6, 2, 0},
        {"|KQ| = 8", ZEM_DISTANCE, 8, 2, 1},
    };
    return solve_sketch("circle: P and Q fixed; radius K = 2.5, K at 6 from P and 8 from Q (to its rim)", shapes,
                        constraints);
}

solved_sketch solve_rigid_group_sketch()
{
    // P and Q start at the same place, so their coincidence already holds before solving. The
    // shared solution is x = 33.8, y about 3.25, above AB as drawn.
    static const shape_entry shapes[] = {
        {"A", ZEM_POINT, 30, 0, 0, 0, 0, true},
        {"B", ZEM_POINT, 40, 0, 0, 0, 0, true},
        {"P", ZEM_POINT, 34, 3.5, 0, 0, 0, false},
        {"Q", ZEM_POINT, 34, 3.5, 0, 0, 0, false},
    };
    static const constraint_entry constraints[] = {
        {"P on Q", ZEM_COINCIDENT, 0, 2, 3},
        {"|AP| = 5", ZEM_DISTANCE, 5, 0, 2},
        {"|BQ| = 7", ZEM_DISTANCE, 7, 1, 3},
    };
    return solve_sketch("rigid group: A and B fixed; P on Q, |AP| = 5, |BQ| = 7 (placed as one rigid set)", shapes,
                        constraints);
}

solved_sketch solve_application_set_sketch()
{
    // S is row 0, and the trailing 0 of P and Q makes them its members. No constraint states the
    // distance PQ: the 4 comes only from the drawn positions, so moving either one changes the
    // body. The three distances match the three freedoms of a rigid body in the plane.
    static const shape_entry shapes[] = {
        {"S", ZEM_SET, 0, 0, 0, 0, 0, false},
        {"P", ZEM_POINT, 50, 0, 0, 0, 0, false, 0},
        {"Q", ZEM_POINT, 54, 0, 0, 0, 0, false, 0},
        {"A", ZEM_POINT, 46, 2, 0, 0, 0, true},
        {"B", ZEM_POINT, 56, 4, 0, 0, 0, true},
        {"C", ZEM_POINT, 50, 6, 0, 0, 0, true},
    };
    static const constraint_entry constraints[] = {
        {"|AP| = 4", ZEM_DISTANCE, 4, 3, 1},
        {"|BQ| = 3", ZEM_DISTANCE, 3, 4, 2},
        {"|CP| = 4", ZEM_DISTANCE, 4, 5, 1},
    };
    return solve_sketch("application set: S holds P and Q (drawn 4 apart); A, B, C fixed; |AP| = 4, |BQ| = 3, |CP| = 4",
                        shapes, constraints);
}

solved_sketch solve_symmetric_sketch()
{
    // P solves to (63, 8), 3 across and 4 up from F and from G. Q is placed by the symmetry alone,
    // at (63, -4), the image in y = 2.
    static const shape_entry shapes[] = {
        {"F", ZEM_POINT, 60, 4, 0, 0, 0, true},
        {"G", ZEM_POINT, 66, 4, 0, 0, 0, true},
        {"M", ZEM_LINE, 60, 2, 1, 0, 0, true},
        {"P", ZEM_POINT, 63.2, 7.8, 0, 0, 0, false},
        {"Q", ZEM_POINT, 62.5, -1, 0, 0, 0, false},
    };
    static const constraint_entry constraints[] = {
        {"P, Q about M", ZEM_SYMMETRIC, 0, 3, 4, 2},
        {"|FP| = 5", ZEM_DISTANCE, 5, 0, 3},
        {"|GP| = 5", ZEM_DISTANCE, 5, 1, 3},
    };
    return solve_sketch("symmetric pair: F, G and the line M fixed; |FP| = |GP| = 5, Q the mirror image of P in M",
                        shapes, constraints);
}

solved_sketch solve_directed_distance_sketch()
{
    static const shape_entry shapes[] = {
        {"A", ZEM_POINT, 80, 0, 0, 0, 0, true},
        {"B", ZEM_POINT, 86.5, 3.4, 0, 0, 0, false},
    };
    // The -1 fills the unused axis index so that the last value reaches the directed field: 1
    // along x, 2 along y. B ends at (87, 3).
    static const constraint_entry constraints[] = {
        {"dx(AB) = 7", ZEM_DISTANCE, 7, 0, 1, -1, 1},
        {"dy(AB) = 3", ZEM_DISTANCE, 3, 0, 1, -1, 2},
    };
    return solve_sketch("directed distances: A fixed; B 7 from A along x and 3 along y", shapes, constraints);
}

// The order is part of the contract, as callers pick sketches by index. Each is solved in its own
// system; their x ranges do not overlap, so one view can show them side by side.
std::vector<solved_sketch> solve_demo_sketches()
{
    return {solve_triangle_sketch(),        solve_circle_sketch(),    solve_rigid_group_sketch(),
            solve_application_set_sketch(), solve_symmetric_sketch(), solve_directed_distance_sketch()};
}

const char* geometry_status_text(int status)
{
    switch (status) {
    case G_FIXED: return "fixed";
    case G_FROZEN: return "frozen";
    case G_WELL_DEFINED: return "well defined";
    case G_UNDER_DEFINED: return "under defined";
    case G_OVER_DEFINED: return "over defined";
    case G_NOT_CHANGED: return "not changed";
    case G_NOT_CONSISTENT: return "not consistent";
    case G_NON_ALGEBRAIC: return "non algebraic";
    default: return "unknown";
    }
}

// D_UNKNOWN is a status in its own right, so a number outside the list answers "other" to stay
// distinguishable.
const char* dimension_status_text(int status)
{
    switch (status) {
    case D_SOLVED: return "solved";
    case D_OVER_DEFINED: return "over defined";
    case D_NOT_CONSISTENT: return "not consistent";
    case D_NOT_CHANGED: return "not changed";
    case D_UNKNOWN: return "unknown";
    default: return "other";
    }
}

void print_solved_sketch(const solved_sketch& sketch, const char* indent)
{
    std::printf("%s%s\n", indent, sketch.title.c_str());
    for (const sketch_shape& s : sketch.shapes) {
        std::printf("%s  %s ", indent, s.name.c_str());
        switch (s.type) {
        case ZEM_POINT:
            std::printf("point at (%.9g, %.9g)", s.at[0], s.at[1]);
            break;
        case ZEM_LINE:
            std::printf("line through (%.9g, %.9g) direction (%.9g, %.9g)", s.at[0], s.at[1], s.direction[0],
                        s.direction[1]);
            break;
        case ZEM_CIRCLE:
            std::printf("circle centre (%.9g, %.9g) radius %.9g", s.at[0], s.at[1], s.radius);
            break;
        case ZEM_SET:
            std::printf("set");
            break;
        default:
            break;
        }
        std::printf(": %s\n", geometry_status_text(s.status));
    }
    for (const sketch_dimension& d : sketch.dimensions) {
        std::printf("%s  %-15s ", indent, d.text.c_str());
        if (d.logical)
            std::printf("logical, gap %.9g", d.measured);
        else
            std::printf("value %g, measured %.9g", d.value, d.measured);
        std::printf(": %s\n", dimension_status_text(d.status));
    }
}

void sketch_view_mapping::pixel(const double at[2], int& x, int& y) const
{
    // Far outside the image (or not a number): a pixel no image holds.
    const auto round = [](double v) { return std::fabs(v) < 1e6 ? static_cast<int>(std::lround(v)) : -1000000; };
    x = round((at[0] - origin[0]) * scale);
    // The subtraction is reversed against x because sketch y grows upwards and image rows grow
    // downwards.
    y = round((origin[1] - at[1]) * scale);
}

sketch_view_mapping map_sketches(const std::vector<solved_sketch>& sketches, int width, int height, int margin)
{
    // The box starts inside out, so the first shape sets both ends, and a list with nothing to
    // bound stays inverted and is caught below.
    double lo[2] = {HUGE_VAL, HUGE_VAL};
    double hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (const solved_sketch& k : sketches)
        for (const sketch_shape& s : k.shapes) {
            // A line has no end to bound, and a set holds only the default (0, 0), which would
            // stretch the box to the origin.
            if (s.type == ZEM_LINE || s.type == ZEM_SET)
                continue;
            const double r = s.type == ZEM_CIRCLE ? std::fabs(s.radius) : 0.0;
            for (int i = 0; i < 2; ++i) {
                lo[i] = std::min(lo[i], s.at[i] - r);
                hi[i] = std::max(hi[i], s.at[i] + r);
            }
        }
    sketch_view_mapping m;
    m.width = width;
    m.height = height;
    // Written as negated comparisons so that a NaN also fails. The mapping then keeps scale 1 and
    // origin (0, 0), so dividing by the scale stays valid for the drawing code.
    if (!(lo[0] <= hi[0]) || !(lo[1] <= hi[1]) || !std::isfinite(lo[0] + lo[1] + hi[0] + hi[1]))
        return m;
    // The lower limit keeps a single point, or shapes in one row or column, from dividing by zero.
    const double span[2] = {std::max(hi[0] - lo[0], 1e-9), std::max(hi[1] - lo[1], 1e-9)};
    // The smaller ratio fits both directions without distortion. For a 240 x 160 view with margin
    // 12 and a box 87 wide and about 14.4 high: 216 / 87 = 2.48 against 136 / 14.4 = 9.4, so the
    // width decides. The image must be larger than twice the margin for a positive scale.
    m.scale = std::min((width - 2.0 * margin) / span[0], (height - 2.0 * margin) / span[1]);
    // Centred in the image.
    m.origin[0] = (lo[0] + hi[0]) / 2 - width / (2 * m.scale);
    // Half the image height is added, not subtracted, because pixel row 0 is the top, at the
    // highest y.
    m.origin[1] = (lo[1] + hi[1]) / 2 + height / (2 * m.scale);
    return m;
}

void draw_sketches(const std::vector<solved_sketch>& sketches, const sketch_view_mapping& m, sketch_pixel_writer write,
                   void* target)
{
    // A line reaches across the image from the sketch point its record holds.
    const double reach = (m.width + m.height) / m.scale;
    for (const solved_sketch& k : sketches) {
        draw_distances(k, m, write, target);
        for (const sketch_shape& s : k.shapes) {
            int x, y;
            switch (s.type) {
            case ZEM_POINT:
                m.pixel(s.at, x, y);
                write_block(m, x, y, 2, write, target);
                break;
            case ZEM_LINE: {
                const double n = std::hypot(s.direction[0], s.direction[1]);
                // Also true for NaN; such a line has no direction to extend and is not drawn.
                if (!(n > 0.0))
                    break;
                const double a[2] = {s.at[0] - reach * s.direction[0] / n, s.at[1] - reach * s.direction[1] / n};
                const double b[2] = {s.at[0] + reach * s.direction[0] / n, s.at[1] + reach * s.direction[1] / n};
                draw_segment(m, a, b, write, target);
                break;
            }
            case ZEM_CIRCLE: {
                // About 8 samples per pixel of radius against a circumference of 6.28, so
                // neighbours lie under a pixel apart. Radius 2.5 at scale 2.48 gives 4 * 13 = 52
                // steps for some 39 pixels. The factor 4 puts samples at the quarter turns, and
                // tiny circles still get 16.
                const int steps = 4 * std::max(4, static_cast<int>(std::ceil(2 * s.radius * m.scale)));
                for (int i = 0; i < steps; ++i) {
                    const double a = 2 * M_PI * i / steps;
                    const double p[2] = {s.at[0] + s.radius * std::cos(a), s.at[1] + s.radius * std::sin(a)};
                    m.pixel(p, x, y);
                    write_block(m, x, y, 0, write, target);
                }
                // Its centre as a small cross.
                m.pixel(s.at, x, y);
                for (int d = -2; d <= 2; ++d) {
                    write_block(m, x + d, y, 0, write, target);
                    write_block(m, x, y + d, 0, write, target);
                }
                break;
            }
            // A set draws nothing itself; its members are shapes of their own in the list.
            default:
                break;
            }
        }
    }
}
