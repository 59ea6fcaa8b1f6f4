// "kvohost sketch": builds a small sketch (two points, a line, a circle and a
// distance between the points) through the 2D solver's SOLV exports and prints
// the records back through the record accessors, its constraint balance, and
// the statuses of an evaluation with the first point fixed; then
// solves a triangle of distances and a circle with a radius and two distances
// and prints where their geometry went, with every status. With --k33 it
// solves the K3,3 framework, which only the numeric solver places; with
// --strip N a triangulated strip of N points, timed and checked.

#include "host_command.h"
#include "solved_sketch.h"

#include "interface/solv.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

const char* type_name(int type)
{
    switch (type) {
    case ZEM_POINT: return "point";
    case ZEM_LINE: return "line";
    case ZEM_CIRCLE: return "circle";
    case ZEM_ELLIPSE: return "ellipse";
    default: return "?";
    }
}

void print_record(geometry* record, g_node* node)
{
    double a[2] = {0, 0}, b[2] = {0, 0};
    std::printf("  %-7s ", type_name(SOLVtypeG(record)));
    switch (SOLVtypeG(record)) {
    case ZEM_POINT:
        SOLVpoint_point(a, record);
        std::printf("at (%g, %g)", a[0], a[1]);
        break;
    case ZEM_LINE:
        SOLVline_point(a, record);
        SOLVline_dir(b, record);
        std::printf("through (%g, %g) direction (%g, %g)", a[0], a[1], b[0], b[1]);
        break;
    case ZEM_CIRCLE:
        SOLVcircle_center(a, record);
        std::printf("centre (%g, %g) radius %g", a[0], a[1], SOLVcircle_radius(record));
        break;
    default:
        break;
    }
    if (node)
        std::printf("  node %p\n", static_cast<void*>(node));
    else
        std::printf("  (not added)\n");
}

// The solved sketches: the triangle and the circle.
int solved_sketches()
{
    int unsolved = 0;
    for (const solved_sketch& k : solve_demo_sketches()) {
        print_solved_sketch(k, "  ");
        unsolved += k.unsolved;
    }
    return unsolved;
}

double distance_between(geometry* a, geometry* b)
{
    double p[2], q[2];
    SOLVpoint_point(p, a);
    SOLVpoint_point(q, b);
    return std::hypot(p[0] - q[0], p[1] - q[1]);
}

// Deletes the system, then the records it was built from; answers failures.
template <class Records, class Constraints>
int release_sketch(dimension_system* system, Records& records, Constraints& constraints, int failures)
{
    SOLVdeletedimsys(system);
    for (geometry* r : records)
        SOLVdeleteGeom(r);
    for (auto& c : constraints)
        SOLVdeleteDim(c.record);
    return failures;
}

// The K3,3 framework: points A1-A3 and B1-B3 with the eight distances Ai-Bj
// other than A1-B1, A1 and B1 fixed. No free point has two placed
// neighbours, so no construction places any: one numeric cluster solves the
// four free points after B1 is moved.
int k33()
{
    dimension_system* system = SOLVnewdimsys();
    if (!system)
        return 1;
    SOLVuseNumericalSolving(system, 1);
    const double drawn[6][2] = {{0.0, 0.0}, {7.3, 1.1}, {2.2, 8.9}, {9.7, 6.4}, {-3.1, 5.2}, {5.5, -4.3}};
    const char* names[] = {"A1", "A2", "A3", "B1", "B2", "B3"};
    geometry* records[6];
    g_node* nodes[6];
    for (int i = 0; i < 6; ++i) {
        records[i] = SOLVnewPoint(mgPoint_c(drawn[i][0], drawn[i][1], 0));
        nodes[i] = SOLVadd_g(system, records[i]);
    }
    SOLVfix(system, nodes[0]);
    SOLVfix(system, nodes[3]);
    struct constraint {
        int a, b;
        double value;
        dimension* record;
        d_node* node;
    } constraints[8];
    int n = 0;
    for (int a = 0; a < 3; ++a)
        for (int b = 3; b < 6; ++b) {
            if (a == 0 && b == 3)
                continue;
            constraint& c = constraints[n++];
            c.a = a;
            c.b = b;
            c.value = distance_between(records[a], records[b]);
            c.record = SOLVnewDimension(ZEM_DISTANCE, c.value);
            c.node = SOLVadd_d(system, c.record, nodes[a], nodes[b]);
        }
    std::printf("  K3,3: A1 and B1 fixed, the eight distances Ai-Bj other than A1-B1 as drawn\n");
    // B1's record moves a little; the evaluation follows it.
    static_cast<point*>(records[3])->x += 0.05;
    static_cast<point*>(records[3])->y -= 0.03;
    std::printf("  B1 moved to (9.75, 6.37); evaluating\n");
    SOLVevaluate(system, 0, 0, nullptr);
    int failures = 0;
    for (const constraint& c : constraints) {
        const double measured = distance_between(records[c.a], records[c.b]);
        const int status = SOLVstatusD(system, c.node);
        failures += status != D_SOLVED || std::fabs(measured - c.value) > 1e-8;
        std::printf("    |%s%s| = %.9f (wanted %.9f) %s\n", names[c.a], names[c.b], measured, c.value,
                    dimension_status_text(status));
    }
    for (int i = 0; i < 6; ++i) {
        const int status = SOLVstatusG(system, nodes[i]);
        failures += (i != 0 && i != 3) && status != G_WELL_DEFINED;
        std::printf("    %s %-13s", names[i], geometry_status_text(status));
        print_record(records[i], nodes[i]);
    }
    return release_sketch(system, records, constraints, failures);
}

int sketch(bool journal, bool xmit = false)
{
    dimension_system* system = SOLVnewdimsys();
    if (!system) {
        std::printf("  could not create a dimension system\n");
        return 1;
    }
    if (journal) {
        if (SOLVjournal(system))
            std::printf("  journalling to zem.jou in the working directory\n");
        else
            std::printf("  zem.jou could not be written: going on without a journal\n");
    }
    geometry* records[] = {
        SOLVnewPoint(mgPoint_c(0, 0, 0)),
        SOLVnewPoint(mgPoint_c(40, 0, 0)),
        SOLVnewLine(mgPoint_c(0, 0, 0), mgVector_c(3, 4, 0)),
        SOLVnewCircle(mgPoint_c(20, 15, 0), 12.5),
    };
    int failures = 0;
    g_node* nodes[4] = {nullptr, nullptr, nullptr, nullptr};
    std::printf("  system created\n");
    for (int i = 0; i < 4; ++i) {
        if (!records[i]) {
            ++failures;
            continue;
        }
        nodes[i] = SOLVadd_g(system, records[i]);
        print_record(records[i], nodes[i]);
    }
    // A distance of 40 between the two points, as drawn.
    dimension* distance = SOLVnewDimension(ZEM_DISTANCE, 40.0);
    d_node* between = nodes[0] && nodes[1] ? SOLVadd_d(system, distance, nodes[0], nodes[1]) : nullptr;
    if (between) {
        std::printf("  distance %g between the two points  node %p\n", distance->value, static_cast<void*>(between));
    } else {
        std::printf("  distance %g between the two points: refused\n", distance->value);
        ++failures;
    }
    std::printf("  balance: ");
    std::fflush(stdout);
    report_balance(system);
    if (nodes[0]) {
        SOLVfix(system, nodes[0]);
        SOLVevaluate(system, 0, 0, nullptr);
        std::printf("  evaluated with the first point fixed:\n");
        for (int i = 0; i < 4; ++i)
            if (nodes[i])
                std::printf("    %-7s %s\n", type_name(SOLVtypeG(records[i])),
                            geometry_status_text(SOLVstatusG(system, nodes[i])));
        if (between)
            std::printf("    distance %s\n", dimension_status_text(SOLVstatusD(system, between)));
    }
    if (xmit) {
        if (SOLVxmit(system)) {
            std::printf("  transmit file: zemdebug.xmt in the working directory\n");
        } else {
            std::printf("  zemdebug.xmt could not be written\n");
            ++failures;
        }
    }
    SOLVdeletedimsys(system);
    if (journal)
        std::printf("  journal: zem.jou\n");
    for (geometry* r : records)
        SOLVdeleteGeom(r);
    SOLVdeleteDim(distance);
    std::printf("  system deleted\n");
    return failures + solved_sketches();
}

// A triangulated strip of n points: points 0 and 1 fixed, point i at its
// designed distances to points i - 1 and i - 2 (triangles of side 0.1 along
// the x axis), every free point drawn up to 0.5 % of a side off its place
// from a seeded generator. Prints the building and evaluation times; fails
// unless every distance holds within 1e-8 and reads solved and every free
// point reads well defined.
int strip(int n)
{
    if (n < 3) {
        std::fprintf(stderr, "kvohost sketch: --strip needs at least 3 points\n");
        return 2;
    }
    const double side = 0.1, h = side * std::sqrt(3.0) / 2.0;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> off(-0.005 * side, 0.005 * side);
    std::vector<geometry*> records;
    std::vector<g_node*> nodes;
    std::vector<dimension*> dimensions;
    std::vector<d_node*> distances;
    std::vector<int> ends;
    const auto start = std::chrono::steady_clock::now();
    dimension_system* system = SOLVnewdimsys();
    if (!system)
        return 1;
    for (int i = 0; i < n; ++i) {
        const double dx = i > 1 ? off(random) : 0.0, dy = i > 1 ? off(random) : 0.0;
        records.push_back(SOLVnewPoint(mgPoint_c(0.5 * side * i + dx, (i % 2) * h + dy, 0)));
        nodes.push_back(SOLVadd_g(system, records.back()));
    }
    SOLVfix(system, nodes[0]);
    SOLVfix(system, nodes[1]);
    for (int i = 2; i < n; ++i)
        for (int j : {i - 1, i - 2}) {
            dimensions.push_back(SOLVnewDimension(ZEM_DISTANCE, side));
            distances.push_back(SOLVadd_d(system, dimensions.back(), nodes[i], nodes[j]));
            ends.push_back(i);
            ends.push_back(j);
        }
    const auto built = std::chrono::steady_clock::now();
    SOLVevaluate(system, 0, 0, nullptr);
    const auto solved = std::chrono::steady_clock::now();
    int wrong = 0;
    double worst = 0.0;
    for (std::size_t k = 0; k < distances.size(); ++k) {
        const double error = std::fabs(distance_between(records[ends[2 * k]], records[ends[2 * k + 1]]) - side);
        worst = std::max(worst, error);
        wrong += !(error < 1e-8) || SOLVstatusD(system, distances[k]) != D_SOLVED;
    }
    int not_well = 0;
    for (int i = 2; i < n; ++i)
        not_well += SOLVstatusG(system, nodes[i]) != G_WELL_DEFINED;
    const double build_s = std::chrono::duration<double>(built - start).count();
    const double solve_s = std::chrono::duration<double>(solved - built).count();
    const double constraints = static_cast<double>(distances.size());
    std::printf("  strip of %d points, %zu distances (triangles of side 0.1, points 0 and 1 fixed)\n", n,
                distances.size());
    std::printf("    building %.3f s (%.0f ns per constraint), evaluating %.3f s (%.0f ns per constraint)\n",
                build_s, build_s * 1e9 / constraints, solve_s, solve_s * 1e9 / constraints);
    std::printf("    largest distance error %.3g; %d distances wrong or not solved; %d free points not well defined\n",
                worst, wrong, not_well);
    SOLVdeletedimsys(system);
    for (geometry* r : records)
        SOLVdeleteGeom(r);
    for (dimension* d : dimensions)
        SOLVdeleteDim(d);
    return wrong + not_well ? 1 : 0;
}

int run_sketch(const host_args& args)
{
    bool journal = false;
    bool xmit = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--strip") {
            char* end = nullptr;
            const long n = i + 1 < args.size() ? std::strtol(args[i + 1].c_str(), &end, 10) : 0;
            if (!end || *end || n < 3 || n > 1000000) {
                std::fprintf(stderr, "kvohost sketch: --strip takes a number of points from 3 to 1000000\n");
                return 2;
            }
            return strip(static_cast<int>(n));
        }
        if (a == "--k33") {
            return k33();
        } else if (a == "--journal") {
            journal = true;
        } else if (a == "--xmit") {
            xmit = true;
        } else {
            std::fprintf(stderr, "kvohost sketch: unknown option \"%s\"\n", a.c_str());
            return 2;
        }
    }
    return sketch(journal, xmit);
}

int demo_sketch()
{
    demo_heading("kvosv sketch (SOLV exports, journalled, with its transmit file)");
    int rc = sketch(true, true);
    // What the engine wrote about it.
    std::FILE* jou = std::fopen("zem.jou", "r");
    if (!jou)
        return rc == 0 ? 1 : rc;
    std::printf("  --- zem.jou ---\n");
    char line[512];
    while (std::fgets(line, sizeof line, jou))
        std::printf("  %s", line);
    std::fclose(jou);
    std::printf("  --- a framework no construction places ---\n");
    return rc + k33();
}

host_command_registrar registrar({"sketch",
                                  "build two points, a line, a circle and a distance through the SOLV exports and\n"
                                  "print them, the constraint balance and the statuses with the first point fixed;\n"
                                  "then solve a triangle of distances and a circle held by a radius and two\n"
                                  "distances; --journal writes zem.jou and --xmit zemdebug.xmt in the current\n"
                                  "folder; --k33 solves the K3,3 framework instead, which only the numeric\n"
                                  "solver places; --strip N builds, solves and checks a triangulated strip of N\n"
                                  "points and prints the times",
                                  20, run_sketch, demo_sketch, "[--journal] [--xmit] [--k33] [--strip N]",
                                  "kvohost sketch --journal"});

}  // namespace
