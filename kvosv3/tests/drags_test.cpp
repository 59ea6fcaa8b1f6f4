// Drags through the am classes: a part's geometry pulled along a ray step by
// step, parts turned by a motion, in both move modes; where the geometry
// ends, what the drag answers, and when the analysis of a drag is reused.

#include "pipeline_fixture.h"

#include "interface/amConstraint.h"
#include "placement/vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr double tolerance = 1e-8;

vector3 as_vector(const mgPoint_c& p) { return {p.x(), p.y(), p.z()}; }
vector3 as_vector(const mgUnitVector_c& u) { return {u.x(), u.y(), u.z()}; }

// The distance between two lines (points and unit directions).
double line_distance(vector3 p, vector3 u, vector3 q, vector3 v)
{
    const vector3 n = cross3(u, v);
    const vector3 w = q - p;
    if (n.length() < 1e-12)
        return cross3(w, u).length();
    return std::fabs(dot3(w, n)) / n.length();
}

class Drags3 : public pipeline_test {
public:
    // A ray drag step of g; the drag's answer in *result.
    int ray_drag(amCGeometry& g, vector3 root, vector3 along, ZEM3_solving_mode mode, ZEM3_dragging_result* result)
    {
        double p[3] = {root.x, root.y, root.z}, q[3] = {along.x, along.y, along.z};
        *result = ZEM3_DRAG_FAILED;
        return sys.transform_and_evaluate(node(g), p, q, mode, result);
    }
};

const ZEM3_solving_mode both_modes[] = {ZEM3_MINIMUM_MOVE_MODE, ZEM3_MAXIMUM_MOVE_MODE};

// A free part holding one geometry, dragged along two rays (along x at the
// heights given): after each step the row's measure of the geometry against
// the ray must be 0.
struct ray_case {
    const char* name;
    std::function<amCGeometry*(Drags3&, amCSet&)> build;
    // What must be 0 after a step along the ray (root, along).
    std::function<double(amCGeometry&, vector3 root, vector3 along)> off;
};

TEST_F(Drags3, RayDragsPullEachKindOntoTheRay)
{
    static std::vector<std::unique_ptr<amCGeometry>> made;
    auto keep = [](amCGeometry* g) {
        made.emplace_back(g);
        return g;
    };
    const ray_case cases[] = {
        {"a point lies on the ray",
         [&](Drags3& t, amCSet& part) {
             amCGeometry* g = keep(new amCPoint(mgPoint_c(1, 0, 0)));
             t.put(part, *g);
             return g;
         },
         [](amCGeometry& g, vector3 root, vector3 along) {
             const vector3 p = as_vector(*static_cast<amCPoint&>(g).point());
             return cross3(p - root, along).length();
         }},
        {"a line meets the ray",
         [&](Drags3& t, amCSet& part) {
             amCGeometry* g = keep(new amCLine(mgPoint_c(1, 0, 0), mgUnitVector_c(0, 1, 0)));
             t.put(part, *g);
             return g;
         },
         [](amCGeometry& g, vector3 root, vector3 along) {
             const mgLine_c& l = *static_cast<amCLine&>(g).line();
             return line_distance(as_vector(l.rootPoint()), as_vector(l.direction()), root, along);
         }},
        {"a cylinder keeps its distance 5 from the ray",
         [&](Drags3& t, amCSet& part) {
             amCGeometry* g = keep(new amCCylinder(mgPoint_c(1, 0, 0), mgUnitVector_c(0, 1, 0), 1.0));
             t.put(part, *g);
             return g;
         },
         [](amCGeometry& g, vector3 root, vector3 along) {
             const mgCylinder_c& c = *static_cast<amCCylinder&>(g).cylinder();
             return std::fabs(line_distance(as_vector(c.rootPoint()), as_vector(c.axis()), root, along) - 5.0);
         }},
        {"a plane follows a point of its part at the first ray's root",
         [&](Drags3& t, amCSet& part) {
             amCGeometry* g = keep(new amCPlane(mgPoint_c(1, 0, 0), mgUnitVector_c(0, 0, 1)));
             t.put(part, *g);
             return g;
         },
         // The point made 5 above the plane at the first ray's root must
         // lie on the ray: the plane 5 below it.
         [](amCGeometry& g, vector3 root, vector3) {
             const mgPlane_c& f = *static_cast<amCPlane&>(g).plane();
             return std::fabs(f.rootPoint().z() - (root.z - 5.0)) + cross3(as_vector(f.normal()), {0, 0, 1}).length();
         }},
    };
    const vector3 along{1, 0, 0};
    const vector3 roots[] = {{0, 0, 5}, {0, 2, 6}, {0, -1, 8}};
    for (const ray_case& k : cases)
        for (ZEM3_solving_mode mode : both_modes) {
            SCOPED_TRACE(k.name);
            SCOPED_TRACE(mode == ZEM3_MINIMUM_MOVE_MODE ? "minimum move" : "maximum move");
            amDimSys local;
            sys = local;
            amCSet part(&sys);
            amCGeometry* g = k.build(*this, part);
            for (const vector3& root : roots) {
                ZEM3_dragging_result result = ZEM3_DRAG_FAILED;
                const int answer = ray_drag(*g, root, along, mode, &result);
                // The first step analyses the drag; later ones drag its result.
                EXPECT_EQ(answer, &root == &roots[0] ? 0 : 1);
                EXPECT_EQ(result, ZEM3_DRAG_SUCCEEDED);
                EXPECT_EQ(sys.getGeomStatus(g), ZEM3_G_UNDER_DEFINED);
                EXPECT_LT(k.off(*g, root, along), tolerance) << root.z;
            }
            made.clear();
        }
}

// A second ray drag of the same geometry in the same mode reuses the
// analysis, whatever the ray; another mode or geometry analyses again. A
// group drag reuses it for the same array and not for one that differs in
// one element.
TEST_F(Drags3, TheAnalysisOfADragIsReused)
{
    amCSet a(&sys), b(&sys), c(&sys);
    amCPoint pa(mgPoint_c(1, 0, 0)), pb(mgPoint_c(0, 1, 0)), pc(mgPoint_c(0, 0, 1));
    put(a, pa);
    put(b, pb);
    put(c, pc);
    amDistanceDim ab(1.5, &pa, &pb, &sys);
    counting_placement placements;
    ZEM3_dragging_result result = ZEM3_DRAG_FAILED;
    struct step {
        const char* name;
        std::function<void()> drag;
        bool analysed;
    };
    double turn[4][4] = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    g_node* first[2] = {node(a), node(b)};
    g_node* other[2] = {node(a), node(c)};
    const step steps[] = {
        {"a first ray drag", [&] { ray_drag(pa, {0, 0, 2}, {1, 0, 0}, ZEM3_MINIMUM_MOVE_MODE, &result); }, true},
        {"the same geometry along another ray", [&] { ray_drag(pa, {0, 3, 2}, {0, 1, 1}, ZEM3_MINIMUM_MOVE_MODE, &result); },
         false},
        {"the same geometry in the other mode", [&] { ray_drag(pa, {0, 3, 2}, {0, 1, 1}, ZEM3_MAXIMUM_MOVE_MODE, &result); },
         true},
        {"another geometry", [&] { ray_drag(pb, {0, 3, 2}, {0, 1, 1}, ZEM3_MAXIMUM_MOVE_MODE, &result); }, true},
        {"a group drag", [&] { sys.transform_and_evaluate(2, first, turn, ZEM3_MINIMUM_MOVE_MODE, &result, nullptr); },
         true},
        {"the same array", [&] { sys.transform_and_evaluate(2, first, turn, ZEM3_MINIMUM_MOVE_MODE, &result, nullptr); },
         false},
        {"an array that differs in one element",
         [&] { sys.transform_and_evaluate(2, other, turn, ZEM3_MINIMUM_MOVE_MODE, &result, nullptr); }, true},
    };
    placements.take();
    for (const step& s : steps) {
        SCOPED_TRACE(s.name);
        s.drag();
        EXPECT_EQ(result, ZEM3_DRAG_SUCCEEDED);
        EXPECT_EQ(placements.take() > 0, s.analysed);
    }
}

// A point of a part that a world point holds cannot reach a ray away from
// it: the drag leaves it over defined and fails, in both modes.
TEST_F(Drags3, ADragThatLeavesTheDraggedGeometryOverDefinedFails)
{
    for (ZEM3_solving_mode mode : both_modes) {
        SCOPED_TRACE(mode == ZEM3_MINIMUM_MOVE_MODE ? "minimum move" : "maximum move");
        amDimSys local;
        sys = local;
        amCPoint world(mgPoint_c(0, 0, 0));
        world.addToZem(&sys);
        amCSet part(&sys);
        amCPoint p(mgPoint_c(1, 0, 3));
        put(part, p);
        amCoincident held(&world, &p, &sys);
        ZEM3_dragging_result result = ZEM3_DRAG_SUCCEEDED;
        ray_drag(p, {0, 0, 5}, {1, 0, 0}, mode, &result);
        EXPECT_EQ(result, ZEM3_DRAG_FAILED);
        EXPECT_EQ(sys.getGeomStatus(&p), ZEM3_G_OVER_DEFINED);
    }
}

// A plate on a base plane with its pin in a hole, turned about the pin's
// axis by a group drag: the drag succeeds, both mates are solved and hold,
// and the plate has turned by the angle about the axis.
TEST_F(Drags3, APlateTurnsAboutItsPin)
{
    for (ZEM3_solving_mode mode : both_modes) {
        SCOPED_TRACE(mode == ZEM3_MINIMUM_MOVE_MODE ? "minimum move" : "maximum move");
        amDimSys local;
        sys = local;
        // World geometry first, then the plate's members (with a mark to
        // follow the turn), then the two mates.
        amCPlane base(mgPoint_c(0, 0, 0), mgUnitVector_c(0, 0, 1));
        amCCylinder hole(mgPoint_c(2, 3, 0), mgUnitVector_c(0, 0, 1), 1.0);
        for (amCGeometry* world : {static_cast<amCGeometry*>(&base), static_cast<amCGeometry*>(&hole)})
            world->addToZem(&sys);
        const mgUnitVector_c tilted(0.6, 0, 0.8);
        amCSet plate(&sys);
        amCPlane bottom(mgPoint_c(1, 1, 2), tilted);
        amCCylinder pin(mgPoint_c(1, 1, 2), tilted, 1.0);
        amCPoint mark(mgPoint_c(4, 1, 2));
        for (amCGeometry* member : {static_cast<amCGeometry*>(&bottom), static_cast<amCGeometry*>(&pin),
                                    static_cast<amCGeometry*>(&mark)})
            put(plate, *member);
        amCoincident on(&base, &bottom, &sys);
        amConcentric in(&hole, &pin, &sys);
        sys.evaluate();
        ASSERT_EQ(sys.getConstrStatus(&on), ZEM3_D_SOLVED);
        ASSERT_EQ(sys.getConstrStatus(&in), ZEM3_D_SOLVED);
        const mgPoint_c before = *mark.point();
        const double a = 30.0 * mg_Pi / 180.0, c = std::cos(a), s = std::sin(a);
        double turn[4][4] = {{c, -s, 0, 2 - (c * 2 - s * 3)}, {s, c, 0, 3 - (s * 2 + c * 3)}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        g_node* nodes[1] = {node(plate)};
        ZEM3_dragging_result result = ZEM3_DRAG_FAILED;
        sys.transform_and_evaluate(1, nodes, turn, mode, &result, nullptr);
        EXPECT_EQ(result, ZEM3_DRAG_SUCCEEDED);
        EXPECT_EQ(sys.getConstrStatus(&on), ZEM3_D_SOLVED);
        EXPECT_EQ(sys.getConstrStatus(&in), ZEM3_D_SOLVED);
        const mgPlane_c& f = *bottom.plane();
        EXPECT_LT(cross3(as_vector(f.normal()), {0, 0, 1}).length(), tolerance);
        EXPECT_LT(std::fabs(f.rootPoint().z()), tolerance);
        const mgCylinder_c& p = *pin.cylinder();
        EXPECT_LT(line_distance(as_vector(p.rootPoint()), as_vector(p.axis()), {2, 3, 0}, {0, 0, 1}), tolerance);
        EXPECT_LT(cross3(as_vector(p.axis()), {0, 0, 1}).length(), tolerance);
        // The mark turned by 30 degrees about the pin's axis.
        const mgPoint_c& after = *mark.point();
        const double x0 = before.x() - 2, y0 = before.y() - 3;
        EXPECT_NEAR(after.x() - 2, c * x0 - s * y0, 1e-7);
        EXPECT_NEAR(after.y() - 3, s * x0 + c * y0, 1e-7);
        EXPECT_NEAR(after.z(), before.z(), 1e-7);
    }
}

// A part whose plane and a point on it are mated to a world floor and a pin
// (the world's two mated elements make one fixed set), with a third point 1
// above its plane dragged along rays it can reach (1 above the floor): in
// both modes every step succeeds, both mates stay solved and hold, the part
// stays under defined (its turn about the pin) and the point lies on the ray.
TEST_F(Drags3, APointOfAPartOnWorldGeometryFollowsRaysItCanReach)
{
    for (ZEM3_solving_mode mode : both_modes) {
        SCOPED_TRACE(mode == ZEM3_MINIMUM_MOVE_MODE ? "minimum move" : "maximum move");
        amDimSys local;
        sys = local;
        amCPlane floor(mgPoint_c(0, 0, 0), mgUnitVector_c(0, 0, 1));
        amCPoint pin(mgPoint_c(0, 0, 0));
        floor.addToZem(&sys);
        pin.addToZem(&sys);
        amCSet part(&sys);
        amCPlane face(mgPoint_c(1, 1, 2), mgUnitVector_c(0, 0, -1));
        amCPoint corner(mgPoint_c(1, 1, 2));
        amCPoint probe(mgPoint_c(2, 1, 3));
        put(part, face);
        put(part, probe);
        put(part, corner);
        amCoincident on(&floor, &face, &sys);
        amCoincident at(&pin, &corner, &sys);
        sys.evaluate();
        ASSERT_EQ(sys.getConstrStatus(&on), ZEM3_D_SOLVED);
        ASSERT_EQ(sys.getConstrStatus(&at), ZEM3_D_SOLVED);
        // The probe stays 1 from the pin's axis: each ray at height 1 that
        // passes within 1 of the axis has points it can reach.
        const struct {
            vector3 root, along;
        } rays[] = {{{0, 0, 1}, {1, 0, 0}}, {{0, 0.5, 1}, {1, 1, 0}}, {{-0.6, -3, 1}, {0, 1, 0}}};
        for (const auto& r : rays) {
            SCOPED_TRACE(r.root.x);
            ZEM3_dragging_result result = ZEM3_DRAG_FAILED;
            ray_drag(probe, r.root, r.along, mode, &result);
            EXPECT_EQ(result, ZEM3_DRAG_SUCCEEDED);
            EXPECT_EQ(sys.getConstrStatus(&on), ZEM3_D_SOLVED);
            EXPECT_EQ(sys.getConstrStatus(&at), ZEM3_D_SOLVED);
            EXPECT_EQ(sys.getGeomStatus(&floor), ZEM3_G_FIXED);
            EXPECT_EQ(sys.getGeomStatus(&probe), ZEM3_G_UNDER_DEFINED);
            const mgPlane_c& f = *face.plane();
            EXPECT_LT(cross3(as_vector(f.normal()), {0, 0, 1}).length(), tolerance);
            EXPECT_LT(std::fabs(f.rootPoint().z()), tolerance);
            EXPECT_LT(as_vector(*corner.point()).length(), tolerance);
            const vector3 q = as_vector(*probe.point());
            EXPECT_NEAR(q.z, 1.0, tolerance);
            EXPECT_NEAR(std::hypot(q.x, q.y), 1.0, tolerance);
            EXPECT_LT(cross3(q - r.root, r.along).length(), tolerance);
        }
    }
}

}  // namespace
