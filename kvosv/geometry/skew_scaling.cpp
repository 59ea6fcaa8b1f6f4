/*
 * Fits and applies a linear map that scales by scale_1 along axis_1 and by scale_2 along axis_2,
 * while the second axis is turned to a chosen angle from the first. fit takes the axes and the
 * angle from its type and geometries, turns signs and senses into flips, and hands over to a
 * fitting method that reads those members and writes the factors. Distances between points become
 * equations in the two factors, solved by the free functions further down. Only an answer of 1
 * means that the factors can be used.
 */
#include "geometry/skew_scaling.h"

#include "model/engine_settings.h"

#include <cmath>
#include <utility>

namespace {

constexpr double two_pi = 6.283185307179586;

bool is_accepted_type(int type)
{
    // The low two bits tell that the first pair contains a line, the next two that the second
    // does, with at most one set of each two; 1 and 2 are treated alike here, and so are 4 and 8.
    // Adding 16 takes the axes from g5 and g6 and the angle from phi. Type 48 sets both factors to
    // 1, and 64 fits an angle between the first pair.
    switch (type) {
    case 0: case 1: case 2: case 4: case 5: case 6: case 8: case 9: case 10:
    case 16: case 17: case 18: case 20: case 21: case 22: case 24: case 25: case 26:
    case 48: case 64:
        return true;
    default:
        return false;
    }
}

// The line of a pair: the first of the two that is a line; null when neither is.
const plain_geometry* line_of(const plain_geometry* x, const plain_geometry* y)
{
    if (x && x->type == ZEM_LINE)
        return x;
    if (y && y->type == ZEM_LINE)
        return y;
    return nullptr;
}

const plain_geometry& other_of(const plain_geometry& line, const plain_geometry& x, const plain_geometry& y)
{
    return &line == &x ? y : x;
}

bool counts(double weight, double coefficient, double tolerance)
{
    // The equations are stored divided by their weight; multiplying it back tests the coefficient
    // as it was before the division.
    return std::fabs(weight * coefficient) >= tolerance;
}

// One of the two roots of a quadratic solved for a factor: the only root, or
// the larger, or the smaller when the larger is not positive.
double positive_root(int found, double r1, double r2)
{
    return found == 2 && r1 <= 0.0 ? r2 : r1;
}

// With one factor known, the other from an equation whose coefficient of the
// unknown's square is u and of the known's square k: u x^2 + cross known x +
// (k known^2 - 1) = 0; of two roots the one nearer 1.
int other_factor(double u, double k, double cross, double known, double& unknown)
{
    double r1 = 0.0;
    double r2 = 0.0;
    const int found = solve_quadratic_descending(u, cross * known, k * known * known - 1.0, r1, r2);
    if (found <= 0)
        return found;
    unknown = found == 1 ? r1 : closer_to_one(r1, r2);
    return unknown > 0.0 ? 1 : 0;
}

}  // namespace

// Splits p into its parts along d1 and d2 by cross products and puts them back along d1 and the
// turned second axis, each times its factor. For d1 = (1, 0), d2 = (0, 1) and p = (3, 4) the parts
// are 3 and 4. The axes must not be parallel, or d is 0.
vector2 skew_scaling::apply(const vector2& p) const
{
    const vector2& d1 = axis_1;
    const vector2& d2 = axis_2;
    const double d = d1.cross(d2);
    const vector2 turned = d1 * cos_angle - d1.perpendicular() * sin_angle;
    return (d1 * (scale_1 * p.cross(d2)) - turned * (scale_2 * p.cross(d1))) / d;
}

int skew_scaling::fit(const plain_geometry* g1, const plain_geometry* g2, double a, int sense1,
                      const plain_geometry* g3, const plain_geometry* g4, double b, int sense2,
                      const plain_geometry* g5, const plain_geometry* g6, double phi, int type, int line_mode)
{
    if (!is_accepted_type(type))
        return -1;
    const bool angle_axes = type >= 16;
    // Type 48 uses neither pair and type 64 only the first, but both take their axes from g5 and
    // g6.
    if (type != 48 && (!g1 || !g2 || (type < 48 && (!g3 || !g4))))
        return -1;
    if (angle_axes && (!g5 || !g6))
        return -1;
    const engine_settings& st = active_settings();
    const double lin = st.res_linear;
    const double ang = st.res_angular;

    // 1. The axes.
    const plain_geometry* first_line = line_of(g1, g2);
    const plain_geometry* second_line = line_of(g3, g4);
    vector2 d1;
    vector2 d2;
    if (type == 0) {
        d1 = unit_vector(g1->position - g2->position);
        d2 = unit_vector(g3->position - g4->position);
    } else if (type == 1 || type == 2) {
        if (!first_line)
            return -1;
        d1 = first_line->direction;
        d2 = d1.perpendicular();
    } else if (type == 4 || type == 8) {
        if (!second_line)
            return -1;
        d2 = second_line->direction;
        d1 = d2.perpendicular();
    } else if (type < 16) {
        if (!first_line || !second_line)
            return -1;
        d1 = first_line->direction;
        d2 = second_line->direction;
    } else {
        d1 = g5->direction;
        d2 = g6->direction;
    }
    axis_1 = d1;
    axis_2 = d2;
    // Without a given angle the second axis keeps its own direction, and the map only scales along
    // the two axes.
    if (!angle_axes) {
        cos_angle = d1.dot(d2);
        sin_angle = d1.cross(d2);
    } else {
        cos_angle = std::cos(phi);
        sin_angle = std::sin(phi);
    }

    // 2.
    identity = 0;
    // apply and the distance and angle fits divide by this cross product. The axes and the angle
    // are already stored when the answer is -1.
    if (std::fabs(d1.cross(d2)) < ang)
        return -1;

    // 3. and 4. The flips, and the sign of the values.
    int f1 = sense1 == 2 && (type & 3) != 0 ? 1 : 0;
    int f2 = sense2 == 2 && (type & 12) != 0 ? 1 : 0;
    if (type < 48) {
        // A negative distance stands for the other side: a = -5 with the flip set becomes 5
        // without it. Values within lin of 0 are refused below, because the fits divide by them.
        if (a < -lin) {
            a = -a;
            f1 ^= 1;
        }
        if (b < -lin) {
            b = -b;
            f2 ^= 1;
        }
        if (a < lin || b < lin)
            return 0;
    }

    // 5.
    int answer = 1;
    switch (type) {
    case 0:
    case 16:
        answer = fit_point_distances(*g1, *g2, *g3, *g4, a, b, f1, f2, type >= 16 ? 1 : 0);
        break;
    case 1: case 2: case 17: case 18:
        if (!first_line)
            return -1;
        // The point pair is passed first whichever pair it came from, each pair with its own value
        // and flip.
        answer = fit_point_and_line_distance(*g3, *g4, b, f2, *g2, *g1, a, f1, line_mode);
        break;
    case 4: case 8: case 20: case 24:
        if (!second_line)
            return -1;
        answer = fit_point_and_line_distance(*g1, *g2, a, f1, *g3, *g4, b, f2, line_mode);
        break;
    case 48:
        scale_1 = 1.0;
        scale_2 = 1.0;
        break;
    case 64:
        answer = fit_angle(*g1, *g2, a);
        break;
    default:  // 5, 6, 9, 10 and their angle modes
        if (!first_line || !second_line)
            return -1;
        answer = fit_line_distances(*g1, *g2, a, f1, *g3, *g4, b, f2);
        break;
    }
    if (answer < 1)
        return answer;

    // 6.
    if (angle_axes && scale_1 * scale_2 < 0.0)
        return 0;
    // 7.
    if (std::fabs(d1.dot(d2) - cos_angle) < ang && std::fabs(d1.cross(d2) - sin_angle) < ang &&
        std::fabs(scale_1 - 1.0) < ang && std::fabs(scale_2 - 1.0) < ang)
        identity = 1;
    return 1;
}

namespace {

// The squared-distance equation of a difference vector that is to have length
// v under the map with axes d1, d2 and cosine c; writes its weight D^2 v^2.
scale_equation distance_equation(const skew_scaling& m, const vector2& delta, double v, double& weight)
{
    // The equation reads a s1^2 + b s2^2 + c s1 s2 = 1. With axes (1, 0) and (0, 1), cosine 0,
    // delta = (3, 4) and v = 10, x is -4, y is 3 and the weight is 100, so a = 0.09, b = 0.16 and
    // c = 0, which the factors 2 and 2 satisfy. v must not be 0; fit has refused values under lin
    // before this.
    const double d = m.axis_1.cross(m.axis_2);
    const double x = delta.cross(m.axis_1);
    const double y = delta.cross(m.axis_2);
    weight = d * d * v * v;
    scale_equation e;
    e.a = y * y / weight;
    e.b = x * x / weight;
    e.c = -2.0 * m.cos_angle * x * y / weight;
    return e;
}

}  // namespace

int skew_scaling::fit_point_distances(const plain_geometry& g1, const plain_geometry& g2, const plain_geometry& g3,
                                      const plain_geometry& g4, double a, double b, int f1, int f2, int angle_mode)
{
    if (angle_mode && f1 != f2)
        return 0;
    double w1 = 0.0;
    double w2 = 0.0;
    const scale_equation e1 = distance_equation(*this, g1.position - g2.position, a, w1);
    const scale_equation e2 = distance_equation(*this, g3.position - g4.position, b, w2);
    const int answer = solve_scale_pair(e1, w1, e2, w2, scale_1, scale_2);
    if (answer <= 0)
        return answer;
    // Changing both signs leaves every term of the equations as it was, the mixed one included.
    // Without a given angle the axes run along the two pairs, the mixed terms are 0 and each
    // factor can change its sign alone.
    if (angle_mode) {
        if (f1) {
            scale_1 = -scale_1;
            scale_2 = -scale_2;
        }
    } else {
        if (f1)
            scale_1 = -scale_1;
        if (f2)
            scale_2 = -scale_2;
    }
    return answer;
}

int skew_scaling::fit_point_and_line_distance(const plain_geometry& p1, const plain_geometry& p2, double a, int fa,
                                              const plain_geometry& x, const plain_geometry& y, double b, int fb,
                                              int line_mode)
{
    const engine_settings& st = active_settings();
    const vector2& d1 = axis_1;
    const vector2& d2 = axis_2;
    const double d = d1.cross(d2);
    const plain_geometry& line = x.type == ZEM_LINE ? x : y;
    const plain_geometry& other = other_of(line, x, y);
    const vector2 delta1 = p1.position - p2.position;
    const vector2 delta2 = other.position - line.position;
    const double x1 = delta1.cross(d1);
    const double y1 = delta1.cross(d2);
    const double x2 = delta2.cross(d1);
    const double y2 = delta2.cross(d2);
    double w1 = 0.0;
    scale_equation e1 = distance_equation(*this, delta1, a, w1);
    if (line_mode) {
        // By area: the second distance times the first gives the area of the
        // triangle, linear in s1 s2.
        double w = d * d * a * b;
        if (fb)
            w = -w;
        // The side is counted along the direction of the line and the area along delta1; when
        // these run opposite ways the area changes sign.
        if (line.direction.dot(delta1) < 0.0)
            w = -w;
        if (fa)
            w = -w;
        scale_equation e2;
        e2.c = (x2 * y1 - y2 * x1) * sin_angle / w;
        return solve_scale_pair(e1, w1, e2, w, scale_1, scale_2);
    }
    double e = d * b;
    if (fb)
        e = -e;
    const vector2 u = line.direction;
    double linear_a = y2;
    double linear_b = x2;
    // A line along d1 keeps that direction, so the distance of a point from it depends on the
    // factor of d2 alone and linear_a is 0. With axes (1, 0) and (0, 1), an offset of (0, -3) that
    // is to become 6 long gives linear_b = 3 / 6 = 0.5, so scale_2 is 2. A line along d2 swaps the
    // roles.
    if (std::fabs(u.cross(d1)) < st.res_linear) {
        linear_a = 0.0;
        linear_b = u.dot(d1) * sin_angle * x2 / e;
    } else if (std::fabs(u.cross(d2)) < st.res_linear) {
        linear_a = u.dot(d2) * sin_angle * y2 / e;
        linear_b = 0.0;
    }
    if (fa)
        e1.c = -e1.c;
    return solve_scale_pair_linear(linear_a, linear_b, e1, e, scale_1, scale_2);
}

int skew_scaling::fit_line_distances(const plain_geometry& g1, const plain_geometry& g2, double a, int f1,
                                     const plain_geometry& g3, const plain_geometry& g4, double b, int f2)
{
    const engine_settings& st = active_settings();
    const vector2& d1 = axis_1;
    const vector2& d2 = axis_2;
    const double d = d1.cross(d2);
    const plain_geometry* l1 = g1.type == ZEM_LINE ? &g1 : &g2;
    const plain_geometry* r1 = &other_of(*l1, g1, g2);
    const plain_geometry* l2 = g3.type == ZEM_LINE ? &g3 : &g4;
    const plain_geometry* r2 = &other_of(*l2, g3, g4);
    // The first line has to run along d1. If it runs along d2 instead, the pairs change places and
    // each distance and flip goes with its pair; a line along neither axis is refused.
    if (std::fabs(l1->direction.cross(d1)) >= st.res_linear) {
        if (std::fabs(l1->direction.cross(d2)) >= st.res_linear)
            return -1;
        std::swap(l1, l2);
        std::swap(r1, r2);
        std::swap(a, b);
        std::swap(f1, f2);
    }
    const vector2 u1 = l1->direction;
    const vector2 u2 = l2->direction;
    const vector2 w1 = r1->position - l1->position;
    const vector2 w2 = r2->position - l2->position;
    const double a_signed = f1 ? -a : a;
    const double b_signed = f2 ? -b : b;
    // Distance from a line along d1 grows with the factor of d2, so the first pair gives scale_2.
    // With axes at right angles, a point 3 away that is to be 6 away makes k2 0.5 in size and the
    // factor 2. A point on its line makes k2 0, and no factor can move it off.
    const double k2 = d1.dot(u1) * w1.cross(d1) * sin_angle / (d * a_signed);
    if (std::fabs(k2) < st.res_angular)
        return 0;
    scale_2 = 1.0 / k2;
    // The second line is taken to run along d2.
    const double k1 = d2.dot(u2) * w2.cross(d2) * sin_angle / (d * b_signed);
    if (std::fabs(k1) < st.res_angular)
        return 0;
    scale_1 = 1.0 / k1;
    return 1;
}

int skew_scaling::fit_angle(const plain_geometry& g1, const plain_geometry& g2, double a)
{
    const engine_settings& st = active_settings();
    const double lin = st.res_linear;
    const double ang = st.res_angular;
    const vector2& d1 = axis_1;
    const vector2& d2 = axis_2;
    const double d = d1.cross(d2);
    const double s = sin_angle;
    const vector2 t1 = g1.direction;
    const vector2 t2 = g2.direction;
    // alpha is the part of a direction along d1, which k scales; beta is the part across d1, which
    // stays fixed while k is sought.
    const double alpha1 = t1.cross(d2) / d;
    const double alpha2 = t2.cross(d2) / d;
    const double beta1 = (t1 * s).cross(d1) / d;
    const double beta2 = (t2 * s).cross(d1) / d;
    const double psi = a >= 0.0 ? a : a + two_pi;
    const double cos_psi = std::cos(psi);
    const double cos2 = cos_psi * cos_psi;

    // Squaring cos(psi) |m1| |m2| = m1 . m2, with m1 and m2 as in reproduces, gives p x^2 + q x +
    // r = 0 for x = k^2. Squaring loses the sign of the cosine, so a root can belong to another
    // angle; two positive roots are therefore told apart by trying them.
    const double p = alpha1 * alpha1 * alpha2 * alpha2 * (cos2 - 1.0);
    const double q = (alpha2 * alpha2 * beta1 * beta1 + alpha1 * alpha1 * beta2 * beta2) * cos2 -
                     2.0 * alpha1 * alpha2 * beta1 * beta2;
    const double r = beta1 * beta1 * beta2 * beta2 * (cos2 - 1.0);

    // The angle the image directions make for a factor k along d1.
    const auto reproduces = [&](double k) {
        const vector2 m1 = d1 * (k * alpha1) + d1.perpendicular() * beta1;
        const vector2 m2 = d1 * (k * alpha2) + d1.perpendicular() * beta2;
        return std::fabs(full_turn_angle(m1.cross(m2), m1.dot(m2)) - psi) <= ang;
    };

    double k = 0.0;
    // At a right angle the dot product of the images is 0, which gives k^2 directly. With axes (1,
    // 0) and (0, 1) and sin_angle 1, directions along (1, 1) and (-1, 2) give k^2 = 2, and the
    // images along (1.414, 1) and (-1.414, 2) are perpendicular.
    if (std::fabs(cos_psi) < ang) {
        if (std::fabs(alpha1 * alpha2) <= lin)
            return 0;
        const double x = -beta1 * beta2 / (alpha1 * alpha2);
        if (x < 0.0)
            return 0;
        k = std::sqrt(x);
    } else if (std::fabs(p) >= ang) {
        double disc = q * q - 4.0 * p * r;
        if (std::fabs(disc) < lin * lin)
            disc = 0.0;
        else if (disc < 0.0)
            return -1;
        const double x_plus = (-q + std::sqrt(disc)) / (2.0 * p);
        const double x_minus = (-q - std::sqrt(disc)) / (2.0 * p);
        if (x_plus > 0.0 && x_minus > 0.0) {
            k = std::sqrt(x_plus);
            if (!reproduces(k)) {
                k = std::sqrt(x_minus);
                if (!reproduces(k))
                    return 0;
            }
        } else if (x_plus > 0.0) {
            k = std::sqrt(x_plus);
        } else if (x_minus > 0.0) {
            k = std::sqrt(x_minus);
        } else {
            return 0;
        }
    } else {
        double x = 0.0;
        double unused = 0.0;
        // p is negligible here, so 0 is passed in its place to get the linear solution.
        if (solve_quadratic_descending(0.0, q, r, x, unused) != 1)
            return 0;
        if (x <= 0.0)
            return 0;
        k = std::sqrt(x);
    }
    // The angle depends only on the ratio of the factors, so the larger is set to 1: k = 2 becomes
    // 1 and 0.5.
    scale_1 = k;
    scale_2 = 1.0;
    if (k > 1.0) {
        scale_1 = 1.0;
        scale_2 = 1.0 / k;
    }
    return 1;
}

int skew_scaling_fit_none(const plain_geometry*, const plain_geometry*, double, int, const plain_geometry*,
                          const plain_geometry*, double, int, const plain_geometry*, const plain_geometry*, double,
                          int, int)
{
    return 0;
}

int solve_scale_pair(const scale_equation& e1, double w1, const scale_equation& e2, double w2, double& s1,
                     double& s2)
{
    const double tol = active_settings().res_angular;
    const bool a1 = counts(w1, e1.a, tol);
    const bool b1 = counts(w1, e1.b, tol);
    const bool c1 = counts(w1, e1.c, tol);
    const bool a2 = counts(w2, e2.a, tol);
    const bool b2 = counts(w2, e2.b, tol);
    const bool c2 = counts(w2, e2.c, tol);
    const bool plain1 = !c1;
    const bool plain2 = !c2;
    bool known1 = false;
    bool known2 = false;
    bool spent1 = false;

    // 2. and 3. A plain equation with one coefficient gives its factor.
    if (plain1 && !(a1 && b1)) {
        spent1 = true;
        if (b1) {
            s2 = 1.0 / std::sqrt(e1.b);
            known2 = true;
        } else if (a1) {
            s1 = 1.0 / std::sqrt(e1.a);
            known1 = true;
        }
    }
    if (plain2 && !(a2 && b2)) {
        // If both equations give the same factor, the value from the second replaces the first.
        if (b2) {
            s2 = 1.0 / std::sqrt(e2.b);
            known2 = true;
        } else if (a2) {
            s1 = 1.0 / std::sqrt(e2.a);
            known1 = true;
        }
    }
    // 4.
    if (known1 && known2)
        return 1;
    // 5.
    if (plain1 && plain2 && !known1 && !known2) {
        // Both equations are linear in the squares of the factors. With a and b of 0.09 and 0.16
        // in one and 0.16 and 0.09 in the other, det is -0.0175 and both squares are 4, so both
        // factors are 2. With det near 0 the equations do not settle the two factors.
        const double det = e1.a * e2.b - e2.a * e1.b;
        if (std::fabs(det) < tol)
            return -1;
        const double sq1 = (e2.b - e1.b) / det;
        const double sq2 = (e1.a - e2.a) / det;
        if (sq1 < 0.0 || sq2 < 0.0)
            return 0;
        s1 = std::sqrt(sq1);
        s2 = std::sqrt(sq2);
        return 1;
    }
    // 6. and 7. One factor known: the other from a remaining equation.
    const scale_equation& e = spent1 ? e2 : e1;
    if (known1)
        return other_factor(e.b, e.a, e.c, s1, s2);
    if (known2)
        return other_factor(e.a, e.b, e.c, s2, s1);
    double r1 = 0.0;
    double r2 = 0.0;
    // 8. Neither: the ratio s2 / s1 from the difference of the equations.
    const int found = solve_quadratic_descending(e1.b - e2.b, e1.c - e2.c, e1.a - e2.a, r1, r2);
    if (found <= 0)
        return found;
    double ratio = r1;
    // Of two usable ratios the one nearer 1 wins, which keeps the factors closest to each other.
    if (found == 2) {
        if (r1 > tol && r2 > tol)
            ratio = closer_to_one(r1, r2);
        else if (r1 <= tol)
            ratio = r2;
    }
    if (ratio < 0.0)
        return 0;
    // Putting s2 = ratio s1 into the first equation leaves q s1^2 = 1, so q has to be positive.
    const double q = e1.a + e1.c * ratio + e1.b * ratio * ratio;
    if (q < active_settings().res_linear)
        return 0;
    s1 = 1.0 / std::sqrt(q);
    s2 = ratio * s1;
    return 1;
}

int solve_scale_pair_linear(double linear_a, double linear_b, const scale_equation& q, double w, double& s1,
                            double& s2)
{
    const double tol = active_settings().res_linear;
    const bool a_counts = counts(w, linear_a, tol);
    const bool b_counts = counts(w, linear_b, tol);
    double r1 = 0.0;
    double r2 = 0.0;
    if (!a_counts && !b_counts)
        return -1;
    if (a_counts && !b_counts) {
        // This factor takes the sign of linear_a; only the factor from the quadratic is required
        // to be positive.
        s1 = 1.0 / linear_a;
        const int found = solve_quadratic_descending(q.b, q.c * s1, q.a * s1 * s1 - 1.0, r1, r2);
        if (found <= 0)
            return found;
        s2 = positive_root(found, r1, r2);
        return s2 > 0.0 ? 1 : 0;
    }
    if (!a_counts) {
        s2 = 1.0 / linear_b;
        const int found =
            solve_quadratic_descending(q.a, q.c / linear_b, q.b / (linear_b * linear_b) - 1.0, r1, r2);
        if (found <= 0)
            return found;
        s1 = positive_root(found, r1, r2);
        return s1 > 0.0 ? 1 : 0;
    }
    // Here s2 = (1 - linear_a s1) / linear_b is put into the quadratic equation. Only the larger
    // root is tried, and both factors may be negative as long as their signs agree.
    const double ratio = linear_a / linear_b;
    const double bb = q.b / (linear_b * linear_b);
    const int found = solve_quadratic_descending(q.a + linear_a * linear_a * bb - ratio * q.c,
                                                 q.c / linear_b - 2.0 * linear_a * bb, bb - 1.0, r1, r2);
    if (found <= 0)
        return found;
    s1 = r1;
    s2 = (1.0 - linear_a * s1) / linear_b;
    return s1 * s2 > 0.0 ? 1 : 0;
}

// Unlike solve_quadratic this puts the larger root first, writes a double root twice and answers
// -1 when a and b are both negligible. The linear path leaves r2 unwritten, so callers set it
// beforehand.
int solve_quadratic_descending(double a, double b, double c, double& r1, double& r2)
{
    const double tol = active_settings().res_angular;
    if (std::fabs(a) >= tol) {
        const double disc = b * b - 4.0 * a * c;
        if (disc < 0.0)
            return 0;
        const double root = std::sqrt(disc);
        const double x1 = (-b + root) / (2.0 * a);
        const double x2 = (-b - root) / (2.0 * a);
        r1 = x1 > x2 ? x1 : x2;
        r2 = x1 > x2 ? x2 : x1;
        return 2;
    }
    if (std::fabs(b) < tol)
        return -1;
    r1 = -c / b;
    return 1;
}

double closer_to_one(double x, double y)
{
    // Nearness goes by ratio, not by difference: 0.5 and 4 rate 0.5 and 0.25, so 0.5 wins. A
    // negative value rates below a positive one, and on a tie such as 0.5 and 2 the answer is y.
    const auto ratio = [](double v) { return v >= 1.0 ? 1.0 / v : v; };
    return ratio(x) > ratio(y) ? x : y;
}

double full_turn_angle(double y, double x)
{
    const double angle = std::atan2(y, x);
    // atan2 answers from -pi to pi; y = -1 with x = 0 gives -pi / 2, which becomes 3 pi / 2.
    return angle < 0.0 ? angle + two_pi : angle;
}
