// Freedoms that the labels already settle share one variable: the later
// geometry is moved onto the earlier one and its codes name the earlier entry.

#include "constructive/placement/node_moves.h"
#include "interface/zem_codes.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "model/transform2.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/subsystem/numeric_subsystem_interim.h"

#include <cmath>

namespace {

// The code a freedom of the entry holds before any sharing.
int own_code(const numeric_subsystem& s, const numeric_geometry_entry& e)
{
    for (int i = 0; i < s.member_count(); ++i)
        if (&s.members[i] == &e)
            return i;
    for (int i = 0; i < s.boundary_count(); ++i)
        if (&s.boundary[i] == &e)
            return ~i;
    return 0;
}

bool is_own(const numeric_subsystem& s, numeric_geometry_entry& e, int j)
{
    return j >= 0 && j < e.freedom_count() && e.variable_slot(j) == own_code(s, e);
}

bool any_own(const numeric_subsystem& s, numeric_geometry_entry& e)
{
    for (int j = 0; j < e.freedom_count(); ++j)
        if (is_own(s, e, j))
            return true;
    return false;
}

void copy_code(numeric_geometry_entry& to, numeric_geometry_entry& from, int j, int from_j)
{
    if (j >= 0 && from_j >= 0 && from_j < from.freedom_count())
        to.variable_slot(j) = from.variable_slot(from_j);
}

// Composes the move t into g's active transform; answers whether it moved.
int move_by(g_node* g, const transform2& t)
{
    frustum_geometry* f = g ? g->frustum() : nullptr;
    transform2* active = f ? f->active_transform() : nullptr;
    if (!active || t.is_rigid_identity())
        return 0;
    t.compose_onto(*active);
    return 1;
}

template <class Move>
int move_onto(g_node* r, g_node* p, Move move)
{
    frustum_geometry* q = r ? r->frustum() : nullptr;
    frustum_geometry* t = p ? p->frustum() : nullptr;
    if (!q || !t)
        return 0;
    transform2 l;
    move(*q, *t, l);
    return move_by(r, l);
}

bool is_geometry_node(g_node* g) { return g && g->kind() >= 0 && g->kind() <= 6; }

}  // namespace

int numeric_subsystem::close_enough(numeric_geometry_entry& e)
{
    const engine_settings& s = active_settings();
    const double bound = 2.25 * std::sqrt(s.size_tolerance * s.res_linear / s.small_tolerance);
    g_node* p = e.node;
    frustum_geometry* pf = p ? p->frustum() : nullptr;
    if (!pf)
        return 0;
    vector2 at;
    pf->position(at, 1);
    numeric_geometry_entry* first = nullptr;
    auto visit = [&](numeric_geometry_entry& x) -> int {
        if (!x.node || !x.node->same_concentric_label(p))
            return -1;
        if (!first) {
            first = &x;
            if (first->closeness)
                return first->closeness == 1 ? 1 : 0;
        }
        frustum_geometry* f = x.node->frustum();
        vector2 q;
        if (f)
            f->position(q, 1);
        if (f && (q - at).length() > bound) {
            first->closeness = 2;
            return 0;
        }
        return -1;
    };
    for (int i = boundary_count() - 1; i >= 0; --i)
        if (int v = visit(boundary[i]); v >= 0)
            return v;
    for (numeric_geometry_entry& m : members)
        if (int v = visit(m); v >= 0)
            return v;
    if (first)
        first->closeness = 1;
    return 1;
}

void numeric_subsystem::share_codes(numeric_geometry_entry& e, numeric_geometry_entry& f)
{
    g_node* p = e.node;
    g_node* r = f.node;
    const int pk = p->kind(), rk = r->kind();
    if (p->same_identical_label(r)) {
        for (int j = 0; j < f.freedom_count(); ++j)
            if (is_own(*this, f, j))
                copy_code(f, e, j, j);
        return;
    }
    const int rt = rotation_freedom(rk);
    if (r->is_oriented() && is_own(*this, f, rt) && (p->same_parallel_label(r) || p->perpendicular_labels(r)))
        copy_code(f, e, rt, rotation_freedom(pk));
    if (r->has_center_point() && is_own(*this, f, 0) && p->same_concentric_label(r)) {
        copy_code(f, e, 0, 0);
        copy_code(f, e, 1, 1);
    }
    if (pk == ZEM_CIRCLE && rk == ZEM_CIRCLE && p->same_equal_radius_label(r) && is_own(*this, f, 2))
        copy_code(f, e, 2, 2);
    if (pk == ZEM_ELLIPSE && rk == ZEM_ELLIPSE) {
        if (p->same_equal_radius_label2(r) && is_own(*this, f, 3))
            copy_code(f, e, 3, 3);
        if (p->same_fifth_label(r) && is_own(*this, f, 4))
            copy_code(f, e, 4, 4);
    }
}

void numeric_subsystem::share_into_member(numeric_geometry_entry& e, numeric_geometry_entry& f)
{
    g_node* p = e.node;
    g_node* r = f.node;
    g_node* pr = representative(p);
    g_node* rr = representative(r);
    const int pk = p->kind(), rk = r->kind();
    if (p->same_identical_label(r) &&
        (drag_as_equation || member_count() == 1 || !interim_is_rigid_kind(p) || close_enough(e))) {
        if (r->is_oriented())
            moved |= move_onto(r, p, align_parallel);
        moved |= move_onto(rr, pr, make_identical);
        for (int j = 0; j < f.freedom_count(); ++j)
            if (is_own(*this, f, j))
                copy_code(f, e, j, j);
        return;
    }
    const int rt = rotation_freedom(rk);
    if (r->is_oriented() && is_own(*this, f, rt)) {
        // A known direction sense along a path of direction constraints waits
        // for the path search; the plain alignments are taken.
        if (p->same_parallel_label(r)) {
            moved |= move_onto(r, p, align_parallel);
            copy_code(f, e, rt, rotation_freedom(pk));
        } else if (p->perpendicular_labels(r)) {
            moved |= move_onto(r, p, align_perpendicular);
            copy_code(f, e, rt, rotation_freedom(pk));
        }
    }
    if (r->has_center_point() && is_own(*this, f, 0) && p->same_concentric_label(r) &&
        (drag_as_equation || member_count() == 1 || close_enough(e))) {
        moved |= move_onto(rr, pr, translate_onto);
        copy_code(f, e, 0, 0);
        copy_code(f, e, 1, 1);
    }
    if (pk == ZEM_CIRCLE && rk == ZEM_CIRCLE && p->same_equal_radius_label(r) && is_own(*this, f, 2)) {
        moved |= move_onto(rr, pr, scale_radius);
        copy_code(f, e, 2, 2);
    }
    if (pk == ZEM_ELLIPSE && rk == ZEM_ELLIPSE) {
        if (p->same_equal_radius_label2(r) && is_own(*this, f, 3)) {
            moved |= move_onto(rr, pr, scale_major_radius);
            copy_code(f, e, 3, 3);
        }
        if (p->same_fifth_label(r) && is_own(*this, f, 4)) {
            moved |= move_onto(rr, pr, scale_minor_radius);
            copy_code(f, e, 4, 4);
        }
    }
}

void numeric_subsystem::share_by_labels()
{
    auto usable = [this](numeric_geometry_entry& x) { return is_geometry_node(x.node) && any_own(*this, x); };
    auto source_ok = [](numeric_geometry_entry& x) { return is_geometry_node(x.node) && x.node->kind() != ZEM_SET; };
    for (int i = 0; i < boundary_count(); ++i)
        if (source_ok(boundary[i]))
            for (int j = i + 1; j < boundary_count(); ++j)
                if (usable(boundary[j]))
                    share_codes(boundary[i], boundary[j]);
    for (int i = 0; i < boundary_count(); ++i)
        if (source_ok(boundary[i]))
            for (numeric_geometry_entry& m : members)
                if (usable(m))
                    share_into_member(boundary[i], m);
    for (int i = 0; i + 1 < member_count(); ++i)
        if (source_ok(members[i]))
            for (int j = i + 1; j < member_count(); ++j)
                if (usable(members[j]))
                    share_into_member(members[i], members[j]);
}

namespace {

// Moves r onto p for the pair of freedoms (rf of r, pf of p) that share one
// number: positions, turns and radii.
int realign_pair(g_node* r, int rf, g_node* p, int pf)
{
    const int rk = r->kind(), pk = p->kind();
    if (rk == ZEM_SET || pk == ZEM_SET)
        return 0;  // the set alignments go through their oriented members (not yet)
    if (rf == 0 && pf == 0)
        return rk == ZEM_LINE ? move_onto(r, p, make_identical) : move_onto(r, p, translate_onto);
    const int rt = numeric_subsystem::rotation_freedom(rk), pt = numeric_subsystem::rotation_freedom(pk);
    if (rf == rt && pf == pt && rt >= 0)
        return r->same_parallel_label(p) ? move_onto(r, p, align_parallel) : move_onto(r, p, align_perpendicular);
    const int rr = numeric_subsystem::radius_freedom(rk), pr = numeric_subsystem::radius_freedom(pk);
    if (rf == rr && pf == pr && rr >= 0)
        return rk == ZEM_ELLIPSE ? move_onto(r, p, scale_major_radius) : move_onto(r, p, scale_radius);
    const int rm = numeric_subsystem::minor_radius_freedom(rk), pm = numeric_subsystem::minor_radius_freedom(pk);
    if (rf == rm && pf == pm && rm >= 0)
        return move_onto(r, p, scale_minor_radius);
    return 0;
}

}  // namespace

void numeric_subsystem::realign_pair_of(numeric_geometry_entry& source, numeric_geometry_entry& member)
{
    if (!is_geometry_node(source.node) || !is_geometry_node(member.node))
        return;
    for (int i = 0; i < source.freedom_count(); ++i)
        for (int k = 0; k < member.freedom_count(); ++k)
            if (source.variable_slot(i) == member.variable_slot(k))
                moved |= realign_pair(member.node, k, source.node, i);
}

void numeric_subsystem::realign_shared()
{
    for (numeric_geometry_entry& b : boundary)
        for (numeric_geometry_entry& m : members)
            realign_pair_of(b, m);
    for (int i = 0; i + 1 < member_count(); ++i)
        for (int j = i + 1; j < member_count(); ++j)
            realign_pair_of(members[i], members[j]);
}
