// A line node placed from its constraints by the per-node placement: the line
// placer is reached through the node's placement set.

#include "graph_fixture.h"

#include "line_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace line_reference;

// A node the engine made for itself (it is placed, not an application's).
class engine_line : public g_node {
public:
    engine_line(void* g, node_list_holder3* list) : g_node(g, list, 0) {}
    int is_engine_node() const override { return 1; }
};

class LineNode3 : public graph_test {};

TEST_F(LineNode3, ThroughOnePointAndAtADistanceFromAnother)
{
    g_node* a = point({1, 2, 3});
    g_node* b = point({8, -1, 2});
    a->toggle_fixed();
    b->toggle_fixed();
    records.emplace_back(ZEM3_LINE, vector3(0, 0, 0), vector3(0, 1, 0));
    g_node* l = new engine_line(&records.back(), &geometries);
    join(l, a, ZEM3_COINCIDENT)->reset();
    join(l, b, ZEM3_DISTANCE, 5.0)->reset();
    l->set_status(7);
    EXPECT_EQ(l->evaluate(0, 0), 1);
    EXPECT_EQ(l->status(), 9);
    const vector3 p = l->geometry.position();
    const vector3 d = l->geometry.direction();
    EXPECT_NEAR(point_distance(p, d, {1, 2, 3}), 0.0, 1e-8);
    EXPECT_NEAR(point_distance(p, d, {8, -1, 2}), 5.0, 1e-8);
}

}  // namespace
