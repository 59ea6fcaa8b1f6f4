#pragma once
// Token streams over one record's text, and number parsing.
//
// A token runs to the next separator; quoted text (apostrophes, with a doubled
// apostrophe inside, or double quotes) belongs to the token whatever it holds,
// so a string such as 'a,(b)' is one token. Nothing reads past the text.

#include "kvoxltr_api.h"
#include "bl_string.h"

#include <cstddef>
#include <string>

class KVOXLTR_API FH_WhiteSpaceInfo {
public:
    explicit FH_WhiteSpaceInfo(const char* separators) : separators_(separators ? separators : "") {}
    // Installs a separator set; answers the previous one.
    std::string set_ws(const char* separators);
    std::string set_ws(const std::string& separators) { return set_ws(separators.c_str()); }
    const std::string& separators() const { return separators_; }
    bool is_separator(char c) const { return c != '\0' && separators_.find(c) != std::string::npos; }

private:
    std::string separators_;
};

class KVOXLTR_API FH_StrToken : public FH_WhiteSpaceInfo {
public:
    FH_StrToken(BL_String text, const char* separators);

    // Skips separators; true when nothing is left.
    bool is_empty();
    // Skips separators and answers the text up to the next separator (quotes kept).
    BL_String next();
    // The same without moving.
    BL_String peek() const;
    // The text after the separators, without moving.
    BL_String rest() const;
    // The next character, separator or not; NUL at the end.
    char next_char();

    const BL_String& text() const { return text_; }
    std::size_t position() const { return position_; }

private:
    std::size_t skip(std::size_t from) const;
    std::size_t token_end(std::size_t from) const;

    BL_String text_;
    std::size_t position_ = 0;
};

// End of the quoted text that starts at `from` (one past the closing quote),
// or the text's length when it does not close.
KVOXLTR_API std::size_t fh_quoted_end(const std::string& text, std::size_t from);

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
