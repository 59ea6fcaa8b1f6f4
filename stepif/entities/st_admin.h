#pragma once
// The AP203 administrative records: application and design contexts, the
// protocol definition, approvals, dates and times and the four CC_DESIGN
// assignments. The export builders set their references and the writers
// supply every fixed text; dates and times are taken from the local clock
// when a record is written. A record read from a file keeps its quoted first
// attribute as its name and every attribute as read (st_kept_attributes):
// written back, it gives the file's texts and references, not the fixed ones.

#include "entities/st_nodechart.h"
#include "entities/st_recnode.h"

#include <string>
#include <vector>

// The attributes of a record read from a file, kept so that the record is
// written back as it was read: texts as read (outside quoted strings, blanks
// and comments dropped), references as the records they name, written with
// the numbers those records have when written.
class st_kept_attributes {
public:
    // Keeps the attributes of the record body "( ... )" at the token's read
    // position (the token is left as it is). A reference to a record that is
    // not defined posts BL_ENTITY_NOT_SUPPORTED, like every record reader; one
    // to a record of an entity without class is kept as "$", and the chart
    // notes that the owner (the record read) leaves it out. A body that does
    // not close posts BL_PARSE_ERROR.
    void read(const ST_StrToken& token, ST_NodeChart& chart, const ST_RecNode* owner = nullptr);
    // Whether the record was read.
    bool is_kept() const { return kept_; }
    // The number of attributes read.
    int count() const { return static_cast<int>(attributes_.size()); }
    // The record attribute i names: the first reference of the attribute
    // (of its list, for a list); null for none, "$" or i out of range.
    ST_RecNode* ref(int i) const;
    // The text of attribute i when it is a quoted string; else a null string.
    BL_String string(int i) const;
    // The same, empty when attribute i is no quoted string.
    BL_String text(int i) const;
    // " ( " the first max_attributes attributes (all for -1) " )".
    void write(BL_OStream& out, const ST_NodeChart& chart, int max_attributes = -1) const;

private:
    // A piece of an attribute: a text, or a reference (ref, or null for a
    // record without class).
    struct piece {
        std::string text;
        bool is_ref = false;
        ST_RecNode* ref = nullptr;
    };
    std::vector<std::vector<piece>> attributes_;
    bool kept_ = false;
};

// The record head "#n = NAME (" of the administrative and product records.
void st_admin_open(BL_OStream& out, ST_NodeChart& chart, ST_RecNode& node, const FH_CatDesc& desc);
// " ) ;" and the line end.
void st_admin_close(BL_OStream& out);

// The base of the administrative and product records: the base read, and the
// attributes kept when read.
class ST_AdminRecNode : public ST_RecNode {
public:
    // The attributes kept, the base read (the quoted first attribute becomes
    // the name), then take_kept.
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    st_kept_attributes kept;

protected:
    // Sets the record's references and texts from the kept attributes (after
    // a read). The item fields of the CC_DESIGN assignments stay null: their
    // lists are written from the kept attributes.
    virtual void take_kept() {}
    // For a record that was read: "#n = NAME", the kept attributes (the first
    // max_attributes of them, all for -1) and " ;"; answers whether it wrote.
    bool write_kept(BL_OStream& out, ST_NodeChart& chart, const FH_CatDesc& desc, int max_attributes = -1);
};

// Declares an administrative record class: the entity pattern and its own write.
#define ST_ADMIN_RECORD(cls)                                              \
    ST_ENTITY_CLASS(cls)                                                  \
public:                                                                   \
    void write(BL_OStream& out, ST_NodeChart& chart) override;

// Declares take_kept for a record class that sets fields from what it read.
#define ST_TAKES_KEPT \
protected:            \
    void take_kept() override; \
\
public:

class ST_AppContextNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_AppContextNode)
};

class ST_AppProtDefinitionNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_AppProtDefinitionNode)
    ST_TAKES_KEPT
    ST_RecNode* application = nullptr;  // APPLICATION_CONTEXT
};

class ST_ApprovalNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_ApprovalNode)
    ST_TAKES_KEPT
    ST_RecNode* status = nullptr;  // APPROVAL_STATUS
};

class ST_ApprovalDateTimeNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_ApprovalDateTimeNode)
    ST_TAKES_KEPT
    ST_RecNode* date_time = nullptr;       // DATE_AND_TIME
    ST_RecNode* dated_approval = nullptr;  // APPROVAL
};

class ST_ApprovalPersonOrgNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_ApprovalPersonOrgNode)
    ST_TAKES_KEPT
    ST_RecNode* person_organization = nullptr;  // PERSON_AND_ORGANIZATION
    ST_RecNode* authorized_approval = nullptr;  // APPROVAL
    ST_RecNode* role = nullptr;                 // APPROVAL_ROLE
};

class ST_ApprovalRoleNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_ApprovalRoleNode)
};

class ST_ApprovalStatusNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_ApprovalStatusNode)
};

// The local date at the moment of writing: year, day of the month, month.
class ST_CalendarDateNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_CalendarDateNode)
};

// Lists the product definition when set, else the security classification,
// else nothing.
class ST_CCDesDateTimeAssNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_CCDesDateTimeAssNode)
    ST_TAKES_KEPT
    ST_RecNode* assigned_date_and_time = nullptr;  // DATE_AND_TIME
    ST_RecNode* role = nullptr;                    // DATE_TIME_ROLE
    ST_RecNode* product_definition = nullptr;
    ST_RecNode* security_classification = nullptr;
};

// Lists the first item always; the second and third only when both are set.
class ST_CCDesignApprovalNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_CCDesignApprovalNode)
    ST_TAKES_KEPT
    ST_RecNode* assigned_approval = nullptr;  // APPROVAL
    ST_RecNode* item1 = nullptr;
    ST_RecNode* item2 = nullptr;
    ST_RecNode* item3 = nullptr;
};

// Lists formation and product definition when both are set; else the first set
// of formation, security classification and product; else nothing.
class ST_CCDesPerOrgAssNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_CCDesPerOrgAssNode)
    ST_TAKES_KEPT
    ST_RecNode* assigned_person_and_organization = nullptr;  // PERSON_AND_ORGANIZATION
    ST_RecNode* role = nullptr;                              // PERSON_AND_ORGANIZATION_ROLE
    ST_RecNode* formation = nullptr;
    ST_RecNode* product_definition = nullptr;
    ST_RecNode* security_classification = nullptr;
    ST_RecNode* product = nullptr;
};

// Lists the formation when set, else the assembly usage occurrence.
class ST_CCDesignSecClassNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_CCDesignSecClassNode)
    ST_TAKES_KEPT
    ST_RecNode* assigned_security_classification = nullptr;  // SECURITY_CLASSIFICATION
    ST_RecNode* formation = nullptr;
    ST_RecNode* assembly_usage = nullptr;
};

// The offset of the local time from UTC at the moment of writing.
class ST_CoordUnivTimeOffsetNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_CoordUnivTimeOffsetNode)
};

class ST_DateAndTimeNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_DateAndTimeNode)
    ST_TAKES_KEPT
    ST_RecNode* date_component = nullptr;  // CALENDAR_DATE
    ST_RecNode* time_component = nullptr;  // LOCAL_TIME
};

class ST_DateTimeRoleNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_DateTimeRoleNode)
    ST_TAKES_KEPT
    BL_String role_name{""};
};

class ST_DesignContextNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_DesignContextNode)
    ST_TAKES_KEPT
    ST_RecNode* frame_of_reference = nullptr;  // APPLICATION_CONTEXT
};

// The UTC offset text " h, m, .AHEAD." of a moment seconds_west of UTC.
void st_write_utc_offset(BL_OStream& out, long seconds_west);
