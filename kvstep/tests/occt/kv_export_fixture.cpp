/*
 * Puts test shapes into the export application object, tallies what the import application object
 * has made, and reads a written Part 21 file back as plain text. The model helpers and the tally
 * work through the host's shared managers, so what one test sets or builds is still there for the
 * next until it is replaced or cleared. The text reader splits a section into records, separates
 * each into number, keyword and body, and then looks up the references, so that a reference to a
 * later record does not count as dangling. The lookups of kv_step_text work on the maps this
 * reader fills.
 */
#include "kv_export_fixture.h"

#include "kv_errorlog.h"
#include "occt_bridge.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

// Unlike kv_set_part, this leaves the active document alone. The part is meant for a component of
// an assembly, and passing the same pointer to two components makes them share its bodies.
std::shared_ptr<KV_AccPart> kv_part_of(const std::vector<TopoDS_Shape>& shapes)
{
    auto part = std::make_shared<KV_AccPart>();
    for (const TopoDS_Shape& shape : shapes)
        part->add_body(std::make_shared<IBody>(occt_wrap(shape)));
    return part;
}

std::vector<std::shared_ptr<IBody>> kv_set_part(const std::string& name, const std::vector<TopoDS_Shape>& shapes)
{
    std::vector<std::shared_ptr<IBody>> bodies;
    auto part = std::make_shared<KV_AccPart>();
    for (const TopoDS_Shape& shape : shapes) {
        // The list and the part hold the same IBody, so a test that changes a returned body
        // changes what the next export sees.
        bodies.push_back(std::make_shared<IBody>(occt_wrap(shape)));
        part->add_body(bodies.back());
    }
    KV_AccPartMgr::TheMgr().set_part(BL_String(name), part);
    return bodies;
}

FH_Transf kv_placement(double degrees, const FH_Pt3& move)
{
    const double a = degrees * 3.14159265358979323846 / 180.0;
    // The first two vectors are where the x and y axes go: for 90 degrees about (0, 1, 0) and (-1,
    // 0, 0).
    return FH_Transf(FH_Matrix3(FH_Pt3(std::cos(a), std::sin(a), 0), FH_Pt3(-std::sin(a), std::cos(a), 0),
                                FH_Pt3(0, 0, 1)),
                     move, 1.0, 0, 0, 0);
}

namespace {

// The bodies under a component, placed by the transforms down to them.
void place(const Kv_DesComponent* component, const FH_Transf& at, kv_import_summary& summary, bool precise)
{
    // The kind decides which static_cast is valid, as the cast itself checks nothing.
    if (!component->is_assembly()) {
        const auto* part = static_cast<const KV_DesPart*>(component);
        // A part without a body or with a null shape adds nothing to the sums and does not make
        // the summary invalid.
        if (!part->body() || part->body()->shape().is_null())
            return;
        const occt_measure measure = occt_measure_of(occt_placed(part->body()->shape(), at), precise);
        ++summary.placed_bodies;
        summary.solids += measure.solids;
        summary.faces += measure.faces;
        // A body without solids, such as a lone face, still adds to the faces but not to the
        // volume.
        if (measure.solids)
            summary.volume += measure.volume;
        // One failed body keeps the flag false, whatever the later ones answer.
        summary.valid = summary.valid && measure.valid;
        return;
    }
    // Each entry's own transform is combined with the one reached so far, so a component listed
    // twice is measured twice: a sub-assembly of two bodies used twice gives four placed bodies.
    for (const KV_DesAssembly::placed& entry : static_cast<const KV_DesAssembly*>(component)->components())
        place(entry.component, at.mult(entry.transform), summary, precise);
}

}  // namespace

kv_import_summary kv_summarize_import(bool precise)
{
    kv_import_summary summary;
    for (const auto& made : KV_DesPartMgr::TheMgr().made()) {
        // A released component counts as released alone and its body is not measured.
        if (made->released()) {
            ++summary.released;
            continue;
        }
        (made->is_assembly() ? summary.assemblies : summary.parts)++;
        if (made->closed())
            continue;  // a component: reached through its assembly
        (made->is_assembly() ? summary.open_assemblies : summary.open_parts)++;
        // Top-level components start from the default transform. If nothing is placed, the summary
        // stays valid with zero sums, so a test should check the counts as well.
        place(made.get(), FH_Transf(), summary, precise);
    }
    return summary;
}

// The pointers are borrowed from the manager and own nothing. A `first` at or past the end gives
// an empty list.
std::vector<Kv_DesComponent*> kv_made_since(std::size_t first)
{
    std::vector<Kv_DesComponent*> list;
    const auto& made = KV_DesPartMgr::TheMgr().made();
    for (std::size_t i = first; i < made.size(); ++i)
        list.push_back(made[i].get());
    return list;
}

std::string kv_last_log()
{
    const KV_ErrorLogHandler* log = KV_ErrorLogHandler::last();
    if (!log)
        return "no log";
    // A log that was never closed shows as "open ok=...", so a transfer that ended early can be
    // told from one that failed and closed its log.
    std::string text = std::string(log->closed() ? "" : "open ") + "ok=" + std::to_string(log->ok());
    for (const KV_LogEntry& entry : log->entries())
        text += " " + entry.code + " (" + std::to_string(entry.number) + ") \"" + entry.message + "\" at " + entry.where;
    return text;
}

namespace {

// The quoted texts of a record body, in order.
std::vector<std::string> quoted_texts(const std::string& text)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\'')
            continue;
        std::string value;
        // Starts after the opening apostrophe. The inner loop ends on the closing one, and the
        // outer loop then steps past it, so '' gives one empty text.
        for (++i; i < text.size(); ++i) {
            if (text[i] == '\'') {
                // Two apostrophes in a row stand for one character of the text: 'Pat O''Hara'
                // gives Pat O'Hara.
                if (i + 1 < text.size() && text[i + 1] == '\'') {
                    value += '\'';
                    ++i;
                    continue;
                }
                break;
            }
            value += text[i];
        }
        texts.push_back(value);
    }
    return texts;
}

// The references of a text outside its quoted parts.
std::vector<long> references_in(const std::string& text)
{
    std::vector<long> refs;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A doubled apostrophe flips the flag twice and so leaves it as it was. Outside quotes,
        // stol stops at the first character after the digits: "(#12,#7)" gives 12 and 7.
        if (text[i] == '\'')
            quoted = !quoted;
        else if (!quoted && text[i] == '#' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))
            refs.push_back(std::stol(text.substr(i + 1)));
    }
    return refs;
}

// The records of a section: text split at ";" outside quoted parts.
std::vector<std::string> split_records(const std::string& section)
{
    std::vector<std::string> records;
    std::string current;
    bool quoted = false;
    for (char c : section) {
        // The apostrophe is also kept in the record, because quoted_texts and references_in need
        // it later.
        if (c == '\'')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            records.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    // Text after the last semicolon is not returned, as it is no finished record.
    return records;
}

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

// The keyword must match exactly, so PRODUCT does not count PRODUCT_DEFINITION. "(" counts the
// complex instances.
int kv_step_text::count(const std::string& keyword) const
{
    int n = 0;
    for (const auto& entry : entity)
        n += entry.second == keyword ? 1 : 0;
    return n;
}

std::vector<long> kv_step_text::records(const std::string& keyword) const
{
    std::vector<long> numbers;
    // The map runs by ascending number, which is the file's order when its records are numbered
    // upwards.
    for (const auto& entry : entity)
        if (entry.second == keyword)
            numbers.push_back(entry.first);
    return numbers;
}

std::vector<long> kv_step_text::references(long record) const
{
    // An unknown record gives an empty list instead of an error; a caller's at(0) on it then
    // throws and fails the test.
    auto it = body.find(record);
    return it == body.end() ? std::vector<long>{} : references_in(it->second);
}

kv_step_text kv_read_step_text(const std::string& path)
{
    kv_step_text file;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    file.text = all.str();
    const std::size_t header = file.text.find("HEADER;"), data = file.text.find("DATA;");
    // A file that cannot be opened gives an empty text and so ends here too.
    if (header == std::string::npos || data == std::string::npos) {
        file.error = "no HEADER or DATA section";
        return file;
    }
    // The 7 is the length of "HEADER;", and the 5 further down that of "DATA;".
    for (const std::string& record : split_records(file.text.substr(header + 7, data - header - 7))) {
        const std::string text = trimmed(record);
        if (text.rfind("FILE_NAME", 0) == 0)
            file.file_name = quoted_texts(text);
        else if (text.rfind("FILE_SCHEMA", 0) == 0 && !quoted_texts(text).empty())
            file.schema = quoted_texts(text).front();
    }
    // Searched from the data section on, because the header section ends with an ENDSEC of its
    // own.
    const std::size_t end = file.text.find("ENDSEC;", data);
    for (const std::string& record : split_records(file.text.substr(data + 5, end - data - 5))) {
        const std::string text = trimmed(record);
        if (text.empty())
            continue;
        const std::size_t equals = text.find('=');
        // Reading stops at the first text that is no record. The records before it are kept but
        // the dangling set is not filled, so check `error` before trusting an empty set.
        if (text[0] != '#' || equals == std::string::npos) {
            file.error = "not a record: " + text;
            return file;
        }
        const long number = std::stol(text.substr(1));
        const std::string rest = trimmed(text.substr(equals + 1));
        std::size_t word = 0;
        while (word < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[word])) || rest[word] == '_'))
            ++word;
        // "#5=PRODUCT('a')" gives the keyword PRODUCT and the body "('a')". A complex instance
        // starts with its parenthesis, so no keyword is found and the body keeps the whole text.
        file.entity[number] = word ? rest.substr(0, word) : "(";
        file.body[number] = rest.substr(word ? word : 0);
    }
    for (const auto& entry : file.body)
        for (long ref : references_in(entry.second))
            if (!file.entity.count(ref))
                file.dangling.insert(ref);
    return file;
}

const std::map<std::string, int>& kv_admin_set()
{
    // 28 entities come once, two twice and two four times: 28 + 4 + 8 = 40 records. The counts are
    // for a file of one product; an assembly's file has more.
    static const std::map<std::string, int> set = {
        {"APPLICATION_CONTEXT", 1},
        {"DESIGN_CONTEXT", 1},
        {"MECHANICAL_CONTEXT", 1},
        {"PRODUCT", 1},
        {"PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE", 1},
        {"PRODUCT_DEFINITION", 1},
        {"APPLICATION_PROTOCOL_DEFINITION", 1},
        {"PRODUCT_DEFINITION_SHAPE", 1},
        {"SHAPE_DEFINITION_REPRESENTATION", 1},
        {"PRODUCT_RELATED_PRODUCT_CATEGORY", 1},
        {"PRODUCT_CATEGORY", 1},
        {"PRODUCT_CATEGORY_RELATIONSHIP", 1},
        {"SECURITY_CLASSIFICATION_LEVEL", 1},
        {"SECURITY_CLASSIFICATION", 1},
        {"CC_DESIGN_SECURITY_CLASSIFICATION", 1},
        {"APPROVAL_STATUS", 1},
        {"APPROVAL", 1},
        {"CC_DESIGN_APPROVAL", 1},
        {"COORDINATED_UNIVERSAL_TIME_OFFSET", 1},
        {"LOCAL_TIME", 1},
        {"CALENDAR_DATE", 1},
        {"DATE_AND_TIME", 1},
        {"APPROVAL_DATE_TIME", 1},
        {"APPROVAL_ROLE", 1},
        {"PERSON", 1},
        {"ORGANIZATION", 1},
        {"PERSON_AND_ORGANIZATION", 1},
        {"APPROVAL_PERSON_ORGANIZATION", 1},
        {"DATE_TIME_ROLE", 2},
        {"CC_DESIGN_DATE_AND_TIME_ASSIGNMENT", 2},
        {"PERSON_AND_ORGANIZATION_ROLE", 4},
        {"CC_DESIGN_PERSON_AND_ORGANIZATION_ASSIGNMENT", 4},
    };
    return set;
}
