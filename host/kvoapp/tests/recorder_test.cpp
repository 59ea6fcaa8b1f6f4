/*
 * Checks that the shared recorder keeps its texts in order and counts a null as an empty third
 * text.
 */
#include "utRecorder_c.h"

#include <gtest/gtest.h>

TEST(Recorder, KeepsTheTextsInOrder)
{
    utRecorder_c& r = ut_GetRecorder();
    r.clear();
    r << "Part.InsertBends " << "2, \"\", 0.45, -1, 1, 0.5\n";
    r << nullptr;
    ASSERT_EQ(r.texts().size(), 3u);
    EXPECT_EQ(r.recorded(), "Part.InsertBends 2, \"\", 0.45, -1, 1, 0.5\n");
    EXPECT_EQ(&r, &ut_GetRecorder());
    r.clear();
}
