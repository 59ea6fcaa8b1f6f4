// The queue weight of a node, the entries it weighs, the resolve class of
// three constraints for the resolve heap, and the distance levels of the
// minimum-move mode.

#include "constructive/placement/pair_weights.h"
#include "constructive/resolve/resolve_analysis.h"
#include "constructive/resolve/resolve_helpers.h"
#include "evaluation/solver_services.h"
#include "geometry/measurement.h"
#include "model/abort_poll.h"
#include "model/dimension_end_geometry.h"
#include "model/node_mark.h"
#include "model/v_node.h"

#include <vector>

using namespace resolve_detail;

namespace {

// Flood over the selector's joining constraints, marking and pushing nodes.
void flood_set(g_node* g, int selector, std::uint32_t bit, pointer_stack& nodes)
{
    // The mark is set before the recursion, so a cycle of joining constraints ends here and a node
    // is pushed once.
    if (is_marked(g, bit))
        return;
    g->marks |= bit;
    nodes.push(g);
    for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) {
        d_node* d = d_of(e);
        g_node* far = far_node(e);
        if (d && far && d->test_by_kind(selector))
            flood_set(far, selector, bit, nodes);
    });
}

placement_constraint record_of(incidence_entry* e)
{
    placement_constraint r;
    d_node* d = d_of(e);
    g_node* own = own_node(e);
    g_node* far = far_node(e);
    r.moving = own ? own->frustum() : nullptr;
    r.solved = far ? far->frustum() : nullptr;
    r.dimension = d ? d->end() : nullptr;
    r.moving_at_first_end = d && own == d->first_g_node() ? 1 : 0;
    r.configuration = d ? d->configuration : 0;
    r.value = 0.0;
    return r;
}

}  // namespace

void collect_resolve_constraints(g_node* g, pointer_stack& entries, int status)
{
    // For a rigid set the entries come from every member, and those leading to a marked node are
    // dropped because they stay inside the set. Without a mark bit nothing is collected, which
    // compute_node_resolve_weight then treats as zero entries.
    if (status == 5) {
        node_mark mark;
        if (!mark.held())
            return;
        pointer_stack nodes;
        flood_set(g, g->solve_state_data, mark.bit(), nodes);
        for (int i = nodes.count() - 1; i >= 0; --i) {
            g_node* m = nullptr;
            nodes.get(m, i);
            for_each_active_entry(m->incidence.get(), [&](incidence_entry* e) {
                g_node* far = far_node(e);
                if (far && !is_marked(far, mark.bit()) && e->constraint->d_type != ZEM_EQUAL_RADIUS)
                    entries.push(e);
            });
        }
        // The bit must be cleared from the nodes before it is released, or a later holder of it
        // would find them already marked.
        clear_marks(nodes, mark.bit());
        mark.release();
        return;
    }
    int equal_seen = 0;
    for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) {
        d_node* d = d_of(e);
        if (!d || d->is_protected())
            return;
        // However many equal-radius constraints the node has, one entry stands for them all.
        if (d->d_type == ZEM_EQUAL_RADIUS) {
            if (equal_seen)
                return;
            equal_seen = 1;
        }
        entries.push(e);
    });
}

// Reads solve_state, so the analysis must have stored it first. Several paths return without
// writing, and the weight then keeps its previous value.
void compute_node_resolve_weight(g_node* g)
{
    const int status = g->solve_state;
    if ((status == 1 && g->kind() == ZEM_LINE) || status == 2 || status == 3) {
        g->resolve_weight = 1.0;
        return;
    }
    if (status == 6 || status == 7) {
        if (status == 6)
            g->compute_symmetric_weight();
        else
            g->compute_symmetric_pair_weight();
        return;
    }
    // For these statuses resolve_base_node hands the address of resolve_weight to the local
    // numeric analysis, so nothing is computed here.
    if (status == 14 || status == 15)
        return;
    if (g->is_not_geometry()) {
        g->resolve_weight = 2.0;
        return;
    }
    pointer_stack collected;
    collect_resolve_constraints(g, collected, status);
    incidence_entry* e[4] = {};
    int n = 0;
    for (int i = 0; i < collected.count(); ++i) {
        incidence_entry* x = entry_at(collected, i);
        if (x->constraint->d_type == ZEM_EQUAL_RADIUS)
            continue;
        // The count runs on past the four stored entries, so five entries give n = 5 and leave the
        // weight untouched below.
        if (n < 4)
            e[n] = x;
        ++n;
    }
    if (n == 0 || n == 1 || n == 4) {
        g->resolve_weight = 2.0;
        return;
    }
    if (n > 4)
        return;
    if (g->kind() == ZEM_ELLIPSE) {
        g->resolve_weight = 2.0;
        return;
    }
    const int free_circle = is_free_circle_with_3_freedoms(g);
    if (n == 3) {
        frustum_geometry* y[3];
        int t[3];
        for (int i = 0; i < 3; ++i) {
            g_node* far = far_node(e[i]);
            y[i] = far ? far->frustum() : nullptr;
            // In a rigid set the entry may sit on another member, so the touch is asked about that
            // member, except for a free circle, where g itself is asked.
            g_node* on = free_circle ? g : own_node(e[i]);
            t[i] = on ? e[i]->touches_circle(on) : 0;
        }
        g->resolve_weight = triple_weight(g->frustum(), y[0], t[0], y[1], t[1], y[2], t[2]);
        return;
    }
    d_node* c0 = d_of(e[0]);
    d_node* c1 = d_of(e[1]);
    if (!c0 || !c1)
        return;
    auto symmetry_edge = [](const d_node* d) {
        return d->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER || d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS;
    };
    if (symmetry_edge(c0) || symmetry_edge(c1)) {
        g->resolve_weight = 1.0;
        return;
    }
    placement_constraint r0 = record_of(e[0]);
    placement_constraint r1 = record_of(e[1]);
    if (!r0.moving || !r0.solved || !r1.moving || !r1.solved)
        return;
    // A free circle in a rigid set without open links falls through to the plain pair weight.
    if (free_circle && (status != 5 || rigid_set_has_open_links(g, g->solve_state_data))) {
        // Freedom counts of 1 and 2, for example, add up to 3 and give 1.0 without weighing the
        // pair.
        if (c0->freedom_count() + c1->freedom_count() == 3 || e[0]->circle_end_test() != e[1]->circle_end_test())
            g->resolve_weight = 1.0;
        else
            g->resolve_weight = pair_weight_dispatch(r0, r1);
        return;
    }
    g->resolve_weight = pair_weight(r0, r1);
}

// Answers 1 unless the first three entries match one of the listed patterns.
int resolve_class(g_node* g)
{
    const int status = g->solve_state;
    if (status != 5 && status != 6)
        return 1;
    if (status == 5 && !rigid_set_has_open_links(g, g->solve_state_data))
        return 1;
    pointer_stack entries;
    collect_resolve_constraints(g, entries, status);
    if (entries.count() < 3)
        return 1;
    // Packs the three entries into one number: the far kinds weigh 4, 2 and 1, the touches 8, 16
    // and 32. While both inputs are 0 or 1, no two combinations share a key.
    int key = 0;
    static const int kind_weight[3] = {4, 2, 1};
    static const int touch_weight[3] = {8, 16, 32};
    for (int i = 0; i < 3; ++i) {
        incidence_entry* e = entry_at(entries, i);
        g_node* far = far_node(e);
        key += kind_weight[i] * (far ? far->dispatch_kind() : 0) + touch_weight[i] * e->touches_circle(g);
    }
    // With inputs of 0 or 1, -5 means one touch and one far kind set on different entries (9 = 8 +
    // 1), 0 means both on the same entry (12 = 8 + 4), and -3 means one touch with all three far
    // kinds set (15 = 8 + 7). Each group covers all positions, so the order of the entries does
    // not matter.
    switch (key) {
    case 9:
    case 10:
    case 17:
    case 20:
    case 34:
    case 36:
        return -5;
    case 12:
    case 18:
    case 33:
        return 0;
    case 15:
    case 23:
    case 39:
        return -3;
    default:
        return 1;
    }
}

// Walks depth first over the constraints, and a node reached again is taken up again only with a
// lower level, which then spreads onward from it. A null reference makes this node the reference,
// and fixed nodes are neither levelled nor passed through.
void g_node::assign_distance_level(int given, g_node* reference, int parity)
{
    if (is_fixed())
        return;
    // A level of -1 means not assigned yet. The second test keeps the walk from levelling the
    // reference again when it comes back round to it.
    if (level != -1 && (given >= level || reference == this))
        return;
    if (!reference)
        reference = this;
    level = given;
    // The weight becomes the measured distance to the reference geometry, or 0 where there is
    // nothing to measure.
    if (reference == this || is_not_geometry() || !geometry || !reference->geometry) {
        resolve_weight = 0.0;
    } else {
        node_geometry_values from(reference->geometry.get());
        node_geometry_values to(geometry.get());
        double value = 0.0;
        measure_pair_value(ZEM_DISTANCE, value, from, to);
        resolve_weight = value;
    }
    // An abort leaves the levels partly assigned, though this node already has its own level and
    // weight.
    if (abort_poll(0))
        return;
    // A snapshot on the heap keeps the frames of a long chain small.
    std::vector<incidence_entry*> entries;
    for_each_active_entry(incidence.get(), [&](incidence_entry* e) { entries.push_back(e); });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i && abort_poll(0))
            return;
        incidence_entry* e = entries[i];
        d_node* d = d_of(e);
        if (!d)
            continue;
        const int t = d->d_type;
        if (t == ZEM_EQUAL_RADIUS || t == ZEM_INTERNAL_EQUAL_MAJOR_RADIUS || t == ZEM_INTERNAL_EQUAL_MINOR_RADIUS)
            continue;
        // A direction constraint keeps the level and any other adds one. The parity counts
        // perpendiculars along the path, and one that makes it even steps back a level: from level
        // 2 with parity 1, the far node gets level 1 with parity 2.
        int next = d->is_direction_constraint() ? level : level + 1;
        int new_parity = t == ZEM_PERPENDICULAR ? parity + 1 : parity;
        if (t == ZEM_PERPENDICULAR && new_parity % 2 == 0)
            next = level - 1;
        if (v_node* v = d->variable())
            v->assign_distance_level(level, reference, 0);
        if (g_node* far = far_node(e))
            far->top_node()->assign_distance_level(next, reference, new_parity);
    }
    // The owner or composite takes the same level with the parity starting again at 0. If it leads
    // back here with that level, the test at the top ends the walk.
    if (g_node* owner = owner_node())
        owner->assign_distance_level(level, reference, 0);
    else if (composite)
        composite->assign_distance_level(level, reference, 0);
}

namespace solver_services {

void compute_resolve_weight(g_node* g) { compute_node_resolve_weight(g); }

}  // namespace solver_services
