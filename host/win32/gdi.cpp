#include "win32_gdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <unistd.h>
#include <vector>

namespace {

const COLORREF white = RGB(255, 255, 255);
const COLORREF black = RGB(0, 0, 0);

// Pixel memory of surfaces. Surfaces of big images come and go with every
// conversion of one (a device bitmap made from a view's image or band and
// deleted after); as a display driver keeps its memory, the last two large
// blocks given back are kept for the next large surfaces they hold (a whole
// image's and a band's, when both kinds of conversion take turns), instead of
// new pages from the system (which are cleared first) every time.
const size_t large_block = 1u << 20;
const int kept_blocks = 2;

// Left to the end of the process (no destructor), so that a surface released
// late in the process's exit still finds them. The most recent first.
struct kept_block {
    BYTE* data;
    size_t bytes;
} kept[kept_blocks] = {};

struct block_release {
    size_t bytes = 0;
    void operator()(BYTE* data) const
    {
        if (bytes < large_block) {
            delete[] data;
            return;
        }
        delete[] kept[kept_blocks - 1].data;
        for (int i = kept_blocks - 1; i > 0; --i)
            kept[i] = kept[i - 1];
        kept[0] = {data, bytes};
    }
};

std::unique_ptr<BYTE[], block_release> surface_block(size_t bytes)
{
    // A kept block serves a surface that uses at least half of it.
    for (int i = 0; i < kept_blocks && bytes >= large_block; ++i)
        if (kept[i].data && bytes <= kept[i].bytes && kept[i].bytes / 2 <= bytes) {
            std::unique_ptr<BYTE[], block_release> block(kept[i].data, block_release{kept[i].bytes});
            for (int j = i; j + 1 < kept_blocks; ++j)
                kept[j] = kept[j + 1];
            kept[kept_blocks - 1] = {nullptr, 0};
            return block;
        }
    return std::unique_ptr<BYTE[], block_release>(AllocateImageRows(bytes), block_release{bytes});
}

// Pixels in rows, top row first, as the transfers want them: a colour surface
// holds blue, green and red bytes a pixel, a monochrome one a bit a pixel
// (1 for white, the first pixel in the high bit; bits past the width stay 0).
struct surface {
    int width = 0;
    int height = 0;
    int bpp = 24;
    size_t stride = 0;
    std::unique_ptr<BYTE[], block_release> data;

    // With `initialise` false the rows are left for the caller to write in
    // full (no pass over memory that is written again at once).
    void resize(int w, int h, int bits, COLORREF fill, bool initialise = true)
    {
        width = std::max(w, 0);
        height = std::max(h, 0);
        bpp = bits;
        stride = bpp == 1 ? (static_cast<size_t>(width) + 7) / 8 : static_cast<size_t>(width) * 3;
        size_t bytes = stride * static_cast<size_t>(height);
        data.reset();
        data = surface_block(bytes);
        if (!initialise)
            return;
        if (bpp == 1) {
            std::memset(data.get(), 0, bytes);
            if (fill == RGB(255, 255, 255))
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        set(x, y, fill);
        } else if (fill == RGB(0, 0, 0)) {
            std::memset(data.get(), 0, bytes);
        } else {
            for (size_t i = 0; i + 3 <= bytes; i += 3) {
                data[i] = GetBValue(fill);
                data[i + 1] = GetGValue(fill);
                data[i + 2] = GetRValue(fill);
            }
        }
    }
    BYTE* row(int y) { return data.get() + static_cast<size_t>(y) * stride; }
    const BYTE* row(int y) const { return data.get() + static_cast<size_t>(y) * stride; }
    COLORREF at(int x, int y) const
    {
        const BYTE* r = row(y);
        if (bpp == 1)
            return (r[x / 8] >> (7 - x % 8)) & 1 ? RGB(255, 255, 255) : RGB(0, 0, 0);
        const BYTE* p = r + 3 * static_cast<size_t>(x);
        return RGB(p[2], p[1], p[0]);
    }
    void set(int x, int y, COLORREF c)
    {
        BYTE* r = row(y);
        if (bpp == 1) {
            BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
            r[x / 8] = c == RGB(255, 255, 255) ? r[x / 8] | bit : r[x / 8] & ~bit;
            return;
        }
        BYTE* p = r + 3 * static_cast<size_t>(x);
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
    }
};

int live = 0;

size_t dib_row_bytes(long width, int bits)
{
    return ((static_cast<size_t>(bits) * static_cast<size_t>(width) + 31) / 32) * 4;
}

bool is_white(COLORREF c)
{
    // Nearest of black and white, for colour written into one bit.
    return GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11 >= 128 * 100;
}

// Sixteen pixels (48 bytes) a step: `groups` steps from `p`, each giving two
// bytes of a monochrome row at `out`, a bit a pixel (the first in the high
// bit): 1 where the pixel's blue, green and red bytes are `b`, `g` and `r`.
void match_pixels16(const BYTE* p, int groups, BYTE b, BYTE g, BYTE r, BYTE* out)
{
#if defined(__SSE2__)
    // Bit j of a 12-bit index says whether byte j of four pixels matched; the
    // entry has a bit for each pixel whose three bytes did, the first high.
    static const auto nibbles = [] {
        struct table {
            BYTE bits[4096];
        } t{};
        for (unsigned m = 0; m < 4096; ++m)
            for (unsigned k = 0; k < 4; ++k)
                if (((m >> (3 * k)) & 7) == 7)
                    t.bits[m] |= static_cast<BYTE>(8 >> k);
        return t;
    }();
    BYTE pattern[48];
    for (int i = 0; i < 48; i += 3) {
        pattern[i] = b;
        pattern[i + 1] = g;
        pattern[i + 2] = r;
    }
    const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern));
    const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern + 16));
    const __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern + 32));
    for (int n = 0; n < groups; ++n, p += 48, out += 2) {
        auto matched = [&](int at, __m128i want) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
            return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, want))));
        };
        uint64_t m = matched(0, p0) | matched(16, p1) << 16 | matched(32, p2) << 32;
        out[0] = static_cast<BYTE>(nibbles.bits[m & 0xFFF] << 4 | nibbles.bits[(m >> 12) & 0xFFF]);
        out[1] = static_cast<BYTE>(nibbles.bits[(m >> 24) & 0xFFF] << 4 | nibbles.bits[(m >> 36) & 0xFFF]);
    }
#else
    for (int n = 0; n < 16 * groups; ++n, p += 3) {
        BYTE bit = static_cast<BYTE>(0x80 >> (n % 8));
        if (p[0] == b && p[1] == g && p[2] == r)
            out[n / 8] |= bit;
        else
            out[n / 8] &= static_cast<BYTE>(~bit);
    }
#endif
}

}  // namespace

struct HWND__ {
    surface client;
};

struct HBITMAP__ {
    surface s;
    HDC__* selected_in = nullptr;
};

struct HDC__ {
    HWND__* window = nullptr;  // a window's context
    bool memory = false;       // a memory context; else the screen when no window
    HBITMAP__* selected = nullptr;
    HBITMAP__* stock = nullptr;  // the 1 x 1 monochrome bitmap of a new memory context
    COLORREF background = white;
};

namespace {
surface* surface_of(HDC dc)
{
    if (!dc)
        return nullptr;
    if (dc->window)
        return &dc->window->client;
    if (dc->memory && dc->selected)
        return &dc->selected->s;
    return nullptr;
}
}  // namespace

BOOL GetClientRect(HWND window, RECT* rect)
{
    if (!window || !rect)
        return FALSE;
    rect->left = 0;
    rect->top = 0;
    rect->right = window->client.width;
    rect->bottom = window->client.height;
    return TRUE;
}

HDC GetDC(HWND window)
{
    auto* dc = new HDC__;
    dc->window = window;
    ++live;
    return dc;
}

int ReleaseDC(HWND, HDC dc)
{
    if (!dc || dc->memory)
        return 0;
    delete dc;
    --live;
    return 1;
}

HDC CreateCompatibleDC(HDC)
{
    auto* dc = new HDC__;
    dc->memory = true;
    dc->stock = new HBITMAP__;
    dc->stock->s.resize(1, 1, 1, black);
    dc->stock->selected_in = dc;
    dc->selected = dc->stock;
    ++live;
    return dc;
}

BOOL DeleteDC(HDC dc)
{
    if (!dc || !dc->memory)
        return FALSE;
    if (dc->selected && dc->selected != dc->stock)
        dc->selected->selected_in = nullptr;
    delete dc->stock;
    delete dc;
    --live;
    return TRUE;
}

namespace {
HBITMAP compatible_bitmap(HDC dc, int width, int height, bool initialise)
{
    if (!dc || width < 0 || height < 0)
        return nullptr;
    int bpp = dc->memory && dc->selected ? dc->selected->s.bpp : 24;
    auto* bm = new HBITMAP__;
    bm->s.resize(width, height, bpp, black, initialise);
    ++live;
    return bm;
}
}  // namespace

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    return compatible_bitmap(dc, width, height, true);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (width < 0 || height < 0)
        return nullptr;
    int bpp = planes * bitsPerPixel == 1 ? 1 : 24;
    auto* bm = new HBITMAP__;
    bm->s.resize(width, height, bpp, black);
    if (bits && bpp == 1) {
        // Device-dependent monochrome rows: top row first, padded to 16 bits.
        const auto* in = static_cast<const BYTE*>(bits);
        size_t stride = ((static_cast<size_t>(width) + 15) / 16) * 2;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bm->s.set(x, y, (in[y * stride + x / 8] >> (7 - x % 8)) & 1 ? white : black);
    }
    ++live;
    return bm;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    auto* bm = static_cast<HBITMAP__*>(object);
    if (!dc || !dc->memory || !bm || (bm->selected_in && bm->selected_in != dc))
        return nullptr;
    HBITMAP__* old = dc->selected;
    if (old)
        old->selected_in = nullptr;
    dc->selected = bm;
    bm->selected_in = dc;
    return old;
}

BOOL DeleteObject(HGDIOBJ object)
{
    auto* bm = static_cast<HBITMAP__*>(object);
    if (!bm || bm->selected_in)  // GDI refuses to delete a selected bitmap
        return FALSE;
    delete bm;
    --live;
    return TRUE;
}

int GetObject(HGDIOBJ object, int size, void* out)
{
    auto* bm = static_cast<HBITMAP__*>(object);
    if (!bm || !out || size < static_cast<int>(sizeof(BITMAP)))
        return 0;
    BITMAP info{};
    info.bmType = 0;
    info.bmWidth = bm->s.width;
    info.bmHeight = bm->s.height;
    info.bmWidthBytes = static_cast<LONG>(((static_cast<size_t>(bm->s.width) * bm->s.bpp + 15) / 16) * 2);
    info.bmPlanes = 1;
    info.bmBitsPixel = static_cast<WORD>(bm->s.bpp);
    info.bmBits = nullptr;
    std::memcpy(out, &info, sizeof info);
    return static_cast<int>(sizeof(BITMAP));
}

COLORREF SetBkColor(HDC dc, COLORREF colour)
{
    if (!dc)
        return 0;
    COLORREF old = dc->background;
    dc->background = colour;
    return old;
}

COLORREF GetBkColor(HDC dc)
{
    return dc ? dc->background : 0;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop)
{
    surface* to = surface_of(dest);
    const surface* from = surface_of(source);
    if (rop != SRCCOPY || !to || !from)
        return FALSE;
    // The columns that lie inside both surfaces.
    int first = std::max({0, -x, -sx});
    int last = std::min({width, to->width - x, from->width - sx});
    if (first >= last)
        return TRUE;
    const COLORREF background = source->background;
    const BYTE bb = GetBValue(background), bg = GetGValue(background), br = GetRValue(background);
    for (int j = 0; j < height; ++j) {
        int ty = y + j, fy = sy + j;
        if (ty < 0 || ty >= to->height || fy < 0 || fy >= from->height)
            continue;
        if (to->bpp == 24 && from->bpp == 24) {
            std::memcpy(to->row(ty) + 3 * static_cast<size_t>(x + first),
                        from->row(fy) + 3 * static_cast<size_t>(sx + first), 3 * static_cast<size_t>(last - first));
        } else if (to->bpp == 1 && from->bpp == 24) {
            // Colour into monochrome: the source context's background colour
            // becomes 1, every other colour 0.
            const BYTE* p = from->row(fy) + 3 * static_cast<size_t>(sx + first);
            BYTE* out = to->row(ty);
            int i = first;
            // Whole bytes of eight pixels at a time where the target starts one
            // (sixteen at a time where the processor compares them at once).
            if ((x + i) % 8 == 0) {
                BYTE* byte = out + (x + i) / 8;
                int sixteens = (last - i) / 16;
                match_pixels16(p, sixteens, bb, bg, br, byte);
                i += 16 * sixteens;
                p += 48 * static_cast<size_t>(sixteens);
                byte += 2 * static_cast<size_t>(sixteens);
                for (; i + 8 <= last; i += 8, p += 24) {
                    unsigned bits = 0;
                    for (int k = 0; k < 8; ++k) {
                        const BYTE* q = p + 3 * k;
                        bits = (bits << 1) | static_cast<unsigned>(q[0] == bb && q[1] == bg && q[2] == br);
                    }
                    *byte++ = static_cast<BYTE>(bits);
                }
            }
            for (; i < last; ++i, p += 3) {
                int tx = x + i;
                BYTE bit = static_cast<BYTE>(0x80 >> (tx % 8));
                if (p[0] == bb && p[1] == bg && p[2] == br)
                    out[tx / 8] |= bit;
                else
                    out[tx / 8] &= static_cast<BYTE>(~bit);
            }
        } else {
            for (int i = first; i < last; ++i)
                to->set(x + i, ty, from->at(sx + i, fy));
        }
    }
    return TRUE;
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, void* bits, BITMAPINFO* info,
              UINT)
{
    if (!dc || !bitmap || !info)
        return 0;
    const surface& s = bitmap->s;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    if (!bits && h.biBitCount == 0) {
        h.biWidth = s.width;
        h.biHeight = s.height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(s.bpp);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(dib_row_bytes(s.width, s.bpp) * s.height);
        return 1;
    }
    int out_bits = h.biBitCount;
    if (out_bits != 1 && out_bits != 24)
        return 0;
    bool top_down = h.biHeight < 0;
    h.biWidth = s.width;
    h.biHeight = top_down ? -s.height : s.height;
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    size_t stride = dib_row_bytes(s.width, out_bits);
    h.biSizeImage = static_cast<DWORD>(stride * s.height);
    if (out_bits == 1) {
        RGBQUAD* table = info->bmiColors;
        table[0] = RGBQUAD{0, 0, 0, 0};
        table[1] = RGBQUAD{255, 255, 255, 0};
    }
    if (!bits)
        return 1;
    auto* out = static_cast<BYTE*>(bits);
    int done = 0;
    for (UINT line = startScan; line < startScan + scanLines && line < static_cast<UINT>(s.height); ++line) {
        int y = top_down ? static_cast<int>(line) : s.height - 1 - static_cast<int>(line);
        BYTE* row = out + (line - startScan) * stride;
        std::memset(row, 0, stride);
        if (out_bits == s.bpp) {
            std::memcpy(row, s.row(y), s.stride);
        } else {
            for (int x = 0; x < s.width; ++x) {
                COLORREF c = s.at(x, y);
                if (out_bits == 1) {
                    if (is_white(c))
                        row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
                } else {
                    row[3 * x] = GetBValue(c);
                    row[3 * x + 1] = GetGValue(c);
                    row[3 * x + 2] = GetRValue(c);
                }
            }
        }
        ++done;
    }
    return done;
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT)
{
    if (!dc || !header || header->biWidth < 0)
        return nullptr;
    if ((init & CBM_INIT) && (!bits || !info))
        return nullptr;
    int width = header->biWidth;
    int height = std::abs(header->biHeight);
    // 24-bit rows into a colour bitmap are copied whole and fill it.
    const BITMAPINFOHEADER& h = info ? info->bmiHeader : *header;
    int in_bits = h.biBitCount;
    bool whole_rows = (init & CBM_INIT) && in_bits == 24 && h.biWidth >= width &&
                      !(dc->memory && dc->selected && dc->selected->s.bpp == 1);
    HBITMAP bm = compatible_bitmap(dc, width, height, !whole_rows);
    if (!bm || !(init & CBM_INIT))
        return bm;
    if (in_bits != 1 && in_bits != 4 && in_bits != 8 && in_bits != 24 && in_bits != 32) {
        DeleteObject(bm);
        return nullptr;
    }
    const RGBQUAD* table = info->bmiColors;
    DWORD colours = h.biClrUsed ? h.biClrUsed : (in_bits <= 8 ? 1u << in_bits : 0u);
    size_t stride = dib_row_bytes(h.biWidth, in_bits);
    const auto* in = static_cast<const BYTE*>(bits);
    bool top_down = h.biHeight < 0;
    surface& s = bm->s;
    for (int line = 0; line < height; ++line) {
        int y = top_down ? line : height - 1 - line;
        const BYTE* row = in + static_cast<size_t>(line) * stride;
        if (whole_rows) {
            std::memcpy(s.row(y), row, s.stride);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            COLORREF c;
            if (in_bits <= 8) {
                unsigned index;
                if (in_bits == 8)
                    index = row[x];
                else if (in_bits == 4)
                    index = x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
                else
                    index = (row[x / 8] >> (7 - x % 8)) & 1;
                RGBQUAD q = index < colours ? table[index] : RGBQUAD{0, 0, 0, 0};
                c = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
            } else {
                size_t n = static_cast<size_t>(in_bits / 8) * x;
                c = RGB(row[n + 2], row[n + 1], row[n]);
            }
            if (s.bpp == 1)
                c = is_white(c) ? white : black;
            s.set(x, y, c);
        }
    }
    return bm;
}

HWND CreateImageWindow(int width, int height, COLORREF background)
{
    auto* w = new HWND__;
    w->client.resize(width, height, 24, background);
    ++live;
    return w;
}

BOOL DestroyWindow(HWND window)
{
    if (!window)
        return FALSE;
    delete window;
    --live;
    return TRUE;
}

void SetWindowPixel(HWND window, int x, int y, COLORREF colour)
{
    if (window && x >= 0 && y >= 0 && x < window->client.width && y < window->client.height)
        window->client.set(x, y, colour);
}

BOOL GetWindowRows(HWND window, int firstRow, int rowCount, BYTE* bits)
{
    if (!window || !bits || firstRow < 0 || rowCount < 0 || firstRow + rowCount > window->client.height)
        return FALSE;
    const surface& s = window->client;
    size_t stride = dib_row_bytes(s.width, 24);
    for (int i = 0; i < rowCount; ++i) {
        BYTE* row = bits + static_cast<size_t>(i) * stride;
        std::memcpy(row, s.row(firstRow + rowCount - 1 - i), s.stride);
        std::memset(row + s.stride, 0, stride - s.stride);
    }
    return TRUE;
}

COLORREF GetWindowPixel(HWND window, int x, int y)
{
    if (window && x >= 0 && y >= 0 && x < window->client.width && y < window->client.height)
        return window->client.at(x, y);
    return 0;
}

BYTE* AllocateImageRows(size_t bytes)
{
    const size_t large = 4u << 20;
    BYTE* rows = new BYTE[bytes];
    if (bytes >= large) {
        uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        uintptr_t first = (reinterpret_cast<uintptr_t>(rows) + page - 1) & ~(page - 1);
        uintptr_t last = (reinterpret_cast<uintptr_t>(rows) + bytes) & ~(page - 1);
        if (last > first)
            madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // advice: failure is harmless
    }
    return rows;
}

int gdi_live_objects()
{
    return live;
}
