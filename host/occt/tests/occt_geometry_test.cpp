// Conversions between the framework's geometry values and OpenCASCADE's, both
// ways: what is converted is the same curve or surface, point for point,
// against the kernel's own evaluation; transforms map points alike.

#include "occt_geometry.h"
#include "occt_test_solids.h"

#include "fh_curve.h"
#include "fh_surface.h"

#include <GC_MakeArcOfHyperbola.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Hyperbola.hxx>
#include <Geom_Line.hxx>
#include <Geom_OffsetCurve.hxx>
#include <Geom_Parabola.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Ax3.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr double pi = 3.14159265358979323846;

gp_Pnt pnt(const FH_Pt3& p)
{
    return {p.x(), p.y(), p.z()};
}

// The orthogonal projection may find no point, and asking for the lowest distance would then
// throw. The huge value makes the caller's tolerance check fail with its own message instead.
double distance_to(const Handle(Geom_Curve)& curve, const gp_Pnt& p)
{
    GeomAPI_ProjectPointOnCurve projection(p, curve);
    return projection.NbPoints() ? projection.LowerDistance() : 1e300;
}

double distance_to(const Handle(Geom_Surface)& surface, const gp_Pnt& p)
{
    GeomAPI_ProjectPointOnSurf projection(p, surface);
    return projection.NbPoints() ? projection.LowerDistance() : 1e300;
}

// A non-rational cubic B-spline through a wavy control polygon, and a rational
// quadratic quarter circle of radius 2.
Handle(Geom_BSplineCurve) cubic()
{
    // Five poles of degree 3 need 5 + 3 + 1 = 9 knots, which the multiplicities 4 + 1 + 4 supply.
    // The end multiplicity of degree + 1 makes the curve start at the first pole and end at the
    // last.
    TColgp_Array1OfPnt poles(1, 5);
    poles(1) = gp_Pnt(0, 0, 0);
    poles(2) = gp_Pnt(1, 2, 0);
    poles(3) = gp_Pnt(2, -1, 1);
    poles(4) = gp_Pnt(3, 1, 0);
    poles(5) = gp_Pnt(4, 0, 2);
    TColStd_Array1OfReal knots(1, 3);
    knots(1) = 0.0;
    knots(2) = 0.4;
    knots(3) = 1.0;
    TColStd_Array1OfInteger mults(1, 3);
    mults(1) = 4;
    mults(2) = 1;
    mults(3) = 4;
    return new Geom_BSplineCurve(poles, knots, mults, 3);
}

Handle(Geom_BSplineCurve) rational_quarter()
{
    // The middle pole is where the end tangents meet, and its weight is the cosine of 45 degrees,
    // which makes the curve an exact arc. At parameter 0.5 the weighted x is 1.2071 over a weight
    // sum of 0.8536, or 1.4142, and y is the same, which is at distance 2 from the origin.
    TColgp_Array1OfPnt poles(1, 3);
    poles(1) = gp_Pnt(2, 0, 0);
    poles(2) = gp_Pnt(2, 2, 0);
    poles(3) = gp_Pnt(0, 2, 0);
    TColStd_Array1OfReal weights(1, 3);
    weights(1) = 1.0;
    weights(2) = std::sqrt(0.5);
    weights(3) = 1.0;
    TColStd_Array1OfReal knots(1, 2);
    knots(1) = 0.0;
    knots(2) = 1.0;
    TColStd_Array1OfInteger mults(1, 2);
    mults(1) = 3;
    mults(2) = 3;
    return new Geom_BSplineCurve(poles, weights, knots, mults, 2);
}

Handle(Geom_BSplineCurve) periodic()
{
    // A periodic curve counts the multiplicity of its first and last knot once, so five single
    // knots go with four poles. The knots run from 0 to 4, which is the period and the range used
    // in the case table.
    TColgp_Array1OfPnt poles(1, 4);
    poles(1) = gp_Pnt(0, 0, 0);
    poles(2) = gp_Pnt(2, 0, 0);
    poles(3) = gp_Pnt(2, 2, 1);
    poles(4) = gp_Pnt(0, 2, 0);
    TColStd_Array1OfReal knots(1, 5);
    TColStd_Array1OfInteger mults(1, 5);
    for (int i = 1; i <= 5; ++i) {
        knots(i) = i - 1;
        mults(i) = 1;
    }
    return new Geom_BSplineCurve(poles, knots, mults, 3, Standard_True);
}

// The frame is off the origin and aligned with no coordinate axis, so a conversion that loses the
// position or mixes up axes shows in the points. The x direction is already perpendicular to the
// main one: 1 - 1 + 0 = 0.
const gp_Ax2 tilted(gp_Pnt(1, -2, 0.5), gp_Dir(1, 1, 1), gp_Dir(1, -1, 0));

// The curve comes from a function, so the kernel object is made when the test runs and not while
// the table is initialised. The range goes to the converter and is also the stretch that is
// sampled.
struct curve_case {
    const char* name;
    std::function<Handle(Geom_Curve)()> make;
    double first, last;
    int fh_type;     // the framework kind it becomes
    bool same_parameter;  // the framework curve keeps the kernel's parameter
};

void PrintTo(const curve_case& c, std::ostream* out)
{
    *out << c.name;
}

// Circle and ellipse share framework kind 2, and everything that is neither line nor conic of that
// kind becomes kind 3. A Bezier curve can keep its parameter because it is a B-spline with the
// single span 0 to 1. The hyperbola, parabola and offset curve are compared by distance only.
const curve_case curve_cases[] = {
    {"line", [] { return Handle(Geom_Curve)(new Geom_Line(gp_Pnt(1, 2, 3), gp_Dir(1, -2, 2))); }, -2.0, 5.0, 1, true},
    {"circle", [] { return Handle(Geom_Curve)(new Geom_Circle(tilted, 3.0)); }, 0.3, 2 * pi, 2, true},
    {"ellipse", [] { return Handle(Geom_Curve)(new Geom_Ellipse(tilted, 4.0, 1.5)); }, 1.0, 4.0, 2, true},
    {"bspline", [] { return Handle(Geom_Curve)(cubic()); }, 0.0, 1.0, 3, true},
    {"rational-bspline", [] { return Handle(Geom_Curve)(rational_quarter()); }, 0.0, 1.0, 3, true},
    {"periodic-bspline", [] { return Handle(Geom_Curve)(periodic()); }, 0.0, 4.0, 3, true},
    {"bezier",
     [] {
         TColgp_Array1OfPnt poles(1, 4);
         poles(1) = gp_Pnt(0, 0, 0);
         poles(2) = gp_Pnt(1, 3, 0);
         poles(3) = gp_Pnt(3, 3, 2);
         poles(4) = gp_Pnt(4, 0, 0);
         return Handle(Geom_Curve)(new Geom_BezierCurve(poles));
     },
     0.0, 1.0, 3, true},
    {"hyperbola", [] { return Handle(Geom_Curve)(new Geom_Hyperbola(tilted, 2.0, 1.0)); }, -1.0, 1.5, 3, false},
    {"parabola", [] { return Handle(Geom_Curve)(new Geom_Parabola(tilted, 0.5)); }, -2.0, 3.0, 3, false},
    {"offset",
     [] { return Handle(Geom_Curve)(new Geom_OffsetCurve(cubic(), 0.2, gp_Dir(0, 0, 1))); }, 0.0, 1.0, 3, false},
};

}  // namespace

class CurveToFramework : public ::testing::TestWithParam<curve_case> {};

TEST_P(CurveToFramework, IsTheSameCurveOverTheRange)
{
    const curve_case& c = GetParam();
    const Handle(Geom_Curve) original = c.make();
    // The curve goes to the framework and back again, so the test covers both directions of the
    // conversion. Two errors that cancel out would escape the way back, which is why the framework
    // curve is also evaluated directly below where the parameters match.
    const std::unique_ptr<FH_Curve3D> converted = occt_fh_curve(original, c.first, c.last);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->type(), c.fh_type);
    const Handle(Geom_Curve) back = occt_geom_curve(*converted);
    ASSERT_FALSE(back.IsNull());
    for (int i = 0; i <= 20; ++i) {
        const double t = c.first + (c.last - c.first) * i / 20.0;
        const gp_Pnt p = original->Value(t);
        // With a shared parameter the points must coincide to rounding at the same t. Otherwise
        // the same t may mean another place on the curve, so only the distance from the original
        // point to the returned curve is bounded, with a wider tolerance.
        if (c.same_parameter) {
            EXPECT_LT(p.Distance(pnt(fh_curve_point(*converted, t))), 1e-12) << c.name << " at " << t;
            EXPECT_LT(p.Distance(back->Value(t)), 1e-12) << c.name << " at " << t;
        } else {
            EXPECT_LT(distance_to(back, p), 1e-7) << c.name << " at " << t;
        }
    }
    // The distance check above would also pass for a curve that runs backwards or beyond the
    // range, so the two ends are compared in order. Kind 3 is what makes the cast to the B-spline
    // class valid.
    if (c.fh_type == 3 && !c.same_parameter) {
        // The B-spline of the range runs from the range's first point to its last.
        const auto& bspline = static_cast<const FH_Bs3Curve&>(*converted);
        EXPECT_LT(original->Value(c.first).Distance(pnt(bspline.evaluate(bspline.start()))), 1e-7);
        EXPECT_LT(original->Value(c.last).Distance(pnt(bspline.evaluate(bspline.end()))), 1e-7);
    }
}

// GoogleTest takes only letters, digits and underscores in a parameter's name, and the names must
// differ within the suite. A new case therefore needs a name that stays unique once its hyphens
// have become underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, CurveToFramework, ::testing::ValuesIn(curve_cases),
                         [](const ::testing::TestParamInfo<curve_case>& info) { return occt_param_name(info.param.name); });

TEST(CurveToKernel, FrameworkConicsAndSplinesAreTheKernelsCurves)
{
    // The framework's end knots are written with a multiplicity equal to the degree, one less than
    // the kernel uses. Here 2 + 1 + 2 = 5 knots go with four points of degree 2, where the
    // kernel's form has 4 + 2 + 1 = 7.
    FH_KnotSeq knots(2);
    knots.add(0.0, 2);
    knots.add(0.5, 1);
    knots.add(1.0, 2);
    FH_4dCPvector points = {FH_Pt4(FH_Pt3(0, 0, 0), 1.0), FH_Pt4(FH_Pt3(1, 1, 0), 0.5),
                            FH_Pt4(FH_Pt3(2, 0, 1), 2.0), FH_Pt4(FH_Pt3(3, 1, 1), 1.0)};
    const FH_Line line(FH_Pt3(1, 2, 3), FH_Pt3(0, 0, 2));
    const FH_Ellipse circle(FH_Pt3(0, 1, 0), FH_Pt3(0, 0, 3), FH_Pt3(2, 0, 0), 1.0);
    const FH_Ellipse ellipse(FH_Pt3(0, 1, 0), FH_Pt3(1, 0, 1), FH_Pt3(0, 3, 0), 0.4);
    // A kernel ellipse needs its major radius to be at least its minor one. A ratio of 2.5 makes
    // the given axis the shorter one, so it cannot serve as the kernel's major axis, and the
    // points are not compared at equal parameters.
    const FH_Ellipse tall(FH_Pt3(0, 1, 0), FH_Pt3(0, 0, 1), FH_Pt3(1, 0, 0), 2.5);
    const FH_Bs3Curve bspline(knots, points, 0);
    const FH_Hyperbola hyperbola(FH_Pt3(0, 0, 0), FH_Pt3(0, 0, 1), FH_Pt3(2, 0, 0), FH_Pt3(0, 1, 0));
    const FH_Parabola parabola(FH_Pt3(1, 0, 0), FH_Pt3(0, 2, 0), FH_Pt3(0, 0, 3), 0.25);
    const struct {
        // The table refers to the curves above without copying them, so they must stay in scope
        // until the loop ends.
        const FH_Curve3D& curve;
        double first, last;
        bool same_parameter;
    } cases[] = {
        {line, -1.0, 2.0, false},  // the kernel's line runs at unit speed
        {circle, 0.0, 2 * pi, true},  {ellipse, 0.0, 2 * pi, true}, {tall, 0.0, 2 * pi, false},
        {bspline, 0.0, 1.0, true},    {hyperbola, -1.0, 1.0, true}, {parabola, -1.0, 1.0, false},
    };
    for (const auto& c : cases) {
        const Handle(Geom_Curve) kernel = occt_geom_curve(c.curve);
        ASSERT_FALSE(kernel.IsNull()) << c.curve.type();
        for (int i = 0; i <= 10; ++i) {
            const double t = c.first + (c.last - c.first) * i / 10.0;
            // Hyperbola and parabola are evaluated through their own classes, the other kinds
            // through the common function. The cast is valid because the type was tested first.
            const gp_Pnt p = pnt(c.curve.type() == FH_HYPERBOLA_CURVE ? static_cast<const FH_Hyperbola&>(c.curve).evaluate(t)
                                 : c.curve.type() == FH_PARABOLA_CURVE ? static_cast<const FH_Parabola&>(c.curve).evaluate(t)
                                                                       : fh_curve_point(c.curve, t));
            if (c.same_parameter)
                EXPECT_LT(p.Distance(kernel->Value(t)), 1e-12) << c.curve.type() << " at " << t;
            else
                EXPECT_LT(distance_to(kernel, p), 1e-9) << c.curve.type() << " at " << t;
        }
    }
    // A B-spline that fails its own checks has no kernel curve.
    FH_KnotSeq short_knots(3);
    // Six knots of degree 3 call for four points, and the curve below is given one. The line after
    // it has a zero direction, which the kernel cannot normalise. Both must come back as null
    // handles and not as exceptions.
    short_knots.add(0.0, 3);
    short_knots.add(1.0, 3);
    EXPECT_TRUE(occt_geom_curve(FH_Bs3Curve(short_knots, {FH_Pt4(FH_Pt3(0, 0, 0), 1.0)}, 0)).IsNull());
    EXPECT_TRUE(occt_geom_curve(FH_Line(FH_Pt3(0, 0, 0), FH_Pt3(0, 0, 0))).IsNull());
}

namespace {

// The four bounds are handed to the converter and also span the sampling grid. The last field is
// the value the converter must report for the normal's direction.
struct surface_case {
    const char* name;
    std::function<Handle(Geom_Surface)()> make;
    double u1, u2, v1, v2;
    int fh_type;
    int reversed;
};

void PrintTo(const surface_case& c, std::ostream* out)
{
    *out << c.name;
}

const gp_Ax3 right_handed(gp_Pnt(1, 2, -1), gp_Dir(0, 1, 1), gp_Dir(1, 0, 0));
// Turning only y around leaves x and the main axis alone, so x cross y now points against the main
// axis. With the main axis along (0, 1, 1) and x along (1, 0, 0), y changes from (0, 1, -1) to (0,
// -1, 1), up to length, and the cross product becomes (0, -1, -1).
gp_Ax3 left_handed()
{
    gp_Ax3 frame = right_handed;
    frame.YReverse();
    return frame;
}

Handle(Geom_Surface) bezier_patch()
{
    // The heights 0.1 * i * j alone would give the simple saddle z = 0.1xy. Raising the middle
    // pole from 0.4 to 1.5 makes the patch truly curved in both directions.
    TColgp_Array2OfPnt poles(1, 3, 1, 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            poles(i, j) = gp_Pnt(i, j, (i == 2 && j == 2) ? 1.5 : 0.1 * i * j);
    return new Geom_BezierSurface(poles);
}

// A left-handed frame gives 1 for the cylinder, cone and sphere but 0 for the plane, whose
// returned normal must already agree. The ranges stay clear of singular points: the sphere stops
// at 1.5, short of the pole at about 1.571, and the cone of angle 0.3 keeps a radius between about
// 1.7 and 2.3.
const surface_case surface_cases[] = {
    {"plane", [] { return Handle(Geom_Surface)(new Geom_Plane(right_handed)); }, -1, 1, -1, 1, 1, 0},
    {"plane-left-handed", [] { return Handle(Geom_Surface)(new Geom_Plane(left_handed())); }, -1, 1, -1, 1, 1, 0},
    {"cylinder", [] { return Handle(Geom_Surface)(new Geom_CylindricalSurface(right_handed, 2.0)); }, 0, 2 * pi,
     -1, 1, 4, 0},
    {"cylinder-left-handed",
     [] { return Handle(Geom_Surface)(new Geom_CylindricalSurface(left_handed(), 2.0)); }, 0, 2 * pi, -1, 1, 4, 1},
    {"cone", [] { return Handle(Geom_Surface)(new Geom_ConicalSurface(right_handed, 0.3, 2.0)); }, 0, 2 * pi, -1, 1,
     4, 0},
    {"cone-narrowing",
     [] { return Handle(Geom_Surface)(new Geom_ConicalSurface(right_handed, -0.4, 2.0)); }, 0, 2 * pi, -1, 1, 4, 0},
    {"cone-left-handed",
     [] { return Handle(Geom_Surface)(new Geom_ConicalSurface(left_handed(), 0.3, 2.0)); }, 0, 2 * pi, -1, 1, 4, 1},
    {"sphere", [] { return Handle(Geom_Surface)(new Geom_SphericalSurface(right_handed, 1.5)); }, 0, 2 * pi, -1.5,
     1.5, 2, 0},
    {"sphere-left-handed",
     [] { return Handle(Geom_Surface)(new Geom_SphericalSurface(left_handed(), 1.5)); }, 0, 2 * pi, -1.5, 1.5, 2, 1},
    {"torus", [] { return Handle(Geom_Surface)(new Geom_ToroidalSurface(right_handed, 3.0, 1.0)); }, 0, 2 * pi, 0,
     2 * pi, 5, 0},
    {"bezier", bezier_patch, 0, 1, 0, 1, 6, 0},
    {"extrusion",
     [] { return Handle(Geom_Surface)(new Geom_SurfaceOfLinearExtrusion(cubic(), gp_Dir(0, 0.2, 1))); }, 0, 1,
     -0.5, 2.0, 6, 0},
    {"revolution",
     [] {
         // The axis lies at y = -3 while the profile's poles have y of -1 or more. A B-spline
         // stays within the hull of its poles, so the profile never touches the axis and the
         // surface has no singular point there.
         return Handle(Geom_Surface)(new Geom_SurfaceOfRevolution(cubic(), gp_Ax1(gp_Pnt(0, -3, 0), gp_Dir(1, 0, 0))));
     },
     0, 2 * pi, 0, 1, 6, 0},
};

// The kernel's natural normal of the surface nearest the point.
gp_Dir normal_near(const Handle(Geom_Surface)& surface, const gp_Pnt& p)
{
    // The point must have a projection, since reading the parameters throws without one. Callers
    // pass points that lie on the surface up to the conversion error. The normal is the cross
    // product of the u and v derivatives, so it ignores any face orientation.
    GeomAPI_ProjectPointOnSurf projection(p, surface);
    double u = 0.0, v = 0.0;
    projection.LowerDistanceParameters(u, v);
    GeomLProp_SLProps props(surface, u, v, 1, 1e-9);
    return props.Normal();
}

}  // namespace

class SurfaceToFramework : public ::testing::TestWithParam<surface_case> {};

// The framework surface, taken back to the kernel, holds the original's
// points, and its normal agrees with the original's once `reversed` is applied.
TEST_P(SurfaceToFramework, IsTheSameSurfaceAndSaysWhenItsNormalIsReversed)
{
    const surface_case& c = GetParam();
    const Handle(Geom_Surface) original = c.make();
    // The start value is neither 0 nor 1, so a converter that leaves the flag unset fails the
    // comparison below.
    int reversed = -1;
    const std::unique_ptr<FH_Surface3D> converted = occt_fh_surface(original, c.u1, c.u2, c.v1, c.v2, reversed);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->type(), c.fh_type);
    EXPECT_EQ(reversed, c.reversed);
    const Handle(Geom_Surface) back = occt_geom_surface(*converted);
    ASSERT_FALSE(back.IsNull());
    // The grid takes the inner sixths only, 25 points, which keeps it off the borders and off the
    // seam of closed surfaces, where the nearest parameters are ambiguous. For a full turn u runs
    // from 60 to 300 degrees.
    for (int i = 1; i < 6; ++i)
        for (int j = 1; j < 6; ++j) {
            const double u = c.u1 + (c.u2 - c.u1) * i / 6.0, v = c.v1 + (c.v2 - c.v1) * j / 6.0;
            const gp_Pnt p = original->Value(u, v);
            EXPECT_LT(distance_to(back, p), 1e-7) << c.name << " at " << u << ", " << v;
            // Where the derivatives span no plane there is no normal, and asking for it would
            // throw, so such a point is checked for position only.
            GeomLProp_SLProps props(original, u, v, 1, 1e-9);
            if (!props.IsNormalDefined())
                continue;
            // The product of two unit normals is the cosine of their angle, and 0.999 allows about
            // 2.6 degrees. A reversed surface gives about -1, which the factor turns into +1, so a
            // wrong flag fails as clearly as a wrong surface.
            const double agreement = props.Normal().Dot(normal_near(back, p)) * (reversed ? -1.0 : 1.0);
            EXPECT_GT(agreement, 0.999) << c.name << " at " << u << ", " << v;
        }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SurfaceToFramework, ::testing::ValuesIn(surface_cases),
                         [](const ::testing::TestParamInfo<surface_case>& info) { return occt_param_name(info.param.name); });

TEST(SurfaceToKernel, FrameworkSurfacesAreTheKernelsSurfaces)
{
    // The net has two rows along u and three points along v, for degrees 1 and 2. As with the
    // curves, the end knots carry the degree as multiplicity: 1 + 1 along u and 2 + 2 along v.
    FH_KnotSeq u(1), v(2);
    u.add(0.0, 1);
    u.add(1.0, 1);
    v.add(0.0, 2);
    v.add(1.0, 2);
    FH_4dCPnet net = {{FH_Pt4(FH_Pt3(0, 0, 0), 1), FH_Pt4(FH_Pt3(0, 1, 1), 0.5), FH_Pt4(FH_Pt3(0, 2, 0), 1)},
                      {FH_Pt4(FH_Pt3(1, 0, 0), 1), FH_Pt4(FH_Pt3(1, 1, 2), 2.0), FH_Pt4(FH_Pt3(1, 2, 0), 1)}};
    const FH_Plane plane(FH_Pt3(0, 0, 1), FH_Pt3(1, 1, 0), FH_Pt3(-1, 1, 0));
    const FH_Sphere sphere(FH_Pt3(1, 0, 0), 2.0, FH_Pt3(1, 0, 0), FH_Pt3(0, 0, 1), 1);
    // A cylinder is the cone whose sine is 0 and cosine 1, here of radius 3. The two cones after
    // it use 0.5 and the root of 0.75, whose squares add up to 1, a half-angle of 30 degrees, once
    // with the cosine negated.
    const FH_Cone cylinder(FH_Pt3(0, 0, 0), FH_Pt3(0, 1, 0), FH_Pt3(0, 0, 3), 0.0, 1.0, 1, 1.0);
    const FH_Cone cone(FH_Pt3(0, 0, 0), FH_Pt3(0, 0, 2), FH_Pt3(1, 0, 0), 0.5, std::sqrt(0.75), 1, 1.0);
    const FH_Cone cone_backwards(FH_Pt3(0, 0, 0), FH_Pt3(0, 0, 1), FH_Pt3(1, 0, 0), 0.5, -std::sqrt(0.75), 1, 1.0);
    const FH_Torus torus(FH_Pt3(0, 0, 0), FH_Pt3(0, 0, 1), 3.0, 1.0, FH_Pt3(0, 1, 0), 1);
    const FH_Bs3Surface bspline(u, v, net, 0, 0);
    // The extrusion and the revolution take ownership of their profile curves, so each profile is
    // made in place and not shared.
    const FH_ExtrudedSurface extrusion(std::make_unique<FH_Ellipse>(FH_Pt3(0, 0, 0), FH_Pt3(0, 0, 1),
                                                                    FH_Pt3(2, 0, 0), 0.5),
                                       FH_Pt3(0, 0.5, 3));
    const FH_RevolvedSurface revolution(std::make_unique<FH_Line>(FH_Pt3(2, 0, 0), FH_Pt3(1, 0, 1)),
                                        FH_Pt3(0, 0, 0), FH_Pt3(0, 0, 1));
    const FH_Surface3D* surfaces[] = {&plane, &sphere, &cylinder, &cone, &cone_backwards,
                                      &torus, &bspline, &extrusion, &revolution};
    for (const FH_Surface3D* surface : surfaces) {
        const Handle(Geom_Surface) kernel = occt_geom_surface(*surface);
        ASSERT_FALSE(kernel.IsNull()) << surface->type();
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j) {
                const double s = i / 4.0, t = j / 4.0;
                FH_Pt3 p;
                // The points come from the framework's own evaluation. Type 4 stands for three of
                // the surfaces, so it goes through the loop's pointer, while the plane, sphere,
                // torus and the rest are named directly. A second surface of such a type would be
                // compared with the wrong object unless its case is changed to use the pointer
                // too.
                switch (surface->type()) {
                case 1: p = plane.origin() + plane.x_dir() * s + plane.y_dir() * t; break;
                case 2: p = sphere.evaluate(2 * pi * s, t - 0.5); break;
                case 4: p = static_cast<const FH_Cone*>(surface)->evaluate(2 * pi * s, t - 0.5); break;
                case 5: p = torus.evaluate(2 * pi * s, 2 * pi * t); break;
                case 6: p = bspline.evaluate(s, t); break;
                case 7: p = extrusion.evaluate(2 * pi * s, t); break;
                // The first parameter runs along the profile line and the second around the axis,
                // the other way round from the extrusion's case, where the full turn is in the
                // first.
                case 8: p = revolution.evaluate(s, 2 * pi * t); break;
                }
                EXPECT_LT(distance_to(kernel, pnt(p)), 1e-9) << surface->type() << " at " << s << ", " << t;
            }
    }
    // The kernel has no elliptic cone.
    EXPECT_TRUE(occt_geom_surface(FH_Cone(FH_Pt3(0, 0, 0), FH_Pt3(0, 0, 1), FH_Pt3(1, 0, 0), 0.0, 1.0, 1, 0.5))
                    .IsNull());
}

TEST(Transforms, MapPointsAlikeBothWays)
{
    // A rotation by 30 degrees about (1, 1, 1) with a translation, and the same with a scale.
    const gp_Trsf rotation = [] {
        // Setting the rotation also resets the translation, so the translation has to come second.
        // Setting the translation part leaves the rotation as it is.
        gp_Trsf t;
        t.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(1, 1, 1)), pi / 6);
        t.SetTranslationPart(gp_Vec(1, -2, 3));
        return t;
    }();
    gp_Trsf scaled = rotation;
    // Only the linear part is scaled and the translation stays, so the origin goes to (1, -2, 3)
    // under both transforms.
    scaled.SetScaleFactor(2.5);
    for (const gp_Trsf& kernel : {rotation, scaled}) {
        const FH_Transf framework = occt_fh_transf(kernel);
        EXPECT_DOUBLE_EQ(framework.scale(), kernel.ScaleFactor());
        const gp_Trsf back = occt_trsf(framework);
        // The origin shows the translation alone, the unit point adds one axis of the linear part,
        // and the last point mixes all three axes.
        for (const FH_Pt3& p : {FH_Pt3(0, 0, 0), FH_Pt3(1, 0, 0), FH_Pt3(0.5, -2, 7)}) {
            const gp_Pnt expected = pnt(p).Transformed(kernel);
            EXPECT_LT(expected.Distance(pnt(framework.apply(p))), 1e-12);
            EXPECT_LT(expected.Distance(pnt(p).Transformed(back)), 1e-12);
        }
    }
    // The framework's placement of an axis frame: its rows are the frame's axes.
    const FH_Transf placement(FH_Matrix3(FH_Pt3(0, 1, 0), FH_Pt3(-1, 0, 0), FH_Pt3(0, 0, 1)), FH_Pt3(5, 0, 0), 1.0,
                              0, 0, 0);
    // The point (1, 0, 0) picks the first row, (0, 1, 0), and the translation (5, 0, 0) takes it
    // to (5, 1, 0). Reading the matrix by columns would give (5, -1, 0), so this catches a
    // transposed matrix.
    EXPECT_LT(gp_Pnt(1, 0, 0).Transformed(occt_trsf(placement)).Distance(gp_Pnt(5, 1, 0)), 1e-15);
}
