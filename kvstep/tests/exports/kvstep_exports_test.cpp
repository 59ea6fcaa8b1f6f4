// What libKvoStep.so exports: the add-in's entry points (C names, found by the
// host through the registered callback texts) and the diagnostic entry points
// the demo host calls (read and describe a file, write a sample, copy a file
// through the node chart). The entity library and the add-in's units stay
// hidden.

#include "kvo_exports.h"

#include <gtest/gtest.h>

TEST(kvstep_exports, the_entry_points_and_the_diagnostics_of_the_demo_host)
{
    const std::set<std::string> expected = {
        "InitUserDLL3",
        "RunKvoStepDLL",
        "stepfileopen",
        "stepfilesave",
        "kvstep_copy_report(char const*, char const*, std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >&)",
        "kvstep_read_report(char const*, std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >&)",
        "kvstep_write_sample(char const*, std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >&)",
    };
    kvo_expect_exports(KVO_EXPORTS_LIBRARY, expected);
}
