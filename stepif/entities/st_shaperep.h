#pragma once
// SHAPE_REPRESENTATION and its two geometrically bounded variants, as files of
// other systems use them for the parent and child shapes of assemblies.

#include "entities/st_brepshapenode.h"

class ST_ShapeRepNode : public ST_RepItemBase {
    ST_ENTITY_CLASS(ST_ShapeRepNode)
public:
    static FH_CatDesc& wireframe_descriptor();
    static FH_CatDesc& surface_descriptor();
    // The name, the items and the context, a complex context instance as its
    // UNIVERSAL_REPRESENTATION_CONTEXT node. An item the chart has no node for
    // (not defined, or of an entity without class) is left out with a warning
    // of the chart; when that leaves no item at all the record posts
    // BL_ENTITY_NOT_SUPPORTED.
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    // The record under the entity name it was read with, so that a chart that
    // was read can be written without losing it.
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    ST_RecNode* context_node() const override { return context; }

    ST_RecNode* context = nullptr;
    BL_String rep_text{""};
    Cltn<ST_RecNode*> items{Ptr_obj_hndlr()};
    // The entity the record was read as.
    const FH_CatDesc* read_as = nullptr;
};

// The record as a SHAPE_REPRESENTATION node, null for null or another entity.
ST_ShapeRepNode* st_shape_rep_of(ST_RecNode* node);
