// The mirror and axis rules of the numeric subsystem's sharing: mirrored
// members start as the mirror images of their partners and points on a
// symmetry axis start on it, moved together with every geometry that shares
// their freedoms.

#include "geometry/geometry_object_closest.h"
#include "geometry/geometry_object_values.h"
#include "geometry/placement_moves.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/pointer_stack.h"
#include "model/transform2.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"

#include <algorithm>
#include <vector>

namespace {

bool is_geometry_node(g_node* g) { return g && g->kind() >= 0 && g->kind() <= 6; }

// Every freedom of the entry is still free: none fixed by a code of the
// boundary, none shared with a member freedom that is held (radius freedoms
// aside).
bool all_freedoms_free(numeric_subsystem& s, numeric_geometry_entry& e)
{
    // A null node passes kind -1. The radius indices are left out of the test below because a
    // fixed radius does not stop the geometry from being placed.
    const int radius = numeric_subsystem::radius_freedom(e.node ? e.node->kind() : -1);
    const int minor = numeric_subsystem::minor_radius_freedom(e.node ? e.node->kind() : -1);
    for (int j = 0; j < e.freedom_count(); ++j) {
        if (j == radius || j == minor)
            continue;
        const int code = e.variable_slot(j);
        if (code < 0)
            return false;
        // A code below the member count is the index of the member that owns the freedom, and the
        // state to ask for is that member's at the same j. Codes from the member count upwards
        // skip this check.
        if (code < s.member_count()) {
            numeric_geometry_entry& owner = s.members[code];
            if (j < owner.freedom_count() && owner.freedom_state(j) != freedom_free)
                return false;
        }
    }
    return true;
}

// Linear search over the members only, so a boundary node gives -1. mirror_rule also uses the
// index as an order: -1 lies below each start value and is refused by the same comparison.
int member_index(numeric_subsystem& s, g_node* g)
{
    for (int i = 0; i < s.member_count(); ++i)
        if (s.members[i].node == g)
            return i;
    return -1;
}

}  // namespace

// Builds for each member the part of t that it shares with n, freedom by freedom, and moves the
// member by that part. When n is itself a member it matches its own slots, so this loop moves it
// too. A node without an entry moves nothing.
void numeric_subsystem::apply_to_sharers(g_node* n, const transform2& t)
{
    numeric_geometry_entry* g = entry_of(n);
    if (!g)
        return;
    for (numeric_geometry_entry& h : members) {
        if (!is_geometry_node(h.node))
            continue;
        transform2 m;
        const int kind = h.node->kind();
        const int turn = rotation_freedom(kind);
        const int radius = radius_freedom(kind);
        const int minor = minor_radius_freedom(kind);
        // Entries of different kinds are compared only over the freedoms both have. Counting down
        // puts the translation of freedom 0 into m last, after the turn and the scales. A freedom
        // that is not free contributes nothing.
        for (int j = std::min(h.freedom_count(), g->freedom_count()) - 1; j >= 0; --j) {
            if (h.variable_slot(j) != g->variable_slot(j) || h.freedom_state(j) != freedom_free)
                continue;
            // Slot 0 stands for the whole translation: sharing it carries both tx and ty.
            if (j == 0)
                m.translate(vector2(t.tx, t.ty));
            else if (j == turn)
                m.rotate(t.angle());
            else if (j == radius)
                m.scale1 *= t.scale1;
            else if (j == minor)
                m.scale2 *= t.scale2;
        }
        // An identity move is dropped so that moved is set only when some geometry really changed
        // place.
        frustum_geometry* f = h.node->frustum();
        if (f && f->active_transform() && !m.is_identity()) {
            h.node->move_geometry(m);
            moved = 1;
        }
    }
}

void numeric_subsystem::share_by_mirror()
{
    // Places the mirror partners of p from p's present position; p itself is the pattern. Only
    // members at index start or later may be moved.
    auto mirror_rule = [this](g_node* p, int start) {
        if (!is_geometry_node(p) || (!drag_as_equation && p->kind() == ZEM_POINT))
            return;
        // The entries are copied first, so the loop below does not walk the incidence list itself
        // while geometry is being moved.
        std::vector<incidence_entry*> entries;
        for_each_entry(p->incidence.get(), [&](incidence_entry* e) { entries.push_back(e); });
        for (incidence_entry* e : entries) {
            d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
            if (!d || d->d_type != ZEM_INTERNAL_SYMMETRY_MEMBER || !e->partner || e->partner->hidden ||
                !d->numeric_link)
                continue;
            g_node* o = e->other_node();
            g_node* axis = d->axis_node();
            // o may still be null here; member_index only compares pointers, and the next test
            // refuses a null o whatever the index.
            const int index = member_index(*this, o);
            if (!o || !axis || o->top_node() != o || index < start || p->perpendicular_labels(o))
                continue;
            numeric_geometry_entry* oe = entry_of(o);
            frustum_geometry* go = o->frustum();
            frustum_geometry* gp = p->frustum();
            frustum_geometry* ga = axis->frustum();
            // The partner is moved only when it is wholly free, since a move through some of its
            // freedoms alone would not give the mirror image.
            if (!oe || !go || !gp || !ga || !all_freedoms_free(*this, *oe))
                continue;
            // A line drawn against its partner's image keeps that sense.
            const int sense = drawn_symmetry_side(d);
            if (o->is_oriented() && d->angle_part_active()) {
                transform2 l;
                mirror_rotation(placed_of(*go), placed_of(*gp), seen_of(*ga), sense, l);
                apply_to_sharers(o, l);
            }
            // This comes after the turn because placed_of(*go) is read again here: the translation
            // has to fit the partner as already rotated.
            if (d->intersection_part_active()) {
                transform2 l;
                mirror_translation(placed_of(*go), placed_of(*gp), seen_of(*ga), l);
                apply_to_sharers(o, l);
            }
        }
    };
    // Puts the free member points that are coincident with a symmetry axis onto that line. The
    // line stays; only the points and their sharers move.
    auto axis_rule = [this](g_node* l) {
        if (!l || l->kind() != ZEM_LINE || !l->frustum())
            return;
        bool is_axis = false;
        for_each_entry(l->incidence.get(), [&](incidence_entry* e) {
            is_axis = is_axis || (e->constraint && e->constraint->d_type == ZEM_INTERNAL_SYMMETRY_AXIS);
        });
        if (!is_axis)
            return;
        pointer_stack on_axis;
        l->collect_active_edges_of_type(ZEM_COINCIDENT, on_axis);
        void* p = nullptr;
        while (on_axis.pop(p)) {
            auto* e = static_cast<incidence_entry*>(p);
            d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
            g_node* n = e->partner ? e->partner->node() : nullptr;
            if (!d || !n || e->partner->hidden || !d->numeric_link || n->kind() != ZEM_POINT || !n->frustum())
                continue;
            numeric_geometry_entry* ne = entry_of(n);
            // entry_of may also find a boundary entry, so the member index is tested as well: a
            // boundary point is not to be moved.
            if (!ne || member_index(*this, n) < 0 || !all_freedoms_free(*this, *ne))
                continue;
            vector2 at;
            n->frustum()->position(at, 1);
            transform2 move;
            // The move is the difference to the nearest point: for an axis along y = 0 and a point
            // at (3, 2) that is (3, 0) - (3, 2) = (0, -2).
            move.translate(nearest_point_on_geometry(at, *l->frustum(), nullptr) - at);
            apply_to_sharers(n, move);
        }
    };
    // Boundary geometry goes first, with start 0, so that members are first fitted to what the
    // part cannot move.
    for (int i = 0; i < boundary_count(); ++i)
        mirror_rule(boundary[i].node, 0);
    // With start i + 1 a member places only partners behind it, so a pair is not mirrored back
    // onto its first half. The last member has nobody behind it and is left out.
    for (int i = 0; i + 1 < member_count(); ++i)
        mirror_rule(members[i].node, i + 1);
    // The axis rule runs after all mirroring, so it measures the points from where the mirror
    // moves left them.
    for (int i = 0; i < boundary_count(); ++i)
        axis_rule(boundary[i].node);
    for (int i = 0; i + 1 < member_count(); ++i)
        axis_rule(members[i].node);
}
