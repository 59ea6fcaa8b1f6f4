#pragma once
// Where two geometries come nearest: points against lines, circles and
// ellipses, and the closest pair of two geometries, on plain values.

#include "geometry/plain_geometry.h"
#include "model/vector2.h"

// One end of a closest pair: the point, and for an ellipse end also the angle
// it lies at (the parameter of an ellipse's help location).
struct closest_end {
    vector2 point;
    double parameter = 0.0;
};

// Foot of the perpendicular from p on the line through a with unit direction d.
vector2 foot_on_line(const vector2& p, const vector2& a, const vector2& d);
// The circle point nearest p; c + (r, 0) when p is within res_linear of c.
vector2 nearest_on_circle(const vector2& p, const vector2& c, double r);
// 0 for parametric curves, sets, variables and other types.
double distance_to_geometry(const vector2& p, const plain_geometry& g);
// The point of g nearest p. Types without a nearest point (parametric curve,
// set, variable) answer p itself. failed (when given) is 1 only when an
// ellipse search did not succeed.
vector2 nearest_point_on_geometry(const vector2& p, const plain_geometry& g, int* failed);
// The pair at which b and a come closest: on_b lies on b, on_a on a. A pair
// with an end of a type that has no closest points answers the two positions.
void project_onto_geometry(vector2& on_b, vector2& on_a, const plain_geometry& a, const plain_geometry& b,
                           int* failed);
// The closest pair, the hints choosing between candidates (of two opposite
// points on a circle the one nearer its hint). Answers 1 when both ends were
// written: point, line, circle and ellipse geometry; 0 for any other type.
int closest_points_by_type(const plain_geometry& g1, const closest_end& hint1, const plain_geometry& g2,
                           const closest_end& hint2, closest_end& out1, closest_end& out2);
