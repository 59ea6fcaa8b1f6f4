/*
 * Lets a test read a file whose keywords have no class and write it back with new record numbers.
 * The constructor collects the text's keywords, gives each a slot, and registers a maker for that
 * slot on its own entity and component lines, which it then pushes onto the factories. When the
 * reader asks a factory for such a keyword, the maker builds a raw_node or raw_component. Their
 * read cuts the body into literal text and resolved references, and their write joins the pieces
 * again. The object must be alive while the text is read, and such objects must be destroyed in
 * reverse order of creation.
 */
#include "st_raw_lines.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <deque>
#include <regex>
#include <set>
#include <utility>

namespace {

// The literal text that stands before a reference, and that reference. The last piece of a body
// has a null ref, because nothing follows it.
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
        // A quoted run is copied whole, so a '#' inside it is not taken for a reference.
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
    // The tail is pushed even when empty, so there is one piece more than there are references.
    // "(#1,'a#2',$)" gives "(" with record 1, then ",'a#2',$)" with null.
    parts.push_back({literal, nullptr});
    return parts;
}

void write_segments(BL_OStream& out, const ST_NodeChart& chart, const std::vector<segment>& parts)
{
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out << parts[i].text;
        // The last piece has no reference to write. Indexes count from 0 and written numbers from
        // 1, hence the + 1.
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
        // Line ends stand only between attributes (a string holds none).
        for (char& c : body)
            if (c == '\r' || c == '\n')
                c = ' ';
        // For a body of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // body is erased.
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
        std::string body = token.text_copy().str();
        for (char& c : body)
            if (c == '\r' || c == '\n')
                c = ' ';
        parts_ = split_references(body, chart);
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
// A deque keeps its elements in place when it grows, so the c_str pointers held by descriptors,
// name tables and nodes stay valid.
std::deque<std::string> keywords;
std::array<const char*, slots> entity_names{};
std::array<const char*, slots> component_names{};

// A maker takes no arguments, so the slot is part of its type and the keyword is looked up when it
// runs.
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

}  // namespace

st_raw_lines::st_raw_lines(const std::string& text)
{
    static const auto entities = entity_makers(std::make_index_sequence<slots>());
    static const auto components = component_makers(std::make_index_sequence<slots>());
    std::set<std::string> found;
    // This also matches header keywords and words inside strings when a parenthesis follows. They
    // take up slots too.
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
        // The lookup runs before this object's lines are pushed, so a keyword that already has a
        // class keeps it.
        if (!st_entity_factory().lookup(name)) {
            entity_names[slot] = name;
            regs_.push_back(std::make_unique<FH_ObjRslv>(entity_line_, *descs_.back(), entities[slot]));
        }
        if (!st_component_factory().lookup(name)) {
            component_names[slot] = name;
            regs_.push_back(std::make_unique<FH_ObjRslv>(component_line_, *descs_.back(), components[slot]));
        }
        // The slot moves on even if nothing was registered, which keeps both name tables on the
        // same index.
        ++slot;
    }
    st_entity_factory().push(&entity_line_);
    st_component_factory().push(&component_line_);
}

st_raw_lines::~st_raw_lines()
{
    // The lines leave the factories before their registrations are destroyed, so no lookup can
    // reach a dead one.
    st_entity_factory().pop();
    st_component_factory().pop();
    regs_.clear();
}
