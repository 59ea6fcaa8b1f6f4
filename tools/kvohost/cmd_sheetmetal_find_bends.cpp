// "kvohost sheetmetal-find-bends [bracket|z|u]": the flatten's bend search on
// a part made from a bundled bent body (the first flange's inner face fixed):
// the thickness measured across the sheet and each bend found, in bend order
// outward from the fixed face, after the bend tracking with automatic relief.

#include "host_command.h"

#include "gcBody_w.h"
#include "kvosmm_report.h"
#include "moBendAllowData_c.h"
#include "moCompBEntRef_c.h"
#include "moFlattenBends_c.h"
#include "moPart_c.h"
#include "moSheetMetal_c.h"
#include "occt_builders.h"
#include "sheetmetal_demo_part.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Sets up a part with an imported bent body, a sheet-metal feature and a flatten, then calls the
// bend search directly instead of regenerating the flatten. The search works on the body made
// before the two later features were added, and fills one record with the thickness, the bends and
// two statuses. Both statuses must be OK for exit code 0. Lengths are in metres inside and in
// millimetres when printed.
constexpr double mm = 0.001;

// Severity 0 is OK and 1 a warning; everything else counts as an error.
const char* severity_of(const utStatus_c& s)
{
    return s.getSeverity() == 0 ? "OK" : s.getSeverity() == 1 ? "warning" : "error";
}

int find_bends(const std::string& which)
{
    occt_shape shape;
    if (which == "bracket")
        shape = occt_sheetmetal_bracket();
    else if (which == "z")
        shape = occt_sheetmetal_z();
    else if (which == "u")
        shape = occt_sheetmetal_u();
    else {
        std::fprintf(stderr, "usage: kvohost sheetmetal-find-bends [bracket|z|u]\n");
        return 2;
    }
    moPart_c part;
    part.addFeature(new moImported_c(&part, shape));
    utStatus_c status;
    gcBody_w* body = part.regenerateBody(status);
    // The fixed face is looked up from a point 2 mm above the origin; a missing body and a missing
    // face both end as null and share the message below.
    gcFace_w* fixed = body ? sheetmetal_up_face(body, mgPoint_c(0, 0, 2 * mm)) : nullptr;
    if (!fixed) {
        std::printf("the kernel made no body with a first flange\n");
        return 1;
    }
    moBendAllowData_c data(moBendAllowData_c::kFactor, 0.45, 0.0, nullptr, nullptr);
    moCompFace_c ref(fixed, part.getSelfComponent());
    auto* sm = new moSheetMetal_c(&part, &ref, 3 * mm, &data);
    part.addFeature(sm);
    // The relief settings go onto the sheet-metal feature before the search, which reaches that
    // feature through the flatten built on it.
    sm->setAutoRelief(1);
    sm->setAutoReliefRatio(0.5);
    auto* fb = new moFlattenBends_c(&part, sm, -1.0, nullptr);
    part.addFeature(fb);
    kvosmm_bend_search search;
    kvosmm_find_bends(fb, body, search);
    // The search and the tracking each report a bare id and severity; wrapping them as statuses
    // lets severity_of and isOk serve both.
    const utStatus_c found(search.searchId, search.searchSeverity), tracked(search.trackId, search.trackSeverity);
    std::printf("%s: thickness %g mm, %d bends (search %s %d, tracking %s %d)\n", which.c_str(),
                search.thickness / mm, static_cast<int>(search.bends.size()), severity_of(found),
                found.getMessageId(), severity_of(tracked), tracked.getMessageId());
    int order = 0;
    // The number printed is the place in search.bends, counted from 1. Angles are turned from
    // radians to degrees and rounded to a millionth, so pi/2 prints as 90.
    for (const kvosmm_found_bend& b : search.bends)
        std::printf("  bend %d in order: %g degrees, radius %g mm, bend sense %d, reliefs %d %d\n", ++order,
                    std::round(b.angle * 180 / M_PI * 1e6) / 1e6, b.radius / mm, b.sense, b.relief[0], b.relief[1]);
    return found.isOk() && tracked.isOk() ? 0 : 1;
}

int run_find_bends(const host_args& args)
{
    // This catches surplus arguments; an unknown name is refused in find_bends, which also answers
    // 2.
    if (args.size() > 1) {
        std::fprintf(stderr, "usage: kvohost sheetmetal-find-bends [bracket|z|u]\n");
        return 2;
    }
    return find_bends(args.empty() ? "bracket" : args[0]);
}

int demo_find_bends()
{
    demo_heading("sheetmetal-find-bends");
    // All three bodies are searched even if one fails, because | does not stop early.
    return find_bends("bracket") | find_bends("z") | find_bends("u");
}

host_command_registrar registrar({"sheetmetal-find-bends",
                                  "run the flatten's bend search on a part of a bundled bent body (the\n"
                                  "bracket, the default, the Z part or the U channel) with the first\n"
                                  "flange's inner face fixed; print the thickness measured across the\n"
                                  "sheet and each bend in order from the fixed face (angle, radius, order,\n"
                                  "bend sense, relief flags)",
                                  450, run_find_bends, demo_find_bends, "[bracket|z|u]",
                                  "kvohost sheetmetal-find-bends z"});

}  // namespace
