// Part 21 files: the written header, numbering and trailer; header reading;
// record heads; malformed and truncated input.

#include "st_test_support.h"

#include <gtest/gtest.h>

namespace {

// Feeds short Part 21 texts to the reader and compares the written text, or the code and place of
// the error, with fixed strings. The usual path is st_read_text into an ST_NodeChart, compact() to
// renumber, then st_write_text; the tests that skip compact() look records up under the number the
// file gave them. The cases built on TEST_MAP and TEST_ITEM run in this fixture, while the
// FileStructure cases at the end use CARTESIAN_POINT, VERTEX_POINT and EDGE_CURVE and do without
// it. The error tables use a new chart for each case, so that a failed read leaves nothing for the
// next.
class StepFile : public ::testing::Test {
protected:
    st_test_lines lines;
    ST_NodeChart chart;
};

// The description, its level and the time stamp are not set here although expected_header contains
// them, so a change to those defaults shows up in the tests that compare the whole header.
ST_FileHeader export_header(const char* path)
{
    ST_FileHeader header;
    header.set_file_type("ISO-10303-21");
    // The path goes in whole; expected_header shows that only its last component reaches
    // FILE_NAME.
    header.set_file_name(path);
    // The apostrophe is there to be doubled: O'Hara has to come out as 'O''Hara'.
    header.set_author("O'Hara");
    header.set_organization("Kvoria");
    header.set_preprocessor_version("KvStep 1.0");
    header.set_originating_system("Kvoria -1");
    header.set_schema("CONFIG_CONTROL_DESIGN");
    return header;
}

// Compared character by character, so the tabs, the spaces inside the parentheses and the blank
// line before DATA are part of the expected format.
const char* const expected_header =
    "ISO-10303-21;\n"
    "HEADER;\n"
    "FILE_DESCRIPTION (( 'STEP AP203' ),\n"
    "\t'1' );\n"
    "FILE_NAME ('part.stp',\n"
    "\t'2026-12-21T08:30:00',\n"
    "\t( 'O''Hara' ),\n"
    "\t( 'Kvoria' ),\n"
    "\t'KvStep 1.0',\n"
    "\t'Kvoria -1',\n"
    "\t'' );\n"
    "FILE_SCHEMA (( 'CONFIG_CONTROL_DESIGN' ));\n"
    "ENDSEC;\n"
    "\n"
    "DATA;\n";

}  // namespace

TEST_F(StepFile, WritesHeaderRecordsNumberedFromOneAndTrailer)
{
    // create_node returns a general record pointer; the cast holds only while the entity name is
    // the one that belongs to ST_TestMapNode.
    auto* a = static_cast<ST_TestMapNode*>(chart.create_node("TEST_MAP", 3));
    auto* b = static_cast<ST_TestMapNode*>(chart.create_node("TEST_MAP", 8));
    auto* c = static_cast<ST_TestMapNode*>(chart.create_node("TEST_MAP", 20));
    // This number lies between 8 and 20, and the name has no class. It must neither be written nor
    // use up a number: otherwise c would come out as #4 instead of #3.
    chart.create_node("NO_SUCH_ENTITY", 12);
    // a keeps both references unset and is written with two "$"; b and c show that references
    // follow their targets to the new numbers.
    b->first = a;
    c->first = a;
    c->second = b;
    // Closes the gaps before writing: 3, 8 and 20 become #1, #2 and #3, in that order.
    chart.compact();
    // A backslash path, a slash path and a bare name must all give 'part.stp'. The same chart is
    // written three times, so writing must not change it either.
    for (const char* path : {"C:\\models\\part.stp", "/tmp/models/part.stp", "part.stp"}) {
        ST_FileHeader header = export_header(path);
        // The text ends at the last semicolon, without a newline.
        EXPECT_EQ(st_write_text(chart, header), std::string(expected_header) +
                                                    "#1 = TEST_MAP ( $, $ ) ;\n"
                                                    "#2 = TEST_MAP ( #1, $ ) ;\n"
                                                    "#3 = TEST_MAP ( #1, #2 ) ;\n"
                                                    "ENDSEC;\n"
                                                    "END-ISO-10303-21;")
            << path;
    }
}

TEST_F(StepFile, WrittenTextReadsBackToTheSameText)
{
    // #5 refers forward to #9 and #7, and #7 refers back to #5, so references can be resolved only
    // after all the records exist.
    st_read_text(st_file_around("#5=TEST_ITEM('it''s',#9,(#9,#7),0.1);\n#7=TEST_MAP(#9,#5);\n"
                                "#9=TEST_ITEM($,$,(),1.E20);\n#11=(REPRESENTATION_ITEM('x'));\n"),
                 chart);
    // 5, 7, 9 and 11 become 1, 2, 3 and 4. That is why (#9,#7) is expected as ( #3, #2 ) below.
    chart.compact();
    ST_FileHeader header = export_header("part.stp");
    const std::string first = st_write_text(chart, header);
    ST_NodeChart again;
    st_read_text(first, again);
    // The numbers already run from 1 without gaps here, so this must leave them as they are or the
    // two texts would differ.
    again.compact();
    // Compared with the first written text and not with the input, whose spacing and numbers
    // differ from what the writer produces.
    EXPECT_EQ(st_write_text(again, header), first);
    // Two equal texts could share the same mistake, so one record is also compared with a literal.
    EXPECT_NE(first.find("#1 = TEST_ITEM ( 'it''s', #3, ( #3, #2 ), 0.1 ) ;\n"), std::string::npos) << first;
}

TEST_F(StepFile, ComplexHeadsLineBreaksAndCrLf)
{
    // The same complex record with differing blanks, line breaks and comments. Each variant is
    // read with both line endings, which makes eight runs with one expected result.
    const char* const variants[] = {
        "#12=(REPRESENTATION_ITEM('a')GEOMETRIC_REPRESENTATION_ITEM());\n",
        "#12 =( REPRESENTATION_ITEM ( 'a' )\n   GEOMETRIC_REPRESENTATION_ITEM ( ) ) ;\n",
        "#12\n=\n(\nREPRESENTATION_ITEM\n(\n'a'\n)\nGEOMETRIC_REPRESENTATION_ITEM\n(\n)\n)\n;\n",
        "#12 = /* before */ ( REPRESENTATION_ITEM ( 'a' /* inside */ ) GEOMETRIC_REPRESENTATION_ITEM ( ) );\n",
    };
    // Filled by the first run and compared in the later ones; the literal after the loops then
    // fixes what that common text is.
    std::string expected;
    for (const char* data : variants) {
        for (bool crlf : {false, true}) {
            std::string text = st_file_around(data);
            if (crlf) {
                std::string converted;
                for (char ch : text)
                    converted += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
                text = converted;
            }
            ST_NodeChart one;
            st_read_text(text, one);
            // Without compact() the record is found under its file number, 12. The written number
            // is one above the position in the chart, hence "#13" at the end of the test.
            ST_RecNode* node = one.rec_node(12);
            // Has to stop the test, because the pointer is dereferenced on the next lines.
            ASSERT_NE(node, nullptr) << data;
            EXPECT_EQ(node->is_complex(), 1);
            std::string written;
            BL_OStream out(written);
            node->write(out, one);
            if (expected.empty())
                expected = written;
            EXPECT_EQ(written, expected) << data;
        }
    }
    EXPECT_EQ(expected, "#13 =( REPRESENTATION_ITEM ( 'a' )  GEOMETRIC_REPRESENTATION_ITEM ( )  );\n");
}

TEST_F(StepFile, HeaderEdgeCases)
{
    // Holds the record as well as both closing lines, so the texts below need to supply only the
    // header and the DATA line.
    const std::string data = "#1=TEST_MAP($,$);\nENDSEC;\nEND-ISO-10303-21;\n";
    // A comment before ENDSEC still ends the header.
    st_read_text("ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('X'));\n/* made by hand */ ENDSEC;\nDATA;\n" + data, chart);
    EXPECT_NE(chart.rec_node(1), nullptr);
    // Blank lines between header records, and records on one line.
    ST_NodeChart packed;
    // The semicolon inside 'a;b' belongs to the string; a reader that split records at every
    // semicolon would cut FILE_NAME in two.
    st_read_text("ISO-10303-21;HEADER;\n\n\nFILE_NAME('a;b','',(''),(''),'','','');ENDSEC;DATA;" + data, packed);
    EXPECT_NE(packed.rec_node(1), nullptr);
    // No DATA section: an empty chart, no error.
    ST_NodeChart empty;
    EXPECT_EQ(st_posted([&] { st_read_text("ISO-10303-21;\nHEADER;\nENDSEC;\nEND-ISO-10303-21;\n", empty); }), "");
    EXPECT_EQ(empty.rec_list().size(), 0);
    // The file ends right after the last header record's ";".
    ST_NodeChart cut;
    EXPECT_EQ(st_posted([&] { st_read_text("ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('X'));", cut); }),
              "BL_INCOMPLETE_FILE");
    ST_NodeChart comment;
    // The open comment swallows the ENDSEC line, so the header has no end before the text runs
    // out.
    EXPECT_EQ(st_posted([&] { st_read_text("ISO-10303-21;\nHEADER;\n/* never closed ;\nENDSEC;\n", comment); }),
              "BL_INCOMPLETE_FILE");
    ST_NodeChart header_comment;
    // The same with a DATA line after it: that too lies inside the comment and must not start the
    // data section.
    EXPECT_EQ(st_posted([&] { st_read_text("ISO-10303-21;\nHEADER;\n/* x;\nENDSEC;\nDATA;\n", header_comment); }),
              "BL_INCOMPLETE_FILE");
}

TEST_F(StepFile, HeaderKeepsTheFileType)
{
    std::string text = st_file_around("#1=TEST_MAP($,$);\n");
    // The stream reads directly from the string's buffer, so text must stay alive and unchanged
    // until the file is closed.
    std::FILE* file = fmemopen(text.data(), text.size(), "rb");
    // The reader is driven by hand here because the test needs its header and counters after the
    // read.
    ST_File_Reader reader(file, chart);
    reader.read();
    ASSERT_NE(reader.header(), nullptr);
    EXPECT_EQ(reader.header()->file_type(), "ISO-10303-21");
    EXPECT_EQ(reader.file_info().header_records().size(), 5u);
    // Counts data records only; the header records are kept apart in file_info().
    EXPECT_EQ(reader.records_seen(), 1);
    std::fclose(file);
}

namespace {

struct malformed_case {
    const char* what;
    // A std::string and not a plain pointer, since texts are put together at run time and one of
    // them contains a zero byte.
    std::string text;
    const char* code;
    const char* where;  // part of the error's place
};

}  // namespace

TEST_F(StepFile, MalformedInputGivesAnErrorWithItsPlace)
{
    const malformed_case cases[] = {
        {"empty file", "", "BL_INCOMPLETE_FILE", "empty"},
        {"record without ';'", st_file_around("#1=TEST_MAP($,$);\n").substr(0, 150) + "#2=TEST_MAP($", "BL_INCOMPLETE_FILE", "line"},
        {"no ENDSEC after data", "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n#1=TEST_MAP($,$);\n", "BL_INCOMPLETE_FILE",
         "without ENDSEC"},
        {"head without '#'", st_file_around("12=TEST_MAP($,$);\n"), "BL_PARSE_ERROR", "line 8"},
        {"negative number", st_file_around("#-1=TEST_MAP($,$);\n"), "BL_NOT_AN_UINT", "line 8"},
        {"no entity name", st_file_around("#1=;\n"), "BL_PARSE_ERROR", "line 8"},
        {"huge number", st_file_around("#99999999999=TEST_MAP($,$);\n"), "BL_NOT_AN_INT", "line 8"},
        {"defined twice", st_file_around("#1=TEST_MAP($,$);\n#1=TEST_MAP($,$);\n"), "BL_MALINDEXED_RECORDS",
         "line 9"},
        {"too few attributes", st_file_around("#1=TEST_MAP($,$);\n#3=TEST_MAP(#1);\n"), "BL_MALINDEXED_RECORDS",
         "record #3 (line 9)"},
        {"undefined reference", st_file_around("#3=TEST_MAP(#1,#2);\n"), "BL_ENTITY_NOT_SUPPORTED", "record #3"},
        {"bad reference", st_file_around("#3=TEST_MAP(5,$);\n"), "BL_MALINDEXED_RECORDS", "record #3"},
        {"bad real", st_file_around("#3=TEST_ITEM('a',$,(),1.2.3);\n"), "BL_NOT_A_REAL", "record #3"},
        {"unclosed list", st_file_around("#3=TEST_ITEM('a',$,(#3,(#3);\n"), "BL_PARSE_ERROR", "record #3"},
        {"body without '('", st_file_around("#3=TEST_MAP $,$;\n"), "BL_PARSE_ERROR", "line 8"},
        {"unclosed comment in data", st_file_around("#3=TEST_MAP($,$) /* x ;\n"), "BL_INCOMPLETE_FILE", ""},
        {"unclosed string", st_file_around("#3=TEST_ITEM('abc,$,(),1.);\n#4=TEST_MAP($,$);\n"),
         "BL_INCOMPLETE_FILE", ""},
        {"mismatched quotes", st_file_around("#3=TEST_ITEM('abc\",$,(),1.);\n"), "BL_INCOMPLETE_FILE", ""},
        {"bad component list", st_file_around("#3=(REPRESENTATION_ITEM 'a');\n"), "BL_PARSE_ERROR", "record #3"},
        {"binary garbage", std::string("\x01\xff\0\x7f;;;((('", 12), "BL_INCOMPLETE_FILE", ""},
    };
    for (const malformed_case& c : cases) {
        ST_NodeChart one;
        try {
            st_read_text(c.text, one);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const BL_Error& error) {
            EXPECT_EQ(error.code(), c.code) << c.what << ": " << error.what();
            // Only a part of the place has to match, which leaves the rest of its wording free.
            EXPECT_NE(error.where().find(c.where), std::string::npos) << c.what << ": " << error.what();
        }
    }
}

namespace {

// A small file: the header on lines 1-6, DATA on line 7, the records from
// line 8 on, then whatever the case puts after them.
std::string small_file(const std::string& header_end, const std::string& data, const std::string& after)
{
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('test'),'2;1');\n"
           "FILE_NAME('t','2026-12-21T00:00:00',(''),(''),'','','');\n"
           "FILE_SCHEMA(('CONFIG_CONTROL_DESIGN'));\n" +
           header_end + data + after;
}

const std::string header_end = "ENDSEC;\nDATA;\n";
const std::string point = "#1=CARTESIAN_POINT('',(0.,1.,2.));\n";
const std::string trailer = "ENDSEC;\nEND-ISO-10303-21;\n";

// A depth of 1 gives an ordinary point, (1.,2.,3.). The record stays on one line at any depth, so
// its place can be predicted.
std::string nested_point(int depth)
{
    return "#2=CARTESIAN_POINT(''," + std::string(static_cast<std::size_t>(depth), '(') + "1.,2.,3." +
           std::string(static_cast<std::size_t>(depth), ')') + ");\n";
}

}  // namespace

// Errors in the structure of a file are the error table's file errors, each
// with the line where the fault stands; none is an assertion.
TEST(FileStructure, ErrorsAnswerTheirCodeAndLine)
{
    const struct {
        const char* what;
        std::string text;
        const char* code;
        const char* line;  // "line n" in the error's place
    } cases[] = {
        {"missing ENDSEC after the data", small_file(header_end, point, "END-ISO-10303-21;\n"), "BL_INCOMPLETE_FILE",
         "line 9"},
        {"misspelt ENDSEC", small_file(header_end, point, "ENDSCE;\nEND-ISO-10303-21;\n"), "BL_PARSE_ERROR",
         "line 9"},
        {"garbage after the header", small_file("ENDSEC;\ngarbage here;\nDATA;\n", point, trailer), "BL_PARSE_ERROR",
         "line 7"},
        {"negative record number", small_file(header_end, point + "#-5=CARTESIAN_POINT('',(0.,0.,0.));\n", trailer),
         "BL_NOT_AN_UINT", "line 9"},
        {"record number beyond 32 bits",
         small_file(header_end, point + "#2147483648=CARTESIAN_POINT('',(0.,0.,0.));\n", trailer), "BL_NOT_AN_INT",
         "line 9"},
        {"record number that is no number", small_file(header_end, "#x1=CARTESIAN_POINT('',(0.,0.,0.));\n", trailer),
         "BL_MALINDEXED_RECORDS", "line 8"},
        {"record without \"=\"", small_file(header_end, "#1 CARTESIAN_POINT('',(0.,0.,0.));\n", trailer),
         "BL_PARSE_ERROR", "line 8"},
        {"entity name that is no keyword", small_file(header_end, "#1=12('',(0.,0.,0.));\n", trailer),
         "BL_PARSE_ERROR", "line 8"},
        {"record without parameters", small_file(header_end, point + "#2=CARTESIAN_POINT;\n", trailer),
         "BL_PARSE_ERROR", "line 9"},
        {"header without ENDSEC", small_file("DATA;\n", point, trailer), "BL_PARSE_ERROR", "line 6"},
        {"header ends with the file", small_file("", "", ""), "BL_INCOMPLETE_FILE", "line 6"},
        {"a record after the data section", small_file(header_end, point, "ENDSEC;\n#2=CARTESIAN_POINT('',(0.,0.));\n"
                                                                          "END-ISO-10303-21;\n"),
         "BL_PARSE_ERROR", "line 10"},
        {"a second data section",
         small_file(header_end, point, "ENDSEC;\n\nDATA;\n#2=CARTESIAN_POINT('',(0.,0.));\n" + trailer),
         "BL_PARSE_ERROR", "line 11"},
        {"text after the last line", small_file(header_end, point, trailer + "#3=CARTESIAN_POINT('',(0.,0.));\n"),
         "BL_PARSE_ERROR", "line 11"},
        {"point nested 10^6 parentheses deep", small_file(header_end, point + nested_point(1000000), trailer),
         "BL_NOT_A_REAL", "record #2 (line 9)"},
        {"point with four coordinates", small_file(header_end, "#1=CARTESIAN_POINT('',(0.,1.,2.,3.));\n", trailer),
         "BL_NOT_A_REAL", "record #1 (line 8)"},
        {"edge whose geometry is a point",
         small_file(header_end, point + "#2=VERTEX_POINT('',#1);\n#3=EDGE_CURVE('',#2,#2,#1,.T.);\n", trailer),
         "BL_MALFORMED_PTR", "record #3 (line 10)"},
        {"negative reference", small_file(header_end, "#2=VERTEX_POINT('',#-1);\n", trailer),
         "BL_MALINDEXED_RECORDS", "record #2 (line 8)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ST_NodeChart chart;
        try {
            st_read_text(c.text, chart);
            ADD_FAILURE() << "no error";
        } catch (const BL_Error& error) {
            EXPECT_EQ(error.code(), c.code) << error.what();
            EXPECT_NE(error.where().find(c.line), std::string::npos) << error.what();
        }
    }
    // What stays readable: a file that ends right after its data section, and
    // blank lines or end-of-file marks after its last line.
    for (const std::string& text :
         {small_file(header_end, point, "ENDSEC;\n"), small_file(header_end, point, trailer + "\n\n\x1a")}) {
        // Besides raising no error, the read must have kept the record that stands before the
        // unusual ending.
        ST_NodeChart chart;
        EXPECT_EQ(st_posted([&] { st_read_text(text, chart); }), "");
        EXPECT_NE(chart.rec_node(1), nullptr);
    }
}
