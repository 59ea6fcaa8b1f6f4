#pragma once
// Whether a constraint measuring a separation along one direction is implied
// by others along that direction: the separations of a chain of such
// constraints from its far end come back to its near end with a zero sum, or
// two chains from its near end reach determined geometry that agrees.

class d_node;
class g_node;
struct class_pair3;

// The direction separations are measured along is a class pair: one
// geometry whose direction is the reference (planes of its rigid class and
// axes perpendicular to it measure along it), or two axes of two classes
// (the direction across both).

// 1 when a and b can be measured along the reference (with the constraint,
// when one is given), the signed separation in *out when asked; else 0. A
// pair reference becomes the single geometry that measured.
int signed_separation(double* out, g_node* a, g_node* b, class_pair3& reference, d_node* d);
// 1 when d is implied along its direction, else 0.
int direction_chain_redundant(d_node* d);
