// "kvohost sheetmetal-flatten [bracket|z] [--k K] [--angle DEG]": a part made
// from a bundled bent body (the bracket, or the Z part, its bends turned by
// DEG), the first flange's inner face fixed, regenerated to its flat pattern;
// prints the flat area and volume beside the developed length the K-factor
// rule gives, and the flatten's status.

#include "host_command.h"

#include "gcBody_w.h"
#include "moBendAllowData_c.h"
#include "moCompBEntRef_c.h"
#include "moFlattenBends_c.h"
#include "moPart_c.h"
#include "moSheetMetal_c.h"
#include "occt_builders.h"
#include "sheetmetal_demo_part.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Builds a bent profile, fixes its first flange, adds a sheet-metal feature and a flatten, and
// regenerates the part to its flat pattern. The result is printed beside a developed length worked
// out here from the same flange lengths, angle, radius and K-factor, so the two can be compared by
// eye. The exit code rests on the flatten's own status and its done flag, not on that comparison.
// Lengths are in metres until they are printed.
constexpr double mm = 0.001;
constexpr double thickness = 2 * mm, radius = 3 * mm, width = 20 * mm;

const char* usage = "usage: kvohost sheetmetal-flatten [bracket|z] [--k K] [--angle DEG]\n";

const char* severity_of(const utStatus_c& s)
{
    return s.getSeverity() == 0 ? "OK" : s.getSeverity() == 1 ? "warning" : "error";
}

// The area of the body's faces in the plane z = z0 facing up.
double area_at(const gcBody_w* body, double z0)
{
    double sum = 0.0;
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody()) {
        // Must come before the cast to gcPlane_w below, which holds for planar faces alone.
        if (!f->isPlanar())
            continue;
        mgPlane_c plane;
        static_cast<const gcPlane_w*>(f->getSurface())->getPlane(plane);
        // Direction and height must both match, within 1e-9. For z0 = 2 mm the sheet's other side
        // at z = 0 fails the height test, so the area is not counted twice.
        if (plane.getNormal().vector().isSameDirection(mgVector_c(0, 0, 1), 1e-9) &&
            std::fabs(plane.getPoint().z() - z0) < 1e-9)
            sum += f->getArea(1e-9);
    }
    return sum;
}

int flatten(const std::string& which, double K, double deg)
{
    const double A = deg * M_PI / 180;
    // Sized for the Z part: the bracket has one bend and so needs two lengths and one angle. The
    // second angle is the negative of the first, which leaves the Z's last flange parallel to its
    // first.
    const double lengths[3] = {40 * mm, 30 * mm, 40 * mm};
    const double angles[2] = {A, -A};
    const int bends = which == "z" ? 2 : 1;
    moPart_c part;
    part.addFeature(new moImported_c(&part, occt_bent_profile(lengths, angles, bends, width, thickness, radius)));
    utStatus_c status;
    gcBody_w* body = part.regenerateBody(status);
    // The point (20, 10, 2) mm is the middle of the 40 x 20 mm first flange, at the height of its
    // upper face.
    gcFace_w* fixed = body ? sheetmetal_up_face(body, mgPoint_c(20 * mm, width / 2, thickness)) : nullptr;
    if (!fixed) {
        std::printf("the kernel made no body with a first flange\n");
        return 1;
    }
    moBendAllowData_c data(moBendAllowData_c::kFactor, K, 0.0, nullptr, nullptr);
    moCompFace_c ref(fixed, part.getSelfComponent());
    auto* sm = new moSheetMetal_c(&part, &ref, radius, &data);
    part.addFeature(sm);
    auto* fb = new moFlattenBends_c(&part, sm, -1.0, nullptr);
    part.addFeature(fb);
    // Regenerated a second time, now with the sheet-metal feature and the flatten in the history.
    gcBody_w* flat = part.regenerateBody(status);
    const utStatus_c& own = fb->getLastStatus();
    // Flange lengths (40 + 30, or 40 + 30 + 40) plus A * (R + K * T) for each bend. The defaults
    // give 70 + 1.5708 * (3 + 0.45 * 2) = 76.1261 mm, and times the 20 mm width an area of
    // 1522.5221 mm2.
    const double developed = (bends == 1 ? 70 * mm : 110 * mm) + bends * A * (radius + K * thickness);
    std::printf("%s, %d bend%s of %g degrees, K-factor %g: developed length %.4f mm\n", which.c_str(), bends,
                bends == 1 ? "" : "s", deg, K, developed / mm);
    // A body alone is not enough: the flatten must also report that it was done. The status line
    // below is printed either way.
    if (flat && fb->getFlatDone())
        std::printf("  flat area %.4f mm2 (developed length x width %.4f), volume %.4f mm3, %d faces\n",
                    area_at(flat, thickness) / (mm * mm), developed * width / (mm * mm),
                    flat->volume() / (mm * mm * mm), flat->faceCount());
    std::printf("  status %d (%s)\n", own.getMessageId(), severity_of(own));
    return own.isOk() && fb->getFlatDone() ? 0 : 1;
}

int run_flatten(const host_args& args)
{
    std::string which = "bracket";
    double K = 0.45, deg = 90;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        char* end = nullptr;
        // An option that is the last argument has no value, fails this test and ends at the usage
        // message.
        if ((a == "--k" || a == "--angle") && i + 1 < args.size()) {
            const double v = std::strtod(args[++i].c_str(), &end);
            // Refuses trailing text such as "45x", and "nan", "inf" or an overflowing number
            // through isfinite.
            if (!end || *end || !std::isfinite(v)) {
                std::fprintf(stderr, "%s", usage);
                return 2;
            }
            (a == "--k" ? K : deg) = v;
        } else if (a == "bracket" || a == "z") {
            // A repeated name or option replaces the earlier one.
            which = a;
        } else {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    // Both ends are allowed for the K-factor, but neither 0 nor 180 for the angle.
    if (!(K >= 0 && K <= 1) || !(deg > 0 && deg < 180)) {
        std::fprintf(stderr, "the K-factor lies in [0, 1] and the angle between 0 and 180 degrees\n");
        return 2;
    }
    return flatten(which, K, deg);
}

int demo_flatten()
{
    demo_heading("sheetmetal-flatten");
    return flatten("bracket", 0.5, 90) | flatten("z", 0.33, 45);
}

host_command_registrar registrar({"sheetmetal-flatten",
                                  "regenerate a part of a bundled bent body (the bracket, the default, or\n"
                                  "the Z part, its bends turned by DEG, default 90) with the first flange's\n"
                                  "inner face fixed to its flat pattern (K-factor rule, default 0.45);\n"
                                  "print the flat area and volume beside the developed length and the\n"
                                  "flatten's status",
                                  460, run_flatten, demo_flatten, "[bracket|z] [--k K] [--angle DEG]",
                                  "kvohost sheetmetal-flatten z --k 0.33 --angle 45"});

}  // namespace
