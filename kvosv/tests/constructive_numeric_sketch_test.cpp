// Sketches that no construction places, solved through the SOLV exports by a
// numeric cluster: the K3,3 framework of six points without the edge between
// its two fixed points. A rigidity-matrix rank by LAPACK's SVD tells, without
// the engine, which distances are independent and which take part in a
// dependency.

#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "linear_reference.h"
#include "model/node_geometry.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct k33_sketch {
    // A1-A3 then B1-B3, at generic places (not on one conic).
    static constexpr double drawn[6][2] = {{0.0, 0.0}, {7.3, 1.1}, {2.2, 8.9}, {9.7, 6.4}, {-3.1, 5.2}, {5.5, -4.3}};

    explicit k33_sketch(bool with_a2_a3, int numerical_solving = 1)
    {
        SOLVuseNumericalSolving(sketch.system, numerical_solving);
        for (const auto& p : drawn)
            nodes.push_back(sketch.add_point(p[0], p[1]));
        sketch.fix(nodes[0]);
        sketch.fix(nodes[3]);
        for (int a = 0; a < 3; ++a)
            for (int b = 3; b < 6; ++b)
                if (!(a == 0 && b == 3))
                    add_distance(a, b);
        if (with_a2_a3)
            add_distance(1, 2);
    }
    void add_distance(int i, int j)
    {
        ends.push_back({i, j});
        values.push_back(std::hypot(drawn[i][0] - drawn[j][0], drawn[i][1] - drawn[j][1]));
        distances.push_back(sketch.distance(nodes[i], nodes[j], values.back()));
    }
    point& record(int i) { return sketch.record<point>(i); }
    double measured(int k)
    {
        const point& p = record(ends[k][0]);
        const point& q = record(ends[k][1]);
        return std::hypot(p.x - q.x, p.y - q.y);
    }
    // Rank of the rigidity matrix of the distances at the current positions
    // (columns: the free points A2, A3, B2, B3), leaving out row skip.
    int rigidity_rank(int skip = -1)
    {
        const int free_points[6] = {-1, 0, 1, -1, 2, 3};
        const int cols = 8;
        linear_reference::matrix m;
        int rows = 0;
        for (int k = 0; k < static_cast<int>(ends.size()); ++k) {
            if (k == skip)
                continue;
            std::vector<double> row(cols, 0.0);
            const int i = ends[k][0], j = ends[k][1];
            const double dx = record(i).x - record(j).x;
            const double dy = record(i).y - record(j).y;
            if (free_points[i] >= 0) {
                row[2 * free_points[i]] = dx;
                row[2 * free_points[i] + 1] = dy;
            }
            if (free_points[j] >= 0) {
                row[2 * free_points[j]] = -dx;
                row[2 * free_points[j] + 1] = -dy;
            }
            m.insert(m.end(), row.begin(), row.end());
            ++rows;
        }
        const std::vector<double> s = linear_reference::lapack_singular_values(m, rows, cols);
        int rank = 0;
        for (double v : s)
            rank += v > 1e-9 * s.front();
        return rank;
    }

    sketch_builder sketch;
    std::vector<g_node*> nodes;
    std::vector<d_node*> distances;
    std::vector<std::vector<int>> ends;
    std::vector<double> values;
};

constexpr double k33_sketch::drawn[6][2];

TEST(numeric_sketch, the_k33_framework_solves_in_one_numeric_cluster_after_b1_moves)
{
    KVO_REQUIRE_LAPACK();
    k33_sketch k(false);
    ASSERT_EQ(k.rigidity_rank(), 8) << "eight independent distances on eight freedoms";
    k.record(3).x += 0.05;
    k.record(3).y -= 0.03;
    k.sketch.evaluate();
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(k.measured(i), k.values[i], 1e-8) << "distance " << i;
        EXPECT_EQ(k.sketch.status(k.distances[i]), D_SOLVED) << "distance " << i;
    }
    for (int i : {1, 2, 4, 5})
        EXPECT_EQ(k.sketch.status(k.nodes[i]), G_WELL_DEFINED) << "point " << i;
    EXPECT_EQ(k.rigidity_rank(), 8) << "still generic where it was solved";
    EXPECT_NEAR(k.record(3).x, 9.75, 1e-12) << "the fixed point stays where it was moved";
}

// Drawn on its solution, the framework is solved where it is: no point moves
// beyond rounding.
TEST(numeric_sketch, the_k33_framework_drawn_on_its_solution_stays_put)
{
    KVO_REQUIRE_LAPACK();
    k33_sketch k(false);
    k.sketch.evaluate();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(k.sketch.status(k.distances[i]), D_SOLVED) << "distance " << i;
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(k.record(i).x, k33_sketch::drawn[i][0], 1e-12) << "point " << i;
        EXPECT_NEAR(k.record(i).y, k33_sketch::drawn[i][1], 1e-12) << "point " << i;
    }
}

TEST(numeric_sketch, a_consistent_ninth_distance_makes_the_circuit_over_defined)
{
    KVO_REQUIRE_LAPACK();
    k33_sketch k(true);
    const int rank = k.rigidity_rank();
    ASSERT_EQ(rank, 8);
    k.sketch.evaluate();
    for (int i = 0; i < 9; ++i) {
        const int dependent = k.rigidity_rank(i) == rank;
        const int status = k.sketch.status(k.distances[i]);
        EXPECT_TRUE(dependent) << "every row of this framework is on its one circuit";
        if (dependent) {
            EXPECT_EQ(status, D_OVER_DEFINED) << "distance " << i;
        }
        EXPECT_NE(status, D_SOLVED) << "distance " << i;
        EXPECT_NE(status, D_NOT_CONSISTENT) << "distance " << i;
    }
    for (int i : {1, 2, 4, 5})
        EXPECT_NE(k.sketch.status(k.nodes[i]), G_WELL_DEFINED) << "point " << i;
}

TEST(numeric_sketch, a_point_tied_to_two_framework_points_is_constructed_from_where_they_end)
{
    // C hangs off A2 and A3 only, at distances 0.2 longer than drawn, so it
    // must move. It is no member of the framework's part: it is constructed
    // after the part is placed (by its cluster, or where the part was left),
    // and it stays put when the part fails.
    struct tied_case {
        const char* what;
        int numerical_solving;
        double move;                // of B1 along x
        int framework_status;       // of A2, A3, B2, B3
        int c_status;
        int c_distance_status;
        bool c_moves;
    } cases[] = {
        {"solved by its cluster", 1, 0.05, G_WELL_DEFINED, G_WELL_DEFINED, D_SOLVED, true},
        {"the cluster fails", 1, 100.0, G_NOT_CONSISTENT, G_NOT_CHANGED, D_NOT_CHANGED, false},
        {"released as non algebraic", 0, 0.05, G_NON_ALGEBRAIC, G_WELL_DEFINED, D_SOLVED, true},
    };
    const double drawn_c[2] = {4.1, 3.3};
    for (const tied_case& c : cases) {
        SCOPED_TRACE(c.what);
        k33_sketch k(false, c.numerical_solving);
        g_node* point_c = k.sketch.add_point(drawn_c[0], drawn_c[1]);
        d_node* to_c[2];
        double values[2];
        for (int i = 0; i < 2; ++i) {
            const double* a = k33_sketch::drawn[1 + i];
            values[i] = std::hypot(a[0] - drawn_c[0], a[1] - drawn_c[1]) + 0.2;
            to_c[i] = k.sketch.distance(k.nodes[1 + i], point_c, values[i]);
        }
        k.record(3).x += c.move;
        k.sketch.evaluate();
        for (int i : {1, 2, 4, 5})
            EXPECT_EQ(k.sketch.status(k.nodes[i]), c.framework_status) << "point " << i;
        const point& pc = k.sketch.record<point>(6);
        EXPECT_EQ(k.sketch.status(point_c), c.c_status);
        EXPECT_EQ(pc.x != drawn_c[0] || pc.y != drawn_c[1], c.c_moves);
        for (int i = 0; i < 2; ++i) {
            const point& a = k.record(1 + i);
            EXPECT_EQ(k.sketch.status(to_c[i]), c.c_distance_status) << "C-A" << 2 + i;
            if (c.c_moves) {
                EXPECT_NEAR(std::hypot(a.x - pc.x, a.y - pc.y), values[i], 1e-8) << "C-A" << 2 + i;
            }
        }
    }
}

TEST(numeric_sketch, a_framework_that_cannot_follow_its_fixed_point_is_restored_and_never_solved)
{
    k33_sketch k(false);
    // B1 a hundred units away: A2 and A3 cannot be near both B1 and the
    // points tied to A1.
    k.record(3).x += 100.0;
    k.sketch.evaluate();
    // Both solving passes fail; the second marks the cluster's constraints.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(k.sketch.status(k.distances[i]), D_NOT_CONSISTENT) << "distance " << i;
    for (int i : {1, 2, 4, 5}) {
        EXPECT_NE(k.sketch.status(k.nodes[i]), G_WELL_DEFINED) << "point " << i;
        EXPECT_EQ(k.record(i).x, k33_sketch::drawn[i][0]) << "point " << i;
        EXPECT_EQ(k.record(i).y, k33_sketch::drawn[i][1]) << "point " << i;
        frustum_geometry* f = k.nodes[i]->frustum();
        ASSERT_NE(f, nullptr);
        const transform2* t = f->active_transform();
        EXPECT_TRUE(!t || t->is_identity()) << "point " << i;
    }
}

// The dense limit set for one test and put back after it.
struct dense_limit_setting {
    explicit dense_limit_setting(int limit) : saved(numeric_subsystem::dense_member_limit)
    {
        numeric_subsystem::dense_member_limit = limit;
    }
    ~dense_limit_setting() { numeric_subsystem::dense_member_limit = saved; }
    int saved;
};

// A part of more members than the dense limit is never decomposed, whether
// it could be solved or is over defined: it stays where it was drawn and
// reads non algebraic (not solved). At the limit it is solved.
TEST(numeric_sketch, a_part_beyond_the_dense_limit_is_left_where_it_was_drawn)
{
    struct limit_case {
        int limit;
        bool ninth;
        bool solved;
    };
    const limit_case cases[] = {{3, false, false}, {3, true, false}, {4, false, true}, {1000, false, true}};
    for (const limit_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << (c.ninth ? ", ninth distance" : ""));
        const dense_limit_setting setting(c.limit);
        k33_sketch k(c.ninth);
        k.record(3).x += 0.05;
        k.sketch.evaluate();
        for (int i = 0; i < static_cast<int>(k.distances.size()); ++i) {
            const int status = k.sketch.status(k.distances[i]);
            EXPECT_EQ(status, c.solved ? D_SOLVED : D_NON_ALGEBRAIC) << "distance " << i;
            if (c.solved) {
                EXPECT_NEAR(k.measured(i), k.values[i], 1e-8) << "distance " << i;
            }
        }
        for (int i : {1, 2, 4, 5}) {
            EXPECT_EQ(k.sketch.status(k.nodes[i]), c.solved ? G_WELL_DEFINED : G_NON_ALGEBRAIC) << "point " << i;
            if (!c.solved) {
                EXPECT_EQ(k.record(i).x, k33_sketch::drawn[i][0]) << "point " << i;
                EXPECT_EQ(k.record(i).y, k33_sketch::drawn[i][1]) << "point " << i;
            }
        }
    }
}

TEST(numeric_sketch, without_numerical_solving_the_framework_is_reported_non_algebraic)
{
    k33_sketch k(false, 0);
    k.record(3).x += 0.05;
    k.sketch.evaluate();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(k.sketch.status(k.distances[i]), D_NON_ALGEBRAIC) << "distance " << i;
    for (int i : {1, 2, 4, 5}) {
        EXPECT_EQ(k.sketch.status(k.nodes[i]), G_NON_ALGEBRAIC) << "point " << i;
        EXPECT_EQ(k.record(i).x, k33_sketch::drawn[i][0]) << "point " << i;
    }
}

}  // namespace
