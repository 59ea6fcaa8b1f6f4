#pragma once
// Commands of the demo host. Each capability's source file registers one
// command with a static `host_command_registrar`; `kvohost demo` runs the demo
// step of every registered command in order of `demo_order`, and `kvohost
// help` lists them in that order (the README holds the same list).

#include <string>
#include <vector>

using host_args = std::vector<std::string>;

struct host_command {
    const char* name;       // as typed: "tiff-save", "step-read", ...
    const char* summary;    // what it does; lines of the help text, '\n' between them
    int demo_order;         // position of the demo step and in the help; negative: no demo step
    int (*run)(const host_args& args);  // 0 on success
    int (*demo)();                      // 0 on success; may be null
    const char* arguments = "";         // as typed after the name: "FILE [COMPRESSION [COLOUR]]"
    const char* example = nullptr;      // a whole command line, run where scripts/demo leaves its files
};

class host_command_registrar {
public:
    explicit host_command_registrar(const host_command& command);
};

const std::vector<host_command>& registered_commands();

// Prints a demo step's heading.
void demo_heading(const char* title);
