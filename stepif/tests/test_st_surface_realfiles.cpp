// The surfaces of real AP203 files from other systems: every face's surface
// is reached through its face record (so complex instances are claimed while
// the file is read), converted, and its points checked against the closed
// form of its kind.

#include "entities/st_bspline_surface.h"
#include "entities/st_elementary_surface.h"
#include "entities/st_swept_surface.h"
#include "entities/st_top.h"
#include "st_raw_lines.h"
#include "st_surface_test_support.h"
#include "st_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {


// Reads whole STEP files and checks the surface behind every advanced face. Each table entry gives
// a file with its face count and the count per surface kind, and the test runs once per entry. A
// first read into a chart of its own finds out whether extra entity classes are needed; the second
// read fills the chart under test. Each face's geometry is then converted, counted by type() and
// handed to check_points, which tests properties such as distance from a centre or an axis.
struct surface_file {
    const char* name;
    // Equals the sum of the counts in kinds, because every face adds one to exactly one kind: 24 +
    // 3 + 14 + 4 + 2 + 5 = 52 for key-solid.stp.
    int faces;
    // Compared as a whole map, so a kind that is not listed fails the test as surely as a wrong
    // count.
    std::map<int, int> kinds;  // framework surface type: count
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// surface_file; without it a failure would print the parameter as raw bytes.
void PrintTo(const surface_file& file, std::ostream* out)
{
    *out << file.name;
}

// Framework types: 1 plane, 2 sphere, 4 cone, 5 torus, 6 B-spline, 7 extrusion, 8 revolution.
const surface_file surface_files[] = {
    {"block-planar.stp", 7, {{1, 7}}},
    {"flange-analytic.stp", 17, {{1, 5}, {4, 12}}},
    {"flange-bspline.stp", 17, {{6, 17}}},
    {"key-solid.stp", 52, {{1, 24}, {2, 3}, {4, 14}, {5, 4}, {6, 2}, {7, 5}}},
    {"key-surface-model.stp", 38, {{1, 18}, {2, 3}, {4, 9}, {5, 4}, {7, 4}}},
    {"assembly-14products.stp", 90, {{1, 56}, {2, 9}, {4, 21}, {8, 4}}},
    {"face-composite-bound.stp", 1, {{1, 1}}},
};

// A few parameters inside the curve's range.
std::vector<double> curve_params(const FH_Curve3D& curve)
{
    // A B-spline is defined only between its end knots, so the parameters come from its own range:
    // 0 to 3 gives 0, 1 and 3. Other curves get fixed values.
    if (curve.type() == FH_BSPLINE_CURVE) {
        const auto& b = static_cast<const FH_Bs3Curve&>(curve);
        return {b.start(), (2 * b.start() + b.end()) / 3, b.end()};
    }
    return {0.0, 0.8, 2.0};
}

// The value of type() decides each downcast, so a case label and its class must be changed
// together. An ASSERT in here leaves only this function, and the caller goes on to the next face.
void check_points(const FH_Surface3D& surface)
{
    // Pairs of u and v for the sphere, cone and torus; the other cases take parameters from their
    // curve or knots.
    const double params[][2] = {{0.0, 0.0}, {0.4, 0.3}, {1.7, -0.6}, {3.0, 0.9}};
    switch (surface.type()) {
    case 2: {
        const auto& s = static_cast<const FH_Sphere&>(surface);
        // The tolerance grows with the size of the surface, since rounding errors do: a radius of
        // 999 allows 1e-6.
        for (const auto& p : params)
            EXPECT_NEAR((s.evaluate(p[0], p[1]) - s.centre()).norm(), s.radius(), 1e-9 * (1 + s.radius()));
        break;
    }
    case 4: {
        const auto& c = static_cast<const FH_Cone&>(surface);
        const FH_SurfaceFrame f(c.axis(), c.major_axis());
        for (const auto& p : params) {
            const FH_Pt3 d = c.evaluate(p[0], p[1]) - c.centre();
            // The % operator is the dot product, so this is the height of the point along the
            // axis.
            const double axial = d % f.z;
            EXPECT_NEAR(axial, p[1], 1e-9);
            // The absolute value covers points beyond the apex, where the signed radius turns
            // negative: radius 0.5, tangent 1 and v = -0.6 give -0.1, yet the distance from the
            // axis is 0.1.
            EXPECT_NEAR((d - f.z * axial).norm(), std::fabs(c.radius() + p[1] * c.sine_angle() / c.cosine_angle()),
                        1e-9 * (1 + c.radius()));
        }
        break;
    }
    case 5: {
        const auto& t = static_cast<const FH_Torus&>(surface);
        const FH_SurfaceFrame f(t.axis(), t.ref());
        for (const auto& p : params) {
            const FH_Pt3 d = t.evaluate(p[0], p[1]) - t.centre();
            const double axial = d % f.z;
            const double radial = (d - f.z * axial).norm();
            // In the plane through the axis the tube is a circle around (major radius, 0). With
            // radii 10 and 3, the outermost point has radial 13 and axial 0, and the distance is
            // 3.
            EXPECT_NEAR(std::hypot(radial - t.major_radius(), axial), t.minor_radius(), 1e-9 * (1 + t.major_radius()));
        }
        break;
    }
    case 6: {
        const auto& b = static_cast<const FH_Bs3Surface&>(surface);
        // Stops before the knots are indexed below if the surface is not consistent in itself.
        ASSERT_TRUE(b.sanity());
        const std::vector<double> u = b.u_knots().knot_vector(), v = b.v_knots().knot_vector();
        // The range starts at the knot with index degree and ends at the knot with index number of
        // control points. For a cubic with four control points and knots 0,0,0,0,1,1,1,1 these are
        // u[3] = 0 and u[4] = 1.
        const double u0 = u[static_cast<std::size_t>(b.u_degree())], u1 = u[static_cast<std::size_t>(b.n_u_cp())];
        const double v0 = v[static_cast<std::size_t>(b.v_degree())], v1 = v[static_cast<std::size_t>(b.n_v_cp())];
        // The first index of the net runs with u and the second with v, so front().back() belongs
        // to (u0, v1).
        const FH_4dCPnet& net = b.control_plgn(0, 0, 0);
        // Clamped at every end: the corners are the corner control points.
        if (b.u_knots().mult(0) == b.u_degree() && b.v_knots().mult(0) == b.v_degree() &&
            b.u_knots().mult(b.u_knots().n_brk() - 1) == b.u_degree() &&
            b.v_knots().mult(b.v_knots().n_brk() - 1) == b.v_degree()) {
            expect_point_near(b.evaluate(u0, v0), net.front().front().point(), 1e-9);
            expect_point_near(b.evaluate(u1, v1), net.back().back().point(), 1e-9);
            expect_point_near(b.evaluate(u0, v1), net.front().back().point(), 1e-9);
            expect_point_near(b.evaluate(u1, v0), net.back().front().point(), 1e-9);
        }
        // There is no simple formula for the middle, so it is only required to be a finite point.
        const FH_Pt3 mid = b.evaluate((u0 + u1) / 2, (v0 + v1) / 2);
        EXPECT_TRUE(std::isfinite(mid.x()) && std::isfinite(mid.y()) && std::isfinite(mid.z()));
        break;
    }
    case 7: {
        const auto& e = static_cast<const FH_ExtrudedSurface&>(surface);
        ASSERT_NE(e.curve(), nullptr);
        EXPECT_GT(e.vector().norm(), 0.0);
        for (double t : curve_params(*e.curve())) {
            const FH_Pt3 on_curve = fh_curve_point(*e.curve(), t);
            expect_point_near(e.evaluate(t, 0.0), on_curve, 1e-12);
            // The parameter scales the vector with its length, not a unit direction: for a vector
            // of length 3, 0.7 moves the point by 2.1.
            expect_point_near(e.evaluate(t, 0.7) - on_curve, e.vector() * 0.7, 1e-9);
        }
        break;
    }
    case 8: {
        const auto& r = static_cast<const FH_RevolvedSurface&>(surface);
        ASSERT_NE(r.curve(), nullptr);
        FH_Pt3 k = r.axis();
        // normalize() changes k in place and returns the former length. k is a copy, so the
        // surface keeps its axis, and a zero axis stops the check here.
        ASSERT_GT(k.normalize(), 0.0);
        for (double t : curve_params(*r.curve())) {
            const FH_Pt3 d0 = fh_curve_point(*r.curve(), t) - r.axis_point();
            for (double angle : {0.0, 1.1, -2.5}) {
                // Turning keeps the height along the axis and the distance from it.
                const FH_Pt3 d = r.evaluate(t, angle) - r.axis_point();
                EXPECT_NEAR(d % k, d0 % k, 1e-9);
                EXPECT_NEAR((d - k * (d % k)).norm(), (d0 - k * (d0 % k)).norm(), 1e-9);
            }
        }
        break;
    }
    // Planes, type 1, have no case above; for them the conversion and the count are the test.
    default:
        break;
    }
}

}  // namespace

class SurfaceFiles : public ::testing::TestWithParam<surface_file> {};

TEST_P(SurfaceFiles, EveryFaceSurfaceConvertsAndLiesOnItsClosedForm)
{
    // The table holds bare file names, and the directory comes from a build-time macro.
    const std::string text = st_file_text(std::string(KVO_SHARED_TESTDATA) + "/step/" + GetParam().name);
    if (text.empty())
        GTEST_SKIP() << "shared STEP test data not found under " << KVO_SHARED_TESTDATA;
    ST_NodeChart chart;
    // A file the library refuses (a record refers to an entity it has no class
    // for) is read with stand-in classes for those entities: its faces are
    // the library's all the same.
    std::unique_ptr<st_raw_lines> stand_ins;
    // This trial uses a chart of its own because a refused read may leave records behind; the
    // chart under test is filled afterwards from the start.
    try {
        ST_NodeChart library_alone;
        st_read_text(text, library_alone);
    } catch (const BL_Error& error) {
        // Only this one error is answered with extra classes; any other code ends the test.
        ASSERT_EQ(error.code(), "BL_ENTITY_NOT_SUPPORTED") << error.what();
        // Owned outside the try block so that it still exists during the second read and the
        // conversions.
        stand_ins = std::make_unique<st_raw_lines>(text);
    }
    ASSERT_NO_THROW(st_read_text(text, chart));
    int faces = 0;
    std::map<int, int> kinds;
    for (ST_RecNode* record : chart.rec_list()) {
        // The list can contain null entries, so the pointer is tested before its name. The name
        // match is what justifies the cast below.
        if (!record || !record->name().match(ST_AdvancedFace::descriptor().long_name()))
            continue;
        auto* face = static_cast<ST_AdvancedFace*>(record);
        ASSERT_NE(face->face_geometry, nullptr);
        ++faces;
        SCOPED_TRACE(face->instance_number());
        std::unique_ptr<FH_Surface3D> surface = face->face_geometry->make_fh_surface();
        ++kinds[surface->type()];
        check_points(*surface);
        // A second conversion gives the same surface.
        if (surface->type() == 6) {
            // Converting must not use up or alter what the record has stored; the u knots are
            // compared as evidence.
            auto again = face->face_geometry->make_fh_surface();
            EXPECT_EQ(static_cast<const FH_Bs3Surface&>(*again).u_knots(),
                      static_cast<const FH_Bs3Surface&>(*surface).u_knots());
        }
    }
    EXPECT_EQ(faces, GetParam().faces);
    EXPECT_EQ(kinds, GetParam().kinds);
}

INSTANTIATE_TEST_SUITE_P(Shared, SurfaceFiles, ::testing::ValuesIn(surface_files));
