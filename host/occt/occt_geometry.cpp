/*
 * Converts curves, surfaces and transforms between the framework's classes and the kernel's, in
 * both directions. Each conversion tests the kind of its argument: lines, conics and elementary
 * surfaces are carried over by their frame and sizes, B-splines by knots, weights and poles.
 * Towards the framework, trims are stripped first and any kind left over becomes a B-spline of the
 * given range. Towards the kernel, a kind without a case gives null. The curve and surface
 * conversions catch the kernel's exceptions and return null, so callers test the result; a
 * transform the kernel refuses raises an assertion instead. Both B-spline directions share the
 * knot and clamping helpers.
 */
#include "occt_geometry.h"

#include "bl_error.h"
#include "fh_curve.h"
#include "fh_surface.h"

#include <GeomConvert.hxx>
#include <GeomConvert_ApproxCurve.hxx>
#include <GeomConvert_ApproxSurface.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Conic.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Hyperbola.hxx>
#include <Geom_Line.hxx>
#include <Geom_Parabola.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_SweptSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Ax3.hxx>

#include <cmath>

namespace {

// How closely a B-spline stands in for a curve or surface the kernel has no
// exact conversion for (an offset), in the model's length unit, and how many
// pieces and what degree it may take to get there.
constexpr double approximation_tolerance = 1e-7;
constexpr int approximation_segments = 64;
constexpr int approximation_degree = 9;

FH_Pt3 fh(const gp_XYZ& p)
{
    return {p.X(), p.Y(), p.Z()};
}
FH_Pt3 fh(const gp_Pnt& p)
{
    return fh(p.XYZ());
}
FH_Pt3 fh(const gp_Dir& d)
{
    return fh(d.XYZ());
}
gp_Pnt pnt(const FH_Pt3& p)
{
    return {p.x(), p.y(), p.z()};
}
// Only the direction survives, since gp_Dir scales to length 1: (0, 0, 2) becomes (0, 0, 1).
// Callers that need the length as well, such as for an ellipse's major radius, take norm()
// themselves. The callers run inside the try blocks of occt_geom_curve and occt_geom_surface, so a
// zero vector ends as a null result there.
gp_Dir dir(const FH_Pt3& v)
{
    return {v.x(), v.y(), v.z()};  // a zero vector throws Standard_ConstructionError
}

// Framework knots carry the end multiplicities one lower than the kernel's.
FH_KnotSeq fh_knots(int degree, const TColStd_Array1OfReal& knots, const TColStd_Array1OfInteger& mults)
{
    FH_KnotSeq seq(degree);
    for (int i = knots.Lower(); i <= knots.Upper(); ++i) {
        // A cubic with kernel multiplicities 4, 1, 4 becomes 3, 1, 3: the two end knots lose one
        // each, while the inner ones are the same on both sides.
        const bool end = i == knots.Lower() || i == knots.Upper();
        seq.add(knots(i), mults(i) - (end ? 1 : 0));
    }
    return seq;
}

// The reverse of fh_knots: 3, 1, 3 becomes 4, 1, 4. The caller must have sized both arrays from 1
// to n_brk(), as breaks count from 0 and the kernel's arrays from 1.
void occt_knots(const FH_KnotSeq& seq, TColStd_Array1OfReal& knots, TColStd_Array1OfInteger& mults)
{
    for (int i = 0; i < seq.n_brk(); ++i) {
        const bool end = i == 0 || i == seq.n_brk() - 1;
        knots(i + 1) = seq.brk(i);
        mults(i + 1) = seq.mult(i) + (end ? 1 : 0);
    }
}

// A B-spline with knots beyond its ends (a periodic one made non-periodic,
// or one written so by other systems) is taken as its clamped segment over
// its range, as files and the kernel's tools want it.
void clamp_ends(const Handle(Geom_BSplineCurve)& curve)
{
    // A clamped end has a multiplicity of degree + 1, so 4 for a cubic; anything lower leaves
    // knots that reach past the range. Segment changes the curve in place, so the caller must own
    // it, and the curve must already be non-periodic.
    if (curve->Multiplicity(1) <= curve->Degree() || curve->Multiplicity(curve->NbKnots()) <= curve->Degree())
        curve->Segment(curve->FirstParameter(), curve->LastParameter());
}

void clamp_ends(const Handle(Geom_BSplineSurface)& surface)
{
    const int u_degree = surface->UDegree(), v_degree = surface->VDegree();
    // One loose end in either direction is enough to cut the surface in both. The cut runs over
    // the full bounds, so a direction that was already clamped keeps its range.
    if (surface->UMultiplicity(1) <= u_degree || surface->UMultiplicity(surface->NbUKnots()) <= u_degree ||
        surface->VMultiplicity(1) <= v_degree || surface->VMultiplicity(surface->NbVKnots()) <= v_degree) {
        double u1, u2, v1, v2;
        surface->Bounds(u1, u2, v1, v2);
        surface->Segment(u1, u2, v1, v2);
    }
}

std::unique_ptr<FH_Curve3D> fh_bspline(Handle(Geom_BSplineCurve) curve)
{
    // The handle is passed by value but still points at the caller's curve, which a shape may
    // share. The steps below change the curve in place, so they work on a copy.
    curve = Handle(Geom_BSplineCurve)::DownCast(curve->Copy());
    // Periodicity goes first, because removing it can leave ends that clamp_ends then has to cut.
    // Both steps can change the number of knots and poles, so the arrays are sized only after
    // them.
    if (curve->IsPeriodic())
        curve->SetNotPeriodic();
    clamp_ends(curve);
    TColStd_Array1OfReal knots(1, curve->NbKnots());
    TColStd_Array1OfInteger mults(1, curve->NbKnots());
    curve->Knots(knots);
    curve->Multiplicities(mults);
    // The kernel gives a weight of 1 for each pole of a non-rational curve, so rational and plain
    // curves take the same path.
    FH_4dCPvector points;
    for (int i = 1; i <= curve->NbPoles(); ++i)
        points.emplace_back(fh(curve->Pole(i)), curve->Weight(i));
    return std::make_unique<FH_Bs3Curve>(fh_knots(curve->Degree(), knots, mults), std::move(points), 0);
}

std::unique_ptr<FH_Surface3D> fh_bspline(Handle(Geom_BSplineSurface) surface)
{
    // Copied for the same reason as the curve: making it non-periodic and clamping it would
    // otherwise alter the surface the caller still holds.
    surface = Handle(Geom_BSplineSurface)::DownCast(surface->Copy());
    if (surface->IsUPeriodic())
        surface->SetUNotPeriodic();
    if (surface->IsVPeriodic())
        surface->SetVNotPeriodic();
    clamp_ends(surface);
    TColStd_Array1OfReal uk(1, surface->NbUKnots()), vk(1, surface->NbVKnots());
    TColStd_Array1OfInteger um(1, surface->NbUKnots()), vm(1, surface->NbVKnots());
    surface->UKnots(uk);
    surface->VKnots(vk);
    surface->UMultiplicities(um);
    surface->VMultiplicities(vm);
    // The outer index runs along u and the inner one along v. occt_bspline reads the net in the
    // same order, so the two must change together.
    FH_4dCPnet net;
    for (int i = 1; i <= surface->NbUPoles(); ++i) {
        FH_4dCPvector row;
        for (int j = 1; j <= surface->NbVPoles(); ++j)
            row.emplace_back(fh(surface->Pole(i, j)), surface->Weight(i, j));
        net.push_back(std::move(row));
    }
    return std::make_unique<FH_Bs3Surface>(fh_knots(surface->UDegree(), uk, um), fh_knots(surface->VDegree(), vk, vm),
                                           std::move(net), 0, 0);
}

Handle(Geom_BSplineCurve) occt_bspline(const FH_Bs3Curve& curve)
{
    // Checked before the arrays are sized from the curve's counts. The null has the same meaning
    // for callers as a kernel refusal.
    if (!curve.sanity())
        return nullptr;
    const FH_KnotSeq& seq = curve.knots();
    TColStd_Array1OfReal knots(1, seq.n_brk());
    TColStd_Array1OfInteger mults(1, seq.n_brk());
    occt_knots(seq, knots, mults);
    TColgp_Array1OfPnt poles(1, curve.n_cp());
    TColStd_Array1OfReal weights(1, curve.n_cp());
    for (int i = 0; i < curve.n_cp(); ++i) {
        const FH_Pt4& p = curve.control_plgn()[static_cast<std::size_t>(i)];
        poles(i + 1) = pnt(p.point());
        weights(i + 1) = p.w();
    }
    // Weights are passed only for a rational curve. The constructor throws when the counts do not
    // agree: a cubic with multiplicities 4, 1, 4 needs 9 - 4 = 5 poles. Nothing is caught here;
    // occt_geom_curve turns the exception into null.
    Handle(Geom_BSplineCurve) kernel = curve.is_rational()
                                           ? new Geom_BSplineCurve(poles, weights, knots, mults, curve.degree())
                                           : new Geom_BSplineCurve(poles, knots, mults, curve.degree());
    // The curve was made just above and nobody else holds it, so it can be cut in place without a
    // copy.
    clamp_ends(kernel);
    return kernel;
}

Handle(Geom_BSplineSurface) occt_bspline(const FH_Bs3Surface& surface)
{
    if (!surface.sanity())
        return nullptr;
    TColStd_Array1OfReal uk(1, surface.u_knots().n_brk()), vk(1, surface.v_knots().n_brk());
    TColStd_Array1OfInteger um(1, surface.u_knots().n_brk()), vm(1, surface.v_knots().n_brk());
    occt_knots(surface.u_knots(), uk, um);
    occt_knots(surface.v_knots(), vk, vm);
    TColgp_Array2OfPnt poles(1, surface.n_u_cp(), 1, surface.n_v_cp());
    TColStd_Array2OfReal weights(1, surface.n_u_cp(), 1, surface.n_v_cp());
    for (int i = 0; i < surface.n_u_cp(); ++i)
        for (int j = 0; j < surface.n_v_cp(); ++j) {
            const FH_Pt4& p = surface.control_plgn()[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            poles(i + 1, j + 1) = pnt(p.point());
            weights(i + 1, j + 1) = p.w();
        }
    // As for curves, a mismatch between poles, knots and degrees throws, and occt_geom_surface
    // catches it.
    Handle(Geom_BSplineSurface) kernel =
        surface.is_rational()
            ? new Geom_BSplineSurface(poles, weights, uk, vk, um, vm, surface.u_degree(), surface.v_degree())
            : new Geom_BSplineSurface(poles, uk, vk, um, vm, surface.u_degree(), surface.v_degree());
    clamp_ends(kernel);
    return kernel;
}

// Loops so that a trim inside a trim is removed too; the type tests that follow would otherwise
// see only the wrapper. A null handle comes back as null.
Handle(Geom_Curve) basis_of(Handle(Geom_Curve) curve)
{
    while (auto trimmed = Handle(Geom_TrimmedCurve)::DownCast(curve))
        curve = trimmed->BasisCurve();
    return curve;
}

Handle(Geom_Surface) basis_of(Handle(Geom_Surface) surface)
{
    while (auto trimmed = Handle(Geom_RectangularTrimmedSurface)::DownCast(surface))
        surface = trimmed->BasisSurface();
    return surface;
}

}  // namespace

// For a line, circle, ellipse or B-spline the result is the whole curve beneath any trim, and
// first and last are not used; the caller has to keep the range itself. They matter only for the
// kinds turned into a B-spline at the end. Null means a null handle, a kernel exception or a
// conversion without a result.
std::unique_ptr<FH_Curve3D> occt_fh_curve(const Handle(Geom_Curve)& given, double first, double last)
{
    if (given.IsNull())
        return nullptr;
    try {
        const Handle(Geom_Curve) curve = basis_of(given);
        if (auto line = Handle(Geom_Line)::DownCast(curve))
            return std::make_unique<FH_Line>(fh(line->Position().Location()), fh(line->Position().Direction()));
        if (auto circle = Handle(Geom_Circle)::DownCast(curve)) {
            const gp_Ax2& frame = circle->Position();
            // A circle is an ellipse of ratio 1 whose major axis vector carries the radius in its
            // length: radius 0.005 gives a vector 0.005 long along the frame's x.
            return std::make_unique<FH_Ellipse>(fh(frame.Location()), fh(frame.Direction()),
                                                fh(frame.XDirection()) * circle->Radius(), 1.0);
        }
        if (auto ellipse = Handle(Geom_Ellipse)::DownCast(curve)) {
            const gp_Ax2& frame = ellipse->Position();
            // The kernel's major radius is never the smaller one, so the ratio is at most 1: radii
            // 4 and 2 give 0.5.
            return std::make_unique<FH_Ellipse>(fh(frame.Location()), fh(frame.Direction()),
                                                fh(frame.XDirection()) * ellipse->MajorRadius(),
                                                ellipse->MinorRadius() / ellipse->MajorRadius());
        }
        if (auto bspline = Handle(Geom_BSplineCurve)::DownCast(curve))
            return fh_bspline(bspline);
        // Any other kind: a B-spline of the range, exact where the kernel can
        // convert, else within the approximation tolerance.
        Handle(Geom_TrimmedCurve) range = new Geom_TrimmedCurve(curve, first, last);
        // Circles and ellipses have returned by now, so the conics here are parabolas and
        // hyperbolas. They are unbounded, which is why the trimmed range is converted and not the
        // curve itself. A range the trim refuses, such as first equal to last, throws and gives
        // null.
        if (curve->IsKind(STANDARD_TYPE(Geom_Conic)) || curve->IsKind(STANDARD_TYPE(Geom_BezierCurve))) {
            const Handle(Geom_BSplineCurve) converted = GeomConvert::CurveToBSplineCurve(range);
            return converted.IsNull() ? nullptr : fh_bspline(converted);
        }
        GeomConvert_ApproxCurve approx(range, approximation_tolerance, GeomAbs_C2, approximation_segments,
                                       approximation_degree);
        return approx.HasResult() ? fh_bspline(approx.Curve()) : nullptr;
    } catch (const Standard_Failure&) {
        return nullptr;
    }
}

// Sets reversed to 1 when the result's normal runs against the given surface's, which the caller
// must then combine with the face's own sense. It is set to 0 before anything can fail, so it has
// a value even when the result is null. The parameter box is used only for kinds that have to
// become a B-spline.
std::unique_ptr<FH_Surface3D> occt_fh_surface(const Handle(Geom_Surface)& given, double u1, double u2, double v1,
                                              double v2, int& reversed)
{
    reversed = 0;
    if (given.IsNull())
        return nullptr;
    try {
        const Handle(Geom_Surface) surface = basis_of(given);
        if (auto plane = Handle(Geom_Plane)::DownCast(surface)) {
            // Spanned by the frame's x and y: its normal is the plane's own,
            // whatever the frame's handedness.
            const gp_Ax3& frame = plane->Position();
            return std::make_unique<FH_Plane>(fh(frame.Location()), fh(frame.XDirection()), fh(frame.YDirection()));
        }
        // The framework's elementary surfaces have right-handed frames, so
        // their normals point outward; the kernel's point inward on a
        // left-handed frame.
        if (auto cylinder = Handle(Geom_CylindricalSurface)::DownCast(surface)) {
            const gp_Ax3& frame = cylinder->Position();
            reversed = frame.Direct() ? 0 : 1;
            // A cylinder is a cone whose half angle has sine 0 and cosine 1; the length of the
            // major axis vector is the radius.
            return std::make_unique<FH_Cone>(fh(frame.Location()), fh(frame.Direction()),
                                             fh(frame.XDirection()) * cylinder->Radius(), 0.0, 1.0, 1, 1.0);
        }
        if (auto cone = Handle(Geom_ConicalSurface)::DownCast(surface)) {
            const gp_Ax3& frame = cone->Position();
            reversed = frame.Direct() ? 0 : 1;
            // A cone that narrows along its axis is the same cone about the
            // opposite axis, widening.
            const double angle = cone->SemiAngle();
            // A half angle of -30 degrees gives the opposite axis with sine 0.5 and cosine 0.866.
            // The cosine is the same for either sign, so only the sine needs the absolute value.
            // The radius holds at the frame's origin, so origin and x direction stay as they are,
            // and so does the outward side that reversed refers to.
            const FH_Pt3 axis = fh(frame.Direction()) * (angle < 0.0 ? -1.0 : 1.0);
            return std::make_unique<FH_Cone>(fh(frame.Location()), axis, fh(frame.XDirection()) * cone->RefRadius(),
                                             std::sin(std::fabs(angle)), std::cos(angle), 1, 1.0);
        }
        if (auto sphere = Handle(Geom_SphericalSurface)::DownCast(surface)) {
            const gp_Ax3& frame = sphere->Position();
            reversed = frame.Direct() ? 0 : 1;
            // The sphere takes its reference direction before its axis, the torus below its axis
            // first. Both are plain FH_Pt3 values, so a swap would compile unnoticed.
            return std::make_unique<FH_Sphere>(fh(frame.Location()), sphere->Radius(), fh(frame.XDirection()),
                                               fh(frame.Direction()), 1);
        }
        if (auto torus = Handle(Geom_ToroidalSurface)::DownCast(surface)) {
            const gp_Ax3& frame = torus->Position();
            reversed = frame.Direct() ? 0 : 1;
            return std::make_unique<FH_Torus>(fh(frame.Location()), fh(frame.Direction()), torus->MajorRadius(),
                                              torus->MinorRadius(), fh(frame.XDirection()), 1);
        }
        if (auto bspline = Handle(Geom_BSplineSurface)::DownCast(surface))
            return fh_bspline(bspline);
        // Any other kind (extrusion, revolution, offset, Bezier): a B-spline of
        // the parameter box, which keeps the surface's parameter directions
        // and so its normal.
        Handle(Geom_RectangularTrimmedSurface) box = new Geom_RectangularTrimmedSurface(surface, u1, u2, v1, v2);
        // Extrusions and revolutions are both swept surfaces. An extrusion has no end along its
        // direction, so the converter is given the trimmed box; offset surfaces fall through to
        // the approximation.
        if (surface->IsKind(STANDARD_TYPE(Geom_SweptSurface)) || surface->IsKind(STANDARD_TYPE(Geom_BezierSurface))) {
            const Handle(Geom_BSplineSurface) converted = GeomConvert::SurfaceToBSplineSurface(box);
            return converted.IsNull() ? nullptr : fh_bspline(converted);
        }
        GeomConvert_ApproxSurface approx(box, approximation_tolerance, GeomAbs_C1, GeomAbs_C1, approximation_degree,
                                         approximation_degree, approximation_segments, 0);
        return approx.HasResult() ? fh_bspline(approx.Surface()) : nullptr;
    } catch (const Standard_Failure&) {
        return nullptr;
    }
}

// Gives an untrimmed kernel curve, except that a B-spline keeps its own range. The type decides
// the static_cast, so each case must name the class that reports that type.
Handle(Geom_Curve) occt_geom_curve(const FH_Curve3D& curve)
{
    try {
        switch (curve.type()) {
        case FH_LINE_CURVE: {
            const auto& line = static_cast<const FH_Line&>(curve);
            // The kernel's parameter on a line is the distance from its point, whatever length the
            // framework's vector has.
            return new Geom_Line(pnt(line.point()), dir(line.vector()));
        }
        case FH_ELLIPSE_CURVE: {
            const auto& ellipse = static_cast<const FH_Ellipse&>(curve);
            const double major = ellipse.major_axis().norm();
            const double minor = major * ellipse.ratio();
            // Brings back as a true circle what occt_fh_curve stored as an ellipse of ratio 1; the
            // fuzz absorbs rounding in the ratio.
            if (std::fabs(ellipse.ratio() - 1.0) <= FH_Prop::real_fuzz())
                return new Geom_Circle(gp_Ax2(pnt(ellipse.centre()), dir(ellipse.normal()), dir(ellipse.major_axis())),
                                       major);
            // With a major axis of length 2 and ratio 1.5 the minor radius is 3, so the kernel
            // gets radii 3 and 2 with its x along the minor axis. The kernel's constructor throws
            // if the first radius is the smaller. Parameter 0 then lies on the framework's minor
            // axis.
            if (minor > major)  // the kernel's first axis is the longer one
                return new Geom_Ellipse(
                    gp_Ax2(pnt(ellipse.centre()), dir(ellipse.normal()), dir(ellipse.minor_axis())), minor, major);
            return new Geom_Ellipse(gp_Ax2(pnt(ellipse.centre()), dir(ellipse.normal()), dir(ellipse.major_axis())),
                                    major, minor);
        }
        case FH_BSPLINE_CURVE:
            return occt_bspline(static_cast<const FH_Bs3Curve&>(curve));
        case FH_HYPERBOLA_CURVE: {
            const auto& hyperbola = static_cast<const FH_Hyperbola&>(curve);
            return new Geom_Hyperbola(
                gp_Ax2(pnt(hyperbola.centre()), dir(hyperbola.normal()), dir(hyperbola.major_axis())),
                hyperbola.major_axis().norm(), hyperbola.minor_axis().norm());
        }
        case FH_PARABOLA_CURVE: {
            const auto& parabola = static_cast<const FH_Parabola&>(curve);
            // The order of the product matters: the kernel's second axis is the normal crossed
            // with ref, which comes out along third. The other order would run the parabola's
            // parameter backwards.
            const FH_Pt3 normal = parabola.ref() * parabola.third();
            return new Geom_Parabola(gp_Ax2(pnt(parabola.location()), dir(normal), dir(parabola.ref())),
                                     parabola.focal());
        }
        default:
            return nullptr;
        }
    } catch (const Standard_Failure&) {
        return nullptr;
    }
}

// The type numbers pair with the classes cast to, as in occt_geom_curve. Each frame is built from
// a main direction and an x direction, which makes it right-handed. A left-handed kernel frame
// therefore does not come back from a round trip; only the reversed flag of occt_fh_surface
// records it.
Handle(Geom_Surface) occt_geom_surface(const FH_Surface3D& surface)
{
    try {
        switch (surface.type()) {
        case 1: {
            const auto& plane = static_cast<const FH_Plane&>(surface);
            return new Geom_Plane(gp_Ax3(pnt(plane.origin()), dir(plane.normal()), dir(plane.x_dir())));
        }
        case 2: {
            const auto& sphere = static_cast<const FH_Sphere&>(surface);
            return new Geom_SphericalSurface(gp_Ax3(pnt(sphere.centre()), dir(sphere.axis()), dir(sphere.ref())),
                                             sphere.radius());
        }
        case 4: {
            const auto& cone = static_cast<const FH_Cone&>(surface);
            if (std::fabs(cone.ratio() - 1.0) > FH_Prop::real_fuzz())
                return nullptr;  // an elliptic cone: the kernel has none
            // The framework's cone along -axis when its cosine is negative.
            const double sign = cone.cosine_angle() < 0.0 ? -1.0 : 1.0;
            const gp_Ax3 frame(pnt(cone.centre()), dir(cone.axis() * sign), dir(cone.major_axis()));
            // Cylinders have to leave before the cone is made, since the kernel's conical surface
            // refuses a half angle of zero.
            if (cone.is_cylinder())
                return new Geom_CylindricalSurface(frame, cone.radius());
            // Taking the cosine without its sign keeps the angle within 90 degrees either way, as
            // the frame has already turned the axis. Sine 0.5 and cosine -0.866 give 30 degrees
            // about -axis; sine -0.5 and cosine 0.866 give -30 degrees, a cone narrowing along its
            // axis.
            const double angle = std::atan2(cone.sine_angle(), std::fabs(cone.cosine_angle()));
            return new Geom_ConicalSurface(frame, angle, cone.radius());
        }
        case 5: {
            const auto& torus = static_cast<const FH_Torus&>(surface);
            return new Geom_ToroidalSurface(gp_Ax3(pnt(torus.centre()), dir(torus.axis()), dir(torus.ref())),
                                            torus.major_radius(), torus.minor_radius());
        }
        case 6:
            return occt_bspline(static_cast<const FH_Bs3Surface&>(surface));
        case 7: {
            const auto& extrusion = static_cast<const FH_ExtrudedSurface&>(surface);
            // The profile goes through the curve conversion, so a profile that is missing or that
            // the kernel cannot take makes the whole surface null. Only the vector's direction is
            // used; the kernel's extrusion is unbounded along it.
            Handle(Geom_Curve) curve = extrusion.curve() ? occt_geom_curve(*extrusion.curve()) : nullptr;
            if (curve.IsNull())
                return nullptr;
            return new Geom_SurfaceOfLinearExtrusion(curve, dir(extrusion.vector()));
        }
        case 8: {
            const auto& revolution = static_cast<const FH_RevolvedSurface&>(surface);
            Handle(Geom_Curve) curve = revolution.curve() ? occt_geom_curve(*revolution.curve()) : nullptr;
            if (curve.IsNull())
                return nullptr;
            return new Geom_SurfaceOfRevolution(curve, gp_Ax1(pnt(revolution.axis_point()), dir(revolution.axis())));
        }
        default:
            return nullptr;
        }
    } catch (const Standard_Failure&) {
        return nullptr;
    }
}

// The framework maps p to scale (p.x row0 + p.y row1 + p.z row2) + t: the
// kernel's matrix is the scaled transpose of the framework's rows.
gp_Trsf occt_trsf(const FH_Transf& transf)
{
    const FH_Matrix3& m = transf.matrix();
    const double s = transf.scale();
    const FH_Pt3& t = transf.translation();
    gp_Trsf trsf;
    try {
        // A quarter turn about z taking x to y has row0 = (0, 1, 0), so m(0, 1) = 1 lands in the
        // kernel's second row, first column. SetValues expects the scale multiplied in and derives
        // it again from the determinant, so a scale of 0 throws.
        trsf.SetValues(s * m(0, 0), s * m(1, 0), s * m(2, 0), t.x(),  //
                       s * m(0, 1), s * m(1, 1), s * m(2, 1), t.y(),  //
                       s * m(0, 2), s * m(1, 2), s * m(2, 2), t.z());
    } catch (const Standard_Failure&) {
        // A gp_Trsf has no null state to report a failure with, unlike the handles above.
        BL_Error::assertion(__FILE__, __LINE__, "the transform is a rotation with a scale");
    }
    return trsf;
}

FH_Transf occt_fh_transf(const gp_Trsf& trsf)
{
    const double s = trsf.ScaleFactor();
    double rows[9];
    // Undoes occt_trsf: the swapped indices transpose back, and Value includes the scale, so it is
    // divided out. For the quarter turn with scale 2, Value(2, 1) is 2 and rows[1] becomes 1.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rows[i * 3 + j] = trsf.Value(j + 1, i + 1) / s;
    // The translation is passed undivided, because the framework adds it after scaling.
    return FH_Transf(FH_Matrix3(rows), fh(trsf.TranslationPart()), s, 0, 0, 0);
}
