// Opening a TIFF file into the active document.

#include "tiff_application.h"
#include "tiff_dib_image.h"
#include "tiff_messages.h"
#include "tiff_stream.h"

#include <cstring>

namespace {

bool supported_compression(uint16_t compression)
{
    return compression == COMPRESSION_NONE || compression == COMPRESSION_PACKBITS ||
           compression == COMPRESSION_CCITTFAX4;
}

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

// Samples of `bps` bits (2 or 4), high bits first, one byte each.
void unpack_samples(const uint8_t* in, uint8_t* out, uint32_t width, unsigned bps)
{
    unsigned per_byte = 8 / bps;
    unsigned mask = (1u << bps) - 1;
    for (uint32_t x = 0; x < width; ++x) {
        unsigned shift = 8 - bps * (x % per_byte + 1);
        out[x] = static_cast<uint8_t>((in[x / per_byte] >> shift) & mask);
    }
}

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
    tiffStream file;
    if (!file.open(m_path, 0))
        return 0;
    TIFF* tif = file.tiff();

    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (!supported_compression(compression)) {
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
    if (!consistent_layout(photometric, bps, spp) || width > INT32_MAX || height > INT32_MAX) {
        file.error(m_path, "Unsupported image layout (photometric %u, %u samples of %u bits)", photometric, spp, bps);
        return 0;
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    bool separate = planar == PLANARCONFIG_SEPARATE && spp > 1;

    std::vector<BYTE> palette = makePalette(1u << bps, photometric, tif);
    if (photometric != PHOTOMETRIC_RGB && palette.empty())
        return 0;
    uint64_t size = dib_image_bytes(width, height, depth, tiff_max_image_bytes);
    if (size == 0)
        return 0;

    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = static_cast<LONG>(width);
    h.biHeight = static_cast<LONG>(height);
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(depth);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(size);
    std::vector<BYTE> header(sizeof h + 4 * static_cast<size_t>(tiffDibImage::colourCount(h)), 0);
    std::memcpy(header.data(), &h, sizeof h);
    std::vector<BYTE> bits(size, 0);
    size_t stride = dib_row_bytes(width, depth);

    // libtiff's scanline must hold what the unpacking reads.
    uint64_t need = separate ? (static_cast<uint64_t>(width) * bps + 7) / 8
                             : (static_cast<uint64_t>(width) * spp * bps + 7) / 8;
    tmsize_t line = TIFFScanlineSize(tif);
    if (line <= 0 || static_cast<uint64_t>(line) < need)
        return 0;
    unsigned planes = separate ? spp : 1;
    std::vector<std::vector<uint8_t>> scan(planes, std::vector<uint8_t>(static_cast<size_t>(line)));

    for (uint32_t r = 0; r < height; ++r) {
        for (unsigned s = 0; s < planes; ++s)
            if (TIFFReadScanline(tif, scan[s].data(), r, static_cast<uint16_t>(s)) != 1)
                return 0;
        uint8_t* row = &bits[static_cast<size_t>(r) * stride];
        const uint8_t* in = scan[0].data();
        if (photometric == PHOTOMETRIC_RGB) {
            for (uint32_t x = 0; x < width; ++x)
                for (unsigned c = 0; c < 3; ++c)
                    row[3 * x + c] = separate ? scan[c][x] : in[static_cast<size_t>(spp) * x + c];
        } else if (bps == 1) {
            size_t used = (width + 7) / 8;
            for (size_t i = 0; i < used; ++i)
                row[i] = photometric == PHOTOMETRIC_MINISWHITE ? static_cast<uint8_t>(~in[i]) : in[i];
        } else if (bps == 8) {
            std::memcpy(row, in, width);
        } else {
            unpack_samples(in, row, width, bps);
        }
    }
    if (!file.close())
        return 0;

    m_header.swap(header);
    m_bits.swap(bits);
    m_palette.swap(palette);
    int ok;
    {
        tiffWrapImage image(m_header, m_bits);
        ok = image.wrapAndConvert(depth != 24 ? 1 : 0, getLogPalete());
    }
    m_headerSize = tiffDibImage::getHeaderSize();
    m_bitsSize = static_cast<unsigned>(m_bits.size());
    return ok;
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
