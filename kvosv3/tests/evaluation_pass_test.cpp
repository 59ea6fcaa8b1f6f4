// The analysis run of an evaluation over problems built through the am
// classes: constraints on one geometry, the labels and the joins they
// suspend, relations the determined geometry shows, concentric plus tangent,
// spare engine-made planes, and what every run leaves behind.

#include "pipeline_fixture.h"

#include "interface/amConstraint.h"
#include "interface/amGeometry.h"
#include "model/engine_nodes3.h"
#include "model/incidence_entry3.h"
#include "model/node_factories3.h"

#include <memory>
#include <random>

namespace {

const mgUnitVector_c x_axis(1, 0, 0), y_axis(0, 1, 0), z_axis(0, 0, 1);

class EvaluationPass3 : public pipeline_test {};

TEST_F(EvaluationPass3, ConstraintsOnOneGeometryAreParkedWithTheirStatus)
{
    amCSet set(&sys);
    amCLine l(mgPoint_c(0, 0, 0), x_axis);
    put(set, l);
    struct row {
        const char* name;
        int kind;
        std::int32_t reported;
    };
    const row rows[] = {
        {"coincident", ZEM3_COINCIDENT, ZEM3_D_SOLVED},     {"parallel", ZEM3_PARALLEL, ZEM3_D_SOLVED},
        {"concentric", ZEM3_CONCENTRIC, ZEM3_D_SOLVED},     {"tangent", ZEM3_TANGENT, ZEM3_D_SOLVED},
        {"perpendicular", ZEM3_PERPENDICULAR, ZEM3_D_OVER_DEFINED},
        {"distance", ZEM3_DISTANCE, ZEM3_D_OVER_DEFINED}, {"angle", ZEM3_ANGLE, ZEM3_D_OVER_DEFINED},
    };
    std::vector<d_node*> made;
    {
        system_context_guard3 guard(sys.zemSystem()->state());
        for (const row& r : rows)
            made.push_back(new d_node(new internal_dimension3(r.kind, 1.0, 0, 0), node(l), node(l),
                                      &core().constraints, nullptr));
    }
    analyse();
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_TRUE(parked(made[i]));
        EXPECT_EQ(constraint_node3::public_status_of(made[i]->status()), rows[i].reported);
    }
    EXPECT_EQ(node(l)->degree, 0);
}

TEST_F(EvaluationPass3, ALoopOfIdentityJoinsIsOneGroupWithOneJoinSuspended)
{
    amCPoint a(mgPoint_c(0, 0, 0)), b(mgPoint_c(1, 0, 0)), c(mgPoint_c(0, 1, 0)), far(mgPoint_c(5, 5, 5));
    for (amCGeometry* g : {static_cast<amCGeometry*>(&a), static_cast<amCGeometry*>(&b),
                           static_cast<amCGeometry*>(&c), static_cast<amCGeometry*>(&far)})
        part(*g);
    amCoincident ab(&a, &b, &sys), bc(&b, &c, &sys), ca(&c, &a, &sys);
    amDistanceDim to_far(2.0, &a, &far, &sys);
    // The flood starts at the first of the three in the geometry list and
    // takes its first join; the start's other join closes the loop.
    g_node* start = nullptr;
    {
        geometry_iterator3 it(core().geometry);
        for (g_node* g = it.first(); g && !start; g = it.next())
            if (g == node(a) || g == node(b) || g == node(c))
                start = g;
    }
    ASSERT_NE(start, nullptr);
    analyse();
    const std::int32_t label = node(a)->geometry.label(0);
    EXPECT_NE(label, 0);
    EXPECT_EQ(node(b)->geometry.label(0), label);
    EXPECT_EQ(node(c)->geometry.label(0), label);
    EXPECT_NE(node(far)->geometry.label(0), label);
    EXPECT_NE(node(far)->geometry.label(0), 0);
    int n = 0;
    for (amConstraint* k : {static_cast<amConstraint*>(&ab), static_cast<amConstraint*>(&bc),
                            static_cast<amConstraint*>(&ca)})
        n += suspended(node(*k)) ? 1 : 0;
    EXPECT_EQ(n, 1);
    d_node* closing = nullptr;
    for (amConstraint* k : {static_cast<amConstraint*>(&ab), static_cast<amConstraint*>(&bc),
                            static_cast<amConstraint*>(&ca)})
        if (suspended(node(*k)))
            closing = node(*k);
    ASSERT_NE(closing, nullptr);
    EXPECT_TRUE(closing->first_own() == start || closing->second_own() == start);
    EXPECT_FALSE(suspended(node(to_far)));
}

TEST_F(EvaluationPass3, EveryRunNumbersTheLabelsAfresh)
{
    amCPoint a(mgPoint_c(0, 0, 0)), b(mgPoint_c(1, 0, 0));
    part(a);
    part(b);
    amDistanceDim apart(1.0, &a, &b, &sys);
    auto join = std::make_unique<amCoincident>(&a, &b, &sys);
    analyse();
    EXPECT_EQ(node(a)->geometry.label(0), node(b)->geometry.label(0));
    join.reset();
    analyse();
    EXPECT_NE(node(a)->geometry.label(0), node(b)->geometry.label(0));
    EXPECT_NE(node(a)->geometry.label(0), 0);
    EXPECT_NE(node(b)->geometry.label(0), 0);
}

TEST_F(EvaluationPass3, ParallelJoinsMakeOneRigidClassAndCycleJoinsAreSuspended)
{
    amCLine l1(mgPoint_c(0, 0, 0), x_axis), l2(mgPoint_c(0, 1, 0), x_axis), l3(mgPoint_c(0, 2, 0), x_axis);
    amCLine apart(mgPoint_c(0, 0, 3), y_axis);
    for (amCGeometry* g : {static_cast<amCGeometry*>(&l1), static_cast<amCGeometry*>(&l2),
                           static_cast<amCGeometry*>(&l3), static_cast<amCGeometry*>(&apart)})
        part(*g);
    amParallel p12(&l1, &l2, &sys), p23(&l2, &l3, &sys), p31(&l3, &l1, &sys);
    amPerpendicular across(&l1, &apart, &sys);
    analyse();
    const std::int32_t c = node(l1)->geometry.class_number();
    EXPECT_GT(c, 0);
    EXPECT_EQ(node(l2)->geometry.class_number(), c);
    EXPECT_EQ(node(l3)->geometry.class_number(), c);
    EXPECT_GT(node(apart)->geometry.class_number(), 0);
    EXPECT_NE(node(apart)->geometry.class_number(), c);
    int n = 0;
    for (amConstraint* k : {static_cast<amConstraint*>(&p12), static_cast<amConstraint*>(&p23),
                            static_cast<amConstraint*>(&p31)})
        n += suspended(node(*k)) ? 1 : 0;
    EXPECT_EQ(n, 1);
    // The perpendicular relates the two classes in the pair table.
    EXPECT_TRUE(node(l1)->classes_paired(*node(apart)));
}

TEST_F(EvaluationPass3, DeterminedGeometryGetsTheRelationsItShows)
{
    // Geometry outside every set is grounded, hence determined.
    amCPoint p(mgPoint_c(1, 2, 3)), q(mgPoint_c(1, 2, 3)), r(mgPoint_c(4, 2, 3));
    amCLine l1(mgPoint_c(0, 0, 0), x_axis), l2(mgPoint_c(0, 5, 0), x_axis), l3(mgPoint_c(0, 0, 9), x_axis);
    for (amCGeometry* g : {static_cast<amCGeometry*>(&p), static_cast<amCGeometry*>(&q),
                           static_cast<amCGeometry*>(&r), static_cast<amCGeometry*>(&l1),
                           static_cast<amCGeometry*>(&l2), static_cast<amCGeometry*>(&l3)})
        g->addToZem(&sys);
    // Each held by a distance to a movable part, so that none is passive.
    amCPoint anchor(mgPoint_c(50, 50, 50));
    part(anchor);
    std::vector<std::unique_ptr<amDistanceDim>> holds;
    for (amCGeometry* g : {static_cast<amCGeometry*>(&p), static_cast<amCGeometry*>(&q),
                           static_cast<amCGeometry*>(&r), static_cast<amCGeometry*>(&l1),
                           static_cast<amCGeometry*>(&l2), static_cast<amCGeometry*>(&l3)})
        holds.push_back(std::make_unique<amDistanceDim>(10.0, g, &anchor, &sys));
    analyse();
    const std::vector<d_node*> pq = internal_between(node(p), node(q));
    ASSERT_EQ(pq.size(), 1u);
    EXPECT_TRUE(pq[0]->is_coincident_or_concentric());
    EXPECT_TRUE(internal_between(node(p), node(r)).empty());
    // The first line handled (the last in the list) is the direction
    // representative; the other two are made parallel to it only.
    g_node* lines[] = {node(l1), node(l2), node(l3)};
    g_node* first = nullptr;
    {
        geometry_iterator3 it(core().geometry);
        for (g_node* g = it.first(); g; g = it.next())
            if (g == lines[0] || g == lines[1] || g == lines[2])
                first = g;
    }
    for (g_node* a : lines)
        for (g_node* b : lines) {
            if (a >= b)
                continue;
            const std::vector<d_node*> between = internal_between(a, b);
            const bool with_first = a == first || b == first;
            ASSERT_EQ(between.size(), with_first ? 1u : 0u);
            if (with_first) {
                EXPECT_EQ(between[0]->kind(), ZEM3_PARALLEL);
            }
        }
}

TEST_F(EvaluationPass3, ConcentricAndTangentBecomeOneCoincident)
{
    amCCylinder a(mgPoint_c(0, 0, 0), z_axis, 1.0), b(mgPoint_c(0, 0, 0), z_axis, 1.0);
    part(a);
    part(b);
    amConcentric c(&a, &b, &sys);
    amTangent t(&a, &b, &sys);
    analyse();
    EXPECT_TRUE(suspended(node(c)));
    EXPECT_TRUE(suspended(node(t)));
    int coincident = 0;
    for (d_node* d : internal_between(node(a), node(b)))
        coincident += d->kind() == ZEM3_COINCIDENT ? 1 : 0;
    EXPECT_EQ(coincident, 1);
}

TEST_F(EvaluationPass3, AnEngineMadePlaneHeldOnlyByALineAndAPerpendicularIsSpare)
{
    struct row {
        const char* name;
        int second_kind;
        bool spare;
    };
    const row rows[] = {{"perpendicular", ZEM3_PERPENDICULAR, true}, {"parallel", ZEM3_PARALLEL, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        amDimSys local;
        sys = local;
        amCLine l(mgPoint_c(0, 0, 0), x_axis);
        amCPlane q(mgPoint_c(0, 0, 4), r.second_kind == ZEM3_PARALLEL ? z_axis : y_axis);
        part(l);
        part(q);
        amDistanceDim keep(4.0, &l, &q, &sys);
        g_node* plane = nullptr;
        {
            system_context_guard3 guard(sys.zemSystem()->state());
            auto* made = new derived_plane;
            made->value = line3(vector3{0, 0, 0}, unit_vector3(0, 0, 1));
            plane = new g_node(made, &core().geometry, 1);
            plane->reset_for_evaluation();
            new d_node(new internal_dimension3(ZEM3_COINCIDENT, 0.0, 0, 0), plane, node(l), &core().constraints,
                       nullptr);
            new d_node(new internal_dimension3(r.second_kind, 0.0, 0, 0), plane, node(q), &core().constraints,
                       nullptr);
        }
        analyse();
        EXPECT_EQ(in_geometry_list(plane), !r.spare);
    }
}

TEST_F(EvaluationPass3, PassiveMembersLeaveWithTheirConstraintsParkedAndEverythingComesBack)
{
    amCPoint held(mgPoint_c(0, 0, 0)), loose(mgPoint_c(1, 0, 0)), other(mgPoint_c(5, 0, 0));
    amCSet body(&sys);
    put(body, held);
    put(body, loose);
    part(other);
    amDistanceDim outside(5.0, &held, &other, &sys);
    amDistanceDim inside(1.0, &held, &loose, &sys);  // within one set: set aside
    system_context_guard3 guard(sys.zemSystem()->state());
    system_core3& c = core();
    c.analysis_preparation();
    ASSERT_TRUE(node(loose)->is_passive_member());
    ASSERT_FALSE(node(held)->is_passive_member());
    evaluation_pass pass(&c);
    pass.move_passive_members(c.geometry, pass.side_list());
    EXPECT_FALSE(in_geometry_list(node(loose)));
    EXPECT_TRUE(in_geometry_list(node(held)));
    EXPECT_EQ(node(loose)->incidence().first3(), nullptr);
    EXPECT_TRUE(parked(node(inside)));
    // A node that is no passive member by the time the members return goes
    // back as well.
    node(held)->move(&pass.side_list(), nullptr);
    pass.move_passive_members(pass.side_list(), c.geometry);
    EXPECT_TRUE(pass.side_list().empty());
    EXPECT_TRUE(in_geometry_list(node(loose)));
    EXPECT_TRUE(in_geometry_list(node(held)));
}

// A replica of a set member, made as the placement step splits a direction
// off its node (the node's parallel handed to the replica, an internal
// parallel tying the two), is no longer needed once the run has put every
// constraint end back on the node it names: the run removes it with its tie,
// and the nodes, the constraints and every application constraint's ends are
// those of the same problem run without it. A replica that carries a
// constraint of its own to another node, or a replica that still does, stays;
// replicas of it that carry only ties go first, and then it.
TEST_F(EvaluationPass3, SetReplicasThatCarryOnlyTheirTiesGoWithThem)
{
    struct row {
        const char* name;
        bool own_constraint;
        int copies;  // replicas of the replica, each of the one before
        bool last_held;  // the last replica carries a constraint of its own
        bool removed;
    };
    const row rows[] = {
        {"only its tie and a handed-over parallel", false, 0, false, true},
        {"a constraint of its own to another node", true, 0, false, false},
        {"replicas of it that carry only ties go first, then it", false, 2, false, true},
        {"a replica of it that is still needed keeps it", false, 1, true, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        amDimSys local;
        amCLine member(mgPoint_c(0, 0, 0), x_axis), held(mgPoint_c(0, 1, 0), y_axis);
        amCLine outside(mgPoint_c(0, 0, 3), x_axis);
        amCSet body(&local), other(&local);
        for (amCGeometry* g : {static_cast<amCGeometry*>(&member), static_cast<amCGeometry*>(&held)}) {
            g->addToZem(&local);
            body.add(g);
        }
        outside.addToZem(&local);
        other.add(&outside);
        amParallel along(&member, &outside, &local);
        amDistanceDim apart(3.0, &held, &outside, &local);
        system_context_guard3 guard(local.zemSystem()->state());
        system_core3& c = *local.zemSystem()->state()->values.core;
        auto count = [](const node_list3& l) {
            int n = 0;
            l.for_each([&](node_link*) { ++n; });
            return n;
        };
        struct snapshot {
            int nodes, constraints, members;
            std::vector<std::pair<g_node*, int>> ends;
        };
        auto take = [&]() {
            snapshot s{count(c.geometry), count(c.constraints), count(node(member)->owning_set()->members), {}};
            for (d_node* d : {node(along), node(apart)})
                for (incidence_entry3* e : {d->first_end, d->second_end()})
                    s.ends.emplace_back(e->current(), e->state);
            return s;
        };
        auto listed = [&](const g_node* g) {
            bool found = false;
            c.geometry.for_each([&](node_link* n) { found = found || n == g; });
            return found;
        };
        auto run = [&]() {
            c.analysis_preparation();
            evaluation_pass pass(&c);
            pass.run();
            c.phase = 1;
        };
        c.reset_evaluation();
        const int at_rest = count(node(member)->owning_set()->members);
        run();
        const snapshot plain = take();

        c.reset_evaluation();
        g_node* l = node(member);
        auto* replica = new replica_g_node3(l, &c.geometry);
        ASSERT_EQ(replica->owning_set(), l->owning_set());
        node(along)->first_end->move_to(replica);
        d_node_factory3::make(l, replica, ZEM3_PARALLEL, &c.constraints, ZEM3_ALIGNMENT_ALIGN, nullptr);
        if (r.own_constraint)
            d_node_factory3::make(replica, node(outside), ZEM3_PARALLEL, &c.constraints, ZEM3_ALIGNMENT_ALIGN,
                                  nullptr);
        std::vector<g_node*> copies{replica};
        for (int i = 0; i < r.copies; ++i) {
            g_node* from = copies.back();
            copies.push_back(new replica_g_node3(from, &c.geometry));
            d_node_factory3::make(copies.back(), from, ZEM3_PARALLEL, &c.constraints, ZEM3_ALIGNMENT_ALIGN,
                                  nullptr);
        }
        if (r.last_held)
            d_node_factory3::make(copies.back(), node(held), ZEM3_PERPENDICULAR, &c.constraints, 0, nullptr);
        run();
        const snapshot after = take();
        EXPECT_EQ(node_mark3::word(), 0u);
        for (g_node* g : {l, node(held), node(outside)})
            EXPECT_EQ(g->marks, 0u);
        // The handed-over parallel hangs on the member it names again.
        EXPECT_EQ(node(along)->first_end->current(), l);
        if (r.removed) {
            EXPECT_EQ(l->replacement, nullptr);
            for (g_node* g : copies)
                EXPECT_FALSE(listed(g));
            EXPECT_EQ(after.nodes, plain.nodes);
            EXPECT_EQ(after.constraints, plain.constraints);
            EXPECT_EQ(after.members, plain.members);
            EXPECT_EQ(after.ends, plain.ends);
        } else {
            EXPECT_EQ(l->replacement, replica);
            for (g_node* g : copies) {
                EXPECT_TRUE(listed(g));
                EXPECT_EQ(g->owning_set(), l->owning_set());
                EXPECT_EQ(g->marks, 0u);
            }
            const int extra = static_cast<int>(copies.size());
            EXPECT_EQ(after.nodes, plain.nodes + extra);
            EXPECT_EQ(after.members, plain.members + extra);
        }
        // The next evaluation's reset discards what the engine made.
        c.reset_evaluation();
        EXPECT_EQ(l->replacement, nullptr);
        EXPECT_EQ(count(node(member)->owning_set()->members), at_rest);
    }
}

// Every run leaves the entries of each constraint that is not parked on the
// nodes they name, the temporary list empty, every passive member back in the
// geometry list and the mark word clear; every other problem is evaluated
// whole instead, which must end (a placement that keeps handing its node back
// stops after a bound) with statuses of the public tables.
TEST_F(EvaluationPass3, EveryRunLeavesTheGraphWhole)
{
    std::mt19937 random(20261227);
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        const bool whole = round % 2 == 1;
        amDimSys local;
        std::vector<std::unique_ptr<amCGeometry>> geometry;
        std::vector<std::unique_ptr<amConstraint>> joins;
        std::vector<std::unique_ptr<amCSet>> sets;
        for (int i = 0; i < 4; ++i)
            sets.push_back(std::make_unique<amCSet>(&local));
        const int n = 3 + static_cast<int>(random() % 8);
        auto coordinate = [&]() { return static_cast<double>(random() % 3); };
        const mgUnitVector_c axes[] = {x_axis, y_axis, z_axis};
        for (int i = 0; i < n; ++i) {
            const mgPoint_c at(coordinate(), coordinate(), coordinate());
            const mgUnitVector_c& d = axes[random() % 3];
            switch (random() % 4) {
            case 0:
                geometry.push_back(std::make_unique<amCPoint>(at));
                break;
            case 1:
                geometry.push_back(std::make_unique<amCLine>(at, d));
                break;
            case 2:
                geometry.push_back(std::make_unique<amCPlane>(at, d));
                break;
            default:
                geometry.push_back(std::make_unique<amCCylinder>(at, d, 1.0));
                break;
            }
            geometry.back()->addToZem(&local);
            if (random() % 4 != 0)
                sets[random() % 4]->add(geometry.back().get());
        }
        for (int i = 0, m = n + static_cast<int>(random() % 6); i < m; ++i) {
            amCGeometry* a = geometry[random() % geometry.size()].get();
            amCGeometry* b = geometry[random() % geometry.size()].get();
            switch (random() % 6) {
            case 0:
                joins.push_back(std::make_unique<amCoincident>(a, b, &local));
                break;
            case 1:
                joins.push_back(std::make_unique<amParallel>(a, b, &local));
                break;
            case 2:
                joins.push_back(std::make_unique<amPerpendicular>(a, b, &local));
                break;
            case 3:
                joins.push_back(std::make_unique<amConcentric>(a, b, &local));
                break;
            case 4:
                joins.push_back(std::make_unique<amTangent>(a, b, &local));
                break;
            default:
                joins.push_back(std::make_unique<amDistanceDim>(1.0, a, b, &local));
                break;
            }
        }
        sys = local;
        if (whole) {
            // The whole evaluation after the run: it ends, reports a status
            // of its tables for everything and leaves no mark held.
            local.evaluate();
            for (const auto& g : geometry) {
                const int st = local.getGeomStatus(g.get());
                EXPECT_TRUE(st >= ZEM3_G_UNKNOWN && st <= ZEM3_G_UNDER_DEFINED) << st;
            }
            for (const auto& k : joins) {
                const int st = local.getConstrStatus(k.get());
                EXPECT_TRUE(st >= ZEM3_D_UNKNOWN && st <= ZEM3_D_SOLVED) << st;
            }
            local.re_evaluate(1);
            local.undo_evaluation();
            EXPECT_EQ(node_mark3::word(), 0u);
            sys = amDimSys();
            continue;
        }
        analyse();
        system_core3& c = core();
        EXPECT_TRUE(c.analysis.empty());
        EXPECT_EQ(node_mark3::word(), 0u);
        for (d_node* d : constraints()) {
            if (parked(d))
                continue;
            EXPECT_EQ(d->first_end->current(), d->first_own());
            EXPECT_EQ(d->second_end()->current(), d->second_own());
        }
        for (const auto& g : geometry) {
            g_node* m = node(*g);
            ASSERT_NE(m, nullptr);
            EXPECT_TRUE(in_geometry_list(m));
        }
        sys = amDimSys();
    }
}

}  // namespace
