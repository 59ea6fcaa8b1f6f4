#pragma once
// CFile over a POSIX file descriptor, and the MFC exceptions it raises. As in
// MFC, exceptions are thrown as pointers to heap objects; the catcher calls
// Delete() on them.

#include "afx_object.h"
#include "afx_string.h"

#include <memory>

class KVOAFX_API CException : public CObject {
public:
    void Delete() { delete this; }

protected:
    CException() = default;
};

class KVOAFX_API CFileException : public CException {
public:
    enum {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    explicit CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
    {
    }

    // The cause for an operating-system error number.
    static int OsErrorToException(LONG osError);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

class KVOAFX_API CArchiveException : public CException {
public:
    enum { none = 0, genericException = 1, readOnly = 2, endOfFile = 3, writeOnly = 4,
           badIndex = 5, badClass = 6, badSchema = 7 };

    explicit CArchiveException(int cause = none) : m_cause(cause) {}

    int m_cause;
};

[[noreturn]] KVOAFX_API void AfxThrowFileException(int cause, LONG osError = -1, const char* fileName = nullptr);
[[noreturn]] KVOAFX_API void AfxThrowArchiveException(int cause, const char* objectName = nullptr);

class KVOAFX_API CFile : public CObject {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
    };
    enum SeekPosition : UINT { begin = 0x0, current = 0x1, end = 0x2 };

    CFile() = default;
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // TRUE when open; on failure fills `error` (when given) and answers FALSE.
    BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr);
    // These raise a CFileException* on failure.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    ULONGLONG Seek(LONGLONG offset, UINT from);
    ULONGLONG GetLength() const;
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    const CString& GetFilePath() const { return m_path; }

private:
    // A file opened for reading only is read in large blocks: reads and seeks
    // within a block need no call to the system.
    UINT readBuffered(char* out, UINT count);

    int m_fd = -1;
    CString m_path;
    bool m_readOnly = false;
    ULONGLONG m_position = 0;  // of a read-only file
    std::unique_ptr<char[]> m_block;
    size_t m_blockCapacity = 0;
    ULONGLONG m_blockStart = 0;
    size_t m_blockBytes = 0;
};
