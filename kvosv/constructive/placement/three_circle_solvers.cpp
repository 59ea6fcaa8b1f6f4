/*
 * Finds the centre and radius of a circle held by three conditions on its rim or its centre,
 * against points and lines. The solvers reduce the conditions to linear or quadratic equations,
 * choose a root by index and hand the result to compose_circle, which writes it into t; a solver
 * that finds no fitting circle answers -1. The recorders work out the index from the circle as
 * drawn, several of them by running the same core function on the current distances. The root
 * order inside a core is therefore shared by both sides and cannot be changed for one alone.
 */
#include "constructive/placement/three_circle_solvers.h"

#include "constructive/constructions/circle_constructions.h"
#include "geometry/geometry_object_values.h"
#include "geometry/configuration_codes.h"
#include "geometry/geometry_predicates.h"
#include "model/engine_settings.h"

#include <cmath>
#include <utility>

namespace {

double tol0()
{
    return active_settings().res_linear;
}

double tol1()
{
    return active_settings().res_angular;
}

// Composes the circle's new centre and radius into t.
int compose_circle(const placement_constraint& r, const vector2& c, double radius, transform2& t, int count = 3)
{
    // The scale is a ratio to the present radius: going from 2 to 5 multiplies scale1 by 2.5. A
    // radius near zero cannot be scaled to a new size, so then just the centre moves.
    t.translate(c - position_of(*r.moving));
    const double r0 = r.moving->circle_radius(1);
    if (std::fabs(r0) >= active_settings().small_tolerance)
        t.scale1 *= radius / r0;
    return count;
}

// The two roots of a x^2 + 2 b x + c = 0 in the solvers' order; 0 when there
// is none, 1 for a single root (a vanishing, or a double root).
int ordered_roots(double a, double b, double c, double& first, double& second, double tiny)
{
    // With the square term gone the equation is 2 b x + c = 0, and both outputs receive its root
    // so a caller may pick either. If b vanishes as well there is nothing to solve for.
    if (std::fabs(a) < tiny) {
        if (std::fabs(b) < tol0())
            return 0;
        first = second = -c / (2.0 * b);
        return 1;
    }
    double x = b * b - a * c;
    // A discriminant within tiny of zero counts as a touching solution, so rounding noise does not
    // lose it. The answer is then still 2, with equal roots.
    if (std::fabs(x) < tiny)
        x = 0.0;
    if (x < 0.0)
        return 0;
    const double sq = std::sqrt(x);
    // For positive a the first root is the larger. x^2 - 5 x + 6 = 0 is passed as a = 1, b = -2.5,
    // c = 6, giving sq = 0.5 and the roots 3 and 2.
    first = (sq - b) / a;
    second = (-b - sq) / a;
    return 2;
}

// A line direction as a solver reads it: negated for side word 2.
vector2 oriented(const placement_constraint& r)
{
    // After this turn a circle on its recorded side has a positive cross(centre - p, u), so the
    // solvers can write the rim condition as that cross product = radius + offset.
    const vector2 u = direction_of(*r.solved);
    return r.side() == 2 ? -u : u;
}

// A line direction as a recorder reads it: the current centre on its
// positive side.
vector2 oriented_from_centre(const placement_constraint& r)
{
    const vector2 u = direction_of(*r.solved);
    return (position_of(*r.moving) - position_of(*r.solved)).cross(u) < 0.0 ? -u : u;
}

// Coefficients of u r^2 + 2 vv r + w0 = 0 for the radius r, together with the triangle's side
// lengths a, b, g, their product pi and the unit side directions v, w, A.
struct ppp_terms {
    vector2 v, w, A;
    double a = 0.0, b = 0.0, g = 0.0, pi = 0.0, u = 0.0, vv = 0.0, w0 = 0.0;
    int collinear = 0;
};

int ppp_terms_of(const vector2 p[3], const double e[3], ppp_terms& k)
{
    k.a = (p[0] - p[1]).length();
    k.b = (p[1] - p[2]).length();
    k.g = (p[2] - p[0]).length();
    // Two coinciding points leave a side without a direction and would make the divisions below
    // fail.
    if (k.a < tol0() || k.b < tol0() || k.g < tol0())
        return 0;
    k.v = (p[0] - p[1]) / k.a;
    k.w = (p[1] - p[2]) / k.b;
    k.A = (p[2] - p[0]) / k.g;
    k.pi = k.a * k.b * k.g;
    const double bb = -2.0 * k.b * k.v.dot(k.A);
    const double cc = -2.0 * k.g * k.w.dot(k.v);
    const double dd = -2.0 * k.a * k.A.dot(k.w);
    // The centre lies at distance r + e[i] from p[i]. With equal offsets h1 and h2 are zero,
    // because the three sides sum to zero, and the quadratic becomes u (r + e)^2 = pi. An
    // equilateral triangle of side 1 has pi = 1 and u = 3, so r + e = 0.577, its circumradius.
    const vector2 h1 = (p[1] - p[2]) * e[0] + (p[2] - p[0]) * e[1] + (p[0] - p[1]) * e[2];
    const vector2 h2 = (p[1] - p[2]) * (e[0] * e[0]) + (p[2] - p[0]) * (e[1] * e[1]) + (p[0] - p[1]) * (e[2] * e[2]);
    k.u = (bb + cc + dd) - 4.0 * h1.dot(h1) / k.pi;
    k.vv = (bb * e[0] + cc * e[1] + dd * e[2]) - 2.0 * h1.dot(h2) / k.pi;
    k.w0 = (bb * e[0] * e[0] + cc * e[1] * e[1] + dd * e[2] * e[2] - k.pi) - h2.dot(h2) / k.pi;
    // The cross product of two unit side directions is the sine of the angle at p[0], hence the
    // angular tolerance.
    k.collinear = std::fabs(k.v.cross(k.A)) < tol1();
    return 1;
}

// Two lines and a centre point: the centre and radius of branch f (0 or not).
int ll_centre_p_core(const vector2& p1, const vector2& u1, double e1, const vector2& p2, const vector2& u2, double e2,
                     const vector2& f_point, double s, int f, vector2& c, double& radius)
{
    const double t0 = tol0();
    const double ca = u2.dot(u1);
    const double sa = u2.cross(u1);
    // Equals 1 - ca for unit directions, which is half the squared length of u2 - u1. It is 1 for
    // perpendicular lines.
    const double kc = ((1.0 - ca) * (1.0 - ca) + sa * sa) / 2.0;
    if (std::fabs(sa) >= tol1()) {
        // Seen from f_point, the centre offset X satisfies cross(X, u1) = q + radius and cross(X,
        // u2) = y + radius. Solving these two for X and demanding |X| = s gives the quadratic for
        // the radius.
        const double q = (p1 - f_point).cross(u1) + e1;
        const double y = (p2 - f_point).cross(u2) + e2;
        const vector2 vv = u2 * q - u1 * y;
        double r1 = 0.0, r2 = 0.0;
        if (!ordered_roots(2.0 * kc, kc * (y + q), vv.dot(vv) - s * s * sa * sa, r1, r2, t0 * t0))
            return 0;
        radius = f == 0 ? r1 : r2;
        c = f_point + (u2 * (q + radius) - u1 * (y + radius)) / sa;
    } else {
        // Parallel lines hold a circle between them when their oriented directions oppose each
        // other. The same direction would put the circle on the same side of both, and no single
        // radius follows.
        if (ca > 0.0)
            return 0;
        // The gap between the lines is twice the radius plus both offsets: a gap of 10 with
        // offsets 1 and 1 leaves radius 4.
        radius = ((p2 - p1).cross(u1) - e1 - e2) / 2.0;
        if (radius < t0)
            return 0;
        // The centre now runs along a line parallel to the pair, base being that line's point
        // nearest the origin. x is the discriminant for the places on it at distance s from
        // f_point.
        const double qq = p1.cross(u1) + radius + e1;
        const vector2 base = u1.perpendicular() * qq;
        double x = u1.dot(f_point) * u1.dot(f_point) - ((base - f_point).dot(base - f_point) - s * s);
        if (std::fabs(x) < t0 * t0)
            x = 0.0;
        if (x < 0.0)
            return 0;
        const double t = f == 0 ? u1.dot(f_point) + std::sqrt(x) : u1.dot(f_point) - std::sqrt(x);
        c = base + u1 * t;
    }
    return radius >= t0;
}

}  // namespace

int solve_circle_ppp(const placement_constraint& p1, const placement_constraint& p2, const placement_constraint& p3,
                     int index, transform2& t)
{
    const double t0 = tol0();
    const vector2 p[3] = {position_of(*p1.solved), position_of(*p2.solved), position_of(*p3.solved)};
    const double e[3] = {rim_offset_of(p1), rim_offset_of(p2), rim_offset_of(p3)};
    const double d[3] = {configured_distance_of(p1), configured_distance_of(p2), configured_distance_of(p3)};
    ppp_terms k;
    if (!ppp_terms_of(p, e, k))
        return -1;
    // Current distances that already equal the wanted ones need no solving: the circle stays where
    // it is and t becomes the identity.
    if (k.collinear && std::fabs(e[0] - d[0]) < t0 && std::fabs(e[1] - d[1]) < t0 && std::fabs(e[2] - d[2]) < t0) {
        t = transform2();
        return 3;
    }
    // A discriminant between -pi * t0 and pi * t0 is taken as a double root. The tolerance is
    // scaled by pi, the product of the side lengths.
    const double x = k.collinear ? 0.0 : k.vv * k.vv - k.u * k.w0;
    if (x < -k.pi * t0)
        return -1;
    const double sq = x >= k.pi * t0 ? std::sqrt(x) : 0.0;
    const double r0 = p1.moving->circle_radius(1);
    double radius = r0;
    if (std::fabs(k.u) >= t0) {
        if (sq >= k.pi * t0)
            radius = (index & 1) ? (sq - k.vv) / k.u : (-k.vv - sq) / k.u;
        else
            radius = -k.vv / k.u;
    } else {
        // Without the square term there is one root, so the even index has no solution. If the
        // linear term vanishes too, w0 has to vanish for the equation to hold, and then the
        // present radius is kept.
        if (std::fabs(k.vv) >= t0)
            radius = -k.w0 / (2.0 * k.vv);
        else if (std::fabs(k.w0) >= t0)
            return -1;
        if (index % 2 == 0)
            return -1;
    }
    if (radius < t0)
        return -1;
    vector2 c;
    if (!k.collinear) {
        // alpha and beta are the lengths of centre - p[0] along the directions to p[2] and p[1].
        // They come from subtracting the squared distance equations in pairs, which removes the
        // square of the centre. With equal offsets they are half the side lengths, placing the
        // centre on the perpendicular bisectors.
        const double alpha = (k.g + (e[2] + 2.0 * radius + e[0]) * (e[0] - e[2]) / k.g) / 2.0;
        const double beta = (k.a + (e[1] + 2.0 * radius + e[0]) * (e[0] - e[1]) / k.a) / 2.0;
        c = p[0] - (k.A.perpendicular() * beta + k.v.perpendicular() * alpha) / k.v.cross(k.A);
    } else {
        const double d1 = radius + e[0];
        const double d2 = radius + e[1];
        const double a2 = k.a * k.a;
        // Collinear points cannot be solved by the division above, so the centre is the apex of a
        // triangle over p[0] and p[1] with sides d1 and d2. With both 5 and a = 6, l1 = l2 = 0.5
        // and h = 2/3, so the apex stands 6 * 2/3 = 4 off the line.
        const double l2 = (a2 + d1 * d1 - d2 * d2) / (2.0 * a2);
        const double l1 = (a2 - d1 * d1 + d2 * d2) / (2.0 * a2);
        const double h2 = (a2 - (d1 - d2) * (d1 - d2)) * ((d1 + d2) * (d1 + d2) - a2) / (4.0 * a2 * a2);
        // A triangle that just fails to close gives a slightly negative h2; the centre is then put
        // on the line.
        const double h = h2 > 0.0 ? std::sqrt(h2) : 0.0;
        const int m = index - 1;
        // Gives 1 for indices 1 and 4 and 0 for 2 and 3. Those are the codes the recorder hands
        // out for n < 0 and n >= 0, so the apex falls on the recorded side.
        const int s = (m & 2) ? (m & 1) : 1 - (m & 1);
        c = p[0] * l1 + p[1] * l2 + (p[0] - p[1]).perpendicular() * (s == 1 ? -h : h);
    }
    return compose_circle(p1, c, radius, t);
}

int record_circle_ppp(const placement_constraint& p1, const placement_constraint& p2, const placement_constraint& p3)
{
    const double t0 = tol0();
    const vector2 p[3] = {position_of(*p1.solved), position_of(*p2.solved), position_of(*p3.solved)};
    const double d[3] = {configured_distance_of(p1), configured_distance_of(p2), configured_distance_of(p3)};
    const vector2 c0 = position_of(*p1.moving);
    const double r0 = p1.moving->circle_radius(1);
    const double n = (c0 - p[0]).cross(p[0] - p[1]);
    ppp_terms k;
    // Without a usable quadratic the answer carries just the side of the centre from the line p[0]
    // p[1].
    if (!ppp_terms_of(p, d, k) || k.collinear)
        return n >= 0.0 ? 3 : 4;
    // The current distances serve as offsets, so the drawn radius should be one of the roots. The
    // code's parity tells which root is nearer, and a tie goes to the first.
    const double x = k.vv * k.vv - k.u * k.w0;
    if (std::fabs(k.u) >= t0 && x >= -t0 * k.pi) {
        const double sq = std::sqrt(std::fabs(x));
        const double first = (sq - k.vv) / k.u;
        const double second = (-k.vv - sq) / k.u;
        if (std::fabs(r0 - second) < std::fabs(r0 - first))
            return n >= 0.0 ? 2 : 4;
    }
    return n >= 0.0 ? 3 : 1;
}

int solve_circle_lll(const placement_constraint& l1, const placement_constraint& l2, const placement_constraint& l3,
                     int, transform2& t)
{
    const placement_constraint* r[3] = {&l1, &l2, &l3};
    const double r0 = l1.moving->circle_radius(1);
    vector2 p[3], u[3];
    double sigma[3], b[3];
    vector2 h(0.0, 0.0);
    for (int i = 0; i < 3; ++i) {
        p[i] = position_of(*r[i]->solved);
        u[i] = oriented(*r[i]);
        // Plus when the circle lies beside the line, minus when its configured distance is below
        // -r0. The sign multiplies both radius and offset in the line's equation.
        sigma[i] = configured_distance_of(*r[i]) >= -r0 ? 1.0 : -1.0;
        // Working about the mean of the three line positions keeps the products small when the
        // sketch lies far from the origin; h is added back at the end.
        h = h + p[i] / 3.0;
    }
    for (int i = 0; i < 3; ++i)
        b[i] = (p[i] - h).cross(u[i]) + sigma[i] * rim_offset_of(*r[i]);
    // For any centre X the sum of cross(X, u[i]) * k[i] is zero. Putting b[i] + sigma[i] * radius
    // for each cross product removes X and leaves one linear equation for the radius. For the
    // sides of a 3-4-5 triangle with zero offsets, the b k sum is 2.4 and den -2.4, giving the
    // inscribed radius 1.
    const double k[3] = {u[1].cross(u[2]), u[2].cross(u[0]), u[0].cross(u[1])};
    const double den = sigma[0] * k[0] + sigma[1] * k[1] + sigma[2] * k[2];
    if (std::fabs(den) < tol1())
        return -1;
    const double radius = -(b[0] * k[0] + b[1] * k[1] + b[2] * k[2]) / den;
    if (radius < tol0())
        return -1;
    // The pair of lines crossing most steeply: 1-2 (k3), 2-3 (k1), 3-1 (k2).
    int i = 0, j = 1;
    // The centre comes from two of the lines with a division by their cross product, so the pair
    // with the largest one loses the least precision.
    double best = std::fabs(k[2]);
    if (std::fabs(k[0]) > best) {
        i = 1;
        j = 2;
        best = std::fabs(k[0]);
    }
    if (std::fabs(k[1]) > best) {
        i = 2;
        j = 0;
    }
    const double ci = b[i] + sigma[i] * radius;
    const double cj = b[j] + sigma[j] * radius;
    const vector2 x = (u[i] * cj - u[j] * ci) / u[i].cross(u[j]);
    return compose_circle(l1, h + x, radius, t);
}

int solve_circle_pp_centre_p(const placement_constraint& pa, const placement_constraint& pb,
                             const placement_constraint& centre, int index, transform2& t)
{
    const double t0 = tol0();
    // The bisector construction needs the centre equally far from both points, so offsets other
    // than zero are turned down.
    if (std::fabs(rim_offset_of(pa)) >= t0 || std::fabs(rim_offset_of(pb)) >= t0)
        return -1;
    const vector2 a = position_of(*pa.solved);
    const vector2 b = position_of(*pb.solved);
    const vector2 f = position_of(*centre.solved);
    const vector2 c0 = position_of(*pa.moving);
    double s = centre.value;
    int sel = index - 1;
    // A negative distance is used by its size and swaps the two solutions: index 1 becomes 1 and
    // index 2 becomes 0. Index 0, recorded for coinciding points, stays at -1 and means that the
    // present side decides.
    if (s < 0.0) {
        s = -s;
        if (index != 0)
            sel = 2 - index;
    }
    vector2 c;
    int count = 3;
    if ((a - b).length() >= t0) {
        const vector2 g = unit_vector(a - b);
        const vector2 m = (a + b) / 2.0;
        // w is the distance from f to the bisector of a and b, so a circle of radius s about f
        // reaches it only when s is at least w. With w = 2 and s = 2.5, rho = sqrt(4.5 * 0.5) =
        // 1.5 along the bisector.
        const double w = std::fabs(g.dot(m - f));
        if (std::fabs(s) < w - t0)
            return -1;
        double rho = std::fabs(s) > w + t0 ? std::sqrt((w + s) * (s - w)) : 0.0;
        // A positive rho puts the centre where cross(c - f, a - b) is positive, which the recorder
        // calls 1.
        if (sel > 0 || (sel == -1 && (c0 - f).cross(g) < 0.0))
            rho = -rho;
        c = f + g * g.dot(m - f) + g.perpendicular() * rho;
    } else {
        // Coinciding points leave the centre free on the circle of radius s about f. It is put on
        // the line from f through the point, on the side of the present centre; if the point is f
        // itself, the present direction from f is kept. The answer 2 instead of 3 reflects the
        // weaker hold.
        vector2 o = a - f;
        if (o.length() > t0) {
            o = unit_vector(o);
            if (o.dot(c0 - f) < t0)
                o = -o;
        } else if ((c0 - f).length() > t0) {
            o = unit_vector(c0 - f);
        } else {
            o = vector2(1.0, 0.0);
        }
        c = f + o * s;
        count = 2;
    }
    const double radius = (c - a).length();
    if (radius < t0)
        return -1;
    return compose_circle(pa, c, radius, t, count);
}

int record_circle_pp_centre_p(const placement_constraint& pa, const placement_constraint& pb,
                              const placement_constraint& centre)
{
    const vector2 a = position_of(*pa.solved);
    const vector2 b = position_of(*pb.solved);
    if ((a - b).length() < tol0())
        return 0;
    return (position_of(*pa.moving) - position_of(*centre.solved)).cross(a - b) >= 0.0 ? 1 : 2;
}

int solve_circle_ll_centre_p(const placement_constraint& l1, const placement_constraint& l2,
                             const placement_constraint& centre, int index, transform2& t)
{
    const double r0 = l1.moving->circle_radius(1);
    double s = centre.value;
    int f = index - 1;
    // A negative centre distance is replaced by its size, and the other branch is taken in
    // exchange.
    if (s < 0.0) {
        s = -s;
        f = 1 - f;
    }
    vector2 u1 = oriented(l1);
    vector2 u2 = oriented(l2);
    // Reversing the direction lets ll_centre_p_core keep one equation, with plus radius, for
    // circles that reach around the line as well.
    if (configured_distance_of(l1) < -r0)
        u1 = -u1;
    if (configured_distance_of(l2) < -r0)
        u2 = -u2;
    vector2 c;
    double radius = 0.0;
    if (!ll_centre_p_core(position_of(*l1.solved), u1, rim_offset_of(l1), position_of(*l2.solved), u2,
                          rim_offset_of(l2), position_of(*centre.solved), s, f, c, radius))
        return -1;
    return compose_circle(l1, c, radius, t);
}

int record_circle_ll_centre_p(const placement_constraint& l1, const placement_constraint& l2,
                              const placement_constraint& centre)
{
    const double r0 = l1.moving->circle_radius(1);
    const vector2 c0 = position_of(*l1.moving);
    const vector2 f = position_of(*centre.solved);
    vector2 u1 = oriented_from_centre(l1);
    vector2 u2 = oriented_from_centre(l2);
    const double d1 = configured_distance_of(l1);
    const double d2 = configured_distance_of(l2);
    if (d1 < -r0)
        u1 = -u1;
    if (d2 < -r0)
        u2 = -u2;
    // The distance as drawn is used, so the present circle is itself a solution of the core and
    // one branch should reproduce its centre.
    const double s = (c0 - f).length();
    vector2 first, second;
    double radius = 0.0;
    const int ok0 = ll_centre_p_core(position_of(*l1.solved), u1, d1, position_of(*l2.solved), u2, d2, f, s, 0,
                                     first, radius);
    const int ok1 = ll_centre_p_core(position_of(*l1.solved), u1, d1, position_of(*l2.solved), u2, d2, f, s, 1,
                                     second, radius);
    // When both branches work the nearer centre wins. Code 2 is also the answer when neither
    // works.
    if (ok0 && (!ok1 || (first - c0).length() < (second - c0).length()))
        return 1;
    return 2;
}

namespace {

// A rim line's direction as the solvers read it: by the side word, negated
// again when the circle lies around it by its configuration.
vector2 rim_oriented(const placement_constraint& r, int from_centre)
{
    vector2 u = from_centre ? oriented_from_centre(r) : oriented(r);
    if (configured_distance_of(r) < -r.moving->circle_radius(1))
        u = -u;
    return u;
}

// Two rim points and a rim line: the parameters t1, t2 of the centre along
// the bisector and what they need; 0 when degenerate.
struct ppl_terms {
    // The centre is m + d * x + d.perpendicular() * t, where d joins the points and m is their
    // midpoint. t1 and t2 are the two solutions for t, and rho below stands for the radius plus
    // the mean of the two point offsets.
    vector2 d, m;
    double dd = 0.0, diff = 0.0, dn = 0.0, j = 0.0, t1 = 0.0, t2 = 0.0;
    int single = 0;
};

int ppl_terms_of(const vector2& p1, const vector2& p2, const vector2& p3, const vector2& u3, const double e[3],
                 int magnitude, ppl_terms& k)
{
    const double t0 = tol0();
    k.d = p1 - p2;
    const double d2 = k.d.dot(k.d);
    if (d2 < t0 * t0)
        return 0;
    const double dl = std::sqrt(d2);
    const double dx = k.d.cross(u3);
    k.dd = k.d.dot(u3);
    // The difference of the two point distances fixes x = rho * diff / d2. The line condition then
    // reads rho * dn = j + dd * t, so a vanishing dn leaves rho undetermined.
    k.diff = e[1] - e[0];
    k.m = (p1 + p2) / 2.0;
    k.dn = 1.0 - dx * k.diff / d2;
    if (std::fabs(k.dn) < t0)
        return 0;
    k.j = (k.m - p3).cross(u3) - e[2] + (e[0] + e[1]) / 2.0;
    // Inserting rho into the distance equations gives o^2 t^2 + 2 q t + jj = 0. For points (1, 0)
    // and (-1, 0), the line y = -2 directed along (-1, 0) and zero offsets, j = 2, o = 0, q = 4
    // and jj = -3, so t = 3 / 8 and the radius is 2 - 2 * 0.375 = 1.25.
    const double n = k.diff * k.diff / d2 - 1.0;
    const double o = dx - e[1] + e[0];
    const double q = n * k.j * k.dd;
    const double jj = (k.j * k.j - d2 * k.dn * k.dn / 4.0) * n;
    // The recorder asks for the magnitude, because the circle it describes exists and a negative x
    // can then only be discarded as noise. The solver treats a clearly negative x as no solution.
    double x = q * q - jj * o * o;
    if (magnitude)
        x = std::fabs(x);
    else if (x < -d2 * dl * t0)
        return 0;
    const double sq = x >= d2 * dl * t0 ? std::sqrt(x) : 0.0;
    // o vanishes for instance when the line is parallel to the chord and the offsets are equal.
    // One root remains and fills both slots, so either index finds it.
    if (o * o < t0 * t0) {
        if (std::fabs(q) < dl * t0)
            return 0;
        k.t1 = k.t2 = -jj / (2.0 * q);
        k.single = 1;
    } else {
        k.t1 = (sq - q) / (o * o);
        k.t2 = (-q - sq) / (o * o);
        // The order of t1 and t2 is settled here for solver and recorder together, so an index
        // means the same root in both.
        if (k.dn < 0.0)
            std::swap(k.t1, k.t2);
    }
    return 1;
}

// Point and two lines: the centre and radius of branch f.
int pll_core(const vector2& p1, double e1, const vector2& p2, const vector2& u2, double e2, const vector2& p3,
             const vector2& u3, double e3, int f, vector2& c, double& radius)
{
    const double t0 = tol0();
    const double cr = u2.cross(u3);
    const double dt = u2.dot(u3);
    // Again 1 - dt for unit directions. It vanishes when both lines are oriented the same way,
    // which leaves nothing to divide by.
    const double kc = ((1.0 - dt) * (1.0 - dt) + cr * cr) / 2.0;
    if (kc < tol1() * tol1())
        return 0;
    // With rho = radius + e1, the distance from p1 to the centre, r and q are what remains of rho
    // after taking off the centre's offset from p1 across each line. An offset cannot exceed the
    // distance itself, so for one centre they cannot have opposite signs.
    double q = e1 - e3 - (p3 - p1).cross(u3);
    double r = e1 - e2 - (p2 - p1).cross(u2);
    // A point lying on one of the lines gives a value near zero with a random sign. Clearing it
    // keeps the sign test below from rejecting that case.
    if (std::fabs(q) < t0)
        q = 0.0;
    if (std::fabs(r) < t0)
        r = 0.0;
    if (q * r < 0.0)
        return 0;
    double y = std::sqrt(2.0 * q * r / kc);
    if (q < 0.0)
        y = -y;
    const double x = r + q;
    if (f == 0) {
        // For the x and y axes and the point (1, 2), with directions (-1, 0) and (0, 1) and zero
        // offsets, q = 1, r = 2, y = 2, cr = -1 and kc = 1. Branch 0 gives radius 5 and the other
        // one radius 1, the two circles touching both axes.
        radius = (x - y * cr) / kc - e1;
        y = -y;
    } else {
        radius = (x + y * cr) / kc - e1;
    }
    c = p1 + (u2.perpendicular() * (r * dt + q) + u2 * (r * cr) + (u2 - u3) * y) / kc;
    return radius >= t0;
}

}  // namespace

int solve_circle_ppl(const placement_constraint& p1, const placement_constraint& p2, const placement_constraint& l3,
                     int index, transform2& t)
{
    const double e[3] = {rim_offset_of(p1), rim_offset_of(p2), rim_offset_of(l3)};
    ppl_terms k;
    if (!ppl_terms_of(position_of(*p1.solved), position_of(*p2.solved), position_of(*l3.solved), rim_oriented(l3, 0),
                      e, 0, k))
        return -1;
    const double tt = index == 1 ? k.t1 : k.t2;
    // Turns t back into rho through the line condition and takes off the mean point offset to get
    // the radius.
    const double radius = (k.j + k.dd * tt) / k.dn - (e[0] + e[1]) / 2.0;
    if (radius < tol0())
        return -1;
    const vector2 c = k.m + k.d * ((radius + (e[0] + e[1]) / 2.0) * k.diff / k.d.dot(k.d)) + k.d.perpendicular() * tt;
    return compose_circle(p1, c, radius, t);
}

int record_circle_ppl(const placement_constraint& p1, const placement_constraint& p2, const placement_constraint& l3)
{
    const double e[3] = {configured_distance_of(p1), configured_distance_of(p2), configured_distance_of(l3)};
    const vector2 a = position_of(*p1.solved);
    ppl_terms k;
    if (!ppl_terms_of(a, position_of(*p2.solved), position_of(*l3.solved), rim_oriented(l3, 1), e, 1, k))
        return 1;
    // Projects the present centre onto the bisector direction in the same units as t1 and t2, so
    // the three can be compared directly.
    const double tc = (position_of(*p1.moving) - a).cross(k.d) / k.d.dot(k.d);
    return std::fabs(tc - k.t2) >= std::fabs(tc - k.t1) ? 1 : 2;
}

int solve_circle_pll(const placement_constraint& p1, const placement_constraint& l2, const placement_constraint& l3,
                     int index, transform2& t)
{
    // Works on a copy, because a negative value is made positive for the offset and the caller's
    // record has to stay as it is. The branch is swapped in return.
    placement_constraint point = p1;
    int f = index - 1;
    if (point.value < -tol0()) {
        point.value = -point.value;
        f = 2 - index;
    }
    vector2 c;
    double radius = 0.0;
    if (!pll_core(position_of(*point.solved), rim_offset_of(point), position_of(*l2.solved), rim_oriented(l2, 0),
                  rim_offset_of(l2), position_of(*l3.solved), rim_oriented(l3, 0), rim_offset_of(l3), f, c, radius))
        return -1;
    return compose_circle(p1, c, radius, t);
}

int record_circle_pll(const placement_constraint& p1, const placement_constraint& l2, const placement_constraint& l3)
{
    const vector2 c0 = position_of(*p1.moving);
    vector2 first, second;
    double radius = 0.0;
    const vector2 p = position_of(*p1.solved);
    // Current distances replace the wanted offsets, so both branches describe the circle as drawn
    // and the nearer centre names the index.
    const double d1 = configured_distance_of(p1), d2 = configured_distance_of(l2), d3 = configured_distance_of(l3);
    const vector2 u2 = rim_oriented(l2, 1), u3 = rim_oriented(l3, 1);
    const int ok0 = pll_core(p, d1, position_of(*l2.solved), u2, d2, position_of(*l3.solved), u3, d3, 0, first, radius);
    const int ok1 = pll_core(p, d1, position_of(*l2.solved), u2, d2, position_of(*l3.solved), u3, d3, 1, second,
                             radius);
    return ok0 && (!ok1 || (first - c0).length() < (second - c0).length()) ? 1 : 2;
}

namespace {

// A rim point (P, ep), a rim line (p, u, el) and a centre line (q, v, s): the
// centre and radius of the first (index 1) or the second solution.
int pl_centre_l_core(const vector2& pp, double ep, const vector2& p, const vector2& u, double el, const vector2& q,
                     const vector2& v, double s, int first, vector2& c, double& radius)
{
    const engine_settings& set = active_settings();
    const double t0 = set.res_linear;
    const double o = u.cross(v);
    const double dt = u.dot(v);
    if (std::fabs(o) >= set.res_angular) {
        // For X = centre - pp, bf is cross(X, v) and bl + rho is cross(X, u), where rho = radius +
        // ep. Solving for X and demanding |X| = rho gives a rho^2 + 2 b rho + w.w = 0.
        const double bf = (q - pp).cross(v) + s;
        const double bl = (p - pp).cross(u) + el - ep;
        const vector2 w = u * bf - v * bl;
        const double a = dt * dt;
        const double b = bl - dt * bf;
        double rho1 = 0.0, rho2 = 0.0;
        // Perpendicular lines lose the square term. For the rim line y = 0 along (-1, 0), the
        // centre line x = 0 along (0, 1) and the point (1, 2), b = -2 and w.w = 5, so rho = 5 / 4
        // = 1.25.
        if (a < t0 * t0) {
            if (std::fabs(b) < t0)
                return 0;
            rho1 = rho2 = -w.dot(w) / (2.0 * b);
        } else {
            double x = b * b - a * w.dot(w);
            if (std::fabs(x) < std::fmax(t0 * t0, set.size_tolerance))
                x = 0.0;
            if (x < 0.0)
                return 0;
            rho1 = (std::sqrt(x) - b) / a;
            rho2 = (-b - std::sqrt(x)) / a;
        }
        // Keeps the numbering of the roots tied to the side on which the point lies from the
        // offset rim line.
        if (bl < 0.0)
            std::swap(rho1, rho2);
        const double rho = first ? rho1 : rho2;
        radius = rho - ep;
        c = pp + (u * bf - v * (bl + rho)) / o;
    } else {
        // Parallel lines fix the radius at once, as the distance between them corrected by s and
        // el. sg turns s from the sense of v into that of u.
        const double sg = dt > 0.0 ? 1.0 : -1.0;
        radius = (q - p).cross(u) + sg * s - el;
        if (radius < t0)
            return 0;
        const double hh = p.cross(u) + radius + el;
        const vector2 base = u.perpendicular() * hh;
        const double up = u.dot(pp);
        // The centre slides along its line until it is radius + ep from the point; x is the
        // discriminant of that condition, and two places are possible.
        double x = up * up - ((base - pp).dot(base - pp) - (radius + ep) * (radius + ep));
        if (std::fabs(x) < t0 * t0)
            x = 0.0;
        if (x < 0.0)
            return 0;
        c = base + u * (first ? up + std::sqrt(x) : up - std::sqrt(x));
    }
    return radius >= t0;
}

}  // namespace

int solve_circle_pl_centre_l(const placement_constraint& p, const placement_constraint& l,
                             const placement_constraint& centre, int index, transform2& t)
{
    vector2 c;
    double radius = 0.0;
    if (!pl_centre_l_core(position_of(*p.solved), rim_offset_of(p), position_of(*l.solved), rim_oriented(l, 0),
                          rim_offset_of(l), position_of(*centre.solved), oriented(centre), centre.value, index == 1, c,
                          radius))
        return -1;
    return compose_circle(p, c, radius, t);
}

int record_circle_pl_centre_l(const placement_constraint& p, const placement_constraint& l,
                              const placement_constraint& centre)
{
    const vector2 c0 = position_of(*p.moving);
    const vector2 q = position_of(*centre.solved);
    const vector2 v = oriented_from_centre(centre);
    // The centre line was turned towards the present centre just above, so the distance is passed
    // as a magnitude.
    const double s = std::fabs((c0 - q).cross(v));
    vector2 first, second;
    double radius = 0.0;
    const vector2 pp = position_of(*p.solved);
    const double dp = configured_distance_of(p), dl = configured_distance_of(l);
    const vector2 lp = position_of(*l.solved), u = rim_oriented(l, 1);
    const int ok0 = pl_centre_l_core(pp, dp, lp, u, dl, q, v, s, 1, first, radius);
    const int ok1 = pl_centre_l_core(pp, dp, lp, u, dl, q, v, s, 0, second, radius);
    return ok0 && (!ok1 || (first - c0).length() < (second - c0).length()) ? 1 : 2;
}

int solve_circle_ll_centre_l(const placement_constraint& l1, const placement_constraint& l2,
                             const placement_constraint& centre, int, transform2& t)
{
    const double t0 = tol0();
    const double r0 = l1.moving->circle_radius(1);
    const vector2 c0 = position_of(*l1.moving);
    const vector2 q = position_of(*centre.solved);
    const vector2 v = oriented(centre);
    // The foot of the present centre on the centre line becomes the origin. It keeps the numbers
    // small, and it is what holds the circle near its place in the undetermined case below.
    const vector2 f = q + v * (c0 - q).dot(v);
    const vector2 u1 = oriented(l1), u2 = oriented(l2);
    const vector2 p1 = position_of(*l1.solved) - f, p2 = position_of(*l2.solved) - f;
    const double e1 = rim_offset_of(l1), e2 = rim_offset_of(l2);
    const double s1 = configured_distance_of(l1) >= -r0 ? 1.0 : -1.0;
    const double s2 = configured_distance_of(l2) >= -r0 ? 1.0 : -1.0;
    const double b1 = p1.cross(u1) + s1 * e1;
    const double b2 = p2.cross(u2) + s2 * e2;
    const double b3 = (q - f).cross(v) + centre.value;
    // The two rim equations are combined so that the radius cancels, leaving cross(x, uu) = b1 -
    // s1 * s2 * b2 beside the centre line's cross(x, v) = b3.
    const vector2 uu = u1 - u2 * (s1 * s2);
    const double den = v.cross(uu);
    vector2 x;
    double radius = 0.0;
    if (std::fabs(den) > tol1()) {
        x = (v * (b1 - s1 * s2 * b2) - uu * b3) / den;
        radius = s1 * (x.cross(u1) - b1);
        if (radius <= t0)
            return -1;
    } else {
        // The centre line runs parallel to uu, as when it bisects the angle of the two rim lines,
        // so the centre may slide along it. The place level with the present centre is used, and
        // it counts as a solution when both lines give the same radius within tolerance.
        x = v.perpendicular() * b3;
        const double ra = ((x - p1) * s1).cross(u1) - e1;
        const double rb = ((x - p2) * s2).cross(u2) - e2;
        if (ra <= t0 || rb <= t0 || std::fabs(ra - rb) >= t0)
            return -1;
        radius = (ra + rb) / 2.0;
    }
    return compose_circle(l1, f + x, radius, t);
}

int solve_circle_pl_centre_p(const placement_constraint& p, const placement_constraint& l,
                             const placement_constraint& centre, int index, transform2& t)
{
    const double t0 = tol0();
    if (std::fabs(rim_offset_of(p)) >= t0 || std::fabs(rim_offset_of(l)) >= t0)
        return -1;
    const vector2 p1 = position_of(*p.solved);
    const vector2 p2 = position_of(*l.solved);
    const vector2 f = position_of(*centre.solved);
    const double s = centre.value;
    vector2 u2 = direction_of(*l.solved);
    const int even = index % 2 == 0;
    vector2 c;
    double radius = 0.0;
    if (std::fabs((p1 - p2).cross(u2)) >= t0) {
        if (l.side() == 2)
            u2 = -u2;
        // The formulas below need f on the normal to the line through the point. Other positions
        // are turned down.
        if (std::fabs((p1 - f).dot(u2)) >= t0)
            return -1;
        const vector2 n = u2.perpendicular();
        // For a centre p1 + n * (rho + tt) + u2 * z, the distance to the line is rho by
        // construction. Being rho from p1 gives z^2 = -2 tt rho - tt^2, and being s from f gives
        // the quadratic in rho, since p1 - f has no part along u2.
        const double tt = (p2 - p1).cross(u2);
        const double delta = (p1 - f).dot(n);
        double rho1 = 0.0, rho2 = 0.0;
        if (!ordered_roots(1.0, delta, (p1 - f).dot(p1 - f) + 2.0 * tt * delta - s * s, rho1, rho2, t0 * t0))
            return -1;
        const double sw = ((index - 1) & 2) ? 1.0 : -1.0;
        auto centre_of = [&](double rho, vector2& out) {
            // A negative square means a circle of this radius cannot touch the line and reach the
            // point; the other root is then tried.
            const double w2 = -2.0 * tt * rho - tt * tt;
            if (w2 < 0.0)
                return 0;
            out = p1 + n * (rho + tt) + u2 * (sw * std::sqrt(w2));
            return 1;
        };
        // The second root is the smaller one and is preferred when it is a real radius with a real
        // centre.
        if (rho2 > t0 && centre_of(rho2, c))
            radius = rho2;
        else if (centre_of(rho1, c))
            radius = rho1;
        else
            return -1;
    } else {
        // The point lies on the line, so the circle touches there and its centre is on the normal
        // through the point. With the point 3 along the line from f and s = 5, g = 0 and x = 64,
        // so the centre stands 4 to either side and the radius is 4.
        const vector2 n = u2.perpendicular();
        const vector2 d = p1 - f;
        const double g = 2.0 * d.dot(n);
        double x = g * g - 4.0 * (d.dot(d) - s * s);
        if (x <= -t0 * t0)
            return -1;
        if (std::fabs(x) < t0 * t0)
            x = 0.0;
        c = p1 + n * ((-g - std::sqrt(x)) / 2.0);
        const int side = (c - p2).cross(u2) >= 0.0 ? 1 : 2;
        // The first centre is kept when both its side of f and its side word agree with the
        // record; otherwise the opposite one is tried, and the parity test below still has to
        // accept it.
        if (!(((c - f).cross(u2) > 0.0) == even && side == l.side()))
            c = p1 + n * ((std::sqrt(x) - g) / 2.0);
        radius = (c - p1).length();
        const double k = (c - f).cross(u2);
        if (std::fabs(k) > t0 && (k > 0.0) != even)
            return -1;
    }
    if (radius <= t0)
        return -1;
    return compose_circle(p, c, radius, t);
}

int record_circle_pl_centre_p(const placement_constraint& p, const placement_constraint& l,
                              const placement_constraint& centre)
{
    const vector2 u2 = direction_of(*l.solved);
    const vector2 f = position_of(*centre.solved);
    // The last term makes the code even when the centre is on the positive side of f, which is the
    // meaning the solver gives to parity.
    return 1 + 2 * ((f - position_of(*p.solved)).dot(u2) > 0.0 ? 1 : 0) +
           ((position_of(*p.moving) - f).cross(u2) > 0.0 ? 1 : 0);
}

namespace {

// Two rim points and a centre line: the centre is m + X l + Y w with l = Pa -
// Pb, w = perp(unit(l)), and rho = R + (ea + eb) / 2. Two candidates (rho,
// X, Y); branch: 1 for the double-line case (|C| < tol0), 2 when the points'
// offsets differ by their distance, 3 for equal offsets.
struct pp_line_candidates {
    double rho[2] = {0.0, 0.0}, x[2] = {0.0, 0.0}, y[2] = {0.0, 0.0};
    int valid[2] = {0, 0};
    int branch = 0;
    int forced = -1;  // equal offsets: the candidate the current radius picks
};

int pp_centre_l_candidates(const vector2& pa, const vector2& pb, double ea, double eb, const vector2& p,
                           const vector2& v, double s, double r0, const placement_constraint& rim_a,
                           pp_line_candidates& k)
{
    const engine_settings& set = active_settings();
    const double t0 = set.res_linear, t1 = set.res_angular, t3 = set.small_tolerance;
    const vector2 l = pa - pb;
    const double l2 = l.dot(l);
    if (l2 < t0 * t0)
        return 0;
    const double ll = std::sqrt(l2);
    const vector2 w = (l / ll).perpendicular();
    const vector2 m = (pa + pb) / 2.0;
    // As in ppl_terms_of, the difference of the two point distances gives X = diff * rho / l2. The
    // centre line adds X * cross(l, v) - ai * Y = l0. The cases below differ in which of these two
    // equations can be divided through.
    const double diff = eb - ea;
    const double ai = v.cross(w);
    const double l0 = s - (m - p).cross(v);
    const double half = (ea + eb) / 2.0;
    if (std::fabs(ai) >= t1 && std::fabs(diff) >= t3 && std::fabs(ll - std::fabs(diff)) >= t0) {
        const double i = diff * diff / l2 - 1.0;
        const double c = diff * l.cross(v) / l2;
        // c is the factor of rho in the centre line's equation. While it is large enough, rho =
        // (l0 + ai * Y) / c goes into the rim equation and leaves a quadratic in Y.
        if (std::fabs(c) >= t0) {
            double y1 = 0.0, y2 = 0.0;
            if (!ordered_roots(diff * diff / l2 - ai * ai, ai * l0 * i, i * (l0 * l0 - c * c * l2 / 4.0), y1, y2,
                               t0 * t0))
                return 0;
            if (c < 0.0)
                std::swap(y1, y2);
            k.y[0] = y1;
            k.y[1] = y2;
            for (int j = 0; j < 2; ++j)
                k.rho[j] = (l0 + ai * k.y[j]) / c;
            // For small c that division magnifies the error in Y. The size of rho is then
            // recomputed from the rim equation, keeping the sign the division gave.
            const double direct = std::sqrt(std::fabs((i * l2 / 4.0 - y1 * y1) / i));
            if (std::fabs(direct - std::fabs(k.rho[0])) > t3 && std::fabs(c) < 0.1)
                for (int j = 0; j < 2; ++j)
                    k.rho[j] = (k.rho[j] < 0.0 ? -1.0 : 1.0) * std::sqrt(std::fabs((i * l2 / 4.0 - k.y[j] * k.y[j]) / i));
        } else {
            // With c near zero the centre line fixes Y alone and rho comes from its square, so the
            // two candidates share Y and differ in the sign of rho.
            const double y = -l0 / ai;
            const double q = (i * l2 / 4.0 - y * y) / i;
            if (std::fabs(ai * ai * i) < t0 * t0 || q < t0 * t0)
                return 0;
            k.y[0] = k.y[1] = y;
            k.rho[0] = std::sqrt(q);
            k.rho[1] = -k.rho[0];
            k.branch = 1;
        }
        for (int j = 0; j < 2; ++j)
            k.x[j] = diff * k.rho[j] / l2;
    } else if (std::fabs(ai) >= t1 && std::fabs(ll - std::fabs(diff)) < t0) {
        const double lv = l.cross(v);
        if (std::fabs(lv) < t0)
            return 0;
        // Offsets that differ by the full distance between the points put the centre on the line
        // through them, so Y is 0 and both candidates are the same.
        const double x = l0 / lv;
        const double partner_radius = is_circle_type(rim_a.solved->type) ? rim_a.solved->circle_radius(1) : 0.0;
        const double rho = configured_two_radius_offset(rim_a.configuration, rim_a.moving_at_first_end,
                                                        (m + l * x - pa).length(), partner_radius, rim_a.value) +
                           half;
        for (int j = 0; j < 2; ++j) {
            k.x[j] = x;
            k.y[j] = 0.0;
            k.rho[j] = rho;
        }
        k.branch = 2;
    } else if (std::fabs(ai) >= t1) {
        // Equal offsets put the centre on the bisector, where the centre line cuts it. Points 6
        // apart, zero offsets and Y = 4 give the roots -5 and 5, and the root nearer the present
        // radius is forced whatever the index says.
        const double y = -l0 / ai;
        double q1 = 0.0, q2 = 0.0;
        const int n = ordered_roots(1.0, half, (ea * ea + eb * eb) / 2.0 - l2 / 4.0 - y * y, q1, q2, t0 * t0);
        if (!n)
            return 0;
        const double lo = std::fmin(q1, q2), hi = std::fmax(q1, q2);
        for (int j = 0; j < 2; ++j) {
            k.x[j] = 0.0;
            k.y[j] = y;
        }
        k.rho[0] = lo + half;
        k.rho[1] = hi + half;
        k.forced = std::fabs(r0 - hi) <= std::fabs(r0 - lo) ? 1 : 0;
        k.branch = 3;
    } else {
        const double lv = l.cross(v);
        if (std::fabs(lv) < t0)
            return 0;
        // The centre line is perpendicular to the line through the points. It fixes X, and Y
        // follows from the radius with either sign.
        const double x = l0 / lv;
        double rho = 0.0, rad = 0.0;
        if (std::fabs(ea - eb) > t0) {
            // In this block rho holds the bare radius until half is added, and rad is the square
            // of Y.
            rho = (ea * ea - eb * eb + 2.0 * x * l2) / (2.0 * (eb - ea));
            if (rho < t0)
                return 0;
            rad = rho * (rho + ea + eb) + (ea * ea + eb * eb) / 2.0 - (x * x + 0.25) * l2;
            if (rad < 0.0)
                return 0;
            rho += half;
        } else {
            // With equal offsets the centre line must be the bisector itself, and the radius is
            // then free. The present one is kept if it reaches the points; otherwise the radius
            // with Y = 0 is used.
            if (std::fabs(x) >= t1)
                return 0;
            const double base = (ea * ea + eb * eb) / 2.0 - (x * x + 0.25) * l2;
            rad = r0 * (r0 + ea + eb) + base;
            double radius = r0;
            if (rad < 0.0) {
                rad = 0.0;
                double q1 = 0.0, q2 = 0.0;
                if (!ordered_roots(1.0, half, base, q1, q2, t0 * t0))
                    return 0;
                radius = q2 > t0 ? q2 : q1;
                if (radius < t0)
                    return 0;
            }
            rho = radius + half;
        }
        for (int j = 0; j < 2; ++j) {
            k.x[j] = x;
            k.rho[j] = rho;
        }
        k.y[0] = std::sqrt(rad);
        k.y[1] = -k.y[0];
    }
    for (int j = 0; j < 2; ++j)
        k.valid[j] = k.rho[j] - half >= t0;
    return 1;
}

vector2 pp_line_centre(const vector2& pa, const vector2& pb, double x, double y)
{
    const vector2 l = pa - pb;
    return (pa + pb) / 2.0 + l * x + unit_vector(l).perpendicular() * y;
}

}  // namespace

int solve_circle_pp_centre_l(const placement_constraint& pa, const placement_constraint& pb,
                             const placement_constraint& centre, int index, transform2& t)
{
    const double t0 = tol0();
    const vector2 a = position_of(*pa.solved), b = position_of(*pb.solved);
    const double ea = rim_offset_of(pa), eb = rim_offset_of(pb);
    const vector2 p = position_of(*centre.solved);
    const vector2 v = oriented(centre);
    pp_line_candidates k;
    if (!pp_centre_l_candidates(a, b, ea, eb, p, v, centre.value, pa.moving->circle_radius(1), pa, k))
        return -1;
    int pick = k.forced >= 0 ? k.forced : (index % 2 == 1 ? 0 : 1);
    // The two candidates have rho of opposite sign, so normally one of them is valid and the
    // choice makes itself. Otherwise the radius bit of the index decides, because the parity bit
    // compares Y and both have the same Y here.
    if (k.branch == 1) {
        if (k.valid[0] != k.valid[1])
            pick = k.valid[0] ? 0 : 1;
        else
            pick = ((index - 1) & 2) ? 1 : 0;
    }
    // Bit 4 marks an index recorded in the shared-Y case. The wanted values may have led to
    // another case this time, so an invalid pick gives way to the other candidate.
    if (((index - 1) & 4) && !k.valid[pick])
        pick = 1 - pick;
    if (((index - 1) & 4) && k.valid[0] && k.valid[1]) {
        int on_line = 0;
        for (int j = 0; j < 2; ++j)
            on_line = on_line || std::fabs((pp_line_centre(a, b, k.x[j], k.y[j]) - p).cross(v) - centre.value) < t0;
        if (!on_line)
            return -1;
    }
    const double radius = k.rho[pick] - (ea + eb) / 2.0;
    if (radius < t0)
        return -1;
    return compose_circle(pa, pp_line_centre(a, b, k.x[pick], k.y[pick]), radius, t);
}

int record_circle_pp_centre_l(const placement_constraint& pa, const placement_constraint& pb,
                              const placement_constraint& centre)
{
    const double t0 = tol0();
    const vector2 c0 = position_of(*pa.moving);
    const double r0 = pa.moving->circle_radius(1);
    const vector2 p = position_of(*centre.solved);
    vector2 v = direction_of(*centre.solved);
    int side = 1;
    if ((c0 - p).cross(v) < 0.0) {
        v = -v;
        side = 2;
    }
    // The side word is stored before the candidates are tried, so it is updated even when the
    // answer is -1.
    if (centre.dimension)
        centre.dimension->sense = side;
    const vector2 a = position_of(*pa.solved), b = position_of(*pb.solved);
    const double da = configured_distance_of(pa), db = configured_distance_of(pb);
    pp_line_candidates k;
    if (!pp_centre_l_candidates(a, b, da, db, p, v, (c0 - p).cross(v), r0, pa, k))
        return -1;
    if (k.branch == 2)
        return 1;
    const vector2 l = a - b;
    const double y0 = (c0 - (a + b) / 2.0).dot(unit_vector(l).perpendicular());
    const double half = (da + db) / 2.0;
    // The nearest Y and the nearest radius are looked for separately, since in some cases the
    // candidates share one of the two.
    const int b0 = std::fabs(y0 - k.y[1]) < std::fabs(y0 - k.y[0]) ? 1 : 0;
    const int b1 = std::fabs(r0 - (k.rho[1] - half)) < std::fabs(r0 - (k.rho[0] - half)) ? 1 : 0;
    // A drawn circle that fits neither candidate within ten linear tolerances has no index.
    if (std::fabs(y0 - k.y[b0]) > 10.0 * t0 || std::fabs(r0 - (k.rho[b1] - half)) > 10.0 * t0)
        return -1;
    // For example, second Y, first radius and separate Y values give 1 + 1 + 0 + 0 = 2.
    return 1 + b0 + 2 * b1 + 4 * (k.branch == 1 ? 1 : 0);
}
