// A free line whose direction and position two constraints take from fixed
// geometry lies where those constraints put it: every fixed point on that
// place is on the line, and the line gets the coincidence with it.

#include "constructive/constructions/dispatch.h"
#include "evaluation/reduction_rules.h"
#include "evaluation/reduction_support.h"
#include "geometry/geometry_object_moves.h"
#include "geometry/geometry_object_predicates.h"
#include "interface/zem_codes.h"
#include "model/chirality.h"
#include "model/engine_settings.h"
#include "model/node_mark.h"
#include "model/system_core.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace reduction {

namespace {

int is_internal(const g_node* g) { return g->kind() >= 7; }

// The fixed geometry a far end stands on: through rigid links unless that is
// dragged; a point may also stand on it through concentric links. Null when
// there is none.
g_node* anchor_of(g_node* far, std::uint32_t mark)
{
    g_node* anchor = far->find_fixed_through_rigid();
    if (anchor && anchor->drag_state() == 0)
        return anchor;
    if (far->kind() != ZEM_POINT)
        return nullptr;
    anchor = far->find_fixed_through(1, mark);
    return anchor && anchor->drag_state() == 0 ? anchor : nullptr;
}

// Places the far end of e on the fixed geometry it stands on.
void place_on_anchor(incidence_entry* e)
{
    g_node* own = e->node();
    g_node* far = e->other_node();
    if (!far || far->is_fixed() || is_internal(far) || !far->frustum())
        return;
    if (g_node* fixed = far->find_fixed_through_rigid()) {
        if (fixed->frustum() && fixed->kind() == far->kind())
            move_node_onto(*far->frustum(), *fixed->frustum(), 1);
        return;
    }
    node_mark mark;
    if (!mark.held())
        return;
    own->marks |= mark.bit();
    g_node* anchor = far->find_fixed_through(far->kind() == ZEM_POINT ? 1 : 2, mark.bit());
    own->marks &= ~mark.bit();
    mark.release();
    if (!anchor || !anchor->frustum())
        return;
    if (far->kind() == ZEM_POINT)
        translate_node_onto(*far->frustum(), *anchor->frustum());
    else if (anchor->kind() == far->kind())
        move_node_onto(*far->frustum(), *anchor->frustum(), 1);
}

// Constructs line g from the two entries with their far ends on their
// anchors, into proxy (g's geometry moved where the constraints put it); the
// geometry of the sketch is as before afterwards. 0 when it fails.
int construct_line(g_node* g, incidence_entry* e0, incidence_entry* e1, geometry_proxy& proxy)
{
    proxy.assign(*g->frustum());
    std::vector<std::pair<frustum_geometry*, transform2>> saved;
    auto save = [&](g_node* n) {
        if (!n || is_internal(n) || !n->frustum())
            return;
        if (transform2* t = n->frustum()->active_transform())
            saved.emplace_back(n->frustum(), *t);
    };
    for (incidence_entry* e : {e0, e1}) {
        save(e->node());
        save(e->other_node());
    }
    for (incidence_entry* e : {e0, e1}) {
        g_node* own = e->node();
        if (own && own->frustum() && own->kind() == g->kind())
            move_node_onto(*own->frustum(), proxy, 1);
        place_on_anchor(e);
    }
    transform2 t;
    int answer = resolve_two_dispatch(1, e0, e1, 0, nullptr);
    if (answer != -1)
        answer = construct_two_dispatch(1, e0, e1, answer, 0, 0, nullptr, t);
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        *it->first->active_transform() = it->second;
    if (answer == -1)
        return 0;
    compose_into_node_transform(t, proxy);
    return 1;
}

}  // namespace

int attach_lines_to_fixed_points(system_core& core)
{
    g_node_list& list = core.geometry_list;
    node_mark m1;
    node_mark m2;
    if (!m1.held() || !m2.held())
        return 0;
    const engine_settings& s = active_settings();
    int changed = 0;
    for (g_node* r : nodes_of(list)) {
        if (changed)
            break;
        if (r->kind() != ZEM_LINE || (r->marks & m1.bit()) || is_fixed_real(r) || !r->frustum())
            continue;
        r->set_mark_through_rigid(m1.bit());
        if (r->find_fixed_through_rigid())
            continue;
        incidence_entry* direction = nullptr;
        incidence_entry* position = nullptr;
        {
            node_mark m0;
            if (!m0.held())
                continue;
            for (incidence_entry* e : stack_foreign_edges(r)) {
                d_node* d = entry_d(e);
                g_node* p4 = e->other_node();
                if (!d || !p4 || is_valued_d_type(d->d_type))
                    continue;
                if (d->is_angular()) {
                    if (!direction && p4->find_fixed_through(3, m0.bit()))
                        direction = e;
                    continue;
                }
                if (d->equation_count != 1 || (d->d_type != ZEM_COINCIDENT && d->d_type != ZEM_TANGENT))
                    continue;
                g_node* anchor = anchor_of(p4, m0.bit());
                if (!anchor)
                    continue;
                if (anchor->kind() == ZEM_POINT)
                    anchor->set_mark_through_rigid(m2.bit());
                if (!position)
                    position = e;
            }
            m0.release();
        }
        if (!direction || !position)
            continue;
        geometry_proxy proxy;
        if (!construct_line(r, direction, position, proxy))
            continue;
        for (g_node* q : nodes_of(list)) {
            if (q->kind() != ZEM_POINT || !is_fixed_real(q) || q->drag_state() != 0 || (q->marks & m2.bit()) ||
                !q->frustum())
                continue;
            if (geometry_on_geometry(*q->frustum(), proxy, nullptr, s.res_linear, s.res_angular)) {
                r->add_relation(ZEM_COINCIDENT, q, &core.internal_d_node_list);
                changed = 1;
            }
        }
    }
    list.clear_mark_recursive(m1.bit());
    list.clear_mark_recursive(m2.bit());
    m1.release();
    m2.release();
    return changed;
}

}  // namespace reduction
