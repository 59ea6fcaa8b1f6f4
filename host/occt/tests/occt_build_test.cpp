// Bodies built from trimmed surfaces: every test solid, handed over as the
// export hands it (surfaces and loops of B-spline runs between the vertices),
// is built back into a valid solid of its own faces and volume.

#include "occt_bridge.h"
#include "occt_build.h"
#include "occt_test_solids.h"
#include "occt_topology.h"

#include <BRepCheck_Analyzer.hxx>

#include <gtest/gtest.h>

#include <memory>

namespace {

// What the import gives the builder for a body: each face's surface, its
// sense, and each loop's edges as B-splines run the way the loop runs them.
struct handed_over {
    // The faces hold raw pointers to these surfaces and curves, so the two owning vectors must
    // live as long as the faces do. Each object has its own heap allocation, so neither a growing
    // vector nor moving the struct changes the addresses.
    std::vector<std::unique_ptr<FH_Surface3D>> surfaces;
    std::vector<std::unique_ptr<FH_Bs3Curve>> curves;
    std::vector<occt_face_input> faces;
};

handed_over hand_over(const TopoDS_Shape& shape)
{
    handed_over out;
    const occt_topology topology(occt_wrap(shape));
    for (std::size_t f = 0; f < topology.faces().size(); ++f) {
        const occt_face& face = topology.faces()[f];
        int reversed = 0;
        out.surfaces.push_back(topology.face_surface(static_cast<int>(f), reversed));
        occt_face_input input;
        input.surface = out.surfaces.back().get();
        // Two reversals cancel out: a forward face on a reversed surface gets sense 0, and a
        // backward face on a reversed surface gets sense 1.
        input.sense = (face.forward != 0) != (reversed != 0) ? 1 : 0;
        for (const occt_loop& loop : face.loops) {
            std::vector<const FH_Bs3Curve*> curves;
            for (const occt_coedge& coedge : loop.coedges) {
                const occt_edge& edge = topology.edges()[static_cast<std::size_t>(coedge.edge)];
                const std::unique_ptr<FH_Curve3D> curve = topology.edge_curve(coedge.edge);
                // The run is cut from the edge's start vertex to its end vertex and only then
                // turned around for the coedge. The curve and both vertex indices are used
                // unchecked, so a body passed here needs a 3D curve and two vertices on each
                // coedge's edge.
                auto run = std::make_unique<FH_Bs3Curve>(FH_Bs3Curve::create(
                    *curve, topology.vertex_point(edge.start), topology.vertex_point(edge.end)));
                if (!coedge.forward)
                    run->reverse();
                curves.push_back(run.get());
                out.curves.push_back(std::move(run));
            }
            input.loops.push_back(curves);
        }
        out.faces.push_back(input);
    }
    return out;
}

}  // namespace

class BuiltBody : public ::testing::TestWithParam<occt_test_solid> {};

TEST_P(BuiltBody, IsTheSolidItWasHandedOverFrom)
{
    const occt_test_solid& solid = GetParam();
    const handed_over input = hand_over(solid.shape);
    const occt_built built = occt_build_body(input.faces, 1e-6);
    EXPECT_EQ(built.failure, "");
    EXPECT_EQ(built.faces_made, solid.faces);
    EXPECT_EQ(built.shells, 1);
    ASSERT_TRUE(built.closed);
    const occt_measure measure = occt_measure_of(built.body, true);
    EXPECT_EQ(measure.solids, 1);
    EXPECT_EQ(measure.faces, solid.faces);
    EXPECT_TRUE(measure.valid);
    const double volume = occt_volume(solid.shape);
    // The margin is relative because the volumes are tiny: a box of 0.04 by 0.03 by 0.02 holds
    // 2.4e-5 cubic metres, so it may be off by 2.4e-11.
    EXPECT_NEAR(measure.volume, volume, volume * 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Solids, BuiltBody, ::testing::ValuesIn(occt_test_solids()),
                         [](const ::testing::TestParamInfo<occt_test_solid>& info) {
                             return occt_param_name(info.param.name);
                         });

TEST(BuiltBody, AnOpenSetOfFacesStaysAShellAndAFaceWithoutSurfaceIsNamed)
{
    handed_over input = hand_over(occt_test_solid_named("box").shape);
    // Dropping one of the box's six faces leaves five that still join into one shell, but with a
    // gap, so no solid may come out.
    input.faces.pop_back();
    const occt_built open = occt_build_body(input.faces, 1e-6);
    EXPECT_EQ(open.faces_made, 5);
    EXPECT_EQ(open.shells, 1);
    EXPECT_FALSE(open.closed);
    EXPECT_EQ(occt_measure_of(open.body).solids, 0);
    // Index 2 is reported as face 3 because the message counts from one. The other four faces must
    // still be made.
    input.faces[2].surface = nullptr;
    const occt_built missing = occt_build_body(input.faces, 1e-6);
    EXPECT_EQ(missing.faces_made, 4);
    EXPECT_EQ(missing.failure, "face 3: no surface the kernel has");
    EXPECT_TRUE(occt_build_body({}, 1e-6).body.is_null());
}
