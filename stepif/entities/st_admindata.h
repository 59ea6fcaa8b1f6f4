#pragma once
// The export builders of the AP203 product structure: the administration set
// of one shape representation, and the usage records of one assembly
// component.

#include "entities/st_product.h"

#include <cstring>

// A new record of the class, created in the chart by its entity name under the
// next free index.
template <class T>
T* st_new_record(ST_NodeChart& chart)
{
    ST_RecNode* node = chart.create_node(T::descriptor().long_name());
    BL_ASSERT(node && std::strcmp(node->name().long_name(), T::descriptor().long_name()) == 0);
    return static_cast<T*>(node);
}

// How the builders reach the product links of the representation records:
// the definition_shape of an ADVANCED_BREP_SHAPE_REPRESENTATION, the mapping
// source of a MAPPED_ITEM and the mapped representation of a
// REPRESENTATION_MAP. The families of those records install their own.
struct st_representation_links {
    ST_RecNode* (*definition_shape)(const ST_RecNode& representation);
    void (*set_definition_shape)(ST_RecNode& representation, ST_RecNode* shape);
    ST_RecNode* (*mapping_source)(const ST_RecNode& mapped_item);
    ST_RecNode* (*mapped_representation)(const ST_RecNode& map);
};
// Installs the links; answers the previous ones.
st_representation_links st_install_representation_links(const st_representation_links& links);
const st_representation_links& st_links();

// Record groups both builders make, each created in this order.
// SECURITY_CLASSIFICATION_LEVEL, SECURITY_CLASSIFICATION: answers the classification.
ST_SecurityClassNode* st_security_classification(ST_NodeChart& chart);
// APPROVAL_STATUS, APPROVAL: answers the approval.
ST_ApprovalNode* st_approval(ST_NodeChart& chart);
// COORDINATED_UNIVERSAL_TIME_OFFSET, LOCAL_TIME, CALENDAR_DATE, DATE_AND_TIME.
ST_DateAndTimeNode* st_local_date_time(ST_NodeChart& chart);
// PERSON, ORGANIZATION, PERSON_AND_ORGANIZATION.
ST_PersonAndOrgNode* st_person_and_organization(ST_NodeChart& chart);
// APPROVAL_DATE_TIME, APPROVAL_ROLE, the person and organisation and the
// APPROVAL_PERSON_ORGANIZATION of an approval: answers the person and organisation.
ST_PersonAndOrgNode* st_approval_people(ST_NodeChart& chart, ST_ApprovalNode* approval, ST_DateAndTimeNode* date_time);
ST_DateTimeRoleNode* st_date_time_role(ST_NodeChart& chart, const char* role);
ST_PersonAndOrgRoleNode* st_person_role(ST_NodeChart& chart, const char* role);

// The administration set of a shape representation (none: null): forty new
// records in the chart, the last link set on an ADVANCED_BREP_SHAPE_REPRESENTATION
// (its definition_shape: the new PRODUCT_DEFINITION_SHAPE). Answers the
// SHAPE_DEFINITION_REPRESENTATION joining the representation to the product.
ST_ShapeDefRepNode* build_admin_data(ST_NodeChart& chart, ST_RecNode* representation);
