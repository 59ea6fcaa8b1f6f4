#pragma once
// The process-wide journal "zem.jou": one file shared by every system, its call
// counter, the 80-column line folding and the type-driven argument formatter.

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

// One argument of a journal line; the signature word says how to read it.
struct jarg {
    const void* p = nullptr;
    long long i = 0;
    double d = 0.0;
    jarg(int v) : i(v) {}
    jarg(double v) : d(v) {}
    jarg(std::nullptr_t) {}
    template <class T>
    jarg(T* v) : p(v)
    {
    }
};

// Writes the callback lines (depth of callbacks inside their wrapper).
struct frustum_journal {
    int depth = 0;
    std::string result_text;
};

class journal_stream {
public:
    static constexpr const char* file_name = "zem.jou";
    static constexpr std::size_t fold_width = 80;

    // The stream while at least one system exists, else null.
    static journal_stream* current() { return instance_; }
    // Reference counting by the systems: the first creates, the last destroys.
    static void acquire();
    static void release();

    // Opens "zem.jou" ("w" with the two header lines the first time in this
    // process, "a" afterwards); 1 when open. The header names the resolution of
    // the current system.
    int open(double res_linear, double res_angular);
    bool is_open() const { return file_ != nullptr; }
    // Writes one logical line, folded, and flushes. A failed write closes the
    // file: journalling then stops wherever it was on.
    void write_line(const std::string& text);
    void reset_scratch() { scratch_.clear(); }
    // Appends the text of each argument as the signature's words say, one blank
    // between arguments; answers the scratch text.
    const std::string& format_arguments(const char* signature, std::initializer_list<jarg> args);

    int call_counter = 0;
    int journalled_call = 0;
    frustum_journal callbacks;

private:
    journal_stream() = default;
    ~journal_stream();
    void close();

    static journal_stream* instance_;
    static int references_;

    int file_created_ = 0;
    std::FILE* file_ = nullptr;
    std::string scratch_;
};

// "%%%p" of a pointer: a per cent sign and the C run time's "%p" text.
std::string journal_pointer(const void* p);
// The call-number width that the line writers use.
int call_number_width(int n);
