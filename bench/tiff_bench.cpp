// The TIFF add-in saving and opening a 4,000 x 3,000 drawing, beside libtiff
// writing and reading the same pixels on its own.
//
// Saves go through RunKvoTIFDLL, as a host makes them: the host's view hands
// its image over (whole, or band by band), the add-in prepares it and writes it
// through libtiff. The reference writes the rows the file holds (prepared once,
// outside the timing) with TIFFWriteScanline, with the same fields, strips and
// compression. Opens read each file the save wrote into the host's document;
// the reference is libtiff's TIFFReadScanline loop over the same file. Each
// case runs five times; the table at the end gives every pair's median CPU and
// wall-clock times and their ratios, and the ratio of the least CPU times of
// the five (CPU time is the steadier measure on a shared machine, and its
// least value the one other processes disturb least).

#include "afx_message.h"
#include "kvo_host_objects.h"
#include "kvotiff.h"
#include "tiff_application.h"
#include "tiff_dib_image.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int width = 4000;
constexpr int height = 3000;
constexpr int resolution = 96;

struct save_mode {
    const char* name;
    const char* compressionWord;
    const char* colourWord;
    uint16_t compression;
    bool bilevel;
};

const save_mode save_modes[] = {
    {"none-colour", "9", "1", COMPRESSION_NONE, false},
    {"none-bilevel", "9", "0", COMPRESSION_NONE, true},
    {"packbits-colour", "1", "1", COMPRESSION_PACKBITS, false},
    {"packbits-bilevel", "1", "0", COMPRESSION_PACKBITS, true},
    {"group4-bilevel", "2", "0", COMPRESSION_CCITTFAX4, true},
};

// A drawing as a CAD view shows one: white paper, a grid, black strokes,
// circles and a few filled coloured areas.
HWND draw_view()
{
    HWND window = CreateImageWindow(width, height, RGB(255, 255, 255));
    for (int y = 0; y < height; y += 100)
        for (int x = 0; x < width; ++x)
            SetWindowPixel(window, x, y, RGB(190, 190, 190));
    for (int x = 0; x < width; x += 100)
        for (int y = 0; y < height; ++y)
            SetWindowPixel(window, x, y, RGB(190, 190, 190));
    for (int t = 0; t < 6000; ++t) {
        int x = t * (width - 1) / 6000, y = t * (height - 1) / 6000;
        for (int d = 0; d < 3; ++d) {
            SetWindowPixel(window, x + d, y, RGB(0, 0, 0));
            SetWindowPixel(window, width - 1 - x - d, y, RGB(0, 0, 0));
        }
    }
    for (int r = 200; r <= 1400; r += 300)
        for (int a = 0; a < 8 * r; ++a) {
            double phi = a * 6.283185307179586 / (8 * r);
            SetWindowPixel(window, width / 2 + static_cast<int>(r * std::cos(phi)),
                           height / 2 + static_cast<int>(r * std::sin(phi)), RGB(0, 0, 0));
        }
    const struct {
        int x, y, w, h;
        COLORREF colour;
    } areas[] = {{150, 150, 600, 400, RGB(200, 30, 30)},
                 {3100, 2300, 700, 500, RGB(30, 60, 200)},
                 {1700, 200, 500, 300, RGB(40, 160, 60)},
                 {300, 2500, 900, 300, RGB(0, 0, 0)}};
    for (const auto& a : areas)
        for (int y = a.y; y < a.y + a.h; ++y)
            for (int x = a.x; x < a.x + a.w; ++x)
                SetWindowPixel(window, x, y, a.colour);
    return window;
}

struct bench_host {
    KvoHostApplication* app = new KvoHostApplication;
    KvoHostView* view = nullptr;
    // The rows the files hold: top-down RGB, and one bit a pixel with 1 for white.
    std::vector<uint8_t> rgbRows;
    std::vector<uint8_t> bilevelRows;

    bench_host()
    {
        app->registerRunning();
        view = new KvoHostView(draw_view());
        view->resolution = resolution;
        auto* doc = new KvoHostDocument(view);
        app->setActiveDocument(doc);
        doc->Release();
        view->Release();
        rgbRows.resize(static_cast<size_t>(width) * 3 * height);
        bilevelRows.assign(static_cast<size_t>(bilevel_stride()) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                COLORREF c = GetWindowPixel(view->window(), x, y);
                uint8_t* p = &rgbRows[(static_cast<size_t>(y) * width + x) * 3];
                p[0] = GetRValue(c);
                p[1] = GetGValue(c);
                p[2] = GetBValue(c);
                if (c == RGB(255, 255, 255))
                    bilevelRows[static_cast<size_t>(y) * bilevel_stride() + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
    }

    static int bilevel_stride() { return (width + 7) / 8; }
};

bench_host& host()
{
    static bench_host h;
    return h;
}

std::string file_name(const save_mode& m, bool banded, const char* who)
{
    return std::string(m.name) + (banded ? "-banded-" : "-") + who + ".tif";
}

// Compression words other than "1" and "2" keep the mode of the previous
// request, so the uncompressed modes start from a new application object.
void save_ours(benchmark::State& state, const save_mode& m, bool banded)
{
    bench_host& h = host();
    h.view->banded = banded;
    tiff_delete_app();
    std::string command = "x " + file_name(m, banded, "ours") + " a " + m.compressionWord + " " + m.colourWord + " w";
    for (auto _ : state) {
        if (RunKvoTIFDLL(command.c_str(), h.app) != 1) {
            state.SkipWithError("the add-in did not save");
            break;
        }
    }
    afx_clear_shown_messages();
    h.view->banded = false;
}

void save_libtiff(benchmark::State& state, const save_mode& m, bool banded)
{
    bench_host& h = host();
    const std::vector<uint8_t>& rows = m.bilevel ? h.bilevelRows : h.rgbRows;
    size_t stride = m.bilevel ? bench_host::bilevel_stride() : static_cast<size_t>(width) * 3;
    unsigned rowBytes = m.bilevel ? ((width + 31) / 32) * 4 : ((width * 24 + 31) / 32) * 4;
    unsigned rowsPerStrip = std::max(1u, (banded ? 81920u : 8192u) / rowBytes);
    bool group4 = m.compression == COMPRESSION_CCITTFAX4;
    // Group 4 files are WhiteIsZero: their rows are the complement.
    std::vector<uint8_t> inverted;
    if (group4) {
        inverted = rows;
        for (uint8_t& b : inverted)
            b = static_cast<uint8_t>(~b);
    }
    const std::vector<uint8_t>& data = group4 ? inverted : rows;
    std::string path = file_name(m, banded, "libtiff");
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        if (!tif) {
            state.SkipWithError("libtiff cannot create the file");
            break;
        }
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, m.bilevel ? 1 : 8);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, m.compression);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                     group4 ? PHOTOMETRIC_MINISWHITE : m.bilevel ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        if (m.bilevel)
            TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, m.bilevel ? 1 : 3);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<double>(resolution));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<double>(resolution));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_SOFTWARE, "Kvoria98");
        for (int y = 0; y < height; ++y)
            if (TIFFWriteScanline(tif, const_cast<uint8_t*>(&data[static_cast<size_t>(y) * stride]),
                                  static_cast<uint32_t>(y), 0) != 1) {
                state.SkipWithError("libtiff refused a row");
                break;
            }
        TIFFClose(tif);
    }
}

// Opens the file our whole-image save of the mode wrote.
void open_ours(benchmark::State& state, const save_mode& m)
{
    bench_host& h = host();
    std::string command = "x " + file_name(m, false, "ours") + " a r";
    for (auto _ : state) {
        if (RunKvoTIFDLL(command.c_str(), h.app) != 1) {
            state.SkipWithError("the add-in did not open the file (run the saves first)");
            break;
        }
    }
    afx_clear_shown_messages();
}

void open_libtiff(benchmark::State& state, const save_mode& m)
{
    std::string path = file_name(m, false, "ours");
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        if (!tif) {
            state.SkipWithError("libtiff cannot open the file (run the saves first)");
            break;
        }
        uint32_t rows = 0;
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &rows);
        std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif)));
        for (uint32_t y = 0; y < rows; ++y)
            if (TIFFReadScanline(tif, line.data(), y, 0) != 1) {
                state.SkipWithError("libtiff refused a row");
                break;
            }
        benchmark::DoNotOptimize(line.data());
        TIFFClose(tif);
    }
}

// Steps that the saves and opens are made of and that libtiff's loops do not
// have, each timed alone on the same drawing: what a mode's time above its
// reference is made of.

// The host's view handing its whole image over: a record of 36 MB of rows the
// view allocates and fills and the add-in frees (as every whole save does).
void step_view_record(benchmark::State& state)
{
    bench_host& h = host();
    h.view->banded = false;
    for (auto _ : state) {
        KvoImageRecord* record = nullptr;
        h.view->GetImage(&record);
        delete[] record->bits;
        delete record;
    }
}

// A view record fetched once, outside the timing.
struct held_record {
    KvoImageRecord* record = nullptr;
    held_record() { host().view->GetImage(&record); }
    ~held_record()
    {
        delete[] record->bits;
        delete record;
    }
};

// The colour save's one copy: the record's rows turned top-down into RGB
// order, into the memory of the image held before.
void step_held_image_copy(benchmark::State& state)
{
    held_record r;
    std::vector<BYTE> held;
    for (auto _ : state) {
        tiffCaptureImage image;
        image.rows().swap(held);
        image.buildFromRecord(*r.record);
        held.swap(image.rows());
    }
}

// The bilevel save's conversion through GDI (device bitmap, monochrome copy,
// GetDIBits), from the record's rows.
void step_bilevel_conversion(benchmark::State& state)
{
    held_record r;
    for (auto _ : state) {
        tiffCaptureImage image;
        image.buildBilevelFromRecord(*r.record);
        benchmark::DoNotOptimize(image.rows().data());
    }
}

// A banded bilevel save's bands: 19 bands of 163 rows (the strips of 81,920
// bytes of bilevel rows), each allocated and filled by the view and freed by
// the add-in.
const int band_rows = 81920 / (((width + 31) / 32) * 4);
const int band_count = (height + band_rows - 1) / band_rows;

// Band `band` of the view, which answers bands in order after its image
// information.
KvoImageRecord fetch_band(KvoHostView* view, int band)
{
    KvoImageRecord record{};
    if (band == 0)
        view->GetImageInfo(&record);
    record.bits = nullptr;
    view->GetImageBand(&record, std::min(band_rows, height - band * band_rows), band);
    return record;
}

void step_view_bands(benchmark::State& state)
{
    bench_host& h = host();
    h.view->banded = true;
    for (auto _ : state)
        for (int b = 0; b < band_count; ++b)
            delete[] fetch_band(h.view, b).bits;
    h.view->banded = false;
}

// The GDI conversion of every band (fetched once, outside the timing).
void step_band_conversions(benchmark::State& state)
{
    bench_host& h = host();
    h.view->banded = true;
    std::vector<KvoImageRecord> bands;
    for (int b = 0; b < band_count; ++b)
        bands.push_back(fetch_band(h.view, b));
    h.view->banded = false;
    for (auto _ : state)
        for (const KvoImageRecord& band : bands) {
            tiffCaptureImage image;
            image.buildBilevelFromRecord(band);
            benchmark::DoNotOptimize(image.rows().data());
        }
    for (KvoImageRecord& band : bands)
        delete[] band.bits;
}

// The open's 24-bit bottom-up bitmap: 3,000 rows of 4,000 blue-green-red
// pixels written from a file row, into the memory of the image held before.
void step_bitmap_rows(benchmark::State& state)
{
    std::vector<BYTE> row(static_cast<size_t>(width) * 3, 0x7F);
    std::vector<BYTE> bitmap(row.size() * height);
    for (auto _ : state) {
        for (int y = 0; y < height; ++y)
            dib_swap_pixels3(row.data(), &bitmap[(height - 1 - static_cast<size_t>(y)) * row.size()], width);
        benchmark::DoNotOptimize(bitmap.data());
    }
}

// The host document taking the opened bitmap (its own copy of the rows).
void step_document_copy(benchmark::State& state)
{
    std::vector<BYTE> bits(static_cast<size_t>(width) * 3 * height, 0x7F);
    BITMAP image{0, width, height, 0, 1, 24, bits.data()};
    KvoHostDocument* doc = host().app->activeDocument();
    for (auto _ : state)
        doc->SetImage(&image);
}

const struct {
    const char* name;
    void (*run)(benchmark::State&);
    const char* part;
} steps[] = {
    {"step/host-view-record", step_view_record, "whole saves: the host's record"},
    {"step/held-image-copy", step_held_image_copy, "whole colour saves: the one copy"},
    {"step/bilevel-conversion", step_bilevel_conversion, "whole bilevel saves: GDI"},
    {"step/host-view-bands", step_view_bands, "banded bilevel saves: the host's bands"},
    {"step/band-conversions", step_band_conversions, "banded bilevel saves: GDI"},
    {"step/bitmap-rows", step_bitmap_rows, "opens: the 24-bit bitmap"},
    {"step/host-document-copy", step_document_copy, "opens: the host's copy"},
};

// Keeps every run's time, to print the pairs side by side at the end.
class pair_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            bool single = r.run_type != Run::RT_Aggregate && r.repetitions <= 1;
            figures& f = times[r.run_name.function_name];
            if (single || (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")) {
                f.cpu = r.GetAdjustedCPUTime();
                f.real = r.GetAdjustedRealTime();
            }
            if (single || (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min"))
                f.leastCpu = r.GetAdjustedCPUTime();
        }
    }
    // Medians, and the least CPU time of the repetitions (what a run costs
    // when other processes disturb it least).
    struct figures {
        double cpu = 0;
        double real = 0;
        double leastCpu = 0;
    };
    std::map<std::string, figures> times;
};

std::vector<char> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "same" when the add-in's file and libtiff's hold the same bytes.
const char* compare_files(const save_mode& m, bool banded)
{
    std::vector<char> ours = file_bytes(file_name(m, banded, "ours"));
    std::vector<char> ref = file_bytes(file_name(m, banded, "libtiff"));
    return ours.empty() || ref.empty() ? "-" : ours == ref ? "same" : "DIFFER";
}

// --profile: two iterations a case and no repetitions, for a run under a
// profiler (valgrind --tool=callgrind) that counts rather than times.
bool profile_run = false;

void timed(benchmark::internal::Benchmark* b)
{
    if (profile_run) {
        b->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(1);
        return;
    }
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.2)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

struct pair_case {
    std::string base;
    const save_mode* save = nullptr;  // null for an open
    bool banded = false;
};

void register_benchmarks(std::vector<pair_case>& pairs)
{
    for (bool banded : {false, true})
        for (const save_mode& m : save_modes) {
            std::string base = std::string("save/") + (banded ? "banded/" : "whole/") + m.name;
            for (auto* b : {benchmark::RegisterBenchmark((base + "/ours").c_str(), save_ours, m, banded),
                            benchmark::RegisterBenchmark((base + "/libtiff").c_str(), save_libtiff, m, banded)})
                timed(b);
            pairs.push_back({base, &m, banded});
        }
    for (const auto& step : steps)
        timed(benchmark::RegisterBenchmark(step.name, step.run));
    for (const save_mode& m : save_modes) {
        std::string base = std::string("open/") + m.name;
        for (auto* b : {benchmark::RegisterBenchmark((base + "/ours").c_str(), open_ours, m),
                        benchmark::RegisterBenchmark((base + "/libtiff").c_str(), open_libtiff, m)})
            timed(b);
        pairs.push_back({base});
    }
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--profile") {
            profile_run = true;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    std::vector<pair_case> pairs;
    register_benchmarks(pairs);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    host();  // draw the view before any timing
    pair_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // CPU time (the process's own, its kernel time for page faults and file
    // writes included) is the steadier measure on a shared machine.
    // A save's file is compared byte for byte with libtiff's.
    std::printf("\n%-30s %21s %21s %23s  %s\n", "4000 x 3000 drawing", "ours: cpu, wall (ms)", "libtiff: cpu, wall",
                "ratio: cpu, wall, least", "bytes");
    int status = 0;
    for (const pair_case& c : pairs) {
        const std::string& base = c.base;
        auto ours = reporter.times.find(base + "/ours");
        auto ref = reporter.times.find(base + "/libtiff");
        if (ours == reporter.times.end() || ref == reporter.times.end())
            continue;
        const auto& o = ours->second;
        const auto& l = ref->second;
        const char* bytes = c.save ? compare_files(*c.save, c.banded) : "";
        if (std::string(bytes) == "DIFFER")
            status = 1;
        std::printf("%-30s %10.1f %10.1f %10.1f %10.1f %7.2f %7.2f %7.2f  %s\n", base.c_str(), o.cpu, o.real, l.cpu,
                    l.real, o.cpu / l.cpu, o.real / l.real, o.leastCpu / l.leastCpu, bytes);
    }
    std::printf("\n%-30s %21s  %s\n", "steps", "cpu, wall (ms)", "in");
    for (const auto& step : steps) {
        auto t = reporter.times.find(step.name);
        if (t != reporter.times.end())
            std::printf("%-30s %10.1f %10.1f  %s\n", step.name, t->second.cpu, t->second.real, step.part);
    }
    tiff_delete_app();
    benchmark::Shutdown();
    return status;
}
