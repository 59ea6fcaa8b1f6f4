// A free parametric arc held by distances to two fixed points and an angle to
// a fixed line: a numeric cluster of five rows (two distances, their two
// contact rows, the angle) in five variables (the arc's three freedoms and
// the two contact parameters). Checked through SOLVevaluate, the moves the
// host receives, and distances found by dense sampling of the kernel arc.

#include "gcCurve_w.h"
#include "geometry_reference.h"
#include "interface/solv.h"
#include "model/dimension_end.h"
#include "model/engine_settings.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr double arc_radius = 3.0;
const vector2 drawn_centre(0.5, -0.25);

// An arc of the drawn circle between two limits and the two fixed points the
// distances reach.
struct arc_case {
    double first_limit;
    double second_limit;
    vector2 near_point;
    vector2 far_point;
};

// Contacts inside the arc, near its first limit.
const arc_case short_arc{0.2, 2.8, {1.0, 1.0}, {4.0, 4.0}};

// The point at distance r from the drawn centre in the direction at angle a.
vector2 from_centre(double r, double a) { return drawn_centre + vector2(std::cos(a), std::sin(a)) * r; }

// The host's arc record, keeping the moves the engine reports.
class moving_arc : public parametric_record {
public:
    moving_arc(gcCurve_w* c, double first, double second) : parametric_record(c)
    {
        first_limit = first;
        second_limit = second;
        open = 1;
    }
    void transform(const double (*m)[3]) override
    {
        double next[2][3];
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j)
                next[i][j] = m[i][0] * placed[0][j] + m[i][1] * placed[1][j] + (j == 2 ? m[i][2] : 0.0);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j)
                placed[i][j] = next[i][j];
        ++moves;
    }
    vector2 point_at(double t) const
    {
        mgPoint_c p;
        curve->getParamPnt(t, p);
        return {placed[0][0] * p.x() + placed[0][1] * p.y() + placed[0][2],
                placed[1][0] * p.x() + placed[1][1] * p.y() + placed[1][2]};
    }
    double placed[2][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}};
    int moves = 0;
};

// The parameter and distance of the placed arc's point nearest q, by dense
// sampling of its limits refined between the best sample's neighbours.
geometry_reference::minimum sampled_nearest(const moving_arc& arc, const vector2& q)
{
    const auto f = [&](double t) { return (arc.point_at(t) - q).length(); };
    const int samples = 20000;
    const double step = (arc.second_limit - arc.first_limit) / samples;
    int best = 0;
    for (int i = 1; i <= samples; ++i)
        if (f(arc.first_limit + i * step) < f(arc.first_limit + best * step))
            best = i;
    const double lo = arc.first_limit + std::max(0, best - 1) * step;
    const double hi = arc.first_limit + std::min(samples, best + 1) * step;
    return geometry_reference::golden_refine(f, lo, hi);
}

double sampled_distance(const moving_arc& arc, const vector2& q) { return sampled_nearest(arc, q).value; }

double host_help_parameter(d_node* d)
{
    return static_cast<dimension*>(d->end_object->application_dimension)->help_parameter;
}

// The direction the host gives the curve: from its point a quarter into its
// limits to the point three quarters in.
vector2 chord_direction(const moving_arc& arc)
{
    const vector2 d = arc.point_at(0.25 * arc.first_limit + 0.75 * arc.second_limit) -
                      arc.point_at(0.75 * arc.first_limit + 0.25 * arc.second_limit);
    return d * (1.0 / d.length());
}

struct arc_sketch {
    sketch_builder s;
    gcArc_w kernel_arc;
    moving_arc* arc = nullptr;
    g_node* curve = nullptr;
    d_node* dims[3] = {nullptr, nullptr, nullptr};

    // with_angle 0: the distances only.
    arc_sketch(const arc_case& k, const vector2& centre, const double values[3], int with_angle = 1)
        : kernel_arc(mgPoint_c(centre.x, centre.y, 0.0), arc_radius, k.first_limit, k.second_limit)
    {
        auto record = std::make_unique<moving_arc>(&kernel_arc, k.first_limit, k.second_limit);
        arc = record.get();
        curve = s.add(std::move(record));
        g_node* p = s.add_point(k.near_point.x, k.near_point.y);
        g_node* q = s.add_point(k.far_point.x, k.far_point.y);
        g_node* l = s.add_line(0.0, -6.0, 1.0, 0.0);
        s.fix(p);
        s.fix(q);
        s.fix(l);
        dims[0] = s.distance(curve, p, values[0]);
        dims[1] = s.distance(curve, q, values[1]);
        if (with_angle)
            dims[2] = s.angle(l, curve, values[2]);
    }
};

// The values the drawn arc has, found without the engine: the two distances
// from the circle's radius, the angle of the chord from the line's direction
// (1, 0), counter-clockwise.
void drawn_values(const arc_case& k, double out[3])
{
    out[0] = std::fabs(arc_radius - (k.near_point - drawn_centre).length());
    out[1] = std::fabs(arc_radius - (k.far_point - drawn_centre).length());
    const double m = 0.5 * (k.first_limit + k.second_limit);
    const vector2 chord(-std::sin(m), std::cos(m));
    out[2] = std::atan2(chord.y, chord.x);
    if (out[2] < 0.0)
        out[2] += 2.0 * geometry_reference::pi;
}

}  // namespace

// help: the help parameters the host gives the two distances (none: its
// records' default).
void expect_solved(const arc_case& k, const double* help = nullptr)
{
    double values[3];
    drawn_values(k, values);
    for (double offset : {0.0, 0.01, 0.05, 0.2}) {
        SCOPED_TRACE(offset);
        arc_sketch a(k, drawn_centre + vector2(offset, 0.5 * offset), values);
        for (int i = 0; help && i < 2; ++i)
            static_cast<dimension*>(a.dims[i]->end_object->application_dimension)->help_parameter = help[i];
        a.s.evaluate();
        for (d_node* d : a.dims)
            EXPECT_EQ(a.s.status(d), D_SOLVED);
        EXPECT_EQ(a.s.status(a.curve), G_WELL_DEFINED);
        if (offset > 0.0) {
            EXPECT_GT(a.arc->moves, 0);
        }
        EXPECT_NEAR(sampled_distance(*a.arc, k.near_point), values[0], 1e-6);
        EXPECT_NEAR(sampled_distance(*a.arc, k.far_point), values[1], 1e-6);
        const vector2 d = chord_direction(*a.arc);
        EXPECT_NEAR(d.x, std::cos(values[2]), 1e-7);
        EXPECT_NEAR(d.y, std::sin(values[2]), 1e-7);
        // The contacts go back to the host as the help parameters.
        EXPECT_NEAR(host_help_parameter(a.dims[0]), sampled_nearest(*a.arc, k.near_point).angle, 1e-6);
        EXPECT_NEAR(host_help_parameter(a.dims[1]), sampled_nearest(*a.arc, k.far_point).angle, 1e-6);
        // Drawn on the solution, the arc stays where it is.
        if (offset == 0.0) {
            EXPECT_NEAR((a.arc->point_at(k.first_limit) - from_centre(arc_radius, k.first_limit)).length(), 0.0,
                        1e-7);
        }
    }
}

TEST(NumericParametricCluster, ArcOnOrNearItsSolutionSolves) { expect_solved(short_arc); }

// An arc of nearly the whole turn, the contacts far from the first limit,
// the host's help parameters on their side of the circle but not on them:
// the contacts are searched from the help parameters.
TEST(NumericParametricCluster, ContactsAreSearchedFromTheHelpParameters)
{
    const double help[2] = {3.0, 2.0};
    expect_solved(arc_case{0.2, 5.5, from_centre(1.3, 3.5), from_centre(5.0, 2.5)}, help);
}

// Without the angle the arc keeps a freedom: under defined, the distances
// solved.
TEST(NumericParametricCluster, TwoDistancesLeaveTheArcUnderDefined)
{
    double values[3];
    drawn_values(short_arc, values);
    for (double offset : {0.0, 0.05}) {
        SCOPED_TRACE(offset);
        arc_sketch a(short_arc, drawn_centre + vector2(offset, 0.5 * offset), values, 0);
        a.s.evaluate();
        EXPECT_EQ(a.s.status(a.dims[0]), D_SOLVED);
        EXPECT_EQ(a.s.status(a.dims[1]), D_SOLVED);
        EXPECT_EQ(a.s.status(a.curve), G_UNDER_DEFINED);
        EXPECT_NEAR(sampled_distance(*a.arc, short_arc.near_point), values[0], 1e-6);
        EXPECT_NEAR(sampled_distance(*a.arc, short_arc.far_point), values[1], 1e-6);
    }
}

// The angle to a parametric curve is measured from the curve's own direction:
// a sketch whose angle is the x-axis reading (0) is a different sketch, which
// needs the arc turned by about pi.
TEST(NumericParametricCluster, AngleIsMeasuredFromTheCurveDirection)
{
    double values[3];
    drawn_values(short_arc, values);
    arc_sketch a(short_arc, drawn_centre, values);
    double measured = -1.0;
    {
        system_context_guard guard(a.s.system->core()->state_record());
        a.curve->refresh_geometry();
        ASSERT_TRUE(a.dims[2]->measure(&measured));
    }
    EXPECT_NEAR(measured, values[2], 1e-9);
    a.s.evaluate();
    EXPECT_EQ(a.s.status(a.dims[2]), D_SOLVED);
    EXPECT_NEAR(sampled_distance(*a.arc, short_arc.near_point), values[0], 1e-9);
}

// Drawn on the solution with the host's help parameters on the contacts: the
// trial pass works on its own perturbed configuration, so the host's arc is
// not moved beyond rounding.
TEST(NumericParametricCluster, AnArcDrawnOnItsSolutionWithItsContactsStaysPut)
{
    double values[3];
    drawn_values(short_arc, values);
    arc_sketch a(short_arc, drawn_centre, values);
    const vector2 contacts[2] = {short_arc.near_point - drawn_centre, short_arc.far_point - drawn_centre};
    for (int i = 0; i < 2; ++i)
        static_cast<dimension*>(a.dims[i]->end_object->application_dimension)->help_parameter =
            std::atan2(contacts[i].y, contacts[i].x);
    a.s.evaluate();
    for (d_node* d : a.dims)
        EXPECT_EQ(a.s.status(d), D_SOLVED);
    const double identity[2][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(a.arc->placed[i][j], identity[i][j], 1e-12) << i << ", " << j;
}
