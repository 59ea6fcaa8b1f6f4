/*
 * Reads, writes and positions a file through a POSIX descriptor, turning errno values into MFC
 * causes thrown as heap-allocated exceptions. Open settles which of two paths the object uses
 * until it is closed. A file opened with modeRead keeps its own position in m_position, and Read
 * goes through readBuffered and pread, leaving the descriptor's offset unused. Other modes rely on
 * the descriptor's offset for read, write and lseek and hold no block. Open reports failure
 * through its result and the optional error object, while Read, Write, Seek and GetLength throw
 * when no file is open.
 */
#include "afx_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

int CFileException::OsErrorToException(LONG osError)
{
    switch (osError) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case ESPIPE:
    case EINVAL:
        return badSeek;
    case EIO:
        return hardIO;
    // flock reports this under LOCK_NB when the lock is held elsewhere, so an exclusive open that
    // loses becomes a sharing violation.
    case EWOULDBLOCK:
        return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return diskFull;
    default:
        return genericException;
    }
}

void AfxThrowFileException(int cause, LONG osError, const char* fileName)
{
    throw new CFileException(cause, osError, fileName);
}

void AfxThrowArchiveException(int cause, const char*)
{
    throw new CArchiveException(cause);
}

namespace {
[[noreturn]] void throw_os_error(int err, const CString& path)
{
    AfxThrowFileException(CFileException::OsErrorToException(err), err, path);
}

// One read of up to `count` bytes, at `offset` or (when negative) where the
// file stands; 0 at the end of the file.
size_t read_once(int fd, char* to, size_t count, off_t offset, const CString& path)
{
    for (;;) {
        ssize_t n = offset < 0 ? ::read(fd, to, count) : ::pread(fd, to, count, offset);
        if (n >= 0)
            return static_cast<size_t>(n);
        // EINTR means a signal arrived before any data was read, so the same call is simply
        // repeated.
        if (errno != EINTR)
            throw_os_error(errno, path);
    }
}
}  // namespace

CFile::~CFile()
{
    // A destructor must not throw, so a failing close goes unreported here; Close reports it.
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {
const size_t read_block_bytes = 256 * 1024;
}

BOOL CFile::Open(const char* fileName, UINT openFlags, CFileException* error)
{
    // Reopening drops the old file first, so a failed Open leaves the object closed while m_path
    // still names the earlier file.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_readOnly = false;
    m_blockBytes = 0;
    int flags = O_CLOEXEC;
    // The two low bits give the access mode. The value 3 also opens for reading, but m_readOnly
    // below is set for modeRead alone, so such a file is read unbuffered.
    switch (openFlags & 0x3) {
    case modeWrite:
        flags |= O_WRONLY;
        break;
    case modeReadWrite:
        flags |= O_RDWR;
        break;
    default:
        flags |= O_RDONLY;
        break;
    }
    if (openFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(openFlags & modeNoTruncate))
            flags |= O_TRUNC;
    }
    int fd = ::open(fileName ? fileName : "", flags, 0666);
    // Saved now because the fstat and close calls below may overwrite errno.
    int err = errno;
    struct stat st {};
    // A directory opens for reading on Linux; MFC refuses it.
    if (fd >= 0) {
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            fd = -1;
            err = EISDIR;
        }
    }
    // Exclusive sharing: refuse a file another CFile holds exclusively.
    if (fd >= 0 && (openFlags & 0x70) == shareExclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        err = errno;
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        if (error) {
            error->m_cause = CFileException::OsErrorToException(err);
            error->m_lOsError = err;
            error->m_strFileName = fileName;
        }
        return FALSE;
    }
    m_fd = fd;
    m_path = fileName;
    m_readOnly = (openFlags & 0x3) == modeRead;
    m_position = 0;
    m_blockStart = 0;
    m_blockBytes = 0;
    // The old block was sized for the earlier file. The new capacity is 1000 for a 1000-byte file,
    // 262144 for a larger one than that, and 1 for an empty file, where every read then goes
    // direct.
    m_block.reset();
    // A block never holds more than the file did when it was opened.
    m_blockCapacity = std::min<size_t>(read_block_bytes, std::max<off_t>(st.st_size, 1));
    return TRUE;
}

// Loops until count bytes are delivered or the file ends. With a 262144-byte block starting at 0
// and the position at 100, a read of 300000 takes 262044 bytes from the block; the 37956 left are
// fewer than a block, so the next block is fetched at 262144 and serves them.
UINT CFile::readBuffered(char* out, UINT count)
{
    size_t done = 0;
    while (done < count) {
        // Seek moves only m_position, so this test decides whether the block still covers it. Zero
        // m_blockBytes means that no block is loaded.
        if (m_blockBytes && m_position >= m_blockStart && m_position < m_blockStart + m_blockBytes) {
            size_t at = static_cast<size_t>(m_position - m_blockStart);
            size_t part = std::min<size_t>(m_blockBytes - at, count - done);
            std::memcpy(out + done, m_block.get() + at, part);
            done += part;
            m_position += part;
            continue;
        }
        // What a block would not serve goes straight to the caller's buffer.
        bool direct = count - done >= m_blockCapacity;
        // Allocated at the first small read, so a file read only in large pieces needs no block.
        if (!direct && !m_block)
            m_block.reset(new char[m_blockCapacity]);
        char* to = direct ? out + done : m_block.get();
        size_t want = direct ? count - done : m_blockCapacity;
        size_t n = read_once(m_fd, to, want, static_cast<off_t>(m_position), m_path);
        if (n == 0)
            break;
        // A direct read leaves the block and its range alone, so a later seek back into that range
        // can still be served from memory.
        if (direct) {
            done += n;
            m_position += n;
        } else {
            // Filling the block does not advance the position; the next pass copies from it and
            // does.
            m_blockStart = m_position;
            m_blockBytes = n;
        }
    }
    return static_cast<UINT>(done);
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (m_fd < 0)
        AfxThrowFileException(CFileException::invalidFile, EBADF, m_path);
    auto* out = static_cast<char*>(buffer);
    if (m_readOnly)
        return readBuffered(out, count);
    // read may deliver fewer bytes than asked for, so only a zero result counts as the end of the
    // file.
    size_t done = 0;
    while (done < count) {
        size_t n = read_once(m_fd, out + done, count - done, -1, m_path);
        if (n == 0)
            break;
        done += n;
    }
    return static_cast<UINT>(done);
}

void CFile::Write(const void* buffer, UINT count)
{
    if (m_fd < 0)
        AfxThrowFileException(CFileException::invalidFile, EBADF, m_path);
    size_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(m_fd, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw_os_error(errno, m_path);
        }
        // A short write continues where it stopped. If a later call fails, the bytes already
        // written stay in the file.
        done += static_cast<size_t>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    if (m_fd < 0)
        AfxThrowFileException(CFileException::invalidFile, EBADF, m_path);
    int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    if (from > end)
        AfxThrowFileException(CFileException::badSeek, EINVAL, m_path);
    if (m_readOnly) {
        // The position is the file object's own; the system's is not used.
        LONGLONG base = from == begin ? 0 : from == current ? static_cast<LONGLONG>(m_position)
                                                             : static_cast<LONGLONG>(GetLength());
        LONGLONG at = 0;
        // From position 10, an offset of -11 gives -1 and is refused with m_position unchanged. A
        // position past the end is accepted, and a Read there returns 0.
        if (__builtin_add_overflow(base, offset, &at) || at < 0)
            AfxThrowFileException(CFileException::badSeek, EINVAL, m_path);
        m_position = static_cast<ULONGLONG>(at);
        return m_position;
    }
    off_t at = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (at < 0)
        throw_os_error(errno, m_path);
    return static_cast<ULONGLONG>(at);
}

ULONGLONG CFile::GetLength() const
{
    if (m_fd < 0)
        AfxThrowFileException(CFileException::invalidFile, EBADF, m_path);
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        throw_os_error(errno, m_path);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::Close()
{
    if (m_fd >= 0) {
        int rc = ::close(m_fd);
        // Cleared before the possible throw, so the destructor cannot close the same descriptor
        // number a second time.
        m_fd = -1;
        m_readOnly = false;
        m_blockBytes = 0;
        m_block.reset();
        if (rc != 0 && errno != EINTR)
            throw_os_error(errno, m_path);
    }
}
