#pragma once
// CObject and its class records: a class name, a schema, the base class and,
// for classes that support dynamic creation, a creation function. Records
// register themselves by name so that an object can be made from its class name.

#include "afx_types.h"

class CArchive;
class CObject;

struct KVOAFX_API CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
    static CRuntimeClass* FromName(const char* name);
};

// Adds a class record to the by-name table (done by IMPLEMENT_DYNAMIC and
// friends) for as long as the module that holds it is loaded: unloading a
// module takes its records out again.
struct KVOAFX_API AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass* record);
    ~AFX_CLASSINIT();
    AFX_CLASSINIT(const AFX_CLASSINIT&) = delete;
    AFX_CLASSINIT& operator=(const AFX_CLASSINIT&) = delete;
    CRuntimeClass* m_record;
};

class KVOAFX_API CObject {
public:
    virtual ~CObject() = default;
    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* record) const;
    // Writes or reads the object's own fields; the base has none.
    virtual void Serialize(CArchive& ar);

    static CRuntimeClass classCObject;

protected:
    CObject() = default;
};

#define RUNTIME_CLASS(name) (&name::class##name)

#define DECLARE_DYNAMIC(name)                                     \
public:                                                           \
    static CRuntimeClass class##name;                             \
    static CRuntimeClass* GetThisClass() { return &class##name; } \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(name) \
    DECLARE_DYNAMIC(name)       \
    static CObject* CreateObject();

// A class whose objects are stored in archives and made again by class when
// loaded (its record carries a schema).
#define DECLARE_SERIAL(name) DECLARE_DYNCREATE(name)

// The same for a class of a shared library that exports its class record
// (and the members the record brings) but not the class as a whole: `api` is
// the library's export macro.
#define DECLARE_DYNAMIC_API(name, api)                            \
public:                                                           \
    api static CRuntimeClass class##name;                         \
    static CRuntimeClass* GetThisClass() { return &class##name; } \
    api CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_SERIAL_API(name, api) \
    DECLARE_DYNAMIC_API(name, api)    \
    api static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS(name, base, schema, create)                                   \
    CRuntimeClass name::class##name = {#name, static_cast<int>(sizeof(name)), schema, create, \
                                       RUNTIME_CLASS(base)};                                 \
    static AFX_CLASSINIT init_##name(&name::class##name);                                    \
    CRuntimeClass* name::GetRuntimeClass() const { return RUNTIME_CLASS(name); }

#define IMPLEMENT_DYNAMIC(name, base) IMPLEMENT_RUNTIMECLASS(name, base, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(name, base)                   \
    CObject* name::CreateObject() { return new name; }    \
    IMPLEMENT_RUNTIMECLASS(name, base, 0xFFFF, name::CreateObject)

// The schema's high bit (VERSIONABLE_SCHEMA) marks a record whose objects
// keep their own version inside the record.
#define VERSIONABLE_SCHEMA 0x80000000u

#define IMPLEMENT_SERIAL(name, base, schema)              \
    CObject* name::CreateObject() { return new name; }    \
    IMPLEMENT_RUNTIMECLASS(name, base, schema, name::CreateObject)
