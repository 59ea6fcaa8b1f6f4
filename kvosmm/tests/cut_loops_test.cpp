// The cut loops a cutting sheet closes around the metal, the faces a loop
// encloses, and the leftover cut edges merged away, on bodies imprinted by
// the kernel.

#include "cutLoops.h"
#include "fold_fixture.h"
#include "gcBendFold.h"
#include "occt_kernel.h"

#include <BRepPrimAPI_MakePrism.hxx>

#include <pthread.h>

using namespace fold_fixture;

namespace {
// A prism along y (0 to `length`) of the polygon given in the xz plane.
body_ptr prism(const std::vector<std::pair<double, double>>& xz, double length)
{
    std::vector<occt_xyz> polygon;
    for (const auto& p : xz)
        polygon.push_back({p.first, 0.0, p.second});
    const occt_shape face = occt_planar_face(polygon);
    return body_ptr(gcBody_w::fromShape(
        occt_wrap(BRepPrimAPI_MakePrism(occt_unwrap(face), gp_Vec(0, length, 0)).Shape())));
}

// The plane y = at as a one-face sheet reaching well past the bodies.
body_ptr plane_across_y(double at)
{
    const double big = 1.0;
    return body_ptr(gcBody_w::fromShape(
        occt_planar_face({{-big, at, -big}, {big, at, -big}, {big, at, big}, {-big, at, big}})));
}

// The strip cut through by the zone-boundary sheet at x = at.
struct cut_strip {
    body_ptr body, sheet;
    gcEntityList_c made, kept;
    cut_strip(double L, double w, double T, double at) : body(strip(L, w, T))
    {
        gcEntityList_c top;
        top.add(body->getFirstFace());
        gcBody_w* s = nullptr;
        EXPECT_EQ(gc_makeCutSheet(mgPoint_c(at, 0, T), mgPoint_c(at, w, T), top, 1.1 * T,
                                  mgUnitVector_c(mgVector_c(0, 0, 1)), s),
                  0);
        sheet.reset(s);
        EXPECT_EQ(gc_imprintTheCut(body.get(), sheet.get(), made, kept), 0);
    }
    // The coedge of the cut edge on the top face, run so that its face lies at x < at.
    gcCoEdge_w* top_coedge(double T) const
    {
        for (gcEnt_w* e : made.items()) {
            mgPoint_c s, t;
            static_cast<gcEdge_w*>(e)->getEndPts(s, t);
            if (std::fabs(s.z() - T) < 1e-12 && std::fabs(t.z() - T) < 1e-12)
                for (gcEnt_w* c : std::vector<gcEnt_w*>{static_cast<gcEdge_w*>(e)->coEdge(),
                                                        static_cast<gcEdge_w*>(e)->coEdge()->partner()}) {
                    mgPoint_c lo, hi;
                    static_cast<gcCoEdge_w*>(c)->face()->getBBox(lo, hi);
                    if (hi.x() < s.x() + 1e-9)
                        return static_cast<gcCoEdge_w*>(c);
                }
        }
        return nullptr;
    }
};

double area_of(const gcEntityList_c& faces)
{
    double a = 0;
    for (gcEnt_w* f : faces.items())
        a += static_cast<gcFace_w*>(f)->getArea(-1);
    return a;
}
}  // namespace

TEST(CutLoops, TheCutAroundTheMetalClosesAsARectangleTriangleButNeverAPentagon)
{
    {
        SCOPED_TRACE("a strip cut across: top, side, bottom, side");
        const double T = 2 * mm;
        cut_strip cut(60 * mm, 40 * mm, T, 20 * mm);
        EXPECT_EQ(cut.made.count(), 4);
        EXPECT_EQ(cut.body->faceCount(), 10);
        gcCoEdge_w* start = cut.top_coedge(T);
        ASSERT_TRUE(start);
        gcEntityList_c edges = cut.made, loop;
        ASSERT_EQ(traceCutLoop(start, 0, cut.sheet.get(), mgVector_c(0, 0, 1), edges, loop), 1);
        ASSERT_EQ(loop.count(), 4);
        // Each coedge starts where the one before ends, on the same side of the cut.
        for (int i = 0; i < 4; ++i) {
            auto* a = static_cast<gcCoEdge_w*>(loop[i]);
            auto* b = static_cast<gcCoEdge_w*>(loop[(i + 1) % 4]);
            EXPECT_EQ(a->getEndVertex(), b->getStartVertex());
            EXPECT_TRUE(a->face()->commonEdge(b->face()));
        }
        EXPECT_EQ(edges.count(), 1);  // the start's own edge stays for the caller
        // Flipped, the loop runs on the other side.
        gcEntityList_c again = cut.made, other;
        ASSERT_EQ(traceCutLoop(start, 1, cut.sheet.get(), mgVector_c(0, 0, 1), again, other), 1);
        EXPECT_EQ(other.count(), 4);
        EXPECT_FALSE(other.isIntersect(loop));
    }
    for (const auto& shape : {std::make_pair(3, std::vector<std::pair<double, double>>{{0, 0}, {0.04, 0}, {0, 0.02}}),
                              std::make_pair(5, std::vector<std::pair<double, double>>{
                                                    {0, 0}, {0.04, 0}, {0.04, 0.01}, {0.03, 0.02}, {0, 0.02}})}) {
        SCOPED_TRACE(shape.first == 3 ? "a triangle" : "a pentagon");
        body_ptr body = prism(shape.second, 0.03);
        body_ptr sheet = plane_across_y(0.01);
        gcEntityList_c made, kept;
        ASSERT_EQ(gc_imprintTheCut(body.get(), sheet.get(), made, kept), 0);
        EXPECT_EQ(made.count(), shape.first);
        gcEntityList_c edges = made, loop;
        const int closed = traceCutLoop(static_cast<gcEdge_w*>(made[0])->coEdge(), 0, sheet.get(),
                                        mgVector_c(1, 0, 0), edges, loop);
        if (shape.first == 3) {
            EXPECT_EQ(closed, 1);
            EXPECT_EQ(loop.count(), 3);
        } else {
            EXPECT_EQ(closed, 0);  // five steps are more than the trace takes
            EXPECT_EQ(loop.count(), 0);
        }
    }
}

TEST(CutLoops, EdgesLeftAfterTracingAreMergedUnlessKept)
{
    const double T = 2 * mm;
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "the stray edge is kept" : "the stray edge goes");
        cut_strip cut(60 * mm, 40 * mm, T, 20 * mm);
        // A stray line across the top face at x = 45 mm.
        std::vector<gcEdge_w*> line{gcEdge_w::make(mgPoint_c(45 * mm, 0, T), mgPoint_c(45 * mm, 40 * mm, T))};
        gcEntityList_c stray;
        ASSERT_EQ(cut.body->imprintCurves(1, line, mgVector_c(0, 0, -1), stray), 0);
        line.front()->destroy();
        ASSERT_EQ(stray.count(), 1);
        EXPECT_EQ(cut.body->faceCount(), 11);
        gcEntityList_c edges = cut.made, kept = keep ? stray : gcEntityList_c(), starts, loops;
        edges.add(stray[0]);
        starts.add(cut.top_coedge(T));
        utStatus_c status(1, 2);
        findCutLoops(status, starts, edges, kept, cut.sheet.get(), mgVector_c(0, 0, 1), 0, loops);
        EXPECT_TRUE(status.isOk());
        EXPECT_EQ(loops.count(), 4);
        EXPECT_EQ(cut.body->faceCount(), keep ? 11 : 10);
        EXPECT_EQ(edges.count(), keep ? 1 : 0);
        EXPECT_EQ(cut.body->check(), 0);
    }
}

TEST(CutLoops, TheFacesALoopEncloses)
{
    const double T = 2 * mm;
    cut_strip cut(60 * mm, 40 * mm, T, 20 * mm);
    gcEntityList_c edges = cut.made, loop;
    ASSERT_EQ(traceCutLoop(cut.top_coedge(T), 0, cut.sheet.get(), mgVector_c(0, 0, 1), edges, loop), 1);
    // The loop separates the part at x < 20: its top, bottom, two sides and the end.
    gcEntityList_c inside;
    EXPECT_EQ(collectEnclosedFaces(loop, inside), 5);
    EXPECT_NEAR(area_of(inside) / (mm * mm), 2 * 20 * 40 + 2 * 20 * 2 + 40 * 2, 1e-9);
    // One coedge of it does not separate: the flood from its face meets the
    // faces across the cut on a level that collected faces of its own.
    for (int i = 0; i < 4; ++i) {
        gcEntityList_c one, none;
        one.add(loop[i]);
        EXPECT_EQ(collectEnclosedFaces(one, none), 0) << "coedge " << i;
        EXPECT_EQ(none.count(), 0);
    }
    gcEntityList_c none;
    EXPECT_EQ(collectEnclosedFaces(gcEntityList_c(), none), 0);
}

namespace {
struct flood_job {
    gcEntityList_c* boundary;
    int answer = -1;
};

void* flood(void* arg)
{
    auto* job = static_cast<flood_job*>(arg);
    gcEntityList_c faces;
    job->answer = collectEnclosedFaces(*job->boundary, faces);
    return nullptr;
}
}  // namespace

TEST(CutLoops, ALongFloodRunsOnASmallStack)
{
    // The strip's top face cut into a chain of 401 faces: the flood through
    // them goes 400 levels deep, which a call per level would not fit into
    // 128 KB of stack.
    const double T = 1 * mm, L = 200 * mm, w = 10 * mm;
    cut_strip cut(L + 10 * mm, w, T, 205 * mm);
    std::vector<gcEdge_w*> lines;
    for (int i = 1; i <= 400; ++i)
        lines.push_back(gcEdge_w::make(mgPoint_c(i * 0.5 * mm, 0, T), mgPoint_c(i * 0.5 * mm, w, T)));
    gcEntityList_c made;
    ASSERT_EQ(cut.body->imprintCurves(1, lines, mgVector_c(0, 0, -1), made), 0);
    for (gcEdge_w* e : lines)
        e->destroy();
    gcEntityList_c edges = cut.made, loop;
    ASSERT_EQ(traceCutLoop(cut.top_coedge(T), 0, cut.sheet.get(), mgVector_c(0, 0, 1), edges, loop), 1);
    flood_job job{&loop};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 128 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, flood, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(job.answer, 401 + 4);  // the top faces, bottom, two sides and the end
}
