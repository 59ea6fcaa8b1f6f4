// What libkvoSMU.so exports: the entry points of the sheet-metal commands.
// Its pages, edit records and commands stay hidden.

#include "kvo_exports.h"

#include <gtest/gtest.h>

TEST(kvosmu_exports, the_entry_points)
{
    const std::set<std::string> expected = {
        "OnInsertUnbend",
        "InsertBendsAPI",
    };
    kvo_expect_exports(KVO_EXPORTS_LIBRARY, expected);
}
