// "kvohost sheetmetal-insert [RADIUS K ALLOWANCE RELIEF RATIO [TABLE]]": the
// bundled plate made a part, its top face selected, and bends inserted through
// the sheet-metal commands' InsertBendsAPI: the history, the recorded macro
// line and the messages that would have been shown.

#include "host_command.h"
#include "sheetmetal_module.h"

#include "gcBody_w.h"
#include "kvosmu.h"
#include "moCompBEntRef_c.h"
#include "moPart_c.h"
#include "occt_builders.h"
#include "uiModelDoc_c.h"
#include "uiSelection.h"
#include "utRecorder_c.h"
#include "ut_strings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs one bend insertion from start to finish and prints what it left behind. run_insert turns
// the arguments into numbers, or keeps the defaults, and hands them to insert, which builds the
// part, selects a face in a document, calls InsertBendsAPI and then reads the result back from the
// part's features. The macro recorder and the list of shown messages live outside insert, so it
// empties both before the call and again at the end.
bool number(const std::string& text, double& v)
{
    char* end = nullptr;
    v = std::strtod(text.c_str(), &end);
    // An empty text also leaves end on the terminator, so without the first test it would pass as
    // 0. "2mm" stops at the m and is refused, and isfinite turns away "inf" and "nan", which
    // strtod accepts.
    return !text.empty() && *end == '\0' && std::isfinite(v);
}

int insert(double radius, double k, double allowance, int relief, double ratio, const std::string& table)
{
    if (!sheetmetal_module_loaded())
        return 1;
    moPart_c part;
    part.addFeature(new moImported_c(&part, occt_sheetmetal_plate()));
    utStatus_c status;
    part.regenerateBody(status);
    uiModelDoc_c document(&part);
    gcFace_w* top = nullptr;
    for (gcFace_w* f = part.getBody()->getFirstFace(); f && !top; f = f->getNextInBody()) {
        mgPoint_c p;
        mgUnitVector_c n;
        // The normal is read only after getPointOnSurf has filled it. A limit of 0.99 admits
        // planes tilted up to about 8 degrees from +Z, and the loop stops at the first match.
        if (f->isPlanar() && f->getPointOnSurf(p, n) && n.z() > 0.99)
            top = f;
    }
    if (!top) {
        std::printf("the plate has no top face\n");
        return 1;
    }
    document.getSelectionMan()->submit(new uoSelFace_c(new moCompFace_c(top, part.getSelfComponent())));
    // Emptied here so that the macro line and messages printed below come from this call alone.
    ut_GetRecorder().clear();
    afx_clear_shown_messages();
    InsertBendsParams params{&document, radius, table.c_str(), k, allowance, relief, ratio};
    const int answer = InsertBendsAPI(&params);
    std::printf("InsertBendsAPI on the plate's top face = %d; history:\n", answer);
    for (int i = 0; i < part.getFeatureCount(); ++i) {
        moFeature_c* f = part.getFeatureAt(i);
        CString type;
        f->getTypeName(type);
        std::printf("  %s (%s)%s%s\n", type.GetString(), f->GetRuntimeClass()->m_lpszClassName,
                    f->name().IsEmpty() ? "" : " named ", f->name().GetString());
    }
    std::printf("macro line: %s", ut_GetRecorder().recorded().c_str());
    if (ut_GetRecorder().recorded().empty())
        std::printf("(none)\n");
    // A message with id 0 has no string resource to look up, so its own text is printed.
    for (const afx_shown_message& m : afx_shown_messages())
        std::printf("message %u (%s): %s\n", m.id, m.type == 0x40 ? "information" : "exclamation",
                    m.id ? ut_String(m.id).GetString() : m.text.c_str());
    ut_GetRecorder().clear();
    afx_clear_shown_messages();
    // The exit code rests on the length of the history; the answer of InsertBendsAPI is only
    // printed.
    return part.getFeatureCount() == 6 ? 0 : 1;
}

int run_insert(const host_args& args)
{
    double radius = 2.0, k = 0.45, allowance = -1.0, relief = 1, ratio = 0.5;
    std::string table;
    if (!args.empty()) {
        if ((args.size() != 5 && args.size() != 6) || !number(args[0], radius) || !number(args[1], k) ||
            !number(args[2], allowance) || !number(args[3], relief) || !number(args[4], ratio)) {
            std::fprintf(stderr, "usage: kvohost sheetmetal-insert [RADIUS K ALLOWANCE RELIEF RATIO [TABLE]]\n");
            return 2;
        }
        if (args.size() == 6)
            table = args[5];
    }
    // The relief is parsed as a double like the other values and truncated here, so 1.7 counts as
    // 1.
    return insert(radius, k, allowance, static_cast<int>(relief), ratio, table);
}

int demo_insert()
{
    demo_heading("sheetmetal-insert");
    return insert(2.0, 0.45, -1.0, 1, 0.5, "");
}

host_command_registrar registrar({"sheetmetal-insert",
                                  "make a part of the bundled plate, select its top face and insert bends\n"
                                  "through the sheet-metal commands (InsertBendsAPI; defaults radius 2,\n"
                                  "K-factor 0.45, no allowance value, automatic relief with ratio 0.5); print\n"
                                  "the history, the recorded macro line and the messages",
                                  440, run_insert, demo_insert, "[RADIUS K ALLOWANCE RELIEF RATIO [TABLE]]",
                                  "kvohost sheetmetal-insert 3 -1 -1 0 0.5 steel.btl"});

}  // namespace
