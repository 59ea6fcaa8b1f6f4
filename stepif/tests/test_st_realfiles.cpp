// Real AP203 files from other systems: every record read, every reference
// resolved, the written text read back to the same text; truncated copies give
// errors, never a crash.
//
// The entity classes of the library come with later families, so these tests
// register a raw class for every keyword the file uses: it keeps the record's
// parameter text and resolves the references in it.

#include "st_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <memory>
#include <regex>
#include <set>
#include <utility>

namespace {

struct segment {
    std::string text;
    ST_RecNode* ref;
};

// Splits parameter text into literal pieces and resolved references.
std::vector<segment> split_references(const std::string& text, ST_NodeChart& chart)
{
    std::vector<segment> parts;
    std::string literal;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\'' || c == '"') {
            std::size_t end = fh_quoted_end(text, i);
            std::string quoted = text.substr(i, end - i);
            EXPECT_FALSE(ST_StepParse(BL_String(quoted)).string().is_null()) << quoted;
            literal += quoted;
            i = end;
        } else if (c == '#') {
            std::size_t end = i + 1;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                ++end;
            parts.push_back({literal, chart.resolve_ref(BL_String(text.substr(i, end - i)))});
            literal.clear();
            i = end;
        } else {
            literal += c;
            ++i;
        }
    }
    parts.push_back({literal, nullptr});
    return parts;
}

void write_segments(BL_OStream& out, const ST_NodeChart& chart, const std::vector<segment>& parts)
{
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out << parts[i].text;
        if (i + 1 < parts.size())
            out << "#" << chart.rec_index(parts[i].ref) + 1;
    }
}

class raw_node : public ST_RecNode {
public:
    explicit raw_node(const char* keyword) : keyword_(keyword) {}
    FH_CatDesc name() const override { return FH_CatDesc(keyword_); }
    int read(ST_StrToken& token, ST_NodeChart& chart) override
    {
        std::string body = token.rest().str();
        body.erase(body.find_last_not_of(" \t\r\n") + 1);
        parts_ = split_references(body, chart);
        return 1;
    }
    void write(BL_OStream& out, ST_NodeChart& chart) override
    {
        ST_RecNode::write(out, chart);
        out << " " << keyword_ << " ";
        write_segments(out, chart, parts_);
        out << " ;\n";
    }

private:
    const char* keyword_;
    std::vector<segment> parts_;
};

class raw_component : public ST_ComplexComponent {
public:
    explicit raw_component(const char* keyword) : keyword_(keyword) {}
    FH_CatDesc name() const override { return FH_CatDesc(keyword_); }
    void read(ST_StrToken& token, ST_NodeChart& chart) override
    {
        parts_ = split_references(token.text().str(), chart);
    }
    void write(BL_OStream& out, ST_NodeChart& chart) override
    {
        out << " " << keyword_ << " ";
        write_segments(out, chart, parts_);
        out << " ";
    }

private:
    const char* keyword_;
    std::vector<segment> parts_;
};

constexpr std::size_t slots = 512;
std::deque<std::string> keywords;
std::array<const char*, slots> entity_names{};
std::array<const char*, slots> component_names{};

template <std::size_t I>
FH_Object* create_raw_entity()
{
    return new raw_node(entity_names[I]);
}

template <std::size_t I>
FH_Object* create_raw_component()
{
    return new raw_component(component_names[I]);
}

template <std::size_t... I>
std::array<FH_CreateFunction, slots> entity_makers(std::index_sequence<I...>)
{
    return {&create_raw_entity<I>...};
}

template <std::size_t... I>
std::array<FH_CreateFunction, slots> component_makers(std::index_sequence<I...>)
{
    return {&create_raw_component<I>...};
}

// Raw classes for every keyword a text uses, on lines of their own.
class raw_lines {
public:
    explicit raw_lines(const std::string& text)
    {
        static const auto entities = entity_makers(std::make_index_sequence<slots>());
        static const auto components = component_makers(std::make_index_sequence<slots>());
        std::set<std::string> found;
        static const std::regex keyword("([A-Za-z_][A-Za-z0-9_]*)\\s*\\(");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), keyword); it != std::sregex_iterator(); ++it)
            found.insert((*it)[1].str());
        std::size_t slot = 0;
        for (const std::string& word : found) {
            if (slot == slots)
                break;
            keywords.push_back(word);
            const char* name = keywords.back().c_str();
            descs_.push_back(std::make_unique<FH_CatDesc>(name));
            if (!st_entity_factory().lookup(name)) {
                entity_names[slot] = name;
                regs_.push_back(std::make_unique<FH_ObjRslv>(entity_line_, *descs_.back(), entities[slot]));
            }
            if (!st_component_factory().lookup(name)) {
                component_names[slot] = name;
                regs_.push_back(std::make_unique<FH_ObjRslv>(component_line_, *descs_.back(), components[slot]));
            }
            ++slot;
        }
        st_entity_factory().push(&entity_line_);
        st_component_factory().push(&component_line_);
    }
    ~raw_lines()
    {
        st_entity_factory().pop();
        st_component_factory().pop();
        regs_.clear();
    }

private:
    FH_AssemLine entity_line_;
    FH_AssemLine component_line_;
    std::vector<std::unique_ptr<FH_CatDesc>> descs_;
    std::vector<std::unique_ptr<FH_ObjRslv>> regs_;
};

struct real_file {
    const char* name;
    std::size_t instances;
};

const real_file real_files[] = {
    {"block-planar.stp", 284},       {"flange-analytic.stp", 541},   {"flange-bspline.stp", 816},
    {"key-solid.stp", 2216},         {"key-surface-model.stp", 1290}, {"assembly-9parts.stp", 2209},
    {"assembly-14products.stp", 3156}, {"face-composite-bound.stp", 153},
};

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
    } catch (const BL_Error& error) {
        std::fclose(file);
        // A record of the library may refer to a record of an entity that has
        // no class (yet): that reference is refused, naming the record.
        EXPECT_EQ(error.code(), "BL_ENTITY_NOT_SUPPORTED") << error.what();
        EXPECT_NE(std::string(error.what()).find("is of an entity without class"), std::string::npos) << error.what();
        EXPECT_GT(reader.unsupported().size(), 0u);
    }
}

TEST_P(RealFiles, EveryReferenceResolvesAndTheWrittenTextReadsBackTheSame)
{
    const std::string text = shared_file(GetParam().name);
    if (text.empty())
        GTEST_SKIP() << "shared STEP test data not found under " << KVO_SHARED_TESTDATA;
    raw_lines lines(text);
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
    raw_lines lines(text);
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
