/*
 * Checks the files the add-in writes from a view, by sending save requests through the host
 * fixture and reading the results back with libtiff and, where installed, outside tools. Pixels
 * are compared with those of the view's window, and tags, strip layout and the calls made on the
 * view and document are compared with computed values. One test goes further and compares whole
 * files byte for byte with those libtiff writes alone. Views derived from the host view supply
 * short bands, very large images or an unusual depth. A successful save notifies the document, and
 * the failure tests check that it is not notified.
 */
#include "tiff_host_fixture.h"
#include "tiff_messages.h"
#include "tiff_test_support.h"

#include <tiffio.h>

#include <cstring>
#include <fstream>

namespace {

using TiffSave = TiffHost;

// What a plain libtiff reader makes of a file we wrote.
struct read_back {
    // Becomes true only if the RGBA reader succeeds and each scanline could be read; a file that
    // fails to open leaves it false.
    bool ok = false;
    // A field whose tag is absent keeps its default. The subfile type starts at 99 because 0 is
    // the value expected from a file and must be told apart from a missing tag.
    uint32_t width = 0, height = 0, rowsPerStrip = 0, subfile = 99, strips = 0;
    uint16_t bps = 0, spp = 0, compression = 0, photometric = 0, fillOrder = 0, planar = 0, unit = 0;
    // Kept apart from the value, since the tests need to know whether the tag was written at all.
    bool hasFillOrder = false;
    float xres = 0, yres = 0;
    std::string software;
    std::vector<uint8_t> rgb;   // top-down RGB as libtiff's RGBA reader decodes it
    // Raw rows after decompression, without the photometric applied, which lets a test look at the
    // stored bits themselves.
    std::vector<std::vector<uint8_t>> scanlines;
};

read_back read_file(const std::string& path)
{
    read_back r;
    // These handlers are global to libtiff, so messages stay off for later calls in the process
    // too. Failures are seen through return values.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return r;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &r.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &r.height);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &r.rowsPerStrip);
    TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &r.subfile);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &r.bps);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &r.spp);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &r.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &r.photometric);
    // TIFFGetField returns 1 only for a tag that is set, which separates a missing FillOrder from
    // one with the default value.
    r.hasFillOrder = TIFFGetField(tif, TIFFTAG_FILLORDER, &r.fillOrder) == 1;
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &r.planar);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &r.unit);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &r.xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &r.yres);
    char* software = nullptr;
    // The string belongs to the open TIFF handle, so it is copied before TIFFClose.
    if (TIFFGetField(tif, TIFFTAG_SOFTWARE, &software) && software)
        r.software = software;
    r.strips = TIFFNumberOfStrips(tif);
    std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif)));
    // Rows are read in order from 0, as compressed strips can only be decoded forwards.
    for (uint32_t y = 0; y < r.height; ++y) {
        // Stopping early leaves fewer scanlines than the height, and that keeps ok false below.
        if (TIFFReadScanline(tif, line.data(), y, 0) != 1)
            break;
        r.scanlines.push_back(line);
    }
    std::vector<uint32_t> raster(static_cast<size_t>(r.width) * r.height);
    // The plain RGBA reader delivers the bottom row first; asking for top-left orientation gives
    // the same row order as view_rgb. The last argument 0 lets it carry on past decoding errors,
    // so its result alone does not prove a whole image.
    if (TIFFReadRGBAImageOriented(tif, r.width, r.height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        for (uint32_t p : raster) {
            r.rgb.push_back(static_cast<uint8_t>(TIFFGetR(p)));
            r.rgb.push_back(static_cast<uint8_t>(TIFFGetG(p)));
            r.rgb.push_back(static_cast<uint8_t>(TIFFGetB(p)));
        }
        r.ok = r.scanlines.size() == r.height;
    }
    TIFFClose(tif);
    return r;
}

// The view's pixels, top-down RGB; bilevel: white stays white, all else black.
std::vector<uint8_t> view_rgb(KvoHostView* view, bool bilevel)
{
    // A client rectangle starts at (0, 0), so right and bottom are the width and height.
    RECT rc{};
    GetClientRect(view->window(), &rc);
    std::vector<uint8_t> out;
    for (int y = 0; y < rc.bottom; ++y)
        for (int x = 0; x < rc.right; ++x) {
            COLORREF c = GetWindowPixel(view->window(), x, y);
            if (bilevel) {
                uint8_t v = c == RGB(255, 255, 255) ? 255 : 0;
                out.insert(out.end(), {v, v, v});
            } else {
                out.insert(out.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
            }
        }
    return out;
}

TEST_F(TiffSave, PackBitsBilevelHasTheTagsAndPixels)
{
    ASSERT_EQ(app->registerRunning(), S_OK);
    // 37 pixels end neither on a byte nor on a 32-bit boundary, so wrong padding would shift or
    // spoil the pixels.
    KvoHostView* view = makeView(37, 23);
    view->resolution = 96;
    std::string path = file("packbits-bilevel.tif");
    ASSERT_EQ(run("x " + path + " a 1 0 w"), 1);
    EXPECT_TRUE(afx_shown_messages().empty());
    EXPECT_EQ(document()->imageSavedCalls, 1);

    read_back r = read_file(path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.subfile, 0u);
    EXPECT_EQ(r.width, 37u);
    EXPECT_EQ(r.height, 23u);
    EXPECT_EQ(r.bps, 1);
    EXPECT_EQ(r.compression, COMPRESSION_PACKBITS);
    EXPECT_EQ(r.photometric, PHOTOMETRIC_MINISBLACK);
    EXPECT_TRUE(r.hasFillOrder);
    EXPECT_EQ(r.fillOrder, FILLORDER_MSB2LSB);
    EXPECT_EQ(r.spp, 1);
    // Strip height comes from the row size in memory, padded to 32 bits: (37 + 31) / 32 * 4 = 8
    // bytes, so 8192 / 8 = 1024 rows. The image has only 23, so it fits in one strip.
    EXPECT_EQ(r.rowsPerStrip, 8192u / 8);
    EXPECT_FLOAT_EQ(r.xres, 96);
    EXPECT_FLOAT_EQ(r.yres, 96);
    EXPECT_EQ(r.planar, PLANARCONFIG_CONTIG);
    EXPECT_EQ(r.unit, RESUNIT_INCH);
    EXPECT_EQ(r.software, "Kvoria98");
    EXPECT_EQ(r.rgb, view_rgb(view, true));

    tiffApplication* t = getTifApp();
    EXPECT_EQ(t->getHeaderSize(), 40u);
    // After the save the application still holds the 1-bit image made from the view, 8 * 23 = 184
    // bytes, not the view's colour rows.
    EXPECT_EQ(t->getBitsSize(), 8u * 23) << "the prepared bilevel image";
    EXPECT_EQ(t->core().getHeader()->biBitCount, 1);

    if (have_program("tiffdump")) {
        std::string dump = run_command("tiffdump " + path);
        // The dump also pins the stored type and count of the tags, which libtiff's getters hide:
        // the width must be a SHORT, and the software string counts 9 with its closing zero byte.
        for (const char* tag : {"SubFileType (254) LONG (4) 1<0>", "ImageWidth (256) SHORT (3) 1<37>",
                                "ImageLength (257) SHORT (3) 1<23>", "BitsPerSample (258) SHORT (3) 1<1>",
                                "Compression (259) SHORT (3) 1<32773>", "Photometric (262) SHORT (3) 1<1>",
                                "FillOrder (266) SHORT (3) 1<1>", "SamplesPerPixel (277) SHORT (3) 1<1>",
                                "RowsPerStrip (278)", "XResolution (282) RATIONAL (5) 1<96>",
                                "YResolution (283) RATIONAL (5) 1<96>", "PlanarConfig (284) SHORT (3) 1<1>",
                                "ResolutionUnit (296) SHORT (3) 1<2>", "Software (305) ASCII (2) 9<Kvoria98\\0>"})
            EXPECT_NE(dump.find(tag), std::string::npos) << tag << "\n" << dump;
    } else {
        std::printf("tiffdump not installed (Debian libtiff-tools): tag dump skipped\n");
    }
    if (have_program("tiffinfo")) {
        // The -D option makes tiffinfo read the image data as well as the tags. Its complaints go
        // to the error stream, hence the redirection into the captured text.
        std::string info = run_command("tiffinfo -D " + path + " 2>&1");
        EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
        EXPECT_EQ(info.find("Error"), std::string::npos) << info;
    }
    if (have_pillow()) {
        int w = 0, h = 0;
        EXPECT_EQ(pillow_rgb(path, &w, &h), view_rgb(view, true));
        EXPECT_EQ(w, 37);
        EXPECT_EQ(h, 23);
    } else {
        std::printf("Pillow not installed (Debian python3-pil): outside decode skipped\n");
    }
}

TEST_F(TiffSave, ColourFileKeepsTheViewsPixels)
{
    // The order matters: 9 keeps the compression already in force, so after a PackBits save it
    // would no longer mean none.
    for (const char* compression : {"9", "1"}) {  // initial mode: none
        KvoHostView* view = makeView(41, 17);
        std::string path = file(std::string("colour-") + compression + ".tif");
        ASSERT_EQ(run("x " + path + " a " + compression + " 1 w"), 1);
        read_back r = read_file(path);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.compression, compression[0] == '1' ? COMPRESSION_PACKBITS : COMPRESSION_NONE);
        EXPECT_EQ(r.photometric, PHOTOMETRIC_RGB);
        EXPECT_EQ(r.bps, 8);
        EXPECT_EQ(r.spp, 3);
        EXPECT_FALSE(r.hasFillOrder) << "FillOrder is for bilevel files";
        // A 41 pixel colour row takes (24 * 41 + 31) / 32 * 4 = 124 bytes padded, although the
        // file stores 123, and 8192 / 124 gives 66 rows a strip.
        EXPECT_EQ(r.rowsPerStrip, 8192u / 124);
        EXPECT_EQ(r.rgb, view_rgb(view, false));
        if (have_pillow()) {
            EXPECT_EQ(pillow_rgb(path), view_rgb(view, false));
        }
    }
}

TEST_F(TiffSave, CapturesTheWindowWhenTheViewHasNoRecord)
{
    KvoHostView* view = makeView(30, 12);
    // Without a whole image from the view the pixels have to come from its window, yet the file
    // must be the same.
    view->wholeImage = false;
    std::string path = file("captured.tif");
    ASSERT_EQ(run("x " + path + " a 9 1 w"), 1);
    read_back r = read_file(path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.rgb, view_rgb(view, false));
    // Fixes the sequence: the image information is asked for first, and the window is fetched
    // before the whole image is requested.
    EXPECT_EQ(view->calls, (std::vector<std::string>{"GetImageInfo", "get_Window", "GetImage"}));
}

TEST_F(TiffSave, StripArithmetic)
{
    // Rows are padded to 32 bits and a strip aims at 8192 bytes, or 81920 when banded. Width 100
    // in colour gives 300 bytes and 8192 / 300 = 27 rows; width 1000 in bilevel gives 128 bytes
    // and 64 or 640 rows. At 90000 bytes a row the division yields 0 in both cases, so the count
    // is raised to 1.
    struct {
        int colour;  // 0 bilevel, 3 colour
        int banded;
        int width;
        unsigned rowBytes;
        unsigned rowsPerStrip;
    } cases[] = {
        {3, 0, 100, 300, 27},
        {0, 0, 1000, 128, 64},
        {0, 1, 1000, 128, 640},
        {3, 0, 30000, 90000, 1},
        {3, 1, 30000, 90000, 1},
        {0, 0, 37, 8, 1024},
    };
    makeView(8, 8);
    for (const auto& c : cases) {
        // A new application for each case, so modes and band flag from the case before cannot
        // carry over.
        tiff_delete_app();
        tiffApplication* t = tiff_create_app(app);
        t->core().setModes("9", c.colour ? "1" : "0");
        auto* v = document()->view();
        v->banded = c.banded != 0;
        t->core().setPath(file("strips").c_str(), "");
        files.push_back("strips.tif");
        // the band flag is taken from the view when its image is fetched
        EXPECT_EQ(t->core().saveImage(), 1);
        // The width is passed in separately, so large widths can be tried while the view itself
        // stays 8 by 8.
        auto p = t->core().writeParameters(c.width);
        EXPECT_EQ(p.rowBytes, c.rowBytes) << c.width;
        EXPECT_EQ(p.rowsPerStrip, c.rowsPerStrip) << c.width << (c.banded ? " banded" : "");
    }
}

TEST_F(TiffSave, GroupFourBilevelIsWhiteIsZero)
{
    KvoHostView* view = makeView(37, 23);
    std::string path = file("g4.tif");
    ASSERT_EQ(run("x " + path + " a 2 0 w"), 1);
    read_back r = read_file(path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.compression, COMPRESSION_CCITTFAX4);
    EXPECT_EQ(r.photometric, PHOTOMETRIC_MINISWHITE);
    EXPECT_EQ(r.fillOrder, FILLORDER_MSB2LSB);
    // (1,1) is white in the view: bit 0 in the file; (0,0) is black: bit 1
    EXPECT_EQ(r.scanlines[1][0] & 0x40, 0);
    // The highest bit of a byte is the leftmost pixel, so 0x80 tests x = 0 here and 0x40 tests x =
    // 1 in the row above.
    EXPECT_EQ(r.scanlines[0][0] & 0x80, 0x80);
    // The stored bits are inverted against the PackBits file, but with the photometric applied the
    // picture must be the same.
    EXPECT_EQ(r.rgb, view_rgb(view, true));
    if (have_pillow()) {
        EXPECT_EQ(pillow_rgb(path), view_rgb(view, true));
    }
}

TEST_F(TiffSave, GroupFourColourIsRefused)
{
    makeView(20, 10);
    std::string path = file("g4-colour.tif");
    EXPECT_EQ(run("x " + path + " a 2 1 w"), 0);
    // The application is not registered in this test, so the automation message comes first and
    // the write failure second.
    EXPECT_EQ(shownIds(), (std::vector<unsigned>{TIFF_MSG_NO_AUTOMATION, TIFF_MSG_WRITE_FAILED}));
    EXPECT_EQ(document()->imageSavedCalls, 0);
    EXPECT_TRUE(read_bytes(path).empty()) << "no file is written";
}

TEST_F(TiffSave, BandedSaveWritesTheSamePixels)
{
    for (const char* colour : {"1", "0"}) {
        // A new view and document each time round, which is why the count of saved calls is 2 at
        // the end of both passes.
        KvoHostView* view = makeView(300, 200);
        std::string whole = file(std::string("whole-") + colour + ".tif");
        ASSERT_EQ(run("x " + whole + " a 1 " + colour + " w"), 1);
        view->banded = true;
        // Forgets the calls of the whole save, so the list compared below holds the banded one
        // only.
        view->calls.clear();
        std::string banded = file(std::string("banded-") + colour + ".tif");
        ASSERT_EQ(run("x " + banded + " a 1 " + colour + " w"), 1);
        read_back a = read_file(whole), b = read_file(banded);
        ASSERT_TRUE(a.ok);
        ASSERT_TRUE(b.ok);
        EXPECT_EQ(a.rgb, b.rgb);
        EXPECT_EQ(b.rgb, view_rgb(view, colour[0] == '0'));
        // A row is 900 bytes in colour, or (300 + 31) / 32 * 4 = 40 in bilevel. That makes 91 rows
        // a strip and strips of 91, 91 and 18 rows in colour, and 2048 rows a strip, hence a
        // single one of 200 rows, in bilevel.
        unsigned rowBytes = colour[0] == '1' ? 900 : 40;
        unsigned rps = 81920 / rowBytes;
        EXPECT_EQ(b.rowsPerStrip, rps);
        unsigned strips = (200 + rps - 1) / rps;
        EXPECT_EQ(b.strips, strips);
        // One band is asked for per strip, in rising order, with the last one cut to the rows that
        // remain. GetImage must not appear, as a banded save does not fetch the whole picture.
        std::vector<std::string> expect = {"GetImageInfo"};
        for (unsigned s = 0; s < strips; ++s)
            expect.push_back("GetImageBand " + std::to_string(s) + " " +
                             std::to_string(s + 1 < strips ? rps : 200 - rps * (strips - 1)));
        EXPECT_EQ(view->calls, expect);
        EXPECT_EQ(document()->imageSavedCalls, 2);
    }
}

// libtiff alone writing the rows a save of the view must give, with the
// fields the add-in sets: colour rows RGB, bilevel rows 1 for white (the
// complement for Group 4).
void write_with_libtiff(const std::string& path, KvoHostView* view, uint16_t compression, bool bilevel,
                        uint32_t rowsPerStrip)
{
    RECT rc{};
    GetClientRect(view->window(), &rc);
    const uint32_t width = static_cast<uint32_t>(rc.right), height = static_cast<uint32_t>(rc.bottom);
    const bool group4 = compression == COMPRESSION_CCITTFAX4;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    // Any tag added, left out or stored with another value here changes the bytes of the reference
    // file, so this list has to be kept in step with what a save writes.
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 group4 ? PHOTOMETRIC_MINISWHITE : bilevel ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    // Colour files carry no FillOrder tag, so setting it for them would make the files differ.
    if (bilevel)
        TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, bilevel ? 1 : 3);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    // libtiff reads this variable argument as a double, so an integer passed without the cast
    // would be misread.
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<double>(view->resolution));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<double>(view->resolution));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_SOFTWARE, "Kvoria98");
    // File rows end on a byte, not on 32 bits: at width 333 they take 42 bytes in bilevel and 999
    // in colour, against 44 and 1000 in memory.
    std::vector<uint8_t> row(bilevel ? (width + 7) / 8 : 3 * width);
    for (uint32_t y = 0; y < height; ++y) {
        // Bilevel pixels are only ever OR-ed in, so bits left from the row before would remain
        // without this.
        std::fill(row.begin(), row.end(), 0);
        for (uint32_t x = 0; x < width; ++x) {
            COLORREF c = GetWindowPixel(view->window(), static_cast<int>(x), static_cast<int>(y));
            if (bilevel) {
                // A set bit means white, except for Group 4, where the comparison flips and it
                // means black. Pixel 10 lands in byte 1 as 0x80 >> 2 = 0x20.
                if ((c == RGB(255, 255, 255)) != group4)
                    row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            } else {
                row[3 * x] = GetRValue(c);
                row[3 * x + 1] = GetGValue(c);
                row[3 * x + 2] = GetBValue(c);
            }
        }
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
    }
    TIFFClose(tif);
}

// Every byte of every file a save writes: the same file libtiff writes on its
// own from the view's pixels, in each mode, whole and banded. The view has
// rows that do not end on a byte or a 32-bit boundary, pale colours next to
// white (black in a bilevel file), runs and noise.
TEST_F(TiffSave, EveryModeWritesTheBytesLibtiffWritesFromTheSamePixels)
{
    const int width = 333, height = 157;
    KvoHostView* view = makeView(width, height);
    HWND w = view->window();
    // A fixed seed gives the same noise on each run, so a difference between the files can be
    // reproduced.
    uint32_t seed = 12345;
    for (int y = 20; y < 60; ++y)
        for (int x = 40; x < 300; ++x) {
            seed = seed * 1103515245u + 12345u;
            // About two pixels in three are white, which mixes short runs with single pixels and
            // exercises both kinds of PackBits runs and the Group 4 codes.
            SetWindowPixel(w, x, y, (seed >> 16) % 3 ? RGB(255, 255, 255) : RGB(seed >> 8, seed >> 16, seed >> 24));
        }
    for (int x = 10; x < 320; ++x) {
        // Each of these rows misses white by one step in a different channel, so a test for white
        // that ignores a channel would show in the bilevel files.
        SetWindowPixel(w, x, 100, RGB(254, 255, 255));
        SetWindowPixel(w, x, 101, RGB(255, 255, 254));
        SetWindowPixel(w, x, 102, RGB(255, 254, 255));
        SetWindowPixel(w, x, 110 + x % 7, RGB(0, 0, 0));
    }
    struct {
        const char* compressionWord;
        const char* colourWord;
        uint16_t compression;
    } modes[] = {
        {"9", "1", COMPRESSION_NONE},     {"9", "0", COMPRESSION_NONE},     {"1", "1", COMPRESSION_PACKBITS},
        {"1", "0", COMPRESSION_PACKBITS}, {"2", "0", COMPRESSION_CCITTFAX4},
    };
    for (bool banded : {false, true})
        for (const auto& m : modes) {
            bool bilevel = m.colourWord[0] == '0';
            std::string name = std::string(banded ? "banded-" : "whole-") + m.compressionWord + m.colourWord;
            SCOPED_TRACE(name);
            view->banded = banded;
            tiff_delete_app();  // "9" keeps the compression of the request before
            std::string ours = file(name + "-ours.tif");
            ASSERT_EQ(run("x " + ours + " a " + m.compressionWord + " " + m.colourWord + " w"), 1);
            // At width 333 this gives 44 bytes in bilevel and 1000 in colour. The strips then have
            // 186 or 8 rows when whole and 1861 or 81 when banded, so the colour files have
            // several strips in both cases.
            unsigned rowBytes = bilevel ? (width + 31) / 32 * 4 : (24 * width + 31) / 32 * 4;
            std::string reference = file(name + "-libtiff.tif");
            write_with_libtiff(reference, view, m.compression, bilevel, (banded ? 81920 : 8192) / rowBytes);
            std::vector<uint8_t> a = read_bytes(ours), b = read_bytes(reference);
            ASSERT_FALSE(a.empty());
            EXPECT_EQ(a.size(), b.size());
            // Compared as a bool on purpose: EXPECT_EQ on the vectors would print their contents,
            // which are no help at this size.
            EXPECT_TRUE(a == b) << "the files differ";
        }
}

TEST_F(TiffSave, ABandThatDoesNotComeFailsTheSave)
{
    // In colour this size takes three bands, so the save depends on more than one call to the
    // view.
    KvoHostView* view = makeView(300, 200);
    view->banded = true;
    view->failBand = 1;
    std::string path = file("band-missing.tif");
    EXPECT_EQ(run("x " + path + " a 1 1 w"), 0);
    EXPECT_EQ(shown(TIFF_MSG_WRITE_FAILED), 1u);
    // The document must not be told that its image was saved when the file is incomplete.
    EXPECT_EQ(document()->imageSavedCalls, 0);
}

// A view whose bands hold fewer rows than asked for.
class short_band_view : public KvoHostView {
public:
    using KvoHostView::KvoHostView;
    HRESULT GetImageBand(KvoImageRecord* band, int rows, int index) override
    {
        // A single row stays a single row, so a band is never empty; 91 rows asked for become 45.
        // The base class fills in the band for the smaller count and reports success, so the
        // shortage shows only in the band itself.
        return KvoHostView::GetImageBand(band, rows > 1 ? rows / 2 : rows, index);
    }
};

TEST_F(TiffSave, AShortBandIsNotReadPast)
{
    auto* view = new short_band_view(CreateImageWindow(300, 200));
    view->banded = true;
    auto* doc = new KvoHostDocument(view);
    app->setActiveDocument(doc);
    // The test gives up its own references. The application keeps the document alive and the
    // document keeps the view, which is why the view pointer may still be used afterwards.
    doc->Release();
    view->Release();
    std::string path = file("short-band.tif");
    EXPECT_EQ(run("x " + path + " a 1 1 w"), 0);
    EXPECT_EQ(shown(TIFF_MSG_WRITE_FAILED), 1u);
    EXPECT_EQ(document()->imageSavedCalls, 0);
    // The held size follows the rows that came, 900 * 45 = 40500 bytes, not the 91 rows asked for.
    EXPECT_EQ(getTifApp()->getBitsSize(), 900u * 45) << "the band last fetched: 45 of 91 rows";
}

// A view too large to be held whole, drawn band by band from a formula: white,
// a black frame, a dark diagonal and a red column. It answers a whole-image
// request with the same picture it draws in bands.
class big_banded_view : public KvoHostView {
public:
    // The window is only one pixel, because the picture comes from draw_row and its size from the
    // header, never from the window.
    big_banded_view(int width, int height) : KvoHostView(CreateImageWindow(1, 1)), m_width(width), m_height(height)
    {
        banded = true;
    }

    HRESULT GetImageInfo(KvoImageRecord* info) override
    {
        calls.push_back("GetImageInfo");
        // Clears the whole record first, so the fields not set here, the pixel pointer among them,
        // are zero.
        std::memset(info, 0, sizeof *info);
        info->bandFlag = banded ? 1 : 0;
        info->header = header_of(m_height);
        // This header field carries the view's resolution as a plain number; it is not converted
        // to pixels per metre.
        info->header.biXPelsPerMeter = resolution;
        return S_OK;
    }

    HRESULT GetImage(KvoImageRecord** image) override
    {
        // Reports success with a null record, so the result code alone does not tell a caller that
        // there is an image.
        calls.push_back("GetImage");
        *image = nullptr;
        return S_OK;  // never whole
    }

    HRESULT GetImageBand(KvoImageRecord* band, int rows, int index) override
    {
        ++bands;
        // The height of band 0 is the spacing of all bands. The last band may be shorter, so its
        // own row count could not give its position. Band 0 therefore has to be asked for first.
        if (index == 0)
            m_bandRows = rows;
        int first = index * m_bandRows;
        // Rejects an empty band and one that runs past the last row, before anything is allocated.
        if (rows <= 0 || first + rows > m_height)
            return E_FAIL;
        band->header = header_of(rows);
        // Holds only for widths whose rows need no padding, that is where 3 * width is a multiple
        // of 4, as with 8192 * 3 = 24576.
        size_t stride = static_cast<size_t>(m_width) * 3;
        // The buffer goes to the receiver with the record; this view keeps no pointer to it.
        band->bits = new BYTE[stride * rows];
        // A bitmap with positive height stores its bottom row first. For a band of 3 rows starting
        // at row 6, buffer row 0 is image row 8 and buffer row 2 is image row 6.
        for (int i = 0; i < rows; ++i)
            draw_row(first + rows - 1 - i, band->bits + i * stride, true);
        return S_OK;
    }

    // Row y as the view draws it: blue-green-red, or red-green-blue as a file holds it.
    void draw_row(int y, BYTE* out, bool bgr) const
    {
        std::memset(out, 0xFF, static_cast<size_t>(m_width) * 3);
        auto put = [&](int x, BYTE r, BYTE g, BYTE b) {
            BYTE* p = out + 3 * static_cast<size_t>(x);
            p[0] = bgr ? b : r;
            p[1] = g;
            p[2] = bgr ? r : b;
        };
        // The top and bottom rows are all black and need none of the marks below.
        if (y == 0 || y == m_height - 1) {
            std::memset(out, 0, static_cast<size_t>(m_width) * 3);
            return;
        }
        put(0, 0, 0, 0);
        put(m_width - 1, 0, 0, 0);
        // The diagonal moves 7 pixels a row and wraps at the width, so row 2000 has it at 14000 %
        // 8192 = 5808. Neighbouring rows thus differ, and a row written at the wrong place is
        // noticed. Where the red column falls on the same pixel, it is drawn last and wins.
        put(static_cast<int>((static_cast<int64_t>(y) * 7) % m_width), 20, 20, 60);
        put(m_width / 3, 200, 10, 10);
    }

    // Counts calls to GetImageBand, including those that fail.
    int bands = 0;

private:
    BITMAPINFOHEADER header_of(int rows) const
    {
        // Describes the given number of rows, the full height for the image information and the
        // band's rows for a band. The positive biHeight marks the rows as bottom-up.
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = m_width;
        h.biHeight = rows;
        h.biPlanes = 1;
        h.biBitCount = 24;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(static_cast<size_t>(m_width) * 3 * rows);
        return h;
    }

    int m_width;
    int m_height;
    int m_bandRows = 0;
};

// The whole-image limit (512 MB of 24-bit rows) is no limit for a banded save:
// a view one row above it is written band by band, libtiff reads every pixel
// back, and no more than a few bands' worth of memory is in use at a time.
TEST_F(TiffSave, ABandedSaveAboveTheWholeImageLimitWritesEveryPixel)
{
    const int width = 8192, height = 21846;  // 24576-byte rows: one row more than 512 MB holds
    const size_t whole = static_cast<size_t>(width) * 3 * height;
    ASSERT_GT(whole, 512u << 20);
    auto* view = new big_banded_view(width, height);
    auto* doc = new KvoHostDocument(view);
    app->setActiveDocument(doc);
    doc->Release();
    view->Release();

    // The same view is first offered as a whole and must be refused, which shows that the limit
    // applies to this size before the banded save passes it.
    view->banded = false;
    std::string refused = file("too-large-whole.tif");
    EXPECT_EQ(run("x " + refused + " a 1 1 w"), 0) << "held whole, the image is above the limit";
    EXPECT_EQ(shown(TIFF_MSG_NO_VIEW_IMAGE), 1u);

    view->banded = true;
    std::string path = file("banded-above-limit.tif");
    size_t peak;
    {
        // The probe covers the save alone; reading the file back below happens after it has gone.
        allocation_probe probe;
        ASSERT_EQ(run("x " + path + " a 1 1 w"), 1) << ::testing::PrintToString(shownIds());
        peak = probe.peakGrowth();
    }
    // A thirty-second of the image is about 16 MB, while a band is 3 * 24576 = 73728 bytes. The
    // margin is wide, yet a save that gathered the bands in memory would exceed it.
    EXPECT_LT(peak, whole / 32) << "bytes in use at the peak of the save";
    unsigned rowsPerStrip = 81920 / (width * 3);
    // With 81920 / 24576 = 3 rows a strip, 21846 rows make 7282 bands. An extra call, from the
    // refused save or a repeated fetch, would break the equality.
    EXPECT_EQ(view->bands, static_cast<int>((height + rowsPerStrip - 1) / rowsPerStrip));

    TIFFSetErrorHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t w = 0, h = 0, rps = 0;
    uint16_t compression = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    EXPECT_EQ(w, static_cast<uint32_t>(width));
    EXPECT_EQ(h, static_cast<uint32_t>(height));
    EXPECT_EQ(rps, rowsPerStrip);
    EXPECT_EQ(compression, COMPRESSION_PACKBITS);
    ASSERT_EQ(TIFFScanlineSize(tif), width * 3);
    std::vector<BYTE> line(static_cast<size_t>(width) * 3), expect(line.size());
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        ASSERT_EQ(TIFFReadScanline(tif, line.data(), static_cast<uint32_t>(y), 0), 1) << "row " << y;
        // Draws the expected row afresh in red-green-blue order, so the test needs one row in
        // memory and not a second copy of the image.
        view->draw_row(y, expect.data(), false);
        // Differing rows are all counted, but only the first three are reported, which keeps a
        // systematic error from printing thousands of lines.
        if (line != expect && ++wrong <= 3)
            ADD_FAILURE() << "row " << y << " differs from the view";
    }
    EXPECT_EQ(wrong, 0);
    TIFFClose(tif);
}

// A view that hands its whole image over in 16 bits a pixel, which the
// conversion to bilevel does not take.
class sixteen_bit_view : public KvoHostView {
public:
    sixteen_bit_view() : KvoHostView(CreateImageWindow(8, 4)) {}
    HRESULT GetImage(KvoImageRecord** image) override
    {
        calls.push_back("GetImage");
        auto* record = new KvoImageRecord{};
        // In header order: size 40, 8 by 4 pixels, one plane, 16 bits a pixel, uncompressed. Rows
        // are 8 * 2 = 16 bytes and need no padding, so four rows take 64.
        record->header = {40, 8, 4, 1, 16, BI_RGB, 8 * 2 * 4, 0, 0, 0, 0};
        record->bits = new BYTE[8 * 2 * 4];
        std::memset(record->bits, 0x7F, 8 * 2 * 4);
        *image = record;
        return S_OK;
    }
};

// Without bilevel rows there is nothing to write: the save fails (it used to
// write the first bytes of the 16-bit rows as the bilevel rows).
TEST_F(TiffSave, AViewImageThatGivesNoBilevelRowsFailsTheSave)
{
    auto* view = new sixteen_bit_view;
    auto* doc = new KvoHostDocument(view);
    app->setActiveDocument(doc);
    doc->Release();
    view->Release();
    ASSERT_EQ(app->registerRunning(), S_OK);
    std::string path = file("sixteen-bit.tif");
    // The colour word 0 asks for bilevel, which is what makes the conversion necessary.
    EXPECT_EQ(run("x " + path + " a 1 0 w"), 0);
    // The failure counts as having no usable view image, not as a failed write.
    EXPECT_EQ(shownIds(), std::vector<unsigned>{TIFF_MSG_NO_VIEW_IMAGE});
    EXPECT_EQ(document()->imageSavedCalls, 0);
}

TEST_F(TiffSave, FailuresShowTheirMessages)
{
    // no active document
    EXPECT_EQ(run("x nodoc.tif a 1 0 w"), 0);
    // The automation message appears because nothing was registered; the later cases in this test
    // expect only their own message.
    EXPECT_EQ(shownIds(), (std::vector<unsigned>{TIFF_MSG_NO_AUTOMATION, TIFF_MSG_SAVE_NO_DOCUMENT}));
    afx_clear_shown_messages();

    // a folder that does not exist
    makeView(10, 10);
    EXPECT_EQ(run("x no-such-folder/x.tif a 1 0 w"), 0);
    EXPECT_EQ(shownIds(), std::vector<unsigned>{TIFF_MSG_EXCEPTION});
    afx_clear_shown_messages();

    // a document without a view
    auto* bare = new KvoHostDocument(nullptr);
    // A document exists this time, so the request gets past the document check and fails for want
    // of a view.
    app->setActiveDocument(bare);
    bare->Release();
    EXPECT_EQ(run("x noview.tif a 1 0 w"), 0);
    EXPECT_EQ(shownIds(), std::vector<unsigned>{TIFF_MSG_NO_VIEW_IMAGE});
    EXPECT_EQ(document()->imageSavedCalls, 0);
}

TEST_F(TiffSave, ResolutionOfTheViewIsWritten)
{
    KvoHostView* view = makeView(10, 10);
    view->resolution = 300;
    std::string path = file("res.tif");
    ASSERT_EQ(run("x " + path + " a 1 0 w"), 1);
    // The view's 300 is written as it stands, and together with the inch unit checked in the
    // PackBits test it reads as 300 dots an inch.
    read_back r = read_file(path);
    EXPECT_FLOAT_EQ(r.xres, 300);
    EXPECT_FLOAT_EQ(r.yres, 300);
    // The resolution arrives in this header field and is moved out of it, so the held header no
    // longer carries a value that is not in pixels per metre.
    EXPECT_EQ(getTifApp()->core().imageInfo().header.biXPelsPerMeter, 0) << "the header field is cleared";
    EXPECT_EQ(getTifApp()->core().imageInfo().bandFlag, 0);
}

}  // namespace
