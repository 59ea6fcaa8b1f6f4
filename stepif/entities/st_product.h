#pragma once
// The AP203 product structure and configuration records that the export
// writes around every shape: product, formation, definition and contexts,
// categories, the property definitions that tie a shape to a product, people
// and organisations with their roles, the security classification and the
// local time. Like the administrative records they exist for writing; read
// back, each keeps its quoted first attribute as its name and its attributes
// as read, sets its references and texts from them and is written back as
// read.

#include "entities/st_admin.h"

class ST_ProductNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_ProductNode)
    ST_TAKES_KEPT
    ST_RecNode* frame_of_reference = nullptr;  // MECHANICAL_CONTEXT
};

class ST_ProdDefFormWSSNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_ProdDefFormWSSNode)
    ST_TAKES_KEPT
    ST_RecNode* of_product = nullptr;  // PRODUCT
};

// PRODUCT_DEFINITION, and PRODUCT_DEFINITION_WITH_ASSOCIATED_DOCUMENTS read
// into the same class; both are written as PRODUCT_DEFINITION, a record read
// with its first four attributes (the documents are dropped).
class ST_ProductDefinitionNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_ProductDefinitionNode)
    ST_TAKES_KEPT
    virtual ST_RecNode* definition_record() { return this; }
    ST_RecNode* formation = nullptr;           // PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE
    ST_RecNode* frame_of_reference = nullptr;  // DESIGN_CONTEXT
};

class ST_ProdCategoryNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_ProdCategoryNode)
};

class ST_ProdCatRelationshipNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_ProdCatRelationshipNode)
    ST_TAKES_KEPT
    ST_RecNode* category = nullptr;      // PRODUCT_CATEGORY
    ST_RecNode* sub_category = nullptr;  // PRODUCT_RELATED_PRODUCT_CATEGORY
};

class ST_ProdRelProdCategoryNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_ProdRelProdCategoryNode)
    ST_TAKES_KEPT
    ST_RecNode* product = nullptr;
};

class ST_MechContextNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_MechContextNode)
    ST_TAKES_KEPT
    ST_RecNode* frame_of_reference = nullptr;  // APPLICATION_CONTEXT
};

// The property definitions: a definition and a description.
class ST_PropDefBase : public ST_AdminRecNode {
public:
    explicit ST_PropDefBase(ST_RecNode* definition_of = nullptr) : definition(definition_of) {}
    // The record a SHAPE_DEFINITION_REPRESENTATION names for this definition.
    virtual ST_RecNode* definition_record() = 0;
    ST_RecNode* definition = nullptr;  // a product definition
    BL_String description{""};
};

class ST_ProdDefShapeNode : public ST_PropDefBase {
    ST_ADMIN_RECORD(ST_ProdDefShapeNode)
    ST_TAKES_KEPT
    ST_ProdDefShapeNode() = default;
    explicit ST_ProdDefShapeNode(ST_RecNode* definition_of) : ST_PropDefBase(definition_of) {}
    ST_RecNode* definition_record() override { return this; }
    void debug(BL_OStream& out) const override;
};

// No export makes one: a record read is written back as read. One made
// otherwise writes its name only: ( 'name', '', $ ).
class ST_PropertyDefinitionNode : public ST_PropDefBase {
    ST_ADMIN_RECORD(ST_PropertyDefinitionNode)
    ST_TAKES_KEPT
    // What a property definition stands for is not recorded: it answers itself.
    ST_RecNode* definition_record() override { return this; }
};

// Like PROPERTY_DEFINITION; made otherwise: ( 'name', '', $, .U. ).
class ST_ShapeAspectNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_ShapeAspectNode)
};

class ST_ShapeDefRepNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_ShapeDefRepNode)
    ST_TAKES_KEPT
    void debug(BL_OStream& out) const override;
    ST_PropDefBase* definition = nullptr;
    ST_RecNode* used_representation = nullptr;
};

class ST_PersonNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_PersonNode)
};

class ST_OrganizationNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_OrganizationNode)
};

class ST_PersonAndOrgNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_PersonAndOrgNode)
    ST_TAKES_KEPT
    ST_RecNode* person = nullptr;        // PERSON
    ST_RecNode* organization = nullptr;  // ORGANIZATION
};

class ST_PersonAndOrgRoleNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_PersonAndOrgRoleNode)
    ST_TAKES_KEPT
    BL_String role_name{""};
};

class ST_SecClassLevelNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_SecClassLevelNode)
};

class ST_SecurityClassNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_SecurityClassNode)
    ST_TAKES_KEPT
    ST_RecNode* security_level = nullptr;  // SECURITY_CLASSIFICATION_LEVEL
};

// The local time at the moment of writing.
class ST_LocalTimeNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_LocalTimeNode)
    ST_TAKES_KEPT
    ST_RecNode* zone = nullptr;  // COORDINATED_UNIVERSAL_TIME_OFFSET
};

// The process-wide numbers of the PRODUCT and PERSON records written so far
// (each write takes the next; never reset).
int st_products_written();
int st_persons_written();
