#include "fh_token.h"

#include "bl_error.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>

std::string FH_WhiteSpaceInfo::set_ws(const char* separators)
{
    std::string previous = separators_;
    separators_ = separators ? separators : "";
    return previous;
}

std::size_t fh_quoted_end(const std::string& text, std::size_t from)
{
    const char quote = text[from];
    std::size_t i = from + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (quote == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return text.size();
}

FH_StrToken::FH_StrToken(BL_String text, const char* separators)
    : FH_WhiteSpaceInfo(separators), text_(text.is_null() ? BL_String("") : std::move(text))
{
}

std::size_t FH_StrToken::skip(std::size_t from) const
{
    const std::string& t = text_.str();
    while (from < t.size() && is_separator(t[from]))
        ++from;
    return from;
}

std::size_t FH_StrToken::token_end(std::size_t from) const
{
    const std::string& t = text_.str();
    std::size_t i = from;
    while (i < t.size() && !is_separator(t[i])) {
        if (t[i] == '\'' || t[i] == '"')
            i = fh_quoted_end(t, i);
        else
            ++i;
    }
    return i;
}

bool FH_StrToken::is_empty()
{
    position_ = skip(position_);
    return position_ >= text_.length();
}

BL_String FH_StrToken::next()
{
    std::size_t start = skip(position_);
    std::size_t end = token_end(start);
    position_ = end;
    return BL_String(text_.str().substr(start, end - start));
}

BL_String FH_StrToken::peek() const
{
    std::size_t start = skip(position_);
    return BL_String(text_.str().substr(start, token_end(start) - start));
}

BL_String FH_StrToken::rest() const
{
    std::size_t start = skip(position_);
    return BL_String(text_.str().substr(start));
}

char FH_StrToken::next_char()
{
    if (position_ >= text_.length())
        return '\0';
    return text_.str()[position_++];
}

namespace {

// Length of a Part 21 integer at `from`, 0 when there is none.
std::size_t integer_length(const std::string& t, std::size_t from)
{
    std::size_t i = from;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t digits = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i;
    return i == digits ? 0 : i - from;
}

std::size_t real_length(const std::string& t, std::size_t from)
{
    std::size_t i = from + integer_length(t, from);
    if (i == from)
        return 0;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
    }
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
        std::size_t exponent = integer_length(t, i + 1);
        if (exponent == 0)
            return 0;
        i += 1 + exponent;
    }
    return i - from;
}

}  // namespace

bool FH_StrParse::is_integer() const
{
    const std::string& t = text_.str();
    return position_ < t.size() && integer_length(t, position_) == t.size() - position_;
}

bool FH_StrParse::is_real() const
{
    const std::string& t = text_.str();
    return position_ < t.size() && real_length(t, position_) == t.size() - position_;
}

long FH_StrParse::integer() const
{
    if (!is_integer())
        BL_Error::post("BL_NOT_AN_INT", "'" + text_.str() + "'");
    const std::string& t = text_.str();
    std::size_t from = position_ + (t[position_] == '+' ? 1 : 0);
    long value = 0;
    auto result = std::from_chars(t.data() + from, t.data() + t.size(), value);
    if (result.ec != std::errc())
        BL_Error::post("BL_NOT_AN_INT", "'" + t + "' is out of range");
    return value;
}

double FH_StrParse::real() const
{
    if (!is_real())
        BL_Error::post("BL_NOT_A_REAL", "'" + text_.str() + "'");
    const std::string& t = text_.str();
    std::size_t from = position_ + (t[position_] == '+' ? 1 : 0);
    double value = 0.0;
    auto result = std::from_chars(t.data() + from, t.data() + t.size(), value);
    if (result.ec != std::errc() || result.ptr != t.data() + t.size())
        BL_Error::post("BL_NOT_A_REAL", "'" + t + "' is out of range");
    return value;
}
