/*
 * Answers both searches with a constant: neither reads its arguments, and the chain search leaves
 * its five output references as the caller set them.
 */
#include "numeric/terms/constraint_term_interim.h"

#include "interface/zem_codes.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "model/d_node.h"
#include "numeric/terms/constraint_term.h"

g_node* interim_collinear_line(numeric_subsystem&, d_node*) { return nullptr; }

int interim_tangent_chain(numeric_subsystem&, g_node*, d_node*, g_node*&, g_node*&, d_node*&, d_node*&, d_node*&)
{
    return 0;
}
