// "kvohost tiff-save FILE [COMPRESSION [COLOUR]]" and "kvohost tiff-open FILE":
// the host's automation objects serve an active part document whose view
// shows a drawing of the demo sketch, and the TIFF add-in saves that view or
// opens a TIFF file into the document.

#include "host_command.h"

#include "afx_message.h"
#include "kvo_host_objects.h"
#include "kvotiff.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

const COLORREF ink = RGB(0, 0, 0);
const COLORREF construction = RGB(40, 80, 200);

void draw_line(HWND w, int x0, int y0, int x1, int y1, COLORREF c)
{
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        SetWindowPixel(w, x0, y0, c);
        if (x0 == x1 && y0 == y1)
            break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void draw_circle(HWND w, int cx, int cy, int r, COLORREF c)
{
    int steps = 8 * r + 8;
    for (int i = 0; i < steps; ++i) {
        double a = 2 * M_PI * i / steps;
        SetWindowPixel(w, cx + static_cast<int>(std::lround(r * std::cos(a))),
                       cy + static_cast<int>(std::lround(r * std::sin(a))), c);
    }
}

// The demo sketch as the view draws it: a bracket profile with two holes, a
// slot and a construction diagonal.
HWND draw_demo_sketch()
{
    const int width = 240, height = 160;
    HWND w = CreateImageWindow(width, height);
    int pts[][2] = {{20, 20}, {220, 20}, {220, 60}, {120, 60}, {120, 140}, {20, 140}, {20, 20}};
    for (int i = 0; i + 1 < 7; ++i)
        draw_line(w, pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], ink);
    draw_circle(w, 60, 50, 14, ink);
    draw_circle(w, 70, 110, 10, ink);
    draw_circle(w, 180, 40, 8, ink);
    draw_line(w, 150, 32, 150, 48, ink);
    draw_line(w, 200, 32, 200, 48, ink);
    draw_line(w, 20, 140, 220, 20, construction);
    return w;
}

struct demo_host {
    KvoHostApplication* app;
    KvoHostView* view;

    demo_host()
    {
        afx_set_message_echo(true);
        app = new KvoHostApplication;
        app->registerRunning();
        view = new KvoHostView(draw_demo_sketch());
        auto* doc = new KvoHostDocument(view);
        app->setActiveDocument(doc);
        doc->Release();
        view->Release();
    }
    ~demo_host()
    {
        app->revokeRunning();
        app->Release();  // the add-in keeps its own reference until it is unloaded
    }
    demo_host(const demo_host&) = delete;
    demo_host& operator=(const demo_host&) = delete;

    KvoHostDocument* document() const { return app->activeDocument(); }
};

long file_size(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

int save(demo_host& host, const std::string& path, const std::string& compression, const std::string& colour)
{
    std::string command = "x " + path + " a " + compression + " " + colour + " w";
    int result = RunKvoTIFDLL(command.c_str(), host.app);
    std::printf("RunKvoTIFDLL(\"%s\") = %d\n", command.c_str(), result);
    if (result != 1)
        return 1;
    const tiffApplication* t = getTifApp();
    std::printf("  wrote %s (%ld bytes): %s, %s; image held %d x %d, %u bits a pixel, %u bytes\n",
                t->getPath().GetString(), file_size(t->getPath().GetString()),
                t->getColourMode() == 0 ? "bilevel" : "colour",
                t->getCompressionMode() == 1 ? "PackBits" : t->getCompressionMode() == 2 ? "CCITT Group 4" : "uncompressed",
                t->getHeader()->biWidth, t->getHeader()->biHeight, t->getHeader()->biBitCount, t->getBitsSize());
    std::printf("  document notified after the save: %d time(s)\n", host.document()->imageSavedCalls);
    return 0;
}

int open(demo_host& host, const std::string& path)
{
    std::string command = "x " + path + " a r";
    int result = RunKvoTIFDLL(command.c_str(), host.app);
    std::printf("RunKvoTIFDLL(\"%s\") = %d\n", command.c_str(), result);
    if (result != 1)
        return 1;
    const KvoHostDocument* doc = host.document();
    const BITMAP& bm = doc->image;
    size_t stride = ((static_cast<size_t>(bm.bmWidth) * 24 + 31) / 32) * 4;
    long white = 0, other = 0;
    for (LONG y = 0; y < bm.bmHeight; ++y)
        for (LONG x = 0; x < bm.bmWidth; ++x) {
            const BYTE* p = &doc->imageBits[static_cast<size_t>(y) * stride + 3 * x];
            (p[0] == 255 && p[1] == 255 && p[2] == 255 ? white : other)++;
        }
    std::printf("  document received: path \"%s\", then a %ld x %ld bitmap of %u bits a pixel (%ld white, %ld other pixels)\n",
                doc->imagePath.c_str(), static_cast<long>(bm.bmWidth), static_cast<long>(bm.bmHeight),
                bm.bmBitsPixel, white, other);
    return 0;
}

int run_tiff_save(const host_args& args)
{
    if (args.empty() || args.size() > 3) {
        std::fprintf(stderr, "usage: kvohost tiff-save FILE [COMPRESSION [COLOUR]]\n");
        return 2;
    }
    demo_host host;
    return save(host, args[0], args.size() > 1 ? args[1] : "1", args.size() > 2 ? args[2] : "0");
}

int run_tiff_open(const host_args& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kvohost tiff-open FILE\n");
        return 2;
    }
    demo_host host;
    return open(host, args[0]);
}

void show_tiffinfo(const std::string& path)
{
    if (std::system("command -v tiffinfo >/dev/null 2>&1") != 0) {
        std::printf("  (tiffinfo not installed: Debian package libtiff-tools)\n");
        return;
    }
    std::printf("  tiffinfo says:\n");
    std::fflush(stdout);
    std::string command = "tiffinfo '" + path + "' 2>&1 | sed 's/^/    /'";
    if (std::system(command.c_str()) != 0)
        std::printf("    (tiffinfo failed)\n");
}

int demo_tiff_save()
{
    demo_heading("tiff-save: the view of the demo sketch as TIFF");
    demo_host host;
    int failures = 0;
    struct {
        const char* file;
        const char* compression;
        const char* colour;
    } saves[] = {{"demo-view-packbits-bilevel.tif", "1", "0"}, {"demo-view-colour.tif", "1", "1"},
                 {"demo-view-g4.tif", "2", "0"}};
    for (const auto& s : saves) {
        if (save(host, s.file, s.compression, s.colour) != 0)
            ++failures;
        else if (s.compression[0] != '2')
            show_tiffinfo(s.file);
    }
    return failures;
}

int demo_tiff_open()
{
    demo_heading("tiff-open: the saved files back into a document");
    demo_host host;
    int failures = 0;
    for (const char* file : {"demo-view-packbits-bilevel.tif", "demo-view-colour.tif", "demo-view-g4.tif"})
        failures += open(host, file);
    return failures;
}

host_command_registrar save_registrar({"tiff-save", "FILE [COMPRESSION [COLOUR]]: save the view as TIFF (1 PackBits, 2 Group 4; 0 bilevel, 1 colour)",
                                       300, run_tiff_save, demo_tiff_save});
host_command_registrar open_registrar({"tiff-open", "FILE: open a TIFF into the active document", 310, run_tiff_open,
                                       demo_tiff_open});

}  // namespace
