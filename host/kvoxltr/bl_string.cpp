/*
 * Implements shared immutable texts, the text form of reals, and a buffer for building texts. A
 * null string holds no pointer while an empty one points to a common empty text, and comparison
 * keeps the two apart although str() gives an empty text for both. The buffer's real output goes
 * through the same conversion as bl_real_text's other callers.
 */
#include "bl_string.h"

#include <charconv>
#include <cmath>

namespace {

// The one empty text every empty string shares: most names of a file's
// records are '', and each would otherwise take an allocation.
const std::shared_ptr<const std::string>& empty_text()
{
    static const std::shared_ptr<const std::string> empty = std::make_shared<const std::string>();
    return empty;
}

}  // namespace

BL_String::BL_String(const char* text)
{
    // A null pointer leaves text_ unset, which is what makes the string null.
    if (text)
        text_ = *text ? std::make_shared<const std::string>(text) : empty_text();
}

BL_String::BL_String(const char* text, std::size_t length)
{
    if (text)
        text_ = length ? std::make_shared<const std::string>(text, length) : empty_text();
}

BL_String::BL_String(std::string text)
    : text_(text.empty() ? empty_text() : std::make_shared<const std::string>(std::move(text)))
{
}

BL_String::BL_String(std::string_view text)
    : text_(text.empty() ? empty_text() : std::make_shared<const std::string>(text))
{
}

const std::string& BL_String::str() const
{
    static const std::string empty;
    return text_ ? *text_ : empty;
}

bool operator==(const BL_String& a, const BL_String& b)
{
    // Null equals only null, so a null string differs from ''.
    if (a.is_null() || b.is_null())
        return a.is_null() == b.is_null();
    return a.str() == b.str();
}

bool operator==(const BL_String& a, const char* b)
{
    if (!b || a.is_null())
        return !b && a.is_null();
    return a.str() == b;
}

std::string bl_real_text(double value)
{
    // Infinities and NaN have no numeral here: NaN becomes "0." and an infinity a huge real of the
    // same sign.
    if (!std::isfinite(value))
        return value != value ? "0." : (value > 0 ? "1.0E308" : "-1.0E308");
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    std::string text(buf, result.ptr);
    std::size_t e = text.find('e');
    std::string mantissa = e == std::string::npos ? text : text.substr(0, e);
    // The point is added only when missing: "20" becomes "20.", while the mantissa of "1e-06"
    // becomes "1.0".
    if (mantissa.find('.') == std::string::npos)
        mantissa += e == std::string::npos ? "." : ".0";
    if (e == std::string::npos)
        return mantissa;
    // to_chars writes e+20 or e-06: Part 21 wants E20 and E-6.
    std::string exponent = text.substr(e + 1);
    bool negative = !exponent.empty() && exponent[0] == '-';
    // Skips the sign, then the leading zeros: for "-06" digits is 1 and first is 2, leaving "6"
    // and the result "1.0E-6".
    std::size_t digits = exponent.find_first_not_of("+-");
    std::size_t first = exponent.find_first_not_of('0', digits);
    return mantissa + "E" + (negative ? "-" : "") + (first == std::string::npos ? "0" : exponent.substr(first));
}

void BL_StringBuf::add(char c, long position)
{
    // A negative position, or one at or past the end, appends; position 0 inserts before the first
    // character.
    if (position < 0 || static_cast<std::size_t>(position) >= text_.size())
        text_.push_back(c);
    else
        text_.insert(text_.begin() + position, c);
}

BL_StringBuf& BL_StringBuf::operator<<(const char* text)
{
    if (text)
        text_ += text;
    return *this;
}

BL_StringBuf& BL_StringBuf::operator<<(const std::string& text)
{
    text_ += text;
    return *this;
}

BL_StringBuf& BL_StringBuf::operator<<(const BL_String& text)
{
    text_ += text.str();
    return *this;
}

BL_StringBuf& BL_StringBuf::operator<<(double value)
{
    text_ += bl_real_text(value);
    return *this;
}

BL_StringBuf& BL_StringBuf::operator<<(int value)
{
    text_ += std::to_string(value);
    return *this;
}
