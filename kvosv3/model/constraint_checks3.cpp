// What constraint nodes answer about themselves: the forcing predicates, the
// satisfaction checks, the plane sides they ask for, their rigid-body status
// and the consistency of their public status.

#include "analysis/analysis_services3.h"
#include "interface/zem3_codes.h"
#include "math/constants.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/g_node.h"
#include "model/graph_walk3.h"
#include "model/node_factories3.h"
#include "model/pointer_stack3.h"
#include "model/r_node3.h"
#include "model/set_g_node3.h"
#include "model/wrap_periodic.h"
#include "placement/derived_geometry3.h"
#include "placement/kit_tolerances3.h"

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// Brings an angle into the period that starts at lo and ends at hi, with the angular resolution as
// the tolerance of the wrap. The width passed in decides what counts as equal: a period of two pi
// keeps opposite directions apart, a period of pi merges them.
double wrap_angle(double x, double lo, double hi)
{
    return wrap_periodic(x, lo, hi, res_angular3());
}

bool line_like(const g_node& g)
{
    return g.has_kind(axis_line_kinds3);
}

bool line_or_cylinder(const g_node& g)
{
    return g.has_kind(axis_kinds3);
}

bool is_plane(const g_node& g)
{
    return g.kind() == ZEM3_PLANE;
}

bool directed(const g_node& g)
{
    return g.has_kind(directed_kinds3);
}

// Tells whether the node now standing for this end points against the node the constraint was made
// on. Plane sides are recorded for the own nodes, so they must be mirrored when this holds.
bool reversed_from_own(const incidence_entry3* e)
{
    return !e->current()->same_direction_class(*e->own_g_node);
}

}  // namespace

// 4 is the status of a constraint that lies inside a rigid body and has no variable; with a
// variable, or outside a body, it is 10. refresh_rigid_status applies the same rule, so the two
// must change together.
std::int32_t constraint_node3::internal_target_status() const
{
    return !lies_inside_rigid_body() || variable ? 10 : 4;
}

// Brings set_aside in line with the present rigid-body test, then the status. The ends are set
// aside or restored only on a transition, so repeated calls do not do it twice.
void constraint_node3::refresh_rigid_status()
{
    const int inside = lies_inside_rigid_body();
    bool changed = false;
    if (inside && !set_aside) {
        set_aside = 1;
        set_aside_ends();
        changed = true;
    } else if (!inside && set_aside) {
        set_aside = 0;
        restore_ends();
        changed = true;
    }
    // A settled constraint is left alone unless its set_aside flag has just flipped; an unsettled
    // one goes on even without a flip.
    if (!changed && is_settled())
        return;
    const std::int32_t target = !inside || variable ? 10 : 4;
    if (status_ == target)
        return;
    // The order matters: the public status is derived from the new internal status, and the report
    // goes out between the swap and the commit.
    swap_statuses();
    set_status(target);
    public_status_ = public_status_of(status_);
    report_status();
    commit_statuses();
}

// Compares the public status with that of the variable. A constraint without a variable passes
// here; d_node and r_node3 put their own rules in front and come here only when there is a
// variable.
int constraint_node3::status_is_consistent()
{
    if (!variable)
        return 1;
    const std::int32_t p = public_status_of(status_);
    const std::int32_t w = variable_public_status3(variable);
    switch (p) {
    case ZEM3_D_UNKNOWN:
        return w == ZEM3_G_UNKNOWN ? 1 : 0;
    case ZEM3_D_OVER_DEFINED:
    case ZEM3_D_NOT_CONSISTENT:
    case ZEM3_D_NOT_CHANGED:
        return w == ZEM3_G_NOT_CONSISTENT ? 1 : 0;
    case ZEM3_D_SOLVED:
        return w == ZEM3_G_WELL_DEFINED || w == ZEM3_G_UNDER_DEFINED ? 1 : 0;
    default:
        return 1;
    }
}

// Inside means that both ends are fixed or that they share a set. A circle that belongs to a set
// is enough by itself, whatever the other end is.
int d_node::lies_inside_rigid_body() const
{
    const g_node* a = first_current();
    const g_node* b = second_current();
    if ((a->is_fixed() && b->is_fixed()) || common_set())
        return 1;
    for (const g_node* g : {a, b})
        if (g->kind() == ZEM3_CIRCLE && g->owning_set())
            return 1;
    return 0;
}

// Gives the stored dimension value and answers 0, with out at zero, when there is no dimension or
// the kind is neither distance nor angle. An angle gains pi when the ends are reversed: a stored
// 0.5 comes out as about 3.64.
int d_node::value(double& out)
{
    out = 0.0;
    dimension_cache3* d = dimension();
    if (!d)
        return 0;
    switch (kind()) {
    case ZEM3_DISTANCE:
        out = d->value();
        return 1;
    case ZEM3_ANGLE:
        out = d->value() + (ends_reversed() ? kvo_pi : 0.0);
        return 1;
    default:
        return 0;
    }
}

g_node* d_node::angle_axis()
{
    dimension_cache3* d = dimension();
    if (!d || kind() != ZEM3_ANGLE || !d->application_dimension())
        return nullptr;
    return static_cast<g_node*>(d->angle_axis());
}

int d_node::help_vector(vector3&)
{
    return 0;
}

// True when the angle can be measured with a sign about its axis: the axis must be paired with the
// classes of both ends, and class number 0 on the first end rules it out. check_satisfied picks
// its angle formula by this.
int d_node::angle_has_paired_axis()
{
    g_node* axis = angle_axis();
    if (!axis)
        return 0;
    const g_node* a = first_current();
    const g_node* b = second_current();
    return a->geometry.class_number() != 0 && axis->classes_paired(*a) && axis->classes_paired(*b) ? 1 : 0;
}

// Grades how well the constraint holds: 0 holds closely, 1 holds within tolerance but by more than
// a hundredth of it, 2 is violated. Given p and q, it measures those two nodes instead of the
// current ends. A value that cannot be obtained counts as violated.
int d_node::check_pair(g_node* p, g_node* q)
{
    if (skip_checks || is_drag())
        return 0;
    const int c = angular_class();
    double v = 0.0;
    if (!value_with_help(v))
        return 2;
    const g_node* r = first_current();
    const g_node* s = second_current();
    if (p && q) {
        // p and q may come in either order. They are exchanged only when p fails to match the
        // first own end and does match the second, so that r plays the first end and s the second
        // in the side tests below. Angular kinds match by rigid class, the others by label.
        bool swap = false;
        if (c) {
            swap = !p->same_rigid_class(*first_own()) && p->same_rigid_class(*second_own());
        } else {
            swap = !p->same_label(*first_own()) && p->same_label(*second_own());
        }
        r = swap ? q : p;
        s = swap ? p : q;
    }
    if (kind() == tangent_pair_type3)
        return 0;
    double deviation, tolerance;
    const bool both_directed_classes = r->geometry.label(4) != 0 && s->geometry.label(4) != 0;
    if (c) {
        const double m = r->geometry.measure(ZEM3_ANGLE, s->geometry);
        // When label 4 is set on both ends, a half turn makes a difference and the period is two
        // pi. Otherwise directions count modulo pi: a measured 3.0 becomes about -0.14 and
        // compares as 0.14. Signs are dropped on both sides, so the sense of rotation is not
        // tested here.
        const double lo = both_directed_classes ? -kvo_pi : -kvo_half_pi;
        const double hi = both_directed_classes ? kvo_pi : kvo_half_pi;
        deviation = std::fabs(std::fabs(wrap_angle(v, lo, hi)) - std::fabs(wrap_angle(m, lo, hi)));
        tolerance = res_angular3();
    } else {
        const double m = r->geometry.measure(ZEM3_DISTANCE, s->geometry);
        deviation = std::fabs(v - m);
        tolerance = res_linear3();
    }
    // With a tolerance T, a deviation of 0.005 T gives 0, 0.5 T gives 1 and 2 T gives 2.
    int result = deviation > tolerance ? 2 : deviation > 0.01 * tolerance ? 1 : 0;
    const double lin = res_linear3();
    if (!c && ((is_plane(*r) && r->geometry.label(4)) || (is_plane(*s) && s->geometry.label(4)))) {
        const vector3 pr = r->geometry.position(), ps = s->geometry.position();
        // Signed heights: e1 is that of s along the direction of r, e2 that of r along the
        // direction of s. Cases 1 and 2 test e1, cases 3 and 4 test e2. A point on the plane,
        // within the linear resolution, passes for either side.
        const double e1 = dot3(r->geometry.direction(), ps - pr);
        const double e2 = dot3(s->geometry.direction(), pr - ps);
        switch (half_space_case()) {
        case 1:
            result = e1 > -lin ? result : 2;
            break;
        case 2:
            result = e1 < lin ? result : 2;
            break;
        case 3:
            result = e2 > -lin ? result : 2;
            break;
        case 4:
            result = e2 < lin ? result : 2;
            break;
        default:
            break;
        }
    }
    // The angle test above ignores signs, so the required sense is checked here with the dot
    // product. Reversed ends exchange the meaning of align and anti-align: with align and reversed
    // ends, k = -1 holds and k = 1 gives 2. An alignment value outside the three known ones fails.
    if ((kind() == ZEM3_PARALLEL || is_rigidifying()) && both_directed_classes) {
        const double k = dot3(s->geometry.direction(), r->geometry.direction());
        const bool rev = ends_reversed() != 0;
        dimension_cache3* d = dimension();
        const int alignment = d ? d->alignment() : ZEM3_ALIGNMENT_NOT_SPECIFIED;
        bool holds = true;
        if (alignment == ZEM3_ALIGNMENT_ALIGN)
            holds = rev ? k < 0 : k > 0;
        else if (alignment == ZEM3_ALIGNMENT_ANTI_ALIGN)
            holds = rev ? k > 0 : k < 0;
        else if (alignment != ZEM3_ALIGNMENT_NOT_SPECIFIED)
            holds = false;
        if (!holds)
            result = 2;
    }
    return result;
}

// The geometry of an application's set member where the host sees it: its
// own geometry through its set's motion. Within a pass a member's record can
// stand apart from its set (moved by a rule of its own, or not yet taken
// along), and the host reads only the set's motion.
static geometry_cache3 where_the_host_sees(g_node* g)
{
    // Works on a copy, so placing it by the set's motion leaves the node's own record as it was.
    geometry_cache3 out = g->geometry;
    set_g_node3* s = g->owning_set();
    if (s && !g->is_engine_node() && !g->has_internal_geometry() && !s->is_engine_node() && !s->as_merged_set())
        if (const rigid_transform3* t = s->geometry.current_transform())
            out.set_transform(*t);
    return out;
}

// The yes or no check on the own ends, not the current ones: 1 when satisfied. Constraints that
// are skipped, dragged or without a dimension count as satisfied. Angular conditions come first,
// then the distance, then the plane sides.
int d_node::check_satisfied()
{
    dimension_cache3* d = dimension();
    if (skip_checks || is_drag() || !d)
        return 1;
    const geometry_cache3 a = where_the_host_sees(first_own());
    const geometry_cache3 b = where_the_host_sees(second_own());
    const double ang = res_angular3(), lin = res_linear3();
    const int k = kind();
    if (k == ZEM3_ANGLE) {
        const double v = d->value();
        if (angle_has_paired_axis()) {
            const unit_vector3 x = angle_axis()->geometry.direction();
            const unit_vector3 da = a.direction(), db = b.direction();
            // The signed angle from da to db about x, in one full turn. With x along z and da
            // along the x axis, db along y gives a quarter turn and db along minus y gives three
            // quarters. The formula needs both directions perpendicular to the axis, hence the two
            // extra tests.
            const double angle = wrap_angle(std::atan2(dot3(cross3(da, db), x), dot3(da, db)), 0.0, kvo_two_pi);
            return std::fabs(wrap_angle(v, 0.0, kvo_two_pi) - angle) < ang && da.is_perpendicular(x) &&
                           db.is_perpendicular(x)
                       ? 1
                       : 0;
        }
        // Without a paired axis there is no sense of rotation, so only the magnitudes are
        // compared: 0.5 and -0.5 agree.
        const double m = a.measure(ZEM3_ANGLE, b);
        return std::fabs(std::fabs(wrap_angle(m, -kvo_pi, kvo_pi)) - std::fabs(wrap_angle(v, -kvo_pi, kvo_pi))) < ang
                   ? 1
                   : 0;
    }
    if (k == ZEM3_PARALLEL || is_rigidifying()) {
        // This period keeps both 0 and pi away from its seam, so small errors around either target
        // stay small. A measured -3.1 becomes about 3.18, which is 0.04 from the anti-aligned
        // target. With no alignment asked for, the default case folds the two targets into one.
        const double m = wrap_angle(a.measure(ZEM3_ANGLE, b), -kvo_half_pi, 3.0 * kvo_half_pi);
        double difference;
        switch (d->alignment()) {
        case ZEM3_ALIGNMENT_ALIGN:
            difference = std::fabs(m);
            break;
        case ZEM3_ALIGNMENT_ANTI_ALIGN:
            difference = std::fabs(m - kvo_pi);
            break;
        default:
            difference = std::fabs(wrap_angle(m, -kvo_half_pi, kvo_half_pi));
            break;
        }
        // Written as a negated comparison, so a NaN difference also fails.
        if (!(difference < ang))
            return 0;
        // A parallel constraint ends here; other rigidifying kinds must still pass the distance
        // test below.
        if (k == ZEM3_PARALLEL)
            return 1;
    } else if (k == ZEM3_PERPENDICULAR || is_plane_incidence()) {
        // A plane's direction is its normal, so a line lying along a plane is at a right angle to
        // it, the same condition as for a perpendicular constraint.
        if (!(std::fabs(kvo_half_pi - wrap_angle(a.measure(ZEM3_ANGLE, b), 0.0, kvo_pi)) < ang))
            return 0;
        if (k == ZEM3_PERPENDICULAR)
            return 1;
    }
    if (is_angular())
        return 1;
    const double m = a.measure(ZEM3_DISTANCE, b);
    double v = 0.0;
    if (!value_with_help(v))
        return 0;
    if (!(std::fabs(m - v) < lin))
        return 0;
    if (k != ZEM3_DISTANCE)
        return 1;
    // Both orders are tried because either end, or both, may be a plane with a side prescribed for
    // the other.
    const geometry_cache3* ends[2][2] = {{&a, &b}, {&b, &a}};
    for (auto& end : ends) {
        const geometry_cache3& near = *end[0];
        const geometry_cache3& far = *end[1];
        if (near.kind() != ZEM3_PLANE)
            continue;
        const int h = d->half_space(near);
        if (h == 0)
            continue;
        // Half space 1 is the side the plane's direction points to, any other nonzero value the
        // opposite one. For a normal along z and the far point 5 above the plane, side 1 gives 5
        // and passes, the other gives -5 and fails.
        const double sigma = h == 1 ? 1.0 : -1.0;
        if (!(sigma * dot3(near.direction(), far.position() - near.position()) > -lin))
            return 0;
    }
    return 1;
}

// Answers 0 for no prescribed side, 1 or 2 for a side of the first end, 3 or 4 for a side of the
// second. check_pair tests these with the directions of the current nodes, so an end reversed from
// its own node has its pair exchanged: 3 - c swaps 1 and 2, 7 - c swaps 3 and 4.
int d_node::half_space_case()
{
    dimension_cache3* d = dimension();
    if (!d || kind() != ZEM3_DISTANCE)
        return 0;
    int c = d->plane_side_case(first_current()->geometry, second_current()->geometry);
    if (reversed_from_own(first_end) && (c == 1 || c == 2))
        c = 3 - c;
    if (reversed_from_own(second_end()) && (c == 3 || c == 4))
        c = 7 - c;
    return c;
}

// Unpacks the configuration code, which holds two fields in base 4: the remainder belongs to the
// first end and the quotient to the second. Code 6 is 2 for the first and 1 for the second.
// Answers 0 without a dimension, or when the ends are not both lines and no plane is involved.
int d_node::side_of(g_node* g)
{
    dimension_cache3* d = dimension();
    if (!d)
        return 0;
    const int k = d->configuration_code();
    const g_node* first = first_current();
    const g_node* second = second_current();
    const bool first_reversed = reversed_from_own(first_end);
    const bool second_reversed = reversed_from_own(second_end());
    if (line_like(*first) && line_like(*second)) {
        // Two lines use the quotient alone, with 1 as the default. Each reversed end exchanges 1
        // and 2, so two reversals cancel.
        int a = k / 4;
        if (a == 0)
            a = 1;
        if (first_reversed)
            a = 3 - a;
        if (second_reversed)
            a = 3 - a;
        return a;
    }
    // The node asked about is preferred if it is a plane, then the first end, then the second.
    const g_node* plane = is_plane(*g) ? g : is_plane(*first) ? first : is_plane(*second) ? second : nullptr;
    if (!plane)
        return 0;
    // A field of 0 means no side and is not mirrored. dd and e are the fallback answers for the
    // two ends: 2, or 1 when the field was mirrored.
    int c = k % 4, a = k / 4, dd = 2, e = 2, f;
    if (c != 0 && first_reversed) {
        c = 3 - c;
        dd = 1;
    }
    if (a != 0 && second_reversed) {
        a = 3 - a;
        e = 1;
    }
    // From here f is the field of the chosen plane, a that of the other end and dd the fallback
    // that goes with the plane.
    if (plane != first) {
        f = a;
        dd = e;
        a = c;
    } else {
        f = c;
    }
    // Ends in the same direction class see each other from opposite sides, so the other end's
    // field is mirrored before the two are compared.
    if (a != 0 && first->same_direction_class(*second))
        a = 3 - a;
    if (f == 0)
        f = a;
    // The side is taken when both fields agree or only one is given; otherwise the fallback
    // answers. Code 9, unreversed and with the first end as the plane, gives f = 1 and a = 2: in
    // the same direction class a becomes 1 and the answer is 1, otherwise they disagree and it is
    // 2.
    return (a != 0 && a != f) || f == 0 ? dd : f;
}

int d_node::on_settled()
{
    if (!solved)
        count_change(1);
    return solved;
}

// Grades the angular part of a positional constraint on the same 0, 1, 2 scale as check_pair.
// Constraints that imply no angle, and set-aside ones without a variable, give 0.
int d_node::angle_deviation_class()
{
    const bool incidence = is_plane_incidence() != 0;
    if (!is_rigidifying() && !incidence)
        return 0;
    if (!variable && set_aside)
        return 0;
    const double m = wrap_angle(first_current()->geometry.measure(ZEM3_ANGLE, second_current()->geometry),
                                -kvo_half_pi, kvo_half_pi);
    const double c = std::fabs((incidence ? kvo_half_pi : 0.0) - m);
    const double ang = res_angular3();
    return c > ang ? 2 : c > 0.01 * ang ? 1 : 0;
}

// Tells whether the constraint also makes its two directed ends parallel. A line or cylinder
// coincident with a plane is excluded, since there the axis is at a right angle to the normal;
// is_plane_incidence covers that case.
int d_node::is_rigidifying() const
{
    const g_node& a = *first_current();
    const g_node& b = *second_current();
    if (!directed(a) || !directed(b))
        return 0;
    switch (kind()) {
    case ZEM3_CONCENTRIC:
        return (line_like(a) && is_plane(b)) || (line_like(b) && is_plane(a)) ? 0 : 1;
    case ZEM3_COINCIDENT:
        return (line_or_cylinder(a) && is_plane(b)) || (line_or_cylinder(b) && is_plane(a)) ? 0 : 1;
    case ZEM3_INTERSECT:
    case tangent_pair_type3:
        return 0;
    default:
        if (!is_positional())
            return 0;
        if (is_plane(a) && is_plane(b))
            return 1;
        // Two axes at a distance could still be skew; a plane common to both rules that out. The
        // graph search comes last in the condition, so it runs only for two axis-like ends.
        return line_or_cylinder(a) && line_or_cylinder(b) && find_common_plane() ? 1 : 0;
    }
}

// Tells whether an axis is held along a plane. Coincidence admits cylinders through their axis,
// while the other non-angular kinds count only with a line-like end.
int d_node::is_plane_incidence() const
{
    const g_node& a = *first_current();
    const g_node& b = *second_current();
    if (!directed(a) || !directed(b))
        return 0;
    if (kind() == ZEM3_COINCIDENT)
        return (line_or_cylinder(a) && is_plane(b)) || (line_or_cylinder(b) && is_plane(a)) ? 1 : 0;
    if (is_angular())
        return 0;
    return (is_plane(a) && line_like(b)) || (is_plane(b) && line_like(a)) ? 1 : 0;
}

// Tells whether one end may shift by v without disturbing the constraint. Angular kinds do not
// depend on position. A plane allows shifts within itself, a line only shifts along itself, and a
// plane is consulted before a line. The test uses the full length of v, not just its direction.
int d_node::allows_translation(const vector3& v) const
{
    const g_node* ends[2] = {first_current(), second_current()};
    if (!directed(*ends[0]) && !directed(*ends[1]))
        return 0;
    if (is_angular())
        return 1;
    const double lin = res_linear3();
    for (const g_node* g : ends)
        if (is_plane(*g))
            return std::fabs(dot3(g->geometry.direction(), v)) < lin ? 1 : 0;
    for (const g_node* g : ends)
        if (line_like(*g))
            return cross3(g->geometry.direction(), v).length() < lin ? 1 : 0;
    return 0;
}

// Looks through the first end's incidences for another parallel constraint to the same second end,
// so that make_parallel_companion does not add a duplicate.
d_node* d_node::find_parallel_sibling() const
{
    g_node* first = first_current();
    if (!directed(*first) || first->degree <= 0)
        return nullptr;
    const g_node* second = second_current();
    for (incidence_entry3_iterator it(first->incidence()); it.current(); it.next()) {
        d_node* d = it.current()->constraint;
        if (d != this && d->kind() == ZEM3_PARALLEL && far_end(it.current()) == second)
            return d;
    }
    return nullptr;
}

// Adds an explicit parallel constraint for the direction this one implies. Null means that none
// was needed: not rigidifying, already present, or, unless forced, ends already in one rigid
// class.
d_node* d_node::make_parallel_companion(node_list_holder3* list, int force)
{
    if (!is_rigidifying() || find_parallel_sibling())
        return nullptr;
    if (!force && first_current()->same_rigid_class(*second_current()))
        return nullptr;
    return d_node_factory3::make(first_current(), second_current(), ZEM3_PARALLEL, list, 0, nullptr);
}

namespace {

// The planes joined to n by point-like joins.
std::vector<g_node*> plane_partners(g_node* n)
{
    std::vector<g_node*> planes;
    n->incidence().for_each([&](node_link* l) {
        auto* e = static_cast<incidence_entry3*>(l);
        g_node* far = e->partner->current();
        if (e->constraint->is_point_like_join() && far->kind() == ZEM3_PLANE)
            planes.push_back(far);
    });
    return planes;
}

// Enters only planes and stops on the first plane of a target collection.
class common_plane_visitor : public walk_visitor3 {
public:
    // Keeps a reference, so the target collection must outlive the visitor.
    explicit common_plane_visitor(const std::vector<g_node*>& targets) : targets_(targets) {}
    int visit(g_node* n) override
    {
        if (found_ || n->kind() != ZEM3_PLANE)
            return 0;
        for (g_node* t : targets_)
            if (t == n)
                found_ = true;
        return found_ ? 0 : 1;
    }
    // Crosses only attached, same-kind constraints; with visit refusing other kinds, the walk goes
    // from plane to plane.
    int accepts(incidence_entry3* e) override
    {
        return e->partner->state == entry_attached && e->constraint->is_same_kind_pair() ? 1 : 0;
    }
    int stopped() override { return found_ ? 1 : 0; }
    bool found() const { return found_; }

private:
    const std::vector<g_node*>& targets_;
    bool found_ = false;
};

}  // namespace

// Walks from each plane joined to the first end until it meets one joined to the second. The
// answer is the starting plane, not the one reached. Null also results when no node mark can be
// had, so it does not prove that there is no common plane.
g_node* d_node::find_common_plane() const
{
    const std::vector<g_node*> first = plane_partners(first_current());
    const std::vector<g_node*> second = plane_partners(second_current());
    if (first.empty() || second.empty())
        return nullptr;
    for (g_node* p : first) {
        // Each start gets its own mark, so nodes visited from an earlier plane do not block this
        // walk.
        node_mark3 mark;
        if (!mark.held())
            return nullptr;
        graph_walk3 walk(mark);
        common_plane_visitor visitor(second);
        walk.run_with(p, &visitor);
        walk.run(p);
        if (visitor.found())
            return p;
    }
    return nullptr;
}

// Asks whether the angle a plane incidence needs is already supported elsewhere in the graph:
// through pinned geometry found from either end, or through a perpendicular constraint linking
// what the two walks collected. Constraints that are no plane incidence answer 1 at once, unpaired
// classes 0.
int d_node::has_rigid_partner()
{
    if (!is_plane_incidence())
        return 1;
    g_node* e1 = first_current();
    g_node* e2 = second_current();
    if (!e1->classes_paired(*e2))
        return 0;
    pointer_stack3 lists[2];
    bool pinned_found = false;
    g_node* ends[2] = {e1, e2};
    for (int i = 0; i < 2; ++i) {
        auto walk_from = [&](g_node* start) {
            node_mark3 mark;
            if (!mark.held())
                return static_cast<g_node*>(nullptr);
            graph_walk3 walk(mark);
            sum_freedoms3 visitor(start, nullptr, &lists[i], nullptr, 0, 0, 0);
            walk.run_with(start, &visitor);
            walk.run(start);
            return visitor.found();
        };
        g_node* x = walk_from(ends[i]);
        if (!x)
            continue;
        pinned_found = true;
        // Other pinned geometry of X's class, in X's node list, shares its
        // direction: its perpendicular partners count too.
        std::vector<g_node*> others;
        // The candidates are gathered first and walked afterwards, so no walk runs while the node
        // list is being traversed.
        x->list3()->for_each([&](node_link* l) {
            g_node* g = static_cast<node_base3*>(l)->as_g_node();
            if (g && g != x && g->is_pinned(0) && g->same_rigid_class(*x))
                others.push_back(g);
        });
        for (g_node* g : others)
            walk_from(g);
    }
    if (pinned_found)
        return 1;
    // Reached when neither walk found pinned geometry. One entry of a perpendicular constraint
    // collected from the first end and its partner collected from the second show that the
    // constraint connects the two sides.
    for (pointer_stack3_iterator it(lists[0]); it.current(); it.next()) {
        auto* e = static_cast<incidence_entry3*>(it.current());
        if (e->constraint->kind() != ZEM3_PERPENDICULAR)
            continue;
        for (pointer_stack3_iterator jt(lists[1]); jt.current(); jt.next())
            if (jt.current() == e->partner)
                return 1;
    }
    return 0;
}

// Measures the own ends of a constraint inside one set and records the result as the dimension's
// internal value. Grouped constraints drop out because common_set_own gives null for them. With
// write at 0 nothing is stored.
void d_node::store_measured_value(int write)
{
    if (set_aside || !common_set_own() || is_logical())
        return;
    const bool angular = is_angular() != 0;
    double m = first_own()->geometry.measure(angular ? ZEM3_ANGLE : ZEM3_DISTANCE, second_own()->geometry);
    if (angular)
        m = wrap_angle(m, -kvo_pi, kvo_pi);
    if (write)
        if (dimension_cache3* d = dimension())
            d->set_internal_value(m);
}

int d_node::own_ends_fixed_or_same_class() const
{
    const g_node* a = first_own();
    const g_node* b = second_own();
    if (a->is_fixed() && b->is_fixed())
        return 1;
    const set_g_node3* s = a->owning_set();
    return s && s == b->owning_set() ? 1 : 0;
}

int d_node::is_active_in_common_set() const
{
    return is_grouped() && common_active_set() ? 1 : 0;
}

set_g_node3* d_node::common_set_own() const
{
    if (is_grouped())
        return nullptr;
    set_g_node3* s = first_own()->owning_set();
    return s && s == second_own()->owning_set() ? s : nullptr;
}

// Checks the public status against those of the two ends. The order of the rules matters: a
// variable, merged ends, own ends that cannot move relative to each other, and set-aside ends each
// decide alone before the general table is reached.
int d_node::status_is_consistent()
{
    if (variable)
        return constraint_node3::status_is_consistent();
    const std::int32_t p = public_status_of(status_);
    const std::int32_t g1 = first_current()->public_status();
    const std::int32_t g2 = second_current()->public_status();
    // Both ends now stand on one node; only a logical, non-perpendicular constraint is consistent
    // there.
    if (first_current() == second_current())
        return is_logical_non_perpendicular();
    const bool own_rule = !is_internal() && own_ends_fixed_or_same_class();
    if (own_rule)
        return p == ZEM3_D_NOT_CHANGED ? 1 : 0;
    if (!is_internal() && ends_set_aside() && (both_ends_fixed() || common_set()))
        return p == ZEM3_D_SOLVED ? 1 : 0;
    auto held = [](std::int32_t g) { return g == ZEM3_G_FIXED || g == ZEM3_G_OVER_DEFINED; };
    switch (p) {
    case ZEM3_D_OVER_DEFINED:
        return held(g1) && held(g2) ? 1 : 0;
    case ZEM3_D_NOT_CONSISTENT:
        return (kind() == ZEM3_DISTANCE || kind() == ZEM3_ANGLE) &&
                       (g1 == ZEM3_G_NOT_CONSISTENT || g2 == ZEM3_G_NOT_CONSISTENT)
                   ? 1
                   : 0;
    case ZEM3_D_SOLVED:
        // A solved constraint between two fixed ends is refused unless it is grouped, its ends are
        // set aside or they are not detached.
        return is_grouped() || !(g1 == ZEM3_G_FIXED && g2 == ZEM3_G_FIXED) || ends_set_aside() ||
                       ends_not_detached()
                   ? 1
                   : 0;
    default:
        return 1;
    }
}

int grouped_d_node3::value(double& out)
{
    return value_with_help(out);
}

// A grouped constraint takes its value from the present geometry of the ring's active member, not
// from a stored dimension. With no active member it answers 0 and leaves out at zero. Reversed
// ends add pi, as in d_node::value.
int grouped_d_node3::value_with_help(double& out)
{
    out = 0.0;
    grouped_d_node3* m = active_member();
    if (!m->active)
        return 0;
    const bool angular = is_angular() != 0;
    double v = m->first_current()->geometry.measure(angular ? ZEM3_ANGLE : ZEM3_DISTANCE,
                                                    m->second_current()->geometry);
    if (angular && m->ends_reversed())
        v += kvo_pi;
    out = v;
    return 1;
}

// The vector comes from the ends of the next member of the ring, not from this one.
int grouped_d_node3::help_vector(vector3& out)
{
    d_node* next = next_in_group();
    next->second_current()->geometry.separation_to(out, next->first_current()->geometry);
    return 1;
}

int grouped_d_node3::side_of(g_node* g)
{
    grouped_d_node3* m = active_member();
    if (!m->active)
        return 0;
    // The dimension is refreshed with the active member's geometry first, because d_node::side_of
    // then reads its configuration code.
    if (dimension_cache3* d = dimension())
        d->refresh(m->first_current()->geometry, m->second_current()->geometry);
    return d_node::side_of(g);
}

namespace {

// The one active member of a ring, or null when none or several are.
grouped_d_node3* sole_active_member(grouped_d_node3* start)
{
    grouped_d_node3* only = nullptr;
    int count = 0;
    // The ring must close on the starting member, or the loop would not end. With one active
    // member out of three that member is returned; with two active the answer is null.
    grouped_d_node3* m = start;
    do {
        if (m->active) {
            ++count;
            only = m;
        }
        m = static_cast<grouped_d_node3*>(m->next_in_group());
    } while (m != start);
    return count == 1 ? only : nullptr;
}

}  // namespace

int grouped_d_node3::on_settled()
{
    // This member steps out before the count, so the search finds the last one left. That one is
    // detached and given status 7, and its kind is returned; 0 means that none or several remain
    // active.
    active = 0;
    grouped_d_node3* only = sole_active_member(this);
    if (!only)
        return 0;
    only->detach_ends();
    only->set_status(7);
    return only->kind();
}

// Queues the nodes to place around both ends of the ring's last active member, and does nothing
// while several are active. Unlike on_settled it leaves the active flags as they are.
void grouped_d_node3::queue_group_ends(node_list_holder3* queue)
{
    if (grouped_d_node3* only = sole_active_member(this)) {
        collect_nodes_to_place(only->first_current(), nullptr, queue, 1);
        collect_nodes_to_place(only->second_current(), nullptr, queue, 1);
    }
}

int grouped_d_node3::group_owner_test() const
{
    return group_owner && group_owner->read_flag() ? 1 : 0;
}

// The counterpart of the d_node check for a constraint on a single geometry.
int r_node3::status_is_consistent()
{
    if (variable)
        return constraint_node3::status_is_consistent();
    const std::int32_t p = public_status_of(status_);
    const std::int32_t g = geometry->public_status();
    switch (p) {
    case ZEM3_D_OVER_DEFINED:
        return g == ZEM3_G_FIXED || g == ZEM3_G_OVER_DEFINED ? 1 : 0;
    case ZEM3_D_NOT_CONSISTENT:
        return g == ZEM3_G_NOT_CONSISTENT ? 1 : 0;
    case ZEM3_D_NOT_CHANGED:
        // Internal status 4 is accepted whatever the geometry's status, since it marks a
        // constraint inside a rigid body.
        return status_ == 4 || g == ZEM3_G_FIXED || g == ZEM3_G_NOT_CONSISTENT || g == ZEM3_G_NOT_CHANGED ? 1 : 0;
    case ZEM3_D_SOLVED:
        return g != ZEM3_G_FIXED ? 1 : 0;
    default:
        return 1;
    }
}
