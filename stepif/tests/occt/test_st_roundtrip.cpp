// Whole files: every real AP203 file of the shared test data, and the
// project's own bundled part, is read into a chart, written back through our writer and read again; the second chart
// holds the same records of each entity, and OpenCASCADE sees the same shapes
// in the written file as in the original.
//
// A file whose records include entities the library has no class for yet
// cannot keep its shapes through our writer: its OpenCASCADE comparison is
// skipped, naming those entities. With raw stand-in classes for those entities
// (st_raw_lines) every file is also read, written and read again, and the copy
// keeps its product structure (products, assembly usages, shape links) and
// what OpenCASCADE sees in it.

#include "IfUtil/st_stepfile.h"
#include "entities/st_assemblyusage.h"
#include "entities/st_cntxtdepshprep.h"
#include "entities/st_complexent.h"
#include "entities/st_nodechart.h"
#include "entities/st_product.h"
#include "occt_step_check.h"
#include "st_raw_lines.h"
#include "st_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <dirent.h>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string folder = std::string(KVO_SHARED_TESTDATA) + "/step/";
// The project's own fixtures: the part the export writes, and two shapes
// written by OpenCASCADE whose pcurves hold 2D circles and 2D ellipses.
const char* const bundled_files[] = {"box-part.stp", "cylinder-pcurve-circles.stp",
                                     "elliptic-prism-pcurve-ellipses.stp"};

bool is_bundled(const std::string& name)
{
    for (const char* bundled : bundled_files)
        if (name == bundled)
            return true;
    return false;
}

// Files the library refuses whole, and the entity without class that one of
// their shapes needs: a representation refers to it, or keeps nothing else.
const std::map<std::string, std::string> refused_files = {
    {"face-composite-bound.stp", "GEOMETRIC_SET"},
};

// Files whose reading leaves out a shape related to a solid's, of an entity
// without class (the reading warns of it): the copy keeps the solids and
// their faces, not that shape's edges.
const std::map<std::string, std::string> related_shape_left_out = {
    {"block-planar.stp", "EDGE_BASED_WIREFRAME_SHAPE_REPRESENTATION"},
};

std::vector<std::string> shared_files()
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".stp") == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const char* bundled : bundled_files)
        names.push_back(bundled);
    return names;
}

struct file_closer {
    void operator()(std::FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

// The records of a chart by entity name.
std::map<std::string, long> record_counts(const ST_NodeChart& chart)
{
    std::map<std::string, long> counts;
    for (ST_RecNode* node : chart.rec_list())
        ++counts[node->name().long_name()];
    return counts;
}

// Reads a file into the chart; answers the entities that have no class.
std::map<std::string, long> read_file(const std::string& path, ST_NodeChart& chart)
{
    file_handle file(std::fopen(path.c_str(), "rb"));
    BL_ASSERT(file);
    ST_File_Reader reader(file.get(), chart);
    reader.read();
    chart.post_read();
    return reader.unsupported();
}

void write_file(const std::string& path, ST_NodeChart& chart)
{
    chart.compact();
    ST_FileHeader header;
    header.set_file_type("ISO-10303-21");
    header.set_originating_system("Kvoria -1");
    header.set_file_name(path.c_str());
    header.set_schema("CONFIG_CONTROL_DESIGN");
    header.set_preprocessor_version("KvStep 1.0");
    file_handle file(std::fopen(path.c_str(), "w"));
    ASSERT_TRUE(file);
    ST_File_Writer writer(file.get(), &header, chart);
    ASSERT_TRUE(writer.write());
}

// The partial entities of the file's complex instances that no component class
// stands for.
std::set<std::string> components_without_class(const std::string& text)
{
    std::set<std::string> names;
    std::size_t at = 0;
    while ((at = text.find('#', at)) != std::string::npos) {
        std::size_t i = at + 1;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == at + 1 || i >= text.size() || text[i] != '=') {
            at = i;
            continue;
        }
        ++i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= text.size() || text[i] != '(') {
            at = i;
            continue;
        }
        // The keywords at depth one of the complex record.
        int depth = 0;
        std::string word;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\'') {
                i = fh_quoted_end(text, i) - 1;
                continue;
            }
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
                word += c;
                continue;
            }
            if (c == '(' && depth == 1 && !word.empty() && !st_component_factory().lookup(word.c_str()))
                names.insert(word);
            if (!std::isspace(static_cast<unsigned char>(c)))
                word.clear();
            if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0)
                break;
        }
        at = i;
    }
    return names;
}

// Entities outside what the library reads: presentation (styles, colours,
// layers), validation properties (with their representations and derived
// units) and documents. Dropping them changes no shape.
bool outside_the_library(const std::string& name)
{
    static const char* const prefixes[] = {"DRAUGHTING_", "FILL_AREA_", "SURFACE_STYLE_", "PRESENTATION_",
                                           "MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION"};
    static const std::set<std::string> names = {
        "STYLED_ITEM", "OVER_RIDING_STYLED_ITEM", "SURFACE_SIDE_STYLE", "CURVE_STYLE", "COLOUR_RGB", "INVISIBILITY",
        "PROPERTY_DEFINITION_REPRESENTATION", "MEASURE_REPRESENTATION_ITEM", "DOCUMENT", "DOCUMENT_TYPE",
        "DOCUMENT_REFERENCE", "APPLIED_DOCUMENT_REFERENCE", "PERSONAL_ADDRESS", "ORGANIZATIONAL_ADDRESS",
        "REPRESENTATION", "DERIVED_UNIT", "DERIVED_UNIT_ELEMENT"};
    for (const char* prefix : prefixes)
        if (name.rfind(prefix, 0) == 0)
            return true;
    return names.count(name) > 0;
}

std::string joined(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The product a product definition is of: PRODUCT_DEFINITION, its formation,
// the formation's product; "?" where the way breaks.
std::string product_of(const ST_RecNode* definition)
{
    if (!definition || !definition->name().match(ST_ProductDefinitionNode::descriptor().long_name()))
        return "?";
    const ST_RecNode* formation = static_cast<const ST_ProductDefinitionNode*>(definition)->formation;
    if (!formation || !formation->name().match(ST_ProdDefFormWSSNode::descriptor().long_name()))
        return "?";
    const ST_RecNode* product = static_cast<const ST_ProdDefFormWSSNode*>(formation)->of_product;
    return product ? "'" + product->name_copy().str() + "'" : "?";
}

std::string named(const ST_RecNode* node)
{
    return node ? std::string(node->name().long_name()) + " '" + node->name_copy().str() + "'" : "none";
}

// Representations are written under names of their own: only their entity counts.
std::string entity(const ST_RecNode* node)
{
    return node ? node->name().long_name() : "none";
}

// The product structure of a chart, one line a link, sorted: the shape
// definitions with the product and representation they join, the assembly
// usages with the products they relate, and the context-dependent shape
// representations with the usage and the two representations they relate.
std::vector<std::string> product_structure(const ST_NodeChart& chart)
{
    std::vector<std::string> links;
    for (ST_RecNode* node : chart.rec_list()) {
        if (node->name().match(ST_ShapeDefRepNode::descriptor().long_name())) {
            const auto* shape_rep = static_cast<const ST_ShapeDefRepNode*>(node);
            const ST_RecNode* of = shape_rep->definition ? shape_rep->definition->definition : nullptr;
            const std::string owner = of && of->name().match(ST_NextAssUsageOccNode::descriptor().long_name())
                                          ? "usage " + named(of)
                                          : "product " + product_of(of);
            links.push_back("shape of " + owner + ": " + entity(shape_rep->used_representation));
        } else if (node->name().match(ST_NextAssUsageOccNode::descriptor().long_name())) {
            const auto* usage = static_cast<const ST_NextAssUsageOccNode*>(node);
            links.push_back("usage " + named(usage) + ": " + product_of(usage->relating) + " uses " +
                            product_of(usage->related));
        } else if (node->name().match(ST_CntxtDepShpRepNode::descriptor().long_name())) {
            const auto* placed = static_cast<const ST_CntxtDepShpRepNode*>(node);
            const ST_RecNode* shape = placed->represented_product_relation;
            const ST_RecNode* usage = shape && shape->name().match(ST_ProdDefShapeNode::descriptor().long_name())
                                          ? static_cast<const ST_ProdDefShapeNode*>(shape)->definition
                                          : nullptr;
            const ST_RepRelationship* relation = placed->relationship();
            links.push_back("placed " + named(usage) + ": " + entity(relation ? relation->rep_1 : nullptr) + " with " +
                            entity(relation ? relation->rep_2 : nullptr));
        }
    }
    std::sort(links.begin(), links.end());
    return links;
}

// OpenCASCADE sees in the written file the solids, faces, edges and vertices
// of the original, and its volume (relative 1e-6); when a related shape was
// left out, the solids, the faces and the solids' volume.
void expect_the_same_shapes(const std::string& original_path, const std::string& written_path,
                            bool related_left_out = false)
{
    const occt_step_report original = occt_step_check(original_path);
    const occt_step_report written = occt_step_check(written_path);
    ASSERT_TRUE(original.read) << original.error;
    ASSERT_TRUE(written.read) << written.error;
    EXPECT_EQ(written.solids, original.solids);
    EXPECT_EQ(written.faces, original.faces);
    EXPECT_NEAR(written.solid_volume, original.solid_volume, std::fabs(original.solid_volume) * 1e-6);
    if (related_left_out) {
        EXPECT_LT(written.edges, original.edges);
        return;
    }
    EXPECT_EQ(written.edges, original.edges);
    EXPECT_EQ(written.vertices, original.vertices);
    EXPECT_NEAR(written.volume, original.volume, std::fabs(original.volume) * 1e-6);
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info)
{
    std::string id;
    for (char c : info.param.substr(0, info.param.find('.')))
        id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return id;
}

}  // namespace

class WholeFiles : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        path_ = is_bundled(GetParam()) ? std::string(KVO_PROJECT_TESTDATA) + "/step/" + GetParam()
                                       : folder + GetParam();
        text_ = st_file_text(path_);
        if (text_.empty())
            GTEST_SKIP() << path_ << " not found";
        written_ = "written-" + GetParam();
    }

    // Reads the original. Only the files of the refusal table are refused,
    // with the unsupported-entity code naming the record of their entity.
    bool read_original(ST_NodeChart& chart)
    {
        const auto refused = refused_files.find(GetParam());
        try {
            unsupported_ = read_file(path_, chart);
        } catch (const BL_Error& error) {
            EXPECT_EQ(error.code(), "BL_ENTITY_NOT_SUPPORTED") << error.what();
            refusal_ = error.what() + entity_named_in(error.where());
            EXPECT_NE(refused, refused_files.end()) << "refused: " << refusal_;
            if (refused != refused_files.end()) {
                EXPECT_NE(refusal_.find(" " + refused->second), std::string::npos) << refusal_;
            }
            return false;
        }
        EXPECT_EQ(refused, refused_files.end()) << GetParam() << " reads, but the refusal table says it does not";
        // A related shape left out is named in a warning.
        const auto left_out = related_shape_left_out.find(GetParam());
        bool warned = false;
        for (const st_read_warning& warning : chart.warnings())
            warned = warned || (left_out != related_shape_left_out.end() && warning.entity == left_out->second);
        EXPECT_EQ(warned, left_out != related_shape_left_out.end()) << GetParam();
        return true;
    }

    // ": #n is KEYWORD" for the first record number of an error's place.
    std::string entity_named_in(const std::string& where) const
    {
        std::smatch number;
        if (!std::regex_search(where, number, std::regex("#([0-9]+)")))
            return "";
        std::smatch record;
        const std::regex head("#" + number[1].str() + "\\s*=\\s*([A-Za-z_0-9]+)");
        if (!std::regex_search(text_, record, head))
            return "";
        return ": #" + number[1].str() + " is " + record[1].str();
    }

    std::set<std::string> missing_entities() const
    {
        std::set<std::string> names = components_without_class(text_);
        for (const auto& entry : unsupported_)
            names.insert(entry.first);
        return names;
    }

    std::string path_;
    std::string text_;
    std::string written_;
    std::map<std::string, long> unsupported_;
    std::string refusal_;
};

TEST_P(WholeFiles, ReadWriteBackAndReadAgainGiveTheSameRecords)
{
    ST_NodeChart chart;
    if (!read_original(chart))
        return;  // the stand-in test below copies it
    const std::map<std::string, long> counts = record_counts(chart);
    write_file(written_, chart);
    ST_NodeChart again;
    std::map<std::string, long> unsupported_again;
    ASSERT_NO_THROW(unsupported_again = read_file(written_, again));
    EXPECT_TRUE(unsupported_again.empty());
    EXPECT_EQ(record_counts(again), counts);
}

TEST_P(WholeFiles, OpenCascadeSeesTheSameShapesInTheWrittenFile)
{
    ST_NodeChart chart;
    if (!read_original(chart))
        return;  // the stand-in test below copies it
    // What the library leaves out changes no shape: only entities outside it,
    // or a related shape the reading warned of.
    const bool related_left_out = related_shape_left_out.count(GetParam()) != 0;
    std::set<std::string> missing;
    for (const std::string& name : missing_entities())
        if (!outside_the_library(name))
            missing.insert(name);
    EXPECT_TRUE(missing.empty() || related_left_out)
        << GetParam() << " has entities without class that shapes use: " << joined(missing);
    write_file(written_, chart);
    expect_the_same_shapes(path_, written_, related_left_out);
}

TEST_P(WholeFiles, WithStandInsTheCopyKeepsTheProductStructureAndTheShapes)
{
    st_raw_lines lines(text_);
    ST_NodeChart chart;
    ASSERT_NO_THROW(read_file(path_, chart));
    const std::vector<std::string> structure = product_structure(chart);
    EXPECT_FALSE(structure.empty());
    const std::string written = "raw-" + written_;
    write_file(written, chart);
    ST_NodeChart again;
    ASSERT_NO_THROW(read_file(written, again));
    EXPECT_EQ(product_structure(again), structure);
    expect_the_same_shapes(path_, written);
}

INSTANTIATE_TEST_SUITE_P(Shared, WholeFiles, ::testing::ValuesIn(shared_files()), test_name);
