// The framework's model access over kernel shapes, the export application
// object with its components, the error log of a transfer and the
// application state.

#include "kv_access.h"
#include "kv_errorlog.h"
#include "kvif_application.h"
#include "kvo_host_objects.h"

#include "occt_bridge.h"
#include "occt_test_solids.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Wraps the named kernel test solid in a body; the shared pointer lets several parts and the test
// itself hold the same one.
std::shared_ptr<IBody> body_of(const std::string& solid)
{
    return std::make_shared<IBody>(occt_wrap(occt_test_solid_named(solid).shape));
}

// The bodies keep the order of the list, which the lpbody index checks rely on.
std::shared_ptr<KV_AccPart> part_of(std::initializer_list<std::shared_ptr<IBody>> bodies)
{
    auto part = std::make_shared<KV_AccPart>();
    for (const auto& body : bodies)
        part->add_body(body);
    return part;
}

}  // namespace

// Walks the whole node graph of one solid through the first/next links and checks it against the
// known shape: a box pierced by one round hole.
TEST(ModelAccess, ABodyIsNavigatedFaceByFaceLoopByLoopCoedgeByCoedge)
{
    const auto body = body_of("box-with-hole");
    KV_NodeAccessChart chart;
    KV_AccBodyNode* node = KV_AccBodyNode::fetch(chart, body.get());
    ASSERT_TRUE(node);
    EXPECT_EQ(KV_AccBodyNode::fetch(chart, body.get()), node);  // one node per body
    EXPECT_EQ(node->firstFace(), nullptr);                     // until seeded
    chart.seed(node);
    // Seeding a body that is already seeded must add no nodes, so the count is taken before the
    // second call and compared after it.
    const long seeded = chart.n_nodes();
    chart.seed(node);
    EXPECT_EQ(chart.n_nodes(), seeded);
    std::set<std::string> kinds;
    for (long i = 0; i < chart.n_nodes(); ++i) {
        // A node's key is its index in the chart, so a key can be used to look the node up again.
        EXPECT_EQ(chart.node(i)->chart_key(), i);
        kinds.insert(chart.node(i)->name().long_name());
    }
    // An exact set: the chart numbers these six kinds and nothing else, so surfaces and curves are
    // reached only through their face or edge.
    EXPECT_EQ(kinds, (std::set<std::string>{"KV_AccBodyNode", "KV_AccFaceNode", "KV_AccLoopNode", "KV_AccCoedgeNode",
                                            "KV_AccEdgeNode", "KV_AccVertexNode"}));
    // One past the last index answers null instead of failing.
    EXPECT_EQ(chart.node(chart.n_nodes()), nullptr);
    int faces = 0, holed = 0, cylinders = 0;
    for (KV_AccFaceNode* face = node->firstFace(); face; face = face->nextFace()) {
        ++faces;
        ASSERT_TRUE(face->getSurface() && face->getSurface()->definition());
        cylinders += face->getSurface()->definition()->type() == 4 ? 1 : 0;
        int loops = 0;
        for (KV_AccLoopNode* loop = face->firstLoop(); loop; loop = loop->nextLoop()) {
            // The outer loop has to come first; every later loop of the face is a hole.
            EXPECT_EQ(loop->isOuter(), loops == 0 ? 1 : 0);
            ++loops;
            // The coedges form a ring that closes through the vertices.
            KV_AccCoedgeNode* first = loop->firstCoedge();
            ASSERT_TRUE(first);
            KV_AccCoedgeNode* coedge = first;
            int steps = 0;
            do {
                // A coedge may run its edge against the edge's own direction. A forward one
                // arrives at the end vertex, a reversed one at the start vertex, and the next
                // coedge must leave from there. The pointers are compared, so neighbouring edges
                // have to share one vertex node, not just equal coordinates.
                KV_AccEdgeNode* edge = coedge->getEdge();
                KV_AccEdgeNode* next = coedge->nextCoedge()->getEdge();
                const KV_AccVertexNode* to = coedge->isForward() ? edge->endVertex() : edge->startVertex();
                const KV_AccVertexNode* from =
                    coedge->nextCoedge()->isForward() ? next->startVertex() : next->endVertex();
                EXPECT_EQ(to, from);
                ASSERT_TRUE(edge->getCurve()->definition());
                coedge = coedge->nextCoedge();
                ++steps;
            } while (coedge != first && steps < 100);
            // The limit of 100 steps turns a ring that never returns to its first coedge into a
            // failure instead of an endless loop.
            EXPECT_LT(steps, 100);
        }
        // Two loops mean an outer boundary and one hole, which holds for the two faces the hole
        // passes through.
        holed += loops == 2 ? 1 : 0;
    }
    // Six box faces and the wall of the hole make 7.
    EXPECT_EQ(faces, 7);
    EXPECT_EQ(holed, 2);
    EXPECT_EQ(cylinders, 1);
    // A null body and a body with an empty shape both answer null, so callers have to check the
    // node before seeding it.
    EXPECT_EQ(KV_AccBodyNode::fetch(chart, nullptr), nullptr);
    IBody empty{occt_shape()};
    EXPECT_EQ(KV_AccBodyNode::fetch(chart, &empty), nullptr);
}

TEST(ModelAccess, TheTestSeamHandsAFaceOverWithoutASurfaceAndCurvesEvaluateTheModelsOwn)
{
    auto body = body_of("cylinder");
    // The value is the index of the face in the order of the first/next walk, counted from 0, so 1
    // picks the second face.
    body->face_without_surface = 1;
    KV_NodeAccessChart chart;
    KV_AccBodyNode* node = KV_AccBodyNode::fetch(chart, body.get());
    chart.seed(node);
    int index = 0;
    // The surface node itself is still there for that face; only its definition is null.
    for (KV_AccFaceNode* face = node->firstFace(); face; face = face->nextFace(), ++index)
        EXPECT_EQ(face->getSurface()->definition() == nullptr, index == 1);
    // A cap's circle: a closed edge with one vertex, at the curve's start.
    for (long i = 0; i < chart.n_nodes(); ++i) {
        // The chart mixes node kinds, so the name check is what makes the cast below valid.
        if (!chart.node(i)->name().match("KV_AccEdgeNode"))
            continue;
        auto* edge = static_cast<KV_AccEdgeNode*>(chart.node(i));
        if (edge->getCurve()->definition()->type() != 2)
            continue;
        ASSERT_TRUE(edge->startVertex());
        EXPECT_EQ(edge->startVertex(), edge->endVertex());
        // Parameter 0 has to land on the edge's single vertex, which ties the curve's own start to
        // the topology.
        const FH_Pt3 start = edge->getCurve()->evaluate(0.0);
        EXPECT_LT((start - edge->startVertex()->geometry()).norm(), 1e-12);
    }
}

TEST(ExportApplication, HoldsThePartOrAssemblyWithItsBodiesOnce)
{
    KV_AccPartMgr& manager = KV_AccPartMgr::TheMgr();
    const auto block = body_of("box"), ball = body_of("sphere");
    manager.set_part("single", part_of({block, ball}));
    ASSERT_TRUE(manager.root());
    EXPECT_EQ(manager.root()->is_assembly(), 0);
    // Indices count from 0, and the first one past the end answers null.
    EXPECT_EQ(manager.root()->part()->lpbody(1), ball.get());
    EXPECT_EQ(manager.root()->part()->lpbody(2), nullptr);
    EXPECT_EQ(manager.bodies(), (std::vector<IBody*>{block.get(), ball.get()}));

    // Two components on one part, a sub-assembly on another: each body once.
    const auto shared = part_of({block});
    // The assembly built here is top with left and right on the same part, and sub holding the
    // ball. The components share the part object itself, not copies of it.
    auto sub = std::make_shared<KV_AccAssembly>();
    ASSERT_TRUE(sub->add_component(std::make_shared<KV_AccComponent>("ball", part_of({ball}))));
    auto top = std::make_shared<KV_AccAssembly>();
    ASSERT_TRUE(top->add_component(std::make_shared<KV_AccComponent>("left", shared)));
    ASSERT_TRUE(top->add_component(std::make_shared<KV_AccComponent>("right", shared)));
    ASSERT_TRUE(top->add_component(std::make_shared<KV_AccComponent>("sub", sub)));
    // An assembly may not contain itself.
    EXPECT_FALSE(sub->add_component(std::make_shared<KV_AccComponent>("loop", top)));
    EXPECT_FALSE(top->add_component(std::make_shared<KV_AccComponent>("self", top)));
    manager.set_assembly("top", top);
    EXPECT_EQ(manager.root()->is_assembly(), 1);
    // The order is that of first meeting: left gives the block, right adds nothing new, and sub
    // gives the ball.
    EXPECT_EQ(manager.bodies(), (std::vector<IBody*>{block.get(), ball.get()}));

    // What a transfer attaches is forgotten at its end.
    static FH_CatDesc marker_desc("test attachment");
    FH_Object made;
    KV_AccComponent* left = top->components()[0].get();
    // Attached once before the transfer begins and again while it is active; the checks after the
    // end look at both the component's mark and the assembly's content.
    left->info().mark(FH_Marker(marker_desc), &made);
    top->set_content(&made);
    Kvif_AccessApp::begin(0);
    EXPECT_EQ(Kvif_AccessApp::active(), 1);
    left->info().mark(FH_Marker(marker_desc), &made);
    top->set_content(&made);
    Kvif_AccessApp::end();
    EXPECT_EQ(Kvif_AccessApp::active(), 0);
    EXPECT_EQ(left->info().object(FH_Marker(marker_desc)), nullptr);
    EXPECT_EQ(top->content(), nullptr);
    // The manager is a single shared object, so it is emptied to leave no root behind for other
    // tests.
    manager.clear();
    EXPECT_EQ(manager.root(), nullptr);
    EXPECT_TRUE(manager.bodies().empty());
}

TEST(ErrorLog, KeepsEveryPostedErrorAndTheOutcomeAfterItsClose)
{
    const KV_ProcName path("/tmp/out.stp");
    KV_ErrorLogHandler* log = KV_ErrorLogHandler::install("STEP", path, 0);
    ASSERT_EQ(KV_ErrorLogHandler::errApp(), log);
    // The open log is also the current error manager, which is how a failed assertion finds its
    // way to it.
    EXPECT_EQ(BL_Error::Mgr(), log);
    try {
        BL_Error::post("BL_PARSE_ERROR", "record #3");
    } catch (const BL_Error& error) {
        log->post(error);
    }
    try {
        // A failed assertion leaves two traces: it is reported to the manager, which fills
        // assertions(), and it throws an error, which the handler below posts as an entry. That is
        // why the log ends with two entries but one assertion.
        BL_ASSERT(1 + 1 == 3);
    } catch (const BL_Error& error) {
        log->post(error);
    }
    log->close(0);
    EXPECT_EQ(KV_ErrorLogHandler::errApp(), nullptr);
    // Closing takes the log out of the manager's place, so later assertions no longer reach it.
    EXPECT_NE(BL_Error::Mgr(), log);
    const KV_ErrorLogHandler* last = KV_ErrorLogHandler::last();
    ASSERT_EQ(last, log);
    EXPECT_EQ(last->name(), "STEP");
    EXPECT_EQ(last->path(), "/tmp/out.stp");
    EXPECT_EQ(last->mode(), 0);
    EXPECT_TRUE(last->closed());
    EXPECT_EQ(last->ok(), 0);
    ASSERT_EQ(last->entries().size(), 2u);
    EXPECT_EQ(last->entries()[0].code, "BL_PARSE_ERROR");
    EXPECT_EQ(last->entries()[0].where, "record #3");
    EXPECT_EQ(last->entries()[1].code, "BL_ASSERTION_FAILURE");
    ASSERT_EQ(last->assertions().size(), 1u);
    // Only the condition is searched for, because the text also carries the file and line.
    EXPECT_NE(last->assertions()[0].find("(1 + 1 == 3)"), std::string::npos);
    // A second transfer's log replaces it; posting after the close keeps nothing.
    KV_ErrorLogHandler* next = KV_ErrorLogHandler::install("STEP", KV_ProcName("in.stp"), 1);
    next->close(1);
    next->post(BL_Error("BL_PARSE_ERROR"));
    EXPECT_EQ(KV_ErrorLogHandler::last()->ok(), 1);
    EXPECT_EQ(KV_ErrorLogHandler::last()->mode(), 1);
    EXPECT_TRUE(KV_ErrorLogHandler::last()->entries().empty());
}

TEST(Application, InstallKeepsTheApplicationInterfaceWithAReference)
{
    // The count starts at 1 for the test, Install makes it 2, and the Release below brings it back
    // to 1, which is the framework's share.
    auto* app = new KvoHostApplication;
    KvifApplication::Install(app, 1);
    EXPECT_EQ(KvifApplication::TheApp().application(), app);
    EXPECT_EQ(KvifApplication::TheApp().install_mode(), 1);
    EXPECT_EQ(app->Release(), 1u);  // the framework's reference remains
    auto* other = new KvoHostApplication;
    KvifApplication::Install(other, 0);  // releases the first
    EXPECT_EQ(KvifApplication::TheApp().install_mode(), 0);
    // Installing null gives up the framework's reference on the second object, so the test's own
    // Release then reaches 0 and no stale pointer stays in the application state.
    KvifApplication::Install(nullptr, 0);
    EXPECT_EQ(other->Release(), 0u);
    EXPECT_EQ(KvifApplication::TheApp().application(), nullptr);
}
