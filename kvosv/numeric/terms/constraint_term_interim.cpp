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

int interim_symmetry_edges(d_node* edge, d_node* out[3])
{
    out[0] = edge;
    out[1] = out[2] = nullptr;
    return 1;
}

int interim_symmetry_row_is_angular(const d_node*, int) { return 0; }
