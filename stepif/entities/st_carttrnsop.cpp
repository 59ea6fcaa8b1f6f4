/*
 * Reads the 2D and 3D transformation operator records into nodes and writes them back in the same
 * attribute order. The shared base handles the two axes, the origin and the scale; the 3D class
 * adds its third axis after them, on reading and on writing alike. References are kept as node
 * pointers, and no transform is computed from them here.
 */
#include "entities/st_carttrnsop.h"

#include "entities/st_nodechart.h"

ST_ENTITY_DEFINE(ST_CartTrnsOp2DNode, st_entity_factory(), "CARTESIAN_TRANSFORMATION_OPERATOR_2D", "CTO2", nullptr)
ST_ENTITY_DEFINE(ST_CartTrnsOp3DNode, st_entity_factory(), "CARTESIAN_TRANSFORMATION_OPERATOR_3D", "CTO3", nullptr)

BL_Free_Store& ST_CartTrnsOpNode::free_store()
{
    static BL_Free_Store store("ST_CartTrnsOpNode", sizeof(ST_CartTrnsOpNode));
    return store;
}

namespace {
// Binding this reference builds the store during this file's static initialisation at the latest,
// not at the first allocation.
BL_Free_Store& cart_trns_op_store_at_load = ST_CartTrnsOpNode::free_store();
}  // namespace

void ST_CartTrnsOpNode::read_common(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    axis1 = st_node_as<ST_DirectionNode>(st_read_ref(token, chart));
    axis2 = st_node_as<ST_DirectionNode>(st_read_ref(token, chart));
    local_origin = st_node_as<ST_PointNode>(st_read_ref(token, chart));
    ST_StepParse value(token.next());
    scale_unset = value.is_null();
    scale = scale_unset ? 1.0 : value.real();
}

void ST_CartTrnsOpNode::write_common(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    // The parameter list is left open on purpose: the 2D writer closes it at once, the 3D writer
    // appends axis3 first.
    out << " " << name().primary_name() << " (" << st_none_name;
    st_write_ref(out, chart, axis1);
    out << ",";
    st_write_ref(out, chart, axis2);
    out << ",";
    st_write_ref(out, chart, local_origin);
    out << ", ";
    if (scale_unset)
        out << "$";
    else
        out << scale;
}

void ST_CartTrnsOpNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(axis1) << " "
        << static_cast<const FH_Object*>(axis2) << " " << static_cast<const FH_Object*>(local_origin) << "\n\t"
        << scale << "\n";
}

int ST_CartTrnsOp2DNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    read_common(token, chart);
    return 1;
}

void ST_CartTrnsOp2DNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    write_common(out, chart);
    out << " ) ;\n";
}

int ST_CartTrnsOp3DNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    read_common(token, chart);
    // The third axis follows the scale in the record, so read_common must already have consumed
    // everything up to the scale; otherwise this would take an earlier reference.
    axis3 = st_node_as<ST_DirectionNode>(st_read_ref(token, chart));
    return 1;
}

void ST_CartTrnsOp3DNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    write_common(out, chart);
    out << ",";
    st_write_ref(out, chart, axis3);
    out << " ) ;\n";
}

void ST_CartTrnsOp3DNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(axis1) << " "
        << static_cast<const FH_Object*>(axis2) << " " << static_cast<const FH_Object*>(local_origin) << "\n\t"
        << scale << " " << static_cast<const FH_Object*>(axis3) << "\n";
}
