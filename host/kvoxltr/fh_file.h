#pragma once
// Files of records: the node table a reader fills and a writer prints, the file
// information that reads and writes the header and trailer, and the reader and
// writer loops.
//
// A file is read whole into memory once; records are found in that text and
// read from it where they stand, without copies (only a record that holds a
// comment, or a line end inside a string, is copied once, cleaned).

#include "kvoxltr_api.h"
#include "bl_ostream.h"
#include "fh_object.h"
#include "fh_token.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KVOXLTR_API FH_NodeTable : public FH_Object {
public:
    ~FH_NodeTable() override;
    // Makes the record of an entity name under an index (-1: next free); null
    // when no class is registered for the name.
    virtual FH_RecNode* create(std::string_view name, long index) = 0;
    // True when the table already holds an entry (possibly null) under the index.
    virtual bool holds(long index) const = 0;
    // The records in index order, without null entries.
    virtual std::vector<FH_RecNode*> records() const = 0;
    // The index a record of the table has (-1 for one it does not hold), and
    // the record under an index (null for none).
    virtual long index_of(const FH_RecNode* node) const = 0;
    virtual FH_RecNode* record_at(long index) const = 0;
    // Called by a reader once every record of a file is created, before any
    // body is read: the table may trim what it made room for.
    virtual void records_created() {}
    virtual void read_node(FH_RecNode* node, FH_StrToken& token) = 0;
    virtual void write_node(FH_RecNode* node, BL_OStream& out) = 0;
};

class KVOXLTR_API FH_FileInfo : public FH_Object {
public:
    // mode 0 reads, 1 writes; records end with the terminator.
    FH_FileInfo(std::FILE* file, int mode, char terminator);
    ~FH_FileInfo() override;

    std::FILE* in() const { return mode_ == 0 ? file_ : nullptr; }
    BL_OStream& out() { return out_; }
    int mode() const { return mode_; }

    // The whole input, read from the file at the first use (empty in write
    // mode); a file that cannot be read posts BL_INCOMPLETE_FILE.
    const std::shared_ptr<const std::string>& input();
    // The next character of the input, EOF at the end; counts lines.
    int get();
    // Steps back over the character get answered last.
    void unget();
    // The record that begins with `ch`, up to the terminator (left out). A
    // terminator inside quoted text or a comment does not end the record; line
    // ends become blanks (and vanish inside quoted text). `terminated` tells
    // whether the terminator was found.
    BL_String fetch_record(int& ch);
    bool terminated() const { return terminated_; }

    // A record of the data section, found where it stands: from the read
    // position (its first character) up to the terminator, which is passed.
    struct record_span {
        std::size_t begin = 0;
        std::size_t end = 0;  // the terminator's offset (or the input's end)
        bool terminated = false;
        // Holds a comment, or a line end inside quoted text: read from a
        // cleaned copy (record_text).
        bool needs_cleaning = false;
        bool unclosed_comment = false;
    };
    record_span scan_record();
    // A token stream over a record found by scan_record: the input itself,
    // or a cleaned copy (comments become blanks, line ends inside quoted text
    // are dropped, as fetch_record does).
    FH_StrToken record_token(const record_span& span, const FH_Separators& separators);

    // Lets go of the input (a reader does once it has read every record);
    // what still shares it keeps it alive.
    void release_input()
    {
        input_.reset();
        loaded_ = true;
    }
    // Line of the input being read (1 for the first), and the line of an
    // offset of the input.
    long line() const { return line_; }
    long line_at(std::size_t offset) const;
    std::size_t position() const { return position_; }

    virtual void read_header() {}
    // After the data section's end: what may follow it (the trailer).
    virtual void read_trailer() {}
    virtual void write_header() {}
    virtual void write_trailer() {}
    // Whether the header reading found the start of a data section.
    bool data_section() const { return data_section_; }

protected:
    void set_data_section(bool found) { data_section_ = found; }

private:
    std::FILE* file_;
    int mode_;
    char terminator_;
    BL_OStream out_;
    std::shared_ptr<const std::string> input_;
    bool loaded_ = false;
    std::size_t position_ = 0;
    long line_ = 1;
    bool terminated_ = false;
    bool data_section_ = false;
};

// Replaces every comment outside quoted text by a blank; an unclosed comment
// posts BL_PARSE_ERROR.
KVOXLTR_API BL_String fh_strip_comments(const BL_String& text);

class KVOXLTR_API FH_FileReader : public FH_Object {
public:
    FH_FileReader(FH_FileInfo& info, FH_NodeTable& table, const char* chars);
    ~FH_FileReader() override;

    // Reads the header, creates every record of the data section, reads what
    // follows the section, then reads every record's body. Answers the number
    // of records read.
    long read();

    // The entity name of a data record, its number in `number` (the name
    // lies in the record's text, or is a text of the reader's own).
    virtual std::string_view read_record_head(FH_StrToken& token, long& number) = 0;
    virtual int section_end(std::string_view record) = 0;
    virtual int data_end(std::string_view record) = 0;

    // Records of the data section seen by the last read, and how many of
    // them named an entity without a registered class, by name.
    long records_seen() const { return records_seen_; }
    const std::map<std::string, long>& unsupported() const { return unsupported_; }

private:
    FH_FileInfo& info_;
    FH_NodeTable& table_;
    std::string chars_;
    long records_seen_ = 0;
    std::map<std::string, long> unsupported_;
};

class KVOXLTR_API FH_FileWriter : public FH_Object {
public:
    FH_FileWriter(FH_FileInfo& info, FH_NodeTable& table) : info_(info), table_(table) {}
    ~FH_FileWriter() override;
    // Header, every record, trailer; answers 1, or 0 when the output failed.
    int write();

private:
    FH_FileInfo& info_;
    FH_NodeTable& table_;
};
