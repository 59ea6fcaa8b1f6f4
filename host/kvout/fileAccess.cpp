/*
 * Reads a file one line at a time through a single stdio handle. A null handle means closed, and
 * the other methods test for it, so they can be called at any time. The text flag given at opening
 * decides how each later line is trimmed.
 */
#include "fileAccess.h"

#include <string>
#include <sys/stat.h>

fileAccess::~fileAccess()
{
    Close();
}

int fileAccess::SafeOpen(const char* name, UINT flags)
{
    // Closing comes before the checks, so a refused name also leaves no file open.
    Close();
    if (!name || !*name)
        return 0;
    struct stat st;
    if (stat(name, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;  // a folder opens but reads nothing
    // Binary mode keeps every byte as stored; ReadLine alone decides about the "\r".
    m_file = std::fopen(name, "rb");
    m_text = (flags & typeText) != 0;
    return m_file != nullptr;
}

BOOL fileAccess::ReadLine(CString& line)
{
    line.Empty();
    if (!m_file)
        return FALSE;
    std::string text;
    int c;
    // Tells an empty line from the end of the file: "\n" sets it and gives an empty line, while
    // EOF at once leaves it false.
    bool any = false;
    while ((c = std::fgetc(m_file)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        text += static_cast<char>(c);
    }
    if (!any)
        return FALSE;
    if (m_text && !text.empty() && text.back() == '\r')
        text.pop_back();
    line = CString(text);
    return TRUE;
}

void fileAccess::SeekToBegin()
{
    if (m_file)
        std::rewind(m_file);
}

void fileAccess::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}
