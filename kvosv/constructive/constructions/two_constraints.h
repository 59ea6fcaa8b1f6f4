#pragma once
// Placing a geometry (or a body moving as one) fixed by two constraints to
// solved geometries, and recording beforehand which of the candidate
// solutions the sketch shows. Cases by kind key kind(r1.moving) + 4
// kind(r1.solved) + 16 kind(r2.solved); translation_only restricts the body
// to translations. Constructions answer a positive count or -1 (t then
// holds no promise); measures a configuration code 1-4, 0 for no choice, or
// -1 for no construction.

#include "constructive/constructions/placement_constraint.h"
#include "model/transform2.h"

int construct_two_constraints(const placement_constraint& r1, const placement_constraint& r2, int configuration,
                              transform2& t, int translation_only);
int measure_configuration(const placement_constraint& r1, const placement_constraint& r2, int translation_only);

int construct_dispatch(const placement_constraint& r1, const placement_constraint& r2, int configuration,
                       transform2& t);
int construct_dispatch_rigid(const placement_constraint& r1, const placement_constraint& r2, int configuration,
                             transform2& t);
int measure_configuration_translating(const placement_constraint& r1, const placement_constraint& r2);
int measure_configuration_rigid(const placement_constraint& r1, const placement_constraint& r2);

// The point and line cases.
int translate_by_two_distances(const placement_constraint& r1, const placement_constraint& r2, int configuration,
                               transform2& t);
int place_by_two_distances(const placement_constraint& r1, const placement_constraint& r2, int configuration,
                           transform2& t);
int translate_lines_by_two_distances(const placement_constraint& r1, const placement_constraint& r2, transform2& t);
int place_lines_by_two_distances(const placement_constraint& r1, const placement_constraint& r2, int configuration,
                                 transform2& t);
// r1 the distance record, r2 the line record.
int translate_by_distance_and_line(const placement_constraint& r1, const placement_constraint& r2, int configuration,
                                   transform2& t);
int place_by_distance_and_line(const placement_constraint& r1, const placement_constraint& r2, int configuration,
                               transform2& t);
int translate_point_between_lines(const placement_constraint& r1, const placement_constraint& r2, transform2& t);
int place_point_between_lines(const placement_constraint& r1, const placement_constraint& r2, int configuration,
                              transform2& t);

int configuration_of_two_distances(const placement_constraint& r1, const placement_constraint& r2);
int configuration_of_distance_and_line(const placement_constraint& r1, const placement_constraint& r2);
int configuration_of_lines_and_points(const placement_constraint& r1, const placement_constraint& r2);
