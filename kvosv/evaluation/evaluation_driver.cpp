// The evaluation driver: the stage chains of evaluate and re_evaluate, the
// rebuild of the work lists, reset, undo and abandon, the solving passes, the
// classification, the end stage with statuses, consistency and reports, and
// the constraint balance.

#include "constructive/composites/fitted_side_starts.h"
#include "constructive/composites/merged_cluster_nodes.h"
#include "evaluation/evaluation_lists.h"
#include "geometry/geometry_moves.h"
#include "geometry/geometry_predicates.h"
#include "interface/zem_codes.h"
#include "model/abort_poll.h"
#include "model/constraint_node.h"
#include "model/chirality.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/e_node.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/node_heap.h"
#include "model/node_mark.h"
#include "model/r_node.h"
#include "model/read_ahead.h"
#include "model/system_core.h"
#include "model/system_state.h"
#include "model/traversal_filter.h"
#include "model/v_node.h"

#include <cstdint>
#include <vector>

using evaluation::append_all;
using evaluation::for_each_as;
using evaluation::move_to_back;

namespace {

void delete_records(node_list& list)
{
    while (node_link* n = list.first())
        n->remove_and_delete();
}

void erase_constraints(node_list& list)
{
    while (node_link* n = list.first())
        static_cast<constraint_node*>(n)->erase();
}

template <class F>
void for_each_g(const g_node_list& list, F f)
{
    for_each_as<g_node>(list, f);
}

// In list order, reading ahead the records of the nodes a few places on.
template <class F>
void for_each_g_ahead(const g_node_list& list, read_ahead::reach r, F f)
{
    list.for_each_read_ahead(r, f);
}

template <class F>
void for_each_c(const node_list& list, F f)
{
    for_each_as<constraint_node>(list, f);
}

// A node made by the application (not by the engine).
int is_application_node(g_node* g) { return !g->geometry_is_fixed(); }

// The driven end of ZEM_DEPENDENCE constraints: the number of them (the
// second end of the constraint is the driven one).
int dependence_count(g_node* g)
{
    // Without a dependence constraint no node is a driven end: the node's
    // entries are left unread.
    if (d_node::live_dependences() == 0)
        return 0;
    int j = 0;
    for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) {
        d_node* d = e->constraint->as_d_node();
        if (d && d->d_type == ZEM_DEPENDENCE && d->second_g_node() == g)
            ++j;
    });
    return j;
}

class marking_filter : public traversal_filter {
public:
    using traversal_filter::traversal_filter;
};

// Moves every node it reaches by one transform.
class move_component_filter : public traversal_filter {
public:
    move_component_filter(const node_mark& caller, const transform2& t) : traversal_filter(caller), move(t) {}
    int visit(g_node* g) override
    {
        g->move_geometry(move);
        return 1;
    }
    transform2 move;
};

// The help data of every dimension end of a d_node list: exchanged with the
// previous data, or the changed positions and parameters sent to the application.
void swap_help_data(const node_list& list)
{
    if (constraint_end::live_with_help_places() == 0)
        return;
    for_each_c(list, [](constraint_node* c) {
        if (c->end_object.help_places())
            c->end_object->swap_help_locations();
    });
}

void take_variable_tolerances(const node_list& list)
{
    for_each_c(list, [](constraint_node* c) {
        if (e_node* e = c->as_e_node())
            e->take_variable_tolerance();
    });
}

void update_help_data(const node_list& list)
{
    if (constraint_end::live_with_help_places() == 0)
        return;
    for_each_c(list, [](constraint_node* c) {
        if (c->end_object.help_places())
            c->end_object->push_help_locations();
    });
}

void clear_bit(g_node_list& list, std::uint32_t bit)
{
    if (bit)
        list.clear_mark_recursive(bit);
}

}  // namespace

int system_core::set_evaluation_state(int value)
{
    evaluation_state = value;
    return value;
}

void system_core::set_analysis_state(int value) { analysis_state = value; }

// Public entries

void system_core::evaluate(int count, g_node** moved, int mode)
{
    solve_mode = mode;
    deduction_stale = 1;
    int ok = begin_evaluation(1) && analyse_and_resolve(count, moved, 0, 0) && mark_moved_geometries(count, moved) &&
             prepare_solving() && perturbed_and_real_passes() && classify_definedness(2) &&
             settle_moved_geometries(0, nullptr, 1) && finish_evaluation(nullptr);
    if (!ok) {
        abandon_evaluation();
        return;
    }
    partial_evaluation = 0;
    settle_saved_values(0);
    abort_poll(0);
}

int system_core::re_evaluate(int count, g_node** moved, int full, int mode)
{
    if (mode != solve_mode)
        reset_system(0, 0, 1);
    solve_mode = mode;
    deduction_stale = 1;
    if (!begin_evaluation(2))
        return 0;
    if (evaluation_state == 1) {
        // A fresh analysis has no classes to keep, whatever the full flag
        // says: without the perturbed pass and the classification every
        // solved geometry would read well defined.
        int ok = analyse_and_resolve(count, moved, 0, 0) && mark_moved_geometries(count, moved) &&
                 prepare_solving() && perturbed_and_real_passes() && classify_definedness(2) &&
                 settle_moved_geometries(0, nullptr, 1) && finish_evaluation(nullptr);
        if (ok) {
            partial_evaluation = 0;
            settle_saved_values(0);
        } else {
            abandon_evaluation();
        }
        return 0;
    }
    // The constraint lists were prepared when the evaluation began; until the
    // first pass nothing changes what preparing them sets again, unless a
    // queued chirality change is applied, or ends with help places fetch them
    // again (the fetches ask the application).
    const int prepared = chirality_list.empty() && constraint_end::live_with_help_places() == 0;
    int ok = prepare_solving();
    if (ok && full)
        ok = set_node_transform_mode(2) >= 0 && clear_pass_marks() && perturb(0) && solve_nodes(1, 0) &&
             set_node_transform_mode(1) >= 0;
    if (ok) {
        if (!full && saved_values_state == 1)
            ok = clear_pass_marks(prepared) && re_evaluate_stage();
        else
            ok = clear_pass_marks(full ? 0 : prepared) && solve_nodes(0, 0);
    }
    if (ok && !full && !keep_definedness())
        // A node whose last class was neither well nor under defined has no
        // class to keep: the perturbed pass tells it, as for a full pass.
        ok = perturbed_and_real_passes() && classify_definedness(2);
    else if (ok && full)
        ok = classify_definedness(2);
    ok = ok && settle_moved_geometries(count, moved, 0) && finish_evaluation(nullptr);
    if (ok) {
        partial_evaluation = full ? 0 : 1;
        settle_saved_values(1);
    } else {
        abandon_evaluation();
    }
    return 1;
}

void system_core::reset(int logical) { reset_system(logical, 0, 1); }

void system_core::reset_system(int chirality, int forced_undo, int full)
{
    if (chirality)
        delete_records(chirality_list);
    if (analysis_state != 0 || forced_undo)
        undo_reductions();
    if (full) {
        drop_saved_values();
        evaluation_state = 0;
        // Any edit makes the cached balance stale.
        balance_valid = 0;
    }
}

void system_core::undo_evaluation()
{
    // The previous results come back: the incremental solution is not theirs.
    kept_solutions.clear();
    refresh_all_geometry();
    swap_with_previous();
}

// Stages

int system_core::begin_evaluation(int mode)
{
    if (abort_poll(1))
        return 0;
    refused_marks_at_start = state->refused_marks;
    if (mode == 2 && (evaluation_state == 1 || evaluation_state == 2)) {
        // Without ends with help places keeping a constraint's statuses makes
        // no calls and reads only its own fields (the nodes' steps between
        // read no constraint), so it goes in the walk that prepares it.
        const int keep_constraints = analysis_state == 1 && constraint_end::live_with_help_places() == 0;
        if (analysis_state == 1) {
            set_node_transform_mode(1);
            keep_and_output_previous(keep_constraints);
        } else if (analysis_state == 2) {
            for (g_node_list* l : {&fourth_work_list, &work_lists[2], &work_lists[1], &geometry_list})
                l->swap_status();
            for (node_list* l : {&d_node_list, &r_node_list, &e_node_list})
                constraint_list::swap_status(*l);
            swap_help_data(d_node_list);
        }
        restart_kept_analysis(keep_constraints);
        return 1;
    }
    reset_system(0, 0, 0);
    evaluation_state = 1;
    if (!geometry_list.empty()) {
        set_node_transform_mode(1);
        rebuild_work_lists();
    }
    return 1;
}

void system_core::restart_kept_analysis(int keep_constraints)
{
    // A node's status set (and its members') and its reported status cleared
    // read and write fields of their own (the refresh hooks read no status),
    // so each node is read once: in one walk of the solved nodes, the hooks
    // running in the order of a walk of their own. Without hooks the resets
    // make no calls and read no geometry, and go in the walk that refreshes
    // the geometry (the refresh reads no status).
    if (geometry_refresh_hook::live() == 0) {
        for (g_node_list* l : {&geometry_list, &work_lists[1], &work_lists[2], &fourth_work_list}) {
            const bool solved = l == &work_lists[1];
            l->for_each_recursive_read_ahead(read_ahead::reach::geometry, [solved](g_node* g) {
                g->refresh_geometry();
                if (solved)
                    g->mark_well_defined();
                g->reset_reported_status();
            });
        }
        set_node_transform_mode(1);
    } else {
        refresh_all_geometry();
        set_node_transform_mode(1);
        work_lists[1].for_each_recursive_read_ahead(read_ahead::reach::geometry, [](g_node* g) {
            g->mark_well_defined();
            g->reset_reported_status();
        });
        for (g_node_list* l : {&geometry_list, &work_lists[2], &fourth_work_list})
            l->reset_reported_status();
    }
    for (node_list* l : {&d_node_list, &internal_d_node_list, &r_node_list, &internal_r_node_list, &e_node_list,
                         &internal_e_node_list}) {
        if (keep_constraints && (l == &d_node_list || l == &r_node_list || l == &e_node_list))
            for_each_c(*l, [](constraint_node* c) {
                c->save_status();
                c->prepare();
            });
        else
            constraint_list::prepare(*l);
    }
    evaluation_state = 2;
}

void system_core::keep_and_output_previous(int constraints_later)
{
    // One walk per list: a constraint's help data exchanged and its statuses
    // kept touch its own fields only (each constraint owns its end object),
    // as do a node's transform turned back, its statuses kept and its result
    // sent (each node sends its own), so each record is read once and the
    // results are those of a walk per step. The help places are sent to the
    // application in the constraints' walk and the results in the nodes'
    // (the other steps make no calls, and neither kind reads the other's
    // fields), so the calls come in the order of a walk of their own.
    // constraints_later: the constraints' statuses are kept later, by
    // restart_kept_analysis(1) (there are no help places to exchange or send).
    if (!constraints_later) {
        for_each_c(d_node_list, [](constraint_node* c) {
            if (c->end_object.help_places())
                c->end_object->swap_help_locations();
            c->save_status();
            if (c->end_object.help_places())
                c->end_object->push_help_locations();
        });
        for (node_list* l : {&r_node_list, &e_node_list})
            constraint_list::save_status(*l);
    }
    analysis_state = 2;
    for (g_node_list* l : {&geometry_list, &work_lists[1], &work_lists[2], &fourth_work_list})
        l->for_each_recursive_read_ahead(read_ahead::reach::geometry, [](g_node* g) {
            g->update_transform();
            g->save_status();
            g->output_results();
        });
    set_node_transform_mode(0);
}

void system_core::rebuild_work_lists()
{
    state->reset_counters();
    const int refresh = evaluation_state != 5 && evaluation_state != 6;
    if (refresh && geometry_refresh_hook::live() == 0) {
        // Without refresh hooks a node's refresh reads the application and
        // its own geometry only, and its transform reset touches its own
        // transforms (a set's, its members' too): the resets go in the walk
        // that refreshes, which asks the application in its own order.
        geometry_list.for_each_recursive_read_ahead(read_ahead::reach::geometry, [](g_node* g) {
            g->reset_geometry_transform();
            g->refresh_geometry();
        });
        for (g_node_list* l : {&work_lists[1], &work_lists[2], &fourth_work_list})
            l->refresh_geometry();
    } else {
        geometry_list.reset_geometry_transforms();
        if (refresh)
            refresh_all_geometry();
    }
    geometry_list.reset_for_evaluation();
    for (node_list* l : {&d_node_list, &candidate_lists[0], &r_node_list, &candidate_lists[1], &e_node_list})
        constraint_list::reset(*l);
    geometry_list.prepare_members();
    geometry_list.finish();
    take_variable_tolerances(e_node_list);
    // An interrupted pass may leave entries in the queue.
    if (resolve_heap)
        resolve_heap->clear();
    delete resolve_heap;
    resolve_heap = nullptr;
    next_node_number = 1;
    measure_model();
}

void system_core::measure_model()
{
    engine_settings* s = settings();
    bounding_box& box = *s->box;
    box.clear();
    box.add_point(vector2(0.0, 0.0));
    geometry_list.add_to_bounding_box(box);
    if (box.has_several_points()) {
        double size = box.size();
        if (size > s->res_linear)
            s->size_tolerance = s->small_tolerance * size * 5.0;
    } else {
        s->reset_size_tolerance();
    }
}

void system_core::refresh_all_geometry()
{
    for (g_node_list* l : {&geometry_list, &work_lists[1], &work_lists[2], &fourth_work_list})
        l->refresh_geometry();
}

void system_core::undo_reductions()
{
    dissolve_analysis();
    analysis_state = 0;
    balance_valid = 0;
}

void system_core::dissolve_analysis()
{
    erase_constraints(internal_d_node_list);
    erase_constraints(internal_r_node_list);
    erase_constraints(internal_e_node_list);
    delete_records(moved_geometry_list);
    for (node_list* l : {&d_node_list, &candidate_lists[0], &r_node_list})
        constraint_list::restore_ends(*l);
    // The queue is empty after a completed pass; an interrupted one may leave nodes in it.
    for (g_node_list* l : {&work_lists[2], &work_lists[1], &fourth_work_list, &work_lists[0]})
        append_all(*l, geometry_list);
    work_list held;
    while (node_link* n = geometry_list.first()) {
        auto* g = static_cast<g_node*>(n);
        g->restore_members();
        move_to_back(g, held);
    }
    while (node_link* n = held.first()) {
        auto* g = static_cast<g_node*>(n);
        move_to_back(g, geometry_list);
        g->release_solver_data();
    }
    // An interrupted pass may leave entries in the queue.
    if (resolve_heap)
        resolve_heap->clear();
    delete resolve_heap;
    resolve_heap = nullptr;
}

void system_core::abandon_evaluation()
{
    reset_system(1, 1, 1);
    // Nothing is reported for an abandoned evaluation, but what a host reads
    // afterwards is unknown, not the outcome of an earlier evaluation.
    geometry_list.for_each_recursive([](g_node* g) {
        g->status = 12;
        g->take_marks();
        g->reported_status = g->previous_reported_status = G_UNKNOWN;
        g->underdefined = g->previous_underdefined = 0;
    });
    for (node_list* l : {&d_node_list, &r_node_list, &e_node_list})
        for_each_c(*l, [](constraint_node* c) {
            c->status = 12;
            c->take_marks();
            c->reported_status = c->previous_reported_status = D_UNKNOWN;
        });
    delete[] drag_options;
    delete[] drag_nodes;
    delete[] drag_transforms;
    drag_options = nullptr;
    drag_nodes = nullptr;
    drag_transforms = nullptr;
    drop_saved_values();
    if (engine_settings* s = settings())
        s->node_transform_mode = 0;
}

int system_core::prepare_solving()
{
    pass_order_kept = 0;
    pass_order.clear();
    if (abort_poll(0)) {
        abandon_evaluation();
        return 0;
    }
    work_lists[1].show_member_edges();
    // Queued chirality changes, first to last: each is applied, then goes.
    while (node_link* n = chirality_list.first()) {
        static_cast<chirality_record*>(n)->apply();
        n->remove_and_delete();
    }
    return 1;
}

int system_core::perturbed_and_real_passes()
{
    return set_node_transform_mode(2) >= 0 && clear_pass_marks() && perturb(0) && solve_nodes(1, 0) &&
           set_node_transform_mode(1) >= 0 && clear_pass_marks() && solve_nodes(0, 0);
}

int system_core::clear_pass_marks(int prepared)
{
    side_starts.reset();
    // One walk per list: the steps of a node touch fields of their own (its
    // transforms, its touched flag, its and its members' statuses), so doing
    // them node by node ends where doing them list by list does, and each
    // node is read once, in the order the nodes lie in memory.
    work_lists[1].for_each_recursive_by_address([](g_node* g) {
        g->reset_geometry_transform();
        g->clear_touched();
        g->mark_well_defined();
    });
    work_lists[2].for_each_recursive_by_address([](g_node* g) {
        g->reset_geometry_transform();
        g->clear_touched();
    });
    if (prepared) {
        for (node_list* l : {&candidate_lists[0], &candidate_lists[1]})
            constraint_list::prepare(*l);
    } else {
        for (node_list* l : {&d_node_list, &candidate_lists[0], &internal_d_node_list, &r_node_list,
                             &candidate_lists[1], &internal_r_node_list, &e_node_list, &internal_e_node_list})
            constraint_list::prepare(*l);
    }
    for_each_g(work_lists[2], [](g_node* g) { g->force_status(g->status); });
    work_lists[1].notify_hide();
    return 1;
}

int system_core::perturb(int flag)
{
    side_starts = fitted_side_starts::of(work_lists[1]);
    int i = perturb_free_nodes(1.0, flag);
    perturb_free_clusters(i, 1.0);
    return 1;
}

int system_core::perturb_free_nodes(double scale, int flag)
{
    int i = 1;
    for_each_g_ahead(work_lists[1], read_ahead::reach::geometry, [&](g_node* g) {
        const int left = side_starts ? side_starts->leaves(g, i * 0.1, scale) : 0;
        if (left ? left == 2 : g->perturb(i * 0.1, scale, flag)) {
            if (++i > 10)
                i = 1;
        }
    });
    return i;
}

void system_core::perturb_free_clusters(int i, double scale)
{
    g_node_list& list = work_lists[2];
    marking_filter fixed_parts;
    node_mark moved;
    const std::uint32_t fixed_bit = fixed_parts.mark.bit();
    const std::uint32_t moved_bit = moved.bit();
    if (fixed_bit && moved_bit) {
        for_each_g(list, [&](g_node* g) {
            if ((g->marks & fixed_bit) || g->is_not_geometry())
                return;
            if (g->fixing != FIXING_FREE || g->solve_mark != -1)
                g->traverse(&fixed_parts, nullptr, 0);
        });
        for_each_g(list, [&](g_node* g) {
            if ((g->marks & (fixed_bit | moved_bit)) || g->is_not_geometry())
                return;
            transform2 t;
            make_perturbation(i * 0.1, scale, t, nullptr, nullptr);
            move_component_filter mover(moved, t);
            g->traverse(&mover, nullptr, 0);
            if (++i > 10)
                i = 1;
        });
    }
    clear_bit(list, fixed_bit | moved_bit);
    for (g_node_list* l : {&work_lists[1], &geometry_list, &fourth_work_list})
        clear_bit(*l, fixed_bit | moved_bit);
    fixed_parts.mark.release();
    moved.release();
}

int system_core::solve_nodes(int first_pass, int flag)
{
    incremental_flag = 1;
    // Every node solved again: none keeps the place the last checks found.
    checks_take = 0;
    finishes_incremental_pass = 0;
    int aborted = 0;
    auto solve = [&](g_node* g) {
        if (aborted)
            return;
        if (abort_poll(0)) {
            aborted = 1;
            return;
        }
        int r = solve_node(g, first_pass == 0, flag);
        if (r < 0) {
            aborted = 1;
            return;
        }
        incremental_flag = r != 0 && incremental_flag != 0;
    };
    // The sides whose pair constraints read the other side of their cuts
    // come just before their merged nodes (solving_order).
    // The real pass after the perturbed one solves the same list, in the
    // order that pass made of it.
    const int reuses = first_pass == 0 && pass_order_kept && pass_order_changes == work_lists[1].changes();
    pass_order_kept = 0;
    // The perturbed pass reads the placed nodes and their moved sides where
    // its starts were read from them (just before it, nothing solved since).
    const placed_order* read = first_pass && side_starts ? side_starts->order_of(work_lists[1]) : nullptr;
    std::vector<g_node*> order = reuses ? std::move(pass_order) : solving_order(work_lists[1], read);
    pass_order.clear();
    const std::uint64_t changes = work_lists[1].changes();
    const std::size_t n = order.size();
    for (std::size_t i = 0; i < n && !aborted; ++i) {
        read_ahead::before_step(order, i, read_ahead::reach::values);
        solve(order[i]);
    }
    if (!aborted && first_pass == 0 && report_parted_replicas(order))
        incremental_flag = 0;
    if (!aborted && first_pass && work_lists[1].changes() == changes) {
        pass_order = std::move(order);
        pass_order_changes = changes;
        pass_order_kept = 1;
    }
    side_starts.reset();
    return aborted ? 0 : 1;
}

// Answers the node's solve result, or -1 when an abort came.
int system_core::solve_node(g_node* g, int mark, int flag)
{
    int r = g->solve_cluster(mark, solve_mode != ZEM_MINIMUM_MOVE_SOLVE, flag);
    if (r == 0) {
        if (abort_poll(0))
            return -1;
        if (mark) {
            g->spread_not_changed(0, nullptr);
            if (g->status != 1)
                g->spread_not_consistent();
        }
        return 0;
    }
    if (abort_poll(0))
        return -1;
    return r;
}

int system_core::classify_definedness(int pass)
{
    for_each_g_ahead(work_lists[1], read_ahead::reach::geometry, [&](g_node* g) {
        if (is_application_node(g) && (g->status == 7 || g->status == 8 || g->status == 9))
            g->classify_definition(pass);
    });
    propagate_dependence();
    return 1;
}

// A kept analysis solved again without its perturbed pass has nothing to
// tell well from under defined geometry by; the classes of the last results
// (saved when the evaluation began) still hold, as only values changed.
// Answers 0, changing nothing, when a node solved now had no such class
// (it was not consistent or not changed before): its class is unknown.
int system_core::keep_definedness()
{
    auto solved = [](g_node* g) { return g->status == 7 || g->status == 8 || g->status == 9; };
    // One walk: each solved node takes its last class at once, its present
    // status noted, so that a node with no class to keep gives every taken
    // one back (in reverse, so a node met twice ends as it began).
    struct taken_class {
        g_node* node;
        int status, underdefined;
    };
    std::vector<taken_class> taken;
    // Room for the solved nodes at once (about as many as the pass kept
    // solutions for), not grown step by step.
    taken.reserve(kept_solutions.size());
    int all_known = 1;
    auto take = [&](g_node* g) {
        if (!all_known || !solved(g))
            return;
        if (g->previous_status != 8 && g->previous_status != 9) {
            all_known = 0;
            return;
        }
        taken.push_back({g, g->status, g->underdefined});
        g->status = g->previous_status;
        g->underdefined = g->previous_underdefined;
    };
    for_each_g_ahead(work_lists[1], read_ahead::reach::geometry, [&](g_node* g) {
        if (!all_known || !is_application_node(g))
            return;
        take(g);
        if (::member_list* members = g->member_list())
            members->for_each_recursive(take);
    });
    if (!all_known) {
        for (auto t = taken.rbegin(); t != taken.rend(); ++t) {
            t->node->status = t->status;
            t->node->underdefined = t->underdefined;
        }
        return 0;
    }
    propagate_dependence();
    return 1;
}

void system_core::propagate_dependence()
{
    // Without a dependence constraint no node is a driven end.
    if (d_node::live_dependences() == 0)
        return;
    for_each_g_ahead(work_lists[1], read_ahead::reach::constraints, [](g_node* g) {
        if (!dependence_count(g))
            return;
        int done = 0;
        for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) {
            d_node* d = e->constraint->as_d_node();
            if (done || !d || d->d_type != ZEM_DEPENDENCE || d->second_g_node() != g)
                return;
            g_node* source = d->first_g_node();
            if (source && source->status == 9) {
                g->status = 9;
                done = 1;
            }
        });
    });
}

void system_core::compute_statuses()
{
    // The application d_nodes are merged again after the internal ones, for
    // the kinds whose merge reads the internal nodes they stand for; a plain
    // constraint's second merge of its own status changes nothing (the
    // winning status is kept), so only those kinds are visited again.
    std::vector<constraint_node*> merged_again;
    for_each_c(d_node_list, [&](constraint_node* c) {
        c->merge_reported_status(c->external_status());
        if (c->merges_other_statuses())
            merged_again.push_back(c);
    });
    auto d_statuses = [](node_list& l) {
        for_each_c(l, [](constraint_node* c) { c->merge_reported_status(c->external_status()); });
    };
    d_statuses(internal_d_node_list);
    for (constraint_node* c : merged_again)
        c->merge_reported_status(c->external_status());
    d_statuses(r_node_list);
    d_statuses(internal_r_node_list);
    d_statuses(e_node_list);
    d_statuses(internal_e_node_list);
    auto g_status = [](g_node* g) {
        g->combine_reported_status(g->g_status());
        if (::member_list* members = g->member_list())
            members->for_each_recursive([](g_node* m) { m->combine_reported_status(m->g_status()); });
    };
    // The nodes left over by the resolving passes are results too: their
    // statuses are computed and reported with the unresolved ones. The
    // application nodes go first, then the others, then the sets pass their
    // statuses to their members, each in list order; one walk of the lists
    // finds the others and the sets, which the later steps then visit alone
    // (nothing here changes a node's lists, geometry or members).
    std::vector<g_node*> others;
    std::vector<g_node*> sets;
    for (g_node_list* l : {&work_lists[2], &fourth_work_list, &work_lists[1]})
        for_each_g_ahead(*l, read_ahead::reach::geometry, [&](g_node* g) {
            if (!is_application_node(g)) {
                others.push_back(g);
                return;
            }
            g_status(g);
            if (g->member_list())
                sets.push_back(g);
        });
    for (g_node* g : others)
        g_status(g);
    for (g_node* g : sets)
        g->pass_status_to_members();
}

int system_core::finish_evaluation(int* out)
{
    const std::uint64_t this_evaluation = ++finished_evaluations;
    held_evaluation = 0;
    if (state->refused_marks != refused_marks_at_start) {
        checks_take = 0;
        finishes_incremental_pass = 0;
        return 0;
    }
    check_radius_relations();
    compute_statuses();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (check_consistency()) {
            if (attempt == 0 && out)
                *out = 0;
            if (attempt == 0 && finishes_incremental_pass) {
                held_evaluation = this_evaluation;
                held_res_linear = active_settings().res_linear;
                held_res_angular = active_settings().res_angular;
            }
            break;
        }
        compute_statuses();
        if (out)
            *out = 1;
    }
    checks_take = 0;
    finishes_incremental_pass = 0;
    // Without a constraint end with help locations no d_node has help places
    // to update (a help distance updates those of the end it stands for).
    if (constraint_end::live_with_help_places() != 0)
        for (node_list* l : {&d_node_list, &internal_d_node_list})
            for_each_c(*l, [](constraint_node* c) {
                if (d_node* d = c->as_d_node())
                    d->update_help_locations();
            });
    update_help_data(d_node_list);
    if (engine_settings* s = settings())
        s->saved_transform_mode = s->node_transform_mode;
    output_all_results();
    report_g_statuses();
    report_constraint_statuses();
    refresh_all_geometry();
    analysis_state = 1;
    delete[] drag_options;
    delete[] drag_nodes;
    delete[] drag_transforms;
    drag_options = nullptr;
    drag_nodes = nullptr;
    drag_transforms = nullptr;
    node_mark::release_all();
    return 1;
}

void system_core::check_radius_relations()
{
    for_each_c(d_node_list, [](constraint_node* c) {
        if (d_node* d = c->as_d_node())
            d->settle_status();
    });
}

namespace {

// Whether g cannot move: fixed itself, or in (or being) a set that is not
// free or that a fixed member holds.
int stands_held(g_node* g)
{
    if (!g)
        return 0;
    if (g->fixing == FIXING_FIXED)
        return 1;
    g_node* top = g->owner_node() ? g->owner_node() : g;
    return top->fixing != FIXING_FREE || top->is_fixed_geometry() ? 1 : 0;
}

// The free geometry at a held end that nothing placed (a set its fixed
// members hold, and its free members) reads not consistent with the
// constraint that does not hold there, read again from that status.
void mark_held_end_not_consistent(g_node* g)
{
    g_node* top = g && g->owner_node() ? g->owner_node() : g;
    if (!top || top->fixing != FIXING_FREE || top->status != 1)
        return;
    auto mark = [](g_node* n) {
        n->status = 5;
        n->reported_status = G_UNKNOWN;
    };
    mark(top);
    if (::member_list* members = top->member_list())
        members->for_each_recursive([&](g_node* m) {
            if (m->fixing == FIXING_FREE && m->status == 1)
                mark(m);
        });
}

}  // namespace

int system_core::check_consistency()
{
    int all_hold = 1;
    for_each_c(d_node_list, [&](constraint_node* c) {
        d_node* d = c->as_d_node();
        if (!d || still_holds(d))
            return;
        int rigid = d->rigid_class();
        // A dimension retired between fixed geometry (status 4) is checked
        // too: one that does not hold is not consistent, not "not changed".
        const int retired_between_fixed = rigid == 0 && d->status == 4 && d->reported_status == D_NOT_CHANGED;
        // So is one the pass never reached because both its ends stand held
        // (a member of a set that a fixed member holds): it reads over
        // defined only while it holds.
        const int between_held = d->status == 1 && stands_held(d->first_g_node()) && stands_held(d->second_g_node());
        if (!(d->reported_status == D_SOLVED || rigid == 1 || retired_between_fixed || between_held))
            return;
        if (d->check_satisfied(0, 0)) {
            note_held(d);
            return;
        }
        if (g_node* a = d->first_g_node())
            a->spread_not_changed(1, d->second_g_node());
        if (between_held) {
            d->reported_status = D_UNKNOWN;  // over defined so far, read again
            mark_held_end_not_consistent(d->first_g_node());
            mark_held_end_not_consistent(d->second_g_node());
        }
        if (rigid == 1 || retired_between_fixed || between_held)
            d->status = 5;
        else
            d->lower_status(5);
        all_hold = 0;
    });
    for_each_c(r_node_list, [&](constraint_node* c) {
        r_node* r = c->as_r_node();
        if (!r || r->check_satisfied(0, 0))
            return;
        g_node* g = r->g_node_of();
        const int retired_on_fixed = r->status == 4 && r->reported_status == D_NOT_CHANGED && !r->variable_link && g &&
                                     g->fixing != FIXING_FREE;
        if (r->reported_status != D_SOLVED && !retired_on_fixed)
            return;
        if (g)
            g->spread_not_changed(0, nullptr);
        if (retired_on_fixed)
            r->status = 5;
        else
            r->lower_status(5);
        all_hold = 0;
    });
    for_each_c(e_node_list, [&](constraint_node* c) {
        e_node* e = c->as_e_node();
        if (!e || e->reported_status != D_SOLVED || e->check_satisfied(0, 0))
            return;
        incidence_entry* term = nullptr;
        if (e->terms.get(term, 0) && term)
            if (g_node* g = term->node())
                g->spread_not_changed(1, nullptr);
        e->lower_status(5);
        all_hold = 0;
    });
    return all_hold;
}

void system_core::output_all_results()
{
    for (g_node_list* l : {&geometry_list, &work_lists[1], &work_lists[2], &fourth_work_list})
        l->output_results();
    set_node_transform_mode(0);
}

void system_core::report_g_statuses()
{
    for (g_node_list* l : {&geometry_list, &work_lists[1], &work_lists[2], &fourth_work_list})
        l->report_status();
}

void system_core::report_constraint_statuses()
{
    constraint_list::report_status(d_node_list);
    constraint_list::report_status(r_node_list);
    constraint_list::report_status(e_node_list);
}

void system_core::refresh_dependent_geometry()
{
    for (g_node_list* l : {&geometry_list, &work_lists[1], &work_lists[2], &fourth_work_list})
        for_each_g(*l, [](g_node* g) {
            if (dependence_count(g)) {
                g->refresh_from_application();
                g->reset_geometry_transform();
            }
        });
}

void system_core::swap_with_previous()
{
    set_node_transform_mode(1);
    auto swap_lists = [&](std::initializer_list<g_node_list*> lists) {
        for (g_node_list* l : lists)
            l->update_transforms();
        swap_help_data(d_node_list);
        for (g_node_list* l : lists)
            l->swap_status();
        for (node_list* l : {&d_node_list, &r_node_list, &e_node_list})
            constraint_list::swap_status(*l);
    };
    if (analysis_state != 1 && analysis_state != 2) {
        reset_system(0, 0, 1);
        swap_lists({&geometry_list});
    } else {
        swap_lists({&geometry_list, &work_lists[1], &work_lists[2], &fourth_work_list});
        if (analysis_state == 2) {
            analysis_state = 1;
            partial_evaluation = 1;
        } else {
            analysis_state = 2;
        }
    }
    update_help_data(d_node_list);
    output_all_results();
    report_g_statuses();
    refresh_dependent_geometry();
    report_constraint_statuses();
    refresh_all_geometry();
}

// Constraint balance

void system_core::activate_and_count()
{
    for_each_c(d_node_list, [](constraint_node* c) {
        if (d_node* d = c->as_d_node())
            d->activate();
    });
    for_each_c(r_node_list, [](constraint_node* c) {
        if (c->first_entry)
            c->first_entry->unhide();
    });
    for_each_c(e_node_list, [](constraint_node* c) {
        e_node* e = c->as_e_node();
        incidence_entry* term = nullptr;
        for (int i = 0; e && e->terms.get(term, i); ++i)
            if (term)
                term->unhide();
    });
    geometry_list.count_statistics();
}

void system_core::constraint_balance(int* a, int* b, int* c)
{
    if (abort_poll(1))
        return;
    if (!balance_valid) {
        deduction_stale = 1;
        reset_system(0, 0, 1);
        state->reset_counters();
        activate_and_count();
        set_node_transform_mode(2);
        prepare_constraints();
        prune_graph(0);
        if (abort_poll(0) || prune_overrun) {
            abandon_evaluation();
            if (a)
                *a = 0;
            if (b)
                *b = 0;
            if (c)
                *c = 0;
            return;
        }
        geometry_list.prepare_members();
        count_balance();
        undo_reductions();
        // The numbers stay current until the next edit.
        balance_valid = 1;
        set_node_transform_mode(0);
    }
    if (a)
        *a = balance[0];
    if (b)
        *b = balance[1];
    if (c)
        *c = balance[2];
    abort_poll(0);
}

void system_core::count_balance()
{
    int removed = 0;
    int counted = 0;
    auto first_active = [](d_node* d) { return d->first_entry && !d->first_entry->hidden; };
    auto any_active = [](d_node* d) {
        return d->first_entry &&
               (!d->first_entry->hidden || (d->first_entry->partner && !d->first_entry->partner->hidden));
    };
    for_each_c(d_node_list, [&](constraint_node* c) {
        d_node* d = c->as_d_node();
        if (d && !d->is_protected() && any_active(d)) {
            removed += d->freedom_count();
            ++counted;
        }
    });
    for_each_c(candidate_lists[0], [&](constraint_node* c) {
        d_node* d = c->as_d_node();
        if (d && first_active(d)) {
            removed += d->freedom_count();
            ++counted;
        }
    });
    for_each_c(internal_d_node_list, [&](constraint_node* c) {
        d_node* d = c->as_d_node();
        if (!d || d->is_protected() || !first_active(d))
            return;
        ++counted;
        removed += d->d_type == 17 ? -d->freedom_count() : d->freedom_count();
    });
    // An equation takes one freedom while it acts: an inequality takes none,
    // and one whose last term a reduction hid is no longer counted.
    for (node_list* l : {&e_node_list, &internal_e_node_list}) {
        const bool derived = l == &internal_e_node_list;
        for_each_c(*l, [&](constraint_node* c) {
            e_node* e = c->as_e_node();
            if (e && (derived || !e->is_inequality()) && e->last_term_active()) {
                removed += 1;
                ++counted;
            }
        });
    }

    int nodes = 0, placed = 0, placed_internal = 0, second = 0;
    int only_internal = 1, points_and_lines = 1;
    g_node* last = nullptr;
    balance[0] = 0;
    for (g_node_list* l : {&work_lists[1], &work_lists[2], &geometry_list})
        for_each_g(*l, [&](g_node* g) {
            ++nodes;
            int x = 0;
            int f = g->placement_freedoms(x);
            placed += f;
            balance[0] += x;
            if (g->geometry_is_fixed())
                placed_internal += f;
            second += g->second_list_freedoms();
            int j = dependence_count(g);
            if (j == 1)
                removed += 1;
            else if (j > 1)
                removed += x - j;
            if (!g->is_not_geometry())
                only_internal = 0;
            if (g->kind() > 1)
                points_and_lines = 0;
            last = g;
        });
    balance[1] = second + removed;
    balance[2] = 0;
    balance_valid = 1;
    if (only_internal)
        return;
    if (nodes == 1 && placed == 0) {
        balance[2] = type_position_freedoms(last->kind());
        return;
    }
    if (placed == placed_internal && placed > 0) {
        balance[2] = 2;
        return;
    }
    if (nodes >= 2 && placed < 3) {
        if ((points_and_lines && removed > 0 && removed == 2 * counted) || label_count == 1)
            balance[2] -= 1;
        balance[2] += placed == 0 ? 3 : 1;
    }
}

void system_core::erase_attached_d_nodes(g_node* g)
{
    node_list kept;
    while (node_link* n = d_node_list.first()) {
        auto* c = static_cast<constraint_node*>(n);
        d_node* d = c->as_d_node();
        if (d && ((d->d_type == ZEM_SYMMETRIC && d->axis_node() == g) || d->midpoint_node() == g ||
                  d->third_node() == g || d->fourth_node() == g)) {
            d->erase();
            continue;
        }
        move_to_back(n, kept);
    }
    append_all(kept, d_node_list);
}
