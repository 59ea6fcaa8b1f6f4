#pragma once
// Rigid fits: the motion that carries one, two or three source geometries
// onto their targets (points, line-like and plane geometry by their axis
// class), or only their directions; each answers 1 when built and every pair
// coincides under it, 0 when no rigid motion can do it. The frame tests say
// whether two or three elements pin a rigid frame and which case a triple is.

#include "placement/carriers3.h"

class geometry_cache3;
class rigid_transform3;

// One or two pairs (source2 and target2 both null for one). The hint (with
// use_hint) chooses among equally valid motions when the pairs leave a turn
// or a slide free.
int fit_transform3(rigid_transform3& out, const geometry_cache3& source1, const geometry_cache3& target1,
                   const geometry_cache3* source2, const geometry_cache3* target2, const rigid_transform3* hint,
                   int use_hint);
int fit_line_onto_line(rigid_transform3& out, const line3& source, const line3& target, const rigid_transform3* hint,
                       int use_hint);
// 1 when the motion carries the source onto the target (directions with
// their sense; with direction_only nothing more).
int verify_fit(const rigid_transform3& motion, const geometry_cache3& source, const geometry_cache3& target,
               int direction_only);
// The core step: P onto Q, a1 onto b1 and a2 onto b2; 0 when the two pairs
// enclose different angles.
int fit_point_and_directions(rigid_transform3& out, const vector3& p, const vector3& q, const unit_vector3& a1,
                             const unit_vector3& b1, const unit_vector3& a2, const unit_vector3& b2);

// Three element pairs.
int fit_three_element_pairs(rigid_transform3& out, const geometry_cache3& s1, const geometry_cache3& t1,
                            const geometry_cache3& s2, const geometry_cache3& t2, const geometry_cache3& s3,
                            const geometry_cache3& t3);
// One to three pairs, the second and third optionally direction pairs.
int fit_three_pairs(rigid_transform3& out, const geometry_cache3& s1, const geometry_cache3& t1, int direction_only1,
                    const geometry_cache3* s2, const geometry_cache3* t2, int direction_only2,
                    const geometry_cache3* s3, const geometry_cache3* t3, int direction_only3);
// The corner of three planes, trying the three orders; 0 when there is none.
int three_plane_point(vector3& out, const plane3& a, const plane3& b, const plane3& c);

int two_elements_fix_frame(const geometry_cache3& e1, const geometry_cache3& e2);
int three_elements_fix_frame(const geometry_cache3& e1, const geometry_cache3& e2, const geometry_cache3& e3);
// -1, 0, 1 or 2: the case the triple forms for the placement rules.
int triple_fit_code(const geometry_cache3& e1, const geometry_cache3& e2, const geometry_cache3& e3);
