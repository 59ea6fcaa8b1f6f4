/*
 * Reads and writes the administrative entities of a STEP file: approvals, dates, persons, contexts
 * and their assignments. On reading, ST_AdminRecNode::read stores the whole parameter list as
 * pieces in kept, and take_kept then lets a node pick its typed references out of it by position.
 * On writing, each node first tries write_kept, which repeats the stored list; a node without one
 * writes fixed texts and its typed fields instead. Both ways put the record between st_admin_open
 * and st_admin_close. The positions used in take_kept must agree with the order in which write
 * puts out the attributes.
 */
#include "entities/st_admin.h"

#include "entities/st_localtime.h"

#include <algorithm>
#include <cstdlib>

ST_ENTITY_DEFINE(ST_AppContextNode, st_entity_factory(), "APPLICATION_CONTEXT", "APPCNT", nullptr)
ST_ENTITY_DEFINE(ST_AppProtDefinitionNode, st_entity_factory(), "APPLICATION_PROTOCOL_DEFINITION", "APPRDF", nullptr)
ST_ENTITY_DEFINE(ST_ApprovalNode, st_entity_factory(), "APPROVAL", "APPRVL", nullptr)
ST_ENTITY_DEFINE(ST_ApprovalDateTimeNode, st_entity_factory(), "APPROVAL_DATE_TIME", "APDTTM", nullptr)
ST_ENTITY_DEFINE(ST_ApprovalPersonOrgNode, st_entity_factory(), "APPROVAL_PERSON_ORGANIZATION", "APPROR", nullptr)
ST_ENTITY_DEFINE(ST_ApprovalRoleNode, st_entity_factory(), "APPROVAL_ROLE", "APPRL", nullptr)
ST_ENTITY_DEFINE(ST_ApprovalStatusNode, st_entity_factory(), "APPROVAL_STATUS", "APPSTT", nullptr)
ST_ENTITY_DEFINE(ST_CalendarDateNode, st_entity_factory(), "CALENDAR_DATE", "CLNDT", nullptr)
ST_ENTITY_DEFINE(ST_CCDesDateTimeAssNode, st_entity_factory(), "CC_DESIGN_DATE_AND_TIME_ASSIGNMENT", "CDDATA", nullptr)
ST_ENTITY_DEFINE(ST_CCDesignApprovalNode, st_entity_factory(), "CC_DESIGN_APPROVAL", "CCDSAP", nullptr)
ST_ENTITY_DEFINE(ST_CCDesPerOrgAssNode, st_entity_factory(), "CC_DESIGN_PERSON_AND_ORGANIZATION_ASSIGNMENT",
                 "CDPAOA", nullptr)
ST_ENTITY_DEFINE(ST_CCDesignSecClassNode, st_entity_factory(), "CC_DESIGN_SECURITY_CLASSIFICATION", "CDSC", nullptr)
ST_ENTITY_DEFINE(ST_CoordUnivTimeOffsetNode, st_entity_factory(), "COORDINATED_UNIVERSAL_TIME_OFFSET", "CUTO", nullptr)
ST_ENTITY_DEFINE(ST_DateAndTimeNode, st_entity_factory(), "DATE_AND_TIME", "DTANTM", nullptr)
ST_ENTITY_DEFINE(ST_DateTimeRoleNode, st_entity_factory(), "DATE_TIME_ROLE", "DTTMRL", nullptr)
ST_ENTITY_DEFINE(ST_DesignContextNode, st_entity_factory(), "DESIGN_CONTEXT", "DSGCNT", nullptr)

namespace {

// The same four characters as st_ws::blank; the two sets should stay alike, as the same records
// are read with both.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// Splits the parameter list into attributes, each a row of pieces. For "('A',(#5,#6),.T.)" that
// gives three: 'A' alone; "(", #5, ",", #6, ")"; and .T. alone. Blanks and comments are left out.
// kept_ becomes true only at the closing parenthesis, so a list that breaks off with an error does
// not count as kept.
void st_kept_attributes::read(const ST_StrToken& token, ST_NodeChart& chart, const ST_RecNode* owner)
{
    // The list is copied and the token stays where it is, so the base class can still read the
    // same record afterwards.
    const std::string body = token.rest().str();
    attributes_.clear();
    kept_ = false;
    std::size_t i = 0;
    while (i < body.size() && is_blank(body[i]))
        ++i;
    // Without an opening parenthesis nothing is kept and no error is posted; the node then writes
    // itself from its fields.
    if (i >= body.size() || body[i] != '(')
        return;
    std::vector<piece> attribute;
    // The outer "(" is already counted here and does not become a piece.
    int depth = 1;
    for (++i; i < body.size(); ) {
        const char c = body[i];
        if (is_blank(c)) {
            ++i;
        } else if (c == '/' && i + 1 < body.size() && body[i + 1] == '*') {
            const std::size_t close = body.find("*/", i + 2);
            if (close == std::string::npos)
                BL_Error::post("BL_PARSE_ERROR", "comment without \"*/\"");
            i = close + 2;
        } else if (c == '\'' || c == '"') {
            // An unclosed string runs to the end: the record does not close.
            const std::size_t end = fh_quoted_end(body, i);
            attribute.push_back(piece{body.substr(i, end - i)});
            i = end;
        } else if (c == '#') {
            // A "#" without digits behind it is still handed to reference(), which posts the
            // error.
            std::size_t end = i + 1;
            while (end < body.size() && body[end] >= '0' && body[end] <= '9')
                ++end;
            const BL_String text(body.substr(i, end - i));
            const long number = ST_StepParse(text).reference();
            // A known node, or a number the chart does not hold at all, goes to resolve_ref. A
            // number that is held but has no node keeps a null reference, and pass_over is told
            // which record referred to it, provided there is an owner.
            piece ref{text.str(), true};
            // A record of an entity without class is not in the chart: the
            // reference is written as a missing one.
            if (chart.rec_node(number) || !chart.holds(number))
                ref.ref = chart.resolve_ref(text);
            else if (owner)
                chart.pass_over(number, *owner);
            attribute.push_back(ref);
            i = end;
        } else if (c == '(' || c == ')' || c == ',') {
            ++i;
            if (c == '(')
                ++depth;
            else if (c == ')')
                --depth;
            // Only a comma at depth 1 or the closing outer parenthesis ends an attribute. The ")"
            // that leads from depth 2 back to 1 is a piece of the current one, as are nested
            // commas.
            if (depth == 0 || (depth == 1 && c == ',')) {
                // "()" has no attributes, not one empty attribute. Otherwise empty places count:
                // "('A',)" has two attributes, the second without pieces, so later positions do
                // not shift.
                if (c == ',' || !attribute.empty() || !attributes_.empty())
                    attributes_.push_back(attribute);
                attribute.clear();
                if (depth == 0) {
                    kept_ = true;
                    return;
                }
                continue;
            }
            attribute.push_back(piece{std::string(1, c)});
        } else {
            // The first character is known to be none of the delimiters, so the word has at least
            // one character and the loop moves on.
            std::size_t end = i;
            while (end < body.size() && !is_blank(body[end]) && body[end] != '(' && body[end] != ')' &&
                   body[end] != ',' && body[end] != '\'' && body[end] != '"' && body[end] != '#')
                ++end;
            attribute.push_back(piece{body.substr(i, end - i)});
            i = end;
        }
    }
    BL_Error::post("BL_PARSE_ERROR", "record without closing \")\"");
}

// Gives the first reference anywhere in the attribute, also inside a nested list: for "(#5,#6)"
// the node of #5. Null when the position does not exist, when there is no reference, or when the
// first one has no node.
ST_RecNode* st_kept_attributes::ref(int i) const
{
    if (i < 0 || i >= count())
        return nullptr;
    for (const piece& part : attributes_[static_cast<std::size_t>(i)])
        if (part.is_ref)
            return part.ref;
    return nullptr;
}

BL_String st_kept_attributes::string(int i) const
{
    // A string is an attribute of exactly one piece. A list, an empty place or a missing position
    // gives a null string, as does a single piece without quotes such as $.
    if (i < 0 || i >= count() || attributes_[static_cast<std::size_t>(i)].size() != 1)
        return BL_String();
    return ST_StepParse(BL_String(attributes_[static_cast<std::size_t>(i)][0].text)).string();
}

BL_String st_kept_attributes::text(int i) const
{
    const BL_String quoted = string(i);
    // For fields that should hold a text in any case: what string() answers as null becomes an
    // empty string here.
    return quoted.is_null() ? BL_String("") : quoted;
}

void st_kept_attributes::write(BL_OStream& out, const ST_NodeChart& chart, int max_attributes) const
{
    // A negative limit means all attributes; a limit above the count does no harm.
    const int n = max_attributes < 0 ? count() : std::min(count(), max_attributes);
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            out << ",";
        for (const piece& part : attributes_[static_cast<std::size_t>(i)]) {
            // References are written from the node found on reading and not from the stored text,
            // since the number in the old file need not be the one used now.
            if (part.is_ref)
                st_write_ref(out, chart, part.ref);
            else if (part.text == ",")
                out << ",";
            else
                out << " " << part.text;
        }
    }
}

int ST_AdminRecNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    // This must come before the base class reads, which may move the token past the list.
    // take_kept comes last, when the pieces are complete; with nothing kept it gets null
    // references.
    kept.read(token, chart, this);
    const int result = ST_RecNode::read(token, chart);
    take_kept();
    return result;
}

// True means the record is complete and the caller must write nothing more. The typed fields play
// no part in this case: changing one after reading does not change the output.
bool ST_AdminRecNode::write_kept(BL_OStream& out, ST_NodeChart& chart, const FH_CatDesc& desc, int max_attributes)
{
    if (!kept.is_kept())
        return false;
    st_admin_open(out, chart, *this, desc);
    kept.write(out, chart, max_attributes);
    st_admin_close(out);
    return true;
}

void st_admin_open(BL_OStream& out, ST_NodeChart& chart, ST_RecNode& node, const FH_CatDesc& desc)
{
    // The qualified name calls the base class version directly. A plain write would be virtual and
    // come back to the node's own write, which calls this function, without end.
    node.ST_RecNode::write(out, chart);
    out << " " << desc.primary_name() << " (";
}

void st_admin_close(BL_OStream& out)
{
    out << " ) ;\n";
}

namespace {

// ", #ref" or " #ref" for the first value.
void write_refs(BL_OStream& out, const ST_NodeChart& chart, std::initializer_list<const ST_RecNode*> refs)
{
    bool first = true;
    for (const ST_RecNode* ref : refs) {
        if (!first)
            out << ",";
        st_write_ref(out, chart, ref);
        first = false;
    }
}

}  // namespace

void ST_AppContextNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    // The pattern of all the writers below: the kept list when there is one, otherwise the default
    // record.
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    out << " 'CONFIGURATION CONTROLLED 3D DESIGNS OF MECHANICAL PARTS AND ASSEMBLIES'";
    st_admin_close(out);
}

void ST_AppProtDefinitionNode::take_kept()
{
    // The reference is the fourth attribute, behind the two texts and the year that write puts in
    // front of it.
    application = kept.ref(3);
}

void ST_AppProtDefinitionNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    out << " 'international standard', 'config_control_design', 1994,";
    st_write_ref(out, chart, application);
    st_admin_close(out);
}

void ST_ApprovalNode::take_kept()
{
    status = kept.ref(0);
}

void ST_ApprovalNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    st_write_ref(out, chart, status);
    out << ", 'SOLID MODEL'";
    st_admin_close(out);
}

void ST_ApprovalDateTimeNode::take_kept()
{
    date_time = kept.ref(0);
    dated_approval = kept.ref(1);
}

void ST_ApprovalDateTimeNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    write_refs(out, chart, {date_time, dated_approval});
    st_admin_close(out);
}

void ST_ApprovalPersonOrgNode::take_kept()
{
    person_organization = kept.ref(0);
    authorized_approval = kept.ref(1);
    role = kept.ref(2);
}

void ST_ApprovalPersonOrgNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    write_refs(out, chart, {person_organization, authorized_approval, role});
    st_admin_close(out);
}

void ST_ApprovalRoleNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    out << " 'APPROVER'";
    st_admin_close(out);
}

void ST_ApprovalStatusNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    out << " 'approved'";
    st_admin_close(out);
}

void ST_CalendarDateNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    // The date is the local one at the moment of writing, not one stored in the node.
    const st_local_moment now = st_local_now();
    st_admin_open(out, chart, *this, descriptor());
    // The day stands before the month, as the entity defines it: 14 March 2024 is written as
    // "2024, 14, 3".
    out << " " << now.year << ", " << now.day << ", " << now.month;
    st_admin_close(out);
}

void ST_CCDesDateTimeAssNode::take_kept()
{
    // The items in the third attribute are not taken into fields; for a record that was read they
    // come back out through the kept list.
    assigned_date_and_time = kept.ref(0);
    role = kept.ref(1);
}

void ST_CCDesDateTimeAssNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    write_refs(out, chart, {assigned_date_and_time, role});
    out << ", (";
    // One item is written, the product definition before the security classification; with neither
    // set the list stays empty.
    if (product_definition)
        write_refs(out, chart, {product_definition});
    else if (security_classification)
        write_refs(out, chart, {security_classification});
    out << " )";
    st_admin_close(out);
}

void ST_CCDesignApprovalNode::take_kept()
{
    assigned_approval = kept.ref(0);
}

void ST_CCDesignApprovalNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    write_refs(out, chart, {assigned_approval});
    out << ", (";
    // The second and third items are written as a pair or not at all.
    if (item2 && item3)
        write_refs(out, chart, {item1, item2, item3});
    else
        write_refs(out, chart, {item1});
    out << " )";
    st_admin_close(out);
}

void ST_CCDesPerOrgAssNode::take_kept()
{
    assigned_person_and_organization = kept.ref(0);
    role = kept.ref(1);
}

void ST_CCDesPerOrgAssNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    write_refs(out, chart, {assigned_person_and_organization, role});
    out << ", (";
    // The order of the tests is the order of precedence. A product definition counts only together
    // with a formation, and the product is used when nothing else is set.
    if (formation && product_definition)
        write_refs(out, chart, {formation, product_definition});
    else if (formation)
        write_refs(out, chart, {formation});
    else if (security_classification)
        write_refs(out, chart, {security_classification});
    else if (product)
        write_refs(out, chart, {product});
    out << " )";
    st_admin_close(out);
}

void ST_CCDesignSecClassNode::take_kept()
{
    assigned_security_classification = kept.ref(0);
}

void ST_CCDesignSecClassNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    write_refs(out, chart, {assigned_security_classification});
    out << ", (";
    // The assembly usage stands in when there is no formation.
    write_refs(out, chart, {formation ? formation : assembly_usage});
    out << " )";
    st_admin_close(out);
}

// The argument counts seconds west of Greenwich, so negative values lie east and are ahead. For
// -19800 the division gives 5 hours, the remaining 1800 seconds give 30 minutes, and " 5, 30,
// .AHEAD." is written; 18000 gives " 5, 0, .BEHIND.". Zero counts as ahead, and seconds below a
// full minute are dropped.
void st_write_utc_offset(BL_OStream& out, long seconds_west)
{
    const long hours = std::labs(seconds_west / 3600);
    const long minutes = (std::labs(seconds_west) - 3600 * hours) / 60;
    out << " " << hours << ", " << minutes << ", " << (seconds_west <= 0 ? ".AHEAD." : ".BEHIND.");
}

void ST_CoordUnivTimeOffsetNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    const st_local_moment now = st_local_now();
    st_admin_open(out, chart, *this, descriptor());
    st_write_utc_offset(out, now.seconds_west);
    st_admin_close(out);
}

void ST_DateAndTimeNode::take_kept()
{
    date_component = kept.ref(0);
    time_component = kept.ref(1);
}

void ST_DateAndTimeNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    write_refs(out, chart, {date_component, time_component});
    st_admin_close(out);
}

void ST_DateTimeRoleNode::take_kept()
{
    // Through text(), so the role name is an empty string and not null when the attribute is
    // missing or no string.
    role_name = kept.text(0);
}

void ST_DateTimeRoleNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    st_write_string(out, role_name);
    st_admin_close(out);
}

void ST_DesignContextNode::take_kept()
{
    // Position 1, between the two texts that write puts around the reference.
    frame_of_reference = kept.ref(1);
}

void ST_DesignContextNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    out << " 'PRELIMINARY DESIGN',";
    st_write_ref(out, chart, frame_of_reference);
    out << ", 'design'";
    st_admin_close(out);
}
