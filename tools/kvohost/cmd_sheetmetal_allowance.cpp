// "kvohost sheetmetal-allowance T ANGLE_DEG R [--k K | --allowance V | --table FILE [--k K]]":
// the bend allowance the sheet-metal library puts in force for one bend of
// thickness T, angle ANGLE_DEG (degrees) and inner radius R, with the
// allowance less the setback and the status (message id and severity).

#include "host_command.h"

#include "kvosmm_report.h"
#include "ut_strings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr double default_kfactor = 0.5;

// Accepts text only if strtod consumes it to the end and the result is finite: "2.5" passes, while
// "2mm", "inf" and "1e999" fail. Empty text needs its own test because strtod then stops on the
// terminator, which looks like a full read. The value is overwritten even when the answer is
// false.
bool parse_number(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(value);
}

const char* kind_text(int kind)
{
    return kind == 0 ? "bend table" : kind == 1 ? "K-factor" : "allowance value";
}

// Prints the allowance and its status; answers the status's severity.
int print_allowance(const kvosmm_allowance_query& q, double angle_deg)
{
    kvosmm_allowance_answer a;
    kvosmm_bend_allowance(q, a);
    std::printf("bend T = %g, angle = %g deg, R = %g; %s", q.thickness, angle_deg, q.radius, kind_text(q.kind));
    if (q.kind == 0)
        std::printf(" %s (K-factor %g beyond it)", q.table, q.kfactor);
    else if (q.kind == 1)
        std::printf(" %g", q.kfactor);
    else
        std::printf(" %g", q.allowance);
    std::printf("\n  allowance %.6f, less setback %.6f\n", a.allowance, a.lessSetback);
    if (a.severity == 0)
        std::printf("  status OK\n");
    else
        std::printf("  status %d (%s): %s\n", a.messageId, a.severity == 1 ? "warning" : "error",
                    ut_String(static_cast<UINT>(a.messageId)).GetString());
    return a.severity;
}

int run_allowance(const host_args& args)
{
    const char* usage = "usage: kvohost sheetmetal-allowance T ANGLE_DEG R [--k K | --allowance V | --table FILE [--k K]]\n";
    kvosmm_allowance_query q;
    // Set before the options are read, so it applies whenever --k is absent, also as the factor
    // handed over together with a table.
    q.kfactor = default_kfactor;
    double angle_deg = 0.0;
    if (args.size() < 3 || !parse_number(args[0], q.thickness) || !parse_number(args[1], angle_deg) ||
        !parse_number(args[2], q.radius)) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    bool k_given = false;
    // Options are read as name and value pairs after the three numbers, hence the step of two. A
    // last option without its value ends in the usage text and exit code 2.
    for (size_t i = 3; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
        const std::string& option = args[i];
        const std::string& value = args[i + 1];
        bool ok = true;
        if (option == "--k") {
            ok = parse_number(value, q.kfactor);
            k_given = true;
        } else if (option == "--allowance") {
            ok = parse_number(value, q.allowance);
            q.kind = 2;
        } else if (option == "--table") {
            // The query is given a pointer into the argument string, not a local copy; args
            // outlives the query, so it stays valid through the print call.
            q.table = value.c_str();
            q.kind = 0;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    // Tested after the loop so that the order of the options does not matter: --k with --allowance
    // is refused either way round, while --k with a table is accepted.
    if (k_given && q.kind == 2) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    // The command line takes degrees and the query takes radians, so 90 becomes about 1.5708.
    q.angle = angle_deg * 3.14159265358979323846 / 180.0;
    // A table that cannot be read is a failure of the command; a warning is not.
    return print_allowance(q, angle_deg) >= 2 ? 1 : 0;
}

// Reuses one query for four cases, changing just the fields that differ: first without a table,
// then the same bend with the table, then a 1.5 thick bend at 75 degrees, and last that bend at
// thickness 4. The severities are ignored, so a warning or error is shown without failing the
// demo.
int demo_allowance()
{
    demo_heading("sheetmetal-allowance");
    // Kept in a named string because the query holds its c_str() pointer until the last print.
    const std::string table = KVO_PROJECT_TESTDATA "/sheetmetal/steel.btl";
    kvosmm_allowance_query q;
    q.thickness = 2.0;
    q.radius = 3.0;
    q.kfactor = 0.44;
    const double angle_deg = 90.0;
    q.angle = angle_deg * 3.14159265358979323846 / 180.0;
    print_allowance(q, angle_deg);
    q.kind = 0;
    q.table = table.c_str();
    print_allowance(q, angle_deg);
    q.thickness = 1.5;
    q.radius = 1.5;
    q.angle = 75.0 * 3.14159265358979323846 / 180.0;
    print_allowance(q, 75.0);
    q.thickness = 4.0;
    print_allowance(q, 75.0);
    return 0;
}

host_command_registrar registrar({"sheetmetal-allowance",
                                  "the bend allowance in force for one bend of thickness T, angle ANGLE_DEG\n"
                                  "(degrees) and inner radius R: by the K-factor K (default 0.5), the allowance\n"
                                  "value V or the bend table FILE (.btl, K beyond it); with the allowance less\n"
                                  "the setback and the status",
                                  400, run_allowance, demo_allowance,
                                  "T ANGLE_DEG R [--k K | --allowance V | --table FILE [--k K]]",
                                  "kvohost sheetmetal-allowance 2 90 3 --k 0.44"});

}  // namespace
