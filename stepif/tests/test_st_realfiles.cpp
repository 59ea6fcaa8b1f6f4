// Real AP203 files from other systems: every record read, every reference
// resolved, the written text read back to the same text; truncated copies give
// errors, never a crash.
//
// Entities the library has no class for get a raw class for the length of a
// test (st_raw_lines): it keeps the record's parameter text and resolves the
// references in it.

#include "entities/st_product.h"
#include "st_raw_lines.h"
#include "st_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <memory>
#include <regex>
#include <set>
#include <utility>

namespace {

struct real_file {
    const char* name;
    std::size_t instances;
    // Whether the library reads the file whole (every record its own class
    // refers to has a class; a representation whose only items have none is
    // refused).
    bool reads;
};

const real_file real_files[] = {
    {"block-planar.stp", 284, true},         {"flange-analytic.stp", 541, true},
    {"flange-bspline.stp", 816, true},       {"key-solid.stp", 2216, true},
    {"key-surface-model.stp", 1290, true},   {"assembly-9parts.stp", 2209, true},
    {"assembly-14products.stp", 3156, true}, {"face-composite-bound.stp", 153, false},
};

// The entities of these files the library does not read (presentation,
// wireframes, addresses, documents, derived units, property representations,
// geometric sets, plain representations).
bool may_lack_a_class(const std::string& name)
{
    static const std::regex not_read(
        "(DRAUGHTING|FILL_AREA|SURFACE_STYLE|PRESENTATION|MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION)_[A-Z_]+|"
        "(OVER_RIDING_)?STYLED_ITEM|SURFACE_SIDE_STYLE|CURVE_STYLE|COLOUR_RGB|EDGE_BASED_WIREFRAME_[A-Z_]+|"
        "CONNECTED_EDGE_SET|PERSONAL_ADDRESS|DOCUMENT(_TYPE)?|DERIVED_UNIT(_ELEMENT)?|MEASURE_REPRESENTATION_ITEM|"
        "PROPERTY_DEFINITION_REPRESENTATION|GEOMETRIC_SET|REPRESENTATION");
    return std::regex_match(name, not_read);
}

// The entity of record #n of a file's text ("" when there is none).
std::string entity_of_record(const std::string& text, const std::string& number)
{
    std::smatch record;
    if (!std::regex_search(text, record, std::regex("#" + number + "\\s*=\\s*([A-Za-z_0-9]+)")))
        return "";
    return record[1].str();
}

void PrintTo(const real_file& file, std::ostream* out)
{
    *out << file.name;
}

std::string without_write_numbers(const std::string& text)
{
    static const std::regex numbered("(PRODUCT \\( '|PERSON \\( 'NONE|NEXT_ASSEMBLY_USAGE_OCCURRENCE \\( 'NAUO)[0-9]+'");
    return std::regex_replace(text, numbered, "$1n'");
}

std::string shared_file(const char* name)
{
    return st_file_text(std::string(KVO_SHARED_TESTDATA) + "/step/" + name);
}

}  // namespace

class RealFiles : public ::testing::TestWithParam<real_file> {};

TEST_P(RealFiles, ReadWithTheLibraryAloneSkipsEntitiesWithoutClass)
{
    const std::string text = shared_file(GetParam().name);
    if (text.empty())
        GTEST_SKIP() << "shared STEP test data not found under " << KVO_SHARED_TESTDATA;
    ST_NodeChart chart;
    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    ST_File_Reader reader(file, chart);
    try {
        const long read = reader.read();
        // Nodes a record claims while it is read (units, contexts) take the place
        // of their complex instances after reading.
        chart.post_read();
        std::fclose(file);
        EXPECT_EQ(read, static_cast<long>(chart.rec_list().size()));
        EXPECT_EQ(reader.records_seen(), static_cast<long>(GetParam().instances));
        EXPECT_EQ(reader.header()->file_type(), "ISO-10303-21");
        // Every record either has a class or is counted as an entity without one.
        long without_class = 0;
        for (const auto& entry : reader.unsupported())
            without_class += static_cast<long>(entry.second);
        EXPECT_EQ(read + without_class, reader.records_seen());
        // Every record read is of a class of the library (complex instances included).
        for (ST_RecNode* node : chart.rec_list())
            EXPECT_TRUE(node->is_complex() || st_entity_factory().lookup(node->name().long_name()))
                << node->name().long_name();
        // The product structure is read with its references.
        for (ST_RecNode* node : chart.rec_list()) {
            if (node->name().match(ST_ProductDefinitionNode::descriptor().long_name())) {
                EXPECT_NE(static_cast<ST_ProductDefinitionNode*>(node)->formation, nullptr);
            }
            if (node->name().match(ST_ShapeDefRepNode::descriptor().long_name())) {
                EXPECT_NE(static_cast<ST_ShapeDefRepNode*>(node)->definition, nullptr);
                EXPECT_NE(static_cast<ST_ShapeDefRepNode*>(node)->used_representation, nullptr);
            }
        }
    } catch (const BL_Error& error) {
        std::fclose(file);
        EXPECT_FALSE(GetParam().reads) << error.what();
        // A record of the library refers to a record of an entity that has no
        // class: that reference is refused, naming both records.
        EXPECT_EQ(error.code(), "BL_ENTITY_NOT_SUPPORTED") << error.what();
        std::smatch refused;
        const std::string where = error.what();
        const std::regex named("#([0-9]+) is of an entity without class, record #([0-9]+)");
        ASSERT_TRUE(std::regex_search(where, refused, named)) << where;
        const std::string missing = entity_of_record(text, refused[1].str());
        EXPECT_TRUE(may_lack_a_class(missing)) << missing << ": " << where;
        const std::string referring = entity_of_record(text, refused[2].str());
        EXPECT_TRUE(st_entity_factory().lookup(referring.c_str())) << referring << ": " << where;
    }
    // Only the entities that may lack a class lack one.
    for (const auto& entry : reader.unsupported())
        EXPECT_TRUE(may_lack_a_class(entry.first)) << entry.first;
}

TEST_P(RealFiles, EveryReferenceResolvesAndTheWrittenTextReadsBackTheSame)
{
    const std::string text = shared_file(GetParam().name);
    if (text.empty())
        GTEST_SKIP() << "shared STEP test data not found under " << KVO_SHARED_TESTDATA;
    st_raw_lines lines(text);
    ST_NodeChart chart;
    st_read_text(text, chart);
    EXPECT_EQ(chart.rec_list().size(), static_cast<int>(GetParam().instances));
    chart.compact();
    ST_FileHeader header;
    header.set_file_name(GetParam().name);
    header.set_schema("CONFIG_CONTROL_DESIGN");
    const std::string first = st_write_text(chart, header);
    ST_NodeChart again;
    st_read_text(first, again);
    EXPECT_EQ(again.rec_list().size(), static_cast<int>(GetParam().instances));
    again.compact();
    const std::string second = st_write_text(again, header);
    // PRODUCT, PERSON and NEXT_ASSEMBLY_USAGE_OCCURRENCE records take the next process-wide number at every write.
    EXPECT_EQ(without_write_numbers(second), without_write_numbers(first));
    EXPECT_NE(first.find("\n#" + std::to_string(GetParam().instances) + " ="), std::string::npos);
}

TEST_P(RealFiles, TruncatedCopiesGiveAnErrorWithItsPlace)
{
    const std::string text = shared_file(GetParam().name);
    if (text.empty())
        GTEST_SKIP() << "shared STEP test data not found under " << KVO_SHARED_TESTDATA;
    st_raw_lines lines(text);
    for (int part = 1; part < 12; ++part) {
        const std::string cut = text.substr(0, text.size() * part / 12);
        ST_NodeChart chart;
        try {
            st_read_text(cut, chart);
            ADD_FAILURE() << "cut at " << cut.size() << " read without error";
        } catch (const BL_Error& error) {
            EXPECT_FALSE(error.where().empty()) << error.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shared, RealFiles, ::testing::ValuesIn(real_files),
                         [](const ::testing::TestParamInfo<real_file>& info) {
                             std::string name = info.param.name;
                             std::string id;
                             for (char c : name.substr(0, name.find('.')))
                                 id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return id;
                         });
