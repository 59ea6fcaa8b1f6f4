// Second derivatives of term rows for the drag driver's optimality system.

#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "model/d_node.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric/terms/dimension_ends.h"

void dimension_term::add_second_derivatives(num_matrix& h, const num_vector&, int row)
{
    if (row != 0 || !is_objective())
        return;
    numeric_subsystem* s = subsystem();
    d_node* d = dimension();
    // The squared distance: 2.0 at (0, 0) and (1, 1) of both ends' own
    // blocks; the cross block stays zero (the partner does not move).
    for (int end = 0; end < 2; ++end) {
        numeric_geometry_entry* e = s->entry_of(end_geometry(d, end));
        if (!e)
            continue;
        for (int k = 0; k < 2 && k < e->freedom_count(); ++k) {
            if (e->freedom_state(k) != freedom_free)
                continue;
            const int v = e->variable_slot(k);
            if (v >= 0 && v < h.rows() && v < h.cols())
                h.at(v, v) += 2.0;
        }
    }
}
