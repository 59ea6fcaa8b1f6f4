#pragma once
// The TIFF add-in's application object: one for the life of the library. It
// keeps the path, compression and colour modes between requests and holds the
// image last handled (after a save the prepared image, during a banded save
// the band last fetched, after an open the image read).

#include "afx.h"
#include "kvo_host_interfaces.h"
#include "kvotiff_api.h"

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

class KVOTIFF_API tiffApplication : public CObject {
    DECLARE_DYNCREATE(tiffApplication)

public:
    enum { compressionNone = 0, compressionPackBits = 1, compressionGroup4 = 2 };
    enum { colourBilevel = 0, colourRGB = 3 };

    explicit tiffApplication(IKvoMain* application = nullptr);
    ~tiffApplication() override;
    tiffApplication(const tiffApplication&) = delete;
    tiffApplication& operator=(const tiffApplication&) = delete;

    // The library's application object, or null before the first request.
    static tiffApplication* getApp();

    unsigned getHeaderSize() const { return m_headerSize; }
    unsigned getBitsSize() const { return m_bitsSize; }
    LOGPALETTE* getLogPalete() const;
    BYTE* getBits() const;
    // The header of the held image, or null.
    const BITMAPINFOHEADER* getHeader() const;

    const CString& getPath() const { return m_path; }
    int getCompressionMode() const { return m_compressionMode; }
    int getColourMode() const { return m_colourMode; }

    // Makes the application object of the library (and the automation link),
    // or deletes it; used by the entry points and at unload.
    static tiffApplication* createApp(IKvoMain* application);
    static void deleteApp();

    // The request's interface: the host's calls of a request go through it.
    void setApplication(IKvoMain* application);
    // An empty path keeps the stored one.
    void setPath(const CString& path, const CString& extension);
    void setModes(const CString& compressionWord, const CString& colourWord);

    int saveImage();
    int openImage();

    // Steps of the save and open, for the tests.
    int fetchViewImage();
    int writeTiff();
    int readTiff();
    int handOver();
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
    void makeAutomationLink();
    // The two steps of a request under an exception frame: the first failing
    // step shows its message, any exception message 12297; 1 when both succeed.
    int runSteps(int (tiffApplication::*first)(), unsigned firstFailure, int (tiffApplication::*second)(),
                 unsigned secondFailure);
    HRESULT activeDocument();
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
    KvoImageRecord m_imageInfo{};
    int m_banded = 0;
    float m_xResolution = 0;
    float m_yResolution = 0;
};
