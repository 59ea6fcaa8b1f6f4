// The names libkvotiff.so exports, as nm lists its dynamic symbols: the entry
// points, the application object's accessors and its class record, and of
// everything else only what the C++ runtime adds (template instances of the
// standard library, type information and virtual tables, sanitizer records).

#include "tiff_test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace {

const std::set<std::string> kvotiff_exports = {
    "InitUserDLL3",
    "RunKvoTIFDLL",
    "getTifApp",
    "tiffApplication::getApp()",
    "tiffApplication::getHeaderSize() const",
    "tiffApplication::getBitsSize() const",
    "tiffApplication::getLogPalete() const",
    "tiffApplication::getBits() const",
    "tiffApplication::classtiffApplication",
    "tiffApplication::CreateObject()",
    "tiffApplication::GetRuntimeClass() const",
};

bool runtime_name(char type, const std::string& name)
{
    if (name.compare(0, 2, "__") == 0)
        return true;  // sanitizer and compiler records
    bool weak = type == 'W' || type == 'V' || type == 'u';
    return weak && (name.find("std::") != std::string::npos || name.compare(0, 9, "typeinfo ") == 0 ||
                    name.compare(0, 7, "vtable ") == 0 || name.compare(0, 15, "guard variable ") == 0);
}

TEST(TiffExports, TheLibraryExportsOnlyWhatAHostCalls)
{
    if (!have_program("nm"))
        GTEST_SKIP() << "nm not installed (Debian binutils)";
    int status = 0;
    std::string listing = run_command(std::string("nm -D --defined-only -C '") + KVOTIFF_LIBRARY + "'", &status);
    ASSERT_EQ(status, 0) << listing;
    std::set<std::string> found;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        // "<value> <type> <name>"
        size_t type_at = line.find(' ');
        ASSERT_NE(type_at, std::string::npos) << line;
        ASSERT_GT(line.size(), type_at + 3) << line;
        char type = line[type_at + 1];
        std::string name = line.substr(type_at + 3);
        if (kvotiff_exports.count(name)) {
            found.insert(name);
            continue;
        }
        EXPECT_TRUE(runtime_name(type, name)) << "exported but not a name a host calls: " << type << " " << name;
    }
    for (const std::string& name : kvotiff_exports)
        EXPECT_TRUE(found.count(name)) << "not exported: " << name;
}

}  // namespace
