// The searches over symmetry edges that the reduction rules share: mirror
// images of a relation, chains of symmetries, parallels implied by axes and
// the triangle test of the symmetry pruning.

#include "evaluation/symmetry_patterns.h"

#include "constructive/composites/symmetry_node.h"
#include "evaluation/reduction_rules.h"
#include "evaluation/reduction_support.h"
#include "geometry/geometry_predicates.h"
#include "interface/zem_codes.h"
#include "model/label_pair_set.h"
#include "model/node_mark.h"
#include "model/system_core.h"
#include "model/system_state.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace reduction {

namespace {

// Points and circles: geometry that a reflection maps by its centre.
int point_like(const g_node* g) { return g->dispatch_kind() == 0; }

// The labels already give the relation of d_type between a and b.
int labels_relate(const g_node* a, const g_node* b, int d_type)
{
    // The other types have no label test here and answer 0, so for them the caller depends on its
    // edge search alone to notice that the relation is already there.
    switch (d_type) {
    case ZEM_CONCENTRIC:
        return a->same_concentric_label(b);
    case ZEM_PARALLEL:
        return a->same_parallel_label(b);
    case ZEM_PERPENDICULAR:
        return a->perpendicular_labels(b);
    default:
        return 0;
    }
}

// Looks the pair of parallel labels up in both orders, since a pair (3, 7) may have been stored as
// (7, 3). Without a system, or without a pair set in its state record, nothing counts as recorded.
int label_pair_recorded(g_node* a, g_node* b)
{
    system_core* core = a->system();
    label_pair_set* pairs = core ? core->state_record()->label_pairs.get() : nullptr;
    return pairs && (pairs->contains(a->parallel_label, b->parallel_label) ||
                        pairs->contains(b->parallel_label, a->parallel_label));
}

// The first active constraint of d_type from a to a node identical to b.
d_node* relation_between(g_node* a, int d_type, g_node* b)
{
    for (incidence_entry* e : stack_edges(a, d_type))
        if (identical_nodes(e->other_node(), b))
            return entry_d(e);
    return nullptr;
}

// Found stands for c: both attach alike (classes 0 or 1), or they attach
// differently and the found one joins geometries of one shape.
int compatible(d_node* c, d_node* f)
{
    // Classes 0 and 0 or 1 and 1 pass, while 2 and 2 fail even though they are equal. For 0 and 1
    // the answer comes from the pair class of f alone, so the two arguments are not
    // interchangeable.
    if (c->attachment_class == f->attachment_class)
        return c->attachment_class == 0 || c->attachment_class == 1;
    return f->pair_class() == 0;
}

// The mark bit doubles as the membership test for found: a node is pushed only when its bit was
// clear, so it sits on the stack once and popping the stack is enough to clear the marks again.
// Null is accepted, because a mirror pair may have no supporting constraint.
void mark_and_push(node_link* c, std::uint32_t mark, pointer_stack& found)
{
    if (!c || (c->marks & mark))
        return;
    c->marks |= mark;
    found.push(c);
}

// The two stacks are filled in step, so index i gives one visited pair. The pair is unordered:
// after (a, b) has been visited, (b, a) is refused as well. Nodes are compared by address here,
// not with identical_nodes.
int pair_visited(pointer_stack& vp, pointer_stack& vq, g_node* a, g_node* b)
{
    const int n = std::min(vp.count(), vq.count());
    for (int i = 0; i < n; ++i) {
        g_node* x = nullptr;
        g_node* y = nullptr;
        vp.get(x, i);
        vq.get(y, i);
        if ((x == a && y == b) || (x == b && y == a))
            return 1;
    }
    return 0;
}

// One image of the pair under a single reflection, with the two constraints that support it. Each
// entry of justify is either a member edge or the incidence that puts a node on the axis; the
// incidence may be null.
struct mirror_pair {
    g_node* p;
    g_node* q;
    d_node* justify[2];
};

}  // namespace

// Walks all pairs that (p, q) can be reflected onto and treats the relation d_type on each. With a
// list it creates missing relations and answers whether any was added; with a null list it hides
// the redundant ones and returns 0. The visited stacks must be the same throughout the recursion
// and are never popped, which is what ends it when symmetries lead back to an earlier pair.
int propagate_through_symmetries(d_node* c, int d_type, g_node* p, g_node* q, pointer_stack& visited_p,
    pointer_stack& visited_q, pointer_stack& found, std::uint32_t mark, node_list* list)
{
    visited_p.push(p);
    visited_q.push(q);
    const std::vector<incidence_entry*> of_p = stack_edges(p, ZEM_INTERNAL_SYMMETRY_MEMBER);
    const std::vector<incidence_entry*> of_q = stack_edges(q, ZEM_INTERNAL_SYMMETRY_MEMBER);
    std::vector<mirror_pair> pairs;
    // p its own image about the axis of one of q's member edges.
    for (incidence_entry* e : of_q) {
        d_node* on = nullptr;
        g_node* axis = entry_d(e)->axis_node();
        if (axis && p->coincides_with(axis, 1, &on))
            pairs.push_back({p, e->other_node(), {on, entry_d(e)}});
    }
    // Here p moves to its partner, so q must follow through the same axis: it stays itself when it
    // lies on that axis, otherwise it needs a member edge about an identical axis. With neither,
    // the reflection gives no image pair and the edge is passed over.
    for (incidence_entry* e : of_p) {
        g_node* axis = entry_d(e)->axis_node();
        if (!axis)
            continue;
        d_node* on = nullptr;
        g_node* q2 = nullptr;
        d_node* by = nullptr;
        if (q->coincides_with(axis, 1, &on)) {
            q2 = q;
            by = on;
        } else {
            for (incidence_entry* f : of_q)
                if (identical_nodes(entry_d(f)->axis_node(), axis)) {
                    q2 = f->other_node();
                    by = entry_d(f);
                    break;
                }
        }
        if (q2)
            pairs.push_back({e->other_node(), q2, {entry_d(e), by}});
    }
    int changed = 0;
    for (const mirror_pair& m : pairs) {
        // A pair that collapses onto one node cannot carry a relation, and a visited pair would
        // send the recursion round in a circle.
        if (!m.p || !m.q || identical_nodes(m.p, m.q) || pair_visited(visited_p, visited_q, m.p, m.q))
            continue;
        d_node* existing = relation_between(m.p, d_type, m.q);
        if (!list) {
            // A marked constraint is either one the caller wants kept or one that already supports
            // an earlier image, so it stays. Hiding it would remove the ground on which another
            // constraint was set aside.
            if (existing && !(existing->marks & mark) && compatible(c, existing)) {
                existing->set_status_and_hide(10);
                // The incidences used for this image are marked together with the hidden
                // constraint, so a later step of the same search cannot hide them in turn. Member
                // edges are left out, since this search hides relations of d_type only.
                mark_and_push(existing, mark, found);
                for (d_node* j : m.justify)
                    if (j && j->d_type != ZEM_INTERNAL_SYMMETRY_MEMBER)
                        mark_and_push(j, mark, found);
            }
        } else if (!labels_relate(m.p, m.q, d_type) && !(is_fixed_real(m.p) && is_fixed_real(m.q)) &&
                   m.p->pair_is_rigid(m.q) &&
                   !((d_type == ZEM_PARALLEL || d_type == ZEM_PERPENDICULAR) && label_pair_recorded(m.p, m.q))) {
            if (!existing) {
                existing = m.p->add_relation(d_type, m.q, list);
                changed = 1;
            }
            // This mark is not pushed onto found, so clearing the marks through that stack does
            // not reach it.
            if (existing)
                existing->marks |= mark;
        }
        // The walk goes on from the image pair even when no relation was found or created there,
        // because a pair further along the chain may still carry one.
        if (propagate_through_symmetries(c, d_type, m.p, m.q, visited_p, visited_q, found, mark, list))
            changed = 1;
    }
    return list ? changed : 0;
}

namespace {

// Keeps the constraint out of what the search sets aside; answers whether it
// was not kept already.
void keep_one(constraint_node* c, std::uint32_t mark, pointer_stack& kept)
{
    if (c && !(c->marks & mark)) {
        c->marks |= mark;
        kept.push(c);
    }
}

// Empties the stack while clearing the bit, so the same stack can't be used afterwards to find the
// nodes again.
void clear_marks(pointer_stack& stack, std::uint32_t mark)
{
    node_link* c = nullptr;
    while (stack.pop(c))
        c->marks &= ~mark;
}

// Runs the search in hiding mode from the two ends of c. The bits of both the found and the kept
// constraints are cleared before returning, so the caller can release its mark with no bit left
// behind by this search.
void hide_images(d_node* c, pointer_stack& kept, std::uint32_t mark)
{
    pointer_stack visited_p;
    pointer_stack visited_q;
    pointer_stack found;
    g_node* p = c->first_end_node();
    g_node* q = c->second_end_node();
    if (p && q)
        propagate_through_symmetries(c, c->d_type, p, q, visited_p, visited_q, found, mark, nullptr);
    clear_marks(found, mark);
    clear_marks(kept, mark);
}

// Keeps every constraint of keep (and c itself with keep_c) and sets aside
// the other mirror images of c.
void hide_images_keeping(system_core&, d_node* c, pointer_stack& keep, int keep_c)
{
    if (!c)
        return;
    // If no mark bit is free the whole step is dropped and nothing is hidden, since without marks
    // the kept constraints could not be told apart from the others.
    node_mark mark;
    if (!mark.held())
        return;
    pointer_stack kept;
    for (int i = 0; i < keep.count(); ++i) {
        constraint_node* k = nullptr;
        keep.get(k, i);
        keep_one(k, mark.bit(), kept);
    }
    if (keep_c)
        keep_one(c, mark.bit(), kept);
    // The kept constraints must be marked before this call, as the search recognises them only by
    // their bit. The release comes last because the bit may then be handed to another search.
    hide_images(c, kept, mark.bit());
    mark.release();
}

}  // namespace

// Unlike hide_mirror_images_except, this does not protect c itself: if a chain of reflections
// leads back to a constraint that c is identical to, only keep is spared. A null keep spares
// nothing.
void hide_mirror_images(system_core& core, d_node* c, d_node* keep)
{
    pointer_stack stack;
    if (keep)
        stack.push(keep);
    hide_images_keeping(core, c, stack, 0);
}

void hide_mirror_images_except(system_core& core, d_node* c, pointer_stack& keep)
{
    hide_images_keeping(core, c, keep, 1);
}

namespace {

// The member edges reached from g through rigid links and point-point
// concentric constraints (active ones; after: the hidden ones), in stack order.
std::vector<incidence_entry*> symmetry_edges(g_node* g, int after)
{
    // An empty result also stands for the case that no mark could be held, so callers then behave
    // as if g had no symmetries.
    std::vector<incidence_entry*> out;
    node_mark mark;
    if (!mark.held())
        return out;
    pointer_stack stack;
    if (after)
        g->collect_symmetry_edges_after(stack, mark.bit());
    else
        g->collect_symmetry_edges(stack, mark.bit());
    mark.release();
    return popped(stack);
}

int same_or_concentric(g_node* a, g_node* b)
{
    return identical_nodes(a, b) || (a->same_concentric_label(b) && a->kind() == b->kind());
}

// A member edge among edges whose axis is identical to e and whose partner
// is identical to p, or concentric with p and of its kind.
d_node* symmetry_about(const std::vector<incidence_entry*>& edges, g_node* e, g_node* p)
{
    for (incidence_entry* x : edges) {
        d_node* d = entry_d(x);
        g_node* partner = x->other_node();
        if (identical_nodes(d->axis_node(), e) && partner && same_or_concentric(partner, p))
            return d;
    }
    return nullptr;
}

// Compares whole symmetries: the axis must be identical, and the two members may come in either
// order. Points and circles with the same concentric label count as the same member, because a
// reflection treats them by their shared centre; lines have to be identical.
int triple_visited(pointer_stack& vq, pointer_stack& vp, pointer_stack& vr, g_node* q, g_node* p, g_node* e)
{
    const int n = std::min({vq.count(), vp.count(), vr.count()});
    for (int i = 0; i < n; ++i) {
        g_node* x = nullptr;
        g_node* y = nullptr;
        g_node* r = nullptr;
        vq.get(x, i);
        vp.get(y, i);
        vr.get(r, i);
        if (!identical_nodes(r, e))
            continue;
        auto same = [](g_node* a, g_node* b) {
            return identical_nodes(a, b) || (point_like(a) && point_like(b) && a->same_concentric_label(b));
        };
        if ((same(x, q) && same(y, p)) || (same(x, p) && same(y, q)))
            return 1;
    }
    return 0;
}

// One candidate step of the chain: the images q2 and p2 and the axis each was reflected in. A null
// q_edge or p_edge means that node lies on its axis and is its own image, so no symmetry was used
// for it.
struct chain_pair {
    g_node* q2;
    g_node* p2;
    g_node* q_axis;
    g_node* p_axis;
    d_node* q_edge;
    d_node* p_edge;
};

// Gives a unit vector, so that the dot product of two results is the cosine of the angle between
// them. A vector of length zero is returned unchanged, which avoids the division.
vector2 direction_of(g_node* g)
{
    vector2 d;
    if (frustum_geometry* f = g->frustum())
        f->line_direction(d, 1);
    const double n = d.length();
    return n > 0 ? d / n : d;
}

}  // namespace

// Takes q and p as symmetric about r and looks for the symmetries that follow when both are
// reflected once more. With a list it adds what is missing and answers whether anything changed;
// with a null list it hides what is implied and returns 0. The three visited stacks grow together,
// one entry per call, and must be shared by the whole recursion.
int propagate_symmetry_chain(g_node* r, g_node* q, g_node* p, g_node* node, pointer_stack& visited_q,
    pointer_stack& visited_p, pointer_stack& visited_r, pointer_stack& found, std::uint32_t mark, node_list* list)
{
    if (identical_nodes(q, p))
        return 0;
    visited_q.push(q);
    visited_p.push(p);
    visited_r.push(r);
    const std::vector<incidence_entry*> sq = symmetry_edges(q, 0);
    const std::vector<incidence_entry*> sp = symmetry_edges(p, 0);
    std::vector<chain_pair> pairs;
    for (incidence_entry* e : sp) {
        g_node* a = entry_d(e)->axis_node();
        if (a && q->coincides_with(a, 1, nullptr))
            pairs.push_back({q, e->other_node(), a, a, nullptr, entry_d(e)});
    }
    for (incidence_entry* e : sq) {
        g_node* a = entry_d(e)->axis_node();
        if (!a)
            continue;
        chain_pair c {e->other_node(), nullptr, a, nullptr, entry_d(e), nullptr};
        // The three ways to find an image for p are tried in a fixed order, and the first that
        // sets p2 wins: p on the axis itself, a member edge of p about the same axis, then a
        // member edge about an axis b that is the mirror image of a about r.
        if (p->coincides_with(a, 1, nullptr)) {
            c.p2 = p;
            c.p_axis = a;
        }
        for (incidence_entry* f : sp) {
            if (c.p2)
                break;
            if (identical_nodes(entry_d(f)->axis_node(), a)) {
                c.p2 = f->other_node();
                c.p_axis = a;
                c.p_edge = entry_d(f);
            }
        }
        for (incidence_entry* f : sp) {
            if (c.p2)
                break;
            g_node* b = entry_d(f)->axis_node();
            if (b && b->has_mirror_edge(a, r)) {
                c.p2 = f->other_node();
                c.p_axis = b;
                c.p_edge = entry_d(f);
            }
        }
        if (c.p2)
            pairs.push_back(c);
    }
    int changed = 0;
    for (const chain_pair& c : pairs) {
        // Reflecting in r itself would only swap q and p and yield the symmetry the call started
        // from.
        if (!c.q2 || !c.p2 || identical_nodes(c.q_axis, r) || identical_nodes(c.p_axis, r))
            continue;
        auto joined = [](g_node* a, g_node* b) {
            return identical_nodes(a, b) || (a->same_concentric_label(b) && point_like(a) && point_like(b));
        };
        if (joined(c.q2, p) || joined(c.q2, c.p2))
            continue;
        // Holds 1 when the two axes are different nodes. Then one axis is the mirror image of the
        // other about r, and q2 and p2 are again symmetric about r. With one shared axis the whole
        // figure is reflected, so the new axis is the image of r in it, which may not exist as a
        // node.
        const int same_axis = !identical_nodes(c.q_axis, c.p_axis);
        g_node* e = same_axis ? r : r->mirror_about(c.q_axis);
        g_node* q2 = c.q2;
        g_node* p2 = c.p2;
        if (list && e) {
            if (triple_visited(visited_q, visited_p, visited_r, q2, p2, e) || identical_nodes(q2, e) ||
                identical_nodes(p2, e))
                continue;
            d_node* existing = symmetry_about(symmetry_edges(q2, 0), e, p2);
            if (!existing) {
                // Circles can be mirror images of each other only with equal radii. Any other pair
                // is reduced to centre points, for which the symmetry still holds, before it is
                // added.
                if (!(is_circle_kind(q2) && is_circle_kind(p2) && q2->kind() == p2->kind() &&
                        q2->same_equal_radius_label(p2))) {
                    if (is_circle_kind(q2))
                        q2 = q2->make_centre_point(list);
                    if (is_circle_kind(p2))
                        p2 = p2->make_centre_point(list);
                }
                if (q2->triple_is_rigid(p2, e)) {
                    add_symmetric(q2, p2, e, *list);
                    changed = 1;
                }
            } else if (g_node* s = existing->symmetry_node()) {
                s->marks |= mark;
            }
        } else if (list) {
            // Two lines have two possible mirror axes at right angles to each other, so the
            // direction decides which one is meant. With r at 0 degrees and the reflecting axis at
            // 30, the image lies at 60: an axis at 60 gives a cosine of 1 and is taken, one at 150
            // gives 0 and is passed over. The limit 0.707 is about 45 degrees.
            const vector2 image =
                q2->kind() == ZEM_LINE ? mirror_direction_in_line(direction_of(r), direction_of(c.q_axis)) : vector2();
            d_node* existing = nullptr;
            for (incidence_entry* x : symmetry_edges(q2, 0)) {
                d_node* d = entry_d(x);
                g_node* partner = x->other_node();
                g_node* axis = d->axis_node();
                if (!axis || !partner || !(identical_nodes(partner, p2) || partner->same_concentric_label(p2)))
                    continue;
                if (q2->kind() == ZEM_LINE && std::fabs(direction_of(axis).dot(image)) < 0.707)
                    continue;
                existing = d;
                break;
            }
            if (!existing)
                continue;
            // No node was known as the image of r, but q2 and p2 already have a symmetry, so its
            // axis e must be that image. The steps below record how e, r and the reflecting axis a
            // belong together.
            e = existing->axis_node();
            if (triple_visited(visited_q, visited_p, visited_r, q2, p2, e))
                continue;
            g_node* a = c.q_axis;
            if (g_node* s = existing->symmetry_node())
                s->marks |= mark;
            // When one image is perpendicular to a and the other parallel to it, their mirror axis
            // stands at 45 degrees to a. For a at 0 degrees, e is at 45 and r, its image in a, at
            // -45, so r and e are perpendicular.
            if (!e->perpendicular_labels(r) &&
                ((q2->perpendicular_labels(a) && p2->same_parallel_label(a)) ||
                    (p2->perpendicular_labels(a) && q2->same_parallel_label(a))) &&
                r->pair_is_rigid(e)) {
                r->add_relation(ZEM_PERPENDICULAR, e, list);
                changed = 1;
            }
            // If r and e are one line, r is its own image in a. It is not a itself, as such pairs
            // were skipped above, so it must cross a at a right angle.
            if (identical_nodes(r, e) || identical_nodes(r, a)) {
                if (!r->perpendicular_labels(a) && r->pair_is_rigid(a)) {
                    r->add_relation(ZEM_PERPENDICULAR, a, list);
                    changed = 1;
                }
            } else if (e->triple_is_rigid(r, a)) {
                // Otherwise e and r are mirror images about a. Reflection in a parallel line keeps
                // the direction, so r parallel to a makes e parallel to r as well.
                add_symmetric(e, r, a, *list);
                if (r->same_parallel_label(a))
                    e->add_relation(ZEM_PARALLEL, r, list);
                changed = 1;
            }
        } else {
            if (!e)
                continue;
            // The active symmetries are tried first. The hidden ones are consulted only when both
            // images used one shared axis.
            d_node* existing = symmetry_about(symmetry_edges(q2, 0), e, p2);
            if (!existing && !same_axis)
                existing = symmetry_about(symmetry_edges(q2, 1), e, p2);
            if (!existing)
                continue;
            // The marks sit on the symmetry node and not on its edges, so whichever edge the
            // search arrives by, the whole symmetry counts as protected or free.
            auto unmarked = [&](d_node* d) {
                g_node* s = d ? d->symmetry_node() : nullptr;
                return s && !(s->marks & mark) ? d : nullptr;
            };
            // With two different axes one of the symmetries used for the step is set aside, the
            // one of q before the one of p, and existing stays. With a shared axis it is existing
            // that goes. A marked symmetry is never chosen; all those involved are marked
            // afterwards so they can serve as support.
            d_node* hide = same_axis ? (unmarked(c.q_edge) ? c.q_edge : unmarked(c.p_edge)) : unmarked(existing);
            if (hide)
                hide->set_status_and_hide(10);
            for (d_node* d : {existing, c.q_edge, c.p_edge})
                if (d && d->symmetry_node())
                    mark_and_push(d->symmetry_node(), mark, found);
            // In hiding mode the visited test comes after the hiding, so a triple seen before is
            // still treated once more and only the recursion stops there.
            if (triple_visited(visited_q, visited_p, visited_r, q2, p2, e))
                continue;
        }
        if (e && propagate_symmetry_chain(e, q2, p2, node, visited_q, visited_p, visited_r, found, mark, list))
            changed = 1;
    }
    return list ? changed : 0;
}

// Uses the fact that reflections in parallel or perpendicular axes turn a line to the same
// direction. For g at 30 degrees, an axis at 0 gives -30 and one at 90 gives 150, which is the
// same direction. A list makes it create the parallel between the two images; without one, the
// angle part of the second symmetry is pruned when that parallel is already known.
int infer_parallels_from_axes(node_list& scan, node_list* list)
{
    int changed = 0;
    auto axis_step = [&](g_node* g, g_node* axis, g_node* other) {
        for (incidence_entry* e : stack_edges(g, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
            d_node* d = entry_d(e);
            g_node* x = d->axis_node();
            if (!x || !d->angle_part_active() ||
                !(x->perpendicular_labels(axis) || (x->same_parallel_label(axis) && !identical_nodes(x, axis))))
                continue;
            g_node* s = e->other_node();
            if (!s)
                continue;
            if (list) {
                if (!s->same_parallel_label(other) && s->pair_is_rigid(other)) {
                    s->add_relation(ZEM_PARALLEL, other, list);
                    changed = 1;
                }
            } else if (!identical_nodes(s, other) && s->same_parallel_label(other)) {
                d->prune_angle_part();
                changed = 1;
            }
        }
    };
    for_each_d(scan, [&](d_node* d) {
        if (d->d_type != ZEM_INTERNAL_SYMMETRY_AXIS || !first_end_active(d) || !d->angle_part_active())
            return;
        g_node* a = d->first_member();
        g_node* b = d->second_member();
        g_node* axis = d->axis_node();
        if (!a || !b || !axis || !a->is_oriented())
            return;
        // Either member can have a further symmetry of its own, so the step is run from both
        // sides, each time comparing with the opposite member.
        axis_step(a, axis, b);
        axis_step(b, axis, a);
    });
    return changed;
}

namespace {

// Step 2 of the triangle test on the symmetry of d: found, and with prune its
// intersection part goes. Answers whether the test ends with 1.
int triangle_found(d_node* d, int prune)
{
    if (!prune)
        return 1;
    // When the intersection part is no longer active there is nothing to prune, and 0 lets the
    // test go on looking for another ground.
    if (d->intersection_part_active()) {
        d->prune_intersection_part();
        return 1;
    }
    return 0;
}

// Tests whether a, b and c run through one point. Depth 1 looks only for a node incident to all
// three, depth 2 adds symmetries with a as the axis, and depth 3 those with a as a member. With
// prune, the constraint on a that the finding makes redundant is removed.
int triangle_test(g_node* a, g_node* b, g_node* c, int prune, int depth, std::vector<g_node*>& under_test)
{
    if (a->same_parallel_label(b) || a->same_parallel_label(c) || b->same_parallel_label(c))
        return 0;
    // The recursion below replaces a by the axis of one of its symmetries. A line already being
    // tested is refused, otherwise two symmetries that refer to each other would call the test
    // without end.
    if (std::find(under_test.begin(), under_test.end(), a) != under_test.end())
        return 0;
    under_test.push_back(a);
    struct pop_on_exit {
        std::vector<g_node*>& v;
        ~pop_on_exit() { v.pop_back(); }
    } guard {under_test};
    for (incidence_entry* e : stack_edges(a, ZEM_COINCIDENT)) {
        g_node* s = e->other_node();
        if (has_edge_to(s, ZEM_COINCIDENT, b) && has_edge_to(s, ZEM_COINCIDENT, c)) {
            if (prune)
                entry_d(e)->set_status_and_hide(10);
            return 1;
        }
    }
    if (depth < 2)
        return 0;
    // The axis of two crossing lines passes through their intersection, so a as the axis of b and
    // c meets them in one point.
    for (incidence_entry* e : stack_edges(a, ZEM_INTERNAL_SYMMETRY_AXIS)) {
        d_node* d = entry_d(e);
        g_node* m1 = d->first_member();
        g_node* m2 = d->second_member();
        if (((identical_nodes(m1, b) && identical_nodes(m2, c)) ||
                (identical_nodes(m1, c) && identical_nodes(m2, b))) &&
            triangle_found(d, prune))
            return 1;
    }
    if (depth < 3)
        return 0;
    const std::vector<incidence_entry*> members = stack_edges(a, ZEM_INTERNAL_SYMMETRY_MEMBER);
    // If a has the same partner about b and about c, then b and c are the two mirror axes of that
    // pair of lines, and all of them cross where a meets its partner.
    for (incidence_entry* e1 : members) {
        if (!identical_nodes(entry_d(e1)->axis_node(), b))
            continue;
        for (incidence_entry* e2 : members)
            if (e2 != e1 && identical_nodes(entry_d(e2)->axis_node(), c) &&
                identical_nodes(e2->other_node(), e1->other_node()) && triangle_found(entry_d(e2), prune))
                return 1;
    }
    // With b as the partner of a about x, the lines a, b and x share a point. If x, b and c share
    // one too, it is the same point and a passes through it. The inner test runs with prune 0, so
    // it only looks and removes nothing.
    for (incidence_entry* e : members) {
        g_node* partner = e->other_node();
        g_node* x = entry_d(e)->axis_node();
        if (x && (identical_nodes(partner, b) || identical_nodes(partner, c)) &&
            triangle_test(x, b, c, 0, 3, under_test) && triangle_found(entry_d(e), prune))
            return 1;
    }
    return 0;
}

}  // namespace

int symmetry_triangle_test(g_node* a, g_node* b, g_node* c, int prune, int depth)
{
    if (!a || !b || !c)
        return 0;
    std::vector<g_node*> under_test;
    return triangle_test(a, b, c, prune, depth, under_test);
}

namespace {

g_node* line_of(incidence_entry* e) { return e->other_node(); }

// Each branch carries its own reference, the first axis met on the way; later symmetries on that
// branch must have parallel axes. A symmetry that fails this is left unmarked, so another branch
// can still enter it. Nodes entered are marked and listed in seen for the caller to clear.
void images_walk(g_node* n, g_node* o, incidence_entry* arrived, g_node* reference, std::uint32_t bit,
    std::vector<g_node*>& seen, std::vector<incidence_entry*>& out)
{
    if (n->marks & bit)
        return;
    if (auto* s = dynamic_cast<symmetry_node*>(n)) {
        g_node* axis = s->axis();
        if (!reference)
            reference = axis;
        else if (!axis || !axis->same_parallel_label(reference))
            return;
    }
    n->marks |= bit;
    seen.push_back(n);
    for (incidence_entry* e : d_entries(n, 0)) {
        if (e == arrived)
            continue;
        d_node* d = entry_d(e);
        // The entry at the far end is passed on as arrived, so the walk does not turn back along
        // the edge it came by. From o itself every incident line counts; from an image only one
        // perpendicular to the axes does, because reflection moves a point along just that line,
        // which therefore passes through o too.
        g_node* far = e->partner->node();
        if (d->is_rigid_link() || d->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER)
            images_walk(far, o, e->partner, reference, bit, seen, out);
        else if (d->d_type == ZEM_COINCIDENT && far->kind() == ZEM_LINE &&
                 (identical_nodes(n, o) || (reference && far->perpendicular_labels(reference))))
            out.push_back(e);
    }
}

// The incidences of o and of its mirror images (through rigid links and
// symmetries about parallel axes) on lines: through o itself, or
// perpendicular to the axes.
std::vector<incidence_entry*> lines_through_images(g_node* o)
{
    std::vector<incidence_entry*> out;
    node_mark mark;
    if (!mark.held())
        return out;
    std::vector<g_node*> seen;
    images_walk(o, o, nullptr, nullptr, mark.bit(), seen, out);
    // The bits have to be cleared before the mark is released, or a later holder of the same bit
    // would take these nodes as visited.
    for (g_node* n : seen)
        n->marks &= ~mark.bit();
    mark.release();
    return out;
}

std::vector<incidence_entry*> open_edges_of(g_node* g, int d_type)
{
    pointer_stack stack;
    g->collect_open_edges_of_type(d_type, stack);
    return popped(stack);
}

// A line through a that also passes through b.
g_node* line_through(g_node* a, g_node* b)
{
    for (incidence_entry* e : stack_edges(a, ZEM_COINCIDENT)) {
        g_node* l = e->other_node();
        if (l && l->kind() == ZEM_LINE && has_edge_to(l, ZEM_COINCIDENT, b))
            return l;
    }
    return nullptr;
}

d_node* incidence_of(g_node* line, g_node* g)
{
    for (incidence_entry* e : stack_edges(line, ZEM_COINCIDENT))
        if (identical_nodes(e->other_node(), g))
            return entry_d(e);
    return nullptr;
}

// The lines a-b and c-e, both present, are parallel: created, or the
// incidence of the second on e is implied.
int parallel_step(g_node* a, g_node* b, g_node* c, g_node* e, node_list* list)
{
    g_node* first = line_through(a, b);
    g_node* second = line_through(c, e);
    if (!first || !second)
        return 0;
    if (list) {
        // Nothing is added when the labels already make the lines parallel, or when the pair does
        // not count as rigid.
        if (first->same_parallel_label(second) || !first->pair_is_rigid(second))
            return 0;
        first->add_relation(ZEM_PARALLEL, second, list);
        return 1;
    }
    if (!first->same_parallel_label(second))
        return 0;
    if (d_node* d = incidence_of(second, e)) {
        d->set_status_and_hide(10);
        return 1;
    }
    return 0;
}

// Point o on line L: mirrored pairs about two axes through o whose
// diagonals cross at o make parallelograms.
int parallelogram_rule(g_node* o, g_node* l, node_list* list)
{
    // The rule needs two pairs of perpendicular lines through o, l with d and v with w, so fewer
    // than four incidences cannot satisfy it.
    const std::vector<incidence_entry*> lines = lines_through_images(o);
    if (lines.size() < 4)
        return 0;
    int changed = 0;
    for (incidence_entry* ed : lines) {
        g_node* d = line_of(ed);
        if (!d->perpendicular_labels(l))
            continue;
        for (incidence_entry* eh : open_edges_of(l, ZEM_COINCIDENT)) {
            g_node* h = eh->other_node();
            for (incidence_entry* em : open_edges_of(h, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
                g_node* h2 = em->other_node();
                if (!identical_nodes(entry_d(em)->axis_node(), d) || !h2 || identical_nodes(h2, h))
                    continue;
                for (incidence_entry* ev : lines) {
                    g_node* v = line_of(ev);
                    if (identical_nodes(v, l) || identical_nodes(v, d))
                        continue;
                    for (incidence_entry* ew : lines) {
                        g_node* w = line_of(ew);
                        if (!w->perpendicular_labels(v))
                            continue;
                        for (incidence_entry* eg : open_edges_of(v, ZEM_COINCIDENT)) {
                            g_node* g = eg->other_node();
                            for (incidence_entry* ek : open_edges_of(g, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
                                g_node* k = ek->other_node();
                                if (!identical_nodes(entry_d(ek)->axis_node(), w) || !k || identical_nodes(k, g))
                                    continue;
                                // Since o is the midpoint of h-h2 and of g-k, these four points
                                // form a parallelogram and both pairs of opposite sides are
                                // parallel. With o at (0,0), h (2,0), h2 (-2,0), g (1,1) and k
                                // (-1,-1), h-g runs along (-1,1) and h2-k along (1,-1).
                                changed |= parallel_step(h, g, h2, k, list);
                                changed |= parallel_step(h, k, h2, g, list);
                            }
                        }
                    }
                }
            }
        }
    }
    return changed;
}

// Point o on line L (hiding only): a line through a midpoint of a mirrored
// pair parallel to both the pair's mirror line and its axis is implied there.
void midline_rule(g_node* o, g_node* l)
{
    const std::vector<incidence_entry*> lines = lines_through_images(o);
    if (lines.size() <= 2)
        return;
    for (incidence_entry* em : lines) {
        g_node* m = line_of(em);
        if (!m->perpendicular_labels(l))
            continue;
        // Because m crosses l at a right angle in o, a point f of l has its partner about m on l
        // as well, with o halfway between them.
        for (incidence_entry* ef : open_edges_of(l, ZEM_COINCIDENT)) {
            g_node* f = ef->other_node();
            for (incidence_entry* es : open_edges_of(f, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
                g_node* partner = es->other_node();
                if (!identical_nodes(entry_d(es)->axis_node(), m) || !partner || identical_nodes(partner, f))
                    continue;
                const std::vector<incidence_entry*> at_f = lines_through_images(f);
                for (incidence_entry* eu : at_f) {
                    g_node* u = line_of(eu);
                    if (u->same_parallel_label(l) || u->same_parallel_label(m))
                        continue;
                    // If u, its partner b and the axis are all parallel, the axis runs midway
                    // between them: with u at distance 0 and b at distance 4, it lies at 2.
                    for (incidence_entry* eb : stack_edges(u, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
                        g_node* b = eb->other_node();
                        g_node* axis = entry_d(eb)->axis_node();
                        if (!b || !axis || !b->same_parallel_label(u) || !axis->same_parallel_label(u))
                            continue;
                        bool meets = false;
                        for (incidence_entry* x : open_edges_of(b, ZEM_COINCIDENT))
                            meets = meets || identical_nodes(x->other_node(), partner);
                        if (!meets)
                            continue;
                        for (incidence_entry* c : at_f)
                            if (!c->hidden && identical_nodes(line_of(c), axis))
                                entry_d(c)->set_status_and_hide(10);
                    }
                }
            }
        }
    }
}

std::vector<g_node*> points_on(g_node* line)
{
    std::vector<g_node*> out;
    for (incidence_entry* e : stack_edges(line, ZEM_COINCIDENT))
        if (e->other_node() && e->other_node()->kind() == ZEM_POINT)
            out.push_back(e->other_node());
    return out;
}

std::vector<g_node*> lines_at(g_node* point)
{
    std::vector<g_node*> out;
    for (incidence_entry* e : stack_edges(point, ZEM_COINCIDENT))
        if (e->other_node() && e->other_node()->kind() == ZEM_LINE)
            out.push_back(e->other_node());
    return out;
}

// Member b with partner c about x (hiding only): an incidence on a line m
// through a point of the axis that the mirrored pairs imply.
int symmetric_pair_test(d_node* edge)
{
    g_node* b = edge->first_end_node();
    g_node* c = b ? edge->mirror_partner(b) : nullptr;
    g_node* x = edge->axis_node();
    g_node* d = b && c ? line_through(b, c) : nullptr;
    if (!d || !x)
        return 0;
    // A point g on both x and the line b-c is the midpoint of b and c. The loops look for a second
    // mirrored pair w and k with midpoint e, where b-w and c-k are parallel to a line m through g.
    // Then e must lie on m: for b (0,0), c (0,4), w (6,0) and k (8,4), g is (0,2), e is (7,2) and
    // m is y = 2.
    int changed = 0;
    for (g_node* g : points_on(d)) {
        if (identical_nodes(g, b) || identical_nodes(g, c) || !has_edge_to(g, ZEM_COINCIDENT, x))
            continue;
        for (g_node* m : lines_at(g)) {
            if (identical_nodes(m, x) || identical_nodes(m, d))
                continue;
            for (g_node* u : lines_at(b)) {
                if (!u->same_parallel_label(m))
                    continue;
                for (g_node* w : points_on(u)) {
                    if (identical_nodes(w, b))
                        continue;
                    for (g_node* e : points_on(m)) {
                        if (identical_nodes(e, g))
                            continue;
                        bool done = false;
                        for (g_node* gl : lines_at(e)) {
                            for (incidence_entry* s : stack_edges(w, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
                                g_node* k = s->other_node();
                                if (!k || !identical_nodes(entry_d(s)->axis_node(), gl))
                                    continue;
                                // The line through e perpendicular to the mirror line gl must also
                                // contain w or k. That makes e the midpoint of the pair and not
                                // just some point on gl.
                                for (g_node* ml : lines_at(e)) {
                                    if (!ml->perpendicular_labels(gl))
                                        continue;
                                    bool meets = false;
                                    for (incidence_entry* n : open_edges_of(ml, ZEM_COINCIDENT))
                                        meets = meets || identical_nodes(n->other_node(), w) ||
                                                identical_nodes(n->other_node(), k);
                                    if (!meets)
                                        continue;
                                    // When k is c itself there is no line c-k to compare, and the
                                    // condition holds without one.
                                    g_node* ck = identical_nodes(k, c) ? nullptr : line_through(c, k);
                                    if (!identical_nodes(k, c) && !(ck && ck->same_parallel_label(m)))
                                        continue;
                                    if (d_node* on = incidence_of(m, e)) {
                                        on->set_status_and_hide(10);
                                        changed = 1;
                                    }
                                    // One proof is enough for this e, so the three inner loops are
                                    // left and the next point on m is tried.
                                    done = true;
                                    break;
                                }
                                if (done)
                                    break;
                            }
                            if (done)
                                break;
                        }
                    }
                }
            }
        }
    }
    return changed;
}

}  // namespace

int apply_coincidence_parallelograms(node_list& scan, node_list* list)
{
    // The constraints are gathered first and the rules run afterwards, so relations added to the
    // list do not disturb the walk over scan.
    std::vector<d_node*> items;
    for_each_d(scan, [&](d_node* d) { items.push_back(d); });
    return apply_coincidence_parallelograms(items, list);
}

int apply_coincidence_parallelograms(const std::vector<d_node*>& items, node_list* list)
{
    int changed = 0;
    for (d_node* d : items) {
        // Symmetries of points are used for hiding only. The second member edge is tested just
        // when the first one hid nothing.
        if (d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS) {
            if (list || d->is_active_satisfied() || !d->first_member() || d->first_member()->kind() != ZEM_POINT)
                continue;
            auto* s = dynamic_cast<symmetry_node*>(d->symmetry_node());
            if (s && s->first_edge && !symmetric_pair_test(s->first_edge) && s->second_edge)
                symmetric_pair_test(s->second_edge);
        } else if (d->d_type == ZEM_COINCIDENT && !d->is_rigid_link()) {
            g_node* a = d->first_end_node();
            g_node* b = d->second_end_node();
            // The incidence may name its ends in either order, so o is taken as whichever end is a
            // point, and the remaining end must be a line.
            g_node* o = a && a->kind() == ZEM_POINT ? a : b && b->kind() == ZEM_POINT ? b : nullptr;
            g_node* l = o == a ? b : a;
            if (!o || !l || l->kind() != ZEM_LINE)
                continue;
            changed |= parallelogram_rule(o, l, list);
            if (!list)
                midline_rule(o, l);
        }
    }
    return changed;
}

void prune_trace(const char*) {}

// Adds the constraint and activates it at once, so searches that follow in the same pass can
// already find it. Returns null when nothing was added.
d_node* add_symmetric(g_node* a, g_node* b, g_node* axis, node_list& list)
{
    d_node* d = a->add_d(b, ZEM_SYMMETRIC, &list, axis, 0);
    if (d)
        d->activate();
    return d;
}

member_view::member_view(d_node* member_edge)
    : edge(member_edge)
{
    // With a null edge the other fields keep their declared defaults. The partner is asked for
    // only when the first end exists, since it is looked up from that member.
    if (!edge)
        return;
    m = edge->first_end_node();
    p = m ? edge->mirror_partner(m) : nullptr;
    a = edge->axis_node();
}

d_node* first_member_edge(d_node* axis)
{
    // The cast gives null for a missing node as well as for one of another class, so both cases
    // answer null.
    auto* s = dynamic_cast<symmetry_node*>(axis->symmetry_node());
    return s ? s->first_edge : nullptr;
}

}  // namespace reduction
