// The symmetric branch of the resolve step: which nodes are placed together
// with their mirror partner (status 6) or as a chain of mirrored nodes
// (status 7), whether such a node can be placed now, and its queue weight.

#include "constructive/composites/symmetry_node.h"
#include "constructive/placement/pair_weights.h"
#include "constructive/resolve/resolve_analysis.h"
#include "constructive/resolve/resolve_helpers.h"
#include "geometry/geometry_object_moves.h"
#include "model/node_mark.h"

#include <algorithm>
#include <vector>

using namespace resolve_detail;

namespace {

int is_member_edge(const d_node* d) { return d && d->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER; }
int is_fixed_application(g_node* g) { return g->is_fixed(); }
int is_set(const g_node* g) { return g->kind() == ZEM_SET; }

// The partner across a member edge entry: the edge's other member.
g_node* partner_across(incidence_entry* e)
{
    // A null constraint is answered by is_member_edge, so an entry without one gives null here.
    // The entry's own node picks the side, so the same edge read from its other entry leads back
    // the opposite way.
    d_node* d = d_of(e);
    if (!is_member_edge(d))
        return nullptr;
    return d->mirror_partner(own_node(e));
}

// Copies the entry pointers, starting at the highest index and ending at index 0. Callers may
// clear or refill the stack while they walk the copy, as split_chain_links does. The entries
// themselves stay owned elsewhere.
std::vector<incidence_entry*> entries_in(const pointer_stack& s)
{
    std::vector<incidence_entry*> out;
    for (int i = s.count() - 1; i >= 0; --i)
        out.push_back(entry_at(s, i));
    return out;
}

// Searches the chain of symmetries from node for its end (a node with one
// member edge); in clearing mode only clears the marks the search set.
g_node* find_symmetry_chain_end(g_node* node, int clearing, std::uint32_t bit, g_node* skip)
{
    // A node that already carries the mark closes a loop, and one from which a fixed node is
    // reached cannot belong to the chain. Both end this branch with null, and neither is marked
    // here, so the clearing pass has nothing to undo for them.
    if (!clearing) {
        if (is_marked(node, bit) || node->find_fixed_reachable())
            return nullptr;
        node->marks |= bit;
    } else {
        // Clearing follows the marks left by the search. The bit goes before the recursion, so a
        // second arrival at the same node stops here and a loop of symmetries cannot run on
        // forever.
        if (!is_marked(node, bit))
            return nullptr;
        node->marks &= ~bit;
    }
    pointer_stack edges;
    node->collect_edges_of_type(ZEM_INTERNAL_SYMMETRY_MEMBER, edges);
    // This also holds for the node the search starts from: a start with a single member edge is
    // its own end, and no partner is visited.
    if (edges.count() == 1)
        return node;
    g_node* found = nullptr;
    for (incidence_entry* e : entries_in(edges)) {
        d_node* d = d_of(e);
        g_node* s = d ? d->symmetry_node() : nullptr;
        // Passing over the symmetry we arrived through keeps the walk from turning straight back
        // to the previous node.
        if (!s || s == skip || !static_cast<symmetry_node*>(s)->edges_active())
            continue;
        g_node* partner = partner_across(e);
        if (!partner)
            continue;
        g_node* end = find_symmetry_chain_end(partner, clearing, bit, s);
        if (end && !found) {
            found = end;
            // The search is content with the first end. The clearing pass goes on through the
            // other edges, because branches that failed before the end was found also left marks
            // behind.
            if (!clearing)
                break;
        }
    }
    // Nodes stay marked when the search returns, so a search call must be followed by a clearing
    // call from the same start with the same bit.
    return found;
}

// Counts the constraints of one member for the pair status: 0 when one rules
// the pair out.
int count_member_constraints(g_node* node, g_node* partner, int& sum, int& a, int& n, int& i)
{
    // The four counters are added to and not reset, so one call for each member of the pair gives
    // totals for both. Once ok is 0 the remaining entries are ignored and the totals mean nothing.
    int ok = 1;
    for_each_active_entry(node->incidence.get(), [&](incidence_entry* e) {
        d_node* d = d_of(e);
        g_node* far = far_node(e);
        if (!ok || !e->constraint)
            return;
        if (is_member_edge(d)) {
            // A second symmetry that leads to some other node makes this more than a simple pair.
            if (partner_across(e) && partner_across(e)->top_node() != partner)
                ok = 0;
            return;
        }
        // A constraint between the two members does not tie the pair to the outside and is left
        // out of the totals.
        if (far && far->top_node() == partner)
            return;
        if (e->constraint->d_type == ZEM_INTERNAL_SYMMETRY_AXIS || e->constraint->solver_flag) {
            ok = 0;
            return;
        }
        if (d && d->measure_kind() > 0 && far && far->dispatch_kind() == 3) {
            ok = 0;
            return;
        }
        // The equations go into sum and the constraints into a, and the caller later demands that
        // they be equal. A constraint of one equation and one of two give 3 against 2 and refuse
        // the pair.
        sum += d ? d->equation_count : 1;
        a += 1;
        if (d && is_directional(d))
            n += 1;
        if (e->constraint->d_type == ZEM_EQUAL_RADIUS)
            i += 1;
    });
    return ok;
}

int second_list_count(g_node* g)
{
    int n = 0;
    for_each_active_entry(g->second_incidence.get(), [&](incidence_entry*) { ++n; });
    return n;
}

// The far node of an entry as the freedom test sees it: a member of the pair
// stands for the axis (its set when the axis is a set member).
g_node* far_for_test(g_node* far, g_node* node, g_node* partner, g_node* axis)
{
    // Seen from the member being placed, a tie to itself or to its mirror image acts as a tie to
    // the mirror line, so the axis takes the place of the far node.
    if (far == node || far == partner)
        return axis ? axis->top_node() : nullptr;
    return far;
}

// A copy of the far geometry of e, reflected in the axis unless the entry
// hangs on node.
struct reflected_far {
    geometry_proxy proxy;
    bool usable = false;
    reflected_far(incidence_entry* e, g_node* node, frustum_geometry* axis)
    {
        g_node* far = far_node(e);
        frustum_geometry* f = far ? far->frustum() : nullptr;
        if (!f)
            return;
        // The geometry is copied first, so the reflection moves only the proxy and leaves the
        // model as it is. Reflecting the far side of the partner's constraints turns them into
        // constraints on node, and one member can then be weighed for both.
        proxy.assign(*f);
        if (own_node(e) != node && axis)
            reflect_node_in_line(proxy, *axis);
        usable = true;
    }
};

// The moving geometry is that of node even when e hangs on its partner, so the caller must hand in
// solved already reflected to the same side. Only pointers to the geometry are stored, and what
// they point to has to outlive the description.
placement_constraint description(g_node* node, frustum_geometry* solved, incidence_entry* e)
{
    placement_constraint r;
    d_node* d = d_of(e);
    r.moving = node->frustum();
    r.solved = solved;
    r.dimension = d ? d->end() : nullptr;
    r.moving_at_first_end = d && d->first_entry == e ? 1 : 0;
    r.configuration = d ? d->configuration : 0;
    r.value = d ? d->value() : 0.0;
    return r;
}

// A free circle with three freedoms, the equal radius that ties it to its
// mirror partner aside (the symmetric expansion always makes one, so the
// plain test would never see a free member circle).
int free_circle_beside_partner(g_node* g, g_node* partner)
{
    if (!is_circle(g) || g->freedoms != 3 || radius_dimensions(g) != 0)
        return 0;
    int other_tie = 0;
    for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) {
        if (e->constraint && e->constraint->d_type == ZEM_EQUAL_RADIUS && far_node(e) != partner)
            other_tie = 1;
    });
    return !other_tie;
}

}  // namespace

// Without out, only this node is judged. With out, the end of the chain is looked up first and
// stored even if the status turns out to be 0 or 6. The pair status is asked of this node, but the
// chain status of the end, since symmetry_chain_ok accepts a start with at most one symmetry.
int g_node::analyse_symmetry(g_node** out)
{
    if (is_fixed_application(this) || kind() == ZEM_ELLIPSE)
        return 0;
    if (!out) {
        const int pair = symmetric_pair_status();
        return pair ? pair : symmetric_chain_status();
    }
    node_mark mark;
    if (!mark.held())
        return 0;
    g_node* end = find_symmetry_chain_end(this, 0, mark.bit(), nullptr);
    // Walks the same way again to take the marks off before the bit is released. Otherwise the
    // next holder of the bit could find nodes marked that it never visited.
    find_symmetry_chain_end(this, 1, mark.bit(), nullptr);
    mark.release();
    if (!end)
        return 0;
    *out = end;
    const int pair = symmetric_pair_status();
    return pair ? pair : end->symmetric_chain_status();
}

int g_node::symmetric_pair_status()
{
    if (is_fixed_application(this) || kind() == ZEM_ELLIPSE)
        return 0;
    g_node* r = nullptr;
    d_node* edge = nullptr;
    int edges = 0, linked = 0;
    for_each_active_entry(incidence.get(), [&](incidence_entry* e) {
        d_node* d = d_of(e);
        if (is_member_edge(d)) {
            ++edges;
            edge = d;
            if (g_node* p = partner_across(e))
                r = p->top_node();
        } else if (e->constraint && e->constraint->solver_flag) {
            linked = 1;
        }
    });
    // Exactly one member edge is needed: none means no mirror partner, and two or more make a
    // chain, which symmetric_chain_status judges.
    if (edges != 1 || linked || !r || is_fixed_application(r) || is_set(r))
        return 0;
    // Both members feed the same totals, because solving one of them has to satisfy the outside
    // constraints of both.
    int sum = 0, a = 0, n = 0, i = 0;
    if (!count_member_constraints(this, r, sum, a, n, i) || !count_member_constraints(r, this, sum, a, n, i))
        return 0;
    // In this case one directional constraint of one equation is forgiven. Totals of n 2, sum 3
    // and a 3 become 1, 2 and 2, which passes for a node with two freedoms. Lowering sum and a
    // together keeps their comparison intact.
    if (edge->equation_count == 1 && edge->intersection_part_active()) {
        sum -= 1;
        n -= 1;
        a -= 1;
    }
    if (n > 1 || i > 1 || sum != a || sum > freedoms)
        return 0;
    if (!is_circle(this))
        return 6;
    // For circles the entries of both second lists use up room as well. One such entry with sum 2
    // and no equal radius gives 1 and 3 and passes; adding an equal radius makes the first total 2
    // and the answer 0.
    const int g = second_list_count(this), h = second_list_count(r);
    return g + h + i <= 1 && g + h + sum <= 3 ? 6 : 0;
}

int g_node::symmetry_chain_ok(pointer_stack& stack, std::uint32_t mark, g_node* skip)
{
    // The mark covers just the path being walked, so meeting it again means that the symmetries
    // form a loop. Each return below takes it off again, which is why the caller can release the
    // bit without clearing.
    if (is_marked(this, mark) || find_fixed_reachable())
        return 0;
    marks |= mark;
    // The stack keeps the node after its mark is gone. symmetric_chain_status uses this list to
    // mark the whole chain again.
    stack.push(this);
    pointer_stack edges;
    collect_edges_of_type(ZEM_INTERNAL_SYMMETRY_MEMBER, edges);
    int counted = 0;
    for (incidence_entry* e : entries_in(edges)) {
        d_node* d = d_of(e);
        g_node* s = d ? d->symmetry_node() : nullptr;
        if (!s || s == skip)
            continue;
        ++counted;
        g_node* partner = partner_across(e);
        if (!partner || !partner->symmetry_chain_ok(stack, mark, s)) {
            marks &= ~mark;
            return 0;
        }
    }
    marks &= ~mark;
    // One symmetry besides the one we came through continues the chain, and none ends it. Two mean
    // a branch, or at the first node, where skip is null, a start in the middle of the chain.
    return counted < 2;
}

// Gathers the outside constraints of a node and its mirror partner in one stack. If edge is given
// it receives the member edge, or null when there is none, in which case the stack holds this
// node's constraints alone.
void g_node::collect_symmetry_constraints(pointer_stack& stack, d_node** edge, int with_equal_radius)
{
    d_node* member = nullptr;
    for_each_active_entry(incidence.get(), [&](incidence_entry* e) {
        d_node* d = d_of(e);
        if (is_member_edge(d)) {
            member = d;
            return;
        }
        if (e->constraint && (with_equal_radius || e->constraint->d_type != ZEM_EQUAL_RADIUS))
            stack.push(e);
    });
    if (edge)
        *edge = member;
    g_node* partner = member ? member->mirror_partner(this) : nullptr;
    if (!partner)
        return;
    for_each_active_entry(partner->incidence.get(), [&](incidence_entry* e) {
        d_node* d = d_of(e);
        // A constraint between the two was already pushed from this node's side. Skipping it here
        // keeps it from being counted twice.
        if (is_member_edge(d) || !e->constraint || far_node(e) == this)
            return;
        if (with_equal_radius || e->constraint->d_type != ZEM_EQUAL_RADIUS)
            stack.push(e);
    });
}

// Recurses from partner to partner, sorting entries into exits and member edges; either stack may
// be null. No marks guard the walk, so the chain must be free of loops, which
// symmetric_chain_status makes sure of by calling symmetry_chain_ok first.
void g_node::collect_chain_entries(pointer_stack* others, pointer_stack* members, g_node* skip)
{
    pointer_stack unflagged;
    collect_unflagged_edges(unflagged);
    std::vector<incidence_entry*> edges;
    for (incidence_entry* e : entries_in(unflagged)) {
        d_node* d = d_of(e);
        if (!e->constraint || e->constraint->d_type == ZEM_EQUAL_RADIUS)
            continue;
        if (is_member_edge(d)) {
            if (d->symmetry_node() != skip) {
                if (members)
                    members->push(e);
                edges.push_back(e);
            }
            continue;
        }
        if (!is_member_edge(d) && others)
            others->push(e);
    }
    // The member edges were set aside so that this node's entries are all stored before those of
    // nodes further along. The symmetry just crossed becomes the skip of the next call.
    for (incidence_entry* e : edges)
        if (g_node* partner = partner_across(e))
            partner->collect_chain_entries(others, members, d_of(e)->symmetry_node());
}

// Looks for a node p that mirrors a in one axis and b in another. Two reflections turn a direction
// by twice the angle between the axes, so parallel or perpendicular axes keep it: a line at 30
// degrees reflected in axes at 0 and 90 degrees goes to -30 and then 210, which is 30 again.
int is_implied_chain_parallel(incidence_entry* e)
{
    d_node* d = d_of(e);
    g_node* a = e ? own_node(e) : nullptr;
    g_node* b = e ? far_node(e) : nullptr;
    if (!d || d->d_type != ZEM_PARALLEL || !a || !b)
        return 0;
    int implied = 0;
    for_each_active_entry(a->incidence.get(), [&](incidence_entry* x) {
        g_node* p = partner_across(x);
        g_node* x1 = p ? d_of(x)->axis_node() : nullptr;
        if (implied || !x1)
            return;
        for_each_active_entry(p->incidence.get(), [&](incidence_entry* y) {
            g_node* q = partner_across(y);
            g_node* x2 = q ? d_of(y)->axis_node() : nullptr;
            if (q == b && x2 && x2 != x1 &&
                (x1->perpendicular_labels(x2) || (x1->same_parallel_label(x2) && !x1->same_identical_label(x2))))
                implied = 1;
        });
    });
    return implied;
}

// Keeps the real exits in others and removes the implied parallels. Such a parallel may turn up
// once from each end, so inner compares constraints, not entries, and takes each one once.
void split_chain_links(pointer_stack& others, std::vector<incidence_entry*>* inner)
{
    const std::vector<incidence_entry*> all = entries_in(others);
    others.clear();
    for (incidence_entry* e : all) {
        if (!is_implied_chain_parallel(e)) {
            others.push(e);
            continue;
        }
        if (inner && std::none_of(inner->begin(), inner->end(),
                                  [&](incidence_entry* x) { return x->constraint == e->constraint; }))
            inner->push_back(e);
    }
}

int g_node::symmetric_chain_status()
{
    if (!is_circle(this)) {
        // The member edge and one exit; a parallel the chain implies is the
        // chain's own.
        pointer_stack unflagged;
        collect_unflagged_edges(unflagged);
        int counted = 0;
        for (int i = unflagged.count() - 1; i >= 0; --i)
            counted += !is_implied_chain_parallel(entry_at(unflagged, i));
        if (counted != 2)
            return 0;
    }
    pointer_stack chain;
    {
        node_mark mark;
        if (!mark.held())
            return 0;
        // The chain's nodes remain listed even though their marks are gone, so this first mark can
        // be released at once and a fresh one taken further down.
        const int ok = symmetry_chain_ok(chain, mark.bit(), nullptr);
        mark.release();
        if (!ok)
            return 0;
    }
    pointer_stack others, members;
    collect_chain_entries(&others, &members, nullptr);
    split_chain_links(others, nullptr);
    if (others.count() != 2 || members.count() < 1)
        return 0;
    // The node across the first listed member edge has to coincide in label with the node that
    // carries the first listed exit; otherwise that exit does not hang where the chain leads.
    g_node* top_partner = partner_across(entry_at(members, 0));
    g_node* hangs = own_node(entry_at(others, 0));
    if (!top_partner || !hangs || !top_partner->same_identical_label(hangs))
        return 0;
    node_mark mark;
    if (!mark.held())
        return 0;
    // With the whole chain marked, an exit that leads back to one of its own nodes can be
    // recognised and refused below.
    for (int k = 0; k < chain.count(); ++k) {
        g_node* g = nullptr;
        chain.get(g, k);
        g->marks |= mark.bit();
    }
    bool bad = false;
    int directional = 0, equations = 0;
    for (incidence_entry* e : entries_in(others)) {
        d_node* d = d_of(e);
        g_node* far = far_node(e);
        if (!d || !far || is_marked(far, mark.bit()) || (d->measure_kind() > 0 && far->dispatch_kind() == 3)) {
            // Leaves the loop but not the method, so that the marks are still cleared and the bit
            // released.
            bad = true;
            break;
        }
        if (is_directional(d))
            ++directional;
        else
            equations += d->equation_count;
        if (d->d_type == ZEM_CONCENTRIC || d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS ||
            (d->d_type == ZEM_COINCIDENT && d->is_rigid_link()))
            bad = true;
    }
    clear_marks(chain, mark.bit());
    mark.release();
    // A directional constraint counts as one and the others by their equations. A parallel and a
    // one-equation distance give 1 + 1 = 2 and yield 7, while two parallels fail because
    // directional reaches 2.
    return !bad && directional + equations <= 2 && directional < 2 ? 7 : 0;
}

// Returns -1 when the member cannot be resolved this way, 1 when a far node or the axis answers
// nonzero or the line test at the end objects, and 0 otherwise. The vectors own and far run
// parallel to entries, and later steps rely on shared indices.
int g_node::symmetric_resolve_test()
{
    pointer_stack s;
    d_node* m = nullptr;
    collect_symmetry_constraints(s, &m, 0);
    g_node* axis = m ? m->axis_node() : nullptr;
    g_node* partner = m ? m->mirror_partner(this) : nullptr;
    if (!axis || !partner)
        return -1;
    const std::vector<incidence_entry*> entries = entries_in(s);
    const int c = static_cast<int>(entries.size());
    std::vector<g_node*> own, far;
    bool touches = false;
    for (incidence_entry* e : entries) {
        g_node* n = own_node(e);
        g_node* f = far_node(e);
        if (n == partner || f == this || f == partner)
            touches = true;
        own.push_back(n);
        far.push_back(f ? far_for_test(f, this, partner, axis) : nullptr);
    }
    // If no constraint involves the partner, the symmetry adds nothing to this node's own
    // constraints and the symmetric way is refused. This also covers an empty list.
    if (!touches)
        return -1;
    for (g_node* f : far)
        if (!f)
            return -1;
    auto matches = [&](int x, int y) {
        return mirror_matches(far[x], far[y], axis, own[x]->same_identical_label(far[y]) ? 0 : 1);
    };
    bool accept = false;
    if (c == 1) {
        accept = true;
    } else if (c == 2) {
        // Two constraints that mirror each other normally say the same thing twice, so a match
        // refuses. For a line tied to two lines the sense is turned round and the match is
        // required; a line tied to one line and one other node keeps the normal rule.
        const bool ok = matches(0, 1) != 0;
        accept = !ok;
        if (kind() == ZEM_LINE && far[0]->kind() == ZEM_LINE)
            accept = (!ok) != (far[1]->kind() == ZEM_LINE);
    } else if (c == 3) {
        if (kind() == ZEM_LINE) {
            int direction = 0, plain = 0;
            for (incidence_entry* e : entries) {
                const int t = e->constraint->d_type;
                direction += t == ZEM_PARALLEL || t == ZEM_PERPENDICULAR;
                d_node* d = d_of(e);
                plain += d && !is_directional(d);
            }
            accept = direction >= 2 && plain >= 1 && same_parallel_label(axis);
        } else if (is_circle(this)) {
            // All three pairs are compared, since one matching pair would leave the circle with
            // fewer than three independent constraints.
            accept = !matches(0, 1) && !matches(0, 2) && !matches(1, 2);
        }
    }
    if (!accept)
        return -1;
    // Here -1 stands for undecided. A common tangent found below settles r at 0 and skips the test
    // of the far nodes, but the axis is still tested afterwards.
    int r = -1;
    if (c == 2 && kind() == ZEM_POINT && entries[0]->constraint->d_type == ZEM_COINCIDENT &&
        entries[1]->constraint->d_type == ZEM_COINCIDENT) {
        if (g_node* q = far[1]->mirror_about(axis)) {
            const reachable_item common = far[0]->find_common_reachable(q, 1);
            if (common.constraint && common.constraint->d_type == ZEM_TANGENT)
                r = 0;
        }
    }
    if (r == -1) {
        r = 0;
        for (g_node* f : far)
            if (answers_nonzero(f))
                r = 1;
    }
    if (r == 0) {
        if (answers_nonzero(axis)) {
            r = 1;
        } else if (c == 2 && kind() == ZEM_POINT) {
            g_node* lines[2] = {nullptr, nullptr};
            int found = 0;
            for (g_node* f : far)
                if (found < 2 && f->kind() == ZEM_LINE)
                    lines[found++] = f;
            // One line perpendicular and the other parallel to the axis leaves r at 0, as does a
            // missing parallel label. Other pairs of distinct lines, say at 30 and 70 degrees to
            // the axis, raise it to 1.
            if (found == 2 && lines[0] != lines[1] && lines[0]->parallel_label && lines[1]->parallel_label &&
                axis->parallel_label &&
                !((lines[0]->perpendicular_labels(axis) && lines[1]->same_parallel_label(axis)) ||
                  (lines[1]->perpendicular_labels(axis) && lines[0]->same_parallel_label(axis))))
                r = 1;
        }
    }
    return r;
}

int g_node::symmetric_pair_resolve_test()
{
    pointer_stack others, members;
    collect_chain_entries(&others, &members, nullptr);
    // The two exits; a parallel the chain implies is its own.
    split_chain_links(others, nullptr);
    incidence_entry* e1 = nullptr;
    incidence_entry* e2 = nullptr;
    if (!others.pop(e1) || !others.pop(e2))
        return -1;
    g_node* s = far_node(e1);
    g_node* p2 = far_node(e2);
    g_node* p3 = own_node(e2);
    if (!s || !p2 || !p3)
        return -1;
    // The two branches use the mirrored label in opposite ways. Three lines need the exits to
    // agree in direction after mirroring, whereas for a rigid kind equal labels on far nodes of
    // the same kind refuse the resolution.
    bool compare_kinds = false;
    if (p3->is_rigid_kind()) {
        compare_kinds = true;
    } else if (p3->kind() == ZEM_LINE && p2->kind() == ZEM_LINE && s->kind() == ZEM_LINE) {
        if (mirror_label_through(s, members) != p2->parallel_label)
            return -1;
    }
    if (compare_kinds && p2->dispatch_kind() == s->dispatch_kind() &&
        mirror_label_through(s, members) == p2->primary_label())
        return -1;
    return answers_nonzero(p2) || answers_nonzero(s) ? 1 : 0;
}

void g_node::compute_symmetric_weight()
{
    pointer_stack s;
    d_node* m = nullptr;
    collect_symmetry_constraints(s, &m, 0);
    g_node* axis_node = m ? m->axis_node() : nullptr;
    frustum_geometry* axis = axis_node ? axis_node->frustum() : nullptr;
    const std::vector<incidence_entry*> entries = entries_in(s);
    // The weight 2.0 is the fallback of both weight methods, used when geometry is lacking or the
    // number of constraints does not fit.
    if (!axis || !frustum() || (entries.size() != 2 && entries.size() != 3)) {
        resolve_weight = 2.0;
        return;
    }
    // The descriptions below hold pointers to these proxies. Allocating each one separately keeps
    // its address fixed while the vector grows.
    std::vector<std::unique_ptr<reflected_far>> fars;
    for (incidence_entry* e : entries) {
        fars.push_back(std::make_unique<reflected_far>(e, this, axis));
        if (!fars.back()->usable) {
            resolve_weight = 2.0;
            return;
        }
    }
    if (entries.size() == 2) {
        const placement_constraint r1 = description(this, &fars[0]->proxy, entries[0]);
        const placement_constraint r2 = description(this, &fars[1]->proxy, entries[1]);
        resolve_weight = free_circle_beside_partner(this, m->mirror_partner(this)) ? pair_weight_dispatch(r1, r2)
                                                                                    : pair_weight(r1, r2);
        return;
    }
    resolve_weight = triple_weight(frustum(), &fars[0]->proxy, 0, &fars[1]->proxy, 0, &fars[2]->proxy, 0);
}

void g_node::compute_symmetric_pair_weight()
{
    pointer_stack others, members;
    collect_chain_entries(&others, &members, nullptr);
    split_chain_links(others, nullptr);
    incidence_entry* e2 = nullptr;
    incidence_entry* e1 = nullptr;
    if (!others.pop(e2) || !others.pop(e1)) {
        resolve_weight = 2.0;
        return;
    }
    g_node* own2 = own_node(e2);
    g_node* far2 = far_node(e2);
    g_node* own1 = own_node(e1);
    g_node* far1 = far_node(e1);
    if (!own2 || !far2 || !own1 || !far1 || !own2->frustum() || !far2->frustum() || !own1->frustum() ||
        !far1->frustum()) {
        resolve_weight = 2.0;
        return;
    }
    // Both sides of the second exit are copied and carried through the same mirrors, so their
    // relation to each other is kept while the pair moves to the other end of the chain.
    geometry_proxy near_proxy(*own2->frustum());
    geometry_proxy far_proxy(*far2->frustum());
    incidence_entry* m = nullptr;
    // The order of the reflections is part of the result. A point at 1 mirrored at 0 and then at 5
    // lands on 11, but mirrored at 5 and then at 0 it lands on -9.
    while (members.pop(m)) {
        d_node* d = d_of(m);
        g_node* line = d ? d->axis_node() : nullptr;
        if (line && line->frustum()) {
            reflect_node_in_line(near_proxy, *line->frustum());
            reflect_node_in_line(far_proxy, *line->frustum());
        }
    }
    placement_constraint r1 = description(own1, far1->frustum(), e1);
    placement_constraint r2 = description(own2, &far_proxy, e2);
    // The description was filled with the unreflected geometry of own2. Its moving side has to be
    // replaced so that it matches the reflected far side.
    r2.moving = &near_proxy;
    resolve_weight = pair_weight(r1, r2);
}
