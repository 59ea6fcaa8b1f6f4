// The framework's model building: the import application object's parts and
// assemblies with their states, trimmed surfaces scaled and built into
// bodies by the kernel, circuits turned round by their orientation flags.

#include "kv_build.h"

#include "fh_surface.h"
#include "occt_bridge.h"
#include "occt_test_solids.h"
#include "occt_topology.h"

#include <gtest/gtest.h>

namespace {

// The box's faces as trimmed surfaces in millimetres, each circuit handed
// over turned round (orientation flag 0).
void box_in_millimetres(KV_TrimmedEnvelope& envelope)
{
    const occt_topology topology(occt_wrap(occt_test_solid_named("box").shape));
    for (std::size_t f = 0; f < topology.faces().size(); ++f) {
        int reversed = 0;
        // The model is in metres, so a factor of 1000 gives millimetres. The call also fills
        // reversed, which the next statement reads.
        auto trimmed = std::make_unique<KV_TrimmedSurface>(
            kv_scaled(*topology.face_surface(static_cast<int>(f), reversed), 1000.0), 1);
        // The sense is 1 when exactly one of the two flags is set: a forward face on an unreversed
        // surface gives 1, a forward face on a reversed surface gives 0 because the two turns
        // cancel.
        trimmed->sense = (topology.faces()[f].forward != 0) != (reversed != 0) ? 1 : 0;
        for (const occt_loop& loop : topology.faces()[f].loops) {
            KV_Circuit circuit;
            circuit.flag = 1;
            circuit.orientation = 0;
            // The coedges are taken last to first, which matches the orientation flag 0 set above;
            // changing one without the other would describe a different loop.
            for (auto c = loop.coedges.rbegin(); c != loop.coedges.rend(); ++c) {
                const occt_edge& edge = topology.edges()[static_cast<std::size_t>(c->edge)];
                FH_Bs3Curve run = FH_Bs3Curve::create(*topology.edge_curve(c->edge),
                                                      topology.vertex_point(edge.start) * 1000.0,
                                                      topology.vertex_point(edge.end) * 1000.0);
                // The run goes from the edge's start to its end. A reversed coedge needs no turn,
                // since its loop passes the edge from end to start and the circuit goes the other
                // way.
                if (c->forward)
                    run.reverse();  // the circuit runs the loop backwards
                circuit.curves.add(run);
            }
            trimmed->circuits().push_back(circuit);
        }
        envelope.add(std::move(trimmed));
    }
}

}  // namespace

TEST(ModelBuilding, TrimmedSurfacesScaledIntoMetresBuildTheBox)
{
    KV_TrimmedEnvelope envelope;
    box_in_millimetres(envelope);
    // Undoes the factor of 1000 and has to come before process, which builds the kernel body from
    // the surfaces as they then are.
    for (const auto& surface : envelope.surfaces())
        surface->scale(0.001);
    KV_DesPartMgr& manager = KV_DesPartMgr::TheMgr();
    manager.clear();
    KV_NodeDesignChart chart;
    KV_DesPart* part = manager.create_new_part();
    KV_DesBody* body = part->create_body(chart);
    EXPECT_EQ(chart.bodies_made, 1);
    ASSERT_EQ(envelope.process(body), 1) << envelope.failure();
    const occt_measure measure = occt_measure_of(body->shape(), true);
    EXPECT_EQ(measure.solids, 1);
    EXPECT_TRUE(measure.valid);
    const double volume = occt_volume(occt_test_solid_named("box").shape);
    // The tolerance is relative, one part in 10^9, because a volume in cubic metres is tiny for a
    // box of this size (0.04 x 0.03 x 0.02 = 0.000024).
    EXPECT_NEAR(measure.volume, volume, volume * 1e-9);
    ASSERT_EQ(body->surfaces().size(), 6u);
    // The body keeps a record of what it was built from: the circuit still shows the orientation
    // flag as handed over, with one curve for each side of the rectangle.
    EXPECT_EQ(body->surfaces()[0].circuit_orientation, std::vector<int>{0});
    EXPECT_EQ(body->surfaces()[0].circuit_curves, std::vector<int>{4});
    // The first surface in metres: a plane through a corner of the 40 x 30 x 20 mm box.
    ASSERT_TRUE(body->first_surface());
    const FH_Pt3 origin = static_cast<const FH_Plane&>(*body->first_surface()).origin();
    // The diagonal of the box is sqrt(0.04^2 + 0.03^2 + 0.02^2), about 0.054, so 0.06 leaves a
    // little room. A corner left in millimetres would lie tens of units away.
    EXPECT_LE(origin.norm(), 0.06);
}

TEST(ModelBuilding, AFaceThatCannotBeMadeOrAnOpenSetAnswersZero)
{
    KV_DesPartMgr& manager = KV_DesPartMgr::TheMgr();
    KV_NodeDesignChart chart;
    KV_TrimmedEnvelope empty;
    KV_DesBody* body = manager.create_new_part()->create_body(chart);
    // With nothing added, process answers 0 and leaves the reason in failure(), not in an
    // exception.
    EXPECT_EQ(empty.process(body), 0);
    EXPECT_EQ(empty.failure(), "no face");
    // A cone of elliptic section has no kernel surface.
    KV_TrimmedEnvelope elliptic;
    elliptic.add(std::make_unique<KV_TrimmedSurface>(
        std::make_unique<FH_Cone>(FH_Pt3(0, 0, 0), FH_Pt3(0, 0, 1), FH_Pt3(1, 0, 0), 0.0, 1.0, 1, 0.5), 1));
    // The ratio 0.5 makes the section an ellipse. The body from the failed attempt above is used
    // again, as each envelope reports its own failure.
    EXPECT_EQ(elliptic.process(body), 0);
    EXPECT_NE(elliptic.failure().find("no surface the kernel has"), std::string::npos) << elliptic.failure();
}

TEST(ModelBuilding, TheImportApplicationObjectKeepsWhatWasMadeWithItsStates)
{
    KV_DesPartMgr& manager = KV_DesPartMgr::TheMgr();
    manager.clear();
    KV_DesPart* part = manager.create_new_part();
    KV_DesPart* failed = manager.create_new_part();
    KV_DesAssembly* assembly = manager.create_new_assembly();
    manager.save_component(part, "bracket");
    manager.release_component(failed);
    const FH_Transf moved(FH_Matrix3(), FH_Pt3(0.1, 0, 0), 1.0, 0, 0, 0);
    // The same part is placed twice, once moved and once with the default transform; each
    // placement counts as its own component.
    assembly->add_component(part, moved);
    assembly->add_component(part, FH_Transf());
    manager.save_component(assembly, "top");
    assembly->fix_view();
    part->close();
    // The released part is still listed: two parts and one assembly make 3. Releasing marks an
    // object, and only clear() empties the list.
    ASSERT_EQ(manager.made().size(), 3u);
    EXPECT_EQ(part->saved_name(), "bracket");
    EXPECT_TRUE(part->closed());
    EXPECT_TRUE(failed->released());
    EXPECT_FALSE(failed->saved());
    EXPECT_EQ(assembly->views_fixed(), 1);
    ASSERT_EQ(assembly->components().size(), 2u);
    EXPECT_EQ(assembly->components()[0].transform.translation(), FH_Pt3(0.1, 0, 0));
    Kvif_DesignApp::begin();
    EXPECT_EQ(Kvif_DesignApp::active(), 1);
    Kvif_DesignApp::end();
    EXPECT_EQ(Kvif_DesignApp::active(), 0);
    manager.clear();
    EXPECT_TRUE(manager.made().empty());
}

TEST(ModelBuilding, SurfacesAndCurvesScaleAboutTheOrigin)
{
    const FH_Sphere sphere(FH_Pt3(1, 2, 3), 4.0, FH_Pt3(1, 0, 0), FH_Pt3(0, 0, 1), 1);
    const auto scaled = kv_scaled(sphere, 0.5);
    ASSERT_TRUE(scaled);
    // Exact comparison works here because halving these values has no rounding in binary.
    EXPECT_EQ(static_cast<const FH_Sphere&>(*scaled).centre(), FH_Pt3(0.5, 1, 1.5));
    EXPECT_EQ(static_cast<const FH_Sphere&>(*scaled).radius(), 2.0);
    const FH_ExtrudedSurface extrusion(std::make_unique<FH_Line>(FH_Pt3(2, 0, 0), FH_Pt3(0, 2, 0)), FH_Pt3(0, 0, 4));
    const auto extruded = kv_scaled(extrusion, 0.25);
    ASSERT_TRUE(extruded);
    EXPECT_EQ(extruded->type(), 7);
    const FH_Pt3 p = static_cast<const FH_ExtrudedSurface&>(*extruded).evaluate(1.0, 1.0);
    // Scaling must leave the parameters alone: the same (1, 1) has to give the original point
    // times 0.25, so both the profile and the sweep vector shrink.
    EXPECT_LT((p - extrusion.evaluate(1.0, 1.0) * 0.25).norm(), 1e-15);
    FH_KnotSeq knots(1);
    knots.add(0.0, 1);
    knots.add(1.0, 1);
    // The weights 2 and 1 differ on purpose. Scaling the weight along with the coordinates would
    // cancel in the division and leave the point where it was, so only the coordinates may change.
    const FH_Bs3Curve segment(knots, {FH_Pt4(FH_Pt3(2, 0, 0), 2.0), FH_Pt4(FH_Pt3(0, 4, 0), 1.0)}, 0);
    const FH_Bs3Curve half = kv_scaled(segment, 0.5);
    EXPECT_LT((half.evaluate(0.3) - segment.evaluate(0.3) * 0.5).norm(), 1e-15);
}
