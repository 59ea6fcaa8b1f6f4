#pragma once
// MFC's pointer collections: arrays of void* and CObject* with 0-based
// indices, and lists of CObject* and void* walked by POSITION. None owns its elements.

#include "afx_object.h"

#include <cstddef>
#include <vector>

struct __POSITION;
typedef __POSITION* POSITION;

// An index outside an array: MFC asserts; here it is an exception the caller sees.
[[noreturn]] KVOAFX_API void AfxThrowInvalidIndex();

// One array body for both element kinds, as MFC's template collections share theirs.
template <class T>
class afx_ptr_array_t {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    int GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_items.empty(); }
    T GetAt(int i) const { return m_items.at(static_cast<size_t>(i)); }
    void SetAt(int i, T p) { m_items.at(static_cast<size_t>(i)) = p; }
    T& ElementAt(int i) { return m_items.at(static_cast<size_t>(i)); }
    T operator[](int i) const { return GetAt(i); }
    T& operator[](int i) { return ElementAt(i); }
    int Add(T p)
    {
        m_items.push_back(p);
        return GetUpperBound();
    }
    void InsertAt(int i, T p) { m_items.insert(m_items.begin() + slot(i, m_items.size() + 1), p); }
    void RemoveAt(int i, int count = 1)
    {
        std::ptrdiff_t at = slot(i, m_items.size());
        std::ptrdiff_t left = static_cast<std::ptrdiff_t>(m_items.size()) - at;
        std::ptrdiff_t n = count < 0 ? 0 : count > left ? left : count;
        m_items.erase(m_items.begin() + at, m_items.begin() + at + n);
    }
    void RemoveAll() { m_items.clear(); }
    void SetSize(int n) { m_items.resize(n < 0 ? 0 : static_cast<size_t>(n), nullptr); }
    T* GetData() { return m_items.data(); }

private:
    // i as an offset below `limit`; an index outside raises.
    static std::ptrdiff_t slot(int i, size_t limit)
    {
        if (i < 0 || static_cast<size_t>(i) >= limit)
            AfxThrowInvalidIndex();
        return i;
    }
    std::vector<T> m_items;
};


// The destructors are out of line so that the arrays' virtual tables and types
// live in this library only.
class KVOAFX_API CPtrArray : public CObject, public afx_ptr_array_t<void*> {
public:
    ~CPtrArray() override;
};
class KVOAFX_API CObArray : public CObject, public afx_ptr_array_t<CObject*> {
public:
    ~CObArray() override;
    // The count, then each element as an object (references for repeats, null allowed).
    void Serialize(CArchive& ar) override;
};

class KVOAFX_API CUIntArray : public CObject {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    UINT GetAt(int i) const { return m_items.at(static_cast<size_t>(i)); }
    void SetAt(int i, UINT v) { m_items.at(static_cast<size_t>(i)) = v; }
    int Add(UINT v)
    {
        m_items.push_back(v);
        return GetSize() - 1;
    }
    void RemoveAll() { m_items.clear(); }
    // The count, then each element as a dword.
    void Serialize(CArchive& ar) override;

private:
    std::vector<UINT> m_items;
};

// One list body for both element kinds: a doubly linked list of void* walked
// by POSITION.
class KVOAFX_API afx_list_body {
public:
    afx_list_body() = default;
    ~afx_list_body();
    afx_list_body(const afx_list_body&) = delete;
    afx_list_body& operator=(const afx_list_body&) = delete;

    int count() const { return m_count; }
    POSITION add_head(void* p);
    POSITION add_tail(void* p);
    POSITION head_position() const;
    POSITION tail_position() const;
    void* next(POSITION& pos) const;
    void* prev(POSITION& pos) const;
    void* at(POSITION pos) const;
    void* head() const;
    void* tail() const;
    POSITION find(const void* p, POSITION after) const;
    void remove_at(POSITION pos);
    void remove_all();

private:
    struct node;
    node* m_head = nullptr;
    node* m_tail = nullptr;
    int m_count = 0;
};

class KVOAFX_API CObList : public CObject {
public:
    CObList() = default;
    ~CObList() override;
    CObList(const CObList&) = delete;
    CObList& operator=(const CObList&) = delete;

    int GetCount() const { return m_list.count(); }
    bool IsEmpty() const { return m_list.count() == 0; }
    POSITION AddHead(CObject* p) { return m_list.add_head(p); }
    POSITION AddTail(CObject* p) { return m_list.add_tail(p); }
    POSITION GetHeadPosition() const { return m_list.head_position(); }
    POSITION GetTailPosition() const { return m_list.tail_position(); }
    // The element at `pos`; `pos` moves on to the next (or previous) one, null after the last.
    CObject* GetNext(POSITION& pos) const { return static_cast<CObject*>(m_list.next(pos)); }
    CObject* GetPrev(POSITION& pos) const { return static_cast<CObject*>(m_list.prev(pos)); }
    CObject* GetAt(POSITION pos) const { return static_cast<CObject*>(m_list.at(pos)); }
    CObject* GetHead() const { return static_cast<CObject*>(m_list.head()); }
    CObject* GetTail() const { return static_cast<CObject*>(m_list.tail()); }
    // The position of the first element equal to p after `after` (from the head when null).
    POSITION Find(const CObject* p, POSITION after = nullptr) const { return m_list.find(p, after); }
    void RemoveAt(POSITION pos) { m_list.remove_at(pos); }
    void RemoveAll() { m_list.remove_all(); }

private:
    afx_list_body m_list;
};

// A list of void*: as the object list, with MFC's block size (a growth hint
// kept for the record; nodes are allocated one by one here).
class KVOAFX_API CPtrList : public CObject {
public:
    explicit CPtrList(int nBlockSize = 10) : m_block_size(nBlockSize) {}
    ~CPtrList() override;
    CPtrList(const CPtrList&) = delete;
    CPtrList& operator=(const CPtrList&) = delete;

    int GetCount() const { return m_list.count(); }
    bool IsEmpty() const { return m_list.count() == 0; }
    int GetBlockSize() const { return m_block_size; }
    POSITION AddHead(void* p) { return m_list.add_head(p); }
    POSITION AddTail(void* p) { return m_list.add_tail(p); }
    POSITION GetHeadPosition() const { return m_list.head_position(); }
    POSITION GetTailPosition() const { return m_list.tail_position(); }
    void* GetNext(POSITION& pos) const { return m_list.next(pos); }
    void* GetPrev(POSITION& pos) const { return m_list.prev(pos); }
    void* GetAt(POSITION pos) const { return m_list.at(pos); }
    void* GetHead() const { return m_list.head(); }
    void* GetTail() const { return m_list.tail(); }
    POSITION Find(void* p, POSITION after = nullptr) const { return m_list.find(p, after); }
    void RemoveAt(POSITION pos) { m_list.remove_at(pos); }
    void RemoveAll() { m_list.remove_all(); }

private:
    afx_list_body m_list;
    int m_block_size;
};
