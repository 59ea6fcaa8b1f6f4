#pragma once
// One open TIFF file: libtiff's state over a CFile that the stream owns, with
// the client procedures libtiff reads, writes and seeks through. libtiff's
// complaints go to a handler that keeps them quietly (lastMessage); failures of
// the file itself are shown to the user once per failing call.

#include "afx.h"

#include <tiffio.h>

#include <memory>

class tiffStream {
public:
    tiffStream();
    ~tiffStream();
    tiffStream(const tiffStream&) = delete;
    tiffStream& operator=(const tiffStream&) = delete;

    // 1 when open; 0 when the header could not be read or is not a TIFF header.
    // A file that cannot be opened raises a CException* (an archive exception
    // badSchema when it is not found, else a file exception with its cause).
    int open(const char* path, int forWriting);
    // Writes what is pending (after writing) and closes; 0 when anything in the
    // file's life failed (a client procedure or the final flush).
    int close();

    TIFF* tiff() const { return m_tif; }
    const CString& path() const { return m_path; }
    bool isWriting() const { return m_writing != 0; }
    bool isOpen() const { return m_tif != nullptr; }
    // The file's length in bytes (0 when not open).
    uint64_t length() { return sizeProc(this); }
    // A client procedure failed since the stream was opened.
    bool hasFailed() const { return m_failed; }

    // Reports through the stream's error handler (not shown).
    void error(const char* module, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The last message the error handler received, "Error : " and the text.
    const CString& lastMessage() const { return m_lastMessage; }

    // The client procedures given to libtiff; the handle is the stream.
    static tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t size);
    static tmsize_t writeProc(thandle_t handle, void* buffer, tmsize_t size);
    static toff_t seekProc(thandle_t handle, toff_t offset, int origin);
    static int closeProc(thandle_t handle);
    static toff_t sizeProc(thandle_t handle);

private:
    static int errorHandler(TIFF* tif, void* user, const char* module, const char* format, va_list args);
    static int warningHandler(TIFF* tif, void* user, const char* module, const char* format, va_list args);
    void keepMessage(const char* format, va_list args);
    int checkHeader();

    TIFF* m_tif = nullptr;
    CString m_path;
    int m_writing = 0;
    std::unique_ptr<CFile> m_file;
    bool m_failed = false;
    CString m_lastMessage;
};
