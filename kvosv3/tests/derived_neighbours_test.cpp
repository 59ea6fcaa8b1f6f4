// Geometry fixed by determined neighbours: the excess of removed freedoms,
// the placement onto the derived geometry when the constraints hold there,
// and the suspension of the constraints it makes redundant.

#include "graph_fixture.h"

#include "analysis/derived_neighbours3.h"
#include "model/set_g_node3.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace kit_reference;

// The cases tie a free node to grounded neighbours and then ask it to act on what they determine:
// move onto the derived geometry, suspend constraints that add nothing, or add a derived member to
// a set. Each request answers 1 when it acted and 0 when it did not, and the cases that answer 0
// check that positions or suspensions stayed as they were. Placement needs more freedoms removed
// than the node has, and the remaining constraints must hold at the derived place. All ties are
// therefore made before the request.
class DerivedNeighbours3 : public graph_test {
public:
    // Hands its argument back, so a node can be made, grounded and tied in one expression. The
    // call toggles the fixed state, so each node goes through here once.
    template <class G>
    G ground(G g)
    {
        g->toggle_fixed();
        return g;
    }
};

TEST_F(DerivedNeighbours3, ANodeWhoseNeighboursRemoveExactlyItsFreedomsIsLeftAlone)
{
    g_node* p = point({1, 2, 3});
    tie(p, ground(point({0, 0, 0})), ZEM3_COINCIDENT);
    EXPECT_EQ(excess_freedoms(p, nullptr), 0);
    // A point has 3 freedoms and the coincidence removes 3, so the excess is 0 and the point stays
    // put, even though its neighbour is at the origin.
    EXPECT_EQ(p->place_from_determined_neighbours(), 0);
    EXPECT_LT(distance(p->geometry.position(), {1, 2, 3}), 1e-15);
}

TEST_F(DerivedNeighbours3, APointOverDeterminedByCoincidencesMovesOntoThem)
{
    struct row {
        const char* name;
        vector3 second;
        // Serves both as the expected answer and as the choice of the expected position below.
        int placed;
    };
    for (row r : {row{"both grounded points in one place", {4, 5, 6}, 1},
                  {"the second point elsewhere", {4, 5, 7}, 0}}) {
        SCOPED_TRACE(r.name);
        g_node* p = point({1, 2, 3});
        tie(p, ground(point({4, 5, 6})), ZEM3_COINCIDENT);
        tie(p, ground(point(r.second)), ZEM3_COINCIDENT);
        // Two coincidences remove 6 freedoms from a point that has 3. The excess is 3 in both
        // rows, since it counts freedoms and does not look at whether the positions agree.
        EXPECT_EQ(excess_freedoms(p, nullptr), 3);
        EXPECT_EQ(p->place_from_determined_neighbours(), r.placed);
        // In the second row the grounded points are 1 apart, so a place that suits one breaks the
        // other and the point keeps its start.
        const vector3 expected = r.placed ? vector3{4, 5, 6} : vector3{1, 2, 3};
        EXPECT_LT(distance(p->geometry.position(), expected), 1e-12);
    }
}

TEST_F(DerivedNeighbours3, APointConcentricWithADeterminedCircleMovesToItsCentre)
{
    g_node* p = point({1, 2, 3});
    // The centre also lies on the two planes tied below, z = 6 and x = 4, so every constraint
    // holds there.
    g_node* c = ground(add(ZEM3_CIRCLE, {4, 5, 6}, {0, 0, 1}, 2.0));
    tie(p, c, ZEM3_CONCENTRIC);
    tie(p, ground(plane({0, 0, 6}, {0, 0, 1})), ZEM3_COINCIDENT);
    tie(p, ground(plane({4, 0, 0}, {1, 0, 0})), ZEM3_COINCIDENT);
    ASSERT_GT(excess_freedoms(p, nullptr), 0);
    EXPECT_EQ(p->place_from_determined_neighbours(), 1);
    EXPECT_LT(distance(p->geometry.position(), {4, 5, 6}), 1e-12);
}

TEST_F(DerivedNeighbours3, ALineMovesOntoAConcentricLineOnlyWhenTheOtherConstraintsHoldThere)
{
    struct row {
        const char* name;
        vector3 second_point;
        int placed;
    };
    for (row r : {row{"the second line is the first", {0, 0, 5}, 1}, {"the second line lies apart", {0, 1, 0}, 0}}) {
        SCOPED_TRACE(r.name);
        // It starts across the target axis, so a successful placement has to change both its
        // position and its direction.
        g_node* l = line({3, 0, 0}, {1, 0, 0});
        tie(l, ground(line({0, 0, 0}, {0, 0, 1})), ZEM3_CONCENTRIC);
        // This is the same infinite line as the one before, with another root point: it raises the
        // excess without any conflict.
        tie(l, ground(line({0, 0, -2}, {0, 0, 1})), ZEM3_CONCENTRIC);
        // The reversed direction is no obstacle in the first row; in the second row the line runs
        // 1 beside the axis, and that refuses the placement.
        tie(l, ground(line(r.second_point, {0, 0, -1})), ZEM3_CONCENTRIC);
        EXPECT_GT(excess_freedoms(l, nullptr), 0);
        EXPECT_EQ(l->place_from_determined_neighbours(), r.placed);
        if (r.placed) {
            // On the grounded axis (its root point anywhere along it).
            const vector3 at = l->geometry.position();
            EXPECT_LT(std::hypot(at.x, at.y), 1e-12) << at.x << " " << at.y << " " << at.z;
            EXPECT_NEAR(std::fabs(l->geometry.direction().z), 1.0, 1e-12);
        } else {
            EXPECT_LT(distance(l->geometry.position(), {3, 0, 0}), 1e-15);
        }
    }
}

TEST_F(DerivedNeighbours3, RedundantConstraintsToDeterminedNeighboursAreSuspended)
{
    g_node* p = point({1, 1, 1});
    g_node* a = ground(point({0, 0, 0}));
    d_node* on = tie(p, a, ZEM3_COINCIDENT);
    // From (3, 4, 0) to the origin is exactly 5, so once the coincidence has fixed the point this
    // distance holds by itself and is the one suspended.
    d_node* holds = tie(p, ground(point({3, 4, 0})), ZEM3_DISTANCE, 5.0);
    EXPECT_EQ(p->settle_redundant_constraints(&constraints), 1);
    EXPECT_EQ(holds->ends_suspended(), 1);
    EXPECT_EQ(on->ends_suspended(), 0);

    // A distance that fails on the derived point stops the settlement.
    g_node* q = point({1, 1, 1});
    d_node* on_q = tie(q, ground(point({0, 0, 0})), ZEM3_COINCIDENT);
    // The derived point is 5 away, not 4; the answer is 0 and neither constraint is suspended.
    d_node* fails = tie(q, ground(point({3, 4, 0})), ZEM3_DISTANCE, 4.0);
    EXPECT_EQ(q->settle_redundant_constraints(&constraints), 0);
    EXPECT_EQ(fails->ends_suspended(), 0);
    EXPECT_EQ(on_q->ends_suspended(), 0);
}


TEST_F(DerivedNeighbours3, ALineOnTwoMembersOfASetGetsADerivedMemberCarryingTheirLine)
{
    records.emplace_back(ZEM3_SET);
    auto* s = new set_g_node3(&records.back(), &geometries, 0);
    g_node* a = point({1, 0, 0});
    g_node* b = point({3, 0, 0});
    s->join_set(a);
    s->join_set(b);
    // The line starts along y, yet lying on both points means running along x. The points belong
    // to one set, so their joining line is fixed within that set.
    g_node* x = line({0, 1, 0}, {0, 1, 0});
    tie(x, a, ZEM3_COINCIDENT);
    tie(x, b, ZEM3_COINCIDENT);
    EXPECT_EQ(x->derive_set_members(&constraints), 1);
    // The new member: an internal line along the two points, in the set.
    g_node* made = nullptr;
    std::vector<d_node*> joins;
    x->incidence().for_each([&](node_link* l) {
        auto* e = static_cast<incidence_entry3*>(l);
        // The partner entry leads to the node at the other end; whatever is neither a nor b must
        // be the derived member.
        g_node* far = e->partner->current();
        if (far != a && far != b) {
            made = far;
            joins.push_back(e->constraint);
        }
    });
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->has_internal_geometry());
    EXPECT_EQ(made->kind(), ZEM3_LINE);
    EXPECT_EQ(made->owning_set(), s);
    EXPECT_NEAR(std::fabs(made->geometry.direction().x), 1.0, 1e-12);
    EXPECT_NEAR(made->geometry.position().y, 0.0, 1e-12);
    // The count is asserted because joins is indexed next.
    ASSERT_EQ(joins.size(), 2u);
    std::vector<int> kinds{joins[0]->kind(), joins[1]->kind()};
    // Sorting makes the check independent of the order in which the incidences are walked; the
    // expected list needs ZEM3_CONCENTRIC to be the smaller constant.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int>{ZEM3_CONCENTRIC, ZEM3_PARALLEL}));
    // Nothing more to derive: the line's own set is now the points' set only
    // through the new member, and a second sweep makes no second member.
    EXPECT_EQ(x->derive_set_members(&constraints), 0);
}

}  // namespace
