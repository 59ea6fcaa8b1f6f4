#include "IfUtil/st_stepfile.h"

#include "bl_error.h"
#include "entities/st_nodechart.h"

#include <climits>
#include <cstring>

namespace {

BL_Free_Store header_store("ST_FileHeader", sizeof(ST_FileHeader));

std::time_t system_clock()
{
    return std::time(nullptr);
}

st_clock header_clock = system_clock;

FH_CatDesc file_info_desc("ST_File_Info");
FH_CatDesc file_reader_desc("ST_File_Reader");
FH_CatDesc file_writer_desc("ST_File_Writer");

bool is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The first token of a record text, behind any comments.
BL_String first_word(const BL_String& record)
{
    FH_StrToken token(record, st_ws::blank);
    while (!token.is_empty() && skip_comment(token)) {
    }
    return token.next();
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
    header_clock = clock ? clock : system_clock;
    return previous;
}

ST_File_Info::ST_File_Info(std::FILE* file, int mode, ST_FileHeader* header)
    : FH_FileInfo(file, mode, ';'), header_(header), owns_header_(false)
{
}

ST_File_Info::~ST_File_Info()
{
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
        BL_String record = fetch_record(ch);
        if (!terminated())
            BL_Error::post("BL_INCOMPLETE_FILE", "line " + std::to_string(line()) + ": header record without \";\"");
        int after = get();
        if (after == EOF)
            BL_Error::post("BL_INCOMPLETE_FILE", "line " + std::to_string(line()) + ": file ends in the header section");
        BL_String word;
        try {
            word = first_word(record);
        } catch (BL_Error& error) {
            error.add_where("header, line " + std::to_string(line()));
            throw;
        }
        ch = is_blank(after) ? get() : after;
        if (word == "ENDSEC")
            break;
        header_records_.push_back(record);
    }
    // Up to the DATA record; the end of the file ends this too.
    while (ch != EOF) {
        BL_String record = fetch_record(ch);
        if (!terminated())
            break;
        BL_String word = first_word(record);
        int after = get();
        if (word == "DATA") {
            set_data_section(true);
            if (after != EOF && !is_blank(after))
                std::ungetc(after, in());
            break;
        }
        ch = is_blank(after) ? get() : after;
    }
    if (!owns_header_) {
        header_ = new ST_FileHeader;
        BL_ASSERT(header_);
        owns_header_ = true;
    }
    if (!header_records_.empty()) {
        FH_StrToken token(header_records_.front(), st_ws::blank);
        while (!token.is_empty() && skip_comment(token)) {
        }
        header_->set_file_type(token.next());
    }
}

void ST_File_Info::write_header()
{
    BL_OStream& o = out();
    BL_String type = header_ && !header_->file_type().is_null() ? header_->file_type() : BL_String("ISO-10303-21");
    ST_FileHeader none;
    const ST_FileHeader& h = header_ ? *header_ : none;
    char stamp[32] = "";
    std::time_t now = header_clock();
    std::tm utc{};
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

ST_File_Reader::ST_File_Reader(std::FILE* file, ST_NodeChart& chart)
    : file_info_holder(file, 0, nullptr), FH_FileReader(info, chart, "'=,")
{
}

FH_CatDesc ST_File_Reader::name() const
{
    return file_reader_desc;
}

BL_String ST_File_Reader::read_record_head(FH_StrToken& token, long& number)
{
    const std::string entry = token.separators();
    token.set_ws(st_ws::blank);
    while (!token.is_empty() && skip_comment(token)) {
    }
    BL_ASSERT(token.rest()[0] == '#');
    token.set_ws(st_ws::record_number);
    FH_StrParse head(token.next());
    BL_ASSERT(head.is_integer());
    number = head.integer();
    BL_ASSERT(number >= 0 && number <= INT_MAX);
    token.is_empty();  // past "=" and blanks
    BL_String entity;
    if (token.rest()[0] == '(') {
        entity = BL_String("ST_COMPLEX_ENTITY");
    } else {
        token.set_ws(st_ws::entity_name);
        entity = token.next();
        BL_ASSERT(entity.length() > 0);
    }
    token.set_ws(entry);
    return entity;
}

int ST_File_Reader::section_end(const BL_String& record)
{
    FH_StrToken token(record, st_ws::blank);
    return token.next() == "ENDSEC" ? 1 : 0;
}

int ST_File_Reader::data_end(const BL_String& record)
{
    return section_end(record);
}

ST_File_Writer::ST_File_Writer(std::FILE* file, ST_FileHeader* header, ST_NodeChart& chart)
    : file_info_holder(file, 1, header), FH_FileWriter(info, chart)
{
}

FH_CatDesc ST_File_Writer::name() const
{
    return file_writer_desc;
}
