// The analysis before solving: retiring the constraints between fixed
// geometry, the prune loop with its labelling and rule chain, and the
// resolving loop over the resolve heap with its end-of-pass reductions and
// the numeric step.

#include "evaluation/evaluation_lists.h"
#include "evaluation/reduction_rules.h"
#include "evaluation/reduction_support.h"
#include "evaluation/solver_services.h"
#include "geometry/geometry_predicates.h"
#include "interface/zem_codes.h"
#include "model/abort_poll.h"
#include "model/d_node.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/label_pair_set.h"
#include "model/node_geometry.h"
#include "model/node_heap.h"
#include "model/r_node.h"
#include "model/system_core.h"
#include "model/system_state.h"

#include <cmath>
#include <unordered_set>
#include <vector>

using evaluation::append_all;
using evaluation::for_each_as;
using evaluation::move_to_back;

namespace {

// Hides the constraints between fixed nodes, runs sweeps of reduction rules over the graph, and
// then sorts the nodes into work lists until they are placed or left over. analyse_and_resolve
// drives it: save_and_prune first, then resolve_loop, which works on what pruning left active. A
// node travels from geometry_list either through the heap behind work_lists[0] or into
// work_lists[2]. A change found at the end of a pass sends the loop round again. abort_poll is
// asked between steps, and nodes held in local lists are handed back to the member lists before a
// return.
void debug_trace(system_core& core, const char* text) { debug_hook(text, &core.geometry_list, &core.work_lists[2]); }

// Entries for which as_d_node gives null are passed over, so f can use its pointer untested.
template <class F>
void for_each_d(const node_list& list, F f)
{
    for_each_as<constraint_node>(list, [&](constraint_node* c) {
        if (d_node* d = c->as_d_node())
            f(d);
    });
}

// Only the first end is looked at; a constraint without a first entry counts as inactive, just as
// a hidden one does.
int first_end_active(d_node* d) { return d->first_entry && !d->first_entry->hidden; }

// d_types of the logical constraints.
int is_logical(int d_type)
{
    return d_type == 2 || (d_type >= 4 && d_type <= 7) || d_type == 12 || d_type == 19 || d_type == 20;
}

// Status 4 is written after the call, so it is the value that stays, whatever set_status_and_hide
// left there.
void retire(d_node* d)
{
    d->set_status_and_hide(10);
    d->status = 4;
}

// The weight is a copy taken when the node is pushed, so a later change of the node's
// resolve_weight does not disturb the order of the heap.
struct heap_entry {
    g_node* node;
    double weight;
};

// Owns its heap_entry objects through the deleter but not the nodes they point to; pop_best
// deletes each entry that it takes out.
class resolve_heap_queue : public node_heap {
public:
    explicit resolve_heap_queue(system_core* core)
        : node_heap(nullptr, [](void* p) { delete static_cast<heap_entry*>(p); }), core_(core)
    {
    }

protected:
    int compare(void* x, void* y) override;

private:
    system_core* core_;
};

// Answers 1 when x comes first, -1 when y does, 0 when tied.
int compare_moved(g_node* x, g_node* y)
{
    // A moved node goes before an unmoved one, then the higher resolve_class wins, then the lower
    // moved_index. With equal classes, index 2 therefore goes before index 5.
    int mx = x->moved_index != -1;
    int my = y->moved_index != -1;
    if (mx != my)
        return mx ? 1 : -1;
    int cx = resolve_class(x);
    int cy = resolve_class(y);
    if (cx != cy)
        return cx > cy ? 1 : -1;
    if (x->moved_index != y->moved_index)
        return x->moved_index < y->moved_index ? 1 : -1;
    return 0;
}

// Answers 1 when b should come out before a, else 0. That is the opposite sense to compare_moved,
// which is why its result is tested with c < 0.
int resolve_heap_queue::compare(void* a, void* b)
{
    auto* xe = static_cast<heap_entry*>(a);
    auto* ye = static_cast<heap_entry*>(b);
    g_node* x = xe->node;
    g_node* y = ye->node;
    const int mm = core_->solve_mode == ZEM_MINIMUM_MOVE_SOLVE;
    const engine_settings& s = active_settings();
    if (mm) {
        int c = compare_moved(x, y);
        if (c)
            return c < 0;
    }
    // In a minimum move solve, two moved nodes still tied here are ordered by the smaller weight.
    // Unmoved nodes, and nodes in the other solve modes, go by the larger weight: weights 2 and 7
    // put the 7 first. Differences below the tolerance count as ties.
    const double wx = xe->weight, wy = ye->weight;
    const int x_moved = x->moved_index != -1, y_moved = y->moved_index != -1;
    if (mm && y_moved) {
        if (!x_moved)
            return 1;
        if (std::fabs(wy - wx) >= s.res_linear)
            return wx > wy;
    } else if (mm && x_moved) {
        return 0;
    } else if (std::fabs(wy - wx) >= s.res_angular) {
        return wx < wy;
    }
    // Reached only for weights that count as equal; the nodes' own order then decides.
    return y->compare_order(x) == 1 ? 1 : 0;
}

// The active constraints of a node, both incidence lists.
int active_constraints(g_node* g)
{
    int n = 0;
    for_each_active_entry(g->incidence.get(), [&](incidence_entry*) { ++n; });
    for_each_active_entry(g->second_incidence.get(), [&](incidence_entry*) { ++n; });
    return n;
}

}  // namespace

int has_active_constraints(g_node* g) { return active_constraints(g) != 0; }

// The connected parts of the graph (through every entry, active or hidden,
// to its far node, the node it stands in and a member's owner) that hold
// no circle: their nodes go to circle_free_nodes; of those that hold a few,
// each node's part and the part's circles go to circle_part_of and
// part_circles.
void system_core::collect_circle_free_parts()
{
    // A part with 16 circles is still indexed, one with 17 is not. A visited node found in neither
    // circle_free_nodes nor circle_part_of therefore stands in a part with more circles than this.
    constexpr std::size_t few_circles = 16;
    circle_free_nodes.clear();
    circle_part_of.clear();
    part_circles.clear();
    // The sets below hold bare node pointers; this count records the state of node creation and
    // deletion for which they were gathered.
    circle_parts_node_count = g_node::made_or_deleted_count();
    std::unordered_set<const g_node*> seen;
    std::vector<g_node*> part;
    std::vector<g_node*> pending;
    // A node is entered in seen when it is queued, not when it is taken out, so it is queued once
    // at most and cycles in the graph come to an end.
    auto reach = [&](g_node* g) {
        if (g && seen.insert(g).second)
            pending.push_back(g);
    };
    auto flood = [&](g_node* start) {
        // A start node already reached belongs to a part gathered earlier, so each part is
        // gathered once however many of its nodes the lists hold.
        if (seen.count(start))
            return;
        part.clear();
        reach(start);
        int circle = 0;
        while (!pending.empty()) {
            g_node* g = pending.back();
            pending.pop_back();
            part.push_back(g);
            if (g->kind() == ZEM_CIRCLE || g->kind() == geometry_type_circle_variant)
                circle = 1;
            reach(g->owner_node());
            if (g_node_list* members = g->member_list())
                members->for_each([&](node_link* n) { reach(static_cast<g_node*>(n)); });
            for (incidence_list* list : {g->incidence.get(), g->second_incidence.get()})
                if (list)
                    list->for_each([&](node_link* n) {
                        auto* e = static_cast<incidence_entry*>(n);
                        reach(e->node());
                        reach(e->other_node());
                        if (e->partner)
                            reach(e->partner->node());
                    });
        }
        if (!circle) {
            circle_free_nodes.insert(part.begin(), part.end());
            return;
        }
        std::vector<g_node*> circles;
        for (g_node* g : part)
            if (g->kind() == ZEM_CIRCLE || g->kind() == geometry_type_circle_variant)
                circles.push_back(g);
        if (circles.size() > few_circles)
            return;
        // Taken before the push, so it is the position the new circle list will have: 0 for the
        // first part that is kept.
        const int index = static_cast<int>(part_circles.size());
        part_circles.push_back(std::move(circles));
        for (g_node* g : part)
            circle_part_of.emplace(g, index);
    };
    // The starts come from all five lists, since the nodes of a part may be spread over them.
    for (g_node_list* l : {&geometry_list, &work_lists[0], &work_lists[1], &work_lists[2], &fourth_work_list})
        l->for_each_recursive([&](g_node* g) { flood(g); });
}

// Returns 1 when the loop ran to its end and 0 when pruning or the loop gave up. On success the
// nodes left in work_lists[2] end up in fourth_work_list.
int system_core::analyse_and_resolve(int count, g_node** moved, int resolve, int prune)
{
    if (!save_and_prune(count, moved, prune))
        return 0;
    // Searched only after pruning, and with set members included, so a circle inside a set also
    // turns the flag on.
    circle_geometry_present = 0;
    for (g_node_list* l : {&geometry_list, &work_lists[0], &work_lists[1], &work_lists[2], &fourth_work_list})
        l->for_each_recursive([&](g_node* g) {
            if (g->kind() == ZEM_CIRCLE || g->kind() == geometry_type_circle_variant)
                circle_geometry_present = 1;
        });
    if (circle_geometry_present)
        collect_circle_free_parts();
    // The flag is turned round on the way: resolve 0 becomes pass 1, which lets the last numeric
    // step look at overdefined cases as well.
    const int resolved = resolve_loop(resolve == 0 ? 1 : 0);
    // Put back before the result is tested, so a loop that gave up leaves no node pointers in the
    // sets either. Outside the loop the flag stays at 1, which assumes circles.
    circle_geometry_present = 1;
    circle_free_nodes.clear();
    circle_part_of.clear();
    part_circles.clear();
    if (!resolved)
        return 0;
    if (evaluation_state == 3)
        apply_drag_options(resolve);
    append_all(work_lists[2], fourth_work_list);
    return 1;
}

// Returns 0 on an abort or when the sweeps overran, and 1 when the graph is ready for
// resolve_loop. The node levels and moved indices are given after pruning, so they follow the
// constraints that are still active.
int system_core::save_and_prune(int count, g_node** moved, int prune)
{
    debug_trace(*this, "Original configuration");
    const int dragging = evaluation_state == 3;
    prepare_constraints();
    if (evaluation_state == 4)
        transform_dragged_geometries();
    if (dragging)
        stage_drags(0);
    prune_graph(prune);
    // prune_graph returns nothing, so its two ways of giving up have to be asked for here.
    if (abort_poll(0) || prune_overrun)
        return 0;
    if (dragging)
        stage_drags(1);
    if (solve_mode == ZEM_MINIMUM_MOVE_SOLVE) {
        for (int i = 0; i < count && moved; ++i) {
            if (abort_poll(0))
                return 0;
            // Null entries are skipped but keep their place in the count. With count 3 and the
            // middle entry null, the other two get levels 3 and 5; during a drag both get 1.
            if (moved[i])
                moved[i]->assign_distance_level(dragging ? 1 : count + i, nullptr, 0);
        }
        // Indices start at 1, as -1 marks an unmoved node. In state 4 the nodes share one value
        // above the list count, so compare_moved cannot tell them apart by index.
        if (!dragging)
            for (int i = 0; i < count && moved; ++i)
                if (moved[i])
                    moved[i]->moved_index = evaluation_state == 4 ? geometry_list.count() + 1 : i + 1;
        if (abort_poll(0))
            return 0;
        // Without moved nodes there is nothing to measure distance from, so the ends of
        // unsatisfied constraints take that part.
        if (count == 0)
            seed_unsatisfied();
    }
    if (abort_poll(0))
        return 0;
    if (!dragging)
        count_balance();
    if (abort_poll(0))
        return 0;
    if (evaluation_state == 4)
        notify_dragged_geometries();
    debug_trace(*this, "Pruned configuration");
    return abort_poll(0) ? 0 : 1;
}

void system_core::seed_unsatisfied()
{
    // Counts the first incidence list only, unlike active_constraints, which adds the second.
    auto entries = [](g_node* g) {
        int n = 0;
        for_each_active_entry(g->incidence.get(), [&](incidence_entry*) { ++n; });
        return n;
    };
    for_each_d(d_node_list, [&](d_node* d) {
        if (d->check_satisfied(0, 0))
            return;
        g_node* a = d->first_g_node();
        g_node* b = d->second_g_node();
        if (!a || !b)
            return;
        // Set for a node that is_fixed reports as fixed while geometry_is_fixed does not.
        const int a_fixed = !a->geometry_is_fixed() && a->is_fixed();
        const int b_fixed = !b->geometry_is_fixed() && b->is_fixed();
        // The end with fewer active constraints is the one seeded: with 3 at a and 1 at b, only b
        // gets level 1 if neither is fixed. A tie seeds both, and so can a fixed end, because the
        // two tests are independent.
        if (a_fixed || entries(a) >= entries(b))
            b->assign_distance_level(1, nullptr, 0);
        if (b_fixed || entries(b) >= entries(a))
            a->assign_distance_level(1, nullptr, 0);
    });
    // An r_node constraint has one node to offer, so that node is seeded without any comparison.
    for_each_as<constraint_node>(r_node_list, [](constraint_node* c) {
        r_node* r = c->as_r_node();
        if (r && !r->check_satisfied(0, 0))
            if (g_node* g = r->g_node_of())
                g->assign_distance_level(1, nullptr, 0);
    });
}

// Constraints between fixed nodes are retired first, so the later steps already find them hidden.
// The value returned is that of expand_midpoints alone, and save_and_prune does not read it.
int system_core::prepare_constraints()
{
    retire_fixed_constraints();
    make_help_lines();
    visit_equal_distance_d_nodes();
    return expand_midpoints();
}

void system_core::retire_fixed_constraints()
{
    const engine_settings& s = active_settings();
    // Takes one constraint at a time to one of three ends: left active, kept active but protected,
    // or hidden. extra_parallels allows new relations to be added and is on for the first list
    // only.
    auto walk = [&](node_list& list, int extra_parallels) {
        for_each_d(list, [&](d_node* d) {
            if (!first_end_active(d))
                return;
            const int rigid = d->rigid_class();
            // Class 2 leaves the constraint active; other classes go on towards being retired.
            if (rigid == 2)
                return;
            if (rigid == 1) {
                g_node* a = d->first_g_node();
                g_node* b = d->second_g_node();
                if (extra_parallels && a && b && a->kind() == ZEM_LINE && b->kind() == ZEM_LINE) {
                    frustum_geometry* ga = a->frustum();
                    frustum_geometry* gb = b->frustum();
                    if (ga && gb) {
                        vector2 pa, da, pb, db;
                        ga->line_point(pa, 1);
                        ga->line_direction(da, 1);
                        gb->line_point(pb, 1);
                        gb->line_direction(db, 1);
                        // The parallel is read from the present geometry and recorded as a
                        // relation of its own, since d may be hidden a few lines further down.
                        if (are_parallel(da, db, s.res_angular))
                            a->add_d(b, ZEM_PARALLEL, &internal_d_node_list, nullptr, 0);
                    }
                }
                // A satisfied logical constraint stays active so that the pruning rules can still
                // use it. The protected flag lets hide_protected_constraints find it at the end;
                // an unsatisfied one falls through and is retired.
                if (is_logical(d->d_type) && d->check_satisfied(0, 0)) {
                    d->flags |= d_node::protected_flag;
                    d->status = 4;
                    return;
                }
            }
            // An equal radius constraint that is not the main one of its group stays active.
            if (d->d_type == ZEM_EQUAL_RADIUS && d->is_not_main())
                return;
            // Here status 4 goes to the source node instead of d, which keeps what
            // set_status_and_hide gave it. A source that is null or d itself is passed over.
            if (d->d_type == 17) {
                d->set_status_and_hide(10);
                if (d_node* source = d->source_node(); source && source != d)
                    source->status = 4;
                return;
            }
            retire(d);
        });
    };
    // This order matters: the parallels added by the first walk go to the internal list, so the
    // second walk meets them too. The second adds none, so it never extends the list it is
    // walking.
    walk(d_node_list, 1);
    walk(internal_d_node_list, 0);
    auto walk_r = [&](node_list& list) {
        for_each_as<constraint_node>(list, [&](constraint_node* c) {
            r_node* r = c->as_r_node();
            // Constraints with a variable_link stay active even on a fixed node.
            if (!r || !r->first_entry || r->first_entry->hidden || r->variable_link)
                return;
            g_node* g = r->g_node_of();
            if (!g)
                return;
            // A node that is not free, or that belongs to a set, cannot answer to a constraint on
            // itself alone, so the constraint is retired.
            if (g->fixing != FIXING_FREE || g->owner_node()) {
                r->set_status_and_hide(10);
                r->status = 4;
            }
        });
    };
    walk_r(r_node_list);
    walk_r(internal_r_node_list);
}

namespace {

// The group of a geometry node by label: its parallel label, else its
// concentric label, a negative one counted down from count.
int label_group(const g_node* g, int count)
{
    // With count 7, label 2 gives group 2 and label -2 gives group 5, so opposite directions never
    // share a group. Labels still out of range after this fall into group 0 with the unlabelled
    // nodes.
    int l = g->parallel_label != 0 ? g->parallel_label : g->concentric_label;
    if (l < 0)
        l += count;
    return l < 0 || l >= count ? 0 : l;
}

}  // namespace

void reduction::group_by_direction_labels(system_core& core, int count)
{
    g_node_list& geometry_list = core.geometry_list;
    // The nodes grouped by label (list order within a group), found by
    // counting; the groups become lists of their own only when the tangency
    // cycle rule has two groups to look at.
    std::vector<g_node*> nodes = reduction::nodes_of(geometry_list);
    // Each node is counted one slot above its group, so after the running sum start[j] is the
    // first index of group j and start[j + 1] its end. Group sizes 2, 0 and 3 give 0, 2, 2, 5.
    std::vector<std::size_t> start(static_cast<std::size_t>(count) + 1, 0);
    for (g_node* g : nodes)
        ++start[static_cast<std::size_t>(label_group(g, count)) + 1];
    for (std::size_t j = 1; j < start.size(); ++j)
        start[j] += start[j - 1];
    std::vector<g_node*> grouped(nodes.size());
    // A second copy moves forward as the groups fill, since start is still needed for the ranges
    // below.
    std::vector<std::size_t> at(start.begin(), start.end() - 1);
    for (g_node* g : nodes)
        grouped[at[static_cast<std::size_t>(label_group(g, count))]++] = g;
    int cycle_groups = 0;
    // Only the positive labels are looked at: with count 7, groups 1 to 3, as 4 to 6 hold their
    // negatives. The search stops at the second cycle group because two are enough to choose the
    // longer path.
    for (int j = 1; count >= 3 && j < count / 2 + 1 && cycle_groups < 2; ++j) {
        const std::size_t n = start[static_cast<std::size_t>(j) + 1] - start[static_cast<std::size_t>(j)];
        if (n && reduction::is_tangency_cycle_group(grouped[start[static_cast<std::size_t>(j)]], n, j))
            ++cycle_groups;
    }
    if (cycle_groups < 2) {
        // The groups one after another, each node taken to the front: the
        // list ends in the reverse order, as when the group lists are
        // emptied into it.
        for (g_node* g : grouped)
            g->move_to_front();
        return;
    }
    // From here the nodes live in local lists, so they must all be back in geometry_list before
    // the buckets go out of scope.
    std::vector<work_list> buckets(static_cast<std::size_t>(count));
    for (g_node* g : nodes)
        move_to_back(g, buckets[static_cast<std::size_t>(label_group(g, count))]);
    reduction::hide_tangency_cycles(core, buckets.data(), count);
    for (work_list& b : buckets)
        while (node_link* n = b.first())
            n->move_to_list(&geometry_list, nullptr);
}

namespace {

// The kinds of the nodes of the lists, members included (bit k for kind k).
std::uint32_t kinds_of(std::initializer_list<g_node_list*> lists)
{
    std::uint32_t kinds = 0;
    for (g_node_list* l : lists)
        l->for_each_recursive_by_address([&](g_node* g) {
            const int k = g->kind();
            // Kind 3 sets the bit of value 8. A kind that has no bit sets them all, so a later
            // test may run a rule needlessly but cannot skip one that is needed.
            kinds |= k >= 0 && k < 32 ? std::uint32_t{1} << k : ~std::uint32_t{0};
        });
    return kinds;
}

}  // namespace

// Repeats labelling and the rule chain until a sweep changes nothing, then runs the reductions
// that need settled labels. Every exit goes through finish.
void system_core::prune_graph(int prune)
{
    node_list set_aside_a;
    node_list set_aside_b;
    prune_overrun = 0;
    // Taken before any rule runs, so rules for kinds that do not occur can be skipped in every
    // sweep.
    pruned_kinds = kinds_of({&geometry_list, &work_lists[0], &work_lists[1], &work_lists[2], &fourth_work_list});
    const int lines = prune_meets(ZEM_LINE);
    const int circles = prune_meets(ZEM_CIRCLE) || prune_meets(geometry_type_circle_variant);
    const int ellipses = prune_meets(ZEM_ELLIPSE);
    // Must run on each way out, because constraints set aside in the two local lists belong back
    // in the internal list. Those of the second list are hidden first, and the kind mask is opened
    // again to exclude nothing.
    auto finish = [&] {
        append_all(set_aside_a, internal_d_node_list);
        constraint_list::hide_all_ends(set_aside_b);
        append_all(set_aside_b, internal_d_node_list);
        pruned_kinds = ~std::uint32_t{0};
    };
    // Added before the first labelling, so that identities between fixed nodes already count
    // there.
    reduction::add_fixed_identities(*this, geometry_list, set_aside_a, prune);
    if (abort_poll(0))
        return finish();
    int labels = 0;
    int extra = 0;
    for (int sweep = 1;; ++sweep) {
        if (sweep > prune_sweep_limit) {
            // Rules that keep undoing each other: the evaluation gives up
            // rather than hang.
            prune_overrun = 1;
            return finish();
        }
        debug_trace(*this, "Prune over ...");
        // Labels are made anew in each sweep, as the rules of the sweep before may have added or
        // hidden the constraints they rest on.
        identical_label_count = assign_identical_labels(geometry_list);
        if (abort_poll(0))
            return finish();
        reduction::resolve_self_relations(*this, d_node_list);
        reduction::resolve_self_relations(*this, internal_d_node_list);
        // Done in the first sweep only, since set_aside_b holds these constraints through all
        // later sweeps.
        if (sweep == 1)
            reduction::add_fixed_incidences(*this, geometry_list, set_aside_b);
        reduction::hide_duplicate_constraints(*this, geometry_list);
        if (sweep == 1)
            reduction::add_fixed_directions(*this, geometry_list, set_aside_a, prune);
        if (abort_poll(0))
            return finish();
        extra = 0;
        labels = assign_direction_labels(geometry_list, prune, extra);
        if (abort_poll(0))
            return finish();
        // Implied parallels join lines alone.
        if (sweep == 1 && lines && add_implied_parallels())
            continue;
        int changed = prune_rule_chain ? prune_rule_chain(*this, set_aside_a, set_aside_b, prune)
                                       : reduction::default_rule_chain(*this, set_aside_a, set_aside_b, prune);
        if (abort_poll(0))
            return finish();
        // The loop ends only after a sweep in which the rule chain changed nothing, so the labels
        // used below still fit the graph.
        if (!changed)
            break;
    }
    label_count = labels + extra;
    // Without any direction label the reductions below are skipped altogether.
    if (labels != 0) {
        // The tangent point rules start from circles and ellipses (a point
        // takes part only beside a circle); the polygon rules from lines
        // through points and from circles.
        if (circles || ellipses)
            reduction::hide_tangent_point_incidences(*this);
        reduction::reduce_circle_patterns(*this);
        reduction::apply_pattern_rules(*this);
        reduction::hide_mutual_tangencies(*this);
        if (lines || circles)
            reduction::hide_circle_polygon_incidences(*this);
        if (abort_poll(0))
            return finish();
        // Three labels give 7 groups: 0 for nodes without a label, 1 to 3 for the positive labels
        // and 4 to 6 for the negative ones.
        reduction::group_by_direction_labels(*this, 2 * labels + 1);
        reduction::hide_symmetry_implied_constraints(*this, set_aside_b);
        debug_trace(*this, "Before part symmetry pruning");
        reduction::prune_symmetries(*this);
        reduction::break_parallel_symmetry_cycles(*this);
        debug_trace(*this, "Before overconstrained to fixed");
        reduction::overconstrained_to_fixed(*this, prune);
        // Runs after the other reductions, which could therefore still use the protected
        // constraints while they were active.
        hide_protected_constraints();
    }
    finish();
}

// Returns 0 for an empty list, else the counter as it stands after the last node, without taking
// one off as assign_direction_labels does.
int system_core::assign_identical_labels(g_node_list& list)
{
    if (list.empty())
        return 0;
    auto is_anchor = [](g_node* g) { return !g->geometry_is_fixed() && (g->is_fixed() || g->is_frozen()); };
    // Labels are first spread from the fixed or frozen nodes alone and then cleared. The final
    // numbers come from the second walk, which starts again at 1.
    if (state->fixed_geometries || state->frozen_geometries) {
        list.clear_identical_labels();
        int counter = 1;
        for_each_as<g_node>(list, [&](g_node* g) {
            if (is_anchor(g))
                counter = g->label_identical(counter, 1);
        });
        list.clear_identical_labels();
    }
    int counter = 1;
    for_each_as<g_node>(list, [&](g_node* g) { counter = g->label_identical(counter, 0); });
    return counter;
}

// Returns the number of direction labels given and adds up the perpendicular ones in extra. A
// counter that ends at 4 means 3 labels.
int system_core::assign_direction_labels(g_node_list& list, int prune, int& extra)
{
    extra = 0;
    if (list.empty())
        return 0;
    list.clear_class_labels();
    // The stored pairs refer to label numbers, which are about to be given out again.
    if (state->label_pairs)
        state->label_pairs->clear();
    auto is_anchor = [](g_node* g) { return !g->geometry_is_fixed() && (g->is_fixed() || g->is_frozen()); };
    if (state->fixed_geometries || state->frozen_geometries) {
        int counter = 1, second = 1;
        for_each_as<g_node>(list, [&](g_node* g) {
            if (!is_anchor(g))
                return;
            int perpendicular = 0;
            counter = g->label_by_kind(counter, second, perpendicular, 1, prune);
        });
        list.clear_class_labels();
    }
    int counter = 1, second = 1;
    for_each_as<g_node>(list, [&](g_node* g) {
        // Set to 0 for each node, so extra adds only what that node's labelling contributed.
        int perpendicular = 0;
        counter = g->label_by_kind(counter, second, perpendicular, 0, prune);
        extra += perpendicular;
    });
    return counter - 1;
}

// New parallels go to internal_d_node_list whichever list their cause is in. An answer of 1 makes
// prune_graph begin another sweep.
int system_core::add_implied_parallels()
{
    int changed = 0;
    for (node_list* l : {&d_node_list, &internal_d_node_list, &candidate_lists[0]})
        for_each_d(*l, [&](d_node* d) {
            if (first_end_active(d) && d->add_implied_parallel(&internal_d_node_list, 0))
                changed = 1;
        });
    return changed;
}

void system_core::hide_protected_constraints()
{
    for (node_list* l : {&d_node_list, &internal_d_node_list})
        for_each_d(*l, [](d_node* d) {
            // The flag first: it sits in the constraint's own first line.
            if (!d->is_protected() || !first_end_active(d))
                return;
            // Other protected constraints stay active, among them coincidences that carry
            // same_kind_flag.
            if ((d->d_type == ZEM_COINCIDENT && !(d->flags & d_node::same_kind_flag)) || d->d_type == ZEM_TANGENT)
                d->hide_ends();
        });
}

// The resolving loop

int system_core::resolve_loop(int pass)
{
    if (!process_queue())
        return 0;
    if (work_lists[2].empty() && work_lists[0].empty())
        return 1;
    if (!process_queue())
        return 0;
    // Every further pass needs a change at the end of the one before: a new
    // composite, a merge or nodes handed back by the numeric step. The cap
    // guards against services that keep answering a change.
    for (int passes = 0; passes < prune_sweep_limit; ++passes) {
        while (!work_lists[0].empty()) {
            g_node* g = pop_best();
            if (!g)
                break;
            form_composites_step(g);
            // Forming composites can put nodes into geometry_list; they need a place in the lists
            // and the heap before pop_best chooses again.
            if (!process_queue())
                return 0;
        }
        int aborted = 0;
        if (!end_resolving_pass(pass, &aborted))
            return 1;
        if (!process_queue())
            return 0;
    }
    return 1;
}

// Empties geometry_list by asking each node to resolve itself: ready nodes form composites at
// once, waiting ones go to work_lists[0] and the heap, the rest to work_lists[2]. Returns 0 on an
// abort, with the unfinished nodes back in geometry_list.
int system_core::process_queue()
{
    if (abort_poll(0))
        return 0;
    if (!resolve_heap)
        resolve_heap = new resolve_heap_queue(this);
    work_list ready;
    work_list waiting;
    // The local lists must not keep nodes past the return. Nodes of work_lists[0] go back too, and
    // the heap entries this leaves behind are dropped by pop_best, which checks the list of each
    // node.
    auto give_back = [&] {
        append_all(ready, geometry_list);
        append_all(work_lists[0], geometry_list);
        append_all(waiting, geometry_list);
        return 0;
    };
    for (;;) {
        while (node_link* n = geometry_list.first()) {
            auto* g = static_cast<g_node*>(n);
            int answer = g->resolve_node(nullptr, 1);
            // Answers without a case of their own, negative ones included, leave the node here as
            // unresolved.
            g_node_list* to = &work_lists[2];
            switch (answer) {
            case 0:
                // A minimum move solve does not act on answer 0 at once; the node waits, so that
                // the heap order decides which goes first.
                to = solve_mode == ZEM_MINIMUM_MOVE_SOLVE ? static_cast<g_node_list*>(&waiting) : &ready;
                break;
            case 1:
                // A relaxation solve leaves the node unresolved, for the numeric step to take up.
                to = solve_mode == ZEM_RELAXATION_SOLVE ? &work_lists[2] : static_cast<g_node_list*>(&waiting);
                break;
            case 2:
                to = &waiting;
                break;
            case 3:
                to = &ready;
                break;
            default:
                break;
            }
            // Overrides the choice above when nothing may be placed: free plain geometry that
            // still has active constraints is kept for the numeric step.
            if (place_nothing && answer >= 0 && g->fixing == FIXING_FREE && !g->composite_kind() &&
                !g->is_not_geometry() && has_active_constraints(g))
                to = &work_lists[2];
            // The loop takes the first node each time, so this move is what makes it advance.
            move_to_back(g, *to);
            if (abort_poll(0))
                return give_back();
        }
        while (node_link* n = ready.first()) {
            form_composites_step(static_cast<g_node*>(n));
            // A step that placed the node nowhere leaves it unresolved
            // rather than take it again.
            if (n->list() == &ready)
                move_to_back(n, work_lists[2]);
            if (abort_poll(0))
                return give_back();
            // New nodes are resolved before the remaining ready ones, which stay in their list for
            // the next turn of the outer loop.
            if (!geometry_list.empty())
                break;
        }
        // The inner loop stops either with ready empty or with geometry_list filled, so leaving
        // here means that both are empty.
        if (geometry_list.empty())
            break;
    }
    while (node_link* n = waiting.first()) {
        auto* g = static_cast<g_node*>(n);
        // In a minimum move solve a moved node keeps the weight it already has; other nodes get a
        // fresh one.
        if (solve_mode != ZEM_MINIMUM_MOVE_SOLVE || g->moved_index == -1)
            solver_services::compute_resolve_weight(g);
        resolve_heap->push(new heap_entry{g, g->resolve_weight});
        move_to_back(g, work_lists[0]);
        if (abort_poll(0))
            return give_back();
    }
    return 1;
}

// A node from which nothing could be formed goes to work_lists[2]. The result is always 1; callers
// see the outcome in the lists.
int system_core::form_composites_step(g_node* g)
{
    if (!g->form_composites(&work_lists[1], &geometry_list, &internal_d_node_list, &next_node_number))
        move_to_back(g, work_lists[2]);
    return 1;
}

// The heap is not told when a node changes lists, so outdated entries are thrown away here as they
// come up. Returns null when no entry belongs to a node still in work_lists[0].
g_node* system_core::pop_best()
{
    if (!resolve_heap)
        return nullptr;
    while (void* p = resolve_heap->pop()) {
        auto* e = static_cast<heap_entry*>(p);
        g_node* g = e->node;
        delete e;
        if (g->list() == &work_lists[0]) {
            g->move_to_front();
            return g;
        }
    }
    return nullptr;
}

// Returns 1 when something changed and another pass is due, 0 when nothing is left to do or an
// abort came. Each reduction returns as soon as it succeeds, so that its nodes are sorted before
// the next is tried.
int system_core::end_resolving_pass(int pass, int* abort_out)
{
    if (resolve_heap)
        resolve_heap->clear();
    if (work_lists[2].empty())
        return 0;
    debug_trace(*this, "End of resolving pass");
    // The sets are gathered first: undoing one set's ring may move the
    // list's next node into a member list, and a walk of the list in step
    // with the calls would then go round that member list for ever.
    auto sets = [&](auto f) {
        std::vector<g_node*> found;
        for_each_as<g_node>(work_lists[2], [&](g_node* g) {
            if (g->member_list())
                found.push_back(g);
        });
        for (g_node* g : found)
            f(g);
    };
    // These modes form no composites, so the sets only get their patterns rebuilt before the
    // numeric step.
    if (solve_mode == ZEM_RELAXATION_SOLVE || place_nothing) {
        sets([](g_node* g) { g->rebuild_member_patterns(); });
    } else {
        if (!skip_pass_end_composites &&
            solver_services::reduce_to_composites(work_lists[2], geometry_list, work_lists[1], next_node_number))
            return 1;
        // The patterns are rebuilt before the fixed members are anchored, and both come before
        // clusters are merged.
        sets([](g_node* g) { g->rebuild_member_patterns(); });
        sets([&](g_node* g) { g->anchor_fixed_member(&work_lists[2], &internal_d_node_list); });
        if (!skip_pass_end_composites &&
            solver_services::merge_clusters(internal_d_node_list, internal_r_node_list, work_lists[2], geometry_list,
                                            work_lists[1], fourth_work_list, merge_pair_cuts))
            return 1;
    }
    if (abort_poll(0)) {
        if (abort_out)
            *abort_out = 1;
        return 0;
    }
    // The numeric step runs with option 1 first; option 0, which may also look at overdefined
    // cases, is tried only if that changed nothing.
    if (solve_numerically(1, pass))
        return 1;
    if (abort_poll(0)) {
        if (abort_out)
            *abort_out = 1;
        return 0;
    }
    return solve_numerically(0, pass);
}

int system_core::solve_numerically(int option, int pass)
{
    if (work_lists[2].empty())
        return 0;
    work_list taken;
    // The nodes move to a local list so that those put back into work_lists[2] are not met again
    // in this call.
    append_all(work_lists[2], taken);
    // Both conditions are needed: pass 1 with option 0 gives mode 1 and passes analyse_overdefined
    // on, while pass 1 with option 1 keeps both at 0.
    const int overdefined_too = pass && option == 0;
    const int mode = overdefined_too ? 1 : 0;
    const int overdefined_switch = overdefined_too ? analyse_overdefined : 0;
    int found = 0;
    while (node_link* n = taken.first()) {
        auto* g = static_cast<g_node*>(n);
        // Sets and composites qualify as they are. Plain nodes must be free, not marked -1, have a
        // status other than 0 and 7, and be real geometry or a variable node. Either way
        // spare_query(0) must answer 0.
        const int qualifies =
            g->spare_query(0) == 0 &&
            (g->member_list() || g->composite_kind() ||
             (g->fixing == FIXING_FREE && g->solve_mark != -1 && g->status != 0 && g->status != 7 &&
              (!g->is_not_geometry() || g->is_variable_node())));
        if (!qualifies) {
            move_to_back(g, work_lists[2]);
            continue;
        }
        if (abort_poll(0)) {
            // When the step is cut short, the nodes of fourth_work_list also return to
            // geometry_list.
            append_all(fourth_work_list, geometry_list);
            break;
        }
        int answer = solver_services::analyse_numerically(*this, g, option, mode, analyse_unsolved, overdefined_switch,
                                                          pass);
        if (answer < 0 || abort_poll(0)) {
            append_all(fourth_work_list, geometry_list);
            break;
        }
        // Nodes that turn up in geometry_list count as a change even if the answer is not 1. The
        // walk stops here, since they have to be resolved first.
        if (answer == 1 || !geometry_list.empty()) {
            found = 1;
            break;
        }
        // Left to the other solvers.
        if (g->list() == &taken)
            move_to_back(g, work_lists[2]);
    }
    // After an early stop the nodes not yet looked at are still in taken, and they must return
    // before it goes out of scope.
    append_all(taken, work_lists[2]);
    return found;
}
