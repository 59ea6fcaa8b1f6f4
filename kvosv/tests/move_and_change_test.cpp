// Moves and changed values through the SOLV exports: a move places the given
// geometry first and solves the rest around it; a changed dimension value
// keeps its change mark through a kept-analysis re-evaluation, which solves
// again only the geometry the change reaches (the others are not reported
// moved), and the next evaluation clears the mark.

#include "gcCurve_w.h"
#include "interface/callbacks.h"
#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/system_core.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

std::map<void*, int> transforms;
// Counts the transforms sent to each record and applies them as the default host does.
int count_transform(zem_matrix m, void* g)
{
    ++transforms[g];
    return ZEM_transform(m, g);
}

std::map<void*, int> regenerated;
void count_regenerate(void* curve)
{
    ++regenerated[curve];
    ZEM_parametric_regenerate(curve);
}

class moves_and_changes : public ::testing::Test {
protected:
    void SetUp() override
    {
        transforms.clear();
        regenerated.clear();
        zem_callbacks().transform = count_transform;
        zem_callbacks().parametric_regenerate = count_regenerate;
    }
    void TearDown() override
    {
        zem_callbacks().transform = ZEM_transform;
        zem_callbacks().parametric_regenerate = ZEM_parametric_regenerate;
    }
    static double distance_between(const point& a, const point& b) { return std::hypot(a.x - b.x, a.y - b.y); }
};

TEST_F(moves_and_changes, a_moved_point_goes_first_and_the_rest_follows)
{
    sketch_builder s;
    g_node* p = s.add_point(0.0, 0.0);
    g_node* q = s.add_point(3.0, 0.0);
    d_node* d = s.distance(p, q, 3.0);
    ASSERT_NE(d, nullptr);
    s.evaluate();
    double m[3][3] = {{1, 0, 1.0}, {0, 1, 2.0}, {0, 0, 1}};
    double (*matrices[1])[3] = {m};
    SOLVmove_evaluate(s.system, 16, 1, &p, matrices, nullptr, nullptr);
    const point& moved = s.record<point>(0);
    EXPECT_NEAR(moved.x, 1.0, 1e-12);
    EXPECT_NEAR(moved.y, 2.0, 1e-12);
    EXPECT_NEAR(distance_between(moved, s.record<point>(1)), 3.0, 1e-8);
    EXPECT_EQ(s.status(d), D_SOLVED);
    EXPECT_EQ(s.system->core()->evaluation_state, 4);
}

// A parametric curve given without a transform is only read again: the host
// changed the curve, the point held at a distance from it follows the new
// curve, and the curve itself is sent no transform. The curve is a kernel
// arc over the upper half, so the distance from a point above it is the
// distance from the centre less the radius.
TEST_F(moves_and_changes, a_parametric_curve_without_a_transform_is_only_read_again)
{
    const double pi = std::acos(-1.0);
    for (int fixed : {1, 0}) {
        SCOPED_TRACE(fixed);
        gcArc_w arc(mgPoint_c(0, 0, 0), 3.0, 0.0, pi);
        sketch_builder s;
        parametric_record* record = nullptr;
        g_node* c = s.add_open_curve(&arc, pi, &record);
        g_node* p = s.add_point(0.5, 4.2);
        if (fixed)
            s.fix(c);
        d_node* d = s.distance_to_curve(p, c, 1.0, 1.45);
        ASSERT_NE(d, nullptr);
        s.evaluate();
        const point& at = s.record<point>(1);
        ASSERT_NEAR(std::hypot(at.x, at.y) - 3.0, 1.0, 1e-7);
        arc = gcArc_w(mgPoint_c(0.5, 0.25, 0), 3.0, 0.0, pi);
        regenerated.clear();
        transforms.clear();
        double (*no_move[1])[3] = {nullptr};
        SOLVmove_evaluate(s.system, 16, 1, &c, no_move, nullptr, nullptr);
        EXPECT_GT(regenerated[record], 0) << "read again";
        EXPECT_EQ(transforms[record], 0) << "not transformed";
        EXPECT_NEAR(std::hypot(at.x - 0.5, at.y - 0.25) - 3.0, 1.0, 1e-7) << "the point follows the new curve";
        EXPECT_EQ(s.status(d), D_SOLVED);
    }
}

TEST_F(moves_and_changes, a_changed_value_is_solved_again_only_where_it_reaches)
{
    sketch_builder s;
    g_node* f1 = s.add_point(0.0, 0.0);
    g_node* p1 = s.add_point(3.0, 4.0);
    g_node* f2 = s.add_point(20.0, 0.0);
    g_node* p2 = s.add_point(23.0, 4.0);
    s.fix(f1);
    s.fix(f2);
    d_node* d1 = s.distance(f1, p1, 5.0);
    d_node* d2 = s.distance(f2, p2, 5.0);
    ASSERT_TRUE(d1 && d2);
    s.evaluate();
    system_core& core = *s.system->core();
    auto* record = static_cast<dimension*>(d1->end_object->application_dimension);
    record->value = 6.0;
    SOLVchanged(s.system, d1, CHANGED_UNTIL_EVALUATE);
    EXPECT_EQ(core.saved_values_state, 1);
    EXPECT_EQ(d1->change_level, CHANGED_UNTIL_EVALUATE);
    // The same longevity again is recorded once.
    const int incremental = core.incremental_state;
    SOLVchanged(s.system, d1, CHANGED_UNTIL_EVALUATE);
    EXPECT_EQ(core.saved_values_state, 1);
    EXPECT_EQ(core.incremental_state, incremental);

    transforms.clear();
    EXPECT_EQ(s.system->re_evaluate(0, nullptr, 0, ZEM_STANDARD_SOLVE), 1);
    EXPECT_NEAR(distance_between(s.record<point>(0), s.record<point>(1)), 6.0, 1e-8);
    EXPECT_NEAR(distance_between(s.record<point>(2), s.record<point>(3)), 5.0, 1e-12);
    EXPECT_GT(transforms[&s.record<point>(1)], 0) << "the reached point was solved again";
    EXPECT_EQ(transforms[&s.record<point>(3)], 0) << "the other part kept its solution";
    EXPECT_EQ(s.status(d1), D_SOLVED);
    // The mark lasts until the next evaluation.
    EXPECT_EQ(d1->change_level, CHANGED_UNTIL_EVALUATE);
    EXPECT_EQ(core.saved_values_state, 1);
    s.evaluate();
    EXPECT_EQ(d1->change_level, 2);
    EXPECT_EQ(core.saved_values_state, 0);
    EXPECT_NEAR(distance_between(s.record<point>(0), s.record<point>(1)), 6.0, 1e-8);
}

TEST_F(moves_and_changes, a_change_until_re_evaluate_ends_with_the_re_evaluation)
{
    sketch_builder s;
    d_node* d = nullptr;
    ASSERT_NE(s.point_at_distance_from_origin(d), nullptr);
    system_core& core = *s.system->core();
    static_cast<dimension*>(d->end_object->application_dimension)->value = 4.0;
    SOLVchanged(s.system, d, CHANGED_UNTIL_RE_EVALUATE);
    EXPECT_EQ(core.saved_values_state, 2);
    EXPECT_EQ(s.re_evaluate(), 1);
    EXPECT_NEAR(distance_between(s.record<point>(0), s.record<point>(1)), 4.0, 1e-8);
    EXPECT_EQ(core.saved_values_state, 0);
    EXPECT_EQ(d->change_level, 2);
}

}  // namespace
