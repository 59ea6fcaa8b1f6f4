// Drag, move and incremental solving. A drag holds each dragged free point
// or circle centre by a fixed partner point at its target, joined to it by a
// drag edge: the constructions pull it as near the partner as the other
// constraints allow, and a numeric part that holds the edge makes it the
// objective of its constrained driver. A translated line is held parallel to
// a fixed direction line; a free circle given a new radius is held by a
// radius dimension of the engine's own that takes the value, so that circles
// of equal radius follow it whichever is dragged. A hold that over-defines its
// geometry is left out and the drag analysed again; geometry without one
// moves itself. The holds stay while the same geometry is dragged again with
// the same key, so that the next drag only moves the partners and solves
// again on the kept analysis; the reset that starts any other evaluation
// removes them. A move places the given geometry first and solves the rest
// around it. The saved-values bookkeeping keeps the change marks of edited
// constraints and runs the incremental pass of a kept-analysis re-evaluation.

#include "constructive/composites/merged_cluster_nodes.h"
#include "interface/zem_codes.h"
#include "model/abort_poll.h"
#include "model/constraint_node.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/dimension_end.h"
#include "model/e_node.h"
#include "model/engine_settings.h"
#include "model/equation_term.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/internal_dimension.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/system_core.h"
#include "model/system_state.h"
#include "model/transform2.h"
#include "model/vector2.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int type_general = 0;
constexpr int type_translation = 1;
constexpr int type_radius = 2;
constexpr int type_major_radius = 3;
constexpr int type_minor_radius = 4;
constexpr int type_unchanged = 5;
constexpr int type_transform_and_radius = 6;
constexpr int type_transform = 7;

constexpr double trial_offset_factor = 1.92837465;

double res_linear() { return active_settings().res_linear; }
double res_angular() { return active_settings().res_angular; }

int is_circle_kind(int k) { return k == ZEM_CIRCLE || k == 6; }
int is_transform_type(int type)
{
    return type == type_general || type == type_translation || type == type_transform_and_radius ||
           type == type_transform;
}

// Whether nothing fixes the radius of circle c: no circle of its class of
// equal radii is fixed or carries a radius dimension.
bool radius_is_free(g_node* c)
{
    std::vector<g_node*> seen{c};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        g_node* g = seen[i];
        if (g->is_fixed())
            return false;
        bool held = false;
        for_each_entry(g->second_incidence.get(), [&](incidence_entry* e) {
            if (r_node* r = e->constraint ? e->constraint->as_r_node() : nullptr; r && r->d_type == ZEM_RADIUS)
                held = true;
        });
        if (held)
            return false;
        for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) {
            d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
            g_node* far = e->other_node();
            if (d && d->d_type == ZEM_EQUAL_RADIUS && far && std::find(seen.begin(), seen.end(), far) == seen.end())
                seen.push_back(far);
        });
    }
    return true;
}

// Whether a drag of n by type stages its holds: geometry the released holds
// below do not take (a line moved by more than a translation, an ellipse, a
// parametric curve, a circle given a transform).
bool stages_holds(g_node* n, int type, int translated_lines)
{
    if (type == type_transform_and_radius && is_circle_kind(n->kind()))
        return true;
    if (!is_transform_type(type) || type == type_transform_and_radius)
        return false;
    const int k = n->kind();
    if (k == ZEM_SET)
        return true;
    if (k == ZEM_LINE)
        return type != type_translation || (translated_lines && !n->owner_node());
    return k == ZEM_ELLIPSE || k == ZEM_PARAMETRIC || is_circle_kind(k);
}

// A translated line placed first is staged as by a general drag: fixed for
// the analysis, then held by a line partner released in turn; its transform
// stays the translation, so it keeps its direction.
int staging_type(g_node* n, int type, int translated_lines)
{
    return translated_lines && type == type_translation && n->kind() == ZEM_LINE && !n->owner_node() ? type_general
                                                                                                     : type;
}

// Whether any geometry of the lists is left not consistent (a part whose
// solve failed).
bool any_not_consistent(std::initializer_list<g_node_list*> lists)
{
    bool found = false;
    for (g_node_list* l : lists)
        l->for_each_recursive([&](g_node* g) {
            if (g->status == 5)
                found = true;
        });
    return found;
}

// Whether a replica of point or circle n stands apart from it: its place
// (a circle's centre) or a circle's radius differs.
bool parted_from(g_node* replica, g_node* n)
{
    frustum_geometry* r = replica->frustum();
    frustum_geometry* f = n->frustum();
    const int k = n->kind();
    if (!r || !f || (k != ZEM_POINT && !is_circle_kind(k)))
        return false;
    vector2 a, b;
    r->position(a, 1);
    f->position(b, 1);
    return (a - b).length() > res_linear() ||
           (is_circle_kind(k) && std::fabs(r->circle_radius(1) - f->circle_radius(1)) > res_linear());
}

// Whether the solve left n, or a replica standing for it on a cut side (a
// copy whose sources lead to n), not consistent or unsolved, or left such a
// replica apart from n: the part its constraints lie in failed there,
// wherever n itself was placed.
bool part_failed(g_node* n, std::initializer_list<g_node_list*> lists)
{
    if (n->status == 5 || n->status == 6)
        return true;
    bool found = false;
    for (g_node_list* l : lists)
        l->for_each_recursive([&](g_node* g) {
            if (found || g == n || !g->source_node())
                return;
            for (g_node* s = g->source_node(); s && s != g; s = s->source_node())
                if (s == n) {
                    found = g->status == 5 || g->status == 6 || parted_from(g, n);
                    break;
                }
        });
    return found;
}

// Whether a drag moves n itself: it has no partner, or its staged holds left
// a partner that holds nothing.
bool moves_itself(g_node* n)
{
    g_node* p = n->drag_partner();
    return !p || (n->drag_data && n->drag_data->staged && !(p->incidence && p->incidence->first_entry()));
}

// Whether a dragged member of a set is held by a partner of its own, the
// set moved with it through the member: a free point member of a free set
// that is no member itself and holds no fixed member. Any other member moves
// only with its set, which takes the drag.
bool held_as_member(g_node* n)
{
    g_node* set = n->owner_node();
    if (!set || set->kind() != ZEM_SET || set->owner_node() || n->kind() != ZEM_POINT || n->is_fixed() ||
        n->is_frozen() || set->is_fixed() || set->is_frozen())
        return false;
    bool fixed_member = false;
    if (::member_list* members = set->member_list())
        members->for_each([&](node_link* m) {
            if (static_cast<g_node*>(m)->is_fixed())
                fixed_member = true;
        });
    return !fixed_member;
}

// The requested transform of geometry i, or false without one.
bool requested(double (**matrices)[3], int i, transform2& out)
{
    if (!matrices || !matrices[i])
        return false;
    out = transform2();
    out.from_matrix(&matrices[i][0][0], nullptr, nullptr);
    return true;
}

vector2 position_of(g_node* g, int apply)
{
    vector2 p;
    if (frustum_geometry* f = g ? g->frustum() : nullptr)
        f->position(p, apply);
    return p;
}

vector2 direction_of(g_node* g, int apply)
{
    vector2 d;
    if (frustum_geometry* f = g ? g->frustum() : nullptr)
        f->direction(d, apply);
    return d;
}

// A translation drag keeps the orientation: the rotation is taken out.
transform2 for_type(const transform2& t, int type)
{
    if (type != type_translation)
        return t;
    transform2 shift;
    shift.translate(vector2(t.tx, t.ty));
    return shift;
}

// The radius a drag of g by type gives a new value, as g stands (0 when
// the type gives none).
double radius_of(g_node* g, int type)
{
    frustum_geometry* f = g->frustum();
    if (!f)
        return 0.0;
    if (g->kind() == ZEM_ELLIPSE)
        return type == type_major_radius ? f->ellipse_major_radius(0)
               : type == type_minor_radius ? f->ellipse_minor_radius(0)
                                           : 0.0;
    return is_circle_kind(g->kind()) && (type == type_radius || type == type_transform_and_radius)
               ? f->circle_radius(0)
               : 0.0;
}

// Whether the geometry reached what the specific drag asked of it, from
// where it was when the drag began (when given; else its analysed place).
bool reached(g_node* g, int type, const transform2* t, const double* value, const vector2* from = nullptr,
             const vector2* from_direction = nullptr)
{
    const int k = g->kind();
    if (k == ZEM_SET) {
        // A set reaches the transform when each of its members does (a set
        // is always analysed afresh, so its members' analysed places hold).
        bool all = true;
        if (::member_list* members = g->member_list())
            members->for_each([&](node_link* n) {
                auto* m = static_cast<g_node*>(n);
                if (all && m->kind() != ZEM_SET && !reached(m, type, t, nullptr))
                    all = false;
            });
        return all;
    }
    if ((type == type_general || type == type_translation || type == type_transform ||
         type == type_transform_and_radius) &&
        t) {
        const transform2 m = for_type(*t, type);
        vector2 want = from ? *from : position_of(g, 0);
        m.apply_to_point(want);
        vector2 wd = from_direction ? *from_direction : direction_of(g, 0);
        m.apply_to_direction(wd);
        const vector2 got = position_of(g, 1);
        if (k == ZEM_LINE) {
            // A line may end anywhere along itself: only its offset and its
            // direction count.
            const vector2 d = direction_of(g, 1);
            if (std::fabs(d.cross(wd)) > res_angular() || std::fabs((got - want).cross(d)) > res_linear())
                return false;
        } else {
            if ((got - want).length() > res_linear())
                return false;
            if (k != ZEM_POINT && !is_circle_kind(k) && std::fabs(direction_of(g, 1).cross(wd)) > res_angular())
                return false;
        }
    }
    frustum_geometry* f = g->frustum();
    if (!f || !value)
        return true;
    if ((type == type_radius || type == type_transform_and_radius) && is_circle_kind(k))
        return std::fabs(f->circle_radius(1) - *value) <= res_linear();
    if (type == type_major_radius && k == ZEM_ELLIPSE)
        return std::fabs(f->ellipse_major_radius(1) - *value) <= res_linear();
    if (type == type_minor_radius && k == ZEM_ELLIPSE)
        return std::fabs(f->ellipse_minor_radius(1) - *value) <= res_linear();
    return true;
}

}  // namespace

// The first form: one matrix for every geometry, continue key 1.
int system_core::transform_and_evaluate(int count, g_node** nodes, double (*matrix)[3], double* values, int option,
                                        ZEM_drag_res* result, int mode)
{
    if (abort_poll(1))
        return 0;
    std::vector<double (*)[3]> matrices(count > 0 ? static_cast<std::size_t>(count) : 0, matrix);
    std::vector<int> types(matrices.size(), type_transform);
    for (int i = 0; i < count; ++i)
        if (nodes && nodes[i] && is_circle_kind(nodes[i]->kind()) && values && values[i] > res_linear())
            types[i] = matrix ? type_transform_and_radius : type_radius;
    return drag_and_evaluate(count, nodes, matrices.empty() ? nullptr : matrices.data(), values, types.data(), option,
                             result, mode, 1);
}

int system_core::transform_and_evaluate2(int count, g_node** nodes, double (**matrices)[3], double* values, int option,
                                         ZEM_drag_res* result, int mode)
{
    std::vector<int> types(count > 0 ? static_cast<std::size_t>(count) : 0, type_transform);
    for (int i = 0; i < count; ++i)
        if (nodes && nodes[i] && is_circle_kind(nodes[i]->kind()) && values && values[i] > res_linear())
            types[i] = matrices && matrices[i] ? type_transform_and_radius : type_radius;
    return drag_and_evaluate(count, nodes, matrices, values, types.data(), option, result, mode, 0);
}

int system_core::transform_and_evaluate3(int count, g_node** nodes, double (**matrices)[3], double* values,
                                         const ZEM_drag_trans* drag_trans, int option, ZEM_drag_res* result, int mode)
{
    std::vector<int> types(count > 0 ? static_cast<std::size_t>(count) : 0, type_transform);
    for (int i = 0; i < count && drag_trans; ++i)
        types[i] = drag_trans[i] >= type_general && drag_trans[i] <= type_minor_radius ? drag_trans[i] : type_general;
    return drag_and_evaluate(count, nodes, matrices, values, types.data(), option, result, mode, 0);
}

int system_core::drag_and_evaluate(int count, g_node** nodes, double (**matrices)[3], double* values, const int* types,
                                   int option, ZEM_drag_res* result, int mode, int key)
{
    if (abort_poll(1))
        return 0;
    // A drag moves geometry but leaves how far each is defined as the last
    // classification found it while that analysis holds (any edit resets
    // it; the solve mode does not change it): the geometry it found well
    // defined reads so again after the solve.
    std::vector<g_node*> well_defined;
    if (analysis_state == 1)
        for (g_node_list* l : {&geometry_list, &work_lists[0], &work_lists[1], &work_lists[2], &fourth_work_list})
            l->for_each_recursive([&](g_node* g) {
                if (!g->geometry_is_fixed() && g->g_status() == G_WELL_DEFINED)
                    well_defined.push_back(g);
            });
    // A translated line is first placed before what hangs on it, at its
    // target; where the rest cannot follow it there, the drag is made again
    // with the line moving itself, and its constraints place it as near as
    // they allow (where it was, when they hold it there).
    // A staged hold a numeric part solves by can leave that part without a
    // solution at the target (a centre held exactly where the direction
    // line turned the ellipse): a drag that need not reach its target is
    // made again without that geometry's holds, so that it moves itself and
    // the part solves from where it moved.
    int again = 0;
    std::vector<char> left_out(count > 0 ? static_cast<std::size_t>(count) : 0, 0);
    const int reused = drag_pass(count, nodes, matrices, values, types, option, result, mode, key, 1, well_defined,
                                 &again, &left_out);
    if (!again)
        return reused;
    drag_key = -1;
    return drag_pass(count, nodes, matrices, values, types, option, result, mode, key, again & 1 ? 0 : 1,
                     well_defined, nullptr, &left_out);
}

int system_core::drag_pass(int count, g_node** nodes, double (**matrices)[3], double* values, const int* types,
                           int option, ZEM_drag_res* result, int mode, int key, int translated_lines,
                           const std::vector<g_node*>& well_defined, int* again_without,
                           std::vector<char>* left_out)
{
    if (mode != solve_mode)
        reset_system(0, 0, 1);
    solve_mode = mode;
    if (result)
        *result = ZEM_DRAG_FAILED;
    deduction_stale = 1;
    for (int i = 0; i < count; ++i)
        if (!nodes || !nodes[i])
            return 0;
    // A point member of a free set is held at its target by a partner of
    // its own, so that the set follows the point as far as the set's
    // constraints allow. Any other member of a rigid set moves only with its
    // set: the set takes the drag (the same rigid motion takes the member
    // where it was asked).
    std::vector<g_node*> dragged(nodes, nodes + (count > 0 ? count : 0));
    for (int i = 0; i < count; ++i)
        if ((types[i] == type_general || types[i] == type_translation || types[i] == type_transform) &&
            !held_as_member(dragged[i]))
            for (g_node* o = dragged[i]->owner_node(); o && o->kind() == ZEM_SET; o = o->owner_node())
                dragged[i] = o;
    nodes = dragged.data();

    // A drag of the same geometry with the same key goes on from the analysis
    // the last one left: the partners move, the rest is solved again.
    bool continuing = evaluation_state == 3 && analysis_state == 1 && key == drag_key && count == drag_count &&
                      count > 0 && same_moved_geometries(count, nodes);
    // The kept analysis holds the geometry as it was analysed: only a
    // partner carries a move from where the last drag left the geometry, so
    // geometry that moves itself is analysed afresh.
    for (int i = 0; continuing && i < count; ++i) {
        transform2 t;
        if (nodes[i]->drag_state() == 0 ||
            (nodes[i]->drag_state() != 4 && moves_itself(nodes[i]) && requested(matrices, i, t)))
            continuing = false;
    }
    drag_key = key;
    drag_count = count;
    std::vector<g_node*> partners(count > 0 ? static_cast<std::size_t>(count) : 0, nullptr);
    for (int i = 0; continuing && i < count; ++i)
        partners[i] = nodes[i]->drag_partner();

    // Where the geometry is now: what the requested transforms move.
    std::vector<vector2> at_entry(partners.size()), direction_at_entry(partners.size());
    for (int i = 0; i < count; ++i) {
        at_entry[i] = position_of(nodes[i], 0);
        direction_at_entry[i] = direction_of(nodes[i], 0);
    }
    // A hold that over-defines its geometry (a point or radius already fixed
    // by its constraints) is left out, and the drag analysed again without it.
    std::vector<char> unheld(partners.size(), 0), held(partners.size(), 0), staged(partners.size(), 0);
    if (left_out && left_out->size() == unheld.size())
        unheld = *left_out;
    // Geometry the last classification found well defined cannot move: a
    // hold on it over-defines it or what the analysis then places from it
    // (a staged circle is fixed for the analysis, so that its well-defined
    // centre point would read over defined with its constraints).
    for (int i = 0; i < count; ++i)
        if (std::find(well_defined.begin(), well_defined.end(), nodes[i]) != well_defined.end())
            unheld[i] = 1;
    // A continued drag keeps the holds its analysis staged, so that its
    // direction line turns with the drag as at the first one.
    for (int i = 0; continuing && i < count; ++i)
        staged[i] = nodes[i]->drag_data && nodes[i]->drag_data->staged;
    // The staging may fix a dragged geometry for the analysis; its releases
    // free it again, and whatever way the drag ends, none stays fixed.
    struct staged_fixing {
        std::vector<g_node*> nodes;
        ~staged_fixing()
        {
            for (g_node* n : nodes)
                if (n->fixing == FIXING_FIXED)
                    n->fixing = FIXING_FREE;
        }
    } staged_fixing_guard;
    std::vector<g_node*> directions(partners.size(), nullptr);
    int reused = 0;
    bool placed_first = false;
    int ok = 1;
    for (int attempt = 0;; ++attempt) {
    if (!continuing) {
        reset_system(0, 0, 1);
        if (geometry_list.empty() || count <= 0) {
            // Nothing to drag: nothing is set up, and no drag was carried out.
            drag_key = -1;
            return 0;
        }
        // The holds: a fixed partner point at each free dragged point, joined
        // by a drag edge, and a radius of the engine's own on a free circle
        // given a new radius; fixed geometry cannot be dragged.
        for (int i = 0; i < count; ++i) {
            g_node* n = nodes[i];
            const int k = n->kind();
            if (!n->is_fixed() && !n->is_frozen() && !unheld[i] && stages_holds(n, types[i], translated_lines)) {
                staged[i] = 1;
                staged_fixing_guard.nodes.push_back(n);
                continue;
            }
            if (n->is_fixed() || (n->owner_node() && !held_as_member(n)) || unheld[i])
                continue;
            if (is_transform_type(types[i]) &&
                (k == ZEM_POINT ||
                 (is_circle_kind(k) && types[i] != type_transform_and_radius && !n->centre_anchored()))) {
                auto* partner = new g_node(new point_geometry(position_of(n, 0)), &geometry_list, ZEM_POINT, 1);
                partner->reset_for_evaluation();
                partner->fixing = FIXING_FIXED;
                partners[i] = partner;
                held[i] = 1;
                g_node* end = k == ZEM_POINT ? n : n->new_centre_point(&internal_d_node_list);
                auto* edge =
                    new drag_edge(new internal_dimension(ZEM_DISTANCE, 0.0), end, partner, &internal_d_node_list);
                edge->reset();
            }
            if (values && is_circle_kind(k) && (types[i] == type_radius || types[i] == type_transform_and_radius) &&
                radius_is_free(n)) {
                auto* r = new r_node(&internal_r_node_list, n, ZEM_RADIUS, nullptr,
                                     new internal_dimension(ZEM_RADIUS, values[i]));
                r->reset();
                held[i] = 1;
            }
            if (types[i] == type_translation && k == ZEM_LINE) {
                // A translated line keeps its direction: a fixed line through
                // it, parallel to it.
                auto* direction = new g_node(new line_geometry(position_of(n, 0), direction_of(n, 0)), &geometry_list,
                                             ZEM_LINE, 1);
                direction->reset_for_evaluation();
                direction->fixing = FIXING_FIXED;
                directions[i] = direction;
                n->add_d(direction, ZEM_PARALLEL, &internal_d_node_list, nullptr, 0);
                held[i] = 1;
            }
        }
    }
    // The drag records, made once the work lists are rebuilt.
    auto record_holds = [&]() {
        for (int i = 0; i < count; ++i) {
            g_node* n = nodes[i];
            n->ensure_drag_data(types[i]);
            n->set_drag_state(n->is_fixed() ? 4 : 3);
            n->drag_data->staged = staged[i];
            n->drag_data->translated_first = staged[i] && staging_type(n, types[i], translated_lines) != types[i];
            if (g_node* partner = partners[i]) {
                partner->ensure_drag_data(types[i]);
                partner->set_drag_count(2);
                n->drag_data->partner = partner;
            }
            if (g_node* direction = directions[i]) {
                direction->ensure_drag_data(types[i]);
                direction->set_drag_count(2);
                n->drag_data->second_partner = direction;
            }
        }
    };

    // The partners take their targets before the analysis sees them.
    for (int i = 0; i < count; ++i) {
        transform2 t;
        point_geometry* at = partners[i] ? dynamic_cast<point_geometry*>(partners[i]->frustum()) : nullptr;
        if (at && requested(matrices, i, t)) {
            vector2 target = at_entry[i];
            for_type(t, types[i]).apply_to_point(target);
            at->point = target;
        }
    }

    if (continuing) {
        // The kept analysis, solved again from where the last drag left the
        // geometry: the statuses are kept for the report, the geometry read
        // again from the application.
        ok = !abort_poll(1);
        if (ok) {
            refused_marks_at_start = state->refused_marks;
            for (g_node_list* l : {&geometry_list, &work_lists[1], &work_lists[2], &fourth_work_list})
                l->save_status();
            for (node_list* l : {&d_node_list, &r_node_list, &e_node_list})
                constraint_list::save_status(*l);
            restart_kept_analysis();
        }
        reused = ok;
    } else {
        ok = begin_evaluation(1);
    }
    if (ok) {
        evaluation_state = 3;
        record_holds();
    }
    delete[] drag_nodes;
    delete[] drag_options;
    drag_nodes = new g_node*[count];
    drag_options = new int[count];
    for (int i = 0; i < count; ++i) {
        drag_nodes[i] = nodes[i];
        drag_options[i] = staged[i] ? staging_type(nodes[i], types[i], translated_lines) : types[i];
        placed_first = placed_first || drag_options[i] != types[i];
    }
    if (ok && !continuing) {
        ok = analyse_and_resolve(count, drag_nodes, option == ZEM_DRAG_GENERAL ? 0 : count, 0);
        if (!ok && abort_poll(0)) {
            for (int i = 0; i < count; ++i)
                if (staged[i])
                    nodes[i]->apply_drag_constraints(types[i]);
            abandon_evaluation();
            return 0;
        }
        ok = 1;
        bool again = false;
        for (int i = 0; i < count && attempt == 0; ++i) {
            g_node* n = nodes[i];
            r_node* radius = n->find_radius_r_node(ZEM_RADIUS);
            if ((held[i] || staged[i]) && ((n->status >= 1 && n->status <= 3) ||
                            (radius && radius->status >= 1 && radius->status <= 3))) {
                unheld[i] = 1;
                again = true;
            }
        }
        // Geometry the last classification found well defined that now
        // reads over defined is over-defined by the holds (a staged circle
        // fixed for the analysis over-defines the well-defined point its
        // centre is concentric with): every hold is left out.
        if (attempt == 0 && !again &&
            std::any_of(well_defined.begin(), well_defined.end(),
                        [](g_node* g) { return g->status >= 1 && g->status <= 3; }))
            for (int i = 0; i < count; ++i)
                if (held[i] || staged[i]) {
                    unheld[i] = 1;
                    again = true;
                }
        if (again) {
            for (int i = 0; i < count; ++i)
                if (staged[i] && nodes[i]->fixing == FIXING_FIXED)
                    nodes[i]->fixing = FIXING_FREE;
            reset_system(0, 1, 1);
            std::fill(partners.begin(), partners.end(), nullptr);
            std::fill(directions.begin(), directions.end(), nullptr);
            std::fill(held.begin(), held.end(), 0);
            std::fill(staged.begin(), staged.end(), 0);
            continue;
        }
        number_moved_geometries(count, nodes);
        if (option == ZEM_DRAG_GENERAL)
            for (int i = 0; i < count; ++i)
                if (nodes[i]->status != 7 && !nodes[i]->is_fixed()) {
                    finish_evaluation(nullptr);
                    return 0;
                }
    }
    break;
    }
    // The radii as they stand, for geometry left where it is.
    std::vector<double> radius_at_entry(partners.size(), 0.0);
    for (int i = 0; i < count && values; ++i)
        radius_at_entry[i] = radius_of(nodes[i], types[i]);
    // The drag chains are marked first: a set moves its members only when
    // marked. Geometry with a partner has its partner at the target; without
    // one it is moved itself and keeps the move unless its constraints place
    // it elsewhere. A new radius goes to the drag's radius when it has one,
    // else to the geometry. Geometry that stays takes no move: its partner
    // stands where it is, and its radius is kept.
    auto solve_dragged = [&](const std::vector<char>& stays) {
        if (!(prepare_solving() && set_node_transform_mode(1) >= 0 && clear_pass_marks()))
            return 0;
        for (int i = count - 1; i >= 0; --i)
            if (nodes[i]->drag_state() != 4)
                nodes[i]->mark_drag_chain(types[i]);
        for (int i = count - 1; i >= 0; --i) {
            g_node* n = nodes[i];
            if (n->drag_state() == 4)
                continue;
            transform2 t;
            const bool has = requested(matrices, i, t);
            if (stays[i]) {
                if (auto* at = partners[i] ? dynamic_cast<point_geometry*>(partners[i]->frustum()) : nullptr)
                    at->point = at_entry[i];
                t = transform2();
            }
            const transform2 moved = has ? for_type(t, types[i]) : transform2();
            n->drag(types[i], has ? &moved : nullptr,
                    !values ? nullptr : stays[i] && radius_at_entry[i] > 0.0 ? &radius_at_entry[i] : &values[i]);
        }
        return solve_nodes(0, 0);
    };
    // Every list the solve leaves geometry in, for the checks after it.
    const std::initializer_list<g_node_list*> lists = {&geometry_list, &work_lists[0], &work_lists[1], &work_lists[2],
                                                        &fourth_work_list};
    std::vector<char> stays(partners.size(), 0);
    ok = ok && solve_dragged(stays);
    if (ok && again_without) {
        // What hangs on a translated line placed first could not follow it
        // to its target, or the part a staged hold holds found no solution:
        // the caller drags again without placing the line first, or without
        // the holds of that geometry.
        if (placed_first && any_not_consistent(lists))
            *again_without |= 1;
        for (int i = 0; i < count && left_out && option != ZEM_DRAG_SPECIFIC; ++i)
            if (staged[i] && nodes[i]->status == 5 && nodes[i]->kind() != ZEM_SET) {
                (*left_out)[static_cast<std::size_t>(i)] = 1;
                *again_without |= 2;
            }
        if (*again_without) {
            reset_system(0, 1, 1);
            return 0;
        }
    }
    if (!ok) {
        // The holds go with the abandoned analysis; every status is unknown.
        abandon_evaluation();
        return 0;
    }

    std::vector<char> part_unsolved(partners.size(), 0);
    for (int i = 0; i < count; ++i)
        part_unsolved[i] = nodes[i]->drag_state() != 4 && part_failed(nodes[i], lists);
    int failed = 0;
    for (int i = 0; i < count && !failed; ++i) {
        g_node* n = nodes[i];
        // A part whose solve failed leaves its geometry not consistent (5)
        // or unsolved (6), held by a partner or not, or a replica of it on
        // the side of a cut that could not be placed onto it: its
        // constraints do not hold, so neither did the drag.
        if (n->drag_state() == 4 || part_unsolved[i] ||
            (n->status != 7 && n->status < 9 && !n->drag_partner()) ||
            (!n->drag_partner() && n->drag_chain_blocked(types[i])))
            failed = 1;
        transform2 t;
        const bool has = requested(matrices, i, t);
        if (!failed && option == ZEM_DRAG_SPECIFIC &&
            !reached(n, types[i], has ? &t : nullptr, values ? &values[i] : nullptr, &at_entry[i],
                     &direction_at_entry[i]))
            failed = 1;
    }
    // A dragged geometry whose part has no solution at the target (not
    // consistent or unsolved) was not moved, nor was anything of its part;
    // the statuses read for that part say so, not whether its constraints
    // hold where it stands. The kept analysis is solved again with that
    // geometry staying where it is (the rest dragged again as asked), so
    // that what the host then reads is what holds there.
    bool any_stays = false;
    for (int i = 0; i < count; ++i)
        if (part_unsolved[i])
            stays[i] = 1, any_stays = true;
    if (any_stays) {
        restart_kept_analysis();
        evaluation_state = 3;
        if (!solve_dragged(stays)) {
            abandon_evaluation();
            return 0;
        }
    }
    for (g_node* g : well_defined)
        if (g->status == 9)
            g->status = 8;
    int out = 0;
    if (!settle_moved_geometries(0, nullptr, 1) || !finish_evaluation(&out)) {
        abandon_evaluation();
        return 0;
    }
    analysis_state = 1;
    evaluation_state = 3;
    abort_poll(0);
    if (result)
        *result = failed || out ? ZEM_DRAG_FAILED : ZEM_DRAG_SUCCEEDED;
    return reused;
}

// The staged holds: made around the prune loop, released after the resolve
// loop one step at a time, the loop running again between steps. Geometry
// held in the released form above takes no part.
void system_core::stage_drags(int after_prune)
{
    for (int i = 0; i < drag_count && drag_nodes && drag_options; ++i) {
        g_node* n = drag_nodes[i];
        if (!n || !n->drag_data || !n->drag_data->staged)
            continue;
        if (after_prune)
            n->stage_drag_freedoms(drag_options[i]);
        else
            n->prepare_drag(n->drag_data->translated_first ? type_translation : drag_options[i],
                            drag_key == 1 ? 1 : 2);
    }
}

void system_core::apply_drag_options(int)
{
    // A node releases each of its holds once; the cap keeps a hold that
    // keeps answering "another remains" from looping.
    constexpr int release_limit = 8;
    for (int i = drag_count - 1; i >= 0 && drag_nodes && drag_options; --i) {
        g_node* n = drag_nodes[i];
        if (!n || !n->drag_data || !n->drag_data->staged)
            continue;
        // A set its holds over-define is not released from that state (its
        // members would be placed apart from it): the status stays, and the
        // drag is analysed again without the holds.
        if (n->kind() == ZEM_SET && n->status >= 1 && n->status <= 3)
            continue;
        for (int step = 0; step < release_limit; ++step) {
            const int r = n->apply_drag_option(drag_options[i], i == 0, &geometry_list);
            if (r == 0) {
                if (i == 0 && !resolve_loop(1))
                    return;
                break;
            }
            if (!resolve_loop(r == 2 && i == 0 ? 1 : 0))
                return;
            if (r != 1)
                break;
        }
    }
}

// Moves

void system_core::move_and_evaluate(int count, g_node** nodes, double (**matrices)[3], double* first, double* second,
                                    int mode)
{
    solve_mode = mode;
    deduction_stale = 1;
    if (abort_poll(1))
        return;
    const int ok = start_move(count, nodes, matrices, first, second) &&
                   analyse_and_resolve(count, drag_nodes, 0, 0) && mark_moved_geometries(count, drag_nodes) &&
                   prepare_solving();
    int solved = 0;
    if (ok) {
        refresh_unmoved();
        solved = set_node_transform_mode(2) >= 0 && clear_pass_marks();
        if (solved) {
            transform_dragged_geometries();
            solved = perturb(0) && solve_nodes(1, 0) && set_node_transform_mode(1) >= 0 && clear_pass_marks();
        }
        if (solved) {
            transform_dragged_geometries();
            solved = solve_nodes(0, 0) && classify_definedness(2) && settle_moved_geometries(0, nullptr, 1) &&
                     finish_evaluation(nullptr);
        }
    }
    if (!ok || !solved) {
        abandon_evaluation();
        return;
    }
    abort_poll(0);
}

int system_core::start_move(int count, g_node** nodes, double (**matrices)[3], double* first, double* second)
{
    reset_system(0, 0, 0);
    evaluation_state = 4;
    set_node_transform_mode(1);
    rebuild_work_lists();
    delete[] drag_nodes;
    delete[] drag_options;
    delete[] drag_transforms;
    drag_nodes = nullptr;
    drag_options = nullptr;
    drag_transforms = nullptr;
    drag_count = count > 0 ? count : 0;
    if (count <= 0)
        return 1;
    drag_nodes = new g_node*[count];
    drag_options = new int[count];
    drag_transforms = new transform2[count];
    for (int i = 0; i < count; ++i) {
        g_node* g = nodes ? nodes[i] : nullptr;
        drag_nodes[i] = g;
        const bool big1 = first && first[i] > res_linear();
        const bool big2 = second && second[i] > res_linear();
        transform2& t = drag_transforms[i];
        const bool has = requested(matrices, i, t);
        frustum_geometry* f = g ? g->frustum() : nullptr;
        const int k = g ? g->kind() : -1;
        int type = type_general;
        if (f && is_circle_kind(k) && big1) {
            const double r = f->circle_radius(0);
            if (r > 0.0)
                t.scale1 = first[i] / r;
            type = has ? type_transform_and_radius : type_radius;
        } else if (f && k == ZEM_ELLIPSE && (big1 || big2)) {
            if (big1 && f->ellipse_major_radius(0) > 0.0)
                t.scale1 = first[i] / f->ellipse_major_radius(0);
            if (big2 && f->ellipse_minor_radius(0) > 0.0)
                t.scale2 = second[i] / f->ellipse_minor_radius(0);
            type = has ? type_transform_and_radius : type_radius;
        } else if (k == ZEM_PARAMETRIC && !has) {
            type = type_unchanged;
        }
        drag_options[i] = type;
    }
    return 1;
}

void system_core::transform_dragged_geometries()
{
    for (int i = 0; i < drag_count && drag_nodes && drag_transforms; ++i)
        if (g_node* g = drag_nodes[i]; g && drag_options[i] != type_unchanged)
            g->move_geometry(drag_transforms[i]);
}

void system_core::refresh_unmoved()
{
    for (int i = 0; i < drag_count && drag_nodes && drag_options; ++i)
        if (g_node* g = drag_nodes[i]; g && drag_options[i] == type_unchanged)
            g->refresh_from_application();
}

void system_core::notify_dragged_geometries()
{
    for (int i = 0; i < drag_count && drag_nodes; ++i)
        if (g_node* g = drag_nodes[i])
            g->reset_geometry_transform();
}

// Saved values and the incremental pass

namespace {

template <class F>
void for_each_changed(system_core& core, F f)
{
    for (node_list* l : {&core.d_node_list, &core.r_node_list, &core.e_node_list})
        l->for_each([&](node_link* n) {
            auto* c = static_cast<constraint_node*>(n);
            if (c->change_level != 2)
                f(c);
        });
}

void set_trial_offset(constraint_node* c, double offset)
{
    if (e_node* e = c->as_e_node()) {
        if (e->equation)
            e->equation->offset = offset;
        return;
    }
    if (c->end_object)
        c->end_object->offset = offset;
}

void restore_levels(system_core& core, int flag)
{
    for (node_list* l : {&core.d_node_list, &core.r_node_list, &core.e_node_list})
        constraint_list::restore_change_level(*l, flag);
    for (g_node_list* l : {&core.geometry_list, &core.work_lists[1], &core.work_lists[2]})
        l->restore_change_level(flag);
}

void set_flags(g_node_list& list, int value)
{
    list.for_each([&](node_link* n) { static_cast<g_node*>(n)->incremental_flag = value; });
}

}  // namespace

void system_core::settle_saved_values(int kept_analysis)
{
    if (saved_values_state == 0)
        return;
    if (!kept_analysis) {
        drop_saved_values();
        return;
    }
    if (saved_values_state == 2) {
        restore_levels(*this, 1);
        saved_values_state = 0;
    } else if (saved_values_state == 3) {
        restore_levels(*this, 1);
        saved_values_state = 1;
    }
}

void system_core::drop_saved_values()
{
    kept_solutions.clear();
    set_flags(work_lists[1], 0);
    incremental_state = 0;
    if (saved_values_state != 0) {
        restore_levels(*this, 0);
        saved_values_state = 0;
    }
}

void system_core::offset_changed_constraints(double scale)
{
    int c = 1;
    const double b = res_linear() / std::sqrt(res_angular());
    for_each_changed(*this, [&](constraint_node* n) {
        set_trial_offset(n, scale * (1.0 + 0.1 * c) * b * trial_offset_factor);
        c = c == 11 ? 1 : c + 1;
    });
}

namespace {

// A node whose solve moves nothing but its own geometry, so that one
// transform is its whole solution: a free point, line, circle or curve
// placed by its own constraints, outside every set and composite.
frustum_geometry* own_geometry(g_node* g)
{
    if (g->is_not_geometry() || g->is_variable_node() || g->is_merged() || g->composite_kind() != 0 ||
        g->composite || g->member_list() || g->geometry_is_fixed())
        return nullptr;
    frustum_geometry* f = g->frustum();
    return f && f->active_transform() ? f : nullptr;
}

int same_transform(const transform2& a, const transform2& b)
{
    const engine_settings& s = active_settings();
    const double dx = a.tx - b.tx, dy = a.ty - b.ty;
    return std::fabs(a.cos - b.cos) < s.small_tolerance && std::fabs(a.sin - b.sin) < s.small_tolerance &&
           std::fabs(a.scale1 - b.scale1) < s.small_tolerance && std::fabs(a.scale2 - b.scale2) < s.small_tolerance &&
           dx * dx + dy * dy < s.size_tolerance * s.size_tolerance;
}

int same_order(const std::vector<std::pair<g_node*, transform2>>& kept, const std::vector<g_node*>& order)
{
    if (kept.size() != order.size())
        return 0;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (kept[i].first != order[i])
            return 0;
    return 1;
}

}  // namespace

// Each node in solving order, as solve_nodes solves them, with what it
// answered (-1 on an abort, which ends the pass).
template <class F>
int system_core::solve_in_order(const std::vector<g_node*>& order, int flag, F after)
{
    incremental_flag = 1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (abort_poll(0))
            return 0;
        const int r = solve_node(order[i], 1, flag);
        if (r < 0)
            return 0;
        incremental_flag = r != 0 && incremental_flag != 0;
        after(i, r);
    }
    return 1;
}

int system_core::re_evaluate_stage()
{
    // The last pass's order holds while the list it was the order of holds
    // the same nodes in the same order.
    const int order_kept = incremental_state == 1 && kept_order_listed && !kept_solutions.empty() &&
                           kept_order_changes == work_lists[1].changes();
    std::vector<g_node*> order;
    if (!order_kept)
        order = solving_order(work_lists[1]);
    // Without the last solution the nodes that keep theirs have none to keep.
    if (incremental_state == 1 && !order_kept && !same_order(kept_solutions, order))
        incremental_state = 2;
    // Nodes that keep the solution the last pass left them stand where the
    // last evaluation checked them when that evaluation was this pass's
    // predecessor.
    const int reuses_last_pass = incremental_state == 1;
    if (incremental_state == 0 || incremental_state == 2) {
        set_flags(work_lists[1], 0);
        // The present values first: what every node solves to. The start
        // geometry is not that solution (each kept-analysis evaluation starts
        // from the geometry the previous results were found from, handed back
        // to the host for undo), so the nodes the changes reach are those that
        // the trial offsets then place elsewhere.
        kept_solutions.clear();
        for (g_node* g : order)
            kept_solutions.emplace_back(g, transform2());
        std::vector<char> plain(order.size(), 0);
        int ok = solve_in_order(order, 0, [&](std::size_t i, int r) {
            frustum_geometry* f = own_geometry(order[i]);
            if (!f || r == 0 || order[i]->status != 9)
                return;
            plain[i] = 1;
            kept_solutions[i].second = *f->active_transform();
        });
        if (!ok || !clear_pass_marks()) {
            kept_solutions.clear();
            return 0;
        }
        offset_changed_constraints(1.0);
        ok = solve_in_order(order, 1, [&](std::size_t i, int r) {
            frustum_geometry* f = own_geometry(order[i]);
            order[i]->incremental_flag = !plain[i] || !f || r == 0 || order[i]->status != 9 ||
                                         !same_transform(kept_solutions[i].second, *f->active_transform());
        });
        offset_changed_constraints(0.0);
        if (!ok) {
            kept_solutions.clear();
            return 0;
        }
        if (incremental_state == 4) {
            set_flags(work_lists[1], 1);
            incremental_state = 1;
        } else if (incremental_flag) {
            incremental_state = 1;
        } else {
            set_flags(work_lists[1], 1);
            incremental_state = 3;
        }
        if (!clear_pass_marks()) {
            kept_solutions.clear();
            return 0;
        }
        // The passes may have changed what the order is made from.
        order = solving_order(work_lists[1]);
    }
    if (!re_solve_flagged(order_kept ? nullptr : &order, &kept_solutions)) {
        kept_solutions.clear();
        return 0;
    }
    finishes_incremental_pass = 1;
    checks_take = reuses_last_pass && held_evaluation == finished_evaluations && held_res_linear == res_linear() &&
                          held_res_angular == res_angular()
                      ? held_evaluation
                      : 0;
    if (incremental_flag && incremental_state == 3)
        incremental_state = 0;
    return 1;
}

int system_core::still_holds(d_node* d)
{
    if (!checks_take || !d || d->held_between_kept != checks_take || d->change_level != 2 ||
        d->reported_status != D_SOLVED || d->previous_reported_status != D_SOLVED)
        return 0;
    // The flags, lists and kept transforms are those of the evaluation that
    // noted it, so its ends kept their solutions again.
    d->held_between_kept = finished_evaluations;
    return 1;
}

void system_core::note_held(d_node* d)
{
    if (!finishes_incremental_pass || d->d_type != ZEM_DISTANCE || d->change_level != 2)
        return;
    // Measured between the nodes themselves (not through a set), each a
    // solved node that took its kept transform.
    auto kept = [&](g_node* g) { return g && g->list() == &work_lists[1] && !g->incremental_flag && own_geometry(g); };
    g_node* a = d->first_end_node();
    g_node* b = d->second_end_node();
    if (a == d->first_g_node() && b == d->second_g_node() && kept(a) && kept(b))
        d->held_between_kept = finished_evaluations;
}

int system_core::re_solve_flagged(const std::vector<g_node*>* order,
                                  std::vector<std::pair<g_node*, transform2>>* kept)
{
    incremental_flag = 1;
    kept_order_listed = 0;
    if (order && kept && !same_order(*kept, *order))
        kept = nullptr;
    if (!order && !kept)
        return 1;
    const std::uint64_t changes = work_lists[1].changes();
    // Only the kinds of d_node that hear hide and show notices revive: without
    // one a node's revive changes nothing.
    const int revives = d_node::live_notice_kinds() != 0;
    int listed = 1;
    const std::size_t n = order ? order->size() : kept->size();
    for (std::size_t i = 0; i < n; ++i) {
        g_node* g = order ? (*order)[i] : (*kept)[i].first;
        listed = listed && !g->is_merged();
        frustum_geometry* f = own_geometry(g);
        if (!g->incremental_flag) {
            // The node keeps its solution.
            if (revives)
                g->revive_constraints();
            if (f) {
                if (kept)
                    *f->active_transform() = (*kept)[i].second;
                if (g->status == 7 && !g->is_fixed() && !g->is_frozen() && g->construction_state != -1)
                    g->mark_under_defined();
            }
            continue;
        }
        if (abort_poll(0))
            return 0;
        const int r = solve_node(g, 1, 0);
        if (r < 0)
            return 0;
        incremental_flag = r != 0 && incremental_flag != 0;
        if (kept && f)
            (*kept)[i].second = *f->active_transform();
    }
    kept_order_listed = kept && listed && work_lists[1].changes() == changes;
    kept_order_changes = changes;
    return 1;
}
