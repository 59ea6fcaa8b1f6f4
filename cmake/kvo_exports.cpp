/*
 * Runs nm on a shared object through a shell, gathers its whole output, then turns each line into
 * a demangled name, leaving out the runtime's. The check compares that set with the expected one
 * in both directions, so a surplus name and a missing one each fail. Trouble in reading travels
 * through the error string, which the check tests before it compares anything.
 */
#include "kvo_exports.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>

namespace {

// Mangled names of the C++ runtime: std:: (St, and the abbreviations Sa Sb Ss
// Si So Sd) or __gnu_cxx::, also as the type data, guard variable or local
// static of one; the type data of function types (clang's function sanitizer
// emits them); the linker's own names; the sanitizers' names.
bool runtime_name(const std::string& mangled)
{
    // The match is tied to the start of the name: _ZNSt6vector... is left out, while _Z3fooSs, a
    // function that merely takes a std type, is kept.
    static const std::regex runtime("^_Z((T[ISVT]|GV|TH|TW)?Z?N?K?(St|S[absiod]|9__gnu_cxx)|T[IS][PKRO]*F)");
    static const std::set<std::string> linker = {"_init", "_fini", "_edata", "_end", "__bss_start"};
    return std::regex_search(mangled, runtime) || linker.count(mangled) || mangled.rfind("__odr_asan", 0) == 0 ||
           mangled.rfind("__asan", 0) == 0 || mangled.rfind("__ubsan", 0) == 0 ||
           mangled.rfind("__sanitizer", 0) == 0;
}

std::string demangled(const std::string& mangled)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so free must release it.
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && text ? std::string(text.get()) : mangled;
}

std::string quoted(const std::string& path)
{
    std::string out = "'";
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // \' and reopens it: it's becomes 'it'\''s'.
    for (char c : path)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

std::set<std::string> kvo_exported_names(const std::string& library, std::string& error)
{
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only --format=posix " + quoted(library) + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        error = "cannot run nm";
        return names;
    }
    std::string output;
    char buffer[4096];
    // A line longer than the buffer arrives in pieces; appending them makes it whole again.
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = ::pclose(pipe);
    if (status != 0) {
        error = "nm failed on " + library + ": " + output;
        return names;
    }
    // Each line: name, type letter, value, size.
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        const std::string mangled = line.substr(0, line.find(' '));
        // The filter needs the mangled form, so it runs before demangling. Names that demangle
        // alike, such as the variants of one constructor, become one entry.
        if (!mangled.empty() && !runtime_name(mangled))
            names.insert(demangled(mangled));
    }
    return names;
}

void kvo_expect_exports(const std::string& library, const std::set<std::string>& expected)
{
    // Tested first so that a machine without nm skips instead of failing on the error string.
    if (std::system("command -v nm >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "nm (binutils) not found";
    std::string error;
    const std::set<std::string> exported = kvo_exported_names(library, error);
    ASSERT_TRUE(error.empty()) << error;
    for (const std::string& name : exported)
        EXPECT_TRUE(expected.count(name)) << library << " exports a name its table does not list: " << name;
    for (const std::string& name : expected)
        EXPECT_TRUE(exported.count(name)) << library << " does not export " << name;
}
