/*
 * Formats values as text and sends them to a C file or a caller's string. The insertion operators
 * all end in put, which appends straight to a string but gathers file output in a buffer that
 * drain writes out. A failed write clears the good flag for the rest of the stream's life.
 */
#include "bl_ostream.h"

#include "fh_object.h"

#include <charconv>
#include <cstdarg>
#include <cstring>

namespace {
constexpr std::size_t block = 1 << 16;
}  // namespace

BL_OStream::~BL_OStream()
{
    // Hands over what is still buffered but neither flushes nor closes the file. Call flush first
    // to learn whether the last write succeeded.
    drain();
}

void BL_OStream::put(const char* data, std::size_t size)
{
    if (text_) {
        text_->append(data, size);
    } else if (file_ && size > 0) {
        if (buffer_.capacity() < block)
            buffer_.reserve(block);
        buffer_.append(data, size);
        // Draining at 64512 bytes leaves 1024 spare, so a piece of up to 1024 bytes never makes
        // the 65536-byte buffer grow.
        if (buffer_.size() >= block - 1024)
            drain();
    }
}

void BL_OStream::drain()
{
    if (file_ && !buffer_.empty()) {
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
            good_ = false;
        // Cleared after a short write too, so the same bytes are not sent twice.
        buffer_.clear();
    }
}

bool BL_OStream::flush()
{
    drain();
    if (file_ && std::fflush(file_) != 0)
        good_ = false;
    return good_;
}

BL_OStream& BL_OStream::operator<<(const char* text)
{
    if (text)
        put(text, std::strlen(text));
    return *this;
}

BL_OStream& BL_OStream::operator<<(const std::string& text)
{
    put(text.data(), text.size());
    return *this;
}

BL_OStream& BL_OStream::operator<<(std::string_view text)
{
    put(text.data(), text.size());
    return *this;
}

BL_OStream& BL_OStream::operator<<(const BL_String& text)
{
    return *this << text.str();
}

namespace {

template <class Integer>
void put_integer(BL_OStream& out, Integer value)
{
    // Room for the 20 characters a 64-bit integer can need, sign included.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out << std::string_view(digits, static_cast<std::size_t>(result.ptr - digits));
}

}  // namespace

BL_OStream& BL_OStream::operator<<(int value)
{
    put_integer(*this, value);
    return *this;
}

BL_OStream& BL_OStream::operator<<(long value)
{
    put_integer(*this, value);
    return *this;
}

BL_OStream& BL_OStream::operator<<(unsigned long value)
{
    put_integer(*this, value);
    return *this;
}

BL_OStream& BL_OStream::operator<<(double value)
{
    return *this << bl_real_text(value);
}

BL_OStream& BL_OStream::operator<<(char c)
{
    put(&c, 1);
    return *this;
}

BL_OStream& BL_OStream::operator<<(const FH_Object* object)
{
    if (!object)
        return *this << "(null)";
    FH_CatDesc desc = object->name();
    return *this << desc.primary_name() << BL_Stream::formstr("@%p", static_cast<const void*>(object));
}

std::string BL_Stream::formstr(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so it works on a copy and the real pass keeps
    // the original.
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (size > 0) {
        // One extra byte takes the terminating NUL that vsnprintf writes; the second resize cuts
        // it off.
        text.resize(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(&text[0], text.size(), format, args);
        text.resize(static_cast<std::size_t>(size));
    }
    va_end(args);
    return text;
}
