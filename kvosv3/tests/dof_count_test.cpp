// The degree-of-freedom count: total freedoms, the rigid-body profile and its
// case rules, the set pass, and what a count leaves in the three words.

#include "pipeline_fixture.h"
#include "propagation_fixture.h"

#include "analysis/dof_count3.h"
#include "model/set_g_node3.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Each geometry its own connection label unless given one.
class count_graph : public propagation_test {
public:
    g_node* labelled(g_node* g, int label = 0)
    {
        g->geometry.set_label(0, label ? label : ++labels_);
        return g;
    }
    g_node* free_geometry(int kind, vector3 p, vector3 d = {0, 0, 1})
    {
        return labelled(kind == ZEM3_POINT || kind == ZEM3_SPHERE ? add(kind, p, d) : directed(kind, p, d));
    }
    set_g_node3* set(int dof = ZEM3_DOF_ALL)
    {
        records.emplace_back(ZEM3_SET, vector3{}, vector3{0, 0, 1}, 1.0, dof);
        return new set_g_node3(&records.back(), &geometries, 0);
    }
    void TestBody() override {}

private:
    int labels_ = 100;
};

struct count_case {
    const char* name;
    std::function<void(count_graph&)> build;
    int total;
    int rigid_body;
};

class DofCount3 : public ::testing::TestWithParam<count_case> {};

TEST_P(DofCount3, TotalAndRigidBodyFreedoms)
{
    const count_case& c = GetParam();
    count_graph t;
    c.build(t);
    dof_count3 count;
    // Words of an earlier count never survive the next one.
    count.rigid_body = 4;
    count.removed = 7;
    count.contradiction = 1;
    count.count(t.geometries);
    EXPECT_EQ(count.total, c.total);
    EXPECT_EQ(count.rigid_body, c.rigid_body);
    EXPECT_EQ(count.removed, -999);
    EXPECT_EQ(count.contradiction, 0);
}

const count_case count_cases[] = {
    {"Nothing", [](count_graph&) {}, 0, 0},
    {"OneFreePoint", [](count_graph& t) { t.free_geometry(ZEM3_POINT, {1, 2, 3}); }, 3, 3},
    {"OneFreeLine", [](count_graph& t) { t.free_geometry(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}); }, 4, 4},
    {"OneFreePlane", [](count_graph& t) { t.free_geometry(ZEM3_PLANE, {0, 0, 0}); }, 3, 3},
    // Five freedoms and the radius.
    {"OneFreeCircle", [](count_graph& t) { t.free_geometry(ZEM3_CIRCLE, {0, 0, 0}); }, 6, 5},
    {"OneFreeCylinder", [](count_graph& t) { t.free_geometry(ZEM3_CYLINDER, {0, 0, 0}); }, 5, 4},
    // A sphere has no radius freedom of its own.
    {"OneFreeSphere", [](count_graph& t) { t.free_geometry(ZEM3_SPHERE, {0, 0, 0}); }, 3, 3},
    {"TwoDistinctPoints",
     [](count_graph& t) {
         t.free_geometry(ZEM3_POINT, {0, 0, 0});
         t.free_geometry(ZEM3_POINT, {1, 0, 0});
     },
     6, 5},
    // Collinearity is not tested: the third point pins everything.
    {"ThreeDistinctPoints",
     [](count_graph& t) {
         t.free_geometry(ZEM3_POINT, {0, 0, 0});
         t.free_geometry(ZEM3_POINT, {1, 0, 0});
         t.free_geometry(ZEM3_POINT, {2, 0, 0});
     },
     9, 6},
    // A third point of the first one's connection group is the same point.
    {"ThirdPointInTheFirstGroup",
     [](count_graph& t) {
         g_node* a = t.free_geometry(ZEM3_POINT, {0, 0, 0});
         t.free_geometry(ZEM3_POINT, {1, 0, 0});
         t.labelled(t.add(ZEM3_POINT, {0, 0, 0}), a->geometry.label(0));
     },
     9, 5},
    // A set whose application answers all six freedoms and that holds no
    // held member adds six.
    {"FreeSetOfOnePoint",
     [](count_graph& t) {
         set_g_node3* s = t.set();
         g_node* p = t.free_geometry(ZEM3_POINT, {0, 0, 0});
         s->join_set(p);
     },
     6, 6},
    // A fixed set that pins all six freedoms: the profile is not built.
    {"HeldSetPinningSix",
     [](count_graph& t) {
         set_g_node3* s = t.set();
         s->negate_freedoms();
         s->join_set(t.free_geometry(ZEM3_POINT, {0, 0, 0}));
         t.free_geometry(ZEM3_LINE, {0, 0, 0}, {1, 0, 0});
     },
     4, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, DofCount3, ::testing::ValuesIn(count_cases),
                         [](const ::testing::TestParamInfo<count_case>& i) { return i.param.name; });

// The profile fed element by element.
struct profile_case {
    const char* name;
    std::function<std::vector<g_node*>(count_graph&)> build;
    std::vector<int> states;
    // Recorded elements of each list at the end (point-like, lines,
    // cylinders, circles, planes).
    std::vector<int> recorded;
};

class RigidProfile3 : public ::testing::TestWithParam<profile_case> {};

TEST_P(RigidProfile3, CaseRules)
{
    const profile_case& c = GetParam();
    count_graph t;
    const std::vector<g_node*> feed = c.build(t);
    std::vector<rigid_profile::component> identity, direction;
    build_dof_components(t.geometries, identity, direction);
    rigid_profile profile;
    profile.identity = &identity;
    profile.direction = &direction;
    std::vector<int> states;
    for (g_node* x : feed)
        states.push_back(profile.feed(x));
    EXPECT_EQ(states, c.states);
    std::vector<int> recorded;
    for (int i = 0; i < 5; ++i)
        recorded.push_back(static_cast<int>(profile.recorded(i).size()));
    if (c.states.back() != 6) {
        EXPECT_EQ(recorded, c.recorded);
    }
}

const profile_case profile_cases[] = {
    {"PlaneParallelToARecordedPlaneStays",
     [](count_graph& t) {
         rigid_class3* c = t.registry.make_class();
         g_node* a = t.labelled(t.directed(ZEM3_PLANE, {0, 0, 0}, {0, 0, 1}, c));
         g_node* b = t.labelled(t.directed(ZEM3_PLANE, {0, 0, 2}, {0, 0, 1}, c));
         return std::vector<g_node*>{a, b};
     },
     {3, 3},
     {0, 0, 0, 0, 1}},
    {"PlaneNotParallelAddsAPlane",
     [](count_graph& t) {
         return std::vector<g_node*>{t.free_geometry(ZEM3_PLANE, {0, 0, 0}),
                                     t.free_geometry(ZEM3_PLANE, {0, 0, 0}, {1, 0, 0})};
     },
     {3, 5},
     {0, 0, 0, 0, 2}},
    // The point lies on the circle's axis (a join along the axis): the circle
    // replaces it.
    {"CircleAfterAPointOnItsAxis",
     [](count_graph& t) {
         g_node* p = t.free_geometry(ZEM3_POINT, {0, 0, 3});
         g_node* c = t.free_geometry(ZEM3_CIRCLE, {0, 0, 0});
         t.tie(c, p, ZEM3_CONCENTRIC);
         return std::vector<g_node*>{p, c};
     },
     {3, 5},
     {0, 0, 0, 1, 0}},
    {"CircleAfterAPointOffItsAxis",
     [](count_graph& t) {
         return std::vector<g_node*>{t.free_geometry(ZEM3_POINT, {5, 0, 3}), t.free_geometry(ZEM3_CIRCLE, {0, 0, 0})};
     },
     {3, 6},
     {}},
    // A point on a line through a join: rotation about the line is left.
    {"PointOnALine",
     [](count_graph& t) {
         g_node* l = t.free_geometry(ZEM3_LINE, {0, 0, 0}, {1, 0, 0});
         g_node* p = t.free_geometry(ZEM3_POINT, {2, 0, 0});
         t.tie(p, l, ZEM3_COINCIDENT);
         return std::vector<g_node*>{l, p};
     },
     {4, 5},
     {1, 1, 0, 0, 0}},
    {"PointOffALine",
     [](count_graph& t) {
         return std::vector<g_node*>{t.free_geometry(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}),
                                     t.free_geometry(ZEM3_POINT, {2, 1, 0})};
     },
     {4, 6},
     {}},
    // Two determined lines are compared on their geometry.
    {"TwoParallelDeterminedLines",
     [](count_graph& t) {
         return std::vector<g_node*>{t.determined(t.free_geometry(ZEM3_LINE, {0, 0, 0}, {1, 0, 0})),
                                     t.determined(t.free_geometry(ZEM3_LINE, {0, 1, 0}, {1, 0, 0}))};
     },
     {4, 5},
     {0, 2, 0, 0, 0}},
    {"LinePerpendicularToTwoPlanes",
     [](count_graph& t) {
         return std::vector<g_node*>{t.determined(t.free_geometry(ZEM3_PLANE, {0, 0, 0}, {1, 0, 0})),
                                     t.determined(t.free_geometry(ZEM3_PLANE, {0, 0, 0}, {0, 1, 0})),
                                     t.determined(t.free_geometry(ZEM3_LINE, {0, 0, 0}, {0, 0, 1}))};
     },
     {3, 5, 5},
     {0, 0, 0, 0, 2}},
    {"ThirdSamePointStays",
     [](count_graph& t) {
         g_node* a = t.free_geometry(ZEM3_POINT, {0, 0, 0});
         g_node* b = t.free_geometry(ZEM3_POINT, {1, 0, 0});
         g_node* c = t.labelled(t.add(ZEM3_POINT, {1, 0, 0}), b->geometry.label(0));
         return std::vector<g_node*>{a, b, c};
     },
     {3, 5, 5},
     {2, 0, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RigidProfile3, ::testing::ValuesIn(profile_cases),
                         [](const ::testing::TestParamInfo<profile_case>& i) { return i.param.name; });


class ConstraintBalance3 : public pipeline_test {};

// Through amDimSys: a part with one point and no mates counts its six
// freedoms (a set of all freedoms with no held member adds 6); asking again
// without an edit answers the same three numbers from the kept count without
// placing anything; an edit (a second part) makes the next balance count
// again.
TEST_F(ConstraintBalance3, CountedOnceUntilAnEdit)
{
    constexpr int unset = -12345;
    amCPoint p(mgPoint_c(1, 2, 3));
    part(p);
    counting_placement placements;
    int total = unset, balance = unset, rigid_body = unset;
    sys.constraint_balance(&total, &balance, &rigid_body);
    EXPECT_EQ(total, 6);
    EXPECT_EQ(rigid_body, 6);
    EXPECT_GT(placements.take(), 0);
    int again[3] = {unset, unset, unset};
    sys.constraint_balance(&again[0], &again[1], &again[2]);
    EXPECT_EQ(again[0], total);
    EXPECT_EQ(again[1], balance);
    EXPECT_EQ(again[2], rigid_body);
    EXPECT_EQ(placements.take(), 0);
    amCPoint q(mgPoint_c(4, 5, 6));
    part(q);
    sys.constraint_balance(&total, &balance, &rigid_body);
    EXPECT_EQ(total, 12);
    EXPECT_GT(placements.take(), 0);
}

}  // namespace
