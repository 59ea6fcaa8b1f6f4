// "kvohost step-read FILE": reads a Part 21 file through the STEP add-in and
// describes it (or the error, with its place).
// "kvohost step-write FILE": writes a small sample file and reads it back.
// "kvohost step-copy IN OUT": reads a file, writes it back through the add-in's
// writer and reads the copy (both described; the error when one is refused).

#include "host_command.h"
#include "kv_stepreport.h"

#include <cstdio>
#include <string>

namespace {

// Runs one add-in entry on the single FILE argument and prints its report.
int run_on_file(const host_args& args, const char* command, int (*entry)(const char*, std::string&))
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kvohost %s FILE\n", command);
        return 2;
    }
    std::string report;
    int ok = entry(args[0].c_str(), report);
    std::printf("%s", report.c_str());
    return ok ? 0 : 1;
}

int run_step_read(const host_args& args)
{
    return run_on_file(args, "step-read", kvstep_read_report);
}

int run_step_write(const host_args& args)
{
    return run_on_file(args, "step-write", kvstep_write_sample);
}

int run_step_copy(const host_args& args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: kvohost step-copy IN OUT\n");
        return 2;
    }
    std::string report;
    int ok = kvstep_copy_report(args[0].c_str(), args[1].c_str(), report);
    std::printf("%s", report.c_str());
    return ok ? 0 : 1;
}

int demo_step_read()
{
    demo_heading("step-read");
    const std::string folder = KVO_PROJECT_TESTDATA "/step/";
    std::string report;
    int ok = kvstep_read_report((folder + "two-items.stp").c_str(), report);
    std::printf("%s", report.c_str());
    // A truncated file must give an error that names the place, not a crash.
    std::string truncated;
    int refused = !kvstep_read_report((folder + "truncated.stp").c_str(), truncated);
    std::printf("%s", truncated.c_str());
    // Free curves in a set the library has no class for: the reading says it
    // leaves them out.
    std::string curves;
    int warned = kvstep_read_report((folder + "curves-in-curve-set.stp").c_str(), curves) &&
                 curves.find("  warning ") != std::string::npos;
    std::printf("%s", curves.c_str());
    return ok && refused && warned ? 0 : 1;
}

int demo_step_write()
{
    demo_heading("step-write");
    std::string report;
    int ok = kvstep_write_sample("step-sample.stp", report);
    std::printf("%s", report.c_str());
    return ok ? 0 : 1;
}

int demo_step_copy()
{
    demo_heading("step-copy");
    std::string report;
    int ok = kvstep_copy_report(KVO_PROJECT_TESTDATA "/step/box-part.stp", "step-copy.stp", report);
    std::printf("%s", report.c_str());
    return ok ? 0 : 1;
}

host_command_registrar read_registrar({"step-read",
                                       "read a STEP file into a node chart and describe its header and records,\n"
                                       "or print the error with its place",
                                       200, run_step_read, demo_step_read, "FILE", "kvohost step-read step-copy.stp"});
host_command_registrar write_registrar({"step-write", "write a small sample STEP file and read it back", 210,
                                        run_step_write, demo_step_write, "FILE", "kvohost step-write sample.stp"});
host_command_registrar copy_registrar({"step-copy",
                                       "read a STEP file, write it back through the writer and read the copy\n"
                                       "(both described; the error when one is refused)",
                                       220, run_step_copy, demo_step_copy, "IN OUT",
                                       "kvohost step-copy step-copy.stp copy-again.stp"});

}  // namespace
