/*
 * Implements the journal: a single shared stream, its file, and the turning of argument lists into
 * text. Users take and give back the stream through acquire and release, and the last release
 * closes the file. Callers collect arguments with format_arguments, which appends to a scratch
 * buffer, and pass finished lines to write_line, which folds and flushes them. A write failure
 * closes the file, after which write_line does nothing until open succeeds again.
 */
#include "interface/journal_stream.h"

#include "interface/zem_codes.h"
#include "model/system_core.h"
#include "model/vector2.h"

#include <cstring>

// The instance exists exactly while references_ is above zero; acquire and release keep the two in
// step.
journal_stream* journal_stream::instance_ = nullptr;
int journal_stream::references_ = 0;

namespace {

// No silent truncation: a text longer than the buffer is formatted again at
// its full length.
template <class... A>
std::string printf_text(const char* format, A... args)
{
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, format, args...);
    // A negative count is a formatting error and gives an empty string.
    if (n < 0)
        return std::string();
    // The count leaves out the terminator, so 63 characters fit in the 64 bytes and 64 do not.
    if (static_cast<std::size_t>(n) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(n));
    // One extra character makes room for the terminator that snprintf writes; the resize below
    // takes it off again.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(&text[0], text.size(), format, args...);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// The identity comes out as "[ [ 1 0 0 ] [ 0 1 0 ] [ 0 0 1 ] ]". Three rows are read, so the
// pointer must lead to a full 3 by 3 matrix.
std::string matrix_text(const double (*m)[3])
{
    std::string t = "[";
    for (int r = 0; r < 3; ++r) {
        t += " [";
        for (int c = 0; c < 3; ++c)
            t += printf_text(" %.16g", m[r][c]);
        t += " ]";
    }
    t += " ]";
    return t;
}

}  // namespace

std::string journal_pointer(const void* p)
{
    // The first two percent signs print one literal percent sign in front of the address. How %p
    // writes the address itself depends on the platform's C library.
    return printf_text("%%%p", p);
}

int call_number_width(int n)
{
    // Counts printed characters, a minus sign included: 7 gives 1 and 120 gives 3.
    return static_cast<int>(printf_text("%d", n).size());
}

void journal_stream::acquire()
{
    if (references_ == 0)
        instance_ = new journal_stream();
    ++references_;
}

void journal_stream::release()
{
    // A release without a matching acquire is ignored, so the count cannot go below zero.
    if (references_ == 0)
        return;
    if (--references_ == 0) {
        delete instance_;
        instance_ = nullptr;
    }
}

journal_stream::~journal_stream()
{
    close();
}

void journal_stream::close()
{
    if (file_)
        std::fclose(file_);
    // Cleared so that a second close, such as the destructor's, does not close the same handle
    // twice.
    file_ = nullptr;
}

int journal_stream::open(double res_linear, double res_angular)
{
    // A handle left open from an earlier start is closed before reopening.
    close();
    if (file_created_) {
        // This stream has already created the file, so a later start appends and writes no second
        // header.
        file_ = std::fopen(file_name, "a");
        return file_ ? 1 : 0;
    }
    file_ = std::fopen(file_name, "w");
    if (!file_)
        return 0;
    // Set before the header is written, so even if the header fails the next open appends and does
    // not truncate.
    file_created_ = 1;
    // The header lines are written whole: readers match the second one as one line.
    std::fputs("# zem.jou: journal of the ZEM 2D constraint engine\n", file_);
    // The size is derived from the two resolutions: 1e-8 divided by 1e-11 gives 1000. The angular
    // resolution must therefore not be zero.
    std::fprintf(file_, "# ZEM version %s res_linear %25.16e res_size %25.16e\n", zem_version, res_linear,
                 res_linear / res_angular);
    if (std::fflush(file_) != 0 || std::ferror(file_))
        close();
    return file_ ? 1 : 0;
}

void journal_stream::write_line(const std::string& text)
{
    if (!file_)
        return;
    std::size_t start = 0;
    // Long lines are cut at blanks. With 100 characters and the last usable blank at offset 70, 70
    // characters and a backslash are written, start becomes 71 and the other 29 follow on the next
    // line.
    while (text.size() - start >= fold_width) {
        std::size_t blank = std::string::npos;
        // Searches backwards for the longest piece that fits. The scan begins at offset 78, so
        // fold_width must not be smaller than that.
        for (std::size_t k = 78; k >= 1; --k) {
            if (text[start + k] == ' ') {
                blank = k;
                break;
            }
        }
        // Without a blank to cut at, the rest goes out as one overlong line, so no word is ever
        // split.
        if (blank == std::string::npos)
            break;
        std::fwrite(text.data() + start, 1, blank, file_);
        std::fputs("\\\n", file_);
        // Skips the blank too, since the backslash and line break stand in its place.
        start += blank + 1;
    }
    std::fwrite(text.data() + start, 1, text.size() - start, file_);
    std::fputc('\n', file_);
    // Flushing after each line keeps the journal complete up to the last call if the process dies.
    if (std::fflush(file_) != 0 || std::ferror(file_))
        close();
}

const std::string& journal_stream::format_arguments(const char* signature, std::initializer_list<jarg> args)
{
    const jarg* a = args.begin();
    const jarg* end = args.end();
    // Hands out arguments in order and null when they run out, which ends the formatting early
    // instead of reading past the list.
    auto next = [&]() -> const jarg* { return a != end ? a++ : nullptr; };
    const char* s = signature ? signature : "";
    // Text may remain from an earlier call, because the buffer is appended to until it is reset; a
    // blank then has to separate the two.
    bool separate = !scratch_.empty();
    while (*s) {
        while (*s == ' ')
            ++s;
        if (!*s)
            break;
        char word[20];
        std::size_t len = 0;
        while (s[len] && s[len] != ' ')
            ++len;
        // Words are cut to 19 characters to fit the buffer. The known words are all shorter, so a
        // cut word cannot match one by accident.
        std::size_t copy = len < sizeof word - 1 ? len : sizeof word - 1;
        std::memcpy(word, s, copy);
        word[copy] = '\0';
        s += len;

        std::string text;
        bool known = true;
        auto w = [&](const char* name) { return std::strcmp(word, name) == 0; };
        if (w("void*") || w("int") || w("int*") || w("dbl") || w("dbl*") || w("logical") || w("d_type") ||
            w("d_status") || w("g_status") || w("drag_opt") || w("solve_mode") || w("longevity") ||
            w("dir_type") || w("ad_g_type") || w("ad_d_type") || w("ad_mask") || w("logical*") ||
            w("drag_res*") || w("option") || w("vec") || w("matrix") || w("char*") || w("void**")) {
            // The word alone decides which field of the argument is read and how, so it must fit
            // what the caller passed. Pointer words like dbl* and vec read through the pointer and
            // need filled memory; void* prints just the address.
            const jarg* v = next();
            if (!v)
                break;
            const void* p = v->p;
            int i = static_cast<int>(v->i);
            if (w("void*"))
                text = p ? journal_pointer(p) : "NULL";
            else if (w("void**"))
                text = p ? "&" + journal_pointer(*static_cast<void* const*>(p)) : "NULL";
            else if (w("int"))
                text = printf_text("%d", i);
            else if (w("int*"))
                text = p ? printf_text("&%d", *static_cast<const int*>(p)) : "NULL";
            else if (w("dbl"))
                text = printf_text("%.16g", v->d);
            else if (w("dbl*"))
                text = p ? printf_text("&%.16g", *static_cast<const double*>(p)) : "NULL";
            else if (w("logical"))
                text = print_logical(i);
            else if (w("d_type"))
                text = print_d_type(i);
            else if (w("d_status"))
                text = print_d_status(i);
            else if (w("g_status"))
                text = print_g_status(i);
            else if (w("drag_opt"))
                text = print_drag_opt(i);
            else if (w("solve_mode"))
                text = print_solve_mode(i);
            else if (w("longevity"))
                text = print_longevity(i);
            else if (w("dir_type"))
                text = print_dir_type(i);
            else if (w("ad_g_type"))
                text = print_ad_g_type(i);
            else if (w("ad_d_type"))
                text = print_ad_d_type(i);
            else if (w("ad_mask"))
                text = print_ad_mask(i);
            else if (w("option"))
                text = print_option(i);
            else if (w("logical*"))
                text = p ? printf_text("&%s", print_logical(*static_cast<const int*>(p))) : "NULL";
            else if (w("drag_res*"))
                text = p ? std::string("&") + print_drag_res(*static_cast<const ZEM_drag_res*>(p)) : "NULL";
            else if (w("vec")) {
                const vector2* vec = static_cast<const vector2*>(p);
                text = vec ? printf_text("&(%.16g, %.16g)", vec->x, vec->y) : "NULL";
            } else if (w("matrix"))
                text = p ? matrix_text(static_cast<const double (*)[3]>(p)) : "NULL";
            else if (w("char*"))
                text = p ? static_cast<const char*>(p) : "NULL";
        } else if (w("void*[]") || w("dbl[]") || w("matrix[]") || w("drag_trans[]")) {
            const jarg* v = next();
            // Array words take the count as a second argument. Both are consumed even when the
            // array is null, so the words that follow stay lined up.
            const jarg* n = next();
            if (!v || !n)
                break;
            long long count = n->i;
            const void* p = v->p;
            if (!p) {
                text = "NULL";
            } else if (w("void*[]")) {
                text = "[";
                for (long long k = 0; k < count; ++k)
                    text += " " + journal_pointer(static_cast<void* const*>(p)[k]);
                text += " ]";
            } else if (w("dbl[]")) {
                text = "[";
                for (long long k = 0; k < count; ++k)
                    text += printf_text(" %.16g", static_cast<const double*>(p)[k]);
                text += " ]";
            } else if (w("matrix[]")) {
                // A single null entry gives "[ NULL  ]", with two blanks before the closing
                // bracket, as each entry adds one of its own.
                text = "[ ";
                auto matrices = static_cast<double (*const*)[3]>(p);
                for (long long k = 0; k < count; ++k)
                    text += (matrices[k] ? matrix_text(matrices[k]) : std::string("NULL")) + " ";
                text += " ]";
            } else {
                text = "[";
                for (long long k = 0; k < count; ++k)
                    text += std::string(" ") + print_drag_trans(static_cast<const ZEM_drag_trans*>(p)[k]);
                text += " ]";
            }
        } else {
            known = false;
        }
        // An unknown word prints nothing and uses up no argument, so the next word gets the
        // argument meant for it.
        if (!known)
            continue;
        if (separate)
            scratch_ += ' ';
        separate = true;
        scratch_ += text;
    }
    // This refers to the stream's own buffer; copy the text before resetting or formatting again.
    return scratch_;
}
