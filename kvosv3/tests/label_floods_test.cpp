// The labelling floods and rewrites of the analysis run on hand-built graphs:
// repeated constraints, redundant tangents, axis and radius labels, joins read
// off the geometry, merging coinciding nodes and a circle's constraints moved
// to its centre.

#include "propagation_fixture.h"

#include "analysis/evaluation_pass3.h"
#include "model/constraint_node3.h"

namespace {

// Each test ties a few nodes together, calls the routine under test and then reads back suspended
// states, labels or the ends of constraints. The table tests build a new row_graph for each row,
// so a suspension in one row cannot reach the next; the other tests work on the graph held by the
// fixture. Where either of two constraints may be the one suspended, a test asserts only how many
// are, or that the two differ, so it does not depend on the order of the walk.
class LabelFloods3 : public propagation_test {};

// Reads the state of the first end only, so a check through this helper says nothing about the
// entry at the second end.
bool suspended(const d_node* d) { return d->first_end->state == entry_suspended; }

TEST_F(LabelFloods3, RepeatedLogicalConstraintsAreSuspendedOnce)
{
    struct row {
        const char* name;
        int a_kind, b_kind;
        int first, second;
        // Which of the two is suspended: 0 none, 1 the first, 2 the second.
        int dropped;
    };
    // Coincidence outlasts concentricity whichever of the two stands first. Of two perpendiculars
    // the one tied earlier goes. Two intersects, two distances, or a parallel with a perpendicular
    // all stay.
    const row rows[] = {
        {"coincident and concentric between points", ZEM3_POINT, ZEM3_POINT, ZEM3_COINCIDENT, ZEM3_CONCENTRIC, 2},
        {"concentric and coincident between points", ZEM3_POINT, ZEM3_POINT, ZEM3_CONCENTRIC, ZEM3_COINCIDENT, 1},
        {"two perpendiculars", ZEM3_LINE, ZEM3_LINE, ZEM3_PERPENDICULAR, ZEM3_PERPENDICULAR, 2},
        {"two intersects", ZEM3_LINE, ZEM3_LINE, ZEM3_INTERSECT, ZEM3_INTERSECT, 0},
        {"parallel and perpendicular", ZEM3_LINE, ZEM3_LINE, ZEM3_PARALLEL, ZEM3_PERPENDICULAR, 0},
        {"two distances", ZEM3_POINT, ZEM3_POINT, ZEM3_DISTANCE, ZEM3_DISTANCE, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        row_graph t;
        g_node* a = t.add(r.a_kind, {0, 0, 0}, {1, 0, 0});
        g_node* b = t.add(r.b_kind, {0, 0, 0}, {0, 1, 0});
        // Made second, the second constraint stands first in the list.
        d_node* second = t.tie(a, b, r.second, 1.0);
        // The ends are given as b, a here but as a, b for the other constraint, so the pair has to
        // be recognised whatever the order of its ends.
        d_node* first = t.tie(b, a, r.first, 1.0);
        (void)second;
        remove_duplicate_constraints(t.constraints, t.geometries, 0);
        // Both constraints are checked in each row: dropped = 2 needs first still active and
        // second suspended, and 0 needs both active.
        EXPECT_EQ(suspended(first), r.dropped == 1);
        EXPECT_EQ(suspended(second), r.dropped == 2);
    }
    // The internal kind 9 sorts after every kind the table names.
    for (int k : {ZEM3_COINCIDENT, ZEM3_CONCENTRIC, ZEM3_PARALLEL, ZEM3_PERPENDICULAR, ZEM3_TANGENT, ZEM3_INTERSECT})
        EXPECT_LT(duplicate_priority(k), duplicate_priority(9)) << k;
}

TEST_F(LabelFloods3, OnlyTheAngularOnesWhenAsked)
{
    g_node* a = point({0, 0, 0});
    g_node* b = point({0, 0, 0});
    g_node* l = line({0, 0, 0}, {1, 0, 0});
    g_node* m = line({0, 1, 0}, {1, 0, 0});
    d_node* c1 = tie(a, b, ZEM3_COINCIDENT);
    d_node* c2 = tie(a, b, ZEM3_COINCIDENT);
    d_node* p1 = tie(l, m, ZEM3_PARALLEL);
    d_node* p2 = tie(m, l, ZEM3_PARALLEL);
    // The last argument 1 limits the pass to angular kinds: the two coincidences are true repeats
    // and still both stay, where the 0 of the table test also compares the others.
    remove_duplicate_constraints(constraints, geometries, 1);
    EXPECT_FALSE(suspended(c1) || suspended(c2));
    // Exactly one of the parallels must be suspended, but which one is left open.
    EXPECT_NE(suspended(p1), suspended(p2));
}

TEST_F(LabelFloods3, ATangentThatReachesWhatAnotherReachedIsSuspended)
{
    struct row {
        const char* name;
        int kind;
        bool same_plane;
        int suspended;
    };
    const row rows[] = {{"a cylinder's two tangents to one plane", ZEM3_CYLINDER, true, 1},
                        {"a cylinder's tangents to two planes", ZEM3_CYLINDER, false, 0},
                        {"a circle's two tangents to one plane", ZEM3_CIRCLE, true, 1}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        row_graph t;
        g_node* k = t.directed(r.kind, {0, 0, 0}, {0, 0, 1});
        g_node* q = t.directed(ZEM3_PLANE, {1, 0, 0}, {1, 0, 0});
        // With same_plane both tangents end at the very same node. Otherwise the second plane
        // stands at x = -1 with the same normal, so it is a separate node and its tangent reaches
        // something new.
        g_node* q2 = r.same_plane ? q : t.directed(ZEM3_PLANE, {-1, 0, 0}, {1, 0, 0});
        d_node* t1 = t.tie(k, q, ZEM3_TANGENT);
        d_node* t2 = t.tie(k, q2, ZEM3_TANGENT);
        node_mark3 mark;
        remove_redundant_tangents(k, mark);
        // The marks are taken off the nodes here, after the call, while mark still holds its bit.
        // When q2 is q the loop simply visits that node twice.
        for (g_node* g : {k, q, q2})
            g->clear_mark(mark.bit());
        // Counts the suspensions instead of naming a tangent, as either of the two may be the one
        // that is kept.
        EXPECT_EQ((suspended(t1) ? 1 : 0) + (suspended(t2) ? 1 : 0), r.suspended);
    }
}

TEST_F(LabelFloods3, AxisLabelsSuspendJoinsThatCloseAnAxisLoop)
{
    rigid_class3* c = registry.make_class();
    g_node* l1 = directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}, c);
    g_node* l2 = directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}, c);
    g_node* p = point({2, 0, 0});
    tie(l1, l2, ZEM3_CONCENTRIC);
    d_node* on1 = tie(p, l1, ZEM3_COINCIDENT);
    d_node* on2 = tie(p, l2, ZEM3_COINCIDENT);
    axis_labels3 labels;
    // The concentric tie and the two point ties form the loop l1, l2, p. The label reaches p over
    // one of its ties, and the other would close the loop, so exactly one of on1 and on2 is
    // suspended.
    EXPECT_EQ(l1->assign_axis_label(1, labels), 1);
    EXPECT_EQ(labels[l1], 1);
    EXPECT_EQ(labels[p], 1);
    EXPECT_NE(suspended(on1), suspended(on2));
    // A plane takes no axis label.
    g_node* q = plane({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(q->assign_axis_label(2, labels), 0);
}

TEST_F(LabelFloods3, RadiusLabelsFollowCoincidentRoundGeometry)
{
    g_node* c1 = add(ZEM3_CYLINDER, {0, 0, 0}, {0, 0, 1}, 2.0);
    g_node* c2 = add(ZEM3_CYLINDER, {0, 0, 0}, {0, 0, 1}, 2.0);
    g_node* c3 = add(ZEM3_CYLINDER, {5, 0, 0}, {0, 0, 1}, 2.0);
    g_node* p = point({0, 0, 0});
    tie(c1, c2, ZEM3_COINCIDENT);
    tie(p, c1, ZEM3_COINCIDENT);
    tie(c2, c3, ZEM3_DISTANCE, 5.0);
    EXPECT_EQ(c1->assign_radius_label(1, nullptr), 1);
    // c3 has the same radius 2.0 as c2 but is tied to it by a distance only, which carries no
    // label. It is therefore still free to start a group of its own with label 2.
    EXPECT_EQ(c3->assign_radius_label(2, nullptr), 1);
    // A point has no radius to share: it answers 0 and its slot stays 0, even though it is
    // coincident with c1.
    EXPECT_EQ(p->assign_radius_label(3, nullptr), 0);
    EXPECT_EQ(c1->geometry.label(2), 1);
    EXPECT_EQ(c2->geometry.label(2), 1);
    EXPECT_EQ(c3->geometry.label(2), 2);
    EXPECT_EQ(p->geometry.label(2), 0);
}

TEST_F(LabelFloods3, JoinsReadOffTheCurrentGeometry)
{
    struct row {
        const char* name;
        int a_kind;
        vector3 ap, ad;
        int b_kind;
        vector3 bp, bd;
        int expected;  // -1: none
    };
    // For a line and a plane the line's direction is compared with the plane's normal: (1,0,0) and
    // (0,1,0) have dot product 0 and give a perpendicular join, while the direction (0,1,0) gives
    // none.
    const row rows[] = {
        {"two points at one place", ZEM3_POINT, {1, 1, 1}, {0, 0, 1}, ZEM3_POINT, {1, 1, 1}, {0, 0, 1}, -1},
        {"a point on a line", ZEM3_POINT, {3, 0, 0}, {0, 0, 1}, ZEM3_LINE, {0, 0, 0}, {1, 0, 0}, ZEM3_COINCIDENT},
        {"a point on a cylinder's axis", ZEM3_POINT, {0, 0, 4}, {0, 0, 1}, ZEM3_CYLINDER, {0, 0, 0}, {0, 0, 1},
         ZEM3_CONCENTRIC},
        {"a line across a plane", ZEM3_LINE, {0, 3, 0}, {1, 0, 0}, ZEM3_PLANE, {0, 0, 0}, {0, 1, 0},
         ZEM3_PERPENDICULAR},
        {"a line along a plane's normal", ZEM3_LINE, {0, 3, 0}, {0, 1, 0}, ZEM3_PLANE, {0, 0, 0}, {0, 1, 0}, -1},
        {"two points apart", ZEM3_POINT, {0, 0, 0}, {0, 0, 1}, ZEM3_POINT, {1, 0, 0}, {0, 0, 1}, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        row_graph t;
        g_node* a = t.add(r.a_kind, r.ap, r.ad);
        g_node* b = t.add(r.b_kind, r.bp, r.bd);
        d_node* d = a->join_by_current_relation(b, &t.constraints);
        if (r.expected < 0) {
            EXPECT_EQ(d, nullptr);
            continue;
        }
        // An assertion that ends the test, because the lines below read through d.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->kind(), r.expected);
        EXPECT_TRUE(d->is_internal());
        // The join is found again, not made twice.
        EXPECT_EQ(a->join_by_current_relation(b, &t.constraints), d);
    }
}

TEST_F(LabelFloods3, AMergedNodeHandsItsOutsideConstraintsToTheKeeper)
{
    g_node* a = point({0, 0, 0});
    g_node* b = determined(point({0, 0, 0}));
    g_node* c = point({4, 0, 0});
    d_node* out = tie(a, c, ZEM3_DISTANCE, 4.0);
    // Label slot 0 holds the connection group. The three nodes start in different groups, since
    // the merge does nothing for two nodes that already share one.
    a->geometry.set_label(0, 1);
    b->geometry.set_label(0, 2);
    c->geometry.set_label(0, 3);
    merge_coincident_nodes(a, b, 0, &constraints);
    EXPECT_EQ(a->geometry.label(0), 2);
    // current() follows the constraint to the keeper b, while first_own() still names a, so the
    // original end is not lost.
    EXPECT_EQ(out->first_end->current(), b);
    EXPECT_EQ(out->first_own(), a);
    int joins = 0;
    for (incidence_entry3_iterator it(b->incidence()); it.current(); it.next())
        joins += it.current()->constraint->kind() == ZEM3_CONCENTRIC && d_node::far_end(it.current()) == a ? 1 : 0;
    EXPECT_EQ(joins, 1);
    // One connection group already: nothing more happens.
    const int before = b->degree;
    // The first call gave a the label 2 of b, so this one finds equal labels and must leave b's
    // degree alone.
    merge_coincident_nodes(a, b, 0, &constraints);
    EXPECT_EQ(b->degree, before);
}

TEST_F(LabelFloods3, ACircleHandsItsInPlaneConstraintsToItsCentre)
{
    g_node* k = add(ZEM3_CIRCLE, {0, 0, 0}, {0, 0, 1}, 1.0);
    g_node* centre = point({0, 0, 0});
    g_node* r = plane({0, 0, 0}, {0, 0, 1});
    g_node* in_plane = point({3, 0, 0});
    g_node* off_plane = point({0, 0, 5});
    tie(k, centre, ZEM3_CONCENTRIC);
    tie(k, r, ZEM3_COINCIDENT);
    tie(centre, r, ZEM3_COINCIDENT);
    tie(in_plane, r, ZEM3_COINCIDENT);
    int n = 1;
    for (g_node* g : {k, centre, r, in_plane, off_plane})
        g->geometry.set_label(0, n++);
    // Distances that name no help point, and one that does (point-tied).
    d_node* to_in = tie(k, in_plane, ZEM3_DISTANCE, 2.0);
    // back() is the dimension of the tie just made, so this has to be set before the next distance
    // is tied.
    dimensions.back().help_answer_without = ZEM3_NOT_APPROPRIATE;
    d_node* to_off = tie(k, off_plane, ZEM3_DISTANCE, 5.0);
    dimensions.back().help_answer_without = ZEM3_NOT_APPROPRIATE;
    d_node* tied = tie(k, in_plane, ZEM3_DISTANCE, 2.0);
    d_node* tangent = tie(k, in_plane, ZEM3_TANGENT);
    // Only to_in meets every condition: its far point is tied to the circle's plane r, it is a
    // distance, and it names no help point. Each of the other three fails one of these and stays
    // on the circle.
    k->move_circle_constraints_to_centre();
    EXPECT_EQ(to_in->first_end->current(), centre);
    EXPECT_EQ(to_off->first_end->current(), k);
    EXPECT_EQ(tied->first_end->current(), k);
    EXPECT_EQ(tangent->first_end->current(), k);
    // The move is reversible: rebinding puts the constraint back on the circle it was made with.
    to_in->rebind_ends();
    EXPECT_EQ(to_in->first_end->current(), k);
}

}  // namespace
