/*
 * Checks the two rules that maintain a vertex's low points: combine_low_points, which takes over a
 * finished child, and update_low_points, which takes a frond. The table tests name vertices by
 * string, set the pointers in a fresh vertex_pool, apply a rule and translate the resulting
 * pointers back to names. The last test runs both rules inside a depth-first search over random
 * graphs and compares the numbers reached with sets of targets gathered alongside. Combining needs
 * the child's values complete, so the search does it when the child leaves the stack.
 */
#include "graph/low_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A pool of named vertices. p3/q3 and p4/q4 carry equal numbers, so that a tie
// shows which of the two records a rule keeps; v (6) and w (7) are the pair the
// rules are applied to.
struct vertex_pool {
    low_point_vertex p1{1}, p2{2}, p3{3}, q3{3}, p4{4}, q4{4}, p5{5}, v{6}, w{7};

    static constexpr int size = 9;
    const char* const names[size] = {"p1", "p2", "p3", "q3", "p4", "q4", "p5", "v", "w"};
    // Runs parallel to names: entry i of both arrays stands for the same vertex. The pointers aim
    // at this object's own members, so a copied pool would still point into the pool it came from.
    low_point_vertex* const all[size] = {&p1, &p2, &p3, &q3, &p4, &q4, &p5, &v, &w};

    low_point_vertex* at(const std::string& name)
    {
        for (int i = 0; i < size; ++i)
            if (name == names[i])
                return all[i];
        // A misspelt name in a table is reported as a failure, and v is returned so that the
        // caller still has a vertex to dereference.
        ADD_FAILURE() << "no vertex " << name;
        return &v;
    }
    // Identifies a vertex by address, not by number, which is how p3 and q3 are told apart. A
    // pointer from outside the pool gives "?", which matches no table entry.
    std::string name_of(const low_point_vertex* x) const
    {
        for (int i = 0; i < size; ++i)
            if (x == all[i])
                return names[i];
        return "?";
    }
};

// Holds names instead of pointers, because the vertices exist only in the pool that the test
// builds for each case.
struct combine_case {
    const char* what;
    const char* v_low1;
    const char* v_low2;
    const char* w_low1;
    const char* w_low2;
    const char* low1;  // expected low points of v afterwards
    const char* low2;
};

// With a lower child, low1 becomes the child's and low2 the lower of v's old low1 and the child's
// low2: (3, 5) with child (1, 4) gives (1, 3). With equal low1s, low2 is the lower of the two
// low2s. With a higher child, low1 stays and low2 is the lower of v's low2 and the child's low1:
// (1, 5) with child (3, 4) gives (1, 3).
const combine_case combine_cases[] = {
    {"child lower, v's low1 below child's low2", "p3", "p5", "p1", "p4", "p1", "p3"},
    {"child lower, child's low2 below v's low1", "p4", "p5", "p1", "p2", "p1", "p2"},
    {"child lower, tie of v's low1 and child's low2 keeps the child's", "p3", "p5", "p1", "q3", "p1", "q3"},
    {"equal low1, child's low2 lower", "p2", "p5", "p2", "p3", "p2", "p3"},
    {"equal low1, v's low2 lower", "p2", "p3", "p2", "p5", "p2", "p3"},
    {"equal low1, tie of the low2s keeps the child's", "p2", "p4", "p2", "q4", "p2", "q4"},
    {"child higher, child's low1 below v's low2", "p1", "p5", "p3", "p4", "p1", "p3"},
    {"child higher, v's low2 lower", "p1", "p2", "p3", "p4", "p1", "p2"},
    {"child higher, tie of v's low2 and child's low1 keeps the child's", "p1", "p3", "q3", "p5", "p1", "q3"},
    {"leaf child below a fresh vertex changes nothing", "v", "v", "w", "w", "v", "v"},
    {"fresh vertex takes the child's low1, keeps itself as low2", "v", "v", "p1", "w", "p1", "v"},
};

TEST(low_points, combine_low_points_table)
{
    for (const combine_case& c : combine_cases) {
        SCOPED_TRACE(c.what);
        vertex_pool pool;
        pool.v.low1 = pool.at(c.v_low1);
        pool.v.low2 = pool.at(c.v_low2);
        pool.w.low1 = pool.at(c.w_low1);
        pool.w.low2 = pool.at(c.w_low2);
        combine_low_points(pool.v, pool.w);
        EXPECT_EQ(pool.name_of(pool.v.low1), c.low1);
        EXPECT_EQ(pool.name_of(pool.v.low2), c.low2);
        EXPECT_EQ(pool.name_of(pool.w.low1), c.w_low1);  // the child is only read
        EXPECT_EQ(pool.name_of(pool.w.low2), c.w_low2);
    }
}

struct frond_case {
    const char* what;
    const char* v_low1;
    const char* v_low2;
    const char* fronds;  // targets, space separated, in the order they are met
    const char* low1;
    const char* low2;
};

// A tie keeps what v already has, whereas combining takes the child's record. Three fronds in turn
// go from (v, v) to (p4, v), then (p2, p4), then (p2, p3).
const frond_case frond_cases[] = {
    {"target below low1 moves low1 to low2", "p3", "p5", "p1", "p1", "p3"},
    {"target between the two becomes low2", "p1", "p5", "p3", "p1", "p3"},
    {"target numbered like low1 changes nothing", "p3", "p5", "q3", "p3", "p5"},
    {"target numbered like low2 changes nothing", "p1", "p4", "q4", "p1", "p4"},
    {"target above low2 changes nothing", "p1", "p3", "p5", "p1", "p3"},
    {"fresh vertex keeps itself as low2", "v", "v", "p2", "p2", "v"},
    {"three fronds in turn", "v", "v", "p4 p2 p3", "p2", "p3"},
    {"a second frond to the same target", "v", "v", "p2 p2", "p2", "v"},
};

TEST(low_points, update_low_points_table)
{
    for (const frond_case& c : frond_cases) {
        SCOPED_TRACE(c.what);
        vertex_pool pool;
        pool.v.low1 = pool.at(c.v_low1);
        pool.v.low2 = pool.at(c.v_low2);
        std::string targets = c.fronds;
        std::size_t start = 0;
        // Cuts out one name at a time; the last has no blank after it and ends with the text. For
        // "p4 p2 p3" start takes the values 0, 3, 6 and 9, and 9 is past the length of 8.
        while (start < targets.size()) {
            std::size_t end = targets.find(' ', start);
            if (end == std::string::npos)
                end = targets.size();
            update_low_points(pool.v, *pool.at(targets.substr(start, end - start)));
            start = end + 1;
        }
        EXPECT_EQ(pool.name_of(pool.v.low1), c.low1);
        EXPECT_EQ(pool.name_of(pool.v.low2), c.low2);
    }
}

// Against the definition: low1(v) is the lowest number in {v} and the targets
// of fronds leaving v's subtree, low2(v) the lowest in {v} and those targets
// other than low1(v). A depth-first search over random simple graphs applies
// the two rules as a decomposition does (fronds recorded from the deeper end).
struct random_graph {
    int n = 0;
    std::vector<std::vector<int>> adjacent;
};

// Draws each pair a < b once and enters it in both lists, so there are no loops or parallel edges.
// The search depends on this: it recognises the tree edge by the parent alone and would skip a
// second edge to it.
random_graph make_graph(std::mt19937& rng)
{
    random_graph g;
    g.n = std::uniform_int_distribution<int>(1, 12)(rng);
    g.adjacent.assign(static_cast<std::size_t>(g.n), {});
    std::bernoulli_distribution edge(0.35);
    for (int a = 0; a < g.n; ++a)
        for (int b = a + 1; b < g.n; ++b)
            if (edge(rng)) {
                g.adjacent[static_cast<std::size_t>(a)].push_back(b);
                g.adjacent[static_cast<std::size_t>(b)].push_back(a);
            }
    return g;
}

TEST(low_points, depth_first_search_gives_the_defined_low_points)
{
    std::mt19937 rng(20261227u);
    for (int round = 0; round < 300; ++round) {
        const random_graph g = make_graph(rng);
        std::vector<low_point_vertex> vertices(static_cast<std::size_t>(g.n));
        std::vector<int> parent(static_cast<std::size_t>(g.n), -1);
        std::vector<std::set<int>> subtree_targets(static_cast<std::size_t>(g.n));
        // Number 0 marks a vertex not yet visited, so numbering starts at 1.
        int counter = 0;
        // Explicit stack of (vertex, next adjacency index).
        for (int root = 0; root < g.n; ++root) {
            if (vertices[static_cast<std::size_t>(root)].number != 0)
                continue;
            std::vector<std::pair<int, std::size_t>> stack{{root, 0}};
            vertices[static_cast<std::size_t>(root)].number = ++counter;
            while (!stack.empty()) {
                // x and i refer into the top entry of the stack. pop_back ends that entry and
                // emplace_back may move it, so neither name is used after those calls; child
                // copies x beforehand.
                auto& [x, i] = stack.back();
                low_point_vertex& vx = vertices[static_cast<std::size_t>(x)];
                const auto& adj = g.adjacent[static_cast<std::size_t>(x)];
                if (i == adj.size()) {
                    const int child = x;
                    stack.pop_back();
                    if (!stack.empty()) {
                        const int p = stack.back().first;
                        // All neighbours of the child have been scanned, so its low points and
                        // target set are final and can pass to the parent.
                        combine_low_points(vertices[static_cast<std::size_t>(p)], vertices[static_cast<std::size_t>(child)]);
                        for (int t : subtree_targets[static_cast<std::size_t>(child)])
                            subtree_targets[static_cast<std::size_t>(p)].insert(t);
                    }
                    continue;
                }
                // Advances the index kept on the stack, so the scan resumes after y when the
                // search comes back to x.
                const int y = adj[i++];
                low_point_vertex& vy = vertices[static_cast<std::size_t>(y)];
                // An unnumbered y becomes a child of x. A numbered y below x is an ancestor, and
                // the edge is a frond unless it leads to the parent. Seen from the upper end the
                // same edge shows a higher number and is passed over, so each frond is recorded
                // once.
                if (vy.number == 0) {
                    parent[static_cast<std::size_t>(y)] = x;
                    vy.number = ++counter;
                    stack.emplace_back(y, 0);
                } else if (vy.number < vx.number && parent[static_cast<std::size_t>(x)] != y) {
                    update_low_points(vx, vy);
                    subtree_targets[static_cast<std::size_t>(x)].insert(vy.number);
                }
            }
        }
        for (int x = 0; x < g.n; ++x) {
            const low_point_vertex& vx = vertices[static_cast<std::size_t>(x)];
            std::set<int> reach = subtree_targets[static_cast<std::size_t>(x)];
            reach.insert(vx.number);
            const int low1 = *reach.begin();
            reach.erase(low1);
            // Puts the vertex's own number back in case it was low1. For number 5 and targets {2,
            // 3} the results are 2 and 3; without targets the set would be empty here, and both
            // results are 5.
            reach.insert(vx.number);
            const int low2 = *reach.begin();
            SCOPED_TRACE("round " + std::to_string(round) + " vertex " + std::to_string(x));
            EXPECT_EQ(vx.low1->number, low1);
            EXPECT_EQ(vx.low2->number, low2);
        }
    }
}

}  // namespace
