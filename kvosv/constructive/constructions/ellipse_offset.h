#pragma once
// A point-like geometry at distance r from a solved point P and at signed
// offset e from a solved ellipse: where the circle about P meets the offset
// curve. The ellipse's angle range splits into arcs at its critical angles
// (feet of the normals through P, and the cusp angles of an inner offset);
// the measure records which arc the contact lies on and the construction runs
// Newton on the ellipse angle inside it.

#include "constructive/constructions/curve_constructions.h"
#include "geometry/plain_geometry.h"

// theta in [0, 2 pi): fmod by 2 pi, 2 pi added at or below -small, 2 pi
// taken off when the result exceeds 2 pi - small.
double normalize_ellipse_angle(double theta);

// The angles (ascending, in [0, 2 pi)) at which the ellipse normal passes
// through p: 2 or 4 of them (fewer only when a refinement fails).
int ellipse_normal_angles(const vector2& p, const ellipse_values& e, double* angles);

// The critical angles seen from p for offset e, up to 8, in cyclic order from
// the one whose ellipse point is nearest p and unwrapped so that they
// increase. cusp is set when the inner offset curve has cusps; with_cusps
// adds the cusp angles to the list. Answers the number of normal angles;
// count receives the list's length.
int ellipse_critical_angles(const vector2& p, const ellipse_values& e, double offset, int with_cusps, double* order,
                            int& count, int& cusp);

// The code of the arc the contact angle theta lies on: 1, 2 (two normal
// angles), 5-8 (four), 13 (on a normal angle of four), 9 (unclassified).
int ellipse_offset_configuration(const vector2& p, const ellipse_values& e, double offset, double theta);

// The contact: d = A1 - A2 of the two moving positions, a2 the ellipse
// record's moving position, theta0 the current contact angle. 1 with the
// translation of a2 and the contact angle, else -1.
int distance_and_ellipse_offset(const vector2& p, const vector2& d, double r, double offset, const ellipse_values& e,
                                int code, double theta0, const vector2& a2, vector2& move, double& theta);

// On records (point record, ellipse record): the offset signed by the
// ellipse record's side word and value; the contact's help location follows.
int place_by_distance_and_ellipse_offset(const placement_constraint& point, const placement_constraint& ellipse,
                                         int configuration, transform2& t);
int configuration_of_distance_and_ellipse(const placement_constraint& point, const placement_constraint& ellipse);
