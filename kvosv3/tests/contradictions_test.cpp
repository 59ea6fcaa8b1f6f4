// Contradictions against the labels: the geometry tying a contradicting
// constraint's ends gets status 1 and the freedom count is not counted.

#include "propagation_fixture.h"

#include "analysis/analysis_services3.h"
#include "analysis/redundancy3.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Contradictions3 : public propagation_test {
protected:
    // Gives all the nodes the same label in slot 0. Two nodes with equal labels count as one
    // connection group in these tests.
    static void label(std::vector<g_node*> nodes, int l)
    {
        for (g_node* g : nodes)
            g->geometry.set_label(0, l);
    }
};

// one_label puts both ends of the constraint in one group, and flagged is the expected verdict.
// line_in_plane defaults to false so that the point cases can leave it out.
struct label_case {
    const char* name;
    int type;
    double value;
    bool one_label;
    bool flagged;
    bool line_in_plane = false;
};

TEST_F(Contradictions3, ConstraintsAgainstOneConnectionGroup)
{
    const label_case cases[] = {
        {"a distance of zero inside one group", ZEM3_DISTANCE, 0.0, true, false},
        {"a distance apart inside one group", ZEM3_DISTANCE, 2.5, true, true},
        {"a distance apart between two groups", ZEM3_DISTANCE, 2.5, false, false},
        {"a point on a plane inside one group", ZEM3_COINCIDENT, 0.0, true, false},
        {"a line in a plane inside one group", ZEM3_COINCIDENT, 0.0, true, true, true},
        {"a line in a plane of another group", ZEM3_COINCIDENT, 0.0, false, false, true},
    };
    for (const label_case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new graph for each case, so that a status of 1 cannot carry over from the one before.
        row_graph t;
        g_node* p = k.line_in_plane ? t.directed(ZEM3_LINE, {0, 0, 1}, {1, 0, 0}) : t.point({0, 0, 0});
        // The positions do not decide the verdict: the line lies in this plane and is flagged
        // inside one group, while the point is a unit away from it and is not.
        g_node* s = k.type == ZEM3_COINCIDENT ? t.directed(ZEM3_PLANE, {0, 0, 1}, {0, 0, 1}) : t.point({1, 0, 0});
        g_node* other = t.point({5, 5, 5});
        label({p}, 1);
        label({s}, k.one_label ? 1 : 2);
        label({other}, 3);
        t.tie(p, s, k.type, k.value);
        // A nonzero distance to a node of a third group is no contradiction, so this tie must
        // neither add to the count nor mark its far end.
        t.tie(p, other, ZEM3_DISTANCE, 4.0);
        dof_count3 count;
        // Any ordinary count would do; it shows whether the call left the value alone or replaced
        // it with -999.
        count.removed = 6;
        EXPECT_EQ(flag_contradictions(t.constraints, t.geometries, &count), k.flagged ? 1 : 0);
        EXPECT_EQ(p->status() == 1, k.flagged);
        EXPECT_EQ(s->status() == 1, k.flagged);
        EXPECT_NE(other->status(), 1);
        EXPECT_EQ(count.removed, k.flagged ? -999 : 6);
        EXPECT_EQ(count.contradiction, k.flagged ? 1 : 0);
    }
}

TEST_F(Contradictions3, PerpendicularInsideOneRigidClassMarksTheParallelPath)
{
    // L1 - L2 - L3 parallel, L4 a branch off L2, L1 perpendicular to L3.
    rigid_class3* c = registry.make_class();
    g_node* l1 = directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}, c);
    g_node* l2 = directed(ZEM3_LINE, {0, 1, 0}, {1, 0, 0}, c);
    g_node* l3 = directed(ZEM3_LINE, {0, 2, 0}, {1, 0, 0}, c);
    g_node* l4 = directed(ZEM3_LINE, {0, 3, 0}, {1, 0, 0}, c);
    g_node* far = directed(ZEM3_LINE, {0, 4, 0}, {0, 1, 0});
    tie(l1, l2, ZEM3_PARALLEL);
    tie(l2, l3, ZEM3_PARALLEL);
    tie(l2, l4, ZEM3_PARALLEL);
    ASSERT_TRUE(l1->same_rigid_class(*l3));
    // Both lines are parallel to l2, so they cannot be perpendicular to each other. The tie to far
    // asks for the same relation but far is outside the class, so just one contradiction is
    // returned.
    tie(l1, l3, ZEM3_PERPENDICULAR);
    tie(l1, far, ZEM3_PERPENDICULAR);
    dof_count3 count;
    EXPECT_EQ(flag_contradictions(constraints, geometries, &count), 1);
    EXPECT_EQ(count.removed, -999);
    for (g_node* g : {l1, l2, l3})
        EXPECT_EQ(g->status(), 1);
    // l4 hangs off l2 but is not on the way from l1 to l3, so it shows that marking follows the
    // path and not the whole parallel set.
    EXPECT_NE(l4->status(), 1);
    EXPECT_NE(far->status(), 1);
    // The mark word is shared by the process, so a bit left over here would be missing for later
    // searches.
    EXPECT_EQ(node_mark3::word(), 0u);
}

struct trace_case {
    const char* name;
    bool determined_a_side, determined_b_side;
    bool side_nodes_marked;
};

TEST_F(Contradictions3, BothSidesDeterminedMarkThePathsToDeterminedGeometry)
{
    const trace_case cases[] = {
        {"neither side determined", false, false, false},
        {"one side determined", true, false, false},
        {"both sides determined", true, true, true},
    };
    for (const trace_case& k : cases) {
        SCOPED_TRACE(k.name);
        row_graph t;
        // A - D1 and B - D2 parallel; no parallel path from A to B.
        g_node* a = t.directed(ZEM3_PLANE, {0, 0, 0}, {0, 0, 1});
        g_node* d1 = t.directed(ZEM3_PLANE, {0, 0, 1}, {0, 0, 1});
        g_node* b = t.directed(ZEM3_PLANE, {0, 0, 2}, {0, 0, 1});
        g_node* d2 = t.directed(ZEM3_PLANE, {0, 0, 3}, {0, 0, 1});
        t.tie(a, d1, ZEM3_PARALLEL);
        t.tie(b, d2, ZEM3_PARALLEL);
        if (k.determined_a_side)
            t.determined(d1);
        if (k.determined_b_side)
            t.determined(d2);
        // Called directly, without labels or a contradicting constraint. The two ends get status 1
        // in all three cases, whatever is determined.
        mark_contradiction(a, b, 0);
        EXPECT_EQ(a->status(), 1);
        EXPECT_EQ(b->status(), 1);
        // With one side determined even d1 stays unmarked: both ends need a path to determined
        // geometry before either path is marked.
        EXPECT_EQ(d1->status() == 1, k.side_nodes_marked);
        EXPECT_EQ(d2->status() == 1, k.side_nodes_marked);
        // Identity joins only in mode 1: the parallels are not followed.
        row_graph u;
        g_node* x = u.directed(ZEM3_PLANE, {0, 0, 0}, {0, 0, 1});
        g_node* y = u.directed(ZEM3_PLANE, {0, 0, 1}, {0, 0, 1});
        g_node* z = u.directed(ZEM3_PLANE, {0, 0, 2}, {0, 0, 1});
        u.tie(x, y, ZEM3_PARALLEL);
        u.tie(y, z, ZEM3_PARALLEL);
        // Mode 1 has to run first, because the mode 0 call on the same graph marks y and would
        // hide whether mode 1 had left it alone.
        mark_contradiction(x, z, 1);
        EXPECT_NE(y->status(), 1);
        mark_contradiction(x, z, 0);
        EXPECT_EQ(y->status(), 1);
    }
}

}  // namespace
