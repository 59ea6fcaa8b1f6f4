// The symmetry implication pass after the prune loop: constraints that the
// symmetries make redundant (mirror images of tangencies and coincidences,
// symmetries implied by chains of others, tangent points and point pairs
// mirrored onto anchored lines) take status 10. It adds nothing.

#include "constructive/composites/symmetry_node.h"
#include "evaluation/reduction_rules.h"
#include "evaluation/reduction_support.h"
#include "evaluation/symmetry_patterns.h"
#include "geometry/geometry_object_closest.h"
#include "interface/zem_codes.h"
#include "model/chirality.h"
#include "model/node_heap.h"
#include "model/node_mark.h"
#include "model/system_core.h"
#include "model/system_state.h"

#include <cmath>
#include <vector>

namespace reduction {

namespace {

// Entries found here may still be hidden; searches that depend on a visible one test for that
// themselves.
std::vector<incidence_entry*> open_edges(g_node* g, int d_type)
{
    pointer_stack stack;
    g->collect_open_edges_of_type(d_type, stack);
    return popped(stack);
}

// The geometry at the far end of an entry is of a kind, etc.
int is_line(const g_node* g) { return g && g->kind() == ZEM_LINE; }

// Point P on a line L and a circle C that L touches: when L's mirror image
// L2 (parallel to L) touches a circle C2 concentric with C and P's partner P2
// lies on L2, P2's incidences on C2 are implied.
void point_member_search(d_node* edge)
{
    // P is where L touches C, so it lies on the perpendicular to L through the common centre, and
    // its image lies there too. With centre (0, 0), L at y = 2 touching radius 2 and A at y =
    // -0.5, P = (0, 2) goes to P2 = (0, -3), which is where L2 at y = -3 touches radius 3.
    g_node* p = edge->first_end_node();
    g_node* p2 = p ? edge->mirror_partner(p) : nullptr;
    g_node* a = edge->axis_node();
    if (!p || !p2 || !a)
        return;
    const std::vector<incidence_entry*> on = stack_edges(p, ZEM_COINCIDENT);
    for (incidence_entry* el : on) {
        g_node* l = el->other_node();
        if (!is_line(l))
            continue;
        for (incidence_entry* ec : on) {
            g_node* c = ec->other_node();
            if (!is_circle_kind(c))
                continue;
            // Without this tangency P could be any crossing of L and C, and its image would not
            // have to be a touching point.
            for (incidence_entry* t : open_edges(l, ZEM_TANGENT)) {
                if (!identical_nodes(t->other_node(), c))
                    continue;
                for (incidence_entry* m : stack_edges(l, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
                    g_node* l2 = m->other_node();
                    // The lines must be mirrored about the same axis as the points; a symmetry
                    // about another axis says nothing about P2.
                    if (!identical_nodes(entry_d(m)->axis_node(), a) || !l2 || !l2->same_parallel_label(l))
                        continue;
                    for (incidence_entry* e2 : stack_edges(p2, ZEM_COINCIDENT)) {
                        if (!identical_nodes(e2->other_node(), l2))
                            continue;
                        for (incidence_entry* t2 : open_edges(l2, ZEM_TANGENT)) {
                            g_node* c2 = t2->other_node();
                            if (!c2->same_concentric_label(c))
                                continue;
                            for (incidence_entry* x : stack_edges(p2, ZEM_COINCIDENT))
                                if (identical_nodes(x->other_node(), c2))
                                    entry_d(x)->set_status_and_hide(10);
                        }
                    }
                }
            }
        }
    }
}

// A constraint without a first entry counts as hidden, so it is not taken as one that still holds
// the tangency.
int entry_hidden(const d_node* d) { return !d->first_entry || d->first_entry->hidden; }

// Lines Q and R mirrored about A, all three touching concentric circles: the
// tangency of a further mirrored pair's axis G (or of A) is implied.
int line_member_search(d_node* edge, std::uint32_t mark)
{
    // Distances from the common centre fix the axis: Q at 1 and R at 5 on one side put A at 3.
    // Another parallel pair touching the same two circles in the same way has its axis at 3 too,
    // so one axis tangency to the third circle implies the other.
    g_node* q = edge->first_end_node();
    g_node* r = q ? edge->mirror_partner(q) : nullptr;
    g_node* a = edge->axis_node();
    if (!q || !r || !a || (q->marks & mark) || !q->same_parallel_label(r))
        return 0;
    // The marks stop the recursion from coming back to lines of this pair or their rigid sets,
    // which is what ends it.
    for (g_node* g : {q, r, a})
        g->set_mark_through_rigid(mark);
    for (incidence_entry* t1 : open_edges(q, ZEM_TANGENT)) {
        g_node* c1 = t1->other_node();
        if (!is_circle_kind(c1))
            continue;
        for (incidence_entry* t2 : open_edges(r, ZEM_TANGENT)) {
            g_node* c2 = t2->other_node();
            if (!is_circle_kind(c2) || !c2->same_concentric_label(c1))
                continue;
            for (incidence_entry* t3 : open_edges(a, ZEM_TANGENT)) {
                g_node* c3 = t3->other_node();
                if (!is_circle_kind(c3) || !c3->same_concentric_label(c1))
                    continue;
                // A further line W touching Q's circle starts the comparison; its partner E must
                // touch R's circle and their axis the circle that A touches.
                for (incidence_entry* tw : open_edges(c1, ZEM_TANGENT)) {
                    g_node* w = tw->other_node();
                    if (!is_line(w) || identical_nodes(w, q) || (w->marks & mark))
                        continue;
                    for (incidence_entry* m : stack_edges(w, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
                        g_node* e = m->other_node();
                        g_node* gx = entry_d(m)->axis_node();
                        if (!e || !gx || !e->same_parallel_label(w))
                            continue;
                        for (incidence_entry* te : open_edges(e, ZEM_TANGENT)) {
                            if (!identical_nodes(te->other_node(), c2))
                                continue;
                            for (incidence_entry* tg : open_edges(gx, ZEM_TANGENT)) {
                                if (!identical_nodes(tg->other_node(), c3))
                                    continue;
                                d_node* at_g = entry_d(tg);
                                d_node* at_a = entry_d(t3);
                                // With both tangencies hidden there is nothing left to mark, so
                                // the search goes on to another candidate.
                                if (entry_hidden(at_g) && entry_hidden(at_a))
                                    continue;
                                // The recursion comes before the hiding. With visible tangencies
                                // of axes A, G and H in one chain on the same circle, the inner
                                // call hides G's and this one then hides A's, so H's stays to
                                // imply the others. If A's is already hidden, G's is taken
                                // instead.
                                line_member_search(entry_d(m), mark);
                                (entry_hidden(at_a) ? at_g : at_a)->set_status_and_hide(10);
                                return 1;
                            }
                        }
                    }
                }
            }
        }
    }
    return 0;
}

// Point pairs are searched first and need no mark. The line searches share one mark over the whole
// loop, so a line reached in an earlier search does not start another.
void tangent_points(system_core& core, const std::vector<d_node*>& scratch)
{
    for (d_node* d : scratch)
        if (d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS && first_end_active(d) && d->first_member() &&
            d->first_member()->kind() == ZEM_POINT)
            if (d_node* m = first_member_edge(d))
                point_member_search(m);
    node_mark mark;
    if (!mark.held())
        return;
    for (d_node* d : scratch)
        if (d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS && first_end_active(d) && is_line(d->first_member()))
            if (d_node* m = first_member_edge(d))
                line_member_search(m, mark.bit());
    // Every node the searches marked, set members included.
    core.geometry_list.clear_mark_recursive(mark.bit());
    mark.release();
}

// Two perpendicular lines symmetric about two perpendicular axes: the axes
// are each other's mirror images about either line.
void line_pair_symmetries(const std::vector<d_node*>& scratch)
{
    // With M at 0 degrees and M2 at 90, the axes lie at 45 and -45, and reflecting about M or M2
    // swaps them. A stated symmetry of the axes about either line adds nothing to the two
    // symmetries of M and M2.
    for (d_node* d : scratch) {
        if (d->d_type != ZEM_INTERNAL_SYMMETRY_AXIS || !first_end_active(d) || !d->angle_part_active() ||
            !is_line(d->first_member()))
            continue;
        d_node* edge = first_member_edge(d);
        g_node* m = edge ? edge->first_end_node() : nullptr;
        g_node* m2 = m ? edge->mirror_partner(m) : nullptr;
        g_node* a = edge ? edge->axis_node() : nullptr;
        if (!m || !m2 || !a || !m->perpendicular_labels(m2))
            continue;
        g_node* b = nullptr;
        // B comes from a second symmetry between the same two lines, told apart by its edge and by
        // an axis perpendicular to A.
        for (incidence_entry* e : stack_edges(m, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
            g_node* axis = entry_d(e)->axis_node();
            if (entry_d(e) != edge && identical_nodes(e->other_node(), m2) && axis && axis->perpendicular_labels(a)) {
                b = axis;
                break;
            }
        }
        if (!b)
            continue;
        // The redundant symmetry is found from A's side, as a member edge whose other end is B and
        // whose axis is M or M2.
        for (incidence_entry* e : stack_edges(a, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
            g_node* axis = entry_d(e)->axis_node();
            if (identical_nodes(e->other_node(), b) && (identical_nodes(axis, m) || identical_nodes(axis, m2)))
                entry_d(e)->set_status_and_hide(10);
        }
    }
}

// The computed pair class passes when 0 or 1, or 2 to 4 with attachment class
// 0.
int symmetry_pair_test(d_node* d)
{
    const int k = d->pair_class();
    if (k == 0 || k == 1)
        return 1;
    return k >= 2 && k <= 4 && d->attachment_class == 0;
}

// Passing a null list makes the propagation create nothing, unlike the call in
// propagate_relations. The constraint carries the mark while its images are sought, and on return
// both it and the found ones are unmarked, so the caller can use the same bit for the next
// constraint.
void hide_images_of(d_node* d, std::uint32_t mark)
{
    pointer_stack visited_p;
    pointer_stack visited_q;
    pointer_stack found;
    d->marks |= mark;
    g_node* p = d->first_end_node();
    g_node* q = d->second_end_node();
    if (p && q)
        propagate_through_symmetries(d, d->d_type, p, q, visited_p, visited_q, found, mark, nullptr);
    constraint_node* c = nullptr;
    while (found.pop(c))
        c->marks &= ~mark;
    d->marks &= ~mark;
}

int is_contact(const d_node* d)
{
    return d->d_type == ZEM_TANGENT || (d->d_type == ZEM_COINCIDENT && !d->is_rigid_link());
}

void set_aside_images(node_list& set_aside_b)
{
    node_mark mark;
    if (!mark.held())
        return;
    // The activity test runs when each constraint's turn comes, so it takes account of what
    // earlier turns have hidden.
    for_each_d(set_aside_b, [&](d_node* d) {
        if (first_end_active(d) && is_contact(d) && symmetry_pair_test(d))
            hide_images_of(d, mark.bit());
    });
    mark.release();
}

// Allocated for the heap, which stores plain pointers, and deleted by the loop that pops it. The
// key is a copy of the depth, so it outlives the ordinals on the nodes.
struct depth_item {
    d_node* d;
    double key;
};

// Answers 1 when y ranks ahead of x. Attachment class, depth, main status and geometry order are
// compared in turn, each one deciding only if those before it tie.
int by_depth(void* xp, void* yp)
{
    const auto* x = static_cast<depth_item*>(xp);
    const auto* y = static_cast<depth_item*>(yp);
    const int cx = x->d->attachment_class;
    const int cy = y->d->attachment_class;
    auto early = [](int c) { return c == 1 || c == 2; };
    // Classes 1 and 2 form one group ahead of the rest; between a 1 and a 2 the depth decides.
    if (cx != cy && early(cx) != early(cy))
        return early(cy);
    // Depths are compared as rounded whole numbers, so 2.0 and 2.3 tie. Depth 0 means not numbered
    // and ranks last: 2 goes ahead of 3, and 3 ahead of 0.
    const long rx = static_cast<long>(std::floor(x->key + 0.5));
    const long ry = static_cast<long>(std::floor(y->key + 0.5));
    if (rx != ry)
        return rx == 0 || (ry != 0 && ry < rx);
    const int ox = x->d->is_not_main();
    const int oy = y->d->is_not_main();
    if (ox != oy)
        return ox;
    g_node* gx = x->d->first_end_node();
    g_node* gy = y->d->first_end_node();
    return gx && gy && gx->compare_order(gy) == 1;
}

// Numbers the geometry by depth from the seeds, queues the contacts by that depth and hides the
// images of each in turn. The order matters because of two contacts that imply each other, the one
// handled first can hide the other.
void depth_ordered_images(system_core& core, const std::vector<d_node*>& scratch)
{
    std::vector<d_node*> all;
    for_each_d(core.d_node_list, [&](d_node* d) { all.push_back(d); });
    all.insert(all.end(), scratch.begin(), scratch.end());
    g_node_list& g = core.geometry_list;
    // Ordinals are shared state on the nodes, so leftovers from earlier use would distort the
    // depths.
    g.clear_ordinals_recursive();
    int any = 0;
    for (d_node* d : all)
        if (first_end_active(d) && (is_valued_d_type(d->d_type) || d->attachment_class == 1))
            if (g_node* end = d->first_end_node()) {
                end->number_depth(1);
                any = 1;
            }
    // Without a valued constraint or one of attachment class 1 to start from, the geometry being
    // dragged supplies the starting points.
    if (!any && !all.empty())
        evaluation::for_each_as<g_node>(g, [&](g_node* n) {
            if (n->drag_state() != 0)
                n->number_depth(1);
        });
    node_heap heap(by_depth);
    for (d_node* d : all) {
        if (!first_end_active(d) || !is_contact(d))
            continue;
        g_node* a = d->first_end_node();
        g_node* b = d->second_end_node();
        // The first end's depth is lowered to the second's when that is numbered and smaller: 4
        // and 2 give 2, while 4 and 0 stay at 4.
        double key = a ? a->ordinal : 0;
        if (b && b->ordinal != 0 && b->ordinal < key)
            key = b->ordinal;
        heap.push(new depth_item {d, key});
    }
    g.clear_ordinals_recursive();
    node_mark mark;
    // The loop empties the heap even when no mark is held, because each item must be deleted.
    // Activity is tested again since a contact queued as active may have been hidden by one popped
    // before it.
    while (void* p = heap.pop()) {
        auto* item = static_cast<depth_item*>(p);
        if (mark.held() && symmetry_pair_test(item->d) && first_end_active(item->d))
            hide_images_of(item->d, mark.bit());
        delete item;
    }
    mark.release();
}

// Runs the chain search of compose_symmetries with a null list, so it adds no symmetries. Here the
// starting node loses its mark after each search, so every active symmetry gets its own.
void symmetry_chains(const std::vector<d_node*>& scratch)
{
    node_mark mark;
    if (!mark.held())
        return;
    for (d_node* d : scratch) {
        if (d->d_type != ZEM_INTERNAL_SYMMETRY_AXIS || !first_end_active(d))
            continue;
        g_node* a = d->axis_node();
        g_node* m1 = d->first_member();
        g_node* m2 = d->second_member();
        g_node* s = d->symmetry_node();
        if (!a || !m1 || !m2 || !s)
            continue;
        s->marks |= mark.bit();
        pointer_stack vq;
        pointer_stack vp;
        pointer_stack vr;
        pointer_stack found;
        propagate_symmetry_chain(a, m1, m2, s, vq, vp, vr, found, mark.bit(), nullptr);
        g_node* n = nullptr;
        while (found.pop(n))
            n->marks &= ~mark.bit();
        s->marks &= ~mark.bit();
    }
    mark.release();
}

// A point pair symmetric about A on a line perpendicular to A, each on an
// anchored line of one direction: when a fixed point of the joining line is
// as far from both anchored lines and lies on A, the partner's incidence is
// implied.
void anchored_point_pairs(const std::vector<d_node*>& scratch)
{
    // With A at x = 0, G at y = 0, U = (0, 0) and B at x = -3, P is (-3, 0) and its image (3, 0).
    // F at x = 3 is as far from U as B, so P2 lies on it without being told to.
    const double res_linear = active_settings().res_linear;
    for (d_node* d : scratch) {
        if (d->d_type != ZEM_INTERNAL_SYMMETRY_AXIS || d->is_active_satisfied() || !d->first_member() ||
            d->first_member()->kind() != ZEM_POINT)
            continue;
        d_node* edge = first_member_edge(d);
        g_node* p = edge ? edge->first_end_node() : nullptr;
        g_node* p2 = p ? edge->mirror_partner(p) : nullptr;
        g_node* a = edge ? edge->axis_node() : nullptr;
        if (!p || !p2 || !a)
            continue;
        for (incidence_entry* eg : open_edges(p, ZEM_COINCIDENT)) {
            g_node* g = eg->other_node();
            if (!is_line(g) || !g->perpendicular_labels(a))
                continue;
            const std::vector<incidence_entry*> on_g = open_edges(g, ZEM_COINCIDENT);
            // The joining line must carry both points; P alone on a line perpendicular to A would
            // not place P2 on it.
            int joins = 0;
            for (incidence_entry* x : on_g)
                joins |= identical_nodes(x->other_node(), p2);
            if (!joins)
                continue;
            for (incidence_entry* eu : on_g) {
                g_node* u = eu->other_node()->find_fixed_through_rigid();
                if (!u)
                    continue;
                for (incidence_entry* eb : open_edges(p, ZEM_COINCIDENT)) {
                    // A hidden incidence of P is passed over, so the conclusion rests on one that
                    // is still in force.
                    g_node* b = eb->hidden ? nullptr : eb->other_node()->find_fixed_through_rigid();
                    if (!b || identical_nodes(b, g) || !b->frustum())
                        continue;
                    for (incidence_entry* ef : stack_edges(p2, ZEM_COINCIDENT)) {
                        g_node* f = ef->other_node()->find_fixed_through_rigid();
                        if (!f || !f->same_parallel_label(b) || !f->frustum())
                            continue;
                        // Both distances are taken from U's current position and may differ by up
                        // to res_linear.
                        const vector2 at = position_of(u);
                        if (std::fabs(distance_to_geometry(at, *b->frustum()) -
                                      distance_to_geometry(at, *f->frustum())) > res_linear)
                            continue;
                        // U has to lie on A as well, since otherwise equal distances would not
                        // make it the midpoint of P and P2.
                        for (incidence_entry* ua : stack_edges(u, ZEM_COINCIDENT))
                            if (identical_nodes(ua->other_node(), a)) {
                                entry_d(ef)->set_status_and_hide(10);
                                break;
                            }
                    }
                }
            }
        }
    }
}

}  // namespace

// The steps share the hidden state: each can hide constraints that a later step then finds
// inactive, so changing their order can change which of several equivalent constraints remains.
void hide_symmetry_implied_constraints(system_core& core, node_list& set_aside_b)
{
    if (!core.state_record()->symmetry_constraints)
        return;
    // The derived constraints in reverse order, as the pass reads them.
    std::vector<d_node*> scratch;
    for_each_d(core.internal_d_node_list, [&](d_node* d) { scratch.insert(scratch.begin(), d); });
    tangent_points(core, scratch);
    // The null list separates these calls from those in apply_symmetry_rule_set, which pass a list
    // to receive new relations.
    apply_coincidence_parallelograms(core.d_node_list, nullptr);
    apply_coincidence_parallelograms(scratch, nullptr);
    line_pair_symmetries(scratch);
    set_aside_images(set_aside_b);
    depth_ordered_images(core, scratch);
    symmetry_chains(scratch);
    anchored_point_pairs(scratch);
}

}  // namespace reduction
