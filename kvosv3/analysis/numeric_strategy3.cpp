// The numeric strategy of the constraint strategy chooser: the end of the
// constraint that may move is placed by the equation system of its attached
// constraints.

#include "analysis/analysis_services3.h"

#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/incidence_entry3.h"
#include "model/pointer_stack3.h"

int place_numerically(d_node* d)
{
    if (!d)
        return 0;
    g_node* ends[2] = {d->first_current(), d->second_current()};
    g_node* moving = nullptr;
    for (g_node* g : ends)
        if (g && !g->is_pinned(0)) {
            moving = g;
            break;
        }
    if (!moving)
        return 0;
    pointer_stack3 entries;
    int n = 0;
    for (incidence_entry3_iterator it(moving->incidence()); it.current() && n < moving->degree; it.next(), ++n) {
        // The system holds every partner where it stands: a partner that is
        // neither pinned nor placed yet (a member of a part still to be
        // placed) would pin the node to geometry that has not been solved.
        const g_node* partner = d_node::far_end(it.current());
        if (partner && !partner->is_pinned(0) && !partner->is_settled())
            return 0;
        entries.push(it.current());
    }
    if (entries.count() == 0)
        return 0;
    return moving->place_numerically(entries, 0);
}
