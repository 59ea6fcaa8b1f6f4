#pragma once
// Device-independent bitmap structures and the GDI calls the modules make,
// over in-memory surfaces. A window is a 24-bit pixel buffer (its client area);
// device contexts draw on a window, on the screen (no pixels) or on the bitmap
// selected into a memory context. Transfers between surfaces of one depth copy
// whole rows. Monochrome bitmaps hold one bit a pixel:
// copying colour into monochrome gives 1 for the source context's background
// colour (white unless set) and 0 for every other colour, as GDI does.

#include "win32_types.h"

#include <cstddef>

#pragma pack(push, 2)
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

typedef DWORD COLORREF;
#define RGB(r, g, b) \
    (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                           (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>(c))
#define GetGValue(c) (static_cast<BYTE>((c) >> 8))
#define GetBValue(c) (static_cast<BYTE>((c) >> 16))

typedef struct HWND__* HWND;
typedef struct HDC__* HDC;
typedef struct HBITMAP__* HBITMAP;
typedef void* HGDIOBJ;

#define BI_RGB 0u
#define DIB_RGB_COLORS 0u
#define CBM_INIT 0x04u
#define SRCCOPY 0x00CC0020u

// Windows.
KVOWIN32_API BOOL GetClientRect(HWND window, RECT* rect);
KVOWIN32_API HDC GetDC(HWND window);  // null window: the screen
KVOWIN32_API int ReleaseDC(HWND window, HDC dc);

// Device contexts and bitmaps.
KVOWIN32_API HDC CreateCompatibleDC(HDC dc);
KVOWIN32_API BOOL DeleteDC(HDC dc);
KVOWIN32_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
KVOWIN32_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
KVOWIN32_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
KVOWIN32_API BOOL DeleteObject(HGDIOBJ object);
KVOWIN32_API int GetObject(HGDIOBJ object, int size, void* out);
KVOWIN32_API COLORREF SetBkColor(HDC dc, COLORREF colour);
KVOWIN32_API COLORREF GetBkColor(HDC dc);
KVOWIN32_API BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);

// Device-independent bitmaps: bottom-up rows for a positive height, rows
// padded to 32 bits, 1, 4, 8 or 24 bits a pixel (colour table for 1 to 8).
KVOWIN32_API int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, void* bits, BITMAPINFO* info,
              UINT usage);
KVOWIN32_API HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);

// Making and drawing windows: what the host application does with its views.
KVOWIN32_API HWND CreateImageWindow(int width, int height, COLORREF background = RGB(255, 255, 255));
KVOWIN32_API BOOL DestroyWindow(HWND window);
KVOWIN32_API void SetWindowPixel(HWND window, int x, int y, COLORREF colour);
KVOWIN32_API COLORREF GetWindowPixel(HWND window, int x, int y);
// Rows [firstRow, firstRow + rowCount) of the window's client area as a view
// hands them over: bottom-up 24-bit device-independent rows (the last of the
// rows first), padded to 32 bits. FALSE for rows outside the window.
KVOWIN32_API BOOL GetWindowRows(HWND window, int firstRow, int rowCount, BYTE* bits);

// Memory for image rows, from operator new[] (the receiver frees it with
// delete[]). Blocks of several megabytes come to the process as fresh pages;
// they are asked for as huge pages where the system has them, which makes
// their first use and their release several times cheaper.
KVOWIN32_API BYTE* AllocateImageRows(size_t bytes);

// Live handles, for tests that check nothing is left behind.
KVOWIN32_API int gdi_live_objects();
