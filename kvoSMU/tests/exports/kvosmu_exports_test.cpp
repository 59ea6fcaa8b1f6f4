// What libkvoSMU.so exports: the entry points of the sheet-metal commands.
// Its pages, edit records and commands stay hidden. The host's pointer
// collections, whose destructors are inline, leave their virtual tables and
// types in every library that makes one (as in libkvosmm.so).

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
        "typeinfo for suObList",
        "typeinfo for suPtrArray",
        "typeinfo name for suObList",
        "typeinfo name for suPtrArray",
        "vtable for suObList",
        "vtable for suPtrArray",
    };
    kvo_expect_exports(KVO_EXPORTS_LIBRARY, expected);
}
