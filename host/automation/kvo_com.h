#pragma once
// The automation basics: result codes, interface ids, IUnknown and IDispatch,
// automation strings (BSTR, UTF-16 with a length prefix), the running-object
// table and the ProgID registry through which objects are found or created.

#include "win32_types.h"

#include <atomic>
#include <string>

#define KVOAUTO_API __attribute__((visibility("default")))

typedef int32_t HRESULT;
typedef uint32_t ULONG;
#define S_OK static_cast<HRESULT>(0)
#define S_FALSE static_cast<HRESULT>(1)
#define E_NOTIMPL static_cast<HRESULT>(0x80004001u)
#define E_NOINTERFACE static_cast<HRESULT>(0x80004002u)
#define E_POINTER static_cast<HRESULT>(0x80004003u)
#define E_FAIL static_cast<HRESULT>(0x80004005u)
#define E_OUTOFMEMORY static_cast<HRESULT>(0x8007000Eu)
#define CO_E_CLASSSTRING static_cast<HRESULT>(0x800401F3u)
#define REGDB_E_CLASSNOTREG static_cast<HRESULT>(0x80040154u)
#define MK_E_UNAVAILABLE static_cast<HRESULT>(0x800401E3u)
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b)
{
    return !(a == b);
}

constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

typedef char16_t OLECHAR;
typedef OLECHAR* BSTR;
typedef short VARIANT_BOOL;
#define VARIANT_TRUE static_cast<VARIANT_BOOL>(-1)
#define VARIANT_FALSE static_cast<VARIANT_BOOL>(0)

struct IUnknown {
    virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// Late binding is not used by the modules; the four entries keep the
// interfaces' table layout of a dual interface.
struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, DWORD locale, void** info) = 0;
    virtual HRESULT GetIDsOfNames(const IID& iid, OLECHAR** names, UINT count, DWORD locale, LONG* ids) = 0;
    virtual HRESULT Invoke(LONG id, const IID& iid, DWORD locale, WORD flags, void* params, void* result,
                           void* exception, UINT* argError) = 0;

protected:
    ~IDispatch() = default;
};

// Reference counting and IUnknown/IDispatch for an object implementing
// interface I (which names its id as I::iid); deleted at the last Release.
template <class I>
class KvoDispatchObject : public I {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == I::iid) {
            *out = static_cast<I*>(this);
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, DWORD, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, OLECHAR**, UINT, DWORD, LONG*) override { return E_NOTIMPL; }
    HRESULT Invoke(LONG, const IID&, DWORD, WORD, void*, void*, void*, UINT*) override { return E_NOTIMPL; }

    ULONG references() const { return m_refs; }

protected:
    virtual ~KvoDispatchObject() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

// Automation strings.
KVOAUTO_API BSTR SysAllocString(const OLECHAR* text);
KVOAUTO_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
KVOAUTO_API void SysFreeString(BSTR text);
KVOAUTO_API UINT SysStringLen(BSTR text);
// 8-bit text is taken as UTF-8.
KVOAUTO_API BSTR KvoSysAllocStringFromText(const char* text);
KVOAUTO_API std::string KvoTextFromOle(const OLECHAR* text);

// ProgIDs and the objects they create.
typedef IUnknown* (*KvoCreateObjectProc)();
KVOAUTO_API HRESULT KvoRegisterProgID(const OLECHAR* progId, const CLSID& clsid, KvoCreateObjectProc create);
KVOAUTO_API void KvoRevokeProgID(const OLECHAR* progId);
KVOAUTO_API HRESULT CLSIDFromProgID(const OLECHAR* progId, CLSID* clsid);
// A new object of a registered class (reference taken for the caller).
KVOAUTO_API HRESULT KvoCreateInstance(const CLSID& clsid, const IID& iid, void** out);

// The running-object table: the host registers its application object; others
// find it by class id. Registration holds a reference until revoked.
#define ACTIVEOBJECT_STRONG 0x0u
KVOAUTO_API HRESULT RegisterActiveObject(IUnknown* object, const CLSID& clsid, DWORD flags, DWORD* cookie);
KVOAUTO_API HRESULT RevokeActiveObject(DWORD cookie, void* reserved);
KVOAUTO_API HRESULT GetActiveObject(const CLSID& clsid, void* reserved, IUnknown** out);

class COleException {
public:
    explicit COleException(HRESULT sc) : m_sc(sc) {}
    void Delete() { delete this; }
    HRESULT m_sc;
};

// MFC's dispatch driver: holds one IDispatch of an object made by ProgID.
class KVOAUTO_API COleDispatchDriver {
public:
    COleDispatchDriver() = default;
    ~COleDispatchDriver();
    COleDispatchDriver(const COleDispatchDriver&) = delete;
    COleDispatchDriver& operator=(const COleDispatchDriver&) = delete;

    // TRUE when made; FALSE (with the reason in `error` when given) otherwise.
    BOOL CreateDispatch(const OLECHAR* progId, COleException* error = nullptr);
    void ReleaseDispatch();

    IDispatch* m_lpDispatch = nullptr;
};
