/*
 * Builds the administrative records an AP203 export puts around a shape: product, contexts,
 * classification, approval, dates, people and the assignments that tie them together. Each group
 * function creates its records in a chart, joins them by pointer and answers the one the caller
 * has to link further; build_admin_data strings the groups together for one representation. The
 * new records refer only to new records made before them, and creation order gives them their
 * indices, so reordering the calls renumbers the output. The product links of representation
 * records go through a replaceable table of four functions, shared by the whole process.
 */
#include "entities/st_admindata.h"

#include "entities/st_brepshapenode.h"
#include "entities/st_cntxtdepshprep.h"

namespace {

// The product links of the representation records the builders walk: the
// definition_shape an export gives an ADVANCED_BREP_SHAPE_REPRESENTATION, the
// mapping source of a MAPPED_ITEM and the mapped representation of a
// REPRESENTATION_MAP. A record of another entity has none.
ST_AdBrepShapeRep* as_brep_representation(const ST_RecNode& node)
{
    // The cast drops const so that one helper serves both the getter and the setter below. The
    // name match has to come first: the static_cast is unchecked and would take a record of
    // another entity for the wrong class.
    auto& record = const_cast<ST_RecNode&>(node);
    return record.name().match(ST_AdBrepShapeRep::descriptor().long_name()) ? static_cast<ST_AdBrepShapeRep*>(&record)
                                                                             : nullptr;
}

ST_RecNode* brep_definition_shape(const ST_RecNode& representation)
{
    ST_AdBrepShapeRep* rep = as_brep_representation(representation);
    return rep ? rep->definition_shape : nullptr;
}

void set_brep_definition_shape(ST_RecNode& representation, ST_RecNode* shape)
{
    if (ST_AdBrepShapeRep* rep = as_brep_representation(representation))
        rep->definition_shape = shape;
}

ST_RecNode* item_mapping_source(const ST_RecNode& mapped_item)
{
    if (!mapped_item.name().match(ST_MapppedItemNode::descriptor().long_name()))
        return nullptr;
    return static_cast<const ST_MapppedItemNode&>(mapped_item).mapping_source;
}

ST_RecNode* map_mapped_representation(const ST_RecNode& map)
{
    if (!map.name().match(ST_RepMapNode::descriptor().long_name()))
        return nullptr;
    return static_cast<const ST_RepMapNode&>(map).mapped_representation;
}

// The builders call these pointers without a null check, so a replacement table must fill all
// four.
st_representation_links links = {brep_definition_shape, set_brep_definition_shape, item_mapping_source,
                                  map_mapped_representation};

}  // namespace

// Swaps the whole table and hands the old one back by value, so a caller can restore it with a
// second call.
st_representation_links st_install_representation_links(const st_representation_links& installed)
{
    st_representation_links previous = links;
    links = installed;
    return previous;
}

const st_representation_links& st_links()
{
    return links;
}

ST_SecurityClassNode* st_security_classification(ST_NodeChart& chart)
{
    auto* level = st_new_record<ST_SecClassLevelNode>(chart);
    auto* classification = st_new_record<ST_SecurityClassNode>(chart);
    classification->security_level = level;
    return classification;
}

ST_ApprovalNode* st_approval(ST_NodeChart& chart)
{
    auto* status = st_new_record<ST_ApprovalStatusNode>(chart);
    auto* approval = st_new_record<ST_ApprovalNode>(chart);
    approval->status = status;
    return approval;
}

// The offset hangs under the time, and time and date under the DATE_AND_TIME, so the answered
// record reaches the other three. Each call makes a fresh set; pass the answer on where several
// records should name the same date.
ST_DateAndTimeNode* st_local_date_time(ST_NodeChart& chart)
{
    auto* offset = st_new_record<ST_CoordUnivTimeOffsetNode>(chart);
    auto* time = st_new_record<ST_LocalTimeNode>(chart);
    time->zone = offset;
    auto* date = st_new_record<ST_CalendarDateNode>(chart);
    auto* date_time = st_new_record<ST_DateAndTimeNode>(chart);
    date_time->date_component = date;
    date_time->time_component = time;
    return date_time;
}

ST_PersonAndOrgNode* st_person_and_organization(ST_NodeChart& chart)
{
    auto* person = st_new_record<ST_PersonNode>(chart);
    auto* organization = st_new_record<ST_OrganizationNode>(chart);
    auto* person_org = st_new_record<ST_PersonAndOrgNode>(chart);
    person_org->person = person;
    person_org->organization = organization;
    return person_org;
}

// The date record and the person record both point at the approval, which gets no pointer back.
// The person and organisation are answered so that the caller can reuse them in its role
// assignments.
ST_PersonAndOrgNode* st_approval_people(ST_NodeChart& chart, ST_ApprovalNode* approval, ST_DateAndTimeNode* date_time)
{
    auto* approval_date = st_new_record<ST_ApprovalDateTimeNode>(chart);
    approval_date->date_time = date_time;
    approval_date->dated_approval = approval;
    auto* approver = st_new_record<ST_ApprovalRoleNode>(chart);

    ST_PersonAndOrgNode* person_org = st_person_and_organization(chart);
    auto* approval_person = st_new_record<ST_ApprovalPersonOrgNode>(chart);
    approval_person->person_organization = person_org;
    approval_person->authorized_approval = approval;
    approval_person->role = approver;
    return person_org;
}

ST_DateTimeRoleNode* st_date_time_role(ST_NodeChart& chart, const char* role)
{
    ST_DateTimeRoleNode* node = st_new_record<ST_DateTimeRoleNode>(chart);
    node->role_name = role;
    return node;
}

ST_PersonAndOrgRoleNode* st_person_role(ST_NodeChart& chart, const char* role)
{
    ST_PersonAndOrgRoleNode* node = st_new_record<ST_PersonAndOrgRoleNode>(chart);
    node->role_name = role;
    return node;
}

// The chain runs from the SHAPE_DEFINITION_REPRESENTATION through shape, definition and formation
// to the product, and both contexts end in the one application context. With a null representation
// all records are still made, and the joining record keeps a null used_representation.
ST_ShapeDefRepNode* build_admin_data(ST_NodeChart& chart, ST_RecNode* representation)
{
    auto* application = st_new_record<ST_AppContextNode>(chart);
    auto* design = st_new_record<ST_DesignContextNode>(chart);
    design->frame_of_reference = application;
    auto* mechanical = st_new_record<ST_MechContextNode>(chart);
    mechanical->frame_of_reference = application;
    auto* product = st_new_record<ST_ProductNode>(chart);
    product->frame_of_reference = mechanical;
    auto* formation = st_new_record<ST_ProdDefFormWSSNode>(chart);
    formation->of_product = product;
    auto* definition = st_new_record<ST_ProductDefinitionNode>(chart);
    definition->formation = formation;
    definition->frame_of_reference = design;
    auto* protocol = st_new_record<ST_AppProtDefinitionNode>(chart);
    protocol->application = application;
    auto* shape = st_new_record<ST_ProdDefShapeNode>(chart);
    shape->definition = definition;
    // Through this link st_product_definition_of gets from the representation to its product
    // definition. build_assembly_usage relies on it, so this function has to run for the assembly
    // and the component before their usage is built.
    if (representation && representation->name().match("ADVANCED_BREP_SHAPE_REPRESENTATION"))
        links.set_definition_shape(*representation, shape);
    auto* shape_rep = st_new_record<ST_ShapeDefRepNode>(chart);
    shape_rep->definition = shape;
    shape_rep->used_representation = representation;

    auto* category_use = st_new_record<ST_ProdRelProdCategoryNode>(chart);
    category_use->product = product;
    auto* category = st_new_record<ST_ProdCategoryNode>(chart);
    auto* category_link = st_new_record<ST_ProdCatRelationshipNode>(chart);
    category_link->category = category;
    category_link->sub_category = category_use;

    ST_SecurityClassNode* classification = st_security_classification(chart);
    auto* classified = st_new_record<ST_CCDesignSecClassNode>(chart);
    classified->assigned_security_classification = classification;
    classified->formation = formation;

    ST_ApprovalNode* approval = st_approval(chart);
    auto* approved = st_new_record<ST_CCDesignApprovalNode>(chart);
    approved->assigned_approval = approval;
    // All three items are set because the record lists the second and third only as a pair: with
    // item3 null, the formation would drop out too.
    approved->item1 = classification;
    approved->item2 = formation;
    approved->item3 = definition;

    ST_DateAndTimeNode* date_time = st_local_date_time(chart);
    ST_PersonAndOrgNode* person_org = st_approval_people(chart, approval, date_time);

    ST_DateTimeRoleNode* creation = st_date_time_role(chart, "creation_date");
    ST_DateTimeRoleNode* classification_date = st_date_time_role(chart, "classification_date");
    // Both assignments share the approval's DATE_AND_TIME; the one item field set on each decides
    // what it lists.
    auto* created = st_new_record<ST_CCDesDateTimeAssNode>(chart);
    created->assigned_date_and_time = date_time;
    created->role = creation;
    created->product_definition = definition;
    auto* classified_on = st_new_record<ST_CCDesDateTimeAssNode>(chart);
    classified_on->assigned_date_and_time = date_time;
    classified_on->role = classification_date;
    classified_on->security_classification = classification;

    ST_PersonAndOrgRoleNode* creator = st_person_role(chart, "creator");
    ST_PersonAndOrgRoleNode* supplier = st_person_role(chart, "design_supplier");
    ST_PersonAndOrgRoleNode* officer = st_person_role(chart, "classification_officer");
    ST_PersonAndOrgRoleNode* owner = st_person_role(chart, "design_owner");
    // Each role gets its own assignment record but the same person and organisation. The fields
    // set on the answer choose what is listed: formation and definition for the creator, the
    // formation alone for the supplier, the classification for the officer, the product for the
    // owner.
    auto assign = [&](ST_PersonAndOrgRoleNode* role) {
        auto* node = st_new_record<ST_CCDesPerOrgAssNode>(chart);
        node->assigned_person_and_organization = person_org;
        node->role = role;
        return node;
    };
    ST_CCDesPerOrgAssNode* by_creator = assign(creator);
    by_creator->formation = formation;
    by_creator->product_definition = definition;
    assign(supplier)->formation = formation;
    assign(officer)->security_classification = classification;
    assign(owner)->product = product;
    return shape_rep;
}
