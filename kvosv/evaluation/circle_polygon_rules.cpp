// The circle polygon rules after the prune loop: incidences that polygons
// about or inside a circle imply (a rhombus about it, parallel chords, three
// circles touching on a line of centres, circles through points of a line).

#include "evaluation/reduction_rules.h"
#include "evaluation/reduction_support.h"
#include "interface/zem_codes.h"
#include "model/node_mark.h"
#include "model/system_core.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace reduction {

namespace {

// A null entry counts as inactive, just like a hidden one.
int active(const incidence_entry* e) { return e && !e->hidden; }

// A negative kind accepts every far node, and ZEM_CIRCLE accepts whatever is_circle_kind accepts;
// other kinds must match exactly. Entries without a far node are dropped. Hidden entries are not
// filtered here, so a rule that cares must test active itself.
std::vector<g_node*> far_nodes(g_node* g, int d_type, int kind)
{
    std::vector<g_node*> out;
    for (incidence_entry* e : stack_edges(g, d_type))
        if (g_node* x = e->other_node(); x && (kind < 0 || x->kind() == kind || (kind == ZEM_CIRCLE && is_circle_kind(x))))
            out.push_back(x);
    return out;
}

// Returns the first match, or null. Nodes are compared by identical_nodes rather than by pointer,
// so the node found may be another object than target.
incidence_entry* incidence_entry_to(g_node* g, g_node* target, int d_type = ZEM_COINCIDENT)
{
    for (incidence_entry* e : stack_edges(g, d_type))
        if (identical_nodes(e->other_node(), target))
            return e;
    return nullptr;
}

// Searches the incidences of g, not those of target.
int on(g_node* g, g_node* target) { return incidence_entry_to(g, target) != nullptr; }

// The node c itself is left out by pointer, since it would match its own label. What counts is a
// different node on the line with c's concentric label, such as a centre point.
int through_concentric(g_node* line, g_node* c)
{
    for (g_node* x : far_nodes(line, ZEM_COINCIDENT, -1))
        if (x != c && x->same_concentric_label(c))
            return 1;
    return 0;
}

// The first line through a that also holds b, or null. If a and b are identical, any line through
// a qualifies, so callers must rule that case out first.
g_node* line_joining(g_node* a, g_node* b)
{
    for (g_node* l : far_nodes(a, ZEM_COINCIDENT, ZEM_LINE))
        if (on(l, b))
            return l;
    return nullptr;
}

// A node without geometry gets order 0 instead of being dereferenced.
int order_of(const g_node* g) { return g->geometry ? g->geometry->order_number : 0; }

// Sets d aside as implied and its mirror images with it, keeping keep.
int set_aside(system_core& core, incidence_entry* e, incidence_entry* keep)
{
    d_node* d = entry_d(e);
    // Protection blocks the change just while the entry is active. An entry that is hidden already
    // passes, has its status set again and is counted again, so the sums of the callers count
    // applications, not distinct constraints.
    if (d->is_protected() && active(e))
        return 0;
    d->set_status_and_hide(10);
    // The conclusion rests on keep, so its constraint is handed over as the exception. With a null
    // keep there is no exception.
    hide_mirror_images(core, d, keep ? entry_d(keep) : nullptr);
    return 1;
}

// A parallelogram of tangent lines about circle c: the diagonal through one
// corner and the centre passes through the opposite corner.
int rhombus_about_circle(system_core& core, g_node* c)
{
    const std::vector<g_node*> t = far_nodes(c, ZEM_TANGENT, ZEM_LINE);
    // This counts tangencies of every kind, so t may still hold fewer than four lines. The loops
    // then find no two parallel pairs and the result is 0.
    if (stack_edges(c, ZEM_TANGENT).size() < 4)
        return 0;
    int count = 0;
    for (std::size_t i = 0; i < t.size(); ++i)
        for (std::size_t j = i + 1; j < t.size(); ++j) {
            if (!t[j]->same_parallel_label(t[i]))
                continue;
            // Starting k above i makes i the lowest index of both pairs, so two pairs are combined
            // once. With parallel pairs (0, 2) and (1, 3), the match is i = 0, j = 2, k = 1, m =
            // 3; starting from i = 1 finds no second pair, as k = 2 has no later parallel partner.
            for (std::size_t k = i + 1; k < t.size(); ++k) {
                if (k == j || t[k]->same_parallel_label(t[i]))
                    continue;
                for (std::size_t m = k + 1; m < t.size(); ++m) {
                    if (!t[m]->same_parallel_label(t[k]))
                        continue;
                    for (g_node* g : far_nodes(t[i], ZEM_COINCIDENT, ZEM_POINT)) {
                        // Corner g lies on t[i] and on one line of the second pair. The opposite
                        // corner must then lie on t[j] and on the other line of that pair, which
                        // is o.
                        g_node* o = on(g, t[k]) ? t[m] : on(g, t[m]) ? t[k] : nullptr;
                        if (!o)
                            continue;
                        for (g_node* u : far_nodes(t[j], ZEM_COINCIDENT, ZEM_POINT)) {
                            if (!on(u, o))
                                continue;
                            for (g_node* w : far_nodes(g, ZEM_COINCIDENT, ZEM_LINE)) {
                                incidence_entry* uw = incidence_entry_to(w, u);
                                // The parallel test drops the side t[i], which also runs through
                                // g. What remains is a diagonal: it holds both corners and a node
                                // concentric with c.
                                if (w->same_parallel_label(t[i]) || !uw || !through_concentric(w, c))
                                    continue;
                                // A parallelogram about a circle is symmetric about the centre, so
                                // a line through g and the centre meets u anyway. The incidence
                                // with u is set aside, and the one with g is kept because the
                                // argument needs it.
                                count += set_aside(core, uw, incidence_entry_to(w, g));
                            }
                        }
                    }
                }
            }
        }
    return count;
}

// Two parallel chords p2 (q r) and h (p4 u) of circle c: the sides of the
// trapezoid through the centre or across the chords imply each other.
int trapezoid_step(system_core& core, g_node* c, g_node* p4, g_node* u, g_node* p2, g_node* q, g_node* r)
{
    int count = 0;
    for (g_node* p : far_nodes(q, ZEM_COINCIDENT, ZEM_LINE)) {
        if (p == p2)
            continue;
        // p becomes a side or diagonal once it joins q to an end of the chord h. That incidence is
        // the premise, so it is passed on as keep.
        incidence_entry* keep = incidence_entry_to(p, p4);
        if (!keep)
            keep = incidence_entry_to(p, u);
        if (!keep)
            continue;
        for (g_node* s2 : far_nodes(r, ZEM_COINCIDENT, ZEM_LINE)) {
            if (s2 == p2)
                continue;
            for (incidence_entry* e : stack_edges(s2, ZEM_COINCIDENT)) {
                g_node* x = e->other_node();
                if (!identical_nodes(x, p4) && !identical_nodes(x, u))
                    continue;
                // One of three premises must hold: p is perpendicular to the chord p2, p passes
                // through the centre, or s2 does. Parallel labels alone do not suffice here.
                if (!p->perpendicular_labels(p2) && !through_concentric(p, c) && !through_concentric(s2, c))
                    continue;
                count += set_aside(core, e, keep);
            }
        }
    }
    return count;
}

// Each pair of circle points joined by a line gives a chord p2. A second chord h must be parallel
// to it and hold two further points of c, which is why fewer than four points end the search. The
// hiding itself is left to trapezoid_step.
int parallel_chords(system_core& core, g_node* c)
{
    const std::vector<g_node*> points = far_nodes(c, ZEM_COINCIDENT, ZEM_POINT);
    if (points.size() < 4)
        return 0;
    int count = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            g_node* q = points[i];
            g_node* r = points[j];
            // For identical points line_joining would return any line through q, and that is no
            // chord.
            g_node* p2 = identical_nodes(q, r) ? nullptr : line_joining(q, r);
            if (!p2)
                continue;
            for (g_node* p4 : points) {
                if (p4 == q || p4 == r)
                    continue;
                for (g_node* h : far_nodes(p4, ZEM_COINCIDENT, ZEM_LINE)) {
                    // The line with the lower order number takes the part of p2, so a pair is not
                    // handled again with the parts exchanged. With orders 3 and 7, p2 = 3 and h =
                    // 7 passes, while p2 = 7 and h = 3 is skipped. Equal orders pass both ways.
                    if (h == p2 || !h->same_parallel_label(p2) || order_of(h) < order_of(p2))
                        continue;
                    for (g_node* u : far_nodes(h, ZEM_COINCIDENT, ZEM_POINT))
                        if (u != p4 && u != r && u != q && on(u, c))
                            count += trapezoid_step(core, c, p4, u, p2, q, r);
                }
            }
        }
    return count;
}

// Circles r and m touching c with their centres on one line through c's
// centre: a touching point of c and r on m is implied.
int circles_on_line_of_centres(system_core& core, g_node* c)
{
    // z is the start for the lines of centres; without it there is no line to search and nothing
    // is hidden.
    g_node* z = c->find_point_through_identical();
    if (!z)
        return 0;
    int count = 0;
    const std::vector<g_node*> touching = far_nodes(c, ZEM_TANGENT, ZEM_CIRCLE);
    for (g_node* r : touching)
        for (g_node* p2 : far_nodes(z, ZEM_COINCIDENT, ZEM_LINE)) {
            // From here p2 holds z and a node concentric with r, so it is the line of centres of c
            // and r.
            if (!through_concentric(p2, r))
                continue;
            // f must be a point that is actively on c and also on r, which makes it their touching
            // point. If its incidence with c were hidden, the argument would rest on something
            // already set aside.
            for (incidence_entry* ef : stack_edges(c, ZEM_COINCIDENT)) {
                g_node* f = ef->other_node();
                if (!active(ef) || f->kind() != ZEM_POINT || !on(f, r))
                    continue;
                for (g_node* m : touching) {
                    if (identical_nodes(m, r) || !through_concentric(p2, m))
                        continue;
                    // The loop runs on after a hit, so further active incidences of f with m are
                    // set aside too.
                    for (incidence_entry* fm : stack_edges(f, ZEM_COINCIDENT))
                        if (active(fm) && identical_nodes(fm->other_node(), m))
                            count += set_aside(core, fm, nullptr);
                }
            }
        }
    return count;
}

// Asks collect_open_edges_of_type instead of stack_edges, so a tangency which that call does not
// deliver is no premise for touching_circles_on_line.
int open_tangency(g_node* a, g_node* b)
{
    pointer_stack stack;
    a->collect_open_edges_of_type(ZEM_TANGENT, stack);
    for (incidence_entry* e : popped(stack))
        if (identical_nodes(e->other_node(), b))
            return 1;
    return 0;
}

// Line l through q, r and m where circles about q and about a circle through
// r touch: m's incidence on l is implied when m lies on the like pair.
int touching_circles_on_line(system_core& core, g_node* l)
{
    int count = 0;
    // The entries are collected once, while set_aside hides some of them during the search. That
    // is why active is tested again for i, j and k instead of filtering the list here.
    std::vector<incidence_entry*> at = stack_edges(l, ZEM_COINCIDENT);
    for (std::size_t i = 0; i < at.size(); ++i)
        for (std::size_t j = 0; j < at.size(); ++j) {
            // q serves as a centre and r as a touching point. The parts differ, so i and j run
            // over ordered pairs.
            g_node* q = at[i]->other_node();
            g_node* r = at[j]->other_node();
            if (i == j || !active(at[i]) || !active(at[j]))
                continue;
            for (g_node* p2 : far_nodes(r, ZEM_COINCIDENT, ZEM_CIRCLE)) {
                if (!p2->same_concentric_label(q))
                    continue;
                for (g_node* p3 : far_nodes(r, ZEM_COINCIDENT, ZEM_CIRCLE)) {
                    // p2 is centred at q and touches p3, and both pass through r, so they touch at
                    // r. The centre of p3 therefore lies on the line through q and r, which is l.
                    if (p3 == p2 || !open_tangency(p2, p3))
                        continue;
                    for (std::size_t k = 0; k < at.size(); ++k) {
                        if (k == i || k == j || !active(at[k]))
                            continue;
                        g_node* m = at[k]->other_node();
                        bool implied = false;
                        for (g_node* u : far_nodes(m, ZEM_COINCIDENT, -1)) {
                            if (!u->same_concentric_label(q))
                                continue;
                            // The same argument for m: u is concentric with p2, a is concentric
                            // with p3, and both pass through m and touch. Their touching point m
                            // thus lies on the same line of centres. Once implied is true, the
                            // later turns leave it so.
                            for (g_node* a : far_nodes(m, ZEM_COINCIDENT, -1))
                                implied = implied || (a->same_concentric_label(p3) && open_tangency(u, a));
                        }
                        if (implied)
                            count += set_aside(core, at[k], nullptr);
                    }
                }
            }
        }
    return count;
}


std::vector<g_node*> lines_through(g_node* p) { return far_nodes(p, ZEM_COINCIDENT, ZEM_LINE); }
std::vector<g_node*> points_on(g_node* l) { return far_nodes(l, ZEM_COINCIDENT, ZEM_POINT); }
// A corner of the hexagon carries two sides and one long diagonal, so a point on fewer than three
// lines can be dropped before the deeper loops start.
int three_lines(g_node* p) { return lines_through(p).size() >= 3; }
int identical_to_any(g_node* g, std::initializer_list<g_node*> others)
{
    for (g_node* o : others)
        if (identical_nodes(g, o))
            return 1;
    return 0;
}
// A line through a and b that is parallel to direction (by labels).
int joined_parallel(g_node* a, g_node* b, g_node* direction)
{
    // Tests the one line that line_joining finds first; other lines through both points are not
    // tried.
    g_node* x = line_joining(a, b);
    return x && x->same_parallel_label(direction);
}
// A missing line, point or incidence is passed over, so callers need not check their pairs.
// push_unique keeps a constraint from being listed twice.
void keep_incidence(pointer_stack& keep, g_node* l, g_node* p)
{
    if (!l || !p)
        return;
    if (incidence_entry* e = incidence_entry_to(l, p))
        keep.push_unique(entry_d(e));
}

// The second half of the hexagon from the chain P0 .. P3 on the sides e, l
// and u: the sides m3 (parallel to e), m4 (to l) and m5 (to u) back to P0.
int hexagon_closing(system_core& core, std::initializer_list<g_node*> chain, std::initializer_list<g_node*> sides)
{
    // Both lists are read by position without a size check: chain must hold four points in order,
    // and sides the three lines between them.
    g_node* const* p = chain.begin();
    g_node* const* s = sides.begin();
    g_node *p0 = p[0], *p1 = p[1], *p2 = p[2], *p3 = p[3];
    g_node *e = s[0], *l = s[1], *u = s[2];
    int count = 0;
    for (g_node* m3 : lines_through(p3)) {
        if (!m3->same_parallel_label(e) || identical_to_any(m3, {e, l, u}))
            continue;
        for (g_node* p4 : points_on(m3)) {
            // The directions repeat round the hexagon. If e, l and u run at 0, 60 and 120 degrees,
            // then m3, m4 and m5 do so again, and the diagonals P0 P3, P1 P4 and P2 P5 run at 60,
            // 120 and 0. So P1 P4 must be parallel to u here.
            if (p4 == p1 || identical_to_any(p4, {p0, p2, p3}) || !three_lines(p4) || !joined_parallel(p4, p1, u))
                continue;
            for (g_node* m4 : lines_through(p4)) {
                if (!m4->same_parallel_label(l) || identical_to_any(m4, {e, l, u, m3}))
                    continue;
                int found = 0;
                for (g_node* p5 : points_on(m4)) {
                    // The diagonal P2 P5 has to be parallel to e.
                    if (p5 == p2 || identical_to_any(p5, {p0, p1, p3, p4}) || !three_lines(p5) ||
                        !joined_parallel(p5, p2, e))
                        continue;
                    for (g_node* m5 : lines_through(p5)) {
                        if (!m5->same_parallel_label(u) || identical_to_any(m5, {e, l, u, m3}))
                            continue;
                        g_node* closing = nullptr;
                        for (g_node* x : points_on(m5))
                            if (x != p3 && identical_nodes(x, p0) && joined_parallel(x, p3, l))
                                closing = x;
                        incidence_entry* implied = closing ? incidence_entry_to(p5, m5) : nullptr;
                        if (!implied)
                            continue;
                        d_node* d = entry_d(implied);
                        if (d->is_protected())
                            continue;
                        // The pattern's own incidences stay.
                        pointer_stack keep;
                        // Six sides with two corners each make twelve incidences. These are eleven
                        // of them; the twelfth, p5 on m5, is the one to be hidden.
                        const std::pair<g_node*, g_node*> kept[] = {{m3, p4}, {m4, p5}, {m5, closing}, {e, p0},
                                                                    {e, p1},  {l, p1},  {l, p2},       {u, p2},
                                                                    {u, p3},  {m3, p3}, {m4, p4}};
                        for (const auto& k : kept)
                            keep_incidence(keep, k.first, k.second);
                        // The parallel tests relied on the long diagonals, so their incidences
                        // belong to the premises too.
                        for (const auto& diagonal : {std::make_pair(p0, p3), std::make_pair(p1, p4),
                                                     std::make_pair(p2, p5)})
                            if (g_node* x = line_joining(diagonal.first, diagonal.second)) {
                                keep_incidence(keep, x, diagonal.first);
                                keep_incidence(keep, x, diagonal.second);
                            }
                        d->set_status_and_hide(10);
                        // Without the list, a mirror image that is itself one of the premises
                        // would be hidden along with d.
                        hide_mirror_images_except(core, d, keep);
                        ++count;
                        found = 1;
                        break;
                    }
                    // One closing incidence is enough for this m4, so its remaining points are not
                    // tried; the search goes on with the next m4.
                    if (found)
                        break;
                }
            }
        }
    }
    return count;
}

// A hexagon P0 .. P5 whose opposite sides are parallel, with each long
// diagonal parallel to the two sides it does not meet: the last corner's
// incidence on its closing side is implied by the others.
int hexagon_from(system_core& core, g_node* p0)
{
    if (!three_lines(p0))
        return 0;
    int count = 0;
    for (g_node* e : lines_through(p0))
        for (g_node* p1 : points_on(e)) {
            if (p1 == p0 || !three_lines(p1))
                continue;
            for (g_node* l : lines_through(p1)) {
                // The three sides of the chain need three different directions. A parallel l or u
                // would leave no hexagon to close.
                if (l->same_parallel_label(e))
                    continue;
                for (g_node* p2 : points_on(l)) {
                    if (p2 == p0 || p2 == p1 || !three_lines(p2))
                        continue;
                    for (g_node* u : lines_through(p2)) {
                        if (u->same_parallel_label(e) || u->same_parallel_label(l))
                            continue;
                        for (g_node* p3 : points_on(u)) {
                            if (p3 == p0 || p3 == p1 || p3 == p2 || !three_lines(p3))
                                continue;
                            // Four corners and three sides fix half the hexagon. The parallels
                            // determine the rest, so hexagon_closing just looks for lines and
                            // points that fit.
                            count += hexagon_closing(core, {p0, p1, p2, p3}, {e, l, u});
                        }
                    }
                }
            }
        }
    return count;
}

}  // namespace

// Chooses the rules by the kind of node and drops their counts, as nothing is reported back. If no
// mark can be had, the whole step is left out.
void hide_circle_polygon_incidences(system_core& core)
{
    node_mark mark;
    if (!mark.held())
        return;
    for (g_node* g : nodes_of(core.geometry_list)) {
        if (g->marks & mark.bit())
            continue;
        // The mark spreads from g, and nodes it has reached are skipped later in the walk.
        g->set_mark_through_rigid(mark.bit());
        if (g->kind() == ZEM_POINT) {
            hexagon_from(core, g);
        } else if (g->kind() == ZEM_LINE) {
            touching_circles_on_line(core, g);
        } else if (is_circle_kind(g)) {
            rhombus_about_circle(core, g);
            parallel_chords(core, g);
            circles_on_line_of_centres(core, g);
        }
    }
    // The bit must be cleared before it is released, or a later holder would find nodes already
    // marked.
    core.geometry_list.clear_mark_recursive(mark.bit());
    mark.release();
}

}  // namespace reduction
