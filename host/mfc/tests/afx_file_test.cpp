#include "afx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(CFile, WritesSeeksAndReadsBack)
{
    const char* path = "cfile_roundtrip.bin";
    CFile f;
    CFileException e;
    ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::shareExclusive | CFile::modeReadWrite, &e));
    f.Write("abcdef", 6);
    EXPECT_EQ(f.GetLength(), 6u);
    EXPECT_EQ(f.Seek(2, CFile::begin), 2u);
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 8), 4u);
    EXPECT_EQ(std::string(buf, 4), "cdef");
    EXPECT_EQ(f.Seek(-1, CFile::end), 5u);
    f.Close();
    std::remove(path);
}

TEST(CFile, OpenFailureNamesTheCause)
{
    CFile f;
    CFileException e;
    EXPECT_FALSE(f.Open("no-such-folder/x.tif", CFile::modeCreate | CFile::modeReadWrite, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_FALSE(f.Open(".", CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::accessDenied);
}

TEST(CFile, ExclusiveSharingRefusesASecondOpener)
{
    const char* path = "cfile_shared.bin";
    CFile a, b;
    CFileException e;
    ASSERT_TRUE(a.Open(path, CFile::modeCreate | CFile::shareExclusive | CFile::modeReadWrite, &e));
    EXPECT_FALSE(b.Open(path, CFile::shareExclusive | CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    a.Close();
    EXPECT_TRUE(b.Open(path, CFile::shareExclusive | CFile::modeRead, &e));
    std::remove(path);
}

TEST(CFile, FailuresRaiseFileExceptions)
{
    CFile f;
    CFileException e;
    ASSERT_TRUE(f.Open("cfile_seek.bin", CFile::modeCreate | CFile::modeReadWrite, &e));
    try {
        f.Seek(-10, CFile::begin);
        FAIL() << "seek before the start must raise";
    } catch (CFileException* ex) {
        EXPECT_EQ(ex->m_cause, CFileException::badSeek);
        ex->Delete();
    }
    f.Close();
    std::remove("cfile_seek.bin");
    CFile full;
    if (full.Open("/dev/full", CFile::modeReadWrite, &e)) {
        try {
            full.Write("x", 1);
            FAIL() << "writing /dev/full must raise";
        } catch (CFileException* ex) {
            EXPECT_EQ(ex->m_cause, CFileException::diskFull);
            ex->Delete();
        }
    }
}

TEST(AfxMessageBox, RecordsIdsInOrder)
{
    afx_clear_shown_messages();
    AfxMessageBox(12289u);
    AfxMessageBox("text");
    ASSERT_EQ(afx_shown_messages().size(), 2u);
    EXPECT_EQ(afx_shown_messages()[0].id, 12289u);
    EXPECT_EQ(afx_shown_messages()[1].text, "text");
    afx_clear_shown_messages();
    {
        CWaitCursor wait;
        EXPECT_EQ(afx_wait_cursor_depth(), 1);
    }
    EXPECT_EQ(afx_wait_cursor_depth(), 0);
}
