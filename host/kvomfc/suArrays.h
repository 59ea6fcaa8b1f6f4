#pragma once
// The host's pointer collections: MFC's arrays and list with the membership
// helpers the modules use. None owns its elements.

#include "afx.h"
#include "kvomfc_api.h"

class KVOMFC_API suPtrArray : public CPtrArray {
public:
    // Nonzero when p is an element.
    int isIn(const void* p) const;
};

class KVOMFC_API suObArray : public CObArray {
public:
    // Adds p unless it is already an element; answers its index.
    int addUnique(CObject* p);
    // Removes every occurrence of p; answers nonzero when there was one.
    int remove(const CObject* p);
    int find(const CObject* p) const;
};

class KVOMFC_API suObList : public CObList {
public:
    suObList() = default;
    // Out of line: the list's virtual table lives in this library only.
    ~suObList() override;
    // Adds p at the tail unless it is already an element; nonzero when added.
    int addUnique(CObject* p);
};
