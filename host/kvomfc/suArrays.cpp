/*
 * Searches the host's pointer collections from end to end by address, and builds the adds that
 * skip an element already present on those searches.
 */
#include "suArrays.h"

int suPtrArray::isIn(const void* p) const
{
    for (int i = 0; i < GetSize(); ++i)
        if (GetAt(i) == p)
            return 1;
    return 0;
}

int suObArray::find(const CObject* p) const
{
    for (int i = 0; i < GetSize(); ++i)
        if (GetAt(i) == p)
            return i;
    return -1;
}

int suObArray::addUnique(CObject* p)
{
    int at = find(p);
    return at >= 0 ? at : Add(p);
}

int suObArray::remove(const CObject* p)
{
    int removed = 0;
    // Runs from the last index down: RemoveAt shifts later elements forward, so an upward pass
    // would skip the second of two adjacent matches.
    for (int i = GetSize() - 1; i >= 0; --i)
        if (GetAt(i) == p) {
            RemoveAt(i);
            removed = 1;
        }
    return removed;
}

suObList::~suObList() = default;

int suObList::addUnique(CObject* p)
{
    if (Find(p))
        return 0;
    AddTail(p);
    return 1;
}
