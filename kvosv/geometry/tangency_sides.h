#pragma once
// The sides on which tangencies touch, compared over four tangencies by the
// rules that find one tangency implied by three others or two tangent lines
// to be one line.

#include "geometry/plain_geometry.h"

class dimension_end;

// One tangency seen from one of its ends: the geometry there and the one it
// touches, the constraint's end object, whether this is the constraint's
// first end, and its side word as drawn.
struct tangency_descriptor {
    plain_geometry own;
    plain_geometry far;
    dimension_end* end = nullptr;
    int first = 0;
    int side_word = 0;
};

// The side of the touched geometry the descriptor's own circle lies on: for
// a line, +1 or -1 by the side of its left normal the centre lies on; for a
// circle, +1 outside it, -1 inside it and 2 around it (the touched circle
// inside the own one). 0 when the circle is no circle or the centre lies on
// the line within res_linear.
int tangency_side(const tangency_descriptor& t, double res_linear);

// Two circles t1, t2 of one radius touching one geometry, and circles t3, t4
// of another radius, concentric with them in order, touching a geometry
// parallel (or concentric) to it: the first pair touches from one side and
// so does the second, which makes each tangency follow from the other three.
int tangent_sides_agree(const tangency_descriptor& t1, const tangency_descriptor& t2, const tangency_descriptor& t3,
                        const tangency_descriptor& t4, double res_linear);
// Circles t1 (radius a) and t2 (radius b) touching one geometry, and t3
// (radius b, concentric with t1) and t4 (radius a, concentric with t2)
// touching a parallel or concentric one: the sides cross (t1's opposite to
// t4's and t2's to t3's, measured along one normal), which makes each
// tangency follow from the other three. Never for a circle around the one it
// touches.
int tangent_sides_opposite(const tangency_descriptor& t1, const tangency_descriptor& t2, const tangency_descriptor& t3,
                           const tangency_descriptor& t4, double res_linear);
// The four tangencies of two lines L1, L2 to two circles A, B in the order
// L1-A, A-L2, L2-B, B-L1 (each from its first named end): the lines are the
// same common tangent of the circles, both outer or both inner tangents
// touching A on the same side of the line of centres; never when the lines
// are perpendicular within res_angular, when the centres are closer than
// res_linear or a centre lies on a line.
int tangent_lines_consistent(const tangency_descriptor& l1_a, const tangency_descriptor& a_l2,
                             const tangency_descriptor& l2_b, const tangency_descriptor& b_l1, double res_linear,
                             double res_angular);
