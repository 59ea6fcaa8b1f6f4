#pragma once
// The journal "zem3.jou": one line before and one after every journalled
// call, in one shared stream that every journalling system writes into.
// Records nest: a callback record made while an interface call runs is
// indented one level deeper. Lines longer than the 80-character buffer are
// broken at a blank (between the 40th and 77th character) and end with a
// backslash.

#include "interface/zem3_codes.h"

#include <cstdio>

class line_buffer3 {
public:
    static constexpr int capacity = 80;

    explicit line_buffer3(std::FILE* file) : file_(file) {}
    line_buffer3(const line_buffer3&) = delete;
    line_buffer3& operator=(const line_buffer3&) = delete;

    void append(const char* text, int n);
    // Writes what is held and flushes the file; false when a write failed
    // (now or before).
    bool flush();
    bool failed() const { return failed_; }
    // No file any more: what follows is dropped.
    void detach() { file_ = nullptr; }

private:
    std::FILE* file_;
    char held_[capacity];
    int count_ = 0;
    bool failed_ = false;
};

class journal_stream3 {
public:
    // With owns_file the stream closes the file when it goes.
    explicit journal_stream3(std::FILE* file, bool owns_file = false) : buffer_(file), file_(file), owns_(owns_file) {}
    ~journal_stream3();
    journal_stream3(const journal_stream3&) = delete;
    journal_stream3& operator=(const journal_stream3&) = delete;

    // The number of records open on the stream (their nesting depth).
    int depth = 0;
    // 1: the next item is preceded by one blank.
    int separator = 1;
    line_buffer3& buffer() { return buffer_; }
    // A write failed: the file is closed and the stream writes nothing more.
    bool dead() const { return dead_; }
    void fail();
    // Switched off while records were still open on it: it goes with the last.
    bool retired = false;

private:
    line_buffer3 buffer_;
    std::FILE* file_;
    bool owns_;
    bool dead_ = false;
};

// One journalled call: made on the current system's journal pointer (null:
// the record writes nothing), it writes its header with the first item, the
// items, and ends its line; the same record writes the line after the call.
class journal_record3 {
public:
    explicit journal_record3(const char* name, const void* system = nullptr);
    ~journal_record3();
    journal_record3(const journal_record3&) = delete;
    journal_record3& operator=(const journal_record3&) = delete;

    bool active() const { return stream_ != nullptr; }
    int call_number() const { return call_number_; }

    void item(const char* text);
    void glue();
    void results_follow();
    void end_record();

    void pointer(const void* p);
    void integer(int v);
    void real(double v);
    void boolean(int v);
    void code(zem3_code_table table, int v);
    void int_reference(const int* v);
    void double_reference(const double* v);
    void code_reference(zem3_code_table table, const int* v);
    void vector(const double* v);
    void pointer_array(void* const* values, int count);
    void double_array(const double* values, int count);
    void matrix(const double* m);
    void string(const char* s);

    // Call numbers are process-wide and shared by every record.
    static int call_counter();

private:
    void header();
    void formatted(const char* format, ...);
    // "&" glued to what follows, or NULL for a null reference (answers false).
    bool reference_opened(const void* v);

    journal_stream3* stream_;
    const char* name_;
    const void* system_;
    int call_number_ = 0;
    int state_ = 0;
};

// Switching the current system's journalling on: the first journalling
// system opens "zem3.jou" in the working directory (created with its header
// on the first opening in the process, appended to afterwards) and the shared
// stream on it. 1 when the system journals, 0 when the file could not be
// opened or written (the system stays off).
int journal_switch_on3();
// Switching it off: the last journalling system ends the stream and closes
// the file, once no record is open on it any more.
void journal_switch_off3();
// The number of systems that journal.
int journalling_count3();
// A stream that a failed write turned off reads as none: every journalling
// system is then off.
journal_stream3* live_journal3(journal_stream3* stream);
