#include "afx_archive.h"

#include <cstring>

namespace {
enum object_tag : DWORD { tag_null = 0, tag_reference = 1, tag_new_class = 2, tag_known_class = 3 };

template <class T>
void put_le(BYTE* out, T v, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<BYTE>((static_cast<unsigned long long>(v) >> (8 * i)) & 0xFF);
}

unsigned long long get_le(const BYTE* in, size_t n)
{
    unsigned long long v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= static_cast<unsigned long long>(in[i]) << (8 * i);
    return v;
}
}  // namespace

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*)
    : m_file(file), m_loading((mode & load) != 0), m_buffer(static_cast<size_t>(bufferSize > 0 ? bufferSize : 4096))
{
    if (m_loading) {
        ULONGLONG length = m_file->GetLength(), position = m_file->Seek(0, CFile::current);
        m_fileLeft = length > position ? length - position : 0;
    }
}

CArchive::~CArchive()
{
    if (!m_loading) {
        try {
            Flush();
        } catch (CException* e) {
            e->Delete();
        }
    }
}

void CArchive::Flush()
{
    if (!m_loading && m_end > 0) {
        m_file->Write(m_buffer.data(), static_cast<UINT>(m_end));
        m_end = 0;
    }
}

void CArchive::Close()
{
    Flush();
}

void CArchive::Write(const void* data, UINT count)
{
    if (m_loading)
        AfxThrowArchiveException(CArchiveException::readOnly);
    const BYTE* in = static_cast<const BYTE*>(data);
    while (count > 0) {
        if (m_end == m_buffer.size())
            Flush();
        size_t n = std::min<size_t>(count, m_buffer.size() - m_end);
        std::memcpy(m_buffer.data() + m_end, in, n);
        m_end += n;
        in += n;
        count -= static_cast<UINT>(n);
    }
}

void CArchive::fill()
{
    m_at = 0;
    m_end = m_file->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
    m_fileLeft = m_end < m_fileLeft ? m_fileLeft - m_end : 0;
}

void CArchive::raw_read(void* data, size_t count)
{
    if (!m_loading)
        AfxThrowArchiveException(CArchiveException::writeOnly);
    BYTE* out = static_cast<BYTE*>(data);
    while (count > 0) {
        if (m_at == m_end) {
            fill();
            if (m_end == 0)
                AfxThrowArchiveException(CArchiveException::endOfFile);
        }
        size_t n = std::min(count, m_end - m_at);
        std::memcpy(out, m_buffer.data() + m_at, n);
        m_at += n;
        out += n;
        count -= n;
    }
}

void CArchive::Read(void* data, UINT count)
{
    raw_read(data, count);
}

ULONGLONG CArchive::GetBytesLeft() const
{
    return m_loading ? m_fileLeft + (m_end - m_at) : 0;
}

#define KVO_ARCHIVE_INT(type, bytes)                   \
    CArchive& CArchive::operator<<(type v)             \
    {                                                  \
        BYTE b[bytes];                                 \
        put_le(b, v, bytes);                           \
        Write(b, bytes);                               \
        return *this;                                  \
    }                                                  \
    CArchive& CArchive::operator>>(type& v)            \
    {                                                  \
        BYTE b[bytes];                                 \
        raw_read(b, bytes);                            \
        v = static_cast<type>(get_le(b, bytes));       \
        return *this;                                  \
    }

KVO_ARCHIVE_INT(BYTE, 1)
KVO_ARCHIVE_INT(short, 2)
KVO_ARCHIVE_INT(WORD, 2)
KVO_ARCHIVE_INT(int, 4)
KVO_ARCHIVE_INT(DWORD, 4)
#undef KVO_ARCHIVE_INT

CArchive& CArchive::operator<<(double v)
{
    unsigned long long bits;
    std::memcpy(&bits, &v, sizeof bits);
    BYTE b[8];
    put_le(b, bits, 8);
    Write(b, 8);
    return *this;
}

CArchive& CArchive::operator>>(double& v)
{
    BYTE b[8];
    raw_read(b, 8);
    unsigned long long bits = get_le(b, 8);
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

CArchive& CArchive::operator<<(const CString& v)
{
    *this << static_cast<DWORD>(v.GetLength());
    Write(v.GetString(), static_cast<UINT>(v.GetLength()));
    return *this;
}

CArchive& CArchive::operator>>(CString& v)
{
    DWORD n;
    *this >> n;
    if (n > GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::endOfFile);
    std::string text(n, '\0');
    raw_read(&text[0], n);
    v = CString(text);
    return *this;
}

void CArchive::WriteClass(const CRuntimeClass* record)
{
    auto known = m_storedClasses.find(record);
    if (known != m_storedClasses.end()) {
        *this << static_cast<DWORD>(tag_known_class) << known->second;
        return;
    }
    const DWORD index = static_cast<DWORD>(m_storedClasses.size());
    m_storedClasses[record] = index;
    *this << static_cast<DWORD>(tag_new_class) << static_cast<DWORD>(record->m_wSchema)
          << CString(record->m_lpszClassName);
}

void CArchive::MapObject(const CObject* object)
{
    m_storedObjects[object] = m_nextStoredObject++;
}

void CArchive::WriteObject(const CObject* object)
{
    if (!object) {
        *this << static_cast<DWORD>(tag_null);
        return;
    }
    auto known = m_storedObjects.find(object);
    if (known != m_storedObjects.end()) {
        *this << static_cast<DWORD>(tag_reference) << known->second;
        return;
    }
    WriteClass(object->GetRuntimeClass());
    MapObject(object);
    const_cast<CObject*>(object)->Serialize(*this);
}

CObject* CArchive::ReadObject(const CRuntimeClass* requested)
{
    DWORD tag;
    *this >> tag;
    if (tag == tag_null)
        return nullptr;
    if (tag == tag_reference) {
        DWORD index;
        *this >> index;
        if (index >= m_loadedObjects.size())
            AfxThrowArchiveException(CArchiveException::badIndex);
        CObject* object = m_loadedObjects[index].object;
        if (!object)
            AfxThrowArchiveException(CArchiveException::badIndex);
        if (requested && !object->IsKindOf(requested))
            AfxThrowArchiveException(CArchiveException::badClass);
        m_loadedObjects[index].handedOver = true;
        return object;
    }
    CRuntimeClass* record = nullptr;
    if (tag == tag_new_class) {
        DWORD schema;
        CString name;
        *this >> schema >> name;
        record = CRuntimeClass::FromName(name);
        if (!record)
            AfxThrowArchiveException(CArchiveException::badClass, name);
        // A class whose record is not versionable must come with the schema it has now.
        if (schema != record->m_wSchema && !(record->m_wSchema & 0x80000000u))
            AfxThrowArchiveException(CArchiveException::badSchema, name);
        m_loadedClasses.push_back(record);
    } else if (tag == tag_known_class) {
        DWORD index;
        *this >> index;
        if (index >= m_loadedClasses.size())
            AfxThrowArchiveException(CArchiveException::badIndex);
        record = m_loadedClasses[index];
    } else {
        AfxThrowArchiveException(CArchiveException::badIndex);
    }
    if (requested && !record->IsDerivedFrom(requested))
        AfxThrowArchiveException(CArchiveException::badClass, record->m_lpszClassName);
    CObject* object = record->CreateObject();
    if (!object)
        AfxThrowArchiveException(CArchiveException::badClass, record->m_lpszClassName);
    const size_t index = m_loadedObjects.size();
    m_loadedObjects.push_back({object, false});
    object->Serialize(*this);
    m_loadedObjects[index].handedOver = true;
    return object;
}

void CArchive::ForgetLoadedObject(const CObject* object)
{
    for (loaded_object& o : m_loadedObjects)
        if (o.object == object)
            o.object = nullptr;
}
