// The resolve answer of a node and its resolvability tests, the re-queueing
// of neighbours once a node is placed, and the readiness test of merged
// cluster nodes.

#include "constructive/resolve/degenerate_triple.h"
#include "constructive/resolve/resolve_analysis.h"
#include "constructive/resolve/resolve_helpers.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "model/engine_settings.h"
#include "model/entry_buffer.h"
#include "model/g_node_list.h"
#include "model/node_mark.h"
#include "model/system_core.h"
#include "model/vector2.h"

#include <cmath>

using namespace resolve_detail;

namespace {

struct entry_view {
    incidence_entry* e = nullptr;
    d_node* c = nullptr;
    g_node* F = nullptr;   // raw far node
    g_node* N = nullptr;   // the far node's top node
    g_node* own = nullptr; // the node at this end
    g_node* end = nullptr; // the far node, or the member of a far set the entry ends on
};

entry_view view_of(incidence_entry* e)
{
    entry_view v;
    v.e = e;
    v.c = d_of(e);
    v.F = far_node(e);
    v.N = v.F ? v.F->top_node() : nullptr;
    v.own = own_node(e);
    v.end = v.F;
    if (v.F && v.F->kind() == ZEM_SET && e->partner)
        if (g_node* m = own_node(e->partner); m && m != v.F && m->top_node() == v.F)
            v.end = m;
    return v;
}

int same_identical(const g_node* a, const g_node* b) { return a && b && a->same_identical_label(b); }
int same_kind_label(const g_node* a, const g_node* b) { return a && b && a->same_kind_and_label(b); }
int fixed_geometry(const g_node* g) { return g && g->is_fixed(); }

// Both far nodes are curves and the two constraints do not meet one point
// of one curve.
int entries_touch_distinct_curve_points(const entry_view& a, const entry_view& b)
{
    if (!a.end || !b.end || !a.end->is_curve() || !b.end->is_curve())
        return 0;
    if (a.end != b.end)
        return 1;
    const double res = active_settings().res_linear;
    return std::fabs(a.c->help_parameter(a.end) - b.c->help_parameter(b.end)) > res;
}

// The two constraints on a circle fix it independently: their help points
// lie on opposite sides of its centre (a point's centre is its position).
// Other kinds have no centre to compare about and count as independent.
int entries_independent(g_node* circle, const entry_view& a, const entry_view& b)
{
    const int point_node = circle->kind() == ZEM_POINT;
    if (!point_node && !is_circle(circle))
        return 1;
    if (a.c->d_type == ZEM_EQUAL_RADIUS || b.c->d_type == ZEM_EQUAL_RADIUS)
        return 1;
    if (!a.c->has_coded_configuration() && !b.c->has_coded_configuration() && !same_identical(a.end, b.end))
        return 1;
    frustum_geometry* g = circle->frustum();
    vector2 centre, p, q;
    if (!g || !a.c->help_point(circle, p) || !b.c->help_point(circle, q))
        return 1;
    if (point_node)
        g->point_position(centre, 1);
    else
        g->circle_center(centre, 1);
    return (p - centre).dot(q - centre) > 0.0 ? 0 : 1;
}

// The links the rigid-group flood crosses.
int joins_rigid_group(d_node* d)
{
    const int t = d->d_type;
    return (t == ZEM_DISTANCE && !d->both_ends_lines()) || t == ZEM_CONCENTRIC || t == 18 ||
           (t == ZEM_COINCIDENT && d->is_rigid_link());
}

// Floods from start over rigid links, marking and pushing each node once;
// a fixed geometry stops the flood.
void flood_group(g_node* start, std::uint32_t bit, pointer_stack& nodes)
{
    if (!start || is_marked(start, bit))
        return;
    pointer_stack pending;
    start->marks |= bit;
    pending.push(start);
    g_node* g = nullptr;
    while (pending.pop(g)) {
        nodes.push(g);
        if (g->is_fixed())
            continue;
        for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) {
            d_node* d = d_of(e);
            g_node* far = far_node(e);
            if (!d || !far || is_marked(far, bit))
                return;
            const int rigid = joins_rigid_group(d);
            if (rigid) {
                far->marks |= bit;
                pending.push(far);
            }
        });
    }
}

int group_has_fixed(pointer_stack& nodes)
{
    for (int i = 0; i < nodes.count(); ++i) {
        g_node* g = nullptr;
        nodes.get(g, i);
        if (g->is_fixed())
            return 1;
    }
    return 0;
}

// The non-direction constraints from the group of fa to the group of fb;
// answers whether both groups hold a fixed geometry. Without mark bits
// nothing is collected.
int collect_links_between_groups(g_node* a, g_node* b, g_node* fa, g_node* fb, pointer_stack& out)
{
    node_mark first;
    node_mark second;
    int both_fixed = 0;
    if (first.held() && second.held() && a && b) {
        pointer_stack group_a, group_b;
        a->marks |= first.bit();
        b->marks |= second.bit();
        flood_group(fa, first.bit(), group_a);
        flood_group(fb, second.bit(), group_b);
        a->marks &= ~first.bit();
        b->marks &= ~second.bit();
        for (int i = group_a.count() - 1; i >= 0; --i) {
            g_node* m = nullptr;
            group_a.get(m, i);
            if (m == a)
                continue;
            for_each_active_entry(m->incidence.get(), [&](incidence_entry* e) {
                d_node* d = d_of(e);
                g_node* far = far_node(e);
                if (d && far && far != b && is_marked(far, second.bit()) && !is_directional(d))
                    out.push(d);
            });
        }
        both_fixed = group_has_fixed(group_a) && group_has_fixed(group_b);
        clear_marks(group_a, first.bit());
        clear_marks(group_b, second.bit());
        a->marks &= ~first.bit();
        b->marks &= ~second.bit();
    }
    first.release();
    second.release();
    return both_fixed;
}

// The first node reached from both a and b without passing through skip
// (the model's walk query), or null.
g_node* common_reachable_node(g_node* a, g_node* b, g_node* skip)
{
    return a && b ? a->find_common_reachable(b, 0, skip).node : nullptr;
}

// Whether a circle lies in the node's connected part that may read as a
// free circle with three freedoms (any circle, outside a resolving loop).
// A part's circles are taken at the start of the loop and read as they
// stand now: a radius retired since makes its circle count again. Once any
// node has been made or deleted since they were taken (a proxy may stand for
// a circle, a composite may join what they list, a deleted node may be one
// they list), every circle part counts.
int circles_in_graph(g_node* node)
{
    system_core* core = node->system();
    if (!core || core->resolve_groups_in_full)
        return 1;
    if (!core->circle_geometry_present || core->circle_free_nodes.count(node))
        return 0;
    const auto part = core->circle_part_of.find(node);
    if (part == core->circle_part_of.end() || g_node::made_or_deleted_count() != core->circle_parts_node_count)
        return 1;
    for (g_node* c : core->part_circles[static_cast<std::size_t>(part->second)])
        if (is_free_circle_with_3_freedoms(c))
            return 1;
    return 0;
}

// Whether the collection of collect_links_between_groups (node, node, fa,
// fb) would hold a link without a variable, found by a short search: from
// fa over the same rigid links as the group flood (not through node, not
// beyond fixed geometry), looking at every reached node's active entries for
// a non-directional constraint without a variable to fb. A search that
// reaches its limit answers 0 and the caller collects the groups in full.
int linked_nearby(g_node* fa, g_node* fb, g_node* node)
{
    constexpr int limit = 64;
    if (!fa || !fb || fa == fb || fa == node || fb == node)
        return 0;
    node_mark mark;
    if (!mark.held())
        return 0;
    const std::uint32_t bit = mark.bit();
    // On the stack up to its usual size: the search runs for most nodes the
    // resolving pass takes.
    small_buffer<g_node*, 16> reached;
    reached.push_back(fa);
    fa->marks |= bit;
    node->marks |= bit;
    int found = 0;
    for (std::size_t i = 0; i < reached.size() && !found && static_cast<int>(reached.size()) <= limit; ++i) {
        g_node* g = reached[i];
        for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) {
            d_node* d = d_of(e);
            g_node* far = far_node(e);
            if (found || !d || !far)
                return;
            if (far == fb && !is_directional(d) && !has_variable(d)) {
                found = 1;
                return;
            }
            if (g->is_fixed() || is_marked(far, bit))
                return;
            const int rigid = joins_rigid_group(d);
            if (rigid) {
                far->marks |= bit;
                reached.push_back(far);
            }
        });
    }
    for (g_node* g : reached)
        g->marks &= ~bit;
    node->marks &= ~bit;
    mark.release();
    return found;
}

int final_rule(g_node* node, const entry_view& a, const entry_view& b)
{
    if (a.end && b.end && a.end->kind() == ZEM_LINE && b.end->kind() == ZEM_LINE)
        return 2;
    if (node->kind() == ZEM_LINE && a.c->d_type == ZEM_COINCIDENT && b.c->d_type == ZEM_COINCIDENT &&
        same_identical(a.own, b.own))
        return 2;
    if (is_directional(a.c) || is_directional(b.c))
        return 2;
    return 1;
}

int two_entries(g_node* node, const entry_view& a, const entry_view& b, int flag)
{
    const int k = node->kind();
    const int status = node->solve_state;
    const int free_circle = is_free_circle_with_3_freedoms(node);
    int circle_rule = 0;
    if (k == ZEM_POINT || is_circle(node)) {
        if (free_circle && status != 1 && (status != 5 || rigid_set_has_open_links(node, node->solve_state_data)))
            circle_rule = 1;
        else if (same_kind_label(a.end, b.end) || (same_identical(a.end, b.end) && !entries_touch_distinct_curve_points(a, b)))
            return -1;
    } else if (k == ZEM_LINE) {
        if (same_kind_label(a.end, b.end) && is_directional(a.c) == is_directional(b.c))
            return -1;
    } else {
        circle_rule = 1;
    }
    if (circle_rule) {
        const int t0 = a.e->touches_circle(node);
        const int t1 = b.e->touches_circle(node);
        if ((is_concentric_like(b.c) && t0) || (is_concentric_like(a.c) && t1))
            return -1;
        if (same_kind_label(a.end, b.end)) {
            if (t0 == t1 && (t0 || !entries_independent(node, a, b)))
                return -1;
        } else if (same_identical(a.end, b.end) && t0 == t1 && !entries_touch_distinct_curve_points(a, b)) {
            return -1;
        }
    }
    if (!flag)
        return 0;
    if (has_variable(a.c) || has_variable(b.c) || (status == 5 && free_circle))
        return 1;
    if (a.c->measured_d_type() != ZEM_DISTANCE || b.c->measured_d_type() != ZEM_DISTANCE) {
        if (answers_nonzero(a.N) || (b.N != a.N && answers_nonzero(b.N)))
            return final_rule(node, a, b);
        return 0;
    }
    // A point in a connected part without circles that read as free (see
    // circles_in_graph) whose collection below would hold a link without a
    // variable (found by a short search): no link has a free circle at an
    // end, so which link the collection keeps, and whether both groups hold
    // fixed geometry, cannot change the answer. Skipping the
    // collection keeps the answer and spares a walk over both rigid groups,
    // which on a long chain is the whole chain.
    if (k == ZEM_POINT && a.own == node && b.own == node && !circles_in_graph(node) && linked_nearby(a.F, b.F, node))
        return !answers_nonzero(a.N) && !answers_nonzero(b.N) ? 0 : 2;
    pointer_stack links;
    const int both_fixed = collect_links_between_groups(a.own, b.own, a.F, b.F, links);
    d_node* L = nullptr;
    for (int i = 0; i < links.count() && !L; ++i) {
        d_node* d = nullptr;
        links.get(d, i);
        if (!has_variable(d))
            L = d;
    }
    if (k != ZEM_POINT && L && L->d_type == ZEM_TANGENT && a.c->d_type == ZEM_COINCIDENT &&
        b.c->d_type == ZEM_COINCIDENT)
        return 0;
    const int loose_far = !fixed_geometry(a.F) || !fixed_geometry(b.F);
    const int free_link =
        !L || is_free_circle_with_3_freedoms(L->first_g_node()) || is_free_circle_with_3_freedoms(L->second_g_node());
    const int far_circle = is_free_circle_with_3_freedoms(a.F) || is_free_circle_with_3_freedoms(b.F);
    if (loose_far && free_link && (!both_fixed || far_circle))
        return final_rule(node, a, b);
    if ((!L || !is_directional(L)) && !answers_nonzero(a.N) && !answers_nonzero(b.N))
        return 0;
    return 2;
}

int pair_passes(const entry_view& x, const entry_view& y, g_node* item1, g_node* item2)
{
    return !fixed_geometry(x.F) || !fixed_geometry(y.F) || !item1 || !item2;
}

int three_entries(g_node* node, const entry_view v[3], int flag)
{
    if (node->kind() == ZEM_ELLIPSE) {
        if (!flag)
            return 0;
        return answers_nonzero(v[0].N) || answers_nonzero(v[1].N) || answers_nonzero(v[2].N) ? 1 : 0;
    }
    if (node->kind() != ZEM_POINT && !is_circle(node))
        return -1;
    int t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = v[i].e->touches_circle(node);
    if (same_kind_label(v[1].F, v[0].F) && same_kind_label(v[2].F, v[0].F))
        return -1;
    for (int i = 0; i < 3; ++i) {
        const entry_view& x = v[i];
        const entry_view& y = v[(i + 1) % 3];
        if (same_kind_label(x.F, y.F) && !t[i] && !t[(i + 1) % 3] && !entries_independent(node, x, y))
            return -1;
    }
    if (t[0] && t[1] && t[2])
        return -1;
    if (triple_is_degenerate(node, v[0].e, v[1].e, v[2].e))
        return -1;
    if (!flag)
        return 0;
    if (answers_nonzero(v[0].N) || answers_nonzero(v[1].N) || answers_nonzero(v[2].N))
        return 1;
    int loose = 0;
    for (int i = 0; i < 3; ++i)
        if (v[i].N && v[i].N->fixing == FIXING_FREE && !v[i].N->is_fixed_geometry())
            loose = 1;
    if (!loose)
        return 0;
    g_node* c01 = common_reachable_node(v[0].N, v[1].N, node);
    g_node* c12 = common_reachable_node(v[1].N, v[2].N, node);
    g_node* c20 = common_reachable_node(v[2].N, v[0].N, node);
    if (c01 && c12 && c20)
        return 0;
    if (pair_passes(v[0], v[1], c12, c20) && pair_passes(v[1], v[2], c20, c01) && pair_passes(v[2], v[0], c01, c12))
        return 1;
    return 0;
}

int resolvability_test(g_node* node, pointer_stack& entries, int flag)
{
    const int n = entries.count();
    if (n == 0)
        return 0;
    if (n >= 5)
        return -1;
    entry_view v[4];
    for (int i = 0; i < n; ++i) {
        v[i] = view_of(entry_at(entries, i));
        if (!v[i].c || !v[i].F)
            return -1;
    }
    switch (n) {
    case 1:
        // One line-line constraint does not place a line, unless the line is
        // the mirror image of its partner.
        if (node->kind() == ZEM_LINE && v[0].F->kind() == ZEM_LINE && !is_directional(v[0].c) &&
            v[0].c->d_type != ZEM_INTERNAL_SYMMETRY_MEMBER)
            return -1;
        if (!flag)
            return 0;
        if (answers_nonzero(v[0].N))
            return 2;
        return v[0].c->freedom_count() == node->freedoms ? 3 : 0;
    case 2:
        return two_entries(node, v[0], v[1], flag);
    case 3:
        return three_entries(node, v, flag);
    default:
        for (int i = 0; i < 4; ++i)
            if (answers_nonzero(v[i].N))
                return 1;
        return 0;
    }
}

}  // namespace

int resolve_base_node(g_node* g, g_node** out, int flag)
{
    if (g->owner_node() || g->composite)
        return -1;
    pointer_stack entries;
    const int status = analyse_node_freedoms(g, out, &entries, flag);
    g->solve_state = status;
    switch (status) {
    case 0:
        return -1;
    case 1:
        if (g->kind() == ZEM_LINE)
            return 0;
        break;
    case 2:
    case 3:
    case 16:
        return 0;
    case 6:
    case 7:
        return status == 6 ? g->symmetric_resolve_test() : g->symmetric_pair_resolve_test();
    case 14:
    case 15:
    {
        local_numeric_subsystem local(g);
        return local.analyse_with(&g->resolve_weight, status == 14) == 1 ? 1 : -1;
    }
    default:
        break;
    }
    // The equal-radius entries go; the others keep their order.
    pointer_stack kept;
    void* p = nullptr;
    while (entries.pop(p)) {
        auto* e = static_cast<incidence_entry*>(p);
        if (e->constraint->d_type != ZEM_EQUAL_RADIUS)
            kept.push(e);
    }
    while (kept.pop(p))
        entries.push(p);
    g_node* node = g;
    if (out && *out) {
        node = *out;
        node->solve_state = g->solve_state;
    }
    return resolvability_test(node, entries, flag);
}

int g_node::analyse_freedoms(g_node** out, int flags) { return analyse_node_freedoms(this, out, nullptr, flags); }

int g_node::resolve_node(g_node** out, int flag) { return resolve_base_node(this, out, flag); }

int ready_to_place(g_node* g)
{
    g_node* out = nullptr;
    return g->resolve_node(&out, 0) == 0 && g->solve_state != 2 ? 1 : 0;
}

g_node* requeue_resolvable(g_node* g, g_node_list* queue)
{
    g_node* out = nullptr;
    if (!g || !g->analyse_freedoms(&out, 1) || !out)
        return nullptr;
    system_core* core = out->system();
    if (core && out->list() == &core->work_lists[1])
        return out;
    if (queue && out->list() != queue)
        out->node_link::move_to_list(queue, nullptr);
    return out;
}

void g_node::notify_constraints(g_node_list* list)
{
    for_each_active_entry(second_incidence.get(), [&](incidence_entry* e) { e->constraint->requeue_value_holder(list); });
    pointer_stack fars;
    for_each_active_entry(incidence.get(), [&](incidence_entry* e) {
        d_node* d = d_of(e);
        if (d && d->is_protected())
            return;
        e->constraint->requeue_value_holder(list);
        if (g_node* far = far_node(e))
            fars.push(far->top_node());
        // Across a member edge the far node is the mirror partner; the
        // symmetry node at the edge's other end may now resolve too.
        if (d && d->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER && e->partner)
            if (g_node* owner = e->partner->node(); owner && owner != far_node(e))
                fars.push(owner);
    });
    for (int i = fars.count() - 1; i >= 0; --i) {
        g_node* far = nullptr;
        fars.get(far, i);
        requeue_resolvable(far, list);
    }
}
