#include "model/chirality.h"

#include "interface/zem_codes.h"
#include "model/d_node.h"

chirality_record::chirality_record(d_node* constraint_, g_node* node_, node_list* list)
    : node_link(list, nullptr), constraint(constraint_), node(node_)
{
}

int is_valued_d_type(int d_type)
{
    switch (d_type) {
    case 0:
    case 1:
    case 3:
    case 8:
    case 10:
    case 11:
    case 18:
        return 1;
    default:
        return 0;
    }
}

int chirality_record::applies()
{
    if (!constraint)
        return 0;
    if (node)
        return interim_circle_end_test();
    return constraint->status > 4 && is_valued_d_type(constraint->d_type) && constraint->d_type != ZEM_ANGLE &&
                   !constraint->variable()
               ? 1
               : 0;
}
