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
#include "geometry/geometry_predicates.h"
#include "geometry/placement_moves.h"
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

// What placed a geometry in this run: the constraints, and the parts of each
// symmetry (by its symmetry node: 1 the positions, 4 the directions). What
// placed a geometry is not judged again between the geometry it forced.
struct forcing_uses {
    std::set<const d_node*> constraints;
    std::map<const g_node*, int> symmetry_parts;
    // The parallel or perpendicular over which a geometry got its direction.
    std::map<const g_node*, d_node*> direction_from;
};
forcing_uses* uses = nullptr;

int was_used(const d_node* d) { return uses && uses->constraints.count(d); }
void note_used(const d_node* d)
{
    if (uses)
        uses->constraints.insert(d);
}

enum symmetry_use { POSITIONS_USED = 1, DIRECTIONS_USED = 4 };
int part_used(d_node* edge, int part)
{
    if (!uses)
        return 0;
    auto it = uses->symmetry_parts.find(edge->symmetry_node());
    return it != uses->symmetry_parts.end() && (it->second & part);
}
void note_part_used(d_node* edge, int part)
{
    if (uses)
        uses->symmetry_parts[edge->symmetry_node()] |= part;
}

enum property_bit { WHOLE = 1, CENTRE = 2, DIRECTION = 4, RADIUS = 8, MAJOR = 16, MINOR = 32, OFFSET = 64 };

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
    case ZEM_ELLIPSE:
        // Placed once its direction is known too.
        return b == (CENTRE | DIRECTION | MAJOR | MINOR);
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
    case ZEM_INTERNAL_EQUAL_MAJOR_RADIUS:
        return 18;
    case ZEM_INTERNAL_EQUAL_MINOR_RADIUS:
        return 17;
    case ZEM_PERPENDICULAR:
        return 12;
    case ZEM_TANGENT:
        return 5;
    case ZEM_INTERNAL_SYMMETRY_MEMBER:
        return 2;
    case ZEM_INTERNAL_SYMMETRY_AXIS:
        return 1;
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
    if (uses && from && p.bit == DIRECTION && !has(node, DIRECTION))
        uses->direction_from.emplace(node, from);
    if (!node->owner_node())
        add_bits(node, p.bit);
    for (incidence_entry* e : d_entries(node, 0)) {
        d_node* c = e->constraint->as_d_node();
        g_node* r = e->other_node();
        if (c == from || c->is_protected() || !c->accepts(p.selector))
            continue;
        if (std::find(visited.begin(), visited.end(), r) != visited.end())
            continue;
        // A set is placed whole, by its own step, never through a member.
        if (is_set(r))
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
            case MAJOR:
                scale_node_major_radius_to(*gr, *gn);
                break;
            case MINOR:
                scale_node_minor_radius_to(*gr, *gn);
                break;
            default:
                make_node_identical(*gr, *gn);
                break;
            }
        }
        spread(r, p, c, visited);
    }
}

void spread_from(g_node* node, const property& p, d_node* from = nullptr)
{
    std::vector<g_node*> visited;
    spread(node, p, from, visited);
}

const property whole_property{2, WHOLE};
const property centre_property{1, CENTRE};
const property direction_property{3, DIRECTION};
const property radius_property{4, RADIUS};
const property major_property{5, MAJOR};
const property minor_property{6, MINOR};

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

enum answer {
    NOTHING = 0,
    APPLIED = 1,
    IMPLIED = 2,
    ANGLE_IMPLIED = 3,
    POSITIONS_IMPLIED = 4,
    CONFLICT = 5,
    DEFER = 6,
    DIRECTION_SOURCE_IMPLIED = 7
};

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

// Symmetry edges. The symmetry's direction part (angle) and position part
// (intersection) each count while present and not yet used to place a
// geometry in this run.
int direction_known(const g_node* g) { return has(g, WHOLE | DIRECTION); }
int centre_known(const g_node* g) { return has(g, WHOLE | CENTRE); }
// The offset of a line (or set); the position of a point, circle or ellipse.
int offset_known(const g_node* g)
{
    if (g->kind() == ZEM_LINE || g->kind() == ZEM_SET)
        return has(g, WHOLE | OFFSET);
    return centre_known(g);
}

plain_geometry seen_of(g_node* g) { return read_placed_geometry(*g->frustum()).seen(); }

void apply_move(g_node* g, const transform2& t) { compose_into_node_transform(t, *g->frustum()); }

int directions_mirror(g_node* r, g_node* q, g_node* a)
{
    return symmetric_directions(seen_of(r), seen_of(q), seen_of(a), active_settings().res_angular);
}
int offsets_mirror(g_node* r, g_node* q, g_node* a)
{
    const engine_settings& s = active_settings();
    return symmetric_offsets(seen_of(r), seen_of(q), seen_of(a), s.res_linear, s.res_angular);
}

struct parts {
    int angle;
    int positions;
};
parts live_parts(d_node* c)
{
    return {c->angle_part_active() && !part_used(c, DIRECTIONS_USED),
            c->intersection_part_active() && !part_used(c, POSITIONS_USED)};
}

// r turned onto the mirror image of q's direction about a; its direction
// is then forced.
void rotate_member(g_node* r, g_node* q, g_node* a, d_node* c)
{
    transform2 t;
    mirror_rotation(read_placed_geometry(*r->frustum()), read_placed_geometry(*q->frustum()), seen_of(a), 0, t);
    apply_move(r, t);
    note_part_used(c, DIRECTIONS_USED);
    spread_from(r, direction_property);
}

// r moved onto the mirror image of q's position (a line's offset) about a.
void translate_member(g_node* r, g_node* q, g_node* a, d_node* c)
{
    transform2 t;
    mirror_translation(read_placed_geometry(*r->frustum()), read_placed_geometry(*q->frustum()), seen_of(a), t);
    apply_move(r, t);
    note_part_used(c, POSITIONS_USED);
    if (r->kind() == ZEM_LINE)
        add_bits(r, OFFSET);
    else
        spread_from(r, centre_property);
}

// Member r of the symmetry edge c, with partner q and axis a.
int force_by_mirror(g_node* r, d_node* c)
{
    g_node* q = c->mirror_partner(r);
    g_node* a = c->axis_node();
    const parts live = live_parts(c);
    if (!q || !a || !q->frustum() || !a->frustum() || !bits(q) || !bits(a) || (!live.angle && !live.positions))
        return NOTHING;
    if (complete(r) && complete(q) && complete(a) && r->kind() != ZEM_ELLIPSE)
        return holds(c) ? IMPLIED : CONFLICT;
    switch (r->kind()) {
    case ZEM_LINE:
    case ZEM_ELLIPSE: {
        const int ellipse = r->kind() == ZEM_ELLIPSE;
        // An ellipse's position is its centre.
        auto position_known = [&](g_node* g) { return ellipse ? centre_known(g) : offset_known(g); };
        if (live.angle && live.positions) {
            int rotated = 0, translated = 0, direction_test = 0, offset_test = 0;
            if (direction_known(a) && direction_known(q) && !direction_known(r)) {
                rotate_member(r, q, a, c);
                rotated = 1;
            }
            if (offset_known(a) && position_known(q) && !position_known(r) && (ellipse || direction_known(r))) {
                translate_member(r, q, a, c);
                translated = 1;
            }
            if (!translated && offset_known(a) && position_known(q) && position_known(r)) {
                if (!offsets_mirror(r, q, a))
                    return CONFLICT;
                offset_test = 1;
            }
            if (!rotated && direction_known(a) && direction_known(q) && direction_known(r)) {
                if (!directions_mirror(r, q, a))
                    return CONFLICT;
                direction_test = 1;
            }
            if (direction_test)
                return ANGLE_IMPLIED;
            if (offset_test)
                return POSITIONS_IMPLIED;
            return rotated || translated ? APPLIED : NOTHING;
        }
        if (live.angle) {
            if (!direction_known(a) || !direction_known(q))
                return NOTHING;
            if (direction_known(r))
                return directions_mirror(r, q, a) ? ANGLE_IMPLIED : CONFLICT;
            rotate_member(r, q, a, c);
            return APPLIED;
        }
        if (!offset_known(a) || !position_known(q))
            return NOTHING;
        if (position_known(r))
            return offsets_mirror(r, q, a) ? POSITIONS_IMPLIED : CONFLICT;
        if (!ellipse && !direction_known(r))
            return DEFER;
        translate_member(r, q, a, c);
        return APPLIED;
    }
    case ZEM_POINT:
    case ZEM_CIRCLE:
    case geometry_type_circle_variant:
        if (!centre_known(q) || !complete(a))
            return NOTHING;
        if (centre_known(r)) {
            // Both positions known: the symmetry's position equations are
            // implied; a circle's radius is not part of them.
            const int both = offsets_mirror(r, q, a) && directions_mirror(r, q, a);
            if (!both)
                return CONFLICT;
            return live.angle && live.positions ? IMPLIED : live.angle ? ANGLE_IMPLIED : POSITIONS_IMPLIED;
        }
        if (!live.angle || !live.positions)
            return NOTHING;
        translate_member(r, q, a, c);
        note_part_used(c, DIRECTIONS_USED);
        return APPLIED;
    default:
        return NOTHING;
    }
}

// The parallel or perpendicular that gave r its direction, when one did and
// it may be set aside.
d_node* direction_source(g_node* r)
{
    if (!uses)
        return nullptr;
    auto it = uses->direction_from.find(r);
    d_node* d = it == uses->direction_from.end() ? nullptr : it->second;
    if (!d || d->is_protected() || d->is_rigid_link() || (d->d_type != ZEM_PARALLEL && d->d_type != ZEM_PERPENDICULAR))
        return nullptr;
    return d;
}

// The axis r of the symmetry edge c between its members q and p.
int force_by_axis(g_node* r, d_node* c)
{
    g_node* q = c->first_member();
    g_node* p = c->second_member();
    const parts live = live_parts(c);
    if (!q || !p || !q->frustum() || !p->frustum() || !bits(q) || !bits(p) || (!live.angle && !live.positions))
        return NOTHING;
    if (complete(r) && complete(q) && complete(p))
        return holds(c) ? IMPLIED : CONFLICT;
    const int lines = q->kind() == ZEM_LINE || q->kind() == ZEM_ELLIPSE;
    using axis_move = void (*)(const placed_geometry&, const placed_geometry&, const placed_geometry&, transform2&);
    auto move_axis = [&](axis_move move, int part) {
        transform2 t;
        move(read_placed_geometry(*r->frustum()), read_placed_geometry(*q->frustum()),
             read_placed_geometry(*p->frustum()), t);
        apply_move(r, t);
        note_part_used(c, part);
    };
    auto rotate = [&]() {
        move_axis(lines ? orient_axis_between_lines : orient_axis_between_points, DIRECTIONS_USED);
        spread_from(r, direction_property);
    };
    auto translate = [&]() {
        move_axis(lines ? move_axis_between_lines : move_axis_to_midpoint, POSITIONS_USED);
        add_bits(r, OFFSET);
    };
    // The members of the axis edge are the symmetric pair; the tests read
    // them as the pair about the axis r.
    auto direction_holds = [&]() { return directions_mirror(q, p, r); };
    auto offset_holds = [&]() { return offsets_mirror(q, p, r); };
    // Both parts, with both members placed: the axis is turned and moved
    // between them, or what it already has is tested.
    auto both_parts = [&]() {
        int direction_test = 0, offset_test = 0;
        if (direction_known(r)) {
            if (!direction_holds())
                return static_cast<int>(CONFLICT);
            direction_test = 1;
        } else {
            rotate();
        }
        if (offset_known(r)) {
            if (!offset_holds())
                return static_cast<int>(CONFLICT);
            offset_test = 1;
        } else {
            translate();
        }
        return static_cast<int>(direction_test ? ANGLE_IMPLIED : offset_test ? POSITIONS_IMPLIED : APPLIED);
    };
    auto angle_only = [&]() {
        if (direction_known(r))
            return static_cast<int>(direction_holds() ? ANGLE_IMPLIED : CONFLICT);
        rotate();
        return static_cast<int>(APPLIED);
    };
    // A line is moved along its normal only once its direction is known.
    auto positions_only = [&]() {
        if (offset_known(r))
            return static_cast<int>(offset_holds() ? POSITIONS_IMPLIED : CONFLICT);
        if (!direction_known(r))
            return static_cast<int>(DEFER);
        translate();
        return static_cast<int>(APPLIED);
    };
    if (!lines) {
        if (!centre_known(q) || !centre_known(p))
            return NOTHING;
        // An axis between two placed points whose direction came over one
        // parallel or perpendicular: the symmetry places it whole and that
        // constraint is the implied one (an axis is placed between its
        // members, not from a direction and the position part alone).
        d_node* source = direction_source(r);
        if (live.angle && live.positions && source && !offset_known(r) && direction_holds()) {
            translate();
            note_part_used(c, DIRECTIONS_USED);
            return DIRECTION_SOURCE_IMPLIED;
        }
        if (live.angle && live.positions)
            return both_parts();
        return live.angle ? angle_only() : positions_only();
    }
    if (live.angle && live.positions && complete(q) && complete(p))
        return both_parts();
    if (live.angle && direction_known(q) && direction_known(p))
        return angle_only();
    if (!live.positions || !((offset_known(q) && offset_known(p)) || (centre_known(q) && centre_known(p))))
        return NOTHING;
    return positions_only();
}

int force_one(incidence_entry* e);

// The geometry at the far end of e: a constraint on a set member leads to
// the set, and the member is the geometry it joins.
g_node* far_geometry(incidence_entry* e)
{
    g_node* s = e->other_node();
    d_node* d = e->constraint->as_d_node();
    if (!s || !d || !is_set(s))
        return s;
    g_node* r = e->owner_list()->owner;
    g_node* far = d->first_end_node() == r || d->first_g_node() == r ? d->second_end_node() : d->first_end_node();
    return far && far->frustum() ? far : s;
}

int is_symmetry_edge(const d_node* d)
{
    return d->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER || d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS;
}

// A symmetry edge keeps its uses by part (force_by_mirror, force_by_axis).
int apply_forcing_constraint(incidence_entry* e)
{
    d_node* d = e->constraint->as_d_node();
    if (is_symmetry_edge(d))
        return force_one(e);
    if (was_used(d))
        return NOTHING;
    const int a = force_one(e);
    if (a == APPLIED)
        note_used(d);
    return a;
}

int force_one(incidence_entry* e)
{
    d_node* c = e->constraint->as_d_node();
    g_node* r = e->owner_list()->owner;
    g_node* s = far_geometry(e);
    if (!r || !s || !r->frustum())
        return NOTHING;
    if (c->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER)
        return force_by_mirror(r, c);
    if (c->d_type == ZEM_INTERNAL_SYMMETRY_AXIS)
        return force_by_axis(r, c);
    if (!s->frustum())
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
        if (uses)
            uses->direction_from.emplace(r, c);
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
    case ZEM_INTERNAL_EQUAL_MAJOR_RADIUS:
    case ZEM_INTERNAL_EQUAL_MINOR_RADIUS: {
        const int major = c->d_type == ZEM_INTERNAL_EQUAL_MAJOR_RADIUS;
        const int bit = major ? MAJOR : MINOR;
        if (r->kind() != ZEM_ELLIPSE || has(r, WHOLE | bit) || !has(s, WHOLE | bit))
            return NOTHING;
        if (major)
            scale_node_major_radius_to(*r->frustum(), *s->frustum());
        else
            scale_node_minor_radius_to(*r->frustum(), *s->frustum());
        spread_from(r, major ? major_property : minor_property);
        return APPLIED;
    }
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
        g_node* s = far_geometry(e);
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
    std::vector<d_node*> implied, angle_pruned, positions_pruned;
    std::vector<incidence_entry*> deferred;
    auto route = [&](incidence_entry* x, int a) {
        d_node* c = x->constraint->as_d_node();
        switch (a) {
        case NOTHING:
            if (c->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER) {
                near.push_back(c->mirror_partner(x->owner_list()->owner));
                near.push_back(c->axis_node());
            } else if (c->d_type == ZEM_INTERNAL_SYMMETRY_AXIS) {
                near.push_back(c->first_member());
                near.push_back(c->second_member());
            } else {
                near.push_back(x->other_node());
            }
            return 1;
        case IMPLIED:
            implied.push_back(c);
            return 1;
        case ANGLE_IMPLIED:
            angle_pruned.push_back(c);
            return 1;
        case POSITIONS_IMPLIED:
            positions_pruned.push_back(c);
            return 1;
        case DIRECTION_SOURCE_IMPLIED:
            implied.push_back(direction_source(x->owner_list()->owner));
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
    for (d_node* d : angle_pruned)
        if (d->angle_part_active())
            d->prune_angle_part();
    for (d_node* d : positions_pruned)
        if (d->intersection_part_active())
            d->prune_intersection_part();
    if (bits(n) != before)
        for (g_node* g : near)
            if (g && !complete(g->top_node()))
                run.requeue.push_back(g->top_node());
}

void seed_properties(const std::vector<g_node*>& nodes);

// A rigid set placed by what it is joined to. Its own bits: 4 its
// direction, 64 its position (kept with the point it was taken at, about
// which a later turn is made), 1 the whole.
struct set_state {
    g_node* set = nullptr;
    std::vector<g_node*> members;
    int anchored = 0;
    vector2 anchor;
};

int set_complete(const g_node* s) { return complete(s); }

void clear_set_bits(set_state& st)
{
    st.set->ordinal = 0;
    for (g_node* m : st.members)
        m->ordinal = 0;
    st.anchored = 0;
}

// Moves every member of the set by t.
void move_set(set_state& st, const transform2& t)
{
    for (g_node* m : st.members)
        if (frustum_geometry* f = m->frustum())
            compose_into_node_transform(t, *f);
}

// A constraint c between member r of the set and s outside it: whether it
// places the set (1, the set moved), holds between placed geometry (2),
// fails there (5), waits for the set to be placed (6) or says nothing (0).
// A set with a fixed member is never moved: its constraints wait.
int apply_set_constraint(set_state& st, g_node* r, d_node* c, g_node* s)
{
    g_node* set = st.set;
    const int movable = !set->is_fixed_geometry();
    switch (c->d_type) {
    case ZEM_CONCENTRIC: {
        if (has(r, WHOLE | CENTRE) || !has(s, WHOLE | CENTRE) || !has_centre_kind(r) || !s->frustum())
            return NOTHING;
        if (set_complete(set))
            return holds(c) ? IMPLIED : CONFLICT;
        if (!movable || st.anchored)
            return DEFER;
        transform2 t;
        translate_onto(read_placed_geometry(*r->frustum()), read_placed_geometry(*s->frustum()), t);
        move_set(st, t);
        spread_from(r, centre_property, c);
        add_bits(r, bits(set) | CENTRE);
        add_bits(set, OFFSET);
        st.anchored = 1;
        st.anchor = position_of(r);
        return APPLIED;
    }
    case ZEM_PARALLEL:
    case ZEM_PERPENDICULAR: {
        if (has(set, WHOLE | DIRECTION) || !has(s, WHOLE | DIRECTION) || !r->is_oriented() || !s->frustum())
            return NOTHING;
        if (!movable)
            return DEFER;
        transform2 t;
        if (c->d_type == ZEM_PARALLEL)
            align_parallel(read_placed_geometry(*r->frustum()), read_placed_geometry(*s->frustum()), t);
        else
            align_perpendicular(read_placed_geometry(*r->frustum()), read_placed_geometry(*s->frustum()), t);
        // A placed position stays where it was put: the turn is about it.
        if (st.anchored) {
            vector2 a = st.anchor;
            t.apply_to_point(a);
            t.translate(st.anchor - a);
        }
        move_set(st, t);
        if (uses)
            uses->direction_from.emplace(r, c);
        spread_from(r, direction_property, c);
        add_bits(set, DIRECTION);
        return APPLIED;
    }
    case ZEM_COINCIDENT:
    case ZEM_TANGENT:
        if (!s->frustum())
            return NOTHING;
        if (set_complete(set) && complete(s))
            return holds(c) ? IMPLIED : CONFLICT;
        return DEFER;
    default:
        return NOTHING;
    }
}

// The set s placed, as far as its fixed members and its constraints to
// placed geometry go; once it is placed whole, its members hand their
// properties on and what they reach is requeued.
void determine_set(g_node* s, forcing_run& run)
{
    if (set_complete(s))
        return;
    set_state st;
    st.set = s;
    st.members = members_of(s);
    if (s->is_fixed_geometry()) {
        int positioned = 0;
        vector2 last;
        for (g_node* m : st.members) {
            if (!is_fixed_real(m) || !m->frustum())
                continue;
            if (m->kind() == ZEM_LINE) {
                add_bits(m, DIRECTION);
                add_bits(s, DIRECTION);
            } else if (m->kind() == ZEM_POINT || is_circle_kind(m)) {
                const vector2 at = position_of(m);
                add_bits(m, CENTRE);
                if (!positioned || positions_coincide(at, last, active_settings().res_linear)) {
                    add_bits(s, OFFSET);
                    positioned = 1;
                    last = at;
                } else {
                    s->ordinal = WHOLE;
                }
            } else {
                s->ordinal = WHOLE;
            }
        }
    }
    std::vector<d_node*> implied;
    std::vector<std::pair<g_node*, incidence_entry*>> deferred;
    auto route = [&](g_node* m, incidence_entry* e, int a) {
        switch (a) {
        case APPLIED:
            note_used(e->constraint->as_d_node());
            return 1;
        case IMPLIED:
            implied.push_back(e->constraint->as_d_node());
            return 1;
        case CONFLICT:
            clear_set_bits(st);
            return 0;
        case DEFER:
            deferred.emplace_back(m, e);
            return 1;
        default:
            return 1;
        }
    };
    auto try_entry = [&](g_node* m, incidence_entry* e) -> int {
        d_node* c = e->constraint->as_d_node();
        g_node* far = far_geometry(e);
        if (!far || far->top_node() == s || was_used(c))
            return NOTHING;
        return apply_set_constraint(st, m, c, far);
    };
    for (g_node* m : st.members) {
        if (complete(m))
            continue;
        for (incidence_entry* e : d_entries(m, 0)) {
            d_node* c = e->constraint->as_d_node();
            if (is_valued(c->d_type) || c->is_protected() || c->is_rigid_link())
                continue;
            if (!route(m, e, try_entry(m, e)))
                return;
        }
    }
    std::vector<std::pair<g_node*, incidence_entry*>> again;
    again.swap(deferred);
    for (auto& x : again)
        if (!route(x.first, x.second, try_entry(x.first, x.second)))
            return;
    for (d_node* d : implied)
        d->set_status_and_hide(10);
    if (!set_complete(s))
        return;
    for (g_node* m : st.members)
        add_bits(m, WHOLE);
    seed_properties(st.members);
    for (g_node* m : st.members)
        for (incidence_entry* e : d_entries(m, 0)) {
            g_node* far = far_geometry(e);
            if (far && far->top_node() != s && !is_valued(e->constraint->d_type) && !complete(far->top_node()))
                run.requeue.push_back(far->top_node());
        }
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
        if (is_set(n))
            determine_set(n, run);
        else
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

// Every property each of the nodes has, handed on from it in the order of
// the properties.
void seed_properties(const std::vector<g_node*>& nodes)
{
    for (const property* p :
         {&whole_property, &centre_property, &direction_property, &radius_property, &major_property, &minor_property})
        for (g_node* g : nodes) {
            if ((p == &centre_property && !has_centre_kind(g)) || (p == &direction_property && !g->is_oriented()) ||
                (p == &radius_property && g->kind() != ZEM_CIRCLE) ||
                ((p == &major_property || p == &minor_property) && g->kind() != ZEM_ELLIPSE))
                continue;
            spread_from(g, *p);
        }
}

// From the fixed, undragged geometry of the list.
void seed_from_fixed(g_node_list& list)
{
    std::vector<g_node*> fixed;
    for (g_node* g : nodes_of(list)) {
        if (is_set(g)) {
            // A set seeds from its fixed members.
            if (g->drag_state() == 0)
                for (g_node* m : members_of(g))
                    if (is_fixed_real(m) && m->drag_state() == 0 && m->frustum())
                        fixed.push_back(m);
        } else if (is_fixed_real(g) && g->drag_state() == 0 && g->frustum()) {
            fixed.push_back(g);
        }
    }
    seed_properties(fixed);
}

// From the members of a set taken as placed.
void seed_from_members(const std::vector<g_node*>& members)
{
    std::vector<g_node*> placed;
    for (g_node* g : members)
        if (g->frustum())
            placed.push_back(g);
    seed_properties(placed);
}

}  // namespace

void overconstrained_to_fixed(system_core& core, int)
{
    g_node_list& list = core.geometry_list;
    if (list.empty())
        return;
    const std::vector<g_node*> sets = [&] {
        std::vector<g_node*> out;
        for (g_node* g : nodes_of(list))
            if (is_set(g) && g->member_list())
                out.push_back(g);
        return out;
    }();
    if (!core.state_record()->fixed_geometries && sets.empty())
        return;
    // The active transforms as they stand, put back after each pass.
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
    auto restore = [&]() {
        list.for_each_recursive([&](g_node* g) {
            g->ordinal = 0;
            auto it = saved.find(g);
            if (it != saved.end())
                *g->frustum()->active_transform() = it->second;
        });
    };
    if (!movable) {
        restore();
        return;
    }
    // From the fixed geometry, then from each set in turn as if it were
    // placed (a set with a frozen member is left out).
    std::set<g_node*> placed;
    if (core.state_record()->fixed_geometries) {
        forcing_uses used;
        uses = &used;
        seed_from_fixed(list);
        propagate_forced(core, list);
        uses = nullptr;
        // A set the fixed geometry placed is not taken again.
        for (g_node* set : sets)
            if (complete(set))
                placed.insert(set);
        restore();
    }
    for (g_node* set : sets) {
        if (placed.count(set))
            continue;
        const std::vector<g_node*> members = members_of(set);
        int frozen = 0;
        add_bits(set, WHOLE);
        for (g_node* m : members) {
            if (m->is_frozen()) {
                frozen = 1;
                break;
            }
            add_bits(m, WHOLE);
        }
        if (!frozen) {
            forcing_uses used;
            uses = &used;
            seed_from_members(members);
            propagate_forced(core, list);
            uses = nullptr;
        }
        restore();
    }
}

}  // namespace reduction
