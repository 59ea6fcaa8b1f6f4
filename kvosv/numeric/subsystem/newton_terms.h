#pragma once
// Walks over the term lists of a numeric subsystem, shared by the Newton run
// and its steps.

#include "model/g_node.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"

#include <vector>

namespace newton_terms {

template <class F>
void for_each_term(const term_list& list, F f)
{
    list.for_each([&](node_link* n) { f(static_cast<constraint_term*>(n)); });
}

// The terms of a list as they stand, for walks that move terms between lists.
inline std::vector<constraint_term*> terms_of(const term_list& list)
{
    std::vector<constraint_term*> out;
    for_each_term(list, [&](constraint_term* t) { out.push_back(t); });
    return out;
}

// The rows a term adds; an inactive term (row count -1) adds none.
inline int term_rows(const constraint_term* t) { return t->row_count > 0 ? t->row_count : 0; }

inline int is_geometry_node(const g_node* g) { return g && !g->is_not_geometry(); }

}  // namespace newton_terms
