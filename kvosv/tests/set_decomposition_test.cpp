// Sets that cannot be placed whole are decomposed: the members held from
// outside leave the set, copies take their place, and a merged node fits the
// copies onto them once they are placed. Solved through SOLV, with the
// decomposition and on the numeric path (the test switch), the geometry and
// statuses agree, no numeric cluster is made for a decomposed set, and
// undoing the analysis leaves the nodes and constraints there were before.

#include "application_set_fixture.h"
#include "constructive/composites/composite_nodes.h"
#include "constructive/composites/merged_cluster_nodes.h"
#include "model/g_node_list.h"
#include "model/node_geometry.h"
#include "model/set_g_node.h"
#include "model/system_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

template <class T>
std::vector<T*> placed_nodes(sketch_builder& s)
{
    std::vector<T*> out;
    s.system->core()->work_lists[1].for_each([&](node_link* n) {
        if (auto* t = dynamic_cast<T*>(static_cast<g_node*>(n)))
            out.push_back(t);
    });
    return out;
}

// Every g_node on the system's lists (members included) and every d_node.
struct node_counts {
    int g_nodes = 0;
    int d_nodes = 0;
    bool operator==(const node_counts& o) const { return g_nodes == o.g_nodes && d_nodes == o.d_nodes; }
};

node_counts count_nodes(system_core& c)
{
    node_counts n;
    for (g_node_list* l : {&c.geometry_list, &c.work_lists[0], &c.work_lists[1], &c.work_lists[2], &c.fourth_work_list})
        l->for_each_recursive([&](g_node*) { ++n.g_nodes; });
    n.d_nodes = c.d_node_list.count() + c.internal_d_node_list.count();
    return n;
}

struct set_case {
    const char* what;
    int distances;
    g_node_status status;  // of the set and both members
};

// Two groups of one member each (P held by one or two distances, Q by one):
// the members leave the set, a ring holds their distance on both sides, and
// a merged pair node fits the copies onto P and Q. Three distances place the
// body where the numeric path places it; two leave it free to turn, each
// road keeping every distance and the body's shape.
TEST(set_decompositions, the_application_set_is_placed_through_a_merged_pair_node)
{
    const set_case cases[] = {
        {"three distances", 3, G_WELL_DEFINED},
        {"two distances", 2, G_UNDER_DEFINED},
    };
    for (const set_case& c : cases) {
        SCOPED_TRACE(c.what);
        application_set merged(c.distances, 0.0), numeric(c.distances, 0.0, 1);
        merged.s.evaluate();
        numeric.s.evaluate();
        const xy p = merged.at(0), q = merged.at(1);
        EXPECT_NEAR(length(p, q), 4.0, 1e-8);
        const xy at_p = placed({0.0, 0.0}), at_q = placed({4.0, 0.0});
        const double values[3] = {length(merged.fixed[0], at_p), length(merged.fixed[1], at_q),
                                  length(merged.fixed[2], at_p)};
        const xy ends[3] = {p, q, p};
        for (int i = 0; i < c.distances; ++i) {
            EXPECT_NEAR(length(merged.fixed[i], ends[i]), values[i], 1e-8) << i;
            EXPECT_EQ(merged.s.status(merged.distances[i]), D_SOLVED) << i;
        }
        if (c.status == G_WELL_DEFINED)
            for (int i = 0; i < 2; ++i) {
                const xy a = merged.at(i), b = numeric.at(i);
                EXPECT_NEAR(a.x, b.x, 1e-8) << i;
                EXPECT_NEAR(a.y, b.y, 1e-8) << i;
            }
        g_node* const mine[3] = {merged.set, merged.p, merged.q};
        g_node* const theirs[3] = {numeric.set, numeric.p, numeric.q};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(merged.s.status(mine[i]), c.status) << i;
            EXPECT_EQ(numeric.s.status(theirs[i]), c.status) << i;
        }
        // Closed form: one merged pair node over copies of P and Q, no
        // numeric cluster; the numeric road makes one.
        const std::vector<merged_pair_node*> pairs = placed_nodes<merged_pair_node>(merged.s);
        ASSERT_EQ(pairs.size(), 1u);
        const merged_pair_node* m = pairs.front();
        EXPECT_TRUE(m->first_replicated && m->second_replicated);
        ASSERT_TRUE(m->first && m->second);
        EXPECT_EQ(m->first->owner_node(), merged.set);
        EXPECT_EQ(m->second->owner_node(), merged.set);
        const g_node* sources[2] = {m->first->source_node(), m->second->source_node()};
        EXPECT_TRUE((sources[0] == merged.p && sources[1] == merged.q) ||
                    (sources[0] == merged.q && sources[1] == merged.p));
        EXPECT_TRUE(placed_nodes<subsystem_cluster_node>(merged.s).empty());
        EXPECT_FALSE(placed_nodes<subsystem_cluster_node>(numeric.s).empty());
        EXPECT_TRUE(placed_nodes<merged_cluster_node>(numeric.s).empty());
        EXPECT_EQ(merged.s.system->core()->state_record()->mark_word, 0u);
    }
}

// Undoing the analysis folds the decomposition back: the members return to
// the set, the copies, rings and merged node go, and the system holds the
// nodes and constraints it held before; a second evaluation decomposes again
// and ends where the first did.
TEST(set_decompositions, undoing_the_analysis_restores_the_set)
{
    application_set a(3, 0.0);
    system_core& c = *a.s.system->core();
    const node_counts before = count_nodes(c);
    a.s.evaluate();
    EXPECT_NE(count_nodes(c).g_nodes, before.g_nodes) << "copies and a merged node were made";
    const xy first[2] = {a.at(0), a.at(1)};
    c.undo_reductions();
    EXPECT_TRUE(count_nodes(c) == before);
    EXPECT_EQ(a.p->owner_node(), a.set);
    EXPECT_EQ(a.q->owner_node(), a.set);
    EXPECT_EQ(a.set->member_list()->count(), 2);
    EXPECT_EQ(c.state_record()->mark_word, 0u);
    a.s.evaluate();
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(a.at(i).x, first[i].x, 1e-12) << i;
        EXPECT_NEAR(a.at(i).y, first[i].y, 1e-12) << i;
    }
    EXPECT_EQ(placed_nodes<merged_pair_node>(a.s).size(), 1u);
    EXPECT_EQ(a.s.status(a.set), G_WELL_DEFINED);
}

// A free set of two points P (0, 0) and Q (4, 0) whose P alone is held from
// outside: by one distance to a fixed point, or by two.
struct one_held_member {
    sketch_builder s;
    g_node *set, *p, *q;
    std::vector<d_node*> distances;
    const xy fixed[2] = {{1.0, 3.0}, {5.0, 3.0}};
    const double values[2] = {2.0, 4.5};

    one_held_member(int count, int numeric_path)
    {
        s.system->core()->skip_pass_end_composites = numeric_path;
        SOLVuseNumericalSolving(s.system, 1);
        set = s.add_set();
        p = s.add_point(0.0, 0.0);
        q = s.add_point(4.0, 0.0);
        s.add_to_set(p, set);
        s.add_to_set(q, set);
        for (int i = 0; i < count; ++i) {
            g_node* f = s.add_point(fixed[i].x, fixed[i].y);
            s.fix(f);
            distances.push_back(s.distance(p, f, values[i]));
        }
    }
    xy at(int i) { return {s.record<point>(1 + i).x, s.record<point>(1 + i).y}; }
};

// One group (P): P leaves the set, the constructions place it, and a merged
// single node moves the set so that P's copy lies on P. The fit of one point
// only translates, so the set keeps its drawn direction; the numeric road
// turns it too. Either way every distance holds, the body keeps its shape
// and the statuses agree.
TEST(set_decompositions, a_set_held_at_one_member_is_placed_through_a_merged_single_node)
{
    struct row {
        const char* what;
        int distances;
        g_node_status point_status;
    };
    const row rows[] = {{"one distance", 1, G_UNDER_DEFINED}, {"two distances", 2, G_WELL_DEFINED}};
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        one_held_member merged(w.distances, 0), numeric(w.distances, 1);
        merged.s.evaluate();
        numeric.s.evaluate();
        for (one_held_member* road : {&merged, &numeric}) {
            const xy p = road->at(0), q = road->at(1);
            EXPECT_NEAR(length(p, q), 4.0, 1e-8);
            for (int i = 0; i < w.distances; ++i) {
                EXPECT_NEAR(length(p, road->fixed[i]), road->values[i], 1e-8) << i;
                EXPECT_EQ(road->s.status(road->distances[i]), D_SOLVED) << i;
            }
            EXPECT_EQ(road->s.status(road->p), w.point_status);
            EXPECT_EQ(road->s.status(road->set), G_UNDER_DEFINED);
            EXPECT_EQ(road->s.status(road->q), G_UNDER_DEFINED);
            EXPECT_EQ(road->s.system->core()->state_record()->mark_word, 0u);
        }
        if (w.distances == 2) {
            EXPECT_NEAR(merged.at(0).x, numeric.at(0).x, 1e-8);
            EXPECT_NEAR(merged.at(0).y, numeric.at(0).y, 1e-8);
        }
        const xy p = merged.at(0), q = merged.at(1);
        EXPECT_NEAR(q.x - p.x, 4.0, 1e-12) << "translated, not turned";
        EXPECT_NEAR(q.y - p.y, 0.0, 1e-12);
        const std::vector<merged_single_node*> singles = placed_nodes<merged_single_node>(merged.s);
        ASSERT_EQ(singles.size(), 1u);
        ASSERT_NE(singles.front()->replica, nullptr);
        EXPECT_EQ(singles.front()->replica->source_node(), merged.p);
        EXPECT_EQ(singles.front()->replica->owner_node(), merged.set);
        EXPECT_TRUE(placed_nodes<subsystem_cluster_node>(merged.s).empty());
        EXPECT_FALSE(placed_nodes<subsystem_cluster_node>(numeric.s).empty());
    }
}

// A decomposed set drags: held by one distance, it follows a drag as far as
// the distance lets it, the distance still holding, and the analysis of the
// drag decomposes it again.
TEST(set_decompositions, a_decomposed_set_follows_a_drag_its_distance_allows)
{
    one_held_member m(1, 0);
    m.s.evaluate();
    const xy before = m.at(0);
    double shift[3][3] = {{1.0, 0.0, 0.5}, {0.0, 1.0, 0.25}, {0.0, 0.0, 1.0}};
    g_node* dragged = m.set;
    EXPECT_EQ(SOLVdrag(m.s.system, 0, 1, &dragged, nullptr, shift), 1);
    const xy p = m.at(0), q = m.at(1);
    EXPECT_NEAR(length(p, m.fixed[0]), m.values[0], 1e-8);
    EXPECT_NEAR(length(p, q), 4.0, 1e-8);
    EXPECT_GT(length(p, before), 0.1) << "the set moved";
    EXPECT_EQ(m.s.status(m.distances[0]), D_SOLVED);
    EXPECT_EQ(placed_nodes<merged_single_node>(m.s).size(), 1u);
    EXPECT_EQ(m.s.system->core()->state_record()->mark_word, 0u);
}

// Sketches solved on both roads whose sets end where the numeric road puts
// them: P and Q held by one distance each with a line member at an angle to
// a fixed line (decomposed keeping the angle inside the set; its sources
// cannot be placed on their own, so at the end of the pass the ring between
// the copies undoes the decomposition and the set is solved whole), and two
// parallel lines with a point, each held by a distance (the two lines would
// need two merged nodes, so the set is left whole): well defined, the sides
// the lines' distances keep read from the lines themselves. Layout 2 (a line
// L and a point P held by distances to fixed points and an ellipse turned by
// an angle to a fixed line) is decomposed: see
// a_set_whose_staying_line_carries_a_distance_is_placed_in_closed_form.
struct whole_set_sketch {
    sketch_builder s;
    g_node* set;
    std::vector<g_node*> members;
    std::vector<g_node*> fixed;
    std::vector<d_node*> constraints;

    whole_set_sketch(int lines, int numeric_path, double angle = 0.0)
    {
        s.system->core()->skip_pass_end_composites = numeric_path;
        SOLVuseNumericalSolving(s.system, 1);
        set = s.add_set();
        if (lines == 2) {
            members = {s.add_line(0, 0, 1, 0), s.add_point(3, 1), s.add_ellipse(1, 2, 1, 0.2, 1.0, 0.5)};
        } else if (lines) {
            members = {s.add_line(0, 0, 1, 0), s.add_line(0, 2, 1, 0), s.add_point(1, 1)};
        } else {
            members = {s.add_point(0, 0), s.add_point(4, 0), s.add_line(0, 1, 1, 0.1)};
        }
        for (g_node* m : members)
            s.add_to_set(m, set);
        if (lines == 2) {
            fixed = {s.add_point(2, -3), s.add_point(5, 4), s.add_line(4, -2, 1, -0.6)};
        } else if (lines) {
            fixed = {s.add_point(0, -2), s.add_point(3, 5), s.add_point(4, 1)};
        } else {
            fixed = {s.add_point(-1, 3), s.add_point(5, 3), s.add_line(0, -3, 1, 0.3)};
        }
        for (g_node* f : fixed)
            s.fix(f);
        if (lines == 2) {
            constraints = {s.distance(members[0], fixed[0], 2.5), s.distance(members[1], fixed[1], 4.5),
                           s.constrain(ZEM_ANGLE, members[2], fixed[2], angle)};
        } else if (lines) {
            const double values[3] = {1.5, 2.5, 3.0};
            for (int i = 0; i < 3; ++i)
                constraints.push_back(s.distance(members[i], fixed[i], values[i]));
        } else {
            constraints = {s.distance(members[0], fixed[0], 3.2), s.distance(members[1], fixed[1], 3.1),
                           s.constrain(ZEM_ANGLE, members[2], fixed[2], 0.5)};
        }
    }
    std::vector<double> ends()
    {
        std::vector<double> out;
        for (g_node* m : members) {
            frustum_geometry* g = m->frustum();
            vector2 p;
            g->position(p, 1);
            out.push_back(p.x);
            out.push_back(p.y);
        }
        return out;
    }
};

TEST(set_decompositions, sets_no_decomposition_places_end_as_on_the_numeric_road)
{
    struct row {
        const char* what;
        int lines;
        double angle;
        int decompositions;
        g_node_status status;
        d_node_status constraint_status;
    };
    const row rows[] = {
        {"two points and a turned line", 0, 0.0, 1, G_WELL_DEFINED, D_SOLVED},
        {"two parallel lines and a point", 1, 0.0, 0, G_WELL_DEFINED, D_SOLVED},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        whole_set_sketch merged(w.lines, 0, w.angle), numeric(w.lines, 1, w.angle);
        const node_counts before = count_nodes(*merged.s.system->core());
        merged.s.evaluate();
        numeric.s.evaluate();
        EXPECT_EQ(static_cast<set_g_node*>(merged.set)->decompositions, w.decompositions);
        const std::vector<double> a = merged.ends(), b = numeric.ends();
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR(a[i], b[i], 1e-8) << i;
        EXPECT_EQ(merged.s.status(merged.set), w.status);
        EXPECT_EQ(numeric.s.status(numeric.set), w.status);
        for (std::size_t i = 0; i < merged.constraints.size(); ++i) {
            EXPECT_EQ(merged.s.status(merged.constraints[i]), w.constraint_status) << i;
            EXPECT_EQ(numeric.s.status(numeric.constraints[i]), w.constraint_status) << i;
        }
        EXPECT_TRUE(placed_nodes<merged_cluster_node>(merged.s).empty());
        if (w.lines == 1)
            for (whole_set_sketch* r : {&merged, &numeric}) {
                // Each line keeps its fixed point on the side it is drawn on
                // (below the first, above the second) at the distance asked.
                const double asked[2] = {-1.5, 2.5};
                for (int i = 0; i < 2; ++i) {
                    vector2 p, d, f;
                    r->members[i]->frustum()->position(p, 1);
                    r->members[i]->frustum()->direction(d, 1);
                    r->fixed[i]->frustum()->position(f, 1);
                    EXPECT_NEAR(d.cross(f - p), asked[i], 1e-8) << i;
                }
                vector2 q;
                r->members[2]->frustum()->position(q, 1);
                EXPECT_NEAR((q - vector2(4, 1)).length(), 3.0, 1e-8);
            }
        system_core& c = *merged.s.system->core();
        EXPECT_EQ(c.state_record()->mark_word, 0u);
        c.undo_reductions();
        EXPECT_TRUE(count_nodes(c) == before);
        EXPECT_EQ(merged.set->member_list()->count(), 3);
    }
}

// Layout 2 of whole_set_sketch: the set {L, P, E} is decomposed twice. At
// code 11 L stays in the set and P leaves it (a ring holds P's distance from
// L on both sides); the set, turned only by E's angle, then reads one group
// of L with internal angles (code 9): L leaves it too, held parallel to its
// copy, and the ring between L and P's copy follows L's copy, so that the
// set's shape gives P's distance from L. The set turns by E's angle first,
// L takes its direction (and sense) from its copy and its offset from its
// distance, P its place from its two distances, and the merged nodes fit the
// set onto L and P: well defined, every constraint solved, no numeric
// cluster, and undoing the analysis gives back the nodes and constraints.
// Turned a little (E's angle 5.7, about 0.05 rad), the set ends where the
// numeric road puts it, within 1e-8 (L compared as a line). Turned far (1.1,
// about -1.84 rad), L and E's direction end as on the numeric road, and P
// keeps the side along L it is drawn on (before f1's foot on P's line, in the
// set's frame); the numeric road's Newton, from the drawn sketch, lands on
// P's other root there, so P and E's place differ between the roads.
TEST(set_decompositions, a_set_whose_staying_line_carries_a_distance_is_placed_in_closed_form)
{
    // A line as its direction and its signed distance from the origin.
    auto line_of = [](g_node* l) {
        vector2 p, d;
        l->frustum()->position(p, 1);
        l->frustum()->direction(d, 1);
        return std::vector<double>{d.x, d.y, d.cross(vector2(0, 0) - p)};
    };
    auto place_of = [](g_node* g) {
        vector2 p;
        g->frustum()->position(p, 1);
        return p;
    };
    for (const int far : {0, 1}) {
        SCOPED_TRACE(far ? "turned far" : "turned a little");
        const double angle = far ? 1.1 : 5.7;
        whole_set_sketch merged(2, 0, angle), numeric(2, 1, angle);
        system_core& c = *merged.s.system->core();
        const node_counts before = count_nodes(c);
        merged.s.evaluate();
        numeric.s.evaluate();
        for (whole_set_sketch* r : {&merged, &numeric}) {
            EXPECT_EQ(r->s.status(r->set), G_WELL_DEFINED);
            for (g_node* m : r->members)
                EXPECT_EQ(r->s.status(m), G_WELL_DEFINED);
            for (d_node* d : r->constraints)
                EXPECT_EQ(r->s.status(d), D_SOLVED);
            EXPECT_EQ(r->s.system->core()->state_record()->mark_word, 0u);
        }
        EXPECT_EQ(static_cast<set_g_node*>(merged.set)->decompositions, 2);
        EXPECT_EQ(placed_nodes<merged_single_node>(merged.s).size(), 1u);
        EXPECT_EQ(placed_nodes<merged_pair_node>(merged.s).size(), 1u);
        EXPECT_TRUE(placed_nodes<subsystem_cluster_node>(merged.s).empty());
        EXPECT_FALSE(placed_nodes<subsystem_cluster_node>(numeric.s).empty());
        const std::vector<double> la = line_of(merged.members[0]), lb = line_of(numeric.members[0]);
        for (std::size_t i = 0; i < la.size(); ++i)
            EXPECT_NEAR(la[i], lb[i], 1e-8) << i;
        vector2 ea, eb;
        merged.members[2]->frustum()->direction(ea, 1);
        numeric.members[2]->frustum()->direction(eb, 1);
        EXPECT_NEAR(ea.x, eb.x, 1e-8);
        EXPECT_NEAR(ea.y, eb.y, 1e-8);
        const vector2 d(la[0], la[1]);
        const vector2 p = place_of(merged.members[1]), f1 = place_of(merged.fixed[1]);
        // P at its distance from f1 and, as drawn, 1 from L on its left.
        EXPECT_NEAR((p - f1).length(), 4.5, 1e-8);
        EXPECT_NEAR(d.cross(p - place_of(merged.members[0])), 1.0, 1e-8);
        if (!far) {
            for (int i : {1, 2}) {
                const vector2 a = place_of(merged.members[static_cast<std::size_t>(i)]),
                              b = place_of(numeric.members[static_cast<std::size_t>(i)]);
                EXPECT_NEAR(a.x, b.x, 1e-8) << i;
                EXPECT_NEAR(a.y, b.y, 1e-8) << i;
            }
        } else {
            // Drawn, P lies 2 before f1's foot along L; the closed form keeps
            // that side, the numeric road's P lies after it.
            EXPECT_LT(d.dot(p - f1), 0.0);
            vector2 dn(lb[0], lb[1]);
            EXPECT_GT(dn.dot(place_of(numeric.members[1]) - place_of(numeric.fixed[1])), 0.0);
        }
        c.undo_reductions();
        EXPECT_TRUE(count_nodes(c) == before);
        EXPECT_EQ(merged.set->member_list()->count(), 3);
        EXPECT_EQ(c.state_record()->mark_word, 0u);
    }
}

// A set whose member P two distances place and whose other member (a line or
// an ellipse) is parallel to a fixed line: well defined, every constraint
// solved, the member turned onto the fixed line's direction, alike on both
// roads (the line is decomposed with P into a merged pair node; P alone
// leaves the set beside the ellipse, which the set turns, and a merged single
// node fits the set onto P).
TEST(set_decompositions, a_set_with_a_member_parallel_to_a_fixed_line_is_well_defined)
{
    for (int line : {1, 0}) {
        SCOPED_TRACE(line ? "line" : "ellipse");
        struct road {
            sketch_builder s;
            g_node *set, *p, *e;
            std::vector<d_node*> constraints;
            explicit road(int line, int numeric_path)
            {
                s.system->core()->skip_pass_end_composites = numeric_path;
                SOLVuseNumericalSolving(s.system, 1);
                set = s.add_set();
                p = s.add_point(0, 0);
                e = line ? s.add_line(2, 1, 1, 0.2) : s.add_ellipse(2, 1, 1, 0.2, 1.0, 0.5);
                s.add_to_set(p, set);
                s.add_to_set(e, set);
                g_node* a = s.add_point(1, 3);
                g_node* b = s.add_point(-2, 2);
                g_node* f = s.add_line(0, -3, 1, -0.4);
                for (g_node* g : {a, b, f})
                    s.fix(g);
                constraints = {s.distance(p, a, 2.5), s.distance(p, b, 2.2), s.constrain(ZEM_PARALLEL, e, f)};
                s.evaluate();
            }
            vector2 position()
            {
                vector2 v;
                p->frustum()->position(v, 1);
                return v;
            }
            vector2 direction()
            {
                vector2 v;
                e->frustum()->direction(v, 1);
                return v;
            }
        };
        road merged(line, 0), numeric(line, 1);
        for (road* r : {&merged, &numeric}) {
            for (g_node* g : {r->set, r->p, r->e})
                EXPECT_EQ(r->s.status(g), G_WELL_DEFINED);
            for (d_node* d : r->constraints)
                EXPECT_EQ(r->s.status(d), D_SOLVED);
            const vector2 d = r->direction();
            EXPECT_NEAR(d.y / d.x, -0.4, 1e-8);
            EXPECT_EQ(r->s.system->core()->state_record()->mark_word, 0u);
        }
        EXPECT_NEAR(merged.position().x, numeric.position().x, 1e-8);
        EXPECT_NEAR(merged.position().y, numeric.position().y, 1e-8);
        EXPECT_EQ(placed_nodes<merged_pair_node>(merged.s).size(), line ? 1u : 0u);
        EXPECT_EQ(placed_nodes<merged_single_node>(merged.s).size(), line ? 0u : 1u);
        EXPECT_TRUE(placed_nodes<subsystem_cluster_node>(merged.s).empty());
    }
}

// The two-point set drags through its merged pair node: held by two
// distances it turns about its fixed points as far as the drag pulls it,
// both distances and its shape holding; held by three it stays where they
// place it.
TEST(set_decompositions, the_application_set_follows_a_drag_as_far_as_its_distances_allow)
{
    for (int count : {2, 3}) {
        SCOPED_TRACE(count);
        application_set a(count, 0.0);
        a.s.evaluate();
        const xy p0 = a.at(0), q0 = a.at(1);
        double shift[3][3] = {{1.0, 0.0, 0.3}, {0.0, 1.0, -0.2}, {0.0, 0.0, 1.0}};
        g_node* dragged = a.set;
        EXPECT_EQ(SOLVdrag(a.s.system, 0, 1, &dragged, nullptr, shift), 1);
        const xy p = a.at(0), q = a.at(1);
        EXPECT_NEAR(length(p, q), 4.0, 1e-8);
        const xy ends[3] = {p, q, p};
        const xy targets[3] = {placed({0.0, 0.0}), placed({4.0, 0.0}), placed({0.0, 0.0})};
        for (int i = 0; i < count; ++i) {
            EXPECT_NEAR(length(ends[i], a.fixed[i]), length(targets[i], a.fixed[i]), 1e-8) << i;
            EXPECT_EQ(a.s.status(a.distances[i]), D_SOLVED) << i;
        }
        if (count == 3) {
            EXPECT_NEAR(length(p, p0), 0.0, 1e-8);
            EXPECT_NEAR(length(q, q0), 0.0, 1e-8);
        } else {
            EXPECT_GT(length(p, p0), 0.05) << "the set moved";
        }
        EXPECT_EQ(placed_nodes<merged_pair_node>(a.s).size(), 1u);
        EXPECT_EQ(a.s.system->core()->state_record()->mark_word, 0u);
    }
}


// A set of a point P (0, 0) and an ellipse drawn at (2, 1), major axis along
// (1, 0.2): P held by distances to fixed points (two, or one), the ellipse by
// an angle, a perpendicular or a parallel to a fixed line.
struct angle_held_set {
    sketch_builder s;
    g_node *set, *p, *e;
    std::vector<d_node*> constraints;
    const xy anchors[2] = {{1, 3}, {-2, 2}};
    const double values[2] = {2.5, 2.2};
    node_counts before;

    angle_held_set(int distances, int d_type, int numeric_path)
    {
        s.system->core()->skip_pass_end_composites = numeric_path;
        SOLVuseNumericalSolving(s.system, 1);
        set = s.add_set();
        p = s.add_point(0, 0);
        e = s.add_ellipse(2, 1, 1, 0.2, 1.0, 0.5);
        s.add_to_set(p, set);
        s.add_to_set(e, set);
        std::vector<g_node*> fixed;
        for (const xy& a : anchors)
            fixed.push_back(s.add_point(a.x, a.y));
        fixed.push_back(s.add_line(0, -3, 1, -0.4));
        for (g_node* g : fixed)
            s.fix(g);
        for (int i = 0; i < distances; ++i)
            constraints.push_back(s.distance(p, fixed[i], values[i]));
        constraints.push_back(s.constrain(d_type, e, fixed[2], d_type == ZEM_ANGLE ? 0.4 : 0.0));
        before = count_nodes(*s.system->core());
        s.evaluate();
    }
    std::vector<double> ends()
    {
        std::vector<double> out;
        for (g_node* m : {p, e}) {
            vector2 v, d;
            m->frustum()->position(v, 1);
            m->frustum()->direction(d, 1);
            for (double x : {v.x, v.y, d.x, d.y})
                out.push_back(x);
        }
        return out;
    }
};

// A set held at P by distances and by its ellipse's direction: P leaves the
// set, the set turns its ellipse to the angle (about the ellipse's centre, so
// that it stays nearest where it is drawn) and a merged single node then
// moves it onto P. Both roads end alike where the set is well defined, keep
// every constraint and the body's shape where it is not, and agree on the
// statuses; only the numeric road makes a numeric cluster. Held by the angle
// alone the set is placed whole on both roads.
TEST(set_decompositions, a_set_held_by_an_angle_is_turned_and_fitted_onto_its_placed_member)
{
    struct row {
        const char* what;
        int distances;
        int d_type;
        g_node_status status;
    };
    const row rows[] = {
        {"two distances and an angle", 2, ZEM_ANGLE, G_WELL_DEFINED},
        {"two distances and a perpendicular", 2, ZEM_PERPENDICULAR, G_WELL_DEFINED},
        {"two distances and a parallel", 2, ZEM_PARALLEL, G_WELL_DEFINED},
        {"one distance and an angle", 1, ZEM_ANGLE, G_UNDER_DEFINED},
        {"one distance and a perpendicular", 1, ZEM_PERPENDICULAR, G_UNDER_DEFINED},
        {"an angle alone", 0, ZEM_ANGLE, G_UNDER_DEFINED},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        angle_held_set merged(w.distances, w.d_type, 0), numeric(w.distances, w.d_type, 1);
        for (angle_held_set* r : {&merged, &numeric}) {
            for (g_node* g : {r->set, r->p, r->e})
                EXPECT_EQ(r->s.status(g), w.status);
            for (d_node* d : r->constraints)
                EXPECT_EQ(r->s.status(d), D_SOLVED);
            const std::vector<double> v = r->ends();
            const vector2 p(v[0], v[1]), c(v[4], v[5]), d(v[6], v[7]);
            for (int i = 0; i < w.distances; ++i)
                EXPECT_NEAR((p - vector2(r->anchors[i].x, r->anchors[i].y)).length(), r->values[i], 1e-8) << i;
            // The angle from the ellipse's axis to the fixed line's direction.
            const vector2 f = unit_vector(vector2(1, -0.4));
            const double target = w.d_type == ZEM_ANGLE ? 0.4 : w.d_type == ZEM_PERPENDICULAR ? std::acos(-1.0) / 2 : 0.0;
            EXPECT_NEAR(std::fabs(std::sin(std::atan2(d.cross(f), d.dot(f)) - target)), 0.0, 1e-8);
            if (w.d_type == ZEM_ANGLE) {
                EXPECT_NEAR(d.dot(f), std::cos(target), 1e-8);
            }
            // The body keeps its shape: P's distance from the centre and the
            // axis's angle to the line between them.
            EXPECT_NEAR((c - p).length(), std::sqrt(5.0), 1e-8);
            EXPECT_NEAR(unit_vector(c - p).dot(d), unit_vector(vector2(2, 1)).dot(unit_vector(vector2(1, 0.2))), 1e-8);
            system_core& core = *r->s.system->core();
            EXPECT_EQ(core.state_record()->mark_word, 0u);
        }
        if (w.status == G_WELL_DEFINED) {
            const std::vector<double> a = merged.ends(), b = numeric.ends();
            for (std::size_t i = 0; i < a.size(); ++i)
                EXPECT_NEAR(a[i], b[i], 1e-8) << i;
        }
        const std::size_t decomposed = w.distances ? 1u : 0u;
        EXPECT_EQ(placed_nodes<merged_single_node>(merged.s).size(), decomposed);
        EXPECT_TRUE(placed_nodes<subsystem_cluster_node>(merged.s).empty());
        EXPECT_EQ(placed_nodes<subsystem_cluster_node>(numeric.s).size(), decomposed);
        EXPECT_TRUE(placed_nodes<merged_cluster_node>(numeric.s).empty());
        system_core& c = *merged.s.system->core();
        c.undo_reductions();
        EXPECT_TRUE(count_nodes(c) == merged.before);
        EXPECT_EQ(merged.set->member_list()->count(), 2);
        EXPECT_EQ(c.state_record()->mark_word, 0u);
    }
}

// A set of a line L (through the origin along x) and an ellipse: L held by a
// distance to a fixed point, the ellipse by an angle to a fixed line. L
// leaves the set held parallel to its copy (one group with the angle inside,
// code 9); the set turns by the angle first, L takes its copy's direction
// and sense and its offset from its distance, and a merged single node fits
// the set onto L: on both roads L ends at the same place, every constraint
// solved, the set free to slide along L, and no numeric cluster is made.
TEST(set_decompositions, a_line_held_beside_an_angle_leaves_the_set_alike_on_both_roads)
{
    struct road {
        sketch_builder s;
        g_node *set, *l, *e;
        std::vector<d_node*> constraints;
        explicit road(int numeric_path)
        {
            s.system->core()->skip_pass_end_composites = numeric_path;
            SOLVuseNumericalSolving(s.system, 1);
            set = s.add_set();
            l = s.add_line(0, 0, 1, 0);
            e = s.add_ellipse(1, 2, 1, 0.2, 1.0, 0.5);
            s.add_to_set(l, set);
            s.add_to_set(e, set);
            g_node* a = s.add_point(2, -3);
            g_node* f = s.add_line(4, -2, 1, -0.6);
            s.fix(a);
            s.fix(f);
            constraints = {s.distance(l, a, 2.5), s.constrain(ZEM_ANGLE, e, f, 1.1)};
            s.evaluate();
        }
        // The line's direction and its signed distance from the origin.
        std::vector<double> line()
        {
            vector2 p, d;
            l->frustum()->position(p, 1);
            l->frustum()->direction(d, 1);
            return {d.x, d.y, d.cross(vector2(0, 0) - p)};
        }
    };
    road merged(0), numeric(1);
    for (road* r : {&merged, &numeric}) {
        EXPECT_EQ(r->s.status(r->l), G_WELL_DEFINED);
        EXPECT_EQ(r->s.status(r->e), G_UNDER_DEFINED);
        EXPECT_EQ(r->s.status(r->set), G_UNDER_DEFINED);
        for (d_node* d : r->constraints)
            EXPECT_EQ(r->s.status(d), D_SOLVED);
        EXPECT_EQ(r->s.system->core()->state_record()->mark_word, 0u);
    }
    const std::vector<double> a = merged.line(), b = numeric.line();
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-8) << i;
    const std::vector<merged_single_node*> singles = placed_nodes<merged_single_node>(merged.s);
    ASSERT_EQ(singles.size(), 1u);
    EXPECT_EQ(singles.front()->replica->source_node(), merged.l);
    EXPECT_EQ(singles.front()->replica->owner_node(), merged.set);
    EXPECT_EQ(static_cast<set_g_node*>(merged.set)->decompositions, 1);
    EXPECT_TRUE(placed_nodes<subsystem_cluster_node>(merged.s).empty());
}

// A member P of a set (beside a second point Q) at a distance from a fixed
// circle of radius 1 keeps the side it is drawn on, outside, as a point of
// its own does: its centre distance ends at 1 + the distance on both roads,
// every constraint solved, the set free to turn about the circle.
TEST(set_decompositions, a_set_member_at_a_distance_from_a_fixed_circle_stays_on_its_drawn_side)
{
    const vector2 centre(-0.1, 0.07);
    for (double value : {1.99, 1.0, 0.5})
        for (int in_set : {1, 0})
            for (int numeric_path : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "distance " << value << (in_set ? " in a set" : " alone")
                                                << (numeric_path ? ", numeric road" : ""));
                sketch_builder s;
                s.system->core()->skip_pass_end_composites = numeric_path;
                SOLVuseNumericalSolving(s.system, 1);
                g_node* set = in_set ? s.add_set() : nullptr;
                g_node* p = s.add_point(-0.48, -2.12);
                g_node* q = s.add_point(2.0, -0.16);
                if (set) {
                    s.add_to_set(p, set);
                    s.add_to_set(q, set);
                }
                g_node* c = s.add_circle(centre.x, centre.y, 1.0);
                s.fix(c);
                d_node* d = s.distance(p, c, value);
                s.evaluate();
                vector2 at, other;
                p->frustum()->position(at, 1);
                q->frustum()->position(other, 1);
                EXPECT_NEAR((at - centre).length(), 1.0 + value, 1e-8);
                EXPECT_EQ(s.status(d), D_SOLVED);
                EXPECT_EQ(s.status(p), G_UNDER_DEFINED);
                if (set) {
                    EXPECT_EQ(s.status(set), G_UNDER_DEFINED);
                    EXPECT_NEAR((other - at).length(), std::hypot(2.48, 1.96), 1e-8);
                }
                EXPECT_EQ(s.system->core()->state_record()->mark_word, 0u);
            }
}

// A set whose circle is concentric with a fixed circle and whose line, drawn
// tangent to it (above or below), is parallel to a fixed line: the tangency
// joins the two groups, so a ring of two tangencies holds them, one between
// the circle and the line that leave the set, one between their copies, each
// keeping the side the line is drawn on. The circle is placed on the fixed
// centre, the line parallel and tangent to it, and a merged pair node fits
// the set onto them, in closed form with or without numerical solving. The
// numeric road ends alike with numerical solving; without it nothing moves
// and the set reads non algebraic (it needs the numeric step).
TEST(set_decompositions, a_set_whose_groups_are_tangent_is_placed_through_a_tangent_ring)
{
    for (double side : {1.0, -1.0})
        for (int numerical : {1, 0}) {
            std::vector<double> ends[2];
            for (int numeric_path : {0, 1}) {
                SCOPED_TRACE(testing::Message() << (side > 0 ? "line above" : "line below")
                                                << (numerical ? ", numerical solving" : ", no numerical solving")
                                                << (numeric_path ? ", numeric road" : ""));
                sketch_builder s;
                s.system->core()->skip_pass_end_composites = numeric_path;
                SOLVuseNumericalSolving(s.system, numerical);
                g_node* f = s.add_circle(0, 0, 1);
                g_node* fl = s.add_line(0, 5, 1, 0);
                s.fix(f);
                s.fix(fl);
                g_node* set = s.add_set();
                const double turn = std::atan(0.05), c = std::cos(turn), sn = std::sin(turn);
                g_node* circle = s.add_circle(0.3, -0.2, 2);
                g_node* line = s.add_line(0.3 - 2 * side * sn, -0.2 + 2 * side * c, c, sn);
                s.add_to_set(circle, set);
                s.add_to_set(line, set);
                const std::vector<d_node*> placing = {s.constrain(ZEM_CONCENTRIC, circle, f),
                                                      s.constrain(ZEM_PARALLEL, line, fl)};
                system_core& core = *s.system->core();
                const node_counts before = count_nodes(core);
                s.evaluate();
                vector2 centre, p, d;
                circle->frustum()->position(centre, 1);
                line->frustum()->position(p, 1);
                line->frustum()->direction(d, 1);
                ends[numeric_path] = {centre.x, centre.y, p.y - d.y / d.x * p.x, d.y / d.x};
                if (numerical || !numeric_path) {
                    EXPECT_NEAR(centre.length(), 0.0, 1e-8);
                    EXPECT_NEAR(d.y, 0.0, 1e-8);
                    EXPECT_NEAR(ends[numeric_path][2], 2.0 * side, 1e-8) << "tangent, on the side drawn";
                    for (g_node* g : {set, circle, line})
                        EXPECT_EQ(s.status(g), G_WELL_DEFINED);
                    for (d_node* k : placing)
                        EXPECT_EQ(s.status(k), D_SOLVED);
                } else {
                    EXPECT_NEAR(centre.x, 0.3, 1e-12);
                    EXPECT_NEAR(centre.y, -0.2, 1e-12);
                    for (g_node* g : {set, circle, line})
                        EXPECT_EQ(s.status(g), G_NON_ALGEBRAIC);
                    for (d_node* k : placing)
                        EXPECT_EQ(s.status(k), D_NON_ALGEBRAIC);
                }
                EXPECT_EQ(placed_nodes<merged_pair_node>(s).size(), numeric_path ? 0u : 1u);
                EXPECT_TRUE(placed_nodes<subsystem_cluster_node>(s).empty() || numeric_path);
                EXPECT_EQ(core.state_record()->mark_word, 0u);
                core.undo_reductions();
                EXPECT_TRUE(count_nodes(core) == before);
                EXPECT_EQ(set->member_list()->count(), 2);
            }
            if (numerical) {
                for (std::size_t i = 0; i < ends[0].size(); ++i)
                    EXPECT_NEAR(ends[0][i], ends[1][i], 1e-8) << i;
            }
        }
}

namespace {

// Two circles of radius 1 drawn touching in a set: A concentric with a fixed
// circle, B at a distance from a fixed line. The tangency between them makes
// the ring: A is placed on the fixed centre, B touching it at its distance
// from the line, and the set is fitted onto both; alike on the numeric road.
TEST(set_decompositions, touching_circles_of_a_set_are_placed_through_a_tangent_ring)
{
    std::vector<double> ends[2];
    for (int numeric_path : {0, 1}) {
        SCOPED_TRACE(numeric_path ? "numeric road" : "decomposition");
        sketch_builder s;
        s.system->core()->skip_pass_end_composites = numeric_path;
        SOLVuseNumericalSolving(s.system, 1);
        g_node* f = s.add_circle(0.1, 0.1, 0.5);
        g_node* fl = s.add_line(4, -1, 1, 0.3);
        s.fix(f);
        s.fix(fl);
        g_node* set = s.add_set();
        g_node* a = s.add_circle(0, 0, 1);
        g_node* b = s.add_circle(2, 0, 1);
        s.add_to_set(a, set);
        s.add_to_set(b, set);
        const std::vector<d_node*> placing = {s.constrain(ZEM_CONCENTRIC, a, f), s.distance(b, fl, 0.8)};
        system_core& core = *s.system->core();
        const node_counts before = count_nodes(core);
        s.evaluate();
        vector2 ca, cb, p, d;
        a->frustum()->position(ca, 1);
        b->frustum()->position(cb, 1);
        fl->frustum()->position(p, 1);
        fl->frustum()->direction(d, 1);
        ends[numeric_path] = {ca.x, ca.y, cb.x, cb.y};
        EXPECT_NEAR((ca - vector2(0.1, 0.1)).length(), 0.0, 1e-8);
        EXPECT_NEAR((cb - ca).length(), 2.0, 1e-8) << "still touching";
        EXPECT_NEAR(std::fabs(d.cross(cb - p)) - 1.0, 0.8, 1e-8);
        for (g_node* g : {set, a, b})
            EXPECT_EQ(s.status(g), G_WELL_DEFINED);
        for (d_node* k : placing)
            EXPECT_EQ(s.status(k), D_SOLVED);
        EXPECT_EQ(placed_nodes<merged_pair_node>(s).size(), numeric_path ? 0u : 1u);
        if (!numeric_path) {
            EXPECT_TRUE(placed_nodes<subsystem_cluster_node>(s).empty());
        }
        EXPECT_EQ(core.state_record()->mark_word, 0u);
        core.undo_reductions();
        EXPECT_TRUE(count_nodes(core) == before);
    }
    for (std::size_t i = 0; i < ends[0].size(); ++i)
        EXPECT_NEAR(ends[0][i], ends[1][i], 1e-8) << i;
}

// A set of three fixed lines, parallel (y = 0, 2, 4), and a point P (1, 1),
// P held by one or two distances to fixed points, their values as drawn or
// not. The fixed lines hold the set where it stands: it has no freedom left
// (the position freedoms of its fixed members add up to more than a body
// has), so P's distances are counted against none. With the lines first in
// the set the classification reaches the line-group code, with P first the
// two-group code; neither is decomposed (that would slide the set along its
// fixed lines) and the cluster merge takes the set as ground, not as a free
// cluster to cut off at P. On both roads nothing moves; the distances, P and
// the set read over defined where the distances hold as drawn and not
// consistent where they do not.
TEST(set_decompositions, a_set_its_fixed_parallel_lines_hold_counts_its_point_constraints_against_no_freedom)
{
    struct row {
        const char* what;
        int lines_first;
        int distances;
        int as_drawn;
        d_node_status status;
    };
    const row rows[] = {
        {"lines first, one distance as drawn", 1, 1, 1, D_OVER_DEFINED},
        {"lines first, one distance reached by sliding", 1, 1, 0, D_NOT_CONSISTENT},
        {"lines first, two distances as drawn", 1, 2, 1, D_OVER_DEFINED},
        {"lines first, two distances not as drawn", 1, 2, 0, D_NOT_CONSISTENT},
        {"point first, one distance as drawn", 0, 1, 1, D_OVER_DEFINED},
        {"point first, one distance reached by sliding", 0, 1, 0, D_NOT_CONSISTENT},
        {"point first, two distances not as drawn", 0, 2, 0, D_NOT_CONSISTENT},
    };
    const xy anchors[2] = {{3, 5}, {-2, -1}};
    for (const row& w : rows)
        for (int numeric_path : {0, 1}) {
            SCOPED_TRACE(testing::Message() << w.what << (numeric_path ? ", numeric road" : ""));
            sketch_builder s;
            s.system->core()->skip_pass_end_composites = numeric_path;
            SOLVuseNumericalSolving(s.system, 1);
            g_node* set = s.add_set();
            const std::vector<g_node*> lines = {s.add_line(0, 0, 1, 0), s.add_line(0, 2, 1, 0), s.add_line(0, 4, 1, 0)};
            g_node* p = s.add_point(1, 1);
            // A member joins the front of its set's list.
            if (w.lines_first)
                s.add_to_set(p, set);
            for (g_node* l : lines)
                s.add_to_set(l, set);
            if (!w.lines_first)
                s.add_to_set(p, set);
            for (g_node* l : lines)
                s.fix(l);
            std::vector<d_node*> distances;
            for (int i = 0; i < w.distances; ++i) {
                g_node* f = s.add_point(anchors[i].x, anchors[i].y);
                s.fix(f);
                const double drawn = length({1, 1}, anchors[i]);
                // 5 from (3, 5) is reached sliding P to (0, 1) along the lines.
                distances.push_back(s.distance(p, f, w.as_drawn ? drawn : i == 0 ? 5.0 : 3.5));
            }
            system_core& c = *s.system->core();
            const node_counts before = count_nodes(c);
            s.evaluate();
            vector2 at;
            p->frustum()->position(at, 1);
            EXPECT_NEAR(at.x, 1.0, 1e-12);
            EXPECT_NEAR(at.y, 1.0, 1e-12);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                vector2 q, d;
                lines[i]->frustum()->position(q, 1);
                lines[i]->frustum()->direction(d, 1);
                EXPECT_NEAR(d.cross(q - vector2(0, 2.0 * i)), 0.0, 1e-12) << i;
                EXPECT_EQ(s.status(lines[i]), G_FIXED) << i;
            }
            for (d_node* d : distances)
                EXPECT_EQ(s.status(d), w.status);
            const g_node_status held = w.status == D_OVER_DEFINED ? G_OVER_DEFINED : G_NOT_CONSISTENT;
            EXPECT_EQ(s.status(set), held);
            EXPECT_EQ(s.status(p), held);
            EXPECT_EQ(static_cast<set_g_node*>(set)->decompositions, 0);
            EXPECT_TRUE(placed_nodes<merged_cluster_node>(s).empty());
            EXPECT_EQ(c.state_record()->mark_word, 0u);
            c.undo_reductions();
            EXPECT_TRUE(count_nodes(c) == before);
            EXPECT_EQ(set->member_list()->count(), 4);
        }
}

}  // namespace

// Two free sets of three points each, joined by one distance between a
// point of each: the distance holds as drawn and reads solved, on the
// plain evaluation and on the numeric one, and the sets and their members
// keep the freedoms one distance leaves them.
TEST(set_decompositions, two_free_sets_joined_by_a_distance_read_solved_and_under_defined)
{
    for (const int numerical : {0, 1}) {
        SCOPED_TRACE(numerical);
        sketch_builder s;
        SOLVuseNumericalSolving(s.system, numerical);
        const double drawn[2][3][2] = {{{0.0, 0.0}, {2.0, 0.0}, {1.0, 1.5}}, {{5.0, 1.0}, {7.0, 2.0}, {6.0, 3.0}}};
        g_node* sets[2];
        g_node* members[2][3];
        for (int k = 0; k < 2; ++k) {
            sets[k] = s.add_set();
            for (int i = 0; i < 3; ++i) {
                members[k][i] = s.add_point(drawn[k][i][0], drawn[k][i][1]);
                s.add_to_set(members[k][i], sets[k]);
            }
        }
        const double value = std::hypot(drawn[1][0][0] - drawn[0][1][0], drawn[1][0][1] - drawn[0][1][1]);
        d_node* joint = s.distance(members[0][1], members[1][0], value);
        s.evaluate();
        EXPECT_EQ(s.status(joint), D_SOLVED);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(s.status(sets[k]), G_UNDER_DEFINED) << k;
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(s.status(members[k][i]), G_UNDER_DEFINED) << k << i;
        }
        const point& a = s.record<point>(2);
        const point& b = s.record<point>(5);
        EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), value, 1e-8);
    }
}

}  // namespace

// A set whose line L is fixed, beside an ellipse held by an angle to a fixed
// line (and, with `point`, a point P held by a distance to a fixed point):
// L's direction and E's angle would both turn the set, so no decomposition
// lets L stay in the set or leave it held parallel to its copy; the set
// waits whole, and both roads read it alike (the same statuses and places).
TEST(set_decompositions, a_set_with_a_fixed_line_and_an_inner_angle_waits_whole_alike_on_both_roads)
{
    struct road {
        sketch_builder s;
        g_node *set, *l, *e, *p = nullptr;
        std::vector<d_node*> constraints;
        road(int point, int numeric_path)
        {
            s.system->core()->skip_pass_end_composites = numeric_path;
            SOLVuseNumericalSolving(s.system, 1);
            set = s.add_set();
            l = s.add_line(0, 0, 1, 0);
            e = s.add_ellipse(1, 2, 1, 0.2, 1.0, 0.5);
            s.add_to_set(l, set);
            s.add_to_set(e, set);
            s.fix(l);
            g_node* f = s.add_line(4, -2, 1, -0.6);
            s.fix(f);
            constraints = {s.constrain(ZEM_ANGLE, e, f, 1.1)};
            if (point) {
                p = s.add_point(3, 1);
                s.add_to_set(p, set);
                g_node* a = s.add_point(5, 4);
                s.fix(a);
                constraints.push_back(s.distance(p, a, 4.5));
            }
            s.evaluate();
        }
    };
    for (int point : {1, 0}) {
        SCOPED_TRACE(point ? "a line, a point and an ellipse" : "a line and an ellipse");
        road merged(point, 0), numeric(point, 1);
        EXPECT_EQ(static_cast<set_g_node*>(merged.set)->decompositions, 0);
        EXPECT_TRUE(placed_nodes<merged_cluster_node>(merged.s).empty());
        for (g_node* road::*g : {&road::set, &road::e, &road::p}) {
            if (!(merged.*g))
                continue;
            EXPECT_EQ(merged.s.status(merged.*g), numeric.s.status(numeric.*g));
            vector2 a, b;
            (merged.*g)->frustum()->position(a, 1);
            (numeric.*g)->frustum()->position(b, 1);
            EXPECT_NEAR(a.x, b.x, 1e-8);
            EXPECT_NEAR(a.y, b.y, 1e-8);
        }
        for (std::size_t i = 0; i < merged.constraints.size(); ++i)
            EXPECT_EQ(merged.s.status(merged.constraints[i]), numeric.s.status(numeric.constraints[i])) << i;
        EXPECT_EQ(merged.s.system->core()->state_record()->mark_word, 0u);
    }
}
