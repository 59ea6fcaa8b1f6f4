// The boundary representation the adapter hands over: every loop closes
// through its vertices in the direction its coedges say, every edge's
// vertices lie at its curve's ends, every face's surface (with `reversed`
// and the face's own sense) has the solid's outward normal, and the demo
// host's part measures as built.

#include "occt_bridge.h"
#include "occt_builders.h"
#include "occt_geometry.h"
#include "occt_test_solids.h"
#include "occt_topology.h"

#include <BRepBndLib.hxx>
#include <BRepGProp_Face.hxx>
#include <Bnd_Box.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomLProp_SLProps.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

#include <gtest/gtest.h>

#include <cmath>

namespace {

gp_Pnt pnt(const FH_Pt3& p)
{
    return {p.x(), p.y(), p.z()};
}

// The vertex a coedge starts from and the one it ends at, as its loop runs.
int coedge_from(const occt_topology& t, const occt_coedge& c)
{
    const occt_edge& e = t.edges()[static_cast<std::size_t>(c.edge)];
    return c.forward ? e.start : e.end;
}
int coedge_to(const occt_topology& t, const occt_coedge& c)
{
    const occt_edge& e = t.edges()[static_cast<std::size_t>(c.edge)];
    return c.forward ? e.end : e.start;
}

// The outward normal of the solid at a point inside the face, and that point.
gp_Dir outward_normal(const TopoDS_Face& face, gp_Pnt& at)
{
    BRepGProp_Face props(face);
    double u1, u2, v1, v2;
    props.Bounds(u1, u2, v1, v2);
    gp_Vec normal;
    // A point of the face itself: the middle of its parameter box may lie in a hole.
    const double u = u1 + 0.37 * (u2 - u1), v = v1 + 0.41 * (v2 - v1);
    props.Normal(u, v, at, normal);
    return gp_Dir(normal);
}

}  // namespace

class Topology : public ::testing::TestWithParam<occt_test_solid> {};

TEST_P(Topology, LoopsCloseAndEveryFaceAndEdgeHasItsGeometry)
{
    const occt_test_solid& solid = GetParam();
    const occt_topology topology(occt_wrap(solid.shape));
    ASSERT_EQ(static_cast<int>(topology.faces().size()), solid.faces);
    for (std::size_t f = 0; f < topology.faces().size(); ++f) {
        const occt_face& face = topology.faces()[f];
        ASSERT_FALSE(face.loops.empty()) << solid.name << " face " << f;
        EXPECT_EQ(face.loops.front().outer, 1) << solid.name << " face " << f;
        for (std::size_t l = 0; l < face.loops.size(); ++l) {
            const occt_loop& loop = face.loops[l];
            EXPECT_EQ(loop.outer, l == 0 ? 1 : 0);
            ASSERT_FALSE(loop.coedges.empty());
            for (std::size_t i = 0; i < loop.coedges.size(); ++i) {
                const occt_coedge& next = loop.coedges[(i + 1) % loop.coedges.size()];
                EXPECT_EQ(coedge_to(topology, loop.coedges[i]), coedge_from(topology, next))
                    << solid.name << " face " << f << " loop " << l << " coedge " << i;
            }
        }
        // The surface with the face's sense gives the solid's outward normal.
        int reversed = -1;
        const std::unique_ptr<FH_Surface3D> surface = topology.face_surface(static_cast<int>(f), reversed);
        ASSERT_TRUE(surface) << solid.name << " face " << f;
        const Handle(Geom_Surface) kernel = occt_geom_surface(*surface);
        ASSERT_FALSE(kernel.IsNull());
        gp_Pnt at;
        const gp_Dir outward = outward_normal(TopoDS::Face(occt_unwrap(topology.face_shape(static_cast<int>(f)))), at);
        GeomAPI_ProjectPointOnSurf projection(at, kernel);
        ASSERT_GT(projection.NbPoints(), 0);
        EXPECT_LT(projection.LowerDistance(), 1e-7) << solid.name << " face " << f;
        double u, v;
        projection.LowerDistanceParameters(u, v);
        GeomLProp_SLProps props(kernel, u, v, 1, 1e-9);
        ASSERT_TRUE(props.IsNormalDefined());
        const bool same_sense = (face.forward != 0) != (reversed != 0);
        EXPECT_GT(props.Normal().Dot(outward) * (same_sense ? 1.0 : -1.0), 0.999) << solid.name << " face " << f;
    }
    // Each edge's vertices lie on its curve; closed edges have one vertex.
    for (std::size_t e = 0; e < topology.edges().size(); ++e) {
        const occt_edge& edge = topology.edges()[e];
        const std::unique_ptr<FH_Curve3D> curve = topology.edge_curve(static_cast<int>(e));
        ASSERT_TRUE(curve) << solid.name << " edge " << e;
        const Handle(Geom_Curve) kernel = occt_geom_curve(*curve);
        ASSERT_FALSE(kernel.IsNull());
        for (int vertex : {edge.start, edge.end}) {
            ASSERT_GE(vertex, 0);
            GeomAPI_ProjectPointOnCurve projection(pnt(topology.vertex_point(vertex)), kernel);
            ASSERT_GT(projection.NbPoints(), 0);
            EXPECT_LT(projection.LowerDistance(), 1e-6) << solid.name << " edge " << e;
        }
        const TopoDS_Edge shape = TopoDS::Edge(occt_unwrap(topology.edge_shape(static_cast<int>(e))));
        double first, last;
        const Handle(Geom_Curve) own = BRep_Tool::Curve(shape, first, last);
        EXPECT_LT(own->Value(first).Distance(pnt(topology.vertex_point(edge.start))), 1e-7);
        EXPECT_LT(pnt(topology.edge_point(static_cast<int>(e), last)).Distance(pnt(topology.vertex_point(edge.end))),
                  1e-7);
    }
}

INSTANTIATE_TEST_SUITE_P(Solids, Topology, ::testing::ValuesIn(occt_test_solids()),
                         [](const ::testing::TestParamInfo<occt_test_solid>& info) { return occt_param_name(info.param.name); });

TEST(Topology, FacesWithHolesSeamsAndPolesAreHandedOverAsLoopsOfRealEdges)
{
    // The box with a hole: the two faces the hole goes through have two
    // loops, the outer one first.
    const occt_topology holed(occt_wrap(occt_test_solid_named("box-with-hole").shape));
    int two_loops = 0;
    for (const occt_face& face : holed.faces())
        if (face.loops.size() == 2) {
            ++two_loops;
            EXPECT_EQ(face.loops[0].coedges.size(), 4u);
            // The hole's circle: one closed edge.
            ASSERT_EQ(face.loops[1].coedges.size(), 1u);
            const occt_edge& circle = holed.edges()[static_cast<std::size_t>(face.loops[1].coedges[0].edge)];
            EXPECT_EQ(circle.start, circle.end);
        }
    EXPECT_EQ(two_loops, 2);
    // The sphere's one face runs up and down its seam; its poles carry no edge.
    const occt_topology sphere(occt_wrap(occt_test_solid_named("sphere").shape));
    ASSERT_EQ(sphere.faces().size(), 1u);
    ASSERT_EQ(sphere.faces()[0].loops.size(), 1u);
    const std::vector<occt_coedge>& seam = sphere.faces()[0].loops[0].coedges;
    ASSERT_EQ(seam.size(), 2u);
    EXPECT_EQ(seam[0].edge, seam[1].edge);
    EXPECT_NE(seam[0].forward, seam[1].forward);
    EXPECT_EQ(sphere.edges().size(), 1u);
    // The cylinder: each cap's circle is one closed edge with one vertex.
    const occt_topology cylinder(occt_wrap(occt_test_solid_named("cylinder").shape));
    int closed = 0;
    for (const occt_edge& edge : cylinder.edges())
        closed += edge.start == edge.end ? 1 : 0;
    EXPECT_EQ(closed, 2);
}

TEST(Topology, AnEdgeWithoutVerticesAndAnEmptyWireAreHandedOverAsTheyAre)
{
    // A disc bounded by a circle edge that has no vertices, with an empty
    // second wire.
    const occt_topology disc(occt_wrap(occt_test_disc_without_vertices(true, false)));
    ASSERT_EQ(disc.faces().size(), 1u);
    ASSERT_EQ(disc.faces()[0].loops.size(), 2u);
    EXPECT_EQ(disc.faces()[0].loops[0].coedges.size(), 1u);
    EXPECT_TRUE(disc.faces()[0].loops[1].coedges.empty());
    ASSERT_EQ(disc.edges().size(), 1u);
    EXPECT_EQ(disc.edges()[0].start, -1);
    EXPECT_EQ(disc.edges()[0].end, -1);
    EXPECT_EQ(disc.n_vertices(), 0);
    EXPECT_LT(pnt(disc.edge_point(0, 0.0)).Distance(gp_Pnt(0.01, 0, 0)), 1e-15);
}

TEST(Shapes, TheDemoPartAndItsPlacement)
{
    const occt_shape block = occt_demo_block();
    const occt_measure measure = occt_measure_of(block);
    EXPECT_NEAR(occt_measure_of(block, true).volume, measure.volume, measure.volume * 1e-7);
    EXPECT_EQ(measure.solids, 1);
    EXPECT_EQ(measure.faces, 8);
    EXPECT_TRUE(measure.valid);
    // 40 x 30 x 10 less the hole of radius 5 and the corner a radius of 5 rounds off.
    const double expected = (12000.0 - 250.0 * M_PI - (25.0 - 6.25 * M_PI) * 10.0) * 1e-9;
    EXPECT_NEAR(measure.volume, expected, expected * 1e-9);
    const occt_shape moved =
        occt_placed(block, FH_Transf(FH_Matrix3(FH_Pt3(0, 1, 0), FH_Pt3(-1, 0, 0), FH_Pt3(0, 0, 1)),
                                     FH_Pt3(0.1, 0, 0), 1.0, 0, 0, 0));
    EXPECT_NEAR(occt_measure_of(moved).volume, expected, expected * 1e-9);
    // Turned a quarter about z and moved along x: the block spans x 0.07 .. 0.1, y 0 .. 0.04.
    Bnd_Box bounds;
    BRepBndLib::AddOptimal(occt_unwrap(moved), bounds, Standard_False, Standard_False);
    double x1, y1, z1, x2, y2, z2;
    bounds.Get(x1, y1, z1, x2, y2, z2);
    EXPECT_NEAR(x1, 0.07, 1e-9);
    EXPECT_NEAR(x2, 0.1, 1e-9);
    EXPECT_NEAR(y1, 0.0, 1e-9);
    EXPECT_NEAR(y2, 0.04, 1e-9);
    EXPECT_TRUE(occt_shape().is_null());
    EXPECT_EQ(occt_measure_of(occt_shape()).faces, 0);
}
