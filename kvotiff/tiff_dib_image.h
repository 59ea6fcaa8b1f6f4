#pragma once
// Device-independent bitmaps as the TIFF add-in moves them between the host
// (bottom-up rows, blue-green-red, rows padded to 32 bits) and TIFF files
// (top-down rows, red-green-blue): sizes, turning over, capture of a window,
// building from a view's image record, conversion to bilevel and to 24 bits
// through a palette, inversion of bilevel rows. Drawing goes through GDI.

#include "kvo_host_interfaces.h"
#include "win32_gdi.h"

#include <cstdint>
#include <vector>

// Byte sizes of a device-independent bitmap, computed without overflow; 0 for
// a width, height or bit count that gives no image or more than `limit` bytes.
uint64_t dib_row_bytes(int64_t width, int bitCount);
uint64_t dib_image_bytes(int64_t width, int64_t height, int bitCount, uint64_t limit);

// The first and third byte of each 3-byte pixel exchanged, `in` to `out`
// (which do not overlap): red-green-blue to blue-green-red and back.
void dib_swap_pixels3(const BYTE* in, BYTE* out, size_t pixels);

// The largest image the add-in holds at once.
constexpr uint64_t tiff_max_image_bytes = 512ull * 1024 * 1024;

class tiffDibImage {
public:
    virtual ~tiffDibImage();
    tiffDibImage(const tiffDibImage&) = delete;
    tiffDibImage& operator=(const tiffDibImage&) = delete;

    // The header (followed by its colour table), or null when there is none.
    BITMAPINFOHEADER* header();
    const BITMAPINFOHEADER* header() const;
    BYTE* bits() { return m_bits.empty() ? nullptr : m_bits.data(); }
    size_t bitsHeld() const { return m_bits.size(); }

    // The header's image size; when 0, the size from width, height and bit
    // count, then stored in the header.
    unsigned getImageSize();
    static unsigned getHeaderSize() { return sizeof(BITMAPINFOHEADER); }
    unsigned getRowBytes() const;
    // Entries of the colour table: the used-colours field, else 2, 16 or 256
    // for 1, 4 or 8 bits a pixel, else 0.
    static unsigned colourCount(const BITMAPINFOHEADER& header);

    // Rows in reverse order; with swap 0 also the bytes of every 16-bit pixel
    // swapped, and the first and third byte of every 24-bit pixel.
    void turnOver(int swap);
    // The window's client area (limits of 0: none), top-down red-green-blue.
    int capture(int widthLimit, int heightLimit);
    // Header and rows copied from a view's record, then turned top-down RGB.
    int buildFromRecord(const KvoImageRecord& record);
    // One bit a pixel: 1 where the pixel is white, 0 elsewhere.
    void convertToBilevel();
    // The two steps at once, for a bilevel save: the record's rows are
    // converted where they lie, as GDI takes them (bottom-up), without a
    // turned copy of the colour image; they give the rows buildFromRecord and
    // convertToBilevel give, and the record is left as it was. 0 when no
    // bilevel rows result.
    int buildBilevelFromRecord(const KvoImageRecord& record);
    // 24 bits a pixel (blue, green, red) from 1, 4 or 8 bits through the
    // palette; other depths: rows dropped, answer 0.
    int convertTo24(const LOGPALETTE* palette);
    void invertBilevel();

    std::vector<BYTE>& headerBlock() { return m_header; }
    std::vector<BYTE>& rows() { return m_bits; }

protected:
    explicit tiffDibImage(HWND window);
    // `to` := the image size's bytes of `from` turned over as turnOver does
    // (false, `to` untouched, without a header or rows to turn).
    bool turnedRows(const BYTE* from, size_t fromSize, int swap, std::vector<BYTE>& to);
    int rebuildFrom(HBITMAP bitmap);
    // convertToBilevel of the rows at `bits` (`size` bytes) with this header,
    // top-down (the image's own order) or bottom-up (a view's record).
    void convertToBilevelFrom(const BYTE* bits, size_t size, bool bottomUp);
    void setHeader(const BITMAPINFOHEADER& header);

    std::vector<BYTE> m_header;  // BITMAPINFOHEADER, then the colour table
    std::vector<BYTE> m_bits;
    HWND m_window = nullptr;
    HDC m_dc = nullptr;
};

// An image made on a window (the view's), or on none (a band); it owns its
// header and rows.
class tiffCaptureImage : public tiffDibImage {
public:
    explicit tiffCaptureImage(HWND window = nullptr) : tiffDibImage(window) {}
};

// An image over a header and rows that belong to someone else: they are moved
// in at construction and handed back, as changed, at destruction.
class tiffWrapImage : public tiffDibImage {
public:
    tiffWrapImage(std::vector<BYTE>& header, std::vector<BYTE>& bits);
    ~tiffWrapImage() override;

    // With convert set, 24 bits through the palette (0 when that fails); then
    // turned over, swapping pixel bytes only when nothing was converted.
    int wrapAndConvert(int convert, const LOGPALETTE* palette);

private:
    std::vector<BYTE>& m_ownerHeader;
    std::vector<BYTE>& m_ownerBits;
};
