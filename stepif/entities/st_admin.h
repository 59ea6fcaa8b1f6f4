#pragma once
// The AP203 administrative records: application and design contexts, the
// protocol definition, approvals, dates and times and the four CC_DESIGN
// assignments. They exist for writing: the export builders set their
// references, the writers supply every fixed text, and dates and times are
// taken from the local clock when a record is written. Read back, a record
// keeps only its quoted first attribute as its name.

#include "entities/st_nodechart.h"
#include "entities/st_recnode.h"

// The record head "#n = NAME (" of the administrative and product records.
void st_admin_open(BL_OStream& out, ST_NodeChart& chart, ST_RecNode& node, const FH_CatDesc& desc);
// " ) ;" and the line end.
void st_admin_close(BL_OStream& out);

// Declares an administrative record class: the entity pattern, the base read
// and its own write.
#define ST_ADMIN_RECORD(cls)                                              \
    ST_ENTITY_CLASS(cls)                                                  \
public:                                                                   \
    int read(ST_StrToken& token, ST_NodeChart& chart) override            \
    {                                                                     \
        return ST_RecNode::read(token, chart);                            \
    }                                                                     \
    void write(BL_OStream& out, ST_NodeChart& chart) override;

class ST_AppContextNode : public ST_RecNode {
    ST_ADMIN_RECORD(ST_AppContextNode)
};

class ST_AppProtDefinitionNode : public ST_RecNode {
    ST_ADMIN_RECORD(ST_AppProtDefinitionNode)
    ST_RecNode* application = nullptr;  // APPLICATION_CONTEXT
};

class ST_ApprovalNode : public ST_RecNode {
    ST_ADMIN_RECORD(ST_ApprovalNode)
    ST_RecNode* status = nullptr;  // APPROVAL_STATUS
};

class ST_ApprovalDateTimeNode : public ST_RecNode {
    ST_ADMIN_RECORD(ST_ApprovalDateTimeNode)
    ST_RecNode* date_time = nullptr;       // DATE_AND_TIME
    ST_RecNode* dated_approval = nullptr;  // APPROVAL
};

class ST_ApprovalPersonOrgNode : public ST_RecNode {
    ST_ADMIN_RECORD(ST_ApprovalPersonOrgNode)
    ST_RecNode* person_organization = nullptr;  // PERSON_AND_ORGANIZATION
    ST_RecNode* authorized_approval = nullptr;  // APPROVAL
    ST_RecNode* role = nullptr;                 // APPROVAL_ROLE
};

class ST_ApprovalRoleNode : public ST_RecNode {
    ST_ADMIN_RECORD(ST_ApprovalRoleNode)
};

class ST_ApprovalStatusNode : public ST_RecNode {
    ST_ADMIN_RECORD(ST_ApprovalStatusNode)
};

// The local date at the moment of writing: year, day of the month, month.
class ST_CalendarDateNode : public ST_RecNode {
    ST_ADMIN_RECORD(ST_CalendarDateNode)
};

// Lists the product definition when set, else the security classification,
// else nothing.
class ST_CCDesDateTimeAssNode : public ST_RecNode {
    ST_ADMIN_RECORD(ST_CCDesDateTimeAssNode)
    ST_RecNode* assigned_date_and_time = nullptr;  // DATE_AND_TIME
    ST_RecNode* role = nullptr;                    // DATE_TIME_ROLE
    ST_RecNode* product_definition = nullptr;
    ST_RecNode* security_classification = nullptr;
};

// Lists the first item always; the second and third only when both are set.
class ST_CCDesignApprovalNode : public ST_RecNode {
    ST_ADMIN_RECORD(ST_CCDesignApprovalNode)
    ST_RecNode* assigned_approval = nullptr;  // APPROVAL
    ST_RecNode* item1 = nullptr;
    ST_RecNode* item2 = nullptr;
    ST_RecNode* item3 = nullptr;
};

// Lists formation and product definition when both are set; else the first set
// of formation, security classification and product; else nothing.
class ST_CCDesPerOrgAssNode : public ST_RecNode {
    ST_ADMIN_RECORD(ST_CCDesPerOrgAssNode)
    ST_RecNode* assigned_person_and_organization = nullptr;  // PERSON_AND_ORGANIZATION
    ST_RecNode* role = nullptr;                              // PERSON_AND_ORGANIZATION_ROLE
    ST_RecNode* formation = nullptr;
    ST_RecNode* product_definition = nullptr;
    ST_RecNode* security_classification = nullptr;
    ST_RecNode* product = nullptr;
};

// Lists the formation when set, else the assembly usage occurrence.
class ST_CCDesignSecClassNode : public ST_RecNode {
    ST_ADMIN_RECORD(ST_CCDesignSecClassNode)
    ST_RecNode* assigned_security_classification = nullptr;  // SECURITY_CLASSIFICATION
    ST_RecNode* formation = nullptr;
    ST_RecNode* assembly_usage = nullptr;
};

// The offset of the local time from UTC at the moment of writing.
class ST_CoordUnivTimeOffsetNode : public ST_RecNode {
    ST_ADMIN_RECORD(ST_CoordUnivTimeOffsetNode)
};

class ST_DateAndTimeNode : public ST_RecNode {
    ST_ADMIN_RECORD(ST_DateAndTimeNode)
    ST_RecNode* date_component = nullptr;  // CALENDAR_DATE
    ST_RecNode* time_component = nullptr;  // LOCAL_TIME
};

class ST_DateTimeRoleNode : public ST_RecNode {
    ST_ADMIN_RECORD(ST_DateTimeRoleNode)
    BL_String role_name{""};
};

class ST_DesignContextNode : public ST_RecNode {
    ST_ADMIN_RECORD(ST_DesignContextNode)
    ST_RecNode* frame_of_reference = nullptr;  // APPLICATION_CONTEXT
};

// The UTC offset text " h, m, .AHEAD." of a moment seconds_west of UTC.
void st_write_utc_offset(BL_OStream& out, long seconds_west);
