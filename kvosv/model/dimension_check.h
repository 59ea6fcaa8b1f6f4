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

// The trials of three- and four-geometry constraints (symmetry, midpoint,
// equal distance) after their label tests.
int trial_three_geometry_check(system_core& core, void* record, internal_dimension* internal, int d_type,
                               g_node* g1, g_node* g2, g_node* g3);
int trial_four_geometry_check(system_core& core, void* record, internal_dimension* internal, int d_type, g_node* g1,
                              g_node* g2, g_node* g3, g_node* g4);
// A distance measured along a direction or perpendicular to a line.
int check_directed_distance(system_core& core, g_node* g1, g_node* g2, const double* direction, g_node* line);
