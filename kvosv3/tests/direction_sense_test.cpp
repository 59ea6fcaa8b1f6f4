// Direction senses: which sense each directed geometry takes against the
// others of its component, and contradictions between certain relations.

#include "propagation_fixture.h"

#include "analysis/direction_sense3.h"
#include "model/set_g_node3.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class DirectionSense3 : public propagation_test {};

struct sense_case {
    const char* name;
    // Builds the graph; answers the two geometries compared.
    std::function<std::pair<g_node*, g_node*>(row_graph&)> build;
    int relative;  // +1 same sense, -1 opposite
    int contradictions;
};

constexpr double tiny = 1e-13;  // within the angular resolution of 0

TEST_F(DirectionSense3, SensesFromClassesSetsAndConstraints)
{
    const sense_case cases[] = {
        {"an unspecified parallel between lines pointing the same way",
         [](row_graph& t) {
             g_node* a = t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0});
             g_node* b = t.directed(ZEM3_LINE, {0, 1, 0}, {1, 0.001, 0});
             t.tie(a, b, ZEM3_PARALLEL);
             return std::pair{a, b};
         },
         1, 0},
        {"an unspecified parallel with a dot product within the resolution of 0",
         [](row_graph& t) {
             g_node* a = t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0});
             g_node* b = t.directed(ZEM3_LINE, {0, 1, 0}, {tiny, 1, 0});
             t.tie(a, b, ZEM3_PARALLEL);
             return std::pair{a, b};
         },
         -1, 0},
        {"two determined lines of one class pointing against each other",
         [](row_graph& t) {
             rigid_class3* c = t.registry.make_class();
             g_node* a = t.determined(t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}, c));
             g_node* b = t.determined(t.directed(ZEM3_LINE, {0, 1, 0}, {-1, 0, 0}, c));
             return std::pair{a, b};
         },
         -1, 0},
        {"planes at a distance with equal half spaces",
         [](row_graph& t) {
             g_node* a = t.directed(ZEM3_PLANE, {0, 0, 0}, {0, 0, 1});
             g_node* b = t.directed(ZEM3_PLANE, {0, 0, 2}, {0, 0, 1});
             d_node* d = t.tie(a, b, ZEM3_DISTANCE, 2.0);
             t.dimensions.back().half_space[&t.records[0]] = ZEM3_HALF_SPACE_POSITIVE;
             t.dimensions.back().half_space[&t.records[1]] = ZEM3_HALF_SPACE_POSITIVE;
             (void)d;
             return std::pair{a, b};
         },
         -1, 0},
        {"planes at a distance with different half spaces",
         [](row_graph& t) {
             g_node* a = t.directed(ZEM3_PLANE, {0, 0, 0}, {0, 0, 1});
             g_node* b = t.directed(ZEM3_PLANE, {0, 0, 2}, {0, 0, -1});
             t.tie(a, b, ZEM3_DISTANCE, 2.0);
             t.dimensions.back().half_space[&t.records[0]] = ZEM3_HALF_SPACE_POSITIVE;
             t.dimensions.back().half_space[&t.records[1]] = ZEM3_HALF_SPACE_NEGATIVE;
             return std::pair{a, b};
         },
         1, 0},
        {"an aligned parallel between set members pointing against each other",
         [](row_graph& t) {
             t.records.emplace_back(ZEM3_SET);
             auto* s = new set_g_node3(&t.records.back(), &t.geometries, 0);
             rigid_class3* c = t.registry.make_class();
             g_node* a = t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}, c);
             g_node* b = t.directed(ZEM3_LINE, {0, 1, 0}, {-1, 0, 0}, c);
             s->join_set(a);
             s->join_set(b);
             t.dimensions.emplace_back(ZEM3_PARALLEL, 0.0, ZEM3_ALIGNMENT_ALIGN);
             new d_node(nullptr, a, b, &t.constraints, &t.dimensions.back());
             return std::pair{a, b};
         },
         -1, 1},
    };
    for (const sense_case& k : cases) {
        SCOPED_TRACE(k.name);
        row_graph t;
        auto [a, b] = k.build(t);
        EXPECT_EQ(resolve_direction_sense(t.geometries, t.registry, &t.constraints, nullptr), k.contradictions);
        const int la = a->geometry.label(4), lb = b->geometry.label(4);
        EXPECT_TRUE(la == 1 || la == -1);
        EXPECT_TRUE(lb == 1 || lb == -1);
        EXPECT_EQ(la * lb, k.relative);
        EXPECT_EQ(a->same_direction_class(*b), k.relative == 1 ? 1 : 0);
        EXPECT_EQ(a->status() == 1, k.contradictions > 0);
        EXPECT_EQ(b->status() == 1, k.contradictions > 0);
    }
}

}  // namespace
