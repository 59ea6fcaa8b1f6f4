// kvohost: a command-line stand-in for the CAD application that loads the
// deliverables and drives them.

#include "host_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The arguments text may be empty but not null, since its first character is read; a null example
// leaves that line out.
void print_entry(const char* name, const char* arguments, const char* summary, const char* example)
{
    std::printf("  %s%s%s\n", name, *arguments ? " " : "", arguments);
    // Prints the summary line by line with an indent. For "ab\ncd" the first pass prints two
    // characters and moves on three, past the newline; the second finds no newline and stops on
    // the terminator.
    for (const char* line = summary; *line;) {
        const char* end = std::strchr(line, '\n');
        const int length = end ? static_cast<int>(end - line) : static_cast<int>(std::strlen(line));
        std::printf("      %.*s\n", length, line);
        line += length + (end ? 1 : 0);
    }
    if (example)
        std::printf("      example: %s\n", example);
}

// The commands in the order of their demo steps; those without one last.
std::vector<const host_command*> commands_in_order()
{
    // The pointers refer to elements of the registered list, so they hold only while nothing more
    // is registered.
    std::vector<const host_command*> commands;
    for (const host_command& c : registered_commands())
        commands.push_back(&c);
    // False sorts before true, so order 300 gives (false, 300) and comes ahead of -1, which gives
    // (true, -1).
    auto key = [](const host_command* c) { return std::make_pair(c->demo_order < 0, c->demo_order); };
    // Stable, so commands with equal keys keep their registration order.
    std::stable_sort(commands.begin(), commands.end(),
                     [&](const host_command* a, const host_command* b) { return key(a) < key(b); });
    return commands;
}

void print_usage()
{
    std::printf("usage: kvohost COMMAND [ARGS...]\n\ncommands:\n");
    print_entry("help", "", "print this list", "kvohost help");
    print_entry("demo", "",
                "run every built capability on the bundled inputs and print what each did;\n"
                "the files it writes go to the current folder",
                "kvohost demo");
    for (const host_command* c : commands_in_order())
        print_entry(c->name, c->arguments, c->summary, c->example);
}

// Runs the remaining steps even after one fails, and returns 1 if there was a failure.
int run_demo()
{
    std::vector<const host_command*> steps;
    for (const host_command* c : commands_in_order())
        if (c->demo && c->demo_order >= 0)
            steps.push_back(c);
    int failures = 0;
    for (const host_command* c : steps) {
        int rc = c->demo();
        if (rc != 0) {
            std::printf("demo step %s failed (%d)\n", c->name, rc);
            ++failures;
        }
    }
    std::printf("\ndemo: %zu steps, %d failed\n", steps.size(), failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Asking for help exits with 0, while a missing command prints the same list but exits with 2,
    // like an unknown one.
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        print_usage();
        return argc < 2 ? 2 : 0;
    }
    std::string name = argv[1];
    if (name == "demo")
        return run_demo();
    // "help" and "demo" are handled before this search, so a command registered under either name
    // would not be reached. With duplicate names the first registered runs.
    for (const host_command& c : registered_commands()) {
        if (name == c.name)
            return c.run(host_args(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "kvohost: unknown command \"%s\"\n", name.c_str());
    print_usage();
    return 2;
}
