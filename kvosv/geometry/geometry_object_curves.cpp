/*
 * Lets the value-level closest-point search run on a parametric geometry object. Start locations
 * become plain values, are refined there, and go back into the output locations only on success.
 */
#include "geometry/geometry_object_curves.h"

#include "geometry/geometry_object_values.h"
#include "interface/zem_codes.h"
#include "model/help_location.h"
#include "model/node_geometry.h"

void object_curve_evaluator::evaluate(double t, vector2& point, vector2& first, vector2& second) const
{
    curve_->parametric_evaluator(t, &point, &first, &second, 1);
}

int object_curve_evaluator::limits(double& start, double& end) const
{
    // The object gives its upper limit before its lower one, so locals put them in order; start
    // and end stay untouched when it has none.
    double upper = 0.0;
    double lower = 0.0;
    if (!curve_->parametric_limits(&upper, &lower))
        return 0;
    start = lower;
    end = upper;
    return 1;
}

int curve_refine_closest(frustum_geometry& curve, help_location& curve_start, frustum_geometry& other,
                         help_location& other_start, help_location& on_curve, help_location& on_other)
{
    const closest_end start = read_closest_end(curve_start);
    const closest_end start_other = read_closest_end(other_start);
    const object_curve_evaluator evaluator(curve);
    const object_curve_evaluator other_evaluator(other);
    geometry_values values(read_plain_geometry(other, READ_ALL));
    // Only a parametric other needs an evaluator; the pointer refers to a local, so values must
    // not outlive this call.
    if (other.type == ZEM_PARAMETRIC)
        values.curve = &other_evaluator;
    closest_end end = start;
    closest_end end_other = start_other;
    if (!curve_refine_closest(evaluator, start, values, start_other, end, end_other))
        return 0;
    write_closest_end(on_curve, end, curve.type);
    write_closest_end(on_other, end_other, other.type);
    return 1;
}
