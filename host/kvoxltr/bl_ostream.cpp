#include "bl_ostream.h"

#include "fh_object.h"

#include <cstdarg>
#include <cstring>

void BL_OStream::put(const char* data, std::size_t size)
{
    if (text_) {
        text_->append(data, size);
    } else if (file_ && size > 0) {
        if (std::fwrite(data, 1, size, file_) != size)
            good_ = false;
    }
}

bool BL_OStream::flush()
{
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

BL_OStream& BL_OStream::operator<<(const BL_String& text)
{
    return *this << text.str();
}

BL_OStream& BL_OStream::operator<<(int value)
{
    return *this << std::to_string(value);
}

BL_OStream& BL_OStream::operator<<(long value)
{
    return *this << std::to_string(value);
}

BL_OStream& BL_OStream::operator<<(unsigned long value)
{
    return *this << std::to_string(value);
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
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (size > 0) {
        text.resize(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(&text[0], text.size(), format, args);
        text.resize(static_cast<std::size_t>(size));
    }
    va_end(args);
    return text;
}
