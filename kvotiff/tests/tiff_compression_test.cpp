// Files in the compressions the libtiff in use decodes, written by tiffcp and by
// Pillow, open into the document with the pixels an outside decoder gives:
// Pillow's for the lossless codecs, libtiff's own TIFFReadRGBAImage for JPEG.

#include "tiff_host_fixture.h"
#include "tiff_messages.h"
#include "tiff_test_support.h"

#include <tiffio.h>

namespace {

using TiffCompressions = TiffHost;

// Decides when a file is made: tiffcp runs once for each file inside the loop, Pillow writes its
// files in one batch after it.
enum class writer { tiffcp, pillow };
// The pixels are compared for exact equality, so files of lossy codecs are measured against
// libtiff's own decoder. Rows marked libtiff also skip the digest check, because their pixels need
// not match the source's.
enum class reference { pillow, libtiff };

// One file to write, open and compare. The meaning of "how" depends on "by": command-line options
// for tiffcp, a compression name for Pillow.
struct compressed_case {
    const char* name;    // the file the case writes
    const char* source;  // a file of the shared folder, or the grey picture made from the RGB one
    writer by;
    const char* how;     // tiffcp's options, or Pillow's compression name
    reference compare;
};

// The names down to "page" are files of the shared folder and serve as keys into its manifest of
// digests.
const char* const rgb = "rgb24-packbits-bigendian-129x65.tif";
const char* const palette = "palette8-none-37x23.tif";
const char* const bilevel = "bilevel-none-37x23.tif";
const char* const page = "bilevel-g4-203x97.tif";
// Not a shared file: the test makes it in the work folder before any row uses it as a source.
const char* const grey = "grey-129x65.tif";

// With tiffcp, -r sets the rows in a strip and ":2" after lzw or zip turns on the horizontal
// predictor. Strip heights that do not divide the picture leave a short last strip: 65 rows at -r
// 7 give nine full strips and one of two rows.
const compressed_case cases[] = {
    {"lzw-tiffcp.tif", rgb, writer::tiffcp, "-c lzw", reference::pillow},
    {"lzw-predictor-tiffcp.tif", rgb, writer::tiffcp, "-c lzw:2 -r 7", reference::pillow},
    {"lzw-palette-tiffcp.tif", palette, writer::tiffcp, "-c lzw -r 5", reference::pillow},
    {"lzw-grey-tiffcp.tif", grey, writer::tiffcp, "-c lzw", reference::pillow},
    {"deflate-tiffcp.tif", rgb, writer::tiffcp, "-c zip", reference::pillow},
    {"deflate-predictor-tiffcp.tif", rgb, writer::tiffcp, "-c zip:2 -r 20", reference::pillow},
    {"deflate-bilevel-tiffcp.tif", bilevel, writer::tiffcp, "-c zip -r 4", reference::pillow},
    {"lzma-tiffcp.tif", rgb, writer::tiffcp, "-c lzma", reference::pillow},
    {"zstd-tiffcp.tif", rgb, writer::tiffcp, "-c zstd", reference::pillow},
    {"packbits-tiffcp.tif", rgb, writer::tiffcp, "-c packbits -r 3", reference::pillow},
    {"g4-tiffcp.tif", page, writer::tiffcp, "-c g4 -r 10", reference::pillow},
    {"g3-tiffcp.tif", page, writer::tiffcp, "-c g3 -r 10", reference::pillow},
    {"g3-2d-tiffcp.tif", page, writer::tiffcp, "-c g3:2d", reference::pillow},
    {"jpeg-ycbcr-tiffcp.tif", rgb, writer::tiffcp, "-c jpeg -r 16", reference::libtiff},
    {"jpeg-rgb-tiffcp.tif", rgb, writer::tiffcp, "-c jpeg:r -r 16", reference::libtiff},
    {"jpeg-grey-tiffcp.tif", grey, writer::tiffcp, "-c jpeg -r 32", reference::libtiff},
    {"webp-tiffcp.tif", rgb, writer::tiffcp, "-c webp", reference::libtiff},
    {"lzw-pillow.tif", rgb, writer::pillow, "tiff_lzw", reference::pillow},
    {"lzw-palette-pillow.tif", palette, writer::pillow, "tiff_lzw", reference::pillow},
    {"deflate-pillow.tif", rgb, writer::pillow, "tiff_adobe_deflate", reference::pillow},
    {"packbits-pillow.tif", grey, writer::pillow, "packbits", reference::pillow},
    {"g4-pillow.tif", page, writer::pillow, "group4", reference::pillow},
    {"jpeg-rgb-pillow.tif", rgb, writer::pillow, "jpeg", reference::libtiff},
    {"jpeg-grey-pillow.tif", grey, writer::pillow, "jpeg", reference::libtiff},
};

// Only feeds a failure message: the assertion builds its text when it fails, so tiffinfo does not
// run for files that open. Gives an empty string if tiffinfo prints no compression line.
std::string compression_name(const std::string& path)
{
    return run_command("tiffinfo '" + path + "' 2>/dev/null | sed -n 's/.*Compression Scheme: //p' | head -1");
}

// Works in three passes: write every file, decode them all outside the add-in, then open them one
// by one and compare. The lists are filled in the order of the cases, so index i means the same
// file in each.
TEST_F(TiffCompressions, FilesOfOtherWritersOpenWithTheirDecodedPixels)
{
    std::string dir = shared_tiff_dir();
    if (dir.empty())
        GTEST_SKIP() << "shared TIFF test data not found at " << KVO_SHARED_TESTDATA;
    if (!have_pillow() || !have_program("tiffcp"))
        GTEST_SKIP() << "Pillow (python3-pil) and tiffcp (libtiff-tools) are the writers and decoders of this test";
    auto digests = manifest_digests(dir);
    // Has to come before the loop, since tiffcp reads the grey picture there at once, while
    // Pillow's own rows wait for the batch.
    ASSERT_TRUE(pillow_write_files({{dir + "/" + rgb, file(grey), "raw", true}}));
    // The grey picture lies in the work folder, so it gets no folder in front.
    auto source_of = [&](const compressed_case& c) {
        return std::string(c.source) == grey ? std::string(grey) : dir + "/" + c.source;
    };
    std::vector<pillow_save> saves;
    std::vector<std::string> paths;
    for (const compressed_case& c : cases) {
        paths.push_back(file(c.name));
        if (c.by == writer::pillow) {
            saves.push_back({source_of(c), c.name, c.how});
        } else {
            int status = 0;
            // The options stay unquoted so that the shell splits them into separate words; the
            // source is quoted because the shared folder's path may contain blanks.
            run_command("tiffcp " + std::string(c.how) + " '" + source_of(c) + "' " + c.name + " 2>&1", &status);
            ASSERT_EQ(status, 0) << c.name << ": tiffcp failed";
        }
    }
    ASSERT_TRUE(pillow_write_files(saves));
    std::vector<decoded_image> decoded = pillow_rgb_files(paths);
    // The pixel loop reads decoded by the index of the case, so a missing entry must stop the test
    // here.
    ASSERT_EQ(decoded.size(), paths.size());

    makeView(4, 4);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const compressed_case& c = cases[i];
        afx_clear_shown_messages();
        ASSERT_EQ(run("x " + paths[i] + " a r"), 1)
            << c.name << " (" << compression_name(paths[i]) << "): " << getTifApp()->core().lastReadFailure();
        // Starts from Pillow's result; for a libtiff row the pixels, width and height are all
        // replaced.
        decoded_image expect = decoded[i];
        if (c.compare == reference::libtiff)
            expect.rgb = libtiff_rgb(paths[i], &expect.width, &expect.height);
        // document_rgb gives an empty list when the document holds no 24-bit image, and two empty
        // lists would compare equal.
        ASSERT_FALSE(expect.rgb.empty()) << c.name;
        EXPECT_EQ(document()->image.bmWidth, expect.width) << c.name;
        EXPECT_EQ(document()->image.bmHeight, expect.height) << c.name;
        std::vector<uint8_t> ours = document_rgb(document());
        EXPECT_TRUE(ours == expect.rgb) << c.name << ": the pixels differ from the outside decoder's";
        // A lossless copy of a shared file is that file's picture.
        if (c.compare == reference::pillow && digests.count(c.source)) {
            EXPECT_EQ(sha256_hex(ours), digests[c.source]) << c.name;
        }
    }
}

// A file in a compression the libtiff in use has no codec for, here JPEG 2000
// (34712), is refused with libtiff's words; nothing reaches the document.
TEST_F(TiffCompressions, ACompressionLibtiffLacksIsRefused)
{
    // The refusal can only be seen where libtiff has no codec for this scheme, so a build that has
    // one skips the test.
    if (TIFFIsCODECConfigured(34712))
        GTEST_SKIP() << "this libtiff decodes JPEG 2000";
    makeView(4, 4);
    std::string path = file("jpeg2000.tif");
    write_bytes(path, tiny_tiff_file(tiny_tiff(8, 4, 8, 1, PHOTOMETRIC_MINISBLACK, 34712)));
    // Forgets the calls made while the view was set up, so that the last check speaks of the
    // request alone.
    document()->calls.clear();
    EXPECT_EQ(run("x " + path + " a r"), 0);
    // The host is not registered as running here, so the automation message comes first, then the
    // refusal.
    EXPECT_EQ(shownIds(), (std::vector<unsigned>{TIFF_MSG_NO_AUTOMATION, TIFF_MSG_READ_FAILED}));
    EXPECT_EQ(getTifApp()->core().lastReadFailure(), "Error : Compression scheme not supported");
    EXPECT_TRUE(document()->calls.empty());
}

// Tiles are not read by scanlines: a tiled file is refused as a layout.
TEST_F(TiffCompressions, TiledFilesAreRefusedAsALayout)
{
    std::string dir = shared_tiff_dir();
    if (dir.empty())
        GTEST_SKIP() << "shared TIFF test data not found at " << KVO_SHARED_TESTDATA;
    if (!have_program("tiffcp"))
        GTEST_SKIP() << "tiffcp (libtiff-tools) writes the tiled file of this test";
    makeView(4, 4);
    // An uncompressed and an LZW file give the same refusal, which shows that it depends on the
    // tiles and not on the codec. The second pass writes over the first file.
    for (const char* how : {"-c none", "-c lzw"}) {
        std::string path = file("tiled.tif");
        int status = 0;
        // TIFF requires tile sides to be multiples of 16, so this is the smallest tile.
        run_command("tiffcp -t -w 16 -l 16 " + std::string(how) + " '" + dir + "/" + rgb + "' " + path, &status);
        ASSERT_EQ(status, 0);
        afx_clear_shown_messages();
        EXPECT_EQ(run("x " + path + " a r"), 0) << how;
        // Counted by id, since the first request of the test also shows the automation message.
        EXPECT_EQ(shown(TIFF_MSG_READ_FAILED), 1u) << how;
        EXPECT_EQ(getTifApp()->core().lastReadFailure(), "Error : Unsupported image layout (tiles)") << how;
    }
}

}  // namespace
