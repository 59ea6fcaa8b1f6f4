#pragma once
// The sense of every directed geometry: sign relations between directions
// (fixed geometry, rigid sets, constraint alignments, half spaces), applied
// in order of certainty to a signed union-find, leave each member of a rigid
// class with +1 or -1 in its signed direction class (the fifth label).
// Contradicting certain relations give both geometries status 1.

class class_registry3;
class node_list3;

// Weights of the relations (smaller are applied first; below -1.5 certain).
constexpr double sense_weight_fixed = -9999.0;
constexpr double sense_weight_derived = -999.0;

// The constraint lists: the system's and its second list (either may be
// null). Answers the number of contradicting certain relations.
int resolve_direction_sense(node_list3& geometries, class_registry3& classes, node_list3* constraints,
                            node_list3* second_constraints);
