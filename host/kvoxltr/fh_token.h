#pragma once
// Token streams over one record's text, and number parsing.
//
// A token runs to the next separator; quoted text (apostrophes, with a doubled
// apostrophe inside, or double quotes) belongs to the token whatever it holds,
// so a string such as 'a,(b)' is one token. Nothing reads past the text.
//
// A stream looks at text it shares with whoever made it (a record of a file
// read whole, a parenthesised part of another stream): making one copies no
// text, and the _view operations answer pieces of it without copying either.

#include "kvoxltr_api.h"
#include "bl_string.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A set of separator characters (NUL is never one).
class KVOXLTR_API FH_Separators {
public:
    constexpr FH_Separators() = default;
    constexpr FH_Separators(const char* chars)
    {
        for (; chars && *chars; ++chars) {
            const auto c = static_cast<unsigned char>(*chars);
            bits_[c >> 6] |= std::uint64_t{1} << (c & 63);
        }
    }
    constexpr bool has(char ch) const
    {
        const auto c = static_cast<unsigned char>(ch);
        return c != 0 && ((bits_[c >> 6] >> (c & 63)) & 1) != 0;
    }
    // The characters of the set, in code order.
    std::string chars() const;
    friend bool operator==(const FH_Separators& a, const FH_Separators& b)
    {
        return a.bits_[0] == b.bits_[0] && a.bits_[1] == b.bits_[1] && a.bits_[2] == b.bits_[2] &&
               a.bits_[3] == b.bits_[3];
    }
    friend bool operator!=(const FH_Separators& a, const FH_Separators& b) { return !(a == b); }

private:
    std::uint64_t bits_[4] = {0, 0, 0, 0};
};

class KVOXLTR_API FH_WhiteSpaceInfo {
public:
    explicit FH_WhiteSpaceInfo(const FH_Separators& separators) : separators_(separators) {}
    // Installs a separator set; answers the previous one.
    FH_Separators set_ws(const FH_Separators& separators)
    {
        const FH_Separators previous = separators_;
        separators_ = separators;
        return previous;
    }
    const FH_Separators& separators() const { return separators_; }
    bool is_separator(char c) const { return separators_.has(c); }

private:
    FH_Separators separators_;
};

class KVOXLTR_API FH_StrToken : public FH_WhiteSpaceInfo {
public:
    FH_StrToken(BL_String text, const FH_Separators& separators);
    // A stream over `view`, a part of the text `owner` keeps alive.
    FH_StrToken(std::shared_ptr<const std::string> owner, std::string_view view, const FH_Separators& separators);

    // Skips separators; true when nothing is left.
    bool is_empty();
    // Skips separators and answers the text up to the next separator (quotes kept).
    BL_String next() { return BL_String(next_view()); }
    std::string_view next_view();
    // The same without moving.
    BL_String peek() const { return BL_String(peek_view()); }
    std::string_view peek_view() const;
    // The text after the separators, without moving.
    BL_String rest() const { return BL_String(rest_view()); }
    std::string_view rest_view() const;
    // The next character, separator or not; NUL at the end.
    char next_char() { return position_ < view_.size() ? view_[position_++] : '\0'; }
    // The character at the read position without moving; NUL at the end.
    char current_char() const { return position_ < view_.size() ? view_[position_] : '\0'; }

    // The whole text of the stream, and a copy of it.
    std::string_view view() const { return view_; }
    BL_String text_copy() const { return BL_String(view_); }
    std::size_t position() const { return position_; }
    void set_position(std::size_t position) { position_ = position < view_.size() ? position : view_.size(); }
    // A stream over characters [from, to) of this one's text, sharing it.
    FH_StrToken part(std::size_t from, std::size_t to, const FH_Separators& separators) const;
    const std::shared_ptr<const std::string>& owner() const { return owner_; }

private:
    std::size_t skip(std::size_t from) const;
    std::size_t token_end(std::size_t from) const;

    std::shared_ptr<const std::string> owner_;
    std::string_view view_;
    std::size_t position_ = 0;
};

// End of the quoted text that starts at `from` (one past the closing quote),
// or the text's length when it does not close.
KVOXLTR_API std::size_t fh_quoted_end(std::string_view text, std::size_t from);

// Part 21 numbers in a whole text: [+-]digits, and digits[.digits][E[+-]digits]
// with a sign in front (an integer is a real too). They answer false for any
// other text, or a value out of range.
KVOXLTR_API bool fh_parse_integer(std::string_view text, long& value);
KVOXLTR_API bool fh_parse_real(std::string_view text, double& value);

class KVOXLTR_API FH_StrParse {
public:
    explicit FH_StrParse(BL_String text) : text_(std::move(text)) {}

    std::size_t length() const { return text_.length(); }
    char operator[](std::size_t i) const { return text_[i]; }
    const BL_String& text() const { return text_; }
    std::size_t position() const { return position_; }
    void set_position(std::size_t position) { position_ = position; }

    // Part 21 integer from the read position ([+-]digits); posts BL_NOT_AN_INT.
    long integer() const;
    // Part 21 real from the read position ([+-]digits[.digits][E[+-]digits]);
    // an integer is accepted; posts BL_NOT_A_REAL.
    double real() const;
    bool is_integer() const;
    bool is_real() const;
    // Nonzero when the whole text equals the given one.
    int is_string(const char* text) const { return text_ == text ? 1 : 0; }

private:
    BL_String text_;
    std::size_t position_ = 0;
};
