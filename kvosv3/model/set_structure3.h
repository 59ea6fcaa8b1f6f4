#pragma once
// The internal structure of a rigid set: its position groups (members of one
// kind at one place) and the classification of what a collection of points,
// axes and planes fixes of a rigid body.

#include "model/node_list3.h"

#include <vector>

class g_node;
class pointer_stack3;
class set_g_node3;

// One position group of a set, appended at the end of the set's group list;
// its member links are in `links`.
class position_group3 : public node_link3 {
public:
    explicit position_group3(set_g_node3* set);
    // Destroys every member link, then the group.
    void remove_and_delete() override;
    g_node* first_member() const;

    node_list3 links;
    set_g_node3* owner;
    int number;
};

// A member's link into its position group (appended at the end); the member's
// position group word names it while it lives.
class position_link3 : public node_link3 {
public:
    position_link3(position_group3* group, g_node* member);
    void remove_and_delete() override;
    position_group3* group() const { return group_; }

    g_node* member;

private:
    position_group3* group_;
};

// What points (and spheres), axes (lines, circles, cylinders) and planes fix
// of a rigid body: 0 nothing, 3 the translation, 4 a line's four freedoms, 5
// all but one rotation, 6 everything.
int fixed_freedoms_code(const std::vector<g_node*>& points, const std::vector<g_node*>& axes,
                        const std::vector<g_node*>& planes);
// Whether the nodes of the stack lie about one common axis: 0 (nothing
// directed, no two distinct points), 2 (they do), 3 (they do not).
int common_axis_code(const pointer_stack3& nodes, int with_points);
