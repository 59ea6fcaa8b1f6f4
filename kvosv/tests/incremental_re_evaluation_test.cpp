// The incremental re-evaluation against a fresh evaluation of the same edit:
// one distance changed until the next evaluation and re-evaluated on the kept
// analysis, again and again, ends where a fresh evaluation of the same values
// ends, with the same geometry and dimension statuses; and the distances the
// change does not reach, whose ends keep their solutions, are not measured
// again (their values are not read) once the previous pass found them holding.

#include "interface/callbacks.h"
#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "sketch_builder.h"
#include "sketch_families.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<void*, int> reads;
double counted_value(void* d)
{
    ++reads[d];
    return ZEM_dimension_value(d);
}

// A family sketch with, when `sets` is set, two rigid two-point bodies: one
// held from the fixed start (three distances from the two fixed points), one
// hanging from the far end (three distances from the last two points).
struct built {
    sketch_builder s;
    std::vector<g_node*> points;     // the family's points, then the bodies' members
    std::vector<d_node*> distances;  // the family's distances, then the bodies'
    std::vector<dimension*> records;
    std::vector<std::size_t> point_records;  // each point's geometry record

    built(const point_sketch& f, bool sets)
    {
        SOLVuseNumericalSolving(s.system, 1);
        s.add_point_sketch(f.drawn, f.links, points, distances);
        for (std::size_t j = 0; j < points.size(); ++j)
            point_records.push_back(j);
        if (sets) {
            const int n = static_cast<int>(f.drawn.size());
            body(f, 0, 1, 0.0, -0.6);
            body(f, n - 1, n - 2, 0.3, 0.6);
        }
        for (d_node* d : distances)
            records.push_back(static_cast<dimension*>(d->end_object->application_dimension));
    }
    // A body of two points 0.4 apart, drawn 0.2 % off where its distances
    // from a and b (measured where it is designed) put it.
    void body(const point_sketch& f, int a, int b, double dx, double dy)
    {
        const family_point at{f.designed[a].x + dx, f.designed[a].y + dy};
        const family_point other{at.x + 0.4, at.y + 0.1};
        g_node* set = s.add_set();
        g_node* p = s.add_point(at.x + 0.002, at.y - 0.001);
        g_node* q = s.add_point(other.x + 0.002, other.y - 0.001);
        s.add_to_set(p, set);
        s.add_to_set(q, set);
        auto length = [&](const family_point& u, int i) {
            return std::hypot(u.x - f.designed[i].x, u.y - f.designed[i].y);
        };
        distances.push_back(s.distance_record(points[a], p, length(at, a)));
        distances.push_back(s.distance_record(points[b], p, length(at, b)));
        distances.push_back(s.distance_record(points[a], q, length(other, a)));
        // The set's record comes before its members'.
        const std::size_t set_record = point_records.back() + 1;
        points.push_back(p);
        points.push_back(q);
        point_records.push_back(set_record + 1);
        point_records.push_back(set_record + 2);
    }
    const point& at(std::size_t j) { return s.record<point>(point_records[j]); }
};

class incremental_re_evaluation : public ::testing::Test {
protected:
    void SetUp() override
    {
        reads.clear();
        zem_callbacks().dimension_value = counted_value;
    }
    void TearDown() override { zem_callbacks().dimension_value = ZEM_dimension_value; }
};

// Every row: the sketch, the edited distance (counted from the end of the
// family's distances), and the first point the edit reaches (the distances
// between earlier points are the ones not measured again); from the fourth
// of six passes on a second distance is edited too (the pass that first
// edits it searches again for what the edits reach, so it measures all).
TEST_F(incremental_re_evaluation, ends_where_a_fresh_evaluation_of_the_same_edit_ends)
{
    struct row {
        const char* name;
        point_sketch sketch;
        bool sets;
        int from_end;  // 1: the family's last distance
        // Whether the points the edit does not reach keep their solutions:
        // with the bodies the search for what the edit reaches finds nearly
        // every node moved by the trial offsets, so nearly all are solved
        // again.
        bool kept;
        int second_from_end;  // 0: no second edit
        // A distance more, between points i and i + 3 (-1 none), at its
        // designed value: the part it over defines, which the second edit
        // moves, reads as a fresh evaluation reads it (here too the search
        // for what the edit reaches finds most nodes moved, so most are
        // solved again).
        int extra = -1;
    };
    const row rows[] = {
        {"strip, far end, then the middle too", triangulated_strip(40, 0.1), false, 1, true, 41},
        {"strip, middle", triangulated_strip(40, 0.1), false, 41, true, 0},
        {"type I Henneberg sketch, far end, then the middle too", henneberg_sketch(40, 11, 0.0), false, 1, true, 30},
        {"type I Henneberg sketch, middle, then the far end too", henneberg_sketch(40, 11, 0.0), false, 30, true, 1},
        {"strip with two bodies, far end", triangulated_strip(30, 0.1), true, 1, false, 0},
        {"strip with two bodies, middle, then the far end too", triangulated_strip(30, 0.1), true, 25, false, 2},
        {"strip over defined past the middle, far end, then the middle too", triangulated_strip(40, 0.1), false, 1,
         false, 41, 24},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        point_sketch sketch = r.sketch;
        if (r.extra >= 0)
            sketch.link_points(r.extra + 3, r.extra);
        built ours(sketch, r.sets), fresh(sketch, r.sets);
        ours.s.evaluate();
        fresh.s.evaluate();
        const std::size_t k = r.sketch.links.size() - r.from_end;
        const std::size_t k2 = r.sketch.links.size() - (r.second_from_end ? r.second_from_end : r.from_end);
        int reached = r.sketch.links[k].a;
        for (int pass = 1; pass <= 6; ++pass) {
            SCOPED_TRACE("pass " + std::to_string(pass));
            const double factor = pass % 2 ? 1.0 + 1e-3 * pass : 1.0 - 1e-3 * pass;
            for (built* b : {&ours, &fresh})
                b->records[k]->value *= factor;
            SOLVchanged(ours.s.system, ours.distances[k], CHANGED_UNTIL_EVALUATE);
            const bool second = r.second_from_end && pass >= 4;
            if (second) {
                for (built* b : {&ours, &fresh})
                    b->records[k2]->value *= 2.0 - factor;
                SOLVchanged(ours.s.system, ours.distances[k2], CHANGED_UNTIL_EVALUATE);
                reached = std::min(reached, r.sketch.links[k2].a);
            }
            reads.clear();
            EXPECT_EQ(ours.s.system->re_evaluate(0, nullptr, 0, ZEM_STANDARD_SOLVE), 1);
            const std::map<void*, int> pass_reads = reads;
            fresh.s.evaluate();
            for (std::size_t j = 0; j < ours.points.size(); ++j) {
                const point& a = ours.at(j);
                const point& b = fresh.at(j);
                EXPECT_NEAR(a.x, b.x, 1e-12) << "point " << j;
                EXPECT_NEAR(a.y, b.y, 1e-12) << "point " << j;
                const g_node_status expected = fresh.s.status(fresh.points[j]);
                EXPECT_EQ(ours.s.status(ours.points[j]), expected) << "point " << j;
                if (j >= 2 && j < r.sketch.drawn.size() && r.extra < 0) {
                    EXPECT_EQ(expected, G_WELL_DEFINED) << "point " << j;
                }
            }
            for (std::size_t j = 0; j < ours.distances.size(); ++j) {
                const d_node_status expected = fresh.s.status(fresh.distances[j]);
                if (r.extra < 0) {
                    EXPECT_EQ(expected, D_SOLVED) << "distance " << j;
                }
                EXPECT_EQ(ours.s.status(ours.distances[j]), expected) << "distance " << j;
            }
            // From the second pass on the previous one found every distance
            // holding: those between free points the edit does not reach
            // (and not through a body) are not measured again.
            if (pass >= 2 && !(r.second_from_end && pass == 4) && r.kept) {
                for (std::size_t j = 0; j < r.sketch.links.size(); ++j) {
                    const point_sketch::link& l = r.sketch.links[j];
                    const auto it = pass_reads.find(ours.records[j]);
                    const int n = it == pass_reads.end() ? 0 : it->second;
                    if (l.a < reached && l.b >= 2 && j != k && !(second && j == k2)) {
                        EXPECT_EQ(n, 0) << "distance " << j << " read again";
                    }
                }
            }
        }
    }
}

// A point the edit does not reach, held by an equal-distance group (equally
// far from the two fixed points) and a distance from the third point: it
// keeps its solution, its group's members are revived with it, and every
// pass ends where a fresh evaluation of the same values ends.
TEST_F(incremental_re_evaluation, a_point_held_by_an_equal_distance_group_keeps_its_solution_with_its_group)
{
    const point_sketch sketch = triangulated_strip(30, 0.1);
    const family_point& p0 = sketch.designed[0];
    const family_point& p1 = sketch.designed[1];
    const family_point& p2 = sketch.designed[2];
    // On the perpendicular bisector of p0 p1, 0.3 from their midpoint, away
    // from p2.
    const double len = std::hypot(p1.x - p0.x, p1.y - p0.y);
    const family_point designed{(p0.x + p1.x) / 2 + 0.3 * (p1.y - p0.y) / len,
                                (p0.y + p1.y) / 2 - 0.3 * (p1.x - p0.x) / len};
    built ours(sketch, false), fresh(sketch, false);
    for (built* b : {&ours, &fresh}) {
        g_node* x = b->s.add_point(designed.x + 0.002, designed.y - 0.003);
        ASSERT_NE(b->s.equal_distance(b->points[0], x, b->points[1], x), nullptr);
        b->distances.push_back(b->s.distance(b->points[2], x, std::hypot(designed.x - p2.x, designed.y - p2.y)));
        b->points.push_back(x);
        b->point_records.push_back(b->point_records.back() + 1);
        b->s.evaluate();
    }
    // The group's members are of the kinds that hear notices and revive.
    EXPECT_GT(d_node::live_notice_kinds(), 0);
    const std::size_t k = sketch.links.size() - 1;
    for (int pass = 1; pass <= 4; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        const double factor = pass % 2 ? 1.0 + 1e-3 * pass : 1.0 - 1e-3 * pass;
        for (built* b : {&ours, &fresh})
            b->records[k]->value *= factor;
        SOLVchanged(ours.s.system, ours.distances[k], CHANGED_UNTIL_EVALUATE);
        EXPECT_EQ(ours.s.system->re_evaluate(0, nullptr, 0, ZEM_STANDARD_SOLVE), 1);
        fresh.s.evaluate();
        for (std::size_t j = 0; j < ours.points.size(); ++j) {
            EXPECT_NEAR(ours.at(j).x, fresh.at(j).x, 1e-12) << "point " << j;
            EXPECT_NEAR(ours.at(j).y, fresh.at(j).y, 1e-12) << "point " << j;
            EXPECT_EQ(ours.s.status(ours.points[j]), fresh.s.status(fresh.points[j])) << "point " << j;
        }
        const point& x = ours.at(ours.points.size() - 1);
        EXPECT_NEAR(x.x, designed.x, 1e-9);
        EXPECT_NEAR(x.y, designed.y, 1e-9);
        EXPECT_EQ(ours.s.status(ours.points.back()), G_WELL_DEFINED);
        for (std::size_t j = 0; j < ours.distances.size(); ++j) {
            EXPECT_EQ(ours.s.status(ours.distances[j]), D_SOLVED) << "distance " << j;
            EXPECT_EQ(fresh.s.status(fresh.distances[j]), D_SOLVED) << "distance " << j;
        }
    }
}

}  // namespace
