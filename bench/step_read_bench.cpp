// The Part 21 reader and writer of the STEP entity library on large files,
// beside OpenCASCADE's STEPControl_Reader::ReadFile on the same files.
//
// Files: the shared 6.4 MB plate with 1,600 holes (written by OpenCASCADE),
// and a plate of ten times its size (16,002 holes) that the set-up writes once
// with OpenCASCADE into the work folder. Our reading is the whole file into a
// node chart (header, records, references, post_read); OpenCASCADE's is
// ReadFile alone (its own model, no shapes). Writing is the chart of the plate
// back to a file. Peak memory of ours is counted by the program's allocator
// (every operator new) above what was in use before the reading.
//
// Before the timings, the shared plate is read, written back and both files
// given to OpenCASCADE's whole transfer: solids, faces, edges, vertices and
// volume must agree. The table at the end gives MB/s of both readers, their
// ratio, our peak memory as a multiple of the file's size, and MB/s written.
// --no_round_trip leaves the check out (for profiling the reader).

#include "IfUtil/st_stepfile.h"
#include "entities/st_nodechart.h"
#include "occt_step_check.h"
#include "occt_step_make.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <malloc.h>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>

// The counting allocator: bytes in use and their high-water mark.
namespace {
std::size_t in_use = 0;
std::size_t high_water = 0;
}  // namespace

void* operator new(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    in_use += malloc_usable_size(p);
    if (in_use > high_water)
        high_water = in_use;
    return p;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    void* p = std::malloc(size ? size : 1);
    if (p) {
        in_use += malloc_usable_size(p);
        if (in_use > high_water)
            high_water = in_use;
    }
    return p;
}

void operator delete(void* p) noexcept
{
    if (!p)
        return;
    in_use -= malloc_usable_size(p);
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    operator delete(p);
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete[](void* p) noexcept
{
    operator delete(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    operator delete(p);
}

namespace {

struct bench_file {
    std::string label;
    std::string path;
    double megabytes = 0.0;
};

struct figures {
    double peak_bytes = 0.0;
    double written_megabytes = 0.0;
};

std::map<std::string, figures> results;

double file_megabytes(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) / 1e6 : 0.0;
}

bench_file shared_plate()
{
    const char* shared = std::getenv("KVO_SHARED_TESTDATA");
    const std::string folder = shared ? shared : KVO_SHARED_TESTDATA;
    bench_file file{"plate", folder + "/step-large/plate-1600-holes.stp"};
    file.megabytes = file_megabytes(file.path);
    return file;
}

// Written once by OpenCASCADE and kept in the work folder for later runs.
bench_file large_plate()
{
    bench_file file{"plate x10", "plate-16002-holes.stp"};
    if (file_megabytes(file.path) == 0.0) {
        std::printf("writing %s with OpenCASCADE (once)...\n", file.path.c_str());
        const std::string error = occt_write_holed_plate(file.path, 126, 127);
        if (!error.empty())
            std::printf("  failed: %s\n", error.c_str());
    }
    file.megabytes = file_megabytes(file.path);
    return file;
}

struct file_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Our whole reading of a file into the chart; the records read.
long read_ours(const std::string& path, ST_NodeChart& chart)
{
    std::unique_ptr<std::FILE, file_closer> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return -1;
    long records = 0;
    try {
        // As the import does: the reader goes before post_read.
        {
            ST_File_Reader reader(file.get(), chart);
            records = reader.read();
        }
        chart.post_read();
    } catch (const BL_Error& error) {
        std::printf("our reader refused %s: %s\n", path.c_str(), error.what());
        return -1;
    }
    return records;
}

bool write_ours(const std::string& path, ST_NodeChart& chart)
{
    std::unique_ptr<std::FILE, file_closer> file(std::fopen(path.c_str(), "w"));
    if (!file)
        return false;
    ST_FileHeader header;
    header.set_file_type("ISO-10303-21");
    header.set_file_name(path.c_str());
    header.set_originating_system("Kvoria -1");
    header.set_preprocessor_version("KvStep 1.0");
    header.set_schema("CONFIG_CONTROL_DESIGN");
    ST_File_Writer writer(file.get(), &header, chart);
    return writer.write() == 1;
}

void read_with_ours(benchmark::State& state, const bench_file& file)
{
    if (file.megabytes == 0.0) {
        state.SkipWithError("file not found");
        return;
    }
    double peak = 0.0;
    for (auto _ : state) {
        const std::size_t before = in_use;
        high_water = in_use;
        {
            ST_NodeChart chart;
            if (read_ours(file.path, chart) < 0) {
                state.SkipWithError("refused");
                return;
            }
            peak = std::max(peak, static_cast<double>(high_water - before));
            state.PauseTiming();  // the chart's destruction is not the reading
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.megabytes * 1e6));
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_x_file"] = peak / (file.megabytes * 1e6);
    results[file.label].peak_bytes = peak;
}

void read_with_occt(benchmark::State& state, const bench_file& file)
{
    if (file.megabytes == 0.0) {
        state.SkipWithError("file not found");
        return;
    }
    for (auto _ : state)
        if (occt_read_file(file.path) == 0)
            state.SkipWithError("OpenCASCADE did not read the file");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.megabytes * 1e6));
}

void write_with_ours(benchmark::State& state, const bench_file& file)
{
    if (file.megabytes == 0.0) {
        state.SkipWithError("file not found");
        return;
    }
    ST_NodeChart chart;
    if (read_ours(file.path, chart) < 0) {
        state.SkipWithError("refused");
        return;
    }
    chart.compact();
    double megabytes = 0.0;
    for (auto _ : state) {
        if (!write_ours("written-plate.stp", chart))
            state.SkipWithError("write failed");
        megabytes = file_megabytes("written-plate.stp");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * megabytes * 1e6));
    results[file.label].written_megabytes = megabytes;
}

// The seconds of each run, by the name it was registered under, for the table.
std::map<std::string, double> seconds_of;

class recording_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            seconds_of[run.run_name.function_name] = run.GetAdjustedRealTime() / 1e3;  // from milliseconds
    }
};

// OpenCASCADE's whole transfer of the plate and of our copy of it agree.
void check_round_trip(const bench_file& file)
{
    if (file.megabytes == 0.0) {
        std::printf("round trip: %s not found\n", file.path.c_str());
        return;
    }
    {
        ST_NodeChart chart;
        if (read_ours(file.path, chart) < 0)
            return;
        chart.compact();
        write_ours("copy-of-plate.stp", chart);
    }
    const occt_step_report original = occt_step_check(file.path);
    const occt_step_report copy = occt_step_check("copy-of-plate.stp");
    const bool same = original.read && copy.read && original.solids == copy.solids &&
                      original.faces == copy.faces && original.edges == copy.edges &&
                      original.vertices == copy.vertices &&
                      std::fabs(original.volume - copy.volume) <= 1e-6 * std::fabs(original.volume);
    std::printf("round trip of %s through our reader and writer, as OpenCASCADE sees both:\n  original: %s\n"
                "  copy:     %s\n  %s\n",
                file.label.c_str(), occt_report_line(original).c_str(), occt_report_line(copy).c_str(),
                same ? "the same shapes" : "DIFFERENT SHAPES");
}

}  // namespace

int main(int argc, char** argv)
{
    // --no_round_trip leaves out the OpenCASCADE transfers (for profiling).
    bool round_trip = true;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--no_round_trip") {
            round_trip = false;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    const bench_file plate = shared_plate();
    const bench_file large = large_plate();
    results[plate.label];
    results[large.label];
    if (round_trip)
        check_round_trip(plate);

    for (const bench_file& file : {plate, large}) {
        const int iterations = file.megabytes > 20.0 ? 1 : 3;
        benchmark::RegisterBenchmark(("read/ours/" + file.label).c_str(), read_with_ours, file)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations);
        benchmark::RegisterBenchmark(("read/occt/" + file.label).c_str(), read_with_occt, file)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations);
    }
    benchmark::RegisterBenchmark("write/ours/plate", write_with_ours, plate)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

    recording_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-10s %9s %12s %12s %7s %10s %12s %11s\n", "file", "MB", "ours MB/s", "OCCT MB/s", "ratio",
                "peak MB", "peak x file", "write MB/s");
    for (const bench_file& file : {plate, large}) {
        const figures& f = results[file.label];
        const double ours_seconds = seconds_of["read/ours/" + file.label];
        const double occt_seconds = seconds_of["read/occt/" + file.label];
        const double write_seconds = seconds_of["write/ours/" + file.label];
        const double ours = ours_seconds > 0 ? file.megabytes / ours_seconds : 0.0;
        const double occt = occt_seconds > 0 ? file.megabytes / occt_seconds : 0.0;
        const double write = write_seconds > 0 ? f.written_megabytes / write_seconds : 0.0;
        std::printf("%-10s %9.1f %12.1f %12.1f %7.2f %10.1f %12.2f %11s\n", file.label.c_str(), file.megabytes, ours,
                    occt, occt > 0 ? ours / occt : 0.0, f.peak_bytes / 1e6,
                    f.peak_bytes / (file.megabytes * 1e6), write > 0 ? BL_Stream::formstr("%.1f", write).c_str() : "-");
    }
    benchmark::Shutdown();
    return 0;
}
