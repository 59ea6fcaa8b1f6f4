// Constraints the solving may leave out: between determined geometry, angles
// already met inside a set, point-on-surface joins implied through an axis.

#include "propagation_fixture.h"

#include "analysis/evaluation_pass3.h"
#include "analysis/redundancy3.h"
#include "math/constants.h"
#include "model/node_mark3.h"
#include "model/set_g_node3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Builds small constraint graphs and checks which constraints a pass takes out of the solving and
// which it must leave in. Each table row gets a fresh row_graph, so no class, label or suspension
// carries over from the row before. The determined rows run set_aside_determined twice with one
// mark, first with 0 and then with 1, and read the constraint's state after each run, because the
// two runs have different effects. The incidence and intersection rows run their pass once and
// read whether the constraint's ends are suspended.
class Redundancy3 : public propagation_test {};

struct determined_case {
    const char* name;
    std::function<d_node*(row_graph&)> build;
    // Expected of both runs: ends suspended after the first, ends set aside after the second.
    bool set_aside;
};

TEST_F(Redundancy3, ConstraintsBetweenDeterminedGeometry)
{
    const determined_case cases[] = {
        {"a distance that holds",
         [](row_graph& t) {
             return t.tie(t.determined(t.point({0, 0, 0})), t.determined(t.point({3, 0, 0})), ZEM3_DISTANCE, 3.0);
         },
         true},
        {"a distance that does not hold stays",
         [](row_graph& t) {
             // The points stand 3 apart and the value is 4, so leaving this constraint out would
             // hide that it is not met.
             return t.tie(t.determined(t.point({0, 0, 0})), t.determined(t.point({3, 0, 0})), ZEM3_DISTANCE, 4.0);
         },
         false},
        {"a distance with a free end stays",
         [](row_graph& t) {
             // The second point stays free: the distance of 3 holds now, but the constraint is
             // still needed to keep it.
             return t.tie(t.determined(t.point({0, 0, 0})), t.point({3, 0, 0}), ZEM3_DISTANCE, 3.0);
         },
         false},
        {"an angle that holds is never set aside by the first sweep",
         [](row_graph& t) {
             g_node* a = t.determined(t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}));
             // The direction is turned by 0.5 from the x axis, exactly the angle asked, so holding
             // is not enough for an angle. The lines share no set either, so the run with 1 leaves
             // it too.
             g_node* b = t.determined(t.directed(ZEM3_LINE, {0, 0, 0}, {std::cos(0.5), std::sin(0.5), 0}));
             return t.tie(a, b, ZEM3_ANGLE, 0.5);
         },
         false},
        {"a perpendicular that holds",
         [](row_graph& t) {
             g_node* a = t.determined(t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}));
             g_node* b = t.determined(t.directed(ZEM3_LINE, {0, 0, 0}, {0, 1, 0}));
             return t.tie(a, b, ZEM3_PERPENDICULAR);
         },
         true},
    };
    for (const determined_case& k : cases) {
        SCOPED_TRACE(k.name);
        row_graph t;
        d_node* d = k.build(t);
        node_mark3 mark;
        ASSERT_TRUE(mark.held());
        // With 0, a constraint that holds is suspended and gets status 4 but is not yet set aside;
        // the run with 1 does that and keeps the status.
        set_aside_determined(t.constraints, t.geometries, mark, 0);
        EXPECT_EQ(d->ends_suspended() != 0, k.set_aside);
        EXPECT_EQ(d->status() == 4, k.set_aside);
        EXPECT_FALSE(d->ends_set_aside());
        set_aside_determined(t.constraints, t.geometries, mark, 1);
        EXPECT_EQ(d->ends_set_aside() != 0, k.set_aside);
        EXPECT_EQ(d->status() == 4, k.set_aside);
        EXPECT_FALSE(d->has_mark(mark.bit()));
    }
}

struct angle_case {
    const char* name;
    double value;
    // Also picks how the lines become determined: through the set's negate_freedoms when both are
    // members, one by one otherwise.
    bool in_one_set;
    bool parked;
};

TEST_F(Redundancy3, AnglesAlreadyMetInsideASetAreParked)
{
    // The lines stand 0.5 apart. Adding pi only reverses one direction, which leaves the same
    // line, so that value counts as met too; 0.7 does not.
    const angle_case cases[] = {
        {"the angle it asks", 0.5, true, true},
        {"the angle plus pi", 0.5 + kvo_pi, true, true},
        {"another angle", 0.7, true, false},
        {"the angle, but the lines in no common set", 0.5, false, false},
    };
    for (const angle_case& k : cases) {
        SCOPED_TRACE(k.name);
        row_graph t;
        t.records.emplace_back(ZEM3_SET);
        auto* s = new set_g_node3(&t.records.back(), &t.geometries, 0);
        g_node* a = t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0});
        // The line passes through (0,0,1), so the two never meet; the angle depends on the
        // directions alone.
        g_node* b = t.directed(ZEM3_LINE, {0, 0, 1}, {std::cos(0.5), std::sin(0.5), 0});
        s->join_set(a);
        if (k.in_one_set) {
            s->join_set(b);
            s->negate_freedoms();
        } else {
            t.determined(a);
            t.determined(b);
        }
        d_node* d = t.tie(a, b, ZEM3_ANGLE, k.value);
        node_mark3 mark;
        set_aside_determined(t.constraints, t.geometries, mark, 0);
        // Holds for the parked rows as well: an angle is left to the run with 1.
        EXPECT_FALSE(d->ends_suspended());
        set_aside_determined(t.constraints, t.geometries, mark, 1);
        EXPECT_EQ(d->ends_set_aside() != 0, k.parked);
        EXPECT_EQ(d->status() == 4, k.parked);
    }
}

struct incidence_case {
    const char* name;
    bool line_in_plane_join;
    bool determined_line_and_plane;
    // The plane's z. The line runs along x at z = 0, so it lies in the plane at 0.0 and is
    // parallel to it, one unit off, at 1.0.
    double plane_height;
    bool suspended;
};

TEST_F(Redundancy3, APointOnALineInAPlaneNeedsNoJoinToThePlane)
{
    const incidence_case cases[] = {
        {"the line is joined to the plane", true, false, 0.0, true},
        {"no join between line and plane", false, false, 0.0, false},
        {"determined line lying in the determined plane", false, true, 0.0, true},
        {"determined line off the determined plane", false, true, 1.0, false},
    };
    for (const incidence_case& k : cases) {
        SCOPED_TRACE(k.name);
        row_graph t;
        g_node* p = t.point({1, 0, 0});
        g_node* l = t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0});
        g_node* q = t.directed(ZEM3_PLANE, {0, 0, k.plane_height}, {0, 0, 1});
        if (k.determined_line_and_plane) {
            t.determined(l);
            t.determined(q);
        }
        t.tie(p, l, ZEM3_COINCIDENT);
        if (k.line_in_plane_join)
            t.tie(l, q, ZEM3_COINCIDENT);
        d_node* on_plane = t.tie(p, q, ZEM3_COINCIDENT);
        // Asked before the pass runs, while the constraint is still unsuspended, so the answer
        // comes from the graph as built.
        EXPECT_EQ(is_implied_incidence(on_plane), k.suspended ? 1 : 0);
        drop_implied_incidences(t.constraints);
        EXPECT_EQ(on_plane->ends_suspended() != 0, k.suspended);
    }
}

// Intersects the graph already implies: between lines of one rigid class
// (the lines are merged instead), or between lines that share an axis partner.
TEST_F(Redundancy3, RedundantIntersectionsAreSuspended)
{
    struct row {
        const char* name;
        bool one_class;
        bool shared_point;
        bool suspended;
        bool merged;
    };
    const row rows[] = {
        {"two lines of one rigid class", true, false, true, true},
        {"two lines through one point", false, true, true, false},
        {"two lines with nothing between them", false, false, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        row_graph t;
        rigid_class3* c = r.one_class ? t.registry.make_class() : nullptr;
        g_node* l1 = t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}, c);
        // Members of one rigid class must share a direction, so the second line repeats x there;
        // otherwise it runs along y and crosses the first at the origin.
        g_node* l2 = t.directed(ZEM3_LINE, {0, 0, 0}, r.one_class ? vector3{1, 0, 0} : vector3{0, 1, 0}, c);
        // The labels start out different, so finding them equal afterwards proves a merge.
        l1->geometry.set_label(0, 1);
        l2->geometry.set_label(0, 2);
        d_node* k = t.tie(l1, l2, ZEM3_INTERSECT);
        if (r.shared_point) {
            g_node* p = t.point({0, 0, 0});
            p->geometry.set_label(0, 3);
            t.tie(l1, p, ZEM3_COINCIDENT);
            t.tie(l2, p, ZEM3_COINCIDENT);
        }
        drop_redundant_intersections(t.constraints);
        EXPECT_EQ(k->ends_suspended() != 0, r.suspended);
        // A shared point makes the intersect redundant but leaves two distinct lines, so that row
        // is suspended without a merge.
        EXPECT_EQ(l1->same_label(*l2) != 0, r.merged);
    }
}

}  // namespace
