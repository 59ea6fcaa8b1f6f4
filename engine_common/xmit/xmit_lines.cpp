/*
 * Writes keyed text lines to one open file at a time and keeps any failure until a later open, so
 * a caller can write line after line and look only at the answer of close. Each line writer ends
 * in check, which flushes at once and so notices a full device at that line.
 */
#include "xmit/xmit_lines.h"

xmit_lines::~xmit_lines()
{
    if (file_)
        std::fclose(file_);
}

int xmit_lines::open(const char* file_name)
{
    if (!file_name || file_)
        return 0;
    file_ = std::fopen(file_name, "w");
    failed_ = 0;
    return file_ ? 1 : 0;
}

int xmit_lines::close()
{
    if (!file_)
        return 0;
    // fclose stands first so that the file is closed even after a failed write; in the other order
    // the short circuit would skip it.
    const bool ok = std::fclose(file_) == 0 && !failed_;
    file_ = nullptr;
    return ok ? 1 : 0;
}

void xmit_lines::check()
{
    if (!file_ || std::fflush(file_) != 0 || std::ferror(file_))
        failed_ = 1;
}

void xmit_lines::text(const char* text)
{
    if (file_)
        std::fprintf(file_, "%s \n", text);
    check();
}

void xmit_lines::integer(const char* key, int value)
{
    if (file_)
        std::fprintf(file_, "%s %d \n", key, value);
    check();
}

void xmit_lines::real(const char* key, double value)
{
    // Sixteen digits print 0.1 as 0.1, where seventeen would give 0.10000000000000001.
    if (file_)
        std::fprintf(file_, "%s %.16g \n", key, value);
    check();
}

void xmit_lines::pair(const char* key, double x, double y)
{
    if (file_)
        std::fprintf(file_, "%s %.16g %.16g \n", key, x, y);
    check();
}

void xmit_lines::triple(const char* key, double x, double y, double z)
{
    if (file_)
        std::fprintf(file_, "%s %.16g %.16g %.16g \n", key, x, y, z);
    check();
}

void xmit_lines::keyword_text(const char* key, const char* text)
{
    if (file_)
        std::fprintf(file_, "%s %s \n", key, text);
    check();
}
