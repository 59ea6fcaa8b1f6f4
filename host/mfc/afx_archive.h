#pragma once
// CArchive over a CFile: little-endian primitives, CString, and objects
// written with their class name on first use and as references afterwards
// (null allowed), made again by class record when loaded. The byte form is
// this stand-in's own: a tag dword before each object (0 null, 1 reference
// with its index, 2 new object of a new class with the class's schema and
// name, 3 new object of a known class with the class's index), then the
// object's own fields.
//
// Reading never goes past the end of the file: a read that the bytes left
// cannot satisfy raises CArchiveException::endOfFile, and counts read from the
// file can be checked against GetBytesLeft before anything is allocated.

#include "afx_file.h"
#include "afx_object.h"
#include "afx_string.h"

#include <map>
#include <vector>

class KVOAFX_API CArchive {
public:
    enum Mode { store = 0, load = 1 };

    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return m_loading; }
    BOOL IsStoring() const { return !m_loading; }
    CFile* GetFile() const { return m_file; }
    // Writes what is buffered (storing).
    void Flush();
    // Flushes when storing; the file stays open.
    void Close();

    CArchive& operator<<(BYTE v);
    CArchive& operator<<(short v);
    CArchive& operator<<(WORD v);
    CArchive& operator<<(int v);
    CArchive& operator<<(DWORD v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const CString& v);
    CArchive& operator>>(BYTE& v);
    CArchive& operator>>(short& v);
    CArchive& operator>>(WORD& v);
    CArchive& operator>>(int& v);
    CArchive& operator>>(DWORD& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(CString& v);

    void Write(const void* data, UINT count);
    // Exactly `count` bytes, or CArchiveException::endOfFile.
    void Read(void* data, UINT count);
    // The bytes a load can still read (0 when storing).
    ULONGLONG GetBytesLeft() const;

    // An object and its fields; a second write of the same object writes a
    // reference to the first.
    void WriteObject(const CObject* object);
    // The next object: made by its class record and read, or the one an index
    // names. When `requested` is given the object must be of that class
    // (CArchiveException::badClass otherwise).
    CObject* ReadObject(const CRuntimeClass* requested);
    // The class tag of a new object, for a writer that writes the fields itself
    // after it; MapObject then registers the object the fields stand for.
    void WriteClass(const CRuntimeClass* record);
    void MapObject(const CObject* object);
    // Every object this load has made, in order of making, and whether
    // ReadObject handed it to a reader (an object whose own fields failed to
    // read never was: after a failed load its owner is the loader).
    struct loaded_object {
        CObject* object;
        bool handedOver;
    };
    const std::vector<loaded_object>& GetLoadedObjects() const { return m_loadedObjects; }
    // A reader that deleted an object it was handed (one it replaced) takes it
    // off the list; a later reference to it is a bad index.
    void ForgetLoadedObject(const CObject* object);

    // The document being stored or loaded (the host's loader context).
    CObject* m_pDocument = nullptr;

private:
    void fill();
    void raw_read(void* data, size_t count);

    CFile* m_file;
    bool m_loading;
    std::vector<BYTE> m_buffer;
    size_t m_at = 0, m_end = 0;  // loading: unread bytes are m_buffer[m_at, m_end)
    ULONGLONG m_fileLeft = 0;    // loading: the bytes of the file not yet in the buffer
    std::map<const void*, DWORD> m_storedObjects;
    std::map<const CRuntimeClass*, DWORD> m_storedClasses;
    DWORD m_nextStoredObject = 0;
    std::vector<loaded_object> m_loadedObjects;
    std::vector<CRuntimeClass*> m_loadedClasses;
};

// Reads an object that must be of class `T`, in the way of the extraction
// operators of serial classes.
template <class T>
CArchive& afx_extract(CArchive& ar, T*& object)
{
    object = static_cast<T*>(ar.ReadObject(T::GetThisClass()));
    return ar;
}
