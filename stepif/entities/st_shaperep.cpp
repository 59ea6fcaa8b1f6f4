/*
 * Reads, writes and prints shape representation records that can carry one of three entity names
 * but share one node class. The two geometrically bounded variants are registered with creators
 * that set read_as; messages and the written keyword take the entity name from there and fall back
 * to the class descriptor when it is null. Reading takes the base part, the item list and the
 * context from one token stream, so the order of these steps has to match the record.
 */
#include "entities/st_shaperep.h"

#include "entities/st_nodechart.h"

ST_ENTITY_DEFINE(ST_ShapeRepNode, st_entity_factory(), "SHAPE_REPRESENTATION", "SHPRPR", nullptr)
ST_VIEW_OF(ST_RepItemBase, ST_ShapeRepNode)

FH_CatDesc& ST_ShapeRepNode::wireframe_descriptor()
{
    static FH_CatDesc desc("GEOMETRICALLY_BOUNDED_WIREFRAME_SHAPE_REPRESENTATION", "GBSSR", nullptr);
    return desc;
}

FH_CatDesc& ST_ShapeRepNode::surface_descriptor()
{
    static FH_CatDesc desc("GEOMETRICALLY_BOUNDED_SURFACE_SHAPE_REPRESENTATION", "GBSSR", nullptr);
    return desc;
}

namespace {

// read_as has to be set at creation, before read runs, because read already quotes the entity name
// in its messages.
FH_Object* create_wireframe()
{
    ST_ShapeRepNode* node = new ST_ShapeRepNode;
    if (node)
        node->read_as = &ST_ShapeRepNode::wireframe_descriptor();
    return node;
}

FH_Object* create_surface()
{
    ST_ShapeRepNode* node = new ST_ShapeRepNode;
    if (node)
        node->read_as = &ST_ShapeRepNode::surface_descriptor();
    return node;
}

// These run during static initialisation. The descriptors come from functions with a local static,
// so they exist by the time they are passed here.
FH_ObjRslv wireframe_registration(st_entity_factory(), ST_ShapeRepNode::wireframe_descriptor(), &create_wireframe);
FH_ObjRslv surface_registration(st_entity_factory(), ST_ShapeRepNode::surface_descriptor(), &create_surface);

}  // namespace

int ST_ShapeRepNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    BL_String record_name = name_copy();
    rep_text = record_name.is_null() ? BL_String("") : record_name;
    ST_StrToken list = list_group(token);
    long left_out = -1;
    while (!list.is_empty()) {
        // An entry that is no reference gives a negative number and is dropped without a message.
        const long number = ST_StepParse(list.next()).reference();
        if (number < 0)
            continue;
        if (ST_RecNode* node = chart.rec_node(number)) {
            items.add(node);
        } else {
            // An item the library has no class for: the representation is
            // written without it, and the reading says so.
            chart.pass_over(number, *this, (read_as ? read_as : &descriptor())->long_name());
            // The first lost number is kept for the error below: with ( #12, #15 ) both
            // unresolved, pass_over runs for 12 and for 15, but the error names #12.
            if (left_out < 0)
                left_out = number;
        }
    }
    // A list that was empty in the record leaves left_out at -1 and posts nothing. A chart with
    // reads_for_solids set also goes on without items.
    if (left_out >= 0 && items.n_obj() == 0 && !chart.reads_for_solids) {
        // Written in the words of a reference that cannot be resolved.
        const std::string entity = chart.entity_without_class(left_out);
        const std::string item = "#" + std::to_string(left_out);
        BL_Error::post("BL_ENTITY_NOT_SUPPORTED",
                       std::string((read_as ? read_as : &descriptor())->long_name()) + " #" +
                           std::to_string(instance_number()) + " keeps no item (" + item + " " +
                           (entity.empty() ? std::string("not defined") : entity) + " left out): " + item +
                           (entity.empty() ? " is not defined" : " is of an entity without class"));
    }
    context = context_node_of(st_read_ref(token, chart), chart);
    return 1;
}

void ST_ShapeRepNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << (read_as ? read_as : &descriptor())->primary_name() << " (";
    st_write_string(out, rep_text);
    out << ",";
    st_write_ref_list(out, chart, items);
    out << ",";
    st_write_ref(out, chart, context);
    out << " ) ;\n";
}

void ST_ShapeRepNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << rep_text << " " << static_cast<const FH_Object*>(context)
        << "\n";
}

ST_ShapeRepNode* st_shape_rep_of(ST_RecNode* node)
{
    // The name is compared first because static_cast does not check the class of the node.
    return node && node->name().match(ST_ShapeRepNode::descriptor().long_name()) ? static_cast<ST_ShapeRepNode*>(node)
                                                                                  : nullptr;
}
