// The g_node operations that move its geometry: perturbation, one numerical
// freedom step through the node's freedom record, and the model extent.

#include "geometry/geometry_moves.h"
#include "geometry/geometry_object_moves.h"
#include "geometry_objects_fixture.h"
#include "model/bounding_box.h"
#include "numeric/subsystem/numeric_subsystem.h"

namespace {

// Moves the geometry of nodes and compares the outcome with values worked out beforehand. The
// fixture runs the base SetUp, then sets mode 1, and makes its nodes through SOLVadd_g. Results
// are read back through each node's accessor object, as a radius, a position or a transform, or
// from a bounding box that gathers several nodes.
class g_node_moves : public geometry_objects_test {
protected:
    void SetUp() override
    {
        geometry_objects_test::SetUp();
        mode(1);
    }
    g_node* node(geometry& r) { return SOLVadd_g(system_, &r); }
};

TEST_F(g_node_moves, perturb_moves_free_geometry_only)
{
    g_node* c = node(record<circle>(0, 0, 2));
    g_node* fixed = node(record<circle>(0, 0, 2));
    g_node* variant = node(record<circle>(0, 0, 2));
    variant->frustum()->type = geometry_type_circle_variant;
    SOLVfix(system_, fixed);
    double first = 0.0;
    transform2 t;
    // The same two numbers are passed to perturb below, so first is the radius change the free
    // circle must show.
    make_perturbation(0.2, 1.0, t, &first, nullptr);
    EXPECT_EQ(c->perturb(0.2, 1.0, 0), 1);
    EXPECT_NEAR(c->frustum()->circle_radius(1), 2.0 + first, 1e-15);
    EXPECT_EQ(fixed->perturb(0.2, 1.0, 0), 0);
    EXPECT_TRUE(fixed->frustum()->active_transform()->is_rigid_identity());
    // The variant is moved, as its transform shows, but its radius stays 2.0.
    EXPECT_EQ(variant->perturb(0.2, 1.0, 0), 1);
    EXPECT_EQ(variant->frustum()->circle_radius(1), 2.0);
    EXPECT_FALSE(variant->frustum()->active_transform()->is_rigid_identity());
}

TEST_F(g_node_moves, freedom_step_through_the_numeric_record)
{
    g_node* p = node(record<point>(1, 1));
    const double step[2] = {0.5, -0.25};
    p->apply_freedom_step(step, 2);  // no record yet: nothing
    EXPECT_TRUE(p->frustum()->active_transform()->is_rigid_identity());
    // The numeric subsystem's entry of the node, with its variables record.
    numeric_geometry_entry entry;
    entry.init(p, 2, 0);
    entry.variables->centre = {};
    entry.variables->scale = 1.0;
    p->numeric_entry = &entry;
    // (1, 1) plus the step (0.5, -0.25) gives (1.5, 0.75), values a double holds exactly.
    p->apply_freedom_step(step, 2);
    vector2 at;
    p->frustum()->position(at, 1);
    EXPECT_EQ(at.x, 1.5);
    EXPECT_EQ(at.y, 0.75);
    // entry is a local, so the node must drop its pointer to it.
    p->numeric_entry = nullptr;
    entry.release();
}

TEST_F(g_node_moves, extents_by_type)
{
    caching_off();
    g_node* l = node(record<line>(3, 4, 1, 0));
    g_node* c = node(record<circle>(0, 0, 2));
    bounding_box box;
    int before = callbacks();
    l->add_to_bounding_box(box);
    EXPECT_EQ(callbacks() - before, 1);  // a line adds its point alone
    c->add_to_bounding_box(box);
    // The circle spans -2 to 2 and sets minx; the line's point (3, 4) sets maxx and maxy.
    EXPECT_EQ(box.minx, -2.0);
    EXPECT_EQ(box.maxx, 3.0);
    EXPECT_EQ(box.maxy, 4.0);
}

}  // namespace
