#pragma once
// The line forms of the engines' debug transmit files on a checked file: each
// line ends with a blank before its newline; every write and the close are
// checked, and a failure is kept until the file is closed.

#include <cstdio>

class xmit_lines {
public:
    xmit_lines() = default;
    // Closes a file still open (its result is lost).
    ~xmit_lines();
    xmit_lines(const xmit_lines&) = delete;
    xmit_lines& operator=(const xmit_lines&) = delete;

    // Creates or truncates the file; 0 when no name is given or the file
    // cannot be opened. The failure flag starts clear.
    int open(const char* file_name);
    // 1 when every write and the close succeeded; 0 otherwise, or when no file
    // was open.
    int close();
    bool is_open() const { return file_ != nullptr; }
    // For the writers' own forms (lists, samples): write, then check().
    std::FILE* file() const { return file_; }
    void check();
    bool failed() const { return failed_ != 0; }

    // "%s \n"
    void text(const char* text);
    // "%s %d \n"
    void integer(const char* key, int value);
    // "%s %.16g \n"
    void real(const char* key, double value);
    // "%s %.16g %.16g \n"
    void pair(const char* key, double x, double y);
    // "%s %.16g %.16g %.16g \n"
    void triple(const char* key, double x, double y, double z);
    // "%s %s \n"
    void keyword_text(const char* key, const char* text);

private:
    std::FILE* file_ = nullptr;
    int failed_ = 0;
};
