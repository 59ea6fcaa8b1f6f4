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

// The end of a run: on success the terms are told, on failure every member
// is restored; the terms of the active, variable and inequality lists go
// (the objective list stays) and the numbering is released.
inline void end_run(numeric_subsystem& s, int result)
{
    if (result == 1) {
        s.commit_terms();
    } else {
        for (numeric_geometry_entry& e : s.members)
            if (e.node)
                e.node->reset_geometry_transform();
    }
    for (term_list* list : {&s.active_terms, &s.variable_terms, &s.inequality_terms})
        while (node_link* t = list->first())
            t->remove_and_delete();
    s.release_numbering();
}

}  // namespace newton_terms
