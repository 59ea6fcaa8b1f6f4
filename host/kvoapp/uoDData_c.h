#pragma once
// The host's edit record: the data a page edits in the place of a feature,
// which a command then applies.

#include "afx.h"
#include "kvoapp_api.h"

class KVOAPP_API uoDData_c : public CObject {
    DECLARE_DYNAMIC(uoDData_c)
public:
    // The owner is accepted and unused (edit records of the modules have none).
    explicit uoDData_c(CObject* owner = nullptr) : m_owner(owner) {}
    ~uoDData_c() override;
    CObject* owner() const { return m_owner; }

private:
    CObject* m_owner;
};
