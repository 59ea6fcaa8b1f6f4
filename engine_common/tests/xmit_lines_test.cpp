// The transmit files' line forms and their checked file.

#include "xmit/xmit_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string contents(const char* name)
{
    std::ifstream in(name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(XmitLines, EveryFormEndsWithABlankBeforeTheNewline)
{
    xmit_lines lines;
    ASSERT_EQ(lines.open("forms.txt"), 1);
    EXPECT_EQ(lines.open("other.txt"), 0);  // one file at a time
    lines.text("#");
    lines.integer("TAG", -2);
    lines.real("VALUE", 0.1);
    lines.pair("PAIR", 1.5, -2);
    lines.triple("FVALUE", 1e-8, 999.9999999999999, 0);
    lines.keyword_text("SUB_VERSION", "175j");
    std::fprintf(lines.file(), "MEMBER TAGS %d %d  \n", 3, 5);
    lines.check();
    EXPECT_FALSE(lines.failed());
    EXPECT_EQ(lines.close(), 1);
    EXPECT_FALSE(lines.is_open());
    EXPECT_EQ(contents("forms.txt"), "# \nTAG -2 \nVALUE 0.1 \nPAIR 1.5 -2 \nFVALUE 1e-08 999.9999999999999 0 \n"
                                     "SUB_VERSION 175j \nMEMBER TAGS 3 5  \n");
    std::remove("forms.txt");
}

TEST(XmitLines, FilesThatCannotBeWrittenAnswerZero)
{
    xmit_lines lines;
    EXPECT_FALSE(lines.failed());
    EXPECT_EQ(lines.open(nullptr), 0);
    EXPECT_EQ(lines.close(), 0);
    EXPECT_EQ(lines.open("no-such-folder/file.txt"), 0);
    // A full device takes the open and refuses the writes.
    if (std::FILE* probe = std::fopen("/dev/full", "w"))
        std::fclose(probe);
    else
        GTEST_SKIP() << "no /dev/full";
    ASSERT_EQ(lines.open("/dev/full"), 1);
    lines.text("# 3D ZEM-P3.  For version and resolution see below.");
    EXPECT_TRUE(lines.failed());
    lines.integer("TAG", 1);
    EXPECT_EQ(lines.close(), 0);
    // A write with no file open is a failure too.
    xmit_lines unopened;
    unopened.text("#");
    EXPECT_TRUE(unopened.failed());
}

}  // namespace
