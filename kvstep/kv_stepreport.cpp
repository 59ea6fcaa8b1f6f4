/*
 * Reads STEP files into a chart without building any model and appends a description of the
 * outcome to the caller's text. The three entry points share one reading routine; the sample and
 * copy entries also compact a chart, write it out and read the result back into a fresh chart. A
 * failed read or write adds its error to the text and ends the call with 0, so the report shows
 * how far the work got.
 */
#include "kv_stepreport.h"

#include "IfUtil/st_stepfile.h"
#include "acc_step/kv_accstepsave.h"
#include "bl_error.h"
#include "entities/st_complexent.h"
#include "entities/st_nodechart.h"

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// unique_ptr does not call its deleter for a null pointer, so a failed fopen can be held in a
// handle and tested afterwards.
struct file_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

// A parse error at #12 would read: error BL_PARSE_ERROR (3) "Error During parsing" at #12. The
// last part is dropped when the error names no place.
std::string error_text(const BL_Error& error)
{
    return "error " + error.code() + " (" + std::to_string(error.number()) + ") \"" + error.message() + "\"" +
           (error.where().empty() ? "" : " at " + error.where());
}

// The header records, the records of each entity and the products' ids.
void describe_records(const ST_NodeChart& chart, const ST_File_Reader& reader, std::string& report)
{
    const std::vector<BL_String>& header = reader.file_info().header_records();
    for (std::size_t i = 1; i < header.size(); ++i) {
        std::string record = header[i].str();
        for (char& c : record)
            if (c == '\r' || c == '\n' || c == '\t')
                c = ' ';
        // Line breaks and tabs have become blanks by now, so searching for blanks alone trims the
        // record. An empty record, or one that is exactly HEADER after its leading blanks, is left
        // out.
        const std::size_t first = record.find_first_not_of(' ');
        if (first == std::string::npos || record.compare(first, std::string::npos, "HEADER") == 0)
            continue;
        report += "  header: " + record.substr(first, record.find_last_not_of(' ') - first + 1) + "\n";
    }
    // The map lists the entities by name, so the counts of two files can be compared whatever the
    // order of their records; the products keep the chart's order.
    std::map<std::string, long> counts;
    std::string products;
    for (ST_RecNode* node : chart.rec_list()) {
        const FH_CatDesc desc = node->name();
        ++counts[desc.long_name()];
        if (desc.match("PRODUCT"))
            products += (products.empty() ? " " : ", ") + st_string_text(node->name_copy().str());
    }
    report += "  entities:\n";
    for (const auto& entry : counts)
        report += "    " + entry.first + " " + std::to_string(entry.second) + "\n";
    for (const auto& entry : reader.unsupported())
        report += "    " + entry.first + " " + std::to_string(entry.second) + " (no class)\n";
    report += "  products:" + (products.empty() ? std::string(" none") : products) + "\n";
}

// Fills the caller's chart, so that a copy can go on to write it. On an error the lines already
// added stay, followed by the error.
int read_into(const char* path, ST_NodeChart& chart, std::string& report)
{
    file_handle file(std::fopen(path, "rb"));
    if (!file) {
        report += "error BL_FILE_NOT_FOUND: cannot open " + std::string(path) + "\n";
        return 0;
    }
    try {
        ST_File_Reader reader(file.get(), chart);
        reader.read();
        chart.post_read();
        const ST_FileHeader* header = reader.header();
        report += "  file type: " + (header ? header->file_type().str() : std::string()) + "\n";
        for (const BL_String& record : reader.file_info().header_records())
            if (record.str().find("FILE_SCHEMA") != std::string::npos)
                report += "  schema record: " + record.str().substr(record.str().find("FILE_SCHEMA")) + "\n";
        // The unsupported entries are counts by entity name, so their sum is a number of records
        // and their size a number of kinds: 100 records with two such entities of 3 and 4 give 93
        // with a class and 2 kinds.
        long without_class = 0;
        for (const auto& entry : reader.unsupported())
            without_class += entry.second;
        report += "  records: " + std::to_string(reader.records_seen()) + ", with a class: " +
                  std::to_string(reader.records_seen() - without_class) + ", entities without a class: " +
                  std::to_string(reader.unsupported().size()) + " kinds\n";
        // What the reading left out of the records that refer to it.
        for (const st_read_warning& warning : chart.warnings()) {
            // Made only to look up the number and message that belong to the code; it is not
            // thrown.
            const BL_Error as_error(warning.code);
            report += "  warning " + warning.code + " (" + std::to_string(as_error.number()) + ") \"" +
                      as_error.message() + "\": " + warning.text() + "\n";
        }
        describe_records(chart, reader, report);
    } catch (const BL_Error& error) {
        report += "  " + error_text(error) + "\n";
        return 0;
    }
    return 1;
}

// Writes a compacted chart with the header the export writes.
int write_chart(const char* path, ST_NodeChart& chart, std::string& report)
{
    std::unique_ptr<ST_FileHeader> header(make_header_for(path));
    // The handle closes the file when this function returns. The callers then read the same path
    // back, which would miss buffered data if the file were still open.
    file_handle file(std::fopen(path, "w"));
    if (!file) {
        report += "error: cannot write " + std::string(path) + "\n";
        return 0;
    }
    ST_File_Writer writer(file.get(), header.get(), chart);
    if (!writer.write()) {
        report += "error: writing " + std::string(path) + " failed\n";
        return 0;
    }
    return 1;
}

}  // namespace

// A null path still leaves a "(null):" line in the report, unlike in the two functions below,
// which return before adding anything.
int kvstep_read_report(const char* path, std::string& report)
{
    report += std::string(path ? path : "(null)") + ":\n";
    if (!path)
        return 0;
    ST_NodeChart chart;
    return read_into(path, chart, report);
}

int kvstep_write_sample(const char* path, std::string& report)
{
    if (!path)
        return 0;
    try {
        ST_NodeChart chart;
        // Two complex instances of generic representation items.
        for (int i = 0; i < 2; ++i) {
            ST_RecNode* node = chart.create_node("ST_COMPLEX_ENTITY", 10 * (i + 1));
            BL_ASSERT(node);
            // The doubled apostrophe is how Part 21 writes one inside a string, so the second
            // instance tests 'it''s' standing for it's on the way out and back.
            ST_StrToken text(BL_String(i == 0 ? "( GEOMETRIC_REPRESENTATION_ITEM ( ) REPRESENTATION_ITEM ( 'sample' ) )"
                                              : "( REPRESENTATION_ITEM ( 'it''s' ) )"),
                             st_ws::blank);
            node->read(text, chart);
        }
        chart.compact();
        if (!write_chart(path, chart, report))
            return 0;
    } catch (const BL_Error& error) {
        report += "  " + error_text(error) + "\n";
        return 0;
    }
    report += "wrote " + std::string(path) + "; reading it back:\n";
    // A new chart, so that the description comes from the written file and not from the records
    // made above.
    ST_NodeChart chart;
    return read_into(path, chart, report);
}

// Puts the report of the original and that of its copy one after the other, so that differences
// show. The first chart lives in the inner block and is gone before the copy is read, and a
// failure at any stage ends the call with 0.
int kvstep_copy_report(const char* in_path, const char* out_path, std::string& report)
{
    if (!in_path || !out_path)
        return 0;
    report += std::string(in_path) + ":\n";
    {
        ST_NodeChart chart;
        if (!read_into(in_path, chart, report))
            return 0;
        try {
            chart.compact();
            if (!write_chart(out_path, chart, report))
                return 0;
        } catch (const BL_Error& error) {
            report += "  " + error_text(error) + "\n";
            return 0;
        }
    }
    report += "copied to " + std::string(out_path) + "; reading the copy:\n" + std::string(out_path) + ":\n";
    ST_NodeChart copy;
    return read_into(out_path, copy, report);
}
