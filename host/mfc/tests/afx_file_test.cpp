/*
 * Checks file access against real files in the working directory, and the records kept of message
 * boxes and wait cursors. Open reports a failure by returning false and filling the exception
 * object it is given, while Seek and Write raise a pointer to an exception that the catcher must
 * release with Delete. The file tests remove the files they create, and the message test clears
 * the shared record before and after use.
 */
#include "afx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
    // Eight bytes are asked for but only four remain after offset 2 of 6; a short read is a normal
    // result, not an error.
    EXPECT_EQ(f.Read(buf, 8), 4u);
    EXPECT_EQ(std::string(buf, 4), "cdef");
    // One back from the end of a six-byte file is offset 5.
    EXPECT_EQ(f.Seek(-1, CFile::end), 5u);
    f.Close();
    std::remove(path);
}

// A file opened for reading only is read in blocks: reads of every size, at
// positions reached by every kind of seek, give the file's bytes, a read at
// the end gives what is left, and seeks keep their errors.
TEST(CFile, ReadsWhatTheFileHoldsAfterAnySeek)
{
    const char* path = "cfile_blocks.bin";
    std::string content(1024 * 1024 + 123, '\0');
    // The first term alone would repeat every 256 bytes, and a read from an offset wrong by a
    // multiple of 256 would look right; the second term shifts the pattern every 4099 bytes.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 131 + i / 4099);
    {
        // The writer closes before the reader asks for exclusive access to the same path.
        CFile w;
        ASSERT_TRUE(w.Open(path, CFile::modeCreate | CFile::modeReadWrite));
        w.Write(content.data(), static_cast<UINT>(content.size()));
        w.Close();
    }
    CFile f;
    ASSERT_TRUE(f.Open(path, CFile::shareExclusive | CFile::modeRead));
    EXPECT_EQ(f.GetLength(), content.size());
    // A fixed seed gives the same sequence of seeks and reads in each run, so a failure can be
    // repeated; the unsigned arithmetic wraps by definition.
    uint32_t seed = 99;
    // The test's own idea of the file position, against which the results of Seek and Read are
    // checked.
    ULONGLONG at = 0;
    std::string got;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        size_t size = seed % 7 == 0 ? 300000 + seed % 5000 : seed % 20000;  // some longer than a block
        switch ((seed >> 8) % 4) {
        case 0:
            // Reaches up to nine bytes past the end: such a seek succeeds, and the read after it
            // must give 0 bytes.
            at = (seed >> 4) % (content.size() + 10);
            EXPECT_EQ(f.Seek(static_cast<LONGLONG>(at), CFile::begin), at);
            break;
        case 1: {
            LONGLONG back = static_cast<LONGLONG>((seed >> 4) % 70000) - 35000;
            // The step lies between -35000 and 34999; one that would land before the start becomes
            // 0, because Seek would raise for it.
            if (static_cast<LONGLONG>(at) + back < 0)
                back = 0;
            at = static_cast<ULONGLONG>(static_cast<LONGLONG>(at) + back);
            EXPECT_EQ(f.Seek(back, CFile::current), at);
            break;
        }
        case 2:
            // Lands between 0 and 49999 bytes before the end, so the offset handed to Seek is zero
            // or negative.
            at = content.size() - (seed >> 4) % 50000;
            EXPECT_EQ(f.Seek(static_cast<LONGLONG>(at) - static_cast<LONGLONG>(content.size()), CFile::end), at);
            break;
        default:
            break;  // go on from where the last read ended
        }
        got.assign(size, '\x7f');
        UINT n = f.Read(&got[0], static_cast<UINT>(size));
        // The test comes first because the subtraction is unsigned and would wrap to a huge number
        // for a position past the end.
        size_t left = at < content.size() ? content.size() - at : 0;
        ASSERT_EQ(n, std::min(size, left)) << "read " << i << " at " << at;
        // std::string::compare throws when its start lies beyond the string, so the position is
        // limited to the size; n is 0 in that case.
        ASSERT_TRUE(got.compare(0, n, content, static_cast<size_t>(std::min<ULONGLONG>(at, content.size())), n) == 0)
            << "read " << i << " at " << at;
        at += n;
    }
    try {
        f.Seek(-1, CFile::begin);
        FAIL() << "seek before the start must raise";
    } catch (CFileException* ex) {
        EXPECT_EQ(ex->m_cause, CFileException::badSeek);
        ex->Delete();
    }
    f.Close();
    std::remove(path);
}

TEST(CFile, OpenFailureNamesTheCause)
{
    CFile f;
    CFileException e;
    // The missing folder, not the missing file, is what makes creation fail.
    EXPECT_FALSE(f.Open("no-such-folder/x.tif", CFile::modeCreate | CFile::modeReadWrite, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    // A directory exists but cannot be opened as a file, hence the different cause.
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
    // The same request that was refused succeeds once the first holder has closed.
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
    // This device refuses all writes as if the disk were full. Where it cannot be opened the check
    // is skipped. The exception is expected from Write itself, not from a later Close.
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
    AfxMessageBox(20001u, MB_ICONEXCLAMATION, 7);
    ASSERT_EQ(afx_shown_messages().size(), 3u);
    EXPECT_EQ(afx_shown_messages()[0].id, 12289u);
    // A message given by id without a help id records -1, while one given as text records 0.
    EXPECT_EQ(afx_shown_messages()[0].helpId, static_cast<UINT>(-1));
    EXPECT_EQ(afx_shown_messages()[1].text, "text");
    EXPECT_EQ(afx_shown_messages()[1].helpId, 0u);
    EXPECT_EQ(afx_shown_messages()[2].type, MB_ICONEXCLAMATION);
    EXPECT_EQ(afx_shown_messages()[2].helpId, 7u);
    afx_clear_shown_messages();
    {
        CWaitCursor wait;
        EXPECT_EQ(afx_wait_cursor_depth(), 1);
    }
    EXPECT_EQ(afx_wait_cursor_depth(), 0);
}
