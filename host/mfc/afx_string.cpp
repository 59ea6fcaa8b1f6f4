/*
 * Implements CString's searching, slicing, trimming and formatting on top of one std::string.
 * Slices return new strings, while the case, trim and append members change the text in place and
 * return the object so that calls can be chained.
 */
#include "afx_string.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <strings.h>

namespace {
bool is_space(char c)
{
    // isspace is undefined for negative values other than EOF, which a plain char such as 0xE9 can
    // be.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
}  // namespace

CString::CString(const char* text, int count)
{
    if (text && count > 0)
        m_text.assign(text, static_cast<size_t>(count));
}

int CString::Find(char ch, int start) const
{
    if (start < 0)
        start = 0;
    size_t at = m_text.find(ch, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* sub, int start) const
{
    if (start < 0)
        start = 0;
    // An empty or null sub matches at start itself as long as start is within the text; a start
    // beyond the end gives -1.
    size_t at = m_text.find(sub ? sub : "", static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const
{
    size_t at = m_text.rfind(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

CString CString::Left(int count) const
{
    if (count <= 0)
        return CString();
    return CString(m_text.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    if (count <= 0)
        return CString();
    if (count >= GetLength())
        return *this;
    // count is below the length here, so the subtraction cannot wrap: Right(2) of "hello" is
    // substr(3), "lo".
    return CString(m_text.substr(m_text.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    if (first < 0)
        first = 0;
    // substr throws when its start lies past the end, so that case is answered here; a count that
    // runs too far is cut by substr itself.
    if (first >= GetLength() || count <= 0)
        return CString();
    return CString(m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString& CString::MakeLower()
{
    for (char& c : m_text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::MakeUpper()
{
    for (char& c : m_text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::TrimLeft()
{
    size_t n = 0;
    while (n < m_text.size() && is_space(m_text[n]))
        ++n;
    m_text.erase(0, n);
    return *this;
}

CString& CString::TrimRight()
{
    while (!m_text.empty() && is_space(m_text.back()))
        m_text.pop_back();
    return *this;
}

CString& CString::Trim()
{
    // Trimming the right end first leaves fewer characters for TrimLeft to shift down.
    TrimRight();
    return TrimLeft();
}

int CString::CompareNoCase(const char* other) const
{
    return strcasecmp(m_text.c_str(), other ? other : "");
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring call uses up args, so the second call needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        m_text.clear();
        return;
    }
    // vsnprintf's count leaves out the terminating null but it writes one, hence the extra byte
    // that the resize below removes again.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), format, again);
    va_end(again);
    out.resize(static_cast<size_t>(n));
    // The text is replaced only after formatting, so an argument may point into this string's own
    // buffer.
    m_text = out;
}

CString& CString::operator=(const char* text)
{
    m_text = text ? text : "";
    return *this;
}

CString& CString::operator+=(const CString& other)
{
    m_text += other.m_text;
    return *this;
}

CString& CString::operator+=(const char* text)
{
    if (text)
        m_text += text;
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_text += ch;
    return *this;
}
