#pragma once
// The demo host's solved sketches: small sketches built through the 2D
// solver's SOLV exports, evaluated, and read back as plain values that the
// sketch command prints and the view draws.

#include <string>
#include <vector>

struct sketch_shape {
    std::string name;
    int type = 0;           // ZEM_POINT, ZEM_LINE, ZEM_CIRCLE, ZEM_SET
    double at[2] = {0, 0};  // point, a point of the line, circle centre
    double direction[2] = {0, 0};  // line direction
    double radius = 0.0;
    int status = 0;  // G status after the evaluation
};

struct sketch_dimension {
    std::string text;   // "|AB| = 10", "B on L"
    bool logical = false;   // a logical constraint (an incidence): no value of its own
    double value = 0.0;     // the dimension's own value (0 for a logical constraint)
    double measured = 0.0;  // what the solved geometry measures (a gap for an incidence)
    int status = 0;         // D status after the evaluation
    int first = -1, second = -1;  // the shapes it joins (second -1 for a radius)
};

struct solved_sketch {
    std::string title;
    std::vector<sketch_shape> shapes;
    std::vector<sketch_dimension> dimensions;
    int unsolved = 0;  // dimensions not D_SOLVED, geometry neither fixed nor well defined
};

// The triangle: fixed point A and fixed line L through it, B on L at 10 from
// A, C at 6 from A and 8 from B.
solved_sketch solve_triangle_sketch();
// The circle: fixed points P and Q, a circle K with radius 2.5 at 6 from P
// and 8 from Q (distances to its rim).
solved_sketch solve_circle_sketch();
// The rigid group: fixed points A and B, points P and Q drawn at one place
// and joined by a ZEM_COINCIDENT, P at 5 from A and Q at 7 from B: placed as
// one rigid set node on its drawn side.
solved_sketch solve_rigid_group_sketch();
// The application set: a set S of points P and Q drawn 4 apart, P at 4 from
// fixed A and C, Q at 3 from fixed B: the set moves as one body.
solved_sketch solve_application_set_sketch();
// All of them, in that order.
// Two points mirrored in a fixed line, one placed by two distances.
solved_sketch solve_symmetric_sketch();
// A point at a horizontal and a vertical distance from a fixed point.
solved_sketch solve_directed_distance_sketch();
std::vector<solved_sketch> solve_demo_sketches();

const char* geometry_status_text(int status);
const char* dimension_status_text(int status);
// One line per geometry and per dimension, each line starting with indent.
void print_solved_sketch(const solved_sketch& sketch, const char* indent);

// Drawing the solved sketches into a view of width x height pixels: one
// mapping of the sketch plane (y up) onto the image (y down) that holds
// every point and circle with a margin; lines are clipped to the image.
struct sketch_view_mapping {
    double scale = 1.0;
    double origin[2] = {0, 0};  // the sketch point at pixel (0, 0)
    int width = 0, height = 0;
    // The pixel of a sketch point, rounded.
    void pixel(const double at[2], int& x, int& y) const;
};
// The margin, in pixels, the demo view keeps around its sketches.
constexpr int sketch_view_margin = 12;
sketch_view_mapping map_sketches(const std::vector<solved_sketch>& sketches, int width, int height, int margin);

using sketch_pixel_writer = void (*)(void* target, int x, int y);
// Draws the points (as 5 x 5 blocks), lines and circles of every sketch, and
// each distance as a segment between the points (or rims) it joins; writes
// only pixels inside the image.
void draw_sketches(const std::vector<solved_sketch>& sketches, const sketch_view_mapping& mapping,
                   sketch_pixel_writer write, void* target);

// A view's image window of width x height, white, with the sketches drawn in
// black (the host's win32 image window).
struct HWND__;
HWND__* draw_sketch_window(const std::vector<solved_sketch>& sketches, int width, int height);
