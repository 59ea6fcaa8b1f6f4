#pragma once
// Whether a further dimension between evaluated geometries could still take a
// value of its own: the label tests, and the trials of a temporary constraint
// measured in the solved and in the perturbed configuration.

class g_node;
class internal_dimension;
class system_core;

// The answer of a check of record (an application dimension read through its
// callbacks) or, when record is null, of internal over one to four geometries.
int check_dimension(system_core& core, void* record, internal_dimension* internal, g_node* g1, g_node* g2,
                    g_node* g3, g_node* g4);

// The trials alone, without the label tests, on a dimension the engine made:
// a temporary r_node on g or d_node between a and b, measured in the solved
// and in the perturbed configuration. While autodimensioning or
// autoconstraining, the perturbed configuration is solved afresh only when
// the partial-evaluation word asks for it. before (when given) receives the value measured first.
int try_trial_r_node(system_core& core, internal_dimension* internal, g_node* g, double* before);
int try_trial_d_node(system_core& core, internal_dimension* internal, g_node* a, g_node* b, double* before);

// The trials of three- and four-geometry constraints (symmetry, midpoint,
// equal distance) after their label tests.
int trial_three_geometry_check(system_core& core, void* record, internal_dimension* internal, int d_type,
                               g_node* g1, g_node* g2, g_node* g3);
int trial_four_geometry_check(system_core& core, void* record, internal_dimension* internal, int d_type, g_node* g1,
                              g_node* g2, g_node* g3, g_node* g4);
// A distance measured along a direction or perpendicular to a line.
int check_directed_distance(system_core& core, g_node* g1, g_node* g2, const double* direction, g_node* line);
// The answer of a two-geometry trial from the value measured in the solved
// configuration and the one measured in the perturbed one: not possible when
// they agree within the linear resolution, or for an angle, parallelism or
// perpendicularity within the angular one, a full turn apart counting as equal.
int compare_trial_values(int d_type, double before, double after);
