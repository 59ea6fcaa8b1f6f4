#pragma once
// The mark test at each step of a graph walk: with a filter the node is
// entered once (its mark set, then the filter asked); without one the walk
// is an unmarking walk that goes on only where the bits are still set.

#include "containers/node_link.h"
#include "model/traversal_filter.h"

#include <cstdint>

template <class Visit>
int enter_walk(node_link& node, traversal_filter* filter, std::uint32_t bits, Visit visit)
{
    if (!filter) {
        if (!bits || (node.marks & bits) == 0)
            return 0;
        node.marks &= ~bits;
        return 1;
    }
    std::uint32_t bit = filter->mark.bit();
    if (!bit || (node.marks & bit))
        return 0;
    node.marks |= bit;
    if (filter->noted)
        filter->noted->push_back(&node);
    return visit() ? 1 : 0;
}
