// What libkvosv3.so exports: only the am classes are ever exported, and none
// are built yet, so nothing of the engine is.

#include "kvo_exports.h"

#include <gtest/gtest.h>

TEST(kvosv3_exports, nothing_of_the_engine)
{
    kvo_expect_exports(KVO_EXPORTS_LIBRARY, {});
}
