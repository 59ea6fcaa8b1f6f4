// Numeric parts with no fixed or placed geometry of their own (floating
// parts), solved through the SOLV exports: a side the cluster merge cuts off
// and fits into place afterwards, and a sketch with nothing fixed. Such a part
// whose rows leave it nothing but its rigid motions keeps its shape in the
// trial pass, which moves it as one whole; a part with a freedom of its own,
// or one that nothing puts in place, still reads under defined. Beside them,
// parts that hang on fixed geometry: one whose rows leave it no freedom is
// held by its boundary and not moved by the trial pass; one with a freedom of
// its own is solved by the trial pass from where the real pass starts, moved
// at that solution, and reads under defined where the freedom moves it. Parts
// with circles whose radii are variables of their own are read alike.

#include "constructive/composites/composite_nodes.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "model/node_geometry.h"
#include "model/system_core.h"
#include "henneberg_circle_sketch.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "sketch_builder.h"
#include "sketch_families.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

struct floating_case {
    unsigned seed;
    int n;
    double split;
};

int floating_numeric_clusters(sketch_builder& s)
{
    int count = 0;
    s.system->core()->work_lists[1].for_each([&](node_link* l) {
        if (auto* c = dynamic_cast<numeric_cluster_node*>(static_cast<g_node*>(l)))
            count += c->subsystem && c->subsystem->boundary_count() == 0;
    });
    return count;
}

// How many numeric clusters the solved sketch has, and how many of them
// keep their shape.
std::pair<int, int> numeric_clusters_keeping_shape(sketch_builder& s)
{
    int clusters = 0, keeping = 0;
    s.system->core()->work_lists[1].for_each([&](node_link* l) {
        if (auto* c = dynamic_cast<numeric_cluster_node*>(static_cast<g_node*>(l))) {
            ++clusters;
            keeping += c->subsystem && c->subsystem->keeps_its_shape;
        }
    });
    return {clusters, keeping};
}

// Counts of the distances off their values by 1e-8 or more, of those not
// solved, and of the points whose status is not the expected one (points 0
// and 1 left out when they are fixed).
struct status_counts {
    int off = 0;
    int unsolved = 0;
    int other = 0;
    int off_and_solved = 0;
};

status_counts count_statuses(sketch_builder& s, const point_sketch& f, const std::vector<g_node*>& points,
                             const std::vector<d_node*>& distances, std::size_t first_free, g_node_status expected)
{
    status_counts c;
    for (std::size_t k = 0; k < distances.size(); ++k) {
        vector2 a, b;
        points[static_cast<std::size_t>(f.links[k].a)]->frustum()->position(a, 1);
        points[static_cast<std::size_t>(f.links[k].b)]->frustum()->position(b, 1);
        const bool off = !(std::fabs(std::hypot(a.x - b.x, a.y - b.y) - f.links[k].value) < 1e-8);
        const bool solved = s.status(distances[k]) == D_SOLVED;
        c.off += off;
        c.unsolved += !solved;
        c.off_and_solved += off && solved;
    }
    for (std::size_t i = first_free; i < points.size(); ++i)
        if (s.status(points[i]) != expected)
            ++c.other;
    return c;
}

// The Henneberg sketch of n points (seed, share of edge splits), scaled by
// 0.1 and solved with numerical solving on.
struct solved_henneberg {
    solved_henneberg(unsigned seed, int n, double split) : f(henneberg_sketch(n, seed, split))
    {
        f.scale(0.1);
        s.solve_numerically(f, points, distances);
    }
    point_sketch f;
    sketch_builder s;
    std::vector<g_node*> points;
    std::vector<d_node*> distances;
};

}  // namespace

// Henneberg sketches with edge splits (seed, points, share of splits) in which
// the merge cuts off a side at a separation pair; the side is solved by a
// floating numeric cluster and fitted onto the pair. Its real solution lies
// close to a fold of its rows, where a second solution of the same rows lies
// near: a trial solve from members perturbed one by one ended there (the
// rigidity determinant of the part with the opposite sign), and the points of
// that block, with everything placed from them, read under defined (5, 42, 3,
// 142 and 36 points). Moved as one whole, the part starts from the real
// solve's shape: every distance holds and is solved, and every free point is
// well defined.
TEST(floating_numeric_part, a_side_fitted_onto_its_pair_reads_well_defined_beside_a_nearby_second_solution)
{
    for (const floating_case c : {floating_case{2200, 188, 0.2}, floating_case{94, 200, 0.2},
                                  floating_case{359, 254, 0.2}, floating_case{94, 300, 0.2},
                                  floating_case{74, 150, 0.6}}) {
        SCOPED_TRACE(testing::Message() << c.seed << "/" << c.n << "/" << c.split);
        solved_henneberg h(c.seed, c.n, c.split);
        EXPECT_GE(floating_numeric_clusters(h.s), 1);
        const status_counts counts = count_statuses(h.s, h.f, h.points, h.distances, 2, G_WELL_DEFINED);
        EXPECT_EQ(counts.off, 0);
        EXPECT_EQ(counts.unsolved, 0);
        EXPECT_EQ(counts.other, 0);
    }
}

// A sketch with a larger share of edge splits (seed 284, 150 points, 0.6)
// whose cut at {p98, p101} leaves a side rigid by itself, solved by a
// floating cluster that holds both replicas: the side gives the pair's value
// to the rest, which takes it once that cluster is solved. Where the rest
// and the pair node's fit came before the cluster's solve (the rest reading
// the value from the replicas where they start), that solve moved the
// replicas off their sources, and the distances at the cut ended off their
// values (six, by up to 6.8e-3). The cluster is solved first: no distance
// reads solved while off its value, and the sketch ends fully solved (every
// distance holds and is solved, every free point well defined), as on the
// numeric road.
TEST(floating_numeric_part, a_side_that_gives_its_pairs_value_never_reads_solved_with_a_distance_off)
{
    solved_henneberg h(284, 150, 0.6);
    int keeping = 0;
    h.s.system->core()->work_lists[1].for_each([&](node_link* l) {
        if (auto* c = dynamic_cast<numeric_cluster_node*>(static_cast<g_node*>(l)))
            keeping += c->subsystem && c->subsystem->boundary_count() == 0 && c->subsystem->keeps_its_shape;
    });
    EXPECT_EQ(keeping, 1);
    const status_counts counts = count_statuses(h.s, h.f, h.points, h.distances, 2, G_WELL_DEFINED);
    EXPECT_EQ(counts.off_and_solved, 0);
    EXPECT_EQ(counts.off, 0);
    EXPECT_EQ(counts.unsolved, 0);
    EXPECT_EQ(counts.other, 0);
}

// The same kind of sketch with nothing fixed: rigid as a whole (the distance
// between points 0 and 1 added) on the constructive road and on the numeric
// road (one floating cluster for the whole sketch), and with that distance
// left out (a freedom of its own beside the free motion). Every distance holds
// and is solved, and every point reads under defined: the whole moved by the
// trial pass stays moved.
TEST(floating_numeric_part, a_part_nothing_puts_in_place_or_with_a_freedom_of_its_own_reads_under_defined)
{
    struct row {
        const char* name;
        unsigned seed;
        int n;
        bool rigid;
        int place_nothing;
    };
    for (const row r : {row{"rigid, constructive road", 2200, 188, true, 0}, row{"rigid, numeric road", 3, 40, true, 1},
                        row{"one freedom, numeric road", 3, 40, false, 1}}) {
        SCOPED_TRACE(r.name);
        point_sketch f = henneberg_sketch(r.n, r.seed, 0.2);
        f.scale(0.1);
        if (r.rigid)
            f.link_points(0, 1);
        sketch_builder s;
        SOLVuseNumericalSolving(s.system, 1);
        s.system->core()->place_nothing = r.place_nothing;
        std::vector<g_node*> points;
        std::vector<d_node*> distances;
        for (const family_point& p : f.drawn)
            points.push_back(s.add_point(p.x, p.y));
        for (const point_sketch::link& l : f.links)
            distances.push_back(s.distance_record(points[static_cast<std::size_t>(l.a)],
                                                  points[static_cast<std::size_t>(l.b)], l.value));
        s.evaluate();
        EXPECT_GE(floating_numeric_clusters(s), 1);
        const status_counts counts = count_statuses(s, f, points, distances, 0, G_UNDER_DEFINED);
        EXPECT_EQ(counts.off, 0);
        EXPECT_EQ(counts.unsolved, 0);
        EXPECT_EQ(counts.other, 0);
    }
}

// A floating part of four points and a line through two of them, on the
// numeric road with nothing fixed: with five distances it is rigid (the
// numbering holds a point's place and the line's turn, and the variables
// equal the rows), so its cluster keeps its shape; without the first
// distance it has a freedom of its own and does not. Both float, so every
// geometry reads under defined.
TEST(floating_numeric_part, a_part_of_points_and_a_line_keeps_its_shape_only_when_its_rows_leave_no_freedom)
{
    const double drawn[4][2] = {{0.0, 0.0}, {3.0, 0.4}, {1.2, 2.9}, {4.1, 3.3}};
    const int pairs[5][2] = {{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}};
    for (const bool rigid : {true, false}) {
        SCOPED_TRACE(rigid ? "five distances" : "four distances");
        sketch_builder s;
        SOLVuseNumericalSolving(s.system, 1);
        s.system->core()->place_nothing = 1;
        std::vector<g_node*> geometry;
        for (const auto& p : drawn)
            geometry.push_back(s.add_point(p[0] + 0.01, p[1] - 0.02));
        for (int k = rigid ? 0 : 1; k < 5; ++k) {
            const int a = pairs[k][0], b = pairs[k][1];
            s.distance(geometry[static_cast<std::size_t>(a)], geometry[static_cast<std::size_t>(b)],
                       std::hypot(drawn[a][0] - drawn[b][0], drawn[a][1] - drawn[b][1]));
        }
        geometry.push_back(s.add_line(0.0, 0.1, 1.0, 0.25));
        s.distance(geometry[0], geometry[4], 0.0);
        s.distance(geometry[3], geometry[4], 0.0);
        s.evaluate();
        const std::pair<int, int> clusters = numeric_clusters_keeping_shape(s);
        EXPECT_EQ(clusters.first, 1);
        EXPECT_EQ(clusters.second, rigid ? 1 : 0);
        for (g_node* g : geometry)
            EXPECT_EQ(s.status(g), G_UNDER_DEFINED);
    }
}

namespace {

struct held_case {
    unsigned seed;
    int n;
};

// How many numeric clusters of the solved sketch have a boundary, and how
// many of those the analysis found held by it.
std::pair<int, int> bound_numeric_clusters(sketch_builder& s)
{
    int bound = 0, held = 0;
    s.system->core()->work_lists[1].for_each([&](node_link* l) {
        if (auto* c = dynamic_cast<numeric_cluster_node*>(static_cast<g_node*>(l)))
            if (c->subsystem && c->subsystem->boundary_count() > 0) {
                ++bound;
                held += c->subsystem->held_by_boundary;
            }
    });
    return {bound, held};
}

point_sketch drawn_henneberg(unsigned seed, int n)
{
    point_sketch f = henneberg_sketch(n, seed, 0.2);
    f.scale(0.1);
    return f;
}

}  // namespace

// Henneberg sketches with edge splits (seed, points) whose numeric part hangs
// on the fixed points, the rest placed from it (85 of 197 points for 2890).
// The part's rows are square and independent, but the sketch lies near a
// fold of them (the smallest singular value of the whole Jacobian about 2e-6
// and 4e-6 of the largest), with a second solution 3e-3 away: the trial solve
// from members perturbed one by one ended there, and the points that moved,
// with everything placed from them, read under defined (106 and 207 points;
// the benchmark's seed checks take the same on the dense path). The trial
// pass leaves the members of such a part where they are drawn: every
// distance holds and is solved, and every free point is well defined.
TEST(floating_numeric_part, a_part_held_by_its_boundary_reads_well_defined_beside_a_nearby_second_solution)
{
    for (const held_case c : {held_case{2890, 197}, held_case{718, 230}}) {
        SCOPED_TRACE(testing::Message() << c.seed << "/" << c.n);
        const point_sketch f = drawn_henneberg(c.seed, c.n);
        sketch_builder s;
        std::vector<g_node*> points;
        std::vector<d_node*> distances;
        s.solve_numerically(f, points, distances);
        const std::pair<int, int> clusters = bound_numeric_clusters(s);
        EXPECT_GE(clusters.second, 1);
        EXPECT_EQ(clusters.first, clusters.second);
        const status_counts counts = count_statuses(s, f, points, distances, 2, G_WELL_DEFINED);
        EXPECT_EQ(counts.off, 0);
        EXPECT_EQ(counts.unsolved, 0);
        EXPECT_EQ(counts.other, 0);
    }
}

// The numeric road's part of a small Henneberg sketch (seed 3, 40 points)
// with one distance left out has one variable more than rows: it is not held
// by its boundary, the trial pass moves its members one by one at the
// solution of the real start, and the points the freedom moves read under
// defined (the rest well defined).
TEST(floating_numeric_part, a_bound_part_with_a_freedom_of_its_own_is_not_held_and_reads_under_defined)
{
    point_sketch f = drawn_henneberg(3, 40);
    f.links.erase(f.links.begin() + 30);
    sketch_builder s;
    s.system->core()->place_nothing = 1;
    std::vector<g_node*> points;
    std::vector<d_node*> distances;
    s.solve_numerically(f, points, distances);
    const std::pair<int, int> clusters = bound_numeric_clusters(s);
    EXPECT_EQ(clusters.first, 1);
    EXPECT_EQ(clusters.second, 0);
    const status_counts counts = count_statuses(s, f, points, distances, 2, G_WELL_DEFINED);
    EXPECT_EQ(counts.off, 0);
    EXPECT_EQ(counts.unsolved, 0);
    EXPECT_GT(counts.other, 0);
    for (std::size_t i = 2; i < points.size(); ++i) {
        const int st = s.status(points[i]);
        EXPECT_TRUE(st == G_WELL_DEFINED || st == G_UNDER_DEFINED) << i;
    }
}

namespace {

// The piece of the edge-split sketch of seed 12 at 10,000 points (scaled by
// 0.1) with the distance at nine tenths of its list left out that the tests
// below read: points 8,863 to 9,079 with every distance between two of them
// but those among the first eight, which are fixed.
constexpr std::size_t failed_trial_piece_fixed = 8;

point_sketch failed_trial_piece()
{
    point_sketch whole = drawn_henneberg(12, 10000);
    whole.links.erase(whole.links.begin() + static_cast<long>(static_cast<double>(whole.links.size()) * 0.9));
    const int first = 8863, end = 9080;
    point_sketch f;
    for (int i = first; i < end; ++i) {
        f.designed.push_back(whole.designed[static_cast<std::size_t>(i)]);
        f.drawn.push_back(whole.drawn[static_cast<std::size_t>(i)]);
    }
    for (const point_sketch::link& l : whole.links)
        if (l.a >= first && l.a < end && l.b >= first && l.b < end &&
            std::max(l.a, l.b) >= first + static_cast<int>(failed_trial_piece_fixed))
            f.links.push_back({l.a - first, l.b - first, l.value});
    return f;
}

// The piece's points the left-out distance's freedom moves (an
// infinitesimal flex at the designed places, computed outside).
std::vector<std::size_t> failed_trial_piece_under()
{
    std::vector<std::size_t> under{137};
    for (std::size_t i = 145; i < 217; ++i)
        under.push_back(i);
    return under;
}

}  // namespace

// A piece of the benchmark's edge-split sketch of seed 12 at 10,000 points
// (scaled by 0.1) with the distance at nine tenths of its list left out:
// points 8,863 to 9,079 with every distance between two of them, the first
// eight fixed (they hold the rest as the points before them did; the
// distances among them left out). Its
// numeric part of 181 members hangs on placed geometry and holds the freedom
// the left-out distance leaves, near a fold of its rows; the trial pass moved
// its members one by one, and from there its Newton run failed. A failed run
// leaves the members where they were drawn, off where the real pass puts
// them: every one read under defined, 136 of them rigid. (The run was then
// tried again from the same moves made smaller.) Such a part, with a freedom
// of its own, now has its trial solved from where the real pass starts and
// its members moved at that solution, and reads clearly there: every
// distance holds and is solved, and exactly the points the freedom moves (an
// infinitesimal flex at the designed places, computed outside) read under
// defined.
TEST(floating_numeric_part, a_part_whose_trial_run_fails_from_its_perturbed_start_reads_no_rigid_member_under_defined)
{
    const point_sketch f = failed_trial_piece();
    const std::size_t fixed = failed_trial_piece_fixed;
    sketch_builder s;
    SOLVuseNumericalSolving(s.system, 1);
    std::vector<g_node*> points;
    std::vector<d_node*> distances;
    s.add_point_sketch(f.drawn, f.links, points, distances);
    for (std::size_t i = 2; i < fixed; ++i)
        s.fix(points[i]);
    s.evaluate();
    int free_of_its_own = 0;
    s.system->core()->work_lists[1].for_each([&](node_link* l) {
        if (auto* c = dynamic_cast<numeric_cluster_node*>(static_cast<g_node*>(l)))
            if (c->subsystem && c->subsystem->boundary_count() > 0 && c->subsystem->free_of_its_own)
                free_of_its_own = std::max(free_of_its_own, c->subsystem->member_count());
    });
    EXPECT_GE(free_of_its_own, 150);
    const status_counts counts = count_statuses(s, f, points, distances, fixed, G_WELL_DEFINED);
    EXPECT_EQ(counts.off, 0);
    EXPECT_EQ(counts.unsolved, 0);
    const std::vector<std::size_t> under = failed_trial_piece_under();
    std::vector<std::size_t> read_under;
    int rigid_read_under = 0;
    for (std::size_t i = fixed; i < points.size(); ++i)
        if (s.status(points[i]) == G_UNDER_DEFINED)
            read_under.push_back(i);
        else
            EXPECT_EQ(s.status(points[i]), G_WELL_DEFINED) << i;
    for (std::size_t i : read_under)
        rigid_read_under += std::find(under.begin(), under.end(), i) == under.end();
    EXPECT_EQ(rigid_read_under, 0);
    EXPECT_EQ(read_under, under);
}

// The same piece with its distance between points 58 and 52 given instead
// by a line at its designed distances from points 58, 52 and 55 (as many rows,
// the piece as rigid). The line joins the numeric part, which, not of points
// and circles alone, keeps the trial by members perturbed one by one; its
// Newton run from there fails, and a failed run leaves every member where it
// was drawn. The run is tried again from the same moves made smaller and
// ends on the real pass's solution: every distance holds and is solved, the
// line is well defined, and exactly the points the freedom moves read under
// defined (left where they were drawn, all 209 free points and the line read
// under defined).
TEST(floating_numeric_part, a_part_with_a_line_whose_trial_run_fails_from_its_perturbed_start_reads_no_rigid_member_under_defined)
{
    const point_sketch f = failed_trial_piece();
    const int a = 58, b = 52, c = 55;
    sketch_builder s;
    SOLVuseNumericalSolving(s.system, 1);
    std::vector<g_node*> points;
    for (const family_point& p : f.drawn)
        points.push_back(s.add_point(p.x, p.y));
    for (std::size_t i = 0; i < failed_trial_piece_fixed; ++i)
        s.fix(points[i]);
    std::vector<d_node*> distances;
    for (const point_sketch::link& l : f.links)
        if (!((l.a == a && l.b == b) || (l.a == b && l.b == a)))
            distances.push_back(
                s.distance(points[static_cast<std::size_t>(l.a)], points[static_cast<std::size_t>(l.b)], l.value));
    ASSERT_EQ(distances.size() + 1, f.links.size());
    // The line near the three points' designed places: through a spot off
    // their centroid, turned off the first two's direction.
    const family_point& pa = f.designed[a];
    const family_point& pb = f.designed[b];
    const family_point& pc = f.designed[c];
    const double cx = (pa.x + pb.x + pc.x) / 3.0 + 0.013, cy = (pa.y + pb.y + pc.y) / 3.0 - 0.007;
    double ux = pb.x - pa.x + 0.3 * (pc.y - pa.y), uy = pb.y - pa.y - 0.3 * (pc.x - pa.x);
    const double length = std::hypot(ux, uy);
    ux /= length;
    uy /= length;
    g_node* line = s.add_line(cx + 0.001, cy - 0.0015, ux + 0.002, uy - 0.001);
    std::vector<d_node*> line_distances;
    for (const int p : {a, b, c}) {
        const family_point& q = f.designed[static_cast<std::size_t>(p)];
        const double value = std::fabs((q.x - cx) * uy - (q.y - cy) * ux);
        line_distances.push_back(s.distance(points[static_cast<std::size_t>(p)], line, value));
    }
    s.evaluate();
    int line_parts = 0;
    s.system->core()->work_lists[1].for_each([&](node_link* l) {
        if (auto* cl = dynamic_cast<numeric_cluster_node*>(static_cast<g_node*>(l)))
            if (cl->subsystem && cl->subsystem->contains_geometry(line, 0) && cl->subsystem->boundary_count() > 0 &&
                !cl->subsystem->free_of_its_own && !cl->perturbs_members() && cl->subsystem->member_count() > 150)
                ++line_parts;
    });
    EXPECT_EQ(line_parts, 1);
    int off = 0, unsolved = 0;
    for (std::size_t k = 0, d = 0; k < f.links.size(); ++k) {
        const point_sketch::link& l = f.links[k];
        if ((l.a == a && l.b == b) || (l.a == b && l.b == a))
            continue;
        vector2 p, q;
        points[static_cast<std::size_t>(l.a)]->frustum()->position(p, 1);
        points[static_cast<std::size_t>(l.b)]->frustum()->position(q, 1);
        off += !(std::fabs(std::hypot(p.x - q.x, p.y - q.y) - l.value) < 1e-8);
        unsolved += s.status(distances[d++]) != D_SOLVED;
    }
    for (d_node* d : line_distances)
        unsolved += s.status(d) != D_SOLVED;
    EXPECT_EQ(off, 0);
    EXPECT_EQ(unsolved, 0);
    EXPECT_EQ(s.status(line), G_WELL_DEFINED);
    std::vector<std::size_t> read_under;
    for (std::size_t i = failed_trial_piece_fixed; i < points.size(); ++i)
        if (s.status(points[i]) == G_UNDER_DEFINED)
            read_under.push_back(i);
        else
            EXPECT_EQ(s.status(points[i]), G_WELL_DEFINED) << i;
    EXPECT_EQ(read_under, failed_trial_piece_under());
}

// A floating part of two points and two circles (distances between the
// curves, a radius dimension on each circle), on the numeric road with
// nothing fixed: with five distances and both radius dimensions it is rigid
// (a centre held, the turn left to the variables one more than the rows), so
// its cluster keeps its shape; without the second circle's radius dimension
// that radius is a freedom of its own and the cluster does not. Every
// distance holds; everything floats and reads under defined.
TEST(floating_numeric_part, a_part_with_circles_keeps_its_shape_only_when_its_rows_leave_no_freedom)
{
    struct spot {
        double x, y, r;
    };
    const spot drawn[4] = {{0.0, 0.0, 0.0}, {3.0, 0.4, 0.0}, {1.2, 2.9, 0.5}, {4.1, 3.3, 0.7}};
    const int pairs[5][2] = {{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}};
    auto gap = [&](int a, int b) {
        return std::hypot(drawn[a].x - drawn[b].x, drawn[a].y - drawn[b].y) - drawn[a].r - drawn[b].r;
    };
    for (const bool rigid : {true, false}) {
        SCOPED_TRACE(rigid ? "both radii held" : "one radius free");
        sketch_builder s;
        SOLVuseNumericalSolving(s.system, 1);
        s.system->core()->place_nothing = 1;
        std::vector<g_node*> geometry;
        for (const spot& p : drawn)
            geometry.push_back(p.r > 0.0 ? s.add_circle(p.x + 0.01, p.y - 0.02, p.r * 1.02)
                                         : s.add_point(p.x + 0.01, p.y - 0.02));
        for (const auto& k : pairs)
            s.distance(geometry[static_cast<std::size_t>(k[0])], geometry[static_cast<std::size_t>(k[1])],
                       gap(k[0], k[1]));
        s.radius(geometry[2], drawn[2].r);
        if (rigid)
            s.radius(geometry[3], drawn[3].r);
        s.evaluate();
        const std::pair<int, int> clusters = numeric_clusters_keeping_shape(s);
        EXPECT_EQ(clusters.first, 1);
        EXPECT_EQ(clusters.second, rigid ? 1 : 0);
        auto at = [&](int i) {
            if (drawn[i].r > 0.0) {
                const circle& c = s.record<circle>(static_cast<std::size_t>(i));
                return spot{c.x, c.y, c.radius};
            }
            const point& p = s.record<point>(static_cast<std::size_t>(i));
            return spot{p.x, p.y, 0.0};
        };
        for (const auto& k : pairs) {
            const spot a = at(k[0]), b = at(k[1]);
            EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y) - a.r - b.r, gap(k[0], k[1]), 1e-8);
        }
        EXPECT_NEAR(at(2).r, drawn[2].r, 1e-8);
        for (g_node* g : geometry)
            EXPECT_EQ(s.status(g), G_UNDER_DEFINED);
    }
}

// Edge-split sketches with a third of their points circles (seed, points),
// each well defined by design, solved by the merge and by the numeric path
// alone. Their numeric parts hold circles and the circles that stand for
// equal radius groups: a part hanging on placed geometry with square,
// independent rows (177/150; the whole sketch, on both roads, at 790/100),
// and a side cut off at two circles and fitted onto them, with
// nothing but its rigid motions left (74/150). Not held by their boundary or
// kept in shape, their members were perturbed one by one, and the trial solve
// ended on a nearby second solution of the rows: a tail of the sketch (15
// and 36 geometries, 97 at 790/100 on both roads) read under defined, every
// constraint holding. Now the roads agree, every free geometry is well defined and
// every constraint solved.
TEST(floating_numeric_part, parts_with_circles_read_well_defined_beside_a_nearby_second_solution)
{
    struct row {
        unsigned seed;
        int n;
    };
    for (const row r : {row{177, 150}, row{74, 150}, row{790, 100}}) {
        SCOPED_TRACE(testing::Message() << r.seed << "/" << r.n);
        henneberg_circle_sketch merged(r.n, r.seed, 0), numeric(r.n, r.seed, 1);
        EXPECT_EQ(compare_circle_roads(merged, numeric), "");
        for (henneberg_circle_sketch* k : {&merged, &numeric}) {
            SCOPED_TRACE(k == &merged ? "merge" : "numeric");
            int not_well_defined = 0, unsolved = 0;
            for (std::size_t i = 2; i < k->g.size(); ++i)
                not_well_defined += k->s.status(k->g[i]) != G_WELL_DEFINED;
            for (const henneberg_circle_sketch::held& c : k->constraints)
                unsolved += k->status(c) != D_SOLVED;
            EXPECT_EQ(not_well_defined, 0);
            EXPECT_EQ(unsolved, 0);
        }
    }
}

// Hinged circle sketches (rest points, side points, seed, how the hinge's
// radius is held) whose rest, well defined by rank, lies near a fold of its
// rows (the smallest singular value of the whole Jacobian 8e-6 to 1e-5 at
// 74, 6e-7 to 1e-6 at 790). On the numeric road one part holds nearly all
// the free geometry with the side's turn as its one freedom: its members
// were perturbed one by one, the trial solve ended on a second solution of
// the rows up to 0.3 away, and the rest geometry it moved read under defined
// (86 of the rest at 74, 27 and 57 at 790), every constraint holding. At
// 390 the trial moved the side's first point by less than res_linear: it
// read well defined. The trial pass solves such a part from where the real
// pass starts and moves its members at that solution by the rule's moves
// (smaller when the run from there ends on another solution): the roads
// agree, every constraint solved, the rest well defined and the side under
// defined.
TEST(floating_numeric_part, a_part_with_a_freedom_of_its_own_reads_its_rigid_members_well_defined_beside_a_second_solution)
{
    struct row {
        int rest_n, side_n;
        unsigned seed;
        int hinge_held;
    };
    for (const row r : {row{200, 30, 74, 0}, row{200, 30, 74, 3}, row{30, 200, 790, 0}, row{60, 150, 790, 0},
                        row{60, 150, 390, 1}}) {
        SCOPED_TRACE(testing::Message() << r.rest_n << "/" << r.side_n << " seed " << r.seed << " hinge "
                                        << r.hinge_held);
        circle_hinged_sketch merged(r.rest_n, r.side_n, r.seed, r.hinge_held, 0),
            numeric(r.rest_n, r.side_n, r.seed, r.hinge_held, 1);
        EXPECT_EQ(compare_circle_roads(merged, numeric), "");
        int free_parts = 0;
        numeric.s.system->core()->work_lists[1].for_each([&](node_link* l) {
            if (auto* c = dynamic_cast<numeric_cluster_node*>(static_cast<g_node*>(l)))
                free_parts += c->subsystem && c->subsystem->free_of_its_own && c->subsystem->member_count() > 100;
        });
        EXPECT_EQ(free_parts, 1);
        int rest_not_well_defined = 0, side_not_under_defined = 0, unsolved = 0;
        for (std::size_t i = 2; i < numeric.g.size(); ++i) {
            const int st = numeric.s.status(numeric.g[i]);
            if (static_cast<int>(i) < r.rest_n)
                rest_not_well_defined += st != G_WELL_DEFINED;
            else
                side_not_under_defined += st != G_UNDER_DEFINED;
        }
        for (const circle_sketch_record::held& c : numeric.constraints)
            unsolved += numeric.status(c) != D_SOLVED;
        EXPECT_EQ(rest_not_well_defined, 0);
        EXPECT_EQ(side_not_under_defined, 0);
        EXPECT_EQ(unsolved, 0);
    }
}

// Henneberg sketches of 300 points with edge splits (0.6 of the steps,
// scaled by 0.1) with the distance at half of their list left out, whose
// freedom moves 148 and 149 points (seeds 74 and 83; the smallest singular
// value of the Jacobian 3e-5 and 1e-5). The merge road reads them as the
// null space does. On the numeric road one part holds the freedom; from its
// members perturbed one by one the trial solve ended on a second solution of
// the rows, and 38 and 102 points the rows hold read under defined. The trial
// of such a part starts where the real pass does: both roads read every
// point alike, every distance solved and holding.
TEST(floating_numeric_part, a_part_of_points_with_a_freedom_of_its_own_reads_alike_on_both_roads)
{
    struct row {
        unsigned seed;
        int under_defined;
    };
    for (const row r : {row{74, 148}, row{83, 149}}) {
        SCOPED_TRACE(testing::Message() << "seed " << r.seed);
        point_sketch f = henneberg_sketch(300, r.seed, 0.6);
        f.scale(0.1);
        f.links.erase(f.links.begin() + static_cast<long>(f.links.size() / 2));
        sketch_builder merged, numeric;
        numeric.system->core()->skip_pass_end_composites = 1;
        std::vector<g_node*> merged_points, numeric_points;
        std::vector<d_node*> merged_distances, numeric_distances;
        merged.solve_numerically(f, merged_points, merged_distances);
        numeric.solve_numerically(f, numeric_points, numeric_distances);
        for (sketch_builder* s : {&merged, &numeric}) {
            SCOPED_TRACE(s == &merged ? "merge" : "numeric");
            const std::vector<g_node*>& points = s == &merged ? merged_points : numeric_points;
            const std::vector<d_node*>& distances = s == &merged ? merged_distances : numeric_distances;
            const status_counts counts = count_statuses(*s, f, points, distances, 2, G_WELL_DEFINED);
            EXPECT_EQ(counts.off, 0);
            EXPECT_EQ(counts.unsolved, 0);
            int under = 0;
            for (std::size_t i = 2; i < points.size(); ++i)
                under += s->status(points[i]) == G_UNDER_DEFINED;
            EXPECT_EQ(under, r.under_defined);
        }
        int differ = 0;
        for (std::size_t i = 0; i < merged_points.size(); ++i)
            differ += merged.status(merged_points[i]) != numeric.status(numeric_points[i]);
        EXPECT_EQ(differ, 0);
    }
}
