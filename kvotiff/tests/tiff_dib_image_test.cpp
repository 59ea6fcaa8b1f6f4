/*
 * Checks the in-memory bitmaps behind saving and opening, down to single bytes: row sizes, row
 * order, channel order, palette expansion and the reduction to one bit. Most tests write a header
 * and rows straight into an image with fill(), run one conversion and compare the bytes left in
 * it; others start from a window, a view's record or vectors lent to a wrapper. Rows are padded to
 * multiples of four bytes throughout, so expected values include the padding. Several tests also
 * count live GDI objects, which drops to zero only once the images are destroyed.
 */
#include "tiff_dib_image.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fields not set here are zero, among them biSizeImage, so an image has to compute its size. With
// used at 0 the colour table has the full length for its depth.
BITMAPINFOHEADER dib_header(int width, int height, int bits, DWORD used = 0)
{
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biCompression = BI_RGB;
    h.biClrUsed = used;
    return h;
}

// An image with the given header (and room for its colour table) and rows.
void fill(tiffDibImage& image, const BITMAPINFOHEADER& h, std::vector<BYTE> rows)
{
    // The block has to be sized before the header is copied in. The table follows at byte 40 and
    // stays zero until a test fills it: a 1-bit header gives 40 + 4 * 2 = 48 bytes.
    image.headerBlock().assign(40 + 4 * tiffDibImage::colourCount(h), 0);
    std::memcpy(image.headerBlock().data(), &h, sizeof h);
    image.rows() = std::move(rows);
}

// Builds a LOGPALETTE of variable length: four bytes of version and count, then four for each
// entry, so four entries take 20 bytes. Callers cast the block's data, so the vector must outlive
// that pointer.
std::vector<BYTE> palette_block(std::initializer_list<PALETTEENTRY> entries)
{
    std::vector<BYTE> block(4 + 4 * entries.size());
    auto* pal = reinterpret_cast<LOGPALETTE*>(block.data());
    // The version number Windows expects in a LOGPALETTE.
    pal->palVersion = 0x300;
    pal->palNumEntries = static_cast<WORD>(entries.size());
    PALETTEENTRY* out = pal->palPalEntry;
    for (const PALETTEENTRY& e : entries)
        *out++ = e;
    return block;
}

TEST(TiffDibImage, TurnsASmall24BitImageOverAndSwapsChannels)
{
    tiffCaptureImage image;
    // Bottom-up BGR: first row in memory is the bottom row.
    std::vector<BYTE> rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,            // bottom row + 3 padding
                              11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};  // top row
    fill(image, dib_header(3, 2, 24), rows);
    // Three pixels are 72 bits, rounded up to 96, which is 12 bytes; two rows make the 24 below.
    EXPECT_EQ(image.getRowBytes(), 12u);
    EXPECT_EQ(image.getImageSize(), 24u);
    EXPECT_EQ(image.header()->biSizeImage, 24u) << "the computed size is stored";
    EXPECT_EQ(tiffDibImage::getHeaderSize(), 40u);
    // Flag 0 reverses the rows and swaps the outer bytes of each pixel, so the top row's 11, 12,
    // 13 becomes 13, 12, 11 at the start. The padding stays at the end of its row.
    image.turnOver(0);
    std::vector<BYTE> expect = {13, 12, 11, 16, 15, 14, 19, 18, 17, 0, 0, 0,
                                3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0};
    EXPECT_EQ(image.rows(), expect);
    image.turnOver(1);
    std::vector<BYTE> back = {3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0,
                              13, 12, 11, 16, 15, 14, 19, 18, 17, 0, 0, 0};
    EXPECT_EQ(image.rows(), back) << "swap flag 1 only reverses the rows";
}

// The pixel swap at every length around its eight-pixel steps: each pixel's
// first and third byte exchanged, nothing written past the pixels, and `in`
// read only within its pixels (AddressSanitizer sees the exact-size buffer).
TEST(TiffDibImage, SwapsTheOuterBytesOfEveryPixelAtEveryLength)
{
    // Runs from no pixels through eight full steps of eight with six left over, so every remainder
    // from 0 to 7 occurs, with and without full steps before it.
    for (size_t pixels = 0; pixels <= 70; ++pixels) {
        std::vector<BYTE> in(3 * pixels);
        // 37 is odd, so the values repeat only after 256 bytes; the longest input has 210, and a
        // byte taken from the wrong place therefore shows.
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<BYTE>(i * 37 + 11);
        // The 16 bytes of 0xA5 after the pixels reveal a write that runs past the end.
        std::vector<BYTE> out(3 * pixels + 16, 0xA5);
        dib_swap_pixels3(in.data(), out.data(), pixels);
        for (size_t x = 0; x < pixels; ++x) {
            ASSERT_EQ(out[3 * x], in[3 * x + 2]) << pixels << " pixels, pixel " << x;
            ASSERT_EQ(out[3 * x + 1], in[3 * x + 1]) << pixels << " pixels, pixel " << x;
            ASSERT_EQ(out[3 * x + 2], in[3 * x]) << pixels << " pixels, pixel " << x;
        }
        for (size_t i = 3 * pixels; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xA5) << pixels << " pixels: byte " << i << " written past them";
    }
}

TEST(TiffDibImage, TurnOverSwapsSixteenBitPixelsAndToleratesShortRows)
{
    tiffCaptureImage image;
    fill(image, dib_header(2, 2, 16), {1, 2, 3, 4, 5, 6, 7, 8});
    // At 16 bits the two bytes of each pixel change places: the second row 5, 6, 7, 8 comes first
    // as 6, 5, 8, 7.
    image.turnOver(0);
    EXPECT_EQ(image.rows(), (std::vector<BYTE>{6, 5, 8, 7, 2, 1, 4, 3}));
    tiffCaptureImage shortRows;
    fill(shortRows, dib_header(3, 2, 24), {1, 2, 3});
    shortRows.turnOver(0);
    // Three bytes were given where the header asks for two rows of 12; the rows are brought to
    // full size instead of being read past their end.
    EXPECT_EQ(shortRows.rows().size(), 24u);
}

// With biClrUsed at 0 the count is 2 to the power of the depth, and none at 24 bits. A smaller
// value such as 17 is used as given, but 9999 at 4 bits is held to 16, so a header cannot ask for
// more entries than its pixels can index.
TEST(TiffDibImage, ColourTableSizes)
{
    EXPECT_EQ(tiffDibImage::colourCount(dib_header(1, 1, 8)) * 4, 1024u);
    EXPECT_EQ(tiffDibImage::colourCount(dib_header(1, 1, 4)), 16u);
    EXPECT_EQ(tiffDibImage::colourCount(dib_header(1, 1, 1)), 2u);
    EXPECT_EQ(tiffDibImage::colourCount(dib_header(1, 1, 24)), 0u);
    EXPECT_EQ(tiffDibImage::colourCount(dib_header(1, 1, 8, 17)), 17u);
    EXPECT_EQ(tiffDibImage::colourCount(dib_header(1, 1, 4, 9999)), 16u);
}

// Ten pixels fill two bytes of a four-byte row. Those two are inverted whole, including the six
// unused bits (0xC0 becomes 0x3F), and the padding 0xAA, 0x55 is left alone. Images of another
// depth are not touched.
TEST(TiffDibImage, InvertsOnlyThePixelBytesOfBilevelRows)
{
    tiffCaptureImage image;
    fill(image, dib_header(10, 2, 1), {0x0F, 0xC0, 0xAA, 0x55, 0xFF, 0x00, 0x11, 0x22});
    image.invertBilevel();
    EXPECT_EQ(image.rows(), (std::vector<BYTE>{0xF0, 0x3F, 0xAA, 0x55, 0x00, 0xFF, 0x11, 0x22}));
    tiffCaptureImage colour;
    fill(colour, dib_header(1, 1, 24), {1, 2, 3, 4});
    colour.invertBilevel();
    EXPECT_EQ(colour.rows(), (std::vector<BYTE>{1, 2, 3, 4}));
}

TEST(TiffDibImage, ExpandsThroughAPaletteAtEachDepth)
{
    std::vector<BYTE> pal = palette_block({{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {10, 20, 30, 0}});
    auto* palette = reinterpret_cast<const LOGPALETTE*>(pal.data());

    tiffCaptureImage one;
    fill(one, dib_header(12, 1, 1), {0xA5, 0xF0, 0, 0});  // 1010 0101 1111
    ASSERT_EQ(one.convertTo24(palette), 1);
    EXPECT_EQ(one.header()->biBitCount, 24);
    // Has to be read before getImageSize, which stores the size it computes: 12 pixels of three
    // bytes, 36.
    EXPECT_EQ(one.header()->biSizeImage, 0u);
    EXPECT_EQ(one.getImageSize(), 36u);
    const BYTE* px = one.rows().data();
    int ones[12] = {1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1};
    for (int x = 0; x < 12; ++x) {
        // entry 1 is green, entry 0 red; written blue, green, red
        EXPECT_EQ(px[3 * x + 1], ones[x] ? 255 : 0) << x;
        EXPECT_EQ(px[3 * x + 2], ones[x] ? 0 : 255) << x;
    }

    tiffCaptureImage four;
    // The high half of a byte is the left pixel, so these are entries 2, 3 and 1, written as blue,
    // green, red: 255,0,0 then 30,20,10 then 0,255,0, and three bytes of padding.
    fill(four, dib_header(3, 1, 4), {0x23, 0x10, 0, 0});
    ASSERT_EQ(four.convertTo24(palette), 1);
    EXPECT_EQ(four.rows(), (std::vector<BYTE>{255, 0, 0, 30, 20, 10, 0, 255, 0, 0, 0, 0}));

    tiffCaptureImage eight;
    fill(eight, dib_header(2, 1, 8), {3, 200, 0, 0});  // 200 is past the palette: black
    ASSERT_EQ(eight.convertTo24(palette), 1);
    EXPECT_EQ(eight.rows(), (std::vector<BYTE>{30, 20, 10, 0, 0, 0, 0, 0}));

    tiffCaptureImage deep;
    fill(deep, dib_header(1, 1, 24), {1, 2, 3, 0});
    // Only 1, 4 and 8 bits are shown to convert; for 24 the answer is 0 and the rows are dropped,
    // so a caller cannot go on using them after a failure.
    EXPECT_EQ(deep.convertTo24(palette), 0);
    EXPECT_TRUE(deep.rows().empty()) << "an unconvertible depth leaves no rows";
}

// Only pure white becomes 1; the light grey 200 counts as black. White, black, grey, white gives
// 1001 in the high bits, and the four unused low bits are 0, hence 0x90.
TEST(TiffDibImage, BilevelConversionKeepsWhiteAsOne)
{
    tiffCaptureImage image;
    // 4 x 1, 24 bits: white, black, light grey, white
    fill(image, dib_header(4, 1, 24), {255, 255, 255, 0, 0, 0, 200, 200, 200, 255, 255, 255});
    image.convertToBilevel();
    ASSERT_NE(image.header(), nullptr);
    EXPECT_EQ(image.header()->biBitCount, 1);
    EXPECT_EQ(image.header()->biWidth, 4);
    ASSERT_EQ(image.rows().size(), 4u);
    EXPECT_EQ(image.rows()[0], 0x90);  // 1001
    EXPECT_EQ(gdi_live_objects(), 1) << "only the image's own screen context is left";
}

TEST(TiffDibImage, BilevelConversionReadsTheColourTable)
{
    tiffCaptureImage image;
    // 3 x 1, 8 bits through a two-entry table: white, then grey
    fill(image, dib_header(3, 1, 8, 2), {0, 1, 0, 0});
    // The table lies right behind the header, and fill() made room for exactly the two entries
    // that biClrUsed names.
    RGBQUAD* table = reinterpret_cast<BITMAPINFO*>(image.headerBlock().data())->bmiColors;
    table[0] = RGBQUAD{255, 255, 255, 0};
    table[1] = RGBQUAD{128, 128, 128, 0};
    // The pixels index the table as 0, 1, 0, so white, grey, white gives the bits 101.
    image.convertToBilevel();
    ASSERT_EQ(image.header()->biBitCount, 1);
    EXPECT_EQ(image.rows()[0], 0xA0);  // 101
}

TEST(TiffDibImage, BilevelConversionKeepsRowOrder)
{
    tiffCaptureImage image;
    // 1 x 2 top-down rows: black over white
    fill(image, dib_header(1, 2, 24), {0, 0, 0, 0, 255, 255, 255, 0});
    image.convertToBilevel();
    ASSERT_EQ(image.rows().size(), 8u);
    EXPECT_EQ(image.rows()[0] & 0x80, 0);
    // A one-bit row takes four bytes, so byte 4 begins the second row and 0x80 is its first pixel.
    EXPECT_EQ(image.rows()[4] & 0x80, 0x80);
    tiffCaptureImage empty;
    // An image without a header is left as it is.
    empty.convertToBilevel();
    EXPECT_EQ(empty.header(), nullptr);
}

TEST(TiffDibImage, CapturesAWindowTopDownRgb)
{
    HWND window = CreateImageWindow(5, 3);
    SetWindowPixel(window, 0, 0, RGB(200, 100, 50));
    SetWindowPixel(window, 4, 2, RGB(1, 2, 3));
    {
        // The inner block destroys the image, and with it its GDI objects, before the window goes
        // and the count is taken.
        tiffCaptureImage image(window);
        // Zero for both sizes takes the window's own width and height; a width of 2 further down
        // limits the capture.
        ASSERT_EQ(image.capture(0, 0), 1);
        EXPECT_EQ(image.header()->biWidth, 5);
        EXPECT_EQ(image.header()->biHeight, 3);
        EXPECT_EQ(image.header()->biBitCount, 24);
        EXPECT_EQ(image.getRowBytes(), 16u);
        const BYTE* rows = image.rows().data();
        EXPECT_EQ(rows[0], 200);
        EXPECT_EQ(rows[1], 100);
        EXPECT_EQ(rows[2], 50);
        // Pixel (4, 2): two rows of 16 bytes, then four pixels of three. The red value 1 comes
        // first, so captured rows are top-down RGB.
        EXPECT_EQ(rows[2 * 16 + 12], 1);
        EXPECT_EQ(rows[2 * 16 + 14], 3);
        ASSERT_EQ(image.capture(2, 0), 1);
        EXPECT_EQ(image.header()->biWidth, 2);
    }
    DestroyWindow(window);
    EXPECT_EQ(gdi_live_objects(), 0);
}

// A view's record is bottom-up BGR, and the built image is top-down RGB, as after a capture. A
// record without bits gives 0.
TEST(TiffDibImage, BuildsFromAViewRecord)
{
    KvoImageRecord record{};
    record.header = dib_header(1, 2, 24);
    BYTE rows[8] = {1, 2, 3, 0, 4, 5, 6, 0};  // bottom-up BGR
    record.bits = rows;
    tiffCaptureImage image;
    ASSERT_EQ(image.buildFromRecord(record), 1);
    EXPECT_EQ(image.rows(), (std::vector<BYTE>{6, 5, 4, 0, 3, 2, 1, 0}));
    record.bits = nullptr;
    EXPECT_EQ(image.buildFromRecord(record), 0);
}

// A bilevel save converts the view's record where it lies: the bilevel rows
// are those of buildFromRecord followed by convertToBilevel, and the record's
// rows are left as the view gave them.
TEST(TiffDibImage, BuildsBilevelFromARecordWhereItLies)
{
    const BYTE w = 255;
    // A single row, and odd and even counts, so that a middle row without a partner is covered as
    // well.
    for (int height : {1, 2, 3, 4}) {
        // 3 pixels a row, bottom-up BGR, padded to 12 bytes; row y holds white
        // at x == y % 3 and a colour elsewhere.
        std::vector<BYTE> rows;
        for (int line = 0; line < height; ++line) {
            // The record is bottom-up, so the first line written is the picture's last row.
            int y = height - 1 - line;
            for (int x = 0; x < 3; ++x) {
                bool white = x == y % 3;
                rows.insert(rows.end(), {white ? w : BYTE(10 + y), white ? w : BYTE(20), white ? w : BYTE(30 + x)});
            }
            rows.insert(rows.end(), {0, 0, 0});
        }
        KvoImageRecord record{};
        record.header = dib_header(3, height, 24);

        // The two-step path works on its own copy, so the later check of rows speaks only of
        // buildBilevelFromRecord.
        std::vector<BYTE> copy = rows;
        record.bits = copy.data();
        tiffCaptureImage expected;
        ASSERT_EQ(expected.buildFromRecord(record), 1);
        expected.convertToBilevel();
        const std::vector<BYTE> given = rows;

        record.bits = rows.data();
        tiffCaptureImage image;
        ASSERT_EQ(image.buildBilevelFromRecord(record), 1) << height;
        EXPECT_EQ(image.header()->biBitCount, 1) << height;
        EXPECT_EQ(image.rows(), expected.rows()) << height;
        EXPECT_EQ(rows, given) << height << ": the record's rows are not changed";
        // Three one-bit pixels pad to four bytes a row, now top-down. The white pixel moves with
        // y: 0x80, 0x40, 0x20, then 0x80 again for row 3.
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(image.rows()[4 * static_cast<size_t>(y)], 0x80 >> (y % 3)) << height << " row " << y;
    }
    EXPECT_EQ(gdi_live_objects(), 0);
}

// The wrapper takes the caller's rows on construction, leaving bits empty, and gives the converted
// header and rows back when it is destroyed. The results can therefore be read only after the
// inner block.
TEST(TiffDibImage, WrapHandsConvertedRowsBack)
{
    std::vector<BYTE> header(40 + 8, 0);
    BITMAPINFOHEADER h = dib_header(2, 2, 1);
    std::memcpy(header.data(), &h, sizeof h);
    std::vector<BYTE> bits = {0x80, 0, 0, 0, 0x40, 0, 0, 0};  // top-down: (0,0) and (1,1) set
    std::vector<BYTE> pal = palette_block({{0, 0, 0, 0}, {255, 255, 255, 0}});
    {
        tiffWrapImage wrap(header, bits);
        EXPECT_TRUE(bits.empty());
        ASSERT_EQ(wrap.wrapAndConvert(1, reinterpret_cast<const LOGPALETTE*>(pal.data())), 1);
    }
    // Two pixels at 24 bits need 6 bytes, padded to 8, for two rows.
    ASSERT_EQ(bits.size(), 16u);
    auto* back = reinterpret_cast<const BITMAPINFOHEADER*>(header.data());
    EXPECT_EQ(back->biBitCount, 24);
    // bottom-up now: first row is the old second row (black, white)
    EXPECT_EQ(bits[0], 0);
    // The old second row 0x40 is black, white, so its second pixel, at byte 3, is white. The old
    // first row starts at byte 8 with white, then black.
    EXPECT_EQ(bits[3], 255);
    EXPECT_EQ(bits[8], 255);
    EXPECT_EQ(bits[11], 0);
}

// Row sizes round up to four bytes: 1000 one-bit pixels need 125 bytes and take 128. An image size
// of 0 means refused, as for a negative width or a product above the limit, so callers must test
// for it before allocating.
TEST(TiffDibImage, SizesRefuseOverflow)
{
    EXPECT_EQ(dib_row_bytes(100, 24), 300u);
    EXPECT_EQ(dib_row_bytes(1000, 1), 128u);
    EXPECT_EQ(dib_image_bytes(0x7FFFFFFF, 0x7FFFFFFF, 24, tiff_max_image_bytes), 0u);
    EXPECT_EQ(dib_image_bytes(-1, 10, 24, tiff_max_image_bytes), 0u);
    EXPECT_EQ(dib_image_bytes(10, 10, 24, tiff_max_image_bytes), 320u);
}

}  // namespace
