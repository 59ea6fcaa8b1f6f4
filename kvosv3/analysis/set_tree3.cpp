// The set tree: gathering set-to-set joins, merging the sets without freedom,
// depth-first numbering into blocks, and fitting each block by join fits.

#include "analysis/set_tree3.h"

#include "analysis/analysis_services3.h"
#include "analysis/evaluation_pass3.h"
#include "analysis/redundancy3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/engine_context3.h"
#include "model/g_node.h"
#include "model/incidence_entry3.h"
#include "model/node_base3.h"
#include "model/node_factories3.h"
#include "model/set_g_node3.h"
#include "placement/carriers3.h"
#include "placement/derived_geometry3.h"
#include "placement/kit_tolerances3.h"
#include "placement/vector3.h"

#include <algorithm>
#include <cmath>

namespace {

// Answers the node itself when it is a set, else the set that owns it. The owner may be null for
// loose geometry, so build_set_tree tests both answers before it makes a join.
set_g_node3* set_of(g_node* g)
{
    if (set_g_node3* s = g->as_set())
        return s;
    return g->owning_set();
}

// Copies the usable ends into a vector, so the walk can step through them by index. An end without
// a partner is dropped here, which is why far_set may follow the partner unchecked.
std::vector<set_join_end3*> active_ends(set_g_node3* s)
{
    std::vector<set_join_end3*> out;
    for (set_join_end3* e : records_of<set_join_end3>(s->join_ends))
        if (e->active && e->partner)
            out.push_back(e);
    return out;
}

set_g_node3* far_set(const set_join_end3* e) { return e->partner->current_set(); }

// A set can have freedom of its own while one of its members has none. Such a set may serve as a
// root in build_set_tree, but set_is_free refuses to let it be moved.
bool has_member_without_freedom(set_g_node3* s)
{
    bool found = false;
    s->members.for_each([&](node_link* l) {
        g_node* m = static_cast<set_membership3*>(l)->member;
        if (m && m->dof() == 0)
            found = true;
    });
    return found;
}

int member_count(set_g_node3* s)
{
    int n = 0;
    s->members.for_each([&](node_link*) { ++n; });
    return n;
}

// The freedoms of a kind: point, plane or sphere 3, line or cylinder 4,
// circle 5, else 6.
int kind_freedoms(const g_node* g)
{
    switch (g->kind()) {
    case ZEM3_POINT:
    case ZEM3_PLANE:
    case ZEM3_SPHERE:
        return 3;
    case ZEM3_LINE:
    case ZEM3_CYLINDER:
        return 4;
    case ZEM3_CIRCLE:
        return 5;
    default:
        return 6;
    }
}

// The larger freedom count of the two kinds is the most a join between them can take away. Two
// lines give 4, so a join that removes 4 qualifies, and one that removes 2 qualifies when
// is_rigidifying holds.
bool full_coincidence(d_node* d)
{
    const int most = std::max(kind_freedoms(d->first_own()), kind_freedoms(d->second_own()));
    const int removed = d->freedoms_removed();
    return removed == most || (d->is_rigidifying() && removed == most - 2);
}

// The geometry a join names on the reference side, and its class: 0 point,
// 1 line, 3 plane.
const geometry_cache3& reference_geometry(const incidence_entry3* e) { return e->own_g_node->geometry; }
int class_of(const incidence_entry3* e) { return reference_geometry(e).axis_class(); }
int class_rank(int c) { return c == 3 ? 0 : c == 1 ? 1 : 2; }

bool on(const geometry_cache3& p, const geometry_cache3& l) { return p.coincides_with(1, l, 1) != 0; }
bool parallel(const geometry_cache3& a, const geometry_cache3& b) { return a.directions_parallel(b) != 0; }
// Compares the sine of the angle with the angular resolution, so the vectors need not be unit
// length. A vector too short to have a direction counts as parallel, which makes the negated tests
// below refuse coincident points.
bool directions_parallel(const vector3& a, const vector3& b)
{
    const double la = a.length(), lb = b.length();
    if (la <= res_linear3() || lb <= res_linear3())
        return true;
    return cross3(a, b).length() <= res_angular3() * la * lb;
}
// Too short a vector counts as perpendicular. The three-plane test depends on it: two parallel
// planes give a cross product near zero, and the triple is then refused.
bool perpendicular_vectors(const vector3& a, const vector3& b)
{
    const double la = a.length(), lb = b.length();
    if (la <= res_linear3() || lb <= res_linear3())
        return true;
    return std::fabs(dot3(a, b)) <= res_angular3() * la * lb;
}

// Whether the collected coincidences (in class order) fix the moving set.
bool pair_fixes(const incidence_entry3* x, const incidence_entry3* y)
{
    const geometry_cache3& a = reference_geometry(x);
    const geometry_cache3& b = reference_geometry(y);
    const int ca = class_of(x), cb = class_of(y);
    // A line alone leaves a slide along it and a turn about it. A point off the line stops both; a
    // point on it leaves the turn.
    if (ca == 1 && cb == 0)
        return !on(b, a);
    if (ca == 1 && cb == 1)
        return !parallel(a, b);
    // A line along the plane's normal leaves a turn about that line, and a line parallel to the
    // plane leaves a slide along it. An oblique line leaves neither.
    if (ca == 3 && cb == 1)
        return !a.directions_parallel(b) && !a.directions_perpendicular(b);
    return false;
}

bool triple_fixes(const incidence_entry3* x, const incidence_entry3* y, const incidence_entry3* z)
{
    const geometry_cache3& a = reference_geometry(x);
    const geometry_cache3& b = reference_geometry(y);
    const geometry_cache3& c = reference_geometry(z);
    // The three classes become the digits of one key: a plane, a line and a point give 3, 1, 0 and
    // so 310. Since the references are sorted by rank, a key such as 13 does not arise.
    const int k = class_of(x) * 100 + class_of(y) * 10 + class_of(z);
    switch (k) {
    case 0:  // P P P
        return !a.points_collinear(b, c);
    case 100:  // L P P
        return !on(b, a) || !on(c, a);
    case 110:  // L L P
        // Lines that are not parallel already pass pair_fixes, so this case takes the parallel
        // ones, where the point stops the slide that remains.
        return parallel(a, b);
    case 111:  // L L L
        return !parallel(a, c);
    case 300:  // N P P
        // Two points in line with the normal leave a turn about the line through them. Coincident
        // points give a zero difference, which counts as parallel and is refused as well.
        return !directions_parallel(c.position() - b.position(), a.direction());
    case 310:  // N L P
        // A line parallel to the plane leaves just the slide along it, which any point stops.
        // Otherwise the turn about the line can remain, and the point has to lie off it.
        return a.directions_perpendicular(b) || !on(c, b);
    case 311:  // N L L
        return !(a.directions_perpendicular(b) && parallel(b, c));
    case 330:  // N N P
        return !parallel(a, b);
    case 331:  // N N L
        // The cross product is the direction in which the two planes meet. A line along it would
        // leave the slide in that direction; parallel planes give a short product and are refused.
        return !directions_parallel(cross3(a.direction(), b.direction()), c.direction());
    case 333:  // N N N
        return !perpendicular_vectors(c.direction(), cross3(a.direction(), b.direction()));
    default:
        return false;
    }
}

// Holds the candidates for one moving set and tries combinations of them as the lists grow. The
// first fit that succeeds is kept in found_ and stays applied, so the caller must stop trying once
// found() answers non-null.
class join_fit_search {
public:
    join_fit_search(set_g_node3* b, node_list3* list) : moving_(b), list_(list) {}

    // Collects a coincidence in class order (planes, lines, points; a new one
    // after those of its class); false when one of its class coincides with
    // it already.
    bool collect_coincidence(incidence_entry3* e)
    {
        const geometry_cache3& g = reference_geometry(e);
        // A refused duplicate is not lost: join_fit3 puts it among the leftovers and checks it
        // after the move.
        for (incidence_entry3* c : coincidences_)
            if (class_of(c) == class_of(e) && g.coincides_with(0, reference_geometry(c), 0))
                return false;
        auto at = coincidences_.begin();
        // Passing equal ranks keeps the order of arrival within a class. With a plane and a line
        // collected, a second plane goes past the first and stops before the line.
        while (at != coincidences_.end() && class_rank(class_of(*at)) <= class_rank(class_of(e)))
            ++at;
        coincidences_.insert(at, e);
        return true;
    }

    // Takes a direction only when it adds something: one parallel to a collected line, plane
    // normal or earlier parallel is refused. Points have no direction and are skipped.
    // pair_with_direction builds on this and does not repeat the test in each case.
    bool collect_parallel(incidence_entry3* e)
    {
        const geometry_cache3& g = reference_geometry(e);
        for (incidence_entry3* c : coincidences_)
            if (class_of(c) != 0 && parallel(reference_geometry(c), g))
                return false;
        for (incidence_entry3* c : parallels_)
            if (parallel(reference_geometry(c), g))
                return false;
        parallels_.push_back(e);
        return true;
    }

    // Takes plane incidences as well as perpendiculars, as join_fit3 offers both.
    void collect_perpendicular(incidence_entry3* e) { perpendiculars_.push_back(e); }

    // Tries the coincidences alone, then with parallel directions, then with
    // perpendiculars.
    bool attempt() { return attempt_coincidences() || attempt_parallels() || attempt_perpendiculars(); }

    bool attempt_coincidences()
    {
        const std::size_t n = coincidences_.size();
        if (n < 1)
            return false;
        // The indices rise, so each pair and triple keeps the class order the tests expect. A pair
        // is tried before the triples built on it, and the geometric test comes before fit, which
        // has to make and evaluate a record.
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j) {
                if (pair_fixes(coincidences_[i], coincidences_[j]) && fit({coincidences_[i], coincidences_[j]}))
                    return true;
                for (std::size_t k = j + 1; k < n; ++k)
                    if (triple_fixes(coincidences_[i], coincidences_[j], coincidences_[k]) &&
                        fit({coincidences_[i], coincidences_[j], coincidences_[k]}))
                        return true;
            }
        return false;
    }

    bool attempt_parallels()
    {
        const std::size_t n = coincidences_.size();
        if (parallels_.empty())
            return false;
        // The first two parallels are enough for a lone point: collect_parallel has refused a
        // second one along the first, so together they stop every turn about the point.
        for (std::size_t i = 0; i < n; ++i) {
            // One point with two directions.
            if (class_of(coincidences_[i]) == 0 && parallels_.size() >= 2 &&
                fit({coincidences_[i], parallels_[0], parallels_[1]}))
                return true;
            for (std::size_t j = i + 1; j < n; ++j)
                for (incidence_entry3* d : parallels_)
                    if (pair_with_direction(coincidences_[i], coincidences_[j], d) &&
                        fit({coincidences_[i], coincidences_[j], d}))
                        return true;
        }
        return false;
    }

    // A pair that does not fit alone (a line with a point on it, a plane with
    // a point, a plane with a line parallel or perpendicular to it) and a
    // perpendicular whose two sides stand perpendicular to the pair's first
    // element: an auxiliary line of the moving set across both, held parallel
    // to the perpendicular's reference side, is the third reference.
    bool attempt_perpendiculars()
    {
        const std::size_t n = coincidences_.size();
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                if (pair_with_perpendicular(coincidences_[i], coincidences_[j]))
                    for (incidence_entry3* q : perpendiculars_)
                        if (fit_with_auxiliary_line(coincidences_[i], coincidences_[j], q)) {
                            // Kept apart because the fit refers to the auxiliary tie and not to
                            // this entry, so used() would not report it. join_fit3 needs it to
                            // take the perpendicular out of the leftovers.
                            used_perpendicular_ = q;
                            return true;
                        }
        return false;
    }
    const incidence_entry3* used_perpendicular() const { return used_perpendicular_; }

    // Answers false for every entry while no fit has been found.
    bool used(const incidence_entry3* e) const { return found_ && found_->uses_reference(e); }
    group_fit3* found() const { return found_; }
    const std::vector<incidence_entry3*>& coincidences() const { return coincidences_; }
    const std::vector<incidence_entry3*>& parallels() const { return parallels_; }

private:
    // Tells whether the direction stops the one turn that the pair leaves open. The pair must be
    // in class order, so a plane with a line has key 31.
    static bool pair_with_direction(const incidence_entry3* x, const incidence_entry3* y, const incidence_entry3* z)
    {
        const geometry_cache3& a = reference_geometry(x);
        const geometry_cache3& b = reference_geometry(y);
        const geometry_cache3& d = reference_geometry(z);
        const int k = class_of(x) * 10 + class_of(y);
        switch (k) {
        case 0:  // P P
            // Two points leave the turn about the line through them, which a direction along that
            // same line cannot stop.
            return !directions_parallel(b.position() - a.position(), d.direction());
        case 10:  // L with P on it
            // The direction needs no test here: the coincidences are collected first, and
            // collect_parallel refuses a direction along a collected line or normal.
            return on(b, a);
        case 30:  // N with P
            return true;
        case 31:  // N, L along the normal
            return a.directions_parallel(b) && !parallel(b, d);
        default:
            return false;
        }
    }

    // Looks at the pair alone. Whether a given perpendicular suits it is tested in
    // fit_with_auxiliary_line.
    static bool pair_with_perpendicular(const incidence_entry3* x, const incidence_entry3* y)
    {
        const geometry_cache3& a = reference_geometry(x);
        const geometry_cache3& b = reference_geometry(y);
        switch (class_of(x) * 10 + class_of(y)) {
        case 10:  // L with P on it
            return on(b, a);
        case 30:  // N with P
            return true;
        case 31:  // N with L parallel or perpendicular to it
            return a.directions_parallel(b) || a.directions_perpendicular(b);
        default:
            return false;
        }
    }

    // Turns a perpendicular into a parallel that fit can use. With the moving first element along
    // z and the moving side of q along x, the auxiliary line runs along y; holding y parallel to
    // the reference side of q leaves x perpendicular to it.
    bool fit_with_auxiliary_line(incidence_entry3* x, incidence_entry3* y, incidence_entry3* q)
    {
        const geometry_cache3& first = reference_geometry(x);
        const geometry_cache3& across = reference_geometry(q);
        // A reference side along the first element says nothing about the turn around that
        // element, so it cannot complete the pair. The same holds for the line of a plane and line
        // pair.
        if (parallel(across, first) || (class_of(x) == 3 && class_of(y) == 1 && parallel(across, reference_geometry(y))))
            return false;
        g_node* moving_first = x->partner->own_g_node;
        g_node* moving_across = q->partner->own_g_node;
        // Both sides must stand perpendicular to the first element. On the moving side this also
        // keeps the cross product below away from zero length.
        if (!across.directions_perpendicular(first) ||
            !moving_across->geometry.directions_perpendicular(moving_first->geometry))
            return false;
        node_list_holder3* constraints = current_context3().constraint_list;
        auto* list = static_cast<node_list_holder3*>(moving_across->list3());
        if (!constraints || !list)
            return false;
        unit_vector3 u;
        u.set_normalised(cross3(moving_first->geometry.direction(), moving_across->geometry.direction()));
        auto* auxiliary = new g_node(new_derived_line(line3(moving_across->geometry.position(), u)), list, 1);
        auxiliary->reset_for_evaluation();
        // The line belongs to the moving set, because the tie must act on that set as a whole.
        moving_->join_set(auxiliary);
        // The reference geometry is passed first, so that first_end stands on the reference side
        // like the own sides of x and y.
        d_node* tie = d_node_factory3::make(q->own_g_node, auxiliary, ZEM3_PARALLEL, constraints, 0, nullptr);
        if (tie && fit({x, y, tie->first_end}))
            return true;
        // The tie names the auxiliary line and therefore goes first. After a successful fit both
        // stay, since the fit holds the tie's end as a reference.
        if (tie)
            tie->destroy();
        auxiliary->destroy();
        return false;
    }

    // Makes and evaluates one trial record in list_. A failed trial is reset and deleted before
    // the next combination is tried, so at most one record of this search survives.
    bool fit(std::vector<incidence_entry3*> refs)
    {
        auto* f = new group_fit3(static_cast<int>(refs.size()), refs.data(), moving_, list_);
        if (f->evaluate()) {
            found_ = f;
            return true;
        }
        f->reset_and_delete();
        return false;
    }

    set_g_node3* moving_;
    node_list3* list_;
    std::vector<incidence_entry3*> coincidences_;
    std::vector<incidence_entry3*> parallels_;
    std::vector<incidence_entry3*> perpendiculars_;
    incidence_entry3* used_perpendicular_ = nullptr;
    // Null until a fit succeeds. The search does not release it: join_fit3 either resets it or
    // hands it to its caller.
    group_fit3* found_ = nullptr;
};

}  // namespace

// Runs in stages and stops at the first fit: full coincidences in the order given, then parallels,
// then perpendiculars with plane incidences. Entries that the fit does not use as references
// gather in the leftovers, which must all hold once the set has moved.
int join_fit3(set_g_node3* b, set_g_node3* a, const std::vector<incidence_entry3*>& entries, node_list3* list,
              group_fit3** out)
{
    (void)a;
    // Cleared first, so that answers 0, 2 and 3 leave the caller with null.
    if (out)
        *out = nullptr;
    join_fit_search search(b, list);
    std::vector<incidence_entry3*> leftovers;
    std::size_t next = 0;
    for (; next < entries.size() && !search.found(); ++next) {
        incidence_entry3* e = entries[next];
        if (full_coincidence(e->constraint) && search.collect_coincidence(e)) {
            if (search.attempt()) {
                // The break skips the loop's own increment. Without this step the entry just
                // collected would be added to the leftovers again with the unread ones.
                ++next;
                break;
            }
        } else {
            leftovers.push_back(e);
        }
    }
    if (!search.found()) {
        std::vector<incidence_entry3*> rest;
        for (incidence_entry3* e : leftovers) {
            if (!search.found() && e->constraint->kind() == ZEM3_PARALLEL && search.collect_parallel(e) &&
                search.attempt())
                continue;
            // A parallel that was collected but led to no fit lands here and also stays in the
            // search. That is why the parallels are looked up among the leftovers before they are
            // added at the end.
            rest.push_back(e);
        }
        leftovers = rest;
    }
    if (!search.found()) {
        // Perpendiculars and plane incidences. A plane incidence stays among
        // the leftovers (its position is checked after the move); so does a
        // perpendicular the fit did not use, so that one the motion breaks
        // keeps the sets apart.
        std::vector<incidence_entry3*> rest;
        for (incidence_entry3* e : leftovers) {
            d_node* d = e->constraint;
            const bool incidence = d->is_plane_incidence() != 0;
            if ((incidence || d->kind() == ZEM3_PERPENDICULAR) && !search.found()) {
                search.collect_perpendicular(e);
                // The coincidences and parallels have not changed since their last attempt failed,
                // so the perpendicular attempt alone is repeated.
                search.attempt_perpendiculars();
            }
            if (incidence || e != search.used_perpendicular())
                rest.push_back(e);
        }
        leftovers = rest;
    }
    group_fit3* f = search.found();
    // Nothing needs undoing here, as each failed trial was already taken back in fit.
    if (!f)
        return 0;
    // Entries not yet read when the fit was found have to hold as well.
    for (; next < entries.size(); ++next)
        leftovers.push_back(entries[next]);
    for (incidence_entry3* e : search.coincidences())
        if (!search.used(e))
            leftovers.push_back(e);
    for (incidence_entry3* e : search.parallels())
        if (!search.used(e) && std::find(leftovers.begin(), leftovers.end(), e) == leftovers.end())
            leftovers.push_back(e);
    // With no leftovers a dimension may serve as a reference. With even one left over, a single
    // dimension among the references refuses the fit. f->type is the number of references.
    if (!leftovers.empty())
        for (int j = 0; j < f->type; ++j)
            if (!f->references[j]->constraint->is_logical()) {
                f->reset_and_delete();
                return 3;
            }
    for (incidence_entry3* e : leftovers) {
        if (!e->constraint->is_logical()) {
            f->reset_and_delete();
            return 3;
        }
        // The fit is already applied at this point, so the check measures the sets where they
        // would stay.
        if (e->constraint->check_pair(nullptr, nullptr) == 2) {
            f->reset_and_delete();
            return 2;
        }
    }
    if (out)
        *out = f;
    return 1;
}

// ---------------------------------------------------------------------------
// Numbering

std::vector<set_tree_record> number_set_tree(set_g_node3* root, std::map<const set_g_node3*, int>& depth)
{
    // One open set of the walk. The parent block is the one, in the record of the set above,
    // through which this set was entered; it is null for the root.
    struct frame {
        set_g_node3* set;
        int depth;
        set_join3* entered;
        set_tree_block* parent;
        std::size_t record;
        std::vector<set_join_end3*> ends;
        std::size_t next = 0;
    };
    // Records and blocks are held by pointer, so the addresses kept in frames stay valid while
    // these vectors grow.
    std::vector<std::unique_ptr<set_tree_record>> made;
    std::vector<frame> stack;
    auto enter = [&](set_g_node3* s, int d, set_join3* j, set_tree_block* p) {
        depth[s] = d;
        made.push_back(std::make_unique<set_tree_record>());
        made.back()->set = s;
        stack.push_back(frame{s, d, j, p, made.size() - 1, active_ends(s)});
    };
    // Starting at depth 1 leaves 0 free to mean not yet numbered.
    enter(root, 1, nullptr, nullptr);
    while (!stack.empty()) {
        frame& f = stack.back();
        set_tree_record& record = *made[f.record];
        if (f.next < f.ends.size()) {
            set_join_end3* k = f.ends[f.next++];
            // Compares the join and not the far set, so a second join between the same two sets is
            // still seen and filed in the parent block.
            if (k->join == f.entered)
                continue;
            set_g_node3* t = far_set(k);
            const int td = depth.count(t) ? depth[t] : 0;
            if (td == 0) {
                auto block = std::make_unique<set_tree_block>();
                block->depth = block->low = f.depth;
                block->joins.push_back(k->join);
                set_tree_block* b = block.get();
                record.blocks.push_back(std::move(block));
                const int d = f.depth + 1;
                // This call pushes onto the stack and may move the frames, so f must not be used
                // after it; the new depth is read beforehand.
                enter(t, d, k->join, b);
            } else if (td < f.depth && f.parent) {
                if (std::find(f.parent->joins.begin(), f.parent->joins.end(), k->join) == f.parent->joins.end())
                    f.parent->joins.push_back(k->join);
                f.parent->low = std::min(f.parent->low, td);
            }
            continue;
        }
        // Blocks that reach above this set belong to the parent's block.
        set_tree_block* parent = f.parent;
        // Example: root at 1, A at 2, B at 3, with B also joined to the root. B's block in A's
        // record starts with low 2 and drops to 1, so on closing A it is poured into the root's
        // block, which ends with the sets B and A. The root has no parent and keeps its blocks.
        std::vector<std::unique_ptr<set_tree_block>> kept;
        for (std::unique_ptr<set_tree_block>& b : record.blocks) {
            if (b->low != b->depth && parent) {
                parent->joins.insert(parent->joins.end(), b->joins.begin(), b->joins.end());
                parent->sets.insert(parent->sets.end(), b->sets.begin(), b->sets.end());
                parent->low = std::min(parent->low, b->low);
            } else {
                kept.push_back(std::move(b));
            }
        }
        record.blocks = std::move(kept);
        depth[f.set] = f.depth;
        if (parent)
            parent->sets.push_back(f.set);
        stack.pop_back();
    }
    std::vector<set_tree_record> out;
    for (std::unique_ptr<set_tree_record>& r : made)
        if (!r->blocks.empty())
            out.push_back(std::move(*r));
    return out;
}

// ---------------------------------------------------------------------------
// Solving

namespace {

// Tells whether a set may be moved as a whole to fit it onto another.
bool set_is_free(set_g_node3* s)
{
    return !s->dragged && s->dof() != 0 && !has_member_without_freedom(s);
}

bool block_is_fitted(const set_tree_block& b)
{
    int dimensions = 0;
    for (set_join3* j : b.joins) {
        d_node* d = j->ends[0]->entry->constraint;
        if (d->is_logical())
            continue;
        // The one dimension let through is a plain distance between two planes in a block of one
        // set. The counter rises only when the other conditions hold, so a second such distance
        // makes it 2 and refuses the block.
        const bool plane_pair = d->first_own()->kind() == ZEM3_PLANE && d->second_own()->kind() == ZEM3_PLANE;
        if (b.sets.size() == 1 && !d->is_angular() && !d->is_drag() && plane_pair && !d->variable &&
            ++dimensions == 1)
            continue;
        return false;
    }
    for (set_g_node3* s : b.sets)
        if (!set_is_free(s))
            return false;
    return true;
}

// The entries of the block's joins between f and the set c, on c's side.
std::vector<incidence_entry3*> entries_between(const set_tree_block& b, set_g_node3* f, set_g_node3* c)
{
    // current_set is asked anew on each call, so joins to sets that n has absorbed count as joins
    // to n. A set can thus gain entries as n grows.
    std::vector<incidence_entry3*> out;
    for (set_join3* j : b.joins)
        for (int i = 0; i < 2; ++i) {
            set_join_end3* e = j->ends[i];
            if (e && e->partner && e->current_set() == c && e->partner->current_set() == f)
                out.push_back(e->entry);
        }
    return out;
}

int fit_count(merged_set3* n)
{
    int k = 0;
    n->group_fits.for_each([&](node_link*) { ++k; });
    return k;
}

// Fits the block's sets one by one onto n; on failure every set moved goes
// back to its place.
bool solve_block_into(merged_set3* n, const set_tree_block& b)
{
    // The number of fits beforehand shows at the end whether anything was really fitted; a block
    // without sets therefore does not count as solved.
    const int before = fit_count(n);
    std::vector<set_g_node3*> left = b.sets;
    bool progress = true;
    // After each success the scan starts over: the erase ends the iterator, and a set that
    // answered 0 earlier may fit now that n holds more. A full scan without success ends the loop.
    while (!left.empty() && progress) {
        progress = false;
        for (auto it = left.begin(); it != left.end(); ++it) {
            set_g_node3* f = *it;
            const std::vector<incidence_entry3*> entries = entries_between(b, f, n);
            if (entries.empty())
                continue;
            node_list3 made;
            group_fit3* fit = nullptr;
            const int answer = join_fit3(f, n, entries, &made, &fit);
            if (answer == 0)
                continue;
            // Answers 2 and 3 give up the whole block, while 0 lets the set wait for a later
            // round. Sets already absorbed are put back by the caller through undo_block.
            if (answer != 1)
                return false;
            n->absorb(f, fit);
            left.erase(it);
            progress = true;
            break;
        }
    }
    return left.empty() && fit_count(n) > before;
}

void undo_block(merged_set3* n)
{
    // The fits are reached through n, so they are reset before n is dissolved.
    for (group_fit3* f : records_of<group_fit3>(n->group_fits))
        f->reset();
    n->dissolve();
}

void solve_record(const set_tree_record& record, node_list_holder3& holder)
{
    // An earlier record may have merged this set since the numbering; the work then goes on with
    // the set that absorbed it.
    set_g_node3* r = record.set->absorbing ? static_cast<set_g_node3*>(record.set->absorbing) : record.set;
    if (r->dragged)
        return;
    std::vector<merged_set3*> solved;
    for (const std::unique_ptr<set_tree_block>& b : record.blocks) {
        if (!block_is_fitted(*b))
            continue;
        // Collects the ends on r's side, from which the merged set for this block is started.
        // Without one the block does not touch r and is passed over.
        pointer_stack3 ends;
        for (set_join3* j : b->joins)
            for (set_join_end3* e : j->ends)
                if (e && e->current_set() == r)
                    ends.push(e);
        if (ends.count() == 0)
            continue;
        merged_set3* n = merged_set3::merge_sets(ends, r, &holder);
        if (solve_block_into(n, *b))
            solved.push_back(n);
        else
            undo_block(n);
    }
    if (solved.empty())
        return;
    // Each block was solved in a merged set of its own, so one that failed could be undone without
    // harm to the others. The solved ones are now joined into one body with r; they already stand
    // in place and need no fit.
    merged_set3* m = r->as_merged_set() ? r->as_merged_set() : merged_set3::make_subset(r, &holder);
    for (merged_set3* n : solved)
        m->absorb(n, nullptr);
}

void build_trees_from(set_g_node3* root, std::map<const set_g_node3*, int>& depth, node_list_holder3& holder)
{
    // The numbering is finished before solving starts, because merging changes the current sets
    // that the walk follows.
    const std::vector<set_tree_record> records = number_set_tree(root, depth);
    for (const set_tree_record& r : records)
        solve_record(r, holder);
}


}  // namespace

// Works in four steps: gather the joins, merge the sets without freedom, solve from the fixed
// roots, then from the largest sets still unnumbered.
void build_set_tree(node_list_holder3* geometry, node_list_holder3* constraint_list)
{
    if (!geometry || !constraint_list)
        return;
    node_list_holder3& geometries = *geometry;
    node_list3& constraints = *constraint_list;
    // Gather the joins; a constraint that joins no two sets ends the pass.
    node_list3 joins;
    for (d_node* d : live_constraints(&constraints)) {
        if (d->common_set() || d->first_end->state == entry_set_aside)
            continue;
        g_node* a = d->first_current();
        g_node* b = d->second_current();
        set_g_node3* sa = set_of(a);
        set_g_node3* sb = set_of(b);
        if (sa && sb && sa != sb) {
            new set_join3(&joins, d->first_end, sa, d->second_end(), sb);
            continue;
        }
        // A dragged geometry tied to a set or to another dragged geometry makes no join but does
        // not stop the pass. Any other loose geometry does.
        if ((a->dragged && (sb || b->dragged)) || (b->dragged && sa))
            continue;
        // The joins serve this pass alone, so they are deleted on this way out just as at the end.
        joins.delete_all();
        return;
    }
    // The sets without freedom become one.
    set_g_node3* seed = nullptr;
    merged_set3* fixed = nullptr;
    for (set_g_node3* s : sets_in_list3(geometries)) {
        if (s->as_merged_set() || s->dof() != 0 || member_count(s) == 0)
            continue;
        if (!seed) {
            seed = s;
            continue;
        }
        // The merged set is made when a second fixed set turns up; a single one stays as it is.
        if (!fixed)
            fixed = merged_set3::make_subset(seed, &geometries);
        node_list3 made;
        fixed->absorb(s, new group_fit3(s, &made));
    }
    std::map<const set_g_node3*, int> depth;
    // The count is tested first, so that asking does not insert an entry into the map.
    auto unnumbered = [&](set_g_node3* s) { return depth.count(s) == 0 || depth[s] == 0; };
    // Fixed sets are roots first, so that free sets are fitted onto them and not the other way
    // round.
    for (set_g_node3* s : sets_in_list3(geometries))
        if (unnumbered(s) && !s->absorbing && (s->dof() == 0 || has_member_without_freedom(s)))
            build_trees_from(s, depth, geometries);
    // The chosen root gets a depth in each round and cannot be chosen again, so the loop ends. The
    // strict comparison lets the first of equal sets win and leaves out empty ones.
    for (;;) {
        set_g_node3* best = nullptr;
        int most = 0;
        for (set_g_node3* s : sets_in_list3(geometries)) {
            if (!unnumbered(s) || s->as_merged_set() || s->absorbing)
                continue;
            const int n = member_count(s);
            if (n > most) {
                most = n;
                best = s;
            }
        }
        if (!best)
            break;
        build_trees_from(best, depth, geometries);
    }
    joins.delete_all();
}
