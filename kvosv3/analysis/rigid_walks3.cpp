// The walks that gather a node's neighbourhood for the resolve loop, and the
// finders built on them.

#include "analysis/rigid_solving3.h"

#include "analysis/analysis_services3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"
#include "model/set_g_node3.h"

#include <algorithm>

namespace {

// Every entry of a node's incidence list in order.
template <class F>
void for_each_entry(g_node* n, F f)
{
    // The list is a ring, so the walk ends when next comes back to first. An empty list gives a
    // null first and no calls.
    node_link3* first = n->incidence().first3();
    for (node_link3* l = first; l;) {
        node_link3* next = l->next3();
        f(static_cast<incidence_entry3*>(l));
        l = next == first ? nullptr : next;
    }
}

int removed_by(d_node* d)
{
    // A negative freedoms value means no count is stored, so it is computed.
    return d->freedoms >= 0 ? d->freedoms : d->compute_freedoms_removed();
}

}  // namespace

int node_determined3(const g_node* g)
{
    if (g->signed_dof() <= 0)
        return 1;
    const set_g_node3* s = g->owning_set();
    // A set may be its own owner; the comparison keeps the node's own count from being asked
    // twice.
    return s && static_cast<const g_node*>(s) != g && s->signed_dof() <= 0 ? 1 : 0;
}

int node_without_freedom3(const g_node* g)
{
    if (g->dof() == 0)
        return 1;
    const set_g_node3* s = g->owning_set();
    return s && static_cast<const g_node*>(s) != g && s->dof() == 0 ? 1 : 0;
}

int node_known3(const g_node* g, int flag)
{
    if (!node_determined3(g))
        return 0;
    // Only dragged nodes and members depend on their set here. With flag 0 both outcomes are 1, so
    // the answer equals node_determined3.
    if (g->dragged || g->membership) {
        const set_g_node3* s = g->owning_set();
        if (!s || s->membership || s->dragged)
            return flag ? 0 : 1;
    }
    return 1;
}

int node_counted_member3(const g_node* g)
{
    return g->membership && !g->is_passive_member() ? 1 : 0;
}

std::vector<g_node*> active_set_members3(const set_g_node3* s)
{
    std::vector<g_node*> out;
    node_link3* l = s->members.first3();
    // Active records stand at the front of the list, so the first active_count of them are taken.
    for (int i = 0; l && i < s->members.active_count; ++i, l = l->next3())
        out.push_back(static_cast<set_membership3*>(l)->member);
    return out;
}

int share_direction_class3(const g_node* a, const g_node* b)
{
    if (!a->has_kind(directed_kinds3) || !b->has_kind(directed_kinds3))
        return 0;
    const std::int32_t x = a->geometry.label(4), y = b->geometry.label(4);
    // Labels 5 and -5 share a class, with opposite senses. Label 0 means no class and matches
    // nothing, not even another 0.
    return x != 0 && (x == y || x == -y) ? 1 : 0;
}

int identical_join3(const d_node* d)
{
    return d->is_same_kind_pair();
}

int parallel_in_class3(const d_node* d)
{
    return d->kind() == ZEM3_PARALLEL && d->is_same_class_pair(1) ? 1 : 0;
}

entry_list3 entries_of(const pointer_stack3& s)
{
    entry_list3 out;
    for (int i = s.count() - 1; i >= 0; --i) {
        void* p = nullptr;
        s.get(&p, i);
        out.push_back(static_cast<incidence_entry3*>(p));
    }
    return out;
}

void fill_stack(pointer_stack3& s, const entry_list3& list)
{
    // Old contents are discarded first, so the stack ends up holding exactly the list, with its
    // last entry on top.
    while (s.pop(nullptr)) {
    }
    for (incidence_entry3* e : list)
        s.push(e);
}

// ---- positional visitor ----

void positional_visitor3::gather(g_node* n, bool filter)
{
    visited.push_back(n);
    // Each later known node overwrites the earlier one, so known ends as the last one visited.
    if (node_known3(n, 1))
        known = n;
    if (n->is_active_member())
        active_member = 1;
    for_each_entry(n, [&](incidence_entry3* e) {
        d_node* d = e->constraint;
        // Both ends must be in the same state; an entry attached at one end only goes into neither
        // list.
        if (e->state == entry_attached && e->partner->state == entry_attached) {
            // The filter leaves out the joins the walk itself follows, and parallels within one
            // class, so that only constraints leading out of the group remain. Parallel-like joins
            // are dropped only when a holder makes the walk follow them.
            if (attached_ && (!filter || (!identical_join3(d) && !(linking_ && d->is_parallel_like()) &&
                                          !parallel_in_class3(d))))
                attached_->push_back(e);
        } else if (e->state == entry_suspended && e->partner->state == entry_suspended) {
            if (second_ && (!filter || (!identical_join3(d) && !parallel_in_class3(d))))
                second_->push_back(e);
        }
    });
}

int positional_visitor3::visit(g_node* n)
{
    gather(n, true);
    return 1;
}

int positional_visitor3::accepts(incidence_entry3* e)
{
    g_node* here = e->current();
    // A node without freedom is visited but not walked through, because what lies beyond it cannot
    // move it. The start is exempt, so its own neighbours are still reached.
    if (here != start_ && node_without_freedom3(here))
        return 0;
    if (e->partner->state != entry_attached)
        return 0;
    d_node* d = e->constraint;
    if (identical_join3(d))
        return 1;
    if (linking_ && d->is_parallel_like()) {
        *linking_ = d;
        return 1;
    }
    return 0;
}

int positional_visitor3::run(int walk)
{
    // Results are appended to whatever the lists and visited already hold, so a second run needs
    // reset first or entries appear twice.
    computed = 1;
    if (!walk) {
        gather(start_, false);
        // Replaces what gather stored: for the start alone the test is the plain lack of freedom,
        // without the extra conditions on dragged nodes and members.
        known = node_without_freedom3(start_) ? start_ : nullptr;
        return 2;
    }
    node_mark3 mark;
    graph_walk3 w(mark);
    w.run_with(start_, this);
    // Following a parallel-like join can bring both ends of a constraint into the group. This step
    // needs the marks of the first walk, so it must come before the clearing walk below.
    if (linking_ && *linking_) {
        const std::uint32_t bit = mark.bit();
        auto inside = [&](incidence_entry3* e) {
            d_node* d = e->constraint;
            // An angular constraint other than a parallel is kept even when both its ends are in
            // the group.
            if (d->is_angular() && d->kind() != ZEM3_PARALLEL)
                return false;
            return d->first_current()->has_mark(bit) && d->second_current()->has_mark(bit);
        };
        bool dropped_positional = false;
        if (attached_) {
            entry_list3 keep;
            for (incidence_entry3* e : *attached_) {
                if (inside(e)) {
                    dropped_positional = dropped_positional || e->constraint->is_positional();
                    continue;
                }
                keep.push_back(e);
            }
            attached_->swap(keep);
        }
        // Losing a positional constraint marks the run as aborted, and the second list is then
        // left unfiltered. The attached list has already been reduced by this point.
        if (dropped_positional) {
            aborted = 1;
        } else if (second_) {
            second_->erase(std::remove_if(second_->begin(), second_->end(), inside), second_->end());
        }
    }
    w.run(start_);
    return 1;
}

int positional_visitor3::result()
{
    if (!attached_ || !second_)
        return 0;
    if (!computed)
        run(1);
    return 1;
}

void positional_visitor3::reset()
{
    // Clears the caller's own vectors and holder, since the visitor only points to them. The start
    // node and the pointers stay, so the visitor can run again.
    if (attached_)
        attached_->clear();
    if (second_)
        second_->clear();
    if (linking_)
        *linking_ = nullptr;
    visited.clear();
    known = nullptr;
    active_member = aborted = computed = 0;
}

// ---- angular visitor ----

void angular_visitor3::take(g_node* n, int whole_walk)
{
    visited.push_back(n);
    // The whole walk uses the stricter test for dragged nodes and members; a lone start node only
    // has to lack freedom.
    if (whole_walk ? node_known3(n, 1) : node_without_freedom3(n))
        known = n;
    if (n->is_active_member())
        active_member = 1;
    for_each_entry(n, [&](incidence_entry3* e) {
        d_node* d = e->constraint;
        if (e->state == entry_attached && e->partner->state == entry_attached) {
            // Parallels are the links this walk follows, so they are neither listed nor counted in
            // removed.
            if (d->is_angular() && d->kind() != ZEM3_PARALLEL) {
                attached.push_back(e);
                removed += removed_by(d);
            } else if (d->is_positional() && !blocked) {
                // Alone, any attached positional constraint blocks the start. In a walk it blocks
                // only at a node that still has freedom and carries another label than the start.
                if (!whole_walk || (!n->same_label(*start_) && !node_without_freedom3(n)))
                    blocked = 1;
            }
        } else if (e->state == entry_suspended && e->partner->state == entry_suspended) {
            if (d->is_angular() && d->kind() != ZEM3_PARALLEL)
                second.push_back(e);
        }
    });
}

int angular_visitor3::visit(g_node* n)
{
    // Once an option has stopped the walk, further nodes add nothing to the lists or to removed.
    if (stopped())
        return 0;
    take(n, 1);
    return 1;
}

int angular_visitor3::accepts(incidence_entry3* e)
{
    g_node* here = e->current();
    if (here != start_ && node_without_freedom3(here))
        return 0;
    return e->partner->state == entry_attached && e->constraint->kind() == ZEM3_PARALLEL ? 1 : 0;
}

int angular_visitor3::stopped()
{
    return (first_option_ && blocked) || (second_option_ && known) ? 1 : 0;
}

int angular_visitor3::run(int walk)
{
    computed = 1;
    if (!walk) {
        take(start_, 0);
        return 2;
    }
    node_mark3 mark;
    graph_walk3 w(mark);
    w.run_with(start_, this);
    // Recorded only for the options that were given: with both at 0, a blocked walk still counts
    // as not stopped.
    was_stopped = stopped();
    w.run(start_);
    return 0;
}

int angular_visitor3::result()
{
    if (!computed)
        run(1);
    // A stopped walk or an active member gives 0. A known node is accepted only if no listed
    // constraint removes a freedom, and a walk that met neither gives 1.
    if (was_stopped || active_member)
        return 0;
    if (known)
        return removed == 0 ? 1 : 0;
    return 1;
}

int angular_visitor3::grouped_meet_one_class() const
{
    for (std::size_t i = 0; i < attached.size(); ++i)
        for (std::size_t j = i + 1; j < attached.size(); ++j) {
            const d_node* a = attached[i]->constraint;
            const d_node* b = attached[j]->constraint;
            // The directions compared are those of the far nodes. Two grouped constraints to one
            // class would restrict the same angle twice, so their removed freedoms cannot simply
            // be added up.
            if (a->is_grouped() && b->is_grouped() &&
                share_direction_class3(partner3(attached[i]), partner3(attached[j])))
                return 1;
        }
    return 0;
}

int angular_visitor3::compare(int n, bool equal)
{
    if (!computed)
        run(1);
    if (grouped_meet_one_class() || result() != 1)
        return 0;
    // With a known node, equals(2) has limit 0 and holds when removed is 0. Without one, the limit
    // stays 2 and removed must be 2.
    const int limit = n - (known || active_member ? 2 : 0);
    return (equal ? removed == limit : removed < limit) ? 1 : 0;
}

int angular_visitor3::below(int n) { return compare(n, false); }
int angular_visitor3::equals(int n) { return compare(n, true); }

void angular_visitor3::reset()
{
    attached.clear();
    second.clear();
    visited.clear();
    known = nullptr;
    active_member = blocked = removed = computed = was_stopped = 0;
}

// ---- choosing and finding nodes ----

int placement_score(g_node* n, int positional)
{
    int score = 0;
    // Skipped entries use up the degree as well, so at most degree entries are looked at.
    int left = n->degree;
    for (incidence_entry3_iterator it(n->incidence()); it.current() && left > 0; it.next(), --left) {
        d_node* d = it.current()->constraint;
        if (d->is_settled())
            break;
        if (identical_join3(d) || d->is_parallel_like() || d->kind() == ZEM3_PARALLEL ||
            (positional && d->is_angular()))
            continue;
        // Two constraints inside one set and three others score 10 + 10 + 3 = 23.
        score += d->ends_in_same_set() ? 10 : 1;
    }
    return score;
}

g_node* choose_node_to_place(const std::vector<g_node*>& nodes, int positional)
{
    // A node without freedom wins at once, before any score is computed. An empty list falls
    // through both loops and gives null.
    for (g_node* n : nodes)
        if (node_without_freedom3(n))
            return n;
    g_node* best = nullptr;
    int best_score = 0;
    for (g_node* n : nodes) {
        // A node with status 1 ends the search, whatever the scores of the nodes after it.
        if (best && best->status() == 1)
            break;
        if (n->status() == 1) {
            best = n;
            continue;
        }
        const int score = placement_score(n, positional);
        // An active member displaces the current best even with a lower score, and then only
        // another active member or a node with status 1 can displace it. Among several, the last
        // one wins.
        bool replace = !best || n->is_active_member();
        if (!replace && !best->is_active_member()) {
            if (score > best_score) {
                replace = true;
            } else if (score == best_score) {
                // Equal scores are decided by order_against, and then by the higher creation
                // number.
                const int order = n->order_against(best);
                replace = order > 0 || (order == 0 && n->creation_number() > best->creation_number());
            }
        }
        if (replace) {
            best = n;
            best_score = score;
        }
    }
    return best;
}

g_node* find_node_to_place(g_node* g, int start, int walk, pointer_stack3* visited, int* out_start)
{
    if (out_start)
        *out_start = start;
    std::vector<g_node*> nodes;
    // A non-empty stack replaces the walk, and g is then not looked at. Otherwise walk selects the
    // positional or the angular neighbourhood, and it also tells the scoring whether to ignore
    // angular constraints.
    if (visited && visited->count() > 0) {
        for (int i = visited->count() - 1; i >= 0; --i) {
            void* p = nullptr;
            visited->get(&p, i);
            nodes.push_back(static_cast<g_node*>(p));
        }
    } else if (walk) {
        entry_list3 a, b;
        positional_visitor3 p(g, &a, &b, nullptr);
        p.run(1);
        nodes = p.visited;
    } else {
        angular_visitor3 v(g, 0, 0);
        v.run(1);
        nodes = v.visited;
    }
    return choose_node_to_place(nodes, walk);
}

int placement_rule_applies(g_node* g)
{
    g_node* chosen = find_node_to_place(g, 0, 1, nullptr, nullptr);
    // A member that can no longer move is no use as a start, so the question is asked of g itself.
    if (!chosen || (chosen->is_active_member() && node_without_freedom3(chosen)))
        chosen = g;
    if (chosen->is_active_member())
        return chosen->set_rule_case() != 0 ? 1 : 0;
    return chosen->classify(0) != -1 ? 1 : 0;
}

int find_linking_node(g_node* g, pointer_stack3* a, pointer_stack3* b, g_node** out, int walk, d_node** linking)
{
    if (out)
        *out = nullptr;
    entry_list3 first, second;
    if (!walk) {
        positional_visitor3 p(g, &first, &second, nullptr);
        p.run(0);
        if (a)
            fill_stack(*a, first);
        if (b)
            fill_stack(*b, second);
        if (node_without_freedom3(g)) {
            if (out)
                *out = g;
            return 2;
        }
        return 2;
    }
    d_node* holder = nullptr;
    // Asking for the linking constraint changes the walk: only with a holder are parallel-like
    // joins followed, so the lists and the known node can differ from a call without it.
    positional_visitor3 p(g, &first, &second, linking ? &holder : nullptr);
    p.run(1);
    if (linking)
        *linking = holder;
    if (a)
        fill_stack(*a, first);
    if (b)
        fill_stack(*b, second);
    if (out)
        *out = p.known;
    return 1;
}

g_node* find_reachable_node(g_node* s, int pin)
{
    entry_list3 a, b;
    positional_visitor3 p(s, &a, &b, nullptr);
    p.run(1);
    // Scanning backwards returns the last known node visited. With pin 0 a determined node is
    // enough.
    for (auto it = p.visited.rbegin(); it != p.visited.rend(); ++it)
        if (node_known3(*it, pin))
            return *it;
    return nullptr;
}

namespace {

// Queues an unsettled node (and the set of an active member whose set has a
// case, or any case with `always`).
void queue_node(g_node* n, node_list_holder3* queue, bool always)
{
    if (!n || !queue)
        return;
    if (!n->is_settled())
        n->move_to_list(queue, nullptr);
    if (n->is_active_member()) {
        set_g_node3* s = n->owning_set();
        if (s && (always || s->case_code != 0))
            s->leave_own_set(queue);
    }
}

}  // namespace

std::uint64_t collect_nodes_to_place(g_node* g, g_node* carried, node_list_holder3* list, int flag)
{
    (void)carried;
    // Nothing is queued for a missing or settled node, and the answer is 1.
    if (!g || g->is_settled())
        return 1;
    if (g->has_kind(directed_kinds3)) {
        angular_visitor3 v(g, 1, 0);
        v.run(1);
        int group = 0;
        g_node* first_positional = nullptr;
        bool one_group = true;
        for (g_node* n : v.visited) {
            bool has_positional = false;
            // Entries count here whatever their state, so a suspended positional constraint is
            // enough.
            for (incidence_entry3_iterator it(n->incidence()); it.current(); it.next())
                if (it.current()->constraint->is_positional())
                    has_positional = true;
            if (!has_positional)
                continue;
            if (!first_positional) {
                first_positional = n;
                group = n->geometry.label(0);
            } else if (!n->same_label(*first_positional) && !(group == 0 && n == first_positional)) {
                one_group = false;
            }
        }
        // Also true when no visited node has a positional constraint; the choice is then made
        // among the visited nodes by score, with angular constraints counted.
        if (one_group) {
            if (flag && first_positional)
                queue_node(find_node_to_place(first_positional, 0, 1, nullptr, nullptr), list, false);
            else
                queue_node(choose_node_to_place(v.visited, 0), list, false);
        }
    }
    // Queued for directed nodes too, after the angular candidate. The node itself follows, so it
    // is still queued when the candidates are other nodes.
    queue_node(find_node_to_place(g, 0, 1, nullptr, nullptr), list, false);
    queue_node(g, list, false);
    if (g->is_active_member()) {
        set_g_node3* s = g->owning_set();
        if (s) {
            // Done whatever the set's case, unlike in queue_node. The answer is 1 only if the set
            // is still unsettled afterwards.
            s->leave_own_set(list);
            return s->is_settled() ? 0 : 1;
        }
    }
    return 0;
}
