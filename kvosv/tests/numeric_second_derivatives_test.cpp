// Second derivatives of term rows for the drag driver: the unit-vector and
// set-member building blocks, the point-like distance blocks and the drag
// objective, and every term kind with blocks of its own against central
// differences of its Jacobian rows at random configurations.

#include "gcCurve_w.h"
#include "interface/records.h"
#include "interface/zem_codes.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/transform2.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric/terms/second_derivatives.h"
#include "numeric_difference_reference.h"
#include "numeric_entries_fixture.h"

#include <gtest/gtest.h>

#include "constructive/composites/symmetry_node.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(second_derivative_blocks, unit_vector_table_and_differences)
{
    const vector2 o{0.0, 0.0};
    // Moving (1, 0) along itself leaves the unit vector as it is, so the xx entry is zero. Moving
    // it sideways by y gives (1, y) / sqrt(1 + y * y), whose second derivative at y = 0 is (-1,
    // 0).
    const vector2 xx = unit_vector_second_derivative(0, 0, {1.0, 0.0}, o);
    const vector2 yy = unit_vector_second_derivative(1, 1, {1.0, 0.0}, o);
    EXPECT_DOUBLE_EQ(xx.x, 0.0);
    EXPECT_DOUBLE_EQ(xx.y, 0.0);
    EXPECT_DOUBLE_EQ(yy.x, -1.0);
    EXPECT_DOUBLE_EQ(yy.y, 0.0);
    // The unit vector of a zero difference is undefined. The function must answer exact zeros
    // there, not the NaN a division by the length would bring.
    const vector2 none = unit_vector_second_derivative(0, 1, o, o);
    EXPECT_EQ(none.x, 0.0);
    EXPECT_EQ(none.y, 0.0);
    // Against central differences of u = d / |d| at a few differences.
    auto unit = [](const vector2& d) { return d * (1.0 / d.length()); };
    // The formula divides by 4 * h * h = 4e-8. At this step rounding and truncation both stay near
    // 1e-8; a much smaller step would let the rounding error swamp the result.
    const double h = 1e-4;
    for (const vector2 p1 : {vector2{1.0, 0.0}, vector2{0.3, -2.0}, vector2{-4.0, 1.5}}) {
        const vector2 p2{0.2, 0.1};
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                // With i equal to j both shifts fall on the same coordinate, giving offsets 2h, 0,
                // 0 and -2h. The four-point formula then becomes the ordinary second difference
                // with step 2h, so one expression serves all four entries.
                auto at = [&](double a, double b) {
                    vector2 q = p1;
                    (i == 0 ? q.x : q.y) += a;
                    (j == 0 ? q.x : q.y) += b;
                    return unit(q - p2);
                };
                const vector2 fd = (at(h, h) - at(h, -h) - at(-h, h) + at(-h, -h)) * (1.0 / (4.0 * h * h));
                const vector2 v = unit_vector_second_derivative(i, j, p1, p2);
                // One derivative by p1 and one by p2. As u depends on p1 - p2 alone, each
                // derivative by p2 flips the sign, and the comparison can be exact.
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
    // The distance has the second derivatives (I - u u^T) / |d|. With d = (2, 0) that is 0 along x
    // and 1 / 2 across it. Both ends get this block and the cross block gets its negative.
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
    // At zero length the formula would divide by zero. A NaN or an infinity in any of the three
    // blocks would make the sum below differ from zero.
    point_distance_second_derivatives({1.0, 1.0}, {1.0, 1.0}, 1.0, a, b, c);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(a.at(i, j) + b.at(i, j) + c.at(i, j), 0.0) << "coincident points write nothing";
    num_matrix o1(6, 6), o2(6, 6);
    // The objective is a squared distance, so its second derivatives are 2 on the diagonal
    // wherever the points lie; that is why no positions are passed.
    objective_second_derivatives(o1, o2);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            const double w = i == j && i < 2 ? 2.0 : 0.0;
            EXPECT_EQ(o1.at(i, j), w);
            EXPECT_EQ(o2.at(i, j), w);
        }
    num_matrix t(2, 3);
    // How a member point moves with its set: the first two columns are the shifts, the third is
    // the turn. The offset from the centre is (1, 0); turned clockwise it moves towards (0, -1),
    // and divided by the scale 2 this gives (0, -0.5).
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
    // Terms go first, as the lists that hold them are reached through the subsystem; the base
    // release runs last. The null check lets release be called when no subsystem has been built,
    // and the loop over first() relies on remove_and_delete taking the term out of its list.
    void release() override
    {
        if (subsystem_)
            for (term_list* list : {&subsystem_->active_terms, &subsystem_->objective_list})
                while (node_link* t = list->first())
                    t->remove_and_delete();
        numbered_part_fixture::release();
    }
    g_node* circle_at(double x, double y, double r) { return node(std::make_unique<circle>(x, y, r)); }
    // Makes a dimension with a value between two nodes. The node gets a bare pointer to the
    // record, and records_d_ keeps the record itself.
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
        // The count must be read after number_for_solving, since it sets the size of both the
        // blocks and the reference.
        numeric_subsystem& s = subsystem();
        const int n = s.variable_count;
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(t->has_second_derivatives());
        num_matrix h(n, n);
        num_vector steps(n);
        t->add_second_derivatives(h, steps, 0);
        // The blocks are asked for by the row's index within the term, here 0, while the reference
        // needs its place in the whole system. The row limit passed below is raised to row + 1
        // where the subsystem's own count falls short of it.
        const int row = t->first_row;
        const std::vector<double> fd =
            numeric_reference::term_row_differences(s, *t, row, std::max(s.row_count, row + 1), n);
        // Taken from the reference, not from the blocks. If the reference were all zeros, a term
        // that wrote nothing would agree with it, so the check after the loops demands some real
        // curvature.
        double largest = 0.0;
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                const double want = fd[static_cast<std::size_t>(a) * n + b];
                EXPECT_NEAR(h.at(a, b), want, 1e-6 * std::max(1.0, std::fabs(want))) << a << " " << b;
                largest = std::max(largest, std::fabs(want));
            }
        EXPECT_GT(largest, 0.05) << "the row is curved over these variables";
    }
    // Held by pointer, so the records keep their addresses when the vector grows. Nothing here
    // clears it, so records from earlier passes live on until the fixture is destroyed.
    std::vector<std::unique_ptr<dimension>> records_d_;
};

TEST_F(term_second_derivatives, distance_rows_between_point_like_geometries_agree_with_differences)
{
    struct pair_case {
        const char* name;
        bool circle;
        int d_type;
    };
    // In all three cases the curvature comes from the distance of two positions: a circle adds its
    // radius, which enters linearly and has no second derivative.
    for (const pair_case& c : {pair_case{"two_points", false, ZEM_DISTANCE},
                               pair_case{"point_and_circle", true, ZEM_DISTANCE},
                               pair_case{"point_on_circle", true, ZEM_COINCIDENT}}) {
        SCOPED_TRACE(c.name);
        // The difference is (1.7, 2.0) and the distance about 2.62, so the target of 2.5 is not
        // met. It need not be: a constant target drops out of the derivatives, and the blocks have
        // to be right away from a solution as well.
        g_node* p = point_at(0.4, -0.3);
        g_node* q = c.circle ? circle_at(2.1, 1.7, 0.8) : point_at(2.1, 1.7);
        d_node* d = valued(p, q, c.d_type, 2.5);
        gather({p, q}, {d});
        numeric_subsystem& s = subsystem();
        // Nodes are gathered first, then numbered; the search below and compare work on the terms
        // and the variable count this leaves behind.
        s.number_for_solving(1);
        constraint_term* t = nullptr;
        s.active_terms.for_each([&](node_link* l) {
            auto* term = static_cast<constraint_term*>(l);
            if (term->kind() == 1)
                t = term;
        });
        ASSERT_NE(t, nullptr);
        compare(t);
        // Clears the terms and nodes of this pass, so the next case is gathered into a fresh
        // system.
        release();
    }
}

TEST_F(term_second_derivatives, the_objective_and_a_coincidence_of_two_points)
{
    g_node* p = point_at(0.4, -0.3);
    g_node* target = point_at(2.0, 1.0);
    // Placed exactly on p, so the coincidence already holds when the system is numbered.
    g_node* q = point_at(0.4, -0.3);
    auto* edge = new drag_edge(nullptr, p, target, &core()->d_node_list);
    edge->reset();
    d_node* same = valued(p, q, ZEM_COINCIDENT, 0.0);
    gather({p, target, q}, {edge, same});
    numeric_subsystem& s = subsystem();
    s.number_for_solving(1);
    // The objective is kept apart from the active terms, so it has an accessor of its own and the
    // search over active_terms further down does not serve for it.
    constraint_term* objective = s.objective_term();
    ASSERT_NE(objective, nullptr);
    const int n = s.variable_count;
    num_matrix h(n, n);
    num_vector steps(n);
    objective->add_second_derivatives(h, steps, 0);
    // Counts the diagonal entries equal to 2. An end without variables contributes none, so the
    // test asks for at least two, the x and y of one end, and not for four.
    int twos = 0;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            EXPECT_TRUE(h.at(a, b) == 0.0 || (a == b && h.at(a, b) == 2.0)) << a << " " << b;
            twos += h.at(a, b) == 2.0;
        }
    EXPECT_GE(twos, 2) << "x and y of each end that has variables";
    // A coincidence of two points is linear: nothing is written.
    s.active_terms.for_each([&](node_link* l) {
        // The list hands out plain links, and its members here are constraint terms. The early
        // return skips every term but the one made for the coincidence.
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

namespace {

// Every term kind with blocks of its own, over numbered entries turned about
// a centre, at random configurations: each row's blocks against central
// differences of the term's own Jacobian row under the solver's steps.
class row_curvature : public numeric_entries_fixture {
public:
    using build = std::function<std::unique_ptr<constraint_term>(std::mt19937&)>;

protected:

    // A new distribution for each call, so nothing is carried over between draws and only the
    // generator holds state.
    static double uniform(std::mt19937& rng, double a, double b)
    {
        return std::uniform_real_distribution<double>(a, b)(rng);
    }
    g_node* random_point(std::mt19937& rng, double x, double y)
    {
        return point_at(x + uniform(rng, -0.5, 0.5), y + uniform(rng, -0.5, 0.5));
    }
    // Both the base point and the angle are drawn around the given ones. The direction comes from
    // a cosine and a sine, so it has unit length.
    g_node* random_line(std::mt19937& rng, double x, double y, double angle)
    {
        const double a = angle + uniform(rng, -0.3, 0.3);
        return line_at(x + uniform(rng, -0.5, 0.5), y + uniform(rng, -0.5, 0.5), std::cos(a), std::sin(a));
    }
    g_node* random_circle(std::mt19937& rng, double x, double y)
    {
        return circle_at(x + uniform(rng, -0.5, 0.5), y + uniform(rng, -0.5, 0.5), uniform(rng, 0.8, 1.6));
    }
    // Puts the member into a set of its own and fixes it there, so that it moves with the set
    // alone. The set is returned because it is what callers number; their constraints still name
    // the member.
    g_node* member_of_new_set(g_node* member)
    {
        g_node* set = node(std::make_unique<set_record>());
        core()->move_to_set(member, set);
        member->fixing = FIXING_FIXED;
        return set;
    }
    // One more than the highest variable in use, over the freedoms of all entries and the curve
    // parameters of the active terms. With slots 0 to 6 in use it answers 7. Terms of the
    // objective list are not visited.
    int variable_count()
    {
        int n = 0;
        for (numeric_geometry_entry& e : subsystem().members)
            for (int f = 0; f < e.freedom_count(); ++f)
                n = std::max(n, e.variable_slot(f) + 1);
        subsystem().active_terms.for_each([&](node_link* l) {
            auto* t = static_cast<constraint_term*>(l);
            // The static_cast checks nothing at run time, so this condition has to admit only
            // kinds that really are curve dimension terms.
            if (t->kind() == 9 || t->kind() == 12)
                for (const curve_parameter& p : static_cast<curve_dimension_term*>(t)->parameters)
                    n = std::max(n, p.variable + 1);
        });
        return n;
    }
    // A curve dimension between a and b over numbered, turned entries, its
    // curve parameters variables after the freedoms at random places.
    curve_dimension_term* curve_dimension(std::mt19937& rng, g_node* a, g_node* b, int d_type,
                                          std::initializer_list<g_node*> numbered)
    {
        // The entries must be numbered first: the sum of their freedoms below is the first index
        // free for the curve parameters.
        number_turned(numbered);
        // The bare pointer passes to the caller, who wraps it in a unique_ptr at once, either as
        // the term under test or in owners_.
        auto* t = new curve_dimension_term(active(), 0, link(a, b, d_type));
        int freedoms = 0;
        for (numeric_geometry_entry& e : subsystem().members)
            freedoms += e.freedom_count();
        t->number_parameters(freedoms);
        for (curve_parameter& p : t->parameters)
            p.value = uniform(rng, -3.0, 3.0);
        return t;
    }
    // The first radius is at least 2 and the second at most 1.6, so no draw comes near a circle,
    // where the direction of the axis would lose its meaning.
    g_node* random_ellipse(std::mt19937& rng, double x, double y)
    {
        return ellipse_at(x + uniform(rng, -0.5, 0.5), y + uniform(rng, -0.5, 0.5), uniform(rng, -1.5, 1.5),
                          uniform(rng, 2.0, 3.0), uniform(rng, 0.8, 1.6));
    }
    // An arc of radius 3 placed turned and shifted, through the host's curve.
    g_node* placed_arc(std::mt19937& rng)
    {
        // The record wants a pointer to a non-const curve, while arc_ is const and belongs to the
        // fixture. All placements share that one curve and differ only in their transform.
        auto record = std::make_unique<parametric_record>(const_cast<gcArc_w*>(&arc_));
        // These limits repeat the ones arc_ is built with; the two pairs have to stay equal. They
        // are set before the record is moved into node, after which it is no longer at hand here.
        record->first_limit = 0.2;
        record->second_limit = 2.8;
        record->open = 1;
        g_node* k = node(std::move(record));
        // Bound by reference, so that the lines below change the node's transform and not a copy
        // of it.
        transform2& placed = *k->frustum()->active_transform();
        // One angle feeds both the cosine and the sine, which keeps the placement a pure turn and
        // shift with no stretch.
        const double a = uniform(rng, -1.0, 1.0);
        placed.cos = std::cos(a);
        placed.sin = std::sin(a);
        placed.tx = uniform(rng, 1.0, 2.0);
        placed.ty = uniform(rng, -1.0, 0.0);
        return k;
    }
    // One end of a curve row: 0 a point, 1 a line, 2 an ellipse, else the
    // placed arc.
    g_node* random_curve_end(std::mt19937& rng, int kind, double x, double y)
    {
        switch (kind) {
        case 0:
            return random_point(rng, x, y);
        case 1:
            return random_line(rng, x, y, 0.9);
        case 2:
            return random_ellipse(rng, x, y);
        default:
            // The arc ignores x and y: its place comes from the transform drawn in placed_arc.
            return placed_arc(rng);
        }
    }
    // Declared in the fixture and not in placed_arc, as the records keep a pointer to it after
    // that method has returned.
    const gcArc_w arc_{mgPoint_c(0.5, -0.25, 0.0), 3.0, 0.2, 2.8};
    // Terms a case makes besides the one it compares (the parameters' owners),
    // and the lists of the contact entries.
    std::vector<std::unique_ptr<constraint_term>> owners_;
    // Lists are held by pointer, so an entry's list stays where it is when the vector grows.
    std::vector<std::unique_ptr<incidence_list>> contacts_;
    // Whether entry (a, b) of the reference is the difference of column b
    // along a's variable instead: a curve's or a set's turn is taken before
    // its translation, so the translation column differenced along the turn
    // is the second derivative of the step the solver takes.
    bool turn_before_shift(int a, int b)
    {
        for (numeric_geometry_entry& e : subsystem().members) {
            // An entry may have no node; kind 0 then fails the test below and the entry is passed
            // over.
            const int kind = e.node ? e.node->kind() : 0;
            if (kind != ZEM_ELLIPSE && kind != ZEM_PARAMETRIC && kind != ZEM_SET)
                continue;
            // Slot 2 is the turn, slots 0 and 1 the shifts. Say the turn is variable 4 and a shift
            // is variable 2: for (4, 2) this answers true and compare takes fd[2 * n + 4]; for (2,
            // 4) it answers false and compare takes the same fd[2 * n + 4]. Both halves of the
            // reference thus agree.
            if (e.variable_slot(2) == a && (e.variable_slot(0) == b || e.variable_slot(1) == b))
                return true;
        }
        return false;
    }
    // Answers the largest second derivative met over the term's rows. A row
    // read at curve points searched afresh has a Jacobian that is not a
    // gradient: its blocks are the symmetric part of the differences.
    double compare(constraint_term& t, bool symmetrized = false)
    {
        numeric_subsystem& s = subsystem();
        const int n = variable_count();
        // The Jacobian is addressed by rows of the whole system, so the matrix must reach past
        // first_row to the term's last row.
        const int rows = t.first_row + t.row_count;
        // An EXPECT, because the fatal ASSERT forms can only be used in functions that return void
        // and this one returns a number.
        EXPECT_TRUE(t.has_second_derivatives());
        double largest = 0.0;
        for (int row = 0; row < t.row_count; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            num_matrix j0(rows, n);
            num_vector steps(n);
            // Writing Jacobian rows only lowers steps. Starting far above any real scale leaves
            // each step as the term itself sets it.
            steps.fill(1e9);
            // Has to run before the second derivatives: it settles the steps and leaves the first
            // derivatives in the entries, which the copy below records.
            t.add_jacobian_rows(j0, steps);
            std::vector<double> kept;
            for (numeric_geometry_entry& e : s.members)
                if (e.variables)
                    kept.insert(kept.end(), e.variables->partials, e.variables->partials + 5);
            num_matrix h(n, n);
            // Takes the row's index within the term, while the reference below takes first_row +
            // row.
            t.add_second_derivatives(h, steps, row);
            // The first derivatives stay as the Jacobian left them.
            std::vector<double> after;
            for (numeric_geometry_entry& e : s.members)
                if (e.variables)
                    after.insert(after.end(), e.variables->partials, e.variables->partials + 5);
            EXPECT_EQ(kept, after);
            // Entries are assigned: asking again writes the same matrix.
            num_matrix again(h);
            t.add_second_derivatives(again, steps, row);
            // The reference comes from the term's own Jacobian, so this checks that the second
            // derivatives fit the first ones; a mistake shared by both would not show here.
            const std::vector<double> fd =
                numeric_reference::term_row_differences(s, t, t.first_row + row, rows, n);
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b) {
                    const double ab = fd[static_cast<std::size_t>(a) * n + b], ba = fd[static_cast<std::size_t>(b) * n + a];
                    // Three references. Freshly searched rows use the mean of both orders; a turn
                    // paired with a shift of the same curve or set uses the shift's column
                    // differenced along the turn; all others use the entry as it stands.
                    const double want = symmetrized ? 0.5 * (ab + ba) : turn_before_shift(a, b) ? ba : ab;
                    EXPECT_NEAR(h.at(a, b), want, 1e-6 * std::max(1.0, std::fabs(want))) << a << " " << b;
                    // Exact equality: the blocks must be mirrored when written, not worked out
                    // twice with different rounding.
                    EXPECT_EQ(h.at(a, b), h.at(b, a));
                    EXPECT_EQ(again.at(a, b), h.at(a, b));
                    largest = std::max(largest, std::fabs(want));
                }
        }
        return largest;
    }
    // Builds a symmetry and forces it into the wanted part state. The symmetry term is built from
    // the first edge, so the state goes to the symmetry node, the row count to that edge, and the
    // edge is returned.
    d_node* symmetric(g_node* m1, g_node* m2, g_node* axis, int state, int rows)
    {
        auto* source = new symmetric_d_node(nullptr, m1, m2, axis, &core()->d_node_list, nullptr);
        // The symmetry node is read from the source only after this reset.
        source->reset();
        auto* sn = static_cast<symmetry_node*>(source->symmetry);
        sn->part_state = state;
        sn->first_edge->equation_count = rows;
        return sn->first_edge;
    }
};

// One kind of term. Each call of make draws new geometry, numbers it and returns the term, so the
// same entry serves several configurations.
struct curvature_case {
    std::string name;
    row_curvature::build make;
    // Whether the rows are curved (else every block is zero).
    bool curved;
    // Whether the rows read curve points searched afresh.
    bool searched = false;
};

// Builds a table of term kinds and runs each at three random configurations through compare. The
// constraints are not satisfied at these positions and need not be, as derivatives have to agree
// everywhere. What matters is that the geometry stays clear of degenerate places.
TEST_F(row_curvature, every_term_kind_with_blocks_agrees_with_differences_of_its_jacobian_rows)
{
    using term = std::unique_ptr<constraint_term>;
    // Covers the common case of one dimension between two nodes. The nodes in numbered receive the
    // variables; for a member of a set that is the set, not the member. Numbering comes before the
    // term is built.
    auto dimension_of = [this](g_node* a, g_node* b, int d_type, std::initializer_list<g_node*> numbered) {
        number_turned(numbered);
        return term(new dimension_term(active(), 0, link(a, b, d_type)));
    };
    // The lambdas hold this function's locals by reference, so the table must not outlive the test
    // body.
    std::vector<curvature_case> cases = {
        {"two points at a distance",
         [&](std::mt19937& r) {
             g_node* p = random_point(r, 0.4, -0.3);
             g_node* q = random_point(r, 2.1, 1.7);
             return dimension_of(p, q, ZEM_DISTANCE, {p, q});
         },
         true},
        {"point and line at a distance",
         [&](std::mt19937& r) {
             g_node* p = random_point(r, 2.0, 1.0);
             g_node* l = random_line(r, -0.5, 0.3, 0.4);
             return dimension_of(p, l, ZEM_DISTANCE, {p, l});
         },
         true},
        {"line and point at a distance",
         [&](std::mt19937& r) {
             // The same pair as before with the operands exchanged, since the term has to place
             // its blocks by the order in the dimension.
             g_node* l = random_line(r, -0.5, 0.3, 2.0);
             g_node* p = random_point(r, 2.0, 1.0);
             return dimension_of(l, p, ZEM_DISTANCE, {l, p});
         },
         true},
        {"circle tangent to a line",
         [&](std::mt19937& r) {
             g_node* c = random_circle(r, 1.0, 2.0);
             g_node* l = random_line(r, 0.0, 0.0, -0.2);
             return dimension_of(c, l, ZEM_TANGENT, {c, l});
         },
         true},
        {"two points on a line at a distance",
         [&](std::mt19937& r) {
             g_node* p = random_point(r, 0.0, 0.5);
             g_node* q = random_point(r, 2.5, 1.0);
             g_node* l = random_line(r, 1.0, 0.2, 0.3);
             // Beside the dimension between the points the term is given the line, so all three
             // nodes carry variables.
             number_turned({p, q, l});
             return term(new collinear_distance_term(active(), 0, p, q, l, link(p, q, ZEM_DISTANCE)));
         },
         true},
        {"a point of a rigid set and a free point",
         [&](std::mt19937& r) {
             g_node* member = random_point(r, 3.0, -1.0);
             g_node* set = member_of_new_set(member);
             g_node* p = random_point(r, -0.5, 1.0);
             number_turned({set, p});
             // The dimension names the member, but the variables belong to its set, so the term
             // has to carry the member's derivatives over to the set's shifts and turn.
             return term(new dimension_term(active(), 0, link(p, member, ZEM_DISTANCE)));
         },
         true},
        {"a line of a rigid set and a free point",
         [&](std::mt19937& r) {
             g_node* member = random_line(r, 2.0, -1.0, 0.7);
             g_node* set = member_of_new_set(member);
             g_node* p = random_point(r, -0.5, 1.0);
             number_turned({p, set});
             return term(new dimension_term(active(), 0, link(member, p, ZEM_DISTANCE)));
         },
         true},
        {"points of two rigid sets",
         [&](std::mt19937& r) {
             g_node* m1 = random_point(r, 3.0, -1.0);
             g_node* m2 = random_point(r, -2.0, 0.5);
             g_node* s1 = member_of_new_set(m1);
             g_node* s2 = member_of_new_set(m2);
             // Both ends go through a set, so the cross block between the two sets is exercised as
             // well.
             number_turned({s1, s2});
             return term(new dimension_term(active(), 0, link(m1, m2, ZEM_DISTANCE)));
         },
         true},
        {"the drag objective",
         [&](std::mt19937& r) {
             g_node* p = random_point(r, 0.4, -0.3);
             g_node* target = random_point(r, 2.0, 1.0);
             number_turned({p, target});
             auto* edge = new drag_edge(nullptr, p, target, &core()->d_node_list);
             edge->reset();
             // Built into the objective list and not the active one, which is where the subsystem
             // keeps its drag objective.
             return term(new dimension_term(&subsystem().objective_list, 0, edge));
         },
         true},
    };
    struct line_pair {
        const char* name;
        int d_type;
        bool curved;
    };
    // The angle rows are linear in the turns.
    for (const line_pair& k : {line_pair{"two lines at a distance", ZEM_DISTANCE, true},
                               line_pair{"angle between two lines", ZEM_ANGLE, false},
                               line_pair{"parallel lines", ZEM_PARALLEL, false}})
        cases.push_back({k.name,
                         [&, k](std::mt19937& r) {
                             g_node* a = random_line(r, 0.5, 0.0, 0.1);
                             // For the angle row the directions stay between 0.5 and 1.7 radians
                             // apart: the first lies within -0.2 and 0.4, the second within 0.9
                             // and 1.5. The other two rows get nearly parallel lines.
                             g_node* b = random_line(r, -1.0, 2.0, k.d_type == ZEM_ANGLE ? 1.2 : 0.3);
                             return dimension_of(a, b, k.d_type, {a, b});
                         },
                         k.curved});
    struct chain_kinds {
        const char* name;
        int b;
        int c;
    };
    for (const chain_kinds& k : {chain_kinds{"line", ZEM_LINE, ZEM_CIRCLE}, chain_kinds{"circle", ZEM_CIRCLE, ZEM_LINE},
                                 chain_kinds{"two circles", ZEM_CIRCLE, ZEM_CIRCLE}})
        cases.push_back({std::string("tangent at a point, B a ") + k.name,
                         [&, k](std::mt19937& r) {
                             // The three nodes are drawn near each other but not joined: the point
                             // lies on neither curve in general, which the row has to allow for.
                             g_node* a = random_point(r, 0.5, 0.5);
                             auto make = [&](int kind, double x, double y) {
                                 return kind == ZEM_LINE ? random_line(r, x, y, 1.0) : random_circle(r, x, y);
                             };
                             g_node* b = make(k.b, 1.5, -0.5);
                             g_node* c = make(k.c, -1.0, 1.5);
                             number_turned({a, b, c});
                             return term(new tangent_at_point_term(active(), 0, a, b, c, link(a, b, ZEM_COINCIDENT),
                                                                   link(a, c, ZEM_COINCIDENT), nullptr));
                         },
                         true});
    for (const int kind : {ZEM_POINT, ZEM_LINE, ZEM_CIRCLE, ZEM_ELLIPSE})
        for (const int state : {1, 2, 3}) {
            // Lines in state 2 (and curves in state 2) keep only their
            // direction rows, which are linear in the turns.
            const bool curved = !(state == 2 && (kind == ZEM_LINE || kind == ZEM_ELLIPSE));
            cases.push_back({"symmetry of kind " + std::to_string(kind) + " in part state " + std::to_string(state),
                             [&, kind, state](std::mt19937& r) {
                                 // The angle a matters for lines and ellipses only; points and
                                 // circles ignore it.
                                 auto member = [&](double x, double y, double a) -> g_node* {
                                     switch (kind) {
                                     case ZEM_LINE:
                                         return random_line(r, x, y, a);
                                     case ZEM_CIRCLE:
                                         return random_circle(r, x, y);
                                     case ZEM_ELLIPSE:
                                         return ellipse_at(x + uniform(r, -0.5, 0.5), y, a, 2.5, 1.0);
                                     default:
                                         return random_point(r, x, y);
                                     }
                                 };
                                 // The two members lie on opposite sides of the axis, roughly but
                                 // not exactly mirrored, so the residuals are not zero.
                                 g_node* m1 = member(1.5, 3.2, 0.4);
                                 g_node* m2 = member(2.1, -2.7, -0.9);
                                 g_node* axis = random_line(r, -0.5, 0.3, 0.2);
                                 number_turned({m1, m2, axis});
                                 subsystem().centre = vector2(0.7, -0.4);
                                 // State 3 has the rows of states 1 and 2 together: 2 + 1 = 3 for
                                 // ellipses, 1 + 1 = 2 for the other kinds.
                                 const int rows = kind == ZEM_ELLIPSE ? (state == 3 ? 3 : state == 1 ? 2 : 1)
                                                                      : (state == 3 ? 2 : 1);
                                 return term(new symmetry_term(active(), 0, symmetric(m1, m2, axis, state, rows), 0));
                             },
                             curved});
        }
    struct curve_pair {
        const char* name;
        int first;  // 0 point, 1 line, 2 ellipse, 3 parametric arc
        int second;
    };
    for (const curve_pair& k : {curve_pair{"a point and an ellipse", 0, 2}, curve_pair{"a line and an ellipse", 1, 2},
                                curve_pair{"an ellipse and a line", 2, 1}, curve_pair{"two ellipses", 2, 2},
                                curve_pair{"a point and a parametric arc", 0, 3},
                                curve_pair{"an ellipse and a parametric arc", 2, 3}})
        cases.push_back({std::string("curve dimension: ") + k.name,
                         [&, k](std::mt19937& r) {
                             // The two places are about 8.1 apart. Even with the random shifts, at
                             // most about 1.4 together, two ellipses with radii below 3 stay clear
                             // of each other, so the distance between them does not pass through
                             // zero.
                             g_node* a = random_curve_end(r, k.first, 6.0, -2.0);
                             g_node* b = random_curve_end(r, k.second, -1.0, 2.0);
                             return term(curve_dimension(r, a, b, ZEM_DISTANCE, {a, b}));
                         },
                         true});
    // Dimension rows measured on a curve at its closest point.
    for (const curve_pair& k : {curve_pair{"a point and an ellipse", 0, 2}, curve_pair{"a line and an ellipse", 1, 2},
                                curve_pair{"two ellipses", 2, 2}, curve_pair{"a point and a parametric arc", 0, 3}})
        cases.push_back({std::string("closest measure: ") + k.name,
                         [&, k](std::mt19937& r) {
                             // Nothing is numbered for the curve points here; the term finds the
                             // closest ones itself. The plain comparison still fits: at a closest
                             // point the distance does not change to first order with the curve
                             // parameter, so the row remains a true gradient.
                             g_node* a = random_curve_end(r, k.first, 6.0, -2.0);
                             g_node* b = random_curve_end(r, k.second, -1.0, 2.0);
                             return dimension_of(a, b, ZEM_DISTANCE, {a, b});
                         },
                         true});
    // Their position rows are curved too: the turns go about the records'
    // centre, away from the ellipses' own.
    cases.push_back({"coincident ellipses",
                     [&](std::mt19937& r) {
                         // The ellipses are deliberately apart and turned differently; the row's
                         // name tells the constraint, not the configuration.
                         g_node* a = random_ellipse(r, 0.5, 0.0);
                         g_node* b = random_ellipse(r, 0.8, 0.3);
                         return dimension_of(a, b, ZEM_COINCIDENT, {a, b});
                     },
                     true});
    // A tangency of curves of two rigid sets, without a contact entry: as a
    // curve dimension, or with a member point known on the first set.
    for (const bool pinned : {false, true})
        cases.push_back({std::string("set curve tangency") + (pinned ? " with a member point" : ""),
                         [&, pinned](std::mt19937& r) {
                             g_node* m1 = random_ellipse(r, -6.0, 1.5);
                             g_node* m2 = random_ellipse(r, 1.0, 2.0);
                             g_node* s1 = member_of_new_set(m1);
                             g_node* s2 = member_of_new_set(m2);
                             // Null without a pinned point, and handed to the term as such, which
                             // selects the form of the rows that has no known contact point.
                             g_node* p1 = pinned ? random_point(r, -4.0, 1.0) : nullptr;
                             if (p1) {
                                 // The point joins the set of the first ellipse and is fixed
                                 // there, so it moves rigidly with that curve and adds no
                                 // variables.
                                 core()->move_to_set(p1, s1);
                                 p1->fixing = FIXING_FIXED;
                             }
                             number_turned({s1, s2});
                             auto* t = new set_curve_tangent_term(active(), 0, link(m1, m2, ZEM_TANGENT));
                             // Two sets with three freedoms each fill variables 0 to 5, so the
                             // curve parameters start at 6.
                             t->number_parameters(6);
                             for (curve_parameter& p : t->parameters)
                                 p.value = uniform(r, -3.0, 3.0);
                             t->member_point1 = p1;
                             return term(t);
                         },
                         true});
    cases.push_back({"set curve tangency with a contact entry",
                     [&](std::mt19937& r) {
                         g_node* m[2] = {random_ellipse(r, -6.0, 1.5), random_ellipse(r, 1.0, 2.0)};
                         g_node* points[2] = {random_point(r, -4.0, 1.0), random_point(r, -1.0, 1.0)};
                         g_node* sets[2];
                         for (int i = 0; i < 2; ++i) {
                             sets[i] = member_of_new_set(m[i]);
                             core()->move_to_set(points[i], sets[i]);
                             points[i]->fixing = FIXING_FIXED;
                         }
                         number_turned({sets[0], sets[1]});
                         d_node* d = link(m[0], m[1], ZEM_TANGENT);
                         auto* t = new set_curve_tangent_term(active(), 0, d);
                         // The list must live as long as the entry linked into it. It is kept in
                         // contacts_, which the loop at the end clears only after the term is
                         // gone.
                         contacts_.push_back(std::make_unique<incidence_list>());
                         t->contact = new incidence_entry(contacts_.back().get(), d);
                         // With a contact entry both sets have a member point, unlike the pinned
                         // case above where only the first has one.
                         t->member_point1 = points[0];
                         t->member_point2 = points[1];
                         t->number_parameters(6);
                         for (curve_parameter& p : t->parameters)
                             p.value = uniform(r, -3.0, 3.0);
                         return term(t);
                     },
                     true});
    cases.push_back({"curve dimension: a point and an ellipse of a rigid set",
                     [&](std::mt19937& r) {
                         g_node* member = random_ellipse(r, -1.0, 2.0);
                         g_node* set = member_of_new_set(member);
                         g_node* p = random_point(r, 6.0, -2.0);
                         // The point and the set are numbered while the dimension runs to the
                         // ellipse inside the set, so the curve's derivatives pass through the
                         // set's freedoms.
                         return term(curve_dimension(r, p, member, ZEM_DISTANCE, {p, set}));
                     },
                     true});
    for (const int c_kind : {ZEM_LINE, ZEM_CIRCLE})
        cases.push_back({std::string("an ellipse tangent at a point with a ") + (c_kind == ZEM_LINE ? "line" : "circle"),
                         [&, c_kind](std::mt19937& r) {
                             g_node* a = random_point(r, 0.5, 0.5);
                             g_node* b = random_ellipse(r, 1.5, -0.5);
                             g_node* c = c_kind == ZEM_LINE ? random_line(r, -1.0, 1.5, 0.3) : random_circle(r, -1.0, 1.5);
                             b->identical_label = 21;  // the borrowed parameter is found by label
                             // This term owns the curve parameters that the tangency reads. It
                             // also numbers all three nodes, the point a included, although its
                             // own dimension joins only b and c.
                             curve_dimension_term* bc = curve_dimension(r, b, c, ZEM_TANGENT, {a, b, c});
                             // Kept alive beside the term under test, which borrows its parameter;
                             // owners_ is cleared only after that term is destroyed.
                             owners_.emplace_back(bc);
                             return term(new curve_tangent_at_point_term(active(), 0, a, b, c, link(a, b, ZEM_COINCIDENT),
                                                                         link(a, c, ZEM_COINCIDENT), bc->dimension()));
                         },
                         true});
    cases.push_back({"two ellipses tangent at a point",
                     [&](std::mt19937& r) {
                         g_node* a = random_point(r, 0.5, 0.5);
                         g_node* b = random_ellipse(r, 1.5, -0.5);
                         g_node* c = random_ellipse(r, -2.0, 1.5);
                         // Both curves borrow a parameter here, so they need different labels to
                         // be told apart.
                         b->identical_label = 21;
                         c->identical_label = 22;
                         curve_dimension_term* bc = curve_dimension(r, b, c, ZEM_TANGENT, {a, b, c});
                         owners_.emplace_back(bc);
                         return term(new curves_tangent_at_point_term(active(), 0, a, b, c,
                                                                      link(a, b, ZEM_COINCIDENT),
                                                                      link(a, c, ZEM_COINCIDENT), bc->dimension()));
                     },
                     true});
    // Chains read at the curves' points closest to the point, searched
    // afresh (nothing borrows a parameter).
    struct searched_chain {
        const char* name;
        int b;
        int c;
        int kind;  // 7, 10 or 11
    };
    for (const searched_chain& k :
         {searched_chain{"B an ellipse, C a line", ZEM_ELLIPSE, ZEM_LINE, 7},
          searched_chain{"B an ellipse, C a circle", ZEM_ELLIPSE, ZEM_CIRCLE, 7},
          searched_chain{"B a line, C an ellipse", ZEM_LINE, ZEM_ELLIPSE, 7},
          searched_chain{"two ellipses", ZEM_ELLIPSE, ZEM_ELLIPSE, 7},
          searched_chain{"a curve chain, C a line", ZEM_ELLIPSE, ZEM_LINE, 10},
          searched_chain{"a curve chain, C a circle", ZEM_ELLIPSE, ZEM_CIRCLE, 10},
          searched_chain{"a chain of two curves", ZEM_ELLIPSE, ZEM_ELLIPSE, 11}})
        cases.push_back({std::string("searched tangency at a point: ") + k.name,
                         [&, k](std::mt19937& r) {
                             auto make = [&](int kind, double x, double y) -> g_node* {
                                 switch (kind) {
                                 case ZEM_LINE:
                                     return random_line(r, x, y, 0.7);
                                 case ZEM_CIRCLE:
                                     return random_circle(r, x, y);
                                 default:
                                     return random_ellipse(r, x, y);
                                 }
                             };
                             g_node* a = random_point(r, 0.5, 0.5);
                             g_node* b = make(k.b, 1.5, -0.5);
                             g_node* c = make(k.c, -1.0, 1.5);
                             // No curve dimension is made, so no parameters are numbered, and the
                             // null passed last to the terms below tells them there is none to
                             // borrow.
                             number_turned({a, b, c});
                             d_node* ab = link(a, b, ZEM_COINCIDENT);
                             d_node* ac = link(a, c, ZEM_COINCIDENT);
                             // The same three nodes and two coincidences feed all three term
                             // classes; kind 10 takes one curve, kind 11 two, and the general
                             // tangency the rest.
                             if (k.kind == 10)
                                 return term(new curve_tangent_at_point_term(active(), 0, a, b, c, ab, ac, nullptr));
                             if (k.kind == 11)
                                 return term(new curves_tangent_at_point_term(active(), 0, a, b, c, ab, ac, nullptr));
                             return term(new tangent_at_point_term(active(), 0, a, b, c, ab, ac, nullptr));
                         },
                         true, true});
    // One generator runs through the whole table, so a case added or removed in the middle changes
    // the configurations of all cases after it.
    std::mt19937 rng(20261227);
    for (const curvature_case& c : cases)
        for (int configuration = 0; configuration < 3; ++configuration) {
            SCOPED_TRACE(c.name + ", configuration " + std::to_string(configuration));
            // Clears what the last configuration left in the fixture before make adds new nodes,
            // so that numbering starts from an empty system.
            release();
            term t = c.make(rng);
            ASSERT_TRUE(t);
            // The answer is the largest entry of the reference, so the check below shows whether
            // the case really is curved or linear as the table claims, apart from how well the
            // blocks agree.
            const double largest = compare(*t, c.searched);
            if (c.curved)
                EXPECT_GT(largest, 0.05) << "the rows are curved over these variables";
            else
                EXPECT_LT(largest, 1e-6) << "the rows are linear in these variables";
            // The order matters: first the term under test, then the terms whose parameters it
            // borrows, then the lists its contact entry is linked into. All of them go before
            // release takes down the nodes they refer to.
            t.reset();
            owners_.clear();
            contacts_.clear();
        }
    release();
}

}  // namespace

namespace {

// A curve dimension whose parameters are both fixed has no contact row to
// write: asking for one leaves the matrix as it was; its measure row still
// has curvature over the ends' freedoms.
TEST_F(row_curvature, a_curve_dimension_with_fixed_parameters_writes_no_contact_row)
{
    g_node* p = point_at(6.0, -2.0);
    g_node* e = ellipse_at(1.0, 2.0, 0.4, 4.0, 1.5);
    number_turned({p, e});
    // A local and not a heap object, so it is destroyed at the end of the test body, before the
    // fixture is torn down.
    curve_dimension_term t(active(), 0, link(p, e, ZEM_DISTANCE));
    t.parameters[1].value = 0.7;
    t.parameters[1].fixed = 1;
    const int n = variable_count();
    // All seven variables come from the freedoms of the point and the ellipse; the fixed parameter
    // adds none.
    ASSERT_EQ(n, 7);
    num_matrix h(n, n);
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            h.at(a, b) = 3.25;
    // The matrix is filled with 3.25 and not with zero, so that writing zeros would be noticed
    // just as much as writing anything else.
    num_vector steps(n);
    ASSERT_TRUE(t.has_second_derivatives());
    // Row 1 is the contact row, which does not exist while the parameters are fixed; the measure
    // row is row 0.
    t.add_second_derivatives(h, steps, 1);
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            EXPECT_EQ(h.at(a, b), 3.25) << a << " " << b;
    // Runs the full comparison on the rows the term does have and asks that the measure row is
    // curved, so the term has not simply stopped writing altogether.
    EXPECT_GT(compare(t), 0.05);
}

}  // namespace
