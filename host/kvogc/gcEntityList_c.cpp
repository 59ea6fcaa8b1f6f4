/*
 * Finds, adds once and removes entities by comparing addresses in a linear search, which keeps the
 * remaining order.
 */
#include "gcEntityList_c.h"

#include <algorithm>

int gcEntityList_c::addUnique(gcEnt_w* e)
{
    if (isIn(e))
        return 0;
    m_items.push_back(e);
    return 1;
}

int gcEntityList_c::isIn(const gcEnt_w* e) const
{
    return std::find(m_items.begin(), m_items.end(), e) != m_items.end() ? 1 : 0;
}

int gcEntityList_c::isIntersect(const gcEntityList_c& other) const
{
    for (gcEnt_w* e : m_items)
        if (other.isIn(e))
            return 1;
    return 0;
}

int gcEntityList_c::remove(const gcEnt_w* e)
{
    auto it = std::find(m_items.begin(), m_items.end(), e);
    if (it == m_items.end())
        return 0;
    // Only the first occurrence goes; add() may have stored others.
    m_items.erase(it);
    return 1;
}
