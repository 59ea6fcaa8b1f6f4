/*
 * Cuts a text into tokens at separator characters and reads numbers from it. A stream holds a
 * view, a shared owner that keeps the viewed text alive, and a read position; skip() and
 * token_end() find the bounds of a token, and the next and peek operations differ only in whether
 * they store the new position. Number parsing first measures the syntax with integer_length or
 * real_length and converts only when the whole text fits. FH_StrParse applies the same checks from
 * its read position to the end of its text and posts an error on failure.
 */
#include "fh_token.h"

#include "bl_error.h"

#include <charconv>

std::string FH_Separators::chars() const
{
    std::string text;
    // Code 0 is left out because has() denies it; codes above 127 work because has() converts back
    // to unsigned.
    for (int c = 1; c < 256; ++c)
        if (has(static_cast<char>(c)))
            text.push_back(static_cast<char>(c));
    return text;
}

std::size_t fh_quoted_end(std::string_view text, std::size_t from)
{
    // text[from] must exist and be the opening quote. For 'a''b' the doubled apostrophe at 2 and 3
    // is passed over as one step, and the closing one at 5 gives 6. Double quotes have no doubling
    // rule.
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

FH_StrToken::FH_StrToken(BL_String text, const FH_Separators& separators)
    : FH_WhiteSpaceInfo(separators), owner_(text.rep()), view_(owner_ ? std::string_view(*owner_) : std::string_view())
{
}

FH_StrToken::FH_StrToken(std::shared_ptr<const std::string> owner, std::string_view view,
                         const FH_Separators& separators)
    : FH_WhiteSpaceInfo(separators), owner_(std::move(owner)), view_(view)
{
}

std::size_t FH_StrToken::skip(std::size_t from) const
{
    while (from < view_.size() && is_separator(view_[from]))
        ++from;
    return from;
}

std::size_t FH_StrToken::token_end(std::size_t from) const
{
    std::size_t i = from;
    while (i < view_.size() && !is_separator(view_[i])) {
        // Jumping over the whole quoted stretch keeps separators inside it from ending the token;
        // an unclosed quote takes the rest of the text.
        if (view_[i] == '\'' || view_[i] == '"')
            i = fh_quoted_end(view_, i);
        else
            ++i;
    }
    return i;
}

bool FH_StrToken::is_empty()
{
    // This stores the skipped position, so current_char() afterwards sees the first character of
    // the next token.
    position_ = skip(position_);
    return position_ >= view_.size();
}

std::string_view FH_StrToken::next_view()
{
    // After skip() the start is either a non-separator or the end of the text, so an empty result
    // means that no token was left.
    const std::size_t start = skip(position_);
    const std::size_t end = token_end(start);
    position_ = end;
    return view_.substr(start, end - start);
}

std::string_view FH_StrToken::peek_view() const
{
    const std::size_t start = skip(position_);
    return view_.substr(start, token_end(start) - start);
}

std::string_view FH_StrToken::rest_view() const
{
    return view_.substr(skip(position_));
}

FH_StrToken FH_StrToken::part(std::size_t from, std::size_t to, const FH_Separators& separators) const
{
    // Both bounds are cut to the text, and a reversed range gives an empty stream: over 10
    // characters, 4 to 20 gives characters 4 to 9, and 6 to 3 gives none. The new stream reads
    // from its own position 0.
    from = from < view_.size() ? from : view_.size();
    to = to < view_.size() ? to : view_.size();
    return FH_StrToken(owner_, view_.substr(from, to > from ? to - from : 0), separators);
}

namespace {

// Length of a Part 21 integer at `from`, 0 when there is none.
std::size_t integer_length(std::string_view t, std::size_t from)
{
    std::size_t i = from;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t digits = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i;
    // A sign without digits is no integer, so the length is 0 and not 1.
    return i == digits ? 0 : i - from;
}

std::size_t real_length(std::string_view t, std::size_t from)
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
        // An E without a complete exponent rejects the whole number, not just the exponent.
        // "1.5E-3" gives 6, "1.E5" gives 4, and "1.5E" and ".5" give 0.
        std::size_t exponent = integer_length(t, i + 1);
        if (exponent == 0)
            return 0;
        i += 1 + exponent;
    }
    return i - from;
}

}  // namespace

namespace {

// The value of a whole text whose syntax `length` accepts (a leading "+",
// which from_chars does not take, is passed over).
template <class Number>
bool parse_whole(std::string_view t, std::size_t (*length)(std::string_view, std::size_t), Number& value)
{
    // from_chars alone would stop at the first unsuitable character and also take words such as
    // "inf"; the length check admits only the intended syntax.
    if (t.empty() || length(t, 0) != t.size())
        return false;
    const std::size_t from = t[0] == '+' ? 1 : 0;
    const auto result = std::from_chars(t.data() + from, t.data() + t.size(), value);
    // With the syntax already checked, what can still fail is the range, and then from_chars
    // leaves value as it was.
    return result.ec == std::errc() && result.ptr == t.data() + t.size();
}

}  // namespace

bool fh_parse_integer(std::string_view t, long& value)
{
    return parse_whole(t, integer_length, value);
}

bool fh_parse_real(std::string_view t, double& value)
{
    return parse_whole(t, real_length, value);
}

bool FH_StrParse::is_integer() const
{
    const std::string_view t = text_.view();
    // The number must reach the end of the text, so "12 " is refused, and so is a position at or
    // past the end.
    return position_ < t.size() && integer_length(t, position_) == t.size() - position_;
}

bool FH_StrParse::is_real() const
{
    const std::string_view t = text_.view();
    return position_ < t.size() && real_length(t, position_) == t.size() - position_;
}

long FH_StrParse::integer() const
{
    if (!is_integer())
        BL_Error::post("BL_NOT_AN_INT", "'" + text_.str() + "'");
    // The syntax has passed by now, so a failure here means a value too large for long and gets
    // its own message. Reading does not move the position.
    long value = 0;
    if (!fh_parse_integer(text_.view().substr(position_), value))
        BL_Error::post("BL_NOT_AN_INT", "'" + text_.str() + "' is out of range");
    return value;
}

double FH_StrParse::real() const
{
    if (!is_real())
        BL_Error::post("BL_NOT_A_REAL", "'" + text_.str() + "'");
    double value = 0.0;
    if (!fh_parse_real(text_.view().substr(position_), value))
        BL_Error::post("BL_NOT_A_REAL", "'" + text_.str() + "' is out of range");
    return value;
}
