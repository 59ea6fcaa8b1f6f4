// Tangency sides over four tangencies.

#include "geometry/tangency_sides.h"

#include "interface/zem_codes.h"

#include <cmath>
#include <initializer_list>

namespace {

int is_circle(const plain_geometry& g) { return is_circle_type(g.type); }

vector2 left_normal(const plain_geometry& line) { return {-line.direction.y, line.direction.x}; }

// The sign of v beyond the tolerance; 0 within it.
int sign_beyond(double v, double tolerance) { return v > tolerance ? 1 : v < -tolerance ? -1 : 0; }

// Of the two descriptors, the own circles touch lines that run against each
// other: the sides of the second are read along the first's normal.
int lines_reversed(const tangency_descriptor& a, const tangency_descriptor& b)
{
    return a.far.type == ZEM_LINE && b.far.type == ZEM_LINE && a.far.direction.dot(b.far.direction) < 0.0;
}

int all_touch_alike(const tangency_descriptor& t1, const tangency_descriptor& t2, const tangency_descriptor& t3,
                    const tangency_descriptor& t4)
{
    for (const tangency_descriptor* t : {&t1, &t2, &t3, &t4})
        if (!is_circle(t->own) || (t->far.type != ZEM_LINE && !is_circle(t->far)))
            return 0;
    // One pair touches one geometry, the other a geometry of the same kind.
    return (t1.far.type == ZEM_LINE) == (t2.far.type == ZEM_LINE) &&
           (t3.far.type == ZEM_LINE) == (t4.far.type == ZEM_LINE) &&
           (t1.far.type == ZEM_LINE) == (t3.far.type == ZEM_LINE);
}

}  // namespace

int tangency_side(const tangency_descriptor& t, double res_linear)
{
    if (!is_circle(t.own))
        return 0;
    const vector2 centre = t.own.position;
    if (t.far.type == ZEM_LINE)
        return sign_beyond(left_normal(t.far).dot(centre - t.far.position), res_linear);
    if (!is_circle(t.far))
        return 0;
    const double apart = (centre - t.far.position).length();
    if (t.own.radius > t.far.radius + res_linear && apart < t.own.radius)
        return 2;
    return apart > t.far.radius ? 1 : -1;
}

int tangent_sides_agree(const tangency_descriptor& t1, const tangency_descriptor& t2, const tangency_descriptor& t3,
                        const tangency_descriptor& t4, double res_linear)
{
    if (!all_touch_alike(t1, t2, t3, t4))
        return 0;
    const int s1 = tangency_side(t1, res_linear), s2 = tangency_side(t2, res_linear);
    const int s3 = tangency_side(t3, res_linear), s4 = tangency_side(t4, res_linear);
    if (!s1 || !s2 || !s3 || !s4)
        return 0;
    // Sides within a pair are compared along that pair's own geometry.
    const int flip12 = lines_reversed(t1, t2) ? -1 : 1, flip34 = lines_reversed(t3, t4) ? -1 : 1;
    return s1 == flip12 * s2 && s3 == flip34 * s4;
}

int tangent_sides_opposite(const tangency_descriptor& t1, const tangency_descriptor& t2, const tangency_descriptor& t3,
                           const tangency_descriptor& t4, double res_linear)
{
    if (!all_touch_alike(t1, t2, t3, t4))
        return 0;
    int s[4];
    const tangency_descriptor* t[4] = {&t1, &t2, &t3, &t4};
    for (int i = 0; i < 4; ++i) {
        s[i] = tangency_side(*t[i], res_linear);
        if (s[i] != 1 && s[i] != -1)
            return 0;
        // Every side along the first geometry's normal.
        if (i > 0 && lines_reversed(t1, *t[i]))
            s[i] = -s[i];
    }
    return s[0] == -s[3] && s[1] == -s[2];
}

int tangent_lines_consistent(const tangency_descriptor& l1_a, const tangency_descriptor& a_l2,
                             const tangency_descriptor& l2_b, const tangency_descriptor& b_l1, double res_linear,
                             double res_angular)
{
    const plain_geometry& l1 = l1_a.own;
    const plain_geometry& l2 = a_l2.far;
    const plain_geometry& a = l1_a.far;
    const plain_geometry& b = l2_b.far;
    if (l1.type != ZEM_LINE || l2.type != ZEM_LINE || l2_b.own.type != ZEM_LINE || b_l1.far.type != ZEM_LINE ||
        !is_circle(a) || !is_circle(b) || !is_circle(a_l2.own) || !is_circle(b_l1.own))
        return 0;
    if (std::fabs(l1.direction.dot(l2.direction)) < res_angular)
        return 0;
    const vector2 centres = b.position - a.position;
    if (centres.length() < res_linear)
        return 0;
    // For each line: whether both centres lie on one side (an outer
    // tangent), and on which side of the line of centres it touches A.
    int outer[2], touch[2];
    const plain_geometry* lines[2] = {&l1, &l2};
    for (int i = 0; i < 2; ++i) {
        const vector2 n = left_normal(*lines[i]);
        const double da = n.dot(a.position - lines[i]->position);
        const double db = n.dot(b.position - lines[i]->position);
        const int sa = sign_beyond(da, res_linear), sb = sign_beyond(db, res_linear);
        if (!sa || !sb)
            return 0;
        outer[i] = sa == sb;
        const vector2 foot = a.position - n * da;
        touch[i] = sign_beyond(centres.cross(foot - a.position), res_linear);
        if (!touch[i])
            return 0;
    }
    return outer[0] == outer[1] && touch[0] == touch[1];
}
