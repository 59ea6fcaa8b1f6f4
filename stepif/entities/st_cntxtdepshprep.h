#pragma once
// Assembly structure: mapped items and representation maps (what the export
// writes), the relationship-based assemblies of other systems'
// files (CONTEXT_DEPENDENT_SHAPE_REPRESENTATION, relationships, item-defined
// transformations), and the container the import builds for the latter.

#include "entities/st_shaperep.h"

// A text attribute kept as read: its text, or unset for "$".
struct st_text_attr {
    BL_String text{""};
    int unset = 0;
    void read(const BL_String& token);
    void write(BL_OStream& out) const;
};

class ST_RepMapNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_RepMapNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    ST_RecNode* mapping_origin = nullptr;
    ST_RecNode* mapped_representation = nullptr;
};

class ST_MapppedItemNode : public ST_RepItemBase {
    ST_ENTITY_CLASS(ST_MapppedItemNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    // The mapping: the mapped representation's placement, then the mapping
    // origin's frame taken to the mapping target's. A missing map, target or
    // representation, or a target that is no AXIS2_PLACEMENT_3D, is refused
    // (BL_MALFORMED_PTR, BL_ENTITY_NOT_SUPPORTED).
    FH_Transf& placement(FH_Transf& out) const override;
    // The mapped representation's representative item; a missing map or
    // representation posts BL_MALFORMED_PTR, and so does a cycle.
    ST_RepItemBase* rep_item() override;
    int is_compound() override;
    ST_RepMapNode* mapping_source = nullptr;
    ST_RecNode* mapping_target = nullptr;

private:
    ST_RepItemBase* mapped_item() const;
    mutable bool busy_ = false;
};

// REPRESENTATION_RELATIONSHIP (component).
class ST_RepRelationship : public ST_ComplexComponent {
    ST_ENTITY_CLASS(ST_RepRelationship)
public:
    void read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    // rep_2 when it is an ADVANCED_BREP_SHAPE_REPRESENTATION / SHAPE_REPRESENTATION.
    ST_AdBrepShapeRep* brep_rep() const;
    ST_ShapeRepNode* shape_rep() const;
    // When rep_2 is a SHAPE_REPRESENTATION, exchanges rep_1 and rep_2 and answers 1; else 0.
    int orient();
    st_text_attr rel_name;
    st_text_attr description;
    ST_RecNode* rep_1 = nullptr;
    ST_RecNode* rep_2 = nullptr;
};

// REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION (component).
class ST_RepRelWTrans : public ST_ComplexComponent {
    ST_ENTITY_CLASS(ST_RepRelWTrans)
public:
    void read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    ST_RecNode* transformation_operator = nullptr;
};

// SHAPE_REPRESENTATION_RELATIONSHIP as a component of a relationship
// instance: no attributes of its own; kept so that the instance is written whole.
class ST_ShpRepRelComp : public ST_ComplexComponent {
    ST_ENTITY_CLASS(ST_ShpRepRelComp)
public:
    void write(BL_OStream& out, ST_NodeChart& chart) override;
};

// COMPLEX_RELATIONSHIPS: a complex relationship instance as one node.
class ST_Relationships : public ST_ComplexRecNode {
    ST_ENTITY_CLASS(ST_Relationships)
};

// The node kept for a relationship reference: a complex instance gets one
// COMPLEX_RELATIONSHIPS node (made once); any other record is itself.
ST_RecNode* relationship_node_of(ST_RecNode* node, ST_NodeChart& chart);

class ST_CntxtDepShpRepNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_CntxtDepShpRepNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    // Orients the REPRESENTATION_RELATIONSHIP of the relation so that rep_1 is
    // the SHAPE_REPRESENTATION; an assertion when it has no such component or
    // its rep_2 is no SHAPE_REPRESENTATION.
    void orient_relationship();
    // The REPRESENTATION_RELATIONSHIP component of the relation, or null.
    ST_RepRelationship* relationship() const;
    ST_RecNode* representation_relation = nullptr;
    ST_RecNode* represented_product_relation = nullptr;
};

class ST_ShpRepRelNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_ShpRepRelNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    st_text_attr rel_name;
    st_text_attr description;
    ST_RecNode* rep_1 = nullptr;
    ST_RecNode* rep_2 = nullptr;
};

class ST_ItemDefXformNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_ItemDefXformNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    st_text_attr xform_name;
    st_text_attr description;
    ST_RecNode* transform_item_1 = nullptr;
    ST_RecNode* transform_item_2 = nullptr;
};

// The assembly representation the import builds for a relationship-based
// parent: items placed by transforms, item i by transform i.
class ST_ShpRepContainer : public ST_BrepShapeRep {
public:
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object) noexcept;
    static BL_Free_Store& free_store();
    // A descriptor of its own (no entity: it is never read or written), so
    // that a container that is the item of another answers as a
    // representation item.
    static FH_CatDesc& descriptor();
    FH_CatDesc name() const override { return descriptor(); }
    // Keeps the SHAPE_REPRESENTATION as source and copies its context and name.
    explicit ST_ShpRepContainer(ST_ShapeRepNode* source_rep);
    int is_compound() override { return 1; }
    void add_item(ST_RecNode* item, const FH_Transf& transf);
    // Transform i after the container's placement, its translation in metres;
    // the stored transform is left as it is, so asking twice gives the same.
    FH_Transf item_placement(FH_Transf& out, int i) override;
    ST_ShapeRepNode* source = nullptr;
    Cltn<FH_Transf> transforms;
};
