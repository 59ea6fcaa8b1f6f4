// The tangency descriptors the side tests of the reduction rules compare.

#include "evaluation/reduction_support.h"
#include "geometry/geometry_object_moves.h"

namespace reduction {

// Fills a descriptor for one incidence entry from the placed geometry at its own and its far end.
// A missing node or frustum leaves that field as constructed, as does a constraint that is not a
// d_node.
tangency_descriptor describe_tangency(incidence_entry* e)
{
    tangency_descriptor t;
    g_node* own = e->node();
    g_node* far = e->other_node();
    if (own && own->frustum())
        t.own = read_placed_geometry(*own->frustum()).seen();
    if (far && far->frustum())
        t.far = read_placed_geometry(*far->frustum()).seen();
    if (d_node* d = e->constraint->as_d_node()) {
        t.end = d->measuring_end_object();
        t.first = d->first_entry == e;
        t.side_word = d->current_configuration();
    }
    return t;
}

}  // namespace reduction
