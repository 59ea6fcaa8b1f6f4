// Internal help geometry the resolving pass makes before solving: the help
// lines that replace a distance measured along a fixed direction or relative
// to a reference line by a plain distance between two parallel lines, each
// attached to its geometry; and the help line of a midpoint, about which the
// midpoint's two geometries are symmetric and on which the midpoint lies.

#include "geometry/geometry_object_closest.h"
#include "geometry/geometry_object_predicates.h"
#include "model/dimension_end_geometry.h"
#include "model/engine_settings.h"
#include "model/system_state.h"
#include "interface/zem_codes.h"
#include "model/d_node_kinds.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/system_core.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

int first_end_active(const d_node* d) { return d->first_entry && !d->first_entry->hidden; }

vector2 quarter_turn(const vector2& v) { return {v.y, -v.x}; }

// The measuring direction of a directed distance and the help lines'
// direction; 0 when the dimension no longer answers a direction.
int help_directions(d_node* d, vector2& measuring, vector2& along)
{
    vector2 given;
    g_node* line = nullptr;
    const int kind = d->directed_kind(&given, &line);
    frustum_geometry* l = line ? line->frustum() : nullptr;
    vector2 ref;
    if (l)
        l->direction(ref, 1);
    switch (kind) {
    case ZEM_FIXED_DIRECTION:
        measuring = given;
        along = quarter_turn(given);
        return kind;
    case ZEM_PERPENDICULAR_TO_LINE:
        if (!l)
            return 0;
        along = ref;
        measuring = quarter_turn(ref);
        return kind;
    case ZEM_PARALLEL_TO_LINE:
        if (!l)
            return 0;
        measuring = ref;
        along = quarter_turn(ref);
        return kind;
    default:
        return 0;
    }
}

// A help line follows the extreme point of its geometry along the measuring
// direction before every solve.
class help_line_hook : public geometry_refresh_hook {
public:
    help_line_hook(d_node* d, int end_) : distance(d), end(end_) {}
    void refresh(node_geometry* geometry) override
    {
        vector2 m, u;
        g_node* a = distance->first_g_node();
        g_node* b = distance->second_g_node();
        if (!a || !b || !help_directions(distance, m, u))
            return;
        vector2 p1, p2;
        if (!directed_separation(a->geometry.get(), b->geometry.get(), distance->end_object, m, p1, p2))
            return;
        auto* line = static_cast<line_geometry*>(geometry);
        line->point = end ? p1 : p2;
        line->dir = u;
    }
    d_node* distance;
    int end;
};

// The datum line stays where it was made.
class datum_line_hook : public geometry_refresh_hook {
public:
    void refresh(node_geometry*) override {}
};

g_node* make_line_node(const vector2& point, const vector2& direction, int level, g_node_list* list,
                       std::unique_ptr<geometry_refresh_hook> hook)
{
    auto* n = new g_node(new line_geometry(point, unit_vector(direction)), list, ZEM_LINE, 1);
    n->reset_for_evaluation();
    n->level = level;
    n->refresh_hook = std::move(hook);
    return n;
}

g_node* make_help_line(const vector2& point, const vector2& direction, int level, g_node_list* list, d_node* d,
                       int end)
{
    return make_line_node(point, direction, level, list, std::make_unique<help_line_hook>(d, end));
}

// The first fixed line of the list (no drag data) perpendicular to direction.
g_node* find_fixed_perpendicular_line(const vector2& direction, g_node_list& list)
{
    g_node* found = nullptr;
    const double tolerance = active_settings().res_angular;
    list.for_each([&](node_link* n) {
        auto* g = static_cast<g_node*>(n);
        frustum_geometry* f = g->frustum();
        if (found || g->is_not_geometry() || !g->is_fixed() || g->kind() != ZEM_LINE || g->drag_data || !f)
            return;
        vector2 u;
        f->direction(u, 1);
        if (std::fabs(u.dot(direction)) <= tolerance * std::max(1.0, u.length() * direction.length()))
            found = g;
    });
    return found;
}

// The attachment of a help line to its geometry: a coincidence for a point,
// a tangency otherwise.
help_attachment_d_node* attach(g_node* line, g_node* geometry, help_distance_d_node* h, node_list* list)
{
    auto* a = new help_attachment_d_node(line, geometry, h, list);
    a->reset();
    return a;
}

help_distance_d_node* replace_directed_distance(g_node* a, g_node* b, g_node* datum, g_node* e1, g_node* e2,
                                                d_node* d, int link, d_node* attachment_a, d_node* attachment_b,
                                                node_list* list, int d_type)
{
    auto* h = new help_distance_d_node(a, b, d, list);
    h->reset();
    h->add_implied_parallel(list, 1);
    if (!attachment_a)
        h->first_attachment = attach(a, e1, h, list);
    if (!attachment_b)
        h->second_attachment = attach(b, e2, h, list);
    if (link && datum)
        datum->add_d(a, d_type, list, nullptr, 1);
    return h;
}

// A help line at point on end e's geometry, reusing a matching help line that
// geometry already carries (the two are made coincident, no second link).
g_node* help_line_at(g_node* e, const vector2& point, const vector2& direction, int level, system_core& core,
                     d_node* d, int end, g_node* reference, int d_type, d_node*& attachment, int& link)
{
    g_node* line = make_help_line(point, direction, level, &core.geometry_list, d, end);
    if (g_node* held = e->find_aligned_line(reference, point, &attachment, d_type)) {
        d_node* same = line->add_d(held, ZEM_COINCIDENT, &core.internal_d_node_list, nullptr, 0);
        same->add_implied_parallel(&core.internal_d_node_list, 1);
        link = 0;
    }
    return line;
}

int expand_directed_distance(d_node* d, system_core& core)
{
    g_node* e1 = d->first_g_node();
    g_node* e2 = d->second_g_node();
    vector2 m, u;
    const int kind = e1 && e2 ? help_directions(d, m, u) : 0;
    if (!kind || m.length() == 0.0)
        return 0;
    m = unit_vector(m);
    u = unit_vector(u);
    vector2 p1, p2;
    if (!directed_separation(e1->geometry.get(), e2->geometry.get(), d->end_object, m, p1, p2))
        return 0;
    const int level = std::max(e1->level, e2->level);
    int link = 1;
    d_node* attachment_a = nullptr;
    d_node* attachment_b = nullptr;
    g_node* reference = nullptr;
    int d_type = ZEM_PARALLEL;
    if (kind == ZEM_FIXED_DIRECTION) {
        reference = find_fixed_perpendicular_line(m, core.geometry_list);
        if (!reference) {
            // A fixed datum through the origin along the help lines; it
            // counts as fixed geometry.
            reference = make_line_node(vector2(0.0, 0.0), u, level, &core.geometry_list,
                                       std::make_unique<datum_line_hook>());
            reference->fixing = FIXING_FIXED;
            reference->reported_status = G_FIXED;
            if (current_system::state)
                ++current_system::state->fixed_geometries;
            g_node* a = make_help_line(p1, u, level, &core.geometry_list, d, 1);
            g_node* b = make_help_line(p2, u, level, &core.geometry_list, d, 0);
            replace_directed_distance(a, b, reference, e1, e2, d, link, nullptr, nullptr, &core.internal_d_node_list,
                                      ZEM_PARALLEL);
            return 1;
        }
    } else {
        d->directed_kind(nullptr, &reference);
        d_type = kind == ZEM_PERPENDICULAR_TO_LINE ? ZEM_PARALLEL : ZEM_PERPENDICULAR;
    }
    g_node* a = help_line_at(e1, p1, u, level, core, d, 1, reference, d_type, attachment_a, link);
    g_node* b = help_line_at(e2, p2, u, level, core, d, 0, reference, d_type, attachment_b, link);
    replace_directed_distance(a, b, reference, e1, e2, d, link, attachment_a, attachment_b,
                              &core.internal_d_node_list, d_type);
    return 1;
}

// Expands one midpoint: a help line through the midpoint node, perpendicular
// to the segment between the closest points of the two geometries to it; the
// midpoint on the line and the two geometries symmetric about it.
void expand_midpoint(midpoint_d_node* m, system_core& core)
{
    g_node* e1 = m->first_g_node();
    g_node* e2 = m->second_g_node();
    g_node* n = m->midpoint;
    frustum_geometry* g1 = e1 ? e1->frustum() : nullptr;
    frustum_geometry* g2 = e2 ? e2->frustum() : nullptr;
    frustum_geometry* gn = n ? n->frustum() : nullptr;
    if (!g1 || !g2 || !gn)
        return;
    vector2 q1, q2, unused;
    int failed = 0;
    project_onto_geometry(q1, unused, *gn, *g1, &failed);
    project_onto_geometry(q2, unused, *gn, *g2, &failed);
    vector2 p;
    gn->position(p, 1);
    const vector2 span = q1 - q2;
    // Coincident closest points give no direction: any line through the
    // midpoint serves, the symmetry then holds the two together.
    const vector2 u = span.length() > 0.0 ? unit_vector(span).perpendicular() : vector2(1.0, 0.0);
    auto* line = new g_node(new line_geometry(p, u), &core.geometry_list, ZEM_LINE, 1);
    line->reset_for_evaluation();
    line->level = n->level;
    m->help_line = line;
    m->on_line = line->add_d(n, ZEM_COINCIDENT, &core.internal_d_node_list, nullptr, 0);
    m->mirror = e1->add_d(e2, ZEM_SYMMETRIC, &core.internal_d_node_list, line, 1);
    m->hide_ends();
    m->status = 11;
}

}  // namespace

int system_core::make_help_lines()
{
    std::vector<d_node*> directed;
    for (node_list* list : {&d_node_list, &candidate_lists[1]})
        list->for_each([&](node_link* l) {
            d_node* d = static_cast<constraint_node*>(l)->as_d_node();
            if (d && first_end_active(d) && d->directed_kind(nullptr, nullptr))
                directed.push_back(d);
        });
    int made = 0;
    for (d_node* d : directed)
        made |= expand_directed_distance(d, *this);
    return made;
}

g_node* g_node::find_aligned_line(g_node* reference, const vector2& point, d_node** out, int d_type)
{
    const engine_settings& s = active_settings();
    frustum_geometry* r = reference ? reference->frustum() : nullptr;
    if (!r)
        return nullptr;
    g_node* found = nullptr;
    for_each_active_entry(incidence.get(), [&](incidence_entry* e) {
        d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
        g_node* line = e->other_node();
        frustum_geometry* l = line ? line->frustum() : nullptr;
        if (found || !d || !l || line->kind() != ZEM_LINE)
            return;
        if (d->d_type != (kind() == ZEM_POINT ? ZEM_COINCIDENT : ZEM_TANGENT))
            return;
        vector2 at;
        l->line_point(at, 1);
        if ((at - point).length() > s.res_linear)
            return;
        const int aligned = d_type == ZEM_PARALLEL ? are_parallel(*l, *r, s.res_linear, s.res_angular)
                                                   : are_perpendicular(*l, *r, s.res_linear, s.res_angular);
        if (!aligned)
            return;
        // The line's link to the reference.
        for_each_active_entry(line->incidence.get(), [&](incidence_entry* x) {
            if (!found && x->constraint && x->constraint->d_type == ZEM_PARALLEL && x->other_node() == reference) {
                found = line;
                if (out)
                    *out = x->constraint->as_d_node();
            }
        });
    });
    return found;
}

int system_core::expand_midpoints()
{
    int expanded = 0;
    std::vector<midpoint_d_node*> found;
    d_node_list.for_each([&](node_link* l) {
        d_node* d = static_cast<constraint_node*>(l)->as_d_node();
        if (d && d->d_type == ZEM_MIDPOINT && first_end_active(d))
            found.push_back(static_cast<midpoint_d_node*>(d));
    });
    for (midpoint_d_node* m : found) {
        expand_midpoint(m, *this);
        expanded = 1;
    }
    return expanded;
}
