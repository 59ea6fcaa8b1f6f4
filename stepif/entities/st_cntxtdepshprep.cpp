/*
 * Reads, writes and evaluates the records that place one shape inside another. A mapped item
 * computes its own placement by following its map to the mapped representation, which may lead to
 * further mapped items. Relationship records only keep their references and are oriented on
 * request, and ST_ShpRepContainer holds the items and transforms of such a parent. For export,
 * make_mapped_item builds the map, the item and the target placement around a body or
 * representation. The walks along mapped items share one busy flag per item, so methods that set
 * it must not nest on the same item.
 */
#include "entities/st_cntxtdepshprep.h"

#include "entities/st_admindata.h"

#include "entities/st_nodechart.h"

// SHAPE_REPRESENTATION_RELATIONSHIP is registered on both factories: as a record of its own on the
// entity factory, and as a part of a complex instance on the component factory. Separate factories
// let the same keyword create two different classes.
ST_ENTITY_DEFINE(ST_MapppedItemNode, st_entity_factory(), "MAPPED_ITEM", "MPPITM", nullptr)
ST_ENTITY_DEFINE(ST_RepMapNode, st_entity_factory(), "REPRESENTATION_MAP", "RPRMP", nullptr)
ST_ENTITY_DEFINE(ST_CntxtDepShpRepNode, st_entity_factory(), "CONTEXT_DEPENDENT_SHAPE_REPRESENTATION", "CDSR", nullptr)
ST_ENTITY_DEFINE(ST_ShpRepRelNode, st_entity_factory(), "SHAPE_REPRESENTATION_RELATIONSHIP", "SHRPRL", nullptr)
ST_ENTITY_DEFINE(ST_ItemDefXformNode, st_entity_factory(), "ITEM_DEFINED_TRANSFORMATION", "ITDFTR", nullptr)
ST_ENTITY_DEFINE(ST_Relationships, st_entity_factory(), "COMPLEX_RELATIONSHIPS", nullptr, nullptr)
ST_ENTITY_DEFINE(ST_RepRelationship, st_component_factory(), "REPRESENTATION_RELATIONSHIP", "RPRRLT", nullptr)
ST_ENTITY_DEFINE(ST_RepRelWTrans, st_component_factory(), "REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION", "RRWT",
                 nullptr)
ST_ENTITY_DEFINE(ST_ShpRepRelComp, st_component_factory(), "SHAPE_REPRESENTATION_RELATIONSHIP", "SHRPRL", nullptr)
ST_VIEW_OF(ST_RepItemBase, ST_MapppedItemNode)
ST_VIEW_OF(ST_RepItemBase, ST_ShpRepContainer)

namespace {

std::string record_text(const ST_RecNode* node)
{
    return "#" + std::to_string(node->instance_number());
}

// A "$" name is the name attribute left unread by the base read.
void skip_unset_name(ST_RecNode& node, ST_StrToken& token)
{
    // The token is only peeked at, so a record that continues with something else loses nothing
    // here. A "$" left in place would be taken by the next attribute and shift the ones after it.
    if (node.name_copy().is_null() && token.peek() == "$")
        token.next();
}

void write_name(BL_OStream& out, const ST_RecNode& node)
{
    st_write_string(out, node.name_copy());
    out << ",";
}

void write_two_refs(BL_OStream& out, ST_NodeChart& chart, const ST_RecNode* a, const ST_RecNode* b)
{
    st_write_ref(out, chart, a);
    out << ",";
    st_write_ref(out, chart, b);
}

}  // namespace

void st_text_attr::read(const BL_String& token)
{
    ST_StepParse value(token);
    // The flag tells "$" from an empty string, since both end as empty text: the first is written
    // back as "$", the second as a string.
    unset = token == "$" ? 1 : 0;
    BL_String quoted = value.string();
    // A token that does not parse as a string is kept raw instead of being dropped.
    text = unset ? BL_String("") : (quoted.is_null() ? token : quoted);
}

void st_text_attr::write(BL_OStream& out) const
{
    if (unset)
        out << " $";
    else
        st_write_string(out, text);
}

int ST_RepMapNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    mapping_origin = st_read_ref(token, chart);
    mapped_representation = st_read_ref(token, chart);
    return 1;
}

void ST_RepMapNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (";
    write_two_refs(out, chart, mapping_origin, mapped_representation);
    out << " ) ;\n";
}

void ST_RepMapNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(mapping_origin) << " "
        << static_cast<const FH_Object*>(mapped_representation) << "\n";
}

int ST_MapppedItemNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    mapping_source = st_node_as<ST_RepMapNode>(st_read_ref(token, chart));
    mapping_target = st_read_ref(token, chart);
    return 1;
}

void ST_MapppedItemNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (" << st_none_name;
    write_two_refs(out, chart, mapping_source, mapping_target);
    out << " ) ;\n";
}

void ST_MapppedItemNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(mapping_source) << " "
        << static_cast<const FH_Object*>(mapping_target) << "\n";
}

ST_RepItemBase* ST_MapppedItemNode::mapped_item() const
{
    // The next line follows both pointers, so this relies on post not returning. The callers use
    // the result without testing it, which is why a missing representation is refused here too.
    if (!mapping_source || !mapping_source->mapped_representation)
        BL_Error::post("BL_MALFORMED_PTR", "mapped item " + record_text(this) + " without a mapped representation");
    ST_RepItemBase* mapped = st_rep_item_of(mapping_source->mapped_representation);
    if (!mapped)
        BL_Error::post("BL_MALFORMED_PTR", "mapped item " + record_text(this) + " maps no representation");
    return mapped;
}

ST_RepItemBase* ST_MapppedItemNode::rep_item()
{
    // The mapped item may be another mapped item, so this recurses along the chain. The flag
    // catches a chain that leads back to this item, which would otherwise recurse without end.
    st_walk_guard guard(this, busy_);
    return mapped_item()->rep_item();
}

int ST_MapppedItemNode::is_compound()
{
    // rep_item() sets and releases the busy flag itself, so it has to finish before the guard
    // below is taken. In the other order, its own guard would find the flag set and report a cycle
    // that does not exist.
    ST_RepItemBase* item = rep_item();
    st_walk_guard guard(this, busy_);
    return item->is_compound();
}

FH_Transf& ST_MapppedItemNode::placement(FH_Transf& out) const
{
    // mapped_item() sets no flag, so it can be called while this guard is held; rep_item() and
    // is_compound() of the same item cannot.
    st_walk_guard guard(this, busy_);
    if (!mapping_target)
        BL_Error::post("BL_MALFORMED_PTR", "mapped item " + record_text(this) + " without a mapping target");
    if (!mapping_target->name().match(ST_Axis2Placement3DNode::descriptor().long_name()))
        BL_Error::post("BL_ENTITY_NOT_SUPPORTED", "mapped item " + record_text(this) + " with a mapping target of " +
                                                      mapping_target->name().long_name());
    FH_Transf target;
    static_cast<const ST_Axis2Placement3DNode*>(mapping_target)->to_transf(target);
    FH_Transf origin;
    ST_RecNode* origin_node = mapping_source ? mapping_source->mapping_origin : nullptr;
    // A missing origin is accepted and leaves the transform as constructed. A missing map also
    // gets past this test, but mapped_item() below refuses it.
    if (origin_node) {
        if (!origin_node->name().match(ST_Axis2Placement3DNode::descriptor().long_name()))
            BL_Error::post("BL_ENTITY_NOT_SUPPORTED", "mapped item " + record_text(this) +
                                                          " with a mapping origin of " + origin_node->name().long_name());
        static_cast<const ST_Axis2Placement3DNode*>(origin_node)->to_transf(origin);
    }
    // With translations along x only, a target at 25, an origin at 10 and a mapped placement of 2
    // give 25 - 10 + 2 = 17. The result is assigned last, so a refusal leaves the caller's
    // transform as it was.
    FH_Transf mapped;
    mapped_item()->placement(mapped);
    // The origin's frame is taken onto the target's: target after the inverse of the origin.
    out = target.mult(origin.inverse()).mult(mapped);
    return out;
}

ST_RepItemBase* ST_RepItemBase::make_mapped_item(ST_NodeChart& chart, const FH_Transf& transf)
{
    ST_RepItemBase* q = this;
    // A map refers to a representation, not to a body, so this climbs the owners until it leaves
    // the bodies. A body without an owner first gets a representation of its own with its
    // administrative data. Storing that as owner makes a second call for the same body reuse it,
    // so the body is not wrapped twice. When called on a representation, the loop does not run.
    while (q->is_body()) {
        if (!q->owner) {
            BL_Array<ST_RecNode*> only;
            only.add(q);
            ST_AdBrepShapeRep* rep = ST_AdBrepShapeRep::build(chart, only, FH_Transf());
            q->owner = rep;
            build_admin_data(chart, rep);
        }
        q = q->owner;
    }
    // Each call makes a new map, item and target, even for a representation mapped before. Placing
    // one body twice thus gives two items and two maps over one representation. The requested
    // transform goes into the target alone, as the origin is the shared placement.
    auto* map = static_cast<ST_RepMapNode*>(chart.create_node(ST_RepMapNode::descriptor().primary_name()));
    BL_ASSERT(map);
    map->mapping_origin = st_shared_export_placement(chart);
    map->mapped_representation = q;
    auto* item = static_cast<ST_MapppedItemNode*>(chart.create_node(ST_MapppedItemNode::descriptor().primary_name()));
    BL_ASSERT(item);
    item->mapping_source = map;
    auto* target = static_cast<ST_Axis2Placement3DNode*>(
        chart.create_node(ST_Axis2Placement3DNode::descriptor().primary_name()));
    BL_ASSERT(target);
    target->from_transf(chart, transf);
    item->mapping_target = target;
    return item;
}

void ST_RepRelationship::read(ST_StrToken& token, ST_NodeChart& chart)
{
    read_prologue(token);
    // Tokens are quote-aware: a name or description with blanks or commas is one token.
    rel_name.read(token.next());
    description.read(token.next());
    rep_1 = chart.resolve_ref(token.next());
    rep_2 = chart.resolve_ref(token.next());
}

void ST_RepRelationship::write(BL_OStream& out, ST_NodeChart& chart)
{
    out << " " << descriptor().primary_name() << " (";
    rel_name.write(out);
    out << ",";
    description.write(out);
    out << ",";
    write_two_refs(out, chart, rep_1, rep_2);
    out << " )";
}

ST_AdBrepShapeRep* ST_RepRelationship::brep_rep() const
{
    return rep_2 && rep_2->name().match(ST_AdBrepShapeRep::descriptor().long_name())
               ? static_cast<ST_AdBrepShapeRep*>(rep_2)
               : nullptr;
}

ST_ShapeRepNode* ST_RepRelationship::shape_rep() const
{
    return st_shape_rep_of(rep_2);
}

int ST_RepRelationship::orient()
{
    // With rep_1 = #10 and rep_2 = #20, where only #20 is a SHAPE_REPRESENTATION, the call leaves
    // rep_1 = #20 and rep_2 = #10 and answers 1; a second call answers 0. If both are shape
    // representations, a second call swaps them back, so orient a relationship once.
    if (!shape_rep())
        return 0;
    std::swap(rep_1, rep_2);
    return 1;
}

void ST_RepRelWTrans::read(ST_StrToken& token, ST_NodeChart& chart)
{
    read_prologue(token);
    transformation_operator = chart.resolve_ref(token.next());
}

void ST_RepRelWTrans::write(BL_OStream& out, ST_NodeChart& chart)
{
    out << " " << descriptor().primary_name() << " (";
    st_write_ref(out, chart, transformation_operator);
    out << " )";
}

ST_RecNode* relationship_node_of(ST_RecNode* node, ST_NodeChart& chart)
{
    // The components reach a newly made node when expand_complex exchanges the info of the two
    // nodes, so relationship() is to be asked after that step, not while records are being read.
    return st_typed_node_of(node, chart, ST_Relationships::descriptor());
}

int ST_CntxtDepShpRepNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    representation_relation = relationship_node_of(st_read_ref(token, chart), chart);
    represented_product_relation = st_read_ref(token, chart);
    return 1;
}

void ST_CntxtDepShpRepNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (";
    write_two_refs(out, chart, representation_relation, represented_product_relation);
    out << " ) ;\n";
}

void ST_CntxtDepShpRepNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(representation_relation)
        << " " << static_cast<const FH_Object*>(represented_product_relation) << "\n";
}

ST_RepRelationship* ST_CntxtDepShpRepNode::relationship() const
{
    if (!representation_relation)
        return nullptr;
    return static_cast<ST_RepRelationship*>(representation_relation->attached(ST_RepRelationship::descriptor()));
}

void ST_CntxtDepShpRepNode::orient_relationship()
{
    ST_RepRelationship* relation = relationship();
    BL_ASSERT(relation);
    // The call stands outside the assertion so that the exchange takes place whatever the macro
    // does with its argument.
    const int oriented = relation->orient();
    BL_ASSERT(oriented);
}

namespace {

// A related representation of an entity without class (an edge-based
// wireframe beside a solid) is read as missing, and the reading says so; the
// relationship then relates nothing and the import leaves it out.
ST_RecNode* read_related(ST_StrToken& token, ST_NodeChart& chart, const ST_RecNode& relationship)
{
    const std::string_view text = token.next_view();
    const long number = st_reference_value(text);
    // Only a number that the chart holds without having a node for it is passed over. A token
    // without a number, a record with a node and a number unknown to the chart all go on to
    // resolve_ref.
    if (number >= 0 && !chart.rec_node(number) && chart.holds(number)) {
        chart.pass_over(number, relationship);
        return nullptr;
    }
    return chart.resolve_ref(text);
}

}  // namespace

int ST_ShpRepRelNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    skip_unset_name(*this, token);
    // Some records leave the description out, so the next token decides. In ('a', #1, #2) the
    // token after the name is #1, neither a string nor "$"; it stays unread for rep_1, and the
    // description keeps its default empty text. In ($, $, #1, #2) the first "$" goes to the name
    // and the second to the description.
    const BL_String next = token.peek();
    if (!ST_StepParse(next).string().is_null() || next == "$")
        description.read(token.next());
    rep_1 = read_related(token, chart, *this);
    rep_2 = read_related(token, chart, *this);
    return 1;
}

void ST_ShpRepRelNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (";
    write_name(out, *this);
    description.write(out);
    out << ",";
    write_two_refs(out, chart, rep_1, rep_2);
    out << " ) ;\n";
}

int ST_ItemDefXformNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    skip_unset_name(*this, token);
    // Unlike in ST_ShpRepRelNode, the description is taken unconditionally: a record without one
    // would lose its first reference to it.
    description.read(token.next());
    transform_item_1 = st_read_ref(token, chart);
    transform_item_2 = st_read_ref(token, chart);
    return 1;
}

void ST_ItemDefXformNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (";
    write_name(out, *this);
    description.write(out);
    out << ",";
    write_two_refs(out, chart, transform_item_1, transform_item_2);
    out << " ) ;\n";
}

void ST_ShpRepRelComp::write(BL_OStream& out, ST_NodeChart&)
{
    // No semicolon here, because st_complex_write ends the whole instance after its last
    // component.
    out << " " << descriptor().primary_name() << " ( )";
}

FH_CatDesc& ST_ShpRepContainer::descriptor()
{
    static FH_CatDesc desc("ST_SHP_REP_CONTAINER");
    return desc;
}

BL_Free_Store& ST_ShpRepContainer::free_store()
{
    static BL_Free_Store store("ST_ShpRepContainer", sizeof(ST_ShpRepContainer));
    return store;
}

void* ST_ShpRepContainer::operator new(std::size_t size) noexcept
{
    // The store hands out blocks of exactly this size, so a larger derived class gets null. As the
    // operator is noexcept, the new expression then yields null without running a constructor, and
    // callers have to test for it.
    return size == sizeof(ST_ShpRepContainer) ? free_store().allocate() : nullptr;
}

void ST_ShpRepContainer::operator delete(void* object) noexcept
{
    free_store().discard(object);
}

ST_ShpRepContainer::ST_ShpRepContainer(ST_ShapeRepNode* source_rep) : source(source_rep)
{
    // Without a source the context and name keep their defaults.
    if (source_rep) {
        context = source_rep->context;
        rep_text = source_rep->rep_text;
    }
}

void ST_ShpRepContainer::add_item(ST_RecNode* item, const FH_Transf& transf)
{
    // The two lists are parallel, with item i placed by transform i, so they must grow together.
    // Adding to one alone would shift the placement of every later item.
    items.add(item);
    transforms.add(transf);
}

FH_Transf ST_ShpRepContainer::item_placement(FH_Transf& out, int i)
{
    BL_ASSERT(is_compound());
    // Checked against the transforms, the list indexed below: with three items added, i runs from
    // 0 to 2.
    BL_ASSERT(i >= 0 && i < transforms.n_obj());
    out = placed_in_parent(transforms[i]);
    return out;
}
