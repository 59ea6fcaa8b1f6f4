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
class mirror_composite;

// The code of a measured d_type in the case keys: distance 0, angle 1,
// symmetry member edge 2, symmetry axis edge 3, concentric 4, else -1.
int measured_type_code(int measured_d_type);
// The record of entry's constraint seen from its node: moving the node's
// geometry (a set member's own, not its set's), solved the far geometry, the constraint's dimension end and
// configuration word; value 0.
placement_constraint record_of_entry(incidence_entry* entry);
// The value a construction must reach for entry's constraint: a parallel or
// perpendicular keeps the sense the sketch shows (the nearest multiple of pi,
// or of pi off pi/2); 0 when the constraint cannot be measured.
int constraint_target_value(incidence_entry* entry, double& out);

// Configuration phase. A frame composite (frame, when given) moves its frame
// geometry and shows the far geometries reflected into its frame; side words
// it flips are flipped back before an operation returns.
int construct_for_constraint(incidence_entry* entry, int flag);
int resolve_by_one(incidence_entry* entry, mirror_composite* frame = nullptr);
int resolve_by_two(incidence_entry* e0, incidence_entry* e1, int translation_only, mirror_composite* frame = nullptr);
// An ellipse under two constraints: 0 for distance-angle, distance-concentric
// and angle-concentric in either order, else -1.
int ellipse_pair_supported(incidence_entry* e0, incidence_entry* e1);
int resolve_pair_for_node(incidence_entry* e0, incidence_entry* e1, int flag);
int resolve_triple_for_node(incidence_entry* e0, incidence_entry* e1, incidence_entry* e2);
int resolve_by_two_radius(g_node* circle, incidence_entry* e0, incidence_entry* e1, mirror_composite* frame = nullptr);
int resolve_by_three(g_node* node, incidence_entry* e0, incidence_entry* e1, incidence_entry* e2,
                     mirror_composite* frame = nullptr);

// The three-constraint free-circle solvers, by the pattern of their partners
// (p point-like, l line, centre_*: the centre relation, passed last).
enum three_circle_solver : int {
    circle_ppp,
    circle_ppl,
    circle_pll,
    circle_lll,
    circle_pp_centre_p,
    circle_pl_centre_p,
    circle_ll_centre_p,
    circle_pp_centre_l,
    circle_pl_centre_l,
    circle_ll_centre_l,
};
// The case of key kind(far2) + 4 kind(far0) + 2 kind(far1) + 8, 16, 32 for
// centre relations e0, e1, e2 (kinds 0 point-like, 1 line) with none or one
// centre relation: 1 with the solver and the entry order of the records it
// takes; 0 for any other key.
int three_circle_case_of(int key, int& solver, int order[3]);
// An ellipse under one distance, one angle and one concentric constraint, key
// 64 code(c0) + 8 code(c1) + code(c2): 1 with the entry order (concentric,
// distance, angle) its solver takes; 0 for any other key.
int ellipse_three_order(int key, int order[3]);
// The key of three entries of node (-1 when a far geometry is a curve); centre
// (when given) receives the centre relation flags.
// Without centre_bits (in a frame composite) no entry counts as a centre
// relation.
int three_circle_key(g_node* node, incidence_entry* const entries[3], int* centre = nullptr, int centre_bits = 1);

// Pre-motion of a geometry under two constraints before its construction:
// the average of the far geometries' active node transforms (a far ellipse
// under a constraint that is not a direction constraint gives only its
// translation); a direction constraint's far geometry does not count, and
// with two of them t stays the identity. Scales 1.
void average_reference_motion(transform2& t, incidence_entry* e0, incidence_entry* e1);

// Construction phase: the transform is composed onto what t holds. With the
// direction flag the moving geometry first follows its references (the far
// geometry's, or the two far geometries' average, active node transform).
int construct_from_one(incidence_entry* entry, int state, int direction, int flag, transform2& t,
                       mirror_composite* frame = nullptr);
// The values it measured for the two constraints go to values when given.
int construct_from_two(incidence_entry* e0, incidence_entry* e1, int state, int direction, int flag, transform2& t,
                       mirror_composite* frame = nullptr, double* values = nullptr);
int construct_from_two_radius(g_node* circle, incidence_entry* e0, incidence_entry* e1, int state, int direction,
                              transform2& t, mirror_composite* frame = nullptr);
int construct_from_three(g_node* node, incidence_entry* e0, incidence_entry* e1, incidence_entry* e2, int state,
                         int direction, transform2& t, mirror_composite* frame = nullptr);
// An ellipse under two constraints: a distance and an angle (turned, then
// placed by the distance), a distance and a concentric constraint (moved onto
// the centre, then scaled), an angle and a concentric constraint (turned about
// its centre, then moved onto it); either order.
int construct_two_on_ellipse(incidence_entry* e0, incidence_entry* e1, transform2& t);
// An ellipse under one distance, one angle and one concentric constraint in
// any order: turned, moved onto the centre and scaled until the distance
// holds (only the axis end facing the distance's partner when the ellipse's
// axis is aligned with it).
int construct_three_on_ellipse(g_node* node, incidence_entry* e0, incidence_entry* e1, incidence_entry* e2,
                               transform2& t);
// Solve-time placement of a plain node: the found transform is composed into
// the node's geometry.
int place_from_one(incidence_entry* entry, int direction);
int place_from_two(incidence_entry* e0, incidence_entry* e1, int direction, int flag);
int place_from_three(incidence_entry* e0, incidence_entry* e1, incidence_entry* e2, int direction);

// The dispatchers of a rigid set's member placement, by set kind: 1 a plain
// rigid set, 2 a set whose circle member (circle) still has a free radius;
// any other kind -1. One constraint: the one-constraint operation for kinds 1
// and 2. Two: kind 1 (and kind 2 with the flag) the two-constraint operation
// with the flag; kind 2 without it: a ZEM_EQUAL_RADIUS constraint gives the
// member its far circle's radius (construction only) and the other
// constraint places it alone, else the free-radius operation on circle.
// Three: kind 2 only, the three-constraint operation on circle.
int resolve_one_dispatch(int set_kind, incidence_entry* entry, int flag, g_node* circle);
int construct_one_dispatch(int set_kind, incidence_entry* entry, int state, int direction, int flag, g_node* circle,
                           transform2& t);
int resolve_two_dispatch(int set_kind, incidence_entry* e0, incidence_entry* e1, int flag, g_node* circle);
int construct_two_dispatch(int set_kind, incidence_entry* e0, incidence_entry* e1, int state, int direction, int flag,
                           g_node* circle, transform2& t);
int resolve_three_dispatch(int set_kind, incidence_entry* e0, incidence_entry* e1, incidence_entry* e2, g_node* circle);
int construct_three_dispatch(int set_kind, incidence_entry* e0, incidence_entry* e1, incidence_entry* e2, int state,
                             int direction, g_node* circle, transform2& t);

// The frame variants of a mirror composite's placement (direction flag 0).
// Two constraints: without radius_free the plain pair in the frame; with it
// an equal-radius entry (e0 first) leaves the other to the one-constraint
// operation, else the free-radius pair runs on node. Three: the first
// equal-radius entry is dropped and the other two are the pair; without one
// the three-constraint operation on node. Where an equal radius is dropped
// the construction first ties the members' radii to its far node and a
// successful answer is one more.
int resolve_one_in_frame(mirror_composite* frame, incidence_entry* entry);
int construct_one_in_frame(mirror_composite* frame, incidence_entry* entry, int state, transform2& t);
int resolve_two_in_frame(mirror_composite* frame, g_node* node, incidence_entry* e0, incidence_entry* e1,
                         int radius_free);
int construct_two_in_frame(mirror_composite* frame, g_node* node, incidence_entry* e0, incidence_entry* e1, int state,
                           transform2& t, int radius_free);
int resolve_three_in_frame(mirror_composite* frame, g_node* node, incidence_entry* e0, incidence_entry* e1,
                           incidence_entry* e2);
int construct_three_in_frame(mirror_composite* frame, g_node* node, incidence_entry* e0, incidence_entry* e1,
                             incidence_entry* e2, int state, transform2& t);
