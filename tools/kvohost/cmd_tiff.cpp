// "kvohost tiff-save FILE [COMPRESSION [COLOUR]]" and "kvohost tiff-open FILE":
// the host's automation objects serve an active part document whose view
// shows the demo's solved sketches, and the TIFF add-in saves that view or
// opens a TIFF file into the document.

#include "host_command.h"
#include "solved_sketch.h"

#include "afx_message.h"
#include "kvo_host_objects.h"
#include "kvotiff.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// The view shows the demo's solved sketches: the triangle and the circle.
HWND draw_demo_sketch() { return draw_sketch_window(solve_demo_sketches(), 240, 160); }

// Holds the application for the length of one command: building it publishes the application with
// an active document and a view, and destroying it withdraws them. The save and open helpers
// borrow it, so a demo can run several files against the same document.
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
        // These two releases give up the references that came from new. From here on the document
        // is reached through the application, which document() asks each time.
        doc->Release();
        view->Release();
    }
    ~demo_host()
    {
        // Withdrawn from the running registration first, while this object's own reference still
        // keeps the pointer valid.
        app->revokeRunning();
        app->Release();  // the add-in keeps its own reference until it is unloaded
    }
    // A copy would share the same application pointer, and the second destructor would revoke and
    // release it again.
    demo_host(const demo_host&) = delete;
    demo_host& operator=(const demo_host&) = delete;

    KvoHostDocument* document() const { return app->activeDocument(); }
};

// Gives -1 when stat fails, so a file that is missing after a save shows as "-1 bytes" in the
// report.
long file_size(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Returns 0 only when the add-in answers 1; any other answer ends the report after its first line.
int save(demo_host& host, const std::string& path, const std::string& compression, const std::string& colour)
{
    // For view.tif with compression 2 and colour 0 this gives "x view.tif a 2 0 w"; the last field
    // selects writing.
    std::string command = "x " + path + " a " + compression + " " + colour + " w";
    int result = RunKvoTIFDLL(command.c_str(), host.app);
    std::printf("RunKvoTIFDLL(\"%s\") = %d\n", command.c_str(), result);
    if (result != 1)
        return 1;
    // What the add-in exports of its held image: the prepared pixels and header.
    const tiffApplication* t = getTifApp();
    // The format words are taken from the arguments, not read back from the file: any colour other
    // than "0" prints as colour, and any compression other than "1" or "2" as uncompressed.
    std::printf("  wrote %s (%ld bytes): %s, %s; the add-in holds the prepared image: %u bytes of pixels, a %u-byte header\n",
                path.c_str(), file_size(path), colour == "0" ? "bilevel" : "colour",
                compression == "1" ? "PackBits" : compression == "2" ? "CCITT Group 4" : "uncompressed",
                t->getBitsSize(), t->getHeaderSize());
    // The counter belongs to the document and is not reset here, so with one host serving several
    // saves it covers them all.
    std::printf("  document notified after the save: %d time(s)\n", host.document()->imageSavedCalls);
    return 0;
}

// Reading takes neither compression nor colour, so the command is shorter: "x view.tif a r". The
// result is judged by what the document holds after the call.
int open(demo_host& host, const std::string& path)
{
    std::string command = "x " + path + " a r";
    int result = RunKvoTIFDLL(command.c_str(), host.app);
    std::printf("RunKvoTIFDLL(\"%s\") = %d\n", command.c_str(), result);
    if (result != 1)
        return 1;
    const KvoHostDocument* doc = host.document();
    const BITMAP& bm = doc->image;
    // Bytes in a row of 24-bit pixels, rounded up to a multiple of four. For a width of 241: 241 *
    // 24 + 31 = 5815, divided by 32 is 181, times 4 is 724, which is 723 bytes of pixels and one
    // of padding. Stepping by 723 would shift each later row.
    size_t stride = ((static_cast<size_t>(bm.bmWidth) * 24 + 31) / 32) * 4;
    long white = 0, other = 0;
    for (LONG y = 0; y < bm.bmHeight; ++y)
        for (LONG x = 0; x < bm.bmWidth; ++x) {
            // White needs all three bytes at 255, so neither the channel order nor the direction
            // of the rows affects the two counts.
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
    // Made after the argument check, so a usage error creates no window and registers no
    // application.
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

// Optional extra output: when the tool is absent a note is printed and the caller counts no
// failure.
void show_tiffinfo(const std::string& path)
{
    if (std::system("command -v tiffinfo >/dev/null 2>&1") != 0) {
        std::printf("  (tiffinfo not installed: Debian package libtiff-tools)\n");
        return;
    }
    std::printf("  tiffinfo says:\n");
    // The child process writes straight to the same output. Without this flush, our buffered lines
    // could come out after the tool's text when the output is a pipe or file.
    std::fflush(stdout);
    std::string command = "tiffinfo '" + path + "' 2>&1 | sed 's/^/    /'";
    if (std::system(command.c_str()) != 0)
        std::printf("    (tiffinfo failed)\n");
}

// Returns the number of failed saves; a failure does not stop the ones after it.
int demo_tiff_save()
{
    demo_heading("tiff-save: the view of the solved sketches (triangle and circle) as TIFF");
    demo_host host;
    int failures = 0;
    // The tiff-open demo reads these three names from the current folder, so a renamed file must
    // be changed there too.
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
    // These exist only if the tiff-save demo has already run in the same folder.
    for (const char* file : {"demo-view-packbits-bilevel.tif", "demo-view-colour.tif", "demo-view-g4.tif"})
        failures += open(host, file);
    // The same view as other writers compress it (tiffcp, bundled in testdata/tiff).
    const std::string folder = KVO_PROJECT_TESTDATA "/tiff/";
    for (const char* file : {"view-lzw.tif", "view-jpeg.tif"})
        failures += open(host, folder + file);
    // Tiles are not read: the user sees message 12289 and the document gets nothing.
    size_t calls = host.document()->calls.size();
    std::string command = "x " + folder + "view-tiled-deflate.tif a r";
    std::fflush(stdout);
    int result = RunKvoTIFDLL(command.c_str(), host.app);
    std::printf("RunKvoTIFDLL(\"%s\") = %d: a tiled file is refused; the document received %s\n", command.c_str(),
                result, host.document()->calls.size() == calls ? "nothing" : "something");
    // The opens above have already left entries in the document's call list, so the refusal is
    // judged by an unchanged count, not an empty list. It passes only with answer 0 and no new
    // call; otherwise it adds one failure to those of the five opens.
    return failures + (result != 0 || host.document()->calls.size() != calls ? 1 : 0);
}

host_command_registrar save_registrar({"tiff-save",
                                       "save the active view (the solved triangle and circle) as a TIFF file through\n"
                                       "the add-in; COMPRESSION 0 none, 1 PackBits (default) or 2 CCITT Group 4\n"
                                       "(bilevel only); COLOUR 0 bilevel (default) or 1 colour",
                                       300, run_tiff_save, demo_tiff_save, "FILE [COMPRESSION [COLOUR]]",
                                       "kvohost tiff-save view.tif 2 0"});
// The order 310 has to stay above tiff-save's 300, since this demo step opens the files that one
// writes.
host_command_registrar open_registrar({"tiff-open",
                                       "open a TIFF file through the add-in into the active document and describe\n"
                                       "the bitmap it received (any compression the libtiff in use decodes; the demo\n"
                                       "also opens testdata/tiff's LZW and JPEG copies of the view and shows a tiled\n"
                                       "file refused)",
                                       310, run_tiff_open, demo_tiff_open, "FILE",
                                       "kvohost tiff-open demo-view-colour.tif"});

}  // namespace
