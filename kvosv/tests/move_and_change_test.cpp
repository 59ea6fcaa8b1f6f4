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
#include "sketch_families.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

std::map<void*, int> transforms;
// Counts the transforms sent to each record and applies them as the default host does.
int count_transform(zem_matrix m, void* g)
{
    ++transforms[g];
    return ZEM_transform(m, g);
}

std::map<void*, int> value_reads;
// Counts the reads of each dimension's value (a node solved again reads the
// values of the constraints that place it).
double count_value_read(void* d)
{
    ++value_reads[d];
    return ZEM_dimension_value(d);
}

std::map<void*, int> regenerated;
void count_regenerate(void* curve)
{
    ++regenerated[curve];
    ZEM_parametric_regenerate(curve);
}

// A triangulated strip of n points, drawn off its solution by fraction; with
// loose_end its far point keeps one distance only; with extra_a >= 0 a
// distance more between extra_a and extra_b, or that one of the strip's own
// scaled, by factor.
point_sketch varied_strip(int n, double fraction, bool loose_end, int extra_a, int extra_b, double factor)
{
    point_sketch f = triangulated_strip(n, 1.0, fraction);
    if (loose_end)
        f.links.erase(std::remove_if(f.links.begin(), f.links.end(),
                                     [n](const point_sketch::link& l) { return l.a == n - 1 && l.b == n - 3; }),
                      f.links.end());
    if (extra_a >= 0) {
        auto own = std::find_if(f.links.begin(), f.links.end(),
                                [&](const point_sketch::link& l) { return l.a == extra_a && l.b == extra_b; });
        if (own != f.links.end())
            own->value *= factor;
        else
            f.links.push_back({extra_a, extra_b, f.length(extra_a, extra_b) * factor});
    }
    return f;
}

class moves_and_changes : public ::testing::Test {
protected:
    void SetUp() override
    {
        transforms.clear();
        value_reads.clear();
        regenerated.clear();
        zem_callbacks().transform = count_transform;
        zem_callbacks().dimension_value = count_value_read;
        zem_callbacks().parametric_regenerate = count_regenerate;
    }
    void TearDown() override
    {
        zem_callbacks().transform = ZEM_transform;
        zem_callbacks().dimension_value = ZEM_dimension_value;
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


// A triangulated strip (point i at distances to points i - 1 and i - 2, the
// first two fixed) with one distance edited and marked changed until the next
// evaluation, re-evaluated on the kept analysis twice (the second edit of the
// same distance is recorded once and needs no new search for what it
// reaches). The edit reaches the later point of the edited distance and every
// point after it: only those are solved again (they alone read their values
// again) and, for a strip drawn at its solution, only those are sent a
// transform (one drawn off it has every point sent back to its drawn place
// and on again: the previous results go back to the host for undo). The
// result is the one a fresh evaluation finds, with the constraint statuses it
// finds, and the geometry statuses of the same re-evaluation solving every
// node (a twin strip whose edit lasts only until the re-evaluation); both
// report every geometry and dimension status that a fresh evaluation of the
// same edit reports (a strip left under defined at its far end keeps that
// end under defined); the fresh evaluation clears the mark.
TEST_F(moves_and_changes, an_edited_strip_is_solved_again_from_the_edit_on)
{
    const int n = 12;
    struct edit {
        const char* name;
        int later, earlier;  // the edited distance
        double fraction;     // how far the strip is drawn off its solution
        bool loose_end = false;  // the far end keeps one distance only
        // A distance more between points the strip already holds (over
        // defined), or one of the strip's own distances scaled (a point not
        // consistent, or one that the edit makes consistent).
        int extra_a = -1, extra_b = -1;
        double extra_factor = 1.0;
        double edit_factor = 1.002;
        // The status of that distance's first point before and after the edit.
        g_node_status before = G_UNKNOWN, after = G_UNKNOWN;
        bool held = true;  // false: the strip is left not consistent
    };
    const edit edits[] = {
        {"far end", n - 1, n - 2, 0.005},
        {"far end, drawn at its solution", n - 1, n - 3, 0.0},
        {"middle", 6, 4, 0.005},
        {"middle, drawn at its solution", 7, 6, 0.0},
        {"start", 2, 1, 0.005},
        {"start, drawn at its solution", 2, 0, 0.0},
        {"middle, the far end loose", 6, 4, 0.005, true},
        {"start, the far end loose", 2, 1, 0.005, true},
        {"far end, the start over defined", n - 1, n - 2, 0.005, false, 3, 0, 1.0, 1.002, G_OVER_DEFINED,
         G_OVER_DEFINED},
        {"far end, the start over defined off its value", n - 1, n - 2, 0.005, false, 3, 0, 1.05, 1.002,
         G_OVER_DEFINED, G_OVER_DEFINED},
        {"start, the far end over defined", 2, 1, 0.005, false, n - 1, n - 4, 1.0, 1.002, G_OVER_DEFINED,
         G_OVER_DEFINED},
        {"far end, the start not consistent", n - 1, n - 2, 0.005, false, 3, 2, 3.0, 1.002, G_NOT_CONSISTENT,
         G_NOT_CONSISTENT, false},
        {"middle, the start not consistent", 7, 6, 0.005, false, 3, 2, 3.0, 1.002, G_NOT_CONSISTENT,
         G_NOT_CONSISTENT, false},
        {"start, a point not consistent until the edit", 2, 1, 0.005, false, 3, 1, 2.01, 1.05, G_NOT_CONSISTENT,
         G_WELL_DEFINED},
        {"start, a point not consistent until the edit, the far end loose", 2, 1, 0.005, true, 3, 1, 2.01, 1.05,
         G_NOT_CONSISTENT, G_WELL_DEFINED},
    };
    struct strip {
        sketch_builder s;
        std::vector<g_node*> points;
        std::vector<d_node*> distances;
    };
    for (const edit& e : edits) {
        SCOPED_TRACE(e.name);
        const point_sketch f = varied_strip(n, e.fraction, e.loose_end, e.extra_a, e.extra_b, e.extra_factor);
        std::size_t k = 0;
        while (k < f.links.size() && !(f.links[k].a == e.later && f.links[k].b == e.earlier))
            ++k;
        ASSERT_LT(k, f.links.size());
        strip ours, twin, fresh;
        for (strip* t : {&ours, &twin, &fresh}) {
            t->s.add_point_sketch(f.drawn, f.links, t->points, t->distances);
            t->s.evaluate();
            if (e.extra_a >= 0) {
                EXPECT_EQ(t->s.status(t->points[e.extra_a]), e.before) << "before the edit";
            }
        }
        sketch_builder& s = ours.s;
        auto record_of = [](d_node* d) { return static_cast<dimension*>(d->end_object->application_dimension); };
        system_core& core = *s.system->core();
        for (int pass : {1, 2}) {
            SCOPED_TRACE(pass);
            for (strip* t : {&ours, &twin, &fresh})
                record_of(t->distances[k])->value *= e.edit_factor;
            SOLVchanged(s.system, ours.distances[k], CHANGED_UNTIL_EVALUATE);
            if (e.held) {
                EXPECT_EQ(core.incremental_state, pass == 1 ? 0 : 1) << "recorded once";
            }
            SOLVchanged(twin.s.system, twin.distances[k], CHANGED_UNTIL_RE_EVALUATE);
            transforms.clear();
            value_reads.clear();
            EXPECT_EQ(s.system->re_evaluate(0, nullptr, 0, ZEM_STANDARD_SOLVE), 1);
            if (e.held) {
                EXPECT_EQ(core.incremental_state, 1);
            }
            if (e.fraction == 0.0) {
                for (int j = 2; j < n; ++j)
                    EXPECT_EQ(transforms[&s.record<point>(j)] > 0, j >= e.later) << "point " << j;
            }
            if (pass == 2 && e.held) {
                int kept_most = 0, solved_least = 1 << 30;
                for (std::size_t j = 0; j < ours.distances.size(); ++j) {
                    const int reads = value_reads[record_of(ours.distances[j])];
                    if (f.links[j].a >= e.later)
                        solved_least = std::min(solved_least, reads);
                    else
                        kept_most = std::max(kept_most, reads);
                }
                EXPECT_LT(kept_most, solved_least) << "only the reached points read their values again";
            }
            EXPECT_EQ(twin.s.system->re_evaluate(0, nullptr, 0, ZEM_STANDARD_SOLVE), 1);
            fresh.s.evaluate();
            for (int j = 0; j < n; ++j) {
                EXPECT_NEAR(s.record<point>(j).x, twin.s.record<point>(j).x, 1e-10) << "point " << j;
                EXPECT_NEAR(s.record<point>(j).y, twin.s.record<point>(j).y, 1e-10) << "point " << j;
                const g_node_status expected = fresh.s.status(fresh.points[j]);
                if (e.extra_a < 0) {
                    EXPECT_EQ(expected, j < 2                     ? G_FIXED
                                        : e.loose_end && j == n - 1 ? G_UNDER_DEFINED
                                                                    : G_WELL_DEFINED)
                        << "point " << j;
                } else if (j == e.extra_a) {
                    EXPECT_EQ(expected, e.after) << "point " << j;
                }
                EXPECT_EQ(s.status(ours.points[j]), expected) << "point " << j;
                EXPECT_EQ(twin.s.status(twin.points[j]), expected) << "point " << j;
            }
            for (std::size_t j = 0; j < ours.distances.size(); ++j) {
                const d_node_status expected = fresh.s.status(fresh.distances[j]);
                EXPECT_EQ(s.status(ours.distances[j]), expected) << "distance " << j;
                EXPECT_EQ(twin.s.status(twin.distances[j]), expected) << "distance " << j;
            }
        }
        std::vector<point> at;
        std::vector<int> d_statuses;
        for (int j = 0; j < n; ++j)
            at.push_back(s.record<point>(j));
        for (d_node* d : ours.distances)
            d_statuses.push_back(s.status(d));
        if (e.held) {
            EXPECT_NEAR(distance_between(s.record<point>(e.later), s.record<point>(e.earlier)),
                        record_of(ours.distances[k])->value, 1e-10);
        }
        EXPECT_EQ(ours.distances[k]->change_level, CHANGED_UNTIL_EVALUATE);
        EXPECT_EQ(core.saved_values_state, 1);
        s.evaluate();
        EXPECT_EQ(ours.distances[k]->change_level, 2);
        EXPECT_EQ(core.saved_values_state, 0);
        for (int j = 0; j < n; ++j) {
            EXPECT_NEAR(s.record<point>(j).x, at[j].x, 1e-10) << "point " << j;
            EXPECT_NEAR(s.record<point>(j).y, at[j].y, 1e-10) << "point " << j;
        }
        for (std::size_t j = 0; j < ours.distances.size(); ++j)
            EXPECT_EQ(s.status(ours.distances[j]), d_statuses[j]) << "distance " << j;
    }
}

// A re-evaluation without the full flag that cannot keep the analysis (the
// sketch was never evaluated, or an edit reset it) analyses afresh and
// answers 0: with no classes to keep, it reports every geometry and
// dimension status, and every position, that a fresh evaluation reports, for
// a strip well defined, left under defined at its far end, over defined at
// its start, or not consistent there.
TEST_F(moves_and_changes, a_re_evaluation_that_analyses_afresh_classifies_as_an_evaluation)
{
    const int n = 10;
    struct strip_case {
        const char* name;
        bool loose_end;
        int extra_a, extra_b;  // a distance more, or one of the strip's own scaled
        double extra_factor;
        g_node_status extra_status;  // the status of extra_a
    };
    const strip_case cases[] = {
        {"well defined", false, -1, -1, 1.0, G_UNKNOWN},
        {"the far end loose", true, -1, -1, 1.0, G_UNKNOWN},
        {"the start over defined", false, 3, 0, 1.0, G_OVER_DEFINED},
        {"the start not consistent", false, 3, 2, 3.0, G_NOT_CONSISTENT},
    };
    for (const strip_case& c : cases)
        for (bool edited : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(edited ? "after a resetting edit" : "never evaluated");
            const point_sketch f = varied_strip(n, 0.005, c.loose_end, c.extra_a, c.extra_b, c.extra_factor);
            sketch_builder ours, fresh;
            std::vector<g_node*> our_points, fresh_points;
            std::vector<d_node*> our_distances, fresh_distances;
            ours.add_point_sketch(f.drawn, f.links, our_points, our_distances);
            fresh.add_point_sketch(f.drawn, f.links, fresh_points, fresh_distances);
            if (edited) {
                ours.evaluate();
                ours.system->reset(0);
            }
            EXPECT_EQ(ours.system->re_evaluate(0, nullptr, 0, ZEM_STANDARD_SOLVE), 0);
            fresh.evaluate();
            for (int j = 0; j < n; ++j) {
                const g_node_status expected = fresh.status(fresh_points[j]);
                if (c.extra_a < 0) {
                    EXPECT_EQ(expected, j < 2                    ? G_FIXED
                                        : c.loose_end && j == n - 1 ? G_UNDER_DEFINED
                                                                    : G_WELL_DEFINED)
                        << "point " << j;
                } else if (j == c.extra_a) {
                    EXPECT_EQ(expected, c.extra_status) << "point " << j;
                }
                EXPECT_EQ(ours.status(our_points[j]), expected) << "point " << j;
                EXPECT_NEAR(ours.record<point>(j).x, fresh.record<point>(j).x, 1e-10) << "point " << j;
                EXPECT_NEAR(ours.record<point>(j).y, fresh.record<point>(j).y, 1e-10) << "point " << j;
            }
            for (std::size_t j = 0; j < our_distances.size(); ++j)
                EXPECT_EQ(ours.status(our_distances[j]), fresh.status(fresh_distances[j])) << "distance " << j;
            // The next re-evaluation keeps the analysis and the classes.
            EXPECT_EQ(ours.system->re_evaluate(0, nullptr, 0, ZEM_STANDARD_SOLVE), 1);
            for (int j = 0; j < n; ++j)
                EXPECT_EQ(ours.status(our_points[j]), fresh.status(fresh_points[j])) << "point " << j;
        }
}

// An undo between two incremental re-evaluations brings the previous results
// back; the next re-evaluation of the edited strip still ends where a fresh
// evaluation does.
TEST_F(moves_and_changes, an_undo_between_edits_leaves_no_stale_solution)
{
    const int n = 10;
    const point_sketch f = triangulated_strip(n, 1.0);
    sketch_builder s;
    std::vector<g_node*> points;
    std::vector<d_node*> distances;
    s.add_point_sketch(f.drawn, f.links, points, distances);
    s.evaluate();
    d_node* d = distances.back();
    auto* record = static_cast<dimension*>(d->end_object->application_dimension);
    for (int edit = 0; edit < 3; ++edit) {
        record->value *= 1.003;
        SOLVchanged(s.system, d, CHANGED_UNTIL_EVALUATE);
        EXPECT_EQ(s.system->re_evaluate(0, nullptr, 0, ZEM_STANDARD_SOLVE), 1);
        if (edit == 1)
            SOLVundoEval(s.system);
    }
    std::vector<point> at;
    for (int j = 0; j < n; ++j)
        at.push_back(s.record<point>(j));
    for (std::size_t k = 0; k < f.links.size(); ++k)
        EXPECT_NEAR(distance_between(s.record<point>(f.links[k].a), s.record<point>(f.links[k].b)),
                    static_cast<dimension*>(distances[k]->end_object->application_dimension)->value, 1e-10)
            << "distance " << k;
    s.evaluate();
    for (int j = 0; j < n; ++j) {
        EXPECT_NEAR(s.record<point>(j).x, at[j].x, 1e-10) << "point " << j;
        EXPECT_NEAR(s.record<point>(j).y, at[j].y, 1e-10) << "point " << j;
    }
}

// Through the export the re-evaluation is the full one (every node solved
// again after a perturbed pass). A change until the re-evaluation ends with
// it; a change until the next evaluation lasts through every re-evaluation
// and ends with the evaluation.
TEST_F(moves_and_changes, a_change_mark_lasts_as_its_longevity_says)
{
    struct row {
        ZEM_changed_longevity longevity;
        int marked;  // the saved-values state the change makes
        int kept;    // whether the mark outlives the re-evaluations
    };
    for (const row& r : {row{CHANGED_UNTIL_RE_EVALUATE, 2, 0}, row{CHANGED_UNTIL_EVALUATE, 1, 1}}) {
        SCOPED_TRACE(r.longevity);
        sketch_builder s;
        d_node* d = nullptr;
        ASSERT_NE(s.point_at_distance_from_origin(d), nullptr);
        system_core& core = *s.system->core();
        static_cast<dimension*>(d->end_object->application_dimension)->value = 4.0;
        SOLVchanged(s.system, d, r.longevity);
        EXPECT_EQ(core.saved_values_state, r.marked);
        for (int pass : {1, 2}) {
            SCOPED_TRACE(pass);
            EXPECT_EQ(s.re_evaluate(), 1);
            EXPECT_NEAR(distance_between(s.record<point>(0), s.record<point>(1)), 4.0, 1e-8);
            EXPECT_EQ(d->change_level, r.kept ? static_cast<int>(r.longevity) : 2);
            EXPECT_EQ(core.saved_values_state, r.kept ? r.marked : 0);
            EXPECT_EQ(s.status(d), D_SOLVED);
        }
        s.evaluate();
        EXPECT_EQ(d->change_level, 2);
        EXPECT_EQ(core.saved_values_state, 0);
    }
}

}  // namespace
