// Committing a resolved geometry node to its construction and placing it when
// the system is solved: form_composites, start_construction,
// close_constraints (with the hand-over of a fixed node's constraints) and
// solve_cluster with the radius dimensions and the distance-parallel check.

#include "constructive/composites/fitted_side_starts.h"
#include "constructive/composites/rigid_set_node.h"
#include "constructive/constructions/dispatch.h"
#include "constructive/placement/node_moves.h"
#include "constructive/resolve/resolve_analysis.h"
#include "evaluation/solver_services.h"
#include "geometry/geometry_object_predicates.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/engine_settings.h"
#include "model/entry_buffer.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/pointer_stack.h"
#include "model/r_node.h"
#include "model/system_core.h"

#include <cmath>
#include <vector>

namespace {

// Two kind values count as circles here, but apply_radius_dimensions later sets a radius only on
// kind 2, so the variant keeps its size.
int is_circle_kind(int k) { return k == 2 || k == geometry_type_circle_variant; }

// Constraints the construction does not place by: radius ties and dependences.
int skipped_in_construction(int d_type)
{
    // solve_cluster handles these types apart from placement: equal radius, 19 and 20 rescale the
    // node's geometry from the far node, and a dependence only sets a flag.
    return d_type == ZEM_EQUAL_RADIUS || d_type == ZEM_DEPENDENCE || d_type == 19 || d_type == 20;
}

// Returns a snapshot of the active entries. Callers hide, move or retire entries while looping,
// which would disturb a walk over the live list.
entry_buffer active_entries(g_node* g)
{
    entry_buffer out;
    for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) { out.push_back(e); });
    return out;
}

// The proxy of statuses 1-3 that takes over part of the node's constraints
// before the node itself is constructed.
void make_status_proxy(g_node* g, int status, g_node_list* geometry_nodes, node_list* internal_d_nodes)
{
    const int k = g->kind();
    // Status 1 covers two cases by kind: a line gets a parallel proxy, a circle an equal radius
    // proxy. Any other kind gets no proxy.
    if (status == 1) {
        if (k == ZEM_LINE)
            g->make_parallel_proxy(geometry_nodes, internal_d_nodes);
        else if (is_circle_kind(k))
            g->make_equal_radius_proxy(geometry_nodes, internal_d_nodes, 1);
    } else if (status == 2) {
        g->make_concentric_proxy(geometry_nodes, internal_d_nodes);
    } else if (status == 3) {
        g->make_ellipse_radius_proxy(geometry_nodes, internal_d_nodes);
    }
}

// A fixed node keeps one link: its constraints go to the node it is rigidly
// tied to, or become protected relations between its neighbours.
void hand_constraints_over(g_node* g)
{
    const entry_buffer entries = active_entries(g);
    // With no entry or a single one there is nothing to hand over.
    if (entries.size() < 2)
        return;
    // The first rigid link found decides. Every other entry moves to its far node, except those
    // that already lead there, which would otherwise join that node to itself.
    for (incidence_entry* e : entries) {
        d_node* d = e->constraint->as_d_node();
        if (!d || !d->is_rigid_link())
            continue;
        g_node* f = e->other_node();
        if (!f)
            continue;
        for (incidence_entry* o : entries)
            if (o != e && o->other_node() != f)
                o->move_to(f);
        return;
    }
    // Without a rigid link, the first neighbour of the same dispatch kind stands in for this node.
    // If there is none, the constraints stay as they are.
    incidence_entry* first_same = nullptr;
    for (incidence_entry* e : entries)
        if (g_node* f = e->other_node(); f && f->dispatch_kind() == g->dispatch_kind()) {
            first_same = e;
            break;
        }
    if (!first_same)
        return;
    g_node* f = first_same->other_node();
    system_core* core = g->system();
    const engine_settings& s = active_settings();
    for (incidence_entry* e : entries) {
        if (e == first_same)
            continue;
        g_node* other = e->other_node();
        d_node* d = e->constraint->as_d_node();
        if (!other || !d || !f->frustum() || !other->frustum() || !core)
            continue;
        // The relation is read from the present geometry, not copied from the constraint. If f and
        // other are both perpendicular to this line, they are parallel to each other, so
        // ZEM_PARALLEL is made although both constraints say perpendicular. The value -1 means no
        // relation held within the resolutions, and nothing is added.
        int made = -1;
        if (f->has_direction() && (d->d_type == ZEM_PERPENDICULAR || d->d_type == ZEM_PARALLEL)) {
            if (are_parallel(*f->frustum(), *other->frustum(), s.res_linear, s.res_angular))
                made = ZEM_PARALLEL;
            else if (are_perpendicular(*f->frustum(), *other->frustum(), s.res_linear, s.res_angular))
                made = ZEM_PERPENDICULAR;
        } else if (f->has_center_point() && d->d_type == ZEM_CONCENTRIC &&
                   positions_coincide(*f->frustum(), *other->frustum(), s.res_linear, s.res_angular)) {
            made = ZEM_CONCENTRIC;
        }
        if (made >= 0)
            if (d_node* n = f->add_d(other, made, &core->internal_d_node_list, nullptr, 0))
                n->flags |= d_node::protected_flag;
    }
    incidence_entry* keep = entries.front();
    for (incidence_entry* e : entries) {
        if (e == keep)
            continue;
        d_node* d = e->constraint->as_d_node();
        if (!d)
            continue;
        // Constraints that are not main are erased outright, while main ones stay in existence and
        // only have their ends hidden.
        if (d->is_not_main())
            d->erase();
        else
            d->hide_ends();
    }
}

// The radius dimensions of the second list; 0 when they fail.
int apply_radius_dimensions(g_node* g)
{
    frustum_geometry* geo = g->frustum();
    if (!geo)
        return 1;
    std::vector<constraint_node*> radii;
    for_each_entry(g->second_incidence.get(), [&](incidence_entry* e) {
        if (e->constraint && e->constraint->is_r_node())
            radii.push_back(e->constraint);
    });
    const double lin = active_settings().res_linear;
    const int k = g->kind();
    if (is_circle_kind(k)) {
        // A circle is resized only by exactly one radius constraint that has reached status 7, the
        // code form_composites gives it. In other cases the circle keeps its radius, and that is
        // no failure.
        if (k != 2 || radii.size() != 1 || radii[0]->status != 7)
            return 1;
        constraint_node* r = radii[0];
        r_node* radius = r->as_r_node();
        // The value comes from the radius node if there is one, otherwise from the end object.
        // With neither it reads 0.0, which a positive res_linear rejects below with status 5.
        const double value = radius ? radius->value() : r->end_object ? r->end_object->value() : 0.0;
        if (value < lin) {
            r->status = 5;
            return 0;
        }
        geo->set_circle_radius(value);
        return 1;
    }
    if (k != 3)
        return 1;
    if (radii.size() > 2)
        return 0;
    // The post-increment lets the first radius of each type pass and catches the second: one major
    // and one minor are accepted, two majors return 0. This runs before any value is applied, so a
    // refused set leaves the ellipse untouched.
    int seen_major = 0, seen_minor = 0;
    for (constraint_node* r : radii) {
        if ((r->d_type == ZEM_MAJOR_RADIUS && seen_major++) || (r->d_type == ZEM_MINOR_RADIUS && seen_minor++))
            return 0;
    }
    for (constraint_node* r : radii) {
        const double value = r->end_object ? r->end_object->value() : 0.0;
        // A radius below res_linear (negative included) is not applied: the
        // ellipse keeps a positive radius that later moves can divide by.
        if (value < lin) {
            r->status = 5;
            continue;
        }
        if (r->d_type == ZEM_MAJOR_RADIUS)
            geo->set_major_radius(value);
        else if (r->d_type == ZEM_MINOR_RADIUS)
            geo->set_minor_radius(value);
    }
    return 1;
}

// A line with a distance to a line and a parallel to its parallel proxy:
// 0 when the two lines are not parallel (marked over defined).
int distance_parallel_check(g_node* g, incidence_entry* a, incidence_entry* b)
{
    // Orders the pair by type code so that the parallel constraint can be looked for in b alone,
    // whichever order the entries came in.
    if (a->constraint->d_type > b->constraint->d_type)
        std::swap(a, b);
    d_node* low = a->constraint->as_d_node();
    if (!low || !low->both_ends_lines() || b->constraint->d_type != ZEM_PARALLEL)
        return 1;
    g_node* far_a = a->other_node();
    g_node* far_p = b->other_node();
    // The pattern applies only when the parallel leads to this line's own proxy, whose linked_node
    // is its source. Any other arrangement passes the check unexamined.
    if (!far_a || !far_p || far_a->kind() != 1 || far_p->kind() != 1 || far_p->linked_node() != g)
        return 1;
    const engine_settings& s = active_settings();
    if (are_parallel(*far_a->frustum(), *far_p->frustum(), s.res_linear, s.res_angular))
        return 1;
    g->status = 3;
    far_a->status = 3;
    a->constraint->status = 3;
    b->constraint->status = 3;
    return 0;
}

}  // namespace

// Analyses the node's freedoms and commits it by the resulting status. Statuses 5, 6, 7, 14 and 15
// hand over to composites or clusters; the others go on to start_construction, with a proxy made
// first for 1 to 3. Returns 1 when the node was committed and 0 when it was not.
int g_node::form_composites(g_node_list* solved, g_node_list* geometry_nodes, node_list* internal_d_nodes,
                            int* next_number)
{
    pointer_stack entries;
    const int status_found = analyse_node_freedoms(this, nullptr, &entries, 1);
    solve_state = status_found;
    if (status_found == 0)
        return 0;
    if (status_found == 6)
        return make_symmetric_composite(solved, geometry_nodes, next_number);
    if (status_found == 7)
        return make_symmetric_pair_composite(solved, geometry_nodes, internal_d_nodes, next_number);
    if (status_found == 5)
        return make_rigid_set_node(solved, geometry_nodes, entries, next_number);
    // Both statuses end in a numeric cluster; 14 also needs the parallel proxy, which must exist
    // before the cluster is made.
    if (status_found == 14 || status_found == 15) {
        if (status_found == 14)
            make_parallel_proxy(geometry_nodes, internal_d_nodes);
        return make_numeric_cluster(solved, geometry_nodes, next_number);
    }
    if (status_found >= 1 && status_found <= 3)
        make_status_proxy(this, status_found, geometry_nodes, internal_d_nodes);
    const int n = start_construction();
    // A refused construction leaves the node in its list with its status unchanged, but
    // solve_state already holds the analysis result.
    if (n < 0)
        return 0;
    construction_state = n;
    status = 7;
    close_constraints(7);
    // The counter records the order of commitment: at 5, this node gets 5 and the next one 6.
    if (next_number)
        sequence = (*next_number)++;
    if (solved)
        move_to_list(solved);
    for_each_active_entry(second_incidence.get(), [](incidence_entry* e) {
        if (e->constraint && e->constraint->is_r_node()) {
            e->constraint->status = 7;
            e->constraint->retire();
        }
    });
    if (geometry_nodes)
        notify_constraints(geometry_nodes);
    return 1;
}

// Builds a rigid set from the exits. The sequence number is taken only after prepare succeeds, so
// a failed set is destroyed without using one up.
int g_node::make_rigid_set_node(g_node_list* placed, g_node_list* geometry_nodes, pointer_stack& exits,
                                int* next_number)
{
    if (exits.count() == 0)
        return 0;
    auto* set = new rigid_set_node(exits, placed, solve_state_data);
    if (!set->prepare(geometry_nodes)) {
        set->destroy();
        return 0;
    }
    if (next_number)
        set->sequence = (*next_number)++;
    return 1;
}

// Chooses the construction by the number of placing constraints. Returns 0 when nothing needs
// constructing and -1 for more than three; form_composites treats a negative result as a refusal.
int g_node::start_construction()
{
    // Without an equation (radius dimensions and constraints that are not
    // protected) nothing needs constructing.
    if (removed_freedoms() == 0)
        return 0;
    entry_buffer usable;
    for (incidence_entry* e : active_entries(this))
        if (!skipped_in_construction(e->constraint->d_type))
            usable.push_back(e);
    if (usable.empty())
        return 0;
    if (usable.size() > 3)
        return -1;
    // The flag is 1 when the radius is not free. solve_cluster passes the same value to
    // place_from_two, so both stages must derive it alike.
    const int flag = has_free_radius() ? 0 : 1;
    if (usable.size() == 1)
        return construct_for_constraint(usable[0], flag);
    if (usable.size() == 2)
        return resolve_pair_for_node(usable[0], usable[1], flag);
    return resolve_triple_for_node(usable[0], usable[1], usable[2]);
}

// Gives the node's active constraints their final code and retires them. A fixed or frozen node
// overrides the code passed in with 4.
void g_node::close_constraints(int code)
{
    if (is_fixed() || is_frozen())
        code = 4;
    g_node* owner = owner_node();
    if ((is_fixed() || is_frozen() || (owner && owner->is_fixed())) && incidence && incidence->active_count > 1)
        hand_constraints_over(this);
    // The entries are read afresh because the hand-over may have moved or hidden some of them;
    // only those still active here are closed.
    for (incidence_entry* e : active_entries(this)) {
        e->constraint->status = code;
        if (e->partner && !e->partner->hidden)
            e->partner->hide();
        e->constraint->retire();
    }
}

// Places a node that form_composites committed, and returns 0 only when a placement routine fails
// or more than three constraints place it. Conflicts in dimensions are reported through status
// while the return value stays 1.
int g_node::solve_cluster(int, int direction, int moved_request)
{
    revive_constraints();
    if (status != 7 || is_fixed() || is_frozen() || construction_state == -1)
        return 1;
    const entry_buffer entries = active_entries(this);
    // A failed check has already set status 3 on both lines and both constraints, so the node is
    // left unplaced.
    if (kind() == 1 && entries.size() == 2 && !distance_parallel_check(this, entries[0], entries[1]))
        return 1;
    // Dimensions are applied before the radius ties and the placement, which work on the resulting
    // size. A failure is only remembered here: the node is still placed and gets status 5
    // afterwards.
    const int radius_ok = apply_radius_dimensions(this);
    entry_buffer placing;
    int dependence = 0;
    for (incidence_entry* e : entries) {
        const int t = e->constraint->d_type;
        g_node* far = e->other_node();
        frustum_geometry* g = frustum();
        if (t == ZEM_EQUAL_RADIUS || t == 19 || t == 20) {
            if (g && far && far->frustum()) {
                transform2* active = g->active_transform();
                if (active) {
                    if (t == ZEM_EQUAL_RADIUS)
                        scale_radius(*g, *far->frustum(), *active);
                    else if (t == 19)
                        scale_major_radius(*g, *far->frustum(), *active);
                    else
                        scale_minor_radius(*g, *far->frustum(), *active);
                }
            }
        } else if (t == ZEM_DEPENDENCE) {
            dependence = 1;
        } else {
            placing.push_back(e);
        }
    }
    // The side starts are told which constraints will place the node before any placement changes
    // its geometry.
    if (system_core* core = system())
        if (core->side_starts)
            core->side_starts->starting(this, placing, dependence);
    int answer = 0;
    switch (placing.size()) {
    case 0:
        // With only a dependence left, the position comes from the application, and the transform
        // is reset so that no earlier move is added to it.
        if (dependence) {
            refresh_from_application();
            reset_geometry_transform();
        }
        break;
    case 1:
        answer = place_from_one(placing[0], direction);
        break;
    case 2:
        answer = place_from_two(placing[0], placing[1], direction, has_free_radius() ? 0 : 1);
        break;
    case 3:
        answer = place_from_three(placing[0], placing[1], placing[2], direction);
        break;
    default:
        answer = -1;
    }
    if (answer < 0)
        return 0;
    mark_under_defined();
    if (!radius_ok) {
        status = 5;
        return 1;
    }
    if (moved_request) {
        frustum_geometry* g = frustum();
        transform2* active = g ? g->active_transform() : nullptr;
        // An identity transform does not prove that the node stood still, so fixed geometry counts
        // as moved, and so does a node with a dependence whose second node is a far node that
        // moved.
        if (active && !active->is_identity()) {
            moved = 1;
        } else if (geometry_is_fixed()) {
            moved = 1;
        } else {
            for (incidence_entry* e : entries) {
                d_node* d = e->constraint->as_d_node();
                g_node* far = e->other_node();
                if (d && d->d_type == ZEM_DEPENDENCE && far && d->second_g_node() == far && far->moved) {
                    moved = 1;
                    break;
                }
            }
        }
    }
    return 1;
}
