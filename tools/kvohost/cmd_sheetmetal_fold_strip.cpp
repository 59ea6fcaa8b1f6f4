// "kvohost sheetmetal-fold-strip [--angle DEG] [--radius R] [--k K]": the
// bundled flat strip (80 x 20 x 2 mm) folded along its middle, its top face
// the bend's inner side, with the allowance of the K-factor rule; prints the
// folded body's volume, validity and bounding box beside the ones the fold's
// geometry gives (flanges of 40 mm less half the allowance joined by the bend
// of inner radius R).

#include "host_command.h"

#include "gcBody_w.h"
#include "kvosmm_report.h"
#include "occt_builders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Folds the strip through the kernel and prints the result beside figures worked out here from
// plane geometry. One allowance, asked for first, feeds both the fold and expected_fold, so any
// difference between the two printed lines comes from the folding and not from the allowance. The
// exit code follows the fold's severity; the figures are not compared in code. Lengths are in
// metres apart from the command-line radius.
constexpr double mm = 0.001;
constexpr double length = 80 * mm, width = 20 * mm, thickness = 2 * mm;

const char* usage = "usage: kvohost sheetmetal-fold-strip [--angle DEG] [--radius R] [--k K]\n";

const char* severity_of(int severity)
{
    return severity == 0 ? "OK" : severity == 1 ? "warning" : "error";
}

// The folded strip's section in the xz plane: the fixed flange, the bend about
// its axis and the moving flange; its box (x, z) and volume.
void expected_fold(double A, double R, double BA, double lo[2], double hi[2], double& volume)
{
    // The bend uses up the allowance, half from each side of the middle. With 90 degrees, R = 3 mm
    // and K = 0.5 the allowance is 6.2832 mm and each flange keeps 40 - 3.1416 = 36.8584 mm.
    const double flange = length / 2 - BA / 2, T = thickness;
    std::vector<std::pair<double, double>> points{{0, 0}, {0, T}, {flange, 0}, {flange, T}};
    // The bend axis lies R above the top face, because that face is the inner side of the bend.
    const double cx = flange, cz = T + R;
    // The arc is sampled because past 90 degrees its farthest point in x lies inside the arc and
    // not at an end: for 120 degrees that is t = 90, at i = 48.
    for (int i = 0; i <= 64; ++i) {
        const double t = A * i / 64;
        for (double r : {R, R + T})
            points.emplace_back(cx + r * std::sin(t), cz - r * std::cos(t));
    }
    // The free end of the moving flange: from the end of the arc, one flange length along (cos A,
    // sin A). In the 90 degree example the outer corner has x = 36.8584 + 5 = 41.8584 mm.
    for (double r : {R, R + T})
        points.emplace_back(cx + r * std::sin(A) + flange * std::cos(A), cz - r * std::cos(A) + flange * std::sin(A));
    // Starting bounds beyond every point, so the first point replaces them.
    lo[0] = lo[1] = 1e300;
    hi[0] = hi[1] = -1e300;
    for (const auto& p : points) {
        lo[0] = std::min(lo[0], p.first);
        hi[0] = std::max(hi[0], p.first);
        lo[1] = std::min(lo[1], p.second);
        hi[1] = std::max(hi[1], p.second);
    }
    // The whole strip, less the flat piece the allowance uses up, plus the bend as a ring sector
    // of mean radius R + T / 2. At K = 0.5 the last two cancel and the volume stays 80 * 20 * 2 =
    // 3200 mm3.
    volume = length * width * T - BA * T * width + A * T * (R + T / 2) * width;
}

int fold(double deg, double R, double K)
{
    const double A = deg * M_PI / 180;
    kvosmm_allowance_query aq;
    aq.thickness = thickness;
    aq.angle = A;
    aq.radius = R;
    aq.kind = 1;
    aq.kfactor = K;
    kvosmm_allowance_answer allowance;
    kvosmm_bend_allowance(aq, allowance);
    gcBody_w* flat = gcBody_w::fromShape(occt_sheetmetal_strip());
    if (!flat) {
        std::printf("the kernel made no strip\n");
        return 1;
    }
    kvosmm_fold_query q;
    q.flat = flat;
    // The bend line crosses the full width at x = 40 mm, at the height of the top face.
    const double start[3] = {length / 2, 0, thickness}, end[3] = {length / 2, width, thickness};
    std::copy(start, start + 3, q.start);
    std::copy(end, end + 3, q.end);
    q.thickness = thickness;
    q.angle = A;
    q.radius = R;
    q.allowance = allowance.allowance;
    kvosmm_fold_answer answer;
    kvosmm_fold_line(q, answer);
    double lo[2], hi[2], volume;
    expected_fold(A, R, allowance.allowance, lo, hi, volume);
    std::printf("strip 80 x 20 x 2 mm folded by %g degrees, radius %g mm, K-factor %g: allowance %.4f mm\n", deg,
                R / mm, K, allowance.allowance / mm);
    // The folded body may be missing; the expected figures and the status are still printed. When
    // there is one, it is released here after its last use.
    if (answer.folded) {
        mgPoint_c bl, bh;
        answer.folded->getBBox(bl, bh);
        std::printf("  folded: volume %.4f mm3, %s, box x %.4f .. %.4f, z %.4f .. %.4f mm, %d faces\n",
                    answer.folded->volume() / (mm * mm * mm), answer.folded->check() == 0 ? "valid" : "not valid",
                    bl.x() / mm, bh.x() / mm, bl.z() / mm, bh.z() / mm, answer.folded->faceCount());
        answer.folded->destroy(0);
    }
    std::printf("  the fold's geometry: volume %.4f mm3, box x %.4f .. %.4f, z %.4f .. %.4f mm\n", volume / (mm * mm * mm),
                lo[0] / mm, hi[0] / mm, lo[1] / mm, hi[1] / mm);
    std::printf("  status %d (%s)\n", answer.messageId, severity_of(answer.severity));
    // Kept until the fold is finished and reported; the early return above has no strip to
    // release.
    flat->destroy(0);
    // A warning still counts as success; severity 2 or more gives exit code 1.
    return answer.severity < 2 ? 0 : 1;
}

int run_fold_strip(const host_args& args)
{
    // R is in millimetres here and in the range test below, and becomes metres in the call to
    // fold.
    double deg = 90, R = 3, K = 0.5;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        char* end = nullptr;
        if ((a == "--angle" || a == "--radius" || a == "--k") && i + 1 < args.size()) {
            // The increment consumes the option's value, so the loop does not read it as an
            // argument of its own.
            const double v = std::strtod(args[++i].c_str(), &end);
            if (!end || *end || !std::isfinite(v)) {
                std::fprintf(stderr, "%s", usage);
                return 2;
            }
            (a == "--angle" ? deg : a == "--radius" ? R : K) = v;
        } else {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    // A radius of 0 is accepted, whereas an angle of 0 or 180 degrees is not.
    if (!(deg > 0 && deg < 180) || !(R >= 0 && R <= 100) || !(K >= 0 && K <= 1)) {
        std::fprintf(stderr, "the angle lies between 0 and 180 degrees, the radius in [0, 100] mm and the K-factor "
                             "in [0, 1]\n");
        return 2;
    }
    return fold(deg, R * mm, K);
}

int demo_fold_strip()
{
    demo_heading("sheetmetal-fold-strip");
    // fold takes metres, hence the * mm; the two cases differ in angle, radius and K-factor, and
    // the second runs even if the first fails.
    return fold(90, 3 * mm, 0.5) | fold(60, 1 * mm, 0.3);
}

host_command_registrar registrar({"sheetmetal-fold-strip",
                                  "fold the bundled flat strip (80 x 20 x 2 mm) along its middle by DEG\n"
                                  "(default 90) with inner radius R mm (default 3) and the K-factor rule\n"
                                  "(default 0.5); print the folded body's volume, validity and box beside\n"
                                  "the ones the fold's geometry gives",
                                  470, run_fold_strip, demo_fold_strip, "[--angle DEG] [--radius R] [--k K]",
                                  "kvohost sheetmetal-fold-strip --angle 60 --radius 1 --k 0.3"});

}  // namespace
