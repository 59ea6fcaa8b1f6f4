// Joins inferred between two geometries tied through a third: the point on a
// surface through a line, the distance to a plane the line keeps, pinned
// clusters, and suspended joins taken back.

#include "graph_fixture.h"

#include "model/path_search3.h"
#include "placement/derived_geometry3.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kit_reference;

// Builds small chains of two geometries tied to a middle one, calls infer_all_joins on the middle
// one and looks at which constraints now run between the outer two. The tests vary one condition
// at a time: the kinds of the ties, fixed nodes, class labels, and a join that already exists,
// active or suspended. Nodes touched by a new join land in queue, which the destructor must empty.
// The last test asks the search classes directly whether a join is already implied by other ties.
// The shared mark word must read zero after the searches.
class InferredJoins3 : public graph_test {
public:
    // The body runs before queue, a member of this class, is destroyed and while the base
    // fixture's list still exists, so the nodes can be handed over here. Taking the first node
    // each time works because the move unlinks it from the queue.
    ~InferredJoins3() override
    {
        // Queued nodes go back to the fixture's list, which frees them.
        while (queue.first3())
            static_cast<g_node*>(queue.first3())->move_to_list(&geometries, nullptr);
    }
    // The constraints between a and b, as seen from a.
    std::vector<d_node*> between(g_node* a, g_node* b)
    {
        // Walks a's first list only. That list also holds suspended and detached entries, so their
        // constraints are counted too; entries set aside are in the second list and are missed.
        std::vector<d_node*> out;
        a->incidence().for_each([&](node_link* l) {
            auto* e = static_cast<incidence_entry3*>(l);
            if (e->partner->current() == b)
                out.push_back(e->constraint);
        });
        return out;
    }
    bool queued(const g_node* g) const { return g->list3() == &queue; }
    node_list_holder3 queue{&counters};
};

TEST_F(InferredJoins3, APointOnALineOnAPlaneGetsACoincidenceWithThePlane)
{
    g_node* p = point({1, 0, 0});
    g_node* x = line({0, 0, 0}, {1, 0, 0});
    g_node* q = plane({0, 0, 0}, {0, 0, 1});
    d_node* px = tie(p, x, ZEM3_COINCIDENT);
    d_node* xq = tie(x, q, ZEM3_COINCIDENT);
    x->infer_all_joins(&constraints, &queue, nullptr);
    const std::vector<d_node*> made = between(p, q);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->kind(), ZEM3_COINCIDENT);
    multi_d_node3* multi = made[0]->as_multi();
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(multi->member_count, 2);
    const std::vector<d_node*> members(multi->members, multi->members + 2);
    // The new join must name the two ties it was derived from; searching for each leaves their
    // order open.
    EXPECT_NE(std::find(members.begin(), members.end(), px), members.end());
    EXPECT_NE(std::find(members.begin(), members.end(), xq), members.end());
    EXPECT_TRUE(queued(p));
    EXPECT_TRUE(queued(q));
    // Asked again, the join is already there.
    x->infer_all_joins(&constraints, &queue, nullptr);
    EXPECT_EQ(between(p, q).size(), 1u);
    EXPECT_EQ(node_mark3::word(), 0u);
}

TEST_F(InferredJoins3, ADistanceBetweenTheLineAndThePlaneGivesADistanceFromThePoint)
{
    struct row {
        const char* name;
        double z;
        int side_case;
    };
    // The expected value comes from where the point stands now, not from the 5 of the tie. With
    // the plane at z = 2, z = 7 gives 5, z = -3 gives 5 on the other side, and z = 2 gives 0,
    // which takes the positive side's case 3.
    for (row r : {row{"positive side", 7.0, 3}, {"negative side", -3.0, 4}, {"in the plane", 2.0, 3}}) {
        SCOPED_TRACE(r.name);
        g_node* p = point({1, 0, r.z});
        g_node* x = line({0, 0, 7}, {1, 0, 0});
        g_node* q = plane({0, 0, 2}, {0, 0, 1});
        tie(p, x, ZEM3_COINCIDENT);
        tie(x, q, ZEM3_DISTANCE, 5.0);
        x->infer_all_joins(&constraints, &queue, nullptr);
        const std::vector<d_node*> made = between(p, q);
        ASSERT_EQ(made.size(), 1u);
        d_node* d = made[0];
        EXPECT_EQ(d->first_current(), p);
        EXPECT_EQ(d->kind(), ZEM3_DISTANCE);
        internal_dimension3* dim = d->internal_dimension();
        ASSERT_NE(dim, nullptr);
        EXPECT_NEAR(dim->value(), std::fabs(r.z - 2.0), 1e-15);
        EXPECT_EQ(dim->plane_side_case, r.side_case);
        EXPECT_EQ(d->status(), 10);  // not reset
    }
}

TEST_F(InferredJoins3, PinnedClustersAndSuspendedJoins)
{
    {
        SCOPED_TRACE("both clusters pinned");
        g_node* p = point({1, 0, 0});
        g_node* x = line({0, 0, 0}, {1, 0, 0});
        g_node* q = plane({0, 0, 0}, {0, 0, 1});
        // Geometry and ties match the first test; the two fixed nodes are the only difference, and
        // they alone must keep the join from being made.
        p->toggle_fixed();
        q->toggle_fixed();
        tie(p, x, ZEM3_COINCIDENT);
        tie(x, q, ZEM3_COINCIDENT);
        x->infer_all_joins(&constraints, &queue, nullptr);
        EXPECT_TRUE(between(p, q).empty());
    }
    {
        SCOPED_TRACE("a suspended coincidence is resumed");
        g_node* p = point({1, 0, 0});
        g_node* x = line({0, 0, 0}, {1, 0, 0});
        g_node* q = plane({0, 0, 0}, {0, 0, 1});
        tie(p, x, ZEM3_COINCIDENT);
        tie(x, q, ZEM3_COINCIDENT);
        d_node* old = tie(p, q, ZEM3_COINCIDENT);
        // A suspended join stays in p's list, so finding exactly one join, and that one being old,
        // shows that the call woke it instead of adding another.
        old->suspend_ends();
        x->infer_all_joins(&constraints, &queue, nullptr);
        const std::vector<d_node*> now = between(p, q);
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(now[0], old);
        EXPECT_EQ(old->ends_suspended(), 0);
    }
    {
        SCOPED_TRACE("a suspended distance is never resumed");
        g_node* p = point({1, 0, 7});
        g_node* x = line({0, 0, 7}, {1, 0, 0});
        g_node* q = plane({0, 0, 2}, {0, 0, 1});
        tie(p, x, ZEM3_COINCIDENT);
        tie(x, q, ZEM3_DISTANCE, 5.0);
        d_node* old = tie(p, q, ZEM3_DISTANCE, 5.0);
        // A distance is treated differently: a new one is added beside the old one, which stays
        // suspended, so two joins are found.
        old->suspend_ends();
        x->infer_all_joins(&constraints, &queue, nullptr);
        EXPECT_EQ(between(p, q).size(), 2u);
        EXPECT_EQ(old->ends_suspended(), 1);
    }
    {
        SCOPED_TRACE("a join that is not a coincidence infers nothing");
        g_node* p = point({1, 0, 0});
        g_node* x = line({0, 0, 0}, {1, 0, 0});
        g_node* q = plane({0, 0, 0}, {0, 0, 1});
        // A coincidence with a distance gave a distance in the test above; two distances must give
        // nothing.
        tie(p, x, ZEM3_DISTANCE, 1.0);
        tie(x, q, ZEM3_DISTANCE, 1.0);
        x->infer_all_joins(&constraints, &queue, nullptr);
        EXPECT_TRUE(between(p, q).empty());
    }
    EXPECT_EQ(node_mark3::word(), 0u);
}

TEST_F(InferredJoins3, PairsThatInferNothing)
{
    {
        SCOPED_TRACE("two lines in a plane, already of one rigid class");
        g_node* x = plane({0, 0, 0}, {0, 0, 1});
        g_node* a = line({0, 0, 0}, {1, 0, 0});
        g_node* b = line({0, 1, 0}, {1, 0, 0});
        // Equal labels, 4 and 4, put both lines in one class and block the join. Changing b's
        // label to 5 is the only difference before the second call, so the intersection found then
        // is due to the label.
        a->geometry.set_label(1, 4);
        b->geometry.set_label(1, 4);
        tie(a, x, ZEM3_COINCIDENT);
        tie(b, x, ZEM3_COINCIDENT);
        x->infer_all_joins(&constraints, &queue, nullptr);
        EXPECT_TRUE(between(a, b).empty());
        // Of two classes they get an intersection.
        b->geometry.set_label(1, 5);
        x->infer_all_joins(&constraints, &queue, nullptr);
        ASSERT_EQ(between(a, b).size(), 1u);
        EXPECT_EQ(between(a, b)[0]->kind(), ZEM3_INTERSECT);
    }
    {
        SCOPED_TRACE("a circle with a point at its centre and a plane through it");
        g_node* x = add(ZEM3_CIRCLE, {0, 0, 0}, {0, 0, 1}, 2.0);
        g_node* p = point({0, 0, 0});
        g_node* q = plane({0, 0, 0}, {0, 0, 1});
        // The point lies in the plane, being the circle's centre, but it is tied as concentric and
        // not as coincident, and no join may follow from that.
        tie(p, x, ZEM3_CONCENTRIC);
        tie(x, q, ZEM3_COINCIDENT);
        x->infer_all_joins(&constraints, &queue, nullptr);
        EXPECT_TRUE(between(p, q).empty());
    }
    {
        SCOPED_TRACE("an active join of the kind already there");
        g_node* p = point({1, 0, 0});
        g_node* x = line({0, 0, 0}, {1, 0, 0});
        g_node* q = plane({0, 0, 0}, {0, 0, 1});
        tie(p, x, ZEM3_COINCIDENT);
        tie(x, q, ZEM3_COINCIDENT);
        d_node* old = tie(p, q, ZEM3_COINCIDENT);
        x->infer_all_joins(&constraints, &queue, nullptr);
        const std::vector<d_node*> now = between(p, q);
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(now[0], old);
    }
    EXPECT_EQ(node_mark3::word(), 0u);
}

TEST_F(InferredJoins3, JoinsImpliedThroughAThirdGeometry)
{
    // Two lines through one point: an intersection between them is implied.
    g_node* s = point({0, 0, 0});
    g_node* l1 = line({0, 0, 0}, {1, 0, 0});
    g_node* l2 = line({0, 0, 0}, {0, 1, 0});
    tie(l1, s, ZEM3_COINCIDENT);
    tie(l2, s, ZEM3_COINCIDENT);
    EXPECT_EQ(coplanar_axes_search3(l1, l2, ZEM3_INTERSECT).is_implied(), 1);
    // The new line has no ties at all, so it shares no geometry with l1 that could imply an
    // intersection.
    EXPECT_EQ(coplanar_axes_search3(l1, line({0, 0, 1}, {0, 1, 0}), ZEM3_INTERSECT).is_implied(), 0);
    // A point on a line that lies in a plane: the point-plane coincidence is
    // implied through the line.
    g_node* p = point({1, 0, 0});
    g_node* x = line({0, 0, 0}, {1, 0, 0});
    g_node* q = plane({0, 0, 0}, {0, 0, 1});
    d_node* px = tie(p, x, ZEM3_COINCIDENT);
    d_node* xq = tie(x, q, ZEM3_COINCIDENT);
    // Both entries passed are the ends on x: the second of px and the first of xq. The path
    // through x itself does not count as proof, so the answer stays 0 until y offers another path.
    point_surface_search3 search(px->second_end(), xq->first_end, x, &constraints, nullptr);
    EXPECT_EQ(search.is_implied(), 0);  // from X's own two joins: nothing else ties P to Q
    g_node* y = line({0, 0, 0}, {1, 0, 0});
    tie(p, y, ZEM3_COINCIDENT);
    tie(y, q, ZEM3_COINCIDENT);
    point_surface_search3 through_y(px->second_end(), xq->first_end, x, &constraints, nullptr);
    EXPECT_EQ(through_y.is_implied(), 1);  // the second line carries the same incidence
    // Both search objects are still alive here, so the marks must have been cleared during the
    // searches and not by a destructor.
    EXPECT_EQ(node_mark3::word(), 0u);
}

}  // namespace
