/*
 * Provides UTF-16 strings with a byte-length prefix, UTF-8 conversion, and a process-wide registry
 * that maps ProgIDs to class ids and creators and holds running objects under cookies. A ProgID
 * lookup yields a class id, which then leads either to a new object through its creator or to a
 * running one. Both lists share one non-recursive mutex, so creators and a revoked object's final
 * release run outside it. COleDispatchDriver chains lookup and creation and owns the resulting
 * reference.
 */
#include "kvo_com.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct prog_id_entry {
    std::u16string prog_id;
    CLSID clsid;
    KvoCreateObjectProc create;
};

// The object pointer is a counted reference, taken at registration and given back at revocation or
// when the registry is destroyed.
struct active_entry {
    DWORD cookie;
    CLSID clsid;
    IUnknown* object;
};

struct registry {
    std::mutex lock;
    std::vector<prog_id_entry> prog_ids;
    std::vector<active_entry> active;
    // Starts at 1, which lets a holder use a zero cookie to mean "not registered".
    DWORD next_cookie = 1;

    ~registry()
    {
        for (active_entry& e : active)
            e.object->Release();
    }
};

registry& reg()
{
    // Built on first use, so registration works even from another file's static initialiser.
    static registry r;
    return r;
}

size_t ole_length(const OLECHAR* text)
{
    size_t n = 0;
    while (text && text[n])
        ++n;
    return n;
}

}  // namespace

// The returned pointer addresses the characters, four bytes past the start of the malloc block, so
// it must be released with SysFreeString and not with free. A null text gives a string of the
// requested length filled with zeros.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    // Length prefix in bytes, then the characters and a terminating zero.
    auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + (static_cast<size_t>(length) + 1) * sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    // The prefix counts bytes without the terminator: 15 characters store 30, and SysStringLen
    // halves it again.
    uint32_t bytes = length * static_cast<uint32_t>(sizeof(OLECHAR));
    std::memcpy(block, &bytes, sizeof bytes);
    auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(uint32_t));
    if (text)
        std::memcpy(chars, text, length * sizeof(OLECHAR));
    else
        std::memset(chars, 0, length * sizeof(OLECHAR));
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(ole_length(text)));
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

UINT SysStringLen(BSTR text)
{
    if (!text)
        return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<char*>(text) - sizeof(uint32_t), sizeof bytes);
    return bytes / sizeof(OLECHAR);
}

// Decodes UTF-8 by lead byte and replaces malformed input with U+FFFD instead of failing. Null
// text gives an empty string, not a null one.
BSTR KvoSysAllocStringFromText(const char* text)
{
    std::u16string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*s) {
        uint32_t cp = 0xFFFD;
        int extra = 0;
        if (*s < 0x80) {
            cp = *s;
        } else if ((*s & 0xE0) == 0xC0) {
            cp = *s & 0x1F;
            extra = 1;
        } else if ((*s & 0xF0) == 0xE0) {
            cp = *s & 0x0F;
            extra = 2;
        } else if ((*s & 0xF8) == 0xF0) {
            cp = *s & 0x07;
            extra = 3;
        }
        ++s;
        // An unrecognised lead byte leaves cp at 0xFFFD with no continuation bytes expected, which
        // marks it as bad here.
        bool ok = extra > 0 || cp != 0xFFFD;
        for (int i = 0; i < extra; ++i) {
            // The offending byte is not consumed, so decoding resumes with it as a new lead. This
            // also stops a truncated sequence at the terminating zero.
            if ((*s & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (*s & 0x3F);
            ++s;
        }
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        if (cp >= 0x10000) {
            // Characters above U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, whose upper
            // bits give 0xD83D and lower ten bits 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return SysAllocStringLen(out.data(), static_cast<UINT>(out.size()));
}

// Reads up to the first zero character and ignores any BSTR length prefix, so plain literals work
// too and null gives an empty string. A surrogate without its partner becomes U+FFFD.
std::string KvoTextFromOle(const OLECHAR* text)
{
    std::string out;
    size_t n = ole_length(text);
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

HRESULT KvoRegisterProgID(const OLECHAR* progId, const CLSID& clsid, KvoCreateObjectProc create)
{
    if (!progId || !*progId)
        return E_POINTER;
    registry& r = reg();
    std::lock_guard<std::mutex> hold(r.lock);
    for (prog_id_entry& e : r.prog_ids) {
        // Registering a known ProgID again replaces its class and creator, which keeps each ProgID
        // unique in the list.
        if (e.prog_id == progId) {
            e.clsid = clsid;
            e.create = create;
            return S_OK;
        }
    }
    r.prog_ids.push_back({progId, clsid, create});
    return S_OK;
}

void KvoRevokeProgID(const OLECHAR* progId)
{
    registry& r = reg();
    std::lock_guard<std::mutex> hold(r.lock);
    for (size_t i = 0; i < r.prog_ids.size(); ++i) {
        if (progId && r.prog_ids[i].prog_id == progId) {
            r.prog_ids.erase(r.prog_ids.begin() + static_cast<long>(i));
            return;
        }
    }
}

HRESULT CLSIDFromProgID(const OLECHAR* progId, CLSID* clsid)
{
    if (!progId || !clsid)
        return E_POINTER;
    registry& r = reg();
    std::lock_guard<std::mutex> hold(r.lock);
    for (const prog_id_entry& e : r.prog_ids) {
        if (e.prog_id == progId) {
            *clsid = e.clsid;
            return S_OK;
        }
    }
    return CO_E_CLASSSTRING;
}

HRESULT KvoCreateInstance(const CLSID& clsid, const IID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The creator is only copied under the lock and called after it is released, so an object's
    // constructor may itself use the registry. If several ProgIDs share the class id, the last one
    // registered supplies the creator.
    KvoCreateObjectProc create = nullptr;
    {
        registry& r = reg();
        std::lock_guard<std::mutex> hold(r.lock);
        for (const prog_id_entry& e : r.prog_ids)
            if (e.clsid == clsid)
                create = e.create;
    }
    if (!create)
        return REGDB_E_CLASSNOTREG;
    IUnknown* made = create();
    if (!made)
        return E_FAIL;
    HRESULT hr = made->QueryInterface(iid, out);
    // The creator's reference is dropped whatever the query returned: on success the caller's
    // reference remains, on failure the object is destroyed.
    made->Release();
    return hr;
}

HRESULT RegisterActiveObject(IUnknown* object, const CLSID& clsid, DWORD, DWORD* cookie)
{
    if (!object || !cookie)
        return E_POINTER;
    registry& r = reg();
    std::lock_guard<std::mutex> hold(r.lock);
    object->AddRef();
    *cookie = r.next_cookie++;
    r.active.push_back({*cookie, clsid, object});
    return S_OK;
}

HRESULT RevokeActiveObject(DWORD cookie, void*)
{
    // The entry is moved out under the lock and released afterwards, because the last Release runs
    // a destructor that may call back into the registry and would deadlock.
    IUnknown* object = nullptr;
    {
        registry& r = reg();
        std::lock_guard<std::mutex> hold(r.lock);
        for (size_t i = 0; i < r.active.size(); ++i) {
            if (r.active[i].cookie == cookie) {
                object = r.active[i].object;
                r.active.erase(r.active.begin() + static_cast<long>(i));
                break;
            }
        }
    }
    if (!object)
        return E_FAIL;
    object->Release();
    return S_OK;
}

HRESULT GetActiveObject(const CLSID& clsid, void*, IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    registry& r = reg();
    std::lock_guard<std::mutex> hold(r.lock);
    for (const active_entry& e : r.active) {
        if (e.clsid == clsid) {
            // The reference is added while the lock is held, so a concurrent revoke cannot destroy
            // the object before the caller owns it.
            e.object->AddRef();
            *out = e.object;
            return S_OK;
        }
    }
    return MK_E_UNAVAILABLE;
}

COleDispatchDriver::~COleDispatchDriver()
{
    ReleaseDispatch();
}

BOOL COleDispatchDriver::CreateDispatch(const OLECHAR* progId, COleException* error)
{
    // The previous object goes first, so a failed call leaves the driver empty instead of holding
    // the old one.
    ReleaseDispatch();
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (SUCCEEDED(hr))
        hr = KvoCreateInstance(clsid, IID_IDispatch, reinterpret_cast<void**>(&m_lpDispatch));
    if (FAILED(hr)) {
        m_lpDispatch = nullptr;
        if (error)
            error->m_sc = hr;
        return FALSE;
    }
    return TRUE;
}

void COleDispatchDriver::ReleaseDispatch()
{
    if (m_lpDispatch) {
        m_lpDispatch->Release();
        m_lpDispatch = nullptr;
    }
}
