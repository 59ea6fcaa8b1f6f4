#pragma once
// The mark test at each step of a graph walk: with a filter the node is
// entered once (its mark set, then the filter asked); without one the walk
// is an unmarking walk that goes on only where the bits are still set.

#include "containers/node_link.h"
#include "model/traversal_filter.h"

#include <cstdint>

// Whether a node would take the walk in: every kind's begin_walk turns away a
// node the walk has marked (with a filter) or whose bits are clear (an
// unmarking walk), before anything else. A step that asks before it hands a
// node out saves the walk a round for a node it would turn away.
inline bool walk_may_enter(const node_link& node, const traversal_filter* filter, std::uint32_t bits)
{
    if (filter) {
        const std::uint32_t bit = filter->mark.bit();
        return bit && !(node.marks & bit);
    }
    return bits && (node.marks & bits);
}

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
