#include "interface/journal3.h"

#include "model/engine_context3.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <string>

namespace {

int call_count = 0;

std::FILE* journal_file = nullptr;
journal_stream3* shared_stream = nullptr;
int journalling = 0;
bool opened_before = false;

}  // namespace

int journal_switch_on3()
{
    engine_context3& context = current_context3();
    if (context.journal)
        return 1;
    if (journalling++ == 0) {
        std::FILE* f = std::fopen("zem3.jou", opened_before ? "a" : "w");
        if (!f) {
            --journalling;
            return 0;
        }
        if (!opened_before) {
            std::fprintf(f, "# Kvoria 3D constraint engine: journal of the calls into the engine\n");
            std::fprintf(f, "# %s version %s\n", "3D ZEM-P3", "175j");
        }
        journal_file = f;
        shared_stream = new journal_stream3(f);
        opened_before = true;
    }
    context.journal = shared_stream;
    return 1;
}

void journal_switch_off3()
{
    engine_context3& context = current_context3();
    if (!context.journal)
        return;
    context.journal = nullptr;
    if (--journalling > 0)
        return;
    journalling = 0;
    delete shared_stream;
    shared_stream = nullptr;
    if (journal_file)
        std::fclose(journal_file);
    journal_file = nullptr;
}

int journalling_count3()
{
    return journalling;
}

void line_buffer3::append(const char* text, int n)
{
    if (n == 1 && count_ < capacity) {
        held_[count_++] = *text;
        return;
    }
    while (n > 0) {
        const int room = capacity - count_;
        if (room >= n) {
            std::memcpy(held_ + count_, text, n);
            count_ += n;
            return;
        }
        std::memcpy(held_ + count_, text, room);
        count_ = capacity;
        text += room;
        n -= room;
        int cut = capacity - 3;
        for (int i = capacity - 3; i >= capacity / 2; --i) {
            if (std::isspace(static_cast<unsigned char>(held_[i]))) {
                cut = i;
                break;
            }
        }
        if (file_)
            std::fprintf(file_, "%.*s\\\n", cut + 1, held_);
        count_ = capacity - (cut + 1);
        std::memmove(held_, held_ + cut + 1, count_);
    }
}

void line_buffer3::flush()
{
    if (!file_)
        return;
    std::fprintf(file_, "%.*s", count_, held_);
    count_ = 0;
    std::fflush(file_);
}

journal_record3::journal_record3(const char* name, const void* system)
    : stream_(current_context3().journal), name_(name), system_(system)
{
    if (stream_)
        ++stream_->depth;
}

journal_record3::~journal_record3()
{
    if (stream_)
        --stream_->depth;
}

int journal_record3::call_counter()
{
    return call_count;
}

void journal_record3::item(const char* text)
{
    if (!stream_)
        return;
    if (state_ == 0 || state_ == 1) {
        const int saved = stream_->separator;
        header();
        stream_->separator = saved;
    }
    if (stream_->separator)
        stream_->buffer().append(" ", 1);
    stream_->separator = 1;
    stream_->buffer().append(text, int(std::strlen(text)));
}

void journal_record3::header()
{
    if (state_ == 0) {
        call_number_ = ++call_count;
        state_ = 1;
    }
    state_ = 2;
    stream_->separator = 0;
    static const char* const indents[] = {"", "    ", "        ", "            ", "                "};
    const int depth = stream_->depth;
    item(indents[depth <= 1 ? 0 : depth >= 5 ? 4 : depth - 1]);
    stream_->separator = 0;
    integer(call_number_);
    if (system_) {
        pointer(system_);
        item("->");
    }
    item(name_);
    item("(");
    state_ = 3;
}

void journal_record3::glue()
{
    if (stream_)
        stream_->separator = 0;
}

void journal_record3::results_follow()
{
    item(") :");
    state_ = 4;
}

void journal_record3::end_record()
{
    if (state_ != 4)
        item(")");
    glue();
    item("\n");
    if (stream_) {
        state_ = 1;
        stream_->buffer().flush();
    }
}

void journal_record3::formatted(const char* format, ...)
{
    if (!stream_)
        return;
    char text[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    item(text);
}

void journal_record3::pointer(const void* p)
{
    if (!p)
        item("NULL");
    else
        formatted("%%%p", p);
}

void journal_record3::integer(int v)
{
    formatted("%d", v);
}

void journal_record3::real(double v)
{
    formatted("%.16g", v);
}

void journal_record3::boolean(int v)
{
    if (v == 0)
        item("FALSE");
    else if (v == 1)
        item("TRUE");
    else
        integer(v);
}

void journal_record3::code(zem3_code_table table, int v)
{
    if (const char* name = zem3_code_name(table, v)) {
        item(name);
        return;
    }
    item("ERROR->");
    integer(v);
}

bool journal_record3::reference_opened(const void* v)
{
    if (!v) {
        item("NULL");
        return false;
    }
    item("&");
    glue();
    return true;
}

void journal_record3::int_reference(const int* v)
{
    if (reference_opened(v))
        integer(*v);
}

void journal_record3::double_reference(const double* v)
{
    if (reference_opened(v))
        real(*v);
}

void journal_record3::code_reference(zem3_code_table table, const int* v)
{
    if (!reference_opened(v))
        return;
    if (const char* name = zem3_code_name(table, *v)) {
        item(name);
        return;
    }
    item("ERROR->");
    integer(*v);
}

void journal_record3::vector(const double* v)
{
    if (!v) {
        item("NULL");
        return;
    }
    item("&(");
    for (int i = 0; i < 3; ++i)
        real(v[i]);
    item(")");
}

void journal_record3::pointer_array(void* const* values, int count)
{
    if (!values) {
        if (count != 0)
            item("ERROR->");
        item("NULL");
        return;
    }
    item("[");
    for (int i = 0; i < count; ++i)
        pointer(values[i]);
    item("]");
}

void journal_record3::double_array(const double* values, int count)
{
    if (!values) {
        if (count != 0)
            item("ERROR->");
        item("NULL");
        return;
    }
    item("[");
    for (int i = 0; i < count; ++i)
        real(values[i]);
    item("]");
}

void journal_record3::matrix(const double* m)
{
    if (!m) {
        item("NULL");
        return;
    }
    item("[");
    for (int row = 0; row < 4; ++row) {
        item("[");
        for (int col = 0; col < 4; ++col)
            real(m[4 * row + col]);
        item("]");
    }
    item("]");
}

void journal_record3::string(const char* s)
{
    if (!s) {
        item("NULL");
        return;
    }
    std::string text = "\"";
    for (const char* c = s; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if ((u >= 7 && u <= 13) || u == '"' || u == '\'' || u == '?' || u == '\\')
            text += '\\';
        text += *c;
    }
    text += '"';
    item(text.c_str());
}
