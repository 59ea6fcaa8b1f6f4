// Surface values: frames, closed flags, rational test, sanity and evaluation.

#include "bl_error.h"
#include "fh_surface.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expect_near(const FH_Pt3& a, const FH_Pt3& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

FH_KnotSeq linear()
{
    FH_KnotSeq seq(1);
    seq.add(0.0, 1);
    seq.add(1.0, 1);
    return seq;
}

}  // namespace

TEST(FhSurface, FramesProjectTheReferenceOntoThePlaneOfTheAxis)
{
    const FH_SurfaceFrame f(FH_Pt3(0, 0, 5), FH_Pt3(2, 0, 7));
    expect_near(f.x, FH_Pt3(1, 0, 0));
    expect_near(f.y, FH_Pt3(0, 1, 0));
    expect_near(f.z, FH_Pt3(0, 0, 1));
    // A reference along the axis falls back to the axis's default reference.
    const FH_SurfaceFrame along(FH_Pt3(1, 0, 0), FH_Pt3(3, 0, 0));
    EXPECT_NEAR(along.x % along.z, 0.0, 1e-15);
    EXPECT_NEAR(along.x.norm(), 1.0, 1e-15);
}

TEST(FhSurface, ElementarySurfacesAnswerTheirKindsAndPoints)
{
    const FH_Cone cylinder(FH_Pt3(), FH_Pt3(0, 0, 1), FH_Pt3(3, 0, 0), 0.0, 1.0, 0, 1.0);
    EXPECT_TRUE(cylinder.is_cylinder());
    EXPECT_EQ(cylinder.radius(), 3.0);
    expect_near(cylinder.evaluate(M_PI / 2, 2.0), FH_Pt3(0, 3, 2));
    const FH_Cone cone(FH_Pt3(), FH_Pt3(0, 0, 1), FH_Pt3(1, 0, 0), std::sin(0.3), std::cos(0.3), 0, 1.0);
    EXPECT_FALSE(cone.is_cylinder());
    expect_near(cone.evaluate(0.0, 2.0), FH_Pt3(1 + 2 * std::tan(0.3), 0, 2));
    const FH_Cone flat(FH_Pt3(), FH_Pt3(0, 0, 1), FH_Pt3(1, 0, 0), 1.0, 0.0, 0, 1.0);
    EXPECT_THROW(flat.evaluate(0.0, 1.0), BL_Error);
    const FH_Sphere sphere(FH_Pt3(1, 1, 1), 2.0, FH_Pt3(1, 0, 0), FH_Pt3(0, 0, 1), 1);
    expect_near(sphere.evaluate(0.0, M_PI / 2), FH_Pt3(1, 1, 3));
    const FH_Torus torus(FH_Pt3(), FH_Pt3(0, 0, 1), 5.0, 1.0, FH_Pt3(1, 0, 0), 1);
    expect_near(torus.evaluate(M_PI, 0.0), FH_Pt3(-6, 0, 0));
    EXPECT_EQ(sphere.type(), 2);
    EXPECT_EQ(cone.type(), 4);
    EXPECT_EQ(torus.type(), 5);
}

TEST(FhSurface, SweptSurfacesOwnTheirCurveAndEvaluateOverIt)
{
    FH_ExtrudedSurface extruded(std::make_unique<FH_Line>(FH_Pt3(1, 0, 0), FH_Pt3(0, 1, 0)), FH_Pt3(0, 0, 2));
    expect_near(extruded.evaluate(3.0, 0.5), FH_Pt3(1, 3, 1));
    EXPECT_EQ(extruded.type(), 7);
    FH_RevolvedSurface revolved(std::make_unique<FH_Line>(FH_Pt3(2, 0, 0), FH_Pt3(0, 0, 1)), FH_Pt3(1, 0, 0),
                                FH_Pt3(0, 0, 4));
    expect_near(revolved.evaluate(1.0, M_PI / 2), FH_Pt3(1, 1, 1));
    expect_near(revolved.point_over(FH_Pt3(1, 0, 5), 2.0), FH_Pt3(1, 0, 5));  // on the axis
    EXPECT_EQ(revolved.type(), 8);
}

TEST(FhSurface, BsplineSurfacesCheckThemselvesAndEvaluate)
{
    // A bilinear patch: S(u, v) = (u, v, u v) over the unit square.
    FH_4dCPnet net = {{FH_Pt4(FH_Pt3(0, 0, 0), 1.0), FH_Pt4(FH_Pt3(0, 1, 0), 1.0)},
                      {FH_Pt4(FH_Pt3(1, 0, 0), 1.0), FH_Pt4(FH_Pt3(1, 1, 1), 1.0)}};
    FH_Bs3Surface patch(linear(), linear(), net, 0, 0);
    ASSERT_TRUE(patch.sanity());
    EXPECT_FALSE(patch.is_rational());
    EXPECT_EQ(patch.n_u_cp(), 2);
    EXPECT_EQ(patch.n_v_cp(), 2);
    for (double u : {0.0, 0.3, 1.0})
        for (double v : {0.0, 0.6, 1.0})
            expect_near(patch.evaluate(u, v), FH_Pt3(u, v, u * v));
    expect_near(patch.evaluate(-1.0, 2.0), FH_Pt3(0, 1, 0));  // clamped to the range
    patch.fix_periodicity();
    EXPECT_EQ(patch.u_closed, 0);
    EXPECT_EQ(patch.v_closed, 0);

    // Equal weights are no rational surface; a changed weight is.
    FH_4dCPnet heavy = net;
    for (auto& row : heavy)
        for (auto& p : row)
            p = FH_Pt4(p.point(), 2.0);
    EXPECT_FALSE(FH_Bs3Surface(linear(), linear(), heavy, 0, 0).is_rational());
    heavy[1][1] = FH_Pt4(FH_Pt3(1, 1, 1), 3.0);
    EXPECT_TRUE(FH_Bs3Surface(linear(), linear(), heavy, 0, 0).is_rational());

    // Rows that meet close the surface in u; a short row is not sane.
    FH_4dCPnet closed = {net[0], net[1], net[0]};
    FH_KnotSeq two(1);
    two.add(0.0, 1);
    two.add(1.0, 1);
    two.add(2.0, 1);
    FH_Bs3Surface ring(two, linear(), closed, 0, 0);
    ring.fix_periodicity();
    EXPECT_EQ(ring.u_closed, 1);
    EXPECT_EQ(ring.v_closed, 0);
    closed[1].pop_back();
    EXPECT_FALSE(FH_Bs3Surface(two, linear(), closed, 0, 0).sanity());
    EXPECT_FALSE(FH_Bs3Surface(linear(), linear(), closed, 0, 0).sanity());
}
