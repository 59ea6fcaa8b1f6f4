// "kvohost sheetmetal-save FILE" and "kvohost sheetmetal-load FILE": the demo
// part's sheet-metal features written into a part document, and a part
// document read into a fresh part, with the features and their values.

#include "host_command.h"
#include "sheetmetal_demo_part.h"

#include "moModel_c.h"
#include "moPartDoc_c.h"
#include "suSaveLoadException_c.h"
#include "ut_strings.h"

#include <cstdio>
#include <string>

namespace {

// Runs `body`; a failure of the framework or of a record is printed and answers 1.
template <class F>
int reporting(F body)
{
    // MFC throws its exceptions by pointer, so each handler catches a pointer and has to release
    // it with Delete() after its last use. Exceptions of other types pass through to the caller.
    try {
        body();
        return 0;
    } catch (suSaveLoadException_c* e) {
        std::printf("refused: message %u (%s), %s\n", e->getMessageId(), ut_String(e->getMessageId()).GetString(),
                    e->isLoading() ? "loading" : "storing");
        e->Delete();
    } catch (CFileException* e) {
        std::printf("file error: cause %d, OS error %ld\n", e->m_cause, static_cast<long>(e->m_lOsError));
        e->Delete();
    } catch (CArchiveException* e) {
        std::printf("archive error: cause %d\n", e->m_cause);
        e->Delete();
    }
    // Reached from the handlers alone, since the try block returns 0 when the body finishes.
    return 1;
}

int save_part(const std::string& path)
{
    moModel_c model;
    build_sheetmetal_demo_part(model);
    std::printf("part:\n");
    // Printed outside reporting(), so the history appears even when the document cannot be
    // written.
    print_sheetmetal_history(model, "  ");
    return reporting([&] {
        moPartDoc_c::store(path.c_str(), model, 0);
        // The version is read back from the file just written, inside the lambda, so a failure to
        // reopen it is also reported and answers 1.
        std::printf("wrote %s (document version %d)\n", path.c_str(), moPartDoc_c::readVersion(path.c_str()));
    });
}

int load_part(const std::string& path)
{
    moModel_c model;
    return reporting([&] {
        // A refused document throws here and skips the lines below, so the history is printed for
        // a completed load and not for a partly filled model.
        moPartDoc_c::load(path.c_str(), model);
        std::printf("loaded %s into a fresh part:\n", path.c_str());
        print_sheetmetal_history(model, "  ");
    });
}

int run_save(const host_args& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kvohost sheetmetal-save FILE\n");
        return 2;
    }
    // The path goes on as given; problems with it surface as exceptions inside reporting().
    return save_part(args[0]);
}

int run_load(const host_args& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kvohost sheetmetal-load FILE\n");
        return 2;
    }
    return load_part(args[0]);
}

int demo_save()
{
    demo_heading("sheetmetal-save");
    return save_part("sheetmetal-part.kvp");
}

int demo_load()
{
    demo_heading("sheetmetal-load");
    // Expects the file that demo_save leaves under the same relative name, so the save demo has to
    // run first, in the same working directory.
    return load_part("sheetmetal-part.kvp");
}

host_command_registrar save_registrar({"sheetmetal-save",
                                       "write the demo part's sheet-metal features (the history of\n"
                                       "sheetmetal-bends) into a part document FILE, printing them first",
                                       420, run_save, demo_save, "FILE", "kvohost sheetmetal-save part.kvp"});
host_command_registrar load_registrar({"sheetmetal-load",
                                       "read a part document FILE into a fresh part and print its features\n"
                                       "and their values (or why the document is refused)",
                                       425, run_load, demo_load, "FILE", "kvohost sheetmetal-load part.kvp"});

}  // namespace
