/*
 * Declares a string class that holds a single std::string and converts freely to and from C
 * strings. Null pointers given to its constructors, assignment, appending and comparison are
 * treated as empty text.
 */
#pragma once
// CString: an 8-bit text with MFC's member functions (positions are 0-based,
// a search that fails answers -1, out-of-range counts are clamped as MFC does).

#include "afx_types.h"

#include <string>

class KVOAFX_API CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    CString(const std::string& text) : m_text(text) {}
    CString(const char* text, int count);

    // Counts bytes, not characters, so a multi-byte character counts more than once.
    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // An index equal to the length throws std::out_of_range, as does a negative one, which becomes
    // a huge size_t.
    char GetAt(int index) const { return m_text.at(static_cast<size_t>(index)); }
    const char* GetString() const { return m_text.c_str(); }
    // The pointer belongs to this object and may dangle once the text is changed or the object
    // destroyed.
    operator const char*() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }

    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    CString& MakeLower();
    CString& MakeUpper();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim();
    int CompareNoCase(const char* other) const;

    // The implicit this is argument 1, so the format is argument 2 and the checked values start at
    // 3.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    CString& operator=(const char* text);
    CString& operator+=(const CString& other);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_text + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_text); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    // Without this overload, comparing with a literal would be ambiguous between converting the
    // literal to CString and comparing pointers through operator const char*.
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }

private:
    std::string m_text;
};
