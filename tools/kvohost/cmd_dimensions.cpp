// "kvohost dimensions": adds dimensions and logical constraints to a small
// sketch through the SOLV exports, shows what the engine accepts and refuses,
// the statuses before any evaluation, the lists, and an erasure.

#include "host_command.h"

#include "interface/solv.h"

#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

// Turns a status number into its text. The array order has to follow the numeric values the SOLV
// status calls return, and a value outside 0 to 5 gives "?" instead of reading past the table.
const char* status_name(int s)
{
    static const char* const names[] = {"D_UNKNOWN",    "D_NON_ALGEBRAIC",  "D_OVER_DEFINED",
                                        "D_NOT_CHANGED", "D_NOT_CONSISTENT", "D_SOLVED"};
    return s >= 0 && s < 6 ? names[s] : "?";
}

// Runs the whole scenario on one system and returns the number of failed checks, so 0 means the
// engine accepted, refused, listed and erased as expected. No evaluation happens here, so the
// printed statuses are those the nodes have straight after being added.
int dimensions()
{
    dimension_system* system = SOLVnewdimsys();
    if (!system) {
        std::printf("  could not create a dimension system\n");
        return 1;
    }
    geometry* records[] = {
        SOLVnewPoint(mgPoint_c(0, 0, 0)),
        SOLVnewPoint(mgPoint_c(30, 40, 0)),
        SOLVnewLine(mgPoint_c(0, 0, 0), mgVector_c(1, 0, 0)),
        SOLVnewLine(mgPoint_c(0, 10, 0), mgVector_c(-1, 0, 0)),
        SOLVnewCircle(mgPoint_c(30, 40, 0), 12.5),
    };
    g_node* nodes[5] = {};
    int failures = 0;
    for (int i = 0; i < 5; ++i) {
        // A record that could not be made leaves a null node and counts as one failure, but the
        // loop goes on so the remaining nodes keep their index.
        nodes[i] = records[i] ? SOLVadd_g(system, records[i]) : nullptr;
        failures += nodes[i] ? 0 : 1;
    }
    // The two points lie hypot(30, 40) = 50 apart, so the size matches their distance in magnitude
    // and the case tests a negative sign.
    dimension* distance = SOLVnewDimension(ZEM_DISTANCE, -50.0);
    dimension* radius = SOLVnewDimension(ZEM_RADIUS, 12.5);
    dimension* parallel = SOLVnewLogical(ZEM_PARALLEL);
    // A separate record for the attempt that should be refused, so that the accepted parallel
    // stays untouched.
    dimension* refused = SOLVnewLogical(ZEM_PARALLEL);
    d_node* d = SOLVadd_d(system, distance, nodes[0], nodes[1]);
    d_node* p = SOLVadd_d(system, parallel, nodes[2], nodes[3]);
    r_node* r = SOLVadd_r(system, radius, nodes[4]);
    d_node* none = SOLVadd_d(system, refused, nodes[0], nodes[1]);
    std::printf("  distance -50 between (0, 0) and (30, 40): %s, status %s\n", d ? "added" : "REFUSED",
                status_name(SOLVstatusD(system, d)));
    std::printf("  parallel between two horizontal lines: %s, status %s\n", p ? "added" : "REFUSED",
                status_name(SOLVstatusD(system, p)));
    std::printf("  radius 12.5 on the circle: %s, status %s\n", r ? "added" : "REFUSED",
                status_name(SOLVstatusR(system, r)));
    std::printf("  parallel between two points: %s\n", none ? "ADDED" : "refused (does not apply)");
    // The refusal is part of the expected result: a node returned for the parallel between two
    // points counts as a failure, just as a missing d, p or r does.
    failures += (d && p && r && !none) ? 0 : 1;
    d_node* listed[4] = {};
    int count = SOLVlistD(system, listed, 4);
    r_node* radii[1] = {};
    std::printf("  d_nodes listed: %d; r_nodes listed: %d\n", count, SOLVlistR(system, radii, 1));
    SOLVeraseD(system, d);
    int after = SOLVlistD(system, listed, 4);
    std::printf("  after erasing the distance: %d d_node listed\n", after);
    // Two d_nodes are expected at first, the distance and the parallel, because the radius is an
    // r_node and is listed apart. Erasing the distance must leave one.
    failures += count == 2 && after == 1 ? 0 : 1;
    // The system goes first, while the records its nodes were made from still exist. The geometry
    // and dimension records are then deleted one by one, including the refused one, which never
    // got a node.
    SOLVdeletedimsys(system);
    for (geometry* g : records)
        SOLVdeleteGeom(g);
    for (dimension* x : {distance, radius, parallel, refused})
        SOLVdeleteDim(x);
    std::printf("  system deleted\n");
    return failures;
}

int run_dimensions(const host_args& args)
{
    if (!args.empty()) {
        std::fprintf(stderr, "kvohost dimensions: takes no arguments\n");
        return 2;
    }
    return dimensions();
}

int demo_dimensions()
{
    demo_heading("kvosv dimensions (added, listed and erased through the SOLV exports)");
    return dimensions();
}

host_command_registrar registrar({"dimensions",
                                  "add a distance, a parallel and a radius to a small 2D sketch through the SOLV\n"
                                  "exports, try a parallel between two points (refused), list and erase them",
                                  25, run_dimensions, demo_dimensions, "", "kvohost dimensions"});

}  // namespace
