// Free-radius circles placed by a centre relation and a rim relation, or by
// two centre relations and a rim relation, and the check every free-circle
// construction passes before it is applied.

#include "constructive/constructions/dispatch.h"
#include "interface/dimension_system.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "constructive_dispatch_fixture.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A circle concentric with fixed P and at rim distance 4 from fixed Q,
// through SOLVevaluate: centred on P, radius |PQ| - 4 with Q outside as
// drawn, |PQ| + 4 with Q inside.
TEST(constructive_free_circle, concentric_and_rim_distance_solve_through_solv)
{
    struct row {
        double drawn_radius, radius;
    };
    for (const row& w : {row{3.0, 6.0}, row{13.0, 14.0}}) {
        sketch_builder s;
        g_node* p = s.add_point(0, 0);
        g_node* q = s.add_point(10, 0);
        g_node* k = s.add_circle(0.3, 0.2, w.drawn_radius);
        s.fix(p);
        s.fix(q);
        d_node* conc = s.constrain(ZEM_CONCENTRIC, k, p);
        d_node* dist = s.distance(k, q, 4.0);
        s.evaluate();
        const circle& c = s.record<circle>(2);
        EXPECT_NEAR(c.x, 0.0, 1e-9) << w.drawn_radius;
        EXPECT_NEAR(c.y, 0.0, 1e-9) << w.drawn_radius;
        EXPECT_NEAR(c.radius, w.radius, 1e-9) << w.drawn_radius;
        EXPECT_EQ(s.status(k), G_WELL_DEFINED) << w.drawn_radius;
        EXPECT_EQ(s.status(conc), D_SOLVED) << w.drawn_radius;
        EXPECT_EQ(s.status(dist), D_SOLVED) << w.drawn_radius;
    }
}

// The pair configures to 0 (nothing to record) in either order and places
// the circle by the concentric partner and the rim value.
TEST(constructive_free_circle, concentric_pair_takes_exactly_the_circles_freedoms)
{
    sketch_builder s;
    g_node* p = s.add_point(0, 0);
    g_node* q = s.add_point(10, 0);
    g_node* k = s.add_circle(0.3, 0.2, 3.0);
    s.fix(p);
    s.fix(q);
    d_node* conc = s.constrain_kept(ZEM_CONCENTRIC, k, p);
    d_node* dist = s.constrain_kept(ZEM_DISTANCE, k, q, 4.0);
    system_context_guard guard(s.system->core()->state_record());
    EXPECT_EQ(resolve_pair_for_node(entry_at(conc, k), entry_at(dist, k), 0), 0);
    EXPECT_EQ(resolve_pair_for_node(entry_at(dist, k), entry_at(conc, k), 0), 0);
}

// A free circle c with a centre node m (a point at c's centre): the centre
// relations run from m, the rim relations from c.
struct centred_circle {
    sketch_builder s;
    g_node* c;
    g_node* m;
    centred_circle(double x, double y, double r)
    {
        c = s.add_circle(x, y, r);
        m = s.add_point(x, y);
    }
    g_node* fixed_point(double x, double y)
    {
        g_node* g = s.add_point(x, y);
        s.fix(g);
        return g;
    }
    g_node* fixed_line(double x, double y, double ux, double uy)
    {
        g_node* g = s.add_line(x, y, ux, uy);
        s.fix(g);
        return g;
    }
    // The centre and radius of c moved by t.
    void moved(const transform2& t, vector2& centre, double& radius)
    {
        const circle& k = s.record<circle>(0);
        centre = vector2{k.x, k.y};
        t.apply_to_point(centre);
        radius = k.radius * t.scale1;
    }
};

// One centre relation (the centre at distance from a point or a line) with
// one rim relation (distance 0 to a line or a point), in both entry orders:
// the centre goes where the centre relation takes it, nearest the drawn
// place, and the radius makes the rim relation hold.
TEST(constructive_free_circle, centre_relation_with_a_rim_relation)
{
    struct row {
        const char* text;
        int centre_to_line;  // the centre relation's partner: 1 line y = 0, 0 point (0, 0)
        double centre_value;
        int rim_to_line;  // the rim relation's partner: 1 line x = 0, 0 point (6, 0)
        double drawn_x, drawn_y;
        double x, y;  // expected centre
    };
    const row rows[] = {
        // Centre 2 above y = 0, straight below the drawn centre.
        {"centre on a line, rim on a line", 1, 2.0, 1, 3.0, 2.4, 3.0, 2.0},
        {"centre on a line, rim through a point", 1, 2.0, 0, 3.0, 2.4, 3.0, 2.0},
        // Centre 5 from the origin, on the ray through the drawn centre.
        {"centre from a point, rim on a line", 0, 5.0, 1, 3.3, 4.4, 3.0, 4.0},
        {"centre from a point, rim through a point", 0, 5.0, 0, 3.3, 4.4, 3.0, 4.0},
    };
    for (const row& w : rows) {
        for (int order = 0; order < 2; ++order) {
            centred_circle f(w.drawn_x, w.drawn_y, 1.5);
            g_node* cp = w.centre_to_line ? f.fixed_line(0, 0, 1, 0) : f.fixed_point(0, 0);
            g_node* rp = w.rim_to_line ? f.fixed_line(0, 0, 0, 1) : f.fixed_point(6, 0);
            d_node* centre = f.s.constrain_kept(ZEM_DISTANCE, f.m, cp, w.centre_value);
            d_node* rim = f.s.constrain_kept(ZEM_DISTANCE, f.c, rp, 0.0);
            system_context_guard guard(f.s.system->core()->state_record());
            incidence_entry* e[2] = {entry_at(centre, f.m), entry_at(rim, f.c)};
            if (order)
                std::swap(e[0], e[1]);
            const int state = resolve_by_two_radius(f.c, e[0], e[1]);
            ASSERT_GE(state, 0) << w.text << " order " << order;
            transform2 t;
            ASSERT_GE(construct_from_two_radius(f.c, e[0], e[1], state, 0, t), 0) << w.text << " order " << order;
            vector2 m;
            double r = 0.0;
            f.moved(t, m, r);
            EXPECT_NEAR(m.x, w.x, 1e-9) << w.text << " order " << order;
            EXPECT_NEAR(m.y, w.y, 1e-9) << w.text << " order " << order;
            const double rim_gap = w.rim_to_line ? std::fabs(m.x) : std::hypot(m.x - 6.0, m.y);
            EXPECT_NEAR(r, rim_gap, 1e-9) << w.text << " order " << order;
        }
    }
}

// Two centre relations (the centre at 3 from x = 0 and 2 from y = 0) and a
// rim relation through a fixed point, in every entry order: the pair places
// the centre at (3, 2) and the radius reaches the point. With the point at
// the centre itself the radius would vanish: no construction.
TEST(constructive_free_circle, two_centre_relations_and_a_rim_relation)
{
    for (double px : {7.0, 3.0}) {
        centred_circle f(3.4, 2.3, 1.0);
        g_node* lx = f.fixed_line(0, 0, 0, 1);
        g_node* ly = f.fixed_line(0, 0, 1, 0);
        g_node* p = f.fixed_point(px, 2.0);
        d_node* dx = f.s.constrain_kept(ZEM_DISTANCE, f.m, lx, 3.0);
        d_node* dy = f.s.constrain_kept(ZEM_DISTANCE, f.m, ly, 2.0);
        d_node* on = f.s.constrain_kept(ZEM_DISTANCE, f.c, p, 0.0);
        system_context_guard guard(f.s.system->core()->state_record());
        incidence_entry* e[3] = {entry_at(dx, f.m), entry_at(dy, f.m), entry_at(on, f.c)};
        std::sort(e, e + 3);
        int orders = 0;
        do {
            const int state = resolve_by_three(f.c, e[0], e[1], e[2]);
            ASSERT_GE(state, 0);
            transform2 t;
            const int answer = construct_from_three(f.c, e[0], e[1], e[2], state, 0, t);
            ++orders;
            if (px == 3.0) {
                EXPECT_EQ(answer, -1);
                continue;
            }
            ASSERT_GE(answer, 0);
            vector2 m;
            double r = 0.0;
            f.moved(t, m, r);
            EXPECT_NEAR(m.x, 3.0, 1e-9);
            EXPECT_NEAR(m.y, 2.0, 1e-9);
            EXPECT_NEAR(r, 4.0, 1e-9);
        } while (std::next_permutation(e, e + 3));
        EXPECT_EQ(orders, 6);
    }
}

// Through two points with its centre 2 from the line x = 5: the centre would
// have to lie on x = 0 and on x = 3 or 7, so there is no circle.
TEST(constructive_free_circle, circle_without_a_solution_has_no_construction)
{
    centred_circle f(0.5, 1.0, 1.2);
    g_node* a = f.fixed_point(-1, 0);
    g_node* b = f.fixed_point(1, 0);
    g_node* l = f.fixed_line(5, 0, 0, 1);
    d_node* da = f.s.constrain_kept(ZEM_DISTANCE, f.c, a, 0.0);
    d_node* db = f.s.constrain_kept(ZEM_DISTANCE, f.c, b, 0.0);
    d_node* dl = f.s.constrain_kept(ZEM_DISTANCE, f.m, l, 2.0);
    system_context_guard guard(f.s.system->core()->state_record());
    incidence_entry* e[3] = {entry_at(da, f.c), entry_at(db, f.c), entry_at(dl, f.m)};
    const int state = resolve_by_three(f.c, e[0], e[1], e[2]);
    transform2 t;
    EXPECT_EQ(construct_from_three(f.c, e[0], e[1], e[2], state < 0 ? 0 : state, 0, t), -1);
}

// Three centre relations have no construction.
TEST(constructive_free_circle, three_centre_relations_have_no_construction)
{
    centred_circle f(3.4, 2.3, 1.0);
    g_node* lx = f.fixed_line(0, 0, 0, 1);
    g_node* ly = f.fixed_line(0, 0, 1, 0);
    g_node* p = f.fixed_point(9, 9);
    d_node* d[3] = {f.s.constrain_kept(ZEM_DISTANCE, f.m, lx, 3.0), f.s.constrain_kept(ZEM_DISTANCE, f.m, ly, 2.0),
                    f.s.constrain_kept(ZEM_DISTANCE, f.m, p, 9.0)};
    system_context_guard guard(f.s.system->core()->state_record());
    transform2 t;
    EXPECT_EQ(resolve_by_three(f.c, entry_at(d[0], f.m), entry_at(d[1], f.m), entry_at(d[2], f.m)), -1);
    EXPECT_EQ(construct_from_three(f.c, entry_at(d[0], f.m), entry_at(d[1], f.m), entry_at(d[2], f.m), 0, 0, t), -1);
}

}  // namespace

namespace {

// A point at distances 3 and 2 from two fixed perpendicular lines, drawn in
// each quadrant, through SOLVevaluate: the side words recorded when the
// distances are added keep the point in its quadrant.
TEST(constructive_free_circle, point_between_two_lines_stays_in_its_drawn_quadrant)
{
    for (double sx : {1.0, -1.0})
        for (double sy : {1.0, -1.0}) {
            sketch_builder s;
            g_node* lx = s.add_line(0, 0, 0, 1);
            g_node* ly = s.add_line(0, 0, 1, 0);
            g_node* p = s.add_point(3.4 * sx, 2.3 * sy);
            s.fix(lx);
            s.fix(ly);
            d_node* dx = s.distance(p, lx, 3.0);
            d_node* dy = s.distance(ly, p, 2.0);
            s.evaluate();
            EXPECT_NEAR(s.record<point>(2).x, 3.0 * sx, 1e-9) << sx << " " << sy;
            EXPECT_NEAR(s.record<point>(2).y, 2.0 * sy, 1e-9) << sx << " " << sy;
            EXPECT_EQ(s.status(p), G_WELL_DEFINED);
            EXPECT_EQ(s.status(dx), D_SOLVED);
            EXPECT_EQ(s.status(dy), D_SOLVED);
        }
}

}  // namespace
