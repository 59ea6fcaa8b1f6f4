// Geometry values: exact storage, vector operations, frames and transforms.

#include "fh_geom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expect_near(const FH_Pt3& a, const FH_Pt3& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

}  // namespace

TEST(FH_Pt3, CrossDotNormAndNormalize)
{
    const FH_Pt3 x(1, 0, 0), y(0, 1, 0);
    EXPECT_EQ(x * y, FH_Pt3(0, 0, 1));
    EXPECT_EQ(x % y, 0.0);
    EXPECT_EQ(FH_Pt3(3, 4, 0).norm(), 5.0);
    FH_Pt3 v(0, 0, 2);
    EXPECT_EQ(v.normalize(), 2.0);
    EXPECT_EQ(v, FH_Pt3(0, 0, 1));
    FH_Pt3 zero;
    EXPECT_EQ(zero.normalize(), 0.0);
    EXPECT_EQ(zero, FH_Pt3());
    EXPECT_EQ(FH_Pt3(1, 2, 3) * 2.0, FH_Pt3(2, 4, 6));
}

TEST(FH_Pt3, OrthogonalIsAUnitPerpendicularAndTheDefaultReferenceDirection)
{
    expect_near(FH_Pt3(0, 0, 1).orthogonal(), FH_Pt3(1, 0, 0));
    expect_near(FH_Pt3(0, 0, -7).orthogonal(), FH_Pt3(1, 0, 0));
    expect_near(FH_Pt3(2, 0, 0).orthogonal(), FH_Pt3(0, 1, 0));
    expect_near(FH_Pt3().orthogonal(), FH_Pt3(1, 0, 0));
    for (const FH_Pt3& v : {FH_Pt3(1, 1, 1), FH_Pt3(-3, 0.5, 2), FH_Pt3(1, 1e-9, 0), FH_Pt3(0, 5, 0)}) {
        const FH_Pt3 o = v.orthogonal();
        EXPECT_NEAR(o.norm(), 1.0, 1e-12);
        EXPECT_NEAR(o % v, 0.0, 1e-12 * v.norm());
    }
}

TEST(FH_Transf, StoresWhatItIsGivenAndComposes)
{
    const FH_Matrix3 m(FH_Pt3(0, 1, 0), FH_Pt3(-1, 0, 0), FH_Pt3(0, 0, 1));  // x -> y
    const FH_Transf t(m, FH_Pt3(1, 2, 3), 2.0, 1, 0, 1);
    EXPECT_EQ(t.matrix(), m);
    EXPECT_EQ(t.matrix().values()[1], 1.0);
    EXPECT_EQ(t.translation(), FH_Pt3(1, 2, 3));
    EXPECT_EQ(t.scale(), 2.0);
    EXPECT_EQ(t.flag(0), 1);
    EXPECT_EQ(t.apply(FH_Pt3(1, 0, 0)), FH_Pt3(1, 4, 3));
    const FH_Transf identity;
    EXPECT_EQ(identity.matrix(), FH_Matrix3());
    EXPECT_EQ(identity.scale(), 1.0);
    const FH_Transf shift(FH_Matrix3(), FH_Pt3(10, 0, 0), 1.0, 0, 0, 0);
    const FH_Transf both = shift.mult(t);
    const FH_Transf other_way = t.mult(shift);
    const FH_Transf rigid(m, FH_Pt3(1, 2, 3), 1.0, 0, 0, 0);
    for (const FH_Pt3& p : {FH_Pt3(1, 0, 0), FH_Pt3(0.5, -2, 7)}) {
        expect_near(both.apply(p), shift.apply(t.apply(p)));
        expect_near(other_way.apply(p), t.apply(shift.apply(p)));
        expect_near(rigid.inverse().apply(rigid.apply(p)), p);
        expect_near(t.inverse().apply(t.apply(p)), p);
    }
}

TEST(FH_LineAndPlane, KeepTheirValuesUnnormalised)
{
    const FH_Line line(FH_Pt3(1, 2, 3), FH_Pt3(2, 0, 0));
    EXPECT_EQ(line.type(), 1);
    EXPECT_EQ(line.vector(), FH_Pt3(2, 0, 0));
    EXPECT_EQ(line.evaluate(0.5), FH_Pt3(2, 2, 3));
    const FH_Plane plane(FH_Pt3(0, 0, 1), FH_Pt3(2, 0, 0), FH_Pt3(0, 3, 0));
    EXPECT_EQ(plane.type(), 1);
    EXPECT_EQ(plane.x_dir(), FH_Pt3(2, 0, 0));
    EXPECT_EQ(plane.y_dir(), FH_Pt3(0, 3, 0));
    EXPECT_EQ(plane.normal(), FH_Pt3(0, 0, 1));
    EXPECT_EQ(BL_Func::equal(1.0, 1.0 + 1e-11, 1e-10), 1);
    EXPECT_EQ(BL_Func::equal(1.0, 1.1, 1e-10), 0);
}
