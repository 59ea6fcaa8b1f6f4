// The searches along a line on the bundled plate (60 x 40 x 2 mm) whose top
// face a line at x = 20 mm has cut in two: the faces a line crosses, the
// one nearest a point, and where a line leaves a face.
#include "kernel_fixture.h"

#include "gcNearest.h"

namespace {
// The cut runs the full depth of the top face, from y = 0 to y = 40 mm, so it divides the face
// into a left part (x from 0 to 20 mm) and a right part (x from 20 to 60 mm). The face pointers
// belong to the body and are good only while it lives.
struct crossed_plate {
    crossed_plate() : body(plate())
    {
        gcEdge_w* cut = gcEdge_w::make(mgPoint_c(20 * mm, 0, 2 * mm), mgPoint_c(20 * mm, 40 * mm, 2 * mm));
        gcEntityList_c made;
        EXPECT_EQ(body->imprintCurves(0, {cut}, mgVector_c(0, 0, -1), made), 0);
        cut->destroy();
        // The probe points lie 10 mm left and 20 mm right of the cut, well inside their halves, so
        // each one picks out a single face.
        left = face_where(*body, [](gcFace_w* f) { return f->isPointOn(mgPoint_c(10 * mm, 20 * mm, 2 * mm), -1) == 1; });
        right = face_where(*body, [](gcFace_w* f) { return f->isPointOn(mgPoint_c(40 * mm, 20 * mm, 2 * mm), -1) == 1; });
    }
    body_ptr body;
    gcFace_w* left = nullptr;
    gcFace_w* right = nullptr;
};

struct line {
    // x and y are given in millimetres and scaled here, but z is used as it comes, so callers must
    // pass it already multiplied by mm.
    line(double x0, double y0, double x1, double y1, double z = 2 * mm)
        : edge(gcEdge_w::make(mgPoint_c(x0 * mm, y0 * mm, z), mgPoint_c(x1 * mm, y1 * mm, z)))
    {
    }
    ~line() { edge->destroy(); }
    gcEdge_w* edge;
};
}  // namespace

TEST(KernelNearest, TheFacesALineCrossesAndTheNearest)
{
    crossed_plate p;
    ASSERT_TRUE(p.left && p.right && p.left != p.right);
    const mgVector_c up(0, 0, 1), down(0, 0, -1);
    const mgPoint_c nearLeft(12 * mm, 20 * mm, 2 * mm), nearRight(28 * mm, 20 * mm, 2 * mm);
    struct row {
        const char* name;
        double x0, y0, x1, y1, z;
        const mgVector_c* normal;
        const mgPoint_c* point;
        // When set, the middle of the line decides: from x = 10 to 28 it lies at x = 19, left of
        // the cut, so only the left face is listed although the line crosses both.
        int midOnly;
        int listed;   // faces listed
        int answer;   // 0 none, 1 left, 2 right
    } rows[] = {
        {"across the cut, near the left", 10, 20, 30, 20, 2, &up, &nearLeft, 0, 2, 1},
        {"across the cut, near the right", 10, 20, 30, 20, 2, &up, &nearRight, 0, 2, 2},
        {"across the cut, any normal", 10, 20, 30, 20, 2, nullptr, &nearRight, 0, 2, 2},
        {"its middle on the left", 10, 20, 28, 20, 2, &up, nullptr, 1, 1, 1},
        {"on the right only", 30, 5, 50, 35, 2, &up, nullptr, 0, 1, 2},
        {"the other normal", 10, 20, 30, 20, 2, &down, nullptr, 0, 0, 0},
        {"inside the sheet", 10, 20, 30, 20, 1, nullptr, nullptr, 0, 0, 0},
        {"beside the plate", 70, 0, 70, 40, 2, &up, nullptr, 0, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        line l(r.x0, r.y0, r.x1, r.y1, r.z * mm);
        gcEntityList_c listed;
        gcFace_w* f = gc_findFaceNearestEdge(p.body.get(), l.edge, r.normal, r.point, &listed, r.midOnly);
        EXPECT_EQ(listed.count(), r.listed);
        EXPECT_EQ(f, r.answer == 0 ? nullptr : r.answer == 1 ? p.left : p.right);
        // Among given faces: only those count.
        gcEntityList_c only;
        only.add(p.right);
        gcFace_w* g = gc_findFaceNearestEdgeInFaces(only, l.edge, r.normal, r.point, nullptr, r.midOnly);
        // With only the right face on offer, a line across both halves must give the right face
        // even where the left was nearer before. A line that had listed the left face alone must
        // now give null.
        EXPECT_EQ(g, f == p.right || (r.listed == 2 && f) ? p.right : nullptr);
    }
}

TEST(KernelNearest, WhereALineLeavesAFace)
{
    crossed_plate p;
    ASSERT_TRUE(p.left && p.right);
    struct row {
        const char* name;
        // Start and end only fix a line and its direction. The line reaches beyond both points, so
        // 70 to 80 still meets the left face at x = 0 and 20.
        double sx, sy, ex, ey;
        const gcFace_w* face;
        int found;
        // The two crossings come in the order of travel: going from x = 11 to 10 meets x = 20
        // first and x = 0 second. The slanting row follows y = x, from the corner (0, 0) to (20,
        // 20) on the cut.
        double g0x, g0y, g1x, g1y;
    } rows[] = {
        {"from inside, ahead", 10, 20, 11, 20, p.left, 1, 0, 20, 20, 20},
        {"from inside, backwards", 11, 20, 10, 20, p.left, 1, 20, 20, 0, 20},
        {"on the right face", 30, 20, 31, 20, p.right, 1, 20, 20, 60, 20},
        {"a segment through the whole plate", -10, 20, 70, 20, p.left, 1, 0, 20, 20, 20},
        {"slanting", 10, 10, 11, 11, p.left, 1, 0, 0, 20, 20},
        {"beyond the face, on its line", 70, 20, 80, 20, p.left, 1, 0, 20, 20, 20},
        {"beside the face", 10, 50, 11, 50, p.left, 0, 0, 0, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // No expected crossing has a coordinate of -1, so g0 still holding it after a miss shows
        // that the output was left untouched.
        mgPoint_c g0(-1, -1, -1), g1(-1, -1, -1);
        const int found = gc_findNearestExits(mgPoint_c(r.sx * mm, r.sy * mm, 2 * mm),
                                              mgPoint_c(r.ex * mm, r.ey * mm, 2 * mm), r.face, g0, g1);
        EXPECT_EQ(found, r.found);
        if (!found) {
            EXPECT_EQ(g0.x(), -1);
            continue;
        }
        EXPECT_NEAR(g0.x(), r.g0x * mm, 1e-12);
        EXPECT_NEAR(g0.y(), r.g0y * mm, 1e-12);
        EXPECT_NEAR(g1.x(), r.g1x * mm, 1e-12);
        EXPECT_NEAR(g1.y(), r.g1y * mm, 1e-12);
        EXPECT_NEAR(g0.z(), 2 * mm, 1e-12);
    }
    // A line off the face's plane, and coinciding points, find nothing.
    mgPoint_c g0, g1;
    // The first line runs 1 mm below the face's plane; the second has equal end points and so no
    // direction.
    EXPECT_EQ(gc_findNearestExits(mgPoint_c(10 * mm, 20 * mm, 1 * mm), mgPoint_c(11 * mm, 20 * mm, 1 * mm), p.left, g0, g1), 0);
    EXPECT_EQ(gc_findNearestExits(mgPoint_c(10 * mm, 20 * mm, 2 * mm), mgPoint_c(10 * mm, 20 * mm, 2 * mm), p.left, g0, g1), 0);
}
