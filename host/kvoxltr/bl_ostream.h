#pragma once
// Output stream of the framework: to a C file or into a text.

#include "kvoxltr_api.h"
#include "bl_string.h"

#include <cstdio>
#include <string>
#include <string_view>

class FH_Object;

class KVOXLTR_API BL_OStream {
public:
    // Output to a file goes through a buffer of the stream's own (one C
    // library call a block, not one a piece); flush, or the stream's end,
    // hands it over.
    explicit BL_OStream(std::FILE* file) : file_(file) {}
    explicit BL_OStream(std::string& text) : text_(&text) {}
    ~BL_OStream();
    BL_OStream(const BL_OStream&) = delete;
    BL_OStream& operator=(const BL_OStream&) = delete;

    BL_OStream& operator<<(const char* text);
    BL_OStream& operator<<(const std::string& text);
    BL_OStream& operator<<(std::string_view text);
    BL_OStream& operator<<(const BL_String& text);
    BL_OStream& operator<<(int value);
    BL_OStream& operator<<(long value);
    BL_OStream& operator<<(unsigned long value);
    BL_OStream& operator<<(double value);
    BL_OStream& operator<<(char c);
    // Object identity: its primary name and address.
    BL_OStream& operator<<(const FH_Object* object);

    // False once a write to the file failed.
    bool good() const { return good_; }
    bool flush();

private:
    void put(const char* data, std::size_t size);
    void drain();
    std::FILE* file_ = nullptr;
    std::string* text_ = nullptr;
    std::string buffer_;
    bool good_ = true;
};

struct KVOXLTR_API BL_Stream {
    // printf-like formatting into a text.
    static std::string formstr(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
