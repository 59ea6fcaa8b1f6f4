// The walk filters on small sketches built through the SOLV exports: what
// each does to the graph, and that every walk leaves the mark word clear.

#include "constructive/resolve/motion_reference.h"
#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/v_node.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/node_mark.h"
#include "model/system_core.h"
#include "model/system_state.h"
#include "model/traversal_filters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Points a, b, c joined by distances a-b, b-c and c-f to a fixed point f;
// a line l1 through a, parallel to a line l2; free points p, q with a
// distance between them, apart from the rest.
struct sketch {
    // Builds the graph in dependency order: system, state guard, settings, geometry, then the
    // constraints that need both of their nodes. No solve is called, so positions stay as given
    // here until a filter changes them: c and f lie √2 apart although cf says 1.0.
    sketch()
    {
        // The guard is built from this system's state record and is in place before the settings
        // are written and the first node is added.
        system = SOLVnewdimsys();
        guard = std::make_unique<system_context_guard>(system->core()->state_record());
        current_system::settings->node_transform_mode = 1;
        a = point_at(0, 0);
        b = point_at(1, 0);
        c = point_at(1, 1);
        f = point_at(2, 2);
        l1 = line_at(0, 0, 1, 0);
        // l2 already has the direction of l1, so a test that sees l2 moved or not is about the
        // walk crossing l12, not about geometry.
        l2 = line_at(0, 3, 1, 0);
        p = point_at(5, 5);
        q = point_at(6, 5);
        // f is fixed before a constraint reaches it; it is the one fixed node of the sketch, and a
        // walk from a gets there only through b and c.
        SOLVfix(system, f);
        ab = dimension(ZEM_DISTANCE, 1.0, a, b);
        bc = dimension(ZEM_DISTANCE, 1.0, b, c);
        cf = dimension(ZEM_DISTANCE, 1.0, c, f);
        al1 = logical(ZEM_COINCIDENT, a, l1);
        l12 = logical(ZEM_PARALLEL, l1, l2);
        pq = dimension(ZEM_DISTANCE, 1.0, p, q);
    }
    // The order matters: the guard was made from the system's state record, so it goes first, then
    // the system, and last the geometries and dimensions its nodes were made from.
    ~sketch()
    {
        guard.reset();
        SOLVdeletedimsys(system);
        for (geometry* g : geometries)
            SOLVdeleteGeom(g);
        // The leading :: is needed because the member function dimension hides the type of the
        // same name inside this struct.
        for (::dimension* d : dimensions)
            SOLVdeleteDim(d);
    }
    // The destructor deletes through raw pointers, so a copy would delete the system and every
    // geometry a second time.
    sketch(const sketch&) = delete;
    sketch& operator=(const sketch&) = delete;

    // Two objects come from one call: the geometry, kept in geometries for the destructor to
    // delete, and its node in the system, which is what the tests work with. Nodes that a test
    // adds later are cleaned up the same way.
    g_node* point_at(double x, double y)
    {
        geometries.push_back(SOLVnewPoint(mgPoint_c(x, y, 0)));
        return SOLVadd_g(system, geometries.back());
    }
    g_node* line_at(double x, double y, double dx, double dy)
    {
        geometries.push_back(SOLVnewLine(mgPoint_c(x, y, 0), mgVector_c(dx, dy, 0)));
        return SOLVadd_g(system, geometries.back());
    }
    // For constraints that carry a value; logical below serves those without one. Both keep the
    // created object in dimensions, so that the destructor deletes it.
    d_node* dimension(ZEM_d_type type, double value, g_node* g1, g_node* g2)
    {
        dimensions.push_back(SOLVnewDimension(type, value));
        return SOLVadd_d(system, dimensions.back(), g1, g2);
    }
    d_node* logical(ZEM_d_type type, g_node* g1, g_node* g2)
    {
        dimensions.push_back(SOLVnewLogical(type));
        return SOLVadd_d(system, dimensions.back(), g1, g2);
    }
    // Read at the end of the tests: a mark that was taken and never released would leave the word
    // nonzero.
    std::uint32_t mark_word() { return system->core()->state_record()->mark_word; }
    // The order is part of the contract with the expected rows, which read a b c f l1 l2 p q;
    // reordering or adding a node here shifts every row made by which.
    std::vector<g_node*> nodes() { return {a, b, c, f, l1, l2, p, q}; }
    std::vector<d_node*> constraints() { return {ab, bc, cf, al1, l12, pq}; }

    // A walk with its own mark, ended by the start node.
    void walk(g_node* start, traversal_filter& filter)
    {
        // The walk is ended from the same node it started at and with the same filter. What the
        // filter gathered stays in it, so the callers read counts and results after this returns.
        start->traverse(&filter, nullptr, 0);
        start->end_traversal(&filter);
    }
    // A walk with the caller's mark.
    template <class F>
    void walk_with_mark(g_node* start, F make)
    {
        // The mark must exist before the filter, because make builds the filter around it. This
        // serves the filters whose constructor takes a node_mark.
        node_mark mark;
        auto filter = make(mark);
        start->traverse(filter.get(), nullptr, 0);
        // The bit is wiped from the region while the mark is still held, and only then released.
        // Released first, the nodes would keep a bit that no longer belongs to this walk.
        start->clear_mark_region(mark.bit());
        mark.release();
    }

    dimension_system* system = nullptr;
    std::unique_ptr<system_context_guard> guard;
    std::vector<geometry*> geometries;
    std::vector<::dimension*> dimensions;
    // These pointers are borrowed from the system: the sketch deletes the geometries and
    // dimensions, never the nodes themselves.
    g_node *a, *b, *c, *f, *l1, *l2, *p, *q;
    d_node *ab, *bc, *cf, *al1, *l12, *pq;
};

vector2 position(g_node* n)
{
    vector2 v;
    n->frustum()->position(v, 1);
    return v;
}

// Tests the transform and not the position: l1 shifted by (1, 0) slides along itself and still
// counts as moved. A node without an active transform, or with the identity, counts as not moved.
int moved(g_node* n)
{
    const transform2* t = n->frustum()->active_transform();
    return t && !t->is_rigid_identity();
}

// The nodes of s in the order of nodes(), 1 where test holds.
std::vector<int> which(sketch& s, const std::function<int(g_node*)>& test)
{
    // Any nonzero answer is stored as 1, so a test may return a plain number: an ordinal of 5
    // gives 1, an ordinal of 0 gives 0.
    std::vector<int> out;
    for (g_node* n : s.nodes())
        out.push_back(test(n) ? 1 : 0);
    return out;
}

// Table driven: each case gets a sketch of its own, runs one walk or two and returns a row of ints
// that is compared with the expected one, length included.
TEST(traversal_filters, each_filter_on_the_sketch)
{
    transform2 shift;
    // Must not be the identity, or moved could not tell a node the filter touched from one it left
    // alone.
    shift.translate({1, 0});
    using row = std::vector<int>;  // a b c f l1 l2 p q
    // Rows have two layouts. Those from which hold one entry per node, sometimes with extra values
    // pushed behind; the others hold just the values that the case lists in its return.
    struct {
        const char* what;
        std::function<row(sketch&)> run;
        row expected;
    } cases[] = {
        {"fixed_node_counter from a counts f",
         [](sketch& s) {
             fixed_node_counter_filter counter;
             s.walk(s.a, counter);
             return row{counter.count, counter.last == s.f};
         },
         {1, 1}},
        {"fixed_node_counter over an all-free cluster counts 0",
         [](sketch& s) {
             // p and q form a part of their own without fixed geometry, so the count stays 0 and
             // last stays null.
             fixed_node_counter_filter counter;
             s.walk(s.p, counter);
             return row{counter.count, counter.last == nullptr};
         },
         {0, 1}},
        {"transform_solved moves the free region, not across the parallel",
         [&](sketch& s) {
             // With flag 0 the walk goes a, b, c and l1. l2 stays because l12 is not crossed, f
             // because it is fixed, and p and q because nothing links them to a.
             transform_solved_filter move(shift, 0);
             s.walk(s.a, move);
             return which(s, moved);
         },
         {1, 1, 1, 0, 1, 0, 0, 0}},
        {"transform_solved with the flag crosses the parallel",
         [&](sketch& s) {
             transform_solved_filter move(shift, 1);
             s.walk(s.a, move);
             return which(s, moved);
         },
         {1, 1, 1, 0, 1, 1, 0, 0}},
        {"move_solved keeps out of solved nodes",
         [&](sketch& s) {
             // Status 7 makes b solved. c can be reached only through b, so it stays as well, and
             // just a and l1 move.
             s.b->status = 7;
             move_solved_filter move(shift, 1, nullptr, 0);
             s.walk(s.a, move);
             return which(s, moved);
         },
         {1, 0, 0, 0, 1, 0, 0, 0}},
        {"move_component moves nodes below 4 or at 6",
         [&](sketch& s) {
             // c at 5 falls between the two accepted ranges and stays, while its neighbour b at 6
             // moves. l2 moves too, so this filter crosses the parallel.
             for (g_node* n : s.nodes())
                 n->status = 6;
             s.c->status = 5;
             s.walk_with_mark(s.a, [&](const node_mark& m) { return std::make_unique<move_component_filter>(m, &shift); });
             return which(s, moved);
         },
         {1, 1, 0, 0, 1, 1, 0, 0}},
        {"cluster_move moves along accepted constraints only",
         [&](sketch& s) {
             // No constraint of a fresh sketch is accepted by this filter, so the move ends with
             // the start node a.
             cluster_move_filter move(shift, s.a, 0);
             s.walk(s.a, move);
             return which(s, moved);
         },
         {1, 0, 0, 0, 0, 0, 0, 0}},
        {"scale doubles positions about the origin",
         [](sketch& s) {
             // b (1, 0) goes to x 2, c (1, 1) to y 2 and f (2, 2) to x 4. l2 lies behind the
             // parallel and keeps its transform.
             uniform_scaling scaling;
             scaling.scale = 2.0;
             scale_filter scale(&scaling, 0);
             s.walk(s.b, scale);
             return row{int(position(s.b).x), int(position(s.c).y), int(position(s.f).x), moved(s.l2)};
         },
         {2, 2, 4, 0}},  // the walk does not stop at fixed geometry
        {"set_owner gives the region without the parallel its owner",
         [](sketch& s) {
             // q serves only as a recognisable owner: the walk from a cannot reach it. The fixed f
             // gets the owner too, l2 does not.
             set_owner_filter owner(s.q);
             s.walk(s.a, owner);
             return which(s, [&](g_node* n) { return n->composite == s.q; });
         },
         {1, 1, 1, 1, 1, 0, 0, 0}},
        {"set_owner2 stops at nodes above status 1",
         [](sketch& s) {
             // c at 2 is refused, which also cuts off f behind it. l2 is owned here, so unlike
             // set_owner_filter this one crosses the parallel.
             for (g_node* n : s.nodes())
                 n->status = 1;
             s.c->status = 2;
             set_owner_filter2 owner(s.q);
             s.walk(s.a, owner);
             return which(s, [&](g_node* n) { return n->composite == s.q; });
         },
         {1, 1, 0, 0, 1, 1, 0, 0}},
        {"clear_move_mark leaves every ordinal 0",
         [](sketch& s) {
             // 5 is a nonzero start value that shows who was visited: the six nodes joined to a
             // fall to 0, while p and q keep 5 and read as 1.
             for (g_node* n : s.nodes())
                 n->ordinal = 5;
             s.walk_with_mark(s.a, [](const node_mark& m) { return std::make_unique<clear_move_mark_filter>(m); });
             return which(s, [](g_node* n) { return n->ordinal; });
         },
         {0, 0, 0, 0, 0, 0, 1, 1}},
        {"moved_region stamps the region and records the fixed border",
         [](sketch& s) {
             // Written out instead of using walk_with_mark because the filter's reference is read
             // after the walk. The 3 is the ordinal stamped on the region, and the 1 admits
             // direction constraints, so l2 is stamped. f is not stamped but recorded as
             // first_node.
             g_node* first = nullptr;
             node_mark m;
             moved_region_filter region(m, 1, 3);
             s.a->traverse(&region, nullptr, 0);
             first = region.reference->first_node;
             s.a->clear_mark_region(m.bit());
             m.release();
             row out = which(s, [](g_node* n) { return n->ordinal == 3; });
             out.push_back(first == s.f);
             return out;
         },
         {1, 1, 1, 0, 1, 1, 0, 0, 1}},
        {"reset_state resets nodes and constraints above 4",
         [](sketch& s) {
             for (g_node* n : s.nodes())
                 n->status = 9;
             // One constraint on each side of the limit: ab at 9 drops to 0, bc at 3 is left
             // alone. The nodes p and q keep 9 because the walk does not reach them.
             s.ab->status = 9;
             s.bc->status = 3;
             reset_state_filter reset(nullptr, 1);
             s.walk(s.a, reset);
             row out = which(s, [](g_node* n) { return n->status == 0; });
             out.push_back(s.ab->status);
             out.push_back(s.bc->status);
             return out;
         },
         {1, 1, 1, 1, 1, 1, 0, 0, 0, 3}},
        {"edge_collect pushes what the selector refuses",
         [](sketch& s) {
             // Two is the number of constraints at b, ab and bc.
             pointer_stack stack;
             edge_collect_filter collect(stack, 0);
             s.walk(s.b, collect);
             return row{stack.count()};
         },
         {2}},
        {"subsystem_collect gathers members, boundary and constraints",
         [](sketch& s) {
             // Of the six nodes joined to a, five are members and the fixed f is the boundary. The
             // five constraints are all of the sketch except pq.
             subsystem_collect_filter collect(0);
             s.walk(s.a, collect);
             return row{collect.members.count(), collect.boundary.count(), collect.constraints.count(),
                        collect.rings.count()};
         },
         {5, 1, 5, 0}},
        {"triangle_reset lowers the triangle to 1",
         [](sketch& s) {
             // The three constraints handed over need not close a triangle: here they form the
             // open chain a-b-c-f. pq starts at 9 like the rest and keeps it, since it lies in the
             // other part.
             for (d_node* d : s.constraints())
                 d->status = 9;
             triangle_reset_filter reset(s.ab, s.bc, s.cf);
             s.walk(s.a, reset);
             row out = which(s, [](g_node* n) { return n->status == 1; });
             out.push_back(s.ab->status);
             out.push_back(s.pq->status);
             return out;
         },
         {1, 1, 1, 1, 1, 1, 0, 0, 1, 9}},
        {"triangle_refresh lowers the triangle's constraints to 6",
         [](sketch& s) {
             for (d_node* d : s.constraints())
                 d->status = 9;
             triangle_refresh_filter refresh(s.ab, s.bc, s.cf);
             s.walk(s.a, refresh);
             return row{s.ab->status, s.bc->status, s.cf->status, s.pq->status};
         },
         {6, 6, 6, 9}},
        {"triangle_transform maps the triangle's points, not solved ones",
         [](sketch& s) {
             // b goes from x 1 to 2. c has status 7, counts as solved and keeps x 1, and f does
             // not move.
             skew_scaling m;
             m.scale_1 = 2.0;  // x doubled
             s.c->status = 7;
             triangle_transform_filter map(s.ab, s.bc, s.cf, m, 0);
             s.walk(s.a, map);
             return row{int(position(s.b).x), int(position(s.c).x), moved(s.f)};
         },
         {2, 1, 0}},
        {"triangle_transform with the identity word moves nothing",
         [](sketch& s) {
             skew_scaling m;
             m.scale_1 = 2.0;
             // Same scaling as in the case above, only the last argument differs: with 1 every
             // transform stays as it was.
             triangle_transform_filter map(s.ab, s.bc, s.cf, m, 1);
             s.walk(s.a, map);
             return which(s, moved);
         },
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"direction_partner finds the reference along a parallel",
         [](sketch& s) {
             // l1 meets l2 directly across l12. From a the only way leads over the coincidence
             // al1, which this filter does not follow, so nothing is found.
             direction_partner_filter partner(s.l2);
             s.walk(s.l1, partner);
             direction_partner_filter from_point(s.l2);
             s.walk(s.a, from_point);
             return row{partner.found, from_point.found};
         },
         {1, 0}},
        {"move_solved with a reference skips its kind and label",
         [&](sketch& s) {
             // b is start and reference at once, so it is skipped and stays. The filter still
             // reads the shift as a pure translation, with x 1.
             move_solved_filter move(shift, 0, s.b, 1);
             s.walk(s.b, move);
             return row{moved(s.b), move.pure_translation, int(move.translation.x)};
         },
         {0, 1, 1}},
        {"direction_free walks all but direction constraints",
         [](sketch& s) {
             // Returning 1 from visit lets the walk go on. It sees a, b, c, f and l1, which makes
             // five; l2 lies behind the parallel.
             struct counter : direction_free_filter {
                 int visit(g_node* n) override
                 {
                     seen.push_back(n);
                     return 1;
                 }
                 std::vector<g_node*> seen;
             } walk;
             s.walk(s.a, walk);
             return row{int(walk.seen.size())};
         },
         {5}},
    };
    for (auto& c : cases) {
        // A fresh sketch for each case, because the cases overwrite statuses, ordinals and
        // transforms.
        sketch s;
        EXPECT_EQ(c.run(s), c.expected) << c.what;
        // Two separate conditions: the word shows that the mark was released, the loop over the
        // nodes that its bit was wiped from each of them.
        EXPECT_EQ(s.mark_word(), 0u) << c.what;
        for (g_node* n : s.nodes())
            EXPECT_EQ(n->marks, 0u) << c.what;
    }
}

TEST(traversal_filters, moved_region_stops_at_frozen_and_fixed_nodes)
{
    sketch s;
    s.b->fixing = FIXING_FROZEN;
    node_mark m;
    // The 0 keeps direction constraints out and 4 is the ordinal to stamp, so a stamped node
    // differs from an untouched one, which reads 0.
    moved_region_filter region(m, 0, 4);
    s.a->traverse(&region, nullptr, 0);
    // b is frozen: recorded, not crossed, so c and f are never reached.
    EXPECT_EQ(region.reference->first_node, s.b);
    EXPECT_EQ(s.c->ordinal, 0);
    EXPECT_EQ(s.a->ordinal, 4);
    // Without direction constraints admitted l2 stays outside.
    EXPECT_EQ(s.l2->ordinal, 0);
    s.a->clear_mark_region(m.bit());
    m.release();
    EXPECT_EQ(s.mark_word(), 0u);
}

TEST(traversal_filters, find_direction_stops_after_the_first_match)
{
    sketch s;
    // Extends the chain to l1, l2, l3, so that there is something beyond the match the walk could
    // wrongly go on to.
    g_node* l3 = s.line_at(0, 6, 1, 0);
    s.logical(ZEM_PARALLEL, s.l2, l3);
    struct counting : find_direction_filter {
        using find_direction_filter::find_direction_filter;
        // Counts first and then hands back the base class's answer unchanged, so counting does not
        // influence where the walk stops.
        int visit(g_node* n) override
        {
            ++visits;
            return find_direction_filter::visit(n);
        }
        int visits = 0;
    };
    counting exact(s.l2, 1);
    s.walk(s.l1, exact);
    EXPECT_EQ(exact.found, 1);
    EXPECT_EQ(exact.visits, 2);  // l1, then l2; l3 never
    counting from_point(s.l2, 1);
    s.walk(s.a, from_point);  // a reaches nothing along a direction constraint
    EXPECT_EQ(from_point.found, 0);
    EXPECT_EQ(from_point.visits, 1);
    EXPECT_EQ(s.mark_word(), 0u);
}

TEST(traversal_filters, merge_test2_refuses_a_third_direction_constraint)
{
    // Runs once with the chain m1-m2-m3 of two angles and once with a third angle from m3 back to
    // m1.
    for (int closed : {0, 1}) {
        sketch s;
        // The three lines are not linked to the rest of the sketch, so a walk from m1 meets only
        // the angles added here and not l12.
        g_node* m1 = s.line_at(0, 0, 1, 0);
        g_node* m2 = s.line_at(0, 1, 1, 1);
        g_node* m3 = s.line_at(0, 2, 0, 1);
        s.dimension(ZEM_ANGLE, 0.5, m1, m2);
        s.dimension(ZEM_ANGLE, 0.5, m2, m3);
        if (closed)
            s.dimension(ZEM_ANGLE, 1.0, m3, m1);
        int ok = -1, directions = -1;
        node_mark mark;
        merge_test_filter2 test(mark);
        m1->traverse(&test, nullptr, 0);
        ok = test.ok;
        directions = test.direction_count;
        m1->clear_mark_region(mark.bit());
        mark.release();
        // The open chain has two direction constraints and passes. The third one clears ok but is
        // not added to the count, which reads 2 both times.
        EXPECT_EQ(ok, closed ? 0 : 1) << closed;
        EXPECT_EQ(directions, 2) << closed;
        EXPECT_EQ(s.mark_word(), 0u);
    }
}

TEST(traversal_filters, merge_test_counts_constraints_that_scale)
{
    sketch s;
    node_mark mark;
    merge_test_filter test(mark);
    s.p->traverse(&test, nullptr, 0);
    s.p->clear_mark_region(mark.bit());
    mark.release();
    EXPECT_EQ(test.count, 1);  // the distance p-q
    EXPECT_EQ(test.last_constraint, s.pq);
    EXPECT_EQ(s.mark_word(), 0u);
}

// A scaling that reaches a distance group through a member scales the values
// of every member (their value holders) and the group's common distance.
TEST(traversal_filters, scale_scales_the_values_of_a_distance_group)
{
    sketch s;
    system_core& core = *s.system->core();
    // The group and its members are constructed directly on the lists of the core, not through the
    // SOLV exports, so nothing is added to the sketch's own vectors.
    auto* group = new distance_group_node(&core.geometry_list, 1);
    group->distance = 1.5;
    // The members sit in different parts of the sketch, p-q and a-b. A walk from p can get to the
    // second one only through the group they share.
    d_node* members[2] = {new distance_member_d_node(s.p, s.q, group, &core.d_node_list),
                          new distance_member_d_node(s.a, s.b, group, &core.d_node_list)};
    for (d_node* m : members)
        m->reset();
    // Read after reset, so these are the values the members hold when the walk starts.
    const double before[2] = {members[0]->value(), members[1]->value()};
    uniform_scaling scaling;
    scaling.scale = 2.0;
    scale_filter scale(&scaling, 0);
    s.walk(s.p, scale);
    for (int i = 0; i < 2; ++i)
        EXPECT_DOUBLE_EQ(members[i]->value(), 2.0 * before[i]) << i;
    // 1.5 times 2.0. The common distance is scaled once, although two members belong to the group.
    EXPECT_DOUBLE_EQ(group->distance, 3.0);
    EXPECT_EQ(s.mark_word(), 0u);
    // The identity leaves them.
    uniform_scaling same;
    // Starts from the values already doubled, so 2.0 * before is what must remain.
    scale_filter keep(&same, 0);
    s.walk(s.p, keep);
    EXPECT_DOUBLE_EQ(members[0]->value(), 2.0 * before[0]);
}

}  // namespace
