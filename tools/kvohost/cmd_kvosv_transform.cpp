// "kvohost placements": composes two 2D placements of the sketch solver's value
// types and prints where they take a few points.

#include "host_command.h"

#include "model/transform2.h"

#include <cmath>
#include <cstdio>

namespace {

void print_placement(const char* name, const transform2& t)
{
    std::printf("  %-10s cos %8.5f  sin %8.5f  t (%.4f, %.4f)  angle %.6f rad\n", name, t.cos, t.sin, t.tx, t.ty,
                t.angle());
}

// Checks the placements in two ways: each sample point must return to its start through the
// inverse, and the inverse composed onto the combined placement must be the identity. The exit
// code is 0 when both hold.
int run_placements(const host_args&)
{
    // atan(1) is pi/4, so this is pi/2.
    const double quarter = std::atan(1.0) * 2.0;
    transform2 a;  // a quarter turn about (1, 1)
    a.rotate_about(vector2(1.0, 1.0), std::sin(quarter), std::cos(quarter));
    transform2 b;  // then a shift by (3, -2)
    b.set_translation(vector2(3.0, -2.0));
    // compose_onto changes its argument, so the work is done on a copy and A stays available for
    // its own column. As a check by hand, (1, 1) is A's centre and stays put, then B moves it to
    // (4, -1).
    transform2 ab = a;
    b.compose_onto(ab);  // b applied after a
    transform2 back;
    back.set_inverse(ab);

    print_placement("A", a);
    print_placement("B", b);
    print_placement("B after A", ab);
    std::printf("  %-18s %-22s %-22s %s\n", "point", "A", "B after A", "inverse brings back");
    const vector2 points[] = {{0, 0}, {1, 0}, {1, 1}, {2.5, -4}};
    int failures = 0;
    for (const vector2& p : points) {
        vector2 pa = p, pab = p;
        a.apply_to_point(pa);
        ab.apply_to_point(pab);
        vector2 round = pab;
        back.apply_to_point(round);
        // Compared with a tolerance because the sine and cosine of the quarter turn are rounded,
        // so the round trip need not be exact.
        bool ok = (round - p).length() < 1e-12;
        failures += ok ? 0 : 1;
        std::printf("  (%6.3f, %6.3f)   (%8.4f, %8.4f)    (%8.4f, %8.4f)    %s\n", p.x, p.y, pa.x, pa.y, pab.x,
                    pab.y, ok ? "yes" : "NO");
    }
    transform2 check = ab;
    back.compose_onto(check);
    std::printf("  inverse composed onto B after A is the rigid identity: %s\n",
                check.is_rigid_identity() ? "yes" : "NO");
    return failures == 0 && check.is_rigid_identity() ? 0 : 1;
}

int demo_placements()
{
    demo_heading("kvosv placements (transform2)");
    return run_placements({});
}

host_command_registrar registrar({"placements",
                                  "compose two 2D placements of the sketch solver's value types and map\n"
                                  "points through them and back",
                                  10, run_placements, demo_placements, "", "kvohost placements"});

}  // namespace
