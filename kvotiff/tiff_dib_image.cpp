/*
 * Holds an uncompressed bitmap as a header block and a vector of rows, and converts it between the
 * bottom-up, blue-first layout of Windows bitmaps and the top-down, red-first one. Images come
 * from a window, a host record, a device bitmap or vectors lent by an owner, and then share the
 * same row turning, palette expansion and reduction to one bit. The size helpers at the top guard
 * the buffers: a result of 0 means that no usable image exists. Header and bits must change
 * together, since sizes are worked out from the header and kept in its biSizeImage.
 */
#include "tiff_dib_image.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

uint64_t dib_row_bytes(int64_t width, int bitCount)
{
    // The width cap keeps the product below within 64 bits for real depths. Rows end on a 4-byte
    // boundary: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so 32 bytes.
    if (width <= 0 || bitCount <= 0 || width > (int64_t(1) << 40))
        return 0;
    return ((static_cast<uint64_t>(bitCount) * static_cast<uint64_t>(width) + 31) / 32) * 4;
}

namespace {
// Eight pixels a step with AVX2: the 24 bytes are spread over the two halves
// of a register (12 in each), reversed three by three within each half and
// packed again. Each store writes 8 bytes past the 24 it makes, which the next
// step (or the plain loop at the end) writes again, so the steps stop 32 bytes
// before the end of `in` and `out`.
__attribute__((target("avx2"))) void swap_pixels3_avx2(const BYTE* __restrict in, BYTE* __restrict out,
                                                       size_t pixels)
{
    const __m256i spread = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i pack = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    const __m256i reverse = _mm256_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15, 2, 1, 0, 5, 4, 3, 8,
                                             7, 6, 11, 10, 9, 12, 13, 14, 15);
    size_t x = 0;
    // The byte shuffle works inside each 16-byte half, hence the spreading before it. With 16
    // pixels (48 bytes) the first step runs, the second would need 24 + 32 = 56 bytes, and the
    // plain loop does the last 8 pixels.
    for (; 3 * x + 32 <= 3 * pixels; x += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 3 * x));
        v = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, spread), reverse), pack);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 3 * x), v);
    }
    for (; x < pixels; ++x) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
    }
}

void swap_pixels3_plain(const BYTE* __restrict in, BYTE* __restrict out, size_t pixels)
{
    for (size_t x = 0; x < pixels; ++x) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
    }
}

bool has_avx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
}  // namespace

// `in` and `out` must not overlap, as both versions are compiled on that promise. The processor is
// asked once, on the first call.
void dib_swap_pixels3(const BYTE* in, BYTE* out, size_t pixels)
{
    static const bool avx2 = has_avx2();
    (avx2 ? swap_pixels3_avx2 : swap_pixels3_plain)(in, out, pixels);
}

uint64_t dib_image_bytes(int64_t width, int64_t height, int bitCount, uint64_t limit)
{
    uint64_t row = dib_row_bytes(width, bitCount);
    if (row == 0 || height <= 0 || row > limit)
        return 0;
    // Dividing avoids an overflowing product: with rows of 32 bytes and a limit of 100, 100 / 32 =
    // 3, so height 3 gives 96 and height 4 gives 0.
    if (static_cast<uint64_t>(height) > limit / row)
        return 0;
    return row * static_cast<uint64_t>(height);
}

namespace {

// The header followed by room for its colour table.
std::vector<BYTE> header_block(const BITMAPINFOHEADER& header)
{
    // Only the header is copied. The colour table, 4 bytes an entry, stays zero until GetDIBits
    // fills it; a one-bit image gets 8 bytes for it.
    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + 4 * static_cast<size_t>(tiffDibImage::colourCount(header)));
    std::memcpy(block.data(), &header, sizeof header);
    return block;
}

BITMAPINFOHEADER plain_header(int width, int height, int bitCount)
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biCompression = BI_RGB;
    return h;
}

// Rows of `from` in reverse order into `to` (both of rows of `stride` bytes);
// with `pixelBytes` 2 or 3, the bytes of each of the first `width` pixels of a
// row reversed as well. A row that `from` does not hold in full is zero in
// `to`, as is whatever `to` holds past the rows.
void turn_rows(const BYTE* from, size_t fromSize, BYTE* to, size_t toSize, size_t stride, size_t height, size_t width,
               int pixelBytes)
{
    // Limited to what fits in the stride. Three 24-bit pixels have a stride of 12: 9 bytes are
    // swapped and the 3 padding bytes copied unchanged.
    size_t pixels = pixelBytes ? std::min(width, stride / pixelBytes) : 0;
    size_t i = 0;
    for (; i < height && (i + 1) * stride <= toSize; ++i) {
        size_t at = (height - 1 - i) * stride;
        BYTE* out = to + i * stride;
        if (at + stride > fromSize) {
            std::memset(out, 0, stride);
            continue;
        }
        const BYTE* in = from + at;
        if (pixelBytes == 3) {
            dib_swap_pixels3(in, out, pixels);
            std::memcpy(out + 3 * pixels, in + 3 * pixels, stride - 3 * pixels);
        } else if (pixelBytes == 2) {
            for (size_t x = 0; x < pixels; ++x, in += 2, out += 2) {
                out[0] = in[1];
                out[1] = in[0];
            }
            // Both pointers have moved past the pixels by now, so this copies just the padding.
            std::memcpy(out, in, stride - 2 * pixels);
        } else {
            std::memcpy(out, in, stride);
        }
    }
    if (i * stride < toSize)
        std::memset(to + i * stride, 0, toSize - i * stride);
}

}  // namespace

tiffDibImage::tiffDibImage(HWND window) : m_window(window), m_dc(GetDC(window))
{
}

tiffDibImage::~tiffDibImage()
{
    if (m_dc)
        ReleaseDC(m_window, m_dc);
}

BITMAPINFOHEADER* tiffDibImage::header()
{
    return m_header.size() >= sizeof(BITMAPINFOHEADER) ? reinterpret_cast<BITMAPINFOHEADER*>(m_header.data())
                                                        : nullptr;
}

const BITMAPINFOHEADER* tiffDibImage::header() const
{
    return m_header.size() >= sizeof(BITMAPINFOHEADER)
               ? reinterpret_cast<const BITMAPINFOHEADER*>(m_header.data())
               : nullptr;
}

void tiffDibImage::setHeader(const BITMAPINFOHEADER& h)
{
    // Replaces the whole block, so pointers got from header() before this call are no longer
    // valid. The bits are left as they were.
    m_header = header_block(h);
}

unsigned tiffDibImage::colourCount(const BITMAPINFOHEADER& header)
{
    unsigned natural = header.biBitCount == 1 ? 2 : header.biBitCount == 4 ? 16 : header.biBitCount == 8 ? 256 : 0;
    // A 4-bit image that claims 1000 colours gets 16 and one that claims 5 keeps 5; a 24-bit image
    // has no table unless biClrUsed asks for one.
    if (header.biClrUsed != 0)
        // a table never needs more entries than the depth can index
        return header.biBitCount <= 8 ? std::min<unsigned>(header.biClrUsed, natural) : std::min<unsigned>(header.biClrUsed, 256);
    return natural;
}

unsigned tiffDibImage::getRowBytes() const
{
    const BITMAPINFOHEADER* h = header();
    return h ? static_cast<unsigned>(std::min<uint64_t>(dib_row_bytes(h->biWidth, h->biBitCount), UINT32_MAX)) : 0;
}

unsigned tiffDibImage::getImageSize()
{
    BITMAPINFOHEADER* h = header();
    if (!h)
        return 0;
    // A non-zero biSizeImage is returned as it stands, so code that changes the size or depth must
    // zero it first, as convertTo24 does.
    if (h->biSizeImage == 0)
        h->biSizeImage = static_cast<DWORD>(dib_image_bytes(h->biWidth, h->biHeight, h->biBitCount, tiff_max_image_bytes));
    return h->biSizeImage;
}

void tiffDibImage::turnOver(int swap)
{
    // The turned rows need a second buffer, because source and target rows must not overlap. If
    // turnedRows refuses, the bits stay unchanged.
    std::vector<BYTE> turned;
    if (turnedRows(m_bits.data(), m_bits.size(), swap, turned))
        m_bits.swap(turned);
}

bool tiffDibImage::turnedRows(const BYTE* from, size_t fromSize, int swap, std::vector<BYTE>& to)
{
    const BITMAPINFOHEADER* h = header();
    if (!h || h->biHeight <= 0)
        return false;
    size_t size = getImageSize();
    size_t stride = getRowBytes();
    if (stride == 0)
        return false;
    // Only rows that are there in full are moved; a short buffer leaves zeros.
    // Every byte of `to` is written, so the memory it holds is used as it is.
    to.resize(size);
    // The flag reads backwards: 0 reverses the bytes of 16 and 24-bit pixels as well as the row
    // order, any other value turns the rows only.
    int bytes = swap == 0 ? (h->biBitCount == 16 ? 2 : h->biBitCount == 24 ? 3 : 0) : 0;
    turn_rows(from, fromSize, to.data(), to.size(), stride, static_cast<size_t>(h->biHeight),
              static_cast<size_t>(std::max<LONG>(h->biWidth, 0)), bytes);
    return true;
}

int tiffDibImage::capture(int widthLimit, int heightLimit)
{
    RECT client{};
    if (!GetClientRect(m_window, &client))
        return 0;
    int width = std::abs(client.right - client.left);
    int height = std::abs(client.bottom - client.top);
    // A limit only shrinks the capture, and zero or less means none: a client area of 800 by 600
    // with limits 640 and 0 gives 640 by 600.
    if (widthLimit > 0 && widthLimit < width)
        width = widthLimit;
    if (heightLimit > 0 && heightLimit < height)
        height = heightLimit;
    if (dib_image_bytes(width, height, 24, tiff_max_image_bytes) == 0)
        return 0;

    HDC memory = CreateCompatibleDC(m_dc);
    HBITMAP bitmap = CreateCompatibleBitmap(m_dc, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, m_dc, 0, 0, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
    // before the reads below.
    SelectObject(memory, old);

    setHeader(plain_header(width, height, 24));
    auto* info = reinterpret_cast<BITMAPINFO*>(m_header.data());
    // Without a buffer this call only fills in the header, biSizeImage included, from which the
    // buffer is then sized.
    int ok = GetDIBits(m_dc, bitmap, 0, static_cast<UINT>(height), nullptr, info, DIB_RGB_COLORS);
    if (ok) {
        m_bits.assign(getImageSize(), 0);
        ok = GetDIBits(m_dc, bitmap, 0, static_cast<UINT>(height), m_bits.data(), info, DIB_RGB_COLORS);
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    if (!ok) {
        m_bits.clear();
        return 0;
    }
    // GetDIBits delivered bottom-up rows with blue first; this makes them top-down with red first.
    turnOver(0);
    return 1;
}

int tiffDibImage::buildFromRecord(const KvoImageRecord& record)
{
    setHeader(record.header);
    unsigned size = getImageSize();
    if (!record.bits || size == 0) {
        m_bits.clear();
        return 0;
    }
    // The copy of the record's rows is made turned over.
    turnedRows(record.bits, size, 0, m_bits);
    return 1;
}

int tiffDibImage::buildBilevelFromRecord(const KvoImageRecord& record)
{
    setHeader(record.header);
    // Emptied first because the conversion returns nothing: bits present afterwards are the sign
    // that it worked.
    m_bits.clear();
    const BITMAPINFOHEADER* h = header();
    unsigned size = getImageSize();
    if (!record.bits || size == 0 || h->biHeight <= 0)
        return 0;
    convertToBilevelFrom(record.bits, size, true);
    return m_bits.empty() ? 0 : 1;
}

void tiffDibImage::convertToBilevel()
{
    convertToBilevelFrom(m_bits.data(), m_bits.size(), false);
}

void tiffDibImage::convertToBilevelFrom(const BYTE* bits, size_t size, bool bottomUp)
{
    BITMAPINFOHEADER* h = header();
    if (!h || !bits || size == 0 || h->biWidth <= 0 || h->biHeight <= 0)
        return;
    // GetDIBits and CreateDIBitmap read whole rows.
    if (size < dib_image_bytes(h->biWidth, h->biHeight, h->biBitCount, tiff_max_image_bytes))
        return;
    // The device bitmap is made from top-down rows read as bottom-up ones, so
    // it holds the picture upside down and GetDIBits gives top-down rows back.
    // Bottom-up rows give that bitmap when they are read as top-down ones.
    std::vector<BYTE> info = m_header;
    // The sign of the height is changed in a copy, so m_header keeps the positive height that the
    // bitmaps below are made with.
    auto* given = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    if (bottomUp)
        given->biHeight = -given->biHeight;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBitmap(screen, given, CBM_INIT, bits, reinterpret_cast<const BITMAPINFO*>(info.data()),
                                    DIB_RGB_COLORS);
    if (colour) {
        HBITMAP mono = CreateBitmap(h->biWidth, h->biHeight, 1, 1, nullptr);
        HDC from = CreateCompatibleDC(screen);
        HDC to = CreateCompatibleDC(screen);
        HGDIOBJ oldFrom = SelectObject(from, colour);
        HGDIOBJ oldTo = SelectObject(to, mono);
        // Copying colour to monochrome, GDI sets pixels equal to the source's background colour,
        // white by default, to 1 and the others to 0. There is no threshold or dithering: even a
        // very light grey turns black.
        BitBlt(to, 0, 0, h->biWidth, h->biHeight, from, 0, 0, SRCCOPY);
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
        DeleteDC(from);
        DeleteDC(to);
        // Replaces m_header and m_bits, so `h`, and `bits` when it came from convertToBilevel,
        // must not be used after this. The mono bitmap is already out of its device context, as
        // GetDIBits needs.
        rebuildFrom(mono);
        DeleteObject(mono);
        DeleteObject(colour);
    }
    ReleaseDC(nullptr, screen);
}

int tiffDibImage::rebuildFrom(HBITMAP bitmap)
{
    BITMAP bm{};
    if (!GetObject(bitmap, sizeof bm, &bm))
        return 0;
    int depth = bm.bmPlanes * bm.bmBitsPixel;
    // Rounds up to a depth a bitmap header can carry: 2 becomes 4, and 16 or 32 become 24, which
    // needs no colour table.
    int bitCount = depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
    m_header.clear();
    m_bits.clear();
    setHeader(plain_header(bm.bmWidth, bm.bmHeight, bitCount));
    HDC screen = GetDC(nullptr);
    auto* info = reinterpret_cast<BITMAPINFO*>(m_header.data());
    int ok = GetDIBits(screen, bitmap, 0, static_cast<UINT>(bm.bmHeight), nullptr, info, DIB_RGB_COLORS);
    if (ok) {
        m_bits.assign(getImageSize(), 0);
        ok = GetDIBits(screen, bitmap, 0, static_cast<UINT>(bm.bmHeight), m_bits.data(), info, DIB_RGB_COLORS);
    }
    ReleaseDC(nullptr, screen);
    if (!ok)
        m_bits.clear();
    return ok ? 1 : 0;
}

int tiffDibImage::convertTo24(const LOGPALETTE* palette)
{
    BITMAPINFOHEADER* h = header();
    if (!h)
        return 0;
    int depth = h->biBitCount;
    uint64_t in_stride = dib_row_bytes(h->biWidth, depth);
    uint64_t out_size = dib_image_bytes(h->biWidth, h->biHeight, 24, tiff_max_image_bytes);
    // The bits must cover every source row, since the loop reads them unchecked. On refusal they
    // are dropped, so a failed call loses the image.
    bool usable = palette && (depth == 1 || depth == 4 || depth == 8) && out_size != 0 &&
                  m_bits.size() >= in_stride * static_cast<uint64_t>(h->biHeight);
    if (!usable) {
        m_bits.clear();
        return 0;
    }
    size_t width = static_cast<size_t>(h->biWidth);
    size_t height = static_cast<size_t>(h->biHeight);
    size_t out_stride = dib_row_bytes(h->biWidth, 24);
    const PALETTEENTRY* entries = palette->palPalEntry;
    unsigned count = palette->palNumEntries;
    std::vector<BYTE> out(out_size, 0);
    for (size_t y = 0; y < height; ++y) {
        const BYTE* in = &m_bits[y * in_stride];
        BYTE* row = &out[y * out_stride];
        for (size_t x = 0; x < width; ++x) {
            // The leftmost pixel sits in the highest bits: the 4-bit byte 0xA3 holds index 10,
            // then 3, and one-bit pixel 10 is bit 5 of byte 1.
            unsigned index;
            if (depth == 8)
                index = in[x];
            else if (depth == 4)
                index = x % 2 ? in[x / 2] & 0x0F : in[x / 2] >> 4;
            else
                index = (in[x / 8] >> (7 - x % 8)) & 1;
            // An index past the end of the palette becomes black.
            PALETTEENTRY e = index < count ? entries[index] : PALETTEENTRY{0, 0, 0, 0};
            row[3 * x] = e.peBlue;
            row[3 * x + 1] = e.peGreen;
            row[3 * x + 2] = e.peRed;
        }
    }
    h->biBitCount = 24;
    h->biSizeImage = 0;
    m_bits.swap(out);
    return 1;
}

void tiffDibImage::invertBilevel()
{
    const BITMAPINFOHEADER* h = header();
    if (!h || h->biBitCount != 1 || h->biWidth <= 0 || h->biHeight <= 0)
        return;
    size_t stride = getRowBytes();
    // Whole padding bytes are left alone, but spare bits in the last used byte flip too: width 10
    // has a stride of 4, inverts 2 bytes and so flips bits 10 to 15 of the row.
    size_t used = (static_cast<size_t>(h->biWidth) + 7) / 8;
    for (size_t row = 0; row + stride <= m_bits.size(); row += stride)
        for (size_t i = 0; i < used; ++i)
            m_bits[row + i] = static_cast<BYTE>(~m_bits[row + i]);
}

tiffWrapImage::tiffWrapImage(std::vector<BYTE>& header, std::vector<BYTE>& bits)
    : tiffDibImage(nullptr), m_ownerHeader(header), m_ownerBits(bits)
{
    // The owner's vectors are borrowed by swapping, without a copy, and stay empty until the
    // destructor swaps the result back. They must outlive this object, and the owner can read them
    // only after it is gone.
    m_header.swap(header);
    m_bits.swap(bits);
}

tiffWrapImage::~tiffWrapImage()
{
    m_ownerHeader.swap(m_header);
    m_ownerBits.swap(m_bits);
}

int tiffWrapImage::wrapAndConvert(int convert, const LOGPALETTE* palette)
{
    if (convert && !convertTo24(palette))
        return 0;
    // convertTo24 already writes blue first, so after it the non-zero flag turns rows only.
    // Without conversion the 0 also swaps 16 and 24-bit pixels.
    turnOver(convert);
    return 1;
}
