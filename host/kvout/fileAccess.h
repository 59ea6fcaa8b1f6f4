#pragma once
// The host's text-file reader: open a file by name, read it line by line,
// go back to its start. Lines come without their line end ("\n" or "\r\n").

#include "afx.h"
#include "kvout_api.h"

#include <cstdio>

class KVOUT_API fileAccess {
public:
    // The open flags the callers pass; text mode is the only one that changes
    // anything here (lines end at "\r\n" as well as "\n").
    enum : UINT { typeText = 0x4000 };

    fileAccess() = default;
    ~fileAccess();
    fileAccess(const fileAccess&) = delete;
    fileAccess& operator=(const fileAccess&) = delete;

    // Nonzero when the file is open for reading; a file already open is closed first.
    int SafeOpen(const char* name, UINT flags);
    // TRUE with the next line in `line`; FALSE at the end of the file (line emptied).
    BOOL ReadLine(CString& line);
    // Back to the first line.
    void SeekToBegin();
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

private:
    std::FILE* m_file = nullptr;
    bool m_text = false;
};
