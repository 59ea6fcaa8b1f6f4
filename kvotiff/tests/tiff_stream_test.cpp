/*
 * Exercises tiffStream from both ends: it writes a small picture for outside programs to read
 * back, then opens good, malformed, truncated and unreadable inputs. Failures take different
 * routes, which the tests keep apart: a path that cannot be opened raises an exception, bytes that
 * are not a TIFF make open return 0 with text in lastMessage, and failed device I/O adds an entry
 * to the shown-message list. That list outlives a single stream, so the fixture empties it before
 * each test and the counts start from zero.
 */
#include "tiff_messages.h"
#include "tiff_stream.h"
#include "tiff_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Callers pair this with the list's total size: one hit and a total of one prove that the expected
// message appeared once and no other did.
size_t count_shown(unsigned id)
{
    size_t n = 0;
    for (const afx_shown_message& m : afx_shown_messages())
        if (m.id == id)
            ++n;
    return n;
}

// A 37 x 5 bilevel picture: a black frame (0) on white (1), BlackIsZero.
void write_frame(TIFF* tif)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 37);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 5);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // Two rows per strip over five rows gives strips of 2, 2 and 1 rows, so the last strip is a
    // short one.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
    for (int y = 0; y < 5; ++y) {
        // 37 one-bit pixels need (37 + 7) / 8 = 5 bytes; the last byte holds x = 32 to 36 and
        // three padding bits.
        uint8_t row[5];
        for (uint8_t& b : row)
            b = (y == 0 || y == 4) ? 0x00 : 0xFF;
        if (y != 0 && y != 4) {
            // The leftmost pixel is the high bit, so x = 36 is byte 4, mask 0x80 >> 4 = 0x08.
            row[0] &= 0x7F;     // x = 0
            row[4] &= ~0x08;    // x = 36
        }
        // ASSERT_EQ needs a void function and leaves only this helper; the calling test still goes
        // on.
        ASSERT_EQ(TIFFWriteScanline(tif, row, static_cast<uint32_t>(y), 0), 1);
    }
}

class TiffStream : public ::testing::Test {
protected:
    void SetUp() override { afx_clear_shown_messages(); }
};

TEST_F(TiffStream, WrittenFileIsALittleEndianTiffOthersRead)
{
    const std::string path = "stream_frame.tif";
    {
        tiffStream s;
        ASSERT_EQ(s.open(path.c_str(), 1), 1);
        EXPECT_TRUE(s.isWriting());
        EXPECT_EQ(s.path(), path.c_str());
        write_frame(s.tiff());
        // Closed explicitly so that the result can be checked and the file is complete before it
        // is read back.
        EXPECT_EQ(s.close(), 1);
    }
    std::vector<uint8_t> bytes = read_bytes(path);
    ASSERT_GE(bytes.size(), 8u);
    // 0x49 0x49 is the little-endian mark "II"; 2A 00 is then the number 42, low byte first.
    EXPECT_EQ(bytes[0], 0x49);
    EXPECT_EQ(bytes[1], 0x49);
    EXPECT_EQ(bytes[2], 0x2A);
    EXPECT_EQ(bytes[3], 0x00);
    EXPECT_TRUE(afx_shown_messages().empty());

    if (have_program("tiffinfo")) {
        int status = 0;
        // Standard error is merged in because the search for "Warning" needs what tiffinfo prints
        // there.
        std::string info = run_command("tiffinfo -D " + path + " 2>&1", &status);
        EXPECT_EQ(status, 0) << info;
        EXPECT_NE(info.find("Image Width: 37 Image Length: 5"), std::string::npos) << info;
        EXPECT_NE(info.find("PackBits"), std::string::npos) << info;
        EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
    } else {
        std::printf("tiffinfo not installed (Debian libtiff-tools): outside check skipped\n");
    }
    if (have_pillow()) {
        int w = 0, h = 0;
        std::vector<uint8_t> rgb = pillow_rgb(path, &w, &h);
        ASSERT_EQ(w, 37);
        ASSERT_EQ(h, 5);
        // Comparing the red byte is enough for a black and white picture. at(36, 2) reads index 3
        // * (2 * 37 + 36) = 330.
        auto at = [&](int x, int y) { return rgb[3 * (static_cast<size_t>(y) * 37 + x)]; };
        EXPECT_EQ(at(0, 0), 0);
        EXPECT_EQ(at(1, 1), 255);
        EXPECT_EQ(at(36, 2), 0);
        EXPECT_EQ(at(35, 2), 255);
    } else {
        std::printf("Pillow not installed (Debian python3-pil): outside check skipped\n");
    }
    std::remove(path.c_str());
}

TEST_F(TiffStream, MissingFolderRaisesTheArchiveException)
{
    tiffStream s;
    try {
        s.open("no-such-folder/view.tif", 1);
        FAIL() << "opening in a missing folder must raise";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::badSchema);
        // MFC exceptions are caught by pointer and released through Delete, not with a delete
        // expression.
        e->Delete();
    }
    try {
        // The same stream is used again, so this also checks that a failed open leaves it ready
        // for another.
        s.open(".", 1);
        FAIL() << "opening a folder must raise";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::accessDenied);
        e->Delete();
    }
    EXPECT_FALSE(s.isOpen());
    EXPECT_TRUE(afx_shown_messages().empty());
}

TEST_F(TiffStream, NotATiffAnswersZeroQuietly)
{
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        // Null means that the text must merely be present; its wording is not compared.
        const char* message;
    } cases[] = {
        {"bitmap.bmp", {'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0, 0}, "Error : Not a TIFF file, bad magic number 19778 (0x4d42)"},
        {"bigtiff.tif", {'I', 'I', 43, 0, 8, 0, 0, 0}, "Error : Not a TIFF file, bad version number 43 (0x2b)"},
        {"bigendian-bad.tif", {'M', 'M', 0, 41, 0, 0, 0, 8}, "Error : Not a TIFF file, bad version number 41 (0x29)"},
        {"empty.tif", {}, "Error : Not a TIFF file, bad magic number 0 (0x0)"},
        {"header-only.tif", {'I', 'I', 42, 0, 0x40, 0, 0, 0}, nullptr},
    };
    // The magic number is the first two bytes read low byte first: 'B', 'M' is 0x42, 0x4D, giving
    // 0x4D42 = 19778. The last case has a valid header whose directory offset, 0x40 = 64, lies
    // beyond its 8 bytes, so open must fail after the header check.
    for (const auto& c : cases) {
        write_bytes(c.name, c.bytes);
        tiffStream s;
        EXPECT_EQ(s.open(c.name, 0), 0) << c.name;
        EXPECT_FALSE(s.isOpen()) << c.name;
        if (c.message)
            EXPECT_EQ(std::string(s.lastMessage()), c.message) << c.name;
        else
            EXPECT_FALSE(s.lastMessage().IsEmpty()) << c.name;
        std::remove(c.name);
    }
    EXPECT_TRUE(afx_shown_messages().empty());
}

TEST_F(TiffStream, WriteFailureShowsItsMessageOnce)
{
    tiffStream s;
    // An exception means that the device is not usable on this system and skips the test; a return
    // of 0 is the outcome under test.
    int opened;
    try {
        opened = s.open("/dev/full", 1);
    } catch (CException* e) {
        e->Delete();
        GTEST_SKIP() << "/dev/full cannot be opened here";
    }
    // libtiff writes the header at open; the device refuses it.
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(count_shown(TIFF_MSG_WRITE_FAILED), 1u);
    EXPECT_EQ(afx_shown_messages().size(), 1u);
}

TEST_F(TiffStream, ReadFailureShowsItsMessageOnce)
{
    tiffStream s;
    int opened;
    try {
        // Reading this file at offset 0 fails with an I/O error.
        opened = s.open("/proc/self/mem", 0);
    } catch (CException* e) {
        e->Delete();
        GTEST_SKIP() << "/proc/self/mem cannot be opened here";
    }
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(count_shown(TIFF_MSG_READ_FAILED), 1u);
    EXPECT_EQ(afx_shown_messages().size(), 1u);
}

TEST_F(TiffStream, SeekPassesOriginsAndReportsFailure)
{
    const std::string path = "stream_seek.tif";
    tiffStream s;
    ASSERT_EQ(s.open(path.c_str(), 1), 1);
    toff_t length = tiffStream::sizeProc(&s);
    // Opening for writing has already put out the 8-byte header, so the positions below can be
    // checked against a length of 8.
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(tiffStream::seekProc(&s, 0, SEEK_END), 8u);
    EXPECT_EQ(tiffStream::seekProc(&s, 2, SEEK_SET), 2u);
    EXPECT_EQ(tiffStream::seekProc(&s, 3, SEEK_CUR), 5u);
    EXPECT_TRUE(afx_shown_messages().empty());
    // A target before the start of the file is refused: the procedure answers 0, shows a message
    // and marks the stream as failed, which close then reports.
    EXPECT_EQ(tiffStream::seekProc(&s, static_cast<toff_t>(-5), SEEK_SET), 0u);
    EXPECT_EQ(count_shown(TIFF_MSG_SEEK_FAILED), 1u);
    EXPECT_EQ(afx_shown_messages().size(), 1u);
    EXPECT_TRUE(s.hasFailed());
    EXPECT_EQ(s.close(), 0) << "a failed procedure makes the file's close fail";
    std::remove(path.c_str());
}

TEST_F(TiffStream, ReadsEveryReferenceFileThroughItsProcedures)
{
    std::string dir = shared_tiff_dir();
    if (dir.empty())
        GTEST_SKIP() << "shared TIFF test data not found at " << KVO_SHARED_TESTDATA;
    auto digests = manifest_digests(dir);
    // An unreadable manifest yields an empty map, and the loop would then pass without testing a
    // file; the minimum count prevents that.
    ASSERT_GE(digests.size(), 17u);
    for (const auto& [name, digest] : digests) {
        tiffStream s;
        ASSERT_EQ(s.open((dir + "/" + name).c_str(), 0), 1) << name << ": " << s.lastMessage();
        uint32_t w = 0, h = 0;
        TIFFGetField(s.tiff(), TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(s.tiff(), TIFFTAG_IMAGELENGTH, &h);
        std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
        ASSERT_EQ(TIFFReadRGBAImageOriented(s.tiff(), w, h, raster.data(), ORIENTATION_TOPLEFT, 0), 1) << name;
        std::vector<uint8_t> rgb;
        // libtiff packs a pixel and its alpha into one 32-bit word. The digests cover R, G, B
        // only, rows from the top, so 3 * w * h bytes are hashed.
        for (uint32_t p : raster) {
            rgb.push_back(static_cast<uint8_t>(TIFFGetR(p)));
            rgb.push_back(static_cast<uint8_t>(TIFFGetG(p)));
            rgb.push_back(static_cast<uint8_t>(TIFFGetB(p)));
        }
        EXPECT_EQ(sha256_hex(rgb), digest) << name;
        EXPECT_EQ(s.close(), 1) << name;
    }
    EXPECT_TRUE(afx_shown_messages().empty());
}

TEST_F(TiffStream, TruncatedFilesFailWithoutHarm)
{
    std::string dir = shared_tiff_dir();
    if (dir.empty())
        GTEST_SKIP() << "shared TIFF test data not found at " << KVO_SHARED_TESTDATA;
    for (const char* name : {"bilevel-g4-203x97.tif", "rgb24-packbits-37x23.tif", "palette8-none-37x23.tif"}) {
        std::vector<uint8_t> whole = read_bytes(dir + "/" + name);
        // The cuts fall inside the 8-byte header, at byte 64, halfway, and 10 bytes before the
        // end, to stop the reader at different stages.
        for (size_t keep : {size_t(6), size_t(64), whole.size() / 2, whole.size() - 10}) {
            write_bytes("truncated.tif", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(keep)));
            tiffStream s;
            // Either result of open is accepted and the decode result is ignored; the one firm
            // demand is that a refusal leaves a message.
            if (s.open("truncated.tif", 0) == 1) {
                uint32_t w = 0, h = 0;
                TIFFGetField(s.tiff(), TIFFTAG_IMAGEWIDTH, &w);
                TIFFGetField(s.tiff(), TIFFTAG_IMAGELENGTH, &h);
                if (w > 0 && h > 0 && w * h < 100000) {
                    std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
                    TIFFReadRGBAImageOriented(s.tiff(), w, h, raster.data(), ORIENTATION_TOPLEFT, 0);
                }
                s.close();
            } else {
                EXPECT_FALSE(s.lastMessage().IsEmpty()) << name << " cut to " << keep;
            }
        }
    }
    std::remove("truncated.tif");
}

}  // namespace
