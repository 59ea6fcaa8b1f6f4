/*
 * Handles complex instances, records made of several keyword and parameter groups, by turning each
 * known group into a component attached to the node. Writing and linking then walk the attached
 * components. When a reference needs a typed node for such a record, st_typed_node_of creates an
 * empty one and ties it to the record by a claim on both sides; expand_complex later moves the
 * components over and gives the typed node the record's place. It must therefore run after the
 * record's components have been read.
 */
#include "entities/st_complexent.h"

ST_ENTITY_DEFINE(ST_ComplexEntNode, st_entity_factory(), "ST_COMPLEX_ENTITY", "NULL", nullptr)
ST_ENTITY_DEFINE(ST_RepItemComp, st_component_factory(), "REPRESENTATION_ITEM", nullptr, nullptr)
ST_ENTITY_DEFINE(ST_GeomRepItemComp, st_component_factory(), "GEOMETRIC_REPRESENTATION_ITEM", nullptr, nullptr)

void read_prologue(ST_StrToken& token)
{
    // Only blanks count as white space until the parenthesis has been checked; the list setting
    // for the parameters follows after that.
    token.set_ws(st_ws::blank);
    token.is_empty();
    if (token.next_char() != '(')
        BL_Error::post("BL_PARSE_ERROR", "partial entity without a parameter list");
    token.set_ws(st_ws::list);
}

void ST_ComplexComponent::read(ST_StrToken& token, ST_NodeChart&)
{
    read_prologue(token);
}

void st_complex_read(ST_RecNode& node, ST_StrToken& token, ST_NodeChart& chart)
{
    token.set_ws(st_ws::list);
    while (!token.is_empty()) {
        const std::string_view keyword = token.next_view();
        // The group is taken off before the lookup, so an unknown keyword is skipped together with
        // its parameters and the loop resumes at the next keyword. Each component reads from its
        // own group and cannot run into its neighbour's.
        ST_StrToken parameters = list_group(token);
        FH_ObjRslv* registration = st_component_factory().lookup(keyword);
        if (!registration) {
            chart.pass_over_component(std::string(keyword), node);
            continue;
        }
        // Everything registered on the component factory is a component.
        auto* component = static_cast<ST_ComplexComponent*>(registration->create_object());
        if (!component)
            continue;
        // Attached as owned before it is read, so the component already has an owner if its read
        // posts an error. The owned flag is also what writing and linking select components by.
        node.info().mark(FH_Marker(registration->desc()), component, true);
        component->read(parameters, chart);
    }
}

void st_complex_write(ST_RecNode& node, BL_OStream& out, ST_NodeChart& chart)
{
    // The qualified call bypasses the virtual write, which for ST_ComplexEntNode leads back to
    // this function and would recurse without end.
    node.ST_RecNode::write(out, chart);
    out << "(";
    // Components in the order they were attached; the claim of a typed node is
    // no component.
    const auto& entries = node.info().entries();
    for (int i = 0; i < entries.n_entry(); ++i)
        if (entries.var(i).owned)
            static_cast<ST_ComplexComponent*>(entries.var(i).object)->write(out, chart);
    out << " );\n";
}

void st_complex_link(ST_RecNode& node, ST_NodeChart& chart)
{
    const auto& entries = node.info().entries();
    // A claim refers to a record node, not a component, so entries that are not owned must be
    // skipped before the cast.
    for (int i = 0; i < entries.n_entry(); ++i)
        if (entries.var(i).owned)
            static_cast<ST_ComplexComponent*>(entries.var(i).object)->link(chart);
}

int ST_ComplexEntNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    st_complex_read(*this, token, chart);
    return 1;
}

void ST_ComplexEntNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    st_complex_write(*this, out, chart);
}

void ST_ComplexEntNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n";
}

void ST_RepItemComp::read(ST_StrToken& token, ST_NodeChart&)
{
    read_prologue(token);
    item_name_ = st_shared_text(token.next_view());
}

void ST_RepItemComp::write(BL_OStream& out, ST_NodeChart&)
{
    // The name is the raw token, quotes included: it is written as it stands
    // (quoting it again would double the quotes on every round trip).
    const std::string& raw = item_name_.str();
    out << " " << descriptor().primary_name() << " (";
    // An empty name still writes one parameter, so the attribute does not vanish from the list.
    if (raw.empty())
        out << " ''";
    else
        out << " " << raw;
    out << " ) ";
}

void ST_GeomRepItemComp::write(BL_OStream& out, ST_NodeChart&)
{
    out << " " << descriptor().primary_name() << " ( ) ";
}

void expand_complex(ST_RecNode* placeholder, int, ST_NodeChart& chart)
{
    if (!placeholder)
        return;
    const FH_Marker claim(ST_ComplexEntNode::descriptor());
    auto* typed = static_cast<ST_RecNode*>(placeholder->info().object(claim));
    if (!typed)
        return;
    // Both claims go before the exchange; otherwise they would travel with the info and leave each
    // node holding a claim on itself.
    placeholder->info().discard(claim);
    typed->info().discard(claim);
    placeholder->exchange_info(*typed);
    typed->set_name(placeholder->name_copy());
    // The typed node takes the placeholder's place in the catalogue and its
    // number, so that its chart index (and the number it is written with) is
    // the record's.
    const long index = chart.rec_index(placeholder);
    // The index is looked up first because retiring takes the placeholder out of its place. A
    // negative index means there is no place to hand over, and the typed node stays where it is.
    chart.retire(placeholder);
    if (index >= 0)
        chart.move_to(typed, index);
}

ST_RecNode* st_typed_node_of(ST_RecNode* record, ST_NodeChart& chart, const FH_CatDesc& typed)
{
    if (!record)
        return nullptr;
    if (!record->is_complex() || record->name().match(typed.long_name()))
        return record;
    const FH_Marker claim(ST_ComplexEntNode::descriptor());
    // A second reference to the same record finds the claim and gets the same node, so two records
    // that refer to #50 share one typed node.
    if (FH_Object* claimed = record->info().object(claim))
        return static_cast<ST_RecNode*>(claimed);
    ST_RecNode* node = chart.create_node(typed.long_name(), -1);
    if (!node)
        return nullptr;
    record->info().mark(claim, node);
    node->info().mark(claim, record);
    // The record is listed, not the new node, since expand_complex starts from the placeholder and
    // finds the typed node through its claim.
    chart.complex_list().add(record);
    return node;
}
