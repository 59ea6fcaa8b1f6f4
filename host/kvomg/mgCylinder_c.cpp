/*
 * Moves a cone by transforming its root point and axis.
 */
#include "mgCylinder_c.h"

#include "mgXform_c.h"

mgCone_c& mgCone_c::operator*=(const mgXform_c& x)
{
    root_ = x.apply(root_);
    // The unit vector overload normalises again, so a scaled matrix still leaves length 1.
    axis_ = x.apply(axis_);
    return *this;
}
