// Geometry nodes: construction, statuses and their public map, fixing, reset,
// proxies, and destruction with the constraints on a node.

#include "graph_fixture.h"

#include "model/r_node3.h"
#include "model/set_g_node3.h"
#include "placement/derived_geometry3.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Checks how geometry nodes behave in a constraint graph, from their first status to their
// destruction. Nodes and constraints are built through the fixture, which owns the lists they are
// entered in and deletes the constraints before the geometries. The cases change a node's fixing,
// set membership or constraints and then read back its status, freedoms, degree and links. The
// random case ties these together by checking after each step that node degrees agree with the
// attached constraint ends.
class GraphNodes3 : public graph_test {};

TEST_F(GraphNodes3, ANewPointNodeAndItsFixing)
{
    g_node* p = point({1, 2, 3});
    EXPECT_EQ(p->kind(), ZEM3_POINT);
    EXPECT_EQ(p->kind_bit(), 0x1);
    EXPECT_EQ(p->status(), 10);
    EXPECT_EQ(p->signed_dof(), 3);
    EXPECT_EQ(p->public_status(), ZEM3_G_UNKNOWN);
    // The numbers start at 1 in each test because the counters belong to the fixture.
    EXPECT_EQ(p->creation_number(), 1);
    EXPECT_EQ(point({0, 0, 0})->creation_number(), 2);
    // Fixing hides the internal status without changing it: the public status says fixed and the
    // freedoms drop to 0, while 7 remains. Releasing the node does not return to 7 but starts
    // again at 10 with all 3 freedoms.
    p->set_status(7);
    p->toggle_fixed();
    EXPECT_EQ(p->public_status(), ZEM3_G_FIXED);
    EXPECT_EQ(p->dof(), 0);
    EXPECT_EQ(p->status(), 7);
    p->toggle_fixed();
    EXPECT_EQ(p->status(), 10);
    EXPECT_EQ(p->signed_dof(), 3);
    struct row {
        int kind;
        std::int32_t bit;
        int dof;
    };
    // Each kind has a bit of its own, so several kinds can be combined in one mask.
    for (const row r : {row{ZEM3_LINE, 0x2, 4}, row{ZEM3_CIRCLE, 0x4, 5}, row{ZEM3_PLANE, 0x8, 3},
                        row{ZEM3_CYLINDER, 0x10, 4}, row{ZEM3_SPHERE, 0x20, 3}, row{ZEM3_SET, 0x40, 6}}) {
        g_node* g = add(r.kind, {});
        EXPECT_EQ(g->kind_bit(), r.bit);
        EXPECT_EQ(g->dof(), r.dof);
    }
    g_node* nothing = add(42, {});  // an unknown kind: no geometry, no freedom
    EXPECT_EQ(nothing->kind(), no_geometry_kind3);
    // Nobody fixed this node; having no freedom is enough to count as fixed.
    EXPECT_EQ(nothing->is_fixed(), 1);
}

TEST_F(GraphNodes3, StatusesTheirPublicMapAndTheirMerge)
{
    // Indexed by the internal status code. Several codes share one public status, so the internal
    // code cannot be recovered from it.
    const std::int32_t expected[] = {ZEM3_G_OVER_DEFINED, ZEM3_G_OVER_DEFINED,   ZEM3_G_OVER_DEFINED,
                                     ZEM3_G_OVER_DEFINED, ZEM3_G_NOT_CHANGED,    ZEM3_G_NOT_CONSISTENT,
                                     ZEM3_G_NOT_CHANGED,  ZEM3_G_WELL_DEFINED,   ZEM3_G_WELL_DEFINED,
                                     ZEM3_G_UNDER_DEFINED, ZEM3_G_UNKNOWN,       ZEM3_G_UNKNOWN};
    g_node* p = point({});
    for (int code = 0; code < 12; ++code) {
        p->set_status(code);
        EXPECT_EQ(p->public_status(), expected[code]) << code;
        // Settled covers codes 5 to 9 and placed just 8 and 9, so a placed node is also settled.
        EXPECT_EQ(p->is_settled(), code >= 5 && code <= 9);
        EXPECT_EQ(p->is_placed(), code == 8 || code == 9);
    }
    // Merging keeps the stronger report: well defined does not displace under defined, fixed does,
    // and over defined then fails to displace fixed. Unknown gives way to not changed.
    p->set_reported(ZEM3_G_UNDER_DEFINED);
    p->merge_reported(ZEM3_G_WELL_DEFINED);
    EXPECT_EQ(p->reported(), ZEM3_G_UNDER_DEFINED);
    p->merge_reported(ZEM3_G_FIXED);
    EXPECT_EQ(p->reported(), ZEM3_G_FIXED);
    p->merge_reported(ZEM3_G_OVER_DEFINED);
    EXPECT_EQ(p->reported(), ZEM3_G_FIXED);
    p->set_reported(ZEM3_G_UNKNOWN);
    p->merge_reported(ZEM3_G_NOT_CHANGED);
    EXPECT_EQ(p->reported(), ZEM3_G_NOT_CHANGED);
    // The status can move down but not up by this call: from 6, the value 7 is refused with 0 and
    // 5 is taken with 1.
    p->set_status(6);
    EXPECT_EQ(p->lower_status(7), 0);
    EXPECT_EQ(p->lower_status(5), 1);
    EXPECT_EQ(p->status(), 5);
    // Direction classes: same class with opposite sense is the only mismatch.
    g_node* a = line({}, {1, 0, 0});
    g_node* b = line({}, {1, 0, 0});
    struct dc {
        int x, y, same;
    };
    // The sign of label 4 holds the sense. Different classes such as 3 and 4 also answer 1, so a 1
    // does not prove that two directions are equal.
    for (const dc c : {dc{3, -3, 0}, dc{3, 4, 1}, dc{-3, -3, 1}, dc{0, 0, 1}, dc{-2, 2, 0}}) {
        a->geometry.set_label(4, c.x);
        b->geometry.set_label(4, c.y);
        EXPECT_EQ(a->same_direction_class(*b), c.same) << c.x << " " << c.y;
    }
    EXPECT_EQ(p->same_rigid_class(*p), 0);  // points carry no rigid class
    EXPECT_EQ(a->same_rigid_class(*a), 1);
}

TEST_F(GraphNodes3, AResetClearsLabelsAndLinksButKeepsFixingBranchAndProxies)
{
    g_node* l = line({}, {1, 0, 0});
    g_node* proxy = point({});
    // The labels become 10 to 14, so the one that survives the reset, label 3, is recognised by
    // its value 13.
    for (int i = 0; i < 5; ++i)
        l->geometry.set_label(i, 10 + i);
    l->toggle_fixed();
    l->branch_code = -2;
    l->add_proxy(proxy);
    l->solve_state = 33;
    l->set_status(9);
    l->underdefined_value = 8;
    rigid_transform3 m;
    m.set_translation(vector3(1, 0, 0));
    l->apply_transform(m);
    l->reset_for_evaluation();
    EXPECT_EQ(l->geometry.label(3), 13);
    for (int i : {0, 1, 2, 4})
        EXPECT_EQ(l->geometry.label(i), 0) << i;
    EXPECT_EQ(l->is_fixed(), 1);
    EXPECT_EQ(l->reported(), ZEM3_G_FIXED);
    EXPECT_EQ(l->branch_code, -2);
    EXPECT_EQ(l->proxy(0), proxy);
    // A reset gives 2, not the 10 of a new node. The old status 9 and the old value 8 move to the
    // previous fields, where they can be compared with the next result.
    EXPECT_EQ(l->status(), 2);
    EXPECT_EQ(l->previous_status(), 9);
    EXPECT_EQ(l->solve_state, 1);
    EXPECT_EQ(l->underdefined_value, 0);
    EXPECT_EQ(l->previous_underdefined_value, 8);
    EXPECT_EQ(l->analysis_words[0], -1);
    EXPECT_EQ(l->analysis_words[3], -1);
    EXPECT_EQ(l->geometry.set_transforms[0].is_identity(), 1);
    EXPECT_EQ(l->class_link, nullptr);
}

TEST_F(GraphNodes3, ProxyArrays)
{
    g_node* n = point({});
    g_node* a = point({});
    g_node* b = point({});
    n->add_proxy(a);
    n->add_proxy(b);
    // The newest proxy comes first, so indices shift when one is added or removed and must not be
    // kept across such a change.
    EXPECT_EQ(n->proxy(0), b);
    EXPECT_EQ(n->proxy(1), a);
    EXPECT_EQ(n->proxy(2), nullptr);
    n->remove_proxy(b);
    EXPECT_EQ(n->proxy(0), a);
    EXPECT_EQ(n->proxy(1), nullptr);
    n->remove_proxy(a);
    EXPECT_EQ(n->proxy(0), nullptr);
    n->remove_proxy(a);  // nothing left to remove
}

TEST_F(GraphNodes3, SetsFixTheirMembers)
{
    test_geometry set_record{ZEM3_SET};
    auto* set = new set_g_node3(&set_record, &geometries, 0);
    g_node* p = point({});
    EXPECT_EQ(set->join_set(p), 1);
    EXPECT_EQ(set->join_set(p), 0);
    EXPECT_EQ(set->has_member(p), 1);
    EXPECT_EQ(p->owning_set(), set);
    EXPECT_EQ(p->is_active_member(), 1);
    EXPECT_EQ(p->is_fixed(), 0);
    // The member is never fixed itself; it answers through the set that owns it.
    set->toggle_fixed();
    EXPECT_EQ(p->is_fixed(), 1);
    EXPECT_EQ(p->is_pinned(1), 1);
    // With argument 1 a dragged set no longer pins its members; with argument 0 the drag is
    // ignored and the member stays pinned.
    set->dragged = 1;
    EXPECT_EQ(p->is_pinned(1), 0);
    EXPECT_EQ(p->is_pinned(0), 1);
    set->dragged = 0;
    EXPECT_EQ(p->top(), set);
    test_geometry other_record{ZEM3_SET};
    auto* other = new set_g_node3(&other_record, &geometries, 0);
    EXPECT_EQ(other->join_set(p), 1);  // moves: leaves the first set
    EXPECT_EQ(set->has_member(p), 0);
    EXPECT_EQ(set->members.active_count, 0);
    EXPECT_EQ(other->members.active_count, 1);
    // The node has already moved to the other set, so there is nothing to remove and the call
    // answers 0.
    EXPECT_EQ(set->remove_member(p), 0);
    p->destroy();  // leaves its set first
    EXPECT_EQ(other->members.active_count, 0);
    EXPECT_TRUE(other->members.empty());
}

TEST_F(GraphNodes3, DestroyingANodeDestroysItsConstraintsRestoringSetAsideOnesFirst)
{
    g_node* a = point({});
    g_node* b = point({1, 0, 0});
    g_node* c = point({2, 0, 0});
    join(a, b, ZEM3_DISTANCE, 1.0);
    d_node* aside = join(a, c, ZEM3_DISTANCE, 2.0);
    join(b, c, ZEM3_DISTANCE, 1.0);
    // Setting the constraint aside takes it out of the degrees of a and c, each falling from 2 to
    // 1, but it stays in the constraint list, so the count is still 3.
    aside->set_aside_ends();
    EXPECT_EQ(a->degree, 1);
    EXPECT_EQ(c->degree, 1);
    EXPECT_EQ(constraints.count(), 3);
    // Both constraints of a must go, including the one set aside, which leaves just the one
    // between b and c.
    a->destroy();
    EXPECT_EQ(constraints.count(), 1);
    EXPECT_EQ(b->degree, 1);
    EXPECT_EQ(c->degree, 1);
    // An entry left here would belong to a constraint that has been destroyed.
    EXPECT_TRUE(c->second_holder().empty());
}

TEST_F(GraphNodes3, RandomBuildAndDestroySequencesLeaveNothingBehind)
{
    // The fixed seed repeats the same choices on each run, so the step named in a failure can be
    // reached again.
    std::mt19937 random(99);
    std::vector<g_node*> nodes;
    for (int step = 0; step < 600; ++step) {
        // Values 0 to 3 add a node, 4 to 7 join two nodes and 8 or 9 destroy one. With fewer than
        // two nodes one is added whatever the value.
        const int what = std::uniform_int_distribution<int>(0, 9)(random);
        if (what < 4 || nodes.size() < 2) {
            nodes.push_back(what % 2 ? point(random_vector()) : line(random_vector(), random_direction()));
            if (what == 3) {
                auto* r = new r_node3(new internal_dimension3(ZEM3_RADIUS, 1.0, 0, 0), nodes.back(), &constraints);
                (void)r;
            }
        } else if (what < 8) {
            g_node* a = nodes[std::uniform_int_distribution<size_t>(0, nodes.size() - 1)(random)];
            g_node* b = nodes[std::uniform_int_distribution<size_t>(0, nodes.size() - 1)(random)];
            if (a != b) {
                d_node* d = join(a, b, what == 7 ? ZEM3_PARALLEL : ZEM3_DISTANCE, 1.0);
                // State 0 leaves both ends attached; the other three take them out of use in
                // different ways, so that nodes are later destroyed with constraints in each
                // condition.
                const int state = std::uniform_int_distribution<int>(0, 3)(random);
                if (state == 1)
                    d->suspend_ends();
                if (state == 2)
                    d->detach_ends();
                if (state == 3)
                    d->set_aside_ends();
            }
        } else {
            const size_t i = std::uniform_int_distribution<size_t>(0, nodes.size() - 1)(random);
            nodes[i]->destroy();
            // The pointer is dropped at once, since a later step could otherwise pick a destroyed
            // node.
            nodes.erase(nodes.begin() + long(i));
        }
        // The invariant is that the degrees add up to the number of attached ends. A constraint
        // attached at both ends adds 2 to each side.
        int degrees = 0;
        for (g_node* g : nodes)
            degrees += g->degree;
        int attached = 0;
        constraints.for_each([&](node_link* l) {
            // Radius nodes give null here and are skipped, so the totals agree only if they add
            // nothing to a degree.
            if (d_node* d = static_cast<constraint_node3*>(l)->as_d_node())
                attached += (d->first_end->state == entry_attached) + (d->second_end()->state == entry_attached);
        });
        ASSERT_EQ(degrees, attached) << "step " << step;
    }
    // What is left goes with the fixture; LeakSanitizer checks the rest.
}

TEST_F(GraphNodes3, RadiusNodes)
{
    g_node* c = add(ZEM3_CIRCLE, {0, 0, 0}, {0, 0, 1}, 2.0);
    const double lin = current_context3().res_linear;
    // The value differs from the circle's radius by 0.005 of the linear resolution, which the
    // check accepts as equal and answers with 0.
    auto* r = new r_node3(new internal_dimension3(ZEM3_RADIUS, 2.0 + 0.005 * lin, 0, 0), c, &constraints);
    EXPECT_EQ(c->radius_node, r);
    EXPECT_EQ(r->check(), 0);
    r->destroy();
    EXPECT_EQ(c->radius_node, nullptr);
    for (double off : {0.5, 2.0}) {
        auto* held = new r_node3(new internal_dimension3(ZEM3_RADIUS, 2.0 + off * lin, 0, 0), c, &constraints);
        // The check grades the difference: half a resolution gives 1 and two resolutions give 2.
        EXPECT_EQ(held->check(), off < 1 ? 1 : 2);
        held->set_status(2);
        EXPECT_EQ(c->radius_fixed(), 1);
        // The circle keeps the node under its suspended link meanwhile, so that restoring can put
        // it back as the radius node.
        EXPECT_EQ(held->set_aside_ends(), 0);
        EXPECT_EQ(c->radius_node, nullptr);
        EXPECT_EQ(c->suspended_radius_node, held);
        EXPECT_EQ(held->ends_set_aside(), 1);
        held->restore_ends();
        EXPECT_EQ(c->radius_node, held);
        held->destroy();
    }
}

}  // namespace
