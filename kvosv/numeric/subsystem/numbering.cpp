// The variable and row numberings of a numeric subsystem: entries, aliases,
// the holds, the terms of each constraint and the variable indexes.

#include "geometry/geometry_object_values.h"
#include "interface/zem_codes.h"
#include "model/constraint_node.h"
#include "model/d_node.h"
#include "model/e_node.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/node_mark.h"
#include "model/r_node.h"
#include "model/v_node.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric/terms/equation_queries.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// Numbers the unknowns and equation rows of a subsystem for its two uses, analysis and solving.
// Entries are set up first with an owner code in their variable slots: i for member i, ~i for
// boundary entry i. Aliases, holds and sharing then change these codes and the freedom states, and
// terms claim rows from a running count. The last pass replaces the codes, giving a column index
// from 0 up to a freedom that is solved for and a negative number to one that is not. Both
// numberings depend on this order, since the holds and owner codes must be in place before the
// slots are overwritten.
constexpr double inverse_pi = 0.3183098861837907;

int is_geometry_kind(int k) { return k >= 0 && k <= 6; }

// The active entries of n's incidence list (second: its second list, where
// the r_nodes are).
template <class F>
void for_each_active_entry(g_node* n, F f, bool second = false)
{
    // A null node or a missing list counts as empty. The callback returns true to stop the walk
    // early, and hidden entries never reach it.
    incidence_list* list = !n ? nullptr : second ? n->second_incidence.get() : n->incidence.get();
    if (!list)
        return;
    // The list is circular, so the link after the last is first() again. The comparison with
    // first() is what ends the loop.
    for (node_link* l = list->first(); l; l = l->next() == list->first() ? nullptr : l->next()) {
        auto* e = static_cast<incidence_entry*>(l);
        if (!e->hidden && f(e))
            return;
    }
}

// The state-2 hold of freedom i when the entry has it.
void hold(numeric_geometry_entry& e, int i)
{
    // An index outside the entry is ignored, so callers can pass the result of rotation_freedom
    // unchecked, even when the kind has no such freedom. They may then report success with nothing
    // newly held.
    if (i >= 0 && i < e.freedom_count())
        e.set_freedom_state(i, freedom_held);
}

}  // namespace

// Links node and entry both ways, so the entry must stay at its address for as long as the node is
// asked for its numeric_entry. A null node still gets an initialised entry, of kind
// geometry_type_none. The sign of base_code tells members (zero or more) from boundary entries
// (below zero).
void numeric_subsystem::add_geometry_entry(numeric_geometry_entry& entry, int base_code)
{
    g_node* n = entry.node;
    if (n)
        n->numeric_entry = &entry;
    const int k = n ? n->kind() : geometry_type_none;
    entry.init(n, freedom_count(k), base_code);
    // A member group's common distance is a variable that starts where its
    // members are drawn.
    if (n && n->is_distance_group() && base_code >= 0)
        static_cast<distance_group_node*>(n)->start_from_members();
    geometry_variables& v = *entry.variables;
    const double k_angle = active_settings().angle_scale;
    switch (k) {
    case ZEM_LINE:
        v.scale = k_angle;
        v.centre = centre;
        break;
    case ZEM_ELLIPSE:
        // The larger radius over pi: radii 6.28 and 3 give a scale of about 2. Without a frustum
        // the scale stays as init left it.
        if (frustum_geometry* f = n->frustum())
            v.scale = std::max(f->ellipse_major_radius(1), f->ellipse_minor_radius(1)) * inverse_pi;
        break;
    case ZEM_PARAMETRIC:
    case ZEM_SET:
        v.scale = k_angle;
        break;
    default:
        // An angular variable turns like a line; every other node keeps 1.0.
        v.scale = n && n->is_variable_node() && n->has_direction() ? k_angle : 1.0;
        break;
    }
}

void numeric_subsystem::set_up_entries()
{
    geometry_flag = 0;
    // Boundary links are cleared before the members register. A link found in the boundary pass
    // below then comes from this set-up and not from an earlier numbering.
    for (numeric_geometry_entry& b : boundary)
        if (b.node)
            b.node->numeric_entry = nullptr;
    for (int i = 0; i < member_count(); ++i) {
        add_geometry_entry(members[i], i);
        if (members[i].node && is_geometry_kind(members[i].node->kind()))
            geometry_flag = 1;
    }
    for (int i = 0; i < boundary_count(); ++i) {
        numeric_geometry_entry& b = boundary[i];
        // This node already has an entry, as a member or as an earlier boundary entry. The same
        // codes, states and variables serve both, and not_owner records that they belong to the
        // other entry.
        if (b.node && b.node->numeric_entry) {
            const auto* other = static_cast<numeric_geometry_entry*>(b.node->numeric_entry);
            b.codes = other->codes;
            b.states = other->states;
            b.variables = other->variables;
            b.not_owner = 1;
            continue;
        }
        // ~i is negative even for the first entry: boundary 0 gets -1 and boundary 1 gets -2, so
        // no boundary code can be taken for a member index.
        add_geometry_entry(b, ~i);
    }
    for (numeric_constraint_entry& c : constraints) {
        if (!c.constraint)
            continue;
        c.constraint->numeric_link = &c;
        // Zero means no alias. detect_aliases stores index + 1, so a value left from an earlier
        // numbering has to be cleared here.
        c.alias = 0;
        d_node* d = c.constraint->as_d_node();
        if (!d)
            continue;
        if (d->is_drag_edge())
            variant = 1;
        // A set at the end of a constraint may be neither member nor boundary, yet terms need an
        // entry for it. It gets one on the heap, and the test on numeric_entry keeps a second
        // constraint on the same set from making another.
        for (g_node* end : {d->first_g_node(), d->second_g_node()})
            if (end && end->kind() == ZEM_SET && !end->numeric_entry) {
                auto* heap = new numeric_geometry_entry();
                heap->node = end;
                add_geometry_entry(*heap, 0);
                heap->first_variable = 0;
            }
    }
}

// Marks constraints that repeat an earlier one through aliased geometry, so that make_terms gives
// them no rows of their own. The geometry aliases come first because the comparison is between the
// entries that entry_of finds for the ends.
void numeric_subsystem::detect_aliases()
{
    detect_geometry_aliases();
    const int n = constraint_count();
    for (int i = 0; i < n; ++i) {
        numeric_constraint_entry& ci = constraints[i];
        d_node* d = ci.alias || !ci.constraint ? nullptr : ci.constraint->as_d_node();
        if (!d || !(d->d_type == ZEM_CONCENTRIC || d->d_type == ZEM_PARALLEL || (d->flags & 1)))
            continue;
        g_node* a1 = d->first_g_node();
        g_node* a2 = d->second_g_node();
        numeric_geometry_entry* e1 = entry_of(a1);
        numeric_geometry_entry* e2 = entry_of(a2);
        for (int k = i + 1; k < n; ++k) {
            numeric_constraint_entry& ck = constraints[k];
            d_node* o = ck.alias || !ck.constraint ? nullptr : ck.constraint->as_d_node();
            if (!o || o->d_type != d->d_type)
                continue;
            g_node* b1 = o->first_g_node();
            g_node* b2 = o->second_g_node();
            numeric_geometry_entry* f1 = entry_of(b1);
            numeric_geometry_entry* f2 = entry_of(b2);
            // Both ends must reach the same entries through different nodes, in either order. If
            // constraint 2 joins A and B and constraint 5 joins their aliases, constraint 5 gets
            // alias 3. If constraint 5 used A itself at the matching end, it would keep its own
            // term.
            const bool same = e1 == f1 && e2 == f2 && a1 != b1 && a2 != b2;
            const bool crossed = e1 == f2 && e2 == f1 && a2 != b1 && a1 != b2;
            if (same || crossed)
                ck.alias = i + 1;
        }
    }
}

// Picks the list that decides how a term is treated: active terms give rows in both numberings,
// while terms in the other lists give none when solving. A null result means that an equation or
// r_node gets no term at all. The constraint's own variable is looked at before its type, so it
// takes precedence.
term_list* numeric_subsystem::term_list_for(constraint_node* c)
{
    if (!c)
        return nullptr;
    auto solved_through_pair = [this]() -> term_list* { return drag_as_equation ? nullptr : &variable_terms; };
    if (v_node* v = c->variable())
        return v->is_bounded_pair() ? solved_through_pair() : &active_terms;
    if (e_node* e = c->as_e_node()) {
        // One bounded pair among the variables is enough to move the whole equation off the active
        // list.
        for (int i = 0; i < e->term_count(); ++i) {
            equation_term* t = e->term(i);
            v_node* tv = t ? t->variable() : nullptr;
            if (tv && tv->is_bounded_pair())
                return solved_through_pair();
        }
        return &active_terms;
    }
    // A drag edge is either an equation like the others or part of the objective, as
    // drag_as_equation says. In the objective list it adds no row to the solve.
    if (d_node* d = c->as_d_node())
        if (d->is_drag_edge())
            return drag_as_equation ? &active_terms : &objective_list;
    return &active_terms;
}

// Removes the freedom to shift the whole subsystem. Any boundary entry already does that;
// otherwise freedoms 0 and 1 of the first suitable member are held. Zero means no member could
// take the hold.
int numeric_subsystem::hold_position()
{
    if (boundary_count())
        return 1;
    for (numeric_geometry_entry& m : members)
        if (m.node && (m.node->has_center_point() || m.node->kind() == ZEM_SET)) {
            hold(m, 0);
            hold(m, 1);
            return 1;
        }
    return 0;
}

// Removes the freedom to turn the whole subsystem, by the same scheme as hold_position: a boundary
// is enough, otherwise the first oriented member keeps its rotation. Zero means there was no
// oriented member.
int numeric_subsystem::hold_rotation()
{
    if (boundary_count())
        return 1;
    for (numeric_geometry_entry& m : members)
        if (m.node && m.node->is_oriented()) {
            hold(m, rotation_freedom(m.node->kind()));
            return 1;
        }
    return 0;
}

namespace {

// The boundary decides the scale: one fixed geometry that cannot merge, two
// that are not both lines, two parallel lines that are not identical, or three.
bool boundary_fixes_scale(numeric_subsystem& s)
{
    g_node* found[3] = {nullptr, nullptr, nullptr};
    int n = 0;
    for (numeric_geometry_entry& b : s.boundary)
        if (b.node && is_geometry_kind(b.node->kind()) && n < 3)
            found[n++] = b.node;
    if (n >= 3)
        return true;
    if (n == 1)
        return !found[0]->is_mergeable();
    if (n == 2) {
        if (found[0]->kind() != ZEM_LINE || found[1]->kind() != ZEM_LINE)
            return true;
        // Two crossing lines both stay in place when the figure is scaled about their crossing,
        // and identical lines when it is scaled about a point on them, so neither pair fixes a
        // size. Distinct parallel lines do, by the distance between them.
        return found[0]->same_parallel_label(found[1]) && !found[0]->same_identical_label(found[1]);
    }
    return false;
}

// Some constraint carries a length, or every constraint is angular.
bool constraints_fix_scale(numeric_subsystem& s)
{
    // Starts true and survives an empty list, so a subsystem without constraints also counts as
    // fixed and gets no scale hold. A constraint that is neither a d_node nor an e_node clears it.
    bool all_angular = true;
    for (numeric_constraint_entry& c : s.constraints) {
        constraint_node* n = c.constraint;
        if (!n)
            continue;
        if (!n->is_scale_invariant())
            return true;
        if (d_node* d = n->as_d_node())
            all_angular = all_angular && d->is_angular();
        else if (e_node* e = n->as_e_node())
            all_angular = all_angular && is_angular_equation(e);
        else
            all_angular = false;
    }
    return all_angular;
}

// Two distinct point-like positions among the members: a point and a later
// point of another identical label, or a line parallel-labelled with a
// boundary geometry or a later member.
bool two_positions(numeric_subsystem& s)
{
    g_node* first_point = nullptr;
    const int n = s.member_count();
    for (int i = 0; i < n; ++i) {
        g_node* g = s.members[i].node;
        if (!g || g->kind() == variable_type)
            continue;
        if (g->kind() == ZEM_POINT) {
            // Comparing with the first point is enough: if every later point is identical to it,
            // they all share one place.
            if (!first_point)
                first_point = g;
            else if (!first_point->same_identical_label(g))
                return true;
        } else if (g->kind() == ZEM_LINE || g->kind() == 8) {
            for (numeric_geometry_entry& b : s.boundary)
                if (b.node && g->same_parallel_label(b.node))
                    return true;
            for (int j = i + 1; j < n; ++j) {
                g_node* o = s.members[j].node;
                if (o && o->kind() != variable_type && g->same_parallel_label(o))
                    return true;
            }
        }
    }
    return false;
}

}  // namespace

// Settles the overall size. A result of 1 means nothing more is needed, because the size is fixed,
// has no meaning here or has just been held on one radius; 0 makes the caller add a gauge row. It
// runs after the position and rotation holds because it looks for radii that are still free.
int numeric_subsystem::hold_scale()
{
    if (!geometry_flag || boundary_fixes_scale(*this) || constraints_fix_scale(*this))
        return 1;
    int counted = 0;
    for (numeric_geometry_entry& m : members) {
        g_node* g = m.node;
        if (!g)
            continue;
        if (!g->is_mergeable())
            return 1;
        const int k = g->kind();
        // A variable counts unless it is bound to an angular constraint.
        if (k == variable_type) {
            if (!g->is_variable_node() || !static_cast<v_node*>(g)->is_angular())
                ++counted;
        } else if (k != ZEM_POINT && k != ZEM_LINE && k != 8) {
            ++counted;
        }
    }
    // With no member that has a size of its own and no two separate positions, scaling would
    // change nothing, so there is nothing to hold.
    if (!counted && !two_positions(*this))
        return 1;
    // A circle's radius is the first choice, provided it is still free and the circle has three
    // free counts under the current option. At most one freedom is held here, since a second would
    // take away more than the scale.
    for (numeric_geometry_entry& m : members) {
        g_node* g = m.node;
        if (g && g->kind() == ZEM_CIRCLE && m.freedom_count() > 2 && m.freedom_state(2) == freedom_free &&
            g->free_count(option) == 3) {
            hold(m, 2);
            return 1;
        }
    }
    for (numeric_geometry_entry& m : members) {
        g_node* g = m.node;
        if (!g || g->kind() != ZEM_ELLIPSE || m.freedom_count() < 5)
            continue;
        // The major radius is tried before the minor one. If no ellipse has either free, the
        // function falls through to 0 and the gauge row takes over.
        if (m.freedom_state(3) == freedom_free) {
            hold(m, 3);
            return 1;
        }
        if (m.freedom_state(4) == freedom_free) {
            hold(m, 4);
            return 1;
        }
    }
    return 0;
}

// Holds what the constraints leave open on a curve that is alone in the subsystem, so that it
// keeps its drawn rotation and radii. It reads members[0] unchecked, so the caller must make sure
// there is a member. The result is 1 if it went on to hold something or accepted the curve, and 0
// if it left it alone.
int numeric_subsystem::hold_single_curve()
{
    numeric_geometry_entry& m = members[0];
    if (!m.node || !m.node->is_curve())
        return 0;
    const int n = m.freedom_count();
    // h counts the freedoms already used up, by states from index 2 on and by constraints. The
    // flags say which of the three named freedoms need no hold.
    int h = 0;
    int flags[3] = {0, 0, 0};  // rotation, major, minor
    for (int i = 2; i < n && i < 5; ++i)
        if (m.freedom_state(i) != freedom_free) {
            flags[i - 2] = 1;
            ++h;
        }
    for (numeric_constraint_entry& c : constraints) {
        if (!c.constraint)
            continue;
        if (r_node* r = c.constraint->as_r_node()) {
            ++h;
            flags[r->d_type == ZEM_MAJOR_RADIUS ? 1 : 2] = 1;
        } else if (d_node* d = c.constraint->as_d_node()) {
            if (d->is_angular()) {
                ++h;
                flags[0] = 1;
            } else {
                h += d->equation_count;
            }
        }
    }
    // The constraints already use up every freedom, so another hold would overdetermine the curve.
    if (h >= n)
        return 0;
    int answer = 0;
    if (!flags[0]) {
        hold(m, rotation_freedom(m.node->kind()));
        ++h;
        answer = 1;
    }
    // Both radii are held together or not at all, depending on the room left. With n = 5, a major
    // radius constraint and two more equations, h is 3; the rotation hold makes it 4, and 5 < 4 +
    // 0 + 1 is false, so the minor radius is held too. With a third equation h reaches 5, 5 < 6
    // holds, and the function returns with just the rotation held.
    const int major_free = n >= 4 && !flags[1] ? 1 : 0;
    const int minor_free = n >= 5 && !flags[2] ? 1 : 0;
    if (n < h + major_free + minor_free)
        return answer;
    if (major_free)
        hold(m, 3);
    if (minor_free)
        hold(m, 4);
    return 1;
}

// Follows the owner code in slot j to the entry that owns the freedom and copies its slot and
// state: code 3 leads to member 3, code -1 to boundary 0. The slot is copied as it stands, so the
// owner must have been numbered first. If no owner is found, the slot is left as it was.
void numeric_subsystem::copy_shared_freedom(numeric_geometry_entry& entry, int j)
{
    const int code = entry.variable_slot(j);
    numeric_geometry_entry* source = nullptr;
    if (code >= 0 && code < member_count())
        source = &members[code];
    else if (code < 0 && ~code < boundary_count())
        source = &boundary[~code];
    if (!source || !entry.node || !source->node)
        return;
    const int kind = entry.node->kind();
    const int source_kind = source->node->kind();
    // Kinds keep rotation and radii at different indexes, so j is translated by meaning. A
    // rotation found at another index also sets opposite_rotation. If the owner's kind has no
    // counterpart, the same index is used.
    int from = j;
    if (j == rotation_freedom(kind)) {
        from = rotation_freedom(source_kind);
        if (from != j)
            entry.opposite_rotation = 1;
    } else if (j == radius_freedom(kind)) {
        from = radius_freedom(source_kind);
    } else if (j == minor_radius_freedom(kind)) {
        from = minor_radius_freedom(source_kind);
    }
    if (from < 0)
        from = j;
    entry.variable_slot(j) = source->variable_slot(from);
    entry.set_freedom_state(j, source->freedom_state(from));
}

// Records whether a line runs against the member it shares its freedoms with. It reads the slots
// as owner codes, so it has to run before the entry's slots are numbered. Lines that own either
// freedom, or share with the boundary, are left alone.
void numeric_subsystem::set_line_reversal(numeric_geometry_entry& entry, int i)
{
    if (!entry.node || entry.node->kind() != ZEM_LINE || entry.freedom_count() < 2)
        return;
    const int c0 = entry.variable_slot(0), c1 = entry.variable_slot(1);
    if (c0 == i || c1 == i || c0 < 0 || c0 >= member_count())
        return;
    frustum_geometry* line = entry.node->frustum();
    frustum_geometry* other = members[c0].node ? members[c0].node->frustum() : nullptr;
    if (!line || !other)
        return;
    const plain_geometry a = read_plain_geometry(*line), b = read_plain_geometry(*other);
    // A negative dot product means opposite directions; perpendicular ones, with exactly 0, count
    // as not reversed.
    entry.variables->reversed = a.direction.dot(b.direction) < 0.0 ? 1 : 0;
}

// Tells whether a constraint on this entry's node depends on freedom j. A freedom that nothing
// depends on would leave an empty column in the system, so the numberings take it out.
int numeric_subsystem::entry_needs_freedom(numeric_geometry_entry& entry, int j)
{
    g_node* n = entry.node;
    if (!n)
        return 0;
    const int kind = n->kind();
    // A set needs all its freedoms, and a rotation is needed whatever the kind, so neither looks
    // at the constraints.
    if (kind == ZEM_SET || j == rotation_freedom(kind))
        return 1;
    int needed = 0;
    if (j == radius_freedom(kind) || j == minor_radius_freedom(kind)) {
        // An ellipse's radii matter to a constraint that is neither concentric nor angular, since
        // those two can be met without knowing its size.
        for_each_active_entry(n, [&](incidence_entry* e) {
            d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
            if (is_circle_type(kind) && d && !e->circle_end_test())
                needed = 1;
            else if (kind == ZEM_ELLIPSE && d && d->d_type != ZEM_CONCENTRIC && !d->is_angular())
                needed = 1;
            return needed != 0;
        });
        if (needed)
            return 1;
        // Radius constraints sit in the second incidence list. On an ellipse the kind of radius
        // has to match the index: a major radius constraint makes freedom 3 needed but not freedom
        // 4.
        for_each_active_entry(n, [&](incidence_entry* e) {
            r_node* r = e->constraint ? e->constraint->as_r_node() : nullptr;
            if (!r)
                return false;
            if (is_circle_type(kind) || (r->d_type == ZEM_MAJOR_RADIUS && j == 3) ||
                (r->d_type == ZEM_MINOR_RADIUS && j == 4))
                needed = 1;
            return needed != 0;
        }, true);
        return needed;
    }
    // The remaining freedoms are needed for distances, for concentricity and for symmetries whose
    // intersection part is active. An angular constraint alone does not make them needed.
    for_each_active_entry(n, [&](incidence_entry* e) {
        d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
        if (!d)
            return false;
        if (d->measured_d_type() == ZEM_DISTANCE || d->d_type == ZEM_CONCENTRIC)
            needed = 1;
        else if ((d->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER || d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS) &&
                 d->intersection_part_active())
            needed = 1;
        return needed != 0;
    });
    return needed;
}

// Asks the question for the node and for the geometry identical to it, because one variable stands
// for them all: if any of them needs the freedom, it must stay. Nodes that are not geometry keep
// all their freedoms.
int numeric_subsystem::freedom_needed(g_node* node, int j)
{
    if (!node || node->is_not_geometry())
        return 1;
    // The index gives the entries to ask directly. Without it the loop at the end walks over all
    // members, which would be repeated for each freedom being numbered.
    if (identical_index.built) {
        // The node's own entries, and with a label every entry of that label.
        const std::vector<int>* candidates = nullptr;
        if (node->identical_label > 0) {
            const auto at = identical_index.by_label.find(node->identical_label);
            candidates = at == identical_index.by_label.end() ? nullptr : &at->second;
        } else {
            const auto at = identical_index.by_node.find(node);
            candidates = at == identical_index.by_node.end() ? nullptr : &at->second;
        }
        if (candidates)
            for (const int i : *candidates)
                if (entry_needs_freedom(members[i], j))
                    return 1;
        return 0;
    }
    for (numeric_geometry_entry& m : members)
        if (m.node && (m.node == node || m.node->same_identical_label(node)) && entry_needs_freedom(m, j))
            return 1;
    return 0;
}

namespace {

// freedom_needed's index of the members while a numbering gives out the variables.
class identical_index_scope {
public:
    // Stores member indexes by label, or by node where there is no positive label. Members, their
    // nodes and their labels must therefore stay unchanged while the object lives.
    explicit identical_index_scope(numeric_subsystem& s) : s_(s)
    {
        numeric_subsystem::identical_members& index = s.identical_index;
        for (int i = 0; i < s.member_count(); ++i)
            if (const g_node* g = s.members[i].node) {
                if (g->identical_label > 0)
                    index.by_label[g->identical_label].push_back(i);
                else
                    index.by_node[g].push_back(i);
            }
        index.built = true;
    }
    // Back to an unbuilt index, so that later calls of freedom_needed walk over the members and do
    // not read outdated positions.
    ~identical_index_scope() { s_.identical_index = numeric_subsystem::identical_members(); }
    identical_index_scope(const identical_index_scope&) = delete;
    identical_index_scope& operator=(const identical_index_scope&) = delete;

private:
    numeric_subsystem& s_;
};

// The terms of the constraint entries, as both numberings make them.
// solving: the solve numbering (rows only for active terms).
void make_terms(numeric_subsystem& s, int mode, bool solving)
{
    // Each distance asks for the coincidences at its ends: the nodes by concentric
    // label once, not a pass over the members and the boundary each time.
    std::unordered_map<int, std::vector<g_node*>> places;
    // Label 0 means no concentric label and is left out; otherwise unrelated nodes would appear to
    // share a centre.
    for (int i = s.boundary_count() - 1; i >= 0; --i)
        if (g_node* g = s.boundary[i].node; g && g->concentric_label != 0)
            places[g->concentric_label].push_back(g);
    for (const numeric_geometry_entry& m : s.members)
        if (m.node && m.node->concentric_label != 0)
            places[m.node->concentric_label].push_back(m.node);
    s.concentric_places = &places;
    node_mark skip;
    node_mark chain;
    const term_choice choice = solving ? term_choice_solve : mode ? term_choice_general : term_choice_first_pass;
    for (numeric_constraint_entry& c : s.constraints) {
        constraint_node* n = c.constraint;
        // A term may cover several constraints, in which case choose_term can mark them with the
        // skip bit. They are passed over here so that their equations are not counted twice.
        if (!n || (n->marks & skip.bit()))
            continue;
        constraint_term* t = nullptr;
        if (e_node* e = n->as_e_node()) {
            term_list* list = s.term_list_for(n);
            if (!list)
                continue;
            // Inequalities matter just for the solve. They go to a list of their own and take no
            // rows; in an analysis they get no term.
            if (e->is_inequality()) {
                if (solving)
                    t = new inequality_term(&s.inequality_terms, e);
            } else if (e->is_linear()) {
                t = new linear_equation_term(list, s.row_count, e);
            } else {
                t = new nonlinear_equation_term(list, s.row_count, e);
            }
        } else if (r_node* r = n->as_r_node()) {
            if (term_list* list = s.term_list_for(n))
                t = new r_node_term(list, s.row_count, r);
        } else if (!c.alias) {
            // The alias test applies just to this branch, since detect_aliases marks nothing but
            // d_nodes.
            t = choose_term(s, n, choice, s.term_list_for(n), s.row_count, skip.bit(), chain.bit());
        }
        // Each term is built with the current row count as its first row, so the count must move
        // on before the next one is made. At row count 4, a term of two rows takes 4 and 5 and the
        // next starts at 6. A row count of -1 must not be added, as it would move the count back.
        if (t && (!solving || t->list() == &s.active_terms) && t->row_count > 0)
            s.row_count += t->row_count;
    }
    // The mark bits are taken off again through the terms before they are released, since a bit
    // left set would look like a mark to its next user.
    for (node_link* l = s.active_terms.first(); l;
         l = l->next() == s.active_terms.first() ? nullptr : l->next()) {
        static_cast<constraint_term*>(l)->release_mark(skip.bit());
        static_cast<constraint_term*>(l)->release_mark(chain.bit());
    }
    skip.release();
    chain.release();
    // The map is local to this function, so the pointer must not outlive it.
    s.concentric_places = nullptr;
}

// Boundary freedoms: a negative number each, or the freedom they share.
void number_boundary(numeric_subsystem& s, int& negatives)
{
    for (int i = 0; i < s.boundary_count(); ++i) {
        numeric_geometry_entry& b = s.boundary[i];
        for (int j = 0; j < b.freedom_count(); ++j) {
            // The slot still holds the entry's own code, so the freedom is its own and gets the
            // next negative number. The counter is passed by reference so that the members carry
            // on below it.
            if (b.variable_slot(j) == ~i)
                b.variable_slot(j) = -(++negatives);
            else
                s.copy_shared_freedom(b, j);
        }
    }
}

// The gauge row at the current row count.
void add_gauge(numeric_subsystem& s)
{
    // The term takes the present count as its row, so the count is raised afterwards.
    new gauge_term(&s.active_terms, s.row_count);
    s.row_count += 1;
}

}  // namespace

// Numbers the subsystem for counting rows against variables. Mode 0 holds position and rotation
// and lets shared freedoms use one variable. In other modes those holds are left out, and a shared
// member freedom gets a variable of its own if it is needed.
int numeric_subsystem::number_for_analysis(int mode)
{
    set_up_entries();
    variable_count = 0;
    row_count = 0;
    detect_aliases();
    if (mode == 0) {
        hold_position();
        hold_rotation();
    }
    const int scale_held = hold_scale();
    share_by_labels();
    share_by_mirror();
    move_aliases_home();
    set_rotation_centres();
    make_terms(*this, mode, false);
    if (!scale_held)
        add_gauge(*this);
    // Taken after the gauge, so the gauge row is included here, unlike in number_for_solving.
    base_rows = row_count;
    int negatives = 0;
    number_boundary(*this, negatives);
    const identical_index_scope index(*this);
    for (int i = 0; i < member_count(); ++i) {
        numeric_geometry_entry& m = members[i];
        if (mode == 0)
            set_line_reversal(m, i);
        for (int j = 0; j < m.freedom_count(); ++j) {
            if (m.alias) {
                // An alias repeats the slots and states of its home entry as they stand, so that
                // entry must already have its numbers.
                if (numeric_geometry_entry* a = entry_of(m.node); a && a != &m) {
                    m.variable_slot(j) = a->variable_slot(j);
                    m.set_freedom_state(j, a->freedom_state(j));
                }
            } else if (m.freedom_state(j) != freedom_free) {
                // Held freedoms continue the negative numbers of the boundary. If the boundary
                // used three, a member with two held freedoms and a free one gets -4, -5 and the
                // next column, 0 if it is the first.
                m.variable_slot(j) = -(++negatives);
            } else if (mode == 0 && m.variable_slot(j) != i) {
                copy_shared_freedom(m, j);
            } else if (freedom_needed(m.node, j)) {
                m.variable_slot(j) = variable_count++;
            } else {
                m.variable_slot(j) = -(++negatives);
                m.set_freedom_state(j, freedom_unneeded);
            }
        }
    }
    no_variable_count = negatives;
    // Large enough for both counts: 7 rows and 5 variables give 7.
    matrix_size = std::max(row_count, variable_count);
    return 1;
}

// Numbers the subsystem for the iteration. Unlike the analysis it always holds position and
// rotation, makes the inequality terms, numbers the parameters of terms and evens out the rotation
// scales. The result is that of hold_single_curve, or 0 when that was not tried.
int numeric_subsystem::number_for_solving(int attempt)
{
    set_up_entries();
    variable_count = 0;
    row_count = 0;
    detect_aliases();
    hold_position();
    hold_rotation();
    const int scale_held = hold_scale();
    share_by_labels();
    share_by_mirror();
    move_aliases_home();
    set_rotation_centres();
    make_terms(*this, 1, true);
    // Taken before the gauge row is added, so it counts just the rows of the constraints.
    base_rows = row_count;
    if (!scale_held)
        add_gauge(*this);
    // Tried on the first attempt with a single member. It must come before the loop below, where a
    // held freedom gets a negative number and so no column.
    const int answer = member_count() == 1 && attempt == 0 ? hold_single_curve() : 0;
    // One scale for each possible column, with room for five per member. Columns that are not
    // rotations keep 1.0.
    std::vector<double> scales(static_cast<std::size_t>(5 * member_count()), 1.0);
    int negatives = 0;
    number_boundary(*this, negatives);
    const identical_index_scope index(*this);
    for (int i = 0; i < member_count(); ++i) {
        numeric_geometry_entry& m = members[i];
        set_line_reversal(m, i);
        const int turn = m.node ? rotation_freedom(m.node->kind()) : -1;
        for (int j = 0; j < m.freedom_count(); ++j) {
            const int code = m.variable_slot(j);
            if (m.freedom_state(j) != freedom_free) {
                m.variable_slot(j) = -(++negatives);
            } else if (code < 0) {
                copy_shared_freedom(m, j);
            } else if (code != i) {
                copy_shared_freedom(m, j);
                const int v = m.variable_slot(j);
                // Entries that share a rotation must also share its scale, so the largest is kept
                // for the column.
                if (j == turn && v >= 0 && v < static_cast<int>(scales.size()))
                    scales[v] = std::max(scales[v], m.variables->scale);
            } else if (freedom_needed(m.node, j)) {
                if (j == turn)
                    scales[variable_count] = m.variables->scale;
                m.variable_slot(j) = variable_count++;
            } else {
                m.variable_slot(j) = -(++negatives);
                m.set_freedom_state(j, freedom_unneeded);
            }
        }
    }
    // A second pass is needed because a later member can raise the scale of a column after its
    // owner was numbered. If a line with scale 2 owns the column and an ellipse with scale 5
    // shares it, both end up with 5.
    for (numeric_geometry_entry& m : members) {
        const int turn = m.node ? rotation_freedom(m.node->kind()) : -1;
        if (turn < 0 || turn >= m.freedom_count() || m.freedom_state(turn) != freedom_free)
            continue;
        const int v = m.variable_slot(turn);
        if (v >= 0 && v < static_cast<int>(scales.size()))
            m.variables->scale = scales[v];
    }
    // Parameters that belong to terms come after the geometry variables: with 9 columns in use, a
    // term with two parameters takes 9 and 10. The matrix size has to wait for this, as the
    // columns grow here.
    for (term_list* list : {&active_terms, &variable_terms})
        for (node_link* l = list->first(); l; l = l->next() == list->first() ? nullptr : l->next())
            variable_count += static_cast<constraint_term*>(l)->number_parameters(variable_count);
    matrix_size = std::max(row_count, variable_count);
    // A variable bound to a constraint starts the iteration from its measure.
    for (numeric_geometry_entry& m : members)
        if (m.node)
            m.node->refresh_value();
    return answer;
}
