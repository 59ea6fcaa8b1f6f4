// The kinds of merge pass: the constraints each counts as edges, the pairs
// each may cut, and the per-class decomposition of the reference-class pass.

#include "merge_fixture.h"

#include "analysis/merge_graph3.h"
#include "analysis/merge_pass3.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"
#include "model/set_g_node3.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Fixture for the tests of pass kinds. The passes it makes work on the fixture's own constraints
// and geometries, so a test that loops over rows empties those lists at the end of each row.
class MergePassKinds3 : public graph_test {
public:
    // Appends the record first and builds the set on the address of that new last element. The
    // caller gets a raw pointer and does not delete it; the rows that use a set finish with
    // geometries.delete_all().
    set_g_node3* set()
    {
        records.emplace_back(ZEM3_SET);
        return new set_g_node3(&records.back(), &geometries, 0);
    }
    // Makes a pass by its kind letter. The four null arguments stand where the test that calls
    // run() hands over its two node lists and two pointer stacks, so passes from here are used for
    // decomposing and for single questions only.
    std::unique_ptr<merge_pass3> make(char kind, std::uint32_t mark)
    {
        switch (kind) {
        case 'b':
            return std::make_unique<merge_pass3_b>(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr,
                                                   mark);
        case 'c':
            return std::make_unique<merge_pass3_c>(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr,
                                                   mark);
        case 'd':
            return std::make_unique<merge_pass3_d>(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr,
                                                   mark);
        // Takes 'a' and also any letter without a case. A mistyped kind, or 'e', would quietly
        // test the full pass, which is why the label pass is constructed directly in the tests
        // below.
        default:
            return std::make_unique<merge_pass3_a>(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr,
                                                   mark);
        }
    }
    // Searches the edges of the pass's components for one whose entry belongs to this very
    // constraint, compared by address. Edges without an entry stand for no constraint and are
    // passed over, so the null test has to come first.
    static bool holds_constraint(const merge_pass3& pass, const d_node* d)
    {
        for (const auto& c : pass.components())
            for (const merge_edge3* e : c->edges)
                if (e->entry && e->entry->constraint == d)
                    return true;
        return false;
    }
};

// Asks the same question twice: accepts_constraint must give the expected answer, and the
// decomposition must then hold or leave out the constraint accordingly. A pass whose predicate and
// graph building disagree fails here.
TEST_F(MergePassKinds3, WhichConstraintsAreEdges)
{
    struct row {
        const char* name;
        char kind;
        int type;
        bool in_one_set;
        // Expected both as the answer of accepts_constraint and as the presence of the constraint
        // in the components.
        bool edge;
    };
    const row rows[] = {
        {"the full pass takes an angle", 'a', ZEM3_ANGLE, false, true},
        {"the position-only pass does not", 'b', ZEM3_ANGLE, false, false},
        {"nor a parallel", 'b', ZEM3_PARALLEL, false, false},
        {"it takes an angle inside one set", 'b', ZEM3_ANGLE, true, true},
        {"it takes a distance", 'b', ZEM3_DISTANCE, false, true},
        {"the class pass does not take an angle", 'c', ZEM3_ANGLE, false, false},
        {"it takes one inside one set", 'c', ZEM3_ANGLE, true, true},
        {"the reference-class pass without a reference takes an angle", 'd', ZEM3_ANGLE, false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        node_mark3 mark;
        g_node* a = line({0, 0, 0}, {1, 0, 0});
        g_node* b = line({0, 1, 0}, {0, 1, 0});
        // With both lines in one set the constraint is internal to that set. This turns the answer
        // for an angle from no to yes in the position-only and class passes.
        if (r.in_one_set) {
            set_g_node3* s = set();
            s->join_set(a);
            s->join_set(b);
        }
        d_node* d = join(a, b, r.type, 0.5);
        auto pass = make(r.kind, mark.bit());
        EXPECT_EQ(pass->accepts_constraint(d), r.edge ? 1 : 0);
        pass->decompose_graph(a, mark.bit());
        EXPECT_EQ(holds_constraint(*pass, d), r.edge);
        // The component edges point at the constraint's entries, so the pass is reset before the
        // constraint is changed and deleted; the pass object itself lives on until the end of the
        // row.
        pass->reset();
        d->set_status(0);  // a status word of 0 is never an edge
        EXPECT_EQ(pass->accepts_constraint(d), 0);
        constraints.delete_all();
        geometries.delete_all();
    }
}

// No constraint is made here: the answer has to come from the types of the two nodes and their
// rigid classes alone.
TEST_F(MergePassKinds3, WhichPairsMayBeCut)
{
    struct row {
        const char* name;
        char kind;
        int first, second;
        bool same_class;
        int answer;
    };
    const row rows[] = {
        {"full: two points", 'a', ZEM3_POINT, ZEM3_POINT, false, 1},
        {"full: a line and a plane", 'a', ZEM3_LINE, ZEM3_PLANE, false, 1},
        {"full: two lines of one rigid class", 'a', ZEM3_LINE, ZEM3_LINE, true, 0},
        {"full: a circle never", 'a', ZEM3_CIRCLE, ZEM3_POINT, false, 0},
        {"position: a point and a plane", 'b', ZEM3_POINT, ZEM3_PLANE, false, 1},
        {"position: a line and a plane", 'b', ZEM3_LINE, ZEM3_PLANE, false, 1},
        {"position: two planes never", 'b', ZEM3_PLANE, ZEM3_PLANE, false, 0},
        {"position: a sphere never", 'b', ZEM3_SPHERE, ZEM3_POINT, false, 0},
        {"position: two lines", 'b', ZEM3_LINE, ZEM3_CYLINDER, false, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        node_mark3 mark;
        g_node* a = add(r.first, {0, 0, 0}, {1, 0, 0});
        g_node* b = add(r.second, {0, 2, 0}, {0, 0, 1});
        // Label slot 1 is the rigid class and slot 0 the connection label. The first node is in
        // class 1, the second in class 1 or 2, so both nodes have a class in each row.
        a->geometry.set_label(1, 1);
        b->geometry.set_label(1, r.same_class ? 1 : 2);
        auto pass = make(r.kind, mark.bit());
        EXPECT_EQ(pass->can_cut_pair(a, b), r.answer);
        // The shared mark word may hold nothing but the bit taken by this row. A scratch bit that
        // can_cut_pair took and did not give back would show up here.
        EXPECT_EQ(node_mark3::word() & ~mark.bit(), 0u);
        geometries.delete_all();
    }
}

TEST_F(MergePassKinds3, TheReferenceClassPassDecomposesOnlyClassesOfSeveralMembers)
{
    struct row {
        const char* name;
        // Rigid class of each of the three lines, in order; 0 means no class.
        int classes[3];
        int pieces;  // base decompositions run
    };
    const row rows[] = {
        {"one member in each class: nothing decomposed", {1, 2, 3}, 0},
        {"two members in class 1: one piece", {1, 1, 2}, 1},
        {"two members in class 2: one piece", {2, 1, 2}, 1},
        {"no class numbers: nothing", {0, 0, 0}, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        node_mark3 pass_mark, run;  // the pass's own mark and the run's
        g_node* n[3] = {line({0, 0, 0}, {1, 0, 0}), line({0, 1, 0}, {1, 0, 0}), line({0, 0, 1}, {0, 1, 0})};
        for (int i = 0; i < 3; ++i)
            n[i]->geometry.set_label(1, r.classes[i]);
        // The two distances make a chain 0-1-2, so a pass started at the first line can reach all
        // three. In the row {2, 1, 2} the two members of class 2 are the ends of the chain, with
        // the single member of class 1 between them, and that still counts as one piece.
        join(n[0], n[1], ZEM3_DISTANCE, 1.0);
        join(n[1], n[2], ZEM3_DISTANCE, 1.0);
        auto pass = make('d', pass_mark.bit());
        pass->decompose(n[0], run.bit());
        // Even where the count is 0, the loop below expects the run mark on all three lines.
        EXPECT_EQ(pass->decompositions(), r.pieces);
        for (g_node* g : n)
            EXPECT_EQ(g->has_mark(run.bit()), 1);  // the piece has had its turn
        EXPECT_EQ(node_mark3::word() & ~(run.bit() | pass_mark.bit()), 0u);
        constraints.delete_all();
        geometries.delete_all();
    }
    // A node with nothing but detached entries only takes the run mark.
    node_mark3 run;
    g_node* alone = point({0, 0, 0});
    // Here one bit serves both as the pass's own mark and as the mark of the run, unlike in the
    // rows above.
    auto pass = make('d', run.bit());
    pass->decompose(alone, run.bit());
    EXPECT_EQ(alone->has_mark(run.bit()), 1);
    EXPECT_EQ(pass->decompositions(), 0);
}

// Calls attachment_flag on a component built by hand, without any decomposition. For the full pass
// the first row gives 0, and the four after it each spoil it in one respect: a point, a shared
// class, two fixed nodes, or a distance in the bond.
TEST_F(MergePassKinds3, WhatASplitComponentRecordsAboutItsPair)
{
    struct row {
        const char* name;
        char kind;
        int first, second;
        bool same_class;
        bool both_fixed;
        bool bond_with_distance;  // the component is a bond of one distance
        int flag;
    };
    const row rows[] = {
        {"full: two free lines of two classes, no mix", 'a', ZEM3_LINE, ZEM3_LINE, false, false, false, 0},
        {"full: a point is no line", 'a', ZEM3_POINT, ZEM3_LINE, false, false, false, 1},
        {"full: two lines of one class", 'a', ZEM3_LINE, ZEM3_LINE, true, false, false, 1},
        {"full: two known lines", 'a', ZEM3_LINE, ZEM3_CYLINDER, false, true, false, 1},
        {"full: a bond of a distance", 'a', ZEM3_LINE, ZEM3_LINE, false, false, true, 1},
        {"position: two lines of one class are related", 'b', ZEM3_LINE, ZEM3_LINE, true, false, true, 0},
        {"position: two points are related", 'b', ZEM3_POINT, ZEM3_POINT, false, false, true, 0},
        {"position: a line and an unpaired plane", 'b', ZEM3_LINE, ZEM3_PLANE, false, false, false, 1},
        {"position: two lines of two classes, positional mix", 'b', ZEM3_LINE, ZEM3_LINE, false, false, true, 1},
        {"position: two lines of two classes, no mix", 'b', ZEM3_LINE, ZEM3_LINE, false, false, false, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        node_mark3 mark;
        g_node* a = add(r.first, {0, 0, 0}, {1, 0, 0});
        g_node* b = add(r.second, {0, 2, 0}, {0, 1, 0});
        a->geometry.set_label(1, 1);
        b->geometry.set_label(1, r.same_class ? 1 : 2);
        if (r.both_fixed) {
            a->toggle_fixed();
            b->toggle_fixed();
        }
        // The distance joins the two nodes in each row, but the component holds it only when
        // bond_with_distance is set. Rows without it hand over an empty component, so the flag
        // must depend on the component's edges and not on what else ties the pair.
        d_node* d = join(a, b, ZEM3_DISTANCE, 2.0);
        merge_candidate3 bond(merge_candidate3::bond, merge_candidate3::split);
        // Lives on the row's stack; the bond keeps only its address, so both must stay in scope
        // until attachment_flag has returned.
        merge_edge3 edge;
        edge.entry = d->first_end;
        if (r.bond_with_distance)
            bond.edges.push_back(&edge);
        auto pass = make(r.kind, mark.bit());
        EXPECT_EQ(pass->attachment_flag(&bond, nullptr, a, b), r.flag);
        constraints.delete_all();
        geometries.delete_all();
    }
}

// A body (a line of label 1, a plane of its rigid class) and points: S tied
// to the body and to A, A to B, B and C to each other and to the body. What
// hangs between one ordinary node and the body is split off with the pair
// (that node, the body): C between B and the body (with B's own tie to the
// body as a bond beside it), B with C between A and the body.
TEST_F(MergePassKinds3, TheLabelPassSplitsOffWhatHangsBetweenANodeAndTheBody)
{
    node_mark3 mark, run;
    const label_body body = make_label_body(*this, true);
    g_node *l = body.line, *p = body.plane, *s = body.s, *a = body.a, *b = body.b, *c = body.c;
    const d_node *ab = body.ab, *bc = body.bc, *cl = body.cl, *bp = body.bp;
    label_probe pass(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr, mark.bit());
    // Must come before the questions and the decomposition below. decompose_graph is called
    // directly, so the body is the one set here.
    pass.with_body(l);
    EXPECT_EQ(pass.is_reference_node(l), 1);
    // The plane is not the reference itself; it belongs to the body through its rigid class 1,
    // which it shares with the line.
    EXPECT_EQ(pass.is_reference_node(p), 1);
    EXPECT_EQ(pass.is_reference_node(a), 0);
    // The splits are checked by position further down, and the order expected there is the one for
    // a start at S.
    pass.decompose_graph(s, run.bit());
    struct found {
        // The ordinary end of the pair; the other end lies in the body.
        const g_node* end;
        int type;
        std::vector<const d_node*> real;
    };
    std::vector<found> splits;
    for (const auto& k : pass.components()) {
        if (k->attachment != merge_candidate3::split)
            continue;
        // The first edge of a split component is the virtual edge that replaces the rest of the
        // graph. Its twin lies on the other side of the cut, and the twin's two ends are the pair.
        const merge_edge3* t = k->first_edge()->twin;
        ASSERT_NE(t, nullptr);
        // Each call gives 0 or 1, so the sum counts the ends in the body. Exactly one is required,
        // and the choice of the ordinary end below relies on it.
        const int refs = pass.is_reference_vertex(t->source) + pass.is_reference_vertex(t->target);
        EXPECT_EQ(refs, 1);
        found f{pass.is_reference_vertex(t->source) ? t->target->node : t->source->node, k->type, {}};
        for (const merge_edge3* e : k->edges)
            if (e->entry)
                f.real.push_back(e->entry->constraint);
        splits.push_back(f);
    }
    ASSERT_EQ(splits.size(), 3u);
    using list = std::vector<const d_node*>;
    // Inner pieces come before the outer one. B-C and C-line form the path from B to the body, and
    // B-plane is a second connection of the same pair. Both are then replaced by virtual edges, so
    // the piece cut off at A has A-B as its only real constraint.
    EXPECT_EQ(splits[0].end, b);
    EXPECT_EQ(splits[0].real, (list{bc, cl}));
    EXPECT_EQ(splits[1].end, b);
    EXPECT_EQ(splits[1].type, merge_candidate3::bond);
    EXPECT_EQ(splits[1].real, (list{bp}));
    EXPECT_EQ(splits[2].end, a);
    EXPECT_EQ(splits[2].real, (list{ab}));
    pass.reset();
    // The run mark stays on the nodes after the decomposition, so the test takes it off itself.
    for (g_node* g : {l, p, s, a, b, c})
        g->clear_mark(run.bit());
}

// A body (a line of label 1, a plane of its class) tied to S alone; S, A and B
// form a ring with two distances between B and S. The two are split off as a
// bond between two ordinary nodes, which the label pass merges back: nothing
// Pieces that hang between two nodes of the body (a line L of label 1, a plane
// Q of its class, a second line M of the class for the class pass): the body's
// vertices are leaves counted as one, so every split component's pair has one
// ordinary end and never two in the body; what hangs on the body alone is
// never split off between two of its nodes.
TEST_F(MergePassKinds3, NoSplitComponentsPairLiesInTheBody)
{
    struct row {
        const char* name;
        char kind;
        bool ring;  // P and R tied to each other too
    };
    const row rows[] = {
        {"label pass: two points each on the line and the plane", 'e', false},
        {"label pass: the two points tied to each other", 'e', true},
        {"class pass: two points each on the two lines", 'c', false},
        {"class pass: the two points tied to each other", 'c', true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        node_mark3 mark, run;
        g_node* l = line({0, 0, 0}, {1, 0, 0});
        g_node* m = line({0, 5, 0}, {1, 0, 0});
        g_node* q = plane({0, 0, 3}, {0, 0, 1});
        // Only the first line gets a connection label, while all three nodes share rigid class 1.
        // The node not used by a row, M for the label pass or Q for the class pass, is in the
        // class but has no constraint.
        l->geometry.set_label(0, 1);
        for (g_node* g : {l, m, q})
            g->geometry.set_label(1, 1);
        g_node* p = point({1, 2, 0});
        g_node* s = point({2, 2, 1});
        g_node* other = r.kind == 'e' ? q : m;
        // The ties form a ring P-L-other-S. Were L and the other node ordinary vertices, they
        // would separate P from S and be a pair to cut; this is the cut that must not appear.
        for (g_node* x : {p, s}) {
            join(x, l, ZEM3_DISTANCE, 2.0);
            join(x, other, ZEM3_DISTANCE, 2.0);
        }
        if (r.ring)
            join(p, s, ZEM3_DISTANCE, 1.0);
        std::unique_ptr<merge_pass3> pass;
        if (r.kind == 'e') {
            auto probe = std::make_unique<label_probe>(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr,
                                                       mark.bit());
            probe->with_body(l);
            pass = std::move(probe);
        } else {
            auto probe = std::make_unique<class_probe>(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr,
                                                       mark.bit());
            probe->with_body(l);
            pass = std::move(probe);
        }
        pass->decompose_graph(p, run.bit());
        int splits = 0;
        for (const auto& k : pass->components()) {
            if (k->attachment != merge_candidate3::split)
                continue;
            ++splits;
            const merge_edge3* t = k->first_edge()->twin;
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(pass->is_reference_vertex(t->source) + pass->is_reference_vertex(t->target), 1);
        }
        // Keeps the check in the loop from passing without having run: with P and S tied together
        // at least one split must be found. The rows without that tie may have none.
        if (r.ring) {
            EXPECT_GE(splits, 1);
        }
        pass->reset();
        for (g_node* g : {l, m, q, p, s})
            g->clear_mark(run.bit());
        constraints.delete_all();
        geometries.delete_all();
    }
}

// is cut.
TEST_F(MergePassKinds3, TheLabelPassNeverCutsBetweenTwoOrdinaryNodes)
{
    node_mark3 mark, run;
    // Made without C, so body.c and the constraints bc, cl and bp are null and must not be used
    // here.
    const label_body body = make_label_body(*this, false);
    g_node *l = body.line, *p = body.plane, *s = body.s, *a = body.a, *b = body.b;
    join(s, p, ZEM3_DISTANCE, 1.0);
    // The same distance is joined twice on purpose. The two parallel edges form the bond between B
    // and S; with a single one, S, A and B would be a plain triangle with nothing to split off.
    join(b, s, ZEM3_DISTANCE, 2.0);
    join(b, s, ZEM3_DISTANCE, 2.0);
    {
        label_probe probe(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr, mark.bit());
        probe.with_body(l);
        probe.decompose_graph(s, run.bit());
        int ordinary_pairs = 0;
        for (const auto& k : probe.components()) {
            if (k->attachment != merge_candidate3::split)
                continue;
            const merge_edge3* t = k->first_edge()->twin;
            if (!probe.is_reference_vertex(t->source) && !probe.is_reference_vertex(t->target))
                ++ordinary_pairs;
        }
        // Shows that the decomposition does find the pair of ordinary nodes. The zero composites
        // expected below therefore come from merging it back, not from the pair being absent.
        EXPECT_EQ(ordinary_pairs, 1);
        probe.reset();
    }
    for (g_node* g : {l, p, s, a, b})
        g->clear_mark(run.bit());
    // run() is called below, so this pass gets real lists and stacks in place of the nulls used
    // where a pass only decomposes.
    node_list_holder3 queue{&counters}, third{&counters};
    pointer_stack3 created, result;
    // The plain pass, not the probe: it has to find the body by itself, from the line of label 1
    // and the plane of its class. At least one decomposition shows that it did.
    merge_pass3_e pass(&constraints, &geometries, &queue, &third, &created, &result, mark.bit());
    pass.run();
    EXPECT_GE(pass.decompositions(), 1);
    EXPECT_EQ(pass.composites_made(), 0);
    for (g_node* g : {l, p, s, a, b})
        EXPECT_EQ(g->proxy(0), nullptr);
}

// Uses decompose, which looks for the body itself, rather than decompose_graph with a body set by
// hand. A count of 0 pieces means the pass found no body and skipped the piece.
TEST_F(MergePassKinds3, TheReferenceBodyPassesRunOnlyWhereABodyIsFound)
{
    struct row {
        const char* name;
        char kind;
        bool plane_of_class;  // a plane in the line's rigid class
        bool second_line;     // a second line of the same class
        int pieces;
    };
    const row rows[] = {
        {"label pass: neither a plane of the class nor a point on the axis: skipped", 'e', false, false, 0},
        {"label pass: a plane of the class", 'e', true, false, 1},
        {"class pass: one line in the class: skipped", 'c', false, false, 0},
        {"class pass: two lines of one class", 'c', false, true, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        node_mark3 mark, run;
        g_node* l = line({0, 0, 0}, {1, 0, 0});
        l->geometry.set_label(0, 1);
        l->geometry.set_label(1, 1);
        // Both points lie off the line's axis, at distances 2 and 3. The first row depends on
        // this, since a point on the axis is another way to get a body.
        g_node* q = point({0, 2, 0});
        g_node* w = point({1, 3, 0});
        join(q, l, ZEM3_DISTANCE, 2.0);
        join(q, w, ZEM3_DISTANCE, 1.0);
        if (r.plane_of_class) {
            g_node* p = plane({0, 0, 3}, {0, 0, 1});
            p->geometry.set_label(1, 1);
            // The second member of the class hangs on W, not on Q, so from the start node Q it is
            // reached only through W or the line.
            join(w, p, ZEM3_DISTANCE, 3.0);
        }
        if (r.second_line) {
            g_node* m = line({0, 5, 0}, {1, 0, 0});
            m->geometry.set_label(1, 1);
            join(w, m, ZEM3_DISTANCE, 2.0);
        }
        std::unique_ptr<merge_pass3> pass;
        if (r.kind == 'e')
            pass = std::make_unique<merge_pass3_e>(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr,
                                                   mark.bit());
        else
            pass = std::make_unique<merge_pass3_c>(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr,
                                                   mark.bit());
        pass->decompose(q, run.bit());
        EXPECT_EQ(pass->decompositions(), r.pieces);
        EXPECT_EQ(node_mark3::word() & ~(run.bit() | mark.bit()), 0u);
        // Goes through the whole list because the optional plane and second line are out of scope
        // by now. The cast requires that the list holds nothing but node_link3 objects.
        geometries.for_each([&](node_link* n) { static_cast<node_link3*>(n)->clear_mark(run.bit()); });
        constraints.delete_all();
        geometries.delete_all();
    }
}

}  // namespace
