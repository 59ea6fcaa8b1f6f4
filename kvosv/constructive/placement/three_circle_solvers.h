#pragma once
// A circle whose centre and radius are both free, fixed by three constraints
// to placed partners: points (and circles, at their centre) and lines, each
// constraint on the rim (centre distance = radius + offset) or on the centre
// (centre distance = value). A recorder reads the sketch as drawn and answers
// the configuration index of the solution it shows; the solver, given that
// index, answers the same solution after the partners moved: the translation
// of the centre and scale1 *= new radius / current radius composed into t,
// result 3 (2 in the coincident-points case of pp_centre_p) or -1.

#include "constructive/constructions/placement_constraint.h"
#include "model/transform2.h"

int solve_circle_ppp(const placement_constraint& p1, const placement_constraint& p2, const placement_constraint& p3,
                     int index, transform2& t);
int record_circle_ppp(const placement_constraint& p1, const placement_constraint& p2, const placement_constraint& p3);

int solve_circle_lll(const placement_constraint& l1, const placement_constraint& l2, const placement_constraint& l3,
                     int index, transform2& t);

int solve_circle_pp_centre_p(const placement_constraint& pa, const placement_constraint& pb,
                             const placement_constraint& centre, int index, transform2& t);
int record_circle_pp_centre_p(const placement_constraint& pa, const placement_constraint& pb,
                              const placement_constraint& centre);

int solve_circle_ll_centre_p(const placement_constraint& l1, const placement_constraint& l2,
                             const placement_constraint& centre, int index, transform2& t);
int record_circle_ll_centre_p(const placement_constraint& l1, const placement_constraint& l2,
                              const placement_constraint& centre);

int solve_circle_ppl(const placement_constraint& p1, const placement_constraint& p2, const placement_constraint& l3,
                     int index, transform2& t);
int record_circle_ppl(const placement_constraint& p1, const placement_constraint& p2, const placement_constraint& l3);

int solve_circle_pll(const placement_constraint& p1, const placement_constraint& l2, const placement_constraint& l3,
                     int index, transform2& t);
int record_circle_pll(const placement_constraint& p1, const placement_constraint& l2, const placement_constraint& l3);

int solve_circle_pl_centre_l(const placement_constraint& p, const placement_constraint& l,
                             const placement_constraint& centre, int index, transform2& t);
int record_circle_pl_centre_l(const placement_constraint& p, const placement_constraint& l,
                              const placement_constraint& centre);

int solve_circle_ll_centre_l(const placement_constraint& l1, const placement_constraint& l2,
                             const placement_constraint& centre, int index, transform2& t);

int solve_circle_pl_centre_p(const placement_constraint& p, const placement_constraint& l,
                             const placement_constraint& centre, int index, transform2& t);
int record_circle_pl_centre_p(const placement_constraint& p, const placement_constraint& l,
                              const placement_constraint& centre);

int solve_circle_pp_centre_l(const placement_constraint& pa, const placement_constraint& pb,
                             const placement_constraint& centre, int index, transform2& t);
// Writes the centre line record's side word (1, or 2 when its direction had
// to be turned to have the circle's centre on its positive side).
int record_circle_pp_centre_l(const placement_constraint& pa, const placement_constraint& pb,
                              const placement_constraint& centre);
