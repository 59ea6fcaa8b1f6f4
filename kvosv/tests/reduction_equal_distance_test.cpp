// The equal-distance rules of the prune loop on sketches made through SOLV
// whose distance groups are made as the equal-distance expansion makes them.

#include "reduction_fixture.h"

#include "model/d_node_kinds.h"
#include "model/v_node.h"

#include <algorithm>

namespace {

using reduction_test::rule_sketch;

// A group (of the given number) of member distances between the given
// pairs, in the internal d_node list.
std::vector<d_node*> make_group(rule_sketch& r, const std::vector<std::pair<g_node*, g_node*>>& pairs, int number = 1)
{
    system_context_guard guard(r.core().state_record());
    auto* group = new distance_group_node(&r.core().geometry_list, number);
    std::vector<d_node*> members;
    for (auto& p : pairs) {
        auto* m = new distance_member_d_node(p.first, p.second, group, &r.core().internal_d_node_list);
        m->reset();
        members.push_back(m);
    }
    return members;
}

// Two free points whose distance joins a group as a third member: a group
// left with one active member sets it aside too, so the cases keep one.
std::pair<g_node*, g_node*> spare(rule_sketch& r)
{
    return {r.add(r.s.add_point(20, 20)), r.add(r.s.add_point(23, 24))};
}

int run_rules(rule_sketch& r, int counted)
{
    r.label();
    r.core().state_record()->equal_distance_constraints = counted;
    int changed = -1;
    r.run([&](system_core& core) { changed = reduction::apply_equal_distance_rules(core); });
    return changed;
}

// Runs the pattern dispatcher as after the prune loop and answers how many
// of watched it set aside.
int implied_by_patterns(rule_sketch& r, const std::vector<d_node*>& watched)
{
    r.label();
    r.core().state_record()->equal_distance_constraints = 1;
    r.run([&](system_core& core) { reduction::apply_pattern_rules(core); });
    int implied = 0;
    for (d_node* d : watched)
        implied += d->status == 10;
    return implied;
}

TEST(equal_distance_rules, a_zero_distance_makes_every_distance_of_its_group_zero)
{
    for (int counted : {0, 1}) {
        SCOPED_TRACE(counted);
        rule_sketch r;
        g_node* p = r.add(r.s.add_point(0, 0));
        g_node* q = r.add(r.s.add_point(0, 0));
        g_node* a = r.add(r.s.add_point(3, 0));
        g_node* b = r.add(r.s.add_point(3, 1));
        r.s.constrain(ZEM_COINCIDENT, p, q);
        std::vector<d_node*> members = make_group(r, {{p, q}, {a, b}});
        EXPECT_EQ(run_rules(r, counted), counted);
        for (d_node* m : members)
            EXPECT_EQ(m->status == 10, counted == 1);
        EXPECT_EQ(a->same_identical_label(b), counted == 1);
    }
}

TEST(equal_distance_rules, equal_chords_on_parallel_lines_make_a_parallelogram)
{
    for (int counted : {0, 1}) {
        SCOPED_TRACE(counted);
        rule_sketch r;
        g_node* a = r.add(r.s.add_point(0, 0));
        g_node* b = r.add(r.s.add_point(4, 0));
        g_node* c = r.add(r.s.add_point(1, 3));
        g_node* d = r.add(r.s.add_point(5, 3.1));
        g_node* ab = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* cd = r.add(r.s.add_line(1, 3, 1, 0.025));
        g_node* ac = r.add(r.s.add_line(0, 0, 1, 3));
        g_node* bd = r.add(r.s.add_line(4, 0, 1, 3.1));
        for (auto on : {std::make_pair(a, ab), std::make_pair(b, ab), std::make_pair(c, cd), std::make_pair(d, cd),
                        std::make_pair(a, ac), std::make_pair(c, ac), std::make_pair(b, bd), std::make_pair(d, bd)})
            r.s.constrain(ZEM_COINCIDENT, on.first, on.second);
        r.s.constrain(ZEM_PARALLEL, ab, cd);
        make_group(r, {{a, b}, {c, d}});
        EXPECT_EQ(run_rules(r, counted), counted);
        EXPECT_EQ(ac->same_parallel_label(bd), counted == 1);
    }
}

TEST(equal_distance_rules, a_point_at_equal_distances_from_a_point_and_a_line_through_it_sees_the_foot)
{
    for (int counted : {0, 1}) {
        SCOPED_TRACE(counted);
        rule_sketch r;
        g_node* p = r.add(r.s.add_point(0, 0));
        g_node* f = r.add(r.s.add_point(0.1, 2));
        g_node* s = r.add(r.s.add_line(0, 0, 0.05, 1));
        g_node* l = r.add(r.s.add_line(0, 2, 1, 0.1));
        r.s.constrain(ZEM_COINCIDENT, p, s);
        r.s.constrain(ZEM_COINCIDENT, f, s);
        r.s.constrain(ZEM_COINCIDENT, f, l);
        std::vector<d_node*> members = make_group(r, {{p, f}, {p, l}});
        EXPECT_EQ(run_rules(r, counted), counted);
        EXPECT_EQ(s->perpendicular_labels(l), counted == 1);
        EXPECT_EQ(members[1]->status == 10, counted == 1);
    }
}

struct pattern_case {
    const char* what;
    // Builds the sketch; answers the group's members: one of the first two
    // must end implied, the third is a spare.
    std::vector<d_node*> (*build)(rule_sketch& r);
};

// Two parallel lines a member of one group apart, and a member of that group
// between a point of each on a line across them: perpendicular to them (the
// member is the width again) or not.
std::vector<d_node*> width_across(rule_sketch& r, int perpendicular)
{
    g_node* n = r.add(r.s.add_line(0, 0, 1, 0));
    g_node* s = r.add(r.s.add_line(0, 3, 1, 0));
    g_node* p2 = r.add(r.s.add_point(1, 0));
    g_node* p3 = r.add(r.s.add_point(1, 3));
    g_node* t = r.add(r.s.add_line(1, 0, 0, 1));
    r.s.constrain(ZEM_PARALLEL, n, s);
    r.s.constrain(ZEM_COINCIDENT, p2, n);
    r.s.constrain(ZEM_COINCIDENT, p3, s);
    r.s.constrain(ZEM_COINCIDENT, p2, t);
    r.s.constrain(ZEM_COINCIDENT, p3, t);
    if (perpendicular)
        r.s.constrain(ZEM_PERPENDICULAR, t, n);
    return make_group(r, {{n, s}, {p2, p3}, spare(r)});
}

TEST(equal_distance_rules, the_pattern_rules_set_aside_members_a_pattern_implies)
{
    const pattern_case cases[] = {
        {"two points on a circle at member distances from its centre",
         [](rule_sketch& r) {
             g_node* c = r.add(r.s.add_circle(0, 0, 3));
             g_node* z = r.add(r.s.add_point(0, 0));
             g_node* p = r.add(r.s.add_point(3, 0));
             g_node* q = r.add(r.s.add_point(0, 3));
             r.s.constrain(ZEM_CONCENTRIC, z, c);
             r.s.constrain(ZEM_COINCIDENT, p, c);
             r.s.constrain(ZEM_COINCIDENT, q, c);
             return make_group(r, {{p, z}, {q, z}, spare(r)});
         }},
        {"a point on a line at a member distance from a parallel line",
         [](rule_sketch& r) {
             g_node* l = r.add(r.s.add_line(0, 0, 1, 0));
             g_node* k = r.add(r.s.add_line(0, 2, 1, 0));
             g_node* p = r.add(r.s.add_point(1, 2));
             r.s.constrain(ZEM_COINCIDENT, p, k);
             return make_group(r, {{l, k}, {l, p}, spare(r)});
         }},
        {"the foot of a perpendicular at member distances from a point",
         [](rule_sketch& r) {
             g_node* n = r.add(r.s.add_point(0, 0));
             g_node* f = r.add(r.s.add_point(0, 2));
             g_node* s = r.add(r.s.add_line(0, 0, 0, 1));
             g_node* l = r.add(r.s.add_line(0, 2, 1, 0));
             r.s.constrain(ZEM_COINCIDENT, n, s);
             r.s.constrain(ZEM_COINCIDENT, f, s);
             r.s.constrain(ZEM_COINCIDENT, f, l);
             r.s.constrain(ZEM_PERPENDICULAR, s, l);
             return make_group(r, {{n, f}, {n, l}, spare(r)});
         }},
        {"a width between parallels across a perpendicular",
         [](rule_sketch& r) { return width_across(r, 1); }},
        {"two members that are radii of circles of one radius class",
         [](rule_sketch& r) {
             g_node* c1 = r.add(r.s.add_circle(0, 0, 2));
             g_node* c2 = r.add(r.s.add_circle(10, 0, 2));
             g_node* z1 = r.add(r.s.add_point(0, 0));
             g_node* z2 = r.add(r.s.add_point(10, 0));
             g_node* p1 = r.add(r.s.add_point(2, 0));
             g_node* p2 = r.add(r.s.add_point(10, 2));
             r.s.constrain(ZEM_EQUAL_RADIUS, c1, c2);
             r.s.constrain(ZEM_CONCENTRIC, z1, c1);
             r.s.constrain(ZEM_CONCENTRIC, z2, c2);
             r.s.constrain(ZEM_COINCIDENT, p1, c1);
             r.s.constrain(ZEM_COINCIDENT, p2, c2);
             return make_group(r, {{p1, z1}, {p2, z2}, spare(r)});
         }},
        {"two members that are the widths of two parallel tangents of circles of one class",
         [](rule_sketch& r) {
             g_node* c1 = r.add(r.s.add_circle(0, 0, 2));
             g_node* c2 = r.add(r.s.add_circle(10, 0, 2));
             g_node* a = r.add(r.s.add_line(0, 2, 1, 0));
             g_node* b = r.add(r.s.add_line(0, -2, 1, 0));
             g_node* c = r.add(r.s.add_line(8, 0, 0, 1));
             g_node* d = r.add(r.s.add_line(12, 0, 0, 1));
             r.s.constrain(ZEM_EQUAL_RADIUS, c1, c2);
             r.s.constrain(ZEM_PARALLEL, a, b);
             r.s.constrain(ZEM_PARALLEL, c, d);
             for (auto t : {std::make_pair(a, c1), std::make_pair(b, c1), std::make_pair(c, c2), std::make_pair(d, c2)})
                 r.s.constrain(ZEM_TANGENT, t.first, t.second);
             return make_group(r, {{a, b}, {c, d}, spare(r)});
         }},
        {"a member and its mirror image about an axis",
         [](rule_sketch& r) {
             g_node* a = r.add(r.s.add_line(0, 0, 1, 0));
             g_node* p = r.add(r.s.add_point(1, 2));
             g_node* q = r.add(r.s.add_point(3, 1));
             g_node* p2 = r.add(r.s.add_point(1, -2));
             g_node* q2 = r.add(r.s.add_point(3, -1));
             r.s.symmetric(p, p2, a);
             r.s.symmetric(q, q2, a);
             return make_group(r, {{p, q}, {p2, q2}, spare(r)});
         }},
    };
    for (const pattern_case& c : cases) {
        for (int counted : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (counted ? "" : ", not counted"));
            rule_sketch r;
            std::vector<d_node*> members = c.build(r);
            r.label();
            r.core().state_record()->equal_distance_constraints = counted;
            r.run([&](system_core& core) { reduction::apply_pattern_rules(core); });
            EXPECT_EQ((members[0]->status == 10) + (members[1]->status == 10), counted);
            EXPECT_NE(members[2]->status, 10);
        }
    }
}

}  // namespace

namespace {

TEST(equal_distance_rules, the_grouped_distance_queries_answer_for_the_group_of_each_member)
{
    reduction_test::rule_sketch r;
    g_node* a = r.add(r.s.add_point(0, 0));
    g_node* b = r.add(r.s.add_point(2, 0));
    g_node* c = r.add(r.s.add_point(0, 3));
    g_node* d = r.add(r.s.add_point(2, 3));
    g_node* e = r.add(r.s.add_point(5, 5));
    r.s.distance(a, e, 4);
    make_group(r, {{a, b}, {c, d}});
    r.label();
    r.run([&](system_core&) {
        EXPECT_TRUE(a->has_grouped_distance());
        EXPECT_FALSE(e->has_grouped_distance());
        ASSERT_NE(a->grouped_distance_to(b), nullptr);
        EXPECT_EQ(a->grouped_distance_to(e), nullptr);
        EXPECT_EQ(a->grouped_distance_partner(b, c), d);
        EXPECT_EQ(a->grouped_distance_partner(e, c), nullptr);
        EXPECT_TRUE(a->same_distance_group(b, d, c));
        EXPECT_FALSE(a->same_distance_group(e, d, c));
        EXPECT_NE(a->distance_group_number(b), 0);
        EXPECT_EQ(a->distance_group_number(b), c->distance_group_number(d));
        EXPECT_EQ(a->distance_group_number(e), 0);
    });
}

}  // namespace

namespace {

TEST(equal_distance_rules, groups_whose_distances_the_geometry_makes_equal_become_one)
{
    // Two parallel lines a member of one group apart, and a member of a
    // second group between their points on a common perpendicular.
    for (int perpendicular : {1, 0}) {
        SCOPED_TRACE(perpendicular);
        rule_sketch r;
        g_node* b = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* c = r.add(r.s.add_line(0, 3, 1, 0));
        g_node* p = r.add(r.s.add_point(1, 0));
        g_node* q = r.add(r.s.add_point(1, 3));
        g_node* t = r.add(r.s.add_line(1, 0, 0, 1));
        r.s.constrain(ZEM_PARALLEL, b, c);
        r.s.constrain(ZEM_COINCIDENT, p, b);
        r.s.constrain(ZEM_COINCIDENT, q, c);
        r.s.constrain(ZEM_COINCIDENT, p, t);
        r.s.constrain(ZEM_COINCIDENT, q, t);
        if (perpendicular)
            r.s.constrain(ZEM_PERPENDICULAR, t, b);
        std::vector<d_node*> first = make_group(r, {{b, c}, spare(r)});
        system_context_guard guard(r.core().state_record());
        auto* second_group = new distance_group_node(&r.core().geometry_list, 2);
        std::vector<d_node*> second;
        for (auto pair : {std::pair<g_node*, g_node*>{p, q}, spare(r)}) {
            auto* m = new distance_member_d_node(pair.first, pair.second, second_group, &r.core().internal_d_node_list);
            m->reset();
            second.push_back(m);
        }
        EXPECT_EQ(run_rules(r, 1), perpendicular);
        EXPECT_EQ(second[0]->distance_group_link() == first[0]->distance_group_link(), perpendicular == 1);
        int groups = 0;
        r.core().geometry_list.for_each([&](node_link* n) { groups += static_cast<g_node*>(n)->is_distance_group(); });
        EXPECT_EQ(groups, perpendicular ? 1 : 2);
    }
}

}  // namespace

namespace {

TEST(equal_distance_rules, a_point_as_far_from_a_line_as_the_parallel_through_it_is_the_foot_of_a_perpendicular)
{
    for (int on_r : {1, 0}) {
        SCOPED_TRACE(on_r);
        rule_sketch r;
        g_node* k = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* l = r.add(r.s.add_line(0, 3, 1, 0));
        g_node* s = r.add(r.s.add_point(1, 0));
        g_node* q = r.add(r.s.add_point(1, 3));
        g_node* n = r.add(r.s.add_line(1, 0, 0.1, 1));
        r.s.constrain(ZEM_COINCIDENT, s, k);
        r.s.constrain(ZEM_COINCIDENT, s, n);
        r.s.constrain(ZEM_COINCIDENT, q, n);
        if (on_r)
            r.s.constrain(ZEM_COINCIDENT, q, l);
        make_group(r, {{k, l}, {s, q}});
        EXPECT_EQ(run_rules(r, 1), on_r);
        bool made = false;
        for (const reduction_test::relation& x : r.relations(r.core().internal_d_node_list))
            made = made || (x.d_type == ZEM_PERPENDICULAR && ((x.first == 0 && x.second == 4) || (x.first == 4 && x.second == 0)));
        EXPECT_EQ(made, on_r == 1);
    }
}

}  // namespace

namespace {

using reduction_test::relation;

// A rhombus S X U Y drawn with side 2, its sides as lines through their two
// corners; |SX| = |SY| in one group and |XU| = |UY| in another. One pair of
// opposite sides parallel by a constraint (or none): the kite is a rhombus,
// the other pair is made parallel and the groups become one.
TEST(equal_distance_rules, a_kite_with_one_pair_of_parallel_sides_gets_the_other_and_its_groups_merge)
{
    struct row {
        const char* name;
        int given;     // 0 none, 1 XU parallel to SY, 2 SX parallel to UY
        int added[2];  // the lines (by index) of the parallel added, or -1
    };
    const row rows[] = {
        {"XU parallel to SY", 1, {4, 7}},
        {"SX parallel to UY", 2, {5, 6}},
        {"no parallel sides", 0, {-1, -1}},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.name);
        rule_sketch r;
        const double h = std::sqrt(3.0);
        g_node* s = r.add(r.s.add_point(0, 0));
        g_node* x = r.add(r.s.add_point(2, 0));
        g_node* u = r.add(r.s.add_point(3, h));
        g_node* y = r.add(r.s.add_point(1, h));
        g_node* sx = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* sy = r.add(r.s.add_line(0, 0, 1, h));
        g_node* xu = r.add(r.s.add_line(2, 0, 1, h));
        g_node* uy = r.add(r.s.add_line(1, h, 1, 0));
        const std::pair<g_node*, g_node*> on[] = {{s, sx}, {x, sx}, {s, sy}, {y, sy},
                                                  {x, xu}, {u, xu}, {u, uy}, {y, uy}};
        for (const auto& p : on)
            r.s.constrain(ZEM_COINCIDENT, p.first, p.second);
        if (w.given == 1)
            r.s.constrain(ZEM_PARALLEL, xu, sy);
        if (w.given == 2)
            r.s.constrain(ZEM_PARALLEL, sx, uy);
        const std::vector<d_node*> first = make_group(r, {{s, x}, {s, y}}, 1);
        const std::vector<d_node*> second = make_group(r, {{x, u}, {u, y}}, 2);
        const std::size_t before = r.relations(r.core().internal_d_node_list).size();
        EXPECT_EQ(run_rules(r, 1), w.added[0] >= 0);
        const std::vector<relation> now = r.relations(r.core().internal_d_node_list);
        ASSERT_EQ(now.size(), before + (w.added[0] >= 0));
        if (w.added[0] >= 0) {
            const relation a{ZEM_PARALLEL, w.added[0], w.added[1]}, b{ZEM_PARALLEL, w.added[1], w.added[0]};
            EXPECT_EQ(std::count(now.begin(), now.end(), a) + std::count(now.begin(), now.end(), b), 1);
        }
        EXPECT_EQ(second[0]->distance_group_link() == first[0]->distance_group_link(), w.added[0] >= 0);
        int groups = 0;
        r.core().geometry_list.for_each([&](node_link* n) { groups += static_cast<g_node*>(n)->is_distance_group(); });
        EXPECT_EQ(groups, w.added[0] >= 0 ? 1 : 2);
    }
}

}  // namespace

namespace {

// End to end through the SOLV exports: two points on a fixed circle, each
// also on a fixed line, and the circle's centre point; an equal distance
// from the centre to both points (two radii) is implied and set aside: the
// sketch counts, places and reports as without it.
TEST(equal_distance_rules, an_equal_distance_of_two_radii_solves_as_without_it)
{
    struct outcome {
        std::string balance;
        std::vector<double> at;
        std::vector<g_node_status> geometry;
        std::vector<d_node_status> constraints;
        d_node_status equal = D_UNKNOWN;
    };
    auto solve = [](int with_equal) {
        sketch_builder s;
        g_node* c = s.add_circle(0, 0, 2);
        g_node* l1 = s.add_line(0, 1, 1, 0);
        g_node* l2 = s.add_line(-1, 0, 0, 1);
        for (g_node* g : {c, l1, l2})
            s.fix(g);
        g_node* z = s.add_point(0.1, -0.1);
        g_node* p = s.add_point(1.8, 1.1);
        g_node* q = s.add_point(-1.1, 1.8);
        std::vector<d_node*> made = {s.constrain(ZEM_CONCENTRIC, z, c), s.constrain(ZEM_COINCIDENT, p, c),
                                     s.constrain(ZEM_COINCIDENT, p, l1), s.constrain(ZEM_COINCIDENT, q, c),
                                     s.constrain(ZEM_COINCIDENT, q, l2)};
        d_node* equal = with_equal ? s.equal_distance(p, z, q, z) : nullptr;
        outcome o;
        o.balance = reduction_test::balance_text(s.system);
        s.evaluate();
        for (std::size_t i = 3; i < 6; ++i) {
            const point& at = s.record<point>(i);
            o.at.push_back(at.x);
            o.at.push_back(at.y);
        }
        for (g_node* g : {z, p, q})
            o.geometry.push_back(s.status(g));
        for (d_node* d : made)
            o.constraints.push_back(s.status(d));
        if (equal)
            o.equal = s.status(equal);
        return o;
    };
    const outcome without = solve(0);
    const outcome with = solve(1);
    EXPECT_EQ(with.balance, "Right number of dimensions\n\n");
    EXPECT_EQ(with.balance, without.balance);
    ASSERT_EQ(with.at.size(), without.at.size());
    for (std::size_t i = 0; i < with.at.size(); ++i)
        EXPECT_NEAR(with.at[i], without.at[i], 1e-8) << i;
    EXPECT_NEAR(with.at[2], std::sqrt(3.0), 1e-8);
    EXPECT_EQ(with.geometry, without.geometry);
    for (g_node_status g : with.geometry)
        EXPECT_EQ(g, G_WELL_DEFINED);
    EXPECT_EQ(with.constraints, without.constraints);
    EXPECT_NE(with.equal, D_OVER_DEFINED);
    EXPECT_NE(with.equal, D_NOT_CONSISTENT);
}

}  // namespace

namespace {

// Four points on a circle: the corners r, e, s, g of a rectangle whose sides
// r-e, s-g are members of one group, s-e, r-g of a second and the diagonals
// r-s, e-g of a third; the fourth corner's incidence on the circle is
// implied. With the diagonals in different groups nothing is; nor is the
// width across two parallels without the perpendicular.
TEST(equal_distance_rules, a_rectangle_in_a_circle_has_one_incidence_implied_and_near_misses_none)
{
    for (int diagonals_alike : {1, 0}) {
        SCOPED_TRACE(diagonals_alike);
        rule_sketch r;
        g_node* c = r.add(r.s.add_circle(0, 0, std::sqrt(5.0)));
        g_node* a = r.add(r.s.add_point(2, 1));
        g_node* b = r.add(r.s.add_point(-2, 1));
        g_node* cc = r.add(r.s.add_point(-2, -1));
        g_node* d = r.add(r.s.add_point(2, -1));
        std::vector<d_node*> on;
        for (g_node* p : {a, b, cc, d})
            on.push_back(r.s.constrain(ZEM_COINCIDENT, p, c));
        make_group(r, {{a, b}, {cc, d}}, 1);
        make_group(r, {{cc, b}, {a, d}}, 2);
        if (diagonals_alike) {
            make_group(r, {{a, cc}, {b, d}}, 3);
        } else {
            make_group(r, {{a, cc}, spare(r)}, 3);
            make_group(r, {{b, d}, spare(r)}, 4);
        }
        EXPECT_EQ(implied_by_patterns(r, on), diagonals_alike);
    }
    rule_sketch r;
    const std::vector<d_node*> members = width_across(r, 0);
    r.label();
    r.core().state_record()->equal_distance_constraints = 1;
    r.run([&](system_core& core) { reduction::apply_pattern_rules(core); });
    for (d_node* m : members)
        EXPECT_NE(m->status, 10);
}

}  // namespace

namespace {

// Two circles of one radius class, each with a chord through its centre
// point on a line, the chords members of one group: one of the equalities
// (the second chord's member, or a centre's incidence on its line) is
// implied, never both.
TEST(equal_distance_rules, two_diameters_of_circles_of_one_class_in_one_group_set_one_constraint_aside)
{
    rule_sketch r;
    g_node* c1 = r.add(r.s.add_circle(0, 0, 2));
    g_node* c2 = r.add(r.s.add_circle(10, 0, 2));
    g_node* z1 = r.add(r.s.add_point(0, 0));
    g_node* z2 = r.add(r.s.add_point(10, 0));
    g_node* n1 = r.add(r.s.add_line(0, 0, 1, 0));
    g_node* n2 = r.add(r.s.add_line(10, 0, 0, 1));
    g_node* p1 = r.add(r.s.add_point(-2, 0));
    g_node* q1 = r.add(r.s.add_point(2, 0));
    g_node* p2 = r.add(r.s.add_point(10, -2));
    g_node* q2 = r.add(r.s.add_point(10, 2));
    std::vector<d_node*> all = {r.s.constrain(ZEM_EQUAL_RADIUS, c1, c2), r.s.constrain(ZEM_CONCENTRIC, z1, c1),
                                r.s.constrain(ZEM_CONCENTRIC, z2, c2)};
    const std::pair<g_node*, g_node*> on[] = {{p1, c1}, {q1, c1}, {p1, n1}, {q1, n1}, {z1, n1},
                                              {p2, c2}, {q2, c2}, {p2, n2}, {q2, n2}, {z2, n2}};
    for (const auto& x : on)
        all.push_back(r.s.constrain(ZEM_COINCIDENT, x.first, x.second));
    for (d_node* m : make_group(r, {{p1, q1}, {p2, q2}, spare(r)}))
        all.push_back(m);
    EXPECT_EQ(implied_by_patterns(r, all), 1);
}

}  // namespace

namespace {

// A parallelogram r p3 a l with its four sides as lines through their
// corners (n, t and p2, f the parallel pairs), drawn as a rhombus of side 2
// at 60 degrees, or as a plain parallelogram; or as a rectangle 3 by 2 with a
// right angle between n and p2.
struct parallelogram {
    rule_sketch r;
    g_node *pr, *p3, *a, *l, *n, *t, *p2, *f;
    explicit parallelogram(int rhombus, int rectangle = 0)
    {
        const double h = rectangle ? 2.0 : std::sqrt(3.0), w = rhombus ? 2.0 : 3.0;
        const double shift = rectangle ? 0.0 : 1.0;
        pr = r.add(r.s.add_point(0, 0));
        p3 = r.add(r.s.add_point(w, 0));
        a = r.add(r.s.add_point(w + shift, h));
        l = r.add(r.s.add_point(shift, h));
        n = r.add(r.s.add_line(0, 0, 1, 0));
        t = r.add(r.s.add_line(shift, h, 1, 0));
        p2 = r.add(r.s.add_line(0, 0, shift, h));
        f = r.add(r.s.add_line(w, 0, shift, h));
        const std::pair<g_node*, g_node*> on[] = {{pr, n}, {p3, n}, {l, t}, {a, t},
                                                  {pr, p2}, {l, p2}, {p3, f}, {a, f}};
        for (const auto& x : on)
            r.s.constrain(ZEM_COINCIDENT, x.first, x.second);
        r.s.constrain(ZEM_PARALLEL, t, n);
        r.s.constrain(ZEM_PARALLEL, f, p2);
        if (rectangle)
            r.s.constrain(ZEM_PERPENDICULAR, p2, n);
    }
    void run() { implied_by_patterns(r, {}); }
};

TEST(equal_distance_rules, a_parallelogram_has_its_opposite_side_implied_and_a_rhombus_every_side)
{
    {
        SCOPED_TRACE("opposite sides of a parallelogram in one group");
        parallelogram q(0);
        const std::vector<d_node*> sides = make_group(q.r, {{q.pr, q.p3}, {q.l, q.a}, spare(q.r)});
        q.run();
        EXPECT_EQ((sides[0]->status == 10) + (sides[1]->status == 10), 1);
        EXPECT_NE(sides[2]->status, 10);
    }
    {
        SCOPED_TRACE("adjacent sides of a parallelogram in one group: nothing");
        parallelogram q(0);
        const std::vector<d_node*> sides = make_group(q.r, {{q.pr, q.p3}, {q.pr, q.l}, spare(q.r)});
        q.run();
        for (d_node* d : sides)
            EXPECT_NE(d->status, 10);
    }
    {
        SCOPED_TRACE("a rhombus: both widths in one group, every side in another");
        parallelogram q(1);
        make_group(q.r, {{q.n, q.t}, {q.p2, q.f}, spare(q.r)}, 1);
        const std::vector<d_node*> sides =
            make_group(q.r, {{q.pr, q.p3}, {q.l, q.a}, {q.pr, q.l}, {q.p3, q.a}, spare(q.r)}, 2);
        q.run();
        int implied = 0;
        for (std::size_t i = 0; i < 4; ++i)
            implied += sides[i]->status == 10;
        EXPECT_EQ(implied, 3);
        EXPECT_NE(sides[4]->status, 10);
    }
}

}  // namespace

namespace {

// Chords of two circles on the line y = 0, members of one group, both
// circles tangent to the line y = 3 above: of one radius class, the second
// chord's first corner lies on its circle by the others; of two classes with
// no second common tangent, nothing follows.
TEST(equal_distance_rules, equal_chords_of_equal_circles_under_one_tangent_imply_a_corner_on_its_circle)
{
    for (int equal_radius : {1, 0}) {
        SCOPED_TRACE(equal_radius);
        rule_sketch r;
        const double h = std::sqrt(3.0);
        g_node* n = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* top = r.add(r.s.add_line(0, 3, 1, 0));
        g_node* c1 = r.add(r.s.add_circle(0, 1, 2));
        g_node* a = r.add(r.s.add_circle(10, 1, 2));
        g_node* p = r.add(r.s.add_point(-h, 0));
        g_node* q = r.add(r.s.add_point(h, 0));
        g_node* m = r.add(r.s.add_point(10 - h, 0));
        g_node* t = r.add(r.s.add_point(10 + h, 0));
        r.s.constrain(ZEM_PARALLEL, top, n);
        r.s.constrain(ZEM_TANGENT, c1, top);
        r.s.constrain(ZEM_TANGENT, a, top);
        if (equal_radius)
            r.s.constrain(ZEM_EQUAL_RADIUS, c1, a);
        std::vector<d_node*> on;
        for (g_node* x : {p, q, m, t})
            on.push_back(r.s.constrain(ZEM_COINCIDENT, x, n));
        for (auto x : {std::make_pair(p, c1), std::make_pair(q, c1), std::make_pair(m, a), std::make_pair(t, a)})
            on.push_back(r.s.constrain(ZEM_COINCIDENT, x.first, x.second));
        const std::vector<d_node*> members = make_group(r, {{p, q}, {m, t}, spare(r)});
        EXPECT_EQ(implied_by_patterns(r, on), equal_radius);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NE(on[i]->status, 10) << "the incidences on the chords' line stay";
        for (d_node* d : members)
            EXPECT_NE(d->status, 10);
    }
}

}  // namespace

namespace {

// A rectangle c g v C on the sides e, o, A, F (e parallel to A, o to F, o
// perpendicular to e, or not) with its corners on a circle and its sides
// c-g and v-C members of one group: the fourth corner's incidence on the
// circle is implied; without the right angle none is.
TEST(equal_distance_rules, a_rectangle_with_three_corners_on_a_circle_has_the_fourth_on_it_implied)
{
    for (int right_angle : {1, 0}) {
        SCOPED_TRACE(right_angle);
        rule_sketch r;
        g_node* c = r.add(r.s.add_point(2, 1));
        g_node* g = r.add(r.s.add_point(-2, 1));
        g_node* v = r.add(r.s.add_point(-2, -1));
        g_node* corner = r.add(r.s.add_point(2, -1));
        g_node* e = r.add(r.s.add_line(2, 1, 1, 0));
        g_node* o = r.add(r.s.add_line(-2, 1, 0, 1));
        g_node* a = r.add(r.s.add_line(-2, -1, 1, 0));
        g_node* f = r.add(r.s.add_line(2, -1, 0, 1));
        // Added last, the circle is visited first: before the side rules
        // set the member v-C aside as the side opposite c-g.
        g_node* circle = r.add(r.s.add_circle(0, 0, std::sqrt(5.0)));
        r.s.constrain(ZEM_PARALLEL, a, e);
        r.s.constrain(ZEM_PARALLEL, f, o);
        if (right_angle)
            r.s.constrain(ZEM_PERPENDICULAR, o, e);
        const std::pair<g_node*, g_node*> sides[] = {{c, e}, {g, e}, {g, o}, {v, o}, {v, a}, {corner, a},
                                                     {corner, f}, {c, f}};
        for (const auto& x : sides)
            r.s.constrain(ZEM_COINCIDENT, x.first, x.second);
        std::vector<d_node*> on;
        for (g_node* x : {c, g, v, corner})
            on.push_back(r.s.constrain(ZEM_COINCIDENT, x, circle));
        make_group(r, {{c, g}, {v, corner}, spare(r)});
        EXPECT_EQ(implied_by_patterns(r, on), right_angle);
    }
}

}  // namespace

namespace {

// Two circles of radius 2 between the parallels y = 0 and y = 4, each
// touching both, through p3 and o on the first line and h and E on the
// second: with p3-h and o-E members of one group one tangency of a circle
// is implied; with o-E in another group nothing.
TEST(equal_distance_rules, two_circles_across_a_strip_with_equal_members_have_one_tangency_implied)
{
    for (int one_group : {1, 0}) {
        SCOPED_TRACE(one_group);
        rule_sketch r;
        g_node* n = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* f = r.add(r.s.add_line(0, 4, 1, 0));
        g_node* c = r.add(r.s.add_circle(0, 2, 2));
        g_node* v = r.add(r.s.add_circle(10, 2, 2));
        g_node* p3 = r.add(r.s.add_point(0, 0));
        g_node* h = r.add(r.s.add_point(0, 4));
        g_node* o = r.add(r.s.add_point(10, 0));
        g_node* e = r.add(r.s.add_point(10, 4));
        r.s.constrain(ZEM_PARALLEL, f, n);
        const std::pair<g_node*, g_node*> on[] = {{p3, n}, {o, n}, {h, f}, {e, f}, {p3, c}, {h, c}, {o, v}, {e, v}};
        for (const auto& x : on)
            r.s.constrain(ZEM_COINCIDENT, x.first, x.second);
        const std::vector<d_node*> tangencies = {r.s.constrain(ZEM_TANGENT, c, n), r.s.constrain(ZEM_TANGENT, c, f),
                                                 r.s.constrain(ZEM_TANGENT, v, n), r.s.constrain(ZEM_TANGENT, v, f)};
        if (one_group) {
            make_group(r, {{p3, h}, {o, e}, spare(r)});
        } else {
            make_group(r, {{p3, h}, spare(r)}, 1);
            make_group(r, {{o, e}, spare(r)}, 2);
        }
        EXPECT_EQ(implied_by_patterns(r, tangencies), one_group);
    }
}

}  // namespace

namespace {

// A strip between the parallels n (y = 0) and b (y = 2) cut by the
// parallels h (through q = (0, 0) and v = (1, 2)) and o (through p2 = (3, 0)
// and i = (4, 2)); r = (1, 0) on n and f on b. |qr| and |r p2| are members of
// two groups, |vf| and |fi| of the same two (one way or the other): then i
// lies where o crosses b anyway and its incidence on b is implied (or, read
// from b, p2's on n). With
// both of v's spans in the first group it does not follow.
struct strip_case {
    const char* what;
    double fx;       // f's place on b
    int vf, fi;      // the groups (1 or 2) of |vf| and |fi|
    int cut;         // h and o parallel
    int expected;
};

TEST(equal_distance_rules, a_point_where_a_parallel_crosses_a_strip_at_member_spans_is_implied_on_the_strip)
{
    const strip_case cases[] = {
        {"the spans in the order of the first line", 2, 1, 2, 1, 1},
        {"the spans crosswise", 3, 2, 1, 1, 1},
        {"both spans of the first group", 2, 1, 1, 1, 0},
        {"the cutting lines not parallel", 2, 1, 2, 0, 0},
    };
    for (const strip_case& c : cases) {
        SCOPED_TRACE(c.what);
        rule_sketch r;
        g_node* n = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* b = r.add(r.s.add_line(0, 2, 1, 0));
        g_node* h = r.add(r.s.add_line(0, 0, 1, 2));
        g_node* o = r.add(r.s.add_line(3, 0, 1, 2));
        g_node* q = r.add(r.s.add_point(0, 0));
        g_node* pr = r.add(r.s.add_point(1, 0));
        g_node* p2 = r.add(r.s.add_point(3, 0));
        g_node* v = r.add(r.s.add_point(1, 2));
        g_node* f = r.add(r.s.add_point(c.fx, 2));
        g_node* i = r.add(r.s.add_point(4, 2));
        r.s.constrain(ZEM_PARALLEL, n, b);
        if (c.cut)
            r.s.constrain(ZEM_PARALLEL, h, o);
        std::vector<d_node*> incidences;
        const std::pair<g_node*, g_node*> on[] = {{q, n}, {pr, n}, {p2, n}, {q, h}, {v, h},
                                                  {p2, o}, {i, o}, {v, b}, {f, b}, {i, b}};
        for (const auto& x : on)
            incidences.push_back(r.s.constrain(ZEM_COINCIDENT, x.first, x.second));
        std::vector<std::pair<g_node*, g_node*>> first = {{q, pr}}, second = {{pr, p2}};
        (c.vf == 1 ? first : second).push_back({v, f});
        (c.fi == 1 ? first : second).push_back({f, i});
        first.push_back(spare(r));
        second.push_back(spare(r));
        make_group(r, first, 1);
        make_group(r, second, 2);
        // The strip read from either line: i on b, or p2 on n, never both.
        EXPECT_EQ(implied_by_patterns(r, {incidences[2], incidences.back()}), c.expected);
        for (std::size_t k = 0; k + 1 < incidences.size(); ++k)
            if (k != 2) {
                EXPECT_NE(incidences[k]->status, 10) << k;
            }
    }
}

// Three points d, e, y on the line y = 0 with |ed| in group 1 and |ey| in
// group 2, and three points g, h, z with |hg| in group 1 and |hz| in group 2
// on a line (the x axis again, or y = 3): with e and h both in the middle
// the spans d..y and g..z are equal. Sharing their outer points (g = d,
// z = y) one of the four members follows from the others; on another line
// with |dy| and |gz| in a third group, one of the six. With g in the middle
// of its triple nothing does.
struct ordered_case {
    const char* what;
    int shared_ends;
    double hx, zx;  // h's and z's places (on y = 3 unless the ends are shared)
    int expected;
};

TEST(equal_distance_rules, members_spanning_two_triples_in_the_same_order_make_the_closing_member_implied)
{
    const ordered_case cases[] = {
        {"the triples sharing their outer points", 1, 2.0, 5.0, 1},
        {"the triples on two lines, their spans in one group", 0, 2.0, 5.0, 1},
        {"the second triple in another order", 0, 2.0, -3.0, 0},
    };
    for (const ordered_case& c : cases) {
        SCOPED_TRACE(c.what);
        rule_sketch r;
        g_node* n = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* d = r.add(r.s.add_point(0, 0));
        g_node* e = r.add(r.s.add_point(2, 0));
        g_node* y = r.add(r.s.add_point(5, 0));
        for (g_node* p : {d, e, y})
            r.s.constrain(ZEM_COINCIDENT, p, n);
        g_node *g = d, *h = nullptr, *z = y;
        if (c.shared_ends) {
            h = r.add(r.s.add_point(c.hx, 0));
            r.s.constrain(ZEM_COINCIDENT, h, n);
        } else {
            g_node* m = r.add(r.s.add_line(0, 3, 1, 0));
            g = r.add(r.s.add_point(0, 3));
            h = r.add(r.s.add_point(c.hx, 3));
            z = r.add(r.s.add_point(c.zx, 3));
            for (g_node* p : {g, h, z})
                r.s.constrain(ZEM_COINCIDENT, p, m);
            r.s.constrain(ZEM_PARALLEL, m, n);
        }
        const std::vector<d_node*> one = make_group(r, {{e, d}, {h, g}, spare(r)}, 1);
        const std::vector<d_node*> two = make_group(r, {{e, y}, {h, z}, spare(r)}, 2);
        // One equality of the pattern follows from the others, whichever
        // member the walk meets as the closing one; never a spare.
        std::vector<d_node*> watched = {one[0], one[1], two[0], two[1]};
        std::vector<d_node*> spares = {one[2], two[2]};
        if (!c.shared_ends) {
            const std::vector<d_node*> three = make_group(r, {{d, y}, {g, z}, spare(r)}, 3);
            watched.insert(watched.end(), {three[0], three[1]});
            spares.push_back(three[2]);
        }
        EXPECT_EQ(implied_by_patterns(r, watched), c.expected);
        for (d_node* x : spares)
            EXPECT_NE(x->status, 10);
    }
}

}  // namespace

namespace {

// End to end through the SOLV exports: the strip between the fixed lines
// y = 0 and y = 2 cut along the direction (1, 2) of a fixed line through
// the fixed point q = (0, 0) and through p2; |qr| = 1 and |r p2| = 2 by
// dimensions, and on the upper line |vf| = |qr| and |fi| = |r p2| by equal
// distances (drawn longer and shorter than the dimensions). With
// `with_incidence` i lies on the upper line as well, which the strip
// implies; `balance_first` reads the balance before the evaluation.
struct strip_outcome {
    std::string balance;
    std::vector<double> at;
    std::vector<g_node_status> geometry;
    std::vector<d_node_status> constraints;
    double vf = 0.0, fi = 0.0;
};

strip_outcome solve_strip(int with_incidence, int balance_first)
{
    sketch_builder s;
    g_node* b = s.add_line(0, 2, 1, 0);
    g_node* n = s.add_line(0, 0, 1, 0);
    g_node* q = s.add_point(0, 0);
    for (g_node* g : {n, b, q})
        s.fix(g);
    g_node* pr = s.add_point(1.1, 0.05);
    g_node* p2 = s.add_point(2.9, -0.1);
    g_node* v = s.add_point(1.1, 1.9);
    g_node* f = s.add_point(2.2, 2.1);
    g_node* i = s.add_point(4.1, 2.05);
    g_node* h = s.add_line(0.05, 0, 1.05, 2);
    g_node* o = s.add_line(2.95, 0, 0.95, 2);
    g_node* along = s.add_line(10, 0, 1, 2);
    s.fix(along);
    std::vector<d_node*> made = {
        s.constrain(ZEM_COINCIDENT, pr, n), s.constrain(ZEM_COINCIDENT, p2, n), s.constrain(ZEM_COINCIDENT, v, b),
        s.constrain(ZEM_COINCIDENT, f, b),  s.constrain(ZEM_COINCIDENT, q, h),  s.constrain(ZEM_COINCIDENT, v, h),
        s.constrain(ZEM_COINCIDENT, p2, o), s.constrain(ZEM_COINCIDENT, i, o),  s.constrain(ZEM_PARALLEL, h, along),
        s.constrain(ZEM_PARALLEL, o, h),    s.distance(q, pr, 1.0),             s.distance(pr, p2, 2.0)};
    made.push_back(s.equal_distance(v, f, q, pr));
    made.push_back(s.equal_distance(f, i, pr, p2));
    if (with_incidence)
        made.push_back(s.constrain(ZEM_COINCIDENT, i, b));
    strip_outcome out;
    if (balance_first)
        out.balance = reduction_test::balance_text(s.system);
    s.evaluate();
    for (std::size_t k = 3; k < 8; ++k) {
        out.at.push_back(s.record<point>(k).x);
        out.at.push_back(s.record<point>(k).y);
    }
    for (g_node* g : {pr, p2, v, f, i, h, o})
        out.geometry.push_back(s.status(g));
    for (d_node* d : made)
        out.constraints.push_back(d ? s.status(d) : D_UNKNOWN);
    out.vf = std::hypot(out.at[6] - out.at[4], out.at[7] - out.at[5]);
    out.fi = std::hypot(out.at[8] - out.at[6], out.at[9] - out.at[7]);
    return out;
}

// r, p2, v, f and i land on the strip's corners and spans.
const double strip_corners[] = {1, 0, 3, 0, 1, 2, 2, 2, 4, 2};

// One incidence of the strip follows (i's on the upper line, or another the
// rule meets first): the sketch counts as without i's and every constraint
// is solved. Drawn without i's incidence the sketch solves alike: the same
// points, every constraint solved.
TEST(equal_distance_rules, a_strip_cut_at_member_spans_counts_as_without_the_incidence_it_implies_and_solves)
{
    using outcome = strip_outcome;
    auto solve = [](int with_incidence) { return solve_strip(with_incidence, 1); };
    const outcome without = solve(0);
    const outcome with = solve(1);
    EXPECT_EQ(without.balance, "Right number of dimensions\n\n");
    EXPECT_EQ(with.balance, without.balance);
    ASSERT_EQ(with.at.size(), 10u);
    for (std::size_t k = 0; k < with.at.size(); ++k)
        EXPECT_NEAR(with.at[k], strip_corners[k], 1e-8) << k;
    for (g_node_status g : with.geometry)
        EXPECT_EQ(g, G_WELL_DEFINED);
    for (d_node_status d : with.constraints)
        EXPECT_EQ(d, D_SOLVED);
    ASSERT_EQ(without.at.size(), with.at.size());
    for (std::size_t k = 0; k < without.at.size(); ++k)
        EXPECT_NEAR(without.at[k], with.at[k], 1e-8) << k;
    EXPECT_EQ(without.geometry, with.geometry);
    for (d_node_status d : without.constraints)
        EXPECT_EQ(d, D_SOLVED);
}

// Evaluated without reading the balance first, the strip is placed by
// constructions, each member of an equal distance at the common distance the
// dimensioned member placed before gives (not at its drawn length), with or
// without the incidence it implies: the same corners, |vf| = 1 and |fi| = 2,
// every geometry well defined and every constraint solved (the equal
// distances too: their groups are placed once their last member goes).
TEST(equal_distance_rules, a_strip_without_its_implied_incidence_is_placed_at_the_common_distances)
{
    for (int with_incidence : {0, 1}) {
        SCOPED_TRACE(with_incidence);
        const strip_outcome out = solve_strip(with_incidence, 0);
        ASSERT_EQ(out.at.size(), 10u);
        for (std::size_t k = 0; k < out.at.size(); ++k)
            EXPECT_NEAR(out.at[k], strip_corners[k], 1e-8) << k;
        EXPECT_NEAR(out.vf, 1.0, 1e-8);
        EXPECT_NEAR(out.fi, 2.0, 1e-8);
        for (g_node_status g : out.geometry)
            EXPECT_EQ(g, G_WELL_DEFINED);
        for (std::size_t k = 0; k < out.constraints.size(); ++k)
            EXPECT_EQ(out.constraints[k], D_SOLVED) << k;
    }
}

}  // namespace

namespace {

// A rectangle r p3 a l (right angle from a perpendicular between its sides
// n and p2) with a member on its side r-p3 and its two diagonals in one
// group: the second diagonal is implied. Without the right angle (a
// parallelogram drawn at 60 degrees) nothing is.
TEST(equal_distance_rules, the_second_equal_diagonal_of_a_rectangle_is_implied_a_parallelogram_none)
{
    for (int right_angle : {1, 0}) {
        SCOPED_TRACE(right_angle ? "rectangle" : "parallelogram");
        parallelogram q(0, right_angle);
        const std::vector<d_node*> side = make_group(q.r, {{q.pr, q.p3}, spare(q.r)}, 1);
        const std::vector<d_node*> diagonals = make_group(q.r, {{q.pr, q.a}, {q.p3, q.l}, spare(q.r)}, 2);
        EXPECT_EQ(implied_by_patterns(q.r, {diagonals[1]}), right_angle);
        EXPECT_NE(diagonals[0]->status, 10);
        EXPECT_NE(side[0]->status, 10);
    }
}

// The dispatcher answers whether it set a constraint aside; without an
// equal distance counted it looks at nothing.
TEST(equal_distance_rules, the_pattern_dispatcher_answers_whether_it_set_a_constraint_aside)
{
    for (int counted : {0, 1}) {
        SCOPED_TRACE(counted);
        parallelogram q(0, 1);
        const std::vector<d_node*> diagonals = make_group(q.r, {{q.pr, q.a}, {q.p3, q.l}, spare(q.r)}, 2);
        make_group(q.r, {{q.pr, q.p3}, spare(q.r)}, 1);
        q.r.label();
        q.r.core().state_record()->equal_distance_constraints = counted;
        int answer = -1;
        q.r.run([&](system_core& core) { answer = reduction::apply_pattern_rules(core); });
        EXPECT_EQ(answer, counted);
        EXPECT_EQ(diagonals[1]->status == 10, counted == 1);
    }
}

}  // namespace
