// Queue weights, pair and triple weights, distance levels of the
// minimum-move mode and the degenerate three-constraint test, on sketches
// built through the SOLV exports.

#include "constructive/placement/pair_weights.h"
#include "constructive/resolve/degenerate_triple.h"
#include "constructive/resolve/resolve_analysis.h"
#include "constructive_resolve_fixture.h"
#include "model/incidence.h"

#include <vector>

using resolve_test::resolve_sketch;

namespace {

// Checks the numbers that rank nodes and constraint pairs for placement, and the tests that reject
// a degenerate set of three. Pair and triple weights are computed from positions alone, with no
// constraint or analysis behind them. Queue weights, distance levels and degenerate triples read
// real constraints, so those tests build the sketch, call analyse() and then hold the context
// guard for the direct calls. Where a function wants a constraint as seen from one node, entry_at
// turns the constraint into that node's entry.
class resolve_weights : public resolve_sketch {
protected:
    placement_constraint record_of(g_node* moving, g_node* solved)
    {
        // Only the two ends are filled in; the pair weight is expected to need nothing else from
        // the record in these cases.
        placement_constraint r;
        r.moving = moving->frustum();
        r.solved = solved->frustum();
        return r;
    }
    double weigh(g_node* x, g_node* a, g_node* b)
    {
        system_context_guard guard(state());
        return pair_weight(record_of(x, a), record_of(x, b));
    }
    // The entry of d at g.
    static incidence_entry* entry_at(d_node* d, g_node* g)
    {
        incidence_entry* e = d->first_entry;
        // When the first entry does not belong to g, its partner is returned unchecked, so g must
        // be one of the two ends of d.
        return e->owner_list()->owner == g ? e : e->partner;
    }
};

TEST_F(resolve_weights, pair_weights_from_the_constraint_normals)
{
    g_node* x = point_at(0.0, 0.0);
    g_node* l = line_at(0.0, 0.0, 1.0, 0.0);
    struct case_ {
        const char* what;
        g_node* moving;
        g_node* a;
        g_node* b;
        double weight;
    };
    // For the point x at the origin the results match the sine between the directions to the
    // partners: (5, 0) and (0, 5) give 1, (5, 0) and (-3, 0) give 0, and a partner on x has no
    // direction and gives 0. For the line it is the offset along it that counts: (0, 1) and (5, 1)
    // give 1, (2, 1) and (2, 5) give 0. An ellipse partner yields 2.0, above the other rows.
    const case_ cases[] = {
        {"point, partners at right angles", x, point_at(5.0, 0.0), point_at(0.0, 5.0), 1.0},
        {"point, partners on one line through it", x, point_at(5.0, 0.0), point_at(-3.0, 0.0), 0.0},
        {"point, a partner on it", x, point_at(0.0, 0.0), point_at(0.0, 5.0), 0.0},
        {"point, two lines crossing square", x, line_at(0.0, 1.0, 1.0, 0.0), line_at(1.0, 0.0, 0.0, 1.0), 1.0},
        {"line, two coincident point partners", l, point_at(3.0, 2.0), point_at(3.0, 2.0), 0.0},
        {"line, two points along it", l, point_at(0.0, 1.0), point_at(5.0, 1.0), 1.0},
        {"line, two points across it", l, point_at(2.0, 1.0), point_at(2.0, 5.0), 0.0},
        {"line, a point and a set", l, point_at(2.0, 1.0), add<set_record>(), 0.0},
        {"line, a point and an ellipse", l, point_at(2.0, 1.0), add<ellipse>(0.0, 9.0, 1.0, 0.0, 4.0, 2.0), 2.0},
    };
    for (const case_& c : cases)
        EXPECT_NEAR(weigh(c.moving, c.a, c.b), c.weight, 1e-12) << c.what;
}

TEST_F(resolve_weights, a_point_weighed_against_an_ellipse_uses_the_curve_normal)
{
    g_node* x = point_at(10.0, 0.0);
    g_node* e = add<ellipse>(0.0, 0.0, 1.0, 0.0, 4.0, 2.0);
    // The curve normal facing x = (10, 0) runs along the x axis. A partner straight above at (10,
    // 5) is square to it and gives 1; one at (20, 0) lies on the same axis and gives 0.
    EXPECT_NEAR(weigh(x, e, point_at(10.0, 5.0)), 1.0, 1e-9);
    EXPECT_NEAR(weigh(x, e, point_at(20.0, 0.0)), 0.0, 1e-9);
}

TEST_F(resolve_weights, a_triple_weighs_nothing_whatever_the_geometry)
{
    g_node* x = point_at(0.0, 0.0);
    g_node* p = point_at(1.0, 0.0);
    g_node* l = line_at(0.0, 1.0, 1.0, 0.0);
    system_context_guard guard(state());
    EXPECT_EQ(triple_weight(x->frustum(), p->frustum(), 0, p->frustum(), 1, l->frustum(), 0), 0.0);
    EXPECT_EQ(triple_weight(x->frustum(), l->frustum(), 1, l->frustum(), 1, l->frustum(), 1), 0.0);
}

TEST_F(resolve_weights, queue_weights_by_usable_constraint_count)
{
    g_node* x = point_at(0.0, 0.0);
    g_node* a = fixed(point_at(5.0, 0.0));
    g_node* b = fixed(point_at(0.0, 5.0));
    constrain(ZEM_DISTANCE, 5.0, x, a);
    constrain(ZEM_DISTANCE, 5.0, x, b);
    analyse();
    system_context_guard guard(state());
    // The state is written by hand instead of being found through status(), so the weight is
    // checked apart from the resolve answer.
    x->solve_state = 4;
    compute_node_resolve_weight(x);
    // Two usable constraints are weighed as a pair: directions (5, 0) and (0, 5) are at right
    // angles, the same 1.0 as in the first row of the pair table.
    EXPECT_NEAR(x->resolve_weight, 1.0, 1e-12);

    // Five usable constraints keep the earlier weight; one gives 2.0.
    g_node* y = point_at(0.0, 0.0);
    for (int i = 0; i < 5; ++i)
        constrain(ZEM_DISTANCE, 5.0, y, fixed(point_at(5.0 + i, 1.0)));
    g_node* z = point_at(0.0, 0.0);
    constrain(ZEM_DISTANCE, 5.0, z, a);
    // 7.5 is a marker. Finding exactly this value afterwards shows that the function left the
    // field alone.
    y->resolve_weight = 7.5;
    y->solve_state = 0;
    compute_node_resolve_weight(y);
    EXPECT_EQ(y->resolve_weight, 7.5);
    z->solve_state = 4;
    compute_node_resolve_weight(z);
    EXPECT_EQ(z->resolve_weight, 2.0);
}

TEST_F(resolve_weights, two_perpendiculars_in_a_chain_bring_the_level_back)
{
    g_node* a = line_at(0.0, 0.0, 1.0, 0.0);
    g_node* b = line_at(0.0, 0.0, 0.0, 1.0);
    g_node* c = line_at(0.0, 3.0, 1.0, 0.0);
    g_node* p = point_at(0.0, 7.0);
    constrain(ZEM_PERPENDICULAR, 0.0, a, b);
    constrain(ZEM_PERPENDICULAR, 0.0, b, c);
    constrain(ZEM_DISTANCE, 4.0, c, p);
    g_node* f = fixed(point_at(1.0, 1.0));
    constrain(ZEM_DISTANCE, 1.0, a, f);
    analyse();
    system_context_guard guard(state());
    // The walk starts with a at 3. Crossing to b adds one, the second perpendicular makes c
    // parallel to a again and returns it to 3, and the distance from c to p adds one to give 4.
    a->assign_distance_level(3, nullptr, 0);
    EXPECT_EQ(a->level, 3);
    EXPECT_EQ(b->level, 4);
    EXPECT_EQ(c->level, 3);
    EXPECT_EQ(p->level, 4);
    EXPECT_EQ(f->level, -1);  // fixed geometry is skipped
    EXPECT_EQ(a->resolve_weight, 0.0);
    // From (0, 7) to a's line y = 0 is 7; measured from the neighbour c at y = 3 it would be 4.
    EXPECT_NEAR(p->resolve_weight, 7.0, 1e-9);  // measured from the reference
}

TEST_F(resolve_weights, an_abort_stops_the_level_walk)
{
    g_node* chain[8];
    for (int i = 0; i < 8; ++i) {
        chain[i] = point_at(i, 0.0);
        if (i)
            constrain(ZEM_DISTANCE, 1.0, chain[i - 1], chain[i]);
    }
    analyse();
    // Counting starts from the polls already used by analyse(), so the third poll from here
    // answers 1. The walk has to poll at least that often before it reaches chain[7], or the last
    // level would be set.
    resolve_test::abort_from = resolve_test::polls + 3;
    {
        system_context_guard guard(state());
        chain[0]->assign_distance_level(1, nullptr, 0);
    }
    EXPECT_EQ(chain[0]->level, 1);
    EXPECT_EQ(chain[7]->level, -1);
    resolve_test::abort_from = 0;
}

TEST_F(resolve_weights, degenerate_triples)
{
    g_node* x = point_at(0.0, 0.0);
    g_node* p[3] = {fixed(point_at(5.0, 0.0)), fixed(point_at(0.0, 5.0)), fixed(point_at(-5.0, 1.0))};
    d_node* d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = constrain(ZEM_DISTANCE, 5.0, x, p[i]);
    // q is a node of its own but coincides with p[1], so d[1] and to_q tie x to the same place
    // through different constraints.
    g_node* q = point_at(0.0, 5.0);
    constrain(ZEM_COINCIDENT, 0.0, q, p[1]);
    d_node* to_q = constrain(ZEM_DISTANCE, 5.0, x, q);
    g_node* e = add<ellipse>(20.0, 0.0, 1.0, 0.0, 4.0, 2.0);
    d_node* to_curve = constrain(ZEM_DISTANCE, 5.0, x, e);
    g_node* c = add<circle>(0.0, 0.0, 5.0);
    g_node* c2 = add<circle>(9.0, 9.0, 5.0);
    g_node* c3 = add<circle>(3.0, 4.0, 1.0);
    g_node* a = point_at(3.0, 4.0);
    d_node* equal = constrain(ZEM_EQUAL_RADIUS, 0.0, c, c2);
    d_node* c_a = constrain(ZEM_DISTANCE, 1.0, c, a);
    d_node* c_c3 = constrain(ZEM_DISTANCE, 1.0, c, c3);
    // Puts a and c3 under one concentric label, so c_a and c_c3 lead to a shared far centre.
    constrain(ZEM_CONCENTRIC, 0.0, a, c3);
    g_node* k = add<circle>(0.2, 0.3, 4.0);
    d_node* k_p[3];
    for (int i = 0; i < 3; ++i)
        k_p[i] = constrain(ZEM_DISTANCE, 1.0, k, p[i]);
    analyse();
    ASSERT_TRUE(q->same_concentric_label(p[1]));
    ASSERT_TRUE(a->same_concentric_label(c3));
    system_context_guard guard(state());
    auto at_x = [&](d_node* n) { return entry_at(n, x); };
    // Three plain distances pass the table, and the configuration step has
    // no three-constraint case for a point (every entry of a point is a
    // centre relation): rejected.
    EXPECT_EQ(triple_is_degenerate(x, at_x(d[0]), at_x(d[1]), at_x(d[2])), 1);
    // A free circle on three rim distances has its configuration: accepted.
    EXPECT_EQ(triple_is_degenerate(k, entry_at(k_p[0], k), entry_at(k_p[1], k), entry_at(k_p[2], k)), 0);
    EXPECT_EQ(triple_is_degenerate(x, at_x(d[0]), at_x(d[1]), at_x(to_q)), 1);
    // The same entries with to_q moved to the front: the verdict must not depend on where the
    // repeated partner stands.
    EXPECT_EQ(triple_is_degenerate(x, at_x(to_q), at_x(d[0]), at_x(d[1])), 1);
    EXPECT_EQ(triple_is_degenerate(x, at_x(d[0]), at_x(d[1]), at_x(to_curve)), 1);
    // An equal radius accepts before any table case: the two far centres
    // share a concentric label.
    EXPECT_EQ(triple_is_degenerate(c, entry_at(equal, c), entry_at(c_a, c), entry_at(c_c3, c)), 0);
}

TEST_F(resolve_weights, coincidences_to_mirror_images_about_the_touched_line_are_degenerate)
{
    g_node* n = add<circle>(0.0, 0.0, 1.0);
    g_node* axis = fixed(line_at(0.0, 0.0, 1.0, 0.0));
    g_node* a = fixed(point_at(2.0, 3.0));
    g_node* b = fixed(point_at(2.0, -3.0));
    g_node* off = fixed(point_at(2.0, -4.0));
    // Mirror positions alone do not make a mirror pair: the symmetry does.
    g_node* placed_mirror = fixed(point_at(5.0, -1.0));
    g_node* placed = fixed(point_at(5.0, 1.0));
    d_node* ca = internal(ZEM_COINCIDENT, n, a);
    d_node* cb = internal(ZEM_COINCIDENT, n, b);
    d_node* coff = internal(ZEM_COINCIDENT, n, off);
    d_node* cp = internal(ZEM_COINCIDENT, n, placed);
    d_node* cm = internal(ZEM_COINCIDENT, n, placed_mirror);
    d_node* cl = internal(ZEM_COINCIDENT, n, axis);
    // This symmetry is what sets a and b apart from placed and placed_mirror, which mirror each
    // other by position only. Creation is asserted because the first expectation below depends on
    // it.
    ASSERT_NE(SOLVadd_d3(system_, record(ZEM_SYMMETRIC, 0.0), a, b, axis), nullptr);
    analyse();
    system_context_guard guard(state());
    EXPECT_EQ(tangent_pair_pattern(n, entry_at(ca, n), entry_at(cb, n), entry_at(cl, n)), 1);
    // (2, -4) is not the image of (2, 3) about y = 0, and no symmetry joins the two.
    EXPECT_EQ(tangent_pair_pattern(n, entry_at(ca, n), entry_at(coff, n), entry_at(cl, n)), 0);
    EXPECT_EQ(tangent_pair_pattern(n, entry_at(cp, n), entry_at(cm, n), entry_at(cl, n)), 0);
}

}  // namespace

namespace {

class resolve_levels : public resolve_sketch {};

TEST_F(resolve_levels, a_long_chain_gets_its_levels)
{
    // The length tests depth: the walk must pass 1999 links in one call without running out of
    // stack.
    const int n = 2000;
    std::vector<g_node*> chain;
    for (int i = 0; i < n; ++i) {
        chain.push_back(point_at(i, 0.0));
        if (i)
            constrain(ZEM_DISTANCE, 1.0, chain[i - 1], chain[i]);
    }
    analyse();
    system_context_guard guard(state());
    chain[0]->assign_distance_level(1, nullptr, 0);
    // Starting at 1 and adding one per link, chain[i] gets level i + 1, so the last node gets n =
    // 2000. Its weight is the distance from chain[0], 1999.
    EXPECT_EQ(chain[n - 1]->level, n);
    EXPECT_NEAR(chain[n - 1]->resolve_weight, n - 1.0, 1e-9);
}

}  // namespace
