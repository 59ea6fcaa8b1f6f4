#include "entities/st_admin.h"

#include "entities/st_localtime.h"

#include <cstdlib>

ST_ENTITY_DEFINE(ST_AppContextNode, st_entity_factory(), "APPLICATION_CONTEXT", "APPCNT", nullptr)
ST_ENTITY_DEFINE(ST_AppProtDefinitionNode, st_entity_factory(), "APPLICATION_PROTOCOL_DEFINITION", "APPRDF", nullptr)
ST_ENTITY_DEFINE(ST_ApprovalNode, st_entity_factory(), "APPROVAL", "APPRVL", nullptr)
ST_ENTITY_DEFINE(ST_ApprovalDateTimeNode, st_entity_factory(), "APPROVAL_DATE_TIME", "APDTTM", nullptr)
ST_ENTITY_DEFINE(ST_ApprovalPersonOrgNode, st_entity_factory(), "APPROVAL_PERSON_ORGANIZATION", "APPROR", nullptr)
ST_ENTITY_DEFINE(ST_ApprovalRoleNode, st_entity_factory(), "APPROVAL_ROLE", "APPRL", nullptr)
ST_ENTITY_DEFINE(ST_ApprovalStatusNode, st_entity_factory(), "APPROVAL_STATUS", "APPSTT", nullptr)
ST_ENTITY_DEFINE(ST_CalendarDateNode, st_entity_factory(), "CALENDAR_DATE", "CLNDT", nullptr)
ST_ENTITY_DEFINE(ST_CCDesDateTimeAssNode, st_entity_factory(), "CC_DESIGN_DATE_AND_TIME_ASSIGNMENT", "CDDATA", nullptr)
ST_ENTITY_DEFINE(ST_CCDesignApprovalNode, st_entity_factory(), "CC_DESIGN_APPROVAL", "CCDSAP", nullptr)
ST_ENTITY_DEFINE(ST_CCDesPerOrgAssNode, st_entity_factory(), "CC_DESIGN_PERSON_AND_ORGANIZATION_ASSIGNMENT",
                 "CDPAOA", nullptr)
ST_ENTITY_DEFINE(ST_CCDesignSecClassNode, st_entity_factory(), "CC_DESIGN_SECURITY_CLASSIFICATION", "CDSC", nullptr)
ST_ENTITY_DEFINE(ST_CoordUnivTimeOffsetNode, st_entity_factory(), "COORDINATED_UNIVERSAL_TIME_OFFSET", "CUTO", nullptr)
ST_ENTITY_DEFINE(ST_DateAndTimeNode, st_entity_factory(), "DATE_AND_TIME", "DTANTM", nullptr)
ST_ENTITY_DEFINE(ST_DateTimeRoleNode, st_entity_factory(), "DATE_TIME_ROLE", "DTTMRL", nullptr)
ST_ENTITY_DEFINE(ST_DesignContextNode, st_entity_factory(), "DESIGN_CONTEXT", "DSGCNT", nullptr)

void st_admin_open(BL_OStream& out, ST_NodeChart& chart, ST_RecNode& node, const FH_CatDesc& desc)
{
    node.ST_RecNode::write(out, chart);
    out << " " << desc.primary_name() << " (";
}

void st_admin_close(BL_OStream& out)
{
    out << " ) ;\n";
}

namespace {

// ", #ref" or " #ref" for the first value.
void write_refs(BL_OStream& out, const ST_NodeChart& chart, std::initializer_list<const ST_RecNode*> refs)
{
    bool first = true;
    for (const ST_RecNode* ref : refs) {
        if (!first)
            out << ",";
        st_write_ref(out, chart, ref);
        first = false;
    }
}

}  // namespace

void ST_AppContextNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    st_admin_open(out, chart, *this, descriptor());
    out << " 'CONFIGURATION CONTROLLED 3D DESIGNS OF MECHANICAL PARTS AND ASSEMBLIES'";
    st_admin_close(out);
}

void ST_AppProtDefinitionNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    st_admin_open(out, chart, *this, descriptor());
    out << " 'international standard', 'config_control_design', 1994,";
    st_write_ref(out, chart, application);
    st_admin_close(out);
}

void ST_ApprovalNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    st_admin_open(out, chart, *this, descriptor());
    st_write_ref(out, chart, status);
    out << ", 'SOLID MODEL'";
    st_admin_close(out);
}

void ST_ApprovalDateTimeNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    st_admin_open(out, chart, *this, descriptor());
    write_refs(out, chart, {date_time, dated_approval});
    st_admin_close(out);
}

void ST_ApprovalPersonOrgNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    st_admin_open(out, chart, *this, descriptor());
    write_refs(out, chart, {person_organization, authorized_approval, role});
    st_admin_close(out);
}

void ST_ApprovalRoleNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    st_admin_open(out, chart, *this, descriptor());
    out << " 'APPROVER'";
    st_admin_close(out);
}

void ST_ApprovalStatusNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    st_admin_open(out, chart, *this, descriptor());
    out << " 'approved'";
    st_admin_close(out);
}

void ST_CalendarDateNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    const st_local_moment now = st_local_now();
    st_admin_open(out, chart, *this, descriptor());
    out << " " << now.year << ", " << now.day << ", " << now.month;
    st_admin_close(out);
}

void ST_CCDesDateTimeAssNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    st_admin_open(out, chart, *this, descriptor());
    write_refs(out, chart, {assigned_date_and_time, role});
    out << ", (";
    if (product_definition)
        write_refs(out, chart, {product_definition});
    else if (security_classification)
        write_refs(out, chart, {security_classification});
    out << " )";
    st_admin_close(out);
}

void ST_CCDesignApprovalNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    st_admin_open(out, chart, *this, descriptor());
    write_refs(out, chart, {assigned_approval});
    out << ", (";
    if (item2 && item3)
        write_refs(out, chart, {item1, item2, item3});
    else
        write_refs(out, chart, {item1});
    out << " )";
    st_admin_close(out);
}

void ST_CCDesPerOrgAssNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    st_admin_open(out, chart, *this, descriptor());
    write_refs(out, chart, {assigned_person_and_organization, role});
    out << ", (";
    if (formation && product_definition)
        write_refs(out, chart, {formation, product_definition});
    else if (formation)
        write_refs(out, chart, {formation});
    else if (security_classification)
        write_refs(out, chart, {security_classification});
    else if (product)
        write_refs(out, chart, {product});
    out << " )";
    st_admin_close(out);
}

void ST_CCDesignSecClassNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    st_admin_open(out, chart, *this, descriptor());
    write_refs(out, chart, {assigned_security_classification});
    out << ", (";
    write_refs(out, chart, {formation ? formation : assembly_usage});
    out << " )";
    st_admin_close(out);
}

void st_write_utc_offset(BL_OStream& out, long seconds_west)
{
    const long hours = std::labs(seconds_west / 3600);
    const long minutes = (std::labs(seconds_west) - 3600 * hours) / 60;
    out << " " << hours << ", " << minutes << ", " << (seconds_west <= 0 ? ".AHEAD." : ".BEHIND.");
}

void ST_CoordUnivTimeOffsetNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    const st_local_moment now = st_local_now();
    st_admin_open(out, chart, *this, descriptor());
    st_write_utc_offset(out, now.seconds_west);
    st_admin_close(out);
}

void ST_DateAndTimeNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    st_admin_open(out, chart, *this, descriptor());
    write_refs(out, chart, {date_component, time_component});
    st_admin_close(out);
}

void ST_DateTimeRoleNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    st_admin_open(out, chart, *this, descriptor());
    st_write_string(out, role_name);
    st_admin_close(out);
}

void ST_DesignContextNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    st_admin_open(out, chart, *this, descriptor());
    out << " 'PRELIMINARY DESIGN',";
    st_write_ref(out, chart, frame_of_reference);
    out << ", 'design'";
    st_admin_close(out);
}
