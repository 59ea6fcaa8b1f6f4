// Nodes of lines, planes and cylinders placed from their constraints by the
// per-node placement: the kind's closed-form placer is reached through the
// node's placement set.

#include "graph_fixture.h"

#include "line_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace line_reference;

// Checks that one free node reaches a place satisfying its two constraints to fixed partners. Each
// test fixes the partners, joins the free node to them, sets its status to 7 and calls evaluate,
// then measures the resulting position and direction against the partners instead of comparing
// them with a stored answer.
class MatedNode3 : public graph_test {};

TEST_F(MatedNode3, ThroughOnePointAndAtADistanceFromAnother)
{
    g_node* a = point({1, 2, 3});
    g_node* b = point({8, -1, 2});
    a->toggle_fixed();
    b->toggle_fixed();
    // The start misses both constraints: this line passes about 3.16 from a and 8.25 from b. A
    // solution exists because a and b lie about 7.68 apart, more than the 5 asked for.
    records.emplace_back(ZEM3_LINE, vector3(0, 0, 0), vector3(0, 1, 0));
    g_node* l = new engine_g_node(&records.back(), &geometries);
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

TEST_F(MatedNode3, MatedOntoFixedGeometryWithTheirParallelCompanions)
{
    struct row {
        const char* name;
        int kind;
        vector3 fixed_point;
        vector3 fixed_direction;
        int mate;
    };
    const row table[] = {
        {"line on a line", ZEM3_LINE, {1, 2, 3}, {0, 0.6, 0.8}, ZEM3_COINCIDENT},
        {"plane on a plane", ZEM3_PLANE, {1, 2, 3}, {0, 0.6, 0.8}, ZEM3_COINCIDENT},
        {"cylinder in a cylinder", ZEM3_CYLINDER, {1, 2, 3}, {0, 0.6, 0.8}, ZEM3_CONCENTRIC},
    };
    for (const row& t : table) {
        g_node* f = add(t.kind, t.fixed_point, t.fixed_direction);
        f->toggle_fixed();
        // This start is tilted and lies 4.2 off the fixed plane, or about 3.06 off the fixed axis,
        // so an unmoved node fails the checks below.
        records.emplace_back(t.kind, vector3(4, -1, 0), vector3(1, 0, 0.2));
        g_node* n = new engine_g_node(&records.back(), &geometries);
        join(n, f, ZEM3_PARALLEL)->reset();
        join(n, f, t.mate)->reset();
        n->set_status(7);
        EXPECT_EQ(n->evaluate(0, 0), 1) << t.name;
        const vector3 p = n->geometry.position();
        const vector3 d = n->geometry.direction();
        // The cross product also vanishes for opposite directions, so either sense is accepted.
        EXPECT_NEAR(length(cross(d, unit(t.fixed_direction))), 0.0, 1e-9) << t.name;
        if (t.kind == ZEM3_PLANE)
            EXPECT_NEAR(dot(p - t.fixed_point, unit(t.fixed_direction)), 0.0, 1e-9) << t.name;
        else
            EXPECT_NEAR(point_distance(t.fixed_point, t.fixed_direction, p), 0.0, 1e-9) << t.name;
    }
}

}  // namespace
