#pragma once
// The working state of the TIFF add-in's application object: the request's
// host interfaces, the path, compression and colour modes kept between
// requests, the image last handled, and the save and open steps.

#include "afx.h"
#include "kvotiff.h"

#include <tiffio.h>

#include <memory>
#include <vector>

class tiffStream;
class tiffDibImage;

// The words of one command string, as the request reads them.
struct tiff_request {
    CString mode;             // "w" saves; any other word opens
    CString colourWord;
    CString compressionWord;
    CString path;             // the file's path without its extension
    CString extension;        // what follows the file name's last ".", or empty
};

// Splits a command string: first word (unused), path (may hold blanks), one
// unused word, then for a save the compression and colour words, and last the
// mode word.
tiff_request parse_tiff_command(const char* command);

// Makes the library's application object (and the automation link) when there
// is none, or deletes it; used by the entry points and at unload.
tiffApplication* tiff_create_app(IKvoMain* application);
void tiff_delete_app();

class tiff_application_core {
public:
    enum { compressionNone = 0, compressionPackBits = 1, compressionGroup4 = 2 };
    enum { colourBilevel = 0, colourRGB = 3 };

    explicit tiff_application_core(IKvoMain* application);
    ~tiff_application_core();
    tiff_application_core(const tiff_application_core&) = delete;
    tiff_application_core& operator=(const tiff_application_core&) = delete;

    unsigned getHeaderSize() const { return m_headerSize; }
    unsigned getBitsSize() const { return m_bitsSize; }
    LOGPALETTE* getLogPalete() const;
    BYTE* getBits() const;
    // The header of the held image, or null.
    const BITMAPINFOHEADER* getHeader() const;

    const CString& getPath() const { return m_path; }
    int getCompressionMode() const { return m_compressionMode; }
    int getColourMode() const { return m_colourMode; }

    void makeAutomationLink();
    // The request's interface: the host's calls of a request go through it.
    void setApplication(IKvoMain* application);
    // An empty path keeps the stored one.
    void setPath(const CString& path, const CString& extension);
    void setModes(const CString& compressionWord, const CString& colourWord);

    int saveImage();
    int openImage();

    // Steps of the save and open.
    int fetchViewImage();
    int writeTiff();
    int readTiff();
    int handOver();
    // What libtiff or the reader said about the last file that failed to read.
    const CString& lastReadFailure() const { return m_readFailure; }
    static std::vector<BYTE> makePalette(unsigned count, int photometric, TIFF* tif);

    // Write parameters of the current modes for an image of the given width.
    struct write_parameters {
        int bitsPerPixel;
        int bitsPerSample;
        int samplesPerPixel;
        int photometric;
        int compression;
        unsigned rowBytes;
        unsigned rowsPerStrip;
    };
    write_parameters writeParameters(int width) const;

    const KvoImageRecord& imageInfo() const { return m_imageInfo; }
    bool isBanded() const { return m_banded != 0; }
    float xResolution() const { return m_xResolution; }
    float yResolution() const { return m_yResolution; }

private:
    // The two steps of a request under an exception frame: the first failing
    // step shows its message, any exception message 12297; 1 when both succeed.
    int runSteps(int (tiff_application_core::*first)(), unsigned firstFailure,
                 int (tiff_application_core::*second)(), unsigned secondFailure);
    HRESULT activeDocument();
    int readFrom(tiffStream& file);
    int fetchBand(int band, int rows);
    void takeImage(tiffDibImage& image);
    void prepareBilevel(tiffDibImage& image);
    unsigned writeBands(TIFF* tif, const write_parameters& p, unsigned height);
    unsigned writeBandRows(TIFF* tif, const write_parameters& p, unsigned firstRow, unsigned rows);
    void releaseRequestObjects();

    IKvoMain* m_application = nullptr;
    IKvoDocument* m_document = nullptr;
    IKvoView* m_view = nullptr;
    CString m_path;
    int m_compressionMode = compressionNone;
    int m_colourMode = colourRGB;
    std::vector<BYTE> m_bits;
    std::vector<BYTE> m_header;  // BITMAPINFOHEADER and colour table
    unsigned m_bitsSize = 0;
    unsigned m_headerSize = 0;
    std::vector<BYTE> m_palette;  // LOGPALETTE
    std::unique_ptr<tiffStream> m_tiffFile;
    CString m_readFailure;
    KvoImageRecord m_imageInfo{};
    int m_banded = 0;
    float m_xResolution = 0;
    float m_yResolution = 0;
};
