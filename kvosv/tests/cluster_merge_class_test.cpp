// The cluster merge's cut at a parallel class: a part of the waiting graph
// that meets the rest only through two lines of one parallel label is cut
// off at those two lines, its replicas kept parallel and joined by a pair
// distance whose twin gives them the offset the rest holds; near misses are
// left as they are, and every cut undoes to the graph there was before.

#include "cluster_merge_fixture.h"

#include "constructive/composites/merged_class_node.h"
#include "model/d_node_kinds.h"
#include "model/help_point_node.h"
#include "model/incidence.h"
#include "model/dimension_end.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/system_core.h"
#include "constructive/composites/composite_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

std::vector<merged_class_node*> class_nodes(g_node_list& list)
{
    std::vector<merged_class_node*> out;
    list.for_each([&](node_link* n) {
        if (auto* m = dynamic_cast<merged_class_node*>(static_cast<g_node*>(n)))
            out.push_back(m);
    });
    return out;
}

// A rigid strip of points holding the class lines y = 2 i (label 3): two
// points on the first line, one on each other, the other lines kept
// parallel to the first. Each hanging triangle meets the class through two
// lines: one corner on each (short of the two lines' offset), or with
// `rigid` two corners on the first line and one on the second (it holds
// the lines apart by itself); with `on_point` its third corner is held from
// the strip's second point too. With `third` the side meets the class
// through three lines and no two of its nodes cut it off (three_line_side).
struct class_sketch : cut_sketch {
    struct hang {
        int first, second;
        int rigid;
        int on_point;  // the third corner held from r[1] as well (2: from the strip's circle)
        int third = -1;
    };
    // How the strip holds its circle's radius (a circle through r[0] and
    // r[1]): by a radius dimension, by a third point on it (r[2]), or both.
    enum { radius_by_dimension = 1, radius_by_geometry = 2, radius_held_twice = 3 };
    std::vector<g_node*> lines;
    std::vector<std::vector<g_node*>> hanging;
    g_node* hinge = nullptr;
    g_node* circle = nullptr;
    // The node a hanging side with on_point hangs on.
    g_node* hinge_of(const hang& h) const { return h.on_point == 2 ? circle : hinge; }

    void link(g_node* a, g_node* b)
    {
        vector2 p, q;
        a->frustum()->position(p, 1);
        b->frustum()->position(q, 1);
        s.distance(a, b, (p - q).length());
    }
    // A side on three lines that no pair of nodes cuts off: t0, t1 and t3 on
    // the first, second and third line, c and d free, linked c-t0, c-t1,
    // c-d, d-t1, d-t3, t3-t0 (each node meets three others), one freedom
    // short of rigid on its lines (it slides along them): without the lines'
    // offsets it is short of exactly two equations. `rigid` links t0-t1 too
    // (it holds the lines apart), `on_point` links c to the strip's point.
    // Answers t0, t1, c, t3, d.
    std::vector<g_node*> three_line_side(const hang& h, double x, g_node* point)
    {
        const double y1 = 2.0 * h.first, y2 = 2.0 * h.second, y3 = 2.0 * h.third;
        std::vector<g_node*> t{s.add_point(x, y1), s.add_point(x + 1, y2), s.add_point(x + 2, 0.5 * (y1 + y2) + 0.7),
                               s.add_point(x + 1.3, y3), s.add_point(x + 2.6, y3 - 0.9)};
        s.constrain(ZEM_DISTANCE, t[0], lines[static_cast<std::size_t>(h.first)], 0.0);
        s.constrain(ZEM_DISTANCE, t[1], lines[static_cast<std::size_t>(h.second)], 0.0);
        s.constrain(ZEM_DISTANCE, t[3], lines[static_cast<std::size_t>(h.third)], 0.0);
        for (auto [a, b] : {std::pair<int, int>{2, 0}, {2, 1}, {2, 4}, {4, 1}, {4, 3}, {3, 0}})
            link(t[static_cast<std::size_t>(a)], t[static_cast<std::size_t>(b)]);
        if (h.rigid)
            link(t[0], t[1]);
        if (h.on_point)
            link(t[2], point);
        return t;
    }
    class_sketch(int line_count, const std::vector<hang>& hangs, int circle_radius = radius_by_dimension)
    {
        std::vector<g_node*> r{s.add_point(0, 0), s.add_point(3, 0)};
        hinge = r[1];
        for (int i = 0; i < line_count; ++i)
            lines.push_back(s.add_line(0, 2.0 * i, 1, 0));
        for (int i = 1; i < line_count; ++i)
            r.push_back(s.add_point(0.5 * i, 2.0 * i));
        s.constrain(ZEM_DISTANCE, r[0], lines[0], 0.0);
        s.constrain(ZEM_DISTANCE, r[1], lines[0], 0.0);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            s.constrain(ZEM_DISTANCE, r[i + 1], lines[i], 0.0);
            s.constrain(ZEM_PARALLEL, lines[0], lines[i]);
        }
        for (std::size_t i = 0; i < r.size(); ++i)
            for (std::size_t j = i + 1; j < r.size() && j <= i + 2; ++j)
                link(r[i], r[j]);
        for (const hang& h : hangs)
            if (h.on_point == 2 && !circle) {
                circle = s.add_circle(1.5, -1.0, 2.0);
                s.distance(r[0], circle, 0.0);
                s.distance(r[1], circle, 0.0);
                if (circle_radius & radius_by_geometry)
                    s.distance(r[2], circle, 0.0);
                if (circle_radius & radius_by_dimension)
                    s.radius(circle, 2.0);
            }
        for (std::size_t k = 0; k < hangs.size(); ++k) {
            const hang& h = hangs[k];
            const double x = 6.0 + 4.0 * static_cast<double>(k);
            const double y1 = 2.0 * h.first, y2 = 2.0 * h.second;
            if (h.third >= 0) {
                hanging.push_back(three_line_side(h, x, h.on_point == 2 ? circle : r[1]));
                continue;
            }
            std::vector<g_node*> t{s.add_point(x, y1), s.add_point(x + 1, y2),
                                   s.add_point(x + 2, h.rigid ? y1 : 0.5 * (y1 + y2) + 0.7)};
            s.constrain(ZEM_DISTANCE, t[0], lines[static_cast<std::size_t>(h.first)], 0.0);
            s.constrain(ZEM_DISTANCE, t[1], lines[static_cast<std::size_t>(h.second)], 0.0);
            if (h.rigid)
                s.constrain(ZEM_DISTANCE, t[2], lines[static_cast<std::size_t>(h.first)], 0.0);
            link(t[0], t[1]);
            link(t[1], t[2]);
            link(t[2], t[0]);
            if (h.on_point)
                link(t[2], hinge_of(h));
            hanging.push_back(t);
        }
        wait();
        for (g_node* l : lines)
            l->parallel_label = 3;
    }
};

struct class_case {
    const char* what;
    int lines;
    std::vector<class_sketch::hang> hangs;
    // For each hanging triangle: whether it is cut off.
    std::vector<int> cut;
    int circle_radius = class_sketch::radius_by_dimension;
};

// The line replicas of a class cut, the first line's first.
std::vector<g_node*> line_replicas(merged_class_node* m)
{
    std::vector<g_node*> out{m->offset ? m->second : m->first, m->offset ? m->third : m->second};
    for (const merged_class_node::further_line& f : m->further)
        out.push_back(f.replica);
    return out;
}

// Each cut replicates its lines once: two replicas and the merged node more,
// the parallel and the two pair distances of the ring more (for a side on
// three lines one replica, one parallel and one ring more); the
// replicas take the triangle's constraints at the lines, the cut-off side's
// pair distance takes its value (the other acts), and both sides go back to
// the main list (checked by merge, with the mark word). Undoing each cut
// gives back the nodes, the constraints and the triangle's links to the
// lines.
TEST(class_cut, a_side_meeting_the_rest_through_two_lines_of_a_class_is_cut_off_there)
{
    const std::vector<class_case> cases = {
        {"two clusters sharing two lines of the class", 2, {{0, 1, 0, 0}}, {1}},
        {"the class joining three clusters", 4, {{0, 1, 0, 0}, {2, 3, 0, 0}}, {1, 1}},
        {"a side hung on a point and two lines of the class", 2, {{0, 1, 0, 1}}, {1}},
        {"a side that holds the two lines apart by itself", 2, {{0, 1, 1, 0}}, {0}},
        {"the same, hung on a point as well", 2, {{0, 1, 1, 1}}, {0}},
        {"a line the cut would replicate twice", 3, {{0, 1, 0, 0}, {1, 2, 0, 0}}, {0, 0}},
        {"two sides on the same two lines", 2, {{0, 1, 0, 0}, {0, 1, 0, 0}}, {0, 0}},
        {"a side meeting the class through three lines", 3, {{0, 1, 0, 0, 2}}, {1}},
        {"three lines, the side hung on a point as well", 3, {{0, 1, 0, 1, 2}}, {1}},
        {"three lines of a class of four", 4, {{0, 1, 0, 0, 2}}, {1}},
        {"a side that holds three lines apart by itself", 3, {{0, 1, 1, 0, 2}}, {0}},
        {"the same, hung on a point as well", 3, {{0, 1, 1, 1, 2}}, {0}},
        {"a third line met by a second side as well", 3, {{0, 1, 0, 0, 2}, {2, 0, 0, 0}}, {0, 0}},
        {"a side hung on a circle and two lines of the class", 2, {{0, 1, 0, 2}}, {1}},
        {"three lines, the side hung on a circle", 3, {{0, 1, 0, 2, 2}}, {1}},
        {"a side hung on a circle holds the lines apart by itself", 2, {{0, 1, 1, 2}}, {0}},
        {"a circle whose radius the strip's geometry holds", 2, {{0, 1, 0, 2}}, {1}, class_sketch::radius_by_geometry},
        {"three lines, the circle's radius held by the strip's geometry", 3, {{0, 1, 0, 2, 2}}, {1},
         class_sketch::radius_by_geometry},
        {"a circle whose radius is held twice", 2, {{0, 1, 0, 2}}, {0}, class_sketch::radius_held_twice},
    };
    for (const class_case& c : cases) {
        SCOPED_TRACE(c.what);
        class_sketch t(c.lines, c.hangs, c.circle_radius);
        const int nodes_before = t.all_nodes();
        const int constraints_before = t.all_constraints();
        const int radii_before = t.count(t.core().internal_r_node_list);
        // A cut at two lines makes two replicas and the merged node, the
        // parallel and one ring of two; at a point as well one replica and
        // one ring more; each further line one replica, one parallel and one
        // ring more.
        int cuts = 0, nodes = 0, constraints = 0, radii = 0;
        for (std::size_t k = 0; k < c.cut.size(); ++k) {
            const int further = c.hangs[k].third >= 0;
            cuts += c.cut[k];
            radii += c.cut[k] * (c.hangs[k].on_point == 2);
            nodes += c.cut[k] * ((c.hangs[k].on_point ? 4 : 3) + further);
            constraints += c.cut[k] * ((c.hangs[k].on_point ? 5 : 3) + 3 * further);
        }
        EXPECT_EQ(t.merge(0), cuts ? 1 : 0);
        std::vector<merged_class_node*> made = class_nodes(t.core().work_lists[1]);
        ASSERT_EQ(static_cast<int>(made.size()), cuts);
        EXPECT_EQ(t.all_nodes(), nodes_before + nodes);
        EXPECT_EQ(t.all_constraints(), constraints_before + constraints);
        EXPECT_EQ(t.count(t.core().internal_r_node_list), radii_before + radii);
        for (std::size_t k = 0; k < c.hangs.size(); ++k) {
            SCOPED_TRACE(k);
            g_node* l1 = t.lines[static_cast<std::size_t>(c.hangs[k].first)];
            g_node* l2 = t.lines[static_cast<std::size_t>(c.hangs[k].second)];
            const std::vector<g_node*>& tri = t.hanging[k];
            // The merged node whose replicas stand for the triangle's lines,
            // r1 and r2 the replicas of l1 and l2.
            merged_class_node* m = nullptr;
            std::vector<g_node*> reps;
            for (merged_class_node* x : made) {
                const std::vector<g_node*> xs = line_replicas(x);
                for (g_node* a : xs)
                    if (a->source_node() == l1 && tri[0]->find_joining_constraint(a, 0)) {
                        m = x;
                        reps = xs;
                    }
            }
            ASSERT_EQ(m != nullptr, c.cut[k] == 1);
            if (!m) {
                EXPECT_NE(tri[0]->find_joining_constraint(l1, 0), nullptr);
                EXPECT_NE(tri[1]->find_joining_constraint(l2, 0), nullptr);
                continue;
            }
            auto replica_of = [&](g_node* l) -> g_node* {
                for (g_node* a : reps)
                    if (a->source_node() == l)
                        return a;
                return nullptr;
            };
            g_node* r1 = replica_of(l1);
            g_node* r2 = replica_of(l2);
            ASSERT_TRUE(r1 && r2);
            ASSERT_EQ(reps.size(), c.hangs[k].third >= 0 ? 3u : 2u);
            EXPECT_TRUE(m->first_replicated && m->second_replicated);
            EXPECT_EQ(tri[0]->find_joining_constraint(l1, 0), nullptr);
            EXPECT_NE(tri[1]->find_joining_constraint(r2, 0), nullptr);
            // Every line replica is kept parallel to the first one.
            ASSERT_NE(m->direction, nullptr);
            EXPECT_EQ(m->direction->d_type, ZEM_PARALLEL);
            EXPECT_EQ(m->direction->first_g_node(), reps[0]);
            EXPECT_EQ(m->direction->second_g_node(), reps[1]);
            for (std::size_t i = 1; i < reps.size(); ++i)
                EXPECT_NE(reps[0]->find_joining_constraint(reps[i], 0), nullptr);
            ASSERT_NE(m->twin(), nullptr);
            EXPECT_EQ(m->pair->d_type, ZEM_DISTANCE);
            EXPECT_EQ(m->twin()->first_g_node(), m->first->source_node());
            EXPECT_EQ(m->twin()->second_g_node(), m->second->source_node());
            EXPECT_EQ(m->pair->active, 0);
            EXPECT_EQ(m->twin()->active, 1);
            ASSERT_EQ(m->offset != nullptr, c.hangs[k].on_point != 0);
            if (m->offset) {
                g_node* hinge = t.hinge_of(c.hangs[k]);
                EXPECT_EQ(m->first->source_node(), hinge);
                EXPECT_NE(tri[2]->find_joining_constraint(m->first, 0), nullptr);
                EXPECT_EQ(tri[2]->find_joining_constraint(hinge, 0), nullptr);
                EXPECT_EQ(m->offset->d_type, ZEM_DISTANCE);
                EXPECT_EQ(m->offset->active, 0);
                EXPECT_EQ(m->offset->next->active, 1);
            }
            // A circle and its replica stay circles (three freedoms): the
            // strip holds its radius as before (by its dimension or its
            // points), the replica takes it through a help r_node whose help
            // point refers to the strip's circle, the value following that
            // circle's radius whenever it is read.
            ASSERT_EQ(m->radius != nullptr, c.hangs[k].on_point == 2);
            if (m->radius) {
                for (g_node* x : {m->first, t.circle}) {
                    EXPECT_EQ(x->kind(), ZEM_CIRCLE);
                    EXPECT_EQ(x->freedoms, 3);
                }
                EXPECT_EQ(m->radius->g_node_of(), m->first);
                EXPECT_EQ(m->radius->d_type, ZEM_RADIUS);
                EXPECT_DOUBLE_EQ(m->radius->end_object->value(), 2.0);
                auto* help = dynamic_cast<help_r_node*>(m->radius);
                ASSERT_TRUE(help && help->help_point);
                EXPECT_EQ(help->help_point->circle, t.circle);
                EXPECT_EQ(help->help_point->kind(), geometry_type_none);
                EXPECT_EQ(help->help_point->list(), nullptr);
                t.circle->frustum()->set_circle_radius(2.5);
                EXPECT_DOUBLE_EQ(m->radius->value(), 2.5);
                EXPECT_DOUBLE_EQ(m->radius->end_object->value(), 2.5);
                t.circle->frustum()->set_circle_radius(2.0);
                EXPECT_DOUBLE_EQ(m->radius->value(), 2.0);
            }
            // A further line: its replica kept parallel to the first line's
            // replica and at the offset the rest gives it from the first line;
            // the third line's replica takes t3's constraint.
            ASSERT_EQ(m->further.size(), c.hangs[k].third >= 0 ? 1u : 0u);
            for (const merged_class_node::further_line& f : m->further) {
                g_node* l3 = t.lines[static_cast<std::size_t>(c.hangs[k].third)];
                ASSERT_TRUE(f.replica && f.direction && f.offset && f.offset->next);
                EXPECT_NE(tri[3]->find_joining_constraint(replica_of(l3), 0), nullptr);
                EXPECT_EQ(tri[3]->find_joining_constraint(l3, 0), nullptr);
                EXPECT_EQ(f.direction->d_type, ZEM_PARALLEL);
                EXPECT_EQ(f.direction->first_g_node(), reps[0]);
                EXPECT_EQ(f.direction->second_g_node(), f.replica);
                EXPECT_EQ(f.offset->d_type, ZEM_DISTANCE);
                EXPECT_EQ(f.offset->active, 0);
                EXPECT_EQ(f.offset->next->active, 1);
                EXPECT_EQ(f.offset->next->first_g_node(), reps[0]->source_node());
                EXPECT_EQ(f.offset->next->second_g_node(), f.replica->source_node());
            }
        }
        for (merged_class_node* m : made)
            m->undo();
        EXPECT_EQ(t.all_nodes(), nodes_before);
        EXPECT_EQ(t.all_constraints(), constraints_before);
        EXPECT_EQ(t.count(t.core().internal_r_node_list), radii_before);
        EXPECT_EQ(t.mark_word(), 0u);
        if (t.circle) {
            EXPECT_EQ(t.circle->kind(), ZEM_CIRCLE);
            EXPECT_EQ(t.circle->freedoms, 3);
            EXPECT_EQ(t.circle->member_count(), 0);
        }
        for (std::size_t k = 0; k < c.hangs.size(); ++k) {
            EXPECT_NE(t.hanging[k][0]->find_joining_constraint(t.lines[static_cast<std::size_t>(c.hangs[k].first)], 0),
                      nullptr);
            EXPECT_NE(t.hanging[k][1]->find_joining_constraint(t.lines[static_cast<std::size_t>(c.hangs[k].second)], 0),
                      nullptr);
            if (c.hangs[k].third >= 0) {
                EXPECT_NE(
                    t.hanging[k][3]->find_joining_constraint(t.lines[static_cast<std::size_t>(c.hangs[k].third)], 0),
                    nullptr);
            }
        }
        for (g_node* l : t.lines)
            EXPECT_EQ(l->member_count(), 0);
    }
}

// A K3,3 framework on two fixed points (which only the numeric step places)
// holds the class lines l1 (through a1 and a2), l2 (through b1) and, with
// `lines_met` 3, l3 (through a point c held from a1 and b1), the last two
// kept parallel to l1. A triangle hangs on b2 and
// on the first two lines: t0 at a distance from b2, t1 on l1, t2 on l2. With
// `lines_met` 3 a point t3 on l3, held from t0 and from b2 (instead of t0
// from b2), makes the side meet the class through three lines, no two of its
// nodes cutting it off; with 1 the triangle's t2 lies on l1 instead of l2 (it
// meets the class through l1 alone). With `third_on_ground` l3 runs through
// b0 instead and t3 is held from t2 instead of t0. With `holds_apart` a
// further point w on l1, held from t1 and t2, makes the side hold the lines
// apart by itself (the sketch is then over defined). With `circle_radius`
// the side hangs on a circle through a2 and b2 instead of on b2 (t0, or t3,
// at a distance from its rim; with `on_rim` t0 on it), the circle's radius
// held as class_sketch's is (b0 the third point on it); the circle is the
// last of the points.
struct class_framework {
    using spot = framework_spot;
    static double apart(spot a, spot b) { return spot_distance(a, b); }

    sketch_builder s;
    std::vector<g_node*> points;
    std::vector<g_node*> side;
    std::vector<g_node*> lines;
    g_node* circle = nullptr;

    class_framework(int skip, int holds_apart, int lines_met = 2, int third_on_ground = 0, int circle_radius = 0,
                    int on_rim = 0)
    {
        s.system->core()->skip_pass_end_composites = skip;
        SOLVuseNumericalSolving(s.system, 1);
        const spot a[3] = {{0, 0}, {1, 2}, {2, 0.3}};
        const spot b[3] = {{3, 0}, {2.5, 2.5}, {4, 1.5}};
        points = add_k33_framework(s, a, b);
        const std::vector<g_node*> ga(points.begin(), points.begin() + 3), gb(points.begin() + 3, points.end());
        const spot u{a[2].x - a[1].x, a[2].y - a[1].y};
        const double n = std::hypot(u.x, u.y);
        const spot e{u.x / n, u.y / n};
        g_node* l1 = s.add_line(a[1].x + 0.01, a[1].y, u.x, u.y + 0.02);
        g_node* l2 = s.add_line(b[1].x, b[1].y - 0.01, u.x + 0.02, u.y);
        s.constrain(ZEM_DISTANCE, ga[1], l1, 0.0);
        s.constrain(ZEM_DISTANCE, ga[2], l1, 0.0);
        s.constrain(ZEM_DISTANCE, gb[1], l2, 0.0);
        s.constrain(ZEM_PARALLEL, l1, l2);
        lines = {l1, l2};
        g_node* l3 = nullptr;
        const spot c3{2.0, 4.0};
        if (lines_met == 3 && third_on_ground) {
            l3 = s.add_line(b[0].x + 0.01, b[0].y, u.x - 0.02, u.y);
            s.constrain(ZEM_DISTANCE, gb[0], l3, 0.0);
            s.constrain(ZEM_PARALLEL, l1, l3);
        } else if (lines_met == 3) {
            g_node* gc = s.add_point(c3.x + 0.01, c3.y - 0.01);
            s.distance(gc, ga[1], apart(c3, a[1]));
            s.distance(gc, gb[1], apart(c3, b[1]));
            l3 = s.add_line(c3.x + 0.01, c3.y, u.x - 0.02, u.y);
            s.constrain(ZEM_DISTANCE, gc, l3, 0.0);
            s.constrain(ZEM_PARALLEL, l1, l3);
            points.push_back(gc);
        }
        if (l3)
            lines.push_back(l3);
        // The node the side hangs on, and the distance of a spot from it.
        g_node* hinge = gb[2];
        spot centre = b[2];
        double rim = 0.0;
        if (circle_radius) {
            // The circle through a2, b2 and b0.
            const spot p = a[2], q = b[2], r = b[0];
            const double d = 2 * (p.x * (q.y - r.y) + q.x * (r.y - p.y) + r.x * (p.y - q.y));
            const double pp = p.x * p.x + p.y * p.y, qq = q.x * q.x + q.y * q.y, rr = r.x * r.x + r.y * r.y;
            centre = {(pp * (q.y - r.y) + qq * (r.y - p.y) + rr * (p.y - q.y)) / d,
                      (pp * (r.x - q.x) + qq * (p.x - r.x) + rr * (q.x - p.x)) / d};
            rim = apart(centre, p);
            circle = s.add_circle(centre.x + 0.01, centre.y - 0.01, rim + 0.02);
            s.distance(ga[2], circle, 0.0);
            s.distance(gb[2], circle, 0.0);
            if (circle_radius & class_sketch::radius_by_geometry)
                s.distance(gb[0], circle, 0.0);
            if (circle_radius & class_sketch::radius_by_dimension)
                s.radius(circle, rim);
            hinge = circle;
        }
        auto from_hinge = [&](spot x) { return std::fabs(apart(x, centre) - rim); };
        const spot t1{a[1].x + 1.5 * e.x, a[1].y + 1.5 * e.y};
        const spot t2 = lines_met == 1 ? spot{a[1].x + 2.6 * e.x, a[1].y + 2.6 * e.y}
                                       : spot{b[1].x + 2.2 * e.x, b[1].y + 2.2 * e.y};
        const spot t3 = third_on_ground ? spot{b[0].x + 1.0 * e.x, b[0].y + 1.0 * e.y}
                                        : spot{c3.x + 0.5 * e.x, c3.y + 0.5 * e.y};
        spot t0{t1.x + 1.2, t1.y + 1.1};
        if (on_rim) {
            // t0 on the circle, toward where it would be drawn otherwise.
            const double k = rim / apart(t0, centre);
            t0 = {centre.x + k * (t0.x - centre.x), centre.y + k * (t0.y - centre.y)};
        }
        const spot w{a[1].x + 0.4 * e.x, a[1].y + 0.4 * e.y};
        g_node* g0 = s.add_point(t0.x + 0.01, t0.y - 0.012);
        g_node* g1 = s.add_point(t1.x - 0.01, t1.y + 0.01);
        g_node* g2 = s.add_point(t2.x + 0.012, t2.y + 0.01);
        s.constrain(ZEM_DISTANCE, g1, l1, 0.0);
        s.constrain(ZEM_DISTANCE, g2, lines_met == 1 ? l1 : l2, 0.0);
        if (!l3)
            s.distance(g0, hinge, from_hinge(t0));
        s.distance(g0, g1, apart(t0, t1));
        s.distance(g1, g2, apart(t1, t2));
        s.distance(g2, g0, apart(t2, t0));
        side = {g0, g1, g2};
        if (l3) {
            g_node* g3 = s.add_point(t3.x - 0.012, t3.y + 0.01);
            s.constrain(ZEM_DISTANCE, g3, l3, 0.0);
            if (third_on_ground)
                s.distance(g3, g2, apart(t3, t2));
            else
                s.distance(g3, g0, apart(t3, t0));
            s.distance(g3, hinge, from_hinge(t3));
            side.push_back(g3);
        }
        if (holds_apart) {
            g_node* gw = s.add_point(w.x - 0.01, w.y + 0.01);
            s.constrain(ZEM_DISTANCE, gw, l1, 0.0);
            s.distance(gw, g1, apart(w, t1));
            s.distance(gw, g2, apart(w, t2));
            side.push_back(gw);
        }
        points.insert(points.end(), side.begin(), side.end());
        if (circle)
            points.push_back(circle);
    }
    vector2 at(std::size_t i)
    {
        vector2 p;
        points[i]->frustum()->position(p, 1);
        return p;
    }
};

// In the solving order of the placed list, every class cut comes after the
// ends of each of its rings (its pair distance, the point's or circle's
// offset ring, each further line's ring), and each ring's giving ends (the
// acting member's, on the rest) come before its taking ends (the cut-off
// side's replicas) wherever other nodes solve them: the side reads every
// offset from the rest once the rest is solved.
void expect_rings_given_first(g_node_list& placed)
{
    const std::vector<g_node*> order = solving_order(placed);
    std::unordered_map<g_node*, std::size_t> place;
    for (std::size_t i = 0; i < order.size(); ++i)
        place.emplace(order[i], i);
    // Where g is solved: its own place, or its cluster's or set's.
    auto solved_at = [&](g_node* g) {
        for (int up = 0; g && up < 64; ++up, g = g->composite ? g->composite : g->owner_node())
            if (auto it = place.find(g); it != place.end())
                return it->second;
        return order.size();
    };
    for (std::size_t at = 0; at < order.size(); ++at) {
        auto* m = dynamic_cast<merged_class_node*>(order[at]);
        if (!m)
            continue;
        std::vector<ring_d_node*> rings{m->pair, m->offset};
        for (const merged_class_node::further_line& f : m->further)
            rings.push_back(f.offset);
        for (ring_d_node* r : rings) {
            if (!r)
                continue;
            SCOPED_TRACE(at);
            ASSERT_TRUE(r->next && r->next != r);
            ring_d_node* giving = r->active ? r : r->next;
            ring_d_node* taking = giving == r ? r->next : r;
            EXPECT_EQ(giving->active, 1);
            EXPECT_EQ(taking->active, 0);
            for (g_node* g : {giving->first_g_node(), giving->second_g_node()}) {
                const std::size_t from = solved_at(g);
                EXPECT_LT(from, at);
                for (g_node* h : {taking->first_g_node(), taking->second_g_node()}) {
                    const std::size_t to = solved_at(h);
                    EXPECT_LT(to, at);
                    if (to != from) {
                        EXPECT_LT(from, to);
                    }
                }
            }
        }
    }
}

// The two roads give the same geometry within 1e-8 and the same statuses
// (every point well defined or fixed when asked); the side is in a numeric
// cluster on the numeric road, and with closed_form in none on the other.
void expect_roads_agree(class_framework& merged, class_framework& numeric, int well_defined, int closed_form)
{
    for (std::size_t i = 0; i < merged.points.size(); ++i) {
        SCOPED_TRACE(i);
        const vector2 p = merged.at(i), q = numeric.at(i);
        EXPECT_NEAR(p.x, q.x, 1e-8);
        EXPECT_NEAR(p.y, q.y, 1e-8);
        if (merged.points[i]->kind() == ZEM_CIRCLE) {
            EXPECT_NEAR(merged.points[i]->frustum()->circle_radius(1), numeric.points[i]->frustum()->circle_radius(1),
                        1e-8);
        }
        const g_node_status st = merged.s.status(merged.points[i]);
        EXPECT_EQ(st, numeric.s.status(numeric.points[i]));
        if (well_defined) {
            EXPECT_TRUE(st == G_WELL_DEFINED || st == G_FIXED) << st;
        }
    }
    int side_numeric = 0, side_numeric_path = 0;
    for (std::size_t i = 0; i < merged.side.size(); ++i) {
        side_numeric += dynamic_cast<subsystem_cluster_node*>(merged.side[i]->composite) != nullptr;
        side_numeric_path += dynamic_cast<subsystem_cluster_node*>(numeric.side[i]->composite) != nullptr;
    }
    if (closed_form) {
        EXPECT_EQ(side_numeric, 0);
    }
    EXPECT_GT(side_numeric_path, 0);
}

// Through SOLV, with the merge and with the test switch that leaves the
// framework and its side to the numeric step: the same geometry within 1e-8
// and the same statuses either way. With the merge, the side is cut off at
// b2 and the two lines (three replicas, the side taking both values) and is
// placed in closed form, no numeric cluster holding any of its points (on the
// numeric road they are in one); the side that holds the lines apart by
// itself (over defined) is not cut.
TEST(class_cut, a_side_hung_on_a_point_and_two_lines_of_a_class_solves_alike_in_closed_form_and_numerically)
{
    for (int holds_apart : {0, 1}) {
        SCOPED_TRACE(holds_apart ? "the side holds the lines apart" : "the side takes the lines' offset");
        class_framework merged(0, holds_apart), numeric(1, holds_apart);
        merged.s.evaluate();
        numeric.s.evaluate();
        system_core& c = *merged.s.system->core();
        EXPECT_EQ(c.state_record()->mark_word, 0u);
        const std::vector<merged_class_node*> made = class_nodes(c.work_lists[1]);
        ASSERT_EQ(made.size(), holds_apart ? 0u : 1u);
        for (merged_class_node* m : made) {
            ASSERT_TRUE(m->offset && m->third && m->twin());
            EXPECT_EQ(m->first->source_node(), merged.points[5]);
            EXPECT_EQ(m->second->kind(), ZEM_LINE);
            EXPECT_EQ(m->third->kind(), ZEM_LINE);
            EXPECT_EQ(m->pair->active, 0);
            EXPECT_EQ(m->offset->active, 0);
            EXPECT_EQ(m->twin()->active, 1);
        }
        expect_rings_given_first(c.work_lists[1]);
        expect_roads_agree(merged, numeric, !holds_apart, !holds_apart);
    }
}

// The same through SOLV for a side hung on b2 and three lines of the class
// (cut at the point and all three: four replicas, the side taking the point's
// distance and both offsets) and for a side hung on b2 and l1 alone (a pair of
// one point and one line, cut by the ordinary pair cut, so no cut at the
// class is made): the same geometry within 1e-8 and the same statuses as the
// numeric road, the side placed in closed form; a side holding the lines
// apart (over defined) is cut at neither, also where an earlier pair cut
// (at t2 and l1) has left its pair constraint inside the part on the point.
TEST(class_cut, a_side_hung_on_a_point_and_three_lines_or_one_solves_alike_in_closed_form_and_numerically)
{
    struct framework_case {
        const char* what;
        int lines_met;
        int holds_apart;
        std::size_t class_cuts;
        int closed_form;  // the side in no numeric cluster
        int third_on_ground = 0;
    };
    const std::vector<framework_case> cases = {
        {"three lines", 3, 0, 1, 1},
        {"three lines, the side holding them apart", 3, 1, 0, 0},
        {"one line", 1, 0, 0, 1},
        {"three lines, the third through a fixed point, the side holding them apart", 3, 1, 0, 0, 1},
    };
    for (const framework_case& fc : cases) {
        SCOPED_TRACE(fc.what);
        class_framework merged(0, fc.holds_apart, fc.lines_met, fc.third_on_ground),
            numeric(1, fc.holds_apart, fc.lines_met, fc.third_on_ground);
        merged.s.evaluate();
        numeric.s.evaluate();
        system_core& c = *merged.s.system->core();
        EXPECT_EQ(c.state_record()->mark_word, 0u);
        const std::vector<merged_class_node*> made = class_nodes(c.work_lists[1]);
        ASSERT_EQ(made.size(), fc.class_cuts);
        for (merged_class_node* m : made) {
            ASSERT_TRUE(m->offset && m->third && m->twin());
            EXPECT_EQ(m->first->source_node(), merged.points[5]);
            ASSERT_EQ(m->further.size(), 1u);
            EXPECT_EQ(m->further[0].replica->kind(), ZEM_LINE);
            EXPECT_EQ(m->pair->active, 0);
            EXPECT_EQ(m->offset->active, 0);
            EXPECT_EQ(m->further[0].offset->active, 0);
            EXPECT_EQ(m->further[0].offset->next->active, 1);
        }
        // A side on a point and one line is cut at a point and that line,
        // both replicated, by the ordinary pair cut.
        int point_line_pairs = 0;
        c.work_lists[1].for_each([&](node_link* n) {
            auto* m = dynamic_cast<merged_pair_node*>(static_cast<g_node*>(n));
            if (!m || dynamic_cast<merged_class_node*>(m) || !m->first_replicated || !m->second_replicated)
                return;
            for (auto [a, b] : {std::pair<g_node*, g_node*>{m->first, m->second}, {m->second, m->first}})
                if (a->kind() == ZEM_POINT && b->source_node() == merged.lines[0])
                    ++point_line_pairs;
        });
        if (fc.lines_met == 1) {
            EXPECT_GE(point_line_pairs, 1);
        }
        expect_rings_given_first(c.work_lists[1]);
        expect_roads_agree(merged, numeric, !fc.holds_apart, fc.closed_form);
    }
}

// A side hung on a circle of the rest (a point of it at a distance from the
// rim, or on it) and two or three lines of the class, through SOLV, with the
// merge and with the test switch: the same geometry (the circle's centre and
// radius included) within 1e-8 and the same statuses either way. Where the
// rest holds the circle's radius, by a radius dimension or by its geometry
// (the circle through a third point of the framework), the side is cut off
// at the circle and the lines (the circle's replica a circle taking its
// centre's distance to the first line and, through its help r_node, the
// radius the rest gives the circle: the circle is drawn off that radius, so
// a replica reading it before the rest is solved would miss) and placed in
// closed form, none of its points in a numeric cluster. Not cut: a side that
// holds the lines apart by itself (over defined) and a circle whose radius
// is held twice (the rest over defined).
TEST(class_cut, a_side_hung_on_a_circle_and_lines_of_a_class_solves_alike_in_closed_form_and_numerically)
{
    struct circle_case {
        const char* what;
        int lines_met;
        int holds_apart;
        int circle_radius;
        std::size_t class_cuts;
        int well_defined;
        int on_rim = 0;
    };
    const std::vector<circle_case> cases = {
        {"two lines, the radius held by a dimension", 2, 0, class_sketch::radius_by_dimension, 1, 1},
        {"two lines, a point of the side on the circle", 2, 0, class_sketch::radius_by_dimension, 1, 1, 1},
        {"three lines, the radius held by a dimension", 3, 0, class_sketch::radius_by_dimension, 1, 1},
        {"two lines, the side holding them apart", 2, 1, class_sketch::radius_by_dimension, 0, 0},
        {"two lines, the radius held by the rest's geometry", 2, 0, class_sketch::radius_by_geometry, 1, 1},
        {"three lines, the radius held by the rest's geometry", 3, 0, class_sketch::radius_by_geometry, 1, 1},
        {"a point of the side on a circle the rest's geometry holds", 2, 0, class_sketch::radius_by_geometry, 1, 1,
         1},
        {"the radius held twice", 2, 0, class_sketch::radius_held_twice, 0, 0},
    };
    for (const circle_case& cc : cases) {
        SCOPED_TRACE(cc.what);
        class_framework merged(0, cc.holds_apart, cc.lines_met, 0, cc.circle_radius, cc.on_rim),
            numeric(1, cc.holds_apart, cc.lines_met, 0, cc.circle_radius, cc.on_rim);
        merged.s.evaluate();
        numeric.s.evaluate();
        system_core& c = *merged.s.system->core();
        EXPECT_EQ(c.state_record()->mark_word, 0u);
        const std::vector<merged_class_node*> made = class_nodes(c.work_lists[1]);
        ASSERT_EQ(made.size(), cc.class_cuts);
        for (merged_class_node* m : made) {
            ASSERT_TRUE(m->offset && m->third && m->twin() && m->radius);
            EXPECT_EQ(m->first->source_node(), merged.circle);
            EXPECT_EQ(m->first->kind(), ZEM_CIRCLE);
            EXPECT_EQ(m->radius->g_node_of(), m->first);
            EXPECT_EQ(m->further.size(), static_cast<std::size_t>(cc.lines_met - 2));
            EXPECT_EQ(m->pair->active, 0);
            EXPECT_EQ(m->offset->active, 0);
            EXPECT_EQ(m->twin()->active, 1);
        }
        expect_rings_given_first(c.work_lists[1]);
        expect_roads_agree(merged, numeric, cc.well_defined, cc.class_cuts != 0);
    }
}


// A rigid part T hangs on the points w1 and w2 of a K3,3 framework on two
// fixed points (which only the numeric step places): w1 and w2 hold the
// line l2, u holds l1 (kept parallel to l2), v and p are held from them. A
// triangle hangs on p and the two lines. The merge cuts T off at {w1, w2}
// first (T takes their distance), then the triangle at the class cut {p,
// l2, l1}, whose sources lie on T. The class cut's merged node is solved
// after the pair cut's, which moves T: its side is fitted onto where p, l1
// and l2 end (solved first, the side was fitted onto them before T moved,
// and w1 and w2 read not consistent). Both roads give the same geometry
// within 1e-8 and the same statuses, every point well defined and every
// distance solved.
struct class_on_a_pair_side {
    using spot = framework_spot;
    sketch_builder s;
    std::vector<g_node*> points;
    std::vector<d_node*> constraints;

    g_node* point(spot p, double dx, double dy)
    {
        g_node* g = s.add_point(p.x + dx, p.y + dy);
        points.push_back(g);
        return g;
    }
    void link(g_node* a, spot pa, g_node* b, spot pb) { constraints.push_back(s.distance(a, b, spot_distance(pa, pb))); }
    explicit class_on_a_pair_side(int skip, int third_line = 0)
    {
        s.system->core()->skip_pass_end_composites = skip;
        SOLVuseNumericalSolving(s.system, 1);
        const spot a[3] = {{0, 0}, {1, 2}, {2, 0.3}};
        const spot b[3] = {{3, 0}, {2.5, 2.5}, {4, 1.5}};
        points = add_k33_framework(s, a, b);
        g_node* a1 = points[1];
        g_node* b1 = points[4];
        const spot dir{1.0, 0.25};
        const spot w1{1.5, 3.5}, w2{w1.x + 2 * dir.x, w1.y + 2 * dir.y};
        const spot u{1.0, 4.8}, v{2.6, 5.3}, p{3.5, 4.4};
        g_node* gw1 = point(w1, 0.01, -0.01);
        g_node* gw2 = point(w2, -0.01, 0.012);
        g_node* gu = point(u, 0.01, -0.01);
        g_node* gv = point(v, 0.01, -0.01);
        g_node* gp = point(p, 0.01, -0.01);
        link(gw1, w1, a1, a[1]);
        link(gw1, w1, b1, b[1]);
        link(gw2, w2, b1, b[1]);
        link(gw2, w2, gw1, w1);
        link(gu, u, gw1, w1);
        link(gu, u, gw2, w2);
        link(gv, v, gu, u);
        link(gv, v, gw2, w2);
        link(gp, p, gv, v);
        link(gp, p, gw2, w2);
        g_node* l2 = s.add_line(w1.x, w1.y + 0.01, dir.x, dir.y + 0.02);
        g_node* l1 = s.add_line(u.x + 0.01, u.y, dir.x + 0.02, dir.y);
        constraints.push_back(s.constrain(ZEM_DISTANCE, gw1, l2, 0.0));
        constraints.push_back(s.constrain(ZEM_DISTANCE, gw2, l2, 0.0));
        constraints.push_back(s.constrain(ZEM_DISTANCE, gu, l1, 0.0));
        constraints.push_back(s.constrain(ZEM_PARALLEL, l1, l2));
        const double n = std::hypot(dir.x, dir.y);
        const spot e{dir.x / n, dir.y / n};
        const spot t1{u.x + 3.0 * e.x, u.y + 3.0 * e.y};
        const spot t2{w2.x + 2.5 * e.x, w2.y + 2.5 * e.y};
        const spot t0{t1.x + 1.3, t1.y - 0.4};
        g_node* g0 = point(t0, 0.01, -0.01);
        g_node* g1 = point(t1, -0.01, 0.01);
        g_node* g2 = point(t2, 0.012, 0.01);
        constraints.push_back(s.constrain(ZEM_DISTANCE, g1, l1, 0.0));
        constraints.push_back(s.constrain(ZEM_DISTANCE, g2, l2, 0.0));
        link(g0, t0, gp, p);
        link(g0, t0, g1, t1);
        link(g2, t2, g0, t0);
        if (!third_line) {
            link(g1, t1, g2, t2);
        } else {
            // l3 through v, parallel to l2, and g3 on it, held from g1 and
            // g2 (in place of g1-g2): the side meets the class through
            // three lines and no two of its nodes cut it off.
            g_node* l3 = s.add_line(v.x - 0.01, v.y, dir.x, dir.y - 0.02);
            constraints.push_back(s.constrain(ZEM_DISTANCE, gv, l3, 0.0));
            constraints.push_back(s.constrain(ZEM_PARALLEL, l2, l3));
            const spot t3{v.x + 2.0 * e.x, v.y + 2.0 * e.y};
            g_node* g3 = point(t3, -0.012, 0.01);
            constraints.push_back(s.constrain(ZEM_DISTANCE, g3, l3, 0.0));
            link(g3, t3, g1, t1);
            link(g3, t3, g2, t2);
        }
    }
};

// With `third_line` the side meets the class through a third line l3 as
// well (held in T through v): the class cut's further ring then takes its
// offset from l3, another of the sources the pair node moves.
TEST(class_cut, a_class_cut_on_a_pair_cuts_side_is_solved_after_it_and_solves_as_on_the_numeric_road)
{
    for (int third_line : {0, 1}) {
        SCOPED_TRACE(third_line ? "three lines" : "two lines");
        class_on_a_pair_side merged(0, third_line), numeric(1, third_line);
        merged.s.evaluate();
        numeric.s.evaluate();
        system_core& c = *merged.s.system->core();
        EXPECT_EQ(c.state_record()->mark_word, 0u);
        const std::vector<merged_class_node*> made = class_nodes(c.work_lists[1]);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_TRUE(made[0]->offset != nullptr);
        EXPECT_EQ(made[0]->further.size(), static_cast<std::size_t>(third_line));
        int pair_cuts = 0;
        c.work_lists[1].for_each(
            [&](node_link* n) { pair_cuts += dynamic_cast<merged_pair_node*>(static_cast<g_node*>(n)) != nullptr; });
        EXPECT_GE(pair_cuts, 1);
        expect_rings_given_first(c.work_lists[1]);
        for (std::size_t i = 0; i < merged.points.size(); ++i) {
            SCOPED_TRACE(i);
            vector2 p, q;
            merged.points[i]->frustum()->position(p, 1);
            numeric.points[i]->frustum()->position(q, 1);
            EXPECT_NEAR(p.x, q.x, 1e-8);
            EXPECT_NEAR(p.y, q.y, 1e-8);
            const g_node_status st = merged.s.status(merged.points[i]);
            EXPECT_EQ(st, numeric.s.status(numeric.points[i]));
            EXPECT_TRUE(st == G_WELL_DEFINED || st == G_FIXED) << st;
        }
        for (std::size_t i = 0; i < merged.constraints.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(merged.s.status(merged.constraints[i]), D_SOLVED);
            EXPECT_EQ(numeric.s.status(numeric.constraints[i]), D_SOLVED);
        }
    }
}

}  // namespace
