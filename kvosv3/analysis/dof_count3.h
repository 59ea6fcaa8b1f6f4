#pragma once
// The degree-of-freedom count of a system: the freedoms of its geometry
// before constraints, and the rigid-body freedoms the model as a whole keeps
// beyond what its held geometry pins (a profile fed element by element into
// case rules per kind). The third word belongs to the core's solving stage.

#include <cstdint>
#include <vector>

class g_node;
class incidence_entry3;
class node_list3;
class set_g_node3;

class dof_count3 {
public:
    dof_count3() = default;

    // Over the g_nodes and sets of the list: fills the total and the
    // rigid-body freedoms, sets the removed freedoms to -999 (not counted) and
    // clears the contradiction flag.
    void count(node_list3& geometries);
    // What the held geometry pins of the six rigid-body freedoms (held) and
    // what the whole model pins (profile), as the set pass finds them.
    static void set_pass(node_list3& geometries, int* held, int* profile);
    // The freedoms one set adds to the total.
    static int set_freedoms(set_g_node3* s);

    // The profile value minus the held value (0 when the profile pins less).
    // The core hands it out as the balance's third number.
    std::int32_t rigid_body = 0;
    // The freedoms of the geometry before constraints.
    std::int32_t total = 0;
    // The freedoms removed by solving; -999 = not counted. The solving stage
    // resets it and adds to it; the count and the contradiction pass write
    // -999.
    std::int32_t removed = -999;
    // Set when the analysis found a contradiction: the removed word stays
    // -999 through the solving.
    std::int32_t contradiction = 0;
};

// The rigid-body profile: recorded elements by kind and the number of the six
// freedoms of a rigid body they pin (0, 3, 4, 5 or 6).
class rigid_profile {
public:
    // Feeds one element; answers the new state (6 ends the feeding).
    int feed(g_node* x);
    int state() const { return state_; }
    // Recorded point-like elements, lines, cylinders, circles, planes.
    const std::vector<g_node*>& recorded(int list) const { return lists_[list]; }

private:
    int point_rule(g_node* x);
    int line_rule(g_node* x);
    int cylinder_rule(g_node* x);
    int circle_rule(g_node* x);
    int plane_rule(g_node* x);
    int axial_rows(g_node* x);
    int record(g_node* x, int state);
    void remove(g_node* x);
    bool shape(int points, int lines, int cylinders, int circles, int planes) const;
    g_node* axis_element() const;

    int state_ = 0;
    std::vector<g_node*> lists_[5];

public:
    // The components of the count the profile looks elements up in; set by
    // the count (or a caller) before feeding.
    struct component {
        g_node* start = nullptr;
        std::vector<g_node*> nodes;
        std::vector<incidence_entry3*> edges;
    };
    std::vector<component>* identity = nullptr;
    std::vector<component>* direction = nullptr;
};

// Builds the identity components (over identity joins) and the direction
// components (over parallels, from directed g_nodes) of the application
// g_nodes of the list.
void build_dof_components(node_list3& geometries, std::vector<rigid_profile::component>& identity,
                          std::vector<rigid_profile::component>& direction);
