/*
 * Creates and writes the records for one use of a component in an assembly. The builder follows
 * the MAPPED_ITEM through its map to the component's representation, looks up the product
 * definitions of both sides and hangs a classification, an approval, dates and a person on the new
 * occurrence. Both administration sets must exist beforehand, or the ends of the occurrence stay
 * null.
 */
#include "entities/st_assemblyusage.h"

ST_ENTITY_DEFINE(ST_NextAssUsageOccNode, st_entity_factory(), "NEXT_ASSEMBLY_USAGE_OCCURRENCE", "NAUO", nullptr)

namespace {

int occurrences_written = 0;

}  // namespace

int st_occurrences_written()
{
    return occurrences_written;
}

void ST_NextAssUsageOccNode::take_kept()
{
    // Attributes count from zero in the order write gives them: the identifier is 0, the two blank
    // texts are 1 and 2, the assembly's definition 3 and the component's 4.
    relating = kept.ref(3);
    related = kept.ref(4);
}

void ST_NextAssUsageOccNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    // The first record gets 'NAUO1', the next 'NAUO2'. A record written from its kept attributes
    // has returned above and takes no number; writing one built record twice takes two.
    out << " 'NAUO" << ++occurrences_written << "', ' ', ' ',";
    st_write_ref(out, chart, relating);
    out << ",";
    st_write_ref(out, chart, related);
    out << ", $";
    st_admin_close(out);
}

ST_RecNode* st_product_definition_of(const ST_RecNode* representation)
{
    if (!representation)
        return nullptr;
    // The definition_shape is the PRODUCT_DEFINITION_SHAPE of an administration set.
    ST_RecNode* shape = st_links().definition_shape(*representation);
    if (!shape || !shape->name().match(ST_ProdDefShapeNode::descriptor().long_name()))
        return nullptr;
    return static_cast<ST_ProdDefShapeNode*>(shape)->definition;
}

ST_NextAssUsageOccNode* build_assembly_usage(ST_NodeChart& chart, ST_RecNode* assembly, ST_RecNode* item)
{
    const st_representation_links& links = st_links();
    // A gap at any step (no item, no mapping source, no mapped representation) leaves related
    // null, yet all the records are still created.
    ST_RecNode* map = item ? links.mapping_source(*item) : nullptr;
    ST_RecNode* component = map ? links.mapped_representation(*map) : nullptr;

    auto* occurrence = st_new_record<ST_NextAssUsageOccNode>(chart);
    occurrence->relating = st_product_definition_of(assembly);
    occurrence->related = st_product_definition_of(component);
    ST_SecurityClassNode* classification = st_security_classification(chart);
    auto* classified = st_new_record<ST_CCDesignSecClassNode>(chart);
    classified->assigned_security_classification = classification;
    classified->assembly_usage = occurrence;

    ST_ApprovalNode* approval = st_approval(chart);
    auto* approved = st_new_record<ST_CCDesignApprovalNode>(chart);
    approved->assigned_approval = approval;
    approved->item1 = classification;

    // Two separate date sets: the first dates the classification, the second the approval.
    ST_DateAndTimeNode* classified_at = st_local_date_time(chart);
    ST_DateAndTimeNode* approved_at = st_local_date_time(chart);
    ST_PersonAndOrgNode* person_org = st_approval_people(chart, approval, approved_at);

    ST_DateTimeRoleNode* classification_date = st_date_time_role(chart, "classification_date");
    ST_PersonAndOrgRoleNode* officer = st_person_role(chart, "classification_officer");
    auto* dated = st_new_record<ST_CCDesDateTimeAssNode>(chart);
    dated->assigned_date_and_time = classified_at;
    dated->role = classification_date;
    dated->security_classification = classification;
    auto* assigned = st_new_record<ST_CCDesPerOrgAssNode>(chart);
    assigned->assigned_person_and_organization = person_org;
    assigned->role = officer;
    assigned->security_classification = classification;
    return occurrence;
}
