#pragma once
// Substitute nodes of the constructive solver. A label proxy is a second node
// of a geometry's kind whose geometry follows the source node's: it takes over
// one class of the source's constraints (parallel, equal radius, concentric
// or identical) and is tied to the source by internal constraints. A numeric
// cluster stands for a part the numeric solver took over and owns its
// subsystem; the overdefined cluster marks the dependent parts of one.

#include "model/g_node.h"

#include <vector>

class d_node;
class g_node_list;
class incidence_entry;
class numeric_subsystem;

// The proxy base: a node over the source's geometry, reset, whose status and
// reports count for the source.
class label_proxy_node : public g_node {
public:
    int geometry_is_fixed() override { return 1; }
    g_node* representative() override { return source->representative(); }
    void combine_reported_status(int code) override { source->combine_reported_status(code); }

    g_node* source;

protected:
    label_proxy_node(g_node* source_, g_node_list* list);
    void copy_level(const g_node* from);
    static int fresh(int& counter) { return ++counter; }
};

class parallel_proxy_node : public label_proxy_node {
public:
    parallel_proxy_node(g_node* source_, g_node_list* list);
    g_node* linked_node() override { return source; }
    // The new status goes to the source and the constraint of first_entry
    // unless the proxy already agrees with the line it leads to; the proxy
    // never stores one of its own.
    void force_status(int code) override;

    incidence_entry* first_entry = nullptr;
    d_node* tie = nullptr;
};

class equal_radius_proxy_node : public label_proxy_node {
public:
    equal_radius_proxy_node(g_node* source_, g_node_list* list);
    g_node* linked_node() override { return source; }

    d_node* tie = nullptr;
    incidence_entry* first_entry = nullptr;
};

class concentric_proxy_node : public label_proxy_node {
public:
    concentric_proxy_node(g_node* source_, g_node_list* list);
};

class identical_proxy_node : public label_proxy_node {
public:
    // Takes the source's place in its owner's member list when it has one.
    identical_proxy_node(g_node* source_, g_node_list* list);
    g_node* identical_representative() override { return this; }
};

// Common to the two cluster nodes: kind 9, owns the subsystem.
class subsystem_cluster_node : public g_node {
public:
    ~subsystem_cluster_node() override;
    void destroy() override;
    int geometry_is_fixed() override { return 1; }

    numeric_subsystem* subsystem;

protected:
    subsystem_cluster_node(numeric_subsystem* s, g_node_list* list);
    void own_members();
    void release_subsystem();
};

class numeric_cluster_node : public subsystem_cluster_node {
public:
    numeric_cluster_node(numeric_subsystem* s, g_node_list* placed);
    int composite_kind() override { return 3; }
    // A part that keeps its shape wherever it is put (the analysis's
    // keeps_its_shape) is moved off its place as one whole by the trial
    // pass: every member by the perturbation of this step, so that the trial
    // solve starts from the shape the real solve starts from and ends on the
    // same solution of the part's rows, only moved (on its own, one solve
    // could end on the other of two nearby solutions, and the move between
    // them would read as a freedom). Answers 0: the members keep the step
    // counter going as before (g_node::perturb). A part held by its boundary
    // (the analysis's held_by_boundary) is not moved at all: its trial solve
    // starts where the real one does and follows only what its boundary does.
    int perturb(double step, double scale, int mode) override;
    // Whether this node, not each member, answers for the members' trial
    // move (the subsystem keeps its shape or is held by its boundary).
    int perturbs_members() const;
    // Solves the subsystem once while the status is 7: 1 solved or nothing to
    // do (also when the iteration asks for relaxation), 0 failed. In the trial
    // pass (report 0) a failed run is tried again from smaller trial starts.
    int solve_cluster(int report, int not_minimum_move, int moved_request) override;
    void mark_under_defined() override;
    void revive_constraints() override;
    void spread_not_changed(int clear, g_node* other) override;
    void spread_not_consistent() override;

private:
    // The trial pass compares where the members end from their perturbed
    // places with where the real pass puts them: a member that ends
    // elsewhere is under defined. A run that fails leaves the members where
    // they were drawn, and every one of them would read moved, rigid or not,
    // although the failure says nothing of their freedoms (a move of the
    // rule's own size can take a part drawn small out of the reach of its
    // Newton run). The members perturbed one by one are moved again from
    // where they were drawn by the same moves made smaller, and the run is
    // tried from there; answers the last run's result (0 when every start
    // failed, or when this node answers for the members' trial move).
    int solve_from_smaller_trial_starts(int not_minimum_move);
    // The trial solve of a part with freedoms of its own (the analysis's
    // free_of_its_own). From its members perturbed one by one its run could
    // end on a second solution of the rows near a fold of them, and every
    // member it moved would read free. So the part is solved first from where
    // the real pass starts, ending where the real pass ends, its members are
    // moved at that solution and it is solved again: what the rows hold comes
    // back to its place, what they leave free stays moved. When that reading
    // is unclear (solve_trial_at_real_solution answers 0) the members go back
    // to their perturbed places and the run starts from there, as for any
    // part. Answers the last run's result.
    int solve_free_part_trial(int not_minimum_move);
    // 1 when the part, solved from where it was drawn, moved at that solution
    // by the rule's moves (a tenth and a hundredth of them while the run from
    // there fails or ends on another solution of the rows) and solved again,
    // moved every member by more than res_linear or by less than a hundredth
    // of it; 0 otherwise (the members then lie anywhere).
    int solve_trial_at_real_solution(const std::vector<frustum_geometry*>& places, int not_minimum_move);
};

class overdefined_cluster_node : public subsystem_cluster_node {
public:
    // The members go to the dependent list and are marked.
    overdefined_cluster_node(numeric_subsystem* s, g_node_list* placed, g_node_list* dependent);
    int composite_kind() override { return 4; }
    int solve_cluster(int report, int not_minimum_move, int moved_request) override;
    void mark_under_defined() override;

private:
    // The statuses the analysis's dependency gave the members, then the
    // constraints, in subsystem order, as the first solve read them.
    std::vector<int> dependency_marks;
};
