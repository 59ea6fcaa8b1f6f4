// A free ellipse taken over by a local numeric cluster through SOLV: concentric
// with a fixed point, at distance 1 from another fixed point, at an angle to a
// fixed line and with one radius dimension. The cluster's members join the
// placed-node list, so the solved ellipse is written back and reported, and a
// failed cluster reports its ellipse not consistent.
//
// The angle runs counter-clockwise from the dimension's first end to its
// second: ZEM_ANGLE (line, ellipse, 0.4) turns the major axis to +0.4 rad,
// where the second point lies near the major axis; ZEM_ANGLE (ellipse, line,
// 0.4) turns it to -0.4 rad.

#include "constructive/composites/composite_nodes.h"
#include "interface/solv.h"
#include "model/g_node.h"
#include "geometry_reference.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using geometry_reference::sampled_ellipse_distance;

struct radius_case {
    int radius_type;  // ZEM_MAJOR_RADIUS or ZEM_MINOR_RADIUS
    double radius;
    int line_first;  // the angle from the line to the ellipse
    int solvable;
    double turn;  // the major axis's direction when solved
};

struct cluster_sketch {
    sketch_builder s;
    g_node* e;
    d_node* d[3];
    r_node* r;

    explicit cluster_sketch(const radius_case& c)
    {
        // Drawn along (1, 0.1): turned counter-clockwise from the line.
        e = s.add_ellipse(0.3, -0.2, 1.0 / std::hypot(1.0, 0.1), 0.1 / std::hypot(1.0, 0.1), 4.0, 2.0);
        g_node* centre = s.add_point(1.0, 1.0);
        g_node* q = s.add_point(7.0, 4.0);
        g_node* l = s.add_line(0.0, -6.0, 1.0, 0.0);
        s.fix(centre);
        s.fix(q);
        s.fix(l);
        d[0] = s.constrain(ZEM_CONCENTRIC, e, centre);
        d[1] = s.distance(e, q, 1.0);
        d[2] = c.line_first ? s.angle(l, e, 0.4) : s.angle(e, l, 0.4);
        r = s.radius(e, c.radius, c.radius_type);
    }

    ellipse_values solved()
    {
        const ellipse& er = s.record<ellipse>(0);
        ellipse_values v;
        v.centre = {er.x, er.y};
        v.direction = {er.ux, er.uy};
        v.major = er.major_radius;
        v.minor = er.minor_radius;
        return v;
    }
};

TEST(numeric_ellipse_cluster, radius_distance_angle_and_centre_through_solv)
{
    const radius_case cases[] = {
        // The probe's radius with the angle on the drawn side: solved.
        {ZEM_MINOR_RADIUS, 1.5, 1, 1, 0.4},
        // Turned to -0.4 the point lies 5.1 off the major axis: no ellipse of
        // minor radius 1.5 about (1, 1) comes within 1 of it.
        {ZEM_MINOR_RADIUS, 1.5, 0, 0, 0.0},
        // Major radius 5 at -0.4: the minor radius grows to reach the point.
        {ZEM_MAJOR_RADIUS, 5.0, 0, 1, -0.4},
        // Major radius 5 at +0.4: the point lies 6.7 along the major axis.
        {ZEM_MAJOR_RADIUS, 5.0, 1, 0, 0.0},
    };
    for (const radius_case& c : cases) {
        for (int numeric = 0; numeric < 2; ++numeric) {
            cluster_sketch k(c);
            SOLVuseNumericalSolving(k.s.system, numeric);
            k.s.evaluate();
            const std::string where = "radius " + std::to_string(c.radius_type) + " line first " +
                                      std::to_string(c.line_first) + " numeric " + std::to_string(numeric);
            // Placed by a numeric cluster of the ellipse alone.
            EXPECT_NE(dynamic_cast<numeric_cluster_node*>(k.e->composite), nullptr) << where;
            const ellipse_values v = k.solved();
            if (!c.solvable) {
                for (d_node* d : k.d)
                    EXPECT_EQ(k.s.status(d), D_NOT_CONSISTENT) << where;
                EXPECT_EQ(k.s.status(k.r), D_NOT_CONSISTENT) << where;
                EXPECT_EQ(k.s.status(k.e), G_NOT_CONSISTENT) << where;
                // The drawn ellipse is left as it was.
                EXPECT_NEAR(v.centre.x, 0.3, 1e-12) << where;
                EXPECT_NEAR(v.major, 4.0, 1e-12) << where;
                continue;
            }
            for (d_node* d : k.d)
                EXPECT_EQ(k.s.status(d), D_SOLVED) << where;
            EXPECT_EQ(k.s.status(k.r), D_SOLVED) << where;
            EXPECT_EQ(k.s.status(k.e), G_WELL_DEFINED) << where;
            EXPECT_NEAR((v.centre - vector2(1.0, 1.0)).length(), 0.0, 1e-8) << where;
            EXPECT_NEAR(c.radius_type == ZEM_MINOR_RADIUS ? v.minor : v.major, c.radius, 1e-8) << where;
            EXPECT_NEAR(sampled_ellipse_distance(v, {7.0, 4.0}), 1.0, 1e-7) << where;
            // The major axis's direction, up to its sense.
            const double turn = std::atan2(v.direction.y, v.direction.x);
            EXPECT_NEAR(std::sin(turn - c.turn), 0.0, 1e-8) << where;
        }
    }
}

}  // namespace
