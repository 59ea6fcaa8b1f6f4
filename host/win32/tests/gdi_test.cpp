#include "win32_gdi.h"

#include <gtest/gtest.h>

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
