// The numeric strategy of the constraint strategy chooser: the end of the
// constraint that may move is placed by the equation system of its attached
// constraints. The chooser's tests only answer: the trial placement is taken
// back (the node's motion, scale and status, its radius node's status and its
// constraints' statuses), so the node is still to be placed by the loop.

#include "analysis/analysis_services3.h"

#include "analysis/walk_equation_system.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/incidence_entry3.h"
#include "model/pointer_stack3.h"
#include "model/r_node3.h"
#include "placement/rigid_transform3.h"

#include <vector>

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
    bool far_held = false;
    for (incidence_entry3_iterator it(moving->incidence()); it.current() && n < moving->degree; it.next(), ++n) {
        // The system holds every partner where it stands: a partner that is
        // neither pinned nor placed yet (a member of a part still to be
        // placed) would pin the node to geometry that has not been solved.
        // The constraint asked about is the one exception: its far end is
        // the other element of a joint, held where it stands for the test.
        const g_node* partner = d_node::far_end(it.current());
        if (partner && !partner->is_pinned(0) && !partner->is_settled()) {
            if (it.current()->constraint != d)
                return 0;
            far_held = true;
        }
        entries.push(it.current());
    }
    if (entries.count() == 0)
        return 0;
    // A rule's joint between two elements of a part whose far element is held
    // where it happens to stand: only a trial that leaves the node no freedom
    // tells that the node is placed by its own ties. One that leaves it free
    // (a point of a part on a wall, 1 from another element not yet placed)
    // only found some place where the joint holds for now; suspending the
    // joint would drop the tie that keeps the element where its part puts it,
    // and the part's fit would find its elements apart.
    if (far_held && d->is_grouped()) {
        list_equation_system trial(moving, &entries, nullptr);
        double conditioning = 0.0;
        if (trial.check(&conditioning) != 1 || conditioning == 0.0 ||
            trial.equation_count() < trial.variable_count())
            return 0;
    }
    geometry_cache3& geometry = moving->geometry;
    const rigid_transform3* start = geometry.current_transform();
    const rigid_transform3 motion = start ? *start : rigid_transform3();
    const double scales[2] = {geometry.scale[0], geometry.scale[1]};
    const std::int32_t status = moving->status();
    const std::int32_t radius_status = moving->radius_node ? moving->radius_node->status() : 0;
    std::vector<std::pair<d_node*, std::int32_t>> statuses;
    for (int i = 0; i < entries.count(); ++i) {
        void* p = nullptr;
        entries.get(&p, i);
        d_node* c = static_cast<incidence_entry3*>(p)->constraint;
        statuses.emplace_back(c, c->status());
    }
    int answer = moving->place_numerically(entries, 0);
    // The system gives a coincidence of one kind and a parallel no row: a
    // trial that met the others by moving the node off such a tie (a face
    // off the wall it lies on, to meet a joint to an element held where it
    // happens to stand) placed nothing, and tells nothing of the joint.
    if (answer)
        for (const auto& s : statuses)
            if ((s.first->is_same_kind_pair() || s.first->kind() == ZEM3_PARALLEL) && !s.first->is_satisfied())
                answer = 0;
    if (start)
        geometry.set_transform(motion);
    geometry.scale[0] = scales[0];
    geometry.scale[1] = scales[1];
    moving->set_status(status);
    if (moving->radius_node)
        moving->radius_node->set_status(radius_status);
    for (const auto& s : statuses)
        s.first->set_status(s.second);
    return answer;
}
