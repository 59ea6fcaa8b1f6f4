#pragma once
// The equation system of single geometries: the variable geometries' own
// parameters (a point's position; a line's direction vector and position; a
// plane's normal vector and offset) are the variables, their partners stay
// fixed, and each constraint gives the rows of its residual. Extra rows keep
// a direction vector of unit length and a line's position at the foot of the
// perpendicular from the origin; a point held on a line carries the line
// parameter of its foot as a variable of its own.

#include "analysis/equation_system.h"

#include <vector>

class d_node;
class g_node;
class incidence_entry3;
class node_list_holder3;
class pointer_stack3;

class walk_equation_system : public equation_system {
public:
    ~walk_equation_system() override = default;

    // The twelve operations of the interface.
    void jacobian(double** rows) override;
    void equation_scales(double* scales) override;
    void variable_scales(double* scales) override;
    void step_limits(double* limits) override;
    void residuals(double* values) override;
    void residual_tolerances(double* values) override;
    void save_state() override;
    void apply_step(const double* increments) override;
    void restore_state() override;
    int equation_count() const override { return equation_count_; }
    int variable_count() const override { return variable_count_; }
    // The status evaluation takes the place of the restart amplitudes: these
    // systems are never solved through equation_system::solve.
    void restart_steps(double* amplitudes) override;

    // 0 not acceptable, 1 acceptable and well posed, 2 rank deficient; the
    // conditioning of a well-posed system when asked.
    int evaluate_status(double* conditioning);
    // The Newton iteration over a system the check found well posed: 1 solved;
    // 0 not, with the geometry back where it started.
    int solve();
    // The variable geometries (and their radius nodes) take the code, every
    // constraint that is not logical min(code, 7).
    void set_status(int code);

    // The counts as the last preparation left them (for inspection).
    int own_parameter_count() const;
    int extra_row_count() const { return static_cast<int>(extra_.size()); }
    int state() const { return state_; }

protected:
    walk_equation_system() = default;

    // Acceptable: variables present, at most 30 variables and equations,
    // geometries of the kinds with parameters, constraints of the kinds with
    // residuals, no drag constraint.
    bool acceptable();
    void prepare();
    void finish();

    struct geometry_entry {
        double scale = 1.0;
        int index[7] = {-1, -1, -1, -1, -1, -1, -1};
        g_node* node = nullptr;
    };
    struct equation_entry {
        double own = 0.0;
        int first_row = -1;
        int own_index = -1;
        d_node* constraint = nullptr;
        int has_own = 0;
    };
    struct extra_entry {
        int geometry = 0;
        int code = 0;  // 1 direction . position, 0 length - 1
        int row = 0;
    };
    struct saved_geometry {
        double matrix[16];
        double record_scale;
        double entry_scale;
    };

    void add_variable(g_node* g);
    void add_fixed(g_node* g);
    void add_equation(d_node* d);
    // The entry of a node: a variable entry i as i, a fixed entry l as -1 - l,
    // and no entry as a large negative number.
    int entry_of(const g_node* g) const;
    const geometry_entry* geometry_of(const g_node* g) const;
    void perturb_variables();

    std::vector<geometry_entry> variable_;
    std::vector<geometry_entry> fixed_;
    std::vector<equation_entry> equations_;
    std::vector<extra_entry> extra_;
    std::vector<int> row_flags_;
    std::vector<saved_geometry> saved_;
    std::vector<double> saved_own_;
    int state_ = 0;
    int variable_count_ = 0;
    int equation_count_ = 0;
};

// The system of one node and its constraints: the node is the variable
// geometry, the partners (first seen first) the fixed ones, one equation per
// incidence entry of the stack (or of the list, whose links are entries).
class list_equation_system : public walk_equation_system {
public:
    list_equation_system(g_node* g, pointer_stack3* entries, node_list_holder3* list);
    list_equation_system(const list_equation_system&) = delete;
    list_equation_system& operator=(const list_equation_system&) = delete;

    // With conditioning: the status evaluation, then 1 whenever acceptable
    // (conditioning 0 when rank deficient); without: 1 when acceptable.
    int check(double* conditioning);

private:
    void add_entry(incidence_entry3* e);
};
