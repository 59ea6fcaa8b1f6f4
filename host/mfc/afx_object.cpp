/*
 * Keeps the table of class records and answers questions of class identity. Each AFX_CLASSINIT
 * adds its record when constructed and removes it when destroyed. FromName searches that table,
 * while IsKindOf starts at the record of the object's dynamic class and follows the base pointers.
 */
#include "afx_object.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
// Kept to the end of the process: modules unloaded at exit take their records
// out after this library's own statics are gone.
std::vector<CRuntimeClass*>& class_table()
{
    static auto* table = new std::vector<CRuntimeClass*>;
    return *table;
}
}  // namespace

// The null creation function makes CreateObject answer null for this record.
CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr,
                                       nullptr};
static AFX_CLASSINIT init_CObject(&CObject::classCObject);

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* record) : m_record(record)
{
    class_table().push_back(record);
}

AFX_CLASSINIT::~AFX_CLASSINIT()
{
    std::vector<CRuntimeClass*>& table = class_table();
    table.erase(std::remove(table.begin(), table.end(), m_record), table.end());
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // The walk starts at the record itself, so a class counts as derived from itself.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base)
            return TRUE;
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(const char* name)
{
    // When two records share a name, the one registered first is found.
    for (CRuntimeClass* c : class_table())
        if (std::strcmp(c->m_lpszClassName, name) == 0)
            return c;
    return nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

BOOL CObject::IsKindOf(const CRuntimeClass* record) const
{
    return GetRuntimeClass()->IsDerivedFrom(record);
}

void CObject::Serialize(CArchive&) {}
