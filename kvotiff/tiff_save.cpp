// Saving the active view's image as a TIFF file.

#include "tiff_application.h"
#include "tiff_dib_image.h"
#include "tiff_messages.h"
#include "tiff_stream.h"

#include <algorithm>
#include <cstring>

namespace {
const char* const software_name = "Kvoria98";
// Both figures are targets in bytes that writeParameters turns into whole rows. In a banded save a
// strip is also the unit asked of the view, so the larger one means fewer fetches.
const unsigned strip_bytes_banded = 81920;
const unsigned strip_bytes_whole = 8192;
}  // namespace

int tiff_application_core::saveImage()
{
    if (FAILED(activeDocument())) {
        AfxMessageBox(TIFF_MSG_SAVE_NO_DOCUMENT, MB_OK, static_cast<UINT>(-1));
        return 0;
    }
    int saved = runSteps(&tiff_application_core::fetchViewImage, TIFF_MSG_NO_VIEW_IMAGE, &tiff_application_core::writeTiff,
                         TIFF_MSG_WRITE_FAILED);
    // tiffStream::open can throw, which skips writeTiff's own resets, so a stream still held is
    // dropped here.
    m_tiffFile.reset();
    if (saved)
        m_document->ImageSaved();
    return saved;
}

// Rows of 1000 colour pixels take 3000 bytes, which gives 8192 / 3000 = 2 rows a strip for an
// image held whole and 81920 / 3000 = 27 for a banded one.
tiff_application_core::write_parameters tiff_application_core::writeParameters(int width) const
{
    write_parameters p{};
    bool bilevel = m_colourMode == colourBilevel;
    bool group4 = m_compressionMode == compressionGroup4;
    p.bitsPerPixel = bilevel ? 1 : 24;
    p.bitsPerSample = bilevel ? 1 : 8;
    p.samplesPerPixel = bilevel ? 1 : 3;
    // Group 4 decides before the colour mode does. The value has to agree with prepareBilevel,
    // which inverts the rows for exactly this compression.
    p.photometric = group4 ? PHOTOMETRIC_MINISWHITE : bilevel ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
    p.compression = m_compressionMode == compressionPackBits ? COMPRESSION_PACKBITS
                    : group4                                 ? COMPRESSION_CCITTFAX4
                                                             : COMPRESSION_NONE;
    // This is the padded length of a held row, not of a TIFF scanline: 10 colour pixels are held
    // in 32 bytes, of which 30 are written.
    p.rowBytes = static_cast<unsigned>(dib_row_bytes(width, p.bitsPerPixel));
    unsigned per_strip = m_banded ? strip_bytes_banded : strip_bytes_whole;
    // A width that gives no row size must not reach the division, and a row longer than the target
    // gives 0, raised to 1 below.
    p.rowsPerStrip = p.rowBytes ? per_strip / p.rowBytes : 1;
    if (p.rowsPerStrip < 1)
        p.rowsPerStrip = 1;
    return p;
}

// Bilevel mode wants one bit a pixel; Group 4 files are WhiteIsZero, so the
// white-is-one rows are inverted.
void tiff_application_core::prepareBilevel(tiffDibImage& image)
{
    // Conversion comes before inversion, since invertBilevel works on bilevel rows. Rows already
    // at one bit are not converted again.
    const BITMAPINFOHEADER* h = image.header();
    if (m_colourMode == colourBilevel && h && h->biBitCount != 1)
        image.convertToBilevel();
    if (m_compressionMode == compressionGroup4)
        image.invertBilevel();
}

void tiff_application_core::takeImage(tiffDibImage& image)
{
    // The size is asked for before the swaps because getImageSize may still store it in the header
    // that is handed over.
    m_bitsSize = image.getImageSize();
    m_headerSize = tiffDibImage::getHeaderSize();
    m_header.swap(image.headerBlock());
    m_bits.swap(image.rows());
}

int tiff_application_core::fetchViewImage()
{
    if (m_view) {
        m_view->Release();
        m_view = nullptr;
    }
    IKvoView* view = nullptr;
    if (!m_document || FAILED(m_document->get_ActiveView(&view)) || !view) {
        if (view)
            view->Release();
        return 0;
    }
    m_view = view;
    if (FAILED(m_view->GetImageInfo(&m_imageInfo)))
        return 0;
    // The flag is remembered and then cleared, because fetchBand copies m_imageInfo as the request
    // for each band.
    m_banded = m_imageInfo.bandFlag != 0 ? 1 : 0;
    m_imageInfo.bandFlag = 0;
    m_xResolution = m_yResolution = static_cast<float>(m_imageInfo.header.biXPelsPerMeter);
    m_imageInfo.header.biXPelsPerMeter = 0;

    // The image this save prepares replaces the one held; its memory is used
    // again for the whole image.
    std::vector<BYTE> previous;
    // From here on a failure leaves no rows held, so an earlier image cannot be written in place
    // of this one.
    previous.swap(m_bits);
    m_bitsSize = 0;
    const BITMAPINFOHEADER& info = m_imageInfo.header;
    if (m_banded) {
        // Bands are fetched one at a time and the whole image is never held,
        // so only a row of it has to fit.
        if (info.biHeight <= 0 || dib_image_bytes(info.biWidth, 1, 24, tiff_max_image_bytes) == 0)
            return 0;
        // Only the header is kept in a banded save. writeTiff takes the file's dimensions from it,
        // and fetchBand checks each band's width against it.
        m_header.assign(sizeof(BITMAPINFOHEADER), 0);
        std::memcpy(m_header.data(), &info, sizeof info);
        m_headerSize = tiffDibImage::getHeaderSize();
        return 1;
    }
    // The size is measured at 24 bits whatever the record's depth or the colour mode, so a bilevel
    // save is held to the same limit.
    if (dib_image_bytes(info.biWidth, info.biHeight, 24, tiff_max_image_bytes) == 0)
        return 0;  // no image, or one too large to hold whole

    HWND window = nullptr;
    m_view->get_Window(&window);
    tiffCaptureImage image(window);
    KvoImageRecord* record = nullptr;
    if (FAILED(m_view->GetImage(&record)))
        record = nullptr;
    int ok;
    if (record) {
        // A record already at one bit takes the other branch, as it needs no conversion.
        if (m_colourMode == colourBilevel && record->header.biBitCount != 1) {
            ok = image.buildBilevelFromRecord(*record);
        } else {
            image.rows().swap(previous);
            ok = image.buildFromRecord(*record);
        }
        // The record and its pixels are ours to free, in two separate deletes. This happens before
        // `ok` is tested, so a failed build does not leak them.
        delete[] record->bits;
        delete record;
    } else {
        // A view that gives no record is no failure yet: its window's client area is captured
        // instead, without limits.
        ok = image.capture(0, 0);
    }
    if (!ok)
        return 0;
    prepareBilevel(image);
    takeImage(image);
    return 1;
}

// The refusals come before the open, because opening for writing empties a file already at that
// path.
int tiff_application_core::writeTiff()
{
    const BITMAPINFOHEADER* h = getHeader();
    if (!h || h->biWidth <= 0 || h->biHeight <= 0)
        return 0;
    // libtiff codes Group 4 from one bit a sample only; a colour image would
    // give a file without rows.
    if (m_compressionMode == compressionGroup4 && m_colourMode != colourBilevel)
        return 0;
    write_parameters p = writeParameters(h->biWidth);
    uint32_t width = static_cast<uint32_t>(h->biWidth);
    uint32_t height = static_cast<uint32_t>(h->biHeight);

    m_tiffFile = std::make_unique<tiffStream>();
    if (!m_tiffFile->open(m_path, 1)) {
        m_tiffFile.reset();
        return 0;
    }
    TIFF* tif = m_tiffFile->tiff();
    bool bilevel = m_colourMode == colourBilevel;
    // The tags that describe the layout must be set before the first scanline, after which libtiff
    // no longer lets them change.
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bitsPerSample);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, p.compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
    // The leftmost pixel is in the highest bit of a byte, as in the held bilevel rows.
    if (bilevel)
        TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.samplesPerPixel);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.rowsPerStrip);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<double>(m_xResolution));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<double>(m_yResolution));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_SOFTWARE, software_name);

    unsigned written = m_banded ? writeBands(tif, p, height) : writeBandRows(tif, p, 0, height);
    // Closing writes out what libtiff still buffers and the directory, so it can fail even after
    // each row was accepted.
    int closed = m_tiffFile->close();
    m_tiffFile.reset();
    // A file with rows missing is no success.
    return closed && written == height ? 1 : 0;
}

// Writes up to `rows` rows of the held pixels as scanlines from `firstRow` on,
// never reading past the pixels held; answers the rows written.
unsigned tiff_application_core::writeBandRows(TIFF* tif, const write_parameters& p, unsigned firstRow, unsigned rows)
{
    // `line` is what libtiff takes from a row and p.rowBytes is the step between held rows. For 10
    // bilevel pixels these are 2 and 4 bytes.
    uint64_t line = static_cast<uint64_t>(TIFFScanlineSize(tif));
    uint64_t held = std::min<uint64_t>(m_bitsSize, m_bits.size());
    unsigned done = 0;
    for (unsigned i = 0; i < rows; ++i) {
        uint64_t at = static_cast<uint64_t>(i) * p.rowBytes;
        // The last row needs only its scanline within the held bytes, not its padding.
        if (line == 0 || line > p.rowBytes || at + line > held)
            break;
        // The index into the held pixels starts at 0 for each band, while the row number in the
        // file continues from firstRow.
        if (TIFFWriteScanline(tif, &m_bits[at], firstRow + i, 0) != 1)
            break;
        ++done;
    }
    return done;
}

unsigned tiff_application_core::writeBands(TIFF* tif, const write_parameters& p, unsigned height)
{
    // Each band fills one strip. With 100 rows and 27 a strip there are 4 strips, and the last
    // takes 100 - 27 * 3 = 19 rows.
    uint32_t strips = TIFFNumberOfStrips(tif);
    unsigned written = 0;
    for (uint32_t b = 0; b < strips; ++b) {
        // The previous band's rows are dropped first, so none remain if the next fetch fails.
        m_bits.clear();
        m_bitsSize = 0;
        unsigned rows = b + 1 < strips ? p.rowsPerStrip : height - p.rowsPerStrip * (strips - 1);
        if (!fetchBand(static_cast<int>(b), static_cast<int>(rows)))
            break;
        unsigned done = writeBandRows(tif, p, written, rows);
        written += done;
        // A short band ends the loop, since later rows would land at the wrong place; the lower
        // count makes writeTiff report failure.
        if (done != rows)
            break;
    }
    return written;
}

int tiff_application_core::fetchBand(int band, int rows)
{
    // The request is a copy, so what the view changes in it does not carry over to the next band.
    KvoImageRecord record = m_imageInfo;
    record.bits = nullptr;
    HRESULT hr = m_view->GetImageBand(&record, rows, band);
    // Success codes other than S_OK also count as failure, and pixels that came with one are still
    // freed.
    if (hr != S_OK || !record.bits) {
        delete[] record.bits;
        return 0;
    }
    tiffCaptureImage image;
    // A bilevel band is converted from the view's rows where they lie.
    int ok = m_colourMode == colourBilevel && record.header.biBitCount != 1 ? image.buildBilevelFromRecord(record)
                                                                             : image.buildFromRecord(record);
    delete[] record.bits;
    const BITMAPINFOHEADER* h = getHeader();
    // A band of another width would not fit the rows of this file.
    if (!ok || !h || image.header()->biWidth != h->biWidth)
        return 0;
    prepareBilevel(image);
    m_bitsSize = image.getImageSize();
    // Only the rows are exchanged. m_header keeps describing the whole image, not this band.
    m_bits.swap(image.rows());
    return 1;
}
