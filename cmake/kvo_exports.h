#pragma once
// The export-list check of a deliverable: what its shared object exports,
// read with `nm -D --defined-only`, against the table its test writes down.

#include <set>
#include <string>

// The library's exported names, demangled, without those of the C++ runtime
// (instances of std:: and __gnu_cxx:: templates and their type data) and of
// the sanitizers. Empty with `error` set when nm cannot be run.
std::set<std::string> kvo_exported_names(const std::string& library, std::string& error);

// Expects that `library` exports exactly `expected`; a failure names each
// name exported without being in the table and each one missing. Skips when
// nm (binutils) is not there.
void kvo_expect_exports(const std::string& library, const std::set<std::string>& expected);
