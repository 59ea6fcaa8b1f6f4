#pragma once
// The kernel's list of entities (faces, edges, ...), in the order added.

#include "kvogc_api.h"

#include <cstddef>
#include <vector>

class gcEnt_w;

class KVOGC_API gcEntityList_c {
public:
    int count() const { return static_cast<int>(m_items.size()); }
    gcEnt_w* get(int i) const { return m_items.at(static_cast<size_t>(i)); }
    gcEnt_w* operator[](int i) const { return get(i); }
    void add(gcEnt_w* e) { m_items.push_back(e); }
    // Adds e unless it is there already; nonzero when added.
    int addUnique(gcEnt_w* e);
    int isIn(const gcEnt_w* e) const;
    // Nonzero when the two lists share an entity.
    int isIntersect(const gcEntityList_c& other) const;
    int remove(const gcEnt_w* e);
    void clear() { m_items.clear(); }
    const std::vector<gcEnt_w*>& items() const { return m_items; }

private:
    std::vector<gcEnt_w*> m_items;
};
