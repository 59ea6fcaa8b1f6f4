// The drag of a geometry node. A node held by a drag partner moves the
// partner onto its target (the constraints then pull the node there); a node
// without one is moved itself. A radius drag gives its value to the radius
// r_node the drag holds the node's radius by, or else to the geometry. The
// drag chain: the dragged node, its members and the node that carries its
// drag radius, marked before the solve and asked afterwards whether the drag
// was carried out.

#include "constructive/composites/composite_nodes.h"
#include "constructive/composites/merged_cluster_nodes.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_mark.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/system_core.h"
#include "model/transform2.h"

#include <algorithm>
#include <vector>

namespace {

int is_radius_type(int type) { return type >= 2 && type <= 4; }
int is_transform_type(int type) { return type == 0 || type == 1 || type == 6 || type == 7; }

// The radius d_type of a drag type.
int radius_d_type(int type) { return type == 3 ? ZEM_MAJOR_RADIUS : type == 4 ? ZEM_MINOR_RADIUS : ZEM_RADIUS; }

// The r_node of d_type on g that holds an engine value and no variable.
r_node* held_radius(g_node* g, int d_type)
{
    r_node* found = nullptr;
    for_each_entry(g->second_incidence.get(), [&](incidence_entry* e) {
        r_node* r = e->constraint ? e->constraint->as_r_node() : nullptr;
        if (!found && r && r->d_type == d_type && !r->variable_link && r->end_object &&
            r->end_object->value_holder && !r->end_object->application_dimension)
            found = r;
    });
    return found;
}

// The far node of g's first link of d_type that is a proxy standing for g.
g_node* proxy_through(g_node* g, int d_type)
{
    g_node* found = nullptr;
    for_each_entry(g->incidence.get(), [&](incidence_entry* e) {
        d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
        auto* proxy = dynamic_cast<label_proxy_node*>(e->other_node());
        if (!found && d && d->d_type == d_type && proxy && proxy->source == g)
            found = proxy;
    });
    return found;
}

}  // namespace

r_node* g_node::find_radius_r_node(int d_type)
{
    const int k = kind();
    int through = 0;
    if ((k == ZEM_CIRCLE || k == geometry_type_circle_variant) && d_type == ZEM_RADIUS)
        through = ZEM_EQUAL_RADIUS;
    else if (k == ZEM_ELLIPSE && d_type == ZEM_MAJOR_RADIUS)
        through = 19;
    else if (k == ZEM_ELLIPSE && d_type == ZEM_MINOR_RADIUS)
        through = 20;
    std::vector<g_node*> seen;
    for (g_node* g = this; g && std::find(seen.begin(), seen.end(), g) == seen.end();) {
        seen.push_back(g);
        if (r_node* r = held_radius(g, d_type))
            return r;
        g = through ? proxy_through(g, through) : nullptr;
    }
    return nullptr;
}

int g_node::centre_anchored()
{
    auto anchored = [](g_node* g) { return !g->is_not_geometry() && g->is_fixed() && g->drag_state() == 0; };
    if (anchored(this))
        return 1;
    system_core* core = system();
    int any_fixed = 0;
    if (core)
        core->geometry_list.for_each([&](node_link* n) {
            if (static_cast<g_node*>(n)->is_fixed())
                any_fixed = 1;
        });
    if (!any_fixed)
        return 0;
    std::vector<g_node*> seen{this};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        int found = 0;
        for_each_active_entry(seen[i]->incidence.get(), [&](incidence_entry* e) {
            d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
            g_node* far = e->other_node();
            if (found || !d || !far || !d->accepts(1) || std::find(seen.begin(), seen.end(), far) != seen.end())
                return;
            if (anchored(far))
                found = 1;
            seen.push_back(far);
        });
        if (found)
            return 1;
    }
    return 0;
}

void g_node::mark_drag_chain(int drag_type)
{
    std::vector<g_node*> seen;
    for (g_node* g = this; g && std::find(seen.begin(), seen.end(), g) == seen.end();) {
        seen.push_back(g);
        std::vector<g_node*> chain{g};
        for (std::size_t i = 0; i < chain.size(); ++i) {
            chain[i]->set_drag_state(5);
            if (::member_list* members = chain[i]->member_list())
                members->for_each([&](node_link* n) { chain.push_back(static_cast<g_node*>(n)); });
        }
        r_node* r = g->find_radius_r_node(radius_d_type(drag_type));
        g = r && r->node != g ? r->node : nullptr;
    }
}

int g_node::drag_chain_blocked(int drag_type)
{
    std::vector<g_node*> seen;
    for (g_node* g = this; g && std::find(seen.begin(), seen.end(), g) == seen.end();) {
        seen.push_back(g);
        if (g->status < 7 && !(g->source_node() && g->status == 1))
            return 1;
        int blocked = 0;
        if (::member_list* members = g->member_list())
            members->for_each([&](node_link* n) {
                auto* m = static_cast<g_node*>(n);
                if (!m->is_fixed() && m->drag_chain_blocked(drag_type))
                    blocked = 1;
            });
        if (blocked)
            return 1;
        r_node* r = g->find_radius_r_node(radius_d_type(drag_type));
        g = r && r->node != g ? r->node : nullptr;
    }
    return 0;
}

void g_node::drag(int drag_type, const transform2* t, const double* value)
{
    if (source_node() && status == 1)
        return;
    // A partner took its target when the drag was set up, unless the drag's
    // holds were staged: the partner the staging left takes it now, or, when
    // it holds nothing (a centre already anchored), the node moves itself.
    if (t && is_transform_type(drag_type)) {
        g_node* p = drag_partner();
        const bool staged = drag_data && drag_data->staged;
        // The centre point a staged hold pulls starts where the centre is:
        // a drag that goes on from the last one finds the geometry back where
        // that one started it, and the point where that one left it.
        if (drag_data && drag_data->centre)
            if (auto* at = dynamic_cast<point_geometry*>(drag_data->centre->frustum()))
                if (frustum_geometry* own = frustum()) {
                    own->position(at->point, 0);
                    at->reset_active_transform();
                }
        const bool partner_holds = p && p->incidence && p->incidence->first_entry();
        g_node* s = drag_second_partner();
        const bool direction_holds = s && s->incidence && s->incidence->first_entry();
        if (direction_holds && (staged || !p || kind() == ZEM_SET))
            align_direction_line(*t);
        // A node in a set's member list (a member, or the copy a member
        // left in its set) is placed with the set: it moves only through a
        // partner of its own, which the set then follows. Moved itself, it
        // would part from the set's other members.
        // A node without a partner that the analysis placed inside a
        // composite (a rigid piece of concentric or rigidly linked geometry)
        // takes the piece with it: moved alone, the composite's solve would
        // keep it apart from the other members by the move.
        if (owner_node()) {
            if (p && (staged || !partner_holds))
                apply_drag(drag_type, *t);
        } else if (kind() != ZEM_SET && ((staged && !partner_holds && !direction_holds) || (!p && composite))) {
            spread_drag_move(*t);
        } else if (staged && p && !partner_holds) {
            move_geometry(*t);
            moved = 1;
        } else if (!p || staged) {
            apply_drag(drag_type, *t);
        }
    }
    if (value && (is_radius_type(drag_type) || drag_type == 6)) {
        const int d_type = radius_d_type(drag_type == 6 ? 2 : drag_type);
        r_node* r = find_radius_r_node(d_type);
        // A radius the analysis did not place by (its hold was left out)
        // does not carry the value: the geometry takes it.
        const int taken = r && r->set_holder_value(*value) && r->status == 7;
        if (!taken && !source_node())
            if (frustum_geometry* f = frustum()) {
                if (d_type == ZEM_RADIUS)
                    f->set_circle_radius(*value);
                else if (d_type == ZEM_MAJOR_RADIUS)
                    f->set_major_radius(*value);
                else
                    f->set_minor_radius(*value);
            }
        moved = 1;
    }
    set_drag_state(6);
    for (int i = 0; members && members[i]; ++i)
        members[i]->drag(drag_type, t, value);
}

// A staged node its releases left free of every hold moves what the analysis
// placed as one piece with it: each placed free node it reaches through
// rigid links and concentric constraints between points, lines and circles
// (geometry held identical or concentric to it, in chains) takes the same
// transform, so that it follows the node rather than being pulled after it.
// The node itself always moves.
void g_node::spread_drag_move(const transform2& t)
{
    std::vector<g_node*> reached;
    node_mark mark;
    if (mark.held()) {
        spread_mark_by_level(this, mark.bit(), 0, &reached);
        spread_mark_by_level(this, mark.bit(), 0, nullptr);
        mark.release();
    }
    if (std::find(reached.begin(), reached.end(), this) == reached.end())
        reached.insert(reached.begin(), this);
    for (g_node* g : reached) {
        if (g != this &&
            (g->status != 7 || g->owner_node() || !(g->is_not_geometry() || !g->is_fixed() || g->drag_state() == 5)))
            continue;
        g->update_geometry(t);
        g->moved = 1;
    }
}

int g_node::apply_drag(int drag_type, const transform2& t)
{
    if (g_node* p = drag_partner()) {
        auto* held = p->frustum() ? dynamic_cast<point_geometry*>(p->frustum()) : nullptr;
        frustum_geometry* own = frustum();
        if (!held || !own)
            return 0;
        if (kind() == ZEM_LINE) {
            // A line held through a point: the point goes to the moved line's
            // point plus its direction; a translation moves it only across
            // the line (along it, where it sits makes no difference).
            vector2 at;
            vector2 dir;
            own->line_point(at, 0);
            own->line_direction(dir, 0);
            t.apply_to_point(at);
            t.apply_to_direction(dir);
            vector2 shift = at + dir - held->point;
            if (drag_type == ZEM_DT_TRANSLATION) {
                const vector2 normal{-dir.y, dir.x};
                const double across = normal.dot(normal);
                shift = across > 0.0 ? normal * (shift.dot(normal) / across) : vector2{};
            }
            held->point += shift;
        } else {
            vector2 at;
            own->position(at, 0);
            t.apply_to_point(at);
            held->point = at;
        }
    } else {
        move_geometry(t);
        moved = 1;
    }
    set_drag_state(6);
    return 1;
}

// The fixed direction line a drag keeps its node parallel to, while it still
// holds, is turned to the node's moved direction, keeping its own sense. A
// set's line holds its oriented member: the set's motion turns the member.
void g_node::align_direction_line(const transform2& t)
{
    g_node* s = drag_second_partner();
    g_node* aligned = direction_held_node();
    auto* line = s && s->frustum() ? dynamic_cast<line_geometry*>(s->frustum()) : nullptr;
    frustum_geometry* own = aligned ? aligned->frustum() : nullptr;
    if (!line || !own)
        return;
    vector2 dir;
    own->direction(dir, 0);
    t.apply_to_direction(dir);
    if (dir.dot(dir) <= 0.0)
        return;
    line->dir = dir.dot(line->dir) < 0.0 ? -dir : dir;
}

g_node* g_node::direction_held_node()
{
    g_node* s = drag_second_partner();
    if (!s || !s->incidence)
        return nullptr;
    g_node* held = nullptr;
    for_each_entry(s->incidence.get(), [&](incidence_entry* e) {
        d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
        if (!held && d && d->d_type == ZEM_PARALLEL)
            held = e->other_node();
    });
    return held;
}
