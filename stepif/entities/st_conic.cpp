/*
 * Reads, writes and converts the four conics between their records and framework curves. The base
 * class does the input and output once, asking each subclass through n_reals and real for the
 * numbers that follow the placement. On import, make_fh_curve calls frame first, which rejects a
 * missing or 2D placement, and then builds the curve from the frame's rows. On export,
 * from_fh_ellipse fills the radii and has place create the 3D placement.
 */
#include "entities/st_conic.h"

#include "entities/st_nodechart.h"

#include <string>

ST_ENTITY_DEFINE(ST_CircleNode, st_entity_factory(), "CIRCLE", "CIRCLE", nullptr)
ST_ENTITY_DEFINE(ST_EllipseNode, st_entity_factory(), "ELLIPSE", "ELLPS", nullptr)
ST_ENTITY_DEFINE(ST_HyperbolaNode, st_entity_factory(), "HYPERBOLA", "HYPRBL", nullptr)
ST_ENTITY_DEFINE(ST_ParabolaNode, st_entity_factory(), "PARABOLA", "PRBL", nullptr)
ST_VIEW_OF(ST_Curve3D, ST_CircleNode)
ST_VIEW_OF(ST_Curve3D, ST_EllipseNode)
ST_VIEW_OF(ST_Curve3D, ST_HyperbolaNode)
ST_VIEW_OF(ST_Curve3D, ST_ParabolaNode)

int ST_ConicNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    ST_RecNode* placement = st_read_ref(token, chart);
    // The name match is what makes the static_cast valid; everything else goes through the checked
    // st_node_as.
    if (placement && placement->name().match(ST_Axis2Placement2DNode::descriptor().long_name()))
        position_2d = static_cast<ST_Axis2Placement2DNode*>(placement);
    else
        position = st_node_as<ST_Axis2Placement3DNode>(placement);
    // real(i) returns a reference, so the value lands directly in the subclass's field: for an
    // ellipse, i = 0 fills semi_axis_1 and i = 1 fills semi_axis_2.
    for (int i = 0; i < n_reals(); ++i)
        real(i) = st_read_real(token);
    return 1;
}

void ST_ConicNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << name().primary_name() << " (" << st_none_name;
    st_write_ref(out, chart, position_record());
    for (int i = 0; i < n_reals(); ++i)
        out << ", " << real_value(i);
    out << " ) ;\n";
}

void ST_ConicNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(position_record());
    for (int i = 0; i < n_reals(); ++i)
        out << " " << real_value(i);
    out << "\n";
}

ST_RecNode* ST_ConicNode::position_record() const
{
    // The 2D placement takes precedence; with neither set the result is null.
    if (position_2d)
        return position_2d;
    return position;
}

FH_Transf ST_ConicNode::frame() const
{
    // Tested before the null check, because a conic on a 2D placement also has a null position and
    // would otherwise be reported as having none.
    if (position_2d)
        BL_Error::post("ST_UNSUPPORTED_CURVE_TYPE", std::string(name().long_name()) + " #" +
                                                        std::to_string(instance_number()) +
                                                        " lies in a parameter space (AXIS2_PLACEMENT_2D)");
    if (!position)
        BL_Error::post("BL_MALFORMED_PTR",
                       std::string(name().long_name()) + " #" + std::to_string(instance_number()) + " without position");
    FH_Transf transf;
    position->to_transf(transf);
    return transf;
}

void ST_ConicNode::require_positive(double value, const char* what) const
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative values.
    if (!(value > 0.0))
        BL_Error::post("ST_UNSUPPORTED_CURVE_TYPE", std::string(name().long_name()) + " #" +
                                                        std::to_string(instance_number()) + " with " + what + " " +
                                                        std::to_string(value));
}

void ST_ConicNode::place(ST_NodeChart& chart, const FH_Pt3& centre, const FH_Pt3& axis, const FH_Pt3& ref)
{
    // Only the 3D pointer is set, so the node must have no 2D placement: position_record and frame
    // look at that one first.
    position = static_cast<ST_Axis2Placement3DNode*>(
        chart.create_node(ST_Axis2Placement3DNode::descriptor().primary_name()));
    BL_ASSERT(position);
    position->set_axes(chart, centre, axis, ref);
}

std::unique_ptr<FH_Curve3D> ST_CircleNode::make_fh_curve()
{
    const FH_Transf f = frame();
    require_positive(radius, "radius");
    // A circle is an ellipse of ratio 1: row 2 (Z) is the normal and row 0 (X) times the radius is
    // the major axis, so radius 5 gives a vector of length 5.
    return std::make_unique<FH_Ellipse>(f.translation(), f.matrix().row(2), f.matrix().row(0) * radius, 1.0);
}

namespace {
// The ellipse's major radius and unit major axis; a zero major axis is an
// assertion (no placement can be made from it).
double major_of(const FH_Ellipse& ellipse, FH_Pt3& unit_major)
{
    unit_major = ellipse.major_axis();
    // normalize changes the vector in place and returns its former length: (0, 3, 0) gives 3 and
    // leaves (0, 1, 0).
    const double length = unit_major.normalize();
    BL_ASSERT(length > 0.0);
    return length;
}
}  // namespace

void ST_CircleNode::from_fh_ellipse(ST_NodeChart& chart, const FH_Ellipse& ellipse)
{
    FH_Pt3 x;
    radius = major_of(ellipse, x);
    place(chart, ellipse.centre(), ellipse.normal(), x);
}

std::unique_ptr<FH_Curve3D> ST_EllipseNode::make_fh_curve()
{
    const FH_Transf f = frame();
    require_positive(semi_axis_1, "semi_axis_1");
    require_positive(semi_axis_2, "semi_axis_2");
    const FH_Pt3 x = f.matrix().row(0), y = f.matrix().row(1), z = f.matrix().row(2);
    const double r = semi_axis_2 / semi_axis_1;
    // The major axis must be the longer one. Semi-axes 2 and 5 give r = 2.5, so the major axis
    // becomes Y * 5 with ratio 1 / 2.5 = 0.4; 5 and 2 give X * 5, also with ratio 0.4.
    if (r > 1.0)
        return std::make_unique<FH_Ellipse>(f.translation(), z, y * semi_axis_2, 1.0 / r);
    return std::make_unique<FH_Ellipse>(f.translation(), z, x * semi_axis_1, r);
}

void ST_EllipseNode::from_fh_ellipse(ST_NodeChart& chart, const FH_Ellipse& ellipse)
{
    FH_Pt3 x;
    semi_axis_1 = major_of(ellipse, x);
    // Inverse of the import: a major length of 5 and a ratio of 0.4 give 2.
    semi_axis_2 = semi_axis_1 * ellipse.ratio();
    place(chart, ellipse.centre(), ellipse.normal(), x);
}

std::unique_ptr<FH_Curve3D> ST_HyperbolaNode::make_fh_curve()
{
    const FH_Transf f = frame();
    require_positive(semi_axis, "semi_axis");
    require_positive(semi_imag_axis, "semi_imag_axis");
    // The axes are not swapped by length as for the ellipse, since the real and imaginary axes of
    // a hyperbola are not interchangeable.
    return std::make_unique<FH_Hyperbola>(f.translation(), f.matrix().row(2), f.matrix().row(0) * semi_axis,
                                          f.matrix().row(1) * semi_imag_axis);
}

std::unique_ptr<FH_Curve3D> ST_ParabolaNode::make_fh_curve()
{
    // Called for its checks alone; the result is dropped because the stored directions are used
    // below, but position is known to be non-null from here on.
    frame();  // a position is required
    const FH_Pt3 location = position->location ? position->location->coords() : FH_Pt3();
    FH_Pt3 axis(0.0, 0.0, 1.0), ref(1.0, 0.0, 0.0);
    if (position->axis || position->ref_direction) {
        // The axis must be settled before the reference direction, whose fallback is derived from
        // it.
        axis = position->axis ? position->axis->ratios() : axis;
        ref = position->ref_direction ? position->ref_direction->ratios() : axis.orthogonal();
    }
    // With neither direction stored, axis * ref is (0, 0, 1) x (1, 0, 0) = (0, 1, 0).
    return std::make_unique<FH_Parabola>(location, ref, axis * ref, focal_dist);
}
