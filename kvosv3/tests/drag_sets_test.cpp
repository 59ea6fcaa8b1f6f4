// Drag sets: the nodes and the drag constraint a ray drag adds, the step
// that moves the dragged geometry onto a new ray, and the reuse tests.

#include "propagation_fixture.h"

#include "analysis/analysis_services3.h"
#include "model/dimension_cache3.h"
#include "model/set_g_node3.h"
#include "placement/carriers3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

class DragSets3 : public propagation_test {
protected:
    set_g_node3* set()
    {
        records.emplace_back(ZEM3_SET);
        return new set_g_node3(&records.back(), &geometries, 0);
    }
    // The constraint the drag set tied to its ray node.
    static d_node* drag_constraint_of(ray_drag_set& drag)
    {
        g_node* r = drag.item(0);
        for (incidence_entry3_iterator it(r->incidence()); it.current(); it.next())
            if (it.current()->constraint->is_drag())
                return it.current()->constraint;
        return nullptr;
    }
};

const line3 ray(vector3{0, 0, 5}, unit_vector3(1, 0, 0));
const line3 moved_ray(vector3{0, 3, 7}, unit_vector3(1, 0, 0));

TEST_F(DragSets3, TheDragConstraintByKind)
{
    struct row {
        const char* name;
        int kind;
        vector3 p, d;
        int constraint_kind;
        double value;
    };
    const row rows[] = {
        {"a point", ZEM3_POINT, {1, 2, 3}, {0, 0, 1}, ZEM3_COINCIDENT, 0.0},
        {"a line", ZEM3_LINE, {0, 0, 0}, {0, 1, 0}, ZEM3_INTERSECT, 0.0},
        // Its current distance from the ray.
        {"a cylinder", ZEM3_CYLINDER, {0, 0, 1}, {1, 0, 0}, ZEM3_DISTANCE, 4.0},
        {"a sphere", ZEM3_SPHERE, {2, 0, 2}, {0, 0, 1}, ZEM3_DISTANCE, 3.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        row_graph t;
        g_node* g = t.add(r.kind, r.p, r.d);
        {
            ray_drag_set drag(1, ray, g);
            EXPECT_EQ(g->dragged, 1);
            d_node* d = drag_constraint_of(drag);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->kind(), r.constraint_kind);
            EXPECT_TRUE(d->first_own() == g || d->second_own() == g);
            EXPECT_NEAR(d->dimension()->value(), r.value, 1e-12);
        }
        // The dragged geometry is the application's again.
        EXPECT_EQ(g->dragged, 0);
    }
}

// A plane of a set is dragged through a new point at the ray's root inside
// that set; the ray node follows each new ray.
TEST_F(DragSets3, APlaneIsDraggedThroughAPointOfItsSet)
{
    set_g_node3* s = set();
    g_node* q = plane({0, 0, 0}, {0, 0, 1});
    s->join_set(q);
    ray_drag_set drag(1, ray, q);
    d_node* d = drag_constraint_of(drag);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->kind(), ZEM3_COINCIDENT);
    g_node* point = d->first_own() == drag.item(0) ? d->second_own() : d->first_own();
    EXPECT_EQ(point->kind(), ZEM3_POINT);
    EXPECT_EQ(point->owning_set(), s);
    EXPECT_NEAR((point->geometry.position() - ray.point).length(), 0.0, 1e-12);
    drag.move_onto_ray(moved_ray);
    line3 r;
    r.set_from_g_node(drag.item(0)->geometry);
    EXPECT_TRUE(r.coincides(moved_ray));
}

// A dragged point is moved onto the new ray by the step.
TEST_F(DragSets3, APointIsMovedOntoTheRay)
{
    g_node* p = point({4, 0, 5});
    ray_drag_set drag(1, ray, p);
    p->set_status(7);
    drag.move_onto_ray(moved_ray);
    EXPECT_NEAR(moved_ray.distance_to_point(p->geometry.position()), 0.0, 1e-9);
    EXPECT_NEAR(p->geometry.position().x, 4.0, 1e-9);
}

// A dragged line is brought to meet the new ray.
TEST_F(DragSets3, ALineIsBroughtToMeetTheRay)
{
    g_node* l = line({0, 0, 0}, {0, 1, 0});
    ray_drag_set drag(1, ray, l);
    l->set_status(7);
    drag.move_onto_ray(moved_ray);
    line3 own;
    own.set_from_g_node(l->geometry);
    EXPECT_NEAR(own.distance_to_line(moved_ray), 0.0, 1e-9);
}

TEST_F(DragSets3, ReuseTests)
{
    g_node* a = point({0, 0, 0});
    g_node* b = point({1, 0, 0});
    g_node* c = point({2, 0, 0});
    {
        ray_drag_set drag(0, ray, a);
        // Another ray in the same drag keeps the analysis.
        EXPECT_EQ(drag.matches(0, moved_ray, a), 1);
        EXPECT_EQ(drag.matches(1, ray, a), 0);
        EXPECT_EQ(drag.matches(0, ray, b), 0);
    }
    g_node* two[2] = {a, b};
    group_drag_set group(0, 2, two);
    EXPECT_EQ(a->dragged, 1);
    g_node* same[2] = {a, b};
    g_node* other[2] = {a, c};
    EXPECT_EQ(group.matches(0, 2, same), 1);
    EXPECT_EQ(group.matches(0, 2, other), 0);
    EXPECT_EQ(group.matches(1, 2, same), 0);
    EXPECT_EQ(group.matches(0, 1, same), 0);
}

TEST_F(DragSets3, AGroupDragClearsTheFlagsItSet)
{
    g_node* a = point({0, 0, 0});
    g_node* b = point({1, 0, 0});
    g_node* two[2] = {a, b};
    {
        group_drag_set group(1, 2, two);
        EXPECT_EQ(a->dragged + b->dragged, 2);
        a->set_status(7);
        b->set_status(7);
        rigid_transform3 m;
        m.set_translation({0, 0, 2});
        group.apply_transform(m, 0);
        EXPECT_NEAR(a->geometry.position().z, 2.0, 1e-12);
        EXPECT_NEAR(b->geometry.position().z, 2.0, 1e-12);
    }
    EXPECT_EQ(a->dragged + b->dragged, 0);
}

}  // namespace
