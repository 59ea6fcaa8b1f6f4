// Second derivatives of term rows for the drag driver: the unit-vector and
// set-member building blocks, the point-like distance blocks and the drag
// objective, each block against central differences of the Jacobian rows.

#include "interface/records.h"
#include "interface/zem_codes.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/g_node.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric/terms/second_derivatives.h"
#include "numeric_difference_reference.h"
#include "numeric_entries_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

TEST(second_derivative_blocks, unit_vector_table_and_differences)
{
    const vector2 o{0.0, 0.0};
    const vector2 xx = unit_vector_second_derivative(0, 0, {1.0, 0.0}, o);
    const vector2 yy = unit_vector_second_derivative(1, 1, {1.0, 0.0}, o);
    EXPECT_DOUBLE_EQ(xx.x, 0.0);
    EXPECT_DOUBLE_EQ(xx.y, 0.0);
    EXPECT_DOUBLE_EQ(yy.x, -1.0);
    EXPECT_DOUBLE_EQ(yy.y, 0.0);
    const vector2 none = unit_vector_second_derivative(0, 1, o, o);
    EXPECT_EQ(none.x, 0.0);
    EXPECT_EQ(none.y, 0.0);
    // Against central differences of u = d / |d| at a few differences.
    auto unit = [](const vector2& d) { return d * (1.0 / d.length()); };
    const double h = 1e-4;
    for (const vector2 p1 : {vector2{1.0, 0.0}, vector2{0.3, -2.0}, vector2{-4.0, 1.5}}) {
        const vector2 p2{0.2, 0.1};
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                auto at = [&](double a, double b) {
                    vector2 q = p1;
                    (i == 0 ? q.x : q.y) += a;
                    (j == 0 ? q.x : q.y) += b;
                    return unit(q - p2);
                };
                const vector2 fd = (at(h, h) - at(h, -h) - at(-h, h) + at(-h, -h)) * (1.0 / (4.0 * h * h));
                const vector2 v = unit_vector_second_derivative(i, j, p1, p2);
                const vector2 mixed = unit_vector_mixed_second_derivative(i, j, p1, p2);
                EXPECT_NEAR(v.x, fd.x, 1e-6 * (1.0 + std::fabs(fd.x))) << i << j;
                EXPECT_NEAR(v.y, fd.y, 1e-6 * (1.0 + std::fabs(fd.y))) << i << j;
                EXPECT_EQ(mixed.x, -v.x);
                EXPECT_EQ(mixed.y, -v.y);
            }
    }
}

TEST(second_derivative_blocks, point_distance_objective_and_set_member_map)
{
    num_matrix self1(6, 6), self2(6, 6), cross(6, 6);
    point_distance_second_derivatives({2.0, 0.0}, {0.0, 0.0}, 1.0, self1, self2, cross);
    const double want[2][2] = {{0.0, 0.0}, {0.0, 0.5}};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            const double w = i < 2 && j < 2 ? want[i][j] : 0.0;
            EXPECT_DOUBLE_EQ(self1.at(i, j), w) << i << j;
            EXPECT_DOUBLE_EQ(self2.at(i, j), w) << i << j;
            EXPECT_DOUBLE_EQ(cross.at(i, j), w == 0.0 ? 0.0 : -w) << i << j;
        }
    num_matrix a(6, 6), b(6, 6), c(6, 6);
    point_distance_second_derivatives({1.0, 1.0}, {1.0, 1.0}, 1.0, a, b, c);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(a.at(i, j) + b.at(i, j) + c.at(i, j), 0.0) << "coincident points write nothing";
    num_matrix o1(6, 6), o2(6, 6);
    objective_second_derivatives(o1, o2);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            const double w = i == j && i < 2 ? 2.0 : 0.0;
            EXPECT_EQ(o1.at(i, j), w);
            EXPECT_EQ(o2.at(i, j), w);
        }
    num_matrix t(2, 3);
    set_member_map(t, {4.0, 3.0}, {3.0, 3.0}, 2.0);
    EXPECT_EQ(t.at(0, 0), 1.0);
    EXPECT_EQ(t.at(1, 1), 1.0);
    EXPECT_EQ(t.at(0, 1), 0.0);
    EXPECT_EQ(t.at(1, 0), 0.0);
    EXPECT_DOUBLE_EQ(t.at(0, 2), 0.0);
    EXPECT_DOUBLE_EQ(t.at(1, 2), -0.5);
}

// The blocks a numbered part's dimension terms write against central
// differences of their own Jacobian rows under the solver's variable steps.
class term_second_derivatives : public numbered_part_fixture {
protected:
    void release() override
    {
        if (subsystem_)
            for (term_list* list : {&subsystem_->active_terms, &subsystem_->objective_list})
                while (node_link* t = list->first())
                    t->remove_and_delete();
        numbered_part_fixture::release();
    }
    g_node* circle_at(double x, double y, double r) { return node(std::make_unique<circle>(x, y, r)); }
    d_node* valued(g_node* a, g_node* b, int d_type, double value)
    {
        records_d_.push_back(std::make_unique<dimension>());
        records_d_.back()->d_type = d_type;
        records_d_.back()->value = value;
        auto* d = new d_node(nullptr, a, b, &core()->d_node_list, d_type, records_d_.back().get());
        d->reset();
        return d;
    }
    // The term's blocks and the differences of its row, both n x n.
    void compare(constraint_term* t)
    {
        numeric_subsystem& s = subsystem();
        const int n = s.variable_count;
        ASSERT_TRUE(t->has_second_derivatives());
        num_matrix h(n, n);
        num_vector steps(n);
        t->add_second_derivatives(h, steps, 0);
        const int row = t->first_row;
        const std::vector<double> fd = numeric_reference::jacobian_row_differences(
            n, 1e-5,
            [&](int i, double e) {
                num_vector step(n);
                step.at(i) = e;
                s.apply_step(step);
            },
            [&](std::vector<double>& out) {
                num_matrix j(std::max(s.row_count, row + 1), n);
                num_vector limits(n);
                t->add_jacobian_rows(j, limits);
                for (int c = 0; c < n; ++c)
                    out[c] = j.at(row, c);
            });
        double largest = 0.0;
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                const double want = fd[static_cast<std::size_t>(a) * n + b];
                EXPECT_NEAR(h.at(a, b), want, 1e-6 * std::max(1.0, std::fabs(want))) << a << " " << b;
                largest = std::max(largest, std::fabs(want));
            }
        EXPECT_GT(largest, 0.05) << "the row is curved over these variables";
    }
    std::vector<std::unique_ptr<dimension>> records_d_;
};

TEST_F(term_second_derivatives, distance_rows_between_point_like_geometries_agree_with_differences)
{
    struct pair_case {
        const char* name;
        bool circle;
        int d_type;
    };
    for (const pair_case& c : {pair_case{"two_points", false, ZEM_DISTANCE},
                               pair_case{"point_and_circle", true, ZEM_DISTANCE},
                               pair_case{"point_on_circle", true, ZEM_COINCIDENT}}) {
        SCOPED_TRACE(c.name);
        g_node* p = point_at(0.4, -0.3);
        g_node* q = c.circle ? circle_at(2.1, 1.7, 0.8) : point_at(2.1, 1.7);
        d_node* d = valued(p, q, c.d_type, 2.5);
        gather({p, q}, {d});
        numeric_subsystem& s = subsystem();
        s.number_for_solving(1);
        constraint_term* t = nullptr;
        s.active_terms.for_each([&](node_link* l) {
            auto* term = static_cast<constraint_term*>(l);
            if (term->kind() == 1)
                t = term;
        });
        ASSERT_NE(t, nullptr);
        compare(t);
        release();
    }
}

TEST_F(term_second_derivatives, the_objective_and_a_coincidence_of_two_points)
{
    g_node* p = point_at(0.4, -0.3);
    g_node* target = point_at(2.0, 1.0);
    g_node* q = point_at(0.4, -0.3);
    auto* edge = new drag_edge(nullptr, p, target, &core()->d_node_list);
    edge->reset();
    d_node* same = valued(p, q, ZEM_COINCIDENT, 0.0);
    gather({p, target, q}, {edge, same});
    numeric_subsystem& s = subsystem();
    s.number_for_solving(1);
    constraint_term* objective = s.objective_term();
    ASSERT_NE(objective, nullptr);
    const int n = s.variable_count;
    num_matrix h(n, n);
    num_vector steps(n);
    objective->add_second_derivatives(h, steps, 0);
    int twos = 0;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            EXPECT_TRUE(h.at(a, b) == 0.0 || (a == b && h.at(a, b) == 2.0)) << a << " " << b;
            twos += h.at(a, b) == 2.0;
        }
    EXPECT_GE(twos, 2) << "x and y of each end that has variables";
    // A coincidence of two points is linear: nothing is written.
    s.active_terms.for_each([&](node_link* l) {
        auto* t = static_cast<constraint_term*>(l);
        if (t->constraint != same)
            return;
        num_matrix z(n, n);
        t->add_second_derivatives(z, steps, 0);
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
                EXPECT_EQ(z.at(a, b), 0.0);
    });
}

}  // namespace
