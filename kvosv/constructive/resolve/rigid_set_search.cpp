// The search for a rigid set around a node: the pre-test of its links, the
// checked collection of the set under a mark of its own, and the walk over
// the members that picks the set's anchor. Without a mark bit the search
// finds nothing.

#include "constructive/resolve/resolve_analysis.h"
#include "constructive/resolve/resolve_helpers.h"
#include "model/node_mark.h"

#include <vector>

using namespace resolve_detail;

namespace {

int joins(d_node* d, int selector) { return d->test_by_kind(selector); }

int pretest(g_node* g, int selector)
{
    int rigid = 0, open = 0, ok = 1;
    const int limit = g->freedoms - (radius_dimensions(g) > 0 ? 1 : 0);
    for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) {
        d_node* d = d_of(e);
        g_node* far = far_node(e);
        if (!d || !far || !ok)
            return;
        if (joins(d, selector)) {
            if (++rigid > 1 && !is_circle(g))
                ok = 0;
        } else if (!g->label_equal2(far, selector)) {
            if (++open > limit)
                ok = 0;
        }
    });
    if (ok && is_circle(g) && open == 0)
        ok = 0;
    return ok;
}

}  // namespace

// A depth-first collection along the selector's constraints, on an explicit
// stack of frames (the node, the constraint it was reached by, its running
// count and its place in its active entries), so that a chain of any length
// is collected without deep recursion; the first node that fails fails the
// whole collection, as the recursive form does.
int g_node::collect_linked_nodes(pointer_stack& nodes, std::uint32_t bit, int selector, int check, int running,
                                 d_node* from)
{
    struct frame {
        g_node* node;
        d_node* from;
        int count;
        incidence_entry* at;
        int left;
    };
    // Takes g into the collection: 1 taken or already marked (then no frame
    // is pushed), 0 failed.
    std::vector<frame> stack;
    auto enter = [&](g_node* g, int running_count, d_node* came_by) {
        if (is_marked(g, bit))
            return 1;
        if (g->owner_node() || g->composite)
            return 0;
        const int limit = g->kind() == ZEM_POINT ? 3 : g->freedoms;
        int count = running_count;
        int ok = 1;
        if (check)
            for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) {
                d_node* d = d_of(e);
                g_node* far = far_node(e);
                if (!d || !far || !ok)
                    return;
                if (d->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER || d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS) {
                    ok = 0;
                    return;
                }
                if (!g->label_equal2(far, selector) && !has_variable(d)) {
                    count += d->freedom_count();
                    if (count > limit)
                        ok = 0;
                }
            });
        if (!ok)
            return 0;
        g->marks |= bit;
        nodes.push(g);
        stack.push_back({g, came_by, count, g->incidence ? g->incidence->first_entry() : nullptr,
                         g->incidence ? g->incidence->active_count : 0});
        return 1;
    };
    if (!enter(this, running, from))
        return 0;
    while (!stack.empty()) {
        frame& f = stack.back();
        if (!f.at || f.left <= 0) {
            stack.pop_back();
            continue;
        }
        incidence_entry* e = f.at;
        f.at = e->next_entry();
        --f.left;
        d_node* d = d_of(e);
        g_node* far = far_node(e);
        if (!d || !far || d == f.from || !joins(d, selector))
            continue;
        const int count = f.count;
        if (!enter(far, count, d))
            return 0;
    }
    return 1;
}

int rigid_set_has_open_links(g_node* g, int selector)
{
    node_mark mark;
    if (!mark.held())
        return 0;
    pointer_stack nodes;
    int open = 0;
    if (g->collect_linked_nodes(nodes, mark.bit(), selector, 1, -1000000)) {
        for (int i = 0; i < nodes.count() && !open; ++i) {
            g_node* m = nullptr;
            nodes.get(m, i);
            for_each_active_entry(m->incidence.get(), [&](incidence_entry* e) {
                g_node* far = far_node(e);
                if (far && !is_marked(far, mark.bit()) && !m->label_equal2(far, selector))
                    open = 1;
            });
        }
    }
    clear_marks(nodes, mark.bit());
    mark.release();
    return open;
}

g_node* find_rigid_set_anchor(g_node* g, int selector, pointer_stack* entries, int pretest_passed, int* variables)
{
    if (selector < 0 || selector > 3)
        return nullptr;
    if (!pretest_passed && !pretest(g, selector))
        return nullptr;
    node_mark mark;
    if (!mark.held())
        return nullptr;
    const std::uint32_t bit = mark.bit();
    pointer_stack nodes;
    g_node* anchor = nullptr;
    if (g->collect_linked_nodes(nodes, bit, selector, 1)) {
        const int L = g->kind() == ZEM_POINT ? 3 : g->freedoms;
        int Et = 0, directions = 0, inner_open = 0, variable_sum = 0;
        int mixed = selector == 0 ? 0 : selector == 1 ? (is_circle(g) ? 0 : 1) : 1;
        g_node* H = nullptr;
        g_node* candidate = nullptr;
        int failed = 0;
        for (int i = nodes.count() - 1; i >= 0; --i) {
            g_node* m = nullptr;
            nodes.get(m, i);
            if (m->is_fixed() || m->is_frozen()) {
                failed = 1;
                break;
            }
            int circle_flag = is_free_circle_with_3_freedoms(m);
            int external = 0, rim = 0;
            for_each_active_entry(m->incidence.get(), [&](incidence_entry* e) {
                d_node* d = d_of(e);
                g_node* far = far_node(e);
                if (!d || !far)
                    return;
                if (has_variable(d))
                    ++variable_sum;
                if (is_marked(far, bit)) {
                    if (!joins(d, selector))
                        ++inner_open;
                    return;
                }
                if (d->d_type == ZEM_EQUAL_RADIUS) {
                    circle_flag = 0;
                    return;
                }
                if (entries)
                    entries->push(e);
                external += d->freedom_count();
                if (circle_flag && !e->circle_end_test())
                    rim += d->freedom_count();
                if (is_directional(d))
                    ++directions;
            });
            Et += external;
            if (!H && external > 0)
                H = m;
            if (circle_flag && rim > 0) {
                // The open-link test takes a mark of its own: clear ours
                // around it so that its collection sees the whole set.
                clear_marks(nodes, bit);
                const int open = rigid_set_has_open_links(m, selector);
                for (int j = 0; j < nodes.count(); ++j) {
                    g_node* n = nullptr;
                    nodes.get(n, j);
                    n->marks |= bit;
                }
                if (open) {
                    if (!candidate)
                        candidate = m;
                    else if (!candidate->same_identical_label(m))
                        mixed = 1;
                }
            }
            if (Et > 2 || directions > 1) {
                H = nullptr;
                if (mixed || !candidate || L < Et || inner_open != 0) {
                    candidate = nullptr;
                    break;
                }
            }
        }
        if (!failed)
            anchor = H ? H : candidate;
        if (variables)
            *variables = variable_sum;
    }
    clear_marks(nodes, bit);
    mark.release();
    return anchor;
}
