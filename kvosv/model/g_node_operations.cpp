// The base bodies of the g_node virtual operations, the graph walk and the
// status spreads.

#include "geometry/geometry_reports.h"
#include "interface/frustum.h"
#include "interface/zem_codes.h"
#include "model/constraint_node.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/pointer_stack.h"
#include "model/system_core.h"
#include "model/system_state.h"
#include "model/traversal_filter.h"
#include "model/v_node.h"


void g_node::destroy()
{
    while (incidence_entry* e = incidence->first_entry())
        e->constraint->erase();
    incidence.reset();
    if (system_core* core = system())
        if (!geometry_is_fixed())
            core->erase_attached_d_nodes(this);
    if (second_incidence) {
        while (incidence_entry* e = second_incidence->first_entry())
            e->constraint->erase();
        second_incidence.reset();
    }
    free_members();
    refresh_hook.reset();
    geometry.reset();
    drag_data.reset();
    remove_and_delete();
}

void g_node::release_solver_data()
{
    if (geometry_is_fixed()) {
        destroy();
        return;
    }
    free_members();
    drag_data.reset();
    composite = nullptr;
    refresh_hook.reset();
}

int g_node::geometry_is_fixed() { return geometry ? geometry->is_fixed() : 1; }

int g_node::composite_kind() { return composite ? composite->composite_kind() : 0; }

int g_node::flip_solve_mark()
{
    solve_mark = ((solve_mark - 1) ^ 1) + 1;
    return solve_mark;
}

void g_node::combine_reported_status(int code)
{
    if (is_fixed())
        code = G_FIXED;
    else if (is_frozen())
        code = G_FROZEN;
    combine_status(code);
}

void g_node::mark_not_changed()
{
    if (!is_fixed())
        reset_geometry_transform();
    lower_status(6);
    for_each_active_entry(second_incidence.get(), [](incidence_entry* e) { e->constraint->lower_status(6); });
}

void g_node::mark_not_consistent()
{
    lower_status(5);
    for_each_active_entry(second_incidence.get(), [](incidence_entry* e) { e->constraint->lower_status(5); });
    for (int i = 0; members && members[i]; ++i)
        if (g_node* owner = members[i]->owner_node())
            owner->mark_not_consistent();
}

int g_node::has_direction()
{
    int k = kind();
    return k == 1 || k == 3 || k == 4 || k == 5;
}

int g_node::is_fixed_geometry() { return is_fixed(); }

int g_node::placement_freedoms(int& count)
{
    if (is_fixed() || is_frozen()) {
        count = 0;
        int k = kind();
        // Position freedoms of the type: none for a line's direction alone.
        return k == 1 ? 1 : k == 0 || k == 2 || k == 3 || k == 4 || k == 5 || k == 6 ? 2 : 0;
    }
    count = freedoms;
    return 0;
}

void g_node::swap_status()
{
    if (previous_status != status) {
        int s = status;
        status = previous_status;
        previous_status = s;
    }
    int r = reported_status;
    reported_status = previous_reported_status;
    previous_reported_status = r;
    int u = underdefined;
    underdefined = previous_underdefined;
    previous_underdefined = u;
}

void g_node::save_status()
{
    previous_status = status;
    previous_reported_status = reported_status;
    previous_underdefined = underdefined;
}

void g_node::classify_definition(int mode)
{
    int c = 0;
    if (mode == 2)
        c = is_not_geometry() ? 0 : moved_freedom_mask(geometry.get());
    if (c <= 0) {
        status = 8;
    } else {
        status = 9;
        underdefined = c;
    }
}

int g_node::compare_order(g_node* other)
{
    if (other->is_variable_node())
        return -other->compare_order(this);
    int mine = is_not_geometry();
    int theirs = other->is_not_geometry();
    if (mine && theirs)
        return 0;
    if (mine)
        return -1;
    if (theirs)
        return 1;
    return compare_geometries(geometry.get(), other->geometry.get());
}

void g_node::reset_for_evaluation()
{
    if (!is_not_geometry())
        if (frustum_geometry* g = frustum())
            g->reset_active_transform();
    previous_status = status;
    previous_reported_status = reported_status;
    reported_status = is_fixed() ? G_FIXED : is_frozen() ? G_FROZEN : 0;
    level = moved_index = node_id = -1;
    resolve_weight = 0.0;
    previous_underdefined = underdefined;
    underdefined = 0;
    status = 1;
    solve_state = 0;
    solve_mark = 0;
    numeric_entry = nullptr;
    composite = nullptr;
    // The node owns its drag record and refresh hook: an evaluation that
    // forgets them frees them.
    drag_data.reset();
    refresh_hook.reset();
    count_statistics();
}

void g_node::count_statistics()
{
    system_state* state = current_system::state;
    if (!state)
        return;
    state->count_geometry_kind(kind());
    if (is_fixed())
        ++state->fixed_geometries;
    else if (is_frozen())
        ++state->frozen_geometries;
}

void g_node::traverse(traversal_filter* filter, incidence_entry* come_from, std::uint32_t bits)
{
    if (filter) {
        std::uint32_t bit = filter->mark.bit();
        if (!bit || (marks & bit))
            return;
        marks |= bit;
        if (!filter->visit(this))
            return;
    } else {
        if (!bits || (marks & bits) == 0)
            return;
        marks &= ~bits;
    }
    for_each_entry(incidence.get(), [&](incidence_entry* e) {
        if (e == come_from)
            return;
        d_node* d = e->constraint->as_d_node();
        if (d && d->joins_set_members())
            return;
        if (e->partner && (!filter || filter->follow_entry(e)))
            if (g_node* far = e->partner->node())
                far->traverse(filter, e->partner, bits);
        if (incidence_entry* link = e->constraint->variable_link) {
            if (!filter || filter->follow_variable(link))
                if (v_node* v = e->constraint->variable())
                    v->traverse(filter, nullptr, bits);
        } else if (incidence_entry* group = d ? d->group_entry() : nullptr) {
            // A distance member leads on to its group node.
            if (g_node* owner = group->owner_list()->owner)
                owner->traverse(filter, group, bits);
        }
    });
    for (int i = 0; members && members[i]; ++i)
        if (!filter || filter->follow_member(members[i]))
            members[i]->traverse(filter, nullptr, bits);
    if (g_node* s = source_node())
        if (!filter || filter->follow_linked(this))
            s->traverse(filter, nullptr, bits);
    if (g_node* l = linked_node())
        if (!filter || filter->follow_base(this))
            l->traverse(filter, nullptr, bits);
    if (composite)
        if (!filter || filter->follow_owner_composite(this))
            composite->traverse(filter, nullptr, bits);
    if (g_node* owner = owner_node())
        if (!filter || filter->follow_owner(owner))
            owner->traverse(filter, nullptr, bits);
    for_each_active_entry(second_incidence.get(), [&](incidence_entry* e) {
        if (filter)
            filter->notice_second_entry(e->constraint);
        if (incidence_entry* link = e->constraint->variable_link)
            if (!filter || filter->follow_variable(link))
                if (v_node* v = e->constraint->variable())
                    v->traverse(filter, nullptr, bits);
    });
    // Ring members lead on to the ring's next member.
    for_each_entry(incidence.get(), [&](incidence_entry* e) {
        d_node* d = e->constraint->as_d_node();
        if (!d || !d->is_ring_member())
            return;
        if (filter) {
            if (g_node* n = filter->continue_from_edge(e))
                n->traverse(filter, nullptr, bits);
            return;
        }
        if (d_node* head = d->ring_next()) {
            if (g_node* n = head->first_g_node())
                n->traverse(nullptr, nullptr, bits);
            if (g_node* n = head->second_g_node())
                n->traverse(nullptr, nullptr, bits);
        }
    });
}

int g_node::output_results()
{
    if (int fixed = geometry_is_fixed())
        return fixed;
    if (is_not_geometry())
        return 1;
    return report_geometry_result(geometry.get());
}

void g_node::report_status()
{
    if (geometry_is_fixed())
        return;
    report_g_status(previous_reported_status, reported_status, geometry.get());
    report_underdefined_status(previous_underdefined, underdefined, geometry.get());
}

void g_node::update_transform()
{
    if (geometry_is_fixed() || is_not_geometry())
        return;
    frustum_geometry* g = frustum();
    transform2* t = g ? g->active_transform() : nullptr;
    if (!t)
        return;
    transform2 inverse;
    inverse.set_inverse(*t);
    *t = inverse;
}

void g_node::notify_hide()
{
    for_each_active_entry(incidence.get(), [](incidence_entry* e) {
        if (d_node* d = e->constraint->as_d_node())
            d->hide_notice();
    });
}

void g_node::notify_show()
{
    for_each_active_entry(incidence.get(), [](incidence_entry* e) {
        if (d_node* d = e->constraint->as_d_node())
            d->show_notice();
    });
}

void g_node::move_geometry(const transform2& t)
{
    if (is_not_geometry())
        return;
    if (frustum_geometry* g = frustum())
        if (transform2* active = g->active_transform())
            t.compose_onto(*active);
}

void g_node::reset_geometry_transform()
{
    if (is_not_geometry())
        return;
    if (frustum_geometry* g = frustum())
        g->reset_active_transform();
}

int g_node::mark_solved()
{
    status = 7;
    int answer = propagate_status(7);
    solve_mark = -1;
    return answer;
}

int g_node::note_change(int new_level)
{
    change_level = new_level;
    if (is_not_geometry() || !is_fixed()) {
        previous_reported_status = reported_status;
        previous_underdefined = underdefined;
        reported_status = 0;
        underdefined = 0;
        report_status();
        previous_reported_status = 0;
        previous_underdefined = 0;
    }
    if (frustum_geometry* g = frustum())
        g->first_transform.set_identity();
    for_each_entry(incidence.get(), [&](incidence_entry* e) { e->constraint->note_change(new_level); });
    for_each_entry(second_incidence.get(), [&](incidence_entry* e) { e->constraint->note_change(new_level); });
    if (g_node* owner = owner_node())
        return owner->note_change(new_level);
    return 0;
}

void g_node::mark_under_defined() { status = 9; }

void g_node::revive_constraints()
{
    for_each_active_entry(incidence.get(), [](incidence_entry* e) { e->constraint->revive(); });
}
