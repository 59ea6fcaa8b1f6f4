#include "fh_file.h"

#include "bl_error.h"

#include <string>

FH_FileInfo::FH_FileInfo(std::FILE* file, int mode, char terminator)
    : file_(file), mode_(mode), terminator_(terminator), out_(mode == 1 ? file : nullptr)
{
}

int FH_FileInfo::get()
{
    if (!file_ || mode_ != 0)
        return EOF;
    int c = std::fgetc(file_);
    if (c == '\n')
        ++line_;
    return c;
}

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

long FH_FileReader::read()
{
    info_.read_header();
    records_seen_ = 0;
    unsupported_.clear();
    struct pending_record {
        FH_RecNode* node;
        FH_StrToken token;
        long number;
        long line;
    };
    std::vector<pending_record> pending;
    bool ended = false;
    for (;;) {
        int ch = info_.get();
        while (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n')
            ch = info_.get();
        if (ch == EOF)
            break;
        const long line = info_.line();
        BL_String record = info_.fetch_record(ch);
        const std::string place = "line " + std::to_string(line);
        if (!info_.terminated())
            BL_Error::post("BL_INCOMPLETE_FILE", place + ": record without \";\"");
        FH_StrToken token(BL_String(""), " \t\r\n");
        long number = -1;
        BL_String name;
        try {
            token = FH_StrToken(fh_strip_comments(record), " \t\r\n");
            if (section_end(token.text()) || data_end(token.text())) {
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
        FH_RecNode* node = table_.create(name.c_str(), number);
        ++records_seen_;
        if (!node)
            ++unsupported_[name.str()];
        pending.push_back({node, token, number, line});
    }
    if (info_.data_section() && !ended)
        BL_Error::post("BL_INCOMPLETE_FILE", "line " + std::to_string(info_.line()) +
                                                 ": data section without ENDSEC");
    long count = 0;
    for (pending_record& record : pending) {
        if (!record.node)
            continue;
        try {
            table_.read_node(record.node, record.token);
        } catch (BL_Error& error) {
            error.add_where("record #" + std::to_string(record.number) + " (line " + std::to_string(record.line) + ")");
            throw;
        }
        ++count;
    }
    return count;
}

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
