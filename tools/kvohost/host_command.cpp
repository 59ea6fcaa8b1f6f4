/*
 * Keeps the commands in a function-local static, so the list exists before the first registrar
 * appends to it, whichever source file initialises first.
 */
#include "host_command.h"

#include <cstdio>

namespace {
std::vector<host_command>& command_table()
{
    static std::vector<host_command> table;
    return table;
}
}  // namespace

host_command_registrar::host_command_registrar(const host_command& command)
{
    command_table().push_back(command);
}

const std::vector<host_command>& registered_commands()
{
    return command_table();
}

void demo_heading(const char* title)
{
    std::printf("\n== %s ==\n", title);
}
