/*
 * Gathers the nodes and constraints reachable from a seed into arrays of entries, measures and
 * orders them, and gives lookups between nodes, entries and variables. Gathering and pruning fix
 * the arrays; measuring then finds the size and centre that ordering, perturbing and the angle
 * factor depend on. A numbering stores the addresses of entries in the nodes, so the arrays must
 * not change until release_numbering has cleared those pointers. Aliases let one entry stand for
 * another, and the lookups resolve them through a signed code that covers members and boundary
 * alike.
 */
#include "numeric/subsystem/numeric_subsystem.h"

#include "geometry/geometry_object_closest.h"
#include "geometry/geometry_object_predicates.h"
#include "geometry/geometry_object_values.h"
#include "geometry/geometry_reports.h"
#include "geometry/parametric_curve.h"
#include "interface/zem_codes.h"
#include "linear/least_squares_step.h"
#include "linear/num_matrix.h"
#include "model/bounding_box.h"
#include "model/constraint_node.h"
#include "model/d_node.h"
#include "model/v_node.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/traversal_filters.h"
#include "model/node_geometry.h"
#include "model/node_mark.h"
#include "numeric/terms/constraint_term.h"

#include <cmath>

namespace {

constexpr double construction_angle_factor = 0.057295779513082325;  // 180 / (1000 pi)
constexpr double inverse_two_pi = 0.15915494309189535;
constexpr double rotation_step = 0.39269908169872414;  // pi / 8
constexpr double empty_box_size = 0.36;
constexpr double curve_centre_parameter = 0.69827;

double res_linear() { return active_settings().res_linear; }
double second_tolerance() { return active_settings().res_angular; }
// A length formed from the two resolutions: a linear one of 1e-8 and an angular one of 1e-11 give
// 1000. It serves as step scale and as upper bound in the ordering.
double res_size() { return res_linear() / second_tolerance(); }

void set_angle_factor(double value)
{
    // The factor lives in the current settings, not in the subsystem, so the subsystem constructed
    // or measured last decides it. Without settings the call does nothing.
    if (current_system::settings)
        current_system::settings->angle_scale = value;
}

// Rotation freedom by stored type, as the scratch record's reset reads it.
int rotation_index_of_type(int type)
{
    if (type == ZEM_LINE)
        return 1;
    if (type == ZEM_ELLIPSE || type == ZEM_PARAMETRIC || type == ZEM_SET)
        return 2;
    return -1;
}

template <class F>
void for_each_set_member(g_node* set, F f)
{
    ::member_list* list = set->member_list();
    if (!list)
        return;
    for (node_link* n = list->first(); n; n = n->next() == list->first() ? nullptr : n->next())
        f(static_cast<g_node*>(n));
}

// Calls f(end) for every rigid-set end holding an entry of a gathered d_node.
template <class F>
void for_each_set_end(std::vector<numeric_constraint_entry>& constraints, F f)
{
    for (numeric_constraint_entry& c : constraints) {
        d_node* d = c.constraint ? c.constraint->as_d_node() : nullptr;
        if (!d)
            continue;
        // An end shared by several constraints is passed once for each of them. f may clear
        // numeric_entry, as release_numbering does, and the end is then skipped on later visits.
        for (g_node* end : {d->first_g_node(), d->second_g_node()})
            if (end && end->kind() == ZEM_SET && end->numeric_entry)
                f(end);
    }
}

// The index of the member (a set member counting for its set) with the
// smallest value below bound, strictly smaller only; -1 when none.
template <class F>
int smallest_member(std::vector<numeric_geometry_entry>& members, double bound, F value_of)
{
    // bound shrinks with each hit and ties keep the earlier member: values 5, 3, 3 under a bound
    // of 4 give index 1. A null node, or one for which value_of fails, is passed over.
    int found = -1;
    for (int i = 0; i < static_cast<int>(members.size()); ++i) {
        auto test = [&](g_node* g) {
            double value = 0.0;
            if (g && value_of(g, value) && value < bound) {
                bound = value;
                found = i;
            }
        };
        g_node* g = members[i].node;
        if (g && g->kind() == ZEM_SET)
            for_each_set_member(g, test);
        else
            test(g);
    }
    return found;
}

int node_position(g_node* g, vector2& out)
{
    frustum_geometry* f = g->frustum();
    if (!f)
        return 0;
    f->position(out, 1);
    return 1;
}

}  // namespace

// geometry_variables

geometry_variables::geometry_variables(node_geometry* g) : geometry(g) { reset(); }

int geometry_variables::kind() const { return geometry ? geometry->type : geometry_type_none; }

int geometry_variables::geometry_kind() const { return geometry ? geometry->kind() : geometry_type_none; }

int geometry_variables::reset()
{
    // Each freedom steps by res_size except the rotation, where the kind has one: it steps by
    // scale * pi / 8, about 0.785 for a scale of 2. The return value is the index of that
    // rotation, or -1.
    const double step = res_size();
    for (int i = 0; i < 5; ++i) {
        partials[i] = 0.0;
        step_scales[i] = step;
    }
    const int r = rotation_index_of_type(kind());
    if (r >= 0)
        step_scales[r] = scale * rotation_step;
    parameter_derivative = 0.0;
    parameter_step_scale = 100.0;
    centre_only = 0;
    return r;
}

// numeric_geometry_entry

void numeric_geometry_entry::init(g_node* node_, int n, int base_code)
{
    node = node_;
    not_owner = 0;
    n = n > 0 ? n : 0;
    codes.assign(n, base_code);
    states.assign(n, base_code < 0 ? freedom_no_variable : freedom_free);
    opposite_rotation = 0;
    closeness = 0;
    alias = 0;
    node_geometry* g = node && !node->is_not_geometry() ? node->geometry.get() : nullptr;
    variables = new geometry_variables(g);
    // The result is never 0: base codes 0 and 4 give 1 and 5, and -1 stays -1, which leaves 0 free
    // to mean none. init allocates variables without freeing an earlier object, so an entry in use
    // must be released before it is set up again.
    first_variable = base_code >= 0 ? base_code + 1 : base_code;
}

void numeric_geometry_entry::release()
{
    // An entry with not_owner set drops its pointer and leaves the object to its owner. The null
    // set at the end lets release run twice.
    if (!not_owner) {
        codes.clear();
        states.clear();
        delete variables;
    }
    variables = nullptr;
}

int& numeric_geometry_entry::variable_slot(int i)
{
    // An entry without codes hands out scratch_, zeroed on each call, so a value written there
    // does not last. An index out of range falls back to slot 0, a real slot, whereas
    // freedom_state answers 0 for it.
    if (codes.empty()) {
        scratch_ = 0;
        return scratch_;
    }
    if (i < 0 || i >= freedom_count())
        i = 0;
    return codes[i];
}

int numeric_geometry_entry::freedom_state(int i) const
{
    return i >= 0 && i < static_cast<int>(states.size()) ? states[i] : 0;
}

void numeric_geometry_entry::set_freedom_state(int i, int s)
{
    if (i >= 0 && i < static_cast<int>(states.size()))
        states[i] = s;
}

// numeric_subsystem

numeric_subsystem::numeric_subsystem(g_node* seed_, int option_) : seed(seed_), option(option_)
{
    // A provisional factor from the tolerances, in force until measure_members replaces it with
    // one from the measured size.
    set_angle_factor(res_linear() * construction_angle_factor / second_tolerance());
}

numeric_subsystem::~numeric_subsystem()
{
    for (term_list* list : {&active_terms, &variable_terms, &inequality_terms, &objective_list})
        while (node_link* t = list->first())
            t->remove_and_delete();
}

void numeric_subsystem::fill_entries(std::vector<numeric_geometry_entry>& out, const pointer_stack& stack)
{
    // assign drops the previous entries, so pointers to them kept in the nodes must have been
    // cleared by release_numbering before.
    out.assign(stack.count(), numeric_geometry_entry());
    for (int i = 0; i < stack.count(); ++i) {
        g_node* g = nullptr;
        stack.get(g, i);
        out[i].node = g;
    }
}

void numeric_subsystem::fill_constraints(std::vector<numeric_constraint_entry>& out, const pointer_stack& stack)
{
    out.assign(stack.count(), numeric_constraint_entry());
    for (int i = 0; i < stack.count(); ++i)
        stack.get(out[i].constraint, i);
}

void numeric_subsystem::collect_members()
{
    subsystem_collect_filter filter(option == 0);
    if (seed) {
        seed->traverse(&filter, nullptr, 0);
        seed->end_traversal(&filter);
    }
    fill_entries(members, filter.members);
    fill_constraints(constraints, filter.constraints);
    fill_entries(boundary, filter.boundary);
    rings.assign(filter.rings.count(), nullptr);
    for (int i = 0; i < filter.rings.count(); ++i)
        filter.rings.get(rings[i], i);
    for (const numeric_constraint_entry& e : constraints)
        if (d_node* d = e.constraint ? e.constraint->as_d_node() : nullptr)
            if (d->is_drag_edge())
                variant = 1;
}

void local_numeric_subsystem::collect_members()
{
    // Works as a done flag: after one successful gathering a further call returns here and keeps
    // the lists. A failed chain returns before the flag is set, so the next call tries again.
    if (drag_as_equation)
        return;
    node_collection collection;
    const int selector = seed && seed->kind() == ZEM_LINE ? 3 : 1;
    if (!seed || !seed->collect_dof_chain(collection, selector))
        return;
    fill_entries(members, collection.nodes);
    fill_constraints(constraints, collection.constraints);
    fill_entries(boundary, collection.boundary_nodes);
    rings.clear();
    drag_as_equation = 1;
    if (!keep_first_angular)
        return;
    std::vector<numeric_constraint_entry> kept;
    int angular_kept = 0;
    // The first angular constraint stays and later ones go: angular, distance, angular leaves the
    // first two.
    for (const numeric_constraint_entry& e : constraints) {
        d_node* d = e.constraint ? e.constraint->as_d_node() : nullptr;
        if (d && d->is_angular()) {
            if (angular_kept)
                continue;
            angular_kept = 1;
        }
        kept.push_back(e);
    }
    constraints.swap(kept);
}

void numeric_subsystem::prune_members()
{
    std::vector<numeric_geometry_entry> kept;
    // members_all_in is given this subsystem, so members stays whole until the loop is over and
    // the survivors are swapped in afterwards.
    for (numeric_geometry_entry& e : members)
        if (!(e.node && e.node->is_distance_group() &&
              !static_cast<distance_group_node*>(e.node)->members_all_in(*this)))
            kept.push_back(e);
    members.swap(kept);
    if (rings.empty())
        return;
    node_mark mark;
    const std::uint32_t bit = mark.bit();
    for (d_node* d : rings)
        d->marks |= bit;
    std::vector<d_node*> remaining;
    pointer_stack to_add;
    for (d_node* d : rings) {
        d_node* next = d->ring_next();
        // With option set, a ring whose successor was not gathered becomes an ordinary constraint.
        // Its bit goes at once, so a ring later in the list that leads to it follows as well.
        if (option && next && !(next->marks & bit)) {
            d->marks &= ~bit;
            to_add.push(d);
        } else {
            remaining.push_back(d);
        }
    }
    for (d_node* d : remaining)
        d->marks &= ~bit;
    rings.swap(remaining);
    d_node* d = nullptr;
    // The stack turns the order round: d1, d2 pushed are appended as d2, d1. Growing constraints
    // may move its entries, so this has to precede a numbering that stores their addresses.
    while (to_add.pop(d)) {
        numeric_constraint_entry e;
        e.constraint = d;
        constraints.push_back(e);
    }
    mark.release();
}

void numeric_subsystem::measure_members()
{
    bounding_box box;
    box.clear();
    int point_like = 0;
    auto add_node = [&](g_node* g, auto& self) -> void {
        if (!g)
            return;
        const int k = g->kind();
        if (k == ZEM_SET) {
            for_each_set_member(g, [&](g_node* m) { self(m, self); });
        } else if (k == ZEM_POINT || k == ZEM_CIRCLE || k == ZEM_ELLIPSE || k == ZEM_PARAMETRIC ||
                   k == geometry_type_circle_variant) {
            ++point_like;
            add_geometry_to_box(g->geometry.get(), box);
        }
    };
    for (numeric_geometry_entry& e : members)
        add_node(e.node, add_node);
    for (numeric_geometry_entry& e : boundary)
        add_node(e.node, add_node);

    // Lines have no extent of their own, so they enter the box when geometry_flag is set and fewer
    // than two point-like nodes were found, through a point on each and the crossings of
    // neighbours.
    if (geometry_flag && point_like < 2) {
        auto add_line_point = [&](g_node* g) {
            if (g && g->kind() == ZEM_LINE)
                if (frustum_geometry* f = g->frustum()) {
                    vector2 p;
                    f->line_point(p, 1);
                    box.add_point(p);
                }
        };
        std::vector<g_node*> sequence;
        for (numeric_geometry_entry& e : members)
            add_line_point(e.node);
        for (numeric_geometry_entry& e : boundary)
            add_line_point(e.node);
        // The boundary goes in backwards and the members follow: b0, b1 and m0, m1 become b1, b0,
        // m0, m1, so the pairs intersected are b1 with b0, b0 with m0 and m0 with m1.
        for (int i = boundary_count() - 1; i >= 0; --i)
            sequence.push_back(boundary[i].node);
        for (numeric_geometry_entry& e : members)
            sequence.push_back(e.node);
        for (size_t i = 1; i < sequence.size(); ++i) {
            g_node* a = sequence[i - 1];
            g_node* b = sequence[i];
            if (a && b && a->kind() == ZEM_LINE && b->kind() == ZEM_LINE && a->frustum() && b->frustum()) {
                vector2 p;
                if (intersect_lines(*a->frustum(), *b->frustum(), p))
                    box.add_point(p);
            }
        }
    } else {
        for (numeric_geometry_entry& e : members)
            if (e.node && e.node->is_variable_node())
                add_geometry_to_box(e.node->geometry.get(), box);
        for (numeric_geometry_entry& e : boundary)
            if (e.node && e.node->is_variable_node())
                add_geometry_to_box(e.node->geometry.get(), box);
    }

    size = res_linear() * empty_box_size / second_tolerance();
    centre = vector2(0.0, 0.0);
    // The size above is 0.36 times res_size, and it stands when the box has fewer than two
    // distinct points. A box no larger than res_linear still gives its centre but keeps that size.
    if (box.has_several_points()) {
        if (box.size() > res_linear())
            size = box.size();
        centre = box.center();
    }
    set_angle_factor(size * inverse_two_pi);
    // The origin joins the box after size and centre are taken, so it counts in size_with_origin
    // alone.
    box.add_point(vector2(0.0, 0.0));
    size_with_origin = box.size();
}

void numeric_subsystem::order_members()
{
    const int n = member_count();
    if (boundary.empty() && n > 1) {
        const int anchor = smallest_member(members, res_size(), [this](g_node* g, double& value) {
            if (!g->has_center_point() || !g->frustum())
                return false;
            value = distance_to_geometry(centre, *g->frustum());
            return true;
        });
        // Nodes are swapped, not entries, so this belongs before the numbering fills the entries.
        // Index 0 is already in place and -1 means that none lay below the bound.
        if (anchor > 0)
            std::swap(members[0].node, members[anchor].node);
        const int found = smallest_member(members, res_size(), [](g_node* g, double& value) {
            if (!g->is_oriented() || !g->frustum())
                return false;
            vector2 dir;
            g->frustum()->direction(dir, 1);
            // The angle to the positive x axis: (1, 0) reads 0, (0, 1) reads pi / 2 and (-1, 0)
            // reads pi. The smallest goes to place 1, and a find at place 0 is left there so that
            // the anchor is not displaced.
            value = std::fabs(std::atan2(dir.y, dir.x));
            return true;
        });
        if (found > 1)
            std::swap(members[1].node, members[found].node);
    }
    if (boundary.size() <= 1) {
        double best = res_size();
        int found = -1;
        for (int i = 0; i < n; ++i) {
            g_node* g = members[i].node;
            frustum_geometry* f = g ? g->frustum() : nullptr;
            if (!f)
                continue;
            double value = 0.0;
            const int k = g->kind();
            if (k == ZEM_CIRCLE || k == geometry_type_circle_variant) {
                // A circle is considered when at least one of its entries fails circle_end_test;
                // without entries it is passed over.
                int failing = 0;
                for_each_entry(g->incidence.get(), [&](incidence_entry* e) {
                    if (!e->circle_end_test())
                        failing = 1;
                });
                if (!failing)
                    continue;
                value = f->circle_radius(1);
            } else if (k == ZEM_ELLIPSE) {
                value = f->ellipse_major_radius(1);
            } else {
                continue;
            }
            if (value < best) {
                best = value;
                found = i;
            }
        }
        if (found > 2)
            std::swap(members[2].node, members[found].node);
    }
}

void perturbation_transform(transform2& out, int k, double e, double size, const vector2& centre)
{
    // For k = 5 and e = 0.004, d is 1.5 and the turn 0.02 radians; the shift is about 0.0074 size
    // in x and 0.0045 size in y, and the scales are about 1.0056 and 1.0034. Nothing is random, so
    // a repeated analysis moves the members alike.
    const double d = 1.0 + 0.1 * k;
    const double angle = k * e;
    out.set_identity();
    out.rotate_about(centre, std::sin(angle), std::cos(angle));
    out.translate(vector2(1.23456789 * d * e * size, 1.87654321 * (2.1 - d) * e * size));
    out.scale1 = 1.0 + 0.92837465 * d * e;
    out.scale2 = 1.0 + 0.564378219 * d * e;
}

void numeric_subsystem::perturb(double f)
{
    const double e = f * 0.004;
    int k = 5;
    for (numeric_geometry_entry& m : members) {
        // k runs from 5 to 10 and then from 1 to 10 over and over, so the seventh member gets 1.
        // Staying within 10 keeps 2.1 - d at 0.1 or more, and the shift in y does not vanish.
        // Members skipped below still use up a value.
        if (k > 10)
            k = 1;
        if (m.node && m.node->kind() >= 0 && m.node->kind() <= 6) {
            transform2 t;
            perturbation_transform(t, k, e, size, centre);
            m.node->move_geometry(t);
        }
        ++k;
    }
}

void numeric_subsystem::set_rotation_centre(numeric_geometry_entry& entry, g_node* node)
{
    g_node* g = node ? node : entry.node;
    if (!g || !entry.variables)
        return;
    frustum_geometry* f = g->frustum();
    switch (g->kind()) {
    case ZEM_ELLIPSE:
        if (f)
            f->ellipse_center(entry.variables->centre, 1);
        break;
    case ZEM_PARAMETRIC:
        if (f) {
            double upper = 0.0, lower = 0.0;
            double t1 = 0.0, t2 = 0.0;
            // The centre is the midpoint of two samples. Limits of 0 and 10 give the parameters 0
            // and 6.9827; without limits they are 0 and 0.69827 of the period, a fraction that
            // keeps the second sample of a closed curve from falling back on the first.
            if (f->parametric_limits(&upper, &lower)) {
                t1 = upper;
                t2 = curve_centre_parameter * lower;
            } else {
                t2 = curve_centre_parameter * f->parametric_period();
            }
            vector2 p1, p2;
            f->parametric_evaluator(t1, &p1, nullptr, nullptr, 1);
            f->parametric_evaluator(t2, &p2, nullptr, nullptr, 1);
            entry.variables->centre = vector2((p1.x + p2.x) * 0.5, (p1.y + p2.y) * 0.5);
        }
        break;
    case ZEM_SET: {
        vector2 sum(0.0, 0.0);
        int count = 0;
        for_each_set_member(g, [&](g_node* m) {
            vector2 p;
            if (node_position(m, p)) {
                sum = vector2(sum.x + p.x, sum.y + p.y);
                ++count;
            }
        });
        // The average covers the set members that have a position; when none has one, the centre
        // stays as it was.
        if (count)
            entry.variables->centre = vector2(sum.x / count, sum.y / count);
        break;
    }
    default:
        break;
    }
}

void numeric_subsystem::set_rotation_centres()
{
    for (numeric_geometry_entry& e : members)
        set_rotation_centre(e);
    for_each_set_end(constraints, [this](g_node* end) {
        set_rotation_centre(*static_cast<numeric_geometry_entry*>(end->numeric_entry), end);
    });
}

void numeric_subsystem::release_numbering()
{
    auto owned = [this](void* p) {
        for (auto* list : {&members, &boundary})
            for (numeric_geometry_entry& e : *list)
                if (p == &e)
                    return true;
        return false;
    };
    // Heap entries the numbering made for set ends belong to no array.
    for_each_set_end(constraints, [&owned](g_node* end) {
        // Entries inside the two arrays are told apart by address and left to the loop below. A
        // set at the end of several constraints is visited again, and the null written after the
        // delete keeps its entry from being freed twice.
        if (owned(end->numeric_entry))
            return;
        auto* heap = static_cast<numeric_geometry_entry*>(end->numeric_entry);
        heap->release();
        delete heap;
        end->numeric_entry = nullptr;
    });
    for (auto* list : {&members, &boundary})
        for (numeric_geometry_entry& e : *list) {
            e.release();
            if (e.node)
                e.node->numeric_entry = nullptr;
        }
    for (numeric_constraint_entry& c : constraints)
        if (c.constraint)
            c.constraint->numeric_link = nullptr;
}

// Freedom table

int numeric_subsystem::freedom_count(int kind)
{
    static const int counts[10] = {2, 2, 3, 5, 3, 3, 2, 1, 0, 0};
    return kind >= 0 && kind < 10 ? counts[kind] : 0;
}

int numeric_subsystem::rotation_freedom(int kind)
{
    if (kind == ZEM_LINE)
        return 1;
    if (kind == ZEM_ELLIPSE || kind == ZEM_PARAMETRIC || kind == ZEM_SET)
        return 2;
    return -1;
}

int numeric_subsystem::is_position_freedom(int kind, int i)
{
    if (kind == ZEM_LINE)
        return i == 0;
    if (kind == ZEM_POINT || (kind >= 2 && kind <= 6))
        return i == 0 || i == 1;
    return 0;
}

int numeric_subsystem::radius_freedom(int kind)
{
    // -1 says that the kind has no such freedom, so the result needs a test before it serves as an
    // index.
    return kind == ZEM_CIRCLE ? 2 : kind == ZEM_ELLIPSE ? 3 : -1;
}

int numeric_subsystem::minor_radius_freedom(int kind) { return kind == ZEM_ELLIPSE ? 4 : -1; }

// Lookups

int numeric_subsystem::contains_geometry(const g_node* node, int with_boundary) const
{
    for (const numeric_geometry_entry& e : members)
        if (e.node == node)
            return 1;
    if (with_boundary)
        for (const numeric_geometry_entry& e : boundary)
            if (e.node == node)
                return 1;
    return 0;
}

int numeric_subsystem::contains_constraint(const constraint_node* c) const
{
    for (const numeric_constraint_entry& e : constraints)
        if (e.constraint == c)
            return 1;
    return 0;
}

numeric_geometry_entry* numeric_subsystem::entry_by_code(int code)
{
    // Codes are 1-based for members and negative for the boundary: 1 is members[0], -1 is
    // boundary[0] and -2 is boundary[1]. Code 0 and codes past the end give null.
    if (code > 0)
        return code - 1 < member_count() ? &members[code - 1] : nullptr;
    if (code < 0)
        return ~code < boundary_count() ? &boundary[~code] : nullptr;
    return nullptr;
}

g_node* numeric_subsystem::representative(g_node* node)
{
    if (!node || node->owner_node())
        return node;
    auto* e = static_cast<numeric_geometry_entry*>(node->numeric_entry);
    // One step of alias is followed, not a chain, and an alias that names no entry leaves the node
    // to stand for itself, as an owned node does.
    if (e && e->alias)
        if (numeric_geometry_entry* a = entry_by_code(e->alias))
            return a->node;
    return node;
}

g_node* numeric_subsystem::member_representative(int i)
{
    if (i < 0 || i >= member_count())
        return nullptr;
    if (members[i].alias)
        if (numeric_geometry_entry* a = entry_by_code(members[i].alias))
            return a->node;
    return members[i].node;
}

numeric_geometry_entry* numeric_subsystem::entry_of(g_node* node)
{
    if (!node)
        return nullptr;
    if (g_node* owner = node->owner_node()) {
        // A member without an entry of its own moves with its owner.
        if (node->is_not_geometry() || node->fixing != FIXING_FREE || !node->numeric_entry)
            return static_cast<numeric_geometry_entry*>(owner->numeric_entry);
        return static_cast<numeric_geometry_entry*>(node->numeric_entry);
    }
    auto* e = static_cast<numeric_geometry_entry*>(node->numeric_entry);
    if (e && e->alias)
        if (numeric_geometry_entry* a = entry_by_code(e->alias))
            return a;
    return e;
}

int numeric_subsystem::first_variable_code(g_node* node)
{
    auto* e = node ? static_cast<numeric_geometry_entry*>(node->numeric_entry) : nullptr;
    // 0 means that the node has no entry, a value init does not give to first_variable. Aliases
    // are not followed here.
    return e ? e->first_variable : 0;
}

geometry_variables* numeric_subsystem::variables_of(g_node* node)
{
    auto* e = node ? static_cast<numeric_geometry_entry*>(node->numeric_entry) : nullptr;
    return e ? e->variables : nullptr;
}

constraint_term* numeric_subsystem::objective_term() const
{
    return static_cast<constraint_term*>(objective_list.first());
}
