/*
 * Supplies the base behaviour of a record and the helpers that read and write single attributes.
 * Each read helper takes the next token off the stream it is given, so calls must follow the order
 * of the attributes in the record. References read are resolved by the chart, and references
 * written ask it for the node's index.
 */
#include "entities/st_recnode.h"

#include "entities/st_nodechart.h"

int ST_RecNode::read(ST_StrToken& token, ST_NodeChart&)
{
    token.set_ws(st_ws::blank);
    token.is_empty();
    if (token.next_char() != '(')
        BL_Error::post("BL_PARSE_ERROR", "record body without \"(\"");
    // The whole attribute set is used for the name: tokens are quote-aware, so
    // a name holding "," or ")" stays one token.
    token.set_ws(st_ws::attributes);
    // The token is only peeked at, and taken once it has given a name. A first attribute that is
    // no quoted string therefore stays in the stream for the caller to read.
    const std::string_view first = token.peek_view();
    if (!first.empty() && (first.front() == '\'' || first.front() == '"')) {
        BL_String name = st_string_value(first);
        if (!name.is_null()) {
            name_ = std::move(name);
            token.next_view();
        }
    }
    return token.is_empty() ? 1 : 0;
}

void ST_RecNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    out << "#" << chart.rec_index(this) + 1 << " =";
}

ST_RecNode* st_read_ref(ST_StrToken& token, ST_NodeChart& chart)
{
    return chart.resolve_ref(token.next_view());
}

void st_read_ref_list(ST_StrToken& token, ST_NodeChart& chart, Cltn<ST_RecNode*>& list)
{
    ST_StrToken group = list_group(token);
    while (!group.is_empty())
        list.add(chart.resolve_ref(group.next_view()));
}

double st_read_real(ST_StrToken& token)
{
    return st_real_value(token.next_view());
}

long st_read_integer(ST_StrToken& token)
{
    const std::string_view text = token.next_view();
    long value = 0;
    if (!fh_parse_integer(text, value))
        BL_Error::post("BL_NOT_AN_INT", "'" + std::string(text) + "'");
    return value;
}

int st_read_logical(ST_StrToken& token)
{
    return st_logical_value(token.next_view());
}

void st_write_ref(BL_OStream& out, const ST_NodeChart& chart, const ST_RecNode* node)
{
    // Chart indexes start at 0 and written numbers at 1, so index 0 becomes #1. A negative index
    // means the chart has no number for the node.
    long index = chart.rec_index(node);
    if (index < 0)
        out << " $";
    else
        out << " #" << index + 1;
}

void st_write_ref_list(BL_OStream& out, const ST_NodeChart& chart, const Cltn<ST_RecNode*>& list)
{
    out << " (";
    for (int i = 0; i < list.n_obj(); ++i) {
        st_write_ref(out, chart, list[i]);
        if (i + 1 < list.n_obj())
            out << ",";
    }
    out << " )";
}

void st_write_string(BL_OStream& out, const BL_String& text)
{
    out << " " << st_string_text(text.str());
}
