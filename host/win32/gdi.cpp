#include "win32_gdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const COLORREF white = RGB(255, 255, 255);
const COLORREF black = RGB(0, 0, 0);

// Pixels as COLORREF values, top row first; a monochrome surface holds only
// black and white.
struct surface {
    int width = 0;
    int height = 0;
    int bpp = 24;
    std::vector<COLORREF> px;

    void resize(int w, int h, int bits, COLORREF fill)
    {
        width = std::max(w, 0);
        height = std::max(h, 0);
        bpp = bits;
        px.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
    }
    COLORREF at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
    void set(int x, int y, COLORREF c) { px[static_cast<size_t>(y) * width + x] = c; }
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

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    if (!dc || width < 0 || height < 0)
        return nullptr;
    int bpp = dc->memory && dc->selected ? dc->selected->s.bpp : 24;
    auto* bm = new HBITMAP__;
    bm->s.resize(width, height, bpp, black);
    ++live;
    return bm;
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
    for (int j = 0; j < height; ++j) {
        int ty = y + j, fy = sy + j;
        if (ty < 0 || ty >= to->height || fy < 0 || fy >= from->height)
            continue;
        for (int i = 0; i < width; ++i) {
            int tx = x + i, fx = sx + i;
            if (tx < 0 || tx >= to->width || fx < 0 || fx >= from->width)
                continue;
            COLORREF c = from->at(fx, fy);
            if (to->bpp == 1 && from->bpp != 1)
                c = c == source->background ? white : black;
            to->set(tx, ty, c);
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
    HBITMAP bm = CreateCompatibleBitmap(dc, width, height);
    if (!bm || !(init & CBM_INIT))
        return bm;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int in_bits = h.biBitCount;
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

COLORREF GetWindowPixel(HWND window, int x, int y)
{
    if (window && x >= 0 && y >= 0 && x < window->client.width && y < window->client.height)
        return window->client.at(x, y);
    return 0;
}

int gdi_live_objects()
{
    return live;
}
