// The kernel's sheet-metal bends: the bundled bent bodies, the bend finder,
// the thickness measure, pre-made bends, the records' sides and face tests,
// tracking, meeting ends and reliefs, on bodies OpenCASCADE made.
#include "gcBendFinder.h"
#include "kernel_fixture.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_Transform.hxx>

#include <memory>
#include <set>
#include <string>

namespace {
using finder_ptr = std::unique_ptr<gcBendFinder>;

// The default T of -1 leaves the thickness to the finder, which then measures 2 mm on the bracket;
// a test passes T to fix it instead. The records stay with the finder until release(), so a test
// that reads them keeps the returned pointer in a local.
finder_ptr find(gcBody_w* body, double T = -1.0, const gcEntityList_c& edges = {})
{
    return finder_ptr(new gcBendFinder(body, edges, 3 * mm, T));
}

// The cast is unchecked, so the face must be cylindrical: pass a bend's inner or outer face, or
// test isCylindrical() first, as the face_where predicates below do.
double radius_of(const gcFace_w* f)
{
    return static_cast<const gcCylinder_w*>(f->getSurface())->radius();
}

// The unit normal of a planar face.
mgVector_c normal_of(const gcFace_w* f)
{
    mgPlane_c plane;
    // Needs a planar face, since the cast is unchecked. getPlane gives the plane with the face's
    // own normal, so the two sides of a sheet yield opposite vectors; the side and thickness
    // checks depend on that.
    static_cast<const gcPlane_w*>(f->getSurface())->getPlane(plane);
    return plane.getNormal().vector();
}

body_ptr of(const occt_shape& shape)
{
    return body_ptr(gcBody_w::fromShape(shape));
}

// The bundled bodies: faces, volume (mm3) and validity.
struct bundled_case {
    const char* name;
    // A function rather than a shape, so each body is built only when its row runs.
    occt_shape (*make)();
    int faces;
    double volume;
};

TEST(KernelBends, TheBundledBentBodies)
{
    // A quarter ring between radii 3 and 5: pi/4 * 16 = 12.57 mm2, times the 20 mm width = 251.3
    // mm3.
    const double bend = M_PI / 4 * (25 - 9) * 20;  // one 90 degree bend, radii 3 and 5, width 20
    // Flange lengths add up to 70 mm (bracket) or 110 mm (z and u), times 2 mm by 20 mm. The
    // bracket thus has 2800 + 251.3 = 3051.3 mm3. The wide bracket adds two strips of 40 x 5 x 2
    // mm beside one flange, 800 mm3 more. A second bend brings two cylinders and two flat faces,
    // hence 14 faces instead of 10.
    const bundled_case cases[] = {
        {"bracket", occt_sheetmetal_bracket, 10, 70 * 2 * 20 + bend},
        {"z", occt_sheetmetal_z, 14, 110 * 2 * 20 + 2 * bend},
        {"u", occt_sheetmetal_u, 14, 110 * 2 * 20 + 2 * bend},
        {"wide bracket", occt_sheetmetal_wide_bracket, 14, 70 * 2 * 20 + bend + 2 * 40 * 5 * 2},
    };
    for (const bundled_case& c : cases) {
        SCOPED_TRACE(c.name);
        body_ptr b = of(c.make());
        // Stops here on a null body, which the checks below would dereference.
        ASSERT_TRUE(b);
        EXPECT_EQ(b->check(), 0);
        EXPECT_EQ(b->faceCount(), c.faces);
        EXPECT_NEAR(b->volume() / mm3, c.volume, 1e-3);
    }
    // The Z part's last flange runs on along +x with its top at z = 40 mm; the
    // U channel's comes back along -x over the first.
    mgPoint_c lo, hi;
    of(occt_sheetmetal_z())->getBBox(lo, hi);
    // 88 mm: the first flange (40), the outer radius of the first bend (5), the inner radius of
    // the second, which turns the other way (3), and the last flange (40).
    EXPECT_NEAR(hi.x() / mm, 40 + 5 + 3 + 40, 1e-6);
    EXPECT_NEAR(hi.z() / mm, 40, 1e-6);
    of(occt_sheetmetal_u())->getBBox(lo, hi);
    // Both bends turn the same way, so the part reaches only one outer radius beyond the 40 mm
    // flange, and the last flange, also 40 mm, ends back at x = 0.
    EXPECT_NEAR(hi.x() / mm, 40 + 5, 1e-6);
    EXPECT_NEAR(lo.x() / mm, 0, 1e-6);
    EXPECT_NEAR(hi.z() / mm, 5 + 30 + 5, 1e-6);
}

TEST(KernelBends, TheBracketsBendAndItsSides)
{
    body_ptr b = bracket();
    finder_ptr f = find(b.get());
    ASSERT_EQ(f->getBends().size(), 1u);
    // No edges were given, so no bend was asked for by name and the one found counts as
    // additional. When a given edge names a bend, that bend is left out of this list.
    EXPECT_EQ(f->getAdditionalBends(), f->getBends());
    EXPECT_TRUE(f->getCandidates().empty());
    EXPECT_NEAR(f->getThickness(), 2 * mm, 1e-12);
    const gcBendData_c* r = f->getBends()[0];
    EXPECT_EQ(r->getType(), gcBendData_c::cylindricalBend);
    EXPECT_NEAR(r->getAngle(), M_PI / 2, 1e-9);
    EXPECT_NEAR(r->getRadius(), 3 * mm, 1e-12);
    EXPECT_EQ(r->getSense(), 1);
    EXPECT_NEAR(radius_of(r->getInnerFace()), 3 * mm, 1e-12);
    EXPECT_NEAR(radius_of(r->getOuterFace()), 5 * mm, 1e-12);
    EXPECT_TRUE(r->isValid());
    EXPECT_EQ(r->getBody(), b.get());
    // Region faces are the flange faces tangent to the inner cylinder, other
    // faces those tangent to the outer one; the bend coedge lies in the region
    // face's loop on the edge it shares with the inner cylinder.
    gcFace_w* in1 = planar_face(*b, mgVector_c(0, 0, 1), mgPoint_c(0, 0, 2 * mm));
    // The four flange faces are looked up by normal and a point on their plane. Each pair is one
    // sheet thickness apart: z = 2 and z = 0 for the first flange, x = 3 and x = 5 for the second.
    gcFace_w* out1 = planar_face(*b, mgVector_c(0, 0, -1), mgPoint_c(0, 0, 0));
    gcFace_w* in2 = planar_face(*b, mgVector_c(-1, 0, 0), mgPoint_c(3 * mm, 0, 0));
    gcFace_w* out2 = planar_face(*b, mgVector_c(1, 0, 0), mgPoint_c(5 * mm, 0, 0));
    ASSERT_TRUE(in1 && out1 && in2 && out2);
    // Compared as a set because which flange becomes side 0 is the finder's choice; the loop below
    // then works out the expected partner from the face it meets.
    const std::set<gcFace_w*> regions{r->getBendRegionFace(0), r->getBendRegionFace(1)};
    EXPECT_EQ(regions, (std::set<gcFace_w*>{in1, in2}));
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        gcFace_w* region = r->getBendRegionFace(k);
        EXPECT_EQ(r->getBendRegionOtherFace(k), region == in1 ? out1 : out2);
        gcCoEdge_w* c = r->getBendCoedge(k);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->face(), region);
        // Pointer equality is enough here: an entity keeps its address for the life of its body,
        // so the same edge reached by two routes is the same object.
        EXPECT_EQ(c->edge(), region->commonEdge(r->getInnerFace()));
        EXPECT_EQ(c->edge(), r->getInnerEdge(k));
        EXPECT_EQ(r->getOuterEdge(k), r->getBendRegionOtherFace(k)->commonEdge(r->getOuterFace()));
    }
    // End parameters are lengths along the axis, with end 1 above end 0. Only the difference is
    // checked, the 20 mm width, so nothing relies on where the axis has its origin.
    EXPECT_NEAR(r->getEndParam(1) - r->getEndParam(0), 20 * mm, 1e-12);
}

// The four face tests and the swap, as a table over the bracket's faces.
TEST(KernelBends, FaceTestsFollowTheSides)
{
    body_ptr b = bracket();
    finder_ptr f = find(b.get());
    ASSERT_EQ(f->getBends().size(), 1u);
    gcBendData_c* r = f->getBends()[0];
    // These four pointers are taken once, before any swap, so they go on naming the original sides
    // while the record changes under them.
    gcFace_w* fixed = r->getBendRegionFace(0);
    gcFace_w* moving = r->getBendRegionFace(1);
    gcFace_w* otherFixed = r->getBendRegionOtherFace(0);
    gcFace_w* otherMoving = r->getBendRegionOtherFace(1);
    struct row {
        gcFace_w* face;
        int tests[4];  // fixed, other fixed, moving, other moving
    };
    // The first pass checks the record as found and swaps it at its end, so the second pass sees
    // the swapped record.
    for (int swapped = 0; swapped < 2; ++swapped) {
        const row rows[] = {
            {fixed, {1, 0, 0, 0}},
            {otherFixed, {0, 1, 0, 0}},
            {moving, {0, 0, 1, 0}},
            {otherMoving, {0, 0, 0, 1}},
            {r->getInnerFace(), {0, 0, 0, 0}},
            {nullptr, {0, 0, 0, 0}},
        };
        for (const row& x : rows) {
            SCOPED_TRACE(swapped);
            const int a[4] = {r->isFixedFace(x.face), r->isOtherFixedFace(x.face), r->isMovingFace(x.face),
                              r->isOtherMovingFace(x.face)};
            // After a swap the fixed and moving columns trade places, as do the two "other"
            // columns, which is a shift by two. For the face that was fixed, {1, 0, 0, 0}, i = 2
            // reads tests[0] = 1: it now answers as the moving face.
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(a[i], x.tests[swapped ? (i + 2) % 4 : i]) << i;
        }
        gcEntityList_c regions, others;
        r->getAllBendRegionFaces(0, regions);
        r->getAllBendRegionOtherFaces(0, others);
        EXPECT_EQ(regions.count(), 1);
        EXPECT_EQ(regions[0], swapped ? moving : fixed);
        EXPECT_EQ(others[0], swapped ? otherMoving : otherFixed);
        // The swap must carry the bend coedges along with the faces: what was side 0's coedge has
        // to turn up as side 1's.
        gcCoEdge_w* c0 = r->getBendCoedge(0);
        r->swapFixedAndMoving();
        EXPECT_EQ(r->getBendCoedge(1), c0);
    }
}

TEST(KernelBends, TheZPartAndTheUChannelHaveTwoBends)
{
    for (auto make : {occt_sheetmetal_z, occt_sheetmetal_u}) {
        body_ptr b = of(make());
        finder_ptr f = find(b.get());
        ASSERT_EQ(f->getBends().size(), 2u);
        for (const gcBendData_c* r : f->getBends()) {
            EXPECT_NEAR(r->getAngle(), M_PI / 2, 1e-9);
            EXPECT_NEAR(r->getRadius(), 3 * mm, 1e-12);
            // Bends about different axes are separate records; adjacent bends are the pieces of
            // one bend.
            EXPECT_EQ(r->getNumAdjBends(), 0);
        }
        // The two bends share the middle flange: one's region face there is the
        // other's region face (U) or other face (Z).
        const gcBendData_c* a = f->getBends()[0];
        const gcBendData_c* c = f->getBends()[1];
        // The lists gather both sides: the calls for k = 0 and k = 1 add to the same list.
        gcEntityList_c aFaces, cRegions, cOthers;
        for (int k = 0; k < 2; ++k) {
            a->getAllBendRegionFaces(k, aFaces);
            c->getAllBendRegionFaces(k, cRegions);
            c->getAllBendRegionOtherFaces(k, cOthers);
        }
        // In the U both bends turn the same way, so the middle flange shows the same face to both
        // inner cylinders. In the Z they turn opposite ways, and the face that is inside one bend
        // is outside the other.
        EXPECT_EQ(aFaces.isIntersect(cRegions), make == occt_sheetmetal_u);
        EXPECT_EQ(aFaces.isIntersect(cOthers), make == occt_sheetmetal_z);
        gcBendData_c* first = f->getBends()[0];
        // The two bends run side by side over the same width, so their ends are level, but their
        // axes lie apart. Level ends alone must not count as meeting.
        first->intersectEnds(f->getBends()[1], 0.5);
        EXPECT_EQ(first->howManyIntersectingEnds(), 0);
    }
}

TEST(KernelBends, APlateAndAPlainBlockHaveNoBends)
{
    body_ptr p = plate();
    finder_ptr f = find(p.get(), 2 * mm);
    // No bend is needed for the thickness to be answered: the plate reports the 2 mm it was given.
    EXPECT_TRUE(f->getBends().empty());
    EXPECT_NEAR(f->getThickness(), 2 * mm, 1e-12);
    // A hole's cylinder has no partner across a sheet.
    body_ptr block = of(occt_demo_block());
    EXPECT_TRUE(find(block.get())->getBends().empty());
}

// The given edges: a bend edge names its bend and becomes side 1; an edge of
// the bend that is no bend edge is candidate 20033, one of no bend candidate 0.
TEST(KernelBends, GivenEdgesNameBendsOrAreRejected)
{
    body_ptr b = bracket();
    // This finder, run without given edges, supplies the reference sides. The coedges and edges
    // belong to the body, so they can be compared with what the later finders report.
    finder_ptr first = find(b.get());
    gcCoEdge_w* side0 = first->getBends()[0]->getBendCoedge(0);
    gcCoEdge_w* side1 = first->getBends()[0]->getBendCoedge(1);
    gcEdge_w* outerEdge = first->getBends()[0]->getOuterEdge(0);
    gcFace_w* endFace = planar_face(*b, mgVector_c(-1, 0, 0), mgPoint_c(-40 * mm, 0, 0));
    gcEntityList_c endEdges;
    endFace->getEdges(endEdges);
    struct row {
        const char* name;
        gcEnt_w* given;
        bool additional;
        int code;  // -1: no candidate
        gcCoEdge_w* sideOne;
    };
    // A given edge that names the bend moves to side 1, so giving side 0's coedge expects side0
    // there. The coedge on the cylinder's side and the bare edge lead to the same coedge in the
    // flange's loop. The last two rows name no bend, and side 1 stays where the reference finder
    // put it.
    const row rows[] = {
        {"side 1's coedge", side1, false, -1, side1},
        {"side 0's coedge", side0, false, -1, side0},
        {"side 0's coedge on the cylinder", side0->partner(), false, -1, side0},
        {"side 0's edge", side0->edge(), false, -1, side0},
        {"an outer tangent edge", outerEdge, true, 20033, side1},
        {"an edge of the end face", endEdges[0], true, 0, side1},
    };
    for (const row& x : rows) {
        SCOPED_TRACE(x.name);
        gcEntityList_c edges;
        edges.add(x.given);
        finder_ptr f = find(b.get(), 2 * mm, edges);
        ASSERT_EQ(f->getBends().size(), 1u);
        gcBendData_c* r = f->getBends()[0];
        // The bend is found in all rows; whether it was named decides only if it is listed as
        // additional too.
        EXPECT_EQ(f->getAdditionalBends().size(), x.additional ? 1u : 0u);
        EXPECT_EQ(r->getBendCoedge(1), x.sideOne);
        if (x.code < 0) {
            EXPECT_TRUE(f->getCandidates().empty());
            continue;
        }
        ASSERT_EQ(f->getCandidates().size(), 1u);
        const smCandidateBend_s& c = f->getCandidates()[0];
        EXPECT_EQ(c.code, x.code);
        ASSERT_NE(c.coedge[0], nullptr);
        EXPECT_EQ(c.coedge[1], c.coedge[0]->partner());
        // The lookup searches just the records passed in: a 20033 candidate leads back to its
        // bend, a 0 candidate to none, and an empty list gives null for either.
        EXPECT_EQ(c.findOtherBendEdge(f->getAdditionalBends()), x.code == 20033 ? r : nullptr);
        EXPECT_EQ(c.findOtherBendEdge({}), nullptr);
    }
}

// The hook is a plain function with no argument for the test's own data, so it reports what it saw
// through this variable.
std::string hooked;
void hook(gcBendFinder& f)
{
    hooked = "bends " + std::to_string(f.getBends().size());
    smCandidateBend_s c;
    c.code = 7;
    // The list is changed through the returned reference, so the added candidate shows up in the
    // finished finder.
    f.getCandidates().push_back(c);
}

TEST(KernelBends, TheTestHookMayEditTheLists)
{
    body_ptr b = bracket();
    gcBendFinder::setTestHook(hook);
    finder_ptr f = find(b.get());
    // The hook is set for the class, not for one finder. Left in place, it would add its candidate
    // to the finders that run afterwards.
    gcBendFinder::setTestHook(nullptr);
    EXPECT_EQ(hooked, "bends 1");
    ASSERT_EQ(f->getCandidates().size(), 1u);
    EXPECT_EQ(f->getCandidates()[0].code, 7);
    EXPECT_TRUE(find(b.get())->getCandidates().empty());
    // Released records outlive the finder.
    gcBendData_c* kept;
    {
        finder_ptr g = find(b.get());
        kept = g->getBends()[0];
        // From here the records belong to the caller, hence the delete below. The body must still
        // be alive when isValid is asked, and here it outlives the record.
        g->release();
    }
    EXPECT_TRUE(kept->isValid());
    delete kept;
}

// The thickness across the sheet from a face, as a table.
TEST(KernelBends, TheThicknessAcrossTheSheet)
{
    body_ptr b = bracket();
    body_ptr p = plate();
    struct row {
        const char* name;
        gcFace_w* face;
        int count;
        double T;
    };
    // A row without a match expects T to keep its starting -1. The plate's end shows that the
    // measure is not limited to sheet thickness: the opposite end counts, 60 mm away. The
    // bracket's end face has nothing straight behind it, as the flat facing +x belongs to the
    // second flange and starts above z = 5 mm.
    const row rows[] = {
        {"the bracket's inner face", planar_face(*b, mgVector_c(0, 0, 1), mgPoint_c(0, 0, 2 * mm)), 1, 2 * mm},
        {"the bracket's outer face", planar_face(*b, mgVector_c(0, 0, -1), mgPoint_c(0, 0, 0)), 1, 2 * mm},
        {"the second flange's outer face", planar_face(*b, mgVector_c(1, 0, 0), mgPoint_c(5 * mm, 0, 0)), 1, 2 * mm},
        {"the plate's top", planar_face(*p, mgVector_c(0, 0, 1), mgPoint_c(0, 0, 2 * mm)), 1, 2 * mm},
        {"the plate's end", planar_face(*p, mgVector_c(-1, 0, 0), mgPoint_c(0, 0, 0)), 1, 60 * mm},
        {"the bracket's end face", planar_face(*b, mgVector_c(-1, 0, 0), mgPoint_c(-40 * mm, 0, 0)), 0, -1.0},
        {"a cylinder", face_where(*b, [](gcFace_w* f) { return f->isCylindrical() != 0; }), 0, -1.0},
        {"no face", nullptr, 0, -1.0},
    };
    for (const row& x : rows) {
        SCOPED_TRACE(x.name);
        gcFaceDistances_c distances;
        gcEntityList_c list;
        double T = -1.0;
        EXPECT_EQ(gc_getOFCandidates(x.face, nullptr, distances, list, &T, 2.0), x.count);
        EXPECT_NEAR(T, x.T, 1e-12);
        EXPECT_EQ(list.count(), x.count);
        // With no match the list is empty, so its first entry may be read only for rows that
        // expect one.
        if (x.count) {
            EXPECT_NEAR(distances.at(static_cast<gcFace_w*>(list[0])), x.T, 1e-12);
            EXPECT_TRUE(normal_of(static_cast<gcFace_w*>(list[0])).isOppositeDirection(normal_of(x.face), 1e-9));
        }
    }
}

TEST(KernelBends, PreMadeBendsComeOnlyFromUncoveredCylinders)
{
    body_ptr b = bracket();
    // The bracket's cylinders have radii 3 and 5 mm, so 4 mm tells the inner one from the outer.
    gcFace_w* inner = face_where(*b, [](gcFace_w* f) { return f->isCylindrical() && radius_of(f) < 4 * mm; });
    gcFace_w* outer = face_where(*b, [](gcFace_w* f) { return f->isCylindrical() && radius_of(f) > 4 * mm; });
    gcFace_w* flat = planar_face(*b, mgVector_c(0, 0, 1), mgPoint_c(0, 0, 2 * mm));
    // A thickness the bend does not have: the finder finds nothing.
    finder_ptr wrong = find(b.get(), 1 * mm);
    EXPECT_TRUE(wrong->getBends().empty());
    // Kept for the whole test, because its records serve as the existing bends in the covered row.
    finder_ptr right = find(b.get(), 2 * mm);
    struct row {
        const char* name;
        std::vector<gcFace_w*> faces;
        bool covered;
        int made;
        double T;
        bool withOuter;
    };
    // Either cylinder leads to the same record, and giving both still makes one. At 1 mm the inner
    // cylinder still makes a bend, but the cylinder 5 - 3 = 2 mm away does not fit that thickness,
    // so the outer face is null. A cylinder that an existing bend already has makes none.
    const row rows[] = {
        {"the inner cylinder", {inner}, false, 1, 2 * mm, true},
        {"the outer cylinder", {outer}, false, 1, 2 * mm, true},
        {"both, once", {inner, outer}, false, 1, 2 * mm, true},
        {"at another thickness", {inner}, false, 1, 1 * mm, false},
        {"a planar face", {flat}, false, 0, 2 * mm, false},
        {"a covered cylinder", {inner}, true, 0, 2 * mm, false},
    };
    for (const row& x : rows) {
        SCOPED_TRACE(x.name);
        gcEntityList_c faces;
        for (gcFace_w* f : x.faces)
            faces.add(f);
        std::vector<gcBendData_c*> made, unowned;
        const std::vector<gcBendData_c*> none;
        EXPECT_EQ(gc_findPreMadeBends(b.get(), x.covered ? right->getBends() : none, faces, made, unowned, x.T), x.made);
        EXPECT_EQ(made.size(), static_cast<size_t>(x.made));
        EXPECT_TRUE(unowned.empty());
        for (gcBendData_c* r : made) {
            EXPECT_EQ(r->getInnerFace(), inner);
            EXPECT_EQ(r->getOuterFace(), x.withOuter ? outer : nullptr);
            EXPECT_NEAR(r->getAngle(), M_PI / 2, 1e-9);
            // The records made belong to the caller, unlike those a finder still holds.
            delete r;
        }
    }
}

// Two slots across the bend cut it (and the second flange) in three: one
// record with the other pieces as its adjacent bends.
TEST(KernelBends, PiecesOfOneBendAreAdjacentBends)
{
    TopoDS_Shape body = occt_unwrap(occt_sheetmetal_bracket());
    // The boxes cut away y = 5 to 7 mm and 13 to 15 mm. They start at x = -1 mm, so they only
    // notch the 40 mm first flange, which stays one face, and they reach above the second flange,
    // which falls into three.
    for (double y : {5 * mm, 13 * mm})
        body = BRepAlgoAPI_Cut(body, BRepPrimAPI_MakeBox(gp_Pnt(-1 * mm, y, -1 * mm), 10 * mm, 2 * mm, 50 * mm).Shape())
                   .Shape();
    body_ptr b = of(occt_wrap(body));
    ASSERT_EQ(b->check(), 0);
    finder_ptr f = find(b.get());
    // The pieces count as one bend here; the other two are reached only through getAdjBends().
    ASSERT_EQ(f->getBends().size(), 1u);
    gcBendData_c* r = f->getBends()[0];
    ASSERT_EQ(r->getNumAdjBends(), 2);
    for (const gcBendData_c* adj : r->getAdjBends()) {
        EXPECT_NEAR(adj->getRadius(), 3 * mm, 1e-12);
        // Sides agree: side k's region faces of all pieces have the same normal.
        for (int k = 0; k < 2; ++k)
            EXPECT_TRUE(
                normal_of(r->getBendRegionFace(k)).isSameDirection(normal_of(adj->getBendRegionFace(k)), 1e-9));
        // The face tests of the main record cover the pieces too, so a caller need not go through
        // the adjacent bends itself.
        EXPECT_TRUE(r->isMovingFace(adj->getBendRegionFace(1)));
        EXPECT_TRUE(r->isOtherMovingFace(adj->getBendRegionOtherFace(1)));
    }
    gcEntityList_c regions[2], others[2];
    for (int k = 0; k < 2; ++k) {
        r->getAllBendRegionFaces(k, regions[k]);
        r->getAllBendRegionOtherFaces(k, others[k]);
    }
    // The first flange is one face, the second flange three.
    const int first = normal_of(r->getBendRegionFace(0)).isSameDirection(mgVector_c(0, 0, 1), 1e-9) ? 0 : 1;
    // All three pieces border the first flange, yet its face is listed once: the gathered lists
    // hold no repeats.
    EXPECT_EQ(regions[first].count(), 1);
    EXPECT_EQ(regions[1 - first].count(), 3);
    EXPECT_EQ(others[first].count(), 1);
    EXPECT_EQ(others[1 - first].count(), 3);
    // Swapping swaps the pieces together; aligning keeps them together.
    r->swapFixedAndMoving();
    // regions[1] was filled before the swap, so each piece's side 0 must now be one of the old
    // side 1 faces. Aligning afterwards must not undo that.
    for (const gcBendData_c* adj : r->getAdjBends())
        EXPECT_TRUE(regions[1].isIn(adj->getBendRegionFace(0)));
    r->alignSidesOnAdjacentBends();
    for (const gcBendData_c* adj : r->getAdjBends())
        EXPECT_TRUE(regions[1].isIn(adj->getBendRegionFace(0)));
    // Ordered along the axis.
    r->sortAdjBends();
    EXPECT_LT(r->getAdjBends()[0]->getEndParam(0), r->getAdjBends()[1]->getEndParam(0));
    EXPECT_TRUE(r->isValid());
    // An adjacent piece's bend edge names the whole bend.
    gcEntityList_c edges;
    edges.add(r->getAdjBends()[1]->getBendCoedge(0));
    finder_ptr named = find(b.get(), 2 * mm, edges);
    EXPECT_TRUE(named->getAdditionalBends().empty());
    EXPECT_TRUE(named->getCandidates().empty());
}

TEST(KernelBends, TrackingFindsTheFacesAgainInACopy)
{
    body_ptr b = bracket();
    for (int tracked = 0; tracked < 2; ++tracked) {
        SCOPED_TRACE(tracked);
        finder_ptr f = find(b.get());
        gcBendData_c* r = f->getBends()[0];
        // Copies keep handle values, so an equal id on a face of the copy shows it is the
        // counterpart of the original face.
        const int regionId = r->getBendRegionFace(1)->getNodeId();
        const int otherId = r->getBendRegionOtherFace(0)->getNodeId();
        // Tracking has to start before the body is copied, so that the copy carries the marks by
        // which updateCoedges finds the faces again.
        if (tracked) {
            r->startTracking();
            r->startTrackingOFFaces();
        }
        body_ptr copy(b->copy(1, 0));
        // Without tracking the update answers 0, and the rest of the pass is skipped because the
        // record was not moved to the copy.
        EXPECT_EQ(r->updateCoedges(copy.get()), tracked);
        if (!tracked)
            continue;
        EXPECT_EQ(r->getBody(), copy.get());
        EXPECT_TRUE(r->isValid());
        EXPECT_EQ(r->getBendRegionFace(1)->getNodeId(), regionId);
        EXPECT_EQ(r->getBendRegionOtherFace(0)->getNodeId(), otherId);
        EXPECT_EQ(r->getBendCoedge(1)->face(), r->getBendRegionFace(1));
        EXPECT_EQ(r->getBendCoedge(1)->edge()->getBody(), copy.get());
        EXPECT_EQ(r->updateOFFaces(2 * mm), 1);
        // The other faces are found again across the given thickness. At 1 mm there is no face
        // opposite in a 2 mm sheet, so the answer is 0.
        EXPECT_EQ(r->updateOFFaces(1 * mm), 0);
        EXPECT_EQ(r->updateCoedges(nullptr), 0);
        gcAttrib_w::destroyAllOnBody(b.get(), &gcPointerAttrib_w::trackFace_ad);
        gcAttrib_w::destroyAllOnBody(b.get(), &gcPointerAttrib_w::trackFace2_ad);
    }
}

// Two brackets end to end along the bend axis: ends within T (1 + ratio) meet.
TEST(KernelBends, BendEndsThatMeet)
{
    struct row {
        double gap;  // mm between the bends
        double ratio;
        int meet;
    };
    // With T = 2 mm the limit is 2 (1 + ratio): 2 mm at ratio 0, where 1.9 meets and 2.5 does not,
    // and 3 mm at ratio 0.5, where 2.5 meets and 3.5 does not.
    const row rows[] = {{1.0, 0.0, 1}, {1.9, 0.0, 1}, {2.5, 0.0, 0}, {2.5, 0.5, 1}, {3.5, 0.5, 0}};
    for (const row& x : rows) {
        SCOPED_TRACE(x.gap);
        gp_Trsf move;
        // The shift is the bracket's 20 mm width plus the gap, so the facing ends of the two bends
        // lie exactly the gap apart.
        move.SetTranslation(gp_Vec(0, (20 + x.gap) * mm, 0));
        body_ptr a = bracket();
        body_ptr c = of(occt_wrap(BRepBuilderAPI_Transform(occt_unwrap(occt_sheetmetal_bracket()), move, true).Shape()));
        finder_ptr fa = find(a.get()), fc = find(c.get());
        gcBendData_c* ra = fa->getBends()[0];
        gcBendData_c* rc = fc->getBends()[0];
        ra->intersectEnds(rc, x.ratio);
        EXPECT_EQ(ra->howManyIntersectingEnds(), x.meet);
        // One call marks both records, though it was made on only one of them.
        EXPECT_EQ(rc->howManyIntersectingEnds(), x.meet);
        // End 1 is the end further along the axis, and the axis may point either way. The second
        // bracket lies towards +y, so with the axis along +y the first bend meets at its end 1 and
        // the second at its end 0; otherwise it is the reverse.
        const bool axisUp = ra->getAxisDir().vector().y() > 0;
        EXPECT_EQ(ra->isIntersectingEnd(axisUp ? 1 : 0), x.meet);
        EXPECT_EQ(rc->isIntersectingEnd(axisUp ? 0 : 1), x.meet);
    }
}

TEST(KernelBends, ReliefsWhereTheBendStopsInsideAFlange)
{
    body_ptr plain = bracket();
    finder_ptr fp = find(plain.get());
    // On the plain bracket both flanges are as wide as the bend, so it does not stop inside either
    // of them and needs no relief at any end.
    for (int e : {-1, 0, 1})
        EXPECT_EQ(fp->getBends()[0]->needsRelief(e), 0) << e;
    for (int end = 0; end < 2; ++end) {
        SCOPED_TRACE(end);
        body_ptr b = of(occt_sheetmetal_wide_bracket());
        // Body and finder are made anew for each end, because the relief changes the body itself.
        finder_ptr f = find(b.get());
        ASSERT_EQ(f->getBends().size(), 1u);
        gcBendData_c* r = f->getBends()[0];
        EXPECT_EQ(r->needsRelief(0), 1);
        EXPECT_EQ(r->needsRelief(1), 1);
        EXPECT_EQ(r->needsRelief(-1), 1);
        // A non-null value that is not dereferenced: only a call that really writes its output can
        // turn it into the null expected below.
        gcBody_w* made = reinterpret_cast<gcBody_w*>(1);
        EXPECT_EQ(r->addAutoRelief(end, 0.0, &made), 0);
        EXPECT_EQ(made, nullptr);
        // The ends are 0 and 1, so 2 is refused, just as the zero size was above.
        EXPECT_EQ(r->addAutoRelief(2, 0.5, &made), 0);
        const double before = b->volume();
        const int faces = b->faceCount();
        gcCoEdge_w* const coedges[2] = {r->getBendCoedge(0), r->getBendCoedge(1)};
        ASSERT_EQ(r->addAutoRelief(end, 0.5, &made), 1);
        // The notch is cut into the body in place, so success also leaves the output null, and the
        // loss shows in b's own volume.
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(b->check(), 0);
        // A notch 1 mm along the axis, 1 mm into the first flange, through its 2 mm.
        EXPECT_NEAR((before - b->volume()) / mm3, 2.0, 1e-6);
        std::vector<gcAttrib_w*> marks;
        const int n = gcAttrib_w::getAllFromBody(b.get(), &gcFaceIdAttrib_w::fromEdgeId_ad, marks);
        // Each face the notch added carries one mark, and the distinct values counted below keep
        // the new faces apart.
        EXPECT_EQ(n, b->faceCount() - faces);
        EXPECT_GE(n, 2);
        std::set<long long> values;
        for (gcAttrib_w* a : marks)
            values.insert(a->getValue());
        EXPECT_EQ(values.size(), static_cast<size_t>(n));
        // The set is sorted, so its first value is the smallest: 0 for a relief at end 0, 100 for
        // one at end 1.
        EXPECT_EQ(*values.begin(), 100 * end);
        // The bend's faces and edges live on, and with them its coedges.
        EXPECT_TRUE(r->isValid());
        EXPECT_EQ(r->getBendCoedge(0), coedges[0]);
        EXPECT_EQ(r->getBendCoedge(1), coedges[1]);
        // Tracking was not started, yet the update succeeds, because this is the body the record
        // already refers to; an untracked record could not be moved to a copy.
        EXPECT_EQ(r->updateCoedges(b.get()), 1);
        EXPECT_EQ(r->getBendCoedge(0), coedges[0]);
        EXPECT_EQ(r->needsRelief(end), 0);
        // The ends are handled one at a time: the relief at one leaves the other still in need.
        EXPECT_EQ(r->needsRelief(1 - end), 1);
        EXPECT_EQ(r->updateOFFaces(2 * mm), 1);
    }
}
}  // namespace
