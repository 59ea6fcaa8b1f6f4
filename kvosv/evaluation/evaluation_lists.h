#pragma once
// Small list helpers of the evaluation driver and the resolving pass.

#include "containers/node_link.h"

namespace evaluation {

// Moves n to the back of to.
inline void move_to_back(node_link* n, node_list& to) { n->move_to_list(&to, to.first()); }

// Moves every node of from to the back of to, keeping their order.
inline void append_all(node_list& from, node_list& to)
{
    while (node_link* n = from.first())
        move_to_back(n, to);
}

// Calls f(node) for every node of list in order; f may unlink the node.
template <class T, class F>
void for_each_as(const node_list& list, F f)
{
    list.for_each([&](node_link* n) { f(static_cast<T*>(n)); });
}

}  // namespace evaluation
