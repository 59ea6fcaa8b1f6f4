#pragma once
// Two-constraint constructions with a curve among the solved geometries: the
// contact on the curve found by Newton iteration on its parameter, with a
// tangency condition solved from the parameter where the search came close to
// tangency when the main equation stalls. Counts and -1 as for the point and
// line cases.

#include "constructive/constructions/placement_constraint.h"
#include "geometry/parametric_curve.h"
#include "model/transform2.h"

// A search on one curve parameter that records where it came close to
// tangency: acceptable when |f| < res_linear; converged at |f| < the size
// tolerance, or once a candidate is recorded when acceptable.
class tangency_search_1d : public root_function_1d {
public:
    int converged(double f, double df) override;
    int acceptable(double f, double df) override;
    // Keeps the first candidate.
    void record_candidate(double t);

    int has_candidate = 0;
    double candidate = 0.0;
};

// |C + e n + d - P|^2 - r^2 on the curve parameter; records the first
// parameter where the circle about P nearly touches the offset curve.
class offset_curve_circle_function : public tangency_search_1d {
public:
    offset_curve_circle_function(const vector2& p, const vector2& d, double r, double e, const curve_evaluator& c);
    int evaluate(double t, double& f, double& df) override;

    vector2 centre, shift;
    double radius, offset;
    const curve_evaluator& curve;
};

// cross(C + e n + d - L0, u) - el; records the first parameter where the
// offset curve nearly touches the offset line.
class offset_curve_line_function : public tangency_search_1d {
public:
    offset_curve_line_function(const vector2& l0, const vector2& u, const vector2& d, double el, double ec,
                               const curve_evaluator& c);
    int evaluate(double t, double& f, double& df) override;

    vector2 line_point, direction, shift;
    double line_offset, curve_offset;
    const curve_evaluator& curve;
};

// (C + d - P) . T: the foot of a normal from P - d.
class shifted_curve_foot_function : public root_function_1d {
public:
    shifted_curve_foot_function(const vector2& p, const vector2& d, const curve_evaluator& c);
    int evaluate(double t, double& f, double& df) override;
    int converged(double f, double df) override;
    int acceptable(double f, double df) override;

    vector2 point, shift;
    const curve_evaluator& curve;
};

// cross(T, u): where the tangent is parallel to u.
class curve_tangent_parallel_function : public root_function_1d {
public:
    curve_tangent_parallel_function(const vector2& u, const curve_evaluator& c);
    int evaluate(double t, double& f, double& df) override;
    int converged(double f, double df) override;
    int acceptable(double f, double df) override;

    vector2 direction;
    const curve_evaluator& curve;
};

// cross(C - Q, T) - (ep + ec): a line through the curve point at offset ec
// that passes ep from Q; records the latest parameter near tangency.
class curve_line_through_point_function : public tangency_search_1d {
public:
    curve_line_through_point_function(const vector2& q, const curve_evaluator& c, double ep, double ec);
    int evaluate(double t, double& f, double& df) override;

    vector2 point;
    const curve_evaluator& curve;
    double point_offset, curve_offset;
};

// (C1 + e1 N1)(t1) - (C2 + e2 N2)(t2) - d: the offset curves meet with the
// offset d between the two contacts; records the first pair near tangency.
class offset_curves_meet_function : public root_function_2d {
public:
    offset_curves_meet_function(const vector2& d, const curve_evaluator& c1, const curve_evaluator& c2, double e1,
                                double e2);
    int evaluate(double t1, double t2, double& f1, double& f2, double& df1_dt1, double& df1_dt2, double& df2_dt1,
                 double& df2_dt2) override;
    int converged(double f1, double f2) override;
    int acceptable(double f1, double f2) override;

    vector2 shift;
    const curve_evaluator& first;
    const curve_evaluator& second;
    double offset1, offset2;
    int has_candidate = 0;
    double candidate1 = 0.0, candidate2 = 0.0;
};

// cross(T1, T2) and (C1 - C2 - d) . T1: parallel tangents facing across d.
class curves_tangent_function : public root_function_2d {
public:
    curves_tangent_function(const vector2& d, const curve_evaluator& c1, const curve_evaluator& c2);
    int evaluate(double t1, double t2, double& f1, double& f2, double& df1_dt1, double& df1_dt2, double& df2_dt1,
                 double& df2_dt2) override;
    int converged(double f1, double f2) override;
    int acceptable(double f1, double f2) override;

    vector2 shift;
    const curve_evaluator& first;
    const curve_evaluator& second;
};

// cross(P1 - P2, T1) and cross(T1, T2), Pi = Ci + ei Ni: a common tangent of
// the two offset curves; records the latest pair near tangency.
class common_tangent_function : public root_function_2d {
public:
    common_tangent_function(const curve_evaluator& c1, const curve_evaluator& c2, double e1, double e2);
    int evaluate(double t1, double t2, double& f1, double& f2, double& df1_dt1, double& df1_dt2, double& df2_dt1,
                 double& df2_dt2) override;
    int converged(double f1, double f2) override;
    int acceptable(double f1, double f2) override;

    const curve_evaluator& first;
    const curve_evaluator& second;
    double offset1, offset2;
    int has_candidate = 0;
    double candidate1 = 0.0, candidate2 = 0.0;
};

// Sets the Newton bounds to the curve's limits when it has them.
void bound_by_curve_limits(root_function_1d& f, const curve_evaluator& c);

// Value-level forms. A point-like body (moving position a2 of the curve
// record, d = a1 - a2 between the two moving positions) placed at distance r
// from p and offset e from the curve, from parameter start: 1 with the
// translation and the parameter, else -1.
int distance_and_curve_offset(const vector2& p, const vector2& d, double r, double e, const curve_evaluator& c,
                              double start, const vector2& a2, vector2& move, double& parameter);
// Offset el from the line (l0, u) and ec from the curve: 2 or -1.
int curve_offset_and_line(const vector2& l0, const vector2& u, const vector2& d, double el, double ec,
                          const curve_evaluator& c, double start, const vector2& a2, vector2& move,
                          double& parameter);
// The point a at offset e from the curve at the foot nearest target: 2 with
// the translation, or -1. A search stopped twice at a limit ends 1e-5 of the
// parameter range inside it.
int drag_to_curve(const vector2& a, const vector2& target, double e, const curve_evaluator& c, double start,
                  vector2& move, double& parameter);

// Records on geometry objects.
int place_by_distance_and_curve_offset(const placement_constraint& point, const placement_constraint& curve,
                                       transform2& t);
int place_by_curve_offset_and_line(const placement_constraint& line, const placement_constraint& curve,
                                   transform2& t);
int drag_distance_to_curve(const placement_constraint& r, const placement_constraint& drag, transform2& t);
// Moving lines (one body, parallel): a point record and a curve record; 1 or -1.
int place_line_by_point_and_curve(const placement_constraint& point, const placement_constraint& curve,
                                  int configuration, transform2& t);
// A point-like body at offsets from two curves; 2 or -1.
int place_by_two_curve_offsets(const placement_constraint& r1, const placement_constraint& r2, transform2& t);
// Moving lines (one body, parallel) at offsets from two curves; 1 or -1.
int place_line_by_two_curves(const placement_constraint& r1, const placement_constraint& r2, transform2& t);
// -1 when both records refer to one curve and the moving geometries have the
// same closest point on it (or either has none); else 0.
int configuration_of_two_curves(const placement_constraint& r1, const placement_constraint& r2);
// 1 when the moving line runs with the curve's tangent at its closest point,
// else 2.
int configuration_of_line_point_curve(const placement_constraint& point, const placement_constraint& curve);
