// The solver's results on a few fixed sketches, kept as fixtures in
// testdata/kvosv/results: where every point and circle ends, every geometry
// and dimension status, and the evaluation's journal with its pointer fields
// masked. Work that makes the solver faster must leave them as they are.
// Each case also writes what it got into its work folder (<name>.txt), so
// that a difference can be read with diff.

#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "tests/sketch_builder.h"
#include "tests/sketch_families.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The sketch's geometry and dimensions as the host sees them after one
// evaluation, and the journal of that evaluation.
struct recorded {
    std::vector<g_node*> points;
    std::vector<g_node*> circles;
    std::vector<d_node*> dimensions;
    std::vector<r_node*> radii;
};

// Large journals are kept as their line count and a 64-bit FNV-1a digest.
std::string digest_of(const std::string& text)
{
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char ch : text) {
        h ^= ch;
        h *= 1099511628211ull;
    }
    std::size_t lines = 0;
    for (char ch : text)
        lines += ch == '\n';
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "journal of %zu lines, digest %016llx\n", lines,
                  static_cast<unsigned long long>(h));
    return buffer;
}

// The journal as the evaluation left it. Callers read it before describe(): the status queries
// write records of their own, and the operands of one expression may be evaluated in either order.
std::string masked_journal()
{
    std::ifstream in("zem.jou");
    std::ostringstream out;
    const std::regex pointer("%0x[0-9a-f]+");
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (n++ >= 2)  // the two header lines name the time
            out << std::regex_replace(line, pointer, "%P") << '\n';
    return out.str();
}

std::string describe(sketch_builder& s, const recorded& r)
{
    std::ostringstream out;
    char buffer[160];
    for (std::size_t i = 0; i < r.points.size(); ++i) {
        const point& p = s.record<point>(i);
        std::snprintf(buffer, sizeof buffer, "point %zu (%.10f, %.10f) %d\n", i, p.x, p.y, s.status(r.points[i]));
        out << buffer;
    }
    for (std::size_t i = 0; i < r.circles.size(); ++i) {
        const circle& c = s.record<circle>(r.points.size() + i);
        std::snprintf(buffer, sizeof buffer, "circle %zu (%.10f, %.10f) r %.10f %d\n", i, c.x, c.y, c.radius,
                      s.status(r.circles[i]));
        out << buffer;
    }
    for (std::size_t i = 0; i < r.dimensions.size(); ++i)
        out << "dimension " << i << ' ' << (r.dimensions[i] ? s.status(r.dimensions[i]) : -1) << '\n';
    for (std::size_t i = 0; i < r.radii.size(); ++i)
        out << "radius " << i << ' ' << s.status(r.radii[i]) << '\n';
    return out.str();
}

std::string point_sketch_result(const point_sketch& f, int numeric)
{
    sketch_builder s;
    SOLVuseNumericalSolving(s.system, numeric);
    recorded r;
    s.add_point_sketch(f.drawn, f.links, r.points, r.dimensions);
    SOLVjournal(s.system);
    s.evaluate();
    const std::string journal = digest_of(masked_journal());
    return describe(s, r) + journal;
}

std::string triangle_and_circle()
{
    sketch_builder s;
    recorded r;
    // A triangle of distances and a circle held by a radius and two distances.
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.2, 0.3}, {2.0, 5.9}, {16.0, 0.0}, {26.0, 0.0}})
        r.points.push_back(s.add_point(x, y));
    r.circles.push_back(s.add_circle(19.0, 8.0, 2.4));
    s.fix(r.points[0]);
    s.fix(r.points[3]);
    s.fix(r.points[4]);
    r.dimensions.push_back(s.distance_record(r.points[0], r.points[1], 10.0));
    r.dimensions.push_back(s.distance_record(r.points[0], r.points[2], 6.0));
    r.dimensions.push_back(s.distance_record(r.points[1], r.points[2], 8.0));
    r.dimensions.push_back(s.distance_record(r.circles[0], r.points[3], 6.0));
    r.dimensions.push_back(s.distance_record(r.circles[0], r.points[4], 8.0));
    r.radii.push_back(s.radius(r.circles[0], 2.5));
    SOLVjournal(s.system);
    s.evaluate();
    const std::string journal = masked_journal();
    return describe(s, r) + journal;
}

// The K3,3 framework: no construction places it, one numeric cluster does.
std::string k33()
{
    point_sketch f;
    f.designed = {{0.0, 0.0}, {7.3, 1.1}, {2.2, 8.9}, {9.7, 6.4}, {-3.1, 5.2}, {5.5, -4.3}};
    // Fixed A1 (0) and B1 (1 here): reorder so that the first two are fixed.
    f.designed = {f.designed[0], f.designed[3], f.designed[1], f.designed[2], f.designed[4], f.designed[5]};
    const int a[3] = {0, 2, 3}, b[3] = {1, 4, 5};
    for (int i : a)
        for (int j : b)
            if (!(i == 0 && j == 1))
                f.link_points(i, j);
    f.drawn = f.designed;
    f.drawn[1].x += 0.05;  // B1 moves a little
    f.drawn[1].y -= 0.03;
    return point_sketch_result(f, 1);
}

// Two points symmetric about a fixed line, one of them at a distance from a
// fixed point.
std::string symmetric_pair()
{
    sketch_builder s;
    recorded r;
    r.points.push_back(s.add_point(0, 0));
    r.points.push_back(s.add_point(3, 1.2));
    r.points.push_back(s.add_point(3.1, -0.9));
    g_node* axis = s.add_line(0, 0, 1, 0);
    s.fix(r.points[0]);
    s.fix(axis);
    dimension* symmetric = SOLVnewLogical(ZEM_SYMMETRIC);
    r.dimensions.push_back(SOLVadd_d3(s.system, symmetric, r.points[1], r.points[2], axis));
    r.dimensions.push_back(s.distance_record(r.points[0], r.points[1], 3.5));
    SOLVjournal(s.system);
    s.evaluate();
    const std::string journal = masked_journal();
    const std::string text = describe(s, r) + journal;
    SOLVdeleteDim(symmetric);
    return text;
}

struct fixture_case {
    const char* name;
    std::function<std::string()> run;
};

void PrintTo(const fixture_case& c, std::ostream* out) { *out << c.name; }

class results_fixture : public ::testing::TestWithParam<fixture_case> {};

TEST_P(results_fixture, results_are_those_kept)
{
    const fixture_case& c = GetParam();
    const std::string got = c.run();
    std::ofstream(std::string(c.name) + ".txt") << got;
    std::ifstream in(std::string(KVO_PROJECT_TESTDATA) + "/kvosv/results/" + c.name + ".txt");
    ASSERT_TRUE(in) << "no fixture for " << c.name;
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_TRUE(got == kept.str()) << c.name << ": the results differ from the kept ones (see " << c.name
                                   << ".txt in the work folder)";
}

INSTANTIATE_TEST_SUITE_P(
    sketches, results_fixture,
    ::testing::Values(fixture_case{"strip_200", [] { return point_sketch_result(triangulated_strip(200, 1.0), 0); }},
                      fixture_case{"henneberg_100", [] { return point_sketch_result(henneberg_sketch(100, 3), 1); }},
                      fixture_case{"triangle_and_circle", triangle_and_circle}, fixture_case{"k33", k33},
                      fixture_case{"symmetric_pair", symmetric_pair}),
    [](const ::testing::TestParamInfo<fixture_case>& info) { return std::string(info.param.name); });

}  // namespace
