// The pattern searches of the term choice: two points on one line with a
// distance between them become one collinear-distance term, a point shared
// by two touching geometries one tangent-at-point term; the searches leave
// no mark bit behind.

#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "constructive/composites/symmetry_node.h"
#include "model/d_node_kinds.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_mark.h"
#include "model/r_node.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric_entries_fixture.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

class pattern_search : public numbered_part_fixture {
protected:
    void release() override
    {
        if (subsystem_) {
            numeric_subsystem& s = *subsystem_;
            for (term_list* list : {&s.active_terms, &s.variable_terms, &s.inequality_terms, &s.objective_list})
                while (node_link* t = list->first())
                    t->remove_and_delete();
        }
        numbered_part_fixture::release();
    }
    void gather(std::initializer_list<g_node*> nodes, std::initializer_list<constraint_node*> cs)
    {
        numbered_part_fixture::gather(nodes, cs);
        nodes_.assign(nodes.begin(), nodes.end());
        constraints_.assign(cs.begin(), cs.end());
    }
    // The kinds of the active terms in the order of their first rows.
    std::vector<int> active_kinds()
    {
        std::vector<std::pair<int, int>> rows;
        subsystem().active_terms.for_each([&](node_link* n) {
            auto* t = static_cast<constraint_term*>(n);
            rows.push_back({t->first_row, t->kind()});
        });
        std::sort(rows.begin(), rows.end());
        std::vector<int> kinds;
        for (auto& r : rows)
            kinds.push_back(r.second);
        return kinds;
    }
    template <class T>
    T* first_of_kind(int kind)
    {
        T* found = nullptr;
        subsystem().active_terms.for_each([&](node_link* n) {
            auto* t = static_cast<constraint_term*>(n);
            if (!found && t->kind() == kind)
                found = static_cast<T*>(t);
        });
        return found;
    }
    void expect_no_marks()
    {
        EXPECT_EQ(core()->state_record()->mark_word, 0u);
        for (g_node* g : nodes_)
            EXPECT_EQ(g->marks, 0u) << "a search left a mark on a geometry";
        for (constraint_node* c : constraints_)
            EXPECT_EQ(c->marks, 0u) << "a search left a mark on a constraint";
    }
    g_node* circle_at(double x, double y, double r) { return node(std::make_unique<circle>(x, y, r)); }
    g_node* ellipse_at(double x, double y, double a, double b)
    {
        return node(std::make_unique<ellipse>(x, y, 1.0, 0.0, a, b));
    }
    d_node* valued(g_node* a, g_node* b, int d_type, double value)
    {
        auto* record = new dimension{};
        record->d_type = d_type;
        record->value = value;
        records_d_.emplace_back(record);
        auto* d = new d_node(nullptr, a, b, &core()->d_node_list, d_type, record);
        d->reset();
        return d;
    }

    std::vector<g_node*> nodes_;
    std::vector<constraint_node*> constraints_;
    std::vector<std::unique_ptr<dimension>> records_d_;
};

TEST_F(pattern_search, two_points_on_one_line_with_a_distance_get_one_collinear_term)
{
    g_node* p = point_at(0.0, 0.0);
    g_node* q = point_at(3.0, 0.0);
    g_node* l = line_at(-1.0, 0.0, 1.0, 0.0);
    d_node* pl = link(p, l, ZEM_COINCIDENT);
    d_node* ql = link(q, l, ZEM_COINCIDENT);
    d_node* pq = valued(q, p, ZEM_DISTANCE, 3.0);
    gather({p, q, l}, {pl, ql, pq});
    numeric_subsystem& s = subsystem();
    ASSERT_NE(pq->end_object, nullptr);
    pq->end_object->sense = 0;

    // While analysing the side of the line is recorded first: q - p runs
    // along the line's direction, side 1.
    s.drag_as_equation = 1;
    s.number_for_analysis(1);
    EXPECT_EQ(active_kinds(), (std::vector<int>{1, 1, 8}));
    auto* t = first_of_kind<collinear_distance_term>(8);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->line, l);
    EXPECT_EQ(t->first_point, q);
    EXPECT_EQ(t->second_point, p);
    EXPECT_EQ(t->distance, pq);
    EXPECT_EQ(pq->end_object->sense, 1);
    expect_no_marks();

    // The search alone finds the same line.
    EXPECT_EQ(s.find_common_line(p, q), l);
}

// While the terms are made, the coincidences at a node are read from the nodes
// by concentric label (a point and a circle about it share one): the same
// entries in the same order as the pass over the boundary and the members,
// and the same collinear term; the label index is gone afterwards.
TEST_F(pattern_search, the_terms_read_coincidences_by_concentric_label_as_the_scan_does)
{
    g_node* p = point_at(0.0, 0.0);
    g_node* q = point_at(3.0, 0.0);
    g_node* c = circle_at(0.0, 0.0, 0.5);
    g_node* l = line_at(-1.0, 0.0, 1.0, 0.0);
    p->concentric_label = 5;
    c->concentric_label = 5;
    q->concentric_label = 6;
    d_node* pl = link(p, l, ZEM_COINCIDENT);
    d_node* cl = link(c, l, ZEM_COINCIDENT);
    d_node* ql = link(q, l, ZEM_COINCIDENT);
    d_node* pq = valued(q, p, ZEM_DISTANCE, 3.0);
    gather({p, q, c, l}, {pl, cl, ql, pq});
    numeric_subsystem& s = subsystem();

    auto entries_at = [&](g_node* n) {
        pointer_stack stack;
        s.coincidences_at(n, stack);
        std::vector<void*> found;
        for (int i = 0; i < stack.count(); ++i) {
            void* e = nullptr;
            stack.get(e, i);
            found.push_back(e);
        }
        return found;
    };
    std::vector<std::vector<void*>> scanned;
    for (g_node* n : {p, q, c, l})
        scanned.push_back(entries_at(n));
    EXPECT_EQ(scanned[0].size(), 1u);  // the point's own, not the circle's (not at its centre)
    std::unordered_map<int, std::vector<g_node*>> places{{5, {p, c}}, {6, {q}}};
    s.concentric_places = &places;
    int k = 0;
    for (g_node* n : {p, q, c, l})
        EXPECT_EQ(entries_at(n), scanned[static_cast<size_t>(k++)]);
    s.concentric_places = nullptr;

    s.number_for_analysis(1);
    EXPECT_EQ(s.concentric_places, nullptr);
    auto* t = first_of_kind<collinear_distance_term>(8);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->line, l);
    expect_no_marks();
}

TEST_F(pattern_search, points_on_different_lines_have_no_common_line)
{
    g_node* p = point_at(0.0, 0.0);
    g_node* q = point_at(3.0, 1.0);
    g_node* l = line_at(-1.0, 0.0, 1.0, 0.0);
    g_node* m = line_at(0.0, 1.0, 1.0, 0.0);
    d_node* pl = link(p, l, ZEM_COINCIDENT);
    d_node* qm = link(q, m, ZEM_COINCIDENT);
    d_node* pq = valued(p, q, ZEM_DISTANCE, 3.0);
    gather({p, q, l, m}, {pl, qm, pq});
    numeric_subsystem& s = subsystem();
    s.number_for_analysis(1);
    EXPECT_EQ(s.find_common_line(p, q), nullptr);
    EXPECT_EQ(active_kinds(), (std::vector<int>{1, 1, 1}));
    expect_no_marks();
}

// A point coincident with B and C that touch each other: the term by the
// kinds of B and C and the numbering.
struct chain_case {
    const char* name;
    int b_kind;       // ZEM_CIRCLE or ZEM_ELLIPSE
    bool solve;       // the solve numbering (else the analysis numbering)
    int chain_kind;   // the term the A-B coincidence gets
};

class tangent_chain : public pattern_search, public ::testing::WithParamInterface<chain_case> {};

TEST_P(tangent_chain, a_point_on_two_touching_geometries_gets_the_chain_term)
{
    const chain_case& c = GetParam();
    g_node* a = point_at(0.0, 1.0);
    g_node* b = c.b_kind == ZEM_CIRCLE ? circle_at(0.0, 0.0, 1.0) : ellipse_at(0.0, 0.0, 2.0, 1.0);
    g_node* line = line_at(-2.0, 1.0, 1.0, 0.0);
    d_node* ab = link(a, b, ZEM_COINCIDENT);
    d_node* ac = link(a, line, ZEM_COINCIDENT);
    d_node* bc = link(b, line, ZEM_TANGENT);
    gather({a, b, line}, {ab, ac, bc});
    numeric_subsystem& s = subsystem();
    if (c.solve) {
        s.number_for_solving(1);
    } else {
        s.drag_as_equation = 1;
        s.number_for_analysis(1);
    }
    auto* t = first_of_kind<tangent_at_point_term>(c.chain_kind);
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_EQ(t->a, a);
    EXPECT_EQ(t->b, b) << "the curve goes into the B place";
    EXPECT_EQ(t->c, line);
    EXPECT_EQ(t->ab, ab);
    EXPECT_EQ(t->ac, ac);
    EXPECT_EQ(t->bc, bc);
    // The second coincidence carries the chain mark while numbering: it
    // starts no second chain and keeps a row of its own.
    int chains = 0;
    s.active_terms.for_each([&](node_link* n) {
        const int k = static_cast<constraint_term*>(n)->kind();
        chains += k == 7 || k == 10 || k == 11;
    });
    EXPECT_EQ(chains, 1);
    EXPECT_EQ(active_kinds().size(), 3u);
    expect_no_marks();
}

INSTANTIATE_TEST_SUITE_P(kinds, tangent_chain,
                         ::testing::Values(chain_case{"circle_analysis", ZEM_CIRCLE, false, 7},
                                           chain_case{"circle_solve", ZEM_CIRCLE, true, 7},
                                           chain_case{"ellipse_solve", ZEM_ELLIPSE, true, 10},
                                           chain_case{"ellipse_analysis", ZEM_ELLIPSE, false, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(pattern_search, a_coincidence_with_the_chain_mark_starts_no_chain)
{
    g_node* a = point_at(0.0, 1.0);
    g_node* b = circle_at(0.0, 0.0, 1.0);
    g_node* line = line_at(-2.0, 1.0, 1.0, 0.0);
    d_node* ab = link(a, b, ZEM_COINCIDENT);
    d_node* ac = link(a, line, ZEM_COINCIDENT);
    d_node* bc = link(b, line, ZEM_TANGENT);
    gather({a, b, line}, {ab, ac, bc});
    numeric_subsystem& s = subsystem();
    s.set_up_entries();
    incidence_entry* at_a = ab->first_entry->node() == a ? ab->first_entry : ab->first_entry->partner;
    {
        node_mark skip, chain;
        ab->marks |= chain.bit();
        EXPECT_EQ(s.make_tangent_chain_term(at_a, 0, skip.bit(), chain.bit()), nullptr);
        EXPECT_TRUE(s.active_terms.empty());
        ab->marks &= ~chain.bit();
        constraint_term* t = s.make_tangent_chain_term(at_a, 0, skip.bit(), chain.bit());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->kind(), 7);
        EXPECT_NE(ab->marks & chain.bit(), 0u);
        EXPECT_NE(ac->marks & chain.bit(), 0u);
        t->release_mark(chain.bit());
        skip.release();
        chain.release();
    }
    expect_no_marks();
}

// A mirrored about the axis x = 0 is A', B is B': the point A on B has no
// tangency at its side, but A' on B' also lies on a line C' touching B'. The
// chain of A-B is found through the mirror and built on the part's own
// constraints at the mirror side.
TEST_F(pattern_search, a_chain_only_on_the_mirror_side_is_built_on_the_mirror_constraints)
{
    g_node* axis = line_at(0.0, 0.0, 0.0, 1.0);
    g_node* a = point_at(3.0, 1.0);
    g_node* b = circle_at(3.0, 0.0, 1.0);
    g_node* a2 = point_at(-3.0, 1.0);
    g_node* b2 = circle_at(-3.0, 0.0, 1.0);
    g_node* c2 = line_at(-5.0, 1.0, 1.0, 0.0);
    int label = 0;
    for (g_node* g : {axis, a, b, a2, b2, c2})
        g->identical_label = ++label;
    auto* points = new symmetric_d_node(nullptr, a, a2, axis, &core()->d_node_list, nullptr);
    points->reset();
    auto* circles = new symmetric_d_node(nullptr, b, b2, axis, &core()->d_node_list, nullptr);
    circles->reset();
    auto* ps = static_cast<symmetry_node*>(points->symmetry);
    auto* cs = static_cast<symmetry_node*>(circles->symmetry);
    ASSERT_NE(ps, nullptr);
    ASSERT_NE(cs, nullptr);
    d_node* ab = link(a, b, ZEM_COINCIDENT);
    d_node* ab2 = link(a2, b2, ZEM_COINCIDENT);
    d_node* ac2 = link(a2, c2, ZEM_COINCIDENT);
    d_node* bc2 = link(b2, c2, ZEM_TANGENT);
    gather({axis, a, b, a2, b2, c2}, {ab, ab2, ac2, bc2, ps->first_edge, ps->second_edge, ps->axis_edge,
                                      cs->first_edge, cs->second_edge, cs->axis_edge});
    numeric_subsystem& s = subsystem();
    s.set_up_entries();
    ASSERT_EQ(b->mirror_about(axis), b2);
    incidence_entry* at_a = ab->first_entry->node() == a ? ab->first_entry : ab->first_entry->partner;
    {
        node_mark skip, chain;
        constraint_term* found = s.make_tangent_chain_term(at_a, 0, skip.bit(), chain.bit());
        ASSERT_NE(found, nullptr);
        ASSERT_EQ(found->kind(), 7);
        auto* t = static_cast<tangent_at_point_term*>(found);
        EXPECT_EQ(t->a, a2);
        EXPECT_EQ(t->b, b2);
        EXPECT_EQ(t->c, c2);
        EXPECT_EQ(t->ab, ab2);
        EXPECT_EQ(t->ac, ac2);
        EXPECT_EQ(t->bc, bc2);
        t->release_mark(chain.bit());
        skip.release();
        chain.release();
    }
    expect_no_marks();
}

TEST_F(pattern_search, a_tangency_elsewhere_or_a_missing_coincidence_gives_no_chain)
{
    // The line touches the circle but A is on the circle only: no chain.
    g_node* a = point_at(0.0, 1.0);
    g_node* b = circle_at(0.0, 0.0, 1.0);
    g_node* line = line_at(-2.0, 1.0, 1.0, 0.0);
    d_node* ab = link(a, b, ZEM_COINCIDENT);
    d_node* bc = link(b, line, ZEM_TANGENT);
    gather({a, b, line}, {ab, bc});
    numeric_subsystem& s = subsystem();
    s.number_for_solving(1);
    EXPECT_EQ(active_kinds(), (std::vector<int>{1, 1}));
    expect_no_marks();
}

// Through SOLV with numerical solving on: the K3,3 framework (which the
// numeric solver places) with the distance between A2 and B2 (points 1 and
// 4) given another way. Collinear: A2 and B2 also lie on a free line held by
// an angle to a fixed line, in place of the distance A3-B3. Tangent: a free
// circle about B2 holds A2, and a free line through A2 and B3 touches the
// circle at A2 (B3 drawn where that holds).
enum class pattern_sketch { collinear, tangent };

class pattern_terms_through_solv : public ::testing::TestWithParam<pattern_sketch> {};

TEST_P(pattern_terms_through_solv, a_numeric_part_holding_the_pattern_solves)
{
    const bool collinear = GetParam() == pattern_sketch::collinear;
    sketch_builder sketch;
    SOLVuseNumericalSolving(sketch.system, 1);
    double drawn[6][2] = {{0.0, 0.0}, {7.3, 1.1}, {2.2, 8.9}, {9.7, 6.4}, {-3.1, 5.2}, {5.5, -4.3}};
    if (!collinear) {
        drawn[5][0] = 5.25;
        drawn[5][1] = -4.1;
    }
    auto length = [&](int a, int b) {
        // A little off the drawing so that the solver has to move.
        return std::hypot(drawn[a][0] - drawn[b][0], drawn[a][1] - drawn[b][1]) * 1.01;
    };
    std::vector<g_node*> p;
    for (const auto& d : drawn)
        p.push_back(sketch.add_point(d[0], d[1]));
    sketch.fix(p[0]);
    sketch.fix(p[3]);
    std::vector<d_node*> ds;
    std::vector<std::pair<int, int>> ends;
    for (int a = 0; a < 3; ++a)
        for (int b = 3; b < 6; ++b) {
            if ((a == 0 && b == 3) || (collinear ? a == 2 && b == 5 : a == 1 && b == 4))
                continue;
            ends.push_back({a, b});
            ds.push_back(sketch.distance(p[a], p[b], length(a, b)));
        }
    const double ux = drawn[4][0] - drawn[1][0], uy = drawn[4][1] - drawn[1][1];
    std::vector<constraint_node*> extra;
    if (collinear) {
        g_node* l = sketch.add_line(drawn[1][0], drawn[1][1] + 0.05, ux, uy);
        g_node* axis = sketch.add_line(0.0, -10.0, 1.0, 0.0);
        sketch.fix(axis);
        extra.push_back(sketch.constrain(ZEM_COINCIDENT, p[1], l));
        extra.push_back(sketch.constrain(ZEM_COINCIDENT, p[4], l));
        const double angle = std::atan2(uy, ux);
        extra.push_back(sketch.angle(axis, l, angle < 0 ? angle + 2 * M_PI : angle));
    } else {
        g_node* k = sketch.add_circle(drawn[4][0] + 0.1, drawn[4][1], std::hypot(ux, uy));
        g_node* l = sketch.add_line(drawn[1][0] + 0.1, drawn[1][1], -uy, ux);
        extra.push_back(sketch.constrain(ZEM_CONCENTRIC, p[4], k));
        extra.push_back(sketch.constrain(ZEM_COINCIDENT, p[1], k));
        extra.push_back(sketch.constrain(ZEM_COINCIDENT, p[1], l));
        extra.push_back(sketch.constrain(ZEM_COINCIDENT, p[5], l));
        extra.push_back(sketch.constrain(ZEM_TANGENT, k, l));
    }
    for (constraint_node* c : extra)
        ASSERT_NE(c, nullptr);
    sketch.evaluate();
    for (std::size_t k = 0; k < ds.size(); ++k) {
        const point& a = sketch.record<point>(ends[k].first);
        const point& b = sketch.record<point>(ends[k].second);
        EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), length(ends[k].first, ends[k].second), 1e-8) << k;
        EXPECT_EQ(sketch.status(ds[k]), D_SOLVED) << k;
    }
    const point& a2 = sketch.record<point>(1);
    const point& b2 = sketch.record<point>(4);
    const line& placed = sketch.record<line>(collinear ? 6 : 7);
    EXPECT_NEAR((a2.x - placed.x) * placed.uy - (a2.y - placed.y) * placed.ux, 0.0, 1e-8);
    if (collinear) {
        EXPECT_NEAR((b2.x - placed.x) * placed.uy - (b2.y - placed.y) * placed.ux, 0.0, 1e-8);
    } else {
        const circle& k = sketch.record<circle>(6);
        const point& b3 = sketch.record<point>(5);
        EXPECT_NEAR((b3.x - placed.x) * placed.uy - (b3.y - placed.y) * placed.ux, 0.0, 1e-8);
        EXPECT_NEAR(std::hypot(a2.x - k.x, a2.y - k.y), k.radius, 1e-8);
        EXPECT_NEAR(std::hypot(b2.x - k.x, b2.y - k.y), 0.0, 1e-8);
        // The line touches the circle at A2: the radius to A2 is across it.
        EXPECT_NEAR((a2.x - k.x) * placed.ux + (a2.y - k.y) * placed.uy, 0.0, 1e-8);
    }
}

INSTANTIATE_TEST_SUITE_P(patterns, pattern_terms_through_solv,
                         ::testing::Values(pattern_sketch::collinear, pattern_sketch::tangent),
                         [](const auto& info) {
                             return std::string(info.param == pattern_sketch::collinear ? "collinear" : "tangent");
                         });

}  // namespace
