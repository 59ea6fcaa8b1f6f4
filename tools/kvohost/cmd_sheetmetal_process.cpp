// "kvohost sheetmetal-process [bracket|z|plate] [--k K] [--line X0,Y0,X1,Y1 ...]
// [--step DIR]": a part made from a bundled body (the bent bracket, the Z
// part or the flat plate) with the whole sheet-metal history (sheet-metal
// feature with the first flange's inner face fixed, flatten, process bends
// with its bend sketch on the flat pattern, the lines given in mm on the
// fixed face's plane), regenerated; prints the volumes of the original, flat
// and folded bodies and the features' statuses. With --step the three bodies
// are also written as STEP files into DIR through the STEP add-in.

#include "host_command.h"
#include "step_addin.h"

#include "gcOwned.h"
#include "kv_access.h"
#include "moBendAllowData_c.h"
#include "moCompBEntRef_c.h"
#include "moFlattenBends_c.h"
#include "moOneBend_c.h"
#include "moPart_c.h"
#include "moProcessBends_c.h"
#include "moProfileFeature_c.h"
#include "moRefPlane_c.h"
#include "moSheetMetal_c.h"
#include "occt_builders.h"
#include "sgSketch.h"
#include "sheetmetal_demo_part.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Carries one body through unfolding and folding again, and compares the volumes on the way.
// run_process reads the options, and process builds the features in dependency order: imported
// body, sheet metal, flatten, process bends. It regenerates three times, for the original, the
// flat and the folded state, and keeps copies of the first two because the part goes on changing.
// Lengths are in metres inside the model, and this factor converts at the edges, where arguments
// come in and results are printed.
constexpr double mm = 0.001;
constexpr double thickness = 2 * mm, radius = 3 * mm, width = 20 * mm;

const char* usage = "usage: kvohost sheetmetal-process [bracket|z|plate] [--k K] [--line X0,Y0,X1,Y1 ...] [--step DIR]\n";

struct line_mm {
    double x0, y0, x1, y1;
};

const char* severity_of(const utStatus_c& s)
{
    return s.getSeverity() == 0 ? "OK" : s.getSeverity() == 1 ? "warning" : "error";
}

// Dividing by the cube of 0.001 turns cubic metres into cubic millimetres: 0.000002 m3 prints as
// 2000. A missing body counts as 0, so the report can be printed even when a regeneration failed.
double mm3(const gcBody_w* body)
{
    return body ? body->volume() / (mm * mm * mm) : 0.0;
}

// Any name other than "plate" or "z" gives the bracket. The Z part passes a bend count of 2, with
// angles of +90 and -90 degrees, so its second bend turns back against the first; the bracket
// passes a count of 1.
occt_shape bundled(const std::string& which)
{
    if (which == "plate")
        return occt_sheetmetal_plate();
    const double lengths[3] = {40 * mm, 30 * mm, 40 * mm};
    const double angles[2] = {M_PI / 2, -M_PI / 2};
    return occt_bent_profile(lengths, angles, which == "z" ? 2 : 1, width, thickness, radius);
}

// Writes the body as a one-body part through the STEP add-in's save callback.
bool write_step(const std::string& path, const gcBody_w* body)
{
    const step_addin& addin = load_step_addin();
    if (!addin.save) {
        std::printf("  the STEP add-in is not loaded: %s\n", addin.error.c_str());
        return false;
    }
    auto part = std::make_shared<KV_AccPart>();
    part->add_body(std::make_shared<IBody>(body->shape()));
    // The save callback receives only a path, so the part has to be registered with the manager
    // before the call.
    KV_AccPartMgr::TheMgr().set_part("sheetmetal", part);
    const KV_ErrorLogHandler* before = step_log_before();
    const int answer = addin.save(path.c_str());
    std::printf("  stepfilesave(\"%s\") = %d\n", path.c_str(), answer);
    if (!answer)
        print_step_log(before);
    return answer != 0;
}

int process(const std::string& which, double K, const std::vector<line_mm>& lines, const std::string& stepDir)
{
    moPart_c part;
    const occt_shape shape = bundled(which);
    part.addFeature(new moImported_c(&part, shape));
    utStatus_c status;
    gcBody_w* body = part.regenerateBody(status);
    // Copied now, since the later regenerations work on the same part while the report still needs
    // the original's volume and shape.
    gcBodyPtr original(body ? body->copy(1, 1) : nullptr);
    // The point (20, 10, 2) mm is the middle of the first flange's upper side: half of its 40 mm
    // length, half of the 20 mm width, at the height of the thickness. A null body gives a null
    // face, so the single test below covers both failures.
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
    // Each bend feature's sketch on the fixed face's plane (the flatten draws
    // the bends it finds on its own), coordinates the model's in metres.
    auto sketch_of = [&](moFeature_c* owner) {
        auto* plane = new moRefPlane_c(nullptr, nullptr);
        // The plane lies at z = 2 mm with its normal along +Z, level with the point used to pick
        // the fixed face.
        plane->setData(new moFixedRefPlnData_c(mgPoint_c(0, 0, thickness), mgUnitVector_c(0, 0, 1), plane));
        auto* s = new moProfileFeature_c(owner, part.getSelfComponent(), plane, nullptr, 0);
        owner->addFeature(s, nullptr, 0);
        // The transforms are set before the sketch is returned, because the loop below reads the
        // model-to-sketch one to place its points.
        s->setSketchXforms();
        return s;
    };
    sketch_of(fb);
    auto* pb = new moProcessBends_c(&part, fb, sm);
    part.addFeature(pb);
    moProfileFeature_c* sketch = sketch_of(pb);
    sgSketch* sk = sketch->getSketch();
    // The given lines go only into the process-bends sketch. For 15,0,15,40 the ends are (0.015,
    // 0, 0.002) and (0.015, 0.04, 0.002) in the model, which M2S then maps to sketch coordinates.
    for (const line_mm& l : lines) {
        const mgXform_c& M2S = sketch->getModelToSketchXform();
        const int a = sk->addNewPoint(M2S.apply(mgPoint_c(l.x0 * mm, l.y0 * mm, thickness)), sgPointNormal, 0);
        const int b = sk->addNewPoint(M2S.apply(mgPoint_c(l.x1 * mm, l.y1 * mm, thickness)), sgPointNormal, 0);
        sk->setPermanent(sk->addLine(a, b, 0), true);
    }
    // Rolling back to the process-bends feature leaves it out of the next regeneration, which
    // therefore ends with the flat body. That body is copied before the rollback is cleared and
    // the whole history runs to give the folded one.
    part.setRollbackPosition(pb);
    gcBody_w* flatBody = part.regenerateBody(status);
    gcBodyPtr flat(flatBody ? flatBody->copy(1, 1) : nullptr);
    part.setRollbackPosition(nullptr);
    gcBody_w* folded = part.regenerateBody(status);
    std::printf("%s, K-factor %g, %zu sketched line%s: %d bend%s folded\n", which.c_str(), K, lines.size(),
                lines.size() == 1 ? "" : "s", fb->getBendDataCount(), fb->getBendDataCount() == 1 ? "" : "s");
    std::printf("  original %.4f mm3, flat %.4f mm3, folded %.4f mm3 (%s)\n", mm3(original.get()), mm3(flat.get()),
                mm3(folded), folded && folded->check() == 0 ? "valid" : "not valid");
    std::printf("  flatten status %d (%s), process-bends status %d (%s)\n", fb->getLastStatus().getMessageId(),
                severity_of(fb->getLastStatus()), pb->getLastStatus().getMessageId(),
                severity_of(pb->getLastStatus()));
    bool written = true;
    if (!stepDir.empty())
        for (const auto& out : {std::make_pair("original", original.get()), std::make_pair("flat", flat.get()),
                                std::make_pair("folded", folded)})
            if (out.second)
                written = write_step(stepDir + "/sheetmetal-" + out.first + ".stp", out.second) && written;
    // The flatten status is printed above but does not enter the exit code.
    return pb->getLastStatus().isOk() && folded && written ? 0 : 1;
}

int run_process(const host_args& args)
{
    std::string which = "bracket", stepDir;
    double K = 0.45;
    std::vector<line_mm> lines;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option given last, without its value, fails this test and the similar ones below, and
        // ends at the usage message.
        if (a == "--k" && i + 1 < args.size()) {
            char* end = nullptr;
            K = std::strtod(args[++i].c_str(), &end);
            // Written as a negated range so that NaN, for which both comparisons are false, is
            // refused too.
            if (!end || *end || !(K >= 0 && K <= 1)) {
                std::fprintf(stderr, "the K-factor lies in [0, 1]\n");
                return 2;
            }
        } else if (a == "--line" && i + 1 < args.size()) {
            line_mm l{};
            char tail = 0;
            // The extra %c catches trailing text: "15,0,15,40" converts four items, but
            // "15,0,15,40x" converts five and is refused. The sum on the next line is not finite
            // if one coordinate is infinite or NaN.
            if (std::sscanf(args[++i].c_str(), "%lf,%lf,%lf,%lf%c", &l.x0, &l.y0, &l.x1, &l.y1, &tail) != 4 ||
                !std::isfinite(l.x0 + l.y0 + l.x1 + l.y1)) {
                std::fprintf(stderr, "%s", usage);
                return 2;
            }
            lines.push_back(l);
        } else if (a == "--step" && i + 1 < args.size()) {
            stepDir = args[++i];
        } else if (a == "bracket" || a == "z" || a == "plate") {
            which = a;
        } else {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    return process(which, K, lines, stepDir);
}

int demo_process()
{
    demo_heading("sheetmetal-process");
    return process("bracket", 0.5, {}, ".") | process("plate", 0.5, {{15, 0, 15, 40}, {30, 0, 30, 40}}, "");
}

host_command_registrar registrar({"sheetmetal-process",
                                  "regenerate a part of a bundled body (the bracket, the default, the Z\n"
                                  "part or the plate) through its whole sheet-metal history (K-factor rule,\n"
                                  "default 0.45) with the given bend lines sketched on the flat pattern (mm\n"
                                  "on the fixed face's plane); print the volumes of the original, flat and\n"
                                  "folded bodies and the statuses; with --step, also write the three\n"
                                  "bodies as STEP files into DIR",
                                  480, run_process, demo_process, "[bracket|z|plate] [--k K] [--line X0,Y0,X1,Y1 ...] [--step DIR]",
                                  "kvohost sheetmetal-process plate --k 0.5 --line 15,0,15,40 --line 30,0,30,40"});

}  // namespace
