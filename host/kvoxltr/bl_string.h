#pragma once
// Shared texts of the framework. A BL_String is null by default; a null text
// and an empty text are different values (a record name that was never read
// versus the name '').

#include "kvoxltr_api.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class KVOXLTR_API BL_String {
public:
    BL_String() = default;
    BL_String(const char* text);  // null pointer gives a null string
    BL_String(const char* text, std::size_t length);
    BL_String(std::string text);
    explicit BL_String(std::string_view text);

    bool is_null() const { return !text_; }
    std::size_t length() const { return text_ ? text_->size() : 0; }
    // Character i, or NUL past the end.
    char operator[](std::size_t i) const { return text_ && i < text_->size() ? (*text_)[i] : '\0'; }
    // The text; empty for a null string.
    const std::string& str() const;
    const char* c_str() const { return str().c_str(); }
    std::string_view view() const { return text_ ? std::string_view(*text_) : std::string_view(); }
    // Shares the text (copying costs one count). Empty texts share one text.
    bool shares(const BL_String& other) const { return text_ == other.text_; }
    // The shared text itself (null for a null string), for views that keep it alive.
    const std::shared_ptr<const std::string>& rep() const { return text_; }

    friend KVOXLTR_API bool operator==(const BL_String& a, const BL_String& b);
    friend KVOXLTR_API bool operator==(const BL_String& a, const char* b);

private:
    std::shared_ptr<const std::string> text_;
};

inline bool operator!=(const BL_String& a, const BL_String& b) { return !(a == b); }

// Shortest text of a real that reads back to the same double, always with a
// decimal point and an upper-case exponent letter ("20.", "0.5", "1.0E-6").
KVOXLTR_API std::string bl_real_text(double value);

// A text being built.
class KVOXLTR_API BL_StringBuf {
public:
    // Appends the character (position -1), or inserts it at the position.
    void add(char c, long position = -1);
    BL_StringBuf& operator<<(const char* text);
    BL_StringBuf& operator<<(const std::string& text);
    BL_StringBuf& operator<<(const BL_String& text);
    BL_StringBuf& operator<<(double value);
    BL_StringBuf& operator<<(int value);
    BL_String content() const { return BL_String(text_); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};
