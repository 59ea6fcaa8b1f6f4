// The node operations of drags and labelling: the freedom word's sign, the
// depth and distance labels from a dragged geometry, the motion of what a node
// spreads to, and the blocked test.

#include "graph_fixture.h"

#include "model/set_g_node3.h"
#include "placement/rigid_transform3.h"

#include <cmath>

namespace {

// Exercises operations that a node carries out on itself and on what its constraints reach, on
// small graphs built with the helpers of graph_test. The cases cover the sign of the freedom word,
// labels that spread from a start node, the blocked test of a node against the set it has joined,
// and a transform handed on along coincident ties. Each test first puts its nodes into the state
// the operation reads, such as status or freedoms, and then checks the nodes one by one.
class NodeOperations3 : public graph_test {};

TEST_F(NodeOperations3, NegatingTheFreedomsTwiceRestoresThem)
{
    for (int kind : {ZEM3_POINT, ZEM3_LINE, ZEM3_CIRCLE, ZEM3_PLANE, ZEM3_CYLINDER, ZEM3_SPHERE}) {
        SCOPED_TRACE(kind);
        g_node* g = add(kind, {1, 2, 3}, {0, 0, 1});
        g->reset_for_evaluation();
        const int word = g->signed_dof();
        // A word of 0 would equal its own negation, and the sign checks below would then prove
        // nothing.
        ASSERT_GT(word, 0);
        g->negate_freedoms();
        EXPECT_EQ(g->signed_dof(), -word);
        // dof() reads 0 while the word is negative, although signed_dof() still holds the amount
        // for the second negation to restore.
        EXPECT_EQ(g->dof(), 0);
        g->negate_freedoms();
        EXPECT_EQ(g->signed_dof(), word);
    }
}

TEST_F(NodeOperations3, DistanceLabelsKeepTheSmallestDepth)
{
    // a - b - c - d and a shortcut a - d: d is first reached at depth 3, then
    // at depth 1, which it keeps.
    g_node* a = point({0, 0, 0});
    g_node* b = point({1, 0, 0});
    g_node* c = point({1, 1, 0});
    g_node* d = point({0, 3, 4});
    tie(a, d, ZEM3_DISTANCE, 5.0);
    tie(c, d, ZEM3_DISTANCE, 1.0);
    tie(b, c, ZEM3_DISTANCE, 1.0);
    tie(a, b, ZEM3_DISTANCE, 1.0);
    a->mark_distances(0, a);
    EXPECT_EQ(a->drag_depth, 0);
    EXPECT_EQ(b->drag_depth, 1);
    EXPECT_EQ(d->drag_depth, 1);
    EXPECT_EQ(c->drag_depth, 2);
    EXPECT_NEAR(d->drag_distance, 5.0, 1e-12);
    // The label is the straight distance from a: c at (1, 1, 0) gives sqrt(2), where the path a -
    // b - c would add up to 2.
    EXPECT_NEAR(c->drag_distance, std::sqrt(2.0), 1e-12);
    // Marking again from depth 0 changes nothing already as near.
    d->drag_distance = -1.0;
    a->mark_distances(0, a);
    EXPECT_EQ(d->drag_distance, -1.0);
}

TEST_F(NodeOperations3, ABlockedNodeOrSetAboveItIsNeitherFixedWellNorUnderDefined)
{
    struct row {
        const char* name;
        std::int32_t member, set;
        int blocked;
    };
    // Either status can block: in the first row only the set's does, in the last two only the
    // member's, even under a fixed set.
    const row rows[] = {
        {"well defined in an over-defined set", ZEM3_G_WELL_DEFINED, ZEM3_G_OVER_DEFINED, 1},
        {"well defined in a well-defined set", ZEM3_G_WELL_DEFINED, ZEM3_G_WELL_DEFINED, 0},
        {"fixed in an under-defined set", ZEM3_G_FIXED, ZEM3_G_UNDER_DEFINED, 0},
        {"not changed itself", ZEM3_G_NOT_CHANGED, ZEM3_G_WELL_DEFINED, 1},
        {"not consistent in a fixed set", ZEM3_G_NOT_CONSISTENT, ZEM3_G_FIXED, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        records.emplace_back(ZEM3_SET, vector3{}, vector3{0, 0, 1}, 1.0);
        auto* s = new set_g_node3(&records.back(), &geometries, 0);
        g_node* g = point({0, 0, 0});
        s->join_set(g);
        g->set_reported(r.member);
        s->set_reported(r.set);
        EXPECT_EQ(g->is_blocked(), r.blocked);
    }
    g_node* alone = point({0, 0, 0});
    alone->set_reported(ZEM3_G_UNDER_DEFINED);
    EXPECT_EQ(alone->is_blocked(), 0);
    alone->set_reported(ZEM3_G_UNKNOWN);
    EXPECT_EQ(alone->is_blocked(), 1);
}

TEST_F(NodeOperations3, MovingANodeMovesTheSettledNodesItSpreadsTo)
{
    g_node* a = point({0, 0, 0});
    g_node* b = point({0, 0, 0});
    g_node* fixed = point({0, 0, 0});
    g_node* unsettled = point({0, 0, 0});
    for (g_node* g : {a, b, fixed, unsettled})
        g->reset_for_evaluation();
    tie(a, b, ZEM3_COINCIDENT);
    tie(b, fixed, ZEM3_COINCIDENT);
    tie(b, unsettled, ZEM3_COINCIDENT);
    for (g_node* g : {a, b, fixed})
        g->set_status(7);
    // fixed has status 7 just like b, so only its negated freedoms can keep it in place.
    fixed->negate_freedoms();
    rigid_transform3 shift;
    shift.set_translation(vector3{1, 2, 3});
    a->move_and_spread(shift);
    EXPECT_EQ(a->geometry.position().x, 1.0);
    EXPECT_EQ(b->geometry.position().y, 2.0);
    EXPECT_EQ(fixed->geometry.position().z, 0.0);
    EXPECT_EQ(unsettled->geometry.position().z, 0.0);
}

}  // namespace
