// Geometry that determined neighbours already fix: the point, line or plane
// they derive, the check of a node's other constraints against it, and the
// placement of the node onto it or the suspension of the constraints it makes
// redundant.

#include "analysis/derived_neighbours3.h"

#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "math/constants.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/geometry_cache3.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"
#include "placement/kit_tolerances3.h"
#include "placement/rigid_transform3.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// These three tests pick the derivation case for an end. Point-like and line-like each cover a
// group of kinds, while a plane is one exact kind; circles are asked for by kind() where they
// matter.
bool point_like(const g_node* g) { return g->has_kind(point_like_kinds3); }
bool line_like(const g_node* g) { return g->has_kind(axis_kinds3); }
bool plane(const g_node* g) { return g->kind() == ZEM3_PLANE; }

// A negative count in freedoms means it has not been computed, so it is asked for then; zero is a
// valid count and is returned as it stands.
int removed_by(d_node* d)
{
    return d->freedoms >= 0 ? d->freedoms : d->compute_freedoms_removed();
}

// Tells whether x's direction is already fixed through its rigid class: x itself is determined, or
// x is a directed node with a class link and some member of that class is determined.
bool class_holds_determined(g_node* x)
{
    if (node_determined3(x))
        return true;
    if (!x->has_kind(directed_kinds3) || !x->class_link)
        return false;
    rigid_class3* c = static_cast<class_member3*>(x->class_link)->rigid_class();
    // Once determined a member mostly stays so: the one found last is asked
    // first, and the class is searched only when it no longer is.
    if (class_member3* h = c->determined_hint)
        if (node_determined3(h->member))
            return true;
    // The member list is circular, so the walk ends when the next link is the first one again; an
    // empty list gives a null first link and skips the loop.
    node_link3* first = c->members.first3();
    for (node_link3* l = first; l; l = l->next3() == first ? nullptr : l->next3()) {
        auto* m = static_cast<class_member3*>(l);
        if (node_determined3(m->member)) {
            // Remembering the member lets the next call for this class answer without a search.
            // The hint is tested again before use, so a stale one costs just the search.
            c->determined_hint = m;
            return true;
        }
    }
    return false;
}

// A trial replaces the choice when its value exceeds the best so far less the
// angular resolution.
template <class Derived>
bool best_trial(Derived& choice, double& best, const geometry_cache3* a, const geometry_cache3* b,
                const geometry_cache3* c, g_node* const* ends, derived_sources3& out)
{
    // The trial is built aside, so a rejected one leaves choice, best and out as they were and the
    // caller can carry them from one combination to the next.
    Derived trial;
    const double v = c ? trial.build_from(a, b, c) : trial.build_from2(a, b);
    // With best still 0 a degenerate trial of value 0 passes, since 0 exceeds 0 less the
    // resolution. That is why the callers compare the final best with the linear resolution before
    // they report success. The negated form also rejects a NaN value.
    if (!(v > best - res_angular3()))
        return false;
    choice = trial;
    best = v;
    // The count follows from whether c was given, so ends must hold three nodes with c and two
    // without it.
    out.count = c ? 3 : 2;
    for (int i = 0; i < out.count; ++i)
        out.nodes[i] = ends[i];
    return true;
}

}  // namespace

// Adds up the freedoms that constraints to determined partners remove from x and returns what
// exceeds x's own freedoms, or 0. With dof() 3, a sum of 5 gives 2, while sums of 2 and 3 both
// give 0. parallel, when not null, receives the parallel constraint that fixes x's direction, or
// null.
int excess_freedoms(g_node* x, d_node** parallel)
{
    int sum = 0;
    d_node* to_determined = nullptr;
    d_node* to_free = nullptr;
    for (incidence_entry3_iterator it(x->incidence()); it.current(); it.next()) {
        d_node* d = it.current()->constraint;
        g_node* p = partner3(it.current());
        if (node_determined3(p)) {
            sum += removed_by(d);
            if (d->kind() == ZEM3_PARALLEL)
                to_determined = d;
        } else if (d->kind() == ZEM3_PARALLEL) {
            // A parallel to an undetermined partner is not counted yet; it matters just when no
            // parallel leads to a determined node and the class fixes the direction instead.
            to_free = d;
        }
    }
    d_node* found = to_determined;
    // The partner is free, but a determined member of x's class fixes the direction all the same,
    // so the parallel counts for two freedoms. This is added once, however many such parallels x
    // has. The class search comes last in the test because it can be the costly part.
    if (!to_determined && to_free && class_holds_determined(x)) {
        sum += 2;
        found = to_free;
    }
    // Written even when the excess turns out to be 0, so a caller must look at the return value
    // before it relies on the constraint.
    if (parallel)
        *parallel = found;
    const int e = sum - x->dof();
    return e > 0 ? e : 0;
}

// Measures the derived geometry against the ends and compares the results with the constraints'
// values. ends[i] belongs to constraints[i], so both lists must have the same length and order.
// The first mismatch answers 0; empty lists answer 1.
int check_against_derived(const geometry_cache3& record, const std::vector<g_node*>& ends,
                          const std::vector<d_node*>& constraints)
{
    for (std::size_t i = 0; i < constraints.size(); ++i) {
        d_node* d = constraints[i];
        const bool angular = d->is_angular() != 0;
        double v = 0.0;
        // A perpendicular constraint is given its right angle here rather than asked for a value;
        // another constraint that has no value, such as a plain coincidence, is checked as 0.
        if (d->kind() == ZEM3_PERPENDICULAR)
            v = kvo_half_pi;
        else if (!d->value(v))
            v = 0.0;
        const double m = record.measure(angular ? ZEM3_ANGLE : ZEM3_DISTANCE, ends[i]->geometry);
        // Angles are compared by the absolute value of their cosines, so opposite senses agree: a
        // wanted 0 and a measured pi both give 1. Distances are compared directly, sign included.
        if (angular ? std::fabs(std::fabs(std::cos(v)) - std::fabs(std::cos(m))) > res_angular3()
                    : std::fabs(v - m) > res_linear3())
            return 0;
    }
    return 1;
}

// Takes the first combination that yields a point, not the best one, so the order of ends decides
// between several. sources is cleared at the start, while out is written on success alone.
int find_point_sources(const std::vector<g_node*>& ends, const std::vector<d_node*>& constraints,
                       derived_point& out, derived_sources3& sources)
{
    const std::size_t n = ends.size();
    sources = derived_sources3();
    for (std::size_t i = 0; i < n; ++i) {
        if (!constraints[i]->is_axis_like_join())
            continue;
        g_node* s = ends[i];
        // One end is enough here: a point-like node under an identity join, or a circle. If the
        // build fails, the end is dropped and does not go on to the combinations below.
        if ((point_like(s) && identical_join3(constraints[i])) || s->kind() == ZEM3_CIRCLE) {
            derived_point p;
            if (p.build_from(&s->geometry, nullptr, nullptr) > 0.0) {
                out = p;
                sources.count = 1;
                sources.nodes[0] = s;
                return 1;
            }
            continue;
        }
        if (!line_like(s) && !plane(s))
            continue;
        // Combinations start at j = i + 1, so a pair is tried once and in list order.
        for (std::size_t j = i + 1; j < n; ++j) {
            g_node* t = ends[j];
            if (!(line_like(t) || plane(t)) || !constraints[j]->is_axis_like_join())
                continue;
            // As soon as a plane takes part, a third end is needed, and it must be a plane that
            // stands later in the list than the other two. Two line-like ends are tried on their
            // own in the other branch.
            if (plane(s) || plane(t)) {
                for (std::size_t k = j + 1; k < n; ++k) {
                    g_node* u = ends[k];
                    if (!plane(u) || !constraints[k]->is_axis_like_join())
                        continue;
                    derived_point p;
                    if (p.build_from(&s->geometry, &t->geometry, &u->geometry) > 0.0) {
                        out = p;
                        sources.count = 3;
                        sources.nodes[0] = s;
                        sources.nodes[1] = t;
                        sources.nodes[2] = u;
                        return 1;
                    }
                }
            } else {
                derived_point p;
                if (p.build_from2(&s->geometry, &t->geometry) > 0.0) {
                    out = p;
                    sources.count = 2;
                    sources.nodes[0] = s;
                    sources.nodes[1] = t;
                    return 1;
                }
            }
        }
    }
    return 0;
}

// Looks for a single end that gives the line, then for the best pair of points or planes. extra
// may be null; it lends a direction to a point. When 0 is returned, out and sources may still hold
// a rejected pair, so callers must not use them.
int find_line_sources(const std::vector<g_node*>& ends, const std::vector<d_node*>& constraints, g_node* extra,
                      derived_line& out, derived_sources3& sources)
{
    const std::size_t n = ends.size();
    sources = derived_sources3();
    for (std::size_t i = 0; i < n; ++i) {
        g_node* s = ends[i];
        // A line-like end settles the search at once. The value of the build is not looked at
        // here, unlike in the other cases.
        if (line_like(s) && constraints[i]->is_axis_like_join()) {
            derived_line l;
            l.build_from(&s->geometry, nullptr, nullptr);
            out = l;
            sources.count = 1;
            sources.nodes[0] = s;
            return 1;
        }
        // A point gives a line with the help of extra. Just the point is recorded as a source, so
        // the count is 1 although two geometries went into the build.
        if (point_like(s) && extra) {
            derived_line l;
            if (l.build_from2(&s->geometry, &extra->geometry) > 0.0) {
                out = l;
                sources.count = 1;
                sources.nodes[0] = s;
                return 1;
            }
        }
    }
    // No single end was enough, so the pairs compete by the value of their build, and best carries
    // the leading value from one pair to the next.
    double best = 0.0;
    bool any = false;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            g_node* s = ends[i];
            g_node* t = ends[j];
            if (!constraints[i]->is_axis_like_join() || !constraints[j]->is_axis_like_join())
                continue;
            if (!((point_like(s) && point_like(t)) || (plane(s) && plane(t))))
                continue;
            g_node* pair[2] = {s, t};
            // The call must stand before any: the other way round, the short circuit would skip
            // the remaining pairs after the first accepted one.
            any = best_trial(out, best, &s->geometry, &t->geometry, nullptr, pair, sources) || any;
        }
    // A pair may have been accepted with a value near 0, such as two points that nearly coincide;
    // the line counts only when the best value reaches the linear resolution.
    return any && best >= res_linear3() ? 1 : 0;
}

// Planes compete by value throughout: a single end does not end the search as it does for points
// and lines, and a later pair or triple may replace it. As with lines, out and sources may be
// filled although 0 is returned.
int find_plane_sources(const std::vector<g_node*>& ends, const std::vector<d_node*>& constraints,
                       derived_plane& out, derived_sources3& sources)
{
    const std::size_t n = ends.size();
    sources = derived_sources3();
    double best = 0.0;
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        d_node* c = constraints[i];
        if (!c->is_coincident_or_concentric())
            continue;
        g_node* s = ends[i];
        // A plane, or a circle whose join is not axis-like, carries a plane by itself. It follows
        // the same replacement rule as best_trial but records one source.
        if (plane(s) || (s->kind() == ZEM3_CIRCLE && !c->is_axis_like_join())) {
            g_node* one[1] = {s};
            derived_plane trial;
            const double v = trial.build_from(&s->geometry, nullptr, nullptr);
            if (v > best - res_angular3()) {
                out = trial;
                best = v;
                sources.count = 1;
                sources.nodes[0] = one[0];
                any = true;
            }
            // Such an end is not used as the first of a pair, whether its trial was accepted or
            // not.
            continue;
        }
        for (std::size_t j = i + 1; j < n; ++j) {
            g_node* t = ends[j];
            if (!constraints[j]->is_point_like_join())
                continue;
            // A point with a line, or two lines, can span a plane; two points cannot and need a
            // third point from further down the list.
            if ((point_like(s) && line_like(t)) || (line_like(s) && point_like(t)) || (line_like(s) && line_like(t))) {
                g_node* pair[2] = {s, t};
                any = best_trial(out, best, &s->geometry, &t->geometry, nullptr, pair, sources) || any;
            } else if (point_like(s) && point_like(t)) {
                for (std::size_t k = j + 1; k < n; ++k) {
                    g_node* u = ends[k];
                    if (!point_like(u) || !constraints[k]->is_axis_like_join())
                        continue;
                    g_node* triple[3] = {s, t, u};
                    any = best_trial(out, best, &s->geometry, &t->geometry, &u->geometry, triple, sources) || any;
                }
            }
        }
    }
    return any && best >= res_linear3() ? 1 : 0;
}

namespace {

// The attached entries of x whose other end is determined and whose
// constraint passes the test.
template <class Test>
void collect_to_determined(g_node* x, std::vector<g_node*>& ends, std::vector<d_node*>& constraints, Test test)
{
    // The walk stops after degree entries, so the attached entries have to lead the incidence
    // list. The two vectors grow together and stay matched by index, which the source searches and
    // check_against_derived rely on.
    int left = x->degree;
    for (incidence_entry3_iterator it(x->incidence()); it.current() && left > 0; it.next(), --left) {
        g_node* p = partner3(it.current());
        d_node* d = it.current()->constraint;
        if (node_determined3(p) && test(d)) {
            ends.push_back(p);
            constraints.push_back(d);
        }
    }
}

// The geometry of x's kind that the neighbours fix (a plane may fall back to
// a line in it when asked); null when none.
struct derivation3 {
    derived_sources3 sources;
    derived_point point;
    derived_line line;
    derived_plane plane;
    // Points at one of the three members above, so it is valid only while this object lives, and a
    // copy would still point into the original.
    derived_located* found = nullptr;
    bool line_in_plane = false;

    derived_located* derive(g_node* x, const std::vector<g_node*>& ends, const std::vector<d_node*>& constraints,
                            bool line_fallback)
    {
        if (x->has_kind(point_like_kinds3)) {
            if (find_point_sources(ends, constraints, point, sources))
                found = &point;
        } else if (x->has_kind(axis_kinds3)) {
            if (find_line_sources(ends, constraints, nullptr, line, sources))
                found = &line;
        } else if (x->kind() == ZEM3_PLANE) {
            if (find_plane_sources(ends, constraints, plane, sources)) {
                // A plane that its neighbours do not fix may still have to contain a fixed line.
                // line_in_plane tells the caller that found is less than the whole plane, so its
                // angles cannot be checked against it. The line search clears the sources left by
                // the failed plane search.
                found = &plane;
            } else if (line_fallback && find_line_sources(ends, constraints, nullptr, line, sources)) {
                found = &line;
                line_in_plane = true;
            }
        }
        return found;
    }
};

}  // namespace

// Moves the node onto the geometry its determined neighbours fix and answers 1, also when it
// already stood there. Nodes that are determined, circles, and nodes without excess freedoms are
// left alone with 0.
int g_node::place_from_determined_neighbours()
{
    if (node_determined3(this) || kind() == ZEM3_CIRCLE || excess_freedoms(this, nullptr) == 0)
        return 0;
    std::vector<g_node*> ends;
    std::vector<d_node*> constraints;
    // The same axis-like joins serve for deriving and for checking, so a join that was not used as
    // a source can still refuse the placement.
    collect_to_determined(this, ends, constraints, [](d_node* d) { return d->is_axis_like_join() != 0; });
    derivation3 derived;
    derived_located* found = derived.derive(this, ends, constraints, false);
    if (!found)
        return 0;
    geometry_cache3 record;
    record.set_internal_data(found);
    // The check comes before the motion, so neighbours that contradict each other leave the node
    // where it was.
    if (!check_against_derived(record, ends, constraints))
        return 0;
    const line3& target = found->value;
    rigid_transform3 motion;
    // A point needs just a translation; lines and planes must also turn, so position and direction
    // are carried over together.
    if (has_kind(point_like_kinds3))
        motion.translate_between(geometry.position(), target.point);
    else
        motion.move_line_onto(geometry.position(), geometry.direction(), target.point, target.direction, nullptr);
    if (!motion.is_identity())
        geometry.transform(motion);
    return 1;
}

// Ties the direction of x to that of source and returns how many freedoms the new join removes, or
// 0 when there is no owner or no join was made. An axis and a plane are joined as perpendicular,
// since a line in a plane is at right angles to its normal; otherwise the join is parallel.
int add_direction_join(g_node* x, g_node* source, node_list_holder3* owner)
{
    if (!owner)
        return 0;
    const bool across = (x->has_kind(axis_kinds3) && source->kind() == ZEM3_PLANE) ||
                        (x->kind() == ZEM3_PLANE && source->has_kind(axis_kinds3));
    d_node* d = x->make_join(source, across ? ZEM3_PERPENDICULAR : ZEM3_PARALLEL, owner, nullptr);
    return d ? removed_by(d) : 0;
}

// Derives the node's geometry from a few sources, checks the remaining constraints to determined
// nodes against it, and suspends those that agree. Direction joins then make up for freedoms the
// suspension released. It answers 0 before anything is changed, and 1 once the constraints are
// settled.
int g_node::settle_redundant_constraints(node_list_holder3* owner)
{
    d_node* P = nullptr;
    if (kind() == ZEM3_CIRCLE || node_determined3(this) || excess_freedoms(this, &P) == 0)
        return 0;
    std::vector<g_node*> ends;
    std::vector<d_node*> constraints;
    collect_to_determined(this, ends, constraints, [](d_node* d) { return d->is_coincident_or_concentric() != 0; });
    derivation3 derived;
    derived_located* found = derived.derive(this, ends, constraints, true);
    const derived_sources3& sources = derived.sources;
    const bool line_in_plane = derived.line_in_plane;
    if (!found)
        return 0;
    std::vector<g_node*> others;
    std::vector<d_node*> checked;
    collect_to_determined(this, others, checked, [](d_node*) { return true; });
    std::vector<g_node*> check_ends;
    std::vector<d_node*> check_constraints;
    for (std::size_t i = 0; i < others.size(); ++i) {
        // Ends that are sources are skipped with whatever constraints lead to them, as the
        // geometry was built from them; these constraints are not suspended below either.
        if (sources.has(others[i]))
            continue;
        // With just a line in the plane known, the plane can still turn about it, so an angle
        // cannot be called redundant.
        if (line_in_plane && checked[i]->is_angular())
            return 0;
        check_ends.push_back(others[i]);
        check_constraints.push_back(checked[i]);
    }
    geometry_cache3 record;
    record.set_internal_data(found);
    // The whole list is checked before the first suspension, so a mismatch leaves the constraints
    // as they were.
    if (!check_against_derived(record, check_ends, check_constraints))
        return 0;
    // P stays active because it holds the node's direction. The list was gathered beforehand, so
    // suspending does not disturb a running walk over the incidence entries.
    for (std::size_t i = 0; i < others.size(); ++i)
        if (!sources.has(others[i]) && checked[i] != P && !checked[i]->ends_suspended())
            checked[i]->suspend_ends();
    bool all_points = true;
    for (int i = 0; i < sources.count; ++i)
        if (!point_like(sources.nodes[i]))
            all_points = false;
    // No direction joins are needed when P already fixes the direction or the node is a point, and
    // none can be made to sources that are all points.
    if (P || has_kind(point_like_kinds3) || all_points)
        return 1;
    int sum = 0;
    std::vector<bool> reached(static_cast<std::size_t>(sources.count), false);
    // Marks the sources that the angular walk already ties to this node, so that the last loop
    // does not join their directions a second time.
    auto note = [&](incidence_entry3* e) {
        for (int i = 0; i < sources.count; ++i)
            if (partner3(e) == sources.nodes[i])
                reached[static_cast<std::size_t>(i)] = true;
    };
    // The freedoms are counted anew after the suspensions in two parts: positional constraints
    // from the node's own entries here, angular ones from the walk below, so an angular constraint
    // is not counted twice.
    int left = degree;
    for (incidence_entry3_iterator it(incidence()); it.current() && left > 0; it.next(), --left)
        if (!it.current()->constraint->is_angular() && node_determined3(partner3(it.current())))
            sum += removed_by(it.current()->constraint);
    angular_visitor3 walk(this, 0, 0);
    walk.run(1);
    for (incidence_entry3* e : walk.attached) {
        if (node_determined3(partner3(e)))
            sum += removed_by(e->constraint);
        note(e);
    }
    // Two lines from different rigid classes count for one freedom less. If the sum had just
    // reached dof(), this reopens the loop below for another direction join.
    if (kind() == ZEM3_PLANE && sources.count >= 2 && line_like(sources.nodes[0]) && line_like(sources.nodes[1]) &&
        !sources.nodes[0]->same_rigid_class(*sources.nodes[1]))
        sum -= 1;
    // Joins are added until the sum reaches dof(), so sources that come later may get none.
    // Without an owner each call adds 0 and the loop ends with the sources.
    for (int i = 0; i < sources.count && sum < dof(); ++i)
        if (!reached[static_cast<std::size_t>(i)])
            sum += add_direction_join(this, sources.nodes[i], owner);
    return 1;
}



namespace {

// The nodes reached from g over attached identity joins (g first).
std::vector<g_node*> identity_group(g_node* g)
{
    entry_list3 attached, suspended;
    positional_visitor3 walk(g, &attached, &suspended, nullptr);
    walk.run(1);
    return walk.visited;
}

// entry is the deriving node's own incidence entry, and reached is its partner or a node identical
// to that partner. Several triples can therefore share one entry, whose constraint is applied to
// the reached node.
struct set_triple3 {
    set_g_node3* set;
    g_node* reached;
    incidence_entry3* entry;
};

// The direction a derived line of x takes in set s: the far end of x's first
// parallel or identity join into s, else (s not fixed) a directed member of
// x's own set parallel to x.
g_node* extra_direction(g_node* x, set_g_node3* s)
{
    for (incidence_entry3_iterator it(x->incidence()); it.current(); it.next()) {
        d_node* d = it.current()->constraint;
        g_node* far = partner3(it.current());
        if ((d->kind() == ZEM3_PARALLEL || identical_join3(d)) && far->owning_set() == s)
            return far;
    }
    // A member of x's own set lends its direction only to a set that can
    // still turn: a fixed set holds its members where they stand, so a line
    // derived in it along the direction x's part has at its start would hold
    // the part at that start's tilt (a part's axis through a world point with
    // its face on a world floor read over defined).
    set_g_node3* own = x->owning_set();
    if (!own || s->is_fixed())
        return nullptr;
    // x is left out because it would be parallel to itself; the first other member that fits is
    // taken.
    for (g_node* m : active_set_members3(own))
        if (m != x && m->has_kind(directed_kinds3) && m->geometry.directions_parallel(x->geometry))
            return m;
    return nullptr;
}

// How many distinct determined nodes outside s the active members of s are
// tied to positionally.
int determined_partners_of(const set_g_node3* s)
{
    // A partner tied to several members counts once. derive_set_members compares the count with 3,
    // which stands for the node itself and two others.
    std::set<const g_node*> partners;
    for (g_node* m : active_set_members3(s))
        for (incidence_entry3_iterator it(m->incidence()); it.current(); it.next()) {
            const g_node* far = partner3(it.current());
            if (!it.current()->constraint->is_angular() && far->owning_set() != s && node_determined3(far))
                partners.insert(far);
        }
    return static_cast<int>(partners.size());
}

}  // namespace

// For each foreign set that the node's constraints reach, derives the node's geometry from the
// members of that set, adds it to the set as a new member and joins the node to it. Several
// constraints into one set are thus gathered into joins to a single member. Answers 1 when at
// least one member was made.
int g_node::derive_set_members(node_list_holder3* owner)
{
    std::vector<set_triple3> triples;
    for (incidence_entry3_iterator it(incidence()); it.current(); it.next())
        for (g_node* n : identity_group(partner3(it.current())))
            if (set_g_node3* s = n->owning_set())
                triples.push_back({s, n, it.current()});
    // Sets that already hold this node or one identical to it are passed over below, since a
    // derived member would duplicate what they have.
    std::vector<set_g_node3*> own_sets;
    for (g_node* n : identity_group(this))
        if (set_g_node3* s = n->owning_set())
            own_sets.push_back(s);
    std::vector<set_g_node3*> done;
    int made = 0;
    for (const set_triple3& t : triples) {
        set_g_node3* s = t.set;
        if (std::find(done.begin(), done.end(), s) != done.end() ||
            std::find(own_sets.begin(), own_sets.end(), s) != own_sets.end())
            continue;
        // Marked before the tests that may reject the set: the loop below gathers its triples in
        // one go, so a later triple of the same set could add nothing.
        done.push_back(s);
        std::vector<g_node*> check_ends, source_ends;
        std::vector<d_node*> check_constraints, source_constraints;
        for (const set_triple3& u : triples) {
            if (u.set != s)
                continue;
            // Every constraint into the set takes part in the check, but just the axis-like joins
            // may serve as sources.
            check_ends.push_back(u.reached);
            check_constraints.push_back(u.entry->constraint);
            if (u.entry->constraint->is_axis_like_join()) {
                source_ends.push_back(u.reached);
                source_constraints.push_back(u.entry->constraint);
            }
        }
        if (source_ends.empty())
            continue;
        // Determined geometry the part is tied to alongside two or more other
        // determined nodes gets no derived member in it: the part is placed
        // from all its ties at once, and a member standing for this node
        // would take over the ties it is derived from.
        if (node_determined3(this) && determined_partners_of(s) >= 3)
            continue;
        derived_sources3 sources;
        derived_located* found = nullptr;
        if (has_kind(point_like_kinds3)) {
            // Allocated on the heap, unlike in derivation3, because a successful result is handed
            // to the new member and outlives this pass; a failed search deletes it at once.
            auto* p = new derived_point;
            if (find_point_sources(source_ends, source_constraints, *p, sources))
                found = p;
            else
                delete p;
        } else if (has_kind(axis_kinds3)) {
            auto* l = new derived_line;
            if (find_line_sources(source_ends, source_constraints, extra_direction(this, s), *l, sources))
                found = l;
            else
                delete l;
        } else if (kind() == ZEM3_PLANE) {
            auto* q = new derived_plane;
            if (find_plane_sources(source_ends, source_constraints, *q, sources))
                found = q;
            else
                delete q;
        }
        if (!found)
            continue;
        geometry_cache3 record;
        record.set_internal_data(found);
        if (!check_against_derived(record, check_ends, check_constraints)) {
            // The set contradicts the derived geometry, so no member is made and the result is
            // released here; other sets are still tried.
            delete found;
            continue;
        }
        auto* holder = static_cast<node_list_holder3*>(list3());
        // From here on found belongs with the new node and is no longer deleted by this method.
        auto* member = new g_node(found, holder, 1);
        s->join_set(member);
        // A directed node needs its direction tied as well as its position, hence two joins; for a
        // point the concentric join alone is made.
        if (has_kind(directed_kinds3)) {
            make_join(member, ZEM3_PARALLEL, owner, nullptr);
            make_join(member, ZEM3_CONCENTRIC, owner, nullptr);
        } else {
            make_join(member, ZEM3_CONCENTRIC, owner, nullptr);
        }
        ++made;
    }
    return made > 0 ? 1 : 0;
}
