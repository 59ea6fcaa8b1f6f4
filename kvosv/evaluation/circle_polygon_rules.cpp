// The circle polygon rules after the prune loop: incidences that polygons
// about or inside a circle imply (a rhombus about it, parallel chords, three
// circles touching on a line of centres, circles through points of a line).

#include "evaluation/reduction_rules.h"
#include "evaluation/reduction_support.h"
#include "interface/zem_codes.h"
#include "model/node_mark.h"
#include "model/system_core.h"

#include <vector>

namespace reduction {

namespace {

int active(const incidence_entry* e) { return e && !e->hidden; }

std::vector<g_node*> far_nodes(g_node* g, int d_type, int kind)
{
    std::vector<g_node*> out;
    for (incidence_entry* e : stack_edges(g, d_type))
        if (g_node* x = e->other_node(); x && (kind < 0 || x->kind() == kind || (kind == ZEM_CIRCLE && is_circle_kind(x))))
            out.push_back(x);
    return out;
}

incidence_entry* incidence_entry_to(g_node* g, g_node* target, int d_type = ZEM_COINCIDENT)
{
    for (incidence_entry* e : stack_edges(g, d_type))
        if (identical_nodes(e->other_node(), target))
            return e;
    return nullptr;
}

int on(g_node* g, g_node* target) { return incidence_entry_to(g, target) != nullptr; }

int through_concentric(g_node* line, g_node* c)
{
    for (g_node* x : far_nodes(line, ZEM_COINCIDENT, -1))
        if (x != c && x->same_concentric_label(c))
            return 1;
    return 0;
}

g_node* line_joining(g_node* a, g_node* b)
{
    for (g_node* l : far_nodes(a, ZEM_COINCIDENT, ZEM_LINE))
        if (on(l, b))
            return l;
    return nullptr;
}

int order_of(const g_node* g) { return g->geometry ? g->geometry->order_number : 0; }

// Sets d aside as implied and its mirror images with it, keeping keep.
int set_aside(system_core& core, incidence_entry* e, incidence_entry* keep)
{
    d_node* d = entry_d(e);
    if (d->is_protected() && active(e))
        return 0;
    d->set_status_and_hide(10);
    hide_mirror_images(core, d, keep ? entry_d(keep) : nullptr);
    return 1;
}

// A parallelogram of tangent lines about circle c: the diagonal through one
// corner and the centre passes through the opposite corner.
int rhombus_about_circle(system_core& core, g_node* c)
{
    const std::vector<g_node*> t = far_nodes(c, ZEM_TANGENT, ZEM_LINE);
    if (stack_edges(c, ZEM_TANGENT).size() < 4)
        return 0;
    int count = 0;
    for (std::size_t i = 0; i < t.size(); ++i)
        for (std::size_t j = i + 1; j < t.size(); ++j) {
            if (!t[j]->same_parallel_label(t[i]))
                continue;
            for (std::size_t k = i + 1; k < t.size(); ++k) {
                if (k == j || t[k]->same_parallel_label(t[i]))
                    continue;
                for (std::size_t m = k + 1; m < t.size(); ++m) {
                    if (!t[m]->same_parallel_label(t[k]))
                        continue;
                    for (g_node* g : far_nodes(t[i], ZEM_COINCIDENT, ZEM_POINT)) {
                        g_node* o = on(g, t[k]) ? t[m] : on(g, t[m]) ? t[k] : nullptr;
                        if (!o)
                            continue;
                        for (g_node* u : far_nodes(t[j], ZEM_COINCIDENT, ZEM_POINT)) {
                            if (!on(u, o))
                                continue;
                            for (g_node* w : far_nodes(g, ZEM_COINCIDENT, ZEM_LINE)) {
                                incidence_entry* uw = incidence_entry_to(w, u);
                                if (w->same_parallel_label(t[i]) || !uw || !through_concentric(w, c))
                                    continue;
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
                if (!p->perpendicular_labels(p2) && !through_concentric(p, c) && !through_concentric(s2, c))
                    continue;
                count += set_aside(core, e, keep);
            }
        }
    }
    return count;
}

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
            g_node* p2 = identical_nodes(q, r) ? nullptr : line_joining(q, r);
            if (!p2)
                continue;
            for (g_node* p4 : points) {
                if (p4 == q || p4 == r)
                    continue;
                for (g_node* h : far_nodes(p4, ZEM_COINCIDENT, ZEM_LINE)) {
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
    g_node* z = c->find_point_through_identical();
    if (!z)
        return 0;
    int count = 0;
    const std::vector<g_node*> touching = far_nodes(c, ZEM_TANGENT, ZEM_CIRCLE);
    for (g_node* r : touching)
        for (g_node* p2 : far_nodes(z, ZEM_COINCIDENT, ZEM_LINE)) {
            if (!through_concentric(p2, r))
                continue;
            for (incidence_entry* ef : stack_edges(c, ZEM_COINCIDENT)) {
                g_node* f = ef->other_node();
                if (!active(ef) || f->kind() != ZEM_POINT || !on(f, r))
                    continue;
                for (g_node* m : touching) {
                    if (identical_nodes(m, r) || !through_concentric(p2, m))
                        continue;
                    for (incidence_entry* fm : stack_edges(f, ZEM_COINCIDENT))
                        if (active(fm) && identical_nodes(fm->other_node(), m))
                            count += set_aside(core, fm, nullptr);
                }
            }
        }
    return count;
}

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
    std::vector<incidence_entry*> at = stack_edges(l, ZEM_COINCIDENT);
    for (std::size_t i = 0; i < at.size(); ++i)
        for (std::size_t j = 0; j < at.size(); ++j) {
            g_node* q = at[i]->other_node();
            g_node* r = at[j]->other_node();
            if (i == j || !active(at[i]) || !active(at[j]))
                continue;
            for (g_node* p2 : far_nodes(r, ZEM_COINCIDENT, ZEM_CIRCLE)) {
                if (!p2->same_concentric_label(q))
                    continue;
                for (g_node* p3 : far_nodes(r, ZEM_COINCIDENT, ZEM_CIRCLE)) {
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

}  // namespace

void hide_circle_polygon_incidences(system_core& core)
{
    node_mark mark;
    if (!mark.held())
        return;
    for (g_node* g : nodes_of(core.geometry_list)) {
        if (g->marks & mark.bit())
            continue;
        g->set_mark_through_rigid(mark.bit());
        if (g->kind() == ZEM_LINE) {
            touching_circles_on_line(core, g);
        } else if (is_circle_kind(g)) {
            rhombus_about_circle(core, g);
            parallel_chords(core, g);
            circles_on_line_of_centres(core, g);
        }
    }
    core.geometry_list.clear_mark_recursive(mark.bit());
    mark.release();
}

}  // namespace reduction
