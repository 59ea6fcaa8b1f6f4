/*
 * Checks how TIFF files are opened by the add-in, by driving a request line through the host
 * fixture and looking at what reaches the document. Input comes from three places: shared
 * reference files checked by digest, small files written here with libtiff, and hand-built or
 * damaged bytes. A successful run returns 1 and hands over a path and a 24-bit image, whose pixels
 * are compared as top-down RGB. A failed run returns 0 and is judged by the list of message ids
 * shown, so that list is cleared between runs. The last test closes the circle by saving a view
 * and opening the result.
 */
#include "tiff_host_fixture.h"
#include "tiff_messages.h"
#include "tiff_test_support.h"

#include <tiffio.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace {

using TiffOpen = TiffHost;

// Writes a TIFF with libtiff: fields set by `tags`, then `rows` as scanlines.
void make_tiff(const std::string& path, const char* mode, const std::function<void(TIFF*)>& tags,
               const std::vector<std::vector<uint8_t>>& rows)
{
    // The ASSERT macros here end only this helper, not the calling test, though the failure is
    // still recorded against it.
    TIFF* tif = TIFFOpen(path.c_str(), mode);
    ASSERT_NE(tif, nullptr);
    // The tags must be set before the first scanline, because libtiff fixes the layout and the
    // compression state when writing starts.
    tags(tif);
    // Each row must hold a full packed scanline, since libtiff takes the length from the tags and
    // not from the vector. The cast is needed because the libtiff call takes a non-const buffer.
    for (size_t y = 0; y < rows.size(); ++y)
        ASSERT_EQ(TIFFWriteScanline(tif, const_cast<uint8_t*>(rows[y].data()), static_cast<uint32_t>(y), 0), 1);
    // Closing writes out the buffered strip and the directory; before that the file on disk cannot
    // be read back.
    TIFFClose(tif);
}

// Describes an image held in a single strip, as the rows per strip equal the height. A caller that
// wants more strips sets ROWSPERSTRIP again after this call and before any row is written.
void basic_tags(TIFF* tif, uint32_t w, uint32_t h, uint16_t bps, uint16_t spp, uint16_t photometric)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
}

uint8_t red_at(const std::vector<uint8_t>& rgb, int width, int x, int y)
{
    // Three bytes a pixel without row padding: in a 200 pixel wide image, pixel (0, 10) has its
    // red at 3 * (10 * 200 + 0) = 6000.
    return rgb[3 * (static_cast<size_t>(y) * width + x)];
}

TEST_F(TiffOpen, ReferenceFilesReachTheDocumentWithTheirPixels)
{
    std::string dir = shared_tiff_dir();
    if (dir.empty())
        GTEST_SKIP() << "shared TIFF test data not found at " << KVO_SHARED_TESTDATA;
    auto digests = manifest_digests(dir);
    // The lower bound keeps the test from passing on an empty or cut-down manifest, where the loop
    // would check little or nothing.
    ASSERT_GE(digests.size(), 17u);
    makeView(4, 4);
    for (const auto& [name, digest] : digests) {
        std::string path = dir + "/" + name;
        // Both logs are emptied for each file, so the expected call list and any printed message
        // ids belong to this file alone.
        document()->calls.clear();
        afx_clear_shown_messages();
        ASSERT_EQ(run("x " + path + " a r"), 1) << name << ": " << ::testing::PrintToString(shownIds());
        // The order matters as well as the set: the document learns the path before it receives
        // the image.
        EXPECT_EQ(document()->calls, (std::vector<std::string>{"SetImagePath", "SetImage"})) << name;
        EXPECT_EQ(document()->imagePath, path);
        // Whatever depth the file has, the document receives 24-bit pixels, and the core's header
        // must agree with that further down.
        EXPECT_EQ(document()->image.bmBitsPixel, 24);
        EXPECT_EQ(document()->image.bmType, 0);
        EXPECT_EQ(document()->image.bmWidthBytes, 0);
        EXPECT_EQ(document()->image.bmPlanes, 1);
        // The digest covers the RGB pixels taken from the document, not the bytes of the file, so
        // compression and byte order of the source play no part.
        EXPECT_EQ(sha256_hex(document_rgb(document())), digest) << name;
        const tiffApplication* t = getTifApp();
        EXPECT_EQ(t->getBitsSize(), static_cast<unsigned>(document()->imageBits.size())) << name;
        EXPECT_EQ(t->getHeaderSize(), 40u);
        EXPECT_EQ(t->core().getHeader()->biBitCount, 24);
    }
}

TEST_F(TiffOpen, BilevelWhiteIsZeroAndBlackIsZero)
{
    makeView(4, 4);
    // The same stored bits are written under both photometric values, so only the meaning of a 0
    // bit differs. A row is 200 / 8 = 25 bytes, and 0x80 sets the leftmost pixel of its byte.
    for (uint16_t photometric : {PHOTOMETRIC_MINISWHITE, PHOTOMETRIC_MINISBLACK}) {
        std::vector<std::vector<uint8_t>> rows(100, std::vector<uint8_t>(25, 0x00));
        rows[10][0] = 0x80;  // pixel (0, 10) is 1
        std::string path = file("bilevel-" + std::to_string(photometric) + ".tif");
        make_tiff(path, "w", [&](TIFF* t) { basic_tags(t, 200, 100, 1, 1, photometric); }, rows);
        ASSERT_EQ(run("x " + path + " a r"), 1);
        EXPECT_EQ(document()->image.bmWidth, 200);
        EXPECT_EQ(document()->image.bmHeight, 100);
        std::vector<uint8_t> rgb = document_rgb(document());
        // With WhiteIsZero a stored 0 reads as 255 and the single stored 1 as 255 - 255 = 0; with
        // BlackIsZero the two swap.
        uint8_t zero = photometric == PHOTOMETRIC_MINISWHITE ? 255 : 0;
        EXPECT_EQ(red_at(rgb, 200, 5, 5), zero) << "a pixel stored as 0";
        EXPECT_EQ(red_at(rgb, 200, 0, 10), 255 - zero) << "a pixel stored as 1";
    }
}

TEST_F(TiffOpen, GreyAndPaletteDepthsUseEverySample)
{
    makeView(4, 4);
    // 5 samples of 4 bits: 0, 5, 10, 15, 3
    std::vector<std::vector<uint8_t>> grey4 = {{0x05, 0xAF, 0x30}};
    std::string path = file("grey4.tif");
    // Five 4-bit samples take 20 bits, so the row is three bytes and the low half of 0x30 is
    // padding that must not turn into a sixth pixel.
    make_tiff(path, "w", [&](TIFF* t) { basic_tags(t, 5, 1, 4, 1, PHOTOMETRIC_MINISBLACK); }, grey4);
    ASSERT_EQ(run("x " + path + " a r"), 1);
    std::vector<uint8_t> rgb = document_rgb(document());
    ASSERT_EQ(rgb.size(), 15u);
    EXPECT_EQ(rgb[0], 0);
    // Samples are scaled by 255 / 15 so that the full range is used: 5 becomes 85, 15 becomes 255
    // and 3 becomes 51. A plain shift by four bits would leave the brightest grey at 240.
    EXPECT_EQ(rgb[3], 5 * 255 / 15);
    EXPECT_EQ(rgb[9], 255) << "the brightest grey is white";
    EXPECT_EQ(rgb[12], 3 * 255 / 15);

    // 2-bit WhiteIsZero: 0 is white, 3 is black
    std::string path2 = file("grey2.tif");
    // 0x1B is 00 01 10 11 in binary, the samples 0, 1, 2 and 3. Each step is 255 / 3 = 85, counted
    // down from white: 255, 170, 85, 0.
    make_tiff(path2, "w", [&](TIFF* t) { basic_tags(t, 4, 1, 2, 1, PHOTOMETRIC_MINISWHITE); }, {{0x1B}});
    ASSERT_EQ(run("x " + path2 + " a r"), 1);
    rgb = document_rgb(document());
    EXPECT_EQ(rgb, (std::vector<uint8_t>{255, 255, 255, 170, 170, 170, 85, 85, 85, 0, 0, 0}));

    // 8-bit grey: white is 255
    std::string path8 = file("grey8.tif");
    make_tiff(path8, "w", [&](TIFF* t) { basic_tags(t, 2, 1, 8, 1, PHOTOMETRIC_MINISBLACK); }, {{255, 7}});
    ASSERT_EQ(run("x " + path8 + " a r"), 1);
    EXPECT_EQ(document_rgb(document()), (std::vector<uint8_t>{255, 255, 255, 7, 7, 7}));
}

// Builds a one-row palette image whose three channels follow different rules, so swapped channels
// or a wrong index show up in the pixels.
void palette_tags(TIFF* t, uint32_t w, uint16_t bps)
{
    basic_tags(t, w, 1, bps, 1, PHOTOMETRIC_PALETTE);
    // A TIFF colour map has one entry for each value a sample can take, 2 to the power of bps.
    // libtiff derives the array length from BITSPERSAMPLE, which is why basic_tags runs before the
    // map is set.
    size_t n = size_t(1) << bps;
    std::vector<uint16_t> r(n), g(n), b(n);
    for (size_t i = 0; i < n; ++i) {
        // Map entries are 16 bits wide with the 8-bit colour in the high byte. The cast drops what
        // overflows: index 200 gives 2000, which is 0x7D0, and 0xD0 = 208 remains as red.
        r[i] = static_cast<uint16_t>((10 * i) << 8);
        g[i] = static_cast<uint16_t>((255 - i) << 8);
        // Only the low byte changes with the index, so blue must come out as 0x40 for each entry
        // if the high byte is what is used.
        b[i] = static_cast<uint16_t>(0x4000 + i);
    }
    // libtiff copies the three arrays, so the local vectors may go away when this function
    // returns.
    TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
}

TEST_F(TiffOpen, PaletteFilesUseTheirColourMapAtEveryDepth)
{
    makeView(4, 4);
    // Each row packs the three listed indices from the high bit down: 0x1F 0x20 holds 1, 15, 2 and
    // a padding half byte, and 0xA0 starts with the bits 1, 0, 1.
    struct {
        uint16_t bps;
        std::vector<uint8_t> row;
        std::vector<int> indices;
    } cases[] = {
        {4, {0x1F, 0x20}, {1, 15, 2}},
        {1, {0xA0}, {1, 0, 1}},
        {8, {3, 200, 0}, {3, 200, 0}},
    };
    for (const auto& c : cases) {
        std::string path = file("palette" + std::to_string(c.bps) + ".tif");
        make_tiff(path, "w", [&](TIFF* t) { palette_tags(t, 3, c.bps); }, {c.row});
        ASSERT_EQ(run("x " + path + " a r"), 1) << c.bps;
        std::vector<uint8_t> rgb = document_rgb(document());
        ASSERT_EQ(rgb.size(), 9u);
        for (int x = 0; x < 3; ++x) {
            int i = c.indices[x];
            // The mask mirrors the truncation in palette_tags: index 15 expects 150, index 200
            // expects 2000 & 0xFF = 208.
            EXPECT_EQ(rgb[3 * x], (10 * i) & 0xFF) << c.bps << " x " << x;
            EXPECT_EQ(rgb[3 * x + 1], 255 - i) << c.bps << " x " << x;
            EXPECT_EQ(rgb[3 * x + 2], 0x40) << c.bps << " x " << x;
        }
        EXPECT_NE(getTifApp()->getLogPalete(), nullptr);
        // The logical palette keeps the size of the file's colour map (2, 16 or 256 entries) even
        // though the document receives 24-bit pixels.
        EXPECT_EQ(getTifApp()->getLogPalete()->palNumEntries, 1u << c.bps);
        EXPECT_EQ(getTifApp()->getLogPalete()->palVersion, 0x300);
    }
}

TEST_F(TiffOpen, BigEndianPaletteEqualsLittleEndian)
{
    makeView(4, 4);
    std::vector<uint8_t> big, little;
    // In libtiff modes the second letter picks the byte order of the new file: b for big-endian, l
    // for little-endian. The 16-bit colour map entries are stored swapped between the two, while
    // the 8-bit indices are the same.
    for (const char* mode : {"wb", "wl"}) {
        std::string path = file(std::string("palette-") + mode + ".tif");
        make_tiff(path, mode, [&](TIFF* t) { palette_tags(t, 4, 8); }, {{1, 2, 3, 250}});
        ASSERT_EQ(run("x " + path + " a r"), 1);
        (mode[1] == 'b' ? big : little) = document_rgb(document());
    }
    // A big-endian TIFF begins with MM; this proves that the two files really differ in byte order
    // before their pixels are compared.
    EXPECT_EQ(read_bytes("palette-wb.tif")[0], 'M');
    // Four pixels of three bytes. Without this check two empty results would compare as equal.
    ASSERT_EQ(big.size(), 12u);
    EXPECT_EQ(big, little);
}

TEST_F(TiffOpen, RgbaDropsTheFourthSample)
{
    makeView(4, 4);
    std::string path = file("rgba.tif");
    make_tiff(path, "w",
              [&](TIFF* t) {
                  basic_tags(t, 2, 1, 8, 4, PHOTOMETRIC_RGB);
                  // The fourth sample is declared as unassociated alpha, meaning the colours are
                  // not premultiplied. The first pixel has alpha 0 and must still come out as 10,
                  // 20, 30, so alpha is dropped and not applied.
                  uint16_t extra = EXTRASAMPLE_UNASSALPHA;
                  TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
              },
              {{10, 20, 30, 0, 40, 50, 60, 255}});
    ASSERT_EQ(run("x " + path + " a r"), 1);
    EXPECT_EQ(document_rgb(document()), (std::vector<uint8_t>{10, 20, 30, 40, 50, 60}));
}

TEST_F(TiffOpen, UnsupportedAndInconsistentFilesAreRefused)
{
    // With the application registered, the read failure is the only message expected. In
    // FailuresShowTheirMessages, which does not register it, the first run also shows
    // TIFF_MSG_NO_AUTOMATION.
    ASSERT_EQ(app->registerRunning(), S_OK);
    makeView(4, 4);
    // These files are well formed enough for libtiff to write, but their mix of depth, sample
    // count and photometric is not accepted. The rows are sized to match: four pixels of four
    // 4-bit samples are 64 bits, hence eight bytes.
    struct {
        const char* name;
        std::function<void(TIFF*)> tags;
        std::vector<std::vector<uint8_t>> rows;
    } cases[] = {
        {"grey16.tif", [](TIFF* t) { basic_tags(t, 2, 1, 16, 1, PHOTOMETRIC_MINISBLACK); }, {{0, 1, 2, 3}}},
        {"rgb-one-sample.tif", [](TIFF* t) { basic_tags(t, 4, 1, 8, 1, PHOTOMETRIC_RGB); }, {{1, 2, 3, 4}}},
        {"four-samples-of-4.tif",
         [](TIFF* t) {
             basic_tags(t, 4, 1, 4, 4, PHOTOMETRIC_RGB);
             uint16_t extra = EXTRASAMPLE_UNASSALPHA;
             TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
         },
         {{1, 2, 3, 4, 5, 6, 7, 8}}},
        {"rgb-of-4-bits.tif", [](TIFF* t) { basic_tags(t, 2, 1, 4, 3, PHOTOMETRIC_RGB); }, {{1, 2, 3}}},
        {"separated.tif", [](TIFF* t) { basic_tags(t, 1, 1, 8, 4, PHOTOMETRIC_SEPARATED); }, {{1, 2, 3, 4}}},
    };
    for (const auto& c : cases) {
        std::string path = file(c.name);
        make_tiff(path, "w", c.tags, c.rows);
        afx_clear_shown_messages();
        document()->calls.clear();
        EXPECT_EQ(run("x " + path + " a r"), 0) << c.name;
        EXPECT_EQ(shownIds(), std::vector<unsigned>{TIFF_MSG_READ_FAILED}) << c.name;
        // Not even SetImagePath may be called, so a refused file leaves the document with its
        // former path and image.
        EXPECT_TRUE(document()->calls.empty()) << c.name << ": nothing handed over";
    }
}

TEST_F(TiffOpen, OversizedAndTruncatedFilesFailCleanly)
{
    ASSERT_EQ(app->registerRunning(), S_OK);
    makeView(4, 4);
    // Dimensions at the edges of 32 bits are chosen so that a size worked out in 32-bit arithmetic
    // would wrap round to something small; the zero, non-TIFF and empty inputs cover the other
    // end.
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"huge.tif", tiny_tiff_file(tiny_tiff(1000000, 1000000, 8, 3, PHOTOMETRIC_RGB))},
        {"wide.tif", tiny_tiff_file(tiny_tiff(0xFFFFFFFF, 1, 1, 1, PHOTOMETRIC_MINISBLACK))},
        {"tall.tif", tiny_tiff_file(tiny_tiff(1, 0xFFFFFFF0, 8, 1, PHOTOMETRIC_MINISBLACK))},
        {"zero.tif", tiny_tiff_file(tiny_tiff(0, 0, 8, 1, PHOTOMETRIC_MINISBLACK))},
        {"strip-short.tif", tiny_tiff_file(tiny_tiff(100, 50, 8, 1, PHOTOMETRIC_MINISBLACK))},
        {"not-tiff.bmp", {'B', 'M', 0, 0, 0, 0, 0, 0}},
        {"empty.tif", {}},
    };
    for (const auto& c : cases) {
        std::string path = file(c.name);
        write_bytes(path, c.bytes);
        afx_clear_shown_messages();
        EXPECT_EQ(run("x " + path + " a r"), 0) << c.name;
        EXPECT_EQ(shownIds(), std::vector<unsigned>{TIFF_MSG_READ_FAILED}) << c.name;
    }
    std::string dir = shared_tiff_dir();
    // The cases above have already run, so missing shared data ends the test quietly and does not
    // mark it as skipped.
    if (dir.empty())
        return;
    for (const char* name : {"bilevel-g4-203x97.tif", "rgb24-packbits-bigendian-129x65.tif", "palette8-pil-37x23.tif",
                             "rgb24-none-planar-37x23.tif"}) {
        std::vector<uint8_t> whole = read_bytes(dir + "/" + name);
        // The step gives at most 23 lengths from 0 upwards: a file of 2300 bytes is cut at 0, 101,
        // 202 and so on up to 2222. The + 1 keeps the step above zero for short files.
        for (size_t keep = 0; keep < whole.size(); keep += whole.size() / 23 + 1) {
            std::string path = file("cut.tif");
            write_bytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(keep)));
            afx_clear_shown_messages();
            int result = run("x " + path + " a r");
            // A cut may lose only bytes the reader does not need, so success is accepted here;
            // what is fixed is that a failure shows exactly the one read message.
            if (result == 0) {
                EXPECT_EQ(shownIds(), std::vector<unsigned>{TIFF_MSG_READ_FAILED}) << name << " cut at " << keep;
            }
        }
    }
}

// Claims that no file of that length can hold are refused from the directory
// alone: an image larger than the add-in holds, a strip past the end of the
// file, a strip too short for its rows. Each costs little time and memory.
TEST_F(TiffOpen, OversizedClaimsAreRefusedAtOnceWithoutLargeAllocations)
{
    ASSERT_EQ(app->registerRunning(), S_OK);
    makeView(4, 4);
    // One strip holds all the rows, and it starts at byte 122. A file length of 274 therefore
    // leaves 152 bytes for it, and 138 leaves 16.
    auto spec = [](uint32_t width, uint32_t height, uint16_t bps, uint16_t spp, uint16_t photometric,
                   uint16_t compression, uint32_t stripBytes, size_t fileLength) {
        tiny_tiff_spec s = tiny_tiff(width, height, bps, spp, photometric, compression);
        s.rowsPerStrip = height;
        s.stripOffset = 122;  // right after the directory
        s.stripBytes = stripBytes;
        s.fileLength = fileLength;
        return s;
    };
    // The 65000 square images exceed the size limit as 24-bit rows. At 13000 square, 3 * 13000 *
    // 13000 = 507000000 bytes pass that limit, so the strip is what fails. A strip of 152 bytes
    // has 1216 bits, too few for 10000 Group 4 rows at one bit or more each. PackBits needs 79
    // runs of two bytes, 158 bytes, for even one row of 10000.
    struct {
        const char* name;
        tiny_tiff_spec spec;
        const char* reason;
    } cases[] = {
        {"bilevel-65000.tif", spec(65000, 65000, 1, 1, 0, COMPRESSION_NONE, 528125000, 138), "too large"},
        {"g4-65000.tif", spec(65000, 65000, 1, 1, 0, COMPRESSION_CCITTFAX4, 16, 138), "too large"},
        {"rgb-13000-strip-past-end.tif", spec(13000, 13000, 8, 3, 2, COMPRESSION_NONE, 507000000, 138), "Strip 0"},
        {"g4-10000-strip-past-end.tif", spec(10000, 10000, 1, 1, 0, COMPRESSION_CCITTFAX4, 5000, 274), "Strip 0"},
        {"g4-10000-in-274-bytes.tif", spec(10000, 10000, 1, 1, 0, COMPRESSION_CCITTFAX4, 152, 274), "Strip 0"},
        {"packbits-10000-in-274-bytes.tif", spec(10000, 10000, 8, 1, 1, COMPRESSION_PACKBITS, 152, 274), "Strip 0"},
        {"none-8000-in-274-bytes.tif", spec(8000, 8000, 8, 1, 1, COMPRESSION_NONE, 152, 274), "Strip 0"},
        {"lzw-8000-junk.tif", spec(8000, 8000, 8, 1, 1, COMPRESSION_LZW, 152, 274), ""},
        {"deflate-8000-junk.tif", spec(8000, 8000, 8, 1, 1, COMPRESSION_ADOBE_DEFLATE, 152, 274), ""},
    };
    for (const auto& c : cases) {
        std::string path = file(c.name);
        write_bytes(path, tiny_tiff_file(c.spec));
        afx_clear_shown_messages();
        double cpu;
        size_t largest, peak;
        int result;
        {
            // The probe lives only in this block and its figures are copied out, so memory used by
            // the checks below is not counted. CPU time of the thread is measured, which a busy
            // machine disturbs less than elapsed time.
            allocation_probe probe;
            double start = thread_cpu_ms();
            result = run("x " + path + " a r");
            cpu = thread_cpu_ms() - start;
            largest = probe.largest();
            peak = probe.peakGrowth();
        }
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_EQ(shownIds(), std::vector<unsigned>{TIFF_MSG_READ_FAILED}) << c.name;
        EXPECT_NE(std::string(getTifApp()->core().lastReadFailure()).find(c.reason), std::string::npos)
            << c.name << ": " << getTifApp()->core().lastReadFailure();
        EXPECT_LT(cpu, 10.0) << c.name << ": milliseconds of CPU time";
        EXPECT_LT(largest, 1u << 20) << c.name << ": largest allocation";
        EXPECT_LT(peak, 1u << 20) << c.name << ": peak of live heap bytes";
    }
    // The probe sees the image of a file that does open.
    std::string path = file("wide-grey.tif");
    make_tiff(path, "w", [](TIFF* t) { basic_tags(t, 1500, 300, 8, 1, PHOTOMETRIC_MINISBLACK); },
              std::vector<std::vector<uint8_t>>(300, std::vector<uint8_t>(1500, 7)));
    // This is the counter-check for the limits above: the image needs 1500 * 3 * 300 = 1350000
    // bytes, more than the 1048576 allowed there, so a probe that saw nothing would fail here.
    allocation_probe probe;
    ASSERT_EQ(run("x " + path + " a r"), 1);
    EXPECT_GE(probe.largest(), 1500u * 3 * 300) << "the 24-bit image the document receives";
    EXPECT_GE(probe.peakGrowth(), 1500u * 3 * 300);
}

// An open replaces the image held once its first row decodes: a file whose
// later strip is damaged fails, and no image (neither the earlier one nor a
// part of this one) is held afterwards.
TEST_F(TiffOpen, AFailureAfterTheFirstRowLeavesNoImageHeld)
{
    makeView(4, 4);
    std::string good = file("good-grey.tif"), damaged = file("damaged-deflate.tif");
    make_tiff(good, "w", [](TIFF* t) { basic_tags(t, 6, 4, 8, 1, PHOTOMETRIC_MINISBLACK); },
              std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(6, 9)));
    make_tiff(damaged, "w",
              [](TIFF* t) {
                  basic_tags(t, 6, 4, 8, 1, PHOTOMETRIC_MINISBLACK);
                  // Overrides the single strip set by basic_tags: four strips of one row, each its
                  // own deflate stream, so one can be damaged while the rows before it still
                  // decode.
                  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
                  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
              },
              std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(6, 9)));
    TIFF* tif = TIFFOpen(damaged.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    // Strips count from 0, so this is the third row; rows 0 and 1 decode before the failure.
    uint64_t second = TIFFGetStrileOffset(tif, 2);
    TIFFClose(tif);
    std::vector<uint8_t> bytes = read_bytes(damaged);
    ASSERT_LT(second + 2, bytes.size());
    // A zlib stream has 8 in the low half of its first byte, and its first two bytes form a
    // multiple of 31. 0x5555 meets neither rule, so inflating stops at the header.
    bytes[second] = bytes[second + 1] = 0x55;  // not a zlib stream
    write_bytes(damaged, bytes);

    ASSERT_EQ(run("x " + good + " a r"), 1);
    // Shows that an image is held at this point; otherwise the null checks after the failed open
    // would prove nothing.
    ASSERT_NE(getTifApp()->getBits(), nullptr);
    afx_clear_shown_messages();
    EXPECT_EQ(run("x " + damaged + " a r"), 0);
    EXPECT_EQ(shownIds(), std::vector<unsigned>{TIFF_MSG_READ_FAILED});
    EXPECT_EQ(getTifApp()->getBits(), nullptr);
    EXPECT_EQ(getTifApp()->getBitsSize(), 0u);
    EXPECT_EQ(getTifApp()->getLogPalete(), nullptr);
    EXPECT_EQ(getTifApp()->core().getHeader(), nullptr);
}

TEST_F(TiffOpen, FailuresShowTheirMessages)
{
    std::string dir = shared_tiff_dir();
    // no document
    EXPECT_EQ(run("x whatever.tif a r"), 0);
    EXPECT_EQ(shownIds(), (std::vector<unsigned>{TIFF_MSG_NO_AUTOMATION, TIFF_MSG_OPEN_NO_DOCUMENT}));
    afx_clear_shown_messages();
    // From here on a document exists, so the next failures come from the file and then from the
    // hand-over.
    makeView(4, 4);
    // a file that cannot be opened
    EXPECT_EQ(run("x no-such-file.tif a r"), 0);
    EXPECT_EQ(shownIds(), std::vector<unsigned>{TIFF_MSG_EXCEPTION});
    afx_clear_shown_messages();
    if (dir.empty())
        return;
    // a document that refuses the image
    document()->refuseImage = true;
    // The file itself is good and decodes, so the failure arises only when the document turns the
    // image down, and it has a message of its own.
    EXPECT_EQ(run("x " + dir + "/rgb24-none-37x23.tif a r"), 0);
    EXPECT_EQ(shownIds(), std::vector<unsigned>{TIFF_MSG_HAND_OVER_FAILED});
}

TEST_F(TiffOpen, WhatWeSaveOpensToTheSamePixels)
{
    KvoHostView* view = makeView(53, 29);
    // The first word selects the compression and the second the colour mode, 1 for colour and 0
    // for bilevel. The order counts: 9 keeps the compression in force, so it comes before 1 and 2
    // have set another.
    for (const char* words : {"9 1", "1 1", "1 0", "2 0"}) {
        std::string path = file("roundtrip.tif");
        ASSERT_EQ(run("x " + path + " a " + words + " w"), 1) << words;
        ASSERT_EQ(run("x " + path + " a r"), 1) << words;
        std::vector<uint8_t> rgb = document_rgb(document());
        // The third character is the colour word, as in \"1 0\".
        bool bilevel = words[2] == '0';
        size_t i = 0;
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 53; ++x, i += 3) {
                COLORREF c = GetWindowPixel(view->window(), x, y);
                // A bilevel save keeps pure white and turns any other colour black, so the view's
                // pixel is reduced the same way before comparing.
                if (bilevel)
                    c = c == RGB(255, 255, 255) ? c : RGB(0, 0, 0);
                ASSERT_EQ(rgb[i], GetRValue(c)) << words << " at " << x << "," << y;
                ASSERT_EQ(rgb[i + 1], GetGValue(c)) << words << " at " << x << "," << y;
                ASSERT_EQ(rgb[i + 2], GetBValue(c)) << words << " at " << x << "," << y;
            }
    }
}

}  // namespace
