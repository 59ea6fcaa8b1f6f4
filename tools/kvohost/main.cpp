// kvohost: a command-line stand-in for the CAD application that loads the
// deliverables and drives them.

#include "host_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void print_usage()
{
    std::printf("usage: kvohost COMMAND [ARGS...]\n\ncommands:\n");
    std::printf("  demo                  run every capability on the bundled inputs\n");
    for (const host_command& c : registered_commands())
        std::printf("  %-21s %s\n", c.name, c.usage);
}

int run_demo()
{
    std::vector<const host_command*> steps;
    for (const host_command& c : registered_commands())
        if (c.demo && c.demo_order >= 0)
            steps.push_back(&c);
    std::stable_sort(steps.begin(), steps.end(),
                     [](const host_command* a, const host_command* b) { return a->demo_order < b->demo_order; });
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
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        print_usage();
        return argc < 2 ? 2 : 0;
    }
    std::string name = argv[1];
    if (name == "demo")
        return run_demo();
    for (const host_command& c : registered_commands()) {
        if (name == c.name)
            return c.run(host_args(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "kvohost: unknown command \"%s\"\n", name.c_str());
    print_usage();
    return 2;
}
