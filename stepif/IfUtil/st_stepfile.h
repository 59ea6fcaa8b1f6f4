#pragma once
// Part 21 files: the header texts, the file information that reads and
// writes the header section and the trailer, and the reader and writer.

#include "IfUtil/st_parse.h"
#include "bl_free_store.h"
#include "fh_file.h"

#include <ctime>
#include <vector>

class ST_NodeChart;

class ST_FileHeader {
public:
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object) noexcept;

    BL_String file_type() const { return file_type_; }
    BL_String originating_system() const { return originating_system_; }
    BL_String file_name() const { return file_name_; }
    BL_String schema() const { return schema_; }
    BL_String preprocessor_version() const { return preprocessor_version_; }
    BL_String author() const { return author_; }
    BL_String organization() const { return organization_; }

    void set_file_type(BL_String text) { file_type_ = std::move(text); }
    void set_originating_system(BL_String text) { originating_system_ = std::move(text); }
    void set_file_name(BL_String text) { file_name_ = std::move(text); }
    void set_schema(BL_String text) { schema_ = std::move(text); }
    void set_preprocessor_version(BL_String text) { preprocessor_version_ = std::move(text); }
    void set_author(BL_String text) { author_ = std::move(text); }
    void set_organization(BL_String text) { organization_ = std::move(text); }

    // The file type on a line, then originating system, file name and schema
    // when the originating system is set.
    void print(BL_OStream& out) const;

private:
    BL_String file_type_;
    BL_String originating_system_;
    BL_String file_name_;
    BL_String schema_;
    BL_String preprocessor_version_;
    BL_String author_;
    BL_String organization_;
};

// The clock of the header's time stamp (seconds since the epoch); tests
// install a fixed one. Answers the previous clock.
using st_clock = std::time_t (*)();
st_clock st_install_clock(st_clock clock);

class ST_File_Info : public FH_FileInfo {
public:
    // Read mode: no header yet (read_header makes one, owned). Write mode: the
    // caller's header.
    ST_File_Info(std::FILE* file, int mode, ST_FileHeader* header = nullptr);
    ~ST_File_Info() override;
    ST_File_Info(const ST_File_Info&) = delete;
    ST_File_Info& operator=(const ST_File_Info&) = delete;

    FH_CatDesc name() const override;
    // The header section and the DATA record. A header without ENDSEC (a
    // data section or a record where it should end) and anything but DATA
    // after it post BL_PARSE_ERROR; a file that ends first, BL_INCOMPLETE_FILE.
    void read_header() override;
    // The file's last line (END- and the file type) after the data section;
    // a second data section, other records or text behind the last line post
    // BL_PARSE_ERROR. A file that ends right after the section is accepted.
    void read_trailer() override;
    void write_header() override;
    void write_trailer() override;

    const ST_FileHeader* header() const { return header_; }
    // The texts of the header records read (file type first, ENDSEC left out).
    const std::vector<BL_String>& header_records() const { return header_records_; }

private:
    ST_FileHeader* header_;
    bool owns_header_;
    std::vector<BL_String> header_records_;
};

namespace st_detail {
// Holds the file information so that it exists before the framework reader
// or writer that refers to it.
struct file_info_holder {
    file_info_holder(std::FILE* file, int mode, ST_FileHeader* header) : info(file, mode, header) {}
    ST_File_Info info;
};
}  // namespace st_detail

class ST_File_Reader : private st_detail::file_info_holder, public FH_FileReader {
public:
    ST_File_Reader(std::FILE* file, ST_NodeChart& chart);

    FH_CatDesc name() const override;
    // "#n =" and the entity name (ST_COMPLEX_ENTITY for a complex instance);
    // the token is left at the parameter list. A record that is no instance
    // posts BL_PARSE_ERROR (BL_INCOMPLETE_FILE for the file's last line, the
    // data section's ENDSEC missing); a number that is no unsigned integer
    // BL_NOT_AN_UINT or BL_MALINDEXED_RECORDS, one beyond 32 bits BL_NOT_AN_INT.
    std::string_view read_record_head(FH_StrToken& token, long& number) override;
    int section_end(std::string_view record) override;
    int data_end(std::string_view record) override;

    const ST_FileHeader* header() const { return info.header(); }
    const ST_File_Info& file_info() const { return info; }
};

class ST_File_Writer : private st_detail::file_info_holder, public FH_FileWriter {
public:
    ST_File_Writer(std::FILE* file, ST_FileHeader* header, ST_NodeChart& chart);
    FH_CatDesc name() const override;
};
