// The evaluation drivers of the system core: analysis, placement of every
// node from its placed neighbours in queue order, the two solve passes (a
// perturbed copy that tells under-defined geometry apart, then the real one),
// classification and the reports; the kept result behind re-evaluation and
// undo; the constraint balance; and the drags.

#include "analysis/analysis_services3.h"
#include "analysis/evaluation_pass3.h"
#include "interface/zem3_codes.h"
#include "model/cluster_motions3.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/engine_context3.h"
#include "model/g_node.h"
#include "model/node_factories3.h"
#include "model/node_heap3.h"
#include "model/node_mark3.h"
#include "model/r_node3.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"
#include "model/system_core3.h"
#include "model/v_node.h"
#include "placement/derived_geometry3.h"
#include "placement/kit_tolerances3.h"
#include "placement/rigid_transform3.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

node_base3* as_node(node_link3* n)
{
    return static_cast<node_base3*>(n);
}

// The geometry nodes (kinds 0-5 and internal g_nodes) of a list; sets and
// variables are passed over.
std::vector<g_node*> geometry_of(const node_list3& list)
{
    // Works on a snapshot and returns its own vector, so a caller can move nodes between lists
    // while it walks the result.
    std::vector<g_node*> out;
    for (node_link3* n : list.snapshot()) {
        node_base3* b = as_node(n);
        if (b->has_kind(geometry_kinds3) || b->kind() == internal_node_kind3)
            if (g_node* g = b->as_g_node())
                out.push_back(g);
    }
    return out;
}

std::vector<set_g_node3*> sets_of(const node_list3& list)
{
    std::vector<set_g_node3*> out;
    for (node_link3* n : list.snapshot())
        if (as_node(n)->kind() == ZEM3_SET)
            if (set_g_node3* s = as_node(n)->as_set())
                out.push_back(s);
    return out;
}

template <class F>
void each_node(const node_list3& list, F f)
{
    for (node_link3* n : list.snapshot())
        f(as_node(n));
}

template <class F>
void each_constraint(const node_list3& list, F f)
{
    for (node_link3* n : list.snapshot())
        f(static_cast<constraint_node3*>(n));
}

// Every constraint and radius node of the core that is not set aside.
template <class F>
void each_open_constraint(node_list3& constraints, node_list3& radii, F f)
{
    for (node_list3* list : {&constraints, &radii})
        each_constraint(*list, [&](constraint_node3* c) {
            if (!c->set_aside)
                f(c);
        });
}

bool is_empty(const node_list3& list)
{
    return list.first3() == nullptr;
}

double res_angular()
{
    return current_context3().res_angular;
}

// The placement queue: entries leave lowest first under placement_order3.
class placement_queue3 {
public:
    // An entry keeps the key its node had when pushed. A later change of placement_key leaves the
    // entry stale in the heap, and place_all recognises it by comparing the two keys. Whoever pops
    // an entry deletes it; the destructor deletes the rest.
    placement_queue3() : heap_(&compare) {}
    ~placement_queue3() { drop_all(); }
    placement_queue3(const placement_queue3&) = delete;
    placement_queue3& operator=(const placement_queue3&) = delete;

    void push(node_base3* node) { heap_.push(new placement_entry3{node, node->placement_key}); }
    placement_entry3* pop() { return static_cast<placement_entry3*>(heap_.pop()); }
    void drop_all()
    {
        while (placement_entry3* e = pop())
            delete e;
    }

private:
    static int compare(void* a, void* b)
    {
        return placement_order3(*static_cast<placement_entry3*>(a), *static_cast<placement_entry3*>(b));
    }
    function_heap3 heap_;
};

int is_suspended_member_of_fixed_set(const g_node* g)
{
    const set_g_node3* s = g->membership ? g->owning_set() : nullptr;
    return s && g->membership->suspended && s->is_fixed() ? 1 : 0;
}

}  // namespace

// Answers -1 when x leaves the queue first and 1 when y does. The first test that tells the two
// apart decides, so their order is part of the rule; the creation number comes last and makes ties
// repeatable.
int placement_order3(const placement_entry3& x, const placement_entry3& y)
{
    node_base3* a = x.node;
    node_base3* b = y.node;
    // Sets lead in an ordinary placement. In a closing placement they lose that lead; among
    // geometry the dragged nodes then come first and suspended members of a fixed set last.
    if (!system_core3::closing_placement) {
        const int sa = a->kind() == ZEM3_SET ? 1 : 0;
        const int sb = b->kind() == ZEM3_SET ? 1 : 0;
        if (sa != sb)
            return sa ? -1 : 1;
    } else if (a->has_kind(geometry_kinds3) && b->has_kind(geometry_kinds3)) {
        const g_node* ga = a->as_g_node();
        const g_node* gb = b->as_g_node();
        if (ga && gb) {
            if ((ga->dragged != 0) != (gb->dragged != 0))
                return ga->dragged ? -1 : 1;
            const int fa = is_suspended_member_of_fixed_set(ga);
            const int fb = is_suspended_member_of_fixed_set(gb);
            if (fa != fb)
                return fa ? 1 : -1;
        }
    }
    if (system_core3::minimum_move) {
        const int da = a->drag_depth;
        const int db = b->drag_depth;
        if (da != db) {
            // A negative depth sorts behind the others: depths -1, 0 and 2 leave in the order 0,
            // 2, -1.
            if (da < 0 || db < 0)
                return da < 0 ? 1 : -1;
            return da < db ? -1 : 1;
        }
    }
    if (a->place_late != b->place_late)
        return a->place_late ? 1 : -1;
    // Keys nearer than the angular resolution count as equal. Otherwise the larger key leaves
    // first, 3.0 before 2.0, and under minimum move the smaller one, 2.0 before 3.0.
    if (std::fabs(x.key - y.key) >= res_angular()) {
        const bool x_first = system_core3::minimum_move ? x.key < y.key : x.key > y.key;
        return x_first ? -1 : 1;
    }
    if (const int own = a->order_against(b))
        return own;
    if (a->creation_number() != b->creation_number())
        return a->creation_number() < b->creation_number() ? -1 : 1;
    return 0;
}

// Runs from 1.1 to 2.0 as i goes from 0 to 9 and starts again at 1.1 for i = 10, so consecutive
// nodes get different factors.
double perturbation_factor3(int i)
{
    return ((i % 10) + 11) * 0.1;
}

// The radius passes.

namespace {

// The four passes of one radius walk over the round geometry of a list:
// from fixed geometry and set members, from geometry with a radius node, from
// the rest (counting the groups whose radius is free), then clearing.
template <class Walk>
void radius_passes(const node_list3& list, Walk walk, int* count)
{
    // Without a mark bit nothing is walked and the count stays at 0; the refusal shows up later in
    // marks_refused, which makes the drivers abandon.
    node_mark3 mark;
    if (!mark.held())
        return;
    std::vector<g_node*> round;
    for (g_node* g : geometry_of(list))
        if (g->has_kind(radius_kinds3))
            round.push_back(g);
    // Fixed geometry and set members go first, so their groups are already marked when the
    // counting pass reaches them and are not taken for free ones.
    for (g_node* g : round)
        if (g->is_fixed() || g->owning_set())
            walk(g, mark, 0, nullptr);
    for (g_node* g : round)
        if (g->radius_node)
            walk(g, mark, 0, nullptr);
    for (g_node* g : round) {
        if (g->radius_node)
            continue;
        if (!count) {
            walk(g, mark, 0, nullptr);
            continue;
        }
        // Only an unmarked circle or cylinder can open a group. If the walk from one circle marks
        // two others, those are skipped here and the three together add 1, provided the walk
        // leaves flag nonzero.
        if (!(g->kind() == ZEM3_CIRCLE || g->kind() == ZEM3_CYLINDER) || g->has_mark(mark.bit()))
            continue;
        int flag = 1;
        walk(g, mark, 0, &flag);
        if (flag)
            ++*count;
    }
    for (g_node* g : round)
        walk(g, mark, 1, nullptr);
}

}  // namespace

void node_list3::count_free_radii(int* out) const
{
    int count = 0;
    radius_passes(
        *this,
        [](g_node* g, node_mark3& mark, int clearing, int* flag) {
            g->radius_consistent(nullptr, mark, flag, clearing);
        },
        &count);
    if (out)
        *out = count;
}

// Spreads each starting node's own radius. The null counter makes the third pass walk every round
// node without a radius node, not just circles and cylinders.
void node_list3::propagate_radii() const
{
    radius_passes(
        *this,
        [](g_node* g, node_mark3& mark, int clearing, int*) {
            g->propagate_radius(g->geometry.radius(), nullptr, mark, clearing);
        },
        nullptr);
}

void node_list3::clear_mark_with_members(std::uint32_t bit) const
{
    for (node_link3* n : snapshot()) {
        n->clear_mark(bit);
        if (as_node(n)->kind() != ZEM3_SET)
            continue;
        if (set_g_node3* s = as_node(n)->as_set())
            for (node_link3* r : s->members.snapshot())
                r->clear_mark(bit);
    }
}

// The drivers.

void system_core3::evaluate()
{
    reset_evaluation();
    re_evaluate(1);
}

// Takes up a kept result when prepare finds one and evaluates afresh otherwise. The answer is 1
// only for a reused result; a fresh evaluation gives 0, as a failure does.
int system_core3::re_evaluate(int full)
{
    refused_at_start_ = current_context3().refused_marks;
    if (!analyse())
        return 0;
    if (!solve(full))
        return 0;
    return mode != 0 ? 1 : 0;
}

void system_core3::reset()
{
    reset_evaluation();
}

bool system_core3::marks_refused() const
{
    return current_context3().refused_marks != refused_at_start_;
}

int system_core3::abandon()
{
    // Whatever the stages moved goes back to the geometry list at once, so
    // that nothing of the evaluation outlives it.
    if (phase == 0)
        phase = 1;
    reset_evaluation();
    return 0;
}

// A system in phase 1 needs nothing more. Placement runs only in mode 0, because a kept result,
// mode 3, still has its nodes in the placed list.
int system_core3::analyse()
{
    if (phase == 1)
        return 1;
    if (!prepare())
        return 0;
    if (mode == 0 && !place(0, nullptr))
        return 0;
    if (marks_refused())
        return abandon();
    phase = 1;
    return 1;
}

// Answers 1 when there is something to solve, with mode 3 for a kept result and mode 0 for a fresh
// analysis still to be placed. An answer of 0 leaves phase at 2, as after a finished evaluation.
int system_core3::prepare()
{
    // A clean traversal state: no marks, no list numbers.
    node_mark3::release_all();
    node_mark3::set_busy();
    auto clear = [](node_link3* n) {
        n->marks = 0;
        n->ordinal = 0;
    };
    for (node_list3* list : {&geometry, &placed, &unplaced})
        for (g_node* g : geometry_of(*list)) {
            clear(g);
            if (g->membership)
                clear(g->membership);
        }
    each_constraint(constraints, [&](constraint_node3* c) {
        clear(c);
        if (d_node* d = c->as_d_node(); d && d->first_end) {
            clear(d->first_end);
            clear(d->second_end());
        }
    });
    each_constraint(radii, [&](constraint_node3* c) { clear(c); });
    node_mark3::clear_busy();

    set_transform_level(1);
    mode = 1;
    minimum_move = 0;
    // Turns phase 2 into 4 when a result exists, so the test below really asks whether there is
    // something to reuse. Re-evaluating after an evaluation thus ends in mode 3, without a new
    // analysis.
    keep_result();
    if (phase == 4) {
        mode = 3;
        if (is_empty(placed)) {
            phase = 2;
            return 0;
        }
        setup_levels(1);
        rebuild_internal_geometry();
        return 1;
    }
    mode = 0;
    reset_evaluation();
    if (is_empty(geometry)) {
        phase = 2;
        return 0;
    }
    analysis_preparation();
    evaluation_pass pass(this);
    pass.run();
    return 1;
}

// From phase 2 the motions are taken back, the statuses saved and the application told. From 1 or
// 4 no motions are on, so swapping the statuses is enough. Other phases are left as they are.
void system_core3::keep_result()
{
    if (phase == 2) {
        undo_motions_pass();
        save_pass();
        report_to_application();
        phase = 4;
    } else if (phase == 1 || phase == 4) {
        swap_pass();
        phase = 4;
    }
}

// The order matters: sets are repartitioned before the nodes are reset, but reset themselves only
// after the constraints. Axis memberships are activated after that, so the sets' reset cannot undo
// it.
void system_core3::analysis_preparation()
{
    if (default_set) {
        default_set->rotate_to_end();
        for (g_node* g : geometry_of(geometry)) {
            if (!g->membership || g->owning_set() != default_set)
                continue;
            if (g->is_working_member())
                g->membership->relink();
            else
                g->membership->rotate_to_end();
        }
    }
    for (set_g_node3* s : sets_of(geometry))
        s->repartition();
    for (g_node* g : geometry_of(geometry))
        g->reset_for_evaluation();
    v_node_iterator3 variables(geometry);
    std::vector<v_node*> vs;
    for (v_node* v = variables.first(); v; v = variables.next())
        vs.push_back(v);
    for (v_node* v : vs)
        v->reset_for_evaluation();
    each_constraint(constraints, [](constraint_node3* c) {
        if (!c->set_aside)
            c->reset();
    });
    each_constraint(constraints, [](constraint_node3* c) {
        d_node* d = c->as_d_node();
        if (!d)
            return;
        // A constraint on a circle that belongs to a set has its ends set aside and gets status 4.
        auto round_member = [](const g_node* g) { return g->kind() == ZEM3_CIRCLE && g->owning_set(); };
        if (round_member(d->first_current()) || round_member(d->second_current())) {
            if (!d->ends_set_aside())
                d->set_aside_ends();
            d->set_status(4);
        }
    });
    for (set_g_node3* s : sets_of(geometry))
        s->reset_for_evaluation();
    each_constraint(constraints, [](constraint_node3* c) {
        d_node* d = c->as_d_node();
        g_node* axis = d ? d->angle_axis() : nullptr;
        if (axis && axis->membership && !axis->membership->active)
            axis->membership->activate();
    });
    if (class_registry3* registry = current_context3().classes)
        registry->reset_numbering();
}

// Fills the placed and unplaced lists and works out the removed freedoms. An evaluation passes n =
// 0, so the loop over dragged nodes does nothing; a group drag passes the drag's items.
int system_core3::place(int n, g_node** dragged)
{
    dof->removed = 0;
    place_all();
    // A set the loop left unplaced while its members were still to be placed
    // is handed back once, as a drag hands back the held sets before it
    // places: with its members placed it has nothing left to do.
    if (mode != 6) {
        bool handed_back = false;
        for (set_g_node3* s : sets_of(unplaced))
            if (!s->is_settled()) {
                s->move(&geometry, nullptr);
                handed_back = true;
            }
        if (handed_back)
            place_all();
    }
    if (mode == 6 && drag && drag->is_ray()) {
        ray_drag_placement();
    } else {
        // Three items are taken in the order 2, 1, 0, and item 0 alone uses the closing order,
        // unless this is a minimum move. closing_placement is static, shared by every system, so
        // it is cleared straight after.
        for (int i = n - 1; i >= 0; --i) {
            g_node* g = dragged[i];
            g->flip_drag_sign();
            collect(g);
            if (i == 0 && !minimum_move)
                closing_placement = 1;
            place_all();
            closing_placement = 0;
        }
    }
    int free_radii = 0;
    // Every group with a free radius raises removed by 1 and so lowers the balance by 1. The sum
    // comes before -999 is written, since constraint_balance looks for exactly that value.
    placed.count_free_radii(&free_radii);
    dof->removed += free_radii;
    bool radius_held = false;
    for (g_node* g : geometry_of(placed))
        if (g->radius_fixed()) {
            g->set_status(2);
            radius_held = true;
        }
    if (radius_held)
        dof->removed = -999;
    // The node at the back of the list gets number 1. The walk ends by recognising the front node
    // and does not rely on its prev3 being null.
    int number = 1;
    for (node_link3* n = placed.last3(); n; n = n == placed.first3() ? nullptr : n->prev3())
        as_node(n)->analysis_words[0] = number++;
    // A contradiction the analysis found keeps the count invalid.
    if (!is_empty(unplaced) || mode == 6 || dof->contradiction)
        dof->removed = -999;
    return 1;
}

// A node already placed is left alone. Otherwise the set's members, or the nodes collected from g,
// go back to the geometry list to be placed again.
void system_core3::collect(g_node* g)
{
    if (g->list3() == &placed)
        return;
    if (set_g_node3* s = g->as_set())
        s->move_members_out(&placed, &geometry);
    else
        collect_nodes_to_place(g, nullptr, &geometry, 1);
    for (set_g_node3* s : sets_of(unplaced))
        if (s->is_fixed())
            s->leave_own_set(&geometry);
}

// Each round sorts the geometry list by placement class and then takes the first source that has
// something: a ready list, the queue, a cluster fixed by its ties, a merge, and last any other
// cluster. Placing can hand nodes back to the geometry list, so the next round sorts again. The
// answer is 1 once a node was tried or a cluster solved.
int system_core3::place_all()
{
    change_counter = 0;
    node_list_holder3 ready_b(this, this), ready_a(this, this), ready_c(this, this), held(this, this);
    placement_queue3 queue;
    bool first = true;
    bool merged = false;
    int result = 0;
    auto enqueue = [&](node_base3* n) {
        // With no node held, entries still in the queue belong to nodes that have gone, so they
        // are dropped before the first new one.
        if (is_empty(held))
            queue.drop_all();
        queue.push(n);
        n->move(&held, nullptr);
    };
    // A placement that hands its node back for another try without settling
    // it would go on for ever: after a generous number of tries (every node
    // and constraint several times over) the loop stops and what is left
    // stays unplaced.
    std::int64_t tries = 0;
    // Each node and constraint adds 8 to a base of 16, so 10 nodes and 15 constraints allow 216
    // tries. The test is made once a round, so a ready list that has been started is still
    // drained.
    std::int64_t bound = 16;
    for (node_list3* list : {static_cast<node_list3*>(&geometry), static_cast<node_list3*>(&unplaced),
                             static_cast<node_list3*>(&placed), static_cast<node_list3*>(&constraints)})
        list->for_each([&](node_link*) { bound += 8; });
    auto place_next = [&](node_base3* n) {
        ++tries;
        place_one(n);
    };
    for (; tries <= bound;) {
        while (node_link3* f = geometry.first3()) {
            node_base3* n = as_node(f);
            // Class 4 is placed ahead of 3, and 3 ahead of 0. Class 1 goes to the ordered queue,
            // where class 0 joins it in a minimum move or closing placement; any other class
            // leaves the node unplaced for now.
            switch (placement_class3(n, minimum_move)) {
            case 4:
                n->move(&ready_b, nullptr);
                break;
            case 3:
                n->move(&ready_a, nullptr);
                break;
            case 0:
                if (minimum_move || closing_placement)
                    enqueue(n);
                else
                    n->move(&ready_c, nullptr);
                break;
            case 1:
                enqueue(n);
                break;
            default:
                n->move(&unplaced, nullptr);
                break;
            }
        }
        bool placed_some = false;
        for (node_list_holder3* ready : {&ready_b, &ready_a, &ready_c}) {
            if (is_empty(*ready))
                continue;
            while (node_link3* f = ready->first3())
                place_next(as_node(f));
            placed_some = true;
            // One list per round: nodes handed back by these placements are classified before a
            // weaker list gets its turn.
            break;
        }
        if (!placed_some) {
            node_base3* next = nullptr;
            // An entry counts only if its node is still held and its key still matches. One pushed
            // with key 2.0 for a node whose key has since become 3.0 is deleted and the search
            // goes on.
            while (placement_entry3* e = queue.pop()) {
                node_base3* n = e->node;
                const bool current = n->list3() == &held && std::fabs(e->key - n->placement_key) <= res_angular();
                delete e;
                if (current) {
                    next = n;
                    break;
                }
            }
            // The chosen node goes to the front of the held list: a move into
            // the list it is already in leaves it where it is, and the node
            // held last would be placed in its stead. Drags place in the same
            // order as evaluations.
            if (next)
                next->relink();
            if (node_link3* f = held.first3()) {
                place_next(as_node(f));
                placed_some = true;
            }
        }
        // A part whose ties fix it entirely as one numeric cluster is solved
        // so before the merge pass cuts it into pieces placed apart.
        if (!placed_some && solve_one_cluster(true)) {
            result = 1;
            merged = false;
            continue;
        }
        if (!placed_some) {
            // After a merge that removed something, the next one waits until a node or cluster has
            // been dealt with and change_counter has risen. What the merge removed is taken off
            // the count of removed freedoms.
            if (cluster_merge && !merged && (first || change_counter > 0) && !is_empty(unplaced)) {
                const int removed = merge_clusters3(&constraints, &unplaced, &geometry, &placed);
                if (removed) {
                    dof->removed -= removed;
                    change_counter = 0;
                    first = false;
                    merged = true;
                    continue;
                }
            }
            if (!solve_one_cluster())
                break;
        }
        result = 1;
        merged = false;
    }
    queue.drop_all();
    // Nothing stays behind in the local lists, nor (when the loop stopped on
    // its bound) in the list of nodes to place: what is left is unplaced, so
    // the balance is not counted as though it were placed.
    for (node_list3* left : {static_cast<node_list3*>(&ready_b), static_cast<node_list3*>(&ready_a),
                             static_cast<node_list3*>(&ready_c), static_cast<node_list3*>(&held),
                             static_cast<node_list3*>(&geometry)})
        while (node_link3* f = left->first3())
            f->move(&unplaced, nullptr);
    return result;
}

void system_core3::place_one(node_base3* node)
{
    node_list3* was = node->list3();
    int freedoms = 0;
    if (place_from_neighbours3(node, &placed, &geometry, &freedoms)) {
        dof->removed += freedoms;
        // A placement that answered success has placed the node.
        if (node->list3() == was)
            node->move(&placed, nullptr);
    } else {
        node->move(&unplaced, nullptr);
    }
}

// Gathers the cluster around one unplaced set that is not fixed and makes a numeric node for it.
// With full_rank_only it gives up unless the ties fix the whole cluster. A 1 sends place_all into
// another round.
int system_core3::solve_one_cluster(bool full_rank_only)
{
    if (is_empty(unplaced))
        return 0;
    std::vector<set_g_node3*> candidates;
    for (set_g_node3* s : sets_of(unplaced))
        if (!s->is_fixed())
            candidates.push_back(s);
    set_g_node3* chosen = choose_cluster_set3(candidates);
    if (!chosen)
        return 0;
    pointer_stack3 nodes, second;
    collect_cluster3(chosen, nodes, second);
    if (full_rank_only && !cluster_fixes_all3(nodes))
        return 0;
    g_node* cluster = new_numeric_cluster_node3(nodes, second, &geometry);
    if (!cluster)
        return 0;
    int freedoms = 0;
    // The answer is not looked at: the freedoms are added as reported, and members left over go
    // back to the geometry list below.
    place_from_neighbours3(cluster, &placed, &geometry, &freedoms);
    dof->removed += freedoms;
    // The set and its members the cluster did not place go back to be
    // placed from it: the set's own derived nodes follow its members, and
    // the set settles once they all have.
    chosen->move_members_out(&placed, &geometry);
    return 1;
}

void system_core3::ray_drag_placement()
{
    g_node* dragged_node = drag->dragged_node();
    // Groups are collected and placed until the dragged node is placed or the drag has no more to
    // give; in that case collection_state becomes 4.
    while (dragged_node->list3() != &placed) {
        node_list_holder3 local(this, this);
        if (!drag->collect_next_group(&local))
            break;
        while (node_link3* f = local.first3()) {
            node_base3* n = as_node(f);
            if (g_node* g = n->as_g_node()) {
                if (set_g_node3* s = g->as_set()) {
                    s->leave_own_set(&geometry);
                } else {
                    if (g == dragged_node)
                        collect(g);
                    collect_nodes_to_place(g, nullptr, &geometry, 1);
                }
            }
            // A node the calls above did not move must still leave the local list, or the inner
            // loop would never end.
            if (n->list3() == &local)
                n->move(&geometry, nullptr);
        }
        place_all();
    }
    if (dragged_node->list3() != &placed)
        drag->collection_state = 4;
    dragged_node->flip_drag_sign();
    collect(dragged_node);
    if (!minimum_move)
        closing_placement = 1;
    collect(dragged_node);
    place_all();
    closing_placement = 0;
}

int system_core3::solve(int full)
{
    // Only a fresh placement (not a drag, not a reused result) can be made
    // again in another order.
    const bool fresh = mode == 0 && !drag;
    // solve_passes turns full to 1 when it ran the perturbed pass, so the classification below
    // runs only when both passes exist to compare.
    if (!solve_passes(&full))
        return 0;
    // An evaluation that could not mark what it walked reports nothing.
    if (marks_refused())
        return abandon();
    // The queue's order can leave a node to be positioned last from
    // neighbours that its own freedoms cannot reach (a face on a turning
    // plate taken before the point on the other plate that is to lie on it:
    // the point, placed first with freedoms to spare, stays where it is and
    // the face cannot turn onto it). The nodes that failed so go last.
    if (fresh && !failed_geometry_.empty()) {
        if (!place_failed_late(&full))
            return 0;
        if (marks_refused())
            return abandon();
    }
    if (full)
        classification(1);
    report();
    phase = 2;
    return 1;
}

// A fresh result or a full request is solved twice, perturbed at transform level 2 and then for
// real at level 1. Re-evaluating a kept result with full 0 goes straight to the real pass.
int system_core3::solve_passes(int* full)
{
    each_node(unplaced, [](node_base3* n) { n->request_update(); });
    if (mode == 0 || *full) {
        set_transform_level(2);
        setup_levels(0);
        perturbation();
        if (!solve_pass(1))
            return 0;
        set_transform_level(1);
        setup_levels(1);
        *full = 1;
    }
    return solve_pass(0);
}

// Solves again with the failed nodes last and keeps that outcome only if fewer nodes fail. With 2
// failures before, 1 is kept, while 2 leads to a third run in the ordinary order.
int system_core3::place_failed_late(int* full)
{
    const std::size_t before = pass_failures_;
    // A copy is needed because the real pass clears failed_geometry_.
    const std::vector<node_base3*> late = failed_geometry_;
    auto place_and_solve = [&]() {
        reset_evaluation();
        return analyse() && solve_passes(full);
    };
    for (node_base3* n : late)
        n->place_late = 1;
    const bool placed_again = place_and_solve();
    // The late flags come off before the outcome is judged, so neither an early return nor the
    // third run keeps them.
    for (node_base3* n : late)
        n->place_late = 0;
    if (!placed_again)
        return 0;
    if (pass_failures_ < before)
        return 1;
    return place_and_solve() ? 1 : 0;
}

// One index runs on from the placed geometry into the sets, so three geometries and one set get
// 1.1, 1.2, 1.3 and 1.4.
void system_core3::perturbation()
{
    int i = 0;
    for (g_node* g : geometry_of(placed))
        g->perturb_for_retry(perturbation_factor3(i++));
    for (node_list3* list : {&placed, &unplaced})
        for (set_g_node3* s : sets_of(*list))
            s->perturb_for_retry(perturbation_factor3(i++));
}

// Spreads the radii, evaluates the placed nodes and then lets the sets follow. The perturbed pass
// leaves behind each node's placed flag, the real one the failure count and the failed geometry.
int system_core3::solve_pass(int perturbed)
{
    set_transform_level(perturbed ? 2 : 1);
    for (g_node* g : geometry_of(placed))
        g->detach_group_ends();
    placed.propagate_radii();
    // For set members with a radius node, the engine's own dimension takes the radius just spread,
    // so that the two agree.
    for (node_list3* list : {&placed, &unplaced})
        for (g_node* g : geometry_of(*list))
            if (g->owning_set() && g->radius_node)
                if (dimension_cache3* dim = g->radius_node->dimension())
                    if (internal_dimension3* held = dim->internal())
                        held->set_value(g->geometry.radius());
    cluster_motions3::begin_pass();
    if (!perturbed) {
        pass_failures_ = 0;
        failed_geometry_.clear();
    }
    each_node(placed, [&](node_base3* n) {
        int answer = 0;
        // Status 2 is neither evaluated nor counted as a failure, yet it goes through
        // spread_not_changed like a node that failed. Answer 1 leaves early with status 9; -1 also
        // marks the node not consistent.
        if (n->status() != 2) {
            g_node* g = n->as_g_node();
            // Outside a drag every node gets option 1; during one, only geometry the drag accepts
            // does.
            const int option = !drag || (g && drag->accepts(g)) ? 1 : 0;
            answer = evaluate_node3(n, perturbed ? 0 : 1, option);
            if (answer == 1) {
                n->set_status(9);
                return;
            }
            if (!perturbed) {
                ++pass_failures_;
                // Only the application's geometry outlives the evaluation
                // (what the engine made is discarded with it).
                if (g && !g->is_engine_node() && !g->has_internal_geometry())
                    failed_geometry_.push_back(n);
            }
        }
        n->spread_not_changed(perturbed ? 0 : 1);
        if (answer == -1)
            n->mark_not_consistent();
    });
    // The clusters the fits carried settle before anything reads the pass.
    cluster_motions3::end_pass();
    for (node_list3* list : {&placed, &unplaced})
        for (set_g_node3* s : sets_of(*list))
            s->follow_home_sets();
    // classification reads this flag after the real pass to find the nodes that both passes
    // placed.
    if (perturbed)
        each_node(placed, [](node_base3* n) { n->placed = n->is_placed(); });
    return 1;
}

// The first two loops build on each other: one may lower a constraint to status 2, and the next
// carries that 2 to both its ends. With compare 0 the placed flags are not read.
void system_core3::classification(int compare)
{
    each_constraint(constraints, [](constraint_node3* c) {
        d_node* d = c->as_d_node();
        if (!d || d->angle_deviation_class() != 2)
            return;
        g_node* a = d->first_current();
        g_node* b = d->second_current();
        // A constraint with a variable and set_aside 1 is lowered to 6. With a settled end it goes
        // to 7 if both ends are placed and 6 if not; with neither end settled it goes to 2.
        if (d->variable && d->set_aside == 1)
            d->lower_status(6);
        else if (a->is_settled() || b->is_settled())
            d->lower_status(a->is_placed() && b->is_placed() ? 7 : 6);
        else
            d->lower_status(2);
        if (v_node* v = variable_node_of3(d))
            v->set_status(5);
    });
    each_constraint(constraints, [](constraint_node3* c) {
        d_node* d = c->as_d_node();
        if (d && d->status() == 2 && !d->is_logical()) {
            d->first_current()->set_status(2);
            d->second_current()->set_status(2);
        }
    });
    for (node_list3* list : {&unplaced, &placed})
        for (g_node* g : geometry_of(*list))
            g->settle_second_list();
    if (!compare)
        return;
    each_node(placed, [](node_base3* n) {
        if (n->is_placed() && n->placed == 1)
            n->classify_placement();
    });
    for (node_list3* list : {&unplaced, &placed})
        for (set_g_node3* s : sets_of(*list))
            if (!geometry_cache3::set_dof_is_all(&s->geometry))
                s->mark_from_members();
}

// Turns internal statuses into public ones and then checks them: a constraint or radius node that
// reads solved but does not hold becomes not consistent. This must be finished before
// report_to_application hands the statuses out.
void system_core3::report()
{
    each_constraint(constraints,
                    [](constraint_node3* c) { c->merge_status(constraint_node3::public_status_of(c->status())); });
    for (node_list3* list : {&unplaced, &placed})
        each_node(*list, [](node_base3* n) { n->merge_reported(n->public_status()); });
    // Modes 4, 5 and 6 belong to a drag, 0 and 3 to an evaluation.
    const int told = mode == 4 || mode == 5 || mode == 6 ? 1 : 0;
    for (node_list3* list : {&unplaced, &placed})
        for (set_g_node3* s : sets_of(*list))
            if (s->as_merged_set())
                s->report_to_members(told);
    each_constraint(constraints, [](constraint_node3* c) {
        d_node* d = c->as_d_node();
        if (d && c->public_status() == ZEM3_D_SOLVED && !c->is_internal() && !d->check_satisfied())
            c->set_public_status(ZEM3_D_NOT_CONSISTENT);
    });
    each_constraint(radii, [](constraint_node3* c) {
        r_node3* r = c->as_r_node();
        if (r && c->public_status() == ZEM3_D_SOLVED && !r->holds())
            c->set_public_status(ZEM3_D_NOT_CONSISTENT);
    });
    report_to_application();
}

void system_core3::report_to_application()
{
    for (node_list3* list : {&geometry, &placed, &unplaced})
        each_node(*list, [](node_base3* n) { n->report(); });
    each_open_constraint(constraints, radii, [](constraint_node3* c) { c->report_status(); });
}

// Readies the nodes for a pass; for a member_g_node3 the reset also detaches its entries. Only
// with restore are placed nodes promoted and constraints settled, so the perturbed pass starts
// without that.
void system_core3::setup_levels(int restore)
{
    for (node_list3* list : {&geometry, &placed, &unplaced})
        each_node(*list, [](node_base3* n) { n->reset_reported(); });
    if (restore) {
        each_node(placed, [](node_base3* n) { n->promote_settled(); });
        for (node_list3* list : {&constraints, &radii})
            each_constraint(*list, [](constraint_node3* c) { c->settle(); });
    }
    for (node_list3* list : {&placed, &unplaced})
        for (set_g_node3* s : sets_of(*list))
            if (merged_set3* m = s->as_merged_set())
                m->fit_groups();
}

void system_core3::rebuild_internal_geometry()
{
    for (node_list3* list : {&geometry, &placed, &unplaced}) {
        std::vector<g_node*> own;
        for (g_node* g : geometry_of(*list))
            if (g->has_internal_geometry())
                own.push_back(g);
        // Creation order within each list lets geometry made from an earlier one in that list find
        // it already rebuilt.
        std::sort(own.begin(), own.end(),
                  [](const g_node* a, const g_node* b) { return a->creation_number() < b->creation_number(); });
        for (g_node* g : own)
            g->geometry.rebuild_internal();
    }
}

// The same pass takes motions back and puts them on again, since undo_evaluation runs it both
// ways.
void system_core3::undo_motions_pass()
{
    for (node_list3* list : {&geometry, &placed, &unplaced})
        each_node(*list, [](node_base3* n) { n->invert(); });
}

// Exchanges current and kept statuses, so a second run restores the first state. Constraints set
// aside are passed over here, though save_pass commits them too.
void system_core3::swap_pass()
{
    for (node_list3* list : {&unplaced, &placed, &geometry})
        each_node(*list, [](node_base3* n) { n->swap_status(); });
    each_open_constraint(constraints, radii, [](constraint_node3* c) { c->swap_statuses(); });
}

void system_core3::save_pass()
{
    for (node_list3* list : {&geometry, &placed, &unplaced})
        each_node(*list, [](node_base3* n) { n->commit_status(); });
    for (node_list3* list : {&constraints, &radii})
        each_constraint(*list, [](constraint_node3* c) { c->commit_statuses(); });
}

void system_core3::undo_evaluation()
{
    if (phase >= 2 && phase <= 5) {
        undo_motions_pass();
        swap_pass();
        // Phases pair up, 2 with 4 after an evaluation and 3 with 5 after a drag, so a second undo
        // acts as a redo. The entries for 0 and 1 are fillers the test above never lets through.
        static const int after[] = {0, 0, 4, 5, 2, 3};
        phase = after[phase];
    } else {
        reset_evaluation();
        undo_motions_pass();
        swap_pass();
    }
    report_to_application();
}

// Counts freedoms without solving: from phase 0 it analyses and places, and keep_result then swaps
// the statuses and moves phase 1 to 4. The three outputs may be null.
int system_core3::constraint_balance(int* a, int* b, int* c)
{
    refused_at_start_ = current_context3().refused_marks;
    // A system holding just its default set counts as empty and gives three zeros.
    bool empty = is_empty(constraints);
    for (node_list3* list : {&geometry, &placed, &unplaced})
        for (node_link3* n : list->snapshot())
            if (n != default_set)
                empty = false;
    if (empty) {
        for (int* out : {a, b, c})
            if (out)
                *out = 0;
        return ZEM3_CONSBAL_COMPLETED;
    }
    if (phase == 0) {
        analyse();
        keep_result();
    }
    // The count's words as the balance hands them out: the total freedoms
    // first, the rigid-body freedoms third; the removed freedoms make the
    // balance (second) unless they are -999, not counted.
    if (a)
        *a = dof->total;
    if (c)
        *c = dof->rigid_body;
    // An invalid count leaves b unwritten, while a and c already hold their values. Otherwise 12
    // total and 9 removed give a balance of 3.
    if (dof->removed == -999)
        return ZEM3_CONSBAL_INCOMPLETE;
    if (b)
        *b = dof->total - dof->removed;
    return ZEM3_CONSBAL_COMPLETED;
}

// The drags.

int system_core3::transform_and_evaluate_ray(g_node* g, const double* p, const double* q, ZEM3_solving_mode how,
                                             ZEM3_dragging_result* result)
{
    // Marks the result failed first, so each early return below already reports a failure.
    begin_drag(how, result);
    if (!is_live(g) || !p || !q || g->is_fixed())
        return 0;
    line3 ray;
    ray.point.set(p[0], p[1], p[2]);
    ray.direction.set_normalised(vector3(q[0], q[1], q[2]));
    if (!drag_preparation(&ray, g, 0, nullptr, ZEM3_DT_GENERAL))
        return 0;
    // Mode 6 means a new drag whose nodes still have to be placed. A reused one, mode 5, keeps its
    // placement and goes straight on to the move.
    if (mode == 6) {
        drag->mark_distances();
        drag->flip_signs();
        if (!place(0, nullptr))
            return 0;
    }
    setup_levels(1);
    drag->as_ray_drag_set()->move_onto_ray(ray);
    return solve_drag(result);
}

int system_core3::transform_and_evaluate(int n, g_node** nodes, const double* transform, ZEM3_solving_mode how,
                                         ZEM3_dragging_result* result, int drag_type)
{
    begin_drag(how, result);
    // The host's array and matrix are read only when they are there.
    if (n < 0 || !nodes || !transform)
        return 0;
    for (int i = 0; i < n; ++i)
        if (!is_live(nodes[i]))
            return 0;
    // In an axial rotation the last node is the axis and may be fixed: with two nodes only node 0
    // is tested.
    const int checked = drag_type == ZEM3_DT_AXIAL_ROTATION ? n - 1 : n;
    for (int i = 0; i < checked; ++i)
        if (nodes[i]->is_fixed())
            return 0;
    if (!drag_preparation(nullptr, nullptr, n, nodes, drag_type))
        return 0;
    if (mode == 6) {
        drag->mark_distances();
        drag->flip_signs();
        // Placement takes the drag's own items, not the host's array, because an axial rotation
        // replaces two nodes by three.
        std::vector<g_node*> dragged;
        for (int i = 0; i < drag->count(); ++i)
            dragged.push_back(drag->item(i));
        if (!place(static_cast<int>(dragged.size()), dragged.data()))
            return 0;
    }
    setup_levels(1);
    rigid_transform3 motion;
    motion.set_from_matrix(transform);
    drag->apply_transform(motion, 0);
    return solve_drag(result);
}

void system_core3::begin_drag(ZEM3_solving_mode how, ZEM3_dragging_result* result)
{
    refused_at_start_ = current_context3().refused_marks;
    minimum_move = how == ZEM3_MINIMUM_MOVE_MODE ? 1 : 0;
    if (result)
        *result = ZEM3_DRAG_FAILED;
}

int system_core3::solve_drag(ZEM3_dragging_result* result)
{
    // A drag makes only the real pass, so drag_finish classifies without comparing.
    if (!solve_pass(0))
        return 0;
    if (marks_refused())
        return abandon();
    drag_finish();
    // A drag that leaves a constraint not holding has not succeeded, whatever
    // became of the dragged geometry itself.
    const int blocked = (drag->is_ray() ? drag->as_ray_drag_set()->node_blocked()
                                        : drag->as_group_drag_set()->any_blocked()) ||
                        drag_left_a_constraint_unsatisfied();
    if (result)
        *result = blocked ? ZEM3_DRAG_FAILED : ZEM3_DRAG_SUCCEEDED;
    // 1 when a kept result was dragged.
    return mode != 6 ? 1 : 0;
}

// An application constraint the last report found not holding.
static bool reads_not_consistent(constraint_node3* c)
{
    d_node* d = c->as_d_node();
    return d && !c->is_internal() && !d->is_drag() && c->public_status() == ZEM3_D_NOT_CONSISTENT;
}

// A constraint that already failed to hold when the drag was prepared does not fail the drag. The
// old entries are compared as addresses only and are never read through.
bool system_core3::drag_left_a_constraint_unsatisfied()
{
    bool left = false;
    each_constraint(constraints, [&](constraint_node3* c) {
        if (left || !reads_not_consistent(c))
            return;
        left = std::find(inconsistent_before_drag_.begin(), inconsistent_before_drag_.end(),
                         static_cast<const void*>(c)) == inconsistent_before_drag_.end();
    });
    return left;
}

int system_core3::drag_preparation(const line3* ray, g_node* g, int n, g_node** nodes, int drag_type)
{
    mode = 4;
    // A different request sets phase to 1, which matches neither reuse test below and so forces a
    // new preparation.
    if (drag) {
        const bool same = ray ? drag->as_ray_drag_set() && drag->as_ray_drag_set()->matches(minimum_move, *ray, g)
                              : drag->as_group_drag_set() && drag->as_group_drag_set()->matches(minimum_move, n, nodes);
        if (!same)
            phase = 1;
    }
    // Phase 5 is an undone drag: its statuses are swapped back in before the result is used again.
    if (phase == 5)
        swap_pass();
    if (phase == 3 || phase == 5) {
        if (is_empty(placed))
            return 0;
        mode = 5;
        setup_levels(1);
        rebuild_internal_geometry();
        return 1;
    }
    // Read before the reset, while the statuses are still those of the last report.
    inconsistent_before_drag_.clear();
    each_constraint(constraints, [&](constraint_node3* c) {
        if (reads_not_consistent(c))
            inconsistent_before_drag_.push_back(c);
    });
    // The evaluation reset clears the minimum-move flag; the drag being
    // prepared keeps the mode it was asked in (else a drag after an earlier
    // evaluation runs in the other mode and is never reused).
    const int mode_asked = minimum_move;
    reset_evaluation();
    minimum_move = mode_asked;
    delete drag;
    drag = nullptr;
    set_transform_level(1);
    if (ray) {
        drag = new ray_drag_set(minimum_move, *ray, g);
    } else {
        g_node* rotation[3] = {nullptr, nullptr, nullptr};
        // If the first node has no set or the second no direction, the two are dragged as a plain
        // group. Otherwise request keeps the host's nodes, since the items are now two internal
        // lines and the first node.
        if (drag_type == ZEM3_DT_AXIAL_ROTATION && n == 2 && axial_rotation_setup(nodes[0], nodes[1], rotation)) {
            group_drag_set* set = group_drag_set::group_drag_set_from_list(minimum_move, 3, &geometry, 3, rotation);
            set->request.assign(nodes, nodes + n);
            drag = set;
        } else {
            drag = new group_drag_set(minimum_move, n, nodes);
        }
    }
    analysis_preparation();
    evaluation_pass pass(this);
    pass.run();
    mode = 6;
    return 1;
}

// Turns a rotation about an axis into a drag of lines through the first node's position. l1 is
// tied parallel to l2, which belongs to the set, so turning l1 turns the set, while l3 is held
// perpendicular to l1 and to the axis. It answers 0 before making anything when the set or the
// direction is lacking.
int system_core3::axial_rotation_setup(g_node* first, g_node* axis, g_node* out[3])
{
    set_g_node3* set = first->as_set() ? first->as_set() : first->owning_set();
    if (!set || !axis->has_kind(directed_kinds3))
        return 0;
    const vector3 p = first->geometry.position();
    const unit_vector3 d = axis->geometry.direction();
    unit_vector3 u;
    u.set_perpendicular(d);
    unit_vector3 w;
    // For an axis along (0, 0, 1) and u = (1, 0, 0) this gives w = (0, -1, 0), perpendicular to
    // both.
    w.set_normalised(cross3(u, d));
    auto internal_line = [&](const unit_vector3& direction) {
        auto* g = new g_node(new_derived_line(line3(p, direction)), &geometry, 1);
        g->reset_for_evaluation();
        return g;
    };
    g_node* l1 = internal_line(u);
    g_node* l2 = internal_line(u);
    set->join_set(l2);
    g_node* l3 = internal_line(w);
    auto* parallel = new drag_d_node3(new internal_dimension3(ZEM3_PARALLEL, 0.0, 0, 0), l1, l2, &constraints, nullptr);
    parallel->reset();
    d_node_factory3::make(l3, l1, ZEM3_PERPENDICULAR, &constraints, 0, nullptr);
    d_node_factory3::make(l3, axis, ZEM3_PERPENDICULAR, &constraints, 0, nullptr);
    out[0] = l3;
    out[1] = l1;
    out[2] = first;
    return 1;
}

// Reports only after the drag has finished, and solve_drag then reads the reported statuses to
// judge success. Phase 3 lets the next identical drag reuse this preparation.
void system_core3::drag_finish()
{
    classification(0);
    drag->finish();
    report();
    phase = 3;
}
