// The set tree: blocks of sets joined by constraints, the join fit of one set
// onto another, and the pass that merges sets whose joins fix them.

#include "pipeline_fixture.h"
#include "propagation_fixture.h"

#include "analysis/analysis_services3.h"
#include "analysis/evaluation_pass3.h"
#include "analysis/set_tree3.h"
#include "interface/amConstraint.h"
#include "placement/vector3.h"
#include "model/set_g_node3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class set_tree_graph : public propagation_test {
public:
    set_g_node3* set()
    {
        records.emplace_back(ZEM3_SET);
        return new set_g_node3(&records.back(), &geometries, 0);
    }
    g_node* in(set_g_node3* s, g_node* g)
    {
        s->join_set(g);
        return g;
    }
    // A constraint between members of two sets and its join.
    d_node* joined(g_node* a, g_node* b, int type)
    {
        d_node* d = tie(a, b, type);
        new set_join3(&joins, d->first_end, a->owning_set(), d->second_end(), b->owning_set());
        return d;
    }
    ~set_tree_graph() override { joins.delete_all(); }
    // The join fit of b onto a over the entries must give the answer: a fit
    // record exactly for 1, and otherwise nothing moved (watched stays).
    // Answers whether b was fitted.
    bool fits_as(set_g_node3* b, set_g_node3* a, const std::vector<incidence_entry3*>& entries, int answer,
                 g_node* watched)
    {
        const vector3 start = watched->geometry.position();
        node_list3 fits;
        group_fit3* fit = nullptr;
        EXPECT_EQ(join_fit3(b, a, entries, &fits, &fit), answer);
        EXPECT_EQ(fit != nullptr, answer == 1);
        if (answer != 1) {
            EXPECT_NEAR((watched->geometry.position() - start).length(), 0.0, 1e-12);
        }
        fits.delete_all();
        return answer == 1;
    }
    void TestBody() override {}

    node_list3 joins;
};

class SetTree3 : public set_tree_graph {};

bool coincide(const g_node* a, const g_node* b) { return a->geometry.coincides_with(0, b->geometry, 0) != 0; }

TEST_F(SetTree3, BlocksOfChainsRingsAndDoubleJoins)
{
    struct row {
        const char* name;
        int sets;
        bool ring;
        bool double_first;
        std::vector<std::pair<int, int>> blocks;  // per record: joins, sets
    };
    const row rows[] = {
        {"a chain of three sets", 3, false, false, {{1, 1}, {1, 1}}},
        {"a ring of three sets", 3, true, false, {{3, 2}}},
        {"two sets joined twice", 2, false, true, {{2, 1}}},
        {"a ring of four with a tail", 5, true, false, {{4, 3}, {1, 1}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        set_tree_graph t;
        std::vector<set_g_node3*> sets;
        std::vector<g_node*> points;
        for (int i = 0; i < r.sets; ++i) {
            sets.push_back(t.set());
            points.push_back(t.in(sets.back(), t.point({double(i), 0, 0})));
        }
        const int ring = r.sets == 5 ? 4 : r.sets;
        for (int i = 0; i + 1 < ring; ++i)
            t.joined(points[i], points[i + 1], ZEM3_COINCIDENT);
        if (r.ring)
            t.joined(points[ring - 1], points[0], ZEM3_COINCIDENT);
        if (r.sets == 5)
            t.joined(points[3], points[4], ZEM3_COINCIDENT);
        if (r.double_first)
            t.joined(points[0], points[1], ZEM3_COINCIDENT);
        std::map<const set_g_node3*, int> depth;
        const std::vector<set_tree_record> records = number_set_tree(sets[0], depth);
        std::vector<std::pair<int, int>> got;
        for (const set_tree_record& rec : records)
            for (const auto& b : rec.blocks)
                got.emplace_back(static_cast<int>(b->joins.size()), static_cast<int>(b->sets.size()));
        EXPECT_EQ(got, r.blocks);
        EXPECT_EQ(depth[sets[0]], 1);
    }
}

// The numbering keeps its own stack: a long chain does not recurse.
TEST_F(SetTree3, ALongChainNumbersWithoutRecursion)
{
    std::vector<set_g_node3*> sets;
    g_node* previous = nullptr;
    for (int i = 0; i < 1000; ++i) {
        sets.push_back(set());
        g_node* p = in(sets.back(), point({double(i), 0, 0}));
        if (previous)
            joined(previous, p, ZEM3_COINCIDENT);
        previous = p;
    }
    std::map<const set_g_node3*, int> depth;
    const std::vector<set_tree_record> records = number_set_tree(sets[0], depth);
    EXPECT_EQ(records.size(), 999u);
    EXPECT_EQ(depth[sets[999]], 1000);
}

struct fit_row {
    const char* name;
    // The moving set's line and points, and which constraints join them.
    vector3 moving_line_point, moving_line_direction;
    vector3 moving_point;
    bool second_line;       // a second coincident line instead of the point
    bool extra_point;       // one more point coincidence
    vector3 extra_moving;   // where the moving side's extra point lies
    int answer;
};

// Set A holds a line along x and a point off it; set B holds their partners
// somewhere else. The coincidences fit B onto A.
TEST_F(SetTree3, JoinFitOfOneSetOntoAnother)
{
    const fit_row rows[] = {
        {"a line and a point off it", {5, 5, 5}, {0, 1, 0}, {5, 5, 7}, false, false, {}, 1},
        {"two parallel lines alone", {5, 5, 5}, {0, 1, 0}, {}, true, false, {}, 0},
        {"a leftover coincidence that holds", {5, 5, 5}, {0, 1, 0}, {5, 5, 7}, false, true, {5, 8, 7}, 1},
        {"a leftover coincidence that cannot hold", {5, 5, 5}, {0, 1, 0}, {5, 5, 7}, false, true, {5, 9, 9}, 2},
    };
    for (const fit_row& r : rows) {
        SCOPED_TRACE(r.name);
        set_tree_graph t;
        set_g_node3* a = t.set();
        set_g_node3* b = t.set();
        g_node* la = t.in(a, t.line({0, 0, 0}, {1, 0, 0}));
        g_node* lb = t.in(b, t.line(r.moving_line_point, r.moving_line_direction));
        std::vector<incidence_entry3*> entries{t.joined(la, lb, ZEM3_COINCIDENT)->first_end};
        g_node* pa = nullptr;
        g_node* pb = nullptr;
        if (r.second_line) {
            pa = t.in(a, t.line({0, 2, 0}, {1, 0, 0}));
            pb = t.in(b, t.line(r.moving_line_point + vector3{2, 0, 0}, r.moving_line_direction));
        } else {
            pa = t.in(a, t.point({0, 0, 2}));
            pb = t.in(b, t.point(r.moving_point));
        }
        entries.push_back(t.joined(pa, pb, ZEM3_COINCIDENT)->first_end);
        g_node* qa = nullptr;
        g_node* qb = nullptr;
        if (r.extra_point) {
            qa = t.in(a, t.point({3, 0, 2}));
            qb = t.in(b, t.point(r.extra_moving));
            entries.push_back(t.joined(qa, qb, ZEM3_COINCIDENT)->first_end);
        }
        if (t.fits_as(b, a, entries, r.answer, pb)) {
            EXPECT_TRUE(coincide(la, lb));
            EXPECT_TRUE(coincide(pa, pb));
            if (qa) {
                EXPECT_TRUE(coincide(qa, qb));
            }
        }
    }
}

// A line coincidence with a point on the line leaves the moving set a turn
// about the line; a perpendicular between a reference line across the line
// and a moving line across it fixes the turn (through an auxiliary line of
// the moving set held parallel to the reference line). Moving sides that do
// not stand across the line give no fit; a perpendicular the fit did not use
// is checked after the move.
TEST_F(SetTree3, JoinFitWithAPerpendicular)
{
    const double h = std::sqrt(0.5);
    struct row {
        const char* name;
        bool with_perpendicular;
        vector3 moving_across;  // the moving line's direction
        bool second_perpendicular;
        int answer;
    };
    const row rows[] = {
        {"a line, a point on it and a perpendicular", true, {0, 0, 1}, false, 1},
        {"without the perpendicular", false, {0, 0, 1}, false, 0},
        {"the moving line not across the moving line", true, {0, h, h}, false, 0},
        {"a second perpendicular the move breaks", true, {0, 0, 1}, true, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        set_tree_graph t;
        set_g_node3* const sets[2] = {t.set(), t.set()};
        set_g_node3* a = sets[0];
        set_g_node3* b = sets[1];
        // Each line with a point on it, two along the line.
        g_node* la = t.in(a, t.line({0, 0, 0}, {1, 0, 0}));
        g_node* lb = t.in(b, t.line({5, 5, 5}, {0, 1, 0}));
        g_node* pa = t.in(a, t.point({2, 0, 0}));
        g_node* pb = t.in(b, t.point({5, 7, 5}));
        std::vector<incidence_entry3*> entries{t.joined(la, lb, ZEM3_COINCIDENT)->first_end,
                                               t.joined(pa, pb, ZEM3_COINCIDENT)->first_end};
        if (r.second_perpendicular) {
            // Across the reference line after the move only if the moving
            // line along the moving line were turned off it.
            g_node* sa = t.in(a, t.line({0, 0, 0}, {1, 0, 0}));
            g_node* sb = t.in(b, t.line({5, 6, 5}, {0, 1, 0}));
            entries.push_back(t.joined(sa, sb, ZEM3_PERPENDICULAR)->first_end);
        }
        g_node* ra = nullptr;
        g_node* rb = nullptr;
        if (r.with_perpendicular) {
            ra = t.in(a, t.line({0, 0, 0}, {0, 1, 0}));
            rb = t.in(b, t.line({5, 5, 5}, r.moving_across));
            entries.push_back(t.joined(ra, rb, ZEM3_PERPENDICULAR)->first_end);
        }
        if (t.fits_as(b, a, entries, r.answer, pb)) {
            EXPECT_TRUE(coincide(la, lb));
            EXPECT_TRUE(coincide(pa, pb));
            EXPECT_TRUE(ra->geometry.directions_perpendicular(rb->geometry));
            EXPECT_TRUE(la->geometry.directions_perpendicular(rb->geometry));
        }
    }
}

// The pass: two free sets joined by a line coincidence and a point
// coincidence off the line become one merged set, the joins holding; with an
// unsatisfiable extra coincidence nothing is merged and the moving set stays.
TEST_F(SetTree3, ThePassMergesTheSetsItFits)
{
    struct row {
        const char* name;
        bool impossible;
        bool merged;
    };
    const row rows[] = {
        {"a line and a point off it", false, true},
        {"with a coincidence that cannot hold", true, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        set_tree_graph t;
        set_g_node3* a = t.set();
        set_g_node3* b = t.set();
        g_node* la = t.in(a, t.line({0, 0, 0}, {1, 0, 0}));
        g_node* pa = t.in(a, t.point({0, 0, 2}));
        g_node* qa = t.in(a, t.point({3, 0, 2}));
        g_node* lb = t.in(b, t.line({5, 5, 5}, {0, 1, 0}));
        g_node* pb = t.in(b, t.point({5, 5, 7}));
        t.tie(la, lb, ZEM3_COINCIDENT);
        t.tie(pa, pb, ZEM3_COINCIDENT);
        if (r.impossible) {
            g_node* qb = t.in(b, t.point({5, 9, 9}));
            t.tie(qa, qb, ZEM3_COINCIDENT);
        }
        const vector3 start = pb->geometry.position();
        build_set_tree(&t.geometries, &t.constraints);
        EXPECT_EQ(la->owning_set() == lb->owning_set(), r.merged);
        if (r.merged) {
            EXPECT_NE(la->owning_set()->as_merged_set(), nullptr);
            EXPECT_TRUE(coincide(la, lb));
            EXPECT_TRUE(coincide(pa, pb));
        } else {
            EXPECT_EQ(lb->owning_set(), b);
            EXPECT_NEAR((pb->geometry.position() - start).length(), 0.0, 1e-12);
        }
    }
}

// The sets without freedom become one merged set; a free set joined to them
// is fitted against it (it is the tree's root); a set without members is
// never taken.
TEST_F(SetTree3, FixedSetsMergeAndRootTheTree)
{
    set_g_node3* f1 = set();
    set_g_node3* f2 = set();
    set_g_node3* empty = set();
    set_g_node3* moving = set();
    f1->negate_freedoms();
    f2->negate_freedoms();
    empty->negate_freedoms();
    g_node* la = in(f1, line({0, 0, 0}, {1, 0, 0}));
    g_node* pa = in(f2, point({0, 0, 2}));
    g_node* lb = in(moving, line({5, 5, 5}, {0, 1, 0}));
    g_node* pb = in(moving, point({5, 5, 7}));
    tie(la, lb, ZEM3_COINCIDENT);
    tie(pa, pb, ZEM3_COINCIDENT);
    build_set_tree(&geometries, &constraints);
    ASSERT_NE(la->owning_set(), nullptr);
    EXPECT_NE(la->owning_set()->as_merged_set(), nullptr);
    EXPECT_EQ(la->owning_set(), pa->owning_set());
    EXPECT_EQ(lb->owning_set(), la->owning_set());
    EXPECT_TRUE(coincide(la, lb));
    EXPECT_TRUE(coincide(pa, pb));
    EXPECT_EQ(empty->absorbing, nullptr);
}

// A constraint that joins a set to geometry outside every set ends the pass
// before anything is merged.
TEST_F(SetTree3, AConstraintOutsideTheSetsStopsThePass)
{
    set_g_node3* a = set();
    set_g_node3* b = set();
    g_node* la = in(a, line({0, 0, 0}, {1, 0, 0}));
    g_node* pa = in(a, point({0, 0, 2}));
    g_node* lb = in(b, line({5, 5, 5}, {0, 1, 0}));
    g_node* pb = in(b, point({5, 5, 7}));
    g_node* loose = point({9, 9, 9});
    tie(la, lb, ZEM3_COINCIDENT);
    tie(pa, pb, ZEM3_COINCIDENT);
    tie(pb, loose, ZEM3_COINCIDENT);
    build_set_tree(&geometries, &constraints);
    EXPECT_EQ(la->owning_set(), a);
    EXPECT_EQ(lb->owning_set(), b);
    EXPECT_FALSE(coincide(la, lb));
}


class SetTreeAssemblies3 : public pipeline_test {};

vector3 as_vector(const mgPoint_c& p) { return {p.x(), p.y(), p.z()}; }
vector3 as_vector(const mgUnitVector_c& u) { return {u.x(), u.y(), u.z()}; }

// A part mated to the world by a line on a line and a point coincidence off
// that line: the set tree fits the part onto the world as one rigid body (it
// is absorbed, with the world geometry, into a merged set), the mates are
// solved and hold, and the part's members are well defined.
TEST_F(SetTreeAssemblies3, APartFixedByALineAndAPointOffItIsFittedAsOneBody)
{
    amCLine rail(mgPoint_c(0, 0, 0), mgUnitVector_c(1, 0, 0));
    amCPoint stop(mgPoint_c(0, 3, 0));
    rail.addToZem(&sys);
    stop.addToZem(&sys);
    // The part stands elsewhere, turned, its point 3 from its line.
    amCSet part(&sys);
    amCLine slider(mgPoint_c(5, 5, 5), mgUnitVector_c(0, 1, 0));
    amCPoint peg(mgPoint_c(5, 5, 8));
    put(part, slider);
    put(part, peg);
    amCoincident along(&rail, &slider, &sys);
    amCoincident at(&stop, &peg, &sys);
    analyse();
    set_g_node3* merged = node(part)->as_set()->absorbing;
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(node(slider)->owning_set(), merged);
    EXPECT_EQ(node(peg)->owning_set(), merged);
    EXPECT_EQ(node(rail)->owning_set(), merged);
    sys.evaluate();
    EXPECT_EQ(sys.getConstrStatus(&along), ZEM3_D_SOLVED);
    EXPECT_EQ(sys.getConstrStatus(&at), ZEM3_D_SOLVED);
    EXPECT_EQ(sys.getGeomStatus(&slider), ZEM3_G_WELL_DEFINED);
    EXPECT_EQ(sys.getGeomStatus(&peg), ZEM3_G_WELL_DEFINED);
    const mgLine_c& l = *slider.line();
    EXPECT_LT(cross3(as_vector(l.direction()), {1, 0, 0}).length(), 1e-8);
    EXPECT_LT(cross3(as_vector(l.rootPoint()), {1, 0, 0}).length(), 1e-8);
    EXPECT_LT((as_vector(*peg.point()) - vector3{0, 3, 0}).length(), 1e-8);
}

// A part mated to the world by a line on a line and a point coincidence at
// a world point on that line, its own point on its own line (the point mate
// repeats what the line mate holds, all but the slide): from every start
// both mates are solved and hold, the line and the point are well defined,
// and the part keeps its turn about the rail (under defined).
TEST_F(SetTreeAssemblies3, APartOnARailWithAPointOnItKeepsItsTurn)
{
    struct start {
        const char* name;
        mgPoint_c root;
        mgUnitVector_c along;
        double offset;  // the part's point from its line's root, along the line
    };
    const start starts[] = {
        {"turned and away", mgPoint_c(5, 5, 5), mgUnitVector_c(0, 1, 0), 3.0},
        {"tilted", mgPoint_c(-2, 1, 4), mgUnitVector_c(0.3, 0.4, 0.866), -1.5},
        {"already on the rail", mgPoint_c(0, 0, 0), mgUnitVector_c(1, 0, 0), 2.0},
    };
    for (const start& st : starts) {
        SCOPED_TRACE(st.name);
        amDimSys local;
        sys = local;
        amCLine rail(mgPoint_c(0, 0, 0), mgUnitVector_c(1, 0, 0));
        amCPoint stop(mgPoint_c(2, 0, 0));
        rail.addToZem(&sys);
        stop.addToZem(&sys);
        amCSet part(&sys);
        amCLine slider(st.root, st.along);
        const vector3 d = as_vector(st.along);
        const vector3 p = as_vector(st.root) + (st.offset / d.length()) * d;
        amCPoint peg(mgPoint_c(p.x, p.y, p.z));
        amCPoint mark(mgPoint_c(p.x + 1, p.y + 2, p.z - 1));
        put(part, slider);
        put(part, peg);
        put(part, mark);
        amCoincident along(&rail, &slider, &sys);
        amCoincident at(&stop, &peg, &sys);
        const double mark_from_peg = (as_vector(*mark.point()) - as_vector(*peg.point())).length();
        sys.evaluate();
        EXPECT_EQ(sys.getConstrStatus(&along), ZEM3_D_SOLVED);
        EXPECT_EQ(sys.getConstrStatus(&at), ZEM3_D_SOLVED);
        EXPECT_EQ(sys.getGeomStatus(&slider), ZEM3_G_WELL_DEFINED);
        EXPECT_EQ(sys.getGeomStatus(&peg), ZEM3_G_WELL_DEFINED);
        EXPECT_EQ(sys.getGeomStatus(&part), ZEM3_G_UNDER_DEFINED);
        EXPECT_EQ(sys.getGeomStatus(&rail), ZEM3_G_FIXED);
        const mgLine_c& l = *slider.line();
        EXPECT_LT(cross3(as_vector(l.direction()), {1, 0, 0}).length(), 1e-8);
        EXPECT_LT(cross3(as_vector(l.rootPoint()), {1, 0, 0}).length(), 1e-8);
        EXPECT_LT((as_vector(*peg.point()) - vector3{2, 0, 0}).length(), 1e-8);
        // The part moved as one body.
        EXPECT_NEAR((as_vector(*mark.point()) - as_vector(*peg.point())).length(), mark_from_peg, 1e-8);
    }
}

}  // namespace
