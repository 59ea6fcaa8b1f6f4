// What libkvoSMU.so exports: the entry points of the sheet-metal commands.
// Its pages, edit records and commands stay hidden. The host's pointer
// array, whose destructor is inline, leaves its virtual table and type in
// every library that makes one.

#include "kvo_exports.h"

#include <gtest/gtest.h>

TEST(kvosmu_exports, the_entry_points)
{
    const std::set<std::string> expected = {
        "OnUpdateSMCommand",
        "OnSMCommand",
        "OnInsertUnbend",
        "InsertBendsAPI",
        "KvoSMUAttach",
        "typeinfo for suPtrArray",
        "typeinfo name for suPtrArray",
        "vtable for suPtrArray",
    };
    kvo_expect_exports(KVO_EXPORTS_LIBRARY, expected);
}
