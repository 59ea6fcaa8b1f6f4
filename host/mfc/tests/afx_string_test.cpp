/*
 * Checks searching, cutting, trimming, comparing and formatting of CString, above all that counts
 * and positions out of range are clamped.
 */
#include "afx_string.h"

#include <gtest/gtest.h>

TEST(CString, FindAndCutFollowMfcClamping)
{
    CString s("x a b");
    EXPECT_EQ(s.ReverseFind(' '), 3);
    EXPECT_EQ(s.Find(' '), 1);
    EXPECT_EQ(s.ReverseFind('q'), -1);
    // A failed search gives -1, so adding 1 cuts from 0 and keeps the whole string.
    EXPECT_EQ(s.Mid(s.ReverseFind('q') + 1), "x a b");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Left(99), "x a b");
    EXPECT_EQ(s.Mid(4), "b");
    EXPECT_EQ(s.Mid(9), "");
    EXPECT_EQ(s.Mid(1, 2), " a");
    EXPECT_EQ(s.Right(3), "a b");
    EXPECT_EQ(s.Right(0), "");
}

TEST(CString, TrimCaseAndFormat)
{
    CString s("  Mixed Case\t ");
    s.Trim();
    EXPECT_EQ(s, "Mixed Case");
    // Works on a copy so that s keeps its capitals.
    EXPECT_EQ(CString(s).MakeLower(), "mixed case");
    EXPECT_EQ(s.CompareNoCase("MIXED case"), 0);
    CString f;
    f.Format("%s %d (0x%x)", "n", 42, 42);
    EXPECT_EQ(f, "n 42 (0x2a)");
    CString sum = CString("a") + "." + CString("tif");
    EXPECT_EQ(sum, "a.tif");
}
