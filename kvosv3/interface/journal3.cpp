/*
 * Writes the journal, one text file shared by the systems that journal, with numbered lines
 * indented by call nesting. A journal_record3 takes the stream of the current context, turns
 * values into text items and hands them to the stream's line_buffer3, which breaks long lines and
 * writes the file. journalling counts the systems on shared_stream and depth the open records of a
 * stream; together they decide when a stream may be deleted. After a failed write the engine's
 * calls go on without journal lines.
 */
#include "interface/journal3.h"

#include "model/engine_context3.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Not reset with a new stream, so the numbers keep rising when the file is reopened for appending.
int call_count = 0;

journal_stream3* shared_stream = nullptr;
int journalling = 0;
// Set only once a file is open and its heading written, so a failed first attempt is repeated in
// mode "w".
bool opened_before = false;

// Streams that outlive their switching off: retired ones until their last
// record ends, failed ones until the process ends (systems may still hold
// them; they read as none).
std::vector<std::unique_ptr<journal_stream3>>& kept_streams()
{
    static std::vector<std::unique_ptr<journal_stream3>> kept;
    return kept;
}

void keep(journal_stream3* s)
{
    kept_streams().emplace_back(s);
}

void drop_kept(journal_stream3* s)
{
    auto& kept = kept_streams();
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it->get() == s) {
            kept.erase(it);
            return;
        }
}

// Ends the shared stream: at once, or with its last open record.
void end_shared_stream()
{
    journal_stream3* s = shared_stream;
    shared_stream = nullptr;
    journalling = 0;
    if (!s)
        return;
    // Open records still hold the stream's address, so it must outlive them; the destructor of the
    // last one drops it.
    if (s->depth > 0) {
        s->retired = true;
        keep(s);
    } else {
        delete s;
    }
}

// A failed write turns every journalling system off.
void journal_failed(journal_stream3* s)
{
    if (s->dead())
        return;
    s->fail();
    // A stream the process does not share (a test's capture) stays with its
    // owner; a retired one is already kept.
    if (s == shared_stream) {
        // The next switch-on then opens a new stream. Systems still holding the failed one no
        // longer match shared_stream and so cannot lower the new count.
        shared_stream = nullptr;
        journalling = 0;
        keep(s);
    }
}

}  // namespace

journal_stream3::~journal_stream3()
{
    buffer_.flush();
    if (owns_ && file_)
        std::fclose(file_);
}

void journal_stream3::fail()
{
    dead_ = true;
    buffer_.detach();
    if (owns_ && file_)
        std::fclose(file_);
    // Cleared so that the destructor does not close the file a second time.
    file_ = nullptr;
}

journal_stream3* live_journal3(journal_stream3* stream)
{
    return stream && !stream->dead() ? stream : nullptr;
}

int journal_switch_on3()
{
    engine_context3& context = current_context3();
    // A system with a live journal must not be counted twice, or the count would not get back to
    // zero.
    if (live_journal3(context.journal))
        return 1;
    context.journal = nullptr;
    if (journalling == 0) {
        std::FILE* f = std::fopen("zem3.jou", opened_before ? "a" : "w");
        if (!f)
            return 0;
        bool written = true;
        if (!opened_before) {
            std::fprintf(f, "# Kvoria 3D constraint engine: journal of the calls into the engine\n");
            std::fprintf(f, "# %s version %s\n", "3D ZEM-P3", "175j");
            written = std::fflush(f) == 0 && !std::ferror(f);
        }
        if (!written) {
            std::fclose(f);
            return 0;
        }
        opened_before = true;
        shared_stream = new journal_stream3(f, true);
    }
    ++journalling;
    context.journal = shared_stream;
    return 1;
}

void journal_switch_off3()
{
    engine_context3& context = current_context3();
    journal_stream3* s = context.journal;
    context.journal = nullptr;
    if (!s || s != shared_stream)
        return;
    if (--journalling > 0)
        return;
    end_shared_stream();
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
        // Fills the buffer, then breaks after the last white space found between the middle and
        // capacity - 3, or at capacity - 3 if there is none. Were capacity 80, at most 78
        // characters would go out before the backslash. The rest moves to the front.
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
        if (file_ && std::fprintf(file_, "%.*s\\\n", cut + 1, held_) < 0)
            failed_ = true;
        count_ = capacity - (cut + 1);
        std::memmove(held_, held_ + cut + 1, count_);
    }
}

bool line_buffer3::flush()
{
    if (!file_) {
        count_ = 0;
        return !failed_;
    }
    if (std::fprintf(file_, "%.*s", count_, held_) < 0 || std::fflush(file_) != 0 || std::ferror(file_))
        failed_ = true;
    count_ = 0;
    // failed_ is not cleared here, so a failed write during append is reported too.
    return !failed_;
}

journal_record3::journal_record3(const char* name, const void* system)
    : stream_(live_journal3(current_context3().journal)), name_(name), system_(system)
{
    if (stream_)
        ++stream_->depth;
}

journal_record3::~journal_record3()
{
    if (!stream_)
        return;
    if (--stream_->depth == 0 && stream_->retired && !stream_->dead())
        drop_kept(stream_);
}

int journal_record3::call_counter()
{
    return call_count;
}

void journal_record3::item(const char* text)
{
    if (!stream_ || stream_->dead())
        return;
    if (state_ == 0 || state_ == 1) {
        // The first item of a line brings the header with it. The separator is saved because the
        // header's own items change it.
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
        // Numbered at the first line only. end_record goes back to state 1, so the second line
        // reuses the number even if nested calls have taken higher ones.
        call_number_ = ++call_count;
        state_ = 1;
    }
    // State 2 keeps item from calling header again while the header itself is being written.
    state_ = 2;
    stream_->separator = 0;
    static const char* const indents[] = {"", "    ", "        ", "            ", "                "};
    // Depth 1 has no indent, depth 3 has eight spaces, and depth 5 or more has sixteen.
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
    // In state 4 results_follow has already closed the list. If nothing was written yet, this item
    // brings the header and gives an empty list.
    if (state_ != 4)
        item(")");
    glue();
    item("\n");
    if (stream_) {
        state_ = 1;
        if (!stream_->dead() && !stream_->buffer().flush())
            journal_failed(stream_);
    }
}

void journal_record3::formatted(const char* format, ...)
{
    if (!stream_)
        return;
    // Enough for one number or address; longer text would be cut to 63 characters, so strings go
    // to item directly.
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
    // An unnamed 7 appears as "ERROR-> 7".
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
    // The unit z vector appears as "&( 0 0 1 )".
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
        // The character itself stays behind the added backslash, so a newline in the text is still
        // a real line break.
        if ((u >= 7 && u <= 13) || u == '"' || u == '\'' || u == '?' || u == '\\')
            text += '\\';
        text += *c;
    }
    text += '"';
    item(text.c_str());
}
