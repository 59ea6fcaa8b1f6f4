#pragma once
// The base of the composites that place two mirror-image members (or a chain
// of them) as one: the constructions place one member, the frame geometry,
// and see the constraints of the other members reflected into its frame.
// The base class answers "nothing to reflect"; the pair and chain composites
// override the four operations.

#include "model/g_node.h"

class geometry_proxy;
class incidence_entry;
class node_geometry;

class mirror_composite : public g_node {
public:
    using g_node::g_node;

    // Reflects proxy (a copy of entry's far geometry) into the frame when the
    // entry belongs to a mirrored member.
    virtual void member_into_frame(incidence_entry*, geometry_proxy&) {}
    // The same, also adjusting the constraint's value (value in/out) and
    // possibly flipping its dimension end's side word: 1 when it flipped.
    virtual int member_into_frame_with_value(incidence_entry*, geometry_proxy&, double&) { return 0; }
    // The geometry the constructions move.
    virtual node_geometry* frame_geometry() { return nullptr; }
    // Ties the members' radii to the far node of an equal-radius constraint.
    virtual void tie_radii(g_node*) {}
};
