// The rigid set node: a group joined by one rigid relation, configured and
// constructed from its exits through the set dispatchers and moved whole.

#include "constructive/composites/rigid_set_node.h"

#include "constructive/constructions/dispatch.h"
#include "constructive/resolve/resolve_analysis.h"
#include "geometry/geometry_moves.h"
#include "model/d_node.h"
#include "model/g_node_list.h"
#include "model/graph_walk.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/node_mark.h"
#include "model/pointer_stack.h"
#include "model/traversal_filters.h"

#include <algorithm>

namespace {

// A set is built from the entries of the constraints that leave a rigid group, and the constructor
// settles from them whether the group can be placed and whether one circle in it keeps its radius
// free. Preparing the set picks a configuration, then takes the group and its links out of normal
// resolving. Solving later turns that stored configuration into one transform and applies it to
// the group. The exits stay hidden from preparation until solving shows and revives them again, so
// preparation must come first. The rest marks and walks the set through its exits and its gathered
// group.
g_node* near_node(incidence_entry* e) { return e ? e->owner_list()->owner : nullptr; }

// A constraint that is not a d_node counts as not rigid.
int rigid_flagged(incidence_entry* e)
{
    d_node* d = e->constraint->as_d_node();
    return d && d->is_rigid_link();
}

}  // namespace

// The set starts as kind 1 and the exits can only turn it into kind 2 or refuse it with 0.
rigid_set_node::rigid_set_node(pointer_stack& exits_, g_node_list* list, int selector_)
    : g_node(nullptr, list, geometry_type_none), selector(selector_)
{
    for (int i = 0; i < exits_.count(); ++i) {
        void* p = nullptr;
        exits_.get(p, i);
        exits.push_back(static_cast<incidence_entry*>(p));
    }
    // Only selector 2 counts as concentric; the value is handed to the one-exit and two-exit
    // dispatchers.
    concentric = selector == 2 ? 1 : 0;
    // A member circle whose radius no exit fixes yet keeps it free: the
    // free-radius constructions place such a set, one identical class only.
    if (selector == 0 || selector == 1) {
        for (incidence_entry* e : exits) {
            g_node* r = near_node(e);
            if (!r || !is_free_circle_with_3_freedoms(r) || e->circle_end_test())
                continue;
            // The first free circle with open links makes the set kind 2. A later exit on a free
            // circle of another identical class would need a second free radius, so the set is
            // refused.
            if (!circle_member) {
                if (rigid_set_has_open_links(r, selector)) {
                    set_kind = 2;
                    circle_member = r;
                }
            } else if (!r->same_identical_label(circle_member)) {
                set_kind = 0;
                break;
            }
            // One more active constraint to a node of the same concentric class, circle ends and
            // rigid links aside, drops the set back to kind 1.
            for_each_active_entry(r->incidence.get(), [&](incidence_entry* o) {
                g_node* far = o->other_node();
                if (o != e && !o->circle_end_test() && !rigid_flagged(o) && far && far->same_concentric_label(r))
                    set_kind = 1;
            });
        }
    }
    // A plain set takes at most two exits: with three it becomes kind 0 and prepare refuses it,
    // while a kind 2 set may use three. With one or two exits the circle is forgotten, so the
    // dispatchers get no free circle for a plain set.
    if (set_kind == 1) {
        if (exits.size() < 3)
            circle_member = nullptr;
        else
            set_kind = 0;
    }
}

// Fills the group without duplicates: an exit node that the link search finds again is not added
// twice.
void rigid_set_node::collect_group()
{
    group.clear();
    // The nodes at the set's end of the exits come first, in exit order.
    for (incidence_entry* e : exits)
        if (g_node* m = near_node(e); m && std::find(group.begin(), group.end(), m) == group.end())
            group.push_back(m);
    node_mark mark;
    if (!mark.held() || group.empty())
        return;
    pointer_stack linked;
    group.front()->collect_linked_nodes(linked, mark.bit(), selector, 0);
    for (int i = linked.count() - 1; i >= 0; --i) {
        void* p = nullptr;
        linked.get(p, i);
        auto* m = static_cast<g_node*>(p);
        // The bit is cleared on each collected node before the mark is released, so that a later
        // user of the same bit does not find these nodes marked.
        m->marks &= ~mark.bit();
        if (std::find(group.begin(), group.end(), m) == group.end())
            group.push_back(m);
    }
    mark.release();
}

// Refusals come before the first change: when the kind is 0 or no configuration is found, the
// exits, members and queues are as they were.
int rigid_set_node::prepare(g_node_list* main)
{
    if (set_kind == 0)
        return 0;
    const int answer = start_construction();
    if (answer < 0)
        return 0;
    // Kept for solve_cluster, which hands it to the matching construct dispatcher.
    construction_state = answer;
    collect_group();
    for (incidence_entry* e : exits) {
        e->constraint->status = 7;
        if (e->partner)
            e->partner->hide();
        e->constraint->retire();
    }
    // The whole group is placed by the set: its nodes leave the queues for
    // the placed list and construct nothing of their own, and the links that
    // join them are settled with the set.
    g_node_list* placed = static_cast<g_node_list*>(list());
    for (g_node* m : group) {
        // The owner is set as the loop goes, so a link between two members is recognised when the
        // later of them is visited. Exits are left out here because they were retired above.
        m->composite = this;
        m->construction_state = -1;
        if (placed && m->list() != placed)
            m->move_to_list(placed);
        for_each_active_entry(m->incidence.get(), [&](incidence_entry* e) {
            d_node* d = e->constraint->as_d_node();
            if (d && d->test_by_kind(selector) && e->other_node() && e->other_node()->composite == this &&
                !owns_constraint(d)) {
                d->status = 7;
                d->retire();
            }
        });
    }
    // The far ends are queued only now, when the exits are retired and the members have left their
    // queues.
    for (incidence_entry* e : exits) {
        e->constraint->requeue_value_holder(main);
        if (g_node* far = e->other_node())
            requeue_resolvable(far->top_node(), main);
    }
    // Hides the exits and suspends their hooks until mark_under_defined resumes them.
    suspend_constraints();
    status = 7;
    return 1;
}

// Chooses the configuration by the number of exits; none, or more than three, answers -1 and
// prepare refuses the set.
int rigid_set_node::start_construction()
{
    switch (exits.size()) {
    case 1:
        return resolve_one_dispatch(set_kind, exits[0], concentric, circle_member);
    case 2:
        return resolve_two_dispatch(set_kind, exits[0], exits[1], concentric, circle_member);
    case 3:
        return resolve_three_dispatch(set_kind, exits[0], exits[1], exits[2], circle_member);
    default:
        return -1;
    }
}

// Each way out passes through mark_under_defined, so the exits are shown and revived whether or
// not a transform was found. A set whose status is no longer 7 is not constructed again.
int rigid_set_node::solve_cluster(int, int direction, int moved_request)
{
    if (status != 7) {
        mark_under_defined();
        return 1;
    }
    transform2 t;
    int answer = -1;
    // The cases must match those of start_construction, with the exits in the same order, since
    // the stored state was chosen for exactly that arrangement.
    switch (exits.size()) {
    case 1:
        answer = construct_one_dispatch(set_kind, exits[0], construction_state, direction, concentric, circle_member,
                                        t);
        break;
    case 2:
        answer = construct_two_dispatch(set_kind, exits[0], exits[1], construction_state, direction, concentric,
                                        circle_member, t);
        break;
    case 3:
        answer = construct_three_dispatch(set_kind, exits[0], exits[1], exits[2], construction_state, direction,
                                          circle_member, t);
        break;
    default:
        break;
    }
    if (answer < 0) {
        mark_under_defined();
        return 0;
    }
    status = 9;
    // The members are solved with the set; the move passes over placed
    // nodes only.
    for (g_node* m : group)
        m->status = 9;
    // The transform is applied by a traversal that starts at the first exit's node, and
    // end_traversal closes it with the same filter.
    if (g_node* first = near_node(exits.front())) {
        cluster_move_filter filter(t, circle_member, selector);
        first->traverse(&filter, nullptr, 0);
        first->end_traversal(&filter);
    }
    // A set that already stood in place gives an identity transform and is not reported as moved.
    if (moved_request && !t.is_identity())
        moved = 1;
    mark_under_defined();
    return 1;
}

int rigid_set_node::perturb(double step, double scale, int)
{
    // One move for the whole group, so that the trial pass keeps its shape.
    transform2 t;
    make_perturbation(step, scale, t, nullptr, nullptr);
    for (g_node* m : group)
        m->move_geometry(t);
    // The answer is 0 when no group has been collected, as nothing was moved.
    return group.empty() ? 0 : 1;
}

void rigid_set_node::mark_under_defined()
{
    resume_constraints();
    revive_constraints();
    // Only status 7 is raised to 9; a status set otherwise in the meantime is kept.
    if (status == 7)
        status = 9;
}

void rigid_set_node::revive_constraints()
{
    for (incidence_entry* e : exits)
        e->constraint->revive();
}

// Lowers to 5 the constraints that tie the exits together inside the group. Neighbouring exits are
// taken in pairs: with exits at A, B and C the paths A to B and B to C are lowered. Two exits on
// one node have no path between them and are skipped.
void rigid_set_node::mark_not_consistent()
{
    for (std::size_t i = 0; i + 1 < exits.size(); ++i) {
        g_node* a = near_node(exits[i]);
        g_node* b = near_node(exits[i + 1]);
        if (!a || !b || a == b)
            continue;
        node_mark mark;
        if (!mark.held())
            continue;
        pointer_stack path;
        const int path_selector = near_node(exits.front())->kind() != 1 ? 1 : 0;
        if (a->find_path_to(b, path_selector, path, mark.bit()))
            for (int j = 0; j < path.count(); ++j) {
                void* p = nullptr;
                path.get(p, j);
                static_cast<constraint_node*>(p)->lower_status(5);
            }
        mark.release();
    }
}

void rigid_set_node::spread_not_changed(int clear, g_node* other)
{
    if (g_node* first = exits.empty() ? nullptr : near_node(exits.front()))
        first->spread_not_changed(clear, other);
}

// Marks the node at each exit first, then spreads onward from all exits together through one
// stack.
void rigid_set_node::spread_not_consistent()
{
    pointer_stack pushed;
    for (incidence_entry* e : exits) {
        near_node(e)->mark_not_consistent();
        pushed.push(e);
    }
    spread_not_consistent_from(pushed);
}

// Counts the exits only; links inside the group answer 0, which is what lets prepare pick them out
// and retire them.
int rigid_set_node::owns_constraint(constraint_node* c)
{
    for (incidence_entry* e : exits)
        if (e->constraint == c)
            return 1;
    return 0;
}

namespace {

// Walks the set's group where it stands (the group is gathered when the set
// is placed, never by a walk), one member a step.
class group_walk : public walk_step {
public:
    // Holds a reference, so the group must outlive the walk and keep its contents while it runs.
    explicit group_walk(const std::vector<g_node*>& group) : group_(group) {}
    int next(walk_descent& out) override
    {
        if (at_ >= group_.size())
            return 0;
        out.node = group_[at_++];
        return 1;
    }

private:
    const std::vector<g_node*>& group_;
    std::size_t at_ = 0;
};

}  // namespace

// When traverse_marked answers nonzero there is no descent; otherwise the returned step hands out
// the group one node at a time.
std::unique_ptr<walk_step> rigid_set_node::begin_walk(traversal_filter* filter, incidence_entry*, std::uint32_t bits)
{
    if (traverse_marked(filter, bits))
        return nullptr;
    return std::make_unique<group_walk>(group);
}

// With hooks set, exits that are d_nodes also have their hook suspended; without it only the
// entries are hidden.
void rigid_set_node::hide_exits(int hooks)
{
    for (incidence_entry* e : exits) {
        e->hide();
        if (d_node* d = hooks ? e->constraint->as_d_node() : nullptr)
            d->suspend_hook();
    }
}

// The reverse of hide_exits, to be called with the same hooks value, or a suspended hook would
// stay suspended.
void rigid_set_node::show_exits(int hooks)
{
    for (incidence_entry* e : exits) {
        e->unhide();
        if (d_node* d = hooks ? e->constraint->as_d_node() : nullptr)
            d->resume_hook();
    }
}

void rigid_set_node::suspend_constraints() { hide_exits(1); }
void rigid_set_node::resume_constraints() { show_exits(1); }
void rigid_set_node::suspend_links() { hide_exits(0); }
void rigid_set_node::resume_links() { show_exits(0); }
