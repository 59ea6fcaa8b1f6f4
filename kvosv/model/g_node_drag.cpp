// The drag of a geometry node: a node held by a drag partner moves the
// partner onto its target (the constraints then pull the node there); a
// node without one is moved itself.

#include "model/g_node.h"
#include "model/node_geometry.h"
#include "model/transform2.h"

int g_node::apply_drag(int, const transform2& t)
{
    if (g_node* p = drag_partner()) {
        auto* held = p->frustum() ? dynamic_cast<point_geometry*>(p->frustum()) : nullptr;
        frustum_geometry* own = frustum();
        if (!held || !own)
            return 0;
        vector2 at;
        own->position(at, 0);
        t.apply_to_point(at);
        held->point = at;
    } else {
        move_geometry(t);
        moved = 1;
    }
    set_drag_state(6);
    return 1;
}
