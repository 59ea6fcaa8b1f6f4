#pragma once
// Representation items and shape representations: the item base, the brep
// shape representations, the body records, and the export builder that wraps
// bodies into an ADVANCED_BREP_SHAPE_REPRESENTATION.

#include "entities/st_repcontext.h"
#include "entities/st_top.h"

class ST_BrepShapeRep;

// A representation item or a representation.
class ST_RepItemBase : public ST_RecNode {
public:
    // The item's own placement; identity in the base.
    virtual FH_Transf& placement(FH_Transf& out) const
    {
        out = FH_Transf();
        return out;
    }
    // The item that stands for this one.
    virtual ST_RepItemBase* rep_item() { return this; }
    virtual int is_compound() { return 0; }
    virtual int is_body() const { return 0; }
    virtual int is_shape_rep() const { return 0; }
    // The representation context of a representation (null for an item).
    virtual ST_RecNode* context_node() const { return nullptr; }

    // Export: a MAPPED_ITEM placing this item by the transform (see the
    // assembly entities).
    ST_RepItemBase* make_mapped_item(ST_NodeChart& chart, const FH_Transf& transf);

    // The representation this item belongs to.
    ST_RepItemBase* owner = nullptr;
};

// The representation item of a record reached by reference: null for null or
// a record of a class that is no representation item.
inline ST_RepItemBase* st_rep_item_of(ST_RecNode* node) { return st_view_table<ST_RepItemBase>::of(node); }

// Makes the representation's context the current one;
// ST_INCONS_REPRESENTATION_CNTXT without representation or context.
void set_current_context(const ST_RepItemBase* representation);

// The common part of ADVANCED_BREP_SHAPE_REPRESENTATION and
// FACETED_BREP_SHAPE_REPRESENTATION (and of the import's containers).
class ST_BrepShapeRep : public ST_RepItemBase {
public:
    static BL_Free_Store& free_store();
    void debug(BL_OStream& out) const override;
    // Every item's representative item gets this representation as owner.
    void link(ST_NodeChart& chart) override;
    FH_Transf& placement(FH_Transf& out) const override;
    ST_RepItemBase* rep_item() override;
    int is_compound() override;
    int is_shape_rep() const override { return 1; }
    ST_RecNode* context_node() const override { return context; }
    virtual const char* shape_text() const { return nullptr; }
    virtual const char* product_text() const { return nullptr; }
    // The transform placing item i in the parent: the item's placement after
    // the representation's own, its translation in metres (the context's
    // length factor); the context becomes current. Compound representations
    // only (an assertion otherwise).
    virtual FH_Transf item_placement(FH_Transf& out, int i);

    // The representative item of item i (null for an item of a class that is
    // no representation item).
    ST_RepItemBase* item(int i);
    BL_String rep_name() const { return rep_text; }

    Cltn<ST_RecNode*> items{Ptr_obj_hndlr()};
    ST_RecNode* context = nullptr;
    ST_Axis2Placement3DNode* placement_node = nullptr;
    // The representation name (a copy of the record name on import).
    BL_String rep_text{""};

protected:
    // Items, placement and context of a shape representation record.
    void read_items_and_context(ST_StrToken& token, ST_NodeChart& chart);
    // " (" items, placement " )," context " )" " ;\n" after the name.
    void write_items_and_context(BL_OStream& out, ST_NodeChart& chart, const char* after_last);
    // The representation's item i as a representation item, or null.
    ST_RepItemBase* item_node(int i) const;
    // The item's transform after the representation's placement, with this
    // representation's context made current and the translation in metres.
    FH_Transf placed_in_parent(const FH_Transf& item_transf);
};

class ST_AdBrepShapeRep : public ST_BrepShapeRep {
    ST_ENTITY_CLASS(ST_AdBrepShapeRep)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    // And every body item gets the representation's name.
    void link(ST_NodeChart& chart) override;
    // The description of the PRODUCT_DEFINITION_SHAPE made for the
    // representation on export; null without one.
    const char* shape_text() const override;
    // The name of the PRODUCT reached from that PRODUCT_DEFINITION_SHAPE
    // through its product definition and formation; null when a record of
    // the way is missing or the product has no name.
    const char* product_text() const override;
    // Export: a new representation of the items in the chart's current
    // context, placed by the chart's shared export placement (made from the
    // transform by the chart's first build).
    static ST_AdBrepShapeRep* build(ST_NodeChart& chart, const BL_Array<ST_RecNode*>& item_nodes,
                                    const FH_Transf& transf);
    // The PRODUCT_DEFINITION_SHAPE made for it on export; never written.
    ST_RecNode* definition_shape = nullptr;

private:
    // The text product_text answers, kept until the next call.
    mutable BL_String product_name_;
};

// FACETED_BREP_SHAPE_REPRESENTATION, also read from
// MANIFOLD_SURFACE_SHAPE_REPRESENTATION records, which it writes back as such.
class ST_FacetedBrepShapeRep : public ST_BrepShapeRep {
    ST_ENTITY_CLASS(ST_FacetedBrepShapeRep)
public:
    static FH_CatDesc& manifold_surface_descriptor();
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    int manifold_surface = 0;
};

// The common part of the body records.
class ST_BodyBase : public ST_RepItemBase {
public:
    void debug(BL_OStream& out) const override;
    // Every shell gets the body as its owner.
    void link(ST_NodeChart& chart) override;
    int is_body() const override { return 1; }
    // The sum of the shells' face counts (missing shells count nothing).
    int face_count() const;
    Cltn<ST_ShellBase*> shells{Ptr_obj_hndlr()};
    // The owning representation's name on import; never written.
    BL_String body_name{""};

protected:
    void read_shell(ST_StrToken& token, ST_NodeChart& chart);
    void read_shell_list(ST_StrToken& token, ST_NodeChart& chart, bool keep_null);
    void write_first_shell(BL_OStream& out, ST_NodeChart& chart) const;
};

class ST_BodyNode : public ST_BodyBase {
    ST_ENTITY_CLASS(ST_BodyNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
};

class ST_BodyWithVoidNode : public ST_BodyBase {
    ST_ENTITY_CLASS(ST_BodyWithVoidNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    // Ends " );" without a line break.
    void write(BL_OStream& out, ST_NodeChart& chart) override;
};

class ST_FacetedBodyNode : public ST_BodyBase {
    ST_ENTITY_CLASS(ST_FacetedBodyNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
};

class ST_ShellSurfaceBodyNode : public ST_BodyBase {
    ST_ENTITY_CLASS(ST_ShellSurfaceBodyNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
};

// The AXIS2_PLACEMENT_3D shared by the representations an export builds into
// the chart (null before the first build); also the mapping origin of its maps.
ST_Axis2Placement3DNode* st_shared_export_placement(const ST_NodeChart& chart);


// Walks through representations and mapped items mark themselves, so that a
// reference cycle is refused (BL_MALFORMED_PTR) instead of followed forever.
class st_walk_guard {
public:
    st_walk_guard(const ST_RecNode* node, bool& busy);
    ~st_walk_guard() { busy_ = false; }
    st_walk_guard(const st_walk_guard&) = delete;
    st_walk_guard& operator=(const st_walk_guard&) = delete;

private:
    bool& busy_;
};
