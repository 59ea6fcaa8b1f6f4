// Dragging through the SOLV exports: a dragged point follows its target as
// far as its constraints allow, a specific drag reports whether the target
// was reached, fixed geometry cannot be dragged, a second drag of the same
// geometry re-uses the analysis, aborts leave the sketch as it was or every
// status unknown, and a drag that reaches a numeric part is solved there on
// the optimality system.

#include "gcCurve_w.h"
#include "interface/callbacks.h"
#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "model/abort_poll.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/r_node.h"
#include "model/system_core.h"
#include "model/vector2.h"
#include "model/transform2.h"
#include "model/system_state.h"
#include "model/node_geometry.h"
#include "sketch_builder.h"
#include "sketch_families.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int drag_specific = 4;

int polls = 0;
int abort_from = 0;
int scripted_abort()
{
    ++polls;
    return abort_from && polls >= abort_from ? 1 : 0;
}

// The radii the drag sends to each circle record, sent on as the default host does.
std::map<void*, int> radii_sent;
int count_radius(double r, void* g)
{
    ++radii_sent[g];
    return ZEM_set_radius(r, g);
}

// A translation by (dx, dy) as the host gives it.
struct translation {
    translation(double dx, double dy) : m{{1.0, 0.0, dx}, {0.0, 1.0, dy}, {0.0, 0.0, 1.0}} {}
    double m[3][3];
};

// A turn by 0.3 with a shift by (1, 2), as a one-entry matrix array.
struct turn_and_shift {
    turn_and_shift()
        : m{{std::cos(0.3), std::sin(0.3), 1.0}, {-std::sin(0.3), std::cos(0.3), 2.0}, {0.0, 0.0, 1.0}}, matrices{m}
    {
    }
    double m[3][3];
    double (*matrices[1])[3];
};

class drag : public ::testing::Test {
protected:
    void SetUp() override
    {
        polls = abort_from = 0;
        zem_callbacks().abort = scripted_abort;
    }
    void TearDown() override
    {
        zem_callbacks().abort = ZEM_abort;
        zem_callbacks().set_radius = ZEM_set_radius;
        abort_poll(1);
    }
    // SOLVdrag of one geometry by (dx, dy).
    int drag_by(sketch_builder& s, g_node* g, double dx, double dy, int flags = 0)
    {
        translation t(dx, dy);
        return SOLVdrag(s.system, flags, 1, &g, nullptr, t.m);
    }
    // The point (3, 4) at 5 from the fixed points (0, 0) and (6, 0), evaluated.
    static g_node* point_fixed_by_two_distances(sketch_builder& s, d_node*& a, d_node*& b)
    {
        g_node* f = s.add_point(0.0, 0.0);
        g_node* g = s.add_point(6.0, 0.0);
        g_node* p = s.add_point(3.0, 4.0);
        s.fix(f);
        s.fix(g);
        a = s.distance(f, p, 5.0);
        b = s.distance(g, p, 5.0);
        s.evaluate();
        return p;
    }
    // A free rigid set of the points p (1, 0) and q (2, 0), evaluated.
    static g_node* free_set_of_two_points(sketch_builder& s, g_node*& p, g_node*& q)
    {
        g_node* set = s.add_set();
        p = s.add_point(1.0, 0.0);
        q = s.add_point(2.0, 0.0);
        s.add_to_set(p, set);
        s.add_to_set(q, set);
        s.evaluate();
        return set;
    }
    // The fixed point (0, 0) and a free set of the point (1, 0) and the line
    // x = 2 (records 2 and 3), the point held 1 from the fixed one by d when
    // held, evaluated.
    static g_node* set_of_a_point_and_a_line(sketch_builder& s, bool held, d_node*& d)
    {
        g_node* f = s.add_point(0.0, 0.0);
        s.fix(f);
        g_node* set = s.add_set();
        g_node* p = s.add_point(1.0, 0.0);
        s.add_to_set(p, set);
        s.add_to_set(s.add_line(2.0, 0.0, 0.0, 1.0), set);
        d = held ? s.distance(f, p, 1.0) : nullptr;
        s.evaluate();
        return set;
    }
    // The line y = 0 with a point Q (2, 0) on it 5 from the fixed F = (2, 5),
    // evaluated; on is Q's coincidence, away its distance.
    static g_node* line_with_a_point_held_apart(sketch_builder& s, d_node*& on, d_node*& away)
    {
        g_node* f = s.add_point(2.0, 5.0);
        g_node* l = s.add_line(0.0, 0.0, 1.0, 0.0);
        g_node* q = s.add_point(2.0, 0.0);
        s.fix(f);
        on = s.constrain(ZEM_COINCIDENT, q, l);
        away = s.distance(q, f, 5.0);
        s.evaluate();
        return l;
    }
    // A drag of p by (0.1, 0) aborted at each poll after the entry's and
    // before the last (which comes after the drag finished; its answer is
    // not used): the evaluation is abandoned with its holds, every status
    // unknown.
    void expect_later_aborts_abandon(sketch_builder& s, g_node* p, d_node* d, int geometries)
    {
        polls = 0;
        ASSERT_EQ(drag_by(s, p, 0.1, 0.0), 1);
        const int total = polls;
        ASSERT_GT(total, 3);
        for (int at = 3; at < total; ++at) {
            SCOPED_TRACE(at);
            s.evaluate();
            polls = 0;
            abort_from = at;
            EXPECT_EQ(drag_by(s, p, 0.1, 0.0), 0);
            abort_from = 0;
            abort_poll(1);
            EXPECT_EQ(s.status(d), D_UNKNOWN);
            EXPECT_EQ(s.status(p), G_UNKNOWN);
            EXPECT_EQ(s.system->core()->internal_d_node_list.count(), 0) << "the drag edge went";
            EXPECT_EQ(s.system->core()->geometry_list.count(), geometries) << "no partner left";
            EXPECT_FALSE(p->is_fixed()) << "no hold left it fixed";
        }
    }
    // The fixed point F (0, 0), the fixed floor y = -3 and wall x = -6, and
    // an ellipse (record 3, both radii free) 0.5 from F and tangent to the
    // lines the bits of tangents name (1 the floor, 2 the wall), placed by
    // the numeric solver and evaluated; constraints gets the distance, then
    // the tangencies.
    static g_node* numeric_ellipse(sketch_builder& s, int tangents, std::vector<d_node*>& constraints)
    {
        g_node* f = s.add_point(0.0, 0.0);
        g_node* lines[2] = {s.add_line(0.0, -3.0, 1.0, 0.0), s.add_line(-6.0, 0.0, 0.0, 1.0)};
        for (g_node* g : {f, lines[0], lines[1]})
            s.fix(g);
        g_node* e = s.add_ellipse(1.0, 1.0, 1.0, 0.2, 3.0, 1.5);
        constraints = {s.distance(f, e, 0.5)};
        for (int i = 0; i < 2; ++i)
            if (tangents & (1 << i))
                constraints.push_back(s.constrain(ZEM_TANGENT, lines[i], e));
        SOLVuseNumericalSolving(s.system, 1);
        s.evaluate();
        return e;
    }
    // The family sketch's distances but those left out.
    static std::vector<point_sketch::link> without(const point_sketch& f,
                                                   const std::vector<std::pair<int, int>>& left_out)
    {
        std::vector<point_sketch::link> links;
        for (const point_sketch::link& l : f.links)
            if (std::find(left_out.begin(), left_out.end(), std::pair{l.a, l.b}) == left_out.end())
                links.push_back(l);
        return links;
    }
    // The family sketch's points and the given distances, numerical solving on.
    static void add_numeric_sketch(sketch_builder& s, const point_sketch& f,
                                   const std::vector<point_sketch::link>& links, std::vector<g_node*>& points,
                                   std::vector<d_node*>& distances)
    {
        SOLVuseNumericalSolving(s.system, 1);
        s.add_point_sketch(f.drawn, links, points, distances);
    }
    // Every distance of the point sketch holds within 1e-8 and reads solved.
    static void expect_distances_hold(sketch_builder& s, const std::vector<point_sketch::link>& links,
                                      const std::vector<d_node*>& distances)
    {
        for (std::size_t k = 0; k < links.size(); ++k) {
            const point& a = s.record<point>(links[k].a);
            const point& b = s.record<point>(links[k].b);
            EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), links[k].value, 1e-8) << k;
            EXPECT_EQ(s.status(distances[k]), D_SOLVED) << k;
        }
    }
    // The first form through the dimension system: whether the analysis was re-used.
    int reused_drag(sketch_builder& s, g_node* g, double dx, double dy)
    {
        translation t(dx, dy);
        ZEM_drag_res result = ZEM_DRAG_FAILED;
        return s.system->transform_and_evaluate(1, &g, t.m, nullptr, ZEM_DRAG_POSSIBLE, &result,
                                                ZEM_MINIMUM_MOVE_SOLVE);
    }
};

TEST_F(drag, a_point_held_at_a_distance_ends_on_the_ray_towards_its_target)
{
    struct drag_case {
        const char* name;
        int flags;
        int answer;
    };
    for (const drag_case& c : {drag_case{"possible", 0, 1}, drag_case{"specific", drag_specific, 0},
                               drag_case{"possible_standard_mode", 16, 1}}) {
        SCOPED_TRACE(c.name);
        sketch_builder s;
        g_node* f = s.add_point(0.0, 0.0);
        g_node* p = s.add_point(3.0, 4.0);
        s.fix(f);
        d_node* d = s.distance(f, p, 5.0);
        ASSERT_NE(d, nullptr);
        s.evaluate();
        // Towards T = (10, 10): the point ends 5 from F on the ray F -> T.
        EXPECT_EQ(drag_by(s, p, 7.0, 6.0, c.flags), c.answer);
        const point& at = s.record<point>(1);
        EXPECT_NEAR(at.x, 5.0 / std::sqrt(2.0), 1e-8);
        EXPECT_NEAR(at.y, 5.0 / std::sqrt(2.0), 1e-8);
        EXPECT_EQ(s.status(d), D_SOLVED);
        EXPECT_EQ(s.status(p), G_UNDER_DEFINED);
    }
}

// A general drag whose dragged point resolves runs as a possible one: the
// point ends on the ray towards its target, and the next general drag goes
// on from the kept analysis.
TEST_F(drag, a_general_drag_of_a_resolved_point_runs_as_a_possible_one)
{
    sketch_builder s;
    d_node* d = nullptr;
    g_node* p = s.point_at_distance_from_origin(d);
    translation t(7.0, 6.0);
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        ZEM_drag_res result = ZEM_DRAG_FAILED;
        EXPECT_EQ(s.system->transform_and_evaluate(1, &p, t.m, nullptr, ZEM_DRAG_GENERAL, &result,
                                                   ZEM_MINIMUM_MOVE_SOLVE),
                  step);
        EXPECT_EQ(result, ZEM_DRAG_SUCCEEDED);
        const point& at = s.record<point>(1);
        EXPECT_NEAR(std::hypot(at.x, at.y), 5.0, 1e-8);
        EXPECT_EQ(s.status(d), D_SOLVED);
        if (step == 0) {
            EXPECT_NEAR(at.x, 5.0 / std::sqrt(2.0), 1e-8);
            EXPECT_NEAR(at.y, 5.0 / std::sqrt(2.0), 1e-8);
        }
    }
}

TEST_F(drag, a_free_point_follows_the_transform_exactly)
{
    for (int flags : {0, drag_specific}) {
        SCOPED_TRACE(flags);
        sketch_builder s;
        g_node* p = s.add_point(1.0, 2.0);
        s.evaluate();
        EXPECT_EQ(drag_by(s, p, 0.5, -1.5, flags), 1);
        const point& at = s.record<point>(0);
        EXPECT_NEAR(at.x, 1.5, 1e-12);
        EXPECT_NEAR(at.y, 0.5, 1e-12);
    }
}

// Lines: a translation drag keeps the direction even when the matrix turns;
// a line through a fixed point dragged along itself reaches what a specific
// drag asks (it may end anywhere along itself), dragged across it does not.
TEST_F(drag, lines_keep_their_direction_and_may_move_along_themselves)
{
    {
        sketch_builder s;
        g_node* l = s.add_line(0.0, 0.0, 1.0, 0.0);
        s.evaluate();
        turn_and_shift turn;
        const ZEM_drag_trans translation_only = ZEM_DT_TRANSLATION;
        ZEM_drag_res result = ZEM_DRAG_FAILED;
        s.system->transform_and_evaluate3(1, &l, turn.matrices, nullptr, &translation_only, ZEM_DRAG_SPECIFIC, &result,
                                          ZEM_MINIMUM_MOVE_SOLVE);
        EXPECT_EQ(result, ZEM_DRAG_SUCCEEDED);
        const line& at = s.record<line>(0);
        EXPECT_NEAR(at.ux, 1.0, 1e-12);
        EXPECT_NEAR(at.uy, 0.0, 1e-12);
        EXPECT_NEAR(at.y + (0.0 - at.x) * at.uy / at.ux, 2.0, 1e-12) << "moved by the translation";
    }
    struct line_case {
        const char* name;
        double dx, dy;
        int answer;
    };
    for (const line_case& c : {line_case{"along_itself", 3.0, 0.0, 1}, line_case{"across", 0.0, 1.0, 0}}) {
        SCOPED_TRACE(c.name);
        sketch_builder s;
        g_node* f = s.add_point(1.0, 0.0);
        g_node* l = s.add_line(0.0, 0.0, 1.0, 0.0);
        s.fix(f);
        ASSERT_NE(s.constrain(ZEM_COINCIDENT, f, l), nullptr);
        s.evaluate();
        EXPECT_EQ(drag_by(s, l, c.dx, c.dy, drag_specific), c.answer);
        const line& at = s.record<line>(1);
        EXPECT_NEAR((1.0 - at.x) * at.uy - (0.0 - at.y) * at.ux, 0.0, 1e-8) << "still through the fixed point";
    }
}

// A translation drag holds the line's direction by a fixed line parallel to
// it: a line through a fixed point keeps both, so a possible drag succeeds
// where it is and a specific one reports the move it could not make; a
// general drag may turn it about the point.
TEST_F(drag, a_translated_line_is_held_by_a_parallel_direction_line)
{
    for (ZEM_drag_opt option : {ZEM_DRAG_POSSIBLE, ZEM_DRAG_SPECIFIC}) {
        SCOPED_TRACE(option);
        sketch_builder s;
        g_node* f = s.add_point(1.0, 0.0);
        g_node* l = s.add_line(0.0, 0.0, 1.0, 0.0);
        s.fix(f);
        d_node* on = s.constrain(ZEM_COINCIDENT, f, l);
        s.evaluate();
        turn_and_shift turn;
        const ZEM_drag_trans translation_only = ZEM_DT_TRANSLATION;
        ZEM_drag_res result = ZEM_DRAG_FAILED;
        s.system->transform_and_evaluate3(1, &l, turn.matrices, nullptr, &translation_only, option, &result,
                                          ZEM_MINIMUM_MOVE_SOLVE);
        EXPECT_EQ(result, option == ZEM_DRAG_POSSIBLE ? ZEM_DRAG_SUCCEEDED : ZEM_DRAG_FAILED);
        const line& at = s.record<line>(1);
        EXPECT_NEAR(at.ux, 1.0, 1e-12);
        EXPECT_NEAR(at.uy, 0.0, 1e-12);
        EXPECT_NEAR(at.y, 0.0, 1e-12);
        EXPECT_EQ(s.status(on), D_SOLVED);
        g_node* direction = l->drag_second_partner();
        ASSERT_NE(direction, nullptr);
        EXPECT_TRUE(direction->is_fixed());
        vector2 d;
        direction->frustum()->direction(d, 1);
        EXPECT_NEAR(d.cross(vector2(1.0, 0.0)), 0.0, 1e-12);
        const ZEM_drag_trans general = ZEM_DT_GENERAL;
        s.system->transform_and_evaluate3(1, &l, turn.matrices, nullptr, &general, option, &result, ZEM_MINIMUM_MOVE_SOLVE);
        EXPECT_EQ(l->drag_second_partner(), nullptr) << "a general drag holds no direction";
        EXPECT_NEAR((1.0 - at.x) * at.uy - (0.0 - at.y) * at.ux, 0.0, 1e-8) << "still through the fixed point";
    }
}

// An ellipse given a new major or minor radius through the third form takes it.
TEST_F(drag, an_ellipse_takes_a_new_major_or_minor_radius)
{
    for (ZEM_drag_trans type : {ZEM_DT_MAJOR_RADIUS, ZEM_DT_MINOR_RADIUS}) {
        SCOPED_TRACE(type);
        sketch_builder s;
        g_node* e = s.add_ellipse(1.0, 1.0, 1.0, 0.0, 3.0, 1.0);
        s.evaluate();
        double (*no_move[1])[3] = {nullptr};
        double value = 2.0;
        ZEM_drag_res result = ZEM_DRAG_FAILED;
        s.system->transform_and_evaluate3(1, &e, no_move, &value, &type, ZEM_DRAG_SPECIFIC, &result,
                                          ZEM_MINIMUM_MOVE_SOLVE);
        EXPECT_EQ(result, ZEM_DRAG_SUCCEEDED);
        EXPECT_NEAR(s.record<ellipse>(0).major_radius, type == ZEM_DT_MAJOR_RADIUS ? 2.0 : 3.0, 1e-12);
        EXPECT_NEAR(s.record<ellipse>(0).minor_radius, type == ZEM_DT_MINOR_RADIUS ? 2.0 : 1.0, 1e-12);
        EXPECT_NEAR(s.record<ellipse>(0).x, 1.0, 1e-12);
    }
}

// A free circle given a new radius with its move takes both; a circle held
// by a radius dimension keeps that radius and a specific drag reports it.
TEST_F(drag, a_radius_drag_sets_the_radius_the_constraints_allow)
{
    struct radius_case {
        const char* name;
        bool held;
        int answer;
        double radius;
    };
    for (const radius_case& c : {radius_case{"free", false, 1, 3.0}, radius_case{"held", true, 0, 2.0}}) {
        SCOPED_TRACE(c.name);
        sketch_builder s;
        g_node* k = s.add_circle(1.0, 1.0, 2.0);
        if (c.held) {
            ASSERT_NE(s.radius(k, 2.0), nullptr);
        }
        s.evaluate();
        translation t(0.5, 0.0);
        double value = 3.0;
        EXPECT_EQ(SOLVdrag(s.system, drag_specific, 1, &k, &value, t.m), c.answer);
        const circle& at = s.record<circle>(0);
        EXPECT_NEAR(at.radius, c.radius, 1e-12);
        if (!c.held) {
            EXPECT_NEAR(at.x, 1.5, 1e-12) << "the move came with the radius";
        }
    }
}

// Three circles of one radius: whichever is given the new radius, it is
// set once on that circle and the others follow, each circle's record sent
// its new radius once; a class whose radius a dimension holds keeps it (no
// radius sent), and a specific drag reports that.
TEST_F(drag, equal_radius_circles_follow_the_dragged_one)
{
    struct equal_case {
        const char* name;
        int dragged;
        bool held;
        int answer;
        double radius;
    };
    for (const equal_case& c : {equal_case{"first", 0, false, 1, 3.0}, equal_case{"middle", 1, false, 1, 3.0},
                                equal_case{"last", 2, false, 1, 3.0}, equal_case{"held_at_the_first", 2, true, 0, 2.0}}) {
        SCOPED_TRACE(c.name);
        sketch_builder s;
        g_node* k[3] = {s.add_circle(0.0, 0.0, 2.0), s.add_circle(10.0, 0.0, 2.0), s.add_circle(20.0, 0.0, 2.0)};
        ASSERT_NE(s.constrain(ZEM_EQUAL_RADIUS, k[0], k[1]), nullptr);
        ASSERT_NE(s.constrain(ZEM_EQUAL_RADIUS, k[1], k[2]), nullptr);
        if (c.held) {
            ASSERT_NE(s.radius(k[0], 2.0), nullptr);
        }
        s.evaluate();
        double value = 3.0;
        double (*no_move[1])[3] = {nullptr};
        radii_sent.clear();
        zem_callbacks().set_radius = count_radius;
        EXPECT_EQ(SOLVdrag(s.system, drag_specific, 1, &k[c.dragged], &value, no_move), c.answer);
        zem_callbacks().set_radius = ZEM_set_radius;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(radii_sent[&s.record<circle>(i)], c.held ? 0 : 1) << i << ": the new radius is sent once";
            EXPECT_NEAR(s.record<circle>(i).radius, c.radius, 1e-12) << i;
            EXPECT_NEAR(s.record<circle>(i).x, 10.0 * i, 1e-12) << i;
        }
    }
}

// Radius drags of one circle go on from the kept analysis: only the drag's
// radius takes each new value, and the equal circles follow it.
TEST_F(drag, repeated_radius_drags_reuse_the_analysis)
{
    sketch_builder s;
    g_node* k[3] = {s.add_circle(0.0, 0.0, 2.0), s.add_circle(10.0, 0.0, 2.0), s.add_circle(20.0, 0.0, 2.0)};
    ASSERT_NE(s.constrain(ZEM_EQUAL_RADIUS, k[0], k[1]), nullptr);
    ASSERT_NE(s.constrain(ZEM_EQUAL_RADIUS, k[1], k[2]), nullptr);
    s.evaluate();
    int step = 0;
    for (double v : {3.0, 4.0, 2.5}) {
        SCOPED_TRACE(v);
        double value = v;
        ZEM_drag_res result = ZEM_DRAG_FAILED;
        EXPECT_EQ(s.system->transform_and_evaluate(1, &k[1], nullptr, &value, ZEM_DRAG_SPECIFIC, &result,
                                                   ZEM_MINIMUM_MOVE_SOLVE),
                  step++ > 0 ? 1 : 0);
        EXPECT_EQ(result, ZEM_DRAG_SUCCEEDED);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(s.record<circle>(i).radius, v, 1e-12) << i;
    }
}

// A circle given a move and a new radius whose centre is tied to a fixed
// circle through a concentric constraint takes the radius where it is: a
// possible drag succeeds, a specific one reports the move it could not make.
TEST_F(drag, a_circle_with_an_anchored_centre_takes_only_the_radius)
{
    for (int flags : {0, drag_specific}) {
        SCOPED_TRACE(flags);
        sketch_builder s;
        g_node* f = s.add_circle(0.0, 0.0, 1.0);
        g_node* k = s.add_circle(0.0, 0.0, 2.0);
        s.fix(f);
        ASSERT_NE(s.constrain(ZEM_CONCENTRIC, f, k), nullptr);
        s.evaluate();
        translation t(1.0, 0.5);
        double value = 3.0;
        EXPECT_EQ(SOLVdrag(s.system, flags, 1, &k, &value, t.m), flags ? 0 : 1);
        const circle& at = s.record<circle>(1);
        EXPECT_NEAR(at.x, 0.0, 1e-12);
        EXPECT_NEAR(at.y, 0.0, 1e-12);
        EXPECT_NEAR(at.radius, 3.0, 1e-12);
    }
}

// A free rigid set follows the transform with its members.
TEST_F(drag, a_free_set_moves_with_its_members)
{
    for (int flags : {0, drag_specific}) {
        SCOPED_TRACE(flags);
        sketch_builder s;
        g_node* p = nullptr;
        g_node* q = nullptr;
        g_node* set = free_set_of_two_points(s, p, q);
        EXPECT_EQ(drag_by(s, set, 1.0, 2.0, flags), 1);
        EXPECT_NEAR(s.record<point>(1).x, 2.0, 1e-12);
        EXPECT_NEAR(s.record<point>(1).y, 2.0, 1e-12);
        EXPECT_NEAR(s.record<point>(2).x, 3.0, 1e-12);
        EXPECT_NEAR(s.record<point>(2).y, 2.0, 1e-12);
    }
}

// A hold that would over-define its geometry is left out: a point its
// distances fix stays with both distances solved, a circle whose radius
// two tangent lines fix keeps it, and a circle concentric with that point
// (through a fixed point, or through one whose distance leaves the radius
// free) stays with every status as the evaluation found it. A possible drag
// answers 1, a specific one 0.
TEST_F(drag, geometry_its_constraints_fix_stays_and_keeps_its_statuses)
{
    for (int flags : {0, drag_specific}) {
        SCOPED_TRACE(flags);
        {
            sketch_builder s;
            d_node* a = nullptr;
            d_node* b = nullptr;
            g_node* p = point_fixed_by_two_distances(s, a, b);
            EXPECT_EQ(drag_by(s, p, 7.0, 6.0, flags), flags ? 0 : 1);
            EXPECT_NEAR(s.record<point>(2).x, 3.0, 1e-12);
            EXPECT_NEAR(s.record<point>(2).y, 4.0, 1e-12);
            EXPECT_EQ(s.status(a), D_SOLVED);
            EXPECT_EQ(s.status(b), D_SOLVED);
            EXPECT_EQ(s.status(p), G_WELL_DEFINED);
        }
        {
            sketch_builder s;
            g_node* low = s.add_line(0.0, 0.0, 1.0, 0.0);
            g_node* high = s.add_line(0.0, 4.0, 1.0, 0.0);
            g_node* k = s.add_circle(1.0, 2.0, 2.0);
            s.fix(low);
            s.fix(high);
            d_node* a = s.constrain(ZEM_TANGENT, low, k);
            d_node* b = s.constrain(ZEM_TANGENT, high, k);
            s.evaluate();
            translation t(0.5, 0.0);
            double value = 3.0;
            EXPECT_EQ(SOLVdrag(s.system, flags, 1, &k, &value, t.m), flags ? 0 : 1);
            EXPECT_NEAR(s.record<circle>(2).radius, 2.0, 1e-12);
            EXPECT_NEAR(s.record<circle>(2).y, 2.0, 1e-12);
            EXPECT_EQ(s.status(a), D_SOLVED);
            EXPECT_EQ(s.status(b), D_SOLVED);
        }
        {
            // A circle concentric with that point and through a fixed one,
            // or through a point one distance holds (its radius free): a
            // hold at its centre would over-define the point it is placed
            // from, whose distances then read over defined.
            for (const bool radius_free : {false, true}) {
                SCOPED_TRACE(radius_free);
                sketch_builder s;
                g_node* f = s.add_point(0.0, 0.0);
                g_node* g = s.add_point(6.0, 0.0);
                g_node* p = s.add_point(3.0, 4.0);
                g_node* q = s.add_point(-1.0, 3.0);
                g_node* k = s.add_circle(3.0, 4.0, 4.0);
                s.fix(f);
                s.fix(g);
                std::vector<d_node*> held = {s.distance(f, p, 5.0), s.distance(g, p, 5.0),
                                             s.constrain(ZEM_CONCENTRIC, p, k)};
                if (radius_free) {
                    held.push_back(s.distance(f, q, 3.0));
                    held.push_back(s.constrain(ZEM_COINCIDENT, q, k));
                } else {
                    held.push_back(s.constrain(ZEM_COINCIDENT, f, k));
                }
                s.evaluate();
                const g_node_status defined = radius_free ? G_UNDER_DEFINED : G_WELL_DEFINED;
                ASSERT_EQ(s.status(k), defined);
                const circle before = s.record<circle>(4);
                for (int step = 0; step < 2; ++step) {
                    SCOPED_TRACE(step);
                    EXPECT_EQ(drag_by(s, k, 0.5, -0.25, flags), flags ? 0 : 1);
                    const circle& at = s.record<circle>(4);
                    EXPECT_NEAR(at.x, 3.0, 1e-12);
                    EXPECT_NEAR(at.y, 4.0, 1e-12);
                    EXPECT_NEAR(at.radius, radius_free ? before.radius : 5.0, 1e-12);
                    EXPECT_EQ(s.status(k), defined);
                    EXPECT_EQ(s.status(p), G_WELL_DEFINED);
                    for (d_node* d : held)
                        EXPECT_EQ(s.status(d), D_SOLVED);
                }
            }
        }
    }
}

// A circle concentric with a point one distance holds to a fixed point is
// placed with that point as one rigid piece: dragged, it moves itself and
// takes the point with it, so that the piece keeps its concentric constraint
// wherever the distance places it (before, the circle alone moved inside
// the piece, which then ended with the concentric not holding and both read
// not changed). Twice in a row, by both options.
TEST_F(drag, a_circle_concentric_with_a_held_point_moves_with_it)
{
    for (int flags : {0, drag_specific}) {
        SCOPED_TRACE(flags);
        sketch_builder s;
        g_node* f = s.add_point(0.0, 0.0);
        g_node* p = s.add_point(0.5, 0.8);
        g_node* k = s.add_circle(0.5, 0.8, 0.9);
        s.fix(f);
        d_node* a = s.distance(f, p, 1.0);
        d_node* c = s.constrain(ZEM_CONCENTRIC, p, k);
        s.evaluate();
        ASSERT_EQ(s.status(k), G_UNDER_DEFINED);
        for (int step = 0; step < 2; ++step) {
            SCOPED_TRACE(step);
            EXPECT_EQ(drag_by(s, k, 0.01, 0.005, flags), flags ? 0 : 1);
            const point& centre = s.record<point>(1);
            const circle& at = s.record<circle>(2);
            EXPECT_NEAR(at.x, centre.x, 1e-8);
            EXPECT_NEAR(at.y, centre.y, 1e-8);
            EXPECT_NEAR(std::hypot(centre.x, centre.y), 1.0, 1e-8);
            EXPECT_NEAR(at.radius, 0.9, 1e-12);
            EXPECT_EQ(s.status(a), D_SOLVED);
            EXPECT_EQ(s.status(c), D_SOLVED);
            EXPECT_EQ(s.status(p), G_UNDER_DEFINED);
            EXPECT_EQ(s.status(k), G_UNDER_DEFINED);
        }
    }
}

// A sketch of Henneberg type I steps (20 points, seed 255, scaled by 0.1)
// with five distances left out is placed through cluster cuts; a drag
// of p13 to the left reaches a cut whose side, placed about a replica of p13,
// cannot be placed onto p13 where the drag takes it. Before, p13 ended at its
// target and the call answered 1 while p13 and the constraints of that side
// read not changed; now the drag answers failed by both options and the
// sketch stays as it was, every distance holding and solved.
TEST_F(drag, a_drag_whose_cut_side_cannot_follow_answers_failed)
{
    point_sketch f = henneberg_sketch(20, 255, 0.0);
    f.scale(0.1);
    const std::vector<std::pair<int, int>> left_out = {{2, 1}, {2, 0}, {6, 4}, {8, 4}, {16, 12}};
    const std::vector<point_sketch::link> links = without(f, left_out);
    ASSERT_EQ(links.size() + left_out.size(), f.links.size());
    for (int flags : {0, drag_specific | 16}) {
        SCOPED_TRACE(flags);
        sketch_builder s;
        std::vector<g_node*> points;
        std::vector<d_node*> distances;
        add_numeric_sketch(s, f, links, points, distances);
        s.evaluate();
        ASSERT_EQ(s.status(points[13]), G_UNDER_DEFINED);
        const point before = s.record<point>(13);
        EXPECT_EQ(drag_by(s, points[13], -0.0172, 0.0015, flags), 0);
        const point& at = s.record<point>(13);
        EXPECT_EQ(at.x, before.x);
        EXPECT_EQ(at.y, before.y);
        EXPECT_EQ(s.status(points[13]), G_UNDER_DEFINED);
        expect_distances_hold(s, links, distances);
    }
}

// A triangulated strip of 20 points with six distances left out, and a
// circle concentric with p17 through p14: the points from p13 on form a
// rigid piece that fixes the circle's radius (|p14 p17|), placed through a
// cut whose replica of the circle takes the radius from the piece. A drag
// of the circle with a new radius gave the circle the radius while the
// replica kept the piece's: the call answered 1 with p14 off the circle and
// its coincidence reading solved. Now the drag answers failed by both
// options and the sketch stays as it was.
TEST_F(drag, a_drag_whose_replica_parts_from_its_circle_answers_failed)
{
    const point_sketch f = triangulated_strip(20, 0.1, 0.005, 82);
    const std::vector<std::pair<int, int>> left_out = {{2, 0}, {3, 2}, {5, 3}, {8, 6}, {13, 12}, {13, 11}};
    const std::vector<point_sketch::link> links = without(f, left_out);
    ASSERT_EQ(links.size() + left_out.size(), f.links.size());
    for (int flags : {0, drag_specific}) {
        SCOPED_TRACE(flags);
        sketch_builder s;
        std::vector<g_node*> points;
        std::vector<d_node*> distances;
        add_numeric_sketch(s, f, links, points, distances);
        g_node* k = s.add_circle(f.drawn[17].x, f.drawn[17].y, 0.17);
        d_node* c = s.constrain(ZEM_CONCENTRIC, points[17], k);
        d_node* on = s.constrain(ZEM_COINCIDENT, points[14], k);
        s.evaluate();
        const circle before = s.record<circle>(20);
        ASSERT_NEAR(before.radius, std::sqrt(0.03), 1e-8);
        translation t(0.000625, 0.008383);
        double value = 0.16775;
        EXPECT_EQ(SOLVdrag(s.system, flags, 1, &k, &value, t.m), 0);
        const circle& at = s.record<circle>(20);
        EXPECT_EQ(at.x, before.x);
        EXPECT_EQ(at.y, before.y);
        EXPECT_EQ(at.radius, before.radius);
        const point& p = s.record<point>(14);
        EXPECT_NEAR(std::hypot(p.x - at.x, p.y - at.y), at.radius, 1e-8);
        EXPECT_EQ(s.status(c), D_SOLVED);
        EXPECT_EQ(s.status(on), D_SOLVED);
        expect_distances_hold(s, links, distances);
    }
}

// A drag leaves how far the geometry is defined as the evaluation found it:
// the dragged point one distance holds reads under defined, the point two
// distances fix reads well defined, through repeated drags.
TEST_F(drag, a_drag_keeps_the_definedness_the_evaluation_found)
{
    sketch_builder s;
    d_node* a = nullptr;
    d_node* b = nullptr;
    g_node* q = point_fixed_by_two_distances(s, a, b);
    g_node* p = s.add_point(5.0, 4.0);
    ASSERT_NE(s.distance(q, p, 2.0), nullptr);
    s.evaluate();
    ASSERT_EQ(s.status(q), G_WELL_DEFINED);
    ASSERT_EQ(s.status(p), G_UNDER_DEFINED);
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(drag_by(s, p, 0.2, 0.1), 1);
        EXPECT_EQ(s.status(q), G_WELL_DEFINED);
        EXPECT_EQ(s.status(p), G_UNDER_DEFINED);
        EXPECT_EQ(s.status(a), D_SOLVED);
    }
}

// A circle whose radius a dimension holds, at a distance from a fixed point,
// is held at its centre: it ends on the ray from the point towards the
// target, as a point does.
TEST_F(drag, a_held_circle_ends_on_the_ray_towards_its_target)
{
    for (int flags : {0, drag_specific}) {
        SCOPED_TRACE(flags);
        sketch_builder s;
        g_node* f = s.add_point(0.0, 0.0);
        g_node* k = s.add_circle(3.0, 4.0, 1.0);
        s.fix(f);
        r_node* r = s.radius(k, 1.0);
        d_node* d = s.distance(f, k, 4.0);
        s.evaluate();
        EXPECT_EQ(drag_by(s, k, 7.0, 6.0, flags), flags ? 0 : 1);
        const circle& at = s.record<circle>(1);
        EXPECT_NEAR(at.x, 5.0 / std::sqrt(2.0), 1e-8);
        EXPECT_NEAR(at.y, 5.0 / std::sqrt(2.0), 1e-8);
        EXPECT_NEAR(at.radius, 1.0, 1e-12);
        EXPECT_EQ(s.status(d), D_SOLVED);
        EXPECT_EQ(s.status(r), D_SOLVED);
    }
}

// A specific drag that goes on from the last one is measured from where the
// last one left the geometry: a free point, and a circle whose free radius
// keeps its distance from a fixed point.
TEST_F(drag, a_continued_specific_drag_reaches_from_where_the_last_one_ended)
{
    sketch_builder s;
    g_node* p = s.add_point(1.0, 2.0);
    g_node* f = s.add_point(0.0, 0.0);
    g_node* k = s.add_circle(5.0, 5.0, 1.0);
    s.fix(f);
    d_node* d = s.distance(f, k, 4.0);
    s.evaluate();
    const double kx = s.record<circle>(2).x, ky = s.record<circle>(2).y;
    for (g_node* g : {p, k}) {
        SCOPED_TRACE(g == p ? "point" : "circle");
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE(step);
            translation t(1.0, 2.0);
            ZEM_drag_res result = ZEM_DRAG_FAILED;
            EXPECT_EQ(s.system->transform_and_evaluate(1, &g, t.m, nullptr, ZEM_DRAG_SPECIFIC, &result,
                                                       ZEM_MINIMUM_MOVE_SOLVE),
                      step > 0 ? 1 : 0);
            EXPECT_EQ(result, ZEM_DRAG_SUCCEEDED);
        }
    }
    EXPECT_NEAR(s.record<point>(0).x, 4.0, 1e-12);
    EXPECT_NEAR(s.record<point>(0).y, 8.0, 1e-12);
    const circle& at = s.record<circle>(2);
    EXPECT_NEAR(at.x, kx + 3.0, 1e-8);
    EXPECT_NEAR(at.y, ky + 6.0, 1e-8);
    EXPECT_NEAR(std::hypot(at.x, at.y) - at.radius, 4.0, 1e-8);
    EXPECT_EQ(s.status(d), D_SOLVED);
}

// The drag of a node carries its copies with it, except a copy still over
// defined (status 1), which stays where it is.
TEST_F(drag, a_copy_still_over_defined_is_not_moved)
{
    for (int copy_status : {7, 1}) {
        SCOPED_TRACE(copy_status);
        sketch_builder s;
        g_node* k = s.add_circle(1.0, 2.0, 1.0);
        s.evaluate();
        system_core& core = *s.system->core();
        system_context_guard guard(core.state_record());
        core.set_node_transform_mode(1);
        g_node* copy = k->make_copy(&core.geometry_list);
        copy->status = copy_status;
        transform2 t;
        t.translate(vector2(3.0, -1.0));
        k->drag(7, &t, nullptr);
        vector2 own, copied;
        k->frustum()->position(own, 1);
        copy->frustum()->position(copied, 1);
        EXPECT_NEAR(own.x, 4.0, 1e-12);
        EXPECT_NEAR(own.y, 1.0, 1e-12);
        EXPECT_NEAR(copied.x, copy_status == 1 ? 1.0 : 4.0, 1e-12);
        EXPECT_NEAR(copied.y, copy_status == 1 ? 2.0 : 1.0, 1e-12);
        EXPECT_EQ(copy->drag_state(), 0) << "a copy made here has no drag record";
        core.reset(0);
    }
}

// A set given a turning matrix: a translation drag moves its members by the
// shift only, a general drag turns them with it.
TEST_F(drag, a_set_is_turned_only_by_a_general_drag)
{
    sketch_builder s;
    g_node* set = s.add_set();
    s.add_to_set(s.add_point(1.0, 0.0), set);
    s.add_to_set(s.add_line(0.0, 0.0, 1.0, 0.0), set);
    s.evaluate();
    turn_and_shift turn;
    const double c = std::cos(0.3), si = std::sin(0.3);
    const ZEM_drag_trans translation_only = ZEM_DT_TRANSLATION, general = ZEM_DT_GENERAL;
    ZEM_drag_res result = ZEM_DRAG_FAILED;
    s.system->transform_and_evaluate3(1, &set, turn.matrices, nullptr, &translation_only, ZEM_DRAG_SPECIFIC, &result,
                                      ZEM_MINIMUM_MOVE_SOLVE);
    EXPECT_EQ(result, ZEM_DRAG_SUCCEEDED);
    const point& p = s.record<point>(1);
    const line& l = s.record<line>(2);
    EXPECT_NEAR(p.x, 2.0, 1e-12);
    EXPECT_NEAR(p.y, 2.0, 1e-12);
    EXPECT_NEAR(l.ux, 1.0, 1e-12);
    EXPECT_NEAR(l.uy, 0.0, 1e-12);
    s.system->transform_and_evaluate3(1, &set, turn.matrices, nullptr, &general, ZEM_DRAG_SPECIFIC, &result,
                                      ZEM_MINIMUM_MOVE_SOLVE);
    EXPECT_EQ(result, ZEM_DRAG_SUCCEEDED);
    EXPECT_NEAR(p.x, 2.0 * c + 2.0 * si + 1.0, 1e-12);
    EXPECT_NEAR(p.y, -2.0 * si + 2.0 * c + 2.0, 1e-12);
    EXPECT_NEAR(l.ux, c, 1e-12);
    EXPECT_NEAR(l.uy, -si, 1e-12);
}

// The staged holds of a set, released one at a time as the analysis asks
// after each resolve loop: a set given a full transform is fixed and only
// freed (2); a general drag frees it with a direction line, and for the
// first dragged node a drag edge from an origin point of its own to a fixed
// partner (1), then removes the edge and the partner (1, the direction hold
// remains), then the direction hold (2, and the set no longer moves a
// partner); a translation holds the set at an origin point by a coincident
// partner and in its direction from the start, and releases the coincidence
// (for the first node into a drag edge, 1), the edge (1) and the direction
// (2). Nothing is left to release after (0); a fixed set has nothing to
// release at all.
TEST_F(drag, a_set_releases_its_holds_in_order)
{
    struct release {
        int answer;
        bool partner, direction;  // what the set still holds by after it
        int internal;             // internal constraints left
    };
    struct row {
        const char* name;
        int type, first;
        bool fixed;
        int staged_internal;  // internal constraints the staging made
        std::vector<release> steps;
        int flag;  // the drag data's flag word at the end
    };
    const row rows[] = {
        {"transform", 7, 1, false, 0, {{2, false, false, 0}, {0, false, false, 0}}, 1},
        {"general", 0, 1, false, 0,
         {{1, true, true, 2}, {1, false, true, 1}, {2, false, true, 0}, {0, false, true, 0}}, 0},
        {"general, not first", 0, 0, false, 0, {{1, false, true, 1}, {2, false, true, 0}, {0, false, true, 0}}, 0},
        {"translation", 1, 1, false, 2,
         {{1, true, true, 2}, {1, false, true, 1}, {2, false, true, 0}, {0, false, true, 0}}, 1},
        {"translation, not first", 1, 0, false, 2, {{1, false, true, 1}, {2, false, true, 0}, {0, false, true, 0}}, 1},
        {"fixed", 0, 1, true, 0, {{0, false, false, 0}}, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        sketch_builder s;
        g_node* set = s.add_set();
        s.add_to_set(s.add_point(1.0, 0.0), set);
        s.add_to_set(s.add_line(0.0, 0.0, 1.0, 0.0), set);
        if (r.fixed)
            s.fix(set);
        s.evaluate();
        system_core& core = *s.system->core();
        const int members = 2;
        set->prepare_drag(r.type, 2);
        set->stage_drag_freedoms(r.type);
        EXPECT_EQ(set->drag_state(), r.fixed ? 4 : 3);
        EXPECT_EQ(set->is_fixed(), r.fixed || r.type != 1 ? 1 : 0) << "fixed for the analysis";
        EXPECT_EQ(core.internal_d_node_list.count(), r.staged_internal);
        if (r.type == 1) {
            ASSERT_NE(set->drag_partner(), nullptr);
            EXPECT_EQ(set->drag_partner()->drag_count(), 0);
            ASSERT_NE(set->drag_second_partner(), nullptr);
            EXPECT_EQ(set->member_list()->count(), members + 1) << "an origin point of its own";
        }
        for (std::size_t i = 0; i < r.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const release& step = r.steps[i];
            EXPECT_EQ(set->apply_drag_option(r.type, r.first, &core.geometry_list), step.answer);
            EXPECT_EQ(set->drag_partner() != nullptr, step.partner);
            EXPECT_EQ(set->drag_second_partner() != nullptr, step.direction);
            EXPECT_EQ(core.internal_d_node_list.count(), step.internal);
            if (!r.fixed) {
                EXPECT_FALSE(set->is_fixed());
            }
            if (step.answer) {
                EXPECT_EQ(set->list(), &core.geometry_list) << "queued in the main list";
            }
        }
        EXPECT_EQ(set->drag_data->flag, r.flag);
        set->member_list()->for_each(
            [&](node_link* n) { EXPECT_EQ(static_cast<g_node*>(n)->owner_node(), set) << "no member left its set"; });
    }
}

// A set of a point and a line dragged by a turn with a shift, staged as
// above: a free set reaches the target exactly (turned by a general drag,
// only shifted by a translation); one whose point is held 1 from a fixed
// point keeps that distance and its own shape, comes nearer the target, and
// keeps its direction under a translation. Each drag goes on from where the
// last one left the set.
TEST_F(drag, a_staged_set_follows_its_drag_as_far_as_its_constraints_allow)
{
    const double c = std::cos(0.3), si = std::sin(0.3);
    for (const ZEM_drag_trans type : {ZEM_DT_GENERAL, ZEM_DT_TRANSLATION})
        for (bool held : {false, true}) {
            SCOPED_TRACE(type);
            SCOPED_TRACE(held ? "held" : "free");
            sketch_builder s;
            d_node* d = nullptr;
            g_node* set = set_of_a_point_and_a_line(s, held, d);
            const point& at = s.record<point>(2);
            const line& l = s.record<line>(3);
            turn_and_shift turn;
            for (int step = 0; step < 2; ++step) {
                SCOPED_TRACE(step);
                const double x0 = at.x, y0 = at.y, ux0 = l.ux, uy0 = l.uy;
                // Where the point is sent: turned about the origin, then shifted.
                const double tx = type == ZEM_DT_GENERAL ? c * x0 + si * y0 + 1.0 : x0 + 1.0;
                const double ty = type == ZEM_DT_GENERAL ? -si * x0 + c * y0 + 2.0 : y0 + 2.0;
                const double before = std::hypot(tx - x0, ty - y0);
                ZEM_drag_res result = ZEM_DRAG_FAILED;
                s.system->transform_and_evaluate3(1, &set, turn.matrices, nullptr, &type,
                                                  held ? ZEM_DRAG_POSSIBLE : ZEM_DRAG_SPECIFIC, &result,
                                                  ZEM_MINIMUM_MOVE_SOLVE);
                EXPECT_EQ(result, ZEM_DRAG_SUCCEEDED);
                // The line stays 1 from the point, square to the point's line.
                EXPECT_NEAR(std::fabs((at.x - l.x) * l.uy - (at.y - l.y) * l.ux), 1.0, 1e-8);
                if (type == ZEM_DT_TRANSLATION) {
                    EXPECT_NEAR(l.ux, ux0, 1e-9);
                    EXPECT_NEAR(l.uy, uy0, 1e-9);
                }
                if (held) {
                    EXPECT_NEAR(std::hypot(at.x, at.y), 1.0, 1e-8);
                    EXPECT_LT(std::hypot(tx - at.x, ty - at.y), before);
                    EXPECT_EQ(s.status(d), D_SOLVED);
                } else {
                    EXPECT_NEAR(at.x, tx, 1e-9);
                    EXPECT_NEAR(at.y, ty, 1e-9);
                }
                EXPECT_FALSE(set->is_fixed());
            }
        }
}

// A line and a circle dragged together by a turn with a shift, their holds
// staged and released: the line, and the circle dragged after it, are left
// with none, and each moves the geometry held identical to it (lines on the
// line, circles concentric with the circle, in chains) by the same transform.
// The chains end on the dragged geometry, the circles keep their radii,
// what hangs from them by other constraints (a point on the last circle, a
// point on the last line 2 from a point 1 from a fixed one) follows as those
// allow, and every constraint holds, by the first form and by a general drag.
TEST_F(drag, geometry_left_without_holds_carries_what_is_held_identical_to_it)
{
    const double c = std::cos(0.3), si = std::sin(0.3);
    auto turned = [&](double x, double y) { return std::make_pair(c * x + si * y + 1.0, -si * x + c * y + 2.0); };
    for (bool general : {false, true}) {
        SCOPED_TRACE(general ? "general" : "first form");
        sketch_builder s;
        const double drawn_x[3] = {0.0, 0.5, -1.0};
        std::vector<g_node*> lines{s.add_line(drawn_x[0], 0.0, 1.0, 0.0), s.add_line(drawn_x[1], 0.0, 1.0, 0.0),
                                   s.add_line(drawn_x[2], 0.0, -1.0, 0.0)};
        std::vector<g_node*> circles{s.add_circle(0.0, 5.0, 1.0), s.add_circle(0.0, 5.0, 2.0),
                                     s.add_circle(0.0, 5.0, 3.0)};
        g_node* on_circle = s.add_point(3.0, 5.0);
        g_node* on_line = s.add_point(2.0, 0.0);
        std::vector<d_node*> ds{s.constrain(ZEM_COINCIDENT, lines[0], lines[1]),
                                s.constrain(ZEM_COINCIDENT, lines[1], lines[2]),
                                s.constrain(ZEM_CONCENTRIC, circles[0], circles[1]),
                                s.constrain(ZEM_CONCENTRIC, circles[1], circles[2]),
                                s.constrain(ZEM_COINCIDENT, on_circle, circles[2]),
                                s.constrain(ZEM_COINCIDENT, on_line, lines[2])};
        s.evaluate();
        for (d_node* d : ds)
            ASSERT_EQ(s.status(d), D_SOLVED);
        turn_and_shift turn;
        double (*both[2])[3] = {turn.m, turn.m};
        g_node* dragged[2] = {lines[0], circles[0]};
        const ZEM_drag_trans types[2] = {ZEM_DT_GENERAL, ZEM_DT_GENERAL};
        ZEM_drag_res result = ZEM_DRAG_FAILED;
        if (general)
            s.system->transform_and_evaluate3(2, dragged, both, nullptr, types, ZEM_DRAG_SPECIFIC, &result,
                                              ZEM_MINIMUM_MOVE_SOLVE);
        else
            s.system->transform_and_evaluate(2, dragged, turn.m, nullptr, ZEM_DRAG_SPECIFIC, &result,
                                             ZEM_MINIMUM_MOVE_SOLVE);
        EXPECT_EQ(result, ZEM_DRAG_SUCCEEDED);
        const auto origin = turned(0.0, 0.0);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const line& l = s.record<line>(i);
            EXPECT_NEAR(std::fabs(l.ux * c - l.uy * si), 1.0, 1e-12) << "turned with the drag";
            EXPECT_NEAR((l.x - origin.first) * l.uy - (l.y - origin.second) * l.ux, 0.0, 1e-8) << "on the dragged line";
            const auto base = turned(drawn_x[i], 0.0);
            EXPECT_NEAR(l.x, base.first, 1e-8) << "moved with the line";
            EXPECT_NEAR(l.y, base.second, 1e-8) << "moved with the line";
            const circle& k = s.record<circle>(3 + i);
            const auto centre = turned(0.0, 5.0);
            EXPECT_NEAR(k.x, centre.first, 1e-8);
            EXPECT_NEAR(k.y, centre.second, 1e-8);
            EXPECT_NEAR(k.radius, 1.0 + i, 1e-12);
        }
        const circle& last = s.record<circle>(5);
        const point& pc = s.record<point>(6);
        EXPECT_NEAR(std::hypot(pc.x - last.x, pc.y - last.y), 3.0, 1e-8);
        const line& l = s.record<line>(2);
        const point& pl = s.record<point>(7);
        EXPECT_NEAR((pl.x - l.x) * l.uy - (pl.y - l.y) * l.ux, 0.0, 1e-8);
        for (d_node* d : ds)
            EXPECT_EQ(s.status(d), D_SOLVED);
    }
}

// A circle given a transform and a new radius is fixed for the analysis,
// then held step by step: at its centre by a partner point (the concentric
// hold, then a drag edge from a centre point of its own) and by its new
// radius. A free circle reaches the target with the radius; one whose centre
// is held apart from a fixed point ends on the ray towards the target; one
// whose centre a fixed circle anchors takes only the radius and keeps a
// partner with no concentric constraint.
TEST_F(drag, a_circle_given_a_transform_and_a_radius_is_held_in_stages)
{
    struct circle_case {
        const char* name;
        int held_by;  // 0 free, 1 at 4 from a fixed point, 2 concentric with a fixed circle
        double x, y;  // where the centre ends after the first drag
        int reached;
    };
    const double r = 6.0 / std::sqrt(2.0);
    for (const circle_case& c : {circle_case{"free", 0, 10.0, 10.0, 1}, circle_case{"held apart", 1, r, r, 0},
                                 circle_case{"anchored", 2, 0.0, 0.0, 0}})
        for (int flags : {0, drag_specific}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(flags);
            sketch_builder s;
            g_node* f = c.held_by == 2 ? s.add_circle(0.0, 0.0, 0.5) : s.add_point(0.0, 0.0);
            g_node* k = s.add_circle(c.held_by == 2 ? 0.0 : 3.0, c.held_by == 2 ? 0.0 : 4.0, 1.0);
            s.fix(f);
            d_node* d = nullptr;
            if (c.held_by == 1)
                d = s.distance(f, k, 4.0);
            if (c.held_by == 2)
                d = s.constrain(ZEM_CONCENTRIC, f, k);
            s.evaluate();
            const double x0 = s.record<circle>(1).x, y0 = s.record<circle>(1).y;
            translation t(10.0 - x0, 10.0 - y0);
            double value = 2.0;
            EXPECT_EQ(SOLVdrag(s.system, flags, 1, &k, &value, t.m), flags && !c.reached ? 0 : 1);
            const circle& at = s.record<circle>(1);
            EXPECT_NEAR(at.x, c.x, 1e-8);
            EXPECT_NEAR(at.y, c.y, 1e-8);
            EXPECT_NEAR(at.radius, 2.0, 1e-12);
            if (d) {
                EXPECT_EQ(s.status(d), D_SOLVED);
            }
            if (c.held_by == 2) {
                g_node* partner = k->drag_partner();
                ASSERT_NE(partner, nullptr);
                int concentric = 0;
                for_each_entry(partner->incidence.get(), [&](incidence_entry* e) {
                    concentric += e->constraint && e->constraint->d_type == ZEM_CONCENTRIC;
                });
                EXPECT_EQ(concentric, 0);
            }
            // Again from where it is, by (1, 0) and to radius 2.5: on the kept
            // analysis when a partner holds the circle (a circle that moves
            // itself is analysed afresh).
            translation again(1.0, 0.0);
            value = 2.5;
            ZEM_drag_res result = ZEM_DRAG_FAILED;
            EXPECT_EQ(s.system->transform_and_evaluate(1, &k, again.m, &value, ZEM_DRAG_POSSIBLE, &result,
                                                       ZEM_MINIMUM_MOVE_SOLVE),
                      c.held_by == 1 ? 1 : 0);
            EXPECT_EQ(result, ZEM_DRAG_SUCCEEDED);
            EXPECT_NEAR(at.radius, 2.5, 1e-12);
            if (c.held_by == 0) {
                EXPECT_NEAR(at.x, 11.0, 1e-8);
                EXPECT_NEAR(at.y, 10.0, 1e-8);
            }
            if (c.held_by == 1) {
                EXPECT_NEAR(std::hypot(at.x, at.y) - 2.5, 4.0, 1e-8);
            }
        }
}

// An ellipse at a distance from a fixed point and tangent to fixed lines is
// placed by a numeric part: a hold that part solves by (the drag edge, the
// direction line's parallel) stays when the staging releases the others, so
// that the part never reads a removed constraint. Each drag keeps every
// constraint and answers for the whole sketch.
TEST_F(drag, holds_a_numeric_part_solves_by_stay_in_place)
{
    for (int tangents = 1; tangents <= 3; ++tangents) {
        SCOPED_TRACE(tangents);
        sketch_builder s;
        std::vector<d_node*> constraints;
        g_node* e = numeric_ellipse(s, tangents, constraints);
        for (d_node* d : constraints)
            ASSERT_EQ(s.status(d), D_SOLVED);
        turn_and_shift t;
        const ZEM_drag_trans general = ZEM_DT_GENERAL;
        const ellipse& at = s.record<ellipse>(3);
        const double c = std::cos(0.3), si = std::sin(0.3);
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE(step);
            const double ux = c * at.ux + si * at.uy, uy = -si * at.ux + c * at.uy;
            ZEM_drag_res result = ZEM_DRAG_FAILED;
            if (step < 2)
                SOLVdrag(s.system, 0, 1, &e, nullptr, t.matrices);
            else
                s.system->transform_and_evaluate3(1, &e, t.matrices, nullptr, &general, ZEM_DRAG_POSSIBLE, &result,
                                                  ZEM_MINIMUM_MOVE_SOLVE);
            for (d_node* d : constraints)
                EXPECT_EQ(s.status(d), D_SOLVED);
            EXPECT_NEAR(at.ux, ux, 1e-8) << "turned by the drag, sense kept";
            EXPECT_NEAR(at.uy, uy, 1e-8);
        }
    }
}

// That ellipse (both radii free, placed by a numeric part) turned by 0.1
// about the fixed point by a general drag, through SOLVdrag and through the
// third form, by both drag options: the answer follows the constraints.
// Held at its centre and in its direction where the turn takes them, the
// part has no solution for one tangent turned one way: a specific drag
// answers failed and leaves the ellipse where it was, its constraints read
// solved as they hold there (they read not consistent); a possible one is
// made again with the ellipse moving itself and succeeds, as every other
// turn does, with every constraint solved. With both tangents the centre
// hold over-defines the ellipse and is left out: a specific drag stops short
// of the target, every constraint solved.
TEST_F(drag, a_turned_numeric_ellipse_answers_as_its_constraints_end)
{
    struct turn_case {
        double angle;  // as the host's matrix gives it
        int tangents;  // bit 0 the floor, bit 1 the wall
        int specific;  // a specific drag: 1 succeeds, 0 fails where it was, 2 fails short
    };
    for (const turn_case& k : {turn_case{0.1, 0, 1}, turn_case{0.1, 1, 0}, turn_case{0.1, 2, 1},
                               turn_case{0.1, 3, 2}, turn_case{-0.1, 0, 1}, turn_case{-0.1, 1, 1},
                               turn_case{-0.1, 2, 1}, turn_case{-0.1, 3, 2}})
        for (const bool third_form : {false, true})
        for (const bool specific : {false, true}) {
            SCOPED_TRACE(testing::Message() << k.angle << " tangents " << k.tangents << " third form " << third_form
                                            << " specific " << specific);
            sketch_builder s;
            std::vector<d_node*> constraints;
            g_node* e = numeric_ellipse(s, k.tangents, constraints);
            for (d_node* d : constraints)
                ASSERT_EQ(s.status(d), D_SOLVED);
            const ellipse before = s.record<ellipse>(3);
            const double c = std::cos(k.angle), si = std::sin(k.angle);
            double m[3][3] = {{c, si, 0.0}, {-si, c, 0.0}, {0.0, 0.0, 1.0}};
            int answer = 0;
            if (third_form) {
                double (*matrices[1])[3] = {m};
                const ZEM_drag_trans general = ZEM_DT_GENERAL;
                ZEM_drag_res result = ZEM_DRAG_SUCCEEDED;
                s.system->transform_and_evaluate3(1, &e, matrices, nullptr, &general,
                                                  specific ? ZEM_DRAG_SPECIFIC : ZEM_DRAG_POSSIBLE, &result,
                                                  ZEM_MINIMUM_MOVE_SOLVE);
                answer = result == ZEM_DRAG_SUCCEEDED ? 1 : 0;
            } else {
                answer = SOLVdrag(s.system, specific ? drag_specific : 0, 1, &e, nullptr, m);
            }
            const int expected = specific ? k.specific : 1;
            EXPECT_EQ(answer, expected == 1 ? 1 : 0);
            int solved = 0;
            for (d_node* d : constraints)
                solved += s.status(d) == D_SOLVED;
            EXPECT_EQ(solved, static_cast<int>(constraints.size()));
            EXPECT_EQ(s.status(e), G_UNDER_DEFINED);
            if (expected == 0) {
                const ellipse& at = s.record<ellipse>(3);
                for (const auto& [now, was] : {std::pair{at.x, before.x}, std::pair{at.y, before.y},
                                               std::pair{at.ux, before.ux}, std::pair{at.uy, before.uy},
                                               std::pair{at.major_radius, before.major_radius},
                                               std::pair{at.minor_radius, before.minor_radius}})
                    EXPECT_EQ(now, was) << "a failed drag leaves the ellipse where it was";
            }
        }
}

// A circle given a transform is held at its centre by a partner, the
// concentric hold turned into a drag edge from a centre point: a circle whose
// free radius keeps it 4 from a fixed point reaches each target of three
// drags in a row (the second and third on the kept analysis, from where the
// last one left it), by every transform type, the radius taking up the
// distance.
TEST_F(drag, a_circle_held_at_its_centre_reaches_each_target_in_turn)
{
    for (const ZEM_drag_trans type : {ZEM_DT_GENERAL, ZEM_DT_TRANSLATION, ZEM_drag_trans(7)}) {
        SCOPED_TRACE(type);
        sketch_builder s;
        g_node* f = s.add_point(0.0, 0.0);
        g_node* k = s.add_circle(3.0, 4.0, 1.0);
        s.fix(f);
        d_node* d = s.distance(f, k, 4.0);
        s.evaluate();
        ASSERT_NEAR(s.record<circle>(1).radius, 1.0, 1e-12);
        for (int step = 1; step <= 3; ++step) {
            SCOPED_TRACE(step);
            translation t(1.0, 2.0);
            double (*matrices[1])[3] = {t.m};
            ZEM_drag_res result = ZEM_DRAG_FAILED;
            EXPECT_EQ(s.system->transform_and_evaluate3(1, &k, matrices, nullptr, &type, ZEM_DRAG_SPECIFIC, &result,
                                                        ZEM_MINIMUM_MOVE_SOLVE),
                      step > 1 ? 1 : 0);
            EXPECT_EQ(result, ZEM_DRAG_SUCCEEDED);
            const circle& at = s.record<circle>(1);
            EXPECT_NEAR(at.x, 3.0 + step, 1e-8);
            EXPECT_NEAR(at.y, 4.0 + 2.0 * step, 1e-8);
            EXPECT_NEAR(std::hypot(at.x, at.y) - at.radius, 4.0, 1e-8);
            EXPECT_EQ(s.status(d), D_SOLVED);
        }
    }
}

TEST_F(drag, fixed_geometry_cannot_be_dragged)
{
    for (int flags : {0, drag_specific}) {
        SCOPED_TRACE(flags);
        sketch_builder s;
        g_node* p = s.add_point(1.0, 2.0);
        s.fix(p);
        s.evaluate();
        EXPECT_EQ(drag_by(s, p, 0.5, -1.5, flags), 0);
        EXPECT_EQ(p->drag_state(), 4);
        const point& at = s.record<point>(0);
        EXPECT_EQ(at.x, 1.0);
        EXPECT_EQ(at.y, 2.0);
    }
}

// Fixed geometry of every kind: a drag of it by either option answers 0 and
// leaves it where it was with drag state 4; staged by any drag type, it gets
// state 4, no hold, and every release answers 0.
TEST_F(drag, fixed_geometry_of_every_kind_gets_state_4_and_every_release_answers_0)
{
    struct kind_case {
        const char* name;
        g_node* (*add)(sketch_builder&);
    };
    const kind_case kinds[] = {
        {"point", [](sketch_builder& s) { return s.add_point(1.0, 2.0); }},
        {"line", [](sketch_builder& s) { return s.add_line(0.0, 1.0, 1.0, 0.0); }},
        {"circle", [](sketch_builder& s) { return s.add_circle(1.0, 1.0, 2.0); }},
        {"ellipse", [](sketch_builder& s) { return s.add_ellipse(1.0, 1.0, 1.0, 0.0, 3.0, 1.0); }},
    };
    for (const kind_case& c : kinds) {
        SCOPED_TRACE(c.name);
        for (int flags : {0, drag_specific}) {
            SCOPED_TRACE(flags);
            sketch_builder s;
            g_node* g = c.add(s);
            s.fix(g);
            s.evaluate();
            vector2 before, after;
            g->frustum()->position(before, 1);
            EXPECT_EQ(drag_by(s, g, 0.5, -1.5, flags), 0);
            EXPECT_EQ(g->drag_state(), 4);
            g->frustum()->position(after, 1);
            EXPECT_EQ(after.x, before.x);
            EXPECT_EQ(after.y, before.y);
        }
        for (int type = 0; type < 8; ++type) {
            SCOPED_TRACE(type);
            sketch_builder s;
            g_node* g = c.add(s);
            s.fix(g);
            s.evaluate();
            system_core& core = *s.system->core();
            g->prepare_drag(type, 2);
            g->stage_drag_freedoms(type);
            EXPECT_EQ(g->drag_state(), 4);
            for (int release = 0; release < 3; ++release)
                EXPECT_EQ(g->apply_drag_option(type, 1, &core.geometry_list), 0) << release;
            EXPECT_EQ(g->drag_partner(), nullptr);
            EXPECT_EQ(g->drag_second_partner(), nullptr);
            EXPECT_EQ(core.internal_d_node_list.count(), 0);
            EXPECT_EQ(core.internal_r_node_list.count(), 0);
            EXPECT_TRUE(g->is_fixed());
        }
    }
}

TEST_F(drag, a_second_drag_of_the_same_geometry_reuses_the_analysis)
{
    sketch_builder s;
    g_node* f = s.add_point(0.0, 0.0);
    g_node* p = s.add_point(3.0, 4.0);
    g_node* q = s.add_point(-3.0, 4.0);
    s.fix(f);
    s.distance(f, p, 5.0);
    s.distance(f, q, 5.0);
    s.evaluate();
    EXPECT_EQ(reused_drag(s, p, 1.0, 0.0), 0) << "the first drag analyses";
    const point& at = s.record<point>(1);
    const double first_angle = std::atan2(at.y, at.x);
    EXPECT_EQ(reused_drag(s, p, 1.0, 0.0), 1) << "the same geometry and key go on";
    EXPECT_NEAR(std::hypot(at.x, at.y), 5.0, 1e-8);
    EXPECT_LT(std::atan2(at.y, at.x), first_angle) << "the second drag moved the point on";
    EXPECT_EQ(reused_drag(s, q, 1.0, 0.0), 0) << "another geometry starts afresh";
    EXPECT_EQ(reused_drag(s, q, 1.0, 0.0), 1);
    // An evaluation removes the holds: the points stay where the drags left them.
    const point before = at;
    s.evaluate();
    EXPECT_NEAR(at.x, before.x, 1e-8);
    EXPECT_NEAR(at.y, before.y, 1e-8);
    EXPECT_EQ(reused_drag(s, q, 1.0, 0.0), 0);
}

// Geometry that moves itself (no partner holds it) is analysed afresh on
// each drag and moves on from where the last drag left it. A free circle is
// held at its centre by a partner that the drag moves: from the second drag
// on the analysis is re-used, and it moves on the same way.
TEST_F(drag, geometry_that_moves_itself_moves_on_at_each_drag)
{
    struct again_case {
        const char* name;
        int dragged;
        double x0, y0;
        int reused;  // from the second drag on
    };
    for (const again_case& c : {again_case{"line", 0, 0.0, 0.0, 0}, again_case{"circle", 1, 5.0, 5.0, 1},
                                again_case{"set", 2, 1.0, 0.0, 0}}) {
        SCOPED_TRACE(c.name);
        sketch_builder s;
        g_node* g[3] = {s.add_line(0.0, 0.0, 1.0, 0.0), s.add_circle(5.0, 5.0, 1.0), s.add_set()};
        s.add_to_set(s.add_point(1.0, 0.0), g[2]);
        s.evaluate();
        // Where the dragged geometry is: the line's point, the centre, the member.
        auto where = [&]() {
            if (c.dragged == 0)
                return std::make_pair(s.record<line>(0).x, s.record<line>(0).y);
            if (c.dragged == 1)
                return std::make_pair(s.record<circle>(1).x, s.record<circle>(1).y);
            return std::make_pair(s.record<point>(3).x, s.record<point>(3).y);
        };
        for (int step = 1; step <= 3; ++step) {
            SCOPED_TRACE(step);
            EXPECT_EQ(reused_drag(s, g[c.dragged], 1.0, 2.0), step > 1 ? c.reused : 0);
            EXPECT_NEAR(where().first, c.x0 + step, 1e-12);
            EXPECT_NEAR(where().second, c.y0 + 2.0 * step, 1e-12);
        }
    }
}

TEST_F(drag, a_drag_of_nothing_answers_after_resetting)
{
    sketch_builder empty;
    translation t(1.0, 0.0);
    EXPECT_EQ(SOLVdrag(empty.system, 0, 0, nullptr, nullptr, t.m), 0);
    EXPECT_EQ(empty.system->core()->drag_nodes, nullptr);
    sketch_builder s;
    g_node* p = s.add_point(1.0, 2.0);
    s.evaluate();
    EXPECT_EQ(SOLVdrag(s.system, 0, 0, &p, nullptr, t.m), 0);
    EXPECT_EQ(s.system->core()->drag_nodes, nullptr);
    EXPECT_EQ(s.record<point>(0).x, 1.0);
}

TEST_F(drag, aborts_leave_the_sketch_or_every_status_unknown)
{
    sketch_builder s;
    d_node* d = nullptr;
    g_node* p = s.point_at_distance_from_origin(d);
    ASSERT_EQ(s.status(d), D_SOLVED);
    // At the entry (the call's poll and the drag's own): nothing is touched.
    for (int at : {1, 2}) {
        SCOPED_TRACE(at);
        polls = 0;
        abort_from = at;
        EXPECT_EQ(drag_by(s, p, 7.0, 6.0), 0);
        abort_from = 0;
        abort_poll(1);
        EXPECT_EQ(s.record<point>(1).x, 3.0);
        EXPECT_EQ(s.status(d), D_SOLVED);
    }
    // Later: the evaluation is abandoned with its holds.
    polls = 0;
    s.evaluate();
    expect_later_aborts_abandon(s, p, d, 2);
}

// A drag analysed again without a hold that over-defined its point: an abort
// at any later poll, in either analysis, leaves every status unknown and no
// hold behind.
TEST_F(drag, aborts_in_a_drag_analysed_again_leave_every_status_unknown)
{
    sketch_builder s;
    d_node* a = nullptr;
    d_node* b = nullptr;
    g_node* p = point_fixed_by_two_distances(s, a, b);
    expect_later_aborts_abandon(s, p, a, 3);
}

// Geometry the drag holds by staged holds (fixed itself, or joined to a fixed
// partner and a direction line, for the analysis; released step by step
// between resolve loops): what the analysis placed from it follows it.
TEST_F(drag, what_is_placed_from_a_dragged_line_follows_it)
{
    struct line_case {
        const char* name;
        double c, si, dx, dy;  // the drag: a turn and a shift
    };
    for (const line_case& c : {line_case{"shifted", 1.0, 0.0, 3.0, 1.0},
                               line_case{"turned", std::cos(0.1), std::sin(0.1), 0.0, 1.0}}) {
        SCOPED_TRACE(c.name);
        sketch_builder s;
        d_node* on = nullptr;
        d_node* away = nullptr;
        g_node* l = line_with_a_point_held_apart(s, on, away);
        double m[3][3] = {{c.c, c.si, c.dx}, {-c.si, c.c, c.dy}, {0.0, 0.0, 1.0}};
        EXPECT_EQ(SOLVdrag(s.system, drag_specific, 1, &l, nullptr, m), 1) << "the line reached its target";
        const line& at = s.record<line>(1);
        EXPECT_NEAR(at.ux, c.c, 1e-9);
        EXPECT_NEAR(at.uy, -c.si, 1e-9);
        // The target line through (dx, dy).
        EXPECT_NEAR((at.x - c.dx) * at.uy - (at.y - c.dy) * at.ux, 0.0, 1e-9);
        const point& p = s.record<point>(2);
        EXPECT_NEAR((p.x - at.x) * at.uy - (p.y - at.y) * at.ux, 0.0, 1e-9) << "Q on the line";
        EXPECT_NEAR(std::hypot(p.x - 2.0, p.y - 5.0), 5.0, 1e-9);
        EXPECT_EQ(s.status(on), D_SOLVED);
        EXPECT_EQ(s.status(away), D_SOLVED);
        EXPECT_FALSE(l->is_fixed()) << "the line the analysis held fixed is free again";
    }
}

// Geometry of several kinds dragged at once, twice: a line with a point
// held on it 5 from a fixed point (staged), an ellipse with a point at its
// centre (staged) and a free point (held by its partner) each reach the
// target, and what hangs on them follows.
TEST_F(drag, geometry_of_several_kinds_dragged_together_reaches_each_target)
{
    for (int flags : {0, drag_specific}) {
        SCOPED_TRACE(flags);
        sketch_builder s;
        d_node* on = nullptr;
        d_node* away = nullptr;
        g_node* l = line_with_a_point_held_apart(s, on, away);
        g_node* e = s.add_ellipse(10.0, 10.0, 1.0, 0.0, 3.0, 1.0);
        d_node* centred = s.constrain(ZEM_CONCENTRIC, e, s.add_point(10.0, 10.0));
        g_node* k = s.add_point(-5.0, -5.0);
        s.evaluate();
        g_node* dragged[3] = {l, e, k};
        translation t(3.0, 1.0);
        for (int step = 1; step <= 2; ++step) {
            SCOPED_TRACE(step);
            EXPECT_EQ(SOLVdrag(s.system, flags, 3, dragged, nullptr, t.m), 1);
            const line& at = s.record<line>(1);
            EXPECT_NEAR(at.y + (0.0 - at.x) * at.uy / at.ux, 1.0 * step, 1e-9) << "the line";
            const point& q = s.record<point>(2);
            EXPECT_NEAR(q.y, 1.0 * step, 1e-9);
            EXPECT_NEAR(std::hypot(q.x - 2.0, q.y - 5.0), 5.0, 1e-9);
            const ellipse& o = s.record<ellipse>(3);
            const point& centre = s.record<point>(4);
            EXPECT_NEAR(o.x, 10.0 + 3.0 * step, 1e-9);
            EXPECT_NEAR(o.y, 10.0 + 1.0 * step, 1e-9);
            EXPECT_NEAR(centre.x, o.x, 1e-9);
            EXPECT_NEAR(centre.y, o.y, 1e-9);
            EXPECT_NEAR(s.record<point>(5).x, -5.0 + 3.0 * step, 1e-12);
            EXPECT_NEAR(s.record<point>(5).y, -5.0 + 1.0 * step, 1e-12);
            for (d_node* d : {on, away, centred})
                EXPECT_EQ(s.status(d), D_SOLVED);
        }
    }
}

// A line with a point held on it apart from a fixed point, dragged twice by
// a general and by a full transform (the second time from where the first
// left it), ends on the transformed line with the transformed direction and
// sense; the point stays on it at its distance, every constraint kept.
TEST_F(drag, a_line_holding_a_point_ends_where_the_transform_puts_it)
{
    const double c = std::cos(0.1), si = std::sin(0.1);
    double m[3][3] = {{c, si, 0.5}, {-si, c, 1.0}, {0.0, 0.0, 1.0}};
    double (*matrices[1])[3] = {m};
    for (const ZEM_drag_trans type : {ZEM_DT_GENERAL, ZEM_drag_trans(7)}) {
        SCOPED_TRACE(type);
        sketch_builder s;
        d_node* on = nullptr;
        d_node* away = nullptr;
        g_node* l = line_with_a_point_held_apart(s, on, away);
        // The line's target after each step: a point on it and its direction.
        double px = 0.0, py = 0.0, ux = 1.0, uy = 0.0;
        for (int step = 1; step <= 2; ++step) {
            SCOPED_TRACE(step);
            const double x = c * px + si * py + 0.5, y = -si * px + c * py + 1.0;
            const double vx = c * ux + si * uy, vy = -si * ux + c * uy;
            px = x;
            py = y;
            ux = vx;
            uy = vy;
            ZEM_drag_res result = ZEM_DRAG_FAILED;
            s.system->transform_and_evaluate3(1, &l, matrices, nullptr, &type, ZEM_DRAG_SPECIFIC, &result,
                                              ZEM_MINIMUM_MOVE_SOLVE);
            EXPECT_EQ(result, ZEM_DRAG_SUCCEEDED);
            const line& at = s.record<line>(1);
            EXPECT_NEAR(at.ux * ux + at.uy * uy, 1.0, 1e-8) << "direction and sense";
            EXPECT_NEAR((at.x - px) * at.uy - (at.y - py) * at.ux, 0.0, 1e-8) << "on the target line";
            const point& q = s.record<point>(2);
            EXPECT_NEAR((q.x - at.x) * at.uy - (q.y - at.y) * at.ux, 0.0, 1e-8) << "Q on the line";
            EXPECT_NEAR(std::hypot(q.x - 2.0, q.y - 5.0), 5.0, 1e-8);
            EXPECT_EQ(s.status(on), D_SOLVED);
            EXPECT_EQ(s.status(away), D_SOLVED);
        }
    }
}

// A translation of the line that would take it more than 5 from the fixed
// point its point is held 5 from cannot be made: the line stays where it was
// with its point, a specific drag reports it failed, a possible one that it
// went as far as it could, and every constraint reads solved.
TEST_F(drag, a_translation_a_held_point_forbids_leaves_the_line_where_it_was)
{
    for (ZEM_drag_opt option : {ZEM_DRAG_SPECIFIC, ZEM_DRAG_POSSIBLE}) {
        SCOPED_TRACE(option);
        sketch_builder s;
        d_node* on = nullptr;
        d_node* away = nullptr;
        g_node* l = line_with_a_point_held_apart(s, on, away);
        translation down(0.5, -1.0);
        double (*matrices[1])[3] = {down.m};
        const ZEM_drag_trans type = ZEM_DT_TRANSLATION;
        ZEM_drag_res result = ZEM_DRAG_FAILED;
        s.system->transform_and_evaluate3(1, &l, matrices, nullptr, &type, option, &result, ZEM_MINIMUM_MOVE_SOLVE);
        EXPECT_EQ(result, option == ZEM_DRAG_SPECIFIC ? ZEM_DRAG_FAILED : ZEM_DRAG_SUCCEEDED);
        const line& at = s.record<line>(1);
        EXPECT_NEAR(at.uy, 0.0, 1e-12);
        EXPECT_NEAR(at.y, 0.0, 1e-9) << "the line stays";
        const point& q = s.record<point>(2);
        EXPECT_NEAR(q.x, 2.0, 1e-9);
        EXPECT_NEAR(q.y, 0.0, 1e-9);
        EXPECT_EQ(s.status(on), D_SOLVED);
        EXPECT_EQ(s.status(away), D_SOLVED);
    }
}

// A translation of that line its point can follow (up by 1 or 4, a shift
// along it too) is made: the line ends on its target, keeping its direction
// by its fixed direction line, the point follows it at its distance, and
// both drag options answer succeeded (the line had stayed where it was,
// reported succeeded by a possible drag and failed by a specific one).
TEST_F(drag, a_translation_a_held_point_allows_moves_the_line_there)
{
    for (ZEM_drag_opt option : {ZEM_DRAG_POSSIBLE, ZEM_DRAG_SPECIFIC})
        for (double dy : {1.0, 4.0}) {
            SCOPED_TRACE(testing::Message() << option << " up " << dy);
            sketch_builder s;
            d_node* on = nullptr;
            d_node* away = nullptr;
            g_node* l = line_with_a_point_held_apart(s, on, away);
            translation up(0.5, dy);
            double (*matrices[1])[3] = {up.m};
            const ZEM_drag_trans type = ZEM_DT_TRANSLATION;
            ZEM_drag_res result = ZEM_DRAG_FAILED;
            s.system->transform_and_evaluate3(1, &l, matrices, nullptr, &type, option, &result,
                                              ZEM_MINIMUM_MOVE_SOLVE);
            EXPECT_EQ(result, ZEM_DRAG_SUCCEEDED);
            const line& at = s.record<line>(1);
            EXPECT_NEAR(at.ux, 1.0, 1e-12);
            EXPECT_NEAR(at.uy, 0.0, 1e-12);
            EXPECT_NEAR(at.y, dy, 1e-9) << "on its target";
            const point& q = s.record<point>(2);
            EXPECT_NEAR(q.y, dy, 1e-9) << "Q on the line";
            EXPECT_NEAR(std::hypot(q.x - 2.0, q.y - 5.0), 5.0, 1e-9);
            EXPECT_EQ(s.status(on), D_SOLVED);
            EXPECT_EQ(s.status(away), D_SOLVED);
            g_node* direction = l->drag_second_partner();
            ASSERT_NE(direction, nullptr);
            vector2 d;
            direction->frustum()->direction(d, 1);
            EXPECT_NEAR(d.cross(vector2(1.0, 0.0)), 0.0, 1e-12);
            EXPECT_FALSE(l->is_fixed());
        }
}

// An ellipse a numeric part places by its direction line's parallel (still
// holding when the drag is solved): a translation, twice, keeps its
// direction and sense; a general drag turns it by the drag's angle, sense
// kept; each drag keeps every constraint.
TEST_F(drag, a_direction_line_still_holding_gives_the_ellipse_its_direction)
{
  for (const ZEM_drag_trans type : {ZEM_DT_TRANSLATION, ZEM_DT_GENERAL}) {
    SCOPED_TRACE(type);
    sketch_builder s;
    g_node* f = s.add_point(0.0, 0.0);
    g_node* floor = s.add_line(0.0, -3.0, 1.0, 0.0);
    s.fix(f);
    s.fix(floor);
    g_node* e = s.add_ellipse(1.0, 1.0, 1.0, 0.2, 3.0, 1.5);
    std::vector<d_node*> constraints{s.distance(f, e, 0.5), s.constrain(ZEM_TANGENT, floor, e)};
    SOLVuseNumericalSolving(s.system, 1);
    s.evaluate();
    double ux = s.record<ellipse>(2).ux, uy = s.record<ellipse>(2).uy;
    turn_and_shift t;
    for (int step = 0; step < (type == ZEM_DT_GENERAL ? 1 : 2); ++step) {
        SCOPED_TRACE(step);
        if (type == ZEM_DT_GENERAL) {
            const double c = std::cos(0.3), si = std::sin(0.3);
            const double vx = c * ux + si * uy, vy = -si * ux + c * uy;
            ux = vx;
            uy = vy;
        }
        ZEM_drag_res result = ZEM_DRAG_FAILED;
        s.system->transform_and_evaluate3(1, &e, t.matrices, nullptr, &type, ZEM_DRAG_POSSIBLE, &result,
                                          ZEM_MINIMUM_MOVE_SOLVE);
        const ellipse& at = s.record<ellipse>(2);
        EXPECT_NEAR(at.ux, ux, 1e-8);
        EXPECT_NEAR(at.uy, uy, 1e-8);
        for (d_node* d : constraints)
            EXPECT_EQ(s.status(d), D_SOLVED);
    }
  }
}

// A line through a fixed point turned by a general drag turns about the
// point, and a point at a distance along it follows.
TEST_F(drag, a_line_through_a_fixed_point_turns_about_it)
{
    sketch_builder s;
    g_node* f = s.add_point(1.0, 0.0);
    g_node* l = s.add_line(0.0, 0.0, 1.0, 0.0);
    g_node* q = s.add_point(4.0, 0.0);
    s.fix(f);
    d_node* through = s.constrain(ZEM_COINCIDENT, f, l);
    d_node* on = s.constrain(ZEM_COINCIDENT, q, l);
    d_node* along = s.distance(f, q, 3.0);
    s.evaluate();
    const double c = std::cos(0.3), si = std::sin(0.3);
    double m[3][3] = {{c, si, 0.0}, {-si, c, 0.0}, {0.0, 0.0, 1.0}};
    EXPECT_EQ(SOLVdrag(s.system, 0, 1, &l, nullptr, m), 1);
    const line& at = s.record<line>(1);
    EXPECT_NEAR(std::fabs(at.ux * c - at.uy * si), 1.0, 1e-9) << "turned by the drag's angle";
    EXPECT_NEAR((1.0 - at.x) * at.uy - (0.0 - at.y) * at.ux, 0.0, 1e-9) << "still through F";
    const point& p = s.record<point>(2);
    EXPECT_NEAR((p.x - at.x) * at.uy - (p.y - at.y) * at.ux, 0.0, 1e-9) << "Q on the line";
    EXPECT_NEAR(std::hypot(p.x - 1.0, p.y), 3.0, 1e-9);
    for (d_node* d : {through, on, along})
        EXPECT_EQ(s.status(d), D_SOLVED);
}

// Ellipses: a free one reaches a turning drag exactly; a point at its
// centre follows it; one whose centre is tied to a fixed point turns about
// it, and a specific drag reports the shift it could not make.
TEST_F(drag, an_ellipse_follows_a_turning_drag_as_far_as_its_centre_allows)
{
    const double c = std::cos(0.3), si = std::sin(0.3);
    double m[3][3] = {{c, si, 1.0}, {-si, c, 2.0}, {0.0, 0.0, 1.0}};
    struct ellipse_case {
        const char* name;
        int anchor;       // 0 none, 1 a free point at the centre, 2 a fixed one
        int flags;
        int answer;
        double x, y;      // where the centre ends
    };
    const double tx = c + si + 1.0, ty = -si + c + 2.0;  // (1, 1) moved
    for (const ellipse_case& k : {ellipse_case{"free", 0, drag_specific, 1, tx, ty},
                                  ellipse_case{"free_centre_point", 1, drag_specific, 1, tx, ty},
                                  ellipse_case{"fixed_centre_possible", 2, 0, 1, 1.0, 1.0},
                                  ellipse_case{"fixed_centre_specific", 2, drag_specific, 0, 1.0, 1.0}}) {
        SCOPED_TRACE(k.name);
        sketch_builder s;
        g_node* e = s.add_ellipse(1.0, 1.0, 1.0, 0.0, 3.0, 1.0);
        d_node* tie = nullptr;
        if (k.anchor) {
            g_node* centre = s.add_point(1.0, 1.0);
            if (k.anchor == 2)
                s.fix(centre);
            tie = s.constrain(ZEM_CONCENTRIC, e, centre);
        }
        s.evaluate();
        EXPECT_EQ(SOLVdrag(s.system, k.flags, 1, &e, nullptr, m), k.answer);
        const ellipse& at = s.record<ellipse>(0);
        EXPECT_NEAR(at.x, k.x, 1e-9);
        EXPECT_NEAR(at.y, k.y, 1e-9);
        EXPECT_NEAR(at.ux, c, 1e-9);
        EXPECT_NEAR(at.uy, -si, 1e-9);
        EXPECT_NEAR(at.major_radius, 3.0, 1e-12);
        if (tie) {
            EXPECT_EQ(s.status(tie), D_SOLVED);
            EXPECT_NEAR(s.record<point>(1).x, k.x, 1e-9);
            EXPECT_NEAR(s.record<point>(1).y, k.y, 1e-9);
        }
    }
}

// A member of a rigid set is dragged with its set: a free set follows the
// member's drag exactly; one held 5 from a fixed point by its other member
// follows as far as that distance allows. The members never part.
TEST_F(drag, a_dragged_set_member_moves_its_set)
{
    for (int flags : {0, drag_specific}) {
        SCOPED_TRACE(flags);
        sketch_builder s;
        g_node* p = nullptr;
        g_node* q = nullptr;
        free_set_of_two_points(s, p, q);
        EXPECT_EQ(drag_by(s, p, 1.0, 2.0, flags), 1);
        EXPECT_NEAR(s.record<point>(1).x, 2.0, 1e-9);
        EXPECT_NEAR(s.record<point>(1).y, 2.0, 1e-9);
        EXPECT_NEAR(s.record<point>(2).x, 3.0, 1e-9);
        EXPECT_NEAR(s.record<point>(2).y, 2.0, 1e-9);
    }
    sketch_builder s;
    g_node* f = s.add_point(0.0, 0.0);
    s.fix(f);
    g_node* p = nullptr;
    g_node* q = nullptr;
    g_node* set = free_set_of_two_points(s, p, q);
    d_node* d = s.distance(f, p, 1.0);
    s.evaluate();
    ASSERT_EQ(s.status(d), D_SOLVED);
    EXPECT_EQ(drag_by(s, q, 1.0, 2.0), 1);
    const point& a = s.record<point>(2);
    const point& b = s.record<point>(3);
    EXPECT_NEAR(std::hypot(a.x, a.y), 1.0, 1e-9) << "the distance holds";
    EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), 1.0, 1e-9) << "the members keep theirs";
    EXPECT_GT(b.y, 0.0) << "moved towards the target";
    EXPECT_EQ(s.status(d), D_SOLVED);
    EXPECT_EQ(s.status(set), G_UNDER_DEFINED);
}

// A parametric curve is held fixed for the analysis and freed after it: a
// point held at a distance from the curve follows its drag. The curve is a
// kernel arc of radius 3 over the upper half, so the point's distance from
// it is its distance from the arc's centre less 3.
TEST_F(drag, a_point_held_at_a_distance_from_a_dragged_curve_follows_it)
{
    const double pi = std::acos(-1.0);
    for (int flags : {0, drag_specific}) {
        SCOPED_TRACE(flags);
        gcArc_w arc(mgPoint_c(0, 0, 0), 3.0, 0.0, pi);
        sketch_builder s;
        g_node* c = s.add_open_curve(&arc, pi);
        g_node* p = s.add_point(0.5, 4.2);
        d_node* d = s.distance_to_curve(p, c, 1.0, 1.45);
        ASSERT_NE(d, nullptr);
        s.evaluate();
        EXPECT_EQ(drag_by(s, c, 1.0, 2.0, flags), 1);
        const point& at = s.record<point>(1);
        EXPECT_NEAR(std::hypot(at.x - 1.0, at.y - 2.0) - 3.0, 1.0, 1e-7);
        EXPECT_EQ(s.status(d), D_SOLVED);
        EXPECT_FALSE(c->is_fixed());
    }
}

// A drag of a line its analysis held fixed, aborted at any later poll,
// leaves every status unknown, no hold behind and the line free.
TEST_F(drag, aborts_in_a_staged_drag_leave_the_line_free)
{
    sketch_builder s;
    d_node* on = nullptr;
    d_node* away = nullptr;
    g_node* l = line_with_a_point_held_apart(s, on, away);
    expect_later_aborts_abandon(s, l, on, 3);
}

// The K3,3 framework with one distance left out keeps one freedom: dragging
// one of its free points a little is solved by the numeric part on the
// optimality system, every distance holds and the point comes nearer the
// target.
TEST_F(drag, a_drag_that_reaches_the_numeric_solver)
{
    sketch_builder s;
    SOLVuseNumericalSolving(s.system, 1);
    const double drawn[6][2] = {{0.0, 0.0}, {7.3, 1.1}, {2.2, 8.9}, {9.7, 6.4}, {-3.1, 5.2}, {5.5, -4.3}};
    std::vector<g_node*> p;
    for (const auto& d : drawn)
        p.push_back(s.add_point(d[0], d[1]));
    s.fix(p[0]);
    s.fix(p[3]);
    std::vector<std::pair<int, int>> ends;
    std::vector<d_node*> ds;
    for (int a = 0; a < 3; ++a)
        for (int b = 3; b < 6; ++b)
            if (!(a == 0 && b == 3) && !(a == 2 && b == 5)) {
                ends.push_back({a, b});
                ds.push_back(s.distance(p[a], p[b], std::hypot(drawn[a][0] - drawn[b][0], drawn[a][1] - drawn[b][1])));
            }
    s.evaluate();
    const point& moved = s.record<point>(2);
    const double tx = moved.x + 0.3, ty = moved.y + 0.2;
    const double before = std::hypot(moved.x - tx, moved.y - ty);
    EXPECT_EQ(drag_by(s, p[2], 0.3, 0.2), 1);
    for (std::size_t k = 0; k < ds.size(); ++k) {
        const point& a = s.record<point>(ends[k].first);
        const point& b = s.record<point>(ends[k].second);
        const double want =
            std::hypot(drawn[ends[k].first][0] - drawn[ends[k].second][0], drawn[ends[k].first][1] - drawn[ends[k].second][1]);
        EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), want, 1e-8) << k;
    }
    EXPECT_LT(std::hypot(moved.x - tx, moved.y - ty), before);
    // The end is the optimum of the squared distance to the target with every
    // distance held: the one motion the distances allow (the null vector of
    // their Jacobian in the free points 1, 2, 4 and 5, by cofactors) moves the
    // dragged point across its offset from the target, not along it.
    const int free_points[4] = {1, 2, 4, 5};
    auto column = [&](int point_index) {
        for (int c = 0; c < 4; ++c)
            if (free_points[c] == point_index)
                return 2 * c;
        return -1;
    };
    std::vector<std::vector<double>> jacobian(ds.size(), std::vector<double>(8, 0.0));
    for (std::size_t k = 0; k < ds.size(); ++k) {
        const point& a = s.record<point>(ends[k].first);
        const point& b = s.record<point>(ends[k].second);
        const double length = std::hypot(a.x - b.x, a.y - b.y);
        for (auto [end, sign] : {std::pair<int, double>{ends[k].first, 1.0}, {ends[k].second, -1.0}})
            if (const int c = column(end); c >= 0) {
                jacobian[k][static_cast<std::size_t>(c)] = sign * (a.x - b.x) / length;
                jacobian[k][static_cast<std::size_t>(c) + 1] = sign * (a.y - b.y) / length;
            }
    }
    auto determinant_without = [&](std::size_t left_out) {
        std::vector<std::vector<double>> m;
        for (const std::vector<double>& row : jacobian) {
            m.emplace_back();
            for (std::size_t c = 0; c < 8; ++c)
                if (c != left_out)
                    m.back().push_back(row[c]);
        }
        double det = 1.0;
        for (std::size_t i = 0; i < m.size(); ++i) {
            std::size_t pivot = i;
            for (std::size_t r = i + 1; r < m.size(); ++r)
                if (std::fabs(m[r][i]) > std::fabs(m[pivot][i]))
                    pivot = r;
            if (pivot != i) {
                std::swap(m[pivot], m[i]);
                det = -det;
            }
            det *= m[i][i];
            if (m[i][i] == 0.0)
                return 0.0;
            for (std::size_t r = i + 1; r < m.size(); ++r) {
                const double f = m[r][i] / m[i][i];
                for (std::size_t c = i; c < m.size(); ++c)
                    m[r][c] -= f * m[i][c];
            }
        }
        return det;
    };
    const double motion_x = -determinant_without(2), motion_y = determinant_without(3);
    const double offset_x = moved.x - tx, offset_y = moved.y - ty;
    const double motion = std::hypot(motion_x, motion_y), offset = std::hypot(offset_x, offset_y);
    ASSERT_GT(motion, 1e-6) << "the dragged point can move";
    ASSERT_GT(offset, 1e-6) << "the target is out of reach";
    EXPECT_NEAR((motion_x * offset_x + motion_y * offset_y) / (motion * offset), 0.0, 1e-7);
}

// Two sets, one of a point and a circle, one of a point and a line, dragged
// together by a turn with a shift, by each kind of drag and twice: free,
// one inside the other, one with a fixed member, joined by a distance
// between their points, or each held at a distance from a fixed point.
// Every drag ends (the staged holds of sets joined by a distance once sent
// the end of a resolving pass round a member list for ever), each set keeps
// its shape and every distance holds; an evaluation afterwards finds the
// same.
TEST_F(drag, sets_dragged_together_keep_their_shapes_and_distances)
{
    turn_and_shift turn;
    const char* names[] = {"free", "nested", "a fixed member", "joined", "each held"};
    for (int scenario = 0; scenario < 5; ++scenario)
        for (const ZEM_drag_trans type : {ZEM_DT_GENERAL, ZEM_DT_TRANSLATION, ZEM_drag_trans(7)}) {
            SCOPED_TRACE(names[scenario]);
            SCOPED_TRACE(type);
            sketch_builder s;
            g_node* set = s.add_set();
            g_node* p = s.add_point(1.0, 0.0);
            s.add_to_set(p, set);
            s.add_to_set(s.add_circle(3.0, 0.0, 1.0), set);
            g_node* other = s.add_set();
            g_node* q = s.add_point(5.0, 5.0);
            s.add_to_set(q, other);
            s.add_to_set(s.add_line(5.0, 6.0, 1.0, 0.0), other);
            g_node* f = s.add_point(0.0, 0.0);
            s.fix(f);
            struct held_distance {
                d_node* d;
                int a, b;  // the records of its ends
                double value;
            };
            std::vector<held_distance> ds;
            if (scenario == 1)
                s.add_to_set(other, set);
            if (scenario == 2)
                s.fix(p);
            if (scenario == 3)
                ds.push_back({s.distance(q, p, std::hypot(4.0, 5.0)), 4, 1, std::hypot(4.0, 5.0)});
            if (scenario == 4) {
                ds.push_back({s.distance(f, p, 1.0), 6, 1, 1.0});
                ds.push_back({s.distance(f, q, std::hypot(5.0, 5.0)), 6, 4, std::hypot(5.0, 5.0)});
            }
            s.evaluate();
            g_node* both[2] = {set, other};
            double (*ms[2])[3] = {turn.m, turn.m};
            const ZEM_drag_trans types[2] = {type, type};
            const int count = scenario == 1 ? 1 : 2;
            auto expect_kept = [&]() {
                const point& a = s.record<point>(1);
                const circle& c = s.record<circle>(2);
                const point& b = s.record<point>(4);
                const line& l = s.record<line>(5);
                EXPECT_NEAR(std::hypot(a.x - c.x, a.y - c.y), 2.0, 1e-8);
                EXPECT_NEAR(std::fabs((b.x - l.x) * l.uy - (b.y - l.y) * l.ux), 1.0, 1e-8);
                for (const held_distance& d : ds) {
                    EXPECT_EQ(s.status(d.d), D_SOLVED);
                    const point& u = s.record<point>(d.a);
                    const point& v = s.record<point>(d.b);
                    EXPECT_NEAR(std::hypot(u.x - v.x, u.y - v.y), d.value, 1e-8);
                }
            };
            for (int step = 0; step < 2; ++step) {
                SCOPED_TRACE(step);
                ZEM_drag_res result = ZEM_DRAG_FAILED;
                if (type == 7)
                    s.system->transform_and_evaluate(count, both, turn.m, nullptr, ZEM_DRAG_POSSIBLE, &result,
                                                     ZEM_MINIMUM_MOVE_SOLVE);
                else
                    s.system->transform_and_evaluate3(count, both, ms, nullptr, types, ZEM_DRAG_POSSIBLE, &result,
                                                      ZEM_MINIMUM_MOVE_SOLVE);
                expect_kept();
            }
            s.evaluate();
            expect_kept();
        }
}

// The ellipse a numeric part places, tangent to the floor and the wall,
// dragged three times by the first form's turn with a shift: from the
// second drag on the analysis is re-used, and every drag turns the ellipse
// and its direction line by the drag's angle, sense kept, with every
// constraint solved.
TEST_F(drag, a_drag_that_reuses_the_analysis_turns_the_direction_line)
{
    sketch_builder s;
    std::vector<d_node*> constraints;
    g_node* e = numeric_ellipse(s, 3, constraints);
    const double c = std::cos(0.3), si = std::sin(0.3);
    const ellipse& at = s.record<ellipse>(3);
    turn_and_shift t;
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const double ux = c * at.ux + si * at.uy, uy = -si * at.ux + c * at.uy;
        ZEM_drag_res result = ZEM_DRAG_FAILED;
        EXPECT_EQ(s.system->transform_and_evaluate(1, &e, t.m, nullptr, ZEM_DRAG_POSSIBLE, &result,
                                                   ZEM_MINIMUM_MOVE_SOLVE),
                  step > 0 ? 1 : 0);
        EXPECT_EQ(result, ZEM_DRAG_SUCCEEDED);
        EXPECT_NEAR(at.ux, ux, 1e-8) << "turned by the drag, sense kept";
        EXPECT_NEAR(at.uy, uy, 1e-8);
        g_node* direction = e->drag_second_partner();
        ASSERT_NE(direction, nullptr);
        vector2 d;
        direction->frustum()->direction(d, 1);
        EXPECT_NEAR(d.cross(vector2(ux, uy)), 0.0, 1e-8) << "the direction line turned with it";
        for (d_node* k : constraints)
            EXPECT_EQ(s.status(k), D_SOLVED);
    }
}


}  // namespace

// A set of a point and a line dragged three times in a row by a general drag
// (a turn with a shift): the line member turns by the drag's angle at every
// drag, sense kept, from where the last one left it, whether the set is free
// (it reaches the target exactly) or its point is held 1 from a fixed point
// (the distance holds and the set keeps its shape). A translation keeps the
// set's direction; the free set's fixed direction line, still there after
// the drag, stays parallel to the line member with its sense.
TEST_F(drag, a_set_turns_by_every_general_drag_and_keeps_its_direction_under_a_translation)
{
    const double c = std::cos(0.3), si = std::sin(0.3);
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "free");
        sketch_builder s;
        d_node* d = nullptr;
        g_node* set = set_of_a_point_and_a_line(s, held, d);
        const point& at = s.record<point>(2);
        const line& l = s.record<line>(3);
        turn_and_shift turn;
        const ZEM_drag_trans general = ZEM_DT_GENERAL;
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE(step);
            const double ux = c * l.ux + si * l.uy, uy = -si * l.ux + c * l.uy;
            const double tx = c * at.x + si * at.y + 1.0, ty = -si * at.x + c * at.y + 2.0;
            ZEM_drag_res result = ZEM_DRAG_FAILED;
            s.system->transform_and_evaluate3(1, &set, turn.matrices, nullptr, &general, ZEM_DRAG_POSSIBLE, &result,
                                              ZEM_MINIMUM_MOVE_SOLVE);
            EXPECT_EQ(result, ZEM_DRAG_SUCCEEDED);
            EXPECT_NEAR(l.ux, ux, 1e-9) << "turned by the drag, sense kept";
            EXPECT_NEAR(l.uy, uy, 1e-9);
            EXPECT_NEAR(std::fabs((at.x - l.x) * l.uy - (at.y - l.y) * l.ux), 1.0, 1e-8) << "the set's shape";
            if (held) {
                EXPECT_NEAR(std::hypot(at.x, at.y), 1.0, 1e-8);
                EXPECT_EQ(s.status(d), D_SOLVED);
            } else {
                EXPECT_NEAR(at.x, tx, 1e-9);
                EXPECT_NEAR(at.y, ty, 1e-9);
            }
        }
        const ZEM_drag_trans translation_only = ZEM_DT_TRANSLATION;
        const double ux = l.ux, uy = l.uy;
        ZEM_drag_res result = ZEM_DRAG_FAILED;
        s.system->transform_and_evaluate3(1, &set, turn.matrices, nullptr, &translation_only, ZEM_DRAG_POSSIBLE,
                                          &result, ZEM_MINIMUM_MOVE_SOLVE);
        EXPECT_EQ(result, ZEM_DRAG_SUCCEEDED);
        EXPECT_NEAR(l.ux, ux, 1e-9);
        EXPECT_NEAR(l.uy, uy, 1e-9);
        if (!held) {
            g_node* direction = set->drag_second_partner();
            ASSERT_NE(direction, nullptr);
            vector2 v;
            direction->frustum()->direction(v, 1);
            EXPECT_NEAR(v.dot(vector2(ux, uy)) / std::hypot(ux, uy), 1.0, 1e-9) << "parallel, same sense";
        }
    }
}

// A point member of a set of two points and a line, dragged through SOLVdrag
// by a translation and by a turn with a shift, twice in a row: it is held at
// its target by a partner of its own and the set follows it. In a free set
// the point reaches its target and the set is shifted with it (a point
// carries no direction, so the set does not turn); both drag options answer
// 1. With p held 1 from a fixed point, a dragged p ends on the ray from the
// fixed point towards its target, a dragged q comes nearer its target with
// the set turning about p; the distance holds, a possible drag answers 1, a
// specific one 0. The set keeps its shape throughout.
TEST_F(drag, a_dragged_point_member_is_held_by_its_own_partner_and_its_set_follows)
{
    const double c = std::cos(0.3), si = std::sin(0.3);
    struct row {
        const char* name;
        bool held;
        int member;  // 0 p, 1 q
        bool turn;
    };
    const row rows[] = {
        {"free, p shifted", false, 0, false}, {"free, p turned", false, 0, true},
        {"free, q shifted", false, 1, false}, {"free, q turned", false, 1, true},
        {"held, p shifted", true, 0, false},  {"held, p turned", true, 0, true},
        {"held, q shifted", true, 1, false},  {"held, q turned", true, 1, true},
    };
    for (const row& r : rows)
        for (int flags : {0, drag_specific}) {
            SCOPED_TRACE(r.name);
            SCOPED_TRACE(flags);
            sketch_builder s;
            g_node* f = s.add_point(0.0, 0.0);
            s.fix(f);
            g_node* set = s.add_set();
            g_node* members[2] = {s.add_point(1.0, 0.0), s.add_point(2.0, 0.0)};
            g_node* l = s.add_line(3.0, 0.0, 0.0, 1.0);
            for (g_node* g : {members[0], members[1], l})
                s.add_to_set(g, set);
            d_node* d = r.held ? s.distance(f, members[0], 1.0) : nullptr;
            s.evaluate();
            const point* at[2] = {&s.record<point>(2), &s.record<point>(3)};
            const line& ln = s.record<line>(4);
            double m[3][3] = {{1.0, 0.0, 0.5}, {0.0, 1.0, 0.25}, {0.0, 0.0, 1.0}};
            if (r.turn) {
                const double turned[3][3] = {{c, si, 1.0}, {-si, c, 2.0}, {0.0, 0.0, 1.0}};
                std::memcpy(m, turned, sizeof m);
            }
            g_node* dragged = members[r.member];
            const point& moved = *at[r.member];
            const point& other = *at[1 - r.member];
            for (int step = 0; step < 2; ++step) {
                SCOPED_TRACE(step);
                const double x0 = moved.x, y0 = moved.y, ox0 = other.x, oy0 = other.y, ux0 = ln.ux, uy0 = ln.uy;
                const double tx = m[0][0] * x0 + m[0][1] * y0 + m[0][2];
                const double ty = m[1][0] * x0 + m[1][1] * y0 + m[1][2];
                const double before = std::hypot(tx - x0, ty - y0);
                EXPECT_EQ(SOLVdrag(s.system, flags, 1, &dragged, nullptr, m), r.held && flags ? 0 : 1);
                // The set's shape: p and q 1 apart, the line square to them,
                // 1 beyond q.
                const point& p = *at[0];
                const point& q = *at[1];
                EXPECT_NEAR(std::hypot(q.x - p.x, q.y - p.y), 1.0, 1e-8);
                EXPECT_NEAR(ln.ux * (q.x - p.x) + ln.uy * (q.y - p.y), 0.0, 1e-8);
                EXPECT_NEAR(std::fabs((q.x - ln.x) * ln.uy - (q.y - ln.y) * ln.ux), 1.0, 1e-8);
                EXPECT_NEAR(std::fabs((p.x - ln.x) * ln.uy - (p.y - ln.y) * ln.ux), 2.0, 1e-8);
                EXPECT_EQ(s.status(set), G_UNDER_DEFINED);
                if (!r.held) {
                    EXPECT_NEAR(moved.x, tx, 1e-9);
                    EXPECT_NEAR(moved.y, ty, 1e-9);
                    EXPECT_NEAR(other.x, ox0 + tx - x0, 1e-9) << "shifted with it";
                    EXPECT_NEAR(other.y, oy0 + ty - y0, 1e-9);
                    EXPECT_NEAR(ln.ux, ux0, 1e-9) << "not turned";
                    EXPECT_NEAR(ln.uy, uy0, 1e-9);
                    continue;
                }
                EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-8);
                EXPECT_EQ(s.status(d), D_SOLVED);
                EXPECT_LT(std::hypot(tx - moved.x, ty - moved.y), before);
                if (r.member == 0) {
                    const double to = std::hypot(tx, ty);
                    EXPECT_NEAR(p.x, tx / to, 1e-8) << "on the ray towards the target";
                    EXPECT_NEAR(p.y, ty / to, 1e-8);
                }
            }
        }
}

// A four-bar linkage (p 1 from the fixed f, q 1 from p and 3 from the fixed
// h) with q dragged along x: the constructions place q from h and its
// partner first and cannot place p after it, so q's part is left unsolved.
// The call answers what happened: 1 only when every distance holds and q
// came nearer its target, else 0 with the points where they were (it read
// 1 while q was left unsolved and every distance not consistent).
TEST_F(drag, a_drag_whose_dragged_point_is_left_unsolved_answers_failed)
{
    for (int flags : {0, drag_specific}) {
        SCOPED_TRACE(flags);
        sketch_builder s;
        g_node* f = s.add_point(0.0, 0.0);
        g_node* p = s.add_point(1.0, 0.0);
        g_node* q = s.add_point(2.0, 0.0);
        g_node* h = s.add_point(2.0, 3.0);
        s.fix(f);
        s.fix(h);
        d_node* ds[3] = {s.distance(f, p, 1.0), s.distance(p, q, 1.0), s.distance(h, q, 3.0)};
        s.evaluate();
        const point& a = s.record<point>(1);
        const point& b = s.record<point>(2);
        const int answer = drag_by(s, q, 0.5, 0.0, flags);
        const bool held = std::fabs(std::hypot(a.x, a.y) - 1.0) < 1e-8 &&
                          std::fabs(std::hypot(b.x - a.x, b.y - a.y) - 1.0) < 1e-8 &&
                          std::fabs(std::hypot(b.x - 2.0, b.y - 3.0) - 3.0) < 1e-8;
        if (answer) {
            EXPECT_TRUE(held);
            EXPECT_LT(std::hypot(2.5 - b.x, b.y), 0.5);
            for (d_node* d : ds)
                EXPECT_EQ(s.status(d), D_SOLVED);
        } else {
            EXPECT_NEAR(a.x, 1.0, 1e-12);
            EXPECT_NEAR(a.y, 0.0, 1e-12);
            EXPECT_NEAR(b.x, 2.0, 1e-12);
            EXPECT_NEAR(b.y, 0.0, 1e-12);
        }
    }
}

// Drags the constructions cannot place, through SOLVdrag with both options:
// the four-bar linkage above with q dragged, and a free set of p and q with
// p 1 from the fixed f and q 3 from the fixed h (a linkage of its own) with q
// dragged by (0.5, 0.25). The call answers 0, nothing moves, and the
// statuses say what holds where the geometry stands: each distance and each
// geometry reads as before the drag (they read not consistent although
// every distance held). The same drag again on the kept analysis answers
// alike, and a drag the linkage can follow then carries q nearer its target
// with every distance holding.
TEST_F(drag, a_drag_that_cannot_be_placed_leaves_the_statuses_of_what_holds)
{
    for (bool in_a_set : {false, true})
        for (int flags : {0, drag_specific}) {
            SCOPED_TRACE(in_a_set ? "set" : "linkage");
            SCOPED_TRACE(flags);
            sketch_builder s;
            g_node* f = s.add_point(0.0, 0.0);
            g_node* h = s.add_point(2.0, 3.0);
            s.fix(f);
            s.fix(h);
            g_node* set = in_a_set ? s.add_set() : nullptr;
            g_node* p = s.add_point(1.0, 0.0);
            g_node* q = s.add_point(2.0, 0.0);
            std::vector<d_node*> ds{s.distance(f, p, 1.0), s.distance(h, q, 3.0)};
            std::vector<g_node*> gs{f, h, p, q};
            if (set) {
                s.add_to_set(p, set);
                s.add_to_set(q, set);
                gs.push_back(set);
            } else {
                ds.push_back(s.distance(p, q, 1.0));
            }
            s.evaluate();
            std::vector<int> d_before, g_before;
            for (d_node* d : ds)
                d_before.push_back(s.status(d));
            for (g_node* g : gs)
                g_before.push_back(s.status(g));
            ASSERT_EQ(d_before, std::vector<int>(ds.size(), D_SOLVED));
            const point& a = s.record<point>(set ? 3 : 2);
            const point& b = s.record<point>(set ? 4 : 3);
            for (int step = 0; step < 2; ++step) {
                SCOPED_TRACE(step);
                EXPECT_EQ(drag_by(s, q, 0.5, 0.25, flags), 0);
                EXPECT_EQ(a.x, 1.0);
                EXPECT_EQ(a.y, 0.0);
                EXPECT_EQ(b.x, 2.0);
                EXPECT_EQ(b.y, 0.0);
                for (std::size_t i = 0; i < ds.size(); ++i)
                    EXPECT_EQ(s.status(ds[i]), d_before[i]) << "distance " << i;
                for (std::size_t i = 0; i < gs.size(); ++i)
                    EXPECT_EQ(s.status(gs[i]), g_before[i]) << "geometry " << i;
            }
            EXPECT_EQ(drag_by(s, q, -0.2, 0.1, flags), flags ? 0 : 1);
            EXPECT_LT(std::hypot(1.8 - b.x, 0.1 - b.y), std::hypot(0.2, 0.1));
            EXPECT_NEAR(std::hypot(a.x, a.y), 1.0, 1e-8);
            EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 1.0, 1e-8);
            EXPECT_NEAR(std::hypot(b.x - 2.0, b.y - 3.0), 3.0, 1e-8);
            for (d_node* d : ds)
                EXPECT_EQ(s.status(d), D_SOLVED);
        }
}

// The line of the same set dragged through SOLVdrag by a shift and by a turn
// with a shift: a line member moves with its set, which takes the whole
// transform. A free set ends exactly where the transform takes it and both
// options answer 1; with p held 1 from a fixed point the set keeps its shape
// and the distance, a possible drag answers 1 and a specific one 0.
TEST_F(drag, a_dragged_line_member_moves_its_set_by_the_transform)
{
    const double c = std::cos(0.3), si = std::sin(0.3);
    for (bool held : {false, true})
        for (bool turn : {false, true})
            for (int flags : {0, drag_specific}) {
                SCOPED_TRACE(held ? "held" : "free");
                SCOPED_TRACE(turn ? "turned" : "shifted");
                SCOPED_TRACE(flags);
                sketch_builder s;
                g_node* f = s.add_point(0.0, 0.0);
                s.fix(f);
                g_node* set = s.add_set();
                g_node* p = s.add_point(1.0, 0.0);
                g_node* q = s.add_point(2.0, 0.0);
                g_node* l = s.add_line(3.0, 0.0, 0.0, 1.0);
                for (g_node* g : {p, q, l})
                    s.add_to_set(g, set);
                d_node* d = held ? s.distance(f, p, 1.0) : nullptr;
                s.evaluate();
                double m[3][3] = {{1.0, 0.0, 0.5}, {0.0, 1.0, 0.25}, {0.0, 0.0, 1.0}};
                if (turn) {
                    const double turned[3][3] = {{c, si, 1.0}, {-si, c, 2.0}, {0.0, 0.0, 1.0}};
                    std::memcpy(m, turned, sizeof m);
                }
                EXPECT_EQ(SOLVdrag(s.system, flags, 1, &l, nullptr, m), held && flags ? 0 : 1);
                const point& a = s.record<point>(2);
                const point& b = s.record<point>(3);
                const line& ln = s.record<line>(4);
                EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 1.0, 1e-8);
                EXPECT_NEAR(ln.ux * (b.x - a.x) + ln.uy * (b.y - a.y), 0.0, 1e-8);
                EXPECT_NEAR(std::fabs((b.x - ln.x) * ln.uy - (b.y - ln.y) * ln.ux), 1.0, 1e-8);
                EXPECT_EQ(s.status(set), G_UNDER_DEFINED);
                if (held) {
                    EXPECT_NEAR(std::hypot(a.x, a.y), 1.0, 1e-8);
                    EXPECT_EQ(s.status(d), D_SOLVED);
                    continue;
                }
                const double points[2][2] = {{1.0, 0.0}, {2.0, 0.0}};
                const point* moved[2] = {&a, &b};
                for (int i = 0; i < 2; ++i) {
                    EXPECT_NEAR(moved[i]->x, m[0][0] * points[i][0] + m[0][1] * points[i][1] + m[0][2], 1e-9);
                    EXPECT_NEAR(moved[i]->y, m[1][0] * points[i][0] + m[1][1] * points[i][1] + m[1][2], 1e-9);
                }
                EXPECT_NEAR(ln.ux, m[0][1], 1e-9) << "the line's direction (0, 1) turned";
                EXPECT_NEAR(ln.uy, m[1][1], 1e-9);
            }
}

// A triangulated strip with distances left out so that it hinges at p11,
// p14 and p20 (rigid pieces joined at single points, placed through cuts at
// the pairs p11 p14, p14 p20 and p20 p32). Dragging p32, the analysis places
// p20 from p32 and p14 from p20 through the cuts' pair constraints; the solve
// took p20 and p14 before p32 had moved, so that the cut at p20 p32 read its
// pair length from where p32 was and the drag answered failed with nothing
// moved. The chain reaches the target: the drag now succeeds there.
TEST_F(drag, a_chain_placed_from_the_dragged_point_through_cuts_follows_it)
{
    for (int n : {33, 50}) {
        SCOPED_TRACE(n);
        const point_sketch f = triangulated_strip(n, 0.1, 0.005, 1);
        std::vector<std::pair<int, int>> left_out = {{2, 1}, {11, 9}, {12, 10}, {15, 13}, {21, 19}};
        if (n == 50)
            left_out.insert(left_out.end(), {{36, 35}, {38, 36}, {39, 38}, {45, 43}});
        const std::vector<point_sketch::link> links = without(f, left_out);
        ASSERT_EQ(links.size() + left_out.size(), f.links.size());
        for (int flags : {0, 16}) {
            SCOPED_TRACE(flags);
            sketch_builder s;
            std::vector<g_node*> points;
            std::vector<d_node*> distances;
            add_numeric_sketch(s, f, links, points, distances);
            s.evaluate();
            const point before = s.record<point>(32);
            ASSERT_EQ(s.status(points[32]), G_UNDER_DEFINED);
            const double dx = -0.016035488681122031, dy = -0.013685268829303042;
            EXPECT_EQ(drag_by(s, points[32], dx, dy, flags), 1);
            const point& at = s.record<point>(32);
            EXPECT_NEAR(at.x, before.x + dx, 1e-9);
            EXPECT_NEAR(at.y, before.y + dy, 1e-9);
            EXPECT_EQ(s.status(points[32]), G_UNDER_DEFINED);
            expect_distances_hold(s, links, distances);
        }
    }
}
