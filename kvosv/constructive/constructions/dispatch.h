#pragma once
// Choosing and running the construction that places a plain geometry node
// from one, two or three constraints to placed geometries. The configuration
// phase (resolve_* and construct_for_constraint) records in the constraints'
// side words which of the candidate solutions the sketch shows and answers
// the recorder's value (0 or more) or -1 for an unsupported case; the
// construction phase (construct_from_*, place_from_*) builds the transform
// that carries the geometry there and checks it.
#include "constructive/constructions/placement_constraint.h"
#include "model/transform2.h"

class g_node;
class incidence_entry;

// The code of a measured d_type in the case keys: distance 0, angle 1,
// symmetry member edge 2, symmetry axis edge 3, concentric 4, else -1.
int measured_type_code(int measured_d_type);
// The record of entry's constraint seen from its node: moving the node's
// geometry, solved the far geometry, the constraint's dimension end and
// configuration word; value 0.
placement_constraint record_of_entry(incidence_entry* entry);

// Configuration phase.
int construct_for_constraint(incidence_entry* entry, int flag);
int resolve_by_one(incidence_entry* entry);
int resolve_by_two(incidence_entry* e0, incidence_entry* e1, int translation_only);
int resolve_pair_for_node(incidence_entry* e0, incidence_entry* e1, int flag);
int resolve_triple_for_node(incidence_entry* e0, incidence_entry* e1, incidence_entry* e2);

// Construction phase: the transform is composed onto what t holds.
int construct_from_one(incidence_entry* entry, int state, int direction, int flag, transform2& t);
int construct_from_two(incidence_entry* e0, incidence_entry* e1, int state, int direction, int flag, transform2& t);
// Solve-time placement of a plain node: the found transform is composed into
// the node's geometry.
int place_from_one(incidence_entry* entry, int direction);
int place_from_two(incidence_entry* e0, incidence_entry* e1, int direction, int flag);
int place_from_three(incidence_entry* e0, incidence_entry* e1, incidence_entry* e2, int direction);

// Until the ellipse forms, the free-radius circle constructions and the
// three-constraint circle solvers exist: no case (-1).
int interim_ellipse_or_circle_case(g_node* node);
