#pragma once
// Numeric solving of a rigid set as one body: a set tied to at least three
// outside geometry groups is moved by one rigid motion (at most six
// parameters: three turns about a frame, three shifts) so that the
// constraints between its members and the outside hold. The orientation its
// angular constraints already fix freezes turns; the system's structure test
// rejects what one motion cannot meet. The internal node that stands for the
// chosen set absorbs its constraints in the resolve loop and solves the
// motion in the evaluation.

#include "analysis/equation_system.h"
#include "model/engine_nodes3.h"
#include "placement/rigid_transform3.h"
#include "placement/vector3.h"

#include <vector>

class g_node;
class incidence_entry3;
class node_list_holder3;
class pointer_stack3;

// What the angular constraints of the entries fix of the cluster's turns: all
// of them (translation_only), all but the turn about an axis node's
// direction, or nothing; fixed when they already fix more than a rigid body
// has.
struct cluster_orientation3 {
    int fixed = 0;
    int translation_only = 0;
    g_node* axis = nullptr;
};
cluster_orientation3 analyse_cluster_orientation(const std::vector<incidence_entry3*>& entries);
// The entries that give equations: angular ones go when the turns are frozen
// or their moving end lies in the axis node's rigid class.
std::vector<incidence_entry3*> filter_cluster_entries(const std::vector<incidence_entry3*>& entries,
                                                      const cluster_orientation3& o);

class cluster_equation_system : public equation_system {
public:
    // The entries lie on the cluster side (their nodes move, the partners'
    // stay).
    cluster_equation_system(const std::vector<incidence_entry3*>& entries, int translation_only, g_node* axis);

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
    void restart_steps(double* amplitudes) override;

    int valid() const { return valid_; }
    // The motion the solver's steps made so far.
    const rigid_transform3& motion() const { return motion_; }
    const std::vector<g_node*>& moving() const { return moving_; }
    // The variable index of motion parameter k (turns about the frame's three
    // axes, then shifts along x, y, z), -1 when frozen.
    int parameter_index(int k) const { return index_[k]; }
    const unit_vector3& axis(int k) const { return frame_[k]; }
    double translation_scale() const { return translation_scale_; }

private:
    vector3 centre() const;
    // The residual of row entry e at the current geometry, less its target.
    double row_residual(incidence_entry3* e) const;

    std::vector<incidence_entry3*> entries_;
    std::vector<incidence_entry3*> rows_;
    std::vector<g_node*> moving_;
    std::vector<rigid_transform3> saved_;
    rigid_transform3 motion_;
    rigid_transform3 saved_motion_;
    unit_vector3 frame_[3];
    int equation_count_ = 0;
    int variable_count_ = 0;
    int index_[6] = {0, 1, 2, 3, 4, 5};
    double translation_scale_ = 1.0;
    int valid_ = 1;
};

// The internal node standing for a chosen set: the outside entries of the
// set (the first list scored, the second the suspended ones).
class numeric_cluster_node3 : public internal_g_node3 {
public:
    numeric_cluster_node3(pointer_stack3& first, pointer_stack3& second, node_list_holder3* list);
    ~numeric_cluster_node3() override;
    numeric_cluster_node3(const numeric_cluster_node3&) = delete;
    numeric_cluster_node3& operator=(const numeric_cluster_node3&) = delete;

    // Absorbs the constraints (solved by the motion) into the resolve loop:
    // the node goes into the solved list, what the entries reach into the
    // queue; the counter grows by the equations; answers 1.
    int solve(node_list_holder3* solved, node_list_holder3* queue, int mode, int* counter) override;
    // Solves the motion and moves the cluster: 1 solved and moved, -2 solved
    // but the move or a check failed, -1 not solved (nothing moved).
    int evaluate(int seed, int option) override;

    incidence_entry3** first = nullptr;
    incidence_entry3** second = nullptr;
};
