// What libkvotiff.so exports: the add-in's entry points and, of its application
// object, the accessors and the class record a host reaches. The object's
// working state, the save and open steps and libtiff stay hidden. The type
// data of the object and of the MFC stand-in's exceptions that the add-in
// catches are the compiler's, exported with their classes.

#include "kvo_exports.h"

#include <gtest/gtest.h>

TEST(kvotiff_exports, the_entry_points_and_the_application_objects_accessors)
{
    const std::set<std::string> expected = {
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
        "typeinfo for tiffApplication",
        "typeinfo name for tiffApplication",
        "vtable for tiffApplication",
        "typeinfo for CException",
        "typeinfo name for CException",
        "vtable for CException",
        "typeinfo for CException*",
        "typeinfo name for CException*",
        "typeinfo for CFileException",
        "typeinfo name for CFileException",
        "vtable for CFileException",
    };
    kvo_expect_exports(KVO_EXPORTS_LIBRARY, expected);
}
