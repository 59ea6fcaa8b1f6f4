/*
 * Runs the Part 21 reader and writer on strings in memory, and defines small entity classes to run
 * through them. A test holds an st_test_lines so that the factories know these classes, wraps its
 * data with st_file_around, and passes it to st_read_text, which fills a chart. st_write_text
 * turns a chart back into text under fixed clocks, so the result does not depend on the day or the
 * machine. Errors travel as BL_Error, and st_posted turns them into code names to compare.
 */
#include "st_test_support.h"

#include "entities/st_localtime.h"

#include <fstream>
#include <sstream>

// The line is built on the first call, so a definition that registers on it during static
// initialisation finds it ready whatever the order of the files.
FH_AssemLine& st_test_entity_line()
{
    static FH_AssemLine line;
    return line;
}

FH_AssemLine& st_test_component_line()
{
    static FH_AssemLine line;
    return line;
}

st_test_lines::st_test_lines()
{
    st_entity_factory().push(&st_test_entity_line());
    st_component_factory().push(&st_test_component_line());
}

st_test_lines::~st_test_lines()
{
    // pop names no line, so these scopes must nest: whatever was pushed later has to be popped
    // before.
    st_entity_factory().pop();
    st_component_factory().pop();
}

ST_ENTITY_DEFINE(ST_TestMapNode, st_test_entity_line(), "TEST_MAP", "TSTMP", nullptr)
ST_ENTITY_DEFINE(ST_TestItemNode, st_test_entity_line(), "TEST_ITEM", "TSTITM", nullptr)
ST_ENTITY_DEFINE(ST_TestContextNode, st_test_entity_line(), "TEST_CONTEXT", nullptr, nullptr)
ST_ENTITY_DEFINE(ST_TestUserNode, st_test_entity_line(), "TEST_USER", nullptr, nullptr)

int ST_TestMapNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    // This entity has no name attribute, so the base read, which takes the name, is not called and
    // the opening parenthesis is consumed here.
    token.set_ws(st_ws::blank);
    token.is_empty();
    BL_ASSERT(token.next_char() == '(');
    token.set_ws(st_ws::attributes);
    first = st_read_ref(token, chart);
    second = st_read_ref(token, chart);
    return 1;
}

void ST_TestMapNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (";
    st_write_ref(out, chart, first);
    out << ",";
    st_write_ref(out, chart, second);
    out << " ) ;\n";
}

int ST_TestItemNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    ref = st_read_ref(token, chart);
    st_read_ref_list(token, chart, list);
    value = st_read_real(token);
    return 1;
}

void ST_TestItemNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (";
    st_write_string(out, name_copy());
    out << ",";
    st_write_ref(out, chart, ref);
    out << ",";
    st_write_ref_list(out, chart, list);
    out << ", " << value << " ) ;\n";
}

int ST_TestContextNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    st_complex_read(*this, token, chart);
    return 1;
}

int ST_TestUserNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    // The reference may stand for a complex instance, so it goes through st_typed_node_of with the
    // wanted descriptor instead of being stored as read.
    context = st_typed_node_of(st_read_ref(token, chart), chart, ST_TestContextNode::descriptor());
    return 1;
}

void ST_TestUserNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (";
    st_write_string(out, name_copy());
    out << ",";
    st_write_ref(out, chart, context);
    out << " ) ;\n";
}

namespace {

std::time_t fixed_clock()
{
    return 1797841800;  // 2026-12-21T08:30:00 UTC
}

}  // namespace

void st_read_text(const std::string& text, ST_NodeChart& chart)
{
    // An empty text reads from /dev/null (fmemopen refuses a size of 0).
    std::FILE* file =
        text.empty() ? std::fopen("/dev/null", "rb") : fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    BL_ASSERT(file);
    try {
        ST_File_Reader reader(file, chart);
        reader.read();
        // Runs after the whole text is in, and inside the try, so an error posted here also closes
        // the file.
        chart.post_read();
    } catch (...) {
        std::fclose(file);
        throw;
    }
    std::fclose(file);
}

std::string st_write_text(ST_NodeChart& chart, ST_FileHeader& header)
{
    // Each install call hands back what was there before, and all three are restored below. An
    // exception on the way would skip that.
    st_clock previous = st_install_clock(fixed_clock);
    // The administrative records' local clock too, in UTC.
    static const ST_FixedZone utc(0);
    st_local_clock previous_local = st_install_local_clock(fixed_clock);
    const ST_TimeZone* previous_zone = st_install_time_zone(&utc);
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    {
        // The inner block destroys the writer before its file is closed.
        ST_File_Writer writer(file, &header, chart);
        writer.write();
    }
    // open_memstream guarantees buffer and size only after a flush or close, so the text is copied
    // after this and the buffer then freed.
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    st_install_clock(previous);
    st_install_local_clock(previous_local);
    st_install_time_zone(previous_zone);
    return text;
}

std::string st_file_around(const std::string& data)
{
    // ENDSEC follows the data directly, so the data should end with its own line end.
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('test'),'2;1');\n"
           "FILE_NAME('t','2026-12-21T00:00:00',(''),(''),'','','');\n"
           "FILE_SCHEMA(('CONFIG_CONTROL_DESIGN'));\nENDSEC;\nDATA;\n" +
           data + "ENDSEC;\nEND-ISO-10303-21;\n";
}

std::string st_posted(const std::function<void()>& call)
{
    try {
        call();
    } catch (const BL_Error& error) {
        return error.code();
    }
    return "";
}

std::string st_file_text(const std::string& path)
{
    // Binary mode keeps line ends as they are in the file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
