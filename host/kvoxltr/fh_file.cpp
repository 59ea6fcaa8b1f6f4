/*
 * Loads an input whole into memory, cuts it into records and fills a node table from them, or
 * writes a table's nodes out between a header and a trailer. Scanning yields only the bounds of a
 * record, and a token then views the loaded text directly unless comments or broken strings call
 * for a cleaned copy. The reader goes over the records twice, first to create the nodes and then
 * to read their bodies, so the text has to stay loaded until the last body is done. The read
 * position and the line number are shared state that get(), unget() and scan_record() move
 * together.
 */
#include "fh_file.h"

#include "bl_error.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <sys/stat.h>

FH_FileInfo::FH_FileInfo(std::FILE* file, int mode, char terminator)
    : file_(file), mode_(mode), terminator_(terminator), out_(mode == 1 ? file : nullptr)
{
}

// Loads on the first call only. If the text has been let go since, callers get a shared empty
// string, so that get() reports EOF instead of following a null pointer.
const std::shared_ptr<const std::string>& FH_FileInfo::input()
{
    static const std::shared_ptr<const std::string> released = std::make_shared<const std::string>();
    if (loaded_)
        return input_ ? input_ : released;
    loaded_ = true;
    auto text = std::make_shared<std::string>();
    if (file_ && mode_ == 0) {
        // A regular file is read in one piece of its own size; anything else
        // (a pipe, a text in memory) in chunks.
        struct stat info {};
        const long start = std::ftell(file_);
        // Only the part from the current position onwards is taken, as the stream may have been
        // read from already. The second resize cuts the text to what fread really delivered.
        if (fstat(fileno(file_), &info) == 0 && S_ISREG(info.st_mode) && start >= 0 && info.st_size >= start) {
            text->resize(static_cast<std::size_t>(info.st_size - start));
            text->resize(std::fread(text->data(), 1, text->size(), file_));
        }
        // This loop also runs after the read in one piece, where it picks up anything beyond the
        // size that fstat gave.
        char chunk[1 << 16];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file_)) > 0)
            text->append(chunk, got);
        if (std::ferror(file_))
            BL_Error::post("BL_INCOMPLETE_FILE", "the file cannot be read");
    }
    input_ = std::move(text);
    return input_;
}

int FH_FileInfo::get()
{
    const std::string& text = *input();
    if (position_ >= text.size())
        return EOF;
    const char c = text[position_++];
    if (c == '\n')
        ++line_;
    // The cast keeps byte 0xFF apart from EOF: it comes back as 255, not as a negative number.
    return static_cast<unsigned char>(c);
}

// Takes back one character and, for a line break, its line count. It must not follow a get() that
// returned EOF, which did not advance: the last real character would then be read twice.
void FH_FileInfo::unget()
{
    if (position_ == 0 || !input_ || position_ > input_->size())
        return;
    --position_;
    if ((*input_)[position_] == '\n')
        --line_;
}

// Counts line breaks from the start of the text at each call, so the cost grows with the offset.
// Offsets past the end count as the end.
long FH_FileInfo::line_at(std::size_t offset) const
{
    if (!input_)
        return 1;
    const std::string& text = *input_;
    return 1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(std::min(offset, text.size())),
                                            '\n'));
}

// The caller passes the record's first character, already read, in ch and gets back the terminator
// or EOF there. The terminator is not part of the result, and one inside a string or comment does
// not end the record. Comments stay in the text.
BL_String FH_FileInfo::fetch_record(int& ch)
{
    std::string text;
    terminated_ = false;
    enum { plain, in_quote, in_comment } state = plain;
    char quote = 0;
    std::size_t comment_open = 0;  // index of the '*' that opened the comment
    for (int c = ch; c != EOF; c = get()) {
        if (state == plain) {
            if (c == terminator_) {
                terminated_ = true;
                break;
            }
            if (c == '\'' || c == '"') {
                state = in_quote;
                quote = static_cast<char>(c);
            } else if (c == '*' && !text.empty() && text.back() == '/') {
                state = in_comment;
                comment_open = text.size();
            }
            text.push_back(c == '\r' || c == '\n' ? ' ' : static_cast<char>(c));
        } else if (state == in_quote) {
            // A doubled apostrophe reads as leaving and re-entering the string.
            if (c == quote)
                state = plain;
            // Line breaks inside a string are dropped, not turned into blanks, so that a string
            // wrapped over two lines is whole again.
            if (c != '\r' && c != '\n')
                text.push_back(static_cast<char>(c));
        } else {
            if (c == '/' && text.back() == '*' && text.size() - 1 > comment_open)
                state = plain;
            text.push_back(c == '\r' || c == '\n' ? ' ' : static_cast<char>(c));
        }
    }
    ch = terminated_ ? terminator_ : EOF;
    return BL_String(std::move(text));
}

// Finds the end of the record that starts at the read position, without copying, and moves past
// its terminator. With no terminator the span runs to the end of the text.
FH_FileInfo::record_span FH_FileInfo::scan_record()
{
    const std::string& text = *input();
    const std::size_t n = text.size();
    record_span span;
    span.begin = position_;
    std::size_t i = position_;
    long lines = 0;
    while (i < n) {
        const char c = text[i];
        if (c == terminator_) {
            span.terminated = true;
            break;
        }
        if (c == '\n') {
            ++lines;
        } else if (c == '\'' || c == '"') {
            // To the closing quote; a doubled apostrophe closes and reopens.
            for (++i; i < n && text[i] != c; ++i) {
                if (text[i] == '\n' || text[i] == '\r') {
                    span.needs_cleaning = true;
                    lines += text[i] == '\n';
                }
            }
            if (i >= n)
                break;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            span.needs_cleaning = true;
            const std::size_t close = text.find("*/", i + 2);
            const std::size_t stop = close == std::string::npos ? n : close + 1;
            lines += std::count(text.begin() + static_cast<long>(i), text.begin() + static_cast<long>(stop), '\n');
            if (close == std::string::npos) {
                span.unclosed_comment = true;
                i = n;
                break;
            }
            i = close + 1;
        }
        ++i;
    }
    span.end = i < n ? i : n;
    position_ = span.terminated ? i + 1 : n;
    line_ += lines;
    return span;
}

// A clean record costs no copy: its token views the input and shares its ownership. Otherwise the
// copy has no line breaks in strings, and has blanks for the other line breaks and for comments.
FH_StrToken FH_FileInfo::record_token(const record_span& span, const FH_Separators& separators)
{
    const std::string& text = *input();
    const std::string_view record(text.data() + span.begin, span.end - span.begin);
    if (!span.needs_cleaning)
        return FH_StrToken(input_, record, separators);
    auto cleaned = std::make_shared<std::string>();
    cleaned->reserve(record.size());
    std::size_t i = 0;
    while (i < record.size()) {
        const char c = record[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = fh_quoted_end(record, i);
            for (std::size_t k = i; k < end; ++k)
                if (record[k] != '\r' && record[k] != '\n')
                    cleaned->push_back(record[k]);
            i = end;
        } else if (c == '/' && i + 1 < record.size() && record[i + 1] == '*') {
            const std::size_t close = record.find("*/", i + 2);
            if (close == std::string_view::npos)
                BL_Error::post("BL_PARSE_ERROR", "comment without \"*/\"");
            cleaned->push_back(' ');
            i = close + 2;
        } else {
            cleaned->push_back(c == '\r' || c == '\n' ? ' ' : c);
            ++i;
        }
    }
    std::shared_ptr<const std::string> owner = std::move(cleaned);
    // The view is taken before owner is moved from. Moving the pointer leaves the string itself in
    // place, so the view stays valid.
    const std::string_view view(*owner);
    return FH_StrToken(std::move(owner), view, separators);
}

BL_String fh_strip_comments(const BL_String& text)
{
    const std::string& t = text.str();
    if (t.find("/*") == std::string::npos)
        return text;
    std::string out;
    out.reserve(t.size());
    std::size_t i = 0;
    while (i < t.size()) {
        char c = t[i];
        if (c == '\'' || c == '"') {
            std::size_t end = fh_quoted_end(t, i);
            out.append(t, i, end - i);
            i = end;
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            std::size_t close = t.find("*/", i + 2);
            if (close == std::string::npos)
                BL_Error::post("BL_PARSE_ERROR", "comment without \"*/\"");
            out.push_back(' ');
            i = close + 2;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return BL_String(std::move(out));
}

FH_FileReader::FH_FileReader(FH_FileInfo& info, FH_NodeTable& table, const char* chars)
    : info_(info), table_(table), chars_(chars ? chars : "")
{
}

namespace {

bool is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const FH_Separators blanks(" \t\r\n");

}  // namespace

// Returns the number of records whose bodies were read. Records for which the table makes no node
// are left out of it, but are counted in records_seen_ and, by name, in unsupported_.
long FH_FileReader::read()
{
    info_.read_header();
    records_seen_ = 0;
    unsupported_.clear();
    // Every record of the section is created before any body is read, so
    // that a body may refer to a record further on. Bodies are then read
    // from where they stand in the input (or in the cleaned copy of a
    // record that needed one). A pending record takes 16 bytes: offsets
    // within 4 GB pieces of the input (`piece_starts` tells where each piece's
    // records begin) and the record's number, which finds its node.
    struct pending_record {
        std::uint32_t begin;  // the record's first character, within its piece of the input
        std::uint32_t body;   // the body's offset in the record's text
        std::uint32_t end;    // the end of the record's text
        std::int32_t number;
    };
    constexpr std::size_t piece = std::size_t{1} << 32;
    // In blocks, not one array: an array grown by doubling would hold up to
    // twice the room it needs while every body is read.
    std::deque<pending_record> pending;
    std::vector<std::size_t> piece_starts;  // index in pending of the first record of piece k
    std::vector<std::pair<std::size_t, FH_StrToken>> cleaned;  // by index in pending
    bool ended = false;
    while (info_.data_section()) {
        // Blanks are skipped before the line number is taken, so that messages give the line on
        // which the record starts and not the one where the previous record ended.
        int ch = info_.get();
        while (is_blank(ch))
            ch = info_.get();
        if (ch == EOF)
            break;
        info_.unget();
        const long line = info_.line();
        const FH_FileInfo::record_span span = info_.scan_record();
        const std::string place = "line " + std::to_string(line);
        if (!span.terminated)
            BL_Error::post("BL_INCOMPLETE_FILE", place + ": record without \";\"");
        long number = -1;
        std::string_view name;
        FH_StrToken token(nullptr, std::string_view(), blanks);
        try {
            // Keeps the offsets below within 32 bits. A cleaned copy is never longer than its
            // span, so the test covers it too.
            if (span.end - span.begin >= UINT32_MAX)
                BL_Error::post("BL_PARSE_ERROR", "record too long");
            token = info_.record_token(span, blanks);
            if (section_end(token.view()) || data_end(token.view())) {
                ended = true;
                break;
            }
            name = read_record_head(token, number);
            if (table_.holds(number))
                BL_Error::post("BL_MALINDEXED_RECORDS", "record #" + std::to_string(number) + " defined twice");
        } catch (BL_Error& error) {
            error.add_where(place);
            throw;
        }
        FH_RecNode* node = table_.create(name, number);
        ++records_seen_;
        if (!node) {
            // The name is copied, since it may view the text of a token that lasts only for this
            // round.
            ++unsupported_[std::string(name)];
            continue;
        }
        // With records at offsets 100 and 2^32 + 10, piece_starts becomes {0, 1} and the second
        // record stores begin 10. A piece in which no record begins gets the same index as the
        // next one.
        while (piece_starts.size() <= span.begin / piece)
            piece_starts.push_back(pending.size());
        if (span.needs_cleaning)
            cleaned.emplace_back(pending.size(), token);
        pending.push_back({static_cast<std::uint32_t>(span.begin % piece), static_cast<std::uint32_t>(token.position()),
                           static_cast<std::uint32_t>(token.view().size()), static_cast<std::int32_t>(number)});
    }
    // Reached without an end mark when the text ran out between records.
    if (info_.data_section() && !ended)
        BL_Error::post("BL_INCOMPLETE_FILE", "line " + std::to_string(info_.line()) + ": data section without ENDSEC");
    if (info_.data_section())
        info_.read_trailer();
    // Comes after the last node is created and before the first body is read.
    table_.records_created();
    const std::shared_ptr<const std::string>& input = info_.input();
    std::size_t next_cleaned = 0;
    std::size_t piece_index = 0;
    for (std::size_t k = 0; k < pending.size(); ++k) {
        // Undoes the split into pieces: in the example above, k = 1 moves piece_index to 1 and
        // begin is 2^32 + 10 again. The loop steps over pieces without records.
        while (piece_index + 1 < piece_starts.size() && piece_starts[piece_index + 1] <= k)
            ++piece_index;
        const pending_record& record = pending[k];
        const std::size_t begin = piece_index * piece + record.begin;
        FH_RecNode* node = table_.record_at(record.number);
        // Entries of cleaned stand in the order of pending, so one index walking along with k
        // finds them without a search.
        FH_StrToken body = next_cleaned < cleaned.size() && cleaned[next_cleaned].first == k
                               ? cleaned[next_cleaned++].second.part(record.body, record.end, blanks)
                               : FH_StrToken(input,
                                             std::string_view(input->data() + begin + record.body,
                                                              record.end - record.body),
                                             blanks);
        try {
            table_.read_node(node, body);
        } catch (BL_Error& error) {
            // The line is worked out only on failure, from the record's offset, because the
            // running line number has long moved past this record.
            error.add_where("record #" + std::to_string(record.number) + " (line " +
                            std::to_string(info_.line_at(begin)) + ")");
            throw;
        }
    }
    // Bodies without a cleaned copy view the input, so it is let go only after the last one is
    // read.
    info_.release_input();
    return static_cast<long>(pending.size());
}

// Returns 1 if the final flush succeeds and 0 if it fails.
int FH_FileWriter::write()
{
    info_.write_header();
    for (FH_RecNode* node : table_.records())
        table_.write_node(node, info_.out());
    info_.write_trailer();
    return info_.out().flush() ? 1 : 0;
}

// Out of line, so that the classes' type data live in this library alone.
FH_NodeTable::~FH_NodeTable() = default;
FH_FileInfo::~FH_FileInfo() = default;
FH_FileReader::~FH_FileReader() = default;
FH_FileWriter::~FH_FileWriter() = default;
