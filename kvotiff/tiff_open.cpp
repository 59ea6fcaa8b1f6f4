// Opening a TIFF file into the active document.

#include "tiff_application.h"
#include "tiff_dib_image.h"
#include "tiff_messages.h"
#include "tiff_stream.h"

#include <cstring>

namespace {

// Layouts the unpacking below is written for: one sample of 1, 2, 4 or 8 bits
// (grey or palette), or RGB of 8 bits with three or four samples.
bool consistent_layout(uint16_t photometric, uint16_t bps, uint16_t spp)
{
    if (spp == 1)
        return (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK ||
                photometric == PHOTOMETRIC_PALETTE) &&
               (bps == 1 || bps == 2 || bps == 4 || bps == 8);
    return photometric == PHOTOMETRIC_RGB && (spp == 3 || spp == 4) && bps == 8;
}

// The least number of bytes a strip of `rows` decoded rows of `lineBytes` each
// takes, where the coding fixes one: uncompressed rows are stored as they are,
// PackBits gives at most 128 bytes for every 2 it reads, and a fax-coded row
// takes at least one bit. 0 where no bound is used.
uint64_t least_strip_bytes(uint16_t compression, uint64_t rows, uint64_t lineBytes)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return rows * lineBytes;
    case COMPRESSION_PACKBITS:
        return 2 * ((rows * lineBytes + 127) / 128);
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        return (rows + 7) / 8;
    default:
        return 0;
    }
}

// Every strip the directory declares lies inside the file and is long enough
// for its rows, so that no strip is read, nor the image allocated, for data
// the file does not hold. Answers the first strip that fails, or -1.
int64_t first_bad_strip(TIFF* tif, uint16_t compression, uint32_t height, uint64_t fileLength)
{
    uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = rowsPerStrip == 0 || rowsPerStrip > height ? height : rowsPerStrip;
    uint64_t perPlane = (static_cast<uint64_t>(height) + rowsPerStrip - 1) / rowsPerStrip;
    uint64_t lineBytes = static_cast<uint64_t>(TIFFScanlineSize64(tif));
    uint32_t strips = TIFFNumberOfStrips(tif);
    for (uint32_t s = 0; s < strips; ++s) {
        uint64_t offset = TIFFGetStrileOffset(tif, s);
        uint64_t bytes = TIFFGetStrileByteCount(tif, s);
        uint64_t index = s % perPlane;
        uint64_t rows = index + 1 < perPlane ? rowsPerStrip : height - rowsPerStrip * (perPlane - 1);
        if (offset > fileLength || bytes > fileLength - offset || bytes < least_strip_bytes(compression, rows, lineBytes))
            return s;
    }
    return -1;
}

// The document's rows straight from the file's scanlines: bottom-up 24-bit
// blue-green-red pixels, padding zero. This gives the bytes of the unpacking
// into rows of the file's depth, the conversion through the palette and the
// turn-over, without holding the image at the file's depth first.
class row_writer {
public:
    row_writer(uint16_t photometric, uint16_t bps, uint16_t spp, bool separate, const LOGPALETTE* palette)
        : m_rgb(photometric == PHOTOMETRIC_RGB), m_bps(bps), m_spp(spp), m_separate(separate)
    {
        if (m_rgb || !palette)
            return;
        // A WhiteIsZero bilevel row is inverted before it goes through the
        // palette, whose two entries are black and white.
        unsigned flip = bps == 1 && photometric == PHOTOMETRIC_MINISWHITE ? 1 : 0;
        unsigned count = palette->palNumEntries;
        for (unsigned i = 0; i < (1u << bps); ++i) {
            unsigned index = i ^ flip;
            PALETTEENTRY e = index < count ? palette->palPalEntry[index] : PALETTEENTRY{0, 0, 0, 0};
            m_bgr[i][0] = e.peBlue;
            m_bgr[i][1] = e.peGreen;
            m_bgr[i][2] = e.peRed;
        }
        // Bilevel rows go a byte (eight pixels) at a time.
        if (bps == 1)
            for (unsigned b = 0; b < 256; ++b)
                for (unsigned k = 0; k < 8; ++k)
                    std::memcpy(&m_eight[b][3 * k], m_bgr[(b >> (7 - k)) & 1], 3);
    }

    void write(const std::vector<std::vector<uint8_t>>& scan, uint8_t* out, uint32_t width) const
    {
        const uint8_t* in = scan[0].data();
        if (m_rgb) {
            if (m_separate) {
                const uint8_t *r = scan[0].data(), *g = scan[1].data(), *b = scan[2].data();
                for (uint32_t x = 0; x < width; ++x, out += 3) {
                    out[0] = b[x];
                    out[1] = g[x];
                    out[2] = r[x];
                }
            } else if (m_spp == 3) {
                dib_swap_pixels3(in, out, width);
            } else {
                for (uint32_t x = 0; x < width; ++x, in += m_spp, out += 3) {
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                }
            }
            return;
        }
        uint32_t x = 0;
        if (m_bps == 1)
            for (; x + 8 <= width; x += 8, out += 24)
                std::memcpy(out, m_eight[in[x / 8]], 24);
        unsigned per_byte = 8 / m_bps;
        unsigned mask = (1u << m_bps) - 1;
        for (; x < width; ++x, out += 3) {
            unsigned index = m_bps == 8 ? in[x] : (in[x / per_byte] >> (8 - m_bps * (x % per_byte + 1))) & mask;
            out[0] = m_bgr[index][0];
            out[1] = m_bgr[index][1];
            out[2] = m_bgr[index][2];
        }
    }

private:
    bool m_rgb;
    unsigned m_bps;
    unsigned m_spp;
    bool m_separate;
    uint8_t m_bgr[256][3] = {};
    uint8_t m_eight[256][24] = {};
};

}  // namespace

int tiff_application_core::openImage()
{
    if (FAILED(activeDocument())) {
        AfxMessageBox(TIFF_MSG_OPEN_NO_DOCUMENT, MB_OK, static_cast<UINT>(-1));
        return 0;
    }
    return runSteps(&tiff_application_core::readTiff, TIFF_MSG_READ_FAILED, &tiff_application_core::handOver,
                    TIFF_MSG_HAND_OVER_FAILED);
}

std::vector<BYTE> tiff_application_core::makePalette(unsigned count, int photometric, TIFF* tif)
{
    if (photometric == PHOTOMETRIC_RGB || count == 0 || count > 256)
        return {};
    std::vector<BYTE> block(4 + 4 * static_cast<size_t>(count), 0);
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(count);
    PALETTEENTRY* entries = palette->palPalEntry;
    if (photometric == PHOTOMETRIC_PALETTE) {
        // The colour map holds 2^bps 16-bit values a channel; this one's
        // entries are its high bytes, at every depth.
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!tif || !TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
            return {};
        for (unsigned i = 0; i < count; ++i)
            entries[i] = PALETTEENTRY{static_cast<BYTE>(red[i] >> 8), static_cast<BYTE>(green[i] >> 8),
                                      static_cast<BYTE>(blue[i] >> 8), 0};
        return block;
    }
    if (photometric != PHOTOMETRIC_MINISWHITE && photometric != PHOTOMETRIC_MINISBLACK)
        return {};
    for (unsigned i = 0; i < count; ++i) {
        BYTE grey;
        if (count == 2)
            grey = i ? 255 : 0;  // bilevel rows are stored black-is-zero
        else if (photometric == PHOTOMETRIC_MINISWHITE)
            grey = static_cast<BYTE>(255 - i * 255 / (count - 1));
        else
            grey = static_cast<BYTE>(i * 255 / (count - 1));
        entries[i] = PALETTEENTRY{grey, grey, grey, 0};
    }
    return block;
}

int tiff_application_core::readTiff()
{
    m_readFailure.Empty();
    tiffStream file;
    int ok = readFrom(file);
    if (!ok)
        m_readFailure = file.lastMessage();
    return ok;
}

int tiff_application_core::readFrom(tiffStream& file)
{
    if (!file.open(m_path, 0))
        return 0;
    TIFF* tif = file.tiff();

    // Every compression the libtiff in use decodes.
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFIsCODECConfigured(compression)) {
        file.error(m_path, "Compression scheme not supported");
        return 0;
    }
    uint16_t bps = 1, spp = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    if (bps > 8) {
        file.error(m_path, "Bitspersample exceeds 8");
        return 0;
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    int depth = spp == 1 ? (bps == 2 || bps == 4 ? 8 : bps) : spp == 3 ? 3 * bps : spp == 4 ? 24 : 0;
    uint32_t width = 0, height = 0;
    if (depth == 0 || !TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) || !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        return 0;
    // JPEG's YCbCr comes out of its codec as RGB.
    if (compression == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR &&
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
        photometric = PHOTOMETRIC_RGB;
    if (!consistent_layout(photometric, bps, spp) || width > INT32_MAX || height > INT32_MAX) {
        file.error(m_path, "Unsupported image layout (photometric %u, %u samples of %u bits)", photometric, spp, bps);
        return 0;
    }
    if (TIFFIsTiled(tif)) {
        file.error(m_path, "Unsupported image layout (tiles)");
        return 0;
    }
    // What the document receives is 24 bits a pixel: its size is known from
    // the directory, before anything is allocated or decoded.
    uint64_t size = dib_image_bytes(width, height, 24, tiff_max_image_bytes);
    if (size == 0) {
        file.error(m_path, "Image of %u x %u pixels is empty or too large", width, height);
        return 0;
    }
    int64_t badStrip = first_bad_strip(tif, compression, height, file.length());
    if (badStrip >= 0) {
        file.error(m_path, "Strip %lld is not in the file or too short for its rows", static_cast<long long>(badStrip));
        return 0;
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    bool separate = planar == PLANARCONFIG_SEPARATE && spp > 1;

    std::vector<BYTE> palette = makePalette(1u << bps, photometric, tif);
    if (photometric != PHOTOMETRIC_RGB && palette.empty())
        return 0;

    // libtiff's scanline must hold what the unpacking reads.
    uint64_t need = separate ? (static_cast<uint64_t>(width) * bps + 7) / 8
                             : (static_cast<uint64_t>(width) * spp * bps + 7) / 8;
    tmsize_t line = TIFFScanlineSize(tif);
    if (line <= 0 || static_cast<uint64_t>(line) < need)
        return 0;
    unsigned planes = separate ? 3 : 1;
    std::vector<std::vector<uint8_t>> scan(planes, std::vector<uint8_t>(static_cast<size_t>(line)));

    // The header of the file's depth, with room for its colour table, as the
    // conversion to 24 bits leaves it.
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = static_cast<LONG>(width);
    h.biHeight = static_cast<LONG>(height);
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(depth);
    h.biCompression = BI_RGB;
    std::vector<BYTE> header(sizeof h + 4 * static_cast<size_t>(tiffDibImage::colourCount(h)), 0);
    h.biBitCount = 24;
    h.biSizeImage = static_cast<DWORD>(size);
    std::memcpy(header.data(), &h, sizeof h);

    row_writer rows(photometric, bps, spp, separate,
                    palette.empty() ? nullptr : reinterpret_cast<const LOGPALETTE*>(palette.data()));
    // The first row is decoded before the image is allocated: a file whose data
    // do not decode fails without it.
    auto read_row = [&](uint32_t r) {
        for (unsigned s = 0; s < planes; ++s)
            if (TIFFReadScanline(tif, scan[s].data(), r, static_cast<uint16_t>(s)) != 1)
                return false;
        return true;
    };
    if (!read_row(0))
        return 0;
    // From here on the image read replaces the one held, in its memory; a
    // failure leaves no image held.
    std::vector<BYTE> bits;
    bits.swap(m_bits);
    m_header.clear();
    m_palette.clear();
    m_bitsSize = 0;
    m_headerSize = 0;
    bits.resize(size);
    size_t stride = dib_row_bytes(width, 24);
    size_t used = 3 * static_cast<size_t>(width);
    for (uint32_t r = 0; r < height; ++r) {
        if (r > 0 && !read_row(r))
            return 0;
        BYTE* row = &bits[static_cast<size_t>(height - 1 - r) * stride];
        rows.write(scan, row, width);
        std::memset(row + used, 0, stride - used);
    }
    if (!file.close())
        return 0;

    m_header.swap(header);
    m_bits.swap(bits);
    m_palette.swap(palette);
    m_headerSize = tiffDibImage::getHeaderSize();
    m_bitsSize = static_cast<unsigned>(m_bits.size());
    return 1;
}

int tiff_application_core::handOver()
{
    const BITMAPINFOHEADER* h = getHeader();
    if (!h || m_bits.empty() || !m_document)
        return 0;
    BITMAP image{};
    image.bmType = 0;
    image.bmWidth = h->biWidth;
    image.bmHeight = h->biHeight;
    image.bmWidthBytes = 0;
    image.bmPlanes = 1;
    image.bmBitsPixel = 24;
    image.bmBits = m_bits.data();

    BSTR path = KvoSysAllocStringFromText(m_path);
    HRESULT hr = m_document->SetImagePath(path);
    SysFreeString(path);
    if (FAILED(hr))
        return 0;
    return SUCCEEDED(m_document->SetImage(&image)) ? 1 : 0;
}
