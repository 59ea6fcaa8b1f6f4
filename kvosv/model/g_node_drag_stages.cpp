// The staged holds of a drag. Before the prune loop a translated oriented
// node gets a fixed direction line; after it the dragged node is held for
// the analysis: fixed itself, or joined to a fixed partner point or line, or
// given a drag radius. After each resolve loop one hold is released (the
// driver runs the resolve loop again between releases), so that what the
// analysis placed from the held node stays placed from it when the node
// moves.

#include "constructive/resolve/resolve_analysis.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/internal_dimension.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/system_core.h"
#include "model/vector2.h"

#include <vector>

namespace {

int is_radius_type(int type) { return type >= 2 && type <= 4; }
int is_transform_type(int type) { return type == 0 || type == 1 || type == 6 || type == 7; }
int is_circle_kind(int k) { return k == ZEM_CIRCLE || k == geometry_type_circle_variant; }
int radius_d_type(int type) { return type == 3 ? ZEM_MAJOR_RADIUS : type == 4 ? ZEM_MINOR_RADIUS : ZEM_RADIUS; }

int fresh_identical(g_node* g)
{
    system_core* core = g->system();
    return core ? ++core->identical_label_count : 0;
}

int fresh_direction(g_node* g)
{
    system_core* core = g->system();
    return core ? ++core->label_count : 0;
}

d_node* d_of(incidence_entry* e) { return e && e->constraint ? e->constraint->as_d_node() : nullptr; }

// The node at the far end of d from g.
g_node* other_end(d_node* d, g_node* g)
{
    if (!d)
        return nullptr;
    g_node* a = d->first_g_node();
    g_node* b = d->second_g_node();
    return a == g ? b : a;
}

// Whether a composite (a numeric cluster, a rigid set) solves by d: an end,
// or a node it belongs to, is owned by one. Such a hold is not released: the
// composite's solver keeps the constraint.
int solved_inside_composite(d_node* d)
{
    for (g_node* end : {d->first_g_node(), d->second_g_node()})
        for (g_node* g = end; g; g = g->owner_node())
            if (g->composite)
                return 1;
    return 0;
}

// A member is queued with its set: moved alone it would leave the set.
void queue(g_node* g, g_node_list* list)
{
    if (g)
        g = g->top_node();
    if (g && list && g->list() != list)
        g->node_link::move_to_list(list, nullptr);
}

vector2 placed_position(g_node* g)
{
    vector2 p;
    if (frustum_geometry* f = g->frustum())
        f->position(p, 1);
    return p;
}

vector2 placed_direction(g_node* g)
{
    vector2 d(1.0, 0.0);
    if (frustum_geometry* f = g->frustum())
        f->direction(d, 1);
    return d;
}

// A fixed point or line of the system's main list with drag data.
g_node* make_fixed_helper(g_node* near, node_geometry* geometry, int type)
{
    system_core* core = near->system();
    auto* g = new g_node(geometry, core ? &core->geometry_list : nullptr, type, 1);
    g->reset_for_evaluation();
    g->fixing = FIXING_FIXED;
    g->make_drag_data();
    return g;
}

}  // namespace

void g_node::prepare_drag(int drag_type, int state)
{
    ensure_drag_data(drag_type);
    set_drag_state(state);
    if (drag_type != 1 || !is_oriented() || !(is_not_geometry() || fixing == FIXING_FREE))
        return;
    g_node* owner = owner_node();
    if (!owner || owner->is_not_geometry() || !owner->is_fixed())
        add_direction_line(0);
}

g_node* g_node::add_direction_line(int numbering)
{
    system_core* core = system();
    if (!core)
        return nullptr;
    g_node* aligned = this;
    if (kind() == ZEM_SET) {
        aligned = nullptr;
        if (::member_list* members = member_list())
            members->for_each([&](node_link* n) {
                auto* m = static_cast<g_node*>(n);
                if (!aligned && m->is_oriented())
                    aligned = m;
            });
        if (!aligned) {
            aligned = new g_node(new line_geometry(vector2(0.0, 0.0), vector2(1.0, 0.0)), member_list(), ZEM_LINE, 1);
            aligned->reset_for_evaluation();
        }
    }
    g_node* line = make_fixed_helper(this, new line_geometry(placed_position(aligned), placed_direction(aligned)),
                                     ZEM_LINE);
    line->set_drag_count(2);
    ensure_drag_data(0);
    drag_data->second_partner = line;
    aligned->add_d(line, ZEM_PARALLEL, &core->internal_d_node_list, nullptr, 0);
    if (numbering) {
        line->identical_label = fresh_identical(this);
        line->parallel_label = aligned->parallel_label;
    }
    return line;
}

g_node* g_node::add_drag_partner(int line_shape, int with_constraints)
{
    system_core* core = system();
    if (!core)
        return nullptr;
    ensure_drag_data(0);
    g_node* origin = nullptr;
    node_geometry* shape = nullptr;
    if (line_shape) {
        shape = new line_geometry(placed_position(this), placed_direction(this));
    } else if (kind() == ZEM_SET) {
        origin = new g_node(new point_geometry(vector2(0.0, 0.0)), member_list(), ZEM_POINT, 1);
        origin->reset_for_evaluation();
        origin->identical_label = fresh_identical(this);
        origin->concentric_label = fresh_direction(this);
        shape = new point_geometry(placed_position(origin));
    } else {
        shape = new point_geometry(placed_position(this));
    }
    g_node* partner = make_fixed_helper(this, shape, line_shape ? ZEM_LINE : ZEM_POINT);
    partner->moved_index = moved_index;
    drag_data->partner = partner;
    if (!with_constraints)
        return origin;
    node_list* internal = &core->internal_d_node_list;
    switch (kind()) {
    case ZEM_POINT:
        add_d(partner, ZEM_COINCIDENT, internal, nullptr, 0);
        partner->set_drag_count(2);
        partner->identical_label = identical_label;
        partner->concentric_label = concentric_label;
        break;
    case ZEM_LINE:
        add_d(partner, ZEM_COINCIDENT, internal, nullptr, 0);
        if (line_shape) {
            if (!parallel_label || parallel_label != partner->parallel_label)
                add_d(partner, ZEM_PARALLEL, internal, nullptr, 0);
            partner->set_drag_count(2);
            partner->identical_label = identical_label;
            partner->parallel_label = parallel_label;
        } else {
            partner->identical_label = fresh_identical(this);
            partner->concentric_label = fresh_direction(this);
        }
        break;
    case ZEM_CIRCLE:
    case geometry_type_circle_variant:
    case ZEM_ELLIPSE:
        if (!centre_anchored()) {
            add_d(partner, ZEM_CONCENTRIC, internal, nullptr, 0);
            if (kind() != ZEM_ELLIPSE)
                partner->set_drag_count(2);
        }
        partner->identical_label = fresh_identical(this);
        partner->concentric_label = concentric_label;
        break;
    case ZEM_SET:
        if (origin) {
            origin->add_d(partner, ZEM_COINCIDENT, internal, nullptr, 0);
            partner->set_drag_count(2);
            partner->identical_label = origin->identical_label;
            partner->concentric_label = origin->concentric_label;
        }
        break;
    default:
        break;
    }
    return origin;
}

void g_node::add_drag_radius(int drag_type)
{
    system_core* core = system();
    if (!core)
        return;
    const int d_type = radius_d_type(drag_type);
    auto* r = new r_node(&core->internal_r_node_list, this, d_type, nullptr, new internal_dimension(d_type, 0.0));
    r->reset();
}

d_node* g_node::add_drag_edge(g_node* point)
{
    system_core* core = system();
    if (!core)
        return nullptr;
    g_node* end = point;
    const int k = kind();
    if (k == ZEM_POINT) {
        end = this;
    } else if (k == ZEM_SET && !end) {
        end = add_drag_partner(0, 0);
    }
    // A point is held by its partner: one is made where it stands when the
    // staging fixed the point itself and made none.
    if ((k == ZEM_POINT || is_circle_kind(k)) && !drag_partner())
        add_drag_partner(0, 0);
    g_node* partner = drag_partner();
    if (!end || !partner)
        return nullptr;
    auto* edge = new drag_edge(new internal_dimension(0, 0.0), end, partner, &core->internal_d_node_list);
    edge->reset();
    partner->identical_label = fresh_identical(this);
    partner->concentric_label = fresh_direction(this);
    partner->set_drag_count(2);
    end->ensure_drag_data(0);
    end->set_drag_count(2);
    return edge;
}

// The analysis closes the far end of what it placed a node by: the holds
// are found among every entry of the partner and the direction line, the
// closed ones too, but not those a composite solves by.
d_node* g_node::find_partner_constraint(int d_type)
{
    g_node* p = drag_partner();
    if (!p || !p->incidence)
        return nullptr;
    d_node* found = nullptr;
    for_each_entry(p->incidence.get(), [&](incidence_entry* e) {
        if (d_node* d = d_of(e); !found && d && d->d_type == d_type && !solved_inside_composite(d))
            found = d;
    });
    return found;
}

d_node* g_node::find_direction_constraint()
{
    g_node* s = drag_second_partner();
    if (!s || !s->incidence)
        return nullptr;
    d_node* found = nullptr;
    for_each_entry(s->incidence.get(), [&](incidence_entry* e) {
        if (d_node* d = d_of(e);
            !found && d && d->d_type == ZEM_PARALLEL && !d->is_protected() && !solved_inside_composite(d))
            found = d;
    });
    return found;
}

void g_node::stage_drag_freedoms(int drag_type)
{
    if (is_not_geometry())
        return;
    ensure_drag_data(drag_type);
    if (is_fixed() || is_frozen()) {
        set_drag_state(4);
        return;
    }
    set_drag_state(3);
    const int k = kind();
    const int oriented = is_oriented();
    if (is_radius_type(drag_type)) {
        add_drag_radius(drag_type);
        return;
    }
    if ((drag_type == 0 || drag_type == 7) && oriented) {
        if (k == ZEM_LINE && owner_node())
            add_drag_partner(1, 1);
        else if (k == ZEM_LINE || k == ZEM_PARAMETRIC || k == ZEM_SET)
            fixing = FIXING_FIXED;
        else if (k == ZEM_ELLIPSE) {
            add_drag_partner(0, 1);
            add_direction_line(1);
        }
        return;
    }
    if (drag_type == 1 && oriented) {
        if (k == ZEM_LINE || k == ZEM_ELLIPSE) {
            add_drag_partner(0, 1);
            set_drag_count(2);
        } else if (k == ZEM_PARAMETRIC) {
            if (g_node* s = drag_second_partner()) {
                s->destroy();
                drag_data->second_partner = nullptr;
            } else {
                fixing = FIXING_FIXED;
            }
        } else if (k == ZEM_SET) {
            add_drag_partner(0, 1);
            if (g_node* p = drag_partner())
                p->set_drag_count(0);
        }
        return;
    }
    if (!is_transform_type(drag_type))
        return;
    if (k == ZEM_POINT) {
        if (!owner_node())
            fixing = FIXING_FIXED;
        else
            add_drag_partner(0, 1);
    } else if (is_circle_kind(k)) {
        if (drag_type == 6)
            fixing = FIXING_FIXED;
        else
            add_drag_partner(0, 1);
    }
}


int g_node::apply_drag_option(int drag_type, int first, g_node_list* list)
{
    if (drag_state() == 4 || !drag_data)
        return 0;
    const int k = kind();
    const int held = is_not_geometry() || fixing != FIXING_FIXED;
    g_node* self = this;
    // Frees this node: 1 when the variant goes on, 0 when it answers 0 (the
    // node was placed while it was held).
    auto free_node = [&](int set_variant) {
        fixing = FIXING_FREE;
        if (status == 7)
            return 0;
        queue(set_variant ? self : top_node(), list);
        return 1;
    };
    auto release_partner = [&]() {
        queue(drag_partner(), list);
        drag_data->partner = nullptr;
    };
    // Removes d and queues its node at this side.
    auto remove = [&](d_node* d, g_node* from) {
        g_node* near = other_end(d, from);
        d->erase();
        queue(near, list);
        return near;
    };
    g_node* p = drag_partner();
    g_node* s = drag_second_partner();
    // Removes the concentric hold c2: for the first dragged node a drag edge
    // from a new centre point of the held end takes its place (1), for the
    // others the partner goes (0).
    auto edge_at_centre = [&](d_node* c2) {
        g_node* near = remove(c2, p);
        if (first && near) {
            drag_data->centre = near->new_centre_point(&system()->internal_d_node_list);
            add_drag_edge(drag_data->centre);
            return 1;
        }
        release_partner();
        return 0;
    };
    // Removes the partner's plain hold and releases the partner (2); the
    // drag edge stays to pull at solve time (0).
    auto release_plain_hold = [&]() {
        d_node* c0 = find_partner_constraint(0);
        if (!c0 || c0->is_drag_edge())
            return 0;
        remove(c0, p);
        release_partner();
        return 2;
    };
    if (k == ZEM_POINT) {
        if (!held) {
            if (!free_node(0))
                return 0;
            if (first) {
                add_drag_edge(nullptr);
                return 1;
            }
            return 2;
        }
        if (d_node* c6 = find_partner_constraint(ZEM_COINCIDENT)) {
            remove(c6, p);
            if (first) {
                add_drag_edge(nullptr);
                return 1;
            }
            queue(p, list);
            if (p)
                p->identical_label = fresh_identical(this);
            drag_data->partner = nullptr;
            return 2;
        }
        d_node* c0 = find_partner_constraint(0);
        if (!c0 || c0->is_drag_edge())
            return 0;
        g_node* near = other_end(c0, p);
        c0->erase();
        requeue_resolvable(near, list);
        release_partner();
        return 2;
    }
    if (k == ZEM_LINE) {
        if (drag_type == 1) {
            if (d_node* c6 = find_partner_constraint(ZEM_COINCIDENT)) {
                remove(c6, p);
                queue(p, list);
                if (find_direction_constraint())
                    return 1;
                drag_data->partner = nullptr;
                set_drag_count(0);
                return 2;
            }
            d_node* d = find_direction_constraint();
            if (!d)
                return 0;
            if (s && s->drag_count() != 1) {
                s->set_drag_count(1);
                return 1;
            }
            remove(d, s);
            queue(s, list);
            return 2;
        }
        if (!held) {
            if (!free_node(0))
                return 0;
            add_drag_partner(1, 1);
            return 1;
        }
        if (drag_type == 7) {
            d_node* c6 = find_partner_constraint(ZEM_COINCIDENT);
            if (c6 && p && p->kind() == ZEM_POINT) {
                remove(c6, p);
                drag_data->partner = nullptr;
                return 2;
            }
            d_node* c4 = find_partner_constraint(ZEM_PARALLEL);
            if (!c4)
                return 0;
            remove(c4, p);
            queue(p, list);
            turn_partner_into_point();
            if (c6) {
                p->set_drag_count(1);
                return 1;
            }
            return 2;
        }
        if (d_node* c6 = find_partner_constraint(ZEM_COINCIDENT)) {
            remove(c6, p);
            if (p)
                p->identical_label = fresh_identical(this);
            queue(p, list);
            return 1;
        }
        if (d_node* c4 = find_partner_constraint(ZEM_PARALLEL)) {
            remove(c4, p);
            release_partner();
            return 2;
        }
        return 0;
    }
    if (k == ZEM_ELLIPSE && (drag_type == 0 || drag_type == 1 || drag_type == 7)) {
        if (!held && !free_node(0))
            return 0;
        if (d_node* c2 = find_partner_constraint(ZEM_CONCENTRIC))
            return edge_at_centre(c2) || find_direction_constraint() ? 1 : 2;
        if (d_node* c0 = find_partner_constraint(0)) {
            remove(c0, p);
            // The centre point the edge pulled goes with it: the ellipse is
            // no longer placed from it.
            if (g_node* centre = drag_data->centre) {
                while (incidence_entry* e = centre->incidence->first_entry())
                    e->constraint->erase();
                drag_data->centre = nullptr;
                queue(this, list);
            }
            release_partner();
            return find_direction_constraint() ? 1 : 2;
        }
        if (d_node* d = find_direction_constraint()) {
            remove(d, s);
            if (s && drag_type != 1)
                s->parallel_label = fresh_direction(this);
            queue(s, list);
            return 2;
        }
        return 0;
    }
    if (k == ZEM_PARAMETRIC) {
        if (!held) {
            if (!free_node(0))
                return 0;
            add_direction_line(1);
            return 1;
        }
        if (d_node* d = find_direction_constraint()) {
            remove(d, s);
            queue(s, list);
            return 2;
        }
        return 0;
    }
    // A circle given a transform and a radius: fixed for the analysis, then
    // held by a partner at its centre (concentric, then a drag edge from a
    // centre point of its own) and by its drag radius.
    if (is_circle_kind(k) && drag_type == 6) {
        if (!held) {
            if (!free_node(0))
                return 0;
            add_drag_radius(2);
            add_drag_partner(0, 1);
            return 1;
        }
        r_node* radius = find_radius_r_node(ZEM_RADIUS);
        if (d_node* c2 = find_partner_constraint(ZEM_CONCENTRIC))
            return edge_at_centre(c2) || radius ? 1 : 2;
        if (radius && radius->status == 1) {
            if (radius->first_entry)
                radius->first_entry->hide();
            queue(radius->node, list);
            radius->status = 12;
            return find_partner_constraint(0) ? 1 : 2;
        }
        return release_plain_hold();
    }
    // A circle given a transform only: held by a partner at its centre, the
    // concentric hold turned into a drag edge for the first dragged node.
    if (is_circle_kind(k) && drag_type != 2) {
        if (!held && !free_node(0))
            return 0;
        if (d_node* c2 = find_partner_constraint(ZEM_CONCENTRIC))
            return edge_at_centre(c2) ? 1 : 2;
        return release_plain_hold();
    }
    if (k == ZEM_SET)
        return apply_set_drag_option(drag_type, first, list);
    return 0;
}

// A set given a full transform is fixed for the analysis and only freed; a
// set given a general or a translation drag is held at an origin point of
// its own by a partner (a coincident hold for a translation, then a drag
// edge for the first dragged node) and in its direction by a direction line.
int g_node::apply_set_drag_option(int drag_type, int first, g_node_list* list)
{
    const int held = is_not_geometry() || fixing != FIXING_FIXED;
    g_node* p = drag_partner();
    g_node* s = drag_second_partner();
    auto remove = [&](d_node* d, g_node* from) {
        g_node* near = other_end(d, from);
        d->erase();
        queue(near, list);
        return near;
    };
    auto release_partner = [&]() {
        queue(p, list);
        drag_data->partner = nullptr;
        return find_direction_constraint() ? 1 : 2;
    };
    if (!held) {
        fixing = FIXING_FREE;
        if (status == 7)
            return 0;
        queue(this, list);
        if (drag_type == 7)
            return 2;
        add_direction_line(1);
        if (first)
            add_drag_edge(nullptr);
        return 1;
    }
    if (drag_type == 7)
        return 0;
    if (drag_type == 1)
        if (d_node* c6 = find_partner_constraint(ZEM_COINCIDENT)) {
            g_node* origin = other_end(c6, p);
            remove(c6, p);
            if (first && origin) {
                add_drag_edge(origin);
                return 1;
            }
            return release_partner();
        }
    if (d_node* c0 = find_partner_constraint(0)) {
        remove(c0, p);
        return release_partner();
    }
    if (d_node* d = find_direction_constraint()) {
        remove(d, s);
        queue(s, list);
        if (drag_type != 1)
            drag_data->flag = 0;
        return 2;
    }
    return 0;
}

void g_node::turn_partner_into_point()
{
    g_node* p = drag_partner();
    frustum_geometry* f = p ? p->frustum() : nullptr;
    if (!f || p->kind() != ZEM_LINE)
        return;
    vector2 at, d;
    f->position(at, 1);
    f->direction(d, 1);
    p->geometry.reset(new point_geometry(vector2(at.x + d.x, at.y + d.y)));
    p->reset_for_evaluation();
    p->identical_label = fresh_identical(this);
    p->parallel_label = 0;
    p->concentric_label = fresh_direction(this);
}

void g_node::apply_drag_constraints(int drag_type)
{
    const int state = drag_state();
    if (state != 3 && state != 4)
        return;
    if (state == 3 && is_transform_type(drag_type)) {
        const int held = is_not_geometry() || fixing != FIXING_FIXED;
        if (held) {
            for (g_node* h : {drag_partner(), drag_second_partner()})
                if (h && h->incidence) {
                    std::vector<d_node*> active;
                    for_each_active_entry(h->incidence.get(), [&](incidence_entry* e) {
                        if (d_node* d = d_of(e))
                            active.push_back(d);
                    });
                    for (d_node* d : active)
                        d->hide_ends();
                }
        } else {
            fixing = FIXING_FREE;
        }
    }
    mark_dragged();
}

void g_node::mark_dragged()
{
    const int state = drag_state();
    if (state == 3 || state == 4)
        set_drag_state(5);
    if (::member_list* members = member_list())
        members->for_each([](node_link* n) { static_cast<g_node*>(n)->mark_dragged(); });
}
