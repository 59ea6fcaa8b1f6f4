#pragma once
// Files of records: the node table a reader fills and a writer prints, the file
// information that reads and writes the header and trailer, and the reader and
// writer loops.

#include "kvoxltr_api.h"
#include "bl_ostream.h"
#include "fh_object.h"
#include "fh_token.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class KVOXLTR_API FH_NodeTable : public FH_Object {
public:
    ~FH_NodeTable() override;
    // Makes the record of an entity name under an index (-1: next free); null
    // when no class is registered for the name.
    virtual FH_RecNode* create(const char* name, long index) = 0;
    // True when the table already holds an entry (possibly null) under the index.
    virtual bool holds(long index) const = 0;
    // The records in index order, without null entries.
    virtual std::vector<FH_RecNode*> records() const = 0;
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

    // The next character of the input, EOF at the end; counts lines.
    int get();
    // The record that begins with `ch`, up to the terminator (left out). A
    // terminator inside quoted text or a comment does not end the record; line
    // ends become blanks. `terminated` tells whether the terminator was found.
    BL_String fetch_record(int& ch);
    bool terminated() const { return terminated_; }
    // Line of the input being read (1 for the first).
    long line() const { return line_; }

    virtual void read_header() {}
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

    // Reads the header, creates every record of the data section, then reads
    // every record's body. Answers the number of records read.
    long read();

    // The entity name of a data record, its number in `number`.
    virtual BL_String read_record_head(FH_StrToken& token, long& number) = 0;
    virtual int section_end(const BL_String& record) = 0;
    virtual int data_end(const BL_String& record) = 0;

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
