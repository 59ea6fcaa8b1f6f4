// The numeric step at the end of a resolving pass: the part around an
// unresolved node is analysed as a numeric subsystem and, by the outcome,
// left to the other solvers, taken over by a numeric cluster, or marked over
// defined by an overdefined cluster.

#include "constructive/composites/composite_nodes.h"
#include "evaluation/solver_services.h"
#include "interface/zem_codes.h"
#include "model/abort_poll.h"
#include "model/g_node.h"
#include "model/system_core.h"
#include "numeric/subsystem/numeric_subsystem.h"

#include <memory>

namespace solver_services {

int analyse_numerically(system_core& core, g_node* g, int option, int mode, int analyse_unsolved,
                        int analyse_overdefined, int pass)
{
    auto s = std::make_unique<numeric_subsystem>(g, option);
    int near_rank = 1;
    const int outcome = s->analyse(nullptr, analyse_overdefined, analyse_unsolved, mode, &near_rank);
    if (abort_poll(0)) {
        s->move_members_to(&core.work_lists[2]);
        return -1;
    }
    // A part the analysis did not read for its size is not solved, like a
    // well-defined part without numerical solving: it reads non algebraic.
    const int unread = s->beyond_dense_limit;
    switch (unread ? 1 : outcome) {
    case 1:
        if (unread ||
            (!core.solve_non_algebraic && !s->requires_numeric() && core.solve_mode != ZEM_RELAXATION_SOLVE)) {
            if (pass)
                s->release_members(&core.fourth_work_list, &core.geometry_list);
            else
                s->move_members_to(&core.work_lists[2]);
            return 0;
        }
        {
            numeric_subsystem* owned = s.release();
            auto* cluster = new numeric_cluster_node(owned, &core.work_lists[1]);
            cluster->sequence = core.next_node_number++;
            owned->transfer_to_cluster(&core.work_lists[1], &core.geometry_list);
        }
        return 1;
    case 2:
        new overdefined_cluster_node(s.release(), &core.work_lists[1], &core.fourth_work_list);
        return 2;
    default:
        // A part whose rows all take part in one dependency is over defined
        // throughout: its cluster solves it where the rows hold together.
        if (s->dependent_throughout && core.solve_non_algebraic &&
            s->member_count() <= numeric_subsystem::dense_member_limit) {
            new overdefined_cluster_node(s.release(), &core.work_lists[1], &core.fourth_work_list);
            return 2;
        }
        s->move_members_to(&core.work_lists[2]);
        return 0;
    }
}

}  // namespace solver_services
