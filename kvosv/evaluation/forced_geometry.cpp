// Overconstrained to fixed: from the fixed geometry the constraints force
// properties of other geometry (the placement, a centre, a direction, a
// radius, a line's offset); each forced geometry is moved, in its active
// transform, onto its forced configuration. A constraint between two
// geometries whose properties are both forced is implied when it holds
// (status 10) and left to the solve when it does not. Every move is undone
// at the end.

#include "evaluation/reduction_rules.h"
#include "evaluation/reduction_support.h"
#include "geometry/geometry_object_moves.h"
#include "interface/zem_codes.h"
#include "model/node_mark.h"
#include "model/pointer_stack.h"
#include "model/system_core.h"
#include "model/system_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace reduction {

namespace {

// The constraints that placed a geometry in this run: they are not judged
// again between the geometry they forced.
std::set<const d_node*>* used_constraints = nullptr;

int was_used(const d_node* d) { return used_constraints && used_constraints->count(d); }
void note_used(const d_node* d)
{
    if (used_constraints)
        used_constraints->insert(d);
}

enum property_bit { WHOLE = 1, CENTRE = 2, DIRECTION = 4, RADIUS = 8, OFFSET = 64 };

int bits(const g_node* g) { return g->ordinal; }
void add_bits(g_node* g, int b) { g->ordinal |= b; }
int has(const g_node* g, int b) { return (g->ordinal & b) != 0; }

int complete(const g_node* g)
{
    const int b = bits(g);
    if (b & WHOLE)
        return 1;
    switch (g->kind()) {
    case ZEM_POINT:
    case geometry_type_circle_variant:
        return (b & CENTRE) != 0;
    case ZEM_LINE:
    case ZEM_SET:
        return b == (DIRECTION | OFFSET);
    case ZEM_CIRCLE:
        return b == (CENTRE | RADIUS);
    default:
        return 0;
    }
}

int is_valued(int d_type)
{
    return d_type == 0 || d_type == 1 || d_type == 3 || d_type == 8 || d_type == 10 || d_type == 11 || d_type == 18;
}

int priority(const d_node* d)
{
    switch (d->d_type) {
    case ZEM_COINCIDENT:
        return d->is_rigid_link() ? 25 : 10;
    case ZEM_CONCENTRIC:
    case ZEM_PARALLEL:
        return 20;
    case ZEM_EQUAL_RADIUS:
        return 19;
    case ZEM_PERPENDICULAR:
        return 12;
    case ZEM_TANGENT:
        return 5;
    default:
        return 0;
    }
}

int has_centre_kind(const g_node* g) { return g->kind() == 0 || is_circle_kind(g) || g->kind() == ZEM_ELLIPSE; }

// The property a selector carries, and how it is handed on.
struct property {
    int selector;
    int bit;
};

// Hands a property on from node over the constraints that carry it, moving
// each node reached onto the one it came from; each node is visited once in
// one spread (a cycle of rigid constraints ends).
void spread(g_node* node, const property& p, d_node* from, std::vector<g_node*>& visited)
{
    if (std::find(visited.begin(), visited.end(), node) != visited.end())
        return;
    if (p.bit && has(node, p.bit))
        return;
    visited.push_back(node);
    if (!node->owner_node())
        add_bits(node, p.bit);
    for (incidence_entry* e : d_entries(node, 0)) {
        d_node* c = e->constraint->as_d_node();
        g_node* r = e->other_node();
        if (c == from || c->is_protected() || !c->accepts(p.selector))
            continue;
        if (std::find(visited.begin(), visited.end(), r) != visited.end())
            continue;
        frustum_geometry* gr = r->frustum();
        frustum_geometry* gn = node->frustum();
        if (!r->owner_node() && gr && gn) {
            switch (p.bit) {
            case CENTRE:
                translate_node_onto(*gr, *gn);
                break;
            case DIRECTION:
                if (c->d_type == ZEM_PERPENDICULAR)
                    align_node_perpendicular(*gr, *gn);
                else
                    align_node_parallel(*gr, *gn);
                break;
            case RADIUS:
                scale_node_radius_to(*gr, *gn);
                break;
            default:
                make_node_identical(*gr, *gn);
                break;
            }
        }
        spread(r, p, c, visited);
    }
}

void spread_from(g_node* node, const property& p)
{
    std::vector<g_node*> visited;
    spread(node, p, nullptr, visited);
}

const property whole_property{2, WHOLE};
const property centre_property{1, CENTRE};
const property direction_property{3, DIRECTION};
const property radius_property{4, RADIUS};

vector2 direction_of(g_node* g)
{
    vector2 d;
    g->frustum()->line_direction(d, 1);
    return d;
}

void translate_by(g_node* g, const vector2& v)
{
    transform2 t;
    t.set_translation(v);
    compose_into_node_transform(t, *g->frustum());
}

// The radius of circle g becomes radius (its centre kept).
void set_radius(g_node* g, double radius)
{
    const double now = g->frustum()->circle_radius(1);
    if (now <= 0.0 || radius <= 0.0)
        return;
    uniform_scaling s;
    s.scale = radius / now;
    s.centre = position_of(g);
    scale_node_by(s, *g->frustum());
}

enum answer { NOTHING = 0, APPLIED = 1, IMPLIED = 2, CONFLICT = 5, DEFER = 6 };

int holds(d_node* c) { return c->check_satisfied(0, 0) == 1; }

// A coincidence or tangency between r and the complete node s.
int force_by_incidence(g_node* r, d_node* c, g_node* s)
{
    if (!complete(s))
        return NOTHING;
    if (complete(r))
        return holds(c) ? IMPLIED : CONFLICT;
    const int tangent = c->d_type == ZEM_TANGENT;
    if (r->kind() == ZEM_LINE) {
        if (!has(r, DIRECTION))
            return DEFER;
        const vector2 d = direction_of(r);
        const vector2 n(-d.y, d.x);
        const double here = n.dot(position_of(r));
        double target = 0.0;
        if (!tangent && s->kind() == ZEM_POINT) {
            target = n.dot(position_of(s));
        } else if (tangent && is_circle_kind(s)) {
            const double centre = n.dot(position_of(s));
            const double radius = s->frustum()->circle_radius(1);
            const double a = centre + radius, b = centre - radius;
            target = std::fabs(a - here) <= std::fabs(b - here) ? a : b;
        } else {
            return DEFER;
        }
        translate_by(r, n * (target - here));
        add_bits(r, OFFSET);
        return APPLIED;
    }
    if (r->kind() == ZEM_CIRCLE) {
        if (!has(r, CENTRE))
            return DEFER;
        const vector2 centre = position_of(r);
        double radius = -1.0;
        if (!tangent && s->kind() == ZEM_POINT) {
            radius = (position_of(s) - centre).length();
        } else if (tangent && s->kind() == ZEM_LINE) {
            const vector2 d = direction_of(s);
            radius = std::fabs(d.cross(centre - position_of(s)));
        } else {
            return DEFER;
        }
        if (radius <= active_settings().res_linear)
            return CONFLICT;
        set_radius(r, radius);
        spread_from(r, radius_property);
        return APPLIED;
    }
    if (r->kind() == ZEM_POINT)
        return tangent ? NOTHING : DEFER;
    return tangent ? NOTHING : DEFER;
}

int force_one(incidence_entry* e);

int apply_forcing_constraint(incidence_entry* e)
{
    if (was_used(e->constraint->as_d_node()))
        return NOTHING;
    const int a = force_one(e);
    if (a == APPLIED)
        note_used(e->constraint->as_d_node());
    return a;
}

int force_one(incidence_entry* e)
{
    d_node* c = e->constraint->as_d_node();
    g_node* r = e->owner_list()->owner;
    g_node* s = e->other_node();
    if (!r || !s || !r->frustum() || !s->frustum())
        return NOTHING;
    switch (c->d_type) {
    case ZEM_CONCENTRIC:
        if (has(r, WHOLE | CENTRE) || !has(s, WHOLE | CENTRE) || !has_centre_kind(r))
            return NOTHING;
        translate_node_onto(*r->frustum(), *s->frustum());
        spread_from(r, centre_property);
        return APPLIED;
    case ZEM_PARALLEL:
    case ZEM_PERPENDICULAR:
        if (has(r, WHOLE | DIRECTION) || !has(s, WHOLE | DIRECTION) || !r->is_oriented())
            return NOTHING;
        if (c->d_type == ZEM_PARALLEL)
            align_node_parallel(*r->frustum(), *s->frustum());
        else
            align_node_perpendicular(*r->frustum(), *s->frustum());
        spread_from(r, direction_property);
        return APPLIED;
    case ZEM_EQUAL_RADIUS:
        if (r->kind() != ZEM_CIRCLE || has(r, WHOLE | RADIUS) || !has(s, WHOLE | RADIUS))
            return NOTHING;
        scale_node_radius_to(*r->frustum(), *s->frustum());
        spread_from(r, radius_property);
        return APPLIED;
    case ZEM_COINCIDENT:
        if (c->is_rigid_link())
            return NOTHING;
        return force_by_incidence(r, c, s);
    case ZEM_TANGENT:
        return force_by_incidence(r, c, s);
    default:
        return NOTHING;
    }
}

// A point placed by two incidences with complete lines: their crossing.
int construct_from_deferred(g_node* n, std::vector<incidence_entry*>& deferred)
{
    if (n->kind() != ZEM_POINT || has(n, CENTRE))
        return 0;
    std::vector<g_node*> lines;
    std::vector<incidence_entry*> used;
    for (incidence_entry* e : deferred) {
        g_node* s = e->other_node();
        if (e->constraint->d_type == ZEM_COINCIDENT && s->kind() == ZEM_LINE && complete(s) && lines.size() < 2) {
            lines.push_back(s);
            used.push_back(e);
        }
    }
    if (lines.size() < 2)
        return 0;
    const vector2 p1 = position_of(lines[0]), d1 = direction_of(lines[0]);
    const vector2 p2 = position_of(lines[1]), d2 = direction_of(lines[1]);
    const double den = d1.cross(d2);
    if (std::fabs(den) <= active_settings().res_angular)
        return 0;
    const double t = (p2 - p1).cross(d2) / den;
    translate_by(n, p1 + d1 * t - position_of(n));
    spread_from(n, centre_property);
    for (incidence_entry* e : used) {
        note_used(e->constraint->as_d_node());
        deferred.erase(std::find(deferred.begin(), deferred.end(), e));
    }
    return 1;
}

struct forcing_run {
    std::vector<g_node*> requeue;
    int conflict = 0;
};

void clear_group_bits(const std::vector<g_node*>& group)
{
    for (g_node* g : group)
        g->ordinal = 0;
}

void determine_geometry(system_core&, g_node* n, const std::vector<g_node*>& group, forcing_run& run)
{
    if (n->is_not_geometry() || !n->frustum())
        return;
    const int before = bits(n);
    std::vector<g_node*> near;
    pointer_stack stack;
    n->collect_foreign_edges(stack);
    std::vector<incidence_entry*> entries;
    incidence_entry* e = nullptr;
    while (stack.pop(e))
        if (!is_valued(e->constraint->d_type))
            entries.push_back(e);
    std::stable_sort(entries.begin(), entries.end(), [](incidence_entry* a, incidence_entry* b) {
        return priority(a->constraint->as_d_node()) > priority(b->constraint->as_d_node());
    });
    std::vector<d_node*> implied;
    std::vector<incidence_entry*> deferred;
    auto route = [&](incidence_entry* x, int a) {
        switch (a) {
        case NOTHING:
            near.push_back(x->other_node());
            return 1;
        case IMPLIED:
            implied.push_back(x->constraint->as_d_node());
            return 1;
        case CONFLICT:
            clear_group_bits(group);
            return 0;
        case DEFER:
            deferred.push_back(x);
            return 1;
        default:
            return 1;
        }
    };
    for (incidence_entry* x : entries) {
        d_node* c = x->constraint->as_d_node();
        if (x->hidden || c->is_protected() || c->is_rigid_link())
            continue;
        if (!route(x, apply_forcing_constraint(x)))
            return;
    }
    std::vector<incidence_entry*> again;
    again.swap(deferred);
    for (incidence_entry* x : again)
        if (!route(x, apply_forcing_constraint(x)))
            return;
    if (deferred.size() > 1 && construct_from_deferred(n, deferred)) {
        std::vector<incidence_entry*> rest;
        rest.swap(deferred);
        for (incidence_entry* x : rest)
            if (!route(x, apply_forcing_constraint(x)))
                return;
    }
    for (d_node* d : implied)
        d->set_status_and_hide(10);
    if (bits(n) != before)
        for (g_node* g : near)
            if (!complete(g->top_node()))
                run.requeue.push_back(g->top_node());
}

void propagate_forced(system_core& core, g_node_list& list)
{
    node_mark done;
    if (!done.held())
        return;
    std::vector<g_node*> work;
    for (g_node* g : nodes_of(list))
        if (g->is_not_geometry() || !g->is_fixed())
            work.push_back(g);
    std::reverse(work.begin(), work.end());
    // Requeued nodes come back only when a property changed; the cap stops a
    // run whose conflicts keep clearing and setting the same properties.
    long budget = 64L * static_cast<long>(work.size() + 1) * static_cast<long>(work.size() + 1);
    while (!work.empty() && budget-- > 0) {
        g_node* n = work.back();
        work.pop_back();
        if (n->marks & done.bit())
            continue;
        pointer_stack members;
        n->collect_rigid(members, nullptr);
        std::vector<g_node*> group;
        g_node* m = nullptr;
        while (members.pop(m))
            if (!m->owner_node())
                group.push_back(m);
        forcing_run run;
        if (!is_set(n))
            determine_geometry(core, n, group, run);
        n->set_mark_through_rigid(done.bit());
        for (g_node* r : run.requeue) {
            r->clear_mark_through_rigid(done.bit());
            work.push_back(r);
        }
    }
    list.clear_mark_recursive(done.bit());
    done.release();
}

void seed_from_fixed(g_node_list& list)
{
    for (const property* p : {&whole_property, &centre_property, &direction_property, &radius_property})
        for (g_node* g : nodes_of(list)) {
            if (!is_fixed_real(g) || is_set(g) || g->drag_state() != 0 || !g->frustum())
                continue;
            if (p == &centre_property && !has_centre_kind(g))
                continue;
            if (p == &direction_property && !g->is_oriented())
                continue;
            if (p == &radius_property && g->kind() != ZEM_CIRCLE)
                continue;
            spread_from(g, *p);
        }
}

}  // namespace

void overconstrained_to_fixed(system_core& core, int)
{
    g_node_list& list = core.geometry_list;
    if (list.empty() || !core.state_record()->fixed_geometries)
        return;
    // The active transforms as they stand, to be put back at the end.
    std::map<g_node*, transform2> saved;
    int movable = 1;
    list.for_each_recursive([&](g_node* g) {
        g->ordinal = 0;
        if (frustum_geometry* f = g->frustum()) {
            if (transform2* t = f->active_transform())
                saved[g] = *t;
            else
                movable = 0;
        }
    });
    if (movable) {
        std::set<const d_node*> used;
        used_constraints = &used;
        seed_from_fixed(list);
        propagate_forced(core, list);
        used_constraints = nullptr;
    }
    list.for_each_recursive([&](g_node* g) {
        g->ordinal = 0;
        auto it = saved.find(g);
        if (it != saved.end())
            *g->frustum()->active_transform() = it->second;
    });
}

}  // namespace reduction
