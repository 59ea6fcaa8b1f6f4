#pragma once
// Assembly usage on export: the NEXT_ASSEMBLY_USAGE_OCCURRENCE that relates an
// assembly's product definition to a component's, with its own security
// classification, approval, dates, person and roles.

#include "entities/st_admindata.h"

class ST_NextAssUsageOccNode : public ST_AdminRecNode {
    ST_ADMIN_RECORD(ST_NextAssUsageOccNode)
    ST_TAKES_KEPT
    // The assembly's product definition.
    virtual ST_RecNode* definition_record() { return relating; }
    ST_RecNode* relating = nullptr;  // PRODUCT_DEFINITION of the assembly
    ST_RecNode* related = nullptr;   // PRODUCT_DEFINITION of the component
};

// The process-wide number of NEXT_ASSEMBLY_USAGE_OCCURRENCE records written so
// far (each write takes the next; never reset).
int st_occurrences_written();

// The product definition a representation's definition_shape stands for;
// null when the representation has none.
ST_RecNode* st_product_definition_of(const ST_RecNode* representation);

// The usage records of one component occurrence: the assembly's representation
// (its administration set built) and the component's MAPPED_ITEM in it.
// Twenty-five new records; answers the occurrence.
ST_NextAssUsageOccNode* build_assembly_usage(ST_NodeChart& chart, ST_RecNode* assembly, ST_RecNode* item);
