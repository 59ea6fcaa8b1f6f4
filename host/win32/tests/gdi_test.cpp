#include "win32_gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(Gdi, CapturesAWindowAsBottomUpBgrRows)
{
    HWND w = CreateImageWindow(3, 2);
    SetWindowPixel(w, 0, 0, RGB(10, 20, 30));
    SetWindowPixel(w, 2, 1, RGB(1, 2, 3));
    HDC wdc = GetDC(w);
    HDC mem = CreateCompatibleDC(wdc);
    HBITMAP bm = CreateCompatibleBitmap(wdc, 3, 2);
    HGDIOBJ old = SelectObject(mem, bm);
    ASSERT_TRUE(BitBlt(mem, 0, 0, 3, 2, wdc, 0, 0, SRCCOPY));
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    ASSERT_TRUE(GetDIBits(wdc, bm, 0, 2, nullptr, &info, DIB_RGB_COLORS));
    EXPECT_EQ(info.bmiHeader.biSizeImage, 24u);
    std::vector<BYTE> rows(24);
    EXPECT_EQ(GetDIBits(wdc, bm, 0, 2, rows.data(), &info, DIB_RGB_COLORS), 2);
    // bottom row first: pixel (2,1) is the third pixel of the first DIB row
    EXPECT_EQ(rows[6], 3);
    EXPECT_EQ(rows[7], 2);
    EXPECT_EQ(rows[8], 1);
    // top row second, blue first
    EXPECT_EQ(rows[12], 30);
    EXPECT_EQ(rows[14], 10);
    EXPECT_FALSE(DeleteObject(bm)) << "a selected bitmap must not be deleted";
    SelectObject(mem, old);
    EXPECT_TRUE(DeleteObject(bm));
    DeleteDC(mem);
    ReleaseDC(w, wdc);
    DestroyWindow(w);
    EXPECT_EQ(gdi_live_objects(), 0);
}

// Copies `colour` into `mono` at column `x` between two memory contexts, the
// source's background colour set to `background`.
void blit_into_mono(HDC screen, HBITMAP colour, HBITMAP mono, int x, int width, int height, COLORREF background)
{
    HDC a = CreateCompatibleDC(screen), b = CreateCompatibleDC(screen);
    SetBkColor(a, background);
    HGDIOBJ oa = SelectObject(a, colour), ob = SelectObject(b, mono);
    EXPECT_TRUE(BitBlt(b, x, 0, width, height, a, 0, 0, SRCCOPY));
    SelectObject(a, oa);
    SelectObject(b, ob);
    DeleteDC(a);
    DeleteDC(b);
}

TEST(Gdi, ColourToMonochromeKeepsOnlyTheBackgroundAsOne)
{
    // A 24-bit DIB, 2 x 1: white then pale grey.
    BITMAPINFO info{};
    info.bmiHeader = {40, 2, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    BYTE rows[8] = {255, 255, 255, 250, 250, 250, 0, 0};
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, rows, &info, DIB_RGB_COLORS);
    ASSERT_NE(colour, nullptr);
    HBITMAP mono = CreateBitmap(2, 1, 1, 1, nullptr);
    HDC a = CreateCompatibleDC(screen), b = CreateCompatibleDC(screen);
    HGDIOBJ oa = SelectObject(a, colour), ob = SelectObject(b, mono);
    BitBlt(b, 0, 0, 2, 1, a, 0, 0, SRCCOPY);
    SelectObject(a, oa);
    SelectObject(b, ob);
    BITMAP bm{};
    ASSERT_EQ(GetObject(mono, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[2];
    } out{};
    out.h = {40, 2, 1, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    BYTE bits[4] = {};
    EXPECT_EQ(GetDIBits(screen, mono, 0, 1, bits, reinterpret_cast<BITMAPINFO*>(&out), DIB_RGB_COLORS), 1);
    EXPECT_EQ(bits[0], 0x80);  // white is 1, the grey is 0
    EXPECT_EQ(out.c[1].rgbRed, 255);
    DeleteObject(colour);
    DeleteObject(mono);
    DeleteDC(a);
    DeleteDC(b);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(gdi_live_objects(), 0);
}

TEST(Gdi, NoBitsGiveNoBitmap)
{
    BITMAPINFOHEADER h{40, 2, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(CreateDIBitmap(screen, &h, CBM_INIT, nullptr, nullptr, DIB_RGB_COLORS), nullptr);
    EXPECT_EQ(CreateDIBitmap(screen, nullptr, CBM_INIT, nullptr, nullptr, DIB_RGB_COLORS), nullptr);
    ReleaseDC(nullptr, screen);
}

// Colour into monochrome at every width around the steps that compare many
// pixels at once, at a target column on and off a byte boundary, with white
// and with another background colour: a pixel is 1 exactly when its three
// bytes are the background's, and the target's other bits stay as they were.
TEST(Gdi, ColourToMonochromeMatchesEveryPixelAtEveryWidth)
{
    HDC screen = GetDC(nullptr);
    uint32_t seed = 7;
    for (COLORREF background : {RGB(255, 255, 255), RGB(10, 200, 30)})
        for (int width = 1; width <= 70; ++width)
            for (int column : {0, 3, 8}) {
                // One row of width pixels: the background, or one byte off it, or noise.
                std::vector<BYTE> row(((24 * width + 31) / 32) * 4, 0);
                std::vector<bool> expect(width);
                for (int x = 0; x < width; ++x) {
                    seed = seed * 1103515245u + 12345u;
                    BYTE px[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
                    int kind = (seed >> 16) % 5;
                    if (kind == 3)
                        px[(seed >> 8) % 3] ^= 1;
                    else if (kind == 4)
                        px[0] = static_cast<BYTE>(seed >> 24), px[1] = 0, px[2] = static_cast<BYTE>(seed);
                    std::memcpy(&row[3 * x], px, 3);
                    expect[x] = px[0] == GetBValue(background) && px[1] == GetGValue(background) &&
                                px[2] == GetRValue(background);
                }
                BITMAPINFO info{};
                info.bmiHeader = {40, width, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
                HBITMAP colour = CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, row.data(), &info, DIB_RGB_COLORS);
                ASSERT_NE(colour, nullptr);
                const int monoWidth = column + width + 5;
                // The target starts all ones, so that cleared bits show.
                std::vector<BYTE> ones(((monoWidth + 15) / 16) * 2, 0xFF);
                HBITMAP mono = CreateBitmap(monoWidth, 1, 1, 1, ones.data());
                blit_into_mono(screen, colour, mono, column, width, 1, background);
                struct {
                    BITMAPINFOHEADER h;
                    RGBQUAD c[2];
                } out{};
                out.h = {40, monoWidth, 1, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
                std::vector<BYTE> bits(((monoWidth + 31) / 32) * 4);
                ASSERT_EQ(GetDIBits(screen, mono, 0, 1, bits.data(), reinterpret_cast<BITMAPINFO*>(&out), DIB_RGB_COLORS),
                          1);
                for (int x = 0; x < monoWidth; ++x) {
                    bool bit = (bits[x / 8] >> (7 - x % 8)) & 1;
                    bool want = x < column || x >= column + width ? true : expect[x - column];
                    ASSERT_EQ(bit, want) << "width " << width << ", column " << column << ", pixel " << x;
                }
                DeleteObject(colour);
                DeleteObject(mono);
            }
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(gdi_live_objects(), 0);
}
