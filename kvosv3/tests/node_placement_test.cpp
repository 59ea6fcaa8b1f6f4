// Placement of one geometry node from its constraints, the comparison of its
// two placements, seeding from its neighbours, the direction-sense choice and
// the reports to the application.

#include "graph_fixture.h"

#include "model/node_factories3.h"
#include "placement/placement_set.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace kit_reference;

// A node the engine made for itself.
class engine_point : public g_node {
public:
    engine_point(void* g, node_list_holder3* list) : g_node(g, list, 0) {}
    // Nodes of this class are placed like others, but their motion is not sent to the application,
    // which ReportsOnlyWhatChanged relies on.
    int is_engine_node() const override { return 1; }
};

class NodePlacement3 : public graph_test {
public:
    g_node* engine(vector3 p)
    {
        // The node is built on the address of this record, so the record has to be appended first.
        records.emplace_back(ZEM3_POINT, p);
        return new engine_point(&records.back(), &geometries);
    }
    g_node* fixed_point(vector3 p)
    {
        g_node* g = point(p);
        // This call flips the state: one call on a fresh node fixes it, and a second would release
        // it again.
        g->toggle_fixed();
        return g;
    }
};

TEST_F(NodePlacement3, PlacementSetEntriesFromConstraints)
{
    g_node* a = point({});
    g_node* b = point({3, 0, 0});
    d_node* d = join(b, a, ZEM3_DISTANCE, 2.5);
    d->reset();
    placement_set set;
    // The second argument is the capacity. With room for 1, the repeated add below answers 0 and
    // leaves the count at 1.
    set.init(&a->geometry, 1, 0, 0);
    // join(b, a) makes a the second end, so a's entry is second_end() and its end flag reads 1.
    // Seen from b, the same constraint goes in through first_end with flag 0.
    incidence_entry3* at_a = d->second_end();
    EXPECT_EQ(set.add_d_node(a, b, d, at_a, 1, nullptr), 1);
    EXPECT_EQ(set.end_flag(0), 1);
    EXPECT_EQ(set.value(0), 2.5);
    EXPECT_EQ(set.other(0), &b->geometry);
    EXPECT_EQ(set.add_d_node(a, b, d, at_a, 1, nullptr), 0);  // full
    EXPECT_EQ(set.count, 1);
    placement_set unfilled;
    unfilled.init(&a->geometry, 2, 0, 0);
    // A 0 as the fifth argument adds the entry without reading the constraint: the value stays 0
    // although the dimension holds 2.5, and side and direction stay empty.
    EXPECT_EQ(unfilled.add_d_node(a, b, d, at_a, 0, nullptr), 1);
    EXPECT_EQ(unfilled.value(0), 0.0);
    EXPECT_EQ(unfilled.side(0), 0);
    EXPECT_EQ(unfilled.direction(0), nullptr);
    EXPECT_EQ(unfilled.add_d_node(b, a, d, d->first_end, 0, nullptr), 1);
    EXPECT_EQ(unfilled.end_flag(1), 0);
}

TEST_F(NodePlacement3, EvaluatePlacesAReadyNodeOntoItsConstraints)
{
    g_node* f1 = fixed_point({0, 0, 0});
    g_node* f2 = fixed_point({4, 0, 0});
    g_node* f3 = fixed_point({0, 4, 0});
    g_node* n = engine({1, 1, 3});
    // Three distances to fixed points leave two mirrored solutions. Subtracting the sphere
    // equations gives x = (9 - 12.25 + 16) / 8 = 1.59375 and y = (9 - 16 + 16) / 8 = 1.125, which
    // leaves z at about plus or minus 2.28.
    for (auto [f, v] : {std::pair{f1, 3.0}, {f2, 3.5}, {f3, 4.0}})
        join(n, f, ZEM3_DISTANCE, v)->reset();
    // evaluate places a node only from status 7, and a successful placement moves it on to 9. A
    // node at 6 is passed over, as a later test shows.
    n->set_status(7);
    EXPECT_EQ(n->evaluate(0, 0), 1);
    EXPECT_EQ(n->status(), 9);
    const vector3 p = n->geometry.position();
    EXPECT_NEAR(distance(p, f1->geometry.position()), 3.0, 1e-9);
    EXPECT_NEAR(distance(p, f2->geometry.position()), 3.5, 1e-9);
    EXPECT_NEAR(distance(p, f3->geometry.position()), 4.0, 1e-9);
    // The solution at z = -2.28 meets the three distances just as well, so only this check shows
    // that the start at z = 3 decides between them.
    EXPECT_GT(p.z, 0.0);  // the branch it started on
}

TEST_F(NodePlacement3, ASuspendedConstraintTheNewPositionBreaksMakesItInconsistent)
{
    g_node* f1 = fixed_point({0, 0, 0});
    g_node* f2 = fixed_point({10, 0, 0});
    g_node* n = engine({1, 1, 0});
    join(n, f1, ZEM3_DISTANCE, 2.0)->reset();
    d_node* aside = join(n, f2, ZEM3_DISTANCE, 1.0);
    aside->reset();
    // Suspending keeps the constraint out of the solve but not out of the check that follows it.
    // The solve leaves n at 2 from the origin, hence at least 8 from f2, while this constraint
    // asks for 1, and evaluate answers -2.
    aside->suspend_ends();
    n->set_status(7);
    EXPECT_EQ(n->evaluate(0, 0), -2);
    // A fixed node, or one marked to be left alone, is not placed.
    g_node* fixed = fixed_point({5, 5, 5});
    fixed->set_status(7);
    EXPECT_EQ(fixed->evaluate(0, 0), 1);
    EXPECT_EQ(fixed->status(), 7);
    g_node* alone = engine({5, 5, 5});
    join(alone, f1, ZEM3_DISTANCE, 1.0)->reset();
    // This branch code is the mark for leaving a node alone, so evaluate answers 1 without
    // solving.
    alone->branch_code = -2;
    alone->set_status(7);
    EXPECT_EQ(alone->evaluate(0, 0), 1);
    EXPECT_EQ(alone->status(), 7);
    // The node stands about 8.66 from f1 although its constraint asks for 1, so an untouched
    // transform proves that no solve took place.
    EXPECT_EQ(alone->geometry.set_transforms[0].is_identity(), 1);
    // Without attached constraints: placed where it is.
    g_node* lonely = engine({7, 7, 7});
    lonely->set_status(7);
    EXPECT_EQ(lonely->evaluate(0, 0), 1);
    // The status still advances to 9 although nothing had to move, unlike the two skipped nodes
    // above, which stay at 7.
    EXPECT_EQ(lonely->status(), 9);
}

TEST_F(NodePlacement3, AnUnreadableValueMeansCannotPlaceNotAValueOfZero)
{
    g_node* f = fixed_point({0, 0, 0});
    g_node* n = engine({2, 0, 0});
    auto* no_value = new d_node(nullptr, n, f, &constraints, nullptr);  // no dimension at all
    no_value->reset();
    n->set_status(7);
    EXPECT_EQ(n->evaluate(0, 0), -1);
    // Taken as a distance of 0, the missing value would have pulled n from (2, 0, 0) onto f. The
    // identity shows that it stayed.
    EXPECT_EQ(n->geometry.set_transforms[0].is_identity(), 1);
    placement_set set;
    set.init(&n->geometry, 4, 0, 0);
    // The answer is 0 as for a full set, but here the entry does take its slot and the count
    // becomes 1. The set is then marked by an entry without a value, and measure, check and solve
    // each answer with a failure code of their own instead of working on it.
    EXPECT_EQ(set.add_d_node(n, f, no_value, no_value->first_end, 1, nullptr), 0);
    EXPECT_EQ(set.count, 1);
    EXPECT_EQ(placement_measure(set), -3.0);
    EXPECT_EQ(placement_check(set), -3);
    EXPECT_EQ(placement_solve(set), 5);
}

TEST_F(NodePlacement3, ANodeNotReadyIsNotPlacedButAttachesItsGroupEnds)
{
    g_node* f = fixed_point({0, 0, 0});
    g_node* n = engine({3, 0, 0});
    d_node* grouped = d_node_factory3::make_grouped(n, f, &constraints, ZEM3_DISTANCE);
    grouped->detach_ends();
    EXPECT_EQ(n->degree, 0);
    n->set_status(6);
    EXPECT_EQ(n->evaluate(0, 0), 1);
    EXPECT_EQ(n->status(), 6);
    // attach_group_ends runs over the attached entries, so detached ends stay.
    grouped->attach_ends();
    // The ends were attached again just before, so the degree of 0 that follows is the work of
    // this call.
    grouped->detach_group_ends();
    EXPECT_EQ(n->degree, 0);
}

TEST_F(NodePlacement3, TheTwoPlacementsAreCompared)
{
    g_node* e = engine({0, 0, 0});
    // The two transforms now differ by one unit in x, yet an engine node gets 8, whereas the
    // application's point p below gets 9 for such a difference.
    e->geometry.set_transforms[1].set_translation(vector3(1, 0, 0));
    e->classify_placement();
    EXPECT_EQ(e->status(), 8);
    g_node* p = point({1, 2, 3});
    // The two placements are compared only for a node marked as placed. Without the mark the
    // status is left as it was, as q shows further down.
    p->placed = 1;
    p->classify_placement();
    EXPECT_EQ(p->status(), 8);
    p->geometry.set_transforms[1].set_translation(vector3(0, 0, 1));
    p->classify_placement();
    EXPECT_EQ(p->status(), 9);
    EXPECT_EQ(p->underdefined_value, 0);
    g_node* l = line({}, {1, 0, 0});
    l->placed = 1;
    // Turning about z swings the line out of the x direction. For a line such a difference also
    // sets the under-defined value to 8, which the shifted point above did not get.
    l->geometry.set_transforms[1].set_rotation(vector3(0, 0, 1), std::sin(0.3), std::cos(0.3));
    l->classify_placement();
    EXPECT_EQ(l->underdefined_value, 8);
    g_node* turned_about_itself = line({}, {1, 0, 0});
    turned_about_itself->placed = 1;
    // A line through the origin turned about its own direction is still the same line. The
    // comparison therefore has to look at the placed geometry: the transforms differ, but the
    // status is 8 and nothing is under-defined.
    turned_about_itself->geometry.set_transforms[1].set_rotation(vector3(1, 0, 0), std::sin(0.3), std::cos(0.3));
    turned_about_itself->classify_placement();
    EXPECT_EQ(turned_about_itself->status(), 8);
    EXPECT_EQ(turned_about_itself->underdefined_value, 0);
    // Not placed: the status stays, under-defined only for directed kinds and sets.
    g_node* q = point({});
    q->set_status(4);
    q->classify_placement();
    EXPECT_EQ(q->status(), 4);
    EXPECT_EQ(q->underdefined_value, 0);
    g_node* free_line = line({}, {0, 1, 0});
    free_line->classify_placement();
    EXPECT_EQ(free_line->underdefined_value, 8);
    EXPECT_EQ(current_context3().set_level, 1);
}

TEST_F(NodePlacement3, SeedingFromNeighbours)
{
    g_node* fixed = fixed_point({0, 0, 0});
    g_node* n = engine({2, 0, 0});
    join(n, fixed, ZEM3_DISTANCE, 2.0)->reset();
    placement_set set;
    set.init(&n->geometry, 4, 0, 0);
    // n has a single constraint, the one just joined, so the last entry of the constraint list and
    // the first entry of n's incidence belong together. Entry and constraint must match, because
    // the entry tells which end n is.
    set.add_d_node(n, fixed, static_cast<d_node*>(constraints.last3()), n->incidence().first3() ? static_cast<incidence_entry3*>(n->incidence().first3()) : nullptr, 1, nullptr);
    n->seed_from_neighbours(set);
    // The only neighbour is fixed and has not moved, so there is no motion to take over.
    EXPECT_EQ(n->geometry.set_transforms[0].is_identity(), 1);
    // Two moving neighbours: the motion midway between theirs.
    g_node* a = point({0, 5, 0});
    g_node* b = point({0, -5, 0});
    g_node* m = engine({3, 0, 0});
    join(m, a, ZEM3_DISTANCE, 1.0)->reset();
    join(m, b, ZEM3_DISTANCE, 1.0)->reset();
    a->geometry.set_transforms[0].set_translation(vector3(0, 0, 2));
    b->geometry.set_transforms[0].set_translation(vector3(0, 0, 4));
    placement_set two;
    two.init(&m->geometry, 4, 0, 0);
    int i = 0;
    for (incidence_entry3_iterator it(m->incidence()); it.current(); it.next(), ++i)
        two.add_d_node(m, d_node::far_end(it.current()), it.current()->constraint, it.current(), 1, nullptr);
    m->seed_from_neighbours(two);
    // The neighbours moved by 2 and 4 along z, so the seed is a shift of 3 and takes m from (3, 0,
    // 0) to (3, 0, 3).
    EXPECT_NEAR(distance(m->geometry.position(), vector3(3, 0, 3)), 0.0, 1e-12);
}

TEST_F(NodePlacement3, TheDirectionSenseNeedsOnePairOfConstraints)
{
    g_node* n = line({}, {1, 0, 0});
    for (int i = 0; i < 3; ++i)
        join(n, line({0, double(i), 1}, {0, 1, 0}), ZEM3_PERPENDICULAR)->reset();
    // Set beforehand to a recognisable value, so that the check can tell whether the call left the
    // code alone.
    n->branch_code = 6;
    n->choose_direction_sense();
    EXPECT_EQ(n->branch_code, 6);
    g_node* m = line({}, {1, 0, 0});
    join(m, line({}, {0, 1, 0}), ZEM3_ANGLE, 1.0)->reset();
    join(m, line({}, {0, 0, 1}), ZEM3_ANGLE, 1.0)->reset();
    m->branch_code = 5;
    m->choose_direction_sense();
    EXPECT_EQ(m->branch_code, 5);
}

TEST_F(NodePlacement3, ReportsOnlyWhatChanged)
{
    g_node* p = point({1, 1, 1});
    p->reset_for_evaluation();
    // Committing first makes the current status the one already known, so the report that follows
    // finds no change of status and no motion to pass on.
    p->commit_status();
    p->report_status_and_motion();
    EXPECT_EQ(app.calls("g_status"), 0);
    EXPECT_EQ(app.calls("transform"), 0);
    p->set_reported(ZEM3_G_WELL_DEFINED);
    p->geometry.set_transforms[0].set_translation(vector3(1, 0, 0));
    p->report_status_and_motion();
    EXPECT_EQ(app.calls("g_status"), 1);
    EXPECT_EQ(app.calls("transform"), 1);
    g_node* e = engine({});
    e->set_reported(ZEM3_G_WELL_DEFINED);
    e->geometry.set_transforms[0].set_translation(vector3(1, 0, 0));
    e->report_status_and_motion();
    // The count is still the 1 that came from p: the engine's node has moved too, but its motion
    // is not reported.
    EXPECT_EQ(app.calls("transform"), 1);
    // A node that stops being fixed reports it once.
    g_node* f = fixed_point({});
    f->reset_for_evaluation();
    f->commit_status();
    f->toggle_fixed();
    // The application's record keeps the calls made for p as well, so only the increase from here
    // on counts.
    const int before = app.calls("g_status");
    f->output_results();
    f->output_results();
    EXPECT_EQ(app.calls("g_status"), before + 1);
    // The report carries the old status first and the new one second.
    EXPECT_EQ(app.reports.back().values[0], double(ZEM3_G_FIXED));
    EXPECT_EQ(app.reports.back().values[1], double(ZEM3_G_UNKNOWN));
    // The inverse of the current placement.
    g_node* q = point({});
    q->geometry.set_transforms[0].set_translation(vector3(1, 2, 3));
    // The point's record lies at the origin, so its position after the call is the translation of
    // the inverted transform itself.
    q->invert_set_transform();
    EXPECT_NEAR(distance(q->geometry.position(), vector3(-1, -2, -3)), 0.0, 1e-15);
}

}  // namespace
