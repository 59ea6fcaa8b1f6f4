#pragma once
// One constraint seen from the geometry being placed: what every construction
// reads. Callers build them on the stack, one per constraint.

#include "model/dimension_end.h"
#include "model/node_geometry.h"

struct placement_constraint {
    frustum_geometry* moving = nullptr;   // the geometry the construction moves
    frustum_geometry* solved = nullptr;   // the solved geometry the constraint refers to
    dimension_end* dimension = nullptr;   // the constraint's dimension end, or null
    int moving_at_first_end = 1;          // 1 when moving is the constraint's first end
    int configuration = 0;                // the constraint's configuration code
    double value = 0.0;                   // a distance, or an angle in radians
    frustum_geometry* partner = nullptr;  // third geometry of a symmetric relation

    // The dimension end's side word; 0 without a dimension end.
    int side() const { return dimension ? dimension->sense : 0; }
    // The value when the side word is 1, else its negation.
    double signed_value() const { return side() == 1 ? value : -value; }
    // The same constraint seen from the solved geometry.
    placement_constraint reversed() const
    {
        placement_constraint r = *this;
        r.moving = solved;
        r.solved = moving;
        r.moving_at_first_end = moving_at_first_end ? 0 : 1;
        return r;
    }
};
