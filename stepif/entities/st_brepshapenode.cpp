/*
 * Reads, links, places and writes shape representations and the solid and shell bodies they list.
 * Reading turns references into items, a placement and a context, or into shells; linking then
 * gives the children their owner pointers and the bodies their names. For placement, a
 * representation with a single body stands for that body, while any other is a compound whose
 * items are placed through it. On export, build gives the representations of one chart a common
 * placement, found again through a process-wide map.
 */
#include "entities/st_brepshapenode.h"

#include "entities/st_nodechart.h"
#include "entities/st_product.h"

#include <map>

ST_ENTITY_DEFINE(ST_AdBrepShapeRep, st_entity_factory(), "ADVANCED_BREP_SHAPE_REPRESENTATION", "ABSR",
                 "ADVANCED_BREP_REPRESENTATION")
ST_ENTITY_DEFINE(ST_FacetedBrepShapeRep, st_entity_factory(), "FACETED_BREP_SHAPE_REPRESENTATION", "FBSR", nullptr)
ST_ENTITY_DEFINE(ST_BodyNode, st_entity_factory(), "MANIFOLD_SOLID_BREP", "MNSLBR", nullptr)
ST_ENTITY_DEFINE(ST_BodyWithVoidNode, st_entity_factory(), "BREP_WITH_VOIDS", "BRWTVD", nullptr)
ST_ENTITY_DEFINE(ST_FacetedBodyNode, st_entity_factory(), "FACETED_BREP", "FCTBR", nullptr)
ST_ENTITY_DEFINE(ST_ShellSurfaceBodyNode, st_entity_factory(), "SHELL_BASED_SURFACE_MODEL", "SBSM", nullptr)
ST_VIEW_OF(ST_RepItemBase, ST_AdBrepShapeRep)
ST_VIEW_OF(ST_RepItemBase, ST_FacetedBrepShapeRep)
ST_VIEW_OF(ST_RepItemBase, ST_BodyNode)
ST_VIEW_OF(ST_RepItemBase, ST_BodyWithVoidNode)
ST_VIEW_OF(ST_RepItemBase, ST_FacetedBodyNode)
ST_VIEW_OF(ST_RepItemBase, ST_ShellSurfaceBodyNode)

FH_CatDesc& ST_FacetedBrepShapeRep::manifold_surface_descriptor()
{
    // A second descriptor for the same class. The registration below creates the record under this
    // name and sets its flag, and write picks the name again by that flag, so the entity read is
    // the entity written.
    static FH_CatDesc desc("MANIFOLD_SURFACE_SHAPE_REPRESENTATION", "MSSR", nullptr);
    return desc;
}

BL_Free_Store& ST_BrepShapeRep::free_store()
{
    static BL_Free_Store store("ST_BrepShapeRep", sizeof(ST_BrepShapeRep));
    return store;
}

namespace {

// Brings the store into being at load time; the local static in free_store makes this work
// whatever the order of initialisation across files.
BL_Free_Store& brep_shape_rep_store_at_load = ST_BrepShapeRep::free_store();

FH_Object* create_manifold_surface_rep()
{
    ST_FacetedBrepShapeRep* rep = new ST_FacetedBrepShapeRep;
    if (rep)
        rep->manifold_surface = 1;
    return rep;
}

FH_ObjRslv manifold_surface_registration(st_entity_factory(), ST_FacetedBrepShapeRep::manifold_surface_descriptor(),
                                         &create_manifold_surface_rep);


FH_CatDesc& shared_placement_desc()
{
    static FH_CatDesc desc("ST_EXPORT_PLACEMENT");
    return desc;
}

std::map<const ST_NodeChart*, ST_Axis2Placement3DNode*>& shared_placements()
{
    // Keyed by the chart's address and not cleared when a chart goes, so an entry can outlive its
    // chart and must be checked before its pointer is followed.
    static std::map<const ST_NodeChart*, ST_Axis2Placement3DNode*> placements;
    return placements;
}

std::string record_text(const ST_RecNode* node)
{
    return "#" + std::to_string(node->instance_number());
}

}  // namespace

st_walk_guard::st_walk_guard(const ST_RecNode* node, bool& busy) : busy_(busy)
{
    // A flag already set means the walk has come back to a node it is still inside. The test must
    // precede the assignment, or a first visit would look like a cycle.
    if (busy)
        BL_Error::post("BL_MALFORMED_PTR", "representations refer to each other in a cycle through " + record_text(node));
    busy = true;
}

void set_current_context(const ST_RepItemBase* representation)
{
    set_current_context(representation, representation ? representation->context_node() : nullptr);
}

ST_Axis2Placement3DNode* st_shared_export_placement(const ST_NodeChart& chart)
{
    auto it = shared_placements().find(&chart);
    if (it == shared_placements().end())
        return nullptr;
    // Only a placement this chart holds, marked when it was made: an entry of
    // a chart that is gone never answers.
    ST_Axis2Placement3DNode* placement = it->second;
    // The order matters: rec_index gets the bare pointer, and only a placement found in the chart
    // is followed to its mark. The mark covers a new chart and record that happen to reuse the old
    // addresses.
    if (chart.rec_index(placement) < 0 || !placement->info().test(FH_Marker(shared_placement_desc())))
        return nullptr;
    return placement;
}

ST_RepItemBase* ST_BrepShapeRep::item_node(int i) const
{
    return st_rep_item_of(items[i]);
}

ST_RepItemBase* ST_BrepShapeRep::item(int i)
{
    BL_ASSERT(i >= 0 && i < items.n_obj());
    ST_RepItemBase* node = item_node(i);
    return node ? node->rep_item() : nullptr;
}

void ST_BrepShapeRep::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t";
    for (const ST_RecNode* node : items)
        out << static_cast<const FH_Object*>(node) << " ";
    out << "\n\t" << static_cast<const FH_Object*>(placement_node) << " " << static_cast<const FH_Object*>(context)
        << "\n";
}

void ST_BrepShapeRep::link(ST_NodeChart&)
{
    // item goes through rep_item, so for a nested representation holding one body the owner is set
    // on the body, not on the nested record. Null items are passed over.
    for (int i = 0; i < items.n_obj(); ++i)
        if (ST_RepItemBase* representative = item(i))
            representative->owner = this;
}

// Only a list of exactly one body is not compound. An empty list, a null item or a single item
// that is no body all count as compound.
int ST_BrepShapeRep::is_compound()
{
    if (items.n_obj() != 1)
        return 1;
    ST_RepItemBase* only = item_node(0);
    return only && only->is_body() ? 0 : 1;
}

ST_RepItemBase* ST_BrepShapeRep::rep_item()
{
    return is_compound() ? this : item_node(0);
}

FH_Transf& ST_BrepShapeRep::placement(FH_Transf& out) const
{
    // A compound answers the default transform because placed_in_parent already applies its
    // placement to its items; answering it here as well would apply it twice in a nested
    // representation. The cast is there because is_compound is not const.
    if (const_cast<ST_BrepShapeRep*>(this)->is_compound() || !placement_node)
        out = FH_Transf();
    else
        placement_node->to_transf(out);
    return out;
}

FH_Transf ST_BrepShapeRep::item_placement(FH_Transf& out, int i)
{
    BL_ASSERT(is_compound());
    BL_ASSERT(i >= 0 && i < items.n_obj());
    FH_Transf transf;
    if (const ST_RepItemBase* node = item_node(i))
        node->placement(transf);
    out = placed_in_parent(transf);
    return out;
}

FH_Transf ST_BrepShapeRep::placed_in_parent(const FH_Transf& item_transf)
{
    FH_Transf transf = item_transf;
    if (placement_node) {
        FH_Transf own;
        transf = placement_node->to_transf(own).mult(transf);
    }
    // This representation's context must be made current before the units are asked for, or the
    // length factor of whichever context was current before would be used.
    set_current_context(this);
    ST_UniversalRepContext* current = ST_UniversalRepContext::of(st_current_rep_context());
    if (!current)
        BL_Error::post("ST_INCONS_REPRESENTATION_CNTXT", "representation " + record_text(this) +
                                                              " whose context gives no units");
    // Only the translation carries a length, so the rest of the transform stays as it is: with a
    // factor of 25.4, (11, 2, 0) becomes (279.4, 50.8, 0).
    transf.set_translation(transf.translation() * current->length_factor());
    return transf;
}

void ST_BrepShapeRep::read_items_and_context(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_StrToken list = list_group(token);
    while (!list.is_empty()) {
        // An unresolved reference is skipped, so item indices count just the records found. A
        // placement is kept apart from the items; if the list holds several, the last one stays.
        ST_RecNode* node = chart.resolve_ref(list.next());
        if (!node)
            continue;
        if (node->name().match(ST_Axis2Placement3DNode::descriptor().long_name()))
            placement_node = static_cast<ST_Axis2Placement3DNode*>(node);
        else
            items.add(node);
    }
    context = context_node_of(st_read_ref(token, chart), chart);
}

void ST_BrepShapeRep::write_items_and_context(BL_OStream& out, ST_NodeChart& chart, const char* after_last)
{
    out << " (";
    for (int i = 0; i < items.n_obj(); ++i) {
        st_write_ref(out, chart, items[i]);
        if (i + 1 < items.n_obj())
            out << ",";
        else
            out << after_last;
    }
    // The placement goes after the items, wherever it stood when read. Two items give item, item,
    // placement; with no items the comma is left out, since nothing precedes it.
    if (placement_node) {
        if (items.n_obj() > 0)
            out << ",";
        st_write_ref(out, chart, placement_node);
    }
    out << " ),";
    st_write_ref(out, chart, context);
    out << " ) ;\n";
}

int ST_AdBrepShapeRep::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    BL_String record_name = name_copy();
    // link and write use this text directly, so a record without a name gives an empty string, not
    // a null one.
    rep_text = record_name.is_null() ? BL_String("") : record_name;
    read_items_and_context(token, chart);
    return 1;
}

void ST_AdBrepShapeRep::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    // The single item's name, unless it has none (bodies are written as
    // 'NONE', so a chart read back keeps the representation's own name).
    BL_String text = rep_text;
    // A single item called 'Bolt' gives 'Bolt'. One called 'NONE', or without a name, leaves
    // rep_text, and if that is empty too, 'NONE' is written. With several items their names play
    // no part.
    if (items.n_obj() == 1 && items[0]) {
        BL_String item_text = items[0]->name_copy();
        if (item_text.length() > 0 && item_text != BL_String("NONE"))
            text = item_text;
    }
    if (text.length() == 0)
        text = BL_String("NONE");
    out << " " << descriptor().primary_name() << " (";
    st_write_string(out, text);
    out << ",";
    write_items_and_context(out, chart, "");
}

void ST_AdBrepShapeRep::link(ST_NodeChart& chart)
{
    ST_BrepShapeRep::link(chart);
    for (int i = 0; i < items.n_obj(); ++i) {
        ST_RepItemBase* node = item_node(i);
        // is_body guards the unchecked cast. item_node is used, not item, so only a body listed
        // directly takes the name, not one inside a nested representation.
        if (node && node->is_body())
            static_cast<ST_BodyBase*>(node)->body_name = rep_text;
    }
}

namespace {

const ST_ProdDefShapeNode* definition_shape_of(const ST_RecNode* node)
{
    return node && node->name().match(ST_ProdDefShapeNode::descriptor().long_name())
               ? static_cast<const ST_ProdDefShapeNode*>(node)
               : nullptr;
}

// The first reference field of the product records on the way from a
// definition shape to its product.
ST_RecNode* first_reference(const ST_RecNode* node)
{
    // Null in gives null out, so calls can be nested without a test between them.
    if (!node)
        return nullptr;
    if (const ST_ProdDefShapeNode* shape = definition_shape_of(node))
        return shape->definition;
    if (node->name().match(ST_ProductDefinitionNode::descriptor().long_name()))
        return static_cast<const ST_ProductDefinitionNode*>(node)->formation;
    if (node->name().match(ST_ProdDefFormWSSNode::descriptor().long_name()))
        return static_cast<const ST_ProdDefFormWSSNode*>(node)->of_product;
    return nullptr;
}

}  // namespace

const char* ST_AdBrepShapeRep::shape_text() const
{
    const ST_ProdDefShapeNode* shape = definition_shape_of(definition_shape);
    return shape ? shape->description.c_str() : nullptr;
}

const char* ST_AdBrepShapeRep::product_text() const
{
    // Three steps: shape to definition, definition to formation, formation to product. A gap
    // anywhere comes out as null and ends in a null text.
    const ST_RecNode* product = first_reference(first_reference(first_reference(definition_shape)));
    if (!product || !product->name().match(ST_ProductNode::descriptor().long_name()))
        return nullptr;
    // The name is copied into a member because the answered pointer has to outlive this call; the
    // next call on this record replaces it.
    product_name_ = product->name_copy();
    return product_name_.is_null() ? nullptr : product_name_.c_str();
}

ST_AdBrepShapeRep* ST_AdBrepShapeRep::build(ST_NodeChart& chart, const BL_Array<ST_RecNode*>& item_nodes,
                                            const FH_Transf& transf)
{
    ST_RecNode* context = chart.current_context();
    auto* rep = static_cast<ST_AdBrepShapeRep*>(chart.create_node(descriptor().primary_name()));
    BL_ASSERT(rep);
    rep->context = context;
    for (ST_RecNode* node : item_nodes)
        rep->items.add(node);
    // The first build in a chart fixes the placement: later ones reuse that record, and their
    // transf is not looked at.
    ST_Axis2Placement3DNode* shared = st_shared_export_placement(chart);
    if (!shared) {
        shared = static_cast<ST_Axis2Placement3DNode*>(
            chart.create_node(ST_Axis2Placement3DNode::descriptor().primary_name()));
        BL_ASSERT(shared);
        shared->from_transf(chart, transf);
        // Mark and map entry belong together: st_shared_export_placement answers only a placement
        // that has both.
        shared->info().mark(FH_Marker(shared_placement_desc()), shared);
        shared_placements()[&chart] = shared;
    }
    rep->placement_node = shared;
    return rep;
}

int ST_FacetedBrepShapeRep::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    read_items_and_context(token, chart);
    return 1;
}

void ST_FacetedBrepShapeRep::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    const FH_CatDesc& desc = manifold_surface ? manifold_surface_descriptor() : descriptor();
    out << " " << desc.primary_name() << " (" << st_none_name;
    write_items_and_context(out, chart, " ");
}

void ST_BodyBase::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t";
    for (const ST_ShellBase* shell : shells)
        out << static_cast<const FH_Object*>(shell) << " ";
    out << "\n";
}

void ST_BodyBase::link(ST_NodeChart&)
{
    for (ST_ShellBase* shell : shells)
        if (shell)
            shell->owner = this;
}

int ST_BodyBase::face_count() const
{
    int count = 0;
    // Null entries can occur, since the readers may keep the place of a shell that was not found.
    for (const ST_ShellBase* shell : shells)
        if (shell)
            count += shell->face_count();
    return count;
}

void ST_BodyBase::read_shell(ST_StrToken& token, ST_NodeChart& chart)
{
    // Added even when null, so that index 0 stays the place of the single shell; otherwise the
    // first shell of a following list would move into it.
    shells.add(st_shell_of(st_read_ref(token, chart)));
}

void ST_BodyBase::read_shell_list(ST_StrToken& token, ST_NodeChart& chart, bool keep_null)
{
    ST_StrToken list = list_group(token);
    while (!list.is_empty()) {
        ST_ShellBase* shell = st_shell_of(chart.resolve_ref(list.next()));
        // With keep_null a missing shell holds its place in the array, so the later ones keep
        // their indices; without it the array has no gaps from this list.
        if (shell || keep_null)
            shells.add(shell);
    }
}

void ST_BodyBase::write_first_shell(BL_OStream& out, ST_NodeChart& chart) const
{
    out << st_none_name;
    st_write_ref(out, chart, shells.n_obj() > 0 ? shells[0] : nullptr);
}

int ST_BodyNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    read_shell(token, chart);
    return 1;
}

void ST_BodyNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (";
    write_first_shell(out, chart);
    out << " ) ;\n";
}

int ST_BodyWithVoidNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    read_shell(token, chart);
    read_shell_list(token, chart, true);
    return 1;
}

void ST_BodyWithVoidNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (";
    write_first_shell(out, chart);
    out << ", (";
    // Shell 0 was written before the list, so the voids start at 1: three shells give one
    // reference outside the inner parentheses and two inside.
    for (int i = 1; i < shells.n_obj(); ++i) {
        st_write_ref(out, chart, shells[i]);
        if (i + 1 < shells.n_obj())
            out << ",";
    }
    out << " ) );";
}

int ST_FacetedBodyNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    read_shell(token, chart);
    read_shell_list(token, chart, true);
    return 1;
}

void ST_FacetedBodyNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (";
    write_first_shell(out, chart);
    out << " ) ;\n";
}

int ST_ShellSurfaceBodyNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    // No shell has a special index here, so a missing one is dropped and the others close up.
    read_shell_list(token, chart, false);
    return 1;
}

void ST_ShellSurfaceBodyNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (" << st_none_name;
    st_write_node_list(out, chart, shells);
    out << " ) ;\n";
}
