// "kvohost drag": a point held at distance 5 from a fixed point is dragged
// towards a target in a few steps with SOLVdrag; every step prints the
// point, its distance to the fixed point and the drag result, and the command
// fails when a step does not keep the distance or a drag does not succeed.

#include "host_command.h"

#include "interface/records.h"
#include "interface/solv.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int steps = 4;
constexpr double held = 5.0;

int drag_steps()
{
    dimension_system* system = SOLVnewdimsys();
    if (!system) {
        std::printf("  could not create a dimension system\n");
        return 1;
    }
    point* fixed_record = SOLVnewPoint(mgPoint_c(0, 0, 0));
    point* dragged_record = SOLVnewPoint(mgPoint_c(3, 4, 0));
    dimension* distance = SOLVnewDimension(ZEM_DISTANCE, held);
    g_node* fixed = SOLVadd_g(system, fixed_record);
    g_node* dragged = SOLVadd_g(system, dragged_record);
    SOLVfix(system, fixed);
    d_node* d = SOLVadd_d(system, distance, fixed, dragged);
    int failures = fixed && dragged && d ? 0 : 1;
    SOLVevaluate(system, 0, 0, nullptr);
    std::printf("  point at (%.6f, %.6f), %.6f from the fixed point (0, 0)\n", dragged_record->x, dragged_record->y,
                std::hypot(dragged_record->x, dragged_record->y));
    // Towards (-10, 6) in equal steps of the pointer.
    const double tx = -10.0, ty = 6.0;
    double px = dragged_record->x, py = dragged_record->y;
    for (int i = 1; i <= steps && !failures; ++i) {
        const double to_x = px + (tx - px) * i / steps, to_y = py + (ty - py) * i / steps;
        double m[3][3] = {{1, 0, to_x - dragged_record->x}, {0, 1, to_y - dragged_record->y}, {0, 0, 1}};
        const int ok = SOLVdrag(system, 0, 1, &dragged, nullptr, m);
        const double r = std::hypot(dragged_record->x, dragged_record->y);
        std::printf("  step %d towards (%.3f, %.3f): point at (%.6f, %.6f), %.6f from the fixed point, drag %s\n", i,
                    to_x, to_y, dragged_record->x, dragged_record->y, r, ok ? "succeeded" : "FAILED");
        if (!ok || std::fabs(r - held) > 1e-8)
            ++failures;
    }
    // The last step ends on the ray from the fixed point towards the target.
    const double along = (dragged_record->x * tx + dragged_record->y * ty) / (held * std::hypot(tx, ty));
    std::printf("  on the ray towards the target: %s\n", std::fabs(along - 1.0) < 1e-8 ? "yes" : "NO");
    failures += std::fabs(along - 1.0) < 1e-8 ? 0 : 1;
    SOLVdeletedimsys(system);
    SOLVdeleteGeom(fixed_record);
    SOLVdeleteGeom(dragged_record);
    SOLVdeleteDim(distance);
    return failures;
}

int run_drag(const host_args& args)
{
    if (!args.empty()) {
        std::fprintf(stderr, "kvohost drag: takes no arguments\n");
        return 2;
    }
    return drag_steps();
}

int demo_drag()
{
    demo_heading("kvosv drag (a point held at a distance, dragged in steps through SOLVdrag)");
    return drag_steps();
}

host_command_registrar registrar({"drag",
                                  "drag a point held at distance 5 from a fixed point towards a target in four\n"
                                  "steps with SOLVdrag and print where each step leaves it",
                                  30, run_drag, demo_drag, "", "kvohost drag"});

}  // namespace
