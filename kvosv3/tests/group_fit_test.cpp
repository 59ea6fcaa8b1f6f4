// Group fits: the motion that carries a moving set's references onto their
// partners, adjusted for anti-alignment and offsets, applied to the set and
// its members.

#include "propagation_fixture.h"

#include "analysis/analysis_services3.h"
#include "model/set_g_node3.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

set_g_node3* new_set(propagation_test& t)
{
    t.records.emplace_back(ZEM3_SET);
    return new set_g_node3(&t.records.back(), &t.geometries, 0);
}

bool moved(const g_node* g)
{
    const rigid_transform3* m = g->geometry.current_transform();
    return m && !m->is_identity();
}

class GroupFit3 : public propagation_test {};

TEST_F(GroupFit3, ATypeZeroRecordMovesNothingAndRecordsItsPlainSet)
{
    set_g_node3* s = new_set(*this);
    g_node* p = point({1, 2, 3});
    s->join_set(p);
    node_list3 fits;
    auto* f = new group_fit3(s, &fits);
    EXPECT_EQ(f->type, 0);
    EXPECT_EQ(f->named_set(), s);
    EXPECT_EQ(f->evaluate(), 1);
    EXPECT_FALSE(moved(p));
    EXPECT_FALSE(moved(s));
    fits.delete_all();
}

TEST_F(GroupFit3, TypesOutsideTheRangeAndBrokenReferencesFitNothing)
{
    set_g_node3* s = new_set(*this);
    g_node* a = point({0, 0, 0});
    g_node* b = point({1, 0, 0});
    s->join_set(b);
    d_node* d = tie(a, b, ZEM3_COINCIDENT);
    incidence_entry3* refs[4] = {d->first_end, d->first_end, d->first_end, d->first_end};
    node_list3 fits;
    for (int n : {4, -1}) {
        auto* f = new group_fit3(n, refs, s, &fits);
        EXPECT_EQ(f->evaluate(), 0) << n;
        EXPECT_FALSE(moved(b));
    }
    fits.delete_all();
}

// A distance between two planes whose side code reads 6: the moving plane's
// copy goes by +v along its normal when the reference entry is the
// constraint's first end, by -v when it is the second; the moving plane ends
// at that distance on the side the code names.
TEST_F(GroupFit3, PlaneDistanceOffsetsBySideCodeAndEnd)
{
    struct row {
        const char* name;
        bool reference_first;
        double start_height;
        double end_height;
    };
    const row rows[] = {
        {"reference at the first end", true, -2.0, -5.0},
        {"reference at the second end", false, 2.0, 5.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        row_graph t;
        g_node* fixed = t.plane({0, 0, 0}, {0, 0, 1});
        g_node* moving = t.plane({1, 1, r.start_height}, {0, 0, 1});
        set_g_node3* s = new_set(t);
        s->join_set(moving);
        d_node* d = r.reference_first ? t.tie(fixed, moving, ZEM3_DISTANCE, 5.0)
                                      : t.tie(moving, fixed, ZEM3_DISTANCE, 5.0);
        ASSERT_EQ(d->dimension()->configuration_code(), 6);
        incidence_entry3* ref = r.reference_first ? d->first_end : d->second_end();
        ASSERT_EQ(ref->own_g_node, fixed);
        node_list3 fits;
        auto* f = new group_fit3(1, &ref, s, &fits);
        EXPECT_EQ(f->owner, s);
        EXPECT_EQ(f->member_count, 2);
        EXPECT_EQ(f->uses_reference(ref), 1);
        EXPECT_EQ(f->uses_reference(ref->partner), 0);
        EXPECT_EQ(f->evaluate(), 1);
        EXPECT_NEAR(moving->geometry.position().z, r.end_height, 1e-9);
        EXPECT_NEAR(moving->geometry.direction().z, 1.0, 1e-9);
        // The plain set moves with its members.
        EXPECT_TRUE(moved(s));
        f->reset();
        EXPECT_NEAR(moving->geometry.position().z, r.start_height, 1e-12);
        fits.delete_all();
    }
}

// A parallel reference between two lines: specified anti-aligned, the moving
// line ends opposite to its partner; aligned, along it; unspecified, the
// current directions decide.
TEST_F(GroupFit3, AlignmentOfTheReferenceDecidesTheMovingSense)
{
    struct row {
        const char* name;
        int alignment;
        vector3 moving_direction;
        double dot;
    };
    const row rows[] = {
        {"anti-aligned", ZEM3_ALIGNMENT_ANTI_ALIGN, {0, 0, 1}, -1.0},
        {"aligned", ZEM3_ALIGNMENT_ALIGN, {0, 0, 1}, 1.0},
        {"unspecified, pointing against", ZEM3_ALIGNMENT_NOT_SPECIFIED, {-1, 0.2, 0}, -1.0},
        {"unspecified, pointing along", ZEM3_ALIGNMENT_NOT_SPECIFIED, {1, 0.2, 0}, 1.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        row_graph t;
        g_node* fixed = t.line({0, 0, 0}, {1, 0, 0});
        g_node* moving = t.line({3, 4, 0}, r.moving_direction);
        set_g_node3* s = new_set(t);
        s->join_set(moving);
        d_node* d = t.tie(fixed, moving, ZEM3_PARALLEL);
        t.dimensions.back().alignment = r.alignment;
        incidence_entry3* ref = d->first_end;
        node_list3 fits;
        auto* f = new group_fit3(1, &ref, s, &fits);
        EXPECT_EQ(f->evaluate(), 1);
        EXPECT_NEAR(dot3(moving->geometry.direction(), fixed->geometry.direction()), r.dot, 1e-9);
        fits.delete_all();
    }
}

// Two coincidences carry the moving set's points onto the fixed ones; the
// owners of the merged set's earlier records move with it.
TEST_F(GroupFit3, TwoReferencesAndAddedMembers)
{
    set_g_node3* s = new_set(*this);
    set_g_node3* earlier = new_set(*this);
    g_node* f1 = point({0, 0, 0});
    g_node* f2 = point({0, 3, 0});
    g_node* m1 = point({5, 0, 0});
    g_node* m2 = point({5, 0, 3});
    g_node* carried = point({7, 7, 7});
    s->join_set(m1);
    s->join_set(m2);
    earlier->join_set(carried);
    d_node* d1 = tie(f1, m1, ZEM3_COINCIDENT);
    d_node* d2 = tie(f2, m2, ZEM3_COINCIDENT);
    incidence_entry3* refs[2] = {d1->first_end, d2->first_end};
    node_list3 merged_fits;
    new group_fit3(earlier, &merged_fits);
    node_list3 fits;
    auto* f = new group_fit3(2, refs, s, &fits);
    EXPECT_EQ(f->member_count, 3);
    f->add_members(merged_fits);
    EXPECT_EQ(f->member_count, 4);
    EXPECT_EQ(f->evaluate(), 1);
    EXPECT_NEAR((m1->geometry.position() - f1->geometry.position()).length(), 0.0, 1e-9);
    EXPECT_NEAR((m2->geometry.position() - f2->geometry.position()).length(), 0.0, 1e-9);
    EXPECT_TRUE(moved(earlier));
    fits.delete_all();
    merged_fits.delete_all();
}

}  // namespace
