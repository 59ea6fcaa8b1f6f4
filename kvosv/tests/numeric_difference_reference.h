#pragma once
// The reference for the analytic Jacobian rows: central differences of a
// residual under one freedom step of one geometry, the step taken in the
// freedom senses of the numeric solver (a line offset along its left normal
// and turned counter-clockwise, ellipses, curves and sets turned clockwise,
// turns scaled by the record's scale).

#include "geometry/plain_geometry.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric/terms/row_derivatives.h"

#include <cmath>
#include <functional>
#include <vector>

namespace numeric_reference {

inline vector2 turned_about(const vector2& p, const vector2& c, double a)
{
    const vector2 w = p - c;
    return {c.x + std::cos(a) * w.x - std::sin(a) * w.y, c.y + std::sin(a) * w.x + std::cos(a) * w.y};
}

inline vector2 turned(const vector2& d, double a) { return turned_about(d, {}, a); }

// Freedom i of f stepped by h.
inline freedom_frame stepped(freedom_frame f, int i, double h)
{
    plain_geometry& g = f.geometry;
    const double s = f.scale != 0.0 ? f.scale : 1.0;
    switch (g.type) {
    case ZEM_LINE:
        if (i == 0) {
            g.position += vector2{-g.direction.y, g.direction.x} * (f.reversed ? -h : h);
        } else if (i == 1) {
            g.position = turned_about(g.position, f.centre, h / s);
            g.direction = turned(g.direction, h / s);
        }
        break;
    case ZEM_POINT:
    case circle_variant_type:
    case ZEM_CIRCLE:
    case ZEM_ELLIPSE:
    case ZEM_PARAMETRIC:
    case ZEM_SET:
        if (i == 0)
            g.position.x += h;
        else if (i == 1)
            g.position.y += h;
        else if (i == 2 && g.type == ZEM_CIRCLE)
            g.radius += h;
        else if (i == 2) {
            g.position = turned_about(g.position, f.centre, -h / s);
            g.direction = turned(g.direction, -h / s);
        } else if (i == 3)
            g.radius += h;
        else if (i == 4)
            g.minor_radius += h;
        break;
    case variable_type:
        if (i == 0)
            g.radius += h;
        break;
    default:
        break;
    }
    return f;
}

inline int freedoms_of(int type)
{
    switch (type) {
    case ZEM_CIRCLE:
    case ZEM_PARAMETRIC:
    case ZEM_SET:
        return 3;
    case ZEM_ELLIPSE:
        return 5;
    case variable_type:
        return 1;
    default:
        return 2;
    }
}

// The residual of the row at the given frames.
using residual_of = std::function<double(const freedom_frame* frames)>;

// Central difference of the residual by freedom i of frame j.
inline double central_difference(const residual_of& r, const freedom_frame* frames, int count, int j, int i,
                                 double h = 1e-6)
{
    std::vector<freedom_frame> plus(frames, frames + count), minus(frames, frames + count);
    plus[j] = stepped(frames[j], i, h);
    minus[j] = stepped(frames[j], i, -h);
    return (r(plus.data()) - r(minus.data())) / (2.0 * h);
}

}  // namespace numeric_reference

namespace numeric_reference {

// The second derivatives of one row over n variables, column i the central
// difference of the row's Jacobian under a step of h on variable i:
// step(i, h) moves variable i by h, row(out) writes the row's n derivatives.
template <class Step, class Row>
std::vector<double> jacobian_row_differences(int n, double h, Step step, Row row)
{
    std::vector<double> out(static_cast<std::size_t>(n) * n, 0.0);
    std::vector<double> plus(n), minus(n);
    for (int i = 0; i < n; ++i) {
        step(i, h);
        row(plus);
        step(i, -2.0 * h);
        row(minus);
        step(i, h);
        for (int c = 0; c < n; ++c)
            out[static_cast<std::size_t>(c) * n + i] = (plus[c] - minus[c]) / (2.0 * h);
    }
    return out;
}

// The same for row `row` (counted in the Jacobian) of a term of s over n
// variables: each variable stepped by the subsystem's own step, the term's
// Jacobian (rows rows) written afresh at each side.
inline std::vector<double> term_row_differences(numeric_subsystem& s, constraint_term& t, int row, int rows, int n)
{
    return jacobian_row_differences(
        n, 1e-5,
        [&](int i, double e) {
            num_vector step(n);
            step.at(i) = e;
            s.apply_step(step);
        },
        [&](std::vector<double>& out) {
            num_matrix j(rows, n);
            num_vector limits(n);
            t.add_jacobian_rows(j, limits);
            for (int c = 0; c < n; ++c)
                out[c] = j.at(row, c);
        });
}

}  // namespace numeric_reference
