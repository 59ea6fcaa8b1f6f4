// "kvohost sheetmetal-body [bracket|plate]": a part made from a bundled body
// (brought in by an imported-body feature) regenerated through the host's
// geometry kernel: its faces (kind, area, surface id), volume and validity.

#include "host_command.h"

#include "gcBody_w.h"
#include "moPart_c.h"
#include "moSurfaceId_c.h"
#include "occt_builders.h"

#include <cstdio>
#include <string>

namespace {

// Builds a one-feature part from a bundled body, regenerates it and prints what the kernel
// returns. The command and the demo both end in show_body, which picks the shape by name, follows
// the face chain and turns the kernel's metres into millimetres. It answers 0 for a body that
// passes the kernel's check, 1 for no body or a failing one, and 2 for a bad name.
constexpr double mm = 0.001;

const char* kind_of(const gcFace_w* f)
{
    return f->isPlanar() ? "plane" : f->isCylindrical() ? "cylinder" : "other";
}

int show_body(const std::string& which)
{
    occt_shape shape;
    if (which == "bracket")
        shape = occt_sheetmetal_bracket();
    else if (which == "plate")
        shape = occt_sheetmetal_plate();
    else {
        std::fprintf(stderr, "usage: kvohost sheetmetal-body [bracket|plate]\n");
        return 2;
    }
    moPart_c part;
    // The pointer is kept because the face loop compares it with the feature that owns each face.
    auto* imported = new moImported_c(&part, shape);
    part.addFeature(imported);
    utStatus_c status;
    gcBody_w* body = part.regenerateBody(status);
    if (!body) {
        std::printf("the kernel made no body\n");
        return 1;
    }
    std::printf("%s: %d faces\n", which.c_str(), body->faceCount());
    int n = 0;
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody()) {
        moSurfaceId_c::ptr id = moFace::getSurfaceId(f);
        std::printf("  face %d: %s", ++n, kind_of(f));
        if (f->isCylindrical())
            std::printf(" of radius %g mm", static_cast<const gcCylinder_w*>(f->getSurface())->radius() / mm);
        // Areas come in square metres, so 0.0008 is divided by 1e-6 and prints as 800.00; a face
        // without a surface id prints "none -1".
        std::printf(", area %.2f mm2, surface id %s %d of the imported body\n", f->getArea(-1) / (mm * mm),
                    id && moFace::featureOwner(f) == imported ? "imported" : "none", id ? id->index() : -1);
    }
    const int check = body->check();
    std::printf("  volume %.2f mm3, %s\n", body->volume() / (mm * mm * mm), check == 0 ? "valid" : "not valid");
    return check == 0 ? 0 : 1;
}

int run_body(const host_args& args)
{
    if (args.size() > 1) {
        std::fprintf(stderr, "usage: kvohost sheetmetal-body [bracket|plate]\n");
        return 2;
    }
    return show_body(args.empty() ? "bracket" : args[0]);
}

int demo_body()
{
    demo_heading("sheetmetal-body");
    // The single | runs both shapes, where || would skip the plate after a failed bracket; the
    // result is 0 only if both succeed.
    return show_body("bracket") | show_body("plate");
}

host_command_registrar registrar({"sheetmetal-body",
                                  "make a part of the bundled sheet-metal body (the bent bracket, the\n"
                                  "default, or the plate) through the host's geometry kernel and print its\n"
                                  "faces (kind, area, surface id), its volume and whether it is valid",
                                  430, run_body, demo_body, "[bracket|plate]", "kvohost sheetmetal-body plate"});

}  // namespace
