#pragma once
// The equation rows of a numeric subsystem, one term per constraint (or per
// small group of constraints solved together). A term knows its rows, when
// they count as satisfied, what to mark when they are dependent, and how to
// push a solved value into a driven variable. Residual and derivative
// formulas are added by the derivative code; the defaults contribute nothing.

#include "containers/node_link.h"

#include <cstdint>

class constraint_node;
class curve_evaluator;
class d_node;
class e_node;
class frustum_geometry;
class g_node;
class incidence_entry;
class num_matrix;
class num_vector;
class numeric_subsystem;
struct plain_geometry;
class r_node;
class term_list;
class v_node;

// Where one end of a distance-measured dimension meets its curve.
struct curve_parameter {
    double value = 0.0;
    int variable = -1;
    int fixed = 1;
    // The curve whose limits bound the value (none when fixed from the start).
    frustum_geometry* curve = nullptr;
};

class constraint_term : public node_link {
public:
    // Linked at the front of list; registers with the constraint's numeric entry.
    constraint_term(term_list* list, int first_row_, int rows, constraint_node* c);
    ~constraint_term() override;

    virtual int number_parameters(int) { return 0; }
    virtual void add_jacobian_rows(num_matrix&, num_vector&) {}
    // The second derivatives of row `row` of the term by the variables,
    // assigned into their entries of the n x n matrix (both triangles); an
    // entry larger than the second tolerance lowers its columns' steps.
    virtual void add_second_derivatives(num_matrix&, num_vector&, int) {}
    // Whether add_second_derivatives writes the rows' second derivatives (the
    // drag driver differences the Jacobian rows of the other terms).
    virtual bool has_second_derivatives() { return false; }
    virtual void residuals(num_vector&) {}
    virtual int update_after_step() { return 0; }
    virtual int limit_parameters() { return 0; }
    virtual double step_limit(const num_vector&) { return 2.0; }
    virtual void apply_parameter_step(const num_vector&) {}
    virtual bool is_converged(const num_vector& r, double linear, double angular);
    virtual void update_help_locations() {}
    virtual void mark_over_defined() {}
    virtual int kind() const { return 0; }
    virtual void write_variable(v_node*) {}
    virtual void release_mark(std::uint32_t) {}
    virtual curve_parameter* parameter_of(constraint_node*, g_node*) { return nullptr; }
    virtual int first_step_code() { return 0; }
    virtual bool excluded_from_variable_pass() { return true; }

    // The subsystem owning the list the term is linked into (none unlinked).
    numeric_subsystem* subsystem() const;
    // Row i of this term in r; 0 outside r.
    double row(const num_vector& r, int i) const;
    // Every row within tolerance (abs(r) <= t, or < t when strict).
    bool rows_within(const num_vector& r, double t, bool strict) const;

    int first_row;
    int row_count;
    // The d_node, r_node or e_node the term stands for; the first edge for a
    // symmetry. The chain and collinear terms keep their points themselves
    // and leave this empty, as does the gauge term.
    constraint_node* constraint;
};

class dimension_term : public constraint_term {
public:
    dimension_term(term_list* list, int first_row_, d_node* d);
    dimension_term(term_list* list, int first_row_, d_node* d, int rows);
    int kind() const override { return 1; }
    bool is_converged(const num_vector& r, double linear, double angular) override;
    void mark_over_defined() override;
    void write_variable(v_node* v) override;
    int first_step_code() override;
    bool excluded_from_variable_pass() override;
    void residuals(num_vector& r) override;
    void add_jacobian_rows(num_matrix& j, num_vector& steps) override;
    // The objective of the drag driver (a drag edge's term at the head of
    // the objective list): 2.0 on the position freedoms of both point ends;
    // the rows between points, circles and lines (distances, point-line and
    // line-line rows, angles), set members through their set's freedoms.
    void add_second_derivatives(num_matrix& h, num_vector& steps, int row) override;
    // The objective and every row but those with a curve end.
    bool has_second_derivatives() override;
    d_node* dimension() const;
    // The drag edge's term in the objective list: its row is the squared
    // distance between the two ends.
    bool is_objective() const;
};

class r_node_term : public constraint_term {
public:
    r_node_term(term_list* list, int first_row_, r_node* r);
    int kind() const override { return 2; }
    // A radius row is linear in the variables: nothing to write.
    bool has_second_derivatives() override { return true; }
    bool is_converged(const num_vector& r, double linear, double angular) override;
    void residuals(num_vector& r) override;
    void add_jacobian_rows(num_matrix& j, num_vector& steps) override;
    void mark_over_defined() override;
    void write_variable(v_node* v) override;
    int first_step_code() override;
    bool excluded_from_variable_pass() override;
};

class linear_equation_term : public constraint_term {
public:
    linear_equation_term(term_list* list, int first_row_, e_node* e);
    int kind() const override { return 3; }
    // Linear in the variables: nothing to write.
    bool has_second_derivatives() override { return true; }
    bool is_converged(const num_vector& r, double linear, double angular) override;
    void residuals(num_vector& r) override;
    void add_jacobian_rows(num_matrix& j, num_vector& steps) override;
    void mark_over_defined() override;
    int first_step_code() override;
    bool excluded_from_variable_pass() override;
    e_node* equation() const;
};

class nonlinear_equation_term : public linear_equation_term {
public:
    using linear_equation_term::linear_equation_term;
    int kind() const override { return 4; }
    // The equation's own second derivatives by each pair of its variables,
    // over the variables' scales.
    void add_second_derivatives(num_matrix& h, num_vector& steps, int row) override;
    bool has_second_derivatives() override { return equation() != nullptr; }
    bool is_converged(const num_vector& r, double linear, double angular) override;
    void add_jacobian_rows(num_matrix& j, num_vector& steps) override;
    int first_step_code() override { return 1; }
    bool excluded_from_variable_pass() override { return true; }
};

class inequality_term : public nonlinear_equation_term {
public:
    // Created inactive: first row 0, row count -1.
    inequality_term(term_list* list, e_node* e);
    int kind() const override { return 5; }
    // The active row is the violation, linear in the variable: nothing to
    // write (the equation's own curvature is not the row's).
    void add_second_derivatives(num_matrix&, num_vector&, int) override {}
    bool has_second_derivatives() override { return true; }
    bool is_converged(const num_vector& r, double linear, double angular) override;
    void residuals(num_vector& r) override;
    void add_jacobian_rows(num_matrix& j, num_vector& steps) override;
    // +1 above the maximum, -1 below the minimum, else 0.
    int bound_side();
    void mark_over_defined() override;

    int should_be_active();
    // Answers 1 when state differs from the last one.
    int record_state(int state);
    int is_oscillating() const { return !forced && changes > 10; }
    // The term of the other constraint on the inequality's variable, when the
    // variable can be solved through it; v receives the variable.
    constraint_term* partner_term(v_node*& v);
    // One activity update of the iteration: records the wanted state, forces
    // an oscillating term active, and gives an active term its row. Answers
    // whether the state changed.
    int update_activity();

    int forced = 0;
    int changes = 0;
    int last_state = 0;
};

// The side code of a symmetry: the one its dimension recorded, else the
// sense two lines (or two ellipses) are drawn with, read before any step moves
// them: 2 when the second runs against the mirror image of the first, else 0.
int drawn_symmetry_side(d_node* d);

class symmetry_term : public constraint_term {
public:
    // For the first edge of a symmetry node the numbering meets: sets the skip
    // mark on every edge so that the others get no term.
    symmetry_term(term_list* list, int first_row_, d_node* edge, std::uint32_t skip_mark);
    int kind() const override { return 6; }
    bool is_converged(const num_vector& r, double linear, double angular) override;
    // Row i by the case of the first member's kind and the part state.
    void residuals(num_vector& r) override;
    void add_jacobian_rows(num_matrix& j, num_vector& steps) override;
    void mark_over_defined() override;
    void release_mark(std::uint32_t bit) override;
    bool excluded_from_variable_pass() override { return false; }
    // The symmetry case of row i (-1: residual 0).
    int row_case(int i) const;
    void add_second_derivatives(num_matrix& h, num_vector& steps, int row) override;
    bool has_second_derivatives() override;

    d_node* edges[3] = {nullptr, nullptr, nullptr};
    int edge_count = 0;
    // The side code the rows read: the one the dimension recorded, else, for
    // two lines, the sense the second is drawn with against the mirror image
    // of the first (2 against it, 0 along it).
    int side = 0;
};

class tangent_at_point_term : public constraint_term {
public:
    tangent_at_point_term(term_list* list, int first_row_, g_node* a_, g_node* b_, g_node* c_, d_node* ab_, d_node* ac_,
                          d_node* bc_, int rows = 1);
    int kind() const override { return 7; }
    bool is_converged(const num_vector& r, double linear, double angular) override;
    // The tangency row at the point a: angle-scaled for a line and a circle or
    // two circles; with a curve (line and curve, curve and line or circle, two
    // curves) at the curves' closest parameters towards a, which get no
    // column. Other pairs answer 0 with no columns.
    void residuals(num_vector& r) override;
    void add_jacobian_rows(num_matrix& j, num_vector& steps) override;
    // A line and a circle or two circles; with a curve, at the curve's point
    // closest to a, searched afresh (the parameter follows the search).
    void add_second_derivatives(num_matrix& h, num_vector& steps, int row) override;
    bool has_second_derivatives() override;
    void mark_over_defined() override;
    void release_mark(std::uint32_t bit) override;
    bool excluded_from_variable_pass() override { return false; }

    g_node* a;
    g_node* b;
    g_node* c;
    d_node* ab;
    d_node* ac;
    d_node* bc;

protected:
    // The record of the tangency on g held by another term of the list.
    curve_parameter* find_parameter(g_node* g);
    // Pushes p as the help parameter of g's end of d.
    static void push_parameter(d_node* d, g_node* g, const curve_parameter* p);
};

class collinear_distance_term : public constraint_term {
public:
    collinear_distance_term(term_list* list, int first_row_, g_node* p1, g_node* p2, g_node* line_, d_node* d);
    int kind() const override { return 8; }
    void mark_over_defined() override;
    void residuals(num_vector& r) override;
    void add_jacobian_rows(num_matrix& j, num_vector& steps) override;
    void add_second_derivatives(num_matrix& h, num_vector& steps, int row) override;
    bool has_second_derivatives() override;
    void write_variable(v_node* v) override;
    int first_step_code() override;
    bool excluded_from_variable_pass() override;

    g_node* first_point;
    g_node* second_point;
    g_node* line;
    d_node* distance;
};

class curve_dimension_term : public dimension_term {
public:
    // 1 + (number of curve ends) rows.
    curve_dimension_term(term_list* list, int first_row_, d_node* d);
    int kind() const override { return 9; }
    bool is_converged(const num_vector& r, double linear, double angular) override;
    // Row 0 the curve measure less the target; then the contact row of each
    // curve end whose parameter is a variable.
    void residuals(num_vector& r) override;
    void add_jacobian_rows(num_matrix& j, num_vector& steps) override;
    int number_parameters(int next) override;
    void apply_parameter_step(const num_vector& step) override;
    double step_limit(const num_vector& step) override;
    int limit_parameters() override;
    void update_help_locations() override;
    curve_parameter* parameter_of(constraint_node* c, g_node* g) override;
    // The curve measure and contact rows over both ends' freedoms and the
    // parameters that are variables (ellipse and parametric-curve ends; a
    // set end is differenced).
    void add_second_derivatives(num_matrix& h, num_vector& steps, int row) override;
    bool has_second_derivatives() override;

    curve_parameter parameters[2];
};

class curve_tangent_at_point_term : public tangent_at_point_term {
public:
    curve_tangent_at_point_term(term_list* list, int first_row_, g_node* a_, g_node* b_, g_node* c_, d_node* ab_,
                                d_node* ac_, d_node* bc_);
    int kind() const override { return 10; }
    bool is_converged(const num_vector& r, double linear, double angular) override;
    void update_help_locations() override;
    // The tangency of B at the parameter borrowed from the B-C term (B's
    // closest point to A, with no column, when no term holds one).
    void residuals(num_vector& r) override;
    void add_jacobian_rows(num_matrix& j, num_vector& steps) override;
    // The row at the borrowed parameter, a variable of the part, or at the
    // point of B closest to A searched afresh.
    void add_second_derivatives(num_matrix& h, num_vector& steps, int row) override;
    bool has_second_derivatives() override;
    curve_parameter* on_b = nullptr;
};

class curves_tangent_at_point_term : public tangent_at_point_term {
public:
    curves_tangent_at_point_term(term_list* list, int first_row_, g_node* a_, g_node* b_, g_node* c_, d_node* ab_,
                                 d_node* ac_, d_node* bc_);
    int kind() const override { return 11; }
    bool is_converged(const num_vector& r, double linear, double angular) override;
    void update_help_locations() override;
    // A midway between the borrowed points of B and C (their closest pair,
    // with no parameter columns, while the drag-as-equation flag is set).
    void residuals(num_vector& r) override;
    void add_jacobian_rows(num_matrix& j, num_vector& steps) override;
    // The midpoint rows at the borrowed parameters or the searched points
    // (not while the drag-as-equation flag has the closest pair searched).
    void add_second_derivatives(num_matrix& h, num_vector& steps, int row) override;
    bool has_second_derivatives() override;
    curve_parameter* on_b = nullptr;
    curve_parameter* on_c = nullptr;

private:
    // The parameters of B and C; answers 0 when they get no columns.
    int borrowed_parameters(const plain_geometry& vb, const curve_evaluator* cb, const plain_geometry& vc,
                            const curve_evaluator* cc, double& t1, double& t2);
};

class set_curve_tangent_term : public curve_dimension_term {
public:
    set_curve_tangent_term(term_list* list, int first_row_, d_node* d);
    int kind() const override { return 12; }
    bool is_converged(const num_vector& r, double linear, double angular) override;
    // The contact search.
    int update_after_step() override;
    // With the contact entry the foot rows and the tangency row; without it
    // the curve dimension's rows, or with member points the measure and the
    // unpinned contact rows.
    void add_second_derivatives(num_matrix& h, num_vector& steps, int row) override;
    bool has_second_derivatives() override;
    // With the contact entry: rows 0 and 1 the foot rows (P - c(t)) . unit(T(t))
    // of each curve's member point, row 2 the tangency of the second curve
    // with the first. With member points only: row 0 the curve measure, and
    // for each curve (rows 1, 2) a row pinning its parameter when its member
    // point is known, else its contact row. Otherwise the
    // curve_dimension_term rows.
    void residuals(num_vector& r) override;
    void add_jacobian_rows(num_matrix& j, num_vector& steps) override;

    incidence_entry* contact = nullptr;
    g_node* member_point1 = nullptr;
    g_node* member_point2 = nullptr;
};

// A tangency between curves of two rigid sets. With or without a contact
// entry its row and columns are the dimension_term's: the columns stay the
// derivatives of the residual the term writes (a row of rotation columns
// alone would not be, and Newton would stall on it).
class set_tangent_term : public dimension_term {
public:
    set_tangent_term(term_list* list, int first_row_, d_node* d);
    int kind() const override { return 13; }
    incidence_entry* contact = nullptr;
};

class gauge_term : public constraint_term {
public:
    gauge_term(term_list* list, int first_row_) : constraint_term(list, first_row_, 1, nullptr) {}
    int kind() const override { return 14; }
    bool has_second_derivatives() override { return true; }
    void residuals(num_vector& r) override;
    void add_jacobian_rows(num_matrix& j, num_vector& steps) override;
};

// The numberings that choose terms: the analysis numbering with its mode flag
// (general choice only), without it (first pass), and the solve numbering.
enum term_choice : int { term_choice_general = 0, term_choice_first_pass = 1, term_choice_solve = 2 };

// The term a constraint gets, linked into list (a few cases go to the active
// list directly); none when the constraint gets no term. The numbering checks
// its skip mark before asking; the chain mark keeps a coincidence that a
// tangent-at-point chain holds from starting a second chain.
constraint_term* choose_term(numeric_subsystem& s, constraint_node* c, term_choice mode, term_list* list,
                             int first_row, std::uint32_t skip_mark, std::uint32_t chain_mark = 0);
