// "kvohost sheetmetal-form [T] [pierce]": the bundled form tool (a cylinder
// of radius 5 mm reaching 4 mm below the plate) pressed at (30, 20) into the
// bundled plate by a form tool instance of thickness T (mm, default 2); with
// "pierce" the tool part shows its bottom face as opened (visual value 255),
// so the form tool marks it to pierce and the cup is open at the bottom.
// Prints the formed body's faces, volume, validity and the instance's status.

#include "host_command.h"

#include "gcBody_w.h"
#include "gcTopology_w.h"
#include "moFaceVizProps_c.h"
#include "moFormTool_c.h"
#include "moPart_c.h"
#include "moSurfaceId_c.h"
#include "occt_builders.h"
#include "ut_strings.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr double mm = 0.001;
const char* const usage = "usage: kvohost sheetmetal-form [T] [pierce]\n";

const char* kind_of(const gcFace_w* f)
{
    return f->isPlanar() ? "plane" : f->isCylindrical() ? "cylinder" : "other";
}

int press(double t, bool pierce)
{
    // The tool part: the bundled tool brought in by an imported-body feature.
    moPart_c toolPart;
    toolPart.addFeature(new moImported_c(&toolPart, occt_form_tool()));
    utStatus_c status;
    gcBody_w* toolBody = toolPart.regenerateBody(status);
    if (!toolBody) {
        std::printf("the kernel made no tool body\n");
        return 1;
    }
    if (pierce) {
        auto props = std::make_unique<moFaceVizProps_c>();
        for (gcFace_w* f = toolBody->getFirstFace(); f; f = f->getNextInBody()) {
            mgPoint_c p;
            mgUnitVector_c n;
            f->getPointOnSurf(p, n);
            if (f->isPlanar() && n.z() < -0.5)
                props->setFaceProp(f, {255, 0});
        }
        toolPart.setFaceVizProps(std::move(props));
    }

    // The sheet part: the plate, its form tool, and the instance at (30, 20).
    moPart_c part;
    auto* plate = new moImported_c(&part, occt_sheetmetal_plate());
    part.addFeature(plate);
    auto* tool = new moFormTool_c(plate, &toolPart);
    tool->markFacesToPierce();
    auto* instance = new moFormToolInstance_c(&part, tool->getBody()->copy(1, 0), mgPoint_c(30 * mm, 20 * mm, 0), t * mm);
    part.addFeature(instance);
    gcBody_w* body = part.regenerateBody(status);
    if (!body) {
        std::printf("the kernel made no body\n");
        return 1;
    }
    std::printf("plate pressed by the form tool (radius 5 mm, thickness %g mm%s): %d faces\n", t,
                pierce ? ", bottom pierced" : "", body->faceCount());
    int n = 0;
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody()) {
        moSurfaceId_c::ptr id = moFace::getSurfaceId(f);
        const moFeature_c* owner = moFace::featureOwner(f);
        std::printf("  face %d: %s", ++n, kind_of(f));
        if (f->isCylindrical())
            std::printf(" of radius %g mm", static_cast<const gcCylinder_w*>(f->getSurface())->radius() / mm);
        std::printf(", area %.2f mm2, surface id ", f->getArea(-1) / (mm * mm));
        if (id && owner == instance)
            std::printf("tool face %d\n", id->index());
        else if (id && owner == plate)
            std::printf("plate face %d\n", id->index());
        else
            std::printf("none\n");
    }
    const int check = body->check();
    const utStatus_c& own = instance->getLastStatus();
    std::printf("  volume %.2f mm3, %s; the instance's status: %s\n", body->volume() / (mm * mm * mm),
                check == 0 ? "valid" : "not valid",
                own.getSeverity() == 0 ? "OK" : static_cast<const char*>(ut_String(own.getMessageId())));
    return check == 0 && own.isOk() ? 0 : 1;
}

int run_form(const host_args& args)
{
    double t = 2;
    bool pierce = false;
    size_t i = 0;
    if (i < args.size() && args[i] != "pierce") {
        char* end = nullptr;
        t = std::strtod(args[i].c_str(), &end);
        if (end == args[i].c_str() || *end || !(t > 0) || t > 10) {
            std::fprintf(stderr, "the thickness must be a number of millimetres above 0, at most 10\n%s", usage);
            return 2;
        }
        ++i;
    }
    if (i < args.size() && args[i] == "pierce") {
        pierce = true;
        ++i;
    }
    if (i != args.size()) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    return press(t, pierce);
}

int demo_form()
{
    demo_heading("sheetmetal-form");
    return press(2, false) | press(2, true);
}

host_command_registrar registrar({"sheetmetal-form",
                                  "press the bundled form tool (a cylinder of radius 5 mm) at (30, 20) into\n"
                                  "the bundled plate with a form tool instance of thickness T mm (default 2;\n"
                                  "with pierce, the tool's bottom face is opened: a hole through the cup) and\n"
                                  "print the formed body's faces, volume, validity and the instance's status",
                                  490, run_form, demo_form, "[T] [pierce]", "kvohost sheetmetal-form 1.5 pierce"});

}  // namespace
