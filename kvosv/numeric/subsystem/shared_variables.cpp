// Freedoms that the labels already settle share one variable: the later
// geometry is moved onto the earlier one and its codes name the earlier entry.

#include "constructive/placement/node_moves.h"
#include "geometry/plain_geometry.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/node_mark.h"
#include "model/transform2.h"
#include "numeric/subsystem/numeric_subsystem.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The index of e in entries; -1 when e is not one of them.
long index_in(const std::vector<numeric_geometry_entry>& entries, const numeric_geometry_entry& e)
{
    // std::less orders pointers into unrelated arrays, which the plain operators do not promise,
    // and e may well lie in the other list. e has to be the stored entry itself; a copy of it
    // answers -1.
    const std::less<const numeric_geometry_entry*> before;
    if (entries.empty() || before(&e, entries.data()) || !before(&e, entries.data() + entries.size()))
        return -1;
    return &e - entries.data();
}

// The code a freedom of the entry holds before any sharing (found from where
// the entry lies: the sharing rules ask it for every pair of entries).
int own_code(const numeric_subsystem& s, const numeric_geometry_entry& e)
{
    // Members count up from 0 and boundary entries down from -1: member 2 has code 2, boundary
    // entry 2 has ~2 = -3. The sign tells the two lists apart.
    if (const long i = index_in(s.members, e); i >= 0)
        return static_cast<int>(i);
    if (const long i = index_in(s.boundary, e); i >= 0)
        return ~static_cast<int>(i);
    return 0;
}

// Whether freedom j still holds its entry's own code, that is, names no other entry yet. A j below
// 0 or past the last freedom answers false, so callers pass the result of rotation_freedom without
// a check.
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
    // Takes the code that from holds now, not its own one, so chains collapse: if member 1 already
    // names member 0, a member 2 that shares with member 1 gets 0 too. When from lacks the
    // freedom, the slot stays as it is.
    if (j >= 0 && from_j >= 0 && from_j < from.freedom_count())
        to.variable_slot(j) = from.variable_slot(from_j);
}

// Composes the move t into g's active transform (a set's into its members'
// too); answers whether it moved. A move that only scales a radius counts:
// it is what the radius rules make.
int move_by(g_node* g, const transform2& t)
{
    frustum_geometry* f = g ? g->frustum() : nullptr;
    // Callers add the answer to moved, so geometry that is already in place has to answer 0 or it
    // would be reported as a move.
    if (!f || !f->active_transform() || t.is_identity())
        return 0;
    g->move_geometry(t);
    return 1;
}

template <class Move>
int move_onto(g_node* r, g_node* p, Move move)
{
    frustum_geometry* q = r ? r->frustum() : nullptr;
    frustum_geometry* t = p ? p->frustum() : nullptr;
    if (!q || !t)
        return 0;
    // move fills l with the step that brings r's geometry onto p's, and that step is applied to r
    // alone.
    transform2 l;
    move(*q, *t, l);
    return move_by(r, l);
}

bool is_geometry_node(g_node* g) { return g && g->kind() >= 0 && g->kind() <= 6; }


numeric_geometry_entry* entry_of_node(g_node* g)
{
    return g ? static_cast<numeric_geometry_entry*>(g->numeric_entry) : nullptr;
}

// The marked walks of the label and direction searches: every node marked
// is remembered so that the marks are cleared before the mark goes back.
struct marked_walk {
    node_mark mark;
    std::vector<g_node*> marked;

    ~marked_walk()
    {
        for (g_node* g : marked)
            g->marks &= ~mark.bit();
        mark.release();
    }
    // Marks g; false when it was marked already (or no mark could be had).
    bool enter(g_node* g)
    {
        // With no mark to be had every call fails, so a walk finds no path and labels_connected
        // answers 0 instead of searching without end.
        if (!mark.held() || (g->marks & mark.bit()))
            return false;
        g->marks |= mark.bit();
        marked.push_back(g);
        return true;
    }
};

// Walks depth first from n to r over constraints that accept the selector. When the edges lead
// nowhere it also crosses between entries that stand for one node, through their alias codes,
// unless option is set.
bool connected_from(numeric_subsystem& s, g_node* n, g_node* r, int selector, marked_walk& walk)
{
    if (!n || !walk.enter(n))
        return false;
    numeric_geometry_entry* own = entry_of_node(n);
    const bool member = own && own->first_variable > 0;
    bool found = false;
    for_each_entry(n->incidence.get(), [&](incidence_entry* e) {
        if (found || !e->constraint)
            return;
        d_node* d = e->constraint->as_d_node();
        g_node* other = e->other_node();
        if (!d || !other || !d->accepts(selector))
            return;
        // A member with variables crosses an edge that is not hidden on its side. Any other node
        // crosses an edge, hidden or not, as long as it and the neighbour both have entries.
        if (member ? e->hidden != 0 : !(own && entry_of_node(other)))
            return;
        found = other == r || connected_from(s, other, r, selector, walk);
    });
    if (found || !own || s.option)
        return found;
    // Geometry that stands for one node is joined through the alias codes.
    if (own->alias > 0 && own->alias <= s.member_count())
        return connected_from(s, s.members[own->alias - 1].node, r, selector, walk);
    // An alias names member i by i + 1 and boundary entry i by ~i, with 0 for none: -1 leads to
    // boundary entry 0, and 1 to member 0.
    if (own->alias < 0 && ~own->alias < s.boundary_count())
        return connected_from(s, s.boundary[~own->alias].node, r, selector, walk);
    // An entry without an alias may be the home of others. Its code is built in the alias
    // numbering, and the members that carry this code are walked next.
    int code = -1;
    for (int i = 0; i < s.member_count(); ++i)
        if (&s.members[i] == own)
            code = i + 1;
    for (int i = 0; code < 0 && i < s.boundary_count(); ++i)
        if (&s.boundary[i] == own)
            code = ~i;
    for (numeric_geometry_entry& m : s.members)
        if (m.alias != 0 && m.alias == code && m.node != n)
            if (m.node == r || connected_from(s, m.node, r, selector, walk))
                return true;
    return false;
}

// A path of direction constraints from n to x, also through members that
// have entries and from a working copy to the node it copies; the entries
// passed are appended to path.
bool direction_path(g_node* n, g_node* x, marked_walk& walk, std::vector<incidence_entry*>& path)
{
    if (!n || !walk.enter(n))
        return false;
    bool found = false;
    for_each_entry(n->incidence.get(), [&](incidence_entry* e) {
        if (found || e->hidden || !e->constraint)
            return;
        d_node* d = e->constraint->as_d_node();
        g_node* other = e->other_node();
        if (!d || !other || !d->accepts(3))
            return;
        if (other == x || direction_path(other, x, walk, path)) {
            // Entries are added while the recursion unwinds, so the path begins with the edge
            // nearest x and ends with the one nearest n. Steps into a member or to a source node
            // add nothing.
            path.push_back(e);
            found = true;
        }
    });
    for (int i = 0; !found && i < n->member_count(); ++i) {
        g_node* m = n->members[i];
        if (entry_of_node(m) && (m == x || direction_path(m, x, walk, path)))
            found = true;
    }
    if (g_node* c = found ? nullptr : n->source_node())
        found = c == x || direction_path(c, x, walk, path);
    return found;
}

}  // namespace

int numeric_subsystem::labels_connected(g_node* p, g_node* r, int selector)
{
    // Selector 3, the one for directions, needs no walk, so for turn_onto the labels alone decide.
    if (selector == 3)
        return 1;
    marked_walk walk;
    return connected_from(*this, p, r, selector, walk) ? 1 : 0;
}

// Adds up the configurations of the constraints between x and y, modulo 4, and turns the sum into
// a sense code from 1 to 3. 0 means that no path was found, and align_to then turns without a
// sense; a path that holds no entries still gives 1.
int numeric_subsystem::direction_sense(g_node* x, g_node* y)
{
    std::vector<incidence_entry*> path;
    {
        marked_walk walk;
        if (!direction_path(y, x, walk, path))
            return 0;
    }
    int s = 0;
    for (incidence_entry* e : path) {
        d_node* d = e->constraint->as_d_node();
        const int c = d->current_configuration() - 1;
        g_node* a = e->node();
        g_node* b = e->other_node();
        // Between parallel geometry an even configuration adds 2 and an odd one nothing:
        // configuration 2 gives c = 1, s = 2 and, if it stands alone, code 2.
        if (a && b && a->same_parallel_label(b)) {
            if (c % 2 != 0)
                s += 2;
        } else {
            // Other edges add or take away 1, with the sign reversed when the path leaves the
            // constraint's second entry. From the first entry, configuration 1 gives c = 0 and s =
            // -1, hence code 3; configuration 3 gives c = 2 and s = 1, hence code 1.
            const int one = e == d->first_entry ? 1 : -1;
            s += (c & 2) ? one : -one;
        }
    }
    static const int codes[4] = {1, 1, 2, 3};
    // The remainder keeps the sign of s, so 4 is added to bring it into 0 to 3: -1 becomes 3.
    return codes[((s % 4) + 4) % 4];
}

namespace {

// The turn of node onto target (perpendicular or parallel) in the sense code
// when one is known, composed onto t; answers whether it moved.
int align_to(g_node* node, g_node* target, int code, int perpendicular, transform2& t)
{
    frustum_geometry* g = node ? node->frustum() : nullptr;
    frustum_geometry* f = target ? target->frustum() : nullptr;
    if (!g || !f)
        return 0;
    transform2 l;
    if (perpendicular && code)
        align_perpendicular_with_sense(*g, *f, code, 1, l);
    else if (perpendicular)
        align_perpendicular(*g, *f, l);
    else if (code)
        align_parallel_with_sense(*g, *f, code, l);
    else
        align_parallel(*g, *f, l);
    // The direction is right already: t stays as it is and the caller learns that nothing turned.
    if (l.is_rigid_identity())
        return 0;
    l.compose_onto(t);
    return 1;
}

}  // namespace

// The turn goes into t. The node itself moves only if t is its own active transform, as turn_onto
// passes it; other callers apply t afterwards.
int numeric_subsystem::align_parallel_to(g_node* node, g_node* target, transform2& t)
{
    return align_to(node, target, direction_sense(node, target), 0, t);
}

int numeric_subsystem::align_perpendicular_to(g_node* node, g_node* target, transform2& t)
{
    return align_to(node, target, direction_sense(node, target), 1, t);
}

// Whether the geometry concentric with e lies within a bound of e's position. The answer is kept
// in the closeness of the group's first entry in walk order, 1 for close and 2 for not, so while
// it is kept the group is not measured again, whichever of its entries is asked about.
int numeric_subsystem::close_enough(numeric_geometry_entry& e)
{
    const engine_settings& s = active_settings();
    // If size_tolerance * res_linear / small_tolerance comes to 4, the bound is 2.25 * 2 = 4.5.
    const double bound = 2.25 * std::sqrt(s.size_tolerance * s.res_linear / s.small_tolerance);
    g_node* p = e.node;
    frustum_geometry* pf = p ? p->frustum() : nullptr;
    if (!pf)
        return 0;
    vector2 at;
    pf->position(at, 1);
    numeric_geometry_entry* first = nullptr;
    // Answers -1 to go on with the walk, and 0 or 1 to end it with that result.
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
    // No concentric entry was too far away. If there was none at all the answer is 1 too, but
    // nothing is kept.
    if (first)
        first->closeness = 1;
    return 1;
}

namespace {

// 1 when a and b carry one parallel label, 2 when perpendicular ones, else 0.
int direction_relation(g_node* a, g_node* b)
{
    if (a->same_parallel_label(b))
        return 1;
    return a->perpendicular_labels(b) ? 2 : 0;
}

template <class F>
void for_each_member_of(g_node* set, F f)
{
    if (::member_list* list = set->member_list())
        list->for_each([&](node_link* n) { f(static_cast<g_node*>(n)); });
}

// The first oriented member of set with active constraints that is parallel
// or perpendicular by label to q; relation receives 1 or 2.
g_node* oriented_member_related(g_node* set, g_node* q, int& relation)
{
    g_node* found = nullptr;
    relation = 0;
    for_each_member_of(set, [&](g_node* m) {
        // Members without active constraints are passed over. The walk runs through the whole
        // list, so found keeps a later member from replacing the first match.
        if (found || !m->is_oriented() || !m->incidence || m->incidence->active_count == 0)
            return;
        if (const int k = direction_relation(m, q)) {
            found = m;
            relation = k;
        }
    });
    return found;
}

}  // namespace

// The answer tells whether a member of the set is related to target by direction, not whether
// anything turned; moved records that. With move 0 it is a mere question, as share_codes asks it.
int numeric_subsystem::turn_set_onto(g_node* set, g_node* target, int move)
{
    int relation = 0;
    g_node* m = oriented_member_related(set, target, relation);
    if (!m)
        return 0;
    if (move) {
        transform2 l;
        const int turned = relation == 1 ? align_parallel_to(m, target, l) : align_perpendicular_to(m, target, l);
        if (turned) {
            // The turn is worked out for one member but given to the whole set, so that the set
            // turns as one.
            set->move_geometry(l);
            moved = 1;
        }
    }
    return 1;
}

int numeric_subsystem::turn_onto(g_node* r, g_node* target, int move)
{
    const int relation = direction_relation(r, target);
    if (!relation || !labels_connected(target, r, 3))
        return 0;
    if (move) {
        // The turn is composed straight into r's active transform, without move_geometry. The
        // answer is 1 for a related pair whether it had to be turned or not.
        transform2* t = r->frustum() ? r->frustum()->active_transform() : nullptr;
        if (t && (relation == 1 ? align_parallel_to(r, target, *t) : align_perpendicular_to(r, target, *t)))
            moved = 1;
    }
    return 1;
}

void numeric_subsystem::share_from_set(numeric_geometry_entry& e, numeric_geometry_entry& f, int move)
{
    g_node* p = e.node;
    g_node* r = f.node;
    const int pt = rotation_freedom(p->kind()), rt = rotation_freedom(r->kind());
    // A rotation that already names another entry is left alone, so the first source to share it
    // keeps it.
    if (!is_own(*this, f, rt))
        return;
    bool shared = false;
    for_each_member_of(p, [&](g_node* m) {
        if (shared || !m->is_oriented())
            return;
        // Two sets are matched through a pair of their oriented members, and the turn found for
        // r's member is given to the whole of r.
        if (r->kind() == ZEM_SET) {
            int relation = 0;
            g_node* n = oriented_member_related(r, m, relation);
            if (!n)
                return;
            if (move) {
                transform2 l;
                if (relation == 1 ? align_parallel_to(n, m, l) : align_perpendicular_to(n, m, l)) {
                    r->move_geometry(l);
                    moved = 1;
                }
            }
            shared = true;
        } else if (r->is_oriented()) {
            shared = turn_onto(r, m, move) != 0;
        }
    });
    // The code is that of the set's own rotation, not of the member that matched, because e is the
    // entry of the set.
    if (shared)
        copy_code(f, e, rt, pt);
}

// Shares codes between two boundary entries and moves neither, so no path or distance is asked
// for. Identical geometry shares each freedom that is still its own and ends there; the other
// labels share one quantity each, and several of them can apply to one pair.
void numeric_subsystem::share_codes(numeric_geometry_entry& e, numeric_geometry_entry& f)
{
    g_node* p = e.node;
    g_node* r = f.node;
    const int pk = p->kind(), rk = r->kind();
    if (pk == ZEM_SET) {
        share_from_set(e, f, 0);
        return;
    }
    if (p->same_identical_label(r)) {
        for (int j = 0; j < f.freedom_count(); ++j)
            if (is_own(*this, f, j))
                copy_code(f, e, j, j);
        return;
    }
    const int rt = rotation_freedom(rk);
    if (r->is_oriented() && is_own(*this, f, rt) && direction_relation(p, r))
        copy_code(f, e, rt, rotation_freedom(pk));
    // A centre takes freedoms 0 and 1, which are shared together, so the test of 0 answers for
    // both.
    if (r->has_center_point() && is_own(*this, f, 0) && p->same_concentric_label(r)) {
        copy_code(f, e, 0, 0);
        copy_code(f, e, 1, 1);
    }
    if (is_circle_type(pk) && p->same_equal_radius_label(r) && is_own(*this, f, 2))
        copy_code(f, e, 2, 2);
    if (pk == ZEM_ELLIPSE) {
        if (p->same_equal_radius_label2(r) && is_own(*this, f, 3))
            copy_code(f, e, 3, 3);
        if (p->same_fifth_label(r) && is_own(*this, f, 4))
            copy_code(f, e, 4, 4);
    }
    if (rk == ZEM_SET && p->is_oriented() && is_own(*this, f, rt) && turn_set_onto(r, p, 0))
        copy_code(f, e, rt, rotation_freedom(pk));
}

// Follows the rules of share_codes, but f is a member and is moved onto e as it takes the codes:
// without the move, two different positions would go with one number. Except for directions, each
// rule also asks labels_connected for a path of constraints, with a selector of its own.
void numeric_subsystem::share_into_member(numeric_geometry_entry& e, numeric_geometry_entry& f)
{
    g_node* p = e.node;
    g_node* r = f.node;
    if (p->kind() == ZEM_SET) {
        share_from_set(e, f, 1);
        return;
    }
    // The moves are made between the represented nodes, while the codes are copied between the
    // entries.
    g_node* pr = representative(p);
    g_node* rr = representative(r);
    const int pk = p->kind(), rk = r->kind();
    // With drag_as_equation or a single member, close_enough is not asked.
    const bool trusted = drag_as_equation || member_count() == 1;
    // A pair with identical labels that fails the path or the distance check is not given up: the
    // rules for the single quantities below still get their turn.
    if (p->same_identical_label(r) && labels_connected(p, r, 2) &&
        (trusted || !p->is_rigid_kind() || close_enough(e))) {
        // The turn comes first because it can follow the sense found along the constraints;
        // make_identical, which gets no sense, then goes on from there.
        if (r->is_oriented())
            if (transform2* t = r->frustum() ? r->frustum()->active_transform() : nullptr)
                moved |= align_parallel_to(r, p, *t);
        moved |= move_onto(rr, pr, make_identical);
        for (int j = 0; j < f.freedom_count(); ++j)
            if (is_own(*this, f, j))
                copy_code(f, e, j, j);
        return;
    }
    const int rt = rotation_freedom(rk);
    // is_own has to come before turn_onto, which moves r here: a member whose rotation already
    // follows one source must not be turned again by a later one.
    if (r->is_oriented() && is_own(*this, f, rt) && turn_onto(r, p, 1))
        copy_code(f, e, rt, rotation_freedom(pk));
    if (r->has_center_point() && is_own(*this, f, 0) && p->same_concentric_label(r) &&
        labels_connected(p, r, 1) && (trusted || close_enough(e))) {
        moved |= move_onto(rr, pr, translate_onto);
        copy_code(f, e, 0, 0);
        copy_code(f, e, 1, 1);
    }
    if (is_circle_type(pk) && p->same_equal_radius_label(r) && is_own(*this, f, 2) && labels_connected(p, r, 4)) {
        moved |= move_onto(rr, pr, scale_radius);
        copy_code(f, e, 2, 2);
    }
    if (pk == ZEM_ELLIPSE) {
        if (p->same_equal_radius_label2(r) && is_own(*this, f, 3) && labels_connected(p, r, 5)) {
            moved |= move_onto(rr, pr, scale_major_radius);
            copy_code(f, e, 3, 3);
        }
        if (p->same_fifth_label(r) && is_own(*this, f, 4) && labels_connected(p, r, 6)) {
            moved |= move_onto(rr, pr, scale_minor_radius);
            copy_code(f, e, 4, 4);
        }
    }
    if (rk == ZEM_SET && p->is_oriented() && is_own(*this, f, rt) && turn_set_onto(r, p, 1))
        copy_code(f, e, rt, rotation_freedom(pk));
}

void numeric_subsystem::share_by_labels()
{
    // Sources are taken in a fixed order, the boundary first and then the members, each by rising
    // index, so an earlier source has the first claim on a freedom. usable is asked anew for every
    // pair, since each sharing can take the last freedom that an entry still holds as its own.
    auto usable = [this](numeric_geometry_entry& x) { return is_geometry_node(x.node) && any_own(*this, x); };
    auto source_ok = [](numeric_geometry_entry& x) { return is_geometry_node(x.node); };
    // Boundary entries share codes among themselves but are not moved.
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
    // A member shares into a later one only through a label both hold alike (identical,
    // concentric, equal radius, fifth), a direction label the later one holds as the
    // source's parallel label or its negative, or a set on either side (the source's
    // members, or the later set's turning onto an oriented source). Those pairs are
    // found by label and taken in the order of the walk over every pair; the others
    // share nothing, and the labels stay as they are while codes are shared.
    std::unordered_map<int, std::vector<int>> by_identical, by_concentric, by_radius, by_fifth, by_parallel;
    std::vector<int> sets;
    // Files each member under the labels it holds. A label of 0 is left out, and so is an
    // identical label below 0; otherwise members without a label would come out as partners of
    // each other.
    for (int j = 0; j < member_count(); ++j) {
        g_node* r = members[j].node;
        if (!is_geometry_node(r))
            continue;
        if (r->identical_label > 0)
            by_identical[r->identical_label].push_back(j);
        if (r->concentric_label != 0)
            by_concentric[r->concentric_label].push_back(j);
        if (r->equal_radius_label != 0)
            by_radius[r->equal_radius_label].push_back(j);
        if (r->fifth_label != 0)
            by_fifth[r->fifth_label].push_back(j);
        if (r->parallel_label != 0)
            by_parallel[r->parallel_label].push_back(j);
        if (r->kind() == ZEM_SET)
            sets.push_back(j);
    }
    std::vector<int> later;
    auto add_later = [&](const std::unordered_map<int, std::vector<int>>& by, int label, int i) {
        if (const auto found = by.find(label); found != by.end())
            for (const int j : found->second)
                if (j > i)
                    later.push_back(j);
    };
    for (int i = 0; i + 1 < member_count(); ++i) {
        if (!source_ok(members[i]))
            continue;
        g_node* p = members[i].node;
        later.clear();
        // A set matches through the labels of its members, which are not filed under the set, so
        // every later member is a candidate.
        if (p->kind() == ZEM_SET) {
            for (int j = i + 1; j < member_count(); ++j)
                later.push_back(j);
        } else {
            if (p->identical_label > 0)
                add_later(by_identical, p->identical_label, i);
            if (p->concentric_label != 0)
                add_later(by_concentric, p->concentric_label, i);
            if (p->equal_radius_label != 0)
                add_later(by_radius, p->equal_radius_label, i);
            if (p->fifth_label != 0)
                add_later(by_fifth, p->fifth_label, i);
            // A label of 7 looks up both 7 and -7, for the parallel and the perpendicular
            // candidates.
            if (p->parallel_label != 0) {
                add_later(by_parallel, p->parallel_label, i);
                add_later(by_parallel, -p->parallel_label, i);
            }
            if (p->is_oriented())
                for (const int j : sets)
                    if (j > i)
                        later.push_back(j);
            // A member found under two labels is listed twice, as in 5, 3, 5. Sorting and dropping
            // repeats leaves 3, 5, so each pair is tried once and by rising index; the order
            // matters because the first sharing of a freedom wins.
            std::sort(later.begin(), later.end());
            later.erase(std::unique(later.begin(), later.end()), later.end());
        }
        for (const int j : later)
            if (usable(members[j]))
                share_into_member(members[i], members[j]);
    }
}

void numeric_subsystem::detect_geometry_aliases()
{
    // Moves m onto its home and lets every freedom of m name that home. For a member the two
    // numbers differ, because alias 0 means none: home member 2 gives alias 3 and code 2. For home
    // boundary entry 2 both are -3.
    const auto alias_onto = [this](numeric_geometry_entry& m, numeric_geometry_entry& home, int code, int freedom) {
        moved |= move_onto(m.node, home.node, make_identical);
        m.alias = code;
        for (int j = 0; j < m.freedom_count(); ++j)
            m.variable_slot(j) = freedom;
    };
    // Each member's represented node once (the query walks proxies to their source):
    // the matches below are those of a pass over every pair, found by node, and taken
    // in that pass's order (by boundary, then member; by home, then member).
    std::vector<g_node*> stands_for(members.size(), nullptr);
    for (int i = 0; i < member_count(); ++i)
        if (is_geometry_node(members[i].node))
            stands_for[i] = members[i].node->representative();
    std::unordered_map<const g_node*, int> first_boundary;
    // emplace keeps the index already there, so the first of several boundary entries that
    // represent one node becomes the home.
    for (int i = 0; i < boundary_count(); ++i)
        if (g_node* b = boundary[i].node)
            first_boundary.emplace(b->representative(), i);
    std::vector<std::pair<int, int>> onto_boundary;
    for (int k = 0; k < member_count(); ++k)
        if (stands_for[k] && !members[k].alias)
            if (const auto at = first_boundary.find(stands_for[k]); at != first_boundary.end())
                onto_boundary.emplace_back(at->second, k);
    std::sort(onto_boundary.begin(), onto_boundary.end());
    for (const auto& [i, k] : onto_boundary)
        alias_onto(members[k], boundary[i], ~i, ~i);
    // Built after the boundary pass, so a member that already follows a boundary entry neither
    // joins a group nor serves as a home.
    std::unordered_map<const g_node*, std::vector<int>> by_node;
    for (int k = 0; k < member_count(); ++k)
        if (stands_for[k] && !members[k].alias)
            by_node[stands_for[k]].push_back(k);
    for (int i = 0; i < member_count(); ++i) {
        if (!stands_for[i] || members[i].alias)
            continue;
        // Indices were filed in rising order, so the front is the lowest one and becomes the home.
        // If members 1, 4 and 6 represent one node, 4 and 6 get alias 2 and code 1, and are passed
        // over when i reaches them.
        const std::vector<int>& same = by_node[stands_for[i]];
        if (same.front() != i)
            continue;
        for (std::size_t k = 1; k < same.size(); ++k)
            alias_onto(members[same[k]], members[i], i + 1, i);
    }
}

// Lays aliased members onto their homes again, wherever those are now; aliases and codes stay the
// same. A code that finds no entry, or finds the member itself, is passed over.
void numeric_subsystem::move_aliases_home()
{
    for (numeric_geometry_entry& m : members)
        if (m.alias && is_geometry_node(m.node))
            if (numeric_geometry_entry* home = entry_by_code(m.alias); home && home != &m && home->node)
                moved |= move_onto(m.node, home->node, make_identical);
}

namespace {

// The turn of x onto y when they share a rotation: a set turns by the first
// of its oriented members that is parallel or perpendicular by label to the
// other (or to one of the other set's oriented members); other geometry by
// its own label.
int align_direction(g_node* x, g_node* y)
{
    const auto candidates = [](g_node* g) {
        std::vector<g_node*> out;
        if (g->kind() != ZEM_SET)
            out.push_back(g);
        else
            for_each_member_of(g, [&](g_node* m) {
                if (m->is_oriented())
                    out.push_back(m);
            });
        return out;
    };
    for (g_node* mx : candidates(x))
        for (g_node* my : candidates(y)) {
            const int relation = direction_relation(mx, my);
            // With a set in the pair, unrelated candidates are skipped and the next two are tried.
            // Two plain geometries have just this one pair and go on without a label relation,
            // since they share a rotation; they are then turned as perpendicular.
            if (!relation && (x->kind() == ZEM_SET || y->kind() == ZEM_SET))
                continue;
            frustum_geometry* fx = mx->frustum();
            frustum_geometry* fy = my->frustum();
            if (!fx || !fy)
                return 0;
            transform2 l;
            if (relation == 2 || (!relation && !mx->same_parallel_label(my)))
                align_perpendicular(*fx, *fy, l);
            else
                align_parallel(*fx, *fy, l);
            // The first pair that gets here decides, and the turn found for the candidate is given
            // to the whole of x.
            return move_by(x, l);
        }
    return 0;
}

// Moves r onto p for the pair of freedoms (rf of r, pf of p) that share one
// number: positions, turns and radii.
int realign_pair(g_node* r, int rf, g_node* p, int pf)
{
    const int rk = r->kind(), pk = p->kind();
    // A line is laid wholly onto p, while other kinds are translated. The translation brings both
    // coordinates of a centre over at once, so freedom 1 of a centre needs no rule of its own.
    if (rf == 0 && pf == 0)
        return rk == ZEM_LINE ? move_onto(r, p, make_identical) : move_onto(r, p, translate_onto);
    const int rt = numeric_subsystem::rotation_freedom(rk), pt = numeric_subsystem::rotation_freedom(pk);
    // Both freedoms have to play the same part in their kinds. The test against 0 keeps two kinds
    // that lack the freedom from matching on equal negative answers.
    if (rf == rt && pf == pt && rt >= 0)
        return align_direction(r, p);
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
    // Equal codes do not tell which freedoms belong together: after alias_onto every slot of a
    // member holds one number, so a position also matches a radius. realign_pair sorts this out by
    // the part each freedom plays and answers 0 for mixed pairs.
    for (int i = 0; i < source.freedom_count(); ++i)
        for (int k = 0; k < member.freedom_count(); ++k)
            if (source.variable_slot(i) == member.variable_slot(k))
                moved |= realign_pair(member.node, k, source.node, i);
}

void numeric_subsystem::realign_shared()
{
    // Boundary entries are sources here and stay where they are. They go first, so that members
    // which follow the boundary are in place before other members are laid onto them; among
    // members the earlier one is the source, as in share_by_labels.
    for (numeric_geometry_entry& b : boundary)
        for (numeric_geometry_entry& m : members)
            realign_pair_of(b, m);
    for (int i = 0; i + 1 < member_count(); ++i)
        for (int j = i + 1; j < member_count(); ++j)
            realign_pair_of(members[i], members[j]);
}
