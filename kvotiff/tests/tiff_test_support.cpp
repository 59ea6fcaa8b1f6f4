/*
 * Gives the tests independent means to judge TIFF results: a SHA-256 of pixel data, decoding by
 * Pillow or plain libtiff, hand-built files, and measures of memory and CPU time. The outside
 * checks go through run_command, which starts a shell and returns its output; the Pillow readers
 * embed a Python script in the command and parse what it prints. The decoders deliver R, G, B
 * bytes row by row, so their results can be compared or hashed directly. allocation_probe has two
 * forms: with AddressSanitizer it uses allocator hooks and process-wide atomics, otherwise the
 * resident peak.
 */
#include "tiff_test_support.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <tiffio.h>

namespace {
// The SHA-256 round constants, one for each of the 64 rounds below.
const uint32_t k[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie between 1 and 31, since a shift by 32 is undefined for a 32-bit value; the calls here
// use 2 to 25.
uint32_t rotr(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}
}  // namespace

std::string sha256_hex(const std::vector<uint8_t>& data)
{
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::vector<uint8_t> m(data);
    uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    m.push_back(0x80);
    // Padding stops at 56 modulo 64 to leave 8 bytes for the bit length. Three data bytes become 4
    // with the 0x80 mark, 56 after the zeros and 64 with the length; 56 data bytes spill over into
    // a second block, 128 in all.
    while (m.size() % 64 != 56)
        m.push_back(0);
    // The length goes in high byte first, matching the big-endian words assembled below.
    for (int i = 7; i >= 0; --i)
        m.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    for (size_t off = 0; off < m.size(); off += 64) {
        uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = (uint32_t(m[off + 4 * i]) << 24) | (uint32_t(m[off + 4 * i + 1]) << 16) |
                   (uint32_t(m[off + 4 * i + 2]) << 8) | m[off + 4 * i + 3];
        for (int i = 16; i < 64; ++i) {
            uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // The shift runs from the last variable to the first so that each one takes its
            // neighbour's old value; a is overwritten last, after b has copied it.
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += hh;
    }
    char out[65];
    // Each call writes 8 digits and a terminator, which the next call overwrites; the last
    // terminator lands in out[64], the final element.
    for (int i = 0; i < 8; ++i)
        std::snprintf(out + 8 * i, 9, "%08x", h[i]);
    return std::string(out, 64);
}

// The stream buffer iterators copy raw bytes without skipping white space. A file that cannot be
// opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Returns an empty string when the manifest is absent from the source or the copy, which tests
// take as a reason to skip. The static keeps the first answer, empty or not, for the life of the
// process.
std::string shared_tiff_dir()
{
    // The add-in opens every file with exclusive sharing, as the host's file
    // class does, so test processes that read one shared file at the same
    // moment refuse each other. Each process reads its own copy, made in its
    // working folder on first use.
    static const std::string copy = [] {
        namespace fs = std::filesystem;
        const fs::path source = fs::path(KVO_SHARED_TESTDATA) / "tiff";
        std::error_code error;
        if (!fs::exists(source / "MANIFEST.md", error))
            return std::string();
        const fs::path target = fs::current_path(error) / "shared-tiff";
        fs::create_directories(target, error);
        for (const fs::directory_entry& entry : fs::directory_iterator(source, error))
            if (entry.is_regular_file(error))
                fs::copy_file(entry.path(), target / entry.path().filename(), fs::copy_options::overwrite_existing,
                              error);
        return fs::exists(target / "MANIFEST.md", error) ? target.string() : std::string();
    }();
    return copy;
}

std::map<std::string, std::string> manifest_digests(const std::string& dir)
{
    std::map<std::string, std::string> out;
    std::ifstream in(dir + "/MANIFEST.md");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string digest, name;
        // Keeps lines whose first word has 64 characters and whose second ends in ".tif" with
        // something before it; headings and prose drop out. If a name appears twice, the later
        // digest wins.
        if (words >> digest >> name && digest.size() == 64 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".tif") == 0)
            out[name] = digest;
    }
    return out;
}

// Collects standard output only, so a command that needs its error text must redirect it. The
// status is what pclose returns, a wait status and not a plain exit code: exit code 1 arrives as
// 256 on Linux, so callers compare with 0 only. It is -1 if popen fails.
std::string run_command(const std::string& command, int* status)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        if (status)
            *status = -1;
        return out;
    }
    std::array<char, 4096> buf;
    size_t n;
    // Appending by count keeps zero bytes, which raw pixel data from the Pillow scripts can
    // contain.
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    int rc = pclose(p);
    if (status)
        *status = rc;
    return out;
}

bool have_program(const char* name)
{
    int status = 0;
    // The shell's own lookup answers through its exit status, without running the program.
    run_command(std::string("command -v ") + name + " >/dev/null 2>&1", &status);
    return status == 0;
}

bool have_pillow()
{
    int status = 0;
    // Asks the same interpreter, by full path, that the Pillow functions use; another python3 on
    // the search path might have different packages.
    run_command("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1", &status);
    return status == 0;
}

std::vector<uint8_t> pillow_rgb(const std::string& path, int* width, int* height)
{
    // The script prints "width height", a newline, then raw RGB. The flush matters: the text layer
    // has its own buffer, and without it the pixels could come out before the size line.
    std::string script = "/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]); "
                         "im=im.convert('RGB'); sys.stdout.write('%d %d\\n' % im.size); sys.stdout.flush(); "
                         "sys.stdout.buffer.write(im.tobytes())\" '" + path + "' 2>/dev/null";
    std::string out = run_command(script);
    // Only the first newline is a separator, as pixel bytes may have the same value. With no
    // newline the script failed, and width and height stay untouched.
    size_t nl = out.find('\n');
    if (nl == std::string::npos)
        return {};
    int w = 0, h = 0;
    std::istringstream(out.substr(0, nl)) >> w >> h;
    if (width)
        *width = w;
    if (height)
        *height = h;
    return std::vector<uint8_t>(out.begin() + static_cast<long>(nl) + 1, out.end());
}

std::vector<uint8_t> libtiff_rgb(const std::string& path, int* width, int* height)
{
    std::vector<uint8_t> out;
    // The handlers are process-wide and are not put back, so libtiff's default error and warning
    // output stays off after this call.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return out;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
    // The final 0 tells libtiff to carry on past decoding errors. If the call still fails, the
    // result is empty and width and height are not set.
    if (!raster.empty() && TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        out.reserve(raster.size() * 3);
        for (uint32_t p : raster) {
            out.push_back(static_cast<uint8_t>(TIFFGetR(p)));
            out.push_back(static_cast<uint8_t>(TIFFGetG(p)));
            out.push_back(static_cast<uint8_t>(TIFFGetB(p)));
        }
        if (width)
            *width = static_cast<int>(w);
        if (height)
            *height = static_cast<int>(h);
    }
    TIFFClose(tif);
    return out;
}

// Builds a little-endian file with its directory at offset 8: 8 header bytes, a 2-byte count, 9
// entries of 12 bytes and a 4-byte end mark, 122 in all. Values are written as given, so a spec
// can describe an inconsistent file.
std::vector<uint8_t> tiny_tiff_file(const tiny_tiff_spec& spec)
{
    std::vector<uint8_t> b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto u16 = [&](uint16_t v) {
        b.push_back(v & 0xFF);
        b.push_back(v >> 8);
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back((v >> (8 * i)) & 0xFF);
    };
    struct field {
        uint16_t tag, type;
        uint32_t value;
    };
    // TIFF wants directory entries in ascending tag order, so a new field must go in at its place.
    const field fields[] = {{256, 4, spec.width},       {257, 4, spec.height},      {258, 3, spec.bps},
                            {259, 3, spec.compression}, {262, 3, spec.photometric}, {273, 4, spec.stripOffset},
                            {277, 3, spec.spp},         {278, 4, spec.rowsPerStrip}, {279, 4, spec.stripBytes}};
    u16(static_cast<uint16_t>(std::size(fields)));
    for (const field& f : fields) {
        u16(f.tag);
        u16(f.type);
        u32(1);
        if (f.type == 3) {
            // A 16-bit value fills the first half of the 4-byte value slot; the zero fills the
            // rest and keeps the entry at 12 bytes.
            u16(static_cast<uint16_t>(f.value));
            u16(0);
        } else {
            u32(f.value);
        }
    }
    u32(0);
    // Pads with the fill byte, and never cuts into the directory: a fileLength of 50 still gives
    // 122 bytes.
    b.resize(std::max(spec.fileLength, b.size()), spec.fill);
    return b;
}

tiny_tiff_spec tiny_tiff(uint32_t width, uint32_t height, uint16_t bps, uint16_t spp, uint16_t photometric,
                         uint16_t compression)
{
    // Fields not set here, such as the strip offset and file length, keep the defaults of
    // tiny_tiff_spec.
    tiny_tiff_spec spec;
    spec.width = width;
    spec.height = height;
    spec.bps = bps;
    spec.spp = spp;
    spec.photometric = photometric;
    spec.compression = compression;
    return spec;
}

namespace {
std::string quoted_arguments(const std::vector<std::string>& words)
{
    std::string out;
    // The quotes keep a word with spaces, or an empty one, as a single argument; the leading space
    // lets the result follow a command directly.
    for (const std::string& w : words)
        out += " '" + w + "'";
    return out;
}
}  // namespace

// Decodes all paths with one interpreter start. Each record is "width height count", a newline and
// count bytes: a 2 x 1 image is "2 1 6", a newline and 6 bytes, so at advances by 12. A file that
// fails gives "0 0 0", which keeps results in the order of paths.
std::vector<decoded_image> pillow_rgb_files(const std::vector<std::string>& paths)
{
    std::string script =
        "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\nfor p in sys.argv[1:]:\n"
        "  try:\n    im=Image.open(p).convert('RGB'); b=im.tobytes(); w,h=im.size\n"
        "  except Exception:\n    b=b''; w=h=0\n"
        "  sys.stdout.write('%d %d %d\\n' % (w, h, len(b))); sys.stdout.flush(); sys.stdout.buffer.write(b); "
        "sys.stdout.buffer.flush()\"" +
        quoted_arguments(paths) + " 2>/dev/null";
    std::string out = run_command(script);
    std::vector<decoded_image> images;
    size_t at = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        decoded_image d;
        size_t nl = out.find('\n', at);
        // If the output ends early, the remaining paths get default images, so the result has one
        // entry per path.
        if (nl == std::string::npos) {
            images.push_back(d);
            continue;
        }
        size_t n = 0;
        std::istringstream(out.substr(at, nl - at)) >> d.width >> d.height >> n;
        at = nl + 1;
        if (at + n <= out.size())
            d.rgb.assign(out.begin() + static_cast<long>(at), out.begin() + static_cast<long>(at + n));
        at += n;
        images.push_back(std::move(d));
    }
    return images;
}

bool pillow_write_files(const std::vector<pillow_save>& saves)
{
    std::vector<std::string> words;
    // The script steps through its arguments in fours, so the number and order of words here must
    // match its a[i] to a[i+3].
    for (const pillow_save& s : saves)
        words.insert(words.end(), {s.from, s.to, s.compression, s.grey ? "1" : "0"});
    std::string script =
        "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\na=sys.argv[1:]\n"
        "for i in range(0, len(a), 4):\n  im=Image.open(a[i])\n  im=im.convert('L') if a[i+3]=='1' else im\n"
        "  im.save(a[i+1], compression=None if a[i+2]=='raw' else a[i+2])\"" +
        quoted_arguments(words) + " 2>&1";
    int status = 0;
    run_command(script, &status);
    return status == 0;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVOTIFF_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro, Clang through __has_feature above.
#define KVOTIFF_TEST_ASAN 1
#endif

#if defined(KVOTIFF_TEST_ASAN)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_current_allocated_bytes();
}

namespace {
// One set of counters serves the whole process, so probes must not overlap: a second one would
// reset the first one's figures.
std::atomic<bool> probing{false};
std::atomic<size_t> largest_block{0};
std::atomic<size_t> peak_live{0};

void raise_to(std::atomic<size_t>& value, size_t candidate)
{
    size_t seen = value.load();
    // A failed exchange reloads seen. If the value is 100, the candidate 300 and another thread
    // stores 500 first, seen becomes 500 and the loop ends with the larger value kept.
    while (candidate > seen && !value.compare_exchange_weak(seen, candidate)) {
    }
}

// Runs inside the allocator, so it must not allocate. Sampling the live total here is enough for a
// peak, because a free cannot raise it; on_free is therefore empty.
void on_malloc(const volatile void*, size_t size)
{
    if (!probing.load(std::memory_order_relaxed))
        return;
    raise_to(largest_block, size);
    raise_to(peak_live, __sanitizer_get_current_allocated_bytes());
}

void on_free(const volatile void*)
{
}
}  // namespace

allocation_probe::allocation_probe()
{
    // The static installs the hooks once per process, however many probes are made.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
    (void)installed;
    m_start = __sanitizer_get_current_allocated_bytes();
    largest_block = 0;
    peak_live = m_start;
    // Set last, so that recording begins only after the start value and counters are in place.
    probing = true;
}

allocation_probe::~allocation_probe()
{
    probing = false;
}

size_t allocation_probe::largest() const
{
    return largest_block.load();
}

size_t allocation_probe::peakGrowth() const
{
    size_t peak = peak_live.load();
    // Growth is relative to the start: from 1,000,000 live bytes to a peak of 1,400,000 is
    // 400,000. A peak at or below the start gives 0 instead of wrapping round.
    return peak > m_start ? peak - m_start : 0;
}
#else
namespace {
// Linux reports ru_maxrss in units of 1024 bytes. It is a high-water mark that does not fall, so
// growth below an earlier peak goes unseen: after a peak of 50 MB, a rise from 20 to 45 MB counts
// as 0.
size_t resident_peak_bytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<size_t>(usage.ru_maxrss) * 1024;
}
}  // namespace

allocation_probe::allocation_probe() : m_start(resident_peak_bytes())
{
}

allocation_probe::~allocation_probe() = default;

size_t allocation_probe::largest() const
{
    // The resident peak says nothing about single blocks, so the total growth is returned in place
    // of the largest one.
    return peakGrowth();
}

size_t allocation_probe::peakGrowth() const
{
    size_t peak = resident_peak_bytes();
    return peak > m_start ? peak - m_start : 0;
}
#endif

// Counts CPU time of the calling thread only; sleeping, other threads and child processes add
// nothing. Take the difference of two calls: 2 s and 500,000,000 ns read as 2500.
double thread_cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
