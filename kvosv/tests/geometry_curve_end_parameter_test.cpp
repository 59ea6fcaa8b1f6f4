// The start parameter of a dimension end on a parametric curve when the end
// has no help location there: the closest point of the whole curve towards
// the other geometry, found by sampling the kernel curve independently.

#include "geometry/help_points.h"
#include "geometry/parametric_curve.h"
#include "geometry_reference.h"

#include "gcCurve_w.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The parameter of the arc point nearest p by dense sampling of its limits.
double sampled_nearest(const gcCurve_w& arc, double start, double end, const vector2& p)
{
    const auto f = [&](double t) {
        mgPoint_c q;
        arc.getParamPnt(t, q);
        return (vector2(q.x(), q.y()) - p).length();
    };
    const int samples = 20000;
    const double step = (end - start) / samples;
    int best = 0;
    for (int i = 1; i <= samples; ++i)
        if (f(start + i * step) < f(start + best * step))
            best = i;
    return geometry_reference::golden_refine(f, start + std::max(0, best - 1) * step,
                                             start + std::min(samples, best + 1) * step)
        .angle;
}

}  // namespace

TEST(CurveEndParameter, WithoutHelpDataTheClosestPointOfTheWholeCurve)
{
    const vector2 c(0.5, -0.25);
    gcArc_w arc(mgPoint_c(c.x, c.y, 0.0), 3.0, 0.2, 5.5);
    gc_curve_evaluator curve(arc, transform2(), 1);
    const geometry_values g(plain_geometry::other(ZEM_PARAMETRIC, {}), &curve);
    // Inside the circle near the far end of the arc (the far foot lies next
    // to the first limit), outside it, and near the centre.
    const vector2 points[] = {
        c + vector2(std::cos(3.5), std::sin(3.5)) * 1.3,
        c + vector2(std::cos(2.5), std::sin(2.5)) * 5.0,
        c + vector2(std::cos(4.7), std::sin(4.7)) * 0.5,
    };
    for (const vector2& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        dimension_end_data none;
        double t = -1.0;
        ASSERT_EQ(end_parameter_on_curve(t, g, none, plain_geometry::point(p)), 1);
        EXPECT_NEAR(t, sampled_nearest(arc, 0.2, 5.5, p), 1e-7);
    }
    // A horizontal line below the circle: the arc's lowest point.
    dimension_end_data none;
    double t = -1.0;
    ASSERT_EQ(end_parameter_on_curve(t, g, none, plain_geometry::line({0.0, -6.0}, {1.0, 0.0})), 1);
    EXPECT_NEAR(t, 1.5 * geometry_reference::pi, 1e-7);
}

// A help location on the curve is taken as it is.
TEST(CurveEndParameter, AHelpParameterIsTakenAsGiven)
{
    gcArc_w arc(mgPoint_c(0.5, -0.25, 0.0), 3.0, 0.2, 5.5);
    gc_curve_evaluator curve(arc, transform2(), 1);
    const geometry_values g(plain_geometry::other(ZEM_PARAMETRIC, {}), &curve);
    dimension_end_data end;
    end.help_location_count = 1;
    end.on[0].has_location = 1;
    end.on[0].parameter = 0.2;
    double t = -1.0;
    ASSERT_EQ(end_parameter_on_curve(t, g, end, plain_geometry::point({0.0, 0.0})), 1);
    EXPECT_EQ(t, 0.2);
}
