/*
 * Lets libtiff read and write through an MFC CFile, with the stream object itself as the client
 * handle that the static callbacks get back. Opening for reading checks the first four bytes
 * before libtiff sees the file. MFC exceptions must not pass through libtiff's C code, so the
 * callbacks catch them and set a shared failure flag, while libtiff's own error texts are kept as
 * the last message. The flag is reported and cleared by close, so a caller learns only there
 * whether all transfers succeeded.
 */
#include "tiff_stream.h"

#include "tiff_messages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// No single allocation of libtiff's for one of our files needs more.
const tmsize_t max_single_allocation = 256 * 1024 * 1024;

tiffStream* stream_of(thandle_t handle)
{
    return static_cast<tiffStream*>(handle);
}

// Answering 0 tells libtiff that the file cannot be mapped, so it uses the read and seek callbacks
// instead.
int no_map(thandle_t, void**, toff_t*)
{
    return 0;
}

void no_unmap(thandle_t, void*, toff_t)
{
}

}  // namespace

tiffStream::tiffStream() = default;

// The result of this close is lost; a writer that needs it must call close itself.
tiffStream::~tiffStream()
{
    if (m_tif)
        close();
}

// Failure shows in two ways: an exception when the file itself cannot be opened, and 0 when its
// header or libtiff refuses it.
int tiffStream::open(const char* path, int forWriting)
{
    m_file = std::make_unique<CFile>();
    CFileException failure;
    UINT flags = forWriting ? CFile::modeCreate | CFile::shareExclusive | CFile::modeReadWrite
                            : CFile::shareExclusive | CFile::modeRead;
    if (!m_file->Open(path, flags, &failure)) {
        m_file.reset();
        if (failure.m_cause == CFileException::fileNotFound)
            AfxThrowArchiveException(CArchiveException::badSchema);
        AfxThrowFileException(failure.m_cause, failure.m_lOsError, path);
    }
    // Cleared before checkHeader, which reads the flag to tell a failed read from a short file.
    m_failed = false;
    if (!forWriting && !checkHeader()) {
        m_file->Close();
        m_file.reset();
        return 0;
    }

    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, errorHandler, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, warningHandler, this);
    // A damaged file that asks for a larger block fails in libtiff instead of taking the memory.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, max_single_allocation);
    // Writing: libtiff puts the 8-byte little-endian header ("II", 42, first
    // directory offset 0 until the directory is written) through writeProc and
    // starts the default directory, uncompressed.
    m_tif = TIFFClientOpenExt(path, forWriting ? "wl" : "r", this, readProc, writeProc, seekProc, closeProc,
                              sizeProc, no_map, no_unmap, options);
    // libtiff has copied the settings by now, so the options are freed whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
    if (!m_tif) {
        if (m_file && m_file->IsOpen()) {
            try {
                m_file->Close();
            } catch (CException* e) {
                e->Delete();
            }
        }
        m_file.reset();
        return 0;
    }
    m_path = path;
    m_writing = forWriting ? 1 : 0;
    return 1;
}

// libtiff's own header check names the byte order and version in its words;
// the add-in's messages are these.
int tiffStream::checkHeader()
{
    unsigned char head[4] = {0, 0, 0, 0};
    tmsize_t got = readProc(this, head, 4);
    // readProc has already shown its message, so no header error is added.
    if (m_failed)
        return 0;
    unsigned magic = head[0] | (head[1] << 8);
    if (got < 2 || (magic != 0x4949 && magic != 0x4D4D)) {
        error(m_file->GetFilePath(), "Not a TIFF file, bad magic number %d (0x%x)", magic, magic);
        return 0;
    }
    // The version is put together in the file's own byte order: 2A 00 after "II" and 00 2A after
    // "MM" both give 42. BigTIFF's 43 is refused.
    unsigned version = magic == 0x4949 ? head[2] | (head[3] << 8) : (head[2] << 8) | head[3];
    if (got < 4 || version != 42) {
        error(m_file->GetFilePath(), "Not a TIFF file, bad version number %d (0x%x)", version, version);
        return 0;
    }
    // Goes back to the start, as libtiff reads the header again itself.
    seekProc(this, 0, 0);
    return m_failed ? 0 : 1;
}

int tiffStream::close()
{
    bool ok = true;
    if (m_tif) {
        // TIFFClose returns nothing, so a separate flush is needed to learn whether the last data
        // were written.
        if (m_writing && !TIFFFlush(m_tif))
            ok = false;
        TIFFClose(m_tif);  // closes the file through closeProc
        m_tif = nullptr;
    }
    m_file.reset();
    // Read only after TIFFClose, because closeProc may still set it, then cleared for the next
    // open.
    bool failed = m_failed;
    m_failed = false;
    return ok && !failed ? 1 : 0;
}

void tiffStream::error(const char* module, const char* format, ...)
{
    (void)module;
    va_list args;
    va_start(args, format);
    keepMessage(format, args);
    va_end(args);
}

void tiffStream::keepMessage(const char* format, va_list args)
{
    char text[512];
    // Texts over 511 characters are cut, and each message replaces the one before.
    std::vsnprintf(text, sizeof text, format, args);
    m_lastMessage = CString("Error : ") + text;
}

int tiffStream::errorHandler(TIFF*, void* user, const char*, const char* format, va_list args)
{
    if (user)
        static_cast<tiffStream*>(user)->keepMessage(format, args);
    return 1;  // handled: nothing reaches libtiff's process-wide handler
}

int tiffStream::warningHandler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

tmsize_t tiffStream::readProc(thandle_t handle, void* buffer, tmsize_t size)
{
    tiffStream* s = stream_of(handle);
    if (!s->m_file || size <= 0)
        return 0;
    tmsize_t done = 0;
    try {
        while (done < size) {
            // CFile counts in UINT, which can be narrower than tmsize_t, so large requests go in
            // pieces of at most 1 GiB. A short piece means the end of the file, and the bytes read
            // so far are returned.
            UINT part = static_cast<UINT>(std::min<tmsize_t>(size - done, 1 << 30));
            UINT got = s->m_file->Read(static_cast<char*>(buffer) + done, part);
            done += got;
            if (got < part)
                break;
        }
    } catch (CException* e) {
        e->Delete();
        s->m_failed = true;
        AfxMessageBox(TIFF_MSG_READ_FAILED, MB_OK, static_cast<UINT>(-1));
        return 0;
    }
    return done;
}

tmsize_t tiffStream::writeProc(thandle_t handle, void* buffer, tmsize_t size)
{
    tiffStream* s = stream_of(handle);
    if (!s->m_file || size <= 0)
        return 0;
    try {
        tmsize_t done = 0;
        while (done < size) {
            UINT part = static_cast<UINT>(std::min<tmsize_t>(size - done, 1 << 30));
            // Write returns no count and throws on failure, so the answer is either the full size
            // or 0.
            s->m_file->Write(static_cast<const char*>(buffer) + done, part);
            done += part;
        }
    } catch (CException* e) {
        e->Delete();
        s->m_failed = true;
        AfxMessageBox(TIFF_MSG_WRITE_FAILED, MB_OK, static_cast<UINT>(-1));
        return 0;
    }
    return size;
}

toff_t tiffStream::seekProc(thandle_t handle, toff_t offset, int origin)
{
    tiffStream* s = stream_of(handle);
    if (!s->m_file)
        return 0;
    try {
        // The C origins 0, 1 and 2 have the same values as CFile's begin, current and end, so they
        // pass unchanged.
        return s->m_file->Seek(static_cast<LONGLONG>(offset), static_cast<UINT>(origin));
    } catch (CException* e) {
        e->Delete();
        s->m_failed = true;
        AfxMessageBox(TIFF_MSG_SEEK_FAILED, MB_OK, static_cast<UINT>(-1));
        return 0;
    }
}

int tiffStream::closeProc(thandle_t handle)
{
    tiffStream* s = stream_of(handle);
    if (s->m_file) {
        try {
            s->m_file->Close();
        } catch (CException* e) {
            e->Delete();
            s->m_failed = true;
        }
    }
    // The answer is the same after a failure, which reaches the caller through m_failed and close.
    return 1;
}

toff_t tiffStream::sizeProc(thandle_t handle)
{
    tiffStream* s = stream_of(handle);
    if (!s->m_file)
        return 0;
    try {
        return s->m_file->GetLength();
    } catch (CException* e) {
        e->Delete();
        s->m_failed = true;
        return 0;
    }
}
