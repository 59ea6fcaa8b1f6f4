#pragma once
// Small assemblies whose constraint balance is known, as a CAD user counts
// it: each row an assembly of assembly_cases.h and the three counters the
// balance hands out after an evaluation (the freedoms of the geometry before
// constraints, the freedoms the constraints take, and the rigid-body freedoms
// the model keeps beyond what its held geometry pins). The first less the
// second is what is left free, what an outside solver counts as its dof.

#include "assembly_cases.h"

#include <vector>

namespace assembly3 {

// A part's point on a world point: the part keeps its three turns.
inline assembly point_on_point()
{
    assembly a;
    a.name = "one point coincidence";
    a.parts.push_back({"world", {point_at({0, 0, 0})}});
    a.parts.push_back({"part", {point_at({1, 0, 0}), plane_at({1, 0, 1}, {0, 0, 1})}, 3});
    a.mates = {{"point on point", mate_kind::coincident, 0, 0, 1, 0}};
    return a;
}

// A part's face on a world face: the part keeps its slide and its turn.
inline assembly plane_on_plane()
{
    assembly a;
    a.name = "plane on plane";
    a.parts.push_back({"floor", {plane_at({0, 0, 0}, {0, 0, 1})}});
    a.parts.push_back({"block", {plane_at({1, 1, 0}, {0, 0, -1}), point_at({2, 2, 1})}, 3});
    a.mates = {{"block on the floor", mate_kind::coincident, 0, 0, 1, 0, 0, sense::anti, 3}};
    return a;
}

struct balance_row {
    assembly as;
    int total;      // the balance's first counter
    int taken;      // its second: the total less what is left free
    int rigid_body; // its third
};

inline std::vector<balance_row> balance_rows()
{
    return {
        {point_on_point(), 6, 3, 3},  {plane_on_plane(), 6, 3, 3}, {hinge(false), 6, 5, 0},
        {hinge(true), 6, 6, 0},       {two_pin_plate(), 6, 6, 0},  {corner_bracket(), 6, 6, 0},
    };
}

}  // namespace assembly3
