// Drag sets: what one drag request drags, the nodes and the drag constraint a
// ray drag adds, the distance labels and freedom flips of the first step, the
// motion of each step, the blocked tests, and the ray drag's alternative
// drags on the members of the dragged point's set.

#include "analysis/analysis_services3.h"

#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/engine_nodes3.h"
#include "model/engine_context3.h"
#include "model/g_node.h"
#include "model/r_node3.h"
#include "model/set_g_node3.h"
#include "model/system_core3.h"
#include "model/traversal_filters3.h"
#include "placement/derived_geometry3.h"
#include "placement/kit_tolerances3.h"
#include "placement/rigid_fits3.h"
#include "placement/rigid_transform3.h"

#include <algorithm>
#include <cmath>

namespace {

node_list_holder3* geometry_list_of(g_node* g)
{
    if (system_core3* core = current_context3().core)
        return &core->geometry;
    return static_cast<node_list_holder3*>(g->list3());
}

node_list_holder3* constraint_list_of()
{
    if (system_core3* core = current_context3().core)
        return &core->constraints;
    return current_context3().constraint_list;
}

g_node* internal_node(derived_geometry* made, node_list_holder3* list)
{
    auto* g = new g_node(made, list, 1);
    g->reset_for_evaluation();
    g->dragged = 1;
    return g;
}

d_node* drag_constraint(int kind, double value, g_node* a, g_node* b, node_list_holder3* list)
{
    if (!list)
        return nullptr;
    auto* d = new drag_d_node3(new internal_dimension3(kind, value, 0, 0), a, b, list, nullptr);
    d->reset();
    return d;
}

bool is_round_or_point(const g_node* g)
{
    return g->kind() == ZEM3_POINT || g->kind() == ZEM3_SPHERE;
}

// Moves the node (an active set member its set with its members, any other
// node with the settled nodes it spreads to).
void move_directly(g_node* g, const rigid_transform3& motion)
{
    if (g->is_active_member()) {
        if (set_g_node3* s = g->owning_set())
            s->apply_set_transform(motion, 1);
        return;
    }
    if (set_g_node3* s = g->as_set()) {
        s->apply_set_transform(motion, 1);
        return;
    }
    g->move_and_spread(motion);
}

// Visits the nodes with one accept-moved filter (each node it reaches moves
// once) and then their marked neighbourhood once more. Both walks use the
// filter's own bit: the marking walk sets it, the second walk clears it again
// before the filter gives it back.
void spread(const std::vector<g_node*>& starts, const rigid_transform3& motion, int all_constraints, g_node* dragged,
            int minimum, std::vector<g_node*>* moved = nullptr)
{
    accept_moved_filter3 filter(motion, all_constraints, dragged, minimum);
    if (!filter.mark.held())
        return;
    filter.moved = moved;
    for (g_node* g : starts)
        g->visit(&filter, nullptr, filter.bit());
    for (g_node* g : starts)
        g->visit(nullptr, nullptr, filter.bit());
}

// Whether the node stands still: fixed, in a fixed set, or standing for such
// a node.
bool stands_still(g_node* g)
{
    for (int step = 0; g && step < 2; ++step) {
        set_g_node3* s = g->owning_set();
        if (g->is_fixed() || (s && s->is_fixed()))
            return true;
        node_base3* represented = g->represented_node();
        g_node* next = represented ? represented->as_g_node() : nullptr;
        g = next != g ? next : nullptr;
    }
    return false;
}

// Whether every tie of the node that leaves its set goes to geometry that
// stays with it: geometry that stands still, or geometry the motion moved too.
template <class Moved>
bool held_where_it_moves(g_node* node, set_g_node3* s, const Moved& was_moved)
{
    node_link3* first = node->incidence().first3();
    for (node_link3* l = first; l; l = l->next3() == first ? nullptr : l->next3()) {
        g_node* far = d_node::far_end(static_cast<incidence_entry3*>(l));
        if (!far || far->owning_set() == s || far->stood_for() == node || stands_still(far) || was_moved(far))
            continue;
        return false;
    }
    return true;
}

// A dragged set that moved takes along its own geometry that its proxies
// stand for, wherever that geometry came in the placement order, when the
// geometry's ties leaving the set all go to geometry that stays with it: the
// spread moves only what was placed after the set, so a face placed before it
// would stay behind, and the fit that carries the proxies onto such geometry
// would read a turn the set has and the geometry lacks (turning the set back),
// or the turn twice where the geometry has it too. A face tied to geometry
// that did not move (the bore of a link holding the next link's pin) stays,
// as the spread left it.
void follow_dragged_sets(std::vector<g_node*>& moved, const rigid_transform3& motion)
{
    auto was_moved = [&](const g_node* g) { return std::find(moved.begin(), moved.end(), g) != moved.end(); };
    const std::size_t sets = moved.size();
    for (std::size_t i = 0; i < sets; ++i) {
        set_g_node3* s = moved[i]->as_set();
        if (!s || !s->dragged)
            continue;
        for (node_list3_iterator it(s->members); it.current(); it.next()) {
            g_node* target = static_cast<set_membership3*>(it.current())->member->stood_for();
            if (!target || target->owning_set() != s || !target->is_settled() || target->is_fixed() ||
                was_moved(target) || !held_where_it_moves(target, s, was_moved))
                continue;
            target->apply_transform(motion);
            moved.push_back(target);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// ray_drag_set

ray_drag_set::ray_drag_set(int mm, const line3& ray, g_node* g) : ray_(ray), node_(g)
{
    minimum_move = mm;
    node_->dragged = 1;
    geometry_ = geometry_list_of(g);
    constraints_ = constraint_list_of();
    if (!geometry_)
        return;
    ray_node_ = internal_node(new_derived_line(ray), geometry_);
    target_ = g;
    if (g->kind() == ZEM3_PLANE || g->as_set()) {
        target_ = internal_node(new_derived_point_at(ray.point.x, ray.point.y, ray.point.z), geometry_);
        if (set_g_node3* s = g->as_set())
            s->join_set(target_);
        else if (set_g_node3* s = g->owning_set())
            s->join_set(target_);
    }
    geometry_cache3 copy;
    copy.copy(target_->geometry);
    copy.reset_transform();
    int kind = ZEM3_DISTANCE;
    double value = 0.0;
    switch (target_->kind()) {
    case ZEM3_POINT:
        kind = ZEM3_COINCIDENT;
        break;
    case ZEM3_LINE:
        kind = ZEM3_INTERSECT;
        break;
    case ZEM3_CYLINDER: {
        line3 axis;
        axis.set_from_g_node(copy);
        value = axis.distance_to_line(ray);
        break;
    }
    case ZEM3_SPHERE:
        value = ray.distance_to_point(copy.position());
        break;
    default:
        break;
    }
    constraint_ = drag_constraint(kind, value, ray_node_, target_, constraints_);
}

ray_drag_set::~ray_drag_set()
{
    // The nodes and the constraint the set made belong to the evaluation,
    // which has discarded them by now; the dragged geometry is the
    // application's.
    node_->dragged = 0;
}

g_node* ray_drag_set::item(int index) const
{
    if (index != 0)
        return nullptr;
    return auxiliary_ ? auxiliary_ : ray_node_;
}

int ray_drag_set::accepts(const g_node* g) const
{
    return !minimum_move && g->analysis_words[0] < node_->analysis_words[0] ? 1 : 0;
}

void ray_drag_set::mark_distances()
{
    if (g_node* x = item(0))
        x->mark_distances(1, x);
    node_->drag_depth = 0;
}

void ray_drag_set::flip_signs()
{
    if (g_node* x = item(0))
        x->negate_freedoms();
    node_->flip_drag_sign();
}

g_node* ray_drag_set::dragged_node() const
{
    return node_->replacement ? node_->replacement : node_;
}

void ray_drag_set::apply_transform(const rigid_transform3& motion, int)
{
    if (!motion.is_identity())
        node_->apply_transform(motion);
}

int ray_drag_set::matches(int mm, const line3&, const g_node* g) const
{
    // Another ray in the same drag keeps the analysis.
    return mm == minimum_move && g == node_ ? 1 : 0;
}

void ray_drag_set::move_onto_ray(const line3& ray)
{
    ray_ = ray;
    if (!ray_node_) {
        return;
    }
    line3 from;
    from.set_from_g_node(ray_node_->geometry);
    rigid_transform3 fit;
    if (fit_line_onto_line(fit, from, ray, nullptr, 0)) {
        ray_node_->apply_transform(fit);
        if (auxiliary_)
            auxiliary_->apply_transform(fit);
    }
    // The translation that brings the target onto the new ray.
    vector3 t{0, 0, 0};
    switch (target_->geometry.axis_class()) {
    case 0: {
        const vector3 p = target_->geometry.position();
        vector3 foot;
        ray.project_point(foot, p);
        t = foot - p;
        break;
    }
    case 1: {
        line3 own;
        own.set_from_g_node(target_->geometry);
        vector3 on_ray, on_own;
        if (!ray.closest_points(on_ray, on_own, own)) {
            own.project_point(on_own, ray.point);
            ray.project_point(on_ray, on_own);
        }
        t = on_ray - on_own;
        break;
    }
    default:
        break;
    }
    rigid_transform3 step;
    step.set_translation(t);
    if (step.is_identity())
        return;
    g_node* e = member_ ? member_ : target_;
    if (minimum_move)
        move_directly(e, step);
    else
        spread({target_}, step, 0, dragged_node(), e->analysis_words[0]);
}

void ray_drag_set::finish()
{
    if (!target_ || target_ == node_ || !target_->geometry.is_internal())
        return;
    auto* made = dynamic_cast<derived_located*>(target_->geometry.internal_object());
    if (made)
        made->value.point = target_->geometry.position();
}

int ray_drag_set::node_blocked() const
{
    const g_node* g = member_ ? member_ : target_ ? target_ : node_;
    return g->is_blocked();
}

void ray_drag_set::replace_constraint(int kind, g_node* a, g_node* b)
{
    if (constraint_)
        constraint_->destroy();
    constraint_ = drag_constraint(kind, 0.0, a, b, constraints_);
}

int ray_drag_set::make_auxiliary(g_node* m, node_list_holder3* list)
{
    line3 r;
    r.set_from_g_node(ray_node_->geometry);
    vector3 p = target_->geometry.position();
    vector3 x = m->geometry.position();
    int kind = ZEM3_CONCENTRIC;
    if (!is_round_or_point(m)) {
        line3 own;
        own.set_from_g_node(m->geometry);
        vector3 on_own, on_ray;
        if (!own.closest_points(on_own, on_ray, r))
            r.project_point(on_ray, on_own);
        x = on_own;
        p = on_ray;
        kind = ZEM3_INTERSECT;
    }
    const vector3 d = x - p;
    vector3 n = d - dot3(d, r.direction) * vector3(r.direction);
    const double len = n.length();
    n = len > 0.0 ? (1.0 / len) * n : vector3{0, 0, 1};
    line3 a(r.point + dot3(n, d) * n, r.direction);
    auxiliary_ = internal_node(new_derived_line(a), geometry_);
    auxiliary_->geometry.set_label(0, ++replica_g_node3::counter);
    auxiliary_->geometry.set_label(1, ray_node_->geometry.class_number());
    auxiliary_->negate_freedoms();
    member_ = m;
    replace_constraint(kind, auxiliary_, m);
    for (g_node* g : {target_, ray_node_})
        if (g && g->list3() != list)
            g->move(list, nullptr);
    return kind == ZEM3_CONCENTRIC ? 2 : 3;
}

int ray_drag_set::collect_next_group(node_list_holder3* list)
{
    if (!target_ || target_->kind() != ZEM3_POINT)
        return 0;
    switch (collection_state) {
    case 0:
        replace_constraint(ZEM3_DISTANCE, ray_node_, target_);
        target_->move(list, nullptr);
        collection_state = 1;
        return 1;
    case 1: {
        set_g_node3* s = target_->is_active_member() ? target_->owning_set() : nullptr;
        if (!s)
            return 0;
        if (constraint_) {
            constraint_->destroy();
            constraint_ = nullptr;
        }
        bool leaves = false;
        for (incidence_entry3_iterator it(target_->incidence()); it.current(); it.next())
            if (!d_node::far_end(it.current())->in_same_set(*target_))
                leaves = true;
        if (!leaves) {
            for (set_membership3* r : records_of<set_membership3>(s->members)) {
                g_node* m = r->member;
                if (m == target_ || m->is_settled() || r->suspended)
                    continue;
                const int k = m->kind();
                if (k != ZEM3_POINT && k != ZEM3_LINE && k != ZEM3_CYLINDER && k != ZEM3_SPHERE)
                    continue;
                const int next = make_auxiliary(m, list);
                if (s->classify(1) != -1) {
                    s->move(list, nullptr);
                    collection_state = next;
                    return 1;
                }
                if (constraint_) {
                    constraint_->destroy();
                    constraint_ = nullptr;
                }
                auxiliary_->destroy();
                auxiliary_ = nullptr;
                member_ = nullptr;
            }
        }
        for (g_node* g : {target_, ray_node_})
            g->move(list, nullptr);
        collection_state = 4;
        return 1;
    }
    case 2:
        replace_constraint(ZEM3_DISTANCE, auxiliary_, member_);
        collection_state = 3;
        member_->move(list, nullptr);
        return 1;
    case 4:
        ray_node_->move(list, nullptr);
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// group_drag_set

group_drag_set::group_drag_set(int mm, int n, g_node** nodes)
{
    minimum_move = mm;
    for (int i = 0; i < n; ++i)
        if (nodes[i]) {
            nodes_.push_back(nodes[i]);
            request.push_back(nodes[i]);
            nodes[i]->dragged = 1;
            if (!nodes[i]->has_internal_geometry() && !nodes[i]->is_engine_node())
                flagged_.push_back(nodes[i]);
        }
}

group_drag_set::~group_drag_set()
{
    // Only the application's nodes: the engine's own items are gone with the
    // evaluation that made them.
    for (g_node* g : flagged_)
        g->dragged = 0;
}

group_drag_set* group_drag_set::group_drag_set_from_list(int mm, int n, node_list_holder3*, int, g_node** nodes)
{
    return new group_drag_set(mm, n, nodes);
}

g_node* group_drag_set::item(int index) const
{
    return index >= 0 && index < count() ? nodes_[static_cast<std::size_t>(index)] : nullptr;
}

int group_drag_set::accepts(const g_node* g) const
{
    return !minimum_move && !nodes_.empty() && g->analysis_words[0] < nodes_[0]->analysis_words[0] ? 1 : 0;
}

void group_drag_set::finish()
{
    for (g_node* g : nodes_)
        if (g->radius_node)
            g->radius_node->set_status(g->status());
}

void group_drag_set::mark_distances()
{
    for (g_node* g : nodes_)
        g->mark_distances(1, g);
}

void group_drag_set::flip_signs()
{
    for (g_node* g : nodes_)
        g->flip_drag_sign();
}

g_node* group_drag_set::dragged_node() const
{
    g_node* g = item(0);
    return g && g->replacement ? g->replacement : g;
}

void group_drag_set::apply_transform(const rigid_transform3& motion, int)
{
    if (motion.is_identity() || nodes_.empty())
        return;
    if (!minimum_move) {
        std::vector<g_node*> moved;
        spread(nodes_, motion, 1, nullptr, nodes_[0]->analysis_words[0], &moved);
        follow_dragged_sets(moved, motion);
        return;
    }
    for (g_node* g : nodes_)
        if (g->is_settled() && g->dof() > 0)
            move_directly(g, motion);
}

int group_drag_set::matches(int mm, int n, g_node* const* nodes) const
{
    if (mm != minimum_move || n != static_cast<int>(request.size()))
        return 0;
    for (int i = 0; i < n; ++i)
        if (request[static_cast<std::size_t>(i)] != nodes[i])
            return 0;
    return 1;
}

int group_drag_set::any_blocked() const
{
    for (g_node* g : nodes_)
        if (!g->is_engine_node() && !g->has_internal_geometry() && g->is_blocked())
            return 1;
    return 0;
}
