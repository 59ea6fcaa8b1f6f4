// Choosing the elements that fix a set best: the tie band of the keep-best
// rules and the elements the reduction moves to the tops of the stacks.

#include "graph_fixture.h"

#include "model/pointer_stack3.h"
#include "placement/element_reduction3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class ElementReduction3 : public graph_test {
public:
    static std::vector<g_node*> top(const pointer_stack3& s, int n)
    {
        std::vector<g_node*> out;
        for (int i = 0; i < n; ++i) {
            void* p = nullptr;
            s.get(&p, i);
            out.push_back(static_cast<g_node*>(p));
        }
        return out;
    }
};

TEST_F(ElementReduction3, TheTieBandPrefersNodesLaterInTheOrder)
{
    const double lin = current_context3().res_linear;
    // Four points named in the geometry order (a first).
    std::vector<g_node*> p{point({0, 0, 0}), point({1, 0, 0}), point({2, 0, 0}), point({3, 0, 0})};
    std::sort(p.begin(), p.end(), [](g_node* u, g_node* v) { return u->geometry.order(v->geometry) == 1; });
    g_node *a = p[0], *b = p[1], *c = p[2], *d = p[3];
    ASSERT_EQ(a->geometry.order(b->geometry), 1);
    ASSERT_EQ(c->geometry.order(d->geometry), 1);
    double best = -1.0;
    g_node *x = nullptr, *y = nullptr;
    EXPECT_EQ(keep_best_pair(best, x, y, 5.0, b, c, 0), 1);  // no best yet
    EXPECT_EQ(keep_best_pair(best, x, y, 5.0 - 2 * lin, c, d, 0), 0);  // below the band
    EXPECT_EQ(keep_best_pair(best, x, y, 5.0 + 0.5 * lin, a, d, 0), 0);  // a comes before b
    EXPECT_EQ(keep_best_pair(best, x, y, 5.0 - 0.5 * lin, c, d, 0), 1);  // both after b
    EXPECT_EQ(x, c);
    EXPECT_EQ(keep_best_pair(best, x, y, 9.0, a, b, 0), 1);  // above the band
    EXPECT_EQ(keep_best_pair(best, x, y, 1.0, c, d, 1), 1);  // forced
    EXPECT_EQ(x, c);
    EXPECT_EQ(y, d);
    double single = -1.0;
    g_node* n = nullptr;
    EXPECT_EQ(keep_best_single(single, n, 3.0, c, 0), 1);
    EXPECT_EQ(keep_best_single(single, n, 3.0, a, 0), 0);
    EXPECT_EQ(keep_best_single(single, n, 3.0, d, 0), 1);
    EXPECT_EQ(n, d);
}

TEST_F(ElementReduction3, ThePointsSpanningTheWidestTriangleGoToTheTop)
{
    // Four points: the widest pair, then the point farthest from its line.
    g_node* near = point({1, 0.1, 0});
    g_node* p0 = point({0, 0, 0});
    g_node* far = point({2, 5, 0});
    g_node* p1 = point({10, 0, 0});
    pointer_stack3 positional, angular;
    for (g_node* g : {near, p0, far, p1})
        positional.push(g);
    int a = -1, b = -1;
    reduce_elements(&a, &positional, &b, &angular);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 0);
    const std::vector<g_node*> t = top(positional, 4);
    // The chosen keep their order from the top; the one left is below them.
    EXPECT_EQ(t, (std::vector<g_node*>{p1, far, p0, near}));
}

TEST_F(ElementReduction3, AnAxisWithAPointOffIt)
{
    g_node* axis = line({0, 0, 0}, {1, 0, 0});
    g_node* on = point({3, 0, 0});
    g_node* off = point({0, 4, 0});
    pointer_stack3 positional, angular;
    for (g_node* g : {on, off, axis})
        positional.push(g);
    int a = -1, b = -1;
    reduce_elements(&a, &positional, &b, &angular);
    // The informative pair (the axis and the point off it) ends the choice.
    EXPECT_EQ(a, 2);
    const std::vector<g_node*> t = top(positional, 3);
    EXPECT_EQ(t, (std::vector<g_node*>{axis, off, on}));
}

}  // namespace
