#pragma once
// Helpers of the TIFF add-in's tests: digests, files, outside tools.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A classic little-endian TIFF of one directory with the fields given here and
// one strip entry; the rest of the file is `fill` bytes up to `fileLength`.
struct tiny_tiff_spec {
    uint32_t width = 8;
    uint32_t height = 4;
    uint16_t bps = 8;
    uint16_t spp = 1;
    uint16_t photometric = 1;
    uint16_t compression = 1;
    uint32_t rowsPerStrip = 1;
    uint32_t stripOffset = 200;
    uint32_t stripBytes = 16;
    size_t fileLength = 216;
    uint8_t fill = 0x55;
};
tiny_tiff_spec tiny_tiff(uint32_t width, uint32_t height, uint16_t bps, uint16_t spp, uint16_t photometric,
                         uint16_t compression = 1);
std::vector<uint8_t> tiny_tiff_file(const tiny_tiff_spec& spec);

// What the process allocates from its construction on: the largest single
// block and the peak of live heap bytes above the start. Under AddressSanitizer
// (the test build) every allocation is seen, libtiff's included; elsewhere both
// answers fall back to the growth of the resident set's high-water mark.
class allocation_probe {
public:
    allocation_probe();
    ~allocation_probe();
    allocation_probe(const allocation_probe&) = delete;
    allocation_probe& operator=(const allocation_probe&) = delete;

    size_t largest() const;
    size_t peakGrowth() const;

private:
    size_t m_start;
};

// CPU time of the calling thread, in milliseconds: unlike the wall clock it
// does not grow when other processes load the machine.
double thread_cpu_ms();

std::string sha256_hex(const std::vector<uint8_t>& data);

std::vector<uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<uint8_t>& data);

// The folder of real TIFF files made by other writers, or "" when absent.
std::string shared_tiff_dir();

// The pixel digests of the folder's MANIFEST.md: file name -> SHA-256 of the
// first page as 8-bit RGB, row-major.
std::map<std::string, std::string> manifest_digests(const std::string& dir);

// Runs a shell command; its standard output, and the exit status in `status`.
std::string run_command(const std::string& command, int* status = nullptr);
bool have_program(const char* name);
// Pillow in the system python, for decoding what we write.
bool have_pillow();
// RGB bytes (row-major, top row first) of the first page as libtiff's
// TIFFReadRGBAImage decodes it; empty when libtiff cannot.
std::vector<uint8_t> libtiff_rgb(const std::string& path, int* width = nullptr, int* height = nullptr);
// The first page of each file as Pillow decodes it, in one run of Python for
// all: RGB bytes, row-major, top row first; empty when Pillow cannot.
struct decoded_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};
std::vector<decoded_image> pillow_rgb_files(const std::vector<std::string>& paths);
// Pillow writes each `to` from its `from` with its compression (a name of
// Pillow's, or "raw" for none), first turned to 8-bit grey when `grey`; one run
// of Python for all. False when any fails.
struct pillow_save {
    std::string from;
    std::string to;
    std::string compression;
    bool grey = false;
};
bool pillow_write_files(const std::vector<pillow_save>& saves);
// RGB bytes (row-major, top row first) of the first page as Pillow decodes it.
std::vector<uint8_t> pillow_rgb(const std::string& path, int* width = nullptr, int* height = nullptr);
