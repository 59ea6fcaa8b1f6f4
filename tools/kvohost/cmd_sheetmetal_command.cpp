// "kvohost sheetmetal-command ID [--select bend|feature]": the sheet-metal
// command module loaded as the host loads it, and one of its commands run on
// a sheet-metal part (the bundled plate with bends inserted on its top face
// and three bend lines drawn): the item's state before and after
// (OnUpdateSMCommand), the run (OnSMCommand), the rollback position, the body
// shown, the dialogs open and the messages that would have been shown.

#include "host_command.h"
#include "sheetmetal_module.h"

#include "gcBody_w.h"
#include "kvosmm_report.h"
#include "kvosmu.h"
#include "moCompBEntRef_c.h"
#include "moOneBend_c.h"
#include "moPart_c.h"
#include "moProcessBends_c.h"
#include "moProfileFeature_c.h"
#include "occt_builders.h"
#include "uiModelDoc_c.h"
#include "uiSelection.h"
#include "utRecorder_c.h"
#include "ut_strings.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The plate made a sheet-metal part, with three bend lines across its top face.
struct sheetmetal_part {
    // Declared before document, which is built on its address, so the part outlives it.
    moPart_c part;
    std::unique_ptr<uiModelDoc_c> document;
    // This and firstBend are plain pointers into the part's features, null until build() finds or
    // makes them.
    moProcessBends_c* processBends = nullptr;
    moOneBend_c* firstBend = nullptr;

    // Works in a fixed order: regenerate the imported plate, select its top face, insert bends,
    // then draw the lines on the sketch that follows the process-bends feature. Answers false when
    // that feature or its sketch is not there, which leaves firstBend null.
    bool build()
    {
        part.addFeature(new moImported_c(&part, occt_sheetmetal_plate()));
        utStatus_c status;
        part.regenerateBody(status);
        document = std::make_unique<uiModelDoc_c>(&part);
        // Without a body the loop does not run and nothing is selected.
        for (gcFace_w* f = part.getBody() ? part.getBody()->getFirstFace() : nullptr; f; f = f->getNextInBody()) {
            mgPoint_c p;
            mgUnitVector_c n;
            // A planar face counts as the top one when its normal points almost straight up; the
            // break keeps the selection to a single face.
            if (f->isPlanar() && f->getPointOnSurf(p, n) && n.z() > 0.99) {
                document->getSelectionMan()->submit(new uoSelFace_c(new moCompFace_c(f, part.getSelfComponent())));
                break;
            }
        }
        InsertBendsParams params{document.get(), 2.0, "", 0.45, -1.0, 1, 0.5};
        InsertBendsAPI(&params);
        // Emptied so that the command later sees nothing selected unless run_command submits a
        // feature or a bend.
        document->getSelectionMan()->clear();
        // A null answer stays null through the cast and makes sketch null as well, so the one test
        // of sketch covers both lookups.
        processBends = static_cast<moProcessBends_c*>(part.getPreviousFeature(nullptr, RUNTIME_CLASS(moProcessBends_c)));
        auto* sketch = processBends ? static_cast<moProfileFeature_c*>(
                                          processBends->getNextFeature(nullptr, RUNTIME_CLASS(moProfileFeature_c)))
                                    : nullptr;
        if (!sketch)
            return false;
        // Counts from 1 because i serves as position, last argument and name: the lines fall at x
        // = 15, 30 and 45 mm, cutting the 60 mm plate into four equal strips. The angle passed is
        // 90 degrees in radians.
        for (int i = 1; i <= 3; ++i) {
            const double x = 0.015 * i;  // metres, across the 60 x 40 mm plate
            moOneBend_c* bend = kvosmm_add_line_bend(processBends, sketch, mgPoint_c(x, 0, 0.002),
                                                     mgPoint_c(x, 0.04, 0.002), 1, 1.5707963267948966, i);
            bend->setName(CString("Bend ") + std::to_string(i).c_str());
            if (i == 1)
                firstBend = bend;
        }
        // The body is regenerated with the new bends first, then the recorder and the message list
        // are emptied, so what is printed later comes from the command and not from this setup.
        utStatus_c regenerated;
        part.regenerateBody(regenerated);
        ut_GetRecorder().clear();
        afx_clear_shown_messages();
        return true;
    }
    // Runs before the members are destroyed: dialogs go first, then the document, while the part
    // it was built on still exists.
    ~sheetmetal_part()
    {
        afx_destroy_open_dialogs();
        document.reset();
    }
};

// Hands the module a fresh menu item with this id and reads back what the update handler did to
// it. A negative value means the handler left that property alone, which is printed apart from an
// explicit "no".
void print_item(const char* when, uiModelDoc_c* document, UINT id)
{
    CCmdUI item(id);
    SMCommandUpdate record{document, &item};
    OnUpdateSMCommand(&record);
    auto state = [](int v) { return v < 0 ? "untouched" : v ? "yes" : "no"; };
    std::printf("  item %s: enabled %s, checked %s\n", when, state(item.enabled()), state(item.checked()));
}

void print_state(moPart_c& part)
{
    // A null position means the history is not rolled back, so it is printed as the end; otherwise
    // the feature's type name and runtime class are shown.
    moFeature_c* at = part.getCurrentPosition();
    CString type;
    if (at)
        at->getTypeName(type);
    std::printf("  rollback position: %s%s%s\n", at ? "before " : "the end", at ? type.GetString() : "",
                at ? (std::string(" (") + at->GetRuntimeClass()->m_lpszClassName + ")").c_str() : "");
    gcBody_w* body = part.getBody();
    int faces = 0;
    for (gcFace_w* f = body ? body->getFirstFace() : nullptr; f; f = f->getNextInBody())
        ++faces;
    if (body)
        std::printf("  body shown: %d faces, volume %.6g mm3\n", faces, body->volume() * 1e9);
    else
        std::printf("  body shown: none\n");
}

void print_dialogs_and_messages()
{
    if (afx_open_dialogs().empty())
        std::printf("  dialogs open: none\n");
    for (CDialog* d : afx_open_dialogs()) {
        std::printf("  dialog open on template %u:", d->templateId());
        // The template is tested before item 2007 is fetched, because the cast to a list control
        // holds for this dialog alone.
        if (d->templateId() == 777) {  // the bend-order dialog: its list of bends
            auto* bends = static_cast<CListCtrl*>(d->GetDlgItem(2007));
            for (int i = 0; i < bends->GetItemCount(); ++i)
                std::printf("%s %s", i ? "," : "", bends->GetItemText(i, 0).GetString());
        }
        std::printf("\n");
    }
    // A message with an id is looked up in the string table; one with id 0 carries its own text.
    for (const afx_shown_message& m : afx_shown_messages())
        std::printf("  message: %s\n", m.id ? ut_String(m.id).GetString() : m.text.c_str());
}

int run_command(const host_args& args)
{
    const char* usage = "usage: kvohost sheetmetal-command ID [--select bend|feature]\n";
    char* end = nullptr;
    // With no arguments end stays null, so the test below must look at args.empty() before it
    // reads *end.
    const long id = args.empty() ? 0 : std::strtol(args[0].c_str(), &end, 10);
    std::string select;
    if (args.size() == 3 && args[1] == "--select" && (args[2] == "bend" || args[2] == "feature"))
        select = args[2];
    // "33404x" fails on *end, an empty string on id <= 0, and a missing or unknown --select value
    // on the empty select. The upper bound keeps the id within the 16 bits of a Windows command
    // id.
    if (args.empty() || *end != '\0' || id <= 0 || id > 65535 || (args.size() != 1 && select.empty())) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    if (!sheetmetal_module_loaded())
        return 1;
    sheetmetal_part sheet;
    if (!sheet.build()) {
        std::printf("the plate did not become a sheet-metal part\n");
        return 1;
    }
    uiModelDoc_c* document = sheet.document.get();
    // Submitted after build(), which clears the selection as it finishes.
    if (select == "feature")
        document->getSelectionMan()->submit(uoSelFeature_c::createModelSelFeature(
            document, document->getEditTarget(), sheet.processBends, 1, nullptr));
    else if (select == "bend")
        document->getSelectionMan()->submit(
            uoSelFeature_c::createModelSelFeature(document, document->getEditTarget(), sheet.firstBend, 1, nullptr));
    std::printf("sheet-metal command %ld on the plate with bends inserted%s%s selected:\n", id,
                select.empty() ? ", nothing" : ", its ", select == "feature" ? "process-bends feature" : select.c_str());
    print_item("before", document, static_cast<UINT>(id));
    SMCommandRun run{document, static_cast<int>(id)};
    const int answer = OnSMCommand(&run);
    std::printf("  OnSMCommand = %d\n", answer);
    print_item("after", document, static_cast<UINT>(id));
    print_state(sheet.part);
    print_dialogs_and_messages();
    // An answer of 1 from the module is taken as success; any other value makes the exit code 1.
    return answer == 1 ? 0 : 1;
}

// Runs the flat-pattern command twice on one part and checks the toggle by the rollback position:
// before the process-bends feature after the first run, back at the end after the second.
int demo_command()
{
    demo_heading("sheetmetal-command");
    if (!sheetmetal_module_loaded())
        return 1;
    sheetmetal_part sheet;
    if (!sheet.build())
        return 1;
    // Taken before the command runs, since getBody() afterwards gives the body of the new rollback
    // position.
    const double folded = sheet.part.getBody() ? sheet.part.getBody()->volume() * 1e9 : 0.0;
    std::printf("folded part: volume %.6g mm3; the flat pattern on (33404):\n", folded);
    SMCommandRun run{sheet.document.get(), 33404};
    OnSMCommand(&run);
    print_item("after", sheet.document.get(), 33404);
    print_state(sheet.part);
    // Must be read before the second run, which moves the position again.
    const bool flat = sheet.part.getCurrentPosition() == sheet.processBends;
    std::printf("and off again (33404):\n");
    OnSMCommand(&run);
    print_item("after", sheet.document.get(), 33404);
    print_state(sheet.part);
    return flat && !sheet.part.getCurrentPosition() ? 0 : 1;
}

host_command_registrar registrar({"sheetmetal-command",
                                  "load the sheet-metal command module as the host does and run one of its\n"
                                  "commands (33404 flat pattern on/off, 33405 before the sheet-metal feature\n"
                                  "and back, 33406 bend order) on the plate with bends inserted and three bend\n"
                                  "lines, optionally with a bend or the process-bends feature selected; print\n"
                                  "the item's state, the rollback position, the body shown, the dialogs open\n"
                                  "and the messages",
                                  495, run_command, demo_command, "ID [--select bend|feature]",
                                  "kvohost sheetmetal-command 33406 --select feature"});

}  // namespace
