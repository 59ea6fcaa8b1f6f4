#pragma once
// The placement moves on plain values: each composes, after what the
// accumulator t already holds, the rigid move (or radius scale) that brings
// the moving geometry g into a simple relation with another geometry. The
// geometries are read through their active transforms and left unchanged.
// "Position" is the point, line point or centre; "direction" the line
// direction or the ellipse major axis. t must not be the moving geometry's own
// active transform: the moves on a geometry's active transform
// (geometry_moves.h) make the move in a fresh accumulator and compose it.

#include "geometry/placed_geometry.h"
#include "model/transform2.h"

// Rotation about g's position turning g's direction onto other's, taken in
// the nearer sense (other's negated when the dot product is negative).
void align_parallel(const placed_geometry& g, const placed_geometry& other, transform2& t);
// The same, other's direction negated exactly when bit value 1 of flags is
// clear (an even configuration code), whatever the present angle.
void align_parallel_with_sense(const placed_geometry& g, const placed_geometry& other, int flags, transform2& t);
// Rotation about g's position making g's direction perpendicular to other's,
// never more than a quarter turn.
void align_perpendicular(const placed_geometry& g, const placed_geometry& other, transform2& t);
// The same, other's direction negated exactly when (flag == 0) differs from
// bit value 2 of (code - 1).
void align_perpendicular_with_sense(const placed_geometry& g, const placed_geometry& other, int code, int flag,
                                    transform2& t);
void translate_onto(const placed_geometry& g, const placed_geometry& other, transform2& t);
// t's scale1 (scale2) times the ratio of other's radius to g's; nothing when
// g's radius is below the small tolerance.
void scale_radius(const placed_geometry& g, const placed_geometry& other, transform2& t);
void scale_major_radius(const placed_geometry& g, const placed_geometry& other, transform2& t);
void scale_minor_radius(const placed_geometry& g, const placed_geometry& other, transform2& t);
// Lays g onto other of the same type: points and circle variants translate;
// lines rotate and translate onto the nearest point; circles translate and
// scale; ellipses rotate, translate and scale both radii; sets through
// fit_transform; other types nothing.
void make_identical(const placed_geometry& g, const placed_geometry& other, transform2& t);

// The rotation about g's position turning g's direction onto the mirror image
// of the partner's direction in the axis line (negated when sense is 2).
void mirror_rotation(const placed_geometry& g, const placed_geometry& partner, const plain_geometry& axis,
                     int sense, transform2& t);
// The translation that puts g's position (a line: the line itself) at the
// mirror image of the partner's.
void mirror_translation(const placed_geometry& g, const placed_geometry& partner, const plain_geometry& axis,
                        transform2& t);
// The move making g the mirror image of reference about the axis line: point
// translation; line and ellipse rotation with the sense, then translation;
// circle translation and radius scale; ellipse also both radius scales; other
// types (the circle variant included) nothing.
void mirror_transform(const placed_geometry& g, const placed_geometry& reference, const plain_geometry& axis,
                      int sense, transform2& t);

// The axis line a between two members p and q of a symmetry. Turned (about
// its position) perpendicular to the segment between two point-like members,
// nothing when they coincide within the size tolerance; between two lines
// onto the bisector of their directions nearer its own direction (their
// direction when they are parallel).
void orient_axis_between_points(const placed_geometry& a, const placed_geometry& p, const placed_geometry& q,
                                transform2& t);
void orient_axis_between_lines(const placed_geometry& a, const placed_geometry& p, const placed_geometry& q,
                               transform2& t);
// Translated through the midpoint of the members' positions, or for lines
// through their crossing (the midpoint of their line points when parallel).
void move_axis_to_midpoint(const placed_geometry& a, const placed_geometry& p, const placed_geometry& q,
                           transform2& t);
void move_axis_between_lines(const placed_geometry& a, const placed_geometry& p, const placed_geometry& q,
                             transform2& t);
// The turn of the members' type first, then the translation read from the
// axis as that turn leaves it; both composed onto t.
void place_axis_between(const placed_geometry& a, const placed_geometry& p, const placed_geometry& q,
                        transform2& t);

