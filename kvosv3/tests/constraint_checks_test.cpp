// Constraint nodes: the public-status merge, the satisfaction checks, the
// forcing predicates, plane sides, the rigid-body status and the consistency
// of statuses.

#include "graph_fixture.h"

#include "math/constants.h"
#include "model/dimension_cache3.h"
#include "model/node_factories3.h"
#include "model/set_g_node3.h"
#include "placement/rigid_transform3.h"
#include "placement/derived_geometry3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds small graphs of points, lines and planes, joins them with constraint nodes and compares
// the answers of the checks and predicates with expected codes. Nodes come from the fixture's
// helpers or directly from its record and geometry lists; a constraint comes from join, or from
// the node factory when it is to be internal or grouped. Extra settings are written to
// dimensions.back() straight after the join they belong to, since the next join puts another
// dimension there. Many tests then call reset before they ask for a result, and several change a
// node afterwards to see whether the answer follows.
class ConstraintChecks3 : public graph_test {};

// The rows run in mirrored pairs, so the merge has to rank the two statuses rather than keep the
// later one: over defined wins over solved, solved over unknown, and not consistent over not
// changed, whichever was stored first.
TEST_F(ConstraintChecks3, PublicStatusMerge)
{
    struct row {
        std::int32_t stored, merged, expected;
    };
    const row rows[] = {
        {ZEM3_D_OVER_DEFINED, ZEM3_D_SOLVED, ZEM3_D_OVER_DEFINED},
        {ZEM3_D_SOLVED, ZEM3_D_OVER_DEFINED, ZEM3_D_OVER_DEFINED},
        {ZEM3_D_UNKNOWN, ZEM3_D_SOLVED, ZEM3_D_SOLVED},
        {ZEM3_D_SOLVED, ZEM3_D_UNKNOWN, ZEM3_D_SOLVED},
        {ZEM3_D_NOT_CHANGED, ZEM3_D_NOT_CONSISTENT, ZEM3_D_NOT_CONSISTENT},
        {ZEM3_D_NOT_CONSISTENT, ZEM3_D_NOT_CHANGED, ZEM3_D_NOT_CONSISTENT},
    };
    for (const row& r : rows) {
        // Each row gets new ends because a merge can also write to the statuses of the ends, as
        // the second half of the test shows.
        g_node* a = point({});
        g_node* b = point({1, 0, 0});
        d_node* d = join(a, b, ZEM3_DISTANCE, 1.0);
        d->set_public_status(r.stored);
        d->merge_status(r.merged);
        EXPECT_EQ(d->public_status(), r.expected) << r.stored << " " << r.merged;
    }
    g_node* a = point({});
    g_node* b = point({1, 0, 0});
    // Status 9 on both ends gives the merge something to change: over defined on a constraint made
    // by join takes each end from 9 to 2.
    a->set_status(9);
    b->set_status(9);
    d_node* application = join(a, b, ZEM3_DISTANCE, 1.0);
    application->merge_status(ZEM3_D_OVER_DEFINED);
    EXPECT_EQ(a->status(), 2);
    EXPECT_EQ(b->status(), 2);
    g_node* c = point({});
    g_node* e = point({1, 0, 0});
    c->set_status(9);
    e->set_status(9);
    // The same merge on a constraint made by the factory with a null last argument must leave no
    // trace: its public status stays unknown and the end stays at 9.
    d_node* internal = d_node_factory3::make(c, e, ZEM3_DISTANCE, &constraints, 0, nullptr);
    internal->merge_status(ZEM3_D_OVER_DEFINED);
    EXPECT_EQ(internal->public_status(), ZEM3_D_UNKNOWN);
    EXPECT_EQ(c->status(), 9);
}

TEST_F(ConstraintChecks3, CheckPairThresholds)
{
    // Offsets are given in multiples of the linear resolution, so the rows hold whatever its value
    // is. With a nominal distance of 3, an offset of 0.005 resolutions gives 0, half a resolution
    // in either direction gives 1, and two resolutions give 2.
    const double lin = current_context3().res_linear;
    struct row {
        double off;
        int expected;
    };
    for (const row r : {row{0.005, 0}, row{0.5, 1}, row{2.0, 2}, row{-0.5, 1}}) {
        g_node* a = point({});
        g_node* b = point({3 + r.off * lin, 0, 0});
        d_node* d = join(a, b, ZEM3_DISTANCE, 3.0);
        d->reset();
        EXPECT_EQ(d->check_pair(nullptr, nullptr), r.expected) << r.off;
        // Both 0 and 1 count as satisfied; just the answer 2 fails.
        EXPECT_EQ(d->is_satisfied(), r.expected != 2 ? 1 : 0);
        EXPECT_EQ(d->check_pair(b, a), r.expected);  // matched back by labels
        // The flag overrides the measurement: even the row that is two resolutions off now answers
        // 0.
        d->skip_checks = 1;
        EXPECT_EQ(d->check_pair(nullptr, nullptr), 0);
    }
    g_node* a = point({});
    g_node* b = point({7, 0, 0});
    // The ends are 7 apart while the drag asks for 1, so the 0 shows that check_pair does not hold
    // a drag to its value. The tangent pair below answers 0 as well.
    auto* drag = new drag_d_node3(new internal_dimension3(ZEM3_DISTANCE, 1.0, 0, 0), a, b, &constraints, nullptr);
    drag->reset();
    EXPECT_EQ(drag->check_pair(nullptr, nullptr), 0);
    d_node* pair = d_node_factory3::make(a, b, tangent_pair_type3, &constraints, 0, nullptr);
    EXPECT_EQ(pair->check_pair(nullptr, nullptr), 0);
}

// A set member is measured where the host sees it: its own geometry through
// its set's motion, whatever its own record holds (a rule that moved only the
// record, or a set not yet followed by its member). Geometry outside a set and
// the engine's own members are measured on their records.
TEST_F(ConstraintChecks3, CheckSatisfiedMeasuresAMemberThroughItsSet)
{
    struct motion {
        vector3 shift;
        double turn;  // about the z axis through the origin
    };
    struct row {
        const char* name;
        motion member, set;
        int engine_member;
        int expected;
    };
    // The member starts at (2, 0, 0) and must stay 2 from the origin. The shift takes it to (5, 0,
    // 0), which breaks the distance; the half turn takes it to (-2, 0, 0), which keeps it.
    const motion still{{0, 0, 0}, 0.0}, along{{3, 0, 0}, 0.0}, half_turn{{0, 0, 0}, kvo_pi};
    const row rows[] = {
        {"neither moved", still, still, 0, 1},
        {"only the member's record moved off", along, still, 0, 1},
        {"only the set moved off", still, along, 0, 0},
        {"both moved off", along, along, 0, 0},
        {"the set turned, the distance kept", still, half_turn, 0, 1},
        {"the set turned, the record moved off", along, half_turn, 0, 1},
        {"an engine member: its record moved off", along, still, 1, 0},
        {"an engine member: only its set moved off", still, along, 1, 1},
    };
    // A motion is either a turn or a shift: with a nonzero turn the shift is ignored, so a row
    // that needs both would have to extend this helper.
    auto as_transform = [](const motion& m) {
        rigid_transform3 t;
        if (m.turn != 0.0)
            t.set_rotation_about(vector3(0, 0, 0), vector3(0, 0, 1), std::sin(m.turn), std::cos(m.turn));
        else
            t.set_translation(m.shift);
        return t;
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        records.emplace_back(ZEM3_SET);
        auto* s = new set_g_node3(&records.back(), &geometries, 0);
        records.emplace_back(ZEM3_POINT, vector3(2, 0, 0));
        g_node* m = r.engine_member ? new engine_g_node(&records.back(), &geometries)
                                    : new g_node(&records.back(), &geometries, 0);
        s->join_set(m);
        g_node* origin = point({});
        origin->toggle_fixed();
        d_node* d = join(origin, m, ZEM3_DISTANCE, 2.0);
        d->reset();
        // The distance must hold before anything moves; otherwise a row that expects 0 could pass
        // for the wrong reason.
        ASSERT_EQ(d->check_satisfied(), 1);
        // The two transforms are set separately, so record and set can disagree. With the record
        // shifted and the set turned, an ordinary member is measured at (-2, 0, 0) and passes,
        // although its own record says (5, 0, 0).
        m->geometry.set_transform(as_transform(r.member));
        s->geometry.set_transform(as_transform(r.set));
        EXPECT_EQ(d->check_satisfied(), r.expected);
    }
    // Outside a set the record is the geometry.
    g_node* a = point({});
    g_node* b = point({2, 0, 0});
    d_node* d = join(a, b, ZEM3_DISTANCE, 2.0);
    d->reset();
    EXPECT_EQ(d->check_satisfied(), 1);
    b->geometry.set_transform(as_transform(along));
    EXPECT_EQ(d->check_satisfied(), 0);
}

TEST_F(ConstraintChecks3, AnglesAndParallelsInCheckSatisfied)
{
    const double ten = 10.0 * kvo_pi / 180.0;
    g_node* x = line({}, {1, 0, 0});
    g_node* tilted = line({}, {std::cos(ten), std::sin(ten), 0});
    // The lines are 10 degrees apart, and -10, 350 and 10 are all accepted: neither the sign of
    // the value nor a full turn matters. The 20 degrees asked for below are refused.
    for (double value : {-ten, 2 * kvo_pi - ten, ten}) {
        d_node* angle = join(x, tilted, ZEM3_ANGLE, value);
        angle->reset();
        EXPECT_EQ(angle->check_satisfied(), 1) << value;
    }
    d_node* wrong = join(x, tilted, ZEM3_ANGLE, 2 * ten);
    wrong->reset();
    EXPECT_EQ(wrong->check_satisfied(), 0);
    g_node* minus_x = line({0, 1, 0}, {-1, 0, 0});
    g_node* plus_x = line({0, 2, 0}, {1, 0, 0});
    d_node* anti_opposite = join(x, minus_x, ZEM3_PARALLEL);
    // Alignment decides only where it is given: anti-aligned accepts opposite directions and
    // refuses equal ones, while the last parallel, with no alignment set, accepts opposite
    // directions too.
    dimensions.back().alignment = ZEM3_ALIGNMENT_ANTI_ALIGN;
    d_node* anti_equal = join(x, plus_x, ZEM3_PARALLEL);
    dimensions.back().alignment = ZEM3_ALIGNMENT_ANTI_ALIGN;
    d_node* aligned_equal = join(x, plus_x, ZEM3_PARALLEL);
    dimensions.back().alignment = ZEM3_ALIGNMENT_ALIGN;
    d_node* free_opposite = join(x, minus_x, ZEM3_PARALLEL);
    for (d_node* d : {anti_opposite, anti_equal, aligned_equal, free_opposite})
        d->reset();
    EXPECT_EQ(anti_opposite->check_satisfied(), 1);
    EXPECT_EQ(anti_equal->check_satisfied(), 0);
    EXPECT_EQ(aligned_equal->check_satisfied(), 1);
    EXPECT_EQ(free_opposite->check_satisfied(), 1);
    g_node* y = line({}, {0, 1, 0});
    d_node* perpendicular = join(x, y, ZEM3_PERPENDICULAR);
    d_node* not_perpendicular = join(x, tilted, ZEM3_PERPENDICULAR);
    perpendicular->reset();
    not_perpendicular->reset();
    EXPECT_EQ(perpendicular->check_satisfied(), 1);
    EXPECT_EQ(not_perpendicular->check_satisfied(), 0);
    // A distance with a half space: the point must lie on the asked side.
    g_node* plane_up = plane({0, 0, 0}, {0, 0, 1});
    g_node* below = point({0, 0, -2});
    d_node* dist = join(plane_up, below, ZEM3_DISTANCE, 2.0);
    // The half space is keyed by the plane's record, which is second from the end because the
    // point was created after it. Another node created in between would shift the index.
    dimensions.back().half_space[&records[records.size() - 2]] = ZEM3_HALF_SPACE_POSITIVE;
    dist->reset();
    EXPECT_EQ(dist->check_satisfied(), 0);
    dimensions.back().half_space[&records[records.size() - 2]] = ZEM3_HALF_SPACE_NEGATIVE;
    // There is no reset after the side is changed, so the check has to read the half space from
    // the dimension each time. The point at z = -2 lies against the normal, hence on the negative
    // side.
    EXPECT_EQ(dist->check_satisfied(), 1);
}

TEST_F(ConstraintChecks3, ForcingPredicates)
{
    g_node* l1 = line({}, {1, 0, 0});
    g_node* l2 = line({0, 1, 0}, {1, 0, 0});
    g_node* p1 = plane({}, {0, 0, 1});
    g_node* p2 = plane({0, 0, 1}, {0, 0, 1});
    g_node* pt = point({});
    struct row {
        g_node* a;
        g_node* b;
        int type;
        int rigidifying, incidence;
    };
    // A line and a plane count as an incidence when coincident or at a distance, but not at an
    // angle. Two lines at a distance are not rigidifying here because nothing ties them to a plane
    // yet.
    const row rows[] = {
        {l1, l2, ZEM3_CONCENTRIC, 1, 0}, {l1, p1, ZEM3_COINCIDENT, 0, 1}, {p1, p2, ZEM3_DISTANCE, 1, 0},
        {l1, l2, ZEM3_DISTANCE, 0, 0},   {l1, p1, ZEM3_DISTANCE, 0, 1},   {l1, p1, ZEM3_ANGLE, 0, 0},
        {l1, pt, ZEM3_COINCIDENT, 0, 0}, {p1, p2, ZEM3_COINCIDENT, 1, 0}, {l1, l2, ZEM3_INTERSECT, 0, 0},
    };
    int i = 0;
    for (const row& r : rows) {
        d_node* d = join(r.a, r.b, r.type, 1.0);
        d->reset();
        EXPECT_EQ(d->is_rigidifying(), r.rigidifying) << "row " << i;
        EXPECT_EQ(d->is_plane_incidence(), r.incidence) << "row " << i;
        // Rows share the same five nodes, so each constraint is removed before the next is asked;
        // predicates such as find_common_plane look at the other joins of the ends.
        d->destroy();
        ++i;
    }
    // Two lines at a distance are rigidifying when both lie on one plane
    // (point-like joins to it, or to planes tied by same-kind pairs).
    g_node* p3 = plane({0, 0, 0}, {0, 0, -1});
    join(l1, p1, ZEM3_COINCIDENT);
    join(l2, p3, ZEM3_COINCIDENT);
    d_node* same_plane = join(p1, p3, ZEM3_COINCIDENT);
    same_plane->reset();
    d_node* dist = join(l1, l2, ZEM3_DISTANCE, 1.0);
    dist->reset();
    EXPECT_EQ(dist->find_common_plane(), p1);
    EXPECT_EQ(dist->is_rigidifying(), 1);
    EXPECT_EQ(dist->find_parallel_sibling(), nullptr);
    d_node* companion = dist->make_parallel_companion(&constraints, 0);
    // Stops the test here on null, since the next line dereferences the companion.
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(companion->kind(), ZEM3_PARALLEL);
    EXPECT_EQ(dist->find_parallel_sibling(), companion);
    EXPECT_EQ(dist->make_parallel_companion(&constraints, 1), nullptr);
    // Translations a constraint keeps.
    d_node* on_plane = join(pt, p1, ZEM3_DISTANCE, 0.0);
    // A shift within the plane keeps the point's distance to it, while one along the normal
    // changes it.
    EXPECT_EQ(on_plane->allows_translation(vector3(1, 1, 0)), 1);
    EXPECT_EQ(on_plane->allows_translation(vector3(0, 0, 1)), 0);
    d_node* between_points = join(pt, point({1, 1, 1}), ZEM3_DISTANCE, 1.0);
    EXPECT_EQ(between_points->allows_translation(vector3(1, 0, 0)), 0);
}

TEST_F(ConstraintChecks3, PlaneSidesAndHalfSpaces)
{
    g_node* up = plane({0, 0, 0}, {0, 0, 1});
    g_node* above = point({0, 0, 3});
    d_node* d = join(up, above, ZEM3_DISTANCE, 3.0);
    dimensions.back().half_space[&records[records.size() - 2]] = ZEM3_HALF_SPACE_NEGATIVE;
    d->reset();
    // The case follows the side asked for, not the position: the point lies at z = 3 on the
    // positive side, yet the negative half space gives 2.
    EXPECT_EQ(d->half_space_case(), 2);
    EXPECT_EQ(d->side_of(up), 2);
    d_node* tangent = join(up, above, ZEM3_TANGENT);
    tangent->reset();
    EXPECT_EQ(tangent->dimension()->configuration_code(), 1);
    // The tangent has no half space, so its case is 0, but side_of still answers 1.
    EXPECT_EQ(tangent->side_of(up), 1);
    EXPECT_EQ(tangent->half_space_case(), 0);
    // A direction class reversed between own and current end swaps 1 and 2
    // (the stand-in shares the plane's application geometry).
    auto* stand_in = new g_node(up->geometry.geometry(), &geometries, 0);
    up->geometry.set_label(4, 5);
    stand_in->geometry.set_label(4, -5);
    d->first_end->move_to(stand_in);
    // The constraint is not reset after its end has moved, and the case that read 2 before now
    // reads 1.
    EXPECT_EQ(d->half_space_case(), 1);
}

TEST_F(ConstraintChecks3, RigidBodyStatus)
{
    g_node* a = point({});
    g_node* b = point({1, 0, 0});
    d_node* d = join(a, b, ZEM3_DISTANCE, 1.0);
    d->reset();
    a->toggle_fixed();
    b->toggle_fixed();
    // With both ends fixed the constraint has nothing left to move: it is set aside, takes status
    // 4 and no longer counts in the degree of its ends.
    d->refresh_rigid_status();
    EXPECT_EQ(d->set_aside, 1);
    EXPECT_EQ(d->ends_set_aside(), 1);
    EXPECT_EQ(d->status(), 4);
    EXPECT_EQ(d->public_status(), ZEM3_D_NOT_CHANGED);
    EXPECT_EQ(app.calls("d_status"), 1);
    d->refresh_rigid_status();
    EXPECT_EQ(app.calls("d_status"), 1);  // reported once
    EXPECT_EQ(a->degree, 0);
    EXPECT_EQ(d->status_is_consistent(), 1);
    // The second toggle frees b again. One free end is enough to bring the constraint back, with
    // status 10 and its place in the degree of a restored.
    b->toggle_fixed();
    d->refresh_rigid_status();
    EXPECT_EQ(d->set_aside, 0);
    EXPECT_EQ(d->ends_set_aside(), 0);
    EXPECT_EQ(d->status(), 10);
    EXPECT_EQ(a->degree, 1);
}

TEST_F(ConstraintChecks3, StatusConsistency)
{
    g_node* a = point({});
    g_node* b = point({1, 0, 0});
    d_node* d = join(a, b, ZEM3_DISTANCE, 1.0);
    d->reset();
    d->set_status(1);  // over defined: both ends must be fixed or over defined
    EXPECT_EQ(d->status_is_consistent(), 0);
    a->set_status(2);
    b->set_status(2);
    EXPECT_EQ(d->status_is_consistent(), 1);
    d->set_status(5);  // not consistent: a distance with a not consistent end
    // Both ends still carry 2 from the step before, which does not support status 5; a single end
    // at 5 is then enough.
    EXPECT_EQ(d->status_is_consistent(), 0);
    a->set_status(5);
    EXPECT_EQ(d->status_is_consistent(), 1);
    d->set_status(7);
    EXPECT_EQ(d->status_is_consistent(), 1);
}

TEST_F(ConstraintChecks3, GroupedMembersAndMeasuredValues)
{
    g_node* a = point({});
    g_node* b = point({2, 0, 0});
    auto* first = static_cast<grouped_d_node3*>(d_node_factory3::make_grouped(a, b, &constraints, ZEM3_DISTANCE));
    auto* second = static_cast<grouped_d_node3*>(d_node_factory3::make_grouped(a, b, &constraints, ZEM3_DISTANCE));
    first->link_in_group(second);
    double v = 0.0;
    // No value was given to either member, so the 2 is measured from the positions of the ends.
    EXPECT_EQ(first->value_with_help(v), 1);
    EXPECT_NEAR(v, 2.0, 1e-15);
    vector3 h;
    EXPECT_EQ(first->help_vector(h), 1);
    EXPECT_NEAR(h.x, -2.0, 1e-15);  // from the second end towards the first
    EXPECT_EQ(first->on_settled(), ZEM3_DISTANCE);  // one member stays active
    EXPECT_EQ(second->status(), 7);
    EXPECT_EQ(second->ends_not_detached(), 0);
    second->destroy();
    // The group is a ring: destroying the other member must unlink it, which leaves the survivor
    // pointing to itself.
    EXPECT_EQ(first->next_in_group(), first);
}

}  // namespace
