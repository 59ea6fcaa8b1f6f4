/*
 * Gives the records their type codes and moves them under a rigid motion: positions take the whole
 * matrix, directions only its rotation part, and radii stay as they are. The compile-time checks
 * stop the build when the dimension fields they compare fall out of order.
 */
#include "interface/records.h"

#include "interface/zem_codes.h"

#include <cstddef>

// The host reads the dimension record by field; keep the order it expects.
static_assert(offsetof(dimension, value) > offsetof(dimension, d_type), "dimension field order");
// Only the order is checked, not exact offsets, so alignment padding between fields is allowed.
static_assert(offsetof(dimension, first_geometry) > offsetof(dimension, value), "dimension field order");
static_assert(offsetof(dimension, second_geometry) > offsetof(dimension, first_geometry), "dimension field order");
static_assert(offsetof(dimension, first_help_point) > offsetof(dimension, second_geometry), "dimension field order");
static_assert(offsetof(dimension, second_help_point) > offsetof(dimension, first_help_point), "dimension field order");
static_assert(offsetof(dimension, first_help_valid) > offsetof(dimension, second_help_point), "dimension field order");
static_assert(offsetof(dimension, directed_kind) > offsetof(dimension, second_help_valid), "dimension field order");
static_assert(offsetof(dimension, help_parameter) > offsetof(dimension, reserved), "dimension field order");
static_assert(offsetof(dimension, ellipse_help_kind) > offsetof(dimension, help_parameter), "dimension field order");

namespace {
void move_point(const double (*m)[3], double& x, double& y)
{
    // Both sums are taken before x is overwritten, since the second still needs the old x. With
    // rows (0, -1, 5) and (1, 0, 0) the point (2, 3) becomes (2, 2).
    double nx = m[0][0] * x + m[0][1] * y + m[0][2];
    double ny = m[1][0] * x + m[1][1] * y + m[1][2];
    x = nx;
    y = ny;
}
void move_direction(const double (*m)[3], double& x, double& y)
{
    // The third column is left out: a shift must not alter a direction, and a rotation keeps its
    // length at 1.
    double nx = m[0][0] * x + m[0][1] * y;
    double ny = m[1][0] * x + m[1][1] * y;
    x = nx;
    y = ny;
}
}  // namespace

geometry::~geometry() = default;
void geometry::transform(const double (*)[3]) {}

int point::type() const { return ZEM_POINT; }
void point::transform(const double (*m)[3]) { move_point(m, x, y); }

int line::type() const { return ZEM_LINE; }
void line::transform(const double (*m)[3])
{
    move_point(m, x, y);
    move_direction(m, ux, uy);
}

int circle::type() const { return ZEM_CIRCLE; }
void circle::transform(const double (*m)[3]) { move_point(m, x, y); }

int ellipse::type() const { return ZEM_ELLIPSE; }
void ellipse::transform(const double (*m)[3])
{
    move_point(m, x, y);
    move_direction(m, ux, uy);
}

// Parametric and set records inherit the empty transform, so a motion leaves their fields
// unchanged.
int parametric_record::type() const { return ZEM_PARAMETRIC; }
int set_record::type() const { return ZEM_SET; }

equation::~equation() = default;
