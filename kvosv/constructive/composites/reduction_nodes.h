#pragma once
// Composites made at the end of a resolving pass for regions that the
// one-at-a-time placement left over although they are rigid but for one value:
// a region rigid up to scale whose one scaling constraint is a distance (the
// dimension scale node) or a radius (the radius scale node), and a region
// bounded by at most two distances and two directions in a known arrangement
// (the triangle node). The region is placed without its driving constraints
// (absorbed into the composite), and the composite then scales or maps it in
// closed form so that they hold.

#include "model/g_node.h"

class constraint_node;
class d_node;
class r_node;
class g_node_list;
class merge_test_filter;
class merge_test_filter2;
struct uniform_scaling;

class reduction_node : public g_node {
public:
    int geometry_is_fixed() override { return 1; }
    int composite_kind() override { return 1; }
    // 1 solved, already solved or failed in a way the report flag marks;
    // 0 when the scaling cannot be made.
    int solve_cluster(int report, int not_minimum_move, int moved_request) override;
    void suspend_constraints() override;
    void resume_constraints() override;
    void spread_not_changed(int clear, g_node* other) override;
    void spread_not_consistent() override;

    // The scale and centre that make the driver hold; 0 when none can.
    virtual int compute_scaling(uniform_scaling& scaling) = 0;
    // The lowest status of the driver's geometry (with report set, the
    // statuses it gives the driver and its ends).
    virtual int end_status(int report) = 0;
    virtual void mark_over_defined() = 0;
    constraint_node* driver_constraint() const { return driver; }

    g_node* start;
    constraint_node* driver;

protected:
    // Kind 9 in placed, owner of the region reached from start, status 7.
    reduction_node(g_node_list* placed, constraint_node* driver_, g_node* start_);
    void finish_cluster();
};

class dimension_scale_node : public reduction_node {
public:
    dimension_scale_node(g_node_list* placed, d_node* driver_, g_node* start_);
    int compute_scaling(uniform_scaling& scaling) override;
    int end_status(int report) override;
    void mark_over_defined() override;
    d_node* dimension() const;
};

class radius_scale_node : public reduction_node {
public:
    radius_scale_node(g_node_list* placed, r_node* driver_, g_node* start_);
    int compute_scaling(uniform_scaling& scaling) override;
    int end_status(int report) override;
    void mark_over_defined() override;
    r_node* radius() const;
};

// The three constraints of a triangle composite: members[0] the direction
// constraint it solves by (null when the region's directions are matched
// perpendiculars or for two directions), members[1] the second direction or
// the first distance, members[2] the second distance.
class triangle_node : public g_node {
public:
    triangle_node(g_node_list* placed, d_node* plain0, d_node* plain1, d_node* dir0, d_node* dir1, int code,
                  int flag, int label);
    int geometry_is_fixed() override { return 1; }
    int composite_kind() override { return 2; }
    int solve_cluster(int report, int not_minimum_move, int moved_request) override;
    void suspend_constraints() override;
    void resume_constraints() override;
    void spread_not_changed(int clear, g_node* other) override;
    void spread_not_consistent() override;

    // The first end node of the first member there is.
    g_node* base_node() const;

    d_node* members[3] = {nullptr, nullptr, nullptr};
    int pattern_code;
    int pattern_flag;
    int label_flag;
    d_node* first_directional;

private:
    void finish_cluster();
    void mark_over_defined();
};

// The scale test on a merge test's results: the region holds exactly one
// constraint that is not scale invariant, and a distance must say more than
// its ends' classes already do.
int passes_scale_test(merge_test_filter& test);
// The triangle classification of a merge test's results: the pattern code
// (see triangle_node) or -1, and the out flag.
int classify_triangle(const merge_test_filter2& test, int& flag);
// Whether a scale or triangle composite could be made from one of the nodes
// (any may be null): the scale test first for all, then the triangle test.
int region_reducible(g_node* a, g_node* b, g_node* c, g_node* d);
// Whether the two ends are tied already: one identical class (not for circle
// ends), or another coincidence, or another direction other than a parallel
// between two lines.
int ends_already_related(d_node* d);
