/*
 * Reads and writes the frame of a Part 21 file around its instances. On reading, read_header takes
 * the records up to ENDSEC and then looks for DATA, read_record_head splits the start of each
 * instance, section_end recognises the closing ENDSEC, and read_trailer checks what stands behind
 * it. On writing, write_header and write_trailer put out the matching outer lines with texts from
 * an ST_FileHeader. Errors are posted as BL_Error exceptions, and the code behind each post relies
 * on not being reached. The clock for the time stamp is shared by all writers.
 */
#include "IfUtil/st_stepfile.h"

#include "bl_error.h"
#include "entities/st_nodechart.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace {

// The store hands out blocks of exactly one ST_FileHeader, and operator new ignores the size it is
// given, so a larger derived class must not be allocated through it.
BL_Free_Store header_store("ST_FileHeader", sizeof(ST_FileHeader));

std::time_t system_clock()
{
    return std::time(nullptr);
}

// One pointer for the whole process, changed by st_install_clock without a lock.
st_clock header_clock = system_clock;

FH_CatDesc file_info_desc("ST_File_Info");
FH_CatDesc file_reader_desc("ST_File_Reader");
FH_CatDesc file_writer_desc("ST_File_Writer");

// Takes an int so that the result of get(), EOF included, can be passed directly. The four
// characters are those of st_ws::blank.
bool is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether a text is an entity keyword: a letter (or "!" for a user-defined
// entity), then letters, digits, "_" and "-".
bool is_keyword(std::string_view text)
{
    // The casts to unsigned char matter: the ctype functions are undefined for negative char
    // values, which bytes above 127 can be.
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '!'))
        return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '_' && c != '-')
            return false;
    }
    return true;
}

// The first token of a record text, behind any comments.
BL_String first_word(const BL_String& record)
{
    FH_StrToken token(record, st_ws::blank);
    // Comments may follow one another, so the loop runs until skip_comment answers 0. The
    // emptiness test ends it for a record that holds nothing but comments.
    while (!token.is_empty() && skip_comment(token)) {
    }
    return token.next();
}

// The same, the place added to an error it raises (an unclosed comment).
BL_String first_word_at(const BL_String& record, const std::string& place)
{
    try {
        return first_word(record);
    } catch (BL_Error& error) {
        error.add_where(place);
        throw;
    }
}

// A header text between apostrophes, apostrophes doubled; a null text as ''.
std::string quoted(const BL_String& text)
{
    return st_string_text(text.str());
}

// The text after the last path separator.
BL_String base_file_name(const BL_String& path)
{
    const std::string& p = path.str();
    // Both kinds of slash count, whatever the platform: "C:\parts\a.stp" and "/parts/a.stp" both
    // give "a.stp".
    std::size_t cut = p.find_last_of("/\\");
    return cut == std::string::npos ? path : BL_String(p.substr(cut + 1));
}

}  // namespace

void* ST_FileHeader::operator new(std::size_t) noexcept
{
    return header_store.allocate();
}

void ST_FileHeader::operator delete(void* object) noexcept
{
    header_store.discard(object);
}

void ST_FileHeader::print(BL_OStream& out) const
{
    out << file_type_ << "\n";
    if (!originating_system_.is_null())
        out << originating_system_ << "\n" << file_name_ << "\n" << schema_ << "\n";
}

st_clock st_install_clock(st_clock clock)
{
    st_clock previous = header_clock;
    // A null clock puts the system clock back, so header_clock can be called without a test.
    header_clock = clock ? clock : system_clock;
    return previous;
}

ST_File_Info::ST_File_Info(std::FILE* file, int mode, ST_FileHeader* header)
    : FH_FileInfo(file, mode, ';'), header_(header), owns_header_(false)
{
}

ST_File_Info::~ST_File_Info()
{
    // A header passed in by the caller stays the caller's; only one made by read_header is deleted
    // here.
    if (owns_header_)
        delete header_;
}

FH_CatDesc ST_File_Info::name() const
{
    return file_info_desc;
}

void ST_File_Info::read_header()
{
    header_records_.clear();
    int ch = get();
    while (is_blank(ch))
        ch = get();
    if (ch == EOF)
        BL_Error::post("BL_INCOMPLETE_FILE", "empty file");
    // Header section: records up to ENDSEC. The character after each ";" is
    // dropped when it is a blank (the line end); any other character begins
    // the next record.
    for (;;) {
        if (ch == EOF)
            BL_Error::post("BL_INCOMPLETE_FILE", "line " + std::to_string(line()) + ": header section without ENDSEC");
        const long first_line = line();
        BL_String record = fetch_record(ch);
        if (!terminated())
            BL_Error::post("BL_INCOMPLETE_FILE", "line " + std::to_string(line()) + ": header record without \";\"");
        int after = get();
        if (after == EOF)
            BL_Error::post("BL_INCOMPLETE_FILE", "line " + std::to_string(line()) + ": file ends in the header section");
        // Records arrive without their ";", so the first word can be compared with "ENDSEC" and
        // "DATA" as it stands.
        const BL_String word = first_word_at(record, "header, line " + std::to_string(line()));
        // A data section or a record where the header should end: the
        // header's ENDSEC is missing.
        if (word == "DATA" || word.str().rfind('#', 0) == 0)
            BL_Error::post("BL_PARSE_ERROR", "line " + std::to_string(first_line) + ": header section without ENDSEC");
        // With CR LF line ends the CR is dropped here and the LF becomes the first character of
        // the next record, where first_word skips it as a blank.
        ch = is_blank(after) ? get() : after;
        if (word == "ENDSEC")
            break;
        header_records_.push_back(record);
    }
    // The DATA record follows; only blanks and comments may stand before it.
    // A file that ends here, or ends with its last line, has no data section.
    while (is_blank(ch))
        ch = get();
    if (ch != EOF) {
        const long data_line = line();
        const BL_String record = fetch_record(ch);
        const BL_String word = first_word_at(record, "line " + std::to_string(data_line));
        // A DATA without its ";" does not count as a data section and falls through to the error.
        // A word beginning with "END-" is the file's last line and leaves the data section flag
        // unset.
        if (word == "DATA" && terminated())
            set_data_section(true);
        else if (word.str().rfind("END-", 0) != 0)
            BL_Error::post("BL_PARSE_ERROR", "line " + std::to_string(data_line) + ": '" + word.str().substr(0, 40) +
                                                 "' where the data section should begin");
    }
    // A second call fills the header made by the first one. A header from the caller is replaced
    // by an owned one, not deleted.
    if (!owns_header_) {
        header_ = new ST_FileHeader;
        BL_ASSERT(header_);
        owns_header_ = true;
    }
    // The first record is the file type, such as ISO-10303-21. When ENDSEC was the first record
    // nothing was kept, and the file type is left as it is.
    if (!header_records_.empty()) {
        FH_StrToken token(header_records_.front(), st_ws::blank);
        while (!token.is_empty() && skip_comment(token)) {
        }
        header_->set_file_type(token.next());
    }
}

void ST_File_Info::read_trailer()
{
    // After the data section: the file's last line, END- and the file type;
    // a second data section or records are not read, they are refused.
    for (;;) {
        int ch = get();
        while (is_blank(ch))
            ch = get();
        if (ch == EOF)
            return;
        const long first_line = line();
        const BL_String record = fetch_record(ch);
        const BL_String word = first_word_at(record, "line " + std::to_string(first_line));
        // A stray ";" or a comment closed by one gives a record without a word; it is passed over.
        if (word.length() == 0 && terminated())
            continue;
        // The ";" is not asked for here, so a last line that lacks it is accepted.
        if (word.str().rfind("END-", 0) == 0)
            break;
        if (word == "DATA")
            BL_Error::post("BL_PARSE_ERROR", "line " + std::to_string(first_line) +
                                                 ": a second data section (only one is read)");
        BL_Error::post("BL_PARSE_ERROR", "line " + std::to_string(first_line) + ": '" + word.str().substr(0, 40) +
                                             "' after the data section's ENDSEC");
    }
    // Behind the last line only blanks (and the end-of-file marks some
    // systems write) may follow.
    for (int ch = get(); ch != EOF; ch = get())
        if (!is_blank(ch) && ch != 0 && ch != 0x1a)
            BL_Error::post("BL_PARSE_ERROR", "line " + std::to_string(line()) + ": text after the file's last line");
}

void ST_File_Info::write_header()
{
    BL_OStream& o = out();
    // write_trailer makes the same choice of type; the two must stay alike, or the END- line would
    // not match the first line.
    BL_String type = header_ && !header_->file_type().is_null() ? header_->file_type() : BL_String("ISO-10303-21");
    ST_FileHeader none;
    const ST_FileHeader& h = header_ ? *header_ : none;
    char stamp[32] = "";
    std::time_t now = header_clock();
    std::tm utc{};
    // The stamp is UTC and takes 19 characters. When the time cannot be converted it stays empty
    // and '' is written.
    if (gmtime_r(&now, &utc))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    o << type << ";\n";
    o << "HEADER;\n";
    o << "FILE_DESCRIPTION (( 'STEP AP203' ),\n";
    o << "\t'1' );\n";
    o << "FILE_NAME (" << quoted(base_file_name(h.file_name())) << ",\n";
    o << "\t'" << stamp << "',\n";
    o << "\t( " << quoted(h.author()) << " ),\n";
    o << "\t( " << quoted(h.organization()) << " ),\n";
    o << "\t" << quoted(h.preprocessor_version()) << ",\n";
    o << "\t" << quoted(h.originating_system()) << ",\n";
    o << "\t'' );\n";
    o << "FILE_SCHEMA (( " << quoted(h.schema()) << " ));\n";
    o << "ENDSEC;\n";
    o << "\n";
    o << "DATA;\n";
}

void ST_File_Info::write_trailer()
{
    BL_String type = header_ && !header_->file_type().is_null() ? header_->file_type() : BL_String("ISO-10303-21");
    out() << "ENDSEC;\n" << "END-" << type << ";";
}

// The information object is built before FH_FileReader because its holder is the first base in the
// class; the order of this list has no say in it.
ST_File_Reader::ST_File_Reader(std::FILE* file, ST_NodeChart& chart)
    : file_info_holder(file, 0, nullptr), FH_FileReader(info, chart, "'=,")
{
}

FH_CatDesc ST_File_Reader::name() const
{
    return file_reader_desc;
}

std::string_view ST_File_Reader::read_record_head(FH_StrToken& token, long& number)
{
    // The caller's separators are put back on a normal return; an error leaves the token with
    // those in use at that point.
    const FH_Separators entry = token.separators();
    token.set_ws(st_ws::blank);
    while (!token.is_empty() && skip_comment(token)) {
    }
    const std::string_view rest = token.rest_view();
    if (rest.rfind("END-", 0) == 0)
        BL_Error::post("BL_INCOMPLETE_FILE", "data section without ENDSEC");
    if (rest.empty() || rest[0] != '#')
        BL_Error::post("BL_PARSE_ERROR", "'" + std::string(rest.substr(0, 40)) + "' is no instance (#n = ...)");
    token.next_char();
    // "=" is a separator here, so that "#12=POINT" gives "12" even without blanks.
    token.set_ws(st_ws::record_number);
    const std::string_view digits = token.next_view();
    long value = 0;
    // "-5" is a number but not an unsigned one and gets its own error; "-x" does not parse and is
    // refused below as malformed.
    if (!digits.empty() && digits[0] == '-' && fh_parse_integer(digits, value))
        BL_Error::post("BL_NOT_AN_UINT", "record number '" + std::string(digits) + "'");
    bool all_digits = !digits.empty();
    for (char c : digits)
        all_digits = all_digits && c >= '0' && c <= '9';
    if (!all_digits)
        BL_Error::post("BL_MALINDEXED_RECORDS", "record number '" + std::string(digits.substr(0, 40)) + "'");
    // Where long has 64 bits, 3000000000 parses and is caught by the comparison with INT_MAX;
    // 2147483647 is the largest number accepted.
    if (!fh_parse_integer(digits, value) || value > INT_MAX)
        BL_Error::post("BL_NOT_AN_INT", "record number " + std::string(digits.substr(0, 40)) + " beyond 2147483647");
    number = value;
    // Back to blanks first: with "=" still a separator, the next call would skip the very
    // character to be checked. is_empty is called for moving past blanks, its answer is not
    // needed.
    token.set_ws(st_ws::blank);
    token.is_empty();
    if (token.next_char() != '=')
        BL_Error::post("BL_PARSE_ERROR", "#" + std::to_string(number) + " without \"=\"");
    token.is_empty();
    std::string_view entity;
    if (token.current_char() == '(') {
        entity = "ST_COMPLEX_ENTITY";
    } else {
        token.set_ws(st_ws::entity_name);
        entity = token.next_view();
        if (!is_keyword(entity))
            BL_Error::post("BL_PARSE_ERROR", "#" + std::to_string(number) + " = '" +
                                                 std::string(entity.substr(0, 40)) + "' is no entity name");
        // The same change as before "=": "(" ends the entity name but must not be skipped, since
        // the caller expects the token to stand on it.
        token.set_ws(st_ws::blank);
        token.is_empty();
        if (token.current_char() != '(')
            BL_Error::post("BL_PARSE_ERROR", "#" + std::to_string(number) + " " + std::string(entity) +
                                                 " without a parameter list");
    }
    token.set_ws(entry);
    // For a simple instance this is a view into the token's text, valid no longer than that text.
    return entity;
}

int ST_File_Reader::section_end(std::string_view record)
{
    // Most records begin with "#": no token is needed to tell them apart.
    const std::size_t first = record.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || record[first] == '#')
        return 0;
    // Reached by records that begin with something other than "#", among them an instance with a
    // comment in front, which then answers 0.
    FH_StrToken token(nullptr, record, st_ws::blank);
    while (!token.is_empty() && skip_comment(token)) {
    }
    return token.next_view() == "ENDSEC" ? 1 : 0;
}

int ST_File_Reader::data_end(std::string_view record)
{
    return section_end(record);
}

// Mode 1 is writing. The header is used but not owned, so it has to outlive the calls that write
// the header and trailer.
ST_File_Writer::ST_File_Writer(std::FILE* file, ST_FileHeader* header, ST_NodeChart& chart)
    : file_info_holder(file, 1, header), FH_FileWriter(info, chart)
{
}

FH_CatDesc ST_File_Writer::name() const
{
    return file_writer_desc;
}
